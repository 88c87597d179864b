// The PC tool's manual mode through the PC protocol: a tool thread talks to
// the protocol server over a real connection while this thread plays the
// operating-mode thread on the simulated clock. The clock is bound to the
// tool: it runs only the milliseconds the tool grants, so "500 ms without a
// command" means simulated time, whatever the sockets cost.
#include <bit>
#include <functional>
#include <thread>

#include "../service/pc_client.h"
#include "../service/pc_server_thread.h"
#include "core/history.h"
#include "drives/servo/modules.h"
#include "interpreter/system_operands.h"
#include "modes_fixture.h"
#include "service/pc_protocol.h"

namespace {

using pcclient::Antwort;
using pcclient::IndexWert;

// A tool: its own connection, and a clock it grants while it waits for a reply.
class Werkzeug {
public:
    explicit Werkzeug(uint16_t port) { s_ = TcpVerbinden(pcclient::LOOPBACK, port, 5000); }
    ~Werkzeug() { TcpSchliessen(s_); }
    bool Verbunden() const { return s_ != KEIN_SOCKET; }

    // One request; the clock runs a millisecond at a time until the whole
    // reply is there (at most `grenzeMs` simulated milliseconds).
    Antwort Frage(const std::string& anfrage, int grenzeMs = 30000) {
        if (!Senden(anfrage)) return {};
        return Lesen(grenzeMs);
    }
    bool Senden(const std::string& anfrage) {
        return TcpSenden(s_, anfrage.data(), static_cast<int32_t>(anfrage.size()));
    }
    // The clock stands still until the server has handed the request to the
    // operating-mode thread (or answered it itself), however long the server
    // thread takes in real time; then it runs until the reply is there. A
    // caller that has seen the hand-over itself says so with `uebergeben`.
    Antwort Lesen(int grenzeMs, bool uebergeben = false) {
        std::string roh;
        auto antwort = [&]() -> bool {
            char puffer[4096];
            for (;;) {
                const int32_t n = TcpEmpfangen(s_, puffer, sizeof puffer, 0);
                if (n <= 0) break;
                roh.append(puffer, static_cast<size_t>(n));
            }
            const size_t etx = roh.find(pcclient::ETX, 1);
            return etx != std::string::npos && roh.size() >= etx + 4;
        };
        const auto grenze = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!uebergeben && !antwort() && PcAuftrag.bNeuesKommando.load() == 0 &&
               bPcManuellAnforderung.load() == 0 && std::chrono::steady_clock::now() < grenze)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        // Once the reply is built the clock stands still again while the
        // server sends it.
        for (int ms = 0; ms <= grenzeMs;) {
            if (antwort()) return pcclient::Zerlegen(roh.substr(0, roh.find(pcclient::ETX, 1) + 4));
            if (PcEmpfangsZustand.bPcAntwortFertig.load() != 0 && std::chrono::steady_clock::now() < grenze) {
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                continue;
            }
            BetriebsartMaschine::Gewaehren(1);
            ++ms;
        }
        return pcclient::Zerlegen(roh);
    }
    // Class 10 command `sub` for axis `achse` with a value.
    Antwort Kommando(int sub, uint32_t achse, uint32_t wert = 0) {
        return Frage(pcclient::Anfrage(true, 10, sub, IndexWert(achse, wert)));
    }
    Antwort KommandoFloat(int sub, uint32_t achse, float wert) { return Kommando(sub, achse, std::bit_cast<uint32_t>(wert)); }
    Antwort Eintreten() { return Frage(pcclient::Anfrage(true, 6, 1, "")); }
    // True when nothing more arrives while the clock runs `ms`.
    bool Still(int ms) {
        for (int i = 0; i < ms; ++i) {
            char c;
            if (TcpEmpfangen(s_, &c, 1, 0) > 0) return false;
            BetriebsartMaschine::Gewaehren(1);
        }
        return true;
    }

private:
    tSocket s_ = KEIN_SOCKET;
};

