// Unit 99, the system unit: operating state, errors and their texts, date and
// time, version and serial number, and the console's own page, command word and
// language; operating-state requests; the console handshake of the extension
// consoles. The data server's copy acts on the console record of the
// connection, the system-console thread's copy on record 0.
#include <cstdio>
#include <cstring>

#include "core/battery_area.h"
#include "core/config.h"
#include "core/console.h"
#include "core/cycle_counters.h"
#include "core/errors.h"
#include "core/operating_state.h"
#include "interpreter/slot_texts.h"
#include "interpreter/slots.h"
#include "modbus/modbus_frame.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "service/pc_protocol.h"

namespace {

constexpr char VERSION_TEXT[] = "6.25";
constexpr int32_t FEHLER_FREMDE_SEITENMELDUNG = 210;
constexpr uint16_t NEU_VERBUNDEN_KOMMANDO = 0x7FF9;
constexpr int PARAM_SPRACHE = 0;
constexpr int PARAM_MELDEKANAL_REGISTER = 23;

// Register addresses of the system unit.
enum : int32_t {
    REG_BETRIEBSART = 0,
    REG_FEHLER = 1,
    REG_ABLAUFFEHLER = 2,
    REG_START = 3,
    REG_STOP = 4,
    REG_BREAK = 5,
    REG_QUITTIEREN = 6,
    REG_SEITE = 7,
    REG_KONSOLEN_BYTE = 8,
    REG_KOMMANDO = 9,
    REG_PC_NICHT_VERBUNDEN = 14,
    REG_TOOL = 15,
    REG_EDITOR = 16,
    REG_BATTERIE = 17,
    REG_SLAVE_START = 18,
    REG_SLAVE_STOP = 19,
    REG_SPRACHE = 100,
    REG_ZEIT = 200,
    REG_FEHLERTEXT = 1000,
    REG_ABLAUFFEHLERTEXT = 2000,
    REG_SERIENNUMMER = 3000,
    REG_VERSION = 4000,
    REG_PROGRAMM = 5000,
    REG_ZEILE = 6000,
    REG_SYSTEMBLOCK = 10000,
};

uint8_t Bcd(uint32_t wert) { return static_cast<uint8_t>(((wert / 10) % 10) << 4 | (wert % 10)); }

uint16_t Niedrig16(int64_t wert) { return static_cast<uint16_t>(wert); }

tBedienkonsole& Konsole(const ModbusRahmen& r) {
    const int32_t index = r.bSystemkonsole != 0 ? KONSOLEN_INDEX_SYSTEM : r.lKonsolenIndex;
    return BedienkonsoleData[(index >= 0 && index < ANZAHL_BEDIENKONSOLEN) ? index : KONSOLEN_INDEX_SONSTIGE];
}

// Local date and time, 8 bytes: year (last two digits), month, day, hour,
// minute, second, day of week, 0.
void ZeitKurz(ModbusRahmen& r) {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    const uint8_t b[8] = {Bcd(t.wYear % 100), Bcd(t.wMonth),  Bcd(t.wDay),
                          Bcd(t.wHour),       Bcd(t.wMinute), Bcd(t.wSecond),
                          static_cast<uint8_t>(t.wDayOfWeek & 0x0F), 0};
    ModbusBytes(r, b, 8);
}

// System time (UTC), 8 bytes: year (four digits in two bytes), month, day,
// hour, minute, second, day of week.
void ZeitLang(ModbusRahmen& r) {
    SYSTEMTIME t{};
    GetSystemTime(&t);
    const uint8_t b[8] = {Bcd(t.wYear / 100),  Bcd(t.wYear % 100), Bcd(t.wMonth),  Bcd(t.wDay),
                          Bcd(t.wHour),        Bcd(t.wMinute),     Bcd(t.wSecond),
                          static_cast<uint8_t>(t.wDayOfWeek & 0x0F)};
    ModbusBytes(r, b, 8);
}

// `feld` bytes: the text's characters (at most feld) and then 0 bytes.
void TextFeld(ModbusRahmen& r, const char* text, int32_t feld) {
    const int32_t laenge = static_cast<int32_t>(strnlen(text, static_cast<size_t>(feld)));
    ModbusBytes(r, text, laenge);
    ModbusNullen(r, feld - laenge);
}

int32_t Zeichen(int32_t anzahl, int32_t grenze) {
    const int32_t bytes = anzahl > 0 ? 2 * anzahl : 0;
    return bytes < grenze ? bytes : grenze;
}

// The command word of the record, first mirrored from the N-register that
// general parameter 23 names while the automatic runs.
uint16_t KommandoMitSpiegel(tBedienkonsole& k) {
    const int32_t register1 = Lade(AllgParameter[PARAM_MELDEKANAL_REGISTER]);
    if (AutomatikAktiv.load() != 0 && register1 != 0) {
        const int32_t index = register1 - 1;
        if (index >= 0 && index < ANZAHL_N_REGISTER) k.wSeriellerMeldeKanal = Niedrig16(Lade(NRegister[index]));
    }
    return k.wSeriellerMeldeKanal.load();
}

// FC3 from register 7 or 8: page (from 7 only), console byte, command word,
// then 0 for every further register of the request.
void SeitenBlock(ModbusRahmen& r, tBedienkonsole& k, int32_t erstesRegister, int32_t anzahl) {
    for (int32_t i = 0; i < anzahl && r.bUeberlauf == 0; ++i) {
        const int32_t reg = erstesRegister + i;
        if (reg == REG_SEITE) {
            ModbusWort(r, k.wAbbildBildNummer.load());
        } else if (reg == REG_KONSOLEN_BYTE) {
            ModbusWort(r, k.cAbbildRegister8.load());
        } else if (reg == REG_KOMMANDO) {
            ModbusWort(r, erstesRegister == REG_SEITE ? KommandoMitSpiegel(k) : k.wSeriellerMeldeKanal.load());
        } else {
            ModbusWort(r, 0);
        }
    }
}

void DatenFc3(ModbusRahmen& r, tBedienkonsole& k) {
    ModbusLeseAntwort(r);
    const int32_t start = r.wStartAdresse;
    const int32_t anzahl = r.sAnzahl;
    for (int32_t i = 0; i < anzahl && r.bUeberlauf == 0; ++i) {
        const int32_t reg = start + i;
        switch (reg) {
            case REG_BETRIEBSART: ModbusWort(r, Niedrig16(Betriebsart.load())); break;
            case REG_FEHLER: ModbusWort(r, Niedrig16(Fehlernummer.load())); break;
            case REG_ABLAUFFEHLER: ModbusWort(r, Niedrig16(lAblaufFehlernummer.load())); break;
            case REG_SEITE:
            case REG_KONSOLEN_BYTE:
                // The walk ends as the row of register 7 (or 8 as the start) says.
                SeitenBlock(r, k, reg, anzahl - i);
                return;
            case REG_KOMMANDO: ModbusWort(r, k.wSeriellerMeldeKanal.load()); break;
            case REG_ZEIT: ZeitKurz(r); return;  // the read ends here whatever the count
            default: ModbusWort(r, 0); break;
        }
    }
}

// Reads a text register (FC4 1000..6000, 10000) as the whole request.
bool TextRegister(ModbusRahmen& r, int32_t reg, int32_t anzahl, bool systemkonsole) {
    char text[512];
    switch (reg) {
        case REG_FEHLERTEXT:
            HoleFehlermeldungstext(text, sizeof text);
            TextFeld(r, text, Zeichen(anzahl, 255));
            return true;
        case REG_ABLAUFFEHLERTEXT:
            HoleAblaufFehlerText(text, sizeof text);
            TextFeld(r, text, Zeichen(anzahl, 255));
            return true;
        case REG_SERIENNUMMER:
            TextFeld(r, acSeriennummer, Zeichen(anzahl, 64));
            return true;
        case REG_VERSION:
            TextFeld(r, VERSION_TEXT, Zeichen(anzahl, 64));
            return true;
        case REG_PROGRAMM: {
            const int32_t laenge = ProgrammNameMitTyp(text, sizeof text);
            const int32_t bytes = Zeichen(anzahl, laenge > 0 ? laenge : 0);
            ModbusBytes(r, text, bytes);
            return true;
        }
        case REG_ZEILE: {
            const int32_t bytes = anzahl > 0 ? 2 * anzahl : 0;
            if (bytes > ModbusPlatz(r)) {
                r.bUeberlauf = 1;
                return true;
            }
            int32_t laenge = AktuelleZeileText(text, sizeof text);
            if (laenge < 0) laenge = 0;
            if (laenge > bytes) laenge = bytes;
            ModbusBytes(r, text, laenge);
            for (int32_t i = laenge; i < bytes; ++i) ModbusByte(r, ' ');
            return true;
        }
        case REG_SYSTEMBLOCK: {
            if (systemkonsole) return false;  // the console's unit has no block: it reads 0
            ModbusWort(r, 1);
            ModbusWort(r, Niedrig16(Betriebsart.load()));
            ModbusWort(r, Niedrig16(Fehlernummer.load()));
            ModbusWort(r, Niedrig16(lAblaufFehlernummer.load()));
            HoleFehlermeldungstext(text, sizeof text);
            TextFeld(r, text, 255);
            HoleAblaufFehlerText(text, sizeof text);
            TextFeld(r, text, 255);
            TextFeld(r, VERSION_TEXT, 64);
            TextFeld(r, acSeriennummer, 64);
            return true;
        }
        default:
            return false;
    }
}

void Fc4(ModbusRahmen& r, tBedienkonsole& k, bool systemkonsole) {
    ModbusLeseAntwort(r);
    const int32_t start = r.wStartAdresse;
    const int32_t anzahl = r.sAnzahl;
    // A text register serves the whole request; met later in a walk it reads 0.
    if (TextRegister(r, start, anzahl, systemkonsole)) return;
    for (int32_t i = 0; i < anzahl && r.bUeberlauf == 0; ++i) {
        const int32_t reg = start + i;
        switch (reg) {
            case REG_BETRIEBSART: ModbusWort(r, Niedrig16(Betriebsart.load())); break;
            case REG_FEHLER: ModbusWort(r, Niedrig16(Fehlernummer.load())); break;
            case REG_ABLAUFFEHLER: ModbusWort(r, Niedrig16(lAblaufFehlernummer.load())); break;
            case REG_SEITE:
            case REG_KONSOLEN_BYTE:  // repeats the page of register 7
                ModbusWort(r, k.wAbbildBildNummer.load());
                break;
            case REG_PC_NICHT_VERBUNDEN:
                if (systemkonsole) {
                    ModbusByteWert(r, bPcNichtVerbunden.load());
                } else {
                    ModbusWort(r, 0);
                }
                break;
            case REG_BATTERIE:
                if (systemkonsole) {
                    ModbusByteWert(r, bBatterieLeer.load());
                } else {
                    ModbusWort(r, 0);
                }
                break;
            case REG_SPRACHE: ModbusWort(r, k.wAbbildDerSprachenNummer.load()); break;
            case REG_ZEIT: ZeitLang(r); return;  // the read ends here
            default: ModbusWort(r, 0); break;
        }
    }
}

// ---- requests -------------------------------------------------------------------------

void StartAnfordern(int16_t wert) {
    const uint32_t zustand = Betriebsart.load();
    if (wert > 0 && Fehlernummer.load() == 0 && (zustand == 1 || (zustand >= 11 && zustand <= 19))) {
        cAutomatikStartAnforderung = 5;
        MaschinenSteuerblock.abStopMerker[2] = 1;
    }
}

void Quittieren() {
    bAutomatikStopAnforderung = 1;
    bAblaufQuittierAnforderung = 1;
    bQuittierAnforderung = 1;
}

// The requests that both copies of the unit serve alike (registers 3 to 6).
bool GemeinsameAnforderung(int32_t reg, int16_t wert) {
    switch (reg) {
        case REG_START: StartAnfordern(wert); return true;
        case REG_STOP:
            if (wert > 0) MaschinenSteuerblock.abStopUrsache[0] = 1;
            return true;
        case REG_BREAK:
            if (wert > 0) MaschinenSteuerblock.abStopUrsache[11] = 1;
            return true;
        case REG_QUITTIEREN:
            if (wert > 0) Quittieren();
            return true;
        default:
            return false;
    }
}

// The language of a console, which is also the controller's language; a value
// outside the limits of general parameter 0 is not taken (it would also read
// as a page request once added to the language command word).
void SpracheSetzen(tBedienkonsole& k, int16_t wert) {
    int32_t minimum = Lade(AllgParameterMin[PARAM_SPRACHE]);
    int32_t maximum = Lade(AllgParameterMax[PARAM_SPRACHE]);
    if (maximum < minimum || (minimum == 0 && maximum == 0)) {
        minimum = 1;  // limits not loaded: German and English
        maximum = 2;
    }
    if (wert < minimum || wert > maximum) return;
    k.wAbbildDerSprachenNummer = static_cast<uint16_t>(wert);
    Speichere(AllgParameter[PARAM_SPRACHE], wert);
}

void SlaveStart(int16_t wert) {
    if (wert > 0 && Fehlernummer.load() == 0 && Betriebsart.load() == 1) {
        bSlaveStopAnforderung = 0;
        bSlaveStartAnforderung = 1;
    }
}

void SlaveStop(int16_t wert) {
    if (wert > 0) {
        bSlaveStartAnforderung = 0;
        bSlaveStopAnforderung = 1;
    }
}

// FC6 register 7 of the data server: the page a console shows, and the
// handshake of the extension consoles.
void SeitenMeldung(const ModbusRahmen& r, tBedienkonsole& k, uint16_t seite) {
    if (r.lKonsolenIndex == KONSOLEN_INDEX_SONSTIGE) {
        // A client that is not a console must not report pages: the machine
        // is stopped with error 210 (once).
        if (Fehlernummer.load() != FEHLER_FREMDE_SEITENMELDUNG) {
            const uint32_t ip = k.lIpAdresse.load();
            char text[96];
            std::snprintf(text, sizeof text, "Modbus: Seitenmeldung von %u.%u.%u.%u (kein Bediengeraet)\n", ip & 0xFFu,
                          (ip >> 8) & 0xFFu, (ip >> 16) & 0xFFu, ip >> 24);
            DebugAusgabe(text);
            FehlerMeldenNummer(FEHLER_FREMDE_SEITENMELDUNG);
        }
        return;
    }
    k.wAbbildBildNummer = seite;
    const tBedienkonsole& system = BedienkonsoleData[BEDIENKONSOLE_SYSTEM];
    if (k.bKonsoleNeuVerbunden.load() != 0) {
        k.wSeriellerMeldeKanal = NEU_VERBUNDEN_KOMMANDO;
        k.bKonsoleNeuVerbunden = 0;
    } else if (&k != &system && k.wAbbildDerSprachenNummer.load() != system.wAbbildDerSprachenNummer.load()) {
        const uint16_t sprache = system.wAbbildDerSprachenNummer.load();
        k.wSeriellerMeldeKanal = static_cast<uint16_t>(SPRACH_ANFORDERUNG + sprache);
        k.wAbbildDerSprachenNummer = sprache;
    }
}

void DatenFc6(ModbusRahmen& r, tBedienkonsole& k) {
    const int32_t reg = r.wStartAdresse;
    const int16_t wert = r.sAnzahl;
    ModbusSchreibAntwort(r);
    if (GemeinsameAnforderung(reg, wert)) return;
    switch (reg) {
        case REG_SEITE: SeitenMeldung(r, k, static_cast<uint16_t>(wert)); break;
        case REG_KONSOLEN_BYTE: k.cAbbildRegister8 = static_cast<uint8_t>(wert); break;
        case REG_KOMMANDO: k.wSeriellerMeldeKanal = static_cast<uint16_t>(wert); break;
        case REG_SLAVE_START: SlaveStart(wert); break;
        case REG_SLAVE_STOP: SlaveStop(wert); break;
        case REG_SPRACHE: SpracheSetzen(k, wert); break;
        default: break;
    }
}

void KonsoleFc6(ModbusRahmen& r, tBedienkonsole& k) {
    const int32_t reg = r.wStartAdresse;
    const int16_t wert = r.sAnzahl;
    ModbusSchreibAntwort(r);
    if (GemeinsameAnforderung(reg, wert)) return;
    switch (reg) {
        case REG_SEITE: k.wAbbildBildNummer = static_cast<uint16_t>(wert); break;
        case REG_KONSOLEN_BYTE: k.cAbbildRegister8 = static_cast<uint8_t>(wert); break;
        case REG_KOMMANDO: k.wSeriellerMeldeKanal = static_cast<uint16_t>(wert); break;
        case REG_TOOL: sToolStartAnforderung = wert; break;
        case REG_EDITOR: sEditorStartAnforderung = wert; break;
        case REG_SLAVE_STOP: SlaveStop(wert); break;
        case REG_SPRACHE: SpracheSetzen(k, wert); break;
        default: break;  // register 18 (slave start) is not served here
    }
}

// FC16: the values of the byte count (a signed byte: 128 or more writes
// nothing), each to register start + k; only values whose bytes arrived are
// taken. Always the write reply.
void Fc16(ModbusRahmen& r, tBedienkonsole& k, bool systemkonsole) {
    ModbusSchreibAntwort(r);
    if (static_cast<int8_t>(ModbusAnfrageByte(r, 12)) < 0) return;
    const int32_t werte = ModbusSchreibDatenBytes(r) / 2;
    for (int32_t i = 0; i < werte; ++i) {
        const int32_t reg = r.wStartAdresse + i;
        const int16_t wert = static_cast<int16_t>(ModbusAnfrageWort(r, 13 + 2 * i));
        if (GemeinsameAnforderung(reg, wert) || systemkonsole) continue;
        if (reg == REG_SEITE) {
            if (r.lKonsolenIndex != KONSOLEN_INDEX_SONSTIGE) k.wAbbildBildNummer = static_cast<uint16_t>(wert);
        } else if (reg == REG_KOMMANDO) {
            k.wSeriellerMeldeKanal = static_cast<uint16_t>(wert);
        }
    }
}

}  // namespace

