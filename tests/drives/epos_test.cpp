// EPOS drive module against a simulated EPOS2 on node 1, on the simulated bus
// in simulation mode: the axis layer's command bytes in, lStatus answers out.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "axes/axis_record.h"
#include "can/driver.h"
#include "can/node_cycle.h"
#include "can/node_record.h"
#include "can/receive.h"
#include "can/routing.h"
#include "can/supervision.h"
#include "can/transmit.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "runtime/cycle.h"
#include "core/errors.h"
#include "core/history.h"
#include "runtime/operating_mode.h"
#include "core/process_image.h"
#include "core/texts.h"
#include "drives/cia402/epos.h"
#include "drives/cia402/frame.h"
#include "drives/cia402/modules.h"
#include "drives/cia402/parsers.h"
#include "drives/cia402/skarnavel.h"
#include "platform/can_chip.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "sim/can_bus.h"
#include "sim/cia402_drive.h"
#include "support/sim_wait.h"
#include "drive_module_fixture.h"

namespace {

class EposTest : public AntriebsModulTest {
protected:
    void SetUp() override {
        AntriebsModulTest::SetUp();
        if (HasFatalFailure()) return;
        AchsData& a = AchseAufKnoten1(EPOS_ANTRIEBSTYP);
        a.fSkalierung = 100.0f;
        a.fBeschleunigung = 50.0f;
        a.fBeschleunigungAktuell = 50.0f;
        a.lGeschwindigkeit = 20000;
        CanSetzeRoutingTyp22(1);
        CanSetzeRoutingSdo(1);

        antrieb = std::make_unique<SimCia402Antriebssim>(1, EposPersoenlichkeit(true));
        Sleep(400);  // boot-up
    }

    void TearDown() override {
        antrieb.reset();
        BusBeenden();
        AchsData& a = AchseZuruecksetzen();
        for (auto* b : {&a.bKVLMacheFreigabe, &a.bKVLMacheZuruecksetzenFreigabe, &a.bKVLMacheResetLeistungsteil,
                        &a.bKVLStarteAchse, &a.bKVLNeueRampen})
            *b = 0;
        a.bKVLSollGestopptWerden = 0;
        a.bKVLMacheReferenzfahrt = 0;
        Ausgaenge[256] = 0;
        BereichZurueck();
    }

    static bool WarteAufStatus(int32_t status, int ms = 3000) {
        return WarteAuf([status] { return atA[0].lStatus.load() == status; }, ms);
    }

    // Identify and check: the axis reports the drive present.
    static void IdentifizierenUndPruefen() {
        AchsData& a = atA[0];
        a.bKVLStarteHoleSlaveDeviceType = 1;
        ASSERT_TRUE(WarteAuf([&] { return a.bKVLStarteHoleSlaveDeviceType.load() == 0; }, 5000));
        a.bKVLPruefeObSlaveDa = 1;
        ASSERT_TRUE(WarteAufStatus(ANTW_ACHSE_VORHANDEN));
    }

    // Identify, check and initialise: axis state 6, node state 13.
    void Initialisieren() {
        AchsData& a = atA[0];
        ASSERT_NO_FATAL_FAILURE(IdentifizierenUndPruefen());
        EXPECT_EQ(Zustand(), EPOS_ERKANNT);
        a.bKVLStarteInitialisierung = 1;
        ASSERT_TRUE(WarteAufStatus(ANTW_INITIALISIERT, 10000)) << "node state " << Zustand();
        EXPECT_EQ(Zustand(), EPOS_INITIALISIERT);
    }

    void Einschalten() {
        atA[0].bKVLMacheFreigabe = 1;
        ASSERT_TRUE(WarteAufStatus(ANTW_EINGESCHALTET)) << "node state " << Zustand();
        EXPECT_EQ(Zustand(), EPOS_EINGESCHALTET);
        EXPECT_EQ(atA[0].bKVLMacheFreigabe.load(), 0);
    }

    void FahreNach(int32_t ziel, int32_t drehzahl) {
        atA[0].lZielPosition = ziel;
        atA[0].lKVLAktuellFrequenz = drehzahl;
        atA[0].bKVLStarteAchse = 1;
    }

