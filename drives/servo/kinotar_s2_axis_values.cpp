// kinoTAR S2 module: axis values (node state 54) and program access to
// single drive objects (node states 53, 56 and 57).
#include "drives/servo/kinotar_s2.h"

#include <cmath>
#include <cstring>

#include "axes/axis_record.h"
#include "axes/axis_services.h"
#include "can/node_record.h"
#include "can/sdo.h"
#include "can/supervision.h"
#include "can/transmit.h"
#include "core/config.h"
#include "core/cycle_counters.h"
#include "core/errors.h"
#include "core/history.h"
#include "core/main_window.h"
#include "core/operating_state.h"
#include "core/process_image.h"
#include "drives/cia402/frame.h"
#include "drives/servo/kinotar_s2_intern.h"
#include "drives/servo/kinotar_s2_parameter.h"
#include "drives/servo/kinotar_s2_units.h"
#include "drives/servo/modules.h"
#include "platform/shared.h"

namespace kinotars2 {

namespace {

// CommObj number written to COMMOBJ_AUSWAHL before the measured position is read back through
// COMMOBJ_LESEN.
constexpr uint32_t COMMOBJ_MESSPOSITION = 168;
// Program indexes at or above this base name a CommObj (index minus base) instead of a drive
// object; 0x8000 + 168, for example, selects CommObj 168.
constexpr int32_t PARAMETER_COMMOBJ_BASIS = 0x8000;
constexpr int32_t PARAMETER_SYNCHRONLAGE = 0x202F;

// The common error paths of the program states; the request byte is cleared
// on every outcome.
bool ProgrammWarten(tMCSD& k, std::atomic<uint8_t>& anforderung) {
    // r starts as SDO_WARTEN, so a transfer that is still pending leaves the request byte set; on
    // success the caller clears it.
    int r = SDO_WARTEN;
    if (WarteOk(k, &r)) return true;
    if (r != SDO_WARTEN) anforderung = 0;
    return false;
}

}  // namespace

// ---- axis values (state 54) and their lists ----

void AchswerteSenden(tMCSD& k) {
    // Each call continues the list, and the state is left through Zurueck only once
    // EigeneListeSenden reports the list as finished.
    if (EigeneListeSenden(k, true)) Zurueck(k);
}

// ---- program access (states 53, 56, 57) ----

void Messposition(tMCSD& k, AchsData& a) {
    // Substeps: 0 selects CommObj 168, 1 waits and reads it, 2 waits and converts the answer; any
    // other substep restarts at 0.
    switch (Sub(k)) {
        case 0:
            if (Schreiben(k, COMMOBJ_AUSWAHL, 0, COMMOBJ_MESSPOSITION, 4)) SubSetzen(k, 1);
            return;
        case 1:
            if (WarteOk(k) && Lesen(k, COMMOBJ_LESEN, 0)) SubSetzen(k, 2);
            return;
        case 2:
            if (!WarteOk(k)) return;
            a.lMessposition = kinoTARS2_Messposition(k.acSDOAntwort + 4, a.lInkrementeProUmdrehung.load());
            a.bKVLHoleMessposition = 0;
            Zurueck(k);
            return;
        default:
            SubSetzen(k, 0);
            return;
    }
}

void ProgrammSchreiben(tMCSD& k, AchsData& a) {
    if (Sub(k) == 0) {
        const int32_t index = a.lParameterIndex.load();
        const int32_t wert = a.lParameterWert.load();
        // Writing this index also sets the sync flags: 0 makes targets absolute and asks for the
        // sync position to be refreshed, any other value makes targets relative and marks the sync
        // position invalid.
        if (index == PARAMETER_SYNCHRONLAGE) {
            if (wert == 0) {
                a.bKVLZielRelativZurSynchronlage = 0;
                a.bKVLAktualisiereSynchronlage = 1;
            } else {
                a.bKVLZielRelativZurSynchronlage = 1;
                a.bKVLSynchronlageGueltig = 0;
            }
        }
        uint8_t groesse = a.bParameterGroesse.load();
        // A size of 0 or above 4 is sent as a 4-byte write.
        if (groesse < 1 || groesse > 4) groesse = 4;
        if (Schreiben(k, static_cast<uint16_t>(index), a.bParameterSubIndex.load(), static_cast<uint32_t>(wert), groesse))
            SubSetzen(k, 1);
        return;
    }
    if (Sub(k) != 1) {
        SubSetzen(k, 0);
        return;
    }
    // On an SDO failure ProgrammWarten has already cleared the request; the node state is not left
    // here.
    if (!ProgrammWarten(k, a.bKVLSendeParameter)) return;
    a.bKVLSendeParameter = 0;
    Zurueck(k);
}

void ProgrammLesen(tMCSD& k, AchsData& a) {
    const int32_t index = a.lParameterIndex.load();
    switch (Sub(k)) {
        case 0:
            if (index < PARAMETER_COMMOBJ_BASIS) {
                if (Lesen(k, static_cast<uint16_t>(index), a.bParameterSubIndex.load())) SubSetzen(k, 1);
            } else if (Schreiben(k, COMMOBJ_AUSWAHL, 0, static_cast<uint32_t>(index - PARAMETER_COMMOBJ_BASIS), 4)) {
                SubSetzen(k, 2);
            }
            return;
        case 1:
        case 3:
            if (!ProgrammWarten(k, a.bKVLHoleParameter)) return;
            // Substep 1 is a direct object read, decoded with the requested size; substep 3 is a
            // CommObj read, always decoded as 4 bytes.
            a.lParameterWert = kinoTARS2_ParameterWert(k.acSDOAntwort + 4, Sub(k) == 1 ? a.bParameterGroesse.load() : 4);
            a.bKVLHoleParameter = 0;
            Zurueck(k);
            return;
        case 2:
            // Substep 2 waits for the CommObj selection write to finish before it starts the read.
            if (ProgrammWarten(k, a.bKVLHoleParameter) && Lesen(k, COMMOBJ_LESEN, 0)) SubSetzen(k, 3);
            return;
        default:
            SubSetzen(k, 0);
            return;
    }
}

}  // namespace kinotars2

int32_t kinoTARS2_Messposition(const uint8_t b[4], int32_t geberInkremente) {
    int64_t h = static_cast<int16_t>(static_cast<uint16_t>(b[2] | b[3] << 8));
    int64_t f = static_cast<uint16_t>(b[0] | b[1] << 8);
    // A negative integer part is moved one revolution up so that both parts share its sign and the
    // division truncates the whole value toward zero: h=-1, f=1, g=4096 becomes h=0, f=-65535,
    // giving -4095 instead of -4096.
    if (h < 0) {
        h += 1;
        f -= 65536;
    }
    const int64_t g = geberInkremente;
    // The sum is taken modulo 2^32 and then reinterpreted as signed.
    const uint32_t summe = static_cast<uint32_t>(h * g) + static_cast<uint32_t>((f * g) / 65536);
    return static_cast<int32_t>(summe);
}

int32_t kinoTARS2_ParameterWert(const uint8_t b[4], uint8_t groesse) {
    // Size 1 and size 3 are zero-extended, size 2 is sign-extended from 16 bits, and any other
    // size is read as 4 bytes, little-endian.
    switch (groesse) {
        case 1: return b[0];
        case 2: return static_cast<int16_t>(static_cast<uint16_t>(b[0] | b[1] << 8));
        case 3: return static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16);
        default:
            return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                        static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    }
}
