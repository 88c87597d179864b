// The process image: bit and word accessors of inputs, outputs and markers at
// their boundaries, the extended bit numbers of the interpreter, and the output
// flush to the drives, the I/O nodes, the safety relay and the analogue
// outputs on the simulated bus.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "axes/axis_record.h"
#include "can/driver.h"
#include "can/node_record.h"
#include "can/pdo.h"
#include "can/transmit.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/process_image.h"
#include "interpreter/extended_bits.h"
#include "interpreter/output_flush.h"
#include "runtime/startup.h"
#include "interpreter/sequence.h"
#include "platform/can_chip.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "sim/can_bus.h"
#include "sim/can_test_hilfen.h"
#include "sim/canopen_slave.h"
#include "support/sim_can_bus_setup.h"

using namespace cantest;

namespace {

// Zeroes every input, output and analogue output word, every change flag and the analogue send
// request, so each test and each loop pass starts from blank images. Markers are left alone
// because the fixture points them at its own array.
void BilderLoeschen() {
    for (auto& w : Eingaenge) w = 0;
    for (auto& w : Ausgaenge) w = 0;
    for (auto& f : AusgangGeaendert) f = 0;
    for (auto& w : AnalogAusgaenge) w = 0;
    for (auto& f : AnalogAusgangGeaendert) f = 0;
    bAnalogAusgangSenden = 0;
}

// Counts the output groups whose change flag is non-zero. Tests use it to prove that a write
// raised exactly one group, or none at all for inputs and markers.
int AnzahlGesetzterFlags() {
    int n = 0;
    for (auto& f : AusgangGeaendert) n += f.load() != 0 ? 1 : 0;
    return n;
}

// ---- accessors ------------------------------------------------------------------------------

class Prozessabbild : public ::testing::Test {
protected:
    // Saves the global Merker and NRegister pointers and redirects them to zeroed arrays owned by
    // the fixture, so tests can inspect marker words directly. lAktuellerAblauf of -1 and cleared
    // local-marker slots mean that no program's local bits can be reached unless a test sets them
    // up.
    void SetUp() override {
        BilderLoeschen();
        std::memset(merker, 0, sizeof merker);
        std::memset(nRegister, 0, sizeof nRegister);
        alteMerker = Merker;
        alteNRegister = NRegister;
        Merker = merker;
        NRegister = nRegister;
        FehlerZustandLoeschen();
        lAktuellerAblauf = -1;
        for (auto& k : atAblaufKontext) k.pLokaleMerker = nullptr;
    }
    // The pointers must be restored before the fixture and its arrays are destroyed; otherwise the
    // globals would point into freed test memory for the next test.
    void TearDown() override {
        Merker = alteMerker;
        NRegister = alteNRegister;
        BilderLoeschen();
        FehlerZustandLoeschen();
        lAktuellerAblauf = -1;
        for (auto& k : atAblaufKontext) k.pLokaleMerker = nullptr;
    }

