// The panel's manual mode, with the test as the system console: a console
// thread holds the system-console connection of the console server, writes
// the key words of unit 149 and grants the simulated clock its milliseconds,
// while this thread runs the operating-mode thread's passes.
#include <bit>
#include <functional>
#include <thread>

#include "core/panel_manual.h"
#include "interpreter/system_operands.h"
#include "modes_fixture.h"

using namespace modbus_test;

namespace {

constexpr uint16_t MANUELLE_SEITE = 12;

// The system console: one connection from 127.0.0.1.
class Systemkonsole {
public:
    Systemkonsole() : c_(KonsolenPort(), LOOPBACK) {}
    bool Verbunden() const { return c_.Verbunden(); }
    bool Fc6(uint8_t unit, uint16_t reg, uint16_t wert) {
        const Bytes a = Anfrage(unit, 6, reg, wert);
        const Bytes antwort = c_.Frage(a);
        return antwort.size() == 12 && antwort[7] == 6;
    }
    Bytes Frage(const Bytes& a) { return c_.Frage(a); }
    bool Taste(uint16_t reg, uint16_t wert) { return Fc6(149, reg, wert); }
    bool Seite(uint16_t seite) { return Fc6(99, 7, seite); }
    // Registers of a unit-149 read, as the reply's data bytes.
    Bytes Lesen(uint16_t reg, uint16_t anzahl) {
        const Bytes a = c_.Frage(Anfrage(149, 3, reg, anzahl));
        if (a.size() < 9) return {};
        return Bytes(a.begin() + 9, a.end());
    }

private:
    Client c_;
};

float FloatAus(const Bytes& d, size_t offset) {
    const uint32_t w = static_cast<uint32_t>(d[offset] << 8 | d[offset + 1]) |
                       static_cast<uint32_t>(d[offset + 2] << 8 | d[offset + 3]) << 16;
    return std::bit_cast<float>(w);
}

class PanelManuell : public BetriebsartMaschine {
protected:
    void SetUp() override {
        BetriebsartMaschine::SetUp();
        if (HasFatalFailure()) return;
        Speichere(AllgParameter[31], static_cast<int32_t>(MANUELLE_SEITE));
        Speichere(AllgParameter[30], 4);
        antrieb->ReferenzSchalterSetzen(300);
        // Distinct manual and creep speeds per axis.
        for (int a = 0; a < ANZAHL; ++a) {
            Speichere(HoleAntriebsParameterBlock(a)->fP[2], 4.0f + static_cast<float>(a));
            Speichere(HoleAntriebsParameterBlock(a)->fP[3], 1.0f + 0.25f * static_cast<float>(a));
        }
        wAusgewaehlteAchse = 1;
        bVaduvManuellAnforderung = 0;
        VaduvHandbetrieb.wVaduvGrenzenWahl = 0;
    }
    void TearDown() override {
        bVaduvManuellAnforderung = 0;
        for (int reg = 101; reg <= 113; ++reg) *VaduvTastenWort(reg) = 0;
        BedienkonsoleData[BEDIENKONSOLE_SYSTEM].wAbbildBildNummer = 0;
        BetriebsartMaschine::TearDown();
    }

