// Registration of a program text: a new directory row, the text in the store's
// layout, and by type the syntax check and compilation, the symbol tables, the
// drive parameter list or the message-text table. On any failure the row goes
// again, so the store holds the whole program or nothing of it.
#include "programs/registration.h"

#include <cstring>

#include "programs/compiler.h"
#include "programs/drive_files.h"
#include "programs/store.h"
#include "platform/mutex.h"

char acUebertragungsPuffer[UEBERTRAGUNGSPUFFER_GROESSE];
char acProgrammName[22];
char acProgrammTyp[4];

namespace {

constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char CR = '\r';
constexpr char LF = '\n';
// Stored bytes at which the copy stops with 'X'.
constexpr uint32_t MAX_GESPEICHERT = 500000;

// Copies the text of the transfer buffer behind `stx` to program memory from
// `a` on and completes the row's text fields. 0, 'X' or 'Y'.
int32_t TextUebernehmen(tTVXProgramm& z, size_t stx, uint32_t a) {
    const uint32_t groesse = ProgrammSpeicherGroesse();
    const uint32_t grenze = groesse > PROGRAMMSPEICHER_RESERVE ? groesse - PROGRAMMSPEICHER_RESERVE : 0;
    if (a >= grenze) return ANMELDUNG_SPEICHER_VOLL;
    uint8_t* speicher = pProgrammSpeicherAnfang;
    uint32_t pos = a;
    uint32_t gespeichert = 0;
    size_t i = stx + 1;
    bool beendet = false;
    while (i < UEBERTRAGUNGSPUFFER_GROESSE) {
        const char c = acUebertragungsPuffer[i];
        if (c == ETX || c == 0) {
            beendet = true;
            break;
        }
        ++i;
        if (c == LF) continue;
        speicher[pos++] = static_cast<uint8_t>(c);
        ++gespeichert;
        if (i < UEBERTRAGUNGSPUFFER_GROESSE && acUebertragungsPuffer[i] == CR) ++z.lZeilen;
        if (pos >= grenze) return ANMELDUNG_SPEICHER_VOLL;
        if (gespeichert >= MAX_GESPEICHERT) return ANMELDUNG_ZU_LANG;
    }
    // A text that runs to the buffer's end has lost its end: refused.
    if (!beendet) return ANMELDUNG_ZU_LANG;

    if (pos == a || speicher[pos - 1] != static_cast<uint8_t>(CR)) speicher[pos++] = static_cast<uint8_t>(CR);
    if (pos - a > MAX_TEXT_BYTES) return ANMELDUNG_ZU_LANG;
    speicher[pos] = 0;
    if (pos % 2 == 0) speicher[++pos] = 0;
    if (pos % 4 == 1) {
        speicher[++pos] = 0;
        speicher[++pos] = 0;
    }
    z.pAsciiE = pos;
    z.lTextBytes = z.pAsciiE - z.pAsciiA;
    z.cTextPruefsumme = XorPruefsumme8(speicher + z.pAsciiA, speicher + z.pAsciiE);
    return 0;
}

// The checks and compilers by type: 0 or the failure code.
int32_t NachTypBearbeiten(int32_t r) {
    if (bSyntaxPruefen == 1) {
        if (SyntaxPruefungProgramm() == 0) return ANMELDUNG_FEHLER;
        const int32_t typ = lAktuellerProgrammTyp;
        if (typ == PROGRAMMTYP_ZNC || typ == PROGRAMMTYP_ZAB || typ == PROGRAMMTYP_ZNX || typ == PROGRAMMTYP_ZAD) {
            if (KompiliereProgramm(r, typ) == 0) return ANMELDUNG_FEHLER;
        }
        return 0;
    }
    switch (TVXProgramme[r].lTypIndex) {
        case PROGRAMMTYP_ZTX:
            if (std::strncmp(TVXProgramme[r].Name, "SYMBOL", sizeof TVXProgramme[r].Name) == 0) {
                UebersetzeSymbolProgramm();
            }
            return 0;
        case PROGRAMMTYP_ZDR:
            return LeseAntriebsParameterDatei(-1, r);
        case PROGRAMMTYP_ZXM:
            return UebersetzeMeldungstexte(r, PROGRAMMTYP_ZXM);
        default:
            return 0;
    }
}

}  // namespace

