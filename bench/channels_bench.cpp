// The Modbus client and the TCP links:
// - the idle CPU of the whole controller as `make run` starts it (default
//   machine on the simulated bus, stand-in panel, basic mode), per thread
//   from /proc over 10 s; then the same controller with every client thread
//   (65) and every link's two threads (16 links) started, their first
//   requests gone to a closed port;
// - the pick-up latency of a posted Modbus client job and of a posted TCP
//   link send: from the post to the first byte on the peer's socket;
// - the round trip of one G312 job (its post and check instructions, stepped
//   by the interpreter) against the controller's own data server on loopback;
// - the benchmark process's CPU use while idle with all 16 link threads and
//   all 65 client threads started.
//
//   bench_channels_bench [google-benchmark options]
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_ports.h"
#include "bench/bench_wiring.h"
#include "bench/cycle_measurement.h"
#include "bench/interpreter_setup.h"
#include "channels/modbus_client.h"
#include "channels/tcp_links.h"
#include "core/operating_state.h"
#include "interpreter/slots.h"
#include "interpreter/step.h"
#include "modbus/servers.h"
#include "platform/shared.h"
#include "platform/sockets.h"
#include "runtime/startup.h"
#include "sim/devices.h"
#include "sim/panel.h"
#include "tests/support/slot_start.h"
#include "tests/support/stack_depths.h"

