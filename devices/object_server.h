// The CAN object server for up to four remote consoles (CAN-IDs 63..60,
// contexts 0..3): requests on 0x180 + CAN-ID, answers on 0x200 + CAN-ID.
//
// The receive dispatch takes a request into its context (state 1); the I/O
// pass of the node cycle serves the context: the object map answers it, an
// error is answered with byte 0 | 0x90 and the result code and leaves entry
// 344 in the error history; the answer goes out in the same or a later cycle
// (state 2 while no transmit object is free). The object map itself stands
// above this layer and registers at start-up.
#pragma once
#include <cstdint>
#include <cstring>

#include "can/node_cycle.h"

constexpr int32_t CAN_SERVER_OK = 0;
constexpr int32_t CAN_SERVER_INDEX_UNBEKANNT = 1;
constexpr int32_t CAN_SERVER_SUBINDEX_UNBEKANNT = 2;
constexpr int32_t CAN_SERVER_WERT_AUSSERHALB = 3;
constexpr int32_t FEHLER_CAN_SERVER_ZUGRIFF = 344;

// Serves the request of the context: reads the request fields, writes the
// answer data and, on failure, lErgebnis. False when the index is not in the map.
// An object whose data another thread holds locked sets bNaechsterDurchlauf
// and changes nothing: the request stays (state 1) for the next pass.
using CanServerObjektFunktion = bool (*)(tCanServerKontext& kontext);
void CanServerObjekteRegistrieren(CanServerObjektFunktion funktion);

// The answer of the context: 0 queued, 1 no transmit object free.
int CanServerSendeAntwort(tCanServerKontext& kontext);
// 1 when the console of context 0..3 has sent a request since the start.
int CanServerIstAktiv(int32_t kontext);

// ---- typed views of the request and answer data (little-endian) ------------------------
inline uint8_t CanServerLaenge(const tCanServerKontext& k) { return k.cAnfrageByte0 & 0x07; }
inline int32_t CanServerAnfrageWert(const tCanServerKontext& k) {
    int32_t w;
    std::memcpy(&w, k.acAnfrageDaten, 4);
    return w;
}
inline float CanServerAnfrageReal(const tCanServerKontext& k) {
    float f;
    std::memcpy(&f, k.acAnfrageDaten, 4);
    return f;
}
inline uint16_t CanServerAnfrageLow(const tCanServerKontext& k) {
    return static_cast<uint16_t>(k.acAnfrageDaten[0] | k.acAnfrageDaten[1] << 8);
}
inline uint16_t CanServerAnfrageHigh(const tCanServerKontext& k) {
    return static_cast<uint16_t>(k.acAnfrageDaten[2] | k.acAnfrageDaten[3] << 8);
}
inline void CanServerAntwortWert(tCanServerKontext& k, int32_t w) { std::memcpy(k.acAntwortDaten, &w, 4); }
inline void CanServerAntwortReal(tCanServerKontext& k, float f) { std::memcpy(k.acAntwortDaten, &f, 4); }
inline void CanServerAntwortWorte(tCanServerKontext& k, uint16_t low, uint16_t high) {
    k.acAntwortDaten[0] = static_cast<uint8_t>(low);
    k.acAntwortDaten[1] = static_cast<uint8_t>(low >> 8);
    k.acAntwortDaten[2] = static_cast<uint8_t>(high);
    k.acAntwortDaten[3] = static_cast<uint8_t>(high >> 8);
}
