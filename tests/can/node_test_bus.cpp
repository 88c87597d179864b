// The test bed of node_test_bus.h.
#include "node_test_bus.h"

#include "axes/axis_record.h"
#include "axes/axis_requests.h"
#include "can/driver.h"
#include "can/node_cycle.h"
#include "can/node_record.h"
#include "can/receive.h"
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
#include "support/sim_can_bus_setup.h"

namespace knotentest {

std::function<void()> gNachTakt;

namespace {

// Chooses which body Takt runs. SetUp and TearDown put it back to the node cycle alone.
TaktArt gTaktArt = TaktArt::Knotenzyklus;
// Counts node cycles down from 10, so the 10-ms counters move once every tenth one-millisecond
// cycle.
int gTeiler10ms = 10;

// The node work of one control cycle and the counters the waits look at.
void Knotenzyklus() {
    // Received frames are dispatched first, so answers that arrived are already in the records
    // when the drive and I/O passes run.
    CanEmpfangBearbeiten();
    CanZyklusAntriebsknoten();
    CanZyklusIoKnoten();
    ZyklusZaehler.lZyklusTick.fetch_add(1);
    // Example: starting at 10, cycles 1 to 9 leave 9 to 1. Cycle 10 reaches 0, reloads 10,
    // decrements WarteZaehler10ms and increments lZaehler10ms.
    if (--gTeiler10ms <= 0) {
        gTeiler10ms = 10;
        ZyklusZaehler.WarteZaehler10ms.fetch_sub(1);
        ZyklusZaehler.lZaehler10ms.fetch_add(1);
    }
}

// The cycle handed to the simulated bus. The hook runs after the cycle body, so it sees that
// cycle's results.
void Takt() {
    if (gTaktArt == TaktArt::Zyklus1ms)
        Zyklus1ms();
    else
        Knotenzyklus();
    if (gNachTakt) gNachTakt();
}

// Registering nullptr for drive types 0 to 63, for device types below KNOTEN_TYP_IDENTIFIZIEREN
// and for the server step undoes whatever a test registered. Every server context is then set
// idle.
void ModuleZuruecksetzen() {
    for (int32_t t = 0; t < 64; ++t) AntriebsModulRegistrieren(t, nullptr);
    for (int32_t t = 1; t < KNOTEN_TYP_IDENTIFIZIEREN; ++t) GeraeteModulRegistrieren(t, nullptr);
    ServerSchrittRegistrieren(nullptr);
    for (auto& k : CanServerData) k.lServerStatus = 0;
}

// Zeroes each axis record's type, status and request flags, and configures zero axes.
void AchsenZuruecksetzen() {
    for (AchsData& a : atA) {
        a.lAntriebstyp = 0;
        a.lStatus = 0;
        a.bKVLPruefeObSlaveDa = 0;
        a.bKVLStarteInitialisierung = 0;
    }
    Speichere(Systemkonfiguration.lAnzahlAchsen, 0);
}

// The error history needs the battery-backed area; a buffer of its layout
// stands in.
tRemanentBereich* gBereich = nullptr;
tRemanentBereich* gAlterBereich = nullptr;
int32_t* gAlterIndex = nullptr;
FehlerHistorieEintrag* gAlteHistorie = nullptr;

// Saves the current history pointers, then points them at a zeroed buffer that is allocated once
// and reused across tests. HistorieZurueck restores the saved pointers.
void HistorieEinrichten() {
    if (gBereich == nullptr) gBereich = new tRemanentBereich{};
    gAlterBereich = RemanentBereich;
    gAlterIndex = pFehlerHistorieIndex;
    gAlteHistorie = FehlerHistorie;
    RemanentBereich = gBereich;
    pFehlerHistorieIndex = &gBereich->lFehlerHistorieIndex;
    FehlerHistorie = gBereich->FehlerHistorie;
    *pFehlerHistorieIndex = 0;
    for (int i = 0; i < HISTORIE_LAENGE; ++i) FehlerHistorie[i] = FehlerHistorieEintrag{};
}

void HistorieZurueck() {
    RemanentBereich = gAlterBereich;
    pFehlerHistorieIndex = gAlterIndex;
    FehlerHistorie = gAlteHistorie;
}

uint32_t gAlteBetriebsart = 0;
uint32_t gAlterSchritt = 0;

}  // namespace

// The old operating state and start step are saved before being overwritten so that TearDown can
// restore them. Modules, axes and counters are cleared before the bus starts running Takt.
void KnotenBus::SetUp() {
    gNachTakt = nullptr;
    gTaktArt = TaktArt::Knotenzyklus;
    gTeiler10ms = 10;
    gAlteBetriebsart = Betriebsart.load();
    gAlterSchritt = Startsequenzschritt.load();
    Betriebsart = 1;
    ModuleZuruecksetzen();
    AchsenZuruecksetzen();
    HistorieEinrichten();
    InitZyklusZaehler();
    VaduvLebenszeichen = 1000000;

    SimCanBusAufsetzen(Takt);
    Speichermedium = 0;
    // A failing master start aborts the test here.
    ASSERT_EQ(CanMasterStarten(), 0);
    Speichere(Systemkonfiguration.bCanProzessdaten, 0);
    Speichere(Systemkonfiguration.bSyncFreigabe, 0);
    FehlerZustandLoeschen();
    pruefer = std::make_unique<cantest::Pruefer>();
    // Two simulated milliseconds let the start traffic pass. It is then discarded, so tests see
    // only their own frames.
    Sleep(2);
    pruefer->empfangen.clear();
}

// Slaves and the probe are dropped before the driver and bus are reset. Records, routing and
// modules are then cleared, and the history pointers and operating state are restored.
void KnotenBus::TearDown() {
    gNachTakt = nullptr;
    pruefer.reset();
    slaves.clear();
    CanTreiberZuruecksetzen();
    SimBus().Zuruecksetzen();
    Can82527Reset();
    CanRoutingTabelleInitialisieren();
    CanKnotenDatenInitialisieren();
    ModuleZuruecksetzen();
    AchsenZuruecksetzen();
    FehlerZustandLoeschen();
    HistorieZurueck();
    InitZyklusZaehler();
    Betriebsart = gAlteBetriebsart;
    Startsequenzschritt = gAlterSchritt;
    gTaktArt = TaktArt::Knotenzyklus;
    SimulationBeenden();
}

void KnotenBus::TaktWaehlen(TaktArt art) { gTaktArt = art; }

CanOpenSlave& KnotenBus::Slave(uint8_t id, uint32_t geraeteTyp, const char* name, uint32_t hersteller,
                               uint32_t produkt, const char* softwareVersion) {
    auto s = std::make_unique<CanOpenSlave>(id);
    s->IdentitaetSetzen(geraeteTyp, name, hersteller, produkt, 0, 0, "", softwareVersion);
    s->ObjektAnlegen(0x2001, 1, Zugriff::LesenSchreiben, 1, 0);
    s->BootVerzoegerungSetzen(0);
    return SlaveHinzufuegen(std::move(s));
}

CanOpenSlave& KnotenBus::SlaveHinzufuegen(std::unique_ptr<CanOpenSlave> slave) {
    slave->Einschalten();
    // The safety relay (CAN-ID 53) answers into record 48.
    if (slave->KnotenId() == KNOTEN_ID_SICHERHEITSRELAIS)
        CanSetzeRoutingSdoIo(49);
    else
        CanSetzeRoutingSdo(slave->KnotenId());
    slaves.push_back(std::move(slave));
    return *slaves.back();
}

// Each frame with identifier 0x600 + id is read as an SDO request: byte 0 is the command, bytes 1
// and 2 the index (low byte first) and byte 3 the subindex. Example: 0x40, 0x00, 0x10, 0x00 gives
// command 0x40, index 0x1000, sub 0.
std::vector<KnotenBus::Anfrage> KnotenBus::Anfragen(uint8_t id) const {
    std::vector<Anfrage> r;
    for (const auto& e : pruefer->Mit(0x600u + id)) {
        r.push_back({static_cast<uint16_t>(e.t.daten[1] | e.t.daten[2] << 8), e.t.daten[3], e.t.daten[0]});
    }
    return r;
}

}  // namespace knotentest
