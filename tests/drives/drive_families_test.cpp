// The command-code and CiA-402 drive families (RQ3/RQ8, Skarnavel,
// vennaFLUX, QJRT) on node 1 of the simulated bus, driven by the control
// cycle in basic mode through the axis layer's services and request bytes.
// The module of the family is wrapped so that the test sees every answer it
// writes (node state and lStatus after each call).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "axes/axis_init.h"
#include "axes/axis_record.h"
#include "axes/axis_requests.h"
#include "axes/axis_services.h"
#include "axes/parameter_apply.h"
#include "axes/parameter_sets.h"
#include "axes/state_machine.h"
#include "can/configuration.h"
#include "can/driver.h"
#include "can/node_cycle.h"
#include "can/node_record.h"
#include "can/routing.h"
#include "can/transmit.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/history.h"
#include "core/operating_state.h"
#include "core/process_image.h"
#include "core/texts.h"
#include "interpreter/system_operands.h"
#include "drives/cia402/epos.h"
#include "drives/cia402/frame.h"
#include "drives/cia402/modules.h"
#include "drives/cia402/node_states.h"
#include "drives/cia402/parsers.h"
#include "drives/cia402/rq3.h"
#include "drives/cia402/qjrt.h"
#include "drives/cia402/skarnavel.h"
#include "drives/cia402/vennaflux.h"
#include "drives/servo/kinotar_s2.h"
#include "platform/can_chip.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "runtime/cycle.h"
#include "runtime/operating_mode.h"
#include "runtime/runtime_init.h"
#include "sim/cia402_drive.h"
#include "sim/devices.h"
#include "support/error_history_stand_in.h"
#include "support/sim_wait.h"
#include "recorded_module_fixture.h"

namespace {

// One family: its drive type, module, simulated drive and state numbers.
struct Familie {
    const char* name;
    int32_t typ;
    AntriebsModul modul;
    std::function<std::unique_ptr<CanOpenSlave>()> antrieb;
    std::function<int32_t(const CanOpenSlave&)> position;
    int32_t initialisiert;
    int32_t eingeschaltet;
};

class Antriebsfamilie : public AufgezeichnetesModulTest {
protected:
    void Starten(const Familie& f) {
        gesehen = 0;
        ModulStarten(f.typ, f.modul, [&] { geraet = f.antrieb(); });
    }

    void TearDown() override {
        ModulAnhalten();
        geraet.reset();
        Aufraeumen();
    }

    // Waits for an answer of the module (node state and lStatus after a call;
    // a state below 0 stands for any) among those recorded since the last
    // call of this function.
    bool WarteAufAntwort(int32_t zustand, int32_t status, int ms = 5000) {
        return WarteAuf(
            [&] {
                for (; gesehen < gSpur.size(); ++gesehen) {
                    if ((zustand < 0 || gSpur[gesehen].zustand == zustand) && gSpur[gesehen].status == status) {
                        ++gesehen;
                        return true;
                    }
                }
                return false;
            },
            ms);
    }
    bool AntwortGesehen(int32_t status) const {
        for (const tSpur& s : gSpur)
            if (s.status == status) return true;
        return false;
    }
    static int32_t Sub() { return atMCSD[0].lSDOSubStep.load(); }

    void Bereit(const Familie& f) {
        ASSERT_TRUE(WarteAufAntwort(f.initialisiert, ANTW_INITIALISIERT, 20000))
            << Spur() << " error " << Fehlernummer.load() << " name " << atMCSD[0].acDeviceName << " profile "
            << atMCSD[0].wGeraeteProfilNummer << "/" << int(atMCSD[0].cGeraeteProfilType);
        ASSERT_TRUE(WarteAuf([] { return atA[0].lStatus.load() == AS_IST_DISABLED; }, 3000)) << Spur();
        ASSERT_TRUE(WarteAuf([&] { return Knoten() == f.initialisiert; }, 1000)) << Spur();
    }
    void Einschalten(const Familie& f) {
        Bereit(f);
        ASSERT_EQ(AchsenSchalteEin(1), 0);
        ASSERT_TRUE(WarteAufAntwort(f.eingeschaltet, ANTW_EINGESCHALTET)) << Spur();
        ASSERT_TRUE(WarteAuf([] { return atA[0].lStatus.load() == AS_ACHSE_IST_ON; }, 2000)) << Spur();
    }
    // A drive fault while the axis layer already has faults: the module
    // answers it in `fehlerzustand` with the drive's `code`, no error is
    // raised, and the history takes one entry of `fehlernummer`.
    void NurInDerHistorie(int32_t fehlerzustand, int32_t code, int32_t fehlernummer) {
        ASSERT_TRUE(WarteAufAntwort(fehlerzustand, ANTW_STOERUNG)) << Spur();
        EXPECT_EQ(atA[0].lKVLFehlerNummer.load(), code);
        EXPECT_EQ(Fehlernummer.load(), 0);
        int eintraege = 0;
        for (int i = 0; i < HISTORIE_LAENGE; ++i) eintraege += FehlerHistorie[i].lFehlernummer == fehlernummer;
        EXPECT_EQ(eintraege, 1);
    }
    // Speed (at most the axis's highest) and target in increments.
    static void Fahrauftrag(int32_t geschwindigkeit, int32_t ziel) {
        if (geschwindigkeit > atA[0].lMaxGeschwindigkeit.load()) geschwindigkeit = atA[0].lMaxGeschwindigkeit.load();
        AufgezeichnetesModulTest::Fahrauftrag(geschwindigkeit, ziel);
    }

    // The whole road of a family: configured (6), enabled (11), a move (18,
    // then 19 on the target), a stopped move (22), set home (33), disabled (39).
    void Lebenslauf(const Familie& f) {
        Einschalten(f);
        if (HasFatalFailure()) return;
        Fahrauftrag(5000, 4000);
        ASSERT_TRUE(WarteAufAntwort(-1, ANTW_ZIEL_ERREICHT, 20000)) << f.name << " " << Spur();
        EXPECT_TRUE(AntwortGesehen(ANTW_LAEUFT)) << f.name << " " << Spur();
        ASSERT_TRUE(WarteAuf([] { return atA[0].lStatus.load() == AS_ACHSE_IST_IN_POSITION; }, 2000)) << Spur();
        Sleep(30);
        EXPECT_EQ(f.position(*geraet), 4000) << f.name;
        EXPECT_EQ(atA[0].lKVLIstPosition.load(), 4000) << f.name;

        atA[0].fReferenzSetzPosition = 10.0f;
        atA[0].bSetzeReferenzpunkt = 1;
        ASSERT_TRUE(WarteAufAntwort(f.eingeschaltet, ANTW_REFERENZFAHRT_BEENDET)) << f.name << " " << Spur();
        ASSERT_TRUE(WarteAuf([] { return atA[0].lStatus.load() == AS_ACHSE_REFERENZFAHRT_FERTIG; }, 3000)) << Spur();
        Sleep(30);
        EXPECT_EQ(f.position(*geraet), static_cast<int32_t>(10.0f * atA[0].fSkalierung.load())) << f.name;

        const int32_t start = f.position(*geraet);
        Fahrauftrag(2000, 8000);  // a few seconds
        ASSERT_TRUE(WarteAuf([] { return atA[0].lStatus.load() == AS_ACHSE_LAEUFT; }, 2000)) << Spur();
        Sleep(100);
        AchsenSetzeStopAnforderung(1, 1);
        ASSERT_TRUE(WarteAufAntwort(f.eingeschaltet, ANTW_GESTOPPT, 3000)) << f.name << " " << Spur();
        Sleep(30);
        const int32_t halt = f.position(*geraet);
        EXPECT_NE(halt, start) << f.name;
        EXPECT_NE(halt, 8000) << f.name;
        Sleep(50);
        EXPECT_EQ(f.position(*geraet), halt) << f.name;

        AchsenSchalteAus();
        ASSERT_TRUE(WarteAufAntwort(f.initialisiert, ANTW_DISABLED)) << f.name << " " << Spur();
        EXPECT_EQ(Fehlernummer.load(), 0) << f.name;
    }

