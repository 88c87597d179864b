// Intake of the axis layer's requests, shared by the CiA-402 drive modules.
#include "drives/cia402/intake.h"

#include "axes/axis_record.h"
#include "can/node_record.h"
#include "drives/cia402/frame.h"

// Takes a request byte: false while it is 0; otherwise the byte is cleared and the result is true.
bool AntriebNimm(std::atomic<uint8_t>& byte) {
    if (byte.load() == 0) return false;
    byte = 0;
    return true;
}

// The same for a signed request byte.
bool AntriebNimm(std::atomic<int8_t>& byte) {
    if (byte.load() == 0) return false;
    byte = 0;
    return true;
}

// Starts a job list: the current state is saved so that AntriebZurueckNachListe can return to it.
// The sub-step is left as it is, unlike AntriebZustand.
void AntriebListeBeginnen(tMCSD& k, int32_t zustand) {
    k.lAktionUndKommunikationStatusGespeichert = k.lAktionUndKommunikationStatus.load();
    k.lAktionUndKommunikationStatus = zustand;
}

// The check byte is only tested here; AntriebPruefen clears it once the drive is recognised. The
// list position is reset, and `gesichert` becomes the state that a check without an answer returns
// to.
bool AntriebNimmPruefen(tMCSD& k, AchsData& a, int32_t gesichert, const tAntriebAnnahme& f) {
    if (a.bKVLPruefeObSlaveDa.load() == 0) return false;
    k.lSDOListenPosition = 0;
    k.lAktionUndKommunikationStatusGespeichert = gesichert;
    AntriebZustand(k, f.pruefeDeviceType);
    return true;
}

// The identify byte stays set until AntriebIdentifizieren ends. The step timer is zeroed before
// the first sub-step.
bool AntriebNimmIdentifizieren(tMCSD& k, AchsData& a, const tAntriebAnnahme& f) {
    if (a.bKVLStarteHoleSlaveDeviceType.load() == 0) return false;
    k.lSchrittTimeout = 0;
    AntriebZustandMitSicherung(k, f.holeDeviceType);
    return true;
}

// Identification comes first; the check runs only without an identify request and saves the state
// the node was in.
bool AntriebNimmIdentifizierenOderPruefen(tMCSD& k, AchsData& a, const tAntriebAnnahme& f) {
    const int32_t z = k.lAktionUndKommunikationStatus.load();
    return AntriebNimmIdentifizieren(k, a, f) || AntriebNimmPruefen(k, a, z, f);
}

// The reset request is cleared and the node enters the reset state at sub-step 0.
bool AntriebNimmReset(tMCSD& k, AchsData& a, const tAntriebAnnahme& f) {
    if (!AntriebNimm(a.bKVLMacheResetLeistungsteil)) return false;
    AntriebZustand(k, f.resetLeistungsteil);
    return true;
}

// Takes a disable request while the drive is not enabled. Values 1 and 2 answer 39 at once; any
// other non-zero value is cleared without an answer.
bool AntriebNimmAusOhneFreigabe(AchsData& a) {
    const uint8_t aus = a.bKVLMacheZuruecksetzenFreigabe.load();
    if (aus == 0) return false;
    if (aus == 1 || aus == 2) a.lStatus = ANTW_DISABLED;
    a.bKVLMacheZuruecksetzenFreigabe = 0;
    return true;
}

// Stop values 3, 5 and 7 choose `schnellZustand`, any other non-zero value `stoppZustand` (e.g. 1
// leads to `stoppZustand`).
bool AntriebNimmStopp(tMCSD& k, AchsData& a, int32_t stoppZustand, int32_t schnellZustand) {
    const int8_t stopp = a.bKVLSollGestopptWerden.load();
    if (stopp == 0) return false;
    a.bKVLSollGestopptWerden = 0;
    AntriebZustand(k, stopp == 3 || stopp == 5 || stopp == 7 ? schnellZustand : stoppZustand);
    return true;
}

// During homing every non-zero stop request leads to the same state.
bool AntriebNimmReferenzfahrtStopp(tMCSD& k, AchsData& a, int32_t zustand) {
    if (a.bKVLSollGestopptWerden.load() == 0) return false;
    a.bKVLSollGestopptWerden = 0;
    AntriebZustand(k, zustand);
    return true;
}

// Request 2 loads the point list and any other non-zero value the run list. The loader runs before
// the byte is cleared and the state is set.
bool AntriebNimmReferenzfahrt(tMCSD& k, AchsData& a, tAntriebLader ladeFahrt, tAntriebLader ladePunkt,
                              int32_t zustand) {
    if (a.bKVLMacheReferenzfahrt.load() == 0) return false;
    if (a.bKVLMacheReferenzfahrt.load() == 2) {
        ladePunkt(k, a);
    } else {
        ladeFahrt(k, a);
    }
    a.bKVLMacheReferenzfahrt = 0;
    AntriebZustand(k, zustand);
    return true;
}

// Ramps take precedence; parameters are taken only without a ramp request. When switched on, a
// pending ramp change for a move is dropped because the parameter list replaces it.
bool AntriebNimmRampenOderParameter(tMCSD& k, AchsData& a, const tAntriebAnnahme& f, bool eingeschaltet) {
    if (AntriebNimm(a.bKVLNeueRampen)) {
        f.ladeRampe(k, a);
    } else if (AntriebNimm(a.bKVLNeueAchsparameter)) {
        if (eingeschaltet) a.bKVLNeueRampenBeimFahren = 0;
        f.ladeParameter(k, a);
    } else {
        return false;
    }
    AntriebListeBeginnen(k, f.neueAchswerte);
    return true;
}

