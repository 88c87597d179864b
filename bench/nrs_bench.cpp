// Numbers and strings: the compile time of a long program of N, R and S
// statements, and what one numeric or string statement costs the interpreter.
//
//   BM_Kompilieren5000   registration (check and compile) of a 5,000-line ZNC
//                        program of N, R and S statements; "ms" per program.
//   BM_Anweisung/...     slot 0 runs 1,000 copies of one statement and a JMP
//                        back; "ns_je_Anweisung" is the step time divided by
//                        the records the step executes (the JMP included),
//                        "Prozent_von_1ms" the share of the cycle budget one
//                        step takes.
// Programs go through the real program store on the simulated clock, so the
// pauses the check and the compiler make cost no time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/bench_wiring.h"
#include "interpreter/step.h"
#include "interpreter_setup.h"

namespace {

constexpr uint32_t SPEICHER_GROESSE = 4000000;
constexpr int KOPIEN = 1000;

using bench::Abbauen;
using bench::Anmelden;
using bench::StoreLeeren;
void Aufbauen() { bench::Aufbauen("torvex-nrs-bench", SPEICHER_GROESSE); }

// 5,000 lines cycling through the forms of the three families.
std::string LangesProgramm() {
    static const char* const formen[] = {
        "N%d:=N%d+N%d",  "N%d:=N%d*7",      "N%d:=N%d&16#FF",  "N%d:=N%d/N%d", "R%d:=R%d*R%d",
        "R%d:=SIN.R%d",  "R%d:=SQRT.R%d",   "S%d:=S%d+N%d.5",  "S%d:=R%d.8.3", "S%d:=\"Text der Zeile\"",
    };
    std::string text;
    char zeile[96];
    for (int i = 0; i < 4999; ++i) {
        const int a = i % 60 + 1, b = (i * 7) % 60 + 1, c = (i * 13) % 60 + 1;
        std::snprintf(zeile, sizeof zeile, formen[i % 10], a, b, c);
        text += zeile;
        text += "\r";
    }
    return text + "END\r";
}

void BM_Kompilieren5000(benchmark::State& state) {
    Aufbauen();
    const std::string text = LangesProgramm();
    for (auto _ : state) {
        StoreLeeren();
        const int64_t start = MonotonNs();
        const int32_t ergebnis = Anmelden("LANG", text);
        const int64_t dauer = MonotonNs() - start;
        state.SetIterationTime(static_cast<double>(dauer) / 1e9);
        if (ergebnis != 0) {
            state.SkipWithError(acKompilerFehlerText);
            break;
        }
    }
    state.counters["Zeilen"] = 5000;
    Abbauen();
}
BENCHMARK(BM_Kompilieren5000)->UseManualTime()->Unit(benchmark::kMillisecond);

void Anweisung(benchmark::State& state, const char* anweisung) {
    Aufbauen();
    for (int i = 0; i < 64; ++i) {
        std::snprintf(StringVariablen[i], STRINGVARIABLE_LAENGE, "Text %d", i);
        RRegister[i] = 0.5f + static_cast<float>(i);
        NRegister[i] = 1000 + i;
    }
    std::string text = "$L\r";
    for (int i = 0; i < KOPIEN; ++i) text += std::string(anweisung) + "\r";
    text += "JMP L\rEND\r";
    if (Anmelden("EINE", text) != 0) {
        state.SkipWithError(acKompilerFehlerText);
        Abbauen();
        return;
    }
    tAblauf& s = atAblauf[0];
    if (!KontextProgrammSetzen(atAblaufKontext[0], "EINE", true, true)) {
        state.SkipWithError("start failed");
        Abbauen();
        return;
    }
    AblaufNameSetzen(s.acProgrammName, ABLAUF_NAME_GROESSE, "EINE");
    s.cAufrufTiefe = 0;
    s.bBelegt = 1;
    s.bLaeuft = 1;
    s.sSerKanal = -1;
    lAnzahlLaufendeAblaeufe = 1;
    // Records per step: the steps of one pass through the loop, from one
    // wrap of the current line back to the start to the next.
    auto zeile = [] { return Lade(atAblaufKontext[0].sZeile); };
    int schritte = 0;
    int16_t vorher = zeile();
    for (int wraps = 0; wraps < 2 && schritte < 100 * KOPIEN;) {
        AblaufInterpreterSchritt();
        const int16_t jetzt = zeile();
        if (jetzt < vorher) {
            if (++wraps == 1) schritte = 0;
        }
        if (wraps == 1) ++schritte;
        vorher = jetzt;
    }
    const double jeSchritt = static_cast<double>(KOPIEN + 2) / schritte;

    int64_t summe = 0;
    for (auto _ : state) {
        const int64_t start = MonotonNs();
        AblaufInterpreterSchritt();
        benchmark::ClobberMemory();
        summe += MonotonNs() - start;
    }
    const double ns = static_cast<double>(summe) / static_cast<double>(state.iterations() > 0 ? state.iterations() : 1);
    state.counters["ns_je_Anweisung"] = ns / jeSchritt;
    state.counters["Datensaetze_je_Schritt"] = jeSchritt;
    state.counters["Prozent_von_1ms"] = ns / 1e6 * 100.0;
    if (lAblaufFehlernummer.load() != 0) {
        char fehler[64];
        std::snprintf(fehler, sizeof fehler, "sequence error %d", static_cast<int>(lAblaufFehlernummer.load()));
        state.SkipWithError(fehler);
    }
    Abbauen();
}

BENCHMARK_CAPTURE(Anweisung, N_plus, "N1:=N2+N3");
BENCHMARK_CAPTURE(Anweisung, N_durch, "N1:=N2/N3");
BENCHMARK_CAPTURE(Anweisung, N_literal, "N1:=16#7FFF");
BENCHMARK_CAPTURE(Anweisung, R_mal, "R1:=R2*R3");
BENCHMARK_CAPTURE(Anweisung, R_sin, "R1:=SIN.R2");
BENCHMARK_CAPTURE(Anweisung, R_sqrt, "R1:=SQRT.R2");
BENCHMARK_CAPTURE(Anweisung, S_text, "S1:=\"Wert\"");
BENCHMARK_CAPTURE(Anweisung, S_anhaengen, "S1:=S2+N3.5");
BENCHMARK_CAPTURE(Anweisung, S_format, "S1:=R2.8.2");

}  // namespace

TVX_BENCHMARK_MAIN()
