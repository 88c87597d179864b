// Drive parameter files: the built-in template, the parser through the
// program store's registration, its refusals, the standard file of a drive
// type 16 axis and the drive-file information.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "axes/axis_record.h"
#include "can/sdo.h"
#include "core/errors.h"
#include "programs/drive_files.h"
#include "programs_fixture.h"

namespace {

// Tests for drive parameter files: the type 16 template text, the parser that turns a ZDR
// program's P lines into 16-byte SDO list entries behind its text, the refusals that drop the row
// and clear the axis's file fields, creation of standard files, and the drive-file information
// reply. The fixture extends the program store fixture and zeroes every axis record and the
// configured axis count before and after each test. Texts are built from Kopf header lines and
// PZeile P lines and are registered with Anmelden. Results are then read back through Eintraege,
// which walks the code area of a row.
const std::string T = "\t";
const std::string CR = "\r";

// A P line of 13 fields with the fields the parser reads given.
std::string PZeile(const std::string& art, const std::string& wert, const std::string& skalierung,
                   const std::string& format, const std::string& index, const std::string& sub) {
    // Fields are tab-separated and the line ends in a carriage return. Counting from 0, the value
    // is field 3, the scale field 9, the data format field 10, the index field 11 and the subindex
    // field 12, in the order of the template's H99 line. The other fields hold fixed fillers.
    return art + T + "G01" + T + "NAME" + T + wert + T + "mA" + T + "0" + T + "0" + T + "65535" + T + "0" + T +
           skalierung + T + format + T + index + T + sub + CR;
}

std::string Kopf(int typ, const std::string& datum = "06:04:25-13:01:21") {
    // H01 carries the drive type in its third field, which the parser compares with the axis, and
    // H03 carries the date that ends up in the axis record.
    return "H01" + T + "Nummer Achstype" + T + std::to_string(typ) + CR + "H02" + T + "Name Achstype" + T + "X" + CR +
           "H03" + T + "Bearbeitungsdatum" + T + datum + CR;
}

class AntriebsDateien : public ProgrammSpeicherTest {
protected:
    void SetUp() override {
        // The base setup runs first so the store exists before the axes are reset.
        ProgrammSpeicherTest::SetUp();
        // The cast to void* lets memset overwrite records that hold atomic members such as
        // bAntriebsDateiGeladen.
        for (AchsData& a : atA) std::memset(static_cast<void*>(&a), 0, sizeof a);
        FehlerZustandLoeschen();
        // A configured axis count of 0 means reinitialisation only sees axes that a test
        // configures itself.
        Speichere(Systemkonfiguration.lAnzahlAchsen, 0);
    }
    void TearDown() override {
        // The same reset runs after the test, so no drive type or file name leaks into the next
        // fixture.
        for (AchsData& a : atA) std::memset(static_cast<void*>(&a), 0, sizeof a);
        FehlerZustandLoeschen();
        Speichere(Systemkonfiguration.lAnzahlAchsen, 0);
        ProgrammSpeicherTest::TearDown();
    }

    // The entries of a row's code, the end entry included.
    static std::vector<tSDOListenEintrag> Eintraege(int32_t zeile) {
        const tTVXProgramm& z = TVXProgramme[zeile];
        std::vector<tSDOListenEintrag> e;
        // The list runs from pCodeA to pCodeE in 16-byte steps, so the end entry is included and
        // an empty range gives no entries. For example, 22 entries make pCodeE = pCodeA + 352, and
        // the loop reads offsets 0 to 336.
        for (uint32_t o = z.pCodeA; o + 16 <= z.pCodeE; o += 16) e.push_back(SdoListenEintragLesen(ProgrammSpeicherAdresse(o)));
        return e;
    }

    static void DateiFelder(AchsData& a, const char* name, const char* datum, uint8_t geladen) {
        // Zeroing first leaves every byte after the copied terminator at 0. The strings passed
        // must fit the fields.
        std::memset(a.acAntriebsDateiName, 0, sizeof a.acAntriebsDateiName);
        std::memset(a.acAntriebsDateiDatum, 0, sizeof a.acAntriebsDateiDatum);
        std::memset(a.acAntriebsDateiDatumAlt, 0, sizeof a.acAntriebsDateiDatumAlt);
        std::strcpy(a.acAntriebsDateiName, name);
        std::strcpy(a.acAntriebsDateiDatum, datum);
        // Current and old date are set alike, so a test can tell whether either of them was
        // cleared.
        std::strcpy(a.acAntriebsDateiDatumAlt, datum);
        a.bAntriebsDateiGeladen = geladen;
    }

