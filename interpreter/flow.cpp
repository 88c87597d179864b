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

int (*pSystemMerkerLesen)(int32_t nummer) = nullptr;

namespace ablaufbefehle {

namespace {

constexpr int32_t FEHLER_WERT_BEREICH = 532;
constexpr int32_t MAX_SPRUNG_ZEILE = 9990;
// Format indexes of computed names: 0 plain, 1..11 zero-padded to that many digits.
constexpr uint16_t MAX_FORMAT_INDEX = 11;

}  // namespace

int32_t Laenge(const uint16_t* b) { return b[BEFEHL_LAENGE_WORT]; }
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
    if (!RufeUnterprogramm(name)) Speichere(atAblaufKontext[Ablauf()].pBefehl, alt);
}

// The current slot was freed by its own record (CANCEL): it must not move on.
bool EigenerAblaufFrei() { return atAblauf[Ablauf()].bBelegt.load() == 0; }

// A number as a name: plain, or zero-padded to `stellen` digits.
bool NummerAlsName(int32_t wert, uint16_t stellen, char* ziel) {
    if (stellen > MAX_FORMAT_INDEX) {
        SetzeAblaufFehlerInline(FEHLER_WERT_BEREICH);
        return false;
    }
    char ziffern[12];
    int n = 0;
    uint32_t betrag = wert < 0 ? 0u - static_cast<uint32_t>(wert) : static_cast<uint32_t>(wert);
    do {
        ziffern[n++] = static_cast<char>('0' + betrag % 10);
        betrag /= 10;
    } while (betrag != 0);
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
    AufrufVonBefehl(b, &b[3]);
    return 0;
}
int32_t Exec015_RUN(const uint16_t* b) { return AblaufStarten(&b[3]) == 0 ? Laenge(b) : 0; }
int32_t Exec016_SLEEP(const uint16_t* b) { return AblaufAnhalten(&b[3]) == 0 ? Laenge(b) : 0; }
int32_t Exec017_CANCEL(const uint16_t* b) {
    AblaufAbbrechen(&b[3]);
    return EigenerAblaufFrei() ? 0 : Laenge(b);
}

// ---- bit-conditional jumps and calls ------------------------------------------------------------------

// The bit of a G21/G22 record (words w and w + 1) by its opcode kind: 1 set,
// 0 clear, -1 after an error.
int BitTesten(int art, uint16_t wort, uint16_t bit) {
    switch (art) {
        case 0: return EingangTesten(wort, bit) != 0 ? 1 : 0;
        case 1: return AusgangTesten(wort, bit) != 0 ? 1 : 0;
        case 2:
            if (LoeseIndirektenMerkerAuf(&wort, &bit) == 0) return -1;
            return MerkerOderLokalTesten(wort, bit) != 0 ? 1 : 0;
        default: {
            if (wort == 0) return (atAblauf[Ablauf()].LogikAkku.load() & 1) != 0 ? 1 : 0;
            return pSystemMerkerLesen != nullptr && pSystemMerkerLesen(wort) != 0 ? 1 : 0;
        }
    }
}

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
    const int wert = BitTesten(BedingungsArt(b[0]), b[6], b[7]);
    if (wert < 0) return 0;
    return wert == SollWert(b[0]) ? Lang(b, 4) : Laenge(b);
}

int32_t Exec087_G22_Aufruf(const uint16_t* b) {
    const int wert = BitTesten(BedingungsArt(b[0]), b[3], b[4]);
    if (wert < 0) return 0;
    if (wert != SollWert(b[0])) return Laenge(b);
    RufeUnterprogrammBedingt();
    return 0;
}

}  // namespace

// ---- STORE ----------------------------------------------------------------------------------------------------

