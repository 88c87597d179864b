// The compile handlers of the envelope statements: the segments of a point
// list with their slopes and intercepts, the sources, and the refused lists.
#include <cstring>
#include <string>
#include <vector>

#include "compile_fixture.h"

namespace {

using namespace codeworte;

class HuellkurvenKompiler : public ProgrammSpeicherTest {
protected:
    // Compiles the text (END appended) as a checked program: its code words
    // without END and the terminating word; empty on failure.
    W Kompilieren(const std::string& text) {
        SpeicherZuruecksetzen();
        if (Anmelden("P", "ZNC", text + "END\r") != 0) return {};
        W code = Code(SucheProgrammIndex("P"));
        code.resize(code.size() - 5);
        return code;
    }
};

TEST_F(HuellkurvenKompiler, PointsBecomeSegments) {
    const W code = Kompilieren("ENVELOPE1.INIT\r(0 , 10 , 5)\r  (10 , 20 , 5)\r(20 , 20 , 0)\rENVELOPE1.INIT.END\r");
    ASSERT_EQ(code.size(), 32u) << acKompilerFehlerText;
    EXPECT_EQ(W(code.begin(), code.begin() + 6), (W{682, 32, 1, 0, 2, 1}));
    EXPECT_EQ(W(code.begin() + 8, code.begin() + 20), F(0) + F(10) + F(1) + F(10) + F(0) + F(5));
    EXPECT_EQ(W(code.begin() + 20, code.begin() + 32), F(10) + F(20) + F(0) + F(20) + F(-0.5f) + F(10));

    // Falling X: direction 0, the same lines.
    const W fallend = Kompilieren("ENVELOPE2.INIT\r(10 , 20 , 5)\r(0 , 10 , 5)\rENVELOPE1.INIT.END\r");
    ASSERT_EQ(fallend.size(), 20u) << acKompilerFehlerText;
    EXPECT_EQ(W(fallend.begin(), fallend.begin() + 6), (W{682, 20, 1, 1, 1, 0}));
    for (auto [wort, wert] : {std::pair{12, 1.0f}, {14, 10.0f}, {16, 0.0f}, {18, 5.0f}}) {
        const uint32_t bits = fallend[wort] | (uint32_t{fallend[wort + 1]} << 16);
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        EXPECT_EQ(f, wert) << wort;  // a falling 0 slope is -0.0, equal to 0.0
    }
}

// Two points at the same X are a vertical step: a segment of no width whose
// lines are level and span both points. A step at the start leaves the
// direction to the first two points with different X.
TEST_F(HuellkurvenKompiler, PointsWithTheSameXAreAVerticalStep) {
    const struct {
        const char* punkte;
        uint16_t richtung;
        std::vector<W> segmente;
    } faelle[] = {
        {"(0 , 10 , 5)\r(10 , 10 , 5)\r(10 , 20 , 0)\r(20 , 20 , 0)\r", 1,
         {F(0) + F(10) + F(0) + F(10) + F(0) + F(5), F(10) + F(10) + F(0) + F(20) + F(0) + F(0),
          F(10) + F(20) + F(0) + F(20) + F(0) + F(0)}},
        {"(10 , 20 , 5)\r(10 , 30 , 15)\r(20 , 30 , 15)\r", 1,
         {F(10) + F(10) + F(0) + F(30) + F(0) + F(5), F(10) + F(20) + F(0) + F(30) + F(0) + F(15)}},
        {"(20 , 30 , 15)\r(20 , 20 , 5)\r(10 , 20 , 5)\r", 0,
         {F(20) + F(20) + F(0) + F(30) + F(0) + F(5), F(20) + F(10) + F(-0.0f) + F(20) + F(-0.0f) + F(5)}},
        {"(5 , 1 , 0)\r(5 , 2 , 0)\r", 0, {F(5) + F(5) + F(0) + F(2) + F(0) + F(0)}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.punkte);
        const W code = Kompilieren(std::string("ENVELOPE1.INIT\r") + f.punkte + "ENVELOPE1.INIT.END\r");
        const auto n = static_cast<uint16_t>(f.segmente.size());
        ASSERT_EQ(code.size(), 8u + 12 * n) << acKompilerFehlerText;
        EXPECT_EQ(W(code.begin(), code.begin() + 6), (W{682, static_cast<uint16_t>(8 + 12 * n), 1, 0, n, f.richtung}));
        for (size_t i = 0; i < f.segmente.size(); ++i)
            EXPECT_EQ(W(code.begin() + 8 + 12 * static_cast<long>(i), code.begin() + 20 + 12 * static_cast<long>(i)),
                      f.segmente[i])
                << "segment " << i;
    }
}

TEST_F(HuellkurvenKompiler, OtherStatements) {
    EXPECT_EQ(Kompilieren("ENVELOPE1.EVENT:=VALUE.R2.R3\r"), (W{683, 8, 1, 0, 4, 1, 2, 0}));
    EXPECT_EQ(Kompilieren("ENVELOPE2.EVENT:=TIME.N5\r"), (W{683, 8, 1, 1, 3, 4, 4, 0}));
    EXPECT_EQ(Kompilieren("ENVELOPE1.EVENT:=VALUE.AD3.N4\r"), (W{683, 8, 1, 0, 2, 2, 3, 0}));
    EXPECT_EQ(Kompilieren("ENVELOPE1.VALUE:=VALUE.SR7.R1\r"), (W{685, 8, 1, 0, 3, 6, 0, 0}));
    EXPECT_EQ(Kompilieren("ENVELOPE1.VALUE:=VALUE.R7.R1\r"), (W{685, 8, 1, 0, 4, 6, 0, 0}));
    EXPECT_EQ(Kompilieren("ENVELOPE1.EVENT.OFFSET:=R9\r"), (W{684, 6, 1, 0, 8, 0}));
    EXPECT_EQ(Kompilieren("ENVELOPE2.VALUE.OFFSET:=R9\r"), (W{686, 6, 1, 1, 8, 0}));
    EXPECT_EQ(Kompilieren("ENVELOPE1.CURVE.CLEAR\rENVELOPE1.START\rENVELOPE1.STOP\r"),
              (W{687, 4, 1, 0, 688, 4, 2, 0, 689, 4, 3, 0}));
    EXPECT_EQ(Kompilieren("ENVELOPE2.SCALE.VADUV70\r"), (W{700, 4, 1, 1, 701, 4, 1, 1, 702, 4, 1, 1}));
}

TEST_F(HuellkurvenKompiler, RefusedPointLists) {
    std::string lang = "ENVELOPE1.INIT\r";
    for (int i = 0; i < 102; ++i) lang += "(" + std::to_string(i) + " , 1 , 0)\r";
    lang += "ENVELOPE1.INIT.END\r";
    for (const std::string& text : {std::string("ENVELOPE1.INIT\r(0 , 1 , 0)\rENVELOPE1.INIT.END\r"), lang}) {
        EXPECT_EQ(Kompilieren(text), W{});
        EXPECT_EQ(lKompilerFehler, KF_ENVELOPE_ZEILE) << acKompilerFehlerText;
    }
    std::string genau = "ENVELOPE1.INIT\r";
    for (int i = 0; i < 101; ++i) genau += "(" + std::to_string(i) + " , 1 , 0)\r";
    genau += "ENVELOPE1.INIT.END\r";
    EXPECT_EQ(Kompilieren(genau).size(), 8u + 12 * 100) << acKompilerFehlerText;
}

}  // namespace
