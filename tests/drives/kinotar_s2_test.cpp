// kinoTAR S2 drive module against a simulated kinoTAR S2 on node 1, on the
// simulated bus in simulation mode: identification, presence check and bus
// configuration through the axis command bytes; the identity checks, tables
// and process-data parsers through their interfaces.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "axes/axis_record.h"
#include "can/driver.h"
#include "can/node_cycle.h"
#include "can/node_record.h"
#include "can/receive.h"
#include "can/routing.h"
#include "can/supervision.h"
#include "can/transmit.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/cycle_counters.h"
#include "core/errors.h"
#include "core/history.h"
#include "core/process_image.h"
#include "drives/cia402/frame.h"
#include "drives/servo/kinotar_s2.h"
#include "drives/servo/modules.h"
#include "drives/servo/parsers.h"
#include "drives/servo/program_names.h"
#include "platform/can_chip.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "runtime/cycle.h"
#include "runtime/operating_mode.h"
#include "sim/kinotar_s2.h"
#include "support/sim_wait.h"
#include "drives/kinotar_s2_fixture.h"

namespace {

// ---- tables and checks ------------------------------------------------------------------

TEST(KinoTarS2Tabellen, ZustandsNamenUndErlaubnis) {
    // The names are compared exactly, spacing included; 100 is past the last state, so the lookup
    // gives null.
    EXPECT_STREQ(kinoTARS2_ZustandsName(0), "0 IST_IN_GRUNDSTELLUNG");
    EXPECT_STREQ(kinoTARS2_ZustandsName(12), "12 -  -  -  - Hallo-");
    EXPECT_STREQ(kinoTARS2_ZustandsName(88), "88 KINOTARS2_PRUEFE_PREOPERATIONAL_NODE");
    EXPECT_STREQ(kinoTARS2_ZustandsName(99), "99 KINOTARS2_QUICKSTOPP_WARTE_NACH_DISABLED_OB_FEHLER");
    EXPECT_EQ(kinoTARS2_ZustandsName(100), nullptr);
    // Each table entry must begin with its own index as decimal text, so a row moved or left out
    // shifts every later name and fails here.
    for (int s = 0; s < KINOTARS2_ANZAHL_ZUSTAENDE; ++s) {
        const std::string name = kinoTARS2_ZustandsNamen[s];
        EXPECT_EQ(name.substr(0, name.find(' ')), std::to_string(s)) << name;
    }
    struct Fall {
        int32_t zustand;
        uint8_t liste, wert, sdo;
    };
    // Permission kinds 0 to 2 per state: whole-list access (kind 0) is open only in 13 and 33, and
    // the out-of-range states 100 and -1 get nothing.
    const Fall faelle[] = {{0, 0, 0, 0},  {12, 0, 0, 0}, {13, 1, 1, 1}, {14, 0, 1, 1}, {29, 0, 1, 1},
                           {30, 0, 0, 1}, {33, 1, 1, 1}, {45, 0, 0, 1}, {46, 0, 1, 1}, {65, 0, 1, 1},
                           {66, 0, 0, 0}, {67, 0, 1, 1}, {68, 0, 0, 0}, {69, 0, 1, 1}, {75, 0, 0, 0},
                           {76, 0, 1, 1}, {80, 0, 0, 0}, {83, 0, 1, 1}, {84, 0, 0, 1}, {85, 0, 0, 0},
                           {86, 0, 1, 1}, {96, 0, 0, 0}, {97, 0, 1, 1}, {99, 0, 1, 1}, {100, 0, 0, 0},
                           {-1, 0, 0, 0}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.zustand);
        EXPECT_EQ(kinoTARS2_Erlaubt(f.zustand, 0), f.liste);
        EXPECT_EQ(kinoTARS2_Erlaubt(f.zustand, 1), f.wert);
        EXPECT_EQ(kinoTARS2_Erlaubt(f.zustand, 2), f.sdo);
        // Kind 3 is checked in every row and never granted.
        EXPECT_EQ(kinoTARS2_Erlaubt(f.zustand, 3), 0);
    }
}

TEST(KinoTarS2Pruefungen, ProduktcodeUndAntriebstyp) {
    tMCSD& k = atMCSD[0];
    AchsData& a = atA[0];
    // The records are globals, so the held product code and the type are saved here and restored
    // at the end.
    const uint32_t altProdukt = k.lProductcode;
    const int32_t altTyp = a.lAntriebstyp.load();
    struct Fall {
        int32_t typ;
        uint32_t gehalten;
        uint32_t gelesen;
        int nachfolger;
        int typOk;
    };
    // A read code counts as successor in the rows where it is 64 above the held one (8197 + 64 =
    // 8261, 8198 + 64 = 8262). It does not count for type 33 (8204, 8268), when it equals the held
    // code, or at +66 (8263 after 8197). The type check fails for type 24 while 8197 is held, and
    // for type 22.
    const Fall faelle[] = {
        {17, 8197, 8261, 1, 1}, {17, 8197, 8263, 0, 1}, {17, 8261, 8261, 0, 1}, {24, 8197, 8261, 1, 0},
        {24, 8261, 8261, 0, 1}, {18, 8198, 8262, 1, 1}, {19, 8201, 8265, 1, 1}, {20, 8202, 8266, 1, 1},
        {21, 8203, 8267, 1, 1}, {33, 8204, 8268, 0, 1}, {26, 8263, 8263, 0, 1}, {22, 8197, 8261, 1, 0},
    };
    for (const Fall& f : faelle) {
        // Both keys in one number: type 17 with 8197 traces as 1708197.
        SCOPED_TRACE(f.typ * 100000 + static_cast<int>(f.gehalten));
        a.lAntriebstyp = f.typ;
        k.lProductcode = f.gehalten;
        EXPECT_EQ(kinoTARS2_PruefeNachfolgeProduktcode(k, a, f.gelesen), f.nachfolger);
        EXPECT_EQ(kinoTARS2_PruefeAntriebstyp(k, a), f.typOk);
    }
    k.lProductcode = altProdukt;
    a.lAntriebstyp = altTyp;
}

TEST(KinoTarS2Pruefungen, GeberKlasse) {
    struct Fall {
        uint32_t wert;
        uint8_t klasse;
        int8_t absolut;
    };
    // lGeberTyp always keeps the raw value. 0x05010000 gives class 3 absolute but 0x0500C000 class
    // 0, and 0x01000002 class 0 next to 0x01010002's class 2, so more than the top byte decides.
    const Fall faelle[] = {
        {0x01010002, 2, 0}, {0x0101C000, 2, 1}, {0x01010022, 2, 0}, {0x01010032, 2, 0}, {0x01010042, 2, 0},
        {0x0201D000, 1, 1}, {0x0202E000, 1, 1}, {0x02014000, 1, 1}, {0x02011000, 1, 0}, {0x05010000, 3, 1},
        {0x0500C000, 0, 0}, {0x01000002, 0, 0}, {0x07010000, 0, 0},
    };
    AchsData& a = atA[0];
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.wert);
        kinoTARS2_GeberKlasseSetzen(a, f.wert);
        EXPECT_EQ(a.cGeberKlasse.load(), f.klasse);
        EXPECT_EQ(a.bAbsolutGeber.load(), f.absolut);
        EXPECT_EQ(a.lGeberTyp.load(), f.wert);
    }
    a.cGeberKlasse = 0;
    a.bAbsolutGeber = 0;
}

TEST(KinoTarS2Listen, AbbildungstabellenUndCobIds) {
    struct Fall {
        const tSDOListenEintrag* liste;
        int anzahl;
        uint8_t tpdo4Typ;   // 0x1803:2
        uint16_t tpdo4Sperre;  // 0x1803:3
        bool grenzen;
    };
    // Two short and two long tables: short table 2 ends at 0x6510 instead of 0x607D, and only
    // table 4 sets the 0x1803:2 type to 1 instead of 0xFF.
    const Fall faelle[] = {
        {kinoTARS2_PdoMapping1, KINOTARS2_ANZAHL_MAPPING_KURZ, 0xFF, 0, true},
        {kinoTARS2_PdoMapping2, KINOTARS2_ANZAHL_MAPPING_KURZ, 0xFF, 8, false},
        {kinoTARS2_PdoMapping3, KINOTARS2_ANZAHL_MAPPING_LANG, 0xFF, 8, true},
        {kinoTARS2_PdoMapping4, KINOTARS2_ANZAHL_MAPPING_LANG, 1, 0, true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.anzahl);
        // Every entry is filled (an entry with index 0 would be a short table).
        for (int i = 0; i < f.anzahl; ++i) EXPECT_NE(f.liste[i].wIndex, 0) << i;
        EXPECT_EQ(f.liste[0].wIndex, 0x1A00);
        EXPECT_EQ(f.liste[f.anzahl - 1].wIndex, f.grenzen ? 0x607D : 0x6510);
        bool typGesehen = false;
        for (int i = 0; i < f.anzahl; ++i) {
            // The entry after 0x1803:2 is read as 0x1803:3, so the tables must keep those two
            // adjacent; typGesehen fails a table that lacks 0x1803:2.
            if (f.liste[i].wIndex == 0x1803 && f.liste[i].cSubIndex == 2) {
                EXPECT_EQ(f.liste[i].lWert, f.tpdo4Typ);
                EXPECT_EQ(f.liste[i + 1].lWert, f.tpdo4Sperre);
                typGesehen = true;
            }
        }
        EXPECT_TRUE(typGesehen);
    }
    // A local node record keeps the globals untouched. With node id 5 the COB-IDs are the CANopen
    // bases plus 5 (0x185 = 0x180 + 5, 0x205 = 0x200 + 5), and entry 0 has bit 31 set on top of
    // bit 30.
    tMCSD k{};
    k.wKnotenId = 5;
    kinoTARS2_LadeCobIds(k);
    ASSERT_EQ(k.lSDOListenAnzahl, 10);
    EXPECT_EQ(k.atSDOListe[0].lWert, 0xC0000185u);
    EXPECT_EQ(k.atSDOListe[1].lWert, 0x40000185u);
    EXPECT_EQ(k.atSDOListe[7].lWert, 0x40000485u);
    EXPECT_EQ(k.atSDOListe[8].wIndex, 0x1400);
    EXPECT_EQ(k.atSDOListe[9].lWert, 0x40000205u);
    // Blocking the PDOs rewrites the list to 8 entries, with 0x1803 at index 3 followed by 0x1400.
    kinoTARS2_SperrePdos(k);
    ASSERT_EQ(k.lSDOListenAnzahl, 8);
    EXPECT_EQ(k.atSDOListe[3].wIndex, 0x1803);
    EXPECT_EQ(k.atSDOListe[4].wIndex, 0x1400);
}

