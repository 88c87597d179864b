// The program's entry and the main window.
//
// The main window is a terminal status display here (platform/display.h): a
// title line, the exit button, the state line, two status lines, the PC-link
// field and the message box. The whole start-up of the controller runs when the
// window is created, in a fixed order, and the threads are created last, so no
// thread runs before every record it uses has been initialised.
#include "core/startup.h"

#include <cstdlib>
#include <cstring>

#include "can/transmit.h"
#include "channels/channels.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/cycle.h"
#include "core/errors.h"
#include "core/hardware_options.h"
#include "core/history.h"
#include "core/operating_mode.h"
#include "core/runtime_init.h"
#include "core/start_sequence.h"
#include "core/texts.h"
#include "interpreter/executors.h"
#include "interpreter/sequence.h"
#include "modbus/servers.h"
#include "platform/can_chip.h"
#include "platform/cp3api.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "platform/shared.h"
#include "programs/registration.h"
#include "service/pc_server.h"

std::atomic<uint32_t> Layoutvariante{1};
std::atomic<uint16_t> Speichermedium{0};
char wcProduktPfad[64];
char wcProgrammePfad[80];
char wcMetadatenPfad[96];
std::atomic<uint8_t> bProgrammEndeAngefordert{0};
int HauptfensterHoehe = 600;

namespace {

constexpr int HOEHE_STANDARD = 600;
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

// The threads of the start-up, in their order of creation.
struct tThreadEintrag {
    ThreadProzedur prozedur;
    int prioritaet;
    const char* name;
};
const tThreadEintrag ThreadTabelle[] = {
    {ThreadZyklus, 240, "tvx-zyklus"},
    {ThreadKonfigurationSpeichern, 251, "tvx-konfig"},
    {ThreadBetriebsart, 251, "tvx-betriebsart"},
    {ThreadPcSchnittstelle, 250, "tvx-pc"},
    {ThreadVaduvModbusServer, 249, "tvx-vaduv"},
    {ThreadServerDataTCPModbusKommunikation, 250, "tvx-mbdaten"},
    {ThreadClientModbusTcpVerwaltung, 250, "tvx-mbclient"},
    {ThreadTcplVerwaltung, 250, "tvx-tcpl"},
    {ThreadCreateAutomatikFileThread, 251, "tvx-autofile"},
};
constexpr int ANZAHL_THREADS = sizeof ThreadTabelle / sizeof ThreadTabelle[0];
// Kept as the original keeps its handles; never used again.
tThread* ThreadHandles[ANZAHL_THREADS];

void TextKopieren(char* ziel, size_t groesse, const char* a, const char* b = "", const char* c = "") {
    size_t n = 0;
    for (const char* teil : {a, b, c}) {
        for (const char* p = teil; *p != 0 && n + 1 < groesse; ++p) ziel[n++] = *p;
    }
    ziel[n] = 0;
}

void StatuszeileSetzen(AnzeigeFeld feld, const char* text) {
    char zeile[STATUSZEILE_ZEICHEN + 1];
    TextKopieren(zeile, sizeof zeile, text != nullptr ? text : "");
    AnzeigeTextSetzen(feld, zeile);
}

// Step 2: the storage medium decides the product folder; only the metadata
// folder is created, the product and program folders must exist.
void OrdnerWaehlen() {
    Speichermedium = HoleSpeichermedium();
    const char* produkt = Speichermedium.load() == 2 ? PFAD_KARTE : PFAD_FLASH;
    TextKopieren(wcProduktPfad, sizeof wcProduktPfad, produkt);
    TextKopieren(wcProgrammePfad, sizeof wcProgrammePfad, produkt, ORDNER_PROGRAMME);
    TextKopieren(wcMetadatenPfad, sizeof wcMetadatenPfad, produkt, ORDNER_METADATEN);
    OrdnerAnlegen(wcMetadatenPfad);
}

// Step 10: the child controls. Only the title and the exit button have a text
// of their own; the others start empty.
void FelderAnlegen() {
    AnzeigeFarbQuelleSetzen(HauptfensterFarbe);
    for (int feld = 0; feld < ANZAHL_FELDER; ++feld) AnzeigeTextSetzen(static_cast<AnzeigeFeld>(feld), "");
    char titel[64];
    TextKopieren(titel, sizeof titel, " TORVEX Vaduv V", SOFTWARE_VERSION);
    AnzeigeTextSetzen(FELD_TITEL, titel);
    AnzeigeTextSetzen(FELD_BEENDEN, "X");
}

int HoeheAusUmgebung() {
    const char* wert = std::getenv("TVX_HOEHE");
    if (wert == nullptr || *wert == 0) return HOEHE_STANDARD;
    char* ende = nullptr;
    const long hoehe = std::strtol(wert, &ende, 10);
    if (ende == wert || *ende != 0 || hoehe < 0 || hoehe > 100000) return HOEHE_STANDARD;
    return static_cast<int>(hoehe);
}

}  // namespace

