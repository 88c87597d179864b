#include <gtest/gtest.h>

#include "interpreter/sequence.h"
#include "modbus/servers.h"
#include "programs/registration.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The registrations of the start-up, so every test sees the layers wired
    // as the controller wires them.
    RegistriereProgrammeListener();
    RegistriereInterpreterListener();
    RegistriereModbusListener();
    return RUN_ALL_TESTS();
}
