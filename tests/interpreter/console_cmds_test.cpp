// SCREEN., SCREENPW., MESSAGE. and N := SCREEN end to end: programs through
// check, compile and the interpreter; the test plays the console, writing the
// page it shows and clearing the command word it takes.
#include <gtest/gtest.h>

#include <string>

#include "core/console.h"
#include "interpreter_fixture.h"

namespace {

class KonsolenBefehle : public InterpreterTest {
protected:
    tBedienkonsole& k = BedienkonsoleData[1];

    void SetUp() override {
        InterpreterTest::SetUp();
        for (tBedienkonsole& b : BedienkonsoleData) {
            b.wAbbildBildNummer = 0;
            b.wSeriellerMeldeKanal = 0;
        }
    }
    void TearDown() override {
        for (tBedienkonsole& b : BedienkonsoleData) {
            b.wAbbildBildNummer = 0;
            b.wSeriellerMeldeKanal = 0;
        }
        InterpreterTest::TearDown();
    }
    void Laden(const std::string& text) {
        ASSERT_EQ(Anmelden("MAIN", "ZNC", text), 0) << acKompilerFehlerText;
        NRegister[9] = 0;
        Starten(0, "MAIN");
    }
    // One step of the interpreter and one of the slot's 10-ms countdown.
    static void Schritt() {
        AblaufInterpreterSchritt();
        atAblauf[0].lZaehler10ms.fetch_sub(1);
    }
    static void Schritte(int n) {
        for (int i = 0; i < n; ++i) Schritt();
    }
};

TEST_F(KonsolenBefehle, ScreenRequestsThePageAndWaitsForIt) {
    Laden("SCREEN.1.5\rN10:=1\rEND\r");
    Schritte(3);
    EXPECT_EQ(k.wSeriellerMeldeKanal.load(), 0x8005);
    EXPECT_EQ(NRegister[9], 0);
    k.wSeriellerMeldeKanal = 0;  // the console takes it and shows the page
    k.wAbbildBildNummer = 5;
    Schritte(3);
    EXPECT_EQ(NRegister[9], 1);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
}

TEST_F(KonsolenBefehle, ThePageAlreadyShownGoesOnInTheNextCycle) {
    k.wAbbildBildNummer = 5;
    Laden("SCREEN.1.5\rN10:=1\rEND\r");
    Schritte(2);  // 527, then the request 521
    EXPECT_EQ(Ip(0, "MAIN"), 10);
    Schritt();  // 522 finds the page at once
    EXPECT_EQ(Ip(0, "MAIN"), 16);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
}

TEST_F(KonsolenBefehle, ABusyCommandWordRaises595AfterFiveSeconds) {
    k.wSeriellerMeldeKanal = 0x8003;
    Laden("SCREEN.1.5\rN10:=1\rEND\r");
    Schritte(400);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(k.wSeriellerMeldeKanal.load(), 0x8003);  // never overwritten
    Schritte(110);
    EXPECT_EQ(lAblaufFehlernummer.load(), 595);
    EXPECT_EQ(NRegister[9], 0);
}

TEST_F(KonsolenBefehle, APageNeverShownRaises527) {
    Laden("SCREEN.1.5\rN10:=1\rEND\r");
    Schritte(3);
    k.wSeriellerMeldeKanal = 0;
    Schritte(510);
    EXPECT_EQ(lAblaufFehlernummer.load(), 527);
}

TEST_F(KonsolenBefehle, ScreenPwThroughPage8) {
    struct Fall {
        uint16_t danach;
        int32_t ergebnis;
    };
    for (const Fall& f : {Fall{7, 1}, Fall{4, 2}}) {
        VerzeichnisLeeren();
        k.wAbbildBildNummer = 1;
        Laden("SCREENPW.1.7.ANDERS\rN10:=1\rEND\r$ANDERS\rN10:=2\rEND\r");
        Schritte(3);
        EXPECT_EQ(k.wSeriellerMeldeKanal.load(), 0x8007);
        k.wSeriellerMeldeKanal = 0;
        Schritte(600);  // no time-out while the console shows neither page
        EXPECT_EQ(lAblaufFehlernummer.load(), 0);
        k.wAbbildBildNummer = 8;
        Schritte(600);  // nor while it shows page 8
        EXPECT_EQ(NRegister[9], 0);
        EXPECT_EQ(lAblaufFehlernummer.load(), 0);
        k.wAbbildBildNummer = f.danach;
        Schritte(4);
        EXPECT_EQ(NRegister[9], f.ergebnis) << f.danach;
    }
    VerzeichnisLeeren();
    k.wAbbildBildNummer = 1;
    Laden("SCREENPW.1.7.ANDERS\rN10:=1\rEND\r$ANDERS\rN10:=2\rEND\r");
    Schritte(3);
    k.wSeriellerMeldeKanal = 0;
    k.wAbbildBildNummer = 7;
    Schritte(4);
    EXPECT_EQ(NRegister[9], 1);
}

TEST_F(KonsolenBefehle, MessageZeroGoesOnAtOnceAndTheShownPageReads) {
    BedienkonsoleData[0].wAbbildBildNummer = 42;
    Laden("MESSAGE.0.0\rN2:=SCREEN.0\rN10:=1\rEND\r");
    Schritte(6);
    EXPECT_EQ(NRegister[9], 1);
    EXPECT_EQ(BedienkonsoleData[0].wSeriellerMeldeKanal.load(), 0);
    EXPECT_EQ(NRegister[1], 42);

    VerzeichnisLeeren();
    Laden("MESSAGE.2.N3\rN10:=1\rEND\r");
    NRegister[2] = 1234;
    Schritte(3);
    EXPECT_EQ(BedienkonsoleData[2].wSeriellerMeldeKanal.load(), 1234);
    EXPECT_EQ(NRegister[9], 0);
    Schritte(510);
    EXPECT_EQ(lAblaufFehlernummer.load(), 527);  // never taken
}

}  // namespace
