// The compile handlers of the axis and drive statements: statement texts
// registered as programs (checked and compiled) and the words they compile
// to, and the handlers whose statements the check never admits called on a
// text of their own. Axes 1 (lumoTAR E1100, 11), 2 and 4..7 (kinoTAR S2, 17)
// and 3 (RQ3, 30) are configured, the others not.
#include <bit>
#include <cstring>
#include <string>

#include "axes/axis_record.h"
#include "drives/servo/program_names.h"
#include "programs/compile_handlers.h"
#include "compile_fixture.h"

namespace {

using namespace codeworte;

constexpr uint16_t X = 0xFFFE;

// The float bits of a literal as the two words of its 32-bit value.
uint16_t Lo(float f) { return static_cast<uint16_t>(std::bit_cast<uint32_t>(f) & 0xFFFFu); }
uint16_t Hi(float f) { return static_cast<uint16_t>(std::bit_cast<uint32_t>(f) >> 16); }

// A 20-byte name field as 10 words.
W Name(const char* name) {
    char feld[20] = {};
    std::memcpy(feld, name, std::strlen(name));
    W w(10);
    std::memcpy(w.data(), feld, 20);
    return w;
}

class AchsKompilerTest : public ProgrammSpeicherTest {
protected:
    static constexpr uint32_t TYPEN[ANZAHL_ACHSEN] = {11, 17, 30, 17, 17, 17, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0};

    void SetUp() override {
        ProgrammSpeicherTest::SetUp();
        for (int i = 0; i < ANZAHL_ACHSEN; ++i) {
            gemerkteTypen_[i] = Lade(Systemkonfiguration.AntriebsTypInKonfiguration[i]);
            gemerkteAchsTypen_[i] = atA[i].lAntriebstyp.load();
            gemerkteIndizes_[i] = atA[i].lAchsIndex;
        }
        KonfiguriereAchsen(TYPEN);
    }

    void TearDown() override {
        for (int i = 0; i < ANZAHL_ACHSEN; ++i) {
            Speichere(Systemkonfiguration.AntriebsTypInKonfiguration[i], gemerkteTypen_[i]);
            atA[i].lAntriebstyp = gemerkteAchsTypen_[i];
            atA[i].lAchsIndex = gemerkteIndizes_[i];
        }
        ProgrammSpeicherTest::TearDown();
    }

    // Drive types of the configuration and of the axis records.
    static void KonfiguriereAchsen(const uint32_t (&typen)[ANZAHL_ACHSEN]) {
        for (int i = 0; i < ANZAHL_ACHSEN; ++i) {
            Speichere(Systemkonfiguration.AntriebsTypInKonfiguration[i], typen[i]);
            atA[i].lAntriebstyp = static_cast<int32_t>(typen[i]);
            atA[i].lAchsIndex = i;
        }
    }

public:
    // Registers `text` + END as a program of `typ` and returns its code
    // without the END record and the terminating word; fails the test when
    // the registration fails.
    static W Uebersetze(const std::string& text, const char* typ = "ZNC") {
        lAnzahlProgramme = 0;
        const std::string programm = text + "\rEND\r";
        const int32_t ergebnis = Anmelden("P", typ, programm);
        EXPECT_EQ(ergebnis, 0) << acKompilerFehlerText;
        if (ergebnis != 0) return {};
        W code = Code(0);
        // The END record {13, 4, line, 0} and the 0 word close every program.
        EXPECT_GE(code.size(), 5u);
        if (code.size() < 5) return {};
        EXPECT_EQ(code[code.size() - 5], 13);
        code.resize(code.size() - 5);
        return code;
    }

protected:
    // Calls a handler on `text` (the keyword `laenge` characters long) with
    // its own code buffer, line 7.
    W Direkt(const std::string& text, size_t laenge, void (*handler)()) {
        quelle_ = text + "\r";
        quelle_.push_back(0);
        puffer_.assign(64, 0xABCD);
        pcKompilerQuelle = quelle_.data();
        pcBefehlsEnde = quelle_.data() + laenge;
        pcZeilenEnde = quelle_.data() + quelle_.size() - 1;
        pwKompilerCode = puffer_.data();
        wKompilerZeile = 7;
        lKompilerFehler = 0;
        handler();
        EXPECT_EQ(lKompilerFehler, 0);
        return W(puffer_.data(), pwKompilerCode);
    }

