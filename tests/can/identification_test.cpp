// Node identification against simulated CANopen slaves: the identity objects
// in the node record, expedited texts with size bits, segmented texts and
// their 59-character limit, the drive software version, silent and aborting
// nodes, answers that come late or with the wrong toggle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "can/identification.h"
#include "can/node_cycle.h"
#include "can/node_record.h"
#include "node_test_bus.h"
#include "platform/platform.h"

using namespace knotentest;

namespace {

constexpr uint8_t ID = 17;  // an I/O record; the drive records run the same machine

// A slave that interferes with the segmented upload of 0x1008: at segment
// request number `nach` (0-based) it answers with an abort, with a segment of
// the wrong toggle, or not at all.
class SegmentStoerer : public CanOpenSlave {
public:
    enum class Art { Abbruch, FalscherToggle, Stumm };
    SegmentStoerer(uint8_t id, int nach, Art art) : CanOpenSlave(id), nach_(nach), art_(art) {}

protected:
    bool BeimTelegramm(const CanTelegramm& t) override {
        if (t.id != 0x600u + KnotenId() || (t.daten[0] & 0xE0) != 0x60) return false;
        if (t.daten[1] != 0x08 || t.daten[2] != 0x10) return false;
        if (segmente_++ != nach_) return false;
        uint8_t a[8] = {};
        switch (art_) {
            case Art::Abbruch:
                a[0] = 0x80;
                a[1] = 0x08;
                a[2] = 0x10;
                a[4] = 0x00;
                a[7] = 0x08;  // 0x08000000 general error
                TelegrammSenden(0x580u + KnotenId(), a, 8);
                break;
            case Art::FalscherToggle:
                a[0] = static_cast<uint8_t>(((t.daten[0] & 0x10) ^ 0x10) | 0x01);
                std::memcpy(a + 1, "WRONG!!", 7);
                TelegrammSenden(0x580u + KnotenId(), a, 8);
                break;
            case Art::Stumm:
                break;
        }
        return true;
    }

private:
    int nach_;
    Art art_;
    int segmente_ = 0;
};

class Identifikation : public KnotenBus {
protected:
    tMCSD& K() { return atMCSD[KnotenIndexVonId(ID)]; }

    // Starts the identification of the record and runs the node cycle until
    // the request flag is cleared (at most maxMs). Returns the simulated ms.
    uint64_t Identifizieren(int maxMs = 10000) {
        tMCSD& k = K();
        k.lType = KNOTEN_TYP_IDENTIFIZIEREN;
        k.bStarteHoleSlaveDeviceType = 1;
        const uint64_t start = SimulationsZeitMs();
        for (int i = 0; i < maxMs && k.bStarteHoleSlaveDeviceType.load() != 0; ++i) Sleep(1);
        return SimulationsZeitMs() - start;
    }

    // The initiate uploads seen on the bus, as "iiii:ss".
    std::vector<std::string> Uploads() const {
        std::vector<std::string> r;
        for (const Anfrage& a : Anfragen(ID)) {
            if (a.kommando != 0x40) continue;
            char text[16];
            std::snprintf(text, sizeof text, "%04X:%02X", a.index, a.sub);
            r.push_back(text);
        }
        return r;
    }
    int Segmentanfragen() const {
        int n = 0;
        for (const Anfrage& a : Anfragen(ID)) n += (a.kommando & 0xE0) == 0x60 ? 1 : 0;
        return n;
    }

