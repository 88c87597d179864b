// The CAN I/O module machine and its configuration lists against the
// simulated bus couplers: the CAN master runs in simulation mode, one node
// cycle (receive dispatch, node passes, output flush) per simulated
// millisecond, and the couplers answer on the simulated bus.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "can/classification.h"
#include "can/configuration.h"
#include "can/driver.h"
#include "can/node_cycle.h"
#include "can/node_record.h"
#include "can/pdo.h"
#include "can/readiness.h"
#include "can/receive.h"
#include "can/routing.h"
#include "can/sdo.h"
#include "can/supervision.h"
#include "can/transmit.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "runtime/cycle.h"
#include "core/errors.h"
#include "runtime/operating_mode.h"
#include "core/process_image.h"
#include "interpreter/output_flush.h"
#include "runtime/startup.h"
#include "devices/devices.h"
#include "devices/parsers.h"
#include "platform/can_chip.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "sim/can_test_hilfen.h"
#include "sim/devices.h"
#include "support/sim_wait.h"
#include "bus_fixture.h"

namespace {

using bustest::Download;

std::vector<Download> ListeAlsDownloads(const tMCSD& k) {
    std::vector<Download> r;
    for (int32_t i = 0; i < k.lSDOListenAnzahl; ++i) {
        const tSDOListenEintrag& e = k.pSDOListe[i];
        r.push_back({e.wIndex, e.cSubIndex, e.lWert, e.cLaenge});
    }
    return r;
}

using CanIo = bustest::IoBusTest;

// ---- start-up of every module type ----------------------------------------------------------------

struct tTypFall {
    const char* name;
    int32_t typ;
    std::function<SimIoKoppler&(CanIo&, uint8_t)> erzeugen;
    size_t downloads;       // entries of the configuration list for 1 input and 1 output block
    uint16_t heartbeat;     // producer time the coupler ends with
    uint8_t rpdo1Laenge;
};

class CanIoTypen : public CanIo {
public:
    template <typename T>
    static std::function<SimIoKoppler&(CanIo&, uint8_t)> Mit() {
        return [](CanIo& t, uint8_t id) -> SimIoKoppler& { return t.Geraet<T>(id); };
    }
};

// Each module type runs from the master's requests to the running state with
// its own list: the coupler ends operational, with the list's heartbeat, its
// inputs on TPDO1 0x180 + id and its outputs on RPDO1 0x200 + id.
TEST_F(CanIoTypen, EveryModuleTypeRunsUpWithItsConfigurationList) {
    const std::vector<tTypFall> faelle = {
        {"BK5120", IO_TYP_BK5120, Mit<SimBk5120>(), 36, 401, 1},
        {"BK5150", IO_TYP_BK5150, Mit<SimBk5150>(), 36, 401, 1},
        {"IL2301", IO_TYP_IL2301, Mit<SimIl2301>(), 36, 401, 1},
        {"LC5100", IO_TYP_LC5100, Mit<SimLc5100>(), 28, 403, 1},
        {"MBM-C", IO_TYP_MURR_MBM_C, Mit<SimMurrMbm>(), 10, 400, 1},
        {"CPV", IO_TYP_FESTO_CPV, Mit<SimFestoCpv>(), 12, 412, 1},
        {"FB14", IO_TYP_FESTO_FB14, Mit<SimFestoFb14>(), 12, 410, 1},
        {"CTEU", IO_TYP_CTEU, Mit<SimFestoCteu>(), 16, 412, 1},
        {"IP1001", IO_TYP_IP1001, Mit<SimIp1001>(), 3, 400, 0},
    };
    uint8_t id = 17;
    for (const tTypFall& f : faelle) {
        SCOPED_TRACE(f.name);
        SimIoKoppler& koppler = f.erzeugen(*this, id);
        Hochfahren(id, f.typ);
        const tMCSD& k = K(id);
        EXPECT_EQ(k.wGeraeteProfilNummer, PROFIL_IO);
        EXPECT_EQ(k.bInitialisierungLaeuft.load(), 0);
        EXPECT_EQ(k.bStarteInitialisierung.load(), 0);
        EXPECT_EQ(k.bPruefeObSlaveDa.load(), 0);
        EXPECT_EQ(k.bStarteHoleSlaveDeviceType.load(), 0);
        EXPECT_EQ(k.wAnzahlDigitalEinBloecke, 1);
        EXPECT_EQ(k.wAnzahlDigitalAusBloecke, 1);
        EXPECT_EQ(Downloads(id).size(), f.downloads);
        EXPECT_EQ(koppler.Zustand(), NmtZustand::Operational);
        EXPECT_EQ(koppler.Wert(0x1017, 0), f.heartbeat);
        EXPECT_EQ(koppler.Wert(0x1800, 1) & 0x800007FFu, 0x180u + id);
        EXPECT_EQ(koppler.Wert(0x1A00, 1), 0x60000108u);
        EXPECT_EQ(koppler.Wert(0x1600, 1), 0x62000108u);
        EXPECT_EQ(k.cRpdoLaenge[0].load(), f.rpdo1Laenge);
        EXPECT_EQ(Fehlernummer.load(), 0);
        EXPECT_NE(k.lTime_CANIO_IST_INITIALISIERT.load(), 0u);
        ++id;
    }
}

// The Festo CPV on CAN-ID 18 with one input and one output block gets
// exactly this list, in this order, and nothing else is written to it.
TEST_F(CanIo, FestoCpvOnNode18ReceivesTheTwelveDownloadsInOrder) {
    SimFestoCpv& cpv = Geraet<SimFestoCpv>(18);
    Hochfahren(18, IO_TYP_FESTO_CPV);
    const std::vector<Download> erwartet = {
        {0x1800, 1, 0x80000000, 4}, {0x1A00, 0, 0, 1},     {0x1A00, 1, 0x60000108, 4}, {0x1A00, 0, 1, 1},
        {0x1800, 1, 0x192, 4},      {0x1400, 1, 0x80000000, 4}, {0x1600, 0, 0, 1}, {0x1600, 1, 0x62000108, 4},
        {0x1600, 0, 1, 1},          {0x1400, 1, 0x212, 4},  {0x1016, 1, 0x007E07D0, 4}, {0x1017, 0, 412, 2},
    };
    EXPECT_EQ(Downloads(18), erwartet);
    EXPECT_EQ(cpv.Wert(0x1016, 1), 0x007E07D0u);
    EXPECT_EQ(K(18).cRpdoLaenge[0].load(), 1);
    EXPECT_EQ(K(18).cRpdoLaenge[1].load(), 0);
}

// A BK5120 on node 17 with a full set of I/O: the coupler's PDO set after the
// configuration, and the process data both ways through the process image.
TEST_F(CanIo, Bk5120ProcessDataReachTheImageAndLeaveAsPdos) {
    SimIoBloecke b;
    b.digitalEin = 9;
    b.digitalAus = 2;
    b.analogEin = 2;
    b.analogAus = 1;
    SimBk5120& bk = Geraet<SimBk5120>(17, b);
    Hochfahren(17, IO_TYP_BK5120);
    // Nine input blocks: eight on TPDO1, the ninth alone on TPDO2.
    EXPECT_EQ(bk.Wert(0x1A00, 0), 8u);
    EXPECT_EQ(bk.Wert(0x1A01, 0), 1u);
    EXPECT_EQ(bk.Wert(0x1A01, 1), 0x60000908u);
    EXPECT_EQ(bk.Wert(0x1801, 1), 0x291u);
    EXPECT_EQ(bk.Wert(0x1802, 1) & 0x80000000u, 0x80000000u);  // TPDO3 stays off
    EXPECT_EQ(bk.Wert(0x1A04, 0), 2u);                         // analogue inputs on TPDO5
    EXPECT_EQ(bk.Wert(0x1804, 1), 0x1C1u);
    EXPECT_EQ(bk.Wert(0x1404, 1), 0x241u);                     // analogue outputs on RPDO5
    EXPECT_EQ(bk.Wert(0x6423, 0), 1u);
    EXPECT_EQ(K(17).cRpdoLaenge[0].load(), 2);

    // Inputs: TPDO1 into the node's first input bytes.
    bk.WertSetzen(0x6000, 1, 0xA5);
    bk.WertSetzen(0x6000, 2, 0x3C);
    ASSERT_TRUE(Bis([] { return Eingaenge[0].load() == 0x3CA5; }, 50)) << Eingaenge[0].load();

    // Analogue inputs come with the SYNC.
    bk.WertSetzen(0x6401, 1, 1234);
    CanSyncAnfordern();
    ASSERT_TRUE(Bis([] { return AnalogEingaenge[0].load() == 1234; }, 50));

    // Outputs: the node's output words leave as RPDO1 of length 2.
    Speichere(Systemkonfiguration.bCanProzessdaten, 1);
    const uint32_t wort = static_cast<uint32_t>(K(17).pRpdoDaten[0] - Ausgaenge);
    Ausgaenge[wort] = 0x815A;
    AusgangGeaendert[wort / 4] = 1;
    ASSERT_TRUE(Bis([&] { return bk.Wert(0x6200, 1) == 0x5A && bk.Wert(0x6200, 2) == 0x81; }, 50));
    const auto rpdo = pruefer->Mit(0x211);
    ASSERT_FALSE(rpdo.empty());
    EXPECT_EQ(rpdo.back().t.laenge, 2);
}

// Analogue channel kinds: CAN-ID 18 with three inputs marks channels 4..6
// as inputs and leaves channel 7; no outputs mark channels 4..7 with kind 0
// and leave the "outputs present" flag as it was.
TEST_F(CanIo, AnalogueChannelKindsFollowTheCountsOfNode18) {
    SimIoBloecke b;
    b.analogEin = 3;
    Geraet<SimBk5120>(18, b);
    tSystemkonfiguration& s = Systemkonfiguration;
    Speichere(s.lAnalogEingangArt[7], 77u);
    for (int c = 4; c <= 7; ++c) Speichere(s.lAnalogAusgangVorhanden[c], 5u);
    Hochfahren(18, IO_TYP_BK5120);
    EXPECT_EQ(Lade(s.bAnalogEingaengeVorhanden), 1);
    for (int c = 4; c <= 6; ++c) EXPECT_EQ(Lade(s.lAnalogEingangArt[c]), 2u) << c;
    EXPECT_EQ(Lade(s.lAnalogEingangArt[7]), 77u);
    EXPECT_EQ(Lade(s.lAnalogEingangArt[3]), 0u);
    for (int c = 4; c <= 7; ++c) EXPECT_EQ(Lade(s.lAnalogAusgangVorhanden[c]), 0u) << c;
    EXPECT_EQ(Lade(s.bAnalogAusgaengeVorhanden), 0);
}

// The MBM-C with two analogue inputs and no outputs: the type list, then its
// analogue input list (channels from the highest down), then start node.
TEST_F(CanIo, MurrModuleSendsItsAnalogueInputListBeforeTheStart) {
    SimIoBloecke b;
    b.analogEin = 2;
    Geraet<SimMurrMbm>(20, b);
    Hochfahren(20, IO_TYP_MURR_MBM_C);
    const std::vector<Download> d = Downloads(20);
    const std::vector<Download> analog = {
        {0x1801, 2, 1, 1}, {0x6421, 2, 4, 1}, {0x6426, 2, 1, 2}, {0x6421, 1, 4, 1}, {0x6426, 1, 1, 2}};
    ASSERT_GE(d.size(), analog.size());
    EXPECT_EQ(std::vector<Download>(d.end() - 5, d.end()), analog);
    // The start node command follows the last download.
    const auto nmt = pruefer->Mit(0x000);
    ASSERT_FALSE(nmt.empty());
    const auto letzterDownload = pruefer->Mit(0x614).back().ms;
    bool startDanach = false;
    for (const auto& e : nmt) {
        if (e.t.daten[0] == 0x01 && e.t.daten[1] == 20 && e.ms >= letzterDownload) startDanach = true;
    }
    EXPECT_TRUE(startDanach);
}

struct tAnalogFehler {
    const char* name;
    uint16_t index;
    uint8_t sub;
    bool abbruch;
    int32_t endZustand;
    int32_t fehler;
};

// A fault in the MBM-C's analogue lists ends the start: no answer with 301
// (state 29), an abort with the abort's error (state 31).
TEST_F(CanIo, FaultsInTheAnalogueListsEndTheStart) {
    const std::vector<tAnalogFehler> faelle = {
        {"input list, no answer", 0x6421, 1, false, CANIO_SDO_TIME_OUT_ERROR, 301},
        {"output list, no answer", 0x4411, 1, false, CANIO_SDO_TIME_OUT_ERROR, 301},
        {"input list, abort", 0x6426, 2, true, CANIO_SDO_KOMMUNIKATIONS_ERROR, 330},
    };
    uint8_t id = 17;
    for (const tAnalogFehler& f : faelle) {
        SCOPED_TRACE(f.name);
        FehlerZustandLoeschen();
        SimIoBloecke b;
        b.analogEin = 2;
        b.analogAus = 1;
        SimMurrMbm& mbm = Geraet<SimMurrMbm>(id, b);
        if (f.abbruch)
            mbm.SdoAbortSetzen(f.index, f.sub, SdoAbort::WERTEBEREICH, false, true);
        else
            mbm.SdoKeineAntwortSetzen(f.index, f.sub, true);
        Sleep(400);
        KnotenEinrichten(id, IO_TYP_MURR_MBM_C);
        ASSERT_TRUE(BisZustand(id, f.endZustand, 5000)) << K(id).lAktionUndKommunikationStatus.load();
        EXPECT_EQ(Fehlernummer.load(), f.fehler);
        EXPECT_EQ(lFehlerKnoten.load(), id);
        EXPECT_EQ(mbm.Zustand(), NmtZustand::PreOperational);  // never started
        ++id;
    }
}

// The IP1001 keeps its own mapping: three downloads, then the analogue and
// special counts and the RPDO1 length are cleared.
TEST_F(CanIo, Ip1001GetsNodeGuardingAndNoRpdoLength) {
    SimIoBloecke b;
    b.analogEin = 1;
    SimIp1001& ip = Geraet<SimIp1001>(21, b);
    Hochfahren(21, IO_TYP_IP1001);
    const std::vector<Download> erwartet = {{0x100D, 0, 5, 1}, {0x100C, 0, 500, 2}, {0x1801, 2, 0, 1}};
    EXPECT_EQ(Downloads(21), erwartet);
    EXPECT_EQ(ip.Wert(0x100C, 0), 500u);
    EXPECT_EQ(K(21).wAnzahlAdWandler, 0);
    EXPECT_EQ(K(21).cRpdoLaenge[0].load(), 0);
}

// ---- identification -------------------------------------------------------------------------------

TEST_F(CanIo, DeviceNamesExpeditedSegmentedAndCut) {
    const std::string lang(70, 'x');
    struct tFall {
        std::string name;
        std::string erwartet;
    };
    const std::vector<tFall> faelle = {
        {"FB14", "FB14"},
        {"CO2", "CO2"},
        {"Murrelektronik MBM-C CANopen", "Murrelektronik MBM-C CANopen"},
        {std::string(59, 'n'), std::string(59, 'n')},
        {lang, std::string(59, 'x')},
    };
    uint8_t id = 17;
    for (const tFall& f : faelle) {
        SCOPED_TRACE(f.name);
        auto& s = Geraet<CanOpenSlave>(id);
        s.IdentitaetSetzen(0x000F0191, f.name, 2, 0);
        s.BootVerzoegerungSetzen(0);
        s.Einschalten();
        Sleep(2);
        tMCSD& k = K(id);
        std::memset(k.acDeviceName, '#', sizeof k.acDeviceName);
        k.lType = IO_TYP_BK5120;
        CanSetzeRoutingIoModul(id);
        k.bStarteHoleSlaveDeviceType = 1;
        ASSERT_TRUE(Bis([&] { return k.bStarteHoleSlaveDeviceType.load() == 0; }, 200));
        EXPECT_EQ(std::string(k.acDeviceName), f.erwartet);
        EXPECT_EQ(k.wGeraeteProfilNummer, 401);
        EXPECT_EQ(k.cGeraeteProfilType, 0x0F);
        EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), CANIO_IST_IN_GRUNDSTELLUNG);
        ++id;
    }
}

