// The keyword table, the permission of each keyword per program type and the
// keyword recogniser.
#include <cstring>
#include <iterator>

#include "checker/checker.h"

namespace {

// Keywords that no program type permits.
constexpr int32_t UEBERALL_VERBOTEN[] = {41, 49, 55, 56, 67, 71, 72, 73, 84, 90, 105, 106, 107, 108, 119, 120, 121,
                                         128, 154, 155};
// The only keywords of a logic program (ZAD).
constexpr int32_t ZAD_ERLAUBT[] = {0,  3,  4,  5,  7,  8,  9,  10, 12,  13,  16,  28,  29,
                                   30, 31, 32, 33, 34, 35, 36, 75, 122, 123, 124, 125, 126};

// Linear search for `code` among the first `anzahl` entries of `liste`; being constexpr, it can
// run inside BaueTabellen while the tables are built.
constexpr bool Enthalten(const int32_t* liste, size_t anzahl, int32_t code) {
    for (size_t i = 0; i < anzahl; ++i) {
        if (liste[i] == code) return true;
    }
    return false;
}

// Builds both tables in one pass: the keyword text of each code, where a code is its position in
// `texte`, and one permission byte per code and program type. ErkenneBefehl searches this table by
// code ranges, so an entry's position decides both its code and whether it can be found before a
// shorter entry.
constexpr tBefehlsTabellen BaueTabellen() {
    // Value-initialised, so every text row and every permission byte starts as zero.
    tBefehlsTabellen t{};
    const char* const texte[ANZAHL_BEFEHLE] = {
        /*   0 */ ";",
        /*   1 */ "A",
        /*   2 */ "FA",
        /*   3 */ "I",
        /*   4 */ "O",
        /*   5 */ "M",
        /*   6 */ "T",
        /*   7 */ "N",
        /*   8 */ "R",
        /*   9 */ "S",
        /*  10 */ "JMP",
        /*  11 */ "SUB",
        /*  12 */ "$",
        /*  13 */ "END",
        /*  14 */ "DEC.",
        /*  15 */ "INC.",
        /*  16 */ "CASE.JMP.",
        /*  17 */ "CASE.SUB.",
        /*  18 */ "CASE.STORE.",
        /*  19 */ "CASE.RUN.",
        /*  20 */ "CASE.SLEEP.",
        /*  21 */ "CASE.CANCEL.",
        /*  22 */ "(",
        /*  23 */ "ELSE",
        /*  24 */ "RUN",
        /*  25 */ "SLEEP",
        /*  26 */ "CANCEL",
        /*  27 */ "STORE",
        /*  28 */ "LD",
        /*  29 */ "AND",
        /*  30 */ "OR",
        /*  31 */ "AND-LD",
        /*  32 */ "OR-LD",
        /*  33 */ "OUT",
        /*  34 */ "NOT",
        /*  35 */ "SET",
        /*  36 */ "RES",
        /*  37 */ "START",
        /*  38 */ "STOP",
        /*  39 */ "BREAK",
        /*  40 */ "CNT",
        /*  41 */ "AD",
        /*  42 */ "FB",
        /*  43 */ "RA",
        /*  44 */ "IPOEND",
        /*  45 */ "DA",
        /*  46 */ "PUT.",
        /*  47 */ "PUTI.",
        /*  48 */ "XOR",
        /*  49 */ "PARAMETER.KT.",
        /*  50 */ "SSI",
        /*  51 */ "ON.",
        /*  52 */ "OFF.",
        /*  53 */ "SM",
        /*  54 */ "ABORT.",
        /*  55 */ "ERRORON.",
        /*  56 */ "ERROROFF.",
        /*  57 */ "PARAMETER.LT.",
        /*  58 */ "STORESTART",
        /*  59 */ "STOREEND",
        /*  60 */ "TC",
        /*  61 */ "MODBUS.",
        /*  62 */ "PARAMETER.S2.",
        /*  63 */ "SCREEN.",
        /*  64 */ "MESSAGE.",
        /*  65 */ "SCREENPW.",
        /*  66 */ "RFID",
        /*  67 */ "DATA",
        /*  68 */ "TCPL",
        /*  69 */ "FILE.USB.",
        /*  70 */ "ENVELOPE",
        /*  71 */ "-71-",
        /*  72 */ "-72-",
        /*  73 */ "-73-",
        /*  74 */ "G11.",
        /*  75 */ "G21",
        /*  76 */ "G22",
        /*  77 */ "G25.A",
        /*  78 */ "G26.A",
        /*  79 */ "G29.A",
        /*  80 */ "G90.A",
        /*  81 */ "G91.A",
        /*  82 */ "G100.",
        /*  83 */ "G101.",
        /*  84 */ "G120",
        /*  85 */ "G123.A",
        /*  86 */ "G140.A",
        /*  87 */ "G141.A",
        /*  88 */ "G142.A",
        /*  89 */ "G143.A",
        /*  90 */ "G150.A",
        /*  91 */ "G170.",
        /*  92 */ "G171.",
        /*  93 */ "G210.A",
        /*  94 */ "G211.A",
        /*  95 */ "G212.A",
        /*  96 */ "G213.A",
        /*  97 */ "G221.",
        /*  98 */ "G222.",
        /*  99 */ "G230.",
        /* 100 */ "G401.1",
        /* 101 */ "G421.1.",
        /* 102 */ "G422.1.",
        /* 103 */ "G423.1.",
        /* 104 */ "G500.",
        /* 105 */ "G501",
        /* 106 */ "G502",
        /* 107 */ "G503.",
        /* 108 */ "G504.",
        /* 109 */ "G510.",
        /* 110 */ "G511.",
        /* 111 */ "G512.",
        /* 112 */ "G515.",
        /* 113 */ "G520.",
        /* 114 */ "G521.",
        /* 115 */ "G531.",
        /* 116 */ "G532.",
        /* 117 */ "G533.",
        /* 118 */ "G534.",
        /* 119 */ "G540.",
        /* 120 */ "G541.",
        /* 121 */ "G542.",
        /* 122 */ "G600.",
        /* 123 */ "G601.",
        /* 124 */ "G602.",
        /* 125 */ "G603.",
        /* 126 */ "G604.",
        /* 127 */ "G01",
        /* 128 */ "G180.",
        /* 129 */ "G172.",
        /* 130 */ "G173.",
        /* 131 */ "G160.",
        /* 132 */ "G161.",
        /* 133 */ "G162.",
        /* 134 */ "G701.",
        /* 135 */ "G702.",
        /* 136 */ "G703.",
        /* 137 */ "G704.",
        /* 138 */ "G705.",
        /* 139 */ "G711.",
        /* 140 */ "G721.",
        /* 141 */ "G722.",
        /* 142 */ "G730.",
        /* 143 */ "G731.",
        /* 144 */ "G741.",
        /* 145 */ "G742.",
        /* 146 */ "G743.",
        /* 147 */ "G744.",
        /* 148 */ "G751.",
        /* 149 */ "G752.",
        /* 150 */ "G753.",
        /* 151 */ "G754.",
        /* 152 */ "G231.A",
        /* 153 */ "G123Q.A",
        /* 154 */ "G182.",
        /* 155 */ "G183.",
        /* 156 */ "G144.",
        /* 157 */ "G145.",
        /* 158 */ "G190.",
        /* 159 */ "G191.",
        /* 160 */ "G192.",
        /* 161 */ "G301",
        /* 162 */ "G302",
        /* 163 */ "G303",
        /* 164 */ "G304",
        /* 165 */ "G311",
        /* 166 */ "G312",
        /* 167 */ "G313",
        /* 168 */ "G314",
        /* 169 */ "G321",
        /* 170 */ "G322",
        /* 171 */ "G323",
        /* 172 */ "G324",
        /* 173 */ "G331",
        /* 174 */ "G332",
        /* 175 */ "G333",
        /* 176 */ "G334",
        /* 177 */ "G390",
        /* 178 */ "G110.",
        /* 179 */ "G111.",
        /* 180 */ "G300.ERROR.",
        /* 181 */ "G535.",
    };
    // Only the characters of a text are copied. Its terminator comes from the zero fill, so each
    // text must be shorter than BEFEHL_LAENGE.
    for (int32_t code = 0; code < ANZAHL_BEFEHLE; ++code) {
        for (int32_t i = 0; texte[code][i] != 0; ++i) t.BefehlsTabelle[code][i] = texte[code][i];
    }
    // Every row up to ANZAHL_BEFEHL_ERLAUBT_ZEILEN is filled, including rows past the keyword
    // codes, which belong to result codes and not to table texts.
    for (int32_t zeile = 0; zeile < ANZAHL_BEFEHL_ERLAUBT_ZEILEN; ++zeile) {
        uint8_t allgemein = 1;
        uint8_t zad = 0;
        // Rows past the keyword codes keep allgemein 1 and zad 0. Such results therefore pass for
        // ZNC, ZAB and ZNX, and by the rule below for ZTX, but are refused for ZAD.
        if (zeile < ANZAHL_BEFEHLE) {
            // Example: code 41 ("AD") is in UEBERALL_VERBOTEN, so its ZNC, ZAB and ZNX bytes are
            // 0, while code 10 ("JMP") gets 1 in those columns.
            allgemein = Enthalten(UEBERALL_VERBOTEN, std::size(UEBERALL_VERBOTEN), zeile) ? 0 : 1;
            zad = Enthalten(ZAD_ERLAUBT, std::size(ZAD_ERLAUBT), zeile) ? 1 : 0;
        }
        t.BefehlErlaubtTabelle[zeile][TYP_ZNC] = allgemein;
        // Texts of type ZTX are never checked; only "nothing recognised" (and the
        // spare row 182) is not refused there.
        t.BefehlErlaubtTabelle[zeile][TYP_ZTX] = zeile >= ANZAHL_BEFEHLE ? 1 : 0;
        t.BefehlErlaubtTabelle[zeile][TYP_ZAB] = allgemein;
        t.BefehlErlaubtTabelle[zeile][TYP_ZNX] = allgemein;
        // ZAD is permitted only for codes listed in ZAD_ERLAUBT. For example, 28 ("LD") gets 1 and
        // 11 ("SUB") gets 0.
        t.BefehlErlaubtTabelle[zeile][TYP_ZAD] = zad;
    }
    return t;
}

}  // namespace

