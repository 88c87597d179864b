// The receive ring and the dispatcher: the handler of every kind in every
// function group, the PDO copies into the input image, the analogue inputs
// and the counter records, SDO answers and user channels, the budget of 20
// frames per cycle, and a full ring.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "can/node_record.h"
#include "can/pdo.h"
#include "can/receive.h"
#include "can/routing.h"
#include "can/user_channels.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/history.h"
#include "core/process_image.h"
#include "drives/registration.h"
#include "platform/shared.h"

namespace {

// One handler call as the dispatcher's observer reports it. nummer is data bytes 0 and 1 read low
// byte first, e.g. {0x34, 0x12} gives 0x1234, which lets tests tell frames apart by their first
// two bytes.
struct Aufruf {
    CanEmpfangsGruppe gruppe;
    uint8_t art;
    uint32_t index;
    uint32_t cobId;
    std::string handler;
    uint16_t nummer;  // data bytes 0 and 1
};
// Kept at file level because the observer is a plain function pointer with no context argument;
// SetUp clears it and hooks Beobachten in.
std::vector<Aufruf> aufrufe;

void Beobachten(CanEmpfangsGruppe gruppe, uint8_t art, uint32_t index, uint32_t cobId, const char* handler,
                const tCanEmpfangsTelegramm* t) {
    aufrufe.push_back({gruppe, art, index, cobId, handler, static_cast<uint16_t>(t->acDaten[0] | t->acDaten[1] << 8)});
}

// Puts a frame into the ring as the interrupt service does.
bool Ablegen(uint32_t cobId, std::initializer_list<uint8_t> daten, int dlc = -1) {
    // The slot is value-initialised first, so bytes past the given data are 0. A given dlc may
    // claim more or fewer bytes than are stored, as the DLC 0, 9 and 12 cases need. The result is
    // CanEmpfangsRingWeiter's: true when the frame was taken, false when the ring is full.
    tCanEmpfangsTelegramm* slot = CanEmpfangsRingSchreibPlatz();
    *slot = tCanEmpfangsTelegramm{};
    // The 11-bit COB-ID is split as on the transmit side: for 0x1B1, 0x1B1 >> 3 = 0x36 goes in
    // byte 0 and (0x1B1 & 7) << 5 = 0x20 in byte 1.
    slot->cArbitration0 = static_cast<uint8_t>(cobId >> 3);
    slot->cArbitration1 = static_cast<uint8_t>((cobId & 7) << 5);
    uint8_t i = 0;
    for (uint8_t d : daten) slot->acDaten[i++] = d;
    slot->cLaenge = static_cast<uint8_t>(dlc < 0 ? i : dlc);
    return CanEmpfangsRingWeiter();
}

// Loops because one CanEmpfangBearbeiten call handles at most 20 frames.
void AllesVerteilen() {
    while (CanEmpfangsRingBelegt() > 0) CanEmpfangBearbeiten();
}

// Each test writes into a local error history in place of the shared one, so Meldungen counts only
// its own entries. The counter channel configuration is saved and written back. Every record,
// image, ring, counter and route the dispatcher writes is reset before the test.
class CanEmpfang : public ::testing::Test {
protected:
    FehlerHistorieEintrag historie[HISTORIE_LAENGE]{};
    int32_t historieIndex = 0;
    FehlerHistorieEintrag* alteHistorie = nullptr;
    int32_t* alterIndex = nullptr;
    tZaehlerKanal alteKanaele[ANZAHL_ZAEHLER_KANAELE];

    void SetUp() override {
        // The shared history pointers are saved before being replaced; TearDown restores them only
        // after its last FehlerZustandLoeschen.
        alteHistorie = FehlerHistorie;
        alterIndex = pFehlerHistorieIndex;
        FehlerHistorie = historie;
        pFehlerHistorieIndex = &historieIndex;
        FehlerZustandLoeschen();
        // Tests store counter channel entries with Speichere; this copy is written back in
        // TearDown.
        std::memcpy(alteKanaele, Systemkonfiguration.ZaehlerKanal, sizeof alteKanaele);

        aufrufe.clear();
        // From here on, every handler call goes through Beobachten into aufrufe.
        CanEmpfangsBeobachterSetzen(&Beobachten);
        CanEmpfangsRingLoeschen();
        CanRoutingTabelleInitialisieren();
        EingaengeLoeschen();
        for (auto& w : AnalogEingaenge) w = 0;
        for (auto& z : CanUnbekannteArtZaehler) z = 0;
        lAnzahlCanEmpfangsRingVoll = 0;
        lAnzahlCanAnalogPdoVerworfen = 0;
        for (auto& z : atCntDaten) {
            z.lZaehlerstand = 0;
            z.bFlankeAuf = 0;
            z.bFlankeAb = 0;
            z.cStatus = 0;
        }
        for (auto& k : atMCSD) {
            k.lAnzahlSdoAntwortenOhneRoute = 0;
            k.cSDOAntwortEmpfangen = 0;
            k.cSDOAntwortLaenge = 0;
            std::memset(k.acSDOAntwort, 0, 8);
            std::memset(k.acZusatzPdo2Daten, 0, 8);
            std::memset(k.acZusatzPdo3Daten, 0, 8);
            k.bZusatzPdo2Empfangen = 0;
            k.bZusatzPdo3Empfangen = 0;
            k.bZaehler1Rohdaten = 0;
            k.bZaehler2Rohdaten = 0;
        }
        for (auto& k : CanKanalData) {
            k.bEmergencyEmpfangen = 0;
            k.bSdoAntwortEmpfangen = 0;
            k.cLaenge = 0;
            std::memset(k.acEmergency, 0, 8);
            std::memset(k.acSdoAntwort, 0, 8);
            std::memset(k.acTpdoDaten, 0, sizeof k.acTpdoDaten);
            for (auto& l : k.acLaengen) l = 0;
        }
    }

    void TearDown() override {
        CanEmpfangsBeobachterSetzen(nullptr);
        CanEmpfangsRingLoeschen();
        std::memcpy(Systemkonfiguration.ZaehlerKanal, alteKanaele, sizeof alteKanaele);
        FehlerZustandLoeschen();
        FehlerHistorie = alteHistorie;
        pFehlerHistorieIndex = alterIndex;
    }