std::string Quittung() { return pcclient::Quittung(); }
std::string Code(uint32_t c) { return pcclient::CodeAntwort(c); }

class PcManuell : public BetriebsartMaschine {
protected:
    void SetUp() override {
        BetriebsartMaschine::SetUp();
        if (HasFatalFailure()) return;
        lPcAntwortWartezeitMs = 20000;
        PcProtokollInitialisieren();
        ASSERT_TRUE(server.Starten(7000)) << "the server found no port";
        // The Modbus servers keep the port base they were started with.
        setenv("TVX_PORT_BASE", std::to_string(modbus_test::PortBasis()).c_str(), 1);
        antrieb->ReferenzSchalterSetzen(300);
    }
    void TearDown() override {
        server.Stoppen();
        BetriebsartMaschine::TearDown();
    }

    // Runs `skript` as the tool while this thread runs the operating-mode
    // thread's passes on the bound clock; the clock runs freely again once
    // the tool is done, until the operating state is back to 1.
    void MitWerkzeug(const std::function<void(Werkzeug&)>& skript) {
        MitGegenueber(
            [&] {
                Werkzeug w(server.Port());
                EXPECT_TRUE(w.Verbunden());
                if (w.Verbunden()) skript(w);
            },
            3000);
    }
    // Enters the mode; the answer comes once the axes are on.
    static void Eintreten(Werkzeug& w) {
        const Antwort a = w.Eintreten();
        EXPECT_EQ(a.roh, Quittung());
        EXPECT_EQ(Betriebsart.load(), 20u);
        for (int i = 0; i < ANZAHL; ++i) EXPECT_TRUE(AchsStatusIstEin(atA[i].lStatus.load())) << i;
    }
    static bool Faehrt(int achse) { return AchsStatusFaehrt(atA[achse].lStatus.load()); }

    PcServerFaden server;
};

constexpr int VIRTUELL = 2;  // axis 2 (index 1), a virtual axis

TEST_F(PcManuell, EntryAnswersOnceTheAxesAreOnAndCommand1Ends) {
    MitWerkzeug([](Werkzeug& w) {
        Eintreten(w);
        EXPECT_EQ(w.Kommando(1, 0).roh, Quittung());
        w.Still(50);
    });
    EXPECT_EQ(Betriebsart.load(), 1u);
    ASSERT_TRUE(SimuliertBis([] { return !AchsStatusIstEin(atA[1].lStatus.load()); }, 2000));
}

// The entry asked for again while the mode runs is acknowledged at once and
// leaves nothing behind: the end of the mode holds basic mode.
TEST_F(PcManuell, ASecondEntryIsAcknowledgedAndTheEndHoldsBasicMode) {
    MitWerkzeug([](Werkzeug& w) {
        Eintreten(w);
        EXPECT_EQ(w.Frage(pcclient::Anfrage(true, 6, 1, ""), 500).roh, Quittung());
        EXPECT_EQ(Betriebsart.load(), 20u);
        EXPECT_EQ(w.Kommando(1, 0).roh, Quittung());
        // No second entry: nothing more is answered.
        EXPECT_TRUE(w.Still(1000));
        EXPECT_EQ(Betriebsart.load(), 1u);
    });
    EXPECT_EQ(Betriebsart.load(), 1u);
    EXPECT_EQ(bPcManuellAnforderung.load(), 0);
    ASSERT_TRUE(SimuliertBis([] { return !AchsStatusIstEin(atA[1].lStatus.load()); }, 2000));
    for (int i = 0; i < 100; ++i) {
        BetriebsartDurchlauf();
        Sleep(10);
    }
    EXPECT_EQ(Betriebsart.load(), 1u);
    for (int a = 0; a < ANZAHL; ++a) EXPECT_FALSE(AchsStatusIstEin(atA[a].lStatus.load())) << a;
}

