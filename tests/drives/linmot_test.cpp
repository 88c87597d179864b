// LinMot E1100 / B1100 drives on the simulated bus, driven by the control
// cycle in basic mode through the axis layer's services and request bytes.
// A wrapper around the module step records each node state and the answer
// the module gave, before the axis layer turns it into its own state.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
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
#include "core/program_memory.h"
#include "core/errors.h"
#include "core/history.h"
#include "core/operating_state.h"
#include "core/process_image.h"
#include "core/texts.h"
#include "drives/servo/linmot.h"
#include "drives/servo/modules.h"
#include "drives/servo/parsers.h"
#include "platform/can_chip.h"
#include "platform/mutex.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "programs/registration.h"
#include "programs/store.h"
#include "runtime/cycle.h"
#include "runtime/operating_mode.h"
#include "runtime/runtime_init.h"
#include "sim/devices.h"
#include "support/error_history_stand_in.h"
#include "support/sim_wait.h"
#include "recorded_module_fixture.h"

namespace {

class LinMotAchse : public AufgezeichnetesModulTest {
protected:
    void Starten(bool b1100, uint32_t hersteller = 342, uint32_t geraeteTyp = 0) {
        ModulStarten(b1100 ? LINMOT_B1100_ANTRIEBSTYP : LINMOT_E1100_ANTRIEBSTYP,
                     b1100 ? LinMotB1100_Zustandsmaschine : LinMotE1100_Zustandsmaschine, [&] {
                         if (b1100) {
                             antrieb = std::make_unique<SimLinMotB1100>(1);
                         } else {
                             antrieb = std::make_unique<SimLinMotE1100>(1);
                         }
                         if (hersteller != 342 || geraeteTyp != 0) {
                             antrieb->IdentitaetSetzen(geraeteTyp, "2861", hersteller, 0x1100);
                         }
                     });
    }

    void TearDown() override {
        ModulAnhalten();
        antrieb.reset();
        Aufraeumen();
    }

    void Initialisiert() { ASSERT_TRUE(WarteAufAntwort(LM_INITIALISIERT, 6, 20000)) << Spur(); }
    void Eingeschaltet() {
        Initialisiert();
        ASSERT_TRUE(WarteAuf([] { return atA[0].lStatus.load() == AS_IST_DISABLED; }, 2000)) << Spur();
        ASSERT_EQ(AchsenSchalteEin(1), 0);
        ASSERT_TRUE(WarteAufAntwort(LM_EINGESCHALTET, 11)) << Spur();
        EXPECT_EQ(antrieb->Hauptzustand(), 8);
        ASSERT_TRUE(WarteAuf([] { return atA[0].lStatus.load() == AS_ACHSE_IST_ON; }, 2000)) << Spur();
    }

