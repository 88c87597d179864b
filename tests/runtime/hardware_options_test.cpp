// The hardware-options file, read from a real file in a data folder.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "axes/axis_record.h"
#include "checker/checker.h"
#include "runtime/hardware_options.h"
#include "runtime/startup.h"
#include "platform/files.h"

namespace {

using namespace std::string_literals;

// SetUp copies this path into wcProduktPfad, and DateiSchreiben puts the file in the folder
// LinuxPfad makes of it. The read therefore finds the file only while wcProduktPfad still names
// this folder, which ProduktordnerFehlt changes to get the defaults.
const char* const PRODUKT = "FlashDrv\\TORVEX\\";
// Every axis record's output mask starts at this value. ErwarteDefaults expects it after a read
// too, so a read leaves a mask the file does not set as it was, while it resets the baud rate and
// the debug values.
constexpr uint32_t MASKE_START = 0x0EFF0000u;

// Each test works in a folder of its own under TVX_TEST_TMP, emptied before the test, so no file
// from another test or an earlier run is read. SetUp also points the reader at PRODUKT and puts
// non-default values into the globals that a read must overwrite.
class HardwareOptionenTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        // The parameterised suite name contains '/', which would nest the folder one level deeper,
        // so it becomes '_'.
        for (char& c : name)
            if (c == '/') c = '_';
        ordner = std::string(TVX_TEST_TMP) + "/" + name;
        std::filesystem::remove_all(ordner);
        std::filesystem::create_directories(ordner);
        DatenordnerSetzen(ordner);
        DatenordnerVorbereiten();
        std::strcpy(wcProduktPfad, PRODUKT);
        AchsenZuruecksetzen();
        // Values other than the defaults, so that the read must set them.
        CanBaudrateEinstellung = 99;
        lDebugInfoAuswahl = 99;
        lDebugInfoIndex = 99;
    }
    // Puts back the values ErwarteDefaults checks, so later tests in the same process start from
    // them and not from 99 or from a case's result.
    void TearDown() override {
        AchsenZuruecksetzen();
        CanBaudrateEinstellung = 2;
        lDebugInfoAuswahl = 0;
        lDebugInfoIndex = -1;
    }
    static void AchsenZuruecksetzen() {
        for (auto& a : atA) {
            a.bAnalogEingangZyklisch = 0;
            a.lDigitalAusgangMaske = MASKE_START;
        }
    }
    // Binary mode lets CR LF line ends and an embedded NUL reach the file byte for byte. The
    // product folder is made first because the ofstream does not create folders.
    void DateiSchreiben(const std::string& inhalt) {
        std::filesystem::create_directories(LinuxPfad(PRODUKT));
        std::ofstream f(LinuxPfad(std::string(PRODUKT) + HARDWARE_OPTIONEN_DATEI), std::ios::binary);
        f.write(inhalt.data(), static_cast<std::streamsize>(inhalt.size()));
    }
    // The state a read must leave when the file sets nothing: baud setting 2, selection 0, index
    // -1, and every axis record as AchsenZuruecksetzen left it.
    static void ErwarteDefaults() {
        EXPECT_EQ(CanBaudrateEinstellung.load(), 2u);
        EXPECT_EQ(lDebugInfoAuswahl.load(), 0u);
        EXPECT_EQ(lDebugInfoIndex.load(), -1);
        for (int a = 0; a < ANZAHL_ACHS_RECORDS; ++a) {
            EXPECT_EQ(atA[a].bAnalogEingangZyklisch.load(), 0) << a;
            EXPECT_EQ(atA[a].lDigitalAusgangMaske.load(), MASKE_START) << a;
        }
    }
    std::string ordner;
};

// One file text and the state a single read must leave. The member defaults equal what
// ErwarteDefaults checks, so a case giving only name, text and baud expects nothing else to
// change. The positional initialisers in Faelle follow this field order.
struct tFall {
    const char* name;
    std::string text;
    uint32_t baud = 2;
    uint32_t auswahl = 0;
    int32_t index = -1;
    uint32_t zyklischeAchsen = 0;  // bit a: axis record a has cyclic analogue input
    int32_t maskenAchse = -1;      // the one axis record whose mask changes
    // Compared only for the record maskenAchse names. With maskenAchse at -1, every record must
    // keep MASKE_START.
    uint32_t maske = MASKE_START;
};

