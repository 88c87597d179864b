// Back to work after a disturbance, for every drive family with a simulated
// drive, alone on the simulated bus at CAN-ID 1, through the whole controller
// in simulated time: the automatic program of the family table homes the
// axis and moves it; a drive fault or a lost SYNC in the middle of the move,
// or an SDO abort of a write the move needs, ends the automatic with an
// error; the panel's acknowledge brings basic mode back without an error,
// and the next automatic start runs the program to its end.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "axes/axis_record.h"
#include "can/node_record.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/operating_state.h"
#include "interpreter/slots.h"
#include "programs/store.h"
#include "sim/can_bus.h"
#include "sim/cia402_drive.h"
#include "sim/devices.h"
#include "drive_families.h"
#include "power_on_fixture.h"

namespace {

enum class Stoerung { Antriebsfehler, SyncVerlust, SdoAbbruch };

const char* StoerungsName(Stoerung s) {
    switch (s) {
        case Stoerung::Antriebsfehler: return "DriveFault";
        case Stoerung::SyncVerlust: return "SyncLoss";
        case Stoerung::SdoAbbruch: return "SdoAbort";
    }
    return "";
}

struct tErholung {
    tFamilie familie;
    Stoerung stoerung;
};

void PrintTo(const tErholung& e, std::ostream* os) { *os << e.familie.name << "/" << StoerungsName(e.stoerung); }

// The abort a drive may answer to a write at the wrong moment ("data cannot
// be transferred because of the present device state").
constexpr uint32_t ABORT_GERAETEZUSTAND = 0x08000022;

// A write of the automatic program's homing run and move that every family's
// module makes through SDO, the object the abort is set on.
struct tSdoObjekt {
    const char* familie;
    uint16_t index;
    uint8_t sub;
};
constexpr tSdoObjekt SDO_OBJEKTE[] = {
    {"EPOS", 0x6098, 0},         {"kinoTAR_S2", 0x6098, 0},  {"LinMot_E1100", 0x346E, 6},
    {"LinMot_B1100", 0x2000, 0xC0}, {"orbiDYN", 0x37B0, 0}, {"Skarnavel", 0x6098, 0},
    {"RQ3", 0x2000, 0x48},       {"RQ8", 0x2000, 0x48},      {"vennaFLUX", 0x6081, 0},
    {"QJRT", 0x204F, 0},
};

const tSdoObjekt* SdoObjekt(const tFamilie& f) {
    for (const tSdoObjekt& o : SDO_OBJEKTE) {
        if (std::string(o.familie) == f.name) return &o;
    }
    return nullptr;
}

class AntriebsErholung : public SimSteuerung, public ::testing::WithParamInterface<tErholung> {
protected:
    void TearDown() override {
        SimBus().Verwerfen(0x080, 0);
        SimSteuerung::TearDown();
    }

    CanOpenSlave* Antrieb() { return geraete.empty() ? nullptr : geraete[0].get(); }

    // Classifies the drive, applies its configuration and takes the
    // family's automatic program over, as the family table test does.
    void Hochfahren(const tFamilie& f) {
        const std::string bus = FamilienBus(f);
        ASSERT_NO_FATAL_FAILURE(Einschalten(bus.c_str()));
        BisZumEnde();
        ASSERT_EQ(Betriebsart.load(), 1u) << "error " << Fehlernummer.load();
        Laufen([] { return false; }, 2000);
        ASSERT_EQ(Fehlernummer.load(), 0) << Fehlermeldungstext;
        {
            FILE* datei = std::fopen((Pfad(wcProgrammePfad) + "/START.ZNC").c_str(), "wb");
            ASSERT_NE(datei, nullptr);
            std::fputs(FamilienProgramm(f).c_str(), datei);
            std::fclose(datei);
        }
        ASSERT_NO_FATAL_FAILURE(Einschalten(bus.c_str()));
        BisZumEnde();
        ASSERT_EQ(Betriebsart.load(), 1u) << "error " << Fehlernummer.load();
        Laufen([] { return false; }, 500);
        ASSERT_EQ(Fehlernummer.load(), 0) << Fehlermeldungstext;
        ASSERT_EQ(Lade(Systemkonfiguration.AntriebsTypInKonfiguration[0]), f.typ);
        ASSERT_GE(SucheProgrammIndex("START"), 0);
    }

    // The start key of the panel.
    void Starten() {
        NRegister[FAMILIEN_REGISTER - 1] = -1;
        cAutomatikStartAnforderung = 1;
    }

    std::string Lage() const {
        char text[512];
        std::snprintf(text, sizeof text, "state %u line %d axis %d node %d error %d \"%s\" sequence error %d",
                      Betriebsart.load(), static_cast<int>(Lade(atAblaufKontext[0].sZeile)), atA[0].lStatus.load(),
                      atMCSD[0].lAktionUndKommunikationStatus.load(), Fehlernummer.load(), Fehlermeldungstext,
                      lAblaufFehlernummer.load());
        return text;
    }

