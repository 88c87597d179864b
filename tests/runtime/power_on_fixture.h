// The whole controller powered on in simulated time: the devices of a bus
// description as `make run` creates them, the start-up of the main window,
// then the rounds of the operating-mode thread (a pass and its Sleep(10)) on
// the simulated clock, whose every millisecond runs the control cycle with the
// simulated bus and a simulated system console that reports its page and
// language and takes the controller's commands.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/console.h"
#include "runtime/cycle.h"
#include "runtime/operating_mode.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "sim_controller_fixture.h"

struct tSimKonsole {
    uint16_t startSeite = 1;         // page shown before any request
    bool folgtSeiten = true;         // shows a requested page
    bool meldetSprache = true;       // shows a requested language
    uint32_t zaehler = 0;
    std::vector<uint16_t> genommen;  // commands taken, in order
};
inline tSimKonsole simKonsole;

// Run in every simulated millisecond after the cycle, and before and after
// each pass of the operating-mode thread (null: nothing).
inline void (*simTaktZusatz)() = nullptr;

// Polls the controller every 20 ms, as the panel's Modbus client does.
inline void SimKonsoleSpielen() {
    tBedienkonsole& k = BedienkonsoleData[BEDIENKONSOLE_SYSTEM];
    VaduvLebenszeichen = lVaduvLebenszeichenStart.load();
    if (++simKonsole.zaehler < 20) return;
    simKonsole.zaehler = 0;
    const uint16_t kommando = k.wSeriellerMeldeKanal;
    if (kommando == 0) return;
    simKonsole.genommen.push_back(kommando);
    k.wSeriellerMeldeKanal = 0;
    if (kommando >= SEITEN_ANFORDERUNG) {
        if (simKonsole.folgtSeiten) k.wAbbildBildNummer = static_cast<uint16_t>(kommando - SEITEN_ANFORDERUNG);
    } else if (kommando > SPRACH_ANFORDERUNG) {
        if (simKonsole.meldetSprache) k.wAbbildDerSprachenNummer = static_cast<uint16_t>(kommando - SPRACH_ANFORDERUNG);
    }
}

inline void SimSteuerungTakt() {
    ZyklusDurchlauf();
    if (simTaktZusatz != nullptr) simTaktZusatz();
    SimKonsoleSpielen();
}

class SimSteuerung : public SimGanzeSteuerung {
protected:
    void SetUp() override {
        simKonsole = tSimKonsole{};
        simTaktZusatz = nullptr;
        Aufsetzen(SimSteuerungTakt);
    }
    void TearDown() override {
        simTaktZusatz = nullptr;
        SimGanzeSteuerung::TearDown();
    }

    // The power-on at program load (see HauptfensterStarten), from step 1
    // with the console showing its start page. The devices of `bus` (a
    // TVX_SIM_BUS description) are powered on anew before; `geraeteDa` (when
    // set) runs once they are there, before the controller starts.
    void Einschalten(const char* bus = "", const std::function<void()>& geraeteDa = {}) {
        ASSERT_NO_FATAL_FAILURE(GeraeteEinschalten(bus));
        if (geraeteDa) geraeteDa();
        ASSERT_NO_FATAL_FAILURE(HauptfensterStarten(1));
        tBedienkonsole& k = BedienkonsoleData[BEDIENKONSOLE_SYSTEM];
        k.wAbbildBildNummer = simKonsole.startSeite;
        k.wSeriellerMeldeKanal = 0;
        k.wAbbildDerSprachenNummer = 0;
        simKonsole.genommen.clear();
        bNeuinitialisierungAnforderung = 0;
    }

    // Rounds of the operating-mode thread (a pass and its Sleep(10)) until
    // state 0 is left or the limit of rounds is reached.
    void BisZumEnde(int runden = 20000) {
        for (int i = 0; i < runden && Betriebsart.load() == 0; ++i) {
            if (simTaktZusatz != nullptr) simTaktZusatz();  // the step this pass starts in
            BetriebsartDurchlauf();
            if (simTaktZusatz != nullptr) simTaktZusatz();
            Sleep(10);
        }
    }

    void Runde() {
        BetriebsartDurchlauf();
        Sleep(10);
    }

    // Rounds of the operating-mode thread with the configuration thread's
    // step every 100 ms, `ms` simulated milliseconds or until `fertig` holds.
    template <typename F>
    bool Laufen(F fertig, int ms) {
        for (int i = 0; i < ms / 10; ++i) {
            if (fertig()) return true;
            if (i % 10 == 0) KonfigurationSpeichernSchritt();
            Runde();
        }
        return fertig();
    }

    std::string Pfad(const char* panelPfad) const { return LinuxPfad(panelPfad); }
};
