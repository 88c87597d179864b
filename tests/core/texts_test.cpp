/*
 * Checks the error-text lookups and the text formatter against literal texts: system error numbers
 * by range and language, the sequence-error lookup, the drive fault tables reached through a
 * system error number, the platform and own system error codes, the program-operation message and
 * the printf-like TextFormatieren. The TextTest fixture saves the language (general parameter 0)
 * and the program-operation message flag before each test and puts both back afterwards. Its
 * helpers Format, Ablauf and F wrap one lookup each, and Format and F also check that the returned
 * length matches the terminated text. Every test sets the language before a lookup, because the
 * lookup reads the language when it is called.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/config.h"
#include "core/console.h"
#include "core/texts.h"
#include "platform/shared.h"

namespace {

// Sets the language (general parameter 0) for one test and puts the old value back.
class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        alteSprache_ = Lade(AllgParameter[0]);
        // The message flag is saved because ProgramOperationMessage sets it; putting it back keeps
        // that test from leaking state into any later test.
        alterFertig_ = VaduvProgrammBefehle.bProgrammBefehlMeldung.load();
    }
    void TearDown() override {
        Speichere(AllgParameter[0], alteSprache_);
        VaduvProgrammBefehle.bProgrammBefehlMeldung.store(alterFertig_);
    }
    // The lookups read parameter 0 at call time, so a change here takes effect on the very next
    // call without any re-initialisation.
    static void Sprache(int32_t s) { Speichere(AllgParameter[0], s); }
    static std::string Format(int32_t nummer) {
        char puffer[300];
        // Filling the buffer with 'Z' first means a lookup that forgets the terminator makes
        // strlen run on and disagree with the returned length, instead of matching by accident.
        std::memset(puffer, 'Z', sizeof puffer);
        // HoleFehlerFormat returns the length of the text it copied, which the next line compares
        // with strlen.
        const int32_t n = HoleFehlerFormat(puffer, nummer);
        EXPECT_EQ(static_cast<size_t>(n), std::strlen(puffer)) << nummer;
        return puffer;
    }
    static std::string Ablauf(int32_t nummer) {
        char puffer[300];
        // The result of HoleAblaufFehlerFormat is not checked here; only the text left in the
        // buffer is compared.
        HoleAblaufFehlerFormat(puffer, nummer);
        return puffer;
    }
    // The returned count must equal strlen, i.e. it counts the bytes actually written, not the
    // bytes a longer buffer would have needed (see the cut cases in
    // FormatterNeverWritesPastTheBuffer).
    static std::string F(const char* format, std::initializer_list<tTextArg> argumente) {
        char puffer[512];
        const size_t n = TextFormatieren(puffer, sizeof puffer, format, argumente);
        EXPECT_EQ(n, std::strlen(puffer)) << format;
        return puffer;
    }

private:
    int32_t alteSprache_ = 0;
    uint8_t alterFertig_ = 0;
};

// The not-found texts in the two languages; a lookup that misses a table must give exactly one of
// these.
const std::string KEIN_TEXT_DE = "kein Text definiert";
const std::string KEIN_TEXT_EN = "no text defined";

// ---- system error ranges ---------------------------------------------------------------

struct Fall {
    // A system error number; the tests pass it to Format, which looks it up in the range table.
    int32_t nummer;
    const char* deutsch;
    // When null, the English text is not pinned, and the tests only check that it is neither the
    // German text nor the not-found text.
    const char* englisch;
};

// One number of every range, with texts as the panel shows them.
const Fall kEinProBereich[] = {
    {62, "Fehler im Betriebssystem", "Error in TORVEX system"},
    {100, "DArez-Oberfl\xE4" "che TIME OUT", "DArez panel time-out"},
    {114, "Achse %d : Leistungsteil nicht bereit", "Axis %d power circuit not ready"},
    {149, "Batterie fuer RAM bald leer", "dischargdegreof thbattery"},
    {151, "A%d Parameter %d ausserhalb Bereich", "Axis parameter outside range"},
    {166, "f\xFCr/bei CAN-ID %d sind %d Teilnehmer am CANbus angschlossen. Mehrfach belegt!",
     "bei CAN-ID %d sind %d Teilnehmer am CANbus angschlossen"},
    {210, "ModbusTCP-Datenserver Zugriff auf Bedienkonsoledaten", "ModbusTCP-Dataserver like a HMI-Terminal"},
    {259, "ASi : Time Out bei Kommandouebergabe", nullptr},
    {300, "CANOpen Error Bus Off", "CANOpen Error Bus Off"},
    {323, "Emergency ID%d Error-Code %08X-%08X", "Emergency ID%d Error-Code %08X-%08X"},
    {378, "ID%d CAN-ERROR, Heartbeat Zeit\xFC" "berscheitung", "ID%d CAN-ERROR, Heartbeat Time out"},
    {404, "Achse %d : Erdschluss (F22)", nullptr},
    {469, "Achse %d : positiver Endschalter aktiv", nullptr},
    {478, "kein Text", "no text"},
    {529, "A%d positiver Endschalter angefahren", "A%d Run against positive limit switch"},
    {593, "Gantry-Slave-Achse kann nicht verfahren werden", "cannot move Gantry-Slave-Axis"},
    {605, "COM-Schnittstelle Hardwarehandshake gesperrt", "Transmission blocked by hardware handshake"},
    {624, "Absolutpositionssystem Din-T0 Fehler (Geber angeschlossen?)", "Absolute measuring system Din-T0 error"},
    {700, "Data-Array - Index des Array ausserhalb vom Bereich", "Data-Array - Index of the Array out of range"},
    {880, "APD A%d : Achstypen sind unterschiedlich", "APD A%d : error type of axis is not compatible"},
    {903, "A%d, Controlwort=0x%04X , Statuswort=0x%04X", "A%d, Controlword=0x%04X , Statusword=0x%04X"},
    {922, "zu wenig freier Speicher fuer QOR-Vaduv ZNX-Programmliste",
     "@zu wenig freier Speicher fuer QOR-Vaduv ZNX-Programmliste"},
    {9002, "Konfigurationsdatei von anderer TVX-Version --> Neuinitialisieren",
     "configuration wrong tvx version --> new init"},
    {109901, "G300-Befehl : Time-Out bei der Kommunikation", "G300-Befehl : Time-Out bei der Kommunikation"},
};

// Unlike the symbol tables, only language 1 gives German here; 2, 0, 3 and -1 all select the
// English column.
TEST_F(TextTest, EveryRangeGivesGermanForLanguage1AndEnglishOtherwise) {
    for (const Fall& f : kEinProBereich) {
        Sprache(1);
        EXPECT_EQ(Format(f.nummer), f.deutsch) << f.nummer;
        for (int32_t sprache : {2, 0, 3, -1}) {
            Sprache(sprache);
            const std::string en = Format(f.nummer);
            if (f.englisch != nullptr) EXPECT_EQ(en, f.englisch) << f.nummer << " language " << sprache;
            else EXPECT_NE(en, f.deutsch) << f.nummer;  // has an English text of its own
            // An English lookup never falls back to the not-found text for a number that has a
            // German text.
            EXPECT_NE(en, KEIN_TEXT_EN) << f.nummer;
        }
    }
}

// Row 300 holds the same text in both columns, so it cannot show which column was read; row 301
// differs and does.
TEST_F(TextTest, Language1AndNumber300GiveBusOff) {
    Sprache(1);
    EXPECT_EQ(Format(300), "CANOpen Error Bus Off");
    Sprache(2);
    EXPECT_EQ(Format(300), "CANOpen Error Bus Off");
    // A row whose two texts differ shows which language was chosen.
    Sprache(0);
    // Languages 0 and 3 read the English column, like language 2.
    EXPECT_EQ(Format(301), "CAN : SDO-Time Out ID%d SDO %04X:%02X");
    Sprache(3);
    EXPECT_EQ(Format(301), "CAN : SDO-Time Out ID%d SDO %04X:%02X");
    Sprache(1);
    EXPECT_EQ(Format(301), "CAN SDO-Time Out ID/A %d SDO %04X:%02X");
}

TEST_F(TextTest, NumbersJustOutsideEveryTableGiveTheNotFoundText) {
    // Each value sits one below the first or one above the last number of a range, plus both int32
    // extremes, so an off-by-one at any bound turns into a wrong text here.
    const int32_t aussen[] = {INT32_MIN, -1, 0, 59,  71,  99,  168, 199, 211,  249,    274,    299,      383,
                              399,       451, 459, 488, 500, 608, 619, 627, 699, 701,  879,    883,    899,
                              904,       909, 923, 8999, 9006, 109899, 109903, INT32_MAX};
    for (int32_t n : aussen) {
        Sprache(1);
        EXPECT_EQ(Format(n), KEIN_TEXT_DE) << n;
        Sprache(2);
        // The same misses must give the English not-found text, so the not-found case also follows
        // the language.
        EXPECT_EQ(Format(n), KEIN_TEXT_EN) << n;
    }
}

TEST_F(TextTest, EdgeNumbersOfTheRangeTable) {
    Sprache(1);
    EXPECT_EQ(Format(59), KEIN_TEXT_DE);
    EXPECT_EQ(Format(62), "Fehler im Betriebssystem");
    // 62 and 66 are in the same range and give the same text.
    EXPECT_EQ(Format(66), "Fehler im Betriebssystem");
    // Rows 68 and 70 hold an empty text; they are still found, unlike 59, which yields the
    // not-found text.
    EXPECT_EQ(Format(68), "");
    EXPECT_EQ(Format(70), "");
    // 150 is the first row of the parameter table, not row 50 of the axis table.
    EXPECT_EQ(Format(150), "Systemparameter ausserhalb Bereich");
    EXPECT_EQ(Format(700), "Data-Array - Index des Array ausserhalb vom Bereich");
    EXPECT_EQ(Format(880), "APD A%d : Achstypen sind unterschiedlich");
    // 700 is the only row of its table, so 701 is already past it.
    EXPECT_EQ(Format(701), KEIN_TEXT_DE);
    EXPECT_EQ(Format(8999), KEIN_TEXT_DE);
    // The last range ends at 109902, so 109903 misses.
    EXPECT_EQ(Format(109903), KEIN_TEXT_DE);
    Sprache(2);
    EXPECT_EQ(Format(62), "Error in TORVEX system");
    EXPECT_EQ(Format(68), "");
    EXPECT_EQ(Format(59), KEIN_TEXT_EN);
}

TEST_F(TextTest, TheLastRowOfEveryTableIsReachable) {
    // The last number of each range has its own text and the next one is past the table.
    const Fall letzte[] = {
        {70, "", ""},
        {149, "Batterie fuer RAM bald leer", nullptr},
        {159, "Batterie f\xFCr RAM beim Einschalten leer", "Low RAM battery at power on "},
        {167, "CAN-ID %d : zu vile analoge und digitale Eing\xE4nge", "CAN-ID %d : too much analoge and digital Inputs"},
        {210, "ModbusTCP-Datenserver Zugriff auf Bedienkonsoledaten", nullptr},
        {382, "CAN-QJRT-Achse %d Fehler : %02X(hex)", nullptr},
        {487, "Achse %d : Phasen\xFC" "berwachung! - Kein Motor?", nullptr},
        {599, "G300-Client noch im Transfer", "G300-Client noch im Transfer"},  // English as German
        {607, "COM-Schnittstelle Hardware zum Senden nicht leer", "Hardware port blocked for transmission"},
        {626, "Absolutpositionssystem Init-Hardwarefehler", "Abs. measuring system Init-Hardware error"},
        {882, "APD A%d : Parameterzeile ist fehlerhaft", "APD A%d : Parameterzeile ist fehlerhaft"},
        {109902, "G300-Befehl : Time-Out beim Empfang", "G300-Befehl : Time-Out beim Empfang"},
    };
    // German is pinned for every entry; English is pinned only where it is given, otherwise it
    // just must not be the not-found text.
    for (const Fall& f : letzte) {
        Sprache(1);
        EXPECT_EQ(Format(f.nummer), f.deutsch) << f.nummer;
        Sprache(2);
        if (f.englisch != nullptr) EXPECT_EQ(Format(f.nummer), f.englisch) << f.nummer;
        else EXPECT_NE(Format(f.nummer), KEIN_TEXT_EN) << f.nummer;
    }
    Sprache(1);
    // For 273 and 450 only the start of the text is pinned: rfind with position 0 returns 0 only
    // for a prefix match.
    EXPECT_EQ(Format(273).rfind("ASi : ", 0), 0u);
    EXPECT_EQ(Format(450).rfind("Achse %d : ", 0), 0u);
}

TEST_F(TextTest, RowCountsAsStated) {
    // The row-count constants, each paired with the value it is expected to have.
    struct Anzahl {
        const char* name;
        int32_t ist;
        int32_t soll;
    };
    // Pinning every row count shows at once when a row is added or dropped, since the counts bound
    // the lookups through the tables.
    const Anzahl anzahlen[] = {
        {"system errors", ANZAHL_BETRIEBSSYSTEM_FEHLER_TEXTE, 11},
        {"axis and hardware", ANZAHL_HARDWARE_FEHLER_TEXTE, 50},
        {"parameters", ANZAHL_PARAMETER_FEHLER_TEXTE, 10},
        {"CAN I/O configuration", ANZAHL_CAN_IO_KONFIGURATIONS_TEXTE, 8},
        {"fieldbus and serial", ANZAHL_FELDBUS_FEHLER_TEXTE, 11},
        {"ASi", ANZAHL_ASI_FEHLER_TEXTE, 24},
        {"CanSystemFehlerTexte", ANZAHL_CAN_SYSTEM_FEHLER_TEXTE, 83},
        {"drive faults", ANZAHL_ANTRIEBS_STOERUNG_TEXTE, 51},
        {"drive warnings", ANZAHL_ANTRIEBS_WARNUNG_TEXTE, 28},
        {"AblaufFehlerTexte", ANZAHL_ABLAUF_FEHLER_TEXTE, 99},
        {"serial port errors", ANZAHL_SERIELLE_FEHLER_TEXTE, 8},
        {"absolute position systems", ANZAHL_ABSOLUTWERT_FEHLER_TEXTE, 7},
        {"AblaufFehlerTexte700", ANZAHL_ABLAUF_FEHLER_TEXTE_700, 1},
        {"drive parameter files", ANZAHL_ANTRIEBS_PARAMETER_DATEI_TEXTE, 3},
        {"drive parameter comparison", ANZAHL_ANTRIEBS_PARAMETER_VERGLEICH_TEXTE, 4},
        {"gantry coupling", ANZAHL_GANTRY_FEHLER_TEXTE, 13},
        {"configuration file", ANZAHL_KONFIGURATIONS_DATEI_TEXTE, 6},  // 9003 to 9005 are our own
        {"Modbus client", ANZAHL_MODBUS_CLIENT_FEHLER_TEXTE, 3},
        {"ProgrammOperationTexte", ANZAHL_PROGRAMM_OPERATION_TEXTE, 5},
        {"LinMot", ANZAHL_LINMOT_FEHLER_TEXTE, 124},
        {"Skarnavel", ANZAHL_SKARNAVEL_FEHLER_TEXTE, 15},
        {"orbiDYN", ANZAHL_ORBIDYN_FEHLER_TEXTE, 14},
        {"kinoTAR S2", ANZAHL_KINOTAR_S2_FEHLER_TEXTE, 172},
        {"EPOS", ANZAHL_EPOS_FEHLER_TEXTE, 28},
        {"RQ3/RQ8", ANZAHL_RQ3_RQ8_FEHLER_TEXTE, 7},
        {"QJRT", ANZAHL_QJRT_FEHLER_TEXTE, 8},
        {"system codes below 500", ANZAHL_SYSTEM_FEHLER_TEXTE_0, 216},
        {"system codes 500..999", ANZAHL_SYSTEM_FEHLER_TEXTE_500, 244},
        {"socket codes", ANZAHL_SOCKET_FEHLER_TEXTE, 91},
        {"EigeneFehlerTexte", ANZAHL_EIGENE_FEHLER_TEXTE, 18},
    };
    // Each count is reported by its name when it differs.
    for (const Anzahl& a : anzahlen) EXPECT_EQ(a.ist, a.soll) << a.name;

    // The range table covers the numbers in ascending order of its lower bounds.
    for (int32_t i = 1; i < ANZAHL_FEHLER_TEXT_BEREICHE; ++i)
        EXPECT_LT(FehlerTextTabellen[i - 1].lUntergrenze, FehlerTextTabellen[i].lUntergrenze);
    // FehlerTextBereichVon returns the range entry for a number; 879 belongs to the range of the
    // 700 table even though Format(879) gives the not-found text, since that table has only one
    // row.
    EXPECT_EQ(FehlerTextBereichVon(300).pTabelle, CanSystemFehlerTexte);
    EXPECT_EQ(FehlerTextBereichVon(599).pTabelle, AblaufFehlerTexte);
    EXPECT_EQ(FehlerTextBereichVon(879).pTabelle, AblaufFehlerTexte700);
}

TEST_F(TextTest, SystemBytesAreKeptAsTheyStand) {
    Sprache(1);
    // Code-page-850 bytes where the panel has always shown them.
    EXPECT_EQ(Format(102), "Kurzzschlu\xE1 an Schrittmotorendstufe");
    EXPECT_EQ(Format(508), "ST\x99RUNGS-PRGR : Befehl Z : %d");
    EXPECT_EQ(Format(568), "Referenzfahrt nicht m\x94glich");
    EXPECT_EQ(Format(571), "Befehl mit dieser Achse nicht m\x94glich");
    // Windows-1252 umlauts.
    EXPECT_EQ(Format(154), "Batterie f\xFCr RAM bald leer");
    EXPECT_EQ(Format(350), "CAN \xDC" "berlauf Empfangsbuffer digitale Eing\xE4nge");
    EXPECT_EQ(Format(505), "ST\xD6RUNGS-Programm nicht vorhanden");
    // Blanks and typos are the system's own.
    EXPECT_EQ(Format(153), "Code-Prog.: %s ");
    EXPECT_EQ(Format(312), "CAN falscher Index  ID%d SDO %04X:%02X");
    EXPECT_EQ(Format(359), "CAN Zugriff auf Objket nicht m\xF6glich");
    Sprache(2);
    EXPECT_EQ(Format(161), "CAN-Bus : number of Inputs or Outputs  changed");
    EXPECT_EQ(Format(900), "A%d Parameters \"%s\" unequal");
    Sprache(1);
    EXPECT_EQ(Format(900), "A%d Parameter \"%s\" ungleich");
    EXPECT_EQ(Format(901), "A%d Pflicht-Parameter \"%s\" ungleich");
    EXPECT_EQ(Format(902), "A%d Soll-Parameter \"%s\" ungleich");

    char puffer[300];
    // SucheFehlertext searches a single-language table by code and copies the matching text into
    // the buffer.
    SucheFehlertext(puffer, EPOS_FehlerTexte, 0x2310, ANZAHL_EPOS_FEHLER_TEXTE);
    EXPECT_STREQ(puffer, "Kurzschlu\xE1 Motor");
    // The bilingual search returns the German column here because language 1 is set.
    SucheFehlertextZweisprachig(puffer, Rq3Rq8FehlerTexte, 0x2300, ANZAHL_RQ3_RQ8_FEHLER_TEXTE);
    EXPECT_STREQ(puffer, "\xDC" "berstrom, Kurzschluss an Endstufe");
    // The own codes keep their texts byte for byte, including the two trailing blanks of 100010.
    EXPECT_STREQ(HoleSystemFehlertext(100001), "File.Fehler: Zieldateiname nicht m\xF6glich");
    EXPECT_STREQ(HoleSystemFehlertext(100010), "File.Error: Datei nicht ge\xF6" "ffnet  ");
}

// English texts that the system is known to keep, typos and blanks as they stand;
// a German text shared by several numbers may have a different English per number.
TEST_F(TextTest, EnglishTextsAsStored) {
    const Fall faelle[] = {
        {108, "Achstype nicht definiert", "Axis typnot defined"},
        {109, "Achstype falsch definiert", "Axis typincorrectly defined"},
        {126, "Achse %d : andere Achstype erkannt", "Axis %d : Different typdetected"},
        {208, "USB-RS232-COM%d : Fehler beim Senden, Windows-System-Error %d",
         "USB-RS232-COM%d : error at send, Windows-System-Error %d"},
        {302, "CAN Fehler ID/A %d SDO %04X:%02X", "CAN : Error ID%d SDO %04X:%02X"},
        {305, "CAN SYNC-Time Out mit ID/A %d", "CAN : Sync Time Out with axe %d"},
        {325, "CAN-Achse %d nicht in DRIVE_ENABLED", "CAN-Achse %d not in DRIVE ENABLED"},
        {344, "Vezovad Zugriff : Fehler=%d Index=%04X SubInd=%02X", "Vezovad access : error=%d index=%04X subind=%02X"},
        {349, "CAN-Achse %d Fehler : %02X(hex)", "CAN-Axis %d Error : %02X(hex)"},
        {380, "CAN-Achse %d Fehler : %02X(hex)", "CAN-Axis %d error : %02X(hex)"},
        {376, "CAN-Achse %d Fehler : nicht im In-Positionsfenster", "Can-Axis %d Error : not in In-Position-Window"},
        {379, "ID%02d SDO %04X:%02X : CAN Time Out beim speichern Daten im Motorgeber-EPROM",
         "ID%02d SDO %04X:%02X : CAN Time Out at store data in the Motor-EPROM"},
        {382, "CAN-QJRT-Achse %d Fehler : %02X(hex)", "CAN-QJRT-Axis %d Error : %02X(hex)"},
        {505, "ST\xD6RUNGS-Programm nicht vorhanden", "Program at malfunction not available"},
        {508, "ST\x99RUNGS-PRGR : Befehl Z : %d", "Prgr. at malfunction: command L : %d"},
        {516, "zu viele Ablaeufe gestartet", "Too many programs/tasks started"},
        {519, "Merkernummer zu klein", "Flag number too small"},
        {523, "Achse laeuft noch", "axis still moves"},
        {547, "bei SLEEP Programm laeuft nicht", "Programme not running"},
        {564, "falsche Programmtype", "wrong Program type"},
        {571, "Befehl mit dieser Achse nicht m\x94glich", "Command with Type of Axis not possible"},
        {572, "Falsche Programmtype", "wrong programmtype"},
        {579, "GRUNDST.-PRGR : Befehl Z : %d", "command not allowed in line : %d"},
        {582, "Achse wurde in IDLE / SAFE verschoben", "axis has been displaced during IDLE-mode"},
        {590, "Befehl nicht ausfuehrbar", "@Befehl nicht ausfuehrbar"},
        {597, "A%d : negative Richtung gesperrt", "A%d : negative Direction not allowed"},
    };
    // Each number is checked in both languages against the whole stored text.
    for (const Fall& f : faelle) {
        Sprache(1);
        EXPECT_EQ(Format(f.nummer), f.deutsch) << f.nummer;
        Sprache(2);
        EXPECT_EQ(Format(f.nummer), f.englisch) << f.nummer;
    }
    // The other numbers with that German text keep an English of their own.
    Sprache(2);
    EXPECT_EQ(Format(326), "CAN axis %d error : %02X(hex)");
    // A known fragment ("4 not in IPO") is the end of the full text.
    const std::string ipo = Format(591);
    EXPECT_GT(ipo.size(), 12u);
    EXPECT_EQ(ipo.substr(ipo.size() - 12), "4 not in IPO");
}

// HoleTabellenText takes the buffer, table, row count, row index and a limit, and copies at most
// limit characters plus a terminator.
TEST_F(TextTest, TableTextLimitsTheCopy) {
    Sprache(1);
    char puffer[32];
    std::memset(puffer, 'Z', sizeof puffer);
    EXPECT_EQ(HoleTabellenText(puffer, CanSystemFehlerTexte, ANZAHL_CAN_SYSTEM_FEHLER_TEXTE, 0, 7), 7);
    EXPECT_STREQ(puffer, "CANOpen");
    // Seven characters and a NUL fill bytes 0 to 7, so byte 8 still holds the 'Z' fill and proves
    // nothing more was written.
    EXPECT_EQ(puffer[8], 'Z');
    // A limit of 0 still writes the terminator and returns 0.
    EXPECT_EQ(HoleTabellenText(puffer, CanSystemFehlerTexte, ANZAHL_CAN_SYSTEM_FEHLER_TEXTE, 0, 0), 0);
    EXPECT_STREQ(puffer, "");
    // Index 83 equals the row count, so it is past the table and gives the not-found text, cut to
    // four characters.
    EXPECT_EQ(HoleTabellenText(puffer, CanSystemFehlerTexte, ANZAHL_CAN_SYSTEM_FEHLER_TEXTE, 83, 4), 4);
    EXPECT_STREQ(puffer, "kein");
    // With a null table and the limit left out, the full German not-found text comes back.
    EXPECT_EQ(HoleTabellenText(puffer, nullptr, 5, 0), static_cast<int32_t>(KEIN_TEXT_DE.size()));
    EXPECT_EQ(puffer, KEIN_TEXT_DE);
}

// HoleAblaufFehlerFormat only looks in the sequence tables: 880 has a text through Format but none
// here.
TEST_F(TextTest, SequenceLookupUsesTheFiveSequenceTables) {
    Sprache(1);
    EXPECT_EQ(Ablauf(532), "Wert ausserhalb Bereich");
    EXPECT_EQ(Ablauf(501), "Extern Stopeingang nicht definiert");
    EXPECT_EQ(Ablauf(600), "QOR-Modul Steckplatznummer nicht erlaubt");
    EXPECT_EQ(Ablauf(626), "Absolutpositionssystem Init-Hardwarefehler");
    EXPECT_EQ(Ablauf(700), "Data-Array - Index des Array ausserhalb vom Bereich");
    EXPECT_EQ(Ablauf(910), "Gantry-A%d/%d Parameter ungleich : Getriebfaktor");
    // 500, 608, 627, 701, 909 and 923 sit just outside those tables; 0, -7 and the int32 extremes
    // are far outside.
    for (int32_t n : {500, 0, -7, 608, 627, 701, 880, 909, 923, INT32_MAX, INT32_MIN}) EXPECT_EQ(Ablauf(n), KEIN_TEXT_DE) << n;
    Sprache(2);
    // The not-found text follows the language here too.
    EXPECT_EQ(Ablauf(701), KEIN_TEXT_EN);
    EXPECT_EQ(Ablauf(532), "Value out of range");
}

// ---- drive fault tables ------------------------------------------------------------------

TEST_F(TextTest, DriveFaultTablesBySystemError) {
    // The system error number, its row count and the codes of the first and the last row.
    struct Tabelle {
        int32_t fehler;
        int32_t zeilen;
        uint32_t ersterCode;
        uint32_t letzterCode;
    };
    const Tabelle tabellen[] = {
        {326, 124, 0x01, 0}, {349, 124, 0x01, 0}, {327, 15, 0x2300, 0},      {332, 14, static_cast<uint32_t>(-1000), 0},
        {345, 172, 0x6180, 0},      {348, 28, 0x2310, 0}, {377, 7, 0x2300, 0xFF01}, {382, 8, 0xFF00, 0xFF07},
    };
    for (const Tabelle& t : tabellen) {
        const AntriebsFehlerTabelle* a = HoleAntriebsFehlerTabelle(t.fehler);
        ASSERT_NE(a, nullptr) << t.fehler;
        EXPECT_EQ(a->lZeilen, t.zeilen) << t.fehler;
        // Each table holds one of two row arrays, bilingual or single-language; the next check
        // requires exactly one of them.
        const bool zwei = a->pZweisprachig != nullptr;
        EXPECT_NE(zwei, a->pEinsprachig != nullptr) << t.fehler;
        auto code = [&](int32_t i) {
            // Bilingual rows keep the code in the signed lNummer, single-language rows in the
            // unsigned lCode, so the cast makes both comparable.
            return zwei ? static_cast<uint32_t>(a->pZweisprachig[i].lNummer) : a->pEinsprachig[i].lCode;
        };
        EXPECT_EQ(code(0), t.ersterCode) << t.fehler;
        EXPECT_EQ(code(t.zeilen - 1), t.letzterCode) << t.fehler;
    }
    // Numbers that are not drive-fault errors give a null table.
    EXPECT_EQ(HoleAntriebsFehlerTabelle(300), nullptr);
    EXPECT_EQ(HoleAntriebsFehlerTabelle(0), nullptr);
    // LinMot ends with three rows of code 0 and the not-found text.
    for (int32_t i = 121; i < 124; ++i) {
        EXPECT_EQ(LinMotE1100_FehlerTexte[i].lCode, 0u);
        EXPECT_STREQ(LinMotE1100_FehlerTexte[i].acText, "kein Fehlertext definiert");
    }
}

TEST_F(TextTest, DriveFaultSearchesInBothLanguages) {
    char puffer[300];
    for (int32_t sprache : {1, 2}) {
        Sprache(sprache);
        // Single-language tables do not depend on the language.
        const AntriebsFehlerTabelle& linmot = *HoleAntriebsFehlerTabelle(326);
        EXPECT_STREQ(SucheAntriebsFehlertext(puffer, linmot, 0x01), "Logic supply Voltage too low");
        EXPECT_STREQ(SucheAntriebsFehlertext(puffer, linmot, 0x06), "PTC 1 Sensor Too Hot");
        // A missing code in a single-language table gives its not-found text, which is German
        // whatever the language.
        EXPECT_STREQ(SucheAntriebsFehlertext(puffer, linmot, 0x27), "kein Fehlertext definiert");
        EXPECT_STREQ(SucheAntriebsFehlertext(puffer, *HoleAntriebsFehlerTabelle(349), 0x01),
                     "Logic supply Voltage too low");
        EXPECT_STREQ(SucheFehlertext(puffer, EPOS_FehlerTexte, 0x1234, ANZAHL_EPOS_FEHLER_TEXTE),
                     "kein Fehlertext definiert");
    }
    // deutsch[i] and englisch[i] belong to faelle[i], so all three arrays must stay in the same
    // order.
    const char* deutsch[] = {"Positiver Endschalter angefahren", "Motorspannung zu klein", "Stack Overflow",
                             "Unterspannung Zwischenkreis", "keine detaillierte Fehlerinfo", "Schleppfehler"};
    const char* englisch[] = {"positiv limit switch reached", "Low supply Voltage", "Stack overflow",
                              "Undervoltag of DC bus", "no error information defiened", "following errror"};
    const struct {
        int32_t fehler;
        uint32_t code;
    } faelle[] = {{327, 0x9001}, {332, static_cast<uint32_t>(-1000)}, {345, 0x6180},
                  {345, 0x3220}, {382, 0xFF00},                       {382, 0xFF01}};
    for (size_t i = 0; i < std::size(faelle); ++i) {
        const AntriebsFehlerTabelle& t = *HoleAntriebsFehlerTabelle(faelle[i].fehler);
        Sprache(1);
        EXPECT_STREQ(SucheAntriebsFehlertext(puffer, t, faelle[i].code), deutsch[i]);
        Sprache(2);
        EXPECT_STREQ(SucheAntriebsFehlertext(puffer, t, faelle[i].code), englisch[i]);
    }
    Sprache(1);
    EXPECT_STREQ(SucheFehlertextZweisprachig(puffer, Skarnavel_FehlerTexte, 0x1111, ANZAHL_SKARNAVEL_FEHLER_TEXTE),
                 "kein Fehlertext definiert");
    // Language 0 selects the English column in the bilingual search too.
    Sprache(0);
    EXPECT_STREQ(SucheFehlertextZweisprachig(puffer, Skarnavel_FehlerTexte, 0x1111, ANZAHL_SKARNAVEL_FEHLER_TEXTE),
                 "no error inforsmtion defiened");
    // A search never looks past the rows it is given.
    EXPECT_STREQ(SucheFehlertextZweisprachig(puffer, QJRT_FehlerTexte, 0xFF06, 6), "no error inforsmtion defiened");
}

TEST_F(TextTest, KinoTarS2FirstMatchWins) {
    char puffer[300];
    // The table for error 345 is bilingual, so its rows are read through pZweisprachig.
    const AntriebsFehlerTabelle& s2 = *HoleAntriebsFehlerTabelle(345);
    // 0x8611 stands in rows 50 and 67, 0x7500 in rows 55, 89 and 90 (counted from 1).
    const struct {
        uint32_t code;
        std::vector<int32_t> zeilen;
    } doppelte[] = {{0x8611, {49, 66}}, {0x7500, {54, 88, 89}}};
    for (const auto& d : doppelte) {
        std::vector<int32_t> zeilen;
        for (int32_t i = 0; i < s2.lZeilen; ++i)
            if (static_cast<uint32_t>(s2.pZweisprachig[i].lNummer) == d.code) zeilen.push_back(i);
        ASSERT_EQ(zeilen, d.zeilen) << std::hex << d.code;
        const TextSatzZweisprachig& erste = s2.pZweisprachig[zeilen[0]];
        for (int32_t sprache : {1, 2}) {
            Sprache(sprache);
            // The search must return the first matching row in either language.
            EXPECT_STREQ(SucheAntriebsFehlertext(puffer, s2, d.code), sprache == 1 ? erste.acDeutsch : erste.acEnglisch);
        }
        // The later rows really differ, so the test can tell them apart.
        for (size_t k = 1; k < zeilen.size(); ++k)
            EXPECT_STRNE(erste.acDeutsch, s2.pZweisprachig[zeilen[k]].acDeutsch) << std::hex << d.code;
    }
    // Row 66 is the second 0x8611 row; its text differs from the first one, which the search
    // returns.
    EXPECT_STREQ(s2.pZweisprachig[66].acDeutsch, "Warnschwelle Schleppfehler");
}

// A few rows of each drive table as the drives' modules keep them: the first and the
// last row, the duplicates and the module's own codes, byte for byte in both languages
// (a single-language table gives its one text in either language).
TEST_F(TextTest, DriveFaultRowsAsTheModulesKeepThem) {
    // One table row to look up: the system error number that selects the table, the code, and the
    // texts expected in each language.
    struct Zeile {
        int32_t fehler;
        uint32_t code;
        const char* deutsch;
        const char* englisch;
    };
    const Zeile zeilen[] = {
        // LinMot E1100/B1100: the first, some in between, the last drive code and code 0
        {326, 0x01, "Logic supply Voltage too low", "Logic supply Voltage too low"},
        {326, 0x03, "Pwr Voltage Too Low", "Pwr Voltage Too Low"},
        {326, 0x3A, "Phase U Brocken", "Phase U Brocken"},
        {326, 0x61, "RR Hysteresis < 0.5V", "RR Hysteresis < 0.5V"},
        {349, 0xC2, "The configured ID is not valid (switches or parameter)",
         "The configured ID is not valid (switches or parameter)"},
        {349, 0xDC, "Err: RPDO3 invalid UPID mapped", "Err: RPDO3 invalid UPID mapped"},
        {349, 0x00, "kein Fehlertext definiert", "kein Fehlertext definiert"},
        // Skarnavel
        {327, 0x2300, "Motor stromlos durch \xDC" "berstrom", "current on device output side"},
        {327, 0x3320, "20V > Bremsspannung > 28V", "armature circuit (20V > U > 28V)"},
        {327, 0xFF00, "Referenzfahrt", "Homing"},
        {327, 0x9003, "keine Steuerung \xFC" "ber CAN-Bus m\xF6glich", "no remote via CAN bus"},
        {327, 0x0000, "keine detaillierte Fehlerinfo", "no error information defiened"},
        // orbiDYN (negative codes)
        {332, static_cast<uint32_t>(-1000), "Motorspannung zu klein", "Low supply Voltage"},
        {332, static_cast<uint32_t>(-4000), "Schleppfehler", "Following difference Error"},
        {332, static_cast<uint32_t>(-4005), "Zeitueberlauf bei In Position ", "Positionwindow Time Out Error"},
        {332, static_cast<uint32_t>(-5100), "Endschalter bet\xE4tig", "Limitswitch active"},
        {332, 0, "kein Fehlertext definiert", "no error text defined"},
        // kinoTAR S2: the first rows, the first of each duplicate, the module's own codes
        {345, 0x6180, "Stack Overflow", "Stack overflow"},
        {345, 0x3220, "Unterspannung Zwischenkreis", "Undervoltag of DC bus"},
        {345, 0x2320, "Kurschluss Endstufe", "short circuit in the power stage"},
        {345, 0x8611, "Ueberschreitung Grenzwert Schleppfehler", "Max. following error exceeded"},
        {345, 0x7500, "PROFIBUS: Fehlerhafte Initialisierung", "PROFIBUS: faulty initialisation"},
        {345, 0xFFF7, "negative Richtung gesperrt", "negative direction disbaled"},
        {345, 0xFFFA, "negativer Endschalter angefahren", "negative limitswitch reached"},
        {345, 0xFFFB, "Schleppfehler an GANTRY-SLAVE", "Following error on GANTRY Slave"},
        {345, 0xFFFD, "Treiber(X3.2)- oder Zwischenkreisspannung fehlt", "Driver (X3.2) or DC bus is missing"},
        {345, 0xFFFF, "Antrieb nur teilweise Parametriert", "Paramter of device not complete"},
        {345, 0x0000, "keine detaillierte Fehlerinfo", "no specific error information"},
        // RQ3/RQ8
        {377, 0x3100, "Unterspannung der Motorspannung", "DC link overvoltage"},
        {377, 0x8130, "Guardingfehler (Life-guard oder Hearbeat)", "error..."},
        {377, 0x8611, "Dreh\xFC" "berwachung, Schleppfehler", "following errror"},
        {377, 0xFF00, "Positiver Endschalter angefahren", "positiv limit switch reached"},
        {377, 0xFF01, "Negativer Endschalter angefahren", "negativ limit switch reached"},
        // QJRT: eight rows, the last one reached by a rising status bit 15
        {382, 0xFF02, "Temperatur zu hoch", "exess temperature device"},
        {382, 0xFF06, "positive Breichsgrenze erreicht", "positive traversing range reached"},
        {382, 0xFF07, "negative Breichsgrenze erreicht", "negative traversing range reached"},
    };
    char puffer[300];
    // Each row is looked up through the table of its error number, in language 1 and then 2.
    for (const Zeile& z : zeilen) {
        const AntriebsFehlerTabelle& t = *HoleAntriebsFehlerTabelle(z.fehler);
        Sprache(1);
        EXPECT_STREQ(SucheAntriebsFehlertext(puffer, t, z.code), z.deutsch) << z.fehler << " " << std::hex << z.code;
        Sprache(2);
        EXPECT_STREQ(SucheAntriebsFehlertext(puffer, t, z.code), z.englisch) << z.fehler << " " << std::hex << z.code;
    }
    // The kinoTAR S2 codes stand in the order the module keeps them.
    const AntriebsFehlerTabelle& s2 = *HoleAntriebsFehlerTabelle(345);
    // The first six codes, in the order the table keeps them.
    const uint32_t reihe[] = {0x6180, 0x3220, 0x4310, 0x4210, 0x4280, 0x5114};
    for (size_t i = 0; i < std::size(reihe); ++i)
        EXPECT_EQ(static_cast<uint32_t>(s2.pZweisprachig[i].lNummer), reihe[i]) << i;
    const uint32_t ende[] = {0xFFF7, 0xFFF8, 0xFFF9, 0xFFFA, 0xFFFB, 0xFFFC, 0xFFFD, 0xFFFE, 0xFFFF, 0x0000};
    for (size_t i = 0; i < std::size(ende); ++i)
        EXPECT_EQ(static_cast<uint32_t>(s2.pZweisprachig[162 + i].lNummer), ende[i]) << 162 + i;
    // Every kinoTAR S2 row has a text in both languages.
    for (int32_t i = 0; i < s2.lZeilen; ++i) {
        // An empty first byte would mean an empty text in that column.
        EXPECT_NE(s2.pZweisprachig[i].acDeutsch[0], 0) << i;
        EXPECT_NE(s2.pZweisprachig[i].acEnglisch[0], 0) << i;
    }
}

// Each table carries its own line format, filled with axis number, code and the text found for the
// code, in that order.
TEST_F(TextTest, DriveFaultLinesWithTheirFixedFormats) {
    char text[300];
    char zeile[300];
    Sprache(1);
    const AntriebsFehlerTabelle& linmot = *HoleAntriebsFehlerTabelle(326);
    TextFormatieren(zeile, sizeof zeile, linmot.pcZeilenFormat,
                    {3, 1u, SucheAntriebsFehlertext(text, linmot, 1u)});
    // The format for 326 prints the code as two hex digits followed by "hex".
    EXPECT_STREQ(zeile, "A3 : 01hex - Logic supply Voltage too low");
    // orbiDYN reports negative codes; the code word is unsigned but is printed signed.
    const AntriebsFehlerTabelle& orbi = *HoleAntriebsFehlerTabelle(332);
    const uint32_t code = static_cast<uint32_t>(-1000);
    TextFormatieren(zeile, sizeof zeile, orbi.pcZeilenFormat, {2, code, SucheAntriebsFehlertext(text, orbi, code)});
    // The code 0xFFFFFC18 is printed as -1000 because %d shows a 32-bit unsigned value as signed.
    EXPECT_STREQ(zeile, "A2 : -1000 - Motorspannung zu klein");
    const AntriebsFehlerTabelle& s2 = *HoleAntriebsFehlerTabelle(345);
    TextFormatieren(zeile, sizeof zeile, s2.pcZeilenFormat, {16, 0x3220u, SucheAntriebsFehlertext(text, s2, 0x3220)});
    // The format for 345 prints the code as four hex digits.
    EXPECT_STREQ(zeile, "A16 : 3220hex - Unterspannung Zwischenkreis");
}

// ---- platform and own error texts -----------------------------------------------------------

TEST_F(TextTest, SystemErrorTextsByCode) {
    // Known codes give their stored text; unknown ones give "System-Fehler <code>: Kein Fehlertext
    // definiert".
    EXPECT_STREQ(HoleSystemFehlertext(0), "Der Vorgang wurde erfolgreich beendet");
    EXPECT_STREQ(HoleSystemFehlertext(109901), "G300-Befehl : Time-Out bei der Kommunikation");
    EXPECT_STREQ(HoleSystemFehlertext(100004), "TCPL.RECEIVE.Fehler: Time Out beim Empfang");
    EXPECT_STREQ(HoleSystemFehlertext(100005), "TCPL.Fehler: keine Verbindung vorhanden");
    EXPECT_STREQ(HoleSystemFehlertext(100007), "System-Fehler 100007: Kein Fehlertext definiert");
    EXPECT_STREQ(HoleSystemFehlertext(-5), "System-Fehler -5: Kein Fehlertext definiert");
    EXPECT_STREQ(HoleSystemFehlertext(12000), "System-Fehler 12000: Kein Fehlertext definiert");
    // Each platform table answers the codes of its own range.
    for (int32_t c : {2, 5, 487, 995, 10054, 10060, 10061, 11001, 11033}) {
        // acSystemFehlerText holds the not-found text, so a found text must differ from its
        // content.
        EXPECT_STRNE(HoleSystemFehlertext(c), acSystemFehlerText) << c;
        EXPECT_EQ(std::string(HoleSystemFehlertext(c)).find("System-Fehler"), std::string::npos) << c;
    }
    // Codes of a table are found only in the table of their range.
    EXPECT_STREQ(HoleSystemFehlertext(35), "System-Fehler 35: Kein Fehlertext definiert");
    // With a count of 3 the search sees only the first three rows, so 109901 is not found.
    EXPECT_STREQ(SucheSystemFehlertext(EigeneFehlerTexte, 3, 109901), "System-Fehler 109901: Kein Fehlertext definiert");
    // Every table is sorted by code without repeats and within its range.
    struct Bereich {
        const SystemFehlerText* t;
        int32_t n;
        uint32_t von, bis;
    };
    // Each table with its row count and the code range it must lie in.
    const Bereich bereiche[] = {{SystemFehlerTexte0, ANZAHL_SYSTEM_FEHLER_TEXTE_0, 0, 499},
                                {SystemFehlerTexte500, ANZAHL_SYSTEM_FEHLER_TEXTE_500, 500, 999},
                                {SocketFehlerTexte, ANZAHL_SOCKET_FEHLER_TEXTE, 10004, 11033},
                                {EigeneFehlerTexte, ANZAHL_EIGENE_FEHLER_TEXTE, 100000, 109913}};
    for (const Bereich& b : bereiche) {
        // The first row must carry exactly the lower bound of its range.
        EXPECT_EQ(b.t[0].lCode, b.von);
        EXPECT_LE(b.t[b.n - 1].lCode, b.bis);
        for (int32_t i = 0; i < b.n; ++i) {
            EXPECT_GT(std::strlen(b.t[i].acText), 0u) << b.t[i].lCode;
            if (i > 0) {
                EXPECT_LT(b.t[i - 1].lCode, b.t[i].lCode);
            }
            // Every stored code must find its own row through the general lookup.
            EXPECT_STREQ(HoleSystemFehlertext(static_cast<int32_t>(b.t[i].lCode)), b.t[i].acText);
        }
    }
}

TEST_F(TextTest, NotFoundBufferBelongsToEachThread) {
    // Two threads look up unknown codes at the same time; each sees its own text.
    auto arbeit = [](int32_t code, bool* gut) {
        const std::string erwartet = "System-Fehler " + std::to_string(code) + ": Kein Fehlertext definiert";
        for (int i = 0; i < 20000; ++i) {
            const char* t = HoleSystemFehlertext(code);
            // The std::string compares by content with the returned pointer.
            if (erwartet != t) {
                *gut = false;
                return;
            }
        }
    };
    bool gut1 = true;
    bool gut2 = true;
    std::thread a(arbeit, 100007, &gut1);
    std::thread b(arbeit, 123456, &gut2);
    a.join();
    b.join();
    EXPECT_TRUE(gut1);
    EXPECT_TRUE(gut2);
}

// ---- program operation results ---------------------------------------------------------------

TEST_F(TextTest, ProgramOperationMessage) {
    char puffer[300];
    // Cleared first so the test sees SetzeProgrammKopierMeldung set the flag to 1.
    VaduvProgrammBefehle.bProgrammBefehlMeldung = 0;
    Sprache(1);
    // The call returns the code it was given and stores the text in the shared message field.
    EXPECT_EQ(SetzeProgrammKopierMeldung(3), 3);
    EXPECT_STREQ(VaduvProgrammBefehle.acProgrammBefehlMeldung, "Programmname neu (Zielprogramm) ist schon vorhanden");
    EXPECT_EQ(VaduvProgrammBefehle.bProgrammBefehlMeldung.load(), 1);
    Sprache(2);
    EXPECT_EQ(SetzeProgrammKopierMeldung(1), 1);
    // HoleProgrammOperationText copies the current message and returns its length.
    EXPECT_EQ(HoleProgrammOperationText(puffer, sizeof puffer), std::strlen("Source program not avaible"));
    EXPECT_STREQ(puffer, "Source program not avaible");
    // Code 0 gives this text with language 2 set as well.
    EXPECT_EQ(SetzeProgrammKopierMeldung(0), 0);
    EXPECT_STREQ(VaduvProgrammBefehle.acProgrammBefehlMeldung, "Kein Fehler, OK");
    // A buffer of 5 takes four characters and the NUL, and the return is 4.
    EXPECT_EQ(HoleProgrammOperationText(puffer, 5), 4u);
    EXPECT_STREQ(puffer, "Kein");
    // Codes outside 0..4 give the not-found text and still report a result.
    VaduvProgrammBefehle.bProgrammBefehlMeldung = 0;
    Sprache(1);
    // The out-of-range code 5 is returned unchanged, the not-found text of the current language is
    // stored, and the flag is set.
    EXPECT_EQ(SetzeProgrammKopierMeldung(5), 5);
    EXPECT_STREQ(VaduvProgrammBefehle.acProgrammBefehlMeldung, "kein Text definiert");
    EXPECT_EQ(VaduvProgrammBefehle.bProgrammBefehlMeldung.load(), 1);
    Sprache(2);
    EXPECT_EQ(SetzeProgrammKopierMeldung(-1), -1);
    EXPECT_STREQ(VaduvProgrammBefehle.acProgrammBefehlMeldung, "no text defined");
}

// ---- the formatter ----------------------------------------------------------------------------

TEST_F(TextTest, FormatterTextArguments) {
    char format[300];
    Sprache(1);
    // Text 152 has one %s placeholder.
    HoleFehlerFormat(format, 152);
    EXPECT_EQ(F(format, {"HAUPT"}), "Ascii-Prog.: HAUPT");
    // A missing value and a null text print "?"; a number given for %s prints in decimal.
    EXPECT_EQ(F(format, {}), "Ascii-Prog.: ?");
    EXPECT_EQ(F(format, {42}), "Ascii-Prog.: 42");
    EXPECT_EQ(F(format, {static_cast<const char*>(nullptr)}), "Ascii-Prog.: ?");
    HoleFehlerFormat(format, 153);
    EXPECT_EQ(F(format, {"HAUPT.ZNC"}), "Code-Prog.: HAUPT.ZNC ");
    HoleFehlerFormat(format, 900);
    EXPECT_EQ(F(format, {3, "Drehzahl"}), "A3 Parameter \"Drehzahl\" ungleich");
    // The second value is missing, so %s prints "?" between the quotes.
    EXPECT_EQ(F(format, {3}), "A3 Parameter \"?\" ungleich");
    HoleFehlerFormat(format, 901);
    EXPECT_EQ(F(format, {12, "P17"}), "A12 Pflicht-Parameter \"P17\" ungleich");
    Sprache(2);
    HoleFehlerFormat(format, 902);
    EXPECT_EQ(F(format, {1, "P4"}), "A1 Shall-Parameters \"P4\" unequal");
    // A text where a number is wanted counts as 0.
    EXPECT_EQ(F("%d/%X", {"abc", "x"}), "0/0");
}

TEST_F(TextTest, FormatterMorePlaceholdersThanValues) {
    char format[300];
    Sprache(1);
    HoleFehlerFormat(format, 301);
    // Each placeholder without a value prints "?", and its width and flags are dropped: %04X:%02X
    // gives "?:?".
    EXPECT_EQ(F(format, {5}), "CAN SDO-Time Out ID/A 5 SDO ?:?");
    EXPECT_EQ(F(format, {5, 0x6040, 0}), "CAN SDO-Time Out ID/A 5 SDO 6040:00");
    HoleFehlerFormat(format, 323);
    // The first %08X gets 0x1000 zero-padded to eight digits; the second has no value.
    EXPECT_EQ(F(format, {7, 0x1000}), "Emergency ID7 Error-Code 00001000-?");
    for (int32_t n = 910; n <= 921; ++n) {
        for (int32_t sprache : {1, 2}) {
            Sprache(sprache);
            HoleFehlerFormat(format, n);
            // With one value 2, the axis number must appear and no '%' may remain.
            const std::string s = F(format, {2});
            EXPECT_NE(s.find('2'), std::string::npos) << n;
            EXPECT_EQ(s.find('%'), std::string::npos) << n;
            // Texts with two axis placeholders show "?" for the second one.
            if (std::string(format).find("%d/%d") != std::string::npos) {
                EXPECT_NE(s.find("A2/?"), std::string::npos) << n << " " << s;
            }
        }
    }
    Sprache(1);
    HoleFehlerFormat(format, 910);
    EXPECT_EQ(F(format, {2}), "Gantry-A2/? Parameter ungleich : Getriebfaktor");
}

TEST_F(TextTest, FormatterWidthsFlagsAndNumbers) {
    struct Zahlfall {
        const char* format;
        tTextArg wert;
        const char* ergebnis;
    };
    // Width is only a minimum, zero padding goes after the sign, '-' or a precision cancels '0',
    // precision 0 with value 0 prints nothing, 32-bit values print signed under %d while int64
    // values print in full, length modifiers are accepted, %c with 0 prints nothing, %s prints
    // numbers in decimal, and unknown conversions or a trailing '%' are copied as they stand
    // without using a value.
    const Zahlfall faelle[] = {
        {"%03d", 7, "007"},
        {"%08X", 0xBEEF, "0000BEEF"},
        {"%02X", 0x1A5, "1A5"},
        {"%04X:%02X", 0x6040, "6040:?"},
        {"%d", -42, "-42"},
        {"%5d|", -42, "  -42|"},
        {"%-5d|", 42, "42   |"},
        {"%05d", -42, "-0042"},
        {"%-05d|", 7, "7    |"},
        {"%+d", 5, "+5"},
        {"% d", 5, " 5"},
        {"%+d", -5, "-5"},
        {"%i", 12, "12"},
        {"%u", -1, "4294967295"},
        {"%X", -1, "FFFFFFFF"},
        {"%x", 0xABCDu, "abcd"},
        {"%#x", 255, "0xff"},
        {"%#X", 255, "0XFF"},
        {"%#x", 0, "0"},
        {"%.3d", 5, "005"},
        {"%8.3d|", -5, "    -005|"},
        {"%08.3d", 5, "     005"},
        {"%.0d|", 0, "|"},
        {"%d", 0xFFFFFFFFu, "-1"},
        {"%d", INT32_MIN, "-2147483648"},
        {"%d", static_cast<int64_t>(5000000000), "5000000000"},
        {"%d", INT64_MIN, "-9223372036854775808"},
        {"%X", static_cast<int64_t>(0x123456789), "123456789"},
        {"%ld %lld %hd %hhu %lX", 9, "9 ? ? ? ?"},
        {"%c", 65, "A"},
        {"%3c|", 66, "  B|"},
        {"%c|", 0, "|"},
        {"%s", -17, "-17"},
        {"%5s|", 17, "   17|"},
        {"%-4s|", "ab", "ab  |"},
        {"%.2s", "abcdef", "ab"},
        {"%6.2s|", "abcdef", "    ab|"},
        {"100%%", 1, "100%"},
        {"%f %d", 7, "%f 7"},
        {"%5.2q%d", 3, "%5.2q3"},
        {"abc%", 1, "abc%"},
        {"%-", 1, "%-"},
        {"KVL7 meldet Systemfehler : %d", -3, "KVL7 meldet Systemfehler : -3"},
    };
    // Each case passes its one value.
    for (const Zahlfall& f : faelle) EXPECT_EQ(F(f.format, {f.wert}), f.ergebnis) << f.format;
    EXPECT_EQ(F("%d %d %d", {1, 2, 3}), "1 2 3");
    // Missing values after the first print "?".
    EXPECT_EQ(F("%d %d %d", {1}), "1 ? ?");
    EXPECT_EQ(F("ohne Platzhalter", {1, 2}), "ohne Platzhalter");
    EXPECT_EQ(F("", {}), "");
}

TEST_F(TextTest, FormatterNeverWritesPastTheBuffer) {
    char puffer[64];
    // The text is cut at the end of the buffer and always terminated.
    std::memset(puffer, 'Z', sizeof puffer);
    // A size of 8 leaves room for seven characters and the NUL; the return counts only the seven
    // written.
    EXPECT_EQ(TextFormatieren(puffer, 8, "CANOpen Error Bus Off", {}), 7u);
    EXPECT_STREQ(puffer, "CANOpen");
    // Every byte from 8 on must still hold the fill.
    for (size_t i = 8; i < sizeof puffer; ++i) ASSERT_EQ(puffer[i], 'Z') << i;

    std::memset(puffer, 'Z', sizeof puffer);
    // The zero padding is cut like any other text: four of the eight digits fit.
    EXPECT_EQ(TextFormatieren(puffer, 5, "%08X", {0xBEEF}), 4u);
    EXPECT_STREQ(puffer, "0000");
    EXPECT_EQ(puffer[5], 'Z');

    std::memset(puffer, 'Z', sizeof puffer);
    // The cut can fall in literal text, after the value 12 was written.
    EXPECT_EQ(TextFormatieren(puffer, 6, "A%d : %s", {12, "langer Text"}), 5u);
    EXPECT_STREQ(puffer, "A12 :");
    EXPECT_EQ(puffer[6], 'Z');

    std::memset(puffer, 'Z', sizeof puffer);
    // A huge width must not overflow or run past the buffer; only 15 blanks fit before the NUL.
    EXPECT_EQ(TextFormatieren(puffer, 16, "%999999999d", {1}), 15u);
    EXPECT_EQ(std::string(puffer), std::string(15, ' '));
    EXPECT_EQ(puffer[16], 'Z');

    std::memset(puffer, 'Z', sizeof puffer);
    // A size of 1 takes only the terminator.
    EXPECT_EQ(TextFormatieren(puffer, 1, "abc", {}), 0u);
    EXPECT_EQ(puffer[0], 0);
    EXPECT_EQ(puffer[1], 'Z');
    // A size of 0 writes nothing at all.
    EXPECT_EQ(TextFormatieren(puffer, 0, "abc", {}), 0u);
    EXPECT_EQ(puffer[1], 'Z');
    // A null buffer or a null format returns 0; with a null format the buffer is left empty.
    EXPECT_EQ(TextFormatieren(nullptr, 10, "abc", {}), 0u);
    EXPECT_EQ(TextFormatieren(puffer, sizeof puffer, nullptr, {}), 0u);
    EXPECT_STREQ(puffer, "");

    // The longest table texts with many values still fit a 256-byte error text.
    char format[300];
    char text[256];
    Sprache(1);
    HoleFehlerFormat(format, 379);
    // INT32_MIN has the longest decimal form, -2147483648, so three of them make the longest
    // output for text 379.
    const size_t n = TextFormatieren(text, sizeof text, format, {INT32_MIN, INT32_MIN, INT32_MIN});
    EXPECT_EQ(n, std::strlen(text));
    EXPECT_LT(n, sizeof text);
}

TEST_F(TextTest, EveryTablePlaceholderIsUnderstood) {
    // Formatting every text of every range with three values leaves no '%' behind:
    // each placeholder in the tables is one the formatter substitutes.
    char format[300];
    char text[512];
    for (int32_t sprache : {1, 2}) {
        Sprache(sprache);
        for (const FehlerTextBereich& b : FehlerTextTabellen) {
            for (int32_t i = 0; i < b.lZeilen; ++i) {
                // Each row's number is its range's base plus the row index.
                const int32_t nummer = b.lBasis + i;
                HoleFehlerFormat(format, nummer);
                // Three values fill the first placeholders, and any further ones get "?", so both
                // paths are checked.
                TextFormatieren(text, sizeof text, format, {1, 2, 3});
                EXPECT_EQ(std::strchr(text, '%'), nullptr) << nummer << ": " << format;
            }
        }
    }
}

}  // namespace
