// One interpreter step over all 65 slots (AblaufInterpreterSchritt), the work
// the control cycle does for the sequence programs every millisecond, in three
// loads:
//   Timer    every slot waits on its T timer (one wait record each),
//   Rung     every slot runs a 500-record LD/AND/OUT rung in its turn (and
//            the JMP back in the next),
//   Merker   every slot sets and clears all 8,192 markers with range records,
//   SubEnd   every slot loops SUB / END / JMP with 10,000 programs in the
//            directory, the called program in its last row, so each SUB
//            looks the name up through the whole directory.
// Programs go through the real program store (check and compile); the filler
// rows of the directory are written directly.
//
// "Prozent_von_1ms" is the share of the 1-ms cycle budget one step takes on
// average (wall time), "Max_Prozent_von_1ms" that of the longest step (in
// SubEnd every third step is the one in which all 65 slots call),
// "Datensaetze_je_Schritt" the records executed per step.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_wiring.h"
#include "core/battery_area.h"
#include "core/process_image.h"
#include "interpreter/step.h"
#include "interpreter_setup.h"
#include "programs/compiler.h"
#include "programs/opcodes.h"
#include "tests/support/slot_start.h"

namespace {

constexpr uint32_t SPEICHER_GROESSE = 4000000;
constexpr int KETTE = 500;

using bench::Abbauen;
void Aufbauen() { bench::Aufbauen("torvex-interpreter-bench", SPEICHER_GROESSE); }
bool Anmelden(const char* name, const std::string& text) { return bench::Anmelden(name, text) == 0; }

// A directory row with the text "X" and the given code words.
void RohProgramm(const char* name, std::vector<uint16_t> code) { RohProgrammEintragen(name, std::move(code)); }

bool AlleStarten(const char* name) {
    for (int a = 0; a < ANZAHL_ABLAEUFE; ++a) {
        if (!AblaufStarten(a, name)) return false;
    }
    return true;
}

void Schritte(benchmark::State& state, uint64_t datensaetzeJeSchritt) {
    int64_t summe = 0;
    int64_t laengster = 0;
    for (auto _ : state) {
        const int64_t start = MonotonNs();
        AblaufInterpreterSchritt();
        benchmark::ClobberMemory();
        const int64_t dauer = MonotonNs() - start;
        summe += dauer;
        if (dauer > laengster) laengster = dauer;
    }
    const double ns = static_cast<double>(summe) / static_cast<double>(state.iterations() > 0 ? state.iterations() : 1);
    state.counters["Prozent_von_1ms"] = ns / 1e6 * 100.0;
    state.counters["Max_Prozent_von_1ms"] = static_cast<double>(laengster) / 1e6 * 100.0;
    state.counters["Datensaetze_je_Schritt"] = static_cast<double>(datensaetzeJeSchritt);
    if (lAblaufFehlernummer.load() != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "sequence error %d", static_cast<int>(lAblaufFehlernummer.load()));
        state.SkipWithError(text);
    }
}

void BM_SchrittAlleWartenAufTimer(benchmark::State& state) {
    Aufbauen();
    if (!Anmelden("WARTEN", "T65535\rEND\r") || !AlleStarten("WARTEN")) {
        state.SkipWithError("set-up failed");
    } else {
        AblaufInterpreterSchritt();  // every slot arms its timer and waits from here on
        Schritte(state, ANZAHL_ABLAEUFE);
    }
    Abbauen();
}
BENCHMARK(BM_SchrittAlleWartenAufTimer);

// A rung of 500 records (LD, 498 AND, OUT) in every slot, compiled from
// program text; its OUT ends the chain, so the JMP back and the label run in
// the steps after it: every third step is the rung step ("Max_Prozent_von_1ms").
void BM_SchrittAlleRung500(benchmark::State& state) {
    Aufbauen();
    std::string text = "$L\rLD I1.0\r";
    for (int i = 0; i < KETTE - 2; ++i) text += (i % 2 == 0) ? "AND M5.0\r" : "AND I2.0\r";
    text += "OUT O3\rJMP L\rEND\r";
    if (!Anmelden("RUNG", text) || !AlleStarten("RUNG")) {
        state.SkipWithError("set-up failed");
    } else {
        AblaufInterpreterSchritt();  // the label
        AblaufInterpreterSchritt();  // the rung
        if (AusgangLesen(2) != 1)
            state.SkipWithError("the rung did not run in one turn");
        else
            Schritte(state, (static_cast<uint64_t>(KETTE) + 2) * ANZAHL_ABLAEUFE / 3);
    }
    Abbauen();
}
BENCHMARK(BM_SchrittAlleRung500);

// SET and RES over all 8,192 markers in every slot, each behind an LD that
// makes it act: one step sets them all, the next clears them, the third jumps
// back. The range records are built directly: a statement covers at most 1,024
// markers, the executor any range of whole words.
void BM_SchrittAlleSetResAlleMerker(benchmark::State& state) {
    Aufbauen();
    std::vector<uint16_t> code;
    const uint16_t ld[] = {OP_LD_I_0, 6, 1, 0, 0, 0};
    // first word 0, full words from 1, last word 511, 510 full words
    const uint16_t setzen[] = {OP_SET_M_BEREICH, 18, 2, 0xFFFF, 0, 0, 0, 0, 1, 0, 0, 0, 511, 0, 0, 0, 510, 0xFFFF};
    const uint16_t ruecksetzen[] = {OP_RES_M_BEREICH, 18, 3, 0x0000, 0, 0, 0, 0, 1, 0, 0, 0, 511, 0, 0, 0, 510, 0};
    code.insert(code.end(), std::begin(ld), std::end(ld));
    code.insert(code.end(), std::begin(setzen), std::end(setzen));
    code.insert(code.end(), std::begin(ld), std::end(ld));
    code.insert(code.end(), std::begin(ruecksetzen), std::end(ruecksetzen));
    const int32_t zurueck = -static_cast<int32_t>(code.size());
    code.insert(code.end(), {11, 6, 4, 0, static_cast<uint16_t>(zurueck & 0xFFFF),
                             static_cast<uint16_t>((static_cast<uint32_t>(zurueck) >> 16) & 0xFFFF)});
    code.insert(code.end(), {13, 4, 5, 0});
    RohProgramm("MERKER", code);
    if (!AlleStarten("MERKER")) {
        state.SkipWithError("set-up failed");
    } else {
        AblaufInterpreterSchritt();
        if (Merker[0] != 0xFFFF || Merker[511] != 0xFFFF)
            state.SkipWithError("the SET range did not set all markers");
        else
            Schritte(state, 2 * ANZAHL_ABLAEUFE);
    }
    Abbauen();
}
BENCHMARK(BM_SchrittAlleSetResAlleMerker);

void BM_SchrittSubEndMitVollemVerzeichnis(benchmark::State& state) {
    Aufbauen();
    char name[16];
    for (int i = 0; i < MAX_PROGRAMME - 2; ++i) {
        std::snprintf(name, sizeof name, "F%05d", i);
        RohProgramm(name, {13, 4, 1, 0});
    }
    if (!Anmelden("SCHLEIFE", "$L\rSUB ZIEL\rJMP L\rEND\r") || !Anmelden("ZIEL", "END\r") ||
        lAnzahlProgramme.load() != MAX_PROGRAMME || !AlleStarten("SCHLEIFE")) {
        state.SkipWithError("set-up failed");
    } else {
        Schritte(state, ANZAHL_ABLAEUFE);
    }
    Abbauen();
}
BENCHMARK(BM_SchrittSubEndMitVollemVerzeichnis);

}  // namespace

TVX_BENCHMARK_MAIN()
