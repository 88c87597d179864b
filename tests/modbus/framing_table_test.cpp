// How the servers frame requests whose MBAP length field disagrees with them,
// over the units and function codes, on real loopback connections: the
// program units 92 and 93 by their own layout (a request shorter than name
// and type waits for the rest its length field announces), FC1, FC2, FC5,
// FC15 and FC43 by their standard
// layout, a length field beyond what arrived by what arrived, and FC16 writes whose byte
// count announces more than arrived (the limits hold for every announced value,
// only the values that arrived are stored). After each case a probe on the
// same connection shows that nothing of the case is left over as a further
// request, and the console record's request count shows how many requests
// the server took.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/main_window.h"
#include "core/process_image.h"
#include "platform/shared.h"
#include "programs/store.h"
#include "units_fixture.h"

using namespace modbus_test;

namespace {

class ModbusRahmung : public ModbusEinheiten {
protected:
    void SetUp() override {
        ModbusEinheiten::SetUp();
        std::strcpy(wcMetadatenPfad, "FlashDrv\\TORVEX\\PROGRAMMEMETADATEN\\");
    }
    static std::string Text(const char* name) {
        const int32_t zeile = SucheProgrammIndex(name);
        if (zeile < 0) return "<none>";
        const tTVXProgramm& z = TVXProgramme[zeile];
        return std::string(reinterpret_cast<const char*>(ProgrammSpeicherAdresse(z.pAsciiA)));
    }
};

// A unit-92/93 request: name (20 bytes) and type (4 bytes), then `text`;
// the length field covers the bytes.
Bytes Programm(uint8_t unit, uint8_t fc, const std::string& name, const std::string& typ,
               const std::string& text = "") {
    Bytes rest(24, 0);
    std::memcpy(rest.data(), name.data(), std::min<size_t>(name.size(), 20));
    std::memcpy(rest.data() + 20, typ.data(), std::min<size_t>(typ.size(), 4));
    rest.insert(rest.end(), text.begin(), text.end());
    return RohAnfrage(unit, fc, rest);
}

// An FC16 request of `unit` whose byte count announces `byteAnzahl` bytes
// while only `daten` follow; the length field covers the bytes sent.
Bytes Kurz16(uint8_t unit, uint16_t start, uint8_t byteAnzahl, const Bytes& daten) {
    Bytes b = Anfrage(unit, 16, start, static_cast<uint16_t>(byteAnzahl / 2));
    b.push_back(byteAnzahl);
    b.insert(b.end(), daten.begin(), daten.end());
    LaengeSetzen(b);
    return b;
}

Bytes Laenge(Bytes b, uint16_t laenge) {
    b[4] = static_cast<uint8_t>(laenge >> 8);
    b[5] = static_cast<uint8_t>(laenge);
    return b;
}

Bytes Folge(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One send and what comes of it: the replies in order (none for a request
// of function code 1) and the number of requests the server takes from it.
struct Sendung {
    Bytes bytes;
    std::vector<std::string> antworten;
    int anfragen;
};

struct RahmenFall {
    const char* name;
    bool konsole;
    std::vector<Sendung> sendungen;
    std::function<bool()> ergebnis;  // what the case left stored (null: nothing to check)
};

const std::string LEER_92 = "01 02 00 00 00 03 5C 10 00";
const std::string FC15_ANTWORT = "01 02 00 00 00 03 63 0F 00";
const std::string FC43_ANTWORT = "01 02 00 00 00 03 63 2B 00";
// Exception 100 with its text: a program name that is not valid (the part
// of a request whose rest stayed away names no program).
const std::string KURZ_92 =
    "01 02 00 00 00 18 5C 90 64 50 72 6F 67 72 61 6D 6D 6E 61 6D 65 20 75 6E 67 FC 6C 74 69 67";
const std::string PROBE_ANTWORT = "7E 7E 00 00 00 07 64 03 04 00 00 00 00";

TEST_F(ModbusRahmung, RequestsAreFramedByTheirOwnFieldsOrByWhatArrived) {
    ASSERT_EQ(Anmelden("MAIN", "ZNX", "END\r"), 0) << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("WEGDA", "ZNC", "END\r"), 0) << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("WEGDAMIT", "ZNC", "END\r"), 0) << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("ALT", "ZNC", "N1:=1\rEND\r"), 0) << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("KURZ", "ZNC", "END\r"), 0) << acKompilerFehlerText;

    const std::string text = "\x02N1:=5\rEND\rN2:=6\rEND\r\x03";
    // The length field ends behind the first END: a text that compiles too.
    const Bytes gekuerzt = Laenge(Programm(92, 16, "ALT", "ZNC", text), 26 + 11);
    const Bytes loeschen = Laenge(Programm(93, 3, "WEGDAMIT", ""), 2 + 5);  // length field: "WEGDA"
    const Bytes lesen = Laenge(Programm(92, 3, "MAIN", "ZNX"), 7);
    const std::string gelesen =
        "01 02 00 00 00 20 5C 03 4D 41 49 4E 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 5A 4E 58 00 "
        "02 45 4E 44 0D 03";
    const Bytes probeDaten = Anfrage(100, 3, 0, 2, 0x0A0A);
    const std::string probeDatenAntwort = "0A 0A 00 00 00 07 64 03 04 00 00 00 00";
    const Bytes fc5 = Anfrage(99, 5, 0, 1);
    Bytes fc15 = Anfrage(99, 15, 0, 16);
    fc15.insert(fc15.end(), {2, 0x55, 0xAA});
    LaengeSetzen(fc15);
    const Bytes fc43 = RohAnfrage(99, 43, {0x0E, 0x01, 0x00});
    const RahmenFall faelle[] = {
        // ---- units 92 and 93: their own layout, whatever the length field.
        {"unit 92 store, length field ends inside the text", false, {{gekuerzt, {LEER_92}, 1}},
         [] { return Text("ALT") == "N1:=5\rEND\rN2:=6\rEND\r"; }},
        {"unit 92 store, length field ends before the text", false,
         {{Laenge(Programm(92, 16, "NEU", "ZNC", "\x02" "END\r\x03"), 26), {LEER_92}, 1}},
         [] { return Text("NEU") == "END\r"; }},
        {"unit 92 store and a request behind it in one segment, length field short", false,
         {{Folge(Laenge(Programm(92, 16, "ZWEI", "ZNC", "\x02" "END\r\x03"), 7), probeDaten),
           {LEER_92, probeDatenAntwort}, 2}},
         [] { return Text("ZWEI") == "END\r"; }},
        {"unit 92 store without ETX, length field ends inside the text: what arrived", false,
         {{Laenge(Programm(92, 16, "OHNE", "ZNC", "\x02N1:=7\rEND\r"), 26 + 3), {LEER_92}, 1}},
         [] { return Text("OHNE") == "N1:=7\rEND\r"; }},
        {"unit 92 read, length field ends inside the name", false, {{lesen, {gelesen}, 1}}, nullptr},
        {"unit 92 read and a request behind it in one segment", false,
         {{Folge(Laenge(Programm(92, 3, "MAIN", "ZNX"), 26), probeDaten), {gelesen, probeDatenAntwort}, 2}}, nullptr},
        {"unit 93 delete, length field ends inside the name", false,
         {{loeschen, {"01 02 00 00 00 03 5D 03 00"}, 1}},
         [] { return SucheProgrammIndex("WEGDAMIT") < 0 && SucheProgrammIndex("WEGDA") >= 0; }},
        {"unit 93 with a short name, length field as sent", false,
         {{RohAnfrage(93, 3, {'W', 'E', 'G', 'D', 'A', 0}), {"01 02 00 00 00 03 5D 03 00"}, 1}},
         [] { return SucheProgrammIndex("WEGDA") < 0; }},
        {"unit 93 FC6, length field 0", false,
         {{Laenge(Programm(93, 6, "MAIN", "ZNX"), 0),
           {"01 02 00 00 00 17 5D 86 01 46 65 68 6C 65 72 20 6E 69 63 68 74 20 62 65 6B 61 6E 6E 74"}, 1}},
         [] { return SucheProgrammIndex("MAIN") >= 0; }},
        // ---- function code 1 and codes without a layout of their own: under a
        //      length field beyond what arrived, what arrived is the request.
        {"FC1, length field beyond what arrived, then a request", false,
         {{Laenge(Anfrage(99, 1, 0, 1), 100), {}, 1}, {probeDaten, {probeDatenAntwort}, 1}}, nullptr},
        {"FC1 on the console, length field beyond what arrived, then a request", true,
         {{Laenge(Anfrage(100, 1, 0, 1), 100), {}, 1}, {probeDaten, {probeDatenAntwort}, 1}}, nullptr},
        {"FC1 on unit 92, length field beyond what arrived", false,
         {{Laenge(Programm(92, 1, "MAIN", "ZNX"), 200), {}, 1}, {probeDaten, {probeDatenAntwort}, 1}}, nullptr},
        {"FC5, length field beyond what arrived", false,
         {{Laenge(fc5, 40), {"01 02 00 00 00 03 63 05 00"}, 1}}, nullptr},
        {"FC1 with its length field, a request behind it", false,
         {{Folge(Laenge(Anfrage(99, 1, 0, 1), 6), probeDaten), {probeDatenAntwort}, 2}}, nullptr},
        // ---- the standard layouts of FC1, FC2, FC5, FC15 and FC43: a length
        //      field shorter than the request does not cut it.
        {"FC1, length field shorter than the request, then a request", false,
         {{Laenge(Anfrage(99, 1, 0, 1), 3), {}, 1}, {probeDaten, {probeDatenAntwort}, 1}}, nullptr},
        {"FC2 on unit 110, length field shorter than the request: its count is read", false,
         {{Laenge(Anfrage(110, 2, 0, 3), 4), {"01 02 00 00 00 09 6E 02 06 00 00 00 00 00 00"}, 1}}, nullptr},
        {"FC2 with its length field, a request behind it", false,
         {{Folge(Anfrage(110, 2, 0, 1), probeDaten), {"01 02 00 00 00 05 6E 02 02 00 00", probeDatenAntwort}, 2}},
         nullptr},
        {"FC5, length field shorter than the request", false,
         {{Laenge(fc5, 4), {"01 02 00 00 00 03 63 05 00"}, 1}}, nullptr},
        {"FC15, length field ends inside its data", false, {{Laenge(fc15, 6), {FC15_ANTWORT}, 1}}, nullptr},
        {"FC15 with its length field, a request behind it", false,
         {{Folge(fc15, probeDaten), {FC15_ANTWORT, probeDatenAntwort}, 2}}, nullptr},
        {"FC43, length field shorter than the request", false, {{Laenge(fc43, 3), {FC43_ANTWORT}, 1}}, nullptr},
        // ---- a program unit's request shorter than name and type waits for
        //      the rest its length field announces; when that stays away,
        //      the part is refused and names no program.
        {"unit 93 with a short name, length field beyond what arrived, then a request", false,
         {{Laenge(RohAnfrage(93, 3, {'K', 'U', 'R', 'Z', 0}), 100), {"01 02 00 00 00 03 5D 83 03"}, 1},
          {probeDaten, {probeDatenAntwort}, 1}},
         [] { return SucheProgrammIndex("KURZ") >= 0; }},
        {"unit 93 with a short name and its length field, then a request", false,
         {{RohAnfrage(93, 3, {'K', 'U', 'R', 'Z', 0}), {"01 02 00 00 00 03 5D 03 00"}, 1},
          {probeDaten, {probeDatenAntwort}, 1}},
         [] { return SucheProgrammIndex("KURZ") < 0; }},
        {"unit 92 store shorter than name and type, length field beyond what arrived", false,
         {{Laenge(RohAnfrage(92, 16, {'K', 'U', 'R', 'Z', 0}), 200), {KURZ_92}, 1},
          {probeDaten, {probeDatenAntwort}, 1}},
         nullptr},
        // ---- FC16 whose byte count announces more than arrived: the limits
        //      hold for the announced values; nothing is written past them.
        {"N-registers, 4 values announced from index 8190, 1 arrived", false,
         {{Kurz16(100, 16380, 16, {0, 7, 0, 0}), {"01 02 00 00 00 03 64 90 02"}, 1}},
         [] { return Lade(NRegister[8190]) == 0; }},
        {"R-registers on the console, 2 values announced from index 8191, 1 arrived", true,
         {{Kurz16(101, 16382, 8, {0, 0, 0x3F, 0x80}), {"01 02 00 00 00 03 65 90 02"}, 1}},
         [] { return Lade(RRegister[8191]) == 0.0f; }},
        {"unit 104, 2 values announced from index 8191, 1 arrived", false,
         {{Kurz16(104, 16382, 8, {0, 1, 0, 0}), {"01 02 00 00 00 03 68 90 02"}, 1}}, nullptr},
        {"outputs, 2 values announced at bit 8191, 1 arrived", false,
         {{Kurz16(120, 8191, 4, {0, 1}), {"01 02 00 00 00 03 78 90 02"}, 1}},
         [] { return AusgangLesen(8191) == 0; }},
        {"inputs, 3 values announced at bit 8190, 1 arrived", false,
         {{Kurz16(110, 8190, 6, {0, 1}), {"01 02 00 00 00 03 6E 90 02"}, 1}},
         [] { return EingangLesen(8190) == 0; }},
        {"markers, 127 values announced, 2 arrived", false,
         {{Kurz16(130, 0, 254, {0, 1, 0, 1}), {"01 02 00 00 00 03 82 90 03"}, 1}},
         [] { return MerkerLesen(0) == 0 && MerkerLesen(1) == 0; }},
        {"markers on the console, 127 values announced, 1 arrived", true,
         {{Kurz16(130, 10, 255, {0, 1}), {"01 02 00 00 00 03 82 90 03"}, 1}},
         [] { return MerkerLesen(10) == 0; }},
        {"outputs, 126 values announced, 2 arrived: those two are written", false,
         {{Kurz16(120, 100, 252, {0, 1, 0, 1}), {"01 02 00 00 00 06 78 10 00 64 00 7E"}, 1}},
         [] { return AusgangLesen(100) == 1 && AusgangLesen(101) == 1 && AusgangLesen(102) == 0; }},
        {"N-registers, 2 values announced inside, 1 arrived: that one is written", false,
         {{Kurz16(100, 16380, 8, {0, 7, 0, 0}), {"01 02 00 00 00 06 64 10 3F FC 00 04"}, 1}},
         [] { return Lade(NRegister[8190]) == 7 && Lade(NRegister[8191]) == 0; }},
    };
    const Bytes probe = Anfrage(100, 3, 0, 2, 0x7E7E);
    for (const RahmenFall& f : faelle) {
        SCOPED_TRACE(f.name);
        tBedienkonsole& satz = BedienkonsoleData[f.konsole ? KONSOLEN_INDEX_SYSTEM : KONSOLEN_INDEX_SONSTIGE];
        const uint32_t vorher = satz.lAnzahlZugriff.load();
        uint32_t erwartet = vorher;
        {
            Client c(f.konsole ? FreierKonsolenPort() : DatenPort(), f.konsole ? LOOPBACK : LOOPBACK_3);
            ASSERT_TRUE(c.Verbunden());
            for (const Sendung& s : f.sendungen) {
                ASSERT_TRUE(c.Senden(s.bytes));
                for (const std::string& antwort : s.antworten) EXPECT_EQ(Hex(c.Antwort()), antwort);
                // The next send must not reach the server before it has taken
                // these requests (a request without reply included).
                erwartet += static_cast<uint32_t>(s.anfragen);
                EXPECT_TRUE(EchtWarten([&] { return satz.lAnzahlZugriff.load() >= erwartet; }));
            }
            EXPECT_EQ(Hex(c.Frage(probe)), PROBE_ANTWORT) << "nothing of the case is left over";
            EXPECT_EQ(satz.lAnzahlZugriff.load(), erwartet + 1);
        }
        if (f.ergebnis) {
            EXPECT_TRUE(f.ergebnis());
        }
        // The connection's end counts as one more receive: wait for it.
        ASSERT_TRUE(EchtWarten([] { return PoolFrei() && bVaduvSystemkonsoleVerbunden.load() == 0; }));
    }
}