// ---- parsers and sender ------------------------------------------------------------------

tCanEmpfangsTelegramm Rahmen(const std::vector<uint8_t>& daten) {
    // Copies the bytes in order and sets cLaenge to their count; callers pass at most the eight
    // data bytes of a CAN frame.
    tCanEmpfangsTelegramm t{};
    int i = 0;
    for (uint8_t b : daten) t.acDaten[i++] = b;
    t.cLaenge = static_cast<uint8_t>(i);
    return t;
}

TEST(KinoTarS2Pdo, Empfangsrahmen) {
    // Route 2 writes axis record 2 and the input words 256 + 8 to 256 + 11.
    AchsData& a = atA[2];
    // Statusword 0x2408 comes little-endian from bytes 0-1: 0x08 is the fault, and 0x04 and 0x20
    // of the high byte are target reached and following error. Byte 2 0x0B sets both limits and
    // the interlock, byte 6 is mode 1, and word 264 takes byte 2 high and byte 5 low, 0x0B5A.
    const tCanEmpfangsTelegramm tpdo1 = Rahmen({0x08, 0x24, 0x0B, 0, 0, 0x5A, 1, 0});
    kinoTARS2_TPDO1Empfangen(2, &tpdo1);
    EXPECT_EQ(a.sKVLStatus.load(), 0x2408);
    EXPECT_EQ(a.bKVLFehler.load(), 0x08);
    EXPECT_EQ(a.bKVLInPosition.load(), 0x04);
    EXPECT_EQ(a.bKVLSchleppfehler.load(), 0x20);
    EXPECT_NE(a.bKVLEndschalterNegativ.load(), 0);
    EXPECT_NE(a.bKVLEndschalterPositiv.load(), 0);
    EXPECT_NE(a.bKVLInterlock.load(), 0);
    EXPECT_EQ(a.bKVLModesOfOperation.load(), 1);
    EXPECT_EQ(Eingaenge[256 + 8].load(), 0x0B5A);

    a.cKVLSyncZaehler = 2;
    // Bytes 0-3 (18 FC FF FF) are -1000, and byte 4 0x07 sets referenced, power stage and
    // enable-possible as its bit values 1, 2 and 4. TPDO2 clears the sync counter from 2 to 0.
    // Word 265 is byte 5 high and byte 4 low, 0x1107; byte 6 goes into the low byte of word 266.
    const tCanEmpfangsTelegramm tpdo2 = Rahmen({0x18, 0xFC, 0xFF, 0xFF, 0x07, 0x11, 0x22, 0});
    kinoTARS2_TPDO2Empfangen(2, &tpdo2);
    EXPECT_EQ(a.lKVLIstPosition.load(), -1000);
    EXPECT_EQ(a.cKVLSyncZaehler.load(), 0);
    EXPECT_EQ(a.bKVLNeueIstPosition.load(), 1);
    EXPECT_EQ(a.bKVLAntriebReferenziert.load(), 1);
    EXPECT_EQ(a.bKVLEndstufeFreigegeben.load(), 2);
    EXPECT_EQ(a.bKVLReglerfreigabeMoeglich.load(), 4);
    EXPECT_EQ(Eingaenge[256 + 9].load(), 0x1107);
    EXPECT_EQ(Eingaenge[256 + 10].load() & 0xFF, 0x22);

    struct Meldung {
        uint16_t wort;
        uint8_t sperre688, sperre689;
    };
    // The code is the first two bytes with the top four bits dropped: 0xF2B0 & 0x0FFF = 0x2B0 =
    // 688, 0x72B1 gives 689, and 687 sets neither. Both locks are cleared before each frame.
    for (const Meldung& m : {Meldung{688, 1, 0}, Meldung{0xF2B0, 1, 0}, Meldung{0x72B1, 0, 1}, Meldung{687, 0, 0}}) {
        a.bSperreCode688 = 0;
        a.bSperreCode689 = 0;
        const tCanEmpfangsTelegramm tpdo3 =
            Rahmen({static_cast<uint8_t>(m.wort), static_cast<uint8_t>(m.wort >> 8), 0xA1, 0xA2, 0xA3});
        kinoTARS2_TPDO3Empfangen(2, &tpdo3);
        EXPECT_EQ(a.bSperreCode688.load(), m.sperre688) << m.wort;
        EXPECT_EQ(a.bSperreCode689.load(), m.sperre689) << m.wort;
    }
    // TPDO3 writes only the high byte of word 266 (0xA1) and keeps TPDO2's low 0x22; word 267 is
    // byte 4 high, byte 3 low.
    EXPECT_EQ(Eingaenge[256 + 10].load(), 0xA122);
    EXPECT_EQ(Eingaenge[256 + 11].load(), 0xA3A2);

    a.cKVLSyncZaehler = 2;
    // Position 0x2710 = 10000; analogue 0xFFFF reads signed as -1 and torque 0x8000 as -32768.
    // Unlike TPDO2, TPDO4 leaves the sync counter at 2.
    const tCanEmpfangsTelegramm tpdo4 = Rahmen({0x10, 0x27, 0, 0, 0xFF, 0xFF, 0x00, 0x80});
    kinoTARS2_TPDO4Empfangen(2, &tpdo4);
    EXPECT_EQ(a.lKVLIstPosition.load(), 10000);
    EXPECT_EQ(a.AnalogInput0.load(), -1);
    EXPECT_EQ(a.TorqueActualValue.load(), -32768);
    EXPECT_EQ(a.cKVLSyncZaehler.load(), 2);
    EXPECT_EQ(a.bTPDO4Empfangen.load(), 1);

    // EMCY: taken, except while the drive restarts in a parameter transfer.
    const tCanEmpfangsTelegramm emcy = Rahmen({0x11, 0x86, 0x81, 0x05});
    // In the restart state of a parameter transfer the EMCY is dropped; in 15 it is taken, with
    // code 0x8611 from bytes 0-1, register 0x81 and category 0x05.
    atMCSD[2].lAktionUndKommunikationStatus = KT_PARAMETER_MIT_RESTART;
    a.bEmergencyEmpfangen = 0;
    kinoTARS2_EmergencyEmpfangen(2, &emcy);
    EXPECT_EQ(a.bEmergencyEmpfangen.load(), 0);
    atMCSD[2].lAktionUndKommunikationStatus = 15;
    kinoTARS2_EmergencyEmpfangen(2, &emcy);
    EXPECT_EQ(a.bEmergencyEmpfangen.load(), 1);
    EXPECT_EQ(a.sEmergencyErrorCode.load(), 0x8611);
    EXPECT_EQ(a.cErrorRegister.load(), 0x81);
    EXPECT_EQ(a.cKategorieError.load(), 0x05);
    atMCSD[2].lAktionUndKommunikationStatus = 0;

    // A route index out of range is dropped.
    kinoTARS2_TPDO1Empfangen(16, &tpdo1);
    // Clears all 64 input words from 256 on, so no later test reads these frames' values.
    for (int w = 256; w < 256 + 64; ++w) Eingaenge[w] = 0;
}

