// Node classification on the simulated bus: the full auto-detection with its
// identification through the node cycle, one device per classification rule,
// the stored identities and the axis count, error 128, the bus-coupler
// re-detection, and identities that do not fit their fields.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "axes/axis_record.h"
#include "can/classification.h"
#include "can/configuration.h"
#include "can/driver.h"
#include "can/node_record.h"
#include "can/routing.h"
#include "can/transmit.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "runtime/cycle.h"
#include "core/errors.h"
#include "core/history.h"
#include "runtime/operating_mode.h"
#include "runtime/start_sequence.h"
#include "runtime/startup.h"
#include "devices/devices.h"
#include "platform/can_chip.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "sim/can_bus.h"
#include "sim/devices.h"
#include "support/can_master_teardown.h"
#include "support/error_history_stand_in.h"
#include "support/sim_can_bus_setup.h"

namespace {

// The control cycle of the re-initialisation's start step: node cycle, axis
// state machines and the 10-ms counters.
constexpr uint32_t SCHRITT_NEUINITIALISIERUNG = 8;

// Fixture that puts the controller into operating mode 0 at the re-initialisation start step,
// attaches the simulated bus to the 1 ms cycle and starts the CAN master with process data and
// sync switched off. Every global the detection writes is either saved and written back in
// TearDown (operating mode, start step, configuration block) or cleared on both sides (system
// configuration, axis records, RFID entries, error state). Devices are created through Neu or
// Hinzu and owned by the fixture until TearDown.
class AutoErkennung : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before being overwritten so TearDown can hand later tests the operating mode and
        // start step they had before.
        alteBetriebsart = Betriebsart.load();
        alterSchritt = Startsequenzschritt.load();
        Betriebsart = 0;
        Startsequenzschritt = SCHRITT_NEUINITIALISIERUNG;
        historie = std::make_unique<FehlerHistorieErsatz>();
        InitZyklusZaehler();
        // Zeroed after InitZyklusZaehler so every test starts its cycle counters at the same
        // phase.
        ZyklusZaehler.lSekundenTeiler = 0;
        // The detection writes the system configuration and, through the
        // default parameter sets, the axes' sets and names.
        gesichert = std::make_unique<tKonfigurationsBlock>();
        // The whole block is copied byte for byte and restored in TearDown, because detection
        // writes default parameter sets and names into Konfiguration.
        std::memcpy(gesichert.get(), &Konfiguration, sizeof Konfiguration);
        // Zeroed rather than saved: the tests compare stored types, CAN-IDs, the axis count and
        // the process-data flag against 0, so a leftover from an earlier test would make them
        // fail.
        std::memset(&Systemkonfiguration, 0, sizeof Systemkonfiguration);
        AchsenLoeschen();
        // Cleared because only a classified DTM425 gives an entry the type 12, and the rule test
        // checks all 16 entries for 0.
        for (auto& r : RFIDGeraetData) r.lType = 0;

        // The bus is attached before CanMasterStarten, and Zyklus1ms is what advances the node
        // cycle while Sleep passes simulated time.
        SimCanBusAufsetzen(Zyklus1ms);
        Speichermedium = 0;
        // A failing ASSERT ends SetUp early; gtest still runs TearDown, which copes with a partly
        // set-up state.
        ASSERT_EQ(CanMasterStarten(), 0);
        // Both flags are stored as 0 before CanMasterDatenInit, so a 1 found after detection can
        // only have come from the detection itself.
        Speichere(Systemkonfiguration.bCanProzessdaten, 0);
        Speichere(Systemkonfiguration.bSyncFreigabe, 0);
        CanMasterDatenInit();
        FehlerZustandLoeschen();
    }

    // The devices are cleared before the master is dismantled; the remaining globals are then
    // restored roughly in the reverse order of SetUp.
    void TearDown() override {
        geraete.clear();
        CanMasterAbbauen();
        FehlerZustandLoeschen();
        AchsenLoeschen();
        for (auto& r : RFIDGeraetData) r.lType = 0;
        std::memcpy(&Konfiguration, gesichert.get(), sizeof Konfiguration);
        historie.reset();
        InitZyklusZaehler();
        Betriebsart = alteBetriebsart;
        Startsequenzschritt = alterSchritt;
    }

    // Clears drive type and status of every axis record; the tests expect lAntriebstyp to mirror
    // the stored drive type and lStatus to become 1 only after configuration.
    static void AchsenLoeschen() {
        for (AchsData& a : atA) {
            a.lAntriebstyp = 0;
            a.lStatus = 0;
        }
    }

    // Builds a simulated device, hands ownership to the fixture and returns a reference for
    // further tuning, such as SDO answer delays, before detection runs. The reference stays valid
    // as the vector grows because only the unique_ptr moves, not the device.
    template <class T, class... Argumente>
    T& Neu(Argumente&&... argumente) {
        auto geraet = std::make_unique<T>(std::forward<Argumente>(argumente)...);
        T& referenz = *geraet;
        geraete.push_back(std::move(geraet));
        return referenz;
    }
    // For devices built elsewhere: the parameterised factories and hand-made SimCanGeraet nodes.
    void Hinzu(std::unique_ptr<CanOpenSlave> geraet) { geraete.push_back(std::move(geraet)); }

    // The devices boot, then the detection runs; returns its simulated duration.
    uint64_t Erkennen() {
        // Sleep advances simulated time, and the returned duration is measured only from after
        // this wait.
        Sleep(350);
        const uint64_t start = SimulationsZeitMs();
        // EXPECT rather than ASSERT, so the state checks still run after a non-zero return.
        EXPECT_EQ(CanBusAutoErkennung(), 0);
        return SimulationsZeitMs() - start;
    }

    // strnlen is bounded by the field size, so an unterminated field yields its bytes without
    // reading past it; a field whose first byte is zero yields the empty string.
    static std::string EintragName(int r) {
        const char* name = Systemkonfiguration.CanKnotenEintrag[r].acGeraeteName;
        return std::string(name, strnlen(name, sizeof Systemkonfiguration.CanKnotenEintrag[r].acGeraeteName));
    }

    // Devices stay powered on the simulated bus until cleared in TearDown.
    std::vector<std::unique_ptr<CanOpenSlave>> geraete;
    std::unique_ptr<tKonfigurationsBlock> gesichert;
    uint32_t alteBetriebsart = 0;
    uint32_t alterSchritt = 0;
    std::unique_ptr<FehlerHistorieErsatz> historie;
};

