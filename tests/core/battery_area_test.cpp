// The carve of the battery-backed area against the platform's mapped file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/battery_area.h"
#include "core/config.h"
#include "runtime/cycle.h"
#include "core/history.h"
#include "platform/cp3api.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/registry.h"
#include "platform/shared.h"
#include "support/temp_data_folder.h"

namespace {

// These are the two texts InitSpeicher is expected to leave as the last message when it refuses
// the shares.
const char* const MELDUNG_ZUTEILUNG = "falsche RAM-PLC/Visu Zuteilung\nwrong RAM PLC/Visu";
const char* const MELDUNG_ZU_WENIG = "zu wenig batteriegepuffertes RAM\nnot enough RAM with battery";

class BatterieBereichTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Release and forget run both before and after each test, because the mapping and the
        // views are process-wide state that another test could leave behind.
        Cp3Freigeben();
        SichtenVergessen();
        ordner = FrischerDatenordner();
        // Shares of REMANENT_GROESSE for the PLC and 131072 for the visualisation pass the carve,
        // so tests that set no shares of their own can call InitSpeicher directly.
        Cp3AnteileSetzen(REMANENT_GROESSE, 131072);
        ZyklusZaehler.Betriebssekunden.store(0);
    }
    void TearDown() override {
        Cp3Freigeben();
        SichtenVergessen();
        RegistryVergessen();
        Cp3AnteileZuruecksetzen();
        ZyklusZaehler.Betriebssekunden.store(0);
    }
    std::vector<uint8_t> BatterieDatei() {
        std::ifstream datei(ordner + "/battery.ram", std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(datei), std::istreambuf_iterator<char>());
    }
    std::string ordner;
};

struct CarveFall {
    uint32_t plc;
    uint32_t visu;
    int ergebnis;
    const char* meldung;  // null: no message expected
};

TEST_F(BatterieBereichTest, CarveChecksBothShares) {
    // A PLC share one byte below REMANENT_GROESSE gives the not-enough message, and a zero share
    // on either side gives the allocation message. From REMANENT_GROESSE up, any nonzero
    // visualisation share, even 1, is accepted.
    const CarveFall faelle[] = {
        {REMANENT_GROESSE - 1, 131072, 0, MELDUNG_ZU_WENIG},
        {1000000, 0, 0, MELDUNG_ZUTEILUNG},
        {0, 131072, 0, MELDUNG_ZUTEILUNG},
        {0, 0, 0, MELDUNG_ZUTEILUNG},
        {REMANENT_GROESSE, 131072, 1, nullptr},
        {REMANENT_GROESSE + 4096, 1, 1, nullptr},
    };
    for (const CarveFall& f : faelle) {
        SCOPED_TRACE(testing::Message() << "PLC " << f.plc << " visu " << f.visu);
        // Each case starts unmapped, and the message window is set to "-" so that a case expecting
        // no message can tell that InitSpeicher showed none.
        Cp3Freigeben();
        SichtenVergessen();
        MeldungsfensterZeigen("-", "-");
        Cp3AnteileSetzen(f.plc, f.visu);
        EXPECT_EQ(InitSpeicher(), f.ergebnis);
        if (f.meldung != nullptr) {
            EXPECT_STREQ(LetzteMeldung(), f.meldung);
            // A refused carve sets no view.
            EXPECT_EQ(RemanentBereich, nullptr);
            EXPECT_EQ(NRegister, nullptr);
            EXPECT_EQ(pBetriebssekundenGespeichert, nullptr);
            EXPECT_EQ(DatenTabellen[0].pInt, nullptr);
        } else {
            EXPECT_STREQ(LetzteMeldung(), "-");
            ASSERT_NE(RemanentBereich, nullptr);
            // NRegister starts 400 bytes into the area.
            EXPECT_EQ(reinterpret_cast<uint8_t*>(NRegister), reinterpret_cast<uint8_t*>(RemanentBereich) + 400);
        }
    }
}

