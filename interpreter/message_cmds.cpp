/*
 * Executors of the message-history commands: clear the history, add an entry, copy the number,
 * text or time of the n-th newest entry into a STRING or N register, and fetch a message text by
 * language, number and table name, optionally behind a prefix. The executors that write a STRING
 * or N register resolve it before any other operand. Each executor gives the length word befehl[1]
 * on success, and 0 after an error so that the step stays on the instruction. The helpers raise
 * 532 for an out-of-range operand and 513 when a table has no such text.
 */
#include "interpreter/message_cmds.h"

#include <cstring>

#include "core/battery_area.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/formatting.h"
#include "core/history.h"
#include "core/texts.h"
#include "interpreter/operands.h"
#include "interpreter/sequence.h"
#include "platform/platform.h"
#include "platform/shared.h"

namespace {

// Only the value 2 in the first general parameter counts as English; language operand 0 of 671/672
// follows this.
bool Englisch() { return Lade(AllgParameter[0]) == 2; }

// The entry operand of the message commands: the n-th newest entry, n 1..50.
bool EintragOperand(uint16_t operand, MeldungsHistorieEintrag* eintrag) {
    int32_t n = 0;
    if (!HoleOperandWert(operand, &n)) return false;
    // With n = 0, or with n above HISTORIE_LAENGE, 532 is raised and *eintrag is left unchanged.
    if (n < 1 || n > HISTORIE_LAENGE) {
        SetzeAblaufFehlerInline(532);
        return false;
    }
    *eintrag = HoleMeldungsEintrag(n);
    return true;
}

// The name of 20 bytes that stands inline in an instruction from word `wort`.
void Name20(char* ziel, const uint16_t* befehl, int wort) {
    // Exactly 20 bytes are copied, NULs included, so ziel must hold at least 21 bytes.
    std::memcpy(ziel, befehl + wort, 20);
    ziel[20] = 0;
}

// Language operand of 671/672: 0 the current language, 1 German, 2 English.
bool SprachOperand(uint16_t operand, bool* deutsch) {
    int32_t sprache = 0;
    if (!HoleOperandWert(operand, &sprache)) return false;
    switch (sprache) {
        case 0: *deutsch = !Englisch(); return true;
        case 1: *deutsch = true; return true;
        case 2: *deutsch = false; return true;
        // Any other value, for example 3 or -1, raises 532.
        default: SetzeAblaufFehlerInline(532); return false;
    }
}

// The message text that the words from `wort` name: the language, the number,
// then the table name of 20 bytes. False after an operand's error, or after
// 513 when the table holds no such text.
bool MeldungstextHolen(const uint16_t* befehl, int wort, char (&text)[MELDUNGSTEXT_GROESSE]) {
    bool deutsch = true;
    // For 671 (wort = 4), the language is in word 4, the number in word 5 and the table name in
    // words 6..15.
    if (!SprachOperand(befehl[wort], &deutsch)) return false;
    int32_t nummer = 0;
    if (!HoleOperandWert(befehl[wort + 1], &nummer)) return false;
    char name[21];
    Name20(name, befehl, wort + 2);
    // A negative result means the table holds no text with this number.
    if (SucheMeldungstext(text, name, nummer, deutsch) < 0) {
        SetzeAblaufFehlerInline(513);
        return false;
    }
    return true;
}

}  // namespace

int32_t MeldungsHistorieLoeschenBefehl(const uint16_t* befehl) {
    LoescheMeldungsHistorie();
    // No operands are read; the history is cleared and the step moves on.
    return befehl[1];
}

int32_t MeldungsHistorieEintragenBefehl(const uint16_t* befehl) {
    int32_t nummer = 0;
    // The number operand is in word 3, and the 20-byte name follows inline in words 4..13.
    if (!HoleOperandWert(befehl[3], &nummer)) return 0;
    char name[21];
    Name20(name, befehl, 4);
    TrageMeldungEin(nummer, name);
    return befehl[1];
}