// Four devices on CAN-IDs 1, 2, 17 and 53 land in records 0, 1, 16 and 48, since the record is the
// CAN-ID minus 1. The parameter-set names are cleared first so that the later checks show which
// names the detection filled in.
TEST_F(AutoErkennung, MixedBusGivesTypesIdentitiesAndAxisCount) {
    Neu<SimEpos>(1);
    Neu<SimSkarnavel>(2, "SK4080C1", 154);
    Neu<SimBk5120>(17);
    Neu<SimPnoz>(53);
    for (auto& name : Konfiguration.ParametersatzNamen) name[0] = '\0';
    const uint64_t dauer = Erkennen();

    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_EQ(atMCSD[0].lType.load(), 22);
    EXPECT_EQ(atMCSD[1].lType.load(), 12);
    EXPECT_EQ(atMCSD[16].lType.load(), 1);
    EXPECT_EQ(atMCSD[48].lType.load(), 10);
    // All other records stay at type 0: a record whose node never answered is not classified.
    for (int r = 0; r < ANZAHL_KNOTEN; ++r) {
        if (r == 0 || r == 1 || r == 16 || r == 48) continue;
        EXPECT_EQ(atMCSD[r].lType.load(), 0) << "record " << r;
    }

    const tSystemkonfiguration& s = Systemkonfiguration;
    // Two drives in records 0 and 1 give an axis count of 2, the highest drive record plus one.
    EXPECT_EQ(Lade(s.lAnzahlAchsen), 2u);
    EXPECT_EQ(Lade(s.AntriebsTypInKonfiguration[0]), 22u);
    EXPECT_EQ(Lade(s.AntriebsTypInKonfiguration[1]), 12u);
    for (int a = 2; a < ANZAHL_ACHSEN; ++a) EXPECT_EQ(Lade(s.AntriebsTypInKonfiguration[a]), 0u) << a;
    EXPECT_EQ(atA[0].lAntriebstyp.load(), 22);
    EXPECT_EQ(atA[1].lAntriebstyp.load(), 12);
    EXPECT_EQ(Lade(s.CanIoTypInKonfiguration[16]), 1u);
    EXPECT_EQ(Lade(s.CanIoTypInKonfiguration[48]), 10u);
    // Set because at least one classified device switches the process data on.
    EXPECT_EQ(Lade(s.bCanProzessdaten), 1);
    EXPECT_EQ(Lade(s.lCanIdSicherheitsrelais), 53u);

    // Stored identities (+0..+75 of the node entries).
    EXPECT_EQ(EintragName(0), "EPOS");
    // Identity fields are copied from the node's answers into the stored node entry, not just the
    // type code.
    EXPECT_EQ(s.CanKnotenEintrag[0].wGeraeteProfil, 402);
    EXPECT_EQ(s.CanKnotenEintrag[0].cGeraeteProfilType, 2);
    EXPECT_EQ(s.CanKnotenEintrag[0].lHerstellerId, 251u);
    EXPECT_EQ(s.CanKnotenEintrag[0].lProduktCode, 0x20010000u);
    EXPECT_EQ(EintragName(1), "SK4080C1");
    EXPECT_EQ(s.CanKnotenEintrag[1].lHerstellerId, 154u);
    EXPECT_EQ(s.CanKnotenEintrag[1].lProduktCode, 0x4080u);
    EXPECT_EQ(EintragName(16), "BK5120");
    EXPECT_EQ(s.CanKnotenEintrag[16].wGeraeteProfil, 401);
    EXPECT_EQ(s.CanKnotenEintrag[16].cGeraeteProfilType, 0x0F);
    EXPECT_EQ(s.CanKnotenEintrag[16].lHerstellerId, 2u);
    EXPECT_EQ(s.CanKnotenEintrag[16].lProduktCode, 0x14005120u);
    EXPECT_EQ(EintragName(48), "PNOZ m ES CANopen");
    EXPECT_EQ(s.CanKnotenEintrag[48].wGeraeteProfil, 0);
    EXPECT_EQ(s.CanKnotenEintrag[48].lHerstellerId, 393u);
    // Records without a node keep an empty entry.
    EXPECT_EQ(EintragName(5), "");
    // The classified axes got their default parameter sets and names.
    EXPECT_NE(Konfiguration.ParametersatzNamen[0][0], '\0');
    // Axis 1 got a name while axis 2 stayed empty: only classified axes receive defaults.
    EXPECT_NE(Konfiguration.ParametersatzNamen[1][0], '\0');
    EXPECT_EQ(Konfiguration.ParametersatzNamen[2][0], '\0');

    // Only SDO answers were routed while identifying; the classified records
    // lost those routes again (their families' routes come with the
    // configuration).
    EXPECT_EQ(CanRouteHolen(0x581).cArt, CAN_ART_KEINE);
    EXPECT_EQ(CanRouteHolen(0x5B5).cArt, CAN_ART_KEINE);
    // About one second of waiting (the absent nodes never finish) plus 1 ms
    // per record.
    EXPECT_GE(dauer, 1000u);
    EXPECT_LE(dauer, 1010u + ANZAHL_KNOTEN + 10u);
}

