// Checks of the Modbus client statements (G301-G334, G390, G300.ERROR.) and the
// TCP link statements (TCPL).
#include "checker_fixture.h"

namespace {

using KanalPruefung = CheckerTest;

// Zeile checks each line outside the program check, so the trailing failure targets such as FEHLER
// pass without a label; the test FailureTargetsMustBeLabels covers the label look-up.
TEST_F(KanalPruefung, LinesPassOrFailWithTheirErrors) {
    const struct {
        const char* text;
        // A nonzero code also requires Zeile to return 0.
        int32_t fehler;  // 0 = the line passes
    } faelle[] = {
        {"G301.192.168.0.10.M1.64.M100.N1.FEHLER", 0},
        {"G301.0.168.0.10.M1.64.M100.N1.FEHLER", 21},
        {"G301.192.168.0.10.M8129.64.M1.N1.FEHLER", 21},
        {"G301.192.168.0.10.M1.64.M8129.N1.FEHLER", 21},
        {"G301.N1.N2.N3.N4.M1.1.M1.N5.FEHLER", 0},
        {"G301.192.168.0.10.N1.64.M100.N1.FEHLER", 58},
        {"G301.192.168.0.10.M1.65.M100.N1.FEHLER", 21},
        {"G311.192.168.0.10.M1.64.M100.N1.FEHLER", 0},
        {"G302.192.168.0.10.N1.32.N100.N1.FEHLER", 0},
        {"G312.192.168.0.10.N1.33.N100.N1.FEHLER", 21},
        {"G312.192.168.0.10.R1.3.N100.N1.FEHLER", 43},
        {"G303.192.168.0.10.R1.3.R100.N1.FEHLER", 0},
        {"G313.192.168.0.10.N1.3.R100.N1.FEHLER", 35},
        {"G304.192.168.0.10.S0.1.S1.N1.FEHLER", 0},
        {"G304.192.168.0.10.S0.1.S0.N1.FEHLER", 21},
        {"G304.192.168.0.10.S0.2.S1.N1.FEHLER", 21},
        {"G314.192.168.0.10.S1.1.S0.N1.FEHLER", 0},
        {"G314.192.168.0.10.X1.1.S0.N1.FEHLER", 72},
        {"G321.192.168.0.10.502.1.M1.64.0.N1.FEHLER", 0},
        {"G321.192.168.0.10.0.1.M1.64.0.N1.FEHLER", 21},
        {"G321.192.168.0.10.502.256.M1.64.0.N1.FEHLER", 21},
        {"G322.192.168.0.10.502.1.N1.32.65535.N1.FEHLER", 0},
        {"G322.192.168.0.10.502.1.N1.32.65536.N1.FEHLER", 21},
        {"G323.192.168.0.10.502.1.R1.33.0.N1.FEHLER", 21},
        {"G324.192.168.0.10.502.1.S0.1.0.N1.FEHLER", 0},
        {"G331.192.168.0.10.502.1.100.64.M1.N1.FEHLER", 0},
        {"G332.192.168.0.10.502.1.100.64.N8129.N1.FEHLER", 21},
        {"G333.192.168.0.10.502.1.100.64.R1.N1.FEHLER", 0},
        {"G334.192.168.0.10.502.1.100.40.S3.N1.FEHLER", 0},
        {"G334.192.168.0.10.502.1.100.39.S3.N1.FEHLER", 21},
        {"G334.192.168.0.10.502.1.100.40.S3.R1.FEHLER", 43},
        {"G334.192.168.0.10.502.1.100.40.S3.N1FEHLER", 23},
        {"G390", 0},
        {"G390.0", 0},
        {"G390.1", 21},
        {"G300.ERROR.TEXT.S0", 0},
        {"G300.ERROR.TEXT.S65", 21},
        {"G300.ERROR.TEXT.N1", 4},
        {"G300.ERROR.CODE.N1", 0},
        {"G300.ERROR.LINE.N8192", 0},
        {"G300.ERROR.LINE.S1", 43},
        {"G300.ERROR.NUMBER.N1", 16},
        {"TCPL1.SERVER.START.192.168.0.1.5000.FEHLER", 0},
        {"TCPL16.CONNECT.10.0.0.2.N5.FEHLER", 0},
        {"TCPL1.CONNECT.10.0.0.2.0.FEHLER", 21},
        {"TCPL17.DISCONNECT", 21},
        {"TCPL1DISCONNECT", 23},
        {"TCPL1.DISCONNECT", 0},
        {"TCPL1.SERVER.CLOSE", 0},
        {"TCPL1.SEND.DATA.1:=\"ABCDE\"", 0},
        {"TCPL1.SEND.DATA.4096.MULTI.500:=N1.4", 0},
        {"TCPL1.SEND.DATA.1.MULTI.501:=N1.4", 21},
        {"TCPL1.SEND.DATA.4097:=1", 21},
        {"TCPL1.SEND.DATA.1:=256", 21},
        {"TCPL1.SEND.DATA.1:=0", 0},
        {"TCPL1.SEND.DATA.1:=255", 0},
        {"TCPL1.SEND.DATA.1:=16#FF", 31},
        {"TCPL1.SEND.DATA.1:=2#101", 31},
        {"TCPL1.SEND.DATA.1:=+5", 31},
        {"TCPL1.SEND.DATA.1:=-1", 31},
        {"TCPL1.SEND.DATA.1:=-0", 31},
        {"TCPL1.SEND.DATA.1.X:=1", 25},
        {"TCPL1.SEND.DATA.1:=N1.5", 21},
        {"TCPL1.SEND.DATA.1:=S64", 0},
        {"TCPL1.SEND.DATA.1:=M8192", 0},
        {"TCPL1.SEND.DATA.1:=R1", 0},
        {"TCPL1.SEND.DATA.1:=\"ABC", 42},
        {"TCPL1.SEND.DATA.CLEAR", 0},
        {"TCPL1.SEND.100.FEHLER", 0},
        {"TCPL1.SEND.4097.FEHLER", 21},
        {"TCPL1.RECEIVE.0.FEHLER", 0},
        {"TCPL1.RECEIVE.32768.FEHLER", 21},
        {"TCPL1.RECEIVE.DATA.CLEAR", 0},
        {"TCPL1.DATA.NETWORK_BYTE_ORDER.BIG_ENDIAN", 0},
        {"TCPL1.DATA.NETWORK_BYTE_ORDER.LITTLE_ENDIAN", 0},
        {"TCPL1.DATA.NETWORK_BYTE_ORDER.MIDDLE_ENDIAN", 16},
        {"TCPL1.LISTEN", 16},
    };
    // The cases pin limits in pairs, for example M100 passes where M8129 gives 21, G334 length 40
    // passes where 39 gives 21, and a TCPL send byte of 0 or 255 passes where 256 gives 21, while
    // a sign or radix form (-0, +5, 16#FF) gives 31.
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.text);
        // The error is reset per case so that each expectation sees only the error of its own
        // line.
        lKompilerFehler = 0;
        // ok is 1 when the line passes and 0 when it fails.
        const int32_t ok = Zeile(f.text);
        EXPECT_EQ(lKompilerFehler, f.fehler);
        // The return value and the error code must agree: 1 exactly when no error was set.
        EXPECT_EQ(ok, f.fehler == 0 ? 1 : 0);
    }
}

// The label $FEHLER stands after the first END and is still found, so labels are looked up over
// the whole text, not only up to the first END.
TEST_F(KanalPruefung, FailureTargetsMustBeLabels) {
    EXPECT_EQ(Programm("G301.192.168.0.10.M1.64.M100.N1.FEHLER\rEND\r$FEHLER\rEND\r"), 1) << Meldung();
    // Cleared so that the 38 compared below comes from this program alone.
    lKompilerFehler = 0;
    // FEHLT differs from the label FEHLER by one letter, and that is enough for the program to
    // fail with 38.
    EXPECT_EQ(Programm("G301.192.168.0.10.M1.64.M100.N1.FEHLT\rEND\r$FEHLER\rEND\r"), 0);
    EXPECT_EQ(lKompilerFehler, 38);
    lKompilerFehler = 0;
    // The receive statement's target is checked in the same way as the G301 target.
    EXPECT_EQ(Programm("TCPL1.RECEIVE.5.FEHLT\rEND\r$FEHLER\rEND\r"), 0);
    EXPECT_EQ(lKompilerFehler, 38);
}

}  // namespace
