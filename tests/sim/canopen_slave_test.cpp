// The CANopen slave core, talked to by a recording node on the simulated bus.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "can_test_hilfen.h"
#include "platform/can_chip.h"
#include "platform/platform.h"
#include "sim/can_bus.h"
#include "sim/canopen_slave.h"

using namespace cantest;

namespace {

// Assembles bytes 4..7 of an SDO frame little-endian into one word. For an abort frame that is the
// abort code; for an initiate or expedited answer it is the data or indicated size, which several
// tests read the same way. Example: bytes 30 00 09 06 give 0x06090030.
uint32_t AbortCode(const CanTelegramm& t) {
    return static_cast<uint32_t>(t.daten[4]) | static_cast<uint32_t>(t.daten[5]) << 8 |
           static_cast<uint32_t>(t.daten[6]) << 16 | static_cast<uint32_t>(t.daten[7]) << 24;
}

// Each test gets a freshly started simulation, an emptied bus, a recording node, and slave node 5
// with its identity and the test objects 0x2000..0x2002.
class Slave : public ::testing::Test {
protected:
    void SetUp() override {
        SimulationStarten(nullptr);
        SimBus().Zuruecksetzen();
        Can82527Reset();  // the controller stays in Init: off the bus
        p = std::make_unique<Pruefer>();
        s = std::make_unique<CanOpenSlave>(5);
        // The tests read these back: 0x00020192 as 0x1000:0, the eleven-character text as the
        // segmented upload of 0x1008, 0x4711 and 3 as 0x1018:2 and 0x1018:3. The three-character
        // text comes back expedited from 0x1009, and the five-character one as a five-byte
        // segmented upload of 0x100A.
        s->IdentitaetSetzen(0x00020192, "SK4080C1/24", 313, 0x4711, 3, 99, "HW1", "V2.01");
        // Created without the final flag; the mapping test shows such an entry is refused as
        // NICHT_ABBILDBAR. A reset node brings it back to its default 7.
        s->ObjektAnlegen(0x2000, 0, Zugriff::LesenSchreiben, 2, 7);
        s->ObjektAnlegen(0x2001, 1, Zugriff::LesenSchreiben, 1, 0xAB, true);
        s->ObjektAnlegen(0x2001, 2, Zugriff::LesenSchreiben, 2, 0xBEEF, true);
        s->ObjektAnlegen(0x2001, 3, Zugriff::LesenSchreiben, 3, 0x123456, true);
        s->ObjektAnlegen(0x2001, 4, Zugriff::LesenSchreiben, 4, 0x89ABCDEF, true);
        // Write-only, so an upload in strict mode answers NUR_SCHREIBEN.
        s->ObjektAnlegen(0x2002, 0, Zugriff::NurSchreiben, 4, 0, true);
        // Boot delay 0, so the boot-up goes out within the following 1 ms sleep; clearing the log
        // afterwards lets every test start with no recorded frames.
        s->BootVerzoegerungSetzen(0);
        s->Einschalten();
        Sleep(1);
        p->empfangen.clear();
    }
    // Torn down in reverse order of creation, slave first, before the bus is emptied and the
    // simulation ends.
    void TearDown() override {
        s.reset();
        p.reset();
        SimBus().Zuruecksetzen();
        SimulationBeenden();
    }
    // NMT command on COB-ID 0 with the target node in byte 1; node 0 reaches every node. The 1 ms
    // sleep lets the slave act on it before the caller checks the state.
    void Nmt(uint8_t kommando, uint8_t knoten = 5) {
        p->Senden(Telegramm(0x000, {kommando, knoten}));
        Sleep(1);
    }
    // On no answer the expectation fails and a default-constructed frame is returned, so the
    // caller's checks then fail too instead of crashing.
    CanTelegramm Sdo(std::initializer_list<uint8_t> anfrage) {
        CanTelegramm a;
        EXPECT_TRUE(p->Sdo(5, anfrage, &a));
        return a;
    }
    // Expedited download with the size indicated. The table is indexed by byte count (1→0x2F,
    // 2→0x2B, 3→0x27, 4→0x23), so groesse must be 1..4. All four value bytes are always sent
    // little-endian; for example, Schreiben(0x1017, 0, 100, 2) sends 2B 17 10 00 64 00 00 00. Any
    // answer other than the 0x60 confirmation fails and prints the abort code.
    void Schreiben(uint16_t index, uint8_t sub, uint32_t wert, uint8_t groesse = 4) {
        const uint8_t kommando[5] = {0, 0x2F, 0x2B, 0x27, 0x23};
        CanTelegramm a = Sdo({kommando[groesse], static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8), sub,
                              static_cast<uint8_t>(wert), static_cast<uint8_t>(wert >> 8),
                              static_cast<uint8_t>(wert >> 16), static_cast<uint8_t>(wert >> 24)});
        EXPECT_EQ(a.daten[0], 0x60) << std::hex << index << ":" << int(sub) << " abort " << AbortCode(a);
    }
    std::unique_ptr<Pruefer> p;
    std::unique_ptr<CanOpenSlave> s;
};

// A power cycle is needed to apply the new boot delay. An SDO sent during the 300 ms reset gets no
// answer, and the single one-byte boot-up (0x700 + node, data 0) appears in exactly the 300th ms.
TEST_F(Slave, BootUpAfterTheBootDelay) {
    s->Ausschalten();
    s->BootVerzoegerungSetzen(300);
    s->Einschalten();
    EXPECT_EQ(s->Zustand(), NmtZustand::Initialisierung);
    p->Senden(Telegramm(0x605, {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0}));
    Sleep(299);
    EXPECT_TRUE(p->Mit(0x705).empty());
    EXPECT_TRUE(p->Mit(0x585).empty());  // nothing answered during the reset
    Sleep(1);
    auto boot = p->Mit(0x705);
    ASSERT_EQ(boot.size(), 1u);
    EXPECT_EQ(boot[0].t.laenge, 1);
    EXPECT_EQ(boot[0].t.daten[0], 0);
    EXPECT_EQ(s->Zustand(), NmtZustand::PreOperational);
}

