// The console server on port 502: routes each connection by the peer's
// address. The system console (the panel's visualisation on this panel) gets a
// thread of its own with the larger console unit table; the extension consoles
// and every other client go to the worker pool of the data server with their
// console index.
#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/server_messages.h"
#include "core/cycle_counters.h"
#include "interpreter/system_operands.h"
#include "modbus/list_paging.h"
#include "modbus/modbus_frame.h"
#include "modbus/servers.h"
#include "platform/display.h"
#include "platform/mutex.h"
#include "platform/platform.h"

std::atomic<uint8_t> bVaduvSystemkonsoleVerbunden{0};
std::atomic<uint32_t> lVaduvFesteKonsolenAdresse{0};

namespace {

constexpr int32_t KONSOLEN_PORT = 502;
constexpr int32_t WARTESCHLANGE = 5;
constexpr uint32_t LOOPBACK = 0x0100007Fu;  // 127.0.0.1, first octet in the lowest byte

ModbusUebergabe KonsolenUebergabe;
ModbusEmpfangsStrom KonsolenStrom;
// Socket of the running system-console thread and the time of its last request.
std::atomic<tSocket> KonsolenSocket{KEIN_SOCKET};
// The listener, for the end of the program; the system console's thread
// clears KonsolenSocket under KonsolenSocketSperre before it closes it, so
// the end never shuts down a descriptor the system has handed out again.
std::atomic<tSocket> KonsolenLauscher{KEIN_SOCKET};
PrioMutex KonsolenSocketSperre;
std::atomic<int64_t> KonsolenLetzteAnfrageNs{0};

// The system console's connections are served one after the other by one
// thread at priority 249 that lives for the rest of the program: a thread per
// connection would leave its thread record behind each time.
std::atomic<uint8_t> KonsolenAuftrag{0};
bool KonsolenThreadLaeuft = false;  // the listener's own

uint32_t ThreadVaduvSystemkonsole(void*) {
    for (;;) {
        KonsolenAuftrag.wait(0);
        KonsolenAuftrag = 0;
        ThreadVaduvKommunikationSystem(&KonsolenUebergabe);
    }
}

void AdresseText(uint32_t ip, char* ziel, size_t groesse) {
    std::snprintf(ziel, groesse, "%u.%u.%u.%u", ip & 0xFFu, (ip >> 8) & 0xFFu, (ip >> 16) & 0xFFu, ip >> 24);
}

void StatusMitDebug(int feld, const char* text) {
    ModbusStatusSetzen(feld, text);
    DebugAusgabe(text);
}

// Makes room for a new connection of the system console: true when none runs,
// or when the running one has been silent past VADUV_STILLE_GRENZE_MS and has
// been ended; false while a live one runs (the new one is refused).
bool SystemkonsoleFrei() {
    if (bVaduvSystemkonsoleVerbunden.load() == 0) return true;
    const int64_t stille = MonotonNs() - KonsolenLetzteAnfrageNs.load();
    if (stille < static_cast<int64_t>(VADUV_STILLE_GRENZE_MS) * 1000000) return false;
    TcpAufwecken(KonsolenSocket.load());
    for (int i = 0; i < 2000 && bVaduvSystemkonsoleVerbunden.load() != 0; ++i) Sleep(1);
    return bVaduvSystemkonsoleVerbunden.load() == 0;
}

void SystemkonsoleStarten(tSocket s, uint32_t ip) {
    if (!SystemkonsoleFrei()) {
        DebugAusgabe("Vaduv-Kommunikation: zweite Verbindung der Bedienkonsole System abgewiesen\n");
        TcpSchliessen(s);
        return;
    }
    KonsolenUebergabe.newsockfd = s;
    KonsolenUebergabe.lIpAdresse = ip;
    KonsolenUebergabe.lPort = KONSOLEN_PORT;
    KonsolenUebergabe.cKonsolenKennung = 1;
    KonsolenUebergabe.lKonsolenIndex = KONSOLEN_INDEX_SYSTEM;
    KonsolenUebergabe.bThreadGestartet = 0;
    bVaduvSystemkonsoleVerbunden = 1;
    KonsolenLetzteAnfrageNs = MonotonNs();
    if (!KonsolenThreadLaeuft) {
        // Its stack: one request of any console unit (deepest use about 12 KiB).
        tThread* thread = ThreadErzeugenAngehalten(ThreadVaduvSystemkonsole, nullptr, "tvx-vaduv-sys", 128 * 1024);
        if (thread == nullptr) {
            bVaduvSystemkonsoleVerbunden = 0;
            TcpSchliessen(s);
            return;
        }
        ThreadPrioritaetSetzen(thread, 249);
        ThreadFortsetzen(thread);
        KonsolenThreadLaeuft = true;
    }
    KonsolenAuftrag.store(1);
    KonsolenAuftrag.notify_one();
    while (KonsolenUebergabe.bThreadGestartet.load() == 0) Sleep(1);
}

}  // namespace

