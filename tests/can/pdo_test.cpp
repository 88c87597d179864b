// PDO senders on the simulated bus: the RPDOs of the I/O nodes and of the
// safety relay, the analogue outputs, the counter presets, their shared
// transmit objects, and the counter records and the analogue output image.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "can/driver.h"
#include "can/node_record.h"
#include "can/pdo.h"
#include "can/transmit.h"
#include "core/config.h"
#include "core/process_image.h"
#include "interpreter/output_flush.h"
#include "runtime/startup.h"
#include "platform/can_chip.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "sim/can_bus.h"
#include "sim/can_test_hilfen.h"
#include "support/sim_can_bus_setup.h"

using namespace cantest;

namespace {

// Zeroes the digital and analogue output images, their changed flags and the analogue send flag.
// SetUp and TearDown both call it, so no test sees words or pending flags left by another.
void BilderLoeschen() {
    for (auto& w : Ausgaenge) w = 0;
    for (auto& f : AusgangGeaendert) f = 0;
    for (auto& w : AnalogAusgaenge) w = 0;
    for (auto& f : AnalogAusgangGeaendert) f = 0;
    bAnalogAusgangSenden = 0;
}

// Each test starts a CAN master on a newly set up simulated bus with CAN process data, sync and
// axes switched off. Each test also owns a Pruefer p, whose empfangen list and Mit lookup give the
// frames seen on that bus. TearDown drops p first, then resets driver, bus and chip before the
// records and images are cleared again.
class PdoSender : public ::testing::Test {
protected:
    void SetUp() override {
        SimCanBusAufsetzen(nullptr);
        Speichermedium = 0;
        Speichere(Systemkonfiguration.bCanProzessdaten, 0);
        Speichere(Systemkonfiguration.bSyncFreigabe, 0);
        Speichere(Systemkonfiguration.lAnzahlAchsen, 0);
        // A fatal failure here returns from SetUp, and gtest then skips the test body, so no test
        // runs against a master that did not start.
        ASSERT_EQ(CanMasterStarten(), 0);
        BilderLoeschen();
        CanZaehlerDatenInitialisieren();
        // Reset because one test expects this counter to reach exactly 5 after its five calls.
        lAnzahlAnalogAusgaengeOhneBereich = 0;
        p = std::make_unique<Pruefer>();
    }
    void TearDown() override {
        p.reset();
        CanTreiberZuruecksetzen();
        SimBus().Zuruecksetzen();
        Can82527Reset();
        // Process data go off again and the node and counter records are set up afresh, since
        // tests write atMCSD and atCntDaten fields directly.
        Speichere(Systemkonfiguration.bCanProzessdaten, 0);
        CanKnotenDatenInitialisieren();
        CanZaehlerDatenInitialisieren();
        BilderLoeschen();
        SimulationBeenden();
    }

    // Occupies the five general transmit objects with pending frames of
    // other keys.
    static void SendeObjekteBelegen() {
        // The arbitration bytes hold the top eight ID bits in byte 0 and the low three in bits
        // 5..7 of byte 1. For 0x702 that gives 0x702 >> 3 = 0xE0 and (0x702 & 7) << 5 = 0x40. The
        // COB-IDs 0x700..0x704 are exactly those that AnzahlGesendet leaves out.
        for (uint16_t i = 0; i < 5; ++i) {
            CanTelegrammVorlage v{};
            const uint16_t cobId = static_cast<uint16_t>(0x700 + i);
            v.acArbitration[0] = static_cast<uint8_t>(cobId >> 3);
            v.acArbitration[1] = static_cast<uint8_t>((cobId & 7) << 5);
            v.cLaenge = 1;
            // On failure the ASSERT only leaves this helper; the calling test runs on with fewer
            // objects occupied.
            ASSERT_EQ(CanSendeTelegramm(&v), 0);
        }
    }

    // The frame of one COB-ID that went out, checked to be the only one.
    CanTelegramm Einzig(uint32_t cobId) const {
        // The count check is non-fatal and prints the COB-ID in hex. With no frame, a
        // value-initialised CanTelegramm comes back, so the caller compares zeros instead of
        // reading past an empty vector.
        auto frames = p->Mit(cobId);
        EXPECT_EQ(frames.size(), 1u) << std::hex << cobId;
        return frames.empty() ? CanTelegramm{} : frames[0].t;
    }

