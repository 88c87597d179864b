// The I/O-module units 17..32 and the system-operand units 160..162 over real
// loopback connections.
#include <gtest/gtest.h>

#include "core/process_image.h"
#include "interpreter/system_operands.h"
#include "platform/cp3api.h"
#include "units_fixture.h"

using namespace modbus_test;

namespace {

class EaEinheiten : public ModbusEinheiten {};

// Unit u serves module k = u - 17. The reply is always 16 input words Eingaenge[16k..16k+15]
// followed by 4 analogue inputs AnalogEingaenge[4k..4k+3], whatever start and count the request
// has. Byte 5 of the reply, the MBAP length, is 43: unit, code and byte count plus 40 data bytes.
TEST_F(EaEinheiten, AModuleReadGivesItsSixteenInputWordsAndFourAnalogueInputs) {
    // Each input word's high byte is its index mod 256 and its low byte is 1, and every analogue
    // value is negative. A shifted word or one that lost its sign therefore fails the check.
    for (int i = 0; i < ANZAHL_EA_WORTE; ++i) Eingaenge[i] = static_cast<uint16_t>(0x100 * (i % 256) + 1);
    for (int i = 0; i < ANZAHL_ANALOG_WORTE; ++i) AnalogEingaenge[i] = static_cast<int16_t>(-1 - i);
    for (uint8_t unit : {17, 23, 32}) {
        const int k = unit - 17;
        for (uint16_t start : {0, 7, 500}) {
            SCOPED_TRACE(::testing::Message() << int(unit) << " " << start);
            const Bytes antwort = Daten(Anfrage(unit, 3, start, 3));
            const Bytes d = LeseDaten(antwort);
            ASSERT_EQ(d.size(), 40u);
            EXPECT_EQ(antwort[5], 43);
            for (int i = 0; i < 16; ++i) {
                EXPECT_EQ(d[2 * i] << 8 | d[2 * i + 1], Eingaenge[16 * k + i].load()) << i;
            }
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(static_cast<int16_t>(d[32 + 2 * i] << 8 | d[33 + 2 * i]), AnalogEingaenge[4 * k + i].load());
            }
        }
    }
    // Not served on the system console; FC4 is no read of a module.
    EXPECT_EQ(Ausnahme(Konsole(Anfrage(17, 3, 0, 20))), 2);
    EXPECT_TRUE(LeereAntwort(Daten(Anfrage(17, 4, 0, 20)), 4));
}

// FC16 to unit 32, module 15, puts the first 16 values into Ausgaenge[240..255] and the last 4
// into AnalogAusgaenge[60..63]. It flags only output groups 60 to 63 and analogue module 15, and
// leaves words 239 and 256 alone.
TEST_F(EaEinheiten, AModuleWriteSetsOutputsAnalogueOutputsAndEveryFlagOfTheModule) {
    std::vector<uint16_t> werte;
    for (int i = 0; i < 20; ++i) werte.push_back(static_cast<uint16_t>(0xA000 + i));
    Bytes w = Anfrage(32, 16, 0, 20);
    w.push_back(40);
    for (uint16_t v : werte) {
        w.push_back(static_cast<uint8_t>(v >> 8));
        w.push_back(static_cast<uint8_t>(v));
    }
    LaengeSetzen(w);
    EXPECT_TRUE(SchreibAntwort(Daten(w), w));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Ausgaenge[240 + i].load(), 0xA000 + i) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(AnalogAusgaenge[60 + i].load(), 0xA010 + i) << i;
    for (int g = 0; g < ANZAHL_AUSGANGS_GRUPPEN; ++g) {
        EXPECT_EQ(AusgangGeaendert[g].load() != 0, g >= 60 && g <= 63) << g;
    }
    for (int m = 0; m < ANZAHL_ANALOG_MODULE; ++m) EXPECT_EQ(AnalogAusgangGeaendert[m].load() != 0, m == 15) << m;
    EXPECT_EQ(bAnalogAusgangSenden.load(), 1);
    EXPECT_EQ(Ausgaenge[239].load(), 0);
    EXPECT_EQ(Ausgaenge[256].load(), 0);

    // A shorter write: the registers it did not carry become 0.
    const Bytes kurz = Fc16(17, 0, {1, 2});
    // The preset makes it visible that registers the write left out are zeroed.
    Ausgaenge[2] = 0x7777;
    AnalogAusgaenge[0] = 0x7777;
    EXPECT_TRUE(SchreibAntwort(Daten(kurz), kurz));
    EXPECT_EQ(Ausgaenge[0].load(), 1);
    EXPECT_EQ(Ausgaenge[1].load(), 2);
    EXPECT_EQ(Ausgaenge[2].load(), 0);
    EXPECT_EQ(AnalogAusgaenge[0].load(), 0);
}

