// The executors of the CAN node statements (AD, DA, CNT, G190.-G192., TC) in
// the interpreter step: the N and R reads from program text through check and
// compile, the other forms as hand-built records; the device modules' side is
// played by the test (images, done flags, the controller's done report).
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "can/node_record.h"
#include "can/pdo.h"
#include "can/transmit.h"
#include "core/config.h"
#include "core/process_image.h"
#include "devices/process_controller.h"
#include "interpreter/interpreter_fixture.h"
#include "interpreter/slots.h"
#include "programs/opcodes.h"

namespace {

using Worte = std::vector<uint16_t>;
constexpr uint16_t ZEILE = 3;
constexpr int32_t SLOT = 2;
uint16_t Lo(uint32_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
uint16_t Hi(uint32_t v) { return static_cast<uint16_t>(v >> 16); }

Worte Satz(uint16_t op, uint16_t laenge, Worte operanden) {
    Worte w{op, laenge, ZEILE};
    w.insert(w.end(), operanden.begin(), operanden.end());
    w.resize(laenge, 0);
    return w;
}
Worte operator+(Worte a, const Worte& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Register codes of N{n} and R{n} (direct references are n - 1).
uint16_t N(int n) { return static_cast<uint16_t>(n - 1); }
uint16_t R(int n) { return static_cast<uint16_t>(n - 1); }

struct tTextFall {
    const char* text;
    int32_t fehler;  // check or compile error, 0 = accepted
    Worte code;      // the statement's records (word 2, the line, is 1)
};

class CanKnotenBefehle : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        alteKonfig_ = Systemkonfiguration;
        std::memset(&Systemkonfiguration, 0, sizeof Systemkonfiguration);
        for (auto& w : AnalogEingaenge) w = 0;
        for (auto& w : AnalogAusgaenge) w = 0;
        for (auto& w : AnalogAusgangGeaendert) w = 0;
        bAnalogAusgangSenden = 0;
        CanZaehlerDatenInitialisieren();
        CanKnotenDatenInitialisieren();
        PmaAuftraegeLoeschen();
    }
    void TearDown() override {
        PmaAuftraegeLoeschen();
        CanKnotenDatenInitialisieren();
        CanZaehlerDatenInitialisieren();
        Systemkonfiguration = alteKonfig_;
        InterpreterTest::TearDown();
    }
    // Loads the records (END follows) into slot 2.
    void Laden(const Worte& code) {
        AlleAblaeufeLeeren();
        VerzeichnisLeeren();
        FehlerLoeschen();
        Worte c = code;
        c.push_back(OP_ENDE);
        c.push_back(3);
        c.push_back(ZEILE);
        RohProgramm("CANCMD", c);
        Starten(SLOT, "CANCMD");
    }
    void Schritte(int n) {
        for (int i = 0; i < n && atAblauf[SLOT].bBelegt.load() != 0; ++i) AblaufInterpreterSchritt();
    }
    int64_t Stelle() { return Ip(SLOT, "CANCMD"); }
    bool Beendet() const { return atAblauf[SLOT].bBelegt.load() == 0; }

    void ZaehlerKanal(int kanal, uint16_t knoten, uint8_t klemme) {
        tZaehlerKanal& z = Systemkonfiguration.ZaehlerKanal[kanal];
        z.lBenutzt = 1;
        z.wKnoten = knoten;
        z.cKlemme = klemme;
        Systemkonfiguration.lAnzahlZaehlerKanaele = 1;
    }

    // Registers each text (END follows) as a program of its own, with slots,
    // directory and errors cleared and `einrichten` run first: an accepted
    // text's code starts with its records, a refused one raises its error.
    void PruefeTextFaelle(std::span<const tTextFall> faelle, const std::function<void()>& einrichten) {
        for (const tTextFall& f : faelle) {
            SCOPED_TRACE(f.text);
            AlleAblaeufeLeeren();
            VerzeichnisLeeren();
            FehlerLoeschen();
            einrichten();
            lKompilerFehler = 0;
            const int32_t r = Anmelden("TEXT", "ZNC", std::string(f.text) + "\rEND\r");
            if (f.fehler != 0) {
                EXPECT_NE(r, 0);
                EXPECT_EQ(lKompilerFehler, f.fehler);
                continue;
            }
            ASSERT_EQ(r, 0) << acKompilerFehlerText;
            const auto* code = reinterpret_cast<const uint16_t*>(ProgrammSpeicherAdresse(CodeAnfang("TEXT")));
            const Worte gelesen(code, code + f.code.size());
            EXPECT_EQ(gelesen, f.code);
        }
    }

private:
    tSystemkonfiguration alteKonfig_{};
};

// ---- analogue channels ----------------------------------------------------------------------------

struct tAdFall {
    const char* text;
    int16_t eingang;
    int32_t n;
    float r;
};

// The reads from program text: the raw value sign-extended into N, volts
// into R (32767 = 10 V).
TEST_F(CanKnotenBefehle, AnalogueReadsFromProgramText) {
    const tAdFall faelle[] = {
        {"N1:=AD3\rEND\r", 32767, 32767, 0},
        {"N1:=AD3\rEND\r", -5, -5, 0},
        {"R1:=AD3\rEND\r", 32767, 0, 10.0f},
        {"R1:=AD3\rEND\r", -16384, 0, -16384 * 10.0f / 32767.0f},
    };
    for (const tAdFall& f : faelle) {
        SCOPED_TRACE(f.text);
        AlleAblaeufeLeeren();
        VerzeichnisLeeren();
        FehlerLoeschen();
        Systemkonfiguration.lAnalogEingangArt[2] = 2;
        AnalogEingaenge[2] = f.eingang;
        NRegister[0] = 0;
        RRegister[0] = 0;
        ASSERT_EQ(Anmelden("AD", "ZNC", f.text), 0) << acKompilerFehlerText;
        Starten(SLOT, "AD");
        for (int i = 0; i < 5 && atAblauf[SLOT].bBelegt.load() != 0; ++i) AblaufInterpreterSchritt();
        EXPECT_EQ(lAblaufFehlernummer.load(), 0);
        EXPECT_EQ(NRegister[0], f.n);
        EXPECT_EQ(RRegister[0], f.r);
    }
}

TEST_F(CanKnotenBefehle, AnAnalogueReadOfAChannelThatIsNoInputRaises588) {
    Systemkonfiguration.lAnalogEingangArt[2] = 1;
    Laden(Satz(OP_N_ANALOG_EINGANG, 6, {N(1), 2}));
    Schritte(1);
    EXPECT_EQ(lAblaufFehlernummer.load(), 588);
    EXPECT_EQ(Stelle(), 0);
}

struct tDaFall {
    const char* name;
    float r;
    uint16_t ausgang;
};

// DA from R: 3276.7 per volt, truncated toward zero, its 16-bit pattern; the
// changed flag of the channel's group and the send flag are set.
TEST_F(CanKnotenBefehle, AnalogueOutputsFromRAndN) {
    const tDaFall faelle[] = {
        {"1.5 V", 1.5f, 4915},
        {"-1.0 V", -1.0f, static_cast<uint16_t>(-3276)},
        {"10 V", 10.0f, 32767},
        {"far beyond", 1e12f, 0xFFFF},  // saturates to INT32_MAX, low 16 bits
    };
    for (const tDaFall& f : faelle) {
        SCOPED_TRACE(f.name);
        RRegister[0] = f.r;
        for (auto& w : AnalogAusgangGeaendert) w = 0;
        Laden(Satz(OP_DA_AUS_R, 6, {5, R(1)}));
        Schritte(2);
        EXPECT_TRUE(Beendet());
        EXPECT_EQ(AnalogAusgaenge[5].load(), f.ausgang);
        EXPECT_EQ(AnalogAusgangGeaendert[1].load(), 1);
        EXPECT_EQ(AnalogAusgangGeaendert[0].load(), 0);
        EXPECT_EQ(bAnalogAusgangSenden.load(), 1);
    }
    NRegister[3] = 0x12345;
    Laden(Satz(OP_DA_AUS_N, 6, {63, N(4)}));
    Schritte(2);
    EXPECT_EQ(AnalogAusgaenge[63].load(), 0x2345);
    EXPECT_EQ(AnalogAusgangGeaendert[15].load(), 1);
}

// ---- counters ----------------------------------------------------------------------------------

TEST_F(CanKnotenBefehle, CounterReadAndWaitsFromText) {
    ZaehlerKanal(0, 16, 1);
    atCntDaten[0].lZaehlerstand = 1234;
    ASSERT_EQ(Anmelden("ZAEHLEN", "ZNC", "N1:=CNT1\rEND\r"), 0) << acKompilerFehlerText;
    Starten(SLOT, "ZAEHLEN");
    for (int i = 0; i < 5 && atAblauf[SLOT].bBelegt.load() != 0; ++i) AblaufInterpreterSchritt();
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(NRegister[0], 1234);
}

struct tVergleichFall {
    const char* name;
    uint16_t op;
    int32_t wert;
    bool weiter;
};

// The compare waits go on at once when the count already passes the value;
// otherwise they stay.
TEST_F(CanKnotenBefehle, CounterCompareWaits) {
    ZaehlerKanal(4, 17, 2);
    atCntDaten[4].lZaehlerstand = 500;
    NRegister[1] = 499;
    const tVergleichFall faelle[] = {
        {"> 499", OP_CNT_WARTE_GROESSER_KONST, 499, true},  {"> 500", OP_CNT_WARTE_GROESSER_KONST, 500, false},
        {"< 501", OP_CNT_WARTE_KLEINER_KONST, 501, true},   {"< 500", OP_CNT_WARTE_KLEINER_KONST, 500, false},
        {"< -1", OP_CNT_WARTE_KLEINER_KONST, -1, false},    {"> N2", OP_CNT_WARTE_GROESSER_N, 0, true},
        {"< N2", OP_CNT_WARTE_KLEINER_N, 0, false},
    };
    for (const tVergleichFall& f : faelle) {
        SCOPED_TRACE(f.name);
        const bool mitN = f.op == OP_CNT_WARTE_GROESSER_N || f.op == OP_CNT_WARTE_KLEINER_N;
        const auto w = static_cast<uint32_t>(f.wert);
        Laden(mitN ? Satz(f.op, 6, {4, N(2), 0}) : Satz(f.op, 6, {4, Lo(w), Hi(w)}));
        Schritte(1);
        EXPECT_EQ(Stelle(), f.weiter ? 6 : 0);
        EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    }
}

TEST_F(CanKnotenBefehle, ACounterChannelNotConfiguredRaises589) {
    Laden(Satz(OP_N_CNT_WERT, 6, {N(1), 3}));
    Schritte(1);
    EXPECT_EQ(lAblaufFehlernummer.load(), 589);
    ZaehlerKanal(3, 17, 3);  // no counter 3 on a coupler
    Laden(Satz(OP_CNT_MODUS, 6, {3, 0}));
    Schritte(1);
    EXPECT_EQ(lAblaufFehlernummer.load(), 589);
}

// A channel whose table entry names a counter number other than 1 or 2: the
// mode and the preset (which have no counter of the node to post to) refuse
// it with 589, so a preset's wait for a done flag nobody sets is never
// reached; the value, the compare waits and the preset's wait alone serve
// the channel's counter record. Neither counter of the node gets a request.
TEST_F(CanKnotenBefehle, ModeAndPresetRefuseACounterNumberOtherThanOneOrTwo) {
    const struct {
        const char* name;
        Worte code;
        int64_t stelle;
        int32_t fehler;
    } faelle[] = {
        {"mode", Satz(OP_CNT_MODUS, 6, {3, 0}), 0, 589},
        {"N := value", Satz(OP_N_CNT_WERT, 6, {N(1), 3}), 6, 0},
        {"> 499", Satz(OP_CNT_WARTE_GROESSER_KONST, 6, {3, Lo(499), Hi(499)}), 6, 0},
        {"> N2", Satz(OP_CNT_WARTE_GROESSER_N, 6, {3, N(2), 0}), 6, 0},
        {"< 501", Satz(OP_CNT_WARTE_KLEINER_KONST, 6, {3, Lo(501), Hi(501)}), 6, 0},
        {"< N2", Satz(OP_CNT_WARTE_KLEINER_N, 6, {3, N(2), 0}), 0, 0},
        {"preset done", Satz(OP_CNT_WARTE_FLAG, 4, {3}), 4, 0},
        {"preset", Satz(OP_CNT_VORWAHL_KONST, 6, {3, Lo(7), Hi(7)}), 0, 589},
        {"preset from N and its wait", Satz(OP_CNT_VORWAHL_N, 6, {3, N(2)}) + Satz(OP_CNT_WARTE_FLAG, 4, {3}), 0, 589},
    };
    ZaehlerKanal(3, 17, 3);
    NRegister[0] = 0;
    NRegister[1] = 499;
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        atCntDaten[3].lZaehlerstand = 500;
        atCntDaten[3].cAnforderung = 1;
        Laden(f.code);
        Schritte(1);
        EXPECT_EQ(Stelle(), f.stelle);
        EXPECT_EQ(lAblaufFehlernummer.load(), f.fehler);
    }
    EXPECT_EQ(NRegister[0], 500);  // from "N := value"
    const tMCSD& k = atMCSD[17];
    EXPECT_EQ(k.bZaehler1Rohdaten.load(), 0);
    EXPECT_EQ(k.bZaehler2Rohdaten.load(), 0);
    EXPECT_EQ(k.cZaehler1AbfrageAnfordern.load(), 0);
    EXPECT_EQ(k.cZaehler2AbfrageAnfordern.load(), 0);
    EXPECT_EQ(atCntDaten[3].cAnforderung.load(), 1);  // the refused preset leaves it
}