// The edge cases of the frames, one row each: which frame, in which node
// state, and the field it leaves.
TEST(KinoTarS2Pdo, Randfaelle) {
    using Parser = void (*)(uint32_t, const tCanEmpfangsTelegramm*);
    AchsData& a = atA[5];
    tMCSD& k = atMCSD[5];
    struct Fall {
        const char* name;
        Parser parser;  // null: RPDO1 with the target relative to lSynchronlage 300
        int32_t zustand;
        std::vector<uint8_t> daten;
        std::function<int64_t()> feld;
        int64_t erwartet;
    };
    // EMCY rows check one number, flag × 0x10000 + code: 0x18611 is taken with 0x8611, and 0 is
    // neither set.
    const Fall faelle[] = {
        {"statusword 0x0408: fault", kinoTARS2_TPDO1Empfangen, 15, {0x08, 0x04, 0, 0, 0, 0, 1, 0},
         [&] { return a.bKVLFehler.load(); }, 0x08},
        {"statusword 0x0408: target reached", kinoTARS2_TPDO1Empfangen, 15, {0x08, 0x04, 0, 0, 0, 0, 1, 0},
         [&] { return a.bKVLInPosition.load(); }, 0x04},
        {"statusword 0x0408: word", kinoTARS2_TPDO1Empfangen, 15, {0x08, 0x04, 0, 0, 0, 0, 1, 0},
         [&] { return a.sKVLStatus.load(); }, 0x0408},
        {"byte 2 = 0x0B: negative limit", kinoTARS2_TPDO1Empfangen, 15, {0, 0, 0x0B, 0, 0, 0, 1, 0},
         [&] { return a.bKVLEndschalterNegativ.load(); }, 0x01},
        {"byte 2 = 0x0B: positive limit", kinoTARS2_TPDO1Empfangen, 15, {0, 0, 0x0B, 0, 0, 0, 1, 0},
         [&] { return a.bKVLEndschalterPositiv.load(); }, 0x02},
        {"byte 2 = 0x0B: interlock", kinoTARS2_TPDO1Empfangen, 15, {0, 0, 0x0B, 0, 0, 0, 1, 0},
         [&] { return a.bKVLInterlock.load(); }, 0x08},
        {"TPDO4 analogue 0xFFFF", kinoTARS2_TPDO4Empfangen, 15, {0, 0, 0, 0, 0xFF, 0xFF, 0, 0},
         [&] { return a.AnalogInput0.load(); }, -1},
        {"code 688", kinoTARS2_TPDO3Empfangen, 15, {0xB0, 0x02, 0, 0, 0},
         [&] { return a.bSperreCode688.load(); }, 1},
        {"code 688 with top bits 0xF", kinoTARS2_TPDO3Empfangen, 15, {0xB0, 0xF2, 0, 0, 0},
         [&] { return a.bSperreCode688.load(); }, 1},
        {"code 689 with top bits 0x7", kinoTARS2_TPDO3Empfangen, 15, {0xB1, 0x72, 0, 0, 0},
         [&] { return a.bSperreCode689.load(); }, 1},
        {"code 687: no lock", kinoTARS2_TPDO3Empfangen, 15, {0xAF, 0x02, 0, 0, 0},
         [&] { return a.bSperreCode688.load() + a.bSperreCode689.load(); }, 0},
        {"EMCY in state 51 ignored", kinoTARS2_EmergencyEmpfangen, 51, {0x11, 0x86, 0x81, 0x05},
         [&] { return a.bEmergencyEmpfangen.load() * 0x10000 + a.sEmergencyErrorCode.load(); }, 0},
        {"EMCY in state 15 taken", kinoTARS2_EmergencyEmpfangen, 15, {0x11, 0x86, 0x81, 0x05},
         [&] { return a.bEmergencyEmpfangen.load() * 0x10000 + a.sEmergencyErrorCode.load(); }, 0x18611},
        {"target 1000 relative to 300", nullptr, 15, {},
         [&] {
             // This row has no frame: the lambda builds the RPDO1 bytes when checked, after the
             // loop set target 1000, lSynchronlage 300 and the relative flag. Bytes 0-3 read as
             // signed give 1000 − 300 = 700.
             uint8_t d[7];
             kinoTARS2_RPDO1Daten(a, 0x3F, 1, d);
             return static_cast<int64_t>(static_cast<int32_t>(d[0] | d[1] << 8 | d[2] << 16 | d[3] << 24));
         },
         700},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // Every row shares route 5's record, so the flags the rows check are cleared before each
        // one.
        a.bSperreCode688 = 0;
        a.bSperreCode689 = 0;
        a.bEmergencyEmpfangen = 0;
        a.sEmergencyErrorCode = 0;
        k.lAktionUndKommunikationStatus = f.zustand;
        if (f.parser != nullptr) {
            const tCanEmpfangsTelegramm t = Rahmen(f.daten);
            f.parser(5, &t);
        } else {
            a.lKVLZielPosition = 1000;
            a.lSynchronlage = 300;
            a.bKVLZielRelativZurSynchronlage = 1;
        }
        EXPECT_EQ(f.feld(), f.erwartet);
    }
    k.lAktionUndKommunikationStatus = 0;
    a.lKVLZielPosition = 0;
    a.lSynchronlage = 0;
    a.bKVLZielRelativZurSynchronlage = 0;
    a.bEmergencyEmpfangen = 0;
    for (int w = 256; w < 256 + 64; ++w) Eingaenge[w] = 0;
}

// Bytes 0-3 hold the target little-endian, 4-5 the controlword and 6 the mode. With the relative
// flag, 1000 goes out as 700 = 0x02BC; -2 becomes FE FF FF FF, and controlword 0x011F becomes 1F
// 01.
TEST(KinoTarS2Pdo, Rpdo1Bytes) {
    struct Fall {
        int32_t ziel;
        uint8_t relativ;
        int32_t synchronlage;
        uint16_t cw;
        uint8_t modus;
        uint8_t erwartet[7];
    };
    const Fall faelle[] = {
        {1000, 0, 300, 0x3F, 1, {0xE8, 0x03, 0, 0, 0x3F, 0, 1}},
        {1000, 1, 300, 0x3F, 1, {0xBC, 0x02, 0, 0, 0x3F, 0, 1}},
        {-2, 0, 0, 0x011F, 6, {0xFE, 0xFF, 0xFF, 0xFF, 0x1F, 0x01, 6}},
    };
    AchsData& a = atA[3];
    for (const Fall& f : faelle) {
        a.lKVLZielPosition = f.ziel;
        a.bKVLZielRelativZurSynchronlage = f.relativ;
        a.lSynchronlage = f.synchronlage;
        uint8_t d[7];
        kinoTARS2_RPDO1Daten(a, f.cw, f.modus, d);
        EXPECT_EQ(std::vector<uint8_t>(d, d + 7), std::vector<uint8_t>(f.erwartet, f.erwartet + 7));
    }
    a.bKVLZielRelativZurSynchronlage = 0;
    a.lSynchronlage = 0;
    a.lKVLZielPosition = 0;
}

// The state must be unchanged after two checks; after the third the time-out has fired only in
// states 15 and 13 with lStatus 11 or 6. States 40, 51, 61 and lStatus 4 keep state and flag, and
// cKVLSyncZaehler reads 1 afterwards in every row.
TEST(KinoTarS2Pdo, SyncAntwortPruefung) {
    struct Fall {
        int32_t zustand;
        int32_t status;
        bool feuert;
    };
    const Fall faelle[] = {{15, 11, true}, {13, 6, true}, {40, 11, false}, {51, 11, false}, {61, 11, false},
                           {15, 4, false}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.zustand * 100 + f.status);
        tMCSD& k = atMCSD[4];
        AchsData& a = atA[4];
        k.lAktionUndKommunikationStatus = f.zustand;
        a.lStatus = f.status;
        a.cKVLSyncZaehler = 0;
        a.bKVLSyncTimeout = 0;
        kinoTARS2_PruefeSyncAntwort(k, 4);
        kinoTARS2_PruefeSyncAntwort(k, 4);
        EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), f.zustand);
        kinoTARS2_PruefeSyncAntwort(k, 4);
        EXPECT_EQ(a.cKVLSyncZaehler.load(), 1);
        EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), f.feuert ? KT_SYNC_TIMEOUT_ERKANNT : f.zustand);
        EXPECT_EQ(a.bKVLSyncTimeout.load(), f.feuert ? 1 : 0);
        if (f.feuert) {
            // On firing, the interrupted state is kept in
            // lAktionUndKommunikationStatusGespeichert.
            EXPECT_EQ(k.lAktionUndKommunikationStatusGespeichert.load(), f.zustand);
        }
        k.lAktionUndKommunikationStatus = 0;
        a.lStatus = 0;
        a.bKVLSyncTimeout = 0;
        a.cKVLSyncZaehler = 0;
    }
}


