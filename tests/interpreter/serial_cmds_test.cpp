// The serial statements end to end: program texts through check, compile and
// the interpreter, the ports on pseudo-terminals whose peer ends the test holds.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/formatting.h"
#include "interpreter/slots.h"
#include "interpreter_fixture.h"
#include "programs/opcodes.h"
#include "support/serial_peer.h"

namespace {

// Fixture giving each test two ports on pseudo-terminals. The tests talk to the program through
// the peer ends and check, through the backend, what was asked of each port.
class SerielleBefehle : public InterpreterTest {
protected:
    // Holds the peer ends that the tests read from and write to. Its backend reports the settings
    // requested for a port and can inject errors and write failures.
    SeriellePtys ptys;

    void SetUp() override {
        InterpreterTest::SetUp();
        // The asserts pin the state every test relies on: the open call must return 1 and the
        // configuration must count exactly two COM ports. Otherwise the test stops before loading
        // any program.
        ptys.Anlegen(0x3);  // ports 1 and 2
        ASSERT_EQ(SerielleSchnittstellenOeffnenAlle(false), 1);  // ports 3 and 4 have no device
        ASSERT_EQ(Lade(Systemkonfiguration.lAnzahlComPorts), 2u);
    }
    void TearDown() override {
        // Teardown runs in the reverse order of SetUp: ports first, then the base fixture.
        ptys.Abbauen();
        InterpreterTest::TearDown();
    }