// Traced from PreOperational: start→Operational, stop→Gestoppt, and broadcast
// pre-op→PreOperational. A start for node 6 and the unknown command 0x55 leave the state alone. A
// broadcast start→Operational, then pre-op for node 5→PreOperational.
TEST_F(Slave, NmtCommands) {
    struct Fall {
        uint8_t kommando;
        uint8_t knoten;
        NmtZustand danach;
    };
    const Fall faelle[] = {
        {0x01, 5, NmtZustand::Operational},  {0x02, 5, NmtZustand::Gestoppt},
        {0x80, 0, NmtZustand::PreOperational}, {0x01, 6, NmtZustand::PreOperational},
        {0x01, 0, NmtZustand::Operational},  {0x80, 5, NmtZustand::PreOperational},
        {0x55, 5, NmtZustand::PreOperational},
    };
    for (const auto& f : faelle) {
        Nmt(f.kommando, f.knoten);
        EXPECT_EQ(s->Zustand(), f.danach) << std::hex << int(f.kommando) << " " << int(f.knoten);
    }
    Nmt(0x02);
    CanTelegramm a;
    // The request count still includes this unanswered request, since it is the only SDO sent in
    // this test.
    EXPECT_FALSE(p->Sdo(5, {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0}, &a));  // stopped: no SDO
    EXPECT_EQ(s->AnzahlSdoAnfragen(), 1u);
}

// The 50 ms boot delay makes each reset below last 50 ms. Reset communication restores 0x1017 to 0
// but keeps 0x2000 at 9; reset node restores 0x2000 to its default 7.
TEST_F(Slave, ResetsRestoreTheDictionary) {
    s->BootVerzoegerungSetzen(50);
    Schreiben(0x2000, 0, 9, 2);
    Schreiben(0x1017, 0, 100, 2);
    Nmt(0x82);  // reset communication: communication objects only
    EXPECT_EQ(s->Zustand(), NmtZustand::Initialisierung);
    EXPECT_EQ(s->Wert(0x1017, 0), 0u);
    EXPECT_EQ(s->Wert(0x2000, 0), 9u);
    Sleep(49);
    EXPECT_TRUE(p->Mit(0x705).empty());
    Sleep(1);
    auto boot = p->Mit(0x705);
    ASSERT_EQ(boot.size(), 1u);
    EXPECT_EQ(boot.back().t.daten[0], 0);
    Nmt(0x81);  // reset node: everything
    EXPECT_EQ(s->Wert(0x2000, 0), 7u);
    Sleep(50);
    EXPECT_EQ(s->Zustand(), NmtZustand::PreOperational);

    // A value stored with "save" survives a reset node; "load" brings the
    // defaults back at the next reset.
    Schreiben(0x2000, 0, 11, 2);
    // The value written to 0x1010:1 stores the dictionary: the 12 written afterwards is lost at
    // the next reset node and the stored 11 returns. The value written to 0x1011:1 makes the
    // following reset node bring back the default 7.
    Schreiben(0x1010, 1, 0x65766173);
    Schreiben(0x2000, 0, 12, 2);
    Nmt(0x81);
    Sleep(50);
    EXPECT_EQ(s->Wert(0x2000, 0), 11u);
    Schreiben(0x1011, 1, 0x64616F6C);
    Nmt(0x81);
    Sleep(50);
    EXPECT_EQ(s->Wert(0x2000, 0), 7u);
    // Any other value written to 0x1010:1 is refused with NICHT_SPEICHERBAR.
    CanTelegramm a = Sdo({0x23, 0x10, 0x10, 0x01, 1, 2, 3, 4});
    EXPECT_EQ(a.daten[0], 0x80);
    EXPECT_EQ(AbortCode(a), SdoAbort::NICHT_SPEICHERBAR);
}

// With a 100 ms producer time and about 650 ms of recording there are at least six beats. Every
// gap is exactly 100 ms, including the one across the start command, so the state change does not
// shift the beat. Each beat carries the current state: 0x7F pre-operational first, 0x05
// operational last.
TEST_F(Slave, HeartbeatFollowsObject1017) {
    Schreiben(0x1017, 0, 100, 2);
    Sleep(350);
    Nmt(0x01);
    Sleep(300);
    auto hb = p->Mit(0x705);
    ASSERT_GE(hb.size(), 6u);
    for (size_t i = 1; i < hb.size(); ++i) EXPECT_EQ(hb[i].ms - hb[i - 1].ms, 100u);
    EXPECT_EQ(hb[0].t.daten[0], 0x7F);
    EXPECT_EQ(hb.back().t.daten[0], 0x05);
    // Stops the beats entirely; none are recorded for the next 300 ms.
    s->HeartbeatAnhalten(true);
    p->empfangen.clear();
    Sleep(300);
    EXPECT_TRUE(p->Mit(0x705).empty());
}

// Each guarding RTR on 0x705 is answered with the state in bits 0..6 and a toggle in bit 7 that
// flips on every answer, across state changes. Traced: 0x7F, 0xFF, then 0x05, 0x85, then 0x04.
// Without the reset the next answer would be 0x85; a reset communication puts the toggle back to
// 0, giving 0x05. The lambda returns 0 when nothing came back.
TEST_F(Slave, NodeGuardingAnswersWithToggle) {
    auto guard = [&]() {
        p->Senden(Remote(0x705));
        Sleep(1);
        auto a = p->Mit(0x705);
        EXPECT_FALSE(a.empty());
        return a.empty() ? 0 : a.back().t.daten[0];
    };
    EXPECT_EQ(guard(), 0x7F);
    EXPECT_EQ(guard(), 0xFF);
    Nmt(0x01);
    EXPECT_EQ(guard(), 0x05);
    EXPECT_EQ(guard(), 0x85);
    Nmt(0x02);
    EXPECT_EQ(guard(), 0x04);
    Nmt(0x82);
    Nmt(0x01);
    EXPECT_EQ(guard(), 0x05);  // the toggle starts again after a reset
}

