// The history pages of the system console: unit 170 the error history, unit
// 171 the message history. Each pages like a list page (50 items, first-row
// limit 51) and shows one history entry per row as a text line: its local
// time and the error with its text (completed by the drive's fault text for
// the drive-fault errors), or the message text of the program that raised it.
#include <cstdio>
#include <cstring>

#include "core/history.h"
#include "core/texts.h"
#include "modbus/list_paging.h"
#include "modbus/history_units.h"
#include "modbus/servers.h"

namespace {

constexpr int32_t HISTORIE_K = 51;           // first-row limit: 50 entries + 1
constexpr int32_t ZEILE_MAX = 2 * VADUV_SEITE_REGISTER_MAX;  // characters of a line read
constexpr int32_t ZEILE_PUFFER = 512;        // a line before it is filled or cut

// Page states; F starts at 0 here (row 0 shows entry 0, the oldest slot).
VaduvHistorienSeite FehlerSeite{};
VaduvHistorienSeite MeldungsSeite{};

// The ring slot of entry n counted from the newest (1 = newest); 0 and 50 are
// the slot the next entry takes. Entries beyond the ring read as empty.
int32_t RingNummer(int32_t n) { return n == 0 ? 50 : n; }

// Appends `text` to the line at `laenge` (never past the buffer).
void Anhaengen(char* zeile, int32_t& laenge, const char* text) {
    const int32_t n = static_cast<int32_t>(std::strlen(text));
    const int32_t platz = ZEILE_PUFFER - 1 - laenge;
    const int32_t k = n < platz ? n : platz;
    std::memcpy(zeile + laenge, text, static_cast<size_t>(k));
    laenge += k;
    zeile[laenge] = 0;
}

void ZeitAnhaengen(char* zeile, int32_t& laenge, const SYSTEMTIME& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d.%02d.%02d-%02d:%02d:%02d  ", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond);
    Anhaengen(zeile, laenge, text);
}

// Seven blanks, then filled with blanks or cut to w characters.
int32_t ZeileAbschliessen(char* ziel, char* zeile, int32_t laenge, int32_t w) {
    Anhaengen(zeile, laenge, "       ");
    for (int32_t i = 0; i < w; ++i) ziel[i] = i < laenge ? zeile[i] : ' ';
    ziel[w] = 0;
    return laenge;
}

// The error's own text: unchanged when the entry has no values; for the
// drive-fault errors of the families whose fault text the line shows, the
// drive's fault line; else the text used as a format with the three values
// (a checked formatter: a text holding %s or more conversions prints safely).
void FehlerText(char* ziel, size_t groesse, const FehlerHistorieEintrag& e) {
    char format[256];
    HoleFehlerFormat(format, e.lFehlernummer);
    if (e.lWert1 == 0) {
        std::snprintf(ziel, groesse, "%s", format);
        return;
    }
    switch (e.lFehlernummer) {
        case 326:  // LinMot E1100
        case 349:  // LinMot B1100
        case 327:  // Skarnavel
        case 332:  // orbiDYN
        case 377:  // RQ3
        case 345:  // kinoTAR
            if (const AntriebsFehlerTabelle* tabelle = HoleAntriebsFehlerTabelle(e.lFehlernummer)) {
                char text[300];
                SucheAntriebsFehlertext(text, *tabelle, static_cast<uint32_t>(e.lWert2));
                TextFormatieren(ziel, groesse, tabelle->pcZeilenFormat,
                                {e.lWert1, static_cast<uint32_t>(e.lWert2), static_cast<const char*>(text)});
                return;
            }
            break;
        default: break;
    }
    TextFormatieren(ziel, groesse, format, {e.lWert1, e.lWert2, e.lWert3});
}

// Serves a read or write of a history page; `zeile` formats the line of an entry.
void HistorienSeite(ModbusRahmen& r, VaduvHistorienSeite& s, int32_t (*zeile)(char*, int32_t, int32_t)) {
    switch (r.cFunctionCode) {
        case 3:
        case 4: {
            ModbusLeseAntwort(r);
            const int32_t anzahl = VaduvSeitenAnzahl(r);
            for (int32_t k = 0; k < anzahl; ++k) {
                const int32_t adresse = r.wStartAdresse + k;
                uint16_t wert = 0;
                if (VaduvSeitenRegister(s, adresse, wert)) {
                    ModbusWort(r, wert);
                    continue;
                }
                int32_t versatz = 0;
                const int32_t z = adresse <= 0xFFFF ? VaduvSeitenZeile(static_cast<uint16_t>(adresse), versatz) : -1;
                if (z >= 0 && versatz == 0) {
                    ModbusWort(r, VaduvZeilenNummerLesen(s, z, HISTORIE_K));
                } else if (z >= 0 && versatz == 100 && k == 0) {
                    // A line answers only a read that starts at it: 2c characters.
                    char text[ZEILE_MAX + 1];
                    zeile(text, s.wErsteZeile + z, 2 * anzahl);
                    ModbusBytes(r, text, 2 * anzahl);
                    return;
                } else {
                    ModbusWort(r, 0);
                }
            }
            return;
        }
        case 6:
            VaduvSeitenBefehl(s, r.wStartAdresse, static_cast<uint16_t>(r.sAnzahl), HISTORIE_K);
            ModbusSchreibAntwort(r);
            return;
        case 16:
            ModbusSchreibAntwort(r);
            return;
        default: return;
    }
}

}  // namespace

int32_t FehlerHistorieZeile(char* ziel, int32_t n, int32_t w) {
    char zeile[ZEILE_PUFFER];
    int32_t laenge = 0;
    zeile[0] = 0;
    const FehlerHistorieEintrag e = HoleFehlerHistorieEintrag(RingNummer(n));
    if (e.lFehlernummer < 1) {
        Anhaengen(zeile, laenge, "----");
    } else {
        ZeitAnhaengen(zeile, laenge, e.tZeit);
        char text[300];
        std::snprintf(text, sizeof text, ": E%03d - ", e.lFehlernummer);
        Anhaengen(zeile, laenge, text);
        FehlerText(text, sizeof text, e);
        Anhaengen(zeile, laenge, text);
    }
    return ZeileAbschliessen(ziel, zeile, laenge, w);
}

int32_t MeldungsHistorieZeile(char* ziel, int32_t n, int32_t w) {
    char zeile[ZEILE_PUFFER];
    int32_t laenge = 0;
    zeile[0] = 0;
    const MeldungsHistorieEintrag e = HoleMeldungsEintrag(RingNummer(n));
    if (e.lMeldungsnummer < 1) {
        Anhaengen(zeile, laenge, "----");
    } else {
        ZeitAnhaengen(zeile, laenge, e.tZeit);
        char text[MELDUNGSTEXT_GROESSE + 64];
        FormatiereMeldung(text, e);
        Anhaengen(zeile, laenge, text);
    }
    return ZeileAbschliessen(ziel, zeile, laenge, w);
}

void VaduvModbusFehlerHistorie(ModbusRahmen& r) { HistorienSeite(r, FehlerSeite, FehlerHistorieZeile); }
void VaduvModbusMeldungsHistorie(ModbusRahmen& r) { HistorienSeite(r, MeldungsSeite, MeldungsHistorieZeile); }
