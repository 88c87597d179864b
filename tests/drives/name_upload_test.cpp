// The identification's device-name upload that every drive module runs
// (here through the EPOS module) against a simulated drive on node 1: the
// sub-steps it walks (2/3 the initiate, 4/5 the segments, 16/17 the vendor),
// the name it keeps, and where a time-out or an abort takes it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "axes/axis_record.h"
#include "axes/axis_requests.h"
#include "can/node_record.h"
#include "can/routing.h"
#include "drives/cia402/epos.h"
#include "drives/cia402/modules.h"
#include "sim/cia402_drive.h"
#include "drive_module_fixture.h"

namespace {

// The sub-step at the start of each call in the identification state, each
// value once while it lasts (sub-step 0 runs in the call whose intake takes
// the request, so the first one seen is 1).
std::vector<int32_t> gSchritte;
// Set: the drive stops answering once the segments begin (sub-step 4).
bool gStummBeiSegmenten = false;
SimCia402Antriebssim* gAntrieb = nullptr;

void Aufzeichnen(tMCSD& k, AchsData& a) {
    if (k.lAktionUndKommunikationStatus.load() == EPOS_HOLE_DEVICE_TYPE) {
        const int32_t schritt = k.lSDOSubStep.load();
        if (gSchritte.empty() || gSchritte.back() != schritt) gSchritte.push_back(schritt);
        if (gStummBeiSegmenten && schritt == 4 && gAntrieb != nullptr) gAntrieb->SdoStummSetzen(true);
    }
    EPOS_Zustandsmaschine(k, a);
}

class NamensUpload : public AntriebsModulTest {
protected:
    void SetUp() override {
        AntriebsModulTest::SetUp();
        if (HasFatalFailure()) return;
        AchseAufKnoten1(EPOS_ANTRIEBSTYP);
        CanSetzeRoutingTyp22(1);
        CanSetzeRoutingSdo(1);
        AntriebsModulRegistrieren(EPOS_ANTRIEBSTYP, Aufzeichnen);
    }

    void TearDown() override {
        AntriebsModulRegistrieren(EPOS_ANTRIEBSTYP, nullptr);
        gAntrieb = nullptr;
        gStummBeiSegmenten = false;
        antrieb.reset();
        BusBeenden();
        AchseZuruecksetzen();
        BereichZurueck();
    }

    std::unique_ptr<SimCia402Antriebssim> antrieb;
};

struct Fall {
    const char* was;
    std::string geraetename;
    // Injected fault: 0 none, 1 the initiate unanswered, 2 the initiate
    // aborted, 3 the segments unanswered.
    int stoerung;
    std::string name;             // the name kept
    std::vector<int32_t> schritte;  // sub-steps walked
    uint32_t hersteller;          // lVendorID afterwards
};

// 70 characters; segments of 7 are appended while fewer than 53 are stored.
const std::string LANG = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_+*#/.,";

TEST_F(NamensUpload, TheNameTakesItsSubStepsAndATimeOutOrAbortEndsWhereItShould) {
    ASSERT_EQ(LANG.size(), 70u);
    const Fall faelle[] = {
        {"two characters, expedited 0x4B", "AB", 0, "AB", {1, 2, 3, 16, 17}, 251},
        {"four characters, expedited 0x43", "EPOS", 0, "EPOS", {1, 2, 3, 16, 17}, 251},
        {"segmented", "EPOS2", 0, "EPOS2", {1, 2, 3, 4, 5, 16, 17}, 251},
        {"long, segmented", LANG, 0, LANG.substr(0, 56), {1, 2, 3, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5,
                                                          4, 5, 4, 5, 16, 17},
         251},
        {"initiate unanswered", "EPOS2", 1, "", {1, 2, 3, 16, 17}, 251},
        {"initiate aborted", "EPOS2", 2, "", {1, 2, 3}, 0},
        {"segments unanswered", "EPOS2", 3, "", {1, 2, 3, 4, 5}, 0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        Cia402Persoenlichkeit p = EposPersoenlichkeit(true);
        p.name = f.geraetename;
        antrieb = std::make_unique<SimCia402Antriebssim>(1, p);
        gAntrieb = antrieb.get();
        if (f.stoerung == 1) antrieb->SdoKeineAntwortSetzen(0x1008, 0, true);
        if (f.stoerung == 2) antrieb->SdoAbortSetzen(0x1008, 0, 0x06020000);
        gStummBeiSegmenten = f.stoerung == 3;
        Sleep(400);  // boot-up

        tMCSD& k = atMCSD[0];
        std::memset(k.acDeviceName, 'X', sizeof(k.acDeviceName) - 1);
        k.lVendorID = 0;
        gSchritte.clear();
        atA[0].bKVLStarteHoleSlaveDeviceType = 1;
        ASSERT_TRUE(WarteAuf([] { return atA[0].bKVLStarteHoleSlaveDeviceType.load() == 0; }, 5000));
        EXPECT_EQ(Zustand(), 0);  // the saved state
        EXPECT_EQ(std::string(k.acDeviceName), f.name);
        EXPECT_EQ(gSchritte, f.schritte);
        EXPECT_EQ(k.lVendorID, f.hersteller);

        gAntrieb = nullptr;
        antrieb.reset();
        Sleep(1);
    }
}

}  // namespace