    // A slave with a full identity and the drive software version objects.
    CanOpenSlave& VollerSlave(const char* name = "BK5150", const char* version = "V2.01") {
        CanOpenSlave& s = Slave(ID, 0x000F0191, name, 228, 8261, version);
        s.ObjektAnlegen(0x6510, 0xA9, Zugriff::NurLesen, 4, 0x00030006);
        s.ObjektAnlegen(0x6510, 0xAA, Zugriff::NurLesen, 4, 1);
        s.ObjektAnlegen(0x6510, 0xAD, Zugriff::NurLesen, 4, 0x00020005);
        return s;
    }
};

const std::vector<std::string> ALLE_UPLOADS = {"1000:00", "1008:00", "100A:00", "6510:A9",
                                               "6510:AA", "6510:AD", "1018:01", "1018:02"};

TEST_F(Identifikation, ReadsEveryIdentityObjectIntoTheRecord) {
    VollerSlave();
    tMCSD& k = K();
    k.lAktionUndKommunikationStatus = 0;
    Identifizieren();

    EXPECT_EQ(k.bStarteHoleSlaveDeviceType.load(), 0);
    EXPECT_EQ(k.wGeraeteProfilNummer, 401);
    EXPECT_EQ(k.cGeraeteProfilType, 0x0F);
    EXPECT_EQ(k.cGeraeteProfilZusatz, 0x00);
    EXPECT_STREQ(k.acDeviceName, "BK5150");
    EXPECT_STREQ(k.acManufacturerSoftwareVersion, "V2.01");
    // 0xA9 = 00 03 00 06: byte 6 (3) and byte 4 (6) in the high word; 0xAA
    // not 0: 0x8000; 0xAD = 00 02 00 05: byte 4 (5) and byte 6 (2).
    EXPECT_EQ(k.lSoftwareVersion, 0x03068205u);
    EXPECT_EQ(k.lVendorID, 228u);
    EXPECT_EQ(k.lProductcode, 8261u);
    EXPECT_EQ(Uploads(), ALLE_UPLOADS);
    // The machine is idle again and keeps the type.
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), IDENT_ZUSTAND_BEREIT);
    EXPECT_EQ(k.lSDOSubStep.load(), 0);
    EXPECT_EQ(k.lType.load(), KNOTEN_TYP_IDENTIFIZIEREN);
    // Nothing more is asked once it has finished.
    const size_t anzahl = Anfragen(ID).size();
    Sleep(50);
    EXPECT_EQ(Anfragen(ID).size(), anzahl);
}

TEST_F(Identifikation, ExpeditedNamesTakeTheirLengthFromTheSizeBits) {
    struct Fall {
        const char* name;
        bool vierBytes;  // the slave answers 0x43 with four bytes always
    };
    const Fall faelle[] = {{"CO2", false}, {"X", false}, {"AB", false}, {"EPOS", false}, {"CO3", true}};
    for (const Fall& f : faelle) {
        CanOpenSlave& s = Slave(ID, 0x000F0191, f.name, 1, 2, "1.0");
        s.FuellbyteSetzen(0xEE);
        s.UploadImmerVierBytesSetzen(f.vierBytes);
        std::memset(K().acDeviceName, 'Z', sizeof K().acDeviceName);
        Identifizieren();
        EXPECT_STREQ(K().acDeviceName, f.name);
        EXPECT_EQ(Segmentanfragen(), 0) << f.name;
        s.Ausschalten();
        pruefer->empfangen.clear();
    }
}

TEST_F(Identifikation, SegmentedNamesKeepAtMost56CharactersOfFullSegments) {
    const std::string alphabet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&()*+,-./:;<=>?@[]^_{}";
    for (size_t laenge : {5u, 7u, 8u, 49u, 53u, 56u, 57u, 59u, 70u}) {
        const std::string name = alphabet.substr(0, laenge);
        CanOpenSlave& s = Slave(ID, 0x000F0191, name.c_str(), 1, 2, "1.0");
        Identifizieren();
        EXPECT_EQ(std::string(K().acDeviceName), name.substr(0, std::min<size_t>(laenge, 56))) << laenge;
        // Every segment is asked for up to the last one.
        EXPECT_EQ(Segmentanfragen(), static_cast<int>((laenge + 6) / 7)) << laenge;
        // The identification went on with the version.
        EXPECT_STREQ(K().acManufacturerSoftwareVersion, "1.0");
        s.Ausschalten();
        pruefer->empfangen.clear();
    }
}

TEST_F(Identifikation, ASegmentedVersionIsFollowedByTheDriveVersionAnExpeditedOneIsNot) {
    VollerSlave("EPOS", "1.2");
    K().lSoftwareVersion = 0x12345678;
    Identifizieren();
    EXPECT_STREQ(K().acManufacturerSoftwareVersion, "1.2");
    EXPECT_EQ(K().lSoftwareVersion, 0x12345678u);
    EXPECT_EQ(Uploads(), (std::vector<std::string>{"1000:00", "1008:00", "100A:00", "1018:01", "1018:02"}));
    EXPECT_EQ(K().lVendorID, 228u);
}

