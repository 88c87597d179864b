// PDO senders and the counter records.
#pragma once
#include <atomic>
#include <cstdint>

// Counter record of counter channel c (node record 16 + c / 2; first terminal
// for even c, second for odd c). The counter PDO (receive dispatcher) writes
// the low 16 bits of the count, the edge flags and the status byte.
constexpr int ANZAHL_ZAEHLER_KANAELE = 32;
struct tCntDaten {
    std::atomic<int32_t> lZaehlerstand;
    std::atomic<uint8_t> bFlankeAuf;    // 1 while status bit 4 of the last counter PDO was set
    std::atomic<uint8_t> bFlankeAb;     // the same for status bit 3
    std::atomic<uint8_t> cStatus;       // data byte 0 of the last counter PDO
    std::atomic<uint8_t> cAnforderung;  // request byte of the counter statements and the I/O module
    uint8_t acFrei[2];
    uint32_t alWorte[7];
    uint32_t lWort;
    uint8_t cByte;
};
extern tCntDaten atCntDaten[ANZAHL_ZAEHLER_KANAELE];

void CanZaehlerDatenInitialisieren();
