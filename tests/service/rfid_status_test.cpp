// Class 9 subcommand 110: one RFID unit's record as nibble characters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "devices/devices.h"
#include "service/pc_protocol.h"
#include "service/pc_client.h"

namespace {

using pcclient::Anfrage;

// Unlike a NUL-bounded copy, the whole request is copied by its size, and a missing reply is
// reported before the buffer is read.
std::string Senden(const std::string& anfrage) {
    PcEmpfangZuruecksetzen();
    std::memcpy(acPcEmpfang, anfrage.data(), anfrage.size());
    PcEmpfangsZustand.pEnde = acPcEmpfang + anfrage.size();
    PcEmpfangsZustand.bPcAntwortFertig = 0;
    PcBefehlAuswerten();
    EXPECT_EQ(PcEmpfangsZustand.bPcAntwortFertig.load(), 1) << "no reply";
    return std::string(PcAntwortPuffer, PcAntwortLaenge());
}

class RfidStatus : public ::testing::Test {
protected:
    // The RFID records are global, so the fields set by the tests on unit 3 are put back to zero.
    void TearDown() override {
        tRFIDGeraet& g = RFIDGeraetData[2];
        g.lStatus = 0;
        g.sEmergencyErrorCode = 0;
        g.cManufacturerErrorCode = 0;
        g.UID[0] = 0;
        g.ReadWriteData[15] = 0;
    }
};

TEST_F(RfidStatus, TheRecordOfUnit3AsNibbleCharacters) {
    // Unit numbers count from 1, so unit 3 is RFIDGeraetData[2].
    tRFIDGeraet& g = RFIDGeraetData[2];
    g.lStatus = 0x1C;
    g.ucReadError = 0;
    g.ucWriteError = 2;
    g.ucTagError = 0;
    g.sEmergencyErrorCode = 0xFF01;
    g.cErrorRegister = 0;
    g.cManufacturerErrorCode = 1;
    g.UID[0] = 0xAB;
    g.ReadWriteData[15] = 0x9F;
    const pcclient::Antwort a = pcclient::Zerlegen(Senden(Anfrage(false, 9, 110, pcclient::Index(3))));
    ASSERT_TRUE(a.Ok()) << a.roh;
    // 64 characters carry 32 bytes as nibble pairs: status byte, three error bytes, the emergency
    // code as four characters high first, error register and manufacturer code, then the UID and
    // the read/write data, whose byte 15 fills the last two characters.
    ASSERT_EQ(a.daten.size(), 64u);
    EXPECT_EQ(a.daten.substr(0, 2), "\x31\x3C");  // 0x1C: "1" and "<"
    EXPECT_EQ(a.daten.substr(2, 6), "000200");
    EXPECT_EQ(a.daten.substr(8, 4), "??01");      // 0xFF01, high nibble first
    EXPECT_EQ(a.daten.substr(12, 4), "0001");
    EXPECT_EQ(a.daten.substr(16, 2), ":;");       // UID byte 0 = 0xAB
    EXPECT_EQ(a.daten.substr(62, 2), "9?");       // data byte 15
}

TEST_F(RfidStatus, UnitNumbersOutside1To16AndWritesAreRefused) {
    // Unit 0, unit 17 and 0xFFFF all fall outside 1 to 16, and a write request (first argument
    // true) is refused whatever its value.
    for (uint32_t einheit : {0u, 17u, 0xFFFFu}) {
        const pcclient::Antwort a = pcclient::Zerlegen(Senden(Anfrage(false, 9, 110, pcclient::Index(einheit))));
        EXPECT_EQ(a.code, static_cast<uint32_t>(PC_CODE_INDEX)) << einheit;
    }
    const pcclient::Antwort w = pcclient::Zerlegen(Senden(Anfrage(true, 9, 110, pcclient::IndexWert(1, 0))));
    EXPECT_EQ(w.code, static_cast<uint32_t>(PC_CODE_NICHT_ERLAUBT));
}

}  // namespace