    // Registers MAIN with the text and starts it in slot 0.
    void Laden(const std::string& text) {
        // On failure the compiler's error text is streamed, so a rejected program text shows why
        // it was rejected.
        ASSERT_EQ(Anmelden("MAIN", "ZNC", text), 0) << acKompilerFehlerText;
        Starten(0, "MAIN");
    }
    // Steps the interpreter until the condition holds (the port threads work
    // on their own, so the bound is wall time, generous for a loaded machine).
    template <typename F>
    bool SchrittBis(F bedingung) {
        const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < ende) {
            if (bedingung()) return true;
            AblaufInterpreterSchritt();
            // Once the sequence has stopped on an error, stepping stops and the condition is
            // returned as it stands, instead of waiting out the 20 seconds.
            if (lAblaufFehlernummer.load() != 0) return bedingung();
            // The short pause gives the port threads time to run between steps.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return bedingung();
    }
    void Schritte(int n) {
        // Runs exactly n steps with no pause or polling, for effects the test checks right after.
        for (int i = 0; i < n; ++i) AblaufInterpreterSchritt();
    }
    static std::vector<uint16_t> Code(size_t worte) {
        // Reads MAIN's compiled words straight from program memory at its code start, so the
        // record tests can compare them word for word.
        const uint16_t* c = reinterpret_cast<const uint16_t*>(ProgrammSpeicherAdresse(CodeAnfang("MAIN")));
        return std::vector<uint16_t>(c, c + worte);
    }
};

TEST_F(SerielleBefehle, SendAndReceiveALine) {
    // Opens channel 1 and sends HELLO with a line end, then waits for a line into S1. N1 becomes 1
    // when it goes on, or 2 through the jump to $ERR.
    Laden("G500.1.6.1.0\rG511.HELLO\rG531.S1 ERR\rN1:=1\rEND\r$ERR\rN1:=2\rEND\r");
    Schritte(6);
    // Seven bytes: HELLO plus carriage return and line feed.
    EXPECT_EQ(ptys.Empfangen(0, 7), "HELLO\r\n");
    tSeriellEinstellung t;
    // Both the port's read-back setting and what the backend was asked for must carry the codes of
    // G500.1.6.1.0: 9600 baud, 8 data bits, no parity, one stop bit.
    ASSERT_TRUE(SeriellEinstellungLesen(SeriellerPortHandle(0), &t));
    EXPECT_EQ(t.lBaud, 9600u);
    const tSeriellEinstellung e = ptys.backend.Verlangt(SeriellerPortHandle(0));
    EXPECT_EQ(e.lBaud, 9600u);
    EXPECT_EQ(e.cDatenbits, 8);
    EXPECT_EQ(e.cParitaet, SER_PARITAET_KEINE);
    EXPECT_EQ(e.cStoppbits, SER_STOPP_EINS);
    EXPECT_EQ(NRegister[0], 0);  // waiting for the answer
    // The peer answers once the program has armed the reception.
    ASSERT_TRUE(SchrittBis([] { return SerielleSchnittStelle[0].lEmpfangEndeKennungsArt.load() == 2; }));
    ptys.Senden(0, "WORLD\r");
    ASSERT_TRUE(SchrittBis([] { return NRegister[0] != 0; }));
    EXPECT_EQ(NRegister[0], 1);
    // The received string keeps its terminating carriage return.
    EXPECT_STREQ(HoleStringVariable(1), "WORLD\r");
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
}

TEST_F(SerielleBefehle, ALineErrorJumpsToTheLabel) {
    Laden("G500.1.6.1.0\rG511.HELLO\rG531.S1 ERR\rN1:=1\rEND\r$ERR\rN1:=2\rEND\r");
    // Same program as above; here four steps already put HELLO on the wire.
    Schritte(4);
    EXPECT_EQ(ptys.Empfangen(0, 7), "HELLO\r\n");
    ASSERT_TRUE(SchrittBis([] { return SerielleSchnittStelle[0].lEmpfangEndeKennungsArt.load() == 2; }));
    // A framing error injected while the reception waits turns the statement into the jump to
    // $ERR, so N1 ends as 2.
    ptys.backend.FehlerEinspeisen(SeriellerPortHandle(0), SER_EV_ERR, SER_CE_FRAME);
    ASSERT_TRUE(SchrittBis([] { return NRegister[0] != 0; }));
    EXPECT_EQ(NRegister[0], 2);
}

TEST_F(SerielleBefehle, TheStepLeavesThePortToItsThread) {
    // Open with codes, send, wait for the send: the stepping thread makes no
    // port call; the port's own thread configures and writes.
    Laden("G500.1.7.3.0\rG511.HELLO\rG521.N1.5\rN2:=1\rEND\r");
    // G521.N1.5 prints this 42 right-aligned in five places.
    NRegister[0] = 42;
    // From here the backend counts port calls from the stepping thread. The count must stay zero,
    // since the port's own thread does the configuring and writing.
    ptys.backend.ThreadBeobachten();
    ASSERT_TRUE(SchrittBis([] { return NRegister[1] != 0; }));
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    // Fourteen bytes: HELLO with CR LF, then "   42" with CR LF.
    EXPECT_EQ(ptys.Empfangen(0, 14), "HELLO\r\n   42\r\n");
    EXPECT_EQ(ptys.backend.AufrufeDesBeobachtetenThreads(), 0u);
    const tSeriellEinstellung e = ptys.backend.Verlangt(SeriellerPortHandle(0));
    EXPECT_EQ(e.lBaud, 19200u);
    EXPECT_EQ(e.cDatenbits, 7);
    EXPECT_EQ(e.cParitaet, SER_PARITAET_GERADE);
}

TEST_F(SerielleBefehle, AFailedWriteStopsTheSequenceWith208) {
    // Every write fails from the start, so the first send already stops the sequence.
    ptys.backend.SchreibfehlerSetzen(true);
    Laden("G500.1\rG511.HELLO\rN2:=1\rEND\r");
    ASSERT_TRUE(SchrittBis([] { return lAblaufFehlernummer.load() != 0; }));
    // The error 208 shows in both the sequence error and the general error number. N2 stays 0
    // because the statement after the send never ran.
    EXPECT_EQ(lAblaufFehlernummer.load(), 208);
    EXPECT_EQ(Fehlernummer.load(), 208);
    EXPECT_EQ(NRegister[1], 0);
    ptys.backend.SchreibfehlerSetzen(false);
    // Reported once: the port sends again.
    EXPECT_EQ(SerielleTextSenden(0, "OK"), 0);
    EXPECT_EQ(ptys.Empfangen(0, 2), "OK");
}

TEST_F(SerielleBefehle, SendFormats) {
    float r = 3.14159f;
    char sieben[FLOAT_TEXT_LAENGE];
    // The R format without width and places yields FloatZuText's text for the value. The null case
    // therefore builds its expected line from this text plus CR LF.
    FloatZuText(r, sieben);
    const struct {
        const char* zeile;
        const char* erwartet;
        int32_t fehler;
    } faelle[] = {
        {"G520.N1.5", "   42", 0},
        {"G521.N1.5", "   42\r\n", 0},
        {"G520.N1", "42", 0},
        {"G521.R1.8.2", "    3.14\r\n", 0},
        {"G521.R1", nullptr, 0},  // the seven-digit text
        {"G521.R1.8.4", "", 532},
        {"G512.65", "A", 0},
        {"G512.N1", "*", 0},
        {"G521.M3", "1\r\n", 0},
        {"G520.O3", "0", 0},
        {"G521.S2", "abc\r\n", 0},
        {"G510.a b;c", "a b;c", 0},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.zeile);
        // Each case starts from empty slots, directory and errors, with the same register values,
        // so one case's output or error cannot leak into the next.
        AlleAblaeufeLeeren();
        VerzeichnisLeeren();
        FehlerLoeschen();
        NRegister[0] = 42;
        RRegister[0] = r;
        Merker[0] = 0x0004;
        std::strcpy(HoleStringVariable(2), "abc");
        Laden(std::string("G500.1\r") + f.zeile + "\rN2:=1\rEND\r");
        // In the 532 case N2 never becomes 1, so the wait may fail. The error number check below
        // decides that case.
        ASSERT_TRUE(SchrittBis([] { return NRegister[1] != 0; }) || f.fehler != 0);
        EXPECT_EQ(lAblaufFehlernummer.load(), f.fehler);
        const std::string erwartet = f.erwartet != nullptr ? f.erwartet : std::string(sieben) + "\r\n";
        // The peer must hold exactly the expected text, which is empty when the statement fails.
        EXPECT_EQ(ptys.Vorhanden(0), erwartet);
        // Cleared so the next case's wait cannot succeed on this case's value.
        NRegister[1] = 0;
    }
}