TEST_F(PcManuell, ContinuousMoveStopsWithout500msOfCommandsAndPositionReadsKeepItGoing) {
    MitWerkzeug([](Werkzeug& w) {
        Eintreten(w);
        EXPECT_EQ(w.Kommando(11, VIRTUELL).roh, Quittung());
        EXPECT_EQ(w.Kommando(4, VIRTUELL).roh, Quittung());
        Gewaehren(300);
        EXPECT_TRUE(Faehrt(1));
        Gewaehren(300);
        EXPECT_FALSE(Faehrt(1)) << atA[1].lStatus.load();

        EXPECT_EQ(w.Kommando(4, VIRTUELL).roh, Quittung());
        float vorher = AchseHoleIstPosition(1);
        for (int i = 0; i < 6; ++i) {
            Gewaehren(200);
            const Antwort a = w.Kommando(8, VIRTUELL);
            EXPECT_TRUE(a.Ok()) << a.roh;
            // The position read out: further on than 200 ms ago, not beyond now.
            const float position = std::bit_cast<float>(a.Wert());
            EXPECT_GT(position, vorher) << i;
            EXPECT_LE(position, AchseHoleIstPosition(1)) << i;
            vorher = position;
            EXPECT_TRUE(Faehrt(1)) << i;
        }
        EXPECT_EQ(w.Kommando(9, VIRTUELL).roh, Quittung());
        EXPECT_EQ(w.Kommando(1, 0).roh, Quittung());
    });
}

TEST_F(PcManuell, TwentySecondsOfSilenceEndTheMode) {
    MitWerkzeug([](Werkzeug& w) {
        Eintreten(w);
        EXPECT_EQ(w.Kommando(11, VIRTUELL).roh, Quittung());
        EXPECT_EQ(w.Kommando(4, VIRTUELL).roh, Quittung());
        Gewaehren(19000);
        EXPECT_EQ(Betriebsart.load(), 20u);
        Gewaehren(1500);
        EXPECT_EQ(Betriebsart.load(), 1u);
        EXPECT_FALSE(Faehrt(1));
    });
    ASSERT_TRUE(SimuliertBis([] { return !AchsStatusIstEin(atA[1].lStatus.load()); }, 2000));
}

TEST_F(PcManuell, SpeedBelowCreepSpeedAnswers41AndKeepsTheSpeed) {
    MitWerkzeug([](Werkzeug& w) {
        Eintreten(w);
        EXPECT_EQ(w.Kommando(11, VIRTUELL).roh, Quittung());
        const float vorher = atA[1].fGeschwindigkeit.load();
        const float schleich = Lade(HoleAntriebsParameterBlock(1)->fP[3]);
        EXPECT_EQ(w.KommandoFloat(16, VIRTUELL, schleich * 0.5f).roh, Code(41));
        EXPECT_EQ(atA[1].fGeschwindigkeit.load(), vorher);
        EXPECT_EQ(w.KommandoFloat(16, VIRTUELL, schleich).roh, Quittung());
        EXPECT_EQ(atA[1].fGeschwindigkeit.load(), schleich);
        EXPECT_EQ(w.Kommando(16, 17).roh, Code(32));
        EXPECT_EQ(w.Kommando(99, VIRTUELL).roh, Code(19));
        EXPECT_EQ(w.Kommando(1, 0).roh, Quittung());
    });
}

TEST_F(PcManuell, WithASystemErrorMovesAnswer21AndSpeedCommandsWork) {
    MitWerkzeug([](Werkzeug& w) {
        Eintreten(w);
        FehlerMitWertNummer(999, 0);
        for (int sub : {2, 4, 6, 13, 20}) EXPECT_EQ(w.Kommando(sub, VIRTUELL).roh, Code(21)) << sub;
        EXPECT_FALSE(Faehrt(1));
        EXPECT_EQ(w.Kommando(10, VIRTUELL).roh, Quittung());
        EXPECT_EQ(atA[1].fGeschwindigkeit.load(), Lade(HoleAntriebsParameterBlock(1)->fP[3]));
        EXPECT_EQ(w.Kommando(30, VIRTUELL).roh, Code(19));
        EXPECT_EQ(w.Kommando(1, 0).roh, Quittung());
    });
}