    // Runs `skript` as the console while this thread runs the passes of the
    // operating-mode thread on the bound clock, until the state is 1 again.
    void MitKonsole(const std::function<void(Systemkonsole&)>& skript) {
        MitGegenueber(
            [&] {
                Systemkonsole k;
                EXPECT_TRUE(k.Verbunden());
                if (k.Verbunden()) skript(k);
            },
            1000);
    }
    // The clock runs until `bedingung` holds (at most `ms`).
    static bool Bis(const std::function<bool()>& bedingung, int ms) {
        for (int i = 0; i < ms; ++i) {
            if (bedingung()) return true;
            Gewaehren(1);
        }
        return bedingung();
    }
    // Request and manual page: the mode runs once the axes are on.
    static void Beginnen(Systemkonsole& k) {
        EXPECT_TRUE(k.Taste(100, 1));
        EXPECT_TRUE(k.Seite(MANUELLE_SEITE));
        EXPECT_TRUE(Bis([] {
            for (int a = 0; a < ANZAHL; ++a)
                if (!AchsStatusIstEin(atA[a].lStatus.load())) return false;
            return Betriebsart.load() == 3;
        }, 5000)) << Betriebsart.load();
        Gewaehren(5);
    }
    static void Referenzieren(Systemkonsole& k, int achse) {
        EXPECT_TRUE(k.Fc6(149, 0, static_cast<uint16_t>(achse + 1)));
        EXPECT_TRUE(k.Taste(102, 1));
        EXPECT_TRUE(Bis([achse] { return atA[achse].bReferenziert.load() != 0 &&
                                          atA[achse].lStatus.load() == AS_ACHSE_REFERENZFAHRT_FERTIG; }, 20000))
            << atA[achse].lStatus.load();
        EXPECT_TRUE(k.Taste(102, 0));
        Gewaehren(30);
    }
    static bool Faehrt(int achse) { return AchsStatusFaehrt(atA[achse].lStatus.load()); }
};

TEST_F(PanelManuell, MovePositiveOnAReferencedEposMovesTowardsTheUpperLimitAndStopsOnRelease) {
    MitKonsole([](Systemkonsole& k) {
        Beginnen(k);
        Referenzieren(k, EPOS);
        const float start = AchseHoleIstPosition(EPOS);
        EXPECT_TRUE(k.Taste(109, 1));
        EXPECT_TRUE(Bis([] { return Faehrt(EPOS); }, 200));
        Gewaehren(500);
        EXPECT_TRUE(Faehrt(EPOS));
        EXPECT_EQ(atA[EPOS].fZielPosition.load(), ENDLAGE_MAX);
        EXPECT_EQ(atA[EPOS].fGeschwindigkeit.load(), 4.0f);  // the manual speed of axis 1
        EXPECT_GT(AchseHoleIstPosition(EPOS), start);
        EXPECT_TRUE(k.Taste(109, 0));
        EXPECT_TRUE(Bis([] { return !Faehrt(EPOS); }, 2000));
        EXPECT_LT(AchseHoleIstPosition(EPOS), ENDLAGE_MAX);
        EXPECT_TRUE(k.Seite(4));
        Gewaehren(50);
    });
    EXPECT_EQ(Betriebsart.load(), 1u);
}

TEST_F(PanelManuell, MoveKeysJogAnUnreferencedLinMot) {
    MitKonsole([](Systemkonsole& k) {
        Beginnen(k);
        EXPECT_TRUE(k.Fc6(149, 0, LINMOT + 1));
        EXPECT_EQ(atA[LINMOT].bReferenziert.load(), 0);
        for (uint16_t taste : {109, 108}) {
            const float start = AchseHoleIstPosition(LINMOT);
            std::atomic<int8_t>& jog = taste == 109 ? atA[LINMOT].bJogPositiv : atA[LINMOT].bJogNegativ;
            EXPECT_TRUE(k.Taste(taste, 1));
            EXPECT_TRUE(Bis([&jog] { return jog.load() != 0; }, 50)) << taste;
            Gewaehren(300);
            // The first jog moves the axis; the second finds it stopped by
            // the first release, which the jog request does not resume.
            if (taste == 109) {
                EXPECT_TRUE(Faehrt(LINMOT)) << atA[LINMOT].lStatus.load();
                EXPECT_GT(AchseHoleIstPosition(LINMOT), start);
            }
            EXPECT_TRUE(k.Taste(taste, 0));
            EXPECT_TRUE(Bis([&jog] { return jog.load() == 0; }, 50)) << taste;
            if (taste == 109) {
                EXPECT_TRUE(Bis([] { return !Faehrt(LINMOT); }, 2000));
            }
        }
        EXPECT_TRUE(k.Seite(4));
        Gewaehren(50);
    });
}

// Only the console writes the key words: when its connection ends while it
// holds a move key, that counts as the key's release, the axis stops and no
// held key starts it again; the mode itself goes on until the panel ends it.
TEST_F(PanelManuell, AConsoleLostWhileAMoveKeyIsHeldStopsTheJog) {
    MitGegenueber(
        [] {
            {
                Systemkonsole k;
                ASSERT_TRUE(k.Verbunden());
                Beginnen(k);
                EXPECT_TRUE(k.Fc6(149, 0, LINMOT + 1));
                EXPECT_TRUE(k.Taste(109, 1));
                EXPECT_TRUE(Bis([] { return atA[LINMOT].bJogPositiv.load() != 0; }, 50));
                Gewaehren(300);
                EXPECT_TRUE(Faehrt(LINMOT)) << atA[LINMOT].lStatus.load();
            }  // the console's connection closes with the key held
            EXPECT_TRUE(Bis([] { return !Faehrt(LINMOT); }, 2000)) << atA[LINMOT].lStatus.load();
            EXPECT_EQ(atA[LINMOT].bJogPositiv.load(), 0);
            EXPECT_EQ(VaduvHandbetrieb.wVaduvFahrPlusTaste.load(), 0);
            const float steht = AchseHoleIstPosition(LINMOT);
            Gewaehren(500);
            EXPECT_FALSE(Faehrt(LINMOT));
            EXPECT_EQ(AchseHoleIstPosition(LINMOT), steht);
            EXPECT_EQ(Betriebsart.load(), 3u);
            // The end of the mode (a key still held would keep the mode in
            // its action).
            VaduvHandbetrieb.wVaduvFahrPlusTaste = 0;
            bVaduvManuellAnforderung = 0;
        },
        1000);
    EXPECT_EQ(Betriebsart.load(), 1u);
}

TEST_F(PanelManuell, TargetOutsideTheLimitsMovesNothingAndTheReleaseStillStops) {
    Speichere(HoleAntriebsParameterBlock(EPOS)->fP[7], 0.0f);
    MitKonsole([](Systemkonsole& k) {
        Beginnen(k);
        Referenzieren(k, EPOS);
        EXPECT_EQ(atA[EPOS].fSoftwareEndlageMin.load(), 0.0f);
        const Bytes ziel = Fc16(149, 400, {Tief(100.0f), Hoch(100.0f)});
        EXPECT_EQ(k.Frage(ziel).size(), 12u);
        EXPECT_EQ(VaduvHandbetrieb.fVaduvZielPosition.load(), 100.0f);
        const float zielVorher = atA[EPOS].fZielPosition.load();
        for (AchsData& a : atA) a.bStopNachKopplung = 0;
        EXPECT_TRUE(k.Taste(111, 1));
        Gewaehren(200);
        EXPECT_FALSE(Faehrt(EPOS));
        EXPECT_EQ(atA[EPOS].fZielPosition.load(), zielVorher);
        EXPECT_EQ(atA[EPOS].bStopNachKopplung.load(), 0);
        EXPECT_TRUE(k.Taste(111, 0));
        EXPECT_TRUE(Bis([] { return atA[EPOS].bStopNachKopplung.load() != 0; }, 10)) << "no stop on release";
        // Within the limits the same key moves the axis.
        const Bytes innen = Fc16(149, 400, {Tief(20.0f), Hoch(20.0f)});
        EXPECT_EQ(k.Frage(innen).size(), 12u);
        EXPECT_TRUE(k.Taste(111, 1));
        EXPECT_TRUE(Bis([] { return atA[EPOS].lStatus.load() == AS_ACHSE_IST_IN_POSITION; }, 20000));
        EXPECT_EQ(atA[EPOS].fZielPosition.load(), 20.0f);
        EXPECT_NEAR(AchseHoleIstPosition(EPOS), 20.0f, 0.05f);  // within the in-position window
        EXPECT_TRUE(k.Taste(111, 0));
        EXPECT_TRUE(k.Seite(4));
        Gewaehren(50);
    });
}

TEST_F(PanelManuell, SpeedKeysAndAxisSelectionAndAPageBelow10EndsTheMode) {
    MitKonsole([](Systemkonsole& k) {
        Beginnen(k);
        EXPECT_EQ(VaduvHandbetrieb.wVaduvGeschwindigkeitsWahl.load(), 2);
        EXPECT_EQ(VaduvHandbetrieb.fVaduvManuellGeschwindigkeit.load(), 4.0f);
        // Creep speed: registers 13-14 give axis parameter 3.
        EXPECT_TRUE(k.Taste(103, 1));
        EXPECT_TRUE(Bis([] { return VaduvHandbetrieb.wVaduvSchleichgangTaste.load() == 0; }, 10));
        const Bytes d = k.Lesen(13, 3);
        ASSERT_EQ(d.size(), 6u);
        EXPECT_EQ(FloatAus(d, 0), 1.0f);
        EXPECT_EQ(d[5], 1);
        // Another axis: its manual speed, selection 2.
        EXPECT_TRUE(k.Fc6(149, 0, 3));
        EXPECT_TRUE(Bis([] { return VaduvHandbetrieb.wVaduvGeschwindigkeitsWahl.load() == 2; }, 10));
        EXPECT_EQ(VaduvHandbetrieb.fVaduvManuellGeschwindigkeit.load(), 6.0f);
        // The homing speed key.
        EXPECT_TRUE(k.Taste(105, 1));
        EXPECT_TRUE(Bis([] { return VaduvHandbetrieb.wVaduvGeschwindigkeitsWahl.load() == 3; }, 10));
        EXPECT_EQ(VaduvHandbetrieb.fVaduvManuellGeschwindigkeit.load(), Lade(HoleAntriebsParameterBlock(2)->fP[1]));
        // A selection of no axis (0, as before the listener ran): the keys
        // move nothing.
        wAusgewaehlteAchse = 0;
        EXPECT_TRUE(k.Taste(109, 1));
        Gewaehren(100);
        for (int a = 0; a < ANZAHL; ++a) EXPECT_FALSE(Faehrt(a)) << a;
        EXPECT_TRUE(k.Taste(109, 0));
        EXPECT_TRUE(k.Fc6(149, 0, 3));
        Gewaehren(5);
        // A page below 10: the axes off, basic mode.
        EXPECT_TRUE(k.Seite(5));
        EXPECT_TRUE(Bis([] { return Betriebsart.load() == 1; }, 100));
        EXPECT_TRUE(Bis([] {
            for (int a = 0; a < ANZAHL; ++a)
                if (AchsStatusIstEin(atA[a].lStatus.load())) return false;
            return true;
        }, 2000));
        EXPECT_EQ(bVaduvManuellAnforderung.load(), 0);
    });
    EXPECT_EQ(Betriebsart.load(), 1u);
}

}  // namespace
