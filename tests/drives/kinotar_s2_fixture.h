// The kinoTAR S2 tests' fixture: axis 0 on node 1 against a simulated
// kinoTAR S2 drive, stepped by the simulated clock, with helpers that bring
// the node up (identify, check, configure, enable) and record its path.
#pragma once
#include <gtest/gtest.h>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "axes/axis_record.h"
#include "can/driver.h"
#include "can/node_cycle.h"
#include "can/node_record.h"
#include "can/receive.h"
#include "can/routing.h"
#include "can/supervision.h"
#include "can/transmit.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/cycle_counters.h"
#include "core/errors.h"
#include "core/history.h"
#include "core/process_image.h"
#include "drives/cia402/frame.h"
#include "drives/servo/kinotar_s2.h"
#include "drives/servo/modules.h"
#include "drives/servo/parsers.h"
#include "platform/can_chip.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "runtime/cycle.h"
#include "runtime/drive_parameter_wiring.h"
#include "runtime/operating_mode.h"
#include "sim/kinotar_s2.h"
#include "support/sim_wait.h"
#include "drive_module_fixture.h"

namespace {

class KinoTarS2Test : public AntriebsModulTest {
protected:
    // Axis 0 of `typ` on node 1 with a simulated drive of `produkt` (by
    // default a type-24 axis with the kinoTAR S2 of product code 8261).
    void Aufbauen(int32_t typ = 24, uint32_t produkt = 8261) {
        AchsData& a = AchseAufKnoten1(typ);
        a.fSkalierung = 1.0f;  // as the axis layer sets it: one increment per user unit
        a.lInkrementeProUmdrehung = 2000;  // the axis record's start value: the factor group's divisor
        atMCSD[0].bErsterStartNachEinschalten = 1;
        CanSetzeRoutingKINOTARS2(1);
        CanSetzeRoutingSdo(1);
        antrieb = std::make_unique<SimKinoTarS2Antrieb>(1, produkt, 4711);
        Sleep(400);  // boot-up
    }

    void TearDown() override {
        antrieb.reset();
        BusBeenden();
        AchsData& a = AchseZuruecksetzen();
        // A homing run leaves the axis's speed to be sent again.
        for (auto* b : {&a.bKVLNeueRS232Units, &a.bKVLRS232UnitsStandard, &a.bKVLNeueGeschwindigkeit}) *b = 0;
        a.cGeberKlasse = 0;
        a.bAbsolutGeber = 0;
        a.lInkrementeProUmdrehung = 0;
        BereichZurueck();
    }

    // The end of one case of a loop: the drive off the bus, the node record
    // back to its defaults, the axis state to 0 and no speed left to send,
    // for the next Aufbauen.
    void FallBeenden() {
        antrieb.reset();
        CanKnotenDatenInitialisieren();
        atA[0].lStatus = 0;
        atA[0].bKVLNeueGeschwindigkeit = 0;
    }

    // The drive parameters of axis 0 forgotten: no CommObj list, no
    // transfer, read or name request, no parameter set marked as written
    // (which would start a transfer at the next bring-up), the
    // configuration's axis blocks and names empty, and the parameter module
    // wired as at start-up.
    static void ParameterVergessen() {
        AchsData& a = atA[0];
        tMCSD& k = atMCSD[0];
        a.bCommObjListeAngelegt = 0;
        a.lAnzahlCommObj = 0;
        for (auto* b : {&a.bKVLMacheResetLeistungsteil, &k.bUebertrageAntriebsparameter, &k.bHoleAntriebsparameter,
                        &k.bLeseParametersatzName, &k.bLeseAntriebsName})
            *b = 0;
        Speichere(Systemkonfiguration.bAntriebsParameterUebertragen[0], 0);
        std::memset(Konfiguration.AchsDaten, 0, sizeof Konfiguration.AchsDaten);
        std::memset(Konfiguration.ParametersatzNamen, 0, sizeof Konfiguration.ParametersatzNamen);
        std::memset(Konfiguration.AntriebsNamen, 0, sizeof Konfiguration.AntriebsNamen);
        KinoTarS2ParameterVerdrahten();
    }