// Section names count axes from 1 and the expected record from 0 (Achse3 gives 2, Achse16 gives
// 15); Achse17, Achsnummer 0 and Achsnummer 17 change nothing. 16#10 reads 16 and 2#11 reads 3,
// giving bits 15 and 2. The lower-case a of 0x0F0a0000 ends the digits at 0x0F0. A repeated baud
// section keeps the last value. The index skips a minus sign and a space (-3 gives 3, "1 2" gives
// 12) and stops at INT32_MAX. Mask and analogue headers fail with a trailing space or bare LF
// lines; the baud header does not.
const tFall Faelle[] = {
    {"Baud250K", "[CAN_BAUDRATE]\r\nCAN_BAUDRTAE_250K\r\n", 7},
    {"Baud125K", "[CAN_BAUDRATE]\r\nCAN_BAUDRTAE_125K\r\n", 1},
    {"Baud500K", "[CAN_BAUDRATE]\r\nCAN_BAUDRTAE_250K\r\n[CAN_BAUDRATE]\r\nCAN_BAUDRTAE_500K\r\n", 2},
    {"BaudMitAnhang", "[CAN_BAUDRATE] egal\r\nCAN_BAUDRTAE_250K kbit/s\r\n", 7},
    {"BaudAmTextende", "\r\n\r\n[CAN_BAUDRATE]\r\n\r\n\r\nCAN_BAUDRTAE_125K", 1},
    // After 500K the cursor stands behind it, where 125K is tested once more.
    {"Baud500KDann125K", "[CAN_BAUDRATE]\r\nCAN_BAUDRTAE_500KCAN_BAUDRTAE_125K\r\n", 1},
    {"BaudFalschGeschrieben", "[CAN_BAUDRATE]\r\nCAN_BAUDRATE_250K\r\n", 2},
    {"BaudKleinbuchstaben", "[can_baudrate]\r\nCAN_BAUDRTAE_250K\r\n", 2},
    {"BaudEingerueckt", " [CAN_BAUDRATE]\r\nCAN_BAUDRTAE_250K\r\n", 2},
    {"Kommentar", "// [CAN_BAUDRATE]\r\nCAN_BAUDRTAE_250K\r\n", 2},
    {"NurLfZeilen", "// Optionen\n\n[CAN_BAUDRATE]\nCAN_BAUDRTAE_250K\n", 7},
    {"TextEndetAmNul", "[CAN_BAUDRATE]\r\n\0CAN_BAUDRTAE_250K\r\n"s, 2},

    {"MaskeAchse3", "[kinoTAR_S2_Achse3_digital_outputs_mask]\r\nDigital_outputs_mask=0x0F000000\r\n", 2, 0, -1, 0, 2,
     0x0F000000u},
    {"MaskeAchse16", "[kinoTAR_S2_Achse16_digital_outputs_mask]\r\nDigital_outputs_mask=0x1A2B\r\n", 2, 0, -1, 0, 15,
     0x1A2Bu},
    {"MaskeAchse1", "[kinoTAR_S2_Achse1_digital_outputs_mask]\r\nDigital_outputs_mask=0x7\r\n", 2, 0, -1, 0, 0, 7u},
    {"MaskeKleineHexziffern", "[kinoTAR_S2_Achse3_digital_outputs_mask]\r\nDigital_outputs_mask=0x0F0a0000\r\n", 2, 0,
     -1, 0, 2, 0x0F0u},
    {"MaskeOhneZiffern", "[kinoTAR_S2_Achse3_digital_outputs_mask]\r\nDigital_outputs_mask=0x\r\n", 2, 0, -1, 0, 2, 0u},
    // A mask of 2^31 or more is refused by the hexadecimal reader: unchanged.
    {"MaskeZuGross", "[kinoTAR_S2_Achse3_digital_outputs_mask]\r\nDigital_outputs_mask=0x80000000\r\n", 2},
    {"MaskeNurLf", "[kinoTAR_S2_Achse3_digital_outputs_mask]\nDigital_outputs_mask=0x0F000000\n", 2},
    {"MaskeKopfMitLeerzeichen", "[kinoTAR_S2_Achse3_digital_outputs_mask] \r\nDigital_outputs_mask=0x0F000000\r\n", 2},
    {"MaskeLeerzeileNachKopf", "[kinoTAR_S2_Achse3_digital_outputs_mask]\r\n\r\nDigital_outputs_mask=0x0F000000\r\n",
     2},
    {"MaskeAchse17", "[kinoTAR_S2_Achse17_digital_outputs_mask]\r\nDigital_outputs_mask=0x0F000000\r\n", 2},

    {"AnalogAchse5", "[kinoTAR_S2_AnalogInput0_Zyklisch]\r\nAchsnummer=5\r\n", 2, 0, -1, 1u << 4},
    {"AnalogAchse16Hex", "[kinoTAR_S2_AnalogInput0_Zyklisch]\r\nAchsnummer=16#10\r\n", 2, 0, -1, 1u << 15},
    {"AnalogAchse3Binaer", "[kinoTAR_S2_AnalogInput0_Zyklisch]\r\nAchsnummer=2#11\r\n", 2, 0, -1, 1u << 2},
    {"AnalogAchse17", "[kinoTAR_S2_AnalogInput0_Zyklisch]\r\nAchsnummer=17\r\n", 2},
    {"AnalogAchse0", "[kinoTAR_S2_AnalogInput0_Zyklisch]\r\nAchsnummer=0\r\n", 2},
    {"AnalogOhneZahl", "[kinoTAR_S2_AnalogInput0_Zyklisch]\r\nAchsnummer=\r\n", 2},
    {"AnalogNurLf", "[kinoTAR_S2_AnalogInput0_Zyklisch]\nAchsnummer=5\n", 2},
    {"AnalogKopfMitLeerzeichen", "[kinoTAR_S2_AnalogInput0_Zyklisch] \r\nAchsnummer=5\r\n", 2},

    {"DebugRs232", "[WINTVX_DEBUG_INFO]\r\nWINTVX_DEBUG_INFO_RS232_COM 2\r\n", 2, 7, 2},
    {"DebugRfid", "[WINTVX_DEBUG_INFO]\r\nWINTVX_DEBUG_INFO_RFID 2\r\n", 2, 1, -1},
    {"DebugEnvelope", "[WINTVX_DEBUG_INFO]\r\nWINTVX_DEBUG_INFO_ENVELOPE\r\n", 2, 0, -1},
    {"DebugTcpl", "[WINTVX_DEBUG_INFO]\r\nWINTVX_DEBUG_INFO_TCPL_DATA=1 2\r\n", 2, 2, 12},
    {"DebugModbusClient", "[WINTVX_DEBUG_INFO]\r\nWINTVX_DEBUG_INFO_MODBUS_CLIENT\r\n", 2, 3, -1},
    {"DebugModbusServer", "[WINTVX_DEBUG_INFO]\r\nWINTVX_DEBUG_INFO_MODBUS_SERVER 5\r\n", 2, 4, -1},
    {"DebugServerClient", "[WINTVX_DEBUG_INFO]\r\nWINTVX_DEBUG_INFO_SERVER_CLIENT_MODBUS 3\r\n", 2, 5, 3},
    {"DebugFileDataMinus", "[WINTVX_DEBUG_INFO]\r\nWINTVX_DEBUG_INFO_FILE_DATA -3\r\n", 2, 6, 3},
    {"DebugKonsoleOhneZiffern", "[WINTVX_DEBUG_INFO]\r\nWINTVX_DEBUG_INFO_BEDIENKONSOLE_DATA\r\n", 2, 8, 0},
    {"DebugIndexRiesig", "[WINTVX_DEBUG_INFO]\r\nWINTVX_DEBUG_INFO_RS232_COM 99999999999999999999\r\n", 2, 7,
     INT32_MAX},
    {"DebugUnbekannt", "[WINTVX_DEBUG_INFO]\r\nWINTVX_DEBUG_INFO_GIBTSNICHT 4\r\n", 2},

    {"AllesZusammen",
     "// Hardware-Optionen der Anlage\r\n"
     "\r\n"
     "[kinoTAR_S2_AnalogInput0_Zyklisch]\r\n"
     "Achsnummer=2\r\n"
     "[kinoTAR_S2_AnalogInput0_Zyklisch]\r\n"
     "Achsnummer=7\r\n"
     "[kinoTAR_S2_Achse12_digital_outputs_mask]\r\n"
     "Digital_outputs_mask=0xABCDEF\r\n"
     "unbekannte Zeile\r\n"
     "[CAN_BAUDRATE]\r\n"
     "CAN_BAUDRTAE_125K\r\n"
     "[WINTVX_DEBUG_INFO]\r\n"
     "WINTVX_DEBUG_INFO_SERVER_CLIENT_MODBUS 1\r\n",
     1, 5, 1, (1u << 1) | (1u << 6), 11, 0xABCDEFu},
};

