// The handshake steps of the drive frame shared by the CiA-402 modules: the
// send-and-wait step, the answer wait that ends in a state, the result of a
// single transfer, the fault-reset wait, the enable handshake, the move and
// the power-stage reset of the CiA 402 families, a refused drive-file entry,
// the reports with and without the axis index, the position bytes at an offset, the axis's input word and the
// device-name list, and the state-name lookup of every module. The families'
// own runs are in drive_families_test.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "axes/axis_record.h"
#include "can/node_record.h"
#include "core/errors.h"
#include "core/process_image.h"
#include "drives/cia402/drive_file.h"
#include "drives/cia402/epos.h"
#include "drives/cia402/frame.h"
#include "drives/cia402/node_states.h"
#include "drives/cia402/orbidyn.h"
#include "drives/cia402/qjrt.h"
#include "drives/cia402/skarnavel.h"
#include "drives/cia402/vennaflux.h"
#include "drives/servo/kinotar_s2.h"
#include "drives/servo/linmot.h"

namespace {

enum : int32_t {
    T_FEHLER = 29,
    T_ZEIT = 26,
    T_ABBRUCH = 24,
    T_ARBEIT = 13,
};

class Rahmenschritte : public ::testing::Test {
protected:
    void SetUp() override {
        k.wKnotenId = 5;
        k.lAktionUndKommunikationStatus = T_ARBEIT;
        k.lSDOSubStep = 3;
        k.lSchrittTimeout = 0;
        a.sKVLStatus = 0;
        a.lStatus = 0;
    }
    static inline tMCSD k;
    static inline AchsData a;
};

TEST_F(Rahmenschritte, ASentCommandSetsTheWaitAndTheNextSubStepAnUnsentOneNothing) {
    EXPECT_FALSE(AntriebGesendet(k, false, 100, 4));
    EXPECT_EQ(k.lSDOSubStep.load(), 3);
    EXPECT_EQ(k.lSchrittTimeout, 0);
    EXPECT_TRUE(AntriebGesendet(k, true, 100, 4));
    EXPECT_EQ(k.lSDOSubStep.load(), 4);
    EXPECT_EQ(k.lSchrittTimeout, 100);
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), T_ARBEIT);
}

TEST_F(Rahmenschritte, TheAnswerWaitAllowsItsCountThenEndsInTheTimeOutState) {
    k.lSchrittTimeout = 2;
    EXPECT_TRUE(AntriebAntwortAbwarten(k, T_ZEIT));
    EXPECT_TRUE(AntriebAntwortAbwarten(k, T_ZEIT));
    EXPECT_EQ(k.lSchrittTimeout, 0);
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), T_ARBEIT);
    EXPECT_FALSE(AntriebAntwortAbwarten(k, T_ZEIT));
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), T_ZEIT);
    EXPECT_EQ(k.lSDOSubStep.load(), 0);
}

TEST_F(Rahmenschritte, ASingleTransferEndsWithItsAnswerOrInTheAbortOrTimeOutState) {
    EXPECT_FALSE(AntriebSdoFertig(k, ANTRIEB_SDO_LAEUFT, T_ABBRUCH, T_ZEIT));
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), T_ARBEIT);
    EXPECT_TRUE(AntriebSdoFertig(k, ANTRIEB_SDO_ANTWORT, T_ABBRUCH, T_ZEIT));
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), T_ARBEIT);
    EXPECT_EQ(k.lSDOSubStep.load(), 3);
    EXPECT_FALSE(AntriebSdoFertig(k, ANTRIEB_SDO_ABBRUCH, T_ABBRUCH, T_ZEIT));
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), T_ABBRUCH);
    SetUp();
    EXPECT_FALSE(AntriebSdoFertig(k, ANTRIEB_SDO_ZEIT, T_ABBRUCH, T_ZEIT));
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), T_ZEIT);
    EXPECT_EQ(k.lSDOSubStep.load(), 0);
}

