// CAN node statements from program text against a simulated BK5120 bus
// coupler on CAN-ID 17 with two counter terminals and three bus terminals:
// the control cycle runs the CAN master and the coupler's module, then the
// interpreter step, so every request a statement posts is served by the
// module and answered by the simulated coupler on the bus.
#include <gtest/gtest.h>

#include <memory>

#include "can/classification.h"
#include "can/configuration.h"
#include "can/driver.h"
#include "can/node_record.h"
#include "can/pdo.h"
#include "can/routing.h"
#include "can/supervision.h"
#include "can/transmit.h"
#include "core/process_image.h"
#include "devices/devices.h"
#include "interpreter/slots.h"
#include "interpreter/step.h"
#include "interpreter_fixture.h"
#include "platform/can_chip.h"
#include "runtime/cycle.h"
#include "runtime/operating_mode.h"
#include "sim/can_bus.h"
#include "sim/devices.h"
#include "support/sim_wait.h"

namespace {

constexpr uint8_t KOPPLER = 17;
constexpr int32_t SLOT = 1;

void KopplerTakt() {
    ZyklusDurchlauf();
    AblaufInterpreterSchritt();
}

class KopplerBefehle : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        SimulationBeenden();
        alteBetriebsart_ = Betriebsart.load();
        alteKonfig_ = Systemkonfiguration;
        std::memset(&Systemkonfiguration, 0, sizeof Systemkonfiguration);
        AutomatikAktiv = 0;
        SlaveAktiv = 0;
        Betriebsart = 1;
        VaduvLebenszeichen = 1000000;
        CanRoutingTabelleInitialisieren();
        CanKnotenDatenInitialisieren();
        CanZaehlerDatenInitialisieren();
        SimBus().Zuruecksetzen();
        Can82527TransportSetzen(SimCanBusTransport());
        Can82527Reset();
        ASSERT_EQ(CanMasterStarten(), 0);
        koppler = std::make_unique<SimBk5120>(KOPPLER);
        koppler->SonderklemmenSetzen(5101, 5111);
        koppler->BusklemmenSetzen(3);
        InitZyklusZaehler();
        SimulationStarten(KopplerTakt);
        Sleep(400);  // the coupler boots

        tMCSD& k = atMCSD[KOPPLER - 1];
        k.lType = IO_TYP_BK5120;
        CanSetzeRoutingIoModul(KOPPLER);
        k.bPruefeObSlaveDa = 1;
        k.bStarteHoleSlaveDeviceType = 1;
        k.bStarteInitialisierung = 1;
        ASSERT_TRUE(SimuliertBis([&k] { return k.lAktionUndKommunikationStatus.load() == CANIO_IST_INITIALISIERT; },
                                 10000))
            << k.lAktionUndKommunikationStatus.load();
        // The counter terminals become counter channels 1 and 2.
        ASSERT_EQ(CanIoKonfigurationPruefen(1), 0);
        ASSERT_EQ(Systemkonfiguration.lAnzahlZaehlerKanaele, 2);
    }

    void TearDown() override {
        SimulationBeenden();
        koppler.reset();
        CanTreiberZuruecksetzen();
        SimBus().Zuruecksetzen();
        Can82527Reset();
        CanRoutingTabelleInitialisieren();
        CanKnotenDatenInitialisieren();
        CanZaehlerDatenInitialisieren();
        Systemkonfiguration = alteKonfig_;
        InitZyklusZaehler();
        Betriebsart = alteBetriebsart_;
        InterpreterTest::TearDown();
    }

    // Registers the program and runs it in slot 1 until it ends (at most
    // `maxMs` simulated milliseconds).
    bool Laufen(const char* text, int maxMs = 3000) {
        if (Anmelden("KOPPLER", "ZNC", text) != 0) {
            ADD_FAILURE() << acKompilerFehlerText;
            return false;
        }
        Starten(SLOT, "KOPPLER");
        return SimuliertBis([] { return atAblauf[SLOT].bBelegt.load() == 0; }, maxMs);
    }

    std::unique_ptr<SimBk5120> koppler;

private:
    uint32_t alteBetriebsart_ = 0;
    tSystemkonfiguration alteKonfig_{};
};

// Mode, preset and its acknowledged wait, the count read, a wait already
// passed and the bus-terminal count, in one program on the bus.
TEST_F(KopplerBefehle, ACounterProgramRunsAgainstTheCoupler) {
    koppler->ZaehlerstandSetzen(1, 7);
    ASSERT_TRUE(Laufen("CNT1.INIT.1\rCNT1:=300\rN1:=CNT1\rCNT1.1.299\rG190.17.N2\rEND\r"));
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_EQ(koppler->KlemmenRegister(1, 31), 0x1235);  // the mode list reached terminal A
    EXPECT_EQ(koppler->Zaehlerstand(1), 300);
    EXPECT_EQ(atCntDaten[0].cAnforderung.load(), 1);  // the preset was acknowledged
    EXPECT_EQ(NRegister[0], 300);
    EXPECT_EQ(NRegister[1], 3);
    EXPECT_EQ(atMCSD[KOPPLER - 1].lAktionUndKommunikationStatus.load(), CANIO_IST_INITIALISIERT);
}

// A wait for a count above the present one stays until the terminal counts
// past it.
TEST_F(KopplerBefehle, ACounterWaitGoesOnOnceTheTerminalCountsPastItsValue) {
    koppler->ZaehlerstandSetzen(1, 10);
    ASSERT_EQ(Anmelden("WARTEN", "ZNC", "CNT1.1.20\rN1:=CNT1\rEND\r"), 0) << acKompilerFehlerText;
    Starten(SLOT, "WARTEN");
    Sleep(200);
    EXPECT_EQ(atAblauf[SLOT].bBelegt.load(), 1);
    koppler->ZaehlerstandSetzen(1, 21);
    ASSERT_TRUE(SimuliertBis([] { return atAblauf[SLOT].bBelegt.load() == 0; }, 1000));
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(NRegister[0], 21);
}

}  // namespace