// Each entry of Faelle gets its own SetUp and TearDown, so the cases never see each other's
// results.
class HardwareOptionenFall : public HardwareOptionenTest, public ::testing::WithParamInterface<tFall> {};

TEST_P(HardwareOptionenFall, Datei) {
    const tFall& f = GetParam();
    DateiSchreiben(f.text);
    lKompilerFehler = 5;  // the checker's state is left as it was
    LeseHardwareOptionen();
    EXPECT_EQ(lKompilerFehler, 5);
    // Cleared at once so that the 5 does not reach later tests.
    lKompilerFehler = 0;
    EXPECT_EQ(CanBaudrateEinstellung.load(), f.baud);
    EXPECT_EQ(lDebugInfoAuswahl.load(), f.auswahl);
    EXPECT_EQ(lDebugInfoIndex.load(), f.index);
    for (int a = 0; a < ANZAHL_ACHS_RECORDS; ++a) {
        // Bit a of zyklischeAchsen gives record a's expected flag. AllesZusammen expects (1u << 1)
        // | (1u << 6), so both of its analogue sections, Achsnummer 2 and 7, take effect, whereas
        // a second baud section replaces the first.
        EXPECT_EQ(atA[a].bAnalogEingangZyklisch.load(), (f.zyklischeAchsen >> a) & 1u) << "axis record " << a;
        EXPECT_EQ(atA[a].lDigitalAusgangMaske.load(), a == f.maskenAchse ? f.maske : MASKE_START)
            << "axis record " << a;
    }
}