// Mode and preset post into the coupler's record; the preset's wait goes on
// only when the counter record's done byte is set.
TEST_F(CanKnotenBefehle, CounterModeAndPresetPostTheirRequests) {
    ZaehlerKanal(0, 16, 1);
    ZaehlerKanal(1, 16, 2);
    Laden(Satz(OP_CNT_MODUS, 6, {1, 1}) + Satz(OP_CNT_VORWAHL_KONST, 6, {0, Lo(70000), Hi(70000)}) +
          Satz(OP_CNT_WARTE_FLAG, 4, {0}));
    Schritte(4);
    const tMCSD& k = atMCSD[16];
    EXPECT_EQ(k.cZaehler2AbfrageAnfordern.load(), 1);
    EXPECT_EQ(k.lZaehler2AbfrageAnzahl, 6);
    ASSERT_NE(k.pZaehler2Abfrage, nullptr);
    EXPECT_EQ(k.pZaehler2Abfrage[2].acDaten[0], 0xE0);
    EXPECT_EQ(k.pZaehler2Abfrage[2].acDaten[2], 0x80);  // mode 1
    EXPECT_EQ(k.pZaehler2Abfrage[2].cLaenge, 6);
    EXPECT_EQ(k.bZaehler1Rohdaten.load(), 1);
    EXPECT_EQ(k.lZaehler1Vorgabe, 70000u);
    EXPECT_EQ(k.lZaehler1Kanal, 0u);
    EXPECT_EQ(Stelle(), 12);  // waiting for the preset
    atCntDaten[0].cAnforderung = 1;
    Schritte(2);
    EXPECT_TRUE(Beendet());
}