    static void ErwarteGeloescht(const AchsData& a) {
        // The cleared state is an empty name, both dates reset to zeros and the loaded flag at 0.
        EXPECT_STREQ(a.acAntriebsDateiName, "");
        EXPECT_STREQ(a.acAntriebsDateiDatum, "00:00:00-00:00:00");
        EXPECT_STREQ(a.acAntriebsDateiDatumAlt, "00:00:00-00:00:00");
        EXPECT_EQ(a.bAntriebsDateiGeladen.load(), 0);
    }

    static std::string Vorlage() {
        // With a null buffer the call only returns the size needed. That size includes the
        // trailing NUL, which the template test checks at the end.
        const size_t n = SchreibeAntriebsParameterDatei(nullptr, 0, 16);
        std::string s(n, '?');
        // The second call must fill exactly the size it reported.
        EXPECT_EQ(SchreibeAntriebsParameterDatei(s.data(), s.size(), 16), n);
        return s;
    }
};

// ---- the template --------------------------------------------------------------------------------------

TEST_F(AntriebsDateien, TemplateOfTypeSixteenHasItsLinesAndNoNegativeLimits) {
    const std::string v = Vorlage();
    ASSERT_FALSE(v.empty());
    EXPECT_EQ(v.back(), '\0');
    // The only NUL is the final one, so the text is one C string.
    EXPECT_EQ(v.find('\0'), v.size() - 1);
    EXPECT_EQ(v.rfind("H01\tNummer Achstype\t16\r", 0), 0u);
    std::vector<std::string> zeilen;
    // The text is split at each carriage return. The piece after the last one, the lone NUL, is
    // not taken as a line.
    for (size_t a = 0, e; (e = v.find('\r', a)) != std::string::npos; a = e + 1) zeilen.push_back(v.substr(a, e - a));
    // There are 8 header lines and 21 P lines, so the 29 lines match lZeilen of a stored standard
    // file.
    ASSERT_EQ(zeilen.size(), 8u + 21u);
    EXPECT_EQ(zeilen[2], "H03\tBearbeitungsdatum\t06:04:25-13:01:21");
    EXPECT_EQ(zeilen[7],
              "H99\tP01\tName\tWert\tEinheit\tQORParameterNr\tMinWert\tMaxWert\tDefaultWert\tSkalierungsFaktor\t"
              "DatenFormat\tIndex\tSubIndex");
    EXPECT_EQ(zeilen[8], "P01\tG01\tDEV_DinEnable\t0\t-\t1\t0\t307\t0\t1\t0\t3050\t00");
    // 16#96A is a hexadecimal value; the parser turns it into 2410.
    EXPECT_EQ(zeilen[12], "P01\tG02\tSVEL_Feedback\t16#96A\t-\t0\t0\t16#96A\t0\t1\t0\t3550\t00");
    EXPECT_EQ(zeilen[28], "P01\tG04\tPOS_FollowingErrorTimeDyn\t200\tms\t0\t0\t65535\t65535\t1\t0\t3733\t01");
    // No limit in the template is written as a negative number.
    EXPECT_EQ(v.find("-307"), std::string::npos);
    // Other drive types have no template; a short buffer gets nothing.
    EXPECT_EQ(SchreibeAntriebsParameterDatei(nullptr, 0, 11), 0u);
    std::string kurz(v.size() - 1, 'x');
    // A buffer one byte short of the full size gets 0 back, and the next check shows that not a
    // single byte of it was written.
    EXPECT_EQ(SchreibeAntriebsParameterDatei(kurz.data(), kurz.size(), 16), 0u);
    EXPECT_EQ(kurz, std::string(v.size() - 1, 'x'));
}

// ---- parsing through registration -------------------------------------------------------------------

TEST_F(AntriebsDateien, StandardTextParsesIntoItsEntriesAndTheEndEntry) {
    // The name STANDARD_A03 ends in 03, which selects atA[2].
    atA[2].lAntriebstyp = 16;
    std::string v = Vorlage();
    // The trailing NUL is removed so only the lines are registered.
    v.pop_back();
    ASSERT_EQ(Anmelden("STANDARD_A03", "ZDR", v), 0);
    const tTVXProgramm& z = TVXProgramme[0];
    EXPECT_EQ(z.bCode, 1);
    // The code list starts right after the text.
    EXPECT_EQ(z.pCodeA, z.pAsciiE + 1);
    // 21 P lines plus the end entry give 22 entries of 16 bytes.
    EXPECT_EQ(z.pCodeE, z.pCodeA + 22 * 16);
    EXPECT_EQ(z.wCodePruefsumme, ProgrammCodePruefsumme(0));
    const auto e = Eintraege(0);
    ASSERT_EQ(e.size(), 22u);
    struct {
        int i;
        uint16_t index;
        uint8_t sub;
        uint32_t wert;
    } const stichproben[] = {
        {0, 0x3050, 0, 0},      {3, 0x3057, 0, 0},     {4, 0x3550, 0, 2410},  {5, 0x3963, 0, 500},
        {11, 0x3224, 1, 10000}, {13, 0x3224, 3, 1000}, {14, 0x373A, 0, 500},  {16, 0x373B, 1, 1000},
        {20, 0x3733, 1, 200},
    };
    for (const auto& s : stichproben) {
        SCOPED_TRACE(s.i);
        EXPECT_EQ(e[s.i].wIndex, s.index);
        EXPECT_EQ(e[s.i].cSubIndex, s.sub);
        EXPECT_EQ(e[s.i].lWert, s.wert);
        EXPECT_EQ(e[s.i].cLaenge, 0);  // data format 0
        EXPECT_EQ(e[s.i].cFormat, 0);
    }
    // The end entry, byte for byte, and the store's 0 word behind it.
    const uint8_t ende[16] = {0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0};
    // The end entry has index, subindex and value at 0 and only its length byte at offset 8 set to
    // 4. The two bytes behind the list are 0 as well.
    EXPECT_EQ(std::memcmp(ProgrammSpeicherAdresse(z.pCodeE - 16), ende, 16), 0);
    EXPECT_EQ(ProgrammSpeicherAdresse(z.pCodeE)[0], 0);
    EXPECT_EQ(ProgrammSpeicherAdresse(z.pCodeE)[1], 0);
    // The SVEL_Feedback entry byte for byte.
    const uint8_t svel[16] = {0x50, 0x35, 0, 0, 0x6A, 0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(ProgrammSpeicherAdresse(z.pCodeA + 4 * 16), svel, 16), 0);
    // The axis keeps name and date of its file.
    EXPECT_STREQ(atA[2].acAntriebsDateiName, "STANDARD_A03");
    EXPECT_STREQ(atA[2].acAntriebsDateiDatum, "06:04:25-13:01:21");
    // A successful parse stores the file's name and H03 date in the axis and sets the loaded flag.
    EXPECT_EQ(atA[2].bAntriebsDateiGeladen.load(), 1);
    // A following program starts behind the list.
    ASSERT_EQ(Anmelden("TEXT", "ZTX", "A\r"), 0);
    // A later program is placed behind the code list, and the list keeps all its entries.
    EXPECT_GT(TVXProgramme[1].pAsciiA, z.pCodeE);
    EXPECT_EQ(Eintraege(0).size(), 22u);
}

// For P01 the stored value is the value divided by the scale. For example 2.5 / 0.5 = 5, 7 / 2 = 3
// with truncation, and 99999 / 0.00001 is clamped to INT32_MAX. For P02 the value is stored as an
// integer, and the scale field's number goes into the format byte.
TEST_F(AntriebsDateien, ValuesByScaleInSinglePrecision) {
    struct {
        const char* art;
        const char* wert;
        const char* skalierung;
        uint32_t erwartet;
        uint8_t format;
    } const faelle[] = {
        {"P01", "2.5", "0.5", 5, 0},
        {"P01", "16#96A", "1", 2410, 0},
        {"P01", "16#96A", "1.0", 2410, 0},
        {"P01", "4.1", "0.001", 4099, 0},  // single precision, truncated
        {"P01", "100", "0", 100, 0},       // scale 0 reads the value as an integer
        {"P01", "2#101", "0", 5, 0},
        {"P01", "-2.5", "0.5", static_cast<uint32_t>(-5), 0},
        {"P01", "7", "2", 3, 0},
        {"P01", "1.9", "1", 1, 0},          // the integer reader stops at the point
        {"P01", "99999", "0.00001", static_cast<uint32_t>(INT32_MAX), 0},
        {"P01", "-99999", "0.00001", static_cast<uint32_t>(INT32_MIN), 0},
        {"P02", "16#FF", "3", 255, 3},      // P02: the value as integer, byte 9 from the scale field
        {"P02", "-1", "0", 0xFFFFFFFFu, 0},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(std::string(f.art) + " " + f.wert + " / " + f.skalierung);
        // The store is reset for each case so every file lands in row 0, and Eintraege(0) reads
        // that row.
        SpeicherZuruecksetzen();
        atA[0].lAntriebstyp = 16;
        // ACHSE01 selects atA[0], whose type matches H01.
        ASSERT_EQ(Anmelden("ACHSE01", "ZDR", Kopf(16) + PZeile(f.art, f.wert, f.skalierung, "4", "373B", "01")), 0);
        const auto e = Eintraege(0);
        ASSERT_EQ(e.size(), 2u);
        EXPECT_EQ(e[0].wIndex, 0x373B);
        EXPECT_EQ(e[0].cSubIndex, 1);
        EXPECT_EQ(e[0].lWert, f.erwartet);
        // Data format 4 from the line becomes the length byte, while format stays at 0 except for
        // P02.
        EXPECT_EQ(e[0].cLaenge, 4);
        EXPECT_EQ(e[0].cFormat, f.format);
        EXPECT_EQ(e[0].cReserviert3, 0);
        for (uint8_t b : e[0].acReserviert) EXPECT_EQ(b, 0);
    }
}

TEST_F(AntriebsDateien, TheAxisComesFromTheLastTwoCharactersOfTheName) {
    atA[6].lAntriebstyp = 16;
    atA[15].lAntriebstyp = 16;
    // The two digits 07 give atA[6], and A16 gives atA[15]. An axis number counts from 1 and its
    // record index from 0.
    ASSERT_EQ(Anmelden("MOTOR07", "ZDR", Kopf(16)), 0);
    EXPECT_STREQ(atA[6].acAntriebsDateiName, "MOTOR07");
    EXPECT_EQ(atA[6].bAntriebsDateiGeladen.load(), 1);
    ASSERT_EQ(Anmelden("A16", "ZDR", Kopf(16, "07:01:01-00:00:00")), 0);
    EXPECT_STREQ(atA[15].acAntriebsDateiName, "A16");
    EXPECT_STREQ(atA[15].acAntriebsDateiDatum, "07:01:01-00:00:00");
}

TEST_F(AntriebsDateien, NamesNotEndingInAnAxisNumberAreRefused) {
    for (AchsData& a : atA) {
        a.lAntriebstyp = 16;
        // Every axis gets an old file, so any write by a refused registration would show up in the
        // checks below.
        DateiFelder(a, "ALT", "01:01:01-01:01:01", 1);
    }
    // One row registered in advance lets the count prove that no row was added.
    ASSERT_EQ(Anmelden("ERSTES", "ZTX", "X\r"), 0);
    // 00 and 17 lie outside 01 to 16, and the other names do not end in two digits.
    for (const char* name : {"MOTOR00", "MOTOR17", "MOTOR99", "MOTORX1", "MOTOR1X", "MOTOR-1", "MOTOR_7", "A", "7"}) {
        SCOPED_TRACE(name);
        // A name that selects no axis is refused with the drive-type error.
        EXPECT_EQ(Anmelden(name, "ZDR", Kopf(16) + PZeile("P01", "1", "1", "4", "3050", "00")), APD_ACHSTYP_UNGLEICH);
        EXPECT_EQ(lAnzahlProgramme.load(), 1);
        EXPECT_EQ(SucheProgrammIndex(name), -1);
    }
    // A refusal by name clears no axis, unlike the refusals of faulty content.
    for (const AchsData& a : atA) {
        EXPECT_STREQ(a.acAntriebsDateiName, "ALT");
        EXPECT_STREQ(a.acAntriebsDateiDatum, "01:01:01-01:01:01");
        EXPECT_EQ(a.bAntriebsDateiGeladen.load(), 1);
    }
    EXPECT_TRUE(WaechterUnberuehrt());
}

TEST_F(AntriebsDateien, FaultyFilesAreRefusedTheirRowRemovedAndTheAxisCleared) {
    const std::string gut = PZeile("P01", "1", "1", "4", "3050", "00");
    std::string zwoelfFelder = gut;
    // Cutting at the last tab drops the subindex field, so the line has 12 fields.
    zwoelfFelder.erase(zwoelfFelder.rfind('\t'));  // the line ends after the 12th field
    zwoelfFelder += CR;
    struct {
        const char* name;
        std::string text;
        int32_t erwartet;
    } const faelle[] = {
        {"other drive type", Kopf(11) + gut, APD_ACHSTYP_UNGLEICH},
        {"drive type after the parameters", gut + Kopf(12), APD_ACHSTYP_UNGLEICH},
        {"H03 with two fields", "H01\tN\t16\rH03\tBearbeitungsdatum\r" + gut, APD_DATUM_FEHLERHAFT},
        {"H03 with one field", "H03\r", APD_DATUM_FEHLERHAFT},
        {"twelve fields", Kopf(16) + gut + zwoelfFelder, APD_ZEILE_FEHLERHAFT},
        {"P02 with one field", Kopf(16) + "P02\r", APD_ZEILE_FEHLERHAFT},
        {"value of 15 characters", Kopf(16) + PZeile("P01", "123456789012345", "1", "4", "3050", "00"),
         APD_ZEILE_FEHLERHAFT},
        {"subindex of 5 characters", Kopf(16) + PZeile("P01", "1", "1", "4", "3050", "00001"), APD_ZEILE_FEHLERHAFT},
        {"format of 3 characters", Kopf(16) + PZeile("P01", "1", "1", "004", "3050", "00"), APD_ZEILE_FEHLERHAFT},
        {"a fourteenth field that makes the last one too long",
         Kopf(16) + PZeile("P01", "1", "1", "4", "3050", "00\tXY"), APD_ZEILE_FEHLERHAFT},
    };
    // Row 0 exists before each case, so the count and its text prove that a refused file is
    // removed without touching the rows before it.
    ASSERT_EQ(Anmelden("VORHER", "ZTX", "TEXT\r"), 0);
    const std::string vorher = Text(0);
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        atA[4].lAntriebstyp = 16;
        // The old fields are set again for each case, because each refusal clears them.
        DateiFelder(atA[4], "ALT05", "01:01:01-01:01:01", 1);
        // DATEI05 selects atA[4].
        EXPECT_EQ(Anmelden("DATEI05", "ZDR", f.text), f.erwartet);
        EXPECT_EQ(lAnzahlProgramme.load(), 1);
        EXPECT_EQ(SucheProgrammIndex("DATEI05"), -1);
        EXPECT_EQ(Text(0), vorher);
        ErwarteGeloescht(atA[4]);
    }
}

