// The RFID commands: waits, jumps, calls and logic on a unit's tag presence;
// UID, data and error reads; data writes; the write request and its wait.
//
// The executors work on the unit's record (RFIDGeraetData, word 3 = unit - 1)
// which the device driver fills in the control cycle. An access to the data
// area is checked against its 512 bytes (offset + count), and an N, R or
// marker operand is resolved before anything is written: a failed check or
// resolution raises its sequence error and stays on the record. The jump
// forms 597, 600 and 601 return their whole 32-bit distance.
#include <atomic>
#include <cstdint>
#include <cstring>

#include "core/errors.h"
#include "devices/devices.h"
#include "interpreter/executors.h"
#include "interpreter/extended_bits.h"
#include "interpreter/flow.h"
#include "interpreter/operands.h"
#include "interpreter/strings.h"
#include "programs/compiler.h"
#include "programs/opcodes.h"

namespace {

// Operand word indices within the instruction. Word 3 selects the unit. The other words hold
// offset, count, register, marker or a 32-bit distance, depending on the opcode.
constexpr int W3 = 3, W4 = 4, W5 = 5, W6 = 6, W7 = 7;
// An N read or write moves 1 to 4 bytes, because an N register holds 32 bits.
constexpr uint32_t N_BYTES_MAX = 4;
constexpr uint32_t R_BYTES = 4;

// The instruction's own length in words. Returning it moves the sequence past the instruction,
// while returning 0 keeps it on this instruction.
int32_t Laenge(const uint16_t* b) { return b[BEFEHL_LAENGE_WORT]; }
// The low half of the distance is in word `wort` and the high half in `wort + 1`. For example,
// 0xFFFE and 0xFFFF give -2.
int32_t Lang(const uint16_t* b, int wort) {
    return static_cast<int32_t>(uint32_t{b[wort]} | (uint32_t{b[wort + 1]} << 16));
}

// The unit's record of word w, or null after 532.
tRFIDGeraet* Einheit(const uint16_t* b, int w) {
    // Word w holds the unit index as stored in the instruction. An index equal to
    // ANZAHL_RFID_GERAETE or above is rejected before it can index RFIDGeraetData.
    if (b[w] >= ANZAHL_RFID_GERAETE) {
        SetzeAblaufFehlerInline(FEHLER_WERT_AUSSERHALB_BEREICH);
        return nullptr;
    }
    return &RFIDGeraetData[b[w]];
}

// Offset and count within the data area, else 532.
bool BereichOk(uint32_t offset, uint32_t anzahl) {
    // Both operands come from 16-bit words, so the sum cannot overflow 32 bits. For example,
    // offset 510 with count 4 gives 514, which is above 512 and fails.
    if (offset + anzahl > static_cast<uint32_t>(RFID_DATEN_LAENGE)) {
        SetzeAblaufFehlerInline(FEHLER_WERT_AUSSERHALB_BEREICH);
        return false;
    }
    return true;
}

// Any non-zero presence value becomes 1, so callers can compare it with 0/1 targets and XOR it
// with the negation flag.
uint8_t Tag(const tRFIDGeraet& g) { return g.bStatusTagPresent.load() != 0 ? 1 : 0; }

// Up to four data bytes from offset, the first as the lowest.
uint32_t BytesLesen(const tRFIDGeraet& g, uint32_t offset, uint32_t anzahl) {
    uint32_t wert = 0;
    // Data bytes are read in little-endian order. The bytes 0x34 and 0x12 at offset and offset + 1
    // give 0x1234.
    for (uint32_t i = 0; i < anzahl; ++i) wert |= uint32_t{g.ReadWriteData[offset + i].load()} << (8 * i);
    return wert;
}

void BytesSchreiben(tRFIDGeraet& g, uint32_t offset, uint32_t anzahl, uint32_t wert) {
    // Only the low `anzahl` bytes of `wert` are stored, lowest first. For example, 0x12345678 with
    // a count of 2 writes 0x78, then 0x56.
    for (uint32_t i = 0; i < anzahl; ++i) g.ReadWriteData[offset + i] = static_cast<uint8_t>(wert >> (8 * i));
}

// ---- tag presence --------------------------------------------------------------------------------

int32_t Exec586_RFID_WarteTag(const uint16_t* b) {
    const tRFIDGeraet* g = Einheit(b, W3);
    if (g == nullptr) return 0;
    // The wait holds the sequence on this instruction, returning 0, until the presence matches
    // word 4, where any non-zero value means a tag is wanted.
    return Tag(*g) == (b[W4] != 0 ? 1 : 0) ? Laenge(b) : 0;
}

int32_t SpringeWenn(const uint16_t* b, uint8_t soll) {
    // The unit is in word 6 because words 4 and 5 carry the jump distance.
    const tRFIDGeraet* g = Einheit(b, W6);
    if (g == nullptr) return 0;
    // When the presence matches, the result is the 32-bit jump distance; otherwise it is the
    // instruction length.
    return Tag(*g) == soll ? Lang(b, W4) : Laenge(b);
}
int32_t Exec600_RFID_SpringeWennTag(const uint16_t* b) { return SpringeWenn(b, 1); }
int32_t Exec601_RFID_SpringeWennKeinTag(const uint16_t* b) { return SpringeWenn(b, 0); }

int32_t RufeWenn(const uint16_t* b, uint8_t soll) {
    const tRFIDGeraet* g = Einheit(b, W3);
    if (g == nullptr) return 0;
    if (Tag(*g) != soll) return Laenge(b);
    // When the presence matches, the conditional subroutine call takes over. The return of 0 adds
    // no distance of its own.
    RufeUnterprogrammBedingt();
    return 0;
}
int32_t Exec602_G22_RfidUnterprogrammWennTag(const uint16_t* b) { return RufeWenn(b, 1); }
int32_t Exec603_G22_RfidUnterprogrammWennKeinTag(const uint16_t* b) { return RufeWenn(b, 0); }

// ---- logic on the accumulator ----------------------------------------------------------------------

enum class tLogik : uint8_t { Laden, Und, Oder };

template <tLogik L, uint8_t Negiert>
int32_t Logik(const uint16_t* b, std::atomic<int8_t>& akku) {
    const tRFIDGeraet* g = Einheit(b, W3);
    if (g == nullptr) return 0;
    // XOR with Negiert turns the NOT forms into the same three operations. A present tag yields t
    // = 0 for the NOT forms.
    const uint8_t t = static_cast<uint8_t>(Tag(*g) ^ Negiert);
    const auto a = static_cast<uint8_t>(akku.load());
    uint8_t neu = a;
    switch (L) {
        // Load pushes the previous result one bit up and puts t in bit 0; bit 7 drops out in the
        // 8-bit cast. For example, a = 0b01 with t = 1 gives 0b11.
        case tLogik::Laden: neu = static_cast<uint8_t>((a << 1) | t); break;
        // AND only ever clears bit 0, and only when t is 0. The higher bits, which are earlier
        // loaded results, stay untouched.
        case tLogik::Und: neu = t == 0 ? static_cast<uint8_t>(a & 0xFEu) : a; break;
        // OR only ever sets bit 0, and only when t is 1.
        case tLogik::Oder: neu = t == 1 ? static_cast<uint8_t>(a | 1u) : a; break;
    }
    akku.store(static_cast<int8_t>(neu));
    return Laenge(b);
}

int32_t Exec604_LD_RfidTag(const uint16_t* b, std::atomic<int8_t>& a) { return Logik<tLogik::Laden, 0>(b, a); }
int32_t Exec605_LD_RfidNotTag(const uint16_t* b, std::atomic<int8_t>& a) { return Logik<tLogik::Laden, 1>(b, a); }
int32_t Exec606_AND_RfidTag(const uint16_t* b, std::atomic<int8_t>& a) { return Logik<tLogik::Und, 0>(b, a); }
int32_t Exec607_AND_RfidNotTag(const uint16_t* b, std::atomic<int8_t>& a) { return Logik<tLogik::Und, 1>(b, a); }
int32_t Exec608_OR_RfidTag(const uint16_t* b, std::atomic<int8_t>& a) { return Logik<tLogik::Oder, 0>(b, a); }
int32_t Exec609_OR_RfidNotTag(const uint16_t* b, std::atomic<int8_t>& a) { return Logik<tLogik::Oder, 1>(b, a); }

// ---- reading -----------------------------------------------------------------------------------------

int32_t Exec587_S_RfidUid(const uint16_t* b) {
    const tRFIDGeraet* g = Einheit(b, W3);
    if (g == nullptr) return 0;
    char* s = HoleStringVariable(static_cast<int16_t>(b[W4]));
    if (s == nullptr) return 0;
    static constexpr char HEX[] = "0123456789ABCDEF";
    // The UID becomes two hex characters per byte, high nibble first, so byte 0x3C becomes "3C".
    // The buffer has no terminator; its length is passed explicitly.
    char text[2 * RFID_UID_LAENGE];
    for (int i = 0; i < RFID_UID_LAENGE; ++i) {
        const uint8_t u = g->UID[i].load();
        text[2 * i] = HEX[u >> 4];
        text[2 * i + 1] = HEX[u & 15];
    }
    StringKopieren80(s, text, sizeof text);
    return Laenge(b);
}

int32_t Exec588_S_RfidDaten(const uint16_t* b) {
    const tRFIDGeraet* g = Einheit(b, W3);
    if (g == nullptr) return 0;
    const uint32_t anzahl = b[W6];
    // The count is checked against STRING_ZEICHEN first, so the local buffer below can hold it.
    if (anzahl > STRING_ZEICHEN || !BereichOk(b[W5], anzahl)) {
        // This sets the error only for an oversized count. When BereichOk is reached and fails, it
        // has already raised the error itself.
        if (anzahl > STRING_ZEICHEN) SetzeAblaufFehlerInline(FEHLER_WERT_AUSSERHALB_BEREICH);
        return 0;
    }
    // The string variable is resolved only after both checks pass, so a range error never touches
    // the target.
    char* s = HoleStringVariable(static_cast<int16_t>(b[W4]));
    if (s == nullptr) return 0;
    char text[STRING_ZEICHEN];
    // The data bytes are copied unchanged as characters, with no terminator added.
    for (uint32_t i = 0; i < anzahl; ++i) text[i] = static_cast<char>(g->ReadWriteData[b[W5] + i].load());
    StringKopieren80(s, text, anzahl);
    return Laenge(b);
}

bool NAnzahlOk(uint32_t anzahl) {
    // The count must be between 1 and N_BYTES_MAX. A count of 0 is rejected as out of range.
    if (anzahl >= 1 && anzahl <= N_BYTES_MAX) return true;
    SetzeAblaufFehlerInline(FEHLER_WERT_AUSSERHALB_BEREICH);
    return false;
}

int32_t Exec589_N_RfidDaten(const uint16_t* b) {
    const tRFIDGeraet* g = Einheit(b, W3);
    if (g == nullptr) return 0;
    const uint32_t anzahl = b[W6];
    if (!NAnzahlOk(anzahl) || !BereichOk(b[W5], anzahl)) return 0;
    int32_t* n = HoleNRegister(static_cast<int16_t>(b[W4]));
    if (n == nullptr) return 0;
    uint32_t wert = BytesLesen(*g, b[W5], anzahl);
    // A non-zero word 7 asks for sign extension, keyed on the top bit of the highest byte read.
    // For example, a count of 2 and 0x8001 give 0xFFFF8001, which is -32767. Requiring a count
    // below 4 also keeps the shift below 32.
    if (b[W7] != 0 && anzahl < 4 && (wert & (0x80u << (8 * (anzahl - 1)))) != 0) {
        wert |= 0xFFFFFFFFu << (8 * anzahl);
    }
    *n = static_cast<int32_t>(wert);
    return Laenge(b);
}

int32_t Exec590_R_RfidDaten(const uint16_t* b) {
    const tRFIDGeraet* g = Einheit(b, W3);
    if (g == nullptr) return 0;
    const uint32_t anzahl = b[W6];
    if (!NAnzahlOk(anzahl) || !BereichOk(b[W5], anzahl)) return 0;
    float* r = HoleRRegister(static_cast<int16_t>(b[W4]));
    if (r == nullptr) return 0;
    const uint32_t wert = BytesLesen(*g, b[W5], anzahl);
    // The bytes become the raw bit pattern of the float. With fewer than 4 bytes, the upper bytes
    // of the pattern are zero.
    std::memcpy(r, &wert, sizeof wert);
    return Laenge(b);
}

int32_t Exec591_M_RfidDatenByte(const uint16_t* b) {
    const tRFIDGeraet* g = Einheit(b, W3);
    if (g == nullptr || !BereichOk(b[W5], 1)) return 0;
    // The error number is taken before the marker access and handed to NeuerFehler afterwards. If
    // the access failed, the instruction returns 0 instead of its length.
    const int32_t vorher = lAblaufFehlernummer.load();
    // Any non-zero data byte sets the marker to 1.
    BitSetzenIndirekt(b[W4], g->ReadWriteData[b[W5]].load() != 0 ? 1 : 0);
    return NeuerFehler(vorher) ? 0 : Laenge(b);
}

int32_t Exec598_N_RfidEmergencyCode(const uint16_t* b) {
    const tRFIDGeraet* g = Einheit(b, W3);
    if (g == nullptr) return 0;
    int32_t* n = HoleNRegister(static_cast<int16_t>(b[W4]));
    if (n == nullptr) return 0;
    *n = g->sEmergencyErrorCode.load();
    return Laenge(b);
}

int32_t Exec599_N_RfidHerstellerCode(const uint16_t* b) {
    const tRFIDGeraet* g = Einheit(b, W3);
    if (g == nullptr) return 0;
    int32_t* n = HoleNRegister(static_cast<int16_t>(b[W4]));
    if (n == nullptr) return 0;
    *n = g->cManufacturerErrorCode.load();
    return Laenge(b);
}

// ---- writing -----------------------------------------------------------------------------------------

int32_t Exec592_RFID_SchreibdatenN(const uint16_t* b) {
    tRFIDGeraet* g = Einheit(b, W3);
    if (g == nullptr) return 0;
    const uint32_t anzahl = b[W6];
    if (!NAnzahlOk(anzahl) || !BereichOk(b[W5], anzahl)) return 0;
    const int32_t* n = HoleNRegister(static_cast<int16_t>(b[W4]));
    if (n == nullptr) return 0;
    // The N register's low bytes go out lowest first. For example, -1 with a count of 2 writes
    // 0xFF twice.
    BytesSchreiben(*g, b[W5], anzahl, static_cast<uint32_t>(*n));
    return Laenge(b);
}

int32_t Exec593_RFID_SchreibdatenR(const uint16_t* b) {
    tRFIDGeraet* g = Einheit(b, W3);
    if (g == nullptr) return 0;
    const uint32_t anzahl = b[W6];
    if (!NAnzahlOk(anzahl) || !BereichOk(b[W5], anzahl)) return 0;
    const float* r = HoleRRegister(static_cast<int16_t>(b[W4]));
    if (r == nullptr) return 0;
    uint32_t wert = 0;
    // The float's bit pattern is written, not a converted integer. A count below 4 stores only the
    // low bytes of that pattern.
    std::memcpy(&wert, r, sizeof wert);
    BytesSchreiben(*g, b[W5], anzahl, wert);
    return Laenge(b);
}

int32_t Exec594_RFID_SchreibdatenBit(const uint16_t* b) {
    tRFIDGeraet* g = Einheit(b, W3);
    if (g == nullptr || !BereichOk(b[W5], 1)) return 0;
    const int32_t vorher = lAblaufFehlernummer.load();
    // The marker is read before any data byte changes. If the read raised an error, the data area
    // stays as it was.
    const uint8_t bit = BitLesenIndirekt(b[W4]);
    if (NeuerFehler(vorher)) return 0;
    // The data byte receives exactly 0 or 1.
    g->ReadWriteData[b[W5]] = bit != 0 ? 1 : 0;
    return Laenge(b);
}

int32_t Exec595_RFID_SchreibdatenString(const uint16_t* b) {
    tRFIDGeraet* g = Einheit(b, W3);
    if (g == nullptr) return 0;
    const uint32_t anzahl = b[W6];
    if (anzahl > STRING_ZEICHEN) {
        SetzeAblaufFehlerInline(FEHLER_WERT_AUSSERHALB_BEREICH);
        return 0;
    }
    if (!BereichOk(b[W5], anzahl)) return 0;
    const char* s = HoleStringVariable(static_cast<int16_t>(b[W4]));
    if (s == nullptr) return 0;
    // The characters are copied as raw bytes, and no terminator is written into the data area.
    for (uint32_t i = 0; i < anzahl; ++i) g->ReadWriteData[b[W5] + i] = static_cast<uint8_t>(s[i]);
    return Laenge(b);
}

int32_t Exec596_RFID_Schreiben(const uint16_t* b) {
    tRFIDGeraet* g = Einheit(b, W3);
    if (g == nullptr) return 0;
    // The release store makes the data bytes written before it visible to any thread that reads
    // this flag with an acquire load.
    g->bSchreibAuftrag.store(1, std::memory_order_release);
    return Laenge(b);
}

int32_t Exec597_RFID_WarteGeschrieben(const uint16_t* b) {
    const tRFIDGeraet* g = Einheit(b, W3);
    if (g == nullptr) return 0;
    // While the write request is still set, the sequence waits on this instruction.
    if (g->bSchreibAuftrag.load(std::memory_order_acquire) != 0) return 0;
    // Once the request has cleared, a write error jumps by the 32-bit distance in words 4 and 5.
    // Otherwise the sequence moves to the next instruction.
    return g->bSchreibFehler.load() != 0 ? Lang(b, W4) : Laenge(b);
}

}  // namespace