    std::unique_ptr<SimCia402Antriebssim> antrieb;
};

TEST_F(EposTest, IdentifiziertPrueftUndKonfiguriertDenAntrieb) {
    Initialisieren();
    const tMCSD& k = atMCSD[0];
    EXPECT_STREQ(k.acDeviceName, "EPOS2");
    EXPECT_EQ(k.lVendorID, 251u);
    // COB-IDs and mapping as written.
    EXPECT_EQ(antrieb->Wert(0x1800, 1), 0x40000181u);
    EXPECT_EQ(antrieb->Wert(0x1402, 1), 0xC0000401u);
    EXPECT_EQ(antrieb->Wert(0x1403, 1), 0x40000501u);
    EXPECT_EQ(antrieb->Wert(0x1A00, 0), 3u);
    EXPECT_EQ(antrieb->Wert(0x1A00, 2), 0x20710110u);
    EXPECT_EQ(antrieb->Wert(0x1601, 2), 0x60810020u);
    EXPECT_EQ(antrieb->Wert(0x1603, 1), 0x20780110u);
    EXPECT_EQ(antrieb->Wert(0x607D, 1), 0x80000000u);
    EXPECT_EQ(antrieb->Zustand(), NmtZustand::Operational);
    // Encoder increments: 500 pulses x 4 into parameter word 25.
    EXPECT_FLOAT_EQ(Lade(HoleAntriebsParameterBlock(0)->fP[25]), 2000.0f);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

TEST_F(EposTest, FremderHerstellerWirdMit109Abgelehnt) {
    antrieb->WertSetzen(0x1018, 1, 252);
    AchsData& a = atA[0];
    ASSERT_NO_FATAL_FAILURE(IdentifizierenUndPruefen());
    a.bKVLStarteInitialisierung = 1;
    Sleep(50);
    EXPECT_EQ(Fehlernummer.load(), 109);
    EXPECT_EQ(lFehlerKnoten.load(), 1);
    EXPECT_EQ(Zustand(), EPOS_GRUNDSTELLUNG);
    EXPECT_EQ(a.lStatus.load(), ANTW_ACHSE_VORHANDEN);
}

// An SDO of the initialisation that the drive aborts or leaves unanswered:
// the mapping list and the encoder read (node state 11) each end in their
// fault state with the object named, and the node does not hang. The
// mapping list ends in 39/40 for a time-out too (the previous entry's
// confirmation maps to 302); from 40 a power-stage reset does not report
// the node ready, only a new check leads on.
TEST_F(EposTest, InitialisierungsSdoMitAbbruchOderOhneAntwortEndetImFehlerzustand) {
    struct tFall {
        const char* name;
        uint16_t index;
        uint8_t sub;
        bool abbruch;          // abort, else no answer
        int32_t endzustand;    // node state at the end
        int32_t fehlernummer;  // 0: any abort number (not 301)
    };
    const tFall faelle[] = {
        {"mapping list, no answer", 0x1A00, 2, false, EPOS_INIT_SDO_FEHLER, 302},
        {"mapping list, abort", 0x1A00, 2, true, EPOS_INIT_SDO_FEHLER, 0},
        {"encoder read, no answer", 0x2210, 1, false, EPOS_SDO_TIMEOUT, FEHLER_SDO_TIMEOUT},
        {"encoder read, abort", 0x2210, 1, true, EPOS_SDO_FEHLER, 0},
    };
    for (const tFall& f : faelle) {
        SCOPED_TRACE(f.name);
        FehlerZustandLoeschen();
        antrieb.reset();
        antrieb = std::make_unique<SimCia402Antriebssim>(1, EposPersoenlichkeit(true));
        Sleep(400);  // boot-up
        atMCSD[0].lAktionUndKommunikationStatus = EPOS_GRUNDSTELLUNG;
        atMCSD[0].lSDOSubStep = 0;
        atA[0].lStatus = 0;
        if (f.abbruch) {
            antrieb->SdoAbortSetzen(f.index, f.sub, 0x06090011);
        } else {
            antrieb->SdoKeineAntwortSetzen(f.index, f.sub, true);
        }
        AchsData& a = atA[0];
        ASSERT_NO_FATAL_FAILURE(IdentifizierenUndPruefen());
        a.bKVLStarteInitialisierung = 1;
        EXPECT_TRUE(WarteAuf([&] { return Zustand() == f.endzustand; }, 10000)) << "node state " << Zustand();
        EXPECT_EQ(a.lStatus.load(), ANTW_STOERUNG);
        EXPECT_EQ(lFehlerKnoten.load(), 1);
        EXPECT_EQ(atMCSD[0].wSDOIndex, f.index);
        if (f.fehlernummer != 0) {
            EXPECT_EQ(Fehlernummer.load(), f.fehlernummer);
        } else {
            EXPECT_NE(Fehlernummer.load(), 0);
            EXPECT_NE(Fehlernummer.load(), FEHLER_SDO_TIMEOUT);
        }
        if (f.endzustand != EPOS_INIT_SDO_FEHLER) continue;

        // The unfinished mapping: a reset is not taken, a check is.
        a.bKVLMacheResetLeistungsteil = 1;
        Sleep(1500);
        EXPECT_EQ(Zustand(), EPOS_INIT_SDO_FEHLER);
        EXPECT_EQ(a.lStatus.load(), ANTW_STOERUNG);
        a.bKVLMacheResetLeistungsteil = 0;
        a.bKVLPruefeObSlaveDa = 1;
        EXPECT_TRUE(WarteAufStatus(ANTW_ACHSE_VORHANDEN)) << "node state " << Zustand();
        EXPECT_EQ(Zustand(), EPOS_ERKANNT);
    }
}

// New axis parameters while the drive reported no encoder increments: the
// acceleration list has no divisor, is refused with 347 naming the encoder
// object, and the drive keeps its accelerations.
TEST_F(EposTest, ParameterlisteOhneGeberInkrementeWirdMit347Abgelehnt) {
    Initialisieren();
    AchsData& a = atA[0];
    const uint64_t beschleunigung = antrieb->Wert(0x6083, 0);
    const uint64_t quickStop = antrieb->Wert(0x6085, 0);
    a.lInkrementeProUmdrehung = 0;
    a.fBeschleunigungAktuell = 80.0f;
    a.bKVLNeueAchsparameter = 1;
    ASSERT_TRUE(WarteAuf([&] { return a.bKVLNeueAchsparameter.load() == 0; }, 1000));
    Sleep(100);
    EXPECT_EQ(Fehlernummer.load(), FEHLER_AP_WERT_ZU_KLEIN);
    EXPECT_EQ(lFehlerKnoten.load(), 1);
    char text[256];
    HoleFehlermeldungstext(text, sizeof(text));
    EXPECT_EQ(std::string(text), "A1 : AP value too low KONr=0x2210 value=0x0");
    EXPECT_EQ(antrieb->Wert(0x6083, 0), beschleunigung);
    EXPECT_EQ(antrieb->Wert(0x6085, 0), quickStop);
    EXPECT_EQ(Zustand(), EPOS_INITIALISIERT);
}

TEST_F(EposTest, FreigabeReferenzpunktUndFahrt) {
    Initialisieren();
    Einschalten();
    EXPECT_EQ(antrieb->Zustand402(), SimCia402Antriebssim::Geraetezustand::Freigegeben);

    // Set home: method 35, set-home position 5.0 x 100 increments, offset 0.
    atA[0].fReferenzSetzPosition = 5.0f;
    atA[0].bKVLMacheReferenzfahrt = 2;
    ASSERT_TRUE(WarteAufStatus(ANTW_REFERENZFAHRT_BEENDET)) << "node state " << Zustand();
    EXPECT_EQ(antrieb->Wert(0x6098, 0), 35u);
    EXPECT_EQ(antrieb->Wert(0x2081, 0), 500u);
    EXPECT_EQ(antrieb->Position(), 500);
    EXPECT_EQ(Zustand(), EPOS_EINGESCHALTET);
    // Homing speed: 20000 inc/s x 60 / 2000 increments per revolution.
    EXPECT_EQ(atA[0].lKVLAktuellFrequenz.load(), 600);

    // 3000 rpm = 100000 inc/s: 10000 increments take about 100 ms.
    FahreNach(10500, 3000);
    ASSERT_TRUE(WarteAufStatus(ANTW_LAEUFT, 500));
    ASSERT_TRUE(WarteAufStatus(ANTW_ZIEL_ERREICHT, 2000));
    Sleep(1);  // the state follows on the next call
    EXPECT_EQ(Zustand(), EPOS_EINGESCHALTET);
    Sleep(30);  // a few SYNC periods for the position PDO
    EXPECT_EQ(atA[0].lKVLIstPosition.load(), 10500);
    EXPECT_EQ(antrieb->Position(), 10500);
}

// With the fault bit clear the enable goes straight to the step that sends
// controlword 6 and waits for ready to switch on: 6 goes out once, then 7
// and 0x0F.
TEST_F(EposTest, FreigabeOhneFehlerSendetControlwort6Einmal) {
    Initialisieren();
    Sleep(10);  // the initialisation's last controlword 6 leaves the bus
    SimBus().MitschnittLeeren();
    SimBus().MitschnittStarten(100000);
    Einschalten();
    std::vector<uint16_t> controlwoerter;
    for (const SimBusEintrag& e : SimBus().Mitschnitt())
        if (e.vomController && e.telegramm.id == 0x201)
            controlwoerter.push_back(static_cast<uint16_t>(e.telegramm.daten[0] | e.telegramm.daten[1] << 8));
    SimBus().MitschnittStarten(0);
    EXPECT_EQ(controlwoerter, (std::vector<uint16_t>{0x06, 0x07, 0x0F}));
}

// A transmit object stays pending while nobody acknowledges its frame (no
// drive on the bus). The EPOS senders do not remember the node's key for a
// fresh object, so the node's next frame takes another free object; a
// sender that remembers it (Skarnavel) is refused until the first has left.
TEST_F(EposTest, RpdoSenderNehmenBeiBelegtemObjektEinFreies) {
    antrieb.reset();
    struct Fall {
        const char* name;
        int (*senden)();
        int zweites;      // result of the second frame
        bool gemerkt;     // the node's key remembered for an object
    };
    const Fall faelle[] = {
        {"EPOS RPDO1", [] { return EPOS_SendeControlword(0, 6, 1); }, 0, false},
        {"EPOS RPDO2", [] { return EPOS_SendeFahrauftrag(atA[0]); }, 0, false},
        {"EPOS RPDO4", [] { return EPOS_SendeDigitaleAusgaenge(0); }, 0, false},
        {"Skarnavel RPDO1", [] { return Skarnavel_SendeControlword(0, 0x8006, 1); }, 1, true},
    };
    const uint8_t* schluessel = atMCSD[0].acArbitration;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        SimBus().Zuruecksetzen();
        Can82527Reset();
        ASSERT_EQ(CanMasterStarten(), 0);
        EXPECT_EQ(f.senden(), 0);
        EXPECT_EQ(f.senden(), f.zweites);
        EXPECT_EQ(CanSucheSendeObjekt(schluessel[0], schluessel[1]) >= 0, f.gemerkt);
    }
}

TEST_F(EposTest, HaltStopptDieFahrt) {
    Initialisieren();
    Einschalten();
    FahreNach(1000000, 300);  // 10000 inc/s: 100 s
    ASSERT_TRUE(WarteAufStatus(ANTW_LAEUFT, 500));
    Sleep(100);
    atA[0].bKVLSollGestopptWerden = 1;
    ASSERT_TRUE(WarteAufStatus(ANTW_GESTOPPT, 500));
    EXPECT_EQ(Zustand(), EPOS_EINGESCHALTET);
    EXPECT_EQ(antrieb->Zustand402(), SimCia402Antriebssim::Geraetezustand::Freigegeben);
    const int32_t halt = antrieb->Position();
    EXPECT_GT(halt, 0);
    EXPECT_LT(halt, 1000000);
    Sleep(50);
    EXPECT_EQ(antrieb->Position(), halt);
}

TEST_F(EposTest, SchnellhaltEndetImZustandInitialisiert) {
    Initialisieren();
    Einschalten();
    FahreNach(1000000, 300);
    ASSERT_TRUE(WarteAufStatus(ANTW_LAEUFT, 500));
    atA[0].bKVLSollGestopptWerden = 5;
    ASSERT_TRUE(WarteAufStatus(ANTW_GESTOPPT, 500));
    EXPECT_EQ(Zustand(), EPOS_INITIALISIERT);
    Sleep(5);
    EXPECT_EQ(antrieb->Zustand402(), SimCia402Antriebssim::Geraetezustand::Bereit);
    // The drive went through quick stop active and switch on disabled.
    EXPECT_EQ(atA[0].lKVLControlwort.load(), 6u);
}

TEST_F(EposTest, AntriebsfehlerWirdAusgelesenUndZurueckgesetzt) {
    Initialisieren();
    Einschalten();
    antrieb->FehlerAusloesen(0x8611);
    ASSERT_TRUE(WarteAufStatus(ANTW_STOERUNG, 3000));
    EXPECT_EQ(Zustand(), EPOS_FEHLER);
    EXPECT_EQ(Fehlernummer.load(), EPOS_FEHLERNUMMER);
    EXPECT_EQ(lFehlerKnoten.load(), 1);
    EXPECT_EQ(atA[0].cErrorcode.load(), 0x8611);
    EXPECT_EQ(atA[0].sEmergencyErrorCode.load(), 0x8611);
    char text[256];
    HoleFehlermeldungstext(text, sizeof(text));
    const std::string zeile(text);
    EXPECT_EQ(zeile, "A1 : 8611hex - Following Error");

    atA[0].bKVLMacheResetLeistungsteil = 1;
    ASSERT_TRUE(WarteAufStatus(ANTW_RESET_LEISTUNGSTEIL_OK, 3000));
    EXPECT_EQ(Zustand(), EPOS_INITIALISIERT);
    EXPECT_EQ(atA[0].bKVLFehler.load(), 0);
    Einschalten();
}

TEST_F(EposTest, AntriebsfehlerBleibtBeiSlaveStartInDerAchse) {
    Initialisieren();
    Einschalten();
    bAntriebsfehlerInAchse = 1;
    antrieb->FehlerAusloesen(0xFF07);
    ASSERT_TRUE(WarteAufStatus(ANTW_STOERUNG, 3000));
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_EQ(atA[0].lKVLFehlerNummer.load(), 0xFF07);
}

TEST_F(EposTest, OhnePositionsPdoFolgt305) {
    Initialisieren();
    Einschalten();
    SimBus().Verwerfen(0x281, 1000000);
    ASSERT_TRUE(WarteAufStatus(ANTW_STOERUNG, 5000));
    EXPECT_EQ(Fehlernummer.load(), FEHLER_SYNC_TIMEOUT);
    EXPECT_EQ(Zustand(), EPOS_SYNC_TIMEOUT);
    EXPECT_EQ(atA[0].bKVLSyncTimeout.load(), 1);
    // It fired after two to three seconds without position PDO.
    EXPECT_GE(gTakte, 400 + 2000);
}

TEST_F(EposTest, AusgaengeErreichenDenAntrieb) {
    Initialisieren();
    Ausgaenge[256] = 0x1234;
    // A busy transmit path refuses; the output flush tries again later.
    ASSERT_TRUE(WarteAuf([] { return EPOS_SendeDigitaleAusgaenge(0) == 0; }, 20));
    Sleep(5);
    // Byte 0 of the frame carries the high byte of the axis's output word.
    EXPECT_EQ(antrieb->DigitaleAusgaenge(), 0x3412);
    EXPECT_EQ(EPOS_SendeDigitaleAusgaenge(16), 1);
}

TEST_F(EposTest, AbschaltenImZustandInitialisiertAntwortetSofort) {
    Initialisieren();
    for (uint8_t wert : {uint8_t{1}, uint8_t{2}}) {
        atA[0].lStatus = 6;
        atA[0].bKVLMacheZuruecksetzenFreigabe = wert;
        Sleep(1);
        EXPECT_EQ(atA[0].lStatus.load(), ANTW_DISABLED) << int(wert);
        EXPECT_EQ(atA[0].bKVLMacheZuruecksetzenFreigabe.load(), 0);
    }
}

// A disable of the enabled drive goes through node state 16: controlword 6,
// the wait for "ready to switch on", then the answer of the request's value
// (1 disabled, 2 measuring mode activated; any other value none) in node
// state 13.
TEST_F(EposTest, AbschaltenAusEingeschaltetUeberZustand16) {
    Initialisieren();
    const struct {
        uint8_t wert;
        int32_t antwort;
    } faelle[] = {{1, ANTW_DISABLED}, {2, ANTW_MESSMODE_AKTIVIERT}, {3, ANTW_EINGESCHALTET}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(int(f.wert));
        Einschalten();
        atA[0].bKVLMacheZuruecksetzenFreigabe = f.wert;
        ASSERT_TRUE(WarteAuf([] { return Zustand() == EPOS_INITIALISIERT; }, 3000)) << "node state " << Zustand();
        EXPECT_EQ(atA[0].lStatus.load(), f.antwort);
        EXPECT_EQ(atA[0].bKVLMacheZuruecksetzenFreigabe.load(), 0);
        EXPECT_EQ(atA[0].lKVLControlwort.load(), 6u);
        Sleep(5);
        EXPECT_EQ(antrieb->Zustand402(), SimCia402Antriebssim::Geraetezustand::Bereit);
    }
}

// A fault seen in a motion state sends the node to state 29 at the start of
// the call, while the sub-step of the call still runs: a state that the
// sub-step sets (its end, a time-out) holds, and the fault is taken from
// there on the next call.
TEST_F(EposTest, EinFehlerImFahrzustandWeichtDemZustandDesTeilschritts) {
    Initialisieren();
    Einschalten();
    const struct {
        const char* name;
        int32_t zustand, subStep, zeit;
        uint16_t statuswort;
        uint8_t modus;
        int32_t danach, antwort;
    } faelle[] = {
        {"homing done", EPOS_REFERENZFAHRT, 7, 50, 0x0008, 1, EPOS_EINGESCHALTET, ANTW_REFERENZFAHRT_BEENDET},
        {"homing mode not confirmed", EPOS_REFERENZFAHRT, 1, 0, 0x0008, 1, EPOS_KOMM_TIMEOUT_ERKANNT,
         ANTW_EINGESCHALTET},
        {"homing waits", EPOS_REFERENZFAHRT, 3, 0, 0x0008, 6, EPOS_FEHLER_ERKANNT, ANTW_EINGESCHALTET},
        {"homing stopped", EPOS_STOPPE_REFERENZFAHRT, 2, 0, 0x0008, 6, EPOS_EINGESCHALTET,
         ANTW_REFERENZFAHRT_GESTOPPT},
        {"target reached", EPOS_MOVE, 7, 0, 0x042F, 1, EPOS_POSITION_ERREICHT, ANTW_EINGESCHALTET},
        {"mode not confirmed", EPOS_MOVE, 1, 0, 0x0008, 6, EPOS_KOMM_TIMEOUT_ERKANNT, ANTW_EINGESCHALTET},
        {"move waits", EPOS_MOVE, 4, 0, 0x0008, 1, EPOS_FEHLER_ERKANNT, ANTW_EINGESCHALTET},
        {"stop done", EPOS_STOPPE_ACHSE, 2, 0, 0x0008, 1, EPOS_EINGESCHALTET, ANTW_GESTOPPT},
        {"stop waits", EPOS_STOPPE_ACHSE, 1, 0, 0x0008, 1, EPOS_FEHLER_ERKANNT, ANTW_EINGESCHALTET},
        {"position reached ends", EPOS_POSITION_ERREICHT, 2, 0, 0x0008, 1, EPOS_EINGESCHALTET, ANTW_EINGESCHALTET},
        {"position reached waits", EPOS_POSITION_ERREICHT, 1, 0, 0x1008, 1, EPOS_FEHLER_ERKANNT,
         ANTW_EINGESCHALTET},
    };
    tMCSD& k = atMCSD[0];
    AchsData& a = atA[0];
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        k.lAktionUndKommunikationStatus = f.zustand;
        k.lSDOSubStep = f.subStep;
        k.lSchrittTimeout = f.zeit;
        a.sKVLStatus = f.statuswort;
        a.bKVLModesOfOperation = f.modus;
        a.bKVLFehler = 0x08;
        a.lStatus = ANTW_EINGESCHALTET;
        EPOS_Zustandsmaschine(k, a);
        EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), f.danach);
        EXPECT_EQ(a.lStatus.load(), f.antwort);
        // Back to the enabled drive at rest; the frames of the call leave.
        k.lAktionUndKommunikationStatus = EPOS_EINGESCHALTET;
        k.lSDOSubStep = 0;
        a.bKVLFehler = 0;
        a.sKVLStatus = 0;
        Sleep(5);
    }
}