    // Counts over the whole local history array, not only up to historieIndex.
    int Meldungen(int32_t nummer) const {
        int n = 0;
        for (const auto& e : historie) n += e.lFehlernummer == nummer ? 1 : 0;
        return n;
    }

    // Byte b of the input image is in word b/2, the low byte for even b and the high byte for odd
    // b; e.g. b = 41 is the high byte of word 20.
    static uint8_t EingangsByte(uint32_t b) {
        return static_cast<uint8_t>(Eingaenge[b / 2].load() >> ((b & 1) * 8));
    }
};

// ---- the handler of each kind -----------------------------------------------------------------

// The handler table by function group and kind.
const std::map<std::pair<int, int>, std::string>& Handlertabelle() {
    // Expected handler name per (function group, kind); any pair not listed must count as unknown.
    // Built once as a function-local static.
    static const std::map<std::pair<int, int>, std::string> t = {
        {{CAN_GRUPPE_EMCY, 1}, "SYNC"},
        {{CAN_GRUPPE_EMCY, 3}, "CANIO_EmergencyEmpfangen"},
        {{CAN_GRUPPE_EMCY, 15}, "Kanal-EMCY"},
        {{CAN_GRUPPE_EMCY, 22}, "CanServerEmergencyEmpfangen"},
        {{CAN_GRUPPE_EMCY, 27}, "LinMotE1100_EmergencyEmpfangen"},
        {{CAN_GRUPPE_EMCY, 30}, "Skarnavel_EmergencyEmpfangen"},
        {{CAN_GRUPPE_EMCY, 36}, "orbiDyn_EmergencyEmpfangen"},
        {{CAN_GRUPPE_EMCY, 46}, "kinoTARS2_EmergencyEmpfangen"},
        {{CAN_GRUPPE_EMCY, 50}, "EPOS_EmergencyEmpfangen"},
        {{CAN_GRUPPE_EMCY, 54}, "LinMotB1100_EmergencyEmpfangen"},
        {{CAN_GRUPPE_EMCY, 63}, "RQ3_EmergencyEmpfangen"},
        {{CAN_GRUPPE_EMCY, 67}, "vennaFLUX_EmergencyEmpfangen"},
        {{CAN_GRUPPE_EMCY, 68}, "DtmEmergencyEmpfangen"},
        {{CAN_GRUPPE_TPDO1, 5}, "CanEmpfangTxPdo1"},
        {{CAN_GRUPPE_TPDO1, 9}, "CanEmpfangAnalogPdo"},
        {{CAN_GRUPPE_TPDO1, 18}, "Kanal-TPDO1"},
        {{CAN_GRUPPE_TPDO1, 24}, "CanServerAnfrageEmpfangen"},
        {{CAN_GRUPPE_TPDO1, 25}, "LinMotE1100_TPDO1Empfangen"},
        {{CAN_GRUPPE_TPDO1, 28}, "Skarnavel_TPDO1Empfangen"},
        {{CAN_GRUPPE_TPDO1, 34}, "orbiDyn_TPDO1Empfangen"},
        {{CAN_GRUPPE_TPDO1, 43}, "kinoTARS2_TPDO1Empfangen"},
        {{CAN_GRUPPE_TPDO1, 48}, "EPOS_TPDO1Empfangen"},
        {{CAN_GRUPPE_TPDO1, 52}, "LinMotB1100_TPDO1Empfangen"},
        {{CAN_GRUPPE_TPDO1, 57}, "CanEmpfangPnozTxPdo1"},
        {{CAN_GRUPPE_TPDO1, 61}, "RQ3_TPDO1Empfangen"},
        {{CAN_GRUPPE_TPDO1, 65}, "vennaFLUX_TPDO1Empfangen"},
        {{CAN_GRUPPE_TPDO1, 69}, "DtmStatusEmpfangen"},
        {{CAN_GRUPPE_TPDO1, 74}, "QJRT_TPDO1Empfangen"},
        {{CAN_GRUPPE_TPDO2, 6}, "CanEmpfangTxPdo2"},
        {{CAN_GRUPPE_TPDO2, 19}, "Kanal-TPDO2"},
        {{CAN_GRUPPE_TPDO2, 26}, "LinMotE1100_TPDO2Empfangen"},
        {{CAN_GRUPPE_TPDO2, 29}, "Skarnavel_TPDO2Empfangen"},
        {{CAN_GRUPPE_TPDO2, 35}, "orbiDyn_TPDO2Empfangen"},
        {{CAN_GRUPPE_TPDO2, 37}, "CanEmpfangZaehlerPdo"},
        {{CAN_GRUPPE_TPDO2, 39}, "Zusatz-PDO2"},
        {{CAN_GRUPPE_TPDO2, 44}, "kinoTARS2_TPDO2Empfangen"},
        {{CAN_GRUPPE_TPDO2, 49}, "EPOS_TPDO2Empfangen"},
        {{CAN_GRUPPE_TPDO2, 53}, "LinMotB1100_TPDO2Empfangen"},
        {{CAN_GRUPPE_TPDO2, 58}, "CanEmpfangPnozTxPdo2"},
        {{CAN_GRUPPE_TPDO2, 70}, "DtmDatenEmpfangen"},
        {{CAN_GRUPPE_TPDO3, 7}, "CanEmpfangTxPdo3"},
        {{CAN_GRUPPE_TPDO3, 20}, "Kanal-TPDO3"},
        {{CAN_GRUPPE_TPDO3, 38}, "CanEmpfangZaehlerPdo2"},
        {{CAN_GRUPPE_TPDO3, 40}, "Zusatz-PDO3"},
        {{CAN_GRUPPE_TPDO3, 45}, "kinoTARS2_TPDO3Empfangen"},
        {{CAN_GRUPPE_TPDO3, 59}, "CanEmpfangPnozTxPdo3"},
        {{CAN_GRUPPE_TPDO3, 71}, "DtmDaten2Empfangen"},
        {{CAN_GRUPPE_TPDO4, 8}, "CanEmpfangTxPdo4"},
        {{CAN_GRUPPE_TPDO4, 21}, "Kanal-TPDO4"},
        {{CAN_GRUPPE_TPDO4, 59}, "CanEmpfangPnozTxPdo4"},
        {{CAN_GRUPPE_TPDO4, 64}, "kinoTARS2_TPDO4Empfangen"},
        {{CAN_GRUPPE_TPDO4, 72}, "DtmUidEmpfangen"},
        {{CAN_GRUPPE_SDO, 2}, "SDO-Antwort"},
        {{CAN_GRUPPE_SDO, 17}, "Kanal-SDO-Antwort"},
    };
    return t;
}

TEST_F(CanEmpfang, EveryKindOfEveryGroupGoesToItsHandlerOrCountsAsUnknown) {
    // One COB-ID of each group (node id 32); every kind 0..255 routed there in turn.
    const std::pair<CanEmpfangsGruppe, uint32_t> gruppen[] = {
        {CAN_GRUPPE_EMCY, 0x0A0}, {CAN_GRUPPE_TPDO1, 0x1A0}, {CAN_GRUPPE_TPDO2, 0x2A0},
        {CAN_GRUPPE_TPDO3, 0x3A0}, {CAN_GRUPPE_TPDO4, 0x4A0}, {CAN_GRUPPE_SDO, 0x5A0},
    };
    // Node id 32 = 0x20 gives COB-IDs 0x0A0..0x5A0, one per group.
    for (const auto& [gruppe, cobId] : gruppen) {
        for (uint32_t art = 0; art < 256; ++art) {
            const auto eintrag = Handlertabelle().find({gruppe, static_cast<int>(art)});
            const bool bekannt = eintrag != Handlertabelle().end();
            // A route index every handler of that kind accepts.
            const uint16_t index = bekannt && eintrag->second.rfind("Dtm", 0) == 0 ? 32 : 1;
            CanRouteSetzen(cobId, static_cast<uint8_t>(art), index);
            aufrufe.clear();
            // The SDO group is not read from the unknown counters; its baseline is 0 and it is not
            // checked below.
            const uint32_t unbekanntVorher = gruppe == CAN_GRUPPE_SDO ? 0 : CanUnbekannteArtZaehler[gruppe].load();
            ASSERT_TRUE(Ablegen(cobId, {1, 2, 3, 4, 5, 6, 7, 8}));
            // One call handles the single frame.
            CanEmpfangBearbeiten();
            if (bekannt) {
                ASSERT_EQ(aufrufe.size(), 1u) << gruppe << "/" << art;
                EXPECT_EQ(aufrufe[0].handler, eintrag->second) << gruppe << "/" << art;
                EXPECT_EQ(aufrufe[0].index, index);
                EXPECT_EQ(aufrufe[0].cobId, cobId);
            } else {
                EXPECT_TRUE(aufrufe.empty()) << gruppe << "/" << art;
            }
            if (gruppe != CAN_GRUPPE_SDO) {
                const uint32_t erwartet = unbekanntVorher + (bekannt ? 0 : 1);
                EXPECT_EQ(CanUnbekannteArtZaehler[gruppe].load(), erwartet) << gruppe << "/" << art;
            }
            // The name lookup must agree with the table; a null name for an unlisted kind is
            // compared as an empty string.
            const char* name = CanEmpfangsHandlerName(gruppe, static_cast<uint8_t>(art));
            EXPECT_EQ(name != nullptr ? std::string(name) : std::string(), bekannt ? eintrag->second : std::string());
        }
    }
    // The SYNC COB-ID of another device is ignored without counting.
    EXPECT_EQ(CanUnbekannteArtZaehler[CAN_GRUPPE_EMCY].load(), 255u - 12u);
}

TEST_F(CanEmpfang, OtherFunctionGroupsAreDroppedWithoutCounting) {
    // These IDs lie below 0x080, in 0x100..0x17F, 0x200..0x27F, 0x300..0x37F or from 0x600 up.
    // Each is dropped even with a route set for it, and no unknown counter moves.
    for (uint32_t cobId : {0x000u, 0x05Fu, 0x100u, 0x17Fu, 0x201u, 0x37Fu, 0x605u, 0x6FFu, 0x705u, 0x7FFu}) {
        CanRouteSetzen(cobId, CAN_ART_IO_TPDO1, 16);
        ASSERT_TRUE(Ablegen(cobId, {1, 2}));
    }
    // Ten frames fit in one call's budget of 20.
    CanEmpfangBearbeiten();
    EXPECT_TRUE(aufrufe.empty());
    EXPECT_EQ(CanEmpfangsRingBelegt(), 0u);
    for (const auto& z : CanUnbekannteArtZaehler) EXPECT_EQ(z.load(), 0u);
    // Dropped frames leave their slots cleared too.
    for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(CanEmpfangsRing[i].cArbitration0, 0) << "slot cleared";
}

TEST_F(CanEmpfang, RouteIndexOutsideItsRecordsCountsAsUnknown) {
    CanRouteSetzen(0x183, CAN_ART_TYP22_TPDO1, 16);  // axis 16 does not exist
    CanRouteSetzen(0x1A3, CAN_ART_RFID_TPDO1, 31);   // RFID units are records 32..47
    CanRouteSetzen(0x2A3, CAN_ART_ZAEHLER1, 32);      // counter channels 0..31
    CanRouteSetzen(0x4A3, CAN_ART_KANAL_TPDO4, 4);    // user channels 0..3
    CanRouteSetzen(0x0A3, CAN_ART_IO_EMCY, 49);       // node records 0..48
    CanRouteSetzen(0x585, CAN_ART_SDO_ANTWORT, 49);
    // Each of the six frames carries a route index just past its records. The five PDO and EMCY
    // frames count in their group's unknown counter (TPDO1 twice) and reach no handler.
    for (uint32_t cobId : {0x183u, 0x1A3u, 0x2A3u, 0x4A3u, 0x0A3u, 0x585u}) ASSERT_TRUE(Ablegen(cobId, {1}));
    AllesVerteilen();
    EXPECT_TRUE(aufrufe.empty());
    EXPECT_EQ(CanUnbekannteArtZaehler[CAN_GRUPPE_TPDO1].load(), 2u);
    EXPECT_EQ(CanUnbekannteArtZaehler[CAN_GRUPPE_TPDO2].load(), 1u);
    EXPECT_EQ(CanUnbekannteArtZaehler[CAN_GRUPPE_TPDO4].load(), 1u);
    EXPECT_EQ(CanUnbekannteArtZaehler[CAN_GRUPPE_EMCY].load(), 1u);
    EXPECT_EQ(atMCSD[4].lAnzahlSdoAntwortenOhneRoute.load(), 1u);  // as an answer without route
    // The unrouted answer from 0x585 (node id 5, record 4) is not stored.
    EXPECT_EQ(atMCSD[4].cSDOAntwortEmpfangen.load(), 0);
}

TEST_F(CanEmpfang, SafetyRelayTpdoAndUnknownEmcyOfTheSameNode) {
    CanSetzeRoutingPnoz();
    // 0x1B5 and 0x0B5 are the TPDO1 and EMCY of node id 53. Under the relay routing the EMCY ID
    // has kind 0, which counts once as unknown.
    ASSERT_TRUE(Ablegen(0x1B5, {1}));
    ASSERT_TRUE(Ablegen(0x0B5, {2}));  // kind 0
    AllesVerteilen();
    ASSERT_EQ(aufrufe.size(), 1u);
    EXPECT_EQ(aufrufe[0].handler, "CanEmpfangPnozTxPdo1");
    EXPECT_EQ(CanUnbekannteArtZaehler[CAN_GRUPPE_EMCY].load(), 1u);
}

// ---- parsers entered by the modules ---------------------------------------------------------------

std::vector<std::pair<uint32_t, uint16_t>> gEingetragen;  // (route index, data bytes 0 and 1) per call
// Plain function for the registration call; it records each call in gEingetragen, data bytes read
// low byte first.
void EingetragenerParser(uint32_t index, const tCanEmpfangsTelegramm* t) {
    gEingetragen.emplace_back(index, static_cast<uint16_t>(t->acDaten[0] | t->acDaten[1] << 8));
}

TEST_F(CanEmpfang, AnOpenKindRunsTheParserEnteredForItAndCountsAsUnknownWithoutOne) {
    // Whatever happens, the drive modules' parsers are entered again at the end.
    struct Wiederherstellen {
        // The destructor also runs when an ASSERT leaves the test body early, so later tests find
        // the drive modules' parsers in place.
        ~Wiederherstellen() { RegistriereAntriebsModule(); }
    } wiederherstellen;
    gEingetragen.clear();
    CanSetzeRoutingTyp22(3);  // axis 2: TPDO1 on 0x183
    ASSERT_TRUE(CanEmpfangsHandlerRegistrieren(CAN_GRUPPE_TPDO1, CAN_ART_TYP22_TPDO1, "Test-Parser",
                                               EingetragenerParser));
    EXPECT_STREQ(CanEmpfangsHandlerName(CAN_GRUPPE_TPDO1, CAN_ART_TYP22_TPDO1), "Test-Parser");
    ASSERT_TRUE(Ablegen(0x183, {0x34, 0x12}));
    AllesVerteilen();
    ASSERT_EQ(aufrufe.size(), 1u);
    EXPECT_EQ(aufrufe[0].handler, "Test-Parser");
    // Route index 2 (axis 2), with bytes {0x34, 0x12} read as 0x1234.
    EXPECT_EQ(gEingetragen, (std::vector<std::pair<uint32_t, uint16_t>>{{2u, 0x1234}}));

    // Taken out: the kind has no handler and its frames count as unknown.
    ASSERT_TRUE(CanEmpfangsHandlerRegistrieren(CAN_GRUPPE_TPDO1, CAN_ART_TYP22_TPDO1, "Test-Parser", nullptr));
    EXPECT_EQ(CanEmpfangsHandlerName(CAN_GRUPPE_TPDO1, CAN_ART_TYP22_TPDO1), nullptr);
    aufrufe.clear();
    gEingetragen.clear();
    ASSERT_TRUE(Ablegen(0x183, {1}));
    AllesVerteilen();
    EXPECT_TRUE(aufrufe.empty());
    EXPECT_TRUE(gEingetragen.empty());
    EXPECT_EQ(CanUnbekannteArtZaehler[CAN_GRUPPE_TPDO1].load(), 1u);

    // Only open kinds take a parser: not a built-in handler's kind, not a kind
    // without any handler, nothing outside the groups and kinds.
    struct Fall {
        CanEmpfangsGruppe gruppe;
        uint8_t art;
        const char* name;  // the name the kind keeps
    };
    const Fall abgelehnt[] = {
        {CAN_GRUPPE_TPDO1, CAN_ART_IO_TPDO1, "CanEmpfangTxPdo1"},
        {CAN_GRUPPE_SDO, CAN_ART_SDO_ANTWORT, "SDO-Antwort"},
        {CAN_GRUPPE_TPDO1, CAN_ART_KEINE, nullptr},
        {CAN_GRUPPE_TPDO2, CAN_ART_TYP22_TPDO1, nullptr},  // open in TPDO1 only
        {CAN_GRUPPE_TPDO1, 200, nullptr},
    };
    for (const Fall& f : abgelehnt) {
        EXPECT_FALSE(CanEmpfangsHandlerRegistrieren(f.gruppe, f.art, "Test-Parser", EingetragenerParser))
            << f.gruppe << "/" << int(f.art);
        const char* name = CanEmpfangsHandlerName(f.gruppe, f.art);
        EXPECT_EQ(name != nullptr ? std::string(name) : std::string(), f.name != nullptr ? f.name : "")
            << f.gruppe << "/" << int(f.art);
    }
    // CAN_GRUPPE_SONST is refused whatever the kind.
    EXPECT_FALSE(CanEmpfangsHandlerRegistrieren(CAN_GRUPPE_SONST, 0, "Test-Parser", EingetragenerParser));

    // Registering again is the same wiring as before.
    RegistriereAntriebsModule();
    // Registering the drive modules again puts back the name they enter for this kind.
    EXPECT_STREQ(CanEmpfangsHandlerName(CAN_GRUPPE_TPDO1, CAN_ART_TYP22_TPDO1), "EPOS_TPDO1Empfangen");
}

// ---- budget and order ----------------------------------------------------------------------------

TEST_F(CanEmpfang, TwentyFramesPerCallInOrderAcrossTheRingsEnd) {
    // Start just before the end of the ring, so that the frames wrap round.
    CanEmpfangSchreibIndex = 1015;
    CanEmpfangLeseIndex = 1015;
    // Read and write index at 1015 mean an empty ring nine slots before its end at 1024, so the 25
    // frames run over the end into slots 0..15.
    for (uint16_t i = 0; i < 25; ++i) {
        ASSERT_TRUE(Ablegen(0x1B1, {static_cast<uint8_t>(i), 0}));  // user channel 49, TPDO1
    }
    // (1015 + 25) % 1024 = 16.
    EXPECT_EQ(CanEmpfangSchreibIndex.load(), (1015u + 25u) % 1024u);
    // The first call stops at the budget of 20, leaving 5.
    CanEmpfangBearbeiten();
    EXPECT_EQ(aufrufe.size(), 20u);
    EXPECT_EQ(CanEmpfangsRingBelegt(), 5u);
    CanEmpfangBearbeiten();
    ASSERT_EQ(aufrufe.size(), 25u);
    // Frames come out in the order they went in, across the wrap.
    for (uint16_t i = 0; i < 25; ++i) EXPECT_EQ(aufrufe[i].nummer, i);
    CanEmpfangBearbeiten();  // empty ring: nothing
    EXPECT_EQ(aufrufe.size(), 25u);
}

TEST_F(CanEmpfang, FullRingDropsTheNewestFrameAndKeepsTheUnreadOnes) {
    // CAN_EMPFANGSRING_GROESSE - 1 frames fit; with the refusals below, the ring holds one frame
    // fewer than its size (1023 of 1024).
    for (uint32_t i = 0; i < CAN_EMPFANGSRING_GROESSE - 1; ++i) {
        ASSERT_TRUE(Ablegen(0x1B1, {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)})) << i;
    }
    EXPECT_EQ(CanEmpfangsRingBelegt(), 1023u);
    // Both refused frames are counted; the newest is lost and the stored ones stay untouched.
    EXPECT_FALSE(Ablegen(0x1B1, {0xFF, 0xFF}));
    EXPECT_FALSE(Ablegen(0x1B1, {0xFE, 0xFF}));
    EXPECT_EQ(lAnzahlCanEmpfangsRingVoll.load(), 2u);
    // Error 351 stands for the lost frames.
    EXPECT_EQ(Fehlernummer.load(), 351);
    EXPECT_EQ(Meldungen(351), 1);  // not again while it is the current error
    EXPECT_EQ(CanEmpfangsRingBelegt(), 1023u);

