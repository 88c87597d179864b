// The checks of the axis and drive statements: every form that passes, and
// every error with the column at which the check stopped (the column that the
// error message marks). The configuration: axis 1 a lumoTAR E1100 (11), axis
// 2 and axes 4..7 kinoTAR S2 (17), axis 3 an RQ3 (30), axis 8 and up none.
#include <string>

#include "checker_fixture.h"
#include "drives/servo/program_names.h"

namespace {

class AchsPruefung : public CheckerTest {
protected:
    void SetUp() override {
        CheckerTest::SetUp();
        for (int a = 4; a <= 7; ++a) Systemkonfiguration.AntriebsTypInKonfiguration[a - 1] = 17;
    }
};

struct tFall {
    const char* text;
    int32_t fehler;  // 0 = the line passes
    long spalte;
};

long PlusSpalte() { return pcKompilerQuelle - acZeilenPuffer; }

void PruefeFaelle(AchsPruefung& t, const tFall* faelle, size_t anzahl, int32_t typ = TYP_ZNC) {
    for (size_t i = 0; i < anzahl; ++i) {
        const tFall& f = faelle[i];
        SCOPED_TRACE(f.text);
        lAktuellerProgrammTyp = typ;
        lKompilerFehler = 0;
        const int32_t ok = t.Zeile(f.text);
        EXPECT_EQ(lKompilerFehler, f.fehler);
        EXPECT_EQ(ok, f.fehler == 0 ? 1 : 0);
        if (f.fehler != 0) {
            EXPECT_EQ(PlusSpalte(), f.spalte);
        }
    }
}

TEST_F(AchsPruefung, MovesSpeedsAndSwitching) {
    const tFall faelle[] = {
        // A
        {"A1:=R5", 0, 0}, {"A1:=100.5", 0, 0}, {"AX:=A2", 0, 0}, {"A1:=-8000000", 0, 0},
        {"A1:=5 A2:=R3", 0, 0}, {"A1:=RL3 ; ok", 0, 0}, {"A2:=R!7", 0, 0},
        {"A17:=1", 21, 1}, {"A8:=1", 21, 1}, {"A1:=A2", 67, 4}, {"AX:=A8", 21, 5}, {"A1=5", 25, 2},
        {"A1:=9000000", 21, 4}, {"A1:=1.2.3", 20, 4}, {"A1:=5X", 31, 5}, {"A1:=R0", 19, 5},
        {"AX:=A", 19, 5},
        // FA
        {"FAX:=10000000", 0, 0}, {"FA1:=R2", 0, 0}, {"FA2:=0.0005", 0, 0},
        {"FA1:=0.0004", 21, 5}, {"FA0:=1", 21, 2}, {"FA:=1", 21, 2}, {"FA1=1", 25, 3},
        {"FA1:=10000001", 21, 5},
        // START.A, STOP.A (every type that permits the keyword)
        {"START.A0", 0, 0}, {"START.AX", 0, 0}, {"STOP.A3", 0, 0}, {"START.A", 0, 0}, {"STOP.A1 STOP.A2", 0, 0},
        {"START.B1", 28, 6}, {"START.A17", 21, 7}, {"STOP.A8", 21, 6}, {"STOP.A1X", 31, 7},
        // ON., OFF., ABORT.
        {"ON.A0", 0, 0}, {"ON.AX", 0, 0}, {"OFF.A2", 0, 0}, {"ABORT.A3", 0, 0}, {"OFF.A1 OFF.A2", 0, 0},
        {"ON.A17", 21, 4}, {"ON.1", 28, 3}, {"ABORT.A8", 21, 7}, {"OFF.B", 28, 4},
        // G140.A to G143.A: an axis, neither 0 nor X
        {"G140.A1", 0, 0}, {"G143.A3", 0, 0}, {"G141.A0", 21, 6}, {"G142.AX", 21, 6}, {"G143.A16", 21, 6},
        // G90.A, G91.A
        {"G90.A0", 0, 0}, {"G91.AX", 0, 0}, {"G90.A3", 0, 0}, {"G90.A17", 21, 5}, {"G91.A1X", 31, 6},
        // G25.A, G26.A
        {"G25.AX", 0, 0}, {"G25.A2", 0, 0}, {"G25.A0", 21, 5}, {"G25.A", 21, 5},
        {"G26.A2", 0, 0}, {"G26.A2.R5", 0, 0}, {"G26.A2.-3.5", 0, 0}, {"G26.A0", 21, 5}, {"G26.AX", 21, 5},
        {"G26.A2.9000000", 21, 7},
        // G29.A: X only with a literal
        {"G29.A1.-5000", 0, 0}, {"G29.AX.12.5", 0, 0}, {"G29.A1.R5", 0, 0}, {"G29.A1.R5.R6", 0, 0},
        {"G29.A1.R5.N6", 35, 10}, {"G29.A1-5", 23, 6}, {"G29.A1.9000000", 21, 7}, {"G29.AX.R5", 20, 7},
        {"G29.A1.R5.R0", 19, 11}, {"G29.A0.5", 21, 5},
        // G100., G110., G111.
        {"G100.A1.500", 0, 0}, {"G100.AX.R3", 0, 0}, {"G100.B.100", 0, 0}, {"G100.B.R2", 0, 0},
        {"G100.C.1", 28, 5}, {"G100.A1.-1", 21, 8}, {"G100.A1 5", 23, 7}, {"G100.A.5", 19, 6},
        {"G110.A1.500", 0, 0}, {"G111.A2.R1", 0, 0}, {"G110.1.5", 28, 5}, {"G111.A1.9000000", 21, 8},
        {"G110.AX.5", 19, 6},
    };
    PruefeFaelle(*this, faelle, std::size(faelle));
}

TEST_F(AchsPruefung, ConditionsAndParameters) {
    const tFall faelle[] = {
        // G123.A, G123Q.A
        {"G123.A1 I5.1", 0, 0}, {"G123.AX M!5.1", 0, 0}, {"G123.A3 O8192.0", 0, 0}, {"G123Q.A2 I5.1", 0, 0},
        {"G123.A1 ML3.1", 17, 9}, {"G123Q.A1 I5.1", 67, 7}, {"G123.A0 I5.1", 21, 6}, {"G123.A1I5.1", 31, 7},
        {"G123.A1 X5.1", 16, 8}, {"G123.A1 O5.2", 22, 11}, {"G123Q.AX I1.1", 21, 7}, {"G123.A1 I0.1", 19, 9},
        {"G123.A1 I5", 23, 10},
        // G210.A to G213.A
        {"G210.A0", 0, 0}, {"G213.A3", 0, 0}, {"G210.AX", 31, 6}, {"G213.A9", 21, 6},
        {"G211.A2.1 LOOP", 0, 0}, {"G211.A0.0 LOOP", 0, 0}, {"G212.A0.0 HOMEALL", 0, 0}, {"G212.A3.1 SUBPRG", 0, 0},
        {"G211.A0.2 LOOP", 22, 8}, {"G211.A1 LOOP", 23, 7}, {"G211.A1.1LOOP", 31, 9}, {"G212.A1.1 _X", 30, 10},
        {"G211.A17.1 LOOP", 21, 6},
        // G221., G222., G230., G231.A
        {"G221.1.A1.R5 LOOP", 0, 0}, {"G222.1.A1.R10 SUBPRG", 0, 0}, {"G230.0.A1.5000", 0, 0},
        {"G230.1.A3.-50", 0, 0}, {"G222.0.A2.7.5 SUB1", 0, 0},
        {"G221.2.A1.R5 LOOP", 22, 5}, {"G222.0.B1.5 SUB1", 28, 7}, {"G230.0.A1-5", 23, 9},
        {"G221.1.A1.5 ", 30, 12}, {"G230.0A1.5", 23, 6}, {"G230.0.A1.9000000", 21, 10}, {"G221.1.A1.5LOOP", 31, 11},
        {"G231.A1.100", 0, 0}, {"G231.A1.R3", 0, 0}, {"G231.A1.-1", 21, 8}, {"G231.A1 5", 23, 7},
        {"G231.A0.5", 21, 6},
        // G01
        {"G01 A4:=10.5 A5:=R3", 0, 0}, {"G01 A4:=FB*R2 A5:=0", 0, 0}, {"G01 A4:=1 A5:=1 A6:=1 A7:=1", 0, 0},
        {"G01 A4:=1 A5:=1 ; comment", 0, 0},
        {"G01 A5:=1 A4:=1", 63, 15}, {"G01 A4:=1", 62, 9}, {"G01 A4:=1 A5:=1 A6:=1 A7:=1 A9:=1", 61, 28},
        {"G01  A4:=1", 64, 5}, {"G01 A1:=1 A4:=1", 17, 15}, {"G01 A4:=1\tA5:=1", 64, 10},
        {"G01 A0:=1 A4:=1", 19, 5}, {"G01 A17:=1 A4:=1", 21, 5}, {"G01 A4:=FX2 A5:=0", 16, 8},
        {"G01 A4:=1A5:=1", 31, 9}, {"G01 A4:=1 X", 64, 10}, {"G01A4:=1", 31, 3}, {"G01 A4=1 A5:=1", 25, 6},
        // FB
        {"FB:=0.0005", 0, 0}, {"FB.2:=R7", 0, 0}, {"FB.4:=100", 0, 0},
        {"FB:=0.0001", 21, 4}, {"FB.5:=1", 21, 3}, {"FB5:=1", 23, 2}, {"FB.2=1", 25, 4}, {"FB:=R0", 19, 5},
        // RA
        {"RA1.62:=5", 0, 0}, {"RA1.7:=R2", 0, 0}, {"RA3.66:=-100", 0, 0},
        {"RA1.5:=5", 21, 4}, {"RA17.7:=1", 21, 2}, {"RA1:=5", 23, 3}, {"RA1.7=5", 25, 5},
        {"RA1.7:=-8000001", 21, 7}, {"RA1.:=5", 21, 4},
        // G101.
        {"G101.A2.150", 0, 0}, {"G101.A2.N5", 0, 0}, {"G101.A2.16#10", 0, 0},
        {"G101.A2.301", 21, 8}, {"G101.B2.1", 28, 5}, {"G101.A2.0", 21, 8}, {"G101.A2 5", 23, 7},
        // IPOEND, SSI
        {"IPOEND.N1.N2", 0, 0}, {"IPOEND.N1", 23, 9}, {"IPOEND.R1.N2", 43, 7}, {"IPOEND.N0.N2", 19, 8},
        {"SSI1.1.N5", 0, 0}, {"SSI1.0.R5", 0, 0}, {"SSI1.2.N5", 22, 5}, {"SSI1.1.M5", 43, 7},
        {"SSI8.1.N5", 21, 3}, {"SSI1.1N5", 23, 6}, {"SSI1 1", 23, 4},
        // PARAMETER.LT. (axis 1 is of type 11)
        {"PARAMETER.LT.A1.RunModeSelection:=5", 0, 0}, {"PARAMETER.LT.A1.RunModeSelection:=N3", 0, 0},
        {"PARAMETER.LT.A1.RunModeSelection:=R3", 0, 0},
        {"PARAMETER.LT.A2.RunModeSelection:=5", 67, 14}, {"PARAMETER.LT.B1.X:=1", 28, 13},
        {"PARAMETER.LT.A1.Foo:=1", 66, 16}, {"PARAMETER.LT.A1:=1", 23, 15},
        {"PARAMETER.LT.A1.RunModeSelection=1", 30, 32}, {"PARAMETER.LT.A1._x:=1", 30, 16},
        {"PARAMETER.LT.A8.x:=1", 21, 14}, {"PARAMETER.LT.A1.runmodeselection:=1", 66, 16},
        // PARAMETER.S2. (axis 2 is a kinoTAR S2)
        {"PARAMETER.S2.A2.SAMPLE_MODE:=5", 0, 0}, {"PARAMETER.S2.A2.SAMPLE_MODE:=N1", 0, 0},
        {"PARAMETER.S2.A2.SAMPLE_CONTROL:=1", 0, 0}, {"PARAMETER.S2.A2.SAMPLE_MODE:=16#10", 0, 0},
        {"PARAMETER.S2.A2.POSITION_ERROR_TOLERANCE_WINDOW:=7", 0, 0},
        {"PARAMETER.S2.A2.SAMPLE_STATUS:=1", 69, 16}, {"PARAMETER.S2.A2.SAMPLE_MODE:=R1", 43, 29},
        {"PARAMETER.S2.A1.SAMPLE_MODE:=1", 67, 14}, {"PARAMETER.S2.A2.sample_mode:=1", 66, 16},
        {"PARAMETER.S2.A2.:=1", 66, 16}, {"PARAMETER.S2.A.X", 19, 14}, {"PARAMETER.S2.B2.X", 28, 13},
        {"PARAMETER.S2.A2.SAMPLE_MODE:=1.5", 19, 30}, {"PARAMETER.S2.A2.SAMPLE_MODE:=-8000001", 21, 29},
        {"PARAMETER.S2.A2.SAMPLE_MODE=1", 66, 16}, {"PARAMETER.S2.A8.X:=1", 21, 14},
        // never available in a program
        {"G160.1", 17, 5}, {"G161.N1.M5.1", 17, 5}, {"G144.1.2", 17, 5}, {"G145.", 17, 5},
    };
    PruefeFaelle(*this, faelle, std::size(faelle));
}

// The refused numbered commands fail in every checked type; G182./G183. are
// already refused by the keyword table.
TEST_F(AchsPruefung, RefusedCommandsInEveryType) {
    for (const int32_t typ : {TYP_ZNC, TYP_ZAB, TYP_ZNX, TYP_ZAD}) {
        SCOPED_TRACE(typ);
        for (const char* text : {"G160.1", "G162.1", "G144.1", "G182.1", "G183.1"}) {
            SCOPED_TRACE(text);
            lAktuellerProgrammTyp = typ;
            lKompilerFehler = 0;
            EXPECT_EQ(Zeile(text), 0);
            EXPECT_EQ(lKompilerFehler, 17);
        }
    }
}

// Axis statements are refused in logic programs, and the machine forms of
// START and STOP only outside automatic programs; the axis forms pass in ZAB.
TEST_F(AchsPruefung, ProgramTypes) {
    const struct {
        int32_t typ;
        const char* text;
        int32_t fehler;
    } faelle[] = {
        {TYP_ZAD, "A1:=5", 17}, {TYP_ZAD, "ON.A1", 17}, {TYP_ZNX, "A1:=5", 0}, {TYP_ZAB, "STOP.A1 STOP", 0},
        {TYP_ZNC, "STOP.A1 STOP", 17}, {TYP_ZAB, "START.A0", 0},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.text);
        lAktuellerProgrammTyp = f.typ;
        lKompilerFehler = 0;
        Zeile(f.text);
        EXPECT_EQ(lKompilerFehler, f.fehler);
    }
}

