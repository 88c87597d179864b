// The automatic file thread for the tests: started once per test program (it
// runs for ever, as at the controller's start), and every slot's file closed
// and its block emptied before a test.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "interpreter/file_cmds.h"
#include "interpreter/sequence.h"
#include "platform/platform.h"

// Waits up to 60 s for the file thread; a thread that never gets there fails
// the test instead of hanging the test program.
template <typename F>
bool DateiThreadAbwarten(F bedingung) {
    const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!bedingung()) {
        if (std::chrono::steady_clock::now() > ende) {
            ADD_FAILURE() << "the automatic file thread did not answer within 60 s";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

inline void DateiThreadBereit() {
    static tThread* erzeuger = [] {
        // The creator thread first puts every block into its initial state
        // (the last slot's index last): wait for that before any request.
        atAblauf[ANZAHL_ABLAEUFE - 1].Datei.lAblaufIndex = -1;
        tThread* t = ThreadErzeugenAngehalten(ThreadCreateAutomatikFileThread, nullptr, "tvx-autofile");
        ThreadFortsetzen(t);
        DateiThreadAbwarten([] { return atAblauf[ANZAHL_ABLAEUFE - 1].Datei.lAblaufIndex.load() == ANZAHL_ABLAEUFE - 1; });
        return t;
    }();
    (void)erzeuger;
    for (tAblauf& s : atAblauf) {
        tAutomatikFile& d = s.Datei;
        if (d.bWorkerLaeuft.load() != 0) {
            d.bSchliessen = 1;
            AutomatikFileWecken(d.lAblaufIndex.load());
            DateiThreadAbwarten([&d] { return d.bSchliessen.load() == 0 && d.bAktionInBearbeitung.load() == 0; });
        }
        d.bFileIstGeoeffnet = 0;
        d.bSchreibeHuellkurve1 = 0;
        d.bSchreibeHuellkurve2 = 0;
    }
    AutomatikFileDatenLoeschen();
}

// Whether the slot's 10-ms countdown may run in a test step: time passes for
// the program only while its worker has nothing to do (or none runs nor is asked for), so
// a time-out never comes from a worker that the machine merely ran slowly.
inline bool DateiZeitLaeuft(const tAutomatikFile& d) {
    // A worker asked for and not yet started by the creator thread, or
    // created but not yet running (the creator clears its request first).
    if (d.bWorkerLaeuft.load() == 0) return d.bWorkerStarten.load() == 0 && d.hWorkerThread.load() == nullptr;
    for (const std::atomic<uint8_t>* f : {&d.bErstellen, &d.bAnhaengen, &d.bLesen, &d.bSchliessen, &d.bSchreibeString,
                                          &d.bSchreibeZeile, &d.bSchreibeHuellkurve1, &d.bSchreibeHuellkurve2,
                                          &d.bKopieren, &d.bAktionInBearbeitung}) {
        if (f->load() != 0) return false;
    }
    return true;
}

// Steps slot 0 until `fertig` holds: one interpreter step, and every tenth
// step 10 ms of the slot's countdown while DateiZeitLaeuft; the worker works
// in real time meanwhile. Gives up after 60 s of real time.
template <typename F, typename S>
bool DateiSchritteBis(F fertig, S schritt) {
    const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int i = 0; !fertig(); ++i) {
        if (std::chrono::steady_clock::now() > ende) return false;
        schritt();
        if (i % 10 == 9 && DateiZeitLaeuft(atAblauf[0].Datei)) atAblauf[0].lZaehler10ms.fetch_sub(1);
        if (!DateiZeitLaeuft(atAblauf[0].Datei)) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return true;
}
