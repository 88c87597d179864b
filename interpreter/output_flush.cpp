#include "interpreter/output_flush.h"

#include <mutex>

#include "axes/axis_record.h"
#include "can/node_record.h"
#include "can/pdo.h"
#include "core/config.h"
#include "core/process_image.h"
#include "drives/cia402/modules.h"
#include "platform/shared.h"
#include "platform/mutex.h"

namespace {

// The flush runs in the control cycle and, in the PC-tool manual mode, in the
// operating-mode thread; one pass at a time keeps the RPDOs of a node in order.
PrioMutex FlushSperre;

// Takes the flag of group g; a sender that could not queue its frame gives it
// back. A write after the take sets the flag again, so no change is lost even
// when it lands while the frame is being built.
template <typename Sender>
void GruppeSenden(int gruppe, Sender sender) {
    if (AusgangGeaendert[gruppe].load() == 0) return;
    if (AusgangGeaendert[gruppe].exchange(0) == 0) return;
    if (sender() != 0) AusgangGeaendert[gruppe].store(1);
}

// Drive types whose module sends the outputs itself once asked (kinoTAR S2).
bool AntriebSendetSelbst(int32_t typ) {
    switch (typ) {
        case 17: case 18: case 19: case 20: case 21: case 24: case 25: case 27: case 28: case 29: case 33:
            return true;
        default:
            return false;
    }
}

void AchsAusgaengeSenden() {
    uint32_t achsen = Lade(Systemkonfiguration.lAnzahlAchsen);
    if (achsen > static_cast<uint32_t>(ANZAHL_ACHS_RECORDS)) achsen = ANZAHL_ACHS_RECORDS;
    for (uint32_t a = 0; a < achsen; ++a) {
        const int gruppe = AUSGANGS_GRUPPE_ACHSE + static_cast<int>(a);
        if (AusgangGeaendert[gruppe].load() == 0) continue;
        const int32_t typ = atA[a].lAntriebstyp.load();
        if (AntriebSendetSelbst(typ)) {
            // The module picks the request up in its next step and reads the
            // words then.
            AusgangGeaendert[gruppe].store(0);
            atA[a].bDigitaleAusgaengeSenden.store(1);
        } else if (typ == 22) {
            GruppeSenden(gruppe, [a] { return EPOS_SendeDigitaleAusgaenge(a); });
        }
        // Any other type has no output transfer: the flag stays.
    }
}

void IoModulAusgaengeSenden() {
    using RpdoSender = int (*)(uint32_t);
    constexpr RpdoSender RPDO[4] = {CanSendeRxPdo1Knoten, CanSendeRxPdo2Knoten, CanSendeRxPdo3Knoten,
                                    CanSendeRxPdo4Knoten};
    for (uint32_t k = 0; k < 16; ++k) {
        const uint32_t knoten = 16 + k;
        if (Lade(atMCSD[knoten].wGeraeteProfilNummer) != 401) continue;
        for (uint32_t g = 0; g < 4; ++g) {
            GruppeSenden(static_cast<int>(4 * k + g), [&] { return RPDO[g](knoten); });
        }
    }
    if (atMCSD[KNOTEN_INDEX_SICHERHEITSRELAIS].lType.load() == 10) {
        using PnozSender = int (*)();
        constexpr PnozSender PNOZ[4] = {CanSendePnozRxPdo1, CanSendePnozRxPdo2, CanSendePnozRxPdo3,
                                        CanSendePnozRxPdo4};
        for (int g = 0; g < 4; ++g) GruppeSenden(AUSGANGS_GRUPPE_SICHERHEITSRELAIS + g, PNOZ[g]);
    }
}

void AnalogAusgaengeSenden() {
    // Taken like a group flag: a writer that flags a module after this point
    // also sets the request again.
    if (bAnalogAusgangSenden.load() == 0) return;
    if (bAnalogAusgangSenden.exchange(0) == 0) return;
    bool alleGesendet = true;
    for (int i = 0; i < ANZAHL_ANALOG_MODULE; ++i) {
        if (AnalogAusgangGeaendert[i].exchange(0) == 0) continue;
        if (CanSendeAnalogAusgaenge(atMCSD[16 + i]) != 0) {
            AnalogAusgangGeaendert[i].store(1);
            alleGesendet = false;
        }
    }
    if (!alleGesendet) bAnalogAusgangSenden.store(1);
}

}  // namespace

void AusgaengeAnModuleSenden() {
    if (Lade(Systemkonfiguration.bCanProzessdaten) == 0) return;
    std::unique_lock<PrioMutex> sperre(FlushSperre, std::try_to_lock);
    if (!sperre.owns_lock()) return;
    AchsAusgaengeSenden();
    IoModulAusgaengeSenden();
    AnalogAusgaengeSenden();
}