int32_t MeldungsNummerAlsString(const uint16_t* befehl) {
    char* ziel = HoleStringVariable(static_cast<int16_t>(befehl[3]));
    if (ziel == nullptr) return 0;
    MeldungsHistorieEintrag e;
    if (!EintragOperand(befehl[4], &e)) return 0;
    char text[MELDUNG_STRING_ZEICHEN + 1];  // String80Schreiben reads up to this size
    // The number is formatted in decimal, so 4711 gives "4711".
    TextFormatieren(text, sizeof(text), "%d", {e.lMeldungsnummer});
    String80Schreiben(ziel, text);
    return befehl[1];
}

int32_t MeldungsTextAlsString(const uint16_t* befehl) {
    char* ziel = HoleStringVariable(static_cast<int16_t>(befehl[3]));
    if (ziel == nullptr) return 0;
    MeldungsHistorieEintrag e;
    if (!EintragOperand(befehl[4], &e)) return 0;
    // The entry is formatted straight into the target STRING, with no local buffer.
    FormatiereMeldung80(ziel, e);
    return befehl[1];
}

int32_t MeldungsZeitAlsString(const uint16_t* befehl) {
    char* ziel = HoleStringVariable(static_cast<int16_t>(befehl[3]));
    if (ziel == nullptr) return 0;
    MeldungsHistorieEintrag e;
    if (!EintragOperand(befehl[4], &e)) return 0;
    const SYSTEMTIME& z = e.tZeit;
    char text[MELDUNG_STRING_ZEICHEN + 1];
    // Every field is zero-padded to a fixed width, and the two trailing blanks are part of the
    // text.
    TextFormatieren(text, sizeof(text), "%04d.%02d.%02d-%02d:%02d:%02d  ",
                    {int32_t{z.wYear}, int32_t{z.wMonth}, int32_t{z.wDay}, int32_t{z.wHour}, int32_t{z.wMinute},
                     int32_t{z.wSecond}});
    String80Schreiben(ziel, text);
    return befehl[1];
}

int32_t MeldungsNummerAlsN(const uint16_t* befehl) {
    int32_t* ziel = HoleNRegister(static_cast<int16_t>(befehl[3]));
    if (ziel == nullptr) return 0;
    MeldungsHistorieEintrag e;
    if (!EintragOperand(befehl[4], &e)) return 0;
    // An entry operand that fails leaves the N register unchanged.
    Speichere(*ziel, e.lMeldungsnummer);
    return befehl[1];
}

int32_t ZXMTextAlsString(const uint16_t* befehl) {
    char* ziel = HoleStringVariable(static_cast<int16_t>(befehl[3]));
    if (ziel == nullptr) return 0;
    char text[MELDUNGSTEXT_GROESSE];
    if (!MeldungstextHolen(befehl, 4, text)) return 0;
    String80Schreiben(ziel, text);
    return befehl[1];
}

int32_t ZXMTextMitPraefix(const uint16_t* befehl) {
    char* ziel = HoleStringVariable(static_cast<int16_t>(befehl[3]));
    if (ziel == nullptr) return 0;
    const char* praefixVariable = HoleStringVariable(static_cast<int16_t>(befehl[4]));
    if (praefixVariable == nullptr) return 0;
    char text[MELDUNGSTEXT_GROESSE];
    // Word 4 holds the prefix variable, so for 672 the language is in word 5, the number in word 6
    // and the name in words 7..16.
    if (!MeldungstextHolen(befehl, 5, text)) return 0;
    // The prefix is copied as it stands (it is no format); target and prefix
    // may be the same STRING.
    char ergebnis[2 * STRINGVARIABLE_LAENGE + MELDUNGSTEXT_GROESSE];
    size_t n = FeldKopieren(ergebnis, praefixVariable, STRINGVARIABLE_LAENGE - 1);
    // The text is appended at offset n, which is the copied length of the prefix (at most
    // STRINGVARIABLE_LAENGE - 1).
    FeldKopieren(ergebnis + n, text, MELDUNGSTEXT_GROESSE - 1);
    String80Schreiben(ziel, ergebnis);
    return befehl[1];
}