// What the detection stored is what the next start configures from.
TEST_F(AutoErkennung, NextStartConfiguresTheDetectedBus) {
    // A drive, a coupler, an RFID reader and a safety relay, so that every configuration family is
    // exercised after the simulated power-on.
    Neu<SimEpos>(1);
    Neu<SimBk5120>(17);
    Neu<SimDtm425>(40);
    Neu<SimPnoz>(53);
    Erkennen();
    ASSERT_EQ(Fehlernummer.load(), 0);
    // A power-on: fresh node records, the stored drive types taken over.
    CanKnotenDatenInitialisieren();
    for (auto& r : RFIDGeraetData) r.lType = 0;
    tSystemkonfiguration& s = Systemkonfiguration;
    for (int a = 0; a < ANZAHL_ACHSEN; ++a) Speichere(s.AntriebsTypAktiv[a], Lade(s.AntriebsTypInKonfiguration[a]));
    CanKnotenKonfigurieren(1);
    EXPECT_EQ(atMCSD[0].lType.load(), 22);
    EXPECT_EQ(atMCSD[0].lVendorID, 251u);
    EXPECT_EQ(atA[0].lStatus.load(), 1);
    // 0x181 is TPDO1 of node 1 (0x180 plus 1); the configuration routes it to the handler of type
    // 22.
    EXPECT_EQ(CanRouteHolen(0x181).cArt, CAN_ART_TYP22_TPDO1);
    EXPECT_EQ(atMCSD[16].lType.load(), 1);
    EXPECT_STREQ(atMCSD[16].acDeviceName, "BK5120");
    // 0x711 is the heartbeat of node 17 (0x700 plus 0x11).
    EXPECT_EQ(CanRouteHolen(0x711).cArt, CAN_ART_IO_HEARTBEAT);
    // The DTM425 on CAN-ID 40 sits in record 39 and fills RFID entry 7, which is the record minus
    // 32.
    EXPECT_EQ(atMCSD[39].lType.load(), 12);
    EXPECT_EQ(RFIDGeraetData[7].lType.load(), 12u);
    EXPECT_EQ(atMCSD[48].lType.load(), 10);
    EXPECT_EQ(CanRouteHolen(0x735).cArt, CAN_ART_PNOZ_HEARTBEAT);
    // Both the DTM425 (CAN-ID 40) and the relay (CAN-ID 53) set this ID during detection; the
    // later record wins.
    EXPECT_EQ(Lade(s.lCanIdSicherheitsrelais), 53u);  // the last classified
    // Only the I/O records are flagged to start their initialisation; the drive in record 0 is not
    // checked here.
    for (int r : {16, 39, 48}) EXPECT_EQ(atMCSD[r].bStarteInitialisierung.load(), 1) << r;
}