namespace {

using Uhr = std::chrono::steady_clock;

void ThreadStarten(ThreadProzedur p, const char* name) {
    tThread* t = ThreadErzeugenAngehalten(p, nullptr, name);
    ThreadFortsetzen(t);
}

void EchtSchlafenUs(int64_t us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }

bool WartenBis(bool (*bedingung)(), int grenzeMs) {
    const auto ende = Uhr::now() + std::chrono::milliseconds(grenzeMs);
    while (Uhr::now() < ende) {
        if (bedingung()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return bedingung();
}

uint32_t Loopback() {
    uint32_t ip = 0;
    const uint8_t lo[4] = {127, 0, 0, 1};
    std::memcpy(&ip, lo, 4);
    return ip;
}

// A port nobody listens on.
uint16_t FreierPort() {
    const tSocket l = TcpLauschen(0, 1);
    const uint16_t port = TcpLokalerPort(l);
    TcpSchliessen(l);
    return port;
}

// Posts a failing first job to every client record and a failing connect to
// every link, so every client thread and both threads of every link start.
void AlleThreadsAnstossen() {
    const uint16_t port = FreierPort();
    const uint32_t ip = Loopback();
    for (int32_t i = 0; i < ANZAHL_MODBUS_CLIENTS; ++i) {
        tClientModbusTcp& r = ClientModbusTcpData[i];
        r.lIpAdresse = ip;
        r.lPort = port;
        r.wAuftragsArt = 551;
        r.wAnzahl = 2;
        r.lFehlerCode = 0;
        r.bTransferGemacht = 0;
        r.bMacheTransfer = 1;
        ModbusClientWecken(i);
    }
    for (tTcpl& t : TCPL) {
        t.lIpAdresse = ip;
        t.wIPPort = port;
        t.lTcplType = TCPL_TYPE_CLIENT_INAKTIV;
        t.bMacheConnectInBearbeitun = 1;
        t.bMacheConnect = 1;
        TcplWecken(t);
    }
}

bool AlleThreadsGestartet() {
    for (const tClientModbusTcp& r : ClientModbusTcpData) {
        if (r.bThreadFuerBearbeitungAktiv.load() == 0 || r.bTransferGemacht.load() == 0) return false;
    }
    for (const tTcpl& t : TCPL) {
        if (t.bServerThreadGestartet.load() == 0 || t.bMacheConnectInBearbeitun.load() != 0) return false;
    }
    return true;
}

// ---- the idle controller ----------------------------------------------------------------------

constexpr const char* STANDARD_MASCHINE = "epos:1 epos:2 bk5120:17";
constexpr int LEERLAUF_SEKUNDEN = 10;

// The child: the controller as the executable starts it, and a helper thread
// that reports basic mode and, when asked, starts every channel thread, then
// writes the depth of every thread's stack to `stapelDatei`. The helper blocks
// on the pipe while the parent measures; its own stack is small, so that it
// adds little to the controller's memory figures.
struct tHelfer {
    int an = -1;
    int von = -1;
    std::string stapelDatei;
};

uint32_t Helfer(void* p) {
    const tHelfer& h = *static_cast<tHelfer*>(p);
    char c = WartenBis([] { return Betriebsart.load() == 1; }, 120000) ? 'G' : 'F';
    if (write(h.an, &c, 1) != 1) std::_Exit(4);
    if (read(h.von, &c, 1) != 1) return 0;
    AlleThreadsAnstossen();
    c = WartenBis(AlleThreadsGestartet, 30000) ? 'A' : 'F';
    if (write(h.an, &c, 1) != 1) std::_Exit(4);
    while (read(h.von, &c, 1) == 1) {
        if (c != 'S') continue;
        if (FILE* f = std::fopen(h.stapelDatei.c_str(), "w")) {
            StapelTiefenSchreiben(f);
            std::fclose(f);
        }
        if (write(h.an, &c, 1) != 1) std::_Exit(4);
    }
    return 0;
}

[[noreturn]] void Steuerung(int an, int von, int basis, const std::string& ordner, const std::string& stapelDatei) {
    setenv("TVX_PORT_BASE", std::to_string(basis).c_str(), 1);
    setenv("TVX_DATA", ordner.c_str(), 1);
    setenv("TVX_SHM", ordner.c_str(), 1);
    if (DatenordnerUebernehmen() != ENDE_NORMAL) std::_Exit(3);
    SimBusAlsStandardRegistrieren();
    static auto geraete = SimBusBestuecken(STANDARD_MASCHINE);
    SimPanelStarten();
    StapelMessungEinschalten();
    static tHelfer helfer{an, von, stapelDatei};
    ThreadFortsetzen(ThreadErzeugenAngehalten(Helfer, &helfer, "bench-helfer", 64 * 1024));
    std::_Exit(WinMain());
}

// Resident and locked memory and the thread count of a process, from
// /proc/<pid>/status, as one line.
std::string Speicher(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string zeile, rss = "?", lck = "?", threads = "?";
    while (std::getline(status, zeile)) {
        auto wert = [&zeile](const char* name, std::string& ziel) {
            if (zeile.rfind(name, 0) != 0) return;
            std::istringstream rest(zeile.substr(std::strlen(name)));
            long kb = 0;
            if (rest >> kb) ziel = std::to_string((kb + 512) / 1024) + " MB";
        };
        wert("VmRSS:", rss);
        wert("VmLck:", lck);
        if (zeile.rfind("Threads:", 0) == 0) threads = zeile.substr(zeile.find_first_not_of(" \t", 8));
    }
    return "resident (VmRSS) " + rss + ", locked (VmLck) " + lck + ", " + threads + " threads";
}

// Opens `anzahl` connections to the data server and has each answer one
// read, so that a pool worker serves each; they stay open until closed.
std::vector<tSocket> PoolWorkerBelegen(int basis, int anzahl) {
    std::vector<tSocket> verbindungen;
    for (int i = 0; i < anzahl; ++i) {
        const tSocket s = TcpVerbinden(0x7F000001u, static_cast<uint16_t>(basis + 11001), 2000);
        if (s == KEIN_SOCKET) break;
        // FC3, N-register 0, one register.
        const uint8_t anfrage[12] = {0, static_cast<uint8_t>(i), 0, 0, 0, 6, 1, 3, 0, 0, 0, 1};
        uint8_t antwort[64];
        pollfd p{s, POLLIN, 0};
        if (!TcpSenden(s, anfrage, sizeof anfrage) || poll(&p, 1, 5000) != 1 ||
            recv(s, antwort, sizeof antwort, 0) <= 0) {
            TcpSchliessen(s);
            break;
        }
        verbindungen.push_back(s);
    }
    return verbindungen;
}

// Clock ticks (user + system) of each thread of a process, by thread id.
struct tThreadZeit {
    std::string name;
    long long ticks = 0;
};
std::map<int, tThreadZeit> ThreadZeiten(pid_t pid) {
    std::map<int, tThreadZeit> zeiten;
    std::error_code f;
    for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", f)) {
        std::ifstream datei(e.path() / "stat");
        std::string zeile;
        std::getline(datei, zeile);
        const size_t auf = zeile.find('(');
        const size_t zu = zeile.rfind(')');
        if (auf == std::string::npos || zu == std::string::npos) continue;
        std::istringstream rest(zeile.substr(zu + 2));
        std::string feld;
        long long utime = 0, stime = 0;
        for (int i = 0; i < 13 && rest >> feld; ++i) {
            if (i == 11) utime = std::atoll(feld.c_str());
            if (i == 12) stime = std::atoll(feld.c_str());
        }
        zeiten[std::atoi(e.path().filename().c_str())] = {zeile.substr(auf + 1, zu - auf - 1), utime + stime};
    }
    return zeiten;
}

// The process's CPU over `sekunden` in % of one core, and the busiest thread
// groups (names without their trailing digits) in `einzeln`.
double CpuMessen(pid_t pid, int sekunden, std::string& einzeln) {
    const auto vorher = ThreadZeiten(pid);
    const auto anfang = Uhr::now();
    std::this_thread::sleep_for(std::chrono::seconds(sekunden));
    const auto nachher = ThreadZeiten(pid);
    const double dauer = std::chrono::duration<double>(Uhr::now() - anfang).count();
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    std::map<std::string, std::pair<long long, int>> gruppen;
    long long summe = 0;
    for (const auto& [id, z] : nachher) {
        const auto alt = vorher.find(id);
        const long long d = z.ticks - (alt != vorher.end() ? alt->second.ticks : 0);
        summe += d;
        std::string name = z.name;
        while (!name.empty() && name.back() >= '0' && name.back() <= '9') name.pop_back();
        gruppen[name].first += d;
        gruppen[name].second += 1;
    }
    std::vector<std::pair<long long, std::string>> reihe;
    for (const auto& [name, g] : gruppen) {
        if (g.first > 0) reihe.push_back({g.first, name + (g.second > 1 ? " (x" + std::to_string(g.second) + ")" : "")});
    }
    std::sort(reihe.rbegin(), reihe.rend());
    char text[96];
    for (const auto& [d, name] : reihe) {
        std::snprintf(text, sizeof text, "%s %.2f, ", name.c_str(), 100.0 * static_cast<double>(d) / tick / dauer);
        einzeln += text;
    }
    if (!einzeln.empty()) einzeln.resize(einzeln.size() - 2);
    return 100.0 * static_cast<double>(summe) / tick / dauer;
}

// The floor beside the idle figures: the processor time of a bare thread that
// does nothing but sleep to the next millisecond, as the cycle thread does,
// over `sekunden` in % of one core. On a virtual machine the wake-up alone
// costs the most part of the idle controller.
double BlankerTaktAnteil(int sekunden) {
    timespec naechster{};
    clock_gettime(CLOCK_MONOTONIC, &naechster);
    timespec cpuVorher{}, cpuNachher{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuVorher);
    for (int ms = 0; ms < sekunden * 1000; ++ms) {
        naechster.tv_nsec += 1000000;
        if (naechster.tv_nsec >= 1000000000) {
            naechster.tv_nsec -= 1000000000;
            ++naechster.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &naechster, nullptr);
    }
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuNachher);
    const double cpu = static_cast<double>(cpuNachher.tv_sec - cpuVorher.tv_sec) +
                       static_cast<double>(cpuNachher.tv_nsec - cpuVorher.tv_nsec) * 1e-9;
    return 100.0 * cpu / sekunden;
}

// Reads one byte from `fd` within `grenzeMs`; 0 when none came.
char Lesen(int fd, int grenzeMs) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, grenzeMs) != 1) return 0;
    char c = 0;
    return read(fd, &c, 1) == 1 ? c : 0;
}

