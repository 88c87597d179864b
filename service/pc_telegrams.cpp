// Telegrams of the PC service protocol: nibble coding, check characters, the
// field copiers, the receive state and the reply builders.
#include <cstring>

#include "programs/store.h"
#include "service/pc_protocol.h"

tPcAuftrag PcAuftrag;
tPcEmpfangsZustand PcEmpfangsZustand;
char acPcEmpfang[PC_EMPFANG_GROESSE];
char PcAntwortPuffer[PC_ANTWORT_GROESSE];
std::atomic<uint8_t> bPcDownloadAktiv{0};
std::atomic<uint8_t> bPcNichtVerbunden{1};
tPcInfoDaten PcInfoDaten;

namespace {

// Room a streamed reply keeps behind its text: ETX, two check characters, EOT, NUL.
constexpr size_t ABSCHLUSS_RESERVE = 5;

// Set when a streamed reply did not fit; Abschluss then answers code 88.
bool bAntwortAbgeschnitten = false;

inline char Nibble(uint32_t wert) { return static_cast<char>(0x30 | (wert & 15u)); }

uint32_t NibblesLesen(const char* p, int anzahl) {
    uint32_t wert = 0;
    for (int i = 0; i < anzahl; ++i) wert = (wert << 4) | (static_cast<uint8_t>(p[i]) & 15u);
    return wert;
}

// Appends the check characters of x, EOT and NUL at p.
void BccAnhaengen(char* p, uint8_t x) {
    p[0] = Nibble(x >> 4);
    p[1] = Nibble(x);
    p[2] = PC_EOT;
    p[3] = 0;
}

// Writes a fixed reply: SOH, status, code, STX, optional value, ETX, BCC, EOT, NUL.
char* FesteAntwort(uint32_t status, uint32_t code, const uint32_t* wert) {
    PcEmpfangZuruecksetzen();
    char* p = PcAntwortPuffer;
    *p++ = PC_SOH;
    *p++ = Nibble(status);
    *p++ = Nibble(code >> 8);
    *p++ = Nibble(code >> 4);
    *p++ = Nibble(code);
    *p++ = PC_STX;
    if (wert != nullptr) {
        PcNibble8Schreiben(p, *wert);
        p += 8;
    }
    *p++ = PC_ETX;
    *p = 0;
    PcAntwortBcc(PcAntwortPuffer);
    PcEmpfangsZustand.bPcAntwortFertig = 1;
    return PcAntwortPuffer;
}

}  // namespace

// ---- decoders and encoders ---------------------------------------------------------------------

uint32_t PcNibble2Lesen(const char* p) { return NibblesLesen(p, 2); }
uint32_t PcNibble4Lesen(const char* p) { return NibblesLesen(p, 4); }
uint32_t PcNibble8Lesen(const char* p) { return NibblesLesen(p, 8); }

void PcNibble4Schreiben(char* ziel, uint16_t wert) {
    for (int i = 0; i < 4; ++i) ziel[i] = Nibble(static_cast<uint32_t>(wert) >> (12 - 4 * i));
    ziel[4] = 0;
}

void PcNibble8Schreiben(char* ziel, uint32_t wert) {
    for (int i = 0; i < 8; ++i) ziel[i] = Nibble(wert >> (28 - 4 * i));
    ziel[8] = 0;
}

uint32_t PcNibbleTextLesen(char* ziel, const char* quelle) {
    size_t n = 0;
    while (quelle[n] != PC_ETX && quelle[n] != 0) ++n;
    ziel[0] = 0;
    if (n % 2 != 0 || n / 2 > PC_NIBBLE_TEXT_MAX) return PC_CODE_NIBBLE_TEXT;
    for (size_t i = 0; i < n / 2; ++i) ziel[i] = static_cast<char>(PcNibble2Lesen(quelle + 2 * i));
    ziel[n / 2] = 0;
    return 0;
}

// ---- field copiers ------------------------------------------------------------------------------

namespace {
// Up to `maximum` characters, ending at ETX, NUL or (with `punkt`) a '.',
// and a NUL behind them; the position after the copied characters.
const char* BisTrennerKopieren(char* ziel, const char* quelle, size_t maximum, bool punkt) {
    size_t n = 0;
    while (n < maximum && quelle[n] != PC_ETX && !(punkt && quelle[n] == '.') && quelle[n] != 0) {
        ziel[n] = quelle[n];
        ++n;
    }
    ziel[n] = 0;
    return quelle + n;
}
}  // namespace

const char* PcNameKopieren(char* ziel, const char* quelle) { return BisTrennerKopieren(ziel, quelle, 20, true); }

const char* PcExtensionKopieren(char* ziel, const char* quelle) { return BisTrennerKopieren(ziel, quelle, 3, true); }

const char* PcFeldKopieren(char* ziel, const char* quelle, size_t maximum) {
    return BisTrennerKopieren(ziel, quelle, maximum, false);
}

int32_t PcDateiTypPruefen(const char* extension) {
    for (int32_t t = 0; t < ANZAHL_PROGRAMMTYPEN; ++t) {
        if (std::strcmp(extension, ProgrammTypen[t]) == 0) return 1;
    }
    return 0;
}

// ---- receive state --------------------------------------------------------------------------------

void PcEmpfangZuruecksetzen() {
    std::memset(acPcEmpfang, 0, sizeof acPcEmpfang);
    PcEmpfangsZustand.pEnde = acPcEmpfang;
    PcEmpfangsZustand.pAnfang = acPcEmpfang;
    PcEmpfangsZustand.pLetztes = acPcEmpfang + PC_EMPFANG_GROESSE - 1;
    PcEmpfangsZustand.lFrei = 507;
    PcEmpfangsZustand.lWort = 0;
}

