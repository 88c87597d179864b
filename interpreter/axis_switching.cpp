// Axis commands: stopping and resuming (STOP.A, START.A), switching on and
// off (ON.A, OFF.A), abandoning a stopped move (ABORT.A), the measuring mode
// (G140.A, G141.A), the RQ3/RQ8 switches (G142.A, G143.A) and SSI.
//
// The program stops and resumes with party code 2 (START/STOP) and switches
// with party code 3 (ON./OFF.); the axis state machine notes the party in
// bGestopptDurch and bOffDurch, and an axis moves again only when none of the
// parties 1..5 holds it stopped.
#include <initializer_list>

#include "axes/axis_record.h"
#include "axes/state_machine.h"
#include "interpreter/axis_cmds.h"
#include "interpreter/executors.h"
#include "programs/opcodes.h"

namespace {

using namespace achsbefehle;

// Entries 1..5 of bGestopptDurch: another party still holds the axis.
bool AndereHaltenAn(const AchsData& a) {
    // Index i of bGestopptDurch is party i. Entry 0 is not checked.
    for (int i = 1; i <= 5; ++i)
        if (a.bGestopptDurch[i].load() != 0) return true;
    return false;
}

// ---- stop -------------------------------------------------------------------------------------------

// The axes of a mask record: one byte per axis index from byte 8 (word 4).
bool MaskeEnthaelt(const uint16_t* b, int achse) {
    // Axis 2k is the low byte of word 4+k, and axis 2k+1 is the high byte. Axis 5 is therefore the
    // high byte of word 6.
    const uint16_t wort = b[4 + achse / 2];
    return ((achse % 2 == 0) ? (wort & 0xFF) : (wort >> 8)) != 0;
}

// 346 (code 2) and 347 (code 3): stop every axis of the mask.
int32_t Exec346_STOP_Maske(const uint16_t* b, int32_t code) {
    for (int i = 0; i < ANZAHL_ACHS_RECORDS; ++i)
        if (MaskeEnthaelt(b, i)) atA[i].bStoppeAchse = static_cast<int8_t>(code);
    return Laenge(b);
}

// 453 (code 2) and 454 (code 3).
int32_t Exec453_STOP_Achse(const uint16_t* b, int32_t code) {
    const int achse = AchseAufloesen(b[3]);
    if (achse < 0) return 0;
    atA[achse].bStoppeAchse = static_cast<int8_t>(code);
    return Laenge(b);
}

// 461: until the axis is stopped or off.
int32_t Exec461_STOP_Warte(const uint16_t* b) {
    const int achse = AchseAufloesen(b[3]);
    if (achse < 0) return 0;
    const AchsData& a = atA[achse];
    // An axis in transition waits. An axis that is off passes. A moving axis waits. Otherwise the
    // record passes only once the axis is stopped.
    if (Uebergang(a)) return 0;
    if (!IstEin(a)) return Laenge(b);
    if (Faehrt(a)) return 0;
    return IstGestoppt(a) ? Laenge(b) : 0;
}

// ---- resume -------------------------------------------------------------------------------------------

// The resume of the modes 2 and 3 (and 4 when not locked).
void FortsetzenMitReferenz(AchsData& a, int8_t c) {
    // A stopped homing run releases this party and resumes homing only when no other party still
    // holds the axis; otherwise the refused start is marked.
    if (a.lStatusGestoppt.load() == AS_ACHSE_REFERENZFAHRT_IST_GESTOPPT) {
        a.bGestopptDurch[c] = 0;
        if (AndereHaltenAn(a))
            a.bStartAbgelehnt = 1;
        else
            a.bReferenzfahrtFortsetzen = c;
        return;
    }
    a.bGestopptDurch[c] = 0;
    if (AndereHaltenAn(a))
        a.bStartAbgelehnt = 1;
    else if (a.bReferenziert.load() != 0)
        a.bFortsetzen = c;
    else
        a.bUebernehmePositionUndEin = 1;
}

// 451 (code 2, START.A) and 452 (code 3, ON.A): resume by the axis's
// Einschaltverfahrmode.
int32_t Exec451_Fortsetzen(const uint16_t* b, int32_t code) {
    const int achse = AchseAufloesen(b[3]);
    if (achse < 0) return 0;
    AchsData& a = atA[achse];
    if (Uebergang(a)) return 0;
    const auto c = static_cast<int8_t>(code);
    switch (a.Einschaltverfahrmode.load()) {
        case 0:
            // Mode 0 only releases this party and requests no resume.
            a.bGestopptDurch[c] = 0;
            break;
        case 1: {
            const int32_t gestoppt = a.lStatusGestoppt.load();
            if (gestoppt == AS_IST_GESTOPPT_OHNE_FAHRAUFTRAG) {
                // While a start is pending the record waits. Afterwards the position is taken over
                // only when no other party holds the axis; no refusal is marked when one does.
                if (a.bStarteAchse.load() != 0) return 0;
                a.bGestopptDurch[c] = 0;
                if (!AndereHaltenAn(a)) a.bUebernehmePositionUndEin = 1;
            } else if (gestoppt == AS_ACHSE_REFERENZFAHRT_IST_GESTOPPT) {
                // In mode 1, a stopped homing run resumes without releasing this party or checking
                // the other parties.
                a.bReferenzfahrtFortsetzen = c;
            } else {
                a.bGestopptDurch[c] = 0;
                if (AndereHaltenAn(a))
                    a.bStartAbgelehnt = 1;
                else
                    a.bFortsetzen = c;
            }
            break;
        }
        case 2:
        case 3:
            FortsetzenMitReferenz(a, c);
            break;
        case 4:
            // A locked mode-4 axis gets no resume request, but the record still passes.
            if (!Gesperrt(a)) FortsetzenMitReferenz(a, c);
            break;
        // Any other mode does nothing and passes.
        default:
            break;
    }
    return Laenge(b);
}

// The wait for a resume: passes when it was refused or the axis is locked,
// else once the axis moves or is in position.
int32_t FortsetzenWarten(const uint16_t* b) {
    const int achse = AchseAufloesen(b[3]);
    if (achse < 0) return 0;
    const AchsData& a = atA[achse];
    // The refusal flag is read but not cleared here.
    if (a.bStartAbgelehnt.load() != 0 || Gesperrt(a)) return Laenge(b);
    if (Uebergang(a)) return 0;
    return (Faehrt(a) || InPosition(a)) ? Laenge(b) : 0;
}

int32_t Exec459_START_Warte(const uint16_t* b) { return FortsetzenWarten(b); }

int32_t Exec460_ON_WarteFortsetzen(const uint16_t* b) {
    const int achse = AchseAufloesen(b[3]);
    if (achse < 0) return 0;
    // Mode 0 requests no resume, so there is nothing to wait for.
    if (atA[achse].Einschaltverfahrmode.load() == 0) return Laenge(b);
    return FortsetzenWarten(b);
}

// ---- switching on and off -------------------------------------------------------------------------------

int32_t Exec455_ON_Anfordern(const uint16_t* b) {
    const int achse = AchseAufloesen(b[3]);
    if (achse < 0) return 0;
    AchsData& a = atA[achse];
    if (a.bSchalteEin.load() != 0) return 0;  // another party's request first
    a.bSchalteEin = PARTEI_PROGRAMM_EIN_AUS;
    return Laenge(b);
}

int32_t Exec463_ON_Warte(const uint16_t* b) {
    const int achse = AchseAufloesen(b[3]);
    if (achse < 0) return 0;
    return IstEin(atA[achse]) ? Laenge(b) : 0;
}

void Ausschalten(AchsData& a) {
    // Switching off also stops the axis with the on/off party, before the switch-off request.
    a.bStoppeAchse = PARTEI_PROGRAMM_EIN_AUS;
    a.bSchalteAus = PARTEI_PROGRAMM_EIN_AUS;
}

int32_t Exec348_OFF_Maske(const uint16_t* b) {
    for (int i = 0; i < ANZAHL_ACHS_RECORDS; ++i)
        if (MaskeEnthaelt(b, i)) Ausschalten(atA[i]);
    return Laenge(b);
}

int32_t Exec456_OFF_Achse(const uint16_t* b) {
    const int achse = AchseAufloesen(b[3]);
    if (achse < 0) return 0;
    Ausschalten(atA[achse]);
    return Laenge(b);
}

int32_t Exec462_OFF_Warte(const uint16_t* b) {
    const int achse = AchseAufloesen(b[3]);
    if (achse < 0) return 0;
    const AchsData& a = atA[achse];
    return (!Uebergang(a) && IstAus(a)) ? Laenge(b) : 0;
}

// ---- abandon ----------------------------------------------------------------------------------------------

int32_t Exec464_ABORT_Anfordern(const uint16_t* b) {
    const int achse = AchseAufloesen(b[3]);
    if (achse < 0) return 0;
    AchsData& a = atA[achse];
    // A moving axis raises an error. A transition or a pending stop request waits. Only parties 2,
    // 3 and 5 are released; 1 and 4 keep their holds. Record 528 then waits for the takeover flag
    // to clear.
    if (Faehrt(a)) return Fehler(FEHLER_ACHSE_LAEUFT_NOCH, achse);
    if (Uebergang(a) || a.bStoppeAchse.load() != 0) return 0;
    a.bGestopptDurch[2] = 0;
    a.bGestopptDurch[3] = 0;
    a.bGestopptDurch[5] = 0;
    a.bUebernehmePositionUndEin = 1;
    return Laenge(b);
}

int32_t Exec528_ABORT_Warte(const uint16_t* b) {
    const int achse = AchseAufloesen(b[3]);
    if (achse < 0) return 0;
    return atA[achse].bUebernehmePositionUndEin.load() == 0 ? Laenge(b) : 0;
}

// ---- measuring mode -----------------------------------------------------------------------------------------

int32_t Exec479_G140_Anfordern(const uint16_t* b) {
    const int achse = AchseDirekt(b[3]);
    if (achse < 0) return 0;
    AchsData& a = atA[achse];
    if (Uebergang(a)) return 0;
    if (Faehrt(a)) return Fehler(FEHLER_ACHSE_LAEUFT_NOCH, achse);
    // A stop that still has a move job pending raises axis-in-halt; a stop without a job is
    // allowed.
    if (IstGestoppt(a) && a.lStatusGestoppt.load() != AS_IST_GESTOPPT_OHNE_FAHRAUFTRAG)
        return Fehler(FEHLER_ACHSE_IN_HALT, achse);
    a.bMessmodeEin = 1;
    return Laenge(b);
}

int32_t Exec480_G140_Warte(const uint16_t* b) {
    const int achse = AchseDirekt(b[3]);
    if (achse < 0) return 0;
    return Messmode(atA[achse]) ? Laenge(b) : 0;
}

int32_t Exec481_G141_Anfordern(const uint16_t* b) {
    const int achse = AchseDirekt(b[3]);
    if (achse < 0) return 0;
    AchsData& a = atA[achse];
    // In these states the switch-off request is set at once. Any other state raises one of three
    // errors, tried in order.
    switch (a.lStatus.load()) {
        case AS_ACHSE_IST_ON:
        case AS_ACHSE_IST_IN_POSITION:
        case AS_IST_GESTOPPT_OHNE_FAHRAUFTRAG:
        case AS_ACHSE_REFERENZFAHRT_FERTIG:
        case AS_ACHSE_MESSMODE_AKTIV:
            a.bMessmodeAus = 1;
            return Laenge(b);
        default:
            break;
    }
    if (Faehrt(a)) return Fehler(FEHLER_ACHSE_LAEUFT_NOCH, achse);
    const int32_t gestoppt = a.lStatusGestoppt.load();
    // A lStatusGestoppt of 0 means the axis is not stopped.
    if (gestoppt != 0 && gestoppt != AS_IST_GESTOPPT_OHNE_FAHRAUFTRAG) return Fehler(FEHLER_ACHSE_IN_HALT, achse);
    return Fehler(FEHLER_BEFEHL_NICHT_AUSFUEHRBAR, achse);
}

int32_t Exec482_G141_Warte(const uint16_t* b) {
    const int achse = AchseDirekt(b[3]);
    if (achse < 0) return 0;
    // The opposite of 480: waits while measuring mode is still active.
    return Messmode(atA[achse]) ? 0 : Laenge(b);
}

// ---- RQ3/RQ8 switches ----------------------------------------------------------------------------------------

int32_t Exec174_G142_Alle(const uint16_t*) { return Fehler(FEHLER_BEFEHL_NICHT_AUSFUEHRBAR, 0); }

int32_t Exec175_G142A_Achse(const uint16_t* b) {
    const int achse = AchseDirekt(b[3]);
    if (achse < 0) return 0;
    atA[achse].bG142Anforderung = 1;
    return Laenge(b);
}

int32_t Exec177_G143A_Achse(const uint16_t* b) {
    const int achse = AchseDirekt(b[3]);
    if (achse < 0) return 0;
    atA[achse].bG143Anforderung = 1;
    return Laenge(b);
}

// ---- SSI: never finishes ----------------------------------------------------------------------------------------

int32_t Exec447_SSI(const uint16_t*) { return 0; }

}  // namespace

