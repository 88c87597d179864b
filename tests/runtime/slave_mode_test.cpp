// Slave mode over the data server: the master starts the mode through the
// system unit, writes command blocks to the axis units and reads the answer
// words back, while the control cycle runs the axis automata.
#include <bit>

#include "modes_fixture.h"
#include "core/errors.h"
#include "core/history.h"
#include "core/process_image.h"
#include "runtime/slave_mode.h"
#include "platform/display.h"

using namespace modbus_test;

namespace {

enum : uint16_t { REG_ERGEBNIS = 24, REG_ECHO = 25, REG_QUITTUNG = 26, REG_BEREIT = 31 };

class SlaveBetrieb : public BetriebsartMaschine {
protected:
    // Register 18 of unit 99, then the passes of the operating-mode thread
    // that enter state 30 and run the start.
    void SlaveStarten() {
        ASSERT_TRUE(DatenFc6(99, 18, 1));
        ASSERT_EQ(bSlaveStartAnforderung.load(), 1);
        BetriebsartDurchlauf();
        ASSERT_EQ(Betriebsart.load(), 30u);
        BetriebsartDurchlauf();
        ASSERT_EQ(Betriebsart.load(), 31u) << Fehlernummer.load() << " " << lAblaufFehlernummer.load();
        ASSERT_EQ(SlaveAktiv.load(), 1);
        ASSERT_EQ(bAntriebsfehlerInAchse.load(), 1);
    }
    // FC16 of the command block of axis unit `achse` (1-based).
    static void Kommando(int achse, uint16_t kommando, uint16_t eingang = 0, float ziel = 0.0f,
                         float geschwindigkeit = 0.0f, float rampe = 0.0f) {
        const Bytes a = Fc16(static_cast<uint8_t>(achse), 0,
                             {kommando, eingang, Tief(ziel), Hoch(ziel), Tief(geschwindigkeit),
                              Hoch(geschwindigkeit), Tief(rampe), Hoch(rampe)});
        const Bytes antwort = Daten(a);
        ASSERT_EQ(antwort.size(), 12u) << Hex(antwort);
    }
    // Only the command word.
    static void NurKommando(int achse, uint16_t kommando) { ASSERT_TRUE(DatenFc6Kommando(achse, kommando)); }
    static bool DatenFc6Kommando(int achse, uint16_t kommando) {
        const Bytes a = Fc16(static_cast<uint8_t>(achse), 0, {kommando});
        return Daten(a).size() == 12u;
    }
    static uint16_t Quittung(int achse) { return DatenLesen(static_cast<uint8_t>(achse), REG_QUITTUNG, 1).at(0); }
    static uint16_t Ergebnis(int achse) { return DatenLesen(static_cast<uint8_t>(achse), REG_ERGEBNIS, 1).at(0); }
    static int16_t Zustand(int achse) { return atA[achse - 1].sSlaveZustand.load(); }

    // Runs the cycle until the status word read over Modbus is `wert`,
    // recording every status word seen on the way.
    bool BisQuittung(int achse, uint16_t wert, int ms = 5000) {
        return SimuliertBis([&] {
            const uint16_t q = static_cast<uint16_t>(atA[achse - 1].sSlaveMeldung.load());
            if (gesehen.empty() || gesehen.back() != q) gesehen.push_back(q);
            return q == wert;
        }, ms);
    }
    // Switches axis `achse` on through command 3 and homes it through 5.
    void EinUndReferenziert(int achse) {
        Kommando(achse, 3);
        ASSERT_TRUE(BisQuittung(achse, 50)) << Zustand(achse);
        Kommando(achse, 5);
        ASSERT_TRUE(SimuliertBis([&] { return Zustand(achse) == 8; }, 20000))
            << Zustand(achse) << " " << atA[achse - 1].lStatus.load();
        EXPECT_EQ(Quittung(achse), 50);
        Kommando(achse, 0);
        ASSERT_TRUE(SimuliertBis([&] { return Zustand(achse) == 3; }, 100));
        ASSERT_NE(atA[achse - 1].bReferenziert.load(), 0);
        Sleep(2);
        gesehen.clear();
    }