// A system error during the readiness wait of the entry gives the request
// exactly one answer. The axes are ready, so the wait ends at its first look:
// the error is raised while the clock stands still, once the request has made
// the state 20 and before the next pass enters the mode.
TEST_F(PcManuell, SystemErrorInTheEntryWaitGivesOneAnswer) {
    MitWerkzeug([](Werkzeug& w) {
        ASSERT_TRUE(w.Senden(pcclient::Anfrage(true, 6, 1, "")));
        const auto grenze = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (bPcManuellAnforderung.load() == 0 && Betriebsart.load() != 20 &&
               std::chrono::steady_clock::now() < grenze)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        for (int ms = 0; ms < 1000 && Betriebsart.load() != 20; ++ms) Gewaehren(1);
        ASSERT_EQ(Betriebsart.load(), 20u);
        FehlerMitWertNummer(999, 0);
        EXPECT_EQ(w.Lesen(30000, true).roh, Code(50));
        EXPECT_TRUE(w.Still(3000)) << "a second answer";
        EXPECT_EQ(w.Kommando(1, 0).roh, Quittung());
    });
    EXPECT_EQ(Betriebsart.load(), 1u);
}

// The entry's result is the mode's last result: with an axis that never
// becomes ready the entry answers 49, and a position read right after it
// answers 49 as well, not the position.
TEST_F(PcManuell, PositionReadAfterAFailedEntryAnswersItsCode) {
    // Axis 5: a virtual axis whose node runs no module, so it never settles.
    constexpr int FUENFTE = 4;
    Speichere(Systemkonfiguration.lAnzahlAchsen, 5u);
    Speichere(Systemkonfiguration.AntriebsTypInKonfiguration[FUENFTE], 15u);
    atA[FUENFTE].lAntriebstyp = 15;
    AchsParameterSatz(FUENFTE);
    Speichere(HoleAntriebsParameterBlock(FUENFTE)->fP[49], 1.0f);
    MitWerkzeug([](Werkzeug& w) {
        EXPECT_EQ(w.Eintreten().roh, Code(49));
        EXPECT_EQ(Betriebsart.load(), 20u);
        EXPECT_EQ(w.Kommando(8, VIRTUELL).roh, Code(49));
        EXPECT_EQ(w.Kommando(1, 0).roh, Quittung());
    });
    EXPECT_EQ(Betriebsart.load(), 1u);
}

TEST_F(PcManuell, HomingSetsSystemMarker291AndTheSnapshotGivesRRegister110) {
    MitWerkzeug([](Werkzeug& w) {
        Eintreten(w);
        uint8_t merker = 9;
        EXPECT_EQ(LeseSystemMerker(0, 291, &merker), 0);
        EXPECT_EQ(merker, 0);
        EXPECT_EQ(w.Kommando(13, 1).roh, Quittung());
        for (int i = 0; i < 100 && atA[0].bManuellReferenziert.load() == 0; ++i) {
            Gewaehren(100);
            EXPECT_TRUE(w.Kommando(8, 1).Ok()) << i;
        }
        EXPECT_EQ(LeseSystemMerker(0, 291, &merker), 0);
        EXPECT_EQ(merker, 1);
        EXPECT_EQ(atA[0].bReferenziert.load(), 1);

        EXPECT_EQ(w.Kommando(20, 0).roh, Quittung());
        const float start = AchseHoleIstPosition(0);
        EXPECT_EQ(w.Kommando(11, 1).roh, Quittung());
        EXPECT_EQ(w.KommandoFloat(15, 1, 5.0f).roh, Quittung());
        for (int i = 0; i < 100 && atA[0].lStatus.load() != AS_ACHSE_IST_IN_POSITION; ++i) {
            Gewaehren(100);
            EXPECT_TRUE(w.Kommando(8, 1).Ok()) << i;
        }
        float r = 0.0f;
        EXPECT_EQ(LeseSystemRRegister(110, &r), 0);
        EXPECT_NEAR(r, AchseHoleIstPosition(0) - start, 1e-3f);
        EXPECT_NEAR(r, 5.0f, 0.05f);  // within the in-position window
        EXPECT_EQ(w.Kommando(1, 0).roh, Quittung());
    });
}

