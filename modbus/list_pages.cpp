// The list pages of the system console, units 140 to 148: the inputs, outputs,
// markers, N-registers, R-registers, STRING variables, system markers, system
// N-registers and system R-registers as scrollable tables of up to ten rows.
// A row shows the item's number, its current value, its symbol and comment;
// each page also has one selected item whose value the console reads and, for
// outputs, markers, N- and R-registers, writes.
//
// The scroll state and the selected item are taken as written. An item number
// outside the unit's items (a selected item of 0 or beyond, a first row set
// past the list) reads as value 0 with an empty symbol and comment, and a
// write to it is ignored, so no request reaches outside the process data or
// the symbol tables.
#include <bit>
#include <cstring>
#include <mutex>

#include "core/battery_area.h"
#include "core/process_image.h"
#include "core/symbols.h"
#include "interpreter/system_operands.h"
#include "modbus/list_paging.h"
#include "modbus/servers.h"
#include "platform/shared.h"

namespace {

constexpr int32_t ERSTE_LISTE = 140;
constexpr int32_t ANZAHL_LISTEN = 9;
constexpr int32_t TEXT_MAX = 80;  // bytes of one text read

enum class Wert { Eingang, Ausgang, Merker, NRegister, RRegister, String, SystemMerker, SystemN, SystemR };

struct tListe {
    Wert eWert;
    int32_t lPosten;   // items (register 0)
    int32_t lK;        // first-row limit: the last page starts at K - R
    bool b32Bit;       // a value fills two registers
    int32_t lSymbole;  // index of the symbol table (tSymboltabelle)
};

const tListe LISTEN[ANZAHL_LISTEN] = {
    {Wert::Eingang, 8192, 8193, false, SYMBOL_EINGAENGE},
    {Wert::Ausgang, 8192, 8193, false, SYMBOL_AUSGAENGE},
    {Wert::Merker, 8192, 8193, false, SYMBOL_MERKER},
    {Wert::NRegister, 8192, 8193, true, SYMBOL_N_REGISTER},
    {Wert::RRegister, 8192, 8193, true, SYMBOL_R_REGISTER},
    {Wert::String, 64, 65, false, SYMBOL_STRING_VARIABLEN},
    {Wert::SystemMerker, 676, 675, false, SYMBOL_SYSTEM_MERKER},
    {Wert::SystemN, 650, 651, true, SYMBOL_SYSTEM_N_REGISTER},
    {Wert::SystemR, 650, 651, true, SYMBOL_SYSTEM_R_REGISTER},
};

// Page states; the first row starts at 1 and is never reset.
VaduvListenSeite Seiten[ANZAHL_LISTEN] = {
    {{1}, {0}, {1}, {0}, {0}, {0}, {0}, {0}}, {{1}, {0}, {1}, {0}, {0}, {0}, {0}, {0}},
    {{1}, {0}, {1}, {0}, {0}, {0}, {0}, {0}}, {{1}, {0}, {1}, {0}, {0}, {0}, {0}, {0}},
    {{1}, {0}, {1}, {0}, {0}, {0}, {0}, {0}}, {{1}, {0}, {1}, {0}, {0}, {0}, {0}, {0}},
    {{1}, {0}, {1}, {0}, {0}, {0}, {0}, {0}}, {{1}, {0}, {1}, {0}, {0}, {0}, {0}, {0}},
    {{1}, {0}, {1}, {0}, {0}, {0}, {0}, {0}},
};

bool PostenDa(const tListe& l, int32_t n) { return n >= 1 && n <= l.lPosten; }

// The value of item n (1-based): a bit or byte in the low byte, or the 32 bits
// of a register. 0 for an item the unit does not have.
uint32_t PostenWert(const tListe& l, int32_t n) {
    if (!PostenDa(l, n)) return 0;
    const uint32_t i = static_cast<uint32_t>(n - 1);
    switch (l.eWert) {
        case Wert::Eingang: return EingangLesen(i);
        case Wert::Ausgang: return AusgangLesen(i);
        case Wert::Merker: return MerkerLesen(i);
        case Wert::NRegister: return NRegister != nullptr ? static_cast<uint32_t>(Lade(NRegister[i])) : 0;
        case Wert::RRegister: return RRegister != nullptr ? std::bit_cast<uint32_t>(Lade(RRegister[i])) : 0;
        case Wert::SystemMerker: {
            // The marker of the number itself, without clear-after-read.
            uint8_t wert = 0;
            LeseSystemMerker(0, static_cast<uint32_t>(n), &wert);
            return wert;
        }
        case Wert::SystemN: {
            uint32_t wert = 0;
            LeseSystemNRegister(i, &wert);
            return wert;
        }
        case Wert::SystemR: {
            float wert = 0.0f;
            LeseSystemRRegister(i, &wert);
            return std::bit_cast<uint32_t>(wert);
        }
        case Wert::String: return 0;
    }
    return 0;
}

// Register `haelfte` (0 first, 1 second) of item n's value.
void WertAnhaengen(ModbusRahmen& r, const tListe& l, int32_t n, int32_t haelfte) {
    const uint32_t wert = PostenWert(l, n);
    if (!l.b32Bit) {
        ModbusWort(r, haelfte == 0 ? static_cast<uint8_t>(wert) : 0);
    } else {
        ModbusWort(r, static_cast<uint16_t>(haelfte == 0 ? wert : wert >> 16));
    }
}

// A text read of c registers: min(2c, 80) bytes of item n's symbol record
// from the field at `versatz` on (zeros for an item the unit lacks).
void SymbolAnhaengen(ModbusRahmen& r, const tListe& l, int32_t n, int32_t c, size_t versatz) {
    const int32_t bytes = 2 * c < TEXT_MAX ? 2 * c : TEXT_MAX;
    const tSymbolSatz* satz = PostenDa(l, n) ? SymbolSatz(l.lSymbole, n - 1) : nullptr;
    if (satz == nullptr) {
        ModbusNullen(r, bytes);
        return;
    }
    static_assert(offsetof(tSymbolSatz, acKommentar) + TEXT_MAX <= sizeof(tSymbolSatz));
    uint8_t text[TEXT_MAX];
    {
        std::lock_guard<PrioMutex> sperre(SymbolSperre);
        std::memcpy(text, reinterpret_cast<const uint8_t*>(satz) + versatz, static_cast<size_t>(bytes));
    }
    ModbusBytes(r, text, bytes);
}

// Sets or clears output or marker bit n (1-based) by the low byte of v.
void BitSchreiben(const tListe& l, int32_t n, uint16_t v) {
    if (n < 1 || n > 8192) return;
    const uint8_t bit = (v & 0xFF) != 0 ? 1 : 0;
    if (l.eWert == Wert::Ausgang) AusgangSetzen(static_cast<uint32_t>(n - 1), bit);
    if (l.eWert == Wert::Merker) MerkerSetzen(static_cast<uint32_t>(n - 1), bit);
}

// N- or R-register n (1-based) := the 32 bits of the request from byte 13 on,
// low word first, when the request carries them.
void RegisterSchreiben(const ModbusRahmen& r, const tListe& l, int32_t n) {
    if (n < 1 || n > ANZAHL_N_REGISTER || r.lEmpfangen < 17) return;
    const uint32_t wert = ModbusAnfrageLang(r, 13);
    if (l.eWert == Wert::NRegister && NRegister != nullptr) Speichere(NRegister[n - 1], static_cast<int32_t>(wert));
    if (l.eWert == Wert::RRegister && RRegister != nullptr) Speichere(RRegister[n - 1], std::bit_cast<float>(wert));
}

void Lesen(ModbusRahmen& r, const tListe& l, VaduvListenSeite& s) {
    ModbusLeseAntwort(r);
    const int32_t anzahl = VaduvSeitenAnzahl(r);
    for (int32_t k = 0; k < anzahl; ++k) {
        const int32_t adresse = r.wStartAdresse + k;
        uint16_t wert = 0;
        if (VaduvSeitenRegister(s, adresse, wert)) {
            ModbusWort(r, wert);
            continue;
        }
        const int32_t auswahl = s.wAuswahl;
        if (adresse == 0) {
            ModbusWort(r, static_cast<uint16_t>(l.lPosten));
        } else if (adresse == 1) {
            ModbusWort(r, static_cast<uint16_t>(auswahl));
        } else if (adresse == 2 || (adresse == 3 && l.b32Bit)) {
            WertAnhaengen(r, l, auswahl, adresse - 2);
        } else {
            int32_t versatz = 0;
            const int32_t z = adresse <= 0xFFFF ? VaduvSeitenZeile(static_cast<uint16_t>(adresse), versatz) : -1;
            const int32_t n = s.wErsteZeile + z;
            if (z >= 0 && versatz == 0) {
                ModbusWort(r, VaduvZeilenNummerLesen(s, z, l.lK));
            } else if (z >= 0 && (versatz == 1 || (versatz == 2 && l.b32Bit))) {
                WertAnhaengen(r, l, n, versatz - 1);
            } else if (z >= 0 && (versatz == 100 || versatz == 200) && k == 0) {
                // A text answers only a read that starts at it, and ends it.
                SymbolAnhaengen(r, l, n, anzahl, versatz == 100 ? offsetof(tSymbolSatz, acKommentar) : 0);
                return;
            } else {
                ModbusWort(r, 0);
            }
        }
    }
}

void Schreiben6(ModbusRahmen& r, const tListe& l, VaduvListenSeite& s) {
    const uint16_t v = static_cast<uint16_t>(r.sAnzahl);
    const int32_t adresse = r.wStartAdresse;
    if (adresse == 1) {
        s.wAuswahl = v;
    } else if (adresse == 2) {
        BitSchreiben(l, s.wAuswahl, v);
    } else if (!VaduvSeitenBefehl(s, adresse, v, l.lK)) {
        int32_t versatz = 0;
        const int32_t z = VaduvSeitenZeile(r.wStartAdresse, versatz);
        if (z >= 0 && versatz == 1) BitSchreiben(l, s.wErsteZeile + z, v);
    }
}

void Schreiben16(ModbusRahmen& r, const tListe& l, VaduvListenSeite& s) {
    if (l.eWert != Wert::NRegister && l.eWert != Wert::RRegister) return;
    if (r.wStartAdresse == 2) {
        RegisterSchreiben(r, l, s.wAuswahl);
        return;
    }
    int32_t versatz = 0;
    const int32_t z = VaduvSeitenZeile(r.wStartAdresse, versatz);
    if (z >= 0 && versatz == 1) RegisterSchreiben(r, l, s.wErsteZeile + z);
}

// Unit 145: the selected STRING variable only.
void Strings(ModbusRahmen& r, VaduvListenSeite& s) {
    const int32_t auswahl = s.wAuswahl;
    const bool da = auswahl >= 1 && auswahl <= ANZAHL_STRINGVARIABLEN && StringVariablen != nullptr;
    switch (r.cFunctionCode) {
        case 3:
        case 4: {
            ModbusLeseAntwort(r);
            const int32_t anzahl = VaduvSeitenAnzahl(r);
            for (int32_t k = 0; k < anzahl; ++k) {
                const int32_t adresse = r.wStartAdresse + k;
                if (adresse == 0) {
                    ModbusWort(r, ANZAHL_STRINGVARIABLEN);
                } else if (adresse == 1) {
                    ModbusWort(r, static_cast<uint16_t>(auswahl));
                } else if (adresse == 1000 && k == 0) {
                    const int32_t bytes = 2 * anzahl < TEXT_MAX ? 2 * anzahl : TEXT_MAX;
                    char text[TEXT_MAX] = {};
                    // The record's bytes from its start: the text, its NUL and what lies behind.
                    for (int32_t i = 0; da && i < bytes; ++i) text[i] = Lade(StringVariablen[auswahl - 1][i]);
                    ModbusBytes(r, text, bytes);
                    return;
                } else {
                    ModbusWort(r, 0);
                }
            }
            return;
        }
        case 6:
            if (r.wStartAdresse == 1) s.wAuswahl = static_cast<uint16_t>(r.sAnzahl);
            ModbusSchreibAntwort(r);
            return;
        case 16:
            if (r.wStartAdresse == 1000 && da) {
                // The bytes the request says and carries, at most 80, then a NUL.
                int32_t n = ModbusAnfrageByte(r, 12);
                if (n > TEXT_MAX) n = TEXT_MAX;
                if (n > r.lEmpfangen - 13) n = r.lEmpfangen - 13 > 0 ? r.lEmpfangen - 13 : 0;
                char* ziel = StringVariablen[auswahl - 1];
                for (int32_t i = 0; i < n; ++i) Speichere(ziel[i], static_cast<char>(ModbusAnfrageByte(r, 13 + i)));
                Speichere(ziel[n], '\0');
            }
            ModbusSchreibAntwort(r);
            return;
        default: return;
    }
}

}  // namespace

void VaduvListenAuswahlStarten() {
    for (VaduvListenSeite& s : Seiten) s.wAuswahl = 1;
}

void VaduvModbusListe(ModbusRahmen& r, int32_t einheit) {
    const int32_t index = einheit - ERSTE_LISTE;
    if (index < 0 || index >= ANZAHL_LISTEN) return;
    const tListe& l = LISTEN[index];
    VaduvListenSeite& s = Seiten[index];
    if (l.eWert == Wert::String) {
        Strings(r, s);
        return;
    }
    switch (r.cFunctionCode) {
        case 3:
        case 4: Lesen(r, l, s); return;
        case 6:
            Schreiben6(r, l, s);
            ModbusSchreibAntwort(r);
            return;
        case 16:
            Schreiben16(r, l, s);
            ModbusSchreibAntwort(r);
            return;
        default: return;
    }
}
