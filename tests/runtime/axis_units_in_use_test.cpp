// The Modbus axis units and the panel state unit show the speeds and limits the
// axis uses, through the whole controller: the machine of the operating-mode
// tests with the automatic running, a PC tool writing axis parameters over a
// real socket, and the units read over the data server and the system
// console. A write during the automatic changes the parameter set at once but
// the axis only at the next start, and the units follow the axis.
#include <cstring>

#include "../service/pc_client.h"
#include "../service/pc_server_thread.h"
#include "core/config.h"
#include "core/panel_manual.h"
#include "interpreter/sequence_control.h"
#include "modes_fixture.h"
#include "service/pc_protocol.h"

namespace {

constexpr uint16_t REG_START = 3;
constexpr uint16_t REG_ENDE = 5;
constexpr uint32_t ZUSTAND_LAEUFT = 11;

constexpr int ACHSE = 1;  // a virtual axis, unit 2
constexpr uint8_t UNIT = ACHSE + 1;
constexpr uint8_t PANEL_UNIT = 149;

constexpr const char* AUTOMATIK = "$L\rN5:=N5+1\rT1\rJMP L\rEND\r";

class AchsEinheitenImBetrieb : public BetriebsartMaschine {
protected:
    void SetUp() override {
        BetriebsartMaschine::SetUp();
        if (HasFatalFailure()) return;
        for (auto& p : ProgrammNamen) std::memset(p.acName, 0, sizeof p.acName);
        for (int i : {2, 3, 5, 6, 32}) Speichere(AllgParameter[i], 0);
        NRegister[4] = 0;
        auswahl = wAusgewaehlteAchse.load();
        wAusgewaehlteAchse = static_cast<uint16_t>(ACHSE + 1);
    }
    void TearDown() override {
        server.Stoppen();
        if (AutomatikAktiv.load() != 0) Beenden();
        AutomatikAktiv = 0;
        for (auto& p : ProgrammNamen) std::memset(p.acName, 0, sizeof p.acName);
        wAusgewaehlteAchse = auswahl;
        BetriebsartMaschine::TearDown();
    }

    static void Starten() {
        ASSERT_NO_FATAL_FAILURE(Taste(REG_START));
        ASSERT_TRUE(Runden([] { return AutomatikAktiv.load() != 0 && Betriebsart.load() == ZUSTAND_LAEUFT; }, 10000))
            << "state " << Betriebsart.load() << " sequence error " << lAblaufFehlernummer.load();
    }
    static void Beenden() {
        ASSERT_NO_FATAL_FAILURE(Taste(REG_ENDE));
        ASSERT_TRUE(Runden([] { return AutomatikAktiv.load() == 0 && Betriebsart.load() == 1; }, 10000))
            << "state " << Betriebsart.load() << " stop state " << MaschinenSteuerblock.lStopZustand.load();
    }

    // What the units show of the axis: registers 8..19 of its unit on both
    // servers and registers 9..12 of the panel unit on both, as floats.
    struct Werte {
        float min, max, p[4];
        bool operator==(const Werte&) const = default;
    };
    static Werte AchsEinheit(bool konsole) {
        const modbus_test::Bytes a = modbus_test::Anfrage(UNIT, 3, 8, 12);
        const modbus_test::Bytes d = LeseDaten(konsole ? Konsole(a) : Daten(a));
        Werte w{};
        EXPECT_EQ(d.size(), 24u);
        if (d.size() != 24u) return w;
        w.min = Gleitkomma(d, 0);
        w.max = Gleitkomma(d, 4);
        for (int i = 0; i < 4; ++i) w.p[i] = Gleitkomma(d, 8 + 4 * static_cast<size_t>(i));
        return w;
    }
    static std::pair<float, float> PanelGrenzen(bool konsole) {
        const modbus_test::Bytes a = modbus_test::Anfrage(PANEL_UNIT, 3, 9, 4);
        const modbus_test::Bytes d = LeseDaten(konsole ? Konsole(a) : Daten(a));
        EXPECT_EQ(d.size(), 8u);
        if (d.size() != 8u) return {};
        return {Gleitkomma(d, 0), Gleitkomma(d, 4)};
    }
    // Every door shows `w`.
    static void ZeigenUeberall(const Werte& w, const char* wann) {
        SCOPED_TRACE(wann);
        for (bool konsole : {false, true}) {
            SCOPED_TRACE(konsole ? "console server" : "data server");
            const Werte e = AchsEinheit(konsole);
            EXPECT_EQ(e.min, w.min);
            EXPECT_EQ(e.max, w.max);
            for (int i = 0; i < 4; ++i) EXPECT_EQ(e.p[i], w.p[i]) << "axis parameter " << i;
            EXPECT_EQ(PanelGrenzen(konsole), std::make_pair(w.min, w.max));
        }
    }
    static Werte ImEinsatz() {
        const AchsData& a = atA[ACHSE];
        return {a.fSoftwareEndlageMin.load(),      a.fSoftwareEndlageMax.load(),
                {a.fVerfahrGeschwindigkeit.load(), a.fReferenzGeschwindigkeit.load(), a.fManuellGeschwindigkeit.load(),
                 a.fSchleichgangGeschwindigkeit.load()}};
    }

