// Compiling a long program: a generated program of 9,990 lines (about 500 KB,
// 3,000 labels, 6,000 jumps forwards and backwards) goes through the phases of
// its registration, each timed apart:
//   copy     the text into program memory (registration as a text program),
//   check    the whole-program syntax check,
//   compile  the compiler driver without its link pass,
//   link     the link pass alone.
// The phases run on the simulated clock, so the pauses that the check, the
// compiler and the link pass must make (1 ms every 1001 lines or statements,
// a yield per record) cost no time there; they are counted, and their real
// cost is measured apart. Compile and link run twice: with the label searches
// answered by their index and with the plain scans from the start of the text
// and of the code; the check looks labels up in an index of its own in both.
// Programs of 2,500 and 5,000 lines with labels and jumps in the same
// proportion show how each phase grows with the length of the text. Last, one
// whole registration runs in real time.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_wiring.h"
#include "checker/checker.h"
#include "platform/platform.h"
#include "programs/compiler.h"
#include "programs/link.h"
#include "programs/opcodes.h"
#include "programs/registration.h"
#include "programs/store.h"

namespace {

constexpr int ZEILEN = 9990;
constexpr int MARKEN = 3000;
constexpr int SPRUENGE = 6000;
// The shorter programs of the growth table.
constexpr int GROESSEN[] = {2500, 5000, ZEILEN};
constexpr size_t ZEILEN_LAENGE = 49;  // characters before the CR
constexpr int WIEDERHOLUNGEN = 3;

uint64_t takte = 0;
void ZaehlTakt() { ++takte; }

// A program of `zeilen` lines (the last is END) with `marken` labels and
// `spruenge` jumps to them, in random order.
std::string ErzeugeProgramm(int zeilen, int marken, int spruenge) {
    std::mt19937 zufall(4711);
    std::vector<int> art(static_cast<size_t>(zeilen - 1), 0);  // 0 comment, 1 label, 2 jump
    std::fill(art.begin(), art.begin() + marken, 1);
    std::fill(art.begin() + marken, art.begin() + marken + spruenge, 2);
    std::shuffle(art.begin(), art.end(), zufall);
    std::uniform_int_distribution<int> ziel(0, marken - 1);
    std::string text;
    int marke = 0;
    char zeile[64];
    for (int a : art) {
        if (a == 1) {
            std::snprintf(zeile, sizeof zeile, "$L%04d ; ", marke++);
        } else if (a == 2) {
            std::snprintf(zeile, sizeof zeile, "JMP L%04d ; ", ziel(zufall));
        } else {
            std::snprintf(zeile, sizeof zeile, "; ");
        }
        std::string z = zeile;
        z.resize(ZEILEN_LAENGE, 'x');
        text += z + "\r";
    }
    text += "END\r";
    return text;
}

double Ms(int64_t ns) { return static_cast<double>(ns) / 1e6; }

void TextInPuffer(const std::string& text) {
    std::memset(acUebertragungsPuffer, 0, sizeof acUebertragungsPuffer);
    acUebertragungsPuffer[0] = 0x02;
    std::memcpy(acUebertragungsPuffer + 1, text.data(), text.size());
    acUebertragungsPuffer[1 + text.size()] = 0x03;
}

void StoreLeeren() {
    lAnzahlProgramme = 0;
    lZeileInAnmeldung = -1;
}

// Puts the label numbers back into the jump fields of row 0's code, so the
// link pass can run again on the same code.
void Entlinken() {
    const tTVXProgramm& z = TVXProgramme[0];
    auto* pos = reinterpret_cast<uint16_t*>(ProgrammSpeicherAdresse(z.pCodeA));
    auto* ende = reinterpret_cast<uint16_t*>(ProgrammSpeicherAdresse(z.pCodeE));
    for (; pos < ende; pos += pos[1]) {
        if (pos[0] != OP_SPRUNG) continue;
        const auto distanz = static_cast<int32_t>(pos[4] | (static_cast<uint32_t>(pos[5]) << 16));
        const uint16_t* marke = pos + distanz - 4;
        pos[4] = marke[3];
        pos[5] = 0;
    }
}

struct tErgebnis {
    int64_t kopieren = INT64_MAX, pruefen = INT64_MAX, kompilieren = INT64_MAX, verlinken = INT64_MAX;
    uint64_t pausenPruefen = 0, pausenKompilieren = 0, pausenVerlinken = 0;
    std::vector<uint16_t> code;
};

tErgebnis Messen(const std::string& text, bool index) {
    tErgebnis e;
    SprungmarkenIndexVerwenden(index);
    for (int w = 0; w < WIEDERHOLUNGEN; ++w) {
        StoreLeeren();
        TextInPuffer(text);
        std::strcpy(acProgrammName, "LANG");
        std::strcpy(acProgrammTyp, "ZTX");
        int64_t t0 = MonotonNs();
        if (ProgrammAnmelden() != 0) {
            std::printf("registration of the text failed\n");
            return e;
        }
        e.kopieren = std::min(e.kopieren, MonotonNs() - t0);

        // The source state as registration sets it for a sequence program.
        const tTVXProgramm& z = TVXProgramme[0];
        pQuelltextAnfang = reinterpret_cast<const char*>(ProgrammSpeicherAdresse(z.pAsciiA));
        pQuelltextEnde = reinterpret_cast<const char*>(ProgrammSpeicherAdresse(z.pAsciiE));
        lAktuellesProgramm = 0;
        lAktuellerProgrammTyp = 0;
        bSyntaxPruefen = 1;
        takte = 0;
        t0 = MonotonNs();
        if (SyntaxPruefungProgramm() != 1) {
            std::printf("check failed:\n%s\n", acKompilerFehlerText);
            return e;
        }
        e.pruefen = std::min(e.pruefen, MonotonNs() - t0);
        e.pausenPruefen = takte;

        takte = 0;
        t0 = MonotonNs();
        if (KompiliereProgramm(0, 0) != 1) {
            std::printf("compilation failed:\n%s\n", acKompilerFehlerText);
            return e;
        }
        const int64_t gesamt = MonotonNs() - t0;
        const uint64_t pausenGesamt = takte;
        e.code.assign(reinterpret_cast<const uint16_t*>(ProgrammSpeicherAdresse(z.pCodeA)),
                      reinterpret_cast<const uint16_t*>(ProgrammSpeicherAdresse(z.pCodeE)) + 1);

        Entlinken();
        takte = 0;
        t0 = MonotonNs();
        if (KompilerEntfernungsberechnung(0) != 0) {
            std::printf("link pass failed\n");
            return e;
        }
        const int64_t link = MonotonNs() - t0;
        e.verlinken = std::min(e.verlinken, link);
        e.kompilieren = std::min(e.kompilieren, gesamt - link);
        e.pausenVerlinken = takte;
        e.pausenKompilieren = pausenGesamt - takte;
    }
    return e;
}

}  // namespace