    std::unique_ptr<SimLinMot> antrieb;
};

TEST_F(LinMotAchse, E1100ConfiguresThroughItsStates) {
    Starten(false);
    Initialisiert();
    // The axis layer checks (2, back to 0 while the drive still boots, 2
    // again), identifies from 3 (1, back to 3) and initialises: the intake
    // takes the request into 4, whose work enters 5 in the same call.
    std::vector<int32_t> z = Zustaende();
    for (size_t i = 0; i < z.size(); ++i) {
        if (z[i] == LM_INITIALISIERT) {
            z.resize(i + 1);
            break;
        }
    }
    ASSERT_GE(z.size(), 10u) << Spur();
    const std::vector<int32_t> konfiguration(z.end() - 10, z.end());
    const std::vector<int32_t> erwartet = {3, 5, 6, 8, 9, 10, 14, 15, 16, 17};
    EXPECT_EQ(konfiguration, erwartet) << Spur();
    const std::vector<int32_t> anfang(z.begin(), z.end() - 9);
    const std::vector<int32_t> erwarteterAnfang = {0, 2, 0, 2, 3, 1, 3};
    EXPECT_EQ(anfang, erwarteterAnfang) << Spur();
    const std::vector<SimLinMot::ParameterSchreiben> w = antrieb->Geschrieben();
    ASSERT_EQ(w.size(), static_cast<size_t>(LINMOT_E1100_ANZAHL_PARAMETER + 2));
    for (int i = 0; i < LINMOT_E1100_ANZAHL_PARAMETER; ++i) {
        EXPECT_EQ(w[i].id, LinMotE1100_AntriebsParameterListe[i].wIndex) << i;
        EXPECT_EQ(w[i].sub, 2) << i;
        EXPECT_EQ(w[i].wert, LinMotE1100_AntriebsParameterListe[i].lWert) << i;
    }
    // The polarity list last: polarity 0 of the axis -> 1 in the drive.
    EXPECT_EQ(w[98].id, 0x3050);
    EXPECT_EQ(w[99].id, 0x3051);
    EXPECT_EQ(w[98].wert, atA[0].bEndschalterPolaritaet.load() != 0 ? 0u : 1u);
    EXPECT_EQ(antrieb->Zustand(), NmtZustand::Operational);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

TEST_F(LinMotAchse, E1100EnableMoveStopAndDisable) {
    Starten(false);
    Eingeschaltet();
    gSpur.clear();
    Fahrauftrag(20000, 4000);
    ASSERT_TRUE(WarteAufAntwort(LM_MOVE, 18)) << Spur();
    ASSERT_TRUE(WarteAufAntwort(LM_EINGESCHALTET, 19)) << Spur();
    Sleep(20);
    EXPECT_EQ(antrieb->Position(), 4000);
    EXPECT_EQ(atA[0].lKVLIstPosition.load(), 4000);
    EXPECT_EQ(atA[0].cKVLFahrauftragZaehler.load(), 1);

    // A stop during a long move answers 22.
    ASSERT_TRUE(WarteAuf([] { return atA[0].lStatus.load() == AS_ACHSE_IST_IN_POSITION; }, 2000)) << Spur();
    gSpur.clear();
    Fahrauftrag(2000, 0);
    ASSERT_TRUE(WarteAufAntwort(LM_MOVE, 18)) << Spur();
    Sleep(100);
    AchsenSetzeStopAnforderung(1, 1);
    ASSERT_TRUE(WarteAufAntwort(LM_EINGESCHALTET, 22)) << Spur();
    const int32_t halt = antrieb->Position();
    EXPECT_GT(halt, 0);
    EXPECT_LT(halt, 4000);

    // Disable.
    gSpur.clear();
    atA[0].bKVLMacheZuruecksetzenFreigabe = 1;
    ASSERT_TRUE(WarteAufAntwort(LM_INITIALISIERT, 39)) << Spur();
    EXPECT_EQ(antrieb->Hauptzustand(), 1);
}

TEST_F(LinMotAchse, E1100JogAndHoming) {
    Starten(false);
    Eingeschaltet();
    gSpur.clear();
    atA[0].fGeschwindigkeit = 2.5f;
    atA[0].bKVLJogPositiv = 1;
    ASSERT_TRUE(WarteAufAntwort(LM_JOG, 56)) << Spur();
    const std::vector<SimLinMot::ParameterSchreiben> w = antrieb->Geschrieben();
    EXPECT_EQ(w.back().id, 0x373A);
    EXPECT_EQ(w.back().wert, 2500u);
    Sleep(50);
    EXPECT_GT(antrieb->Position(), 0);
    atA[0].bKVLSollGestopptWerden = 1;
    ASSERT_TRUE(WarteAufAntwort(LM_EINGESCHALTET, 26)) << Spur();

    gSpur.clear();
    atA[0].bKVLMacheReferenzfahrt = 1;
    ASSERT_TRUE(WarteAufAntwort(LM_EINGESCHALTET, 33)) << Spur();
    EXPECT_EQ(antrieb->Position(), 0);
    EXPECT_NE(atA[0].bKVLReferenziert.load(), 0);

    // A homing run stopped on the way answers 36.
    gSpur.clear();
    atA[0].bKVLMacheReferenzfahrt = 1;
    ASSERT_TRUE(WarteAufAntwort(LM_REFERENZFAHRT, 31)) << Spur();
    atA[0].bKVLSollGestopptWerden = 1;
    ASSERT_TRUE(WarteAufAntwort(LM_EINGESCHALTET, 36)) << Spur();
}

// A power-stage reset of the enabled drive without a fault skips the fault
// reset: the off controlword, the wait for main state "off", then the answer
// 78 in the initialised state.
TEST_F(LinMotAchse, E1100PowerStageResetWithoutFaultSwitchesOff) {
    Starten(false);
    Eingeschaltet();
    gSpur.clear();
    atA[0].bKVLMacheResetLeistungsteil = 1;
    ASSERT_TRUE(WarteAufAntwort(LM_INITIALISIERT, 78)) << Spur();
    const std::vector<int32_t> z = Zustaende();
    ASSERT_GE(z.size(), 2u) << Spur();
    EXPECT_EQ(z[0], LM_RESET_LEISTUNGSTEIL) << Spur();
    EXPECT_EQ(antrieb->Hauptzustand(), LM_HZ_AUS);
    EXPECT_EQ(antrieb->LetztesControlwort(), LM_CW_AUS);
    EXPECT_EQ(atA[0].bKVLMacheResetLeistungsteil.load(), 0);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

TEST_F(LinMotAchse, E1100WrongVendorRaises109) {
    Starten(false, 343);
    ASSERT_TRUE(WarteAuf([] { return Fehlernummer.load() == 109; }, 20000)) << Spur();
    EXPECT_EQ(lFehlerKnoten.load(), 1);
    EXPECT_EQ(Knoten(), LM_GRUNDSTELLUNG);
}

TEST_F(LinMotAchse, E1100OtherDeviceTypeIsNeverDetected) {
    Starten(false, 342, 0x00020192);
    Sleep(3000);
    for (const tSpur& s : gSpur) EXPECT_NE(s.zustand, LM_ERKANNT) << Spur();
    EXPECT_NE(atA[0].lStatus.load(), 4);
}

TEST_F(LinMotAchse, E1100DriveFaultRaises326WithItsText) {
    Starten(false);
    Eingeschaltet();
    antrieb->FehlerAusloesen(0x0B);
    ASSERT_TRUE(WarteAufAntwort(LM_ANTRIEBSFEHLER, 47)) << Spur();
    EXPECT_EQ(Fehlernummer.load(), FEHLER_LINMOT_E1100);
    char text[256];
    HoleFehlermeldungstext(text, sizeof(text));
    EXPECT_EQ(std::string(text), "A1 : 0Bhex - Pos Lag Always Too Big");
}

TEST_F(LinMotAchse, E1100DriveFaultKeptInTheAxis) {
    Starten(false);
    Eingeschaltet();
    bAntriebsfehlerInAchse = 1;
    antrieb->FehlerAusloesen(0x0B);
    ASSERT_TRUE(WarteAufAntwort(LM_ANTRIEBSFEHLER, 47)) << Spur();
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_EQ(atA[0].lKVLFehlerNummer.load(), FEHLER_LINMOT_E1100);
    int eintraege = 0;
    for (int i = 0; i < HISTORIE_LAENGE; ++i) eintraege += FehlerHistorie[i].lFehlernummer == FEHLER_LINMOT_E1100;
    EXPECT_EQ(eintraege, 1);
}

TEST_F(LinMotAchse, E1100MissingBootUpRaises374) {
    Starten(false);
    antrieb->BootVerzoegerungSetzen(60000);
    ASSERT_TRUE(WarteAuf([] { return Knoten() == LM_WARTE_BOOTUP; }, 20000)) << Spur();
    const int32_t status = atA[0].lStatus.load();
    ASSERT_TRUE(WarteAuf([] { return Knoten() == LM_KOMM_TIMEOUT; }, 10100)) << Spur();
    EXPECT_EQ(Fehlernummer.load(), FEHLER_KEIN_BOOTUP);
    EXPECT_EQ(atA[0].lStatus.load(), status);
}

TEST_F(LinMotAchse, E1100DriveParameterReadAndWrite) {
    Starten(false);
    Initialisiert();
    antrieb->ParameterWertSetzen(0x3450, 1);
    atA[0].lParameterIndex = 0x1450;
    atA[0].bKVLHoleParameter = 1;
    ASSERT_TRUE(WarteAuf([] { return atA[0].bKVLHoleParameter.load() == 0; }, 2000)) << Spur();
    EXPECT_EQ(atA[0].lParameterWert.load(), 1);
    antrieb->GeschriebenLoeschen();
    atA[0].lParameterWert = 5;
    atA[0].bKVLSendeParameter = 1;
    ASSERT_TRUE(WarteAufAntwort(LM_SENDE_PARAMETER, atA[0].lStatus.load(), 2000) ||
                WarteAuf([] { return atA[0].bKVLSendeParameter.load() == 0; }, 2000));
    ASSERT_TRUE(WarteAuf([] { return atA[0].bKVLSendeParameter.load() == 0; }, 2000)) << Spur();
    const std::vector<SimLinMot::ParameterSchreiben> w = antrieb->Geschrieben();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].id, 0x3450);
    EXPECT_EQ(w[0].sub, 6);
    EXPECT_EQ(w[0].wert, 5u);
}

TEST_F(LinMotAchse, B1100ConfiguresThroughSelectAndValue) {
    Starten(true);
    Initialisiert();
    const std::vector<SimLinMot::ParameterSchreiben> w = antrieb->Geschrieben();
    ASSERT_EQ(w.size(), static_cast<size_t>(LINMOT_B1100_ANZAHL_PARAMETER + 2));
    int anzahl438B = 0;
    for (int i = 0; i < LINMOT_B1100_ANZAHL_PARAMETER; ++i) {
        EXPECT_EQ(w[i].id, LinMotB1100_AntriebsParameterListe[i].wIndex) << i;
        EXPECT_EQ(w[i].sub, 2) << i;
        anzahl438B += w[i].id == 0x438B;
        EXPECT_NE(w[i].id, 0x438F);
    }
    EXPECT_EQ(anzahl438B, 2);
    EXPECT_EQ(w[104].id, 0x43B4);
    EXPECT_EQ(w[105].id, 0x43B5);

    // A jog selects 0xF164 and writes the speed through 0x2000:1 first.
    Eingeschaltet();
    antrieb->GeschriebenLoeschen();
    atA[0].fGeschwindigkeit = 1.0f;
    atA[0].bKVLJogNegativ = 1;
    ASSERT_TRUE(WarteAufAntwort(LM_JOG, 56)) << Spur();
    Sleep(10);
    const std::vector<SimLinMot::ParameterSchreiben> j = antrieb->Geschrieben();
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0].id, 0xF164);
    EXPECT_EQ(j[0].sub, 1);
    EXPECT_EQ(j[0].wert, 1000u);
    EXPECT_EQ(antrieb->LetztesControlwort(), 0x023F);
    EXPECT_EQ(antrieb->Hauptzustand(), 17);
}

