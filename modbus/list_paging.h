// Paging of the console's scrollable tables (the list pages of units 140 to
// 148 and the history pages of units 170 and 171): the scroll state of one
// page and the register commands that move it. Only the system-console thread
// uses a page, one request at a time.
#pragma once
#include <atomic>
#include <cstdint>

#include "modbus/modbus_frame.h"

// The fields are atomic words since the listener sets the selected item at
// its start and benchmarks and tests look at them from other threads.
struct VaduvListenSeite {
    std::atomic<uint16_t> wAuswahl;         // register 1: selected item (list pages only)
    std::atomic<uint16_t> wZeilenAnzahl;    // register 100: rows the console shows (R)
    std::atomic<uint16_t> wErsteZeile;      // register 101: item of the first row (F)
    std::atomic<uint16_t> wErsteZeileMax;   // register 102: K - R at the last row-number read
    std::atomic<uint16_t> wSprungWert;      // registers 103..106: the value last written
    std::atomic<uint16_t> wEndeWert;
    std::atomic<uint16_t> wVorWert;
    std::atomic<uint16_t> wZurueckWert;
};

// The page state of the history pages (units 170 and 171): the same scroll
// state; their wAuswahl stays unused.
using VaduvHistorienSeite = VaduvListenSeite;

// The list pages' step of the console server's listener at its start: the
// selected item of each of the nine list pages := 1.
void VaduvListenAuswahlStarten();

// Longest read walk of a page (registers). A longer count is served as this
// many registers, so no reply or line runs past its buffer.
constexpr int32_t VADUV_SEITE_REGISTER_MAX = 125;
// Registers of the rows: (r + 1) * 1000 for row r = 0..9.
constexpr int32_t VADUV_SEITE_ZEILEN = 10;

// The row r (0..9) of a row register `adresse` with its offset within the row
// (0 row number, 1.. values, 100 comment or line, 200 symbol), or -1 when the
// register lies in no row.
inline int32_t VaduvSeitenZeile(uint16_t adresse, int32_t& versatz) {
    if (adresse < 1000) return -1;
    const int32_t zeile = adresse / 1000 - 1;
    if (zeile >= VADUV_SEITE_ZEILEN) return -1;
    versatz = adresse % 1000;
    return zeile;
}

// A read of register 100..106: true with the value when it is one of them.
inline bool VaduvSeitenRegister(const VaduvListenSeite& s, int32_t adresse, uint16_t& wert) {
    switch (adresse) {
        case 100: wert = s.wZeilenAnzahl; return true;
        case 101: wert = s.wErsteZeile; return true;
        case 102: wert = s.wErsteZeileMax; return true;
        case 103: wert = s.wSprungWert; return true;
        case 104: wert = s.wEndeWert; return true;
        case 105: wert = s.wVorWert; return true;
        case 106: wert = s.wZurueckWert; return true;
        default: return false;
    }
}

// The read of row r's number register: the number F + r; the console shows at
// least r + 1 rows (R never shrinks by reading) and the largest first row
// becomes K - R.
inline uint16_t VaduvZeilenNummerLesen(VaduvListenSeite& s, int32_t zeile, int32_t k) {
    if (s.wZeilenAnzahl < zeile + 1) s.wZeilenAnzahl = static_cast<uint16_t>(zeile + 1);
    s.wErsteZeileMax = static_cast<uint16_t>(k - s.wZeilenAnzahl);
    return static_cast<uint16_t>(s.wErsteZeile + zeile);
}

// An FC6 write of v to register 100, 101 or 103..106 (row count, first row,
// jump, end, forward, back) with the first-row limit K. False for any other
// register. F and the results are 16-bit; the comparisons are made on the
// signed values.
inline bool VaduvSeitenBefehl(VaduvListenSeite& s, int32_t adresse, uint16_t v, int32_t k) {
    const int32_t letzte = k - static_cast<int32_t>(s.wZeilenAnzahl);
    switch (adresse) {
        case 100: s.wZeilenAnzahl = v; return true;
        case 101: s.wErsteZeile = v; return true;
        case 103:
            s.wSprungWert = v;
            s.wErsteZeile = v;
            return true;
        case 104:
            s.wEndeWert = v;
            s.wErsteZeile = static_cast<uint16_t>(letzte);
            return true;
        case 105: {
            s.wVorWert = v;
            int32_t f = static_cast<uint16_t>(s.wErsteZeile + v);
            if (f > letzte) f = letzte;
            s.wErsteZeile = static_cast<uint16_t>(f);
            return true;
        }
        case 106: {
            s.wZurueckWert = v;
            const int32_t f = static_cast<int32_t>(s.wErsteZeile) - static_cast<int32_t>(v);
            s.wErsteZeile = static_cast<uint16_t>(f < 1 ? 1 : f);
            return true;
        }
        default: return false;
    }
}

// The registers a read walks: the count, at most VADUV_SEITE_REGISTER_MAX
// (0 for a count of 0 or below).
inline int32_t VaduvSeitenAnzahl(const ModbusRahmen& r) {
    if (r.sAnzahl <= 0) return 0;
    return r.sAnzahl > VADUV_SEITE_REGISTER_MAX ? VADUV_SEITE_REGISTER_MAX : r.sAnzahl;
}