    AllesVerteilen();
    ASSERT_EQ(aufrufe.size(), 1023u);
    // Frame i carried bytes i and i >> 8, so nummer equals i; e.g. frame 300 has 0x2C, 0x01.
    // ASSERT stops at the first out-of-order frame instead of reporting a thousand.
    for (uint32_t i = 0; i < 1023; ++i) ASSERT_EQ(aufrufe[i].nummer, i) << "unread frames kept in order";

    // Room again.
    EXPECT_TRUE(Ablegen(0x1B1, {0x34, 0x12}));
    CanEmpfangBearbeiten();
    EXPECT_EQ(aufrufe.back().nummer, 0x1234);
}

// The state letter of one of this process's threads (R running, S asleep:
// here, waiting for a lock), from /proc.
char ThreadZustand(long tid) {
    // Linux per-thread stat file; the state letter is the first field after the closing
    // parenthesis of the command name.
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string zeile;
    std::getline(stat, zeile);
    // rfind is used since the command name may itself contain ')'. The state follows one space
    // later, hence +2, and '?' comes back when the line is missing or too short.
    const size_t klammer = zeile.rfind(')');
    return klammer != std::string::npos && klammer + 2 < zeile.size() ? zeile[klammer + 2] : '?';
}

// A frame lost while another thread raises an error: the raise has written
// its number and not yet its text when the report comes. The report waits
// for the raise under the error lock and then overwrites it, so 351 stands
// with its own text, not with that of the other error.
TEST_F(CanEmpfang, ALostFrameDuringAnotherRaiseGets351WithItsOwnText) {
    // The texts of 351 and 300 are fetched alone first; they must differ, or the final text check
    // would pass either way.
    FehlerMeldenNummer(351);
    char text351[256];
    HoleFehlermeldungstext(text351, sizeof text351);
    FehlerZustandLoeschen();
    FehlerMeldenNummer(300);
    char text300[256];
    HoleFehlermeldungstext(text300, sizeof text300);
    ASSERT_STRNE(text300, text351);
    FehlerZustandLoeschen();
    // The history is emptied so that only the interleaving below is counted.
    for (auto& e : historie) e = FehlerHistorieEintrag{};
    historieIndex = 0;

    std::atomic<long> tid{0};
    std::thread melder;
    {
        // This thread holds the error lock while error 300 is half raised: its number is written,
        // its text and entry are not yet.
        auto sperre = FehlerSperreHolen();
        Fehlernummer = 300;  // the raise's first write
        // The reporter thread publishes its id, then reports the lost frame, which must wait for
        // the lock.
        melder = std::thread([&tid] {
            tid = static_cast<long>(gettid());
            CanTelegrammVerlorenMelden();
        });
        bool wartet = false;
        // Polls every millisecond, up to 10000 times, until the reporter's state is S, asleep on
        // the lock; without this the raise could finish before the report is even tried.
        for (int i = 0; i < 10000 && !wartet; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            wartet = tid.load() != 0 && ThreadZustand(tid.load()) == 'S';
        }
        EXPECT_TRUE(wartet);
        // Completes error 300 under the held lock. The lock goes at the end of this block, and the
        // reporter then writes 351 over it.
        FehlerMeldenNummerGesperrt(300);  // the raise's text and entry
    }
    // Joined before the checks so the reporter's raise is complete.
    melder.join();
    EXPECT_EQ(Fehlernummer.load(), 351);
    char text[256];
    HoleFehlermeldungstext(text, sizeof text);
    EXPECT_STREQ(text, text351);
    // Each raise leaves exactly one history entry.
    EXPECT_EQ(Meldungen(300), 1);
    EXPECT_EQ(Meldungen(351), 1);
}