// Starts the controller in a child process, measures it idle, then with
// every channel thread started, and ends it. False after printing why when
// the controller did not come up.
bool LeerlaufDerSteuerung(int basis) {
    const auto stempel = Uhr::now().time_since_epoch().count();
    const std::filesystem::path ordner =
        std::filesystem::temp_directory_path() / ("torvex-channels-bench-" + std::to_string(stempel));
    std::filesystem::create_directories(ordner);
    int zumElter[2], zumKind[2];
    if (pipe(zumElter) != 0 || pipe(zumKind) != 0) return false;
    const pid_t kind = fork();
    if (kind == 0) {
        close(zumElter[0]);
        close(zumKind[1]);
        const std::string log = (ordner / "ausgabe.txt").string();
        if (!std::freopen(log.c_str(), "w", stdout) || !std::freopen(log.c_str(), "a", stderr)) std::_Exit(5);
        Steuerung(zumElter[1], zumKind[0], basis, (ordner / "daten").string(), (ordner / "stapel.txt").string());
    }
    close(zumElter[1]);
    close(zumKind[0]);
    bool gut = kind > 0 && Lesen(zumElter[0], 150000) == 'G';
    std::string ausgabe;
    if (gut) {
        std::this_thread::sleep_for(std::chrono::seconds(2));  // the start's last work is done
        std::string einzeln;
        const double leer = CpuMessen(kind, LEERLAUF_SEKUNDEN, einzeln);
        std::printf("idle controller as `make run` starts it (%s), %d s: %.2f %% of one core\n", STANDARD_MASCHINE,
                    LEERLAUF_SEKUNDEN, leer);
        std::printf("  per thread: %s\n", einzeln.c_str());
        std::printf("  memory: %s\n", Speicher(kind).c_str());
        const char a = 'A';
        gut = write(zumKind[1], &a, 1) == 1 && Lesen(zumElter[0], 60000) == 'A';
        if (gut) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            einzeln.clear();
            const double alle = CpuMessen(kind, LEERLAUF_SEKUNDEN, einzeln);
            std::printf("idle controller with every channel thread started (65 client, 16 x 2 link), %d s: "
                        "%.2f %% of one core\n",
                        LEERLAUF_SEKUNDEN, alle);
            std::printf("  per thread: %s\n", einzeln.c_str());
            std::printf("  memory: %s\n", Speicher(kind).c_str());
            const std::vector<tSocket> pool = PoolWorkerBelegen(basis, ANZAHL_MODBUS_WORKER);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            std::printf("  memory with %zu Modbus pool workers serving a connection too: %s\n", pool.size(),
                        Speicher(kind).c_str());
            const char s = 'S';
            if (write(zumKind[1], &s, 1) == 1 && Lesen(zumElter[0], 10000) == 'S') {
                std::printf("  deepest stack use of the controller's threads so far:\n");
                std::ifstream tabelle(ordner / "stapel.txt");
                std::string zeile;
                while (std::getline(tabelle, zeile)) std::printf("    %s\n", zeile.c_str());
            }
            for (const tSocket v : pool) TcpSchliessen(v);
        } else {
            std::fprintf(stderr, "channels_bench: the channel threads of the controller did not start\n");
        }
    } else {
        std::fprintf(stderr, "channels_bench: the controller did not reach basic mode (ports from base %d)\n", basis);
    }
    if (kind > 0) {
        kill(kind, SIGTERM);
        int status = 0;
        waitpid(kind, &status, 0);
    }
    close(zumElter[0]);
    close(zumKind[1]);
    if (!gut) {
        std::ifstream log(ordner / "ausgabe.txt");
        std::stringstream s;
        s << log.rdbuf();
        const std::string text = s.str();
        std::fprintf(stderr, "%s\n", text.substr(text.size() > 2000 ? text.size() - 2000 : 0).c_str());
    }
    std::error_code f;
    std::filesystem::remove_all(ordner, f);
    return gut;
}