TEST_F(AntriebsDateien, EntriesBeforeAFaultyLineStayFollowedByTheEndEntry) {
    atA[0].lAntriebstyp = 16;
    const std::string text = Kopf(16) + PZeile("P01", "11", "1", "4", "3050", "00") +
                             PZeile("P02", "22", "1", "2", "3051", "00") + "P01\tkaputt\r" +
                             PZeile("P01", "33", "1", "4", "3052", "00");
    // Registered as text, then parsed directly, so the row stays to look at.
    ASSERT_EQ(Anmelden("LISTE01", "ZTX", text), 0);
    // Axis -1 is accepted here, and the name LISTE01 leads to atA[0], which ends up cleared. The
    // faulty third P line stops the parse, so the fourth line adds nothing.
    EXPECT_EQ(LeseAntriebsParameterDatei(-1, 0), APD_ZEILE_FEHLERHAFT);
    const auto e = Eintraege(0);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].lWert, 11u);
    EXPECT_EQ(e[1].lWert, 22u);
    // The P02 line has data format 2 and scale 1, which give length 2 and format byte 1.
    EXPECT_EQ(e[1].cLaenge, 2);
    EXPECT_EQ(e[1].cFormat, 1);
    // The list is closed by the end entry even after a failure, and the code checksum covers the
    // cut list.
    EXPECT_EQ(e[2].wIndex, 0);
    EXPECT_EQ(e[2].lWert, 0u);
    EXPECT_EQ(e[2].cLaenge, 4);
    EXPECT_EQ(TVXProgramme[0].wCodePruefsumme, ProgrammCodePruefsumme(0));
    ErwarteGeloescht(atA[0]);
}

