// Unit 149 of both servers, the panel state unit: the system console selects
// an axis, reads its state and drives it with key words (1 while a key is
// held, 0 when it is released) that the panel's manual mode consumes. The
// unit only stores the words and reads values back. A selected axis outside
// 1..16 is refused when written and shows no axis when read.
#include <cstring>
#include <mutex>

#include "axes/axis_record.h"
#include "axes/axis_services.h"
#include "axes/state_machine.h"
#include "core/operating_state.h"
#include "core/panel_manual.h"
#include "core/symbols.h"
#include "interpreter/system_operands.h"
#include "modbus/modbus_frame.h"
#include "platform/mutex.h"
#include "platform/shared.h"

namespace {

enum : int32_t {
    REG_ACHSE = 0,
    REG_TYP = 1,
    REG_OHNE_STOERUNG = 2,
    REG_POS_ENDSCHALTER = 3,
    REG_NEG_ENDSCHALTER = 4,
    REG_REFERENZIERT = 5,
    REG_STATUSKLASSE = 6,
    REG_IST_POSITION = 7,
    REG_ENDLAGE_MIN = 9,
    REG_ENDLAGE_MAX = 11,
    REG_GESCHWINDIGKEIT = 13,
    REG_WAHL = 15,
    REG_EINHEIT = 16,
    REG_ANFORDERUNG = 100,
    REG_GRENZEN = 110,
    REG_ZIEL = 400,
    REG_SCHRITTWEITE = 600,
    REG_KOMMENTAR = 1000,
    REG_ANZAHL = 65536,
};

constexpr int32_t TEXT_MAX = 80;

// The selected axis as an index, -1 when it names none.
int32_t GewaehlteAchse() {
    const uint16_t w = wAusgewaehlteAchse.load();
    return (w >= 1 && w <= ANZAHL_ACHS_RECORDS) ? static_cast<int32_t>(w) - 1 : -1;
}

// 2 x count bytes (at most 80) of the selected axis's symbol record, from its
// comment or from its start, as the reply's only data.
void SymbolText(ModbusRahmen& r, int32_t achse, bool kommentar) {
    int32_t bytes = 2 * static_cast<int32_t>(r.sAnzahl);
    if (bytes > TEXT_MAX) bytes = TEXT_MAX;
    if (bytes < 0) bytes = 0;
    uint8_t text[TEXT_MAX] = {};
    if (achse >= 0) {
        std::lock_guard<PrioMutex> sperre(SymbolSperre);
        const tSymbolSatz* satz = SymbolSatz(SYMBOL_ACHSEN, achse);
        if (satz != nullptr) {
            const auto* quelle = kommentar ? reinterpret_cast<const uint8_t*>(satz->acKommentar)
                                           : reinterpret_cast<const uint8_t*>(satz);
            std::memcpy(text, quelle, static_cast<size_t>(bytes));
        }
    }
    ModbusLeseAntwort(r);
    ModbusBytes(r, text, bytes);
}

// The bytes of register `reg`; returns the registers the entry covers, or 0
// when the register has no entry (the read then ends with the symbol text).
int32_t WertRegister(ModbusRahmen& r, int32_t b, int32_t reg) {
    const bool achse = b >= 0;
    auto wort = [&r, achse](auto wert) { ModbusWort(r, achse ? static_cast<uint16_t>(wert) : uint16_t{0}); };
    auto gleitkomma = [&r, achse](float wert) { ModbusFloat(r, achse ? wert : 0.0f); };
    switch (reg) {
        case REG_ACHSE: ModbusWort(r, wAusgewaehlteAchse.load()); return 1;
        case REG_TYP: wort(achse ? atA[b].lAntriebstyp.load() : 0); return 1;
        case REG_OHNE_STOERUNG: wort(achse ? AchseOhneStoerung(b) : 0); return 1;
        case REG_POS_ENDSCHALTER: wort(achse ? AchsePosEndschalterFrei(b) : 0); return 1;
        case REG_NEG_ENDSCHALTER: wort(achse ? AchseNegEndschalterFrei(b) : 0); return 1;
        case REG_REFERENZIERT: ModbusByteWert(r, achse ? atA[b].bReferenziert.load() : uint8_t{0}); return 1;
        case REG_STATUSKLASSE: wort(achse ? AchseEigenschaft(atA[b], ASE_STATUSKLASSE) : 0); return 1;
        case REG_IST_POSITION: gleitkomma(achse ? AchseHoleIstPosition(b) : 0.0f); return 2;
        // The software limits the axis uses (the copies of axis parameters 7
        // and 8 from the last parameter application), as the manual mode does.
        case REG_ENDLAGE_MIN: gleitkomma(achse ? atA[b].fSoftwareEndlageMin.load() : 0.0f); return 2;
        case REG_ENDLAGE_MAX: gleitkomma(achse ? atA[b].fSoftwareEndlageMax.load() : 0.0f); return 2;
        case REG_GESCHWINDIGKEIT: ModbusFloat(r, VaduvHandbetrieb.fVaduvManuellGeschwindigkeit.load()); return 2;
        case REG_WAHL: ModbusWort(r, VaduvHandbetrieb.wVaduvGeschwindigkeitsWahl.load()); return 1;
        case REG_EINHEIT: wort(achse ? atA[b].sEinheitenAuswahl.load() : 0); return 1;
        case REG_GRENZEN: ModbusWort(r, VaduvHandbetrieb.wVaduvGrenzenWahl.load()); return 1;
        case REG_ZIEL: ModbusFloat(r, VaduvHandbetrieb.fVaduvZielPosition.load()); return 2;
        case REG_SCHRITTWEITE: ModbusFloat(r, VaduvHandbetrieb.fVaduvSchrittweite.load()); return 2;
        default: return 0;
    }
}

void Lesen(ModbusRahmen& r) {
    const int32_t b = GewaehlteAchse();
    ModbusLeseAntwort(r);
    int32_t reg = r.wStartAdresse;
    int32_t n = r.sAnzahl;
    while (n > 0 && reg < REG_ANZAHL) {
        if (reg == REG_KOMMENTAR) return SymbolText(r, b, true);
        const int32_t schritt = WertRegister(r, b, reg);
        if (schritt == 0) return SymbolText(r, b, false);
        reg += schritt;
        n -= schritt;
    }
}

// One register of a write; false for a register without an entry.
bool WortSchreiben(int32_t reg, uint16_t wert) {
    if (reg == REG_ANFORDERUNG) {
        bVaduvManuellAnforderung = static_cast<uint8_t>(wert & 0xFF);
        return true;
    }
    std::atomic<uint16_t>* w = VaduvTastenWort(reg);
    if (w == nullptr) return false;
    *w = wert;
    return true;
}

void Fc6(ModbusRahmen& r) {
    const int32_t reg = r.wStartAdresse;
    const auto wert = static_cast<uint16_t>(r.sAnzahl);
    if (reg == REG_ACHSE) {
        // Only an axis 1..16 can be selected.
        if (wert < 1 || wert > ANZAHL_ACHS_RECORDS) return ModbusAusnahme(r, MODBUS_AUSNAHME_ANZAHL);
        wAusgewaehlteAchse = wert;
    } else {
        WortSchreiben(reg, wert);
    }
    ModbusSchreibAntwort(r);
}

// FC16: the byte count's values from the start register on; registers 100 to
// 113 one value each, 400 and 600 two registers as one 32-bit value (low word
// first); a register without an entry (register 0 too) is skipped. Values
// the request does not carry are not taken.
void Fc16(ModbusRahmen& r) {
    const int32_t ende = 13 + ModbusSchreibDatenBytes(r);
    int32_t pos = 13;
    int32_t reg = r.wStartAdresse;
    while (pos + 2 <= ende) {
        if (reg == REG_ZIEL || reg == REG_SCHRITTWEITE) {
            if (pos + 4 > ende) break;
            const float wert = ModbusAnfrageFloat(r, pos);
            (reg == REG_ZIEL ? VaduvHandbetrieb.fVaduvZielPosition : VaduvHandbetrieb.fVaduvSchrittweite) = wert;
            pos += 4;
            reg += 2;
            continue;
        }
        WortSchreiben(reg, ModbusAnfrageWort(r, pos));
        pos += 2;
        ++reg;
    }
    ModbusSchreibAntwort(r);
}

void Bedienzustand(ModbusRahmen& r) {
    switch (r.cFunctionCode) {
        case 3:
        case 4: Lesen(r); return;
        case 6: Fc6(r); return;
        case 16: Fc16(r); return;
        default: return;
    }
}

}  // namespace

void TCPModbusBedienzustand(ModbusRahmen& r) { Bedienzustand(r); }
void VaduvModbusBedienzustand(ModbusRahmen& r) { Bedienzustand(r); }