uint32_t ThreadVaduvKommunikationSystem(void* argument) {
    ModbusUebergabe& block = *static_cast<ModbusUebergabe*>(argument);
    tBedienkonsole& konsole = BedienkonsoleData[BEDIENKONSOLE_SYSTEM];
    const tSocket s = block.newsockfd.load();
    konsole.bKommunikationAktiv = 1;
    konsole.lIpAdresse = block.lIpAdresse.load();
    KonsolenSocket = s;
    block.bThreadGestartet = 1;
    TcpOhneVerzoegerung(s);

    ModbusRahmen& r = VaduvModbusRahmen;
    KonsolenStrom.lAnzahl = 0;
    char ausstehend[128] = "";
    bool verbunden = true;
    while (verbunden) {
        const int32_t n = ModbusAnfrageEmpfangen(s, KonsolenStrom, r, MODBUS_KONSOLE_EMPFANG_MAX, -1);
        // Once the program ends no request is served.
        if (!ModbusAnfragenTor.Betreten()) break;
        r.bSystemkonsole = 1;
        r.cKonsolenKennung = 1;
        r.lKonsolenIndex = KONSOLEN_INDEX_SYSTEM;
        konsole.lAnzahlZugriff.fetch_add(1);
        // Every receive, a failed one too, is a sign of life of the console.
        VaduvLebenszeichen = lVaduvLebenszeichenStart.load();
        KonsolenLetzteAnfrageNs = MonotonNs();
        if (n <= 0) {
            ModbusStatusSetzen(MODBUS_STATUS_SYSTEMKONSOLE, "Fehler nach RECV");
            verbunden = false;
        }
        const ModbusErgebnis ergebnis = ModbusAnfrageBearbeiten(r);
        if (ergebnis == ModbusErgebnis::Schweigen) {
            ModbusAnfragenTor.Verlassen();
            continue;
        }
        if (ergebnis == ModbusErgebnis::Beenden) {
            std::snprintf(ausstehend, sizeof ausstehend, "NC --> nach FunctionCode 0");
            verbunden = false;
        }
        const int32_t laenge = ModbusAntwortAbschliessen(r);
        const bool gesendet = TcpSenden(s, r.acSenden, laenge);
        ModbusAnfragenTor.Verlassen();
        // A failed receive reads as function code 0: its end shows here too.
        if (n <= 0 || (!gesendet && ergebnis == ModbusErgebnis::Beenden)) {
            char text[192];
            std::snprintf(text, sizeof text, "%s  -- NC - Fehler nach SEND", ausstehend);
            ModbusStatusSetzen(MODBUS_STATUS_SYSTEMKONSOLE, text);
        }
    }
    {
        std::lock_guard<PrioMutex> sperre(KonsolenSocketSperre);
        KonsolenSocket = KEIN_SOCKET;
    }
    TcpSchliessen(s);
    bVaduvSystemkonsoleVerbunden = 0;
    return 0;
}

void ModbusKonsolenServerBeenden() {
    TcpAufwecken(KonsolenLauscher.load());
    std::lock_guard<PrioMutex> sperre(KonsolenSocketSperre);
    TcpAufwecken(KonsolenSocket.load());
}

