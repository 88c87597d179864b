// Axis commands: the rules the axis executors share, axis selection, moves
// and move groups, speeds, ramps, positioning mode, actual position, homing
// and the reference point; and the registration of the whole axis family.
#include <cstring>
#include <initializer_list>

#include "axes/axis_record.h"
#include "axes/axis_services.h"
#include "axes/state_machine.h"
#include "core/errors.h"
#include "interpreter/axis_cmds.h"
#include "interpreter/executors.h"
#include "interpreter/operands.h"
#include "interpreter/slots.h"
#include "platform/shared.h"
#include "programs/compiler.h"
#include "programs/opcodes.h"

namespace achsbefehle {

// The record length in words, read from word BEFEHL_LAENGE_WORT. Executors return it to move past
// the record, and return 0 to stay on it and run it again.
int32_t Laenge(const uint16_t* b) { return b[BEFEHL_LAENGE_WORT]; }

// Word `wort` is the low half and word `wort + 1` the high half. For example, words 0x5678 and
// 0x1234 give 0x12345678.
int32_t Lang(const uint16_t* b, int wort) {
    return static_cast<int32_t>(uint32_t{b[wort]} | (uint32_t{b[wort + 1]} << 16));
}

// Copies the 32 bits from Lang into a float with memcpy, so no pointer cast is needed. Words
// 0x0000 and 0x3F80 give 1.0f.
float Real(const uint16_t* b, int wort) {
    const uint32_t bits = static_cast<uint32_t>(Lang(b, wort));
    float wert;
    std::memcpy(&wert, &bits, sizeof wert);
    return wert;
}

// The word holds an R register number, read as a signed 16-bit value. If HoleRRegister finds no
// such register, the result is false and `*wert` is left untouched.
bool RWert(const uint16_t* b, int wort, float* wert) {
    const float* r = HoleRRegister(static_cast<int16_t>(b[wort]));
    if (r == nullptr) return false;
    *wert = *r;
    return true;
}

// `register_` chooses how the operand is read: a register number in word `wort`, or a float
// literal in words `wort` and `wort + 1`. Only the register form can fail.
bool RealOperand(const uint16_t* b, int wort, bool register_, float* wert) {
    if (register_) return RWert(b, wort, wert);
    *wert = Real(b, wort);
    return true;
}

// A nonzero lStopZustand means the stop machine is running. The executors that test it wait on
// their record until it ends.
bool StopMaschineLaeuft() { return MaschinenSteuerblock.lStopZustand.load() != 0; }

// Limits the configured axis count to ANZAHL_ACHS_RECORDS so that loops over atA stay inside the
// array. A configured count of 20 gives ANZAHL_ACHS_RECORDS.
int AnzahlAchsen() {
    const uint32_t n = MaschinenSteuerblock.lAnzahlAchsen.load();
    return n > static_cast<uint32_t>(ANZAHL_ACHS_RECORDS) ? ANZAHL_ACHS_RECORDS : static_cast<int>(n);
}

// Raises the sequence error and returns 0, so an executor can write `return Fehler(...)` and stay
// on its record. An `achse` of -1 names no axis.
int32_t Fehler(int32_t nummer, int achse) {
    SetzeAblaufFehler(nummer, achse);
    return 0;
}

namespace {

// The selected axis, or -1 when none of the 16 is selected.
int GewaehlteAchse() {
    // wAusgewaehlteAchse holds the index plus one, so a stored 0 means no selection. Stored 0
    // gives -1, stored 1 gives axis 0, and stored 17 is out of range and gives -1.
    const int gewaehlt = static_cast<int>(wAusgewaehlteAchse.load()) - 1;
    return (gewaehlt >= 0 && gewaehlt < ANZAHL_ACHS_RECORDS) ? gewaehlt : -1;
}

}  // namespace

// The word is taken as an axis index with no drive-type check. An index outside the records raises
// value-out-of-range without naming an axis, and gives -1.
int AchseDirekt(uint16_t wort) {
    if (wort < ANZAHL_ACHS_RECORDS) return wort;
    Fehler(FEHLER_WERT_AUSSERHALB_BEREICH, -1);
    return -1;
}

// ACHSWORT_X stands for the selected axis. That axis must be selected and have a nonzero
// lAntriebstyp. A direct index goes through AchseDirekt and skips the type check.
int AchseAufloesen(uint16_t wort) {
    if (wort != ACHSWORT_X) return AchseDirekt(wort);
    const int achse = GewaehlteAchse();
    if (achse < 0 || atA[achse].lAntriebstyp.load() == 0) {
        // Both the sequence error and the system error name the undefined axis.
        SetzeAblaufFehler(FEHLER_ACHSTYP_NICHT_DEFINIERT, achse);
        Fehlernummer = FEHLER_ACHSTYP_NICHT_DEFINIERT;
        lFehlerAchse = achse;
        return -1;
    }
    return achse;
}

// Same as AchseAufloesen but without the drive-type check. Unlike it, this one leaves lFehlerAchse
// unchanged on failure.
int AchseAufloesenOhneTyp(uint16_t wort) {
    if (wort != ACHSWORT_X) return AchseDirekt(wort);
    const int achse = GewaehlteAchse();
    if (achse < 0) {
        SetzeAblaufFehler(FEHLER_ACHSTYP_NICHT_DEFINIERT, achse);
        Fehlernummer = FEHLER_ACHSTYP_NICHT_DEFINIERT;
        return -1;
    }
    return achse;
}

bool IstEin(const AchsData& a) { return AchseEigenschaft(a, ASE_EIN) != 0; }
bool Faehrt(const AchsData& a) { return AchseEigenschaft(a, ASE_FAEHRT) != 0; }
bool IstGestoppt(const AchsData& a) { return AchseEigenschaft(a, ASE_GESTOPPT) != 0; }
bool InPosition(const AchsData& a) { return AchseEigenschaft(a, ASE_IN_POSITION) != 0; }
bool IstAus(const AchsData& a) { return AchseEigenschaft(a, ASE_AUS) != 0; }
bool Messmode(const AchsData& a) { return AchseEigenschaft(a, ASE_MESSMODE) != 0; }
bool Uebergang(const AchsData& a) { return AchseEigenschaft(a, ASE_UEBERGANG) != 0; }

// BereitGrund requires the axis to be on, not stopped, and to have no restart pending. The
// single-move form also rejects a transition and a pending position takeover. The group form
// rejects only the transition.
bool BereitGrund(const AchsData& a) { return IstEin(a) && !IstGestoppt(a) && a.bWiederanlauf.load() == 0; }
bool BereitEinzel(const AchsData& a) {
    return BereitGrund(a) && !Uebergang(a) && a.bUebernehmePositionUndEin.load() == 0;
}
bool BereitGruppe(const AchsData& a) { return BereitGrund(a) && !Uebergang(a); }
bool InRuhe(const AchsData& a) { return !Faehrt(a) && InPosition(a); }

// A null lock pointer means the axis belongs to no group, and it counts as not locked.
bool Gesperrt(const AchsData& a) {
    const std::atomic<uint8_t>* sperre = a.pGruppenSperre.load();
    return sperre != nullptr && sperre->load() != 0;
}

// Stores the return point in the context of the running sequence: the byte offset just past this
// record, two bytes per word. For a record at offset 100 with length 6, that is 112.
int32_t UnterprogrammAufrufen(const uint16_t* befehl, const uint16_t* name) {
    tAblaufKontext& k = atAblaufKontext[lAktuellerAblauf.load()];
    const uint32_t alt = Lade(k.pBefehl);
    Speichere(k.pBefehl, OffsetVonBefehl(befehl) + 2u * static_cast<uint32_t>(Laenge(befehl)));
    // A call that fails (depth 16, program missing) has raised its error and
    // taken the context back: the slot stays on this record.
    if (!RufeUnterprogramm(name)) Speichere(k.pBefehl, alt);
    // Always returns 0, because the next position of the slot is the one set in k.pBefehl above,
    // not one reached by adding the record length.
    return 0;
}

}  // namespace achsbefehle

