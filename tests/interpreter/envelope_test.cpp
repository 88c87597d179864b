// The envelope-curve monitor end to end: the band and the sources set by a
// program through check, compile and the interpreter, the capture run cycle by
// cycle, the results read by statements, the display traces and the CSV
// export through the slot's real file worker.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "axes/axis_record.h"
#include "file_thread_start.h"
#include "interpreter/envelope.h"
#include "interpreter/system_operands.h"
#include "interpreter_fixture.h"

namespace {

// Band from X = 10: upper X + 10 and lower X - 10 up to 20, then 30 and 10 up to 30.
constexpr const char* BAND =
    "ENVELOPE1.INIT\r(10 , 20 , 0)\r(20 , 30 , 10)\r(30 , 30 , 10)\rENVELOPE1.INIT.END\r"
    "ENVELOPE1.EVENT:=VALUE.R1.R2\rENVELOPE1.VALUE:=VALUE.R3.R4\rENVELOPE1.CURVE.CLEAR\rENVELOPE1.START\r"
    "N10:=1\rEND\r";

class Huellkurven : public InterpreterTest {
protected:
    tHuellkurve& h = atHuellkurve[0];

    void SetUp() override {
        InterpreterTest::SetUp();
        InitHuellkurven();
    }
    void TearDown() override {
        InitHuellkurven();
        InterpreterTest::TearDown();
    }
    // Registers and runs a program in slot 0 until it sets N10 (or N11).
    void Ausfuehren(const char* name, const std::string& text, int32_t fertigRegister = 9) {
        ASSERT_EQ(Anmelden(name, "ZNC", text), 0) << acKompilerFehlerText;
        NRegister[fertigRegister] = 0;
        Starten(0, name);
        ASSERT_TRUE(DateiSchritteBis(
            [&] { return NRegister[fertigRegister] != 0 || lAblaufFehlernummer.load() != 0; },
            [] { AblaufInterpreterSchritt(); }));
        ASSERT_EQ(lAblaufFehlernummer.load(), 0);
    }
    // One cycle with X = x and Y = y.
    void Zyklus(float x, float y) {
        RRegister[0] = x;
        RRegister[2] = y;
        HuellkurvenZyklus();
    }
    void Band(float delta = 1.0f) {
        RRegister[1] = delta;
        RRegister[3] = 1.0f;
        Ausfuehren("BAND", BAND);
    }
};

TEST_F(Huellkurven, TheBandIsCompiledIntoSegments) {
    Band();
    EXPECT_EQ(h.lAnzahlHuellkurvenSegmente.load(), 2);
    EXPECT_EQ(h.bPositiveEventRichtung.load(), 1);
    EXPECT_EQ(h.atSegment[0].fXEventPositionAnfang, 10.0f);
    EXPECT_EQ(h.atSegment[0].Max.fSteigung, 1.0f);
    EXPECT_EQ(h.atSegment[0].Max.fVerschiebung, 10.0f);
    EXPECT_EQ(h.atSegment[0].Min.fSteigung, 1.0f);
    EXPECT_EQ(h.atSegment[0].Min.fVerschiebung, -10.0f);
    EXPECT_EQ(h.atSegment[1].Max.fVerschiebung, 30.0f);
    EXPECT_EQ(h.lStatus.load(), HUELLKURVE_BEREIT);
    EXPECT_EQ(h.bErfasseUndBearbeite.load(), 1);
}

TEST_F(Huellkurven, CaptureFromTheBandStartOnTheDeltaGrid) {
    Band();
    Zyklus(9.0f, 19.0f);
    Zyklus(10.0f, 20.0f);
    EXPECT_EQ(h.lAnzahlMesswertpunkte.load(), 0);  // at or below the start: nothing
    Zyklus(10.5f, 20.5f);                        // the first cycle above: a point
    EXPECT_EQ(h.lStatus.load(), HUELLKURVE_ERFASSEN);
    ASSERT_EQ(h.lAnzahlMesswertpunkte.load(), 1);
    EXPECT_EQ(h.Messwert[0].X.load(), 10.5f);
    EXPECT_EQ(h.Messwert[0].Ymax.load(), 20.5f);
    EXPECT_EQ(h.Messwert[0].OK.load(), 1);  // exactly on the upper line: inside
    Zyklus(10.9f, 20.0f);
    EXPECT_EQ(h.lAnzahlMesswertpunkte.load(), 1);  // the next at 10 + delta
    Zyklus(11.0f, 1.0f);                         // exactly on the lower line
    ASSERT_EQ(h.lAnzahlMesswertpunkte.load(), 2);
    EXPECT_EQ(h.Messwert[1].OK.load(), 1);
    EXPECT_EQ(h.bErgebnisOK.load(), 1);

    // Excesses above by 1.0, then 3.0, then 3.0 again.
    Zyklus(12.0f, 23.0f);
    Zyklus(13.0f, 26.0f);
    Zyklus(14.0f, 27.0f);
    EXPECT_EQ(h.bErgebnisOK.load(), 0);
    EXPECT_EQ(h.bErgebnisMaxUeberschritten.load(), 1);
    EXPECT_EQ(h.bErgebnisMinUnterschritten.load(), 0);
    EXPECT_EQ(h.fYMaxGroessteAbweichung.load(), 3.0f);
    EXPECT_EQ(h.lIndexMaxGroessteAbweichung.load(), 3);
    Zyklus(15.0f, 0.0f);  // 5 below
    EXPECT_EQ(h.lIndexMinGroessteAbweichung.load(), 5);

    // The results through statements and system operands.
    Ausfuehren("LESEN",
               "N1:=ENVELOPE1.RESULT.MAX\rN2:=ENVELOPE1.RESULT.MIN\rN3:=ENVELOPE1.CURVE.COUNT\r"
               "M1:=ENVELOPE1.RESULT.OK\rN5:=0\rR6:=ENVELOPE1.CURVE.N5.EVENT\rN5:=10001\r"
               "R7:=ENVELOPE1.CURVE.N5.VALUE\rN5:=2\rR8:=ENVELOPE1.CURVE.N5.EVENT\rN10:=1\rEND\r");
    EXPECT_EQ(NRegister[0], 4);
    EXPECT_EQ(NRegister[1], 6);
    EXPECT_EQ(NRegister[2], 6);
    EXPECT_EQ(Merker[0] & 1, 0);
    EXPECT_EQ(RRegister[5], 0.0f);
    EXPECT_EQ(RRegister[6], 0.0f);
    EXPECT_EQ(RRegister[7], 11.0f);
    EXPECT_EQ(SysOpHuellkurvenNWert(0, 0), 6u);
    EXPECT_EQ(SysOpHuellkurvenRWert(0, 1), 5.0f);
    EXPECT_EQ(SysOpHuellkurvenErgebnis(0, 1), 1);

    // Past the last segment's end the capture is finished.
    Zyklus(31.0f, 20.0f);
    EXPECT_EQ(h.lStatus.load(), HUELLKURVE_ERFASSEN);  // first the second segment
    Zyklus(31.0f, 20.0f);
    EXPECT_EQ(h.lStatus.load(), HUELLKURVE_FERTIG);
}

// X from an axis moving up: its actual position in user units (increments
// from the drive divided by the scaling).
TEST_F(Huellkurven, XFromTheActualPositionOfAnAxis) {
    AchsData& a = atA[0];
    const int32_t typ = a.lAntriebstyp.load();
    const float skalierung = a.fSkalierung.load();
    const float offset = a.fPositionsOffset.load();
    a.lAntriebstyp = 11;
    a.fSkalierung = 10.0f;
    a.fPositionsOffset = 0.0f;
    Band();
    h.lEventType = 1;
    h.lEventNummer = 0;
    for (int32_t inkremente : {90, 100, 101, 105, 110}) {
        a.lKVLIstPosition = inkremente;
        RRegister[2] = 15.0f;
        HuellkurvenZyklus();
    }
    ASSERT_EQ(h.lAnzahlMesswertpunkte.load(), 2);  // at 10.1 and at 11.0
    EXPECT_FLOAT_EQ(h.Messwert[0].X.load(), 10.1f);
    EXPECT_FLOAT_EQ(h.Messwert[1].X.load(), 11.0f);
    a.lKVLIstPosition = 0;
    a.lAntriebstyp = typ;
    a.fSkalierung = skalierung;
    a.fPositionsOffset = offset;
}

// A band with vertical steps (two points at the same X) is compiled and
// monitored: the step's segment has no width, its lines are level and span
// both points, and every limit the capture evaluates is a finite number.
TEST_F(Huellkurven, AVerticalStepInTheBandIsCompiledAndMonitored) {
    struct Punkt {
        float x, y;
        int32_t anzahl;  // points stored after this cycle
        float ymax, ymin;
        uint8_t ok;
    };
    const struct {
        const char* band;
        uint8_t richtung;
        std::vector<Punkt> zyklen;
    } faelle[] = {
        // Up to X = 20 the band is 0..20, from there 30..40.
        {"(10 , 20 , 0)\r(20 , 20 , 0)\r(20 , 40 , 30)\r(30 , 40 , 30)\r",
         1,
         {{10.5f, 10.0f, 1, 20.0f, 0.0f, 1},
          {20.0f, 15.0f, 2, 20.0f, 0.0f, 1},  // on the step's X: still the first segment
          {21.0f, 35.0f, 2, 0, 0, 0},         // into the step's segment: nothing stored
          {21.5f, 35.0f, 3, 40.0f, 30.0f, 1},
          {22.5f, 15.0f, 4, 40.0f, 30.0f, 0}}},
        // A step at the start: the band rises from 0..5 to 10..20 at X = 10;
        // X increases along it although the first two points share their X.
        {"(10 , 5 , 0)\r(10 , 20 , 10)\r(30 , 20 , 10)\r",
         1,
         {{9.0f, 15.0f, 0, 0, 0, 0},
          {10.5f, 15.0f, 1, 20.0f, 0.0f, 1},  // stored in the step's segment: both levels
          {11.5f, 5.0f, 2, 20.0f, 10.0f, 0}}},
        // Falling X with a step in the middle.
        {"(30 , 20 , 10)\r(20 , 20 , 10)\r(20 , 10 , 0)\r(10 , 10 , 0)\r",
         0,
         {{29.5f, 15.0f, 1, 20.0f, 10.0f, 1},
          {19.0f, 15.0f, 1, 0, 0, 0},
          {18.0f, 5.0f, 2, 10.0f, 0.0f, 1}}},
    };
    int fall = 0;
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.band);
        InitHuellkurven();
        RRegister[1] = 1.0f;
        RRegister[3] = 1.0f;
        const std::string name = "STUFE" + std::to_string(++fall);
        Ausfuehren(name.c_str(), std::string("ENVELOPE1.INIT\r") + f.band +
                                "ENVELOPE1.INIT.END\rENVELOPE1.EVENT:=VALUE.R1.R2\rENVELOPE1.VALUE:=VALUE.R3.R4\r"
                                "ENVELOPE1.CURVE.CLEAR\rENVELOPE1.START\rN10:=1\rEND\r");
        EXPECT_EQ(h.bPositiveEventRichtung.load(), f.richtung);
        for (int32_t i = 0; i < h.lAnzahlHuellkurvenSegmente.load(); ++i) {
            const tHuellkurvenSegment& s = h.atSegment[i];
            for (float v : {s.Max.fSteigung, s.Max.fVerschiebung, s.Min.fSteigung, s.Min.fVerschiebung})
                EXPECT_TRUE(std::isfinite(v)) << "segment " << i;
        }
        for (const Punkt& z : f.zyklen) {
            Zyklus(z.x, z.y);
            ASSERT_EQ(h.lAnzahlMesswertpunkte.load(), z.anzahl) << "X " << z.x;
            if (z.ymax == 0 && z.ymin == 0) continue;  // nothing stored in this cycle
            const tMesswert& m = h.Messwert[z.anzahl - 1];
            EXPECT_EQ(m.X.load(), z.x);
            EXPECT_EQ(m.Ymax.load(), z.ymax) << "X " << z.x;
            EXPECT_EQ(m.Ymin.load(), z.ymin) << "X " << z.x;
            EXPECT_EQ(m.OK.load(), z.ok) << "X " << z.x;
        }
    }
}