// Built once during static initialisation. The two references below give the rest of the checker
// the table parts under their own names, with no copy.
const tBefehlsTabellen BefehlsTabellen = BaueTabellen();
const char (&BefehlsTabelle)[ANZAHL_BEFEHLE][BEFEHL_LAENGE] = BefehlsTabellen.BefehlsTabelle;
const uint8_t (&BefehlErlaubtTabelle)[ANZAHL_BEFEHL_ERLAUBT_ZEILEN][ANZAHL_GEPRUEFTE_TYPEN] =
    BefehlsTabellen.BefehlErlaubtTabelle;

// Cursor state shared by every check. pcKompilerQuelle is the read position, pcZeilenEnde points
// one past the last character of the line, and pcBefehlsEnde lies behind the keyword just
// recognised. While lKompilerFehler is 0, no error has been found.
const char* pcKompilerQuelle = nullptr;
const char* pcZeilenEnde = nullptr;
const char* pcBefehlsEnde = nullptr;
int32_t lKompilerFehler = 0;
// Selects the column of BefehlErlaubtTabelle that ErkenneBefehl consults for every statement.
int32_t lAktuellerProgrammTyp = 0;

// A code outside the rows, for example a negative result code, counts as refused, and so does a
// type outside the columns.
int32_t BefehlErlaubt(int32_t code, int32_t typ) {
    if (code < 0 || code >= ANZAHL_BEFEHL_ERLAUBT_ZEILEN) return 0;
    // Only the checked types have a column; a row is never read beyond its five bytes.
    if (typ < 0 || typ >= ANZAHL_GEPRUEFTE_TYPEN) return 0;
    return BefehlErlaubtTabelle[code][typ];
}

