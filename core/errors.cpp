// The error state, its raise operations and the acknowledgement.
#include "core/errors.h"

#include <cstring>

#include "core/config.h"
#include "core/history.h"
#include "core/texts.h"
#include "platform/shared.h"

// 0 means no system error: Quittieren reports KeinFehler for it, and an acknowledgement clears a
// number only by exchanging it back to 0.
std::atomic<int32_t> Fehlernummer{0};
// An empty text (first byte 0) with a nonzero number is what AblaufFehlertextBearbeitenGesperrt
// takes as a system error still to be given its text.
char Fehlermeldungstext[256];
// Sequence numbers from 501 upward are turned into the system error by
// AblaufFehlertextBearbeitenGesperrt; lower ones are left as they are.
std::atomic<int32_t> lAblaufFehlernummer{0};
// Text of the pending sequence error, read by other threads through HoleAblaufFehlerText.
char acAblaufFehlerText[256];
// Zero means no value: the sequence text is then copied unformatted.
std::atomic<int32_t> lAblaufFehlerWert{0};
// Holds at most 23 characters of the program name and its NUL; longer names are cut.
char acFehlerProgramm[24];
std::atomic<int32_t> lFehlerAblauf{0};
// -1 means no axis; every acknowledgement and FehlerZustandLoeschen set it back to -1.
std::atomic<int32_t> lFehlerAchse{-1};
std::atomic<int32_t> lFehlerKnoten{0};
char acFehlerZusatzText[256];
char acKompilerFehlerText[4096];

namespace {

// Held atomically because the supplier may be registered while another thread raises an error;
// null until registered.
std::atomic<AblaufFeldLieferant> ablaufFeldLieferant{nullptr};

// Work buffer size for a table text: the longest text of any table and its NUL.
constexpr size_t FORMAT_GROESSE = 512;

// Copies at most groesse - 1 characters, stops at the first NUL and always terminates, so groesse
// must be at least 1. Example: groesse 24 and a 30-character name give its first 23 characters and
// a NUL.
void TextKopieren(char* ziel, size_t groesse, const char* quelle) {
    const void* nul = std::memchr(quelle, 0, groesse - 1);
    size_t n = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - quelle) : groesse - 1;
    std::memmove(ziel, quelle, n);
    ziel[n] = 0;
}

// ---- raises (the caller holds the raise lock) ------------------------------------------

void MeldenGesperrt() {
    // Read after the lock is taken, so the text and history entry belong to the same number even
    // if another thread wrote it just before.
    int32_t nummer = Fehlernummer.load();
    char format[FORMAT_GROESSE];
    // The format is copied as it is, placeholders included, and the history entry gets three zero
    // values.
    HoleFehlerFormat(format, nummer);
    TextKopieren(Fehlermeldungstext, sizeof(Fehlermeldungstext), format);
    FehlerHistorieEintragenGesperrt(nummer, 0, 0, 0);
}

// anzahl 1 fills a one-value format, any other count the three-value one; the history entry always
// gets all three values, zeros for the one-value raises.
void MitDreiWertenGesperrt(int32_t w1, int32_t w2, int32_t w3, int anzahl) {
    int32_t nummer = Fehlernummer.load();
    char format[FORMAT_GROESSE];
    HoleFehlerFormat(format, nummer);
    if (anzahl == 1)
        TextFormatieren(Fehlermeldungstext, sizeof(Fehlermeldungstext), format, {w1});
    else
        TextFormatieren(Fehlermeldungstext, sizeof(Fehlermeldungstext), format, {w1, w2, w3});
    FehlerHistorieEintragenGesperrt(nummer, w1, w2, w3);
}

// The text comes from FormatiereAntriebsFehler over the whole buffer; the entry keeps axis and
// code as values 1 and 2.
void AntriebGesperrt(int32_t achsNummer, uint32_t code) {
    int32_t nummer = Fehlernummer.load();
    FormatiereAntriebsFehler(Fehlermeldungstext, sizeof(Fehlermeldungstext), nummer, achsNummer, code);
    FehlerHistorieEintragenGesperrt(nummer, achsNummer, static_cast<int32_t>(code), 0);
}

// -2 leaves the stored value in place. Example: {5, FEHLER_ACHSE_BLEIBT} writes node 5 and keeps
// the current axis.
void OrtSetzen(const tFehlerOrt& ort) {
    if (ort.knoten != FEHLER_KNOTEN_BLEIBT) lFehlerKnoten = ort.knoten;
    if (ort.achse != FEHLER_ACHSE_BLEIBT) lFehlerAchse = ort.achse;
}