// ---- bus terminals ------------------------------------------------------------------------------

TEST_F(CanKnotenBefehle, BusTerminalRequestsPostAndWaitForTheirDoneFlags) {
    NRegister[9] = 0x4321;
    Laden(Satz(OP_G190_ANZAHL_BUSKLEMMEN, 10, {16, 0, 0, 0, 1}) + Satz(OP_G190_WARTE, 10, {16, 0, 0, 0, 1}) +
          Satz(OP_KLEMME_REGISTER_SCHREIBEN_N, 10, {16, 2, 1, 17, 9}) +
          Satz(OP_KLEMME_WARTE_GESCHRIEBEN, 10, {16, 2, 1, 17, 9}));
    Schritte(3);
    tMCSD& k = atMCSD[16];
    EXPECT_EQ(k.bBusklemmenAnzahlLesen.load(), 1);
    EXPECT_EQ(k.lBusklemmenAnzahlNRegister, 1u);
    EXPECT_EQ(Stelle(), 10);
    k.bBusklemmenAnzahlGelesen = 1;
    Schritte(3);
    EXPECT_EQ(k.bKlemmenRegisterSchreiben.load(), 1);
    EXPECT_EQ(k.wKlemmenNummer, 2);
    EXPECT_EQ(k.wKlemmenKanal, 1);
    EXPECT_EQ(k.wKlemmenRegisterNummer, 17);
    EXPECT_EQ(k.lKlemmenRegisterWert, 0x4321);
    EXPECT_EQ(Stelle(), 30);
    k.bKlemmenRegisterGeschrieben = 1;
    Schritte(2);
    EXPECT_TRUE(Beendet());
}

