// The register, string and bit units (100, 101, 103, 104, 105, 110, 120, 130,
// 131): N- and R-registers, the STRING variables, the low bytes of N-registers,
// input, output and marker bits and the marker words. Every unit but 105 exists
// on the data server and on the system-console thread with the same layout;
// where the two differ (unit 110's function codes, unit 103's answer to a bad
// string number) the frame's bSystemkonsole chooses.
//
// Each unit checks its limits before it touches any data: a request outside
// them gets exception 2 (address) or 3 (count) and changes nothing. A read
// with a count of 0 or below serves no register. A write with function code
// 16 takes its values from its byte count, not its count field: the limits
// hold for every value the byte count announces, and of those only the values
// whose bytes arrived are stored (ModbusSchreibDatenBytes), never stale bytes
// of the buffer; a trailing byte that does not fill a value is ignored.
#include <bit>
#include <cstring>

#include "core/battery_area.h"
#include "core/process_image.h"
#include "core/texts.h"
#include "modbus/modbus_frame.h"
#include "platform/display.h"
#include "platform/shared.h"

namespace {

constexpr int32_t REGISTER_WERTE_MAX = 63;   // values of one N/R read (fewer than 64)
constexpr int32_t BYTE_REGISTER_MAX = 63;    // registers of one unit-104 read
constexpr int32_t BITS_MAX = 126;            // bits of one read or write (below 127)
constexpr int32_t MERKER_WORTE_MAX = 63;     // marker words of one read
constexpr int32_t STRING_ZEICHEN_MAX = 80;   // characters of a STRING variable
constexpr int32_t STRING_ADRESSEN_SCHRITT = 1000;

// ---- N- and R-registers ---------------------------------------------------------------

enum class RegisterArt { N, R };

// Index and value count must lie inside the 8192 registers (a count of 0 or
// below reads nothing); false with exception 2 set.
bool RegisterBereich(ModbusRahmen& r, int32_t index, int32_t werte) {
    if (index > ANZAHL_N_REGISTER || index + werte > ANZAHL_N_REGISTER) {
        ModbusAusnahme(r, MODBUS_AUSNAHME_ADRESSE);
        return false;
    }
    return true;
}

// Index and value count of an FC3 read (start / 2, count / 2).
bool RegisterLeseBereich(ModbusRahmen& r, int32_t& index, int32_t& werte) {
    if (!ModbusAnzahlGueltig(r, r.sAnzahl, 2 * REGISTER_WERTE_MAX + 1)) return false;
    index = r.wStartAdresse / 2;
    werte = r.sAnzahl / 2;
    return RegisterBereich(r, index, werte);
}

// The values an FC16 write announces by its byte count, `breite` bytes each,
// whether or not all their bytes arrived: the unit's limits hold for them.
int32_t AngesagteWerte(const ModbusRahmen& r, int32_t breite) { return ModbusAnfrageByte(r, 12) / breite; }

// Index and value count of an FC16 write: start / 2, and the values whose
// bytes arrived, once the byte count's values (byte count / 4) lie inside.
bool RegisterSchreibBereich(ModbusRahmen& r, int32_t& index, int32_t& werte) {
    index = r.wStartAdresse / 2;
    if (!RegisterBereich(r, index, AngesagteWerte(r, 4))) return false;
    werte = ModbusSchreibDatenBytes(r) / 4;
    return true;
}

bool BereichDa(ModbusRahmen& r, const void* bereich) {
    if (bereich != nullptr) return true;
    // The battery-backed area is not carved: there is nothing to address.
    ModbusAusnahme(r, MODBUS_AUSNAHME_ADRESSE);
    return false;
}

void Register32(ModbusRahmen& r, RegisterArt art) {
    if (!BereichDa(r, art == RegisterArt::N ? static_cast<const void*>(NRegister) : RRegister)) return;
    int32_t index = 0;
    int32_t werte = 0;
    switch (r.cFunctionCode) {
        case 3:
            if (!RegisterLeseBereich(r, index, werte)) return;
            ModbusLeseAntwort(r);
            for (int32_t k = 0; k < werte; ++k) {
                if (art == RegisterArt::N) {
                    ModbusLang(r, static_cast<uint32_t>(Lade(NRegister[index + k])));
                } else {
                    ModbusFloat(r, Lade(RRegister[index + k]));
                }
            }
            return;
        case 16:
            if (!RegisterSchreibBereich(r, index, werte)) return;
            for (int32_t k = 0; k < werte; ++k) {
                const uint32_t bits = ModbusAnfrageLang(r, 13 + 4 * k);
                if (art == RegisterArt::N) {
                    Speichere(NRegister[index + k], static_cast<int32_t>(bits));
                } else {
                    // The IEEE bits as they came, in one whole-word store.
                    Speichere(RRegister[index + k], std::bit_cast<float>(bits));
                }
            }
            ModbusSchreibAntwort(r);
            return;
        default:
            return;  // empty reply
    }
}

// Unit 104: register k holds the low bytes of N-registers start + 2k and
// start + 2k + 1. FC16 is checked and answered like unit 100 but stores nothing.
void NRegisterBytes(ModbusRahmen& r) {
    if (!BereichDa(r, NRegister)) return;
    switch (r.cFunctionCode) {
        case 3: {
            if (!ModbusAnzahlGueltig(r, r.sAnzahl, BYTE_REGISTER_MAX)) return;
            const int32_t start = r.wStartAdresse;
            if (start + 2 * r.sAnzahl > ANZAHL_N_REGISTER) {
                ModbusAusnahme(r, MODBUS_AUSNAHME_ADRESSE);
                return;
            }
            ModbusLeseAntwort(r);
            for (int32_t k = 0; k < r.sAnzahl; ++k) {
                ModbusByte(r, static_cast<uint8_t>(Lade(NRegister[start + 2 * k])));
                ModbusByte(r, static_cast<uint8_t>(Lade(NRegister[start + 2 * k + 1])));
            }
            return;
        }
        case 16: {
            int32_t index = 0;
            int32_t werte = 0;
            if (!RegisterSchreibBereich(r, index, werte)) return;
            ModbusSchreibAntwort(r);
            return;
        }
        default:
            return;
    }
}

// ---- STRING variables -----------------------------------------------------------------

// Character p of STRING variable n (1..64); the storage holds 82 bytes.
char StringZeichen(int32_t n, int32_t p) { return Lade(StringVariablen[n - 1][p]); }
void StringZeichenSetzen(int32_t n, int32_t p, char c) { Speichere(StringVariablen[n - 1][p], c); }

// The characters that a read of `anzahl` registers answers from `text`
// (a NUL-terminated text of at most 81 bytes): the walk over 2 x count
// positions (at most 80), then zero bytes up to and including position 80.
template <typename Zeichen>
void StringLesen(ModbusRahmen& r, Zeichen zeichen) {
    int32_t grenze = 2 * static_cast<int32_t>(r.sAnzahl);
    if (grenze > STRING_ZEICHEN_MAX) grenze = STRING_ZEICHEN_MAX;
    ModbusLeseAntwort(r);
    int32_t p = 0;
    while (p < grenze) {
        const char c = zeichen(p);
        ++p;  // the terminating NUL uses up its position without being sent
        if (c == 0) break;
        ModbusByte(r, static_cast<uint8_t>(c));
    }
    ModbusNullen(r, STRING_ZEICHEN_MAX + 1 - p);
}

// The console's stand-in for a bad string number: the message with the start
// register, shown in the main window and served as the string's text. Sized
// for a whole STRING variable plus its NUL, so a write into it stays inside.
struct tErsatzString {
    char acText[STRINGVARIABLE_LAENGE];
};

tErsatzString ErsatzString(const ModbusRahmen& r) {
    tErsatzString e{};
    TextFormatieren(e.acText, sizeof e.acText, "%d : Falsche String-Start-Adresse",
                    {static_cast<int32_t>(r.wStartAdresse)});
    AnzeigeTextSetzen(FELD_MELDUNGEN, e.acText);
    return e;
}

void Strings(ModbusRahmen& r) {
    if (!BereichDa(r, StringVariablen)) return;
    const bool konsole = r.bSystemkonsole != 0;
    if (r.cFunctionCode != 3 && r.cFunctionCode != 16) {
        if (konsole) {
            char text[64];
            TextFormatieren(text, sizeof text, "%X : Falsche cVaduvModbusFunctionCode",
                            {static_cast<int32_t>(static_cast<uint8_t>(r.cFunctionCode))});
            AnzeigeTextSetzen(FELD_MELDUNGEN, text);
        }
        return;  // empty reply
    }
    const int32_t n = r.wStartAdresse / STRING_ADRESSEN_SCHRITT;
    const bool gueltig = n >= 1 && n <= ANZAHL_STRINGVARIABLEN;
    if (!gueltig && !konsole) {
        ModbusAusnahme(r, MODBUS_AUSNAHME_ADRESSE);
        return;
    }
    if (r.cFunctionCode == 3) {
        if (gueltig) {
            StringLesen(r, [n](int32_t p) { return StringZeichen(n, p); });
        } else {
            const tErsatzString e = ErsatzString(r);
            StringLesen(r, [&e](int32_t p) { return e.acText[p]; });
        }
        return;
    }
    int32_t bytes = ModbusSchreibDatenBytes(r);
    if (bytes > STRING_ZEICHEN_MAX) bytes = STRING_ZEICHEN_MAX;
    if (gueltig) {
        for (int32_t i = 0; i < bytes; ++i) StringZeichenSetzen(n, i, static_cast<char>(ModbusAnfrageByte(r, 13 + i)));
        StringZeichenSetzen(n, bytes, 0);
    } else {
        // The text would go into the stand-in and be lost with it: nothing
        // is stored, the message is shown.
        ErsatzString(r);
    }
    ModbusSchreibAntwort(r);
}

// Unit 105: two characters per register, the first in the LOW byte; the
// storage is taken byte by byte, bytes after the terminating NUL included.
void StringsGetauscht(ModbusRahmen& r) {
    if (!BereichDa(r, StringVariablen)) return;
    if (r.cFunctionCode != 3 && r.cFunctionCode != 16) return;
    const int32_t n = r.wStartAdresse / STRING_ADRESSEN_SCHRITT;
    if (n < 1 || n > ANZAHL_STRINGVARIABLEN) {
        ModbusAusnahme(r, MODBUS_AUSNAHME_ADRESSE);
        return;
    }
    if (r.cFunctionCode == 3) {
        int32_t grenze = 2 * static_cast<int32_t>(r.sAnzahl);
        if (grenze > STRING_ZEICHEN_MAX) grenze = STRING_ZEICHEN_MAX;
        ModbusLeseAntwort(r);
        for (int32_t i = 0; 2 * i < grenze; ++i) {
            ModbusByte(r, static_cast<uint8_t>(StringZeichen(n, 2 * i + 1)));
            ModbusByte(r, static_cast<uint8_t>(StringZeichen(n, 2 * i)));
        }
        return;
    }
    int32_t bytes = ModbusSchreibDatenBytes(r);
    if (bytes > STRING_ZEICHEN_MAX) bytes = STRING_ZEICHEN_MAX;
    int32_t ende = 0;
    for (int32_t i = 0; 2 * i < bytes; ++i) {
        StringZeichenSetzen(n, 2 * i, static_cast<char>(ModbusAnfrageByte(r, 13 + 2 * i + 1)));
        StringZeichenSetzen(n, 2 * i + 1, static_cast<char>(ModbusAnfrageByte(r, 13 + 2 * i)));
        ende = 2 * i + 2;
    }
    StringZeichenSetzen(n, ende, 0);
    ModbusSchreibAntwort(r);
}

// ---- bits -------------------------------------------------------------------------------

enum class BitArt { Eingang, Ausgang, Merker };

uint8_t BitLesen(BitArt art, uint32_t i) {
    switch (art) {
        case BitArt::Eingang: return EingangLesen(i);
        case BitArt::Ausgang: return AusgangLesen(i);
        case BitArt::Merker: return MerkerLesen(i);
    }
    return 0;
}

void BitSetzen(BitArt art, uint32_t i, uint8_t wert) {
    switch (art) {
        case BitArt::Eingang: EingangSetzen(i, wert); break;
        case BitArt::Ausgang: AusgangSetzen(i, wert); break;
        case BitArt::Merker: MerkerSetzen(i, wert); break;
    }
}

// A read of `count` bits from the start register, one register each (00 0s).
void BitsLesen(ModbusRahmen& r, BitArt art) {
    if (!ModbusAnzahlGueltig(r, r.sAnzahl, BITS_MAX)) return;
    const int32_t start = r.wStartAdresse;
    if (start + r.sAnzahl > static_cast<int32_t>(ANZAHL_EA_BITS)) {
        ModbusAusnahme(r, MODBUS_AUSNAHME_ADRESSE);
        return;
    }
    ModbusLeseAntwort(r);
    for (int32_t k = 0; k < r.sAnzahl; ++k) ModbusByteWert(r, BitLesen(art, static_cast<uint32_t>(start + k)));
}

// FC6: the bit at the start register := low byte of the value != 0.
void BitSchreiben(ModbusRahmen& r, BitArt art) {
    if (r.wStartAdresse >= ANZAHL_EA_BITS) {
        ModbusAusnahme(r, MODBUS_AUSNAHME_ADRESSE);
        return;
    }
    BitSetzen(art, r.wStartAdresse, static_cast<uint8_t>(static_cast<uint16_t>(r.sAnzahl) & 0xFF));
    ModbusSchreibAntwort(r);
}

// FC16: value k (its low byte) sets or clears bit start + k; every value the
// byte count announces must land inside the 8192 bits and be fewer than 127,
// and the values whose bytes arrived are taken. No value: the write reply.
void BitsSchreiben(ModbusRahmen& r, BitArt art) {
    const int32_t angesagt = AngesagteWerte(r, 2);
    if (!ModbusAnzahlGueltig(r, angesagt, BITS_MAX)) return;
    const int32_t start = r.wStartAdresse;
    if (start + angesagt > static_cast<int32_t>(ANZAHL_EA_BITS)) {
        ModbusAusnahme(r, MODBUS_AUSNAHME_ADRESSE);
        return;
    }
    const int32_t werte = ModbusSchreibDatenBytes(r) / 2;
    for (int32_t k = 0; k < werte; ++k) {
        BitSetzen(art, static_cast<uint32_t>(start + k), ModbusAnfrageByte(r, 14 + 2 * k));
    }
    ModbusSchreibAntwort(r);
}

void Bits(ModbusRahmen& r, BitArt art) {
    if (art == BitArt::Merker && !BereichDa(r, Merker)) return;
    if (art == BitArt::Eingang) {
        // Inputs: the data server writes them with FC6 and FC16 and reads with
        // every other code; the system console only reads them.
        if (r.bSystemkonsole == 0 && r.cFunctionCode == 6) return BitSchreiben(r, art);
        if (r.bSystemkonsole == 0 && r.cFunctionCode == 16) return BitsSchreiben(r, art);
        return BitsLesen(r, art);
    }
    switch (r.cFunctionCode) {
        case 3: return BitsLesen(r, art);
        case 6: return BitSchreiben(r, art);
        case 16: return BitsSchreiben(r, art);
        default: return;
    }
}

// Unit 131: marker word w holds markers 16w .. 16w + 15.
void MerkerWorte(ModbusRahmen& r) {
    if (!BereichDa(r, Merker)) return;
    switch (r.cFunctionCode) {
        case 3: {
            if (!ModbusAnzahlGueltig(r, r.sAnzahl, MERKER_WORTE_MAX)) return;
            const int32_t start = r.wStartAdresse;
            if (start + r.sAnzahl > ANZAHL_MERKER_WORTE) {
                ModbusAusnahme(r, MODBUS_AUSNAHME_ADRESSE);
                return;
            }
            ModbusLeseAntwort(r);
            for (int32_t k = 0; k < r.sAnzahl; ++k) {
                ModbusWort(r, MerkerWortLesen(static_cast<uint32_t>(16 * (start + k) + 1)));
            }
            return;
        }
        case 6:
            if (r.wStartAdresse >= ANZAHL_MERKER_WORTE) {
                ModbusAusnahme(r, MODBUS_AUSNAHME_ADRESSE);
                return;
            }
            MerkerWortSchreiben(16u * r.wStartAdresse + 1u, static_cast<uint16_t>(r.sAnzahl));
            ModbusSchreibAntwort(r);
            return;
        default:
            return;
    }
}

}  // namespace

