// The simulated CiA-402 drive with the EPOS personality (and the Skarnavel's
// quick stop), driven through its object dictionary on the simulated bus (no
// master).
#include <gtest/gtest.h>

#include <memory>

#include "can_test_hilfen.h"
#include "platform/can_chip.h"
#include "platform/platform.h"
#include "sim/cia402_drive.h"

namespace {

using Z = SimCia402Antriebssim::Geraetezustand;

class Cia402Sim : public ::testing::Test {
protected:
    void SetUp() override {
        SimulationStarten(nullptr);
        SimBus().Zuruecksetzen();
        Can82527Reset();
        p = std::make_unique<cantest::Pruefer>();
        d = std::make_unique<SimCia402Antriebssim>(3, EposPersoenlichkeit(false));
        Schritte(400);
    }
    void TearDown() override {
        d.reset();
        p.reset();
        SimBus().Zuruecksetzen();
        SimulationBeenden();
    }
    static void Schritte(int n) {
        for (int i = 0; i < n; ++i) SimBus().Schritt();
    }
    void Cw(uint16_t cw, int schritte = 2) {
        d->WertSetzen(0x6040, 0, cw);
        Schritte(schritte);
    }
    void Freigeben() {
        Cw(6);
        Cw(7);
        Cw(0x0F);
        ASSERT_EQ(d->Zustand402(), Z::Freigegeben);
    }