// A slave whose name upload is aborted by the server after `segmente`
// segments (the abort answers the next segment request).
class NamensAbbruchSlave : public CanOpenSlave {
public:
    NamensAbbruchSlave(uint8_t id, int segmente) : CanOpenSlave(id), segmente_(segmente) {}

protected:
    bool BeimTelegramm(const CanTelegramm& t) override {
        if (t.remote || t.id != 0x600u + KnotenId() || t.laenge < 1 || (t.daten[0] & 0xE0) != 0x60) return false;
        if (gesendet_ < segmente_) {
            ++gesendet_;
            return false;
        }
        // Abort 0x08000000 for 0x1008:00; its bytes must never become text.
        const uint8_t abbruch[8] = {0x80, 0x08, 0x10, 0x00, 0x00, 0x00, 0x00, 0x08};
        TelegrammSenden(0x580u + KnotenId(), abbruch, 8);
        return true;
    }

private:
    int segmente_;
    int gesendet_ = 0;
};

// The segmented name read ended by the server's abort: the name keeps the
// characters of the segments before it, the abort's bytes are no text.
TEST_F(CanIo, ADeviceNameUploadEndedByAnAbortKeepsTheSegmentsBeforeIt) {
    struct tFall {
        int segmente;
        std::string erwartet;
    };
    const std::string name = "Murrelektronik MBM-C CANopen";
    const tFall faelle[] = {{0, ""}, {1, name.substr(0, 7)}, {3, name.substr(0, 21)}};
    uint8_t id = 17;
    for (const tFall& f : faelle) {
        SCOPED_TRACE(f.segmente);
        auto& s = Geraet<NamensAbbruchSlave>(id, f.segmente);
        s.IdentitaetSetzen(0x000F0191, name, 2, 0);
        s.BootVerzoegerungSetzen(0);
        s.Einschalten();
        Sleep(2);
        tMCSD& k = K(id);
        std::memset(k.acDeviceName, '#', sizeof k.acDeviceName);
        k.lType = IO_TYP_BK5120;
        CanSetzeRoutingIoModul(id);
        k.bStarteHoleSlaveDeviceType = 1;
        ASSERT_TRUE(Bis([&] { return k.bStarteHoleSlaveDeviceType.load() == 0; }, 200));
        EXPECT_EQ(std::string(k.acDeviceName), f.erwartet);
        EXPECT_EQ(k.wGeraeteProfilNummer, 401);
        EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), CANIO_IST_IN_GRUNDSTELLUNG);
        ++id;
    }
}

