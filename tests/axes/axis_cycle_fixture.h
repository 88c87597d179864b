// The base of the axis tests that run the state machines and the drive pass
// themselves: every axis record and request table cleared, the inputs and
// outputs at 0, a marker area of the test's own, basic mode, and the test's
// drive module registered for its drive type. The derived fixture sets the
// cycle counters and prepares its axes.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "axes/axis_init.h"
#include "axes/axis_record.h"
#include "axes/axis_requests.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/operating_state.h"
#include "core/process_image.h"
#include "platform/shared.h"
#include "runtime/operating_mode.h"

class AchsZyklusTest : public ::testing::Test {
protected:
    // `anzahlAchsen` configured axes; `modul` runs every axis of drive type
    // `typ`.
    void UmgebungAufbauen(uint32_t anzahlAchsen, int32_t typ, AntriebsModul modul) {
        for (AchsData& a : atA) std::memset(static_cast<void*>(&a), 0, sizeof a);
        InitAchsData(-1, 1);
        AchsAnforderungsTabellenLoeschen();
        FehlerZustandLoeschen();
        for (auto& w : Eingaenge) w = 0;
        for (auto& w : Ausgaenge) w = 0;
        for (auto& f : AusgangGeaendert) f = 0;
        std::memset(MerkerPuffer, 0, sizeof MerkerPuffer);
        alteMerker = Merker;
        Merker = MerkerPuffer;
        Speichere(Systemkonfiguration.lAnzahlAchsen, anzahlAchsen);
        Betriebsart = 1;
        bAntriebsfehlerInAchse = 0;
        modulTyp = typ;
        AntriebsModulRegistrieren(modulTyp, modul);
    }
    // The module's registration, the marker area and the axis records back.
    void UmgebungAbbauen() {
        AntriebsModulRegistrieren(modulTyp, nullptr);
        Merker = alteMerker;
        InitAchsData(-1, 1);
        FehlerZustandLoeschen();
        Speichere(Systemkonfiguration.lAnzahlAchsen, 0);
        Betriebsart = 0;
    }

    static inline uint16_t MerkerPuffer[ANZAHL_MERKER_WORTE];

private:
    uint16_t* alteMerker = nullptr;
    int32_t modulTyp = 0;
};
