// The node records: which record holds which node, the start values and what
// a re-initialisation resets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "can/driver.h"
#include "can/node_record.h"
#include "can/receive.h"
#include "core/process_image.h"

namespace {

// Re-initialises the node records before and after each test, so values written by one test never
// reach the next.
class CanKnotenRecord : public ::testing::Test {
protected:
    void SetUp() override { CanKnotenDatenInitialisieren(); }
    void TearDown() override { CanKnotenDatenInitialisieren(); }
};

// Rebuilds the 11-bit CAN identifier from two arbitration bytes. The first byte supplies the upper
// eight bits and the top three bits of the second byte supply the lower three. Example: bytes
// 0x40, 0x20 give 0x40 * 8 + 0x20 / 32 = 512 + 1 = 0x201.
uint16_t CobId(uint8_t arbitration0, uint8_t arbitration1) {
    return static_cast<uint16_t>(arbitration0 * 8 + arbitration1 / 32);
}

TEST_F(CanKnotenRecord, RecordsHoldTheirNodeIdsAndArbitrationBytes) {
    for (int i = 0; i < ANZAHL_KNOTEN; ++i) {
        const tMCSD& k = atMCSD[i];
        // Records 0 to 47 hold node ids 1 to 48, and record 48 holds the safety relay with id 53.
        // Ids 49 to 52 have no record.
        const uint16_t id = i < 48 ? static_cast<uint16_t>(i + 1) : 53;
        SCOPED_TRACE("record " + std::to_string(i));
        EXPECT_EQ(k.lKnotenIndex, static_cast<uint32_t>(i));
        EXPECT_EQ(k.wKnotenId, id);
        EXPECT_EQ(CobId(k.acArbitration[0], k.acArbitration[1]), id);
        // The second arbitration pair carries the id plus 48. For example, node 1 gives 49 and the
        // safety relay 53 gives 101.
        EXPECT_EQ(CobId(k.acArbitration48[0], k.acArbitration48[1]), id + 48);
        // The function code goes into the first byte: 0x600 + id for SDO.
        EXPECT_EQ(CobId(static_cast<uint8_t>(k.acArbitration[0] + 0xC0), k.acArbitration[1]), 0x600 + id);
        // Checked on every record: index-to-id and id-to-index are inverses of each other.
        EXPECT_EQ(KnotenIdVonIndex(i), id);
        EXPECT_EQ(KnotenIndexVonId(id), i);
    }
}

// Expected bytes of the record's own arbitration pair (a0, a1) and of its +48 pair (b0, b1).
TEST_F(CanKnotenRecord, EdgeRecordsOfTheNumbering) {
    struct Fall {
        int index;
        uint8_t a0, a1, b0, b1;
    };
    // Example: node 48 = 6 * 8 + 0 gives bytes 6, 0x00, and node 53 = 6 * 8 + 5 puts 5 * 32 = 0xA0
    // into the second byte.
    const Fall faelle[] = {
        {0, 0, 0x20, 6, 0x20},    // node 1: RPDO1 goes out as 0x40, 0x20 = 0x201; node 49
        {7, 1, 0x00, 7, 0x00},    // node 8
        {47, 6, 0x00, 12, 0x00},  // node 48; node 96
        {48, 6, 0xA0, 12, 0xA0},  // safety relay 53; node 101
    };
    for (const Fall& f : faelle) {
        const tMCSD& k = atMCSD[f.index];
        EXPECT_EQ(k.acArbitration[0], f.a0) << f.index;
        EXPECT_EQ(k.acArbitration[1], f.a1) << f.index;
        EXPECT_EQ(k.acArbitration48[0], f.b0) << f.index;
        EXPECT_EQ(k.acArbitration48[1], f.b1) << f.index;
    }
    // Adding 0x40 to the first byte adds 0x40 * 8 = 0x200 to the identifier, which puts a function
    // code on top of the node id: 0x200 + 1 = 0x201.
    EXPECT_EQ(CobId(static_cast<uint8_t>(atMCSD[0].acArbitration[0] + 0x40), atMCSD[0].acArbitration[1]), 0x201);
    // Indexes outside the records map to id 0. Ids without a record map to index -1, including the
    // gap 49 to 52, the unused id 0 and negative ids.
    EXPECT_EQ(KnotenIdVonIndex(-1), 0);
    EXPECT_EQ(KnotenIdVonIndex(49), 0);
    for (int id : {0, 49, 52, 54, 127, -3}) EXPECT_EQ(KnotenIndexVonId(id), -1) << id;
}

// Each I/O record 16 to 31 owns 16 output words starting at Ausgaenge[16 * (i - 16)], split into
// four RPDO areas of 4 words. Record 48 starts at word 320, and all other records have no area.
// Example: record 17, RPDO 2 points at Ausgaenge[16 + 8].
TEST_F(CanKnotenRecord, RpdoAreasOfIoNodesAndSafetyRelay) {
    for (int i = 0; i < ANZAHL_KNOTEN; ++i) {
        const tMCSD& k = atMCSD[i];
        std::atomic<uint16_t>* erwartet = nullptr;
        if (i >= 16 && i <= 31) erwartet = &Ausgaenge[16 * (i - 16)];
        if (i == 48) erwartet = &Ausgaenge[320];
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(k.pRpdoDaten[p], erwartet == nullptr ? nullptr : erwartet + 4 * p) << i << "/" << p;
            EXPECT_EQ(k.cRpdoLaenge[p].load(), 0) << i;
        }
    }
}