// ---- pick-up latency ---------------------------------------------------------------------------

// A peer on loopback: accepts one connection and notes the arrival of each
// block of bytes; as a Modbus server it answers each read of two registers.
struct tGegenstelle {
    tSocket lauscher = KEIN_SOCKET;
    uint16_t port = 0;
    bool modbus = false;
    std::atomic<uint32_t> ankuenfte{0};
    std::atomic<int64_t> letzteAnkunftNs{0};
    std::thread thread;

    bool Starten(bool alsModbus) {
        modbus = alsModbus;
        lauscher = TcpLauschen(0, 4);
        if (lauscher == KEIN_SOCKET) return false;
        port = TcpLokalerPort(lauscher);
        thread = std::thread([this] {
            const tSocket s = TcpAnnehmen(lauscher, 20000, nullptr, nullptr);
            if (s == KEIN_SOCKET) return;
            TcpOhneVerzoegerung(s);
            uint8_t b[512];
            for (;;) {
                const int32_t n = TcpEmpfangen(s, b, sizeof b, 20000);
                if (n <= 0) break;
                letzteAnkunftNs = MonotonNs();
                ankuenfte.fetch_add(1);
                if (modbus && n >= 12) {
                    const uint8_t antwort[13] = {b[0], b[1], 0, 0, 0, 7, b[6], 3, 4, 0, 1, 0, 0};
                    TcpSenden(s, antwort, sizeof antwort);
                }
            }
            TcpSchliessen(s);
        });
        return true;
    }
    void Beenden() {
        TcpSchliessen(lauscher);
        if (thread.joinable()) thread.join();
    }
};