TEST_F(LinMotAchse, E1100SoftwareLimitsAndMissingDriveFile) {
    Starten(false);
    // A drive file asked for at every configuration but not in the store.
    atA[0].lAntriebsDateiModus = 1;
    std::strcpy(atA[0].acAntriebsDateiName, "KEINE_DATEI_A01");
    Initialisiert();
    EXPECT_EQ(Fehlernummer.load(), 0);
    antrieb->GeschriebenLoeschen();
    atA[0].bKVLNeueAchsparameter = 1;
    ASSERT_TRUE(WarteAuf([] { return atA[0].bKVLNeueAchsparameter.load() == 0 && Knoten() == LM_INITIALISIERT; }, 2000));
    Sleep(10);
    const std::vector<SimLinMot::ParameterSchreiben> w = antrieb->Geschrieben();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].id, 0x346E);
    EXPECT_EQ(w[0].sub, 6);
    EXPECT_EQ(w[0].wert, 0xC4653600u);
    // The upper limit as released: 0x399ACA00, not 1000000000.
    EXPECT_EQ(w[1].id, 0x346F);
    EXPECT_EQ(w[1].wert, 0x399ACA00u);
}

TEST_F(LinMotAchse, E1100MoveIntoALimitSwitchRaises529) {
    Starten(false);
    Eingeschaltet();
    antrieb->EndschalterSetzen(true, false);
    Sleep(10);
    EXPECT_NE(atA[0].bKVLEndschalterPositiv.load(), 0);
    EXPECT_EQ(atA[0].bKVLEndschalterNegativ.load(), 0);
    gSpur.clear();
    Fahrauftrag(20000, 4000);
    ASSERT_TRUE(WarteAufAntwort(LM_EINGESCHALTET, 47)) << Spur();
    EXPECT_EQ(Fehlernummer.load(), FEHLER_ENDSCHALTER_POSITIV);
    bool gesehen = false;
    for (const tSpur& t : gSpur) gesehen |= t.zustand == LM_ENDSCHALTER_FEHLER;
    EXPECT_TRUE(gesehen) << Spur();
}