// Command 21 gives the position that set home (22) gives the axis, on a
// drive and on a virtual axis alike; the home position of a homing run (axis
// parameter 61) stays as it is.
TEST_F(PcManuell, SetHomeGivesTheAxisTheToolsPosition) {
    for (const int achse : {EPOS, VIRTUELL - 1}) {
        SCOPED_TRACE(achse);
        const float heim = Lade(HoleAntriebsParameterBlock(achse)->fP[61]);
        ASSERT_NE(heim, 7.5f);
        const int32_t heimInkremente = atA[achse].lReferenzpunkt.load();
        MitWerkzeug([this, heim, heimInkremente, achse](Werkzeug& w) {
            const uint32_t nummer = static_cast<uint32_t>(achse + 1);
            Eintreten(w);
            EXPECT_EQ(w.KommandoFloat(21, nummer, 7.5f).roh, Quittung());
            EXPECT_EQ(w.Kommando(22, nummer).roh, Quittung());
            for (int i = 0; i < 100 && atA[achse].lStatus.load() != AS_ACHSE_REFERENZFAHRT_FERTIG; ++i) {
                Gewaehren(100);
                EXPECT_TRUE(w.Kommando(8, nummer).Ok()) << i;
            }
            EXPECT_EQ(atA[achse].lStatus.load(), AS_ACHSE_REFERENZFAHRT_FERTIG);
            Gewaehren(30);  // the position frames of the last SYNC periods
            if (achse == EPOS) {
                EXPECT_EQ(antrieb->Position(), static_cast<int32_t>(7.5f * atA[EPOS].fSkalierung.load()));
            }
            EXPECT_FLOAT_EQ(AchseHoleIstPosition(achse), 7.5f);
            EXPECT_FLOAT_EQ(atA[achse].fReferenzpunkt.load(), heim);
            if (achse != EPOS) {
                EXPECT_EQ(atA[achse].lReferenzpunkt.load(), heimInkremente);
            }
            EXPECT_EQ(w.Kommando(1, 0).roh, Quittung());
        });
    }
}

// ---- gantry coupling change, on a pair of virtual axes ---------------------------------------------

// The virtual axis's module, which takes coupling orders at once; it notes
// every coupling kind it sees.
std::vector<uint8_t> GeseheneArten;
void GantryVirtuell(tMCSD& knoten, AchsData& achse) {
    const uint8_t art = achse.cKopplungsArt.load();
    if (achse.lAchsIndex == 1 && (GeseheneArten.empty() || GeseheneArten.back() != art)) GeseheneArten.push_back(art);
    if (achse.bKVLGantryAuftrag.load() != 0) achse.bKVLGantryAuftrag = 0;
    VIRTUELL_Zustandsmaschine(knoten, achse);
}

