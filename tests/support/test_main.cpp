#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "runtime/wiring.h"
#include "sim/can_bus.h"
#include "tests/support/stack_depths.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The wiring of the running controller, and the simulated bus as the
    // bus of every test that names none.
    ModuleVerdrahten();
    SimBusAlsStandardRegistrieren();
    // TVX_STAPEL_BERICHT=file: every thread the tests start has its stack's
    // deepest use measured, and the table is appended to the file, to size the
    // controller's thread stacks by the work the tests give them.
    const char* bericht = std::getenv("TVX_STAPEL_BERICHT");
    if (bericht != nullptr) StapelMessungEinschalten();
    const int ergebnis = RUN_ALL_TESTS();
    if (bericht != nullptr) {
        if (FILE* f = std::fopen(bericht, "a")) {
            std::fprintf(f, "%s\n", argc > 0 ? argv[0] : "");
            StapelTiefenSchreiben(f);
            std::fclose(f);
        }
    }
    return ergebnis;
}
