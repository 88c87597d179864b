// The SDO client against simulated CANopen slaves: uploads (expedited and
// segmented), downloads of 1..4 bytes through job lists, aborts and their
// error numbers, time-outs, answers that do not fit the request, and the job
// list entry layout.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "can/driver.h"
#include "can/node_record.h"
#include "can/receive.h"
#include "can/routing.h"
#include "can/sdo.h"
#include "can/transmit.h"
#include "core/config.h"
#include "core/errors.h"
#include "runtime/startup.h"
#include "platform/can_chip.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "sim/can_bus.h"
#include "sim/can_test_hilfen.h"
#include "sim/canopen_slave.h"
#include "support/sim_can_bus_setup.h"

using namespace cantest;

namespace {

// Step of the running test, called by SdoTakt after each dispatch; empty means nothing runs. SetUp
// and TearDown clear it, so a step left by one test never runs in the next.
std::function<void()> gSdoSchritt;

// One control cycle as far as the SDO client needs it: the received frames
// are dispatched, then the step of the test runs (as a node module would).
void SdoTakt() {
    // Dispatch comes first, so a step sees an answer in the same cycle in which the frame was
    // received.
    CanEmpfangBearbeiten();
    if (gSdoSchritt) gSdoSchritt();
}

// The client's requests go to 0x600 plus this id (0x605), and the answers come back on 0x585.
constexpr uint8_t KNOTEN = 5;
// Records are indexed by id minus one for these nodes: node 5 is atMCSD[4]. The six-node test
// relies on the same rule for ids 1 to 6.
constexpr int INDEX = KNOTEN - 1;

// Assembles four bytes least significant first: 92 01 02 00 gives 0x00020192.
uint32_t LE32(const uint8_t* b) {
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

// Each test gets a started master and one simulated slave at node 5. SetUp waits two milliseconds,
// then empties the checker, so later counts only see frames the test itself causes.
class CanSdo : public ::testing::Test {
protected:
    void SetUp() override {
        gSdoSchritt = nullptr;
        SimCanBusAufsetzen(SdoTakt);
        Speichermedium = 0;
        ASSERT_EQ(CanMasterStarten(), 0);
        Speichere(Systemkonfiguration.bCanProzessdaten, 0);
        Fehlernummer = 0;
        // The fixture's slave is made after the master has started.
        slave = NeuerSlave(KNOTEN);
        p = std::make_unique<Pruefer>();
        Sleep(2);
        p->empfangen.clear();
    }
    void TearDown() override {
        // The hook is cleared before anything it might touch is released or reset.
        gSdoSchritt = nullptr;
        p.reset();
        weitere.clear();
        slave.reset();
        CanTreiberZuruecksetzen();
        SimBus().Zuruecksetzen();
        Can82527Reset();
        Fehlernummer = 0;
        CanRoutingTabelleInitialisieren();
        CanKnotenDatenInitialisieren();
        SimulationBeenden();
    }

    std::unique_ptr<CanOpenSlave> NeuerSlave(uint8_t id) {
        auto s = std::make_unique<CanOpenSlave>(id);
        // Reading 0x1000 gives the first value, 0x00020192. Reading 0x1018 sub 1 gives 0x00000002,
        // which a later test checks as the vendor id.
        s->IdentitaetSetzen(0x00020192, "BK5120", 0x00000002, 0x13FC3052, 1, 4711, "HW1", "V2.01");
        // Sub-indices 1 to 4 hold 1, 2, 3 and 4 bytes, matching the download lengths the list
        // tests use. 0x2002 can only be written.
        s->ObjektAnlegen(0x2001, 1, Zugriff::LesenSchreiben, 1, 0);
        s->ObjektAnlegen(0x2001, 2, Zugriff::LesenSchreiben, 2, 0);
        s->ObjektAnlegen(0x2001, 3, Zugriff::LesenSchreiben, 3, 0);
        s->ObjektAnlegen(0x2001, 4, Zugriff::LesenSchreiben, 4, 0);
        s->ObjektAnlegen(0x2002, 0, Zugriff::NurSchreiben, 4, 0);
        // A boot delay of 0 lets the slave answer within SetUp's two-millisecond wait.
        s->BootVerzoegerungSetzen(0);
        s->Einschalten();
        // Enters the SDO route for this id. Each new slave, including those of the six-node test,
        // gets its own route.
        CanSetzeRoutingSdo(id);
        return s;
    }

    // Runs `schritt` once per simulated millisecond (after the dispatch) until
    // it returns something other than `laeuft`; at most maxMs milliseconds.
    int Laufen(const std::function<int()>& schritt, int laeuft, int maxMs, int* aufrufe = nullptr) {
        // The hook captures these locals by reference. After the first result other than `laeuft`,
        // `schritt` is not called again, and the loop below stops early. If maxMs passes first,
        // `laeuft` is returned. `aufrufe` counts every call, the final one included.
        int ergebnis = laeuft;
        int n = 0;
        gSdoSchritt = [&] {
            if (ergebnis != laeuft) return;
            ergebnis = schritt();
            ++n;
        };
        for (int i = 0; i < maxMs && ergebnis == laeuft; ++i) Sleep(1);
        // Cleared before returning, because the hook refers to locals of this frame.
        gSdoSchritt = nullptr;
        if (aufrufe != nullptr) *aufrufe = n;
        return ergebnis;
    }

    // A single request: load, send until queued, then wait.
    int Anfrage(uint8_t kommando, uint16_t index, uint8_t sub, uint32_t wert, uint8_t laenge, int32_t zeitLimit,
                int* aufrufe = nullptr) {
        // Until the request is queued, every call loads it again and tries to send it. The load
        // also sets the time limit, so a refused send restarts it. The sending call always reports
        // SDO_WARTEN, which makes the send count as one call of its own. The whole exchange may
        // take at most 5000 ms.
        tMCSD& k = atMCSD[INDEX];
        bool gesendet = false;
        return Laufen(
            [&]() -> int {
                if (!gesendet) {
                    CanSdoAnfrageLaden(k, kommando, index, sub, wert, laenge, zeitLimit);
                    gesendet = CanSendeSdoSchreiben(k) == 0;
                    return SDO_WARTEN;
                }
                return CanSdoWarten(k);
            },
            SDO_WARTEN, 5000, aufrufe);
    }

    // Returns the client's requests to node `id`, in bus order, as the checker saw them.
    std::vector<CanTelegramm> Anfragen(uint8_t id = KNOTEN) {
        std::vector<CanTelegramm> r;
        for (const auto& e : p->Mit(0x600u + id)) r.push_back(e.t);
        return r;
    }

    std::unique_ptr<CanOpenSlave> slave;
    std::vector<std::unique_ptr<CanOpenSlave>> weitere;
    std::unique_ptr<Pruefer> p;
};

TEST_F(CanSdo, UploadOfTheDeviceType) {
    ASSERT_EQ(Anfrage(0x40, 0x1000, 0, 0, 0, 1000), SDO_ERFOLG);
    auto a = Anfragen();
    ASSERT_EQ(a.size(), 1u);
    // 0x40 is an initiate upload. Bytes 1 and 2 carry index 0x1000 least significant first, byte 3
    // the sub-index, and the data bytes are zero.
    const uint8_t erwartet[8] = {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0};
    EXPECT_EQ(a[0].laenge, 8);
    EXPECT_EQ(std::memcmp(a[0].daten, erwartet, 8), 0);
    const tMCSD& k = atMCSD[INDEX];
    // 0x43 is an expedited answer with all four data bytes used.
    EXPECT_EQ(k.acSDOAntwort[0], 0x43);
    EXPECT_EQ(LE32(k.acSDOAntwort + 4), 0x00020192u);
    EXPECT_EQ(k.cSDOAntwortLaenge.load(), 8);
}

TEST_F(CanSdo, StartSequenceDeviceTypeRequest) {
    // Indices below 0 and from ANZAHL_KNOTEN up are refused with 1 and load nothing.
    EXPECT_EQ(CanStarteHoleDeviceType(-1), 1);
    EXPECT_EQ(CanStarteHoleDeviceType(ANZAHL_KNOTEN), 1);
    ASSERT_EQ(CanStarteHoleDeviceType(INDEX), 0);
    EXPECT_EQ(atMCSD[INDEX].cSDOKommando, 0x40);
    EXPECT_EQ(atMCSD[INDEX].wSDOIndex, 0x1000);
    Sleep(3);
    auto a = Anfragen();
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].daten[0], 0x40);
    EXPECT_EQ(a[0].daten[1], 0x00);
    EXPECT_EQ(a[0].daten[2], 0x10);
    // The safety relay's request goes to 0x635.
    ASSERT_EQ(CanStarteHoleDeviceType(48), 0);
    Sleep(2);
    EXPECT_EQ(p->Mit(0x635).size(), 1u);
}

