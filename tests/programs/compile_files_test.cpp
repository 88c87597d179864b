// The compile handlers of the user-file, text-program, message-history and
// console statements: the words each form compiles to, with the label fields
// linked to their distances.
#include "compile_fixture.h"

namespace {

using namespace codeworte;

class DateiKompilerTest : public ProgrammSpeicherTest {
protected:
    // Compiles the statement on line 1, followed by the label $F on line 2 and
    // END: the words of the statement (the label record and END cut off).
    W Kompilieren(const std::string& zeile) {
        SpeicherZuruecksetzen();
        if (Anmelden("P", "ZTX", zeile + "\r$F\rEND\r") != 0) {
            ADD_FAILURE() << "registration of " << zeile;
            return {};
        }
        pQuelltextEnde = reinterpret_cast<const char*>(ProgrammSpeicherAdresse(TVXProgramme[0].pAsciiE));
        lAktuellerProgrammTyp = 0;
        lKompilerFehler = 0;
        if (KompiliereProgramm(0, 0) != 1) return {};
        W code = Code(0);
        // Behind the statement: the label record and END (4 + 5 words with the end word).
        size_t n = 0;
        while (n < code.size() && code[n] != 12) n += code[n + 1];
        code.resize(n);
        return code;
    }
};

TEST_F(DateiKompilerTest, FileStatements) {
    // The label lies behind its own record of 4 words: a jump lands on the
    // statement after it. Words the records do not use are 0.
    W c = Kompilieren("FILE.USB.CREATE.S3.F");
    ASSERT_EQ(c.size(), 24u) << acKompilerFehlerText;
    EXPECT_EQ(W(c.begin(), c.begin() + 8), (W{673, 8, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(W(c.begin() + 8, c.begin() + 11), (W{652, 8, 1}));
    EXPECT_EQ(W(c.begin() + 12, c.begin() + 15), L(20) + W{3});  // the label 20 words ahead
    EXPECT_EQ(W(c.begin() + 16, c.begin() + 19), (W{653, 8, 1}));
    EXPECT_EQ(W(c.begin() + 20, c.begin() + 22), L(12));

    c = Kompilieren("FILE.USB.COPY.S1.S2.F");
    ASSERT_EQ(c.size(), 24u);
    EXPECT_EQ(c[0], 673);
    EXPECT_EQ(W(c.begin() + 8, c.begin() + 16), (W{662, 8, 1, c[11]} + L(20) + W{1, 2}));
    EXPECT_EQ(c[16], 663);

    c = Kompilieren("FILE.USB.CLOSE");
    ASSERT_EQ(c.size(), 8u);
    EXPECT_EQ(W(c.begin(), c.begin() + 3), (W{656, 8, 1}));

    for (auto [text, op] : {std::pair{"FILE.USB.OPEN.S0.F", 654}, {"FILE.USB.OPENREAD.S0.F", 714}}) {
        c = Kompilieren(text);
        ASSERT_EQ(c.size(), 24u) << text;
        EXPECT_EQ(c[8], op) << text;
        EXPECT_EQ(c[16], op + 1) << text;
    }
    for (auto [text, op] : {std::pair{"FILE.USB.WRITE.S7.F", 658}, {"FILE.USB.WRITELN.S7.F", 660}}) {
        c = Kompilieren(text);
        ASSERT_EQ(c.size(), 16u) << text;
        EXPECT_EQ(W(c.begin(), c.begin() + 3), (W{static_cast<uint16_t>(op), 8, 1})) << text;
        EXPECT_EQ(W(c.begin() + 4, c.begin() + 7), L(20) + W{7}) << text;
        EXPECT_EQ(c[8], op + 1) << text;
        EXPECT_EQ(W(c.begin() + 12, c.begin() + 14), L(12)) << text;
    }
    c = Kompilieren("FILE.USB.WRITELN.ENVELOPE2.F");
    ASSERT_EQ(c.size(), 16u);
    EXPECT_EQ(W(c.begin(), c.begin() + 6), (W{698, 8, 1, 1} + L(20)));
    EXPECT_EQ(W(c.begin() + 8, c.begin() + 14), (W{699, 8, 1, 1} + L(12)));
}

TEST_F(DateiKompilerTest, TextProgramStatements) {
    EXPECT_EQ(Kompilieren("G170.N1.N2.N3.textfile"), (W{278, 16, 1, 0, 1, 2} + T("TEXTFILE", 20)));
    EXPECT_EQ(Kompilieren("G171.N1.N2.N3.TEXTFILE"), (W{312, 16, 1, 0, 1, 2} + T("TEXTFILE", 20) + W{524, 4, 1, 0}));
    EXPECT_EQ(Kompilieren("G170.N1.N2.N3.S0"), (W{503, 8, 1, 0, 1, 2, 0, 0}));
    EXPECT_EQ(Kompilieren("G171.N!1.NL2.N3.S5"), (W{504, 8, 1, 0x2000, 0x6001, 2, 5, 0, 524, 4, 1, 0}));
    EXPECT_EQ(Kompilieren("G172.N5.S2.S3"), (W{505, 6, 1, 4, 2, 3}));
    EXPECT_EQ(Kompilieren("G172.10.S0.NAME"), (W{314, 16, 1, K + 10, 0} + T("NAME", 20) + W{0}));
    EXPECT_EQ(Kompilieren("G173.10.S1.NAME"), (W{315, 16, 1, K + 10, 1} + T("NAME", 20) + W{0, 524, 4, 1, 0}));
    EXPECT_EQ(Kompilieren("G173.N2.S1.S4"), (W{506, 6, 1, 1, 1, 4, 524, 4, 1, 0}));
}

TEST_F(DateiKompilerTest, ConsoleAndMessageHistoryStatements) {
    EXPECT_EQ(Kompilieren("SCREEN.1.12"), (W{527, 4, 1, 0, 521, 6, 1, 1, K + 12, 0, 522, 6, 1, 1, K + 12, 0}));
    EXPECT_EQ(Kompilieren("SCREEN.1.N5"), (W{527, 4, 1, 0, 521, 6, 1, 1, 4, 0, 522, 6, 1, 1, 4, 0}));
    EXPECT_EQ(Kompilieren("MESSAGE.2.0"), (W{527, 4, 1, 0, 525, 6, 1, 2, K, 0, 526, 6, 1, 2, K, 0}));
    // 24 words; the label field of 537 holds its distance to the label.
    EXPECT_EQ(Kompilieren("SCREENPW.3.7.F"), (W{527, 4, 1, 0, 521, 6, 1, 3, K + 7, 0, 536, 6, 1, 3, K + 7, 0, 537, 8, 1,
                                                0} + L(12) + W{3, K + 7}));
    EXPECT_EQ(Kompilieren("MSG.HISTORY.CLEAR"), (W{665, 4, 1, 0}));
    EXPECT_EQ(Kompilieren("MSG.HISTORY.ADD.3.texte"), (W{666, 16, 1, K + 3} + T("TEXTE", 24)));
}

TEST_F(DateiKompilerTest, ConstantsBeyondTheImmediateFormAreRefused) {
    for (const char* text : {"SCREEN.1.8192", "MESSAGE.0.32767", "MSG.HISTORY.ADD.9990.TEXTE", "SCREENPW.1.10000.F"}) {
        EXPECT_EQ(Kompilieren(text), W{}) << text;
        EXPECT_EQ(lKompilerFehler, KF_BEREICH) << text;
    }
    EXPECT_EQ(Kompilieren("SCREEN.1.8191").size(), 16u);
}

}  // namespace