// The command byte encodes the unused byte count n as 0x43 | (n << 2): 1 byte→0x4F, 2→0x4B,
// 3→0x47, 4→0x43. Unused data bytes are 0.
TEST_F(Slave, ExpeditedUploadsCarryTheSize) {
    struct Fall {
        uint8_t sub;
        uint8_t kommando;
        uint8_t daten[4];
    };
    const Fall faelle[] = {
        {1, 0x4F, {0xAB, 0, 0, 0}},
        {2, 0x4B, {0xEF, 0xBE, 0, 0}},
        {3, 0x47, {0x56, 0x34, 0x12, 0}},
        {4, 0x43, {0xEF, 0xCD, 0xAB, 0x89}},
    };
    for (const auto& f : faelle) {
        CanTelegramm a = Sdo({0x40, 0x01, 0x20, f.sub, 0, 0, 0, 0});
        EXPECT_EQ(a.laenge, 8);
        EXPECT_EQ(a.daten[0], f.kommando);
        EXPECT_EQ(a.daten[1], 0x01);
        EXPECT_EQ(a.daten[2], 0x20);
        EXPECT_EQ(a.daten[3], f.sub);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(a.daten[4 + i], f.daten[i]) << int(f.sub);
    }
    // Unused bytes carry the filler byte instead of 0.
    s->FuellbyteSetzen(0xCC);
    CanTelegramm a = Sdo({0x40, 0x01, 0x20, 1, 0, 0, 0, 0});
    EXPECT_EQ(a.daten[5], 0xCC);
    // A one-byte object is then answered as four bytes (0x43), zero-extended, so byte 5 is 0
    // rather than the filler.
    s->UploadImmerVierBytesSetzen(true);
    a = Sdo({0x40, 0x01, 0x20, 1, 0, 0, 0, 0});
    EXPECT_EQ(a.daten[0], 0x43);
    EXPECT_EQ(a.daten[5], 0);
}

// Each case sends a raw frame and expects exactly one new answer on 0x585. A confirmation echoes
// the index low byte and subindex; an abort echoes both index bytes. A failed write leaves the
// previous value: 0x2001:1 keeps 0x12 after the too-large case, and 0x2001:4 keeps 0x01020304
// after the too-short one. The range -100..100 on 0x2000 makes the last two range cases fail.
TEST_F(Slave, DownloadsAndTheirAborts) {
    s->BereichSetzen(0x2000, 0, -100, 100, true);
    struct Fall {
        const char* was;
        std::vector<uint8_t> anfrage;
        uint32_t abort;  // 0 = confirmed
        uint16_t index;
        uint8_t sub;
        uint64_t wertDanach;
    };
    // Lenient (default) cases: four bytes into a one-byte entry pass if the upper bytes are zero,
    // and 0x1234 fails with WERTEBEREICH. 0xFFFFFFF6 (-10) fits the range and is kept as 0xFFF6.
    // Command 0x22 takes the entry's own two bytes and ignores the rest. 101 is above the range
    // and 0xFF9B (-101) below it.
    const Fall faelle[] = {
        {"1 byte", {0x2F, 0x01, 0x20, 1, 0x11, 0, 0, 0}, 0, 0x2001, 1, 0x11},
        {"2 bytes", {0x2B, 0x01, 0x20, 2, 0x22, 0x11, 0, 0}, 0, 0x2001, 2, 0x1122},
        {"3 bytes", {0x27, 0x01, 0x20, 3, 3, 2, 1, 0}, 0, 0x2001, 3, 0x010203},
        {"4 bytes", {0x23, 0x01, 0x20, 4, 4, 3, 2, 1}, 0, 0x2001, 4, 0x01020304},
        {"size not indicated", {0x22, 0x01, 0x20, 2, 0x44, 0x33, 0x99, 0x99}, 0, 0x2001, 2, 0x3344},
        {"4 bytes into 1, lenient", {0x23, 0x01, 0x20, 1, 0x12, 0, 0, 0}, 0, 0x2001, 1, 0x12},
        {"4 bytes too large for 1", {0x23, 0x01, 0x20, 1, 0x34, 0x12, 0, 0}, SdoAbort::WERTEBEREICH, 0x2001, 1, 0x12},
        {"negative into 2, lenient", {0x23, 0x00, 0x20, 0, 0xF6, 0xFF, 0xFF, 0xFF}, 0, 0x2000, 0, 0xFFF6},
        {"too short", {0x2B, 0x01, 0x20, 4, 1, 2, 0, 0}, SdoAbort::LAENGE_ZU_KLEIN, 0x2001, 4, 0x01020304},
        {"read only", {0x23, 0x00, 0x10, 0, 1, 2, 3, 4}, SdoAbort::NUR_LESEN, 0x1000, 0, 0x00020192},
        {"constant", {0x23, 0x08, 0x10, 0, 1, 2, 3, 4}, SdoAbort::NUR_LESEN, 0, 0, 0},
        {"no object", {0x23, 0x34, 0x12, 0, 1, 2, 3, 4}, SdoAbort::KEIN_OBJEKT, 0, 0, 0},
        {"no subindex", {0x23, 0x01, 0x20, 9, 1, 2, 3, 4}, SdoAbort::KEIN_SUBINDEX, 0, 0, 0},
        {"above range", {0x2B, 0x00, 0x20, 0, 101, 0, 0, 0}, SdoAbort::WERT_ZU_GROSS, 0x2000, 0, 0xFFF6},
        {"below range", {0x2B, 0x00, 0x20, 0, 0x9B, 0xFF, 0, 0}, SdoAbort::WERT_ZU_KLEIN, 0x2000, 0, 0xFFF6},
        {"unknown command", {0xE0, 0x00, 0x20, 0, 0, 0, 0, 0}, SdoAbort::KOMMANDO, 0, 0, 0},
    };
    for (const auto& f : faelle) {
        CanTelegramm anfrage;
        anfrage.id = 0x605;
        anfrage.laenge = 8;
        std::copy(f.anfrage.begin(), f.anfrage.end(), anfrage.daten);
        const size_t vorher = p->Mit(0x585).size();
        p->Senden(anfrage);
        Sleep(1);
        auto antworten = p->Mit(0x585);
        ASSERT_EQ(antworten.size(), vorher + 1) << f.was;
        const CanTelegramm a = antworten.back().t;
        if (f.abort == 0) {
            EXPECT_EQ(a.daten[0], 0x60) << f.was << " abort " << std::hex << AbortCode(a);
            EXPECT_EQ(a.daten[1], f.anfrage[1]);
            EXPECT_EQ(a.daten[3], f.anfrage[3]);
        } else {
            EXPECT_EQ(a.daten[0], 0x80) << f.was;
            EXPECT_EQ(AbortCode(a), f.abort) << f.was;
            EXPECT_EQ(a.daten[1], f.anfrage[1]) << f.was;
            EXPECT_EQ(a.daten[2], f.anfrage[2]) << f.was;
        }
        if (f.index != 0) {
            EXPECT_EQ(s->Wert(f.index, f.sub), f.wertDanach) << f.was;
        }
    }
    // In strict mode a four-byte download into a one-byte entry is refused as too long even when
    // the upper bytes are zero.
    s->SdoNachsichtigSetzen(false);
    CanTelegramm a = Sdo({0x23, 0x01, 0x20, 1, 0x12, 0, 0, 0});
    EXPECT_EQ(AbortCode(a), SdoAbort::LAENGE_ZU_GROSS);
    a = Sdo({0x40, 0x02, 0x20, 0, 0, 0, 0, 0});
    EXPECT_EQ(AbortCode(a), SdoAbort::NUR_SCHREIBEN);
}