    void GescheiterterStart(const char* statuszeile);

    std::vector<uint16_t> gesehen;
};

// True when `folge` appears in `v` in this order (other values between).
bool Teilfolge(const std::vector<uint16_t>& v, std::initializer_list<uint16_t> folge) {
    auto it = v.begin();
    for (uint16_t w : folge) {
        it = std::find(it, v.end(), w);
        if (it == v.end()) return false;
        ++it;
    }
    return true;
}

// The states of the history ring, oldest first.
std::vector<uint16_t> HistorieZustaende(const AchsData& a) {
    std::vector<uint16_t> z;
    const uint32_t neuester = a.lAchsHistorieIndex.load();
    for (uint32_t i = 1; i <= 20; ++i) {
        const auto& e = a.AchsHistorie[(neuester + i) % 20];
        z.push_back(static_cast<uint16_t>(e.cDaten[ACHS_HISTORIE_ZUSTAND] | e.cDaten[ACHS_HISTORIE_ZUSTAND + 1] << 8));
    }
    return z;
}

constexpr int VIRTUELL = 2;  // axis 2, a virtual axis

TEST_F(SlaveBetrieb, StartBySystemUnitAndSwitchOnAnswers30_40_50) {
    SlaveStarten();
    atA[1].bHistorieAktiv = 1;
    Kommando(VIRTUELL, 3);
    ASSERT_TRUE(BisQuittung(VIRTUELL, 50));
    // 30 (accepted) and 40 (switching on) are written in the same pass.
    EXPECT_TRUE(Teilfolge(gesehen, {40, 50})) << ::testing::PrintToString(gesehen);
    EXPECT_EQ(atA[1].lStatus.load(), AS_ACHSE_IST_ON);
    EXPECT_EQ(Zustand(VIRTUELL), 3);
    EXPECT_EQ(DatenLesen(VIRTUELL, REG_ECHO, 1).at(0), 3);
    EXPECT_EQ(DatenLesen(VIRTUELL, REG_BEREIT, 1).at(0), 1);
    // The short history, newest first: 3 (on), 2 (switching on), 1 (accepted);
    // a state that an action sets is entered at the start of the next pass.
    Sleep(2);
    const AchsData& a = atA[1];
    EXPECT_EQ(a.wSlaveZustandHistorie[0].load(), 3);
    EXPECT_EQ(a.wSlaveZustandHistorie[1].load(), 2);
    EXPECT_EQ(a.wSlaveZustandHistorie[2].load(), 1);
    EXPECT_EQ(a.wSlaveKommandoHistorie[0].load(), 3);
    EXPECT_GT(a.lSlaveZustandZeit[0].load(), a.lSlaveZustandZeit[1].load());
    EXPECT_GE(a.lSlaveZustandZeit[1].load(), a.lSlaveZustandZeit[2].load());
}

TEST_F(SlaveBetrieb, AbsoluteMoveAnswers30_40_50AtTheTarget) {
    SlaveStarten();
    EinUndReferenziert(VIRTUELL);
    Kommando(VIRTUELL, 6, 0, 12.5f, 40.0f, 200.0f);
    ASSERT_TRUE(BisQuittung(VIRTUELL, 50, 10000)) << Zustand(VIRTUELL) << " " << Ergebnis(VIRTUELL);
    EXPECT_TRUE(Teilfolge(gesehen, {40, 50})) << ::testing::PrintToString(gesehen);
    EXPECT_EQ(atA[1].lStatus.load(), AS_ACHSE_IST_IN_POSITION);
    EXPECT_NEAR(AchseHoleIstPosition(1), 12.5f, 0.01f);
    EXPECT_EQ(Zustand(VIRTUELL), 13);
    // The done state waits for the command to change.
    Sleep(50);
    EXPECT_EQ(Zustand(VIRTUELL), 13);
    NurKommando(VIRTUELL, 0);
    ASSERT_TRUE(SimuliertBis([] { return Zustand(VIRTUELL) == 3; }, 50));
    Sleep(2);
    EXPECT_EQ(Quittung(VIRTUELL), 0);
}

TEST_F(SlaveBetrieb, WithdrawnMoveStopsAnswers60AndReturnsThrough102) {
    SlaveStarten();
    EinUndReferenziert(VIRTUELL);
    Kommando(VIRTUELL, 6, 0, 45.0f, 5.0f, 100.0f);
    ASSERT_TRUE(SimuliertBis([] { return Zustand(VIRTUELL) == 12; }, 1000));
    Sleep(200);
    ASSERT_TRUE(AchsStatusFaehrt(atA[1].lStatus.load()));
    NurKommando(VIRTUELL, 0);
    ASSERT_TRUE(BisQuittung(VIRTUELL, 60, 5000)) << Zustand(VIRTUELL);
    ASSERT_TRUE(SimuliertBis([] { return Zustand(VIRTUELL) == 3; }, 100));
    Sleep(2);
    EXPECT_FALSE(AchsStatusFaehrt(atA[1].lStatus.load()));
    EXPECT_LT(AchseHoleIstPosition(1), 45.0f);
    // 14 (withdrawn) gives way to 15 in the pass that enters it.
    const std::vector<uint16_t> z = HistorieZustaende(atA[1]);
    EXPECT_TRUE(Teilfolge(z, {12, 15, 102, 3})) << ::testing::PrintToString(z);
}

TEST_F(SlaveBetrieb, TargetOutsideTheLimitsAnswers80With41UntilTheCommandChanges) {
    SlaveStarten();
    EinUndReferenziert(VIRTUELL);
    Kommando(VIRTUELL, 6, 0, ENDLAGE_MAX + 10.0f, 10.0f, 100.0f);
    ASSERT_TRUE(BisQuittung(VIRTUELL, 80));
    EXPECT_EQ(Ergebnis(VIRTUELL), 41);
    Sleep(100);
    EXPECT_EQ(Quittung(VIRTUELL), 80);
    EXPECT_EQ(Ergebnis(VIRTUELL), 41);
    EXPECT_EQ(Zustand(VIRTUELL), 16);
    NurKommando(VIRTUELL, 0);
    ASSERT_TRUE(SimuliertBis([] { return Zustand(VIRTUELL) == 3; }, 50));
    ASSERT_TRUE(BisQuittung(VIRTUELL, 0, 50));
    EXPECT_EQ(Ergebnis(VIRTUELL), 0);
}

TEST_F(SlaveBetrieb, MoveUntilAnInputThatReadsOneAnswers70WithoutAMove) {
    SlaveStarten();
    EinUndReferenziert(VIRTUELL);
    EingangSetzen(99, 1);  // input 100
    const float vorher = AchseHoleIstPosition(1);
    Kommando(VIRTUELL, 9, 100, 30.0f, 10.0f, 100.0f);
    ASSERT_TRUE(BisQuittung(VIRTUELL, 70));
    Sleep(100);
    EXPECT_EQ(Zustand(VIRTUELL), 37);
    EXPECT_FALSE(AchsStatusFaehrt(atA[1].lStatus.load()));
    EXPECT_EQ(AchseHoleIstPosition(1), vorher);
}

// The master writes input numbers 1-based; 0 names no input and a number past
// 8192 is stored as written minus 1: the slave step refuses both, neither
// reaches the process image.
TEST_F(SlaveBetrieb, InputNumbersOutside1To8192AreRefused) {
    SlaveStarten();
    EinUndReferenziert(VIRTUELL);
    for (const uint16_t eingang : {0, 8193}) {
        for (const uint16_t kommando : {8, 9}) {
            Kommando(VIRTUELL, kommando, eingang, 30.0f, 10.0f, 100.0f);
            ASSERT_TRUE(BisQuittung(VIRTUELL, 80)) << kommando << " " << eingang;
            EXPECT_EQ(Ergebnis(VIRTUELL), 41);
            EXPECT_FALSE(AchsStatusFaehrt(atA[1].lStatus.load()));
            NurKommando(VIRTUELL, 0);
            ASSERT_TRUE(SimuliertBis([] { return Zustand(VIRTUELL) == 3; }, 50));
        }
    }
}

TEST_F(SlaveBetrieb, AnAxisWithItsOffInputAt0CannotBeSwitchedOn) {
    SlaveStarten();
    AchsData& a = atA[1];
    a.lAusEingang = 5;
    a.wAusEingangMaske = 1u << 4;
    a.pAusEingangWort = reinterpret_cast<const uint16_t*>(&Eingaenge[0]);
    Kommando(VIRTUELL, 3);
    ASSERT_TRUE(BisQuittung(VIRTUELL, 20));
    EXPECT_EQ(DatenLesen(VIRTUELL, REG_BEREIT, 1).at(0), 0);
    Sleep(50);
    EXPECT_EQ(Zustand(VIRTUELL), 0);
    EXPECT_FALSE(AchsStatusIstEin(a.lStatus.load()));
    // The input set: the same command switches it on.
    EingangSetzen(4, 1);
    ASSERT_TRUE(BisQuittung(VIRTUELL, 50));
    EXPECT_EQ(Zustand(VIRTUELL), 3);
}

TEST_F(SlaveBetrieb, TwentyOneChangesKeepTheNewestTwentyEntries) {
    SlaveStarten();
    AchsData& a = atA[2];
    a.wSlaveKommando = 100;
    Sleep(5);
    a.lAchsHistorieIndex = 0;
    // Each new command word is one change (state 0 answers 20 to it).
    for (uint16_t k = 1; k <= 21; ++k) {
        const uint16_t wort = static_cast<uint16_t>(100 + k);
        a.wSlaveKommando = wort;
        Sleep(2);
        const uint32_t index = a.lAchsHistorieIndex.load();
        const auto& e = a.AchsHistorie[index];
        const uint16_t geschrieben = static_cast<uint16_t>(e.cDaten[ACHS_HISTORIE_KOMMANDO] | e.cDaten[ACHS_HISTORIE_KOMMANDO + 1] << 8);
        ASSERT_EQ(geschrieben, wort) << k;
        if (k == 19) {
            EXPECT_EQ(index, 19u);
        }
        if (k == 20) {
            EXPECT_EQ(index, 0u);
        }
    }
    EXPECT_EQ(a.lAchsHistorieIndex.load(), 1u);
    // The ring holds commands 102..121: the first change (101) is gone.
    const Bytes block = LeseDaten(Daten(Anfrage(3, 3, 10000, 381)));
    ASSERT_EQ(block.size(), 762u);
    std::vector<uint16_t> kommandos;
    for (int i = 0; i < 20; ++i) kommandos.push_back(static_cast<uint16_t>(block[2 + 38 * i + 4] << 8 | block[2 + 38 * i + 5]));
    std::vector<uint16_t> erwartet;
    for (uint16_t w = 102; w <= 121; ++w) erwartet.push_back(w);
    EXPECT_EQ(kommandos, erwartet);
}

TEST_F(SlaveBetrieb, StopRequestWalks32_33_35ToBasicModeWithOutputsOff) {
    SlaveStarten();
    EinUndReferenziert(VIRTUELL);
    AusgangSetzen(6, 1);
    Kommando(VIRTUELL, 6, 0, 45.0f, 5.0f, 100.0f);
    ASSERT_TRUE(SimuliertBis([] { return Zustand(VIRTUELL) == 12; }, 1000));
    ASSERT_TRUE(DatenFc6(99, 19, 1));
    std::vector<uint32_t> zustaende;
    ASSERT_TRUE(SimuliertBis([&] {
        const uint32_t b = Betriebsart.load();
        if (zustaende.empty() || zustaende.back() != b) zustaende.push_back(b);
        return b == 35;
    }, 5000));
    EXPECT_EQ(zustaende, (std::vector<uint32_t>{31, 32, 33, 35}));
    EXPECT_EQ(SlaveAktiv.load(), 0);
    EXPECT_FALSE(AchsStatusFaehrt(atA[1].lStatus.load()));
    BetriebsartDurchlauf();
    EXPECT_EQ(Betriebsart.load(), 1u);
    EXPECT_EQ(AusgangLesen(6), 0);
    EXPECT_EQ(bAntriebsfehlerInAchse.load(), 0);
    ASSERT_TRUE(SimuliertBis([] { return !AchsStatusIstEin(atA[1].lStatus.load()); }, 2000));
}

// The stop of states 32 and 33 takes the first 16 axis records, not the
// configured count: an axis record with a drive type above the count is sent
// the stop and waited for until it stands.
TEST_F(SlaveBetrieb, TheStopTakesTheFirstSixteenAxisRecordsWhateverTheAxisCount) {
    SlaveStarten();
    EinUndReferenziert(VIRTUELL);
    Kommando(VIRTUELL, 6, 0, 45.0f, 5.0f, 100.0f);
    ASSERT_TRUE(SimuliertBis([] { return Zustand(VIRTUELL) == 12; }, 1000));
    // The count now stops short of the moving axis.
    Speichere(Systemkonfiguration.lAnzahlAchsen, 1u);
    atA[VIRTUELL - 1].bStoppeAchse = 0;
    ASSERT_TRUE(DatenFc6(99, 19, 1));
    ASSERT_TRUE(SimuliertBis([] { return Betriebsart.load() == 33; }, 100));
    EXPECT_EQ(atA[VIRTUELL - 1].bStoppeAchse.load(), 1);
    Sleep(50);
    EXPECT_EQ(Betriebsart.load(), 33u) << "the moving axis above the count was not waited for";
    // With the count back its state machine runs again and brings it to a stand.
    Speichere(Systemkonfiguration.lAnzahlAchsen, static_cast<uint32_t>(ANZAHL));
    ASSERT_TRUE(SimuliertBis([] { return Betriebsart.load() == 35; }, 5000));
    EXPECT_FALSE(AchsStatusFaehrt(atA[VIRTUELL - 1].lStatus.load()));
}

// An axis that never comes to a stand (its state machine no longer runs once
// the count stops short of it) holds state 33 only for a bounded time: after
// 20 s, or on a renewed stop request once the axes have had 10 s to stop, the
// mode ends with error 306 for that axis, which basic mode keeps.
TEST_F(SlaveBetrieb, AnAxisThatDoesNotStopEndsTheStopWith306AfterItsTime) {
    for (const bool erneut : {false, true}) {
        SCOPED_TRACE(erneut ? "renewed stop request" : "bound");
        SlaveStarten();
        EinUndReferenziert(VIRTUELL);
        Kommando(VIRTUELL, 6, 0, 45.0f, 5.0f, 100.0f);
        ASSERT_TRUE(SimuliertBis([] { return Zustand(VIRTUELL) == 12; }, 1000));
        Speichere(Systemkonfiguration.lAnzahlAchsen, 1u);
        ASSERT_TRUE(DatenFc6(99, 19, 1));
        ASSERT_TRUE(SimuliertBis([] { return Betriebsart.load() == 33; }, 100));
        const uint64_t start = SimulationsZeitMs();
        if (erneut) {
            ASSERT_TRUE(DatenFc6(99, 19, 1));
        }
        Sleep(9500);
        EXPECT_EQ(Betriebsart.load(), 33u) << "the axes have the time to stop";
        ASSERT_TRUE(SimuliertBis([] { return Betriebsart.load() == 35; }, 12000));
        const uint64_t dauer = SimulationsZeitMs() - start;
        if (erneut) {
            EXPECT_LT(dauer, 10100u);
        } else {
            EXPECT_GE(dauer, 20000u);
            EXPECT_LT(dauer, 20100u);
        }
        EXPECT_EQ(SlaveAktiv.load(), 0);
        EXPECT_EQ(Fehlernummer.load(), 306);
        EXPECT_EQ(HoleLetztenFehlerWert1(), VIRTUELL);
        Speichere(Systemkonfiguration.lAnzahlAchsen, static_cast<uint32_t>(ANZAHL));
        BetriebsartDurchlauf();
        EXPECT_EQ(Betriebsart.load(), 1u);
        EXPECT_EQ(Fehlernummer.load(), 306) << "basic mode shows the error";
        FehlerZustandLoeschen();
        ASSERT_TRUE(SimuliertBis([] { return !AchsStatusFaehrt(atA[VIRTUELL - 1].lStatus.load()); }, 5000));
    }
}

TEST_F(SlaveBetrieb, DriveFaultStaysInTheAxisAndCommand1EndsOff) {
    SlaveStarten();
    antrieb->ReferenzSchalterSetzen(300);
    EinUndReferenziert(1);
    Kommando(1, 6, 0, 40.0f, 5.0f, 100.0f);
    ASSERT_TRUE(SimuliertBis([] { return Zustand(1) == 12; }, 1000));
    Sleep(20);
    antrieb->FehlerAusloesen(0x8611);
    ASSERT_TRUE(BisQuittung(1, 90, 5000)) << Zustand(1) << " " << atA[0].lStatus.load();
    Sleep(2);
    EXPECT_TRUE(Teilfolge(HistorieZustaende(atA[0]), {12, 100, 101})) << ::testing::PrintToString(HistorieZustaende(atA[0]));
    EXPECT_EQ(Zustand(1), 101);
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_EQ(atA[0].lKVLFehlerNummer.load(), 0x8611);
    EXPECT_EQ(DatenLesen(1, 23, 1).at(0), 0x8611);
    // Command 1: reset and off, state 0 once the axis reports 39.
    Kommando(1, 1);
    ASSERT_TRUE(SimuliertBis([] { return Zustand(1) == 55; }, 5000)) << Zustand(1) << " " << atA[0].lStatus.load();
    EXPECT_EQ(Quittung(1), 50);
    EXPECT_TRUE(Teilfolge(HistorieZustaende(atA[0]), {101, 54}));
    NurKommando(1, 0);
    ASSERT_TRUE(SimuliertBis([] { return Zustand(1) == 0; }, 50));
}

// A start whose drive-parameter check fails (the check raises its error
// with its own text) leaves for basic mode with that error shown whole on
// the status line.
void SlaveBetrieb::GescheiterterStart(const char* statuszeile) {
    ASSERT_TRUE(DatenFc6(99, 18, 1));
    BetriebsartDurchlauf();
    ASSERT_EQ(Betriebsart.load(), 30u);
    BetriebsartDurchlauf();
    EXPECT_EQ(Betriebsart.load(), 35u);
    EXPECT_EQ(SlaveAktiv.load(), 0);
    const int32_t fehler = Fehlernummer.load();
    EXPECT_NE(fehler, 0);
    BetriebsartDurchlauf();
    EXPECT_EQ(Betriebsart.load(), 1u);
    EXPECT_EQ(Fehlernummer.load(), fehler);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(bAntriebsfehlerInAchse.load(), 0);
    BetriebsartDurchlauf();
    EXPECT_EQ(Betriebsart.load(), 9u);
    char zeile[256];
    AnzeigeTextHolen(FELD_STATUS2, zeile, sizeof zeile);
    EXPECT_STREQ(zeile, statuszeile);
}

TEST_F(SlaveBetrieb, FailedStartLeavesForBasicModeWithTheErrorShown) {
    // Axis 3 names a drive type without a module: its parameter set cannot
    // be applied.
    Speichere(Systemkonfiguration.AntriebsTypInKonfiguration[2], 99u);
    atA[2].lAntriebstyp = 99;
    GescheiterterStart("E108 : Achstype nicht definiert");
}

TEST_F(SlaveBetrieb, AGantryMasterWithoutItsSlaveFailsTheStartWithItsMessage) {
    // Axis 2 is the master of gantry pair 2, which has no slave.
    Speichere(HoleAntriebsParameterBlock(VIRTUELL - 1)->fP[66], 21.0f);
    GescheiterterStart("E592 : A1 : Gantry-mode ausserhalb Bereich");
    Speichere(HoleAntriebsParameterBlock(VIRTUELL - 1)->fP[66], 0.0f);
}

// A start whose I/O check fails (a bus coupler that never gets ready) ends
// in basic mode with that check's error shown as a system error with its
// text, as the automatic's failed start shows it; the sequence error ends
// with the mode.
TEST_F(SlaveBetrieb, AFailedIoCheckOfTheStartStaysShownInBasicMode) {
    atMCSD[16].lType = 1;  // CAN-ID 17: a bus coupler that is not there
    ASSERT_TRUE(DatenFc6(99, 18, 1));
    BetriebsartDurchlauf();
    ASSERT_EQ(Betriebsart.load(), 30u);
    BetriebsartDurchlauf();
    ASSERT_EQ(Betriebsart.load(), 35u);
    BetriebsartDurchlauf();
    EXPECT_EQ(Betriebsart.load(), 1u);
    EXPECT_EQ(Fehlernummer.load(), 510);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    char text[256];
    HoleFehlermeldungstext(text, sizeof text);
    EXPECT_STREQ(text, "nicht alle CAN-IO-Module initialisiert");
    HoleAblaufFehlerText(text, sizeof text);
    EXPECT_STREQ(text, "");
    BetriebsartDurchlauf();
    EXPECT_EQ(Betriebsart.load(), 9u);
    char zeile[256];
    AnzeigeTextHolen(FELD_STATUS2, zeile, sizeof zeile);
    EXPECT_STREQ(zeile, "E510 : nicht alle CAN-IO-Module initialisiert");
}

// The 306 of an axis that did not stop names that axis and its node (the
// CAN-ID of its drive), whatever node an earlier error named: the panel's
// acknowledge in basic mode asks that axis's drive to be checked and
// initialised again and leaves the other drives working.
TEST_F(SlaveBetrieb, The306sAcknowledgeReinitialisesTheAxisThatDidNotStop) {
    // An earlier error of the EPOS at CAN-ID 1 (acknowledged long ago) left
    // its node named; an acknowledge does not clear it.
    lFehlerKnoten = EPOS + 1;
    SlaveStarten();
    EinUndReferenziert(VIRTUELL);
    Kommando(VIRTUELL, 6, 0, 45.0f, 5.0f, 100.0f);
    ASSERT_TRUE(SimuliertBis([] { return Zustand(VIRTUELL) == 12; }, 1000));
    Speichere(Systemkonfiguration.lAnzahlAchsen, 1u);
    ASSERT_TRUE(DatenFc6(99, 19, 1));
    ASSERT_TRUE(SimuliertBis([] { return Betriebsart.load() == 33; }, 100));
    ASSERT_TRUE(SimuliertBis([] { return Betriebsart.load() == 35; }, 25000));
    ASSERT_EQ(Fehlernummer.load(), 306);
    EXPECT_EQ(lFehlerKnoten.load(), VIRTUELL);
    EXPECT_EQ(lFehlerAchse.load(), VIRTUELL - 1);
    Speichere(Systemkonfiguration.lAnzahlAchsen, static_cast<uint32_t>(ANZAHL));
    ASSERT_TRUE(SimuliertBis([] { return !AchsStatusFaehrt(atA[VIRTUELL - 1].lStatus.load()); }, 5000));
    BetriebsartDurchlauf();
    BetriebsartDurchlauf();
    ASSERT_EQ(Betriebsart.load(), 9u);

    Taste(6);
    BetriebsartDurchlauf();
    EXPECT_EQ(Betriebsart.load(), 1u);
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_EQ(atA[VIRTUELL - 1].bKVLPruefeObSlaveDa.load() | atA[VIRTUELL - 1].bKVLStarteInitialisierung.load(), 1)
        << "the axis that did not stop is initialised again";
    EXPECT_EQ(atMCSD[VIRTUELL - 1].bPruefeObSlaveDa.load(), 1);
    EXPECT_EQ(atA[EPOS].bKVLStarteInitialisierung.load(), 0) << "the EPOS is left working";
    EXPECT_EQ(atMCSD[EPOS].bPruefeObSlaveDa.load(), 0);
    SimuliertBis([] { return false; }, 500);
    EXPECT_EQ(Betriebsart.load(), 1u);
    EXPECT_EQ(Fehlernummer.load(), 0) << Fehlermeldungstext;
}

}  // namespace