TEST_F(CanKnotenRecord, SdoStartValues) {
    for (tMCSD& k : atMCSD) {
        // At start, both send pointers aim at the record's own send buffer, so writes through
        // either land in acSDOSendeDaten.
        EXPECT_EQ(k.pSDOSendeDaten, k.acSDOSendeDaten);
        EXPECT_EQ(k.pSDOSendeDaten2, k.acSDOSendeDaten);
        EXPECT_EQ(k.cSDOAntwortEmpfangen.load(), 0);
        EXPECT_EQ(k.cSDOAntwortLaenge.load(), 0);
        EXPECT_EQ(k.wSDOIndex, 0);
        EXPECT_EQ(k.cSDOSubIndex, 0);
        EXPECT_EQ(k.lSDOListenPosition, 0);
        EXPECT_EQ(k.lSDOSubStep.load(), 0);
        EXPECT_EQ(k.bErsterStartNachEinschalten.load(), 1);
        EXPECT_EQ(k.acDeviceName[0], '\0');
    }
    // A value stored through the pointer is what the request carries.
    CanSdoWertSetzen(atMCSD[3], 0x11223344);
    // Little-endian order: the lowest byte 0x44 comes first.
    const uint8_t erwartet[4] = {0x44, 0x33, 0x22, 0x11};
    EXPECT_EQ(std::memcmp(atMCSD[3].acSDOSendeDaten, erwartet, 4), 0);
}

// Both the start of the node data and CanMasterDatenInit zero the lost-message counter, the
// unknown-interrupt counters and every element of CanUnbekannteArtZaehler.
TEST_F(CanKnotenRecord, StartClearsTheMasterCounters) {
    lAnzahlCanLostMessage = 5;
    lAnzahlUnbekannteCAN_IRQ_NODE_GUARDING = 6;
    lAnzahlUnbekannteCAN_IRQ_09 = 7;
    lAnzahlUnbekannteCAN_IRQ_RxPDO1 = 8;
    for (auto& z : CanUnbekannteArtZaehler) z = 9;
    EXPECT_EQ(CanKnotenDatenInitialisieren(), 0);
    EXPECT_EQ(lAnzahlCanLostMessage.load(), 0u);
    EXPECT_EQ(lAnzahlUnbekannteCAN_IRQ_NODE_GUARDING.load(), 0u);
    EXPECT_EQ(lAnzahlUnbekannteCAN_IRQ_09.load(), 0u);
    EXPECT_EQ(lAnzahlUnbekannteCAN_IRQ_RxPDO1.load(), 0u);
    for (auto& z : CanUnbekannteArtZaehler) EXPECT_EQ(z.load(), 0u);

    lAnzahlCanLostMessage = 5;
    CanUnbekannteArtZaehler[3] = 2;
    EXPECT_EQ(CanMasterDatenInit(), 0);
    EXPECT_EQ(lAnzahlCanLostMessage.load(), 0u);
    EXPECT_EQ(CanUnbekannteArtZaehler[3].load(), 0u);
}