TEST_F(SerielleBefehle, SendWithoutAChannelStopsWith526) {
    // No G500 comes first, so no channel is chosen. The send stops on 526 and N2 is never set.
    Laden("G511.X\rN2:=1\rEND\r");
    Schritte(3);
    EXPECT_EQ(lAblaufFehlernummer.load(), 526);
    EXPECT_EQ(NRegister[1], 0);
    AlleAblaeufeLeeren();
    VerzeichnisLeeren();
    FehlerLoeschen();
    // A reception without a channel reaches no port either.
    Laden("G534.5\rN2:=1\rEND\r");
    Schritte(3);
    EXPECT_EQ(lAblaufFehlernummer.load(), 526);
}

TEST_F(SerielleBefehle, ReceiveConversions) {
    // Worked cases: leading blanks are skipped and trailing letters ignored, so "  123abc" stores
    // 123. A leading letter jumps and keeps N3 at 77. M5 takes "1" as 0x0010 in the first merker
    // word, while "2" jumps.
    const struct {
        const char* statement;
        const char* antwort;
        int32_t sprung;  // N1 afterwards: 1 gone on, 2 jumped
        int32_t n3;
        uint16_t merker;
    } faelle[] = {
        {"G531.N3 ERR", "  123abc\r", 1, 123, 0},
        {"G531.N3 ERR", "x12\r", 2, 77, 0},
        {"G531.M5 ERR", "  1\r", 1, 77, 0x0010},
        {"G531.M5 ERR", "2\r", 2, 77, 0},
        {"G531.ML2 ERR", "1\r", 1, 77, 0},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(std::string(f.statement) + " " + f.antwort);
        AlleAblaeufeLeeren();
        VerzeichnisLeeren();
        FehlerLoeschen();
        NRegister[0] = 0;
        // N3 is preset to 77 so a conversion that jumps can be seen to leave it untouched.
        NRegister[2] = 77;
        Merker[0] = 0;
        Laden(std::string("G500.2\r") + f.statement + "\rN1:=1\rEND\r$ERR\rN1:=2\rEND\r");
        // Three steps bring the program to the waiting reception before port 2's peer answers.
        Schritte(3);
        ptys.Senden(1, f.antwort);
        ASSERT_TRUE(SchrittBis([] { return NRegister[0] != 0; }));
        EXPECT_EQ(NRegister[0], f.sprung);
        EXPECT_EQ(NRegister[2], f.n3);
        EXPECT_EQ(Merker[0], f.merker);
        EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    }
}