    uint16_t merker[ANZAHL_MERKER_WORTE];
    int32_t nRegister[ANZAHL_N_REGISTER];
    uint16_t* alteMerker = nullptr;
    int32_t* alteNRegister = nullptr;
};

// Bit number n, its word, bit and change-flag group.
struct Grenze {
    uint32_t n;
    uint32_t wort;
    int bit;
    int gruppe;
};
// Bit numbers are 1-based: word = (n-1)/16, bit = (n-1)%16, group = word/4, so one group covers 64
// bits. For example, n=65 gives word 4, bit 0, group 1, and n=8192 gives word 511, bit 15, group
// 127. The table covers the first and last bit of a word, the edges of a group and the last bit of
// the image.
const Grenze GRENZEN[] = {
    {1, 0, 0, 0}, {16, 0, 15, 0}, {17, 1, 0, 0}, {64, 3, 15, 0}, {65, 4, 0, 1}, {4097, 256, 0, 64}, {8192, 511, 15, 127},
};

// AusgangSetzen and AusgangLesen take a 0-based index (n-1), while the character and word forms
// take the 1-based bit number. The loop checks that every form hits the same word and bit and that
// exactly one group is flagged.
TEST_F(Prozessabbild, OutputAccessorsAddressWordBitAndGroup) {
    for (const Grenze& g : GRENZEN) {
        BilderLoeschen();
        const uint16_t maske = static_cast<uint16_t>(1u << g.bit);
        AusgangSetzenAscii(g.n, '1');
        for (uint32_t w = 0; w < ANZAHL_EA_WORTE; ++w) {
            ASSERT_EQ(Ausgaenge[w].load(), w == g.wort ? maske : 0) << g.n << " word " << w;
        }
        EXPECT_EQ(AusgangGeaendert[g.gruppe].load(), 1) << g.n;
        EXPECT_EQ(AnzahlGesetzterFlags(), 1) << g.n;
        EXPECT_EQ(AusgangLesenAscii(g.n), '1') << g.n;
        EXPECT_EQ(AusgangLesen(g.n - 1), 1) << g.n;
        // The word reader returns the whole word that holds bit n, so with only this bit set it
        // equals the mask.
        EXPECT_EQ(AusgangsWortLesen(g.n), maske) << g.n;
        EXPECT_EQ(BitImWortTesten(reinterpret_cast<const uint16_t*>(&Ausgaenge[g.wort]), g.bit), 1) << g.n;

        AusgangSetzen(g.n - 1, 0);
        EXPECT_EQ(Ausgaenge[g.wort].load(), 0) << g.n;
        EXPECT_EQ(AusgangLesenAscii(g.n), '0') << g.n;
        // Writing 0 first and then clearing the bit shows that the setter stores presence, not the
        // value.
        AusgangSetzen(g.n - 1, 7);  // any non-zero value sets
        EXPECT_EQ(AusgangLesen(g.n - 1), 1) << g.n;

        // A word write replaces all 16 bits. Repeated writes into the same group still leave only
        // one group flagged.
        AusgangsWortSchreiben(g.n, 0xA5A5);
        EXPECT_EQ(Ausgaenge[g.wort].load(), 0xA5A5) << g.n;
        EXPECT_EQ(AusgangsWortLesen(g.n), 0xA5A5) << g.n;
        EXPECT_EQ(AnzahlGesetzterFlags(), 1) << g.n;
    }
}

// Inputs use the same word and bit arithmetic as outputs, but writes to them raise no change flag.
TEST_F(Prozessabbild, InputAccessorsAddressWordAndBit) {
    for (const Grenze& g : GRENZEN) {
        BilderLoeschen();
        const uint16_t maske = static_cast<uint16_t>(1u << g.bit);
        EingangSetzen(g.n - 1, 1);
        for (uint32_t w = 0; w < ANZAHL_EA_WORTE; ++w) {
            ASSERT_EQ(Eingaenge[w].load(), w == g.wort ? maske : 0) << g.n << " word " << w;
        }
        EXPECT_EQ(EingangLesenAscii(g.n), '1') << g.n;
        EXPECT_EQ(EingangLesen(g.n - 1), 1) << g.n;
        EXPECT_EQ(EingangsWortLesen(g.n), maske) << g.n;
        // Inputs have no change flags.
        EXPECT_EQ(AnzahlGesetzterFlags(), 0) << g.n;
        EingangSetzen(g.n - 1, 0);
        EXPECT_EQ(EingangLesenAscii(g.n), '0') << g.n;
    }
    // A full word of ones checks that EingaengeLoeschen clears whole words, not single bits.
    Eingaenge[3] = 0xFFFF;
    EingaengeLoeschen();
    for (auto& w : Eingaenge) ASSERT_EQ(w.load(), 0);
}

// The marker setters return the marker word as it stands after the write, so callers see the
// neighbouring bits too.
TEST_F(Prozessabbild, MarkerAccessorsAddressWordAndBitAndReturnTheNewWord) {
    for (const Grenze& g : GRENZEN) {
        std::memset(merker, 0, sizeof merker);
        const uint16_t maske = static_cast<uint16_t>(1u << g.bit);
        // Puts a neighbouring bit into the same word (bit 8, or bit 0 if the tested bit were bit
        // 8), so the checks show that setting and clearing touch only the addressed bit.
        merker[g.wort] = 0x0100 == maske ? 0x0001 : 0x0100;  // another bit of the same word stays
        const uint16_t anderes = merker[g.wort];
        EXPECT_EQ(MerkerSetzenAscii(g.n, '1'), anderes | maske) << g.n;
        EXPECT_EQ(MerkerLesenAscii(g.n), '1') << g.n;
        EXPECT_EQ(MerkerLesen(g.n - 1), 1) << g.n;
        EXPECT_EQ(MerkerWortLesen(g.n), anderes | maske) << g.n;
        // Clearing returns the word with only the neighbour left in it.
        EXPECT_EQ(MerkerSetzen(g.n - 1, 0), anderes) << g.n;
        EXPECT_EQ(MerkerLesen(g.n - 1), 0) << g.n;
        // A value of 2 counts as set, like any non-zero value.
        EXPECT_EQ(MerkerSetzen(g.n - 1, 2), anderes | maske) << g.n;
        // The word write overwrites the neighbour as well; the loop below confirms that no other
        // marker word was touched.
        MerkerWortSchreiben(g.n, 0x1234);
        EXPECT_EQ(merker[g.wort], 0x1234) << g.n;
        for (uint32_t w = 0; w < ANZAHL_MERKER_WORTE; ++w) {
            if (w != g.wort) {
                ASSERT_EQ(merker[w], 0) << g.n << " word " << w;
            }
        }
        // Markers have no change flags.
        EXPECT_EQ(AnzahlGesetzterFlags(), 0) << g.n;
    }
}

// Only the character '0' clears a bit. Every other character, including the space and NUL, sets
// it. Bit number 3 is bit 2 of word 0, hence the mask 0x0004.
TEST_F(Prozessabbild, CharacterFormsSetForAnyCharacterButZero) {
    const char zeichen[] = {'1', 'x', ' ', '\0', '2'};
    for (char z : zeichen) {
        BilderLoeschen();
        std::memset(merker, 0, sizeof merker);
        AusgangSetzenAscii(3, z);
        MerkerSetzenAscii(3, z);
        EXPECT_EQ(Ausgaenge[0].load(), 0x0004) << int(z);
        EXPECT_EQ(merker[0], 0x0004) << int(z);
        AusgangSetzenAscii(3, '0');
        MerkerSetzenAscii(3, '0');
        EXPECT_EQ(Ausgaenge[0].load(), 0) << int(z);
        EXPECT_EQ(merker[0], 0) << int(z);
    }
}

// The change flag records writes, not changes, so the flush resends the group even when its bits
// are unchanged.
TEST_F(Prozessabbild, EveryOutputWriteFlagsItsGroupEvenWithoutChange) {
    AusgangSetzenAscii(5, '0');  // the bit was already 0
    EXPECT_EQ(AusgangGeaendert[0].load(), 1);
    // The flag is reset by hand so the word write can be seen raising it again. Bit 20 lies in
    // word 1, which is still group 0.
    AusgangGeaendert[0] = 0;
    AusgangsWortSchreiben(20, 0);
    EXPECT_EQ(AusgangGeaendert[0].load(), 1);
    // The outputs of bits 5377..8192 have no device; their flags are set all
    // the same.
    AusgangSetzenAscii(5377, '1');
    // Bit 5377 lies in word (5377-1)/16 = 336, and 336/4 gives group 84.
    EXPECT_EQ(AusgangGeaendert[84].load(), 1);
}

TEST_F(Prozessabbild, NumbersOutsideTheImagesNeitherReadNorWrite) {
    // Every word of every image is 1s: a read that strayed would see a 1.
    for (auto& w : Eingaenge) w = 0xFFFF;
    for (auto& w : Ausgaenge) w = 0xFFFF;
    for (auto& w : merker) w = 0xFFFF;
    // 0 is below the 1-based range and 8193 is one past the last bit. 8208 and 65536 lie further
    // out.
    const uint32_t nummern[] = {0, 8193, 8208, 65536, 0xFFFFFFFFu};  // 0xFFFFFFFF: -1 from a signed caller
    for (uint32_t n : nummern) {
        EXPECT_EQ(EingangLesenAscii(n), '0') << n;
        EXPECT_EQ(AusgangLesenAscii(n), '0') << n;
        EXPECT_EQ(MerkerLesenAscii(n), '0') << n;
        EXPECT_EQ(EingangsWortLesen(n), 0) << n;
        EXPECT_EQ(AusgangsWortLesen(n), 0) << n;
        EXPECT_EQ(MerkerWortLesen(n), 0) << n;
    }
    // These are 0-based indexes, so 8192 is already one past the last bit.
    const uint32_t indizes[] = {8192, 8193, 0xFFFFFFFFu};
    for (uint32_t i : indizes) {
        EXPECT_EQ(EingangLesen(i), 0) << i;
        EXPECT_EQ(AusgangLesen(i), 0) << i;
        EXPECT_EQ(MerkerLesen(i), 0) << i;
    }

    // Writes outside leave every image and flag as it was.
    for (auto& w : Eingaenge) w = 0;
    for (auto& w : Ausgaenge) w = 0;
    std::memset(merker, 0, sizeof merker);
    for (uint32_t n : nummern) {
        AusgangSetzenAscii(n, '1');
        AusgangsWortSchreiben(n, 0xFFFF);
        // An out-of-range marker write returns 0 rather than a marker word.
        EXPECT_EQ(MerkerSetzenAscii(n, '1'), 0) << n;
        MerkerWortSchreiben(n, 0xFFFF);
    }
    for (uint32_t i : indizes) {
        EingangSetzen(i, 1);
        AusgangSetzen(i, 1);
        EXPECT_EQ(MerkerSetzen(i, 1), 0) << i;
    }
    for (uint32_t w = 0; w < ANZAHL_EA_WORTE; ++w) {
        ASSERT_EQ(Eingaenge[w].load(), 0) << w;
        ASSERT_EQ(Ausgaenge[w].load(), 0) << w;
        ASSERT_EQ(merker[w], 0) << w;
    }
    // Rejected output writes must not raise a change flag, or the flush would resend groups nobody
    // wrote.
    EXPECT_EQ(AnzahlGesetzterFlags(), 0);
}

// With Merker null, every marker accessor reads 0 and every write does nothing, including the
// extended-bit forms. The writes pass by not faulting, and TearDown restores the pointer.
TEST_F(Prozessabbild, MarkersBeforeTheCarveReadZeroAndWriteNothing) {
    Merker = nullptr;
    EXPECT_EQ(MerkerLesen(0), 0);
    EXPECT_EQ(MerkerLesenAscii(1), '0');
    EXPECT_EQ(MerkerWortLesen(1), 0);
    EXPECT_EQ(MerkerSetzen(0, 1), 0);
    EXPECT_EQ(MerkerSetzenAscii(1, '1'), 0);
    MerkerWortSchreiben(1, 5);
    EXPECT_EQ(BitLesenIndirekt(0), 0);
    BitSetzenIndirekt(0, 1);
}

// 0x8001 has only bits 0 and 15 set. Positions outside 0..15 and a null word pointer both read 0.
TEST_F(Prozessabbild, BitInWordTest) {
    const uint16_t wort = 0x8001;
    EXPECT_EQ(BitImWortTesten(&wort, 0), 1);
    EXPECT_EQ(BitImWortTesten(&wort, 1), 0);
    EXPECT_EQ(BitImWortTesten(&wort, 15), 1);
    EXPECT_EQ(BitImWortTesten(&wort, 16), 0);
    EXPECT_EQ(BitImWortTesten(&wort, -1), 0);
    EXPECT_EQ(BitImWortTesten(nullptr, 0), 0);
}

// ---- extended bit numbers ------------------------------------------------------------------

TEST_F(Prozessabbild, ExtendedNumbersBelow8192AreMarkerIndexes) {
    // Extended numbers 0..8191 are 0-based marker indexes, so 8191 is bit 15 of word 511. Any
    // non-zero value sets the bit.
    BitSetzenIndirekt(0, 1);
    BitSetzenIndirekt(8191, 9);
    EXPECT_EQ(merker[0], 0x0001);
    EXPECT_EQ(merker[511], 0x8000);
    EXPECT_EQ(BitLesenIndirekt(0), 1);
    EXPECT_EQ(BitLesenIndirekt(8191), 1);
    EXPECT_EQ(BitLesenIndirekt(1), 0);
    BitSetzenIndirekt(8191, 0);
    EXPECT_EQ(merker[511], 0);
}

// An extended number 8192 + r takes its target from N-Register r, whose value is a 1-based marker
// bit number. Register values outside 1..8192 reach no marker and record a sequence error against
// the running program.
TEST_F(Prozessabbild, IndirectNumbersResolveThroughTheNRegister) {
    struct Fall {
        int32_t nWert;
        int32_t fehler;      // sequence error, 0 none
        int32_t wort;        // marker word reached, -1 none
        uint16_t maske;
    };
    // For example, a register value of 17 gives word 1, bit 0, mask 0x0001. Values of 0 or below
    // give error 519, and values above 8192 give error 520.
    const Fall faelle[] = {
        {1, 0, 0, 0x0001},     {16, 0, 0, 0x8000},  {17, 0, 1, 0x0001}, {8192, 0, 511, 0x8000},
        {0, 519, -1, 0},       {-5, 519, -1, 0},    {8193, 520, -1, 0}, {0x7FFFFFFF, 520, -1, 0},
    };
    // Sequence 7 is marked as running, so the checks can see that a failed resolution is recorded
    // against it in lFehlerAblauf.
    lAktuellerAblauf = 7;
    for (const Fall& f : faelle) {
        std::memset(merker, 0, sizeof merker);
        FehlerZustandLoeschen();
        nRegister[5] = f.nWert;
        // 8192 + 5 addresses N-Register 5, loaded with the case's value just above.
        BitSetzenIndirekt(8192 + 5, 1);
        if (f.wort >= 0) {
            EXPECT_EQ(lAblaufFehlernummer.load(), 0) << f.nWert;
            EXPECT_EQ(merker[f.wort], f.maske) << f.nWert;
            EXPECT_EQ(BitLesenIndirekt(8192 + 5), 1) << f.nWert;
            BitSetzenIndirekt(8192 + 5, 0);
            EXPECT_EQ(merker[f.wort], 0) << f.nWert;
            EXPECT_EQ(BitLesenIndirekt(8192 + 5), 0) << f.nWert;
        } else {
            EXPECT_EQ(lAblaufFehlernummer.load(), f.fehler) << f.nWert;
            EXPECT_EQ(lFehlerAblauf.load(), 7) << f.nWert;
            for (uint32_t w = 0; w < ANZAHL_MERKER_WORTE; ++w) ASSERT_EQ(merker[w], 0) << f.nWert;
            // Even with every marker set the failed read yields 0.
            for (auto& w : merker) w = 0xFFFF;
            FehlerZustandLoeschen();
            EXPECT_EQ(BitLesenIndirekt(8192 + 5), 0) << f.nWert;
            // The read fails with the same error number as the write.
            EXPECT_EQ(lAblaufFehlernummer.load(), f.fehler) << f.nWert;
        }
    }
    // The last indirect number uses the last N-Register.
    std::memset(merker, 0, sizeof merker);
    FehlerZustandLoeschen();
    // A register value of 2 names marker bit 2, which is mask 0x0002 of word 0.
    nRegister[ANZAHL_N_REGISTER - 1] = 2;
    BitSetzenIndirekt(ERWEITERTES_BIT_INDIREKT + ANZAHL_N_REGISTER - 1, 1);
    EXPECT_EQ(merker[0], 0x0002);
}

// ERWEITERTES_BIT_LOKAL + i reaches byte i of the local bits of the program in lAktuellerAblauf,
// through that program's atAblaufKontext slot. Only indexes 0..15 are valid.
TEST_F(Prozessabbild, LocalNumbersReachTheExecutingProgramsLocalBits) {
    uint8_t lokale[16] = {};
    uint8_t andere[16] = {};
    atAblaufKontext[3].pLokaleMerker = lokale;
    atAblaufKontext[4].pLokaleMerker = andere;
    lAktuellerAblauf = 3;
    BitSetzenIndirekt(ERWEITERTES_BIT_LOKAL + 2, 5);  // the value is stored itself
    BitSetzenIndirekt(ERWEITERTES_BIT_LOKAL + 15, 1);
    EXPECT_EQ(lokale[2], 5);
    EXPECT_EQ(lokale[15], 1);
    EXPECT_EQ(BitLesenIndirekt(ERWEITERTES_BIT_LOKAL + 2), 1);
    EXPECT_EQ(BitLesenIndirekt(ERWEITERTES_BIT_LOKAL + 15), 1);
    EXPECT_EQ(BitLesenIndirekt(ERWEITERTES_BIT_LOKAL + 0), 0);
    BitSetzenIndirekt(ERWEITERTES_BIT_LOKAL + 2, 0);
    EXPECT_EQ(lokale[2], 0);
    // Program 4's bits and the global markers stay untouched, so the local form never spills over.
    for (uint8_t b : andere) EXPECT_EQ(b, 0);
    for (auto& w : merker) ASSERT_EQ(w, 0);

    // Past the 16 local bits, without a program or without a slot nothing is
    // reached.
    lokale[0] = 1;
    BitSetzenIndirekt(ERWEITERTES_BIT_LOKAL + 16, 1);
    EXPECT_EQ(BitLesenIndirekt(ERWEITERTES_BIT_LOKAL + 16), 0);
    EXPECT_EQ(BitLesenIndirekt(0xFFFFFFFFu), 0);
    BitSetzenIndirekt(0xFFFFFFFFu, 1);
    // Program 5's slot has no local array; SetUp cleared it to null.
    lAktuellerAblauf = 5;
    EXPECT_EQ(BitLesenIndirekt(ERWEITERTES_BIT_LOKAL), 0);
    BitSetzenIndirekt(ERWEITERTES_BIT_LOKAL, 1);
    // -1 means no program is running.
    lAktuellerAblauf = -1;
    EXPECT_EQ(BitLesenIndirekt(ERWEITERTES_BIT_LOKAL), 0);
    BitSetzenIndirekt(ERWEITERTES_BIT_LOKAL + 1, 1);
    // The write made with no program running did not land in program 3's bits.
    EXPECT_EQ(lokale[1], 0);
    for (uint8_t b : andere) EXPECT_EQ(b, 0);
    for (int i = 2; i < 15; ++i) EXPECT_EQ(lokale[i], 0) << i;
}

// ---- output flush on the simulated bus ------------------------------------------------------

class Ausgangsflush : public ::testing::Test {
protected:
    // Brings up the simulated bus and the CAN master with process data, sync and axis count off.
    // It clears each drive's type and output request and the images, then creates the Pruefer that
    // collects frames seen on the bus. p->Mit(id) selects those frames by identifier.
    void SetUp() override {
        SimCanBusAufsetzen(nullptr);
        Speichermedium = 0;
        Speichere(Systemkonfiguration.bCanProzessdaten, 0);
        Speichere(Systemkonfiguration.bSyncFreigabe, 0);
        Speichere(Systemkonfiguration.lAnzahlAchsen, 0);
        ASSERT_EQ(CanMasterStarten(), 0);
        for (auto& a : atA) {
            a.lAntriebstyp = 0;
            a.bDigitaleAusgaengeSenden = 0;
        }
        BilderLoeschen();
        p = std::make_unique<Pruefer>();
    }
    // Releases the frame collector, then resets the driver, the simulated bus, the chip, the
    // configuration, the axis records and the node records, so no pending frames or node state
    // carry into the next test.
    void TearDown() override {
        p.reset();
        CanTreiberZuruecksetzen();
        SimBus().Zuruecksetzen();
        Can82527Reset();
        Speichere(Systemkonfiguration.bCanProzessdaten, 0);
        Speichere(Systemkonfiguration.lAnzahlAchsen, 0);
        for (auto& a : atA) {
            a.lAntriebstyp = 0;
            a.bDigitaleAusgaengeSenden = 0;
        }
        CanKnotenDatenInitialisieren();
        BilderLoeschen();
        SimulationBeenden();
    }