// ---- process controller ----------------------------------------------------------------------------

// A read posts into the controller's block with the slot and the register
// its statement names; the device module stores the value there and reports
// the slot done, and the wait then ends without writing any register itself.
TEST_F(CanKnotenBefehle, ControllerReadPostsItsRegisterAndTheWaitEndsOnTheDoneByte) {
    Systemkonfiguration.lCanIdProzessregler = 20;
    const struct {
        const char* programm;
        const char* text;
        bool reell;
        int32_t* n;
        float* r;
    } faelle[] = {
        {"REGLERN", "N5:=TC1.SP\rEND\r", false, &NRegister[4], nullptr},
        {"REGLERR", "R3:=TC1.SP\rEND\r", true, nullptr, &RRegister[2]},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.text);
        PmaAuftraegeLoeschen();
        NRegister[4] = 7;
        RRegister[2] = 7.0f;
        ASSERT_EQ(Anmelden(f.programm, "ZNC", f.text), 0) << acKompilerFehlerText;
        Starten(SLOT, f.programm);
        for (int i = 0; i < 5; ++i) AblaufInterpreterSchritt();
        tPmaLeseAuftrag& a = f.reell ? atPmaAuftraege[19].PmaLeseFloatAuftrag : atPmaAuftraege[19].PmaLeseIntegerAuftrag;
        ASSERT_EQ(a.cAnforderung.load(), 1);
        EXPECT_EQ(a.wIndex, f.reell ? 0x3476 : 0x2476);
        EXPECT_EQ(a.cSubIndex, 1);
        EXPECT_EQ(a.lAblauf, static_cast<uint32_t>(SLOT));
        EXPECT_EQ(a.plZiel.load(), f.n);
        EXPECT_EQ(a.pfZiel.load(), f.r);
        EXPECT_EQ(atAblauf[SLOT].bBelegt.load(), 1);  // waiting
        // The device module's part: the value into the register, then done.
        if (f.n != nullptr) *f.n = 32768;
        if (f.r != nullptr) *f.r = 2.5f;
        a.cAnforderung = 0;
        PmaFertigMelden(SLOT, f.reell ? PMA_LESE_FLOAT : PMA_LESE_INTEGER);
        for (int i = 0; i < 5 && atAblauf[SLOT].bBelegt.load() != 0; ++i) AblaufInterpreterSchritt();
        EXPECT_EQ(atAblauf[SLOT].bBelegt.load(), 0);
        EXPECT_EQ(NRegister[4], f.reell ? 7 : 32768);
        EXPECT_EQ(RRegister[2], f.reell ? 2.5f : 7.0f);
    }
}