// With no devices, the detection still finishes without an error and writes nothing but zeros.
TEST_F(AutoErkennung, EmptyBusLeavesEverythingCleared) {
    Erkennen();
    for (int r = 0; r < ANZAHL_KNOTEN; ++r) EXPECT_EQ(atMCSD[r].lType.load(), 0) << r;
    const tSystemkonfiguration& s = Systemkonfiguration;
    EXPECT_EQ(Lade(s.lAnzahlAchsen), 0u);
    EXPECT_EQ(Lade(s.bCanProzessdaten), 0);
    for (int a = 0; a < ANZAHL_ACHSEN; ++a) EXPECT_EQ(Lade(s.AntriebsTypInKonfiguration[a]), 0u);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

// Drives in records 0 and 2 give a count of 3, not 2: the count is the highest drive record plus
// one, and record 1 in between stays empty.
TEST_F(AutoErkennung, AxisCountIsTheHighestAxisWithADrive) {
    Neu<SimEpos>(1);
    Neu<SimVennaFlux>(3);
    Erkennen();
    EXPECT_EQ(Lade(Systemkonfiguration.lAnzahlAchsen), 3u);
    EXPECT_EQ(atMCSD[1].lType.load(), 0);
    EXPECT_EQ(Lade(Systemkonfiguration.bCanProzessdaten), 1);
}

// One unknown product code among known drives: error 128 is raised once, while the known drives
// around it are still classified.
TEST_F(AutoErkennung, UnknownKinoTarAmongOtherDrivesRaises128AndKeepsTheAxisCountAtZero) {
    Neu<SimEpos>(1);
    Neu<SimKinoTarS2>(2, 8263);  // the 108 FS, unknown to the master
    Neu<SimSkarnavel>(3);
    Erkennen();

    EXPECT_EQ(Fehlernummer.load(), 128);
    // The error axis stays 0 although the unknown node sits in record 1; the node is identified by
    // the error value instead.
    EXPECT_EQ(lFehlerAchse.load(), 0);
    EXPECT_EQ(HoleLetztenFehlerWert1(), 2);  // its CAN-ID
    // An unclassifiable record keeps the identification marker instead of falling back to 0, and
    // no name is stored for it.
    EXPECT_EQ(atMCSD[1].lType.load(), KNOTEN_TYP_IDENTIFIZIEREN);
    EXPECT_EQ(Lade(Systemkonfiguration.AntriebsTypInKonfiguration[1]), 0u);
    EXPECT_EQ(EintragName(1), "");
    EXPECT_EQ(atA[1].lAntriebstyp.load(), 0);
    // The other drives are classified and stored ...
    EXPECT_EQ(atMCSD[0].lType.load(), 22);
    EXPECT_EQ(atMCSD[2].lType.load(), 12);
    EXPECT_EQ(Lade(Systemkonfiguration.AntriebsTypInKonfiguration[0]), 22u);
    EXPECT_EQ(Lade(Systemkonfiguration.AntriebsTypInKonfiguration[2]), 12u);
    // ... but with the error pending there is no axis count and the drives do
    // not switch the process data on.
    EXPECT_EQ(Lade(Systemkonfiguration.lAnzahlAchsen), 0u);
    EXPECT_EQ(Lade(Systemkonfiguration.bCanProzessdaten), 0);
}

// The vendor check comes first, so the product-code rule rejects the node before any name rule
// could accept it.
TEST_F(AutoErkennung, KinoTarVendorIsNeverTriedAgainstTheLaterRules) {
    // A Skarnavel name with the kinoTAR vendor: rule 1 decides (unknown
    // product code) and the name is not looked at.
    Neu<SimSkarnavel>(4, "SK4080C1", 228);
    Erkennen();
    EXPECT_EQ(Fehlernummer.load(), 128);
    EXPECT_EQ(atMCSD[3].lType.load(), KNOTEN_TYP_IDENTIFIZIEREN);
}

// Both records become type 7, and each classification overwrites the process-controller ID, so
// CAN-ID 31 as the later one remains.
TEST_F(AutoErkennung, TheLastKsVarioGivesTheProcessControllerId) {
    Neu<SimKsVario>(20);
    Neu<SimKsVario>(31);
    Erkennen();
    EXPECT_EQ(atMCSD[19].lType.load(), 7);
    EXPECT_EQ(atMCSD[30].lType.load(), 7);
    EXPECT_EQ(Lade(Systemkonfiguration.lCanIdProzessregler), 31u);
    EXPECT_EQ(Lade(Systemkonfiguration.bCanProzessdaten), 1);
}

// The full detection neither clears nor rewrites the stored I/O type of a node that no rule
// matches; compare the coupler re-detection below, which clears a type when the profile does not
// fit.
TEST_F(AutoErkennung, UnmatchedIoNodeLeavesItsStoredTypeAlone) {
    Speichere(Systemkonfiguration.CanIoTypInKonfiguration[20], 4);
    Neu<SimIoKoppler>(21, "XY9999");
    Erkennen();
    EXPECT_EQ(atMCSD[20].lType.load(), 0);
    EXPECT_EQ(Lade(Systemkonfiguration.CanIoTypInKonfiguration[20]), 4u);
}

// ---- one device per rule ----------------------------------------------------------------------

struct Regelfall {
    // Printed by operator<< as the case label in gtest output.
    const char* fall;
    // A factory, so that each run builds its own device, which the fixture then owns.
    std::function<std::unique_ptr<CanOpenSlave>()> geraet;
    int knoten;              // node record
    int32_t typ;             // expected node type code
    const char* name;        // expected name in the node entry (null: none stored)
    // Non-zero cases expect the record to keep the identification marker, so typ is not checked in
    // that case.
    int32_t fehler = 0;      // expected error number
};

// Lets gtest print the case label instead of the struct's raw bytes.
std::ostream& operator<<(std::ostream& os, const Regelfall& f) { return os << f.fall; }

// The arguments are captured by value, and each call of the lambda builds a new device. The
// explicit uint8_t and unsigned arguments in the case list fix the captured types passed to the
// constructors.
template <class T, class... A>
std::function<std::unique_ptr<CanOpenSlave>()> Geraet(A... argumente) {
    return [=]() -> std::unique_ptr<CanOpenSlave> { return std::make_unique<T>(argumente...); };
}

class Regeln : public AutoErkennung, public ::testing::WithParamInterface<Regelfall> {};

// One device on an otherwise empty bus, then every stored trace of the classification is checked:
// type, name, drive or I/O entry, RFID entries and the remembered CAN-IDs.
TEST_P(Regeln, DeviceIsClassified) {
    const Regelfall& f = GetParam();
    Hinzu(f.geraet());
    Erkennen();
    const tSystemkonfiguration& s = Systemkonfiguration;
    EXPECT_EQ(Fehlernummer.load(), f.fehler);
    if (f.fehler != 0) {
        EXPECT_EQ(atMCSD[f.knoten].lType.load(), KNOTEN_TYP_IDENTIFIZIEREN);
    } else {
        EXPECT_EQ(atMCSD[f.knoten].lType.load(), f.typ);
    }
    EXPECT_EQ(EintragName(f.knoten), f.name != nullptr ? f.name : "");
    // Records 0 to 15 are drives. A classified drive in record 15 gives an axis count of 16, and
    // an unclassified one leaves the count at 0.
    if (f.knoten < 16) {
        const uint32_t gespeichert = f.fehler == 0 ? static_cast<uint32_t>(f.typ) : 0u;
        EXPECT_EQ(Lade(s.AntriebsTypInKonfiguration[f.knoten]), gespeichert);
        EXPECT_EQ(atA[f.knoten].lAntriebstyp.load(), static_cast<int32_t>(gespeichert));
        EXPECT_EQ(Lade(s.lAnzahlAchsen), gespeichert != 0 ? static_cast<uint32_t>(f.knoten + 1) : 0u);
    } else {
        EXPECT_EQ(Lade(s.CanIoTypInKonfiguration[f.knoten]), static_cast<uint32_t>(f.typ));
        // Any non-zero I/O type switches the process data on.
        EXPECT_EQ(Lade(s.bCanProzessdaten), f.typ != 0 ? 1 : 0);
    }
    // Only a classified DTM425 makes an RFID unit; no other entry is touched.
    const bool io = f.knoten >= 16;
    for (int e = 0; e < 16; ++e) {
        // The RFID entry is the record minus 32: CAN-ID 33 is record 32 and entry 0, CAN-ID 48 is
        // record 47 and entry 15. DTM425s on CAN-IDs 17 or 53 have typ 0, so no entry is expected.
        const uint32_t rfid = io && f.typ == IO_TYP_DTM425 && e == f.knoten - 32 ? 12u : 0u;
        EXPECT_EQ(RFIDGeraetData[e].lType.load(), rfid) << e;
        EXPECT_EQ(Lade(s.RfidTypInKonfiguration[e]), rfid) << e;
    }
    // No case in the list writes this value.
    EXPECT_EQ(Lade(s.lSystemWert7), 0u);
    const bool merktId = io && (f.typ == IO_TYP_PNOZ || f.typ == IO_TYP_DTM425);
    // KnotenIdVonIndex maps the record back to its CAN-ID, e.g. record 48 to 53.
    EXPECT_EQ(Lade(s.lCanIdSicherheitsrelais), merktId ? KnotenIdVonIndex(f.knoten) : 0u);
    EXPECT_EQ(Lade(s.lCanIdProzessregler), io && f.typ == IO_TYP_KSVARIO ? KnotenIdVonIndex(f.knoten) : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    AlleRegeln, Regeln,
    ::testing::Values(
        // Drive rules.
        Regelfall{"kinoTAR 8197", Geraet<SimKinoTarS2>(uint8_t{1}, 8197u, 1u), 0, 17, "kinoTAR S2102"},
        Regelfall{"kinoTAR 8198", Geraet<SimKinoTarS2>(uint8_t{1}, 8198u, 1u), 0, 18, "kinoTAR S2105"},
        Regelfall{"kinoTAR 8201", Geraet<SimKinoTarS2>(uint8_t{2}, 8201u, 1u), 1, 19, "kinoTAR S2302"},
        Regelfall{"kinoTAR 8202", Geraet<SimKinoTarS2>(uint8_t{2}, 8202u, 1u), 1, 20, "kinoTAR S2305"},
        Regelfall{"kinoTAR 8203", Geraet<SimKinoTarS2>(uint8_t{3}, 8203u, 1u), 2, 21, "kinoTAR S2310"},
        Regelfall{"kinoTAR 8204", Geraet<SimKinoTarS2>(uint8_t{3}, 8204u, 1u), 2, 33, "kinoTAR S2320"},
        Regelfall{"kinoTAR 8261", Geraet<SimKinoTarS2>(uint8_t{4}, 8261u, 1u), 3, 24, "kinoTAR S2102 FS"},
        Regelfall{"kinoTAR 8262", Geraet<SimKinoTarS2>(uint8_t{4}, 8262u, 1u), 3, 25, "kinoTAR S2105 FS"},
        Regelfall{"kinoTAR 8265", Geraet<SimKinoTarS2>(uint8_t{5}, 8265u, 1u), 4, 27, "kinoTAR S2302 FS"},
        Regelfall{"kinoTAR 8266", Geraet<SimKinoTarS2>(uint8_t{5}, 8266u, 1u), 4, 28, "kinoTAR S2305 FS"},
        Regelfall{"kinoTAR 8267", Geraet<SimKinoTarS2>(uint8_t{16}, 8267u, 1u), 15, 29, "kinoTAR S2310 FS"},
        Regelfall{"kinoTAR 8199", Geraet<SimKinoTarS2>(uint8_t{6}, 8199u, 1u), 5, 0, nullptr, 128},
        Regelfall{"kinoTAR 8264", Geraet<SimKinoTarS2>(uint8_t{6}, 8264u, 1u), 5, 0, nullptr, 128},
        Regelfall{"LinMot 2861", Geraet<SimLinMotE1100>(uint8_t{1}, "2861"), 0, 11, "2861"},
        Regelfall{"LinMot 8661", Geraet<SimLinMotE1100>(uint8_t{7}, "8661"), 6, 11, "8661"},
        Regelfall{"LinMot 8371", Geraet<SimLinMotB1100>(uint8_t{7}), 6, 23, "8371"},
        Regelfall{"LinMot vendor, other name", Geraet<SimLinMotE1100>(uint8_t{7}, "2862"), 6, 0, nullptr},
        Regelfall{"SK4090C1/24", Geraet<SimSkarnavel>(uint8_t{8}, "SK4090C1/24", 0u), 7, 12, "SK4090C1/24"},
        Regelfall{"SK2210C1", Geraet<SimSkarnavel>(uint8_t{8}, "SK2210C1", 313u), 7, 12, "SK2210C1"},
        Regelfall{"SK name in lower case", Geraet<SimSkarnavel>(uint8_t{8}, "sk4080c1", 0u), 7, 0, nullptr},
        Regelfall{"EPOS", Geraet<SimEpos>(uint8_t{9}, false), 8, 22, "EPOS"},
        Regelfall{"EPOS2", Geraet<SimEpos>(uint8_t{9}, true), 8, 22, "EPOS2"},
        Regelfall{"EPOS name, other vendor", Geraet<SimCia402Antrieb>(uint8_t{9}, "EPOS", 250u, 1u), 8, 0, nullptr},
        Regelfall{"orbiDYN 313", Geraet<SimOrbiDyn>(uint8_t{10}, 313u), 9, 16, "orbiDYN"},
        Regelfall{"orbiDYN 599", Geraet<SimOrbiDyn>(uint8_t{10}, 599u), 9, 16, "orbiDYN"},
        Regelfall{"RQ3-24", Geraet<SimRq3>(uint8_t{11}, "RQ3-24"), 10, 30, "RQ3-24"},
        Regelfall{"RQ3-80", Geraet<SimRq3>(uint8_t{11}, "RQ3-80"), 10, 30, "RQ3-80"},
        Regelfall{"RQ8-80", Geraet<SimRq8>(uint8_t{12}), 11, 31, "RQ8-80"},
        Regelfall{"vennaFLUX", Geraet<SimVennaFlux>(uint8_t{13}), 12, 32, "vennaFLUX"},
        Regelfall{"QJRT", Geraet<SimQjrt>(uint8_t{14}), 13, 34, "QJRT"},
        Regelfall{"servo of an unknown vendor", Geraet<SimCia402Antrieb>(uint8_t{15}, "X", 77u, 1u), 14, 0, nullptr},
        // I/O rules.
        Regelfall{"BK5120", Geraet<SimBk5120>(uint8_t{17}, SimIoBloecke{}, uint8_t{0x0F}), 16, 1, "BK5120"},
        Regelfall{"BK5120 type byte 0", Geraet<SimBk5120>(uint8_t{17}, SimIoBloecke{}, uint8_t{0}), 16, 1, "BK5120"},
        Regelfall{"LC5100", Geraet<SimLc5100>(uint8_t{18}), 17, 11, "LC5100"},
        Regelfall{"BK5150", Geraet<SimBk5150>(uint8_t{19}), 18, 4, "BK5150"},
        Regelfall{"IL2301-B510", Geraet<SimIl2301>(uint8_t{20}), 19, 5, "IL2301-B510"},
        Regelfall{"IL2301-B510 type byte 0", Geraet<SimIl2301>(uint8_t{20}, SimIoBloecke{}, uint8_t{0}), 19, 0,
                  nullptr},
        Regelfall{"IP1001-B518", Geraet<SimIp1001>(uint8_t{21}), 20, 9, "IP1001-B518"},
        Regelfall{"CO2", Geraet<SimFestoCpv>(uint8_t{22}, "CO2"), 21, 3, "CO2"},
        Regelfall{"CO3", Geraet<SimFestoCpv>(uint8_t{23}, "CO3"), 22, 3, "CO3"},
        Regelfall{"FB14", Geraet<SimFestoFb14>(uint8_t{24}), 23, 6, "FB14"},
        Regelfall{"CTEU-CO", Geraet<SimFestoCteu>(uint8_t{25}), 24, 13, "CTEU-CO"},
        Regelfall{"Murrelektronik", Geraet<SimMurrMbm>(uint8_t{32}), 31, 2, "Murrelektronik MBM-C CANopen"},
        Regelfall{"KSvario", Geraet<SimKsVario>(uint8_t{40}), 39, 7, "KSvario"},
        Regelfall{"KSvario on record 48", Geraet<SimKsVario>(uint8_t{53}), 48, 7, "KSvario"},
        Regelfall{"PNOZ m ES", Geraet<SimPnoz>(uint8_t{53}, false), 48, 10, "PNOZ m ES CANopen"},
        Regelfall{"PNOZmulti mc6p", Geraet<SimPnoz>(uint8_t{53}, true), 48, 10, "PNOZmulti mc6p CANopen"},
        Regelfall{"PNOZ name, other vendor",
                  [] {
                      // Built by hand so that only the vendor differs from the accepted relay
                      // name; the rule has to reject it on the vendor alone.
                      auto s = std::make_unique<SimCanGeraet>(uint8_t{53}, "pnoz");
                      s->IdentitaetSetzen(0, "PNOZ m ES CANopen", 394, 1);
                      s->Einschalten();
                      return std::unique_ptr<CanOpenSlave>(std::move(s));
                  },
                  48, 0, nullptr},
        Regelfall{"DTM425 on CAN-ID 33", Geraet<SimDtm425>(uint8_t{33}), 32, 12, "DTM425"},
        Regelfall{"DTM425 on CAN-ID 48", Geraet<SimDtm425>(uint8_t{48}), 47, 12, "DTM425"},
        // Outside the RFID records a DTM425 has no unit entry: type 0.
        Regelfall{"DTM425 on CAN-ID 17", Geraet<SimDtm425>(uint8_t{17}), 16, 0, nullptr},
        Regelfall{"DTM425 on CAN-ID 53", Geraet<SimDtm425>(uint8_t{53}), 48, 0, nullptr},
        Regelfall{"coupler name with profile 402", Geraet<SimCia402Antrieb>(uint8_t{18}, "BK5120", 2u, 1u), 17, 0,
                  nullptr}));

// ---- bus-coupler re-detection -----------------------------------------------------------------

TEST_F(AutoErkennung, BusCouplerRedetectionOnRecords24To31) {
    tSystemkonfiguration& s = Systemkonfiguration;
    Speichere(s.CanIoTypInKonfiguration[24], 9);  // BK5120 with type byte 0 on 25: left as stored
    Speichere(s.CanIoTypInKonfiguration[26], 1);  // nothing on 27: cleared
    Speichere(s.CanIoTypInKonfiguration[27], 7);  // KSvario on 28: profile 401 without a match, left
    Speichere(s.CanIoTypInKonfiguration[28], 4);  // a drive on 29: other profile, cleared
    Speichere(s.CanIoTypInKonfiguration[20], 5);  // outside 24..31: untouched
    Neu<SimBk5120>(25, SimIoBloecke{}, uint8_t{0});
    Neu<SimIl2301>(26);
    Neu<SimKsVario>(28);
    Neu<SimEpos>(29);
    Neu<SimBk5120>(32);
    Neu<SimBk5120>(21);  // not re-detected
    Sleep(350);
    ASSERT_EQ(CanIoBuskopplerErkennung(), 0);

    // Unlike the rule case "BK5120 type byte 0" in the full detection, the re-detection does not
    // match this coupler, and its stored 9 stays.
    EXPECT_EQ(atMCSD[24].lType.load(), 0);
    EXPECT_EQ(Lade(s.CanIoTypInKonfiguration[24]), 9u);
    // The IL2301 on CAN-ID 26 replaces the stored type 1 with its own type.
    EXPECT_EQ(atMCSD[25].lType.load(), 5);
    EXPECT_EQ(Lade(s.CanIoTypInKonfiguration[25]), 5u);
    EXPECT_EQ(atMCSD[26].lType.load(), 0);
    EXPECT_EQ(Lade(s.CanIoTypInKonfiguration[26]), 0u);
    EXPECT_EQ(atMCSD[27].lType.load(), 0);
    EXPECT_EQ(Lade(s.CanIoTypInKonfiguration[27]), 7u);
    EXPECT_EQ(atMCSD[28].lType.load(), 0);
    EXPECT_EQ(Lade(s.CanIoTypInKonfiguration[28]), 0u);
    // CAN-ID 32 is record 31, the last one the re-detection looks at.
    EXPECT_EQ(atMCSD[31].lType.load(), 1);
    EXPECT_EQ(Lade(s.CanIoTypInKonfiguration[31]), 1u);
    EXPECT_EQ(atMCSD[20].lType.load(), 0);
    EXPECT_EQ(Lade(s.CanIoTypInKonfiguration[20]), 5u);
    // Set by the coupler classified in record 31.
    EXPECT_EQ(Lade(s.bCanProzessdaten), 1);
    // No node entry is written here.
    for (int r = 24; r <= 31; ++r) EXPECT_EQ(EintragName(r), "") << r;
    EXPECT_EQ(Fehlernummer.load(), 0);
}

// A coupler whose profile 401 was read keeps its stored type when its name
// has not come in time; the configuration then takes it from the stored type.
// Only a node that answered no profile (or another one) clears it, and only
// a name that matches replaces it, also while later objects are still due.
TEST_F(AutoErkennung, BusCouplerRedetectionKeepsTheStoredTypeOfAProfile401) {
    // Each case delays one CANopen object past the wait: 0x1000 is the device type (profile),
    // 0x1008 the device name, and 0x1018 subindex 1 the vendor ID.
    const struct {
        const char* name;
        uint8_t canId;
        uint16_t verzoegertesObjekt;  // answered after the wait, 0: none
        uint32_t gespeichert;
        int32_t typ;
        uint32_t gespeichertDanach;
        int32_t konfiguriert;
    } faelle[] = {
        {"the name comes too late", 25, 0x1008, 1, 0, 1, 1},
        {"the profile comes too late", 26, 0x1000, 4, 0, 0, 0},
        {"the vendor comes too late", 27, 0x1018, 4, 1, 1, 1},
        {"another coupler answers in time", 28, 0, 4, 1, 1, 1},
    };
    tSystemkonfiguration& s = Systemkonfiguration;
    // A delay of 3000 ms is longer than the re-detection waits, so the delayed object arrives too
    // late.
    for (const auto& f : faelle) {
        const int r = f.canId - 1;
        Speichere(s.CanIoTypInKonfiguration[r], f.gespeichert);
        SimBk5120& koppler = Neu<SimBk5120>(f.canId);
        if (f.verzoegertesObjekt == 0x1018) {
            koppler.SdoAntwortVerzoegerungSetzen(0x1018, 1, 3000);
        } else if (f.verzoegertesObjekt != 0) {
            koppler.SdoAntwortVerzoegerungSetzen(f.verzoegertesObjekt, 0, 3000);
        }
    }
    Sleep(350);
    ASSERT_EQ(CanIoBuskopplerErkennung(), 0);
    // The vendor arriving late does not block a match: the name alone classifies that coupler as
    // type 1.
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        const int r = f.canId - 1;
        EXPECT_EQ(atMCSD[r].lType.load(), f.typ);
        EXPECT_EQ(Lade(s.CanIoTypInKonfiguration[r]), f.gespeichertDanach);
    }
    // The configuration takes a type from the stored entry where the re-detection left the record
    // at 0, so a kept 1 still yields a configured coupler.
    CanKnotenKonfigurieren(1);
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(atMCSD[f.canId - 1].lType.load(), f.konfiguriert);
    }
}

