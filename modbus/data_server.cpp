// The data server on port 11001 and the worker pool that both Modbus servers
// share: the listener hands every connection to a worker, a worker serves one
// connection at a time, request by request, through the data server's unit
// table.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/console.h"
#include "core/server_messages.h"
#include "modbus/modbus_frame.h"
#include "modbus/servers.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "platform/mutex.h"

tTCPModbusThreadServer TCPModbusThreadServerArrayData[ANZAHL_MODBUS_WORKER];
std::atomic<int32_t> lModbusLeerlaufGrenzeMs{10000};

namespace {

constexpr int32_t DATENSERVER_PORT = 11001;
constexpr int32_t WARTESCHLANGE = 5;

// Search and hand-over of both listeners; new workers get their slot from the
// listener under the same lock, so no two connections meet in one slot.
PrioMutex PoolSperre;

// Each worker's frame and receive stream (one per slot, for the worker's life).
ModbusRahmen WorkerRahmen[ANZAHL_MODBUS_WORKER];
ModbusEmpfangsStrom WorkerStrom[ANZAHL_MODBUS_WORKER];

// Per slot: the worker clears the slot's socket under it before it closes
// the socket, so a listener that wakes a connection under it never reaches a
// closed descriptor (or one the system has handed out again).
PrioMutex SocketSperre[ANZAHL_MODBUS_WORKER];
// How long a listener waits for a worker whose connection has to give way.
constexpr int32_t WEICHEN_WARTEZEIT_MS = 1000;

PrioMutex StatusSperre;
char StatusTexte[ANZAHL_MODBUS_STATUS][256];

// The listening sockets of both servers, for the end of the program.
std::atomic<tSocket> DatenLauscher{KEIN_SOCKET};

int32_t SlotIndex(const tTCPModbusThreadServer* slot) {
    return static_cast<int32_t>(slot - TCPModbusThreadServerArrayData);
}

void VerbindungInSlot(tTCPModbusThreadServer& slot, tSocket s, uint32_t ip, int32_t port, uint8_t kennung,
                      int32_t index) {
    slot.newsockfd = s;
    slot.lIpAdresse = ip;
    slot.lPort = port;
    slot.cKonsolenKennung = kennung;
    slot.lKonsolenIndex = index;
    slot.lLetzteAnfrageNs = MonotonNs();
    slot.bNeueVerbindung.store(1, std::memory_order_release);
    slot.bNeueVerbindung.notify_all();
}

// A worker takes the console record of its connection (record 0..5).
void KonsolenSatzVorbereiten(int32_t index, uint32_t ip, uint8_t kennung) {
    tBedienkonsole& k = BedienkonsoleData[index];
    k.bKommunikationAktiv = 1;
    k.cAbbildRegister8 = 0;
    k.wAbbildBildNummer = 0;
    k.wAbbildDerSprachenNummer = 0;
    k.wSeriellerMeldeKanal = 0;
    k.lIpAdresse = ip;
    k.bKonsoleNeuVerbunden = kennung;
}

void VerbindungBeendet(tTCPModbusThreadServer& slot) {
    slot.lIpAdresse = 0;
    slot.lPort = 0;
    slot.bTrennen = 1;
}

// Serves the connection in the slot until it ends.
void VerbindungBedienen(tTCPModbusThreadServer& slot, tSocket s, int32_t index) {
    const int32_t nummer = SlotIndex(&slot);
    ModbusRahmen& r = WorkerRahmen[nummer];
    ModbusEmpfangsStrom& strom = WorkerStrom[nummer];
    strom.lAnzahl = 0;
    while (slot.bTrennen.load() == 0) {
        const int32_t n = ModbusAnfrageEmpfangen(s, strom, r, MODBUS_DATEN_EMPFANG_MAX, -1);
        // Once the program ends no request is served.
        if (!ModbusAnfragenTor.Betreten()) {
            VerbindungBeendet(slot);
            break;
        }
        const bool ganz = n > 0 && ModbusAnfrageGanz(r, MODBUS_DATEN_EMPFANG_MAX);
        if (ganz) slot.lLetzteAnfrageNs = MonotonNs();
        BedienkonsoleData[index].lAnzahlZugriff.fetch_add(1);
        if (n <= 0) {
            // The cleared frame reads as function code 0: its exception reply
            // goes out (a peer that only shut its sending side gets it) and the
            // connection ends.
            VerbindungBeendet(slot);
            DebugAusgabe("Fehler nach RECV\n");
        }
        const ModbusErgebnis ergebnis = ModbusAnfrageBearbeiten(r);
        if (ergebnis == ModbusErgebnis::Schweigen) {
            ModbusAnfragenTor.Verlassen();
            continue;
        }
        const int32_t laenge = ModbusAntwortAbschliessen(r);
        const bool gesendet = TcpSenden(s, r.acSenden, laenge);
        ModbusAnfragenTor.Verlassen();
        // A request that took long to serve counts from its reply.
        if (ganz) slot.lLetzteAnfrageNs = MonotonNs();
        if (ergebnis == ModbusErgebnis::Beenden || !gesendet) VerbindungBeendet(slot);
    }
}

// The busy slot whose connection has gone longest without a complete request,
// when that has lasted more than lModbusLeerlaufGrenzeMs; else -1. Slots whose
// connection is already ending or that wait for their worker do not count.
int32_t LaengsterLeerlauf() {
    int32_t auswahl = -1;
    int64_t aeltester = 0;
    for (int32_t i = 0; i < ANZAHL_MODBUS_WORKER; ++i) {
        const tTCPModbusThreadServer& slot = TCPModbusThreadServerArrayData[i];
        if (slot.ThreadAktiviert.load() == 0 || slot.bIsConnected.load() == 0 || slot.bNeueVerbindung.load() != 0 ||
            slot.bTrennen.load() != 0)
            continue;
        const int64_t t = slot.lLetzteAnfrageNs.load();
        if (auswahl < 0 || t < aeltester) {
            auswahl = i;
            aeltester = t;
        }
    }
    if (auswahl < 0) return -1;
    const int64_t grenzeNs = static_cast<int64_t>(lModbusLeerlaufGrenzeMs.load()) * 1000000;
    return MonotonNs() - aeltester > grenzeNs ? auswahl : -1;
}

// Ends the connection of a busy slot and waits until its worker is idle; true
// when it is (the slot can take a new connection).
bool VerbindungWeichenLassen(int32_t nummer) {
    tTCPModbusThreadServer& slot = TCPModbusThreadServerArrayData[nummer];
    {
        std::lock_guard<PrioMutex> sperre(SocketSperre[nummer]);
        slot.bTrennen = 1;
        // The worker waits in its receive: shutting the socket down wakes it.
        const tSocket alt = slot.newsockfd.load();
        if (alt != KEIN_SOCKET) TcpAufwecken(alt);
    }
    for (int32_t i = 0; i < WEICHEN_WARTEZEIT_MS && slot.bIsConnected.load() != 0; ++i) Sleep(1);
    return slot.bIsConnected.load() == 0;
}

}  // namespace