// ---- the command interface on its own --------------------------------------------------------

tCanEmpfangsTelegramm Telegramm(std::initializer_list<uint8_t> daten) {
    tCanEmpfangsTelegramm t{};
    int i = 0;
    for (uint8_t b : daten) t.acDaten[i++] = b;
    t.cLaenge = 8;
    return t;
}

TEST_F(LinMotAchse, InterfaceEdgeCases) {
    Starten(false);
    AchsData& a = atA[0];
    tMCSD& k = atMCSD[0];

    // TPDO1: the flags hold the masked bits.
    tCanEmpfangsTelegramm t1 = Telegramm({0x00, 0x0C, 0x35, 8, 0x0B, 0x00, 0x34, 0x12});
    LinMotE1100_TPDO1Empfangen(0, &t1);
    EXPECT_EQ(a.bKVLInPosition.load(), 4);
    EXPECT_EQ(a.bKVLReferenziert.load(), 8);
    EXPECT_EQ(a.bKVLAntriebReferenziert.load(), 8);
    EXPECT_EQ(a.bKVLLaeuft.load(), 0);
    EXPECT_EQ(a.cKVLFahrbefehlEcho.load(), 5);
    EXPECT_EQ(a.bKVLZusatzStatus.load(), 0x35);
    EXPECT_EQ(a.cKVLHauptzustand.load(), 8);
    EXPECT_EQ(a.cErrorcode.load(), 0x0B);
    EXPECT_EQ(a.sWarnings.load(), 0x1234);

    // TPDO2 byte 4 = 0: both switches active under polarity 0, none otherwise.
    struct Fall {
        int8_t polaritaet;
        uint8_t eingaenge;
        uint8_t positiv;
        uint8_t negativ;
    };
    const Fall faelle[] = {{0, 0x00, 1, 1}, {1, 0x00, 0, 0}, {0, 0x30, 0, 0}, {1, 0x10, 1, 0}, {1, 0x20, 0, 1}};
    for (const Fall& f : faelle) {
        a.bEndschalterPolaritaet = f.polaritaet;
        tCanEmpfangsTelegramm t2 = Telegramm({0x10, 0x27, 0, 0, f.eingaenge});
        LinMotE1100_TPDO2Empfangen(0, &t2);
        EXPECT_EQ(a.lKVLIstPosition.load(), 10000);
        EXPECT_EQ(a.bKVLEndschalterPositiv.load(), f.positiv) << int(f.polaritaet) << " " << int(f.eingaenge);
        EXPECT_EQ(a.bKVLEndschalterNegativ.load(), f.negativ) << int(f.polaritaet) << " " << int(f.eingaenge);
        EXPECT_EQ(Eingaenge[256].load() & 0xFF, f.eingaenge);
    }

    // RPDO3 is refused while RPDO2 of the node is pending (one transmit object).
    a.cKVLFahrauftragZaehler = 15;
    EXPECT_EQ(LinMot_SendeFahrbefehlRPDO2(k, a), 0);
    EXPECT_EQ(LinMot_SendeFahrbefehlRPDO3(k, a), 1);
    EXPECT_EQ(LinMot_SendeControlword(0, 0x3F), 1);
    Sleep(2);
    EXPECT_EQ(LinMot_SendeFahrbefehlRPDO3(k, a), 0);

    // The SYNC check fires on its third call, EMCY frames between or not.
    const tCanEmpfangsTelegramm emcy = Telegramm({0x00, 0x81, 0x11, 0});
    SimulationBeenden();
    k.lAktionUndKommunikationStatus = LM_INITIALISIERT;
    a.lStatus = 6;
    a.cKVLSyncZaehler = 0;
    for (int i = 1; i <= 3; ++i) {
        LinMotE1100_EmergencyEmpfangen(0, &emcy);
        LinMotE1100_PruefeSyncAntwort(k, 0);
        EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), i < 3 ? LM_INITIALISIERT : LM_SYNC_TIMEOUT_ERKANNT) << i;
    }
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), LM_SYNC_TIMEOUT_ERKANNT);
    EXPECT_EQ(a.bKVLSyncTimeout.load(), 1);
    EXPECT_EQ(a.sEmergencyErrorCode.load(), 0x8100);
    // Exempt: the configuration-error wait only restarts the count.
    k.lAktionUndKommunikationStatus = LM_INIT_SDO_FEHLER;
    for (int i = 0; i < 3; ++i) LinMotE1100_PruefeSyncAntwort(k, 0);
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), LM_INIT_SDO_FEHLER);
    SimulationStarten(ZyklusDurchlauf);
}