// A record that already has a type is skipped, even though the IL2301 on CAN-ID 25 would otherwise
// give it type 5.
TEST_F(AutoErkennung, BusCouplerRedetectionLeavesConfiguredRecordsAlone) {
    atMCSD[24].lType = 1;
    Speichere(Systemkonfiguration.CanIoTypInKonfiguration[24], 1);
    Neu<SimIl2301>(25);
    Sleep(350);
    CanIoBuskopplerErkennung();
    EXPECT_EQ(atMCSD[24].lType.load(), 1);
    EXPECT_EQ(Lade(Systemkonfiguration.CanIoTypInKonfiguration[24]), 1u);
}

// ---- identities that do not fit their fields ----------------------------------------------

TEST_F(AutoErkennung, LongDeviceNameIsCutAndStoredTerminated) {
    // The 70-character name is longer than the field. The node is not classified, and the coupler
    // in the neighbouring record 16 keeps its own type and name, so the overlong answer does not
    // spill over.
    const std::string lang(70, 'N');
    auto s = std::make_unique<SimCanGeraet>(uint8_t{18}, "lang");
    s->IdentitaetSetzen(SIM_GERAETETYP_IO | 0x0F0000, lang, 2, 1);
    s->Einschalten();
    Hinzu(std::move(s));
    Neu<SimBk5120>(17);
    Erkennen();
    EXPECT_EQ(atMCSD[17].lType.load(), 0);
    EXPECT_EQ(atMCSD[16].lType.load(), 1);
    EXPECT_EQ(EintragName(17), "");
    EXPECT_EQ(EintragName(16), "BK5120");
}