    // Record 16 + k as an initialised I/O module with RPDO lengths.
    static void IoKnoten(int k, std::initializer_list<uint8_t> laengen) {
        tMCSD& knoten = atMCSD[16 + k];
        // Type 1, status 22 and profile 401 together make the record eligible for output frames.
        // Changing only the profile to 402 stops it. Each listed length fills the next RPDO slot.
        // Record 16 + k is CAN node 17 + k; for example, record 16 sends RPDO1 as 0x211.
        knoten.lType = 1;
        knoten.lAktionUndKommunikationStatus = 22;
        knoten.wGeraeteProfilNummer = 401;
        int p = 0;
        for (uint8_t l : laengen) knoten.cRpdoLaenge[p++] = l;
    }

    // Occupies the five general transmit objects with pending frames.
    static void SendeObjekteBelegen() {
        // Packs each 11-bit identifier into the two arbitration bytes: the upper 8 bits go into
        // byte 0 and the low 3 bits into the top of byte 1. For example, 0x701 becomes 0xE0, 0x20.
        // The frames stay pending until the bus carries them, so a flush right after finds the
        // pool full.
        for (uint16_t i = 0; i < 5; ++i) {
            CanTelegrammVorlage v{};
            const uint16_t cobId = static_cast<uint16_t>(0x700 + i);
            v.acArbitration[0] = static_cast<uint8_t>(cobId >> 3);
            v.acArbitration[1] = static_cast<uint8_t>((cobId & 7) << 5);
            v.cLaenge = 1;
            ASSERT_EQ(CanSendeTelegramm(&v), 0);
        }
    }