    PcServerFaden server;
    uint16_t auswahl = 1;
};

TEST_F(AchsEinheitenImBetrieb, APcWriteDuringTheAutomaticShowsOnlyFromTheNextStart) {
    lPcAntwortWartezeitMs = 20000;
    PcProtokollInitialisieren();
    ASSERT_TRUE(server.Starten(7300)) << "the server found no port";
    // The Modbus servers keep the port base they were started with.
    setenv("TVX_PORT_BASE", std::to_string(modbus_test::PortBasis()).c_str(), 1);

    ASSERT_EQ(ProgrammTextAnmelden("MAIN", "ZNC", AUTOMATIK), 0) << acKompilerFehlerText;
    TextFeldSetzen(ProgrammNamen[PN_AUTOMATIK].acName, sizeof ProgrammNamen[PN_AUTOMATIK].acName, "MAIN");
    ASSERT_NO_FATAL_FAILURE(Starten());

    const float* p = HoleAntriebsParameterBlock(ACHSE)->fP;
    const Werte alt = ImEinsatz();
    ASSERT_EQ(alt.min, ENDLAGE_MIN);
    ASSERT_EQ(alt.max, ENDLAGE_MAX);
    ASSERT_GT(alt.p[0], 0.0f);
    ZeigenUeberall(alt, "running, nothing written");

    // The tool writes the upper limit, the lower limit and the four speeds
    // (parameter numbers count from 1).
    const Werte neu = {-40.0f, 40.0f, {alt.p[0] / 2, alt.p[1] / 2, alt.p[2] / 2, alt.p[3] / 2}};
    const struct {
        uint32_t nummer;
        float wert;
    } schreiben[] = {{8, neu.min}, {9, neu.max}, {1, neu.p[0]}, {2, neu.p[1]}, {3, neu.p[2]}, {4, neu.p[3]}};
    {
        pcclient::Client werkzeug(server.Port());
        ASSERT_TRUE(werkzeug.Verbunden());
        for (const auto& s : schreiben) {
            const pcclient::Antwort a = werkzeug.Frage(
                pcclient::Anfrage(true, 8, 0,
                                  pcclient::IndexWert((static_cast<uint32_t>(ACHSE + 1) << 8) | s.nummer,
                                                      std::bit_cast<uint32_t>(s.wert))),
                5000);
            EXPECT_TRUE(a.Ok()) << "parameter " << s.nummer << ": " << a.roh;
        }
    }
    ASSERT_EQ(p[8], neu.max) << "the write reached the parameter set";
    ASSERT_EQ(p[0], neu.p[0]);

    // Still the same automatic: the axis goes on with its applied values, and
    // so do the units.
    Warten(200);
    ASSERT_EQ(Betriebsart.load(), ZUSTAND_LAEUFT);
    EXPECT_EQ(ImEinsatz(), alt);
    ZeigenUeberall(alt, "running, after the write");

    // The next start applies the set: the axis and the units show the new values.
    ASSERT_NO_FATAL_FAILURE(Beenden());
    ASSERT_NO_FATAL_FAILURE(Starten());
    EXPECT_EQ(ImEinsatz(), neu);
    ZeigenUeberall(neu, "after the next start");
}

}  // namespace
