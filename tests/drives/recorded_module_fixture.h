// The base of the drive-module tests that go through the axis layer: axis 0
// of one drive type on node 1 of the simulated bus, the control cycle in
// basic mode, and the module step wrapped so that each change of node state
// or answer is recorded (the path the module took, before the axis layer
// turns an answer into its own state).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "axes/axis_init.h"
#include "axes/axis_record.h"
#include "axes/axis_requests.h"
#include "axes/axis_services.h"
#include "axes/parameter_apply.h"
#include "axes/parameter_sets.h"
#include "axes/state_machine.h"
#include "can/configuration.h"
#include "can/driver.h"
#include "can/node_record.h"
#include "can/routing.h"
#include "can/transmit.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/operating_state.h"
#include "platform/can_chip.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "runtime/cycle.h"
#include "runtime/operating_mode.h"
#include "runtime/runtime_init.h"
#include "sim/can_bus.h"
#include "support/error_history_stand_in.h"
#include "support/sim_wait.h"

struct tSpur {
    int32_t zustand;
    int32_t status;
};

class AufgezeichnetesModulTest : public ::testing::Test {
public:
    using Modul = void (*)(tMCSD&, AchsData&);
    static inline std::vector<tSpur> gSpur;
    static inline Modul gModul = nullptr;

    // The module step with a record of each change of node state or answer.
    static void Aufzeichnen(tMCSD& k, AchsData& a) {
        const int32_t vorher = k.lAktionUndKommunikationStatus.load();
        const int32_t statusVorher = a.lStatus.load();
        gModul(k, a);
        const int32_t nachher = k.lAktionUndKommunikationStatus.load();
        const int32_t status = a.lStatus.load();
        if (gSpur.empty() || nachher != vorher || status != statusVorher) gSpur.push_back({nachher, status});
    }

protected:
    // Axis 0 of drive type `antriebstyp` on node 1, run by `modul`; `geraet`
    // puts the simulated drive on the bus once the master runs.
    void ModulStarten(int32_t antriebstyp, Modul modul, const std::function<void()>& geraet) {
        gModul = modul;
        gSpur.clear();
        AchseStarten(antriebstyp, [&] {
            geraet();
            AntriebsModulRegistrieren(antriebstyp, Aufzeichnen);
        });
    }

    // Axis 0 of drive type `antriebstyp` on node 1 with the module the type
    // has, from the stored configuration through power-on (drive types, node
    // records, the default parameter set applied) to the running control
    // cycle; `geraet` puts the simulated drive on the bus once the master
    // runs.
    void AchseStarten(int32_t antriebstyp, const std::function<void()>& geraet) {
        typ = antriebstyp;
        alteBetriebsart = Betriebsart.load();
        historie = std::make_unique<FehlerHistorieErsatz>();
        bAntriebsfehlerInAchse = 0;
        AutomatikAktiv = 0;
        SlaveAktiv = 0;
        FehlerZustandLoeschen();

        std::memset(&Konfiguration, 0, sizeof(Konfiguration));
        CanRoutingTabelleInitialisieren();
        CanKnotenDatenInitialisieren();
        InitAchsData(-1, 1);
        tSystemkonfiguration& s = Systemkonfiguration;
        Speichere(s.lAnzahlAchsen, 1u);
        Speichere(s.AntriebsTypInKonfiguration[0], static_cast<uint32_t>(typ));
        Speichere(s.bSyncFreigabe, 1);  // the position PDO answers the SYNC
        Speichere(s.bCanProzessdaten, 0);

        SimBus().Zuruecksetzen();
        Can82527TransportSetzen(SimCanBusTransport());
        Can82527Reset();
        ASSERT_EQ(CanMasterStarten(), 0);
        geraet();

        UebernehmeAntriebstypen();
        AchsParameterSatz(0);
        CanKnotenKonfigurieren(1);
        ASSERT_EQ(atA[0].lAntriebstyp.load(), typ);
        ASSERT_EQ(atA[0].lStatus.load(), AS_HARDWAREKONFIGURATION_NACH_POWER_ON);
        ASSERT_EQ(UebernehmeAchsParameter(0), UEBERNAHME_OK) << lAblaufFehlernummer.load();

        Betriebsart = 1;
        InitZyklusZaehler();
        SimulationStarten(ZyklusDurchlauf);
    }

    // The clock stopped and the module's registration back; the derived
    // fixture then takes its drive off the bus and calls Aufraeumen.
    void ModulAnhalten() {
        SimulationBeenden();
        AntriebsModulRegistrieren(typ, nullptr);
    }
    void Aufraeumen() {
        CanTreiberZuruecksetzen();
        SimBus().Zuruecksetzen();
        Can82527Reset();
        CanRoutingTabelleInitialisieren();
        CanKnotenDatenInitialisieren();
        InitAchsData(-1, 1);
        std::memset(&Konfiguration, 0, sizeof(Konfiguration));
        FehlerZustandLoeschen();
        historie.reset();
        bAntriebsfehlerInAchse = 0;
        InitZyklusZaehler();
        Betriebsart = alteBetriebsart;
        gSpur.clear();
    }

    static bool WarteAuf(const std::function<bool()>& bedingung, int ms) { return SimuliertBis(bedingung, ms); }
    static int32_t Knoten() { return atMCSD[0].lAktionUndKommunikationStatus.load(); }
    // Waits until the module has answered `status` in node state `zustand`.
    static bool WarteAufAntwort(int32_t zustand, int32_t status, int ms = 5000) {
        size_t gesehen = 0;
        return WarteAuf(
            [&] {
                for (; gesehen < gSpur.size(); ++gesehen) {
                    if (gSpur[gesehen].zustand == zustand && gSpur[gesehen].status == status) return true;
                }
                return false;
            },
            ms);
    }
    static std::string Spur() {
        std::string t;
        for (const tSpur& s : gSpur) t += std::to_string(s.zustand) + "/" + std::to_string(s.status) + " ";
        return t;
    }
    // The node states passed, each once in a row.
    static std::vector<int32_t> Zustaende() {
        std::vector<int32_t> z;
        for (const tSpur& s : gSpur)
            if (z.empty() || z.back() != s.zustand) z.push_back(s.zustand);
        return z;
    }

    // Speed and target in increments through the axis services.
    static void Fahrauftrag(int32_t geschwindigkeit, int32_t ziel) {
        const float s = atA[0].fSkalierung.load();
        ASSERT_GT(s, 0.0f);
        ASSERT_EQ(AchseSetzeGeschwindigkeit(0, static_cast<float>(geschwindigkeit) / s), ACHSE_OK);
        ASSERT_EQ(AchseSetzeZielPosition(0, 1, 0, static_cast<float>(ziel) / s), ACHSE_OK);
        ASSERT_EQ(atA[0].lZielPosition.load(), ziel);
    }

    int32_t typ = 0;
    std::unique_ptr<FehlerHistorieErsatz> historie;

private:
    uint32_t alteBetriebsart = 0;
};