TEST_F(Rahmenschritte, TheFaultResetWaitGoesOnAtSwitchOnDisabledOrAtTheEndOfItsCount) {
    a.sKVLStatus = 0x0248;  // still the fault bit
    k.lSchrittTimeout = 1;
    AntriebFehlerQuittungWarten(k, a, 7, 6);
    EXPECT_EQ(k.lSDOSubStep.load(), 3);
    AntriebFehlerQuittungWarten(k, a, 7, 6);
    EXPECT_EQ(k.lSDOSubStep.load(), 6);
    SetUp();
    a.sKVLStatus = 0x0250;  // switch-on disabled, voltage present
    k.lSchrittTimeout = 1;
    AntriebFehlerQuittungWarten(k, a, 7, 6);
    EXPECT_EQ(k.lSDOSubStep.load(), 7);
    // The timer is tested first: the acknowledge in the call in which the
    // count has run out is too late.
    SetUp();
    a.sKVLStatus = 0x0250;
    k.lSchrittTimeout = 0;
    AntriebFehlerQuittungWarten(k, a, 7, 6);
    EXPECT_EQ(k.lSDOSubStep.load(), 6);
}

// The controlwords a shared CiA 402 handshake sends; `frei` false: no
// transmit object.
std::vector<uint16_t> gesendet;
bool frei = true;
bool CwAufzeichnen(tMCSD&, AchsData&, uint16_t cw) {
    if (frei) gesendet.push_back(cw);
    return frei;
}

TEST_F(Rahmenschritte, TheEnableHandshakeWalksToEnabledAndRestartsOrFailsWhenADelayRunsOut) {
    // The whole run from the first controlword 6 on.
    gesendet.clear();
    a.bKVLMacheFreigabe = 2;
    k.lSDOSubStep = 4;
    frei = false;
    AntriebFreigabeCia402(k, a, CwAufzeichnen, 29, 15);
    EXPECT_EQ(k.lSDOSubStep.load(), 4);  // not queued: the same step again
    frei = true;
    AntriebFreigabeCia402(k, a, CwAufzeichnen, 29, 15);
    EXPECT_EQ(k.lSDOSubStep.load(), 5);
    a.sKVLStatus = 0x0031;  // ready to switch on
    AntriebFreigabeCia402(k, a, CwAufzeichnen, 29, 15);
    AntriebFreigabeCia402(k, a, CwAufzeichnen, 29, 15);
    a.sKVLStatus = 0x0033;  // switched on: 0x0F in the same call
    AntriebFreigabeCia402(k, a, CwAufzeichnen, 29, 15);
    EXPECT_EQ(k.lSDOSubStep.load(), 8);
    EXPECT_EQ(k.lSchrittTimeout, 500);
    a.sKVLStatus = 0x0037;  // operation enabled
    AntriebFreigabeCia402(k, a, CwAufzeichnen, 29, 15);
    EXPECT_EQ(k.lSDOSubStep.load(), 9);
    for (int i = 0; i < 11; ++i) AntriebFreigabeCia402(k, a, CwAufzeichnen, 29, 15);
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), T_ARBEIT);  // the delay of 10 ends in the 12th call
    AntriebFreigabeCia402(k, a, CwAufzeichnen, 29, 15);
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), 15);
    EXPECT_EQ(a.lStatus.load(), ANTW_MESSMODE_DEAKTIVIERT);
    EXPECT_EQ(a.bKVLMacheFreigabe.load(), 0);
    EXPECT_EQ(gesendet, (std::vector<uint16_t>{0x06, 0x07, 0x0F}));

    // A delay that runs out: again from sub-step 0, or with the voltage
    // present (statusword bit 4) the fault state; a drive fault ends it at once.
    for (const uint16_t status : {0x0000, 0x0010}) {
        SetUp();
        a.bKVLMacheFreigabe = 1;
        a.sKVLStatus = status;
        k.lSDOSubStep = 5;
        k.lSchrittTimeout = 1;
        AntriebFreigabeCia402(k, a, CwAufzeichnen, 29, 15);
        AntriebFreigabeCia402(k, a, CwAufzeichnen, 29, 15);
        EXPECT_EQ(k.lSDOSubStep.load(), 5);
        AntriebFreigabeCia402(k, a, CwAufzeichnen, 29, 15);
        EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), status != 0 ? 29 : T_ARBEIT);
        EXPECT_EQ(k.lSDOSubStep.load(), 0);
        EXPECT_EQ(a.bKVLMacheFreigabe.load(), status != 0 ? 0 : 1);
    }
    SetUp();
    a.bKVLMacheFreigabe = 1;
    a.bKVLFehler = 8;
    k.lSDOSubStep = 7;
    AntriebFreigabeCia402(k, a, CwAufzeichnen, 29, 15);
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), 29);
    EXPECT_EQ(a.bKVLMacheFreigabe.load(), 0);
    a.bKVLFehler = 0;
}