void SetzeProgrammTyp(int32_t zeile) {
    lAktuellesProgramm = static_cast<uint32_t>(zeile);
    if (zeile < 0 || zeile >= MAX_PROGRAMME) return;
    tTVXProgramm& z = TVXProgramme[zeile];
    for (int32_t i = 0; i < ANZAHL_PROGRAMMTYPEN; ++i) {
        if (std::strncmp(z.Typ, ProgrammTypen[i], sizeof z.Typ) == 0) {
            z.lTypIndex = static_cast<uint32_t>(i);
            lAktuellerProgrammTyp = i;
            bSyntaxPruefen = (i == PROGRAMMTYP_ZNC || i == PROGRAMMTYP_ZAB || i == PROGRAMMTYP_ZNX ||
                              i == PROGRAMMTYP_ZAD)
                                 ? 1
                                 : 0;
            return;
        }
    }
    // A type text that is none of the eight: the text is kept as it is, and
    // nothing of the program registered before decides what happens to it.
    z.lTypIndex = PROGRAMMTYP_UNBEKANNT;
    lAktuellerProgrammTyp = PROGRAMMTYP_UNBEKANNT;
    bSyntaxPruefen = 0;
}

int32_t ProgrammAnmelden() {
    std::lock_guard<PrioMutexRekursiv> aenderung(mtxProgrammAenderung);
    acKompilerFehlerText[0] = 0;
    if (pProgrammSpeicherAnfang == nullptr) return ANMELDUNG_SPEICHER_VOLL;

    int32_t r;
    uint32_t a;
    {
        std::lock_guard<PrioMutexRekursiv> speicher(mtxProgrammSpeicher);
        r = lAnzahlProgramme.load();
        if (r >= MAX_PROGRAMME) return ANMELDUNG_VERZEICHNIS_VOLL;
        a = NaechsteFreieAdresse();
        tTVXProgramm& z = TVXProgramme[r];
        z.pAsciiA = a;
        z.pAsciiE = a;
        TextFeldSetzen(z.Name, sizeof z.Name, acProgrammName);
        TextFeldSetzen(z.Typ, sizeof z.Typ, acProgrammTyp);
        z.cStatus = 0;
        z.lZeilen = 0;
        z.lTextBytes = 0;
        z.cTextPruefsumme = 0;
        z.bText = 1;
        z.bCode = 0;
        z.pCodeA = 0;
        z.pCodeE = 0;
        z.wCodePruefsumme = 0;
        std::memset(z.abLokaleMerker, 0, sizeof z.abLokaleMerker);
        std::memset(z.alLokaleN, 0, sizeof z.alLokaleN);
        std::memset(z.afLokaleR, 0, sizeof z.afLokaleR);
        lZeileInAnmeldung = r;
        lAnzahlProgramme = r + 1;
    }

    // The text begins behind the first STX of the buffer.
    const void* stx = std::memchr(acUebertragungsPuffer, STX, sizeof acUebertragungsPuffer);
    int32_t ergebnis = stx == nullptr ? ANMELDUNG_ZU_LANG
                                      : TextUebernehmen(TVXProgramme[r],
                                                        static_cast<size_t>(static_cast<const char*>(stx) -
                                                                            acUebertragungsPuffer),
                                                        a);
    if (ergebnis == 0) {
        const tTVXProgramm& z = TVXProgramme[r];
        pQuelltextAnfang = reinterpret_cast<const char*>(ProgrammSpeicherAdresse(z.pAsciiA));
        pQuelltextEnde = reinterpret_cast<const char*>(ProgrammSpeicherAdresse(z.pAsciiE));
        SetzeProgrammTyp(r);
        ergebnis = NachTypBearbeiten(r);
    }

    {
        std::lock_guard<PrioMutexRekursiv> speicher(mtxProgrammSpeicher);
        if (ergebnis == 0) {
            acKompilerFehlerText[0] = 0;
        } else {
            EntferneProgrammZeile(r);
        }
        lZeileInAnmeldung = -1;
    }
    return ergebnis;
}