    std::unique_ptr<CanOpenSlave> geraet;
    size_t gesehen = 0;
};

int32_t BefehlsPosition(const CanOpenSlave& g) { return static_cast<const SimBefehlsAntrieb&>(g).Position(); }

Familie Rq3(std::string name = "RQ3-80", int32_t typ = 30) {
    return {"RQ3", typ, RQ3_Zustandsmaschine,
            [name] { return std::make_unique<SimRq3>(1, name); }, BefehlsPosition,
            RQ3_IST_INITIALISIERT, RQ3_IST_EINGESCHALTET};
}

int32_t Cia402Position(const CanOpenSlave& g) { return static_cast<const SimCia402Antriebssim&>(g).Position(); }

Familie Skarnavel(Cia402Persoenlichkeit p = SkarnavelPersoenlichkeit()) {
    return {"Skarnavel", SKARNAVEL_ANTRIEBSTYP, Skarnavel_Zustandsmaschine,
            [p] { return std::make_unique<SimCia402Antriebssim>(1, p); }, Cia402Position,
            SK_INITIALISIERT, SK_EINGESCHALTET};
}

Familie VennaFlux(Cia402Persoenlichkeit p = VennaFluxPersoenlichkeit()) {
    return {"vennaFLUX", VENNAFLUX_ANTRIEBSTYP, vennaFLUX_Zustandsmaschine,
            [p] { return std::make_unique<SimCia402Antriebssim>(1, p); }, Cia402Position,
            VF_INITIALISIERT, VF_EINGESCHALTET};
}

Familie Qjrt() {
    return {"QJRT", QJRT_ANTRIEBSTYP, QJRT_Zustandsmaschine, [] { return std::make_unique<SimQjrt>(1); },
            BefehlsPosition, QJ_INITIALISIERT, QJ_EINGESCHALTET};
}

Familie Epos() {
    return {"EPOS", EPOS_ANTRIEBSTYP, EPOS_Zustandsmaschine,
            [] { return std::make_unique<SimCia402Antriebssim>(1, EposPersoenlichkeit(true)); }, Cia402Position,
            EPOS_INITIALISIERT, EPOS_EINGESCHALTET};
}

// The waits of the families that have no time-out of their own: a drive that
// faults in one, or falls silent, ends it with the family's error, the node
// resting in its error state with lStatus 47; nothing holds the node. The
// CiA move start's wait for operation enabled also ends on a drive that an
// enable input holds without a fault.
TEST_F(Antriebsfamilie, AWaitWithoutATimeOutEndsOnTheDrivesFaultOrSilence) {
    using Cia402 = SimCia402Antriebssim;
    // A homing run by a home switch that the drive does not reach soon.
    auto referenzfahrt = [this](int32_t zustand, int32_t sub) {
        static_cast<Cia402&>(*geraet).ReferenzSchalterSetzen(100000000);
        atA[0].lReferenzfahrtMethode = 1;
        atA[0].bKVLMacheReferenzfahrt = 1;
        ASSERT_TRUE(WarteAuf([&] { return Knoten() == zustand && Sub() == sub; }, 3000)) << Spur();
        Sleep(20);
        ASSERT_EQ(Knoten(), zustand);
        ASSERT_EQ(Sub(), sub);
    };
    // A move started while the drive's enable input holds it in switch on
    // disabled (no fault, the voltage there): the move start waits for
    // operation enabled in sub-step 4 of `zustand`.
    auto ohneFreigabe = [this](const Familie& f, int32_t zustand) {
        Einschalten(f);
        if (HasFatalFailure()) return;
        static_cast<Cia402&>(*geraet).FreigabeEingangSetzen(false);
        ASSERT_TRUE(WarteAuf([] { return (atA[0].sKVLStatus.load() & 0x007F) == 0x0050; }, 500)) << Spur();
        Fahrauftrag(2000, 8000);
        ASSERT_TRUE(WarteAuf([&] { return Knoten() == zustand && Sub() == 4; }, 1000)) << Spur();
    };
    struct Fall {
        const char* name;
        Familie familie;
        std::function<void()> warte;     // brings the node into the wait, the drive faulting or silent there
        int32_t fehlerzustand;           // the node's error state
        int32_t fehlernummer;            // the family's error
        uint16_t code;                   // the drive's code (0: not looked at)
    };
    const Fall faelle[] = {
        {"Skarnavel switch-on, the drive faults as operation is enabled", Skarnavel(),
         [this] {
             Bereit(Skarnavel());
             static_cast<Cia402&>(*geraet).FehlerBeiFreigabeSetzen(0x4310);
             atA[0].bKVLMacheFreigabe = 1;
         },
         SK_FEHLER, SKARNAVEL_FEHLERNUMMER, 0x4310},
        {"Skarnavel switch-on, the drive falls silent", Skarnavel(),
         [this] {
             Bereit(Skarnavel());
             atA[0].bKVLMacheFreigabe = 1;
             ASSERT_TRUE(WarteAuf([] { return Knoten() == SK_FREIGABE && Sub() == 12; }, 2000)) << Spur();
             geraet->Stumm(true);
         },
         SK_SYNC_TIMEOUT, FEHLER_SYNC_TIMEOUT, 0},
        {"Skarnavel homing, the drive shows its homing error", Skarnavel(),
         [&] {
             Einschalten(Skarnavel());
             referenzfahrt(SK_REFERENZFAHRT, 4);
             static_cast<Cia402&>(*geraet).ReferenzfahrtFehlerAusloesen();
         },
         SK_FEHLER, SKARNAVEL_FEHLERNUMMER, 0},
        {"EPOS homing, the drive shows its homing error", Epos(),
         [&] {
             Einschalten(Epos());
             referenzfahrt(EPOS_REFERENZFAHRT, 3);
             static_cast<Cia402&>(*geraet).ReferenzfahrtFehlerAusloesen();
         },
         EPOS_FEHLER, EPOS_FEHLERNUMMER, 0},
        {"RQ3 quick stop, the drive faults before it is done", Rq3(),
         [this] {
             Einschalten(Rq3());
             Fahrauftrag(2000, 8000);
             ASSERT_TRUE(WarteAuf([] { return Knoten() == RQ3_MOVE_ACHSE && Sub() == 2; }, 2000)) << Spur();
             auto& rq = static_cast<SimBefehlsAntrieb&>(*geraet);
             rq.FertigZurueckhaltenSetzen(true);
             atA[0].bKVLSollGestopptWerden = 5;
             ASSERT_TRUE(WarteAuf([] { return Knoten() == RQ3_QUICKSTOPP_ACHSE && Sub() == 2; }, 500)) << Spur();
             Sleep(50);
             ASSERT_EQ(Knoten(), RQ3_QUICKSTOPP_ACHSE);
             rq.FehlerAusloesen(0x4200);
         },
         RQ3_FEHLER_LEISTUNGSTEIL, RQ3_FEHLERNUMMER, 0x4200},
        {"EPOS move start, an enable input holds the drive out of operation enabled", Epos(),
         [&] { ohneFreigabe(Epos(), EPOS_MOVE); }, EPOS_FEHLER, EPOS_FEHLERNUMMER, 0},
        {"Skarnavel move start, an enable input holds the drive out of operation enabled", Skarnavel(),
         [&] { ohneFreigabe(Skarnavel(), SK_MOVE); }, SK_FEHLER, SKARNAVEL_FEHLERNUMMER, 0},
        {"EPOS move start, the drive faults while operation enabled is waited for", Epos(),
         [&] {
             ohneFreigabe(Epos(), EPOS_MOVE);
             static_cast<Cia402&>(*geraet).FehlerAusloesen(0x4310);
         },
         EPOS_FEHLER, EPOS_FEHLERNUMMER, 0x4310},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Starten(fall.familie);
        fall.warte();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WarteAufAntwort(fall.fehlerzustand, ANTW_STOERUNG, 6000))
            << "node " << Knoten() << " sub " << Sub() << " " << Spur();
        EXPECT_EQ(Fehlernummer.load(), fall.fehlernummer) << Fehlermeldungstext;
        EXPECT_EQ(lFehlerKnoten.load(), 1);
        if (fall.code != 0) {
            EXPECT_EQ(atA[0].cErrorcode.load(), fall.code);
        }
        TearDown();
    }
}

TEST_F(Antriebsfamilie, EachFamilyWalksItsWholeRoad) {
    const Familie familien[] = {Rq3(), Skarnavel(), VennaFlux(), Qjrt()};
    for (const Familie& f : familien) {
        SCOPED_TRACE(f.name);
        Starten(f);
        Lebenslauf(f);
        TearDown();
    }
}

// ---- RQ3 / RQ8 ---------------------------------------------------------------------------------

class Rq3Antrieb : public Antriebsfamilie {
protected:
    SimBefehlsAntrieb& Rq() { return static_cast<SimBefehlsAntrieb&>(*geraet); }
    std::vector<uint8_t> Codes() {
        std::vector<uint8_t> c;
        for (const SimBefehlsAntrieb::Befehl& b : Rq().Befehle()) c.push_back(b.code);
        return c;
    }
};

TEST_F(Rq3Antrieb, Rq324IsAcceptedForBothTypesAndRq880ForType30) {
    struct Fall {
        const char* name;
        int32_t typ;
    };
    for (const Fall& fall : {Fall{"RQ3-24", 30}, Fall{"RQ3-24", 31}, Fall{"RQ8-80", 30}}) {
        SCOPED_TRACE(std::string(fall.name) + " " + std::to_string(fall.typ));
        const Familie f = Rq3(fall.name, fall.typ);
        Starten(f);
        Bereit(f);
        EXPECT_EQ(Fehlernummer.load(), 0);
        EXPECT_STREQ(atMCSD[0].acDeviceName, fall.name);
        const std::vector<SimBefehlsAntrieb::Geschrieben> w = Rq().Downloads();
        ASSERT_GE(w.size(), static_cast<size_t>(RQ3_ANZAHL_KONFIGURATION));
        for (int i = 0; i < RQ3_ANZAHL_KONFIGURATION; ++i) {
            EXPECT_EQ(w[i].index, RQ3_KonfigurationsTabelle[i].wIndex) << i;
            EXPECT_EQ(w[i].sub, RQ3_KonfigurationsTabelle[i].cSubIndex) << i;
            EXPECT_EQ(w[i].wert, RQ3_KonfigurationsTabelle[i].lWert) << i;
        }
        TearDown();
    }
}

TEST_F(Rq3Antrieb, AServoProfileIsNotRecognised) {
    const Familie f = Rq3();
    Starten(f);
    Rq().IdentitaetSetzen(0x00020192, "RQ3-80", 0, 0, 1, 0, "HW1", "V1");
    Sleep(1500);
    EXPECT_LE(Knoten(), RQ3_PRUEFE_OB_DEVICE_TYPE_DA);
    EXPECT_NE(atA[0].lStatus.load(), ANTW_ACHSE_VORHANDEN);
    EXPECT_NE(atA[0].bKVLPruefeObSlaveDa.load(), 0);  // the check repeats
    EXPECT_EQ(Fehlernummer.load(), 0);
}

TEST_F(Rq3Antrieb, EnableWithTheFaultFlagResetsFirst) {
    const Familie f = Rq3();
    Starten(f);
    Bereit(f);
    Rq().FehlerAusloesen(0x4200);
    ASSERT_TRUE(WarteAuf([] { return atA[0].bKVLFehler.load() != 0; }, 100));
    Rq().BefehleLoeschen();
    atA[0].bKVLMacheFreigabe = 1;
    ASSERT_TRUE(WarteAufAntwort(RQ3_IST_EINGESCHALTET, ANTW_EINGESCHALTET)) << Spur();
    EXPECT_EQ(Codes(), (std::vector<uint8_t>{RQ3_CODE_FEHLER_RESET, RQ3_CODE_FREIGABE}));
    EXPECT_TRUE(Rq().Freigegeben());
}