    std::unique_ptr<cantest::Pruefer> p;
    std::unique_ptr<SimCia402Antriebssim> d;
};

TEST_F(Cia402Sim, IdentitaetDerEposPersoenlichkeit) {
    EXPECT_EQ(d->Wert(0x1000, 0), 0x00020192u);
    EXPECT_EQ(d->Text(0x1008, 0), "EPOS");
    EXPECT_EQ(d->Wert(0x1018, 1), 251u);
    EXPECT_EQ(d->Wert(0x2210, 1), 500u);
    EXPECT_EQ(d->Wert(0x1017, 0), 0u);  // no heartbeat
}

TEST_F(Cia402Sim, GeraetesteuerungDurchlaeuftDieZustaende) {
    struct Fall {
        uint16_t cw;
        Z zustand;
        uint16_t maske;
        uint16_t muster;
    };
    const Fall faelle[] = {
        {0x0006, Z::Bereit, 0x6F, 0x21},       {0x0007, Z::Eingeschaltet, 0x6F, 0x23},
        {0x000F, Z::Freigegeben, 0x6F, 0x27},  {0x000B, Z::SchnellhaltAktiv, 0x43F, 0x417},
        {0x0004, Z::EinschaltenGesperrt, 0x24F, 0x240}, {0x0006, Z::Bereit, 0x6F, 0x21},
    };
    EXPECT_EQ(d->Statuswort() & 0x24F, 0x240);
    for (const Fall& f : faelle) {
        Cw(f.cw);
        EXPECT_EQ(d->Zustand402(), f.zustand) << std::hex << f.cw;
        EXPECT_EQ(d->Statuswort() & f.maske, f.muster) << std::hex << f.cw;
    }
}

// The Skarnavel personality: once a quick stop has stopped it, the drive
// shows bits 0..3 with the voltage and quick-stop bits clear, (sw & 0x3F) =
// 0x0F; controlword 6 then releases it to ready to switch on (power stage
// off, the fault bit clear). The EPOS stays in quick stop active.
TEST_F(Cia402Sim, NachDemSchnellhaltZeigtDerSkarnavelDasMuster0F) {
    struct Fall {
        const char* name;
        Cia402Persoenlichkeit p;
        uint16_t schnellhalt;  // (sw & 0x3F) after the quick stop
        Z nachCw6;
    };
    const Fall faelle[] = {
        {"Skarnavel", SkarnavelPersoenlichkeit(), 0x0F, Z::Bereit},
        {"EPOS", EposPersoenlichkeit(false), 0x17, Z::SchnellhaltAktiv},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        d.reset();
        d = std::make_unique<SimCia402Antriebssim>(3, f.p);
        Schritte(400);
        Cw(0x8006);
        Cw(0x8007);
        Cw(0x800F, 2 + static_cast<int>(f.p.trennzeit >> 16));  // the Skarnavel's own wait
        ASSERT_EQ(d->Zustand402(), Z::Freigegeben);
        Cw(0x800B);
        EXPECT_EQ(d->Zustand402(), Z::SchnellhaltAktiv);
        EXPECT_EQ(d->Statuswort() & 0x3F, f.schnellhalt);
        Cw(0x0006);
        EXPECT_EQ(d->Zustand402(), f.nachCw6);
        if (f.nachCw6 == Z::Bereit) {
            EXPECT_EQ(d->Statuswort() & 0x6F, 0x21);
        }
    }
}

// The Skarnavel declares a wait between switched on and operation enabled in
// the upper 16 bits of 0x6510:5 (ms) and takes enable operation only once it
// has stood switched on that long, each time it is switched on (a halted
// move is switched on again too); a new set-point that comes with the enable
// is taken when operation is enabled. Without a wait (EPOS) at once.
TEST_F(Cia402Sim, DerSkarnavelGibtDenBetriebErstNachSeinerWartezeitFrei) {
    struct Fall {
        const char* name;
        Cia402Persoenlichkeit p;
        int warteMs;
    };
    Cia402Persoenlichkeit skarnavel = SkarnavelPersoenlichkeit();
    skarnavel.trennzeit = 800u << 16;
    const Fall faelle[] = {{"Skarnavel", skarnavel, 800}, {"EPOS", EposPersoenlichkeit(false), 0}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        d.reset();
        d = std::make_unique<SimCia402Antriebssim>(3, f.p);
        Schritte(400);
        EXPECT_EQ(d->Wert(0x6510, 5) >> 16, f.p.herstellerStatus ? static_cast<uint64_t>(f.warteMs) : 0u);
        d->WertSetzen(0x6060, 0, 1);
        d->WertSetzen(0x607A, 0, 1000);
        d->WertSetzen(0x6081, 0, 60);
        Cw(0x8006);
        Cw(0x8007, 1);  // switched on from here
        for (int runde = 0; runde < 2; ++runde) {
            SCOPED_TRACE(runde == 0 ? "enable" : "after a disable operation");
            d->WertSetzen(0x6040, 0, 0x803F);
            Schritte(f.warteMs - 1);
            if (f.warteMs > 0) {
                EXPECT_EQ(d->Zustand402(), Z::Eingeschaltet);
                EXPECT_EQ(d->Statuswort() & 0x106F, 0x0023);
            }
            Schritte(1);
            EXPECT_EQ(d->Zustand402(), Z::Freigegeben);
            EXPECT_EQ(d->Statuswort() & 0x106F, 0x1027);  // the set-point taken
            Cw(0x800F);
            Cw(0x8007, 1);
            ASSERT_EQ(d->Zustand402(), Z::Eingeschaltet);
        }
    }
}

TEST_F(Cia402Sim, ProfilPositionFaehrtMitDerGeschwindigkeitAufsZiel) {
    Freigeben();
    d->WertSetzen(0x6060, 0, 1);
    d->WertSetzen(0x607A, 0, 1000);
    d->WertSetzen(0x6081, 0, 60);  // 60 rpm x 4 x 500 / 60 = 2000 inc/s: 2 per ms
    Cw(0x3F, 1);
    EXPECT_EQ(d->Statuswort() & 0x1400, 0x1000);  // acknowledged, not reached
    Schritte(100);
    EXPECT_NEAR(d->Position(), 200, 4);
    Schritte(450);
    EXPECT_EQ(d->Position(), 1000);
    EXPECT_EQ(d->Statuswort() & 0x1427, 0x1427);
    Cw(0x0F);
    EXPECT_EQ(d->Statuswort() & 0x1000, 0);
}

// Target reached only once the drive has stood on the target for longer than
// the position window time 0x6068, so a position frame of the next SYNC
// (every 10 ms) goes out before it.
TEST_F(Cia402Sim, ZielErreichtErstNachDerPositionsfensterzeit) {
    for (const uint16_t fensterzeit : {uint16_t{10}, uint16_t{0}}) {
        SCOPED_TRACE(fensterzeit);
        Freigeben();
        d->WertSetzen(0x6068, 0, fensterzeit);
        d->WertSetzen(0x6060, 0, 1);
        d->WertSetzen(0x607A, 0, d->Position() + 100);
        d->WertSetzen(0x6081, 0, 60);  // 2 increments per ms
        const int32_t ziel = d->Position() + 100;
        Cw(0x3F, 1);
        for (int i = 0; i < 100 && d->Position() != ziel; ++i) Schritte(1);
        ASSERT_EQ(d->Position(), ziel);
        EXPECT_EQ(d->Statuswort() & 0x0400, 0);
        Schritte(fensterzeit);
        EXPECT_EQ(d->Statuswort() & 0x0400, 0);
        Schritte(1);
        EXPECT_EQ(d->Statuswort() & 0x0400, 0x0400);
        Cw(0x0F);
    }
}

TEST_F(Cia402Sim, ReferenzpunktSetzenUebernimmt2081) {
    Freigeben();
    d->WertSetzen(0x6060, 0, 6);
    d->WertSetzen(0x6098, 0, 35);
    d->WertSetzen(0x2081, 0, static_cast<uint32_t>(-250));
    Cw(0x1F);
    EXPECT_EQ(d->Position(), -250);
    EXPECT_EQ(d->Statuswort() & 0x1400, 0x1400);
}

// A halt in homing mode (controlword bit 8 with the mode 6): the drive
// stands and shows bits 8 and 10, whether it stopped a homing run or stood
// already at the run's end; once the halt is released bit 8 clears and stays
// clear, and a halted run is not taken for done. A new start homes again.
TEST_F(Cia402Sim, DerHaltImReferenzbetriebZeigtBit8BisErGeloestIst) {
    struct Fall {
        const char* name;
        Cia402Persoenlichkeit p;
        uint16_t bus;         // the family's controlword bit 15 (bus control)
        bool laufAbwarten;    // halt only once the homing run has ended
    };
    const Fall faelle[] = {
        {"Skarnavel, run halted", SkarnavelPersoenlichkeit(), 0x8000, false},
        {"Skarnavel, halt after the run", SkarnavelPersoenlichkeit(), 0x8000, true},
        {"EPOS, run halted", EposPersoenlichkeit(false), 0, false},
        {"EPOS, halt after the run", EposPersoenlichkeit(false), 0, true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        d.reset();
        d = std::make_unique<SimCia402Antriebssim>(3, f.p);
        Schritte(400);
        const auto cw = [&](uint16_t wert, int schritte = 2) { Cw(static_cast<uint16_t>(wert | f.bus), schritte); };
        cw(0x06);
        cw(0x07);
        cw(0x0F, 2 + static_cast<int>(f.p.trennzeit >> 16));
        ASSERT_EQ(d->Zustand402(), Z::Freigegeben);
        d->WertSetzen(0x6060, 0, 6);
        d->WertSetzen(0x6098, 0, 1);
        d->WertSetzen(0x6099, 1, 60);
        d->ReferenzSchalterSetzen(3000);
        cw(0x3F, f.laufAbwarten ? 2000 : 100);
        if (f.laufAbwarten) {
            ASSERT_EQ(d->Statuswort() & 0x1400, 0x1400);
        } else {
            ASSERT_GT(d->Position(), 0);
            ASSERT_LT(d->Position(), 3000);
        }
        const int32_t gehalten = d->Position();
        cw(0x11F, 20);
        EXPECT_EQ(d->Statuswort() & 0x0527, 0x0527);
        EXPECT_EQ(d->Position(), gehalten);
        cw(0x0F);
        EXPECT_EQ(d->Statuswort() & 0x0100, 0) << std::hex << d->Statuswort();
        Schritte(50);
        EXPECT_EQ(d->Statuswort() & 0x0127, 0x0027) << std::hex << d->Statuswort();
        EXPECT_EQ(d->Position(), gehalten);
        if (!f.laufAbwarten) {
            EXPECT_EQ(d->Statuswort() & 0x1000, 0);
        }
        cw(0x3F, 2000);
        EXPECT_EQ(d->Statuswort() & 0x1500, 0x1400) << std::hex << d->Statuswort();
        cw(0x0F);
    }
}

TEST_F(Cia402Sim, FehlerMitEmcyUndHistorieUndReset) {
    Freigeben();
    d->FehlerAusloesen(0x8611);
    Schritte(5);
    EXPECT_EQ(d->Zustand402(), Z::Fehler);
    EXPECT_EQ(d->Statuswort() & 0x4F, 0x08);
    EXPECT_EQ(d->Wert(0x1003, 1) & 0xFFFF, 0x8611u);
    EXPECT_FALSE(p->Mit(0x083).empty());
    Cw(0x06);
    EXPECT_EQ(d->Zustand402(), Z::Fehler);  // no reset without the rising bit 7
    Cw(0x86);
    EXPECT_EQ(d->Zustand402(), Z::EinschaltenGesperrt);
}

}  // namespace
