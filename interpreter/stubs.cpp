// Services of the sequence interpreter that later work fills in.
#include "interpreter/sequence.h"
#include "platform/platform.h"

tAblauf atAblauf[ANZAHL_ABLAEUFE];
tMaschinenSteuerblock MaschinenSteuerblock;

void AblaufZyklus() {}
void FehlerStatusLoeschen() {}
void InitHuellkurven() {}
uint32_t ThreadCreateAutomatikFileThread(void*) {
    for (;;) Sleep(1000);
}