TEST_F(Rq3Antrieb, StopValue5DuringAMoveSendsTheQuickStopCode) {
    const Familie f = Rq3();
    Starten(f);
    Einschalten(f);
    Fahrauftrag(2000, 8000);
    ASSERT_TRUE(WarteAuf([] { return Knoten() == RQ3_MOVE_ACHSE && Sub() == 2; }, 2000)) << Spur();
    Rq().BefehleLoeschen();
    atA[0].bKVLSollGestopptWerden = 5;
    ASSERT_TRUE(WarteAufAntwort(RQ3_IST_EINGESCHALTET, ANTW_GESTOPPT)) << Spur();
    EXPECT_EQ(Codes(), (std::vector<uint8_t>{RQ3_CODE_SCHNELLHALT}));
}

TEST_F(Rq3Antrieb, AcknowledgeAndDoneTogetherStillTakeTwoCalls) {
    const Familie f = Rq3();
    Starten(f);
    Bereit(f);
    Rq().QuittungMitFertigSetzen(true);
    atA[0].bKVLMacheFreigabe = 1;
    // Stop the clock at the call that sees the acknowledge of code 7.
    ASSERT_TRUE(WarteAuf([] { return Knoten() == RQ3_MACHE_FREIGABE_DER_ACHSE && Sub() == 5; }, 2000)) << Spur();
    EXPECT_NE(atA[0].sKVLStatus.load() & RQ3_ST_FERTIG, 0);
    Sleep(1);
    EXPECT_EQ(Knoten(), RQ3_IST_EINGESCHALTET);
}

TEST_F(Rq3Antrieb, HomingWithoutOffsetGoesFromCode6StraightToCode9) {
    const Familie f = Rq3();
    Starten(f);
    Einschalten(f);
    atA[0].lReferenzOffset = 0;
    atA[0].fReferenzpunkt = 2.0f;
    Rq().BefehleLoeschen();
    Rq().DownloadsLoeschen();
    atA[0].bKVLMacheReferenzfahrt = 1;
    ASSERT_TRUE(WarteAufAntwort(RQ3_IST_EINGESCHALTET, ANTW_REFERENZFAHRT_BEENDET)) << Spur();
    EXPECT_EQ(Codes(), (std::vector<uint8_t>{RQ3_CODE_REFERENZFAHRT, RQ3_CODE_POSITION_SETZEN}));
    const int32_t home = static_cast<int32_t>(2.0f * atA[0].fSkalierung.load());
    EXPECT_EQ(Rq().Befehle().back().ziel, home);
    const std::vector<SimBefehlsAntrieb::Geschrieben> w = Rq().Downloads();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].sub, 11);
    EXPECT_EQ(w[1].sub, 65);
    EXPECT_EQ(static_cast<int32_t>(w[1].wert), home);
    EXPECT_NE(atA[0].bKVLReferenziert.load(), 0);
    EXPECT_EQ(Rq().Position(), home);
}

TEST_F(Rq3Antrieb, HistoryTakesTwoEntriesInACallThatTakesARequest) {
    const Familie f = Rq3();
    Starten(f);
    Einschalten(f);
    AchsData& a = atA[0];
    // Without the switch the history is untouched.
    a.bHistorieAktiv = 0;
    for (tKvlStatusEintrag& e : a.KvlStatus) e.KvlStatus = -1;
    a.bKVLNeueRampen = 1;
    Sleep(1);
    ASSERT_EQ(Knoten(), RQ3_UEBERTRAGE_NEUE_ACHSWERTE);
    EXPECT_EQ(a.KvlStatus[0].KvlStatus.load(), -1);
    ASSERT_TRUE(WarteAuf([] { return Knoten() == RQ3_IST_EINGESCHALTET; }, 500));
    // With it: one call takes the request (a new state) and sends the first
    // entry of its list (a new sub-step).
    a.bHistorieAktiv = 1;
    Sleep(1);
    ASSERT_EQ(a.KvlStatus[0].KvlStatus.load(), RQ3_IST_EINGESCHALTET);
    EXPECT_EQ(a.KvlStatus[1].KvlStatus.load(), -1);
    a.bKVLNeueRampen = 1;
    Sleep(1);
    EXPECT_EQ(a.KvlStatus[0].KvlStatus.load(), RQ3_UEBERTRAGE_NEUE_ACHSWERTE);
    EXPECT_EQ(a.KvlStatus[0].KvlSubStatus.load(), 1);
    EXPECT_EQ(a.KvlStatus[1].KvlStatus.load(), RQ3_UEBERTRAGE_NEUE_ACHSWERTE);
    EXPECT_EQ(a.KvlStatus[1].KvlSubStatus.load(), 0);
    EXPECT_EQ(a.KvlStatus[2].KvlStatus.load(), RQ3_IST_EINGESCHALTET);
}

TEST_F(Rq3Antrieb, G142AndG143WriteSubindex72) {
    const Familie f = Rq3();
    Starten(f);
    Bereit(f);
    Rq().DownloadsLoeschen();
    atA[0].bG142Anforderung = 1;
    ASSERT_TRUE(WarteAuf([&] { return Rq().Downloads().size() == 1 && Knoten() == RQ3_IST_INITIALISIERT; }, 500));
    atA[0].bG143Anforderung = 1;
    ASSERT_TRUE(WarteAuf([&] { return Rq().Downloads().size() == 2 && Knoten() == RQ3_IST_INITIALISIERT; }, 500));
    const std::vector<SimBefehlsAntrieb::Geschrieben> w = Rq().Downloads();
    EXPECT_EQ(w[0].sub, 72);
    EXPECT_EQ(w[0].wert, 1u);
    EXPECT_EQ(w[1].sub, 72);
    EXPECT_EQ(w[1].wert, 0u);
}

TEST_F(Rq3Antrieb, DriveFaultWithFaultsInTheAxisGoesToTheHistoryOnly) {
    const Familie f = Rq3();
    Starten(f);
    Einschalten(f);
    bAntriebsfehlerInAchse = 1;
    Rq().FehlerAusloesen(0x8611);
    ASSERT_NO_FATAL_FAILURE(NurInDerHistorie(RQ3_FEHLER_LEISTUNGSTEIL, 0x8611, RQ3_FEHLERNUMMER));
}

TEST_F(Rq3Antrieb, DriveFaultRaises377WithItsText) {
    const Familie f = Rq3();
    Starten(f);
    Einschalten(f);
    Rq().FehlerAusloesen(0x4200);
    ASSERT_TRUE(WarteAufAntwort(RQ3_FEHLER_LEISTUNGSTEIL, ANTW_STOERUNG)) << Spur();
    EXPECT_EQ(Fehlernummer.load(), RQ3_FEHLERNUMMER);
    char text[256];
    HoleFehlermeldungstext(text, sizeof(text));
    EXPECT_EQ(std::string(text), "A1 : 4200hex - exess temperature device");
}

// A reset whose fault stays: code 11 is acknowledged but never done; at the
// end of the count with the fault bit still set the reset ends as done
// (78, initialised) without a new report. The next enable sees the fault
// bit and sends code 11 first.
TEST_F(Rq3Antrieb, ResetWithAPersistingFaultEndsInitialisedAndTheEnableResetsFirst) {
    const Familie f = Rq3();
    Starten(f);
    Einschalten(f);
    Rq().FehlerBleibtSetzen(true);
    Rq().FehlerAusloesen(0x2300);
    ASSERT_TRUE(WarteAufAntwort(RQ3_FEHLER_LEISTUNGSTEIL, ANTW_STOERUNG)) << Spur();
    FehlerZustandLoeschen();
    gSpur.clear();
    gesehen = 0;
    Rq().BefehleLoeschen();
    atA[0].bKVLMacheResetLeistungsteil = 1;
    ASSERT_TRUE(WarteAufAntwort(RQ3_IST_INITIALISIERT, ANTW_RESET_LEISTUNGSTEIL_OK, 3000)) << Spur();
    for (const tSpur& s : gSpur) EXPECT_NE(s.zustand, RQ3_FEHLER_LEISTUNGSTEIL_ERKANNT) << Spur();
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_NE(atA[0].sKVLStatus.load() & RQ3_ST_FEHLER, 0);
    EXPECT_EQ(Codes(), (std::vector<uint8_t>{RQ3_CODE_FEHLER_RESET}));

    // Once the fault clears, the enable resets it with code 11 and goes on.
    Rq().FehlerBleibtSetzen(false);
    Rq().BefehleLoeschen();
    atA[0].bKVLMacheFreigabe = 1;
    ASSERT_TRUE(WarteAufAntwort(RQ3_IST_EINGESCHALTET, ANTW_EINGESCHALTET, 3000)) << Spur();
    EXPECT_EQ(Codes(), (std::vector<uint8_t>{RQ3_CODE_FEHLER_RESET, RQ3_CODE_FREIGABE}));
}