int fahrauftraege = 0;
bool FahrauftragZaehlen(const AchsData&) {
    ++fahrauftraege;
    return true;
}

TEST_F(Rahmenschritte, TheMoveRepeatsAnUnacknowledgedSetPointAndSendsANewSpeed) {
    const auto fahrt = [](int n = 1) {
        for (int i = 0; i < n; ++i)
            AntriebFahrtCia402(k, a, CwAufzeichnen, FahrauftragZaehlen, 1000, 41, T_ZEIT, T_FEHLER);
    };
    gesendet.clear();
    fahrauftraege = 0;
    k.lSDOSubStep = 0;
    k.lAnzahlWiederholungen = 0;
    a.bKVLModesOfOperation = 6;
    fahrt();  // controlword 7, the wait for mode display 1
    EXPECT_EQ(k.lSchrittTimeout, 1000);
    a.bKVLModesOfOperation = 1;
    fahrt(2);  // the display, then target and speed: not yet enabled
    EXPECT_EQ(k.lSDOSubStep.load(), 3);
    fahrt();  // controlword 0x0F
    a.sKVLStatus = 0x0027;
    fahrt(2);  // enabled, controlword 0x3F
    EXPECT_EQ(k.lSDOSubStep.load(), 6);
    fahrt(101);  // not acknowledged within 100 calls: 0x0F and the set-point again
    EXPECT_EQ(k.lSDOSubStep.load(), 2);
    EXPECT_EQ(k.lAnzahlWiederholungen, 1);
    fahrt(2);
    a.sKVLStatus = 0x1027;
    fahrt();
    EXPECT_EQ(a.lStatus.load(), ANTW_LAEUFT);
    a.bKVLNeueGeschwindigkeit = 1;
    fahrt(3);  // taken, target and speed, controlword 0x2F
    EXPECT_EQ(a.bKVLNeueGeschwindigkeit.load(), 0);
    fahrt();   // the acknowledge bit still set: waits
    EXPECT_EQ(k.lSDOSubStep.load(), 10);
    a.sKVLStatus = 0x0027;
    fahrt(2);  // bit 12 clear, controlword 0x3F
    a.sKVLStatus = 0x1027;
    fahrt();
    EXPECT_EQ(k.lSDOSubStep.load(), 7);
    a.sKVLStatus = 0x0427;
    fahrt();
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), 41);
    EXPECT_EQ(k.lSDOSubStep.load(), 0);
    EXPECT_EQ(fahrauftraege, 3);
    EXPECT_EQ(gesendet, (std::vector<uint16_t>{0x07, 0x0F, 0x3F, 0x0F, 0x3F, 0x2F, 0x3F}));

    // A mode display that does not change ends in the time-out state.
    SetUp();
    k.lSDOSubStep = 0;
    a.bKVLModesOfOperation = 6;
    fahrt(1001);
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), T_ARBEIT);
    fahrt();
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), T_ZEIT);
    a.bKVLModesOfOperation = 0;
}

