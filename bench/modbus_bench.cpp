// The data server under load: function-code-3 reads of 100 registers over
// loopback with 1, 4 and 16 concurrent clients (libmodbus clients, one
// connection each), requests per second and the 99th-percentile round trip.
// Beside it, as the reference, a minimal libmodbus server (modbus_receive and
// modbus_reply on a mapping, one thread per connection) under the same load.
//
//   bench_modbus_bench [seconds per run, default 2]
#include <modbus.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_ports.h"
#include "bench/bench_wiring.h"
#include "core/battery_area.h"
#include "modbus/servers.h"
#include "platform/platform.h"
#include "platform/sockets.h"

namespace {

using Uhr = std::chrono::steady_clock;

// Result of one load run: requests per second counts only successful reads, p50Us and p99Us are
// round-trip times in microseconds, and fehler counts both failed connects and failed reads.
struct tErgebnis {
    double anfragenProSekunde = 0;
    double p50Us = 0;
    double p99Us = 0;
    long fehler = 0;
};

// ---- the reference: a minimal libmodbus server --------------------------------------

modbus_mapping_t* referenzAbbild = nullptr;

void ReferenzVerbindung(modbus_t* ctx) {
    uint8_t anfrage[MODBUS_TCP_MAX_ADU_LENGTH];
    for (;;) {
        const int n = modbus_receive(ctx, anfrage);
        // A positive length is a whole request and gets answered; -1 ends the connection; any
        // other result, such as 0, waits for the next request.
        if (n > 0) {
            modbus_reply(ctx, anfrage, n, referenzAbbild);
        } else if (n == -1) {
            break;
        }
    }
    // Each connection thread owns its context, so it closes and frees the context itself.
    modbus_close(ctx);
    modbus_free(ctx);
}

void ReferenzServer(int port) {
    // 200 holding registers, each set to its own index, so a read of 100 from register 0 stays
    // within the mapping.
    referenzAbbild = modbus_mapping_new(0, 0, 200, 0);
    for (int i = 0; i < 200; ++i) referenzAbbild->tab_registers[i] = static_cast<uint16_t>(i);
    modbus_t* lauscher = modbus_new_tcp("127.0.0.1", port);
    int s = modbus_tcp_listen(lauscher, 32);
    if (s < 0) bench::ServerFehlt("modbus_bench", "reference libmodbus server", port);
    // Accept loop: each accepted connection gets a fresh context and its own detached thread, so
    // one slow client never blocks the others.
    std::thread([lauscher, s, port]() mutable {
        for (;;) {
            modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
            // modbus_tcp_accept takes the listening socket by pointer; a failed accept frees only
            // the new context and tries again.
            if (modbus_tcp_accept(ctx, &s) < 0) {
                modbus_free(ctx);
                continue;
            }
            std::thread(ReferenzVerbindung, ctx).detach();
        }
        (void)lauscher;
    }).detach();
}

// ---- the load ------------------------------------------------------------------------

tErgebnis Last(int port, int unit, int start, int clients, int sekunden) {
    // bereit also counts clients whose connect failed, so the wait below cannot hang on a refused
    // connection.
    std::atomic<int> bereit{0};
    std::atomic<bool> los{false};
    std::atomic<long> fehler{0};
    // One latency vector per client lets the threads record without locking; they are merged only
    // after every thread has joined.
    std::vector<std::vector<double>> latenzen(static_cast<size_t>(clients));
    std::vector<std::thread> threads;
    // The deadline is computed when called, so the run starts only once every client is connected.
    const auto ende = [&] { return Uhr::now() + std::chrono::seconds(sekunden); };
    Uhr::time_point schluss;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
            modbus_set_slave(ctx, unit);
            modbus_set_response_timeout(ctx, 2, 0);
            if (modbus_connect(ctx) != 0) {
                ++fehler;
                ++bereit;
                modbus_free(ctx);
                return;
            }
            ++bereit;
            while (!los.load()) std::this_thread::yield();
            uint16_t werte[100];
            std::vector<double>& l = latenzen[static_cast<size_t>(c)];
            // Reserving space keeps reallocation out of the timed loop.
            l.reserve(200000);
            while (Uhr::now() < schluss) {
                const auto t0 = Uhr::now();
                // Any result other than 100 registers counts as an error and is not timed, but the
                // loop carries on until the deadline.
                if (modbus_read_registers(ctx, start, 100, werte) != 100) {
                    ++fehler;
                    continue;
                }
                l.push_back(std::chrono::duration<double, std::micro>(Uhr::now() - t0).count());
            }
            modbus_close(ctx);
            modbus_free(ctx);
        });
    }
    while (bereit.load() < clients) std::this_thread::yield();
    const auto anfang = Uhr::now();
    // schluss must be written before los becomes true, because the clients read it only after they
    // see los.
    schluss = ende();
    los = true;
    for (std::thread& t : threads) t.join();
    // The duration runs until every thread has joined, so requests still in flight at the deadline
    // are included.
    const double dauer = std::chrono::duration<double>(Uhr::now() - anfang).count();
    std::vector<double> alle;
    for (const auto& l : latenzen) alle.insert(alle.end(), l.begin(), l.end());
    tErgebnis e;
    e.fehler = fehler.load();
    // With no successful read every figure stays 0, which main takes to mean the server is
    // missing.
    if (alle.empty()) return e;
    std::sort(alle.begin(), alle.end());
    e.anfragenProSekunde = static_cast<double>(alle.size()) / dauer;
    e.p50Us = alle[alle.size() / 2];
    // The min keeps the index in range for small samples: with 1000 latencies the index is 990,
    // with 1 it is 0.
    e.p99Us = alle[std::min(alle.size() - 1, alle.size() * 99 / 100)];
    return e;
}

