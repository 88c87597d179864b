// Compile handlers of the user-file statements (FILE.USB.), the text-program
// statements G170. to G173., the message-history statements and the console
// requests SCREEN., SCREENPW. and MESSAGE.
#include <cstring>

#include "checker/checker.h"
#include "checker/readers.h"
#include "programs/compile_handlers.h"
#include "programs/compiler.h"
#include "programs/link.h"
#include "programs/opcodes.h"

namespace {

// The largest constant the immediate form of a value operand holds.
constexpr int32_t MAX_IMMEDIATE = 0x1FFF;

// Stops at the source's terminating 0, so a short line leaves the cursor on its end instead of
// running past it.
void Ueberspringe(int n) {
    for (int i = 0; i < n && *pcKompilerQuelle != 0; ++i) ++pcKompilerQuelle;
}

// Unlike the operands of G170./G171., this number is kept as written, not reduced by 1.
uint16_t HoleRaw() { return static_cast<uint16_t>(HoleRegisterNummer()); }

// A value operand. A constant beyond the immediate form would be read back as
// an indirect or local register: error 21.
uint16_t HoleWertOperand() {
    // An N register is encoded straight from the cursor.
    if (*pcKompilerQuelle == 'N') return KodiereWertOperand();
    const char* anfang = pcKompilerQuelle;
    // Reads the constant only to check its range; the cursor is then moved back to it.
    const int32_t wert = HoleGanzzahl();
    if (wert < 0 || wert > MAX_IMMEDIATE) {
        lKompilerFehler = KF_BEREICH;
        return 0;
    }
    // Rewinds so KodiereWertOperand reads and encodes the constant itself, exactly as it does the
    // N form.
    pcKompilerQuelle = anfang;
    return KodiereWertOperand();
}

// The file record of 8 words: opcode, 8, line, word 3, the label in words 4-5, words 6 and 7.
void DateiRecord(uint16_t opcode, uint16_t wort3, int32_t marke, uint16_t wort6, uint16_t wort7) {
    SchreibeKopf(opcode, 8);
    SchreibeWort(wort3);
    SchreibeLangwort(marke);
    SchreibeWort(wort6);
    SchreibeWort(wort7);
}

// Request and wait of a file statement with a STRING and a label.
void DateiAnforderung(bool timeout, uint16_t anforderung, uint16_t warten) {
    // Reads the STRING number, skips the one separator, then reads the label that the request and
    // its wait both carry in words 4-5.
    const uint16_t n = HoleRaw();
    Ueberspringe(1);
    const int32_t marke = HoleSprungmarkenNummer();
    // When a time-out is asked for, its record comes first, ahead of the request it guards.
    if (timeout) DateiRecord(OP_FILEUSB_TIMEOUT_STARTEN, 0, 0, 0, 0);
    DateiRecord(anforderung, 0, marke, n, 0);
    DateiRecord(warten, 0, marke, 0, 0);
}

// The console records: the time-out, then two records {opcode, 6, line, console, value, 0}.
void SchreibeKonsolenRecords(uint16_t anfordern, uint16_t warten, uint16_t konsole, uint16_t wert) {
    SchreibeKopf(OP_SCREEN_TIMEOUT_STARTEN, 4);
    SchreibeWort(0);
    // Request and wait share the same console and value words and differ only in opcode.
    for (uint16_t op : {anfordern, warten}) {
        SchreibeKopf(op, 6);
        SchreibeWort(konsole);
        SchreibeWort(wert);
        SchreibeWort(0);
    }
}

// The console and the value, then the console records.
void KonsolenRecords(uint16_t anfordern, uint16_t warten) {
    const uint16_t konsole = HoleRaw();
    Ueberspringe(1);
    const uint16_t wert = HoleWertOperand();
    SchreibeKonsolenRecords(anfordern, warten, konsole, wert);
}

// The name or STRING form behind the last operand of G170. to G173.: true
// for the STRING form with its number in *string, else the name field.
bool NameOderString(uint16_t* string, char* name) {
    // An "S" at the cursor marks the STRING form; any other character is taken as the start of a
    // name.
    if (*pcKompilerQuelle == 'S') {
        ++pcKompilerQuelle;
        *string = HoleRaw();
        return true;
    }
    KopiereNameGross(name);
    return false;
}

void SchreibeName(const char* name) {
    // Packs the 20 name bytes into 10 words, the even character in the low byte. Unused bytes stay
    // 0 because every caller zeroes its buffer.
    for (int i = 0; i < 20; i += 2) {
        SchreibeWort(static_cast<uint16_t>(static_cast<uint8_t>(name[i]) | (static_cast<uint8_t>(name[i + 1]) << 8)));
    }
}

void WarteAufSpeichern() {
    SchreibeKopf(OP_STORE_WARTE_ENDE, 4);
    SchreibeWort(0);
}

}  // namespace