int main() {
    BenchVerdrahten();
    std::vector<uint8_t> speicher(PROGRAMMSPEICHER_SPEICHERKARTE);
    pProgrammSpeicherAnfang = speicher.data();
    pProgrammSpeicherEnde = speicher.data() + speicher.size();
    SimulationStarten(ZaehlTakt);

    // Growth with the length of the program, label searches by index.
    std::printf("growth (best of %d, pauses not included, label searches by index)\n", WIEDERHOLUNGEN);
    std::printf("   lines  labels   jumps      check    compile       link      total   check per 1,000 lines\n");
    for (const int zeilen : GROESSEN) {
        const int marken = static_cast<int>(static_cast<int64_t>(MARKEN) * zeilen / ZEILEN);
        const tErgebnis e = Messen(ErzeugeProgramm(zeilen, marken, 2 * marken), true);
        std::printf("  %6d  %6d  %6d  %6.2f ms  %6.2f ms  %6.2f ms  %6.2f ms  %10.3f ms\n", zeilen, marken,
                    2 * marken, Ms(e.pruefen), Ms(e.kompilieren), Ms(e.verlinken),
                    Ms(e.pruefen + e.kompilieren + e.verlinken), Ms(e.pruefen) * 1000.0 / zeilen);
    }
    std::printf("\n");

    const std::string text = ErzeugeProgramm(ZEILEN, MARKEN, SPRUENGE);
    std::printf("program: %d lines, %zu bytes, %d labels, %d jumps\n\n", ZEILEN, text.size(), MARKEN, SPRUENGE);
    const tErgebnis mit = Messen(text, true);
    const tErgebnis ohne = Messen(text, false);
    SimulationBeenden();

    std::printf("phase (best of %d, pauses not included)    with index    plain scans\n", WIEDERHOLUNGEN);
    std::printf("  copy into program memory            %10.2f ms   %10.2f ms\n", Ms(mit.kopieren), Ms(ohne.kopieren));
    std::printf("  syntax check (its own label index)  %10.2f ms   %10.2f ms\n", Ms(mit.pruefen), Ms(ohne.pruefen));
    std::printf("  compile (label numbers)             %10.2f ms   %10.2f ms\n", Ms(mit.kompilieren),
                Ms(ohne.kompilieren));
    std::printf("  link pass (label records)           %10.2f ms   %10.2f ms\n", Ms(mit.verlinken), Ms(ohne.verlinken));
    std::printf("  same code words                     %s\n\n", mit.code == ohne.code ? "yes" : "NO");

    // The real cost of the mandated pauses.
    const int EINZELN = 20, GEBEN = 10000;
    int64_t t0 = MonotonNs();
    for (int i = 0; i < EINZELN; ++i) Sleep(1);
    const double msJeSchlaf = Ms(MonotonNs() - t0) / EINZELN;
    t0 = MonotonNs();
    for (int i = 0; i < GEBEN; ++i) Sleep(0);
    const double msJeAbgabe = Ms(MonotonNs() - t0) / GEBEN;
    std::printf("mandated pauses                       count     real cost\n");
    std::printf("  check: 1 ms per 1001 lines          %5" PRIu64 "  %10.2f ms\n", mit.pausenPruefen,
                static_cast<double>(mit.pausenPruefen) * msJeSchlaf);
    std::printf("  compile: 1 ms per 1001 passes       %5" PRIu64 "  %10.2f ms\n", mit.pausenKompilieren,
                static_cast<double>(mit.pausenKompilieren) * msJeSchlaf);
    std::printf("  link: a yield per record            %5" PRIu64 "  %10.2f ms\n", mit.pausenVerlinken,
                static_cast<double>(mit.pausenVerlinken) * msJeAbgabe);
    std::printf("  (one 1-ms sleep takes %.3f ms, one yield %.4f ms)\n\n", msJeSchlaf, msJeAbgabe);

    // One whole registration of the sequence program, in real time.
    SprungmarkenIndexVerwenden(true);
    StoreLeeren();
    TextInPuffer(text);
    std::strcpy(acProgrammName, "LANG");
    std::strcpy(acProgrammTyp, "ZNC");
    t0 = MonotonNs();
    const int32_t ergebnis = ProgrammAnmelden();
    std::printf("whole registration in real time (pauses included): %.2f ms, result %d\n", Ms(MonotonNs() - t0),
                ergebnis);
    return 0;
}