struct tLatenz {
    std::vector<double> us;
    int fehler = 0;
};

// Posts `anzahl` times (plus one unmeasured first post that connects) at a
// random phase and takes the time from the post to the first byte.
template <typename P, typename F>
tLatenz Messen(tGegenstelle& g, int anzahl, P posten, F fertig) {
    tLatenz l;
    std::mt19937 zufall(12345);
    std::uniform_int_distribution<int> pause(0, 2000);
    for (int i = 0; i <= anzahl; ++i) {
        EchtSchlafenUs(pause(zufall));
        const uint32_t vorher = g.ankuenfte.load();
        const int64_t t0 = MonotonNs();
        posten();
        const auto grenze = Uhr::now() + std::chrono::seconds(3);
        while (g.ankuenfte.load() == vorher && Uhr::now() < grenze) EchtSchlafenUs(20);
        if (g.ankuenfte.load() == vorher) {
            ++l.fehler;
            continue;
        }
        const int64_t t1 = g.letzteAnkunftNs.load();
        if (i > 0) l.us.push_back(static_cast<double>(t1 - t0) / 1000.0);
        const auto ende = Uhr::now() + std::chrono::seconds(3);
        while (!fertig() && Uhr::now() < ende) EchtSchlafenUs(20);
    }
    return l;
}

void LatenzZeile(const char* name, tLatenz& l) {
    bench::PerzentilZeile(name, l.us, "us");
    if (l.fehler != 0) std::printf("  %d posts not picked up within 3 s\n", l.fehler);
}

constexpr int LATENZ_PROBEN = 500;
constexpr int32_t LATENZ_CLIENT = 5;
constexpr int LATENZ_LINK = 3;