    // Frames seen from the master other than the fillers of SendeObjekteBelegen.
    std::vector<CanTelegramm> Gesendet() const {
        // The range 0x700..0x704 is inclusive, matching the five fillers exactly.
        std::vector<CanTelegramm> r;
        for (const auto& e : p->empfangen) {
            if (e.t.id < 0x700 || e.t.id > 0x704) r.push_back(e.t);
        }
        return r;
    }

    std::unique_ptr<Pruefer> p;
};

TEST_F(Ausgangsflush, OutputBitReachesTheIoNodeAsRpdo1) {
    // A CANopen I/O coupler on CAN-ID 17 with its first output byte on RPDO1.
    CanOpenSlave koppler(17, "I/O coupler");
    koppler.ObjektAnlegen(0x6200, 1, Zugriff::LesenSchreiben, 1, 0, true);
    // The mapping entry packs index 0x6200, subindex 1 and a length of 8 bits, so the first RPDO
    // byte lands in that object.
    koppler.PdoStandard(true, 1, {0x62000108}, 255);
    koppler.BootVerzoegerungSetzen(0);
    koppler.Einschalten();
    Sleep(2);
    // A CANopen node acts on PDOs only in the Operational state, so the node is started and its
    // state is checked before any output is sent.
    ASSERT_EQ(CanSetStartNode(17), 0);
    Sleep(2);
    ASSERT_EQ(koppler.Zustand(), NmtZustand::Operational);
    IoKnoten(0, {1});
    // Boot and NMT traffic is discarded so that only the flush's frames are counted.
    p->empfangen.clear();

    AusgangSetzenAscii(1, '1');
    AusgaengeAnModuleSenden();
    // A successful hand-off to the transmit pool clears the group flag at once, before the frame
    // reaches the bus.
    EXPECT_EQ(AusgangGeaendert[0].load(), 0);
    Sleep(2);
    auto rpdo = p->Mit(0x211);
    ASSERT_EQ(rpdo.size(), 1u);
    EXPECT_EQ(rpdo[0].t.laenge, 1);
    EXPECT_EQ(rpdo[0].t.daten[0], 0x01);
    EXPECT_EQ(koppler.Wert(0x6200, 1), 0x01u);

    // Bit 8 is bit 7 of word 0, so the frame carries the whole byte 0x81 together with the earlier
    // bit 1.
    AusgangSetzenAscii(8, '1');
    AusgaengeAnModuleSenden();
    Sleep(2);
    EXPECT_EQ(koppler.Wert(0x6200, 1), 0x81u);
}

TEST_F(Ausgangsflush, OnlyChangedGroupsAreSent) {
    IoKnoten(0, {2, 2, 2, 2});
    IoKnoten(1, {8, 8, 8, 8});
    AusgangSetzenAscii(1, '1');  // node 17, group 0
    AusgaengeAnModuleSenden();
    Sleep(2);
    auto frames = Gesendet();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, 0x211u);
    // The frame length comes from the record's RPDO length, not from the four-word group size.
    EXPECT_EQ(frames[0].laenge, 2);
    EXPECT_EQ(frames[0].daten[0], 0x01);
    EXPECT_EQ(frames[0].daten[1], 0x00);