// ---- fixed replies ----------------------------------------------------------------------------------

char* PcAntwortWert(uint32_t status, uint32_t wert) { return FesteAntwort(status, 0, &wert); }
char* PcAntwortQuittung(uint32_t status) { return FesteAntwort(status, 0, nullptr); }
char* PcAntwortStatus(uint32_t status) { return FesteAntwort(status, 0, nullptr); }
char* PcAntwortCode(uint32_t status, uint32_t code) { return FesteAntwort(status, code, nullptr); }
char* PcAntwortFehler(uint32_t status, uint32_t code) { return FesteAntwort(status, code, nullptr); }
char* PcAntwortCodeWert(uint32_t status, uint32_t code, uint32_t wert) { return FesteAntwort(status, code, &wert); }

// ---- streamed reply ---------------------------------------------------------------------------------

void PcAntwortBeginn() {
    PcEmpfangZuruecksetzen();
    const char kopf[6] = {PC_SOH, '0', '0', '0', '0', PC_STX};
    std::memcpy(PcAntwortPuffer, kopf, sizeof kopf);
    uint8_t x = 0;
    for (char c : kopf) x ^= static_cast<uint8_t>(c);
    PcAuftrag.cPcAntwortPruefsumme = x;
    PcAntwortPuffer[6] = 0;
    PcEmpfangsZustand.pPcAntwortSchreiben = PcAntwortPuffer + 6;
    bAntwortAbgeschnitten = false;
}

size_t PcAntwortFrei() {
    const char* p = PcEmpfangsZustand.pPcAntwortSchreiben;
    if (p < PcAntwortPuffer || p > PcAntwortPuffer + PC_ANTWORT_GROESSE) return 0;
    const size_t benutzt = static_cast<size_t>(p - PcAntwortPuffer);
    return benutzt + ABSCHLUSS_RESERVE <= PC_ANTWORT_GROESSE ? PC_ANTWORT_GROESSE - ABSCHLUSS_RESERVE - benutzt : 0;
}

void PcAntwortZeichen(char zeichen) {
    char*& p = PcEmpfangsZustand.pPcAntwortSchreiben;
    if (p < PcAntwortPuffer || p >= PcAntwortPuffer + PC_ANTWORT_GROESSE) {
        bAntwortAbgeschnitten = true;
        return;
    }
    // The text stops where only the closing bytes fit; the ETX itself may take
    // the first of them.
    const size_t benutzt = static_cast<size_t>(p - PcAntwortPuffer);
    const size_t grenze = PC_ANTWORT_GROESSE - (zeichen == PC_ETX ? ABSCHLUSS_RESERVE - 1 : ABSCHLUSS_RESERVE);
    if (benutzt >= grenze) {
        bAntwortAbgeschnitten = true;
        return;
    }
    *p++ = zeichen;
    *p = 0;
    PcAuftrag.cPcAntwortPruefsumme ^= static_cast<uint8_t>(zeichen);
}

void PcAntwortText(const char* text) {
    for (const char* c = text; *c != 0; ++c) {
        PcAntwortZeichen(*c);
        if (bAntwortAbgeschnitten) return;
    }
}

void PcAntwortAbschluss() {
    char* p = PcEmpfangsZustand.pPcAntwortSchreiben;
    const bool ohneEtx = p == nullptr || p <= PcAntwortPuffer + 5 || p[-1] != PC_ETX;
    if (bAntwortAbgeschnitten || p == nullptr || p < PcAntwortPuffer ||
        p + 4 > PcAntwortPuffer + PC_ANTWORT_GROESSE || ohneEtx) {
        // A cut or unterminated text never goes out as if it were whole.
        FesteAntwort(0, PC_CODE_ZU_LANG, nullptr);
        bAntwortAbgeschnitten = false;
        return;
    }
    BccAnhaengen(p, PcAuftrag.cPcAntwortPruefsumme);
    PcEmpfangsZustand.pPcAntwortSchreiben = p + 3;
    PcEmpfangsZustand.bPcAntwortFertig = 1;
}

// ---- replies built in place --------------------------------------------------------------------------

void PcAntwortBcc(char* puffer, size_t groesse) {
    if (puffer == nullptr || groesse < 5) return;
    uint8_t x = static_cast<uint8_t>(puffer[0]);
    size_t i = 1;
    // The ETX at i is followed by two check characters, EOT and NUL.
    while (i + 5 <= groesse && puffer[i] != PC_ETX) {
        x ^= static_cast<uint8_t>(puffer[i]);
        ++i;
    }
    if (i + 5 > groesse) {
        // No ETX where the closing bytes still fit: the text is not sent.
        if (puffer == PcAntwortPuffer) {
            FesteAntwort(0, PC_CODE_ZU_LANG, nullptr);
        } else {
            puffer[0] = 0;
        }
        return;
    }
    x ^= static_cast<uint8_t>(PC_ETX);
    BccAnhaengen(puffer + i + 1, x);
}

void PcAntwortBccAbschluss(char* puffer, size_t groesse) {
    PcAntwortBcc(puffer, groesse);
    PcEmpfangsZustand.bPcAntwortFertig = 1;
}

size_t PcAntwortLaenge() { return strnlen(PcAntwortPuffer, PC_ANTWORT_GROESSE); }
