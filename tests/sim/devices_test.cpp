// The simulated device personalities, talked to by a recording node on the
// simulated bus: identities, default heartbeats, the block counts and counter
// terminals of the couplers, the safety relay's PDOs, the process
// controller's parameter objects, and a bus built from a description.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "can_test_hilfen.h"
#include "platform/can_chip.h"
#include "platform/platform.h"
#include "sim/can_bus.h"
#include "sim/devices.h"

using namespace cantest;

namespace {

// Assembles the four bytes least significant first. For example, bytes 0x92, 0x01, 0x02, 0x00 give
// 0x00020192.
uint32_t Le32(const uint8_t* b) {
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

// Every test starts from a fresh simulation, an empty bus, a reset controller and a new recording
// node. TearDown first drops the devices and the recorder, then empties the bus, and ends the
// simulation last.
class Geraete : public ::testing::Test {
protected:
    void SetUp() override {
        SimulationStarten(nullptr);
        SimBus().Zuruecksetzen();
        Can82527Reset();  // the controller stays off the bus
        p = std::make_unique<Pruefer>();
    }
    void TearDown() override {
        geraete.clear();
        p.reset();
        SimBus().Zuruecksetzen();
        SimulationBeenden();
    }

    // Expedited upload; false on abort or no answer.
    bool Hochladen(uint8_t id, uint16_t index, uint8_t sub, uint32_t* wert) {
        CanTelegramm a;
        // Sends an initiate-upload request (0x40) with the index little-endian in bytes 1–2 and
        // the subindex in byte 3.
        if (!p->Sdo(id, {0x40, static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8), sub, 0, 0, 0, 0}, &a))
            return false;
        // The mask 0xE2 keeps the command specifier and the expedited bit. 0x43 and 0x4F both pass
        // as 0x42. An abort (0x80) and a segmented reply (0x41 gives 0x40) both fail. All four
        // data bytes are taken whatever size the reply states.
        if ((a.daten[0] & 0xE2) != 0x42) return false;
        *wert = Le32(a.daten + 4);
        return true;
    }
    // A text object, expedited or segmented.
    std::string Text(uint8_t id, uint16_t index, uint8_t sub = 0) {
        CanTelegramm a;
        if (!p->Sdo(id, {0x40, static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8), sub, 0, 0, 0, 0}, &a))
            return "<no answer>";
        // Only the exact abort specifier is reported as "<abort>".
        if (a.daten[0] == 0x80) return "<abort>";
        if ((a.daten[0] & 0x02) != 0) {
            // With the size bit set, bits 2–3 count the unused bytes. For 0x4B, (0x4B >> 2) & 3 =
            // 2, so n = 2. Without the size bit, all four bytes are taken.
            const int n = (a.daten[0] & 0x01) != 0 ? 4 - ((a.daten[0] >> 2) & 3) : 4;
            return std::string(reinterpret_cast<const char*>(a.daten + 4), static_cast<size_t>(n));
        }
        // In segmented mode, each request is 0x60 with a toggle bit of 0x10 that alternates from
        // segment to segment. The reply's own toggle is not checked.
        std::string text;
        uint8_t toggle = 0;
        for (int segment = 0; segment < 20; ++segment) {
            if (!p->Sdo(id, {static_cast<uint8_t>(0x60 | toggle), 0, 0, 0, 0, 0, 0, 0}, &a)) return "<no segment>";
            // Bits 1–3 of the reply count the unused bytes of the seven. For 0x0B, (0x0B >> 1) & 7
            // = 5, so two bytes are taken, and bit 0 ends the text.
            const int n = 7 - ((a.daten[0] >> 1) & 7);
            text.append(reinterpret_cast<const char*>(a.daten + 1), static_cast<size_t>(n));
            if ((a.daten[0] & 0x01) != 0) return text;
            toggle ^= 0x10;
        }
        // Twenty segments allow at most 140 characters.
        return "<too long>";
    }
    bool Schreiben(uint8_t id, uint16_t index, uint8_t sub, uint32_t wert) {
        CanTelegramm a;
        // 0x23 is an expedited download of four bytes, with the value little-endian in bytes 4–7.
        if (!p->Sdo(id, {0x23, static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8), sub,
                         static_cast<uint8_t>(wert), static_cast<uint8_t>(wert >> 8), static_cast<uint8_t>(wert >> 16),
                         static_cast<uint8_t>(wert >> 24)},
                    &a))
            return false;
        // Only the plain download response 0x60 counts as success, so an abort returns false.
        return a.daten[0] == 0x60;
    }
    void Nmt(uint8_t kommando, uint8_t id) {
        // An NMT frame on COB-ID 0: command byte, then the node ID. The 2 ms sleep lets the device
        // act before the test looks.
        p->Senden(Telegramm(0x000, {kommando, id}));
        Sleep(2);
    }
    // Gaps between the heartbeats of node `id` seen so far.
    std::vector<uint64_t> HeartbeatAbstaende(uint8_t id) const {
        // Takes the differences of consecutive timestamps on 0x700 + id. With fewer than two
        // frames, the result is empty.
        std::vector<uint64_t> r;
        auto frames = p->Mit(0x700u + id);
        for (size_t i = 1; i < frames.size(); ++i) r.push_back(frames[i].ms - frames[i - 1].ms);
        return r;
    }

    // Owns the devices a test creates, so they live until TearDown.
    std::vector<std::unique_ptr<CanOpenSlave>> geraete;
    std::unique_ptr<Pruefer> p;
};