    // Nothing changed: nothing sent.
    p->empfangen.clear();
    AusgaengeAnModuleSenden();
    Sleep(2);
    EXPECT_TRUE(Gesendet().empty());

    // Word 21 (bit 337) is group 5: node 18's RPDO2.
    AusgangsWortSchreiben(337, 0xBEEF);
    // Each node takes 16 words, one group per RPDO. Node 17 owns words 0..15, node 18 owns words
    // 16..31, and group 5 (words 20..23) is node 18's RPDO2, 0x300 + 18 = 0x312.
    AusgaengeAnModuleSenden();
    Sleep(2);
    frames = Gesendet();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, 0x312u);
    // The frame carries its words low byte first, starting at word 20, which is still zero.
    EXPECT_EQ(frames[0].daten[0], 0x00);  // word 20
    EXPECT_EQ(frames[0].daten[2], 0xEF);  // word 21, low byte first
    EXPECT_EQ(frames[0].daten[3], 0xBE);
    EXPECT_EQ(AnzahlGesetzterFlags(), 0);
}

TEST_F(Ausgangsflush, FullTransmitPoolKeepsTheChangeForTheNextFlush) {
    IoKnoten(0, {1});
    SendeObjekteBelegen();
    AusgangSetzenAscii(1, '1');
    AusgaengeAnModuleSenden();
    EXPECT_EQ(AusgangGeaendert[0].load(), 1);
    // Another change before the pool frees: the retry sends the current words.
    AusgangSetzenAscii(2, '1');
    Sleep(2);  // the five pending frames leave
    // The failed attempt put nothing on the bus, so the change survives only in the flag.
    EXPECT_TRUE(p->Mit(0x211).empty());
    AusgaengeAnModuleSenden();
    EXPECT_EQ(AusgangGeaendert[0].load(), 0);
    Sleep(2);
    auto rpdo = p->Mit(0x211);
    ASSERT_EQ(rpdo.size(), 1u);
    // 0x03 holds bits 1 and 2, so the retry sends the words as they are now, not as they were at
    // the failed attempt.
    EXPECT_EQ(rpdo[0].t.daten[0], 0x03);
}

