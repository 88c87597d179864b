// The panel's program page (unit 90) and the other doors to the program
// store, through the machine of the operating-mode tests: the automatic
// started and ended with the panel's keys, a PC tool on the PC protocol
// server, the program units 91 to 93 on the data server and the page on the
// system console's connection, while this thread runs the operating-mode
// thread's passes on the simulated clock (paced, so that a pass comes about
// every real millisecond). The page follows every change of the directory,
// whoever makes it, and a store in the place of a program never lists it
// twice.
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../service/pc_client.h"
#include "../service/pc_server_thread.h"
#include "core/config.h"
#include "core/console.h"
#include "devices/devices.h"
#include "interpreter/sequence_control.h"
#include "interpreter/slots.h"
#include "modes_fixture.h"
#include "platform/files.h"
#include "programs/program_files.h"
#include "programs/store.h"
#include "service/pc_protocol.h"

namespace {

using modbus_test::Bytes;

constexpr uint16_t REG_START = 3;
constexpr uint16_t REG_ENDE = 5;
// A program that counts in N1 every 10 ms.
constexpr const char* ZAEHLER = "$L\rN1:=N1+1\rT1\rJMP L\rEND\r";

class ProgrammSeiteTueren : public BetriebsartMaschine {
protected:
    void SetUp() override {
        BetriebsartMaschine::SetUp();
        if (HasFatalFailure()) return;
        std::strcpy(wcMetadatenPfad, "FlashDrv\\TORVEX\\PROGRAMMEMETADATEN\\");
        for (auto& p : ProgrammNamen) std::memset(p.acName, 0, sizeof p.acName);
        for (int i : {2, 3, 5, 6, 32}) Speichere(AllgParameter[i], 0);
        liste = Lade(AllgParameter[28]);
        Speichere(AllgParameter[28], 1);
        lPcAntwortWartezeitMs = 20000;
        PcProtokollInitialisieren();
        ASSERT_TRUE(server.Starten(7400)) << "the server found no port";
        // The Modbus servers keep the port base they were started with.
        setenv("TVX_PORT_BASE", std::to_string(modbus_test::PortBasis()).c_str(), 1);
    }
    void TearDown() override {
        DateiVorgangHakenSetzen(nullptr);
        server.Stoppen();
        if (AutomatikAktiv.load() != 0) Beenden();
        AutomatikAktiv = 0;
        for (auto& p : ProgrammNamen) std::memset(p.acName, 0, sizeof p.acName);
        VaduvProgrammBefehle.bLoeschAuftrag = 0;
        std::memset(VaduvProgrammBefehle.acGewaehltesProgramm, 0, sizeof VaduvProgrammBefehle.acGewaehltesProgramm);
        Speichere(AllgParameter[28], liste);
        InitZNXProgrammListe();
        BetriebsartMaschine::TearDown();
    }

    // Runs a tool on a thread of its own while this thread runs the passes.
    static void MitWerkzeug(const std::function<void()>& werkzeug) {
        std::atomic<bool> fertig{false};
        std::thread t([&] {
            werkzeug();
            fertig = true;
        });
        EchtRunden([&fertig] { return fertig.load(); }, 120000);
        t.join();
    }

    // Registers a program and writes its file, as a download does.
    static void Speichern(const char* name, const char* typ, const std::string& text) {
        ASSERT_EQ(Anmelden(name, typ, text), 0) << acKompilerFehlerText;
        ASSERT_EQ(SchreibeProgrammDatei(lAnzahlProgramme.load() - 1), 0);
    }
    std::string Datei(const std::string& name) const { return ordner + "/FlashDrv/TORVEX/PROGRAMME/" + name; }

    static void Starten() {
        TextFeldSetzen(ProgrammNamen[PN_AUTOMATIK].acName, sizeof ProgrammNamen[PN_AUTOMATIK].acName, "AUTO");
        ASSERT_NO_FATAL_FAILURE(Taste(REG_START));
        ASSERT_TRUE(Runden([] { return AutomatikAktiv.load() != 0 && Betriebsart.load() == 11; }, 10000))
            << "state " << Betriebsart.load() << " sequence error " << lAblaufFehlernummer.load();
    }
    static void Beenden() {
        ASSERT_NO_FATAL_FAILURE(Taste(REG_ENDE));
        ASSERT_TRUE(Runden([] { return AutomatikAktiv.load() == 0 && Betriebsart.load() == 1; }, 10000))
            << "state " << Betriebsart.load();
    }

