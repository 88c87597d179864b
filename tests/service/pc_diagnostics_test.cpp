// Class 9 of the PC protocol: request telegrams through the dispatcher, the
// replies compared byte for byte, and the records the requests change.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

#include "axes/axis_init.h"
#include "axes/axis_record.h"
#include "axes/parameter_apply.h"
#include "channels/tcp_links.h"
#include "axes/state_machine.h"
#include "can/node_record.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "runtime/cycle.h"
#include "core/errors.h"
#include "core/formatting.h"
#include "core/history.h"
#include "runtime/operating_mode.h"
#include "core/process_image.h"
#include "core/texts.h"
#include "axes/parameter_sets.h"
#include "interpreter/slots.h"
#include "platform/cp3api.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "programs/store.h"
#include "service/pc_protocol.h"
#include "support/temp_data_folder.h"

namespace {

// ---- telegrams ---------------------------------------------------------------------------------------------

std::string Nibbles(uint32_t wert, int stellen) {
    // High nibble first, each of the `stellen` characters is 0x30 plus four bits, so
    // Nibbles(0x1A2, 4) is "01:2"; digits above 9 fall on ':' to '?'.
    std::string s;
    for (int i = stellen - 1; i >= 0; --i) s += static_cast<char>(0x30 + ((wert >> (4 * i)) & 15u));
    return s;
}

// Closes a telegram that already ends in ETX: the XOR of every character from SOH through ETX
// becomes two characters, 0x30 plus the high nibble and 0x30 plus the low nibble, and EOT follows.
std::string Rahmen(const std::string& bisEtx) {
    uint8_t x = 0;
    for (char c : bisEtx) x ^= static_cast<uint8_t>(c);
    std::string t = bisEtx;
    t += static_cast<char>(0x30 | (x >> 4));
    t += static_cast<char>(0x30 | (x & 15));
    t += '\x04';
    return t;
}

// Class 9 request: index in 4 characters, STX, then the data (a value or a text).
std::string Diagnose(bool schreiben, uint32_t sub, uint32_t index, const std::string& daten = "") {
    // Direction '0' writes and '1' reads; '9' is the class character 0x30 | 9.
    std::string t = "\x01";
    t += schreiben ? '0' : '1';
    t += '9';
    // The subcommand goes as 2 nibbles and the index as 4, then STX, the data and ETX; Rahmen adds
    // the check characters and EOT.
    t += Nibbles(sub, 2) + Nibbles(index, 4) + "\x02" + daten + "\x03";
    return Rahmen(t);
}
std::string Lesen(uint32_t sub, uint32_t index) { return Diagnose(false, sub, index); }
// A written value travels as 8 nibbles.
std::string Schreiben(uint32_t sub, uint32_t index, uint32_t wert) { return Diagnose(true, sub, index, Nibbles(wert, 8)); }

// Reply forms: status '0', a three-nibble code, STX, data, ETX. A value reply has code 000 and 8
// data nibbles; a code reply has no data.
std::string WertAntwort(uint32_t wert) { return Rahmen("\x01" "0000\x02" + Nibbles(wert, 8) + "\x03"); }
std::string CodeAntwort(uint32_t code) { return Rahmen("\x01" "0" + Nibbles(code, 3) + "\x02\x03"); }
std::string TextAntwort(const std::string& text) { return Rahmen("\x01" "0000\x02" + text + "\x03"); }

// Drives the dispatcher with no socket. The request is copied into the receive buffer, its end
// pointer is set and the ready flag is cleared before PcBefehlAuswerten, so a flag of 1 afterwards
// shows that this request produced the reply returned.
std::string Senden(const std::string& anfrage) {
    PcEmpfangZuruecksetzen();
    std::memcpy(acPcEmpfang, anfrage.data(), anfrage.size());
    PcEmpfangsZustand.pEnde = acPcEmpfang + anfrage.size();
    PcEmpfangsZustand.bPcAntwortFertig = 0;
    PcBefehlAuswerten();
    EXPECT_EQ(PcEmpfangsZustand.bPcAntwortFertig.load(), 1) << "no reply";
    return std::string(PcAntwortPuffer, PcAntwortLaenge());
}

// The bit pattern of a float; R registers and float fields travel in replies in this form.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// Fields in SYSTEMTIME order: year, month, weekday, day, hour, minute, second, milliseconds; the
// history header prints this fixed time.
constexpr SYSTEMTIME ZEIT{2024, 3, 2, 5, 14, 7, 9, 250};  // Tuesday 2024-03-05 14:07:09

// Inputs, outputs, their changed flags and the analogue inputs are globals other tests read, so
// they start and end at zero.
void ProzessabbildLoeschen() {
    for (auto& w : Eingaenge) w = 0;
    for (auto& w : Ausgaenge) w = 0;
    for (auto& w : AusgangGeaendert) w = 0;
    for (auto& w : AnalogEingaenge) w = 0;
}

// lFehlerAchse is -1 rather than 0 when no axis is involved; the acknowledge tests expect -1 again
// after clearing.
void FehlerZustandLeeren() {
    Fehlernummer = 0;
    Fehlermeldungstext[0] = 0;
    lAblaufFehlernummer = 0;
    lAblaufFehlerWert = 0;
    acAblaufFehlerText[0] = 0;
    acFehlerProgramm[0] = 0;
    lFehlerAblauf = 0;
    lFehlerAchse = -1;
    lFehlerKnoten = 0;
    acFehlerZusatzText[0] = 0;
    bPcQuittierMarke = 0;
    bFehler204QuittierMarke = 0;
}

// Clears the requests an acknowledge may set on node and axis records, so each case sees only its
// own.
void AnforderungenLoeschen() {
    for (auto& k : atMCSD) {
        k.bPruefeObSlaveDa = 0;
        k.bStarteInitialisierung = 0;
    }
    for (auto& a : atA) {
        a.bKVLPruefeObSlaveDa = 0;
        a.bKVLStarteInitialisierung = 0;
    }
}

class PcDiagnoseTest : public ::testing::Test {
protected:
    // Rebuilds the global state for each test: data folder and memory first, then the
    // configuration, zeroed before the defaults are applied, then a fixed clock, operating seconds
    // 0x1234 for the headers and operating mode 1, in which an acknowledge is accepted.
    void SetUp() override {
        Cp3Freigeben();
        SichtenVergessen();
        FrischerDatenordner();
        Cp3AnteileSetzen(262144, 131072);
        // Stops the test when InitSpeicher does not report 1.
        ASSERT_EQ(InitSpeicher(), 1);
        std::memset(&Konfiguration, 0, sizeof Konfiguration);
        SetzeAllgParameterDefault();  // language 1: German
        LokaleZeitFestlegen(&ZEIT);
        ZyklusZaehler.Betriebssekunden = 0x1234;
        Betriebsart = 1;
        ProzessabbildLoeschen();
        FehlerZustandLeeren();
        AnforderungenLoeschen();
        AblaeufeInitialisieren();
        AblaufStringsLoeschen();
        std::memset(atAufrufStapel, 0, sizeof atAufrufStapel);
        // Zeroed because write replies carry the result field as the last read left it.
        PcAuftrag.lErgebnis = 0;
        PcEmpfangZuruecksetzen();
    }
    // Undoes what the tests write to globals: the clock returns to real time, and the axis fields
    // the axis tests change go back to their start values, cPcAchsMerker to 1.
    void TearDown() override {
        LokaleZeitFestlegen(nullptr);
        ZyklusZaehler.Betriebssekunden = 0;
        Betriebsart = 0;
        ProzessabbildLoeschen();
        FehlerZustandLeeren();
        AnforderungenLoeschen();
        AblaeufeInitialisieren();
        std::memset(atAufrufStapel, 0, sizeof atAufrufStapel);
        for (auto& a : atA) {
            a.lStatus = 0;
            a.cPcAchsMerker = 1;
            a.lKVLDiagnoseWort = 0;
            a.lMotorVariante = 0;
            a.bKVLInPosition = 0;
            a.bKVLLaeuft = 0;
            a.bKVLReferenziert = 0;
            a.bKVLFehler = 0;
            for (auto& b : a.bOffDurch) b = 0;
            for (auto& b : a.bGestopptDurch) b = 0;
        }
        MaschinenSteuerblock.bGrundstellungStarten = 0;
        MaschinenSteuerblock.lGrundstellungZustand = 0;
        std::memset(&Konfiguration, 0, sizeof Konfiguration);
        Cp3Freigeben();
        SichtenVergessen();
        Cp3AnteileZuruecksetzen();
    }
};

// ---- process image ---------------------------------------------------------------------------------------------

TEST_F(PcDiagnoseTest, NumbersOutsideTheirRanges) {
    struct Fall {
        uint32_t sub;
        uint32_t code;
    };
    // Each pair of subcommands shares one out-of-range code: 0 and 1 answer 35, 2 and 3 answer 36,
    // 4 and 5 answer 37, 6 answers 38 and 7 answers 39.
    const Fall faelle[] = {{0, 35}, {1, 35}, {2, 36}, {3, 36}, {4, 37}, {5, 37}, {6, 38}, {7, 39}};
    for (const Fall& f : faelle) {
        // 0 lies below the first number and 8193 one above 8192, the highest index used below;
        // both the read and the write are refused.
        for (uint32_t n : {0u, 8193u, 0xFFFFu}) {
            EXPECT_EQ(Senden(Lesen(f.sub, n)), CodeAntwort(f.code)) << f.sub << " " << n;
            EXPECT_EQ(Senden(Schreiben(f.sub, n, 1)), CodeAntwort(f.code)) << f.sub << " " << n;
        }
    }
    // A refused write must not mark any output group changed.
    for (int g = 0; g < ANZAHL_AUSGANGS_GRUPPEN; ++g) ASSERT_EQ(AusgangGeaendert[g].load(), 0) << g;
}

TEST_F(PcDiagnoseTest, InputsOutputsAndRegisters) {
    // EingangSetzen takes the zero-based number: 99 is input 100, and (100-1)/16 = 6, (100-1)%16 =
    // 3.
    EingangSetzen(99, 1);  // input 100: bit 3 of word 6
    EXPECT_EQ(Senden(Lesen(0, 100)), WertAntwort(1));
    EXPECT_EQ(Senden(Lesen(0, 101)), WertAntwort(0));
    // Index 97 selects word 6, inputs 97 to 112, where input 100 is bit 3: value 8.
    EXPECT_EQ(Senden(Lesen(1, 97)), WertAntwort(8));

    // A write's reply carries the result field as the last read left it.
    EXPECT_EQ(Senden(Schreiben(2, 33, 5)), WertAntwort(8));  // output 33: word 2, group 0
    // Value 5 switches output 33 (zero-based 32) on, so any nonzero write counts as on; word 2
    // lies in group 0 of four words.
    EXPECT_EQ(AusgangLesen(32), 1);
    EXPECT_EQ(AusgangGeaendert[0].load(), 1);
    EXPECT_EQ(Senden(Lesen(3, 40)), WertAntwort(1));
    // Index 8192 selects word 511, the last of 512; only the low 16 bits, 0x8001, are stored, and
    // group 511/4 = 127 is marked changed.
    EXPECT_EQ(Senden(Schreiben(3, 8192, 0xABCD8001)), WertAntwort(1));
    EXPECT_EQ(Ausgaenge[511].load(), 0x8001);
    EXPECT_EQ(AusgangGeaendert[127].load(), 1);

    // Register number 10 in the request reads NRegister[9]: register numbers in requests are
    // one-based.
    Speichere(NRegister[9], -3);
    EXPECT_EQ(Senden(Lesen(6, 10)), WertAntwort(0xFFFFFFFD));
    // The write's reply repeats 0xFFFFFFFD, the result of the read before it.
    EXPECT_EQ(Senden(Schreiben(7, 1, Bits(0.25f))), WertAntwort(0xFFFFFFFD));
    EXPECT_EQ(Senden(Lesen(7, 1)), WertAntwort(Bits(0.25f)));
    EXPECT_EQ(Senden(Schreiben(4, 8192, 1)), WertAntwort(Bits(0.25f)));
    // Index 8181 reads word 511, which covers 8177 to 8192; the 8192 written just above is its bit
    // 15, so the value is 0x8000.
    EXPECT_EQ(Senden(Lesen(5, 8181)), WertAntwort(0x8000));
}

// ---- slots -----------------------------------------------------------------------------------------------------------

void KontextSetzen(tAblaufKontext& k, const char* name, int16_t zeile, uint8_t typ) {
    // Copies at most size - 1 characters, so a name as long as the field cannot reach its last
    // byte.
    std::strncpy(k.acName, name, sizeof k.acName - 1);
    k.sZeile = zeile;
    k.cTypIndex = typ;
}

TEST_F(PcDiagnoseTest, ProgramStatusOfASlot) {
    // A slot not in use answers with the acknowledge telegram.
    EXPECT_EQ(Senden(Lesen(8, 3)), std::string("\x01" "0000\x02\x03" "00\x04"));
    // Slot numbers are one-based: index 3 reads atAblauf[2].
    atAblauf[2].bBelegt = 1;
    KontextSetzen(atAblaufKontext[2], "HAUPT", 0x1A2, PROGRAMMTYP_ZAB);
    EXPECT_EQ(Senden(Lesen(8, 3)), TextAntwort("HAUPT.ZAB;01:2"));
    atAblaufKontext[2].cTypIndex = PROGRAMMTYP_ZXM;
    EXPECT_EQ(Senden(Lesen(8, 3)), TextAntwort("HAUPT.Z??;01:2"));
    atAblaufKontext[2].cTypIndex = PROGRAMMTYP_DEL;
    EXPECT_EQ(Senden(Lesen(8, 3)), TextAntwort("HAUPT.D??;01:2"));
    atAblaufKontext[2].cTypIndex = 200;
    EXPECT_EQ(Senden(Lesen(8, 3)), TextAntwort("HAUPT.Z??;01:2"));
    // Slot numbers 0 and 66 fall outside 1 to 65 and answer 40; a write answers 20.
    EXPECT_EQ(Senden(Lesen(8, 0)), CodeAntwort(40));
    EXPECT_EQ(Senden(Lesen(8, 66)), CodeAntwort(40));
    EXPECT_EQ(Senden(Schreiben(8, 3, 0)), CodeAntwort(20));
}

TEST_F(PcDiagnoseTest, CallStackOldestFirstThenTheCurrentContext) {
    atAblauf[1].bBelegt = 1;
    atAblauf[1].cAufrufTiefe = 2;
    KontextSetzen(atAufrufStapel[1][0], "MAIN", 10, 0);
    KontextSetzen(atAufrufStapel[1][1], "SUB1", 200, 0);
    KontextSetzen(atAblaufKontext[1], "SUB2", 3, 0);
    // Each line is the line number right-aligned in four places, " : " and the name, oldest call
    // first and the current context last; the text ends in "\r\n ".
    EXPECT_EQ(Senden(Lesen(83, 2)), TextAntwort("  10 : MAIN\r\n 200 : SUB1\r\n   3 : SUB2\r\n "));
    // Not in use: an empty text.
    EXPECT_EQ(Senden(Lesen(83, 3)), TextAntwort(""));
    // A depth beyond the stack is bounded to it.
    atAblauf[1].cAufrufTiefe = 100;
    const std::string lang = Senden(Lesen(83, 2));
    // With depth 100 the text still ends in the current context: "SUB2\r\n " is 7 characters,
    // followed by ETX, two check characters and EOT, so it starts 11 characters before the end.
    EXPECT_EQ(lang.find("SUB2\r\n "), lang.size() - 11);
    // Slot numbers outside 1..65 (the read-out would leave the slot table).
    for (uint32_t s : {0u, 66u, 0xFFFFu}) EXPECT_EQ(Senden(Lesen(83, s)), CodeAntwort(40)) << s;
    EXPECT_EQ(Senden(Schreiben(83, 2, 0)), CodeAntwort(20));
}

TEST_F(PcDiagnoseTest, SlotTextReadAndWrite) {
    // Texts travel as nibble pairs: "4?" is 0x4F and "4;" is 0x4B, so the slot holds "OK".
    EXPECT_EQ(Senden(Diagnose(true, 30, 65, "4?4;")), WertAntwort(0));
    EXPECT_EQ(std::string(atAblauf[64].acString), "OK");
    // The read gives the slot string as 160 nibbles, which is 80 bytes: the two characters, then
    // zero bytes.
    EXPECT_EQ(Senden(Lesen(30, 65)), TextAntwort("4?4;" + std::string(156, '0')));
    // An odd number of nibbles answers 606, yet the complete pair "41" has already been stored as
    // "A".
    EXPECT_EQ(Senden(Diagnose(true, 30, 65, "414")), CodeAntwort(606));
    EXPECT_EQ(std::string(atAblauf[64].acString), "A");
    EXPECT_EQ(Senden(Diagnose(true, 30, 66, "41")), CodeAntwort(40));
    // String variables through class 9 as through class 7.
    EXPECT_EQ(Senden(Diagnose(true, 31, 1, "5:")), WertAntwort(0));
    EXPECT_EQ(std::string(StringVariablen[0]), "Z");
    EXPECT_EQ(Senden(Lesen(31, 65)), CodeAntwort(40));
}

// ---- system error and acknowledge ------------------------------------------------------------------------------------

TEST_F(PcDiagnoseTest, SystemErrorText) {
    // The subcommand 10 text leads with the system error number and its text; subcommand 9 gives
    // the bare number.
    Fehlernummer = 114;
    std::strcpy(Fehlermeldungstext, "Achse 3 : Leistungsteil nicht bereit");
    EXPECT_EQ(Senden(Lesen(10, 0)), TextAntwort("Systemfehler : 114  - Achse 3 : Leistungsteil nicht bereit\n"));
    EXPECT_EQ(Senden(Lesen(9, 0)), WertAntwort(114));

    // With a sequence error set, further lines give the sequence, one-based (lFehlerAblauf 4 shows
    // as 5), with its program, then the sequence error and the axis (lFehlerAchse 2 shows as 3).
    lAblaufFehlernummer = 513;
    lFehlerAblauf = 4;
    std::strcpy(acFehlerProgramm, "PROG");
    std::strcpy(acAblaufFehlerText, "Programm nicht vorhanden");
    lFehlerAchse = 2;
    EXPECT_EQ(Senden(Lesen(10, 0)), TextAntwort("Systemfehler : 114  - Achse 3 : Leistungsteil nicht bereit\n"
                                                 "Ablauf Nr.   :   5 - PROG\n"
                                                 "Ablauffehler : 513  - Programm nicht vorhanden\n"
                                                 "Achse Nr.    :   3\n"));
}

TEST_F(PcDiagnoseTest, AcknowledgeByErrorNumber) {
    // Each case sets one error with its node and axis, acknowledges with a write to subcommand 9
    // and checks which error text, request flags and markers remain.
    enum Erwartung { GELOESCHT, BLEIBT };
    struct Fall {
        int32_t fehler;
        int32_t knoten;  // lFehlerKnoten: the CAN-ID of the error's node
        int32_t achse;   // lFehlerAchse
        uint32_t code;
        Erwartung fehlerDanach;
        int knotenIndex;      // node whose requests are expected (-1 none)
        bool ersteAnforderung, zweiteAnforderung;
        int achsIndex;        // axis whose two reset commands are expected (-1 none)
        bool pcMarke, marke204;
    };
    // Node records are indexed by CAN-ID minus 1, except CAN-ID 53, which uses record 48. Codes
    // 300, 308, 150 and 500 are refused with 21 and keep the error; 204 is answered with value 0
    // but keeps its error and sets its own marker.
    const Fall faelle[] = {
        {620, 0, 5, 0, GELOESCHT, -1, false, false, -1, false, false},
        {60, 0, -1, 0, GELOESCHT, -1, false, false, -1, false, false},
        {301, 3, -1, 0, GELOESCHT, 2, true, false, 2, false, false},         // a drive node
        {310, 20, -1, 0, GELOESCHT, 19, true, true, -1, false, false},       // an I/O node
        {379, 53, -1, 0, GELOESCHT, 48, true, true, -1, false, false},       // the safety relay
        {301, 99, -1, 0, GELOESCHT, -1, false, false, -1, false, false},     // no such node
        {301, 0, -1, 0, GELOESCHT, -1, false, false, -1, false, false},
        {311, 5, -1, 0, GELOESCHT, 4, true, true, -1, false, false},
        {373, 40, -1, 0, GELOESCHT, 39, true, true, -1, false, false},
        {323, 17, -1, 0, GELOESCHT, 16, false, true, -1, false, false},
        {307, 0, 6, 0, GELOESCHT, 6, true, true, -1, false, false},
        {343, 0, 16, 0, GELOESCHT, -1, false, false, -1, false, false},     // axis out of range
        {102, 0, -1, 0, GELOESCHT, -1, false, false, -1, true, false},
        {345, 4, 3, 0, GELOESCHT, -1, false, false, -1, true, false},
        {530, 0, -1, 0, GELOESCHT, -1, false, false, -1, true, false},
        {204, 0, -1, 0, BLEIBT, -1, false, false, -1, false, true},
        {300, 0, -1, 21, BLEIBT, -1, false, false, -1, false, false},
        {308, 0, -1, 21, BLEIBT, -1, false, false, -1, false, false},
        {150, 0, -1, 21, BLEIBT, -1, false, false, -1, false, false},
        {500, 0, -1, 21, BLEIBT, -1, false, false, -1, false, false},
        {501, 0, 1, 0, GELOESCHT, -1, false, false, -1, false, false},
        {9001, 0, -1, 0, GELOESCHT, -1, false, false, -1, false, false},
    };
    // The error state and requests are reset before every case, so flags from one case cannot show
    // up in the next.
    for (const Fall& f : faelle) {
        FehlerZustandLeeren();
        AnforderungenLoeschen();
        Fehlernummer = f.fehler;
        std::strcpy(Fehlermeldungstext, "Text");
        std::strcpy(acFehlerZusatzText, "Zusatz");
        lFehlerKnoten = f.knoten;
        lFehlerAchse = f.achse;
        const std::string antwort = Senden(Schreiben(9, 0, 0));
        EXPECT_EQ(antwort, f.code == 0 ? WertAntwort(0) : CodeAntwort(f.code)) << f.fehler;
        if (f.fehlerDanach == GELOESCHT) {
            EXPECT_EQ(Fehlernummer.load(), 0) << f.fehler;
            EXPECT_STREQ(Fehlermeldungstext, "") << f.fehler;
            EXPECT_EQ(lFehlerAchse.load(), -1) << f.fehler;
        } else {
            EXPECT_EQ(Fehlernummer.load(), f.fehler);
            EXPECT_STREQ(Fehlermeldungstext, "Text") << f.fehler;
        }
        // The additional text is cleared in every case, also when the error stays.
        EXPECT_EQ(acFehlerZusatzText[0], 0) << f.fehler;
        // Only the expected node may carry the flags; every other node record must still read
        // zero.
        for (int k = 0; k < ANZAHL_KNOTEN; ++k) {
            const bool hier = k == f.knotenIndex;
            EXPECT_EQ(atMCSD[k].bPruefeObSlaveDa.load(), hier && f.ersteAnforderung ? 1 : 0) << f.fehler << " node " << k;
            EXPECT_EQ(atMCSD[k].bStarteInitialisierung.load(), hier && f.zweiteAnforderung ? 1 : 0)
                << f.fehler << " node " << k;
        }
        for (int a = 0; a < ANZAHL_ACHS_RECORDS; ++a) {
            const uint8_t erwartet = a == f.achsIndex ? 1 : 0;
            EXPECT_EQ(atA[a].bKVLPruefeObSlaveDa.load(), erwartet) << f.fehler << " axis " << a;
            EXPECT_EQ(atA[a].bKVLStarteInitialisierung.load(), erwartet) << f.fehler << " axis " << a;
        }
        EXPECT_EQ(bPcQuittierMarke.load(), f.pcMarke ? 1 : 0) << f.fehler;
        EXPECT_EQ(bFehler204QuittierMarke.load(), f.marke204 ? 1 : 0) << f.fehler;
    }
}

// With an error pending, operating modes 0, 2, 4, 10, 20 and 35 refuse the acknowledge with 20 and
// keep the error; mode 9 accepts it, and a second acknowledge with no error left still answers
// value 0.
TEST_F(PcDiagnoseTest, AcknowledgeOutsideBasicStatesAndWithoutError) {
    Fehlernummer = 620;
    for (uint32_t zustand : {0u, 2u, 4u, 10u, 20u, 35u}) {
        Betriebsart = zustand;
        EXPECT_EQ(Senden(Schreiben(9, 0, 0)), CodeAntwort(20)) << zustand;
        EXPECT_EQ(Fehlernummer.load(), 620);
    }
    Betriebsart = 9;
    EXPECT_EQ(Senden(Schreiben(9, 0, 0)), WertAntwort(0));
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_EQ(Senden(Schreiben(9, 0, 0)), WertAntwort(0));
}

// An error of 501 or more outside the table clears the whole sequence error state.
TEST_F(PcDiagnoseTest, AcknowledgeClearsTheSequenceErrorState) {
    // 550 is at least 501 and has no table entry, so the whole sequence error state is cleared
    // with it.
    Fehlernummer = 550;
    lAblaufFehlernummer = 550;
    lAblaufFehlerWert = 7;
    std::strcpy(acAblaufFehlerText, "Fehler");
    lFehlerAchse = 3;
    EXPECT_EQ(Senden(Schreiben(9, 0, 0)), WertAntwort(0));
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(lAblaufFehlerWert.load(), 0);
    EXPECT_STREQ(acAblaufFehlerText, "");
    EXPECT_EQ(lFehlerAchse.load(), -1);

    // An error of the table is cleared without touching the sequence error.
    Fehlernummer = 620;
    // 620 has a table entry: the error clears and lAblaufFehlernummer keeps 513.
    lAblaufFehlernummer = 513;
    EXPECT_EQ(Senden(Schreiben(9, 0, 0)), WertAntwort(0));
    EXPECT_EQ(lAblaufFehlernummer.load(), 513);
}

// ---- error history ----------------------------------------------------------------------------------------------------------

std::string Kopf() {
    // The header holds 16 zero nibbles, the version, the operating seconds 0x1234 as 8 nibbles and
    // the fixed clock time, then a blank line.
    return "0000000000000000:TORVEX-Version       : 6.25\r\n\n" + Nibbles(0x1234, 8) +
           ": 2024.03.05-14:07:09 :Systemlaufzeit / aktuelle Zeit\r\n\r\n";
}

TEST_F(PcDiagnoseTest, ErrorHistoryOfAFreshSystemHoldsOnlyTheHeader) {
    const std::string erwartet = TextAntwort(Kopf());
    // Class 0 subcommand 6 serves the same text (index 1: the first entry).
    std::string anfrage = "\x01" "1" "0" + Nibbles(6, 2) + Nibbles(1, 4) + "\x02\x03";
    // A class 0 read built by hand: direction '1', class '0', subcommand 06, index 0001, STX, ETX.
    EXPECT_EQ(Senden(Rahmen(anfrage)), erwartet);

    // General parameter 0 selects the language; 2 switches the header's tail to English.
    AllgParameter[0] = 2;
    EXPECT_EQ(Senden(Rahmen(anfrage)),
              TextAntwort("0000000000000000:TORVEX-Version       : 6.25\r\n\n" + Nibbles(0x1234, 8) +
                          ": 2024.03.05-14:07:09 :system time / current time\r\n\r\n"));
}

TEST_F(PcDiagnoseTest, ErrorHistoryGivesTheEntriesNewestFirst) {
    std::string anfrage = Rahmen("\x01" "1" "0" + Nibbles(6, 2) + Nibbles(1, 4) + "\x02\x03");
    ZyklusZaehler.Betriebssekunden = 100;
    FehlerHistorieEintragen(114, 0, 0, 0);  // value 1 is 0: the text as it stands
    ZyklusZaehler.Betriebssekunden = 200;
    FehlerHistorieEintragen(151, 3, 17, 0);
    ZyklusZaehler.Betriebssekunden = 300;
    FehlerHistorieEintragen(152, 5, 0, 0);  // a %s of the text takes the number
    ZyklusZaehler.Betriebssekunden = 400;
    FehlerHistorieEintragen(326, 3, 0x12, 0);
    ZyklusZaehler.Betriebssekunden = 0x1234;
    char fehlertext[300];
    // Error 326 with value 0x12 prints the value in hex and then the text SucheFehlertext finds
    // for 0x12 in the LinMot table, looked up the same way here.
    SucheFehlertext(fehlertext, LinMotE1100_FehlerTexte, 0x12, ANZAHL_LINMOT_FEHLER_TEXTE);
    const std::string zeit = ": 2024.03.05-14:07:09 ";
    // Newest first: the entry at 400 seconds leads and the one at 100 comes last, each preceded by
    // its seconds as 8 nibbles and the fixed time.
    const std::string erwartet = Kopf() + Nibbles(400, 8) + zeit + ":E326 - A3 : 12hex - " + fehlertext + "\r\n" +
                                 Nibbles(300, 8) + zeit + ":E152 - Ascii-Prog.: 5\r\n" + Nibbles(200, 8) + zeit +
                                 ":E151 - A3 Parameter 17 ausserhalb Bereich\r\n" + Nibbles(100, 8) + zeit +
                                 ":E114 - Achse %d : Leistungsteil nicht bereit\r\n";
    EXPECT_EQ(Senden(anfrage), TextAntwort(erwartet));
}

TEST_F(PcDiagnoseTest, ErrorHistoryAfterWrapKeepsTheFiftyNewest) {
    // 53 entries go into a history that the test expects to hold 50.
    for (int32_t i = 1; i <= 53; ++i) {
        ZyklusZaehler.Betriebssekunden = static_cast<uint32_t>(i);
        FehlerHistorieEintragen(60, 0, 0, 0);
    }
    ZyklusZaehler.Betriebssekunden = 0x1234;
    const std::string text = Senden(Rahmen("\x01" "1" "0" + Nibbles(6, 2) + Nibbles(1, 4) + "\x02\x03"));
    size_t zeilen = 0;
    // Entries begin after the header's blank line.
    size_t pos = text.find("\r\n\r\n") + 4;
    uint32_t erwartet = 53;
    while ((pos = text.find(":E060", pos)) != std::string::npos) {
        // Each ":E060" is preceded by the 22-character time text and, before that, by the 8
        // nibbles of seconds, which must count down from 53.
        const std::string sekunden = text.substr(pos - 22 - 8, 8);
        EXPECT_EQ(sekunden, Nibbles(erwartet--, 8));
        ++zeilen;
        ++pos;
    }
    // 53 written, 50 kept: entries 1 to 3 are gone, and the last one read has seconds 4.
    EXPECT_EQ(zeilen, 50u);
}

// ---- axes --------------------------------------------------------------------------------------------------------------------

TEST_F(PcDiagnoseTest, AxisNumbersOutsideTheirRange) {
    // Each axis subcommand refuses 0, 17 and 0xFFFF with 32, whether read or written.
    for (uint32_t sub : {12u, 13u, 14u, 15u, 16u, 19u, 20u, 32u, 33u, 84u, 85u, 86u}) {
        for (uint32_t a : {0u, 17u, 0xFFFFu}) {
            EXPECT_EQ(Senden(Lesen(sub, a)), CodeAntwort(32)) << sub << " " << a;
            EXPECT_EQ(Senden(Schreiben(sub, a, 1)), CodeAntwort(32)) << sub << " " << a;
        }
    }
    // With a valid axis, a write to these subcommands answers 20; 32 and 86 are left out because
    // their writes are answered with a value.
    for (uint32_t sub : {12u, 13u, 14u, 15u, 16u, 19u, 20u, 33u, 84u, 85u})
        EXPECT_EQ(Senden(Schreiben(sub, 1, 1)), CodeAntwort(20)) << sub;
}

TEST_F(PcDiagnoseTest, AxisRecordWords) {
    AchsData& a = atA[2];
    a.lKVLDiagnoseWort = 0xCAFE0001u;
    EXPECT_EQ(Senden(Lesen(32, 3)), WertAntwort(0xCAFE0001u));
    // A write to subcommand 32 answers the current word and leaves it unchanged.
    EXPECT_EQ(Senden(Schreiben(32, 3, 5)), WertAntwort(0xCAFE0001u));
    EXPECT_EQ(a.lKVLDiagnoseWort.load(), 0xCAFE0001u);

    a.fGeschwindigkeit = 12.5f;
    EXPECT_EQ(Senden(Lesen(13, 3)), WertAntwort(Bits(12.5f)));
    EXPECT_EQ(Senden(Lesen(14, 3)), WertAntwort(0));

    // Off and stop reasons: bit k from flag k of each array.
    a.bOffDurch[0] = 1;
    // Any nonzero flag sets its bit: bOffDurch 0 and 7 give 0x81 in the low bits, and
    // bGestopptDurch 2 gives bit 16 + 2, 0x40000.
    a.bOffDurch[7] = 3;
    a.bGestopptDurch[2] = 1;
    EXPECT_EQ(Senden(Lesen(85, 3)), WertAntwort(0x00040081u));

    // The PC tool's own signed byte.
    EXPECT_EQ(Senden(Schreiben(86, 3, 0x123FE)), WertAntwort(0xFFFFFFFEu));
    // Only the low byte 0xFE is kept; read back, it is sign-extended to 0xFFFFFFFE, and the
    // write's reply already shows the new value.
    EXPECT_EQ(a.cPcAchsMerker.load(), 0xFE);
    EXPECT_EQ(Senden(Lesen(86, 3)), WertAntwort(0xFFFFFFFEu));
    EXPECT_EQ(Senden(Schreiben(86, 3, 7)), WertAntwort(7));
}

// The PC tool's byte of an axis reads 1 from the start of the records and
// again after every parameter application, whatever the tool wrote before.
TEST_F(PcDiagnoseTest, AxisBytesOfThePcToolAfterStartAndParameterApplication) {
    // InitAchsData(-1, 1) sets up every axis record, which leaves cPcAchsMerker at 1 for axes 1, 3
    // and 16.
    InitAchsData(-1, 1);
    for (uint32_t achse : {1u, 3u, 16u}) EXPECT_EQ(Senden(Lesen(86, achse)), WertAntwort(1)) << achse;

    // 0x80 reads back as -128, sign-extended.
    EXPECT_EQ(Senden(Schreiben(86, 3, 0x80)), WertAntwort(0xFFFFFF80u));
    // Axis 3 (record 2) gets drive type 17, its parameter set and the application; afterwards the
    // byte reads 1 again.
    Speichere(Systemkonfiguration.AntriebsTypInKonfiguration[2], 17u);
    AchsParameterSatz(2);
    ASSERT_EQ(UebernehmeAchsParameter(2), 0);
    EXPECT_EQ(Senden(Lesen(86, 3)), WertAntwort(1));

    // The drive type returns to 0 and the records are set up anew, so later tests see start
    // values.
    Speichere(Systemkonfiguration.AntriebsTypInKonfiguration[2], 0u);
    InitAchsData(-1, 1);
}

TEST_F(PcDiagnoseTest, AxisStateClassAndStatusBytes) {
    // A moving state, a stopped state and one of neither.
    int32_t faehrt = -1, gestoppt = -1, keins = -1;
    // Picks from the property table the first state that moves, the first that is stopped but not
    // moving and the first that is neither; the ASSERTs need one of each.
    for (int32_t s = 0; s < ANZAHL_ACHS_STATUS; ++s) {
        const bool f = AchsStatusEigenschaften[s][ASE_FAEHRT] != 0;
        const bool g = AchsStatusEigenschaften[s][ASE_GESTOPPT] != 0;
        if (f && faehrt < 0) faehrt = s;
        if (!f && g && gestoppt < 0) gestoppt = s;
        if (!f && !g && keins < 0) keins = s;
    }
    ASSERT_GE(faehrt, 0);
    ASSERT_GE(gestoppt, 0);
    ASSERT_GE(keins, 0);
    AchsData& a = atA[4];
    for (auto [zustand, klasse] : {std::pair{faehrt, 1u}, std::pair{gestoppt, 2u}, std::pair{keins, 0u}}) {
        a.lStatus = zustand;
        // Subcommand 16 answers the class: 1 moving, 2 stopped, 0 neither.
        EXPECT_EQ(Senden(Lesen(16, 5)), WertAntwort(klasse)) << zustand;
        a.bKVLInPosition = 1;
        a.bKVLFehler = 2;
        const uint32_t eigenschaft15 = AchsStatusEigenschaften[zustand][ASE_STATUSKLASSE];
        // Subcommand 84 packs the class in byte 0, bKVLInPosition or bKVLLaeuft in byte 1,
        // bKVLFehler or bKVLReferenziert in byte 2 and the state's status class property in byte
        // 3; the flags are set in pairs so each byte holds one value at a time.
        EXPECT_EQ(Senden(Lesen(84, 5)), WertAntwort(klasse | 1u << 8 | 2u << 16 | eigenschaft15 << 24)) << zustand;
        a.bKVLInPosition = 0;
        a.bKVLFehler = 0;
        a.bKVLLaeuft = 4;
        a.bKVLReferenziert = 1;
        EXPECT_EQ(Senden(Lesen(84, 5)), WertAntwort(klasse | 4u << 8 | 1u << 16 | eigenschaft15 << 24)) << zustand;
        a.bKVLLaeuft = 0;
        a.bKVLReferenziert = 0;
    }
    a.lStatus = 9999;  // outside the table: the class of state 0
    // For a state beyond the table only the reply's length is checked.
    EXPECT_EQ(Senden(Lesen(16, 5)).size(), WertAntwort(0).size());
}

TEST_F(PcDiagnoseTest, MotorVariantsAsSixteenDigits) {
    for (auto& a : atA) a.lMotorVariante = 1;
    // One digit per axis, axis 1 first: sixteen records at variant 1 give sixteen 1s.
    EXPECT_EQ(Senden(Lesen(103, 0)), TextAntwort("1111111111111111"));
    atA[15].lMotorVariante = 7;
    atA[0].lMotorVariante = 0;
    // Axis 1 at 0 and axis 16 at 7 change the first and the last digit.
    EXPECT_EQ(Senden(Lesen(103, 0)), TextAntwort("0111111111111117"));
    EXPECT_EQ(Senden(Schreiben(103, 0, 0)), CodeAntwort(20));
}

// ---- analogue inputs ----------------------------------------------------------------------------------------------------------

TEST_F(PcDiagnoseTest, AnalogueInputs) {
    // Type 2 configures analogue input 5 (index 4); input 6 keeps type 0.
    Systemkonfiguration.lAnalogEingangArt[4] = 2;
    AnalogEingaenge[4] = -100;
    AnalogEingaenge[5] = 100;
    // Subcommand 28 gives the raw value -100 as 32 bits; 29 gives raw * 10 / 32767 as the bits of
    // a float.
    EXPECT_EQ(Senden(Lesen(28, 5)), WertAntwort(0xFFFFFF9Cu));
    EXPECT_EQ(Senden(Lesen(29, 5)), WertAntwort(Bits(static_cast<float>(-100 * 10.0 / 32767.0))));
    EXPECT_EQ(Senden(Lesen(28, 6)), CodeAntwort(45));  // not configured as an analogue input
    EXPECT_EQ(Senden(Lesen(29, 6)), CodeAntwort(45));
    // 0 and 65 lie outside the inputs and answer 45, like an unconfigured input.
    for (uint32_t n : {0u, 65u}) EXPECT_EQ(Senden(Lesen(28, n)), CodeAntwort(45)) << n;
    EXPECT_EQ(Senden(Schreiben(28, 5, 1)), CodeAntwort(20));
}

// ---- program locals, switch and fixed answers ---------------------------------------------------------------------------------

TEST_F(PcDiagnoseTest, ProgramLocalsByName) {
    tTVXProgramm& z = TVXProgramme[0];
    std::memset(&z, 0, sizeof z);
    std::strcpy(z.Name, "TEST1");
    std::strcpy(z.Typ, "ZNC");
    z.abLokaleMerker[0] = 1;
    z.alLokaleN[0] = -7;
    z.afLokaleR[0] = 1.5f;
    z.alLokaleN[15] = 42;
    // With lAnzahlProgramme 1, program 0 is the only one searched by name.
    lAnzahlProgramme = 1;
    // Sixteen triples of flag, N and R, each ending in ';', R with six decimals; only triples 0
    // and 15 carry values.
    std::string erwartet = "1;-7;1.500000;";
    for (int k = 1; k < 15; ++k) erwartet += "0;0;0.000000;";
    erwartet += "0;42;0.000000;";
    // The name is sent in lower case and still matches TEST1.
    EXPECT_EQ(Senden(Diagnose(false, 105, 0, "test1")), TextAntwort(erwartet));
    // An unknown name comes back upper-cased with its length in parentheses; the 26 letters are
    // cut to 20, and 20 is shown.
    EXPECT_EQ(Senden(Diagnose(false, 105, 0, "nix")), TextAntwort("Dateiname unbekannt : NIX (3)"));
    EXPECT_EQ(Senden(Diagnose(false, 105, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ")),
              TextAntwort("Dateiname unbekannt : ABCDEFGHIJKLMNOPQRST (20)"));
    EXPECT_EQ(Senden(Diagnose(true, 105, 0, "test1")), CodeAntwort(20));
    // Restored so later tests find no programs.
    lAnzahlProgramme = 0;
    std::memset(&z, 0, sizeof z);
}

TEST_F(PcDiagnoseTest, BasicPositionProgramSwitch) {
    // With no basic position program named, writing 1 answers 0.
    EXPECT_EQ(Senden(Schreiben(102, 0, 1)), WertAntwort(0));  // no program named
    std::strcpy(ProgrammNamen[PN_GRUNDSTELLUNG].acName, "GS");
    // Once a name is set, the switch reads 1.
    EXPECT_EQ(Senden(Lesen(102, 0)), WertAntwort(1));
    MaschinenSteuerblock.lGrundstellungZustand = 3;
    // Writing 2 while the state is 3 answers 2 and sets the state to 8; writing 5 afterwards still
    // answers 2, and writing 1 answers 1.
    EXPECT_EQ(Senden(Schreiben(102, 0, 2)), WertAntwort(2));
    EXPECT_EQ(MaschinenSteuerblock.lGrundstellungZustand.load(), 8u);
    EXPECT_EQ(Senden(Schreiben(102, 0, 5)), WertAntwort(2));
    EXPECT_EQ(Senden(Schreiben(102, 0, 1)), WertAntwort(1));
}

TEST_F(PcDiagnoseTest, FixedAnswersAndServicesNotInThisBuild) {
    Betriebsart = 12;
    Systemkonfiguration.lAnzahlAchsen = 5;
    // Subcommand 11 answers the operating mode, 34 the configured axis count and 23 the version as
    // text.
    EXPECT_EQ(Senden(Lesen(11, 0)), WertAntwort(12));
    EXPECT_EQ(Senden(Lesen(34, 0)), WertAntwort(5));
    EXPECT_EQ(Senden(Lesen(23, 0)), TextAntwort("6.25"));
    for (uint32_t sub : {21u, 35u, 38u, 40u, 41u, 48u, 49u}) {
        // The result field is preset to 99 so that a reply of 0 shows these subcommands do not
        // pass a leftover result on.
        PcAuftrag.lErgebnis = 99;
        EXPECT_EQ(Senden(Lesen(sub, 1)), WertAntwort(0)) << sub;
    }
    // These answer 20; subcommands 111, 200 and 255 answer 19.
    for (uint32_t sub : {18u, 22u, 50u, 51u, 87u, 88u, 89u, 97u, 98u, 99u, 100u, 106u})
        EXPECT_EQ(Senden(Lesen(sub, 1)), CodeAntwort(20)) << sub;
    for (uint32_t sub : {111u, 200u, 255u})
        EXPECT_EQ(Senden(Lesen(sub, 1)), CodeAntwort(19)) << sub;
    // The CAN channel services: CAN-ID 1 is no channel; RPDO send is write
    // only; the device profile only in states 1 and 9.
    for (uint32_t sub : {56u, 61u, 62u, 65u, 68u}) EXPECT_EQ(Senden(Lesen(sub, 1)), CodeAntwort(33)) << sub;
    // Subcommand 66 refuses a read with 20; 69, 36, 37 and 39 answer 21 in this state.
    EXPECT_EQ(Senden(Lesen(66, 50)), CodeAntwort(20));
    EXPECT_EQ(Senden(Lesen(69, 50)), CodeAntwort(21));
    for (uint32_t sub : {36u, 37u, 39u}) EXPECT_EQ(Senden(Lesen(sub, 1)), CodeAntwort(21)) << sub;
    EXPECT_EQ(Senden(Schreiben(79, 0, 0)), CodeAntwort(20));
}

// The SDO access to a drive: the axis number, then a kinoTAR S2 drive type;
// without the S2 module no node state permits it.
TEST_F(PcDiagnoseTest, SdoAccessNeedsAKinoTarS2Axis) {
    // Record 0 is axis 1 with type 11, record 1 is axis 2 with type 17.
    atA[0].lAntriebstyp = 11;
    atA[1].lAntriebstyp = 17;
    // Axes 0 and 17 answer 32; axis 1 fails the drive type check with 20, while axis 2 passes it
    // and is refused with 21.
    EXPECT_EQ(Senden(Lesen(101, 0)), CodeAntwort(32));
    EXPECT_EQ(Senden(Lesen(101, 17)), CodeAntwort(32));
    EXPECT_EQ(Senden(Lesen(101, 1)), CodeAntwort(20));
    EXPECT_EQ(Senden(Lesen(101, 2)), CodeAntwort(21));
    atA[0].lAntriebstyp = 0;
    atA[1].lAntriebstyp = 0;
}

// System markers answer the value or the service's code; system registers
// (numbered from 1 here) answer their value, 0 for a number no register is
// assigned to.
TEST_F(PcDiagnoseTest, SystemOperands) {
    struct Fall {
        uint32_t sub, index;
        std::string antwort;
    };
    // R 72 reads the target position of axis 3, so 2.5 comes back as its float bits.
    atA[2].fZielPosition = 2.5f;
    const Fall faelle[] = {
        {53, 1, WertAntwort(0x1234)},           // N 0: the operating seconds
        {55, 73, WertAntwort(Bits(2.5f))},      // R 72: the target of axis 3
        {53, 0, WertAntwort(0)},                // below the first register
        {53, 47, WertAntwort(0)},               // N 46: none assigned
        {53, 0xFFFF, WertAntwort(0)},
        {55, 0, WertAntwort(0)},
        {55, 4, WertAntwort(0)},                // R 3: none assigned
        {55, 0xFFFF, WertAntwort(0)},
        {52, 677, CodeAntwort(37)},
    };
    for (const Fall& f : faelle) EXPECT_EQ(Senden(Lesen(f.sub, f.index)), f.antwort) << f.sub << " " << f.index;
    atA[2].fZielPosition = 0.0f;
    // None of these system operands takes a write: each answers 21.
    for (uint32_t sub : {52u, 53u, 55u}) EXPECT_EQ(Senden(Schreiben(sub, 1, 1)), CodeAntwort(21)) << sub;
}

// The continuation marks a class 9 request done unless its subcommand is 36 or 37.
TEST_F(PcDiagnoseTest, ContinuationLeavesSubcommands36And37Open) {
    // Calls the continuation directly with bErledigt cleared and reads back the flag it leaves.
    for (auto [sub, erledigt] : {std::pair{36u, 0}, std::pair{37u, 0}, std::pair{8u, 1}, std::pair{101u, 1}}) {
        PcAuftrag.lSubBefehl = sub;
        PcAuftrag.bErledigt = 0;
        PcDiagnoseFertig();
        EXPECT_EQ(PcAuftrag.bErledigt.load(), erledigt) << sub;
    }
}

// The TCP link dumps: the link is the index 1..16; the areas as nibble
// pairs, the errors as code;line;text with the side that failed.
TEST_F(PcDiagnoseTest, TcpLinkDumps) {
    // Links are reset so only the fields set here show.
    TcplRecordsInitialisieren();
    for (uint32_t sub : {107u, 108u, 109u}) {
        // Links 0 and 17 lie outside 1 to 16 and answer 20.
        EXPECT_EQ(Senden(Lesen(sub, 0)), CodeAntwort(20)) << sub;
        EXPECT_EQ(Senden(Lesen(sub, 17)), CodeAntwort(20)) << sub;
    }
    // The dumps only read: a written request is refused.
    for (uint32_t sub : {107u, 108u, 109u}) {
        for (uint32_t link : {0u, 3u}) EXPECT_EQ(Senden(Schreiben(sub, link, 1)), CodeAntwort(20)) << sub << " " << link;
    }
    // A fresh link 1 answers with three fields that carry no error.
    EXPECT_EQ(Senden(Lesen(109, 1)), TextAntwort(".;.;."));
    tTcpl& t = TCPL[2];
    t.lFehlerZeile = 7;
    TcplFehlerSetzen(t.lFehlerReceive, t.acFehlerTextReceive, 100005);
    // The prefix names the side of the error set last: RE for the receive error here, then SE once
    // the send error is set.
    EXPECT_EQ(Senden(Lesen(109, 3)), TextAntwort("RE: 100005;7;RE: TCPL.Fehler: keine Verbindung vorhanden"));
    TcplFehlerSetzen(t.lFehlerSend, t.acFehlerTextSend, 100004);
    EXPECT_EQ(Senden(Lesen(109, 3)), TextAntwort("SE: 100004;7;SE: TCPL.RECEIVE.Fehler: Time Out beim Empfang"));
    // The link's codes without a text row keep their text while this thread
    // looks up other codes without one.
    for (int32_t code : {100007, 100008}) {
        TcplFehlerSetzen(t.lFehlerSend, t.acFehlerTextSend, code);
        // Codes with no text row produce a generated text, and the lookup of 123456 in between
        // must not change the text the link holds.
        const std::string text = "System-Fehler " + std::to_string(code) + ": Kein Fehlertext definiert";
        EXPECT_EQ(text, HoleSystemFehlertext(code));
        EXPECT_STREQ(HoleSystemFehlertext(123456), "System-Fehler 123456: Kein Fehlertext definiert");
        EXPECT_EQ(Senden(Lesen(109, 3)), TextAntwort("SE: " + std::to_string(code) + ";7;SE: " + text)) << code;
    }
    TcplFehlerSetzen(t.lFehler, t.acFehlerText, 10061);
    // An error in lFehler has no side prefix, only code, line and the system text.
    EXPECT_EQ(Senden(Lesen(109, 3)), TextAntwort(std::string("10061;7;") + HoleSystemFehlertext(10061)));
    t.acSendeDaten[0] = 0x12;
    t.acSendeDaten[1] = 0xAB;
    t.acEmpfangsDaten[99] = 0xF0;
    t.acEmpfangsDaten[100] = 0xFF;
    // Send bytes 0x12 and 0xAB show as the nibble pairs "12" and ":;", then 196 '0' for the rest:
    // 100 bytes in 200 characters.
    EXPECT_EQ(Senden(Lesen(107, 3)), TextAntwort("12:;" + std::string(196, '0')));
    // Receive byte 99, the last of the 100 dumped, shows as "?0"; byte 100 (0xFF) lies outside the
    // dump.
    EXPECT_EQ(Senden(Lesen(108, 3)), TextAntwort(std::string(198, '0') + "?0"));
    // Reset again so later tests find the links at their start values.
    TcplRecordsInitialisieren();
}

}  // namespace