tSocket KonsolenServerLauscherEinrichten(LauschSchritt& gemeldet) {
    LauschSchritt fehlschlag = LauschSchritt::Keiner;
    const tSocket lauscher = ServerLauscherEinrichten(KONSOLEN_PORT, WARTESCHLANGE, nullptr, nullptr, fehlschlag);
    if (fehlschlag != gemeldet) ServerFehlerZeigen(fehlschlag);
    gemeldet = fehlschlag;
    return lauscher;
}

uint32_t ThreadVaduvModbusServer(void*) {
    // The list pages start with item 1 selected, the panel's manual mode with axis 1.
    VaduvListenAuswahlStarten();
    wAusgewaehlteAchse = 1;
    LauschSchritt gemeldet = LauschSchritt::Keiner;
    tSocket lauscher = KonsolenServerLauscherEinrichten(gemeldet);
    bool acceptGemeldet = false;
    for (;;) {
        // A listener that could not be set up is tried again every second
        // (a port another process held may have come free).
        while (lauscher == KEIN_SOCKET) {
            Sleep(1000);
            lauscher = KonsolenServerLauscherEinrichten(gemeldet);
        }
        KonsolenLauscher.store(lauscher);
        uint32_t peerHost = 0;
        bool fehler = false;
        const tSocket s = TcpAnnehmenMitFehler(lauscher, -1, &peerHost, nullptr, fehler);
        if (ModbusServerBeendet()) {
            // The program ends: no connection is taken any more.
            if (s != KEIN_SOCKET) TcpSchliessen(s);
            for (;;) Sleep(1000);
        }
        if (s == KEIN_SOCKET) {
            // Told once per run of failures and paced, since the message box
            // here does not wait for the operator.
            if (!acceptGemeldet) ServerAcceptFehlerZeigen();
            acceptGemeldet = true;
            Sleep(1000);
            continue;
        }
        acceptGemeldet = false;
        const uint32_t ip = ModbusAdresseAusHost(peerHost);
        char adresse[20];
        AdresseText(ip, adresse, sizeof adresse);
        char text[128];
        const uint32_t fest = lVaduvFesteKonsolenAdresse.load();
        if (ip == BedienkonsoleData[BEDIENKONSOLE_SYSTEM].lIpAdresse.load() || ip == LOOPBACK) {
            std::snprintf(text, sizeof text, "Vaduv-Kommunikation Bedienkonsole System : %s\n", adresse);
            StatusMitDebug(MODBUS_STATUS_SYSTEMKONSOLE, text);
            SystemkonsoleStarten(s, ip);
        } else if (ip == BedienkonsoleData[BEDIENKONSOLE_ERWEITERUNG_1].lIpAdresse.load()) {
            std::snprintf(text, sizeof text, "Vaduv-Kommunikation Bedienkonsole Erweiterung 1 : %s\n", adresse);
            StatusMitDebug(MODBUS_STATUS_ERWEITERUNG, text);
            ModbusVerbindungAnPool(s, ip, KONSOLEN_PORT, 1, KONSOLEN_INDEX_ERWEITERUNG_1);
        } else if (ip == BedienkonsoleData[BEDIENKONSOLE_ERWEITERUNG_2].lIpAdresse.load()) {
            std::snprintf(text, sizeof text, "Vaduv-Kommunikation Bedienkonsole Erweiterung 2 : %s", adresse);
            StatusMitDebug(MODBUS_STATUS_ERWEITERUNG, text);
            ModbusVerbindungAnPool(s, ip, KONSOLEN_PORT, 1, KONSOLEN_INDEX_ERWEITERUNG_2);
        } else if (fest != 0 && ip == fest) {
            std::snprintf(text, sizeof text, "Vaduv-Kommunikation : %s - SOCKET = %d", adresse, static_cast<int>(s));
            StatusMitDebug(MODBUS_STATUS_SYSTEMKONSOLE, text);
            SystemkonsoleStarten(s, ip);
        } else {
            ModbusVerbindungAnPool(s, ip, KONSOLEN_PORT, 0, KONSOLEN_INDEX_SONSTIGE);
        }
    }
}