// New axis parameters leave a pending ramp request for a move alone while
// the drive is disabled and drop it while it is enabled.
TEST_F(EposTest, NeueParameterLoeschenDieRampenBeimFahrenNurImEingeschaltetenZustand) {
    Initialisieren();
    AchsData& a = atA[0];
    for (const bool eingeschaltet : {false, true}) {
        SCOPED_TRACE(eingeschaltet ? "enabled" : "initialised");
        if (eingeschaltet) Einschalten();
        const int32_t ruhe = Zustand();
        a.bKVLNeueRampenBeimFahren = 1;
        a.bKVLNeueAchsparameter = 1;
        Sleep(1);
        EXPECT_EQ(a.bKVLNeueAchsparameter.load(), 0);
        EXPECT_EQ(a.bKVLNeueRampenBeimFahren.load(), eingeschaltet ? 0 : 1);
        ASSERT_TRUE(WarteAuf([ruhe] { return Zustand() == ruhe; }, 1000)) << "node state " << Zustand();
    }
    a.bKVLNeueRampenBeimFahren = 0;
}

// The statusword PDO: statusword, mode display, the flags of the axis record
// and the digital inputs (bytes 2 and 3) as the axis's input word; the
// position PDO: the actual position. A route index without an axis record, or
// no frame, changes nothing.
TEST(EposParser, StatuswortEingaengeUndPosition) {
    AchsData& a = atA[2];
    const uint16_t eingaengeVorher = Eingaenge[256 + 4 * 2].load();
    tCanEmpfangsTelegramm t{};
    const uint8_t daten[8] = {0x37, 0x86, 0x03, 0xA5, 0x06, 0x00, 0x00, 0x00};
    for (int i = 0; i < 8; ++i) t.acDaten[i] = daten[i];
    EPOS_TPDO1Empfangen(2, &t);
    EXPECT_EQ(a.sKVLStatus.load(), 0x8637);
    EXPECT_EQ(a.bKVLModesOfOperation.load(), 6);
    EXPECT_EQ(a.bKVLInPosition.load(), 0x04);
    EXPECT_EQ(a.bKVLFehler.load(), 0);
    EXPECT_EQ(a.bKVLAntriebReferenziert.load(), 0x80);
    EXPECT_EQ(a.bKVLEndschalterPositiv.load(), 0x02);
    EXPECT_EQ(a.bKVLEndschalterNegativ.load(), 0x01);
    EXPECT_EQ(Eingaenge[256 + 4 * 2].load(), 0xA503);
    EPOS_TPDO1Empfangen(ANZAHL_ACHS_RECORDS, &t);
    EPOS_TPDO1Empfangen(2, nullptr);

    tCanEmpfangsTelegramm p{};
    const uint8_t position[4] = {0x78, 0x56, 0x34, 0x12};
    for (int i = 0; i < 4; ++i) p.acDaten[i] = position[i];
    a.cKVLSyncZaehler = 2;
    a.bKVLNeueIstPosition = 0;
    EPOS_TPDO2Empfangen(2, &p);
    EXPECT_EQ(a.lKVLIstPosition.load(), 0x12345678);
    EXPECT_EQ(a.cKVLSyncZaehler.load(), 0);
    EXPECT_EQ(a.bKVLNeueIstPosition.load(), 1);
    a.cKVLSyncZaehler = 2;
    EPOS_TPDO2Empfangen(ANZAHL_ACHS_RECORDS, &p);
    EPOS_TPDO2Empfangen(2, nullptr);
    EXPECT_EQ(a.cKVLSyncZaehler.load(), 2);

    a.sKVLStatus = 0;
    a.bKVLModesOfOperation = 0;
    a.bKVLInPosition = 0;
    a.bKVLAntriebReferenziert = 0;
    a.bKVLEndschalterPositiv = 0;
    a.bKVLEndschalterNegativ = 0;
    a.lKVLIstPosition = 0;
    a.cKVLSyncZaehler = 0;
    a.bKVLNeueIstPosition = 0;
    Eingaenge[256 + 4 * 2] = eingaengeVorher;
}

