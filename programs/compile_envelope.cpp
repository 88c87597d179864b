// Compile handlers of the envelope-curve statements. The band's point list is
// turned into straight segments with the slope and intercept of both limit
// lines, so the monitor evaluates each limit as slope x X + intercept.
#include <algorithm>
#include <cstring>

#include "checker/checker.h"
#include "checker/readers.h"
#include "programs/compile_axes.h"
#include "programs/compile_handlers.h"
#include "programs/compiler.h"
#include "programs/opcodes.h"

namespace {

// The monitor's segment table holds 100 segments: 101 points.
constexpr int32_t MAX_SEGMENTE = 100;

struct tPunkt {
    float x, ymax, ymin;
};

void UeberspringeZeile() {
    while (*pcKompilerQuelle != 0 && *pcKompilerQuelle != '\r') ++pcKompilerQuelle;
    if (*pcKompilerQuelle == '\r') ++pcKompilerQuelle;
    ++wKompilerZeile;
}

void Trenner() {
    while (*pcKompilerQuelle == ' ' || *pcKompilerQuelle == ',' || *pcKompilerQuelle == '\t') ++pcKompilerQuelle;
}

bool LiesHuellkurvenPunkt(tPunkt* p) {
    while (*pcKompilerQuelle == ' ' || *pcKompilerQuelle == '\t') ++pcKompilerQuelle;
    if (*pcKompilerQuelle != '(') {
        lKompilerFehler = KF_ENVELOPE_ZEILE;
        return false;
    }
    ++pcKompilerQuelle;
    Trenner();
    p->x = HoleRealZahl();
    Trenner();
    p->ymax = HoleRealZahl();
    Trenner();
    p->ymin = HoleRealZahl();
    UeberspringeZeile();
    return true;
}

// Segment from p to q: the start and end X, then slope and intercept of the
// upper and of the lower line. Two points at the same X are a vertical step of
// the band: its segment has no width and no slope, so both lines are level
// (slope 0) and the band at that X spans both points, from the lower of their
// lower limits to the higher of their upper limits.
void SchreibeSegment(const tPunkt& p, const tPunkt& q) {
    const float dx = q.x - p.x;
    SchreibeReal(p.x);
    SchreibeReal(q.x);
    if (dx == 0.0f) {
        SchreibeReal(0.0f);
        SchreibeReal(std::max(p.ymax, q.ymax));
        SchreibeReal(0.0f);
        SchreibeReal(std::min(p.ymin, q.ymin));
        return;
    }
    SchreibeReal((q.ymax - p.ymax) / dx);
    SchreibeReal((p.ymax * q.x - q.ymax * p.x) / dx);
    SchreibeReal((q.ymin - p.ymin) / dx);
    SchreibeReal((p.ymin * q.x - q.ymin * p.x) / dx);
}

bool EndZeile() { return VergleicheText("ENVELOPE1.INIT.END") || VergleicheText("ENVELOPE2.INIT.END"); }

void Kompiliere_ENVELOPE_INIT(uint16_t e) {
    uint16_t* kopf = pwKompilerCode;
    SchreibeKopf(OP_ENVELOPE_SEGMENTE, 8);
    SchreibeWort(e);
    SchreibeWort(0);  // segment count
    SchreibeWort(0);  // direction
    SchreibeWort(0);
    SchreibeWort(0);
    UeberspringeZeile();
    tPunkt p{}, q{};
    if (!LiesHuellkurvenPunkt(&p) || !LiesHuellkurvenPunkt(&q)) return;
    // The direction of X along the band: a step at the start has none, so
    // the first two points with different X decide.
    bool richtungOffen = true;
    for (;;) {
        if (richtungOffen) {
            kopf[5] = q.x > p.x ? 1 : 0;
            richtungOffen = q.x == p.x;
        }
        if (kopf[4] >= MAX_SEGMENTE) {
            lKompilerFehler = KF_ENVELOPE_ZEILE;
            return;
        }
        // The segment must fit below the compiler's limit of program memory.
        if (reinterpret_cast<const uint8_t*>(pwKompilerCode + 12) >= pKompilerGrenze) {
            lKompilerFehler = KF_ZU_WENIG_SPEICHER;
            return;
        }
        SchreibeSegment(p, q);
        ++kopf[4];
        p = q;
        if (EndZeile()) {
            pcKompilerQuelle += 18;
            break;
        }
        if (!LiesHuellkurvenPunkt(&q)) return;
    }
    kopf[1] = static_cast<uint16_t>(8 + 12 * kopf[4]);
}

uint16_t Register() { return static_cast<uint16_t>(HoleRegisterNummer() - 1); }

void Quelle(uint16_t opcode, uint16_t e, bool event) {
    uint16_t art = 0;
    if (UeberspringeText("AXE.A")) {
        art = 1;
    } else if (!event && UeberspringeText("VALUE.SR")) {
        art = 3;
    } else if (UeberspringeText("VALUE.AD")) {
        art = 2;
    } else if (UeberspringeText("VALUE.R")) {
        art = 4;
    } else if (event && UeberspringeText("TIME.N")) {
        art = 3;
    } else {
        lKompilerFehler = KF_UNBEKANNTER_BEFEHL;
        return;
    }
    const uint16_t a = Register();
    uint16_t b = a;
    if (!(event && art == 3)) {
        pcKompilerQuelle += 2;
        b = Register();
    }
    SchreibeKopf(opcode, 8);
    SchreibeWort(e);
    SchreibeWort(art);
    SchreibeWort(a);
    SchreibeWort(b);
    SchreibeWort(0);
}

void Offset(uint16_t opcode, uint16_t e) {
    const uint16_t r = Register();
    SchreibeKopf(opcode, 6);
    SchreibeWort(e);
    SchreibeWort(r);
    SchreibeWort(0);
}

void Kompiliere_ENVELOPE_Befehl(uint16_t opcode, uint16_t e) {
    SchreibeKopf(opcode, 4);
    SchreibeWort(e);
}

void Kompiliere_ENVELOPE_EVENT(uint16_t e) { Quelle(OP_ENVELOPE_X_QUELLE, e, true); }
void Kompiliere_ENVELOPE_VALUE(uint16_t e) { Quelle(OP_ENVELOPE_Y_QUELLE, e, false); }
void Kompiliere_ENVELOPE_EVENT_OFFSET(uint16_t e) { Offset(OP_ENVELOPE_EVENT_OFFSET, e); }
void Kompiliere_ENVELOPE_VALUE_OFFSET(uint16_t e) { Offset(OP_ENVELOPE_VALUE_OFFSET, e); }
void Kompiliere_ENVELOPE_CURVE_CLEAR(uint16_t e) { Kompiliere_ENVELOPE_Befehl(OP_ENVELOPE_LOESCHEN, e); }

void Kompiliere_ENVELOPE_SCALE(uint16_t e) {
    Kompiliere_ENVELOPE_Befehl(OP_ENVELOPE_ANZEIGE_LOESCHEN, e);
    Kompiliere_ENVELOPE_Befehl(OP_ENVELOPE_ANZEIGE_SKALIEREN, e);
    Kompiliere_ENVELOPE_Befehl(OP_ENVELOPE_ANZEIGE_VERDICHTEN, e);
}

}  // namespace

