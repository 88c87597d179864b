// orbiDYN drive on the simulated bus, driven by the control cycle in basic
// mode through the axis layer's services and request bytes.
#include <gtest/gtest.h>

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
#include "drives/cia402/modules.h"
#include "drives/cia402/orbidyn.h"
#include "drives/cia402/parsers.h"
#include "drives/servo/linmot.h"
#include "platform/can_chip.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "runtime/cycle.h"
#include "runtime/operating_mode.h"
#include "runtime/runtime_init.h"
#include "sim/devices.h"
#include "support/error_history_stand_in.h"
#include "support/sim_wait.h"
#include "drive_module_fixture.h"
#include "recorded_module_fixture.h"

namespace {

class OrbiDynAchse : public AufgezeichnetesModulTest {
protected:
    // Builds the simulated orbiDYN drive on node 1 with the given vendor ID inside the callback
    // handed to ModulStarten, and stores it in the antrieb member that the tests and TearDown use;
    // 599 is the vendor used unless a test passes another.
    void Starten(uint32_t hersteller = 599) {
        ModulStarten(ORBIDYN_ANTRIEBSTYP, orbiDyn_Zustandsmaschine,
                     [&] { antrieb = std::make_unique<SimOrbiDyn>(1, hersteller); });
    }

    // The module is halted first, the simulated drive destroyed next and the shared records
    // cleared last, so the module's cycle no longer runs while the drive it talks to goes away.
    void TearDown() override {
        ModulAnhalten();
        antrieb.reset();
        Aufraeumen();
    }

    // Waits up to 20 s for the module to report state OD_INITIALISIERT with answer 6; Spur() adds
    // the recorded trace to the failure message.
    void Initialisiert() { ASSERT_TRUE(WarteAufAntwort(OD_INITIALISIERT, 6, 20000)) << Spur(); }
    // Switching on builds on the initialised wait: the axis must first read AS_IST_DISABLED, then
    // AchsenSchalteEin(1) must return 0, and both the module state (OD_EINGESCHALTET, answer 11)
    // and the axis status AS_ACHSE_IST_ON must follow.
    void Eingeschaltet() {
        Initialisiert();
        ASSERT_TRUE(WarteAuf([] { return atA[0].lStatus.load() == AS_IST_DISABLED; }, 2000)) << Spur();
        ASSERT_EQ(AchsenSchalteEin(1), 0);
        ASSERT_TRUE(WarteAufAntwort(OD_EINGESCHALTET, 11)) << Spur();
        ASSERT_TRUE(WarteAuf([] { return atA[0].lStatus.load() == AS_ACHSE_IST_ON; }, 2000)) << Spur();
    }