// One row of the identity table: the expected device type (0x1000), name (0x1008) and vendor ID
// (0x1018:1) of one device family.
struct Identitaet {
    const char* fall;
    std::function<std::unique_ptr<CanOpenSlave>()> geraet;
    uint8_t id;
    uint32_t geraeteTyp;
    const char* name;
    uint32_t hersteller;
    uint16_t heartbeatMs;  // 0 = none
};
// Prints only the case name, so the parameterised test output names the family.
std::ostream& operator<<(std::ostream& os, const Identitaet& f) { return os << f.fall; }

template <class T, class... A>
std::function<std::unique_ptr<CanOpenSlave>()> Geraet(A... argumente) {
    // Captures the constructor arguments by value. Each call builds a new device, and only when
    // the test body calls it, which is after SetUp has started the simulation.
    return [=]() -> std::unique_ptr<CanOpenSlave> { return std::make_unique<T>(argumente...); };
}

class Identitaeten : public Geraete, public ::testing::WithParamInterface<Identitaet> {};

TEST_P(Identitaeten, DeviceAnswersItsIdentityAndHeartbeat) {
    const Identitaet& f = GetParam();
    geraete.push_back(f.geraet());
    Sleep(300);  // boot-up
    // The boot-up message goes out on 0x700 + node ID.
    ASSERT_FALSE(p->Mit(0x700u + f.id).empty()) << "no boot-up";
    uint32_t wert = 0;
    ASSERT_TRUE(Hochladen(f.id, 0x1000, 0, &wert));
    EXPECT_EQ(wert, f.geraeteTyp);
    EXPECT_EQ(Text(f.id, 0x1008), f.name);
    ASSERT_TRUE(Hochladen(f.id, 0x1018, 1, &wert));
    EXPECT_EQ(wert, f.hersteller);
    // Only an answer is required here; the value is not checked.
    EXPECT_TRUE(Hochladen(f.id, 0x1018, 2, &wert));
    // Any reply other than an abort passes, including "<no answer>".
    EXPECT_NE(Text(f.id, 0x100A), "<abort>");

    // Clearing drops the boot-up frame, so only heartbeats sent during the next two seconds are
    // measured.
    p->empfangen.clear();
    Sleep(2000);
    const auto abstaende = HeartbeatAbstaende(f.id);
    if (f.heartbeatMs == 0) {
        EXPECT_TRUE(p->Mit(0x700u + f.id).empty());
    } else {
        // A 400 ms period gives about five frames and four gaps in 2000 ms. Each gap must equal
        // the period exactly.
        ASSERT_GE(abstaende.size(), 3u);
        for (uint64_t a : abstaende) EXPECT_EQ(a, f.heartbeatMs);
    }
}

