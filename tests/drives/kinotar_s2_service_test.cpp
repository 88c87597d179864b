// kinoTAR S2 service access over the PC protocol: the PC tool talks to the
// controller's server over a loopback socket with the protocol client while
// the simulated bus runs the kinoTAR S2 drive on node 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "axes/axis_services.h"
#include "axes/parameter_apply.h"
#include "drives/kinotar_s2_fixture.h"
#include "drives/servo/kinotar_s2_parameter.h"
#include "interpreter/system_operands.h"
#include "runtime/drive_parameter_wiring.h"
#include "service/pc_client.h"
#include "service/pc_protocol.h"
#include "service/pc_server.h"
#include "service/pc_server_thread.h"

namespace {

using pcclient::Nibbles;

class KinoTarS2Service : public KinoTarS2Test {
protected:
    void SetUp() override {
        KinoTarS2Test::SetUp();
        // The server's own wait for a reply runs in real time: generous, so a
        // slow machine still sees the simulated drive's answer.
        lPcAntwortWartezeitMs = 300000;
        lPcLeerlaufZeitMs = 300000;
        PcProtokollInitialisieren();
        ASSERT_TRUE(server.Starten(7)) << "the server found no port";
        ASSERT_TRUE(client.Verbinden(server.Port()));
        Hochfahren(Stufe::Initialisiert);
        ASSERT_EQ(kinoTARS2_LadeCommObjListe(atA[0]), 0);
    }
    void TearDown() override {
        client.Schliessen();
        server.Stoppen();
        lPcAntwortWartezeitMs = 20000;
        lPcLeerlaufZeitMs = 10000;
        atA[1].lAntriebstyp = 0;
        atMCSD[0].bPcSdoAuftrag = 0;
        // A whole-list transfer marks the parameter set as written.
        ParameterVergessen();
        KinoTarS2Test::TearDown();
    }

    // Sends a request and lets the simulated bus run until the reply is there.
    pcclient::Antwort Fragen(const std::string& anfrage, int ms = 30000) {
        EXPECT_TRUE(client.Senden(anfrage));
        for (int t = 0; t < ms; t += 2) {
            Sleep(2);
            pcclient::Antwort a = client.Lesen(0);
            if (a.empfangen) return a;
        }
        return {};
    }
    // Class 8: second index, index, STX, CommObj id (4), value (8). The list
    // entries take the axis from the second index, the names and the transfer
    // from the index.
    static std::string Klasse8(bool schreiben, int sub, uint32_t index2, uint32_t index, uint32_t id = 0,
                               uint32_t wert = 0) {
        return pcclient::Anfrage(schreiben, 8, sub,
                                 Nibbles(index2, 2) + Nibbles(index, 2) + pcclient::STX + Nibbles(id, 4) + Nibbles(wert, 8));
    }
    // Class 9 subcommand 101: axis, STX, object index, sub-index, size, value.
    static std::string SdoAnfrage(bool schreiben, uint32_t achse, uint16_t index, uint8_t sub, uint8_t groesse,
                                  uint32_t wert = 0) {
        return pcclient::Anfrage(schreiben, 9, 101,
                                 Nibbles(achse, 4) + pcclient::STX + Nibbles(index, 4) + Nibbles(sub, 2) +
                                     Nibbles(groesse, 2) + Nibbles(wert, 8));
    }
    static std::string Code(uint32_t code) { return pcclient::CodeAntwort(code); }
    static std::string Wert(uint32_t wert) { return pcclient::WertAntwort(wert); }

