// The error history and the message history.
#include "core/history.h"
#include "core/program_memory.h"

#include <cstring>

#include "core/config.h"
#include "core/cycle_counters.h"
#include "core/errors.h"
#include "core/texts.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "platform/mutex.h"

namespace {

// Length of a text of at most `max` bytes that need not be terminated.
size_t Laenge(const char* text, size_t max) {
    // Returns max when no NUL lies in the first max bytes, so a full 20-byte name counts as 20
    // characters and nothing past max is read.
    const void* nul = std::memchr(text, 0, max);
    return nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - text) : max;
}

// Guards the error ring and its index word; FehlerSperreHolen hands the same lock to callers so a
// raise can hold it across its text and its history entry.
PrioMutex fehlerSperre;

// One lock for the message ring too: the interpreter appends from the cycle
// thread and, for the basic-position program, from the operating-mode thread.
PrioMutex meldungsSperre;

// Only the value 2 of the first general parameter selects English; every other value gives German.
bool Englisch() { return Lade(AllgParameter[0]) == 2; }

const char* KeinTextDefiniert() { return Englisch() ? "no text defined" : "kein Text definiert"; }

// A stored index word as a slot; anything outside 0..49 counts as 0 (the start
// check has repaired it; this only keeps a later corruption in bounds).
int32_t Slot(const int32_t* index) {
    // A stored index of 57 or -3 gives slot 0, so ring accesses stay inside the 50 entries.
    int32_t i = Lade(*index);
    return (i >= 0 && i < HISTORIE_LAENGE) ? i : 0;
}

int32_t NtNeuester(const int32_t* index, int32_t n) {
    // The outer addition and second modulo turn the sign-keeping C++ remainder into 0..49: index
    // 3, n 5 gives (3-5)%50 = -2, then 48, so the fifth newest is in slot 48.
    return ((Slot(index) - n) % HISTORIE_LAENGE + HISTORIE_LAENGE) % HISTORIE_LAENGE;
}

void ZeitSchreiben(SYSTEMTIME& ziel, const SYSTEMTIME& z) {
    // Each word goes through Speichere on its own, the same accessor the server threads read with
    // through Lade.
    Speichere(ziel.wYear, z.wYear);
    Speichere(ziel.wMonth, z.wMonth);
    Speichere(ziel.wDayOfWeek, z.wDayOfWeek);
    Speichere(ziel.wDay, z.wDay);
    Speichere(ziel.wHour, z.wHour);
    Speichere(ziel.wMinute, z.wMinute);
    Speichere(ziel.wSecond, z.wSecond);
    Speichere(ziel.wMilliseconds, z.wMilliseconds);
}

SYSTEMTIME ZeitLesen(const SYSTEMTIME& q) {
    SYSTEMTIME z;
    z.wYear = Lade(q.wYear);
    z.wMonth = Lade(q.wMonth);
    z.wDayOfWeek = Lade(q.wDayOfWeek);
    z.wDay = Lade(q.wDay);
    z.wHour = Lade(q.wHour);
    z.wMinute = Lade(q.wMinute);
    z.wSecond = Lade(q.wSecond);
    z.wMilliseconds = Lade(q.wMilliseconds);
    return z;
}

// Writes every field of an error entry, so no value of the slot's earlier entry survives an
// append.
void FehlerEintragSchreiben(FehlerHistorieEintrag& e, const SYSTEMTIME& zeit, uint32_t sekunden, int32_t nummer,
                            int32_t w1, int32_t w2, int32_t w3) {
    ZeitSchreiben(e.tZeit, zeit);
    Speichere(e.lBetriebssekunden, sekunden);
    Speichere(e.lFehlernummer, nummer);
    Speichere(e.lWert1, w1);
    Speichere(e.lWert2, w2);
    Speichere(e.lWert3, w3);
}

FehlerHistorieEintrag FehlerEintragLesen(const FehlerHistorieEintrag& q) {
    FehlerHistorieEintrag e;
    e.tZeit = ZeitLesen(q.tZeit);
    e.lBetriebssekunden = Lade(q.lBetriebssekunden);
    e.lFehlernummer = Lade(q.lFehlernummer);
    e.lWert1 = Lade(q.lWert1);
    e.lWert2 = Lade(q.lWert2);
    e.lWert3 = Lade(q.lWert3);
    return e;
}

