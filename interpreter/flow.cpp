// The flow commands: the slot timer T, sub-program calls (SUB, the
// bit-conditional G22), RUN, SLEEP and CANCEL of other programs and the
// bit-conditional jumps G21; the registration of the executors of
// flow_cmds.h.
#include "interpreter/flow.h"

#include <cstring>
#include <initializer_list>
#include <mutex>

#include "core/battery_area.h"
#include "core/errors.h"
#include "core/formatting.h"
#include "core/operating_state.h"
#include "core/process_image.h"
#include "interpreter/executors.h"
#include "interpreter/flow_cmds.h"
#include "interpreter/operands.h"
#include "interpreter/slots.h"
#include "interpreter/step.h"
#include "platform/mutex.h"
#include "platform/shared.h"
#include "programs/compiler.h"
#include "programs/opcodes.h"
#include "programs/store.h"

// Reader of system markers for G21 and G22 records with a nonzero bit word; while it is null every
// such marker tests as clear, so the bit-clear opcodes act and the bit-set ones do not.
int (*pSystemMerkerLesen)(int32_t nummer) = nullptr;

namespace ablaufbefehle {

namespace {

// Format indexes of computed names: 0 plain, 1..11 zero-padded to that many digits.
constexpr uint16_t MAX_FORMAT_INDEX = 11;

}  // namespace

// Record length in words, taken from the record itself; executors return it to go on to the next
// record, while 0 leaves the slot where the instruction pointer stands.
int32_t Laenge(const uint16_t* b) { return b[BEFEHL_LAENGE_WORT]; }
// Two record words as one 32-bit value, low word first: words 0x0010 and 0x0002 give 0x00020010,
// that is 131088.
int32_t Lang(const uint16_t* b, int wort) {
    return static_cast<int32_t>(uint32_t{b[wort]} | (uint32_t{b[wort + 1]} << 16));
}
int32_t Ablauf() { return lAktuellerAblauf.load(); }

// 1 when the slot is in use with that main program.
bool SlotHatProgramm(int32_t ablauf, const char* name) {
    const tAblauf& s = atAblauf[ablauf];
    return s.bBelegt.load() != 0 && AblaufNameGleich(s.acProgrammName, ABLAUF_NAME_GROESSE, name);
}

// The record behind the current one becomes the context's return point; the
// old instruction pointer is given back for an undo.
uint32_t RueckkehrpunktSetzen(const uint16_t* befehl) {
    tAblaufKontext& k = atAblaufKontext[Ablauf()];
    const uint32_t alt = Lade(k.pBefehl);
    // Byte offset behind the record: a 6-word record at offset 100 gives 112, since Laenge counts
    // 16-bit words.
    Speichere(k.pBefehl, OffsetVonBefehl(befehl) + 2u * static_cast<uint32_t>(Laenge(befehl)));
    return alt;
}

bool TiefeErlaubt() {
    if (atAblauf[Ablauf()].cAufrufTiefe.load() >= AUFRUF_STAPEL_TIEFE) {
        SetzeAblaufFehlerInline(FEHLER_SCHACHTELTIEFE_ZU_GROSS);
        return false;
    }
    return true;
}

// A call from the record `befehl` with the name field at `name`: a failed call
// leaves the slot on its record.
void AufrufVonBefehl(const uint16_t* befehl, const void* name) {
    if (!TiefeErlaubt()) return;
    const uint32_t alt = RueckkehrpunktSetzen(befehl);
    // Only the instruction pointer was changed so far, so restoring it is the whole undo; the SUB
    // executor then returns 0 and the slot stays on its record.
    if (!RufeUnterprogramm(name)) Speichere(atAblaufKontext[Ablauf()].pBefehl, alt);
}

// The current slot was freed by its own record (CANCEL): it must not move on.
bool EigenerAblaufFrei() { return atAblauf[Ablauf()].bBelegt.load() == 0; }

// A number as a name: plain, or zero-padded to `stellen` digits.
bool NummerAlsName(int32_t wert, uint16_t stellen, char* ziel) {
    // More than 11 places is a value range error, and nothing is written to ziel.
    if (stellen > MAX_FORMAT_INDEX) {
        SetzeAblaufFehlerInline(FEHLER_WERT_BEREICH);
        return false;
    }
    char ziffern[12];
    int n = 0;
    // Magnitude by unsigned negation, so -2147483648 yields 2147483648 without signed overflow;
    // digits are collected lowest first.
    uint32_t betrag = wert < 0 ? 0u - static_cast<uint32_t>(wert) : static_cast<uint32_t>(wert);
    do {
        ziffern[n++] = static_cast<char>('0' + betrag % 10);
        betrag /= 10;
    } while (betrag != 0);
    // Example: wert -42, stellen 5 gives digits '2','4', a '-', then 5 - 3 = 2 zeros and the
    // digits reversed: '-0042'. The longest result is 11 characters plus NUL.
    int p = 0;
    if (wert < 0) ziel[p++] = '-';
    // The sign counts as one of the padded places, as with "%0nd".
    for (int i = n + (wert < 0 ? 1 : 0); i < stellen; ++i) ziel[p++] = '0';
    while (n > 0) ziel[p++] = ziffern[--n];
    ziel[p] = 0;
    return true;
}

// The name from a STRING text: up to 20 characters before a blank or NUL, upper-cased.
void NameAusText(char* ziel, const char* quelle) {
    int i = 0;
    // ziel needs ABLAUF_NAME_ZEICHEN bytes plus one for the NUL; 'ab1 x' gives 'AB1', and only a
    // to z are upper-cased.
    for (; i < ABLAUF_NAME_ZEICHEN && quelle[i] != 0 && quelle[i] != ' '; ++i) {
        char c = quelle[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        ziel[i] = c;
    }
    ziel[i] = 0;
}

bool TypPruefen(const char* name, uint16_t typ) {
    if (typ == PROGRAMMTYP_BELIEBIG) return true;
    // Only a program with word code counts: a row without it (a text
    // program) is missing for a call or a start.
    int32_t typIndex = -1;
    if (SucheProgrammCode(name, &typIndex, nullptr) == nullptr) {
        SetzeAblaufFehlerInline(FEHLER_PROGRAMM_NICHT_VORHANDEN);
        return false;
    }
    // A found program of another type index gets its own error, distinct from one that is missing.
    if (typIndex != typ) {
        SetzeAblaufFehlerInline(FEHLER_FALSCHE_PROGRAMMTYPE);
        return false;
    }
    return true;
}

// ---- the slot timer -------------------------------------------------------------------------------

namespace {

int32_t Exec076_T_Warten(const uint16_t* b) {
    return atAblauf[Ablauf()].lZaehler10ms.load() > 0 ? 0 : Laenge(b);
}
int32_t Exec077_T_Konstante(const uint16_t* b) {
    // The constant from words 4 and 5, in the countdown's 10-ms units: 150 stands for 1.5 s.
    atAblauf[Ablauf()].lZaehler10ms = Lang(b, 4);
    return Laenge(b);
}
int32_t Exec078_T_Register(const uint16_t* b) {
    const int32_t* n = HoleNRegister(static_cast<int16_t>(b[3]));
    if (n == nullptr) return 0;
    atAblauf[Ablauf()].lZaehler10ms = *n;
    return Laenge(b);
}
int32_t ExecNurLaenge(const uint16_t* b) { return Laenge(b); }

// ---- calls, RUN, SLEEP, CANCEL ---------------------------------------------------------------------

int32_t Exec014_SUB(const uint16_t* b) {
    // The program name field starts at word 3; 0 is returned in both outcomes because the call
    // itself has set or restored the instruction pointer.
    AufrufVonBefehl(b, &b[3]);
    return 0;
}
// RUN and SLEEP move on only when the service reports 0; on a failure the error is already set and
// the slot stays on the record.
int32_t Exec015_RUN(const uint16_t* b) { return AblaufStarten(&b[3]) == 0 ? Laenge(b) : 0; }
int32_t Exec016_SLEEP(const uint16_t* b) { return AblaufAnhalten(&b[3]) == 0 ? Laenge(b) : 0; }
int32_t Exec017_CANCEL(const uint16_t* b) {
    // A program that cancels itself frees its own slot, so the executor returns 0 rather than
    // advance a slot that is no longer in use.
    AblaufAbbrechen(&b[3]);
    return EigenerAblaufFrei() ? 0 : Laenge(b);
}

// ---- bit-conditional jumps and calls ------------------------------------------------------------------

// The bit of a G21/G22 record (words w and w + 1) by its opcode kind: 1 set,
// 0 clear, -1 after an error.
int BitTesten(int art, uint16_t wort, uint16_t bit) {
    // Kinds: 0 input, 1 output, 2 marker (possibly indirect, resolved first), 3 system marker;
    // only kind 2 can give -1.
    switch (art) {
        case 0: return EingangTesten(wort, bit) != 0 ? 1 : 0;
        case 1: return AusgangTesten(wort, bit) != 0 ? 1 : 0;
        case 2:
            if (LoeseIndirektenMerkerAuf(&wort, &bit) == 0) return -1;
            return MerkerOderLokalTesten(wort, bit) != 0 ? 1 : 0;
        default: {
            // System marker word 0 is bit 0 of the slot's logic accumulator and does not go
            // through pSystemMerkerLesen.
            if (wort == 0) return (atAblauf[Ablauf()].LogikAkku.load() & 1) != 0 ? 1 : 0;
            return pSystemMerkerLesen != nullptr && pSystemMerkerLesen(wort) != 0 ? 1 : 0;
        }
    }
}

// G21 and G22 opcodes of the same source share a kind; anything not listed, including both
// system-marker pairs, falls to kind 3.
int BedingungsArt(int opcode) {
    switch (opcode) {
        case OP_G21_EINGANG_0: case OP_G21_EINGANG_1: case OP_G22_EINGANG_0: case OP_G22_EINGANG_1: return 0;
        case OP_G21_AUSGANG_0: case OP_G21_AUSGANG_1: case OP_G22_AUSGANG_0: case OP_G22_AUSGANG_1: return 1;
        case OP_G21_MERKER_0: case OP_G21_MERKER_1: case OP_G22_MERKER_0: case OP_G22_MERKER_1: return 2;
        default: return 3;
    }
}
// 1 for the opcodes that act on a set bit, 0 for those that act on a clear one.
int SollWert(int opcode) {
    switch (opcode) {
        case OP_G21_EINGANG_1: case OP_G21_AUSGANG_1: case OP_G21_MERKER_1: case OP_G21_SYSTEMMERKER_1:
        case OP_G22_EINGANG_1: case OP_G22_AUSGANG_1: case OP_G22_MERKER_1: case OP_G22_SYSTEMMERKER_1:
            return 1;
        default:
            return 0;
    }
}

int32_t Exec081_G21_Sprung(const uint16_t* b) {
    // G21 layout: jump distance in words 4 and 5, bit word and bit number in words 6 and 7; a
    // failed marker resolution keeps the slot on the record.
    const int wert = BitTesten(BedingungsArt(b[0]), b[6], b[7]);
    if (wert < 0) return 0;
    // When the bit equals the opcode's wanted value, the jump distance replaces the record length;
    // a _1 opcode with its bit set jumps, with the bit clear it moves on.
    return wert == SollWert(b[0]) ? Lang(b, 4) : Laenge(b);
}

int32_t Exec087_G22_Aufruf(const uint16_t* b) {
    // G22 keeps its bit in words 3 and 4; the program name, from word 5 on, is read by
    // RufeUnterprogrammBedingt through pAktuellerBefehl.
    const int wert = BitTesten(BedingungsArt(b[0]), b[3], b[4]);
    if (wert < 0) return 0;
    if (wert != SollWert(b[0])) return Laenge(b);
    // 0 whether the call succeeded or not: on success pAktuellerBefehl is the subprogram's first
    // record, on failure the old pointer has been restored.
    RufeUnterprogrammBedingt();
    return 0;
}

}  // namespace

}  // namespace ablaufbefehle

using namespace ablaufbefehle;

// ---- services -------------------------------------------------------------------------------------------------------------

int32_t AblaufStarten(const void* namensFeld) {
    const tName name(namensFeld);
    for (int32_t a = 0; a < ANZAHL_ABLAEUFE; ++a) {
        if (!SlotHatProgramm(a, name.text)) continue;
        tAblauf& s = atAblauf[a];
        // The program already has a slot: if it is not running, as after SLEEP, it is resumed in
        // place without a new slot or a change to the running count; if it runs, RUN fails.
        if (s.bLaeuft.load() == 0) {
            s.bLaeuft = 1;
            s.bSchlaeft = 0;
            return 0;
        }
        SetzeAblaufFehlerInline(FEHLER_RUN_LAEUFT_SCHON);
        return FEHLER_RUN_LAEUFT_SCHON;
    }
    // The limit is checked only before taking a new slot, so it never refuses resuming a sleeping
    // program.
    if (lAnzahlLaufendeAblaeufe.load() >= MAX_LAUFENDE_ABLAEUFE) {
        SetzeAblaufFehlerInline(FEHLER_ZU_VIELE_ABLAEUFE);
        return FEHLER_ZU_VIELE_ABLAEUFE;
    }
    for (int32_t a = 0; a < ANZAHL_ABLAEUFE; ++a) {
        tAblauf& s = atAblauf[a];
        if (s.bBelegt.load() != 0) continue;
        tAblaufKontext& k = atAblaufKontext[a];
        if (!KontextProgrammSetzen(k, name.text, true, false)) {
            SetzeAblaufFehlerInline(FEHLER_PROGRAMM_NICHT_VORHANDEN);
            return FEHLER_PROGRAMM_NICHT_VORHANDEN;
        }
        // The fields of an earlier program are reset before bBelegt and bLaeuft mark the slot in
        // use and running.
        Speichere(k.sZeile, 1);
        AblaufNameSetzen(s.acProgrammName, ABLAUF_NAME_GROESSE, name.text);
        s.cProgrammTyp = Lade(k.cTypIndex);
        s.cAufrufTiefe = 0;
        s.bGestoppt = 0;
        s.bSchlaeft = 0;
        s.sSerKanal = -1;
        s.bBelegt = 1;
        s.bLaeuft = 1;
        // Counted only when a new slot is taken; AblaufAbbrechen takes it back when it frees a
        // slot.
        lAnzahlLaufendeAblaeufe.fetch_add(1);
        return 0;
    }
    // Every slot in use although fewer sequences are counted: nothing can start.
    SetzeAblaufFehlerInline(FEHLER_ZU_VIELE_ABLAEUFE);
    return FEHLER_ZU_VIELE_ABLAEUFE;
}

int32_t AblaufAnhalten(const void* namensFeld) {
    const tName name(namensFeld);
    // Only slots below ABLAUF_SONDERPROGRAMME are searched; the program stops running and is
    // marked sleeping, keeping its slot, context and count.
    for (int32_t a = 0; a < ABLAUF_SONDERPROGRAMME; ++a) {
        if (!SlotHatProgramm(a, name.text)) continue;
        atAblauf[a].bLaeuft = 0;
        atAblauf[a].bSchlaeft = 1;
        return 0;
    }
    // Not found: the error is set inline and 1 is returned, which the SLEEP executor treats as
    // failure.
    SetzeAblaufFehlerInline(FEHLER_SLEEP_LAEUFT_NICHT);
    return 1;
}

int32_t AblaufAbbrechen(const void* namensFeld) {
    const tName name(namensFeld);
    for (int32_t a = 0; a < ABLAUF_SONDERPROGRAMME; ++a) {
        if (!SlotHatProgramm(a, name.text)) continue;
        AblaufFreigeben(a);
        lAnzahlLaufendeAblaeufe.fetch_sub(1);
        return 0;
    }
    // Always 0: a known program that holds no slot is no error; only an unknown name sets one.
    if (SucheProgrammIndex(name.text) < 0) SetzeAblaufFehlerInline(FEHLER_PROGRAMM_NICHT_VORHANDEN);
    return 0;
}

bool RufeUnterprogrammBedingt() {
    const int32_t a = Ablauf();
    const uint16_t* b = pAktuellerBefehl.load();
    // Needs a valid current slot and record; the order is depth, return point, context save,
    // program load, and each failure undoes exactly the steps before it.
    if (!AblaufGueltig(a) || b == nullptr) return false;
    if (!TiefeErlaubt()) return false;
    const tName name(&b[5]);
    const uint32_t alt = RueckkehrpunktSetzen(b);
    // A failed save has changed only the instruction pointer, so restoring it is enough.
    if (!KontextSichern(a)) {
        Speichere(atAblaufKontext[a].pBefehl, alt);
        return false;
    }
    tAblaufKontext& k = atAblaufKontext[a];
    if (!KontextProgrammSetzen(k, name.text, false, false)) {
        SetzeAblaufFehlerInline(FEHLER_PROGRAMM_NICHT_VORHANDEN);
        // The context saved above is brought back, then the old pointer written, undoing both
        // earlier steps.
        KontextZurueckholen(a);
        Speichere(k.pBefehl, alt);
        return false;
    }
    pAktuellerBefehl = BefehlAnOffset(Lade(k.pCodeAnfang));
    tAblauf& s = atAblauf[a];
    if (s.bZeilenAnzeige.load() != 0) {
        const char* text = SucheProgrammText(name.text);
        if (text == nullptr) {
            s.pZeilenText = KEINE_ADRESSE;
            s.bZeilenTextGefunden = 0;
        } else {
            s.pZeilenText = ProgrammSpeicherOffset(text);
            s.bZeilenTextGefunden = 1;
            Speichere(k.sZeile, 0);
            s.lAngezeigteZeile = 0;
        }
    }
    return true;
}

// Several opcodes share one executor: each G21 and G22 opcode gives its kind and wanted value
// through word 0, and G423 and the CASE RUN, SLEEP and CANCEL opcodes reuse other executors.
void RegistriereAblaufSteuerBefehle() {
    BefehlRegistrieren(OP_SUB, Exec014_SUB);
    BefehlRegistrieren(OP_RUN, Exec015_RUN);
    BefehlRegistrieren(OP_SLEEP, Exec016_SLEEP);
    BefehlRegistrieren(OP_CANCEL, Exec017_CANCEL);
    BefehlRegistrieren(OP_STORE_SPEICHERN, Exec18_STORE_Speichern);
    BefehlRegistrieren(OP_T_WARTEN, Exec076_T_Warten);
    BefehlRegistrieren(OP_T_KONSTANTE, Exec077_T_Konstante);
    BefehlRegistrieren(OP_T_REGISTER, Exec078_T_Register);
    for (int op : {OP_G21_EINGANG_0, OP_G21_EINGANG_1, OP_G21_AUSGANG_0, OP_G21_AUSGANG_1, OP_G21_MERKER_0,
                   OP_G21_MERKER_1, OP_G21_SYSTEMMERKER_0, OP_G21_SYSTEMMERKER_1}) {
        BefehlRegistrieren(op, Exec081_G21_Sprung);
    }
    for (int op : {OP_G22_EINGANG_0, OP_G22_EINGANG_1, OP_G22_AUSGANG_0, OP_G22_AUSGANG_1, OP_G22_MERKER_0,
                   OP_G22_MERKER_1, OP_G22_SYSTEMMERKER_0, OP_G22_SYSTEMMERKER_1}) {
        BefehlRegistrieren(op, Exec087_G22_Aufruf);
    }
    BefehlRegistrieren(OP_G401_WATCHDOG_AUS, Exec188_G401_WatchdogAus);
    BefehlRegistrieren(OP_G421_SPRUNG_ZEIT_KONST, Exec189_G421_SprungZeitKonst);
    BefehlRegistrieren(OP_G421_SPRUNG_ZEIT_N, Exec190_G421_SprungZeitN);
    BefehlRegistrieren(OP_G422_UNTERPROGRAMM_ZEIT_KONST, Exec191_G422_UnterprogrammZeitKonst);
    BefehlRegistrieren(OP_G423_UNTERPROGRAMM_ZEIT_KONST, Exec191_G422_UnterprogrammZeitKonst);
    BefehlRegistrieren(OP_G422_UNTERPROGRAMM_ZEIT_N, Exec192_G422_UnterprogrammZeitN);
    BefehlRegistrieren(OP_G423_UNTERPROGRAMM_ZEIT_N, Exec192_G422_UnterprogrammZeitN);
    BefehlRegistrieren(OP_START_MASCHINE, Exec195_START_Maschine);
    BefehlRegistrieren(OP_STOP_MASCHINE, Exec196_STOP_Maschine);
    BefehlRegistrieren(OP_BREAK_MASCHINE, Exec197_BREAK_Maschine);
    BefehlRegistrieren(OP_CASE_JMP, Exec201_CASEJMP_Sprung);
    BefehlRegistrieren(OP_CASE_SUB, Exec202_CASESUB_Unterprogramm);
    BefehlRegistrieren(OP_CASE_RUN, Exec203_CASERUN_AblaufAktion);
    BefehlRegistrieren(OP_CASE_SLEEP, Exec203_CASERUN_AblaufAktion);
    BefehlRegistrieren(OP_CASE_CANCEL, Exec203_CASERUN_AblaufAktion);
    BefehlRegistrieren(OP_CASE_STORE, Exec279_CASESTORE_Speichern);
    BefehlRegistrieren(OP_STORESTART, ExecNurLaenge);
    BefehlRegistrieren(OP_STOREEND, ExecNurLaenge);
    BefehlRegistrieren(OP_N_PROGRAMM_STATUS_NAME, Exec313_N_ProgrammStatusName);
    BefehlRegistrieren(OP_N_PROGRAMM_STATUS_NUMMER, Exec377_N_ProgrammStatusNummer);
    BefehlRegistrieren(OP_N_PROGRAMM_STATUS_STRING, Exec378_N_ProgrammStatusString);
    BefehlRegistrieren(OP_N_PROGRAMM_STATUS_EIGENER_STRING, Exec379_N_ProgrammStatusEigenerString);
    BefehlRegistrieren(OP_SUB_NAME_NUMMER, Exec380_SUB_NameNummer);
    BefehlRegistrieren(OP_SUB_NAME_STRING, Exec381_SUB_NameString);
    BefehlRegistrieren(OP_SUB_NAME_TEXT, Exec382_SUB_NameText);
    BefehlRegistrieren(OP_STORE_NAME_TEXT, Exec388_STORE_Name);
    BefehlRegistrieren(OP_STORE_NAME_STRING, Exec389_STORE_NameString);
    BefehlRegistrieren(OP_STORE_NAME_NUMMER, Exec390_STORE_NameNummer);
    BefehlRegistrieren(OP_SPRUNG_ZEILE, Exec435_JMP_SprungGeprueft);
    BefehlRegistrieren(OP_RUN_NAME_EIGENER_STRING, Exec515_RUN_NameEigenerString);
    BefehlRegistrieren(OP_SLEEP_NAME_EIGENER_STRING, Exec516_SLEEP_NameEigenerString);
    BefehlRegistrieren(OP_CANCEL_NAME_EIGENER_STRING, Exec517_CANCEL_NameEigenerString);
    BefehlRegistrieren(OP_RUN_NAME_STRING, Exec518_RUN_NameString);
    BefehlRegistrieren(OP_SLEEP_NAME_STRING, Exec519_SLEEP_NameString);
    BefehlRegistrieren(OP_CANCEL_NAME_STRING, Exec520_CANCEL_NameString);
    BefehlRegistrieren(OP_STORE_WARTE_ENDE, Exec524_CASE_WarteEnde);
}
