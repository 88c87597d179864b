// The operating-mode thread's request flags cleared for the tests that set them.
#pragma once
#include "core/operating_state.h"

inline void BetriebsartAnforderungenLoeschen() {
    cAutomatikStartAnforderung = 0;
    bAutomatikStopAnforderung = 0;
    bAblaufQuittierAnforderung = 0;
    bQuittierAnforderung = 0;
    bNeuinitialisierungAnforderung = 0;
    bSlaveStartAnforderung = 0;
    bSlaveStopAnforderung = 0;
    bPcManuellAnforderung = 0;
    bVaduvManuellAnforderung = 0;
    sToolStartAnforderung = 0;
    sEditorStartAnforderung = 0;
    bGeraeteProfilAnforderung = 0;
}