void MeldungsEintragSchreiben(MeldungsHistorieEintrag& e, const SYSTEMTIME& zeit, uint32_t sekunden, int32_t nummer,
                              const char* programm) {
    ZeitSchreiben(e.tZeit, zeit);
    Speichere(e.lBetriebssekunden, sekunden);
    Speichere(e.lMeldungsnummer, nummer);
    // A null name counts as empty; a longer name is cut to 20 characters and the loop fills the
    // rest of the field with NUL bytes, so no tail of an older name remains.
    size_t n = programm != nullptr ? Laenge(programm, 20) : 0;
    for (size_t i = 0; i < sizeof(e.acProgramm); ++i) Speichere(e.acProgramm[i], i < n ? programm[i] : char{0});
}

MeldungsHistorieEintrag MeldungsEintragLesen(const MeldungsHistorieEintrag& q) {
    MeldungsHistorieEintrag e;
    e.tZeit = ZeitLesen(q.tZeit);
    e.lBetriebssekunden = Lade(q.lBetriebssekunden);
    e.lMeldungsnummer = Lade(q.lMeldungsnummer);
    for (size_t i = 0; i < sizeof(e.acProgramm); ++i) e.acProgramm[i] = Lade(q.acProgramm[i]);
    // The copy is forced to end in NUL even when the stored bytes do not.
    e.acProgramm[sizeof(e.acProgramm) - 1] = 0;
    return e;
}

// Callers hold the error lock and have checked the ring; the time is read once, so every cleared
// entry carries the same timestamp.
void FehlerHistorieLeeren() {
    SYSTEMTIME zeit;
    GetLocalTime(&zeit);
    for (int i = 0; i < HISTORIE_LAENGE; ++i) FehlerEintragSchreiben(FehlerHistorie[i], zeit, 0, 0, 0, 0, 0);
    Speichere(*pFehlerHistorieIndex, 0);
}

void MeldungsHistorieLeeren() {
    SYSTEMTIME zeit;
    GetLocalTime(&zeit);
    for (int i = 0; i < HISTORIE_LAENGE; ++i) MeldungsEintragSchreiben(MeldungsHistorie[i], zeit, 0, 0, "");
    Speichere(*pMeldungsHistorieIndex, 0);
}

// The ring functions return early, or hand back an empty entry, while the ring or its index word
// is still null.
bool FehlerRingDa() { return FehlerHistorie != nullptr && pFehlerHistorieIndex != nullptr; }
bool MeldungsRingDa() { return MeldungsHistorie != nullptr && pMeldungsHistorieIndex != nullptr; }

// The tests' look-up; when set it is used ahead of the program store's registered one.
std::atomic<tMeldungsTabellenSuche> meldungsTabellenSuche{nullptr};
// The program store's own look-up, registered by the store at start-up.
std::atomic<tMeldungsTabellenSuche> meldungsTabellenStandardSuche{nullptr};

}  // namespace

// ---- error history ----------------------------------------------------------------

std::unique_lock<PrioMutex> FehlerSperreHolen() { return std::unique_lock<PrioMutex>(fehlerSperre); }

// Writes the slot the index names, then advances it modulo 50: index 49 writes slot 49 and leaves
// 0, so the oldest entry is overwritten next.
void FehlerHistorieEintragenGesperrt(int32_t nummer, int32_t wert1, int32_t wert2, int32_t wert3) {
    if (!FehlerRingDa()) return;
    SYSTEMTIME zeit;
    GetLocalTime(&zeit);
    int32_t i = Slot(pFehlerHistorieIndex);
    FehlerEintragSchreiben(FehlerHistorie[i], zeit, ZyklusZaehler.Betriebssekunden.load(), nummer, wert1, wert2, wert3);
    Speichere(*pFehlerHistorieIndex, (i + 1) % HISTORIE_LAENGE);
}

void FehlerHistorieEintragen(int32_t nummer, int32_t wert1, int32_t wert2, int32_t wert3) {
    // Holds the error lock for the single append only.
    auto sperre = FehlerSperreHolen();
    FehlerHistorieEintragenGesperrt(nummer, wert1, wert2, wert3);
}

void FehlerHistorieEintragenWerte(int32_t nummer, int32_t wert1, int32_t wert2, int32_t wert3) {
    FehlerHistorieEintragen(nummer, wert1, wert2, wert3);
}

void FehlerHistorieAktuellenEintragSetzen(int32_t nummer) {
    // The ring check runs before taking the lock, and the index is not advanced, so the next
    // append overwrites this entry.
    if (!FehlerRingDa()) return;
    auto sperre = FehlerSperreHolen();
    SYSTEMTIME zeit;
    GetLocalTime(&zeit);
    FehlerHistorieEintrag& e = FehlerHistorie[Slot(pFehlerHistorieIndex)];
    ZeitSchreiben(e.tZeit, zeit);
    Speichere(e.lFehlernummer, nummer);
}

void LoescheFehlerHistorie() {
    if (!FehlerRingDa()) return;
    auto sperre = FehlerSperreHolen();
    FehlerHistorieLeeren();
}

