// Back to work after an acknowledge, through the whole controller: the machine
// of the operating-mode tests (real control cycle, axes on the simulated bus,
// both Modbus servers, the PC protocol server on a real socket), the panel's
// keys over the data server's system unit and the operating-mode thread's
// passes on the simulated clock. A sequence error of the basic-position
// program ends with one panel acknowledge once its cause is gone, an old
// sequence error does not stop the next automatic start, and the PC tool's
// acknowledge of a drive fault brings basic mode back.
#include <cstring>

#include "../interpreter/program_rows.h"
#include "../service/pc_client.h"
#include "../service/pc_server_thread.h"
#include "core/config.h"
#include "interpreter/sequence_control.h"
#include "modes_fixture.h"
#include "service/pc_protocol.h"

namespace {

constexpr uint16_t REG_START = 3;
constexpr uint16_t REG_ENDE = 5;
constexpr uint16_t REG_QUITTIEREN = 6;

constexpr uint32_t ZUSTAND_FEHLER = 9;
constexpr uint32_t ZUSTAND_LAEUFT = 11;

class QuittierenUndWeiter : public BetriebsartMaschine {
protected:
    void SetUp() override {
        BetriebsartMaschine::SetUp();
        if (HasFatalFailure()) return;
        NamenLeeren();
        for (int i : {2, 3, 5, 6, 32}) Speichere(AllgParameter[i], 0);
        for (int i = 0; i < 8; ++i) NRegister[i] = 0;
    }
    void TearDown() override {
        server.Stoppen();
        if (AutomatikAktiv.load() != 0) Beenden();
        AutomatikAktiv = 0;
        NamenLeeren();
        GrundstellungsStarterAnhalten();
        BetriebsartMaschine::TearDown();
    }
    static void NamenLeeren() {
        for (auto& p : ProgrammNamen) std::memset(p.acName, 0, sizeof p.acName);
    }
    static void Benennen(int art, const char* name) {
        TextFeldSetzen(ProgrammNamen[art].acName, sizeof ProgrammNamen[art].acName, name);
    }

    static bool GrundstellungOhneFehler() {
        return Betriebsart.load() == 1 && Fehlernummer.load() == 0 && lAblaufFehlernummer.load() == 0;
    }

    // The automatic with `text` as its program: started with the start key,
    // it must run and count in N5.
    static void AutomatikLaeuft(const char* text) {
        ASSERT_EQ(ProgrammTextAnmelden("MAIN", "ZNC", text), 0) << acKompilerFehlerText;
        Benennen(PN_AUTOMATIK, "MAIN");
        ASSERT_NO_FATAL_FAILURE(Taste(REG_START));
        ASSERT_TRUE(Runden([] { return AutomatikAktiv.load() != 0 && Betriebsart.load() == ZUSTAND_LAEUFT; }, 10000))
            << "state " << Betriebsart.load() << " sequence error " << lAblaufFehlernummer.load();
        Warten(300);
        EXPECT_EQ(Betriebsart.load(), ZUSTAND_LAEUFT) << "sequence error " << lAblaufFehlernummer.load();
        EXPECT_GT(NRegister[4], 10);
        Beenden();
    }
    static void Beenden() {
        ASSERT_NO_FATAL_FAILURE(Taste(REG_ENDE));
        ASSERT_TRUE(Runden([] { return AutomatikAktiv.load() == 0 && Betriebsart.load() == 1; }, 10000))
            << "state " << Betriebsart.load() << " stop state " << MaschinenSteuerblock.lStopZustand.load();
    }