TEST_F(LinMotAchse, SixteenthCommandCarriesCountZero) {
    Starten(false);
    Eingeschaltet();
    for (int n = 1; n <= 16; ++n) {
        gSpur.clear();
        Fahrauftrag(20000, n % 2 == 0 ? 0 : 200);
        ASSERT_TRUE(WarteAufAntwort(LM_EINGESCHALTET, 19)) << n << " " << Spur();
        EXPECT_EQ(atA[0].cKVLFahrauftragZaehler.load(), n % 16) << n;
        ASSERT_TRUE(WarteAuf([] { return atA[0].lStatus.load() == AS_ACHSE_IST_IN_POSITION; }, 2000)) << n;
    }
    EXPECT_EQ(atA[0].cKVLFahrbefehlEcho.load(), 0);
}

std::vector<uint8_t> gDatei;
int32_t DateiSuche(const char* name, int32_t eintrag, tSDOListenEintrag* ziel) {
    if (std::strcmp(name, "LINMOT_A01") != 0) return ANTRIEBSDATEI_FEHLT;
    const size_t anzahl = gDatei.size() / SDO_LISTEN_EINTRAG_GROESSE;
    if (eintrag < 0 || static_cast<size_t>(eintrag) >= anzahl) return ANTRIEBSDATEI_KEIN_EINTRAG;
    *ziel = SdoListenEintragLesen(gDatei.data() + static_cast<size_t>(eintrag) * SDO_LISTEN_EINTRAG_GROESSE);
    return ANTRIEBSDATEI_EINTRAG;
}

