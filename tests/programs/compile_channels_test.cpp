// The Modbus client statements and the TCP link statements compile to their
// records.
#include "programs_fixture.h"

namespace {

using W = std::vector<uint16_t>;

class KanalKompilerTest : public ProgrammSpeicherTest {
protected:
    // Counts the registrations so each call gets a new name (P1, P2 …); memory is not reset
    // between calls, so programs pile up in it.
    int nummer_ = 0;
    // The code of a one-statement program with a label ERR behind it: the
    // statement's records without END, the label and the final 0 word.
    W Statement(const std::string& zeile) {
        const std::string name = "P" + std::to_string(++nummer_);
        // The label ERR behind the first END gives the jump operands a target; a checked
        // registration must succeed.
        EXPECT_EQ(Anmelden(name.c_str(), "ZNC", zeile + "\rEND\r$ERR\rEND\r"), 0) << acKompilerFehlerText;
        // A negative row means the program was not found and gives an empty vector.
        const int32_t row = SucheProgrammIndex(name.c_str());
        if (row < 0) return {};
        W c = Code(row);
        // END (13, 4), label, END (13, 4), 0.
        const size_t rest = 4 + 4 + 4 + 1;
        if (c.size() < rest) return {};
        c.resize(c.size() - rest);
        return c;
    }
};

TEST_F(KanalKompilerTest, ModbusJobsCompileToJobCheckAndWaitRecords) {
    const struct {
        const char* text;
        uint16_t opcode;
        size_t worte;
        W w10bis15;
    } faelle[] = {
        {"G301.192.168.0.10.M1.64.M100.N1.ERR", 540, 26, {11001, 130, 0, 64, 99, 0}},
        {"G311.192.168.0.10.M5.3.M7.N2.ERR", 541, 26, {11001, 130, 4, 3, 6, 1}},
        {"G302.192.168.0.10.N1.3.N100.N1.ERR", 542, 22, {11001, 100, 0, 3, 99, 0}},
        {"G312.192.168.0.10.N10.3.N30.N50.ERR", 543, 22, {11001, 100, 9, 3, 29, 49}},
        {"G303.192.168.0.10.R1.3.R2.N1.ERR", 544, 26, {11001, 101, 0, 3, 1, 0}},
        {"G313.192.168.0.10.R1.3.R2.N1.ERR", 545, 26, {11001, 101, 0, 3, 1, 0}},
        {"G304.192.168.0.10.S0.1.S5.N1.ERR", 546, 26, {11001, 103, 0, 1, 5, 0}},
        {"G314.192.168.0.10.S5.1.S0.N1.ERR", 547, 26, {11001, 103, 5, 1, 0, 0}},
        {"G321.192.168.0.10.502.1.M1.64.7.N1.ERR", 548, 26, {502, 1, 0, 64, 7, 0}},
        {"G331.192.168.0.10.502.2.100.5.M3.N1.ERR", 549, 26, {502, 2, 100, 5, 2, 0}},
        {"G322.192.168.0.10.65535.3.N4.2.9.N1.ERR", 550, 26, {65535, 3, 3, 2, 9, 0}},
        {"G332.192.168.0.10.502.4.100.6.N11.N1.ERR", 551, 26, {502, 4, 100, 6, 10, 0}},
        {"G323.192.168.0.10.502.5.R4.2.9.N1.ERR", 552, 26, {502, 5, 3, 2, 9, 0}},
        {"G333.192.168.0.10.502.6.100.6.R11.N1.ERR", 553, 26, {502, 6, 100, 6, 10, 0}},
        {"G324.192.168.0.10.502.7.S0.1.9.N1.ERR", 554, 26, {502, 7, 0, 1, 9, 0}},
        {"G334.192.168.0.10.502.255.100.40.S3.N8.ERR", 555, 26, {502, 255, 100, 40, 3, 7}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.text);
        const W c = Statement(f.text);
        ASSERT_EQ(c.size(), f.worte);
        EXPECT_EQ(c[0], f.opcode);
        EXPECT_EQ(c[1], 16);
        EXPECT_EQ(c[2], 1);
        EXPECT_EQ(c[3], 0);
        EXPECT_EQ(W(c.begin() + 6, c.begin() + 10), (W{0x40C0, 0x40A8, 0x4000, 0x400A}));
        EXPECT_EQ(W(c.begin() + 10, c.begin() + 16), f.w10bis15);
        // The check record repeats the status register and jumps to ERR.
        EXPECT_EQ(c[16], 538);
        EXPECT_EQ(c[17], 6);
        EXPECT_EQ(c[19], c[15]);
        const auto weite = static_cast<int32_t>(c[20] | (c[21] << 16));
        // The distance counts from the check record at word 16 to the record behind the label: for
        // 26 words that is 10 + END 4 + label 4 = 18, and for the 22-word forms with no wait
        // record 6 + 4 + 4 = 14.
        EXPECT_EQ(weite, static_cast<int32_t>(f.worte - 16 + 4 + 4));
        // Only the 26-word forms end in the 4-word 539 record; the 22-word forms end with the
        // check record.
        if (f.worte == 26) {
            EXPECT_EQ(W(c.begin() + 22, c.end()), (W{539, 4, 1, 0}));
        }
    }
}

TEST_F(KanalKompilerTest, AddressBytesFromRegisters) {
    const W c = Statement("G301.N1.0.0.N4.M1.1.M1.N2.ERR");
    ASSERT_EQ(c.size(), 26u);
    // Register operands give their zero-based index (N1 → 0, N4 → 3), while the literal zeros stay
    // 0x4000.
    EXPECT_EQ(W(c.begin() + 6, c.begin() + 10), (W{0, 0x4000, 0x4000, 3}));
}

TEST_F(KanalKompilerTest, G390AndG300ErrorRecords) {
    EXPECT_EQ(Statement("G390"), (W{559, 4, 1, 0, 649, 4, 1, 0}));
    EXPECT_EQ(Statement("G390.0"), (W{560, 4, 1, 0, 558, 4, 1, 0}));
    EXPECT_EQ(Statement("G300.ERROR.TEXT.S0 G300.ERROR.TEXT.S7"), (W{675, 4, 1, 0, 675, 4, 1, 7}));
    EXPECT_EQ(Statement("G300.ERROR.CODE.N1 G300.ERROR.LINE.N9"), (W{676, 4, 1, 0, 677, 4, 1, 8}));
}

TEST_F(KanalKompilerTest, TcpLinkRecords) {
    const struct {
        const char* text;
        W code;  // jump words of 642, 644, 645 and 710 are checked apart
    } faelle[] = {
        {"TCPL16.SERVER.CLOSE", {711, 6, 1, 15, 0, 0, 712, 6, 1, 15, 0, 0, 713, 4, 1, 15}},
        {"TCPL2.DISCONNECT", {624, 4, 1, 1, 643, 4, 1, 1, 713, 4, 1, 1}},
        {"TCPL2.DATA.NETWORK_BYTE_ORDER.BIG_ENDIAN TCPL2.DATA.NETWORK_BYTE_ORDER.LITTLE_ENDIAN",
         {635, 4, 1, 1, 636, 4, 1, 1}},
        {"TCPL2.SEND.DATA.1:=N5.2", {630, 10, 1, 1, 0x4001, 4, 2, 0, 0, 0}},
        {"TCPL2.SEND.DATA.1.MULTI.3:=N5.2", {679, 10, 1, 1, 0x4001, 4, 2, 0, 0, 0x4003}},
        {"TCPL2.SEND.DATA.N7:=N5", {630, 10, 1, 1, 6, 4, 4, 0, 0, 0}},
        {"TCPL2.SEND.DATA.1.MULTI.N3:=R5", {680, 10, 1, 1, 0x4001, 4, 4, 0, 0, 2}},
        {"TCPL2.SEND.DATA.1:=M!5", {632, 10, 1, 1, 0x4001, 0x2004, 0, 0, 0, 0}},
        {"TCPL2.SEND.DATA.1:=S0", {629, 10, 1, 1, 0x4001, 0, 0, 0, 0, 0}},
        {"TCPL2.SEND.DATA.CLEAR", {627, 10, 1, 1, 0, 0, 0, 0, 0, 0}},
        {"TCPL2.RECEIVE.DATA.CLEAR", {628, 14, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.text);
        EXPECT_EQ(Statement(f.text), f.code);
    }
}

TEST_F(KanalKompilerTest, TcpLinkByteAndTextPuts) {
    // The byte put record is 48 words even for one byte, with the value 255 in word 5.
    W c = Statement("TCPL2.SEND.DATA.5:=255");
    ASSERT_EQ(c.size(), 48u);
    EXPECT_EQ(W(c.begin(), c.begin() + 6), (W{634, 48, 1, 1, 0x4005, 255}));
    c = Statement("TCPL2.SEND.DATA.5:=\"ABC\"");
    ASSERT_EQ(c.size(), 48u);
    EXPECT_EQ(W(c.begin(), c.begin() + 5), (W{633, 48, 1, 1, 0x4005}));
    // The text is read as bytes from word 7: 3 characters and then zeros up to byte 82, and an
    // 80-character text fills its room exactly.
    const auto* text = reinterpret_cast<const char*>(c.data() + 7);
    EXPECT_EQ(std::string(text, 3), "ABC");
    for (int i = 3; i < 82; ++i) EXPECT_EQ(text[i], 0) << i;
    const std::string lang(80, 'Z');
    c = Statement("TCPL2.SEND.DATA.5:=\"" + lang + "\"");
    ASSERT_EQ(c.size(), 48u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.data() + 7), 80), lang);
}