TEST_F(BatterieBereichTest, ViewsLieAtTheirFileOffsets) {
    ASSERT_EQ(InitSpeicher(), 1);
    auto* basis = reinterpret_cast<uint8_t*>(RemanentBereich);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&RRegister[0]) - basis, 33208);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&Merker[0]) - basis, 66016);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(StringVariablen[1]) - basis, 67060 + 82);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(pFehlerHistorieIndex) - basis, 72396);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&FehlerHistorie[49]) - basis, 72400 + 49 * 36);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(pMeldungsHistorieIndex) - basis, 74200);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&MeldungsHistorie[49]) - basis, 74204 + 49 * 48);

    NRegister[8191] = 0x11223344;
    RRegister[8191] = 1.5f;  // 0x3FC00000
    Merker[511] = 0xBEEF;
    Speichere(*pBetriebssekundenGespeichert, 0xA1B2C3D4u);
    const char text[22] = "ABCDEFGHIJKLMNOPQRSTU";
    std::memcpy(DatenTabellen[3].pText22[4 * DatenTabellen[3].lSpaltenText22 + 99], text, 22);
    // One value is written through each kind of view, then the mapping is released so that the
    // file read below shows what reached battery.ram.
    Cp3Freigeben();
    SichtenVergessen();

    const std::vector<uint8_t> datei = BatterieDatei();
    ASSERT_GE(datei.size(), REMANENT_GROESSE);
    // NRegister[8191] lies at 400 + 8191 × 4 = 33164 and is stored little-endian, so 0x11223344
    // reads back as 44 33 22 11.
    const std::vector<uint8_t> n8191(datei.begin() + 33164, datei.begin() + 33168);
    EXPECT_EQ(n8191, (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11}));
    // RRegister[8191] lies at 33208 + 8191 × 4 = 65972. Merker entries are two bytes wide, so
    // Merker[511] lies at 66016 + 1022 = 67038.
    const std::vector<uint8_t> r8191(datei.begin() + 65972, datei.begin() + 65976);
    EXPECT_EQ(r8191, (std::vector<uint8_t>{0x00, 0x00, 0xC0, 0x3F}));
    const std::vector<uint8_t> merker(datei.begin() + 67038, datei.begin() + 67040);
    EXPECT_EQ(merker, (std::vector<uint8_t>{0xEF, 0xBE}));
    // The four bytes just before the error history index at 72396 hold the stored operating
    // seconds.
    const std::vector<uint8_t> sekunden(datei.begin() + 72392, datei.begin() + 72396);
    EXPECT_EQ(sekunden, (std::vector<uint8_t>{0xD4, 0xC3, 0xB2, 0xA1}));
    // Table 3's Text22 cells start at 90902 with 100 columns, so row 4, column 99 is cell 499, at
    // 90902 + 499 × 22 = 101880. It is the last cell and ends at 101902, the end record's Text22
    // value; the zero bytes on both sides show the copy stayed inside it.
    const std::vector<uint8_t> zelle(datei.begin() + 101880, datei.begin() + 101902);
    EXPECT_EQ(zelle, std::vector<uint8_t>(text, text + 22));
    EXPECT_EQ(datei[101879], 0);
    EXPECT_EQ(datei[101902], 0);
}

TEST_F(BatterieBereichTest, DataTableDescriptors) {
    ASSERT_EQ(InitSpeicher(), 1);
    auto* basis = reinterpret_cast<uint8_t*>(RemanentBereich);
    // Rows and columns of tables 1..4 and the end record.
    const uint32_t masse[5][6] = {
        {2, 4, 4, 4, 4, 4}, {3, 5, 5, 4, 4, 4}, {100, 1, 1, 1, 1, 1}, {5, 7, 7, 4, 1, 100}, {0, 0, 0, 0, 0, 0},
    };
    // Start offsets of each table's cells; the end record holds the end of each area.
    const long anfang[5][5] = {
        {76608, 77240, 77872, 78012, 88262}, {76640, 77272, 77880, 78668, 88438},
        {76700, 77332, 77892, 79652, 88702}, {77100, 77732, 77992, 87852, 90902},
        {77240, 77872, 78012, 88262, 101902},
    };
    // Each column kind forms one area, with the tables laid one after another. Table 1's ints
    // start at 76608 + 2 rows × 4 columns × 4 bytes = 76640, and its Text22 cells at 88262 + 2 × 4
    // × 22 = 88438.
    for (int t = 0; t < 5; ++t) {
        SCOPED_TRACE(t);
        const tDatenTabelle& d = DatenTabellen[t];
        EXPECT_EQ(d.lZeilen, masse[t][0]);
        EXPECT_EQ(d.lSpaltenInt, masse[t][1]);
        EXPECT_EQ(d.lSpaltenFloat, masse[t][2]);
        EXPECT_EQ(d.lSpaltenByte, masse[t][3]);
        EXPECT_EQ(d.lSpaltenText82, masse[t][4]);
        EXPECT_EQ(d.lSpaltenText22, masse[t][5]);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(d.pInt) - basis, anfang[t][0]);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(d.pFloat) - basis, anfang[t][1]);
        EXPECT_EQ(d.pByte - basis, anfang[t][2]);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(d.pText82) - basis, anfang[t][3]);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(d.pText22) - basis, anfang[t][4]);
    }
}