// The wait for "ready to switch on" of the disable (node state 16, sub-step
// 1): the statusword goes on to sub-step 2 while answer time is left; at the
// end of the answer time the node goes to the communication time-out, even
// when the statusword shows the answer in that call.
TEST(EposAbschalten, AntwortWartenEndetMitDerZeitImKommunikationsTimeout) {
    tMCSD& k = atMCSD[3];
    AchsData& a = atA[3];
    for (const int32_t zeit : {1, 0}) {
        SCOPED_TRACE(zeit);
        k.lAktionUndKommunikationStatus = EPOS_ZURUECKSETZEN_FREIGABE;
        k.lSDOSubStep = 1;
        k.lSchrittTimeout = zeit;
        a.bKVLFehler = 0;
        a.bKVLMacheZuruecksetzenFreigabe = 1;
        a.sKVLStatus = 0x0021;
        EPOS_Zustandsmaschine(k, a);
        if (zeit > 0) {
            EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), EPOS_ZURUECKSETZEN_FREIGABE);
            EXPECT_EQ(k.lSDOSubStep.load(), 2);
        } else {
            EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), EPOS_KOMM_TIMEOUT_ERKANNT);
            EXPECT_EQ(k.lSDOSubStep.load(), 0);
        }
    }
    k.lAktionUndKommunikationStatus = 0;
    k.lSDOSubStep = 0;
    k.lSchrittTimeout = 0;
    a.bKVLMacheZuruecksetzenFreigabe = 0;
    a.sKVLStatus = 0;
}