// Every initiate answer with the e bit is expedited; the size bits give the length.
TEST_F(CanSdo, ExpeditedAnswersTakeTheirLengthFromTheSizeBits) {
    // Each text is redefined on the slave before its upload. The expected command carries 4 minus
    // the length in bits 2 and 3: "X" has one byte, so n = 3, and 0x43 | 3 << 2 = 0x4F.
    struct Fall {
        const char* text;
        uint8_t kommando;
    };
    const Fall faelle[] = {{"X", 0x4F}, {"AB", 0x4B}, {"CO2", 0x47}, {"ABCD", 0x43}};
    for (const Fall& f : faelle) {
        slave->TextAnlegen(0x1008, 0, Zugriff::Konstant, f.text);
        ASSERT_EQ(Anfrage(0x40, 0x1008, 0, 0, 0, 1000), SDO_ERFOLG) << f.text;
        const uint8_t* antwort = atMCSD[INDEX].acSDOAntwort;
        EXPECT_EQ(antwort[0], f.kommando) << f.text;
        const int n = SdoExpeditedLaenge(antwort);
        EXPECT_EQ(n, static_cast<int>(std::strlen(f.text)));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(antwort + 4), static_cast<size_t>(n)), f.text);
    }
    struct Laenge {
        uint8_t b0;
        int n;
    };
    // 0x42 and 0x46 have e set but s clear, so no size is given and the length is 4, even though
    // 0x46 has n = 1. 0x40 and 0x41 are not expedited: their length is 0, and they announce a
    // segmented transfer. 0x60, 0x80 and 0x03 are not initiate upload answers and count as
    // neither.
    const Laenge laengen[] = {{0x43, 4}, {0x47, 3}, {0x4B, 2}, {0x4F, 1}, {0x42, 4}, {0x46, 4},
                              {0x41, 0}, {0x40, 0}, {0x60, 0}, {0x80, 0}, {0x03, 0}};
    for (const Laenge& l : laengen) {
        const uint8_t a[8] = {l.b0, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(SdoExpeditedLaenge(a), l.n) << std::hex << int(l.b0);
        EXPECT_EQ(SdoSegmentiertAngekuendigt(a), l.b0 == 0x40 || l.b0 == 0x41) << std::hex << int(l.b0);
    }
}

