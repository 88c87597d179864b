// The PC tool's view of one RFID unit (class 9, subcommand 110): the unit's
// record as nibble characters.
#include "service/rfid_status.h"

#include "devices/devices.h"
#include "service/pc_protocol.h"

namespace {

constexpr char SOH = 0x01;
constexpr char STX = 0x02;
constexpr char ETX = 0x03;

// 0x30 + nibble, so 10..15 are ":" to "?".
char Nibble(uint32_t n) { return static_cast<char>(0x30 + (n & 0x0F)); }

struct tSchreiber {
    char* p;
    void Byte(uint8_t b) {
        *p++ = Nibble(b >> 4);
        *p++ = Nibble(b);
    }
};

}  // namespace

void SendeDtmStatus() {
    // The unit number comes from the tool: only 1..16 name a record.
    const uint32_t einheit = PcAuftrag.lIndex.load();
    if (einheit < 1 || einheit > static_cast<uint32_t>(ANZAHL_RFID_GERAETE)) {
        PcAntwortFehler(0, PC_CODE_INDEX);
        return;
    }
    const tRFIDGeraet& g = RFIDGeraetData[einheit - 1];
    PcEmpfangZuruecksetzen();
    char* p = PcAntwortPuffer;
    *p++ = SOH;
    for (int i = 0; i < 4; ++i) *p++ = '0';
    *p++ = STX;
    tSchreiber s{p};
    s.Byte(static_cast<uint8_t>(g.lStatus.load()));
    s.Byte(g.ucReadError.load());
    s.Byte(g.ucWriteError.load());
    s.Byte(g.ucTagError.load());
    const uint16_t code = g.sEmergencyErrorCode.load();
    s.Byte(static_cast<uint8_t>(code >> 8));
    s.Byte(static_cast<uint8_t>(code));
    s.Byte(g.cErrorRegister.load());
    s.Byte(g.cManufacturerErrorCode.load());
    for (const auto& b : g.UID) s.Byte(b.load());
    for (int i = 0; i < 16; ++i) s.Byte(g.ReadWriteData[i].load());
    *s.p++ = ETX;
    *s.p = 0;
    PcAntwortBccAbschluss(PcAntwortPuffer);
}
