// The axis units 1..16 of both servers: unit u shows axis u - 1. A client reads
// the axis's type, readiness, limit switches, position, software limits, four
// speed parameters and unit code (the values the axis uses, from its last
// parameter application), speed and error, the slave-mode answer words, the drive's
// four input words, properties of its state and two texts of its symbol
// record; on the data server a slave-mode master also writes the axis's
// command block and reads its slave-mode history as one block. The console
// server serves registers 0..19 and the comment, and the symbol text for every
// other register; it takes no writes.
//
// The read walks the request register by register: a 16-bit entry adds two
// bytes, a 32-bit entry four (also when the request ends in its middle), a
// register without an entry none. A text or the history block ends the walk.
// A text is the reply's only data: it replaces values placed before it.
#include <bit>
#include <cstring>
#include <mutex>

#include "axes/axis_record.h"
#include "axes/axis_services.h"
#include "axes/state_machine.h"
#include "core/process_image.h"
#include "core/symbols.h"
#include "modbus/modbus_frame.h"
#include "platform/shared.h"
#include "platform/mutex.h"

namespace {

enum : int32_t {
    REG_TYP = 0,
    REG_OHNE_STOERUNG = 1,
    REG_POS_ENDSCHALTER = 2,
    REG_NEG_ENDSCHALTER = 3,
    REG_REFERENZIERT = 4,
    REG_STATUSKLASSE = 5,
    REG_IST_POSITION = 6,
    REG_ENDLAGE_MIN = 8,
    REG_ENDLAGE_MAX = 10,
    REG_PARAMETER_0 = 12,  // 12, 14, 16, 18: axis parameters 0..3
    REG_EINHEIT = 20,
    REG_GESCHWINDIGKEIT = 21,
    REG_FEHLERNUMMER = 23,
    REG_SLAVE_ERGEBNIS = 24,
    REG_SLAVE_ECHO = 25,
    REG_SLAVE_QUITTUNG = 26,
    REG_EINGAENGE = 27,  // 27..30
    REG_SLAVE_BEREIT = 31,
    REG_EIGENSCHAFTEN = 32,  // 32..39
    REG_KONSOLE_ENDE = 19,
    REG_KOMMENTAR = 1000,
    REG_SYMBOL = 1100,
    REG_HISTORIE = 10000,
    REG_ANZAHL = 65536,
};

// Property bytes of registers 32..39.
constexpr int EIGENSCHAFTS_BYTES[8] = {ASE_STABIL, ASE_DISABLED, ASE_AUS, ASE_EIN,
                                       ASE_FAEHRT, ASE_IN_POSITION, ASE_GESTOPPT, ASE_STOERUNG};

constexpr int32_t TEXT_MAX = 80;
constexpr int32_t ACHS_EINGANGS_WORT = 256;  // first input word of axis 0's drive
constexpr int32_t HISTORIE_EINTRAEGE = 20;
constexpr int32_t HISTORIE_EINTRAG_BYTES = 38;
constexpr int32_t HISTORIE_BLOCK_BYTES = 2 + HISTORIE_EINTRAEGE * HISTORIE_EINTRAG_BYTES;
static_assert(HISTORIE_BLOCK_BYTES == 762);

// Command block registers of an FC16 write.
enum : int32_t {
    SCHREIB_KOMMANDO = 0,
    SCHREIB_EINGANG = 1,
    SCHREIB_ZIEL = 2,
    SCHREIB_GESCHWINDIGKEIT = 4,
    SCHREIB_RAMPE = 6,
};

// Axis parameters 0..3 as the axis uses them: the record's copies from the
// last parameter application, not the parameter set, which a PC write changes
// before the next start applies it.
float AngewandterParameter(const AchsData& a, int32_t index) {
    switch (index) {
        case 0: return a.fVerfahrGeschwindigkeit.load();
        case 1: return a.fReferenzGeschwindigkeit.load();
        case 2: return a.fManuellGeschwindigkeit.load();
        default: return a.fSchleichgangGeschwindigkeit.load();
    }
}

uint16_t SlaveWort(const std::atomic<int16_t>& wort) { return static_cast<uint16_t>(wort.load()); }

// ---- texts -----------------------------------------------------------------------------------

// 2 x count bytes (at most 80) of the axis's symbol record, from its comment
// or from the start of the record, as the reply's data.
void SymbolText(ModbusRahmen& r, int32_t achse, bool kommentar) {
    int32_t bytes = 2 * static_cast<int32_t>(r.sAnzahl);
    if (bytes > TEXT_MAX) bytes = TEXT_MAX;
    if (bytes < 0) bytes = 0;
    uint8_t text[TEXT_MAX] = {};
    {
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

// ---- the slave-mode history block -------------------------------------------------------------

uint32_t Lang(const uint8_t* b, int offset) {
    uint32_t w;
    std::memcpy(&w, b + offset, sizeof w);
    return w;
}
uint16_t Wort(const uint8_t* b, int offset) {
    uint16_t w;
    std::memcpy(&w, b + offset, sizeof w);
    return w;
}

void HistorieBlock(ModbusRahmen& r, AchsData& a) {
    ModbusByte(r, 0x00);
    ModbusByte(r, 0x01);
    const uint32_t neuester = a.lAchsHistorieIndex.load() % HISTORIE_EINTRAEGE;
    for (int32_t i = 1; i <= HISTORIE_EINTRAEGE; ++i) {
        const tAchsHistorieEintrag& e = a.AchsHistorie[(neuester + static_cast<uint32_t>(i)) % HISTORIE_EINTRAEGE];
        // The slave mode writes the ring in the cycle thread: copy it byte by byte.
        uint8_t b[sizeof e.cDaten];
        for (size_t k = 0; k < sizeof b; ++k) b[k] = Lade(e.cDaten[k]);
        ModbusLang(r, Lang(b, ACHS_HISTORIE_ZEIT));
        ModbusWort(r, Wort(b, ACHS_HISTORIE_KOMMANDO));
        ModbusWort(r, Wort(b, ACHS_HISTORIE_EINGANG));
        ModbusLang(r, Lang(b, ACHS_HISTORIE_ZIEL));
        ModbusLang(r, Lang(b, ACHS_HISTORIE_GESCHWINDIGKEIT));
        ModbusLang(r, Lang(b, ACHS_HISTORIE_RAMPE));
        ModbusWort(r, 0);
        ModbusLang(r, Lang(b, ACHS_HISTORIE_IST_POSITION));
        ModbusWort(r, Wort(b, ACHS_HISTORIE_FREIGABE));
        ModbusWort(r, Wort(b, ACHS_HISTORIE_LETZTES_KOMMANDO));
        ModbusWort(r, Wort(b, ACHS_HISTORIE_MELDUNG));
        ModbusWort(r, Wort(b, ACHS_HISTORIE_FEHLER));
        ModbusWort(r, 0);
        ModbusWort(r, Wort(b, ACHS_HISTORIE_ZUSTAND));
    }
}

// ---- reading ---------------------------------------------------------------------------------

// Registers 0..39 of the data server's map (0..19 on the console): the bytes
// of register `reg` appended; returns the registers it covers (2 for a 32-bit
// entry, 1 otherwise), 0 for a register without an entry (the second half of
// a 32-bit entry, a number beyond the map), which appends nothing.
int32_t WertRegister(ModbusRahmen& r, int32_t achse, int32_t reg, bool konsole) {
    AchsData& a = atA[achse];
    if (konsole && reg > REG_KONSOLE_ENDE) return 0;
    switch (reg) {
        case REG_TYP: ModbusWort(r, static_cast<uint16_t>(a.lAntriebstyp.load())); return 1;
        case REG_OHNE_STOERUNG: ModbusWort(r, static_cast<uint16_t>(AchseOhneStoerung(achse))); return 1;
        case REG_POS_ENDSCHALTER: ModbusWort(r, static_cast<uint16_t>(AchsePosEndschalterFrei(achse))); return 1;
        case REG_NEG_ENDSCHALTER: ModbusWort(r, static_cast<uint16_t>(AchseNegEndschalterFrei(achse))); return 1;
        case REG_REFERENZIERT: ModbusByteWert(r, a.bReferenziert.load()); return 1;
        case REG_STATUSKLASSE: ModbusWort(r, AchseEigenschaft(a, ASE_STATUSKLASSE)); return 1;
        case REG_IST_POSITION: ModbusFloat(r, AchseHoleIstPosition(achse)); return 2;
        case REG_ENDLAGE_MIN: ModbusFloat(r, a.fSoftwareEndlageMin.load()); return 2;
        case REG_ENDLAGE_MAX: ModbusFloat(r, a.fSoftwareEndlageMax.load()); return 2;
        case REG_PARAMETER_0:
        case REG_PARAMETER_0 + 2:
        case REG_PARAMETER_0 + 4:
        case REG_PARAMETER_0 + 6:
            ModbusFloat(r, AngewandterParameter(a, (reg - REG_PARAMETER_0) / 2));
            return 2;
        case REG_EINHEIT: ModbusWort(r, a.sEinheitenAuswahl.load()); return 1;
        case REG_GESCHWINDIGKEIT: ModbusFloat(r, a.fGeschwindigkeit.load()); return 2;
        case REG_FEHLERNUMMER: ModbusWort(r, static_cast<uint16_t>(a.lKVLFehlerNummer.load())); return 1;
        case REG_SLAVE_ERGEBNIS: ModbusWort(r, SlaveWort(a.sSlaveFehler)); return 1;
        case REG_SLAVE_ECHO: ModbusWort(r, SlaveWort(a.sSlaveLetztesKommando)); return 1;
        case REG_SLAVE_QUITTUNG: ModbusWort(r, SlaveWort(a.sSlaveMeldung)); return 1;
        case REG_EINGAENGE:
        case REG_EINGAENGE + 1:
        case REG_EINGAENGE + 2:
        case REG_EINGAENGE + 3:
            ModbusWort(r, Eingaenge[ACHS_EINGANGS_WORT + 4 * achse + (reg - REG_EINGAENGE)].load());
            return 1;
        case REG_SLAVE_BEREIT: ModbusWort(r, SlaveWort(a.sSlaveFreigabe)); return 1;
        default:
            if (reg >= REG_EIGENSCHAFTEN && reg < REG_EIGENSCHAFTEN + 8) {
                ModbusWort(r, AchseEigenschaft(a, EIGENSCHAFTS_BYTES[reg - REG_EIGENSCHAFTEN]));
                return 1;
            }
            return 0;
    }
}

void AchseLesen(ModbusRahmen& r, int32_t achse, bool konsole) {
    ModbusLeseAntwort(r);
    int32_t reg = r.wStartAdresse;
    int32_t n = r.sAnzahl;
    while (n > 0 && reg < REG_ANZAHL) {
        if (reg == REG_KOMMENTAR) return SymbolText(r, achse, true);
        if (reg == REG_SYMBOL) return SymbolText(r, achse, false);
        if (!konsole && reg == REG_HISTORIE) return HistorieBlock(r, atA[achse]);
        const int32_t schritt = WertRegister(r, achse, reg, konsole);
        if (schritt == 0) {
            // A register the map lacks: the data server steps over it without
            // bytes, the console serves the symbol text for it.
            if (konsole) return SymbolText(r, achse, false);
            ++reg;
            --n;
            continue;
        }
        reg += schritt;
        n -= schritt;
    }
}

// ---- writing the slave-mode command block ---------------------------------------------------------

void AchseSchreiben(ModbusRahmen& r, int32_t achse) {
    const int32_t bytes = ModbusSchreibDatenBytes(r);
    // Take the values first, then store: the values before the command word,
    // so the slave step never sees a new command with old values.
    struct {
        bool gesetzt = false;
        uint32_t wert = 0;
    } kommando, eingang, werte[3];
    int32_t pos = 13;
    const int32_t ende = 13 + bytes;
    int32_t reg = r.wStartAdresse;
    while (pos + 2 <= ende) {
        switch (reg) {
            case SCHREIB_KOMMANDO:
                kommando = {true, ModbusAnfrageWort(r, pos)};
                break;
            case SCHREIB_EINGANG:
                // Written 1-based, stored 0-based (0 becomes SLAVE_KEIN_EINGANG);
                // the slave step refuses and reports a number outside the inputs.
                eingang = {true, static_cast<uint16_t>(ModbusAnfrageWort(r, pos) - 1u)};
                break;
            case SCHREIB_ZIEL:
            case SCHREIB_GESCHWINDIGKEIT:
            case SCHREIB_RAMPE:
                if (pos + 4 > ende) {
                    pos = ende;  // a value without its four bytes is not stored
                    continue;
                }
                werte[(reg - SCHREIB_ZIEL) / 2] = {true, ModbusAnfrageLang(r, pos)};
                pos += 4;
                reg += 2;
                continue;
            default:
                break;
        }
        pos += 2;
        ++reg;
    }
    AchsData& a = atA[achse];
    if (werte[0].gesetzt) a.fSlaveZielPosition.store(std::bit_cast<float>(werte[0].wert));
    if (werte[1].gesetzt) a.fSlaveGeschwindigkeit.store(std::bit_cast<float>(werte[1].wert));
    if (werte[2].gesetzt) a.fSlaveRampe.store(std::bit_cast<float>(werte[2].wert));
    if (eingang.gesetzt) a.wSlaveEingang.store(static_cast<uint16_t>(eingang.wert));
    if (kommando.gesetzt) a.wSlaveKommando.store(static_cast<uint16_t>(kommando.wert));
    ModbusSchreibAntwort(r);
}

bool AchseGueltig(ModbusRahmen& r, int32_t achse) {
    if (achse >= 0 && achse < ANZAHL_ACHS_RECORDS) return true;
    ModbusAusnahme(r, MODBUS_AUSNAHME_ADRESSE);
    return false;
}

}  // namespace

void TCPModbusAchse(ModbusRahmen& r, int32_t achse) {
    if (!AchseGueltig(r, achse)) return;
    switch (r.cFunctionCode) {
        case 3:
        case 4: AchseLesen(r, achse, false); return;
        case 16: AchseSchreiben(r, achse); return;
        case 6: ModbusSchreibAntwort(r); return;  // stores nothing
        default: return;                          // empty reply
    }
}

void VaduvModbusAchse(ModbusRahmen& r, int32_t achse) {
    if (!AchseGueltig(r, achse)) return;
    switch (r.cFunctionCode) {
        case 3:
        case 4: AchseLesen(r, achse, true); return;
        case 6:
        case 16: ModbusSchreibAntwort(r); return;  // the panel writes nothing here
        default: return;
    }
}