TEST_F(Identifikation, ASilentNodeIsAbsentAfterThreeUploadsOfTheDeviceType) {
    tMCSD& k = K();
    k.wGeraeteProfilNummer = 401;
    k.cGeraeteProfilType = 5;
    k.cGeraeteProfilZusatz = 6;
    k.wAnzahlSonderklemmen = 3;
    std::strcpy(k.acDeviceName, "alt");
    const uint64_t dauer = Identifizieren();

    EXPECT_EQ(k.bStarteHoleSlaveDeviceType.load(), 0);
    EXPECT_EQ(Uploads(), (std::vector<std::string>{"1000:00", "1000:00", "1000:00"}));
    EXPECT_GE(dauer, 1500u);
    EXPECT_LE(dauer, 1510u);
    EXPECT_EQ(k.wGeraeteProfilNummer, 0);
    EXPECT_EQ(k.cGeraeteProfilType, 0);
    EXPECT_EQ(k.cGeraeteProfilZusatz, 0);
    EXPECT_EQ(k.wAnzahlSonderklemmen, 0);
    // The other objects were not read.
    EXPECT_STREQ(k.acDeviceName, "alt");
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), IDENT_ZUSTAND_BEREIT);
}

TEST_F(Identifikation, ADeviceThatAnswersOnlyTheRepeatIsIdentified) {
    CanOpenSlave& s = VollerSlave();
    s.SdoKeineAntwortSetzen(0x1000, 0, true);
    K().lType = KNOTEN_TYP_IDENTIFIZIEREN;
    K().bStarteHoleSlaveDeviceType = 1;
    Sleep(700);  // the first upload timed out, the repeat is waiting
    s.SdoKeineAntwortSetzen(0x1000, 0, false);
    Sleep(520);  // the second repeat is answered
    for (int i = 0; i < 2000 && K().bStarteHoleSlaveDeviceType.load() != 0; ++i) Sleep(1);
    EXPECT_EQ(K().wGeraeteProfilNummer, 401);
    EXPECT_STREQ(K().acDeviceName, "BK5150");
}

TEST_F(Identifikation, AnAbortOfTheDeviceTypeEndsAtOnce) {
    CanOpenSlave& s = VollerSlave();
    s.SdoAbortSetzen(0x1000, 0, SdoAbort::KEIN_OBJEKT);
    K().wGeraeteProfilNummer = 401;
    K().wAnzahlSonderklemmen = 3;
    std::strcpy(K().acDeviceName, "alt");
    const uint64_t dauer = Identifizieren();
    EXPECT_LT(dauer, 20u);
    EXPECT_EQ(K().wGeraeteProfilNummer, 0);
    EXPECT_EQ(K().wAnzahlSonderklemmen, 3);
    EXPECT_STREQ(K().acDeviceName, "alt");
    EXPECT_EQ(Uploads(), (std::vector<std::string>{"1000:00"}));
}

