// The envelope-curve units over real loopback connections: the status and the
// points of both channels on the data server, the display traces on the
// system console.
#include <gtest/gtest.h>

#include "interpreter/envelope.h"
#include "units_fixture.h"

using namespace modbus_test;

namespace {

class HuellkurvenEinheiten : public ModbusEinheiten {
protected:
    // The envelope curves are reset both before and after each test, so values written into
    // atHuellkurve do not reach the next test.
    void SetUp() override {
        ModbusEinheiten::SetUp();
        InitHuellkurven();
    }
    void TearDown() override {
        InitHuellkurven();
        ModbusEinheiten::TearDown();
    }
};

TEST_F(HuellkurvenEinheiten, StatusAfterAClearAndWhateverTheRequestAsks) {
    HuellkurveLoeschen(1);
    // Status unit 210 after a clear: the length field 0x1D = 29 is 3 + 26 data bytes for the 13
    // registers, with 18 zero bytes followed by 8 bytes of FF.
    EXPECT_EQ(Hex(Daten(Anfrage(210, 3, 0, 13))),
              "01 02 00 00 00 1D D2 03 1A 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 FF FF FF FF FF FF FF FF");
    tHuellkurve& h = atHuellkurve[0];
    h.lAnzahlMesswertpunkte = 70000;
    h.bErgebnisOK = 1;
    h.bErgebnisMinUnterschritten = 1;
    h.fYMaxGroessteAbweichung = 3.0f;
    h.lIndexMaxGroessteAbweichung = 2;
    // The request asks for 2 registers from register 5, yet the answer is the whole 26-byte status
    // block.
    const Bytes daten = LeseDaten(Daten(Anfrage(200, 3, 5, 2)));
    ASSERT_EQ(daten.size(), 26u);
    EXPECT_EQ(Lang(daten, 0), 70000u);
    EXPECT_EQ(Hex(Bytes(daten.begin() + 4, daten.begin() + 10)), "00 01 00 00 00 01");
    EXPECT_EQ(Gleitkomma(daten, 10), 3.0f);
    EXPECT_EQ(Lang(daten, 18), 2u);
    EXPECT_EQ(Lang(daten, 22), 0xFFFFFFFFu);
    EXPECT_TRUE(LeereAntwort(Daten(Anfrage(200, 4, 0, 13)), 4));
}

TEST_F(HuellkurvenEinheiten, PointsWithTheirLimits) {
    tHuellkurve& h = atHuellkurve[1];
    h.Messwert[9999].X = 1.5f;
    h.Messwert[9999].Ymax = 2.0f;
    h.Messwert[9999].Y = 1.0f;
    h.Messwert[9999].Ymin = 0.25f;
    h.Messwert[9999].OK = 1;
    const Bytes zwei = Daten(Anfrage(211, 3, 9998, 2));
    // Each point takes 18 bytes: X, Ymax, Y and Ymin as floats, then the OK word. Two points give
    // 36 bytes and a length field of 39; point 9999 starts at byte 18.
    ASSERT_EQ(zwei.size(), 9u + 36u);
    EXPECT_EQ(zwei[5], 39);  // length
    EXPECT_EQ(zwei[8], 36);  // byte count
    const Bytes daten(zwei.begin() + 9, zwei.end());
    EXPECT_EQ(Gleitkomma(daten, 18), 1.5f);
    EXPECT_EQ(Gleitkomma(daten, 22), 2.0f);
    EXPECT_EQ(Gleitkomma(daten, 26), 1.0f);
    EXPECT_EQ(Gleitkomma(daten, 30), 0.25f);
    EXPECT_EQ(Hex(Bytes(daten.begin() + 34, daten.end())), "00 01");

    // More than 100 points gets exception 3; points 9990 to 10000 run past the last point and get
    // exception 2.
    EXPECT_EQ(Ausnahme(Daten(Anfrage(201, 3, 0, 101))), 3);
    EXPECT_EQ(Ausnahme(Daten(Anfrage(201, 3, 9990, 11))), 2);
    const Bytes zehn = Daten(Anfrage(201, 3, 9990, 10));
    ASSERT_EQ(zehn.size(), 9u + 180u);
    EXPECT_EQ(zehn[4] * 256 + zehn[5], 183);
    EXPECT_EQ(zehn[8], 180);
    const Bytes hundert = Daten(Anfrage(201, 3, 0, 100));
    ASSERT_EQ(hundert.size(), 9u + 1800u);
    // 100 points are 1800 bytes, which do not fit the byte-count field; 1800 & 0xFF = 8 is what it
    // carries.
    EXPECT_EQ(hundert[8], 1800 & 0xFF);  // the low 8 bits of the data's length
}

TEST_F(HuellkurvenEinheiten, TracesOnTheSystemConsole) {
    tHuellkurve& h = atHuellkurve[0];
    // Unit 204 serves trace 2 of atHuellkurve[0].
    for (int i = 0; i < HUELLKURVE_ANZEIGE_BYTES; ++i) h.acAnzeigeKurve[2][i] = static_cast<uint8_t>(i);
    const Bytes ganz = LeseDaten(Konsole(Anfrage(204, 3, 0, 95)));
    ASSERT_EQ(ganz.size(), 190u);
    for (int i = 0; i < 190; ++i) EXPECT_EQ(ganz[i], i) << i;
    // Start 1 with count 2 gives bytes 1 to 4, so a start here counts bytes, not 2-byte registers.
    EXPECT_EQ(Hex(LeseDaten(Konsole(Anfrage(204, 3, 1, 2)))), "01 02 03 04");
    // Unit 214 is served from memory the test left at zero.
    EXPECT_EQ(Hex(LeseDaten(Konsole(Anfrage(214, 3, 0, 1)))), "00 00");
    // Nothing beyond the trace.
    EXPECT_EQ(Ausnahme(Konsole(Anfrage(204, 3, 199, 1))), 2);
    EXPECT_EQ(Ausnahme(Konsole(Anfrage(204, 3, 0, 101))), 3);
    EXPECT_TRUE(LeereAntwort(Konsole(Anfrage(205, 4, 0, 1)), 4));
}

}  // namespace