// 0x1008 holds 11 characters, so the initiate answer is 0x41 with the size 11 in bytes 4..7. The
// first segment request (0x60, toggle 0) returns 7 bytes with command 0x00, and the request with
// toggle 1 (0x70) returns the last 4.
TEST_F(Slave, SegmentedUploadWithToggle) {
    CanTelegramm a = Sdo({0x40, 0x08, 0x10, 0x00, 0, 0, 0, 0});
    EXPECT_EQ(a.daten[0], 0x41);
    EXPECT_EQ(AbortCode(a), 11u);
    a = Sdo({0x60, 0x08, 0x10, 0x00, 0, 0, 0, 0});
    EXPECT_EQ(a.daten[0], 0x00);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.daten + 1), 7), "SK4080C");
    a = Sdo({0x70, 0x08, 0x10, 0x00, 0, 0, 0, 0});
    EXPECT_EQ(a.daten[0], 0x17);  // toggle 1, three bytes unused, last segment
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.daten + 1), 4), "1/24");
    EXPECT_EQ(a.daten[5], 0);
    // The segment after the last one: no transfer any more.
    a = Sdo({0x60, 0x08, 0x10, 0x00, 0, 0, 0, 0});
    EXPECT_EQ(a.daten[0], 0x80);
    EXPECT_EQ(AbortCode(a), SdoAbort::KOMMANDO);
    // A wrong toggle aborts the transfer.
    Sdo({0x40, 0x0A, 0x10, 0x00, 0, 0, 0, 0});
    a = Sdo({0x70, 0x0A, 0x10, 0x00, 0, 0, 0, 0});
    EXPECT_EQ(a.daten[0], 0x80);
    EXPECT_EQ(AbortCode(a), SdoAbort::TOGGLE);
    EXPECT_EQ(a.daten[1], 0x0A);
    // The client may abort a transfer; a new initiate starts afresh.
    a = Sdo({0x40, 0x0A, 0x10, 0x00, 0, 0, 0, 0});
    EXPECT_EQ(a.daten[0], 0x41);
    EXPECT_EQ(AbortCode(a), 5u);
    // A client abort frame ends the transfer, so the following segment request finds none and gets
    // KOMMANDO.
    p->Senden(Telegramm(0x605, {0x80, 0x0A, 0x10, 0x00, 0, 0, 0x04, 0x05}));
    Sleep(1);
    a = Sdo({0x60, 0x0A, 0x10, 0x00, 0, 0, 0, 0});
    EXPECT_EQ(AbortCode(a), SdoAbort::KOMMANDO);
    // Texts of up to four characters go expedited with their size.
    a = Sdo({0x40, 0x09, 0x10, 0x00, 0, 0, 0, 0});
    EXPECT_EQ(a.daten[0], 0x47);
    EXPECT_EQ(a.daten[4], 'H');
}