// STORE into the named program; the store must not change meanwhile, so a
// registration in another thread makes it wait (false without an error).
bool StoreNachName(const char* name) {
    std::unique_lock<PrioMutexRekursiv> sperre(mtxProgrammAenderung, std::try_to_lock);
    if (!sperre.owns_lock()) return false;
    const int32_t zeile = SucheProgrammIndex(name);
    if (zeile < 0) {
        SetzeAblaufFehlerInline(FEHLER_PROGRAMM_NICHT_VORHANDEN);
        return false;
    }
    if (StoreCodeAktualisieren(zeile) != 0) return false;
    return StoreTextAktualisieren(zeile) == 0;
}

namespace {

int32_t Exec18_STORE_Speichern(const uint16_t* b) { return StoreNachName(tName(&b[3]).text) ? Laenge(b) : 0; }

int32_t Exec388_STORE_Name(const uint16_t* b) {
    char name[ABLAUF_NAME_GROESSE];
    NameAusText(name, atAblauf[Ablauf()].acString);
    return StoreNachName(name) ? Laenge(b) : 0;
}

int32_t Exec389_STORE_NameString(const uint16_t* b) {
    const char* s = HoleStringVariable(static_cast<int16_t>(b[3] + 1));
    if (s == nullptr) return 0;
    char name[ABLAUF_NAME_GROESSE];
    NameAusText(name, s);
    return StoreNachName(name) ? Laenge(b) : 0;
}

int32_t Exec390_STORE_NameNummer(const uint16_t* b) {
    int32_t wert = 0;
    if (HoleOperandWert(b[3], &wert) == 0) return 0;
    char name[ABLAUF_NAME_GROESSE];
    if (!NummerAlsName(wert, b[4], name)) return 0;
    return StoreNachName(name) ? Laenge(b) : 0;
}

// ---- program status ------------------------------------------------------------------------------------------------

int32_t StatusSchreiben(const uint16_t* b, const char* name) {
    int32_t* ziel = HoleNRegister(static_cast<int16_t>(b[3]));
    if (ziel == nullptr) return 0;
    *ziel = ProgrammStatus(name);
    return Laenge(b);
}
int32_t Exec313_N_ProgrammStatusName(const uint16_t* b) { return StatusSchreiben(b, tName(&b[4]).text); }
int32_t Exec377_N_ProgrammStatusNummer(const uint16_t* b) {
    int32_t wert = 0;
    if (HoleOperandWert(b[4], &wert) == 0) return 0;
    char name[ABLAUF_NAME_GROESSE];
    if (!NummerAlsName(wert, b[5], name)) return 0;
    return StatusSchreiben(b, name);
}
int32_t StatusAusString(const uint16_t* b, int16_t string) {
    const char* s = HoleStringVariable(string);
    if (s == nullptr) return 0;
    char name[STRINGVARIABLE_LAENGE + 1] = {};
    std::memcpy(name, s, STRINGVARIABLE_LAENGE);
    return StatusSchreiben(b, name);
}
int32_t Exec378_N_ProgrammStatusString(const uint16_t* b) {
    return StatusAusString(b, static_cast<int16_t>(b[4] + 1));
}
int32_t Exec379_N_ProgrammStatusEigenerString(const uint16_t* b) { return StatusAusString(b, 0); }

// ---- computed names ---------------------------------------------------------------------------------------------------

int32_t SubPerName(const uint16_t* b, const char* name, uint16_t typ) {
    if (!TiefeErlaubt()) return 0;
    const uint32_t alt = RueckkehrpunktSetzen(b);
    if (!RufeUnterprogrammPerName(name, typ)) Speichere(atAblaufKontext[Ablauf()].pBefehl, alt);
    return 0;
}

int32_t Exec380_SUB_NameNummer(const uint16_t* b) {
    int32_t wert = 0;
    if (HoleOperandWert(b[3], &wert) == 0) return 0;
    char name[ABLAUF_NAME_GROESSE];
    if (!NummerAlsName(wert, b[4], name)) return 0;
    return SubPerName(b, name, b[5]);
}

int32_t SubAusString(const uint16_t* b, int16_t string, uint16_t typ) {
    const char* s = HoleStringVariable(string);
    if (s == nullptr) return 0;
    char name[ABLAUF_NAME_GROESSE];
    NameAusText(name, s);
    if (PruefeNamensZeichen(name) != 0) {
        SetzeAblaufFehlerInline(FEHLER_ZEICHEN_IM_NAMEN);
        return 0;
    }
    return SubPerName(b, name, typ);
}
int32_t Exec381_SUB_NameString(const uint16_t* b) { return SubAusString(b, static_cast<int16_t>(b[3] + 1), b[4]); }
int32_t Exec382_SUB_NameText(const uint16_t* b) { return SubAusString(b, 0, b[3]); }

// RUN, SLEEP, CANCEL with the name in a STRING: 0 RUN, 1 SLEEP, 2 CANCEL.
int32_t AblaufAktionAusString(const uint16_t* b, int art, int16_t string, uint16_t typ) {
    const char* s = HoleStringVariable(string);
    if (s == nullptr) return 0;
    char name[ABLAUF_NAME_GROESSE];
    if (PruefeProgrammname(name, s, typ) == 0) return 0;
    switch (art) {
        case 0: return AblaufStarten(name) == 0 ? Laenge(b) : 0;
        case 1: return AblaufAnhalten(name) == 0 ? Laenge(b) : 0;
        default: AblaufAbbrechen(name); return EigenerAblaufFrei() ? 0 : Laenge(b);
    }
}
int32_t Exec515_RUN_NameEigenerString(const uint16_t* b) { return AblaufAktionAusString(b, 0, 0, b[3]); }
int32_t Exec516_SLEEP_NameEigenerString(const uint16_t* b) { return AblaufAktionAusString(b, 1, 0, b[3]); }
int32_t Exec517_CANCEL_NameEigenerString(const uint16_t* b) { return AblaufAktionAusString(b, 2, 0, b[3]); }
int32_t Exec518_RUN_NameString(const uint16_t* b) {
    return AblaufAktionAusString(b, 0, static_cast<int16_t>(b[3] + 1), b[4]);
}
int32_t Exec519_SLEEP_NameString(const uint16_t* b) {
    return AblaufAktionAusString(b, 1, static_cast<int16_t>(b[3] + 1), b[4]);
}
int32_t Exec520_CANCEL_NameString(const uint16_t* b) {
    return AblaufAktionAusString(b, 2, static_cast<int16_t>(b[3] + 1), b[4]);
}

// ---- JMP to a line ----------------------------------------------------------------------------------------------------

bool KeinSprungziel(uint16_t opcode) {
    switch (opcode) {
        case OP_G01_BLOCK_KOPF_2: case OP_G01_ZEILE: case OP_G01_BLOCK_ENDE: case OP_FB_R: case OP_FB_KONST:
        case OP_G161_KONST: case OP_G161_N: case OP_G162_KONST: case OP_G162_N:
            return true;
        default: return false;
    }
}

int32_t Exec435_JMP_SprungGeprueft(const uint16_t* b) {
    int32_t zeile = 0;
    if (HoleOperandWert(b[3], &zeile) == 0) return 0;
    if (zeile < 1 || zeile >= MAX_SPRUNG_ZEILE) {
        SetzeAblaufFehlerInline(FEHLER_WERT_BEREICH);
        return 0;
    }
    tAblaufKontext& k = atAblaufKontext[Ablauf()];
    uint32_t offset = zeile < Lade(k.sZeile) ? Lade(k.pCodeAnfang) : OffsetVonBefehl(b);
    for (;;) {
        const uint16_t* r = BefehlAnOffset(offset);
        if (r == nullptr || r[BEFEHL_OPCODE] == 0 || r[BEFEHL_LAENGE_WORT] == 0) {
            SetzeAblaufFehlerInline(FEHLER_WERT_BEREICH);
            return 0;
        }
        if (static_cast<int16_t>(r[BEFEHL_ZEILE]) >= zeile) {
            if (KeinSprungziel(r[BEFEHL_OPCODE])) {
                SetzeAblaufFehlerInline(FEHLER_FALSCHES_SPRUNGZIEL);
                return 0;
            }
            Speichere(k.pBefehl, offset);
            return 0;
        }
        offset += 2u * r[BEFEHL_LAENGE_WORT];
    }
}

// ---- text rewriting of STORE ----------------------------------------------------------------------------------------

struct tTextSchreiber {
    char* p;
    char* ende;  // the last byte of the text area
    bool ok = true;
    int32_t fehlerZeile = 0;
    int32_t zeile = 1;

