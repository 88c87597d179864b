// CAN I/O devices and the object server; later work fills them in.
#include "devices/devices.h"
#include "devices/parsers.h"