// A node of another profile is no I/O node: the presence check goes back to
// state 0 and, with its request still set, asks again and again.
TEST_F(CanIo, ANodeOfAnotherProfileIsCheckedAgain) {
    auto& s = Geraet<CanOpenSlave>(19);
    s.IdentitaetSetzen(0x00020192, "DRIVE", 2, 0);
    s.BootVerzoegerungSetzen(0);
    s.Einschalten();
    Sleep(2);
    tMCSD& k = K(19);
    k.lType = IO_TYP_BK5120;
    CanSetzeRoutingIoModul(19);
    k.bPruefeObSlaveDa = 1;
    Sleep(100);
    EXPECT_EQ(k.bPruefeObSlaveDa.load(), 1);
    EXPECT_NE(k.lAktionUndKommunikationStatus.load(), CANIO_ERKANNT);
    EXPECT_GT(Anzahl(0x613), 5u);  // asked again from each pass through state 0
    EXPECT_EQ(k.wGeraeteProfilNummer, 402);
}

// ---- faults ----------------------------------------------------------------------------------------

// A node that never answers: the presence check keeps asking, and the
// start-up wait gives up after its 20 s with 321 for the node.
TEST_F(CanIo, AMissingNodeFailsTheStartUpWaitWith321) {
    KnotenEinrichten(22, IO_TYP_BK5120);
    WarteBisCanIoModuleBereit();
    EXPECT_EQ(Fehlernummer.load(), FEHLER_NICHT_ALLE_KNOTEN_BEREIT);
    EXPECT_NE(std::string(Fehlermeldungstext).find("22"), std::string::npos) << Fehlermeldungstext;
    EXPECT_EQ(K(22).bPruefeObSlaveDa.load(), 1);
}

// With the module in place the start-up wait passes for a BK5120 on 17.
TEST_F(CanIo, StartUpWaitPassesForABk5120OnNode17) {
    Geraet<SimBk5120>(17);
    Sleep(400);
    KnotenEinrichten(17, IO_TYP_BK5120);
    WarteBisCanIoModuleBereit();
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_EQ(K(17).lAktionUndKommunikationStatus.load(), CANIO_IST_INITIALISIERT);
}

