#include <gtest/gtest.h>

#include "runtime/wiring.h"
#include "sim/can_bus.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The wiring of the running controller, and the simulated bus as the
    // bus of every test that names none.
    ModuleVerdrahten();
    SimBusAlsStandardRegistrieren();
    return RUN_ALL_TESTS();
}
