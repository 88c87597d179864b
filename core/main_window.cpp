/*
 * Sets up the main window's shared state: it picks the program and metadata folders from the
 * storage medium, fills the display fields, picks a layout variant from the window's bottom edge
 * and gives each field its colors. The operating-mode text has the current start-step name put
 * where it says "%s". Field colors follow the operating mode, Fehlernummer and the layout variant,
 * with variant 0 falling back to plain gray. Ending posts a quit message.
 */
#include "core/main_window.h"

#include <cstring>

#include "core/config.h"
#include "core/errors.h"
#include "core/operating_state.h"
#include "core/texts.h"
#include "platform/cp3api.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/platform.h"

// Set by BestimmeLayoutvariante to 0..3; the color function treats variant 0 apart.
std::atomic<uint32_t> Layoutvariante{1};
std::atomic<uint16_t> Speichermedium{0};
// Filled by OrdnerWaehlen; each path is cut to fit its buffer.
char wcProduktPfad[64];
char wcProgrammePfad[80];
char wcMetadatenPfad[96];
std::atomic<uint8_t> bProgrammEndeAngefordert{0};
int HauptfensterHoehe = 600;

namespace {

// Status-line texts are shown with at most this many characters.
constexpr size_t STATUSZEILE_ZEICHEN = 128;

constexpr const char* PFAD_FLASH = "FlashDrv\\TORVEX\\";
constexpr const char* PFAD_KARTE = "StorageCard\\TORVEX\\";
constexpr const char* ORDNER_PROGRAMME = "PROGRAMME\\";
constexpr const char* ORDNER_METADATEN = "PROGRAMMEMETADATEN\\";

constexpr tFarbe GRAU{211, 211, 211};
constexpr tFarbe DUNKELGRAU{128, 128, 128};
constexpr tFarbe SCHWARZ{0, 0, 0};
constexpr tFarbe WEISS{255, 255, 255};
constexpr tFarbe DUNKELBLAU{0, 0, 139};
constexpr tFarbe MAGENTA{255, 0, 255};
constexpr tFarbe GRUEN{0, 255, 0};
constexpr tFarbe ROT{255, 0, 0};
constexpr tFarbe GELB{255, 255, 0};
constexpr tFarbe HELLBLAU{135, 206, 250};

// Joins up to three parts and cuts the result so its NUL still fits; groesse must be at least 1.
void TextKopieren(char* ziel, size_t groesse, const char* a, const char* b = "", const char* c = "") {
    size_t n = 0;
    for (const char* teil : {a, b, c}) {
        for (const char* p = teil; *p != 0 && n + 1 < groesse; ++p) ziel[n++] = *p;
    }
    ziel[n] = 0;
}

void StatuszeileSetzen(AnzeigeFeld feld, const char* text) {
    char zeile[STATUSZEILE_ZEICHEN + 1];
    // A null text shows as an empty line; longer texts are cut to 128 characters.
    TextKopieren(zeile, sizeof zeile, text != nullptr ? text : "");
    AnzeigeTextSetzen(feld, zeile);
}

}  // namespace

void OrdnerWaehlen() {
    Speichermedium = HoleSpeichermedium();
    // Only medium 2 selects the storage card; any other value uses the flash folder.
    const char* produkt = Speichermedium.load() == 2 ? PFAD_KARTE : PFAD_FLASH;
    TextKopieren(wcProduktPfad, sizeof wcProduktPfad, produkt);
    TextKopieren(wcProgrammePfad, sizeof wcProgrammePfad, produkt, ORDNER_PROGRAMME);
    TextKopieren(wcMetadatenPfad, sizeof wcMetadatenPfad, produkt, ORDNER_METADATEN);
    OrdnerAnlegen(wcMetadatenPfad);
}

// Only the title and the exit button have a text of their own; the others
// start empty.
void FelderAnlegen() {
    // The color source is registered before any text is set.
    AnzeigeFarbQuelleSetzen(HauptfensterFarbe);
    for (int feld = 0; feld < ANZAHL_FELDER; ++feld) AnzeigeTextSetzen(static_cast<AnzeigeFeld>(feld), "");
    char titel[64];
    TextKopieren(titel, sizeof titel, " TORVEX Vaduv V", SOFTWARE_VERSION);
    AnzeigeTextSetzen(FELD_TITEL, titel);
    AnzeigeTextSetzen(FELD_BEENDEN, "X");
}