// Several rows share a node ID; this is allowed because each test run builds only one device.
INSTANTIATE_TEST_SUITE_P(
    AlleFamilien, Identitaeten,
    ::testing::Values(
        Identitaet{"EPOS", Geraet<SimEpos>(uint8_t{1}, false), 1, 0x00020192, "EPOS", 251, 0},
        Identitaet{"EPOS2", Geraet<SimEpos>(uint8_t{1}, true), 1, 0x00020192, "EPOS2", 251, 0},
        Identitaet{"Skarnavel", Geraet<SimSkarnavel>(uint8_t{2}, "SK4080C1/24", 7u), 2, 0x00020192, "SK4080C1/24",
                   7, 0},
        Identitaet{"orbiDYN", Geraet<SimOrbiDyn>(uint8_t{3}, 599u), 3, 0x00020192, "orbiDYN", 599, 0},
        Identitaet{"vennaFLUX", Geraet<SimVennaFlux>(uint8_t{4}), 4, 0x00020192, "vennaFLUX", 453, 0},
        Identitaet{"kinoTAR S2", Geraet<SimKinoTarS2>(uint8_t{5}, 8261u, 42u), 5, 0x00020192, "kinoTAR S2", 228, 0},
        Identitaet{"LinMot E1100", Geraet<SimLinMotE1100>(uint8_t{6}, "8661"), 6, 0, "8661", 342, 0},
        Identitaet{"LinMot B1100", Geraet<SimLinMotB1100>(uint8_t{6}), 6, 0, "8371", 342, 0},
        Identitaet{"RQ3", Geraet<SimRq3>(uint8_t{7}, "RQ3-24"), 7, 0x00040192, "RQ3-24", 0, 0},
        Identitaet{"RQ8", Geraet<SimRq8>(uint8_t{7}), 7, 0x00040192, "RQ8-80", 0, 0},
        Identitaet{"QJRT", Geraet<SimQjrt>(uint8_t{8}), 8, 0x00020192, "QJRT", 728, 500},
        Identitaet{"BK5120", Geraet<SimBk5120>(uint8_t{17}, SimIoBloecke{}, uint8_t{0x0F}), 17, 0x000F0191, "BK5120",
                   2, 400},
        Identitaet{"LC5100", Geraet<SimLc5100>(uint8_t{18}), 18, 0x000F0191, "LC5100", 2, 400},
        Identitaet{"BK5150", Geraet<SimBk5150>(uint8_t{19}), 19, 0x000F0191, "BK5150", 2, 400},
        Identitaet{"IL2301", Geraet<SimIl2301>(uint8_t{20}, SimIoBloecke{}, uint8_t{0}), 20, 0x00000191,
                   "IL2301-B510", 2, 400},
        Identitaet{"IP1001", Geraet<SimIp1001>(uint8_t{21}), 21, 0x000F0191, "IP1001-B518", 2, 400},
        Identitaet{"CO3", Geraet<SimFestoCpv>(uint8_t{22}, "CO3"), 22, 0x000F0191, "CO3", 0x1D, 400},
        Identitaet{"FB14", Geraet<SimFestoFb14>(uint8_t{23}), 23, 0x000F0191, "FB14", 0x1D, 400},
        Identitaet{"CTEU", Geraet<SimFestoCteu>(uint8_t{24}), 24, 0x000F0191, "CTEU-CO", 0x1D, 400},
        Identitaet{"MBM", Geraet<SimMurrMbm>(uint8_t{25}), 25, 0x000F0191, "Murrelektronik MBM-C CANopen", 0x4F, 400},
        Identitaet{"KSvario", Geraet<SimKsVario>(uint8_t{26}), 26, 0x00000191, "KSvario", 0x29C, 400},
        Identitaet{"PNOZ", Geraet<SimPnoz>(uint8_t{53}, false), 53, 0, "PNOZ m ES CANopen", 393, 402},
        Identitaet{"PNOZ mc6p", Geraet<SimPnoz>(uint8_t{53}, true), 53, 0, "PNOZmulti mc6p CANopen", 393, 402},
        Identitaet{"DTM425", Geraet<SimDtm425>(uint8_t{33}), 33, 0, "DTM425", 0x0069666D, 450}));