// With process data off, the flush sends nothing and keeps every flag. Once they are switched on,
// the held change goes out.
TEST_F(Ausgangsflush, NothingIsSentWhileProcessDataAreOff) {
    IoKnoten(0, {1});
    Speichere(Systemkonfiguration.bCanProzessdaten, 0);
    AusgangSetzenAscii(1, '1');
    AusgangSetzenAscii(65, '1');
    AusgaengeAnModuleSenden();
    Sleep(2);
    EXPECT_TRUE(Gesendet().empty());
    EXPECT_EQ(AusgangGeaendert[0].load(), 1);
    EXPECT_EQ(AusgangGeaendert[1].load(), 1);
    Speichere(Systemkonfiguration.bCanProzessdaten, 1);
    AusgaengeAnModuleSenden();
    Sleep(2);
    EXPECT_EQ(p->Mit(0x211).size(), 1u);
}

TEST_F(Ausgangsflush, GroupsWithoutAPresentDeviceKeepTheirFlags) {
    // Record 17 configured but not an I/O profile; record 18 not configured;
    // the safety relay not of type 10; words 336..511 belong to no device.
    IoKnoten(1, {8, 8, 8, 8});
    atMCSD[17].wGeraeteProfilNummer = 402;
    AusgangSetzenAscii(257, '1');  // bit 257: word 16, node 18
    AusgangSetzenAscii(513, '1');              // bit 513: word 32, node 19
    AusgangSetzenAscii(5121, '1');                     // safety relay
    AusgangSetzenAscii(5377, '1');                     // no device
    AusgangSetzenAscii(8192, '1');
    AusgaengeAnModuleSenden();
    Sleep(2);
    EXPECT_TRUE(Gesendet().empty());
    // Groups are word/4: word 16 is group 4, word 32 is group 8, word 320 (bit 5121) is group 80,
    // word 336 is group 84 and word 511 is group 127.
    EXPECT_EQ(AusgangGeaendert[4].load(), 1);
    EXPECT_EQ(AusgangGeaendert[8].load(), 1);
    EXPECT_EQ(AusgangGeaendert[80].load(), 1);
    EXPECT_EQ(AusgangGeaendert[84].load(), 1);
    EXPECT_EQ(AusgangGeaendert[127].load(), 1);
}

