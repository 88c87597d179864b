/*
 * Stands in for the panel's visualisation as a Modbus TCP client on the loopback address.
 * SimPanelRunde connects when no socket is open, reads registers 7 to 9 of unit 99 with one
 * request, acts on a pending command word, clears it, and writes back the page it shows. Every
 * request goes through Anfrage, which closes the shared socket on any failure, so the next round
 * reconnects. The page lives in an atomic so SimPanelSeite can read it from another thread while
 * ThreadSimPanel runs a round every RUNDE_MS.
 */
#include "sim/panel.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/sockets.h"

namespace {

// The page a panel shows once its visualisation is up: the basic page.
constexpr uint16_t GRUNDSEITE = 4;
constexpr uint32_t RUNDE_MS = 100;
constexpr uint32_t LOOPBACK = 0x7F000001;
constexpr int32_t ANTWORT_WARTEZEIT_MS = 2000;
constexpr uint8_t SYSTEM_EINHEIT = 99;
constexpr uint16_t SEITEN_KOMMANDO = 0x8000;
constexpr uint16_t SPRACH_KOMMANDO = 0x7FDF;
constexpr uint16_t REG_SEITE = 7;
constexpr uint16_t REG_KOMMANDO = 9;
constexpr uint16_t REG_SPRACHE = 100;

tSocket verbindung = KEIN_SOCKET;
uint16_t transaktion = 0;
std::atomic<uint16_t> seite{0};

void Schliessen() {
    TcpSchliessen(verbindung);
    verbindung = KEIN_SOCKET;
}

// Sends one request of unit 99 and reads its whole reply into `antwort`;
// returns the reply's length, or 0 when the connection failed (it is closed).
int32_t Anfrage(uint8_t fc, uint16_t start, uint16_t wert, uint8_t* antwort, int32_t groesse) {
    // The transaction number wraps at 65535, and the copy that comes back in the reply is never
    // compared with it.
    ++transaktion;
    // Modbus TCP header: transaction number, protocol 0, then length 6 for the unit, the function
    // and the two big-endian 16-bit fields that follow it.
    const uint8_t anfrage[12] = {static_cast<uint8_t>(transaktion >> 8), static_cast<uint8_t>(transaktion), 0, 0, 0, 6,
                                 SYSTEM_EINHEIT, fc, static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(start),
                                 static_cast<uint8_t>(wert >> 8), static_cast<uint8_t>(wert)};
    if (!TcpSenden(verbindung, anfrage, sizeof anfrage)) {
        Schliessen();
        return 0;
    }
    int32_t gelesen = 0;
    // The target starts at the 6-byte header; once bytes 4 and 5 are in, it becomes 6 plus their
    // length, so a length of 9 gives 15 bytes in all.
    int32_t soll = 6;
    while (gelesen < soll) {
        const int32_t n = TcpEmpfangen(verbindung, antwort + gelesen, groesse - gelesen, ANTWORT_WARTEZEIT_MS);
        if (n <= 0) {
            Schliessen();
            return 0;
        }
        gelesen += n;
        if (gelesen >= 6) soll = 6 + ((antwort[4] << 8) | antwort[5]);
        // A reply announcing more than the buffer holds is dropped with the connection rather than
        // read in part.
        if (soll > groesse) {
            Schliessen();
            return 0;
        }
    }
    return gelesen;
}

bool Schreiben(uint16_t reg, uint16_t wert) {
    uint8_t antwort[64];
    // A write-single-register reply echoes the 12-byte request, so any other length counts as
    // failure.
    return Anfrage(6, reg, wert, antwort, sizeof antwort) == 12;
}

uint32_t ThreadSimPanel(void*) {
    for (;;) {
        SimPanelRunde();
        Sleep(RUNDE_MS);
    }
}

}  // namespace

bool SimPanelRunde() {
    if (verbindung == KEIN_SOCKET) {
        // On a failed connect the round ends at once and the next round tries again.
        verbindung = TcpVerbinden(LOOPBACK, static_cast<uint16_t>(TcpPort(502)), 1000);
        if (verbindung == KEIN_SOCKET) return false;
        TcpOhneVerzoegerung(verbindung);
        // The basic page is set only when the page is 0, which happens at start and after
        // SimPanelTrennen; a reconnect after a failure keeps the last page.
        if (seite.load() == 0) seite = GRUNDSEITE;
    }
    // Page, console byte and command word (registers 7 to 9).
    uint8_t antwort[64];
    // Reading three registers gives 9 bytes of header, unit, function and byte count plus 6 data
    // bytes, 15 in all; byte 8 is that count and must be 6, and bytes 13 and 14 hold register 9.
    if (Anfrage(3, REG_SEITE, 3, antwort, sizeof antwort) != 15 || antwort[8] != 6) {
        Schliessen();
        return false;
    }
    const uint16_t kommando = static_cast<uint16_t>((antwort[13] << 8) | antwort[14]);
    if (kommando != 0) {
        if (kommando >= SEITEN_KOMMANDO) {
            seite = static_cast<uint16_t>(kommando - SEITEN_KOMMANDO);
        } else if (kommando > SPRACH_KOMMANDO && kommando < SPRACH_KOMMANDO + 3) {
            if (!Schreiben(REG_SPRACHE, static_cast<uint16_t>(kommando - SPRACH_KOMMANDO))) return false;
        }
        // Anything else is a message for the operator; it is taken all the same.
        if (!Schreiben(REG_KOMMANDO, 0)) return false;
    }
    // The page is written back every round, even when no command came.
    return Schreiben(REG_SEITE, seite.load());
}

void SimPanelTrennen() {
    Schliessen();
    seite = 0;
}

uint16_t SimPanelSeite() { return seite.load(); }

bool SimPanelStarten() {
    const char* panel = std::getenv("TVX_PANEL");
    if (panel != nullptr && std::strcmp(panel, "none") == 0) return false;
    // The thread is created suspended so that its priority is set before it first runs.
    tThread* thread = ThreadErzeugenAngehalten(ThreadSimPanel, nullptr, "tvx-panel", 128 * 1024);
    if (thread == nullptr) return false;
    ThreadPrioritaetSetzen(thread, 251);
    ThreadFortsetzen(thread);
    return true;
}