// The set-point acknowledge wait (sub-step 6) tests its timer first: the
// acknowledge in the call in which the count has run out is too late, and
// the set-point goes out again.
TEST_F(Rahmenschritte, TheSetPointAcknowledgeWaitTestsItsTimerBeforeTheStatusword) {
    struct Fall {
        int32_t timer;
        uint16_t status;
        int32_t subStep;
        int32_t antwort;
        int32_t timerDanach;
        int32_t wiederholungen;
    };
    for (const Fall& fall : {Fall{1, 0x1027, 7, ANTW_LAEUFT, 1, 0}, Fall{0, 0x1027, 2, 0, 0, 1},
                             Fall{1, 0x0027, 6, 0, 0, 0}, Fall{0, 0x0027, 2, 0, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << "timer " << fall.timer << " status " << fall.status);
        SetUp();
        gesendet.clear();
        k.lSDOSubStep = 6;
        k.lSchrittTimeout = fall.timer;
        k.lAnzahlWiederholungen = 0;
        a.sKVLStatus = fall.status;
        AntriebFahrtCia402(k, a, CwAufzeichnen, FahrauftragZaehlen, 1000, 41, T_ZEIT, T_FEHLER);
        EXPECT_EQ(k.lSDOSubStep.load(), fall.subStep);
        EXPECT_EQ(a.lStatus.load(), fall.antwort);
        EXPECT_EQ(k.lSchrittTimeout, fall.timerDanach);
        EXPECT_EQ(k.lAnzahlWiederholungen, fall.wiederholungen);
        EXPECT_EQ(gesendet, fall.subStep == 2 ? std::vector<uint16_t>{0x0F} : std::vector<uint16_t>{});
    }
}

// The move start's wait for operation enabled (sub-step 4, after controlword
// 0x0F) ends as the enable's waits do: at once on a drive fault, and after a
// delay of 500 in the fault state when the drive has its voltage, else with
// the set-point again from sub-step 2. A drive's own wait between switched on
// and operation enabled comes before the 500.
TEST_F(Rahmenschritte, TheMoveStartsWaitForOperationEnabledEndsOnAFaultOrAHeldDrive) {
    struct Fall {
        const char* name;
        uint16_t status;
        uint8_t fehler;
        int aufrufe;          // calls in sub-step 4
        int32_t zustand;
        int32_t subStep;
        int32_t wiederholungen;
        int32_t wartezeit = 0;  // the drive's own wait
    };
    const Fall faelle[] = {
        {"enabled in time", 0x0037, 0, 1, T_ARBEIT, 5, 0},
        {"a drive fault", 0x0058, 8, 1, T_FEHLER, 0, 0},
        {"held, voltage there: still waiting at the end of the delay", 0x0050, 0, 501, T_ARBEIT, 4, 0},
        {"held, voltage there: the delay has passed", 0x0050, 0, 502, T_FEHLER, 0, 0},
        {"held, no voltage: the set-point again", 0x0040, 0, 502, T_ARBEIT, 2, 1},
        {"a wait of 800, held: still waiting at the end of the wait and 500", 0x0050, 0, 1301, T_ARBEIT, 4, 0, 800},
        {"a wait of 800, held: the wait and 500 have passed", 0x0050, 0, 1302, T_FEHLER, 0, 0, 800},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        SetUp();
        gesendet.clear();
        k.lAnzahlWiederholungen = 0;
        a.bKVLModesOfOperation = 1;
        a.sKVLStatus = 0x0050;
        AntriebFahrtCia402(k, a, CwAufzeichnen, FahrauftragZaehlen, 1000, 41, T_ZEIT, T_FEHLER, f.wartezeit);
        ASSERT_EQ(k.lSDOSubStep.load(), 4);
        EXPECT_EQ(gesendet, std::vector<uint16_t>{0x0F});
        a.sKVLStatus = f.status;
        a.bKVLFehler = f.fehler;
        for (int i = 0; i < f.aufrufe; ++i)
            AntriebFahrtCia402(k, a, CwAufzeichnen, FahrauftragZaehlen, 1000, 41, T_ZEIT, T_FEHLER, f.wartezeit);
        EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), f.zustand);
        EXPECT_EQ(k.lSDOSubStep.load(), f.subStep);
        EXPECT_EQ(k.lAnzahlWiederholungen, f.wiederholungen);
        a.bKVLFehler = 0;
        a.bKVLModesOfOperation = 0;
    }
}

TEST_F(Rahmenschritte, ThePowerStageResetSendsItsFirstControlwordAndGoesOnAtTheEndOfTheFaultCount) {
    gesendet.clear();
    k.lSDOSubStep = 0;
    a.sKVLStatus = 0x0008;  // the fault bit stays
    int aufrufe = 0;
    while (k.lAktionUndKommunikationStatus.load() == T_ARBEIT && aufrufe < 2000) {
        AntriebResetCia402(k, a, CwAufzeichnen, 0x1234, 12);
        ++aufrufe;
    }
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), 12);
    EXPECT_EQ(a.lStatus.load(), ANTW_RESET_LEISTUNGSTEIL_OK);
    EXPECT_EQ(gesendet, (std::vector<uint16_t>{0x1234, 0x06, 0x86, 0x06, 0x06}));
    // 2 sends, the delay of 50 ending in its 52nd call, the send of 0x86,
    // the count of 1000 ending in its 1001st call, 2 sends.
    EXPECT_EQ(aufrufe, 2 + 52 + 1 + 1001 + 2);
}

