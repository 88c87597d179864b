// The PC tool's CAN channel services (class 9 subcommands 56 to 69) over a
// real loopback connection with the protocol client: NMT, SDO read and
// write, RPDO send against a simulated CANopen slave on CAN-ID 50 on the
// simulated bus, the displays compared with golden texts, and the
// device-profile report through the operating-mode pass.
#include <gtest/gtest.h>

#include <cstring>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "can/driver.h"
#include "can/node_record.h"
#include "can/routing.h"
#include "can/transmit.h"
#include "can/user_channels.h"
#include "core/config.h"
#include "core/console.h"
#include "core/errors.h"
#include "core/main_window.h"
#include "platform/can_chip.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "runtime/cycle.h"
#include "runtime/operating_mode.h"
#include "service/pc_client.h"
#include "service/pc_protocol.h"
#include "service/pc_server.h"
#include "service/pc_server_thread.h"
#include "sim/can_bus.h"
#include "sim/can_test_hilfen.h"
#include "sim/canopen_slave.h"
#include "support/sim_wait.h"

namespace {

using namespace pcclient;

void KanalTakt() { ZyklusDurchlauf(); }

// The telegram fields of a class 9 request with a text from byte 10 on.
std::string IndexText(uint32_t index, const std::string& text) { return Nibbles(index, 4) + STX + text; }
// Nibble pairs of bytes.
std::string Paare(std::initializer_list<uint8_t> bytes) {
    std::string s;
    for (uint8_t b : bytes) s += Nibbles(b, 2);
    return s;
}

class PcKanalDienste : public ::testing::Test {
protected:
    void SetUp() override {
        alteBetriebsart = Betriebsart.load();
        Speichere(Systemkonfiguration.lAnzahlAchsen, 0u);
        Speichere(Systemkonfiguration.bSyncFreigabe, 0);
        SimBus().Zuruecksetzen();
        Can82527TransportSetzen(SimCanBusTransport());
        Can82527Reset();
        Speichermedium = 0;
        ASSERT_EQ(CanMasterStarten(), 0);
        Speichere(Systemkonfiguration.bCanProzessdaten, 0);
        CanKanaeleInitialisieren();
        FehlerZustandLoeschen();
        pruefer = std::make_unique<cantest::Pruefer>();
        slave50 = Slave(50, 0x00020192);  // profile 402, servo drive
        slave50->ObjektAnlegen(0x6041, 0, Zugriff::NurLesen, 2, 0x0237);
        slave50->ObjektAnlegen(0x2001, 1, Zugriff::LesenSchreiben, 1, 0);
        slave50->ObjektAnlegen(0x607A, 0, Zugriff::LesenSchreiben, 4, 0);
        Betriebsart = 1;
        // The system console shows a page of basic mode.
        alteSeite = BedienkonsoleData[BEDIENKONSOLE_SYSTEM].wAbbildBildNummer;
        BedienkonsoleData[BEDIENKONSOLE_SYSTEM].wAbbildBildNummer = 4;
        InitZyklusZaehler();
        SimulationStarten(KanalTakt);
        Sleep(5);
        pruefer->empfangen.clear();

        ASSERT_TRUE(PcServerMitWerkzeugStarten(server, client, 7000)) << "no server or no connection";
    }

    void TearDown() override {
        client.reset();
        server.Stoppen();
        SimulationBeenden();
        pruefer.reset();
        slaves.clear();
        CanKanaeleInitialisieren();
        CanTreiberZuruecksetzen();
        SimBus().Zuruecksetzen();
        Can82527Reset();
        CanRoutingTabelleInitialisieren();
        CanKnotenDatenInitialisieren();
        InitZyklusZaehler();
        FehlerZustandLoeschen();
        bGeraeteProfilAnforderung = 0;
        Betriebsart = alteBetriebsart;
        BedienkonsoleData[BEDIENKONSOLE_SYSTEM].wAbbildBildNummer = alteSeite;
    }

    CanOpenSlave* Slave(uint8_t id, uint32_t geraeteTyp) {
        auto s = std::make_unique<CanOpenSlave>(id);
        s->IdentitaetSetzen(geraeteTyp, "KANAL", 0, 0);
        s->BootVerzoegerungSetzen(0);
        s->Einschalten();
        slaves.push_back(std::move(s));
        return slaves.back().get();
    }