TEST_F(KinoTarS2Test, HauptwegBisInitialisiert) {
    Aufbauen();
    tMCSD& k = atMCSD[0];
    AchsData& a = atA[0];
    Identifizieren();
    // The software version joins bytes 2 and 0 of A9 (0x06, 0x03) and of AD (0x00, 0x01) into
    // 0x06030001.
    EXPECT_EQ(k.lVendorID, 228u);
    EXPECT_EQ(k.lProductcode, 8261u);
    EXPECT_EQ(k.lSeriennummer, 4711u);
    // A9 = 0x00060003 and AD = 0x00000001: bytes 2 and 0 of each.
    EXPECT_EQ(k.lSoftwareVersion, 0x06030001u);
    EXPECT_EQ(k.lFirmwareInfoA9, 0x00060003u);
    EXPECT_EQ(k.lCommissioningState, 0xBD2Fu);
    EXPECT_EQ(k.wGeraeteProfilNummer, 402);

    a.bKVLPruefeObSlaveDa = 1;
    auto weg = Weg([&] { return a.bKVLPruefeObSlaveDa.load() == 0; }, 5000);
    // The presence check goes 0, 2, 3 and reports lStatus 4.
    EXPECT_EQ(weg, (std::vector<int32_t>{0, 2, 3}));
    EXPECT_EQ(a.lStatus.load(), 4);

    a.bKVLStarteInitialisierung = 1;
    // State 4 runs in the call that takes the request and passes to 88 at once.
    weg = Weg([&] { return a.lStatus.load() == 6; }, 30000);
    // Initialisation runs through the configuration states to 13 and reports lStatus 6; it stores
    // serial 4711 in the system configuration and flags new axis parameters.
    EXPECT_EQ(weg, (std::vector<int32_t>{3, 88, 6, 7, 8, 9, 89, 11, 13}));
    EXPECT_EQ(a.lStatus.load(), 6);
    EXPECT_EQ(a.bKVLNeueAchsparameter.load(), 1);
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_EQ(Lade(Systemkonfiguration.CanKnotenEintrag[0].lSeriennummerAntrieb), 4711u);
    // The drive was remapped and started.
    EXPECT_EQ(antrieb->Wert(0x1800, 1), 0x40000181u);
    EXPECT_EQ(antrieb->Wert(0x1A01, 2), 0x20000120u);
    EXPECT_EQ(antrieb->Wert(0x1017, 0), 500u);
    EXPECT_EQ(antrieb->Zustand(), NmtZustand::Operational);
    EXPECT_NE(a.bKVLReglerfreigabeMoeglich.load(), 0);
}

// With encoder option 2 the identification also reads the encoder type; 0x0201D000 gives class 1
// absolute, as in the table test.
TEST_F(KinoTarS2Test, GeberKlasseAusCommObj731) {
    Aufbauen(17, 8197);
    antrieb->CommObjSetzen(SimKinoTarS2Antrieb::COMMOBJ_GEBER_OPTION, 2);
    antrieb->CommObjSetzen(SimKinoTarS2Antrieb::COMMOBJ_GEBER_TYP, 0x0201D000);
    Identifizieren();
    EXPECT_EQ(atA[0].cGeberKlasse.load(), 1);
    EXPECT_EQ(atA[0].bAbsolutGeber.load(), 1);
    EXPECT_EQ(atMCSD[0].lCommissioningState, 0xBD2Fu);
}

TEST_F(KinoTarS2Test, CommObjLesefehlerInDerIdentifikation) {
    Aufbauen(17, 8197);
    antrieb->CommObjSetzen(SimKinoTarS2Antrieb::COMMOBJ_GEBER_OPTION, 2);
    antrieb->SdoAbortSetzen(0x2204, 0, 0x06020000);
    // Preset to non-zero values, so clearing them proves the refused read of 0x2204:0 wiped the
    // encoder information.
    atA[0].cGeberKlasse = 3;
    atA[0].bAbsolutGeber = 1;
    Identifizieren();
    // The identification ends with the vendor kept and no encoder information.
    EXPECT_EQ(atMCSD[0].lVendorID, 228u);
    EXPECT_EQ(atA[0].cGeberKlasse.load(), 0);
    EXPECT_EQ(atA[0].bAbsolutGeber.load(), 0);
    EXPECT_EQ(atMCSD[0].lCommissioningState, 0xBD2Fu);
}