// The start-up wait runs in another thread than the node machine and passes
// as soon as none of the node's three request flags is set. Taking the
// initialisation request must never show all three clear: the wait would
// pass before the block counts are read, and the I/O configuration check
// would compare counts of 0. A watcher samples the flags as the wait does
// while the machine takes the request again and again.
TEST_F(CanIo, TakingTheInitialisationRequestNeverShowsTheNodeReady) {
    tMCSD& k = K(17);
    k.lType = IO_TYP_BK5120;
    // Odd while the machine takes a request set before: a sample counts when
    // it lies wholly within one such call.
    std::atomic<uint32_t> runde{0};
    std::atomic<bool> ende{false};
    std::atomic<int> bereitGesehen{0};
    std::thread beobachter([&] {
        while (!ende.load()) {
            const uint32_t vorher = runde.load();
            const bool bereit = k.bPruefeObSlaveDa.load() == 0 && k.bStarteInitialisierung.load() == 0 &&
                                k.bInitialisierungLaeuft.load() == 0;
            if (bereit && vorher % 2 == 1 && runde.load() == vorher) bereitGesehen.fetch_add(1);
        }
    });
    for (int i = 0; i < 200000 && bereitGesehen.load() == 0; ++i) {
        k.bStarteInitialisierung = 1;
        k.bInitialisierungLaeuft = 0;
        k.lAktionUndKommunikationStatus = CANIO_ERKANNT;
        runde.fetch_add(1);
        CANIO_Zustandsmaschine(k);
        runde.fetch_add(1);
        if (k.lAktionUndKommunikationStatus.load() != CANIO_GET_ANZAHL_INPUT_MODULE) {
            ADD_FAILURE() << "request not taken, state " << k.lAktionUndKommunikationStatus.load();
            break;
        }
    }
    ende = true;
    beobachter.join();
    EXPECT_EQ(bereitGesehen.load(), 0);
}

struct tListenFehler {
    const char* name;
    uint32_t abortCode;
    int32_t fehler;
};

// An aborted configuration entry raises the abort's error with the object
// and ends in state 31 with the node's requests cleared.
TEST_F(CanIo, AnAbortedListEntryEndsInState31WithTheAbortsError) {
    const std::vector<tListenFehler> faelle = {
        {"no object", SdoAbort::KEIN_OBJEKT, 312},
        {"no subindex", SdoAbort::KEIN_SUBINDEX, 313},
        {"other", SdoAbort::ALLGEMEIN, 368},
        {"unknown", 0x12345678, 302},
    };
    uint8_t id = 17;
    for (const tListenFehler& f : faelle) {
        SCOPED_TRACE(f.name);
        FehlerZustandLoeschen();
        SimBk5120& bk = Geraet<SimBk5120>(id);
        bk.SdoAbortSetzen(0x1A00, 1, f.abortCode, false, true);
        Sleep(400);
        KnotenEinrichten(id, IO_TYP_BK5120);
        ASSERT_TRUE(BisZustand(id, CANIO_SDO_KOMMUNIKATIONS_ERROR));
        EXPECT_EQ(Fehlernummer.load(), f.fehler);
        EXPECT_EQ(lFehlerKnoten.load(), id);
        EXPECT_EQ(K(id).bInitialisierungLaeuft.load(), 0);
        EXPECT_EQ(K(id).bStarteInitialisierung.load(), 0);
        EXPECT_EQ(K(id).acSendDataError[1], 0x00);  // the failed request kept for the dump
        EXPECT_EQ(K(id).acSendDataError[2], 0x1A);
        ++id;
    }
    EXPECT_NE(std::string(Fehlermeldungstext).find("1A00:01"), std::string::npos) << Fehlermeldungstext;
}

// A configuration entry that is never answered is sent again every 1000
// calls; the node stays in state 17 without an error.
TEST_F(CanIo, AnUnansweredListEntryIsRepeatedWithoutLimit) {
    SimBk5120& bk = Geraet<SimBk5120>(17);
    bk.SdoKeineAntwortSetzen(0x1017, 0, true);
    Sleep(400);
    KnotenEinrichten(17, IO_TYP_BK5120);
    ASSERT_TRUE(BisZustand(17, CANIO_SET_PDO_MAPPING));
    Sleep(3500);
    EXPECT_EQ(K(17).lAktionUndKommunikationStatus.load(), CANIO_SET_PDO_MAPPING);
    EXPECT_GE(K(17).lAnzahlWiederholenDaSdoPdoTimeout.load(), 3);
    size_t heartbeatWrites = 0;
    for (const Download& d : Downloads(17)) heartbeatWrites += d.index == 0x1017 ? 1 : 0;
    EXPECT_GE(heartbeatWrites, 4u);
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_EQ(K(17).bInitialisierungLaeuft.load(), 1);  // the start-up wait sees it still busy
}

// From an end state a new initialisation resets the node first; a node that
// does not come back after the reset ends with 310 after ten tries, and one
// that does runs up again.
TEST_F(CanIo, ReinitialisationFromAnEndStateResetsTheNode) {
    SimBk5120& bk = Geraet<SimBk5120>(17);
    bk.SdoAbortSetzen(0x1017, 0, SdoAbort::WERTEBEREICH, false, true);
    Sleep(400);
    KnotenEinrichten(17, IO_TYP_BK5120);
    ASSERT_TRUE(BisZustand(17, CANIO_SDO_KOMMUNIKATIONS_ERROR));
    EXPECT_EQ(Fehlernummer.load(), 330);

    // The coupler answers again: a new request resets it and brings it up.
    bk.SdoAbortSetzen(0x1017, 0, 0);
    FehlerZustandLoeschen();
    const size_t resetsVorher = Anzahl(0x000);
    K(17).bStarteInitialisierung = 1;
    ASSERT_TRUE(BisZustand(17, CANIO_IST_INITIALISIERT));
    bool reset = false;
    for (const auto& e : pruefer->Mit(0x000)) reset = reset || (e.t.daten[0] == 0x81 && e.t.daten[1] == 17);
    EXPECT_TRUE(reset);
    EXPECT_GT(Anzahl(0x000), resetsVorher);
    EXPECT_EQ(Fehlernummer.load(), 0);

    // Gone for good: the device type read after the reset fails ten times.
    bk.SdoAbortSetzen(0x1017, 0, SdoAbort::WERTEBEREICH, false, true);
    K(17).bStarteInitialisierung = 1;
    ASSERT_TRUE(BisZustand(17, CANIO_SDO_KOMMUNIKATIONS_ERROR));
    bk.Ausschalten();
    FehlerZustandLoeschen();
    K(17).bStarteInitialisierung = 1;
    ASSERT_TRUE(BisZustand(17, CANIO_KOMMUNIKATIONS_TIME_OUT_ERROR, 20000));
    EXPECT_EQ(Fehlernummer.load(), 310);
    EXPECT_EQ(lFehlerKnoten.load(), 17);
    EXPECT_NE(std::string(Fehlermeldungstext).find("4096:0"), std::string::npos) << Fehlermeldungstext;
    EXPECT_EQ(K(17).bInitialisierungLaeuft.load(), 0);
}

// An abort answer to the device-type read after the reset counts as a failed
// try: the machine does not hang in state 5.
TEST_F(CanIo, AbortsAfterTheResetCountAsFailedTries) {
    SimBk5120& bk = Geraet<SimBk5120>(17);
    Sleep(400);
    tMCSD& k = K(17);
    k.lType = IO_TYP_BK5120;
    CanSetzeRoutingIoModul(17);
    k.lAktionUndKommunikationStatus = CANIO_SDO_TIME_OUT_ERROR;
    bk.SdoAbortSetzen(0x1000, 0, SdoAbort::ALLGEMEIN, true, false);
    k.bStarteInitialisierung = 1;
    ASSERT_TRUE(BisZustand(17, CANIO_KOMMUNIKATIONS_TIME_OUT_ERROR, 3000));
    EXPECT_EQ(Fehlernummer.load(), 310);
    size_t lesen = 0;
    for (const auto& e : pruefer->Mit(0x611)) lesen += e.t.daten[0] == 0x40 ? 1 : 0;
    EXPECT_EQ(lesen, 10u);
}