    size_t AnzahlGesendet() const {
        size_t n = 0;
        // Frames 0x700..0x704 are the fillers from SendeObjekteBelegen and are not counted, so the
        // result is the number of frames the code under test put out.
        for (const auto& e : p->empfangen) n += (e.t.id < 0x700 || e.t.id > 0x704) ? 1 : 0;
        return n;
    }

    // Created anew in each SetUp and released first in TearDown.
    std::unique_ptr<Pruefer> p;
};

// ---- RPDOs of the I/O nodes ------------------------------------------------------------------

TEST_F(PdoSender, RpdoOfAnIoNodeCarriesItsWordsWithTheConfiguredLength) {
    using Sender = int (*)(uint32_t);
    // Each case pairs an RPDO sender with its RPDO index p (0..3), which is used both for
    // cRpdoLaenge and for the word offset. It also gives the COB-ID record 16 sends it under;
    // 0x211..0x511 put record 16 at node id 17 (0x11).
    struct Fall {
        Sender sender;
        int p;
        uint32_t cobId;
    };
    const Fall faelle[] = {{CanSendeRxPdo1Knoten, 0, 0x211},
                           {CanSendeRxPdo2Knoten, 1, 0x311},
                           {CanSendeRxPdo3Knoten, 2, 0x411},
                           {CanSendeRxPdo4Knoten, 3, 0x511}};
    // Every word gets a distinct value so that a frame from the wrong word shows. Word w =
    // 0x1000*(w/4) + 0x100*(w%4) + w, e.g. word 5 = 0x1105. RPDO p of record 16 starts with word
    // 4p, so RPDO 2 must carry word 8 = 0x2008 as bytes 0x08, 0x20.
    for (uint32_t w = 0; w < 16; ++w) Ausgaenge[w] = static_cast<uint16_t>(0x1000 * (w / 4) + 0x0100 * (w % 4) + w);
    for (const Fall& f : faelle) {
        // Cleared per case so Einzig sees only this sender's frame.
        p->empfangen.clear();
        // With two bytes, only the first word of the RPDO goes out.
        atMCSD[16].cRpdoLaenge[f.p] = 2;
        ASSERT_EQ(f.sender(16), 0);
        // Sleep(2) lets the queued frame pass the simulated bus before it is looked for; every
        // send check in this file waits this way.
        Sleep(2);
        const CanTelegramm t = Einzig(f.cobId);
        EXPECT_EQ(t.laenge, 2);
        const uint16_t wort = Ausgaenge[4 * f.p].load();
        EXPECT_EQ(t.daten[0], wort & 0xFF) << f.p;  // low byte first
        EXPECT_EQ(t.daten[1], wort >> 8) << f.p;
        EXPECT_EQ(AnzahlGesendet(), 1u);
    }
    // The RPDOs of a node are sent under the key of its node id.
    EXPECT_GE(CanSucheSendeObjekt(atMCSD[16].acArbitration[0], atMCSD[16].acArbitration[1]), 0);
}

TEST_F(PdoSender, RpdoLengthDecidesHowManyBytesGoOut) {
    // Words 16..19 are record 17's first RPDO (16 words per record, four per RPDO). The value
    // 0x0101*(w-15) makes both bytes of word 16 equal 1, those of word 17 equal 2 and so on, so
    // data byte i must be i/2 + 1.
    for (uint32_t w = 16; w < 20; ++w) Ausgaenge[w] = static_cast<uint16_t>(0x0101 * (w - 15));
    struct Fall {
        uint8_t laenge;
        uint8_t dlc;
    };
    // A length above 8 is cut to DLC 8. An odd length sends only the low byte of its last word,
    // e.g. length 3 gives 1, 1, 2.
    const Fall faelle[] = {{1, 1}, {3, 3}, {8, 8}, {12, 8}, {255, 8}};
    for (const Fall& f : faelle) {
        p->empfangen.clear();
        atMCSD[17].cRpdoLaenge[0] = f.laenge;
        ASSERT_EQ(CanSendeRxPdo1Knoten(17), 0);
        Sleep(2);
        const CanTelegramm t = Einzig(0x212);
        EXPECT_EQ(t.laenge, f.dlc) << int(f.laenge);
        for (int i = 0; i < t.laenge; ++i) EXPECT_EQ(t.daten[i], i / 2 + 1) << int(f.laenge) << "/" << i;
    }
}

TEST_F(PdoSender, NothingToSendGivesZeroWithoutAFrame) {
    // Length 0 (drives, RFID units and unconfigured RPDOs), records without
    // RPDO words, and record indexes outside the node records.
    atMCSD[0].cRpdoLaenge[0] = 8;  // a drive record has no RPDO words
    // Records 16 and 31 get no RPDO length here. Record 0 is a drive record and sends nothing even
    // with length 8, and 49, 1000 and 0xFFFFFFFF lie beyond the records. Each call returns 0, the
    // same code as a sent frame, so only the frame count below tells the two apart.
    EXPECT_EQ(CanSendeRxPdo1Knoten(16), 0);
    EXPECT_EQ(CanSendeRxPdo4Knoten(31), 0);
    EXPECT_EQ(CanSendeRxPdo1Knoten(0), 0);
    EXPECT_EQ(CanSendeRxPdo1Knoten(49), 0);
    EXPECT_EQ(CanSendeRxPdo2Knoten(1000), 0);
    EXPECT_EQ(CanSendeRxPdo3Knoten(0xFFFFFFFFu), 0);
    Sleep(2);
    EXPECT_EQ(AnzahlGesendet(), 0u);
}

TEST_F(PdoSender, NoFreeObjectReturnsOneAndSendsNothing) {
    // Record 16 is given an RPDO length, two analogue channels and counter channel 4 with a
    // preset, so every sender below has something to send and its 1 can come only from the
    // occupied objects.
    atMCSD[16].cRpdoLaenge[0] = 2;
    atMCSD[16].wAnzahlDaWandler = 2;
    atMCSD[16].lZaehler1Kanal = 4;
    atMCSD[16].lZaehler1Vorgabe = 300;
    atCntDaten[4].lZaehlerstand = 17;
    SendeObjekteBelegen();
    EXPECT_EQ(CanSendeRxPdo1Knoten(16), 1);
    EXPECT_EQ(CanSendePnozRxPdo1(), 1);
    EXPECT_EQ(CanSendeAnalogAusgaenge(atMCSD[16]), 1);
    EXPECT_EQ(CanSendeZaehlerA(atMCSD[16]), 1);
    EXPECT_EQ(CanSendeZaehlerADaten(atMCSD[16]), 1);
    EXPECT_EQ(atCntDaten[4].lZaehlerstand.load(), 17);  // nothing queued, count unchanged
    Sleep(2);
    // The five fillers are excluded, so zero means none of the five calls got a frame out.
    EXPECT_EQ(AnzahlGesendet(), 0u);
}

TEST_F(PdoSender, FourDueRpdosOfANodeLeaveOneByOneInOrder) {
    // Record 19 is node id 20, as the COB-IDs 0x214..0x514 below show.
    tMCSD& knoten = atMCSD[19];  // node 20
    knoten.wGeraeteProfilNummer = 401;
    for (int g = 0; g < 4; ++g) {
        knoten.cRpdoLaenge[g] = 8;
        // Writes g+1 into RPDO g of record 19. The address steps by 64 per RPDO, and the first
        // data byte of each frame is checked against g+1 below.
        AusgangsWortSchreiben(static_cast<uint32_t>(16 * 3 * 16 + 64 * g + 1), static_cast<uint16_t>(g + 1));
    }
    // AusgaengeAnModuleSenden is used with CAN process data on; SetUp leaves it off.
    Speichere(Systemkonfiguration.bCanProzessdaten, 1);
    AusgaengeAnModuleSenden();
    // One call sends only the node's first due RPDO. Its changed flag (12, one flag per four
    // output words) is cleared, while the flags of RPDOs 2..4 stay set.
    EXPECT_EQ(AusgangGeaendert[12].load(), 0);
    EXPECT_EQ(AusgangGeaendert[13].load(), 1);
    EXPECT_EQ(AusgangGeaendert[14].load(), 1);
    EXPECT_EQ(AusgangGeaendert[15].load(), 1);
    // Eight more passes, a millisecond apart, let the remaining three RPDOs leave one at a time.
    for (int i = 0; i < 8; ++i) {
        Sleep(1);
        AusgaengeAnModuleSenden();
    }
    Sleep(2);
    std::vector<uint32_t> ids;
    for (const auto& e : p->empfangen) ids.push_back(e.t.id);
    EXPECT_EQ(ids, (std::vector<uint32_t>{0x214, 0x314, 0x414, 0x514}));
    // Bounded by the frame count, so a short list fails the comparison above without an index past
    // its end.
    for (size_t i = 0; i < p->empfangen.size() && i < 4; ++i) EXPECT_EQ(p->empfangen[i].t.daten[0], static_cast<int>(i + 1)) << i;
}

TEST_F(PdoSender, SafetyRelayRpdosAreEightBytesOfItsWords) {
    using Sender = int (*)();
    // Senders for g = 0..3 with COB-IDs 0x235..0x535, that is node id 0x35 = 53.
    const Sender sender[4] = {CanSendePnozRxPdo1, CanSendePnozRxPdo2, CanSendePnozRxPdo3, CanSendePnozRxPdo4};
    const uint32_t cobIds[4] = {0x235, 0x335, 0x435, 0x535};
    // Words 320..335 hold (w-320)*0x0202 + 0x0100, two different bytes per word, e.g. word 321 =
    // 0x0302. RPDO g carries words 320+4g..323+4g, low byte first.
    for (uint32_t w = 320; w < 336; ++w) Ausgaenge[w] = static_cast<uint16_t>((w - 320) * 0x0202 + 0x0100);
    atMCSD[KNOTEN_INDEX_SICHERHEITSRELAIS].cRpdoLaenge[0] = 1;  // the relay always sends 8 bytes
    for (int g = 0; g < 4; ++g) {
        p->empfangen.clear();
        ASSERT_EQ(sender[g](), 0);
        Sleep(2);
        const CanTelegramm t = Einzig(cobIds[g]);
        EXPECT_EQ(t.laenge, 8);
        for (int i = 0; i < 8; ++i) {
            const uint16_t wort = Ausgaenge[320 + 4 * g + i / 2].load();
            EXPECT_EQ(t.daten[i], (i % 2 == 0) ? (wort & 0xFF) : (wort >> 8)) << g << "/" << i;
        }
    }
}

// ---- analogue outputs -------------------------------------------------------------------------

TEST_F(PdoSender, AnalogueOutputsByChannelCount) {
    struct Fall {
        int knoten;     // record index
        uint16_t kanaele;
        uint32_t cobId;  // 0: no frame
        uint8_t dlc;
    };
    // The DLC is two bytes per channel capped at 8 (3 channels give 6, 9 give 8), and 0 channels
    // send no frame. The COB-ID is 0x200 + node id + 48, e.g. 0x241 for record 16 (id 17) and
    // 0x250 for record 31 (id 32).
    const Fall faelle[] = {
        {16, 3, 0x241, 6}, {16, 1, 0x241, 2}, {16, 4, 0x241, 8}, {16, 9, 0x241, 8}, {31, 2, 0x250, 4}, {16, 0, 0, 0},
    };
    // Word i = 0x100*i + 0x11, so the low byte is always 0x11 and the high byte is the word index.
    for (int i = 0; i < ANZAHL_ANALOG_WORTE; ++i) AnalogAusgaenge[i] = static_cast<uint16_t>(0x0100 * i + 0x11);
    for (const Fall& f : faelle) {
        p->empfangen.clear();
        atMCSD[f.knoten].wAnzahlDaWandler = f.kanaele;
        EXPECT_EQ(CanSendeAnalogAusgaenge(atMCSD[f.knoten]), 0);
        Sleep(2);
        if (f.cobId == 0) {
            EXPECT_EQ(AnzahlGesendet(), 0u);
            continue;
        }
        const CanTelegramm t = Einzig(f.cobId);
        EXPECT_EQ(t.laenge, f.dlc) << f.kanaele;
        // Record r's analogue words start at 4*(r-16), so record 31 uses words 60..63.
        const int erstes = 4 * (f.knoten - 16);
        for (int b = 0; b < t.laenge; ++b) {
            const uint16_t wort = AnalogAusgaenge[erstes + b / 2].load();
            EXPECT_EQ(t.daten[b], (b % 2 == 0) ? (wort & 0xFF) : (wort >> 8)) << f.kanaele << "/" << b;
        }
    }
}

TEST_F(PdoSender, AnalogueOutputsOutsideNodeIds17To32AreNotSent) {
    // Only the modules on 17..32 have analogue output words; a record beyond
    // them (an RFID unit's record, the safety relay) sends nothing.
    const int knoten[] = {0, 15, 32, 47, KNOTEN_INDEX_SICHERHEITSRELAIS};
    // Each call returns 0 and sends nothing, but counts once in lAnzahlAnalogAusgaengeOhneBereich,
    // which SetUp zeroed; five records give 5.
    for (int k : knoten) {
        atMCSD[k].wAnzahlDaWandler = 4;
        EXPECT_EQ(CanSendeAnalogAusgaenge(atMCSD[k]), 0) << k;
    }
    Sleep(2);
    EXPECT_EQ(AnzahlGesendet(), 0u);
    EXPECT_EQ(lAnzahlAnalogAusgaengeOhneBereich.load(), 5u);
}

// ---- counter presets ----------------------------------------------------------------------------

TEST_F(PdoSender, CounterPresetFrames) {
    using Sender = int (*)(tMCSD&);
    // kennung is the expected first data byte: 4 for CanSendeZaehlerA/B and 0 for the Daten
    // senders. kanal is the counter record that only the Daten senders preset.
    struct Fall {
        Sender sender;
        uint32_t cobId;
        uint8_t kennung;
        int kanal;  // counter record taking the preset, -1 none
    };
    const Fall faelle[] = {{CanSendeZaehlerA, 0x341, 4, -1},
                           {CanSendeZaehlerB, 0x441, 4, -1},
                           {CanSendeZaehlerADaten, 0x341, 0, 6},
                           {CanSendeZaehlerBDaten, 0x441, 0, 7}};
    tMCSD& knoten = atMCSD[16];
    knoten.lZaehler1Kanal = 6;
    knoten.lZaehler2Kanal = 7;
    knoten.lZaehler1Vorgabe = 300;
    knoten.lZaehler2Vorgabe = 0x12345;  // only the low two bytes go out
    for (const Fall& f : faelle) {
        p->empfangen.clear();
        // Records 6 and 7 are reset per case to a count of -1 with both edge flags set, so any
        // change found belongs to this send.
        for (int c : {6, 7}) {
            atCntDaten[c].lZaehlerstand = -1;
            atCntDaten[c].bFlankeAuf = 1;
            atCntDaten[c].bFlankeAb = 1;
        }
        ASSERT_EQ(f.sender(knoten), 0);
        Sleep(2);
        const CanTelegramm t = Einzig(f.cobId);
        EXPECT_EQ(t.laenge, 6);
        // 0x341 frames carry counter 1's preset (300) and 0x441 frames counter 2's (0x12345).
        const uint32_t vorgabe = f.cobId == 0x341 ? 300 : 0x12345;
        // The frame holds kennung, the preset's low byte, its next byte, then zeros. 0x12345 gives
        // 0x45, 0x23, and its 0x01 is dropped.
        const uint8_t erwartet[8] = {f.kennung, static_cast<uint8_t>(vorgabe & 0xFF),
                                     static_cast<uint8_t>((vorgabe >> 8) & 0xFF), 0, 0, 0, 0, 0};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(t.daten[i], erwartet[i]) << std::hex << f.cobId << "/" << i;
        for (int c : {6, 7}) {
            // The Daten sender writes the preset into its channel's count and clears both edges.
            // The other record keeps -1 and its set edge flag.
            if (c == f.kanal) {
                EXPECT_EQ(atCntDaten[c].lZaehlerstand.load(), static_cast<int32_t>(vorgabe));
                EXPECT_EQ(atCntDaten[c].bFlankeAuf.load(), 0);
                EXPECT_EQ(atCntDaten[c].bFlankeAb.load(), 0);
            } else {
                EXPECT_EQ(atCntDaten[c].lZaehlerstand.load(), -1) << c;
                EXPECT_EQ(atCntDaten[c].bFlankeAuf.load(), 1) << c;
            }
        }
    }
}

TEST_F(PdoSender, PresetWithPreset300) {
    tMCSD& knoten = atMCSD[16];
    knoten.lZaehler1Kanal = 0;
    knoten.lZaehler1Vorgabe = 300;
    ASSERT_EQ(CanSendeZaehlerADaten(knoten), 0);
    Sleep(2);
    const CanTelegramm t = Einzig(0x341);
    // 300 = 0x012C, so bytes 1 and 2 are 0x2C = 44 and 1.
    const uint8_t erwartet[6] = {0, 44, 1, 0, 0, 0};
    ASSERT_EQ(t.laenge, 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(t.daten[i], erwartet[i]) << i;
    EXPECT_EQ(atCntDaten[0].lZaehlerstand.load(), 300);
}

TEST_F(PdoSender, PresetOfAChannelOutsideTheRecordsTouchesNoRecord) {
    tMCSD& knoten = atMCSD[16];
    // One past the last counter record and the largest 32-bit value are used here. Both presets
    // still go out, but no counter record changes.
    knoten.lZaehler1Kanal = ANZAHL_ZAEHLER_KANAELE;
    knoten.lZaehler2Kanal = 0xFFFFFFFFu;
    knoten.lZaehler1Vorgabe = 5;
    knoten.lZaehler2Vorgabe = 6;
    // Every record gets 99 so that a write to any of them shows.
    for (auto& z : atCntDaten) z.lZaehlerstand = 99;
    EXPECT_EQ(CanSendeZaehlerADaten(knoten), 0);
    Sleep(2);  // both presets of a node share one object
    EXPECT_EQ(CanSendeZaehlerBDaten(knoten), 0);
    Sleep(2);
    for (auto& z : atCntDaten) EXPECT_EQ(z.lZaehlerstand.load(), 99);
    EXPECT_EQ(p->Mit(0x341).size(), 1u);
    EXPECT_EQ(p->Mit(0x441).size(), 1u);
}

TEST_F(PdoSender, AnalogueAndCounterFramesOfANodeShareOneObject) {
    tMCSD& knoten = atMCSD[16];
    knoten.wAnzahlDaWandler = 1;
    // Record 16's analogue frame is pending under key id + 48 = 65.
    ASSERT_EQ(CanSendeAnalogAusgaenge(knoten), 0);
    // The same key (node id + 48) is pending: the counter frame waits although
    // four objects are free.
    EXPECT_EQ(CanSendeZaehlerA(knoten), 1);
    // Another node's frame takes another object.
    atMCSD[17].wAnzahlDaWandler = 1;
    EXPECT_EQ(CanSendeAnalogAusgaenge(atMCSD[17]), 0);
    Sleep(2);
    // After the Sleep the analogue frame has left and key 65 is free again, so counter A now
    // sends.
    EXPECT_EQ(CanSendeZaehlerA(knoten), 0);
    Sleep(2);
    std::vector<uint32_t> ids;
    for (const auto& e : p->empfangen) ids.push_back(e.t.id);
    // The order is 0x241, 0x242, then the counter frame 0x341.
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids.back(), 0x341u);
}

// ---- records and the analogue image -------------------------------------------------------------

TEST_F(PdoSender, CounterRecordsAreClearedWhole) {
    // Every field, the spare bytes and the word array included, is made non-zero, so the
    // initialiser must clear the whole record, not only the count.
    for (auto& z : atCntDaten) {
        z.lZaehlerstand = 7;
        z.bFlankeAuf = 1;
        z.bFlankeAb = 1;
        z.cStatus = 0x18;
        z.cAnforderung = 3;
        z.acFrei[0] = z.acFrei[1] = 1;
        for (auto& w : z.alWorte) w = 9;
        z.lWort = 9;
        z.cByte = 9;
    }
    CanZaehlerDatenInitialisieren();
    for (const auto& z : atCntDaten) {
        EXPECT_EQ(z.lZaehlerstand.load(), 0);
        EXPECT_EQ(z.bFlankeAuf.load(), 0);
        EXPECT_EQ(z.bFlankeAb.load(), 0);
        EXPECT_EQ(z.cStatus.load(), 0);
        EXPECT_EQ(z.cAnforderung.load(), 0);
        EXPECT_EQ(z.acFrei[0] | z.acFrei[1], 0);
        for (auto w : z.alWorte) EXPECT_EQ(w, 0u);
        EXPECT_EQ(z.lWort, 0u);
        EXPECT_EQ(z.cByte, 0);
    }
}

TEST_F(PdoSender, AnalogueOutputImageClearAndZeroSend) {
    for (auto& w : AnalogAusgaenge) w = 0x55;
    for (auto& f : AnalogAusgangGeaendert) f = 1;
    bAnalogAusgangSenden = 1;
    // Clearing resets words, changed flags and the send flag, so nothing is left to send.
    CanIoAusgaengeLoeschen();
    for (auto& w : AnalogAusgaenge) EXPECT_EQ(w.load(), 0);
    for (auto& f : AnalogAusgangGeaendert) EXPECT_EQ(f.load(), 0);
    EXPECT_EQ(bAnalogAusgangSenden.load(), 0);

    for (auto& w : AnalogAusgaenge) w = 0x55;
    // Zero-sending also zeroes the words, but sets every changed flag and the send flag, so zeros
    // for all analogue outputs are due to go out.
    CanIoAusgaengeNullSenden();
    for (auto& w : AnalogAusgaenge) EXPECT_EQ(w.load(), 0);
    for (auto& f : AnalogAusgangGeaendert) EXPECT_EQ(f.load(), 1);
    EXPECT_EQ(bAnalogAusgangSenden.load(), 1);
}

}  // namespace
