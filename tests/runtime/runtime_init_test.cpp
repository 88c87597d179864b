/*
 * Unit tests of the runtime initialisation and the system-configuration helpers, run straight on
 * the shared globals without simulated devices. The fixture zeroes the node records, the first
 * sixteen axis records, the RFID types and the configuration block before and after every test,
 * and puts the layout variant, the storage medium and the refused-allocation switch back to fixed
 * values. InitLaufzeitdaten is checked for its watchdog reload, program memory and start values.
 * The two resets are compared byte for byte with a table of field offsets. The drive-type copy,
 * virtual axes, kept drive settings and type texts are each driven with edge inputs such as
 * oversized counts, bad indices and stored list locations.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "axes/axis_record.h"
#include "can/classification.h"
#include "can/node_record.h"
#include "core/config.h"
#include "runtime/cycle.h"
#include "core/errors.h"
#include "runtime/operating_mode.h"
#include "core/process_image.h"
#include "runtime/runtime_init.h"
#include "runtime/startup.h"
#include "devices/devices.h"

namespace {

// Clears only the node-record fields that the tests read or expect to change. Every other field of
// tMCSD keeps whatever an earlier test left in it.
void KnotenLeeren(tMCSD& k) {
    k.lType = 0;
    k.lAktionUndKommunikationStatus = 0;
    k.lAktionUndKommunikationStatusGespeichert = 0;
    k.lSDOSubStep = 0;
    k.bStarteHoleSlaveDeviceType = 0;
    k.bPruefeObSlaveDa = 0;
    k.bStarteInitialisierung = 0;
    k.lVersionsKennungAntriebsParamter = 0;
    std::memset(k.acDeviceName, 0, sizeof(k.acDeviceName));
}

// Zeroes the axis record but sets lAchsIndex to its own slot. SpeichereAchsCanEinstellungen
// chooses the stored record by that index, and a bad index falls back to record zero.
void AchseLeeren(AchsData& a, int index) {
    a.lAntriebstyp = 0;
    a.lStatus = 0;
    a.lAchsIndex = index;
    a.bCommObjListeAngelegt = 0;
    a.lAnzahlCommObj = 0;
    a.lCommObjListeOffset = 0;
    a.lCommObjWert39 = 0;
    a.lCommObjWert38 = 0;
    a.lCommObjWert822 = 0;
    a.lAP_stat_conf2_1 = 0;
    a.lAP_stat_conf2_1_V4p0a = 0;
}

// Fills the configuration block with a byte pattern that has no zero and no
// value a reset writes, so every untouched byte is recognisable.
void BlockMitMusterFuellen() {
    // Byte i gets 0x80 plus the low seven bits of i*7+3, so byte 0 is 0x83 and byte 1 is 0x8A. The
    // top bit is always set, so no byte is below 0x80. The values the resets write (0, 1, 2, 6, 7)
    // therefore never occur in the pattern, and any write of them shows.
    auto* b = reinterpret_cast<uint8_t*>(&Konfiguration);
    for (size_t i = 0; i < sizeof(Konfiguration); ++i) b[i] = static_cast<uint8_t>(0x80 | ((i * 7 + 3) & 0x7F));
}

// SetUp and TearDown clear the same globals, so a test that stops on a failed assertion leaves
// nothing behind for the next one. Both also switch the refused allocation off, so
// InitLaufzeitdaten allocates normally unless a test says otherwise.
class RuntimeInit : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests treat Systemkonfiguration and AntriebsparamterInfoData as lying inside this
        // block. They compare and address those structures through its bytes, so zeroing the block
        // zeroes both.
        std::memset(&Konfiguration, 0, sizeof(Konfiguration));
        for (auto& k : atMCSD) KnotenLeeren(k);
        for (int i = 0; i < 16; ++i) AchseLeeren(atA[i], i);
        for (auto& r : RFIDGeraetData) r.lType = 0;
        // Layout 1 is the one whose watchdog reload is 120 in the first test.
        Layoutvariante = 1;
        Speichermedium = 0;
        ProgrammSpeicherAllokationVerweigern(false);
    }
    void TearDown() override {
        ProgrammSpeicherAllokationVerweigern(false);
        Layoutvariante = 1;
        Speichermedium = 0;
        std::memset(&Konfiguration, 0, sizeof(Konfiguration));
        for (auto& k : atMCSD) KnotenLeeren(k);
        for (int i = 0; i < 16; ++i) AchseLeeren(atA[i], i);
        for (auto& r : RFIDGeraetData) r.lType = 0;
    }
};

// ---- runtime initialisation -------------------------------------------------------

TEST_F(RuntimeInit, WatchdogReloadFollowsTheLayout) {
    struct Fall {
        uint32_t layout;
        int32_t reload;
    };
    // Layout 1 gives 120, layouts 2 and 3 give 100, and the values around them, 0 and 4, fall back
    // to 120.
    for (Fall f : {Fall{1, 120}, Fall{2, 100}, Fall{3, 100}, Fall{0, 120}, Fall{4, 120}}) {
        Layoutvariante = f.layout;
        // -1 is never an expected reload, so a call that left the value unwritten fails.
        lVaduvLebenszeichenStart = -1;
        InitLaufzeitdaten();
        EXPECT_EQ(lVaduvLebenszeichenStart.load(), f.reload) << "layout " << f.layout;
    }
}

TEST_F(RuntimeInit, ProgramMemoryBySizeOfTheMedium) {
    struct Fall {
        uint16_t medium;
        bool verweigern;
        ptrdiff_t groesse;
    };
    // Medium 2 gets 4,000,000 bytes and media 1 and 0 get 2,000,000. With the allocation refused,
    // both media fall back to the same static area of 800,000 bytes.
    for (Fall f : {Fall{2, false, 4000000}, Fall{1, false, 2000000}, Fall{0, false, 2000000},
                   Fall{2, true, 800000}, Fall{1, true, 800000}}) {
        Speichermedium = f.medium;
        ProgrammSpeicherAllokationVerweigern(f.verweigern);
        InitLaufzeitdaten();
        ASSERT_NE(pProgrammSpeicherAnfang, nullptr);
        EXPECT_EQ(pProgrammSpeicherEnde - pProgrammSpeicherAnfang, f.groesse)
            << "medium " << f.medium << (f.verweigern ? " allocation refused" : "");
        // The whole range is usable and starts zeroed.
        EXPECT_EQ(pProgrammSpeicherAnfang[0], 0);
        EXPECT_EQ(pProgrammSpeicherEnde[-1], 0);
        // Marking both ends proves the whole range can be written. It also lets the next pass show
        // that its initialisation zeroes the range again. After the fourth case marks the static
        // area with 0x11 and 0x22, the fifth case, also refused, must read 0 at both ends.
        pProgrammSpeicherAnfang[0] = 0x11;
        pProgrammSpeicherEnde[-1] = 0x22;
    }
    // After a refused allocation the static area is used, and it is cleared
    // again by the next initialisation that falls back to it.
    ProgrammSpeicherAllokationVerweigern(true);
    // The fifth case marked the static area as well, so one more refused initialisation must clear
    // it again.
    InitLaufzeitdaten();
    EXPECT_EQ(pProgrammSpeicherAnfang[0], 0);
    EXPECT_EQ(pProgrammSpeicherEnde[-1], 0);
}

TEST_F(RuntimeInit, BringsTheRecordsIntoTheirStartState) {
    // Leftovers of an earlier life everywhere.
    Systemkonfiguration.lKonfigurationsVersion = 1;
    Systemkonfiguration.bStartMerker = 0;
    Systemkonfiguration.cByte5321 = 9;
    Systemkonfiguration.cByte5322 = 9;
    Systemkonfiguration.bSyncFreigabe = 1;
    Systemkonfiguration.lSystemWert22 = 4;
    Systemkonfiguration.AntriebsTypAktiv[7] = 22;
    Systemkonfiguration.lAnzahlAchsen = 5;                 // the full reset's field stays
    // The stored drive types and the process-data flag are written only by the full reset in the
    // table below, and InitLaufzeitdaten must keep them.
    Systemkonfiguration.AntriebsTypInKonfiguration[2] = 17;
    Systemkonfiguration.bCanProzessdaten = 1;
    KonfigSpeicherZaehler = 10;
    bBatterieLeer = 1;
    for (auto& w : Ausgaenge) w = 0xFFFF;
    for (auto& w : Eingaenge) w = 0xFFFF;
    for (auto& f : AusgangGeaendert) f = 1;
    Fehlernummer = 128;
    lAblaufFehlernummer = 509;
    lAblaufFehlerWert = 3;
    lFehlerAblauf = 4;
    lFehlerAchse = 2;
    std::strcpy(Fehlermeldungstext, "alt");
    std::strcpy(acAblaufFehlerText, "alt");
    std::strcpy(acFehlerProgramm, "alt");
    std::strcpy(acKompilerFehlerText, "alt");
    cAutomatikStartAnforderung = 5;
    bPcManuellAnforderung = 1;
    sEditorStartAnforderung = 1;
    sToolStartAnforderung = 1;
    bAntriebsfehlerInAchse = 1;
    bGeraeteProfilAnforderung = 1;
    std::memset(acCanServerTasten, 0x33, sizeof(acCanServerTasten));
    bCanServerTastenNeu = 1;
    bCanServerAnforderung5 = 1;
    bZNXListeGueltig = 1;
    for (auto& r : RFIDGeraetData) r.lType = 12;

    // One call must put every leftover above back to its start state.
    InitLaufzeitdaten();

    const tSystemkonfiguration& s = Systemkonfiguration;
    EXPECT_EQ(s.lKonfigurationsVersion, 62500u);
    EXPECT_EQ(s.bStartMerker, 1);
    EXPECT_EQ(s.cByte5321, 0);
    EXPECT_EQ(s.cByte5322, 0);
    // The configuration values written here match what the short-reset table writes: 7 and 2 into
    // the two words, zero into AntriebsTypAktiv and bSyncFreigabe. The three fields the table
    // leaves to the full reset keep the values set above.
    EXPECT_EQ(s.lSystemWert7, 7u);
    EXPECT_EQ(s.bSyncFreigabe, 0);
    EXPECT_EQ(s.lSystemWert22, 2u);
    EXPECT_EQ(s.AntriebsTypAktiv[7], 0u);
    EXPECT_EQ(s.lAnzahlAchsen, 5u);
    EXPECT_EQ(s.AntriebsTypInKonfiguration[2], 17u);
    EXPECT_EQ(s.bCanProzessdaten, 1);
    EXPECT_EQ(KonfigSpeicherZaehler.load(), 0);
    EXPECT_EQ(bBatterieLeer.load(), 0);
    for (int i = 0; i < ANZAHL_EA_WORTE; ++i) {
        ASSERT_EQ(Ausgaenge[i].load(), 0) << i;
        ASSERT_EQ(Eingaenge[i].load(), 0) << i;
    }
    // Only the first 128 change flags are checked.
    for (int i = 0; i < 128; ++i) ASSERT_EQ(AusgangGeaendert[i].load(), 0) << i;
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(lAblaufFehlerWert.load(), 0);
    EXPECT_EQ(lFehlerAblauf.load(), 0);
    // This error field starts at -1, not 0. The index 0 names the first axis record.
    EXPECT_EQ(lFehlerAchse.load(), -1);
    EXPECT_STREQ(Fehlermeldungstext, "");
    EXPECT_STREQ(acAblaufFehlerText, "");
    EXPECT_STREQ(acFehlerProgramm, "");
    EXPECT_STREQ(acKompilerFehlerText, "");
    EXPECT_EQ(cAutomatikStartAnforderung.load(), 0);
    EXPECT_EQ(bPcManuellAnforderung.load(), 0);
    EXPECT_EQ(sEditorStartAnforderung.load(), 0);
    EXPECT_EQ(sToolStartAnforderung.load(), 0);
    EXPECT_EQ(bAntriebsfehlerInAchse.load(), 0);
    EXPECT_EQ(bGeraeteProfilAnforderung.load(), 0);
    for (uint8_t t : acCanServerTasten) EXPECT_EQ(t, 0);
    EXPECT_EQ(bCanServerTastenNeu.load(), 0);
    EXPECT_EQ(bCanServerAnforderung5.load(), 0);
    EXPECT_EQ(bZNXListeGueltig.load(), 0);
    for (auto& r : RFIDGeraetData) EXPECT_EQ(r.lType.load(), 0u);
}

// The nine words as this file uses them: 0 the list flag, 1 the node's version key, 2 the count, 3
// the list offset, 4 to 6 the three values, 7 and 8 the two status words. InitLaufzeitdaten also
// resets the axis records, so these values can only arrive if the restore runs after that reset.
TEST_F(RuntimeInit, RestoresTheDriveSettingsAfterTheAxisRecords) {
    // The drive settings of axis 3 kept in the configuration block survive the
    // start state of the axis records.
    AntriebsparamterInfoData[3] = {{1, 0x0402, 120, 0, 44, 52, 900, 0xCAFE, 0xBEEF}};
    InitLaufzeitdaten();
    EXPECT_EQ(atA[3].bCommObjListeAngelegt, 1);
    EXPECT_EQ(atA[3].lAnzahlCommObj, 120u);
    EXPECT_EQ(atA[3].lCommObjWert822, 900u);
    EXPECT_EQ(atA[3].lAP_stat_conf2_1_V4p0a, 0xBEEFu);
    EXPECT_EQ(atMCSD[3].lVersionsKennungAntriebsParamter, 0x0402u);
}

// ---- resets of the system configuration ------------------------------------------------

// One field (or a row of equal fields) of the system configuration at its file
// offset, and the value each reset writes into it (nullopt = not touched).
struct ResetFeld {
    const char* name;
    size_t offset;
    size_t breite;    // bytes per element, little-endian
    int anzahl;       // elements
    size_t abstand;   // bytes from one element to the next
    // kurz is what LoescheSystemkonfigurationKurz writes and voll what LoescheSystemkonfiguration
    // writes. Each element of a row gets the same value.
    std::optional<uint32_t> kurz;
    std::optional<uint32_t> voll;
};

// The table is built once in a function-local static and covers every field that either reset
// writes. Node entries are 49 rows 96 bytes apart from offset 348, so the serial number of entry 2
// lies at 348+192+60=600. Full "baud code" writes 6 into four 4-byte words at 5376, 5380, 5384 and
// 5388.
const std::vector<ResetFeld>& ResetTabelle() {
    static const std::vector<ResetFeld> tabelle = [] {
        std::vector<ResetFeld> t = {
            {"word at 5316", 5316, 4, 1, 4, 7, 7},
            {"lAnzahlAchsen", 4, 4, 1, 4, std::nullopt, 0},
            {"AntriebsTypInKonfiguration", 204, 4, 16, 4, std::nullopt, 0},
            {"AntriebsTypAktiv", 284, 4, 16, 4, 0, std::nullopt},
            {"bAntriebsParameterUebertragen", 268, 1, 16, 1, 0, 0},
            {"CanIoTypInKonfiguration", 8, 4, 49, 4, std::nullopt, 0},
            {"RfidTypInKonfiguration", 5252, 4, 16, 4, std::nullopt, 0},
            {"bCanProzessdaten", 5323, 1, 1, 1, std::nullopt, 0},
            {"bSyncFreigabe", 5324, 1, 1, 1, 0, std::nullopt},
            {"port type", 5328, 4, 4, 4, std::nullopt, 0},
            {"port state", 5344, 4, 4, 4, std::nullopt, 0},
            {"port owner", 5360, 4, 4, 4, std::nullopt, 0},
            {"baud code", 5376, 4, 4, 4, std::nullopt, 6},
            {"format code", 5392, 4, 4, 4, std::nullopt, 1},
            {"handshake", 5408, 4, 4, 4, std::nullopt, 0},
            {"bAnalogEingaengeVorhanden", 5428, 1, 1, 1, 0, 0},
            {"lAnalogEingangArt", 5432, 4, 64, 4, std::nullopt, 0},
            {"bAnalogAusgaengeVorhanden", 5688, 1, 1, 1, std::nullopt, 0},
            {"lAnalogAusgangVorhanden", 5692, 4, 64, 4, std::nullopt, 0},
            {"node entry: first byte of the name", 348 + 0, 1, 49, 96, std::nullopt, 0},
            {"node entry: serial number", 348 + 60, 4, 49, 96, std::nullopt, 0},
            {"node entry: profile", 348 + 64, 2, 49, 96, std::nullopt, 0},
            {"node entry: type byte", 348 + 66, 1, 49, 96, std::nullopt, 0},
            {"node entry: product code", 348 + 68, 4, 49, 96, std::nullopt, 0},
            {"node entry: vendor ID", 348 + 72, 4, 49, 96, std::nullopt, 0},
            {"node entry: first special terminal type", 348 + 90, 2, 49, 96, std::nullopt, 0},
            {"node entry: second special terminal type", 348 + 92, 2, 49, 96, std::nullopt, 0},
            {"lAnzahlZaehlerKanaele", 5948, 4, 1, 4, std::nullopt, 0},
            {"counter channel: in use", 5952 + 0, 4, 32, 8, std::nullopt, 0},
            {"counter channel: node record", 5952 + 4, 2, 32, 8, std::nullopt, 0},
            {"counter channel: terminal", 5952 + 6, 1, 32, 8, std::nullopt, 0},
            {"word at 6208", 6208, 4, 1, 4, 2, std::nullopt},
            {"lCanIdProzessregler", 6212, 4, 1, 4, std::nullopt, 0},
            {"word at 6220", 6220, 4, 1, 4, 0, 0},
            {"word at 6224", 6224, 4, 1, 4, std::nullopt, 0},
            {"word at 6228", 6228, 4, 1, 4, std::nullopt, 0},
        };
        // The seven block counts are 2-byte words at 424, 426 and so on up to 436 in entry 0,
        // repeated in every entry. A loop adds them.
        for (int b = 0; b < 7; ++b) {
            t.push_back({"node entry: block count", 348 + 76 + 2 * static_cast<size_t>(b), 2, 49, 96, std::nullopt, 0});
        }
        return t;
    }();
    return tabelle;
}

// Runs a reset over the patterned block and compares every byte of the whole
// block with the image the table predicts.
void PruefeReset(bool voll) {
    // The pattern goes in first, so the expected image starts as the same bytes and only the
    // table's fields differ.
    BlockMitMusterFuellen();
    std::vector<uint8_t> erwartet(sizeof(Konfiguration));
    std::memcpy(erwartet.data(), &Konfiguration, sizeof(Konfiguration));
    for (const ResetFeld& f : ResetTabelle()) {
        const std::optional<uint32_t> wert = voll ? f.voll : f.kurz;
        if (!wert) continue;
        for (int e = 0; e < f.anzahl; ++e) {
            for (size_t b = 0; b < f.breite; ++b) {
                // Splits the value into little-endian bytes. Value 6 with width 4 becomes 06 00 00
                // 00 in that element.
                erwartet[f.offset + e * f.abstand + b] = static_cast<uint8_t>(*wert >> (8 * b));
            }
        }
    }

    // Only the reset under test runs. Its expected image was taken before the call.
    if (voll) {
        LoescheSystemkonfiguration();
    } else {
        LoescheSystemkonfigurationKurz();
    }

    const auto* ist = reinterpret_cast<const uint8_t*>(&Konfiguration);
    int fehler = 0;
    // Every byte of the block is compared, so a write outside the table is reported as an
    // "untouched byte". The loop stops after ten reports so one broken row cannot flood the
    // output.
    for (size_t i = 0; i < erwartet.size() && fehler < 10; ++i) {
        if (ist[i] != erwartet[i]) {
            std::string feld = "untouched byte";
            // Looks up the field that covers the failing byte for the message. A later table row
            // that covers the same byte replaces the name.
            for (const ResetFeld& f : ResetTabelle()) {
                for (int e = 0; e < f.anzahl; ++e) {
                    const size_t a = f.offset + e * f.abstand;
                    if (i >= a && i < a + f.breite) feld = f.name;
                }
            }
            ADD_FAILURE() << (voll ? "full" : "short") << " reset, offset " << i << " (" << feld << "): 0x"
                          << std::hex << int(ist[i]) << " instead of 0x" << int(erwartet[i]);
            ++fehler;
        }
    }
}

TEST_F(RuntimeInit, ShortResetWritesExactlyItsFields) { PruefeReset(false); }
TEST_F(RuntimeInit, FullResetWritesExactlyItsFields) { PruefeReset(true); }

// ---- drive types of the run --------------------------------------------------------------

TEST_F(RuntimeInit, DriveTypesCopiedOnlyForConfiguredAxes) {
    tSystemkonfiguration& s = Systemkonfiguration;
    for (int a = 0; a < 16; ++a) {
        s.AntriebsTypInKonfiguration[a] = 17 + a;
        s.AntriebsTypAktiv[a] = 99;
        s.lAchsWort5052[a] = 0x5555;
    }
    s.lWort5248 = 0x7777;
    s.lAnzahlAchsen = 3;

    // Only the first lAnzahlAchsen axes, three here, get the stored type copied and their word
    // cleared. Axes 3 to 15 keep 99 and 0x5555, and the single word is cleared.
    EXPECT_EQ(UebernehmeAntriebstypen(), 0);

    for (int a = 0; a < 16; ++a) {
        if (a < 3) {
            EXPECT_EQ(s.AntriebsTypAktiv[a], 17u + a) << a;
            EXPECT_EQ(s.lAchsWort5052[a], 0u) << a;
        } else {
            EXPECT_EQ(s.AntriebsTypAktiv[a], 99u) << a;
            EXPECT_EQ(s.lAchsWort5052[a], 0x5555u) << a;
        }
    }
    EXPECT_EQ(s.lWort5248, 0u);
}

// With 1000 axes, all 16 entries are still copied. Nothing beyond either 16-entry array may
// change.
TEST_F(RuntimeInit, AnAxisCountBeyondSixteenStaysInsideTheArrays) {
    BlockMitMusterFuellen();
    tSystemkonfiguration& s = Systemkonfiguration;
    for (int a = 0; a < 16; ++a) s.AntriebsTypInKonfiguration[a] = 20 + a;
    s.lAnzahlAchsen = 1000;
    std::vector<uint8_t> vorher(sizeof(Konfiguration));
    std::memcpy(vorher.data(), &Konfiguration, sizeof(Konfiguration));

    UebernehmeAntriebstypen();

    for (int a = 0; a < 16; ++a) EXPECT_EQ(s.AntriebsTypAktiv[a], 20u + a);
    // Nothing beyond the 16 entries of either array changed.
    const auto* ist = reinterpret_cast<const uint8_t*>(&Konfiguration);
    const size_t endeAktiv = offsetof(tSystemkonfiguration, AntriebsTypAktiv) + 64;
    const size_t endeWorte = offsetof(tSystemkonfiguration, lAchsWort5052) + 64;
    // The compared ranges run from the end of each array up to the offsets this test takes for
    // lAchsWort5052 and lWort5248. lWort5248 is cleared by the call and so is left out of the
    // check.
    EXPECT_EQ(std::memcmp(ist + endeAktiv, vorher.data() + endeAktiv, 5052 - endeAktiv), 0);
    EXPECT_EQ(std::memcmp(ist + endeWorte, vorher.data() + endeWorte, 5248 - endeWorte), 0);
}

TEST_F(RuntimeInit, LoescheAntriebstypenClearsCountAndStoredTypesOnly) {
    tSystemkonfiguration& s = Systemkonfiguration;
    s.lAnzahlAchsen = 4;
    for (int a = 0; a < 16; ++a) {
        s.AntriebsTypInKonfiguration[a] = 22;
        s.AntriebsTypAktiv[a] = 22;
    }
    // Clears the count and the stored types, while the active types keep 22.
    EXPECT_EQ(LoescheAntriebstypen(), 0);
    EXPECT_EQ(s.lAnzahlAchsen, 0u);
    for (int a = 0; a < 16; ++a) {
        EXPECT_EQ(s.AntriebsTypInKonfiguration[a], 0u);
        EXPECT_EQ(s.AntriebsTypAktiv[a], 22u);
    }
}

// ---- virtual axes ------------------------------------------------------------------------------

TEST_F(RuntimeInit, EmptyBusGivesSixteenVirtualAxes) {
    // SetUp left every node type at 0, which is the empty bus. The state fields and entries are
    // filled with leftovers that the virtual axes must overwrite.
    tSystemkonfiguration& s = Systemkonfiguration;
    for (auto& k : atMCSD) {
        k.lAktionUndKommunikationStatus = 7;
        k.lAktionUndKommunikationStatusGespeichert = 8;
        k.bStarteHoleSlaveDeviceType = 1;
        k.bPruefeObSlaveDa = 1;
        k.bStarteInitialisierung = 1;
        k.lSDOSubStep = 3;
    }
    for (auto& e : s.CanKnotenEintrag) {
        std::memset(e.acGeraeteName, 'x', sizeof(e.acGeraeteName));
        e.wGeraeteProfil = 402;
        e.cGeraeteProfilType = 2;
        e.lProduktCode = 8197;
        e.lHerstellerId = 228;
        e.lSeriennummerAntrieb = 4711;
    }

    // Gives all 16 drive slots type 15, clears their node states, names their entries and zeroes
    // the identity fields. It also writes the RFID and analog settings checked below.
    ErzeugeVirtuelleAchsen();

    EXPECT_EQ(s.lAnzahlAchsen, 16u);
    for (int a = 0; a < 16; ++a) {
        const tMCSD& k = atMCSD[a];
        EXPECT_EQ(k.lType.load(), 15) << a;
        EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), 0) << a;
        EXPECT_EQ(k.lAktionUndKommunikationStatusGespeichert.load(), 0) << a;
        EXPECT_EQ(k.bStarteHoleSlaveDeviceType.load(), 0) << a;
        EXPECT_EQ(k.bPruefeObSlaveDa.load(), 0) << a;
        EXPECT_EQ(k.bStarteInitialisierung.load(), 0) << a;
        EXPECT_EQ(k.lSDOSubStep.load(), 0) << a;
        EXPECT_EQ(s.AntriebsTypInKonfiguration[a], 15u) << a;
        EXPECT_EQ(atA[a].lAntriebstyp.load(), 15) << a;
        const tCanKnotenEintrag& e = s.CanKnotenEintrag[a];
        EXPECT_STREQ(e.acGeraeteName, "VirtuELL") << a;
        EXPECT_EQ(e.wGeraeteProfil, 0) << a;
        EXPECT_EQ(e.cGeraeteProfilType, 0) << a;
        EXPECT_EQ(e.lProduktCode, 0u) << a;
        EXPECT_EQ(e.lHerstellerId, 0u) << a;
        EXPECT_EQ(e.lSeriennummerAntrieb, 0u) << a;
    }
    // The I/O records and their entries stay as they were.
    for (int k = 16; k < ANZAHL_KNOTEN; ++k) {
        EXPECT_EQ(atMCSD[k].lType.load(), 0) << k;
        EXPECT_EQ(atMCSD[k].lAktionUndKommunikationStatus.load(), 7) << k;
        EXPECT_EQ(s.CanKnotenEintrag[k].lProduktCode, 8197u) << k;
    }
    // SetUp zeroed the RFID types, so the 12 in both the configuration and the device records
    // comes from this call. The same holds for the analog flags and the 64 channel settings.
    for (int r = 0; r < 16; ++r) {
        EXPECT_EQ(s.RfidTypInKonfiguration[r], 12u) << r;
        EXPECT_EQ(RFIDGeraetData[r].lType.load(), 12u) << r;
    }
    EXPECT_EQ(s.bAnalogEingaengeVorhanden, 1);
    EXPECT_EQ(s.bAnalogAusgaengeVorhanden, 1);
    for (int c = 0; c < 64; ++c) {
        EXPECT_EQ(s.lAnalogEingangArt[c], 2u) << c;
        EXPECT_EQ(s.lAnalogAusgangVorhanden[c], 1u) << c;
    }
}

TEST_F(RuntimeInit, AnyNodeOnTheBusPreventsVirtualAxes) {
    // Covers an I/O slot, the first drive slot and slot 48. Drive slots get type 22 and I/O slots
    // type 1. Each pass calls SetUp again because the three cases share one test.
    for (int knoten : {20, 0, 48}) {
        SetUp();
        BlockMitMusterFuellen();
        atMCSD[knoten].lType = knoten < 16 ? 22 : 1;
        std::vector<uint8_t> vorher(sizeof(Konfiguration));
        std::memcpy(vorher.data(), &Konfiguration, sizeof(Konfiguration));

        ErzeugeVirtuelleAchsen();

        // One typed node anywhere must leave the whole patterned block untouched, set no other
        // record's type, and give no axis or RFID types.
        EXPECT_EQ(std::memcmp(&Konfiguration, vorher.data(), sizeof(Konfiguration)), 0) << "node " << knoten;
        for (int k = 0; k < ANZAHL_KNOTEN; ++k) {
            if (k != knoten) {
                EXPECT_EQ(atMCSD[k].lType.load(), 0) << k;
            }
        }
        for (int a = 0; a < 16; ++a) EXPECT_EQ(atA[a].lAntriebstyp.load(), 0) << a;
        for (auto& r : RFIDGeraetData) EXPECT_EQ(r.lType.load(), 0u);
    }
}

// ---- drive settings that survive a restart --------------------------------------------------------

void EinstellungenSetzen(AchsData& a, uint32_t basis) {
    // basis offsets each value, so every axis stores a different record. Axis 2, with basis 16,
    // gets 20, 28 and 36 for the three values.
    a.bCommObjListeAngelegt = 1;
    a.lAnzahlCommObj = 448;
    a.lCommObjListeOffset = 0;
    a.lCommObjWert39 = basis + 4;
    a.lCommObjWert38 = basis + 12;
    a.lCommObjWert822 = basis + 20;
    a.lAP_stat_conf2_1 = 0x12345678 + basis;
    a.lAP_stat_conf2_1_V4p0a = 0x9ABCDEF0 + basis;
}

TEST_F(RuntimeInit, DriveSettingsKeptAndRestored) {
    for (int i = 0; i < 16; ++i) {
        EinstellungenSetzen(atA[i], 8 * i);
        atMCSD[i].lVersionsKennungAntriebsParamter = 0x300 + i;
        // Stores each axis into the slot named by its lAchsIndex, which AchseLeeren set to i.
        SpeichereAchsCanEinstellungen(&atA[i]);
    }
    // The record of axis 5 in the block, byte for byte as the file holds it.
    const auto* block = reinterpret_cast<const uint8_t*>(&Konfiguration);
    const uint8_t golden[36] = {
        0x01, 0x00, 0x00, 0x00,  0x05, 0x03, 0x00, 0x00,  0xC0, 0x01, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00,  0x2C, 0x00, 0x00, 0x00,  0x34, 0x00, 0x00, 0x00,
        0x3C, 0x00, 0x00, 0x00,  0xA0, 0x56, 0x34, 0x12,  0x18, 0xDF, 0xBC, 0x9A,
    };
    // Records lie 36 bytes apart, nine 4-byte words each, so axis 5 starts 180 bytes after the
    // first. The golden bytes pin the stored layout: a change of word order or width fails here.
    EXPECT_EQ(std::memcmp(block + 0x3E30 + 36 * 5, golden, sizeof(golden)), 0);

    // A new process: the records start empty and get the settings back.
    for (int i = 0; i < 16; ++i) {
        // AchseLeeren stands for a new process: the values are zeroed and the indices restored.
        // UebernehmeAchsCanEinstellungen then fills all 16 records back from the block.
        AchseLeeren(atA[i], i);
        atMCSD[i].lVersionsKennungAntriebsParamter = 0;
    }
    UebernehmeAchsCanEinstellungen();
    for (int i = 0; i < 16; ++i) {
        // The expected values come from the same helper and basis, so they are computed rather
        // than copied.
        AchsData erwartet;
        EinstellungenSetzen(erwartet, 8 * i);
        EXPECT_EQ(atA[i].bCommObjListeAngelegt, 1) << i;
        EXPECT_EQ(atA[i].lAnzahlCommObj, 448u) << i;
        EXPECT_EQ(atA[i].lCommObjListeOffset, 0u) << i;
        EXPECT_EQ(atA[i].lCommObjWert39, erwartet.lCommObjWert39) << i;
        EXPECT_EQ(atA[i].lCommObjWert38, erwartet.lCommObjWert38) << i;
        EXPECT_EQ(atA[i].lCommObjWert822, erwartet.lCommObjWert822) << i;
        EXPECT_EQ(atA[i].lAP_stat_conf2_1, erwartet.lAP_stat_conf2_1) << i;
        EXPECT_EQ(atA[i].lAP_stat_conf2_1_V4p0a, erwartet.lAP_stat_conf2_1_V4p0a) << i;
        EXPECT_EQ(atMCSD[i].lVersionsKennungAntriebsParamter, 0x300u + i) << i;
    }
}

TEST_F(RuntimeInit, KeepingAnAxisWithABadIndexUsesRecordZero) {
    AchsData fremd;
    EinstellungenSetzen(fremd, 100);
    fremd.lAchsIndex = 16;
    atMCSD[0].lVersionsKennungAntriebsParamter = 0x777;
    // Index 16 stores into record 0. Word 1 takes node record 0's version key, and word 4 takes
    // 100+4=104.
    SpeichereAchsCanEinstellungen(&fremd);
    EXPECT_EQ(AntriebsparamterInfoData[0].lWort[1], 0x777u);
    EXPECT_EQ(AntriebsparamterInfoData[0].lWort[4], 104u);
    fremd.lAchsIndex = -1;
    fremd.lCommObjWert39 = 8;
    // Index -1 also lands in record 0 and overwrites word 4 with 8. Records 1 to 15 stay zero.
    SpeichereAchsCanEinstellungen(&fremd);
    EXPECT_EQ(AntriebsparamterInfoData[0].lWort[4], 8u);
    for (int i = 1; i < 16; ++i) EXPECT_EQ(AntriebsparamterInfoData[i].lWort[4], 0u) << i;
    SpeichereAchsCanEinstellungen(nullptr);  // no axis: nothing happens
}

TEST_F(RuntimeInit, ListLocationsOutsideTheDataBlockAreNotRestored) {
    struct Fall {
        const char* was;
        tAntriebsparamterInfoData info;
        bool gueltig;
    };
    // The cases bracket the limits. A value at 8188 passes and one at 8189 fails. 1024 entries
    // from offset 0 pass, but the same list from offset 8 fails. Offset 8193 fails with no
    // entries, a count of 0xFFFFFFFF is rejected, and so is a value word that is out of range.
    const Fall faelle[] = {
        {"list filling the block", {{1, 7, 1024, 0, 0, 4, 8188, 5, 6}}, true},
        {"list beyond the block", {{1, 7, 1024, 8, 0, 4, 8, 5, 6}}, false},
        {"huge count", {{1, 7, 0xFFFFFFFF, 0, 0, 4, 8, 5, 6}}, false},
        {"offset beyond the block", {{1, 7, 0, 8193, 0, 4, 8, 5, 6}}, false},
        {"value beyond the block", {{1, 7, 10, 0, 8189, 4, 8, 5, 6}}, false},
        {"value pointer of a 32-bit process", {{1, 7, 10, 0, 4, 0x80123456, 8, 5, 6}}, false},
    };
    for (const Fall& f : faelle) {
        SetUp();
        AntriebsparamterInfoData[2] = f.info;
        UebernehmeAchsCanEinstellungen();
        const AchsData& a = atA[2];
        // A rejected location leaves the list flag, count, offset and values at the zeros SetUp
        // wrote.
        EXPECT_EQ(a.bCommObjListeAngelegt, f.gueltig ? 1 : 0) << f.was;
        EXPECT_EQ(a.lAnzahlCommObj, f.gueltig ? f.info.lWort[2] : 0u) << f.was;
        EXPECT_EQ(a.lCommObjListeOffset, f.gueltig ? f.info.lWort[3] : 0u) << f.was;
        EXPECT_EQ(a.lCommObjWert38, f.gueltig ? f.info.lWort[5] : 0u) << f.was;
        // The words that locate nothing are restored either way.
        EXPECT_EQ(atMCSD[2].lVersionsKennungAntriebsParamter, 7u) << f.was;
        EXPECT_EQ(a.lAP_stat_conf2_1, 5u) << f.was;
        EXPECT_EQ(a.lAP_stat_conf2_1_V4p0a, 6u) << f.was;
    }
}

// ---- drive-type texts --------------------------------------------------------------------------------

TEST_F(RuntimeInit, DriveTypeTextByStoredType) {
    // Types without a text, such as 1, 10, 13 to 15, 26 and 35 upward, give an empty string. This
    // holds even where the name table below has an entry, so the text is not taken straight from
    // that table.
    auto erwartet = [](uint32_t typ) -> std::string {
        switch (typ) {
            case 0: return "-  -  -  - Hallo--";
            case 11: return "CANopen lumoTAR-E";
            case 12: return "CANopen Skarnavel";
            case 16: return "CAN orbiDYN";
            case 17: return "CAN kinoTAR S2 102";
            case 18: return "CAN kinoTAR S2 105";
            case 19: return "CAN kinoTAR S2 302";
            case 20: return "CAN kinoTAR S2 305";
            case 21: return "CAN kinoTAR S2 310";
            case 22: return "CAN EPOS";
            case 23: return "CAN lumoTAR-B";
            case 24: return "CAN kinoTAR S2 102 FS";
            case 25: return "CAN kinoTAR S2 105 FS";
            case 27: return "CAN kinoTAR S2 302 FS";
            case 28: return "CAN kinoTAR S2 305 FS";
            case 29: return "CAN kinoTAR S2 310 FS";
            case 30: return "CAN RQ3-80";
            case 31: return "CAN RQ8-80";
            case 32: return "CAN vennaFLUX";
            case 33: return "CAN kinoTAR S2 320";
            case 34: return "CAN QJRT";
            default: return "";
        }
    };
    for (uint32_t typ : {0u, 1u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u, 19u, 20u, 21u, 22u, 23u, 24u,
                         25u, 26u, 27u, 28u, 29u, 30u, 31u, 32u, 33u, 34u, 35u, 36u, 37u, 99u, 0xFFFFFFFFu}) {
        Systemkonfiguration.AntriebsTypInKonfiguration[9] = typ;
        char text[ANTRIEBSTYP_TEXT_LAENGE];
        // Filling with 'x' means an unwritten or unterminated buffer fails the string comparison.
        std::memset(text, 'x', sizeof(text));
        EXPECT_EQ(HoleAntriebstypText(text, 9), 0);
        EXPECT_EQ(std::string(text), erwartet(typ)) << "type " << typ;
    }
    // Axis 16 and axis -1 lie outside the 16 axes and give an empty text.
    char text[ANTRIEBSTYP_TEXT_LAENGE] = "x";
    HoleAntriebstypText(text, 16);
    EXPECT_STREQ(text, "");
    HoleAntriebstypText(text, -1);
    EXPECT_STREQ(text, "");
}

TEST_F(RuntimeInit, DriveTypeNameTable) {
    EXPECT_STREQ(AntriebsTypNamen[0], "-  -  -  - Hallo--");
    EXPECT_STREQ(AntriebsTypNamen[11], "CANopen lumoTAR-E");
    EXPECT_STREQ(AntriebsTypNamen[13], "CAN ECOSTEP100 Stepper");
    EXPECT_STREQ(AntriebsTypNamen[15], "intern virtuELL");
    EXPECT_STREQ(AntriebsTypNamen[16], "CANopen orbiDYN");
    EXPECT_STREQ(AntriebsTypNamen[26], "CAN kinoTAR S2 108 FS");
    // Indices 35 and 36 share the same placeholder name.
    EXPECT_STREQ(AntriebsTypNamen[35], "nicht definiert");
    EXPECT_STREQ(AntriebsTypNamen[36], "nicht definiert");
}

TEST_F(RuntimeInit, FirstAxisText) {
    char text[ERSTE_ACHSE_TEXT_LAENGE];
    // With no stored type anywhere, the text is "----".
    HoleErsteAchseText(text);
    EXPECT_STREQ(text, "----");

    Systemkonfiguration.AntriebsTypInKonfiguration[4] = 22;
    EXPECT_EQ(HoleErsteAchseText(text), 0);
    // The axis is shown one-based, so index 4 prints as A5, followed by " : " and the type text.
    EXPECT_STREQ(text, "A5 : CAN EPOS");

    // The first axis with a stored type wins, whatever its text.
    Systemkonfiguration.AntriebsTypInKonfiguration[1] = 15;
    HoleErsteAchseText(text);
    // Axis index 1 now comes first. Type 15 has an empty text, but the axis is still chosen,
    // leaving "A2 : ".
    EXPECT_STREQ(text, "A2 : ");

    // Clears all 16 four-byte stored types at once, so only index 15 is set and it prints as A16.
    std::memset(Systemkonfiguration.AntriebsTypInKonfiguration, 0, 64);
    Systemkonfiguration.AntriebsTypInKonfiguration[15] = 25;
    HoleErsteAchseText(text);
    EXPECT_STREQ(text, "A16 : CAN kinoTAR S2 105 FS");
}

}  // namespace