// In this frame byte 12 is the byte count and byte 11 the low byte of the register count. With
// both changed, unit 20 (module 3) still writes Ausgaenge[48..50] from the three values carried
// and zeroes word 51.
TEST_F(EaEinheiten, AModuleWriteTakesItsTwentyRegistersWhateverItsByteCountSays) {
    Bytes w = Fc16(20, 0, {1, 2, 3});
    w[12] = 40;  // announces 20 registers, carries 3
    w[11] = 9;   // and a count field of its own
    Ausgaenge[48] = 0x5555;
    Ausgaenge[51] = 0x5555;
    EXPECT_TRUE(SchreibAntwort(Daten(w), w));
    EXPECT_EQ(Ausgaenge[48].load(), 1);
    EXPECT_EQ(Ausgaenge[50].load(), 3);
    EXPECT_EQ(Ausgaenge[51].load(), 0) << "a register the request did not carry reads 0";
    EXPECT_EQ(AusgangGeaendert[12].load(), 1);
    EXPECT_EQ(bAnalogAusgangSenden.load(), 1);
}

// The expected values are taken from the runtime services first, so each unit reply is compared
// with what LeseSystemNRegister and LeseSystemRRegister return.
TEST_F(EaEinheiten, SystemOperandUnitsReadThroughTheRuntimeServices) {
    Cp3BatterieLeerSetzen(false);
    uint32_t version = 0;
    ASSERT_EQ(LeseSystemNRegister(4, &version), 0);
    AnalogAusgaenge[1] = 3277;  // system R-register 201
    float r201 = 0;
    ASSERT_EQ(LeseSystemRRegister(201, &r201), 0);
    ASSERT_NE(r201, 0.0f);

    // konsole chooses the console port. daten is the expected data in hex, "" means the empty
    // reply with the request's code, and "-" means a 9-byte reply carrying that code at byte 7.
    // Values of units 161 and 162 take two registers each, so N-register 4 sits at 8 and
    // R-register 201 at 402.
    const struct {
        const char* fall;
        Bytes anfrage;
        bool konsole;
        std::string daten;  // hex, or "" for the empty reply
    } faelle[] = {
        {"system marker 7 (battery good)", Anfrage(160, 3, 6, 1), false, "00 01"},
        {"system markers by any code", Anfrage(160, 6, 6, 1), true, "00 01"},
        {"undefined system markers read 0", Anfrage(160, 4, 700, 2), false, "00 00 00 00"},
        {"system N-register 4", Anfrage(161, 4, 8, 2), false, "F4 24 00 00"},
        {"FC3 to unit 161 on the data server", Anfrage(161, 3, 8, 2), false, ""},
        {"FC3 to unit 161 on the console", Anfrage(161, 3, 8, 2), true, "F4 24 00 00"},
        {"half a value is no value", Anfrage(161, 4, 9, 1), false, "-"},
        {"undefined system N-register", Anfrage(161, 4, 2000, 2), true, "00 00 00 00"},
        {"undefined system R-register", Anfrage(162, 4, 2000, 2), false, "00 00 00 00"},
        {"FC3 to unit 162", Anfrage(162, 3, 402, 2), true, ""},
    };
    ASSERT_EQ(version, 0xF424u);  // 62500
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        const Bytes antwort = f.konsole ? Konsole(f.anfrage) : Daten(f.anfrage);
        if (f.daten.empty()) {
            EXPECT_TRUE(LeereAntwort(antwort, f.anfrage[7])) << Hex(antwort);
        } else if (f.daten == "-") {
            EXPECT_EQ(antwort.size(), 9u);
            EXPECT_EQ(antwort[7], f.anfrage[7]);
        } else {
            EXPECT_EQ(Hex(LeseDaten(antwort)), f.daten);
        }
    }
    // R-register 201, read at register 402, must decode to the same float the service returned.
    const Bytes r = LeseDaten(Daten(Anfrage(162, 4, 402, 2)));
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(Gleitkomma(r, 0), r201);
}

// Unit 160 gives one register per marker, 127 registers in 254 bytes. Unit 161 answers 127
// registers with 252 bytes, which is 63 whole two-register values. Asking for 128, or 200 on unit
// 162, is exception 3 on both ports.
TEST_F(EaEinheiten, SystemOperandReadsMustFitTheirByteCount) {
    EXPECT_EQ(LeseDaten(Daten(Anfrage(160, 3, 0, 127))).size(), 254u);
    EXPECT_EQ(LeseDaten(Daten(Anfrage(161, 4, 0, 127))).size(), 252u);
    const struct {
        Bytes anfrage;
        int ausnahme;
    } faelle[] = {
        {Anfrage(160, 3, 0, 128), 3},
        {Anfrage(161, 4, 0, 128), 3},
        {Anfrage(162, 4, 0, 200), 3},
    };
    for (const auto& f : faelle) {
        EXPECT_EQ(Ausnahme(Daten(f.anfrage)), f.ausnahme) << Hex(f.anfrage);
        EXPECT_EQ(Ausnahme(Konsole(f.anfrage)), f.ausnahme) << Hex(f.anfrage);
    }
}

}  // namespace
