// Back to work after a disturbance, for every drive family with a simulated
// drive, alone on the simulated bus at CAN-ID 1, through the whole controller
// in simulated time: the automatic program of the family table homes the
// axis and moves it; a drive fault or a lost SYNC in the middle of the move,
// or an SDO abort of a write the move needs, ends the automatic with an
// error. An SDO abort of a write of the drive's initialisation at power-on,
// and (kinoTAR S2) of the drive's digital outputs set over the data server,
// leaves the error standing in basic mode, where the PC tool may acknowledge
// it as well as the panel; at power-on it stands unchanged for as long as the
// operator takes, also when the refused write left the drive pre-operational
// (a PDO parameter). One acknowledge, the panel's or the PC tool's,
// brings basic mode back without an error, and the next automatic start runs
// the program to its end.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "axes/axis_record.h"
#include "can/node_record.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/operating_state.h"
#include "interpreter/slots.h"
#include "modbus/modbus_test_hilfen.h"
#include "programs/store.h"
#include "service/pc_protocol.h"
#include "sim/can_bus.h"
#include "sim/cia402_drive.h"
#include "sim/devices.h"
#include "../service/pc_client.h"
#include "../service/pc_server_thread.h"
#include "drive_families.h"
#include "power_on_fixture.h"

namespace {

enum class Stoerung { Antriebsfehler, SyncVerlust, SdoAbbruch, SdoAbbruchBeimEinschalten, SdoAbbruchAusgaenge };

const char* StoerungsName(Stoerung s) {
    switch (s) {
        case Stoerung::Antriebsfehler: return "DriveFault";
        case Stoerung::SyncVerlust: return "SyncLoss";
        case Stoerung::SdoAbbruch: return "SdoAbort";
        case Stoerung::SdoAbbruchBeimEinschalten: return "SdoAbortAtPowerOn";
        case Stoerung::SdoAbbruchAusgaenge: return "SdoAbortOfTheDriveOutputs";
    }
    return "";
}

// Who acknowledges: the panel (in the automatic's error state or in basic
// mode), or the PC tool (in basic mode only).
enum class Quittung { Bedienfeld, PcWerkzeug };

struct tSdoObjekt {
    const char* familie;
    uint16_t index;
    uint8_t sub;
};

struct tErholung {
    tFamilie familie;
    Stoerung stoerung;
    Quittung quittung;
    // The object whose write at power-on is aborted; none: the family's
    // first row of the power-on table.
    const tSdoObjekt* objekt = nullptr;
};

void PrintTo(const tErholung& e, std::ostream* os) {
    *os << e.familie.name << "/" << StoerungsName(e.stoerung);
    if (e.objekt != nullptr) {
        char text[16];
        std::snprintf(text, sizeof text, " %04X:%02X", e.objekt->index, e.objekt->sub);
        *os << text;
    }
    *os << (e.quittung == Quittung::PcWerkzeug ? "/PC tool" : "/panel");
}

// The abort a drive may answer to a write at the wrong moment ("data cannot
// be transferred because of the present device state").
constexpr uint32_t ABORT_GERAETEZUSTAND = 0x08000022;

// A write of the automatic program's homing run and move that every family's
// module makes through SDO, the object the abort is set on.
constexpr tSdoObjekt SDO_OBJEKTE[] = {
    {"EPOS", 0x6098, 0},         {"kinoTAR_S2", 0x6098, 0},  {"LinMot_E1100", 0x346E, 6},
    {"LinMot_B1100", 0x2000, 0xC0}, {"orbiDYN", 0x37B0, 0}, {"Skarnavel", 0x6098, 0},
    {"RQ3", 0x2000, 0x48},       {"RQ8", 0x2000, 0x48},      {"vennaFLUX", 0x6081, 0},
    {"QJRT", 0x204F, 0},
};

// A write of each family's initialisation at power-on, after which the
// module reports the abort and (most of them) waits for its node to be
// initialised again.
constexpr tSdoObjekt EINSCHALT_OBJEKTE[] = {
    {"EPOS", 0x1A00, 1},        {"kinoTAR_S2", 0x607E, 0}, {"LinMot_E1100", 0x303A, 2},
    {"LinMot_B1100", 0x2000, 0xC0}, {"orbiDYN", 0x3342, 0}, {"Skarnavel", 0x1A00, 1},
    {"RQ3", 0x2000, 0x48},      {"RQ8", 0x2000, 0x48},     {"vennaFLUX", 0x607B, 1},
    {"QJRT", 0x2011, 0},
};

// Further power-on writes of some families: the PDO communication and
// mapping parameters, which the drive refuses while its PDOs run.
constexpr tSdoObjekt WEITERE_EINSCHALT_OBJEKTE[] = {
    {"orbiDYN", 0x1800, 2},
    {"kinoTAR_S2", 0x1A00, 1},
};

template <size_t N>
const tSdoObjekt* SdoObjekt(const tSdoObjekt (&tabelle)[N], const tFamilie& f) {
    for (const tSdoObjekt& o : tabelle) {
        if (std::string(o.familie) == f.name) return &o;
    }
    return nullptr;
}

// The kinoTAR S2 writes the digital outputs of its axis word (output 4097
// on for axis 1) to the drive's object 0x60FE:01 whenever they are set.
constexpr uint16_t ABBILD_AUSGAENGE = 0x60FE;
constexpr uint8_t ABBILD_AUSGAENGE_SUB = 1;
constexpr uint16_t ERSTER_AUSGANG_ACHSE_1 = 4096;  // data server unit 120, 0-based

class AntriebsErholung : public SimSteuerung, public ::testing::WithParamInterface<tErholung> {
protected:
    void SetUp() override {
        modbus_test::ServerStarten();
        SimSteuerung::SetUp();
    }
    void TearDown() override {
        pcServer.Stoppen();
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

    // Exactly one acknowledge, then the time to come back to basic mode
    // without an error. The panel's: in the automatic's error state the one
    // that ends it, in basic mode with an error the one of state 9. The PC
    // tool's: class 9, subcommand 9 written over its protocol, in basic mode
    // with an error; it answers value 0.
    void Quittieren(Quittung wer) {
        if (wer == Quittung::PcWerkzeug) {
            ASSERT_EQ(Betriebsart.load(), 9u) << Lage();
            lPcAntwortWartezeitMs = 20000;
            PcProtokollInitialisieren();
            ASSERT_TRUE(pcServer.Starten(7300)) << "the PC server found no port";
            // The Modbus servers keep the port base they were started with.
            setenv("TVX_PORT_BASE", std::to_string(modbus_test::PortBasis()).c_str(), 1);
            pcclient::Client werkzeug(pcServer.Port());
            ASSERT_TRUE(werkzeug.Verbunden());
            const pcclient::Antwort a = werkzeug.Frage(pcclient::Anfrage(true, 9, 9, pcclient::IndexWert(0, 0)), 5000);
            ASSERT_EQ(a.roh, pcclient::WertAntwort(0)) << Lage();
        } else if (AutomatikAktiv.load() != 0) {
            bAblaufQuittierAnforderung = 1;
        } else {
            bQuittierAnforderung = 1;
        }
        Laufen([] { return Betriebsart.load() == 1 && Fehlernummer.load() == 0; }, 5000);
    }

    // A data-server peer (a PLC, the panel) sets an output.
    static void AusgangSetzen(uint16_t nullbasiert) {
        modbus_test::Client daten(modbus_test::DatenPort());
        ASSERT_TRUE(daten.Verbunden());
        const modbus_test::Bytes anfrage = modbus_test::Anfrage(120, 6, nullbasiert, 1);
        ASSERT_EQ(modbus_test::Hex(daten.Frage(anfrage)), modbus_test::Hex(anfrage));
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

    PcServerFaden pcServer;
};

TEST_P(AntriebsErholung, OneAcknowledgeAndTheNextStartRuns) {
    const tErholung& fall = GetParam();
    const tFamilie& f = fall.familie;
    ASSERT_NO_FATAL_FAILURE(Hochfahren(f));
    const int32_t ziel = FamilienZielInkremente(f);

    if (fall.stoerung == Stoerung::SdoAbbruchBeimEinschalten) {
        const tSdoObjekt* o = fall.objekt != nullptr ? fall.objekt : SdoObjekt(EINSCHALT_OBJEKTE, f);
        ASSERT_NE(o, nullptr);
        const std::string bus = FamilienBus(f);
        ASSERT_NO_FATAL_FAILURE(Einschalten(bus.c_str(), [this, o] {
            Antrieb()->SdoAbortSetzen(o->index, o->sub, ABORT_GERAETEZUSTAND, false, true);
        }));
        BisZumEnde();
        ASSERT_TRUE(Laufen([] { return Fehlernummer.load() != 0; }, 20000)) << "no error: " << Lage();
        Antrieb()->SdoAbortSetzen(o->index, o->sub, 0);
    } else if (fall.stoerung == Stoerung::SdoAbbruchAusgaenge) {
        Antrieb()->SdoAbortSetzen(ABBILD_AUSGAENGE, ABBILD_AUSGAENGE_SUB, ABORT_GERAETEZUSTAND, false, true);
        ASSERT_NO_FATAL_FAILURE(AusgangSetzen(ERSTER_AUSGANG_ACHSE_1));
        ASSERT_TRUE(Laufen([] { return Fehlernummer.load() != 0; }, 5000)) << "no error: " << Lage();
        Antrieb()->SdoAbortSetzen(ABBILD_AUSGAENGE, ABBILD_AUSGAENGE_SUB, 0);
    } else if (fall.stoerung == Stoerung::SdoAbbruch) {
        const tSdoObjekt* o = SdoObjekt(SDO_OBJEKTE, f);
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
    // The automatic stops and waits for the acknowledge, or basic mode shows
    // the error.
    ASSERT_TRUE(Laufen([] { return Betriebsart.load() == 19 || Betriebsart.load() == 9; }, 30000)) << Lage();
    if (fall.stoerung == Stoerung::SdoAbbruchBeimEinschalten) {
        // The operator takes his time: a drive left pre-operational sends
        // no position frames meanwhile, and its error stands as it was.
        Laufen([] { return false; }, 12000);
        ASSERT_EQ(Fehlernummer.load(), fehler) << Lage();
    }

    ASSERT_NO_FATAL_FAILURE(Quittieren(fall.quittung));
    ASSERT_EQ(Betriebsart.load(), 1u) << "after the acknowledge of " << fehler << ": " << Lage();
    ASSERT_EQ(Fehlernummer.load(), 0) << "after the acknowledge of " << fehler << ": " << Lage();

    StartLaeuftDurch(f, "the next start");
}

std::vector<tErholung> Faelle() {
    std::vector<tErholung> faelle;
    for (const tFamilie& f : FAMILIEN) {
        for (Stoerung s : {Stoerung::Antriebsfehler, Stoerung::SyncVerlust, Stoerung::SdoAbbruch}) {
            faelle.push_back({f, s, Quittung::Bedienfeld});
        }
        for (Quittung q : {Quittung::Bedienfeld, Quittung::PcWerkzeug}) {
            faelle.push_back({f, Stoerung::SdoAbbruchBeimEinschalten, q});
            if (std::string(f.name) == "kinoTAR_S2") faelle.push_back({f, Stoerung::SdoAbbruchAusgaenge, q});
            for (const tSdoObjekt& o : WEITERE_EINSCHALT_OBJEKTE) {
                if (std::string(o.familie) == f.name) faelle.push_back({f, Stoerung::SdoAbbruchBeimEinschalten, q, &o});
            }
        }
    }
    return faelle;
}

INSTANTIATE_TEST_SUITE_P(Familien, AntriebsErholung, ::testing::ValuesIn(Faelle()),
                         [](const ::testing::TestParamInfo<tErholung>& info) {
                             std::string objekt;
                             if (info.param.objekt != nullptr) {
                                 char text[16];
                                 std::snprintf(text, sizeof text, "_%04X_%02X", info.param.objekt->index,
                                               info.param.objekt->sub);
                                 objekt = text;
                             }
                             return std::string(info.param.familie.name) + "_" + StoerungsName(info.param.stoerung) +
                                    objekt + (info.param.quittung == Quittung::PcWerkzeug ? "_PcTool" : "");
                         });

}  // namespace