// The unit read: N-registers (unit 100) once that unit serves reads, else the
// system unit's register walk from 0 (100 registers as well).
void EinheitWaehlen(int port, int& unit, int& start) {
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    modbus_set_slave(ctx, 100);
    uint16_t werte[100];
    // Unit 100 is chosen only if a probe read of 100 registers from 0 on that unit succeeds;
    // otherwise unit 99 is used, and start is 0 in both cases.
    unit = 99;
    start = 0;
    if (modbus_connect(ctx) == 0) {
        if (modbus_read_registers(ctx, 0, 100, werte) == 100) unit = 100;
        modbus_close(ctx);
    }
    modbus_free(ctx);
}

}  // namespace

int main(int argc, char** argv) {
    BenchVerdrahten();
    // atoi yields 0 for non-numeric input, which max raises to 1 second.
    const int sekunden = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
    bench::PortBasisSetzen();
    const int torvexPort = TcpPort(11001);
    const int referenzPort = TcpPort(11001) + 1;

    // No battery-backed area is mapped here: the N-registers read from a plain array.
    static int32_t nRegister[ANZAHL_N_REGISTER];
    for (int i = 0; i < ANZAHL_N_REGISTER; ++i) nRegister[i] = i;
    // The local array is installed only when no N-register area has been set yet.
    if (NRegister == nullptr) NRegister = nRegister;
    tThread* server = ThreadErzeugenAngehalten(ThreadServerDataTCPModbusKommunikation, nullptr, "mb-daten");
    ThreadFortsetzen(server);
    ReferenzServer(referenzPort);
    bool bereit = false;
    // Up to 200 probe connections, 10 ms apart; each probe socket is closed at once, and only its
    // success matters.
    for (int i = 0; i < 200 && !bereit; ++i) {
        const tSocket a = TcpVerbinden(0x7F000001, static_cast<uint16_t>(torvexPort), 100);
        TcpSchliessen(a);
        bereit = a != KEIN_SOCKET;
        if (!bereit) Sleep(10);
    }
    if (!bereit) bench::ServerFehlt("modbus_bench", "data server", torvexPort);
    Sleep(100);
    int unit = 99;
    int start = 0;
    EinheitWaehlen(torvexPort, unit, start);

    std::printf("Modbus TCP, FC3 read of 100 registers over loopback, %d s per run\n", sekunden);
    std::printf("TORVEX data server unit %d (%s); reference: libmodbus %s, modbus_receive/modbus_reply\n\n", unit,
                unit == 100 ? "N-registers" : "system unit walk from register 0", LIBMODBUS_VERSION_STRING);
    std::printf("%8s | %12s %9s %9s | %12s %9s %9s | %8s\n", "clients", "TORVEX req/s", "p50 us", "p99 us",
                "libmodbus", "p50 us", "p99 us", "ratio");
    for (int clients : {1, 4, 16}) {
        const tErgebnis t = Last(torvexPort, unit, start, clients, sekunden);
        Sleep(200);  // the workers of the last run are idle again
        // The reference server is read on unit 1 from register 0, within its 200-register mapping.
        const tErgebnis r = Last(referenzPort, 1, 0, clients, sekunden);
        // A server that answered nothing did not start (or another process
        // holds its port): no figures of it.
        if (t.anfragenProSekunde <= 0) bench::ServerFehlt("modbus_bench", "data server", torvexPort);
        if (r.anfragenProSekunde <= 0) bench::ServerFehlt("modbus_bench", "reference libmodbus server", referenzPort);
        std::printf("%8d | %12.0f %9.1f %9.1f | %12.0f %9.1f %9.1f | %8.2f\n", clients, t.anfragenProSekunde, t.p50Us,
                    t.p99Us, r.anfragenProSekunde, r.p50Us, r.p99Us,
                    r.anfragenProSekunde > 0 ? t.anfragenProSekunde / r.anfragenProSekunde : 0.0);
        if (t.fehler != 0 || r.fehler != 0) std::printf("         errors: TORVEX %ld, libmodbus %ld\n", t.fehler, r.fehler);
        Sleep(200);
    }
    std::printf("\nratio = TORVEX req/s / libmodbus req/s\n");
    std::fflush(nullptr);
    // _Exit skips destructors and the detached server threads, so stdout is flushed by hand just
    // before it.
    std::_Exit(0);
}