// ---- PDO copies ----------------------------------------------------------------------------------

TEST_F(CanEmpfang, TransmitPdosOfIoNodesLandInTheirInputArea) {
    // byte is the first input byte a frame must write, -1 for none; a frame writes as many bytes
    // as its DLC.
    struct Fall {
        uint32_t knotenId;
        int tpdo;      // 1..4
        uint8_t dlc;
        int32_t byte;  // first input byte written, -1 = nothing
    };
    // Every case routes with index 0, so the input area comes from the node id in the COB-ID, not
    // from the route. Node 17 starts at byte 0 and node 18 at byte 32 (16 words per node), with
    // TPDO n at 8*(n-1) inside that area; node 32's TPDO4 is at 15*32 + 24 = 504.
    const Fall faelle[] = {
        {17, 1, 2, 0},            // bytes 0 and 1 only
        {17, 1, 0, -1},           // DLC 0: nothing
        {17, 2, 9, -1},           // DLC above 8: nothing
        {18, 2, 3, 32 + 8},       // odd count: the last word keeps its high byte
        {32, 4, 8, 15 * 32 + 24},
        {1, 1, 8, 512},           // drive node ids 1..16 from word 256, 8 bytes each
        {16, 1, 5, 512 + 15 * 8},
        {40, 3, 8, 992 + 16},     // node ids 33..48 share word 496
        {53, 3, 8, 640 + 16},     // the safety relay from word 320
        {50, 1, 8, -1},           // no input area
        {127, 1, 8, -1},
    };
    for (const Fall& f : faelle) {
        // 0xEEEE everywhere, so any byte not written reads 0xEE.
        for (auto& w : Eingaenge) w = 0xEEEE;
        // The COB-ID is 0x080 + 0x100*tpdo + node id, e.g. 0x292 for TPDO2 of node 18.
        const uint32_t cobId = 0x080u + 0x100u * static_cast<uint32_t>(f.tpdo) + f.knotenId;
        CanRouteSetzen(cobId, static_cast<uint8_t>(CAN_ART_IO_TPDO1 + f.tpdo - 1), 0);
        ASSERT_TRUE(Ablegen(cobId, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}, f.dlc));
        CanEmpfangBearbeiten();
        const uint32_t anzahl = f.byte < 0 ? 0 : f.dlc;
        for (uint32_t b = 0; b < ANZAHL_EA_WORTE * 2; ++b) {
            const bool geschrieben = f.byte >= 0 && b >= static_cast<uint32_t>(f.byte) && b < f.byte + anzahl;
            // The k-th written byte (from 0) is data byte k, 0x11*(k+1), e.g. 0x33 for k = 2.
            const uint8_t erwartet = geschrieben ? static_cast<uint8_t>(0x11 * (b - f.byte + 1)) : 0xEE;
            // ASSERT, so one wrong case stops before every byte of the image is reported.
            ASSERT_EQ(EingangsByte(b), erwartet) << "node " << f.knotenId << " TPDO" << f.tpdo << " byte " << b;
        }
    }
}

