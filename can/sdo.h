// SDO client and SDO job lists.
//
// One SDO channel per node record: requests on COB-ID 0x600 + node id, answers
// on 0x580 + node id, one request in flight per node. The callers (node
// modules, the identification) drive their exchanges one step per node-cycle
// call: they load the request fields of the record, call a sender until it
// returns 0, and then wait with CanSdoWarten once per call.
//
// An answer is only taken when it fits the request that is in flight: an
// initiate answer must carry the request's index and subindex, a download is
// answered by 0x60, an upload by 0x40..0x4F, a segment by a segment answer with
// the request's toggle bit, an abort by 0x80 with the request's index and
// subindex. Anything else (a late answer to an earlier request that timed out,
// a duplicate) is dropped and the wait goes on. A segment answer with the wrong
// toggle ends the transfer as an abort 0x05030000.
#pragma once
#include <cstddef>
#include <cstdint>

struct tMCSD;

// ---- SDO job list entry ----------------------------------------------------------
// 16 bytes, little-endian. The same layout is used by the constant lists of the
// modules, by the list area of every node record and by the code of drive
// parameter files in the program store (which keep a format byte in byte 9).
struct tSDOListenEintrag {
    uint16_t wIndex;          // 0-1 object index
    uint8_t cSubIndex;        // 2
    uint8_t cReserviert3;     // 3   0
    uint32_t lWert;           // 4-7 value to write
    uint8_t cLaenge;          // 8   data size 1..4
    uint8_t cFormat;          // 9   not read when a list runs
    uint8_t acReserviert[6];  // 10-15 0
};
static_assert(sizeof(tSDOListenEintrag) == 16);
static_assert(offsetof(tSDOListenEintrag, wIndex) == 0);
static_assert(offsetof(tSDOListenEintrag, cSubIndex) == 2);
static_assert(offsetof(tSDOListenEintrag, lWert) == 4);
static_assert(offsetof(tSDOListenEintrag, cLaenge) == 8);
static_assert(offsetof(tSDOListenEintrag, cFormat) == 9);
static_assert(offsetof(tSDOListenEintrag, acReserviert) == 10);

constexpr int SDO_LISTE_MAX = 256;  // entries of a node record's own list area
constexpr size_t SDO_LISTEN_EINTRAG_GROESSE = 16;

// An entry from its 16 stored bytes (any alignment) and back.
tSDOListenEintrag SdoListenEintragLesen(const uint8_t* bytes);
void SdoListenEintragSchreiben(const tSDOListenEintrag& eintrag, uint8_t* bytes);
// An entry with the reserved bytes 0.
tSDOListenEintrag SdoListenEintrag(uint16_t index, uint8_t subIndex, uint32_t wert, uint8_t laenge);

// ---- request senders -------------------------------------------------------------
// Both queue the request frame of the record's request fields (cSDOKommando,
// wSDOIndex, cSDOSubIndex, acSDOSendeDaten) on 0x600 + node id and clear
// cSDOAntwortEmpfangen once an object is found. 0 queued, 1 no transmit object
// (the caller calls again in its next pass, the flag untouched).
int CanSendeSdoAnfrage(tMCSD& knoten);
// The same with the size bits of cSDODatenLaenge added to the command:
// 1 -> | 0x0C, 2 -> | 0x08, 3 -> | 0x04, any other -> unchanged.
int CanSendeSdoSchreiben(tMCSD& knoten);
// Upload of the device type 0x1000:0 of node record n (start-sequence check for
// duplicate node ids). 0 queued, 1 not queued (no object, or n out of range).
int CanStarteHoleDeviceType(int knoten);

// The request value, stored little-endian in acSDOSendeDaten.
void CanSdoWertSetzen(tMCSD& knoten, uint32_t wert);
// Loads a request: command, index, subindex, value, data size and time-out.
void CanSdoAnfrageLaden(tMCSD& knoten, uint8_t kommando, uint16_t index, uint8_t subIndex, uint32_t wert,
                        uint8_t laenge, int32_t zeitLimit);