TEST_F(CanSdo, DownloadsOfOneToFourBytes) {
    tMCSD& k = atMCSD[INDEX];
    // Arguments are index, sub-index, value and length in bytes. Each length matches the size of
    // its object on the slave.
    k.atSDOListe[0] = SdoListenEintrag(0x2001, 1, 0xA5, 1);
    k.atSDOListe[1] = SdoListenEintrag(0x2001, 2, 0xBEEF, 2);
    k.atSDOListe[2] = SdoListenEintrag(0x2001, 3, 0x123456, 3);
    k.atSDOListe[3] = SdoListenEintrag(0x2001, 4, 0x89ABCDEF, 4);
    CanSdoListeSetzen(k, k.atSDOListe, 4);
    ASSERT_EQ(Laufen([&]() -> int { return CanSdoListeBearbeiten(k); }, SDO_LISTE_LAEUFT, 1000), SDO_LISTE_FERTIG);
    // The position counts finished entries, so a list of four ends at 4.
    EXPECT_EQ(k.lSDOListenPosition, 4);
    EXPECT_EQ(slave->Wert(0x2001, 1), 0xA5u);
    EXPECT_EQ(slave->Wert(0x2001, 2), 0xBEEFu);
    EXPECT_EQ(slave->Wert(0x2001, 3), 0x123456u);
    EXPECT_EQ(slave->Wert(0x2001, 4), 0x89ABCDEFu);
    auto a = Anfragen();
    ASSERT_EQ(a.size(), 4u);
    // The command follows from the length: 0x23 | (4 − len) << 2, so one byte gives 0x2F and four
    // give 0x23. Byte 3 is the sub-index, i + 1.
    const uint8_t kommandos[4] = {0x2F, 0x2B, 0x27, 0x23};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a[i].daten[0], kommandos[i]) << i;
        EXPECT_EQ(a[i].daten[3], i + 1);
    }
    EXPECT_EQ(LE32(a[3].daten + 4), 0x89ABCDEFu);

    // A size of 0 or above 4 sends 0x23 as it stands.
    for (uint8_t laenge : {0, 5, 9}) {
        p->empfangen.clear();
        ASSERT_EQ(Anfrage(0x23, 0x2002, 0, 0x01020304, laenge, 1000), SDO_ERFOLG) << int(laenge);
        auto b = Anfragen();
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(b[0].daten[0], 0x23) << int(laenge);
    }
    EXPECT_EQ(slave->Wert(0x2002, 0), 0x01020304u);
}

TEST_F(CanSdo, EmptyAndBoundedLists) {
    tMCSD& k = atMCSD[INDEX];
    // An empty list, or one with a null pointer, finishes on the first call and sends nothing.
    CanSdoListeSetzen(k, k.atSDOListe, 0);
    EXPECT_EQ(CanSdoListeBearbeiten(k), SDO_LISTE_FERTIG);
    CanSdoListeSetzen(k, nullptr, 5);
    EXPECT_EQ(CanSdoListeBearbeiten(k), SDO_LISTE_FERTIG);
    Sleep(3);
    EXPECT_TRUE(Anfragen().empty());

    // A list in the record's own area ends with the area.
    k.atSDOListe[SDO_LISTE_MAX - 2] = SdoListenEintrag(0x2001, 1, 1, 1);
    k.atSDOListe[SDO_LISTE_MAX - 1] = SdoListenEintrag(0x2001, 2, 2, 2);
    // The start lies two entries before the end of atSDOListe, and 40 are asked for. Only the two
    // entries inside the area are sent.
    CanSdoListeSetzen(k, k.atSDOListe + SDO_LISTE_MAX - 2, 40);
    ASSERT_EQ(Laufen([&]() -> int { return CanSdoListeBearbeiten(k); }, SDO_LISTE_LAEUFT, 1000), SDO_LISTE_FERTIG);
    EXPECT_EQ(Anfragen().size(), 2u);
}

// A drive parameter file's code in the program store: entries at any alignment.
TEST_F(CanSdo, ListFromUnalignedStoredCode) {
    // Entries are 16 bytes each. Starting at offset 1, they lie at 1 and 17, not aligned for the
    // entry type.
    uint8_t code[1 + 2 * 16] = {};
    SdoListenEintragSchreiben(SdoListenEintrag(0x2001, 2, 0x0102, 2), code + 1);
    SdoListenEintragSchreiben(SdoListenEintrag(0x2001, 4, 0x0A0B0C0D, 4), code + 17);
    // Offset 9 of an entry is cFormat, as the layout test shows. Setting it must not change what
    // is downloaded.
    code[1 + 9] = 3;  // format byte of the file, not read
    tMCSD& k = atMCSD[INDEX];
    CanSdoListeSetzen(k, reinterpret_cast<const tSDOListenEintrag*>(code + 1), 2);
    ASSERT_EQ(Laufen([&]() -> int { return CanSdoListeBearbeiten(k); }, SDO_LISTE_LAEUFT, 1000), SDO_LISTE_FERTIG);
    EXPECT_EQ(slave->Wert(0x2001, 2), 0x0102u);
    EXPECT_EQ(slave->Wert(0x2001, 4), 0x0A0B0C0Du);
}