AnfrageTor ModbusAnfragenTor;

bool ModbusServerBeendet() { return ModbusAnfragenTor.Geschlossen(); }

void ModbusServerTorSchliessen() { ModbusAnfragenTor.Schliessen(); }

bool ModbusServerAnfragenAbwarten(int32_t grenzeMs) { return ModbusAnfragenTor.LeerWarten(grenzeMs); }

void ModbusServerBeenden() {
    // The gate is closed before anything is shut down: a receive or accept
    // that fails from here on sees the end, not a failure.
    ModbusAnfragenTor.Schliessen();
    // The listeners refuse from now on; their threads see the end and stay idle.
    TcpAufwecken(DatenLauscher.load());
    ModbusKonsolenServerBeenden();
    // Every connection of the pool, a request of which might still be under
    // way past the bound: its reply cannot go out any more.
    for (int32_t i = 0; i < ANZAHL_MODBUS_WORKER; ++i) {
        std::lock_guard<PrioMutex> sperre(SocketSperre[i]);
        tTCPModbusThreadServer& slot = TCPModbusThreadServerArrayData[i];
        slot.bTrennen = 1;
        const tSocket s = slot.newsockfd.load();
        if (s != KEIN_SOCKET) TcpAufwecken(s);
    }
}

uint32_t ModbusAdresseAusHost(uint32_t h) {
    return ((h >> 24) & 0xFFu) | ((h >> 8) & 0xFF00u) | ((h << 8) & 0xFF0000u) | ((h << 24) & 0xFF000000u);
}