// ---- start-up -------------------------------------------------------------------

int HauptfensterStartschritte() {
    // 1. Carve and check the battery-backed area; a refusal has shown its
    //    message, and nothing else runs.
    if (InitSpeicher() == 0) return -1;
    HistorienPruefen();
    // 2. Storage medium, folder paths, metadata folder.
    OrdnerWaehlen();
    // 3. Screen layout from the client height.
    BestimmeLayoutvariante(0, 0, 800, HauptfensterHoehe);
    // 4. Runtime records, the hooks the upper layers register with the lower
    //    ones, and the interpreter's executor table (built here so that the
    //    first step of the control cycle does not build it).
    InitLaufzeitdaten();
    RegistriereProgrammeListener();
    RegistriereInterpreterListener();
    RegistriereModbusListener();
    BefehlsTabelleSicherstellen();
    // 5. Hardware options.
    LeseHardwareOptionen();
    // 6. CANopen master. Without the bus that was named for this run the
    //    controller does not start.
    if (CanMasterStarten() != 0) {
        char text[400];
        TextKopieren(text, sizeof text, "CAN-Schnittstelle nicht verf\xFC" "gbar\n", Can82527TransportFehler());
        MeldungsfensterZeigen(text, "TORVEX - Fehler / Error");
        return -1;
    }
    // 7. Stored version and configuration.
    PruefeVersionUndLadeKonfiguration();
    // 8. The consoles' network addresses.
    BerechneIpAdressen();
    // 9. Start marker (system marker 1).
    Speichere(Systemkonfiguration.bStartMerker, 1);
    // 10. Child controls, title and exit button.
    FelderAnlegen();
    return 0;
}

void ThreadsErzeugen() {
    for (int i = 0; i < ANZAHL_THREADS; ++i) {
        tThread* thread = ThreadErzeugenAngehalten(ThreadTabelle[i].prozedur, nullptr, ThreadTabelle[i].name);
        ThreadPrioritaetSetzen(thread, ThreadTabelle[i].prioritaet);
        ThreadFortsetzen(thread);
        ThreadHandles[i] = thread;
    }
}

int HauptfensterErzeugen() {
    if (HauptfensterStartschritte() != 0) return -1;
    // 11. The threads, last.
    ThreadsErzeugen();
    return 0;
}

int WinMain() {
    DatenordnerVorbereiten();
    BeendenSignaleInstallieren(BeendenBestaetigt);
    HauptfensterHoehe = HoeheAusUmgebung();
    // A failed carve ends the program at once, with the quit code 0.
    if (HauptfensterErzeugen() != 0) return 0;
    if (!SimulationAktiv()) AnzeigeStarten();
    const int code = NachrichtenschleifeWarten();
    // No thread is stopped; the battery-backed area is written back once more.
    Cp3Synchronisieren();
    AnzeigeBeenden();
    return code;
}

void BeendeProgramm() {
    bProgrammEndeAngefordert = 0;
    PostQuitMessage(0);
}

void BeendenBestaetigt() { PostQuitMessage(0); }

// ---- the fields ---------------------------------------------------------------------

const char* HoleBetriebsartText() {
    const uint32_t betriebsart = Betriebsart.load();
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
            if (Fehlernummer.load() == 0) return {GRAU, DUNKELGRAU};
            if (Layoutvariante.load() == 0) return {GRAU, SCHWARZ};
            return {HELLBLAU, SCHWARZ};
        default:
            // The exit button, the corner field, the PC-link field, the message box.
            return {GRAU, SCHWARZ};
    }
}
