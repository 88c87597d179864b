// kinoTAR S2 process data: the RPDO1 sender, the receive parsers of the EMCY
// and TPDO1..TPDO4 frames and the SYNC-answer check.
#include <cstdint>

#include "axes/axis_record.h"
#include "can/node_record.h"
#include "core/cycle_counters.h"
#include "core/process_image.h"
#include "drives/cia402/frame.h"
#include "drives/servo/kinotar_s2.h"
#include "drives/servo/kinotar_s2_intern.h"
#include "drives/servo/modules.h"
#include "drives/servo/parsers.h"

namespace {

// Base COB-ID of RPDO1; it is passed with the node index to AntriebRpdoSenden.
constexpr uint16_t COB_RPDO1 = 0x200;
constexpr int EINGANG_WORT_ACHSEN = 256;  // first input word of the drives' slices

// Little-endian: b[0] is the lowest byte. For example, bytes 10 00 00 80 give 0x80000010, which is
// a negative int32.
int32_t Lese32(const uint8_t* b) {
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}
// Little-endian 16-bit value, sign-extended. For example, FF FF gives -1 and 00 80 gives -32768.
int32_t Lese16MitVorzeichen(const uint8_t* b) {
    return static_cast<int16_t>(static_cast<uint16_t>(b[0] | b[1] << 8));
}

// Byte n (0..7) of the axis's 8-byte slice of the input image.
void EingangsByteSetzen(uint32_t achse, int n, uint8_t wert) {
    // Each axis owns four 16-bit words from word 256 on. For example, axis 2, byte 5 gives word
    // 256 + 8 + 2 = 266, and an odd n selects its high byte.
    std::atomic<uint16_t>& wort = Eingaenge[EINGANG_WORT_ACHSEN + 4 * static_cast<int>(achse) + n / 2];
    const uint16_t alt = wort.load();
    // Even n replaces the low byte and odd n the high byte; the other byte of the word keeps its
    // old value.
    wort = (n % 2 == 0) ? static_cast<uint16_t>((alt & 0xFF00) | wert)
                        : static_cast<uint16_t>((alt & 0x00FF) | static_cast<uint16_t>(wert) << 8);
}

}  // namespace

// RPDO1 layout: bytes 0..3 are the target position little-endian, bytes 4..5 the control word,
// byte 6 the mode. With the relative flag, the difference is taken in 64 bits before the cut. For
// example, a target of 100 and a Synchronlage of 250 send -150, which is 6A FF FF FF.
void kinoTARS2_RPDO1Daten(const AchsData& a, uint16_t controlwort, uint8_t modus, uint8_t d[7]) {
    int64_t ziel = a.lKVLZielPosition.load();
    if (a.bKVLZielRelativZurSynchronlage.load() != 0) ziel -= a.lSynchronlage.load();
    const uint32_t z = static_cast<uint32_t>(static_cast<int32_t>(ziel));  // wraps as the drive's i32 does
    d[0] = static_cast<uint8_t>(z);
    d[1] = static_cast<uint8_t>(z >> 8);
    d[2] = static_cast<uint8_t>(z >> 16);
    d[3] = static_cast<uint8_t>(z >> 24);
    d[4] = static_cast<uint8_t>(controlwort);
    d[5] = static_cast<uint8_t>(controlwort >> 8);
    d[6] = modus;
}

int kinoTARS2_SendeRPDO1(AchsData& a, uint16_t controlwort, uint8_t modus) {
    // The control word is recorded even when nothing is sent because the node index is negative;
    // that case returns 1, otherwise the result of AntriebRpdoSenden is returned.
    a.lKVLControlwort = controlwort;
    uint8_t d[7];
    kinoTARS2_RPDO1Daten(a, controlwort, modus, d);
    const int32_t knoten = a.lKnotenIndex;
    if (knoten < 0) return 1;
    return AntriebRpdoSenden(static_cast<uint32_t>(knoten), COB_RPDO1, d, 7);
}

void kinoTARS2_EmergencyEmpfangen(uint32_t achse, const tCanEmpfangsTelegramm* t) {
    AchsData* a = AntriebAchseVonIndex(achse);
    if (a == nullptr || t == nullptr) return;
    // The drive restarts during a parameter transfer; its EMCY frames then mean nothing.
    if (atMCSD[achse].lAktionUndKommunikationStatus.load() == KT_PARAMETER_MIT_RESTART) return;
    AntriebEmcyEmpfangen(*a, *t);
}

