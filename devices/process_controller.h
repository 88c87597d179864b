// The process controller (PMA KSvario, module type 7) and its parameter
// requests.
//
// A sequence statement posts a request into the controller node's block of
// its kind: it fills index, sub-index, value and the requesting slot while the
// request byte is 0 and sets the request byte last. The machine takes one
// request at a time in its running state (integer write, real write, integer
// read, real read), clears the request byte when the access ends and, on
// success, reports the slot, the kind and the value read through the
// registered done reporter, which sets the slot's done byte of that kind.
// A read first stores the four answer bytes unchanged into the register the
// request names (the N value's integer, the R value's float bits).
// After a time-out or an abort nothing is reported: the waiting statement
// stays waiting and the system error's reaction ends it.
#pragma once
#include <atomic>
#include <cstdint>

#include "core/config.h"

struct tMCSD;

struct tPmaLeseAuftrag {
    std::atomic<uint8_t> cAnforderung;  // 1 = read requested
    uint16_t wIndex;
    uint8_t cSubIndex;
    uint32_t lAblauf;  // the requesting slot
    // The register that receives the value (null: none). The interpreter sets
    // it, the control cycle stores through it, the end of the automatic
    // withdraws it: atomic, and read once per answer.
    std::atomic<int32_t*> plZiel;  // integer read: the N value
    std::atomic<float*> pfZiel;    // real read: the R value
};

struct tPmaSchreibAuftrag {
    std::atomic<uint8_t> cAnforderung;  // 1 = write requested
    uint16_t wIndex;
    uint8_t cSubIndex;
    uint32_t lWert;    // the integer, or the bits of the float
    uint32_t lAblauf;  // the requesting slot
};

struct tPmaAuftraege {
    tPmaLeseAuftrag PmaLeseIntegerAuftrag;
    tPmaSchreibAuftrag PmaSchreibeIntegerAuftrag;
    tPmaLeseAuftrag PmaLeseFloatAuftrag;
    tPmaSchreibAuftrag PmaSchreibeFloatAuftrag;
};
// One block set per node record.
extern tPmaAuftraege atPmaAuftraege[ANZAHL_KNOTEN];

// Kinds of access, in the order of the slot's done bytes.
enum : int {
    PMA_LESE_INTEGER = 0,
    PMA_LESE_FLOAT = 1,
    PMA_SCHREIBE_INTEGER = 2,
    PMA_SCHREIBE_FLOAT = 3,
};

// States of the parameter accesses.
enum : int32_t {
    PMA_SDO_LESE_INTEGER = 37,
    PMA_SDO_LESE_FLOAT = 38,
    PMA_SDO_SCHREIBE_INTEGER = 39,
    PMA_SDO_SCHREIBE_FLOAT = 40,
};

// Called in the control cycle when an access has ended well, with its slot
// and kind; a read has stored its value into the request's register before.
using PmaFertigMelder = void (*)(uint32_t ablauf, int art);
void PmaFertigMelderRegistrieren(PmaFertigMelder melder);
// Reports an ended access through the registered reporter (none: nothing).
void PmaFertigMelden(uint32_t ablauf, int art);

// Withdraws every request (the end of the automatic): a request that was
// never taken no longer blocks its kind, and an answer still on its way
// writes no register.
void PmaAuftraegeLoeschen();

// The two-entry node-guarding list of the controller. Always 0.
int KsVarioSdoListeLaden(tMCSD& knoten);
// The safety relay's heartbeat list. Always 0.
int PnozSdoListeLaden(tMCSD& knoten);