void PickUpLatenzen() {
    static int32_t nRegister[ANZAHL_N_REGISTER];
    if (NRegister == nullptr) NRegister = nRegister;
    std::printf("pick-up latency, post to the first byte on the peer's socket (%d posts at random phase):\n",
                LATENZ_PROBEN);
    std::printf("%-34s %9s %9s %9s %9s\n", "", "p50", "p99", "p99.9", "max");

    tGegenstelle mb;
    if (!mb.Starten(true)) bench::ServerFehlt("channels_bench", "Modbus peer", 0);
    tClientModbusTcp& r = ClientModbusTcpData[LATENZ_CLIENT];
    r.lIpAdresse = Loopback();
    r.lPort = mb.port;
    r.wAuftragsArt = 551;
    r.wAdresse1 = 0;
    r.wAnzahl = 2;
    r.wAdresse2 = 100;
    r.cUnitId = 1;
    tLatenz job = Messen(
        mb, LATENZ_PROBEN,
        [&r] {
            r.lFehlerCode = 0;
            r.bTransferGemacht = 0;
            r.bMacheTransfer = 1;
            ModbusClientWecken(LATENZ_CLIENT);
        },
        [&r] { return r.bMacheTransfer.load() == 0 && r.bTransferGemacht.load() == 1; });
    LatenzZeile("Modbus client job (FC3, kind 551)", job);
    if (r.lFehlerCode.load() != 0) std::printf("  the last job ended with code %d\n", r.lFehlerCode.load());
    r.bAbbrechen = 1;
    ModbusClientWecken(LATENZ_CLIENT);
    WartenBis([] { return ClientModbusTcpData[LATENZ_CLIENT].bIstConnected.load() == 0; }, 3000);
    mb.Beenden();

    tGegenstelle roh;
    if (!roh.Starten(false)) bench::ServerFehlt("channels_bench", "link peer", 0);
    tTcpl& t = TCPL[LATENZ_LINK];
    t.lIpAdresse = Loopback();
    t.wIPPort = roh.port;
    t.lTcplType = TCPL_TYPE_CLIENT_INAKTIV;
    t.bMacheConnectInBearbeitun = 1;
    t.bMacheConnect = 1;
    TcplWecken(t);
    if (!WartenBis([] { return TCPL[LATENZ_LINK].bIstConnected.load() != 0; }, 5000)) {
        std::printf("  the TCP link did not connect\n");
        roh.Beenden();
        return;
    }
    const uint8_t daten[4] = {1, 2, 3, 4};
    tLatenz senden = Messen(
        roh, LATENZ_PROBEN,
        [&t, &daten] {
            for (int k = 0; k < 4; ++k) Speichere(t.acSendeDaten[k], daten[k]);
            t.lAnzahlZeichenSenden = 4;
            t.bTcplSende = 1;
            TcplWecken(t);
        },
        [&t] { return t.bTcplSende.load() == 0; });
    // The first post was measured as well here: the connection was made before.
    LatenzZeile("TCP link send (4 bytes)", senden);
    t.bTcplSchliessen = 1;
    TcplWecken(t);
    WartenBis([] { return TCPL[LATENZ_LINK].bIstConnected.load() == 0; }, 3000);
    roh.Beenden();
}

// ---- the data server and the managers in this process --------------------------------------------

void EinmalStarten() {
    static bool gestartet = false;
    if (gestartet) return;
    gestartet = true;
    ThreadStarten(ThreadServerDataTCPModbusKommunikation, "b-mbdaten");
    ThreadStarten(ThreadClientModbusTcpVerwaltung, "b-mbclient");
    ThreadStarten(ThreadTcplVerwaltung, "b-tcpl");
    const bool bereit = WartenBis(
        [] {
            const tSocket s = TcpVerbinden(0x7F000001, static_cast<uint16_t>(TcpPort(MODBUS_DATENSERVER_PORT)), 100);
            TcpSchliessen(s);
            return s != KEIN_SOCKET && ClientModbusTcpData[64].lClientNummer.load() == 64 &&
                   TCPL[15].lTcplNummer.load() == 15;
        },
        10000);
    if (!bereit) bench::ServerFehlt("channels_bench", "data server", TcpPort(MODBUS_DATENSERVER_PORT));
}

// Starts a program in a slot as RUN does.
void Starten(int32_t ablauf, const char* name) { AblaufStarten(ablauf, name); }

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

void BM_LeerlaufMitAllenThreads(benchmark::State& state) {
    EinmalStarten();
    AlleThreadsAnstossen();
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

int main(int argc, char** argv) {
    // The controller's process is forked before this one has any thread.
    const int basis = bench::PortBasis(static_cast<long>(getpid()));
    const bool gut = LeerlaufDerSteuerung(basis + 2);
    std::fflush(nullptr);
    if (!gut) return 1;
    std::printf("the floor: a bare thread woken every millisecond, %d s: %.2f %% of one core\n", LEERLAUF_SEKUNDEN,
                BlankerTaktAnteil(LEERLAUF_SEKUNDEN));
    std::fflush(nullptr);

    BenchVerdrahten();
    setenv("TVX_PORT_BASE", std::to_string(basis).c_str(), 1);
    EinmalStarten();
    PickUpLatenzen();
    std::fflush(nullptr);

    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    std::fflush(nullptr);
    std::_Exit(0);
}