TEST_F(CanEmpfang, AnalogueInputsOnlyForNodeIds17To32) {
    // The analogue TPDO1 COB-ID is 0x180 + id + 48: 0x1C1 for 17, 0x1D0 for 32, 0x1D1 for 33 and
    // 0x1E5 for 53.
    CanSetzeRoutingIoModul(17);
    CanSetzeRoutingIoModul(32);
    CanSetzeRoutingIoModul(33);  // routed like any I/O module, but without analogue words
    CanSetzeRoutingIoModul(53);
    for (auto& w : AnalogEingaenge) w = 0x5555;
    ASSERT_TRUE(Ablegen(0x1C1, {0x01, 0x80, 0xFF, 0xFF, 0x34, 0x12, 0x00, 0x00}, 2));  // whatever the DLC
    ASSERT_TRUE(Ablegen(0x1D0, {1, 0, 2, 0, 3, 0, 4, 0}));
    ASSERT_TRUE(Ablegen(0x1D1, {9, 9, 9, 9, 9, 9, 9, 9}));
    ASSERT_TRUE(Ablegen(0x1E5, {9, 9, 9, 9, 9, 9, 9, 9}));
    AllesVerteilen();
    // Node 17's four words are read as signed 16-bit values, low byte first, over all eight bytes
    // despite DLC 2: 0x8001 is -32767 and 0xFFFF is -1.
    EXPECT_EQ(AnalogEingaenge[0].load(), -32767);
    EXPECT_EQ(AnalogEingaenge[1].load(), -1);
    EXPECT_EQ(AnalogEingaenge[2].load(), 0x1234);
    EXPECT_EQ(AnalogEingaenge[3].load(), 0);
    // Words 4..59 keep 0x5555; node 32's words are 60..63.
    for (int i = 4; i < 60; ++i) EXPECT_EQ(AnalogEingaenge[i].load(), 0x5555) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(AnalogEingaenge[60 + i].load(), i + 1);
    // The frames of nodes 33 and 53 are dropped and counted.
    EXPECT_EQ(lAnzahlCanAnalogPdoVerworfen.load(), 2u);
    // Analogue frames leave the digital input image alone.
    for (auto& w : Eingaenge) EXPECT_EQ(w.load(), 0);
}