TEST_F(SerielleBefehle, ChecksOfTheStatements) {
    // Each row is compiled after a $LOOP label, so LOOP resolves as a jump target while NIX does
    // not. 0 means accepted; any other value is the compiler error the row must raise.
    const struct {
        const char* zeile;
        int32_t fehler;
    } faelle[] = {
        {"G500.2", 0},         {"G500.3", 21},          {"G500.X", 18},        {"G500.1.7.12.1", 0},
        {"G500.1.8.1.1", 21},  {"G500.1.6.13.0", 21},   {"G500.1.6.1.2", 21},  {"G512.255", 0},
        {"G512.N5", 0},        {"G512.256", 21},        {"G520.M0", 0},        {"G520.ML17", 21},
        {"G520.R5.25.3", 19},  {"G520.R5.2.7", 21},     {"G520.X1", 16},       {"G521.R1.8.4", 0},
        {"G531.ML16 LOOP", 0}, {"G531.ML17 LOOP", 21},  {"G531.S64 LOOP", 0},  {"G531.S65 LOOP", 21},
        {"G531.M1 NIX", 38},   {"G534.0", 21},          {"G534.81", 21},       {"G534.80", 0},
        {"G533.255", 0},       {"G535.256", 21},        {"G532.13 LOOP", 0},   {"G515.5.MAIN", 0},
        {"G515.0.MAIN", 21},   {"G515.5", 23},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.zeile);
        VerzeichnisLeeren();
        // Reset by hand so each failing case's number comes from its own compile.
        lKompilerFehler = 0;
        const int32_t r = Anmelden("MAIN", "ZNC", std::string("$LOOP\r") + f.zeile + "\rEND\r");
        if (f.fehler == 0) {
            EXPECT_EQ(r, 0) << acKompilerFehlerText;
        } else {
            EXPECT_NE(r, 0);
            EXPECT_EQ(lKompilerFehler, f.fehler) << acKompilerFehlerText;
        }
    }
}

TEST_F(SerielleBefehle, CompiledRecords) {
    using W = std::vector<uint16_t>;
    // Expected words at MAIN's code start. The second word of a record equals its length, where
    // the next record starts: 235,8 is followed by 236 at word 8. G511.OK packs two characters per
    // word, low byte first, then CR LF.
    const struct {
        const char* zeile;
        W worte;
    } faelle[] = {
        {"G500.2", {231, 4, 1, 2}},
        {"G500.1.6.1.0", {230, 8, 1, 1, 6, 1, 0, 0}},
        {"G511.OK", {235, 8, 1, 'O' | ('K' << 8), '\r' | ('\n' << 8), 0, 0, 0, 236, 4, 1, 0}},
        {"G510.", {235, 6, 1, 0, 0, 0, 236, 4, 1, 0}},
        {"G520.N3", {239, 6, 1, 0, 2, 0x4001, 236, 4, 1, 0}},
        {"G521.R1.8.2", {240, 8, 1, 1, 0, 0x4008, 0x4002, 0, 236, 4, 1, 0}},
        {"G520.S0", {243, 4, 1, 0, 236, 4, 1, 0}},
        {"G520.S5", {244, 6, 1, 0, 4, 0, 236, 4, 1, 0}},
        {"G512.N5", {237, 4, 1, 4, 236, 4, 1, 0}},
        {"G512.200", {238, 4, 1, 200, 236, 4, 1, 0}},
        {"G534.10", {246, 6, 1, 1, 10, 0}},
        {"G533.10", {246, 6, 1, 2, 1, 10}},
        {"G535.10", {246, 6, 1, 2, 2, 10}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.zeile);
        VerzeichnisLeeren();
        ASSERT_EQ(Anmelden("MAIN", "ZNC", std::string(f.zeile) + "\rEND\r"), 0) << acKompilerFehlerText;
        EXPECT_EQ(Code(f.worte.size()), f.worte);
    }
    // G531.M17 ERR: the bit reference names word 1, bit 0; G531.S0 ERR has two records.
    VerzeichnisLeeren();
    ASSERT_EQ(Anmelden("MAIN", "ZNC", "G531.M17 ERR\rEND\r$ERR\rEND\r"), 0) << acKompilerFehlerText;
    // Twenty-four words cover the first record, the reception record at word 6 and the bit
    // conversion at word 14.
    W c = Code(24);
    EXPECT_EQ(W(c.begin(), c.begin() + 6), (W{246, 6, 1, 2, 1, 13}));
    EXPECT_EQ(c[6], OP_G531_EMPFANG_LESEN);
    EXPECT_EQ(c[14], OP_SER_BIT_AUS_STRING);
    EXPECT_EQ(W(c.begin() + 20, c.begin() + 23), (W{1, 0, 0}));
    VerzeichnisLeeren();
    ASSERT_EQ(Anmelden("MAIN", "ZNC", "G531.S0 ERR\rEND\r$ERR\rEND\r"), 0) << acKompilerFehlerText;
    c = Code(16);
    EXPECT_EQ(c[6], OP_G531_EMPFANG_LESEN);
    // With a string target the record at word 14 is no bit conversion, unlike the M17 case.
    EXPECT_EQ(c[12], 0);
    EXPECT_NE(c[14], OP_SER_BIT_AUS_STRING);
}