// The field is filled completely with 'A' after "BK5120", so without a terminator both functions
// reject the name; with the byte after it zeroed, both return type 1.
TEST(KlassifikationsRegeln, UnterminatedNameMatchesNothing) {
    tMCSD k{};
    k.wGeraeteProfilNummer = PROFIL_IO;
    k.cGeraeteProfilType = 0x0F;
    std::memset(k.acDeviceName, 'A', sizeof k.acDeviceName);
    std::memcpy(k.acDeviceName, "BK5120", 6);
    EXPECT_EQ(CanIoKlassifizieren(k, 16), 0);
    EXPECT_EQ(CanBuskopplerKlassifizieren(k), 0);
    k.acDeviceName[6] = '\0';
    EXPECT_EQ(CanIoKlassifizieren(k, 16), 1);
    EXPECT_EQ(CanBuskopplerKlassifizieren(k), 1);
    // A name that is a prefix of an accepted one does not match.
    std::strcpy(k.acDeviceName, "BK512");
    // Whole names are compared, so a shorter prefix does not match.
    EXPECT_EQ(CanIoKlassifizieren(k, 16), 0);
}

TEST(KlassifikationsRegeln, DtmOutsideTheRfidRecordsIsNoRfidUnit) {
    tMCSD k{};
    k.lVendorID = HERSTELLER_DTM425;
    std::strcpy(k.acDeviceName, "DTM425");
    // Every I/O record is tried: only records 32 to 47 give the RFID type 12, all others give 0.
    for (int r = 16; r < ANZAHL_KNOTEN; ++r) {
        EXPECT_EQ(CanIoKlassifizieren(k, r), r >= 32 && r <= 47 ? 12 : 0) << r;
    }
}