void Kompiliere_ENVELOPE() {
    pcKompilerQuelle = pcBefehlsEnde;
    const auto e = static_cast<uint16_t>(HoleRegisterNummer() - 1);
    ++pcKompilerQuelle;
    if (UeberspringeText("INIT")) {
        Kompiliere_ENVELOPE_INIT(e);
    } else if (UeberspringeText("EVENT.OFFSET:=R")) {
        Kompiliere_ENVELOPE_EVENT_OFFSET(e);
    } else if (UeberspringeText("EVENT:=")) {
        Kompiliere_ENVELOPE_EVENT(e);
    } else if (UeberspringeText("VALUE.OFFSET:=R")) {
        Kompiliere_ENVELOPE_VALUE_OFFSET(e);
    } else if (UeberspringeText("VALUE:=")) {
        Kompiliere_ENVELOPE_VALUE(e);
    } else if (UeberspringeText("CURVE.CLEAR")) {
        Kompiliere_ENVELOPE_CURVE_CLEAR(e);
    } else if (UeberspringeText("START")) {
        Kompiliere_ENVELOPE_Befehl(OP_ENVELOPE_START, e);
    } else if (UeberspringeText("STOP")) {
        Kompiliere_ENVELOPE_Befehl(OP_ENVELOPE_STOP, e);
    } else if (UeberspringeText("SCALE.VADUV70")) {
        Kompiliere_ENVELOPE_SCALE(e);
    }
}