TEST_F(SerielleBefehle, ProgramLinesAreSentWithoutLineEnd) {
    // TXT is registered once, apart from MAIN, so every case sends from the same three lines, END
    // included.
    ASSERT_EQ(Anmelden("TXT", "ZNC", "N1:=1\rN7:=5\rEND\r"), 0) << acKompilerFehlerText;
    const struct {
        const char* zeile;
        int32_t n3;
        const char* erwartet;
        int32_t fehler;
    } faelle[] = {
        {"G515.2.TXT", 0, "N7:=5", 0},
        {"G515.N3.TXT", 1, "N1:=1", 0},
        {"G515.N3.TXT", 0, "N1:=1", 0},  // below 1: the line search's first line
        {"G515.N3.TXT", -2147483647 - 1, "N1:=1", 0},
        {"G515.N3.TXT", 9, "END", 0},  // beyond the text: its last line
        {"G515.1.NIX", 0, "", 513},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(std::string(f.zeile) + " N3=" + std::to_string(f.n3));
        AlleAblaeufeLeeren();
        FehlerLoeschen();
        NRegister[1] = 0;
        NRegister[2] = f.n3;
        const int32_t zeile = SucheProgrammIndex("MAIN");
        // The count is cut back to MAIN's row instead of clearing the directory, which keeps TXT
        // registered for the next case.
        if (zeile >= 0) lAnzahlProgramme = zeile;  // MAIN is the last row
        Laden(std::string("G500.1\r") + f.zeile + "\rN2:=1\rEND\r");
        ASSERT_TRUE(SchrittBis([] { return NRegister[1] != 0; }) || f.fehler != 0);
        EXPECT_EQ(lAblaufFehlernummer.load(), f.fehler);
        // The sent line arrives without a line end, and is empty when the statement fails.
        EXPECT_EQ(ptys.Vorhanden(0), f.erwartet);
    }
}

TEST_F(SerielleBefehle, ReceptionStatusAndTextAssignments) {
    // N4:=CHN stores the reception status, 1 once data is there, and CHN.2 takes the first two
    // characters. The second case assigns no status, so N4 keeps its 0.
    const struct {
        const char* zeilen;
        int32_t n4;
        const char* s0;
    } faelle[] = {
        {"N4:=CHN\rS0:=CHN.2", 1, "xy"},
        {"S0:=CHN", 0, "xyz"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.zeilen);
        AlleAblaeufeLeeren();
        VerzeichnisLeeren();
        FehlerLoeschen();
        NRegister[3] = 0;
        NRegister[5] = 0;
        // G534.3 arms the reception on channel 1 before the assignments read its status and text.
        Laden(std::string("G500.1\rG534.3\r") + f.zeilen + "\rN6:=1\rEND\r");
        Schritte(2);
        ptys.Senden(0, "xyz");
        // Abwarten waits on the port status alone, without stepping, so the assignments run only
        // after xyz has arrived.
        ASSERT_TRUE(Abwarten([] { return SerielleEmpfangStatus(0) == 1; }));
        ASSERT_TRUE(SchrittBis([] { return NRegister[5] != 0; }));
        EXPECT_EQ(lAblaufFehlernummer.load(), 0);
        EXPECT_EQ(NRegister[3], f.n4);
        EXPECT_STREQ(atAblauf[0].acString, f.s0);
    }
    // A count above 80 in the record takes the 80 bytes of the buffer and no more.
    AlleAblaeufeLeeren();
    VerzeichnisLeeren();
    // Opcodes written directly bypass the compiler's check on the count, so the interpreter itself
    // has to bound the 200.
    RohProgramm("RAW", {OP_G500_KANAL_WAEHLEN, 4, 1, 1, OP_SER_EMPFANG_STRING_N, 4, 1, 200});
    Starten(0, "RAW");
    // The Q fill shows any byte the statement writes, so index 81 still holding Q proves nothing
    // was written there.
    std::memset(atAblauf[0].acString, 'Q', ABLAUF_STRING_GROESSE);
    Schritte(2);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_STREQ(atAblauf[0].acString, "xyz");
    EXPECT_EQ(atAblauf[0].acString[81], 'Q');
}

}  // namespace