void kinoTARS2_TPDO1Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* t) {
    AchsData* a = AntriebAchseVonIndex(achse);
    if (a == nullptr || t == nullptr) return;
    const uint8_t* d = t->acDaten;
    // TPDO1 byte 0 bit 3 is the fault bit, d[1] bits 2 and 5 are status-word bits 10 and 13, and
    // d[2] carries the limit switches and the interlock. Only bytes 2 and 5 reach the input slice,
    // and byte 6 is the mode of operation.
    a->sKVLStatus = static_cast<uint16_t>(d[0] | d[1] << 8);
    a->bKVLFehler = d[0] & 0x08;
    a->bKVLInPosition = d[1] & 0x04;
    a->bKVLSchleppfehler = d[1] & 0x20;
    a->bKVLEndschalterNegativ = d[2] & 0x01;
    a->bKVLEndschalterPositiv = d[2] & 0x02;
    a->bKVLInterlock = d[2] & 0x08;
    EingangsByteSetzen(achse, 1, d[2]);
    EingangsByteSetzen(achse, 0, d[5]);
    a->bKVLModesOfOperation = d[6];
}

void kinoTARS2_TPDO2Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* t) {
    AchsData* a = AntriebAchseVonIndex(achse);
    if (a == nullptr || t == nullptr) return;
    const uint8_t* d = t->acDaten;
    a->lKVLIstPosition = Lese32(d);
    // A fresh actual position resets the counter that kinoTARS2_PruefeSyncAntwort raises, so
    // regular TPDO2 frames keep the SYNC timeout away.
    a->cKVLSyncZaehler = 0;
    a->bKVLNeueIstPosition = 1;
    a->bKVLAntriebReferenziert = d[4] & 0x01;
    a->bKVLEndstufeFreigegeben = d[4] & 0x02;
    a->bKVLReglerfreigabeMoeglich = d[4] & 0x04;
    EingangsByteSetzen(achse, 2, d[4]);
    EingangsByteSetzen(achse, 3, d[5]);
    EingangsByteSetzen(achse, 4, d[6]);
}

void kinoTARS2_TPDO3Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* t) {
    AchsData* a = AntriebAchseVonIndex(achse);
    if (a == nullptr || t == nullptr) return;
    const uint8_t* d = t->acDaten;
    // Only the low 12 bits count. 688 and 689 latch their flags, and nothing here clears them.
    const uint16_t meldung = static_cast<uint16_t>((d[0] | d[1] << 8) & 0x0FFF);
    if (meldung == 688) a->bSperreCode688 = 1;
    if (meldung == 689) a->bSperreCode689 = 1;
    EingangsByteSetzen(achse, 5, d[2]);
    EingangsByteSetzen(achse, 6, d[3]);
    EingangsByteSetzen(achse, 7, d[4]);
}

void kinoTARS2_TPDO4Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* t) {
    AchsData* a = AntriebAchseVonIndex(achse);
    if (a == nullptr || t == nullptr) return;
    const uint8_t* d = t->acDaten;
    // TPDO4 also updates the actual position, but unlike TPDO2 it neither resets the SYNC counter
    // nor sets bKVLNeueIstPosition.
    a->lKVLIstPosition = Lese32(d);
    a->AnalogInput0 = Lese16MitVorzeichen(d + 4);
    a->TorqueActualValue = Lese16MitVorzeichen(d + 6);
    a->bTPDO4Empfangen = 1;
}

int32_t kinoTARS2_PruefeSyncAntwort(tMCSD& k, int achse) {
    AchsData* a = AntriebAchseVonIndex(static_cast<uint32_t>(achse));
    if (a == nullptr) return 0;
    // The counter starts from 0 after a TPDO2. The third call without one reaches 3 and runs the
    // check, and resetting it to 1 makes every second call after that check again, so the int8
    // never wraps.
    const int8_t zaehler = static_cast<int8_t>(a->cKVLSyncZaehler.load() + 1);
    a->cKVLSyncZaehler = zaehler;
    if (zaehler < 3) return 0;
    const int32_t zustand = k.lAktionUndKommunikationStatus.load();
    a->cKVLSyncZaehler = 1;
    // A node whose configuration failed is not operational and sends no
    // TPDOs: its error stands.
    if (kinotars2::WartetNachKonfigurationsfehler(k)) return 0;
    // Only an axis above ANTW_ACHSE_VORHANDEN whose node is not already in a timeout, a restart or
    // a parameter error is flagged. The current state is saved so it can be resumed, and the cycle
    // tick records when the timeout was seen.
    if (a->lStatus.load() > ANTW_ACHSE_VORHANDEN && zustand != KT_SYNC_TIMEOUT &&
        zustand != KT_PARAMETER_MIT_RESTART && zustand != KT_PARAMETER_FEHLER) {
        a->bKVLSyncTimeout = 1;
        a->lTimeBeiSyncMessageErkannt = ZyklusZaehler.lZyklusTick.load();
        k.lAktionUndKommunikationStatusGespeichert = zustand;
        k.lAktionUndKommunikationStatus = KT_SYNC_TIMEOUT_ERKANNT;
    }
    return 0;
}
