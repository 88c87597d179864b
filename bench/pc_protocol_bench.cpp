// The PC protocol server over a real loopback connection:
//   BM_ParameterLesen   round trip of a general-parameter read (class 7,
//                       subcommand 0): request out, reply in;
//   BM_Download100KB    a 100 KB sequence program announced and downloaded,
//                       with the server's own split of the time into transfer
//                       (bytes up to the EOT), registration and the program
//                       file, and the registration split again into the
//                       syntax check (measured apart on the same text) and the
//                       rest (copy and compilation).
// The server runs in its own thread as in the controller; the program is
// deleted again (untimed) after each download.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_ports.h"
#include "bench/bench_wiring.h"
#include "checker/checker.h"
#include "core/config.h"
#include "runtime/operating_mode.h"
#include "runtime/startup.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "programs/registration.h"
#include "programs/store.h"
#include "service/pc_protocol.h"
#include "service/pc_server.h"
#include "tests/service/large_program.h"
#include "tests/service/pc_client.h"

namespace {

using namespace pcclient;

// Shared test environment: the constructor builds a fresh data folder and program memory, starts
// the PC server thread and waits for it to listen; the destructor stops and joins that thread,
// then deletes the folder.
struct tUmgebung {
    std::string ordner;
    std::vector<uint8_t> speicher;
    std::thread server;
    uint16_t port = 0;

    tUmgebung() {
        // The process id in the folder name keeps concurrent runs apart; removing it first means
        // every run starts with no leftover programs.
        ordner = (std::filesystem::temp_directory_path() / ("tvx_pc_bench_" + std::to_string(getpid()))).string();
        std::filesystem::remove_all(ordner);
        std::filesystem::create_directories(ordner + "/FlashDrv/TORVEX/PROGRAMME");
        std::filesystem::create_directories(ordner + "/FlashDrv/TORVEX/PROGRAMMEMETADATEN");
        DatenordnerSetzen(ordner);
        std::strcpy(wcProgrammePfad, "FlashDrv\\TORVEX\\PROGRAMME\\");
        std::strcpy(wcMetadatenPfad, "FlashDrv\\TORVEX\\PROGRAMMEMETADATEN\\");
        // Program memory of 4,000,000 zero bytes; the begin and end pointers point into this
        // vector, so it must not be resized while the server runs.
        speicher.assign(4000000, 0);
        pProgrammSpeicherAnfang = speicher.data();
        pProgrammSpeicherEnde = speicher.data() + speicher.size();
        lAnzahlProgramme = 0;
        lZeileInAnmeldung = -1;
        // General parameter 0 gets value 1 with limits 1 and 2.
        Speichere(AllgParameter[0], 1);
        Speichere(AllgParameterMax[0], 2);
        Speichere(AllgParameterMin[0], 1);
        Betriebsart = 1;
        PcProtokollInitialisieren();
        bench::PortBasisSetzen();
        port = static_cast<uint16_t>(TcpPort(PC_SERVER_PORT));
        server = std::thread([] { PcSchnittstelleServer(); });
        // Polls up to 1000 times at 2 ms, about 2 s, for the listening flag; if the server still
        // isn't listening, ServerFehlt reports it.
        for (int i = 0; i < 1000 && bPcServerLauscht.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (bPcServerLauscht.load() == 0) bench::ServerFehlt("pc_protocol_bench", "PC server", port);
    }
    ~tUmgebung() {
        // The server must be told to stop before the join, or the join would block on its loop;
        // the folder is removed afterwards with errors ignored.
        PcServerStoppen();
        server.join();
        std::error_code f;
        std::filesystem::remove_all(ordner, f);
    }
};

tUmgebung& Umgebung() {
    // Function-local static: built on the first benchmark call and destroyed at exit, so both
    // benchmarks share one server and one folder.
    static tUmgebung u;
    return u;
}

std::string Programm100KB() { return GrossesProgramm(100 * 1024); }

void BM_ParameterLesen(benchmark::State& state) {
    tUmgebung& u = Umgebung();
    Client c(u.port);
    // The request is built once outside the loop, so each iteration times only the send and the
    // reply.
    const std::string anfrage = Anfrage(false, 7, 0, IndexWert(1, 0));
    for (auto _ : state) {
        const Antwort a = c.Frage(anfrage);
        if (!a.Ok()) {
            state.SkipWithError("no value reply");
            break;
        }
        benchmark::DoNotOptimize(a.daten.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParameterLesen)->UseRealTime();

// The syntax check alone over the text of directory row `zeile`, in ns.
int64_t PruefungMessen(int32_t zeile) {
    // Points the checker's source pointers at the directory row's stored text and sets the current
    // program and type it reads; the return value is -1 whenever the check does not return 1.
    const tTVXProgramm& z = TVXProgramme[zeile];
    pQuelltextAnfang = reinterpret_cast<const char*>(ProgrammSpeicherAdresse(z.pAsciiA));
    pQuelltextEnde = reinterpret_cast<const char*>(ProgrammSpeicherAdresse(z.pAsciiE));
    lAktuellesProgramm = zeile;
    lAktuellerProgrammTyp = PROGRAMMTYP_ZNC;
    bSyntaxPruefen = 1;
    const int64_t t0 = MonotonNs();
    const int32_t ok = SyntaxPruefungProgramm();
    const int64_t t = MonotonNs() - t0;
    return ok == 1 ? t : -1;
}

void BM_Download100KB(benchmark::State& state) {
    tUmgebung& u = Umgebung();
    Client c(u.port);
    const std::string text = Programm100KB();
    // Announcement (subcommand 0) and delete (subcommand 2) name the same file, so each iteration
    // frees the name for the next download.
    const std::string anmeldung = Anfrage(true, 1, 0, DateiText("BENCH.ZNC"));
    const std::string strom = ProgrammStrom(text);
    const std::string loeschen = Anfrage(true, 1, 2, DateiText("BENCH.ZNC"));
    double uebertragung = 0, anmeldungNs = 0, datei = 0, pruefung = 0;
    for (auto _ : state) {
        if (!c.Frage(anmeldung).Ok()) {
            state.SkipWithError("announcement refused");
            break;
        }
        c.Senden(strom);
        if (!c.Lesen().Ok()) {
            state.SkipWithError("download refused");
            break;
        }
        // With timing paused, reading the server's time split, the separate syntax check and the
        // delete do not count toward the iteration's measured time.
        state.PauseTiming();
        uebertragung += static_cast<double>(PcDownloadZeiten.lUebertragungNs.load());
        anmeldungNs += static_cast<double>(PcDownloadZeiten.lAnmeldungNs.load());
        datei += static_cast<double>(PcDownloadZeiten.lDateiNs.load());
        pruefung += static_cast<double>(PruefungMessen(SucheProgrammIndex("BENCH")));
        c.Frage(loeschen);
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0) {
        state.counters["transfer_ms"] = uebertragung / n / 1e6;
        state.counters["register_ms"] = anmeldungNs / n / 1e6;
        state.counters["check_ms"] = pruefung / n / 1e6;
        // Derived as registration minus syntax check; for example 12 ms registration and 8 ms
        // check per download give 4 ms for copy and compilation.
        state.counters["copy_compile_ms"] = (anmeldungNs - pruefung) / n / 1e6;
        state.counters["file_ms"] = datei / n / 1e6;
    }
    // Each iteration carries the whole text, 100 × 1024 = 102400 bytes, so throughput is
    // iterations times that size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Download100KB)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

TVX_BENCHMARK_MAIN()