TEST_F(Geraete, KinoTarAnswersFirmwareWordsAndSerialNumber) {
    // The second and third constructor arguments, 8204 and 123456, come back as 0x1018:2 and
    // 0x1018:4.
    geraete.push_back(std::make_unique<SimKinoTarS2>(5, 8204, 123456));
    Sleep(300);
    uint32_t wert = 0;
    ASSERT_TRUE(Hochladen(5, 0x1018, 2, &wert));
    EXPECT_EQ(wert, 8204u);
    ASSERT_TRUE(Hochladen(5, 0x1018, 4, &wert));
    EXPECT_EQ(wert, 123456u);
    // The version text is longer than four characters, so the master goes on
    // to the firmware words.
    EXPECT_GT(Text(5, 0x100A).size(), 4u);
    ASSERT_TRUE(Hochladen(5, 0x6510, 0xA9, &wert));
    // This value is expected whatever firmware number was given to the constructor.
    EXPECT_EQ(wert, 0x00060003u);
    ASSERT_TRUE(Hochladen(5, 0x6510, 0xAA, &wert));
    // Only an answer to 0xAA and 0xAD is required, not a value.
    ASSERT_TRUE(Hochladen(5, 0x6510, 0xAD, &wert));
}

TEST_F(Geraete, CouplerReportsItsBlockCounts) {
    SimIoBloecke b;
    b.digitalEin = 2;
    b.digitalAus = 3;
    b.ein16Bit = 1;
    b.aus16Bit = 0;
    b.analogEin = 4;
    b.analogAus = 1;
    // emplace_back returns the stored unique_ptr; the static_cast holds because the object was
    // built as a SimBk5120.
    auto& k = *geraete.emplace_back(std::make_unique<SimBk5120>(17, b));
    // The two special terminals set here show up as the count 2 under 0x2C00.
    static_cast<SimBk5120&>(k).SonderklemmenSetzen(5101, 5111);
    Sleep(300);
    struct Anzahl {
        uint16_t index;
        uint32_t wert;
    };
    for (const Anzahl a : {Anzahl{0x6000, 2}, Anzahl{0x6200, 3}, Anzahl{0x6100, 1}, Anzahl{0x6300, 0},
                           Anzahl{0x6401, 4}, Anzahl{0x6411, 1}, Anzahl{0x2C00, 2}}) {
        uint32_t wert = 99;
        ASSERT_TRUE(Hochladen(17, a.index, 0, &wert)) << std::hex << a.index;
        // Only the low byte is compared, because Hochladen takes all four data bytes whatever size
        // the reply gives.
        EXPECT_EQ(wert & 0xFF, a.wert) << std::hex << a.index;
    }
    // The digital objects behind the counts.
    uint32_t wert = 0;
    // Two digital input blocks make subindex 2 exist and subindex 3 missing. Three output blocks
    // make 0x6200:3 writable.
    EXPECT_TRUE(Hochladen(17, 0x6000, 2, &wert));
    EXPECT_FALSE(Hochladen(17, 0x6000, 3, &wert));
    EXPECT_TRUE(Schreiben(17, 0x6200, 3, 0x5A));
}