    // A start that runs the program to its end: back in basic mode without
    // an error, the target reached.
    void StartLaeuftDurch(const tFamilie& f, const char* wann) {
        Starten();
        ASSERT_TRUE(Laufen([] { return AutomatikAktiv.load() != 0 || Betriebsart.load() == 9; }, 2000))
            << wann << ": " << Lage();
        ASSERT_TRUE(Laufen([] { return AutomatikAktiv.load() == 0 || Betriebsart.load() == 19; }, 30000))
            << wann << ": " << Lage();
        Laufen([] { return false; }, 100);
        EXPECT_EQ(Betriebsart.load(), 1u) << wann << ": " << Lage();
        EXPECT_EQ(Fehlernummer.load(), 0) << wann << ": " << Lage();
        EXPECT_EQ(lAblaufFehlernummer.load(), 0) << wann << ": " << Lage();
        EXPECT_EQ(NRegister[FAMILIEN_REGISTER - 1], FamilienZielInkremente(f)) << wann << ": " << Lage();
    }

    // The panel's acknowledge: in the automatic's error state the one that
    // ends it, in basic mode with an error the one of state 9; repeated once
    // a second for a few seconds until basic mode stands without an error.
    void Quittieren() {
        for (int i = 0; i < 5 && !(Betriebsart.load() == 1 && Fehlernummer.load() == 0); ++i) {
            if (AutomatikAktiv.load() != 0) {
                bAblaufQuittierAnforderung = 1;
            } else {
                bQuittierAnforderung = 1;
            }
            Laufen([] { return false; }, 1000);
        }
    }

    void FehlerAusloesen() {
        CanOpenSlave* g = Antrieb();
        if (auto* d = dynamic_cast<SimCia402Antriebssim*>(g)) {
            d->FehlerAusloesen(0x8611);
        } else if (auto* d = dynamic_cast<SimOrbiDyn*>(g)) {
            d->FehlerAusloesen(-4000);
        } else if (auto* d = dynamic_cast<SimLinMot*>(g)) {
            d->FehlerAusloesen(0x0B);
        } else if (auto* d = dynamic_cast<SimBefehlsAntrieb*>(g)) {
            d->FehlerAusloesen(0x2300);
        } else {
            FAIL() << "no fault injection for this drive";
        }
    }

    void SyncVerlieren(bool verloren) {
        CanOpenSlave* g = Antrieb();
        if (auto* d = dynamic_cast<SimLinMot*>(g)) {
            d->TpdosAnhalten(verloren);
        } else if (auto* s = dynamic_cast<SimSyncSchalter*>(g)) {
            s->SyncIgnorieren(verloren);
        } else {
            SimBus().Verwerfen(0x080, verloren ? 1000000 : 0);
        }
    }
};

TEST_P(AntriebsErholung, AcknowledgeAndTheNextStartRuns) {
    const tErholung& fall = GetParam();
    const tFamilie& f = fall.familie;
    ASSERT_NO_FATAL_FAILURE(Hochfahren(f));
    const int32_t ziel = FamilienZielInkremente(f);

    if (fall.stoerung == Stoerung::SdoAbbruch) {
        const tSdoObjekt* o = SdoObjekt(f);
        ASSERT_NE(o, nullptr);
        Antrieb()->SdoAbortSetzen(o->index, o->sub, ABORT_GERAETEZUSTAND, false, true);
        Starten();
        ASSERT_TRUE(Laufen([] { return Fehlernummer.load() != 0; }, 20000)) << "no error: " << Lage();
        Antrieb()->SdoAbortSetzen(o->index, o->sub, 0);
    } else {
        Starten();
        // In the middle of the move.
        ASSERT_TRUE(Laufen(
            [ziel] {
                return atA[0].lZielPosition.load() == ziel && atA[0].lKVLIstPosition.load() != ziel &&
                       AutomatikAktiv.load() != 0;
            },
            20000))
            << "the move never began: " << Lage();
        if (fall.stoerung == Stoerung::Antriebsfehler) {
            ASSERT_NO_FATAL_FAILURE(FehlerAusloesen());
        } else {
            SyncVerlieren(true);
        }
        ASSERT_TRUE(Laufen([] { return Fehlernummer.load() != 0; }, 20000)) << "no error: " << Lage();
        if (fall.stoerung == Stoerung::SyncVerlust) SyncVerlieren(false);
    }
    const int32_t fehler = Fehlernummer.load();
    std::printf("%s/%s: error %d \"%s\"\n", f.name, StoerungsName(fall.stoerung), fehler, Fehlermeldungstext);
    // The automatic stops and waits for the acknowledge.
    ASSERT_TRUE(Laufen([] { return Betriebsart.load() == 19 || Betriebsart.load() == 9; }, 30000)) << Lage();

    Quittieren();
    ASSERT_EQ(Betriebsart.load(), 1u) << "after the acknowledge of " << fehler << ": " << Lage();
    ASSERT_EQ(Fehlernummer.load(), 0) << "after the acknowledge of " << fehler << ": " << Lage();

    StartLaeuftDurch(f, "the next start");
}

std::vector<tErholung> Faelle() {
    std::vector<tErholung> faelle;
    for (const tFamilie& f : FAMILIEN) {
        for (Stoerung s : {Stoerung::Antriebsfehler, Stoerung::SyncVerlust, Stoerung::SdoAbbruch}) {
            faelle.push_back({f, s});
        }
    }
    return faelle;
}

INSTANTIATE_TEST_SUITE_P(Familien, AntriebsErholung, ::testing::ValuesIn(Faelle()),
                         [](const ::testing::TestParamInfo<tErholung>& info) {
                             return std::string(info.param.familie.name) + "_" + StoerungsName(info.param.stoerung);
                         });

}  // namespace