TEST_F(LinMotAchse, E1100DriveFileAtConfiguration) {
    struct Fall {
        const char* name;
        std::vector<tSDOListenEintrag> eintraege;  // the end entry is added
    };
    const Fall faelle[] = {
        {"first entry ends the file", {}},
        {"two entries", {SdoListenEintrag(0x3734, 2, 7, 4), SdoListenEintrag(0x3735, 2, 9, 4)}},
    };
    const AntriebsDateiSuche alt = AntriebsDateiSucheHolen();
    AntriebsDateiSucheRegistrieren(DateiSuche);
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        if (&f != &faelle[0]) TearDown();  // the fixture's own TearDown ends the last run
        gDatei.assign((f.eintraege.size() + 1) * SDO_LISTEN_EINTRAG_GROESSE, 0);
        for (size_t i = 0; i < f.eintraege.size(); ++i) SdoListenEintragSchreiben(f.eintraege[i], gDatei.data() + 16 * i);
        Starten(false);
        atA[0].lAntriebsDateiModus = 1;
        std::strcpy(atA[0].acAntriebsDateiName, "LINMOT_A01");
        Initialisiert();
        const std::vector<SimLinMot::ParameterSchreiben> w = antrieb->Geschrieben();
        ASSERT_EQ(w.size(), LINMOT_E1100_ANZAHL_PARAMETER + f.eintraege.size() + 2);
        for (size_t i = 0; i < f.eintraege.size(); ++i) {
            EXPECT_EQ(w[LINMOT_E1100_ANZAHL_PARAMETER + i].id, f.eintraege[i].wIndex);
            EXPECT_EQ(w[LINMOT_E1100_ANZAHL_PARAMETER + i].wert, f.eintraege[i].lWert);
        }
        EXPECT_EQ(w.back().id, 0x3051);
        EXPECT_EQ(Fehlernummer.load(), 0);
    }
    AntriebsDateiSucheRegistrieren(alt);
}

// A program store of its own for the drive-file cases that run through the
// real store: program memory, an empty directory, the store's registration
// of a text from the transfer buffer and its removal of a row (the step that
// closes the gap and moves the rows behind it).
class EigenerProgrammSpeicher {
public:
    EigenerProgrammSpeicher() : speicher_(256 * 1024, 0) {
        Leeren();
        pProgrammSpeicherAnfang = speicher_.data();
        pProgrammSpeicherEnde = speicher_.data() + speicher_.size();
    }
    ~EigenerProgrammSpeicher() {
        Leeren();
        pProgrammSpeicherAnfang = nullptr;
        pProgrammSpeicherEnde = nullptr;
    }
    EigenerProgrammSpeicher(const EigenerProgrammSpeicher&) = delete;
    EigenerProgrammSpeicher& operator=(const EigenerProgrammSpeicher&) = delete;

    static int32_t Anmelden(const char* name, const char* typ, const std::string& text) {
        std::memset(acUebertragungsPuffer, 0, sizeof acUebertragungsPuffer);
        const std::string inhalt = '\x02' + text + '\x03';
        std::memcpy(acUebertragungsPuffer, inhalt.data(), std::min(inhalt.size(), sizeof acUebertragungsPuffer));
        TextFeldSetzen(acProgrammName, sizeof acProgrammName, name);
        TextFeldSetzen(acProgrammTyp, sizeof acProgrammTyp, typ);
        return ProgrammAnmelden();
    }
    static bool Entfernen(const char* name) {
        const int32_t zeile = SucheProgrammIndex(name);
        if (zeile < 0) return false;
        EntferneProgrammZeile(zeile);
        return true;
    }
    // Offset of the row's code, or 0 without such a row.
    static uint32_t CodeOffset(const char* name) {
        const int32_t zeile = SucheProgrammIndex(name);
        return zeile < 0 ? 0 : TVXProgramme[zeile].pCodeA;
    }

private:
    static void Leeren() {
        lAnzahlProgramme = 0;
        std::memset(static_cast<void*>(TVXProgramme), 0, sizeof TVXProgramme);
        lZeileInAnmeldung = -1;
    }
    std::vector<uint8_t> speicher_;
};

// A ZDR text for axis 1 of drive type 11 with `anzahl` entries: entry i
// writes 0x3A00 + i with the value 1000 + 7 i.
std::string ZdrText(int anzahl) {
    std::string t = "H01\tNummer Achstype\t11\rH02\tName Achstype\tE1100\rH03\tBearbeitungsdatum\t26:12:12-10:00:00\r";
    for (int i = 0; i < anzahl; ++i) {
        char index[12];
        std::snprintf(index, sizeof index, "%04X", 0x3A00 + i);
        t += "P01\tG01\tNAME\t" + std::to_string(1000 + 7 * i) + "\t-\t0\t0\t65535\t0\t1\t4\t" + index + "\t00\r";
    }
    return t;
}

// A text program whose area lies before the drive file and moves it when removed.
std::string Fuelltext(char zeichen) { return std::string(700, zeichen) + "\r"; }

struct tDateiEintrag {
    uint16_t id;
    uint32_t wert;
    bool operator==(const tDateiEintrag&) const = default;
};

// The drive-file entries the drive saw, in order (the writes to 0x3A00..).
std::vector<tDateiEintrag> DateiEintraege(const SimLinMot& antrieb) {
    std::vector<tDateiEintrag> e;
    for (const SimLinMot::ParameterSchreiben& w : antrieb.Geschrieben()) {
        if (w.id >= 0x3A00 && w.id < 0x3B00) e.push_back({w.id, w.wert});
    }
    return e;
}