// The number is written first, then the program name (cut to 23 characters) and the slot from the
// registered supplier; callers hold the raise lock.
void AblaufFehlerFelderSetzen(int32_t nummer) {
    lAblaufFehlernummer = nummer;
    const char* name = nullptr;
    const int32_t ablauf = HoleAblaufFelder(&name);
    TextKopieren(acFehlerProgramm, sizeof(acFehlerProgramm), name);
    lFehlerAblauf = ablauf;
}

// ---- acknowledgement classes -----------------------------------------------------------

using K = FehlerQuittierungsKlasse;

// One inclusive range of error numbers with its class for each of the two acknowledgements.
struct tKlassenBereich {
    int32_t von;
    int32_t bis;
    K klasse;             // QuittiereFehler
    K klasseGrundstellung;  // QuittiereFehlerGrundstellung
};

// Every number from 1 to 566 in ascending ranges; below 1 kept, from 567 cleared.
constexpr tKlassenBereich KLASSEN[] = {
    {1, 59, K::Bleibt, K::Bleibt},
    {60, 60, K::Geloescht, K::Geloescht},
    {61, 99, K::Bleibt, K::Bleibt},
    {100, 100, K::Geloescht, K::Geloescht},
    {101, 101, K::Bleibt, K::Geloescht},
    {102, 107, K::AlleAchsen, K::AlleAchsen},
    {108, 113, K::Bleibt, K::Bleibt},
    {114, 114, K::AlleAchsen, K::AlleAchsen},
    {115, 148, K::Bleibt, K::Bleibt},
    {149, 149, K::Bleibt, K::Geloescht},
    {150, 150, K::Bleibt, K::Bleibt},
    {151, 151, K::FehlerAchse, K::FehlerAchse},
    {152, 153, K::Bleibt, K::Bleibt},
    {154, 154, K::Bleibt, K::Geloescht},
    {155, 206, K::Bleibt, K::Bleibt},
    {207, 210, K::Geloescht, K::Geloescht},
    {211, 249, K::Bleibt, K::Bleibt},
    {250, 262, K::Geloescht, K::Geloescht},
    {263, 300, K::Bleibt, K::Bleibt},
    {301, 302, K::KnotenNeuInit, K::KnotenNeuInit},
    {303, 304, K::AlleAchsen, K::AlleAchsen},
    {305, 306, K::KnotenNeuInit, K::KnotenNeuInit},
    {307, 307, K::AchsKnoten, K::AchsKnoten},
    {308, 308, K::Bleibt, K::Bleibt},
    {309, 309, K::Geloescht, K::Geloescht},
    {310, 310, K::KnotenNeuInit, K::KnotenNeuInit},
    {311, 311, K::KnotenPruefen, K::KnotenPruefen},
    {312, 317, K::KnotenNeuInit, K::KnotenNeuInit},
    {318, 319, K::Geloescht, K::Geloescht},
    {320, 320, K::Bleibt, K::Bleibt},
    {321, 322, K::AchsKnoten, K::AchsKnoten},
    {323, 323, K::KnotenInitialisieren, K::KnotenInitialisieren},
    {324, 324, K::AchsKnoten, K::AchsKnoten},
    {325, 325, K::Geloescht, K::Geloescht},
    {326, 329, K::AlleAchsen, K::AlleAchsen},
    {330, 331, K::KnotenNeuInit, K::KnotenNeuInit},
    {332, 332, K::AlleAchsen, K::AlleAchsen},
    {333, 333, K::Bleibt, K::Bleibt},
    {334, 341, K::KnotenNeuInit, K::KnotenNeuInit},
    {342, 342, K::Geloescht, K::Geloescht},
    {343, 343, K::AchsKnoten, K::AchsKnoten},
    {344, 344, K::Bleibt, K::Bleibt},
    {345, 345, K::AlleAchsen, K::AlleAchsen},
    {346, 347, K::KnotenNeuInit, K::KnotenNeuInit},
    {348, 349, K::AlleAchsen, K::AlleAchsen},
    {350, 372, K::AchsKnoten, K::AchsKnoten},
    {373, 375, K::KnotenPruefen, K::KnotenPruefen},
    {376, 377, K::AlleAchsen, K::AlleAchsen},
    {378, 378, K::KnotenPruefen, K::KnotenPruefen},
    {379, 379, K::KnotenNeuInit, K::KnotenNeuInit},
    {380, 382, K::AlleAchsen, K::AlleAchsen},
    {383, 399, K::Bleibt, K::Bleibt},
    {400, 468, K::AlleAchsen, K::AlleAchsen},
    {469, 470, K::Geloescht, K::Geloescht},
    {471, 500, K::AlleAchsen, K::AlleAchsen},
    {501, 522, K::Geloescht, K::Geloescht},
    {523, 523, K::AlleAchsen, K::AlleAchsen},
    {524, 524, K::Geloescht, K::Geloescht},
    {525, 525, K::FehlerAchse, K::FehlerAchse},
    {526, 528, K::Geloescht, K::Geloescht},
    {529, 531, K::AlleAchsen, K::AlleAchsen},
    {532, 562, K::Geloescht, K::Geloescht},
    {563, 563, K::AlleAchsen, K::AlleAchsen},
    {564, 565, K::Geloescht, K::Geloescht},
    {566, 566, K::AlleAchsen, K::AlleAchsen},
};

