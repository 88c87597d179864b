#include <gtest/gtest.h>

#include "axes/registration.h"
#include "devices/registration.h"
#include "drives/registration.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The same wiring of the modules as the start-up makes.
    RegistriereAchsen();
    RegistriereAntriebsModule();
    RegistriereGeraeteModule();
    return RUN_ALL_TESTS();
}
