// The automatic file thread for the tests: started once per test program (it
// runs for ever, as at the controller's start), and every slot's file closed
// and its block emptied before a test.
#pragma once
#include <chrono>
#include <thread>

#include "interpreter/file_cmds.h"
#include "interpreter/sequence.h"
#include "platform/platform.h"

inline void DateiThreadBereit() {
    static tThread* erzeuger = [] {
        tThread* t = ThreadErzeugenAngehalten(ThreadCreateAutomatikFileThread, nullptr, "tvx-autofile");
        ThreadFortsetzen(t);
        return t;
    }();
    (void)erzeuger;
    for (tAblauf& s : atAblauf) {
        tAutomatikFile& d = s.Datei;
        if (d.bWorkerLaeuft.load() != 0) {
            d.bSchliessen = 1;
            while (d.bSchliessen.load() != 0 || d.bAktionInBearbeitung.load() != 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        }
        d.bFileIstGeoeffnet = 0;
        d.bSchreibeHuellkurve1 = 0;
        d.bSchreibeHuellkurve2 = 0;
    }
    AutomatikFileDatenLoeschen();
}
