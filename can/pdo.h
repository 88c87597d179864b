// PDO senders and the counter records.
//
// The master writes process data to the nodes as receive PDOs: the digital
// output groups of the I/O nodes and of the safety relay (from the output
// flush), the analogue outputs of the I/O modules and the preset frames of the
// counter terminals (from the I/O module machine). Each sender builds one frame
// and queues it through CanRahmenSenden; 0 = queued (or nothing to send), 1 =
// no transmit object usable, and the caller tries again in a later cycle.
//
// Send keys: the RPDO senders use the plain arbitration bytes of the node id,
// so the four RPDOs of a node share one transmit object and leave the bus in
// the order queued; the analogue and counter senders use those of node id +
// 48. The identifier written adds the function code to the first key byte.
#pragma once
#include <atomic>
#include <cstdint>

struct tMCSD;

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

// Clears all 32 counter records.
void CanZaehlerDatenInitialisieren();

// ---- RPDOs of the safety relay (node record 48, CAN-ID 53) ---------------------------
// COB-ID 0x200/0x300/0x400/0x500 + 53, DLC 8, the 8 bytes at the record's
// RPDO1..4 pointer (PnozAusgangsabbild, output words 320..335).
int CanSendePnozRxPdo1();
int CanSendePnozRxPdo2();
int CanSendePnozRxPdo3();
int CanSendePnozRxPdo4();

// ---- RPDOs of an I/O node ---------------------------------------------------------------
// Node record index (0..48): COB-ID 0x200/0x300/0x400/0x500 + node id, DLC =
// the record's RPDO1..4 length (at most 8), the words at its RPDO1..4 pointer
// low byte first. A length of 0 (or no RPDO words, or an index out of range)
// sends nothing and gives 0.
int CanSendeRxPdo1Knoten(uint32_t knotenIndex);
int CanSendeRxPdo2Knoten(uint32_t knotenIndex);
int CanSendeRxPdo3Knoten(uint32_t knotenIndex);
int CanSendeRxPdo4Knoten(uint32_t knotenIndex);

// ---- analogue outputs ----------------------------------------------------------------------
// COB-ID 0x200 + node id + 48, DLC 2 x wAnzahlDaWandler (at most 8), the four
// AnalogAusgaenge words of the node, each low byte first. 0 without a frame
// when the node has no analogue output channels, or when its node id lies
// outside 17..32 (only those have analogue output words).
int CanSendeAnalogAusgaenge(tMCSD& knoten);
// Analogue frames not sent because the node has no analogue output words.
extern std::atomic<uint32_t> lAnzahlAnalogAusgaengeOhneBereich;

// ---- counter terminals ------------------------------------------------------------------------
// Preset frames on COB-ID 0x300 (A) / 0x400 (B) + node id + 48, DLC 6: data
// 4, low and high byte of lZaehler1Vorgabe (lZaehler2Vorgabe), 0, 0, 0.
int CanSendeZaehlerA(tMCSD& knoten);
int CanSendeZaehlerB(tMCSD& knoten);
// The same with data byte 0 = 0; once queued, the counter record of
// lZaehler1Kanal (lZaehler2Kanal) takes the preset as its count and clears its
// edge flags (a channel outside 0..31 is left alone).
int CanSendeZaehlerADaten(tMCSD& knoten);
int CanSendeZaehlerBDaten(tMCSD& knoten);

// ---- analogue output image ------------------------------------------------------------------
// AnalogAusgaenge := 0, their change flags and bAnalogAusgangSenden := 0.
void CanIoAusgaengeLoeschen();
// AnalogAusgaenge := 0 and every module flagged, so that the next output
// flush sends zeros to every module.
void CanIoAusgaengeNullSenden();