// Any other object that is not answered or aborted is emptied and the next
// object follows.
TEST_F(Identifikation, AnUnansweredOrAbortedObjectIsClearedAndTheNextFollows) {
    struct Fall {
        uint16_t index;
        uint8_t sub;
        bool stumm;  // else abort
        std::vector<std::string> uploads;
        const char* name;
        const char* version;
        uint32_t softwareVersion;
        uint32_t vendor;
        uint32_t produkt;
    };
    const Fall faelle[] = {
        {0x1008, 0, false, ALLE_UPLOADS, "", "V2.01", 0x03068205, 228, 8261},
        {0x1008, 0, true, ALLE_UPLOADS, "", "V2.01", 0x03068205, 228, 8261},
        {0x100A, 0, false, ALLE_UPLOADS, "BK5150", "", 0x03068205, 228, 8261},
        {0x100A, 0, true, ALLE_UPLOADS, "BK5150", "", 0x03068205, 228, 8261},
        {0x6510, 0xA9, false, {"1000:00", "1008:00", "100A:00", "6510:A9", "1018:01", "1018:02"}, "BK5150",
         "V2.01", 0, 228, 8261},
        {0x6510, 0xAA, false, ALLE_UPLOADS, "BK5150", "V2.01", 0x03060205, 228, 8261},
        {0x6510, 0xAA, true, {"1000:00", "1008:00", "100A:00", "6510:A9", "6510:AA", "1018:01", "1018:02"},
         "BK5150", "V2.01", 0x03060000, 228, 8261},
        {0x6510, 0xAD, false, ALLE_UPLOADS, "BK5150", "V2.01", 0x03068000, 228, 8261},
        {0x1018, 1, false, ALLE_UPLOADS, "BK5150", "V2.01", 0x03068205, 0, 8261},
        {0x1018, 1, true, ALLE_UPLOADS, "BK5150", "V2.01", 0x03068205, 0, 8261},
        {0x1018, 2, false, ALLE_UPLOADS, "BK5150", "V2.01", 0x03068205, 228, 0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::Message() << std::hex << f.index << ":" << int(f.sub)
                                        << (f.stumm ? " silent" : " abort"));
        CanOpenSlave& s = VollerSlave();
        if (f.stumm)
            s.SdoKeineAntwortSetzen(f.index, f.sub, true);
        else
            s.SdoAbortSetzen(f.index, f.sub, SdoAbort::KEIN_SUBINDEX);
        tMCSD& k = K();
        std::strcpy(k.acDeviceName, "alt");
        std::strcpy(k.acManufacturerSoftwareVersion, "alt");
        k.lSoftwareVersion = 0xFFFFFFFF;
        k.lVendorID = 0xFFFFFFFF;
        k.lProductcode = 0xFFFFFFFF;
        Identifizieren();
        EXPECT_EQ(k.bStarteHoleSlaveDeviceType.load(), 0);
        EXPECT_EQ(Uploads(), f.uploads);
        EXPECT_STREQ(k.acDeviceName, f.name);
        EXPECT_STREQ(k.acManufacturerSoftwareVersion, f.version);
        EXPECT_EQ(k.lSoftwareVersion, f.softwareVersion);
        EXPECT_EQ(k.lVendorID, f.vendor);
        EXPECT_EQ(k.lProductcode, f.produkt);
        s.Ausschalten();
        pruefer->empfangen.clear();
    }
}

TEST_F(Identifikation, AnAbortDuringTheSegmentedNameKeepsWhatArrivedAndGoesOn) {
    auto s = std::make_unique<SegmentStoerer>(ID, 1, SegmentStoerer::Art::Abbruch);
    s->IdentitaetSetzen(0x000F0191, "Murrelektronik MBM-C CANopen", 5, 6, 0, 0, "", "V1");
    s->BootVerzoegerungSetzen(0);
    SlaveHinzufuegen(std::move(s));
    Identifizieren();
    // The first segment's seven characters; none of the abort frame's bytes.
    EXPECT_STREQ(K().acDeviceName, "Murrele");
    EXPECT_STREQ(K().acManufacturerSoftwareVersion, "V1");
    EXPECT_EQ(K().lVendorID, 5u);
    EXPECT_EQ(K().lProductcode, 6u);
}

TEST_F(Identifikation, ASegmentWithTheWrongToggleEndsTheNameAndTheServerIsTold) {
    auto s = std::make_unique<SegmentStoerer>(ID, 1, SegmentStoerer::Art::FalscherToggle);
    s->IdentitaetSetzen(0x000F0191, "Murrelektronik MBM-C CANopen", 5, 6, 0, 0, "", "V1");
    s->BootVerzoegerungSetzen(0);
    SlaveHinzufuegen(std::move(s));
    Identifizieren();
    EXPECT_STREQ(K().acDeviceName, "Murrele");
    EXPECT_STREQ(K().acManufacturerSoftwareVersion, "V1");
    EXPECT_EQ(K().lVendorID, 5u);
    // The master aborted the transfer with "toggle bit not alternated".
    bool abbruch = false;
    for (const auto& e : pruefer->Mit(0x600u + ID)) {
        if (e.t.daten[0] == 0x80 && e.t.daten[4] == 0x00 && e.t.daten[5] == 0x00 && e.t.daten[6] == 0x03 &&
            e.t.daten[7] == 0x05)
            abbruch = true;
    }
    EXPECT_TRUE(abbruch);
}