    char Z(const char* q) const { return q <= ende ? *q : '\0'; }
    void SucheZeilenEnde() {
        while (p < ende && *p != '\r' && *p != '\0') ++p;
    }
    void Fehler() {
        ok = false;
        fehlerZeile = zeile;
        SucheZeilenEnde();
    }
    // Up to 9 digits; their value, -1 for none.
    int32_t LeseZahlText() {
        int32_t wert = 0;
        int stellen = 0;
        while (p < ende && *p >= '0' && *p <= '9') {
            if (stellen < 9) wert = wert * 10 + (*p - '0');
            ++stellen;
            ++p;
        }
        return stellen == 0 ? -1 : wert;
    }
    // Steps `n` characters, never past a line end: false when one came first.
    bool Schritte(int n) {
        for (int i = 0; i < n; ++i) {
            if (p >= ende || *p == '\r' || *p == '\0') return false;
            ++p;
        }
        return true;
    }
    char* SucheFeldEnde(char* q) const {
        while (q < ende && *q != ';' && *q != '"' && *q != '\r' && *q != '\0') ++q;
        return q;
    }
    // Writes the text into the field [p, feldEnde): false when it does not fit
    // (a text as long as the field or longer).
    bool Schreiben(const char* text, char* feldEnde) {
        const size_t laenge = std::strlen(text);
        const auto feld = static_cast<size_t>(feldEnde - p);
        if (laenge >= feld) return false;
        std::memcpy(p, text, laenge);
        std::memset(p + laenge, ' ', feld - laenge);
        p = feldEnde;
        return true;
    }
};

}  // namespace

}  // namespace ablaufbefehle