// A block count that times out sends the node back to where the
// initialisation was asked for, still marked as initialising.
TEST_F(CanIo, ABlockCountTimeOutGoesBackAndStaysBusy) {
    SimBk5120& bk = Geraet<SimBk5120>(17);
    bk.SdoKeineAntwortSetzen(0x6200, 0, true);
    Sleep(400);
    KnotenEinrichten(17, IO_TYP_BK5120);
    ASSERT_TRUE(BisZustand(17, CANIO_GET_ANZAHL_OUTPUT_MODULE));
    ASSERT_TRUE(BisZustand(17, CANIO_ERKANNT, 1100));
    Sleep(50);
    EXPECT_EQ(K(17).lAktionUndKommunikationStatus.load(), CANIO_ERKANNT);
    EXPECT_EQ(K(17).bInitialisierungLaeuft.load(), 1);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

// ---- emergency ------------------------------------------------------------------------------------

// A fault EMCY of a running BK5120 is reported after 200 calls as 323 with the
// two data words read big-endian; the node ends in state 36.
TEST_F(CanIo, EmergencyOfARunningBk5120Raises323) {
    SimBk5120& bk = Geraet<SimBk5120>(17);
    Hochfahren(17, IO_TYP_BK5120);
    const uint8_t hersteller[5] = {0x11, 0x22, 0x33, 0x44, 0x55};
    bk.EmcySenden(0x3320, 0x81, hersteller);
    ASSERT_TRUE(BisZustand(17, CANIO_FEHLER_LEISTUNGSTEIL_ERKANNT_MELDEN, 20));
    Sleep(150);
    EXPECT_EQ(Fehlernummer.load(), 0);  // still within the delay
    ASSERT_TRUE(BisZustand(17, CANIO_FEHLER_LEISTUNGSTEIL, 100));
    EXPECT_EQ(Fehlernummer.load(), 323);
    EXPECT_EQ(lFehlerKnoten.load(), 17);
    EXPECT_EQ(K(17).wEmergencyErrorCode, 0x3320);
    EXPECT_EQ(K(17).cEmergencyErrorRegister, 0x81);
    EXPECT_EQ(K(17).lEmergencyDaten1, 0x20338111u);
    EXPECT_EQ(K(17).lEmergencyDaten2, 0x22334455u);
    EXPECT_STREQ(Fehlermeldungstext, "Emergency ID17 Error-Code 20338111-22334455");
}

struct tEmcyFall {
    const char* name;
    int32_t typ;
    int32_t zustand;
    uint16_t code;
    int32_t danach;
};

// Which EMCY frames change the state, by module type and node state; each
// frame is stored whatever happens.
TEST_F(CanIo, EmergencyFramesByTypeAndState) {
    const std::vector<tEmcyFall> faelle = {
        {"reset code", IO_TYP_BK5120, 22, 0x0000, 22},
        {"BK5120 running", IO_TYP_BK5120, 22, 0x3320, 34},
        {"BK5120 special terminals", IO_TYP_BK5120, 13, 0x2310, 34},
        {"BK5120 after start", IO_TYP_BK5120, 21, 0x2310, 34},
        {"BK5120 guard error", IO_TYP_BK5120, 25, 0x2310, 34},
        {"BK5120 configuring", IO_TYP_BK5120, 17, 0x2310, 17},
        {"CPV 3320 ignored", IO_TYP_FESTO_CPV, 22, 0x3320, 22},
        {"FB14 3320 ignored", IO_TYP_FESTO_FB14, 22, 0x3320, 22},
        {"CTEU 3320 ignored", IO_TYP_CTEU, 22, 0x3320, 22},
        {"CPV other code", IO_TYP_FESTO_CPV, 22, 0x2310, 34},
        {"CPV after start", IO_TYP_FESTO_CPV, 21, 0x2310, 21},
    };
    for (const tEmcyFall& f : faelle) {
        SCOPED_TRACE(f.name);
        tMCSD& k = atMCSD[20];
        k.lType = f.typ;
        k.lAktionUndKommunikationStatus = f.zustand;
        tCanEmpfangsTelegramm t{};
        t.acDaten[0] = static_cast<uint8_t>(f.code);
        t.acDaten[1] = static_cast<uint8_t>(f.code >> 8);
        t.acDaten[2] = 0x01;
        t.acDaten[7] = 0x99;
        t.cLaenge = 8;
        CANIO_EmergencyEmpfangen(20, &t);
        EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), f.danach);
        EXPECT_EQ(k.wEmergencyErrorCode, f.code);
        EXPECT_EQ(k.acEmergencyError[7], 0x99);
    }
    // A record index from outside the table is dropped.
    tCanEmpfangsTelegramm t{};
    CANIO_EmergencyEmpfangen(ANZAHL_KNOTEN, &t);
    CANIO_EmergencyEmpfangen(0xFFFFFFFFu, &t);
}

// ---- special terminals and counters ----------------------------------------------------------------

// A BK5120 with one or two counter terminals asks each for its type after the
// start (three frames per terminal) and then runs.
TEST_F(CanIo, SpecialTerminalTypesAreReadAfterTheStart) {
    struct tFall {
        uint16_t a;
        uint16_t b;
        size_t framesA;
        size_t framesB;
    };
    uint8_t id = 17;
    for (const tFall f : {tFall{5101, 0, 3, 0}, tFall{5101, 5111, 3, 3}}) {
        SCOPED_TRACE(f.b);
        SimBk5120& bk = Geraet<SimBk5120>(id);
        bk.SonderklemmenSetzen(f.a, f.b);
        Hochfahren(id, IO_TYP_BK5120);
        const tMCSD& k = K(id);
        EXPECT_EQ(k.wAnzahlSonderklemmen, f.b == 0 ? 1 : 2);
        EXPECT_EQ(k.wSonderklemme1Typ, f.a);
        EXPECT_EQ(k.wSonderklemme2Typ, f.b);
        EXPECT_EQ(Anzahl(0x300u + id + 48), f.framesA);
        EXPECT_EQ(Anzahl(0x400u + id + 48), f.framesB);
        EXPECT_EQ(bk.Wert(0x1A05, 1), 0x2C000130u);
        EXPECT_EQ(bk.Wert(0x1805, 1), 0x2B0u + id);
        EXPECT_EQ(bk.Wert(0x1405, 1), 0x330u + id);
        ++id;
    }
}

// A terminal that announces itself but never answers the type query ends
// the start with 310.
TEST_F(CanIo, ASilentSpecialTerminalEndsWith310) {
    SimBk5120& bk = Geraet<SimBk5120>(17);
    bk.SonderklemmenSetzen(5101);
    Sleep(400);
    SimBus().Verwerfen(0x341, 1000);
    KnotenEinrichten(17, IO_TYP_BK5120);
    ASSERT_TRUE(BisZustand(17, CANIO_KOMMUNIKATIONS_TIME_OUT_ERROR, 5000));
    EXPECT_EQ(Fehlernummer.load(), 310);
    EXPECT_EQ(lFehlerKnoten.load(), 17);
    EXPECT_EQ(K(17).bInitialisierungLaeuft.load(), 0);
}