TEST_F(CanEmpfang, SafetyRelayTpdo3And4FillTheirWordsWhateverTheDlc) {
    CanSetzeRoutingPnoz();
    // Frames of node id 53: TPDO3 fills words 328..331 and TPDO4 words 332..335, eight bytes each
    // despite DLC 1 and 0.
    ASSERT_TRUE(Ablegen(0x3B5, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}, 1));
    ASSERT_TRUE(Ablegen(0x4B5, {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18}, 0));
    AllesVerteilen();
    // Low byte first: bytes 0x01, 0x02 give 0x0201.
    EXPECT_EQ(Eingaenge[328].load(), 0x0201);
    EXPECT_EQ(Eingaenge[331].load(), 0x0807);
    EXPECT_EQ(Eingaenge[332].load(), 0x1211);
    EXPECT_EQ(Eingaenge[335].load(), 0x1817);
    // The neighbouring words stay 0, as EingaengeLoeschen left them.
    EXPECT_EQ(Eingaenge[327].load(), 0);
    EXPECT_EQ(Eingaenge[336].load(), 0);
}

// ---- node records --------------------------------------------------------------------------------

TEST_F(CanEmpfang, SdoAnswersIntoTheNodeRecordOrCountedWithoutRoute) {
    // 0x585 is node id 5's SDO answer, stored in record 4.
    CanSetzeRoutingSdo(5);
    ASSERT_TRUE(Ablegen(0x585, {0x43, 0x00, 0x10, 0x00, 0x91, 0x01, 0x02, 0x00}, 4));
    AllesVerteilen();
    EXPECT_EQ(atMCSD[4].cSDOAntwortEmpfangen.load(), 1);
    EXPECT_EQ(atMCSD[4].cSDOAntwortLaenge.load(), 8);  // whatever the DLC
    EXPECT_EQ(atMCSD[4].acSDOAntwort[4], 0x91);
    EXPECT_EQ(atMCSD[4].acSDOAntwort[6], 0x02);
    EXPECT_EQ(atMCSD[4].lAnzahlSdoAntwortenOhneRoute.load(), 0u);

    // Without routes: node ids 1..49 are counted in record id - 1.
    aufrufe.clear();
    CanLoescheRouting(5);
    CanLoescheRouting(49);
    // 0x585 counts twice in record 4, 0x5B1 (id 49) in record 48 and 0x581 (id 1) in record 0.
    // 0x5B5 (id 53), 0x5BF and 0x580 (id 0) count nowhere.
    for (uint32_t cobId : {0x585u, 0x585u, 0x5B1u, 0x581u, 0x5B5u, 0x5BFu, 0x580u}) ASSERT_TRUE(Ablegen(cobId, {0}));
    AllesVerteilen();
    EXPECT_EQ(atMCSD[4].lAnzahlSdoAntwortenOhneRoute.load(), 2u);
    EXPECT_EQ(atMCSD[48].lAnzahlSdoAntwortenOhneRoute.load(), 1u);
    EXPECT_EQ(atMCSD[0].lAnzahlSdoAntwortenOhneRoute.load(), 1u);
    uint32_t summe = 0;
    for (const auto& k : atMCSD) summe += k.lAnzahlSdoAntwortenOhneRoute.load();
    EXPECT_EQ(summe, 4u);  // node 53, the object server and node 0 count nowhere
    EXPECT_TRUE(aufrufe.empty());
}