TEST_F(Rahmenschritte, ARefusedDriveFileEntryIsReportedThroughTheDriveTableAndLeavesNoSentDate) {
    const uint8_t abbruch[8] = {0x80, 0x00, 0x20, 0x00, 0x11, 0x00, 0x09, 0x06};  // 0x06090011
    std::memcpy(k.acSDOAntwort, abbruch, sizeof abbruch);
    k.wSDOIndex = 0x3341;
    std::memcpy(a.acAntriebsDateiDatumAlt, "24:01:02-03:04:05-XYZ", 21);
    a.bKVLLadeAntriebsDatei = 1;
    a.bKVLPruefeObSlaveDa = 1;
    AntriebsDateiAbgelehnt(k, a);
    EXPECT_EQ(Fehlernummer.load(), 335);
    EXPECT_EQ(lFehlerKnoten.load(), 5);
    EXPECT_EQ(a.lStatus.load(), ANTW_STOERUNG);
    EXPECT_EQ(a.bKVLLadeAntriebsDatei.load(), 0);
    EXPECT_EQ(a.bKVLPruefeObSlaveDa.load(), 0);
    char erwartet[sizeof a.acAntriebsDateiDatumAlt] = "JJ:MM:TT-HH:MM:SS";
    EXPECT_EQ(std::memcmp(a.acAntriebsDateiDatumAlt, erwartet, sizeof erwartet), 0);
    Fehlernummer = 0;
    lFehlerKnoten = 0;
}

// An SDO abort names the axis in every family: its acknowledge checks and
// initialises the node of the error's axis.
TEST_F(Rahmenschritte, TheReportsNameTheAxisUnlessTheFamilyLeavesItOut) {
    tAntriebMeldungen m = {22, 23, 24, 25, 38, 39, 26, 27, 34, 33};
    const uint8_t abbruch[8] = {0x80, 0x98, 0x60, 0x00, 0x22, 0x00, 0x00, 0x08};  // 0x08000022
    for (const bool ohneAchse : {false, true}) {
        m.ohneAchse = ohneAchse;
        for (const int32_t erkannt : {22, 24, 38, 26, 34}) {
            SetUp();
            std::memcpy(k.acSDOAntwort, abbruch, sizeof abbruch);
            lFehlerAchse = -7;
            lFehlerKnoten = 0;
            k.lAktionUndKommunikationStatus = erkannt;
            ASSERT_TRUE(AntriebMelden(k, a, m));
            const bool abgebrochen = erkannt == 24 || erkannt == 38;
            EXPECT_EQ(Fehlernummer.load(), abgebrochen ? 371 : erkannt == 22 ? 301 : erkannt == 26 ? 310 : 305)
                << erkannt;
            EXPECT_EQ(lFehlerKnoten.load(), 5);
            EXPECT_EQ(lFehlerAchse.load(), ohneAchse && !abgebrochen ? -7 : 4) << erkannt;
            EXPECT_EQ(a.lStatus.load(), ANTW_STOERUNG);
            EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), erkannt == 34 ? 33 : erkannt + 1);
        }
    }
    Fehlernummer = 0;
    lFehlerAchse = -1;
    lFehlerKnoten = 0;
}

TEST_F(Rahmenschritte, ThePositionIsReadFromItsFirstByte) {
    tCanEmpfangsTelegramm t{};
    const uint8_t daten[8] = {0x11, 0x22, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00};
    for (int i = 0; i < 8; ++i) t.acDaten[i] = daten[i];
    a.cKVLSyncZaehler = 2;
    AntriebPositionEmpfangen(a, t, 2);
    EXPECT_EQ(a.lKVLIstPosition.load(), 0x12345678);
    EXPECT_EQ(a.cKVLSyncZaehler.load(), 0);
    EXPECT_EQ(a.bKVLNeueIstPosition.load(), 1);
}