TEST_F(CanSdo, SlaveAbortMapsToTheErrorsOfBothTables) {
    // 0x5000 does not exist on the slave, so it answers with an abort, 0x80. The code in bytes 4
    // to 7 reads 0x06020000.
    ASSERT_EQ(Anfrage(0x40, 0x5000, 0, 0, 0, 1000), SDO_ABBRUCH);
    const tMCSD& k = atMCSD[INDEX];
    EXPECT_EQ(k.acSDOAntwort[0], 0x80);
    const uint8_t code[4] = {0x00, 0x00, 0x02, 0x06};
    EXPECT_EQ(std::memcmp(k.acSDOAntwort + 4, code, 4), 0);

    // This code maps to error 312 in the general table, and to 334 with result 402 in the drive
    // parameter table.
    SdoAbortZuFehlernummer(k.acSDOAntwort + 4);
    EXPECT_EQ(Fehlernummer.load(), 312);
    EXPECT_EQ(SdoAbortZuFehlerUndCode(k.acSDOAntwort + 4), 402);
    EXPECT_EQ(Fehlernummer.load(), 334);
    Fehlernummer = 0;
    // As these calls show, the second argument of SdoAbortAuswerten decides whether the error is
    // raised, and the third decides whether the code is returned; 0 stands for no code.
    EXPECT_EQ(SdoAbortAuswerten(k.acSDOAntwort + 4, 0, 1), 402);
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_EQ(SdoAbortAuswerten(k.acSDOAntwort + 4, 1, 0), 0);
    EXPECT_EQ(Fehlernummer.load(), 334);
    EXPECT_EQ(SdoAbortZuCode(k.acSDOAntwort + 4), 402);

    // A value out of range of a download, through a job list: the list stops
    // at the entry.
    slave->SdoAbortSetzen(0x2001, 3, 0x06090030, false, true);
    tMCSD& kk = atMCSD[INDEX];
    kk.atSDOListe[0] = SdoListenEintrag(0x2001, 1, 1, 1);
    kk.atSDOListe[1] = SdoListenEintrag(0x2001, 3, 3, 3);
    kk.atSDOListe[2] = SdoListenEintrag(0x2001, 4, 4, 4);
    CanSdoListeSetzen(kk, kk.atSDOListe, 3);
    ASSERT_EQ(Laufen([&]() -> int { return CanSdoListeBearbeiten(kk); }, SDO_LISTE_LAEUFT, 1000), SDO_LISTE_ABBRUCH);
    // The first entry succeeded, so the list stops at position 1. The third entry is never sent,
    // and sub 4 keeps 0.
    EXPECT_EQ(kk.lSDOListenPosition, 1);
    SdoAbortZuFehlernummer(kk.acSDOAntwort + 4);
    EXPECT_EQ(Fehlernummer.load(), 330);
    EXPECT_EQ(SdoAbortZuFehlerUndCode(kk.acSDOAntwort + 4), 409);
    EXPECT_EQ(Fehlernummer.load(), 336);
    EXPECT_EQ(slave->Wert(0x2001, 4), 0u);
}

// This test has no fixture, so it resets the global error number itself before each case and at
// the end.
TEST(CanSdoAbortTabellen, GeneralTable) {
    struct Fall {
        uint32_t code;
        int32_t fehler;
    };
    // Codes are not mapped one to one: 0x06020010 gives 330, the same as 0x06090030. Codes the
    // table lacks, including 0 and 0xFFFFFFFF, give 302.
    const Fall faelle[] = {
        {0x06020000, 312}, {0x06090011, 313}, {0x06090030, 330}, {0x06020010, 330}, {0x06090031, 314},
        {0x06090032, 315}, {0x05030002, 316}, {0x06010001, 317}, {0x06010002, 331}, {0x05030000, 352},
        {0x05040000, 353}, {0x05040001, 354}, {0x05040002, 355}, {0x05040003, 356}, {0x05040004, 357},
        {0x05040005, 358}, {0x06010000, 359}, {0x06040041, 360}, {0x06040042, 361}, {0x06040043, 362},
        {0x06060000, 363}, {0x06070010, 364}, {0x06070012, 365}, {0x06070013, 366}, {0x06090036, 367},
        {0x08000000, 368}, {0x08000020, 369}, {0x08000021, 370}, {0x08000022, 371}, {0x08000023, 372},
        {0x05040006, 302}, {0x08000024, 302}, {0x00000000, 302}, {0xFFFFFFFF, 302},
    };
    for (const Fall& f : faelle) {
        // Bytes are laid out least significant first, as in an abort frame.
        uint8_t b[4] = {static_cast<uint8_t>(f.code), static_cast<uint8_t>(f.code >> 8),
                        static_cast<uint8_t>(f.code >> 16), static_cast<uint8_t>(f.code >> 24)};
        Fehlernummer = 0;
        SdoAbortZuFehlernummer(b);
        EXPECT_EQ(Fehlernummer.load(), f.fehler) << std::hex << f.code;
    }
    Fehlernummer = 0;
}