TEST_F(CanEmpfang, ExtraTpdosOfAnIoNodeIntoItsRecord) {
    CanSetzeRoutingIoModul(18);
    // 0x2C2 and 0x3C2 are id 18 + 48 in the TPDO2 and TPDO3 ranges. Both copies take all eight
    // bytes whatever the DLC and land in record 17.
    ASSERT_TRUE(Ablegen(0x2C2, {1, 2, 3, 4, 5, 6, 7, 8}, 2));
    ASSERT_TRUE(Ablegen(0x3C2, {8, 7, 6, 5, 4, 3, 2, 1}, 8));
    AllesVerteilen();
    const uint8_t zwei[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t drei[8] = {8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(std::memcmp(atMCSD[17].acZusatzPdo2Daten, zwei, 8), 0);
    EXPECT_EQ(std::memcmp(atMCSD[17].acZusatzPdo3Daten, drei, 8), 0);
    EXPECT_EQ(atMCSD[17].bZusatzPdo2Empfangen.load(), 1);
    EXPECT_EQ(atMCSD[17].bZusatzPdo3Empfangen.load(), 1);
}

// ---- counters --------------------------------------------------------------------------------------

TEST_F(CanEmpfang, CounterPdoCountsEachEdgeOnce) {
    // Counter channel 2 = first terminal of node 18 (record 17).
    Speichere(Systemkonfiguration.ZaehlerKanal[2].wKnoten, 17);
    // Node 18's routing, then a route that makes 0x2C2 counter 1 of channel 2.
    CanSetzeRoutingIoModul(18);
    CanRouteSetzen(0x2C2, CAN_ART_ZAEHLER1, 2);
    // Only the low 16 bits follow the terminal; the preset high half 0x0007 must survive every
    // step.
    atCntDaten[2].lZaehlerstand = 0x00070000;  // the high half is kept

    struct Schritt {
        uint8_t status;
        uint16_t wert;  // count of the terminal
        int32_t erwartet;
    };
    // The low half becomes the terminal's value, plus 1 for a new up edge (0x10) or minus 1 for a
    // new down edge (0x08). An edge bit counts only when the previous frame's status lacked it, so
    // 0x18 after 0x08 adds 1, and 0xFFFF + 1 wraps to 0.
    const Schritt schritte[] = {
        {0x00, 300, 300}, {0x10, 300, 301}, {0x10, 300, 300},  // the second 0x10 adds nothing
        {0x00, 300, 300}, {0x10, 300, 301},                    // re-armed
        {0x08, 500, 499}, {0x08, 500, 500}, {0x18, 0, 1},      // only the up edge is new
        {0x18, 0, 0},     {0x00, 0xFFFF, 0xFFFF}, {0x10, 0xFFFF, 0},  // 16-bit wrap in the low half
    };
    for (const Schritt& s : schritte) {
        // Cleared before each frame to show that every counter frame sets it again.
        atMCSD[17].bZusatzPdo2Empfangen = 0;
        ASSERT_TRUE(Ablegen(0x2C2, {s.status, static_cast<uint8_t>(s.wert), static_cast<uint8_t>(s.wert >> 8), 0, 0, 0}));
        AllesVerteilen();
        EXPECT_EQ(atCntDaten[2].lZaehlerstand.load(), 0x00070000 | s.erwartet) << int(s.status) << "/" << s.wert;
        EXPECT_EQ(atCntDaten[2].cStatus.load(), s.status);
        EXPECT_EQ(atMCSD[17].bZusatzPdo2Empfangen.load(), 1);
    }
    EXPECT_EQ(aufrufe.back().handler, "CanEmpfangZaehlerPdo");
}

TEST_F(CanEmpfang, CounterPdoAsRawFrame) {
    Speichere(Systemkonfiguration.ZaehlerKanal[2].wKnoten, 17);
    Speichere(Systemkonfiguration.ZaehlerKanal[3].wKnoten, 17);
    CanRouteSetzen(0x2C2, CAN_ART_ZAEHLER1, 2);
    CanRouteSetzen(0x3C2, CAN_ART_ZAEHLER2, 3);
    atCntDaten[2].lZaehlerstand = 42;
    atCntDaten[3].lZaehlerstand = 43;

    // Status bit 0: the frame is kept raw, the count stays.
    ASSERT_TRUE(Ablegen(0x2C2, {0x01, 0x10, 0x20, 0x30, 0x40, 0x50}));
    AllesVerteilen();
    // With status bit 0 set, the count stays 42 and the frame goes byte for byte into record 17's
    // extra TPDO2 copy.
    EXPECT_EQ(atCntDaten[2].lZaehlerstand.load(), 42);
    EXPECT_EQ(atMCSD[17].acZusatzPdo2Daten[1], 0x10);
    EXPECT_EQ(atMCSD[17].bZusatzPdo2Empfangen.load(), 1);

    // The second terminal with raw data requested by the node record.
    atMCSD[17].bZaehler2Rohdaten = 1;
    // Status 0, but with the record's raw flag for terminal 2 set the count stays 43 and the bytes
    // go to the TPDO3 copy.
    ASSERT_TRUE(Ablegen(0x3C2, {0x00, 0x99, 0x88}));
    AllesVerteilen();
    EXPECT_EQ(atCntDaten[3].lZaehlerstand.load(), 43);
    EXPECT_EQ(atMCSD[17].acZusatzPdo3Daten[1], 0x99);
    EXPECT_EQ(atMCSD[17].bZusatzPdo3Empfangen.load(), 1);
    EXPECT_EQ(atMCSD[17].acZusatzPdo2Daten[1], 0x10);  // the first terminal's copy untouched
}

TEST_F(CanEmpfang, CounterChannelWithAnInvalidNodeRecordTouchesNoRecord) {
    // A counter channel entry from a damaged configuration file.
    Speichere(Systemkonfiguration.ZaehlerKanal[5].wKnoten, 0xFFFF);
    // A raw frame (status bit 0), then a count frame, for channel 5, whose node record 0xFFFF
    // matches no record.
    CanRouteSetzen(0x2C5, CAN_ART_ZAEHLER1, 5);
    ASSERT_TRUE(Ablegen(0x2C5, {0x01, 1, 2, 3, 4, 5, 6, 7}));
    ASSERT_TRUE(Ablegen(0x2C5, {0x00, 7, 0}));
    AllesVerteilen();
    // The count is still updated from the second frame's value 7 without a node record.
    EXPECT_EQ(atCntDaten[5].lZaehlerstand.load(), 7);
    for (const auto& k : atMCSD) {
        // The raw frame's bytes reached no record.
        EXPECT_EQ(k.bZusatzPdo2Empfangen.load(), 0);
        EXPECT_EQ(k.acZusatzPdo2Daten[1], 0);
    }
}

// ---- user channels -----------------------------------------------------------------------------------

TEST_F(CanEmpfang, UserChannelFrames) {
    // EMCY of channel 0 (CAN-ID 49), SDO answer of channel 1 (50).
    ASSERT_TRUE(Ablegen(0x0B1, {0x10, 0x81, 0x11, 0, 0, 0, 0, 9}));
    // 0x5B2 is the SDO answer of node id 50, channel 1, with DLC 5.
    ASSERT_TRUE(Ablegen(0x5B2, {0x4B, 0x00, 0x10, 0x00, 0x91, 0x01, 0x77, 0x66}, 5));
    AllesVerteilen();
    EXPECT_EQ(CanKanalData[0].bEmergencyEmpfangen.load(), 1);
    EXPECT_EQ(CanKanalData[0].acEmergency[7], 9);
    EXPECT_EQ(CanKanalData[1].bSdoAntwortEmpfangen.load(), 1);
    // The DLC is kept as the length while all eight bytes are copied.
    EXPECT_EQ(CanKanalData[1].cLaenge.load(), 5);
    EXPECT_EQ(CanKanalData[1].acLaengen[KANAL_LAENGE_SDO_ANTWORT].load(), 5);
    EXPECT_EQ(CanKanalData[1].acSdoAntwort[7], 0x66);  // all eight bytes

    // TPDOs of channel 2 (CAN-ID 51): the length as given, DLC 1..7 bytes, else 8.
    struct Fall {
        int tpdo;
        uint8_t dlc;
        uint32_t kopiert;
    };
    // DLC 0 copies eight bytes, as does any DLC above 8; the stored length is the DLC as given, 0
    // and 12 included.
    const Fall faelle[] = {{1, 0, 8}, {2, 3, 3}, {3, 8, 8}, {4, 7, 7}, {1, 12, 8}, {2, 1, 1}};
    for (const Fall& f : faelle) {
        std::memset(CanKanalData[2].acTpdoDaten, 0xEE, sizeof CanKanalData[2].acTpdoDaten);
        // TPDO n of CAN-ID 51 is 0x080 + 0x100*n + 51, e.g. 0x1B3 for TPDO1.
        const uint32_t cobId = 0x080u + 0x100u * static_cast<uint32_t>(f.tpdo) + 51;
        ASSERT_TRUE(Ablegen(cobId, {1, 2, 3, 4, 5, 6, 7, 8}, f.dlc));
        AllesVerteilen();
        // The TPDO lengths sit at every second entry from KANAL_LAENGE_TPDO1.
        EXPECT_EQ(CanKanalData[2].acLaengen[KANAL_LAENGE_TPDO1 + 2 * (f.tpdo - 1)].load(), f.dlc) << f.tpdo;
        for (uint32_t b = 0; b < 8; ++b) {
            const uint8_t erwartet = b < f.kopiert ? static_cast<uint8_t>(b + 1) : 0xEE;
            EXPECT_EQ(CanKanalData[2].acTpdoDaten[f.tpdo - 1][b], erwartet) << f.tpdo << "/" << int(f.dlc) << "/" << b;
        }
        // The channel's other TPDO buffers keep their 0xEE.
        for (int anderer = 0; anderer < 4; ++anderer) {
            if (anderer == f.tpdo - 1) continue;
            EXPECT_EQ(CanKanalData[2].acTpdoDaten[anderer][0], 0xEE);
        }
    }
}

}  // namespace