TEST_F(Huellkurven, TenThousandPointsFinishTheCapture) {
    RRegister[1] = 1.0f;
    RRegister[3] = 1.0f;
    Ausfuehren("LANG",
               "ENVELOPE1.INIT\r(0 , 10 , 0)\r(100000 , 10 , 0)\rENVELOPE1.INIT.END\r"
               "ENVELOPE1.EVENT:=VALUE.R1.R2\rENVELOPE1.VALUE:=VALUE.R3.R4\rENVELOPE1.CURVE.CLEAR\r"
               "ENVELOPE1.START\rN10:=1\rEND\r");
    for (int i = 1; i <= 10000; ++i) Zyklus(static_cast<float>(i), 5.0f);
    EXPECT_EQ(h.lAnzahlMesswertpunkte.load(), 10000);
    Zyklus(10001.0f, 5.0f);
    EXPECT_EQ(h.lStatus.load(), HUELLKURVE_FERTIG);
    EXPECT_EQ(h.lAnzahlMesswertpunkte.load(), 10000);
}

TEST_F(Huellkurven, DisplayTraces) {
    struct Fall {
        int32_t punkte;
        int32_t spaltenJePunkt;  // 0: points averaged in pairs
        int32_t belegt;          // columns filled
    };
    for (const Fall& f : {Fall{95, 1, 95}, Fall{63, 3, 189}, Fall{380, 0, 190}, Fall{190, 1, 190}}) {
        HuellkurveLoeschen(0);
        h.lAnzahlMesswertpunkte = f.punkte;
        for (int i = 0; i < f.punkte; ++i) {
            h.Messwert[i].Ymax = 210.0f;
            h.Messwert[i].Ymin = 0.0f;
            h.Messwert[i].Y = static_cast<float>(i % 2 == 0 ? 0 : 210);
        }
        VerzeichnisLeeren();
        Ausfuehren("ZEIGEN", "ENVELOPE1.SCALE.VADUV70\rN10:=1\rEND\r");
        SCOPED_TRACE(f.punkte);
        EXPECT_EQ(h.acAnzeigeKurve[0][0].load(), 215);
        EXPECT_EQ(h.acAnzeigeKurve[2][0].load(), 5);
        for (int s = 0; s < 190; ++s) {
            const uint8_t y = h.acAnzeigeKurve[1][s].load();
            if (s >= f.belegt) {
                for (int k = 0; k < 4; ++k) EXPECT_EQ(h.acAnzeigeKurve[k][s].load(), 0) << s;
                continue;
            }
            if (f.spaltenJePunkt == 0) {
                EXPECT_EQ(y, 110) << s;  // (5 + 215) / 2
            } else {
                EXPECT_EQ(y, (s / f.spaltenJePunkt) % 2 == 0 ? 5 : 215) << s;
            }
            EXPECT_EQ(h.acAnzeigeKurve[3][s].load(), y + 1) << s;
        }
    }
    // All values equal: flat traces, no fault.
    HuellkurveLoeschen(0);
    h.lAnzahlMesswertpunkte = 3;
    for (int i = 0; i < 3; ++i) {
        h.Messwert[i].Ymax = 7.0f;
        h.Messwert[i].Y = 7.0f;
        h.Messwert[i].Ymin = 7.0f;
    }
    VerzeichnisLeeren();
    Ausfuehren("ZEIGEN", "ENVELOPE1.SCALE.VADUV70\rN10:=1\rEND\r");
    EXPECT_EQ(h.acAnzeigeKurve[1][0].load(), 5);
}