TEST_F(AntriebsDateien, ATextWithoutH01LeavesTheAxisFieldsAsTheyWere) {
    atA[1].lAntriebstyp = 16;
    DateiFelder(atA[1], "ALT02", "01:01:01-01:01:01", 1);
    // This text has no H01 line, so no type is compared. The P line is still parsed, while the
    // axis fields keep their old values.
    const std::string text = "H03\tDatum\t09:09:09-09:09:09\r" + PZeile("P01", "5", "1", "4", "3050", "00");
    ASSERT_EQ(Anmelden("OHNEKOPF02", "ZDR", text), 0);
    EXPECT_EQ(Eintraege(0).size(), 2u);
    EXPECT_STREQ(atA[1].acAntriebsDateiName, "ALT02");
    EXPECT_STREQ(atA[1].acAntriebsDateiDatum, "01:01:01-01:01:01");
    EXPECT_EQ(atA[1].bAntriebsDateiGeladen.load(), 1);
}

TEST_F(AntriebsDateien, ALongDateIsCutToTwentyOneCharacters) {
    atA[0].lAntriebstyp = 16;
    // The field is filled with Q, so any write into it would be seen.
    std::memset(atA[0].acAntriebsDateiDatumAlt, 'Q', sizeof atA[0].acAntriebsDateiDatumAlt);
    ASSERT_EQ(Anmelden("LANG01", "ZDR", Kopf(16, "06:04:25-13:01:21-ABCDEFGHIJKLMNOPQRSTUVWXYZ")), 0);
    // The 44-character date is stored as its first 21 characters.
    EXPECT_STREQ(atA[0].acAntriebsDateiDatum, "06:04:25-13:01:21-ABC");
    // The field behind it is untouched.
    EXPECT_EQ(atA[0].acAntriebsDateiDatumAlt[0], 'Q');
}