    // Owned by the fixture: created in Starten, reset in TearDown, and read by the tests for the
    // SDO downloads and move counts it recorded.
    std::unique_ptr<SimOrbiDyn> antrieb;
};

TEST_F(OrbiDynAchse, Vendor599ConfiguresToInitialised) {
    Starten(599);
    Initialisiert();
    const std::vector<SimOrbiDyn::Geschrieben> w = antrieb->Downloads();
    // The configuration must hold the whole init table plus at least eight further downloads,
    // because entries up to ORBIDYN_ANZAHL_INIT + 7 are read below.
    ASSERT_GE(w.size(), static_cast<size_t>(ORBIDYN_ANZAHL_INIT + 8));
    // The first ORBIDYN_ANZAHL_INIT downloads follow orbiDyn_InitTabelle in order, index and
    // sub-index alike.
    for (int i = 0; i < ORBIDYN_ANZAHL_INIT; ++i) {
        EXPECT_EQ(w[i].index, orbiDyn_InitTabelle[i].wIndex) << i;
        EXPECT_EQ(w[i].sub, orbiDyn_InitTabelle[i].cSubIndex) << i;
    }
    EXPECT_EQ(w[ORBIDYN_ANZAHL_INIT + 1].index, 0x1800);
    EXPECT_EQ(w[ORBIDYN_ANZAHL_INIT + 1].wert, 0x181u);
    EXPECT_EQ(w[ORBIDYN_ANZAHL_INIT + 7].wert, 0x40000301u);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

TEST_F(OrbiDynAchse, SetHomeSendsItsListAndMovesNothing) {
    Starten();
    Eingeschaltet();
    // Earlier downloads are cleared so that only the set-home list is counted, and the move count
    // is taken now so the test can show it does not change.
    antrieb->DownloadsLoeschen();
    const uint32_t fahrauftraege = antrieb->AnzahlFahrauftraege();
    gSpur.clear();
    atA[0].fReferenzSetzPosition = 10.0f;
    // A request of 2 sets the reference position; the module's answer is awaited as
    // OD_EINGESCHALTET with 33.
    atA[0].bKVLMacheReferenzfahrt = 2;
    ASSERT_TRUE(WarteAufAntwort(OD_EINGESCHALTET, 33)) << Spur();
    const std::vector<SimOrbiDyn::Geschrieben> w = antrieb->Downloads();
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0].index, 0x37B2);
    EXPECT_EQ(w[0].wert, 35u);
    EXPECT_EQ(w[1].index, 0x37B3);
    // The position goes out negated and scaled, truncated to an int32: with fSkalierung 100, for
    // example, 10.0 becomes -1000.
    EXPECT_EQ(static_cast<int32_t>(w[1].wert), -static_cast<int32_t>(10.0f * atA[0].fSkalierung.load()));
    EXPECT_EQ(w[2].index, 0x37B0);
    EXPECT_EQ(w[2].wert, 1u);
    EXPECT_EQ(antrieb->AnzahlFahrauftraege(), fahrauftraege);
}