    // The page as the system console reads it: the count (register 1) and the
    // names of its rows, blanks cut off (rows without a program left out).
    static std::vector<std::string> Seite() {
        size_t anzahl = 0;
        const std::vector<std::string> namen = Zeilen(&anzahl);
        EXPECT_EQ(namen.size(), anzahl);
        return namen;
    }
    // The names of the ten rows shown (rows without a program left out) and
    // the count.
    static std::vector<std::string> Zeilen(size_t* anzahl) {
        modbus_test::Client c(modbus_test::FreierKonsolenPort(), modbus_test::LOOPBACK);
        EXPECT_TRUE(c.Verbunden());
        const Bytes p = LeseDaten(c.Frage(modbus_test::Anfrage(90, 3, 1, 1)));
        EXPECT_EQ(p.size(), 2u);
        *anzahl = p.size() == 2 ? static_cast<size_t>(p[0] << 8 | p[1]) : 0;
        std::vector<std::string> namen;
        for (uint16_t k = 1; k <= 10; ++k) {
            const Bytes d = LeseDaten(c.Frage(modbus_test::Anfrage(90, 3, static_cast<uint16_t>(k * 1000), 11)));
            std::string z(d.begin(), d.end());
            z.erase(z.find_last_not_of(' ') + 1);
            if (z != "- ? -" && !z.empty()) namen.push_back(z);
        }
        return namen;
    }
    // An FC6 write of the page on the system console's connection.
    static void SeiteSetzen(uint16_t reg, uint16_t v) {
        modbus_test::Client c(modbus_test::FreierKonsolenPort(), modbus_test::LOOPBACK);
        const Bytes a = modbus_test::Anfrage(90, 6, reg, v);
        EXPECT_TRUE(SchreibAntwort(c.Frage(a), a)) << reg;
    }

    // The name and type fields of a unit 92/93 request.
    static Bytes Kennung(const std::string& name, const std::string& typ) {
        Bytes b(24, 0);
        std::memcpy(b.data(), name.data(), std::min<size_t>(name.size(), 20));
        std::memcpy(b.data() + 20, typ.data(), std::min<size_t>(typ.size(), 4));
        return b;
    }
    static Bytes Einheit92(const std::string& name, const std::string& typ, const std::string& text) {
        Bytes rest = Kennung(name, typ);
        rest.insert(rest.end(), text.begin(), text.end());
        return modbus_test::RohAnfrage(92, 16, rest);
    }
    // The directory as unit 91 lists it ("Name.Typ;" each).
    static std::string Einheit91() {
        const Bytes a = Daten(modbus_test::Anfrage(91, 3, 1, 1));
        return a.size() >= 9 ? std::string(a.begin() + 9, a.end()) : std::string("<no reply>");
    }

    static size_t Vorkommen(const std::string& text, const std::string& teil) {
        size_t n = 0;
        for (size_t p = text.find(teil); p != std::string::npos; p = text.find(teil, p + 1)) ++n;
        return n;
    }