struct tTcSchreibFall {
    const char* name;
    Worte code;
    bool reell;
    uint32_t wert;
};

// The four write forms post their value into the block of their kind.
TEST_F(CanKnotenBefehle, ControllerWritesPostTheirValues) {
    Systemkonfiguration.lCanIdProzessregler = 20;
    NRegister[0] = 70000;
    RRegister[1] = 2.5f;
    const uint32_t bits = std::bit_cast<uint32_t>(1.25f);
    const tTcSchreibFall faelle[] = {
        {"N", Satz(OP_TC_SDO_SCHREIBEN_N, 8, {19, 0x2476, 1, N(1), 0}), false, 70000},
        {"R", Satz(OP_TC_SDO_SCHREIBEN_R, 8, {19, 0x3476, 1, R(2), 0}), true, std::bit_cast<uint32_t>(2.5f)},
        {"integer constant", Satz(OP_TC_SDO_SCHREIBEN_KONST_N, 8, {19, 0x2476, 2, 500, 0}), false, 500},
        {"real constant", Satz(OP_TC_SDO_SCHREIBEN_KONST_R, 8, {19, 0x3476, 2, Lo(bits), Hi(bits)}), true, bits},
    };
    for (const tTcSchreibFall& f : faelle) {
        SCOPED_TRACE(f.name);
        PmaAuftraegeLoeschen();
        const uint16_t warte = f.reell ? OP_TC_WARTE_SCHREIBEN_R : OP_TC_WARTE_SCHREIBEN_N;
        Worte w = f.code;
        w[0] = warte;
        Laden(f.code + w);
        Schritte(2);
        tPmaSchreibAuftrag& a =
            f.reell ? atPmaAuftraege[19].PmaSchreibeFloatAuftrag : atPmaAuftraege[19].PmaSchreibeIntegerAuftrag;
        ASSERT_EQ(a.cAnforderung.load(), 1);
        EXPECT_EQ(a.lWert, f.wert);
        EXPECT_EQ(Stelle(), 8);
        a.cAnforderung = 0;
        PmaFertigMelden(SLOT, f.reell ? PMA_SCHREIBE_FLOAT : PMA_SCHREIBE_INTEGER);
        Schritte(2);
        EXPECT_TRUE(Beendet());
    }
}