TEST(CanSdoAbortTabellen, DriveParameterTable) {
    struct Fall {
        uint32_t code;
        int32_t fehlerUndCode;
        int32_t auswerten;
        int32_t ergebnis;
    };
    // For 0x06090031 and 0x06090032, raising through SdoAbortAuswerten gives 346 and 347 instead
    // of 337 and 338. Codes outside this table, even ones the general table knows, give 302 and
    // result 401.
    const Fall faelle[] = {
        {0x06020000, 334, 334, 402}, {0x06090011, 335, 335, 403}, {0x06090030, 336, 336, 409},
        {0x06090031, 337, 346, 406}, {0x06090032, 338, 347, 407}, {0x05030002, 339, 339, 404},
        {0x06010001, 340, 340, 405}, {0x06010002, 341, 341, 410}, {0x06020010, 302, 302, 401},
        {0x08000000, 302, 302, 401},
    };
    for (const Fall& f : faelle) {
        uint8_t b[4] = {static_cast<uint8_t>(f.code), static_cast<uint8_t>(f.code >> 8),
                        static_cast<uint8_t>(f.code >> 16), static_cast<uint8_t>(f.code >> 24)};
        Fehlernummer = 0;
        EXPECT_EQ(SdoAbortZuFehlerUndCode(b), f.ergebnis) << std::hex << f.code;
        EXPECT_EQ(Fehlernummer.load(), f.fehlerUndCode) << std::hex << f.code;
        Fehlernummer = 0;
        EXPECT_EQ(SdoAbortAuswerten(b, 1, 1), f.ergebnis);
        EXPECT_EQ(Fehlernummer.load(), f.auswerten) << std::hex << f.code;
        // 7 stands for an error already present: neither a call without raising nor SdoAbortZuCode
        // may overwrite it.
        Fehlernummer = 7;
        EXPECT_EQ(SdoAbortAuswerten(b, 0, 0), 0);
        EXPECT_EQ(Fehlernummer.load(), 7);
        EXPECT_EQ(SdoAbortZuCode(b), f.ergebnis);
        EXPECT_EQ(Fehlernummer.load(), 7);
    }
    Fehlernummer = 0;
}

TEST(CanSdoWarteRegel, TimeOutOnThe1001stCallWithoutAnswer) {
    // Record 10 has no slave and no frames. Only the counting of CanSdoWarten is tested.
    tMCSD& k = atMCSD[10];
    k.cSDOAntwortEmpfangen = 0;
    k.lSchrittTimeout = 1000;
    // Without an answer, each call decrements the limit by one. So 1000 calls wait, and the 1001st
    // reports the time-out and leaves the limit at 0.
    for (int i = 1; i <= 1000; ++i) ASSERT_EQ(CanSdoWarten(k), SDO_WARTEN) << i;
    EXPECT_EQ(CanSdoWarten(k), SDO_ZEITUEBERSCHREITUNG);
    EXPECT_EQ(k.lSchrittTimeout, 0);
    k.lSchrittTimeout = 0;
}

TEST_F(CanSdo, SilentSlaveTimesOutAndTheListEntryIsSentAgain) {
    slave->SdoStummSetzen(true);
    int aufrufe = 0;
    ASSERT_EQ(Anfrage(0x40, 0x1000, 0, 0, 0, 1000, &aufrufe), SDO_ZEITUEBERSCHREITUNG);
    // One sending call, then the count-down traced in the rule test above.
    EXPECT_EQ(aufrufe, 1 + 1001);  // the send, then 1000 waits and the time-out

    tMCSD& k = atMCSD[INDEX];
    k.atSDOListe[0] = SdoListenEintrag(0x2001, 2, 0x4242, 2);
    CanSdoListeSetzen(k, k.atSDOListe, 1);
    p->empfangen.clear();
    ASSERT_EQ(Laufen([&]() -> int { return CanSdoListeBearbeiten(k); }, SDO_LISTE_LAEUFT, 3000),
              SDO_LISTE_ZEITUEBERSCHREITUNG);
    // A list time-out leaves the position on the failed entry.
    EXPECT_EQ(k.lSDOListenPosition, 0);
    // The I/O module's reaction: the same entry again.
    slave->SdoStummSetzen(false);
    // Setting the sub-step to 0 restarts the same entry. The retry counter is raised as the I/O
    // module does.
    k.lSDOSubStep = 0;
    k.lAnzahlWiederholenDaSdoPdoTimeout.fetch_add(1);
    ASSERT_EQ(Laufen([&]() -> int { return CanSdoListeBearbeiten(k); }, SDO_LISTE_LAEUFT, 3000), SDO_LISTE_FERTIG);
    EXPECT_EQ(slave->Wert(0x2001, 2), 0x4242u);
    auto a = Anfragen();
    ASSERT_EQ(a.size(), 2u);
    // Both the timed-out request and the repeated one are the same eight bytes.
    EXPECT_EQ(std::memcmp(a[0].daten, a[1].daten, 8), 0);
}

