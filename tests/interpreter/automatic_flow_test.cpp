// The automatic end to end: programs registered through the real store, the
// automatic started and ended by the operating-mode thread's pass
// (BetriebsartDurchlauf every 10 ms), the sequence control stepped by the
// control cycle every millisecond. A sequence error of a running program halts
// it, walks the automatic through states 17, 18 and 19 with the malfunction
// program, and the quit returns to basic mode.
#include <algorithm>
#include <string>
#include <vector>

#include "runtime/automatic.h"
#include "runtime/cycle.h"
#include "runtime/operating_mode.h"
#include "core/process_image.h"
#include "interpreter/operands.h"
#include "interpreter/sequence_control.h"
#include "interpreter_fixture.h"

namespace {

// What the cycle saw: the operating states (each change once) and whether the
// malfunction program ran in the special-program slot.
std::vector<uint32_t> gesehen;
bool stoerprogrammLief = false;

// The control cycle's share of the automatic: the time counters with the
// 10-ms countdowns of the running slots, then the sequence control while the
// automatic is active.
void AutomatikTakt() {
    ZyklusZaehler.Millisekundenzaehler.fetch_add(1);
    if (ZyklusZaehler.lTeiler10ms.fetch_add(1) % 10 == 9) {
        ZyklusZaehler.lZaehler10ms.fetch_add(1);
        for (tAblauf& s : atAblauf) {
            if (s.bLaeuft.load() != 0 && s.lZaehler10ms.load() > 0) --s.lZaehler10ms;
        }
    }
    if (AutomatikAktiv.load() != 0) AblaufZyklus();
    const tAblauf& s = atAblauf[ABLAUF_SONDERPROGRAMME];
    if (s.bLaeuft.load() != 0 && std::string(atAblaufKontext[ABLAUF_SONDERPROGRAMME].acName) == "STOERPRG")
        stoerprogrammLief = true;
    if (gesehen.empty() || gesehen.back() != Betriebsart.load()) gesehen.push_back(Betriebsart.load());
}

constexpr const char* STOERPROGRAMM = "$W\rG21 I5.0 W\rEND\r";  // runs until input 5 is on

class AutomatikAblauf : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        SimulationBeenden();
        gesehen.clear();
        stoerprogrammLief = false;
        SimulationStarten(AutomatikTakt);
        for (auto& p : ProgrammNamen) std::memset(p.acName, 0, sizeof p.acName);
        Speichere(Systemkonfiguration.lAnzahlAchsen, 0u);
        for (int i : {2, 3, 5, 6, 32}) Speichere(AllgParameter[i], 0);
        EingaengeLoeschen();
        AutomatikAktiv = 0;
        bAutomatikStopAnforderung = 0;
        bAblaufQuittierAnforderung = 0;
        cAutomatikStartAnforderung = 0;
        bStartPruefungFehler = 0;
        Betriebsart = 10;
        BetriebsartVorher = 0;
    }
    void TearDown() override {
        SimulationBeenden();
        for (auto& p : ProgrammNamen) std::memset(p.acName, 0, sizeof p.acName);
        AutomatikAktiv = 0;
        Betriebsart = 0;
        BetriebsartVorher = 0;
        bAblaufQuittierAnforderung = 0;
        EingaengeLoeschen();
        InterpreterTest::TearDown();
    }
    static void Name(int index, const char* name) {
        TextFeldSetzen(ProgrammNamen[index].acName, sizeof ProgrammNamen[index].acName, name);
    }
    // Passes of the operating-mode thread (each followed by its 10-ms sleep,
    // in which the cycle runs) until `fertig` or `max` passes.
    template <typename F>
    static void Durchlaeufe(F fertig, int max = 500) {
        for (int i = 0; i < max && !fertig(); ++i) {
            BetriebsartDurchlauf();
            Sleep(10);
        }
    }

    // MAIN is the automatic program, STOERPRG the malfunction program.
    static void Namen() {
        Name(PN_AUTOMATIK, "MAIN");
        Name(PN_STOERUNG, "STOERPRG");
    }
    // After the error: runs until the error reaction waits for the quit
    // (state 19), quits and runs until basic mode. The states seen on the way.
    static std::vector<uint32_t> FehlerDurchlaufen() {
        Durchlaeufe([] { return Betriebsart.load() == 18 && stoerprogrammLief; });
        EXPECT_EQ(Betriebsart.load(), 18u);
        EXPECT_TRUE(stoerprogrammLief);
        // The malfunction program holds state 18 until it ends.
        Durchlaeufe([] { return false; }, 5);
        EXPECT_EQ(Betriebsart.load(), 18u);
        EingangSetzen(4, 1);  // input 5 on: STOERPRG runs to its END
        Durchlaeufe([] { return MaschinenSteuerblock.lFehlerReaktionZustand.load() == 6; });
        EXPECT_EQ(Betriebsart.load(), 19u);
        Durchlaeufe([] { return false; }, 5);
        EXPECT_EQ(Betriebsart.load(), 19u);  // waits for the quit
        EXPECT_EQ(AutomatikAktiv.load(), 1);
        bAblaufQuittierAnforderung = 1;
        Durchlaeufe([] { return Betriebsart.load() == 1; });
        return gesehen;
    }
};