    Antwort Frage(bool schreiben, int sub, const std::string& felder) {
        return client->Frage(Anfrage(schreiben, 9, sub, felder));
    }
    // A request whose work ends on the bus: the reply, then the bus runs.
    Antwort FrageUndLaufen(bool schreiben, int sub, const std::string& felder, int ms = 5) {
        Antwort a = Frage(schreiben, sub, felder);
        Sleep(static_cast<uint32_t>(ms));
        return a;
    }
    static std::vector<uint8_t> Daten(const CanTelegramm& t) {
        return std::vector<uint8_t>(t.daten, t.daten + t.laenge);
    }

    PcServerFaden server;
    std::unique_ptr<Client> client;
    std::unique_ptr<cantest::Pruefer> pruefer;
    std::vector<std::unique_ptr<CanOpenSlave>> slaves;
    CanOpenSlave* slave50 = nullptr;
    uint32_t alteBetriebsart = 0;
    uint16_t alteSeite = 0;
};

TEST_F(PcKanalDienste, NmtCommands) {
    const struct {
        int sub;
        uint8_t kommando;
    } faelle[] = {{62, 0x01}, {63, 0x02}, {64, 0x81}, {67, 0x80}, {68, 0x82}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.sub);
        pruefer->empfangen.clear();
        EXPECT_EQ(FrageUndLaufen(false, f.sub, IndexWert(50, 0)).roh, Quittung());
        const auto nmt = pruefer->Mit(0x000);
        ASSERT_EQ(nmt.size(), 1u);
        EXPECT_EQ(Daten(nmt[0].t), (std::vector<uint8_t>{f.kommando, 50}));
    }
    // The last was a reset communication: the slave boots again.
    EXPECT_EQ(slave50->Zustand(), NmtZustand::PreOperational);
    EXPECT_EQ(FrageUndLaufen(false, 62, IndexWert(50, 0)).roh, Quittung());
    EXPECT_EQ(slave50->Zustand(), NmtZustand::Operational);
}

TEST_F(PcKanalDienste, CanIdOutsideTheChannelsIsCode33) {
    for (int sub : {56, 57, 60, 61, 62, 64, 65, 68}) {
        SCOPED_TRACE(sub);
        EXPECT_EQ(Frage(false, sub, IndexWert(48, 0)).roh, CodeAntwort(33));
        EXPECT_EQ(Frage(false, sub, IndexWert(53, 0)).roh, CodeAntwort(33));
    }
    EXPECT_EQ(Frage(true, 66, IndexText(53, Paare({1, 1, 0}))).roh, CodeAntwort(33));
    Sleep(3);
    EXPECT_TRUE(pruefer->empfangen.empty());
}

TEST_F(PcKanalDienste, DirectionsRefusedWithCode20) {
    for (int sub : {56, 57, 58, 59, 60, 61}) EXPECT_EQ(Frage(true, sub, IndexWert(50, 0)).roh, CodeAntwort(20));
    EXPECT_EQ(Frage(false, 66, IndexWert(50, 0)).roh, CodeAntwort(20));
    EXPECT_EQ(Frage(true, 69, IndexWert(50, 0)).roh, CodeAntwort(20));
}

// An SDO read of 0x6041:0 (field: subindex, index high, index low) and the
// display of request and answer.
TEST_F(PcKanalDienste, SdoReadAndItsDisplay) {
    EXPECT_EQ(FrageUndLaufen(false, 65, IndexWert(50, 0x416000)).roh, Quittung());
    const auto anfrage = pruefer->Mit(0x632);
    ASSERT_EQ(anfrage.size(), 1u);
    EXPECT_EQ(Daten(anfrage[0].t), (std::vector<uint8_t>{0x40, 0x41, 0x60, 0, 0, 0, 0, 0}));
    ASSERT_EQ(CanKanalData[1].bSdoAntwortEmpfangen.load(), 1);
    const Antwort a = Frage(false, 56, IndexWert(50, 0));
    EXPECT_EQ(a.roh, TextAntwort(" 40  41  60  00 (00)(00)(00)(00)\n"
                                 " 4B  41  60  00  37  02  00  00 \n"
                                 "\n\n"));
}