// A reset whose code 11 is acknowledged with the fault bit clear but never
// done: at the end of its count the command has timed out (310), and the
// drive is not disabled with code 8 as after a done.
TEST_F(Rq3Antrieb, AResetLeftUndoneWithoutTheFaultEndsWith310) {
    const Familie f = Rq3();
    Starten(f);
    Einschalten(f);
    Rq().FehlerAusloesen(0x2300);
    ASSERT_TRUE(WarteAufAntwort(RQ3_FEHLER_LEISTUNGSTEIL, ANTW_STOERUNG)) << Spur();
    FehlerZustandLoeschen();
    Rq().BefehleLoeschen();
    atA[0].bKVLMacheResetLeistungsteil = 1;
    // The acknowledge of code 11 is the last frame the module sees.
    ASSERT_TRUE(WarteAuf([] { return Knoten() == RQ3_MACHE_RESET_LEISTUNGSTEIL && Sub() == 2; }, 500)) << Spur();
    Rq().SyncIgnorieren(true);
    EXPECT_EQ(atA[0].sKVLStatus.load() & RQ3_ST_FEHLER, 0);
    ASSERT_TRUE(WarteAufAntwort(RQ3_KOMMUNIKATIONS_TIME_OUT_ERROR, ANTW_STOERUNG, 1500)) << Spur();
    EXPECT_EQ(Fehlernummer.load(), FEHLER_KOMMUNIKATION_TIMEOUT);
    EXPECT_EQ(lFehlerKnoten.load(), 1);
    EXPECT_FALSE(AntwortGesehen(ANTW_RESET_LEISTUNGSTEIL_OK)) << Spur();
    EXPECT_EQ(Codes(), (std::vector<uint8_t>{RQ3_CODE_FEHLER_RESET}));
}

// Axis parameters 9 and 10 go to 0x2000:7, 8 and 9 times 707 with their
// fraction (truncated after the product).
TEST_F(Rq3Antrieb, AxisParameters9And10KeepTheirFraction) {
    const Familie f = Rq3();
    Starten(f);
    Bereit(f);
    Speichere(HoleAntriebsParameterBlock(0)->fP[9], 2.5f);
    Speichere(HoleAntriebsParameterBlock(0)->fP[10], 3.25f);
    ASSERT_EQ(UebernehmeAchsParameter(0), UEBERNAHME_OK) << lAblaufFehlernummer.load();
    Rq().DownloadsLoeschen();
    ASSERT_NE(atA[0].bKVLNeueAchsparameter.load(), 0);
    ASSERT_TRUE(WarteAuf([&] { return Rq().Downloads().size() >= static_cast<size_t>(RQ3_ANZAHL_ACHSPARAMETER); }, 1000)) << Spur();
    struct Fall {
        uint8_t sub;
        int32_t wert;
    };
    for (const Fall& fall : {Fall{7, 2297}, Fall{8, 1767}, Fall{9, 1767}}) {  // 3.25 x 707, 2.5 x 707
        SCOPED_TRACE(int(fall.sub));
        EXPECT_EQ(static_cast<int32_t>(Rq().Wert(0x2000, fall.sub)), fall.wert);
    }
}

TEST_F(Rq3Antrieb, MissingPositionFramesRaise305) {
    const Familie f = Rq3();
    Starten(f);
    Einschalten(f);
    Rq().SyncIgnorieren(true);
    ASSERT_TRUE(WarteAuf([] { return Fehlernummer.load() == FEHLER_SYNC_TIMEOUT; }, 5000)) << Spur();
    EXPECT_EQ(Knoten(), RQ3_TIME_OUT_BEI_SYNC_MESSAGE_ERKANNT);
}

// ---- Skarnavel ---------------------------------------------------------------------------------

class SkarnavelAntrieb : public Antriebsfamilie {
protected:
    SimCia402Antriebssim& Sk() { return static_cast<SimCia402Antriebssim&>(*geraet); }
};

TEST_F(SkarnavelAntrieb, OnlyTheExactNamesAreAccepted) {
    struct Fall {
        const char* name;
        bool angenommen;
    };
    for (const Fall& fall : {Fall{"SK4080C1/24", true}, Fall{"SK4080C1/25", false}, Fall{"sk4080c1/24", false},
                             Fall{"SK4080C1/24x", false}}) {
        SCOPED_TRACE(fall.name);
        const Familie f = Skarnavel(SkarnavelPersoenlichkeit(fall.name));
        Starten(f);
        if (fall.angenommen) {
            Bereit(f);
            EXPECT_EQ(Fehlernummer.load(), 0);
        } else {
            ASSERT_TRUE(WarteAuf([] { return Fehlernummer.load() != 0; }, 5000)) << Spur();
            EXPECT_EQ(Fehlernummer.load(), FEHLER_ACHSTYP_FALSCH);
            EXPECT_EQ(Knoten(), SK_GRUNDSTELLUNG);
        }
        TearDown();
    }
}