// Binds each of the 24 RFID opcodes to its executor. The six LD, AND and OR forms use the
// signature that also takes the logic accumulator.
void RegistriereRfidBefehle() {
    BefehlRegistrieren(OP_RFID_WARTE_TAG, Exec586_RFID_WarteTag);
    BefehlRegistrieren(OP_S_RFID_UID, Exec587_S_RfidUid);
    BefehlRegistrieren(OP_S_RFID_DATEN, Exec588_S_RfidDaten);
    BefehlRegistrieren(OP_N_RFID_DATEN, Exec589_N_RfidDaten);
    BefehlRegistrieren(OP_R_RFID_DATEN, Exec590_R_RfidDaten);
    BefehlRegistrieren(OP_M_RFID_DATEN_BIT, Exec591_M_RfidDatenByte);
    BefehlRegistrieren(OP_RFID_DATEN_AUS_N, Exec592_RFID_SchreibdatenN);
    BefehlRegistrieren(OP_RFID_DATEN_AUS_R, Exec593_RFID_SchreibdatenR);
    BefehlRegistrieren(OP_RFID_DATEN_AUS_M, Exec594_RFID_SchreibdatenBit);
    BefehlRegistrieren(OP_RFID_DATEN_AUS_S, Exec595_RFID_SchreibdatenString);
    BefehlRegistrieren(OP_RFID_SCHREIBEN, Exec596_RFID_Schreiben);
    BefehlRegistrieren(OP_RFID_WARTE_GESCHRIEBEN, Exec597_RFID_WarteGeschrieben);
    BefehlRegistrieren(OP_N_RFID_EMERGENCY_CODE, Exec598_N_RfidEmergencyCode);
    BefehlRegistrieren(OP_N_RFID_HERSTELLER_CODE, Exec599_N_RfidHerstellerCode);
    BefehlRegistrieren(OP_G21_RFID_TAG, Exec600_RFID_SpringeWennTag);
    BefehlRegistrieren(OP_G21_RFID_KEIN_TAG, Exec601_RFID_SpringeWennKeinTag);
    BefehlRegistrieren(OP_G22_RFID_TAG, Exec602_G22_RfidUnterprogrammWennTag);
    BefehlRegistrieren(OP_G22_RFID_KEIN_TAG, Exec603_G22_RfidUnterprogrammWennKeinTag);
    BefehlRegistrieren(OP_LD_RFID_TAG, Exec604_LD_RfidTag);
    BefehlRegistrieren(OP_LD_RFID_KEIN_TAG, Exec605_LD_RfidNotTag);
    BefehlRegistrieren(OP_AND_RFID_TAG, Exec606_AND_RfidTag);
    BefehlRegistrieren(OP_AND_RFID_KEIN_TAG, Exec607_AND_RfidNotTag);
    BefehlRegistrieren(OP_OR_RFID_TAG, Exec608_OR_RfidTag);
    BefehlRegistrieren(OP_OR_RFID_KEIN_TAG, Exec609_OR_RfidNotTag);
}