// The upload request of 0x1000:0 as the displays show it, and an abort explained.
TEST_F(PcKanalDienste, AbortExplainedInTheDisplay) {
    slave50->SdoAbortSetzen(0x1000, 0, 0x06020000);
    EXPECT_EQ(FrageUndLaufen(false, 65, IndexWert(50, 0x001000)).roh, Quittung());
    const Antwort a = Frage(false, 56, IndexWert(50, 0));
    EXPECT_EQ(a.roh, TextAntwort(" 40  00  10  00 (00)(00)(00)(00)\n"
                                 " 80  00  10  00  00  00  02  06 \n"
                                 "  06 : Access Error\n"
                                 "  02 : Object non exist\n"
                                 "0000 : no precis details"));
}

// A write: field = size, index low, index high, subindex; the value goes out
// most significant byte first.
TEST_F(PcKanalDienste, SdoWrite) {
    const std::string felder = IndexWert(50, 0x01200101) + Nibbles(0x55000000, 8);
    EXPECT_EQ(FrageUndLaufen(true, 65, felder).roh, Quittung());
    const auto anfrage = pruefer->Mit(0x632);
    ASSERT_EQ(anfrage.size(), 1u);
    EXPECT_EQ(Daten(anfrage[0].t), (std::vector<uint8_t>{0x2F, 0x01, 0x20, 0x01, 0x55, 0, 0, 0}));
    EXPECT_EQ(slave50->Wert(0x2001, 1), 0x55u);
    EXPECT_EQ(FrageUndLaufen(true, 65, IndexWert(50, 0x00607A04) + Nibbles(0x18FCFFFF, 8)).roh, Quittung());
    EXPECT_EQ(slave50->WertMitVorzeichen(0x607A, 0), -1000);
}

TEST_F(PcKanalDienste, BusyObject7IsCode21) {
    // Nobody takes the frame while the controller sends alone: it stays pending.
    ASSERT_EQ(CanSendeNmtKommando(51, 1), 0);
    EXPECT_EQ(Frage(false, 62, IndexWert(50, 0)).roh, CodeAntwort(21));
    EXPECT_EQ(Frage(false, 65, IndexWert(50, 0x001000)).roh, CodeAntwort(21));
    EXPECT_EQ(Frage(true, 66, IndexText(50, Paare({1, 1, 7}))).roh, CodeAntwort(21));
}

TEST_F(PcKanalDienste, RpdoSendAndThePdoDisplay) {
    EXPECT_EQ(FrageUndLaufen(true, 66, IndexText(50, Paare({2, 3, 0xA1, 0xB2, 0xC3}))).roh, Quittung());
    const auto rpdo = pruefer->Mit(0x332);
    ASSERT_EQ(rpdo.size(), 1u);
    EXPECT_EQ(Daten(rpdo[0].t), (std::vector<uint8_t>{0xA1, 0xB2, 0xC3}));
    pruefer->Senden(cantest::Telegramm(0x2B2, {9, 8, 7, 6, 5}));
    Sleep(3);
    EXPECT_EQ(Frage(false, 58, IndexWert(50, 0)).roh, TextAntwort(" A1  B2  C3 (00)(00)(00)(00)(00)\n"
                                                                  " 09  08  07  06  05 (00)(00)(00)"));
    // A pair never used: eight parenthesised 00 items on each line.
    EXPECT_EQ(Frage(false, 57, IndexWert(50, 0)).roh,
              TextAntwort("(00)(00)(00)(00)(00)(00)(00)(00)\n(00)(00)(00)(00)(00)(00)(00)(00)"));
    EXPECT_EQ(Frage(false, 60, IndexWert(52, 0)).roh,
              TextAntwort("(00)(00)(00)(00)(00)(00)(00)(00)\n(00)(00)(00)(00)(00)(00)(00)(00)"));
}

// The frame carries exactly the bytes the request gives, none of them too:
// length 0 is an empty frame (DLC 0).
TEST_F(PcKanalDienste, RpdoSendGoesOutWithTheRequestsLength) {
    const struct {
        std::string text;
        uint32_t cobId;
        std::vector<uint8_t> daten;
    } faelle[] = {
        {Paare({1, 0}), 0x232, {}},
        {Paare({4, 1, 0x5A}), 0x532, {0x5A}},
        {Paare({3, 8, 1, 2, 3, 4, 5, 6, 7, 8}), 0x432, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.text);
        pruefer->empfangen.clear();
        EXPECT_EQ(FrageUndLaufen(true, 66, IndexText(50, f.text)).roh, Quittung());
        const auto rpdo = pruefer->Mit(f.cobId);
        ASSERT_EQ(rpdo.size(), 1u);
        EXPECT_EQ(rpdo[0].t.laenge, f.daten.size());
        EXPECT_EQ(Daten(rpdo[0].t), f.daten);
    }
}