TEST_F(SkarnavelAntrieb, ACheckAnswerOfTypeByte4LeavesTheNodeIdle) {
    const Familie f = Skarnavel();
    Starten(f);
    Sk().IdentitaetSetzen(0x00040192, "SK4080C1", 154, 0x4080, 1, 0, "HW1", "V1.42");
    Sleep(1500);
    EXPECT_LE(Knoten(), SK_PRUEFE_DEVICE_TYPE);
    EXPECT_NE(atA[0].lStatus.load(), ANTW_ACHSE_VORHANDEN);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

TEST_F(SkarnavelAntrieb, NoRemoteControlEndsTheEnableWith327) {
    Cia402Persoenlichkeit p = SkarnavelPersoenlichkeit();
    p.remoteMitBit15 = false;
    const Familie f = Skarnavel(p);
    Starten(f);
    Bereit(f);
    atA[0].bKVLMacheFreigabe = 1;
    ASSERT_TRUE(WarteAufAntwort(SK_FEHLER, ANTW_STOERUNG)) << Spur();
    EXPECT_EQ(Fehlernummer.load(), SKARNAVEL_FEHLERNUMMER);
    EXPECT_EQ(atA[0].cErrorcode.load(), SKARNAVEL_CODE_KEIN_REMOTE);
    EXPECT_EQ(atA[0].bKVLMacheFreigabe.load(), 0);
    char text[256];
    HoleFehlermeldungstext(text, sizeof(text));
    EXPECT_EQ(std::string(text), "A1 : 9003hex - no remote via CAN bus");
}

TEST_F(SkarnavelAntrieb, LimitSwitchQuickStopCodeIsRefinedByTheFlags) {
    struct Fall {
        bool positiv;
        bool negativ;
        uint16_t code;
    };
    for (const Fall& fall : {Fall{false, false, 0x9000}, Fall{true, false, 0x9001}, Fall{false, true, 0x9002},
                             Fall{true, true, 0x9002}}) {
        SCOPED_TRACE(std::to_string(fall.code));
        const Familie f = Skarnavel();
        Starten(f);
        Einschalten(f);
        Sk().EndschalterSetzen(fall.positiv, fall.negativ);
        Sk().FehlerAusloesen(SKARNAVEL_CODE_ENDSCHALTER);
        ASSERT_TRUE(WarteAufAntwort(SK_FEHLER, ANTW_STOERUNG)) << Spur();
        EXPECT_EQ(atA[0].cErrorcode.load(), fall.code);
        EXPECT_EQ(Fehlernummer.load(), SKARNAVEL_FEHLERNUMMER);
        TearDown();
    }
}

TEST_F(SkarnavelAntrieb, TheWaitBetweenSwitchedOnAndEnabledComesFrom6510Sub5) {
    const Familie f = Skarnavel();
    Starten(f);
    Bereit(f);
    EXPECT_EQ(atA[0].lKVLTrennzeit.load(), 20u);
    TearDown();
    Starten(f);
    Sk().SdoAbortSetzen(0x6510, 5, SdoAbort::KEIN_OBJEKT);
    Bereit(f);
    EXPECT_EQ(atA[0].lKVLTrennzeit.load(), 0u);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

TEST_F(SkarnavelAntrieb, SetHomeSends34AndDoesNotMove) {
    const Familie f = Skarnavel();
    Starten(f);
    Einschalten(f);
    Sk().PositionSetzen(777);
    const uint64_t ziel = Sk().Wert(0x607A, 0);
    atA[0].fReferenzSetzPosition = 3.0f;
    atA[0].bKVLMacheReferenzfahrt = 2;
    ASSERT_TRUE(WarteAufAntwort(SK_EINGESCHALTET, ANTW_REFERENZFAHRT_BEENDET)) << Spur();
    EXPECT_EQ(Sk().Wert(0x6098, 0), 34u);
    EXPECT_EQ(Sk().Wert(0x607A, 0), ziel);
    EXPECT_FALSE(AntwortGesehen(ANTW_LAEUFT));
    const int32_t home = static_cast<int32_t>(3.0f * atA[0].fSkalierung.load());
    EXPECT_EQ(static_cast<int32_t>(Sk().Wert(0x607C, 0)), -home);
    EXPECT_EQ(Sk().Position(), home);
}

TEST_F(SkarnavelAntrieb, AHomingRunWithAnOffsetMovesToTheHomePosition) {
    const Familie f = Skarnavel();
    Starten(f);
    Einschalten(f);
    atA[0].lReferenzOffset = 50;
    atA[0].lReferenzpunkt = 300;
    atA[0].lReferenzfahrtMethode = 35;
    Sk().ProtokollLoeschen();
    atA[0].bKVLMacheReferenzfahrt = 1;
    ASSERT_TRUE(WarteAufAntwort(SK_EINGESCHALTET, ANTW_REFERENZFAHRT_BEENDET, 10000)) << Spur();
    EXPECT_EQ(Sk().Wert(0x6098, 0), 35u);
    EXPECT_EQ(static_cast<int32_t>(Sk().Wert(0x607C, 0)), 50 - 300);
    Sleep(30);
    EXPECT_EQ(Sk().Position(), 300);
    EXPECT_NE(atA[0].bKVLReferenziert.load(), 0);
}

// Stop codes 3, 5 and 7 quick-stop the drive. The module waits without a
// time-out for (statusword AND 0x3F) = 0x0F, the pattern the Skarnavel shows
// once it stands (fault bit included), then switches the power stage off
// (controlword 6) and answers 22 in node state 13. CiA 402's quick stop
// active (0x07) is not that pattern: the node keeps waiting, with no error.
TEST_F(SkarnavelAntrieb, QuickStopWaitsForThePattern0FAndLeavesTheNodeInitialised) {
    struct Fall {
        int8_t code;
        uint16_t muster;  // (sw & 0x3F) of the stopped drive
        bool gestoppt;
    };
    for (const Fall& fall : {Fall{3, 0x0F, true}, Fall{5, 0x0F, true}, Fall{7, 0x0F, true}, Fall{5, 0x17, false}}) {
        SCOPED_TRACE(testing::Message() << "code " << int(fall.code) << " pattern " << fall.muster);
        Cia402Persoenlichkeit p = SkarnavelPersoenlichkeit();
        p.quickStopMuster0F = fall.muster == 0x0F;
        const Familie f = Skarnavel(p);
        Starten(f);
        Einschalten(f);
        atA[0].lKVLAktuellFrequenz = 30;  // rpm: 2048 increments per second
        Fahrauftrag(2000, 8000);
        ASSERT_TRUE(WarteAuf([] { return Knoten() == SK_MOVE && Sub() == 7; }, 2000)) << Spur();
        atA[0].bKVLSollGestopptWerden = fall.code;
        ASSERT_TRUE(WarteAuf([] { return Knoten() == SK_QUICKSTOPP_WARTE; }, 100)) << Spur();
        if (fall.gestoppt) {
            ASSERT_TRUE(WarteAufAntwort(SK_INITIALISIERT, ANTW_GESTOPPT)) << Spur();
            Sleep(5);  // controlword 6 reaches the drive
            EXPECT_EQ(Sk().Zustand402(), SimCia402Antriebssim::Geraetezustand::Bereit);
            EXPECT_EQ(atA[0].bKVLFehler.load(), 0);
            EXPECT_EQ(Sk().Controlwoerter().back().controlword, 0x0006);
        } else {
            Sleep(1500);
            EXPECT_EQ(Knoten(), SK_QUICKSTOPP_WARTE) << Spur();
            EXPECT_EQ(Sk().Zustand402(), SimCia402Antriebssim::Geraetezustand::SchnellhaltAktiv);
            EXPECT_EQ(Sk().Statuswort() & 0x3F, fall.muster);
            EXPECT_FALSE(AntwortGesehen(ANTW_GESTOPPT)) << Spur();
        }
        EXPECT_LT(Sk().Position(), 8000);
        EXPECT_EQ(Fehlernummer.load(), 0);
        EXPECT_FALSE(AntwortGesehen(ANTW_STOERUNG)) << Spur();
        TearDown();
    }
}

// A drive that faults while the module waits for the quick stop's end (the
// drive still shows quick stop active) ends the wait: the fault is read out
// and reported as 327, and the reset request that follows is taken.
TEST_F(SkarnavelAntrieb, AFaultDuringTheQuickStopIsReportedAndAResetIsTaken) {
    Cia402Persoenlichkeit p = SkarnavelPersoenlichkeit();
    p.quickStopMuster0F = false;
    const Familie f = Skarnavel(p);
    Starten(f);
    Einschalten(f);
    atA[0].lKVLAktuellFrequenz = 30;
    Fahrauftrag(2000, 8000);
    ASSERT_TRUE(WarteAuf([] { return Knoten() == SK_MOVE && Sub() == 7; }, 2000)) << Spur();
    atA[0].bKVLSollGestopptWerden = 5;
    ASSERT_TRUE(WarteAuf([] { return Knoten() == SK_QUICKSTOPP_WARTE; }, 100)) << Spur();
    ASSERT_TRUE(WarteAuf([this] { return Sk().Zustand402() == SimCia402Antriebssim::Geraetezustand::SchnellhaltAktiv; },
                         100));
    Sk().FehlerAusloesen(0x4310);
    ASSERT_TRUE(WarteAufAntwort(SK_FEHLER, ANTW_STOERUNG)) << Spur();
    EXPECT_FALSE(AntwortGesehen(ANTW_GESTOPPT)) << Spur();
    EXPECT_EQ(Fehlernummer.load(), SKARNAVEL_FEHLERNUMMER);
    EXPECT_EQ(atA[0].cErrorcode.load(), 0x4310);
    EXPECT_EQ(lFehlerKnoten.load(), 1);
    char text[256];
    HoleFehlermeldungstext(text, sizeof(text));
    EXPECT_EQ(std::string(text).rfind("A1 : 4310hex - ", 0), 0u) << text;

    FehlerZustandLoeschen();
    atA[0].bKVLMacheResetLeistungsteil = 1;
    ASSERT_TRUE(WarteAufAntwort(SK_INITIALISIERT, ANTW_RESET_LEISTUNGSTEIL_OK, 3000)) << Spur();
    EXPECT_EQ(atA[0].bKVLMacheResetLeistungsteil.load(), 0);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

TEST_F(SkarnavelAntrieb, AnUnansweredListEntryIsRepeatedWithoutError) {
    const Familie f = Skarnavel();
    Starten(f);
    Sk().SdoKeineAntwortSetzen(0x1A00, 2, true);
    ASSERT_TRUE(WarteAuf([] { return atMCSD[0].lAnzahlWiederholenDaSdoPdoTimeout.load() >= 2; }, 10000)) << Spur();
    EXPECT_EQ(Knoten(), SK_PDO_MAPPING);
    EXPECT_EQ(atMCSD[0].lSDOListenPosition, 2);
    Sk().SdoKeineAntwortSetzen(0x1A00, 2, false);
    Bereit(f);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

TEST_F(SkarnavelAntrieb, DriveFaultWithFaultsInTheAxisGoesToTheHistoryOnly) {
    const Familie f = Skarnavel();
    Starten(f);
    Einschalten(f);
    bAntriebsfehlerInAchse = 1;
    Sk().FehlerAusloesen(0x4310);
    ASSERT_NO_FATAL_FAILURE(NurInDerHistorie(SK_FEHLER, 0x4310, SKARNAVEL_FEHLERNUMMER));
}

// The drive declares its own wait between switched on and operation enabled
// (0x6510:5) and the simulated one honours it. A halt leaves it switched on,
// so a move resumed at once waits in its move start (sub-step 4) for the
// drive's wait: the move reaches its target with no error. A drive that its
// enable input holds (voltage there, no fault) still ends the move start in
// the fault read-out, but only after the drive's wait and 500 calls more.
TEST_F(SkarnavelAntrieb, AMoveResumedAfterAHaltGivesTheDriveItsOwnTimeToEnable) {
    struct Fall {
        uint32_t warteMs;  // 0x6510:5, upper 16 bits
        bool gehalten;     // the enable input is taken away before the resume
    };
    for (const Fall& fall : {Fall{800, false}, Fall{2000, false}, Fall{800, true}, Fall{2000, true}}) {
        SCOPED_TRACE(testing::Message() << "wait " << fall.warteMs << (fall.gehalten ? " held" : ""));
        Cia402Persoenlichkeit p = SkarnavelPersoenlichkeit();
        p.trennzeit = fall.warteMs << 16;
        const Familie f = Skarnavel(p);
        Starten(f);
        Einschalten(f);
        if (HasFatalFailure()) return;
        ASSERT_EQ(atA[0].lKVLTrennzeit.load(), fall.warteMs);

        Fahrauftrag(2000, 8000);
        ASSERT_TRUE(WarteAuf([] { return atA[0].lStatus.load() == AS_ACHSE_LAEUFT; }, 2000)) << Spur();
        Sleep(100);
        AchsenSetzeStopAnforderung(1, 1);
        ASSERT_TRUE(WarteAufAntwort(SK_EINGESCHALTET, ANTW_GESTOPPT, 3000)) << Spur();
        ASSERT_TRUE(WarteAuf([] { return atA[0].lStatus.load() == AS_IST_GESTOPPT_MIT_FAHRAUFTRAG; }, 100))
            << atA[0].lStatus.load();
        const int32_t halt = Sk().Position();
        EXPECT_LT(halt, 8000);
        // The drive still takes its wait after the halt's switch-on.
        EXPECT_EQ(Sk().Zustand402(), SimCia402Antriebssim::Geraetezustand::Eingeschaltet);

        if (fall.gehalten) {
            Sk().FreigabeEingangSetzen(false);
            Sleep(2);
        }
        atA[0].bFortsetzen = 1;  // the stopped move goes on
        ASSERT_TRUE(WarteAuf([] { return Knoten() == SK_MOVE && Sub() == 4; }, 500)) << Spur();
        if (fall.gehalten) {
            EXPECT_FALSE(WarteAuf([] { return Knoten() != SK_MOVE; }, static_cast<int>(fall.warteMs) + 480))
                << Spur();
            ASSERT_TRUE(WarteAufAntwort(SK_FEHLER, ANTW_STOERUNG, 1000)) << Spur();
            EXPECT_EQ(Fehlernummer.load(), SKARNAVEL_FEHLERNUMMER);
            EXPECT_EQ(lFehlerKnoten.load(), 1);
            EXPECT_EQ(Sk().Position(), halt);
        } else {
            ASSERT_TRUE(WarteAufAntwort(-1, ANTW_ZIEL_ERREICHT, 20000)) << Spur();
            Sleep(30);
            EXPECT_EQ(Sk().Position(), 8000);
            EXPECT_EQ(atA[0].lKVLIstPosition.load(), 8000);
            EXPECT_EQ(Fehlernummer.load(), 0) << Fehlermeldungstext;
            EXPECT_FALSE(AntwortGesehen(ANTW_STOERUNG)) << Spur();
        }
        TearDown();
    }
}

// ---- vennaFLUX ---------------------------------------------------------------------------------

class VennaFluxAntrieb : public Antriebsfamilie {
protected:
    void TearDown() override {
        Antriebsfamilie::TearDown();
        AntriebsFamilienGrenzenInitialisieren();
    }
    SimCia402Antriebssim& Vf() { return static_cast<SimCia402Antriebssim&>(*geraet); }
    int Downloads(uint16_t index) {
        int n = 0;
        for (const SimCia402Antriebssim::Geschrieben& w : Vf().Downloads()) n += w.index == index;
        return n;
    }
};

TEST_F(VennaFluxAntrieb, AnotherVendorPassesTheCheckAndFailsTheInitialisation) {
    const Familie f = VennaFlux(VennaFluxPersoenlichkeit(454));
    Starten(f);
    ASSERT_TRUE(WarteAufAntwort(VF_ERKANNT, ANTW_ACHSE_VORHANDEN, 5000)) << Spur();
    ASSERT_TRUE(WarteAuf([] { return Fehlernummer.load() != 0; }, 5000)) << Spur();
    EXPECT_EQ(Fehlernummer.load(), FEHLER_ACHSTYP_FALSCH);
    EXPECT_EQ(Knoten(), VF_GRUNDSTELLUNG);
}

TEST_F(VennaFluxAntrieb, TheDriveLimitsGoIntoTheRampLimits) {
    struct Fall {
        uint32_t wert4E83;
        int32_t wort4;
    };
    for (const Fall& fall : {Fall{2500, 2}, Fall{999, 0}}) {
        SCOPED_TRACE(fall.wert4E83);
        Cia402Persoenlichkeit p = VennaFluxPersoenlichkeit();
        p.maxGeschwindigkeit = 7000;
        p.maxBeschleunigung = fall.wert4E83;
        const Familie f = VennaFlux(p);
        Starten(f);
        Bereit(f);
        EXPECT_EQ(vennaFLUX_AntriebsGrenzen[0].load(), 7000);
        EXPECT_EQ(vennaFLUX_AntriebsGrenzen[4].load(), fall.wort4);
        // The speed limits stay on the constant record.
        EXPECT_EQ(AntriebsFamilienGrenzWort(VENNAFLUX_ANTRIEBSTYP, 0), 10000);
        if (fall.wort4 == 0) {
            EXPECT_EQ(AchseSetzeBeschleunigung(0, 1.0f), ACHSE_AUSSERHALB);
        }
        TearDown();
    }
}

TEST_F(VennaFluxAntrieb, ANewSpeedAtRestSendsOneDownloadOf6081) {
    const Familie f = VennaFlux();
    Starten(f);
    Bereit(f);
    for (int32_t z : {VF_INITIALISIERT, VF_EINGESCHALTET}) {
        SCOPED_TRACE(z);
        if (z == VF_EINGESCHALTET) {
            ASSERT_EQ(AchsenSchalteEin(1), 0);
            ASSERT_TRUE(WarteAufAntwort(VF_EINGESCHALTET, ANTW_EINGESCHALTET)) << Spur();
        }
        Vf().ProtokollLoeschen();
        atA[0].lKVLAktuellFrequenz = 1234;
        atA[0].bKVLNeueGeschwindigkeit = 1;
        ASSERT_TRUE(WarteAuf([&] { return Downloads(0x6081) == 1 && Knoten() == z; }, 500)) << Spur();
        Sleep(50);
        EXPECT_EQ(Downloads(0x6081), 1);
        EXPECT_EQ(Vf().Wert(0x6081, 0), 1234u);
    }
}

TEST_F(VennaFluxAntrieb, NewRampsDuringAMoveLeaveASpeedForAfterTheMove) {
    const Familie f = VennaFlux();
    Starten(f);
    Einschalten(f);
    Fahrauftrag(2000, 1000);
    ASSERT_TRUE(WarteAuf([] { return Knoten() == VF_MOVE; }, 2000)) << Spur();
    Vf().ProtokollLoeschen();
    atA[0].bKVLNeueRampenBeimFahren = 1;
    ASSERT_TRUE(WarteAuf([&] { return Downloads(0x6084) == 1 && Knoten() == VF_MOVE; }, 500)) << Spur();
    EXPECT_EQ(Downloads(0x6083), 1);
    EXPECT_EQ(Downloads(0x6081), 0);
    EXPECT_EQ(atA[0].bKVLNeueGeschwindigkeit.load(), 1);
    ASSERT_TRUE(WarteAufAntwort(-1, ANTW_ZIEL_ERREICHT, 5000)) << Spur();
    ASSERT_TRUE(WarteAuf([&] { return Downloads(0x6081) == 1; }, 500)) << Spur();
    EXPECT_EQ(atA[0].bKVLNeueGeschwindigkeit.load(), 0);
}

TEST_F(VennaFluxAntrieb, HaltAndQuickStopTakeTheActualPositionAndStayEnabled) {
    for (int8_t code : {int8_t{1}, int8_t{5}}) {
        SCOPED_TRACE(std::to_string(code));
        const Familie f = VennaFlux();
        Starten(f);
        Einschalten(f);
        Fahrauftrag(2000, 8000);
        ASSERT_TRUE(WarteAuf([] { return Knoten() == VF_MOVE; }, 2000)) << Spur();
        Sleep(100);
        atA[0].bKVLSollGestopptWerden = code;
        ASSERT_TRUE(WarteAufAntwort(VF_EINGESCHALTET, ANTW_GESTOPPT)) << Spur();
        EXPECT_EQ(atA[0].lKVLZielPosition.load(), atA[0].lKVLIstPosition.load());
        EXPECT_EQ(Vf().Zustand402(), SimCia402Antriebssim::Geraetezustand::Freigegeben);
        EXPECT_LT(Vf().Position(), 8000);
        EXPECT_EQ(Fehlernummer.load(), 0);
        TearDown();
    }
}

// A drive that does not follow in the second half of a halt or quick stop:
// the answer wait ends in state 25, which maps the bytes of the last SDO
// answer (a confirmation or a value, not an abort code: 302) and reports it
// with the last SDO object and the axis; the node waits in 26.
TEST_F(VennaFluxAntrieb, AHaltOrQuickStopThatTheDriveDoesNotFollowEndsInTheAbortReport) {
    struct Fall {
        const char* name;
        int8_t stopp;
        bool haltBit14Bleibt;   // the halt bit stays set
        bool quickStopZurueck;  // controlword 0x0F leaves quick stop active
    };
    for (const Fall& fall : {Fall{"halt", 1, true, true}, Fall{"quick stop", 5, false, false}}) {
        SCOPED_TRACE(fall.name);
        Cia402Persoenlichkeit p = VennaFluxPersoenlichkeit();
        p.haltBit14Bleibt = fall.haltBit14Bleibt;
        p.quickStopZurueck = fall.quickStopZurueck;
        const Familie f = VennaFlux(p);
        Starten(f);
        Einschalten(f);
        Fahrauftrag(2000, 8000);
        ASSERT_TRUE(WarteAuf([] { return Knoten() == VF_MOVE; }, 2000)) << Spur();
        const uint16_t sdoIndex = atMCSD[0].wSDOIndex;
        const uint8_t sdoSub = atMCSD[0].cSDOSubIndex;
        atA[0].bKVLSollGestopptWerden = fall.stopp;
        ASSERT_TRUE(WarteAufAntwort(VF_SDO_FEHLER, ANTW_STOERUNG)) << Spur();
        EXPECT_FALSE(AntwortGesehen(ANTW_GESTOPPT)) << Spur();
        EXPECT_EQ(Fehlernummer.load(), 302);
        EXPECT_EQ(lFehlerKnoten.load(), 1);
        EXPECT_EQ(lFehlerAchse.load(), 0);
        char text[256];
        HoleFehlermeldungstext(text, sizeof(text));
        char erwartet[64];
        std::snprintf(erwartet, sizeof(erwartet), "%04X:%02X", sdoIndex, sdoSub);
        EXPECT_NE(std::string(text).find(erwartet), std::string::npos) << text;
        TearDown();
    }
}

// The reference that the system R-registers 110..125 subtract from the
// axis position is cleared in every call while the node rests initialised,
// and kept while it is enabled.
TEST_F(VennaFluxAntrieb, TheInitialisedNodeKeepsThePositionReferenceAt0) {
    const Familie f = VennaFlux();
    Starten(f);
    Einschalten(f);
    AchsData& a = atA[0];
    a.fManuellIstPosition = 12.5f;
    Sleep(5);
    EXPECT_EQ(a.fManuellIstPosition.load(), 12.5f);
    float r110 = 0.0f;
    ASSERT_EQ(LeseSystemRRegister(110, &r110), 0);
    EXPECT_EQ(r110, AchseHoleIstPosition(0) - 12.5f);

    AchsenSchalteAus();
    ASSERT_TRUE(WarteAufAntwort(VF_INITIALISIERT, ANTW_DISABLED)) << Spur();
    Sleep(1);
    EXPECT_EQ(a.fManuellIstPosition.load(), 0.0f);
    a.fManuellIstPosition = 7.0f;
    Sleep(1);
    EXPECT_EQ(a.fManuellIstPosition.load(), 0.0f);
    ASSERT_EQ(LeseSystemRRegister(110, &r110), 0);
    EXPECT_EQ(r110, AchseHoleIstPosition(0));
}

TEST_F(VennaFluxAntrieb, HomingSetsThePositionWithBit13) {
    const Familie f = VennaFlux();
    Starten(f);
    Einschalten(f);
    atA[0].fReferenzpunkt = 10.0f;
    atA[0].fSkalierung = 100.0f;
    Vf().ProtokollLoeschen();
    gSpur.clear();
    gesehen = 0;
    atA[0].bKVLMacheReferenzfahrt = 1;
    ASSERT_TRUE(WarteAufAntwort(VF_EINGESCHALTET, ANTW_REFERENZFAHRT_BEENDET)) << Spur();
    EXPECT_FALSE(AntwortGesehen(ANTW_REFERENZFAHRT_LAEUFT)) << Spur();
    bool gesendet = false;
    for (const SimCia402Antriebssim::Steuerung& c : Vf().Controlwoerter()) {
        gesendet |= c.controlword == 0x200F && c.ziel == 1000;
    }
    EXPECT_TRUE(gesendet);
    EXPECT_EQ(Vf().Position(), 1000);
    EXPECT_TRUE(Vf().Downloads().empty());
}

TEST_F(VennaFluxAntrieb, AStopDuringHomingWaitsForTheNextMove) {
    const Familie f = VennaFlux();
    Starten(f);
    Einschalten(f);
    atA[0].fReferenzpunkt = 1.0f;
    atA[0].bKVLMacheReferenzfahrt = 1;
    ASSERT_TRUE(WarteAuf([] { return Knoten() == VF_REFERENZFAHRT; }, 500));
    atA[0].bKVLSollGestopptWerden = 1;
    ASSERT_TRUE(WarteAufAntwort(VF_EINGESCHALTET, ANTW_REFERENZFAHRT_BEENDET)) << Spur();
    EXPECT_EQ(atA[0].bKVLSollGestopptWerden.load(), 1);
    atA[0].lZielPosition = 5000;
    atA[0].bKVLStarteAchse = 1;
    ASSERT_TRUE(WarteAufAntwort(VF_EINGESCHALTET, ANTW_GESTOPPT)) << Spur();
    EXPECT_FALSE(AntwortGesehen(ANTW_ZIEL_ERREICHT)) << Spur();
    EXPECT_EQ(atA[0].bKVLSollGestopptWerden.load(), 0);
}

TEST_F(VennaFluxAntrieb, DriveFaultRaises380WithTheCodeInItsOwnText) {
    const Familie f = VennaFlux();
    Starten(f);
    Einschalten(f);
    Vf().FehlerAusloesen(0x5530);
    ASSERT_TRUE(WarteAufAntwort(VF_FEHLER, ANTW_STOERUNG)) << Spur();
    EXPECT_EQ(Fehlernummer.load(), VENNAFLUX_FEHLERNUMMER);
    EXPECT_EQ(atA[0].cErrorcode.load(), 0x5530);
    char text[256];
    HoleFehlermeldungstext(text, sizeof(text));
    EXPECT_EQ(std::string(text), "CAN-Axis 1 error : 5530(hex)");
}

TEST_F(VennaFluxAntrieb, DriveFaultWithFaultsInTheAxisGoesToTheHistoryOnly) {
    const Familie f = VennaFlux();
    Starten(f);
    Einschalten(f);
    bAntriebsfehlerInAchse = 1;
    Vf().FehlerAusloesen(0x5530);
    ASSERT_NO_FATAL_FAILURE(NurInDerHistorie(VF_FEHLER, 0x5530, VENNAFLUX_FEHLERNUMMER));

    // A disable request in the error state answers 39 and returns to 13.
    atA[0].bKVLMacheZuruecksetzenFreigabe = 1;
    ASSERT_TRUE(WarteAufAntwort(VF_INITIALISIERT, ANTW_DISABLED)) << Spur();
}

// ---- QJRT ------------------------------------------------------------------------------------------

class QjrtAntrieb : public Antriebsfamilie {
protected:
    void TearDown() override {
        Antriebsfamilie::TearDown();
        Speichere(AllgParameter[0], 0);
    }
    SimBefehlsAntrieb& Qj() { return static_cast<SimBefehlsAntrieb&>(*geraet); }
};

TEST_F(QjrtAntrieb, RisingStatusBitsBecomeDriveCodes) {
    struct Fall {
        uint16_t alt;
        uint16_t neu;
        uint8_t fehler;
        uint16_t code;
    };
    const Fall faelle[] = {
        {0x0000, 0x1400, 1, 0xFF03},  // bit 10 is tested after bit 12
        {0x1400, 0x1400, 0, 0x0000},  // bits that stay set raise nothing new
        {0x0000, 0x8000, 1, 0xFF07},  {0x0000, 0x0080, 1, 0xFF02}, {0x0000, 0x4000, 1, 0xFF06},
        {0x0000, 0x2080, 1, 0xFF05},  // bit 13 is tested last
        {0x1000, 0x5000, 1, 0xFF06},  {0x0041, 0x0045, 0, 0x0000},
    };
    AchsData& a = atA[0];
    for (const Fall& f : faelle) {
        a.sKVLStatusAlt = f.alt;
        a.bKVLFehler = 0;
        a.cErrorcode = 0;
        tCanEmpfangsTelegramm t{};
        t.acDaten[0] = static_cast<uint8_t>(f.neu);
        t.acDaten[1] = static_cast<uint8_t>(f.neu >> 8);
        t.acDaten[4] = 0x10;
        QJRT_TPDO1Empfangen(0, &t);
        const std::string fall = std::to_string(f.alt) + "->" + std::to_string(f.neu);
        EXPECT_EQ(a.bKVLFehler.load(), f.fehler) << fall;
        EXPECT_EQ(a.cErrorcode.load(), f.code) << fall;
        EXPECT_EQ(a.sKVLStatus.load(), f.neu) << fall;
        EXPECT_EQ(a.sKVLStatusAlt.load(), f.neu) << fall;
        EXPECT_EQ(a.lKVLIstPosition.load(), 0x10) << fall;
    }
}

// Without encoder increments the speed in rpm cannot be computed: the list
// sends the previous value.
TEST_F(QjrtAntrieb, TheParameterListKeepsTheSpeedWithoutEncoderIncrements) {
    tMCSD& k = atMCSD[0];
    AchsData& a = atA[0];
    a.lGeschwindigkeit = 4096;
    a.lKVLAktuellFrequenz = 77;
    a.lInkrementeProUmdrehung = 0;
    QJRT_LadeAntriebsParameter(k, a);
    EXPECT_EQ(a.lKVLAktuellFrequenz.load(), 77);
    ASSERT_EQ(k.lSDOListenAnzahl, 2);
    EXPECT_EQ(k.atSDOListe[1].wIndex, 0x2012);
    EXPECT_EQ(k.atSDOListe[1].lWert, 77u);
    a.lInkrementeProUmdrehung = 2048;
    QJRT_LadeAntriebsParameter(k, a);
    EXPECT_EQ(a.lKVLAktuellFrequenz.load(), 120);
}

TEST_F(QjrtAntrieb, ARisingBit15ReportsFF07) {
    const Familie f = Qjrt();
    Starten(f);
    Einschalten(f);
    Speichere(AllgParameter[0], 1);
    Qj().StatusBitsSetzen(0x8000, true);
    ASSERT_TRUE(WarteAufAntwort(QJ_FEHLER, ANTW_STOERUNG)) << Spur();
    EXPECT_EQ(Fehlernummer.load(), QJRT_FEHLERNUMMER);
    EXPECT_EQ(atA[0].cErrorcode.load(), 0xFF07);
    char text[256];
    HoleFehlermeldungstext(text, sizeof(text));
    EXPECT_EQ(std::string(text), "A1 : FF07hex - negative Breichsgrenze erreicht");
}

TEST_F(QjrtAntrieb, AMoveAnswers18AfterTwoPositionFrames) {
    const Familie f = Qjrt();
    Starten(f);
    Einschalten(f);
    // A move to where the drive stands: status bit 0 stays set throughout.
    atA[0].lZielPosition = Qj().Position();
    uint32_t syncBeimBefehl = 0;
    uint32_t syncBei18 = 0;
    atA[0].bKVLStarteAchse = 1;
    ASSERT_TRUE(WarteAuf(
        [&] {
            if (syncBeimBefehl == 0 && Knoten() == QJ_MOVE && Sub() == 1) syncBeimBefehl = Qj().AnzahlSync();
            if (syncBei18 == 0 && AntwortGesehen(ANTW_LAEUFT)) syncBei18 = Qj().AnzahlSync();
            return AntwortGesehen(ANTW_ZIEL_ERREICHT);
        },
        2000))
        << Spur();
    ASSERT_NE(syncBeimBefehl, 0u);
    EXPECT_GE(syncBei18 - syncBeimBefehl, 2u);
    EXPECT_EQ(Qj().Befehle().back().code, QJRT_KOMMANDO_FAHREN);
}

TEST_F(QjrtAntrieb, HomingPollsAtMost1000Times) {
    const Familie f = Qjrt();
    Starten(f);
    Einschalten(f);
    Qj().ReferenzNieFertigSetzen(true);
    atA[0].bKVLMacheReferenzfahrt = 1;
    ASSERT_TRUE(WarteAuf([] { return Knoten() == QJ_SDO_FEHLER; }, 30000)) << Spur();
    EXPECT_EQ(Qj().ReferenzAbfragen(), static_cast<uint32_t>(QJRT_REFERENZ_ABFRAGEN));
    EXPECT_TRUE(AntwortGesehen(ANTW_STOERUNG)) << Spur();
}

TEST_F(QjrtAntrieb, HomingEndsWith33AndReadsTheRangeAgain) {
    const Familie f = Qjrt();
    Starten(f);
    Einschalten(f);
    atA[0].fReferenzpunkt = 2.0f;
    atA[0].bKVLMacheReferenzfahrt = 1;
    ASSERT_TRUE(WarteAufAntwort(QJ_EINGESCHALTET, ANTW_REFERENZFAHRT_BEENDET)) << Spur();
    EXPECT_FALSE(AntwortGesehen(ANTW_REFERENZFAHRT_LAEUFT));
    const int32_t home = static_cast<int32_t>(2.0f * atA[0].fSkalierung.load());
    EXPECT_EQ(static_cast<int32_t>(Qj().Wert(0x2003, 0)), home);
    EXPECT_EQ(Qj().Position(), home);
    // The homing list set the range to 101200 / 1200; the read-out follows.
    ASSERT_TRUE(WarteAuf([] { return Knoten() == QJ_EINGESCHALTET && atA[0].lKVLObjekt2021.load() != 0; }, 1000));
    ASSERT_TRUE(WarteAuf([] { return atA[0].lKvlVerfahrBereichMin.load() == 1200; }, 1000)) << Spur();
    EXPECT_EQ(atA[0].lKvlVerfahrBereichMax.load(), 101200);
}

// A missing heartbeat raises 378 once; the drive is lost, so the node leaves
// its work for the SYNC time-out state (305, answer 47) and waits there.
TEST_F(QjrtAntrieb, AMissingHeartbeatRaises378OnceAndTakesTheNodeToTheSyncTimeOutState) {
    const Familie f = Qjrt();
    Starten(f);
    Einschalten(f);
    Qj().HeartbeatAnhalten(true);
    ASSERT_TRUE(WarteAuf([] { return Fehlernummer.load() == QJRT_FEHLER_HEARTBEAT; }, 5000)) << Spur();
    EXPECT_EQ(atMCSD[0].lStatusBei_CAN_ERROR_HEARTBEAT_TIME_OUT.load(), static_cast<uint32_t>(QJ_EINGESCHALTET));
    ASSERT_TRUE(WarteAufAntwort(QJ_SYNC_TIMEOUT, ANTW_STOERUNG, 100)) << Spur();
    EXPECT_EQ(Fehlernummer.load(), 305);
    EXPECT_EQ(atMCSD[0].lAktionUndKommunikationStatusGespeichert.load(), QJ_EINGESCHALTET);
    Sleep(3000);
    int eintraege = 0;
    for (int i = 0; i < HISTORIE_LAENGE; ++i) eintraege += FehlerHistorie[i].lFehlernummer == QJRT_FEHLER_HEARTBEAT;
    EXPECT_EQ(eintraege, 1);
    EXPECT_EQ(Knoten(), QJ_SYNC_TIMEOUT);
    EXPECT_EQ(Fehlernummer.load(), 305);
}

TEST_F(QjrtAntrieb, TheTravelRangeShowsDividedInTheAxisAndMultipliedInTheRegisters) {
    const Familie f = Qjrt();
    Starten(f);
    Bereit(f);
    const float s = atA[0].fSkalierung.load();
    ASSERT_GT(s, 0.0f);
    EXPECT_EQ(atA[0].lKvlVerfahrBereichMax.load(), 50000);
    EXPECT_EQ(atA[0].lKvlVerfahrBereichMin.load(), 100);
    EXPECT_EQ(atA[0].lKVLObjekt2020.load(), static_cast<int32_t>(SIM_QJRT_NENNDREHZAHL));
    EXPECT_FLOAT_EQ(HoleAntriebsParameterBlock(0)->fP[18], static_cast<float>(SIM_QJRT_NENNDREHZAHL));
    float r150 = 0.0f;
    float r130 = 0.0f;
    ASSERT_EQ(LeseSystemRRegister(150, &r150), 0);
    ASSERT_EQ(LeseSystemRRegister(130, &r130), 0);
    EXPECT_FLOAT_EQ(r150, 50000.0f * s);
    EXPECT_FLOAT_EQ(r130, 100.0f * s);
}

// The drive's highest speed in reverse (0x2021, rpm) is the rated speed of
// the axis: once the parameters have been applied, the speed range is
// rated speed x increments per revolution / 60 and a fifth of it, and a new
// application checks the type's default speeds (traverse 800, creep 200
// increments/s) against it. The simulated drive's own rated speed holds both.
TEST_F(QjrtAntrieb, TheRatedSpeedFrom0x2021SetsTheSpeedRange) {
    struct Fall {
        uint32_t drehzahl;
        int32_t ergebnis;
        int32_t meldung;
    };
    const Fall faelle[] = {
        {SIM_QJRT_NENNDREHZAHL, UEBERNAHME_OK, 0},
        {100, UEBERNAHME_VERFAHR_ZU_GROSS, 535},   // highest 666
        {200, UEBERNAHME_SCHLEICH_ZU_KLEIN, 542},  // lowest 266
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.drehzahl);
        const Familie f = Qjrt();
        Starten(f);
        Qj().WertSetzen(0x2021, 0, fall.drehzahl);  // 0x2020 keeps the simulated drive's own value
        Bereit(f);
        const int32_t hoechste = static_cast<int32_t>(fall.drehzahl) * 400 / 60;
        EXPECT_EQ(atA[0].DrehzahlProMinuteLinkslaufMax.load(), static_cast<int32_t>(fall.drehzahl));
        EXPECT_EQ(atA[0].lKVLObjekt2020.load(), static_cast<int32_t>(SIM_QJRT_NENNDREHZAHL));
        ASSERT_NE(atA[0].bParameterUebernommen.load(), 0);
        ASSERT_EQ(atA[0].lInkrementeProUmdrehung.load(), 400);
        EXPECT_EQ(AchsMaxGeschwindigkeit(0), hoechste);
        EXPECT_EQ(AchsMinGeschwindigkeit(0), hoechste / 5);
        lAblaufFehlernummer = 0;
        EXPECT_EQ(UebernehmeAchsParameter(0), fall.ergebnis);
        EXPECT_EQ(lAblaufFehlernummer.load(), fall.meldung);
        lAblaufFehlernummer = 0;
        TearDown();
    }
}

// Status bit 4 is the drive's ready signal, the input that the default
// axis set of the type uses as its OFF and ON input: set while no fault bit
// is, clear with a fault.
TEST_F(QjrtAntrieb, StatusBit4IsTheReadyInputUntilAFault) {
    const Familie f = Qjrt();
    Starten(f);
    Bereit(f);
    const uint32_t eingang = 4101;
    ASSERT_EQ(atA[0].lAusEingang.load(), static_cast<int32_t>(eingang));
    ASSERT_EQ(atA[0].lEinEingang.load(), static_cast<int32_t>(eingang));
    EXPECT_NE(atA[0].sKVLStatus.load() & 0x0010, 0);
    EXPECT_EQ(EingangLesenAscii(eingang), '1');
    Qj().StatusBitsSetzen(0x4000, true);
    ASSERT_TRUE(WarteAuf([] { return (atA[0].sKVLStatus.load() & 0x4000) != 0; }, 100));
    EXPECT_EQ(atA[0].sKVLStatus.load() & 0x0010, 0);
    EXPECT_EQ(EingangLesenAscii(eingang), '0');
}

// A move at the default traverse speed (2 units/s at 400 increments per
// unit: 800 increments/s, sent as 120 rpm in 0x2012) over 2000 increments
// takes 2.5 s: the drive converts 0x2012 at its 400 increments per revolution.
TEST_F(QjrtAntrieb, AMoveTakesTheDistanceOverTheSpeed) {
    const Familie f = Qjrt();
    Starten(f);
    Einschalten(f);
    const int32_t geschwindigkeit = atA[0].lMaxGeschwindigkeit.load();
    ASSERT_EQ(geschwindigkeit, 800);
    const int32_t start = Qj().Position();
    Fahrauftrag(geschwindigkeit, start + 2000);
    int ms = 0;
    ASSERT_TRUE(WarteAuf([&] { return ++ms, Qj().Position() == start + 2000; }, 10000)) << Spur();
    EXPECT_EQ(Qj().Wert(0x2012, 0), 120u);
    // The position frames come every 10 ms; the command leaves with the next cycles.
    EXPECT_GE(ms, 2500);
    EXPECT_LE(ms, 2530);
    ASSERT_TRUE(WarteAufAntwort(QJ_EINGESCHALTET, ANTW_ZIEL_ERREICHT)) << Spur();
}

TEST_F(QjrtAntrieb, DriveFaultWithFaultsInTheAxisGoesToTheHistoryOnly) {
    const Familie f = Qjrt();
    Starten(f);
    Einschalten(f);
    bAntriebsfehlerInAchse = 1;
    Qj().StatusBitsSetzen(0x0080, true);
    ASSERT_NO_FATAL_FAILURE(NurInDerHistorie(QJ_FEHLER, 0xFF02, QJRT_FEHLERNUMMER));
}

// ---- acceleration lists ----------------------------------------------------------------------------

// The acceleration lists of the families that convert the ramp themselves
// send the ramp in use (a program's ramp), not axis parameter 5.
TEST(Beschleunigungslisten, SendTheRampInUse) {
    tMCSD& k = atMCSD[3];
    AchsData& a = atA[3];
    const float skalierung = a.fSkalierung.load(), parameter5 = a.fBeschleunigung.load(),
                aktuell = a.fBeschleunigungAktuell.load();
    const uint8_t alsFloat = a.bSkalierungAusWahl.load();
    a.fSkalierung = 100.0f;
    a.fBeschleunigung = 500.0f;
    a.fBeschleunigungAktuell = 250.0f;
    const struct {
        const char* name;
        std::function<void()> laden;
        uint32_t erwartet;  // 0x6083 and 0x6084
    } faelle[] = {
        // rpm per second at 4096 increments per revolution: 250 x 100 x 60 / 4096.
        {"Skarnavel", [&] { Skarnavel_LadeBeschleunigungen(k, a); }, 366},
        {"kinoTAR S2 float mode",
         [&] {
             a.bSkalierungAusWahl = 1;
             kinoTARS2_LadeBeschleunigungen(k, a);
         },
         250},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        k.lSDOListenAnzahl = 0;
        f.laden();
        ASSERT_GE(k.lSDOListenAnzahl, 2);
        EXPECT_EQ(k.atSDOListe[0].wIndex, 0x6083);
        EXPECT_EQ(k.atSDOListe[0].lWert, f.erwartet);
        EXPECT_EQ(k.atSDOListe[1].wIndex, 0x6084);
        EXPECT_EQ(k.atSDOListe[1].lWert, f.erwartet);
    }
    a.fSkalierung = skalierung;
    a.fBeschleunigung = parameter5;
    a.fBeschleunigungAktuell = aktuell;
    a.bSkalierungAusWahl = alsFloat;
    k.lSDOListenAnzahl = 0;
}

}  // namespace