namespace achsbefehle {

void RegistriereSchaltBefehle() {
    BefehlRegistrieren(OP_STOP_MASKE, Exec346_STOP_Maske);
    // The mask and single-axis forms share one executor for both party codes.
    BefehlRegistrieren(OP_STOP_MASKE_EIN_AUS, Exec346_STOP_Maske);
    BefehlRegistrieren(OP_STOP_ACHSE, Exec453_STOP_Achse);
    BefehlRegistrieren(OP_STOP_ACHSE_EIN_AUS, Exec453_STOP_Achse);
    BefehlRegistrieren(OP_STOP_WARTE, Exec461_STOP_Warte);
    BefehlRegistrieren(OP_START_FORTSETZEN, Exec451_Fortsetzen);
    BefehlRegistrieren(OP_ON_FORTSETZEN, Exec451_Fortsetzen);
    BefehlRegistrieren(OP_START_WARTE, Exec459_START_Warte);
    BefehlRegistrieren(OP_ON_WARTE_FORTSETZEN, Exec460_ON_WarteFortsetzen);
    BefehlRegistrieren(OP_ON_ANFORDERN, Exec455_ON_Anfordern);
    BefehlRegistrieren(OP_ON_WARTE, Exec463_ON_Warte);
    BefehlRegistrieren(OP_OFF_MASKE, Exec348_OFF_Maske);
    BefehlRegistrieren(OP_OFF_ACHSE, Exec456_OFF_Achse);
    BefehlRegistrieren(OP_OFF_WARTE, Exec462_OFF_Warte);
    BefehlRegistrieren(OP_ABORT_ANFORDERN, Exec464_ABORT_Anfordern);
    BefehlRegistrieren(OP_ABORT_WARTE, Exec528_ABORT_Warte);
    BefehlRegistrieren(OP_G140_ANFORDERN, Exec479_G140_Anfordern);
    BefehlRegistrieren(OP_G140_WARTE, Exec480_G140_Warte);
    BefehlRegistrieren(OP_G141_ANFORDERN, Exec481_G141_Anfordern);
    BefehlRegistrieren(OP_G141_WARTE, Exec482_G141_Warte);
    BefehlRegistrieren(OP_G142_ALLE, Exec174_G142_Alle);
    BefehlRegistrieren(OP_G143_ALLE, Exec174_G142_Alle);
    BefehlRegistrieren(OP_G142_ACHSE, Exec175_G142A_Achse);
    BefehlRegistrieren(OP_G143_ACHSE, Exec177_G143A_Achse);
    // All four SSI opcodes get the executor that never finishes, so the record waits forever.
    for (int opcode : {OP_SSI_1_R, OP_SSI_0_R, OP_SSI_1_N, OP_SSI_0_N}) BefehlRegistrieren(opcode, Exec447_SSI);
}

}  // namespace achsbefehle
