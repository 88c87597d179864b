// Helpers of the channel tests: programs through check, compile and the
// interpreter (in simulation, the client and link threads in real time), the
// controller's own data server and the channel managers started once per
// process.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "channels/modbus_client.h"
#include "interpreter/interpreter_fixture.h"
#include "interpreter/slots.h"
#include "interpreter/step.h"
#include "modbus/modbus_test_hilfen.h"

namespace kanal_test {

inline void ModbusClientStarten() {
    static std::once_flag einmal;
    std::call_once(einmal, [] {
        tThread* t = ThreadErzeugenAngehalten(ThreadClientModbusTcpVerwaltung, nullptr, "t-mbclient");
        ThreadFortsetzen(t);
        // The manager sets the records up before its first pass.
        modbus_test::Warten([] { return ClientModbusTcpData[64].lClientNummer.load() == 64; });
    });
}

inline bool KeinClientVerbunden() {
    for (const tClientModbusTcp& r : ClientModbusTcpData) {
        if (r.bIstConnected.load() != 0) return false;
    }
    return true;
}

using modbus_test::EchtWarten;

class KanalProgrammTest : public InterpreterTest {
protected:
    void SetUp() override {
        modbus_test::ServerStarten();
        ModbusClientStarten();
        InterpreterTest::SetUp();
    }
    void TearDown() override {
        ClientModbusTcpAlleAbbrechen();
        EchtWarten(KeinClientVerbunden);
        InterpreterTest::TearDown();
    }
    // Registers the program and starts it in the slot.
    void Laden(const char* name, const std::string& text, int32_t ablauf) {
        ASSERT_EQ(Anmelden(name, "ZNC", text), 0) << acKompilerFehlerText;
        Starten(ablauf, name);
    }
    // Steps the interpreter until the condition holds or a sequence error is raised.
    template <typename F>
    bool SchrittBis(F bedingung, int grenzeMs = 8000) {
        return EchtWarten(
            [&] {
                if (bedingung()) return true;
                AblaufInterpreterSchritt();
                return bedingung() || lAblaufFehlernummer.load() != 0;
            },
            grenzeMs) &&
               bedingung();
    }
};

}  // namespace kanal_test