// The test name is the case's name, so each name in Faelle must be unique and usable as a test
// name.
INSTANTIATE_TEST_SUITE_P(Texte, HardwareOptionenFall, ::testing::ValuesIn(Faelle),
                         [](const ::testing::TestParamInfo<tFall>& i) { return std::string(i.param.name); });

// No file is written at all, and the read still ends with every default in place.
TEST_F(HardwareOptionenTest, OhneDateiGeltenDieDefaults) {
    LeseHardwareOptionen();
    ErwarteDefaults();
}

TEST_F(HardwareOptionenTest, LeereDateiLaesstDieDefaults) {
    DateiSchreiben("");
    LeseHardwareOptionen();
    ErwarteDefaults();
}

// The file exists under PRODUKT, but wcProduktPfad now names a folder without it, so the read must
// find nothing and set only the defaults.
TEST_F(HardwareOptionenTest, ProduktordnerFehlt) {
    DateiSchreiben("[CAN_BAUDRATE]\r\nCAN_BAUDRTAE_250K\r\n");
    std::strcpy(wcProduktPfad, "FlashDrv\\FEHLT\\");
    LeseHardwareOptionen();
    ErwarteDefaults();
}

// A file of 512,000 bytes or more: only the first 512,000 are read, and the
// text ends there even though no NUL follows in the file.
TEST_F(HardwareOptionenTest, GrosseDateiWirdNachDerGrenzeAbgeschnitten) {
    // kopf sets the baud early. schluss is the last text: a debug section whose number ends at the
    // final byte, with no line end after it.
    const std::string kopf = "[CAN_BAUDRATE]\r\nCAN_BAUDRTAE_250K\r\n";
    const std::string schluss = "[WINTVX_DEBUG_INFO]\r\nWINTVX_DEBUG_INFO_RS232_COM 4";
    std::string text = kopf;
    const std::string fuell = "// Fuellzeile mit Ziffern 0123456789\r\n";
    while (text.size() + fuell.size() + schluss.size() + 2 <= HARDWARE_OPTIONEN_MAX) text += fuell;
    text += std::string(HARDWARE_OPTIONEN_MAX - schluss.size() - text.size() - 2, 'x') + "\r\n";
    text += schluss;
    ASSERT_EQ(text.size(), HARDWARE_OPTIONEN_MAX);

    // Exactly 512,000 bytes: the number runs into the end of the file.
    DateiSchreiben(text);
    LeseHardwareOptionen();
    EXPECT_EQ(CanBaudrateEinstellung.load(), 7u);
    EXPECT_EQ(lDebugInfoAuswahl.load(), 7u);
    EXPECT_EQ(lDebugInfoIndex.load(), 4);

    // Larger: the digits and the section behind the limit are not read.
    DateiSchreiben(text + "56789\r\n[CAN_BAUDRATE]\r\nCAN_BAUDRTAE_125K\r\n" + std::string(100000, '7'));
    LeseHardwareOptionen();
    EXPECT_EQ(CanBaudrateEinstellung.load(), 7u);
    EXPECT_EQ(lDebugInfoAuswahl.load(), 7u);
    EXPECT_EQ(lDebugInfoIndex.load(), 4);
}

// The defaults are set again by every read; a file without the options
// concerned leaves them at their defaults.
TEST_F(HardwareOptionenTest, ZweiterLesevorgangSetztDefaults) {
    // Baud 250K and index 3 from the first file show that the second read, of a file holding only
    // a comment, resets them rather than keeping the old values.
    DateiSchreiben("[CAN_BAUDRATE]\r\nCAN_BAUDRTAE_250K\r\n[WINTVX_DEBUG_INFO]\r\nWINTVX_DEBUG_INFO_FILE_DATA 3\r\n");
    LeseHardwareOptionen();
    EXPECT_EQ(CanBaudrateEinstellung.load(), 7u);
    EXPECT_EQ(lDebugInfoIndex.load(), 3);
    DateiSchreiben("// leer\r\n");
    LeseHardwareOptionen();
    ErwarteDefaults();
}

}  // namespace
