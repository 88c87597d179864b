// One interpreter step over all 65 slots (AblaufInterpreterSchritt), the work
// the control cycle does for the sequence programs every millisecond, in three
// loads:
//   Timer    every slot waits on its T timer (one wait record each),
//   Kette    every slot runs a chain of 500 records in its turn (499 chained
//            records and the JMP back),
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
#include <string>
#include <vector>

#include "bench/bench_wiring.h"
#include "interpreter/step.h"
#include "interpreter_setup.h"
#include "programs/compiler.h"

namespace {

constexpr uint32_t SPEICHER_GROESSE = 4000000;
constexpr int KETTE = 500;
constexpr uint16_t KETTEN_OPCODE = 100;  // a record whose non-zero result chains on

uint64_t kettenDatensaetze = 0;

// Stand-in for the chained bit-logic records: counts and gives its length.
int32_t KettenGlied(const uint16_t* b) {
    ++kettenDatensaetze;
    return b[1];
}

using bench::Abbauen;
void Aufbauen() { bench::Aufbauen("torvex-interpreter-bench", SPEICHER_GROESSE); }
bool Anmelden(const char* name, const std::string& text) { return bench::Anmelden(name, text) == 0; }

// A directory row with the text "X" and the given code words.
void RohProgramm(const char* name, std::vector<uint16_t> code) {
    const int32_t zeile = lAnzahlProgramme.load();
    tTVXProgramm& z = TVXProgramme[zeile];
    std::memset(static_cast<void*>(&z), 0, sizeof z);
    TextFeldSetzen(z.Name, sizeof z.Name, name);
    std::memcpy(z.Typ, "ZNC", 4);
    z.lTypIndex = PROGRAMMTYP_ZNC;
    const uint32_t a = NaechsteFreieAdresse();
    uint8_t* p = ProgrammSpeicherAdresse(a);
    p[0] = 'X';
    p[1] = '\r';
    p[2] = 0;
    p[3] = 0;
    z.bText = 1;
    z.lZeilen = 1;
    z.pAsciiA = a;
    z.pAsciiE = a + 3;
    z.lTextBytes = 3;
    code.push_back(0);
    z.bCode = 1;
    z.pCodeA = a + 4;
    std::memcpy(ProgrammSpeicherAdresse(z.pCodeA), code.data(), code.size() * 2);
    z.pCodeE = z.pCodeA + static_cast<uint32_t>(code.size() - 1) * 2;
    lAnzahlProgramme = zeile + 1;
}

bool AlleStarten(const char* name) {
    for (int a = 0; a < ANZAHL_ABLAEUFE; ++a) {
        if (!KontextProgrammSetzen(atAblaufKontext[a], name, true, true)) return false;
        tAblauf& s = atAblauf[a];
        AblaufNameSetzen(s.acProgrammName, ABLAUF_NAME_GROESSE, name);
        s.cProgrammTyp = Lade(atAblaufKontext[a].cTypIndex);
        s.cAufrufTiefe = 0;
        s.bBelegt = 1;
        s.bLaeuft = 1;
        s.sSerKanal = -1;
        ++lAnzahlLaufendeAblaeufe;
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

void BM_SchrittAlleKette500(benchmark::State& state) {
    Aufbauen();
    std::vector<uint16_t> code;
    for (int i = 0; i < KETTE - 1; ++i) code.insert(code.end(), {KETTEN_OPCODE, 4, 1, 0});
    // JMP back to the first record: the distance counts from the JMP itself.
    const int32_t zurueck = -static_cast<int32_t>(code.size());
    code.insert(code.end(), {11, 6, 2, 0, static_cast<uint16_t>(zurueck & 0xFFFF),
                             static_cast<uint16_t>((static_cast<uint32_t>(zurueck) >> 16) & 0xFFFF)});
    code.insert(code.end(), {13, 4, 3, 0});
    RohProgramm("KETTE", code);
    if (!BefehlRegistrieren(KETTEN_OPCODE, KettenGlied) || !AlleStarten("KETTE")) {
        state.SkipWithError("set-up failed");
    } else {
        kettenDatensaetze = 0;
        AblaufInterpreterSchritt();
        const uint64_t jeSchritt = kettenDatensaetze + ANZAHL_ABLAEUFE;  // the chained records and the JMPs
        if (kettenDatensaetze != static_cast<uint64_t>(ANZAHL_ABLAEUFE) * (KETTE - 1))
            state.SkipWithError("the chain did not run in one turn");
        else
            Schritte(state, jeSchritt);
    }
    Abbauen();
}
BENCHMARK(BM_SchrittAlleKette500);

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