// Without a controller in the configuration, or with a record compiled
// without one, the statement raises 587 and posts nothing.
TEST_F(CanKnotenBefehle, ControllerAccessWithoutControllerRaises587) {
    struct Fall {
        uint32_t regler;
        uint16_t knoten;
    };
    for (const Fall f : {Fall{0, 19}, Fall{20, 0xFFFF}}) {
        Systemkonfiguration.lCanIdProzessregler = f.regler;
        Laden(Satz(OP_TC_SDO_SCHREIBEN_KONST_N, 8, {f.knoten, 0x2476, 1, 5, 0}));
        Schritte(1);
        EXPECT_EQ(lAblaufFehlernummer.load(), 587);
        EXPECT_EQ(Stelle(), 0);
        for (const tPmaAuftraege& a : atPmaAuftraege) EXPECT_EQ(a.PmaSchreibeIntegerAuftrag.cAnforderung.load(), 0);
    }
}

// ---- statements from text ---------------------------------------------------------------------------

// Check and compile of DA and CNT: the accepted forms' records, the refused
// forms' errors.
TEST_F(CanKnotenBefehle, CounterAndAnalogueOutputStatementsCheckAndCompile) {
    const tTextFall faelle[] = {
        {"DA64:=R1", 0, {OP_DA_AUS_R, 6, 1, 63, 0, 0}},
        {"DA1:=N5", 0, {OP_DA_AUS_N, 6, 1, 0, 4, 0}},
        {"DA:=N1", 17, {}},
        {"DA65:=N1", 21, {}},
        {"DA0:=N1", 21, {}},
        {"DA2:=N1", 21, {}},  // channel 2 not present
        {"DA1:=5", 16, {}},
        {"CNT1.1.1000", 0, {OP_CNT_WARTE_GROESSER_KONST, 6, 1, 0, 1000, 0}},
        {"CNT1.0.N3", 0, {OP_CNT_WARTE_KLEINER_N, 6, 1, 0, 2, 0}},
        {"CNT3.0.-5", 0, {OP_CNT_WARTE_KLEINER_KONST, 6, 1, 2, 0xFFFB, 0xFFFF}},
        {"CNT2:=N10", 0, {OP_CNT_VORWAHL_N, 6, 1, 1, 9, 0, OP_CNT_WARTE_FLAG, 4, 1, 1}},
        {"CNT32:=0", 0, {OP_CNT_VORWAHL_KONST, 6, 1, 31, 0, 0, OP_CNT_WARTE_FLAG, 4, 1, 31}},
        {"CNT1.INIT.1", 0, {OP_CNT_MODUS, 6, 1, 0, 1, 0}},
        {"CNT33:=0", 21, {}},
        {"CNT1=5", 16, {}},
        {"CNT1.X", 23, {}},
        {"CNT1.INIT.2", 21, {}},
    };
    PruefeTextFaelle(faelle, [] {
        Systemkonfiguration.bAnalogAusgaengeVorhanden = 1;
        Systemkonfiguration.lAnalogAusgangVorhanden[0] = 1;
        Systemkonfiguration.lAnalogAusgangVorhanden[63] = 1;
        Systemkonfiguration.lAnzahlZaehlerKanaele = 32;
    });
    // Counters need counter channels in the configuration.
    Systemkonfiguration.lAnzahlZaehlerKanaele = 0;
    lKompilerFehler = 0;
    EXPECT_NE(Anmelden("OHNE", "ZNC", "CNT1:=0\rEND\r"), 0);
    EXPECT_EQ(lKompilerFehler, 17);
}

