// Check of the RFID statement, with unit 1 and unit 3 configured.
#include <gtest/gtest.h>

#include <string>

#include "checker_fixture.h"
#include "core/config.h"

namespace {

class RfidPruefung : public CheckerTest {
protected:
    void SetUp() override {
        CheckerTest::SetUp();
        // Systemkonfiguration is global and shared by all tests, so every unit slot is cleared
        // first; a slot left set by an earlier test could otherwise let a case such as RFID2.1
        // pass.
        for (auto& t : Systemkonfiguration.RfidTypInKonfiguration) t = 0;
        Systemkonfiguration.RfidTypInKonfiguration[0] = 12;
        // Indexes 0 and 2 are units 1 and 3: the table expects RFID1 and RFID3 to pass, while
        // RFID2, RFID0 and RFID17 fail with 21.
        Systemkonfiguration.RfidTypInKonfiguration[2] = 12;
    }
};

TEST_F(RfidPruefung, FormsAndTheirErrors) {
    struct Fall {
        const char* zeile;
        int32_t fehler;
    };
    // In each accepted and refused pair, the last accepted start plus the item's width minus one
    // is 512: S2.80 at 433 gives 433 + 80 - 1 = 512, and N1.4 at 509 gives 509 + 4 - 1 = 512.
    const Fall faelle[] = {
        {"RFID1.1", 0}, {"RFID1.0", 0}, {"RFID1.1 ; tag", 0}, {"RFID1.DATA.10:=M5", 0},
        {"RFID1.DATA.512:=M!8192", 0}, {"RFID1.DATA.1:=ML16", 0}, {"RFID1.DATA.509:=N1.4", 0},
        {"RFID1.DATA.512:=N1.1", 0}, {"RFID1.DATA.10:=N1", 0}, {"RFID1.DATA.509:=R1", 0},
        {"RFID1.DATA.433:=S2.80", 0}, {"RFID3.DATA.10:=S0.80", 0}, {"RFID1.DATA.10:=S64.1", 0},
        {"RFID1.WRITE.ENDE", 0},
        // range of the data
        {"RFID1.DATA.510:=R1", 73}, {"RFID1.DATA.434:=S2.80", 73}, {"RFID1.DATA.510:=N1.4", 73},
        {"RFID1.DATA.10:=N1.5", 21}, {"RFID1.DATA.10:=N1.0", 21}, {"RFID1.DATA.10:=S65.1", 21},
        {"RFID1.DATA.10:=S1.81", 21}, {"RFID1.DATA.10:=S1", 23},
        // unit and form
        {"RFID1.2", 16}, {"RFID17.1", 21}, {"RFID2.1", 21}, {"RFID0.1", 21}, {"RFID.1", 19},
        {"RFID1.DATA.10:=X1", 16}, {"RFID1.DATA.10=N1", 25}, {"RFID1.DATA.0:=N1", 25},
        {"RFID1.READ", 16}, {"RFID1.WRITE", 16}, {"RFID1.1X", 31}, {"RFID1.DATA.10:=N0", 19},
        {"RFID1.DATA.10:=N8193", 21},
    };
    for (const Fall& f : faelle) {
        Zeile(std::string(f.zeile));
        EXPECT_EQ(lKompilerFehler, f.fehler) << f.zeile;
    }
}

TEST_F(RfidPruefung, TheWriteLabelMustExistInTheProgram) {
    // Program lines are separated by '\r'. The first program defines the label ENDE that the WRITE
    // names; the second names WEG, which no line defines.
    EXPECT_EQ(Programm("RFID1.WRITE.ENDE\r$ENDE\rEND"), 1) << Meldung();
    EXPECT_EQ(Programm("RFID1.WRITE.WEG\r$ENDE\rEND"), 0);
    EXPECT_EQ(lKompilerFehler, 38);
}

}  // namespace
