// The envelope monitor and the file worker against their budgets:
//   Erfassung    one cycle's capture on both channels (a point stored on each),
//   CsvStueck    one CSV chunk filled by the export's wait record (the work
//                the interpreter step does in one cycle of an export),
//   Erstellen, Anhaengen, Schreiben
//                one create, one append (open and close) and one 80-byte
//                write of the file worker, as operations per second,
//   Lesen8192    one OPENREAD of a file of 8,192 bytes with its line count.
// "Prozent_von_1ms" is the share of the 1-ms cycle one call takes on average
// (wall time), "Max_Prozent_von_1ms" that of the longest call. The file
// operations run the worker's step in the benchmark's thread (no thread
// hand-over), on the real file system below the temporary folder.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <string>

#include "bench/bench_wiring.h"
#include "core/battery_area.h"
#include "interpreter/envelope.h"
#include "interpreter/file_cmds.h"
#include "interpreter_setup.h"
#include "programs/opcodes.h"

namespace {

void Budget(benchmark::State& state, int64_t summe, int64_t laengster) {
    const double ns = static_cast<double>(summe) / static_cast<double>(state.iterations() > 0 ? state.iterations() : 1);
    state.counters["Prozent_von_1ms"] = ns / 1e6 * 100.0;
    state.counters["Max_Prozent_von_1ms"] = static_cast<double>(laengster) / 1e6 * 100.0;
}

// Both channels capturing over a band of 100 segments, X in R1 rising by 1
// per cycle on a grid of 1, Y in R3 scaled by R4.
void KanaeleVorbereiten() {
    InitHuellkurven();
    for (tHuellkurve& h : atHuellkurve) {
        for (int i = 0; i < HUELLKURVE_MAX_SEGMENTE; ++i) {
            h.atSegment[i] = {static_cast<float>(i * 100), static_cast<float>((i + 1) * 100), {0.5f, 10.0f}, {0.5f, -10.0f}};
        }
        h.lAnzahlHuellkurvenSegmente = HUELLKURVE_MAX_SEGMENTE;
        h.bPositiveEventRichtung = 1;
        h.lEventType = 4;
        h.lEventNummer = 0;
        h.fEventDelta = 1.0f;
        h.lMesswertType = 4;
        h.lMesswertNummer = 2;
        h.lSkalierungsRegister = 3;
        HuellkurveLoeschen(static_cast<int32_t>(&h - atHuellkurve));
        h.lStatus = HUELLKURVE_BEREIT;
        h.bErfasseUndBearbeite = 1;
    }
    RRegister[0] = 0.5f;
    RRegister[3] = 1.0f;
}

void Erfassung(benchmark::State& state) {
    bench::Aufbauen("tvx_bench_envelope", 100000);
    KanaeleVorbereiten();
    int64_t summe = 0, laengster = 0;
    for (auto _ : state) {
        RRegister[0] = RRegister[0] + 1.0f;
        RRegister[2] = RRegister[0] * 0.5f + (RRegister[0] > 5000.0f ? 20.0f : 0.0f);
        const int64_t start = MonotonNs();
        HuellkurvenZyklus();
        benchmark::ClobberMemory();
        const int64_t dauer = MonotonNs() - start;
        summe += dauer;
        if (dauer > laengster) laengster = dauer;
        if (atHuellkurve[0].lAnzahlMesswertpunkte.load() >= HUELLKURVE_MAX_PUNKTE - 1) {
            state.PauseTiming();
            KanaeleVorbereiten();
            state.ResumeTiming();
        }
    }
    Budget(state, summe, laengster);
    InitHuellkurven();
    bench::Abbauen();
}
BENCHMARK(Erfassung);

void CsvStueck(benchmark::State& state) {
    bench::Aufbauen("tvx_bench_envelope", 100000);
    tHuellkurve& h = atHuellkurve[0];
    h.lAnzahlMesswertpunkte = HUELLKURVE_MAX_PUNKTE;
    for (int i = 0; i < HUELLKURVE_MAX_PUNKTE; ++i) {
        h.Messwert[i].X = 12345.678f + static_cast<float>(i);
        h.Messwert[i].Ymin = -1234.5f;
        h.Messwert[i].Y = 99999.25f;
        h.Messwert[i].Ymax = 123456.75f;
        h.Messwert[i].OK = 1;
    }
    const uint16_t befehl[8] = {OP_FILEUSB_WARTE_ENVELOPE_GESCHRIEBEN, 8, 1, 0, 8, 0, 0, 0};
    lAktuellerAblauf = 0;
    std::atomic<int8_t> akku{0};
    uint8_t kette = 0;
    int64_t summe = 0, laengster = 0;
    for (auto _ : state) {
        h.lCsvStatus = 0;
        if (h.lCsvPunkt.load() >= HUELLKURVE_MAX_PUNKTE) h.lCsvPunkt = 0;
        bool ausgefuehrt = false;
        const int64_t start = MonotonNs();
        BefehlAusfuehren(befehl[0], befehl, akku, kette, ausgefuehrt);
        benchmark::ClobberMemory();
        const int64_t dauer = MonotonNs() - start;
        summe += dauer;
        if (dauer > laengster) laengster = dauer;
        atAblauf[0].Datei.bSchreibeHuellkurve1 = 0;
    }
    state.counters["Bytes_je_Stueck"] = static_cast<double>(h.lCsvLaenge.load());
    Budget(state, summe, laengster);
    InitHuellkurven();
    bench::Abbauen();
}
BENCHMARK(CsvStueck);

// One worker request of slot 1, performed in this thread.
void Anfordern(std::atomic<uint8_t> tAutomatikFile::*anforderung) {
    tAutomatikFile& d = atAblauf[1].Datei;
    d.lFehler.Nr = 0;
    (d.*anforderung) = 1;
    AutomatikFileSchritt(1);
}

void Dateiname(const char* name) { NutzerDateinameBilden(atAblauf[1].Datei.Dateiname, name); }

void Oeffnen(benchmark::State& state, std::atomic<uint8_t> tAutomatikFile::*anforderung) {
    bench::Aufbauen("tvx_bench_files", 100000);
    AutomatikFileBloeckeInitialisieren();
    Dateiname("BENCH.TXT");
    for (auto _ : state) {
        Anfordern(anforderung);
        Anfordern(&tAutomatikFile::bSchliessen);
    }
    if (atAblauf[1].Datei.lFehler.Nr.load() != 0) state.SkipWithError("file error");
    state.counters["je_Sekunde"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    bench::Abbauen();
}

void Erstellen(benchmark::State& state) { Oeffnen(state, &tAutomatikFile::bErstellen); }
void Anhaengen(benchmark::State& state) { Oeffnen(state, &tAutomatikFile::bAnhaengen); }
BENCHMARK(Erstellen);
BENCHMARK(Anhaengen);

void Schreiben(benchmark::State& state) {
    bench::Aufbauen("tvx_bench_files", 100000);
    AutomatikFileBloeckeInitialisieren();
    Dateiname("BENCH.TXT");
    Anfordern(&tAutomatikFile::bErstellen);
    tAutomatikFile& d = atAblauf[1].Datei;
    std::memset(d.acSchreibPuffer, 'x', 80);
    d.lSchreibLaenge = 80;
    for (auto _ : state) Anfordern(&tAutomatikFile::bSchreibeString);
    Anfordern(&tAutomatikFile::bSchliessen);
    if (d.lFehler.Nr.load() != 0) state.SkipWithError("file error");
    state.counters["je_Sekunde"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    bench::Abbauen();
}
BENCHMARK(Schreiben);

void Lesen8192(benchmark::State& state) {
    bench::Aufbauen("tvx_bench_files", 100000);
    AutomatikFileBloeckeInitialisieren();
    std::filesystem::create_directories(bench::ordner + "/HardDisk");
    {
        std::ofstream f(bench::ordner + "/HardDisk/LESEN.TXT", std::ios::binary);
        for (int i = 0; i < 8192 / 64; ++i) f << std::string(62, 'a') << "\r\n";
    }
    Dateiname("LESEN.TXT");
    // The worker's read buffer is its own; this thread stands in for it.
    for (auto _ : state) Anfordern(&tAutomatikFile::bLesen);
    if (atAblauf[1].Datei.lFehler.Nr.load() != 0 || atAblauf[1].Datei.lAnzahlZeilen.load() != 128) {
        state.SkipWithError("read failed");
    }
    state.counters["je_Sekunde"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    bench::Abbauen();
}
BENCHMARK(Lesen8192);

}  // namespace

TVX_BENCHMARK_MAIN();