// The home position of the set-home list (0x2081) is the float product of
// the set-home position and the scaling, converted to i32 (saturated).
TEST(EposListen, ReferenzpunktIstDasFloatProdukt) {
    tMCSD& k = atMCSD[3];
    AchsData& a = atA[3];
    const float punktVorher = a.fReferenzSetzPosition.load();
    const float skalierungVorher = a.fSkalierung.load();
    const struct {
        float punkt, skalierung;
        int32_t inkremente;
    } faelle[] = {
        {0.7f, 10.0f, 7}, {-0.7f, 10.0f, -7}, {5.0f, 100.0f, 500}, {0.1f, 3.0f, 0}, {3.0e9f, 1.0f, INT32_MAX},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.punkt);
        a.fReferenzSetzPosition = f.punkt;
        a.fSkalierung = f.skalierung;
        EPOS_LadeReferenzpunktSetzen(k, a);
        ASSERT_EQ(k.lSDOListenAnzahl, 3);
        EXPECT_EQ(k.atSDOListe[1].wIndex, 0x2081);
        EXPECT_EQ(static_cast<int32_t>(k.atSDOListe[1].lWert), f.inkremente);
    }
    a.fReferenzSetzPosition = punktVorher;
    a.fSkalierung = skalierungVorher;
    k.lSDOListenAnzahl = 0;
}