using namespace ablaufbefehle;

// ---- services -------------------------------------------------------------------------------------------------------------

int32_t AblaufStarten(const void* namensFeld) {
    const tName name(namensFeld);
    for (int32_t a = 0; a < ANZAHL_ABLAEUFE; ++a) {
        if (!SlotHatProgramm(a, name.text)) continue;
        tAblauf& s = atAblauf[a];
        if (s.bLaeuft.load() == 0) {
            s.bLaeuft = 1;
            s.bSchlaeft = 0;
            return 0;
        }
        SetzeAblaufFehlerInline(FEHLER_RUN_LAEUFT_SCHON);
        return FEHLER_RUN_LAEUFT_SCHON;
    }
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
        Speichere(k.sZeile, 1);
        AblaufNameSetzen(s.acProgrammName, ABLAUF_NAME_GROESSE, name.text);
        s.cProgrammTyp = Lade(k.cTypIndex);
        s.cAufrufTiefe = 0;
        s.bGestoppt = 0;
        s.bSchlaeft = 0;
        s.sSerKanal = -1;
        s.bBelegt = 1;
        s.bLaeuft = 1;
        lAnzahlLaufendeAblaeufe.fetch_add(1);
        return 0;
    }
    // Every slot in use although fewer sequences are counted: nothing can start.
    SetzeAblaufFehlerInline(FEHLER_ZU_VIELE_ABLAEUFE);
    return FEHLER_ZU_VIELE_ABLAEUFE;
}