std::vector<tDateiEintrag> ErwarteteEintraege(int anzahl) {
    std::vector<tDateiEintrag> e;
    for (int i = 0; i < anzahl; ++i) e.push_back({static_cast<uint16_t>(0x3A00 + i), static_cast<uint32_t>(1000 + 7 * i)});
    return e;
}

// The changed drive file of a configured E1100 is sent from state 17 while
// the program store rearranges program memory: every entry reaches the drive
// once with its own value, or, when the file goes, the list ends there as a
// missing file ends it.
TEST_F(LinMotAchse, E1100DriveFileFollowsTheStoreWhileItMoves) {
    constexpr int ANZAHL = 60;
    struct Fall {
        const char* name;
        bool dateiEntfernen;  // the file itself is removed after entry 30
    };
    const Fall faelle[] = {{"rows move under the transfer", false}, {"the file goes mid-transfer", true}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        if (&f != &faelle[0]) TearDown();
        Starten(false);
        Initialisiert();
        ASSERT_TRUE(WarteAuf([] { return atA[0].lStatus.load() == AS_IST_DISABLED; }, 2000)) << Spur();
        // The software-limit list that follows the configuration is sent first.
        ASSERT_TRUE(WarteAuf([] { return atA[0].bKVLNeueAchsparameter.load() == 0 && Knoten() == LM_INITIALISIERT; },
                             2000));
        Sleep(20);
        EigenerProgrammSpeicher store;
        ASSERT_EQ(store.Anmelden("FUELLER1", "ZTX", Fuelltext('a')), 0);
        ASSERT_EQ(store.Anmelden("FUELLER2", "ZTX", Fuelltext('b')), 0);
        ASSERT_EQ(store.Anmelden("LINMOT_A01", "ZDR", ZdrText(ANZAHL)), 0);
        ASSERT_STREQ(atA[0].acAntriebsDateiName, "LINMOT_A01");
        const uint32_t offsetVorher = store.CodeOffset("LINMOT_A01");

        antrieb->GeschriebenLoeschen();
        atA[0].bKVLLadeAntriebsDatei = 1;
        const auto gesendet = [&](size_t n) {
            return WarteAuf([&] { return DateiEintraege(*antrieb).size() >= n; }, 3000);
        };
        ASSERT_TRUE(gesendet(10)) << Spur();
        EXPECT_EQ(Knoten(), LM_NEUE_ANTRIEBSDATEI);
        ASSERT_TRUE(store.Entfernen("FUELLER1"));
        ASSERT_TRUE(gesendet(20)) << Spur();
        ASSERT_EQ(store.Anmelden("FUELLER3", "ZTX", Fuelltext('c')), 0);  // behind the file
        ASSERT_TRUE(store.Entfernen("FUELLER2"));
        EXPECT_LT(store.CodeOffset("LINMOT_A01"), offsetVorher);  // the rows have moved
        ASSERT_TRUE(gesendet(30)) << Spur();
        if (f.dateiEntfernen) {
            ASSERT_TRUE(store.Entfernen("LINMOT_A01"));
        } else {
            ASSERT_EQ(store.Anmelden("FUELLER4", "ZTX", Fuelltext('d')), 0);
            ASSERT_TRUE(store.Entfernen("FUELLER3"));
        }
        ASSERT_TRUE(WarteAuf([] { return atA[0].bKVLLadeAntriebsDatei.load() == 0; }, 3000)) << Spur();
        EXPECT_EQ(Knoten(), LM_INITIALISIERT);
        EXPECT_EQ(Fehlernummer.load(), 0);
        const std::vector<tDateiEintrag> e = DateiEintraege(*antrieb);
        if (f.dateiEntfernen) {
            // The entry in flight when the file went was answered; nothing follows it.
            ASSERT_GE(e.size(), 30u);
            ASSERT_LE(e.size(), 31u);
            const std::vector<tDateiEintrag> alle = ErwarteteEintraege(ANZAHL);
            EXPECT_EQ(e, std::vector<tDateiEintrag>(alle.begin(), alle.begin() + static_cast<long>(e.size())));
        } else {
            EXPECT_EQ(e, ErwarteteEintraege(ANZAHL));
        }
        // Nothing but the file's entries was written.
        EXPECT_EQ(antrieb->Geschrieben().size(), e.size());
    }
}

