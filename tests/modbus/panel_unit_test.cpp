// Unit 149, the panel state unit, on both servers: the selected axis, the
// read map of that axis, the key words and values, and the refusal of a
// selection outside 1..16.
#include <bit>

#include "axes/axis_record.h"
#include "core/panel_manual.h"
#include "core/symbols.h"
#include "interpreter/system_operands.h"
#include "units_fixture.h"

using namespace modbus_test;

namespace {

class PanelEinheit : public ModbusEinheiten {
protected:
    // Saves the selection and the symbol record at index 2, then gives that record a known symbol
    // and comment so the text reads below have exact bytes to compare; key words 101 to 113 start
    // at zero.
    void SetUp() override {
        ModbusEinheiten::SetUp();
        alteAchse = wAusgewaehlteAchse.load();
        symbol = Symboltabelle.Achsen[2];
        std::memset(&Symboltabelle.Achsen[2], 0, sizeof(tSymbolSatz));
        std::strcpy(Symboltabelle.Achsen[2].acSymbol, "VORSCHUB");
        std::strcpy(Symboltabelle.Achsen[2].acKommentar, "Vorschub links");
        for (int reg = 101; reg <= 113; ++reg) *VaduvTastenWort(reg) = 0;
    }
    // Puts back everything SetUp or a test changed before the base fixture ends, so later tests
    // see the state that was there before.
    void TearDown() override {
        Symboltabelle.Achsen[2] = symbol;
        atA[2].lAntriebstyp = 0;
        wAusgewaehlteAchse = alteAchse;
        bVaduvManuellAnforderung = 0;
        for (int reg = 101; reg <= 113; ++reg) *VaduvTastenWort(reg) = 0;
        VaduvHandbetrieb.fVaduvZielPosition = 0.0f;
        VaduvHandbetrieb.fVaduvSchrittweite = 0.0f;
        ModbusEinheiten::TearDown();
    }
    // Selection and symbol record saved in SetUp for TearDown.
    uint16_t alteAchse = 0;
    tSymbolSatz symbol{};
};

// ServerStarten records this value once the pool is idle after its probes, so it shows what
// starting the listener selected.
TEST_F(PanelEinheit, TheListenerSelectsAxis1) { EXPECT_EQ(AusgewaehlteAchseNachStart, 1); }

// Index 2 of atA is axis 3: selecting 3 by FC6 on register 0 then reads 00 03 in register 0 and
// the drive type 00 16 (22) in register 1, on both servers.
TEST_F(PanelEinheit, SelectingAxis3ShowsItsDriveTypeAndSymbol) {
    atA[2].lAntriebstyp = 22;
    const Bytes a = Anfrage(149, 6, 0, 3);
    EXPECT_TRUE(SchreibAntwort(Daten(a), a));
    EXPECT_EQ(wAusgewaehlteAchse.load(), 3);
    for (bool konsole : {false, true}) {
        const Bytes anfrage = Anfrage(149, 3, 0, 2);
        const Bytes d = LeseDaten(konsole ? Konsole(anfrage) : Daten(anfrage));
        ASSERT_EQ(d.size(), 4u) << konsole;
        EXPECT_EQ(d[1], 3);
        EXPECT_EQ(d[3], 22);
        // Register 100 reads the symbol text, not the request byte.
        const Bytes text = LeseDaten(konsole ? Konsole(Anfrage(149, 3, 100, 4)) : Daten(Anfrage(149, 3, 100, 4)));
        EXPECT_EQ(std::string(text.begin(), text.end()), std::string("VORSCHUB", 8)) << konsole;
        // Seven registers are 14 bytes, exactly the length of the comment text.
        const Bytes kommentar = LeseDaten(Daten(Anfrage(149, 3, 1000, 7)));
        EXPECT_EQ(std::string(kommentar.begin(), kommentar.end()), std::string("Vorschub links", 14));
    }
}

// Exception 3 is the Modbus illegal data value; each refused write must leave the earlier
// selection 5 in place.
TEST_F(PanelEinheit, ASelectionOutside1To16IsRefused) {
    wAusgewaehlteAchse = 5;
    for (uint16_t achse : {0, 17, 0xFFFF}) {
        EXPECT_EQ(Ausnahme(Daten(Anfrage(149, 6, 0, achse))), 3) << achse;
        EXPECT_EQ(Ausnahme(Konsole(Anfrage(149, 6, 0, achse))), 3) << achse;
        EXPECT_EQ(wAusgewaehlteAchse.load(), 5) << achse;
    }
    // A program's selection of no axis reads as no axis: zeros, empty texts.
    wAusgewaehlteAchse = 0;
    // Seven registers give 14 bytes, all of which must be zero.
    const Bytes d = LeseDaten(Daten(Anfrage(149, 3, 0, 7)));
    ASSERT_EQ(d.size(), 14u);
    for (size_t i = 0; i < d.size(); ++i) EXPECT_EQ(d[i], 0) << i;
    // Four registers of text give 8 zero bytes.
    const Bytes text = LeseDaten(Daten(Anfrage(149, 3, 1000, 4)));
    EXPECT_EQ(text, Bytes(8, 0));
}

TEST_F(PanelEinheit, Fc16StoresTheRegistersItKnowsFromAnyStart) {
    wAusgewaehlteAchse = 2;
    // From register 0: register 0 (and 1..99) are skipped with their values.
    Bytes a = Fc16Viele(149, 0, 102, 7);
    EXPECT_TRUE(SchreibAntwort(Daten(a), a));
    EXPECT_EQ(wAusgewaehlteAchse.load(), 2);
    EXPECT_EQ(bVaduvManuellAnforderung.load(), 7);
    EXPECT_EQ(VaduvHandbetrieb.wVaduvTaste101.load(), 7);
    EXPECT_EQ(VaduvHandbetrieb.wVaduvReferenzfahrtTaste.load(), 0);
    // Past register 113: 110 to 113 are stored, the rest skipped.
    a = Fc16(149, 110, {1, 2, 3, 4, 5, 6});
    EXPECT_TRUE(SchreibAntwort(Konsole(a), a));
    EXPECT_EQ(VaduvHandbetrieb.wVaduvGrenzenWahl.load(), 1);
    EXPECT_EQ(VaduvHandbetrieb.wVaduvFahrZielTaste.load(), 2);
    EXPECT_EQ(VaduvHandbetrieb.wVaduvSchrittPlusTaste.load(), 3);
    EXPECT_EQ(VaduvHandbetrieb.wVaduvSchrittMinusTaste.load(), 4);
    // The two 32-bit values, low word first; FC6 on register 100 takes the low byte.
    a = Fc16(149, 400, {Tief(12.5f), Hoch(12.5f)});
    EXPECT_TRUE(SchreibAntwort(Daten(a), a));
    a = Fc16(149, 600, {Tief(0.25f), Hoch(0.25f)});
    EXPECT_TRUE(SchreibAntwort(Daten(a), a));
    EXPECT_EQ(VaduvHandbetrieb.fVaduvZielPosition.load(), 12.5f);
    EXPECT_EQ(VaduvHandbetrieb.fVaduvSchrittweite.load(), 0.25f);
    // 0x0102 on register 100 leaves 2, its low byte, in the manual request.
    const Bytes b = Anfrage(149, 6, 100, 0x0102);
    EXPECT_TRUE(SchreibAntwort(Daten(b), b));
    EXPECT_EQ(bVaduvManuellAnforderung.load(), 2);
    // Reading 400 and 401 gives 4 bytes that Gleitkomma turns back into 12.5.
    const Bytes d = LeseDaten(Daten(Anfrage(149, 3, 400, 2)));
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(Gleitkomma(d, 0), 12.5f);
    // Register 110 reads back the 1 stored by the FC16 write above.
    const Bytes g = LeseDaten(Daten(Anfrage(149, 3, 110, 1)));
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[1], 1);
}

}  // namespace