// Both members stay null until QuittierungsRuecksetzerRegistrieren; each is checked for null
// before a call.
tQuittierungsRuecksetzer QuittierungsRuecksetzer{};

// Carries out the resets of a class; true when the error is to be cleared.
bool KlasseAusfuehren(K klasse, bool grundstellung) {
    // Every class other than Bleibt and Geloescht calls the registered reset with the current axis
    // and node and then clears the error, also when no reset is registered.
    switch (klasse) {
        case K::Bleibt:
            return false;
        case K::Geloescht:
            return true;
        default:
            if (QuittierungsRuecksetzer.klasseAusfuehren != nullptr)
                QuittierungsRuecksetzer.klasseAusfuehren(klasse, grundstellung, lFehlerAchse.load(), lFehlerKnoten.load());
            return true;
    }
}

// KeinFehler: the number was 0; Geloescht: it was cleared; Behalten: its class keeps it; Ersetzt:
// it was to be cleared but a new number arrived before the exchange.
enum class Quittung { KeinFehler, Geloescht, Behalten, Ersetzt };

// Classifies the current error, carries out its resets and clears it. The
// number is cleared only if no other raise has written a new one meanwhile
// (that one then stays: Ersetzt). `nummer` gets the classified number.
Quittung Quittieren(bool grundstellung, int32_t* nummer) {
    *nummer = Fehlernummer.load();
    if (*nummer == 0) return Quittung::KeinFehler;
    if (!KlasseAusfuehren(HoleFehlerQuittierungsKlasse(*nummer, grundstellung), grundstellung))
        return Quittung::Behalten;
    // The exchange fails if a caller wrote a new number without the lock since the load. Example:
    // 151 is read, another thread writes 320, the exchange finds 320, leaves it and gives Ersetzt.
    int32_t erwartet = *nummer;
    return Fehlernummer.compare_exchange_strong(erwartet, 0) ? Quittung::Geloescht : Quittung::Ersetzt;
}

}  // namespace

// The struct is copied, so the caller's object need not outlive the call.
void QuittierungsRuecksetzerRegistrieren(const tQuittierungsRuecksetzer& ruecksetzer) {
    QuittierungsRuecksetzer = ruecksetzer;
}

// ---- the executing program --------------------------------------------------------------

void AblaufFeldLieferantRegistrieren(AblaufFeldLieferant lieferant) { ablaufFeldLieferant = lieferant; }

// The supplier is loaded once so the test and the call use the same pointer; a null name from it
// is replaced by "" as well.
int32_t HoleAblaufFelder(const char** programm) {
    const AblaufFeldLieferant lieferant = ablaufFeldLieferant.load();
    const char* name = nullptr;
    const int32_t ablauf = lieferant != nullptr ? lieferant(&name) : -1;
    *programm = name != nullptr ? name : "";
    return ablauf;
}

// ---- raising ---------------------------------------------------------------------------------

void FehlerMelden() {
    // The raise lock is held while the text and history entry are made.
    auto sperre = FehlerSperreHolen();
    MeldenGesperrt();
}

void FehlerMitWert(int32_t wert) {
    auto sperre = FehlerSperreHolen();
    MitDreiWertenGesperrt(wert, 0, 0, 1);
}

void FehlerMitDreiWerten(int32_t wert1, int32_t wert2, int32_t wert3) {
    auto sperre = FehlerSperreHolen();
    MitDreiWertenGesperrt(wert1, wert2, wert3, 3);
}

void FehlerAntrieb(int32_t achsNummer, uint32_t code) {
    auto sperre = FehlerSperreHolen();
    AntriebGesperrt(achsNummer, code);
}

void FehlerMeldenNummer(int32_t nummer) {
    auto sperre = FehlerSperreHolen();
    FehlerMeldenNummerGesperrt(nummer);
}