FehlerHistorieEintrag HoleFehlerHistorieEintrag(int32_t n) {
    FehlerHistorieEintrag e{};
    // The range check comes before the lock; n 1 is the newest entry and n 50 the oldest.
    if (!FehlerRingDa() || n < 1 || n > HISTORIE_LAENGE) return e;
    auto sperre = FehlerSperreHolen();
    return FehlerEintragLesen(FehlerHistorie[NtNeuester(pFehlerHistorieIndex, n)]);
}

// Each call takes the error lock through HoleFehlerHistorieEintrag, and gives 0 while the ring is
// absent.
int32_t HoleLetztenFehlerWert1() { return HoleFehlerHistorieEintrag(1).lWert1; }
int32_t HoleLetztenFehlerWert2() { return HoleFehlerHistorieEintrag(1).lWert2; }

size_t FormatiereFehlerEintrag(char* ziel, size_t groesse, const FehlerHistorieEintrag& eintrag) {
    // A zero-sized buffer is left untouched; otherwise the text starts empty, so an unused entry
    // returns length 0.
    if (groesse == 0) return 0;
    ziel[0] = 0;
    if (eintrag.lFehlernummer == 0) return 0;
    if (IstAntriebsFehlerNummer(eintrag.lFehlernummer))
        return FormatiereAntriebsFehler(ziel, groesse, eintrag.lFehlernummer, eintrag.lWert1,
                                        static_cast<uint32_t>(eintrag.lWert2));
    char format[512];
    HoleFehlerFormat(format, eintrag.lFehlernummer);
    // With value 1 zero the format text is copied as it stands, cut to groesse - 1 characters,
    // with no values put in.
    if (eintrag.lWert1 == 0) return FeldKopieren(ziel, format, groesse - 1);
    return TextFormatieren(ziel, groesse, format, {eintrag.lWert1, eintrag.lWert2, eintrag.lWert3});
}

// ---- text helpers ----

// Copies a fixed text field (possibly not terminated) of at most `max` bytes.
size_t FeldKopieren(char* ziel, const char* feld, size_t max) {
    // ziel needs max + 1 bytes, since the NUL follows the max copied characters.
    size_t n = Laenge(feld, max);
    std::memcpy(ziel, feld, n);
    ziel[n] = 0;
    return n;
}

// Writes `text` cut to 80 characters and NUL bytes up to 80 characters and one
// more NUL: 81 bytes.
void String80Schreiben(char* ziel, const char* text) {
    size_t n = Laenge(text, MELDUNG_STRING_ZEICHEN);
    // memmove lets ziel and text overlap; a 5-character text gets 5 bytes copied and 76 NUL bytes
    // after them.
    std::memmove(ziel, text, n);
    std::memset(ziel + n, 0, MELDUNG_STRING_ZEICHEN + 1 - n);
}

// ---- message history --------------------------------------------------------------

void MeldungsTabellenSucheSetzen(tMeldungsTabellenSuche suche) { meldungsTabellenSuche = suche; }

void MeldungsTabellenSucheRegistrieren(tMeldungsTabellenSuche suche) { meldungsTabellenStandardSuche = suche; }

void LoescheMeldungsHistorie() {
    if (!MeldungsRingDa()) return;
    std::lock_guard<PrioMutex> sperre(meldungsSperre);
    MeldungsHistorieLeeren();
}

void TrageMeldungEin(int32_t nummer, const char* programm) {
    if (!MeldungsRingDa()) return;
    // The same append rule as the error ring, under the message lock.
    std::lock_guard<PrioMutex> sperre(meldungsSperre);
    SYSTEMTIME zeit;
    GetLocalTime(&zeit);
    int32_t i = Slot(pMeldungsHistorieIndex);
    MeldungsEintragSchreiben(MeldungsHistorie[i], zeit, ZyklusZaehler.Betriebssekunden.load(), nummer, programm);
    Speichere(*pMeldungsHistorieIndex, (i + 1) % HISTORIE_LAENGE);
}

MeldungsHistorieEintrag HoleMeldungsEintrag(int32_t n) {
    MeldungsHistorieEintrag e{};
    if (!MeldungsRingDa() || n < 1 || n > HISTORIE_LAENGE) return e;
    std::lock_guard<PrioMutex> sperre(meldungsSperre);
    return MeldungsEintragLesen(MeldungsHistorie[NtNeuester(pMeldungsHistorieIndex, n)]);
}