void BeendeProgramm() {
    // The request flag is cleared before the quit message is posted.
    bProgrammEndeAngefordert = 0;
    PostQuitMessage(0);
}

void BeendenBestaetigt() { PostQuitMessage(0); }

// ---- the fields ---------------------------------------------------------------------

const char* HoleBetriebsartText() {
    const uint32_t betriebsart = Betriebsart.load();
    // The last table entry is the fallback and is not searched; entries with a negative number
    // never match.
    for (int i = 0; i < ANZAHL_BETRIEBSART_NAMEN - 1; ++i) {
        if (BetriebsartNamen[i].lNummer >= 0 && static_cast<uint32_t>(BetriebsartNamen[i].lNummer) == betriebsart) {
            return BetriebsartNamen[i].acDeutsch;
        }
    }
    return BetriebsartNamen[ANZAHL_BETRIEBSART_NAMEN - 1].acDeutsch;
}

void ZeigeBetriebsart() {
    // The state text names the start step where it says "%s"; any other
    // character of the text is shown as it stands.
    const uint32_t schritt = Startsequenzschritt.load();
    // A step outside the name table puts an empty name in place of "%s".
    const char* schrittName = schritt < ANZAHL_STARTSEQUENZ_NAMEN ? StartsequenzNamen[schritt].acName : "";
    const char* text = HoleBetriebsartText();
    char zeile[128 + 256];
    size_t n = 0;
    for (const char* p = text; *p != 0 && n + 1 < sizeof zeile; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            for (const char* q = schrittName; *q != 0 && n + 1 < sizeof zeile; ++q) zeile[n++] = *q;
            ++p;
        } else {
            zeile[n++] = *p;
        }
    }
    zeile[n] = 0;
    AnzeigeTextSetzen(FELD_ZUSTAND, zeile);
}

void ZeigeStatuszeile1(const char* text) { StatuszeileSetzen(FELD_STATUS1, text); }

void ZeigeStatuszeile2(const char* text) { StatuszeileSetzen(FELD_STATUS2, text); }

void ZeigeTabellenText(const TextSatzZweisprachig* tabelle, int32_t nummer, int32_t anzahl) {
    char text[256];
    HoleTabellenText(text, tabelle, anzahl, nummer, 254);
    text[sizeof text - 1] = 0;
    ZeigeStatuszeile1(text);
}

// A bottom edge of 300 first gives 3, then 2, and stays 2; 601 or more leaves the current variant.
void BestimmeLayoutvariante(int, int, int, int unten) {
    // Each test overrides the one before; 601 and more keep the variant.
    bool gefunden = false;
    uint32_t variante = 0;
    if (unten < 601) { variante = 3; gefunden = true; }
    if (unten < 481) variante = 2;
    if (unten < 273) variante = 1;
    if (unten < 241) variante = 0;
    if (gefunden) Layoutvariante = variante;
}

// The medium is the hundreds of the card query's result: 234 gives 2.
uint16_t HoleSpeichermedium() { return static_cast<uint16_t>(SpeicherkarteAbfragen() / 100); }

tFeldFarben HauptfensterFarbe(AnzeigeFeld feld) {
    switch (feld) {
        case FELD_TITEL:
            return {DUNKELBLAU, WEISS};
        case FELD_ZUSTAND: {
            if (Layoutvariante.load() == 0) return {GRAU, SCHWARZ};
            switch (Betriebsart.load()) {
                case 0:
                    return {MAGENTA, SCHWARZ};
                case 1:
                case 15:
                    return {GRUEN, SCHWARZ};
                case 9:
                case 17:
                case 18:
                case 19:
                    return {ROT, SCHWARZ};
                case 10:
                case 11:
                case 12:
                case 13:
                case 16:
                    return {GELB, SCHWARZ};
                default:
                    return {GRAU, SCHWARZ};
            }
        }
        case FELD_STATUS1:
        case FELD_STATUS2:
            // Both status lines stay gray with dark gray text while Fehlernummer is 0, whatever
            // the layout variant.
            if (Fehlernummer.load() == 0) return {GRAU, DUNKELGRAU};
            if (Layoutvariante.load() == 0) return {GRAU, SCHWARZ};
            return {HELLBLAU, SCHWARZ};
        default:
            // The exit button, the corner field, the PC-link field, the message box.
            return {GRAU, SCHWARZ};
    }
}
