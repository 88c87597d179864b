// The two text programs that registration turns into tables: a ZXM program
// into the message records of its code area, and the program "SYMBOL" into
// the symbol tables.
#include <cstring>

#include "checker/checker.h"
#include "checker/readers.h"
#include "core/history.h"
#include "core/symbols.h"
#include "platform/platform.h"
#include "programs/compiler.h"
#include "programs/registration.h"
#include "programs/store.h"

namespace {

constexpr char US = 0x1F;
constexpr int NUMMER_ZEICHEN = 20;
constexpr int TEXT_ZEICHEN = 80;
constexpr uint32_t SPEICHER_RESERVE = 1000;
constexpr int ZEILEN_PRO_PAUSE = 1000;

bool FeldEnde(const char* p, const char* ende) { return p >= ende || *p == 0 || *p == US || *p == '\r'; }

// Reads a field of at most `max` characters up to a US, a CR or the end
// into `ziel` (max + 1 bytes, NUL-filled); a longer field is cut, its rest
// skipped. Returns the number of characters read.
int LeseFeld(const char*& p, const char* ende, char* ziel, int max) {
    std::memset(ziel, 0, static_cast<size_t>(max) + 1);
    int n = 0;
    while (!FeldEnde(p, ende)) {
        if (n < max) ziel[n++] = *p;
        ++p;
    }
    return n;
}

int32_t Dezimal(const char* text) {
    int64_t wert = 0;
    bool negativ = false;
    const char* p = text;
    if (*p == '-' || *p == '+') negativ = *p++ == '-';
    for (; *p >= '0' && *p <= '9'; ++p) {
        wert = wert * 10 + (*p - '0');
        if (wert > INT32_MAX) wert = int64_t{INT32_MAX} + 1;
    }
    if (negativ) wert = -wert;
    if (wert > INT32_MAX) return INT32_MAX;
    if (wert < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(wert);
}

// `n` characters of the line buffer from `spalte` (0-based) up to its NUL,
// filled up to `n` with `fueller`, and a NUL.
void Spalten(char* ziel, int32_t laenge, int32_t spalte, int n, char fueller) {
    int i = 0;
    if (laenge > spalte) {
        for (; i < n && acZeilenPuffer[spalte + i] != 0; ++i) ziel[i] = acZeilenPuffer[spalte + i];
    }
    for (; i < n; ++i) ziel[i] = fueller;
    ziel[n] = 0;
}

}  // namespace

int32_t UebersetzeMeldungstexte(int32_t r, int32_t typ) {
    tTVXProgramm& z = TVXProgramme[r];
    const uint32_t c = NaechsteFreieAdresse();
    const uint32_t groesse = static_cast<uint32_t>(pProgrammSpeicherEnde - pProgrammSpeicherAnfang);
    const uint32_t grenze = groesse > SPEICHER_RESERVE ? groesse - SPEICHER_RESERVE : 0;
    z.bCode = 1;
    z.pCodeA = c;
    z.pCodeE = c;
    z.lTypIndex = static_cast<uint32_t>(typ);
    lKompilerFehler = 0;
    lKompilerFehlerSpalte = 0;

    const char* p = reinterpret_cast<const char*>(ProgrammSpeicherAdresse(z.pAsciiA));
    const char* ende = reinterpret_cast<const char*>(ProgrammSpeicherAdresse(z.pAsciiE));
    uint32_t position = c + 4;
    uint32_t anzahl = 0;
    int32_t zeile = 1;
    int pause = ZEILEN_PRO_PAUSE;
    for (;;) {
        GrundstellungsStarterHalten();
        if (pause-- <= 0) {
            Sleep(1);
            pause = ZEILEN_PRO_PAUSE;
        }
        pcKompilerQuelle = p;
        char nummer[NUMMER_ZEICHEN + 1];
        MeldungsTextSatz satz{};
        LeseFeld(p, ende, nummer, NUMMER_ZEICHEN);
        const bool hatNummer = p < ende && *p == US;
        bool hatText = false;
        if (hatNummer) {
            ++p;
            hatText = LeseFeld(p, ende, satz.acDeutsch, TEXT_ZEICHEN) > 0;
            // A second text only behind a second US: a line without one ends at its CR.
            bool hatText2 = false;
            if (p < ende && *p == US) {
                ++p;
                hatText2 = LeseFeld(p, ende, satz.acEnglisch, TEXT_ZEICHEN) > 0;
            }
            if (!hatText2) std::memcpy(satz.acEnglisch, satz.acDeutsch, sizeof satz.acEnglisch);
        }
        if (!hatNummer) {
            lKompilerFehler = KF_ZXM_NUMMER;
            break;
        }
        if (!hatText) {
            lKompilerFehler = KF_ZXM_TEXT;
            break;
        }
        satz.lNummer = Dezimal(nummer);
        std::memcpy(ProgrammSpeicherAdresse(position), &satz, sizeof satz);
        position += sizeof satz;
        ++anzahl;
        if (position >= grenze) {
            lKompilerFehler = KF_ZU_WENIG_SPEICHER;
            break;
        }
        while (p < ende && *p != 0 && *p != '\r') ++p;
        if (p >= ende || *p == 0) break;
        ++p;
        if (p >= ende || *p == 0) break;
        ++zeile;
    }
    if (lKompilerFehler != 0) {
        const int32_t fehler = lKompilerFehler;
        KompilerFehlerMeldung(zeile);
        lKompilerFehler = fehler;
        return fehler;
    }
    std::memcpy(ProgrammSpeicherAdresse(c), &anzahl, sizeof anzahl);
    // The code checksum covers the word at pCodeE too: it is written as 0.
    std::memset(ProgrammSpeicherAdresse(position), 0, 2);
    z.pCodeE = position;
    z.wCodePruefsumme = ProgrammCodePruefsumme(r);
    return 0;
}

void UebersetzeSymbolProgramm() {
    struct Art {
        const char* kennung;
        int32_t tabelle;
        bool kommentar2;
    };
    static const Art ARTEN[] = {
        {"SM", SYMBOL_SYSTEM_MERKER, false}, {"SN", SYMBOL_SYSTEM_N_REGISTER, false},
        {"SR", SYMBOL_SYSTEM_R_REGISTER, false}, {"A", SYMBOL_ACHSEN, true},
        {"I", SYMBOL_EINGAENGE, true},       {"M", SYMBOL_MERKER, true},
        {"N", SYMBOL_N_REGISTER, true},      {"O", SYMBOL_AUSGAENGE, true},
        {"R", SYMBOL_R_REGISTER, true},
    };
    pQuellPosition = pQuelltextAnfang;
    while (pQuellPosition != nullptr && pQuellPosition < pQuelltextEnde) {
        const int32_t n = HoleQuellZeile(0);
        char symbol[25];
        char kommentarA[81];
        char kommentarB[81];
        Spalten(symbol, n, 10, 24, ' ');
        if (n > 35) {
            Spalten(kommentarA, n, 34, 80, ' ');
            Spalten(kommentarB, n, 34, 80, 0);
        } else {
            Spalten(kommentarA, 0, 0, 80, ' ');
            kommentarB[0] = 0;
        }
        for (const Art& art : ARTEN) {
            const size_t l = std::strlen(art.kennung);
            if (std::strncmp(acZeilenPuffer, art.kennung, l) != 0) continue;
            pcKompilerQuelle = acZeilenPuffer + l;
            const int32_t k = LeseGanzzahl();
            if (k >= 1 && k <= SymbolTabellenGroesse(art.tabelle)) {
                SymbolTextSchreiben(art.tabelle, k - 1, SYMBOL_FELD_SYMBOL, symbol);
                SymbolTextSchreiben(art.tabelle, k - 1, SYMBOL_FELD_KOMMENTAR, kommentarA);
                if (art.kommentar2) SymbolTextSchreiben(art.tabelle, k - 1, SYMBOL_FELD_KOMMENTAR2, kommentarB);
            }
            break;
        }
        // On behind the line's CR.
        const char* p = pQuellPosition;
        while (p < pQuelltextEnde && *p != '\r' && *p != 0) ++p;
        if (p >= pQuelltextEnde || *p == 0) break;
        pQuellPosition = p + 1;
    }
}