// Needs the raise lock already held; the number is written before the text is made so both match.
void FehlerMeldenNummerGesperrt(int32_t nummer) {
    Fehlernummer = nummer;
    MeldenGesperrt();
}

// Number and text are written under one hold, so no other raise can come between them.
void FehlerMitWertNummer(int32_t nummer, int32_t wert) {
    auto sperre = FehlerSperreHolen();
    Fehlernummer = nummer;
    MitDreiWertenGesperrt(wert, 0, 0, 1);
}

void FehlerMitDreiWertenNummer(int32_t nummer, int32_t wert1, int32_t wert2, int32_t wert3) {
    auto sperre = FehlerSperreHolen();
    Fehlernummer = nummer;
    MitDreiWertenGesperrt(wert1, wert2, wert3, 3);
}

void FehlerAntriebNummer(int32_t nummer, int32_t achsNummer, uint32_t code) {
    auto sperre = FehlerSperreHolen();
    Fehlernummer = nummer;
    AntriebGesperrt(achsNummer, code);
}

void FehlerMitWertNummerAn(const tFehlerOrt& ort, int32_t nummer, int32_t wert) {
    auto sperre = FehlerSperreHolen();
    OrtSetzen(ort);
    Fehlernummer = nummer;
    MitDreiWertenGesperrt(wert, 0, 0, 1);
}

void FehlerMitDreiWertenNummerAn(const tFehlerOrt& ort, int32_t nummer, int32_t wert1, int32_t wert2, int32_t wert3) {
    auto sperre = FehlerSperreHolen();
    OrtSetzen(ort);
    Fehlernummer = nummer;
    MitDreiWertenGesperrt(wert1, wert2, wert3, 3);
}

void FehlerAntriebNummerAn(const tFehlerOrt& ort, int32_t nummer, int32_t achsNummer, uint32_t code) {
    auto sperre = FehlerSperreHolen();
    OrtSetzen(ort);
    Fehlernummer = nummer;
    AntriebGesperrt(achsNummer, code);
}

// True exactly when a drive fault table exists for the number.
bool IstAntriebsFehlerNummer(int32_t nummer) { return HoleAntriebsFehlerTabelle(nummer) != nullptr; }

size_t FormatiereAntriebsFehler(char* ziel, size_t groesse, int32_t nummer, int32_t achsNummer, uint32_t code) {
    // A zero size writes nothing and returns 0.
    if (groesse == 0) return 0;
    const AntriebsFehlerTabelle* tabelle = HoleAntriebsFehlerTabelle(nummer);
    // Without a table the number's own format is filled with axis and code; with one, the table's
    // line format gets axis, code and the fault text looked up for the code.
    if (tabelle == nullptr) {
        char format[FORMAT_GROESSE];
        HoleFehlerFormat(format, nummer);
        return TextFormatieren(ziel, groesse, format, {achsNummer, code});
    }
    char text[FORMAT_GROESSE];
    SucheAntriebsFehlertext(text, *tabelle, code);
    return TextFormatieren(ziel, groesse, tabelle->pcZeilenFormat, {achsNummer, code, text});
}

// ---- sequence errors ---------------------------------------------------------------------------

char* SetzeAblaufFehler(int32_t nummer, int32_t achse) {
    auto sperre = FehlerSperreHolen();
    AblaufFehlerFelderSetzen(nummer);
    // The axis is written under the same hold as number, program name and slot.
    lFehlerAchse = achse;
    return acFehlerProgramm;
}

void SetzeAblaufFehlerInline(int32_t nummer) {
    auto sperre = FehlerSperreHolen();
    AblaufFehlerFelderSetzen(nummer);
}

void AblaufFehlertextBearbeiten() {
    auto sperre = FehlerSperreHolen();
    AblaufFehlertextBearbeitenGesperrt();
}

void AblaufFehlertextBearbeitenGesperrt() {
    // Example: number 512 with value 3 fills the format of 512 with 3 into acAblaufFehlerText,
    // makes 512 the system error and enters (512, 3, 0, 0); with value 0 the format is copied
    // unformatted.
    int32_t nummer = lAblaufFehlernummer.load();
    if (nummer >= 501) {
        char format[FORMAT_GROESSE];
        HoleAblaufFehlerFormat(format, nummer);
        int32_t wert = lAblaufFehlerWert.load();
        if (wert != 0)
            TextFormatieren(acAblaufFehlerText, sizeof(acAblaufFehlerText), format, {wert});
        else
            TextKopieren(acAblaufFehlerText, sizeof(acAblaufFehlerText), format);
        // The system text becomes a single blank, not empty, since the readable text of a sequence
        // error is acAblaufFehlerText.
        std::strcpy(Fehlermeldungstext, " ");
        Fehlernummer = nummer;
        FehlerHistorieEintragenGesperrt(nummer, wert, 0, 0);
        return;
    }
    // No sequence error: make the text and entry of a system error that the
    // caller has written without its text. A number 0 is no error to enter.
    if (Fehlermeldungstext[0] == 0 && Fehlernummer.load() != 0) MeldenGesperrt();
}