    PcServerFaden server;
    pcclient::Client client;
};

TEST_F(KinoTarS2Service, ListeneintragUndDiagnoseworte) {
    const CommObjEintrag* e = kinoTARS2_CommObjListe(atA[0]);
    const uint32_t id = e[300].id;
    const size_t geschrieben = antrieb->CommObjSchreibungen().size();
    // List index 300 is subcommand 17 (index + 256) with the request index 44.
    EXPECT_EQ(Fragen(Klasse8(true, 17, 1, 44, id, 0xCAFE)).roh, Wert(0xCAFE));
    EXPECT_EQ(e[300].wert, 0xCAFEu);
    EXPECT_EQ(SysOpS2ParameterZugriff(0), 300u);
    EXPECT_EQ(SysOpS2ParameterZugriff(1), id);
    EXPECT_EQ(SysOpS2ParameterZugriff(2), id);
    // The write changed the list only.
    EXPECT_EQ(antrieb->CommObjSchreibungen().size(), geschrieben);

    // Another id than the entry's: 58, the words tell both.
    EXPECT_EQ(Fragen(Klasse8(true, 17, 1, 44, id + 1, 1)).roh, Code(58));
    EXPECT_EQ(e[300].wert, 0xCAFEu);
    EXPECT_EQ(SysOpS2ParameterZugriff(0), 300u);
    EXPECT_EQ(SysOpS2ParameterZugriff(1), id + 1);
    EXPECT_EQ(SysOpS2ParameterZugriff(2), id);

    // A read goes to the drive (state 52) and replies its value.
    antrieb->CommObjSetzen(e[3].id, 0x4711);
    EXPECT_EQ(Fragen(Klasse8(false, 16, 1, 3, e[3].id)).roh, Wert(0x4711));
    EXPECT_EQ(e[3].wert, 0x4711u);

    // Index beyond the list (447 entries): 33.
    EXPECT_EQ(Fragen(Klasse8(false, 18, 1, 0xFF, 0)).roh, Code(33));
}

TEST_F(KinoTarS2Service, AchseUndTypWerdenGeprueft) {
    atA[1].lAntriebstyp = 16;
    struct Fall {
        const char* was;
        std::string anfrage;
        uint32_t code;
    };
    const Fall faelle[] = {
        {"axis 0", Klasse8(false, 16, 0, 1), 32},           {"axis 17", Klasse8(false, 16, 17, 1), 32},
        {"other type", Klasse8(false, 16, 2, 1), 47},       {"transfer axis 17", Klasse8(true, 252, 0, 17), 32},
        {"transfer other type", Klasse8(true, 252, 0, 2), 47}, {"name other type", Klasse8(false, 32, 0, 2), 47},
        {"sdo axis 0", SdoAnfrage(false, 0, 0x6510, 0x10, 2), 32}, {"sdo axis 17", SdoAnfrage(false, 17, 0x6510, 0x10, 2), 32},
        {"sdo other type", SdoAnfrage(false, 2, 0x6510, 0x10, 2), 20},
    };
    for (const Fall& f : faelle) EXPECT_EQ(Fragen(f.anfrage).roh, Code(f.code)) << f.was;
}

TEST_F(KinoTarS2Service, GanzeListeNurIn13Und33) {
    // Over the socket in 15: refused.
    Einschalten();
    EXPECT_EQ(Fragen(Klasse8(true, 252, 0, 1)).roh, Code(21));
    // Every node state by the service itself.
    tMCSD& k = atMCSD[0];
    for (int32_t z = 0; z < KINOTARS2_ANZAHL_ZUSTAENDE; ++z) {
        k.lAktionUndKommunikationStatus = z;
        const int32_t code = kinoTARS2_StarteParameterUebertragung(1);
        EXPECT_EQ(code, z == 13 || z == 33 ? 0 : 21) << z;
        k.bUebertrageAntriebsparameter = 0;
    }
    k.lAktionUndKommunikationStatus = 15;
}

TEST_F(KinoTarS2Service, GanzeListeUeberDenPc) {
    AchsData& a = atA[0];
    const CommObjEintrag* e = kinoTARS2_CommObjListe(a);
    for (uint32_t i = 0; i < a.lAnzahlCommObj; ++i) antrieb->CommObjSetzen(e[i].id, 0);
    EXPECT_EQ(Fragen(Klasse8(true, 252, 0, 1), 60000).roh, Wert(0));
    EXPECT_EQ(antrieb->AnzahlSichern(), 1u);
    EXPECT_EQ(Lade(Systemkonfiguration.bAntriebsParameterUebertragen[0]), 1);
    // A second request while one is open is refused.
    atMCSD[0].bHoleAntriebsparameter = 2;
    EXPECT_EQ(Fragen(Klasse8(false, 16, 1, 0, e[0].id)).roh, Code(21));
    atMCSD[0].bHoleAntriebsparameter = 0;
}

TEST_F(KinoTarS2Service, EinzelnerLesewertOhneAntwort) {
    const CommObjEintrag* e = kinoTARS2_CommObjListe(atA[0]);
    antrieb->CommObjSetzen(e[5].id, 1);
    antrieb->SdoKeineAntwortSetzen(0x2204, 0, true);
    EXPECT_EQ(Fragen(Klasse8(false, 16, 1, 5, e[5].id)).roh, Code(411));
    Weg([] { return Zustand() == 31; }, 100);
    EXPECT_EQ(Zustand(), 31);
    EXPECT_EQ(Fehlernummer.load(), 301);

    // A refused select: 401, state 32 and its error.
    FehlerZustandLoeschen();
    atA[0].bKVLMacheZuruecksetzenFreigabe = 1;
    Sleep(2);
    ASSERT_EQ(Zustand(), 13);
    EXPECT_EQ(Fragen(Klasse8(false, 16, 1, 6, e[6].id)).roh, Code(401));
    Weg([] { return Zustand() == 33; }, 100);
    EXPECT_EQ(Zustand(), 33);
}

TEST_F(KinoTarS2Service, WerkzeugSdo) {
    antrieb->WertSetzen(0x6510, 0x10, 0x1234);
    EXPECT_EQ(Fragen(SdoAnfrage(false, 1, 0x6510, 0x10, 2)).roh, Wert(0x00001234));
    EXPECT_EQ(Fragen(SdoAnfrage(false, 1, 0x6510, 0x10, 1)).roh, Wert(0x34));
    EXPECT_EQ(Fragen(SdoAnfrage(true, 1, 0x6510, 0x10, 2, 0x0BCD)).roh, Wert(0x0BCD));
    EXPECT_EQ(antrieb->Wert(0x6510, 0x10), 0x0BCDu);
    // A refused object: the abort's code; the node stays where it was.
    EXPECT_EQ(Fragen(SdoAnfrage(false, 1, 0x5FFF, 1, 4)).roh.substr(0, 5), Code(402).substr(0, 5));
    EXPECT_EQ(Zustand(), 13);
    EXPECT_EQ(atMCSD[0].bPcSdoAuftrag.load(), 0);
}

TEST_F(KinoTarS2Service, Stromwert) {
    Einschalten();
    AchsData& a = atA[0];
    antrieb->WertSetzen(0x6075, 0, 3000);
    AchseSetzeS2Wert(0, 50);
    EXPECT_EQ(AchseHoleS2Status(0), -1);
    const auto weg = Weg([&] { return AchseHoleS2Status(0) == 0; }, 3000);
    EXPECT_EQ(weg, (std::vector<int32_t>{15, 55, 15}));
    EXPECT_EQ(antrieb->Wert(0x2415, 2), 1500u);
    EXPECT_EQ(a.lMotorNennstrom.load(), 3000);
    EXPECT_EQ(a.lStromwert.load(), 1500);
}

}  // namespace