    PcServerFaden server;
};

// Counts in N2, divides by N1 (0 at first), counts in N4 once the division
// has passed.
constexpr const char* TEILER = "$L\rN2:=N2+1\rN3:=100/N1\rN4:=N4+1\rT1\rJMP L\rEND\r";
constexpr const char* AUTOMATIK = "$L\rN5:=N5+1\rT1\rJMP L\rEND\r";

TEST_F(QuittierenUndWeiter, ABasicPositionProgramErrorEndsWithOnePanelAcknowledgeOnceItsCauseIsGone) {
    ASSERT_EQ(ProgrammTextAnmelden("GRUND", "ZNC", TEILER), 0) << acKompilerFehlerText;
    Benennen(PN_GRUNDSTELLUNG, "GRUND");
    ASSERT_TRUE(Runden([] { return Betriebsart.load() == ZUSTAND_FEHLER; }, 3000)) << Betriebsart.load();
    const int32_t fehler = Fehlernummer.load();
    EXPECT_NE(fehler, 0);
    EXPECT_EQ(lAblaufFehlernummer.load(), fehler);
    EXPECT_EQ(NRegister[3], 0);

    // The cause removed, one acknowledge: basic mode without error, and the
    // program runs again from its start.
    NRegister[0] = 1;
    ASSERT_NO_FATAL_FAILURE(Taste(REG_QUITTIEREN));
    Warten(1000);
    EXPECT_TRUE(GrundstellungOhneFehler())
        << "state " << Betriebsart.load() << " error " << Fehlernummer.load() << " sequence error "
        << lAblaufFehlernummer.load();
    EXPECT_EQ(NRegister[2], 100);
    const int32_t gezaehlt = NRegister[3];
    EXPECT_GT(gezaehlt, 0);
    Warten(200);
    EXPECT_GT(NRegister[3], gezaehlt);

    // The next automatic start runs its program.
    Benennen(PN_GRUNDSTELLUNG, "");
    GrundstellungsStarterAnhalten();
    Warten(100);
    AutomatikLaeuft(AUTOMATIK);
}

TEST_F(QuittierenUndWeiter, ASequenceErrorLeftFromBasicModeDoesNotStopTheNextAutomaticStart) {
    ASSERT_EQ(ProgrammTextAnmelden("GRUND", "ZNC", TEILER), 0) << acKompilerFehlerText;
    Benennen(PN_GRUNDSTELLUNG, "GRUND");
    ASSERT_TRUE(Runden([] { return Betriebsart.load() == ZUSTAND_FEHLER; }, 3000)) << Betriebsart.load();

    // While the error stands the basic-position program is taken away (a
    // program change stops its runner), then the error is acknowledged: its
    // sequence error is left behind.
    Benennen(PN_GRUNDSTELLUNG, "");
    GrundstellungsStarterAnhalten();
    ASSERT_NO_FATAL_FAILURE(Taste(REG_QUITTIEREN));
    ASSERT_TRUE(Runden([] { return Betriebsart.load() == 1 && Fehlernummer.load() == 0; }, 1000));

    AutomatikLaeuft(AUTOMATIK);
}

TEST_F(QuittierenUndWeiter, ThePcToolsAcknowledgeOfADriveFaultBringsBasicModeBack) {
    lPcAntwortWartezeitMs = 20000;
    PcProtokollInitialisieren();
    ASSERT_TRUE(server.Starten(7100)) << "the server found no port";
    // The Modbus servers keep the port base they were started with.
    setenv("TVX_PORT_BASE", std::to_string(modbus_test::PortBasis()).c_str(), 1);
    for (const int32_t nummer : {345, 529}) {
        FehlerMeldenNummer(nummer);
        ASSERT_TRUE(Runden([] { return Betriebsart.load() == ZUSTAND_FEHLER; }, 1000)) << nummer;

        pcclient::Client werkzeug(server.Port());
        ASSERT_TRUE(werkzeug.Verbunden());
        const pcclient::Antwort a = werkzeug.Frage(pcclient::Anfrage(true, 9, 9, pcclient::IndexWert(0, 0)), 5000);
        EXPECT_EQ(a.roh, pcclient::WertAntwort(0)) << nummer;

        EXPECT_TRUE(Runden([] { return Betriebsart.load() == 1; }, 1000))
            << nummer << ": state " << Betriebsart.load() << " error " << Fehlernummer.load();
        EXPECT_EQ(Fehlernummer.load(), 0) << nummer;
        // Every axis was reset and is ready again.
        EXPECT_TRUE(Runden([] {
            for (int a = 0; a < ANZAHL; ++a)
                if (AchseIstBereit(a) != 2) return false;
            return true;
        }, 5000)) << nummer;
    }
}

}  // namespace
