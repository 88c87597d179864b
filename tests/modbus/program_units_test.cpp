// The program directory and program text units 91, 92 and 93 over real
// loopback connections with a raw client (their layouts are not standard
// Modbus), against the real program store, checker, compiler and files.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "runtime/startup.h"
#include "platform/files.h"
#include "programs/program_files.h"
#include "units_fixture.h"

using namespace modbus_test;

namespace {

class ProgrammEinheiten : public ModbusEinheiten {
protected:
    void SetUp() override {
        ModbusEinheiten::SetUp();
        std::strcpy(wcMetadatenPfad, "FlashDrv\\TORVEX\\PROGRAMMEMETADATEN\\");
    }

    std::string ProgrammDatei(const std::string& name) const {
        return ordner + "/FlashDrv/TORVEX/PROGRAMME/" + name;
    }
    std::string MetadatenDatei(const std::string& name) const {
        return ordner + "/FlashDrv/TORVEX/PROGRAMMEMETADATEN/" + name + ".txt";
    }
    static std::string DateiInhalt(const std::string& pfad) {
        std::ifstream f(pfad, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // Registers a program and writes its file, as a download does.
    void Speichern(const char* name, const char* typ, const std::string& text) {
        ASSERT_EQ(Anmelden(name, typ, text), 0) << acKompilerFehlerText;
        ASSERT_EQ(SchreibeProgrammDatei(lAnzahlProgramme.load() - 1), 0);
    }
    static std::string Text(int32_t zeile) {
        const tTVXProgramm& z = TVXProgramme[zeile];
        return std::string(reinterpret_cast<const char*>(ProgrammSpeicherAdresse(z.pAsciiA)));
    }

    // The name field (20 bytes) and the type field (4 bytes) of a request.
    static Bytes Kennung(const std::string& name, const std::string& typ) {
        Bytes b(24, 0);
        std::memcpy(b.data(), name.data(), std::min<size_t>(name.size(), 20));
        std::memcpy(b.data() + 20, typ.data(), std::min<size_t>(typ.size(), 4));
        return b;
    }
    static Bytes Lesen(const std::string& name, const std::string& typ, uint8_t fc = 3) {
        return RohAnfrage(92, fc, Kennung(name, typ));
    }
    static Bytes Schreiben(const std::string& name, const std::string& typ, const std::string& text) {
        Bytes rest = Kennung(name, typ);
        rest.insert(rest.end(), text.begin(), text.end());
        return RohAnfrage(92, 16, rest);
    }
    static Bytes Loeschen(const std::string& name) { return RohAnfrage(93, 3, Kennung(name, "")); }
};

// ---- unit 91 --------------------------------------------------------------------------------

TEST_F(ProgrammEinheiten, TheDirectoryGivesItsCountAndItsRowsFromAnyStart) {
    Speichern("MAIN", "ZNX", "END\r");
    Speichern("TEST", "ZAB", "END\r");
    Speichern("SYMBOL", "ZTX", "X\r");
    EXPECT_EQ(Hex(Daten(Anfrage(91, 3, 0, 1))), "01 02 00 00 00 05 5B 03 00 00 03");
    const struct {
        uint16_t start;
        std::string daten;
    } faelle[] = {
        {1, "MAIN.ZNX;TEST.ZAB;SYMBOL.ZTX;"},
        {2, "TEST.ZAB;SYMBOL.ZTX;"},
        {3, "SYMBOL.ZTX;"},
        {4, ""},
        {60000, ""},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.start);
        const Bytes a = Daten(Anfrage(91, 3, f.start, 77));
        ASSERT_GE(a.size(), 9u);
        EXPECT_EQ(a[8], 0);
        EXPECT_EQ(std::string(a.begin() + 9, a.end()), f.daten);
        EXPECT_EQ((a[4] << 8 | a[5]), static_cast<int>(f.daten.size()) + 3);
    }
    EXPECT_TRUE(LeereAntwort(Daten(Anfrage(91, 4, 0, 1)), 4));
}

TEST_F(ProgrammEinheiten, ALongDirectoryStopsBehindTheLastWholeEntryAndTheClientContinues) {
    std::string erwartet;
    for (int i = 0; i < 250; ++i) {
        const std::string name = "PROGRAMM_NUMMER_" + std::to_string(1000 + i);  // 20 characters
        RohProgramm(name.c_str(), {});
        erwartet += name + ".ZNC;";
    }
    std::string gelesen;
    int anfragen = 0;
    int eintraege = 0;
    while (anfragen < 10) {
        const Bytes a = Daten(Anfrage(91, 3, static_cast<uint16_t>(eintraege + 1), 1));
        ++anfragen;
        ASSERT_LE(a.size(), static_cast<size_t>(MODBUS_PUFFER_GROESSE));
        const std::string teil(a.begin() + 9, a.end());
        if (teil.empty()) break;
        ASSERT_EQ(teil.back(), ';');
        gelesen += teil;
        eintraege += static_cast<int>(std::count(teil.begin(), teil.end(), ';'));
    }
    EXPECT_EQ(gelesen, erwartet);
    EXPECT_EQ(anfragen, 3);  // 6,250 bytes of entries: two replies and the empty one
}

// ---- unit 92, reading ------------------------------------------------------------------------

TEST_F(ProgrammEinheiten, AProgramTextIsReadBackBetweenStxAndEtxBehindTheEchoedFields) {
    Speichern("MAIN", "ZNX", "END\r");
    const Bytes a = Daten(Lesen("MAIN", "ZNX"));
    ASSERT_EQ(a.size(), 38u);
    EXPECT_EQ(Hex(a),
              "01 02 00 00 00 20 5C 03 4D 41 49 4E 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 5A 4E 58 00 "
              "02 45 4E 44 0D 03");
    // The name field "MAIN.ZNX" names MAIN; the type plays no part.
    EXPECT_EQ(Daten(Lesen("MAIN.ZNX", "ZAB")).size(), 38u);
    EXPECT_EQ(Hex(Daten(Lesen("NIX", "ZNX"))), "01 02 00 00 00 03 5C 83 03");
    const Bytes fc4 = Daten(Lesen("MAIN", "ZNX", 4));
    EXPECT_EQ(Hex(Bytes(fc4.begin(), fc4.begin() + 9)), "01 02 00 00 00 17 5C 84 01");
    EXPECT_EQ(std::string(fc4.begin() + 9, fc4.end()), "Fehler nicht bekannt");
}

TEST_F(ProgrammEinheiten, ATextLongerThan4000CharactersIsReadBackCut) {
    std::string text;
    for (int i = 0; i < 500; ++i) text += "; ZEILE\r";  // 4,000 characters and more
    text += "END\r";
    Speichern("LANG", "ZNX", text);
    const Bytes a = Daten(Lesen("LANG", "ZNX"));
    ASSERT_EQ(a.size(), 4000u + 34u);
    EXPECT_EQ(a[32], 0x02);
    EXPECT_EQ(std::string(a.begin() + 33, a.end() - 1), text.substr(0, 4000));
    EXPECT_EQ(a.back(), 0x03);
}

// ---- unit 92, storing ------------------------------------------------------------------------

TEST_F(ProgrammEinheiten, AStoredTextIsRegisteredCompiledAndWrittenToItsFile) {
    const Bytes a = Daten(Schreiben("neu", "ZNC", "\x02N1:=5\rEND\r\x03"));
    EXPECT_TRUE(LeereAntwort(a, 16)) << Hex(a);
    const int32_t zeile = SucheProgrammIndex("NEU");
    ASSERT_GE(zeile, 0);
    EXPECT_EQ(TVXProgramme[zeile].bCode, 1);
    EXPECT_EQ(Text(zeile), "N1:=5\rEND\r");
    EXPECT_EQ(DateiInhalt(ProgrammDatei("NEU.ZNC")).substr(0, 10), "N1:=5\rEND\r");

    // Storing it again replaces the program, its row and its file.
    std::ofstream(MetadatenDatei("NEU")) << "Notiz";
    EXPECT_TRUE(LeereAntwort(Daten(Schreiben("NEU", "ZNC", "\x02N1:=6\rEND\r\x03")), 16));
    EXPECT_EQ(lAnzahlProgramme.load(), 1);
    EXPECT_EQ(Text(SucheProgrammIndex("NEU")), "N1:=6\rEND\r");
    EXPECT_EQ(DateiInhalt(ProgrammDatei("NEU.ZNC")).substr(0, 10), "N1:=6\rEND\r");
    EXPECT_FALSE(std::filesystem::exists(MetadatenDatei("NEU")));

    // Another type under the same name: the old file goes with the old row.
    EXPECT_TRUE(LeereAntwort(Daten(Schreiben("NEU", "ZTX", "\x02Hallo\r\x03")), 16));
    EXPECT_EQ(lAnzahlProgramme.load(), 1);
    EXPECT_STREQ(TVXProgramme[0].Typ, "ZTX");
    EXPECT_FALSE(std::filesystem::exists(ProgrammDatei("NEU.ZNC")));
    EXPECT_TRUE(std::filesystem::exists(ProgrammDatei("NEU.ZTX")));
}

TEST_F(ProgrammEinheiten, ATextThatFailsKeepsTheOldProgramAndItsFile) {
    Speichern("ALT", "ZNC", "N1:=1\rEND\r");
    Speichern("DANACH", "ZNC", "END\r");
    std::ofstream(MetadatenDatei("ALT")) << "Notiz";
    const std::string vorher = DateiInhalt(ProgrammDatei("ALT.ZNC"));

    const Bytes a = Daten(Schreiben("ALT", "ZNC", "\x02N1:=\rEND\r\x03"));
    ASSERT_GE(a.size(), 9u);
    EXPECT_EQ(a[7], 0x90);
    EXPECT_EQ(a[8], 100);
    const std::string meldung(a.begin() + 9, a.end());
    EXPECT_FALSE(meldung.empty());
    EXPECT_EQ(meldung, std::string(acKompilerFehlerText));
    EXPECT_EQ((a[4] << 8 | a[5]), static_cast<int>(meldung.size()) + 3);

    EXPECT_EQ(lAnzahlProgramme.load(), 2);
    const int32_t zeile = SucheProgrammIndex("ALT");
    ASSERT_EQ(zeile, 0);
    EXPECT_EQ(Text(zeile), "N1:=1\rEND\r");
    EXPECT_EQ(TVXProgramme[zeile].bCode, 1);
    EXPECT_EQ(DateiInhalt(ProgrammDatei("ALT.ZNC")), vorher);
    EXPECT_TRUE(std::filesystem::exists(MetadatenDatei("ALT")));
    // The program read back through the unit is still the old one.
    const Bytes l = Daten(Lesen("ALT", "ZNC"));
    EXPECT_EQ(std::string(l.begin() + 33, l.end() - 1), "N1:=1\rEND\r");
}

TEST_F(ProgrammEinheiten, StoresThatCannotBeTakenAreRefusedWithCode100AndChangeNothing) {
    Speichern("LAEUFT", "ZNC", "$L\rJMP L\rEND\r");
    Starten(3, "LAEUFT");
    const struct {
        const char* fall;
        Bytes anfrage;
        uint32_t betriebsart;
    } faelle[] = {
        {"program running in a slot", Schreiben("LAEUFT", "ZNC", "\x02" "END\r\x03"), 1},
        {"automatic running", Schreiben("NEU", "ZNC", "\x02" "END\r\x03"), 11},
        {"no STX", Schreiben("NEU", "ZNC", "END\r\x03"), 1},
        {"STX only behind the NUL", Schreiben("NEU", "ZNC", std::string("END\r\0\x02", 6)), 1},
        {"invalid name", Schreiben("A/B", "ZNC", "\x02" "END\r\x03"), 1},
        {"empty name", Schreiben("", "ZNC", "\x02" "END\r\x03"), 1},
        {"no program type", Schreiben("NEU", "ABC", "\x02" "END\r\x03"), 1},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        Betriebsart = f.betriebsart;
        const Bytes a = Daten(f.anfrage);
        ASSERT_GE(a.size(), 9u);
        EXPECT_EQ(a[7], 0x90);
        EXPECT_EQ(a[8], 100);
        EXPECT_EQ(lAnzahlProgramme.load(), 1);
        EXPECT_EQ(Text(0), "$L\rJMP L\rEND\r");
    }
    Betriebsart = 1;
    std::vector<std::string> dateien;
    for (const auto& e : std::filesystem::directory_iterator(ordner + "/FlashDrv/TORVEX/PROGRAMME")) {
        dateien.push_back(e.path().filename().string());
    }
    EXPECT_EQ(dateien, std::vector<std::string>{"LAEUFT.ZNC"});
}

TEST_F(ProgrammEinheiten, ATextIsTakenOnlyFromTheBytesOfTheRequestAndAtMost4000Characters) {
    // A long store first leaves its bytes in the worker's receive area ...
    // (4,054 bytes of text: the request is as long as a worker takes.)
    std::string lang = "\x02";
    for (int i = 0; i < 506; ++i) lang += "; ZEILE\r";
    lang += "END\r\x03";
    ASSERT_EQ(lang.size(), 4054u);
    Client c(DatenPort());
    ASSERT_TRUE(c.Verbunden());
    Bytes a = c.Frage(Schreiben("LANG", "ZNC", lang));
    // ... cut at 4000 characters, the text has no END: the check refuses it.
    ASSERT_GE(a.size(), 9u);
    EXPECT_EQ(a[8], 100);
    EXPECT_EQ(SucheProgrammIndex("LANG"), -1);
    // A short text on the same connection without its ETX: only its own bytes count.
    a = c.Frage(Schreiben("KURZ", "ZNC", "\x02" "END\r"));
    EXPECT_TRUE(LeereAntwort(a, 16)) << Hex(a);
    const int32_t zeile = SucheProgrammIndex("KURZ");
    ASSERT_GE(zeile, 0);
    EXPECT_EQ(Text(zeile), "END\r");
}

// ---- unit 93 ----------------------------------------------------------------------------------

TEST_F(ProgrammEinheiten, ADeleteRemovesRowFileAndMetadataAndASecondOneFindsNothing) {
    Speichern("WEG", "ZNC", "END\r");
    Speichern("BLEIBT", "ZNC", "END\r");
    std::ofstream(MetadatenDatei("WEG")) << "Notiz";
    EXPECT_TRUE(LeereAntwort(Daten(Loeschen("WEG")), 3));
    EXPECT_EQ(SucheProgrammIndex("WEG"), -1);
    EXPECT_EQ(lAnzahlProgramme.load(), 1);
    EXPECT_FALSE(std::filesystem::exists(ProgrammDatei("WEG.ZNC")));
    EXPECT_FALSE(std::filesystem::exists(MetadatenDatei("WEG")));
    EXPECT_TRUE(std::filesystem::exists(ProgrammDatei("BLEIBT.ZNC")));
    EXPECT_EQ(Hex(Daten(Loeschen("WEG"))), "01 02 00 00 00 03 5D 83 03");
    const Bytes fc16 = Daten(RohAnfrage(93, 16, Kennung("BLEIBT", "ZNC")));
    EXPECT_EQ(Hex(Bytes(fc16.begin(), fc16.begin() + 9)), "01 02 00 00 00 17 5D 90 01");
    EXPECT_EQ(lAnzahlProgramme.load(), 1);
}

// A request whose name and type come in two TCP segments is joined by its
// length field before it is served; when its rest stays away, the part is
// refused: no request acts on a cut name (here ABC cut to AB, a program of
// its own).
TEST_F(ProgrammEinheiten, ARequestSplitWithinNameAndTypeIsJoinedOrRefusedNeverCut) {
    const struct {
        const char* fall;
        Bytes anfrage;
        bool restSenden;
        std::string antwort;
        bool abcDa;
        std::string abcText;
    } faelle[] = {
        {"unit 93 delete of ABC, rest sent", Loeschen("ABC"), true, "01 02 00 00 00 03 5D 03 00", false, ""},
        {"unit 93 delete of ABC, rest stays away", Loeschen("ABC"), false, "01 02 00 00 00 03 5D 83 03", true,
         "N1:=3\rEND\r"},
        {"unit 92 store of ABC, rest sent", Schreiben("ABC", "ZNC", "\x02N1:=4\rEND\r\x03"), true,
         "01 02 00 00 00 03 5C 10 00", true, "N1:=4\rEND\r"},
        {"unit 92 read of ABC, rest stays away", Lesen("ABC", "ZNC"), false, "01 02 00 00 00 03 5C 83 03", true,
         "N1:=4\rEND\r"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        if (SucheProgrammIndex("AB") < 0) Speichern("AB", "ZNC", "N1:=2\rEND\r");
        if (SucheProgrammIndex("ABC") < 0) Speichern("ABC", "ZNC", "N1:=3\rEND\r");
        {
            Client c(DatenPort(), LOOPBACK_3);
            ASSERT_TRUE(c.Verbunden());
            // Header and the first two letters of the name, then (after the
            // server has had them alone) the rest.
            ASSERT_TRUE(c.Senden(Bytes(f.anfrage.begin(), f.anfrage.begin() + 10)));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (f.restSenden) {
                ASSERT_TRUE(c.Senden(Bytes(f.anfrage.begin() + 10, f.anfrage.end())));
            }
            EXPECT_EQ(Hex(c.Antwort()), f.antwort);
        }
        ASSERT_TRUE(EchtWarten([] { return PoolFrei(); }));
        const int32_t ab = SucheProgrammIndex("AB");
        ASSERT_GE(ab, 0) << "AB.ZNC must stay";
        EXPECT_EQ(Text(ab), "N1:=2\rEND\r");
        EXPECT_TRUE(std::filesystem::exists(ProgrammDatei("AB.ZNC")));
        const int32_t abc = SucheProgrammIndex("ABC");
        EXPECT_EQ(abc >= 0, f.abcDa);
        if (abc >= 0) {
            EXPECT_EQ(Text(abc), f.abcText);
        }
    }
}

// The same bytes act on the same program however they are split, whatever
// the length field says: a request whose name has not ended in the part that
// came waits for the rest, so ABCD is never taken as AB (a program of its
// own), and is refused when the rest stays away. A short request whose name
// ends inside it acts on that name at once.
TEST_F(ProgrammEinheiten, ARequestSplitWithinItsNameIsJoinedWhateverItsLengthField) {
    constexpr int32_t BEIBEHALTEN = -1;  // the length field as the request builder set it
    const auto laenge = [](Bytes b, int32_t feld) {
        if (feld != BEIBEHALTEN) {
            b[4] = static_cast<uint8_t>(feld >> 8);
            b[5] = static_cast<uint8_t>(feld);
        }
        return b;
    };
    const std::string geloescht = "01 02 00 00 00 03 5D 03 00";
    const std::string fehlt = "01 02 00 00 00 03 5D 83 03";
    const struct {
        const char* fall;
        Bytes anfrage;
        int32_t laengenFeld;
        size_t erstesSegment;  // bytes sent first; the rest (if sent) 200 ms later
        bool restSenden;
        bool abcdGespeichert;  // ABCD stored before the request
        std::string antwort;
        bool abDa;
        std::string abcdText;  // empty: ABCD is not there afterwards
    } faelle[] = {
        {"delete of ABCD split 10 + 22, length field 0", Loeschen("ABCD"), 0, 10, true, true, geloescht, true, ""},
        {"delete of ABCD split 10 + 22, length field 4", Loeschen("ABCD"), 4, 10, true, true, geloescht, true, ""},
        {"delete of ABCD split 7 + 25 (behind the unit), length field 0", Loeschen("ABCD"), 0, 7, true, true,
         geloescht, true, ""},
        {"delete of an absent ABCD split 10 + 22, length field 0", Loeschen("ABCD"), 0, 10, true, false, fehlt, true,
         ""},
        {"delete of ABCD, length field 4, rest stays away", Loeschen("ABCD"), 4, 10, false, true, fehlt, true,
         "N1:=3\rEND\r"},
        {"read of ABCD split 10 + 22, length field 4", Lesen("ABCD", "ZNC"), 4, 10, true, true,
         "01 02 00 00 00 26 5C 03 41 42 43 44 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 5A 4E 43 00 "
         "02 4E 31 3A 3D 33 0D 45 4E 44 0D 03",
         true, "N1:=3\rEND\r"},
        {"store of ABCD split 10 + rest, length field 0", Schreiben("ABCD", "ZNC", "\x02N1:=4\rEND\r\x03"), 0, 10,
         true, true, "01 02 00 00 00 03 5C 10 00", true, "N1:=4\rEND\r"},
        {"store of ABCD, length field 4, rest stays away", Schreiben("ABCD", "ZNC", "\x02N1:=4\rEND\r\x03"), 4,
         10, false, true,
         "01 02 00 00 00 18 5C 90 64 50 72 6F 67 72 61 6D 6D 6E 61 6D 65 20 75 6E 67 FC 6C 74 69 67", true,
         "N1:=3\rEND\r"},
        // The name ends inside a short request: acted on as sent.
        {"delete of AB ended by a NUL, 11 bytes, length field 0", RohAnfrage(93, 3, {'A', 'B', 0}), 0, 11, false,
         true, geloescht, false, "N1:=3\rEND\r"},
        {"delete of AB ended by a NUL, 11 bytes, length field as sent", RohAnfrage(93, 3, {'A', 'B', 0}),
         BEIBEHALTEN, 11, false, true, geloescht, false, "N1:=3\rEND\r"},
        {"delete of AB ended by the '.' before its type, length field 4", RohAnfrage(93, 3, {'A', 'B', '.', 'Z'}), 4,
         12, false, true, geloescht, false, "N1:=3\rEND\r"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        if (SucheProgrammIndex("AB") < 0) Speichern("AB", "ZNC", "N1:=2\rEND\r");
        // ABCD as the case wants it: absent, or stored with its own text.
        const int32_t vorher = SucheProgrammIndex("ABCD");
        if (vorher >= 0 && (!f.abcdGespeichert || Text(vorher) != "N1:=3\rEND\r")) {
            ASSERT_EQ(LoescheProgramm("ABCD"), 0);
        }
        if (f.abcdGespeichert && SucheProgrammIndex("ABCD") < 0) Speichern("ABCD", "ZNC", "N1:=3\rEND\r");
        const Bytes anfrage = laenge(f.anfrage, f.laengenFeld);
        {
            Client c(DatenPort(), LOOPBACK_3);
            ASSERT_TRUE(c.Verbunden());
            ASSERT_TRUE(c.Senden(Bytes(anfrage.begin(), anfrage.begin() + f.erstesSegment)));
            if (f.restSenden) {
                // The server has had the first part alone.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                ASSERT_TRUE(c.Senden(Bytes(anfrage.begin() + f.erstesSegment, anfrage.end())));
            }
            EXPECT_EQ(Hex(c.Antwort()), f.antwort);
        }
        ASSERT_TRUE(EchtWarten([] { return PoolFrei(); }));
        const int32_t ab = SucheProgrammIndex("AB");
        EXPECT_EQ(ab >= 0, f.abDa);
        EXPECT_EQ(std::filesystem::exists(ProgrammDatei("AB.ZNC")), f.abDa);
        if (ab >= 0) {
            EXPECT_EQ(Text(ab), "N1:=2\rEND\r");
        }
        const int32_t abcd = SucheProgrammIndex("ABCD");
        EXPECT_EQ(abcd >= 0 ? Text(abcd) : "", f.abcdText);
    }
}

// How long a program request shorter than name and type is (> 0), whether it
// waits for more (0) or is taken as it came (< 0): it waits while its name
// has not ended among its bytes, whatever its length field says; a name
// ended by a NUL, ETX, '.', blank or its 20th character does not wait unless
// the length field announces more.
TEST(ProgrammAnfrageRahmung, ARequestWaitsForTheRestOfItsNameWhateverItsLengthField) {
    const auto laenge = [](Bytes b, uint16_t feld) {
        b[4] = static_cast<uint8_t>(feld >> 8);
        b[5] = static_cast<uint8_t>(feld);
        return b;
    };
    const auto mit = [](Bytes b, uint8_t c) {
        b.push_back(c);
        return b;
    };
    const Bytes ab = RohAnfrage(93, 3, {'A', 'B'});  // unit 93 delete, the first two letters of a name
    Bytes speichern = ab;
    speichern[6] = 92;
    speichern[7] = 16;
    Bytes name20 = ab;
    name20.resize(28, 'N');
    Bytes fc1 = mit(mit(ab, 'C'), 'D');
    fc1[7] = 1;
    const struct {
        const char* fall;
        Bytes daten;
        int32_t erwartet;
    } faelle[] = {
        {"name not ended, length field 0", laenge(ab, 0), 0},
        {"name not ended, length field as sent", ab, 0},
        {"unit 92 store, name not ended, length field as sent", speichern, 0},
        {"split behind the unit, length field 0", laenge(Bytes(ab.begin(), ab.begin() + 7), 0), 0},
        {"name ended by a NUL, length field 0", laenge(mit(ab, 0), 0), -1},
        {"name ended by an ETX, length field 0", laenge(mit(ab, 0x03), 0), -1},
        {"name ended by a '.', length field 0", laenge(mit(ab, '.'), 0), -1},
        {"name ended by a blank, length field 0", laenge(mit(ab, ' '), 0), -1},
        {"name ended, length field beyond", laenge(mit(ab, 0), 26), 0},
        {"all 20 name characters, length field 0", laenge(name20, 0), -1},
        {"FC1 on unit 93, by its own layout", laenge(fc1, 0), 12},
    };
    for (const auto& f : faelle) {
        EXPECT_EQ(ModbusAnfrageLaenge(f.daten.data(), static_cast<int32_t>(f.daten.size()), MODBUS_DATEN_EMPFANG_MAX),
                  f.erwartet)
            << f.fall;
    }
    EXPECT_EQ(ModbusAnfrageLaenge(name20.data(), 20, 20), -1) << "a name not ended at the receive limit";
}

// A name is read by the program store's rule in every request, as for a
// download from the PC tool: a blank ends it and it is upper-cased, so the
// program stored under "a b" is read and deleted under "A B" or "a x".
TEST_F(ProgrammEinheiten, StoreReadAndDeleteTakeANameByOneRule) {
    EXPECT_TRUE(LeereAntwort(Daten(Schreiben("a b", "ZNC", "\x02N1:=5\rEND\r\x03")), 16));
    ASSERT_EQ(SucheProgrammIndex("A"), 0);
    EXPECT_TRUE(std::filesystem::exists(ProgrammDatei("A.ZNC")));
    const Bytes gelesen = Daten(Lesen("A B", "ZNC"));
    ASSERT_EQ(gelesen.size(), 32u + 12u) << Hex(gelesen);
    EXPECT_EQ(std::string(gelesen.begin() + 32, gelesen.end()), "\x02N1:=5\rEND\r\x03");
    // No program can carry a name the rule refuses.
    EXPECT_EQ(Ausnahme(Daten(Lesen("A*", "ZNC"))), 3);
    EXPECT_EQ(Ausnahme(Daten(Loeschen("A*"))), 3);
    EXPECT_EQ(SucheProgrammIndex("A"), 0);

    EXPECT_TRUE(LeereAntwort(Daten(Loeschen("a x")), 3));
    EXPECT_EQ(SucheProgrammIndex("A"), -1);
    EXPECT_FALSE(std::filesystem::exists(ProgrammDatei("A.ZNC")));
}

// Root removes files from read-only folders. While `rechteAchten` is set, the
// file hook takes that override from the thread that is about to delete (a
// worker of the data server: capabilities are per thread); once cleared, its
// next call there gives it back.
std::atomic<bool> rechteAchten{false};
void RechteHaken(const std::string&) {
    if (geteuid() != 0) return;
    __user_cap_header_struct kopf{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct daten[2]{};
    if (syscall(SYS_capget, &kopf, daten) != 0) return;
    const uint32_t bits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    daten[0].effective = rechteAchten.load() ? (daten[0].effective & ~bits) : (daten[0].effective | bits);
    syscall(SYS_capset, &kopf, daten);
}

// A program file that cannot be removed fails the delete: exception 100 with
// its text, and program and file stay; once the file can go, the same
// request deletes it.
TEST_F(ProgrammEinheiten, ADeleteWhoseFileStaysAnswersCode100AndKeepsTheProgram) {
    Speichern("BLEIBT", "ZNC", "END\r");
    Speichern("DAHINTER", "ZNC", "END\r");
    const std::filesystem::path programme = ordner + "/FlashDrv/TORVEX/PROGRAMME";
    std::filesystem::permissions(programme, std::filesystem::perms(0555));
    rechteAchten = true;
    DateiVorgangHakenSetzen(RechteHaken);
    Client c(DatenPort());
    ASSERT_TRUE(c.Verbunden());
    const Bytes a = c.Frage(Loeschen("BLEIBT"));
    rechteAchten = false;
    std::filesystem::permissions(programme, std::filesystem::perms(0755));

    ASSERT_GE(a.size(), 9u) << Hex(a);
    EXPECT_EQ(a[7], 0x83);
    EXPECT_EQ(a[8], 100);
    EXPECT_EQ(std::string(a.begin() + 9, a.end()), "Programmdatei nicht gel\xF6scht");
    EXPECT_EQ((a[4] << 8 | a[5]), static_cast<int>(a.size()) - 6);
    EXPECT_EQ(SucheProgrammIndex("BLEIBT"), 0);
    EXPECT_EQ(lAnzahlProgramme.load(), 2);
    EXPECT_TRUE(std::filesystem::exists(ProgrammDatei("BLEIBT.ZNC")));

    // The same worker (one connection, one worker) with its rights back.
    EXPECT_TRUE(LeereAntwort(c.Frage(Loeschen("BLEIBT")), 3));
    DateiVorgangHakenSetzen(nullptr);
    EXPECT_EQ(SucheProgrammIndex("BLEIBT"), -1);
    EXPECT_FALSE(std::filesystem::exists(ProgrammDatei("BLEIBT.ZNC")));
}

TEST_F(ProgrammEinheiten, ARunningProgramIsNotDeleted) {
    Speichern("LAEUFT", "ZNC", "$L\rJMP L\rEND\r");
    Starten(2, "LAEUFT");
    const Bytes a = Daten(Loeschen("LAEUFT"));
    ASSERT_GE(a.size(), 9u);
    EXPECT_EQ(a[8], 100);
    EXPECT_EQ(SucheProgrammIndex("LAEUFT"), 0);
    EXPECT_TRUE(std::filesystem::exists(ProgrammDatei("LAEUFT.ZNC")));
}

TEST_F(ProgrammEinheiten, TheProgramUnitsAreNotServedByTheSystemConsole) {
    for (uint8_t unit : {91, 92, 93}) EXPECT_EQ(Ausnahme(Konsole(Anfrage(unit, 3, 0, 1))), 2) << int(unit);
}

}  // namespace
