/*
 * Tests the registry kept in registry.ini in the fixture's data folder. Values are written in
 * memory, stored with RegistrySichern, dropped with RegistryVergessen and then loaded again from
 * the file on the next access. The tests cover names matched without regard to case, the refusal
 * of writes into keys that do not exist, and names and values the line format cannot hold. They
 * also check that an unreadable file survives a save and that the registry is loaded from whatever
 * data folder is set when it is forgotten.
 */
#include "platform_fixture.h"

namespace {

class RegistryTest : public PlattformTest {};

// Writes succeed only once this key exists, so each test creates it first with
// RegistrySchluesselAnlegen.
const std::string TORVEX = "SOFTWARE\\Varnholt\\TORVEX";

TEST_F(RegistryTest, ValuesRoundTripThroughTheFile) {
    RegistrySchluesselAnlegen(TORVEX);
    RegistrySchluesselAnlegen("Software\\Vezovad\\Ruruvez");
    // The value has further '=' signs and trailing blanks, which the read must keep exactly.
    const std::string mitGleich = "a=b = c  ";
    // Bytes above 0x7F must come back unchanged.
    const std::string umlaut = "Gr\xFC\xDF" "e \x80";
    ASSERT_EQ(RegistrySchreiben(TORVEX, "Version", "6.25"), REG_OK);
    ASSERT_EQ(RegistrySchreiben(TORVEX, "Seriennummer", "0012345"), REG_OK);
    ASSERT_EQ(RegistrySchreiben(TORVEX, "Formel", mitGleich), REG_OK);
    ASSERT_EQ(RegistrySchreiben(TORVEX, "Text", umlaut), REG_OK);
    // An empty value is still stored: reading it gives REG_OK, not REG_NICHT_GEFUNDEN.
    ASSERT_EQ(RegistrySchreiben(TORVEX, "Leer", ""), REG_OK);
    ASSERT_EQ(RegistrySchreiben("Software\\Vezovad\\Ruruvez", "sysintr", "33"), REG_OK);
    ASSERT_EQ(RegistrySichern(), REG_OK);

    const std::string datei = Inhalt(Pfad("registry.ini"));
    // The file holds the key in brackets, then name=value lines, each ended by '\n'.
    EXPECT_NE(datei.find("[SOFTWARE\\Varnholt\\TORVEX]\nVersion=6.25\n"), std::string::npos) << datei;

    // This drops what is in memory, so the reads below come from the file just saved.
    RegistryVergessen();
    std::string wert;
    EXPECT_EQ(RegistryLesen(TORVEX, "Version", wert), REG_OK);
    EXPECT_EQ(wert, "6.25");
    EXPECT_EQ(RegistryLesen(TORVEX, "Formel", wert), REG_OK);
    EXPECT_EQ(wert, mitGleich);
    EXPECT_EQ(RegistryLesen(TORVEX, "Text", wert), REG_OK);
    EXPECT_EQ(wert, umlaut);
    EXPECT_EQ(RegistryLesen(TORVEX, "Leer", wert), REG_OK);
    EXPECT_EQ(wert, "");
    EXPECT_EQ(RegistryLesen("Software\\Vezovad\\Ruruvez", "sysintr", wert), REG_OK);
    EXPECT_EQ(wert, "33");
    EXPECT_EQ(RegistryLesen(TORVEX, "Fehlt", wert), REG_NICHT_GEFUNDEN);
    EXPECT_EQ(RegistryLesen("SOFTWARE\\Fehlt", "Version", wert), REG_NICHT_GEFUNDEN);

    // Kept in memory until saved.
    ASSERT_EQ(RegistrySchreiben(TORVEX, "Version", "5.10"), REG_OK);
    RegistryVergessen();
    EXPECT_EQ(RegistryLesen(TORVEX, "Version", wert), REG_OK);
    EXPECT_EQ(wert, "6.25");
}

TEST_F(RegistryTest, NamesMatchWithoutRegardToCase) {
    // The file has CRLF line ends, a ';' comment, a line without '=', a blank line, and the same
    // key twice in different case.
    Schreiben(Pfad("registry.ini"),
              "; written by hand\r\n"
              "[software\\varnholt\\torvex]\r\n"
              "VERSION=6.25\r\n"
              "Seriennummer=777\r\n"
              "keine Zeile ohne Gleichheitszeichen\r\n"
              "\r\n"
              "[SOFTWARE\\Varnholt\\TORVEX]\r\n"
              "seriennummer=778\r\n");
    std::string wert;
    EXPECT_EQ(RegistryLesen(TORVEX, "Version", wert), REG_OK);
    EXPECT_EQ(wert, "6.25");
    EXPECT_EQ(RegistryLesen("Software\\VARNHOLT\\Torvex", "SERIENNUMMER", wert), REG_OK);
    // Both sections fill the one key, and the second seriennummer line replaces the first.
    EXPECT_EQ(wert, "778") << "the later line of the same name wins";
    // Every leading part of a key path counts as a key, but only at whole parts: "SOFTWARE\\Varn"
    // does not count.
    EXPECT_TRUE(RegistrySchluesselVorhanden("SOFTWARE\\VARNHOLT"));
    EXPECT_TRUE(RegistrySchluesselVorhanden("software"));
    EXPECT_FALSE(RegistrySchluesselVorhanden("SOFTWARE\\Varn"));

    // Writing with another case changes the one value.
    ASSERT_EQ(RegistrySchreiben(TORVEX, "version", "6.26"), REG_OK);
    ASSERT_EQ(RegistrySichern(), REG_OK);
    RegistryVergessen();
    EXPECT_EQ(RegistryLesen(TORVEX, "VERSION", wert), REG_OK);
    EXPECT_EQ(wert, "6.26");
    const std::string datei = Inhalt(Pfad("registry.ini"));
    // The write in another case replaced the stored value and did not add a second line.
    EXPECT_EQ(datei.find("6.25"), std::string::npos) << datei;
}

TEST_F(RegistryTest, WriteIntoAMissingKeyIsRefusedAndCreatesNothing) {
    RegistrySchluesselAnlegen(TORVEX);
    // This save creates the file, so the later reload has something to read.
    ASSERT_EQ(RegistrySichern(), REG_OK);
    EXPECT_EQ(RegistrySchreiben("SOFTWARE\\Andere", "Version", "6.25"), REG_NICHT_GEFUNDEN);
    // A subkey under an existing key is refused too: writes never create keys.
    EXPECT_EQ(RegistrySchreiben("SOFTWARE\\Varnholt\\TORVEX\\Unter", "x", "1"), REG_NICHT_GEFUNDEN);
    EXPECT_FALSE(RegistrySchluesselVorhanden("SOFTWARE\\Andere"));
    ASSERT_EQ(RegistrySichern(), REG_OK);
    RegistryVergessen();
    EXPECT_FALSE(RegistrySchluesselVorhanden("SOFTWARE\\Andere"));
    EXPECT_EQ(Inhalt(Pfad("registry.ini")).find("Andere"), std::string::npos);

    // Without any file nothing exists.
    std::filesystem::remove(Pfad("registry.ini"));
    RegistryVergessen();
    EXPECT_EQ(RegistrySchreiben(TORVEX, "Version", "6.25"), REG_NICHT_GEFUNDEN);
}

TEST_F(RegistryTest, NamesAndValuesTheFileCannotHoldAreRefused) {
    RegistrySchluesselAnlegen(TORVEX);
    // The empty name, '=', a line break, a bracketed name and a leading ';' would each break the
    // name=value line format.
    const char* namen[] = {"", "a=b", "zwei\nZeilen", "[Abschnitt]", ";Kommentar"};
    for (const char* name : namen) EXPECT_EQ(RegistrySchreiben(TORVEX, name, "1"), REG_UNGUELTIG) << name;
    EXPECT_EQ(RegistrySchreiben(TORVEX, "Wert", "a\nb"), REG_UNGUELTIG);
    EXPECT_EQ(RegistrySchreiben(TORVEX, "Wert", "a\rb"), REG_UNGUELTIG);
    std::string wert;
    // Refused writes leave nothing behind.
    EXPECT_EQ(RegistryLesen(TORVEX, "Wert", wert), REG_NICHT_GEFUNDEN);
}

TEST_F(RegistryTest, AnUnreadableFileIsNotOverwritten) {
    // registry.ini is a folder here: it cannot be read, and saving must not
    // replace what might be a good registry with an empty one.
    std::filesystem::create_directories(Pfad("registry.ini/inhalt"));
    RegistrySchluesselAnlegen(TORVEX);
    EXPECT_EQ(RegistrySichern(), REG_SCHREIBFEHLER);
    EXPECT_TRUE(std::filesystem::is_directory(Pfad("registry.ini/inhalt")));
}

// Each RegistryVergessen reloads from the folder that is set at that moment, not from the first
// one.
TEST_F(RegistryTest, ForgettingFollowsAChangedDataFolder) {
    std::filesystem::create_directories(Pfad("a"));
    std::filesystem::create_directories(Pfad("b"));
    Schreiben(Pfad("a/registry.ini"), "[K]\nv=a\n");
    Schreiben(Pfad("b/registry.ini"), "[K]\nv=b\n");
    std::string wert;
    DatenordnerSetzen(Pfad("a"));
    RegistryVergessen();
    ASSERT_EQ(RegistryLesen("K", "v", wert), REG_OK);
    EXPECT_EQ(wert, "a");
    DatenordnerSetzen(Pfad("b"));
    RegistryVergessen();
    ASSERT_EQ(RegistryLesen("K", "v", wert), REG_OK);
    EXPECT_EQ(wert, "b");
}

}  // namespace