TEST_F(KanalKompilerTest, TcpLinkConnectSendAndReceive) {
    W c = Statement("TCPL1.CONNECT.192.168.0.10.502.ERR");
    ASSERT_EQ(c.size(), 20u);
    EXPECT_EQ(c[0], 623);
    EXPECT_EQ(c[1], 14);
    EXPECT_EQ(c[3], 0);
    EXPECT_EQ(W(c.begin() + 7, c.begin() + 12), (W{0x40C0, 0x40A8, 0x4000, 0x400A, 0x41F6}));
    EXPECT_EQ(W(c.begin() + 14, c.begin() + 18), (W{642, 6, 1, 0}));
    // 14 is the 6-word 642 record plus END and the label record, 4 words each.
    EXPECT_EQ(static_cast<int32_t>(c[18] | (c[19] << 16)), 6 + 4 + 4);
    // A port above the immediate range: word 11 marks it, word 12 holds it.
    c = Statement("TCPL1.SERVER.START.127.0.0.1.11001.ERR");
    ASSERT_EQ(c.size(), 20u);
    EXPECT_EQ(c[0], 709);
    EXPECT_EQ(c[11], 0xFFFF);
    EXPECT_EQ(c[12], 11001);
    EXPECT_EQ(c[14], 710);
    c = Statement("TCPL1.CONNECT.N1.N2.N3.N4.N5.ERR");
    // Register operands here give indices 0 to 4, with no 0x4000 mark.
    EXPECT_EQ(W(c.begin() + 7, c.begin() + 12), (W{0, 1, 2, 3, 4}));
    c = Statement("TCPL3.SEND.100.ERR");
    ASSERT_EQ(c.size(), 20u);
    EXPECT_EQ(c[0], 625);
    // The length 100 as an immediate constant: 0x4000 + 100 = 0x4064.
    EXPECT_EQ(c[6], 0x4064);
    EXPECT_EQ(c[14], 644);
    c = Statement("TCPL3.RECEIVE.500.ERR");
    ASSERT_EQ(c.size(), 20u);
    EXPECT_EQ(c[0], 626);
    // The link number is stored zero-based: TCPL3 gives 2, and TCPL1 above gives 0.
    EXPECT_EQ(c[3], 2);
    EXPECT_EQ(c[12], 500);
    EXPECT_EQ(c[14], 645);
    EXPECT_EQ(static_cast<int32_t>(c[18] | (c[19] << 16)), 6 + 4 + 4);
}

}  // namespace
