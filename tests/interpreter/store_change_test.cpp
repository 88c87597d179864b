// Program memory changing under running slots: a download that replaces the
// program a slot runs (the old row is deleted, the new text registered as the
// last row), while the interpreter steps. A slot must
// never execute code that was moved away or freed.
#include <atomic>
#include <thread>

#include "interpreter/step.h"
#include "interpreter_fixture.h"

namespace {

using Speicheraenderung = InterpreterTest;

// The slot running the replaced program stops on 577 the next time it runs
// (its code is gone); a slot in a program behind it follows its moved code;
// the new text of the name runs when it is started again.
TEST_F(Speicheraenderung, DownloadReplacingARunningProgramNeverRunsItsOldCode) {
    ASSERT_EQ(Anmelden("ALT", "ZNC", "$A\rJMP B\r$B\rJMP A\rEND\r"), 0) << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("DANACH", "ZNC", "$A\rJMP B\r$B\rJMP A\rEND\r"), 0) << acKompilerFehlerText;
    Starten(2, "ALT");
    Starten(3, "DANACH");
    AblaufInterpreterSchritt();
    AblaufInterpreterSchritt();
    ASSERT_EQ(lAblaufFehlernummer.load(), 0);
    const uint32_t altCode = CodeAnfang("ALT");

    // The new text is shorter: the old code bytes are now other data.
    ASSERT_EQ(LoescheProgramm("ALT"), 0);
    ASSERT_EQ(Anmelden("ALT", "ZNC", "T1\rEND\r"), 0) << acKompilerFehlerText;
    ASSERT_EQ(lAnzahlProgramme.load(), 2);
    EXPECT_STREQ(TVXProgramme[0].Name, "DANACH");
    EXPECT_STREQ(TVXProgramme[1].Name, "ALT");
    EXPECT_NE(CodeAnfang("ALT"), altCode);
    EXPECT_EQ(Lade(atAblaufKontext[2].pBefehl), KEINE_ADRESSE);
    EXPECT_EQ(Lade(atAblaufKontext[3].pCodeAnfang), CodeAnfang("DANACH"));

    atAblauf[2].bLaeuft = 0;  // slot 3 first: it goes on in its moved code
    AblaufInterpreterSchritt();
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_GE(Ip(3, "DANACH"), 0);
    atAblauf[2].bLaeuft = 1;
    AblaufInterpreterSchritt();
    EXPECT_EQ(lAblaufFehlernummer.load(), FEHLER_FALSCHES_SPRUNGZIEL);
    EXPECT_EQ(lFehlerAblauf.load(), 2);
    EXPECT_EQ(Lade(atAblaufKontext[2].pBefehl), KEINE_ADRESSE);
}

// The interpreter steps in its own thread while the main thread replaces and
// deletes programs that the slots run: every step sees either the old or the
// new memory, never a half-moved one, so a slot only ever stops on 577 (its
// program went) or runs on; nothing crashes and no other error appears.
TEST_F(Speicheraenderung, StepInAnotherThreadWhileProgramsAreReplaced) {
    SimulationBeenden();  // real threads: Sleep really sleeps
    ASSERT_EQ(Anmelden("P0", "ZNC", "$A\rJMP B\r$B\rJMP A\rEND\r"), 0) << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("P1", "ZNC", "$A\rJMP B\r$B\rJMP A\rEND\r"), 0) << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("P2", "ZNC", "$A\rJMP B\r$B\rJMP A\rEND\r"), 0) << acKompilerFehlerText;
    for (int a = 0; a < 30; ++a) Starten(a + 1, a % 3 == 0 ? "P0" : a % 3 == 1 ? "P1" : "P2");

    std::atomic<bool> weiter{true};
    std::atomic<int32_t> fremderFehler{0};
    std::thread schritt([&] {
        while (weiter.load()) {
            AblaufInterpreterSchritt();
            const int32_t f = lAblaufFehlernummer.load();
            if (f != 0) {
                if (f != FEHLER_FALSCHES_SPRUNGZIEL) fremderFehler = f;
                const int32_t a = lFehlerAblauf.load();
                if (a >= 0 && a < ANZAHL_ABLAEUFE) atAblauf[a].bLaeuft = 0;
                FehlerZustandLoeschen();
            }
        }
    });
    const char* texte[] = {"$A\rJMP B\r$B\rJMP A\rEND\r", "$X\rT1\rJMP X\rEND\r"};
    for (int i = 0; i < 60; ++i) {
        const char* name = i % 3 == 0 ? "P0" : i % 3 == 1 ? "P1" : "P2";
        ASSERT_EQ(LoescheProgramm(name), 0);
        ASSERT_EQ(Anmelden(name, "ZNC", texte[i % 2]), 0) << acKompilerFehlerText;
    }
    weiter = false;
    schritt.join();
    EXPECT_EQ(fremderFehler.load(), 0);
    // Every slot that still runs stands inside the code of a listed program.
    for (int a = 1; a <= 30; ++a) {
        const uint32_t ip = Lade(atAblaufKontext[a].pBefehl);
        if (atAblauf[a].bLaeuft.load() == 0 || ip == KEINE_ADRESSE) continue;
        bool drin = false;
        for (int32_t r = 0; r < lAnzahlProgramme.load(); ++r)
            drin = drin || (ip >= TVXProgramme[r].pCodeA && ip < TVXProgramme[r].pCodeE);
        EXPECT_TRUE(drin) << "slot " << a;
    }
}

}  // namespace