namespace {

using namespace achsbefehle;

// ---- selection ----------------------------------------------------------------------------------

// 678 AX:=A{m}.
int32_t Exec678_AchseWaehlen(const uint16_t* b) {
    // Stores the index plus one, so index 0 becomes 1 and 0 stays free for "no selection". There
    // is no range check here; GewaehlteAchse rejects an out-of-range value when it is read.
    wAusgewaehlteAchse = static_cast<uint16_t>(b[3] + 1);
    return Laenge(b);
}

// ---- single moves ----------------------------------------------------------------------------------

// The start condition of the next move: true when the move may run (none
// armed, or the bit has its value); false when it is skipped, which clears
// both conditions and marks the violation.
bool StartBedingungErfuellt(AchsData& a) {
    // With neither stop mode armed, the condition always passes and the input bit is not read.
    if (a.lEingangsStop1Modus.load() == 0 && a.lEingangsStop2Modus.load() == 0) return true;
    const uint16_t wort = LeseAchsWort(a.pEingangsStopWort.load());
    const int bit = a.cEingangsStopBit.load();
    // A bit number outside 0..15 reads as 0.
    const int wert = (bit >= 0 && bit < 16 && (wort & awBitMaske[bit]) != 0) ? 1 : 0;
    if (wert == a.cEingangsStopPegel.load()) return true;
    // Disarming both modes means the condition gates only this one move.
    a.bEingangsStopAusgeloest = 1;
    a.lEingangsStop1Modus = 0;
    a.lEingangsStop2Modus = 0;
    return false;
}

// 150 (literal at words 4-5) and 151 (R operand in word 4).
int32_t EinzelFahrt(const uint16_t* b, bool register_) {
    // Order of checks: a running stop machine waits; an unresolved axis waits (its error is
    // already raised); measuring mode raises an error; a refused start is marked and waits; a
    // failed start condition skips the record without moving the axis.
    if (StopMaschineLaeuft()) return 0;
    const int achse = AchseAufloesen(b[3]);
    if (achse < 0) return 0;
    AchsData& a = atA[achse];
    if (Messmode(a)) return Fehler(FEHLER_ACHSE_DISABLED, achse);
    if (!BereitEinzel(a)) {
        a.bStartAbgelehnt = 1;
        return 0;
    }
    if (!StartBedingungErfuellt(a)) return Laenge(b);
    // A coupled kinoTAR S2 axis needs its synchronous position first.
    if (a.bKVLZielRelativZurSynchronlage.load() != 0 && a.bKVLSynchronlageGueltig.load() == 0) {
        // Requests the synchronous position only once, then keeps waiting on this record until
        // bKVLSynchronlageGueltig is set.
        if (a.bKVLAktualisiereSynchronlage.load() == 0) a.bKVLAktualisiereSynchronlage = 1;
        return 0;
    }
    float wert = 0;
    if (!RealOperand(b, 4, register_, &wert)) return 0;
    // A target that AchseSetzeZielPositionProgramm does not accept keeps the record waiting.
    return AchseSetzeZielPositionProgramm(achse, wert) == ACHSE_OK ? Laenge(b) : 0;
}
int32_t Exec150_A_FahrePositionKonst(const uint16_t* b) { return EinzelFahrt(b, false); }
int32_t Exec151_A_FahrePositionR(const uint16_t* b) { return EinzelFahrt(b, true); }

// 152: the in-position wait of a move.
int32_t Exec152_A_WarteInPosition(const uint16_t* b) {
    if (StopMaschineLaeuft()) return 0;
    const int achse = AchseAufloesenOhneTyp(b[3]);
    if (achse < 0) return 0;
    AchsData& a = atA[achse];
    // In G210 mode the wait passes at once, without waiting for in-position and without disarming
    // stop mode 1.
    if (a.bG210Modus.load() != 0) return Laenge(b);
    if (!InPosition(a)) return 0;
    // Only input stop mode 1 is disarmed here; mode 2 stays as it was.
    a.lEingangsStop1Modus = 0;
    return Laenge(b);
}

// ---- move groups -------------------------------------------------------------------------------------

// The axis of a group record (word 3), ready for a group move; -1 (the record
// waits) while the stop machine runs, for an axis word that does not resolve,
// or for an axis not ready, whose start is then marked as refused.
int GruppenAchse(const uint16_t* b) {
    if (StopMaschineLaeuft()) return -1;
    const int achse = AchseAufloesen(b[3]);
    if (achse < 0) return -1;
    AchsData& a = atA[achse];
    // Unlike a single move, a pending position takeover does not block a group member.
    if (!BereitGruppe(a)) {
        a.bStartAbgelehnt = 1;
        return -1;
    }
    return achse;
}

// 271 (literal) and 270 (R operand): the preset of a group member.
int32_t GruppenVorgabe(const uint16_t* b, bool register_) {
    const int achse = GruppenAchse(b);
    if (achse < 0) return 0;
    float wert = 0;
    if (!RealOperand(b, 4, register_, &wert)) return 0;
    // Only sets the preset, through the second target setter; the member starts later with record
    // 272.
    return AchseSetzeZielPositionProgramm2(achse, wert) == ACHSE_OK ? Laenge(b) : 0;
}
int32_t Exec270_A_GruppeR(const uint16_t* b) { return GruppenVorgabe(b, true); }
int32_t Exec271_A_GruppeKonst(const uint16_t* b) { return GruppenVorgabe(b, false); }

// 272: the start of a group member.
int32_t Exec272_A_GruppeStarten(const uint16_t* b) {
    const int achse = GruppenAchse(b);
    if (achse < 0) return 0;
    // The value 2 requests the start of the loaded axis.
    atA[achse].bGeladeneAchseSollGestartetWerden = 2;
    return Laenge(b);
}

// ---- speed and ramps ---------------------------------------------------------------------------------------


// 163 (literal) and 164 (R).
int32_t Geschwindigkeit(const uint16_t* b, bool register_) {
    const int achse = AchseAufloesen(b[3]);
    if (achse < 0) return 0;
    // An axis that is not ready makes the record wait, without an error and without marking a
    // refused start.
    if (!BereitGrund(atA[achse])) return 0;
    float wert;
    if (!RealOperand(b, 4, register_, &wert)) return 0;
    const int32_t ergebnis = AchseSetzeGeschwindigkeit(achse, wert);
    if (ergebnis == ACHSE_OK) return Laenge(b);
    // ACHSE_FAEHRT raises axis-still-running. Any other result that is not ACHSE_OK raises
    // value-out-of-range.
    if (ergebnis == ACHSE_FAEHRT) return Fehler(FEHLER_ACHSE_LAEUFT_NOCH, achse);
    return Fehler(FEHLER_WERT_AUSSERHALB_BEREICH, achse);
}
int32_t Exec163_FA_Konst(const uint16_t* b) { return Geschwindigkeit(b, false); }
int32_t Exec164_FA_R(const uint16_t* b) { return Geschwindigkeit(b, true); }

// Ramps: the setter raises 532 itself for a value outside the family limits.
int32_t Rampe(const uint16_t* b, bool register_, int32_t (*setzer)(int, float)) {
    const int achse = AchseAufloesen(b[3]);
    if (achse < 0) return 0;
    if (!BereitGrund(atA[achse])) return 0;
    float wert;
    if (!RealOperand(b, 4, register_, &wert)) return 0;
    // A result that is not ACHSE_OK makes the record wait; the error has already been raised by
    // the setter.
    return setzer(achse, wert) == ACHSE_OK ? Laenge(b) : 0;
}
int32_t Exec166_G100_R(const uint16_t* b) { return Rampe(b, true, AchseSetzeRampen); }
int32_t Exec167_G100_Konst(const uint16_t* b) { return Rampe(b, false, AchseSetzeRampen); }
int32_t Exec337_G110_R(const uint16_t* b) { return Rampe(b, true, AchseSetzeBeschleunigung); }
int32_t Exec338_G110_Konst(const uint16_t* b) { return Rampe(b, false, AchseSetzeBeschleunigung); }
int32_t Exec339_G111_R(const uint16_t* b) { return Rampe(b, true, AchseSetzeVerzoegerung); }
int32_t Exec340_G111_Konst(const uint16_t* b) { return Rampe(b, false, AchseSetzeVerzoegerung); }

// ---- positioning mode --------------------------------------------------------------------------------------

int32_t AlleAchsenMass(const uint16_t* b, int8_t absolut) {
    // Covers the configured axes (the clamped count), with no axis resolution and no error.
    // `absolut` is 1 for G90 and 0 for G91.
    const int n = AnzahlAchsen();
    for (int i = 0; i < n; ++i) atA[i].bAbsolutMass = absolut;
    return Laenge(b);
}
int32_t AchsMass(const uint16_t* b, int8_t absolut) {
    const int achse = AchseAufloesen(b[3]);
    if (achse < 0) return 0;
    atA[achse].bAbsolutMass = absolut;
    return Laenge(b);
}
int32_t Exec168_G90_Alle(const uint16_t* b) { return AlleAchsenMass(b, 1); }
int32_t Exec169_G90_Achse(const uint16_t* b) { return AchsMass(b, 1); }
int32_t Exec170_G91_Alle(const uint16_t* b) { return AlleAchsenMass(b, 0); }
int32_t Exec171_G91_Achse(const uint16_t* b) { return AchsMass(b, 0); }

// ---- actual position (G29.A) ----------------------------------------------------------------------------------

int32_t Exec154_G29_Konst(const uint16_t* b) {
    const int achse = AchseAufloesen(b[3]);
    if (achse < 0) return 0;
    AchseHoleIstPosition(achse);
    AchsData& a = atA[achse];
    // The offset is the literal minus the target position field. A literal of 100.0 with a target
    // of 40.0 gives an offset of 60.0.
    a.fPositionsOffset = Real(b, 4) - a.fZielPosition.load();
    return Laenge(b);
}
int32_t Exec155_G29_R(const uint16_t* b) {
    const int achse = AchseAufloesen(b[3]);
    if (achse < 0) return 0;
    const float* r = HoleRRegister(static_cast<int16_t>(b[4]));
    if (r == nullptr) return 0;
    AchseHoleIstPosition(achse);
    AchsData& a = atA[achse];
    // The offset is the register value minus the actual position field. R = 10.0 with an actual
    // position of 12.5 gives -2.5.
    a.fPositionsOffset = *r - a.fIstPosition.load();
    return Laenge(b);
}
int32_t Exec439_G29_RR(const uint16_t* b) {
    const int achse = AchseAufloesen(b[3]);
    if (achse < 0) return 0;
    const float* r1 = HoleRRegister(static_cast<int16_t>(b[4]));
    if (r1 == nullptr) return 0;
    const float* r2 = HoleRRegister(static_cast<int16_t>(b[5]));
    if (r2 == nullptr) return 0;
    AchseHoleIstPosition(achse);
    // The offset is the first register minus the second; the record waits if either register is
    // missing.
    atA[achse].fPositionsOffset = *r1 - *r2;
    return Laenge(b);
}
int32_t Exec440_G29_KonstKonst(const uint16_t* b) {
    const int achse = AchseAufloesen(b[3]);
    if (achse < 0) return 0;
    AchseHoleIstPosition(achse);
    // The offset is the literal in words 4-5 minus the literal in words 6-7.
    atA[achse].fPositionsOffset = Real(b, 4) - Real(b, 6);
    return Laenge(b);
}

// ---- homing (G25.A) ---------------------------------------------------------------------------------------------

int32_t Exec157_G25_Anfordern(const uint16_t* b) {
    if (StopMaschineLaeuft()) return 0;
    const int achse = AchseAufloesen(b[3]);
    if (achse < 0) return 0;
    AchsData& a = atA[achse];
    if (Messmode(a)) return Fehler(FEHLER_ACHSE_DISABLED, achse);
    if (!BereitGrund(a)) return 0;
    // A moving axis raises a system error of the program instead of a sequence error, and the
    // record waits.
    if (Faehrt(a)) {
        AchsSystemfehlerDesProgramms(FEHLER_ACHSE_LAEUFT_NOCH, achse);
        return 0;
    }
    // The request carries the program's start/stop party code.
    a.bReferenzfahrt = PARTEI_PROGRAMM_START_STOP;
    return Laenge(b);
}

bool StatusIn(int32_t status, std::initializer_list<int32_t> liste) {
    for (int32_t s : liste)
        if (s == status) return true;
    return false;
}

int32_t Exec158_G25_WarteBegonnen(const uint16_t* b) {
    if (StopMaschineLaeuft()) return 0;
    const int achse = AchseAufloesen(b[3]);
    if (achse < 0) return 0;
    const int32_t s = atA[achse].lStatus.load();
    // Passes as soon as homing has begun: it is running, finished, stopped, or finished as a
    // gantry.
    return StatusIn(s, {AS_ACHSE_REFERENZFAHRT_LAEUFT, AS_ACHSE_REFERENZFAHRT_FERTIG,
                        AS_ACHSE_REFERENZFAHRT_IST_GESTOPPT, AS_GANTRY_REFERENZFAHRT_FERTIG})
               ? Laenge(b)
               : 0;
}

int32_t Exec159_G25_WarteFertig(const uint16_t* b) {
    if (StopMaschineLaeuft()) return 0;
    const int achse = AchseAufloesen(b[3]);
    if (achse < 0) return 0;
    const int32_t s = atA[achse].lStatus.load();
    // Passes when the axis is in position or homing has finished, including as a gantry.
    return StatusIn(s, {AS_ACHSE_IST_IN_POSITION, AS_ACHSE_REFERENZFAHRT_FERTIG, AS_GANTRY_REFERENZFAHRT_FERTIG})
               ? Laenge(b)
               : 0;
}

// ---- reference point (G26.A) ---------------------------------------------------------------------------------------

// The position in user units that the drive module gives the axis when it
// sets the reference point. The home position of a homing run (axis
// parameter 61) stays as it is.
void ReferenzPositionSetzen(AchsData& a, float wert) { a.fReferenzSetzPosition = wert; }

int32_t Exec327_G26_Konst(const uint16_t* b) {
    // G26 takes only a direct axis index, never ACHSWORT_X. Unlike 328, this literal form does not
    // check that the axis is ready.
    const int achse = AchseDirekt(b[3]);
    if (achse < 0) return 0;
    AchsData& a = atA[achse];
    if (Messmode(a)) return Fehler(FEHLER_ACHSE_DISABLED, achse);
    ReferenzPositionSetzen(a, Real(b, 4));
    // The reference position is stored before the request flag is raised.
    a.bSetzeReferenzpunkt = 1;
    return Laenge(b);
}

int32_t Exec328_G26_R(const uint16_t* b) {
    const int achse = AchseDirekt(b[3]);
    if (achse < 0) return 0;
    AchsData& a = atA[achse];
    if (Messmode(a)) return Fehler(FEHLER_ACHSE_DISABLED, achse);
    if (!BereitGrund(a)) return 0;
    const float* r = HoleRRegister(static_cast<int16_t>(b[4]));
    if (r == nullptr) return 0;
    ReferenzPositionSetzen(a, *r);
    a.bSetzeReferenzpunkt = 1;
    return Laenge(b);
}

int32_t Exec329_G26_WarteBegonnen(const uint16_t* b) {
    if (StopMaschineLaeuft()) return 0;
    const int achse = AchseDirekt(b[3]);
    if (achse < 0) return 0;
    const int32_t s = atA[achse].lStatus.load();
    return StatusIn(s, {AS_ACHSE_REFERENZFAHRT_LAEUFT, AS_ACHSE_REFERENZFAHRT_FERTIG,
                        AS_ACHSE_REFERENZFAHRT_IST_GESTOPPT})
               ? Laenge(b)
               : 0;
}

int32_t Exec330_G26_WarteFertig(const uint16_t* b) {
    if (StopMaschineLaeuft()) return 0;
    const int achse = AchseDirekt(b[3]);
    if (achse < 0) return 0;
    // Only the finished status passes; a stopped or in-position axis keeps this record waiting.
    return atA[achse].lStatus.load() == AS_ACHSE_REFERENZFAHRT_FERTIG ? Laenge(b) : 0;
}

}  // namespace

