// The program commands by name: STORE and its rewriting of a program's
// code and text, the program status queries, calls, RUN, SLEEP and CANCEL
// by a computed name and the checked jump to a line.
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

namespace ablaufbefehle {

namespace {

// Jump targets must lie in 1..9989.
constexpr int32_t MAX_SPRUNG_ZEILE = 9990;

// Cursor over a program's text area that rewrites stored value fields in place. ok turns false at
// the first bad field, fehlerZeile keeps the 1-based line of the latest one, and zeile counts CRs
// as the walk passes them.
struct tTextSchreiber {
    char* p;
    char* ende;  // the last byte of the text area
    bool ok = true;
    int32_t fehlerZeile = 0;
    int32_t zeile = 1;

    // Reads beyond ende give NUL, so every check in the text walk stops at the area's last byte.
    char Z(const char* q) const { return q <= ende ? *q : '\0'; }
    void SucheZeilenEnde() {
        while (p < ende && *p != '\r' && *p != '\0') ++p;
    }
    // Skipping to the line end lets the walk carry on at the next line after a bad field.
    void Fehler() {
        ok = false;
        fehlerZeile = zeile;
        SucheZeilenEnde();
    }
    // Up to 9 digits; their value, -1 for none.
    int32_t LeseZahlText() {
        int32_t wert = 0;
        int stellen = 0;
        // Digits after the ninth are consumed but ignored, so "1234567890" reads as 123456789. A
        // digit at ende itself is not read.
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
            // Fails on reaching ende as well, so a field may not end the area.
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
        // The field is filled in full: the text, then spaces, so a shorter new value leaves no old
        // characters behind.
        if (laenge >= feld) return false;
        std::memcpy(p, text, laenge);
        std::memset(p + laenge, ' ', feld - laenge);
        p = feldEnde;
        return true;
    }
};

int32_t StatusSchreiben(const uint16_t* b, const char* name) {
    // The target N operand is in b[3]. ProgrammStatus gives 2 or 3 for a program in one of the
    // special slots (running or not), 1 for one that is only stored, and 0 otherwise.
    int32_t* ziel = HoleNRegister(static_cast<int16_t>(b[3]));
    if (ziel == nullptr) return 0;
    *ziel = ProgrammStatus(name);
    return Laenge(b);
}

int32_t StatusAusString(const uint16_t* b, int16_t string) {
    const char* s = HoleStringVariable(string);
    if (s == nullptr) return 0;
    // The extra zero byte terminates a STRING that fills all its bytes.
    char name[STRINGVARIABLE_LAENGE + 1] = {};
    std::memcpy(name, s, STRINGVARIABLE_LAENGE);
    return StatusSchreiben(b, name);
}

int32_t SubPerName(const uint16_t* b, const char* name, uint16_t typ) {
    // The depth check comes before anything changes, so a refused call leaves the slot as it was.
    if (!TiefeErlaubt()) return 0;
    // If the call fails, the value that RueckkehrpunktSetzen returned is written back to pBefehl.
    // The result is 0 in both cases.
    const uint32_t alt = RueckkehrpunktSetzen(b);
    if (!RufeUnterprogrammPerName(name, typ)) Speichere(atAblaufKontext[Ablauf()].pBefehl, alt);
    return 0;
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

// RUN, SLEEP, CANCEL with the name in a STRING: 0 RUN, 1 SLEEP, 2 CANCEL.
int32_t AblaufAktionAusString(const uint16_t* b, int art, int16_t string, uint16_t typ) {
    const char* s = HoleStringVariable(string);
    if (s == nullptr) return 0;
    char name[ABLAUF_NAME_GROESSE];
    // PruefeProgrammname raises its own error for bad characters or a wrong type.
    if (PruefeProgrammname(name, s, typ) == 0) return 0;
    switch (art) {
        case 0: return AblaufStarten(name) == 0 ? Laenge(b) : 0;
        case 1: return AblaufAnhalten(name) == 0 ? Laenge(b) : 0;
        // CANCEL may name the executing program itself. Once its own slot is free the executor
        // returns 0 instead of the record length.
        default: AblaufAbbrechen(name); return EigenerAblaufFrei() ? 0 : Laenge(b);
    }
}

// These opcodes are rejected as jump targets with FEHLER_FALSCHES_SPRUNGZIEL.
bool KeinSprungziel(uint16_t opcode) {
    switch (opcode) {
        case OP_G01_BLOCK_KOPF_2: case OP_G01_ZEILE: case OP_G01_BLOCK_ENDE: case OP_FB_R: case OP_FB_KONST:
        case OP_G161_KONST: case OP_G161_N: case OP_G162_KONST: case OP_G162_N:
            return true;
        default: return false;
    }
}

}  // namespace

// ---- STORE ----------------------------------------------------------------------------------------------------

// STORE into the named program; the store must not change meanwhile, so a
// registration in another thread makes it wait (false without an error).
bool StoreNachName(const char* name) {
    // A failed try_lock returns false without an error, so the STORE record gives 0 and is not
    // left.
    std::unique_lock<PrioMutexRekursiv> sperre(mtxProgrammAenderung, std::try_to_lock);
    if (!sperre.owns_lock()) return false;
    const int32_t zeile = SucheProgrammIndex(name);
    if (zeile < 0) {
        SetzeAblaufFehlerInline(FEHLER_PROGRAMM_NICHT_VORHANDEN);
        return false;
    }
    // The code is rewritten first, and the text is only touched once that succeeded.
    if (StoreCodeAktualisieren(zeile) != 0) return false;
    return StoreTextAktualisieren(zeile) == 0;
}

int32_t Exec18_STORE_Speichern(const uint16_t* b) { return StoreNachName(tName(&b[3]).text) ? Laenge(b) : 0; }

int32_t Exec388_STORE_Name(const uint16_t* b) {
    char name[ABLAUF_NAME_GROESSE];
    NameAusText(name, atAblauf[Ablauf()].acString);
    return StoreNachName(name) ? Laenge(b) : 0;
}

int32_t Exec389_STORE_NameString(const uint16_t* b) {
    // b[3] holds the STRING number counted from 0. Adding 1 maps it onto HoleStringVariable's
    // 1..64, where 0 would mean the slot's own STRING.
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
    // b[4] is passed with the number to NummerAlsName. On false the executor returns 0 at once.
    if (!NummerAlsName(wert, b[4], name)) return 0;
    return StoreNachName(name) ? Laenge(b) : 0;
}

// ---- program status ------------------------------------------------------------------------------------------------

int32_t Exec313_N_ProgrammStatusName(const uint16_t* b) { return StatusSchreiben(b, tName(&b[4]).text); }
int32_t Exec377_N_ProgrammStatusNummer(const uint16_t* b) {
    int32_t wert = 0;
    if (HoleOperandWert(b[4], &wert) == 0) return 0;
    char name[ABLAUF_NAME_GROESSE];
    if (!NummerAlsName(wert, b[5], name)) return 0;
    return StatusSchreiben(b, name);
}

int32_t Exec378_N_ProgrammStatusString(const uint16_t* b) {
    return StatusAusString(b, static_cast<int16_t>(b[4] + 1));
}
// Operand 0 is the executing slot's own STRING.
int32_t Exec379_N_ProgrammStatusEigenerString(const uint16_t* b) { return StatusAusString(b, 0); }

// ---- computed names ---------------------------------------------------------------------------------------------------

int32_t Exec380_SUB_NameNummer(const uint16_t* b) {
    int32_t wert = 0;
    if (HoleOperandWert(b[3], &wert) == 0) return 0;
    char name[ABLAUF_NAME_GROESSE];
    if (!NummerAlsName(wert, b[4], name)) return 0;
    // The type word after the number operand, b[5], is checked against the called program.
    return SubPerName(b, name, b[5]);
}

int32_t Exec381_SUB_NameString(const uint16_t* b) { return SubAusString(b, static_cast<int16_t>(b[3] + 1), b[4]); }
int32_t Exec382_SUB_NameText(const uint16_t* b) { return SubAusString(b, 0, b[3]); }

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

int32_t Exec435_JMP_SprungGeprueft(const uint16_t* b) {
    int32_t zeile = 0;
    if (HoleOperandWert(b[3], &zeile) == 0) return 0;
    if (zeile < 1 || zeile >= MAX_SPRUNG_ZEILE) {
        SetzeAblaufFehlerInline(FEHLER_WERT_BEREICH);
        return 0;
    }
    tAblaufKontext& k = atAblaufKontext[Ablauf()];
    // A target line before the current one is searched from the start of the program code.
    // Otherwise the search starts at this record and runs forward.
    uint32_t offset = zeile < Lade(k.sZeile) ? Lade(k.pCodeAnfang) : OffsetVonBefehl(b);
    for (;;) {
        const uint16_t* r = BefehlAnOffset(offset);
        // A missing record, opcode 0 or length 0 ends the search before it runs off the code, and
        // the target counts as out of range.
        if (r == nullptr || r[BEFEHL_OPCODE] == 0 || r[BEFEHL_LAENGE_WORT] == 0) {
            SetzeAblaufFehlerInline(FEHLER_WERT_BEREICH);
            return 0;
        }
        // The first record whose line is at or after the target is taken, so a line without code
        // lands on the next one that has code.
        if (static_cast<int16_t>(r[BEFEHL_ZEILE]) >= zeile) {
            if (KeinSprungziel(r[BEFEHL_OPCODE])) {
                SetzeAblaufFehlerInline(FEHLER_FALSCHES_SPRUNGZIEL);
                return 0;
            }
            // The jump sets pBefehl and returns 0, the same result as the error paths.
            Speichere(k.pBefehl, offset);
            return 0;
        }
        // Record lengths are in words, and offsets are in bytes.
        offset += 2u * r[BEFEHL_LAENGE_WORT];
    }
}

}  // namespace ablaufbefehle

using namespace ablaufbefehle;

// ---- services -------------------------------------------------------------------------------------------------------------

bool RufeUnterprogrammPerName(const char* name, uint16_t typ) {
    if (!TypPruefen(name, typ)) return false;
    char feld[ABLAUF_NAME_GROESSE] = {};
    // The zeroed field pads the name with NULs after at most ABLAUF_NAME_ZEICHEN characters, so
    // the comparison sees a fixed-width name.
    for (int i = 0; i < ABLAUF_NAME_ZEICHEN && name[i] != 0; ++i) feld[i] = name[i];
    return RufeUnterprogramm(feld);
}

int32_t ProgrammStatus(const char* name) {
    for (int32_t a = 0; a < ABLAUF_SONDERPROGRAMME; ++a) {
        // Only the first ABLAUF_SONDERPROGRAMME slots are looked at here.
        if (SlotHatProgramm(a, name)) return atAblauf[a].bLaeuft.load() != 0 ? 2 : 3;
    }
    return SucheProgrammIndex(name) >= 0 ? 1 : 0;
}

int32_t PruefeNamensZeichen(const char* name) {
    // An empty name passes the check.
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
    // Search order: each occupied slot's current program, then that slot's call stack; the first
    // match gives its current line.
    for (int32_t a = 0; a < ANZAHL_ABLAEUFE; ++a) {
        if (atAblauf[a].bBelegt.load() == 0) continue;
        if (AblaufNameGleich(atAblaufKontext[a].acName, ABLAUF_NAME_GROESSE, name)) {
            *zeile = Lade(atAblaufKontext[a].sZeile);
            return 0;
        }
        const int8_t tiefe = atAblauf[a].cAufrufTiefe.load();
        // The stored depth is also bounded by the stack size, so a corrupt depth cannot index past
        // atAufrufStapel.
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
    // Only a stored program that has code can be updated. Any other case raises
    // FEHLER_PROGRAMM_NICHT_VORHANDEN and returns 1.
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
        // Lengths are in words. A length below 3, or a record that would reach past pCodeE, ends
        // the walk before a bad read.
        if (laenge < 3 || pos + laenge > ende) break;
        const uint16_t opcode = pos[BEFEHL_OPCODE];
        if (opcode == OP_ENDE) break;
        // Between a STOREEND record and the next STORESTART record, records are skipped unchanged.
        if (!speichern) {
            if (opcode == OP_STORESTART) speichern = true;
        } else if (opcode == OP_STOREEND) {
            speichern = false;
        } else if (opcode == OP_N_LITERAL && laenge >= 6) {
            if (const int32_t* n = HoleNRegister(static_cast<int16_t>(pos[3]))) {
                const auto w = static_cast<uint32_t>(*n);
                // The current N value is stored as two words: low half in word 4, high half in
                // word 5.
                pos[4] = static_cast<uint16_t>(w & 0xFFFF);
                pos[5] = static_cast<uint16_t>(w >> 16);
            }
        } else if (opcode == OP_R_LITERAL && laenge >= 6) {
            if (const float* r = HoleRRegister(static_cast<int16_t>(pos[3]))) std::memcpy(&pos[4], r, 4);
        } else if ((opcode == OP_M_SETZEN || opcode == OP_M_LOESCHEN) && laenge >= 5) {
            uint16_t wort = pos[3];
            uint16_t bit = pos[4];
            // An indirect marker code is resolved to its current word and bit, and a failure
            // leaves the record as it was.
            if (LoeseIndirektenMerkerAuf(&wort, &bit) != 0) {
                // Word 0 becomes OP_M_SETZEN when the marker is set now, and OP_M_LOESCHEN
                // otherwise, so the record replays the current state.
                pos[0] = MerkerOderLokalTesten(wort, bit) != 0 ? OP_M_SETZEN : OP_M_LOESCHEN;
            }
        } else if (opcode == OP_S_LITERAL && laenge >= 5) {
            if (const char* s = HoleStringVariable(static_cast<int16_t>(pos[3] + 1))) {
                auto* feld = reinterpret_cast<char*>(&pos[4]);
                // For example a record of 45 words has 41 field words, 82 bytes, and 81 of them
                // are written.
                const size_t groesse = 2u * (laenge - 4u) - 1u;  // the last byte stays
                size_t i = 0;
                for (; i < groesse && i < STRINGVARIABLE_LAENGE && s[i] != 0; ++i) feld[i] = s[i];
                for (; i < groesse; ++i) feld[i] = 0;
            }
        }
        pos += laenge;
    }
    // The code checksum is recomputed after the literals changed.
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
    // The walk ends at a NUL or at the area's end. Every branch moves the cursor forward, or sets
    // fertig, or reaches a NUL.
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
            // The two characters after the marker number must lie on the same line, and a field
            // must follow them.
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
            // A '!' after the letter gives -1, so that form is reported as a bad field.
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
                // A line starting "STORES" has 'S' four characters after the T and turns saving
                // on. Any other letter there, as in "STOREE", turns it off.
                if (t.p + 3 <= t.ende && std::strncmp(t.p, "TOR", 3) == 0) speichern = t.Z(t.p + 4) == 'S';
                t.SucheZeilenEnde();
            } else if (d == 'U' || !speichern) {
                t.SucheZeilenEnde();
            } else {
                const int32_t n = t.LeseZahlText();
                // Three characters between the number and the field must lie on the same line.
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
        // Checked after every branch, so a field that ends at a NUL also ends the walk.
        if (t.Z(t.p) == '\0') fertig = true;
    }
    const auto* anfang = ProgrammSpeicherAdresse(z.pAsciiA);
    // The text checksum covers pAsciiA to pAsciiE after the rewrite.
    z.cTextPruefsumme = XorPruefsumme8(anfang, ProgrammSpeicherAdresse(z.pAsciiE));
    const int32_t a = Ablauf();
    // With a valid executing slot, the slot records which program was stored and sets
    // bProgrammSpeichern.
    if (AblaufGueltig(a)) {
        TextFeldSetzen(atAblauf[a].acSpeicherName, sizeof atAblauf[a].acSpeicherName, z.Name);
        atAblauf[a].lSpeicherZeile = SucheProgrammIndex(z.Name);
        atAblauf[a].bProgrammSpeichern = 1;
    }
    MaschinenSteuerblock.bStoreErgebnis = t.ok ? 1 : 0;
    if (t.ok) return 0;
    // The line of the latest bad field is published through lAblaufFehlerWert before the error is
    // raised.
    lAblaufFehlerWert = t.fehlerZeile;
    SetzeAblaufFehlerInline(FEHLER_STORE_ZEILE);
    return 1;
}
