// The clean end of the program, step by step (see program_end.h).
#include "runtime/program_end.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "axes/axis_record.h"
#include "axes/axis_requests.h"
#include "core/config.h"
#include "core/cycle_counters.h"
#include "modbus/servers.h"
#include "platform/cp3api.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "service/pc_server.h"

namespace {

constexpr uint32_t WARTE_SCHRITT_MS = 5;

// Waits until `fertig` holds or `grenzeMs` of the cycle's 10-ms counter have
// passed; should that counter not move (the cycle stalled), the count of
// waits bounds it as well. Returns fertig().
template <typename F>
bool WartenBis(F fertig, int32_t grenzeMs) {
    const uint32_t start = ZyklusZaehler.lZaehler10ms.load();
    const uint32_t grenze10ms = static_cast<uint32_t>(std::max(grenzeMs, 0)) / 10;
    const uint32_t maxRunden = 2 * static_cast<uint32_t>(std::max(grenzeMs, 0)) / WARTE_SCHRITT_MS;
    for (uint32_t runde = 0; !fertig(); ++runde) {
        if (ZyklusZaehler.lZaehler10ms.load() - start >= grenze10ms || runde >= maxRunden) return fertig();
        Sleep(WARTE_SCHRITT_MS);
    }
    return true;
}

int AchsZahl() { return std::min<int>(AnzahlKonfigurierteAchsen(), ANZAHL_ACHS_RECORDS); }

}  // namespace

void ProgrammEndeServerSchliessen(int32_t grenzeMs) {
    // Every gate is closed before any is waited for: no server answers a
    // request taken after the end began, whichever server it came to.
    ModbusServerTorSchliessen();
    PcServerTorSchliessen();
    // Then one wait for the requests under way in all of them, within one
    // bound on the monotonic clock.
    const int64_t frist = MonotonNs() + static_cast<int64_t>(std::max(grenzeMs, 0)) * 1000000;
    ModbusServerAnfragenAbwarten(grenzeMs);
    PcServerAnfrageAbwarten(static_cast<int32_t>(std::max<int64_t>(0, (frist - MonotonNs()) / 1000000)));
    // Then the listeners and the connections are shut down: a request still
    // under way past the bound cannot send its reply.
    ModbusServerBeenden();
    PcServerBeenden();
}

bool ProgrammEndeAchsenAbschalten(int32_t stopGrenzeMs, int32_t ausGrenzeMs) {
    const int n = AchsZahl();
    AchsenAmEndeSperren();
    // As the end of the automatic: a stop on every axis first (a moving axis
    // takes no switch-off), then the switch-off.
    AchsenSetzeStopAnforderung(n, 1);
    const bool stehen = WartenBis([n] { return AchsenAlleStehen(n) != 0; }, stopGrenzeMs);
    // Then the switch-off, whether every stop has ended or not: an axis still
    // stopping takes it as soon as it stands.
    AchsenAmEndeAusschalten();
    const bool aus = WartenBis([] { return AchsenAlleAus() != 0; }, ausGrenzeMs);
    if (!aus) {
        char zeile[160];
        std::snprintf(zeile, sizeof zeile, "TORVEX: not every drive was switched off within %d s of the end\n",
                      static_cast<int>((stopGrenzeMs + ausGrenzeMs + 999) / 1000));
        FehlerzeileOhneWarten(zeile);
    }
    return stehen && aus;
}

void ProgrammEndeSichern() {
    // A save under way is waited for; then a configuration change still
    // waiting for its deferred save is saved now, and one whose save is
    // failing is tried once more. When that fails, or has not landed within
    // its bound (a stalled disk), the changes since the last save that
    // landed are lost, and the operator is told so (the exit itself is no
    // failure).
    const int fehler = KonfigurationAmEndeSpeichern();
    char zeile[400];
    zeile[0] = '\0';
    if (fehler == KONFIGURATION_ENDE_ZEIT_UM) {
        std::snprintf(zeile, sizeof zeile,
                      "TORVEX: %s has not been written within %d s; the configuration changes since the last save "
                      "are lost\n",
                      KONFIGURATIONS_DATEINAME, KONFIGURATION_ENDE_GRENZE_MS / 1000);
    } else if (fehler != 0) {
        std::snprintf(zeile, sizeof zeile,
                      "TORVEX: %s cannot be written: %s; the configuration changes since the last save are lost\n",
                      KONFIGURATIONS_DATEINAME, std::strerror(fehler));
    }
    // Said without waiting: a terminal whose output is stopped must not hold
    // the end.
    FehlerzeileOhneWarten(zeile);
    // The battery-backed area is written back once more and the disk copy is
    // the only one (or, where that copy does not land within its bound, the
    // live copy stays for the next start).
    Cp3Beenden();
}

void ProgrammEndeSchritte() {
    ProgrammEndeServerSchliessen();
    ProgrammEndeAchsenAbschalten();
    ProgrammEndeSichern();
}