// ---- waiting for the answer ------------------------------------------------------
enum : int {
    SDO_WARTEN = 0,               // no fitting answer yet; lSchrittTimeout was counted down
    SDO_ERFOLG = 1,               // acSDOAntwort holds the answer
    SDO_ABBRUCH = 2,              // acSDOAntwort holds an abort (bytes 4..7 the code)
    SDO_ZEITUEBERSCHREITUNG = 3,  // lSchrittTimeout ran out
};
// One wait step (once per node-cycle call): time-out when lSchrittTimeout < 1;
// else a fitting answer gives success or abort; else lSchrittTimeout - 1.
// With a time-out of 1000 the 1001st call without answer reports the time-out.
int CanSdoWarten(tMCSD& knoten);

// How an answer relates to the request in flight.
enum class SdoAntwortPassung : uint8_t {
    Passt,         // the answer (or abort) to the request
    Fremd,         // not an answer to this request: dropped
    ToggleFalsch,  // a segment answer with the wrong toggle bit
};
SdoAntwortPassung CanSdoAntwortPruefen(const tMCSD& knoten, const uint8_t antwort[8]);

// Length of the data of an expedited upload answer (e bit set, 0x42..0x4F):
// from the size bits when s is set, else 4. 0 when the answer is not an
// expedited initiate answer.
int SdoExpeditedLaenge(const uint8_t antwort[8]);
// True for an initiate upload answer without the e bit: a segmented upload follows.
bool SdoSegmentiertAngekuendigt(const uint8_t antwort[8]);
// Data bytes of a segment answer: 7 - n.
int SdoSegmentLaenge(const uint8_t antwort[8]);
// The segment answer ends the upload (c bit).
bool SdoLetztesSegment(const uint8_t antwort[8]);
// The abort code of answer bytes 4..7, least significant byte first.
uint32_t SdoAbortCodeLesen(const uint8_t* bytes4bis7);

// Request of the next upload segment of wSDOIndex:cSDOSubIndex: command 0x60
// while cSDOToggle is 0, else 0x70; cSDOToggle flips once the frame is queued.
int CanSendeSdoSegmentAnfrage(tMCSD& knoten, int32_t zeitLimit);
// Sends an SDO abort with the code for the record's current object. 0/1.
int CanSendeSdoAbbruch(tMCSD& knoten, uint32_t abortCode);

// ---- SDO job lists ---------------------------------------------------------------
// Points the record at a list and restarts it (position 0, sub-step 0). A null
// list or a count below 1 is an empty list; a count above SDO_LISTE_MAX on the
// record's own list area is cut to its size.
void CanSdoListeSetzen(tMCSD& knoten, const tSDOListenEintrag* liste, int32_t anzahl);
enum : int {
    SDO_LISTE_LAEUFT = 0,
    SDO_LISTE_FERTIG = 1,
    SDO_LISTE_ABBRUCH = 2,             // acSDOAntwort holds the abort; the entry stays current
    SDO_LISTE_ZEITUEBERSCHREITUNG = 3,  // the entry stays current, sub-step 1
};
// One step of the list: sub-step 0 sends the current entry (command 0x23 with
// size bits, time-out 1000), sub-step 1 waits for its answer. To send the same
// entry again after a time-out, set lSDOSubStep to 0.
int CanSdoListeBearbeiten(tMCSD& knoten);

constexpr int32_t SDO_ZEITLIMIT_LISTE = 1000;

// ---- abort codes -------------------------------------------------------------------
// General table: sets Fehlernummer (312.., 302 for an unknown code).
void SdoAbortZuFehlernummer(const uint8_t* bytes4bis7);
// Drive-parameter table: sets Fehlernummer (334..341, 302) and returns the
// result code 401..410 for the PC tool.
int32_t SdoAbortZuFehlerUndCode(const uint8_t* bytes4bis7);
// The same table with the Fehlernummer column of the evaluation (346, 347 for
// the value limits); sets Fehlernummer only with setzeFehler, returns the
// result code only with willCode (else 0).
int32_t SdoAbortAuswerten(const uint8_t* bytes4bis7, uint8_t setzeFehler, uint8_t willCode);
// The result code 401..410 only.
int32_t SdoAbortZuCode(const uint8_t* bytes4bis7);
// The numbers behind the three functions above (no side effect).
int32_t SdoAbortFehlernummer(uint32_t abortCode);
int32_t SdoAbortAntriebsFehlernummer(uint32_t abortCode, bool auswerten);
int32_t SdoAbortErgebnisCode(uint32_t abortCode);