class HuellkurvenCsv : public Huellkurven {
protected:
    void SetUp() override {
        Huellkurven::SetUp();
        DateiThreadBereit();
        std::strcpy(HoleStringVariable(1), "KURVE.CSV");
    }
    std::string Datei() const {
        std::ifstream f(ordner + "/HardDisk/KURVE.CSV", std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
};

constexpr const char* EXPORT =
    "FILE.USB.CREATE.S1.ERR\rFILE.USB.WRITELN.ENVELOPE1.ERR\rFILE.USB.CLOSE\rN10:=1\rEND\r"
    "$ERR\rN2:=FILE.ERROR\rFILE.USB.CLOSE\rN10:=2\rEND\r";

TEST_F(HuellkurvenCsv, PointsAsLinesWithADecimalComma) {
    h.lAnzahlMesswertpunkte = 2;
    h.Messwert[0].X = 1.5f;
    h.Messwert[0].Ymin = 0.25f;
    h.Messwert[0].Y = 1.0f;
    h.Messwert[0].Ymax = 2.0f;
    h.Messwert[0].OK = 1;
    h.Messwert[1].X = -3.0f;
    h.Messwert[1].Ymin = 0.0f;
    h.Messwert[1].Y = 12345.125f;
    h.Messwert[1].Ymax = 1.0f;
    h.Messwert[1].OK = 0;
    Ausfuehren("EXPORT", EXPORT);
    EXPECT_EQ(NRegister[9], 1) << NRegister[1];
    EXPECT_EQ(Datei(),
              "1,500000;0,250000;1,000000;0,000000;2,000000;1\r\n"
              "-3,000000;0,000000;12345,125000;0,000000;1,000000;0\r\n");
}

TEST_F(HuellkurvenCsv, ManyPointsGoInChunksAndNoneGoesOnAtOnce) {
    h.lAnzahlMesswertpunkte = 500;
    for (int i = 0; i < 500; ++i) {
        h.Messwert[i].X = static_cast<float>(i);
        h.Messwert[i].Ymin = -1e30f;  // long texts: a chunk never overruns its buffer
        h.Messwert[i].Y = 0.0f;
        h.Messwert[i].Ymax = 1e30f;
        h.Messwert[i].OK = 1;
    }
    Ausfuehren("EXPORT", EXPORT);
    EXPECT_EQ(NRegister[9], 1) << NRegister[1];
    const std::string text = Datei();
    size_t zeilen = 0;
    for (size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", p + 2)) ++zeilen;
    EXPECT_EQ(zeilen, 500u);
    EXPECT_EQ(text.find('.'), std::string::npos);

    h.lAnzahlMesswertpunkte = 0;
    ASSERT_EQ(Anmelden("LEER", "ZNC", "FILE.USB.WRITELN.ENVELOPE1.ERR\rN10:=1\rEND\r$ERR\rN10:=2\rEND\r"), 0);
    NRegister[9] = 0;
    Starten(0, "LEER");
    AblaufInterpreterSchritt();  // 698
    AblaufInterpreterSchritt();  // 699 goes on at once
    EXPECT_EQ(Ip(0, "LEER"), 16);
}

TEST_F(HuellkurvenCsv, WithoutAnOpenFileTheExportFails) {
    h.lAnzahlMesswertpunkte = 1;
    Ausfuehren("OHNE", "FILE.USB.WRITELN.ENVELOPE1.ERR\rN10:=1\rEND\r$ERR\rN2:=FILE.ERROR\rN10:=2\rEND\r");
    EXPECT_EQ(NRegister[9], 2);
    EXPECT_NE(NRegister[1], 0);
}

}  // namespace