// A late answer to a request that timed out is not taken for the next one.
TEST_F(CanSdo, LateAnswerToAnEarlierRequestIsDropped) {
    // The slave answers 0x1000 after 30 ms and 0x1018 sub 1 after 60 ms. With a limit of 10 ms,
    // the first answer arrives while the second request is still waiting.
    slave->SdoAntwortVerzoegerungSetzen(0x1000, 0, 30);
    slave->SdoAntwortVerzoegerungSetzen(0x1018, 1, 60);
    ASSERT_EQ(Anfrage(0x40, 0x1000, 0, 0, 0, 10), SDO_ZEITUEBERSCHREITUNG);
    const uint32_t verworfenVorher = atMCSD[INDEX].lAnzahlSdoAntwortenVerworfen.load();
    ASSERT_EQ(Anfrage(0x40, 0x1018, 1, 0, 0, 1000), SDO_ERFOLG);
    const tMCSD& k = atMCSD[INDEX];
    EXPECT_EQ(k.acSDOAntwort[1], 0x18);
    EXPECT_EQ(k.acSDOAntwort[2], 0x10);
    EXPECT_EQ(k.acSDOAntwort[3], 1);
    EXPECT_EQ(LE32(k.acSDOAntwort + 4), 0x00000002u);  // the vendor id, not the device type
    // The late 0x1000 answer does not fit the pending request, so it is counted as dropped and not
    // stored.
    EXPECT_EQ(k.lAnzahlSdoAntwortenVerworfen.load(), verworfenVorher + 1);
}

TEST_F(CanSdo, ForeignAnswersAreDroppedUntilTheRightOneComes) {
    // The slave stays silent, so only frames fed in below reach the record.
    slave->SdoStummSetzen(true);
    tMCSD& k = atMCSD[INDEX];
    CanSdoAnfrageLaden(k, 0x40, 0x1000, 0, 0, 0, 1000);
    ASSERT_EQ(CanSendeSdoAnfrage(k), 0);
    Sleep(2);
    int ergebnis = SDO_WARTEN;
    gSdoSchritt = [&] {
        if (ergebnis == SDO_WARTEN) ergebnis = CanSdoWarten(k);
    };
    const std::vector<std::vector<uint8_t>> fremd = {
        {0x43, 0x00, 0x20, 0x00, 1, 2, 3, 4},        // another object
        {0x80, 0x00, 0x20, 0x00, 0, 0, 2, 6},        // an abort of another object
        {0x60, 0x00, 0x10, 0x00, 0, 0, 0, 0},        // a download answer
        {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g'},   // a segment
        {0x43, 0x00, 0x10, 0x01, 1, 2, 3, 4},        // another subindex
    };
    for (const auto& f : fremd) {
        // Each frame either has a different index or sub-index, or a command that cannot answer an
        // upload. The client must keep waiting.
        SimBus().Einspeisen(Telegramm(0x585, {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]}));
        Sleep(2);
        EXPECT_EQ(ergebnis, SDO_WARTEN) << std::hex << int(f[0]);
    }
    // Fits 0x40 of 0x1000 sub 0. The data bytes read 0x00020192.
    SimBus().Einspeisen(Telegramm(0x585, {0x43, 0x00, 0x10, 0x00, 0x92, 0x01, 0x02, 0x00}));
    Sleep(2);
    gSdoSchritt = nullptr;
    EXPECT_EQ(ergebnis, SDO_ERFOLG);
    EXPECT_EQ(LE32(k.acSDOAntwort + 4), 0x00020192u);
}

TEST(CanSdoPassung, AnswerFitsTheRequest) {
    struct Fall {
        uint8_t anfrage[4];
        uint8_t antwort[4];
        SdoAntwortPassung passung;
    };
    using P = SdoAntwortPassung;
    // Initiate upload answers (0x41, 0x4F) fit only the same index and sub-index. An abort fits
    // the upload or download request it names; one with index and sub-index all zero is foreign
    // there. During a segment request (0x60 or 0x70), an abort with zero index and sub-index fits,
    // one naming another index does not. Segments fit when their bit 4 equals that of the request:
    // 0x0B fits 0x60, 0x10 does not. 0x1D fits 0x70, 0x01 does not.
    const Fall faelle[] = {
        {{0x40, 0x08, 0x10, 0}, {0x41, 0x08, 0x10, 0}, P::Passt},
        {{0x40, 0x08, 0x10, 0}, {0x4F, 0x08, 0x10, 0}, P::Passt},
        {{0x40, 0x08, 0x10, 0}, {0x80, 0x08, 0x10, 0}, P::Passt},
        {{0x40, 0x08, 0x10, 0}, {0x80, 0x00, 0x00, 0}, P::Fremd},
        {{0x40, 0x08, 0x10, 0}, {0x60, 0x08, 0x10, 0}, P::Fremd},
        {{0x40, 0x08, 0x10, 0}, {0x43, 0x09, 0x10, 0}, P::Fremd},
        {{0x2B, 0x01, 0x20, 2}, {0x60, 0x01, 0x20, 2}, P::Passt},
        {{0x2B, 0x01, 0x20, 2}, {0x60, 0x01, 0x20, 3}, P::Fremd},
        {{0x2B, 0x01, 0x20, 2}, {0x43, 0x01, 0x20, 2}, P::Fremd},
        {{0x2B, 0x01, 0x20, 2}, {0x80, 0x01, 0x20, 2}, P::Passt},
        {{0x60, 0x08, 0x10, 0}, {0x00, 'a', 'b', 'c'}, P::Passt},
        {{0x60, 0x08, 0x10, 0}, {0x0B, 'a', 'b', 'c'}, P::Passt},
        {{0x60, 0x08, 0x10, 0}, {0x10, 'a', 'b', 'c'}, P::ToggleFalsch},
        {{0x70, 0x08, 0x10, 0}, {0x1D, 'a', 'b', 'c'}, P::Passt},
        {{0x70, 0x08, 0x10, 0}, {0x01, 'a', 'b', 'c'}, P::ToggleFalsch},
        {{0x70, 0x08, 0x10, 0}, {0x80, 0x08, 0x10, 0}, P::Passt},
        {{0x70, 0x08, 0x10, 0}, {0x80, 0x00, 0x00, 0}, P::Passt},
        {{0x70, 0x08, 0x10, 0}, {0x80, 0x00, 0x20, 0}, P::Fremd},
        {{0x70, 0x08, 0x10, 0}, {0x43, 0x08, 0x10, 0}, P::Fremd},
    };
    // Record 11 serves only as a holder of request bytes. The sent flag is set for each case and
    // reset at the end.
    tMCSD& k = atMCSD[11];
    for (const Fall& f : faelle) {
        std::memset(k.acSDOAnfrage, 0, 8);
        std::memcpy(k.acSDOAnfrage, f.anfrage, 4);
        k.bSDOAnfrageGesendet = 1;
        uint8_t antwort[8] = {};
        std::memcpy(antwort, f.antwort, 4);
        EXPECT_EQ(CanSdoAntwortPruefen(k, antwort), f.passung)
            << std::hex << int(f.anfrage[0]) << " / " << int(f.antwort[0]);
    }
    k.bSDOAnfrageGesendet = 0;
}