// ---- data server ---------------------------------------------------------------------------

void TCPModbusNRegister(ModbusRahmen& r) { Register32(r, RegisterArt::N); }
void TCPModbusRRegister(ModbusRahmen& r) { Register32(r, RegisterArt::R); }
void TCPModbusStrings(ModbusRahmen& r) { Strings(r); }
void TCPModbusNRegisterBytes(ModbusRahmen& r) { NRegisterBytes(r); }
void TCPModbusStringsGetauscht(ModbusRahmen& r) { StringsGetauscht(r); }
void TCPModbusEingaenge(ModbusRahmen& r) { Bits(r, BitArt::Eingang); }
void TCPModbusAusgaenge(ModbusRahmen& r) { Bits(r, BitArt::Ausgang); }
void TCPModbusMerker(ModbusRahmen& r) { Bits(r, BitArt::Merker); }
void TCPModbusMerkerWorte(ModbusRahmen& r) { MerkerWorte(r); }

// ---- system-console thread (the frame has bSystemkonsole set) --------------------------------

void VaduvModbusNRegister(ModbusRahmen& r) { Register32(r, RegisterArt::N); }
void VaduvModbusRRegister(ModbusRahmen& r) { Register32(r, RegisterArt::R); }
void VaduvModbusStrings(ModbusRahmen& r) { Strings(r); }
void VaduvModbusNRegisterBytes(ModbusRahmen& r) { NRegisterBytes(r); }
void VaduvModbusEingaenge(ModbusRahmen& r) { Bits(r, BitArt::Eingang); }
void VaduvModbusAusgaenge(ModbusRahmen& r) { Bits(r, BitArt::Ausgang); }
void VaduvModbusMerker(ModbusRahmen& r) { Bits(r, BitArt::Merker); }
void VaduvModbusMerkerWorte(ModbusRahmen& r) { MerkerWorte(r); }