// The counter terminals of a running BK5120: registered as counter channels
// 0 and 1, the counter-mode frames reach the terminal, and a preset sets the
// terminal's count and the counter record and reports done.
TEST_F(CanIo, CounterModeFramesAndPresetsReachTheTerminals) {
    SimBk5120& bk = Geraet<SimBk5120>(17);
    bk.SonderklemmenSetzen(5101, 5111);
    Hochfahren(17, IO_TYP_BK5120);
    ASSERT_EQ(CanIoKonfigurationPruefen(1), 0);
    tMCSD& k = K(17);
    ASSERT_EQ(k.lZaehler1Kanal, 0u);
    ASSERT_EQ(k.lZaehler2Kanal, 1u);

    // Mode lists of both terminals: six frames each, answered one by one.
    for (int t = 0; t < 2; ++t) {
        (t == 0 ? k.pZaehler1Abfrage : k.pZaehler2Abfrage) = CanZaehlerAbfrageTelegramme;
        (t == 0 ? k.lZaehler1AbfrageAnzahl : k.lZaehler2AbfrageAnzahl) = ANZAHL_ZAEHLER_ABFRAGE_TELEGRAMME;
        (t == 0 ? k.cZaehler1AbfrageAnfordern : k.cZaehler2AbfrageAnfordern) = 1;
    }
    const size_t vorherA = Anzahl(0x341);
    const size_t vorherB = Anzahl(0x441);
    ASSERT_TRUE(Bis([&] { return k.cZaehler1AbfrageAnfordern.load() == 0 && k.cZaehler2AbfrageAnfordern.load() == 0; },
                    200));
    ASSERT_TRUE(BisZustand(17, CANIO_IST_INITIALISIERT, 10));
    EXPECT_EQ(Anzahl(0x341) - vorherA, 6u);
    EXPECT_EQ(Anzahl(0x441) - vorherB, 6u);
    EXPECT_EQ(bk.KlemmenRegister(1, 31), 0x1235);  // the code word frame reached terminal A

    // Presets: A first, B after the machine is back in state 22.
    bk.ZaehlerstandSetzen(1, 7);
    bk.ZaehlerstandSetzen(2, 9);
    k.lZaehler1Vorgabe = 300;
    k.lZaehler2Vorgabe = 0x12345;  // the low 16 bits are sent
    atCntDaten[0].cAnforderung = 0;
    atCntDaten[1].cAnforderung = 0;
    k.bKlemmenRegisterLesen = 0;
    k.bZaehler2Rohdaten = 1;
    k.bZaehler1Rohdaten = 1;
    ASSERT_TRUE(Bis([] { return atCntDaten[0].cAnforderung.load() == 1; }, 500));
    EXPECT_EQ(atCntDaten[1].cAnforderung.load(), 0);
    ASSERT_TRUE(Bis([] { return atCntDaten[1].cAnforderung.load() == 1; }, 500));
    EXPECT_EQ(bk.Zaehlerstand(1), 300);
    EXPECT_EQ(bk.Zaehlerstand(2), 0x2345);
    EXPECT_EQ(atCntDaten[0].lZaehlerstand.load(), 300);
    EXPECT_EQ(k.bZaehler1Rohdaten.load(), 0);
    EXPECT_EQ(k.bZaehler2Rohdaten.load(), 0);
    EXPECT_TRUE(BisZustand(17, CANIO_IST_INITIALISIERT, 10));
    EXPECT_EQ(Fehlernummer.load(), 0);
}

// A preset the terminal never acknowledges ends with 310 after 1000 calls;
// a preset for a counter channel outside the table is dropped.
TEST_F(CanIo, AnUnacknowledgedPresetEndsWith310) {
    SimBk5120& bk = Geraet<SimBk5120>(17);
    bk.SonderklemmenSetzen(5101);
    Hochfahren(17, IO_TYP_BK5120);
    ASSERT_EQ(CanIoKonfigurationPruefen(1), 0);
    tMCSD& k = K(17);

    k.lZaehler1Kanal = 40;
    k.bZaehler1Rohdaten = 1;
    Sleep(5);
    EXPECT_EQ(k.bZaehler1Rohdaten.load(), 0);
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), CANIO_IST_INITIALISIERT);

    k.lZaehler1Kanal = 0;
    SimBus().Verwerfen(0x341, 100000);
    k.bZaehler1Rohdaten = 1;
    ASSERT_TRUE(BisZustand(17, CANIO_TxPDO2_SET_COUNTERA_WERT, 5));
    ASSERT_TRUE(BisZustand(17, CANIO_KOMMUNIKATIONS_TIME_OUT_ERROR, 1100));
    EXPECT_EQ(Fehlernummer.load(), 310);
    EXPECT_EQ(atCntDaten[0].cAnforderung.load(), 0);
}

// A counter-mode frame the terminal does not answer ends with 310 and
// drops the request.
TEST_F(CanIo, AnUnansweredCounterModeFrameEndsWith310) {
    SimBk5120& bk = Geraet<SimBk5120>(17);
    bk.SonderklemmenSetzen(5101);
    Hochfahren(17, IO_TYP_BK5120);
    tMCSD& k = K(17);
    SimBus().Verwerfen(0x341, 100000);
    k.pZaehler1Abfrage = CanZaehlerAbfrageTelegramme;
    k.lZaehler1AbfrageAnzahl = ANZAHL_ZAEHLER_ABFRAGE_TELEGRAMME;
    k.cZaehler1AbfrageAnfordern = 1;
    ASSERT_TRUE(BisZustand(17, CANIO_KOMMUNIKATIONS_TIME_OUT_ERROR, 200));
    EXPECT_EQ(Fehlernummer.load(), 310);
    EXPECT_EQ(k.cZaehler1AbfrageAnfordern.load(), 0);
    EXPECT_EQ(k.lZaehler1AbfrageGesendet, 1);
}

// ---- bus terminals -----------------------------------------------------------------------------------

// The bus-terminal count and register reads go into the N-registers; a
// register write sends the code word first and then the value, and reports
// done only after the second download.
TEST_F(CanIo, BusTerminalCountAndRegistersThroughObject4501) {
    SimBk5120& bk = Geraet<SimBk5120>(17);
    bk.BusklemmenSetzen(5);
    bk.BusklemmenRegisterSetzen(3, 1, 12, 0xBEEF);
    Hochfahren(17, IO_TYP_BK5120);
    tMCSD& k = K(17);

    k.lBusklemmenAnzahlNRegister = 100;
    k.bBusklemmenAnzahlGelesen = 0;
    k.bBusklemmenAnzahlLesen = 1;
    ASSERT_TRUE(Bis([&] { return k.bBusklemmenAnzahlGelesen.load() == 1; }, 100));
    EXPECT_EQ(NRegister[100], 5);

    k.wKlemmenNummer = 3;
    k.wKlemmenKanal = 1;
    k.wKlemmenRegisterNummer = 12;
    k.wKlemmenRegisterNRegister = 101;
    k.bKlemmenRegisterGelesen = 0;
    k.bKlemmenRegisterLesen = 1;
    ASSERT_TRUE(Bis([&] { return k.bKlemmenRegisterGelesen.load() == 1; }, 100));
    EXPECT_EQ(NRegister[101], 0xBEEF);

    const size_t vorher = Downloads(17).size();
    k.wKlemmenRegisterNummer = 40;
    k.lKlemmenRegisterWert = 0x7FFF1234;  // the low 16 bits are sent
    k.bKlemmenRegisterGeschrieben = 0;
    k.bKlemmenRegisterSchreiben = 1;
    ASSERT_TRUE(Bis([&] { return k.bKlemmenRegisterGeschrieben.load() == 1; }, 100));
    EXPECT_EQ(bk.BusklemmenRegister(3, 1, 40), 0x1234);
    const std::vector<Download> d = Downloads(17);
    ASSERT_EQ(d.size(), vorher + 2);
    EXPECT_EQ(d[vorher], (Download{0x4501, 3, 0x811F1235u, 4}));
    EXPECT_EQ(d[vorher + 1], (Download{0x4501, 3, 0x81281234u, 4}));
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), CANIO_IST_INITIALISIERT);

    // An N-register number beyond the register file writes nothing.
    k.lBusklemmenAnzahlNRegister = ANZAHL_N_REGISTER;
    k.bBusklemmenAnzahlGelesen = 0;
    k.bBusklemmenAnzahlLesen = 1;
    ASSERT_TRUE(Bis([&] { return k.bBusklemmenAnzahlGelesen.load() == 1; }, 100));
    EXPECT_EQ(Fehlernummer.load(), 0);
}