// A move runs at the speed that the module sends in rpm (0x3300) at the
// drive's encoder resolution, and the drive reports in position only after
// its window time, when the position frame with the target has come.
TEST_F(OrbiDynAchse, AMoveTakesDistanceOverSpeedAndEndsOnTheReportedTarget) {
    Starten();
    Eingeschaltet();
    gSpur.clear();
    // Simulation time is taken just before the move is ordered, so the duration covers the move,
    // the window time and the report.
    const uint64_t beginn = SimulationsZeitMs();
    Fahrauftrag(20000, 4000);  // 200 ms at 20000 increments per second
    ASSERT_TRUE(WarteAufAntwort(OD_MOVE, 19, 3000)) << Spur();
    const uint64_t dauer = SimulationsZeitMs() - beginn;
    EXPECT_EQ(atA[0].lKVLIstPosition.load(), 4000);
    EXPECT_EQ(antrieb->Position(), 4000);
    // Worked bounds: 4000 increments at 20000 per second take 200 ms, plus the 10 ms window gives
    // at least 210 ms; the upper bound of 260 ms leaves 50 ms for cycle and frame delays.
    EXPECT_GE(dauer, 210u);  // the move and the window time of 10 ms
    EXPECT_LE(dauer, 260u);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

TEST_F(OrbiDynAchse, MoveIntoAnActiveLimitSwitchRaises529) {
    Starten();
    Eingeschaltet();
    // Polarity 0: an input 0 is an active switch; the positive one is bit 1.
    antrieb->EingaengeSetzen(0x01);
    // The pause lets a position frame carry the new inputs into the axis before the move is
    // ordered.
    Sleep(20);
    ASSERT_NE(atA[0].bKVLEndschalterPositiv.load(), 0);
    gSpur.clear();
    Fahrauftrag(20000, 4000);
    // The module answers from OD_EINGESCHALTET with 47 and keeps that state while raising 529.
    ASSERT_TRUE(WarteAufAntwort(OD_EINGESCHALTET, 47)) << Spur();
    EXPECT_EQ(Fehlernummer.load(), 529);
    EXPECT_EQ(Knoten(), OD_EINGESCHALTET);
}

TEST_F(OrbiDynAchse, DriveErrorNumberRaises332WithItsText) {
    Starten();
    Eingeschaltet();
    // The simulated drive reports error number -4000; the module must move to OD_ANTRIEBSFEHLER
    // and raise FEHLER_ORBIDYN.
    antrieb->FehlerAusloesen(-4000);
    ASSERT_TRUE(WarteAufAntwort(OD_ANTRIEBSFEHLER, 47)) << Spur();
    EXPECT_EQ(Fehlernummer.load(), FEHLER_ORBIDYN);
    char text[256];
    HoleFehlermeldungstext(text, sizeof(text));
    // The expected message names axis A1, the drive's own number and the text the module holds for
    // it.
    EXPECT_EQ(std::string(text), "A1 : -4000 - Following difference Error");
}

TEST_F(OrbiDynAchse, MissingPositionAnswerRaises305) {
    Starten();
    Eingeschaltet();
    // With sync ignored the drive sends no position answers, and up to 13 s are allowed for the
    // module to raise 305 and enter OD_SYNC_TIMEOUT.
    antrieb->SyncIgnorieren(true);
    ASSERT_TRUE(WarteAuf([] { return Fehlernummer.load() == 305; }, 13000)) << Spur();
    EXPECT_EQ(Knoten(), OD_SYNC_TIMEOUT);
}

TEST_F(OrbiDynAchse, LimitSwitchParserRule) {
    Starten();
    AchsData& a = atA[0];
    struct Fall {
        int8_t option;
        int8_t polaritaet;
        uint8_t eingaenge;
        uint8_t positiv;
        uint8_t negativ;
    };
    // Read from the table: with polarity 0 a 0 bit is active and with polarity 1 a 1 bit is,
    // option 0 takes bit 1 as positive and bit 0 as negative, and option 1 swaps them; for example
    // option 1, polarity 1, inputs 0x02 gives negative active only.
    const Fall faelle[] = {
        {0, 0, 0x01, 1, 0}, {0, 1, 0x01, 0, 1}, {1, 0, 0x01, 0, 1}, {1, 1, 0x02, 0, 1},
        {0, 0, 0x03, 0, 0}, {0, 1, 0x00, 0, 0}, {1, 0, 0x00, 1, 1}, {1, 1, 0x03, 1, 1},
    };
    for (const Fall& f : faelle) {
        a.cEndschalterOption = f.option;
        a.bEndschalterPolaritaet = f.polaritaet;
        tCanEmpfangsTelegramm t{};
        // The frame carries the inputs in byte 4 and the error number in bytes 5 and 6, low byte
        // first: 0xF060 read as int16 is -4000.
        t.acDaten[4] = f.eingaenge;
        t.acDaten[5] = 0x60;
        t.acDaten[6] = 0xF0;  // -4000
        orbiDyn_TPDO1Empfangen(0, &t);
        const std::string fall = std::to_string(f.option) + std::to_string(f.polaritaet) + std::to_string(f.eingaenge);
        EXPECT_EQ(a.bKVLEndschalterPositiv.load(), f.positiv) << fall;
        EXPECT_EQ(a.bKVLEndschalterNegativ.load(), f.negativ) << fall;
        // The error number is checked on every case to show the limit-switch options do not
        // disturb its parsing.
        EXPECT_EQ(a.lKVLFehlerNummer.load(), -4000);
    }
}

// A drive parameter file as the program store keeps it: 16-byte entries
// ended by an entry of index 0, offered through the look-up registration.
// With gBelegt the store answers every other read as being changed.
std::vector<uint8_t> gDatei;
// Set only after the axis is initialised, so the module's start runs against a free store.
bool gBelegt = false;
int gLesungen = 0;
// Answers in this order: a busy store first, then a wrong name, then an index beyond the file, and
// otherwise the decoded 16-byte entry; with gBelegt the counter runs only then, so reads 1, 3, 5
// and so on answer busy.
int32_t DateiSuche(const char* name, int32_t eintrag, tSDOListenEintrag* ziel) {
    if (gBelegt && ++gLesungen % 2 == 1) return ANTRIEBSDATEI_BELEGT;
    if (std::strcmp(name, "ANTRIEB_A01") != 0) return ANTRIEBSDATEI_FEHLT;
    const size_t anzahl = gDatei.size() / SDO_LISTEN_EINTRAG_GROESSE;
    if (eintrag < 0 || static_cast<size_t>(eintrag) >= anzahl) return ANTRIEBSDATEI_KEIN_EINTRAG;
    *ziel = SdoListenEintragLesen(gDatei.data() + static_cast<size_t>(eintrag) * SDO_LISTEN_EINTRAG_GROESSE);
    return ANTRIEBSDATEI_EINTRAG;
}

// The file goes out entry by entry, read by the name taken at its look-up
// (a later change of the axis's name field does not switch files); a store
// that is being changed delays an entry but changes no frame.
TEST_F(OrbiDynAchse, DriveFileGoesOutEntryByEntry) {
    // The earlier look-up is kept and registered again at the end, so later tests see the store as
    // before.
    const AntriebsDateiSuche alt = AntriebsDateiSucheHolen();
    AntriebsDateiSucheRegistrieren(DateiSuche);
    // Three entries are allocated but only two are written, so the third stays all zero and is the
    // index-0 end entry.
    gDatei.assign(3 * SDO_LISTEN_EINTRAG_GROESSE, 0);
    SdoListenEintragSchreiben(SdoListenEintrag(0x3341, 0, 1234, 4), gDatei.data());
    SdoListenEintragSchreiben(SdoListenEintrag(0x3343, 0, 5678, 4), gDatei.data() + 16);
    for (const bool belegt : {false, true}) {
        SCOPED_TRACE(belegt ? "store busy every other read" : "store free");
        // The second pass removes the first pass's module and drive before starting afresh, since
        // Starten creates a new drive.
        if (belegt) TearDown();
        gBelegt = false;
        Starten();
        Initialisiert();
        ASSERT_TRUE(
            WarteAuf([] { return Knoten() == OD_INITIALISIERT && atA[0].lStatus.load() == AS_IST_DISABLED; }, 3000));
        antrieb->DownloadsLoeschen();
        gBelegt = belegt;
        gLesungen = 0;
        std::strcpy(atA[0].acAntriebsDateiName, "ANTRIEB_A01");
        atA[0].bKVLLadeAntriebsDatei = 1;
        ASSERT_TRUE(WarteAuf([&] { return !antrieb->Downloads().empty(); }, 3000)) << Spur();
        // The name field changes once the first entry has gone out; the downloads below must still
        // come from ANTRIEB_A01.
        std::strcpy(atA[0].acAntriebsDateiName, "ANDERS_A01");
        ASSERT_TRUE(WarteAuf([] { return atA[0].bKVLLadeAntriebsDatei.load() == 0; }, 3000)) << Spur();
        EXPECT_EQ(Knoten(), OD_INITIALISIERT);
        const std::vector<SimOrbiDyn::Geschrieben> w = antrieb->Downloads();
        // Exactly two downloads: the end entry sends nothing, and a busy answer repeats no frame.
        ASSERT_EQ(w.size(), 2u);
        EXPECT_EQ(w[0].index, 0x3341);
        EXPECT_EQ(w[0].wert, 1234u);
        EXPECT_EQ(w[1].index, 0x3343);
        EXPECT_EQ(w[1].wert, 5678u);
        if (belegt) {
            // Every successful read is preceded by a busy one, so the two entries alone take four
            // reads.
            EXPECT_GT(gLesungen, 3);
        }
    }
    gBelegt = false;

    // A missing file clears the request without an error.
    std::strcpy(atA[0].acAntriebsDateiName, "FEHLT_A01");
    atA[0].bKVLLadeAntriebsDatei = 1;
    // FEHLT_A01 does not match the file's name, so the look-up answers ANTRIEBSDATEI_FEHLT and the
    // request byte must clear within 100 ms with Fehlernummer still 0.
    ASSERT_TRUE(WarteAuf([] { return atA[0].bKVLLadeAntriebsDatei.load() == 0; }, 100));
    EXPECT_EQ(Fehlernummer.load(), 0);
    AntriebsDateiSucheRegistrieren(alt);
}

// The intake of the module, one call at a time on node 1 (no drive on the
// bus): which request a state takes, what it answers and which bytes stay set.
class OrbiDynAnnahme : public AntriebsModulTest {
protected:
    // Only the axis is placed on node 1; no routing or module is registered, because the test
    // calls the state machine itself.
    void SetUp() override {
        AntriebsModulTest::SetUp();
        if (HasFatalFailure()) return;
        AchseAufKnoten1(ORBIDYN_ANTRIEBSTYP);
    }
    // The cases leave request bytes set on purpose, so these four are cleared here before the
    // shared records are reset.
    void TearDown() override {
        BusBeenden();
        AchsData& a = AchseZuruecksetzen();
        a.bKVLMacheZuruecksetzenFreigabe = 0;
        a.bKVLMacheResetLeistungsteil = 0;
        a.bKVLMacheFreigabe = 0;
        a.bKVLSollGestopptWerden = 0;
        a.sKVLStatus = 0;
        BereichZurueck();
    }
};

TEST_F(OrbiDynAnnahme, EachStateTakesItsRequestsAndLeavesTheOthersPending) {
    // Preset into the saved state before each call; a case expecting BLEIBT shows the call did not
    // write the saved state.
    constexpr int32_t BLEIBT = -1;
    struct Fall {
        const char* name;
        int32_t zustand;
        uint8_t aus, reset, freigabe;
        int8_t stopp;
        int32_t danach, gesichert, status;
        uint8_t ausDanach, resetDanach, freigabeDanach;
        int8_t stoppDanach;
    };
    const Fall faelle[] = {
        {"enabling takes a disable, the byte stays until done", OD_FREIGABE, 1, 0, 1, 0,
         OD_FREIGABE_ZURUECK, OD_FREIGABE, 0, 1, 0, 1, 0},
        {"enabling takes a disable before a reset", OD_FREIGABE, 2, 1, 1, 0, OD_FREIGABE_ZURUECK, OD_FREIGABE, 0, 2,
         1, 1, 0},
        {"enabling takes a reset", OD_FREIGABE, 0, 1, 1, 0, OD_RESET_LEISTUNGSTEIL, BLEIBT, 0, 0, 0, 1, 0},
        {"enabling leaves a stop pending", OD_FREIGABE, 0, 0, 1, 1, OD_FREIGABE, BLEIBT, 0, 0, 0, 1, 1},
        {"enabled leaves a stop pending", OD_EINGESCHALTET, 0, 0, 0, 1, OD_EINGESCHALTET, BLEIBT, 0, 0, 0, 0, 1},
        {"initialised answers a disable of 1", OD_INITIALISIERT, 1, 0, 0, 0, OD_INITIALISIERT, BLEIBT, 39, 0, 0, 0,
         0},
        {"initialised answers a disable of 2", OD_INITIALISIERT, 2, 0, 0, 0, OD_INITIALISIERT, BLEIBT, 39, 0, 0, 0,
         0},
        {"initialised drops a disable of 3 unanswered", OD_INITIALISIERT, 3, 0, 0, 0, OD_INITIALISIERT, BLEIBT, 0, 0,
         0, 0, 0},
        {"the fault wait answers a disable of 1", OD_ANTRIEBSFEHLER, 1, 0, 0, 0, OD_ANTRIEBSFEHLER, BLEIBT, 39, 0, 0,
         0, 0},
        {"the SDO time-out wait drops a disable of 3 unanswered", OD_SDO_TIMEOUT, 3, 0, 0, 0, OD_SDO_TIMEOUT, BLEIBT,
         0, 0, 0, 0, 0},
    };
    tMCSD& k = atMCSD[0];
    AchsData& a = atA[0];
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // Each case starts from one state with sub-step 0, cleared statuses and its own request
        // bytes, and makes exactly one call.
        k.lAktionUndKommunikationStatus = f.zustand;
        k.lAktionUndKommunikationStatusGespeichert = BLEIBT;
        k.lSDOSubStep = 0;
        a.lStatus = 0;
        a.sKVLStatus = 0;
        a.bKVLFehler = 0;
        a.bKVLMacheZuruecksetzenFreigabe = f.aus;
        a.bKVLMacheResetLeistungsteil = f.reset;
        a.bKVLMacheFreigabe = f.freigabe;
        a.bKVLSollGestopptWerden = f.stopp;
        orbiDyn_Zustandsmaschine(k, a);
        // Example: in OD_FREIGABE with disable 1 and enable 1 the call moves to
        // OD_FREIGABE_ZURUECK, saves OD_FREIGABE and leaves both bytes at 1 until the disable is
        // done.
        EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), f.danach);
        EXPECT_EQ(k.lAktionUndKommunikationStatusGespeichert.load(), f.gesichert);
        // Status 39 is the answer to a disable of 1 or 2 in the initialised and fault-wait states;
        // a disable of 3 there is dropped with status 0.
        EXPECT_EQ(a.lStatus.load(), f.status);
        EXPECT_EQ(a.bKVLMacheZuruecksetzenFreigabe.load(), f.ausDanach);
        EXPECT_EQ(a.bKVLMacheResetLeistungsteil.load(), f.resetDanach);
        EXPECT_EQ(a.bKVLMacheFreigabe.load(), f.freigabeDanach);
        EXPECT_EQ(a.bKVLSollGestopptWerden.load(), f.stoppDanach);
    }
}

