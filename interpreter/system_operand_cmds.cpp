// The program commands over the system operands: wait for a System-Merker set
// or cleared (465, 466), copy a System-R-Register or System-N-Register into a
// register (324, 227). The N form restarts the millisecond counter and the
// three 10-ms up-counters it has read, so that a program measures times from
// its own read; the read operations themselves never touch a counter.
#include "core/cycle_counters.h"
#include "core/errors.h"
#include "interpreter/system_operands.h"
#include "interpreter/executors.h"
#include "interpreter/flow.h"
#include "interpreter/operands.h"
#include "platform/shared.h"
#include "programs/compiler.h"
#include "programs/opcodes.h"

namespace {

int32_t Laenge(const uint16_t* b) { return b[BEFEHL_LAENGE_WORT]; }

// 1 when the marker of word 3 has the wanted value; unassigned: 532 and -1.
int32_t SystemMerkerVergleichen(const uint16_t* b, uint8_t gewuenscht) {
    uint8_t wert = 0;
    if (LeseSystemMerker(1, b[3], &wert) != 0) {
        SetzeAblaufFehler(FEHLER_WERT_AUSSERHALB_BEREICH, -1);
        return 0;
    }
    return wert == gewuenscht ? Laenge(b) : 0;
}

// G21/G22 read the System-Merker the way the logic commands do.
int SystemMerkerFuerSprung(int32_t nummer) { return LeseSystemMerkerBefehl(nummer); }

}  // namespace

int32_t WarteAufSystemMerkerGesetzt(const uint16_t* b) { return SystemMerkerVergleichen(b, 1); }
int32_t WarteAufSystemMerkerGeloescht(const uint16_t* b) { return SystemMerkerVergleichen(b, 0); }

int32_t LeseSystemRRegisterBefehl(const uint16_t* b) {
    float* ziel = HoleRRegister(static_cast<int16_t>(b[3]));
    if (ziel == nullptr) return 0;
    float wert = 0.0f;
    LeseSystemRRegister(b[4], &wert);
    Speichere(*ziel, wert);
    return Laenge(b);
}

int32_t LeseSystemNRegisterBefehl(const uint16_t* b) {
    int32_t* ziel = HoleNRegister(static_cast<int16_t>(b[3]));
    if (ziel == nullptr) return 0;
    uint32_t wert = 0;
    LeseSystemNRegister(b[4], &wert);
    Speichere(*ziel, static_cast<int32_t>(wert));
    switch (b[4]) {
        case 2: ZyklusZaehler.Millisekundenzaehler = 0; break;
        case 14: ZyklusZaehler.lZaehler10ms1 = 0; break;
        case 15: ZyklusZaehler.lZaehler10ms2 = 0; break;
        case 16: ZyklusZaehler.lZaehler10ms3 = 0; break;
        default: break;
    }
    return Laenge(b);
}

void RegistriereSystemOperandenBefehle() {
    BefehlRegistrieren(OP_N_SYSTEM_REGISTER, LeseSystemNRegisterBefehl);
    BefehlRegistrieren(OP_R_SYSTEM_REGISTER, LeseSystemRRegisterBefehl);
    BefehlRegistrieren(OP_SM_WARTE_GESETZT, WarteAufSystemMerkerGesetzt);
    BefehlRegistrieren(OP_SM_WARTE_GELOESCHT, WarteAufSystemMerkerGeloescht);
    pSystemMerkerLesen = SystemMerkerFuerSprung;
}