struct tKlemmenFehler {
    const char* name;
    bool keineAntwort;
    int32_t endZustand;
    int32_t fehler;
};

// A bus-terminal access that is aborted or never answered raises its error.
TEST_F(CanIo, BusTerminalFaultsEndInTheirErrorStates) {
    const std::vector<tKlemmenFehler> faelle = {
        {"abort", false, CANIO_SDO_KOMMUNIKATIONS_ERROR, 313},
        {"no answer", true, CANIO_SDO_TIME_OUT_ERROR, 301},
    };
    uint8_t id = 17;
    for (const tKlemmenFehler& f : faelle) {
        SCOPED_TRACE(f.name);
        FehlerZustandLoeschen();
        SimBk5120& bk = Geraet<SimBk5120>(id);
        Hochfahren(id, IO_TYP_BK5120);
        // The coupler has no terminal 7: its sub-index is refused (0x06090011).
        if (f.keineAntwort) bk.SdoKeineAntwortSetzen(0x4501, 7, true);
        tMCSD& k = K(id);
        k.wKlemmenNummer = 7;
        k.bKlemmenRegisterLesen = 1;
        ASSERT_TRUE(BisZustand(id, f.endZustand, 1200));
        EXPECT_EQ(lFehlerKnoten.load(), id);
        EXPECT_EQ(k.bKlemmenRegisterGelesen.load(), 0);
        EXPECT_EQ(Fehlernummer.load(), f.fehler);
        EXPECT_NE(std::string(Fehlermeldungstext).find("4501:07"), std::string::npos) << Fehlermeldungstext;
        ++id;
    }
}

// ---- configuration lists (builders) -------------------------------------------------------------------

struct tBloecke {
    uint16_t ein = 0, aus = 0, ein16 = 0, aus16 = 0, ad = 0, da = 0, sonder = 0;
};

class CanIoListen : public ::testing::Test {
protected:
    void SetUp() override { std::memset(static_cast<void*>(&k), 0, sizeof k); }
    tMCSD& Knoten(int32_t typ, uint16_t id, tBloecke b) {
        k.lType = typ;
        k.wKnotenId = id;
        k.wAnzahlDigitalEinBloecke = b.ein;
        k.wAnzahlDigitalAusBloecke = b.aus;
        k.wAnzahl16BitEinBloecke = b.ein16;
        k.wAnzahl16BitAusBloecke = b.aus16;
        k.wAnzahlAdWandler = b.ad;
        k.wAnzahlDaWandler = b.da;
        k.wAnzahlSonderklemmen = b.sonder;
        for (auto& l : k.cRpdoLaenge) l = 0xEE;
        k.lSDOListenPosition = 7;
        k.lSDOSubStep = 3;
        return k;
    }
    std::vector<uint8_t> Laengen() const {
        return {k.cRpdoLaenge[0].load(), k.cRpdoLaenge[1].load(), k.cRpdoLaenge[2].load(), k.cRpdoLaenge[3].load()};
    }
    bool Enthaelt(const Download& d) const {
        for (const Download& e : ListeAlsDownloads(k))
            if (e == d) return true;
        return false;
    }
    static inline tMCSD k;
};

struct tAnzahlFall {
    int32_t typ;
    tBloecke b;
    int32_t anzahl;
};

// Entry counts of every list at both ends of the counts, clamped beyond what
// the PDOs hold; every list restarts the transfer and lies in the record.
TEST_F(CanIoListen, EntryCountsOfEveryListAtBothEnds) {
    const tBloecke voll{255, 255, 255, 255, 255, 255, 255};
    const std::vector<tAnzahlFall> faelle = {
        {IO_TYP_BK5120, {}, 30},          {IO_TYP_BK5120, voll, 136},  {IO_TYP_BK5150, {}, 30},
        {IO_TYP_IL2301, voll, 136},       {IO_TYP_LC5100, {}, 22},     {IO_TYP_LC5100, voll, 102},
        {IO_TYP_IP1001, voll, 3},         {IO_TYP_FESTO_CPV, {}, 2},   {IO_TYP_FESTO_CPV, voll, 116},
        {IO_TYP_MURR_MBM_C, {}, 0},       {IO_TYP_MURR_MBM_C, voll, 114}, {IO_TYP_CTEU, {}, 3},
        {IO_TYP_CTEU, voll, 123},         {IO_TYP_FESTO_FB14, {}, 2},  {IO_TYP_FESTO_FB14, voll, 96 - 6},
        {7, {}, 2},                        {99, {}, 2},
    };
    for (const tAnzahlFall& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.typ << " " << f.anzahl);
        CANIO_LadeKonfigurationsListe(Knoten(f.typ, 17, f.b));
        EXPECT_EQ(k.lSDOListenAnzahl, f.anzahl);
        EXPECT_EQ(k.pSDOListe, k.atSDOListe);
        EXPECT_EQ(k.lSDOListenPosition, 0);
        EXPECT_EQ(k.lSDOSubStep.load(), 0);
    }
    // The longest list of the others' style: 16-bit inputs up to four leave
    // TPDO4 to the analogue inputs.
    tBloecke b = voll;
    b.ein16 = 4;
    CANIO_LadePdoMappingListeSonstige(Knoten(IO_TYP_FESTO_FB14, 17, b));
    EXPECT_EQ(k.lSDOListenAnzahl, 96);
}

TEST_F(CanIoListen, Type1WithNothingSwitchesEverythingOff) {
    CANIO_LadePdoMappingListe(Knoten(IO_TYP_BK5120, 17, {}));
    const auto d = ListeAlsDownloads(k);
    ASSERT_EQ(d.size(), 30u);
    EXPECT_EQ(d[0], (Download{0x1800, 1, 0x80000000u, 4}));
    EXPECT_EQ(d[4], (Download{0x1A00, 0, 0, 1}));
    EXPECT_EQ(d[28], (Download{0x1016, 1, 0x007E07D0u, 4}));
    EXPECT_EQ(d[29], (Download{0x1017, 0, 401, 2}));
    EXPECT_EQ(Laengen(), (std::vector<uint8_t>{0, 0, 0, 0}));
    // All fourteen PDOs are switched off.
    for (uint16_t pdo : {0x1800, 0x1801, 0x1802, 0x1803, 0x1804, 0x1805, 0x1806, 0x1400, 0x1401, 0x1402, 0x1403,
                         0x1404, 0x1405, 0x1406}) {
        EXPECT_TRUE(Enthaelt({pdo, 1, 0x80000000u, 4})) << std::hex << pdo;
    }
}