// Every field gets a value; the re-initialisation clears exactly the reset
// fields and leaves SDO state, PDO pointers and lengths, heartbeat bytes and
// counter fields alone.
TEST_F(CanKnotenRecord, ReinitialisationResetsOnlyTheResetFields) {
    // Pointer targets outside the output image. After the re-initialisation, an unchanged pointer
    // proves the RPDO pointers were not rewritten.
    std::atomic<uint16_t> fremd[4];
    for (tMCSD& k : atMCSD) {
        k.lType = 22;
        k.lAktionUndKommunikationStatus = 13;
        k.lAktionUndKommunikationStatusGespeichert = 12;
        k.bStarteHoleSlaveDeviceType = 1;
        k.bPruefeObSlaveDa = 1;
        k.bStarteInitialisierung = 1;
        k.lAnzahlSdoAntwortenOhneRoute = 4;
        k.lAnzahlWiederholenDaSdoPdoTimeout = 3;
        k.wGeraeteProfilNummer = 402;
        k.cGeraeteProfilType = 2;
        k.cGeraeteProfilZusatz = 7;
        std::strcpy(k.acDeviceName, "EPOS2");
        std::strcpy(k.acManufacturerSoftwareVersion, "V1");
        k.lSoftwareVersion = 0x1234;
        k.lVendorID = 0xFB;
        k.lIdentitaetWort = 1;
        k.lSeriennummer = 2;
        k.lIdentitaetWort3 = 3;
        k.wAnzahlAdWandler = 4;
        k.wAnzahlDaWandler = 3;
        k.wAnzahlSonderklemmen = 2;
        k.wSonderklemme1Typ = 5101;
        k.wSonderklemme2Typ = 5111;
        // kept
        k.lSDOSubStep = 2;
        k.lSDOListenPosition = 5;
        k.wSDOIndex = 0x6040;
        k.cSDOAntwortEmpfangen = 1;
        k.cHeartbeatEmpfangen = 2;
        for (int p = 0; p < 4; ++p) {
            k.cRpdoLaenge[p] = 8;
            k.pRpdoDaten[p] = &fremd[p];
        }
        k.lZaehler1Kanal = 6;
        k.lZaehler2Vorgabe = 300;
        k.lProductcode = 0x4711;
        k.wAnzahlDigitalEinBloecke = 2;
    }
    // Everything set above the "kept" mark must come back as zero or an empty string. Everything
    // below it must be unchanged.
    EXPECT_EQ(CanMasterDatenInit(), 0);
    for (int i = 0; i < ANZAHL_KNOTEN; ++i) {
        const tMCSD& k = atMCSD[i];
        SCOPED_TRACE("record " + std::to_string(i));
        EXPECT_EQ(k.lType.load(), 0);
        EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), 0);
        EXPECT_EQ(k.lAktionUndKommunikationStatusGespeichert.load(), 0);
        EXPECT_EQ(k.bStarteHoleSlaveDeviceType.load(), 0);
        EXPECT_EQ(k.bPruefeObSlaveDa.load(), 0);
        EXPECT_EQ(k.bStarteInitialisierung.load(), 0);
        EXPECT_EQ(k.lAnzahlSdoAntwortenOhneRoute.load(), 0u);
        EXPECT_EQ(k.lAnzahlWiederholenDaSdoPdoTimeout.load(), 0);
        EXPECT_EQ(k.wGeraeteProfilNummer, 0);
        EXPECT_EQ(k.cGeraeteProfilType, 0);
        EXPECT_EQ(k.cGeraeteProfilZusatz, 0);
        EXPECT_EQ(k.acDeviceName[0], '\0');
        EXPECT_EQ(k.acManufacturerSoftwareVersion[0], '\0');
        EXPECT_EQ(k.lSoftwareVersion, 0u);
        EXPECT_EQ(k.lVendorID, 0u);
        EXPECT_EQ(k.lIdentitaetWort, 0u);
        EXPECT_EQ(k.lSeriennummer, 0u);
        EXPECT_EQ(k.lIdentitaetWort3, 0u);
        EXPECT_EQ(k.wAnzahlAdWandler, 0);
        EXPECT_EQ(k.wAnzahlDaWandler, 0);
        EXPECT_EQ(k.wAnzahlSonderklemmen, 0);
        EXPECT_EQ(k.wSonderklemme1Typ, 0);
        EXPECT_EQ(k.wSonderklemme2Typ, 0);

        EXPECT_EQ(k.lSDOSubStep.load(), 2);
        EXPECT_EQ(k.lSDOListenPosition, 5);
        EXPECT_EQ(k.wSDOIndex, 0x6040);
        EXPECT_EQ(k.cSDOAntwortEmpfangen.load(), 1);
        EXPECT_EQ(k.cHeartbeatEmpfangen.load(), 2);
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(k.cRpdoLaenge[p].load(), 8);
            EXPECT_EQ(k.pRpdoDaten[p], &fremd[p]);
        }
        EXPECT_EQ(k.lZaehler1Kanal, 6u);
        EXPECT_EQ(k.lZaehler2Vorgabe, 300u);
        EXPECT_EQ(k.lProductcode, 0x4711u);
        EXPECT_EQ(k.wAnzahlDigitalEinBloecke, 2);
        // The node id survives too and still follows the numbering.
        EXPECT_EQ(k.wKnotenId, KnotenIdVonIndex(i));
    }
}

}  // namespace