// The parameter and ramp lists: the two ramp entries only where the encoder
// increments convert them, the closing 0x3000 := 5 in the parameter list and
// the list during a move.
TEST(OrbiDynListen, TheRampEntriesStandOnlyWithEncoderIncrements) {
    struct Fall {
        const char* name;
        int32_t (*lade)(tMCSD&, AchsData&);
        int32_t inkremente;
        std::vector<uint16_t> objekte;
    };
    const Fall faelle[] = {
        {"parameters", orbiDyn_LadeAchsParameter, 4096, {0x3056, 0x3055, 0x3911, 0x3340, 0x3342, 0x3000}},
        {"parameters without increments", orbiDyn_LadeAchsParameter, 0, {0x3056, 0x3055, 0x3911, 0x3000}},
        {"ramps", orbiDyn_LadeRampen, 4096, {0x3340, 0x3342}},
        {"ramps without increments", orbiDyn_LadeRampen, 0, {}},
        {"ramps during a move", orbiDyn_LadeRampenBeimFahren, 4096, {0x3340, 0x3342, 0x3000}},
        {"ramps during a move without increments", orbiDyn_LadeRampenBeimFahren, 0, {0x3000}},
    };
    // Static storage gives zero-initialised records that keep their fields from one case to the
    // next except those set below.
    static tMCSD k;
    static AchsData a;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        a.lInkrementeProUmdrehung = f.inkremente;
        a.lKVLBeschleunigung = 2048;
        // List position 3 and sub-step 1 are preset so that each loader is seen resetting both to
        // 0.
        k.lSDOListenPosition = 3;
        k.lSDOSubStep = 1;
        EXPECT_EQ(f.lade(k, a), 0);
        EXPECT_EQ(k.lSDOListenPosition, 0);
        EXPECT_EQ(k.lSDOSubStep.load(), 0);
        ASSERT_EQ(k.lSDOListenAnzahl, static_cast<int32_t>(f.objekte.size()));
        for (size_t i = 0; i < f.objekte.size(); ++i) {
            EXPECT_EQ(k.atSDOListe[i].wIndex, f.objekte[i]) << i;
            const uint16_t o = f.objekte[i];
            // A ramp: 2048 x 60000 / 4096.
            const uint32_t wert = o == 0x3000 ? 5u : o == 0x3340 || o == 0x3342 ? 30000u : k.atSDOListe[i].lWert;
            EXPECT_EQ(k.atSDOListe[i].lWert, wert) << i;
        }
    }
}

}  // namespace