TEST_F(Ausgangsflush, SafetyRelayRpdosCarryItsOutputWords) {
    // The safety relay takes part only when its record's type is 10. Its frames use node 0x35, for
    // example RPDO1 is 0x235.
    atMCSD[KNOTEN_INDEX_SICHERHEITSRELAIS].lType = 10;
    AusgangsWortSchreiben(5121, 0x0201);  // word 320
    // Bit 5169 is in word 323, the last word of group 80, so it fills bytes 6 and 7 of RPDO1.
    AusgangsWortSchreiben(5121 + 48, 0x0807);  // word 323
    // Bit 5313 is in word 332, which is group 83 and therefore RPDO4 (0x535).
    AusgangsWortSchreiben(5121 + 64 * 3, 0x1234);  // word 332: RPDO4
    AusgaengeAnModuleSenden();
    // All four RPDOs of the relay share one object: RPDO1 now, RPDO4 later.
    EXPECT_EQ(AusgangGeaendert[80].load(), 0);
    EXPECT_EQ(AusgangGeaendert[83].load(), 1);
    // Each pause lets the shared object drain, so a later flush can send group 83. Groups 81 and
    // 82 were never written, so no RPDO2 or RPDO3 frame appears.
    for (int i = 0; i < 4; ++i) {
        Sleep(1);
        AusgaengeAnModuleSenden();
    }
    Sleep(2);
    auto rpdo1 = p->Mit(0x235);
    ASSERT_EQ(rpdo1.size(), 1u);
    EXPECT_EQ(rpdo1[0].t.laenge, 8);
    // Words are sent low byte first; the zeros are the unwritten words 321 and 322.
    const uint8_t erwartet[8] = {0x01, 0x02, 0, 0, 0, 0, 0x07, 0x08};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(rpdo1[0].t.daten[i], erwartet[i]) << i;
    auto rpdo4 = p->Mit(0x535);
    ASSERT_EQ(rpdo4.size(), 1u);
    EXPECT_EQ(rpdo4[0].t.daten[0], 0x34);
    EXPECT_EQ(rpdo4[0].t.daten[1], 0x12);
    EXPECT_TRUE(p->Mit(0x335).empty());
    EXPECT_TRUE(p->Mit(0x435).empty());
    EXPECT_EQ(AnzahlGesetzterFlags(), 0);
}

TEST_F(Ausgangsflush, DriveOutputsByDriveType) {
    Speichere(Systemkonfiguration.lAnzahlAchsen, 4);
    atA[0].lAntriebstyp = 17;  // kinoTAR S2: its module sends
    atA[1].lAntriebstyp = 11;  // no output transfer
    atA[2].lAntriebstyp = 33;
    atA[3].lAntriebstyp = 22;  // EPOS
    atA[4].lAntriebstyp = 17;  // beyond the configured axes
    // Bit 4097 + 64a is the first bit of group 64 + a. For example, a = 3 gives word 268, which is
    // group 67.
    for (uint32_t a = 0; a < 5; ++a) AusgangsWortSchreiben(4097 + 64 * a, static_cast<uint16_t>(0x1100 + a));
    AusgaengeAnModuleSenden();
    // Types 17 and 33 hand the words to their axis by setting its send request and clearing the
    // group flag. Type 11 does neither. Axis 4 lies beyond the configured count of 4, so it is
    // skipped despite its type.
    EXPECT_EQ(atA[0].bDigitaleAusgaengeSenden.load(), 1);
    EXPECT_EQ(AusgangGeaendert[64].load(), 0);
    EXPECT_EQ(atA[1].bDigitaleAusgaengeSenden.load(), 0);
    EXPECT_EQ(AusgangGeaendert[65].load(), 1);
    EXPECT_EQ(atA[2].bDigitaleAusgaengeSenden.load(), 1);
    EXPECT_EQ(AusgangGeaendert[66].load(), 0);
    EXPECT_EQ(atA[4].bDigitaleAusgaengeSenden.load(), 0);
    EXPECT_EQ(AusgangGeaendert[68].load(), 1);
    // The EPOS drive: its flag is cleared exactly when its output frame went
    // out (0x504, high byte first).
    Sleep(2);
    auto epos = p->Mit(0x504);
    // The frame may or may not get a transmit object, so the test accepts either outcome but
    // checks that flag and frame agree.
    if (AusgangGeaendert[67].load() == 0) {
        ASSERT_EQ(epos.size(), 1u);
        EXPECT_EQ(epos[0].t.laenge, 2);
        // 0x1103 is the word written for axis 3, sent high byte first.
        EXPECT_EQ(epos[0].t.daten[0], 0x11);
        EXPECT_EQ(epos[0].t.daten[1], 0x03);
    } else {
        EXPECT_TRUE(epos.empty());
    }
}

