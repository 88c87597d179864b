// The axis units 1..16 of both servers over real loopback connections: the
// read map, the texts of the symbol record, the slave-mode history block and
// the slave-mode command block written by a master.
#include <gtest/gtest.h>

#include <cstring>

#include "axes/axis_record.h"
#include "axes/axis_services.h"
#include "axes/state_machine.h"
#include "core/config.h"
#include "core/symbols.h"
#include "platform/shared.h"
#include "support/slave_fields_reset.h"
#include "units_fixture.h"

using namespace modbus_test;

namespace {

// Index of the axis record under test; its unit number is the index plus one, so every request
// here goes to unit 3, and the records of all other indices must stay untouched.
constexpr int ACHSE = 2;  // unit 3
constexpr uint8_t UNIT = ACHSE + 1;

// Puts back every record field the tests set, with a scaling of 1 so that a position is read
// unchanged. It also clears the slave fields and the history with its index, so that no test sees
// what another left. The fixture calls it for every record in both SetUp and TearDown.
void AchseLeeren(AchsData& a) {
    a.lAntriebstyp = 0;
    a.lStatus = 0;
    a.lKVLIstPosition = 0;
    a.fSkalierung = 1.0f;
    a.fPositionsOffset = 0.0f;
    a.bReferenziert = 0;
    a.sEinheitenAuswahl = 0;
    a.fGeschwindigkeit = 0.0f;
    a.fVerfahrGeschwindigkeit = 0.0f;
    a.fReferenzGeschwindigkeit = 0.0f;
    a.fManuellGeschwindigkeit = 0.0f;
    a.fSchleichgangGeschwindigkeit = 0.0f;
    a.fSoftwareEndlageMin = 0.0f;
    a.fSoftwareEndlageMax = 0.0f;
    a.lKVLFehlerNummer = 0;
    a.bKVLFehler = 0;
    SlaveFelderLoeschen(a);
    std::memset(a.AchsHistorie, 0, sizeof a.AchsHistorie);
    a.lAchsHistorieIndex = 0;
}

class AchsEinheiten : public ModbusEinheiten {
protected:
    // Saves the axis parameters, the symbol record and the drive-type table before the test and
    // restores them in TearDown, because the tests write these globals. The symbol record is
    // zeroed only after it has been saved, so a text that was never written reads as zero bytes.
    void SetUp() override {
        ModbusEinheiten::SetUp();
        for (AchsData& a : atA) AchseLeeren(a);
        parameter = Konfiguration.AntriebsParameter[ACHSE];
        symbol = Symboltabelle.Achsen[ACHSE];
        std::memset(&Symboltabelle.Achsen[ACHSE], 0, sizeof(tSymbolSatz));
        std::memcpy(typen, Systemkonfiguration.AntriebsTypInKonfiguration, sizeof typen);
    }
    void TearDown() override {
        for (AchsData& a : atA) AchseLeeren(a);
        Konfiguration.AntriebsParameter[ACHSE] = parameter;
        Symboltabelle.Achsen[ACHSE] = symbol;
        std::memcpy(Systemkonfiguration.AntriebsTypInKonfiguration, typen, sizeof typen);
        ModbusEinheiten::TearDown();
    }
    uint32_t typen[ANZAHL_ACHSEN] = {};
    AntriebsParameterBlock parameter{};
    tSymbolSatz symbol{};
};

TEST_F(AchsEinheiten, TheReadMapShowsTheAxisRecordParametersAndState) {
    AchsData& a = atA[ACHSE];
    a.lAntriebstyp = 16;
    a.lKVLIstPosition = 12345;
    a.fSkalierung = 10.0f;
    a.lStatus = AS_ACHSE_IST_ON;
    a.bReferenziert = 1;
    a.sEinheitenAuswahl = 3;
    a.fGeschwindigkeit = 12.5f;
    a.lKVLFehlerNummer = 0x12345;
    a.sSlaveFehler = 43;
    a.sSlaveLetztesKommando = 6;
    a.sSlaveMeldung = 30;
    a.sSlaveFreigabe = 1;
    // The speeds and limits the axis uses (its last parameter application);
    // the parameter set differs, as after a PC write not yet applied.
    a.fVerfahrGeschwindigkeit = 100.0f;
    a.fReferenzGeschwindigkeit = 20.0f;
    a.fManuellGeschwindigkeit = 30.0f;
    a.fSchleichgangGeschwindigkeit = 4.0f;
    a.fSoftwareEndlageMin = -5.0f;
    a.fSoftwareEndlageMax = 500.0f;
    // Filling the parameter entries with 777 makes any read from the parameter set, instead of
    // from the record, show as a mismatch against the record's speeds and limits below.
    float* p = Konfiguration.AntriebsParameter[ACHSE].fP;
    for (int i : {0, 1, 2, 3, 7, 8, 28}) p[i] = 777.0f;
    // The axis has four input words starting at 256 + 4 * 2 = 264; they are expected back in
    // registers 27 to 30.
    for (int i = 0; i < 4; ++i) Eingaenge[256 + 4 * ACHSE + i] = static_cast<uint16_t>(0x1111 * (i + 1));

    // Function 3 over registers 0 to 39 gives 40 registers, which is 80 bytes.
    const Bytes d = LeseDaten(Daten(Anfrage(UNIT, 3, 0, 40)));
    ASSERT_EQ(d.size(), 80u);
    // Joins two bytes into one register, high byte first.
    const auto wort = [&d](int reg) { return d[2 * reg] << 8 | d[2 * reg + 1]; };
    EXPECT_EQ(wort(0), 16);
    EXPECT_EQ(wort(1), AchseOhneStoerung(ACHSE));
    EXPECT_EQ(wort(2), AchsePosEndschalterFrei(ACHSE));
    EXPECT_EQ(wort(3), AchseNegEndschalterFrei(ACHSE));
    EXPECT_EQ(wort(4), 1);
    EXPECT_EQ(wort(5), AchsStatusKlasse(AS_ACHSE_IST_ON));
    // Register 6 (byte 12) holds the actual position divided by the scaling: 12345 / 10.0 =
    // 1234.5, with an offset of 0.
    EXPECT_EQ(Gleitkomma(d, 12), 1234.5f);
    EXPECT_EQ(Gleitkomma(d, 16), -5.0f);
    EXPECT_EQ(Gleitkomma(d, 20), 500.0f);
    EXPECT_EQ(Gleitkomma(d, 24), 100.0f);
    EXPECT_EQ(Gleitkomma(d, 28), 20.0f);
    EXPECT_EQ(Gleitkomma(d, 32), 30.0f);
    EXPECT_EQ(Gleitkomma(d, 36), 4.0f);
    EXPECT_EQ(wort(20), 3);
    EXPECT_EQ(Gleitkomma(d, 42), 12.5f);
    // Only the low 16 bits of the error number 0x12345 reach the register.
    EXPECT_EQ(wort(23), 0x2345);
    EXPECT_EQ(wort(24), 43);
    EXPECT_EQ(wort(25), 6);
    EXPECT_EQ(wort(26), 30);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(wort(27 + i), 0x1111 * (i + 1));
    EXPECT_EQ(wort(31), 1);
    // Registers 32 to 39 take the status properties in this order of property numbers, so register
    // 35 carries property 0.
    const int bytes[8] = {14, 4, 6, 0, 1, 3, 2, 7};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(wort(32 + i), AchsStatusEigenschaft(AS_ACHSE_IST_ON, bytes[i])) << i;
    EXPECT_EQ(wort(35), 1);  // property 0: the axis is on

    // Single entries; a request ending in the middle of a float gets all of it,
    // a start in its second half skips that register.
    const struct {
        uint16_t start, anzahl;
        std::string hex;
    } faelle[] = {
        {6, 2, "50 00 44 9A"},         // 1234.5 = 0x449A5000
        {6, 1, "50 00 44 9A"},
        {7, 3, "00 00 C0 A0"},         // skips 7, then -5.0
        {40, 20, ""},                  // nothing mapped there
        {0, 0, ""},
    };
    // Function 4 reads the same map. Each float is sent low word first, with each word high byte
    // first: 1234.5 = 0x449A5000 gives 50 00 44 9A. In the case {7, 3}, register 7 is the second
    // half of the position and is skipped; registers 8 and 9 carry -5.0 = 0xC0A00000 as 00 00 C0
    // A0.
    for (const auto& f : faelle) {
        SCOPED_TRACE(::testing::Message() << f.start << " " << f.anzahl);
        EXPECT_EQ(Hex(LeseDaten(Daten(Anfrage(UNIT, 4, f.start, f.anzahl)))), f.hex);
    }
}

TEST_F(AchsEinheiten, TheConsoleServesRegisters0To19OfItsOwnAxisAndTheSymbolElsewhere) {
    Speichere(Systemkonfiguration.AntriebsTypInKonfiguration[4], 16u);
    Speichere(Systemkonfiguration.AntriebsTypInKonfiguration[1], 16u);
    atA[4].lAntriebstyp = 16;
    atA[4].bKVLFehler = 1;
    atA[4].lStatus = AS_ACHSE_IST_ON;
    atA[1].lAntriebstyp = 16;
    atA[1].lStatus = AS_ACHSE_IST_ON;
    // The two axes differ only in bKVLFehler, so the two reads below can tell which axis answered.
    ASSERT_NE(AchseOhneStoerung(4), AchseOhneStoerung(1));
    // Unit 5 serves axis index 4 and unit 2 serves index 1, each from its own record.
    EXPECT_EQ(Hex(LeseDaten(Konsole(Anfrage(5, 3, 1, 1)))), AchseOhneStoerung(4) ? "00 01" : "00 00");
    EXPECT_EQ(Hex(LeseDaten(Konsole(Anfrage(2, 3, 1, 1)))), AchseOhneStoerung(1) ? "00 01" : "00 00");
    EXPECT_EQ(LeseDaten(Konsole(Anfrage(UNIT, 3, 0, 20))).size(), 40u);

    // The symbol is three characters long; a read of two registers gives 4 bytes, which are the
    // text and its terminating zero.
    SymbolTextSchreiben(SYMBOL_ACHSEN, ACHSE, SYMBOL_FELD_SYMBOL, "HUB");
    // Every register the map lacks: beyond it, and the second halves of its
    // 32-bit entries when a read starts there.
    for (uint16_t start : {7, 9, 11, 13, 15, 17, 19, 20, 31, 1100, 10000}) {
        // Starts 7 to 19 at odd numbers fall on second halves of 32-bit entries, and 20 and above
        // lie beyond the console's 20 registers. Each of them answers the first four bytes of the
        // symbol record, whatever the start.
        const Bytes d = LeseDaten(Konsole(Anfrage(UNIT, 3, start, 2)));
        EXPECT_EQ(Hex(d), "48 55 42 00") << start;
    }
}

TEST_F(AchsEinheiten, TextRegistersCopyTheSymbolRecordUpTo80Bytes) {
    SymbolTextSchreiben(SYMBOL_ACHSEN, ACHSE, SYMBOL_FELD_SYMBOL, "Y1");
    const std::string kommentar(100, 'k');
    SymbolTextSchreiben(SYMBOL_ACHSEN, ACHSE, SYMBOL_FELD_KOMMENTAR, kommentar.c_str());
    for (bool konsole : {false, true}) {
        SCOPED_TRACE(konsole);
        const auto lesen = [konsole](uint16_t start, uint16_t anzahl) {
            const Bytes a = Anfrage(UNIT, 3, start, anzahl);
            return LeseDaten(konsole ? Konsole(a) : Daten(a));
        };
        // A request for 50 registers would be 100 bytes, but the 100-character comment is cut to
        // 80.
        const Bytes k = lesen(1000, 50);
        EXPECT_EQ(std::string(k.begin(), k.end()), std::string(80, 'k'));
        // A shorter request gets only the registers it asks for: 3 registers give 6 bytes.
        EXPECT_EQ(lesen(1000, 3).size(), 6u);
        // Register 1100: from the start of the record (32 bytes of symbol, then the comment).
        const Bytes s = lesen(1100, 40);
        ASSERT_EQ(s.size(), 80u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data())), "Y1");
        // 40 registers give 80 bytes: the 32-byte symbol field, followed by the first 48 bytes of
        // the comment.
        EXPECT_EQ(std::string(s.begin() + 32, s.end()), std::string(48, 'k'));
    }
    // A read that runs into a text register answers the text alone.
    const Bytes gemischt = LeseDaten(Daten(Anfrage(UNIT, 3, 998, 5)));
    // The request from 998 asks for 5 registers and gets 10 bytes, all taken from the comment;
    // registers 998 and 999 of the map add nothing.
    EXPECT_EQ(std::string(gemischt.begin(), gemischt.end()), std::string(10, 'k'));
}