TEST(EposTabellen, ZustandsnamenUndFehlertexte) {
    EXPECT_STREQ(EPOS_ZustandsName(13), "13 IST_INITIALISIERT");
    EXPECT_STREQ(EPOS_ZustandsName(45), "45 QUICKSTOPP_WARTE_BIS_ACHSE_STEHT");
    EXPECT_EQ(EPOS_ZustandsName(46), nullptr);
    EXPECT_EQ(EPOS_ZustandsName(47), nullptr);
    char text[300];
    EXPECT_STREQ(SucheFehlertext(text, EPOS_FehlerTexte, 0x8611, EPOS_ANZAHL_FEHLERTEXTE), "Following Error");
    EXPECT_STREQ(SucheFehlertext(text, EPOS_FehlerTexte, 0x2310, EPOS_ANZAHL_FEHLERTEXTE), "Kurzschlu\xE1 Motor");
    EXPECT_STREQ(SucheFehlertext(text, EPOS_FehlerTexte, 0, EPOS_ANZAHL_FEHLERTEXTE),
                 "keine detaillierte Fehlerinfo");
    EXPECT_STREQ(SucheFehlertext(text, EPOS_FehlerTexte, 0x1234, EPOS_ANZAHL_FEHLERTEXTE),
                 "kein Fehlertext definiert");
    EXPECT_EQ(EPOS_MappingTabelle[29].wIndex, 0x6040);
    EXPECT_EQ(EPOS_MappingTabelle[29].lWert, 0x8006u);
    EXPECT_EQ(EPOS_MappingTabelle[29].cLaenge, 2);
}

}  // namespace