// A jump target of G211. and G221. must be a label of the text during the
// program check; a program name of G212./G222. is not looked up.
TEST_F(AchsPruefung, JumpTargetsMustExist) {
    EXPECT_EQ(Programm("G221.1.A1.R5 LOOP\rEND\r"), 0);
    EXPECT_EQ(lKompilerFehler, 38);
    EXPECT_EQ(Programm("G211.A2.1 READY\rEND\r"), 0);
    EXPECT_EQ(lKompilerFehler, 38);
    lKompilerFehler = 0;
    EXPECT_EQ(Programm("$LOOP\rG221.1.A1.R5 LOOP\rG211.A2.1 LOOP\rG222.0.A1.5 NOSUCH\rEND\r"), 1) << Meldung();
}

// The configuration is read live: the same text passes or fails with the
// drive types of the controller it is checked on.
TEST_F(AchsPruefung, ConfigurationDecides) {
    lAktuellerProgrammTyp = TYP_ZNC;
    EXPECT_EQ(Zeile("A9:=5"), 0);
    EXPECT_EQ(lKompilerFehler, 21);
    Systemkonfiguration.AntriebsTypInKonfiguration[8] = 15;
    lKompilerFehler = 0;
    EXPECT_EQ(Zeile("A9:=5"), 1);
    EXPECT_EQ(Zeile("G123Q.A9 I1.1"), 0);
    EXPECT_EQ(lKompilerFehler, 67);
    Systemkonfiguration.AntriebsTypInKonfiguration[8] = 33;
    lKompilerFehler = 0;
    EXPECT_EQ(Zeile("G123Q.A9 I1.1"), 1);
    EXPECT_EQ(Zeile("PARAMETER.S2.A9.FOLLOWING_ERROR_WINDOW:=N2"), 1);
}