TEST_F(Geraete, CounterTerminalsAnswerRegisterAndProcessFrames) {
    auto geraet = std::make_unique<SimBk5120>(18);
    // The reference is taken before the move; the vector then owns the device, so the reference
    // stays valid.
    SimBk5120& k = *geraet;
    geraete.push_back(std::move(geraet));
    k.SonderklemmenSetzen(5101, 5111);
    Sleep(300);
    // Pre-operational: the terminals' PDOs are not served.
    p->Senden(Telegramm(0x300 + 18 + 48, {0x88, 0, 0, 0, 0, 0}));
    Sleep(2);
    EXPECT_TRUE(p->Mit(0x280 + 18 + 48).empty());

    Nmt(0x01, 18);
    // Register 8 holds the terminal type.
    p->Senden(Telegramm(0x300 + 18 + 48, {0x88, 0, 0, 0, 0, 0}));
    p->Senden(Telegramm(0x400 + 18 + 48, {0x88, 0, 0, 0, 0, 0}));
    Sleep(2);
    auto a = p->Mit(0x280 + 18 + 48);
    auto b = p->Mit(0x380 + 18 + 48);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a[0].t.laenge, 6);
    EXPECT_EQ(a[0].t.daten[0], 0x88);
    EXPECT_EQ(a[0].t.daten[1] | a[0].t.daten[2] << 8, 5101);
    EXPECT_EQ(b[0].t.daten[1] | b[0].t.daten[2] << 8, 5111);

    // Register write (code word into register 31), then a preset of the count.
    p->Senden(Telegramm(0x300 + 18 + 48, {0xDF, 0x35, 0x12, 0, 0, 0}));
    Sleep(2);
    EXPECT_EQ(k.KlemmenRegister(1, 31), 0x1235);
    p->Senden(Telegramm(0x300 + 18 + 48, {0x04, 100, 0, 0, 0, 0}));
    Sleep(2);
    a = p->Mit(0x280 + 18 + 48);
    // The reply echoes control bit 0x04 and the preset count of 100 in bytes 1–2. back() takes the
    // newest frame.
    EXPECT_EQ(a.back().t.daten[0] & 0x04, 0x04);
    EXPECT_EQ(a.back().t.daten[1], 100);
    EXPECT_EQ(k.Zaehlerstand(1), 100);
    // After the count is set directly, control byte 0 reads it back, 0x1234 little-endian, with
    // bit 0x04 clear.
    k.ZaehlerstandSetzen(1, 0x1234);
    p->Senden(Telegramm(0x300 + 18 + 48, {0x00, 0, 0, 0, 0, 0}));
    Sleep(2);
    a = p->Mit(0x280 + 18 + 48);
    EXPECT_EQ(a.back().t.daten[0] & 0x04, 0);
    EXPECT_EQ(a.back().t.daten[1] | a.back().t.daten[2] << 8, 0x1234);
}

TEST_F(Geraete, SafetyRelayMirrorsItsOutputPdosIntoItsInputPdos) {
    // The default node ID is 53 (0x35): RPDO2 is 0x335, TPDO2 0x2B5 and TPDO4 0x4B5.
    auto geraet = std::make_unique<SimPnoz>();
    SimPnoz& relais = *geraet;
    geraete.push_back(std::move(geraet));
    Sleep(300);
    Nmt(0x01, 53);
    p->empfangen.clear();
    p->Senden(Telegramm(0x335, {1, 2, 3, 4, 5, 6, 7, 8}));
    Sleep(3);
    // The eight bytes land least significant first in output image 2 and are mirrored unchanged
    // onto TPDO2.
    EXPECT_EQ(relais.Ausgaenge(2), 0x0807060504030201u);
    auto tpdo2 = p->Mit(0x2B5);
    ASSERT_FALSE(tpdo2.empty());
    EXPECT_EQ(tpdo2.back().t.laenge, 8);
    EXPECT_EQ(tpdo2.back().t.daten[7], 8);

    // With mirroring off, an input image set directly goes out on TPDO4.
    relais.SpiegelnSetzen(false);
    relais.EingaengeSetzen(4, 0xAA);
    Sleep(2);
    auto tpdo4 = p->Mit(0x4B5);
    ASSERT_FALSE(tpdo4.empty());
    EXPECT_EQ(tpdo4.back().t.daten[0], 0xAA);
}