TEST_F(Identifikation, ATimeOutInsideTheSegmentedNameEndsTheIdentification) {
    auto s = std::make_unique<SegmentStoerer>(ID, 1, SegmentStoerer::Art::Stumm);
    s->IdentitaetSetzen(0x000F0191, "Murrelektronik MBM-C CANopen", 5, 6, 0, 0, "", "V1");
    s->BootVerzoegerungSetzen(0);
    SlaveHinzufuegen(std::move(s));
    K().lVendorID = 77;
    const uint64_t dauer = Identifizieren();
    EXPECT_GE(dauer, 1000u);
    EXPECT_LE(dauer, 1020u);
    EXPECT_STREQ(K().acDeviceName, "");
    EXPECT_EQ(K().wGeraeteProfilNummer, 401);
    EXPECT_EQ(Uploads(), (std::vector<std::string>{"1000:00", "1008:00"}));
    EXPECT_EQ(K().lVendorID, 77u);
}

// The name's answer comes after its time-out, while later objects are being
// read: it must not be taken for theirs.
TEST_F(Identifikation, ALateAnswerIsNotTakenForALaterObject) {
    CanOpenSlave& s = VollerSlave("LATE", "V2.01");
    s.SdoAntwortVerzoegerungSetzen(0x1008, 0, 1020);
    // The version's answer comes later, so that the late name arrives while
    // the version is awaited.
    s.SdoAntwortVerzoegerungSetzen(0x100A, 0, 50);
    const uint32_t verworfenVorher = K().lAnzahlSdoAntwortenVerworfen.load();
    Identifizieren();
    EXPECT_STREQ(K().acDeviceName, "");
    EXPECT_STREQ(K().acManufacturerSoftwareVersion, "V2.01");
    EXPECT_EQ(K().lSoftwareVersion, 0x03068205u);
    EXPECT_EQ(K().lVendorID, 228u);
    EXPECT_EQ(K().lProductcode, 8261u);
    EXPECT_EQ(K().lAnzahlSdoAntwortenVerworfen.load(), verworfenVorher + 1);
}

TEST_F(Identifikation, NumbersSentWithSizeBitsIgnoreTheUnusedBytes) {
    CanOpenSlave& s = VollerSlave();
    s.FuellbyteSetzen(0xEE);
    s.ObjektAnlegen(0x1018, 1, Zugriff::NurLesen, 2, 0x1234);
    s.ObjektAnlegen(0x1018, 2, Zugriff::NurLesen, 1, 0x56);
    s.ObjektAnlegen(0x6510, 0xA9, Zugriff::NurLesen, 2, 0x0006);
    s.ObjektAnlegen(0x6510, 0xAD, Zugriff::NurLesen, 1, 0x05);
    Identifizieren();
    EXPECT_EQ(K().lVendorID, 0x1234u);
    EXPECT_EQ(K().lProductcode, 0x56u);
    EXPECT_EQ(K().lSoftwareVersion, 0x00068005u);
}

TEST_F(Identifikation, StartsOnlyOnRequestAndIdlesAForeignState) {
    VollerSlave();
    tMCSD& k = K();
    k.lType = KNOTEN_TYP_IDENTIFIZIEREN;
    k.bStarteHoleSlaveDeviceType = 0;
    Sleep(20);
    EXPECT_TRUE(Anfragen(ID).empty());

    // A state a module left behind is first set idle, then the request starts.
    k.lAktionUndKommunikationStatus = 17;
    k.lSDOSubStep = 5;
    k.bStarteHoleSlaveDeviceType = 1;
    EXPECT_EQ(CanSlaveIdentifizieren(k), 0);
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), IDENT_ZUSTAND_BEREIT);
    EXPECT_EQ(CanSlaveIdentifizieren(k), 0);
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), IDENT_ZUSTAND_IDENTIFIZIERT);
    EXPECT_EQ(k.lSDOSubStep.load(), IDENT_SCHRITT_1000_WARTEN);
    EXPECT_EQ(k.lAnzahlWiederholungen, IDENT_WIEDERHOLUNGEN_GERAETETYP);

    // A step outside the table starts over with the device type.
    k.lSDOSubStep = 20;
    CanSlaveIdentifizieren(k);
    EXPECT_EQ(k.lSDOSubStep.load(), IDENT_SCHRITT_1000_ANFRAGE);
    for (int i = 0; i < 3000 && k.bStarteHoleSlaveDeviceType.load() != 0; ++i) Sleep(1);
    EXPECT_STREQ(k.acDeviceName, "BK5150");
}

}  // namespace
