// The main window (a terminal status display here): the product folders, the
// screen layout, the state line, the status lines and their colours, and the
// programmatic end. Every layer may show a status line; the start-up (runtime)
// fills the folders and the fields.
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

// Step 2 of the start-up: the storage medium decides the product folder; only
// the metadata folder is created, the product and program folders must exist.
void OrdnerWaehlen();
// Step 10 of the start-up: the child controls, the title and the exit button.
void FelderAnlegen();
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