TEST_F(AntriebsDateien, OnlyTheFirstThreeCharactersMakeALineKind) {
    atA[0].lAntriebstyp = 16;
    // H10, lowercase h01, a line starting with a space, an empty line and P03 all make no entry.
    // Lowercase h01 carries type 11 and is still not refused, so it is not read as a header.
    const std::string text = Kopf(16) + "H10\tG01\tGeraet\tDevice\r" + "h01\tx\t11\r" + " P01\tx\r" + "\r" +
                             "P03\tx\r" + PZeile("P01", "1", "1", "4", "3050", "00");
    ASSERT_EQ(Anmelden("ARTEN01", "ZDR", text), 0);
    EXPECT_EQ(Eintraege(0).size(), 2u);
}

TEST_F(AntriebsDateien, AListThatWouldRunPastProgramMemoryIsRefused) {
    atA[0].lAntriebstyp = 16;
    std::string text = Kopf(16);
    // Each line has empty name fields and value i, so entry i must hold i.
    for (int i = 0; i < 40; ++i) text += "P01\t\t\t" + std::to_string(i) + "\t\t\t\t\t\t1\t4\t3050\t00\r";
    // Room for the text, the store's reserve and only a few entries.
    const uint32_t groesse = static_cast<uint32_t>(text.size()) + 8 + PROGRAMMSPEICHER_RESERVE + 3 * 16 + 20;
    SpeicherAnlegen(groesse);
    // Registration refuses a list that does not fit and leaves no row and no axis file.
    EXPECT_EQ(Anmelden("VOLL01", "ZDR", text), PROGRAMM_SPEICHER_VOLL);
    EXPECT_EQ(lAnzahlProgramme.load(), 0);
    EXPECT_TRUE(WaechterUnberuehrt());
    ErwarteGeloescht(atA[0]);

    // Parsed directly: the list is cut where the room ends and still ends with its end entry.
    ASSERT_EQ(Anmelden("VOLL01", "ZTX", text), 0);
    // A direct parse keeps the entries that fit, ends the list with the end entry and stays clear
    // of the reserve.
    EXPECT_EQ(LeseAntriebsParameterDatei(0, 0), PROGRAMM_SPEICHER_VOLL);
    const tTVXProgramm& z = TVXProgramme[0];
    EXPECT_LE(z.pCodeE + 4, groesse - PROGRAMMSPEICHER_RESERVE);
    const auto e = Eintraege(0);
    ASSERT_GE(e.size(), 1u);
    EXPECT_LT(e.size(), 41u);
    EXPECT_EQ(e.back().wIndex, 0);
    EXPECT_EQ(e.back().cLaenge, 4);
    for (size_t i = 0; i + 1 < e.size(); ++i) EXPECT_EQ(e[i].lWert, i);
    EXPECT_TRUE(WaechterUnberuehrt());
}