TEST_F(AchsEinheiten, TheHistoryBlockRunsFromTheOldestEntryToTheNewest) {
    AchsData& a = atA[ACHSE];
    const Bytes leer = LeseDaten(Daten(Anfrage(UNIT, 3, 10000, 1)));
    // The full frame is read as well, because the header fields do not match the data. The
    // byte-count field (byte 8) reads 255 while 762 data bytes follow, and the length field is 762
    // + 3 = 765 (unit, function and byte count).
    const Bytes ganz = Daten(Anfrage(UNIT, 3, 10000, 1));
    ASSERT_EQ(leer.size(), 762u);
    EXPECT_EQ(ganz[8], 255);
    EXPECT_EQ((ganz[4] << 8 | ganz[5]), 765);
    // The block opens with a word reading 1, followed by 20 entries of 38 bytes: 2 + 20 * 38 =
    // 762.
    EXPECT_EQ(leer[0], 0x00);
    EXPECT_EQ(leer[1], 0x01);
    for (size_t i = 2; i < leer.size(); ++i) ASSERT_EQ(leer[i], 0) << i;

    // The newest entry is 4: entry 5 comes first, entry 4 last.
    const auto eintrag = [&a](int i, uint32_t zeit, uint16_t kommando, float ziel, int16_t zustand) {
        uint8_t* b = a.AchsHistorie[i].cDaten;
        std::memcpy(b + ACHS_HISTORIE_ZEIT, &zeit, 4);
        std::memcpy(b + ACHS_HISTORIE_KOMMANDO, &kommando, 2);
        const uint16_t eingang = 7;
        std::memcpy(b + ACHS_HISTORIE_EINGANG, &eingang, 2);
        std::memcpy(b + ACHS_HISTORIE_ZIEL, &ziel, 4);
        const float geschwindigkeit = 2.0f, rampe = 3.0f, ist = -1.0f;
        std::memcpy(b + ACHS_HISTORIE_GESCHWINDIGKEIT, &geschwindigkeit, 4);
        std::memcpy(b + ACHS_HISTORIE_RAMPE, &rampe, 4);
        const int16_t status[6] = {0x5555, 41, 6, 80, 1, zustand};
        std::memcpy(b + ACHS_HISTORIE_RESERVE, status, sizeof status);
        std::memcpy(b + ACHS_HISTORIE_IST_POSITION, &ist, 4);
    };
    eintrag(4, 0x01020304, 6, 10.0f, 9);
    eintrag(5, 0x0A0B0C0D, 1, 0.0f, 2);
    // Entry 5 lands in the first slot, at byte 2, and entry 4 in the twentieth, at byte 2 + 19 *
    // 38 = 724; the 18 slots between them stay zero.
    a.lAchsHistorieIndex = 4;
    const Bytes d = LeseDaten(Daten(Anfrage(UNIT, 3, 10000, 1)));
    ASSERT_EQ(d.size(), 762u);
    EXPECT_EQ(Hex(Bytes(d.begin() + 2, d.begin() + 40)),
              "0C 0D 0A 0B 00 01 00 07 00 00 00 00 00 00 40 00 00 00 40 40 00 00 00 00 BF 80 00 01 00 06 00 50 "
              "00 29 00 00 00 02");
    EXPECT_EQ(Hex(Bytes(d.begin() + 2 + 19 * 38, d.end())),
              "03 04 01 02 00 06 00 07 00 00 41 20 00 00 40 00 00 00 40 40 00 00 00 00 BF 80 00 01 00 06 00 50 "
              "00 29 00 00 00 09");
    for (size_t i = 2 + 38; i < 2 + 19 * 38; ++i) ASSERT_EQ(d[i], 0) << i;
}