// A program presets a counter, waits for the preset and a count above a
// value, and writes an analogue output.
TEST_F(CanKnotenBefehle, CounterAndAnalogueProgramRuns) {
    Systemkonfiguration.bAnalogAusgaengeVorhanden = 1;
    Systemkonfiguration.lAnalogAusgangVorhanden[4] = 1;
    ZaehlerKanal(0, 16, 1);
    RRegister[0] = 1.5f;
    ASSERT_EQ(Anmelden("LAUF", "ZNC", "CNT1:=100\rCNT1.1.99\rN1:=CNT1\rDA5:=R1\rEND\r"), 0)
        << acKompilerFehlerText;
    Starten(SLOT, "LAUF");
    for (int i = 0; i < 5; ++i) AblaufInterpreterSchritt();
    EXPECT_EQ(atMCSD[16].bZaehler1Rohdaten.load(), 1);
    EXPECT_EQ(atMCSD[16].lZaehler1Vorgabe, 100u);
    EXPECT_EQ(atAblauf[SLOT].bBelegt.load(), 1);  // waiting for the preset
    atCntDaten[0].lZaehlerstand = 100;
    atCntDaten[0].cAnforderung = 1;
    for (int i = 0; i < 10 && atAblauf[SLOT].bBelegt.load() != 0; ++i) AblaufInterpreterSchritt();
    EXPECT_EQ(atAblauf[SLOT].bBelegt.load(), 0);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(NRegister[0], 100);
    EXPECT_EQ(AnalogAusgaenge[4].load(), 4915);
    EXPECT_EQ(AnalogAusgangGeaendert[1].load(), 1);
}


// Check and compile of TC writes and of G190.-G192.: records or errors.
TEST_F(CanKnotenBefehle, ControllerAndBusTerminalStatementsCheckAndCompile) {
    const uint32_t b25 = std::bit_cast<uint32_t>(2.5f);
    const tTextFall faelle[] = {
        {"TC1.SP:=500", 0,
         {OP_TC_SDO_SCHREIBEN_KONST_N, 8, 1, 19, 0x2476, 1, 500, 0, OP_TC_WARTE_SCHREIBEN_N, 8, 1, 19, 0x2476, 1, 500, 0}},
        {"TC3.SP:=R2", 0,
         {OP_TC_SDO_SCHREIBEN_R, 8, 1, 19, 0x3476, 3, 1, 0, OP_TC_WARTE_SCHREIBEN_R, 8, 1, 19, 0x3476, 3, 1, 0}},
        {"TC1.SP:=2.5", 0, {OP_TC_SDO_SCHREIBEN_KONST_R, 8, 1, 19, 0x3476, 1, Lo(b25), Hi(b25)}},
        {"TC2.BOOST:=N4", 0, {OP_TC_SDO_SCHREIBEN_N, 8, 1, 19, 0x25DC, 2, 3, 0}},
        {"TC31.SP:=5", 21, {}},
        {"TC1.XYZ:=5", 66, {}},
        {"TC1.YPID:=5", 69, {}},
        {"TC1.BOOST:=R1", 66, {}},
        {"TC1.SP 5", 66, {}},
        {"TC1.SP:=-5", 21, {}},  // checked, but the write takes 0..65535
        {"G190.17.N2", 0, {OP_G190_ANZAHL_BUSKLEMMEN, 10, 1, 16, 0, 0, 0, 1, 0, 0}},
        {"G190.18.N2", 71, {}},
        {"G190.33.N1", 21, {}},
        {"G190.X", 19, {}},
        {"G191.17.64.127.128.N1", 0, {OP_G191_REGISTER_LESEN, 10, 1, 16, 64, 127, 128, 0, 0, 0}},
        {"G191.17.65.0.0.N1", 21, {}},
        {"G192.17.1.2.3.4660", 0, {OP_KLEMME_REGISTER_SCHREIBEN_KONST, 10, 1, 16, 1, 2, 3, 0, 4660, 0}},
        {"G192.17.1.2.3.65536", 21, {}},
    };
    PruefeTextFaelle(faelle, [] {
        Systemkonfiguration.lCanIdProzessregler = 20;
        atMCSD[16].lType = 1;  // node 17: a BK5120
        atMCSD[17].lType = 7;  // node 18: a KSvario
    });
}

}  // namespace