TEST_F(AntriebsDateien, AnAxisIndexOutsideTheRecordsOrARowOutsideTheDirectoryIsRefused) {
    ASSERT_EQ(Anmelden("TEXT01", "ZTX", Kopf(16)), 0);
    // Axis 16 and axis -2 lie outside the 16 records. Row 1 and row -1 lie outside a directory of
    // one row. None of these calls parses row 0.
    EXPECT_EQ(LeseAntriebsParameterDatei(16, 0), APD_ACHSTYP_UNGLEICH);
    EXPECT_EQ(LeseAntriebsParameterDatei(-2, 0), APD_ACHSTYP_UNGLEICH);
    EXPECT_EQ(LeseAntriebsParameterDatei(0, 1), PROGRAMM_NICHT_VORHANDEN);
    EXPECT_EQ(LeseAntriebsParameterDatei(0, -1), PROGRAMM_NICHT_VORHANDEN);
    EXPECT_EQ(TVXProgramme[0].bCode, 0);
}

// ---- the standard file --------------------------------------------------------------------------------

TEST_F(AntriebsDateien, StandardFileIsAppendedParsedAndWritten) {
    ASSERT_EQ(Anmelden("MAIN", "ZTX", "EINS\rZWEI\r"), 0);
    ASSERT_EQ(Anmelden("ZWEITES", "ZTX", "DREI\r"), 0);
    const std::string text0 = Text(0);
    const std::string text1 = Text(1);
    // The start addresses are taken so the shift can be measured after the standard file is added.
    const uint32_t a0 = TVXProgramme[0].pAsciiA;
    const uint32_t a1 = TVXProgramme[1].pAsciiA;
    atA[2].lAntriebstyp = 16;
    ASSERT_EQ(ErzeugeStandardAntriebsDatei(atA[2]), 0);
    EXPECT_EQ(Fehlernummer.load(), 0);
    // Every program moved up by 212 bytes, its text intact.
    EXPECT_EQ(TVXProgramme[0].pAsciiA, a0 + 212);
    EXPECT_EQ(TVXProgramme[1].pAsciiA, a1 + 212);
    EXPECT_EQ(Text(0), text0);
    EXPECT_EQ(Text(1), text1);
    ASSERT_EQ(lAnzahlProgramme.load(), 3);
    const tTVXProgramm& z = TVXProgramme[2];
    EXPECT_STREQ(z.Name, "STANDARD_A03");
    EXPECT_STREQ(z.Typ, "ZDR");
    EXPECT_EQ(z.lTypIndex, static_cast<uint32_t>(PROGRAMMTYP_ZDR));
    EXPECT_EQ(z.cStatus, 0);
    EXPECT_EQ(z.bText, 1);
    EXPECT_EQ(z.bCode, 1);
    EXPECT_EQ(z.lZeilen, 29u);
    // The text ends so that the code area after it starts on a multiple of 4.
    EXPECT_EQ((z.pAsciiE + 1) % 4, 0u);
    EXPECT_EQ(z.cTextPruefsumme,
              XorPruefsumme8(ProgrammSpeicherAdresse(z.pAsciiA), ProgrammSpeicherAdresse(z.pAsciiE)));
    const std::string v = Vorlage();
    // The stored text, NUL included, equals the template byte for byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ProgrammSpeicherAdresse(z.pAsciiA)), v.size()), v);
    EXPECT_EQ(Eintraege(2).size(), 22u);
    EXPECT_EQ(SucheProgrammIndex("STANDARD_A03"), 2);
    EXPECT_STREQ(atA[2].acAntriebsDateiName, "STANDARD_A03");
    EXPECT_EQ(atA[2].bAntriebsDateiGeladen.load(), 1);
    // The program file holds the text.
    const std::string datei = Inhalt(ProgrammDatei("STANDARD_A03.ZDR"));
    // The program file matches the template without its trailing NUL.
    EXPECT_EQ(datei.substr(0, v.size() - 1), v.substr(0, v.size() - 1));
    // A later registration still finds free memory behind it.
    ASSERT_EQ(Anmelden("DANACH", "ZTX", "X\r"), 0);
    // Free memory is found after the moves, behind the new code list.
    EXPECT_GT(TVXProgramme[3].pAsciiA, z.pCodeE);
}

