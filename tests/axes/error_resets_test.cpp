// The resets an acknowledged error asks of the drive nodes: the node of the
// error (node re-init) and the node of the error's axis (axis node) are
// checked and initialised through their axis record, where the drive module
// takes the requests; both acknowledges alike.
#include <gtest/gtest.h>

#include <cstdint>

#include "axes/axis_record.h"
#include "axes/error_resets.h"
#include "can/node_record.h"
#include "core/errors.h"

namespace {

struct tFall {
    int32_t nummer;
    int32_t achse;   // lFehlerAchse
    int32_t knoten;  // lFehlerKnoten
    bool grundstellung;
};

void AnforderungenLoeschen() {
    for (int i = 0; i < ANZAHL_ACHSEN; ++i) {
        atMCSD[i].bPruefeObSlaveDa = 0;
        atMCSD[i].bStarteInitialisierung = 0;
        atA[i].bKVLPruefeObSlaveDa = 0;
        atA[i].bKVLStarteInitialisierung = 0;
    }
}

TEST(Quittierungsruecksetzer, TheDriveOfTheErrorIsCheckedAndInitialisedThroughItsAxis) {
    RegistriereAchsQuittierung();
    const tFall faelle[] = {
        {371, 2, 3, false}, {371, 2, 3, true},  // an SDO abort of the drive at CAN-ID 3
        {302, -1, 3, false}, {302, -1, 3, true},  // an unknown abort code: node re-init
    };
    for (const tFall& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.nummer << (f.grundstellung ? " basic mode" : " end"));
        AnforderungenLoeschen();
        FehlerZustandLoeschen();
        lFehlerAchse = f.achse;
        lFehlerKnoten = f.knoten;
        FehlerMeldenNummer(f.nummer);
        if (f.grundstellung) {
            EXPECT_EQ(QuittiereFehlerGrundstellung(), 0);
        } else {
            QuittiereFehler();
        }
        EXPECT_EQ(Fehlernummer.load(), 0);
        EXPECT_EQ(atMCSD[2].bPruefeObSlaveDa.load(), 1);
        EXPECT_EQ(atA[2].bKVLPruefeObSlaveDa.load(), 1);
        EXPECT_EQ(atA[2].bKVLStarteInitialisierung.load(), 1);
        for (int i = 0; i < ANZAHL_ACHSEN; ++i) {
            if (i == 2) continue;
            EXPECT_EQ(atA[i].bKVLPruefeObSlaveDa.load(), 0) << i;
            EXPECT_EQ(atA[i].bKVLStarteInitialisierung.load(), 0) << i;
        }
    }
    AnforderungenLoeschen();
    FehlerZustandLoeschen();
    QuittierungsRuecksetzerRegistrieren({});
}

}  // namespace