// Leaves every field as at program start, the axis at -1; the registered supplier, resetters and
// acknowledge marks are not touched.
void FehlerZustandLoeschen() {
    auto sperre = FehlerSperreHolen();
    Fehlernummer = 0;
    lAblaufFehlernummer = 0;
    lAblaufFehlerWert = 0;
    lFehlerAblauf = 0;
    lFehlerAchse = -1;
    lFehlerKnoten = 0;
    Fehlermeldungstext[0] = 0;
    acAblaufFehlerText[0] = 0;
    acFehlerProgramm[0] = 0;
    acFehlerZusatzText[0] = 0;
    acKompilerFehlerText[0] = 0;
}

// ---- acknowledgement ---------------------------------------------------------------------------

FehlerQuittierungsKlasse HoleFehlerQuittierungsKlasse(int32_t nummer, bool grundstellung) {
    // Below 1 always Bleibt and from 567 always Geloescht; in between the first range holding the
    // number decides. Example: 101 gives Bleibt for QuittiereFehler but Geloescht for
    // QuittiereFehlerGrundstellung.
    if (nummer < 1) return K::Bleibt;
    if (nummer >= 567) return K::Geloescht;
    for (const auto& b : KLASSEN)
        if (nummer >= b.von && nummer <= b.bis) return grundstellung ? b.klasseGrundstellung : b.klasse;
    return K::Bleibt;
}

// The text is cleared only when the number was cleared; the axis is reset and the S2 values
// cleared on every call, with or without a pending error.
int32_t QuittiereFehler() {
    auto sperre = FehlerSperreHolen();
    int32_t nummer = 0;
    if (Quittieren(false, &nummer) == Quittung::Geloescht) Fehlermeldungstext[0] = 0;
    lFehlerAchse = -1;
    if (QuittierungsRuecksetzer.s2WerteLoeschen != nullptr) QuittierungsRuecksetzer.s2WerteLoeschen();
    return 0;
}

// KeinFehler and Geloescht clear both texts and the axis; Behalten gives the kept number, Ersetzt
// the newly pending one. 204 lies in the kept range 155..206 and is reported as 0 in both cases.
int32_t QuittiereFehlerGrundstellung() {
    auto sperre = FehlerSperreHolen();
    int32_t nummer = 0;
    switch (Quittieren(true, &nummer)) {
        case Quittung::KeinFehler:
        case Quittung::Geloescht:
            Fehlermeldungstext[0] = 0;
            acAblaufFehlerText[0] = 0;
            lFehlerAchse = -1;
            return 0;
        case Quittung::Behalten:
            return nummer == 204 ? 0 : nummer;
        case Quittung::Ersetzt:
            break;
    }
    // Another thread has written a new error meanwhile: it is pending.
    nummer = Fehlernummer.load();
    return nummer == 204 ? 0 : nummer;
}

// ---- readers -----------------------------------------------------------------------------------

void HoleFehlermeldungstext(char* ziel, size_t groesse) {
    // A zero size returns before the lock; otherwise at most min(groesse, 256) - 1 characters are
    // copied and terminated.
    if (groesse == 0) return;
    auto sperre = FehlerSperreHolen();
    TextKopieren(ziel, groesse < sizeof(Fehlermeldungstext) ? groesse : sizeof(Fehlermeldungstext), Fehlermeldungstext);
}

// Same bound as HoleFehlermeldungstext, applied to acAblaufFehlerText.
void HoleAblaufFehlerText(char* ziel, size_t groesse) {
    if (groesse == 0) return;
    auto sperre = FehlerSperreHolen();
    TextKopieren(ziel, groesse < sizeof(acAblaufFehlerText) ? groesse : sizeof(acAblaufFehlerText),
                 acAblaufFehlerText);
}

// Acknowledge marks of the PC tool; the runtime core's later work acts on them.
std::atomic<uint8_t> bPcQuittierMarke{0};
std::atomic<uint8_t> bFehler204QuittierMarke{0};
