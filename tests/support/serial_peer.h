// Test support for the serial ports: pseudo-terminals stand in for the four
// ports (the test holds the peer ends), and the test backend injects line
// errors. The ports are closed and the backend restored afterwards.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "channels/serial.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/main_window.h"
#include "platform/serial.h"
#include "platform/shared.h"

class SeriellePtys {
public:
    tSeriellTestBackend backend;
    int32_t peer[SER_PORTS] = {-1, -1, -1, -1};
    std::string geraet[SER_PORTS];

    // Ports in `vorhanden` (bit p for port p) get a pseudo-terminal; the
    // others have no device. Port names follow Speichermedium 0.
    void Anlegen(unsigned vorhanden = 0xF) {
        SerielleSchnittstellenSchliessen();
        SeriellBackendSetzen(&backend);
        Speichermedium.store(0);
        for (int n = 0; n <= 8; ++n) unsetenv(("TVX_COM" + std::to_string(n)).c_str());
        for (int p = 0; p < SER_PORTS; ++p) {
            if ((vorhanden & (1u << p)) == 0) continue;
            char name[128];
            ASSERT_TRUE(SeriellPtyOeffnen(name, sizeof name, &peer[p]));
            geraet[p] = name;
            const std::string var = std::string("TVX_") + std::string(SeriellerPortName(p), 4);
            setenv(var.c_str(), name, 1);
        }
        tComPortEinstellungen& com = Systemkonfiguration.ComPortEinstellungen;
        for (int p = 0; p < SER_PORTS; ++p) {
            Speichere(com.lComTyp[p], 0);
            Speichere(com.lComStatus[p], 0);
            Speichere(com.lComBelegt[p], 0);
            Speichere(com.lComBaudCode[p], 6);
            Speichere(com.lComFormatCode[p], 1);
            Speichere(com.lComHandshake[p], 0);
        }
        Fehlernummer.store(0);
    }

    void Abbauen() {
        SerielleSchnittstellenSchliessen();
        SeriellBackendSetzen(nullptr);
        for (int p = 0; p < SER_PORTS; ++p) {
            SeriellPtySchliessen(peer[p]);
            peer[p] = -1;
        }
        for (int n = 0; n <= 8; ++n) unsetenv(("TVX_COM" + std::to_string(n)).c_str());
        Fehlernummer.store(0);
    }

    void Senden(int port, const std::string& text) {
        ASSERT_TRUE(SeriellPtySchreiben(peer[port], text.data(), static_cast<uint32_t>(text.size())));
    }

    // What the peer of `port` receives until `anzahl` bytes have come (or
    // nothing more comes for a while).
    std::string Empfangen(int port, size_t anzahl) {
        std::string s;
        char puffer[256];
        while (s.size() < anzahl) {
            const int32_t n = SeriellPtyLesen(peer[port], puffer, sizeof puffer, 2000);
            if (n <= 0) break;
            s.append(puffer, static_cast<size_t>(n));
        }
        return s;
    }
    // Whatever has arrived at the peer without waiting for more.
    std::string Vorhanden(int port) {
        std::string s;
        char puffer[256];
        for (;;) {
            const int32_t n = SeriellPtyLesen(peer[port], puffer, sizeof puffer, 50);
            if (n <= 0) return s;
            s.append(puffer, static_cast<size_t>(n));
        }
    }
};

// Waits until `bedingung` holds (the reader threads work on their own); false
// when it never does.
template <typename F>
bool Abwarten(F bedingung) {
    for (int i = 0; i < 5000; ++i) {
        if (bedingung()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return bedingung();
}