// A segment with the wrong toggle ends the upload as an abort 0x05030000, and
// the server is told.
TEST_F(CanSdo, WrongToggleAbortsTheUpload) {
    // Twenty characters do not fit an expedited answer, so the upload is announced as segmented,
    // 0x41.
    std::string name(20, 'N');
    slave->TextAnlegen(0x1008, 0, Zugriff::Konstant, name);
    tMCSD& k = atMCSD[INDEX];
    ASSERT_EQ(Anfrage(0x40, 0x1008, 0, 0, 0, 1000), SDO_ERFOLG);
    ASSERT_EQ(k.acSDOAntwort[0], 0x41);

    slave->SdoStummSetzen(true);
    // Sending flips the toggle, so the request goes out with toggle 0. The fed-in segment 0x10
    // carries toggle 1 and does not fit.
    k.cSDOToggle = 0;
    ASSERT_EQ(CanSendeSdoSegmentAnfrage(k, 1000), 0);
    EXPECT_EQ(k.cSDOToggle, 1);
    Sleep(2);
    SimBus().Einspeisen(Telegramm(0x585, {0x10, 'x', 'x', 'x', 'x', 'x', 'x', 'x'}));
    int ergebnis = Laufen([&]() -> int { return CanSdoWarten(k); }, SDO_WARTEN, 100);
    EXPECT_EQ(ergebnis, SDO_ABBRUCH);
    // The client builds the abort itself: 0x80, index 0x1008 sub 0, and code 0x05030000 least
    // significant first. The last request on 0x605 carries the same bytes.
    const uint8_t abbruch[8] = {0x80, 0x08, 0x10, 0x00, 0x00, 0x00, 0x03, 0x05};
    EXPECT_EQ(std::memcmp(k.acSDOAntwort, abbruch, 8), 0);
    SdoAbortZuFehlernummer(k.acSDOAntwort + 4);
    EXPECT_EQ(Fehlernummer.load(), 352);
    Sleep(3);
    auto a = Anfragen();
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(std::memcmp(a.back().daten, abbruch, 8), 0);
}

TEST_F(CanSdo, BusyObjectRefusesAndLeavesTheAnswerFlag) {
    // A bus delay of 3 ms keeps the first request in the transmit object, so the next send is
    // refused.
    SimBus().VerzoegerungSetzen(3);
    tMCSD& k = atMCSD[INDEX];
    CanSdoAnfrageLaden(k, 0x40, 0x1000, 0, 0, 0, 1000);
    ASSERT_EQ(CanSendeSdoAnfrage(k), 0);
    // A send that is accepted clears the answer flag.
    EXPECT_EQ(k.cSDOAntwortEmpfangen.load(), 0);
    k.cSDOAntwortEmpfangen = 1;
    CanSdoAnfrageLaden(k, 0x40, 0x1018, 1, 0, 0, 1000);
    // A refused send leaves both the answer flag and the time limit as they were.
    EXPECT_EQ(CanSendeSdoAnfrage(k), 1);  // the node's request object is still busy
    EXPECT_EQ(k.cSDOAntwortEmpfangen.load(), 1);
    EXPECT_EQ(k.lSchrittTimeout, 1000);
    int versuche = 1;
    // Retries once per millisecond until the object is free, at most 100 tries. The clearing is
    // checked below.
    while (CanSendeSdoAnfrage(k) != 0) {
        Sleep(1);
        ASSERT_LT(++versuche, 100);
    }
    EXPECT_EQ(k.cSDOAntwortEmpfangen.load(), 0);
}