namespace {

// Longest candidate: a first letter and 30 further characters.
constexpr int32_t MAX_KANDIDAT = 30;

// Accepts the ASCII digits 0 to 9 only.
bool IstZiffer(char c) { return c >= '0' && c <= '9'; }

// The code of the entry that equals the candidate, searching from `von` to `bis`
// (either direction), or -1.
int32_t SucheEintrag(const char* kandidat, int32_t von, int32_t bis) {
    // The direction follows from the order of the bounds. The end test uses equality, and the
    // entry at `code` is compared before that test, so both bounds must be valid codes.
    const int32_t schritt = von <= bis ? 1 : -1;
    for (int32_t code = von;; code += schritt) {
        // The whole candidate must equal the whole entry. A candidate that is only the start of a
        // longer entry does not match.
        if (std::strcmp(kandidat, BefehlsTabelle[code]) == 0) return code;
        if (code == bis) return -1;
    }
}

}  // namespace

// Blanks are skipped first, then the candidate is chosen by its first character. An operand letter
// followed by its operand character yields the operand code at once. Otherwise the candidate grows
// one character at a time and is compared after each step, so the shortest equal entry wins. For
// example, "STORESTART" stops at "STORE" (27). The cursor is left at `start` and pcBefehlsEnde
// behind the last character taken.
int32_t ErkenneBefehl() {
    // At most 31 characters are taken (a first letter and 30 more), so the zero fill always leaves
    // a terminator in the 40 bytes.
    char kandidat[40] = {};
    int32_t laenge = 0;
    int32_t ergebnis = BEFEHL_NICHT_ERKANNT;
    const char* start = pcKompilerQuelle;
    const char* p = pcKompilerQuelle;
    const char* const ende = pcZeilenEnde;

    // Reads 0 at or past the line end, so looking ahead never reads beyond pcZeilenEnde.
    auto zeichen = [ende](const char* q) -> char { return q < ende ? *q : 0; };

    // Blanks and TABs before the keyword; the keyword start stays.
    while (p < ende && (*p == ' ' || *p == '\t')) ++p;

    const char c = zeichen(p);
    // Characters taken after the first letter (for the letters of an operand
    // keyword and for "G"), or in all (for a keyword of any other first character).
    int32_t genommen = 0;
    bool gKandidat = false;
    bool wachsen = true;

    // An empty line, a line end or a ";" comment takes the whole rest of the line. pcBefehlsEnde
    // then lies at the line end.
    if (c == 0 || c == '\n' || c == '\r' || c == ';') {
        ergebnis = BEFEHL_LEER;
        p = ende;
        wachsen = false;
    } else if (c == 'A') {
        start = p;
        kandidat[laenge++] = *p++;
        const char n = zeichen(p);
        // A digit or "X" makes this the axis operand. Otherwise the letter begins a keyword such
        // as "AND", which matches before "AND-LD" can be reached.
        if (IstZiffer(n) || n == 'X') {
            ergebnis = BEFEHL_A;
            wachsen = false;
        }
    } else if (c == 'I' || c == 'O' || c == 'S') {
        kandidat[laenge++] = *p++;
        if (IstZiffer(zeichen(p))) {
            ergebnis = c == 'I' ? BEFEHL_I : (c == 'O' ? BEFEHL_O : BEFEHL_S);
            wachsen = false;
        }
    } else if (c == 'N' || c == 'R') {
        kandidat[laenge++] = *p++;
        const char n = zeichen(p);
        // Besides a digit, "!" and "L" also select the N or R register operand.
        if (IstZiffer(n) || n == '!' || n == 'L') {
            ergebnis = c == 'N' ? BEFEHL_N : BEFEHL_R;
            wachsen = false;
        }
    } else if (c == 'G') {
        // All digits are taken before the first lookup, which searches from BEFEHL_G11 upwards.
        // "G21" is therefore compared whole, never as "G2". If the digits alone match nothing, as
        // with "G11" against "G11.", the loop below adds further characters.
        gKandidat = true;
        kandidat[laenge++] = *p++;
        while (IstZiffer(zeichen(p))) {
            // More than 30 digits ends recognition as an unknown keyword.
            if (genommen >= MAX_KANDIDAT) {
                lKompilerFehler = KF_BEFEHL_UNBEKANNT;
                wachsen = false;
                break;
            }
            kandidat[laenge++] = *p++;
            ++genommen;
        }
        if (wachsen) {
            const int32_t code = SucheEintrag(kandidat, BEFEHL_G11, ANZAHL_BEFEHLE - 1);
            if (code >= 0) {
                ergebnis = code;
                wachsen = false;
            }
        }
    } else {
        // The first comparison is made with this character alone.
        start = p;
    }

    while (wachsen) {
        // Reaching the line end, or 30 characters without a match, gives an unknown keyword.
        if (p >= ende || genommen >= MAX_KANDIDAT) {
            lKompilerFehler = KF_BEFEHL_UNBEKANNT;
            ergebnis = BEFEHL_NICHT_ERKANNT;
            break;
        }
        kandidat[laenge++] = *p++;
        ++genommen;
        // G candidates search upwards from BEFEHL_G11, and all others search downwards from
        // BEFEHL_G11 to code 0.
        const int32_t code = gKandidat ? SucheEintrag(kandidat, BEFEHL_G11, ANZAHL_BEFEHLE - 1)
                                       : SucheEintrag(kandidat, BEFEHL_G11, 0);
        if (code >= 0) {
            ergebnis = code;
            break;
        }
    }

    // Every result passes through this check, including empty and unrecognised ones. A refused
    // result becomes BEFEHL_NICHT_ERLAUBT, and its error replaces any error set above.
    if (BefehlErlaubt(ergebnis, lAktuellerProgrammTyp) == 0) {
        ergebnis = BEFEHL_NICHT_ERLAUBT;
        lKompilerFehler = KF_BEFEHL_NICHT_MOEGLICH;
    }
    pcKompilerQuelle = start;
    pcBefehlsEnde = p;
    return ergebnis;
}