    std::string quelle_;
    std::vector<uint16_t> puffer_;

private:
    uint32_t gemerkteTypen_[ANZAHL_ACHSEN] = {};
    int32_t gemerkteAchsTypen_[ANZAHL_ACHSEN] = {};
    int32_t gemerkteIndizes_[ANZAHL_ACHSEN] = {};
};

struct tFall {
    const char* text;
    W code;
};

void PruefeFaelle(const tFall* faelle, size_t anzahl, const char* typ = "ZNC") {
    for (size_t i = 0; i < anzahl; ++i) {
        SCOPED_TRACE(faelle[i].text);
        EXPECT_EQ(AchsKompilerTest::Uebersetze(faelle[i].text, typ), faelle[i].code);
    }
}

TEST_F(AchsKompilerTest, AxisMoves) {
    const tFall faelle[] = {
        {"A1:=100", {150, 6, 1, 0, Lo(100), Hi(100), 152, 4, 1, 0}},
        {"A1:=R3", {151, 6, 1, 0, 2, 0, 152, 4, 1, 0}},
        {"A2:=RL3", {151, 6, 1, 1, 0x6002, 0, 152, 4, 1, 1}},
        {"AX:=R!4", {151, 6, 1, X, 0x2003, 0, 152, 4, 1, X}},
        {"A1:=-12.5", {150, 6, 1, 0, 0x0000, 0xC148, 152, 4, 1, 0}},
        {"AX:=A3", {678, 6, 1, 2, 0, 0}},
        // A group starts its axes in one step: presets, starts, waits.
        {"A1:=100 A2:=R3",
         {271, 6, 1, 0, Lo(100), Hi(100), 270, 6, 1, 1, 2, 0, 272, 4, 1, 0, 272, 4, 1, 1, 152, 4, 1, 0, 152, 4, 1, 1}},
        {"AX:=A3 A1:=5", {678, 6, 1, 2, 0, 0, 271, 6, 1, 0, Lo(5), Hi(5), 272, 4, 1, 0, 152, 4, 1, 0}},
        {"A1:=5 AX:=A2 AX:=7",
         {271, 6, 1, 0, Lo(5), Hi(5), 678, 6, 1, 1, 0, 0, 272, 4, 1, 0, 152, 4, 1, 0, 150, 6, 1, X, Lo(7), Hi(7),
          152, 4, 1, X}},
        // A repeated axis starts a statement of its own.
        {"A1:=100 A1:=200",
         {150, 6, 1, 0, Lo(100), Hi(100), 152, 4, 1, 0, 150, 6, 1, 0, Lo(200), Hi(200), 152, 4, 1, 0}},
        {"A1:=1 A2:=2 A1:=3",
         {271, 6, 1, 0, Lo(1), Hi(1), 271, 6, 1, 1, Lo(2), Hi(2), 272, 4, 1, 0, 272, 4, 1, 1,
          152, 4, 1, 0, 152, 4, 1, 1,
          150, 6, 1, 0, Lo(3), Hi(3), 152, 4, 1, 0}},
        // Another statement after a move ends the group.
        {"A1:=1 G90.A1 A2:=2",
         {150, 6, 1, 0, Lo(1), Hi(1), 152, 4, 1, 0, 169, 4, 1, 0, 150, 6, 1, 1, Lo(2), Hi(2), 152, 4, 1, 1}},
        {"FA1:=500", {163, 6, 1, 0, Lo(500), Hi(500)}},
        {"FAX:=R2", {164, 6, 1, X, 1, 0}},
        {"G100.A1.50", {167, 6, 1, 0, Lo(50), Hi(50)}},
        {"G100.AX.R4", {166, 6, 1, X, 3, 0}},
        {"G100.B.7.5", {284, 6, 1, Lo(7.5f), Hi(7.5f), 0}},
        {"G100.B.R2", {283, 4, 1, 1}},
        {"G110.A2.5", {338, 6, 1, 1, Lo(5), Hi(5)}},
        {"G110.A2.R1", {337, 6, 1, 1, 0, 0}},
        {"G111.A3.0.5", {340, 6, 1, 2, Lo(0.5f), Hi(0.5f)}},
        {"G111.A2.R9", {339, 6, 1, 1, 8, 0}},
        {"G90.AX", {169, 4, 1, X}},
        {"G90.A0", {168, 4, 1, 0}},
        {"G91.A3", {171, 4, 1, 2}},
        {"G91.A0", {170, 4, 1, 0}},
        {"G29.A1.-5", {154, 6, 1, 0, Lo(-5), Hi(-5)}},
        {"G29.AX.1", {154, 6, 1, X, Lo(1), Hi(1)}},
        {"G29.A1.R5", {155, 6, 1, 0, 4, 0}},
        {"G29.A1.R5.R6", {439, 6, 1, 0, 4, 5}},
        {"G25.A2", {157, 4, 1, 1, 158, 4, 1, 1, 159, 6, 1, 1, 0xFFF8, 0}},
        {"G25.AX", {157, 4, 1, X, 158, 4, 1, X, 159, 6, 1, X, 0xFFF8, 0}},
        {"G26.A2", {327, 6, 1, 1, 0, 0, 329, 4, 1, 1, 330, 4, 1, 1}},
        {"G26.A2.3.5", {327, 6, 1, 1, Lo(3.5f), Hi(3.5f), 329, 4, 1, 1, 330, 4, 1, 1}},
        {"G26.A2.R1", {328, 6, 1, 1, 0, 0, 329, 4, 1, 1, 330, 4, 1, 1}},
    };
    PruefeFaelle(faelle, std::size(faelle));
}

TEST_F(AchsKompilerTest, SwitchingStoppingAndRest) {
    const tFall faelle[] = {
        {"START.A1", {451, 4, 1, 0, 459, 4, 1, 0}},
        {"START.AX", {451, 4, 1, X, 459, 4, 1, X}},
        {"STOP.A1", {453, 4, 1, 0, 461, 4, 1, 0}},
        {"STOP.AX", {453, 4, 1, X, 461, 4, 1, X}},
        // Stops of one line form a mask record: byte per axis index from byte 8.
        {"STOP.A1 STOP.A3", {346, 12, 1, 0, 0x0001, 0x0001, 0, 0, 0, 0, 0, 0, 461, 4, 1, 0, 461, 4, 1, 2}},
        {"STOP.A1 STOP.A1", {346, 12, 1, 0, 0x0001, 0, 0, 0, 0, 0, 0, 0, 461, 4, 1, 0, 461, 4, 1, 0}},
        {"STOP.A3 STOP.A2 STOP.A4",
         {346, 12, 1, 0, 0x0100, 0x0101, 0, 0, 0, 0, 0, 0, 461, 4, 1, 2, 461, 4, 1, 1, 461, 4, 1, 3}},
        // STOP.AX stands alone; the STOP.A1 behind it is compiled on its own.
        {"STOP.AX STOP.A1", {453, 4, 1, X, 461, 4, 1, X, 453, 4, 1, 0, 461, 4, 1, 0}},
        {"STOP.A1 START.A2 STOP.A3",
         {453, 4, 1, 0, 461, 4, 1, 0, 451, 4, 1, 1, 459, 4, 1, 1, 453, 4, 1, 2, 461, 4, 1, 2}},
        {"OFF.A2", {456, 4, 1, 1, 462, 4, 1, 1}},
        {"OFF.AX", {456, 4, 1, X, 462, 4, 1, X}},
        {"OFF.A2 OFF.A5", {348, 12, 1, 0, 0x0100, 0, 0x0001, 0, 0, 0, 0, 0, 462, 4, 1, 1, 462, 4, 1, 4}},
        {"ON.AX", {455, 4, 1, X, 463, 4, 1, X, 452, 4, 1, X, 460, 4, 1, X}},
        {"ON.A2", {455, 4, 1, 1, 463, 4, 1, 1, 452, 4, 1, 1, 460, 4, 1, 1}},
        {"ABORT.A3", {464, 4, 1, 2, 528, 4, 1, 2}},
        {"ABORT.AX", {464, 4, 1, X, 528, 4, 1, X}},
        {"G140.A1", {479, 4, 1, 0, 480, 4, 1, 0}},
        {"G141.A2", {481, 4, 1, 1, 482, 4, 1, 1}},
        {"G142.A3", {175, 4, 1, 2}},
        {"G143.A1", {177, 4, 1, 0}},
        {"G210.A0", {206, 4, 1, 0}},
        {"G210.A2", {207, 4, 1, 1}},
        {"G213.A0", {208, 4, 1, 0}},
        {"G213.A3", {209, 4, 1, 2}},
        {"SSI1.1.R5", {447, 6, 1, 0, 4, 0}},
        {"SSI1.0.R5", {448, 6, 1, 0, 4, 0}},
        {"SSI2.1.N3", {449, 6, 1, 1, 2, 0}},
        {"SSI2.0.N!3", {450, 6, 1, 1, 0x2002, 0}},
    };
    PruefeFaelle(faelle, std::size(faelle));
}

// STOP.A1 STOP in an automatic program: the pair, then the machine form.
TEST_F(AchsKompilerTest, MachineStopAfterAnAxisStop) {
    EXPECT_EQ(Uebersetze("STOP.A1 STOP", "ZAB"), (W{453, 4, 1, 0, 461, 4, 1, 0, 196, 4, 1, 0}));
}

// The number 0 stands for every axis whose record has a drive type at compile time.
TEST_F(AchsKompilerTest, AllAxesExpandAtCompileTime) {
    KonfiguriereAchsen({11, 0, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const tFall faelle[] = {
        {"START.A0", {451, 4, 1, 0, 451, 4, 1, 2, 459, 4, 1, 0, 459, 4, 1, 2}},
        {"ON.A0", {455, 4, 1, 0, 455, 4, 1, 2, 463, 4, 1, 0, 463, 4, 1, 2, 452, 4, 1, 0, 452, 4, 1, 2, 460, 4, 1, 0,
                   460, 4, 1, 2}},
        {"ABORT.A0", {464, 4, 1, 0, 464, 4, 1, 2, 528, 4, 1, 0, 528, 4, 1, 2}},
        {"STOP.A0", {346, 12, 1, 0, 0x0001, 0x0001, 0, 0, 0, 0, 0, 0, 461, 4, 1, 0, 461, 4, 1, 2}},
        {"OFF.A0", {348, 12, 1, 0, 0x0001, 0x0001, 0, 0, 0, 0, 0, 0, 462, 4, 1, 0, 462, 4, 1, 2}},
    };
    PruefeFaelle(faelle, std::size(faelle));

    // One configured axis: the single pair.
    KonfiguriereAchsen({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 30});
    EXPECT_EQ(Uebersetze("STOP.A0"), (W{453, 4, 1, 15, 461, 4, 1, 15}));
    // No configured axis: nothing to do, nothing emitted. (The check reads the
    // configuration, the expansion the axis records.)
    for (auto& a : atA) a.lAntriebstyp = 0;
    EXPECT_EQ(Uebersetze("STOP.A0 OFF.A0 START.A0 ON.A0 ABORT.A0"), W{});
    // A later change of the configuration leaves the compiled code alone.
    KonfiguriereAchsen(TYPEN);
    lAnzahlProgramme = 0;
    ASSERT_EQ(Anmelden("P", "ZNC", "START.A0\rEND\r"), 0);
    const W vorher = Code(0);
    KonfiguriereAchsen({11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(Code(0), vorher);
    EXPECT_EQ(vorher.size(), 7u * 8u + 5u);
}

// A 0 or X in a later statement of a STOP or OFF list cannot be compiled.
TEST_F(AchsKompilerTest, ZeroInALaterListStatementIsRefused) {
    for (const char* text : {"STOP.A1 STOP.A0\rEND\r", "STOP.A1 STOP.AX\rEND\r", "OFF.A2 OFF.A0\rEND\r"}) {
        SCOPED_TRACE(text);
        lAnzahlProgramme = 0;
        EXPECT_NE(Anmelden("P", "ZNC", text), 0);
        EXPECT_EQ(lKompilerFehler, 21);
        EXPECT_EQ(lAnzahlProgramme.load(), 0);
        EXPECT_NE(std::string(acKompilerFehlerText).find("\n1\n"), std::string::npos) << acKompilerFehlerText;
    }
    // The column of the "+": the cursor behind the 0 (two characters behind
    // the keyword end of OFF.) plus 3.
    EXPECT_NE(std::string(acKompilerFehlerText).find("\n-----+\n"), std::string::npos) << acKompilerFehlerText;
}

TEST_F(AchsKompilerTest, RestAndPositionConditions) {
    const tFall faelle[] = {
        {"G212.A0.0 HOMEALL", W{212, 14, 1, 0} + Name("HOMEALL")},
        {"G212.A2.1 sub1", W{213, 16, 1, 1, 1} + Name("SUB1") + W{0}},
        {"G222.1.A1.R10 SUBPRG", W{216, 16, 1, 1, 0, 9} + Name("SUBPRG")},
        {"G222.0.A2.7.5 SUB1", W{217, 18, 1, 0, 1, 0, Lo(7.5f), Hi(7.5f)} + Name("SUB1")},
        {"G230.0.A3.-50", {219, 8, 1, 0, 2, 0, Lo(-50), Hi(-50)}},
        {"G230.1.A1.R2", {218, 6, 1, 1, 0, 1}},
        {"G231.A1.100", {345, 6, 1, 0, Lo(100), Hi(100)}},
        {"G231.A2.R3", {344, 6, 1, 1, 2, 0}},
        {"G123.A2 I5.1", {173, 8, 1, 1, 5, 1, 0, ABBILD_EINGAENGE}},
        {"G123.AX M!5.0", {173, 8, 1, X, 0x2005, 0, 0, ABBILD_MERKER}},
        {"G123.A1 M8192.1", {173, 8, 1, 0, 8192, 1, 0, ABBILD_MERKER}},
        {"G123Q.A2 O17.1", {160, 8, 1, 1, 17, 1, 0, ABBILD_AUSGAENGE}},
    };
    PruefeFaelle(faelle, std::size(faelle));
}

// Jumps hold the label number until the link pass puts the distance in words
// from the jumping record to the record behind the label there.
TEST_F(AchsKompilerTest, ConditionJumpsAreLinked) {
    const W code = Uebersetze(
        "G211.A2.1 READY\rA1:=5\r$READY\rG221.0.A1.2.5 READY\rG211.A0.0 READY\rG221.1.A1.R5 READY");
    // 211 at 0 (8 words), 150/152 at 8, label at 18, 215 at 22 (10), 210 at 32 (8), 214 at 40 (10).
    const W erwartet = {211, 8, 1, 0, 22, 0, 1, 1,
                        150, 6, 2, 0, Lo(5), Hi(5), 152, 4, 2, 0,
                        12, 4, 3, 1,
                        215, 10, 4, 0, 0, 0, 0, 0, Lo(2.5f), Hi(2.5f),
                        210, 8, 5, 0, static_cast<uint16_t>(-10), 0xFFFF, 0, 0,
                        214, 10, 6, 0, static_cast<uint16_t>(-18), 0xFFFF, 1, 0, 4, 0};
    EXPECT_EQ(code, erwartet);
}

TEST_F(AchsKompilerTest, AxisAndDriveParameters) {
    const tFall faelle[] = {
        {"RA1.7:=-100", {335, 8, 1, 0, 6, 0, Lo(-100), Hi(-100)}},
        {"RA2.62:=R4", {334, 6, 1, 1, 61, 3}},
        // The current value of a kinoTAR S2 drive is sent by a second record.
        {"G101.A2.150", {224, 6, 1, 1, 150, 0, 354, 4, 1, 1}},
        {"G101.A1.150", {224, 6, 1, 0, 150, 0}},
        {"G101.A2.N5", {225, 6, 1, 1, 4, 0, 354, 4, 1, 1}},
        {"G101.A3.16#10", {224, 6, 1, 2, 16, 0}},
        {"PARAMETER.LT.A1.RunModeSelection:=N3", {417, 6, 1, 0, 0x1450, 2, 420, 4, 1, 0}},
        {"PARAMETER.LT.A1.RunModeSelection:=R3", {418, 6, 1, 0, 0x1450, 2, 420, 4, 1, 0}},
        {"PARAMETER.LT.A1.RunModeSelection:=2.5", {419, 8, 1, 0, 0x1450, 0, Lo(2.5f), Hi(2.5f), 420, 4, 1, 0}},
        {"PARAMETER.S2.A2.SAMPLE_MODE:=16#10", {419, 10, 1, 1, 0x204A, 1, 2, 0, 16, 0, 420, 4, 1, 1}},
        {"PARAMETER.S2.A2.SAMPLE_MODE:=-5", {419, 10, 1, 1, 0x204A, 1, 2, 0, 0xFFFB, 0xFFFF, 420, 4, 1, 1}},
        {"PARAMETER.S2.A4.FOLLOWING_ERROR_WINDOW:=N1", {417, 8, 1, 3, 0x6065, 0, 4, 0, 420, 4, 1, 3}},
        {"FB:=100", {282, 6, 1, 4, Lo(100), Hi(100)}},
        {"FB.2:=R7", {281, 6, 1, 2, 6, 0}},
        {"IPOEND.N1.N2", {336, 6, 1, 0, 1, 0}},
    };
    PruefeFaelle(faelle, std::size(faelle));
}

// Interpolation block: G01 lines with the same slots and drive type form one
// block; slot = (axis - 1) mod 4; FB and comment lines inside it are compiled
// in place.
TEST_F(AchsKompilerTest, InterpolationBlock) {
    // Axes 4 and 5: slots 3 and 0. Axis bytes, used bytes, kind bytes of the first line.
    const W kopf = {17, 0xFF04, 0x03FF, 0x0001, 0x0100, 0xFF01, 0x00FF};
    const W zeile1 = {276, 24, 1, 1, 17, 0xFF04, 0x03FF, 0,
                      0x0101, 1, 0, 0,  // slot 0: axis 5, R2
                      0xFF00, 0, 0, 0, 0xFF00, 0, 0, 0,
                      0x0001, 0, Lo(1), Hi(1)};  // slot 3: axis 4, literal 1
    const W zeile3 = {276, 24, 4, 0, 17, 0xFF04, 0x03FF, 0,
                      0x0201, 8, 0, 0,  // slot 0: FB*R9
                      0xFF00, 0, 0, 0, 0xFF00, 0, 0, 0,
                      0x0001, 0, Lo(3), Hi(3)};
    const W ende = {277, 10, 5, 17, 0, 0, 0x0001, 0x0100, 0, 0};
    const W erwartet = W{274, 10, 1} + kopf + W{275, 10, 1} + kopf + zeile1 + W{282, 6, 3, 4, Lo(5), Hi(5)} +
                       zeile3 + ende + W{150, 6, 6, 0, Lo(1), Hi(1), 152, 4, 6, 0};
    EXPECT_EQ(Uebersetze("G01 A4:=1 A5:=R2\r; inside\rFB:=5\rG01 A4:=3 A5:=FB*R9\r\rA1:=1"), erwartet);
    // The END record stands on line 7.
    EXPECT_EQ(Code(0)[Code(0).size() - 3], 7);
}

// A G01 line with other slots starts a new block; the line is compiled again
// as the first line of that block.
TEST_F(AchsKompilerTest, InterpolationBlockWithOtherSlotsStartsANewOne) {
    const W code = Uebersetze("G01 A4:=1 A5:=2\rG01 A5:=1 A6:=2");
    ASSERT_EQ(code.size(), 2u * (10 + 10 + 24 + 10));
    EXPECT_EQ(code[0], 274);
    EXPECT_EQ(code[2], 1);
    EXPECT_EQ(code[20 + 3], 0);  // no successor
    EXPECT_EQ(code[44], 277);
    EXPECT_EQ(code[54], 274);
    EXPECT_EQ(code[56], 2);
    EXPECT_EQ(code[54 + 20 + 2], 2);  // the 276 record of line 2
    EXPECT_EQ(code[54 + 44], 277);
    // Axes 5 and 6: slots 0 and 1 used.
    EXPECT_EQ(code[54 + 6], 0x0101);
    EXPECT_EQ(code[54 + 7], 0);
}

// A statement behind an FB line of a block is compiled, not skipped: it ends the block.
TEST_F(AchsKompilerTest, StatementBehindAnFbLineEndsTheBlock) {
    const W code = Uebersetze("G01 A4:=1 A5:=2\rFB:=5 A1:=3");
    ASSERT_EQ(code.size(), 10u + 10u + 24u + 6u + 10u + 10u);
    EXPECT_EQ(code[44], 282);
    EXPECT_EQ(code[46], 2);
    EXPECT_EQ(code[50], 277);
    EXPECT_EQ((W(code.begin() + 60, code.end())), (W{150, 6, 2, 0, Lo(3), Hi(3), 152, 4, 2, 0}));
}

// A block that reaches the limit of the code area ends with the memory error
// instead of stopping silently; nothing is written beyond program memory.
TEST_F(AchsKompilerTest, InterpolationBlockAtTheMemoryLimit) {
    SpeicherAnlegen(20000);
    std::string text;
    for (int i = 0; i < 400; ++i) text += "G01 A4:=" + std::to_string(i) + " A5:=1\r";
    text += "END\r";
    EXPECT_NE(Anmelden("P", "ZNC", text), 0);
    EXPECT_EQ(lKompilerFehler, 5);
    EXPECT_EQ(lAnzahlProgramme.load(), 0);
    EXPECT_TRUE(WaechterUnberuehrt());
}

// Handlers of statements that the check refuses or that belong to statement
// families checked elsewhere, called directly on their text (line 7).
TEST_F(AchsKompilerTest, HandlersOnTheirOwnText) {
    const auto g123 = [] { Kompiliere_G123(BEFEHL_G123_A); };
    const auto g123q = [] { Kompiliere_G123(BEFEHL_G123Q_A); };
    const auto g160 = [] { Kompiliere_G16x(BEFEHL_G160); };
    const auto g162 = [] { Kompiliere_G16x(BEFEHL_G162); };
    EXPECT_EQ(Direkt("G123.A0 I3.0", 6, g123), (W{172, 8, 7, 0, 3, 0, 0, ABBILD_EINGAENGE}));
    EXPECT_EQ(Direkt("G123Q.A0 M1.1", 7, g123q), (W{161, 8, 7, 0, 1, 1, 0, ABBILD_MERKER}));
    EXPECT_EQ(Direkt("G160.100.M17.1", 5, g160), (W{316, 8, 7, 100, 1, ABBILD_MERKER, 0, 0x0100}));
    EXPECT_EQ(Direkt("G162.N5.O16.0", 5, g162), (W{321, 8, 7, 4, 0, ABBILD_AUSGAENGE, 15, 0}));
    EXPECT_EQ(Direkt("G144.N1.N2", 5, Kompiliere_G144),
              (W{499, 6, 7, 0, 1, 0, 512, 6, 7, 0, 1, 0, 500, 6, 7, 0, 1, 0}));
    EXPECT_EQ(Direkt("G145.3.4", 5, Kompiliere_G145), (W{501, 6, 7, 2, 3, 0, 502, 6, 7, 2, 3, 0}));
    EXPECT_EQ(Direkt("G11.0", 4, Kompiliere_G11), (W{287, 4, 7, 0}));
    EXPECT_EQ(Direkt("G11.1", 4, Kompiliere_G11), (W{288, 4, 7, 0}));
    EXPECT_EQ(Direkt("G190.17.N3", 5, Kompiliere_G190),
              (W{529, 10, 7, 16, 0, 0, 0, 2, 0, 0, 530, 10, 7, 16, 0, 0, 0, 2, 0, 0}));
    EXPECT_EQ(Direkt("G191.18.64.127.128.N1", 5, Kompiliere_G191),
              (W{531, 10, 7, 17, 64, 127, 128, 0, 0, 0, 532, 10, 7, 17, 64, 127, 128, 0, 0, 0}));
    EXPECT_EQ(Direkt("G192.17.1.2.3.N9", 5, Kompiliere_G192),
              (W{533, 10, 7, 16, 1, 2, 3, 8, 0, 0, 535, 10, 7, 16, 1, 2, 3, 8, 0, 0}));
    EXPECT_EQ(Direkt("G192.17.1.2.3.65535", 5, Kompiliere_G192),
              (W{534, 10, 7, 16, 1, 2, 3, 0, 0xFFFF, 0, 535, 10, 7, 16, 1, 2, 3, 0, 0xFFFF, 0}));
    // The handlers leave the cursor behind the statement.
    Direkt("G190.17.N3 ; rest", 5, Kompiliere_G190);
    EXPECT_EQ(std::string(pcKompilerQuelle, 7), " ; rest");
}

// G182. and G183. have no records: they never reach the compiler.
TEST_F(AchsKompilerTest, RefusedCommandsHaveNoRecords) {
    for (auto* handler : {Kompiliere_G182, Kompiliere_G183}) {
        pwKompilerCode = nullptr;
        lKompilerFehler = 0;
        handler();
        EXPECT_EQ(lKompilerFehler, 53);
        EXPECT_EQ(pwKompilerCode, nullptr);
    }
}

}  // namespace
