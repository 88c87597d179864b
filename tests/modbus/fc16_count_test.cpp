// FC16 writes and read counts over the units, through real loopback
// connections: a write takes its values from its byte count (the count field
// plays no part, a trailing byte that fills no value is ignored, and only the
// bytes that arrived are taken); a read with a count of 0 or below is served
// as each unit's walk gives it, without an exception.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "axes/axis_record.h"
#include "core/battery_area.h"
#include "core/operating_state.h"
#include "core/panel_manual.h"
#include "core/process_image.h"
#include "interpreter/system_operands.h"
#include "platform/shared.h"
#include "support/slave_fields_reset.h"
#include "units_fixture.h"

using namespace modbus_test;

namespace {

class Fc16UndAnzahl : public ModbusEinheiten {
protected:
    // Leeren runs before and after each test. It resets everything the cases write: N- and
    // R-registers, strings, slave fields, the start request, the stop causes and markers, and the
    // panel keys.
    void SetUp() override {
        ModbusEinheiten::SetUp();
        Leeren();
    }
    void TearDown() override {
        Leeren();
        ModbusEinheiten::TearDown();
    }
    static void Leeren() {
        for (int i = 0; i < 16; ++i) {
            NRegister[i] = 0;
            RRegister[i] = 0.0f;
        }
        for (int n = 0; n < ANZAHL_STRINGVARIABLEN; ++n) std::memset(StringVariablen[n], 0, STRINGVARIABLE_LAENGE);
        for (AchsData& a : atA) SlaveFelderLoeschen(a);
        cAutomatikStartAnforderung = 0;
        for (auto& u : MaschinenSteuerblock.abStopUrsache) u = 0;
        for (auto& m : MaschinenSteuerblock.abStopMerker) m = 0;
        VaduvHandbetrieb.wVaduvSchleichgangTaste = 0;
        VaduvHandbetrieb.wVaduvManuellGeschwTaste = 0;
    }
};

// An FC16 request whose count field, byte count and data bytes are given
// separately; the length field covers the bytes sent.
Bytes Schreiben(uint8_t unit, uint16_t start, uint16_t anzahl, uint8_t byteAnzahl, const Bytes& daten) {
    // Anfrage supplies the header and the count field. The byte count and the data are appended
    // separately, and LaengeSetzen sets the length field from the bytes actually sent, even when
    // the byte count claims more.
    Bytes b = Anfrage(unit, 16, start, anzahl);
    b.push_back(byteAnzahl);
    b.insert(b.end(), daten.begin(), daten.end());
    LaengeSetzen(b);
    return b;
}

enum class Form { Schreiben, Lesen, Ausnahme };

struct Fall {
    const char* name;
    bool konsole;
    Bytes anfrage;
    Form form;
    int wert;  // Lesen: data bytes; Ausnahme: the code
    std::function<bool()> gespeichert;  // what the request stored (null: nothing to check)
};

TEST_F(Fc16UndAnzahl, EachUnitTakesItsValuesFromTheByteCountAndServesCountsOfZeroOrBelow) {
    // The target 12.5 is split into low and high words for the axis case, where it sits in
    // registers 2 and 3 after the command and the input.
    const float ziel = 12.5f;
    const uint16_t zTief = Tief(ziel), zHoch = Hoch(ziel);
    // Worked cases: N-registers take two registers each, so start 10 is NRegister[5]. Start 1000
    // writes string 0 and 2000 writes string 1. Unit 105 swaps each byte pair, so "badc" becomes
    // "abcd". Output start 16 with 7 bytes sets three outputs and leaves output 19 untouched. Unit
    // 3 is atA[2], and input 0x2345 is stored as 0x2344. A read count of 0xFFFE is negative as a
    // 16-bit value. A count of 0 at 16384 (index 8192) is served, while at 16386 it gets exception
    // 2.
    const Fall faelle[] = {
        // ---- FC16: the byte count, not the count field, gives the values.
        {"N-registers, count field 1 for two values", false, Schreiben(100, 10, 1, 8, {0, 7, 0, 0, 0, 9, 0, 0}),
         Form::Schreiben, 0, [] { return NRegister[5] == 7 && NRegister[6] == 9; }},
        {"N-registers, two trailing bytes ignored", false, Schreiben(100, 20, 3, 6, {0, 4, 0, 0, 0x12, 0x34}),
         Form::Schreiben, 0, [] { return NRegister[10] == 4 && NRegister[11] == 0; }},
        {"N-registers, bytes announced but not arrived", false, Schreiben(100, 24, 4, 8, {0, 5, 0, 0}),
         Form::Schreiben, 0, [] { return NRegister[12] == 5 && NRegister[13] == 0; }},
        {"R-registers on the console, count field 0", true,
         Schreiben(101, 2, 0, 4, {static_cast<uint8_t>(Tief(2.5f) >> 8), static_cast<uint8_t>(Tief(2.5f)),
                                  static_cast<uint8_t>(Hoch(2.5f) >> 8), static_cast<uint8_t>(Hoch(2.5f))}),
         Form::Schreiben, 0, [] { return RRegister[1] == 2.5f; }},
        {"unit 104 answers whatever the count field", false, Schreiben(104, 0, 9, 4, {1, 2, 3, 4}), Form::Schreiben,
         0, nullptr},
        {"a string of odd length", false, Schreiben(103, 1000, 2, 3, {'A', 'B', 'C'}), Form::Schreiben, 0,
         [] { return std::strcmp(StringVariablen[0], "ABC") == 0; }},
        {"a string of odd length on the console", true, Schreiben(103, 2000, 9, 5, {'v', 'w', 'x', 'y', 'z'}),
         Form::Schreiben, 0, [] { return std::strcmp(StringVariablen[1], "vwxyz") == 0; }},
        {"a string whose bytes did not all arrive", false, Schreiben(103, 3000, 40, 80, {'o', 'k'}),
         Form::Schreiben, 0, [] { return std::strcmp(StringVariablen[2], "ok") == 0; }},
        {"swapped string, count field 0", false, Schreiben(105, 4000, 0, 4, {'b', 'a', 'd', 'c'}), Form::Schreiben,
         0, [] { return std::strcmp(StringVariablen[3], "abcd") == 0; }},
        {"console string at a bad number, odd bytes", true, Schreiben(103, 65000, 1, 3, {'x', 'y', 'z'}),
         Form::Schreiben, 0, nullptr},
        {"outputs, count field 7, odd trailing byte", false, Schreiben(120, 16, 7, 7, {0, 1, 0, 0, 0, 1, 1}),
         Form::Schreiben, 0, [] { return AusgangLesen(16) == 1 && AusgangLesen(17) == 0 && AusgangLesen(18) == 1 &&
                                         AusgangLesen(19) == 0; }},
        {"markers, no value", false, Schreiben(130, 0, 3, 0, {}), Form::Schreiben, 0,
         [] { return MerkerLesen(0) == 0; }},
        {"markers, one byte is no value", true, Schreiben(130, 0, 1, 1, {1}), Form::Schreiben, 0,
         [] { return MerkerLesen(0) == 0; }},
        {"system unit, count field 5 for one value", false, Schreiben(99, 3, 5, 2, {0, 1}), Form::Schreiben, 0,
         [] { return cAutomatikStartAnforderung.load() == 5; }},
        {"system unit, bytes announced but not arrived", false, Schreiben(99, 4, 2, 40, {0, 1}), Form::Schreiben, 0,
         [] { return MaschinenSteuerblock.abStopUrsache[0].load() == 1; }},
        {"system console, count field 0", true, Schreiben(99, 5, 0, 2, {0, 1}), Form::Schreiben, 0,
         [] { return MaschinenSteuerblock.abStopUrsache[11].load() == 1; }},
        {"axis block, count field 1, input beyond the image", false,
         Schreiben(3, 0, 1, 8, {0, 6, 0x23, 0x45, static_cast<uint8_t>(zTief >> 8), static_cast<uint8_t>(zTief),
                                static_cast<uint8_t>(zHoch >> 8), static_cast<uint8_t>(zHoch)}),
         Form::Schreiben, 0,
         [] { return atA[2].wSlaveKommando.load() == 6 && atA[2].wSlaveEingang.load() == 0x2344 &&
                     atA[2].fSlaveZielPosition.load() == 12.5f; }},
        {"axis block, input 0 and an odd trailing byte", false, Schreiben(4, 1, 0, 3, {0, 0, 7}), Form::Schreiben,
         0, [] { return atA[3].wSlaveEingang.load() == SLAVE_KEIN_EINGANG && atA[3].wSlaveKommando.load() == 0; }},
        {"axis block, bytes announced but not arrived", false, Schreiben(5, 0, 8, 16, {0, 2, 0, 9}),
         Form::Schreiben, 0, [] { return atA[4].wSlaveKommando.load() == 2 && atA[4].wSlaveEingang.load() == 8; }},
        {"panel state unit, bytes announced but not arrived", false, Schreiben(149, 103, 2, 4, {0, 1}),
         Form::Schreiben, 0, [] { return VaduvHandbetrieb.wVaduvSchleichgangTaste.load() == 1 &&
                                         VaduvHandbetrieb.wVaduvManuellGeschwTaste.load() == 0; }},
        {"I/O module, two of twenty registers", false, Schreiben(17, 0, 20, 4, {0x12, 0x34, 0x56, 0x78}),
         Form::Schreiben, 0, [] { return Ausgaenge[0].load() == 0x1234 && Ausgaenge[1].load() == 0x5678 &&
                                         Ausgaenge[2].load() == 0; }},
        // ---- FC16 limits that stay.
        {"N-registers past the end", false, Schreiben(100, 16382, 1, 8, Bytes(8, 1)), Form::Ausnahme, 2, nullptr},
        {"127 marker values", false, Fc16Viele(130, 0, 127, 1), Form::Ausnahme, 3, nullptr},
        {"bit values past the end, count field 1", false, Schreiben(120, 8191, 1, 4, {0, 1, 0, 1}), Form::Ausnahme,
         2, nullptr},
        // ---- reads with a count of 0 or below.
        {"N-registers, count 0", false, Anfrage(100, 3, 0, 0), Form::Lesen, 0, nullptr},
        {"R-registers, negative count", true, Anfrage(101, 3, 0, 0xFFFE), Form::Lesen, 0, nullptr},
        {"N-registers, count 0 at index 8192", false, Anfrage(100, 3, 16384, 0), Form::Lesen, 0, nullptr},
        {"N-registers, count 0 beyond index 8192", false, Anfrage(100, 3, 16386, 0), Form::Ausnahme, 2, nullptr},
        {"unit 104, count 0", false, Anfrage(104, 3, 0, 0), Form::Lesen, 0, nullptr},
        {"string, count 0: 81 zero bytes", false, Anfrage(103, 3, 1000, 0), Form::Lesen, 81, nullptr},
        {"string on the console, negative count", true, Anfrage(103, 3, 1000, 0x8000), Form::Lesen, 81, nullptr},
        {"console string at a bad number, count 0", true, Anfrage(103, 3, 0, 0), Form::Lesen, 81, nullptr},
        {"swapped string, count 0", false, Anfrage(105, 3, 1000, 0), Form::Lesen, 0, nullptr},
        {"swapped string, negative count", false, Anfrage(105, 3, 1000, 0xFFFF), Form::Lesen, 0, nullptr},
        {"inputs, count 0", false, Anfrage(110, 3, 0, 0), Form::Lesen, 0, nullptr},
        {"outputs, negative count", true, Anfrage(120, 3, 5, 0xFFF0), Form::Lesen, 0, nullptr},
        {"markers, count 0", false, Anfrage(130, 3, 8191, 0), Form::Lesen, 0, nullptr},
        {"marker words, count 0", false, Anfrage(131, 3, 0, 0), Form::Lesen, 0, nullptr},
        {"system markers, count 0", false, Anfrage(160, 3, 0, 0), Form::Lesen, 0, nullptr},
        {"system N-registers, negative count", false, Anfrage(161, 4, 0, 0xFFFE), Form::Lesen, 0, nullptr},
        // ---- read limits that stay.
        {"N-registers, 64 values", false, Anfrage(100, 3, 0, 128), Form::Ausnahme, 3, nullptr},
        {"outputs, 127 bits", false, Anfrage(120, 3, 0, 127), Form::Ausnahme, 3, nullptr},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // The same request table runs against either server, depending on the konsole flag.
        const Bytes antwort = f.konsole ? Konsole(f.anfrage) : Daten(f.anfrage);
        switch (f.form) {
            case Form::Schreiben:
                EXPECT_TRUE(SchreibAntwort(antwort, f.anfrage)) << Hex(antwort);
                break;
            case Form::Lesen: {
                ASSERT_GE(antwort.size(), 9u);
                // Byte 7 echoes the function, for example 4 for the system N-register case.
                EXPECT_EQ(antwort[7], f.anfrage[7]) << Hex(antwort);
                EXPECT_EQ(antwort[8], f.wert);
                // The length field counts unit, function and byte count, plus the data: 3 + 81 =
                // 84 for the string reads.
                EXPECT_EQ(static_cast<int>(antwort.size()), 9 + f.wert);
                EXPECT_EQ((antwort[4] << 8) | antwort[5], 3 + f.wert);
                // Every data byte of a served read is zero, because Leeren cleared everything
                // before the cases ran.
                for (size_t i = 9; i < antwort.size(); ++i) EXPECT_EQ(antwort[i], 0) << i;
                break;
            }
            case Form::Ausnahme:
                EXPECT_EQ(Ausnahme(antwort), f.wert) << Hex(antwort);
                break;
        }
        // An empty std::function tests false, so cases without a stored-value check skip it.
        if (f.gespeichert) {
            EXPECT_TRUE(f.gespeichert());
        }
    }
    // Start 16382 with 8 bytes would have reached NRegister[8191]. The output case refused at 8191
    // and the refused run of 127 marker values would have set output 8191 and marker 1.
    EXPECT_EQ(Lade(NRegister[8191]), 0) << "a refused write stores nothing";
    EXPECT_EQ(AusgangLesen(8191), 0);
    EXPECT_EQ(MerkerLesen(1), 0);
}

}  // namespace