// The message of an axis error marks the column where the check stopped.
TEST_F(AchsPruefung, MessageMarksTheColumn) {
    lAktuellerProgrammTyp = TYP_ZNC;
    EXPECT_EQ(Zeile("A1:=A2"), 0);
    EXPECT_EQ(Meldung(), "TEST\n1\nA1:=A2\r\n----+\n" + std::string(KompilerFehlerTexte[67].acEnglisch));
}

// The name tables of the drive parameters and objects.
TEST(AntriebsNamen, LookupsAreExact) {
    EXPECT_EQ(LinMotE1100_SucheParameterName("RunModeSelection"), 0x1450);
    EXPECT_EQ(LinMotE1100_SucheParameterName("RunModeSelection "), -1);
    EXPECT_EQ(LinMotE1100_SucheParameterName("runmodeselection"), -1);
    EXPECT_EQ(LinMotE1100_SucheParameterName(nullptr), -1);
    const tKinoTarS2Objekt* o = kinoTARS2_SucheObjektName("SAMPLE_MODE");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->wIndex, 0x204A);
    EXPECT_EQ(o->cSubIndex, 1);
    EXPECT_EQ(o->cGroesse, 2);
    EXPECT_EQ(o->cZugriff, 3);
    EXPECT_EQ(kinoTARS2_SucheObjektName("sample_mode"), nullptr);
    EXPECT_EQ(kinoTARS2_SucheObjektName("SAMPLE_MODE "), nullptr);
    const tKinoTarS2Objekt* t = kinoTARS2_SucheObjektName("MOTOR_TEMPERATURE");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->wIndex, 0x847C);
    EXPECT_EQ(t->cUmrechnung, 1);
    EXPECT_EQ(t->lFaktor, 16u);
    // The last record addresses the same object as POSITION_CONTROL_GAIN with
    // size 5 (sent like 4); it is found like every other.
    const tKinoTarS2Objekt* g = kinoTARS2_SucheObjektName("POSITION_ERROR_TOLERANCE_WINDOW");
    ASSERT_EQ(g, &kinoTARS2_ObjektNamen[ANZAHL_KINOTAR_S2_OBJEKTE - 1]);
    EXPECT_EQ(g->wIndex, 0x60FB);
    EXPECT_EQ(g->cSubIndex, 1);
    EXPECT_EQ(g->cGroesse, 5);
    EXPECT_EQ(g->cZugriff, 3);
    // Every record's name is found at its own record.
    for (const auto& objekt : kinoTARS2_ObjektNamen) EXPECT_EQ(kinoTARS2_SucheObjektName(objekt.acName), &objekt);
}

}  // namespace