void TCPModbusSystemDaten(ModbusRahmen& r) {
    tBedienkonsole& k = Konsole(r);
    switch (r.cFunctionCode) {
        case 3: DatenFc3(r, k); break;
        case 4: Fc4(r, k, false); break;
        case 6: DatenFc6(r, k); break;
        case 16: Fc16(r, k, false); break;
        default: break;  // the empty reply
    }
}

void VaduvModbusSystemDaten(ModbusRahmen& r) {
    tBedienkonsole& k = BedienkonsoleData[BEDIENKONSOLE_SYSTEM];
    switch (r.cFunctionCode) {
        case 3: {
            ModbusLeseAntwort(r);
            const int32_t start = r.wStartAdresse;
            const int32_t anzahl = r.sAnzahl;
            if (start == REG_SEITE || start == REG_KONSOLEN_BYTE) {
                SeitenBlock(r, k, start, anzahl);
            } else if (start == REG_PC_NICHT_VERBUNDEN) {
                for (int32_t i = 0; i < anzahl && r.bUeberlauf == 0; ++i) {
                    if (i == 0) {
                        ModbusByteWert(r, bPcNichtVerbunden.load());
                    } else {
                        ModbusWort(r, 0);
                    }
                }
            }
            break;  // any other start: a read reply without data
        }
        case 4: Fc4(r, k, true); break;
        case 6: KonsoleFc6(r, k); break;
        case 16: Fc16(r, k, true); break;
        default: break;
    }
}
