// LinMot command interface of the E1100 and B1100 modules: the three RPDO
// senders (controlword, motion command in RPDO2 and RPDO3), the TPDO1, TPDO2
// and EMCY parsers, the SYNC-answer check and the position take-over hooks.
#include "drives/servo/linmot.h"

#include <cstdint>

#include "axes/axis_record.h"
#include "can/node_record.h"
#include "can/sdo.h"
#include "drives/cia402/frame.h"
#include "drives/servo/modules.h"
#include "drives/servo/parsers.h"

namespace {

// Parses TPDO1 for both modules. Bytes 0-1 are the little-endian status word, and its high byte
// also yields the flags in position (0x04), homed (0x08) and running (0x20). Byte 3 is the main
// state, bytes 4-5 the error code and bytes 6-7 the warnings.
void Tpdo1(uint32_t index, const tCanEmpfangsTelegramm* t) {
    AchsData* a = AntriebAchseVonIndex(index);
    if (a == nullptr || t == nullptr) return;
    const uint8_t* d = t->acDaten;
    // Each TPDO1 or TPDO2 zeroes the SYNC-answer counter, so SyncPruefen flags a time-out only
    // after three of its calls with no such frame in between.
    a->cKVLSyncZaehler = 0;
    a->sKVLStatus = static_cast<uint16_t>(d[0] | d[1] << 8);
    a->bKVLInPosition = static_cast<uint8_t>(d[1] & 0x04);
    a->bKVLLaeuft = static_cast<uint8_t>(d[1] & 0x20);
    a->bKVLReferenziert = static_cast<uint8_t>(d[1] & 0x08);
    a->bKVLAntriebReferenziert = static_cast<uint8_t>(d[1] & 0x08);
    a->bKVLZusatzStatus = d[2];
    // The low four bits of byte 2 echo the motion-command counter, which the RPDO2 and RPDO3
    // senders put into their byte 0 with the same mask.
    a->cKVLFahrbefehlEcho = static_cast<uint8_t>(d[2] & 0x0F);
    a->cKVLHauptzustand = d[3];
    a->cErrorcode = static_cast<uint16_t>(d[4] | d[5] << 8);
    a->sWarnings = static_cast<uint16_t>(d[6] | d[7] << 8);
}

void Tpdo2(uint32_t index, const tCanEmpfangsTelegramm* t) {
    AchsData* a = AntriebAchseVonIndex(index);
    if (a == nullptr || t == nullptr) return;
    const uint8_t* d = t->acDaten;
    // The actual position is read from the frame data through SdoAbortCodeLesen and taken as
    // signed.
    a->lKVLIstPosition = static_cast<int32_t>(SdoAbortCodeLesen(d));
    a->cKVLSyncZaehler = 0;
    const bool positiv = (d[4] & 0x10) != 0;
    const bool negativ = (d[4] & 0x20) != 0;
    // Byte 4 carries the limit switches (0x10 positive, 0x20 negative). A nonzero polarity copies
    // the bits as they are; zero inverts them, so a clear bit then gives 1.
    if (a->bEndschalterPolaritaet.load() != 0) {
        a->bKVLEndschalterNegativ = negativ ? 1 : 0;
        a->bKVLEndschalterPositiv = positiv ? 1 : 0;
    } else {
        a->bKVLEndschalterNegativ = negativ ? 0 : 1;
        a->bKVLEndschalterPositiv = positiv ? 0 : 1;
    }
    AntriebEingangsbyteSetzen(index, d[4]);
}

void Emcy(uint32_t index, const tCanEmpfangsTelegramm* t) {
    AchsData* a = AntriebAchseVonIndex(index);
    if (a == nullptr || t == nullptr) return;
    AntriebEmcyEmpfangen(*a, *t);
}

int32_t SyncPruefen(tMCSD& k, int achse) {
    AchsData* a = AntriebAchseVonIndex(static_cast<uint32_t>(achse));
    if (a == nullptr) return 0;
    // Example: the counter is 0 after a TPDO, becomes 1 and 2 on the next calls, and on the third
    // call reaches 3, which resets it and checks the node.
    const int8_t zaehler = static_cast<int8_t>(a->cKVLSyncZaehler.load() + 1);
    a->cKVLSyncZaehler = zaehler;
    if (zaehler < 3) return 0;
    a->cKVLSyncZaehler = 0;
    const int32_t z = AntriebZustandHolen(k);
    // The time-out is raised only for an axis that is at least initialised, and only if the node
    // is not already in the time-out or an SDO-error initialisation state. The state being left is
    // saved for a later return.
    if (a->lStatus.load() >= ANTW_INITIALISIERT && z != LM_SYNC_TIMEOUT && z != LM_INIT_SDO_FEHLER_ERKANNT &&
        z != LM_INIT_SDO_FEHLER) {
        a->bKVLSyncTimeout = 1;
        k.lAktionUndKommunikationStatusGespeichert = z;
        k.lAktionUndKommunikationStatus = LM_SYNC_TIMEOUT_ERKANNT;
    }
    return 0;
}

// A negative node index returns 1 without sending; otherwise the result of AntriebRpdoSenden is
// returned, and a result of 0 also clears the node's cSDOAntwortEmpfangen.
int Senden(int32_t knotenIndex, uint16_t basis, const uint8_t* daten, uint8_t laenge) {
    if (knotenIndex < 0) return 1;
    const int r = AntriebRpdoSenden(static_cast<uint32_t>(knotenIndex), basis, daten, laenge);
    if (r == 0) atMCSD[knotenIndex].cSDOAntwortEmpfangen = 0;
    return r;
}

// Writes w little-endian: 0x12345678 becomes the bytes 78 56 34 12.
void Le32(uint8_t* p, uint32_t w) {
    p[0] = static_cast<uint8_t>(w);
    p[1] = static_cast<uint8_t>(w >> 8);
    p[2] = static_cast<uint8_t>(w >> 16);
    p[3] = static_cast<uint8_t>(w >> 24);
}

}  // namespace

