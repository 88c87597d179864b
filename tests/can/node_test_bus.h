// Test bed of the node-cycle, identification and readiness tests: the CAN
// master on the simulated bus in simulation mode, a recording node on the
// bus, and a control cycle that the simulated Sleep runs once per
// millisecond.
//
// Two cycles are offered: the node cycle alone (receive dispatch, drive pass,
// I/O pass and the 10-ms counters, as the control cycle runs them), or the
// real cycle body Zyklus1ms in the operating state the test sets.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "sim/can_test_hilfen.h"
#include "sim/canopen_slave.h"

namespace knotentest {

enum class TaktArt { Knotenzyklus, Zyklus1ms };

// Runs after every cycle pass when set (another thread's work, a probe).
extern std::function<void()> gNachTakt;

class KnotenBus : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void TaktWaehlen(TaktArt art);
    // A slave with node id `id` and the given identity, switched on, with its
    // SDO answers routed to its node record.
    CanOpenSlave& Slave(uint8_t id, uint32_t geraeteTyp = 0x00020192, const char* name = "TEST",
                        uint32_t hersteller = 0, uint32_t produkt = 0, const char* softwareVersion = "V1");
    // Adds an already configured slave (subclasses) and routes its answers.
    CanOpenSlave& SlaveHinzufuegen(std::unique_ptr<CanOpenSlave> slave);

    // The requests seen on the bus for node id `id`: (index, subindex, command).
    struct Anfrage {
        uint16_t index;
        uint8_t sub;
        uint8_t kommando;
    };
    std::vector<Anfrage> Anfragen(uint8_t id) const;

    std::vector<std::unique_ptr<CanOpenSlave>> slaves;
    std::unique_ptr<cantest::Pruefer> pruefer;
};

}  // namespace knotentest