// PDO number, length or text outside their ranges: code 21, nothing sent.
TEST_F(PcKanalDienste, RpdoSendRefusals) {
    const std::string faelle[] = {
        Paare({0, 1, 1}), Paare({5, 1, 1}), Paare({1, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9}),
        Paare({1, 3, 1, 2}), Paare({1}), "",
    };
    for (const std::string& text : faelle) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Frage(true, 66, IndexText(50, text)).roh, CodeAntwort(21));
    }
    Sleep(3);
    EXPECT_TRUE(pruefer->empfangen.empty());
}

TEST_F(PcKanalDienste, EmergencyDisplay) {
    const uint8_t hersteller[5] = {0xA, 0xB, 0xC, 0xD, 0xE};
    slave50->EmcySenden(0x8130, 0x11, hersteller);
    Sleep(3);
    EXPECT_EQ(Frage(false, 61, IndexWert(50, 0)).roh,
              TextAntwort(" 30  81  11  0A  0B  0C  0D  0E \n 8130\n 11"));
}

// ---- device profile --------------------------------------------------------------------------------

class PcGeraeteProfil : public PcKanalDienste {
protected:
    // Sends subcommand 69 from another thread and runs operating-mode passes
    // until the reply has come.
    Antwort Profil(uint32_t canId) {
        auto antwort = std::async(std::launch::async, [&] { return Frage(false, 69, IndexWert(canId, 0)); });
        // The simulated clock runs until the reply is there (the request
        // reaches the server in real time).
        const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (antwort.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
               std::chrono::steady_clock::now() < ende) {
            if (bGeraeteProfilAnforderung.load() != 0) BetriebsartDurchlauf();
            Sleep(1);
        }
        return antwort.get();
    }
};

struct tProfilFall {
    uint32_t geraeteTyp;
    std::string text;
};

TEST_F(PcGeraeteProfil, ReportsOfTheProfiles) {
    const tProfilFall faelle[] = {
        {0x00040196, "Device Profile : 406 - Encoder\nincremental rotary encoder\n"},
        {0x000B0196, "Device Profile : 406 - Encoder\n"},
        {0x000A0196, "Device Profile : 406 - Encoder\nmulit-sensor encoder interface\n"},
        {0x00050191,
         "Device Profile : 401 - I/O-Modules\nDigital Input  : yes\nDigital Output : no\nAnalog Input   : yes\n"
         "Analog Output  : no\n"},
        {0x00820192, "Device Profile : 402 - Drives\nServo Drive\nI/O-Modul\n"},
        {0x00070193, "Device Profile : 403 - Human Machnie Interface (Bedienpult)\nsimple HMI\nintelligent HMI\n"
                     "very intelligent HMI\n"},
        {0x00000195, "Device Profile : 405 - Progammmable Device\n"},
        {0x00000194, "Device Profile : unkwon device type"},
    };
    CanOpenSlave* s51 = Slave(51, 0);
    Sleep(3);
    for (const tProfilFall& f : faelle) {
        SCOPED_TRACE(f.text);
        s51->WertSetzen(0x1000, 0, f.geraeteTyp);
        EXPECT_EQ(Profil(51).roh, TextAntwort(f.text));
        EXPECT_EQ(Betriebsart.load(), 1u);
    }
}

TEST_F(PcGeraeteProfil, FailuresAndRefusals) {
    EXPECT_EQ(Profil(48).roh, CodeAntwort(33));
    // The slave on 52 takes the request and never answers.
    Slave(52, 0x00000191)->SdoStummSetzen(true);
    Sleep(3);
    EXPECT_EQ(Profil(52).roh, TextAntwort("no answer of the device within 1 s"));
    slave50->SdoAbortSetzen(0x1000, 0, 0x06020000);
    EXPECT_EQ(Profil(50).roh, TextAntwort("SDO abort 06020000"));
    // Only in states 1 and 9.
    Betriebsart = 11;
    EXPECT_EQ(Frage(false, 69, IndexWert(50, 0)).roh, CodeAntwort(21));
    EXPECT_EQ(bGeraeteProfilAnforderung.load(), 0);
}

}  // namespace