// Registers, markers, strings, the error history and the operating seconds counted by the cycle
// survive a process that is killed without any chance to write them back.
TEST_F(BatterieBereichTest, RetainedDataSurviveAKilledProcess) {
    int rohr[2];
    ASSERT_EQ(pipe(rohr), 0);
    const pid_t kind = fork();
    ASSERT_GE(kind, 0);
    // The child writes through the views and runs the cycle. _exit ends the forked copy without
    // the test framework's exit handling, and the codes 2 and 3 tell which step failed.
    if (kind == 0) {
        close(rohr[0]);
        if (InitSpeicher() != 1) _exit(2);
        Speichere(*pBetriebssekundenGespeichert, 987650u);
        ZyklusZaehler.Betriebssekunden.store(987650u);
        NRegister[0] = -123456;
        NRegister[8191] = 77;
        RRegister[4096] = 2.5f;
        Merker[511] = 0x8001;
        std::strcpy(StringVariablen[63], "bleibt");
        HistorienPruefen();
        FehlerHistorieEintragen(318, 1, 2, 3);
        // Four seconds of the control cycle: the 1-s work stores each second.
        InitZyklusZaehler();
        SimulationStarten(ZyklusDurchlauf);
        Sleep(4000);
        SimulationBeenden();
        // The byte tells the parent that the writes are done. The child then waits until it is
        // killed, so it never reaches any write-back on exit.
        const char bereit = 'x';
        if (write(rohr[1], &bereit, 1) != 1) _exit(3);
        for (;;) pause();
    }
    close(rohr[1]);
    char bereit = 0;
    ASSERT_EQ(read(rohr[0], &bereit, 1), 1);
    close(rohr[0]);
    // SIGKILL cannot be caught, so only what already reached the mapped file remains. WIFSIGNALED
    // confirms the child died by the signal and not through an _exit.
    kill(kind, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(kind, &status, 0), kind);
    ASSERT_TRUE(WIFSIGNALED(status));

    // Storing 1 before InitSpeicher shows that the count comes from the area: the 987650 stored
    // plus the four seconds the cycle stored gives 987654.
    ZyklusZaehler.Betriebssekunden.store(1);
    ASSERT_EQ(InitSpeicher(), 1);
    EXPECT_EQ(ZyklusZaehler.Betriebssekunden.load(), 987654u);
    EXPECT_EQ(*pBetriebssekundenGespeichert, 987654u);
    EXPECT_EQ(NRegister[0], -123456);
    EXPECT_EQ(NRegister[8191], 77);
    EXPECT_EQ(RRegister[4096], 2.5f);
    EXPECT_EQ(Merker[511], 0x8001);
    EXPECT_STREQ(StringVariablen[63], "bleibt");
    HistorienPruefen();
    // The index names the next slot to write, so the newest entry is one behind it, wrapping so
    // that an index of 0 gives the last slot.
    const int32_t neuester = (*pFehlerHistorieIndex + HISTORIE_LAENGE - 1) % HISTORIE_LAENGE;
    EXPECT_EQ(FehlerHistorie[neuester].lFehlernummer, 318);
    EXPECT_EQ(FehlerHistorie[neuester].lWert3, 3);
}

TEST_F(BatterieBereichTest, AxisBlocksByIndex) {
    const struct {
        int achse;
        int block;
    } faelle[] = {{-1, 0}, {0, 0}, {1, 1}, {7, 7}, {15, 15}, {16, 0}, {100000, 0}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.achse);
        EXPECT_EQ(HoleAntriebsParameterBlock(f.achse), &Konfiguration.AntriebsParameter[f.block]);
        EXPECT_EQ(HoleAchsDatenblock(f.achse), &Konfiguration.AchsDaten[f.block]);
    }
}

}  // namespace
