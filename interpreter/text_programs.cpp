// Executors of G170. to G173.: read a character or a line of a text program
// into a register or a STRING, write a character or a STRING into it.
//
// Writes change the text in program memory in place (a line never changes its
// length) and ask the operating-mode thread to save the program file; the
// wait record that follows each write holds the program until it is saved.
#include <cstring>
#include <mutex>

#include "core/errors.h"
#include "interpreter/file_cmds.h"
#include "core/program_memory.h"
#include "interpreter/executors.h"
#include "interpreter/flow.h"
#include "interpreter/operands.h"
#include "interpreter/slots.h"
#include "interpreter/system_operands.h"
#include "platform/mutex.h"
#include "programs/opcodes.h"
#include "programs/store.h"

namespace {

constexpr int32_t FEHLER_FALSCHE_TYPE_TEXT = 564;
constexpr int32_t ZEILE_MAXIMUM = 80;

tAblauf& Slot() { return atAblauf[lAktuellerAblauf.load()]; }
int32_t Laenge(const uint16_t* b) { return b[1]; }

bool Ende(const char* p) { return *p == 0; }
bool ZeilenEnde(const char* p) { return *p == 0 || *p == '\r'; }

// The start of line `zeile` (from 1), or null when the text ends before it.
// The empty line after the last CR is a line too: its start is the text's end.
template <typename Z>
Z* ZeileSuchen(Z* p, int32_t zeile) {
    for (int32_t i = 1; i < zeile; ++i) {
        while (!ZeilenEnde(p)) ++p;
        if (Ende(p)) return nullptr;
        ++p;
    }
    return p;
}

// The character at line and column (from 1), or null when the text or the line ends first.
template <typename Z>
Z* ZeichenSuchen(Z* text, int32_t zeile, int32_t spalte) {
    if (zeile < 1 || spalte < 1) return nullptr;
    Z* p = ZeileSuchen(text, zeile);
    if (p == nullptr) return nullptr;
    for (int32_t i = 1; i < spalte; ++i) {
        if (ZeilenEnde(p)) return nullptr;
        ++p;
    }
    return ZeilenEnde(p) ? nullptr : p;
}

// The name of the inline form (10 words at `feld`), or of a STRING.
bool NameHolen(char* name, bool inline_, const uint16_t* feld, uint16_t string, bool gross) {
    if (inline_) {
        KopiereName20(name, feld);
        return true;
    }
    const char* s = HoleStringVariable(static_cast<int16_t>(string));
    if (s == nullptr) return false;
    int i = 0;
    for (; i < ABLAUF_NAME_ZEICHEN && s[i] != 0; ++i) {
        char c = s[i];
        if (gross && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        name[i] = c;
    }
    name[i] = 0;
    return true;
}

// The row of a text program: -1 after raising 513 or 564.
int32_t TextZeile(const char* name) {
    const int32_t zeile = SucheProgrammIndex(name);
    if (zeile < 0) {
        SetzeAblaufFehlerInline(FEHLER_PROGRAMM_NICHT_VORHANDEN);
        return -1;
    }
    if (TVXProgramme[zeile].lTypIndex != PROGRAMMTYP_ZTX) {
        SetzeAblaufFehlerInline(FEHLER_FALSCHE_TYPE_TEXT);
        return -1;
    }
    return zeile;
}

char* Text(int32_t zeile) { return reinterpret_cast<char*>(ProgrammSpeicherAdresse(TVXProgramme[zeile].pAsciiA)); }

void PruefsummeNeu(int32_t zeile) {
    tTVXProgramm& z = TVXProgramme[zeile];
    z.cTextPruefsumme = XorPruefsumme8(ProgrammSpeicherAdresse(z.pAsciiA), ProgrammSpeicherAdresse(z.pAsciiE));
}

// The operating-mode thread writes the file later, when rows may have moved
// (a delete through another door): it is handed the program's name, which it
// looks up under the change lock, beside the row.
void SpeichernAnfordern(int32_t zeile) {
    tAblauf& s = Slot();
    TextFeldSetzen(s.acSpeicherName, sizeof s.acSpeicherName, TVXProgramme[zeile].Name);
    s.lSpeicherZeile = zeile;
    s.bProgrammSpeichern = 1;
}

// The operands of G170 and G171: the N registers of line, column and
// character (words 3-5) and the text's name (the inline form from word 6, or
// the STRING of word 6). The slot's text access counts as failed until the
// executor clears the mark; false when an operand does not resolve.
struct tZeichenOperanden {
    int32_t* zeile = nullptr;
    int32_t* spalte = nullptr;
    int32_t* zeichen = nullptr;
    char name[ABLAUF_NAME_GROESSE] = {};
};
bool ZeichenOperandenHolen(const uint16_t* b, bool inline_, tZeichenOperanden* o) {
    Slot().bTextZugriffFehler = 1;
    o->zeile = HoleNRegister(static_cast<int16_t>(b[3]));
    o->spalte = HoleNRegister(static_cast<int16_t>(b[4]));
    o->zeichen = HoleNRegister(static_cast<int16_t>(b[5]));
    if (o->zeile == nullptr || o->spalte == nullptr || o->zeichen == nullptr) return false;
    return NameHolen(o->name, inline_, b + 6, b[6], false);
}

int32_t Exec278_G170_TextZeichen(const uint16_t* b, int32_t opcode) {
    tAblauf& s = Slot();
    tZeichenOperanden o;
    if (!ZeichenOperandenHolen(b, opcode == OP_G170_TEXT_ZEICHEN, &o)) return 0;
    const char* text = SucheProgrammText(o.name);
    if (text == nullptr) {
        SetzeAblaufFehlerInline(FEHLER_PROGRAMM_NICHT_VORHANDEN);
        return 0;
    }
    const char* p = ZeichenSuchen(text, *o.zeile, *o.spalte);
    if (p == nullptr) {
        *o.zeichen = 0;
        return Laenge(b);
    }
    *o.zeichen = static_cast<int8_t>(*p);
    s.bTextZugriffFehler = 0;
    return Laenge(b);
}

int32_t Exec312_G171_ZeichenSchreiben(const uint16_t* b, int32_t opcode) {
    tAblauf& s = Slot();
    tZeichenOperanden o;
    if (!ZeichenOperandenHolen(b, opcode == OP_G171_ZEICHEN_SCHREIBEN, &o)) return 0;
    // The text must not move while it is written: a registration in another
    // thread makes the write wait.
    std::unique_lock<PrioMutexRekursiv> sperre(mtxProgrammAenderung, std::try_to_lock);
    if (!sperre.owns_lock()) return 0;
    const int32_t row = TextZeile(o.name);
    if (row < 0) return 0;
    char* p = ZeichenSuchen(Text(row), *o.zeile, *o.spalte);
    if (p == nullptr) return Laenge(b);
    const auto c = static_cast<char>(*o.zeichen & 0xFF);
    if (c == 0 || c == '\r' || c == '\n') return Laenge(b);
    *p = c;
    PruefsummeNeu(row);
    SpeichernAnfordern(row);
    s.bTextZugriffFehler = 0;
    return Laenge(b);
}

// The operands of G172 and G173: the line number (word 3), the string
// variable (word 4) and the text's name (the inline form from word 5, or the
// STRING of word 5, upper-cased when `gross`). The slot's text access counts
// as failed until the executor clears the mark; false when an operand does not
// resolve.
struct tZeilenOperanden {
    int32_t zeile = 0;
    char* string = nullptr;
    char name[ABLAUF_NAME_GROESSE] = {};
};
bool ZeilenOperandenHolen(const uint16_t* b, bool inline_, bool gross, tZeilenOperanden* o) {
    Slot().bTextZugriffFehler = 1;
    if (!HoleOperandWert(b[3], &o->zeile)) return false;
    o->string = HoleStringVariable(static_cast<int16_t>(b[4]));
    if (o->string == nullptr) return false;
    return NameHolen(o->name, inline_, b + 5, b[5], gross);
}

int32_t Exec314_G172_ZeileLesen(const uint16_t* b, int32_t opcode) {
    tAblauf& s = Slot();
    tZeilenOperanden o;
    if (!ZeilenOperandenHolen(b, opcode == OP_G172_ZEILE_LESEN, true, &o)) return 0;
    const int32_t zeile = o.zeile;
    char* ziel = o.string;
    const int32_t row = TextZeile(o.name);
    if (row < 0) return 0;
    if (zeile < 1) return Laenge(b);
    const char* p = ZeileSuchen(static_cast<const char*>(Text(row)), zeile);
    if (p == nullptr) return Laenge(b);
    int32_t i = 0;
    while (i < ZEILE_MAXIMUM && !ZeilenEnde(p + i)) {
        ziel[i] = p[i];
        ++i;
    }
    if (ZeilenEnde(p + i)) {
        std::memset(ziel + i, 0, static_cast<size_t>(ZEILE_MAXIMUM + 1 - i));
        s.bTextZugriffFehler = 0;
    } else {
        ziel[ZEILE_MAXIMUM] = 0;
    }
    return Laenge(b);
}

int32_t Exec315_G173_ZeileSchreiben(const uint16_t* b, int32_t opcode) {
    tAblauf& s = Slot();
    tZeilenOperanden o;
    if (!ZeilenOperandenHolen(b, opcode == OP_G173_ZEILE_SCHREIBEN, false, &o)) return 0;
    const int32_t zeile = o.zeile;
    const char* quelle = o.string;
    std::unique_lock<PrioMutexRekursiv> sperre(mtxProgrammAenderung, std::try_to_lock);
    if (!sperre.owns_lock()) return 0;
    const int32_t row = TextZeile(o.name);
    if (row < 0) return 0;
    // The error text of 569 shows the line.
    if (zeile < 1) {
        lAblaufFehlerWert = zeile;
        SetzeAblaufFehlerInline(FEHLER_STORE_ZEILE);
        return 0;
    }
    char* p = ZeileSuchen(Text(row), zeile);
    if (p == nullptr) {
        PruefsummeNeu(row);
        lAblaufFehlerWert = zeile;
        SetzeAblaufFehlerInline(FEHLER_STORE_ZEILE);
        return 0;
    }
    int32_t i = 0;
    for (; !ZeilenEnde(p); ++p) {
        char c = ' ';
        if (i < ABLAUF_STRING_GROESSE - 1 && quelle[i] != 0) {
            c = quelle[i++];
            // A line end written into the line would change the lines of the text.
            if (c == '\r' || c == '\n') c = ' ';
        }
        *p = c;
    }
    PruefsummeNeu(row);
    if (i < ABLAUF_STRING_GROESSE - 1 && quelle[i] != 0) {
        lAblaufFehlerWert = zeile;
        SetzeAblaufFehlerInline(FEHLER_STORE_ZEILE);
        return 0;
    }
    SpeichernAnfordern(row);
    s.bTextZugriffFehler = 0;
    return Laenge(b);
}

}  // namespace

uint8_t SysOpTextDateiLeseFlag(int32_t ablauf) {
    return AblaufGueltig(ablauf) ? atAblauf[ablauf].bTextZugriffFehler.load() : 0;
}

void RegistriereTextProgrammBefehle() {
    BefehlRegistrieren(OP_G170_TEXT_ZEICHEN, Exec278_G170_TextZeichen);
    BefehlRegistrieren(OP_G170_TEXT_ZEICHEN_STRING, Exec278_G170_TextZeichen);
    BefehlRegistrieren(OP_G171_ZEICHEN_SCHREIBEN, Exec312_G171_ZeichenSchreiben);
    BefehlRegistrieren(OP_G171_ZEICHEN_SCHREIBEN_STRING, Exec312_G171_ZeichenSchreiben);
    BefehlRegistrieren(OP_G172_ZEILE_LESEN, Exec314_G172_ZeileLesen);
    BefehlRegistrieren(OP_G172_ZEILE_LESEN_STRING, Exec314_G172_ZeileLesen);
    BefehlRegistrieren(OP_G173_ZEILE_SCHREIBEN, Exec315_G173_ZeileSchreiben);
    BefehlRegistrieren(OP_G173_ZEILE_SCHREIBEN_STRING, Exec315_G173_ZeileSchreiben);
}