TEST_F(AchsEinheiten, AMasterWritesTheSlaveCommandBlockWithTheInputOneBased) {
    AchsData& a = atA[ACHSE];
    // Eight registers: command 3, input 2, then target, speed and ramp, each as low word then high
    // word. Input 2 is stored as 1 because the master counts inputs from 1.
    const Bytes voll = Fc16(UNIT, 0, {3, 2, Tief(10.5f), Hoch(10.5f), Tief(200.0f), Hoch(200.0f), Tief(50.0f),
                                      Hoch(50.0f)});
    EXPECT_TRUE(SchreibAntwort(Daten(voll), voll));
    EXPECT_EQ(a.wSlaveKommando.load(), 3);
    EXPECT_EQ(a.wSlaveEingang.load(), 1);
    EXPECT_EQ(a.fSlaveZielPosition.load(), 10.5f);
    EXPECT_EQ(a.fSlaveGeschwindigkeit.load(), 200.0f);
    EXPECT_EQ(a.fSlaveRampe.load(), 50.0f);
    // Only the record addressed by the unit takes the command.
    for (int i = 0; i < ANZAHL_ACHS_RECORDS; ++i) {
        if (i != ACHSE) {
            EXPECT_EQ(atA[i].wSlaveKommando.load(), 0) << i;
        }
    }

    // From register 5: the second half of the speed is skipped, the ramp
    // lacks two of its bytes and is not stored.
    const Bytes teil = Fc16(UNIT, 5, {0x1111, 0x2222});
    EXPECT_TRUE(SchreibAntwort(Daten(teil), teil));
    EXPECT_EQ(a.fSlaveGeschwindigkeit.load(), 200.0f);
    EXPECT_EQ(a.fSlaveRampe.load(), 50.0f);

    // Input 0 names no input; any input is stored as written minus 1 with
    // the rest of the block (the slave step refuses one beyond the image).
    const Bytes ohne = Fc16(UNIT, 1, {0});
    EXPECT_TRUE(SchreibAntwort(Daten(ohne), ohne));
    EXPECT_EQ(a.wSlaveEingang.load(), SLAVE_KEIN_EINGANG);
    // 8192 is stored as 8191.
    const Bytes letzter = Fc16(UNIT, 0, {8, 8192});
    EXPECT_TRUE(SchreibAntwort(Daten(letzter), letzter));
    EXPECT_EQ(a.wSlaveEingang.load(), 8191);
    // 8193 becomes 8192 and 65535 becomes 65534; both are stored even though they lie beyond the
    // image, together with the command and the target.
    for (uint16_t eingang : {8193, 65535}) {
        const Bytes ausserhalb = Fc16(UNIT, 0, {9, eingang, Tief(1.0f), Hoch(1.0f)});
        EXPECT_TRUE(SchreibAntwort(Daten(ausserhalb), ausserhalb)) << eingang;
        EXPECT_EQ(a.wSlaveKommando.load(), 9);
        EXPECT_EQ(a.wSlaveEingang.load(), static_cast<uint16_t>(eingang - 1));
        EXPECT_EQ(a.fSlaveZielPosition.load(), 1.0f);
    }
    Bytes kurz = Fc16(UNIT, 0, {4, 1});
    // Byte 12 is the byte-count field of the request. It announces 16 bytes (all eight registers),
    // but only 4 bytes follow.
    kurz[12] = 16;  // announces the whole block, carries two registers
    EXPECT_TRUE(SchreibAntwort(Daten(kurz), kurz));
    EXPECT_EQ(a.wSlaveKommando.load(), 4);
    // The command and the input (1, stored as 0) arrive and are stored; the target keeps the 1.0
    // from the loop above.
    EXPECT_EQ(a.wSlaveEingang.load(), 0);
    EXPECT_EQ(a.fSlaveZielPosition.load(), 1.0f) << "values that did not arrive are not stored";

    // FC6 on the data server and every write on the console store nothing.
    const Bytes fc6 = Anfrage(UNIT, 6, 0, 5);
    EXPECT_TRUE(SchreibAntwort(Daten(fc6), fc6));
    EXPECT_TRUE(SchreibAntwort(Konsole(fc6), fc6));
    EXPECT_TRUE(SchreibAntwort(Konsole(voll), voll));
    // Setting a command of 1 first lets the next check show that the console write of command 3
    // changed nothing.
    a.wSlaveKommando = 1;
    EXPECT_TRUE(SchreibAntwort(Konsole(voll), voll));
    EXPECT_EQ(a.wSlaveKommando.load(), 1);
    // Function 5 gets the empty answer that LeereAntwort checks for function 5.
    EXPECT_TRUE(LeereAntwort(Daten(Anfrage(UNIT, 5, 0, 1)), 5));
}

}  // namespace