TEST_F(CanIoListen, DigitalGroupsSplitAtEightBlocks) {
    tBloecke b;
    b.ein = 9;
    b.aus = 40;
    CANIO_LadePdoMappingListe(Knoten(IO_TYP_BK5120, 17, b));
    EXPECT_TRUE(Enthaelt({0x1A00, 8, 0x60000808u, 4}));
    EXPECT_TRUE(Enthaelt({0x1A00, 0, 8, 1}));
    EXPECT_TRUE(Enthaelt({0x1A01, 1, 0x60000908u, 4}));
    EXPECT_TRUE(Enthaelt({0x1A01, 0, 1, 1}));
    EXPECT_TRUE(Enthaelt({0x1801, 1, 0x291, 4}));
    EXPECT_FALSE(Enthaelt({0x1802, 1, 0x391, 4}));
    EXPECT_TRUE(Enthaelt({0x1603, 8, 0x62002008u, 4}));
    EXPECT_FALSE(Enthaelt({0x1603, 9, 0x62002108u, 4}));
    EXPECT_TRUE(Enthaelt({0x1403, 1, 0x511, 4}));
    EXPECT_EQ(Laengen(), (std::vector<uint8_t>{8, 8, 8, 8}));

    CANIO_LadePdoMappingListeSonstige(Knoten(IO_TYP_FESTO_FB14, 17, b));
    EXPECT_EQ(Laengen(), (std::vector<uint8_t>{8, 8, 0, 0}));
    EXPECT_FALSE(Enthaelt({0x1402, 1, 0x411, 4}));
}

TEST_F(CanIoListen, OtherTypesUseSixteenBitBlocksOnPdos3And4) {
    tBloecke b;
    b.ein16 = 6;
    b.ad = 2;
    b.aus16 = 5;
    CANIO_LadePdoMappingListeSonstige(Knoten(IO_TYP_FESTO_FB14, 20, b));
    EXPECT_TRUE(Enthaelt({0x1A03, 2, 0x61000610u, 4}));
    EXPECT_TRUE(Enthaelt({0x1803, 1, 0x494, 4}));
    EXPECT_FALSE(Enthaelt({0x1803, 1, 0x1C4, 4}));  // no analogue inputs on TPDO4
    EXPECT_FALSE(Enthaelt({0x6423, 0, 1, 1}));
    EXPECT_EQ(Laengen(), (std::vector<uint8_t>{0, 0, 8, 2}));
    EXPECT_TRUE(Enthaelt({0x1017, 0, 410, 2}));

    b.ein16 = 1;
    b.ad = 1;
    CANIO_LadePdoMappingListeSonstige(Knoten(IO_TYP_FESTO_FB14, 20, b));
    const auto d = ListeAlsDownloads(k);
    const std::vector<Download> analog = {{0x1803, 1, 0x80000000u, 4}, {0x1A03, 0, 0, 1}, {0x1A03, 1, 0x64010110u, 4},
                                          {0x1A03, 0, 1, 1},           {0x1803, 1, 0x1C4, 4}, {0x1803, 2, 1, 1},
                                          {0x6423, 0, 1, 1},           {0x6421, 1, 4, 1},     {0x6421, 2, 4, 1},
                                          {0x6426, 1, 1, 4},           {0x6426, 2, 1, 4}};
    auto it = std::search(d.begin(), d.end(), analog.begin(), analog.end());
    EXPECT_NE(it, d.end());
}

TEST_F(CanIoListen, Type13SetsAsynchronousTransmissionOnTheFirstTwoInputPdos) {
    tBloecke b;
    b.ein = 24;
    CANIO_LadePdoMappingListeTyp13(Knoten(IO_TYP_CTEU, 17, b));
    for (uint16_t komm : {0x1800, 0x1801}) {
        EXPECT_TRUE(Enthaelt({komm, 2, 255, 1})) << std::hex << komm;
        EXPECT_TRUE(Enthaelt({komm, 3, 0, 2}));
        EXPECT_TRUE(Enthaelt({komm, 5, 0, 2}));
    }
    EXPECT_FALSE(Enthaelt({0x1802, 2, 255, 1}));
    const auto d = ListeAlsDownloads(k);
    // The three entries follow TPDO1's switch-on.
    const std::vector<Download> folge = {{0x1800, 1, 0x191, 4}, {0x1800, 2, 255, 1}, {0x1800, 3, 0, 2}, {0x1800, 5, 0, 2}};
    EXPECT_NE(std::search(d.begin(), d.end(), folge.begin(), folge.end()), d.end());
    ASSERT_GE(d.size(), 3u);
    EXPECT_EQ(d[d.size() - 3], (Download{0x1005, 0, 0x7D, 4}));
}

TEST_F(CanIoListen, Type2AnalogueListsDoNotClamp) {
    struct tFall {
        uint16_t ad, da;
        size_t ein, aus;
    };
    for (const tFall f : {tFall{0, 0, 1, 0}, tFall{2, 1, 5, 1}, tFall{4, 4, 9, 4}, tFall{5, 5, 1, 0}}) {
        SCOPED_TRACE(f.ad);
        tBloecke b;
        b.ad = f.ad;
        b.da = f.da;
        CANIO_LadeAnalogEingangListe(Knoten(IO_TYP_MURR_MBM_C, 17, b));
        EXPECT_EQ(static_cast<size_t>(k.lSDOListenAnzahl), f.ein);
        EXPECT_EQ(Laengen(), (std::vector<uint8_t>{0xEE, 0xEE, 0xEE, 0xEE}));  // not touched
        CANIO_LadeAnalogAusgangListe(Knoten(IO_TYP_MURR_MBM_C, 17, b));
        EXPECT_EQ(static_cast<size_t>(k.lSDOListenAnzahl), f.aus);
        if (f.aus > 0) {
            EXPECT_EQ(ListeAlsDownloads(k).front(), (Download{0x4411, static_cast<uint8_t>(f.da), 32, 1}));
        }
    }
}

TEST(CanIoZustandsNamen, RowsCarryNumberAndName) {
    EXPECT_STREQ(CANIO_ZustandsNamen[0], "0 CANIO_IST_IN_GRUNDSTELLUNG");
    EXPECT_STREQ(CANIO_ZustandsNamen[22], "22 CANIO_IST_INITIALISIERT");
    EXPECT_STREQ(CANIO_ZustandsNamen[51], "51 CANIO_REGISTERWERT_SOLL_BESCHRIEBEN_WERDEN");
    for (int n = 0; n < CANIO_ANZAHL_ZUSTAENDE; ++n) {
        EXPECT_EQ(std::atoi(CANIO_ZustandsNamen[n]), n);
        EXPECT_EQ(CANIO_ZustandsNamen[n][CANIO_ZUSTANDS_NAMEN_LAENGE - 1], '\0');
    }
}

}  // namespace