TEST_F(AntriebsDateien, StandardFileOfAnAxisOfAnotherTypeRaisesTheParserResult) {
    atA[0].lAntriebstyp = 11;
    // The parser's result is returned and also raised as the error number with its message text,
    // and the axis is cleared.
    EXPECT_EQ(ErzeugeStandardAntriebsDatei(atA[0]), APD_ACHSTYP_UNGLEICH);
    EXPECT_EQ(Fehlernummer.load(), APD_ACHSTYP_UNGLEICH);
    EXPECT_STREQ(Fehlermeldungstext, "APD A1 : Achstypen sind unterschiedlich");
    ErwarteGeloescht(atA[0]);
}

TEST_F(AntriebsDateien, StandardFileWithoutRoomChangesNothing) {
    // A store of 1000 bytes has no room for the template. MAIN then stays at address 0 with
    // nothing moved.
    SpeicherAnlegen(1000);
    ASSERT_EQ(Anmelden("MAIN", "ZTX", "EINS\r"), 0);
    atA[0].lAntriebstyp = 16;
    EXPECT_EQ(ErzeugeStandardAntriebsDatei(atA[0]), PROGRAMM_SPEICHER_VOLL);
    EXPECT_EQ(lAnzahlProgramme.load(), 1);
    EXPECT_EQ(TVXProgramme[0].pAsciiA, 0u);
    EXPECT_TRUE(WaechterUnberuehrt());
}

TEST_F(AntriebsDateien, ReinitialisationCreatesTheFilesOfTheConfiguredTypeSixteenAxes) {
    // Three configured axes cover atA[0] to atA[2]. Only type 16 axes among them get a file, named
    // after the axis number.
    Speichere(Systemkonfiguration.lAnzahlAchsen, 3);
    atA[0].lAntriebstyp = 16;
    atA[1].lAntriebstyp = 12;
    atA[2].lAntriebstyp = 16;
    atA[3].lAntriebstyp = 16;  // not configured
    InitAntriebsParameterDateien();
    ASSERT_EQ(lAnzahlProgramme.load(), 2);
    EXPECT_STREQ(TVXProgramme[0].Name, "STANDARD_A01");
    EXPECT_STREQ(TVXProgramme[1].Name, "STANDARD_A03");
    EXPECT_EQ(atA[0].bAntriebsDateiGeladen.load(), 1);
    EXPECT_EQ(atA[1].bAntriebsDateiGeladen.load(), 0);
    EXPECT_EQ(atA[3].bAntriebsDateiGeladen.load(), 0);
    // Both rows keep whole texts and lists after the moves.
    EXPECT_EQ(Eintraege(0).size(), 22u);
    EXPECT_EQ(Eintraege(1).size(), 22u);
    EXPECT_EQ(TVXProgramme[0].wCodePruefsumme, ProgrammCodePruefsumme(0));
    const std::string v = Vorlage();
    EXPECT_EQ(Text(0).substr(0, v.size() - 1), v.substr(0, v.size() - 1));
}