void ModbusStatusSetzen(int feld, const char* text) {
    if (feld < 0 || feld >= ANZAHL_MODBUS_STATUS || text == nullptr) return;
    std::lock_guard<PrioMutex> sperre(StatusSperre);
    std::snprintf(StatusTexte[feld], sizeof StatusTexte[feld], "%s", text);
}

void ModbusStatusHolen(int feld, char* ziel, size_t groesse) {
    if (ziel == nullptr || groesse == 0) return;
    ziel[0] = '\0';
    if (feld < 0 || feld >= ANZAHL_MODBUS_STATUS) return;
    std::lock_guard<PrioMutex> sperre(StatusSperre);
    std::snprintf(ziel, groesse, "%s", StatusTexte[feld]);
}

int32_t TCPModbusFreierServerVorhanden() {
    for (int32_t i = 0; i < ANZAHL_MODBUS_WORKER; ++i) {
        const tTCPModbusThreadServer& slot = TCPModbusThreadServerArrayData[i];
        if (slot.ThreadAktiviert.load() != 0 && slot.bIsConnected.load() == 0 && slot.bNeueVerbindung.load() == 0)
            return i;
    }
    return -1;
}

int32_t TCPModbusFreieServer() {
    for (int32_t i = 0; i < ANZAHL_MODBUS_WORKER; ++i) {
        if (TCPModbusThreadServerArrayData[i].ThreadAktiviert.load() == 0) return i;
    }
    return -1;
}

void ModbusPoolLoeschen() {
    std::lock_guard<PrioMutex> sperre(PoolSperre);
    for (tTCPModbusThreadServer& slot : TCPModbusThreadServerArrayData) {
        // A slot whose worker runs stays its worker's.
        if (slot.ThreadAktiviert.load() != 0) continue;
        slot.newsockfd = KEIN_SOCKET;
        slot.lIpAdresse = 0;
        slot.lPort = 0;
        slot.bNeueVerbindung = 0;
        slot.bTrennen = 0;
        slot.bIsConnected = 0;
        slot.cKonsolenKennung = 0;
        slot.lKonsolenIndex = KONSOLEN_INDEX_SONSTIGE;
    }
}

bool ModbusVerbindungAnPool(tSocket s, uint32_t ip, int32_t port, uint8_t kennung, int32_t index) {
    if (index < 0 || index >= ANZAHL_BEDIENKONSOLEN) index = KONSOLEN_INDEX_SONSTIGE;
    std::lock_guard<PrioMutex> sperre(PoolSperre);
    const int32_t frei = TCPModbusFreierServerVorhanden();
    if (frei >= 0) {
        // The worker sets bIsConnected before it clears bNeueVerbindung, so the
        // slot never looks idle while it takes the connection.
        VerbindungInSlot(TCPModbusThreadServerArrayData[frei], s, ip, port, kennung, index);
        return true;
    }
    const int32_t neu = TCPModbusFreieServer();
    if (neu >= 0) {
        tTCPModbusThreadServer& slot = TCPModbusThreadServerArrayData[neu];
        slot.bIsConnected = 0;
        slot.bTrennen = 0;
        VerbindungInSlot(slot, s, ip, port, kennung, index);
        slot.ThreadAktiviert = 1;
        char name[24];
        std::snprintf(name, sizeof name, "tvx-mb%02d", static_cast<int>(neu));
        // A worker's stack: one request of any unit (deepest use about 11 KiB).
        tThread* thread = ThreadErzeugenAngehalten(ThreadTCPModbusServerArray, &slot, name, 128 * 1024);
        if (thread != nullptr) {
            ThreadFortsetzen(thread);
            return true;
        }
        slot.ThreadAktiviert = 0;
        slot.bNeueVerbindung = 0;
    }
    // All 16 workers serve a connection: the one idle longest gives way when
    // it has been idle past the limit, else the new one is refused.
    const int32_t weicht = LaengsterLeerlauf();
    if (weicht >= 0 && VerbindungWeichenLassen(weicht)) {
        DebugAusgabe("Modbus: Verbindung ohne Anfrage beendet, neue Verbindung uebernommen\n");
        VerbindungInSlot(TCPModbusThreadServerArrayData[weicht], s, ip, port, kennung, index);
        return true;
    }
    TcpSchliessen(s);
    return false;
}