// A program unit's request shorter than name and type, under a length field
// that announces more, waits for its rest; when the rest stays away, the part
// is refused (its name may be cut) and the next request on the connection is
// a request of its own.
TEST_F(ModbusRahmung, AProgramRequestShorterThanItsLayoutWaitsForItsRestOrIsRefused) {
    ASSERT_EQ(Anmelden("KURZ", "ZNC", "END\r"), 0) << acKompilerFehlerText;
    const struct {
        const char* name;
        Bytes anfrage;
        std::string antwort;
    } faelle[] = {
        {"unit 93 delete", Laenge(RohAnfrage(93, 3, {'K', 'U', 'R', 'Z', 0}), 100), "01 02 00 00 00 03 5D 83 03"},
        {"unit 92 store", Laenge(RohAnfrage(92, 16, {'K', 'U', 'R', 'Z', 0}), 200), KURZ_92},
    };
    const Bytes probe = Anfrage(100, 3, 0, 2, 0x7E7E);
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        {
            Client c(DatenPort(), LOOPBACK_3);
            ASSERT_TRUE(c.Verbunden());
            ASSERT_TRUE(c.Senden(f.anfrage));
            EXPECT_EQ(Hex(c.Antwort()), f.antwort);
            EXPECT_EQ(Hex(c.Frage(probe)), PROBE_ANTWORT);
        }
        ASSERT_TRUE(EchtWarten([] { return PoolFrei(); }));
    }
    EXPECT_GE(SucheProgrammIndex("KURZ"), 0);
}

}  // namespace