TEST_F(Geraete, ProcessControllerKeepsAnyParameterObject) {
    geraete.push_back(std::make_unique<SimKsVario>(30));
    Sleep(300);
    // The written value is kept and read back unchanged.
    EXPECT_TRUE(Schreiben(30, 0x3101, 7, 0x42C80000));
    uint32_t wert = 0;
    ASSERT_TRUE(Hochladen(30, 0x3101, 7, &wert));
    EXPECT_EQ(wert, 0x42C80000u);
    ASSERT_TRUE(Hochladen(30, 0x2222, 1, &wert));
    // A parameter that was never written still answers, with 0.
    EXPECT_EQ(wert, 0u);
    // Outside the parameter range objects stay missing.
    EXPECT_FALSE(Hochladen(30, 0x7000, 1, &wert));
}

// The orbiDYN takes every object of the standard drive parameter file, with
// the drive's defaults, and any download into its manufacturer range.
TEST_F(Geraete, OrbiDynTakesTheDriveFileObjectsAndItsManufacturerRange) {
    geraete.push_back(std::make_unique<SimOrbiDyn>(3));
    Sleep(300);
    // Each object listed here must accept a download of 7.
    const struct {
        uint16_t index;
        uint8_t sub;
    } datei[] = {{0x3050, 0}, {0x3051, 0}, {0x3052, 0}, {0x3057, 0}, {0x3550, 0}, {0x3963, 0}, {0x3962, 0},
                 {0x3350, 0}, {0x3223, 0}, {0x3221, 0}, {0x3224, 0}, {0x3224, 1}, {0x3224, 2}, {0x3224, 3},
                 {0x373A, 0}, {0x373B, 0}, {0x373B, 1}, {0x3732, 0}, {0x3732, 1}, {0x3733, 0}, {0x3733, 1}};
    uint32_t wert = 0;
    ASSERT_TRUE(Hochladen(3, 0x373B, 0, &wert));
    EXPECT_EQ(wert, 10u);  // position window time, ms
    ASSERT_TRUE(Hochladen(3, 0x3962, 0, &wert));
    EXPECT_EQ(wert, 2000u);  // encoder increments per revolution
    // The unary plus prints the subindex as a number rather than as a character.
    for (const auto& o : datei) EXPECT_TRUE(Schreiben(3, o.index, o.sub, 7)) << std::hex << o.index << ":" << +o.sub;
    // 0x3ABC:5 is not in the table, yet the download is kept and read back.
    EXPECT_TRUE(Schreiben(3, 0x3ABC, 5, 0x1234));
    ASSERT_TRUE(Hochladen(3, 0x3ABC, 5, &wert));
    EXPECT_EQ(wert, 0x1234u);
    // Only a download finds a parameter; outside the range objects stay missing.
    EXPECT_FALSE(Hochladen(3, 0x3DEF, 0, &wert));
    // 0x4000 and 0x2FFF, just outside 0x3000–0x3FFF, are refused.
    EXPECT_FALSE(Schreiben(3, 0x4000, 0, 1));
    EXPECT_FALSE(Schreiben(3, 0x2FFF, 0, 1));
}