// While another thread holds the program memory's lock, the cycle does not
// wait for it: the file's next entry waits for a later cycle, and the rest
// of the file follows once the lock is free.
TEST_F(LinMotAchse, E1100DriveFileWaitsForTheStoreWithoutBlockingTheCycle) {
    Starten(false);
    Initialisiert();
    ASSERT_TRUE(WarteAuf([] { return atA[0].lStatus.load() == AS_IST_DISABLED; }, 2000)) << Spur();
    EigenerProgrammSpeicher store;
    ASSERT_EQ(store.Anmelden("LINMOT_A01", "ZDR", ZdrText(20)), 0);
    antrieb->GeschriebenLoeschen();
    atA[0].bKVLLadeAntriebsDatei = 1;
    ASSERT_TRUE(WarteAuf([&] { return DateiEintraege(*antrieb).size() >= 5; }, 3000)) << Spur();

    std::atomic<int> schritt{0};  // 1 held, 2 release asked, 3 released on request, 4 released after waiting too long
    std::thread halter([&] {
        std::lock_guard<PrioMutexRekursiv> sperre(mtxProgrammSpeicher);
        schritt = 1;
        for (int i = 0; i < 5000 && schritt.load() != 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        schritt = schritt.load() == 2 ? 3 : 4;
    });
    while (schritt.load() == 0) std::this_thread::yield();
    const uint64_t zeitVorher = SimulationsZeitMs();
    const size_t vorher = DateiEintraege(*antrieb).size();
    Sleep(50);  // 50 cycles with the lock held
    const size_t waehrend = DateiEintraege(*antrieb).size();
    const int32_t knoten = Knoten();
    schritt = 2;
    halter.join();
    EXPECT_EQ(schritt.load(), 3) << "the cycle waited for the lock";
    EXPECT_EQ(SimulationsZeitMs(), zeitVorher + 50);
    // At most the entry already in flight was answered while the lock was held.
    EXPECT_LE(waehrend, vorher + 1);
    EXPECT_EQ(knoten, LM_NEUE_ANTRIEBSDATEI);
    ASSERT_TRUE(WarteAuf([] { return atA[0].bKVLLadeAntriebsDatei.load() == 0; }, 3000)) << Spur();
    EXPECT_EQ(DateiEintraege(*antrieb), ErwarteteEintraege(20));
    EXPECT_EQ(Fehlernummer.load(), 0);
}

// A configuration-list entry without answer ends the list in state 45 like
// an abort: the bytes of the last answer received (the confirmed download
// before it: no abort code) give the error number, with node id, index and
// sub-index; only the node is named, and the node waits in 46.
TEST_F(LinMotAchse, AConfigurationListTimeOutIsReportedInState45) {
    struct Fall {
        bool b1100;
        uint16_t index;  // the entry that gets no answer
        uint8_t sub;
    };
    const Fall faelle[] = {{false, 0x409F, 2}, {true, 0x2000, 2}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.b1100 ? "B1100" : "E1100");
        if (&f != &faelle[0]) TearDown();
        Starten(f.b1100);
        antrieb->SdoKeineAntwortSetzen(f.index, f.sub, true);
        lFehlerAchse = 7;
        ASSERT_TRUE(WarteAuf([] { return Knoten() == LM_INIT_SDO_FEHLER; }, 20000)) << Spur();
        bool berichtet = false;
        for (const tSpur& t : gSpur) berichtet |= t.zustand == LM_INIT_SDO_FEHLER_ERKANNT;
        EXPECT_TRUE(berichtet) << Spur();
        EXPECT_EQ(Fehlernummer.load(), 302);
        EXPECT_EQ(lFehlerKnoten.load(), 1);
        EXPECT_EQ(lFehlerAchse.load(), 0);  // the node's axis, for the acknowledge
        EXPECT_EQ(atMCSD[0].wSDOIndex, f.index);
        EXPECT_EQ(atMCSD[0].cSDOSubIndex, f.sub);
        char text[256];
        HoleFehlermeldungstext(text, sizeof(text));
        EXPECT_NE(std::string(text).find(f.b1100 ? "2000:02" : "409F:02"), std::string::npos) << text;
        antrieb->SdoKeineAntwortSetzen(f.index, f.sub, false);
    }
}

TEST_F(LinMotAchse, B1100HomingAbortsBySelectOrValueStep) {
    struct Fall {
        uint8_t sub;        // the refused step: 0xC0 select, 1 value
        int32_t bericht;    // state that reports
        int32_t warten;     // error wait that follows
    };
    const Fall faelle[] = {{0xC0, LM_INIT_SDO_FEHLER_ERKANNT, LM_INIT_SDO_FEHLER},
                           {1, LM_SDO_FEHLER_ERKANNT, LM_SDO_FEHLER}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(int(f.sub));
        if (&f != &faelle[0]) TearDown();
        Starten(true);
        Eingeschaltet();
        antrieb->SdoAbortSetzen(0x2000, f.sub, 0x06090030, false, true);
        gSpur.clear();
        atA[0].bKVLMacheReferenzfahrt = 1;
        ASSERT_TRUE(WarteAuf([&] { return Knoten() == f.warten; }, 3000)) << Spur();
        bool berichtet = false;
        for (const tSpur& t : gSpur) berichtet |= t.zustand == f.bericht;
        EXPECT_TRUE(berichtet) << Spur();
        EXPECT_NE(Fehlernummer.load(), 0);
    }
}

}  // namespace