void Kompiliere_FILE_USB() {
    pcKompilerQuelle = pcBefehlsEnde;
    // Each text is tried in turn and consumed only when it matches; if none matches, nothing is
    // appended.
    if (UeberspringeText("CREATE.S")) {
        DateiAnforderung(true, OP_FILEUSB_ERSTELLEN, OP_FILEUSB_WARTE_ERSTELLT);
    } else if (UeberspringeText("OPEN.S")) {
        DateiAnforderung(true, OP_FILEUSB_ANHAENGEN, OP_FILEUSB_WARTE_ANHAENGEN);
    } else if (UeberspringeText("OPENREAD.S")) {
        DateiAnforderung(true, OP_FILEUSB_OEFFNEN, OP_FILEUSB_WARTE_GEOEFFNET);
    } else if (UeberspringeText("CLOSE")) {
        DateiRecord(OP_FILEUSB_SCHLIESSEN, 0, 0, 0, 0);
    } else if (UeberspringeText("WRITE.S")) {
        DateiAnforderung(false, OP_FILEUSB_STRING_SCHREIBEN, OP_FILEUSB_WARTE_GESCHRIEBEN);
    } else if (UeberspringeText("WRITELN.")) {
        // WRITELN.ENVELOPE takes a channel (written number minus 1) in word 3 of both records,
        // instead of a STRING in word 6.
        if (UeberspringeText("ENVELOPE")) {
            const auto kanal = static_cast<uint16_t>(HoleRaw() - 1);
            Ueberspringe(1);
            const int32_t marke = HoleSprungmarkenNummer();
            DateiRecord(OP_FILEUSB_ENVELOPE_SCHREIBEN, kanal, marke, 0, 0);
            DateiRecord(OP_FILEUSB_WARTE_ENVELOPE_GESCHRIEBEN, kanal, marke, 0, 0);
        } else {
            // Skips the one character before the STRING number that DateiAnforderung reads.
            Ueberspringe(1);
            DateiAnforderung(false, OP_FILEUSB_ZEILE_SCHREIBEN, OP_FILEUSB_WARTE_ZEILE_GESCHRIEBEN);
        }
    } else if (UeberspringeText("COPY.S")) {
        // The two STRING numbers go to words 6 and 7 of the copy request, which is guarded by a
        // time-out and followed by its wait.
        const uint16_t a = HoleRaw();
        Ueberspringe(2);
        const uint16_t bZiel = HoleRaw();
        Ueberspringe(1);
        const int32_t marke = HoleSprungmarkenNummer();
        DateiRecord(OP_FILEUSB_TIMEOUT_STARTEN, 0, 0, 0, 0);
        DateiRecord(OP_FILEUSB_PROGRAMM_KOPIEREN, 0, marke, a, bZiel);
        DateiRecord(OP_FILEUSB_WARTE_KOPIERT, 0, marke, 0, 0);
    }
}

void Kompiliere_G170_G171(int32_t code) {
    pcKompilerQuelle = pcBefehlsEnde;
    Ueberspringe(1);
    // Here the three register operands are reduced by 1, unlike the HoleRaw numbers.
    const uint16_t a = static_cast<uint16_t>(HoleRegisterNummer() - 1);
    Ueberspringe(2);
    const uint16_t b = static_cast<uint16_t>(HoleRegisterNummer() - 1);
    Ueberspringe(2);
    const uint16_t c = static_cast<uint16_t>(HoleRegisterNummer() - 1);
    Ueberspringe(1);
    const bool schreiben = code == BEFEHL_G171;
    uint16_t string = 0;
    char name[20] = {};
    if (NameOderString(&string, name)) {
        // STRING form: 3 header words plus a, b, c, the STRING number and 0 give 8 words.
        SchreibeKopf(schreiben ? OP_G171_ZEICHEN_SCHREIBEN_STRING : OP_G170_TEXT_ZEICHEN_STRING, 8);
        for (uint16_t w : {a, b, c, string, uint16_t{0}}) SchreibeWort(w);
    } else {
        // Name form: 3 header words plus a, b, c and the 10 name words give 16 words.
        SchreibeKopf(schreiben ? OP_G171_ZEICHEN_SCHREIBEN : OP_G170_TEXT_ZEICHEN, 16);
        for (uint16_t w : {a, b, c}) SchreibeWort(w);
        SchreibeName(name);
    }
    // Only the writing forms, G171. and G173., append the record that waits for the store to end.
    if (schreiben) WarteAufSpeichern();
}