// An axis count of 1000 is clamped to the axis records. Only groups 64..79 belong to drives, so
// groups 80..127 keep their flags for the relay and the words with no device.
TEST_F(Ausgangsflush, AxisCountFromAFaultyConfigurationStaysWithinTheAxes) {
    Speichere(Systemkonfiguration.lAnzahlAchsen, 1000);
    for (auto& a : atA) a.lAntriebstyp = 17;
    for (int g = 64; g < 128; ++g) AusgangGeaendert[g] = 1;
    AusgaengeAnModuleSenden();
    for (int a = 0; a < ANZAHL_ACHS_RECORDS; ++a) EXPECT_EQ(atA[a].bDigitaleAusgaengeSenden.load(), 1) << a;
    for (int g = 64; g < 80; ++g) EXPECT_EQ(AusgangGeaendert[g].load(), 0) << g;
    for (int g = 80; g < 128; ++g) EXPECT_EQ(AusgangGeaendert[g].load(), 1) << g;
}

// Module record 16 + k owns analogue words 4k onward, one per converter, and its change flag is
// AnalogAusgangGeaendert[k]. Record 18 therefore sends word 8.
TEST_F(Ausgangsflush, AnalogueOutputsOfFlaggedModules) {
    atMCSD[16].wAnzahlDaWandler = 3;
    atMCSD[18].wAnzahlDaWandler = 1;
    AnalogAusgaenge[0] = 0x0102;
    AnalogAusgaenge[1] = 0x0304;
    AnalogAusgaenge[2] = 0x0506;
    AnalogAusgaenge[8] = 0x7FFF;
    AnalogAusgangGeaendert[0] = 1;
    AnalogAusgangGeaendert[2] = 1;
    bAnalogAusgangSenden = 1;

    // With the pool full, the flush keeps both the global request and the module flags, so the
    // next flush retries.
    SendeObjekteBelegen();
    AusgaengeAnModuleSenden();
    EXPECT_EQ(bAnalogAusgangSenden.load(), 1);
    EXPECT_EQ(AnalogAusgangGeaendert[0].load(), 1);
    EXPECT_EQ(AnalogAusgangGeaendert[2].load(), 1);
    Sleep(2);

    AusgaengeAnModuleSenden();
    EXPECT_EQ(bAnalogAusgangSenden.load(), 0);
    EXPECT_EQ(AnalogAusgangGeaendert[0].load(), 0);
    EXPECT_EQ(AnalogAusgangGeaendert[2].load(), 0);
    Sleep(2);
    auto a17 = p->Mit(0x241);
    ASSERT_EQ(a17.size(), 1u);
    // Three converters at two bytes each give 6 bytes. 0x0102 is sent as 0x02, 0x01.
    EXPECT_EQ(a17[0].t.laenge, 6);
    const uint8_t erwartet[6] = {0x02, 0x01, 0x04, 0x03, 0x06, 0x05};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(a17[0].t.daten[i], erwartet[i]) << i;
    auto a19 = p->Mit(0x243);
    ASSERT_EQ(a19.size(), 1u);
    EXPECT_EQ(a19[0].t.laenge, 2);
    // 0x7FFF is sent low byte first.
    EXPECT_EQ(a19[0].t.daten[0], 0xFF);
    EXPECT_EQ(a19[0].t.daten[1], 0x7F);
}

TEST_F(Ausgangsflush, ZeroAnalogueOutputsGoToEveryModule) {
    for (int k = 0; k < 16; ++k) atMCSD[16 + k].wAnzahlDaWandler = 0;
    atMCSD[20].wAnzahlDaWandler = 2;
    AnalogAusgaenge[16] = 0x1111;
    // The zero request sends zeros to every module with converters, whatever the analogue image
    // holds. Record 20's word 16 still holds 0x1111, yet 4 zero bytes go out.
    CanIoAusgaengeNullSenden();
    AusgaengeAnModuleSenden();
    Sleep(2);
    auto a21 = p->Mit(0x245);
    ASSERT_EQ(a21.size(), 1u);
    EXPECT_EQ(a21[0].t.laenge, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a21[0].t.daten[i], 0) << i;
    // Modules without analogue outputs count as sent.
    EXPECT_EQ(bAnalogAusgangSenden.load(), 0);
    // Every module flag is clear after the zero send, including the flags of modules with no
    // converters.
    for (auto& f : AnalogAusgangGeaendert) EXPECT_EQ(f.load(), 0);
}

}  // namespace
