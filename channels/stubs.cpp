// The communication channels; later work fills them in.
#include "channels/channels.h"
#include "platform/platform.h"