    // Runs until the byte is clear, recording every node state passed.
    static std::vector<int32_t> Weg(const std::function<bool()>& ende, int ms) {
        std::vector<int32_t> weg{Zustand()};
        for (int i = 0; i < ms && !ende(); ++i) {
            Sleep(1);
            if (Zustand() != weg.back()) weg.push_back(Zustand());
        }
        return weg;
    }

    void Identifizieren() {
        AchsData& a = atA[0];
        a.bKVLStarteHoleSlaveDeviceType = 1;
        const auto weg = Weg([&] { return a.bKVLStarteHoleSlaveDeviceType.load() == 0; }, 5000);
        EXPECT_EQ(weg, (std::vector<int32_t>{0, 1, 0}));
    }

    // Identify and check: the axis in state 4, the node in 3.
    void Pruefen() {
        AchsData& a = atA[0];
        Identifizieren();
        a.bKVLPruefeObSlaveDa = 1;
        ASSERT_TRUE(WarteAuf([&] { return a.lStatus.load() == 4; }, 5000));
    }

    // Identify, check and configure; then the axis-parameter list and the
    // unit list go out.
    void Initialisieren() {
        AchsData& a = atA[0];
        ASSERT_NO_FATAL_FAILURE(Pruefen());
        a.bKVLStarteInitialisierung = 1;
        ASSERT_TRUE(WarteAuf([&] { return a.lStatus.load() == 6; }, 30000));
        ASSERT_TRUE(WarteAuf(
            [&] {
                return Zustand() == 13 && a.bKVLNeueAchsparameter.load() == 0 && a.bKVLNeueRS232Units.load() == 0;
            },
            5000));
    }

    void Einschalten() {
        AchsData& a = atA[0];
        a.lStatus = 10;
        a.bKVLMacheFreigabe = 1;
        ASSERT_TRUE(WarteAuf([&] { return Zustand() == 15; }, 10000)) << Zustand();
        EXPECT_EQ(a.lStatus.load(), 11);
    }

    // How far a case brings the node up: configured and at rest (13), or
    // enabled as well (15).
    enum class Stufe { Initialisiert, Eingeschaltet };

    // The default drive on the bus (see Aufbauen) and its node brought up
    // to `stufe`.
    void Hochfahren(Stufe stufe) {
        Aufbauen();
        Initialisieren();
        if (stufe == Stufe::Eingeschaltet) Einschalten();
    }

    // Runs `fall` for each row of `faelle`, traced by the row's `name`, on a
    // node brought up anew to `stufe` (see Hochfahren); after each row the
    // drive leaves the bus (FallBeenden). A fatal failure ends the rows.
    template <typename Fall, size_t N, typename F>
    void JeFall(const Fall (&faelle)[N], Stufe stufe, F fall) {
        for (const Fall& f : faelle) {
            SCOPED_TRACE(f.name);
            Hochfahren(stufe);
            fall(f);
            if (HasFatalFailure()) return;
            FallBeenden();
        }
    }

    // Starts a move to `ziel` and returns the node states passed until `ende`.
    std::vector<int32_t> Fahren(int32_t ziel, int32_t geschwindigkeit, const std::function<bool()>& ende) {
        AchsData& a = atA[0];
        a.lZielPosition = ziel;
        a.cFahrtrichtung = ziel >= a.lKVLIstPosition.load() ? 1 : 0;
        antrieb->WertSetzen(0x6081, 0, static_cast<uint32_t>(geschwindigkeit));
        a.bKVLStarteAchse = 1;
        return Weg(ende, 20000);
    }

    std::unique_ptr<SimKinoTarS2Antrieb> antrieb;
};

}  // namespace