// Six nodes run their job lists at once through five transmit objects; every
// refused request is sent again and every download arrives exactly once.
TEST_F(CanSdo, SixNodesShareTheFiveObjects) {
    // Node 5 keeps the fixture's slave, and ids 1 to 4 and 6 get new ones. atMCSD[n] serves id n +
    // 1.
    constexpr int KNOTEN_ANZAHL = 6;
    constexpr int EINTRAEGE = 12;
    // At 125 kbit/s about one frame per millisecond reaches the controller,
    // so the simulated interrupt service (once per millisecond) keeps up with
    // object 15.
    SimBus().BitrateSetzen(125000);
    std::vector<CanOpenSlave*> slaves;
    for (uint8_t id = 1; id <= KNOTEN_ANZAHL; ++id) {
        if (id == KNOTEN) {
            slaves.push_back(slave.get());
            continue;
        }
        weitere.push_back(NeuerSlave(id));
        slaves.push_back(weitere.back().get());
    }
    Sleep(2);
    for (int n = 0; n < KNOTEN_ANZAHL; ++n) {
        tMCSD& k = atMCSD[n];
        for (int e = 0; e < EINTRAEGE; ++e) {
            // Sub-indices cycle 1 to 4, each with its own length. Entries 8 to 11 write last, so
            // their values are the ones checked: node 2, entry 9 leaves 2 * 16 + 9 = 41 in sub 2.
            const uint8_t sub = static_cast<uint8_t>(1 + e % 4);
            k.atSDOListe[e] = SdoListenEintrag(0x2001, sub, static_cast<uint32_t>(n * 16 + e), sub);
        }
        CanSdoListeSetzen(k, k.atSDOListe, EINTRAEGE);
    }
    // Counted after the slaves have started, so only this run's requests are compared.
    const uint32_t vorher0 = slaves[0]->AnzahlSdoAnfragen();
    int fertig = 0;
    int ergebnis[KNOTEN_ANZAHL] = {};
    gSdoSchritt = [&] {
        for (int n = 0; n < KNOTEN_ANZAHL; ++n) {
            if (ergebnis[n] != SDO_LISTE_LAEUFT) continue;
            ergebnis[n] = CanSdoListeBearbeiten(atMCSD[n]);
            if (ergebnis[n] != SDO_LISTE_LAEUFT) ++fertig;
        }
    };
    for (int i = 0; i < 5000 && fertig < KNOTEN_ANZAHL; ++i) Sleep(1);
    gSdoSchritt = nullptr;
    for (int n = 0; n < KNOTEN_ANZAHL; ++n) {
        EXPECT_EQ(ergebnis[n], SDO_LISTE_FERTIG) << n;
        for (int e = EINTRAEGE - 4; e < EINTRAEGE; ++e) {
            EXPECT_EQ(slaves[n]->Wert(0x2001, static_cast<uint8_t>(1 + e % 4)), static_cast<uint32_t>(n * 16 + e))
                << n << "/" << e;
        }
        // Twelve requests per node means no entry was sent twice. A refused send is repeated, but
        // it never reaches the bus.
        EXPECT_EQ(Anfragen(static_cast<uint8_t>(n + 1)).size(), static_cast<size_t>(EINTRAEGE)) << n;
    }
    EXPECT_EQ(slaves[0]->AnzahlSdoAnfragen() - vorher0, static_cast<uint32_t>(EINTRAEGE));
}

// ---- the job list entry layout --------------------------------------------------------

TEST(CanSdoListenEintrag, ByteExactLayout) {
    // Entries are 16 bytes: index at 0 and 1, sub-index at 2, a zero byte, the value at 4 to 7,
    // the length at 8, and the format at 9. 450 = 0x1C2 becomes C2 01.
    const tSDOListenEintrag e = SdoListenEintrag(0x1017, 0, 450, 2);
    const uint8_t golden[16] = {0x17, 0x10, 0x00, 0x00, 0xC2, 0x01, 0x00, 0x00,
                                0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    uint8_t bytes[16];
    std::memcpy(bytes, &e, sizeof e);
    EXPECT_EQ(std::memcmp(bytes, golden, 16), 0);
    uint8_t geschrieben[16];
    // Filled with 0xFF, so any byte the writer skips would show up in the compare.
    std::memset(geschrieben, 0xFF, sizeof geschrieben);
    SdoListenEintragSchreiben(e, geschrieben);
    EXPECT_EQ(std::memcmp(geschrieben, golden, 16), 0);

    // Read back from any alignment, the file's format byte kept.
    uint8_t puffer[20] = {};
    std::memcpy(puffer + 3, golden, 16);
    puffer[3 + 9] = 7;
    // Changing value bytes 4 and 7 to 0xFF and 0x80 turns 0x000001C2 into 0x800001FF, read from an
    // offset of 3.
    puffer[3 + 4] = 0xFF;
    puffer[3 + 7] = 0x80;
    const tSDOListenEintrag r = SdoListenEintragLesen(puffer + 3);
    EXPECT_EQ(r.wIndex, 0x1017);
    EXPECT_EQ(r.cSubIndex, 0);
    EXPECT_EQ(r.lWert, 0x800001FFu);
    EXPECT_EQ(r.cLaenge, 2);
    EXPECT_EQ(r.cFormat, 7);
}

}  // namespace
