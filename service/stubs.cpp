// Placeholders of the PC protocol's later work.
#include "service/pc_protocol.h"