TEST(KlassifikationsRegeln, KinoTarProductCodes) {
    const char* name = nullptr;
    EXPECT_EQ(KinoTarS2TypVonProduktCode(8204, &name), 33);
    EXPECT_STREQ(name, "kinoTAR S2320");
    // Unknown codes, including 0 and the largest value, return 0 and overwrite the name from the
    // previous call with nullptr.
    for (uint32_t code : {8199u, 8200u, 8263u, 8264u, 0u, 0xFFFFFFFFu}) {
        EXPECT_EQ(KinoTarS2TypVonProduktCode(code, &name), 0) << code;
        EXPECT_EQ(name, nullptr);
    }
}

// Both tables are indexed by the type code; entries 13 and 14 of the I/O table are placeholders.
TEST(KlassifikationsRegeln, TypeNameTables) {
    EXPECT_STREQ(IoModulTypNamen[0], "-  -  -  - Hallo--");
    EXPECT_STREQ(IoModulTypNamen[1], "Beckhoff BK5120");
    EXPECT_STREQ(IoModulTypNamen[10], "PILZ PNOZmulti");
    EXPECT_STREQ(IoModulTypNamen[12], "IFM DTM425 (RFID)");
    EXPECT_STREQ(IoModulTypNamen[13], "nicht definiert");
    EXPECT_STREQ(IoModulTypNamen[14], "nicht definiert");
    EXPECT_STREQ(AntriebsTypNamen[22], "CAN EPOS");
}

}  // namespace
