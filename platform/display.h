// The main window as a terminal status display.
//
// Writers hand texts to a mailbox (up to 255 bytes per field) and never wait
// for the terminal: a display thread draws the fields a few times per second.
// Texts are single-byte (Windows-1252) and converted for the terminal only when
// drawn; control characters in them are drawn as blanks. On a terminal the
// fields form a coloured screen in its top lines; on a pipe or file every
// changed field gives one line ("state: ...", "status1: ...").
#pragma once
#include <cstdint>

enum AnzeigeFeld : int {
    FELD_ECKE = 0,         // corner field (stays empty)
    FELD_TITEL,            // title line
    FELD_BEENDEN,          // exit button "X"
    FELD_ZUSTAND,          // state line
    FELD_STATUS1,          // status line 1
    FELD_STATUS2,          // status line 2
    FELD_PCLINK,           // PC-link field
    FELD_MELDUNGEN,        // message box
    ANZAHL_FELDER
};

struct tFarbe {
    uint8_t r, g, b;
    bool operator==(const tFarbe&) const = default;
};
struct tFeldFarben {
    tFarbe hintergrund;
    tFarbe text;
};
// The colours of a field, asked by the display each time it draws.
using FarbQuelle = tFeldFarben (*)(AnzeigeFeld feld);

// Any thread; a text longer than 255 bytes is cut.
void AnzeigeTextSetzen(AnzeigeFeld feld, const char* text);
// Copy of a field's current text (tests, the drawing thread).
void AnzeigeTextHolen(AnzeigeFeld feld, char* ziel, unsigned groesse);
void AnzeigeFarbQuelleSetzen(FarbQuelle quelle);
// Starts the drawing thread (real-time runs only); without it the mailbox just
// keeps the latest texts.
void AnzeigeStarten();
// Draws once more and stops the drawing thread. Waits for it half a second
// at most: a drawing held in its write (a terminal whose output is stopped)
// is left behind, and the thread ends when the write returns.
void AnzeigeBeenden();

// A message box: "title: text" on stderr and the text in the message box
// field. Returns at once; the original's OK button has nothing to wait for here.
void MeldungsfensterZeigen(const char* text, const char* titel);
// The text of the last message box (tests); a copy per calling thread.
const char* LetzteMeldung();
// A line for stderr that never waits for its reader, as the display's lines
// do not: written as far as the terminal or pipe takes it at once; what a
// terminal whose output is stopped (Ctrl-S) or a full pipe does not take is
// dropped. For the lines of the program's end, which must not hold it.
void FehlerzeileOhneWarten(const char* zeile);
// Converts Windows-1252 to UTF-8 for the terminal (the five bytes the code page
// leaves undefined become U+FFFD). The result is always terminated and never
// ends in half a character.
void Cp1252NachUtf8(const char* ein, char* aus, unsigned groesse);