namespace achsbefehle {

void RegistriereFahrBefehle() {
    // Each executor is bound to its opcode; the literal and R forms of one command use separate
    // opcodes.
    BefehlRegistrieren(OP_ACHSE_WAEHLEN, Exec678_AchseWaehlen);
    BefehlRegistrieren(OP_A_FAHRE_POSITION_KONST, Exec150_A_FahrePositionKonst);
    BefehlRegistrieren(OP_A_FAHRE_POSITION_R, Exec151_A_FahrePositionR);
    BefehlRegistrieren(OP_A_WARTE_IN_POSITION, Exec152_A_WarteInPosition);
    BefehlRegistrieren(OP_A_GRUPPE_R, Exec270_A_GruppeR);
    BefehlRegistrieren(OP_A_GRUPPE_KONST, Exec271_A_GruppeKonst);
    BefehlRegistrieren(OP_A_GRUPPE_STARTEN, Exec272_A_GruppeStarten);
    BefehlRegistrieren(OP_FA_KONST, Exec163_FA_Konst);
    BefehlRegistrieren(OP_FA_R, Exec164_FA_R);
    BefehlRegistrieren(OP_G100_R, Exec166_G100_R);
    BefehlRegistrieren(OP_G100_KONST, Exec167_G100_Konst);
    BefehlRegistrieren(OP_G110_R, Exec337_G110_R);
    BefehlRegistrieren(OP_G110_KONST, Exec338_G110_Konst);
    BefehlRegistrieren(OP_G111_R, Exec339_G111_R);
    BefehlRegistrieren(OP_G111_KONST, Exec340_G111_Konst);
    BefehlRegistrieren(OP_G90_ALLE, Exec168_G90_Alle);
    BefehlRegistrieren(OP_G90_ACHSE, Exec169_G90_Achse);
    BefehlRegistrieren(OP_G91_ALLE, Exec170_G91_Alle);
    BefehlRegistrieren(OP_G91_ACHSE, Exec171_G91_Achse);
    BefehlRegistrieren(OP_G29_KONST, Exec154_G29_Konst);
    BefehlRegistrieren(OP_G29_R, Exec155_G29_R);
    BefehlRegistrieren(OP_G29_RR, Exec439_G29_RR);
    BefehlRegistrieren(OP_G29_KONST_KONST, Exec440_G29_KonstKonst);
    BefehlRegistrieren(OP_G25_ANFORDERN, Exec157_G25_Anfordern);
    BefehlRegistrieren(OP_G25_WARTE_BEGONNEN, Exec158_G25_WarteBegonnen);
    BefehlRegistrieren(OP_G25_WARTE_FERTIG, Exec159_G25_WarteFertig);
    BefehlRegistrieren(OP_G26_KONST, Exec327_G26_Konst);
    BefehlRegistrieren(OP_G26_R, Exec328_G26_R);
    BefehlRegistrieren(OP_G26_WARTE_BEGONNEN, Exec329_G26_WarteBegonnen);
    BefehlRegistrieren(OP_G26_WARTE_FERTIG, Exec330_G26_WarteFertig);
}

}  // namespace achsbefehle

// The axis family: every opcode of the axis commands that has an executor.
// The all-axes form of G123Q.A (161) and the path ramps of G100.B (283, 284)
// have none and end with 514.
void RegistriereAchsBefehle() {
    // Each of the four tables registers its own part of the axis family.
    achsbefehle::RegistriereFahrBefehle();
    achsbefehle::RegistriereSchaltBefehle();
    achsbefehle::RegistriereBedingungsBefehle();
    achsbefehle::RegistriereWertBefehle();
}
