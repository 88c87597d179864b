// A quick stop through the whole controller in simulated time: the simulated
// Skarnavel drive alone on the bus at CAN-ID 1, the first start classifies it,
// the second applies the stored configuration; the axis is switched on,
// homed by set home and sent on a long move, and a stop of code 5 (the OFF
// input's) reaches the axis layer during the move. The drive module answers
// it with a quick stop: the drive stands, the module reports 22 in node
// state 13 and no error is raised.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "axes/axis_record.h"
#include "axes/axis_requests.h"
#include "axes/axis_services.h"
#include "axes/parameter_sets.h"
#include "axes/state_machine.h"
#include "can/node_record.h"
#include "core/config.h"
#include "core/errors.h"
#include "drives/cia402/frame.h"
#include "drives/cia402/skarnavel.h"
#include "platform/platform.h"
#include "power_on_fixture.h"

namespace {

// The module's answers as the master sees them: node state and lStatus at
// each change, every simulated millisecond.
struct tAntwort {
    int32_t zustand;
    int32_t status;
};
std::vector<tAntwort> gAntworten;

void AntwortenNotieren() {
    const tAntwort jetzt{atMCSD[0].lAktionUndKommunikationStatus.load(), atA[0].lStatus.load()};
    if (gAntworten.empty() || gAntworten.back().zustand != jetzt.zustand || gAntworten.back().status != jetzt.status)
        gAntworten.push_back(jetzt);
}

std::string Verlauf() {
    std::string s;
    for (const tAntwort& a : gAntworten) s += std::to_string(a.zustand) + "/" + std::to_string(a.status) + " ";
    return s;
}

class SchnellhaltImGanzen : public SimSteuerung {
protected:
    void TearDown() override {
        SimSteuerung::TearDown();
        gAntworten.clear();
    }
};

TEST_F(SchnellhaltImGanzen, AStopOfCode5QuickStopsASkarnavelDriveWith22AndNoError) {
    const char* bus = "skarnavel:1";
    Einschalten(bus);
    BisZumEnde();
    ASSERT_EQ(Betriebsart.load(), 1u) << "error " << Fehlernummer.load();
    Laufen([] { return false; }, 2000);
    ASSERT_EQ(Lade(Systemkonfiguration.AntriebsTypInKonfiguration[0]), 12u);
    Einschalten(bus);
    BisZumEnde();
    ASSERT_EQ(Betriebsart.load(), 1u) << "error " << Fehlernummer.load();
    Laufen([] { return false; }, 500);
    ASSERT_EQ(Fehlernummer.load(), 0) << Fehlermeldungstext;

    // On, set home, a long move.
    ASSERT_EQ(AchsenSchalteEin(1), 0);
    ASSERT_TRUE(Laufen([] { return atA[0].lStatus.load() == AS_ACHSE_IST_ON; }, 3000)) << atA[0].lStatus.load();
    atA[0].fReferenzSetzPosition = 0.0f;
    atA[0].bSetzeReferenzpunkt = 1;
    ASSERT_TRUE(Laufen([] { return atA[0].lStatus.load() == AS_ACHSE_REFERENZFAHRT_FERTIG; }, 3000))
        << atA[0].lStatus.load();
    Laufen([] { return false; }, 100);
    simTaktZusatz = AntwortenNotieren;
    const float ziel = 0.9f * Lade(HoleAntriebsParameterBlock(0)->fP[8]);  // near the upper software limit
    ASSERT_EQ(AchseSetzeZielPositionProgramm(0, ziel), ACHSE_OK) << lAblaufFehlernummer.load();
    ASSERT_TRUE(Laufen([] { return atA[0].lStatus.load() == AS_ACHSE_LAEUFT; }, 2000)) << atA[0].lStatus.load();

    // The stop of the OFF input (code 5) while the axis runs.
    AchseSetzeStopAnforderung(0, 5);
    const bool gestoppt = Laufen(
        [] {
            return !gAntworten.empty() && gAntworten.back().zustand == SK_INITIALISIERT &&
                   gAntworten.back().status == ANTW_GESTOPPT;
        },
        3000);
    ASSERT_TRUE(gestoppt) << Verlauf();
    Laufen([] { return false; }, 500);
    simTaktZusatz = nullptr;

    bool schnellhalt = false;
    bool stoerung = false;
    for (const tAntwort& a : gAntworten) {
        schnellhalt |= a.zustand == SK_QUICKSTOPP_WARTE;
        stoerung |= a.status == ANTW_STOERUNG;
    }
    EXPECT_TRUE(schnellhalt) << Verlauf();
    EXPECT_FALSE(stoerung) << Verlauf();
    EXPECT_EQ(Fehlernummer.load(), 0) << Fehlermeldungstext;
    EXPECT_EQ(atA[0].bKVLFehler.load(), 0);
    EXPECT_LT(atA[0].lKVLIstPosition.load(), atA[0].lZielPosition.load());
}

}  // namespace