TEST_F(AutomatikAblauf, SubToAMissingProgramRaises513RunsTheMalfunctionProgramAndTheQuitEndsInBasicMode) {
    ASSERT_EQ(Anmelden("MAIN", "ZNC", "T2\rSUB FEHLT\rEND\r"), 0) << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("STOERPRG", "ZNC", STOERPROGRAMM), 0) << acKompilerFehlerText;
    Namen();

    // The error is raised once, in slot 0, on the SUB line; the caller stays.
    Durchlaeufe([] { return lAblaufFehlernummer.load() != 0; });
    EXPECT_EQ(lAblaufFehlernummer.load(), 513);
    EXPECT_EQ(lFehlerAblauf.load(), 0);
    EXPECT_STREQ(acFehlerProgramm, "MAIN");
    EXPECT_EQ(atAblauf[0].cAufrufTiefe.load(), 0);

    const auto zustaende = FehlerDurchlaufen();
    EXPECT_EQ(zustaende, (std::vector<uint32_t>{10, 11, 17, 18, 19, 1}));
    EXPECT_EQ(AutomatikAktiv.load(), 0);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(atAblauf[0].bBelegt.load(), 0);
    EXPECT_EQ(atAblauf[ABLAUF_SONDERPROGRAMME].bLaeuft.load(), 0);
}

// A register or marker number out of range through an indirect register, or a
// local index beyond the 16 locals, raises its sequence error in the running
// program, and the error reaction runs to basic mode.
TEST_F(AutomatikAblauf, BadOperandRaisesItsSequenceErrorAndTheErrorReactionRuns) {
    const struct {
        const char* text;       // null: the raw T record with local index 16
        int32_t n5;             // the indirect register N5
        int32_t fehler;
    } faelle[] = {
        {"TN!5\rEND\r", 0, FEHLER_REGISTERNUMMER_ZU_KLEIN},
        {"TN!5\rEND\r", 8193, FEHLER_REGISTERNUMMER_ZU_GROSS},
        {"$W\rG21 M!5.1 W\rEND\r", 0, FEHLER_MERKERNUMMER_ZU_KLEIN},
        {"$W\rG21 M!5.1 W\rEND\r", 8193, FEHLER_MERKERNUMMER_ZU_GROSS},
        {nullptr, 0, FEHLER_REGISTERNUMMER_ZU_GROSS},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.text != nullptr ? f.text : "local 16");
        SCOPED_TRACE(f.n5);
        VerzeichnisLeeren();
        FehlerZustandLoeschen();
        FehlerStatusLoeschen();
        AlleAblaeufeLeeren();
        EingaengeLoeschen();
        gesehen.clear();
        stoerprogrammLief = false;
        Betriebsart = 10;
        BetriebsartVorher = 0;
        bAblaufQuittierAnforderung = 0;
        if (f.text != nullptr) {
            ASSERT_EQ(Anmelden("MAIN", "ZNC", f.text), 0) << acKompilerFehlerText;
        } else {
            RohProgramm("MAIN", {78, 4, 1, OPERAND_KODE_LOKAL + 16, 13, 4, 2, 0});
        }
        ASSERT_EQ(Anmelden("STOERPRG", "ZNC", STOERPROGRAMM), 0) << acKompilerFehlerText;
        NRegister[4] = f.n5;
        Namen();

        Durchlaeufe([] { return lAblaufFehlernummer.load() != 0; });
        EXPECT_EQ(lAblaufFehlernummer.load(), f.fehler);
        EXPECT_EQ(lFehlerAblauf.load(), 0);
        EXPECT_STREQ(acFehlerProgramm, "MAIN");
        EXPECT_EQ(Ip(0, "MAIN"), f.text != nullptr && f.text[0] == '$' ? 4 : 0);  // stays on the record

        const auto zustaende = FehlerDurchlaufen();
        EXPECT_EQ(zustaende, (std::vector<uint32_t>{10, 11, 17, 18, 19, 1}));
        EXPECT_EQ(AutomatikAktiv.load(), 0);
        EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    }
}

}  // namespace
