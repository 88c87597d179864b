// The program's entry and the main window.
//
// The main window is a terminal status display here (platform/display.h): a
// title line, the exit button, the state line, two status lines, the PC-link
// field and the message box. The whole start-up of the controller runs when the
// window is created, in a fixed order, and the threads are created last, so no
// thread runs before every record it uses has been initialised.
#include "runtime/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "axes/axis_record.h"
#include "can/node_record.h"
#include "can/pdo.h"
#include "can/transmit.h"
#include "channels/channels.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "runtime/cycle.h"
#include "core/errors.h"
#include "runtime/hardware_options.h"
#include "core/history.h"
#include "runtime/operating_mode.h"
#include "runtime/program_end.h"
#include "runtime/runtime_init.h"
#include "runtime/start_sequence.h"
#include "runtime/wiring.h"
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
#include "service/pc_server.h"

namespace {

constexpr int HOEHE_STANDARD = 600;
const char* const FEHLER_TITEL = "TORVEX - Fehler / Error";
// Cause of the last refused start-up (an ENDE_ code).
int startAbbruch = ENDE_NORMAL;
// The threads of the start-up, in their order of creation. Each stack is at
// least four times the deepest use measured under the thread's heaviest work
// (all of them stay under 20 KiB); the cycle's holds the reserve it touches
// before its first pass, the operating mode's the compiler and the start
// sequence.
struct tThreadEintrag {
    ThreadProzedur prozedur;
    int prioritaet;
    const char* name;
    size_t stapel;
};
constexpr size_t KIB = 1024;
const tThreadEintrag ThreadTabelle[] = {
    {ThreadZyklus, 240, "tvx-zyklus", 256 * KIB},
    {ThreadKonfigurationSpeichern, 251, "tvx-konfig", 128 * KIB},
    {ThreadBetriebsart, 251, "tvx-betriebsart", 512 * KIB},
    {ThreadPcSchnittstelle, 250, "tvx-pc", 256 * KIB},
    {ThreadVaduvModbusServer, 249, "tvx-vaduv", 128 * KIB},
    {ThreadServerDataTCPModbusKommunikation, 250, "tvx-mbdaten", 128 * KIB},
    {ThreadClientModbusTcpVerwaltung, 250, "tvx-mbclient", 64 * KIB},
    {ThreadTcplVerwaltung, 250, "tvx-tcpl", 64 * KIB},
    {ThreadCreateAutomatikFileThread, 251, "tvx-autofile", 128 * KIB},
};
constexpr int ANZAHL_THREADS = sizeof ThreadTabelle / sizeof ThreadTabelle[0];
// Kept as the original keeps its handles; never used again.
tThread* ThreadHandles[ANZAHL_THREADS];

// Writes the sizes of the node, axis and counter records to the debug output
// (the first lines of the start-up).
void ZeigeStrukturgroessen() {
    char zeile[64];
    std::snprintf(zeile, sizeof zeile, "atMCSD = %d\n", static_cast<int>(sizeof(tMCSD)));
    DebugAusgabe(zeile);
    std::snprintf(zeile, sizeof zeile, "atA = %d\n", static_cast<int>(sizeof(AchsData)));
    DebugAusgabe(zeile);
    std::snprintf(zeile, sizeof zeile, "atCntDaten = %d\n", static_cast<int>(sizeof(tCntDaten)));
    DebugAusgabe(zeile);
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

int DatenordnerUebernehmen() {
    static int ergebnis = -1;
    if (ergebnis >= 0) return ergebnis;
    const std::string& ordner = Datenordner();
    char text[1200];
    switch (DatenordnerSperren()) {
        case DatenordnerSperre::Gesperrt:
            // No write of this process can be under way yet, and no other
            // controller writes here: what a write left behind is stale.
            AtomarResteEntfernen();
            ergebnis = ENDE_NORMAL;
            break;
        case DatenordnerSperre::Belegt:
            std::snprintf(text, sizeof text,
                          "Der Datenordner \"%s\" wird schon von einer anderen Steuerung benutzt\n"
                          "The data folder \"%s\" is already used by another controller",
                          ordner.c_str(), ordner.c_str());
            MeldungsfensterZeigen(text, FEHLER_TITEL);
            ergebnis = ENDE_DATENORDNER_BELEGT;
            break;
        case DatenordnerSperre::Fehler:
            std::snprintf(text, sizeof text,
                          "Der Datenordner \"%s\" kann nicht angelegt oder gesperrt werden\n"
                          "The data folder \"%s\" cannot be created or locked",
                          ordner.c_str(), ordner.c_str());
            MeldungsfensterZeigen(text, FEHLER_TITEL);
            ergebnis = ENDE_DATENORDNER_FEHLER;
            break;
    }
    return ergebnis;
}

int StartAbbruchGrund() { return startAbbruch; }

int HauptfensterStartschritte() {
    startAbbruch = ENDE_NORMAL;
    // 1. Carve and check the battery-backed area; a refusal has shown its
    //    message, and nothing else runs.
    ZeigeStrukturgroessen();
    if (InitSpeicher() == 0) {
        startAbbruch = ENDE_BATTERIE_RAM;
        return -1;
    }
    HistorienPruefen();
    // 2. Storage medium, folder paths, metadata folder.
    OrdnerWaehlen();
    // 3. Screen layout from the client height.
    BestimmeLayoutvariante(0, 0, 800, HauptfensterHoehe);
    // 4. Runtime records, the wiring of the higher layers into the lower ones
    //    (modules, handlers, listeners), and the interpreter's executor table
    //    (built here so that the first step of the control cycle does not
    //    build it).
    InitLaufzeitdaten();
    ModuleVerdrahten();
    BefehlsTabelleSicherstellen();
    // 5. Hardware options.
    LeseHardwareOptionen();
    // 6. CANopen master. Without the bus that was named for this run the
    //    controller does not start.
    if (CanMasterStarten() != 0) {
        char text[400];
        std::snprintf(text, sizeof text, "%s%s", "CAN-Schnittstelle nicht verf\xFC" "gbar\n", Can82527TransportFehler());
        MeldungsfensterZeigen(text, FEHLER_TITEL);
        startAbbruch = ENDE_CAN;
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
        tThread* thread = ThreadErzeugenAngehalten(ThreadTabelle[i].prozedur, nullptr, ThreadTabelle[i].name,
                                                    ThreadTabelle[i].stapel);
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
    // Nothing is written before the data folder is this process's own.
    if (const int code = DatenordnerUebernehmen(); code != ENDE_NORMAL) return code;
    DatenordnerVorbereiten();
    BeendenSignaleInstallieren(BeendenBestaetigt);
    HauptfensterHoehe = HoeheAusUmgebung();
    // In real time no page of the process may fault inside the cycle: the
    // memory is locked before the area is mapped and the threads are created.
    if (!SimulationAktiv()) SpeicherSperren();
    // A refused start ends the program at once, with the code of its cause.
    if (HauptfensterErzeugen() != 0) return StartAbbruchGrund();
    if (!SimulationAktiv()) AnzeigeStarten();
    const int code = NachrichtenschleifeWarten();
    // From here on the program ends: a further SIGINT or SIGTERM ends it at
    // once (the signal's own action), whatever the steps below still wait for.
    BeendenSignaleZuruecksetzen();
    // The servers stop taking requests, the axes are stopped and their drives
    // switched off, then the final saves (each step bounded). The threads
    // keep running to the end of the process.
    ProgrammEndeSchritte();
    // The status display draws once more, unless its terminal holds it.
    AnzeigeBeenden();
    return code;
}