TEST_F(PcManuell, CouplingChangeFrom2To7PassesKind34) {
    GeseheneArten.clear();
    AntriebsModulRegistrieren(15, GantryVirtuell);
    MitWerkzeug([](Werkzeug& w) {
        Eintreten(w);
        AchsData& m = atA[1];
        AchsData& s = atA[2];
        m.bGantryMaster = 1;
        s.bGantrySlave = 1;
        m.pGantrySlave = &s;
        m.cKopplungsArt = 2;
        s.cKopplungsArt = 2;
        EXPECT_EQ(w.Kommando(17, 3, 7).roh, Code(20));  // axis 3 is no master
        EXPECT_EQ(w.Kommando(17, VIRTUELL, 8).roh, Code(41));
        EXPECT_EQ(w.Kommando(17, VIRTUELL, 0).roh, Code(41));
        EXPECT_EQ(w.Kommando(17, VIRTUELL, 7).roh, Quittung());
        EXPECT_EQ(m.cKopplungsArt.load(), 7);
        EXPECT_EQ(s.cKopplungsArt.load(), 7);
        EXPECT_EQ(m.bKVLGantryAuftrag.load(), 0);
        EXPECT_EQ(s.bKVLGantryAuftrag.load(), 0);
        EXPECT_TRUE(AchsStatusIstAus(m.lStatus.load()));
        m.bGantryMaster = 0;
        s.bGantrySlave = 0;
        m.pGantrySlave = nullptr;
        m.cKopplungsArt = 0;
        s.cKopplungsArt = 0;
        EXPECT_EQ(w.Kommando(1, 0).roh, Quittung());
    });
    AntriebsModulRegistrieren(15, nullptr);
    // The module saw the intermediate kind after 2; the final 7 is checked on
    // the records above (the test may reset it before the module's next call).
    const std::vector<uint8_t> erwartet = {2, 34};
    EXPECT_TRUE(std::search(GeseheneArten.begin(), GeseheneArten.end(), erwartet.begin(), erwartet.end()) !=
                GeseheneArten.end())
        << ::testing::PrintToString(GeseheneArten);
}

}  // namespace

namespace {

// The gantry home transfer: the slave takes the master's position as its
// home, once both have been homed here; on a pair of virtual axes the slave
// then stands at the master's position. Its new home position (axis
// parameter 61) is saved with the configuration.
TEST_F(PcManuell, GantryHomeTransferGivesTheSlaveTheMastersPosition) {
    KonfigSpeicherZaehler = 0;
    MitWerkzeug([](Werkzeug& w) {
        Eintreten(w);
        AchsData& m = atA[1];
        AchsData& s = atA[2];
        EXPECT_EQ(w.Kommando(19, VIRTUELL).roh, Code(20));  // no gantry master
        m.bGantryMaster = 1;
        s.bGantrySlave = 1;
        m.pGantrySlave = &s;
        EXPECT_EQ(w.Kommando(19, VIRTUELL).roh, Code(20));  // not homed here
        for (AchsData* a : {&m, &s}) {
            a->bManuellReferenziert = 1;
            a->bReferenziert = 1;
        }
        m.lKVLIstPosition = 5000;
        s.lKVLIstPosition = 4000;
        s.lReferenzpunkt = 100;
        const float skalierung = s.fSkalierung.load();
        EXPECT_EQ(KonfigSpeicherZaehler.load(), 0);
        EXPECT_EQ(w.Kommando(19, VIRTUELL).roh, Quittung());
        EXPECT_GT(KonfigSpeicherZaehler.load(), 0) << "no configuration save armed";
        EXPECT_EQ(s.lKVLIstPosition.load(), 5000);
        EXPECT_EQ(s.lReferenzpunkt.load(), 5000 - (4000 - 100));
        EXPECT_FLOAT_EQ(s.fReferenzpunkt.load(), 1100.0f / skalierung);
        EXPECT_FLOAT_EQ(Lade(HoleAntriebsParameterBlock(2)->fP[61]), 1100.0f / skalierung);
        EXPECT_FLOAT_EQ(s.fReferenzSetzPosition.load(), 5000.0f / skalierung);
        EXPECT_EQ(s.bSetzeReferenzpunkt.load(), 0);
        EXPECT_EQ(m.bManuellReferenziert.load(), 0);
        EXPECT_EQ(s.bManuellReferenziert.load(), 0);
        m.bGantryMaster = 0;
        s.bGantrySlave = 0;
        m.pGantrySlave = nullptr;
        EXPECT_EQ(w.Kommando(1, 0).roh, Quittung());
    });
}

}  // namespace