// ---- senders -------------------------------------------------------------------------------------------

int LinMot_SendeControlword(int32_t knotenIndex, uint16_t controlwort) {
    const uint8_t d[2] = {static_cast<uint8_t>(controlwort), static_cast<uint8_t>(controlwort >> 8)};
    return Senden(knotenIndex, 0x200, d, 2);
}

// RPDO2 (base 0x300): byte 0 is the job counter's low four bits, byte 1 is fixed at 0x0C, bytes
// 2-5 hold the target position and bytes 6-7 the low frequency word, all little-endian.
int LinMot_SendeFahrbefehlRPDO2(tMCSD&, AchsData& a) {
    uint8_t d[8];
    d[0] = static_cast<uint8_t>(a.cKVLFahrauftragZaehler.load() & 0x0F);
    d[1] = 0x0C;
    Le32(d + 2, static_cast<uint32_t>(a.lKVLZielPosition.load()));
    const uint16_t low = a.wKVLFrequenzLow.load();
    d[6] = static_cast<uint8_t>(low);
    d[7] = static_cast<uint8_t>(low >> 8);
    return Senden(a.lKnotenIndex, 0x300, d, 8);
}

// RPDO3 (base 0x400) repeats bytes 0-1 of RPDO2 and carries the high frequency word in bytes 2-3
// and the acceleration in bytes 4-7.
int LinMot_SendeFahrbefehlRPDO3(tMCSD&, AchsData& a) {
    uint8_t d[8];
    d[0] = static_cast<uint8_t>(a.cKVLFahrauftragZaehler.load() & 0x0F);
    d[1] = 0x0C;
    const uint16_t high = a.wKVLFrequenzHigh.load();
    d[2] = static_cast<uint8_t>(high);
    d[3] = static_cast<uint8_t>(high >> 8);
    Le32(d + 4, static_cast<uint32_t>(a.lKVLBeschleunigung.load()));
    return Senden(a.lKnotenIndex, 0x400, d, 8);
}

// Both take-over hooks do no work and report 0.
int32_t LinMotE1100_UebernehmePosition(int) { return 0; }
int32_t LinMotB1100_UebernehmePosition(int) { return 0; }

// ---- parsers and SYNC-answer checks of the two modules ---------------------------------------------------

void LinMotE1100_TPDO1Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* t) { Tpdo1(achse, t); }
void LinMotE1100_TPDO2Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* t) { Tpdo2(achse, t); }
void LinMotE1100_EmergencyEmpfangen(uint32_t achse, const tCanEmpfangsTelegramm* t) { Emcy(achse, t); }
// The B1100 entries call the same parsers as the E1100 ones, so a change of frame layout in Tpdo1,
// Tpdo2 or Emcy applies to both modules.
void LinMotB1100_TPDO1Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* t) { Tpdo1(achse, t); }
void LinMotB1100_TPDO2Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* t) { Tpdo2(achse, t); }
void LinMotB1100_EmergencyEmpfangen(uint32_t achse, const tCanEmpfangsTelegramm* t) { Emcy(achse, t); }

// Both modules share one SYNC-answer check and its counter rule.
int32_t LinMotE1100_PruefeSyncAntwort(tMCSD& k, int achse) { return SyncPruefen(k, achse); }
int32_t LinMotB1100_PruefeSyncAntwort(tMCSD& k, int achse) { return SyncPruefen(k, achse); }