    PcServerFaden server;
    int32_t liste = 0;
};

using Namen = std::vector<std::string>;

TEST_F(ProgrammSeiteTueren, ThePageFollowsEveryDoorAndDeletesTheProgramItShows) {
    ASSERT_NO_FATAL_FAILURE(Speichern("ZA", "ZNX", "END\r"));
    ASSERT_NO_FATAL_FAILURE(Speichern("AAA", "ZNC", "END\r"));
    ASSERT_NO_FATAL_FAILURE(Speichern("ZB", "ZNX", "END\r"));
    ASSERT_NO_FATAL_FAILURE(Speichern("AUTO", "ZNC", ZAEHLER));
    ASSERT_NO_FATAL_FAILURE(Starten());
    EXPECT_EQ(Seite(), (Namen{"ZA", "ZB"}));
    ASSERT_NO_FATAL_FAILURE(Beenden());

    // The PC tool deletes ZA and downloads ZC.
    std::string loeschung, anmeldung, download;
    MitWerkzeug([&] {
        pcclient::Client c(server.Port());
        EXPECT_TRUE(c.Verbunden());
        loeschung = c.Frage(pcclient::Anfrage(true, 1, 2, pcclient::DateiText("ZA.ZNX"))).roh;
        anmeldung = c.Frage(pcclient::Anfrage(true, 1, 0, pcclient::DateiText("ZC.ZNX"))).roh;
        c.Senden(pcclient::ProgrammStrom("END\r"));
        download = c.Lesen().roh;
    });
    ASSERT_EQ(loeschung, pcclient::Quittung());
    ASSERT_EQ(anmeldung, pcclient::Quittung());
    ASSERT_EQ(download, pcclient::Quittung());
    EchtRunden([] { return false; }, 30);
    EXPECT_EQ(Seite(), (Namen{"ZB", "ZC"}));

    // The program units' store and delete show at once, before any pass.
    ASSERT_TRUE(LeereAntwort(Daten(Einheit92("ZD", "ZNX", "\x02" "END\r\x03")), 16));
    EXPECT_EQ(Seite(), (Namen{"ZB", "ZC", "ZD"}));
    ASSERT_TRUE(LeereAntwort(Daten(modbus_test::RohAnfrage(93, 3, Kennung("ZC", ""))), 3));
    EXPECT_EQ(Seite(), (Namen{"ZB", "ZD"}));

    // Row 0 chosen (its name into STRING 1) and the page's delete: ZB goes.
    SeiteSetzen(7, 1);
    EXPECT_STREQ(StringVariablen[0], "ZB");
    SeiteSetzen(21, 1);
    ASSERT_TRUE(Runden([] { return VaduvProgrammBefehle.bLoeschAuftrag.load() == 0; }, 1000));
    EXPECT_LT(SucheProgrammIndex("ZB"), 0);
    EXPECT_FALSE(std::filesystem::exists(Datei("ZB.ZNX")));
    EXPECT_GE(SucheProgrammIndex("AAA"), 0);
    EXPECT_TRUE(std::filesystem::exists(Datei("AAA.ZNC")));
    EXPECT_EQ(Seite(), (Namen{"ZD"}));
}

// The page keeps its place, its marks and its search letters, on the panel
// and on a remote console, through changes that leave the list of ZNX
// programs as it shows it: a delete of a program stored before them moves
// their rows, a store in a program's own place gives it a new row. A change
// of the list itself starts the page over.
TEST_F(ProgrammSeiteTueren, ThePageKeepsItsPlaceWhileItsListStaysTheSame) {
    ASSERT_NO_FATAL_FAILURE(Speichern("AAA", "ZNC", "END\r"));
    Namen alle;
    for (int i = 10; i < 30; ++i) {
        const std::string name = "Z" + std::to_string(i);
        ASSERT_NO_FATAL_FAILURE(Speichern(name.c_str(), "ZNX", "END\r"));
        alle.push_back(name);
    }
    ASSERT_NO_FATAL_FAILURE(Speichern("AUTO", "ZNC", ZAEHLER));
    ASSERT_NO_FATAL_FAILURE(Starten());
    ASSERT_NO_FATAL_FAILURE(Beenden());
    const Namen ersteSeite(alle.begin(), alle.begin() + 10);
    const Namen zweiteSeite(alle.begin() + 10, alle.end());
    size_t anzahl = 0;
    ASSERT_EQ(Zeilen(&anzahl), ersteSeite);  // reads every row: all ten marked
    ASSERT_EQ(anzahl, 20u);

    // The letters "Z2" move the page to Z20, its second page.
    {
        modbus_test::Client c(modbus_test::FreierKonsolenPort(), modbus_test::LOOPBACK);
        Bytes a = modbus_test::Anfrage(90, 16, 11000, 1);
        a.insert(a.end(), {2, 'Z', '2'});
        modbus_test::LaengeSetzen(a);
        ASSERT_TRUE(SchreibAntwort(c.Frage(a), a));
    }
    ASSERT_EQ(VaduvProgrammListe.sErsteProgrammZeile.load(), 10);
    // A remote console on its second page, with its marks and letters.
    ZNXListenZustand.lZNXListeErsteZeile = 10;
    ZNXListenZustand.lZNXListeFensterZeilen = 10;
    for (int i = 0; i < 10; ++i) ZNXListenZustand.abZNXListeZeileGelesen[i] = 1;
    std::strcpy(ZNXListenZustand.acZNXListeSuchtext, "Z2");

    const auto PlatzGehalten = [&zweiteSeite] {
        EXPECT_EQ(VaduvProgrammListe.wProgrammAnzahl.load(), 20);
        EXPECT_EQ(VaduvProgrammListe.sErsteProgrammZeile.load(), 10);
        for (int i = 0; i < 10; ++i) EXPECT_NE(Lade(VaduvProgrammListe.abZeileGelesen[i]), 0) << "mark " << i;
        EXPECT_EQ(std::string(VaduvProgrammListe.acSuchBuchstaben, 2), "Z2");
        EXPECT_EQ(ZNXListenZustand.lZNXListeAnzahl.load(), 20u);
        EXPECT_EQ(ZNXListenZustand.lZNXListeErsteZeile.load(), 10u);
        EXPECT_EQ(ZNXListenZustand.lZNXListeFensterZeilen.load(), 10u);
        for (int i = 0; i < 10; ++i) EXPECT_NE(ZNXListenZustand.abZNXListeZeileGelesen[i], 0) << "mark " << i;
        EXPECT_STREQ(ZNXListenZustand.acZNXListeSuchtext, "Z2");
        size_t n = 0;
        EXPECT_EQ(Zeilen(&n), zweiteSeite);
    };

    // The PC tool deletes AAA, stored before the ZNX programs: their rows move.
    std::string loeschung;
    MitWerkzeug([&] {
        pcclient::Client c(server.Port());
        EXPECT_TRUE(c.Verbunden());
        loeschung = c.Frage(pcclient::Anfrage(true, 1, 2, pcclient::DateiText("AAA.ZNC"))).roh;
    });
    ASSERT_EQ(loeschung, pcclient::Quittung());
    ASSERT_LT(SucheProgrammIndex("AAA"), 0);
    EchtRunden([] { return false; }, 30);
    {
        SCOPED_TRACE("PC delete of a program stored first");
        PlatzGehalten();
    }

    // Unit 92 stores Z15 in its own place: a new row for the same name.
    ASSERT_TRUE(LeereAntwort(Daten(Einheit92("Z15", "ZNX", "\x02N1:=1\rEND\r\x03")), 16));
    EchtRunden([] { return false; }, 30);
    {
        SCOPED_TRACE("unit 92 store in a program's own place");
        PlatzGehalten();
    }

    // A delete of a ZNX program changes the list: the page starts over.
    ASSERT_TRUE(LeereAntwort(Daten(modbus_test::RohAnfrage(93, 3, Kennung("Z29", ""))), 3));
    EchtRunden([] { return false; }, 30);
    EXPECT_EQ(VaduvProgrammListe.wProgrammAnzahl.load(), 19);
    EXPECT_EQ(VaduvProgrammListe.sErsteProgrammZeile.load(), 0);
    EXPECT_EQ(Lade(VaduvProgrammListe.abZeileGelesen[0]), 0);
    EXPECT_EQ(VaduvProgrammListe.acSuchBuchstaben[0], 0);
    EXPECT_EQ(ZNXListenZustand.lZNXListeErsteZeile.load(), 0u);
    EXPECT_EQ(ZNXListenZustand.acZNXListeSuchtext[0], 0);
}

// While a unit 92 store in the place of a program writes the new program's
// file (held here by the file hook), unit 91 and the PC tool's list show the
// program once; so does the page.
std::atomic<bool> halten{false};
std::atomic<bool> gehalten{false};
void HaltHaken(const std::string& pfad) {
    if (pfad.find("PROGRAMME/ZB.ZNX") == std::string::npos) return;
    gehalten = true;
    const auto grenze = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (halten.load() && std::chrono::steady_clock::now() < grenze) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST_F(ProgrammSeiteTueren, AStoreInThePlaceOfAProgramNeverListsItTwice) {
    ASSERT_NO_FATAL_FAILURE(Speichern("ZA", "ZNX", "END\r"));
    ASSERT_NO_FATAL_FAILURE(Speichern("ZB", "ZNX", "END\r"));
    ASSERT_NO_FATAL_FAILURE(Speichern("AUTO", "ZNC", ZAEHLER));
    ASSERT_NO_FATAL_FAILURE(Starten());
    ASSERT_NO_FATAL_FAILURE(Beenden());
    ASSERT_EQ(Seite(), (Namen{"ZA", "ZB"}));

    halten = true;
    gehalten = false;
    DateiVorgangHakenSetzen(HaltHaken);
    Bytes antwort;
    std::thread speichern([&antwort] { antwort = Daten(Einheit92("ZB", "ZNX", "\x02N1:=2\rEND\r\x03")); });
    ASSERT_TRUE(modbus_test::EchtWarten([] { return gehalten.load(); }, 20000));

    const std::string einheit91 = Einheit91();
    std::string pcListe;
    const uint16_t port = server.Port();
    MitWerkzeug([&pcListe, port] {
        pcclient::Client c(port);
        pcListe = c.Frage(pcclient::Anfrage(false, 1, 3, pcclient::DateiText(""))).daten;
    });
    const Namen seite = Seite();
    halten = false;
    speichern.join();
    DateiVorgangHakenSetzen(nullptr);

    EXPECT_EQ(Vorkommen(einheit91, "ZB.ZNX;"), 1u) << einheit91;
    EXPECT_EQ(Vorkommen(pcListe, "ZB.ZNX,"), 1u) << pcListe;
    EXPECT_EQ(seite, (Namen{"ZA", "ZB"}));
    EXPECT_TRUE(LeereAntwort(antwort, 16)) << modbus_test::Hex(antwort);
    // Done: the new text in the old one's place, listed once.
    EXPECT_EQ(Vorkommen(Einheit91(), "ZB.ZNX;"), 1u);
    const char* text = SucheProgrammText("ZB");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "N1:=2\rEND\r");
    EXPECT_EQ(Seite(), (Namen{"ZA", "ZB"}));
}

}  // namespace
