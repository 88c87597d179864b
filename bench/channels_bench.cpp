// The Modbus client and the TCP links:
// - the round trip of one G312 job (its post and check instructions, stepped
//   by the interpreter) against the controller's own data server on loopback;
// - the process's CPU use while idle with all 16 link threads and all 65
//   client threads started (their first requests went to a closed port).
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "bench/bench_wiring.h"
#include "bench/interpreter_setup.h"
#include "channels/modbus_client.h"
#include "channels/tcp_links.h"
#include "interpreter/slots.h"
#include "interpreter/step.h"
#include "modbus/servers.h"
#include "platform/sockets.h"

namespace {

using Uhr = std::chrono::steady_clock;

void ThreadStarten(ThreadProzedur p, const char* name) {
    tThread* t = ThreadErzeugenAngehalten(p, nullptr, name);
    ThreadFortsetzen(t);
}

// Starts a program in a slot as RUN does.
void Starten(int32_t ablauf, const char* name) {
    KontextProgrammSetzen(atAblaufKontext[ablauf], name, true, true);
    tAblauf& s = atAblauf[ablauf];
    AblaufNameSetzen(s.acProgrammName, ABLAUF_NAME_GROESSE, name);
    s.cProgrammTyp = Lade(atAblaufKontext[ablauf].cTypIndex);
    s.cAufrufTiefe = 0;
    s.bBelegt = 1;
    s.bLaeuft = 1;
    s.sSerKanal = -1;
    ++lAnzahlLaufendeAblaeufe;
}

bool WartenBis(bool (*bedingung)(), int grenzeMs) {
    const auto ende = Uhr::now() + std::chrono::milliseconds(grenzeMs);
    while (Uhr::now() < ende) {
        if (bedingung()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return bedingung();
}

void EinmalStarten() {
    static bool gestartet = false;
    if (gestartet) return;
    gestartet = true;
    setenv("TVX_PORT_BASE", std::to_string(20000 + (std::rand() % 9000) * 3).c_str(), 1);
    ThreadStarten(ThreadServerDataTCPModbusKommunikation, "b-mbdaten");
    ThreadStarten(ThreadClientModbusTcpVerwaltung, "b-mbclient");
    ThreadStarten(ThreadTcplVerwaltung, "b-tcpl");
    WartenBis(
        [] {
            const tSocket s = TcpVerbinden(0x7F000001, static_cast<uint16_t>(TcpPort(MODBUS_DATENSERVER_PORT)), 100);
            TcpSchliessen(s);
            return s != KEIN_SOCKET && ClientModbusTcpData[64].lClientNummer.load() == 64;
        },
        5000);
}

void BM_G312Rundlauf(benchmark::State& state) {
    bench::Aufbauen("tvx-bench-channels", 400000);
    EinmalStarten();
    bench::Anmelden("MAIN", "$A\rG312.127.0.0.1.N10.3.N30.N50.ERR\rN1:=N1+1\rJMP A\r$ERR\rEND\r");
    Starten(1, "MAIN");
    for (auto _ : state) {
        const int32_t vorher = NRegister[0];
        while (NRegister[0] == vorher && lAblaufFehlernummer.load() == 0) AblaufInterpreterSchritt();
        if (lAblaufFehlernummer.load() != 0 || NRegister[49] != 0) {
            state.SkipWithError("the job failed");
            break;
        }
    }
    ClientModbusTcpAlleAbbrechen();
    WartenBis([] { return ClientModbusTcpData[1].bIstConnected.load() == 0; }, 2000);
    bench::Abbauen();
}
BENCHMARK(BM_G312Rundlauf)->UseRealTime()->Unit(benchmark::kMicrosecond);

bool AlleThreadsGestartet() {
    for (const tClientModbusTcp& r : ClientModbusTcpData) {
        if (r.bThreadFuerBearbeitungAktiv.load() == 0 || r.bTransferGemacht.load() == 0) return false;
    }
    for (const tTcpl& t : TCPL) {
        if (t.bServerThreadGestartet.load() == 0 || t.bMacheConnectInBearbeitun.load() != 0) return false;
    }
    return true;
}

void BM_LeerlaufMitAllenThreads(benchmark::State& state) {
    EinmalStarten();
    // A port nobody listens on: every first request fails at once and leaves
    // its thread idle.
    const tSocket l = TcpLauschen(0, 1);
    const uint16_t port = TcpLokalerPort(l);
    TcpSchliessen(l);
    uint32_t ip = 0;
    const uint8_t lo[4] = {127, 0, 0, 1};
    std::memcpy(&ip, lo, 4);
    for (tClientModbusTcp& r : ClientModbusTcpData) {
        r.lIpAdresse = ip;
        r.lPort = port;
        r.wAuftragsArt = 551;
        r.wAnzahl = 2;
        r.lFehlerCode = 0;
        r.bTransferGemacht = 0;
        r.bMacheTransfer = 1;
    }
    for (tTcpl& t : TCPL) {
        t.lIpAdresse = ip;
        t.wIPPort = port;
        t.lTcplType = TCPL_TYPE_CLIENT_INAKTIV;
        t.bMacheConnectInBearbeitun = 1;
        t.bMacheConnect = 1;
    }
    if (!WartenBis(AlleThreadsGestartet, 10000)) {
        state.SkipWithError("the threads did not start");
        return;
    }
    for (auto _ : state) {
        const std::clock_t cpu0 = std::clock();
        const auto wand0 = Uhr::now();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double cpu = static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
        const double wand = std::chrono::duration<double>(Uhr::now() - wand0).count();
        state.counters["cpu_prozent"] = 100.0 * cpu / wand;
    }
}
BENCHMARK(BM_LeerlaufMitAllenThreads)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

TVX_BENCHMARK_MAIN()