TEST_F(KinoTarS2Test, PruefungUndIdentitaet) {
    struct Fall {
        const char* name;
        int32_t typ;
        uint32_t gehalten;  // lProductcode before the check
        uint32_t produkt;   // the drive's code
        int32_t fehlerPruefung;
        int32_t fehlerInit;
    };
    // 8263 after 8197 is no successor: error 126 in the check, state 0, node 1 and axis 0
    // reported. Type 24 with 8197 passes the check but fails the start of initialisation with 109,
    // while the others reach 88 within 2 ms.
    const Fall faelle[] = {
        {"successor accepted", 17, 8197, 8261, 0, 0},
        {"unknown product", 17, 8197, 8263, 126, 0},
        {"type 24 with 8197", 24, 8197, 8197, 0, 109},
        {"type 17 with 8261", 17, 8261, 8261, 0, 0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        Aufbauen(f.typ, f.produkt);
        tMCSD& k = atMCSD[0];
        AchsData& a = atA[0];
        Identifizieren();
        // Identification filled lProductcode from the drive; it is overwritten with the held
        // value, so the presence check compares held against read.
        k.lProductcode = f.gehalten;
        a.bKVLPruefeObSlaveDa = 1;
        Weg([&] { return a.bKVLPruefeObSlaveDa.load() == 0; }, 5000);
        EXPECT_EQ(Fehlernummer.load(), f.fehlerPruefung);
        if (f.fehlerPruefung != 0) {
            EXPECT_EQ(Zustand(), 0);
            EXPECT_EQ(lFehlerKnoten.load(), 1);
            EXPECT_EQ(lFehlerAchse.load(), 0);
        } else {
            EXPECT_EQ(Zustand(), 3);
            k.lProductcode = f.produkt;
            a.bKVLStarteInitialisierung = 1;
            Sleep(2);
            EXPECT_EQ(Fehlernummer.load(), f.fehlerInit);
            EXPECT_EQ(Zustand(), f.fehlerInit != 0 ? 0 : 88);
        }
        // Each row ends cleared and torn down, since the next row builds its own drive with
        // Aufbauen.
        FehlerZustandLoeschen();
        FallBeenden();
    }
}

TEST_F(KinoTarS2Test, FreigabeFahrtUndAbschalten) {
    Hochfahren(Stufe::Initialisiert);
    AchsData& a = atA[0];
    // The initialisation sent position factor 0x6093:1 = 0x10000 and 0x6097:1 = 16000000.
    EXPECT_EQ(antrieb->Wert(0x6093, 1), 0x10000u);
    EXPECT_EQ(antrieb->Wert(0x6097, 1), 16000000u);

    a.lStatus = 10;
    a.bKVLMacheFreigabe = 1;
    auto weg = Weg([&] { return Zustand() == 15; }, 10000);
    // Enable goes 13, 14, 15 with lStatus 11.
    EXPECT_EQ(weg, (std::vector<int32_t>{13, 14, 15}));
    EXPECT_EQ(a.lStatus.load(), 11);
    EXPECT_EQ(a.bKVLMacheFreigabe.load(), 0);

    std::vector<int32_t> status;
    // Moving to 50000 at 100000 goes 15, 22, 23, 25, 15 with lStatus 11, 18, 19; only changes of
    // status are recorded.
    weg = Fahren(50000, 100000, [&] {
        if (status.empty() || status.back() != a.lStatus.load()) status.push_back(a.lStatus.load());
        return a.lStatus.load() == 19 && Zustand() == 15;
    });
    EXPECT_EQ(weg, (std::vector<int32_t>{15, 22, 23, 25, 15}));
    EXPECT_EQ(status, (std::vector<int32_t>{11, 18, 19}));
    // 20 ms give the last position frame time to arrive before both positions are read.
    Sleep(20);
    EXPECT_EQ(antrieb->Position(), 50000);
    EXPECT_EQ(a.lKVLIstPosition.load(), 50000);

    a.bKVLMacheZuruecksetzenFreigabe = 1;
    weg = Weg([&] { return Zustand() == 13; }, 10000);
    // Disable goes 15, 16, 13 with lStatus 39.
    EXPECT_EQ(weg, (std::vector<int32_t>{15, 16, 13}));
    EXPECT_EQ(a.lStatus.load(), 39);
    EXPECT_EQ(a.bKVLMacheZuruecksetzenFreigabe.load(), 0);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

// The drive turns the profile velocity into its speed through the velocity
// factor the module sent with the axis parameters (0x6094, with the position
// factor 0x6093): with the module's factors 0x6081 is increments per second,
// so 10,000 increments at 20,000 per second take 500 ms; the same value with
// another factor is another speed.
TEST_F(KinoTarS2Test, GeschwindigkeitUeberDenFaktor) {
    struct Fall {
        const char* name;
        uint32_t faktorMal;  // velocity numerator times this
        uint64_t dauerMs;
    };
    const Fall faelle[] = {{"the module's factors", 1, 500}, {"twice the velocity factor", 2, 250}};
    JeFall(faelle, Stufe::Eingeschaltet, [&](const Fall& f) {
        EXPECT_EQ(antrieb->Wert(0x6094, 1), 0x3C000u);
        EXPECT_EQ(antrieb->Wert(0x6094, 2), static_cast<uint64_t>(atA[0].lInkrementeProUmdrehung.load()));
        // The numerator 0x3C000 the module sent is scaled in the drive directly; the denominator
        // stays the increments per revolution.
        antrieb->WertSetzen(0x6094, 1, 0x3C000u * f.faktorMal);
        const int32_t start = antrieb->Position();
        int32_t letzte = start;
        uint64_t beginn = 0, ende = 0;
        Fahren(start + 10000, 20000, [&] {
            const int32_t p = antrieb->Position();
            // beginn is the first millisecond off the start and ende the first at start + 10000;
            // ende − beginn + 1 counts both ends. 10000 at 20000 per second is 500 ms, or 250 ms
            // with the doubled factor, within 2.
            if (beginn == 0 && p != start) beginn = SimulationsZeitMs();
            if (ende == 0 && p == start + 10000) ende = SimulationsZeitMs();
            letzte = p;
            return Zustand() == 15 && atA[0].lStatus.load() == 19;
        });
        EXPECT_EQ(letzte, start + 10000);
        ASSERT_NE(beginn, 0u);
        ASSERT_NE(ende, 0u);
        EXPECT_NEAR(static_cast<double>(ende - beginn + 1), static_cast<double>(f.dauerMs), 2.0);
    });
}

TEST_F(KinoTarS2Test, Stopps) {
    struct Fall {
        const char* name;
        int8_t stopp;  // bKVLSollGestopptWerden, 0 = G123
        std::vector<int32_t> weg;
        int32_t endZustand;
    };
    // Stop 1 halts via 28, quick stop 3 passes 60, 98, 99 to 13, and G123 passes 62 back to 15.
    // Every row ends with lStatus 22, short of the target and without error.
    const Fall faelle[] = {
        {"stop", 1, {23, 28, 15}, 15},
        // State 59 sends its quick-stop frame in the call that takes the
        // request and passes to 60 in that call.
        {"quick stop", 3, {23, 60, 98, 99, 13}, 13},
        {"G123", 0, {23, 62, 15}, 15},
    };
    AchsData& a = atA[0];
    JeFall(faelle, Stufe::Eingeschaltet, [&](const Fall& f) {
        // A target of 1000000 at 10000 keeps the axis in 23, and it must still be there 50 ms
        // later.
        Fahren(1000000, 10000, [&] { return Zustand() == 23; });
        Sleep(50);
        ASSERT_EQ(Zustand(), 23);
        // Recording starts once the move runs, so the search below sees only frames from the stop
        // request on.
        SimBus().MitschnittStarten(100000);
        if (f.stopp == 0) {
            a.bKVLG123Quickstopp = 1;
        } else {
            a.bKVLSollGestopptWerden = f.stopp;
        }
        const auto weg = Weg([&] { return Zustand() == f.endZustand; }, 20000);
        EXPECT_EQ(weg, f.weg);
        // The controlwords sent meanwhile: the quick stop (in state 59) and G123
        // send 0x000B, a stop halts the move without it.
        bool schnellhalt = false;
        // 0x201 is node 1's RPDO1, and bytes 4 and 5 are its controlword as in the RPDO1 layout,
        // so 0B 00 is 0x000B.
        for (const SimBusEintrag& e : SimBus().Mitschnitt())
            if (e.vomController && e.telegramm.id == 0x201 && e.telegramm.daten[4] == 0x0B && e.telegramm.daten[5] == 0)
                schnellhalt = true;
        EXPECT_EQ(schnellhalt, f.stopp != 1);
        EXPECT_EQ(a.lStatus.load(), 22);
        EXPECT_LT(antrieb->Position(), 1000000);
        EXPECT_EQ(Fehlernummer.load(), 0);
    });
}

TEST_F(KinoTarS2Test, FreigabeAbgewiesen) {
    struct Fall {
        const char* name;
        uint32_t commissioning;
        uint32_t freigabelogik;
        int32_t zustand;
    };
    // Without bit 0x0100 in the commissioning word the enable ends in 58, yet 0xFFFF still enables
    // to 15, so extra bits are not refused. An enable logic of 1 instead of 2 ends in 78.
    const Fall faelle[] = {
        {"commissioning bit missing", 0xBD2F & ~0x0100u, 2, 58},
        {"commissioning extra bits", 0xFFFF, 2, 15},
        {"enable logic not 2", 0xBD2F, 1, 78},
    };
    AchsData& a = atA[0];
    JeFall(faelle, Stufe::Initialisiert, [&](const Fall& f) {
        antrieb->CommissioningSetzen(f.commissioning);
        antrieb->CommObjSetzen(SimKinoTarS2Antrieb::COMMOBJ_FREIGABELOGIK, f.freigabelogik);
        a.bKVLMacheFreigabe = 1;
        EXPECT_TRUE(WarteAuf([&] { return Zustand() == f.zustand; }, 10000)) << Zustand();
        EXPECT_EQ(a.bKVLMacheFreigabe.load(), 0);
    });
}

// A failed enable waits for the drive to show the shutdown before it reports
// the cause. A drive that shows its fault instead ends the wait in the fault
// read-out (345 with its code, node 37), and one whose status no longer
// reaches the master ends it after 1000 calls as a communication time-out
// (310 with state and sub-step, node 35); lStatus 47 either way.
TEST_F(KinoTarS2Test, FehlgeschlagenesEinschaltenEndetBeimFehlerUndBeiStille) {
    struct Fall {
        const char* name;
        bool fehler;  // the drive faulted before the enable; else its status frames are lost
        int32_t zustand;
        int32_t fehlernummer;
    };
    // Both rows end with lStatus 47: a faulted drive in KT_LEISTUNGSTEIL_WARTE with 345, a silent
    // one one state past KT_KOMM_TIMEOUT_ERKANNT with 310.
    const Fall faelle[] = {
        {"the drive shows its fault", true, KT_LEISTUNGSTEIL_WARTE, 345},
        {"the drive's status stays away", false, KT_KOMM_TIMEOUT_ERKANNT + 1, 310},
    };
    AchsData& a = atA[0];
    JeFall(faelle, Stufe::Initialisiert, [&](const Fall& f) {
        FehlerZustandLoeschen();
        if (f.fehler) {
            antrieb->FehlerAusloesen(0x8611);
            ASSERT_TRUE(WarteAuf([&] { return a.bKVLFehler.load() != 0; }, 100));
        } else {
            // Switched on, the last status the master gets from the drive.
            ASSERT_EQ(kinoTARS2_SendeRPDO1(a, 7, 1), 0);
            ASSERT_TRUE(WarteAuf([&] { return (a.sKVLStatus.load() & 0x6F) == 0x23; }, 100));
            SimBus().Verwerfen(0x181, 1000000);
        }
        // Enable logic 1 makes this enable fail, so the node waits for the shutdown in KT_FREIGABE
        // sub-step 22.
        antrieb->CommObjSetzen(SimKinoTarS2Antrieb::COMMOBJ_FREIGABELOGIK, 1);
        a.bKVLMacheFreigabe = 1;
        const auto sub = [] { return atMCSD[0].lSDOSubStep.load(); };
        ASSERT_TRUE(WarteAuf([&] { return Zustand() == KT_FREIGABE && sub() == 22; }, 3000)) << Zustand();
        // The wait must end within 1500 ms of that sub-step, enough for the silent row's 1000
        // calls.
        ASSERT_TRUE(WarteAuf([&] { return Zustand() == f.zustand; }, 1500)) << Zustand() << "/" << sub();
        EXPECT_EQ(Fehlernummer.load(), f.fehlernummer);
        EXPECT_EQ(a.lStatus.load(), 47);
        EXPECT_EQ(a.bKVLMacheFreigabe.load(), 0);
        char text[256];
        HoleFehlermeldungstext(text, sizeof(text));
        // The time-out text names axis 1 and the state and sub-step 14:22 where it struck.
        EXPECT_EQ(std::string(text), f.fehler ? "A1 : 8611hex - Max. following error exceeded"
                                              : "CAN : communication Time Out ID/axe 1 Statemaschine 14:22");
        // Frames on 0x181 pass again for the next row.
        SimBus().Verwerfen(0x181, 0);
    });
}

TEST_F(KinoTarS2Test, Rpdo1AufDemBus) {
    Hochfahren(Stufe::Initialisiert);
    AchsData& a = atA[0];
    a.lKVLZielPosition = 100;
    a.bKVLZielRelativZurSynchronlage = 0;
    // Target 100 and mode 1 land in 0x607A and 0x6060 once the frame is delivered; the controlword
    // sent is kept in lKVLControlwort.
    ASSERT_EQ(kinoTARS2_SendeRPDO1(a, 0x3F, 1), 0);
    Sleep(2);
    EXPECT_EQ(antrieb->Wert(0x607A, 0), 100u);
    EXPECT_EQ(antrieb->Wert(0x6060, 0), 1u);
    EXPECT_EQ(a.lKVLControlwort.load(), 0x3Fu);
}

TEST_F(KinoTarS2Test, AntriebsfehlerUndReset) {
    struct Fall {
        const char* name;
        bool fehlerInAchse;
        bool codeAbbruch;  // the upload of 0x1003:1 is refused
        bool deutsch;
        const char* zeile;
        uint16_t code;
    };
    // AllgParameter[0] = 1 selects German. A refused upload of 0x1003:1 leaves code 0 with the
    // no-information text. With bAntriebsfehlerInAchse, the error goes to the axis and the history
    // instead of Fehlernummer.
    const Fall faelle[] = {
        {"system error", false, false, false, "A1 : 8611hex - Max. following error exceeded", 0x8611},
        // 0x8611 has two rows: the first one's text.
        {"system error, German", false, false, true, "A1 : 8611hex - Ueberschreitung Grenzwert Schleppfehler", 0x8611},
        {"code not readable", false, true, false, "A1 : 0000hex - no specific error information", 0},
        {"code not readable, German", false, true, true, "A1 : 0000hex - keine detaillierte Fehlerinfo", 0},
        {"kept in the axis", true, false, false, nullptr, 0x8611},
    };
    const uint32_t alteSprache = Lade(AllgParameter[0]);
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        Speichere(AllgParameter[0], f.deutsch ? 1u : 0u);
        Hochfahren(Stufe::Eingeschaltet);
        AchsData& a = atA[0];
        FehlerZustandLoeschen();
        bAntriebsfehlerInAchse = f.fehlerInAchse ? 1 : 0;
        // The history index before the fault: the axis row expects exactly one new entry, read
        // back as entry 1 with 345, value 1 and the code.
        const int32_t historie = *pFehlerHistorieIndex;
        if (f.codeAbbruch) antrieb->SdoAbortSetzen(0x1003, 1, 0x08000000);
        antrieb->FehlerAusloesen(0x8611);
        ASSERT_TRUE(WarteAuf([&] { return Zustand() == 37; }, 3000)) << Zustand();
        EXPECT_EQ(a.lStatus.load(), 47);
        EXPECT_EQ(a.cErrorcode.load(), f.code);
        if (f.zeile != nullptr) {
            EXPECT_EQ(Fehlernummer.load(), 345);
            char text[256];
            HoleFehlermeldungstext(text, sizeof(text));
            EXPECT_EQ(std::string(text), f.zeile);
        } else {
            EXPECT_EQ(Fehlernummer.load(), 0);
            EXPECT_EQ(a.lKVLFehlerNummer.load(), f.code);
            EXPECT_EQ(*pFehlerHistorieIndex, historie + 1);
            const FehlerHistorieEintrag e = HoleFehlerHistorieEintrag(1);
            EXPECT_EQ(e.lFehlernummer, 345);
            EXPECT_EQ(e.lWert1, 1);
            EXPECT_EQ(e.lWert2, f.code);
        }
        bAntriebsfehlerInAchse = 0;
        // A power-stage reset from 37 goes 37, 48, 13 with lStatus 78 in every row.
        a.bKVLMacheResetLeistungsteil = 1;
        const auto weg = Weg([&] { return Zustand() == 13; }, 3000);
        EXPECT_EQ(weg, (std::vector<int32_t>{37, 48, 13}));
        EXPECT_EQ(a.lStatus.load(), 78);
        FallBeenden();
        FehlerZustandLoeschen();
    }
    // The language parameter is global and is put back for later tests.
    Speichere(AllgParameter[0], alteSprache);
}

TEST_F(KinoTarS2Test, StummeTpdo2GibtSyncTimeout) {
    Hochfahren(Stufe::Eingeschaltet);
    // 0x281 is node 1's TPDO2. Without it no position frame clears the sync counter, so the node
    // ends in 40 with 305 and bKVLSyncTimeout.
    SimBus().Verwerfen(0x281, 1000000);
    ASSERT_TRUE(WarteAuf([&] { return Zustand() == 40; }, 5000)) << Zustand();
    EXPECT_EQ(Fehlernummer.load(), 305);
    EXPECT_EQ(atA[0].lStatus.load(), 47);
    EXPECT_EQ(atA[0].bKVLSyncTimeout.load(), 1);
}

TEST_F(KinoTarS2Test, EndschalterInFahrtrichtung) {
    struct Fall {
        const char* name;
        int32_t ziel;
        uint32_t eingaenge;  // 0x60FD: bit 0 negative, bit 1 positive limit switch
        int32_t zustand;
        int32_t fehler;
    };
    // Bit 1 stops a positive move in 26 with 529, and bit 0 a negative one in 27 with 530; both
    // pass 87 back to 15 with lStatus 47.
    const Fall faelle[] = {
        {"positive", 1000000, 0x02, 26, 529},
        {"negative", -1000000, 0x01, 27, 530},
    };
    AchsData& a = atA[0];
    JeFall(faelle, Stufe::Eingeschaltet, [&](const Fall& f) {
        Fahren(f.ziel, 10000, [&] { return Zustand() == 23; });
        // The switch behind the direction of travel does not stop the move.
        antrieb->KinoEingaengeSetzen(f.eingaenge ^ 0x03);
        // The XOR with 0x03 swaps the bits, so 0x02 becomes 0x01, the negative switch during a
        // positive move; 30 ms later the move must still be in 23.
        Sleep(30);
        EXPECT_EQ(Zustand(), 23);
        antrieb->KinoEingaengeSetzen(f.eingaenge);
        const auto weg = Weg([&] { return Zustand() == 15; }, 3000);
        EXPECT_EQ(weg, (std::vector<int32_t>{23, f.zustand, 87, 15}));
        EXPECT_EQ(Fehlernummer.load(), f.fehler);
        EXPECT_EQ(a.lStatus.load(), 47);
        FehlerZustandLoeschen();
    });
}

// The motion supervision only sets the node state: the state's body still
// runs in the same call and a state it sets there wins; the state reached
// finds the condition in its own supervision in the next call.
TEST_F(KinoTarS2Test, UeberwachungSetztNurDenZustand) {
    struct Fall {
        const char* name;
        int32_t zustand, sub;
        uint16_t sw;
        void (*bedingung)(AchsData&);
        int32_t nachEinemAufruf, nachZweiAufrufen;
    };
    // Statusword 0x427 includes target reached, 0x400. A fault in the call that sees the target
    // gives 25, then 36. A limit in direction 1 as handshake sub-step 3 ends gives 23, then 26. An
    // interlock with the counter at 1000 as stop sub-step 6 ends gives 15, then 46.
    const Fall faelle[] = {
        {"drive fault in the call that sees the target", 23, 0, 0x427, [](AchsData& a) { a.bKVLFehler = 1; }, 25, 36},
        {"limit switch in the call that ends the handshake", 22, 3, 0x027,
         [](AchsData& a) {
             a.cFahrtrichtung = 1;
             a.bKVLEndschalterPositiv = 1;
         },
         23, 26},
        {"interlock time-out in the call that ends the stop", 28, 6, 0x427,
         [](AchsData& a) {
             a.bKVLInterlock = 1;
             a.lInterlockZaehler = 1000;
         },
         15, 46},
    };
    AchsData& a = atA[0];
    tMCSD& k = atMCSD[0];
    JeFall(faelle, Stufe::Eingeschaltet, [&](const Fall& f) {
        k.lAktionUndKommunikationStatus = f.zustand;
        k.lSDOSubStep = f.sub;
        // A long step time-out, so no time-out state takes part in the two calls.
        k.lSchrittTimeout = 1000;
        a.sKVLStatus = f.sw;
        f.bedingung(a);
        // Called directly rather than through the bus cycle, so exactly one and then two module
        // calls are observed.
        kinoTARS2_Zustandsmaschine(k, a);
        EXPECT_EQ(Zustand(), f.nachEinemAufruf);
        kinoTARS2_Zustandsmaschine(k, a);
        EXPECT_EQ(Zustand(), f.nachZweiAufrufen);
        a.bKVLFehler = 0;
        a.bKVLEndschalterPositiv = 0;
        a.bKVLInterlock = 0;
        a.lInterlockZaehler = 0;
        FehlerZustandLoeschen();
    });
}

// An interlock (input bit 3) held at rest: state 46 after more than 1,000 calls.
TEST_F(KinoTarS2Test, InterlockImEingeschaltetenZustand) {
    Hochfahren(Stufe::Eingeschaltet);
    AchsData& a = atA[0];
    // Bit 3 of the inputs is the interlock; the counter passes 1000 at 1001, and the node goes 15,
    // 46, 47, 13 with cErrorcode 0xFFFE and 345.
    antrieb->KinoEingaengeSetzen(0x08);
    ASSERT_TRUE(WarteAuf([&] { return a.bKVLInterlock.load() != 0; }, 100));
    const auto weg = Weg([&] { return Zustand() == 13; }, 3000);
    EXPECT_EQ(weg, (std::vector<int32_t>{15, 46, 47, 13}));
    EXPECT_EQ(a.lInterlockZaehler.load(), 1001);
    EXPECT_EQ(a.lStatus.load(), 47);
    EXPECT_EQ(a.cErrorcode.load(), 0xFFFE);
    EXPECT_EQ(Fehlernummer.load(), 345);
    a.lInterlockZaehler = 0;
}

TEST(KinoTarS2Werte, MesspositionUndParameterWert) {
    struct Mess {
        uint32_t wert;  // 16.16 revolutions as the drive sends it
        int32_t inkremente;
        int32_t erwartet;
    };
    // 16.16 revolutions times increments per revolution: 0xFFFF8000 is -0.5 × 4096 = -2048,
    // 0x00018000 is 1.5 × 4096 = 6144, and 0x00004000 is 0.25 × 1000 = 250.
    const Mess messungen[] = {
        {0xFFFF8000u, 4096, -2048}, {0x00018000u, 4096, 6144}, {0x00010000u, 4096, 4096},
        {0xFFFF0000u, 4096, -4096}, {0x00004000u, 1000, 250},  {0xFFFFC000u, 1000, -250},
    };
    for (const Mess& m : messungen) {
        // The bytes are laid out little-endian, as the drive sends them.
        const uint8_t b[4] = {static_cast<uint8_t>(m.wert), static_cast<uint8_t>(m.wert >> 8),
                              static_cast<uint8_t>(m.wert >> 16), static_cast<uint8_t>(m.wert >> 24)};
        EXPECT_EQ(kinoTARS2_Messposition(b, m.inkremente), m.erwartet) << std::hex << m.wert;
    }
    struct Groesse {
        uint8_t groesse;
        int32_t erwartet;
    };
    // Size 1 gives the low byte unsigned (0xFE, not -2), and size 2 sign-extends to -2. Size 3
    // keeps 0x81FFFE without sign extension, while 4 and 0 both take all four bytes.
    const uint8_t b[4] = {0xFE, 0xFF, 0x81, 0x80};
    for (const Groesse& g : {Groesse{1, 0xFE}, Groesse{2, -2}, Groesse{3, 0x81FFFE},
                             Groesse{4, static_cast<int32_t>(0x8081FFFEu)}, Groesse{0, static_cast<int32_t>(0x8081FFFEu)}})
        EXPECT_EQ(kinoTARS2_ParameterWert(b, g.groesse), g.erwartet) << int(g.groesse);
}

TEST_F(KinoTarS2Test, ProgrammzugriffAufAntriebsobjekte) {
    Hochfahren(Stufe::Eingeschaltet);
    AchsData& a = atA[0];
    struct Fall {
        const char* name;
        bool schreiben;
        int32_t index;
        uint8_t sub, groesse;
        int32_t wert;  // written, or expected
        int32_t fehlerWarten;  // 0, or the error wait: 33 refused, 31 unanswered
    };
    // Torque -300 and motor temperature 16 × 45 are what the read rows below expect.
    antrieb->DrehmomentSetzen(-300);
    antrieb->CommObjSetzen(SimKinoTarS2Antrieb::COMMOBJ_MOTORTEMPERATUR, 16 * 45);
    // The lookup gives null for an unknown name, and the assert guards every use of fenster below.
    const tKinoTarS2Objekt* fenster = kinoTARS2_SucheObjektName("POSITION_ERROR_TOLERANCE_WINDOW");
    ASSERT_NE(fenster, nullptr);
    // Index 0x8000 + 1148 reads the value set through COMMOBJ_MOTORTEMPERATUR. Error rows wait in
    // 33 when refused and in 31 when unanswered; the unanswered rows first silence the drive for
    // that object.
    const Fall faelle[] = {
        {"write following-error window", true, 0x6065, 0, 4, 2500, 0},
        {"read torque", false, 0x6077, 0, 2, -300, 0},
        {"read motor temperature", false, 0x8000 + 1148, 0, 4, 16 * 45, 0},
        {"read refused", false, 0x5FFF, 0, 4, 0, 33},
        {"write unanswered", true, 0x6065, 0, 4, 1, 31},
        {"read unanswered", false, 0x6077, 0, 2, 0, 31},
        // By name: the tolerance window's record (size 5, sent like 4).
        {"write tolerance window", true, fenster->wIndex, fenster->cSubIndex, fenster->cGroesse, 0x1234, 0},
        {"read tolerance window", false, fenster->wIndex, fenster->cSubIndex, fenster->cGroesse, 0x1234, 0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        if (f.fehlerWarten == 31) antrieb->SdoKeineAntwortSetzen(static_cast<uint16_t>(f.index), f.sub, true);
        a.lParameterIndex = f.index;
        a.bParameterSubIndex = f.sub;
        a.bParameterGroesse = f.groesse;
        // A read starts with lParameterWert 0, so the check sees the value the read brought.
        a.lParameterWert = f.schreiben ? f.wert : 0;
        std::atomic<uint8_t>& anforderung = f.schreiben ? a.bKVLSendeParameter : a.bKVLHoleParameter;
        anforderung = 1;
        // Done once the request flag is clear and the node has left write state 56 and read state
        // 57.
        const auto weg = Weg([&] { return anforderung.load() == 0 && Zustand() != 56 && Zustand() != 57; }, 3000);
        EXPECT_EQ(anforderung.load(), 0);
        if (f.fehlerWarten != 0) {
            // The refusal (32) or the time-out (30) is reported and the node
            // waits; a disable brings it back to 13 and an enable to 15.
            EXPECT_TRUE(WarteAuf([&] { return Zustand() == f.fehlerWarten; }, 10)) << Zustand();
            if (f.fehlerWarten == 31) {
                EXPECT_EQ(Fehlernummer.load(), 301);
            }
            EXPECT_NE(Fehlernummer.load(), 0);
            EXPECT_EQ(a.lStatus.load(), 47);
            // The drive answers again, and the node goes back to 13 and then 15 before the next
            // row.
            antrieb->SdoKeineAntwortSetzen(static_cast<uint16_t>(f.index), f.sub, false);
            FehlerZustandLoeschen();
            a.bKVLMacheZuruecksetzenFreigabe = 1;
            ASSERT_TRUE(WarteAuf([] { return Zustand() == 13; }, 100));
            Einschalten();
            continue;
        }
        // A write goes 15, 56, 15 and a read 15, 57, 15.
        EXPECT_EQ(weg, (std::vector<int32_t>{15, f.schreiben ? 56 : 57, 15}));
        if (f.schreiben) {
            EXPECT_EQ(static_cast<int32_t>(antrieb->Wert(static_cast<uint16_t>(f.index), f.sub)), f.wert);
        } else {
            EXPECT_EQ(a.lParameterWert.load(), f.wert);
        }
    }
}

TEST_F(KinoTarS2Test, MesspositionAufDemBus) {
    Hochfahren(Stufe::Eingeschaltet);
    AchsData& a = atA[0];
    // At 4096 increments per revolution the drive's 0xFFFF8000 becomes -2048 in state 53; reset
    // afterwards because the record is global.
    a.lInkrementeProUmdrehung = 4096;
    antrieb->CommObjSetzen(SimKinoTarS2Antrieb::COMMOBJ_MESSPOSITION, 0xFFFF8000u);
    a.bKVLHoleMessposition = 1;
    const auto weg = Weg([&] { return a.bKVLHoleMessposition.load() == 0; }, 3000);
    EXPECT_EQ(weg, (std::vector<int32_t>{15, 53, 15}));
    EXPECT_EQ(a.lMessposition.load(), -2048);
    a.lInkrementeProUmdrehung = 0;
}

TEST_F(KinoTarS2Test, Referenzfahrt) {
    struct Fall {
        const char* name;
        int8_t art;       // 1 homing run, 2 set home
        int8_t absolut;   // bAbsolutGeber
        bool stoppen;
        std::vector<int32_t> weg;
        int32_t status;
        int32_t subSchritt = 0;  // the sub-step state 15 holds when the request comes
    };
    // Home 12.5 × scaling 100 = 1250 increments. An absolute encoder adds state 20 and stores its
    // data, and a stop on the way adds 21 with lStatus 36 instead of 33.
    const Fall faelle[] = {
        {"homing run", 1, 0, false, {15, 17, 18, 19, 15}, 33},
        {"set home", 2, 0, false, {15, 17, 18, 19, 15}, 33},
        {"absolute encoder", 1, 1, false, {15, 17, 18, 19, 20, 15}, 33},
        {"stopped", 1, 0, true, {15, 17, 18, 19, 21, 15}, 36},
        // A return from a service state can leave state 15 with the sub-step
        // it saved long before: the homing still starts at its first step.
        {"stale sub-step in state 15", 1, 0, false, {15, 17, 18, 19, 15}, 33, 7},
    };
    AchsData& a = atA[0];
    JeFall(faelle, Stufe::Eingeschaltet, [&](const Fall& f) {
        // The home position and the set-home position alike.
        a.fReferenzpunkt = 12.5f;
        a.fReferenzSetzPosition = 12.5f;
        a.fSkalierung = 100.0f;
        a.lReferenzOffset = 0;
        a.lReferenzfahrtMethode = 35;
        a.lKVLReferenzGeschwindigkeit2 = 50000;
        a.bAbsolutGeber = f.absolut;
        // Sub-step left in state 15 before the request: 0 except in the stale-sub-step row.
        atMCSD[0].lSDOSubStep = f.subSchritt;
        a.bKVLMacheReferenzfahrt = f.art;
        if (f.stoppen) {
            // A homing run towards a switch far away, stopped on the way.
            a.lReferenzfahrtMethode = 1;
            a.lKVLReferenzGeschwindigkeit1 = 1000;
            antrieb->ReferenzSchalterSetzen(-1000000);
            // Waits for sub-step 3 of state 19, then lets the run go 20 ms more before the stop.
            const auto weg = Weg([&] { return Zustand() == 19 && atMCSD[0].lSDOSubStep.load() == 3; }, 5000);
            Sleep(20);
            a.bKVLSollGestopptWerden = 1;
            auto rest = Weg([&] { return a.lStatus.load() == f.status && Zustand() == 15; }, 5000);
            std::vector<int32_t> ganz = weg;
            // rest begins with the state weg ended in, so its first element is skipped when
            // joining.
            ganz.insert(ganz.end(), rest.begin() + 1, rest.end());
            EXPECT_EQ(ganz, f.weg);
            EXPECT_EQ(a.lStatus.load(), 36);
            EXPECT_EQ(a.bKVLSollGestopptWerden.load(), 0);
            EXPECT_EQ(Fehlernummer.load(), 0);
            return;
        }
        const auto weg = Weg([&] { return a.lStatus.load() == f.status && Zustand() == 15; }, 20000);
        EXPECT_EQ(weg, f.weg);
        EXPECT_EQ(a.lReferenzpunkt.load(), 1250);
        Sleep(20);
        EXPECT_EQ(antrieb->Position(), 1250);
        EXPECT_EQ(a.lKVLIstPosition.load(), 1250);
        EXPECT_EQ(a.bKVLAntriebReferenziert.load(), 1);
        // The drive stores encoder data only in the absolute-encoder row.
        EXPECT_EQ(antrieb->GeberGespeichert(), f.absolut != 0 ? 1u : 0u);
        EXPECT_EQ(a.bAbsolutDatenGespeichert.load(), f.absolut != 0 ? 1 : 0);
        EXPECT_EQ(antrieb->CommObj(548) & 0x80, 0x80u);
        EXPECT_EQ(Fehlernummer.load(), 0);
        a.bAbsolutGeber = 0;
    });
}

// The homing speeds 0x6099:1/2 and the speed of the move to the home
// position (0x6081, sent in state 19 before that move): the integer fields,
// or in float mode the float fields converted (truncated).
TEST_F(KinoTarS2Test, ReferenzfahrtGeschwindigkeiten) {
    struct Fall {
        const char* name;
        uint8_t alsFloat;
        uint32_t v1, v2;
    };
    // Float mode truncates 1234.9 and 40000.7 to 1234 and 40000. The first download to 0x6081:0
    // must be speed 2, the speed of the move to home.
    const Fall faelle[] = {
        {"integer", 0, 1000, 50000},
        {"float", 1, 1234, 40000},
    };
    AchsData& a = atA[0];
    JeFall(faelle, Stufe::Eingeschaltet, [&](const Fall& f) {
        a.lReferenzfahrtMethode = 35;
        a.lKVLReferenzGeschwindigkeit1 = 1000;
        a.lKVLReferenzGeschwindigkeit2 = 50000;
        a.fReferenzfahrtGeschwindigkeit1 = 1234.9f;
        a.fReferenzfahrtGeschwindigkeit2 = 40000.7f;
        a.bSkalierungAusWahl = f.alsFloat;
        // Cleared so the download log holds only this row's downloads.
        antrieb->ProtokollLoeschen();
        a.bKVLMacheReferenzfahrt = 1;
        // After the homing the axis's own speed is sent again (state 76).
        const auto weg = Weg(
            [&] { return a.lStatus.load() == 33 && Zustand() == 15 && a.bKVLNeueGeschwindigkeit.load() == 0; },
            20000);
        EXPECT_EQ(weg, (std::vector<int32_t>{15, 17, 18, 19, 15, 76, 15}));
        EXPECT_EQ(antrieb->Wert(0x6099, 1), f.v1);
        EXPECT_EQ(antrieb->Wert(0x6099, 2), f.v2);
        std::vector<uint32_t> geschwindigkeiten;
        for (const auto& d : antrieb->Downloads())
            if (d.index == 0x6081 && d.sub == 0) geschwindigkeiten.push_back(d.wert);
        ASSERT_FALSE(geschwindigkeiten.empty());
        EXPECT_EQ(geschwindigkeiten.front(), f.v2);
        EXPECT_EQ(Fehlernummer.load(), 0);
        a.bSkalierungAusWahl = 0;
        a.fReferenzfahrtGeschwindigkeit1 = 0.0f;
        a.fReferenzfahrtGeschwindigkeit2 = 0.0f;
    });
}

// An output request that comes with a quick stop or a homing run is served
// while the quick stop waits for the halt (state 60) and while the homing
// waits for the drive (state 19, sub-steps 3 and 12), and each goes on after.
TEST_F(KinoTarS2Test, DigitaleAusgaengeImSchnellhaltUndInDerReferenzfahrt) {
    struct Fall {
        const char* name;
        bool schnellhalt;  // else a homing run
        std::vector<int32_t> weg;
    };
    // State 77 is the output write, taken in the middle of 60 or 19 and returning to it.
    const Fall faelle[] = {
        {"quick stop", true, {23, 60, 77, 60, 98, 99, 13}},
        {"homing run", false, {15, 17, 18, 19, 77, 19, 15}},
    };
    AchsData& a = atA[0];
    JeFall(faelle, Stufe::Eingeschaltet, [&](const Fall& f) {
        if (f.schnellhalt) {
            Fahren(1000000, 10000, [&] { return Zustand() == 23; });
            Sleep(50);
            ASSERT_EQ(Zustand(), 23);
        }
        Ausgaenge[256] = 0x3412;
        a.bDigitaleAusgaengeSenden = 1;
        if (f.schnellhalt) {
            a.bKVLSollGestopptWerden = 3;
        } else {
            a.lReferenzfahrtMethode = 35;
            a.bKVLMacheReferenzfahrt = 1;
        }
        const auto weg = Weg(
            [&] { return f.schnellhalt ? Zustand() == 13 : a.lStatus.load() == 33 && Zustand() == 15; }, 20000);
        EXPECT_EQ(weg, f.weg);
        EXPECT_EQ(a.bDigitaleAusgaengeSenden.load(), 0);
        // Output word 0x3412 lands in the upper 16 bits of 0x60FE:1, giving 0x12340000.
        EXPECT_EQ(antrieb->Wert(0x60FE, 1), 0x12340000u);
        // The homing run took the request only once it waited for the drive.
        if (!f.schnellhalt) {
            // Sub-step 3 was the one homing held when it handed over to the output write.
            EXPECT_EQ(atMCSD[0].lSDOSubStepAlt, 3);
        }
        EXPECT_EQ(a.lStatus.load(), f.schnellhalt ? 22 : 33);
        EXPECT_EQ(Fehlernummer.load(), 0);
        Ausgaenge[256] = 0;
    });
}

// The output write in the middle of the quick stop's wait for the halt
// leaves that wait the time it had: a drive that does not halt is reported
// after the whole wait, not after the write's answer wait.
TEST_F(KinoTarS2Test, AusgaengeVerkuerzenDieHaltewartezeitNicht) {
    Hochfahren(Stufe::Eingeschaltet);
    AchsData& a = atA[0];
    tMCSD& k = atMCSD[0];
    // State 60 is set directly with a 3000 step time-out and an output request; the loop counts
    // milliseconds until the node reaches 30 or 31.
    k.lAktionUndKommunikationStatus = 60;
    k.lSDOSubStep = 0;
    k.lSchrittTimeout = 3000;
    a.bDigitaleAusgaengeSenden = 1;
    int ms = 0;
    std::vector<int32_t> weg{Zustand()};
    for (; ms < 10000 && Zustand() != 30 && Zustand() != 31; ++ms) {
        Sleep(1);
        if (Zustand() != weg.back()) weg.push_back(Zustand());
    }
    EXPECT_EQ(weg, (std::vector<int32_t>{60, 77, 60, 30}));
    // 3000 to 3010 ms means the write's own answer wait neither shortened nor restarted the halt
    // wait.
    EXPECT_GE(ms, 3000);
    EXPECT_LE(ms, 3010);
}

TEST_F(KinoTarS2Test, OhneOperationalHeartbeatFolgt374) {
    Aufbauen();
    AchsData& a = atA[0];
    ASSERT_NO_FATAL_FAILURE(Pruefen());
    // With the heartbeat stopped, initialisation goes past 89 to 95 and 35 with 374, and lStatus
    // stays at the presence check's 4.
    antrieb->HeartbeatAnhalten(true);
    a.bKVLStarteInitialisierung = 1;
    const auto weg = Weg([&] { return Zustand() == 35; }, 20000);
    EXPECT_EQ(weg, (std::vector<int32_t>{3, 88, 6, 7, 8, 9, 89, 95, 35}));
    EXPECT_EQ(Fehlernummer.load(), 374);
    EXPECT_EQ(lFehlerAchse.load(), 0);
    EXPECT_EQ(a.lStatus.load(), 4);
}

}  // namespace
