// The program directory and program memory: look-ups, checksums, moving and
// removing rows, copy, rename, soft delete, the name rules and sorted lists.
#include "programs/store.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/config.h"
#include "core/texts.h"
#include "devices/devices.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "programs/program_files.h"
#include "platform/mutex.h"

tProgrammAnzahl lAnzahlProgramme{0};
tTVXProgramm TVXProgramme[MAX_PROGRAMME];
uint32_t ProgrammIndexListe[MAX_PROGRAMME];
std::atomic<int32_t> lAnzahlIndexListe{0};
PrioMutexRekursiv mtxProgrammAenderung;
PrioMutexRekursiv mtxProgrammSpeicher;
std::atomic<int32_t> lZeileInAnmeldung{-1};
std::atomic<int32_t> lZeileErsatz{-1};

const char ProgrammTypen[ANZAHL_PROGRAMMTYPEN][32] = {"ZNC", "ZTX", "ZAB", "ZNX", "ZAD", "ZDR", "ZXM", "DEL"};

namespace {

using Sperre = std::lock_guard<PrioMutexRekursiv>;

std::atomic<tProgrammEntfernungsListener> entfernungsListener{nullptr};
std::atomic<tZNXListenListener> znxListenListener{nullptr};

// Names are compared over at most the 22 bytes of the Name field.
bool NameGleich(const char* feld, const char* name) {
    return std::strncmp(feld, name, sizeof(TVXProgramme[0].Name)) == 0 &&
           std::strlen(name) < sizeof(TVXProgramme[0].Name);
}

// A row that look-ups by name may find.
bool Sichtbar(int32_t zeile) { return !ProgrammZeileVerborgen(zeile); }

// The ZNX list as last built; only touched under mtxProgrammAenderung.
std::atomic<bool> znxListeAngelegt{false};  // built once: kept in step from then on
uint32_t znxListeGeneration = 0;            // directory generation it was built from
uint64_t znxListeKennung = 0;               // its entries, as last announced

constexpr size_t NAME_FELD = sizeof(TVXProgramme[0].Name);
constexpr uint32_t INDEX_MASKE = static_cast<uint32_t>(PROGRAMM_NAMENSINDEX_GROESSE) - 1;
static_assert((PROGRAMM_NAMENSINDEX_GROESSE & (PROGRAMM_NAMENSINDEX_GROESSE - 1)) == 0);
static_assert(PROGRAMM_NAMENSINDEX_GROESSE > MAX_PROGRAMME);

// The name index: the first row of every name, -1 for an empty slot. Only
// touched under mtxProgrammSpeicher.
struct tNamensIndex {
    int32_t alZeile[PROGRAMM_NAMENSINDEX_GROESSE];
    uint32_t lGeneration = 0;
    int32_t lAnzahl = -1;
    bool bGueltig = false;
};
tNamensIndex NamensIndex;

// Rows whose Name field holds no NUL never match a name and stay out of the index.
bool NameImFeld(const char* feld, size_t* laenge) {
    *laenge = strnlen(feld, NAME_FELD);
    return *laenge < NAME_FELD;
}

void NamensIndexAufbauen() {
    std::fill(std::begin(NamensIndex.alZeile), std::end(NamensIndex.alZeile), -1);
    const uint32_t generation = lAnzahlProgramme.Generation();
    int32_t anzahl = lAnzahlProgramme.load();
    if (anzahl > MAX_PROGRAMME) anzahl = MAX_PROGRAMME;
    if (anzahl < 0) anzahl = 0;
    for (int32_t i = 0; i < anzahl; ++i) {
        const char* feld = TVXProgramme[i].Name;
        size_t laenge = 0;
        if (!NameImFeld(feld, &laenge)) continue;
        for (uint32_t h = ProgrammNameHash(feld) & INDEX_MASKE;; h = (h + 1) & INDEX_MASKE) {
            const int32_t r = NamensIndex.alZeile[h];
            if (r < 0) {
                NamensIndex.alZeile[h] = i;
                break;
            }
            // An earlier row of the same name keeps the slot.
            if (std::strncmp(TVXProgramme[r].Name, feld, NAME_FELD) == 0) break;
        }
    }
    NamensIndex.lGeneration = generation;
    NamensIndex.lAnzahl = anzahl;
    NamensIndex.bGueltig = true;
}

// The first row of the name, visible or not, or -1.
int32_t IndexSuche(const char* name, size_t laenge) {
    if (!NamensIndex.bGueltig || NamensIndex.lGeneration != lAnzahlProgramme.Generation() ||
        NamensIndex.lAnzahl != lAnzahlProgramme.load()) {
        NamensIndexAufbauen();
    }
    for (uint32_t h = ProgrammNameHash(name) & INDEX_MASKE;; h = (h + 1) & INDEX_MASKE) {
        const int32_t r = NamensIndex.alZeile[h];
        if (r < 0) return -1;
        const char* feld = TVXProgramme[r].Name;
        if (std::memcmp(feld, name, laenge) == 0 && feld[laenge] == 0) return r;
    }
}

// The first row of the name for which `passt` holds: the indexed row when it
// passes, else (a row being registered, a filtered row) the plain scan.
template <typename Bedingung>
int32_t SucheErsteZeile(const char* name, Bedingung passt) {
    if (name == nullptr) return -1;
    const size_t laenge = strnlen(name, NAME_FELD);
    if (laenge >= NAME_FELD) return -1;
    const int32_t r = IndexSuche(name, laenge);
    if (r < 0) return -1;
    if (passt(r)) return r;
    const int32_t anzahl = lAnzahlProgramme.load();
    for (int32_t i = r + 1; i < anzahl && i < MAX_PROGRAMME; ++i) {
        if (passt(i) && NameGleich(TVXProgramme[i].Name, name)) return i;
    }
    return -1;
}

int32_t SucheSichtbar(const char* name) {
    return SucheErsteZeile(name, [](int32_t zeile) { return Sichtbar(zeile); });
}

bool ZeileGueltig(int32_t zeile) { return zeile >= 0 && zeile < lAnzahlProgramme.load(); }

// Last byte of a row's area (the terminating 0 word counts with its first byte).
uint32_t ZeilenEnde(const tTVXProgramm& z) { return z.bCode ? z.pCodeE : z.pAsciiE; }

// Sets a row's name; the name index is rebuilt on the next look-up.
void NameSetzen(char (&feld)[22], const char* name) {
    TextFeldSetzen(feld, sizeof feld, name);
    lAnzahlProgramme.Geaendert();
}

void LokaleLoeschen(tTVXProgramm& z) {
    std::memset(z.abLokaleMerker, 0, sizeof z.abLokaleMerker);
    std::memset(z.alLokaleN, 0, sizeof z.alLokaleN);
    std::memset(z.afLokaleR, 0, sizeof z.afLokaleR);
}

bool IstNamensZeichen(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

void ProgrammVerzeichnisGeaendert() { lAnzahlProgramme.Geaendert(); }

bool ProgrammZeileVerborgen(int32_t zeile) {
    return zeile == lZeileInAnmeldung.load() || zeile == lZeileErsatz.load();
}

uint32_t ProgrammNameHash(const char* name) {
    // FNV-1a over the name's bytes.
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < NAME_FELD && name[i] != 0; ++i) {
        h ^= static_cast<uint8_t>(name[i]);
        h *= 16777619u;
    }
    return h;
}

void TextFeldSetzen(char* feld, size_t groesse, const char* text) {
    if (groesse == 0) return;
    std::memset(feld, 0, groesse);
    if (text != nullptr) std::memcpy(feld, text, strnlen(text, groesse - 1));
}

// ---- addresses ----------------------------------------------------------------------------------

uint32_t ProgrammSpeicherGroesse() {
    if (pProgrammSpeicherAnfang == nullptr || pProgrammSpeicherEnde == nullptr) return 0;
    return static_cast<uint32_t>(pProgrammSpeicherEnde - pProgrammSpeicherAnfang);
}

uint32_t ProgrammSpeicherOffset(const void* adresse) {
    return static_cast<uint32_t>(static_cast<const uint8_t*>(adresse) - pProgrammSpeicherAnfang);
}

// ---- checksums and counts -----------------------------------------------------------------------

uint16_t XorPruefsumme16(const uint16_t* erstes, const uint16_t* letztes) {
    uint16_t summe = 0;
    for (const uint16_t* p = erstes; p <= letztes; ++p) summe ^= *p;
    return summe;
}

uint8_t XorPruefsumme8(const uint8_t* erstes, const uint8_t* letztes) {
    uint8_t summe = 0;
    for (const uint8_t* p = erstes; p <= letztes; ++p) summe ^= *p;
    return summe;
}

uint16_t ProgrammCodePruefsumme(int32_t zeile) {
    if (zeile < 0 || zeile >= MAX_PROGRAMME) return 0;
    const tTVXProgramm& z = TVXProgramme[zeile];
    if (!z.bCode || z.pCodeE < z.pCodeA || z.pCodeE + 2 > ProgrammSpeicherGroesse()) return 0;
    return XorPruefsumme16(reinterpret_cast<const uint16_t*>(ProgrammSpeicherAdresse(z.pCodeA)),
                           reinterpret_cast<const uint16_t*>(ProgrammSpeicherAdresse(z.pCodeE)));
}

uint32_t ZaehleZeilen(const uint8_t* erstes, const uint8_t* letztes) {
    uint32_t zeilen = 0;
    for (const uint8_t* p = erstes; p <= letztes; ++p) zeilen += (*p == '\r');
    return zeilen;
}

// ---- look-ups -------------------------------------------------------------------------------------

const uint8_t* SucheProgrammCode(const char* name, int32_t* typIndex, int32_t* zeile) {
    Sperre sperre(mtxProgrammSpeicher);
    const int32_t r = SucheSichtbar(name);
    if (r < 0) return nullptr;
    const tTVXProgramm& z = TVXProgramme[r];
    if (typIndex != nullptr) *typIndex = static_cast<int32_t>(z.lTypIndex);
    if (zeile != nullptr) *zeile = r;
    if (!z.bCode) return nullptr;
    return ProgrammSpeicherAdresse(z.pCodeA);
}

uint32_t ProgrammCodeGroesse(int32_t zeile) {
    Sperre sperre(mtxProgrammSpeicher);
    if (!ZeileGueltig(zeile)) return 0;
    const tTVXProgramm& z = TVXProgramme[zeile];
    if (!z.bCode || z.pCodeE < z.pCodeA) return 0;
    return z.pCodeE - z.pCodeA;
}

int32_t SucheProgrammIndex(const char* name) {
    Sperre sperre(mtxProgrammSpeicher);
    return SucheSichtbar(name);
}

const char* SucheProgrammText(const char* name) {
    Sperre sperre(mtxProgrammSpeicher);
    const int32_t r =
        SucheErsteZeile(name, [](int32_t zeile) { return Sichtbar(zeile) && TVXProgramme[zeile].cStatus < 2; });
    if (r < 0) return nullptr;
    return reinterpret_cast<const char*>(ProgrammSpeicherAdresse(TVXProgramme[r].pAsciiA));
}

// ---- listeners -----------------------------------------------------------------------------------

void ProgrammEntfernungsListenerRegistrieren(tProgrammEntfernungsListener listener) { entfernungsListener = listener; }

void ZNXListenListenerRegistrieren(tZNXListenListener listener) { znxListenListener = listener; }

// ---- memory ----------------------------------------------------------------------------------------

uint32_t FreierProgrammSpeicher() {
    Sperre sperre(mtxProgrammSpeicher);
    const uint32_t groesse = ProgrammSpeicherGroesse();
    const int32_t anzahl = lAnzahlProgramme.load();
    if (anzahl <= 0) return groesse;
    const uint32_t ende = ZeilenEnde(TVXProgramme[anzahl - 1]);
    return ende < groesse ? groesse - ende : 0;
}

uint32_t SummeProgrammTexte() {
    Sperre sperre(mtxProgrammSpeicher);
    uint32_t summe = 0;
    const int32_t anzahl = lAnzahlProgramme.load();
    for (int32_t i = 0; i < anzahl; ++i) {
        if (TVXProgramme[i].bText) summe += TVXProgramme[i].pAsciiE - TVXProgramme[i].pAsciiA;
    }
    return summe;
}

uint32_t SummeProgrammCode() {
    Sperre sperre(mtxProgrammSpeicher);
    uint32_t summe = 0;
    const int32_t anzahl = lAnzahlProgramme.load();
    for (int32_t i = 0; i < anzahl; ++i) {
        if (TVXProgramme[i].bCode) summe += (TVXProgramme[i].pCodeE - TVXProgramme[i].pCodeA) / 2;
    }
    return summe;
}

uint32_t NaechsteFreieAdresse() {
    Sperre sperre(mtxProgrammSpeicher);
    const int32_t anzahl = lAnzahlProgramme.load();
    if (anzahl <= 0) return 0;
    uint32_t a = ZeilenEnde(TVXProgramme[anzahl - 1]) + 1;
    a = (a + 1) & ~1u;
    a = (a + 3) & ~3u;
    return a;
}

bool ProgrammSpeicherSchiebenHoch(int32_t zeile, uint32_t n) {
    tProgrammAenderungsSperre sperre;
    if (zeile < 0 || zeile >= MAX_PROGRAMME) return false;
    tTVXProgramm& z = TVXProgramme[zeile];
    const uint32_t groesse = ProgrammSpeicherGroesse();
    const uint32_t ende = (z.bCode ? z.pCodeE + 2 : z.pAsciiE + 1);
    if (ende > groesse || n > groesse - ende) return false;
    const uint32_t w = n / 2 * 2;
    if (z.bCode) {
        std::memmove(ProgrammSpeicherAdresse(z.pCodeA + w), ProgrammSpeicherAdresse(z.pCodeA), z.pCodeE + 2 - z.pCodeA);
        z.pCodeA += w;
        z.pCodeE += w;
    }
    if (z.bText) {
        std::memmove(ProgrammSpeicherAdresse(z.pAsciiA + n), ProgrammSpeicherAdresse(z.pAsciiA),
                     z.pAsciiE + 1 - z.pAsciiA);
        z.pAsciiA += n;
        z.pAsciiE += n;
    }
    return true;
}

void ProgrammSpeicherSchiebenRunter(int32_t zeile, uint32_t n) {
    tProgrammAenderungsSperre sperre;
    if (zeile < 0 || zeile >= MAX_PROGRAMME) return;
    tTVXProgramm& z = TVXProgramme[zeile];
    const uint32_t w = n / 2 * 2;
    if (z.bText && n <= z.pAsciiA) {
        std::memmove(ProgrammSpeicherAdresse(z.pAsciiA - n), ProgrammSpeicherAdresse(z.pAsciiA),
                     z.pAsciiE + 1 - z.pAsciiA);
        z.pAsciiA -= n;
        z.pAsciiE -= n;
    }
    if (z.bCode && w <= z.pCodeA) {
        std::memmove(ProgrammSpeicherAdresse(z.pCodeA - w), ProgrammSpeicherAdresse(z.pCodeA), z.pCodeE + 2 - z.pCodeA);
        z.pCodeA -= w;
        z.pCodeE -= w;
    }
}

void EntferneProgrammZeile(int32_t zeile) {
    tProgrammAenderungsSperre sperre;
    const int32_t anzahl = lAnzahlProgramme.load();
    if (zeile < 0 || zeile >= anzahl) return;
    // The area of the row: from its text to the text of the next row (or the
    // first free address). Running slots are moved along with the memory.
    const uint32_t anfang = TVXProgramme[zeile].pAsciiA;
    const uint32_t ende = zeile + 1 < anzahl ? TVXProgramme[zeile + 1].pAsciiA : NaechsteFreieAdresse();
    if (zeile + 1 < anzahl) {
        const uint32_t luecke = TVXProgramme[zeile + 1].pAsciiA - TVXProgramme[zeile].pAsciiA;
        for (int32_t i = zeile + 1; i < anzahl; ++i) ProgrammSpeicherSchiebenRunter(i, luecke);
    }
    lAnzahlProgramme = anzahl - 1;
    if (zeile + 1 < anzahl) {
        std::memmove(&TVXProgramme[zeile], &TVXProgramme[zeile + 1],
                     sizeof(tTVXProgramm) * static_cast<size_t>(anzahl - 1 - zeile));
    }
    TVXProgramme[anzahl - 1].Name[0] = 0;
    TVXProgramme[anzahl - 1].Typ[0] = 0;
    // Whatever points into program memory (the running slots) moves along.
    const tProgrammEntfernungsListener listener = entfernungsListener.load();
    if (listener != nullptr) listener(zeile, anfang, ende);
}

void LoescheProgrammAnzahl() { lAnzahlProgramme = 0; }

// ---- operations by name --------------------------------------------------------------------------

// The changes by name hold mtxProgrammAenderung from start to end, so no other
// change can move their row meanwhile, and mtxProgrammSpeicher only while
// they change the directory or memory: never across a file call, which may
// take long on slow storage while the interpreter step and the sequence
// control wait for that lock. Files are written before the directory shows
// the change and removed before the row goes; a crash in between leaves the
// program folder in a state the start takes over like any other.

int32_t LoescheProgramm(const char* name) {
    Sperre aenderung(mtxProgrammAenderung);
    const int32_t r = SucheProgrammIndex(name);
    if (r < 0) return PROGRAMM_NICHT_VORHANDEN;
    if (LoescheProgrammDatei(r) != 0) return PROGRAMMDATEI_FEHLER;
    LoescheMetadatenDatei(r);
    Sperre speicher(mtxProgrammSpeicher);
    EntferneProgrammZeile(r);
    ZNXListeNachfuehren();
    return 0;
}

int32_t PruefeProgrammName(char* name) {
    if (name == nullptr) return 1;
    if (std::strlen(name) > static_cast<size_t>(PROGRAMMNAME_MAX)) return 1;
    bool gueltig = true;
    for (char* p = name; *p != 0; ++p) {
        if (*p == ' ') {
            *p = 0;
            break;
        }
        if (!gueltig) continue;
        if (IstNamensZeichen(*p)) {
            if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
        } else {
            gueltig = false;
        }
    }
    if (name[0] == 0) return 1;
    return gueltig ? 0 : 1;
}

int32_t KopiereProgramm(const char* quelle, const char* neuerName) {
    Sperre aenderung(mtxProgrammAenderung);
    int32_t n = 0;
    {
        Sperre speicher(mtxProgrammSpeicher);
        const int32_t s = SucheSichtbar(quelle);
        if (s < 0) return PROGRAMM_NICHT_VORHANDEN;
        n = lAnzahlProgramme.load();
        if (n >= MAX_PROGRAMME) return PROGRAMM_VERZEICHNIS_VOLL;

        const tTVXProgramm& q = TVXProgramme[s];
        const uint32_t groesse = ProgrammSpeicherGroesse();
        // Text up to its first NUL, then a NUL and zero bytes up to pAsciiE.
        const uint8_t* text = ProgrammSpeicherAdresse(q.pAsciiA);
        const uint32_t textLaenge =
            static_cast<uint32_t>(strnlen(reinterpret_cast<const char*>(text), q.pAsciiE - q.pAsciiA + 1));
        const uint32_t t = NaechsteFreieAdresse();
        const uint32_t asciiE = (t + textLaenge) | 3u;
        const bool mitCode = q.bCode && q.pCodeE >= q.pCodeA;
        const uint32_t codeBytes = mitCode ? q.pCodeE - q.pCodeA : 0;
        const uint32_t bedarfEnde = mitCode ? asciiE + 1 + codeBytes + 2 : asciiE + 1;
        if (groesse < PROGRAMMSPEICHER_RESERVE || bedarfEnde > groesse - PROGRAMMSPEICHER_RESERVE) {
            return PROGRAMM_SPEICHER_VOLL;
        }

        tTVXProgramm& z = TVXProgramme[n];
        NameSetzen(z.Name, neuerName);
        std::memcpy(z.Typ, q.Typ, sizeof z.Typ);
        z.bText = q.bText;
        z.cStatus = q.cStatus;
        z.lTextBytes = q.lTextBytes;
        z.lZeilen = q.lZeilen;
        z.lTypIndex = q.lTypIndex;
        z.bCode = 0;
        LokaleLoeschen(z);

        z.pAsciiA = t;
        std::memcpy(ProgrammSpeicherAdresse(t), text, textLaenge);
        std::memset(ProgrammSpeicherAdresse(t + textLaenge), 0, asciiE - (t + textLaenge) + 1);
        z.pAsciiE = asciiE;
        z.cTextPruefsumme = XorPruefsumme8(ProgrammSpeicherAdresse(z.pAsciiA), ProgrammSpeicherAdresse(z.pAsciiE));

        if (mitCode) {
            const uint32_t c = asciiE + 1;
            std::memcpy(ProgrammSpeicherAdresse(c), ProgrammSpeicherAdresse(q.pCodeA), codeBytes);
            std::memset(ProgrammSpeicherAdresse(c + codeBytes), 0, 2);
            z.bCode = 1;
            z.pCodeA = c;
            z.pCodeE = c + codeBytes;
        } else {
            z.pCodeA = 0;
            z.pCodeE = 0;
        }
        // Look-ups by name pass the copy by, as a registration's row, until
        // its file is written.
        lZeileInAnmeldung = n;
        lAnzahlProgramme = n + 1;
        z.wCodePruefsumme = mitCode ? ProgrammCodePruefsumme(n) : 0;
    }

    const bool geschrieben = SchreibeProgrammDatei(n) == 0;
    Sperre speicher(mtxProgrammSpeicher);
    if (!geschrieben) EntferneProgrammZeile(n);
    lZeileInAnmeldung = -1;
    ZNXListeNachfuehren();
    return geschrieben ? 0 : PROGRAMMDATEI_FEHLER;
}

int32_t BenenneProgrammUm(const char* alterName, const char* neuerName) {
    Sperre aenderung(mtxProgrammAenderung);
    char alt[sizeof TVXProgramme[0].Name];
    char neu[sizeof TVXProgramme[0].Name];
    int32_t r = -1;
    {
        Sperre speicher(mtxProgrammSpeicher);
        r = SucheSichtbar(alterName);
        if (r < 0) return PROGRAMM_NICHT_VORHANDEN;
        std::memcpy(alt, TVXProgramme[r].Name, sizeof alt);
    }
    TextFeldSetzen(neu, sizeof neu, neuerName);
    if (std::strncmp(alt, neu, sizeof alt) == 0) return SchreibeProgrammDatei(r) == 0 ? 0 : PROGRAMMDATEI_FEHLER;
    // The file of the new name is written before the old one goes, so a failure
    // on the way never leaves the program without a file; the row takes the
    // new name once both files are done.
    if (SchreibeProgrammDatei(r, neu) != 0) return PROGRAMMDATEI_FEHLER;
    if (LoescheProgrammDatei(r, alt) != 0) {
        LoescheProgrammDatei(r, neu);
        return PROGRAMMDATEI_FEHLER;
    }
    Sperre speicher(mtxProgrammSpeicher);
    NameSetzen(TVXProgramme[r].Name, neu);
    ZNXListeNachfuehren();
    return 0;
}

int32_t LoescheProgrammMitZeitstempel(const char* name) {
    Sperre aenderung(mtxProgrammAenderung);
    SYSTEMTIME zeit{};
    GetLocalTime(&zeit);
    char stempel[32];
    TextFormatieren(stempel, sizeof stempel, "%04d%02d%02d_%02d%02d%02d",
                    {static_cast<int32_t>(zeit.wYear), static_cast<int32_t>(zeit.wMonth),
                     static_cast<int32_t>(zeit.wDay), static_cast<int32_t>(zeit.wHour),
                     static_cast<int32_t>(zeit.wMinute), static_cast<int32_t>(zeit.wSecond)});
    const int32_t r = SucheProgrammIndex(name);
    if (r < 0) return PROGRAMM_NICHT_VORHANDEN;
    if (LoescheProgrammDatei(r) != 0) return PROGRAMMDATEI_FEHLER;
    Sperre speicher(mtxProgrammSpeicher);
    tTVXProgramm& z = TVXProgramme[r];
    NameSetzen(z.Name, stempel);
    std::memcpy(z.Typ, ProgrammTypen[PROGRAMMTYP_DEL], sizeof z.Typ);
    z.lTypIndex = PROGRAMMTYP_DEL;
    ZNXListeNachfuehren();
    return 0;
}

// ---- sorted lists --------------------------------------------------------------------------------------

int32_t NameSortiertVor(const char* a, const char* b) {
    for (size_t i = 0; i < sizeof(TVXProgramme[0].Name); ++i) {
        if (a[i] == 0) return 1;
        if (b[i] == 0) return 0;
        const auto ca = static_cast<signed char>(a[i]);
        const auto cb = static_cast<signed char>(b[i]);
        if (ca != cb) return ca < cb ? 1 : 0;
    }
    return 1;
}

void SortiereProgrammListe() {
    Sperre sperre(mtxProgrammSpeicher);
    const int32_t n = std::clamp(lAnzahlIndexListe.load(), 0, MAX_PROGRAMME);
    // By name; rows of the same name by their order in the directory. The list
    // is rebuilt after every change of the directory, so it sorts in
    // n log n steps while the memory lock is held.
    std::sort(ProgrammIndexListe, ProgrammIndexListe + n, [](uint32_t x, uint32_t y) {
        const char* a = TVXProgramme[x].Name;
        const char* b = TVXProgramme[y].Name;
        if (NameSortiertVor(b, a) == 0) return true;
        if (NameSortiertVor(a, b) == 0) return false;
        return x < y;
    });
}

int32_t ErzeugeProgrammListe(int32_t typ) {
    Sperre sperre(mtxProgrammSpeicher);
    const int32_t anzahl = lAnzahlProgramme.load();
    if (anzahl <= 0) return -1;
    int32_t n = 0;
    for (int32_t i = 0; i < anzahl; ++i) {
        const char* t = TVXProgramme[i].Typ;
        bool nehmen;
        if (ProgrammZeileVerborgen(i)) {
            nehmen = false;
        } else if (typ == -1) {
            nehmen = std::strncmp(t, "ZDR", 4) != 0 && std::strncmp(t, "DEL", 4) != 0;
        } else {
            nehmen = typ >= 0 && typ < ANZAHL_PROGRAMMTYPEN && std::strncmp(t, ProgrammTypen[typ], 4) == 0;
        }
        if (nehmen) ProgrammIndexListe[n++] = static_cast<uint32_t>(i);
    }
    lAnzahlIndexListe = n;
    if (n == 0) return -1;
    SortiereProgrammListe();
    return n;
}

namespace {

// A fingerprint of what the list shows (FNV-1a over the count and the names
// in list order, each closed by a 0 byte). Row numbers take no part: a change
// elsewhere in the directory moves rows without changing the list.
uint64_t ListenKennung(int32_t n) {
    uint64_t h = 14695981039346656037ull;
    auto mischen = [&h](uint8_t byte) {
        h ^= byte;
        h *= 1099511628211ull;
    };
    for (int i = 0; i < 4; ++i) mischen(static_cast<uint8_t>(static_cast<uint32_t>(n) >> (8 * i)));
    for (int32_t i = 0; i < n && i < MAX_PROGRAMME; ++i) {
        const uint32_t zeile = ProgrammIndexListe[i];
        if (zeile < static_cast<uint32_t>(MAX_PROGRAMME)) {
            const char* name = TVXProgramme[zeile].Name;
            for (size_t j = 0; j < NAME_FELD && name[j] != 0; ++j) mischen(static_cast<uint8_t>(name[j]));
        }
        mischen(0);
    }
    return h;
}

// Builds the ZNX list under both locks. `neu`: the list starts over (an
// InitZNXProgrammListe); otherwise the list states start over only when the
// entries changed, and the remote console's list is not made valid.
void ZNXListeAufbauen(bool neu) {
    znxListeGeneration = lAnzahlProgramme.Generation();
    const int32_t n = Lade(AllgParameter[28]) != 0 ? ErzeugeProgrammListe(PROGRAMMTYP_ZNX) : -1;
    const uint64_t kennung = ListenKennung(n > 0 ? n : 0);
    if (!neu && kennung == znxListeKennung) return;
    znxListeKennung = kennung;
    if (n > 0) {
        ZNXListenZustand.lZNXListeAnzahl = static_cast<uint32_t>(n);
        ZNXListenZustand.lZNXListeErsteZeile = 0;
        ZNXListenZustand.lZNXListeFensterZeilen = 0;
        std::memset(ZNXListenZustand.abZNXListeZeileGelesen, 0, sizeof ZNXListenZustand.abZNXListeZeileGelesen);
        std::memset(ZNXListenZustand.acZNXListeSuchtext, 0, sizeof ZNXListenZustand.acZNXListeSuchtext);
        if (neu) bZNXListeGueltig = 1;
    } else {
        bZNXListeGueltig = 0;
        ZNXListenZustand.lZNXListeAnzahl = 0;
        ZNXListenZustand.lZNXListeErsteZeile = 0;
        ZNXListenZustand.lZNXListeFensterZeilen = 0;
    }
    const tZNXListenListener listener = znxListenListener.load();
    if (listener != nullptr) listener(n > 0 ? n : 0);
}

}  // namespace

void InitZNXProgrammListe() {
    // Both locks: the list, its count and the pages' states change together,
    // and no change of the directory runs meanwhile.
    tProgrammAenderungsSperre sperre;
    ZNXListeAufbauen(true);
    znxListeAngelegt = true;
}

void ZNXListeNachfuehren() {
    std::unique_lock<PrioMutexRekursiv> aenderung(mtxProgrammAenderung, std::try_to_lock);
    if (!aenderung.owns_lock() || !znxListeAngelegt.load()) return;
    // Most calls find nothing changed: they leave without the memory lock,
    // which the interpreter's step also takes.
    if (lAnzahlProgramme.Generation() == znxListeGeneration) return;
    Sperre speicher(mtxProgrammSpeicher);
    ZNXListeAufbauen(false);
}