// ---- drive-file information ---------------------------------------------------------------------------

TEST_F(AntriebsDateien, DriveFileInformationOfTheStandardFile) {
    atA[0].lAntriebstyp = 16;
    ASSERT_EQ(ErzeugeStandardAntriebsDatei(atA[0]), 0);
    char antwort[128];
    size_t n = 0;
    // The axis is given by its number from 1. The reply frames 0000 and then the drive type and
    // file date between control bytes, followed by a NUL.
    ASSERT_EQ(SendeAntriebsDateiInfo(1, antwort, sizeof antwort, &n), 0);
    const std::string erwartet = std::string("\x01") + "0000\x02" "16;06:04:25-13:01:21\x03";
    EXPECT_EQ(std::string(antwort, n), erwartet);
    EXPECT_EQ(antwort[n], '\0');
    // Axis 2 has no file and gets 21. Axes 0 and 17 lie outside 1 to 16, get 32 and a length of 0.
    EXPECT_EQ(SendeAntriebsDateiInfo(2, antwort, sizeof antwort, &n), 21);
    EXPECT_EQ(SendeAntriebsDateiInfo(0, antwort, sizeof antwort, &n), 32);
    EXPECT_EQ(SendeAntriebsDateiInfo(17, antwort, sizeof antwort, &n), 32);
    EXPECT_EQ(n, 0u);
    // A short buffer is cut, never overrun.
    char kurz[8];
    std::memset(kurz, 'x', sizeof kurz);
    // A buffer of 6 takes 5 characters and the NUL, and the byte beyond it stays x.
    ASSERT_EQ(SendeAntriebsDateiInfo(1, kurz, 6, &n), 0);
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(kurz[5], '\0');
    EXPECT_EQ(kurz[6], 'x');
}

// ---- helpers --------------------------------------------------------------------------------------------

TEST_F(AntriebsDateien, LineHelpers) {
    // The text is 26 bytes and holds an embedded NUL, so the length is given explicitly.
    const std::string text("H01\tA\t16#10\rH03\tB\r\rP01\0P02", 26);
    const char* a = text.data();
    const char* e = a + text.size();
    const char* z2 = NaechsteZDRZeile(a, e);
    // The first line, with its carriage return, is 12 bytes long.
    EXPECT_EQ(z2, a + 12);
    // The type field 16#10 is read as hexadecimal, giving 16.
    EXPECT_EQ(LeseZDRAchstyp(a, e), 16);
    char datum[ACHS_DATEI_TEXT_GROESSE];
    // The H03 line here has only two fields, the shape that registration refuses as a faulty date,
    // and the read gives 1.
    EXPECT_EQ(LeseZDRDatum(z2, e, datum), 1);
    const char* z3 = NaechsteZDRZeile(z2, e);
    // z3 is the empty line, so the next line starts one byte further on.
    EXPECT_EQ(NaechsteZDRZeile(z3, e), z3 + 1);
    const char* z4 = NaechsteZDRZeile(z3, e);
    // z4 points at P01, and the scan ends at the NUL after its 3 characters.
    EXPECT_EQ(NaechsteZDRZeile(z4, e), z4 + 3);  // stops at the NUL
    tZDRFelder f;
    const std::string p = PZeile("P02", "-12", "7", "2", "1A2b", "ff");
    // A well-formed line gives 0 and its 13 fields as strings in acFeld.
    ASSERT_EQ(PruefeZDRZeile(p.data(), p.data() + p.size(), f), 0);
    EXPECT_STREQ(f.acFeld[0], "P02");
    EXPECT_STREQ(f.acFeld[3], "-12");
    EXPECT_STREQ(f.acFeld[12], "ff");
    // Field lengths at their limits are fine, one more is not.
    const std::string name46(46, 'N');
    std::string q = "P01\tG01\t" + name46 + "\t1\t\t\t\t\t\t1\t4\t3050\t0000\r";
    // A name of 46 characters and a subindex of 4 characters are accepted.
    EXPECT_EQ(PruefeZDRZeile(q.data(), q.data() + q.size(), f), 0);
    q = "P01\tG01\t" + name46 + "N\t1\t\t\t\t\t\t1\t4\t3050\t00\r";
    // A name of 47 characters makes the line fail with 1.
    EXPECT_EQ(PruefeZDRZeile(q.data(), q.data() + q.size(), f), 1);
    // A line cut by the end of the text is malformed, not read beyond.
    q = "P01\tG01\tN\t1\t\t\t\t\t\t1\t4\t30";
    // The line ends with the text after 12 fields and no carriage return, and it fails with 1.
    EXPECT_EQ(PruefeZDRZeile(q.data(), q.data() + q.size(), f), 1);
}

}  // namespace