uint32_t ThreadTCPModbusServerArray(void* argument) {
    tTCPModbusThreadServer& slot = *static_cast<tTCPModbusThreadServer*>(argument);
    for (;;) {
        slot.bNeueVerbindung.wait(0, std::memory_order_acquire);
        const tSocket s = slot.newsockfd.load();
        const int32_t index = slot.lKonsolenIndex.load();
        const uint8_t kennung = slot.cKonsolenKennung.load();
        slot.bTrennen = 0;
        KonsolenSatzVorbereiten(index, slot.lIpAdresse.load(), kennung);
        ModbusRahmen& r = WorkerRahmen[SlotIndex(&slot)];
        r.cKonsolenKennung = kennung;
        r.lKonsolenIndex = index;
        r.bSystemkonsole = 0;
        slot.bIsConnected = 1;
        slot.bNeueVerbindung = 0;
        TcpOhneVerzoegerung(s);
        VerbindungBedienen(slot, s, index);
        {
            std::lock_guard<PrioMutex> sperre(SocketSperre[SlotIndex(&slot)]);
            slot.newsockfd = KEIN_SOCKET;
        }
        TcpSchliessen(s);
        slot.bTrennen = 0;
        slot.bIsConnected = 0;
    }
}

namespace {
void DatenStatus(const char* text) { ModbusStatusSetzen(MODBUS_STATUS_DATENSERVER, text); }
}  // namespace

tSocket DatenServerLauscherEinrichten(LauschSchritt& gemeldet) {
    static constexpr tServerStatusTexte STATUS_TEXTE{"socket", "bind", "listen"};
    ModbusStatusSetzen(MODBUS_STATUS_DATENSERVER, "Startup");
    LauschSchritt fehlschlag = LauschSchritt::Keiner;
    const tSocket lauscher =
        ServerLauscherEinrichten(DATENSERVER_PORT, WARTESCHLANGE, DatenStatus, &STATUS_TEXTE, fehlschlag);
    if (fehlschlag != gemeldet) ServerFehlerZeigen(fehlschlag);
    gemeldet = fehlschlag;
    return lauscher;
}

uint32_t ThreadServerDataTCPModbusKommunikation(void*) {
    ModbusPoolLoeschen();
    LauschSchritt gemeldet = LauschSchritt::Keiner;
    tSocket lauscher = DatenServerLauscherEinrichten(gemeldet);
    for (;;) {
        // A listener that could not be set up is tried again every second
        // (a port another process held may have come free).
        while (lauscher == KEIN_SOCKET) {
            Sleep(1000);
            lauscher = DatenServerLauscherEinrichten(gemeldet);
        }
        DatenLauscher.store(lauscher);
        ModbusStatusSetzen(MODBUS_STATUS_DATENSERVER, "listen");
        uint32_t peer = 0;
        const tSocket s = TcpAnnehmen(lauscher, -1, &peer, nullptr);
        if (ModbusServerBeendet()) {
            // The program ends: no connection is taken any more.
            if (s != KEIN_SOCKET) TcpSchliessen(s);
            for (;;) Sleep(1000);
        }
        if (s == KEIN_SOCKET) {
            ModbusStatusSetzen(MODBUS_STATUS_DATENSERVER, "accept ist in die Hose gegangen Server");
            Sleep(1000);  // an accept that keeps failing does not spin
            continue;
        }
        char text[64];
        std::snprintf(text, sizeof text, "accept Port: %d,  new_s=%d\n", static_cast<int>(DATENSERVER_PORT),
                      static_cast<int>(s));
        ModbusStatusSetzen(MODBUS_STATUS_DATENSERVER, text);
        if (!ModbusVerbindungAnPool(s, ModbusAdresseAusHost(peer), DATENSERVER_PORT, 0, KONSOLEN_INDEX_SONSTIGE))
            ModbusStatusSetzen(MODBUS_STATUS_DATENSERVER, "accept: alle Server belegt, Verbindung abgewiesen");
    }
}