TEST_F(Rahmenschritte, TheInputWordOfTheAxisTakesTheWholeWordOrOnlyItsLowByte) {
    const uint16_t vorher = Eingaenge[256 + 4 * 3].load();
    AntriebEingangswortSetzen(3, 0xABCD);
    EXPECT_EQ(Eingaenge[268].load(), 0xABCD);
    AntriebEingangsbyteSetzen(3, 0x12);
    EXPECT_EQ(Eingaenge[268].load(), 0xAB12);
    AntriebEingangswortSetzen(1000, 0xFFFF);  // beyond the image: nothing
    AntriebEingangsbyteSetzen(1000, 0xFF);
    Eingaenge[268] = vorher;
}

TEST_F(Rahmenschritte, TheDeviceNameMustBeOneOfTheList) {
    static const char* const NAMEN[] = {"AB-1", "AB-2"};
    std::memset(k.acDeviceName, 0, sizeof(k.acDeviceName));
    std::memcpy(k.acDeviceName, "AB-2", 4);
    EXPECT_TRUE(AntriebNamePasst(k, NAMEN, 2));
    EXPECT_FALSE(AntriebNamePasst(k, NAMEN, 1));
    std::memcpy(k.acDeviceName, "AB-20", 5);
    EXPECT_FALSE(AntriebNamePasst(k, NAMEN, 2));
}

// Every module's state-name lookup: the first and last row of its table, and
// null for a negative state and the first state beyond the table.
TEST(AntriebZustandsNameTest, JedesModulLiefertSeineZeilenUndNullAusserhalb) {
    struct Fall {
        const char* modul;
        const char* (*name)(int32_t);
        int32_t anzahl;
        const char* letzte;
    };
    const Fall faelle[] = {
        {"kinoTAR S2", kinoTARS2_ZustandsName, KINOTARS2_ANZAHL_ZUSTAENDE,
         "99 KINOTARS2_QUICKSTOPP_WARTE_NACH_DISABLED_OB_FEHLER"},
        {"EPOS", EPOS_ZustandsName, EPOS_ANZAHL_ZUSTANDSNAMEN, EPOS_ZustandsNamen[EPOS_ANZAHL_ZUSTANDSNAMEN - 1]},
        {"orbiDYN", orbiDyn_ZustandsName, ORBIDYN_ANZAHL_ZUSTANDSNAMEN,
         orbiDyn_ZustandsNamen[ORBIDYN_ANZAHL_ZUSTANDSNAMEN - 1]},
        {"Skarnavel", Skarnavel_ZustandsName, SKARNAVEL_ANZAHL_ZUSTANDSNAMEN,
         Skarnavel_ZustandsNamen[SKARNAVEL_ANZAHL_ZUSTANDSNAMEN - 1]},
        {"QJRT", QJRT_ZustandsName, QJRT_ANZAHL_ZUSTANDSNAMEN, QJRT_ZustandsNamen[QJRT_ANZAHL_ZUSTANDSNAMEN - 1]},
        {"vennaFLUX", vennaFLUX_ZustandsName, VENNAFLUX_ANZAHL_ZUSTANDSNAMEN,
         vennaFLUX_ZustandsNamen[VENNAFLUX_ANZAHL_ZUSTANDSNAMEN - 1]},
        {"RQ3", RQ3_ZustandsName, RQ3_ANZAHL_ZUSTAENDE, RQ3_ZustandsNamen[RQ3_ANZAHL_ZUSTAENDE - 1]},
        {"LinMot E1100", LinMotE1100_ZustandsName, LINMOT_ANZAHL_ZUSTANDSNAMEN,
         LinMotE1100_ZustandsNamen[LINMOT_ANZAHL_ZUSTANDSNAMEN - 1]},
        {"LinMot B1100", LinMotB1100_ZustandsName, LINMOT_ANZAHL_ZUSTANDSNAMEN,
         LinMotB1100_ZustandsNamen[LINMOT_ANZAHL_ZUSTANDSNAMEN - 1]},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.modul);
        ASSERT_NE(f.name(0), nullptr);
        EXPECT_EQ(std::strncmp(f.name(0), "0 ", 2), 0);
        ASSERT_NE(f.name(f.anzahl - 1), nullptr);
        EXPECT_STREQ(f.name(f.anzahl - 1), f.letzte);
        EXPECT_EQ(f.name(f.anzahl), nullptr);
        EXPECT_EQ(f.name(-1), nullptr);
        EXPECT_EQ(f.name(INT32_MIN), nullptr);
    }
}

}  // namespace