// Initiate 0x21 is a segmented download with the size (10) in bytes 4..7. Segment 0x00 carries 7
// bytes, toggle 0, not last, and is confirmed 0x20. Segment 0x19 is 0x10 toggle | 4 unused << 1 |
// last, carrying 3 bytes, confirmed 0x30; 7 + 3 = 10.
TEST_F(Slave, SegmentedDownload) {
    s->DatenAnlegen(0x2100, 0, Zugriff::LesenSchreiben, {});
    CanTelegramm a = Sdo({0x21, 0x00, 0x21, 0x00, 10, 0, 0, 0});
    EXPECT_EQ(a.daten[0], 0x60);
    a = Sdo({0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g'});
    EXPECT_EQ(a.daten[0], 0x20);
    a = Sdo({0x19, 'h', 'i', 'j', 0, 0, 0, 0});  // toggle 1, four unused, last
    EXPECT_EQ(a.daten[0], 0x30);
    EXPECT_EQ(s->Text(0x2100, 0), "abcdefghij");
    // Indicated size and delivered bytes disagree.
    Sdo({0x21, 0x00, 0x21, 0x00, 9, 0, 0, 0});
    // 0x01 is a last segment with no unused byte count, so 7 bytes arrive against the 9 announced;
    // the abort leaves the stored text untouched.
    a = Sdo({0x01, 'x', 'y', 0, 0, 0, 0, 0});
    EXPECT_EQ(a.daten[0], 0x80);
    EXPECT_EQ(AbortCode(a), SdoAbort::LAENGE);
    EXPECT_EQ(s->Text(0x2100, 0), "abcdefghij");
    // Wrong toggle.
    Sdo({0x21, 0x00, 0x21, 0x00, 9, 0, 0, 0});
    // The first segment carries toggle 1, so the transfer aborts at once.
    a = Sdo({0x10, 'x', 'y', 'z', 0, 0, 0, 0});
    EXPECT_EQ(AbortCode(a), SdoAbort::TOGGLE);
}

// An injected abort code replaces the normal answer for that entry, and setting 0 removes it
// again.
TEST_F(Slave, InjectedAbortsSilenceAndDelay) {
    s->SdoAbortSetzen(0x1000, 0, 0x06090030);
    CanTelegramm a = Sdo({0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0});
    EXPECT_EQ(a.daten[0], 0x80);
    EXPECT_EQ(AbortCode(a), 0x06090030u);
    s->SdoAbortSetzen(0x1000, 0, 0);
    // With these flags only the download of the entry is answered with the injected code. The
    // upload of the same nonexistent entry still gets KEIN_OBJEKT.
    s->SdoAbortSetzen(0x3333, 7, 0x08000022, false, true);
    a = Sdo({0x2F, 0x33, 0x33, 0x07, 1, 0, 0, 0});
    EXPECT_EQ(AbortCode(a), 0x08000022u);
    a = Sdo({0x40, 0x33, 0x33, 0x07, 0, 0, 0, 0});
    EXPECT_EQ(AbortCode(a), SdoAbort::KEIN_OBJEKT);
    // Only 0x1018:1 goes unanswered; the neighbouring subindex 2 still answers normally.
    s->SdoKeineAntwortSetzen(0x1018, 1, true);
    EXPECT_FALSE(p->Sdo(5, {0x40, 0x18, 0x10, 0x01, 0, 0, 0, 0}, &a));
    a = Sdo({0x40, 0x18, 0x10, 0x02, 0, 0, 0, 0});
    EXPECT_EQ(AbortCode(a), 0x4711u);
    s->SdoAntwortVerzoegerungSetzen(20);
    p->empfangen.clear();
    // The reference is one millisecond after the current bus time; the answer is expected exactly
    // 20 ms after it.
    uint64_t gesendet = SimBus().ZeitMs() + 1;
    a = Sdo({0x40, 0x18, 0x10, 0x02, 0, 0, 0, 0});
    auto antwort = p->Mit(0x585);
    ASSERT_EQ(antwort.size(), 1u);
    EXPECT_EQ(antwort[0].ms - gesendet, 20u);
    // The per-entry delay of 7 ms wins over the global 20 ms for 0x1018:3.
    s->SdoAntwortVerzoegerungSetzen(0x1018, 3, 7);  // one object answers sooner
    p->empfangen.clear();
    gesendet = SimBus().ZeitMs() + 1;
    a = Sdo({0x40, 0x18, 0x10, 0x03, 0, 0, 0, 0});
    EXPECT_EQ(AbortCode(a), 3u);
    antwort = p->Mit(0x585);
    ASSERT_EQ(antwort.size(), 1u);
    EXPECT_EQ(antwort[0].ms - gesendet, 7u);
    s->SdoAntwortVerzoegerungSetzen(0);
    s->SdoStummSetzen(true);
    EXPECT_FALSE(p->Sdo(5, {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0}, &a));
}

// The mapping is rewritten with the count 0x1A00:0 first set to 0. Entries are index << 16 | sub
// << 8 | bits: 0x60000110 is 0x6000:1 with 16 bits and 0x60000208 is 0x6000:2 with 8 bits. The
// count is then set to 2, and transmission type 1 sends on every SYNC.
TEST_F(Slave, MappedTpdoAfterSync) {
    s->ObjektAnlegen(0x6000, 1, Zugriff::NurLesen, 2, 0, true);
    s->ObjektAnlegen(0x6000, 2, Zugriff::NurLesen, 1, 0, true);
    Schreiben(0x1A00, 0, 0, 1);
    Schreiben(0x1A00, 1, 0x60000110);
    Schreiben(0x1A00, 2, 0x60000208);
    Schreiben(0x1A00, 0, 2, 1);
    Schreiben(0x1800, 2, 1, 1);
    s->WertSetzen(0x6000, 1, 0x1234);
    s->WertSetzen(0x6000, 2, 0x56);
    p->Senden(Telegramm(0x080, {}));
    Sleep(2);
    EXPECT_TRUE(p->Mit(0x185).empty());  // pre-operational: no PDOs
    Nmt(0x01);
    p->Senden(Telegramm(0x080, {}));
    Sleep(1);
    auto pdo = p->Mit(0x185);
    ASSERT_EQ(pdo.size(), 1u);
    EXPECT_EQ(pdo[0].t.laenge, 3);
    // Mapped entries are packed in order, little-endian: 0x1234 then 0x56 give 34 12 56 and length
    // 3.
    EXPECT_EQ(pdo[0].t.daten[0], 0x34);
    EXPECT_EQ(pdo[0].t.daten[1], 0x12);
    EXPECT_EQ(pdo[0].t.daten[2], 0x56);
    // Every second SYNC.
    Schreiben(0x1800, 2, 2, 1);
    // Type 2 sends on every second SYNC, so four SYNCs add exactly two frames to the one before (3
    // in all). The counter sees all six SYNCs, including the one sent while pre-operational.
    for (int i = 0; i < 4; ++i) {
        p->Senden(Telegramm(0x080, {}));
        Sleep(1);
    }
    EXPECT_EQ(p->Mit(0x185).size(), 3u);
    EXPECT_EQ(s->AnzahlSync(), 6u);
    // Invalid COB-ID: silent.
    Schreiben(0x1800, 1, 0x80000185);
    p->Senden(Telegramm(0x080, {}));
    Sleep(1);
    p->Senden(Telegramm(0x080, {}));
    Sleep(1);
    EXPECT_EQ(p->Mit(0x185).size(), 3u);
}

TEST_F(Slave, RpdoWritesTheMappedObjects) {
    s->ObjektAnlegen(0x2100, 0, Zugriff::LesenSchreiben, 4, 0, true);
    s->ObjektAnlegen(0x2101, 0, Zugriff::LesenSchreiben, 1, 0, true);
    // Mapped 32 + 8 + 8 bits make a 6-byte RPDO. Byte 4 (0xEE) falls on the dummy entry and is
    // dropped; byte 5 goes to 0x2101.
    Schreiben(0x1600, 0, 0, 1);
    Schreiben(0x1600, 1, 0x21000020);
    Schreiben(0x1600, 2, 0x00050008);  // dummy byte
    Schreiben(0x1600, 3, 0x21010008);
    Schreiben(0x1600, 0, 3, 1);
    Nmt(0x01);
    p->Senden(Telegramm(0x205, {0x78, 0x56, 0x34, 0x12, 0xEE, 0x42}));
    Sleep(1);
    EXPECT_EQ(s->Wert(0x2100, 0), 0x12345678u);
    EXPECT_EQ(s->Wert(0x2101, 0), 0x42u);
    EXPECT_EQ(s->AnzahlRpdo(), 1u);
    // Synchronous: taken at the next SYNC.
    Schreiben(0x1400, 2, 1, 1);
    p->Senden(Telegramm(0x205, {1, 0, 0, 0, 0, 2}));
    Sleep(2);
    EXPECT_EQ(s->Wert(0x2100, 0), 0x12345678u);
    p->Senden(Telegramm(0x080, {}));
    Sleep(1);
    EXPECT_EQ(s->Wert(0x2100, 0), 1u);
    EXPECT_EQ(s->Wert(0x2101, 0), 2u);
    // Too short: not processed, EMCY 0x8210.
    p->Senden(Telegramm(0x205, {9, 9}));
    Sleep(1);
    p->Senden(Telegramm(0x080, {}));
    Sleep(1);
    EXPECT_EQ(s->Wert(0x2100, 0), 1u);
    auto emcy = p->Mit(0x085);
    ASSERT_EQ(emcy.size(), 1u);
    EXPECT_EQ(emcy[0].t.daten[0], 0x10);
    EXPECT_EQ(emcy[0].t.daten[1], 0x82);
}

// PdoStandard with false sets up the transmit side (its frames appear on 0x185) with type 255,
// sent on change. 0x1800:3 = 100 gives the 10 ms inhibit, and a reset communication comes before
// the start. One frame goes out on entering Operational.
TEST_F(Slave, EventTpdoOnChangeWithInhibitAndTimer) {
    s->ObjektAnlegen(0x6000, 1, Zugriff::NurLesen, 1, 0, true);
    s->PdoStandard(false, 1, {0x60000108}, 255);
    s->ObjektAnlegen(0x1800, 3, Zugriff::LesenSchreiben, 2, 100);  // 10 ms
    Nmt(0x82);
    Sleep(2);
    Nmt(0x01);
    Sleep(1);
    auto pdo = p->Mit(0x185);
    ASSERT_EQ(pdo.size(), 1u);  // once on entering Operational
    Sleep(20);
    // The first change goes out at once with 1. The second, 1 ms later, falls in the inhibit time
    // and goes out 10 ms after the first, carrying 2.
    s->WertSetzen(0x6000, 1, 1);
    Sleep(1);
    s->WertSetzen(0x6000, 1, 2);
    Sleep(5);
    pdo = p->Mit(0x185);
    ASSERT_EQ(pdo.size(), 2u);
    EXPECT_EQ(pdo[1].t.daten[0], 1);
    Sleep(10);
    pdo = p->Mit(0x185);
    ASSERT_EQ(pdo.size(), 3u);
    EXPECT_EQ(pdo[2].t.daten[0], 2);
    EXPECT_EQ(pdo[2].ms - pdo[1].ms, 10u);  // inhibit time
    Sleep(50);
    EXPECT_EQ(p->Mit(0x185).size(), 3u);  // no change, no event timer
    // An event timer of 20 ms at 0x1800:5 sends the PDO every 20 ms even without changes: at least
    // three more in 61 ms.
    Schreiben(0x1800, 5, 20, 2);
    Sleep(61);
    pdo = p->Mit(0x185);
    ASSERT_GE(pdo.size(), 6u);
    EXPECT_EQ(pdo[pdo.size() - 1].ms - pdo[pdo.size() - 2].ms, 20u);
    // An RTR asks for the current value.
    const size_t vorher = pdo.size();
    p->Senden(Remote(0x185));
    Sleep(1);
    EXPECT_EQ(p->Mit(0x185).size(), vorher + 1);
}

TEST_F(Slave, MappingWritesAreChecked) {
    s->ObjektAnlegen(0x6000, 1, Zugriff::NurLesen, 4, 0, true);
    struct Fall {
        uint16_t index;
        uint8_t sub;
        uint32_t wert;
        uint8_t groesse;
        uint32_t abort;
    };
    // Traced: 0x2000 is not mappable, and 0x6000:1 has 4 bytes, so a 16-bit entry is refused.
    // Three 32-bit entries are accepted, but a count of 3 (96 bits) exceeds 8 bytes, while 2 (64
    // bits) is accepted. A read-only entry cannot go into an RPDO, and a count of 9 is out of
    // range. Type 245 is refused, and 252 is accepted for a TPDO but refused for an RPDO. 0x1A04
    // does not exist.
    const Fall faelle[] = {
        {0x1A00, 1, 0x20000010, 4, SdoAbort::NICHT_ABBILDBAR},  // not mappable
        {0x1A00, 1, 0x60000110, 4, SdoAbort::NICHT_ABBILDBAR},  // wrong length
        {0x1A00, 1, 0x60000120, 4, 0},
        {0x1A00, 2, 0x60000120, 4, 0},
        {0x1A00, 3, 0x60000120, 4, 0},
        {0x1A00, 0, 3, 1, SdoAbort::PDO_ZU_LANG},
        {0x1A00, 0, 2, 1, 0},
        {0x1600, 1, 0x60000120, 4, SdoAbort::NICHT_ABBILDBAR},  // read only into an RPDO
        {0x1600, 1, 0x99990108, 4, SdoAbort::KEIN_OBJEKT},
        {0x1600, 0, 9, 1, SdoAbort::WERTEBEREICH},
        {0x1800, 2, 245, 1, SdoAbort::WERTEBEREICH},
        {0x1800, 2, 252, 1, 0},
        {0x1400, 2, 252, 1, SdoAbort::WERTEBEREICH},
        {0x1A04, 0, 0, 1, SdoAbort::KEIN_OBJEKT},
    };
    const uint8_t kommando[5] = {0, 0x2F, 0x2B, 0x27, 0x23};
    for (const auto& f : faelle) {
        CanTelegramm a = Sdo({kommando[f.groesse], static_cast<uint8_t>(f.index), static_cast<uint8_t>(f.index >> 8),
                              f.sub, static_cast<uint8_t>(f.wert), static_cast<uint8_t>(f.wert >> 8),
                              static_cast<uint8_t>(f.wert >> 16), static_cast<uint8_t>(f.wert >> 24)});
        if (f.abort == 0) {
            EXPECT_EQ(a.daten[0], 0x60) << std::hex << f.index << ":" << int(f.sub) << " " << AbortCode(a);
        } else {
            EXPECT_EQ(AbortCode(a), f.abort) << std::hex << f.index << ":" << int(f.sub);
        }
    }
    // Two 32-bit entries give 8 bytes of TPDO data.
    EXPECT_EQ(s->TpdoDaten(1).size(), 8u);
    // A device with a fixed mapping confirms and ignores.
    s->AbbildungFestSetzen(true);
    Schreiben(0x1A00, 0, 1, 1);
    EXPECT_EQ(s->Wert(0x1A00, 0), 2u);
}

TEST_F(Slave, EmergencyAndErrorHistory) {
    const uint8_t hersteller[5] = {1, 2, 3, 4, 5};
    // The EMCY frame is the error code little-endian, the error register, then the five
    // manufacturer bytes.
    s->EmcySenden(0x2310, 0x03, hersteller);
    Sleep(1);
    auto e = p->Mit(0x085);
    ASSERT_EQ(e.size(), 1u);
    const uint8_t erwartet[8] = {0x10, 0x23, 0x03, 1, 2, 3, 4, 5};
    EXPECT_TRUE(std::equal(erwartet, erwartet + 8, e[0].t.daten));
    s->EmcySenden(0x4210, 0x09);
    Sleep(1);
    EXPECT_EQ(s->Wert(0x1001, 0), 0x09u);
    // The history holds the newest error at subindex 1, so after two EMCYs 0x4210 is at 1 and
    // 0x2310 at 2. The register 0x1001 holds the last register byte, 0x09.
    EXPECT_EQ(s->Wert(0x1003, 0), 2u);
    CanTelegramm a = Sdo({0x40, 0x03, 0x10, 0x01, 0, 0, 0, 0});
    EXPECT_EQ(a.daten[4], 0x10);
    EXPECT_EQ(a.daten[5], 0x42);
    EXPECT_EQ(s->Wert(0x1003, 2), 0x2310u);
    // Only 0 may be written to 0x1003:0; it clears the history, so subindex 1 then reads 0.
    a = Sdo({0x2F, 0x03, 0x10, 0x00, 1, 0, 0, 0});
    EXPECT_EQ(AbortCode(a), SdoAbort::WERTEBEREICH);
    Schreiben(0x1003, 0, 0, 1);
    EXPECT_EQ(s->Wert(0x1003, 1), 0u);
    Nmt(0x02);
    p->empfangen.clear();
    s->EmcySenden(0x5000, 0x01);
    Sleep(1);
    EXPECT_TRUE(p->Mit(0x085).empty());  // stopped: no EMCY
    Nmt(0x80);
    // Bit 31 in 0x1014 disables the EMCY, so nothing goes out even in pre-operational.
    Schreiben(0x1014, 0, 0x80000085);
    s->EmcySenden(0x5000, 0x01);
    Sleep(1);
    EXPECT_TRUE(p->Mit(0x085).empty());  // EMCY invalid
}

TEST_F(Slave, NodeIdChangeMovesThePredefinedIdentifiers) {
    // The predefined identifiers move with the node ID: 0x180 + 9, 0x500 + 9 and 0x80 + 9. The SDO
    // server then answers as node 9; 0x1000 is four bytes, hence 0x43.
    s->KnotenIdSetzen(9);
    EXPECT_EQ(s->Wert(0x1800, 1), 0x189u);
    EXPECT_EQ(s->Wert(0x1403, 1), 0x509u);
    EXPECT_EQ(s->Wert(0x1014, 0), 0x89u);
    CanTelegramm a;
    EXPECT_TRUE(p->Sdo(9, {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0}, &a));
    EXPECT_EQ(a.daten[0], 0x43);
}

// A personality that uses every hook.
class Geraet : public CanOpenSlave {
public:
    // Node 12 holds a read-write 0x6040 and a read-only 0x6041 (default 0x0240). RPDO 1 maps
    // 0x6040 and TPDO 1 maps 0x6041, both 16 bits and sent on change.
    Geraet() : CanOpenSlave(12, "geraet") {
        ObjektAnlegen(0x6040, 0, Zugriff::LesenSchreiben, 2, 0, true);
        ObjektAnlegen(0x6041, 0, Zugriff::NurLesen, 2, 0x0240, true);
        PdoStandard(true, 1, {0x60400010}, 255);
        PdoStandard(false, 1, {0x60410010}, 255);
    }
    // Counters raised by the hooks below, read by the test.
    int gelesen = 0, geschrieben = 0, rpdos = 0, syncs = 0, resets = 0, schritte = 0, telegramme = 0;
    std::vector<std::pair<NmtZustand, NmtZustand>> nmt;

protected:
    // Runs before the upload answer is built, so the value set here is the one returned (low byte
    // 0x50). A nonzero result is sent as the abort code; 0 lets the upload proceed.
    uint32_t BeimSdoLesen(uint16_t index, uint8_t) override {
        ++gelesen;
        if (index == 0x6041) WertSetzen(0x6041, 0, 0x0250);
        return index == 0x6042 ? SdoAbort::ALLGEMEIN : 0;
    }
    // Gets the download bytes before they are stored. The WERTEBEREICH refusal of 13 at 0x6040
    // leaves the value unstored and skips NachSdoSchreiben: geschrieben stays 0.
    uint32_t BeimSdoSchreiben(uint16_t index, uint8_t, const std::vector<uint8_t>& daten) override {
        return index == 0x6040 && daten[0] == 13 ? SdoAbort::WERTEBEREICH : 0;
    }
    // Runs only after a successful store and recomputes 0x6041 from the new 0x6040.
    void NachSdoSchreiben(uint16_t index, uint8_t) override {
        ++geschrieben;
        if (index == 0x6040) Steuern();
    }
    // Adds 1 only for RPDO 1 with 2 bytes and 100 otherwise, so rpdos == 1 proves exactly one
    // matching call.
    void BeimRpdo(int nummer, const uint8_t*, uint8_t laenge) override {
        rpdos += nummer == 1 && laenge == 2 ? 1 : 100;
        Steuern();
    }
    void BeiNmt(NmtZustand alt, NmtZustand neu) override { nmt.emplace_back(alt, neu); }
    void BeimReset(bool) override { ++resets; }
    void BeiSync(uint8_t) override { ++syncs; }
    // The test expects one call per millisecond of simulated time and none while the reset is
    // under way.
    void BeimSchritt(uint64_t) override { ++schritte; }
    // Returning true takes the 0x7E5 frame away from the core. Every other frame gets false, and
    // the core still handles it, so SDO and PDO frames to node 12 keep working.
    bool BeimTelegramm(const CanTelegramm& t) override {
        if (t.id != 0x7E5) return false;
        ++telegramme;
        return true;
    }

private:
    // 0x6041 becomes 0x0237 when 0x6040 is 0x0F, otherwise 0x0240.
    void Steuern() { WertSetzen(0x6041, 0, Wert(0x6040, 0) == 0x0F ? 0x0237 : 0x0240); }
};

// The device shares the bus with the fixture's node 5 and is addressed as node 12.
TEST_F(Slave, PersonalityHooks) {
    Geraet g;
    g.BootVerzoegerungSetzen(0);
    g.Einschalten();
    Sleep(1);
    EXPECT_EQ(g.resets, 1);
    EXPECT_EQ(g.schritte, 0);  // not stepped during the reset
    Sleep(10);
    EXPECT_EQ(g.schritte, 10);
    CanTelegramm a;
    ASSERT_TRUE(p->Sdo(12, {0x40, 0x41, 0x60, 0x00, 0, 0, 0, 0}, &a));
    EXPECT_EQ(a.daten[4], 0x50);  // refreshed by the hook
    // Value 13 is refused by BeimSdoSchreiben; the following 0x0F is stored and makes Steuern set
    // 0x0237.
    ASSERT_TRUE(p->Sdo(12, {0x2B, 0x40, 0x60, 0x00, 13, 0, 0, 0}, &a));
    EXPECT_EQ(AbortCode(a), SdoAbort::WERTEBEREICH);
    EXPECT_EQ(g.geschrieben, 0);
    ASSERT_TRUE(p->Sdo(12, {0x2B, 0x40, 0x60, 0x00, 0x0F, 0, 0, 0}, &a));
    EXPECT_EQ(g.geschrieben, 1);
    EXPECT_EQ(g.Wert(0x6041, 0), 0x0237u);
    // Entering Operational sends TPDO 1 with the current 0x0237 (low byte 0x37).
    p->Senden(Telegramm(0x000, {0x01, 12}));
    Sleep(2);
    auto tpdo = p->Mit(0x18C);
    ASSERT_FALSE(tpdo.empty());
    EXPECT_EQ(tpdo.back().t.daten[0], 0x37);
    // The RPDO writes 0x0006 to 0x6040, so Steuern sets 0x0240, and the change goes out as a new
    // TPDO.
    p->Senden(Telegramm(0x20C, {0x06, 0x00}));
    Sleep(2);
    EXPECT_EQ(g.rpdos, 1);
    tpdo = p->Mit(0x18C);
    EXPECT_EQ(tpdo.back().t.daten[0], 0x40);  // the change went out as an event
    p->Senden(Telegramm(0x080, {}));
    p->Senden(Telegramm(0x7E5, {1}));
    Sleep(2);
    EXPECT_EQ(g.syncs, 1);
    EXPECT_EQ(g.telegramme, 1);
    // The first recorded transition leads to PreOperational (the boot) and the second to
    // Operational (the start command).
    ASSERT_GE(g.nmt.size(), 2u);
    EXPECT_EQ(g.nmt[0].second, NmtZustand::PreOperational);
    EXPECT_EQ(g.nmt[1].second, NmtZustand::Operational);
}

}  // namespace
