// The Modbus TCP frame: how a request is cut from the byte stream, the reply
// forms byte for byte, the order of bytes and words and the bounds of a reply.
#include <gtest/gtest.h>

#include <cstring>

#include "modbus/modbus_frame.h"
#include "modbus_test_hilfen.h"

using namespace modbus_test;

namespace {

// ---- cutting requests from the stream -------------------------------------------

struct LaengenFall {
    const char* name;
    Bytes daten;
    int32_t erwartet;  // > 0 length, 0 wait for more, < 0 take what arrived
};

// Overwrites bytes 4 and 5, the MBAP length field, high byte first, so 26 becomes 0x00 0x1A. The
// vector is taken by value, so the caller's copy stays as it was. It needs at least six bytes.
Bytes Laenge(Bytes b, uint16_t laenge) {
    b[4] = static_cast<uint8_t>(laenge >> 8);
    b[5] = static_cast<uint8_t>(laenge);
    return b;
}

// The table expects 12 bytes for a whole FC3 request built by Anfrage. A length field counts the
// bytes from the unit onward, so a frame's end is 6 plus the field.
TEST(ModbusFrame, RequestLengthComesFromTheMbapHeaderWhereItCanBeRight) {
    const Bytes fc3 = Anfrage(99, 3, 0, 3);
    Bytes zwei = fc3;
    zwei.insert(zwei.end(), fc3.begin(), fc3.end());
    // The header, unit and function code are copied from fc3, and the length field is set to 32 -
    // 6 = 26, so the field covers all 32 bytes.
    Bytes programm(32, 0);  // unit 92's own layout: name and type behind the header
    std::memcpy(programm.data(), fc3.data(), 8);
    programm = Laenge(programm, 26);
    const Bytes fc16 = Fc16(99, 3, {1, 1});
    // Fc16 with two values is 17 bytes long, with the byte count 4 at index 12. A length field of
    // 7 ends at 6 + 7 = 13, just past the byte count, yet the table still expects 17.
    Bytes fc16UndFc3 = Laenge(fc16, 7);  // the length field ends before the data
    fc16UndFc3.insert(fc16UndFc3.end(), fc3.begin(), fc3.end());
    // This is the 32-byte layout again, now with unit 92 and FC16. Index 12 holds a name
    // character, so the FC16 byte-count position carries no count here.
    Bytes text92 = Laenge(programm, 26);  // unit 92 storing a text without its end: the length field ends it
    text92[6] = 92;
    text92[7] = 16;
    text92[12] = 'Z';  // a name character where FC16 has its byte count
    const Bytes text = {0x02, 'E', 'N', 'D', 0x0D, 0x03};
    // Appending the six text bytes gives 32 + 6 = 38 bytes, whose length field is 38 - 6 = 32. The
    // STX sits at index 32 and the ETX at index 37.
    Bytes speichern = text92;  // unit 92 storing "STX END CR ETX"
    speichern.insert(speichern.end(), text.begin(), text.end());
    speichern = Laenge(speichern, 32);
    // A length field of 7 ends at byte 13, before the text, yet the table expects the ETX at index
    // 37 to end the request, which gives 38.
    const Bytes speichernKurz = Laenge(speichern, 7);
    Bytes speichernUndFc3 = speichernKurz;
    speichernUndFc3.insert(speichernUndFc3.end(), fc3.begin(), fc3.end());
    // Dropping the ETX leaves 37 bytes. A length field of 29 ends at 35, inside the text, and the
    // table expects -1 (take what arrived).
    Bytes ohneEtx = Laenge(Bytes(speichern.begin(), speichern.end() - 1), 29);  // no ETX, length field inside
    Bytes mitNul = speichern;
    // Index 35 is the 'D' of END. With it set to NUL the table expects 36, so the request ends
    // with the NUL byte itself, even under a length field of 2.
    mitNul[35] = 0;  // a NUL ends the text as an ETX does
    mitNul = Laenge(mitNul, 2);
    // A length field of 5 ends at byte 11, inside the name, yet the table expects the full 32-byte
    // layout.
    Bytes loeschen = Laenge(programm, 5);  // unit 93 with a length field inside the name
    loeschen[6] = 93;
    loeschen[7] = 3;
    // The first 14 bytes carry a matching length field of 8. Because this is shorter than the
    // name-and-type layout, the table expects -1.
    Bytes loeschenKurz = Laenge(Bytes(loeschen.begin(), loeschen.begin() + 14), 8);  // a short name, as sent
    // This is the 32-byte layout under unit 92 with FC3 and the correct length 26, followed by a
    // second request. Only the first 32 bytes are expected.
    Bytes lesenUndFc3 = Laenge(loeschen, 26);
    lesenUndFc3[6] = 92;
    lesenUndFc3.insert(lesenUndFc3.end(), fc3.begin(), fc3.end());
    const Bytes fc1 = Anfrage(99, 1, 0, 1);
    Bytes fc1UndFc3 = fc1;
    fc1UndFc3.insert(fc1UndFc3.end(), fc3.begin(), fc3.end());
    // On unit 92 an FC1 request is expected to take its own 32 bytes, not the 206 that the length
    // field of 200 announces.
    Bytes fc1Programm = Laenge(programm, 200);
    fc1Programm[6] = 92;
    fc1Programm[7] = 1;
    // Anfrage's 12 bytes are followed by the byte count 2 and two data bytes, 15 in all. The
    // length field is therefore 15 - 6 = 9.
    Bytes fc15 = Anfrage(99, 15, 0, 16);
    fc15.insert(fc15.end(), {2, 0x55, 0xAA});
    fc15 = Laenge(fc15, 9);
    // These are 11 bytes with a correct length of 5. fc43Lang adds two bytes and the length 7, and
    // the table then expects 13.
    const Bytes fc43 = Laenge({0x01, 0x02, 0, 0, 0, 5, 99, 43, 0x0E, 0x01, 0x00}, 5);
    Bytes fc43Lang = fc43;
    fc43Lang.insert(fc43Lang.end(), {0x00, 0x00});
    fc43Lang = Laenge(fc43Lang, 7);
    // A length field of 2 covers only the unit and FC7. Since FC7 has no layout here, the field is
    // taken as it stands and the request ends at byte 8.
    Bytes fc7UndFc3 = {0x01, 0x02, 0, 0, 0, 2, 99, 7};
    fc7UndFc3.insert(fc7UndFc3.end(), fc3.begin(), fc3.end());
    const LaengenFall faelle[] = {
        {"whole FC3", fc3, 12},
        {"header only", Bytes(fc3.begin(), fc3.begin() + 5), 0},
        {"split after the unit", Bytes(fc3.begin(), fc3.begin() + 10), 0},
        {"two coalesced", zwei, 12},
        {"FC16 with its data", fc16, 17},
        {"FC16 data still missing", Bytes(fc16.begin(), fc16.begin() + 14), 0},
        {"program text layout", programm, 32},
        {"unit 92 FC16 by its length field", text92, 32},
        {"unit 92 FC16 still arriving", Laenge(text92, 100), 0},
        {"length 0: the request's own fields", Laenge(fc3, 0), 12},
        {"length too short for FC3", Laenge(fc3, 3), 12},
        {"length beyond the receive limit", Laenge(fc3, 0xFFFF), 12},
        {"length larger than sent: no wait", Laenge(fc3, 100), 12},
        {"FC16 length ending before its data", Laenge(fc16, 7), 17},
        {"FC16 length ending before its data, next request behind", fc16UndFc3, 17},
        {"FC16 length larger than sent", Laenge(fc16, 40), 17},
        {"FC16 byte count beyond what arrived, length as sent", Laenge(Bytes(fc16.begin(), fc16.begin() + 15), 9), -1},
        {"FC3 split, length right", Bytes(fc3.begin(), fc3.begin() + 9), 0},
        {"FC3 split, length too short", Laenge(Bytes(fc3.begin(), fc3.begin() + 9), 2), -1},
        // The program units by their own layout.
        {"unit 92 store to its ETX", speichern, 38},
        {"unit 92 store, length field ends before the text", speichernKurz, 38},
        {"unit 92 store, length field short, next request behind", speichernUndFc3, 38},
        {"unit 92 store to a NUL, length field short", mitNul, 36},
        {"unit 92 store without ETX, length field inside the text", ohneEtx, -1},
        {"unit 92 store without ETX, its end still to come", Laenge(ohneEtx, 100), 0},
        {"unit 93, length field inside the name", loeschen, 32},
        {"unit 93, short name and length field as sent", loeschenKurz, -1},
        // Shorter than name and type: the rest is waited for while the length
        // field announces it, as for every other layout.
        {"unit 93, shorter than its layout, length field beyond",
         Laenge(Bytes(loeschen.begin(), loeschen.begin() + 20), 26), 0},
        {"unit 92 store, shorter than its layout, length field beyond",
         Laenge(Bytes(text92.begin(), text92.begin() + 20), 100), 0},
        {"unit 92 read, shorter than its layout, length field beyond",
         Laenge(Bytes(lesenUndFc3.begin(), lesenUndFc3.begin() + 10), 26), 0},
        {"unit 92 read, next request behind", lesenUndFc3, 32},
        // FC1, FC2, FC5, FC15 and FC43 by their standard layout (FC1 on every unit).
        {"FC1", fc1, 12},
        {"FC1, next request behind", fc1UndFc3, 12},
        {"FC1, length field beyond what arrived", Laenge(fc1, 100), 12},
        {"FC1, length field too short", Laenge(fc1, 3), 12},
        {"FC1 on unit 92, length field beyond what arrived", fc1Programm, 32},
        {"FC2, length field too short", Laenge(Anfrage(110, 2, 0, 3), 4), 12},
        {"FC5, length field beyond what arrived", Laenge(Anfrage(99, 5, 0, 1), 40), 12},
        {"FC5, length field too short", Laenge(Anfrage(99, 5, 0, 1), 1), 12},
        {"FC15, length field ending before its data", Laenge(fc15, 6), 15},
        {"FC15 data still missing", Bytes(fc15.begin(), fc15.begin() + 13), 0},
        {"FC15 with its data", fc15, 15},
        {"FC43, length field too short", Laenge(fc43, 3), 11},
        {"FC43 with a longer length field that arrived", fc43Lang, 13},
        // Codes without a layout: the length field where it arrived, else what arrived.
        {"FC0, length field beyond what arrived", Laenge(Anfrage(99, 0, 0, 1), 40), -1},
        {"FC7, length field as sent, next request behind", fc7UndFc3, 8},
    };
    for (const LaengenFall& f : faelle) {
        // Each case hands over the whole buffer and the standard receive limit, so coalesced bytes
        // behind a request are visible to the call.
        EXPECT_EQ(ModbusAnfrageLaenge(f.daten.data(), static_cast<int32_t>(f.daten.size()), MODBUS_DATEN_EMPFANG_MAX),
                  f.erwartet)
            << f.name;
    }
    // With a limit of 20 bytes, the 32-byte layout is expected to be cut at the limit.
    EXPECT_EQ(ModbusAnfrageLaenge(programm.data(), 32, 20), 20) << "longer than the console's limit";
}

// ---- the reply forms through the server's request handling -----------------------------

struct AntwortFall {
    const char* name;
    Bytes anfrage;
    // This flag selects the system console's handling instead of the data server's handling.
    bool systemkonsole;
    // This is the expected reply as space-separated hex bytes.
    std::string antwort;
};

TEST(ModbusFrame, ReplyFormsAreByteExact) {
    // Bytes 0-3, the transaction and protocol ids, are set to arbitrary values, and the length low
    // byte is set to 0xFF. The expected reply copies bytes 0-3 and writes its own length of 6.
    Bytes fremd = Anfrage(99, 6, 9, 0);
    fremd[0] = 0xAB;
    fremd[1] = 0xCD;
    fremd[2] = 0x12;
    fremd[3] = 0x34;
    fremd[5] = 0xFF;  // a wrong length field
    // An exception reply sets bit 7 of the function code, so FC3 becomes 0x83, followed by the
    // exception code. Units are shown in hex, for example 99 as 0x63 and 91 as 0x5B.
    const AntwortFall faelle[] = {
        {"write reply echoes bytes 8-11", Anfrage(99, 6, 9, 5), false, "01 02 00 00 00 06 63 06 00 09 00 05"},
        {"protocol id and wrong length copied/ignored", fremd, false, "AB CD 12 34 00 06 63 06 00 09 00 00"},
        {"function code 0: exception 1", Anfrage(99, 0, 0, 0), false, "01 02 00 00 00 03 63 80 01"},
        {"unit 0 on the data server", Anfrage(0, 3, 0, 1), false, "01 02 00 00 00 03 00 83 02"},
        {"unit 33 on the data server", Anfrage(33, 3, 0, 1), false, "01 02 00 00 00 03 21 83 02"},
        {"unit 255 on the data server", Anfrage(255, 4, 0, 1), false, "01 02 00 00 00 03 FF 84 02"},
        {"unit 91 on the system console", Anfrage(91, 3, 0, 1), true, "01 02 00 00 00 03 5B 83 02"},
        {"unit 17 on the system console", Anfrage(17, 3, 0, 1), true, "01 02 00 00 00 03 11 83 02"},
        {"a function code the unit has no branch for", Anfrage(99, 5, 0, 1), false, "01 02 00 00 00 03 63 05 00"},
        {"negative function code", Anfrage(99, 0x85, 0, 1), false, "01 02 00 00 00 03 63 85 00"},
        {"short request: fields read 0", Bytes{0, 7, 0, 0, 0, 6, 99, 3}, false, "00 07 00 00 00 03 63 03 00"},
    };
    for (const AntwortFall& f : faelle) {
        EXPECT_EQ(Hex(Bearbeiten(f.anfrage, f.systemkonsole)), f.antwort) << f.name;
    }
    // FC1 is expected to produce an empty reply.
    EXPECT_TRUE(Bearbeiten(Anfrage(99, 1, 0, 1)).empty()) << "function code 1 gets no reply";
}

TEST(ModbusFrame, FunctionCodeZeroEndsTheConnectionAndOneKeepsItSilent) {
    // The same frame is reused for every case. Each case copies its 12 bytes over the receive area
    // and parses them again.
    ModbusRahmen& r = *new ModbusRahmen{};
    const struct {
        uint8_t fc;
        ModbusErgebnis ergebnis;
    } faelle[] = {{0, ModbusErgebnis::Beenden}, {1, ModbusErgebnis::Schweigen}, {3, ModbusErgebnis::Senden}};
    for (const auto& f : faelle) {
        const Bytes a = Anfrage(99, f.fc, 0, 1);
        std::memcpy(r.acEmpfang, a.data(), a.size());
        ModbusAnfrageZerlegen(r, 12);
        EXPECT_EQ(ModbusAnfrageBearbeiten(r), f.ergebnis) << int(f.fc);
    }
    // An empty receive (peer closed) reads as function code 0.
    ModbusAnfrageZerlegen(r, 0);
    // Parsing a receive of 0 bytes is expected to end the connection.
    EXPECT_EQ(ModbusAnfrageBearbeiten(r), ModbusErgebnis::Beenden);
    delete &r;
}

// ---- the builders --------------------------------------------------------------------

class ModbusBuilder : public ::testing::Test {
protected:
    void SetUp() override {
        // This request is for unit 100 with transaction id 0x0A0B. Every reply below therefore
        // starts with 0A 0B and carries 0x64 as its unit.
        const Bytes a = Anfrage(100, 3, 0, 4, 0x0A0B);
        std::memcpy(r.acEmpfang, a.data(), a.size());
        ModbusAnfrageZerlegen(r, 12);
    }
    Bytes Fertig() {
        // Finishing the reply returns its byte count, and that many bytes of the send area are
        // copied out.
        const int32_t n = ModbusAntwortAbschliessen(r);
        return Bytes(r.acSenden, r.acSenden + n);
    }
    ModbusRahmen& r = *new ModbusRahmen{};
    void TearDown() override { delete &r; }
};

TEST_F(ModbusBuilder, ThirtyTwoBitValuesGoLowWordFirst) {
    ModbusLeseAntwort(r);
    // 258 is 0x00000102. Its low word 01 02 is expected first and its high word 00 00 second, with
    // each word high byte first. The length field is 0x0B = 3 + 8.
    ModbusLang(r, 258);
    ModbusLang(r, static_cast<uint32_t>(-1));
    EXPECT_EQ(Hex(Fertig()), "0A 0B 00 00 00 0B 64 03 08 01 02 00 00 FF FF FF FF");
    ModbusLeseAntwort(r);
    // 1.0f gives 00 00 and then 3F 80, low word first. The byte value 1 that follows takes a whole
    // word, 00 01.
    ModbusFloat(r, 1.0f);  // 0x3F800000
    ModbusByteWert(r, 1);
    ModbusWort(r, 0xBEEF);
    EXPECT_EQ(Hex(Fertig()), "0A 0B 00 00 00 0B 64 03 08 00 00 3F 80 00 01 BE EF");
}

TEST_F(ModbusBuilder, ByteCountIsCappedAt255WhileLengthAndDataAreFull) {
    ModbusLeseAntwort(r);
    // 9 header bytes plus 646 data bytes make 655. The length field is 3 + 646 = 649, while the
    // one-byte count saturates at 255.
    ModbusNullen(r, 646);
    const Bytes b = Fertig();
    ASSERT_EQ(b.size(), 655u);
    EXPECT_EQ(b[8], 255);
    EXPECT_EQ((b[4] << 8) | b[5], 649);
}

TEST_F(ModbusBuilder, AReplyThatWouldOverrunTheTransmitAreaBecomesException3) {
    ModbusLeseAntwort(r);
    // The data fills the send area exactly, so no room is left.
    EXPECT_TRUE(ModbusNullen(r, MODBUS_PUFFER_GROESSE - 9));
    EXPECT_EQ(ModbusPlatz(r), 0);
    EXPECT_FALSE(ModbusByte(r, 1));
    EXPECT_FALSE(ModbusLang(r, 1));
    // Because the appends failed, the finished reply is exception 3 with no data.
    EXPECT_EQ(Hex(Fertig()), "0A 0B 00 00 00 03 64 83 03");
}

TEST_F(ModbusBuilder, ExceptionDropsDataAppendedBeforeAndCarriesTextAppendedAfter) {
    ModbusLeseAntwort(r);
    ModbusLang(r, 7);
    // The 32-bit value appended before this is dropped. The code appears after 0x83 as 0x64.
    ModbusAusnahme(r, MODBUS_AUSNAHME_SPEICHERN);
    ModbusBytes(r, "E12", 3);
    // The length is 6: the unit, the FC, the exception code and the three text bytes "E12".
    EXPECT_EQ(Hex(Fertig()), "0A 0B 00 00 00 06 64 83 64 45 31 32");
}

TEST_F(ModbusBuilder, RawReplyStartsAtByte8) {
    // A raw reply has no byte count, so its data starts right after the function code. Here the
    // data is 00 and then 00 03, giving a length of 5.
    ModbusRohAntwort(r);
    ModbusByte(r, 0);
    ModbusWort(r, 3);
    EXPECT_EQ(Hex(Fertig()), "0A 0B 00 00 00 05 64 03 00 00 03");
    // An empty reply carries only a zero byte count, which gives a length of 3.
    ModbusLeereAntwort(r);
    EXPECT_EQ(Hex(Fertig()), "0A 0B 00 00 00 03 64 03 00");
}

TEST(ModbusFrame, RequestFieldsAndReadersTakeTheWireOrder) {
    ModbusRahmen& r = *new ModbusRahmen{};
    // The start address is 0xFFFE. The count 0x8000 is read as signed, giving -32768. Bytes 13-16
    // hold 01 02 00 00, which read low word first as 258.
    const Bytes a = {0, 1, 0, 0, 0, 13, 100, 16, 0xFF, 0xFE, 0x80, 0x00, 4, 0x01, 0x02, 0x00, 0x00};
    std::memcpy(r.acEmpfang, a.data(), a.size());
    // Byte 40 lies beyond the 17 bytes received. The readers are expected to ignore it and return
    // 0.
    r.acEmpfang[40] = 0x55;  // a stale byte behind the request
    ModbusAnfrageZerlegen(r, static_cast<int32_t>(a.size()));
    EXPECT_EQ(r.cUnitId, 100);
    EXPECT_EQ(r.cFunctionCode, 16);
    EXPECT_EQ(r.wStartAdresse, 0xFFFE);
    EXPECT_EQ(r.sAnzahl, -32768);
    EXPECT_EQ(ModbusAnfrageLang(r, 13), 258u);
    EXPECT_EQ(ModbusAnfrageByte(r, 40), 0) << "bytes behind the request read 0";
    EXPECT_EQ(ModbusAnfrageByte(r, -1), 0);
    EXPECT_EQ(ModbusAnfrageByte(r, MODBUS_PUFFER_GROESSE), 0);
    delete &r;
}

// ---- count and FC16 checks ---------------------------------------------------------------

TEST(ModbusFrame, CountsAboveTheLimitGetException3AndCountsOfZeroOrBelowPass) {
    ModbusRahmen& r = *new ModbusRahmen{};
    const struct {
        int32_t anzahl;
        bool gueltig;
    } faelle[] = {{0, true}, {-1, true}, {-32768, true}, {1, true}, {125, true}, {126, false}, {32767, false}};
    for (const auto& f : faelle) {
        // An empty parse comes before each case and is expected to leave bFehler clear for the
        // valid counts.
        ModbusAnfrageZerlegen(r, 0);
        // 125 is the limit, so 126 and above fail. Zero and negative counts are expected to pass.
        EXPECT_EQ(ModbusAnzahlGueltig(r, f.anzahl, 125), f.gueltig) << f.anzahl;
        EXPECT_EQ(r.bFehler != 0, !f.gueltig) << f.anzahl;
        if (!f.gueltig) {
            EXPECT_EQ(r.cFehlerCode, MODBUS_AUSNAHME_ANZAHL);
        }
    }
    delete &r;
}

TEST(ModbusFrame, Fc16DataBytesAreTheByteCountAsFarAsTheyArrived) {
    ModbusRahmen& r = *new ModbusRahmen{};
    // This gives 17 bytes: the count 2 at indexes 10-11, the byte count 4 at index 12 and four
    // data bytes.
    const Bytes gut = Fc16(100, 0, {1, 2});
    Bytes gross = gut;
    // A byte count of 40 announces more than arrived. The result is limited to the 4 data bytes
    // actually received.
    gross[12] = 40;  // announces more than arrived
    Bytes ungleich = gut;
    // The register count does not enter the result. Only the byte count and the received size do.
    ungleich[11] = 3;  // count 3 with byte count 4
    Bytes ungerade = gut;
    ungerade[12] = 3;
    const struct {
        const char* name;
        Bytes anfrage;
        int32_t empfangen;
        int32_t bytes;
    } faelle[] = {
        {"consistent", gut, 17, 4},
        {"byte count beyond the bytes received", gross, 17, 4},
        {"data cut short", gut, 15, 2},
        {"count field disagrees", ungleich, 17, 4},
        {"odd byte count", ungerade, 17, 3},
        {"no data byte", gut, 13, 0},
        {"not even the byte count", gut, 12, 0},
    };
    // empfangen cuts the request. With 15 bytes received, only 2 of the 4 data bytes count, and at
    // 12 or 13 bytes none do.
    for (const auto& f : faelle) {
        std::memcpy(r.acEmpfang, f.anfrage.data(), f.anfrage.size());
        ModbusAnfrageZerlegen(r, f.empfangen);
        EXPECT_EQ(ModbusSchreibDatenBytes(r), f.bytes) << f.name;
        // None of these cases may flag an error. Only the size is reported.
        EXPECT_EQ(r.bFehler, 0) << f.name;
    }
    delete &r;
}

}  // namespace