void Kompiliere_G172_G173(int32_t code) {
    pcKompilerQuelle = pcBefehlsEnde;
    const uint16_t p = HoleWertOperand();
    Ueberspringe(2);
    const uint16_t j = HoleRaw();
    Ueberspringe(1);
    const bool schreiben = code == BEFEHL_G173;
    uint16_t i = 0;
    char name[20] = {};
    if (NameOderString(&i, name)) {
        // STRING form: 3 header words plus p, j and the STRING number give 6 words.
        SchreibeKopf(schreiben ? OP_G173_ZEILE_SCHREIBEN_STRING : OP_G172_ZEILE_LESEN_STRING, 6);
        for (uint16_t w : {p, j, i}) SchreibeWort(w);
    } else {
        // Name form: 3 + p, j + 10 name words + a closing 0 give 16 words.
        SchreibeKopf(schreiben ? OP_G173_ZEILE_SCHREIBEN : OP_G172_ZEILE_LESEN, 16);
        SchreibeWort(p);
        SchreibeWort(j);
        SchreibeName(name);
        SchreibeWort(0);
    }
    if (schreiben) WarteAufSpeichern();
}

void Kompiliere_SCREEN() {
    pcKompilerQuelle = pcBefehlsEnde;
    // SCREEN. uses SCREENPW's request opcode but its own wait opcode.
    KonsolenRecords(OP_SCREENPW_MELDEWORT_SETZEN8000, OP_SCREEN_WARTE_AUF_BILD);
}

void Kompiliere_MESSAGE() {
    // The cursor is moved past the literal text here rather than set to pcBefehlsEnde.
    UeberspringeText("MESSAGE.");
    KonsolenRecords(OP_MESSAGE_MELDEWORT_SETZEN, OP_MESSAGE_WARTE_MELDEWORT_UEBERNOMMEN);
}

void Kompiliere_SCREENPW() {
    pcKompilerQuelle = pcBefehlsEnde;
    const uint16_t konsole = HoleRaw();
    Ueberspringe(1);
    const uint16_t wert = HoleWertOperand();
    Ueberspringe(1);
    const int32_t marke = HoleSprungmarkenNummer();
    // SCREENPW. adds a third record to the console records: a jump to the label, which carries the
    // same console and value.
    SchreibeKonsolenRecords(OP_SCREENPW_MELDEWORT_SETZEN8000, OP_SCREENPW_WARTE_BILD_ODER8, konsole, wert);
    // 3 header words, a 0, the 2-word label, the console and the value give 8 words.
    SchreibeKopf(OP_SCREENPW_SPRINGE_WENN_NICHT_BILD, 8);
    SchreibeWort(0);
    SchreibeLangwort(marke);
    SchreibeWort(konsole);
    SchreibeWort(wert);
}

void Kompiliere_MSG_HISTORY() {
    UeberspringeText("MSG.HISTORY.");
    if (UeberspringeText("CLEAR")) {
        SchreibeKopf(OP_MELDUNGS_HISTORIE_LOESCHEN, 4);
        SchreibeWort(0);
        return;
    }
    UeberspringeText("ADD.");
    const uint16_t v = HoleWertOperand();
    Ueberspringe(1);
    char name[24] = {};
    // Takes up to 20 characters and stops at a blank, ";", tab, line end or the terminating 0.
    for (int i = 0; i < 20; ++i) {
        char c = *pcKompilerQuelle;
        if (c == 0 || c == ' ' || c == ';' || c == '\r' || c == '\n' || c == '\t') break;
        // Lower-case letters are stored as upper case.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        name[i] = c;
        ++pcKompilerQuelle;
    }
    // 3 header words, the value operand and 12 name words give 16 words.
    SchreibeKopf(OP_MELDUNGS_HISTORIE_EINTRAGEN, 16);
    SchreibeWort(v);
    // All 24 bytes are written, so bytes 20 to 23 always stay 0.
    for (int i = 0; i < 24; i += 2) {
        SchreibeWort(static_cast<uint16_t>(static_cast<uint8_t>(name[i]) | (static_cast<uint8_t>(name[i + 1]) << 8)));
    }
}
