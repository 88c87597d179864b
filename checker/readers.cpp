// Lexical primitives and operand readers on the shared source cursor.
#include "checker/readers.h"

#include <charconv>
#include <cstring>

#include "checker/checker.h"
#include "checker/cursor.h"
#include "core/config.h"
#include "platform/shared.h"

namespace {

using namespace pruefcursor;

// Axes are numbered 1..16; AchseKonfiguriert tests this range before it uses achse - 1 as the
// index into the drive-type table.
constexpr int32_t MAX_ACHSE = 16;
// Nine digits reach at most 999999999, which fits in int32_t. A tenth digit is not read and stays
// at pcBefehlsEnde for the caller's next test.
constexpr int32_t MAX_DEZIMAL_ZIFFERN = 9;
// Nine hexadecimal digits can exceed 32 bits, so HexZiffern adds them up in a uint64_t and its
// callers test the range.
constexpr int32_t MAX_HEX_ZIFFERN = 9;
constexpr int32_t MAX_BINAER_ZIFFERN = 32;
// Bounds the characters of a decimal or real literal, counting its sign.
constexpr int32_t MAX_LITERAL_ZEICHEN = 20;
// PruefeName stores at most this many characters plus the terminating 0, so its target needs
// MAX_NAME + 1 chars. A longer name is cut after 20 characters, and the cursor stops on the 21st.
constexpr int32_t MAX_NAME = 20;
constexpr int32_t MAX_SYSTEM_MERKER = 676;

// Only uppercase A-F count, so a lowercase letter ends a hexadecimal number.
bool IstHexZiffer(char c) { return IstZiffer(c) || (c >= 'A' && c <= 'F'); }
bool IstBuchstabe(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Characters that end a name (and a word of KopiereWort).
bool IstNamenEnde(char c) {
    return c == ' ' || c == '\r' || c == 0 || c == ';' || c == ',' || c == ')' || c == '\t' || c == ':';
}

// Up to 9 decimal digits at the cursor: the value, the number of digits in `ziffern`;
// pcBefehlsEnde behind them.
int32_t LeseDezimal(int32_t* ziffern) {
    // The cursor is left where it is. The caller commits by copying pcBefehlsEnde to
    // pcKompilerQuelle. Example: "123X" gives 123, three digits and pcBefehlsEnde on "X". No digit
    // gives 0 and zero digits.
    const char* p = pcKompilerQuelle;
    int32_t wert = 0;
    int32_t n = 0;
    while (n < MAX_DEZIMAL_ZIFFERN && IstZiffer(p[n])) {
        wert = wert * 10 + (p[n] - '0');
        ++n;
    }
    pcBefehlsEnde = p + n;
    if (ziffern) *ziffern = n;
    return wert;
}

// The number of a register, marker or bit behind its letter: "L" 1..16, "!" 1..8192
// or 1..8192 (or only the last form when `praefixe` is false).
int32_t LeseRegisterNummer(bool praefixe, bool lokaleErlaubt = true) {
    int32_t maximum = MAX_REGISTER_NUMMER;
    // "!" only gets skipped and keeps the maximum; "L" lowers it to MAX_LOKAL_NUMMER. With
    // praefixe false, a prefix character falls to the digit test and fails there.
    if (praefixe) {
        const char c = Aktuell();
        if (c == 'L') {
            if (!lokaleErlaubt) return Fehler(KF_BEFEHL_NICHT_MOEGLICH);
            maximum = MAX_LOKAL_NUMMER;
            Weiter();
        } else if (c == '!') {
            Weiter();
        }
    }
    int32_t ziffern = 0;
    const int32_t wert = LeseDezimal(&ziffern);
    // "0" and a missing number both give KF_GANZE_ZAHL, with the cursor on the first character
    // behind the prefix.
    if (ziffern == 0 || wert == 0) return Fehler(KF_GANZE_ZAHL);
    if (wert > maximum) return Fehler(KF_BEREICH);
    pcKompilerQuelle = pcBefehlsEnde;
    return Ok();
}

// "." and "0" or "1".
int32_t LeseBitEndung() {
    if (Aktuell() != '.') return Fehler(KF_PUNKT);
    Weiter();
    const char c = Aktuell();
    // The cursor stays on the character behind the "." so that the status error marks that column.
    if (c != '0' && c != '1') return Fehler(KF_STATUS);
    Weiter();
    return Ok();
}

bool AchseKonfiguriert(int32_t achse) {
    if (achse < 1 || achse > MAX_ACHSE) return false;
    // The test of the range comes first, because the index achse - 1 is only valid for 1..16. A
    // drive type of 0 means the axis is not configured.
    return Lade(Systemkonfiguration.AntriebsTypInKonfiguration[achse - 1]) != 0;
}

// Has no range test of its own. Call it only after AchseKonfiguriert returned true for the same
// axis.
uint32_t AntriebsTyp(int32_t achse) { return Lade(Systemkonfiguration.AntriebsTypInKonfiguration[achse - 1]); }

// A decimal conversion of [anfang, ende) that stops at the first character that
// cannot continue the number: optional sign, digits. `ueberlauf` when beyond 32 bits.
int64_t WandleGanzzahl(const char* anfang, const char* ende, bool* ueberlauf) {
    const char* p = anfang;
    bool negativ = false;
    if (p < ende && (*p == '+' || *p == '-')) {
        negativ = *p == '-';
        ++p;
    }
    int64_t betrag = 0;
    *ueberlauf = false;
    while (p < ende && IstZiffer(*p)) {
        // Once the value passes 0x80000000 it stops growing, so a long digit string cannot
        // overflow int64_t and still reads as too large.
        if (betrag <= 0x80000000LL) betrag = betrag * 10 + (*p - '0');
        ++p;
    }
    if (negativ) {
        // A negative value may reach a magnitude of 2^31. So "-2147483648" is accepted, while
        // "2147483648" sets ueberlauf at the positive test below.
        if (betrag > 0x80000000LL) *ueberlauf = true;
        return -betrag;
    }
    if (betrag > 0x7FFFFFFFLL) *ueberlauf = true;
    return betrag;
}

// A decimal real of [anfang, ende) that stops at the first character that cannot
// continue it: optional sign, digits, at most one ".", digits. Converted in double
// precision and rounded to single precision; nothing convertible reads as 0.
float WandleReell(const char* anfang, const char* ende) {
    const char* p = anfang;
    bool negativ = false;
    // The sign is taken off here because std::from_chars accepts no leading "+".
    if (p < ende && (*p == '+' || *p == '-')) {
        negativ = *p == '-';
        ++p;
    }
    const char* zahl = p;
    while (p < ende && IstZiffer(*p)) ++p;
    if (p < ende && *p == '.') {
        ++p;
        while (p < ende && IstZiffer(*p)) ++p;
    }
    double wert = 0.0;
    // Converts only when the scanned part is longer than one character or is a single digit. An
    // empty part or a lone "." leaves wert at 0.
    if (p - zahl > 1 || (p - zahl == 1 && *zahl != '.')) {
        std::from_chars(zahl, p, wert, std::chars_format::fixed);
    }
    return static_cast<float>(negativ ? -wert : wert);
}

}  // namespace

// ---- elementary readers ----------------------------------------------------------------

int32_t PruefeTrennzeichen() {
    // A cursor at or beyond the line end counts as a proper end of the operand.
    if (pcKompilerQuelle >= pcZeilenEnde) return Ok();
    const char c = *pcKompilerQuelle;
    // An end of line or a comment is accepted without moving the cursor. A single blank or TAB
    // gets consumed below.
    if (c == 0 || c == '\n' || c == '\r' || c == ';') return Ok();
    if (c == ' ' || c == '\t') {
        ++pcKompilerQuelle;
        return Ok();
    }
    // Any other character fails, with the cursor on it.
    return Fehler(KF_LEERZEICHEN);
}

// Moves the cursor over blanks and TABs. It returns 0 without setting an error, so the caller
// decides what the leftover text means.
int32_t RestZeileLeer() {
    while (Aktuell() == ' ' || Aktuell() == '\t') Weiter();
    const char c = Aktuell();
    return (c == 0 || c == ';' || c == '\r' || c == '\n') ? 1 : 0;
}

int32_t PruefeVergleichsOperator() {
    const char c = Aktuell();
    // "<>" is tested before the single characters; otherwise "<" would be accepted and ">" left
    // behind. "<=" and ">=" are not taken as pairs.
    if (c == '<' && Zeichen(pcKompilerQuelle + 1) == '>') {
        Weiter(2);
        return 1;
    }
    if (c == '<' || c == '=' || c == '>') {
        Weiter();
        return 1;
    }
    // Returns 0 without an error and leaves the cursor in place, so the caller can report it or
    // try another form.
    return 0;
}

int32_t PruefeZuweisung() {
    // The error marks the character that breaks ":=", either the first one or the one behind the
    // ":".
    if (Aktuell() != ':') return Fehler(KF_ZUWEISUNG);
    Weiter();
    if (Aktuell() != '=') return Fehler(KF_ZUWEISUNG);
    Weiter();
    return Ok();
}

int32_t PruefeName(char* ziel) {
    const char* p = pcKompilerQuelle;
    int32_t n = 0;
    const char erstes = Zeichen(p);
    // A name must start with a letter or a digit, so an empty name or one starting with "_" or "-"
    // fails with the cursor at its start.
    if (!IstBuchstabe(erstes) && !IstZiffer(erstes)) {
        ziel[0] = 0;
        return Fehler(KF_NAME);
    }
    while (n < MAX_NAME) {
        const char c = Zeichen(p + n);
        if (IstNamenEnde(c)) break;
        // On a character that is neither allowed in a name nor ends one, the cursor moves onto it
        // so that KF_NAME marks that column. Example: "A.B" fails on the ".".
        if (!IstBuchstabe(c) && !IstZiffer(c) && c != '_' && c != '-') {
            ziel[n] = 0;
            pcKompilerQuelle = p + n;
            return Fehler(KF_NAME);
        }
        ziel[n] = c;
        ++n;
    }
    ziel[n] = 0;
    pcKompilerQuelle = p + n;
    pcBefehlsEnde = pcKompilerQuelle;
    return Ok();
}

int32_t KopiereWort(char* ziel, int32_t max) {
    const char* p = pcKompilerQuelle;
    int32_t n = 0;
    // Copies without checking the characters, up to max of them; ziel needs max + 1 chars. It
    // returns 0 when the cursor already stands on an end character.
    while (n < max && !IstNamenEnde(Zeichen(p + n))) {
        ziel[n] = p[n];
        ++n;
    }
    ziel[n] = 0;
    pcKompilerQuelle = p + n;
    pcBefehlsEnde = pcKompilerQuelle;
    return n;
}

int32_t VergleicheText(const char* text) {
    // Compares without moving the cursor. An empty text always matches.
    for (int32_t i = 0; text[i] != 0; ++i) {
        if (Zeichen(pcKompilerQuelle + i) != text[i]) return 0;
    }
    return 1;
}

int32_t UeberspringeText(const char* text) {
    if (!VergleicheText(text)) return 0;
    pcKompilerQuelle += std::strlen(text);
    return 1;
}

// ---- number readers ------------------------------------------------------------------------

int32_t LeseGanzzahl() { return LeseDezimal(nullptr); }

namespace {
// Up to MAX_HEX_ZIFFERN hexadecimal digits (0-9, A-F) at p as one value; *n
// the number of digits read.
uint64_t HexZiffern(const char* p, int32_t* n) {
    uint64_t wert = 0;
    *n = 0;
    while (*n < MAX_HEX_ZIFFERN && IstHexZiffer(p[*n])) {
        const char c = p[*n];
        wert = wert * 16 + static_cast<uint64_t>(IstZiffer(c) ? c - '0' : c - 'A' + 10);
        ++*n;
    }
    return wert;
}
}  // namespace

int32_t LeseHexzahl() {
    const char* p = pcKompilerQuelle;
    int32_t n = 0;
    const uint64_t wert = HexZiffern(p, &n);
    pcBefehlsEnde = p + n;
    // Values from 0x80000000 up are refused, so an accepted value is never negative. No digits
    // gives 0 without an error.
    if (wert >= 0x80000000ULL) return Fehler(KF_BEREICH);
    return static_cast<int32_t>(wert);
}

int32_t LeseZahlLiteral(int32_t* ziel) {
    const char* p = pcKompilerQuelle;
    // Three forms are read: 16# hexadecimal, 2# binary and signed decimal. Each form only sets
    // pcBefehlsEnde, and the caller moves the cursor. Example: "16#FF" gives 255 and "16#FFFFFFFF"
    // gives -1.
    if (p[0] == '1' && p[1] == '6' && p[2] == '#') {
        const char* q = p + 3;
        int32_t n = 0;
        const uint64_t wert = HexZiffern(q, &n);
        if (n == 0) return Fehler(KF_GANZE_ZAHL);
        pcBefehlsEnde = q + n;
        // Nine digits can exceed 32 bits; up to 32 bits the digits are the bit pattern.
        if (wert > 0xFFFFFFFFULL) return Fehler(KF_BEREICH);
        *ziel = static_cast<int32_t>(static_cast<uint32_t>(wert));
        return Ok();
    }
    if (p[0] == '2' && p[1] == '#') {
        const char* q = p + 2;
        uint32_t wert = 0;
        int32_t n = 0;
        // At most 32 binary digits fill the uint32_t; a 33rd digit stays behind pcBefehlsEnde.
        // Example: "2#101" gives 5.
        while (n < MAX_BINAER_ZIFFERN && (q[n] == '0' || q[n] == '1')) {
            wert = (wert << 1) | static_cast<uint32_t>(q[n] - '0');
            ++n;
        }
        if (n == 0) return Fehler(KF_GANZE_ZAHL);
        pcBefehlsEnde = q + n;
        *ziel = static_cast<int32_t>(wert);
        return Ok();
    }
    const char* q = p;
    if (*q == '+' || *q == '-') ++q;
    while (q - p < MAX_LITERAL_ZEICHEN && IstZiffer(*q)) ++q;
    // Fails only when neither a sign nor a digit stands at the cursor.
    if (q == p) return Fehler(KF_GANZE_ZAHL);
    pcBefehlsEnde = q;
    bool ueberlauf = false;
    const int64_t wert = WandleGanzzahl(p, q, &ueberlauf);
    // A literal beyond the 32-bit range is refused rather than wrapped.
    if (ueberlauf) return Fehler(KF_BEREICH);
    *ziel = static_cast<int32_t>(wert);
    return Ok();
}

int32_t PruefeGanzzahlBereich(int32_t minimum, int32_t maximum, int32_t* ziel) {
    int32_t wert = 0;
    if (!LeseZahlLiteral(&wert)) return 0;
    // ziel gets the value before the range test, so the caller also sees a value that was refused.
    if (ziel) *ziel = wert;
    // On a range error the cursor stays on the start of the literal. Only success moves it behind
    // the literal.
    if (wert < minimum || wert > maximum) return Fehler(KF_BEREICH);
    pcKompilerQuelle = pcBefehlsEnde;
    return Ok();
}

int32_t PruefeDezimalBereich(int32_t zeichenUeberspringen, int32_t minimum, int32_t maximum, int32_t* wert) {
    // A non-zero zeichenUeberspringen skips one character, such as the S of PruefeSOperand.
    // Example: "S12" with 1..64 reads 12.
    if (zeichenUeberspringen) Weiter();
    // Without digits this reads 0, so a range that starts at 0 also accepts a missing number.
    const int32_t zahl = LeseGanzzahl();
    if (wert) *wert = zahl;
    if (zahl < minimum || zahl > maximum) return Fehler(KF_BEREICH);
    pcKompilerQuelle = pcBefehlsEnde;
    return Ok();
}

int32_t PruefeDezimalNachZeichen(int32_t minimum, int32_t maximum) {
    return PruefeDezimalBereich(1, minimum, maximum);
}

int32_t PruefePunktDezimalWert(int32_t minimum, int32_t maximum, int32_t* ziel) {
    if (Aktuell() != '.') return Fehler(KF_PUNKT);
    Weiter();
    const int32_t zahl = LeseGanzzahl();
    // Unlike PruefeDezimalBereich, ziel is only written when the value lies in range.
    if (zahl < minimum || zahl > maximum) return Fehler(KF_BEREICH);
    if (ziel) *ziel = zahl;
    pcKompilerQuelle = pcBefehlsEnde;
    return Ok();
}

int32_t PruefePunktDezimal(int32_t minimum, int32_t maximum) {
    return PruefePunktDezimalWert(minimum, maximum, nullptr);
}

int32_t PruefePunktHexzahl(int32_t minimum, int32_t maximum) {
    if (Aktuell() != '.') return Fehler(KF_PUNKT);
    Weiter();
    const int32_t zahl = LeseHexzahl();
    // LeseHexzahl reports its range error through the same 0 that a valid value may have, so
    // lKompilerFehler tells the two apart.
    if (lKompilerFehler != 0) return 0;
    if (zahl < minimum || zahl > maximum) return Fehler(KF_BEREICH);
    pcKompilerQuelle = pcBefehlsEnde;
    return Ok();
}

int32_t LeseReelleZahl(float* ziel) {
    const char* p = pcKompilerQuelle;
    const char* q = p;
    if (*q == '+' || *q == '-') ++q;
    int32_t punkte = 0;
    int32_t ziffern = 0;
    // Sign, digits and dots are read together, up to 20 characters including the sign. Example:
    // "-1.5" gives -1.5.
    while (q - p < MAX_LITERAL_ZEICHEN && (IstZiffer(*q) || *q == '.')) {
        if (*q == '.') {
            ++punkte;
        } else {
            ++ziffern;
        }
        ++q;
    }
    // Refuses text with no digits or dots, two dots, or a dot without digits. Unlike the integer
    // readers, this reader moves the cursor itself on success.
    if (q == p || punkte > 1 || (punkte == 1 && ziffern == 0)) return Fehler(KF_REELLE_ZAHL);
    const float wert = WandleReell(p, q);
    if (ziel) *ziel = wert;
    pcKompilerQuelle = q;
    pcBefehlsEnde = q;
    return Ok();
}

int32_t PruefeReelleZahlBereich(float minimum, float maximum, float* ziel) {
    const char* anfang = pcKompilerQuelle;
    float wert = 0.0f;
    if (!LeseReelleZahl(&wert)) return 0;
    if (ziel) *ziel = wert;
    if (wert < minimum || wert > maximum) {
        // The cursor goes back to the start of the literal so that the range error marks it.
        pcKompilerQuelle = anfang;
        return Fehler(KF_BEREICH);
    }
    return Ok();
}

int32_t PruefeZahl(int32_t* ganzzahl, float* reell, int32_t ganzMin, int32_t ganzMax, float reellMin,
                   float reellMax) {
    const char* p = pcKompilerQuelle;
    int32_t n = 0;
    bool plus = false;
    bool minus = false;
    int32_t punkte = 0;
    // Signs, dots and digits are gathered in any order up to 20 characters, and the checks below
    // sort out the result.
    for (;; ++n) {
        if (n >= MAX_LITERAL_ZEICHEN) break;
        const char c = Zeichen(p + n);
        if (c == '+') {
            plus = true;
        } else if (c == '-') {
            minus = true;
        } else if (c == '.') {
            ++punkte;
        } else if (!IstZiffer(c)) {
            break;
        }
    }
    // Nothing numeric at the cursor gives 0 without an error, so the caller can try another
    // operand form.
    if (n == 0) return 0;
    // Refuses text holding both signs, two or more dots, or a lone ".".
    if ((plus && minus) || punkte >= 2 || (n == 1 && punkte == 1)) return Fehler(KF_REELLE_ZAHL);
    int32_t ergebnis = 0;
    // The result tells the kind of number read: 1 for an integer without a dot ("12"), 2 for a
    // real ("1.5"). Each is tested against its own range.
    if (punkte == 0) {
        bool ueberlauf = false;
        const int64_t wert = WandleGanzzahl(p, p + n, &ueberlauf);
        if (ueberlauf || wert < ganzMin || wert > ganzMax) return Fehler(KF_BEREICH);
        if (ganzzahl) *ganzzahl = static_cast<int32_t>(wert);
        ergebnis = 1;
    } else {
        const float wert = WandleReell(p, p + n);
        if (wert < reellMin || wert > reellMax) return Fehler(KF_BEREICH);
        if (reell) *reell = wert;
        ergebnis = 2;
    }
    pcKompilerQuelle = p + n;
    pcBefehlsEnde = pcKompilerQuelle;
    // The result only counts while no error is set.
    return lKompilerFehler == 0 ? ergebnis : 0;
}

// ---- operand readers -----------------------------------------------------------------------

int32_t PruefeBitOperand() {
    // Skips the operand letter, which the caller has tested. Here neither "L" nor "!" is accepted
    // before the number.
    Weiter();
    if (!LeseRegisterNummer(false)) return 0;
    if (!LeseBitEndung()) return 0;
    return PruefeTrennzeichen();
}

int32_t PruefeMerkerBit(int32_t lokaleErlaubt) {
    Weiter();
    // A local "L" number is allowed only when lokaleErlaubt is non-zero; otherwise it fails with
    // KF_BEFEHL_NICHT_MOEGLICH on the "L".
    if (!LeseRegisterNummer(true, lokaleErlaubt != 0)) return 0;
    if (!LeseBitEndung()) return 0;
    return PruefeTrennzeichen();
}

int32_t PruefeSystemMerker() {
    Weiter();
    if (Aktuell() != 'M') return Fehler(KF_M_ERWARTET);
    Weiter();
    // Any literal form of LeseZahlLiteral is accepted here, hexadecimal and binary included,
    // within 0..MAX_SYSTEM_MERKER.
    if (!PruefeGanzzahlBereich(0, MAX_SYSTEM_MERKER, nullptr)) return 0;
    if (!LeseBitEndung()) return 0;
    return PruefeTrennzeichen();
}

int32_t PruefeNRegister() {
    // Skips the letter without looking at it, so the caller must have tested it.
    Weiter();
    return LeseRegisterNummer(true);
}

int32_t PruefeRRegister() {
    Weiter();
    return LeseRegisterNummer(true);
}

namespace {
int32_t PruefeOperandMitBuchstabe(int32_t punkt, char buchstabe, int32_t fehler) {
    // With punkt set, a "." must come before the letter. Example: PruefeNOperand(1) accepts ".N5".
    if (punkt) {
        if (Aktuell() != '.') return Fehler(KF_PUNKT);
        Weiter();
    }
    if (Aktuell() != buchstabe) return Fehler(fehler);
    Weiter();
    return LeseRegisterNummer(true);
}
}  // namespace

int32_t PruefeNOperand(int32_t punkt) { return PruefeOperandMitBuchstabe(punkt, 'N', KF_N_ERWARTET); }
int32_t PruefeROperand(int32_t punkt) { return PruefeOperandMitBuchstabe(punkt, 'R', KF_R_ERWARTET); }
int32_t PruefeMerkerOperand(int32_t punkt) { return PruefeOperandMitBuchstabe(punkt, 'M', KF_M_ERWARTET); }

int32_t PruefeNOderLiteral(int32_t minimum, int32_t maximum) {
    // An "N" at the cursor always means a register, so no literal is read in that case.
    if (Aktuell() == 'N') return PruefeNRegister();
    return PruefeGanzzahlBereich(minimum, maximum, nullptr);
}

int32_t PruefePunktNOderLiteral(int32_t minimum, int32_t maximum) {
    if (Aktuell() != '.') return Fehler(KF_PUNKT);
    Weiter();
    return PruefeNOderLiteral(minimum, maximum);
}

int32_t PruefePunktNOderLiteralWert(int32_t minimum, int32_t maximum, int32_t* ziel) {
    // A missing "." is accepted without moving the cursor, so this whole part is optional. An N
    // register leaves ziel unchanged.
    if (Aktuell() != '.') return Ok();
    Weiter();
    if (Aktuell() == 'N') return PruefeNRegister();
    return PruefeGanzzahlBereich(minimum, maximum, ziel);
}

int32_t PruefeNOderDezimal(int32_t minimum, int32_t maximum) {
    // Unlike PruefeNOderLiteral, only plain decimal digits are read here, without a sign or a
    // 16#/2# form.
    if (Aktuell() == 'N') return PruefeNRegister();
    return PruefeDezimalBereich(0, minimum, maximum);
}

int32_t PruefeROderReal(float minimum, float maximum) {
    if (Aktuell() == 'R') return PruefeRRegister();
    return PruefeReelleZahlBereich(minimum, maximum);
}

int32_t PruefeAchsnummer() {
    Weiter();
    int32_t ziffern = 0;
    const int32_t achse = LeseDezimal(&ziffern);
    // Returns the axis number 1..16 itself, not 1. A return of 0 always means failure.
    if (ziffern == 0) return Fehler(KF_GANZE_ZAHL);
    if (!AchseKonfiguriert(achse)) return Fehler(KF_BEREICH);
    pcKompilerQuelle = pcBefehlsEnde;
    return lKompilerFehler == 0 ? achse : 0;
}

int32_t PruefeAchse() {
    if (Aktuell() != 'A') return Fehler(KF_ACHSNAME);
    return PruefeAchsnummer();
}

int32_t PruefeAchseOderAX() {
    if (Aktuell() == 'A' && Zeichen(pcKompilerQuelle + 1) == 'X') {
        Weiter(2);
        // -2 marks AX, apart from the axes 1..16 and from the 0 of a failure. "AX" is tested
        // before PruefeAchse would read "A" and a number.
        return lKompilerFehler == 0 ? -2 : 0;
    }
    return PruefeAchse();
}

int32_t PruefeAchseMitTyp(uint32_t* antriebsTyp) {
    if (Aktuell() != 'A') return Fehler(KF_ACHSNAME);
    Weiter();
    // Without a digit test, a missing number reads as 0 and fails as KF_BEREICH rather than
    // KF_GANZE_ZAHL.
    const int32_t achse = LeseGanzzahl();
    if (!AchseKonfiguriert(achse)) return Fehler(KF_BEREICH);
    if (antriebsTyp) *antriebsTyp = AntriebsTyp(achse);
    pcKompilerQuelle = pcBefehlsEnde;
    return lKompilerFehler == 0 ? achse : 0;
}

int32_t PruefeAchseVomTyp(uint32_t antriebsTyp) {
    uint32_t typ = 0;
    const char* anfang = pcKompilerQuelle;
    const int32_t achse = PruefeAchseMitTyp(&typ);
    if (achse == 0) return 0;
    if (typ != antriebsTyp) {
        // The column of the axis number.
        pcKompilerQuelle = anfang + 1;
        return Fehler(KF_ACHSTYP);
    }
    return achse;
}

int32_t PruefeAchsnummerOhneBuchstabe(int32_t nullVerboten, int32_t* achse) {
    const int32_t zahl = LeseGanzzahl();
    // achse is written before any test. An axis 0, or no number at all, is accepted as long as
    // nullVerboten is 0.
    if (achse) *achse = zahl;
    if (zahl == 0 && !nullVerboten) {
        pcKompilerQuelle = pcBefehlsEnde;
        return Ok();
    }
    if (!AchseKonfiguriert(zahl)) return Fehler(KF_BEREICH);
    pcKompilerQuelle = pcBefehlsEnde;
    return Ok();
}

int32_t PruefeAchsnummerOderX(int32_t nullVerboten, int32_t* achse) {
    if (Aktuell() == 'X') {
        Weiter();
        // An "X" gives -2, the same mark that PruefeAchseOderAX uses for AX.
        if (achse) *achse = -2;
        return Ok();
    }
    return PruefeAchsnummerOhneBuchstabe(nullVerboten, achse);
}

int32_t PruefePunktMerkerBereich(int32_t minimum, int32_t maximum, int32_t* ziel) {
    if (Aktuell() != '.') return Fehler(KF_PUNKT);
    Weiter();
    if (Aktuell() != 'M') return Fehler(KF_M_ERWARTET);
    Weiter();
    // The number behind "M" may take any LeseZahlLiteral form; PruefePunktMerker uses
    // 1..MAX_REGISTER_NUMMER.
    return PruefeGanzzahlBereich(minimum, maximum, ziel);
}

int32_t PruefePunktMerker(int32_t* ziel) { return PruefePunktMerkerBereich(1, MAX_REGISTER_NUMMER, ziel); }

int32_t PruefeSOperand(int32_t minimum, int32_t maximum) {
    if (Aktuell() != 'S') return Fehler(KF_S_ERWARTET);
    return PruefeDezimalBereich(1, minimum, maximum);
}

int32_t PruefeCSOperand(int32_t minimum, int32_t maximum) {
    // The cursor stays on the text that is not "CS", so the error marks it.
    if (!UeberspringeText("CS")) return Fehler(KF_S_ERWARTET);
    return PruefeDezimalBereich(0, minimum, maximum);
}

int32_t PruefePunktSOperand(int32_t minimum, int32_t maximum, int32_t* ziel) {
    if (Aktuell() != '.') return Fehler(KF_PUNKT);
    Weiter();
    // A missing S behind the "." has its own error, KF_S_ERWARTET_PUNKT, unlike PruefeSOperand's
    // KF_S_ERWARTET.
    if (Aktuell() != 'S') return Fehler(KF_S_ERWARTET_PUNKT);
    Weiter();
    return PruefeGanzzahlBereich(minimum, maximum, ziel);
}

int32_t PruefePunktCSOperand(int32_t minimum, int32_t maximum, int32_t* ziel) {
    if (Aktuell() != '.') return Fehler(KF_PUNKT);
    Weiter();
    if (!UeberspringeText("CS")) return Fehler(KF_S_ERWARTET_PUNKT);
    return PruefeGanzzahlBereich(minimum, maximum, ziel);
}

// ---- labels, jump targets and field names ---------------------------------------------

int32_t PruefeSprungziel(int32_t form, int32_t pruefen) {
    // With any form other than the two shown, the name is read at the cursor with no character
    // before it.
    if (form == SPRUNGZIEL_NACH_LEERZEICHEN) {
        if (Aktuell() != ' ') return Fehler(KF_LEERZEICHEN);
        Weiter();
    } else if (form == SPRUNGZIEL_NACH_PUNKT) {
        if (Aktuell() != '.') return Fehler(KF_PUNKT);
        Weiter();
    }
    const char* anfang = pcKompilerQuelle;
    char name[MAX_NAME + 1];
    if (!PruefeName(name)) return 0;
    // The label is looked up only while bSprungzielPruefen is set and the caller asks for it. The
    // cursor then goes back to the name's start so that the error marks it.
    if (bSprungzielPruefen && pruefen && !SucheSprungmarke(name)) {
        pcKompilerQuelle = anfang;
        return Fehler(KF_SPRUNGMARKE_NICHT_GEFUNDEN);
    }
    return Ok();
}

namespace {
bool IstMarkenEnde(char c) { return c == ' ' || c == ';' || c == '\r' || c == '\t'; }
}  // namespace

int32_t SucheSprungmarke(const char* name) {
    const char* const anfang = pQuelltextAnfang;
    const char* const ende = pQuelltextEnde;
    if (anfang == nullptr || ende == nullptr || name == nullptr) return 0;
    // During the program check the index of its labels answers.
    const int32_t ausIndex = SprungmarkeImPruefIndex(name);
    // A result of -1 means no label index is built for this text, so the text itself is scanned
    // below.
    if (ausIndex >= 0) return ausIndex;
    const char* p = anfang;
    while (p < ende) {
        const char* dollar = static_cast<const char*>(std::memchr(p, '$', static_cast<size_t>(ende - p)));
        if (dollar == nullptr) return 0;
        p = dollar + 1;
        // A ";" or a TAB ends the search within its line: a "$" behind one of them
        // on the same line is no candidate.
        bool gesperrt = false;
        for (const char* q = dollar; q > anfang && q[-1] != '\r';) {
            --q;
            if (*q == ';' || *q == '\t') {
                gesperrt = true;
                break;
            }
        }
        if (gesperrt) continue;
        const char* t = dollar + 1;
        const char* n = name;
        for (;;) {
            // The end of the text reads as 0, which does not end a label, so a label whose name
            // runs up to the end of the text never matches.
            const char c = t < ende ? *t : 0;
            if (*n == 0) {
                // Every character of the name matched, and the label must end right here. Example:
                // "$LOOP1 " matches LOOP1, but "$LOOP12" does not.
                if (IstMarkenEnde(c)) return 1;
                break;
            }
            if (IstMarkenEnde(c) || c != *n) break;
            ++t;
            ++n;
        }
    }
    return 0;
}

int32_t ErkenneZeitFeld(int32_t erforderlich) {
    static constexpr struct {
        const char* name;
        int32_t code;
    } ZeitFeldNamen[] = {{"YEAR", ZEIT_YEAR}, {"MONTH", ZEIT_MONTH}, {"DAY", ZEIT_DAY}, {"HOUR", ZEIT_HOUR},
                         {"MIN", ZEIT_MIN},   {"SEC", ZEIT_SEC},     {"WD", ZEIT_WD},   {"YD", ZEIT_YD},
                         {"W", ZEIT_W}};
    // The whole run of uppercase letters is compared. So "WD" does not match "W", and "MIN" does
    // not match a prefix of "MONTH".
    int32_t laenge = 0;
    while (true) {
        const char c = Zeichen(pcKompilerQuelle + laenge);
        if (c < 'A' || c > 'Z') break;
        ++laenge;
    }
    for (const auto& feld : ZeitFeldNamen) {
        if (static_cast<size_t>(laenge) == std::strlen(feld.name) &&
            std::memcmp(pcKompilerQuelle, feld.name, static_cast<size_t>(laenge)) == 0) {
            pcKompilerQuelle += laenge;
            return feld.code;
        }
    }
    // An unknown field leaves the cursor and returns 0. The error is set only when the field is
    // required.
    if (erforderlich) lKompilerFehler = KF_ZEIT_FELD;
    return 0;
}

int32_t PruefeZeitTrenner() {
    const char c = Aktuell();
    if (c == '.' || c == ':' || c == '-' || c == '_') {
        Weiter();
        return 1;
    }
    return Fehler(KF_ZEIT_TRENNER);
}

int32_t PruefeKommaTrenner() {
    // Accepts exactly blank, comma, blank; the error marks the first character that differs.
    if (Aktuell() != ' ') return Fehler(KF_LEERZEICHEN);
    Weiter();
    if (Aktuell() != ',') return Fehler(KF_KOMMA);
    Weiter();
    if (Aktuell() != ' ') return Fehler(KF_LEERZEICHEN);
    Weiter();
    return 1;
}

// ---- operand groups of the N and R checks -----------------------------------------------

int32_t PruefeCopyOperanden() {
    // Expects the cursor behind the "C" that the caller has read. Both numbers are N registers or
    // decimals 0..82, and a blank and a jump target follow them.
    if (!UeberspringeText("OPY")) return Fehler(KF_COPY);
    if (Aktuell() != '.') return Fehler(KF_PUNKT);
    Weiter();
    if (!PruefeNOderDezimal(0, 82)) return 0;
    if (Aktuell() != '.') return Fehler(KF_PUNKT);
    Weiter();
    if (!PruefeNOderDezimal(0, 82)) return 0;
    if (!PruefeSprungziel(SPRUNGZIEL_NACH_LEERZEICHEN, 1)) return 0;
    return PruefeTrennzeichen();
}

int32_t PruefeRFunktion() {
    static constexpr const char* FUNKTIONEN[] = {"SQRT", "INT", "FRAC", "ABS", "SIN",
                                                 "COS",  "TAN", "ASIN", "ACOS", "ATAN"};
    char name[11];
    int32_t n = 0;
    // Collects up to 10 characters up to a "." or the end of the line. A longer word fills all 10
    // and matches no function.
    while (n < 10) {
        const char c = Zeichen(pcKompilerQuelle + n);
        if (c == '.' || c == 0 || c == '\r' || c == '\n') break;
        name[n++] = c;
    }
    name[n] = 0;
    bool gefunden = false;
    for (const char* f : FUNKTIONEN) {
        // The comparison is exact, so "SINX" or "SI" does not count as SIN.
        if (std::strcmp(name, f) == 0) gefunden = true;
    }
    if (!gefunden) return Fehler(KF_BEFEHL_UNBEKANNT);
    Weiter(n);
    if (Aktuell() != '.') return Fehler(KF_PUNKT);
    Weiter();
    // The argument is an R register or a real within -8000000..8000000, the same range that
    // PruefeRegisterOderGrenzwert uses.
    if (!PruefeROderReal(-8000000.0f, 8000000.0f)) return 0;
    return PruefeTrennzeichen();
}

int32_t PruefeRegisterOderGrenzwert() { return PruefeROderReal(-8000000.0f, 8000000.0f); }
