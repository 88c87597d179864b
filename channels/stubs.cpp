// The communication channels; later work fills them in.
#include "channels/channels.h"
#include "platform/platform.h"

uint32_t ThreadTcplVerwaltung(void*) {
    for (;;) Sleep(1000);
}