// The orbiDYN's power stage (status 0x3002 bit 0) is on only while the enable
// byte says so and no fault stands: a fault and a restart of the application
// switch it off, whichever way (RPDO1 or a download) the bytes were written.
TEST_F(Geraete, OrbiDynSwitchesItsPowerStageOffOnAFaultAndARestart) {
    auto antrieb = std::make_unique<SimOrbiDyn>(3);
    // The raw pointer is kept so the test can raise a fault after the vector has taken ownership.
    SimOrbiDyn* d = antrieb.get();
    geraete.push_back(std::move(antrieb));
    Sleep(300);
    auto status = [this] {
        // The preset 0xFFFF makes a failed upload read as 0x03, which matches no expected state.
        uint32_t wert = 0xFFFF;
        EXPECT_TRUE(Hochladen(3, 0x3002, 0, &wert));
        return wert & 0x03;  // bit 0 enabled, bit 1 fault
    };
    auto befehl = [this](uint8_t kommando, uint8_t freigabe) {
        // Each command writes 0x3000 first and the enable byte 0x3004 second.
        EXPECT_TRUE(Schreiben(3, 0x3000, 0, kommando));
        EXPECT_TRUE(Schreiben(3, 0x3004, 0, freigabe));
    };
    befehl(0, 1);
    EXPECT_EQ(status(), 0x01u);
    d->FehlerAusloesen(-4000);
    EXPECT_EQ(status(), 0x02u);
    befehl(0, 1);  // no enable while the fault stands
    EXPECT_EQ(status(), 0x02u);
    befehl(1, 0);  // fault reset
    EXPECT_EQ(status(), 0x00u);
    befehl(0, 1);
    EXPECT_EQ(status(), 0x01u);
    Nmt(0x81, 3);  // reset node
    // Nmt already waits 2 ms; the extra 400 ms cover the device's restart before the status is
    // read.
    Sleep(400);
    EXPECT_EQ(status(), 0x00u);
    befehl(0, 1);
    EXPECT_EQ(status(), 0x01u);
    befehl(0, 0);
    EXPECT_EQ(status(), 0x00u);
}

TEST_F(Geraete, BusFromADescription) {
    std::string fehler;
    // Space, comma and semicolon all separate entries. Of the ten entries, the unknown type, ID 0
    // and the non-numeric ID are reported in fehler and skipped, leaving seven. The bus owns these
    // devices until the test body returns.
    auto bus = SimBusBestuecken("epos:1 sk4080c1/24:2, kinotar/8204:3;bk5120:17 pnoz dtm425:0x21 "
                                "gibtsnicht:4 epos:0 epos:x rq3/RQ3-24:9",
                                &fehler);
    ASSERT_EQ(bus.size(), 7u);
    EXPECT_EQ(bus[0]->KnotenId(), 1);
    EXPECT_EQ(bus[1]->KnotenId(), 2);
    // pnoz without an ID takes 53, and 0x21 is read as hexadecimal, giving 33.
    EXPECT_EQ(bus[4]->KnotenId(), 53);
    EXPECT_EQ(bus[5]->KnotenId(), 0x21);
    EXPECT_EQ(bus[6]->KnotenId(), 9);
    EXPECT_NE(fehler.find("gibtsnicht:4"), std::string::npos);
    EXPECT_NE(fehler.find("epos:0"), std::string::npos);
    EXPECT_NE(fehler.find("epos:x"), std::string::npos);
    Sleep(300);
    EXPECT_EQ(Text(2, 0x1008), "SK4080C1/24");
    EXPECT_EQ(Text(3, 0x1008), "kinoTAR S2");
    uint32_t wert = 0;
    ASSERT_TRUE(Hochladen(3, 0x1018, 2, &wert));
    // The number after the slash in kinotar/8204 shows up as 0x1018:2.
    EXPECT_EQ(wert, 8204u);
    EXPECT_EQ(Text(9, 0x1008), "RQ3-24");
    EXPECT_EQ(Text(53, 0x1008), "PNOZ m ES CANopen");
}

}  // namespace
