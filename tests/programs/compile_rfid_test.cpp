// Records of the RFID statement, and the 32-bit jump distance of its write wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config.h"
#include "programs/link.h"
#include "programs_fixture.h"

namespace {

using W = std::vector<uint16_t>;

class RfidKompilerTest : public ProgrammSpeicherTest {
protected:
    tSystemkonfiguration gemerkt_{};

    void SetUp() override {
        ProgrammSpeicherTest::SetUp();
        gemerkt_ = Systemkonfiguration;
        for (auto& t : Systemkonfiguration.RfidTypInKonfiguration) t = 12;
    }
    void TearDown() override {
        Systemkonfiguration = gemerkt_;
        ProgrammSpeicherTest::TearDown();
    }

    // The code of `text` followed by END, without the END record (4 words) and the 0 word.
    W Kompilieren(const std::string& text) {
        SpeicherZuruecksetzen();
        if (Anmelden("P", "ZNC", text + "\rEND\r") != 0) {
            ADD_FAILURE() << text << ": " << acKompilerFehlerText;
            return {};
        }
        W code = Code(0);
        code.resize(code.size() - 5);
        return code;
    }
};

TEST_F(RfidKompilerTest, RecordsOfEveryForm) {
    struct Fall {
        std::string text;
        W code;
    };
    const std::vector<Fall> faelle = {
        {"RFID1.1", {586, 6, 1, 0, 1, 0}},
        {"RFID16.0", {586, 6, 1, 15, 0, 0}},
        {"RFID2.DATA.1:=N5", {592, 8, 1, 1, 4, 0, 4, 0}},
        {"RFID2.DATA.509:=N5.4", {592, 8, 1, 1, 4, 508, 4, 0}},
        {"RFID2.DATA.7:=N!3.2", {592, 8, 1, 1, 0x2002, 6, 2, 0}},
        {"RFID1.DATA.1:=R8", {593, 8, 1, 0, 7, 0, 4, 0}},
        {"RFID3.DATA.10:=S0.80", {595, 8, 1, 2, 0, 9, 80, 0}},
        {"RFID3.DATA.10:=S64.3", {595, 8, 1, 2, 64, 9, 3, 0}},
        {"RFID4.DATA.7:=ML2", {594, 8, 1, 3, 0x6001, 6, 1, 0}},
        {"RFID4.DATA.7:=M100", {594, 8, 1, 3, 99, 6, 1, 0}},
    };
    for (const Fall& f : faelle) EXPECT_EQ(Kompilieren(f.text), f.code) << f.text;
}

// RFID5.WRITE.DONE: the request and the wait with the distance to the record
// behind the label.
TEST_F(RfidKompilerTest, WriteAndItsWaitWithTheLinkedDistance) {
    const W code = Kompilieren("RFID5.WRITE.DONE\r$DONE");
    ASSERT_GE(code.size(), 12u);
    EXPECT_EQ(W(code.begin(), code.begin() + 6), (W{596, 6, 1, 4, 0, 0}));
    EXPECT_EQ(W(code.begin() + 6, code.begin() + 10), (W{597, 6, 1, 4}));
    // The label record follows the wait; the distance runs from the wait to
    // the record behind the label.
    const int32_t distanz = static_cast<int32_t>(code[10] | code[11] << 16);
    EXPECT_EQ(distanz, 6 + code[13]);
}

// A label more than 32,767 words behind the write wait, and behind a G21 on
// a tag, is linked: both take their distance as 32 bits.
TEST_F(RfidKompilerTest, LabelsBeyond32767WordsAreLinked) {
    std::string text = "RFID1.WRITE.FERN\rG21 RFID1.1 FERN\r";
    const std::string zeile = "S1:=\"" + std::string(80, 'X') + "\"\r";
    for (int i = 0; i < 800; ++i) text += zeile;
    text += "$FERN";
    SpeicherZuruecksetzen();
    ASSERT_EQ(Anmelden("P", "ZNC", text + "\rEND\r"), 0) << acKompilerFehlerText;
    const W code = Code(0);
    ASSERT_EQ(code[6], 597);
    const int32_t warten = static_cast<int32_t>(code[10] | code[11] << 16);
    EXPECT_GT(warten, 32767);
    ASSERT_EQ(code[12], 600);
    const int32_t g21 = static_cast<int32_t>(code[16] | code[17] << 16);
    EXPECT_EQ(g21, warten - 6);
}

}  // namespace