int32_t SucheMeldungstext(char* ziel, const char* programm, int32_t nummer, bool deutsch) {
    char name[24];
    // The name is cut to 23 characters so it always ends in NUL inside the 24-byte buffer.
    FeldKopieren(name, programm != nullptr ? programm : "", sizeof(name) - 1);
    tMeldungsTabellenSuche suche = meldungsTabellenSuche.load();
    if (suche == nullptr) suche = meldungsTabellenStandardSuche.load();
    // The captureless lambda converts to the function pointer type and makes every table count as
    // not stored.
    if (suche == nullptr) suche = [](const char*, int32_t*, uint32_t*) -> const uint8_t* { return nullptr; };
    int32_t typ = -1;
    uint32_t groesse = 0;
    const uint8_t* code = suche(name, &typ, &groesse);
    if (code != nullptr && typ == PROGRAMMTYP_ZXM && groesse >= sizeof(uint32_t)) {
        // The stored count is trusted only as far as the code area reaches.
        uint32_t anzahl = 0;
        std::memcpy(&anzahl, code, sizeof(anzahl));
        // A code size of 340 bytes holds (340 - 4) / 168 = 2 records, so a stored count of 5 is
        // cut to 2 and no record past the area is read.
        uint32_t platz = (groesse - static_cast<uint32_t>(sizeof(uint32_t))) / sizeof(MeldungsTextSatz);
        if (anzahl > platz) anzahl = platz;
        const uint8_t* saetze = code + sizeof(uint32_t);
        for (uint32_t i = 0; i < anzahl; ++i) {
            const uint8_t* satz = saetze + static_cast<size_t>(i) * sizeof(MeldungsTextSatz);
            int32_t satzNummer = 0;
            // Read with memcpy because the byte pointer carries no alignment guarantee for an
            // int32.
            std::memcpy(&satzNummer, satz + offsetof(MeldungsTextSatz, lNummer), sizeof(satzNummer));
            if (satzNummer != nummer) continue;
            const char* text = reinterpret_cast<const char*>(
                satz + (deutsch ? offsetof(MeldungsTextSatz, acDeutsch) : offsetof(MeldungsTextSatz, acEnglisch)));
            // The first record with the number wins; its text field may lack a NUL, so at most 81
            // characters are copied.
            return static_cast<int32_t>(FeldKopieren(ziel, text, MELDUNGSTEXT_GROESSE - 1));
        }
    }
    int32_t laenge = static_cast<int32_t>(
        TextFormatieren(ziel, MELDUNGSTEXT_GROESSE, "%s.ZXM : %d - %s", {name, nummer, KeinTextDefiniert()}));
    // The not-found line is written in both cases; only a missing program turns the result into
    // -1.
    return code == nullptr ? -1 : laenge;
}

int32_t FormatiereMeldung(char* ziel, const MeldungsHistorieEintrag& eintrag) {
    if (eintrag.lMeldungsnummer < 1) {
        std::strcpy(ziel, "- - -");
        return 5;
    }
    char name[24];
    FeldKopieren(name, eintrag.acProgramm, sizeof(name) - 1);
    int32_t n = SucheMeldungstext(ziel, name, eintrag.lMeldungsnummer, !Englisch());
    // For a missing table the length comes from the not-found line already in ziel.
    return n < 0 ? static_cast<int32_t>(std::strlen(ziel)) : n;
}

int32_t FormatiereMeldung80(char* ziel, const MeldungsHistorieEintrag& eintrag) {
    char text[MELDUNGSTEXT_GROESSE];
    FormatiereMeldung(text, eintrag);
    // The text is built in a full-size buffer first, so cutting it to 80 characters never reads
    // beyond it.
    String80Schreiben(ziel, text);
    return static_cast<int32_t>(Laenge(ziel, MELDUNG_STRING_ZEICHEN));
}

// ---- start ---------------------------------------------------------------------------

void HistorienPruefen() {
    if (FehlerRingDa()) {
        auto sperre = FehlerSperreHolen();
        int32_t i = Lade(*pFehlerHistorieIndex);
        // Only the index is checked for the error ring; an out-of-range index clears every entry.
        if (i < 0 || i >= HISTORIE_LAENGE) FehlerHistorieLeeren();
    }
    if (MeldungsRingDa()) {
        std::lock_guard<PrioMutex> sperre(meldungsSperre);
        int32_t i = Lade(*pMeldungsHistorieIndex);
        if (i < 0 || i >= HISTORIE_LAENGE) {
            MeldungsHistorieLeeren();
        } else {
            for (int k = 0; k < HISTORIE_LAENGE; ++k) {
                char* name = MeldungsHistorie[k].acProgramm;
                // A name with no NUL in its first 21 bytes gets byte 20 set to NUL, which keeps it
                // at 20 characters as TrageMeldungEin writes them.
                if (Laenge(name, 21) > 20) Speichere(name[20], 0);
            }
        }
    }
}