// Parameters take precedence over ramps during a move. For ramps the SDO sub-step is saved first,
// and the new-speed flag is raised before or after the list starts, as the family chooses.
void AntriebParameterFahrt(tMCSD& k, AchsData& a, const tAntriebAnnahme& f) {
    if (AntriebNimm(a.bKVLNeueAchsparameter)) {
        if (f.fahrtParameterLoeschtRampen) a.bKVLNeueRampenBeimFahren = 0;
        f.ladeParameter(k, a);
        AntriebListeBeginnen(k, f.neueAchswerte);
    } else if (AntriebNimm(a.bKVLNeueRampenBeimFahren)) {
        k.lSDOSubStepAlt = k.lSDOSubStep.load();
        if (f.fahrtGeschwindigkeitZuerst) a.bKVLNeueGeschwindigkeit = 1;
        f.ladeRampe(k, a);
        AntriebListeBeginnen(k, f.neueAchswerte);
        if (!f.fahrtGeschwindigkeitZuerst) a.bKVLNeueGeschwindigkeit = 1;
    }
}

// ---- whole rows ----------------------------------------------------------------------------

void AntriebAnnahmeErkannt(tMCSD& k, AchsData& a, const tAntriebAnnahme& f) {
    // An identify or check request is served before initialisation; the initialise byte is cleared
    // here.
    if (AntriebNimmIdentifizierenOderPruefen(k, a, f)) return;
    if (AntriebNimm(a.bKVLStarteInitialisierung)) AntriebZustandMitSicherung(k, f.preoperational);
}

// The enable byte is not cleared here; AntriebFreigabeFertig clears it. Initialise and check
// requests are cleared without effect in this state. The result is true when any request was
// handled.
bool AntriebAnnahmeInitialisiert(tMCSD& k, AchsData& a, const tAntriebAnnahme& f) {
    if (a.bKVLMacheFreigabe.load() != 0) {
        AntriebZustandMitSicherung(k, f.freigabe);
        return true;
    }
    return AntriebNimmAusOhneFreigabe(a) || AntriebNimmReset(k, a, f) || AntriebNimm(a.bKVLStarteInitialisierung) ||
           AntriebNimm(a.bKVLPruefeObSlaveDa);
}

// The disable byte stays set for the disable state to read.
void AntriebAnnahmeFreigabe(tMCSD& k, AchsData& a, const tAntriebAnnahme& f) {
    if (a.bKVLMacheZuruecksetzenFreigabe.load() != 0) {
        AntriebZustandMitSicherung(k, f.zuruecksetzenFreigabe);
    } else {
        AntriebNimmReset(k, a, f);
    }
}

// Either start byte starts the move: the target is latched, and both start bytes and any pending
// ramp change are cleared.
bool AntriebAnnahmeEingeschaltet(tMCSD& k, AchsData& a, const tAntriebAnnahme& f) {
    if (a.bKVLMacheZuruecksetzenFreigabe.load() != 0) {
        AntriebZustandMitSicherung(k, f.zuruecksetzenFreigabe);
        return true;
    }
    if (AntriebNimmReset(k, a, f)) return true;
    if (a.bKVLStarteAchse.load() == 0 && a.bKVLStarteGeladeneAchse.load() == 0) return false;
    a.lKVLZielPosition = a.lZielPosition.load();
    a.bKVLStarteAchse = 0;
    a.bKVLStarteGeladeneAchse = 0;
    a.bKVLNeueRampenBeimFahren = 0;
    AntriebZustand(k, f.fahrt);
    return true;
}

// A reset leaves the error state through the reset. A disable goes to `ausZustand` only when it is
// 0 or above. An enable goes to `fehlerErkannt`, and otherwise a check request is served.
void AntriebAnnahmeFehler(tMCSD& k, AchsData& a, const tAntriebAnnahme& f, int32_t ausZustand) {
    const int32_t z = k.lAktionUndKommunikationStatus.load();
    if (AntriebNimmReset(k, a, f)) {
    } else if (AntriebNimmAusOhneFreigabe(a)) {
        // The node leaves its error state: the drive is not enabled.
        if (ausZustand >= 0) AntriebZustand(k, ausZustand);
    } else if (AntriebNimm(a.bKVLMacheFreigabe)) {
        AntriebZustandMitSicherung(k, f.fehlerErkannt);
    } else {
        AntriebNimmPruefen(k, a, z, f);
    }
}

// A reset request only answers 78 and leaves the node state unchanged. An enable is not cleared
// here.
void AntriebAnnahmeRemoteGesperrt(tMCSD& k, AchsData& a, const tAntriebAnnahme& f) {
    const int32_t z = k.lAktionUndKommunikationStatus.load();
    if (AntriebNimm(a.bKVLMacheResetLeistungsteil)) {
        a.lStatus = ANTW_RESET_LEISTUNGSTEIL_OK;
    } else if (AntriebNimmAusOhneFreigabe(a)) {
    } else if (a.bKVLMacheFreigabe.load() != 0) {
        AntriebZustandMitSicherung(k, f.freigabe);
    } else {
        AntriebNimmPruefen(k, a, z, f);
    }
}
