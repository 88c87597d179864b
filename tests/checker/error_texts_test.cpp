// The numbered error texts shared by the checker and the compiler: stored as
// the tools and panels have always shown them, typos and odd spacing included.
#include <cstring>

#include "checker_fixture.h"

namespace {

// Entries are compared byte for byte in both languages, including the single non-ASCII byte of
// entry 71's German text, so any edit to a stored text fails this test.
TEST(KompilerFehlerTexte, GespeicherteTexte) {
    const struct {
        int32_t code;
        int32_t nummer;
        const char* deutsch;
        const char* englisch;
    } faelle[] = {
        {0, 0, "Speicher voll !  -> Taste", "Memory full ! -> key"},
        {1, 1, "mehr als 9990 Programmzeilen", "more then 9990 lines"},
        {4, 4, "'S' erwartet ", "'S' expected"},
        {5, 0, "Kompiler : zu wenig freier Speicher", "compiler : not enough memory"},
        {8, 8, "Kompilerfehler --> bei der Entfernungsberechung das Srpungziel ncht gefunden",
         "Kompilerfehler --> bei der Entfernungsberechung das Srpungziel ncht gefunden"},
        {9, 9, "Komma erwarted", "comma expected"},
        {14, 0, "log. Operation nicht beendet", "log. operation not closed"},
        {17, 0, "Befehl nicht moeglich (Programmtype?)", "Command not possible"},
        {26, 0, "'<','=' oder '>' erwartet", "'< ' , '=' or '>' expected"},
        {27, 0, "'+','-','*' oder '/' erwartet", "'+', '-', '*' or  '/' expected"},
        {40, 0, "in Zeile : ", "in line : "},
        {53, 0, "Compiler meldet unbekannter Befehl", "Compiler unkwon command"},
        {55, 0, " ", " "},
        {60, 0, "zu viele CASE-Anweisungen", "too many CASE-Anweisungen"},
        {67, 0, "falsche Achstpye, Befehl nicht moeglich", "wrong axis-type"},
        {70, 0, "Befehl ab V5.00 nicht mehr erlaubt (Doku,G26)", "since V5.00 CMD not allowed"},
        {71, 0, "Befehl bei diesem CAN-Modul nicht m\xF6glich", "command for this can modul not allowed"},
        {72, 72, "'S' erwartet ", "'S' expected"},
        {77, 77, "ENVELOPE.INIT.END Zeile erwartet, fehlt", "ENVELOPE.INIT.END line expected, missing"},
    };
    // f.code indexes the table directly and labels the failing entry in the output.
    for (const auto& f : faelle) {
        EXPECT_EQ(KompilerFehlerTexte[f.code].lNummer, f.nummer) << f.code;
        EXPECT_STREQ(KompilerFehlerTexte[f.code].acDeutsch, f.deutsch) << f.code;
        EXPECT_STREQ(KompilerFehlerTexte[f.code].acEnglisch, f.englisch) << f.code;
    }
    // Number fields: the code for 0..4, 6..9 and 72..77, else 0.
    for (int32_t code = 0; code < ANZAHL_KOMPILER_FEHLER_TEXTE; ++code) {
        // Worked values: code 8 must hold 8, code 5 must hold 0, code 40 must hold 0 and code 77
        // must hold 77.
        const bool eigeneNummer = (code <= 9 && code != 5) || code >= 72;
        EXPECT_EQ(KompilerFehlerTexte[code].lNummer, eigeneNummer ? code : 0) << code;
        // Every entry carries non-empty text in both languages, so no look-up inside the table
        // yields an empty message.
        EXPECT_GT(std::strlen(KompilerFehlerTexte[code].acDeutsch), 0u) << code;
        EXPECT_GT(std::strlen(KompilerFehlerTexte[code].acEnglisch), 0u) << code;
    }
    // A change to the record's size stops the build instead of failing at run time.
    static_assert(sizeof(TextSatzZweisprachig) == 516);
}

// Deriving from CheckerTest lets TearDown restore AllgParameter[0] after the test switches
// languages.
class FehlerTextWahl : public CheckerTest {};

// The look-up in the language of general parameter 0, and the text of a code
// outside the table.
TEST_F(FehlerTextWahl, SpracheUndBereich) {
    char text[256];
    // 1 selects the German column; the fixture's 0 selects English.
    AllgParameter[0] = 1;
    HoleTabellenText(text, KompilerFehlerTexte, ANZAHL_KOMPILER_FEHLER_TEXTE, 38);
    EXPECT_STREQ(text, "Sprungmarke nicht gefunden");
    // 78 lies past the last entry checked above (77) and yields the German fallback text.
    HoleTabellenText(text, KompilerFehlerTexte, ANZAHL_KOMPILER_FEHLER_TEXTE, 78);
    EXPECT_STREQ(text, "kein Text definiert");
    AllgParameter[0] = 0;
    HoleTabellenText(text, KompilerFehlerTexte, ANZAHL_KOMPILER_FEHLER_TEXTE, 38);
    EXPECT_STREQ(text, "Branch mark not found");
    // -1 lies below the table and yields the English fallback, so both ends of the range are
    // covered.
    HoleTabellenText(text, KompilerFehlerTexte, ANZAHL_KOMPILER_FEHLER_TEXTE, -1);
    EXPECT_STREQ(text, "no text defined");

    // A line error with a code outside the table still gives a whole message.
    Zeile("END");
    // Zeile("END") has filled acZeilenPuffer; a cursor one character into the line puts one '-'
    // before the '+' marker.
    pcKompilerQuelle = acZeilenPuffer + 1;
    // 99 is outside the table, so the message must use the fallback text instead of indexing past
    // the table.
    lKompilerFehler = 99;
    SyntaxFehlerMeldung();
    // The message holds the program name, the line number, the line with its CR, the marker row
    // and the text, each followed by a newline except the last.
    EXPECT_EQ(Meldung(), "TEST\n1\nEND\r\n-+\nno text defined");
}

}  // namespace