int32_t AblaufAnhalten(const void* namensFeld) {
    const tName name(namensFeld);
    for (int32_t a = 0; a < ABLAUF_SONDERPROGRAMME; ++a) {
        if (!SlotHatProgramm(a, name.text)) continue;
        atAblauf[a].bLaeuft = 0;
        atAblauf[a].bSchlaeft = 1;
        return 0;
    }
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
    if (SucheProgrammIndex(name.text) < 0) SetzeAblaufFehlerInline(FEHLER_PROGRAMM_NICHT_VORHANDEN);
    return 0;
}

bool RufeUnterprogrammBedingt() {
    const int32_t a = Ablauf();
    const uint16_t* b = pAktuellerBefehl.load();
    if (!AblaufGueltig(a) || b == nullptr) return false;
    if (!TiefeErlaubt()) return false;
    const tName name(&b[5]);
    const uint32_t alt = RueckkehrpunktSetzen(b);
    if (!KontextSichern(a)) {
        Speichere(atAblaufKontext[a].pBefehl, alt);
        return false;
    }
    tAblaufKontext& k = atAblaufKontext[a];
    if (!KontextProgrammSetzen(k, name.text, false, false)) {
        SetzeAblaufFehlerInline(FEHLER_PROGRAMM_NICHT_VORHANDEN);
        KontextZurueckholen(a);
        Speichere(k.pBefehl, alt);
        return false;
    }
    pAktuellerBefehl = BefehlAnOffset(Lade(k.pCodeAnfang));
    tAblauf& s = atAblauf[a];
    if (s.bZeilenAnzeige.load() != 0) {
        const char* text = SucheProgrammText(name.text);
        if (text == nullptr) {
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

bool RufeUnterprogrammPerName(const char* name, uint16_t typ) {
    if (!TypPruefen(name, typ)) return false;
    char feld[ABLAUF_NAME_GROESSE] = {};
    for (int i = 0; i < ABLAUF_NAME_ZEICHEN && name[i] != 0; ++i) feld[i] = name[i];
    return RufeUnterprogramm(feld);
}

int32_t ProgrammStatus(const char* name) {
    for (int32_t a = 0; a < ABLAUF_SONDERPROGRAMME; ++a) {
        if (SlotHatProgramm(a, name)) return atAblauf[a].bLaeuft.load() != 0 ? 2 : 3;
    }
    return SucheProgrammIndex(name) >= 0 ? 1 : 0;
}

int32_t PruefeNamensZeichen(const char* name) {
    for (const char* p = name; *p != 0; ++p) {
        const char c = *p;
        const bool gut = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                         c == '-';
        if (!gut) return 1;
    }
    return 0;
}

int32_t PruefeProgrammname(char* ziel, const char* quelle, uint16_t typ) {
    NameAusText(ziel, quelle);
    if (PruefeNamensZeichen(ziel) != 0) {
        SetzeAblaufFehlerInline(FEHLER_ZEICHEN_IM_NAMEN);
        return 0;
    }
    return TypPruefen(ziel, typ) ? 1 : 0;
}

int32_t SucheProgrammInAblaeufen(const char* name, int32_t* zeile) {
    if (name == nullptr || name[0] == 0 || zeile == nullptr) {
        SetzeAblaufFehlerInline(FEHLER_WERT_BEREICH);
        return 1;
    }
    for (int32_t a = 0; a < ANZAHL_ABLAEUFE; ++a) {
        if (atAblauf[a].bBelegt.load() == 0) continue;
        if (AblaufNameGleich(atAblaufKontext[a].acName, ABLAUF_NAME_GROESSE, name)) {
            *zeile = Lade(atAblaufKontext[a].sZeile);
            return 0;
        }
        const int8_t tiefe = atAblauf[a].cAufrufTiefe.load();
        for (int i = 0; i < tiefe && i < AUFRUF_STAPEL_TIEFE; ++i) {
            if (AblaufNameGleich(atAufrufStapel[a][i].acName, ABLAUF_NAME_GROESSE, name)) {
                *zeile = Lade(atAufrufStapel[a][i].sZeile);
                return 0;
            }
        }
    }
    if (SucheProgrammCode(name, nullptr, nullptr) != nullptr) {
        *zeile = 0;
        return 0;
    }
    SetzeAblaufFehlerInline(FEHLER_PROGRAMM_NICHT_VORHANDEN);
    return 1;
}

int32_t StoreCodeAktualisieren(int32_t zeile) {
    if (zeile < 0 || zeile >= lAnzahlProgramme.load() || TVXProgramme[zeile].bCode == 0) {
        SetzeAblaufFehlerInline(FEHLER_PROGRAMM_NICHT_VORHANDEN);
        return 1;
    }
    tTVXProgramm& z = TVXProgramme[zeile];
    auto* pos = reinterpret_cast<uint16_t*>(ProgrammSpeicherAdresse(z.pCodeA));
    auto* ende = reinterpret_cast<uint16_t*>(ProgrammSpeicherAdresse(z.pCodeE));
    bool speichern = true;
    while (pos < ende) {
        const uint16_t laenge = pos[BEFEHL_LAENGE_WORT];
        if (laenge < 3 || pos + laenge > ende) break;
        const uint16_t opcode = pos[BEFEHL_OPCODE];
        if (opcode == OP_ENDE) break;
        if (!speichern) {
            if (opcode == OP_STORESTART) speichern = true;
        } else if (opcode == OP_STOREEND) {
            speichern = false;
        } else if (opcode == OP_N_LITERAL && laenge >= 6) {
            if (const int32_t* n = HoleNRegister(static_cast<int16_t>(pos[3]))) {
                const auto w = static_cast<uint32_t>(*n);
                pos[4] = static_cast<uint16_t>(w & 0xFFFF);
                pos[5] = static_cast<uint16_t>(w >> 16);
            }
        } else if (opcode == OP_R_LITERAL && laenge >= 6) {
            if (const float* r = HoleRRegister(static_cast<int16_t>(pos[3]))) std::memcpy(&pos[4], r, 4);
        } else if ((opcode == OP_M_SETZEN || opcode == OP_M_LOESCHEN) && laenge >= 5) {
            uint16_t wort = pos[3];
            uint16_t bit = pos[4];
            if (LoeseIndirektenMerkerAuf(&wort, &bit) != 0) {
                pos[0] = MerkerOderLokalTesten(wort, bit) != 0 ? OP_M_SETZEN : OP_M_LOESCHEN;
            }
        } else if (opcode == OP_S_LITERAL && laenge >= 5) {
            if (const char* s = HoleStringVariable(static_cast<int16_t>(pos[3] + 1))) {
                auto* feld = reinterpret_cast<char*>(&pos[4]);
                const size_t groesse = 2u * (laenge - 4u) - 1u;  // the last byte stays
                size_t i = 0;
                for (; i < groesse && i < STRINGVARIABLE_LAENGE && s[i] != 0; ++i) feld[i] = s[i];
                for (; i < groesse; ++i) feld[i] = 0;
            }
        }
        pos += laenge;
    }
    z.wCodePruefsumme = ProgrammCodePruefsumme(zeile);
    return 0;
}

int32_t StoreTextAktualisieren(int32_t zeile) {
    if (zeile < 0 || zeile >= lAnzahlProgramme.load() || TVXProgramme[zeile].bText == 0) {
        SetzeAblaufFehlerInline(FEHLER_PROGRAMM_NICHT_VORHANDEN);
        return 1;
    }
    tTVXProgramm& z = TVXProgramme[zeile];
    tTextSchreiber t{reinterpret_cast<char*>(ProgrammSpeicherAdresse(z.pAsciiA)),
                     reinterpret_cast<char*>(ProgrammSpeicherAdresse(z.pAsciiE))};
    bool speichern = true;
    bool fertig = false;
    while (!fertig) {
        const char c = t.Z(t.p);
        if (c == '\r') {
            if (t.p < t.ende) {
                ++t.p;
                ++t.zeile;
            } else {
                fertig = true;
            }
        } else if (c == ' ') {
            if (t.p >= t.ende) {
                fertig = true;
            } else {
                ++t.p;
            }
        } else if (c == 'M' && speichern) {
            ++t.p;
            const int32_t m = t.LeseZahlText();
            if (m < 1 || m > 8192 || !t.Schritte(2)) {
                t.Fehler();
            } else {
                char* feldEnde = t.SucheFeldEnde(t.p);
                if (feldEnde == t.p) {
                    t.Fehler();
                } else {
                    *t.p = MerkerLesenAscii(static_cast<uint32_t>(m));
                    std::memset(t.p + 1, ' ', static_cast<size_t>(feldEnde - t.p - 1));
                    t.p = feldEnde;
                }
            }
        } else if ((c == 'N' || c == 'R') && speichern) {
            ++t.p;
            const int32_t n = t.Z(t.p) == '!' ? -1 : t.LeseZahlText();
            if (n < 1 || n > 8192 || !t.Schritte(2)) {
                t.Fehler();
            } else {
                char text[FLOAT_TEXT_LAENGE] = {};
                if (c == 'N') {
                    NummerAlsName(NRegister[n - 1], 0, text);
                } else {
                    FloatZuText(RRegister[n - 1], text);
                }
                if (!t.Schreiben(text, t.SucheFeldEnde(t.p))) t.Fehler();
            }
        } else if (c == 'S') {
            ++t.p;
            const char d = t.Z(t.p);
            if (d == 'T') {
                if (t.p + 3 <= t.ende && std::strncmp(t.p, "TOR", 3) == 0) speichern = t.Z(t.p + 4) == 'S';
                t.SucheZeilenEnde();
            } else if (d == 'U' || !speichern) {
                t.SucheZeilenEnde();
            } else {
                const int32_t n = t.LeseZahlText();
                if (n < 1 || n > ANZAHL_STRINGVARIABLEN || !t.Schritte(3)) {
                    t.Fehler();
                } else {
                    char text[STRINGVARIABLE_LAENGE + 1] = {};
                    std::memcpy(text, StringVariablen[n - 1], STRINGVARIABLE_LAENGE);
                    char* feldEnde = t.SucheFeldEnde(t.p);
                    // A text exactly as long as the field fits here: its end is the quote.
                    const size_t laenge = std::strlen(text);
                    if (laenge > static_cast<size_t>(feldEnde - t.p)) {
                        t.Fehler();
                    } else {
                        std::memcpy(t.p, text, laenge);
                        std::memset(t.p + laenge, ' ', static_cast<size_t>(feldEnde - t.p) - laenge);
                        t.p = feldEnde;
                    }
                }
            }
        } else {
            if (c == '\0') {
                fertig = true;
            } else {
                ++t.p;
                t.SucheZeilenEnde();
            }
        }
        if (t.Z(t.p) == '\0') fertig = true;
    }
    const auto* anfang = ProgrammSpeicherAdresse(z.pAsciiA);
    z.cTextPruefsumme = XorPruefsumme8(anfang, ProgrammSpeicherAdresse(z.pAsciiE));
    const int32_t a = Ablauf();
    if (AblaufGueltig(a)) {
        atAblauf[a].lSpeicherZeile = SucheProgrammIndex(z.Name);
        atAblauf[a].bProgrammSpeichern = 1;
    }
    MaschinenSteuerblock.bStoreErgebnis = t.ok ? 1 : 0;
    if (t.ok) return 0;
    lAblaufFehlerWert = t.fehlerZeile;
    SetzeAblaufFehlerInline(FEHLER_STORE_ZEILE);
    return 1;
}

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
