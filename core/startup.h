// The program's entry and the main window (a terminal status display here):
// the start-up in its fixed order, the state line, the status lines and their
// colours.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/display.h"

struct TextSatzZweisprachig;

extern std::atomic<uint32_t> Layoutvariante;
extern std::atomic<uint16_t> Speichermedium;
extern char wcProduktPfad[64];
extern char wcProgrammePfad[80];
extern char wcMetadatenPfad[96];
extern std::atomic<uint8_t> bProgrammEndeAngefordert;

// The client height the window would have; TVX_HOEHE or 600.
extern int HauptfensterHoehe;

// The start-up of the main window's creation. Returns 0 when it ran, -1 when
// the carve of the battery-backed area failed (nothing else ran).
int HauptfensterErzeugen();
// Steps 1 to 10 of the start-up (everything but the threads), with the same
// result; tests run the start-up through it without threads.
int HauptfensterStartschritte();
// Step 11: the nine long-running threads, each created suspended, given its
// priority and resumed, in their fixed order.
void ThreadsErzeugen();
// Runs the start-up, then waits for the end of the program. Returns the quit
// code, or 0 when the start-up failed.
int WinMain();
// Programmatic end (the PC protocol's end request).
void BeendeProgramm();
// The exit button: the confirmed exit (SIGINT/SIGTERM).
void BeendenBestaetigt();

void ZeigeBetriebsart();
void ZeigeStatuszeile1(const char* text);
void ZeigeStatuszeile2(const char* text);
// Shows text n of a bilingual table in status line 1.
void ZeigeTabellenText(const TextSatzZweisprachig* tabelle, int32_t nummer, int32_t anzahl);
const char* HoleBetriebsartText();
void BestimmeLayoutvariante(int links, int oben, int rechts, int unten);
uint16_t HoleSpeichermedium();
// The colours of a field for the current state, error and layout.
tFeldFarben HauptfensterFarbe(AnzeigeFeld feld);
