// The axis state machine: the state tables, the request intake and the work
// of the states, driven by a small test drive module that answers the
// command bytes the way a drive module does.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "axes/axis_init.h"
#include "axes/axis_record.h"
#include "axes/axis_requests.h"
#include "axes/state_machine.h"
#include "can/node_record.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "runtime/cycle.h"
#include "core/errors.h"
#include "runtime/operating_mode.h"
#include "core/process_image.h"
#include "platform/shared.h"
#include "axis_cycle_fixture.h"

namespace {

// ---- the expected property table, grouped by identical rows ------------------------------------------

// Each line: states | bytes 0..14 set to 1 | byte 15 | byte 16.
const char* const ERWARTETE_EIGENSCHAFTEN = R"(
0-5 | 6 | 0 | 16
6 | 6, 14 | 0 | 16
7 | 4, 6, 14 | 6 | 20
8, 10 | 14 | 6 | 4
9, 39-43, 97-98, 106-110, 129-130 | 13, 14 | 6 | 4
11-12 | 9, 13, 14 | 10 | 1
13, 20, 112 | 0, 3, 9, 14 | 10 | 1
14, 17, 19, 21, 51, 53-55, 57, 135 | 0, 1, 9, 13, 14 | 11 | 1
15 | 0, 1, 9, 14 | 10 | 1
16 | 0, 2, 9, 14 | 10 | 1
18, 56, 99 | 0, 1, 9, 14 | 11 | 1
22-24 | 0, 2, 9, 13 | 12 | 3
25, 100, 105 | 0, 2, 9, 14 | 15 | 3
26 | 0, 2, 9, 14 | 14 | 1
27, 81 | 0, 1, 9, 11, 14 | 11 | 1
28 | 0, 2, 9, 11, 14 | 12 | 3
29-30, 35, 113-115, 121, 131 | 0, 1, 8, 9, 13, 14 | 11 | 1
31-33, 116-120, 122-127 | 0, 1, 8, 9, 14 | 11 | 1
34, 101-104, 128 | 0, 3, 8, 9, 14 | 10 | 1
36, 132-133 | 0, 1, 8, 9, 13, 14 | 11 | 3
37 | 0, 2, 8, 9, 14 | 12 | 3
38, 58 | 13, 14 | 10 | 1
44 | 5, 6, 14 | 2 | 12
45-46 | 13, 14 | 2 | 4
47-48, 76-78 | 7, 14 | 16 | 64
49 | 0, 1, 7, 14 | 12 | 1
50 | 0, 7, 14 | 12 | 1
52 | 0, 2, 9, 13, 14 | 11 | 1
59-60 | 13, 14 | 1 | 33
61, 63-64 | 10, 13, 14 | 1 | 36
62 | 4, 6, 10, 14 | 1 | 36
65 | 10, 13, 14 | 1 | 33
66 | 2, 10, 14 | 13 | 38
67 | 6, 10, 14 | 7 | 36
68 | 5, 6, 10, 14 | 3 | 40
69-71 | 10, 13, 14 | 3 | 36
72-75 | 10, 13, 14 | 7 | 36
79, 111 | 0, 3, 9, 13, 14 | 10 | 1
80, 82-83, 85 | 0, 1, 9, 11, 13, 14 | 11 | 1
84, 134 | 0, 2, 9, 11, 14 | 15 | 3
86-88 | 0, 2, 9, 11, 13, 14 | 12 | 3
89-90 | 11, 13, 14 | 10 | 1
91, 93-95 | 11, 13, 14 | 6 | 4
92 | 4, 6, 11, 14 | 6 | 20
96 | 9, 11, 13, 14 | 10 | 1
)";

std::vector<int> ZahlenListe(const std::string& text) {
    std::vector<int> zahlen;
    std::stringstream ss(text);
    std::string teil;
    while (std::getline(ss, teil, ',')) {
        // A token with no '-' is one number; otherwise it is an inclusive range, so "39-43" yields
        // 39, 40, 41, 42 and 43. std::stoi skips the leading blank left after each comma, so "
        // 97-98" parses as 97 and 98. A range whose start exceeds its end adds nothing, and a
        // negative number cannot be written because its '-' would be read as a range.
        const auto strich = teil.find('-');
        if (strich == std::string::npos) {
            zahlen.push_back(std::stoi(teil));
        } else {
            // The upper bound is parsed again on each pass of the loop; both ends are included.
            for (int z = std::stoi(teil.substr(0, strich)); z <= std::stoi(teil.substr(strich + 1)); ++z)
                zahlen.push_back(z);
        }
    }
    return zahlen;
}

// Rows of 17 bytes per state; a state no line names keeps row {99, ...}.
std::vector<std::vector<int>> ErwarteteZeilen() {
    // Every state starts with 99 in all 17 bytes. Real table bytes are 0, 1 or a small class or
    // mask value, so 99 in byte 0 means that no line has named the state yet.
    std::vector<std::vector<int>> zeilen(ANZAHL_ACHS_STATUS, std::vector<int>(17, 99));
    std::stringstream ss(ERWARTETE_EIGENSCHAFTEN);
    std::string zeile;
    // The raw string begins with a newline, so its first line is empty and the check below skips
    // it.
    while (std::getline(ss, zeile)) {
        if (zeile.empty()) continue;
        std::vector<std::string> spalten;
        std::stringstream zs(zeile);
        std::string spalte;
        while (std::getline(zs, spalte, '|')) spalten.push_back(spalte);
        EXPECT_EQ(spalten.size(), 4u) << zeile;
        // A fresh row is built with zeros, so every byte from 0 to 14 that the line does not name
        // stays 0. For example, "6, 14" sets werte[6] and werte[14] to 1.
        std::vector<int> werte(17, 0);
        for (int b : ZahlenListe(spalten[1])) werte[b] = 1;
        werte[15] = std::stoi(spalten[2]);
        werte[16] = std::stoi(spalten[3]);
        // One row is copied to each state of the group. A state that appears in two lines is
        // caught because its byte 0 is no longer 99 the second time it is assigned.
        for (int s : ZahlenListe(spalten[0])) {
            EXPECT_EQ(zeilen[s][0], 99) << "state " << s << " listed twice";
            zeilen[s] = werte;
        }
    }
    return zeilen;
}

// ---- the test drive module -----------------------------------------------------------------------

constexpr int32_t TEST_TYP = 15;  // a drive type with a module; the test module takes its place

// Per-axis state of the test drive module, which keeps a move or homing run going across several
// drive steps.
struct tTestAntrieb {
    int32_t lFahrSchritte = 2;   // steps from the start answer (18) to target reached (19)
    // Steps still left in the running move. It is loaded from lFahrSchritte at the start answer
    // and counted down once per step.
    int32_t lRest = 0;
    bool bFaehrt = false;
    int lReferenzSchritt = 0;    // 0 none, else the homing answer steps 31, 32, 33
    bool bFehler = false;        // answer 47 at the next step
    // Counts every call, including calls that answer nothing, so a test can show that the drive
    // step was skipped.
    int lAufrufe = 0;
};
// Holds one entry per axis record, indexed by the axis's lAchsIndex.
tTestAntrieb TestAntriebe[ANZAHL_ACHS_RECORDS];

template <typename T>
bool Nimm(std::atomic<T>& befehl) {
    // Reads a command byte and clears it in one atomic exchange, so a command is consumed exactly
    // once even if another thread touches the byte. The result tells whether the byte was set.
    return befehl.exchange(0) != 0;
}

// Consumes the command bytes and answers by writing lStatus, one answer per step.
void TestAntrieb(tMCSD&, AchsData& a) {
    // The checks below run in a fixed priority order, and each step consumes at most one command
    // group and gives one answer. Commands ranked lower stay set and are handled in a later step.
    tTestAntrieb& t = TestAntriebe[a.lAchsIndex];
    ++t.lAufrufe;
    // An injected fault is one-shot and outranks every pending command. It ends any move and
    // answers 47.
    if (t.bFehler) {
        t.bFehler = false;
        t.bFaehrt = false;
        a.lStatus = 47;
        return;
    }
    // The presence check also clears the reset-enable byte, so a pending reset-enable is dropped
    // rather than answered later.
    if (Nimm(a.bKVLPruefeObSlaveDa)) {
        a.bKVLMacheZuruecksetzenFreigabe = 0;
        a.lStatus = 4;
        return;
    }
    if (Nimm(a.bKVLStarteInitialisierung)) {
        a.bKVLStarteHoleSlaveDeviceType = 0;
        a.lStatus = 6;
        return;
    }
    // The code written into the enable byte selects the answer: 2 gives 65, any other nonzero
    // value gives 11.
    if (const uint8_t f = a.bKVLMacheFreigabe.exchange(0); f != 0) {
        a.lStatus = f == 2 ? 65 : 11;
        return;
    }
    // For the reset-enable byte, 2 gives 61 and any other nonzero value gives 39.
    if (const uint8_t f = a.bKVLMacheZuruecksetzenFreigabe.exchange(0); f != 0) {
        a.lStatus = f == 2 ? 61 : 39;
        return;
    }
    if (Nimm(a.bKVLMacheResetLeistungsteil)) {
        a.lStatus = 78;
        return;
    }
    // The || short-circuits, so when both start bytes are set only bKVLStarteAchse is consumed
    // here and the loaded start waits for the next step.
    if (Nimm(a.bKVLStarteAchse) || Nimm(a.bKVLStarteGeladeneAchse)) {
        t.bFaehrt = true;
        t.lRest = t.lFahrSchritte;
        a.lStatus = 18;
        return;
    }
    // The single | evaluates both sides, so both stop bytes are cleared in the same step. The
    // answer is 36 while a homing run is in progress and 22 otherwise.
    if (Nimm(a.bKVLSollGestopptWerden) | Nimm(a.bKVLSollGestopptWerden2)) {
        a.lStatus = t.lReferenzSchritt != 0 ? 36 : 22;
        t.bFaehrt = false;
        t.lReferenzSchritt = 0;
        return;
    }
    if (Nimm(a.bKVLMacheReferenzfahrt)) {
        t.lReferenzSchritt = 1;
        a.lStatus = 31;
        return;
    }
    // Both jog bytes are cleared together for the same reason, and either one answers 56.
    if (Nimm(a.bKVLJogPositiv) | Nimm(a.bKVLJogNegativ)) {
        a.lStatus = 56;
        return;
    }
    // A move ends when the countdown reaches 0. With the default of 2 steps, the start step
    // answers 18, the next step only lowers lRest to 1, and the step after that lowers it to 0 and
    // answers 19. This matches the 18, 18, 19 rows of the main sequence.
    if (t.bFaehrt && --t.lRest <= 0) {
        t.bFaehrt = false;
        // Arriving copies the target into the drive position and raises the new-position flag for
        // the state machine.
        a.lKVLIstPosition = a.lZielPosition.load();
        a.bKVLNeueIstPosition = 1;
        a.lStatus = 19;
    } else if (t.lReferenzSchritt == 1 || t.lReferenzSchritt == 2) {
        ++t.lReferenzSchritt;
        if (t.lReferenzSchritt == 3) a.lKVLIstPosition = 0;
        a.lStatus = t.lReferenzSchritt == 2 ? 32 : 33;
        if (t.lReferenzSchritt == 3) t.lReferenzSchritt = 0;
    }
}

class AxisStateMachine : public AchsZyklusTest {
protected:
    void SetUp() override {
        // Every test drive is reset before the environment is built, so fault flags, step counts
        // and call counts do not carry over from one test to the next.
        for (auto& t : TestAntriebe) t = tTestAntrieb{};
        UmgebungAufbauen(1, TEST_TYP, TestAntrieb);
        // The counters start at fixed values; Zyklus advances the 10-ms counter by 1 and the tick
        // by 10.
        ZyklusZaehler.lZaehler10ms = 5000;
        ZyklusZaehler.lZyklusTick = 50000;
        BereiteAchse(0);
    }
    void TearDown() override { UmgebungAbbauen(); }

    // Sets up axis i for the test drive. Parameters are marked as taken over, status is 1, the
    // switch-on delay is 2 and the switch-off delay is 1, and the group slot is row 0, column i.
    // The reference is returned so a caller can adjust the record further.
    static AchsData& BereiteAchse(int i) {
        AchsData& a = atA[i];
        a.lAntriebstyp = TEST_TYP;
        a.bParameterUebernommen = 1;
        a.FreigabeMode = 1;
        a.Einschaltverfahrmode = 0;
        a.lEinschaltVerzoegerung = 2;
        a.lAusschaltVerzoegerung = 1;
        a.fSkalierung = 1.0f;
        a.fVerschiebungsFenster = 1.0f;
        a.lStatus = 1;
        a.pGruppenStatus = &AchsGruppenStatusTabelle[0][i];
        return a;
    }

    // One 10-ms cycle: the state machines, then the drive modules.
    static void Zyklus() {
        // The state-machine pass runs before the drive step, so a command written by the pass is
        // answered in the same cycle.
        ZyklusZaehler.lZaehler10ms += 1;
        ZyklusZaehler.lZyklusTick += 10;
        AchsenBearbeiteZustandsmaschine();
        AchsenBearbeiteAntriebe();
    }
    // Cycles until axis i is in `status` (at most `grenze` cycles).
    static bool ZyklenBis(int i, int32_t status, int grenze = 200) {
        // The status is checked before each cycle, so an axis already in the target state costs no
        // cycle. One more check after the last cycle covers a state reached by the final cycle.
        for (int k = 0; k < grenze; ++k) {
            if (atA[i].lStatus.load() == status) return true;
            Zyklus();
        }
        return atA[i].lStatus.load() == status;
    }
    // Brings axis i from power-on to state 13.
    static void Einschalten(int i) {
        // A failed ASSERT here returns only from this helper, not from the calling test.
        ASSERT_TRUE(ZyklenBis(i, 7));
        atA[i].bSchalteEin = 1;
        ASSERT_TRUE(ZyklenBis(i, 13));
    }
};

// ---- the tables -------------------------------------------------------------------------------------------

TEST_F(AxisStateMachine, PropertyTableMatchesEveryListedRow) {
    const auto erwartet = ErwarteteZeilen();
    for (int s = 0; s < ANZAHL_ACHS_STATUS; ++s) {
        // The ASSERT stops the test if any state from 0 to ANZAHL_ACHS_STATUS-1 was left out of
        // the expected table.
        ASSERT_NE(erwartet[s][0], 99) << "state " << s << " has no expected row";
        for (int b = 0; b < 17; ++b)
            EXPECT_EQ(AchsStatusEigenschaften[s][b], erwartet[s][b]) << "state " << s << " byte " << b;
        // Bytes past the 17 described ones, up to the full row width, must all be 0.
        for (int b = 17; b < ACHS_STATUS_EIGENSCHAFTEN_BREITE; ++b) EXPECT_EQ(AchsStatusEigenschaften[s][b], 0);
        // Each accessor is compared with the table byte named by its ASE_ constant, so an accessor
        // that reads the wrong byte shows up for the states where those two bytes differ.
        EXPECT_EQ(AchsStatusIstEin(s), erwartet[s][ASE_EIN] == 1) << s;
        EXPECT_EQ(AchsStatusFaehrt(s), erwartet[s][ASE_FAEHRT] == 1) << s;
        EXPECT_EQ(AchsStatusIstGestoppt(s), erwartet[s][ASE_GESTOPPT] == 1) << s;
        EXPECT_EQ(AchsStatusIstInPosition(s), erwartet[s][ASE_IN_POSITION] == 1) << s;
        EXPECT_EQ(AchsStatusIstDisabled(s), erwartet[s][ASE_DISABLED] == 1) << s;
        EXPECT_EQ(AchsStatusIstSafe(s), erwartet[s][ASE_SAFE] == 1) << s;
        EXPECT_EQ(AchsStatusIstAus(s), erwartet[s][ASE_AUS] == 1) << s;
        EXPECT_EQ(AchsStatusIstGestoert(s), erwartet[s][ASE_STOERUNG] == 1) << s;
        EXPECT_EQ(AchsStatusIstReferenzfahrt(s), erwartet[s][ASE_REFERENZFAHRT] == 1) << s;
        EXPECT_EQ(AchsStatusIstEingeschaltet(s), erwartet[s][ASE_EINGESCHALTET] == 1) << s;
        EXPECT_EQ(AchsStatusIstMessmode(s), erwartet[s][ASE_MESSMODE] == 1) << s;
        EXPECT_EQ(AchsStatusIstIpo(s), erwartet[s][ASE_IPO] == 1) << s;
        EXPECT_EQ(AchsStatusIstUebergang(s), erwartet[s][ASE_UEBERGANG] == 1) << s;
        EXPECT_EQ(AchsStatusIstStabil(s), erwartet[s][ASE_STABIL] == 1) << s;
        EXPECT_EQ(AchsStatusKlasse(s), erwartet[s][ASE_STATUSKLASSE]) << s;
        EXPECT_EQ(AchsStatusMaske(s), erwartet[s][ASE_STATUSMASKE]) << s;
        EXPECT_EQ(AchsStatusEigenschaften[s][ASE_NULL], 0) << s;
    }
}

TEST_F(AxisStateMachine, StateNamesAreNumberedAndExact) {
    for (int s = 0; s < ANZAHL_ACHS_STATUS; ++s) {
        const std::string name = AchsStatusNamen[s];
        // A name must begin with its own state number followed by a space, for example "12
        // WURDE_...".
        EXPECT_EQ(name.substr(0, name.find(' ')), std::to_string(s));
        // There must be at least one character after the number and its space.
        EXPECT_GT(name.size(), std::to_string(s).size() + 1);
        // The strict < leaves room for the terminating zero inside ACHS_STATUS_NAMEN_LAENGE.
        EXPECT_LT(name.size(), static_cast<size_t>(ACHS_STATUS_NAMEN_LAENGE));
        EXPECT_STREQ(AchsStatusName(s), AchsStatusNamen[s]);
    }
    struct {
        int s;
        const char* text;
    } const stichproben[] = {
        {0, "0 NOP / NICHT_INSTALLIERT"},
        {12, "12 WURDE_ON_GESCHALTET_SW_EIN-MODE"},
        {47, "47 ACHSE_STOERUNG_ERKANNT"},
        {71, "71 MESSMODE_AKTIV_ON_VERZOEGRUNGSZEIT"},
        {97, "97 SGANTRY_SLAVE_SOLL_ON_GESCHA-WERDEN"},
        {131, "131 GA_SL_REF-FAHRT_SOLL_GESTOPPT_WERDEN"},
        {135, "135 A_STATUS_PRUEFE_IN_POSITIONS_FENSTER"},
    };
    for (const auto& p : stichproben) EXPECT_STREQ(AchsStatusNamen[p.s], p.text);
}

// A state written by a faulty module outside 0..135 reads as faulted and is
// never used as a table index.
TEST_F(AxisStateMachine, OutOfRangeStatesReadAsFaultedAndLeadToTheFaultState) {
    // The values cover both sides of the range and both int32 extremes. Every property byte of
    // these values must equal the row of state 48.
    for (int32_t s : {-1, 136, 255, 1000, INT32_MAX, INT32_MIN}) {
        for (int b = 0; b < 17; ++b)
            EXPECT_EQ(AchsStatusEigenschaft(s, b), AchsStatusEigenschaften[48][b]) << s << " byte " << b;
        EXPECT_TRUE(AchsStatusIstGestoert(s));
        EXPECT_FALSE(AchsStatusIstEin(s));
        EXPECT_FALSE(AchsStatusFaehrt(s));
        EXPECT_STREQ(AchsStatusName(s), "?");
    }
    // A byte index outside the row reads as 0 instead of indexing past the table.
    EXPECT_EQ(AchsStatusEigenschaft(13, -1), 0);
    EXPECT_EQ(AchsStatusEigenschaft(13, 32), 0);

    AchsData& a = atA[0];
    // Nonzero output numbers are set so that the status outputs are also written while the axis
    // passes through the faulted states.
    a.lGestopptAusgang = 20;
    a.lAusAusgang = 21;
    a.lStatus = 1000;
    // An out-of-range status takes one pass to reach 47 and the next pass to reach 48.
    AchseZustandsmaschine(a);
    EXPECT_EQ(a.lStatus.load(), 47);
    AchseZustandsmaschine(a);
    EXPECT_EQ(a.lStatus.load(), 48);
    // The status-bit writer is run with the negative value first, and the pass that follows still
    // leads to 47.
    a.lStatus = -7;
    AchsenSchreibeStatusBits();
    AchseZustandsmaschine(a);
    EXPECT_EQ(a.lStatus.load(), 47);
}

// ---- the main flows ---------------------------------------------------------------------------------------

enum class Aktion { Nichts, Anforderung, AntriebsFehler };
// One scripted cycle: an optional action before the cycle, and the status expected after the
// state-machine pass and again after the drive step.
struct tSchritt {
    Aktion aktion;
    // Points at the request byte that an Anforderung row writes; code is the value written into
    // it.
    std::atomic<int8_t> AchsData::*feld;
    int8_t code;
    int32_t nachPass;     // lStatus after the state-machine pass
    int32_t nachAntrieb;  // lStatus after the drive module's step
};

TEST_F(AxisStateMachine, MainSequencesStepByStep) {
    AchsData& a = atA[0];
    a.lZielPosition = 100;
    using A = AchsData;
    // Each row is one cycle of 10 ms. In the move rows, the pass enters 17 and the drive answers
    // 18, two steps later the drive answers 19, and the next pass reaches 20.
    const tSchritt ablauf[] = {
        // start-up: presence check, identification and initialisation
        {Aktion::Nichts, nullptr, 0, 3, 4},
        {Aktion::Nichts, nullptr, 0, 5, 6},
        {Aktion::Nichts, nullptr, 0, 7, 7},
        // switch-on: the delay of 2 x 10 ms, enable, displacement check
        {Aktion::Anforderung, &A::bSchalteEin, 1, 8, 8},
        {Aktion::Nichts, nullptr, 0, 8, 8},
        {Aktion::Nichts, nullptr, 0, 8, 8},
        {Aktion::Nichts, nullptr, 0, 9, 9},
        {Aktion::Nichts, nullptr, 0, 10, 11},
        {Aktion::Nichts, nullptr, 0, 13, 13},
        // a move to the target
        {Aktion::Anforderung, &A::bStarteAchse, 3, 17, 18},
        {Aktion::Nichts, nullptr, 0, 18, 18},
        {Aktion::Nichts, nullptr, 0, 18, 19},
        {Aktion::Nichts, nullptr, 0, 20, 20},
        // a stop of the next move, and the resume
        {Aktion::Anforderung, &A::bStarteAchse, 3, 17, 18},
        {Aktion::Anforderung, &A::bStoppeAchse, 1, 21, 22},
        {Aktion::Nichts, nullptr, 0, 24, 24},
        {Aktion::Nichts, nullptr, 0, 25, 25},
        {Aktion::Anforderung, &A::bFortsetzen, 1, 17, 18},
        {Aktion::Nichts, nullptr, 0, 18, 18},
        {Aktion::Nichts, nullptr, 0, 18, 19},
        {Aktion::Nichts, nullptr, 0, 20, 20},
        // homing
        {Aktion::Anforderung, &A::bReferenzfahrt, 3, 30, 31},
        {Aktion::Nichts, nullptr, 0, 31, 32},
        {Aktion::Nichts, nullptr, 0, 32, 33},
        {Aktion::Nichts, nullptr, 0, 34, 34},
        // a drive fault and its reset
        {Aktion::AntriebsFehler, nullptr, 0, 34, 47},
        {Aktion::Nichts, nullptr, 0, 48, 48},
        {Aktion::Anforderung, &A::bReset, 1, 77, 78},
        {Aktion::Nichts, nullptr, 0, 39, 39},
        {Aktion::Nichts, nullptr, 0, 7, 7},
    };
    int nr = 0;
    for (const tSchritt& s : ablauf) {
        SCOPED_TRACE("step " + std::to_string(nr++));
        // The request byte is written through the member pointer before the cycle, just as a
        // caller would set it.
        if (s.aktion == Aktion::Anforderung) (a.*s.feld) = s.code;
        if (s.aktion == Aktion::AntriebsFehler) TestAntriebe[0].bFehler = true;
        // Only the 10-ms counter advances here, because the two halves of the cycle are run
        // separately so the state between them can be checked.
        ZyklusZaehler.lZaehler10ms += 1;
        AchsenBearbeiteZustandsmaschine();
        ASSERT_EQ(a.lStatus.load(), s.nachPass);
        AchsenBearbeiteAntriebe();
        ASSERT_EQ(a.lStatus.load(), s.nachAntrieb);
        if (s.aktion == Aktion::Anforderung) {
            // Every request must be consumed in the same cycle that takes it.
            EXPECT_EQ((a.*s.feld).load(), 0) << "request consumed";
        }
    }
    // After the fault and power-stage reset, the reference set by the earlier homing run must
    // still be in place.
    EXPECT_EQ(a.bReferenziert.load(), 1) << "a power-stage reset keeps the reference";
}

TEST_F(AxisStateMachine, SequenceSideEffects) {
    AchsData& a = atA[0];
    Einschalten(0);
    EXPECT_EQ(a.bSchalteEin.load(), 0);
    EXPECT_EQ(a.bEinschaltenAbgelehnt.load(), 0);

    // A start raises the start command once and marks the new start.
    a.lZielPosition = 40;
    // Code 3 is used so that the stop and resume below can be told apart by their reason code.
    a.bStarteAchse = 3;
    Zyklus();
    EXPECT_EQ(a.lStatus.load(), 18);
    EXPECT_EQ(a.bNeuStart.load(), 1);
    // The drive has already cleared the start command with Nimm in the same cycle.
    EXPECT_EQ(a.bKVLStarteAchse.load(), 0) << "consumed by the drive";

    // A stop with code 3 reaches the drive with that code, marks reason 3 and
    // records the stop position.
    a.bStoppeAchse = 3;
    // The cycle is split so the stop byte can be seen while it still holds code 3, before the
    // drive consumes it.
    ZyklusZaehler.lZaehler10ms += 1;
    AchsenBearbeiteZustandsmaschine();
    EXPECT_EQ(a.bKVLSollGestopptWerden.load(), 3);
    EXPECT_EQ(a.bGestopptDurch[3].load(), 1);
    AchsenBearbeiteAntriebe();
    ASSERT_TRUE(ZyklenBis(0, 25));
    // lStatusGestoppt holds 25 once the stop has settled.
    EXPECT_EQ(a.lStatusGestoppt.load(), 25);

    // A resume with another code is refused while reason 3 holds.
    a.bFortsetzen = 1;
    Zyklus();
    EXPECT_EQ(a.lStatus.load(), 25);
    EXPECT_EQ(a.bStartAbgelehnt.load(), 1);
    EXPECT_EQ(a.bFortsetzen.load(), 0);
    // With code 3 it restarts the move as a resume.
    a.bFortsetzen = 3;
    Zyklus();
    EXPECT_EQ(a.lStatus.load(), 18);
    EXPECT_EQ(a.bWiederanlauf.load(), 1);
    EXPECT_EQ(a.bStartAbgelehnt.load(), 0);
    ASSERT_TRUE(ZyklenBis(0, 20));
    EXPECT_EQ(a.bWiederanlauf.load(), 0);
    EXPECT_EQ(a.bNeuStart.load(), 0);

    // Homing clears and then sets the reference and takes the drive position over.
    a.bReferenziert = 1;
    a.lKVLIstPosition = 77;
    a.bReferenzfahrt = 3;
    Zyklus();
    EXPECT_EQ(a.bReferenziert.load(), 0);
    EXPECT_EQ(a.bReferenzfahrtGestartet.load(), 1);
    EXPECT_EQ(a.bKVLReferenzfahrtArt.load(), 1);
    EXPECT_EQ(a.bReferenzfahrt.load(), 0);
    ASSERT_TRUE(ZyklenBis(0, 34));
    EXPECT_EQ(a.bReferenziert.load(), 1);
    EXPECT_EQ(a.bPositionGueltig.load(), 1);
    EXPECT_EQ(a.lZielPosition.load(), 0);

    // Switch-off: after the delay the disable, then disabled; the request is cleared.
    a.bSchalteAus = 1;
    ASSERT_TRUE(ZyklenBis(0, 7));
    EXPECT_EQ(a.bOffDurch[1].load(), 1);
    EXPECT_EQ(a.bSchalteAus.load(), 0);
}

// ---- request intake --------------------------------------------------------------------------------------

struct tIntakeFall {
    // A case label, the start state, the request setup, the state expected after one pass, and the
    // checks on the bytes afterwards.
    const char* was;
    int32_t status;
    std::function<void(AchsData&)> vorbereiten;
    int32_t erwartet;
    std::function<void(const AchsData&)> pruefen;
};

TEST_F(AxisStateMachine, RequestIntakeTakesOnlyTheFirstPendingRequest) {
    const tIntakeFall faelle[] = {
        {"13: stop before off", 13,
         [](AchsData& a) {
             // Both requests are pending in state 13. Reaching 26 while the off request stays set
             // shows that stop is taken before off.
             a.bStoppeAchse = 1;
             a.bSchalteAus = 1;
         },
         26,
         [](const AchsData& a) {
             EXPECT_EQ(a.bStoppeAchse.load(), 0);
             EXPECT_EQ(a.bSchalteAus.load(), 1);
             EXPECT_EQ(a.bGestopptDurch[1].load(), 1);
             EXPECT_EQ(a.lStatusGestoppt.load(), 26);
         }},
        {"13: off before start", 13,
         [](AchsData& a) {
             // Off with code 3 reaches 38 and marks entry 3, while the start request is left
             // pending.
             a.bSchalteAus = 3;
             a.bStarteAchse = 3;
         },
         38,
         [](const AchsData& a) {
             EXPECT_EQ(a.bStarteAchse.load(), 3);
             EXPECT_EQ(a.bOffDurch[3].load(), 1);
         }},
        {"13: a stop after a coupling stop only clears the request", 13,
         [](AchsData& a) {
             // With the coupling-stop flag set, the stop request is cleared without marking a
             // reason. The switch-on request after it stays pending, so the pass takes nothing
             // more.
             a.bStopNachKopplung = 1;
             a.bStoppeAchse = 2;
             a.bSchalteEin = 1;
         },
         13,
         [](const AchsData& a) {
             EXPECT_EQ(a.bStoppeAchse.load(), 0);
             EXPECT_EQ(a.bGestopptDurch[2].load(), 0);
             EXPECT_EQ(a.bSchalteEin.load(), 1);
         }},
        {"13: homing stays requested until state 29 takes it", 13, [](AchsData& a) { a.bReferenzfahrt = 3; }, 30,
         [](const AchsData& a) { EXPECT_EQ(a.bReferenzfahrt.load(), 0); }},
        {"13: load", 13, [](AchsData& a) { a.bSollGeladenWerden = 1; }, 15,
         [](const AchsData& a) { EXPECT_EQ(a.bKVLLadeZielPosition.load(), 1); }},
        {"13: set home", 13,
         [](AchsData& a) {
             // Setting a home clears an existing reference and asks the drive for homing type 2.
             a.bReferenziert = 1;
             a.bSetzeReferenzpunkt = 1;
         },
         30,
         [](const AchsData& a) {
             EXPECT_EQ(a.bKVLMacheReferenzfahrt.load(), 2);
             EXPECT_EQ(a.bKVLReferenzfahrtArt.load(), 2);
             EXPECT_EQ(a.bSetzeReferenzpunkt.load(), 0);
             EXPECT_EQ(a.bReferenziert.load(), 0);
         }},
        {"13: jog is refused while a stop reason holds", 13,
         [](AchsData& a) {
             // Reason 5 holds, so the jog is consumed and refused and the axis stays in 13.
             a.bGestopptDurch[5] = 1;
             a.bJogPositiv = 1;
         },
         13,
         [](const AchsData& a) {
             EXPECT_EQ(a.bJogPositiv.load(), 0);
             EXPECT_EQ(a.bStartAbgelehnt.load(), 1);
         }},
        {"13: measuring mode", 13, [](AchsData& a) { a.bMessmodeEin = 1; }, 59,
         [](const AchsData& a) { EXPECT_EQ(a.bMessmodeEin.load(), 0); }},
        {"7: take-over first, switch-on stays", 7,
         [](AchsData& a) {
             // The take-over copies the drive position 55 into the target. The switch-on later in
             // the list waits for another pass.
             a.lKVLIstPosition = 55;
             a.bUebernehmePositionUndEin = 1;
             a.bSchalteEin = 1;
         },
         7,
         [](const AchsData& a) {
             EXPECT_EQ(a.lZielPosition.load(), 55);
             EXPECT_EQ(a.bUebernehmePositionUndEin.load(), 0);
             EXPECT_EQ(a.bSchalteEin.load(), 1);
         }},
        {"7: switch-on with reason 2 refused while reason 1 holds", 7,
         [](AchsData& a) {
             // Reason 1 still holds, so the switch-on with code 2 is refused. Only reason 2 is
             // cleared and the request is consumed.
             a.bOffDurch[1] = 1;
             a.bOffDurch[2] = 1;
             a.bSchalteEin = 2;
         },
         7,
         [](const AchsData& a) {
             EXPECT_EQ(a.bEinschaltenAbgelehnt.load(), 1);
             EXPECT_EQ(a.bSchalteEin.load(), 0);
             EXPECT_EQ(a.bOffDurch[2].load(), 0);
             EXPECT_EQ(a.bOffDurch[1].load(), 1);
         }},
        {"7: switch-on with reason 2 while only reason 2 holds", 7,
         [](AchsData& a) {
             // When the only reason that holds matches the code, the switch-on goes ahead to state
             // 8.
             a.bOffDurch[2] = 1;
             a.bSchalteEin = 2;
         },
         8, [](const AchsData& a) { EXPECT_EQ(a.bEinschaltenAbgelehnt.load(), 0); }},
        {"7: off only marks the reason", 7, [](AchsData& a) { a.bSchalteAus = 5; }, 7,
         [](const AchsData& a) {
             EXPECT_EQ(a.bOffDurch[5].load(), 1);
             EXPECT_EQ(a.bSchalteAus.load(), 0);
         }},
        {"7: reset before off", 7,
         [](AchsData& a) {
             // Reset ranks before off in state 7, so the state becomes 77 and the off request
             // stays set.
             a.bReset = 1;
             a.bSchalteAus = 1;
         },
         77, [](const AchsData& a) { EXPECT_EQ(a.bSchalteAus.load(), 1); }},
        {"18: switch-on before stop", 18,
         [](AchsData& a) {
             // In state 18 the switch-on is consumed first and the stop waits; the state does not
             // change.
             a.bSchalteEin = 1;
             a.bStoppeAchse = 1;
         },
         18,
         [](const AchsData& a) {
             EXPECT_EQ(a.bSchalteEin.load(), 0);
             EXPECT_EQ(a.bStoppeAchse.load(), 1);
         }},
        {"25: a start with reason 3 while reason 4 holds is consumed and refused", 25,
         [](AchsData& a) {
             // The start's own reason 3 is cleared, but reason 4 still holds, so the start is
             // consumed and refused.
             a.bGestopptDurch[3] = 1;
             a.bGestopptDurch[4] = 1;
             a.bStarteAchse = 3;
         },
         25,
         [](const AchsData& a) {
             EXPECT_EQ(a.bStarteAchse.load(), 0);
             EXPECT_EQ(a.bGestopptDurch[3].load(), 0);
             EXPECT_EQ(a.bGestopptDurch[4].load(), 1);
             EXPECT_EQ(a.bStartAbgelehnt.load(), 1);
         }},
        {"37: homing resume of a set home", 37,
         [](AchsData& a) {
             // From state 37, a resume keeps the stored homing type 2. Compare the next case,
             // where state 26 sends type 1.
             a.bKVLReferenzfahrtArt = 2;
             a.bReferenzfahrtFortsetzen = 1;
         },
         30,
         [](const AchsData& a) {
             EXPECT_EQ(a.bKVLMacheReferenzfahrt.load(), 2);
             EXPECT_EQ(a.bWiederanlauf.load(), 1);
             EXPECT_EQ(a.bReferenzfahrtFortsetzen.load(), 0);
         }},
        {"26: homing resume starts a homing run also after a set home", 26,
         [](AchsData& a) {
             a.bKVLReferenzfahrtArt = 2;
             a.bReferenzfahrtFortsetzen = 1;
         },
         30,
         [](const AchsData& a) {
             EXPECT_EQ(a.bKVLMacheReferenzfahrt.load(), 1);
             EXPECT_EQ(a.bWiederanlauf.load(), 1);
             EXPECT_EQ(a.bReferenzfahrtFortsetzen.load(), 0);
         }},
        {"26: start returns to on without a move", 26,
         [](AchsData& a) {
             // A start from state 26 returns to 13 without sending any move command to the drive.
             a.bGestopptDurch[1] = 1;
             a.bStarteAchse = 1;
         },
         13, [](const AchsData& a) { EXPECT_EQ(a.bKVLStarteAchse.load(), 0); }},
        {"31: a stop of a set home still waiting", 31,
         [](AchsData& a) {
             // In state 31 a stop sends code 1 to the drive whatever the homing type, and marks
             // the request's own code as the reason.
             a.bKVLReferenzfahrtArt = 2;
             a.bStoppeAchse = 1;
         },
         35,
         [](const AchsData& a) {
             EXPECT_EQ(a.bStoppeAchse.load(), 0);
             EXPECT_EQ(a.bKVLSollGestopptWerden.load(), 1);
             EXPECT_EQ(a.bGestopptDurch[1].load(), 1);
         }},
        {"31: a stop of a homing run", 31,
         [](AchsData& a) {
             a.bKVLReferenzfahrtArt = 1;
             a.bStoppeAchse = 3;
         },
         35,
         [](const AchsData& a) {
             EXPECT_EQ(a.bKVLSollGestopptWerden.load(), 1);
             EXPECT_EQ(a.bGestopptDurch[3].load(), 1);
         }},
        {"48: off leaves the request set", 48, [](AchsData& a) { a.bSchalteAus = 1; }, 38,
         [](const AchsData& a) {
             EXPECT_EQ(a.bSchalteAus.load(), 1);
             EXPECT_EQ(a.bOffDurch[1].load(), 1);
         }},
        {"48: a start is not taken", 48, [](AchsData& a) { a.bStarteAchse = 1; }, 48,
         [](const AchsData& a) { EXPECT_EQ(a.bStarteAchse.load(), 1); }},
        {"56: stop of a jog", 56, [](AchsData& a) { a.bStoppeAchse = 3; }, 57,
         [](const AchsData& a) { EXPECT_EQ(a.bKVLSollGestopptWerden.load(), 1); }},
        {"62: off with a safe output goes the safe way", 62,
         [](AchsData& a) {
             // With a safe-output number set, off from state 62 leads to 73.
             a.lSafeAusgang = 30;
             a.bSchalteAus = 1;
         },
         73, [](const AchsData& a) { EXPECT_EQ(a.bOffDurch[1].load(), 1); }},
        {"an invalid reason code indexes no reason array", 13, [](AchsData& a) { a.bStoppeAchse = 100; }, 26,
         [](const AchsData& a) {
             // Code 100 still stops the axis (state 26), but entries 1 to 7 of the reason array
             // stay 0.
             for (int i = 1; i < 8; ++i) EXPECT_EQ(a.bGestopptDurch[i].load(), 0);
         }},
    };
    for (const tIntakeFall& f : faelle) {
        SCOPED_TRACE(f.was);
        AchsData& a = atA[0];
        // The record is zeroed and set up again for each case, so no byte from one case reaches
        // the next.
        std::memset(static_cast<void*>(&a), 0, sizeof a);
        InitAchsData(0, 1);
        BereiteAchse(0);
        a.lStatus = f.status;
        f.vorbereiten(a);
        // Exactly one pass and no drive step, so the commands the pass writes stay visible to the
        // checks.
        AchseZustandsmaschine(a);
        EXPECT_EQ(a.lStatus.load(), f.erwartet);
        f.pruefen(a);
    }
}

// A refused start stays pending and holds back every later request of the
// state, in every pass, until the stop reason is cleared.
TEST_F(AxisStateMachine, RefusedStartBlocksTheLaterRequests) {
    AchsData& a = atA[0];
    Einschalten(0);
    // Reason 4 blocks the start with code 3, and every request below is one that the pass would
    // take after the start.
    a.bGestopptDurch[4] = 1;
    a.bStarteAchse = 3;
    a.bJogPositiv = 1;
    a.bSollGeladenWerden = 1;
    a.bReferenzfahrt = 1;
    a.bReset = 1;
    a.bSchalteEin = 1;
    a.bFortsetzen = 4;
    a.bMessmodeEin = 1;
    a.bIpoStart = 1;
    // bStartAbgelehnt is cleared before each cycle, so each of the five passes must refuse the
    // start again. The later requests must still be untouched each time.
    for (int k = 0; k < 5; ++k) {
        a.bStartAbgelehnt = 0;
        Zyklus();
        EXPECT_EQ(a.lStatus.load(), 13);
        EXPECT_EQ(a.bStartAbgelehnt.load(), 1);
        EXPECT_EQ(a.bStarteAchse.load(), 3);
        EXPECT_EQ(a.bJogPositiv.load(), 1);
        EXPECT_EQ(a.bSollGeladenWerden.load(), 1);
        EXPECT_EQ(a.bReferenzfahrt.load(), 1);
        EXPECT_EQ(a.bReset.load(), 1);
        EXPECT_EQ(a.bSchalteEin.load(), 1);
        EXPECT_EQ(a.bFortsetzen.load(), 4);
        EXPECT_EQ(a.bMessmodeEin.load(), 1);
        EXPECT_EQ(a.bIpoStart.load(), 1);
    }
    // Requests before the start in the list still get through.
    a.bSchalteAus = 1;
    Zyklus();
    EXPECT_EQ(a.lStatus.load(), 38);
    // The state is put back and the reason left by the off is removed, so only the start's block
    // remains.
    a.lStatus = 13;
    a.bOffDurch[1] = 0;
    // The START input clears its stop reason: the start is taken.
    a.bGestopptDurch[4] = 0;
    Zyklus();
    EXPECT_EQ(a.lStatus.load(), 18);
    EXPECT_EQ(a.bStarteAchse.load(), 0);
    EXPECT_EQ(a.bJogPositiv.load(), 1);
}

// ---- switch-on details --------------------------------------------------------------------------------------

TEST_F(AxisStateMachine, DisplacementCheckAfterSwitchOn) {
    struct Fall {
        int32_t modus;
        // With scale 1.0 and window 1.0, a displacement of 1 increment equals the window and 2
        // exceeds it.
        int32_t verschiebung;  // increments moved while off (scale 1)
        bool antriebsfehlerInAchse;
        int32_t erwartet;
        int32_t ablaufFehler;
        int32_t kvlFehler;
    };
    const Fall faelle[] = {
        {3, 1, false, 13, 0, 0},     // equal to the window: on
        {3, 2, false, 47, 582, 0},   // beyond: displaced, faulted
        {3, 2, true, 47, 0, 582},    // slave mode: the number goes to the axis
        {4, 2, false, 13, 0, 0},     // mode 4: on, and the lock is set
        {0, 50, false, 13, 0, 0},    // mode 0: no check
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE("mode " + std::to_string(f.modus) + " displacement " + std::to_string(f.verschiebung));
        // Each case starts from a zeroed record and a cleared fault state.
        std::memset(static_cast<void*>(&atA[0]), 0, sizeof atA[0]);
        InitAchsData(0, 1);
        FehlerZustandLoeschen();
        AchsData& a = BereiteAchse(0);
        a.Einschaltverfahrmode = f.modus;
        // This global decides whether the fault number goes into the axis record or into
        // lAblaufFehlernummer.
        bAntriebsfehlerInAchse = f.antriebsfehlerInAchse ? 1 : 0;
        a.lKVLIstPosition = 10;
        // The stored position and the drive position both start at 10, so only the change made in
        // state 7 counts as displacement.
        a.fGespeichertePosition = 10.0f;
        ASSERT_TRUE(ZyklenBis(0, 7));
        a.lKVLIstPosition = 10 + f.verschiebung;
        a.bSchalteEin = 1;
        ASSERT_TRUE(ZyklenBis(0, 11));
        Zyklus();
        Zyklus();
        // Two cycles after state 11 a faulted axis has already moved from 47 on to 48, so the
        // check expects 48 in that case.
        EXPECT_EQ(a.lStatus.load(), f.erwartet == 47 ? 48 : f.erwartet);
        EXPECT_EQ(lAblaufFehlernummer.load(), f.ablaufFehler);
        EXPECT_EQ(a.lKVLFehlerNummer.load(), f.kvlFehler);
        // The displaced flag is set only for modes 3 and 4 with a displacement above the window.
        EXPECT_EQ(a.bVerschoben.load(), f.verschiebung > 1 && f.modus >= 3 ? 1 : 0);
        EXPECT_EQ(a.bSchalteEin.load(), 0);
        if (f.modus == 4) {
            // 10 + 2 = 12: mode 4 takes the displaced drive position over as the target.
            EXPECT_EQ(a.lZielPosition.load(), 12) << "the position was taken over";
            EXPECT_EQ(a.pGruppenSperre.load()->load(), 1) << "the lock that applies is set";
        }
    }
    // The global is restored so that later tests see its default.
    bAntriebsfehlerInAchse = 0;
}

TEST_F(AxisStateMachine, FirstSwitchOnOnlyRecordsThePosition) {
    AchsData& a = atA[0];
    a.Einschaltverfahrmode = 3;
    // On the first switch-on no check is made; the drive position 500 is only stored, and no fault
    // number is set.
    a.bErsteEinschaltung = 1;
    a.lKVLIstPosition = 500;
    Einschalten(0);
    EXPECT_EQ(a.bErsteEinschaltung.load(), 0);
    EXPECT_FLOAT_EQ(a.fGespeichertePosition.load(), 500.0f);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
}

TEST_F(AxisStateMachine, EnableModeThreeSwitchesOnByItselfBelowOperatingStateTen) {
    AchsData& a = atA[0];
    a.FreigabeMode = 3;
    // At operating state 10 an enable mode of 3 still needs a request. One step down, at 9, the
    // axis switches on by itself without any request being set.
    Betriebsart = 10;
    ASSERT_TRUE(ZyklenBis(0, 7));
    for (int k = 0; k < 10; ++k) Zyklus();
    EXPECT_EQ(a.lStatus.load(), 7) << "at operating state 10 a request is needed";
    Betriebsart = 9;
    Zyklus();
    EXPECT_EQ(a.lStatus.load(), 8);
    ASSERT_TRUE(ZyklenBis(0, 13));
    EXPECT_EQ(a.bSchalteEin.load(), 0);
}

TEST_F(AxisStateMachine, SafeOutputSequences) {
    AchsData& a = atA[0];
    // Output 33 is word 2, bit 0, in the same numbering where 17 is word 1, bit 0.
    a.lSafeAusgang = 33;
    ASSERT_TRUE(ZyklenBis(0, 44));
    EXPECT_EQ(Ausgaenge[2].load() & 1u, 1u) << "safe output 33 set on the way to safe";
    // Switch-on from safe drops the safe output after the switch-on delay.
    a.bSchalteEin = 1;
    Zyklus();
    EXPECT_EQ(a.lStatus.load(), 45);
    ASSERT_TRUE(ZyklenBis(0, 46));
    EXPECT_EQ(Ausgaenge[2].load() & 1u, 0u);
    ASSERT_TRUE(ZyklenBis(0, 13));
    // Switch-off of a faulted axis: the request stays set through disable,
    // brake wait, safe output and start lock, and is cleared when safe.
    TestAntriebe[0].bFehler = true;
    ASSERT_TRUE(ZyklenBis(0, 48));
    a.bSchalteAus = 1;
    Zyklus();
    EXPECT_EQ(a.lStatus.load(), 38);
    // Both intermediate states, 41 and 43, must be passed on the way to safe state 44.
    ASSERT_TRUE(ZyklenBis(0, 41));
    ASSERT_TRUE(ZyklenBis(0, 43));
    EXPECT_EQ(Ausgaenge[2].load() & 1u, 1u);
    EXPECT_EQ(a.bSchalteAus.load(), 1) << "cleared only when safe";
    ASSERT_TRUE(ZyklenBis(0, 44));
    EXPECT_EQ(a.bSchalteAus.load(), 0);
}

// ---- moves ---------------------------------------------------------------------------------------------------

TEST_F(AxisStateMachine, InputStopTripsTheMoveAndReturnsToOn) {
    AchsData& a = atA[0];
    Einschalten(0);
    // The move is given 1000 steps so it cannot finish before the input stop trips.
    TestAntriebe[0].lFahrSchritte = 1000;
    a.pEingangsStopWort = reinterpret_cast<const uint16_t*>(&Eingaenge[3]);
    a.cEingangsStopBit = 2;
    a.cEingangsStopPegel = 1;
    a.lEingangsStop1Modus = 1;
    // 4 sets bit 2 of the stop word. In this test and the next, the stop trips when the bit leaves
    // the cEingangsStopPegel value.
    Eingaenge[3] = 4;
    a.lKVLIstPosition = 0;
    a.lZielPosition = 1000;
    a.bStarteAchse = 3;
    Zyklus();
    EXPECT_EQ(a.lStatus.load(), 18);
    // The start moves the channel mode from 1 to 2.
    EXPECT_EQ(a.lEingangsStop1Modus.load(), 2) << "armed by the start";
    Zyklus();
    EXPECT_EQ(a.lStatus.load(), 18);
    a.lKVLIstPosition = 321;
    Eingaenge[3] = 0;
    // The cycle is split to see the stop command and the trip marks before the drive consumes
    // them.
    ZyklusZaehler.lZaehler10ms += 1;
    AchsenBearbeiteZustandsmaschine();
    EXPECT_EQ(a.lStatus.load(), 21);
    EXPECT_EQ(a.bKVLSollGestopptWerden.load(), 1);
    EXPECT_EQ(a.lEingangsStop1Modus.load(), 4);
    EXPECT_EQ(a.bEingangsStopAusgeloest.load(), 1);
    EXPECT_EQ(a.bGestopptDurch[2].load(), 1);
    AchsenBearbeiteAntriebe();
    // At most 5 cycles back to 13. The trip then clears the mode and reason 2, and the stop
    // position 321 becomes the target.
    ASSERT_TRUE(ZyklenBis(0, 13, 5));
    EXPECT_EQ(a.lEingangsStop1Modus.load(), 0);
    EXPECT_EQ(a.bGestopptDurch[2].load(), 0);
    EXPECT_EQ(a.lZielPosition.load(), 321) << "the stop position was taken over";
}

TEST_F(AxisStateMachine, SecondInputStopChannelUsesTheSecondStopCommand) {
    AchsData& a = atA[0];
    Einschalten(0);
    TestAntriebe[0].lFahrSchritte = 1000;
    a.pEingangsStopWort = reinterpret_cast<const uint16_t*>(&Eingaenge[0]);
    a.cEingangsStopBit = 0;
    a.cEingangsStopPegel = 0;
    a.lEingangsStop2Modus = 1;
    a.bStarteAchse = 3;
    Zyklus();
    // Bit 0 rises above the level 0 and trips channel 2. Only the second stop byte is written, and
    // the first stays 0.
    Eingaenge[0] = 1;
    ZyklusZaehler.lZaehler10ms += 1;
    AchsenBearbeiteZustandsmaschine();
    EXPECT_EQ(a.lStatus.load(), 21);
    EXPECT_EQ(a.bKVLSollGestopptWerden2.load(), 1);
    EXPECT_EQ(a.bKVLSollGestopptWerden.load(), 0);
    EXPECT_EQ(a.lEingangsStop2Modus.load(), 4);
}

TEST_F(AxisStateMachine, InPositionWindowCheck) {
    AchsData& a = atA[0];
    a.bInPositionsFensterPruefen = 1;
    a.lInPositionsFenster = 5;
    Einschalten(0);
    a.lZielPosition = 100;
    a.bStarteAchse = 3;
    ASSERT_TRUE(ZyklenBis(0, 135));
    // Entering 135 starts a countdown of 1000 passes.
    EXPECT_EQ(a.lCountdown.load(), 1000);
    // The drive reports a position outside the window: no progress.
    a.lKVLIstPosition = 105;
    a.bKVLNeueIstPosition = 1;
    AchseZustandsmaschine(a);
    EXPECT_EQ(a.lStatus.load(), 135);
    // The pass consumes the new-position flag even when the position is outside.
    EXPECT_EQ(a.bKVLNeueIstPosition.load(), 0);
    a.lKVLIstPosition = 104;
    a.bKVLNeueIstPosition = 1;
    AchseZustandsmaschine(a);
    EXPECT_EQ(a.lStatus.load(), 20);

    // Outside the window for 1000 passes: system error 376, faulted.
    a.lZielPosition = 200;
    a.bStarteAchse = 3;
    ASSERT_TRUE(ZyklenBis(0, 135));
    a.lKVLIstPosition = 0;
    int passes = 0;
    // The flag is raised before every pass so that each pass checks again. 1000 passes outside the
    // window are followed by one more pass that faults, giving 1001.
    while (a.lStatus.load() == 135 && passes < 2000) {
        a.bKVLNeueIstPosition = 1;
        AchseZustandsmaschine(a);
        ++passes;
    }
    EXPECT_EQ(passes, 1001);
    EXPECT_EQ(a.lStatus.load(), 47);
    EXPECT_EQ(Fehlernummer.load(), 376);
}

TEST_F(AxisStateMachine, LoadedMoveAndJog) {
    AchsData& a = atA[0];
    Einschalten(0);
    a.bSollGeladenWerden = 1;
    Zyklus();
    // A load request goes to 15, and a stop there goes to 16 and records 15 as the stopped state.
    EXPECT_EQ(a.lStatus.load(), 15);
    a.bStoppeAchse = 1;
    Zyklus();
    EXPECT_EQ(a.lStatus.load(), 16);
    EXPECT_EQ(a.lStatusGestoppt.load(), 15);
    a.bGeladeneAchseSollGestartetWerden = 1;
    Zyklus();
    EXPECT_EQ(a.lStatus.load(), 18);
    ASSERT_TRUE(ZyklenBis(0, 20));

    a.bJogNegativ = 1;
    Zyklus();
    EXPECT_EQ(a.lStatus.load(), 56);
    // The jog request is cleared only by the second cycle after the jog starts.
    Zyklus();
    EXPECT_EQ(a.bJogNegativ.load(), 0);
    a.bStoppeAchse = 1;
    Zyklus();
    // The test drive answers a stop outside homing with 22.
    EXPECT_EQ(a.lStatus.load(), 22);
    ASSERT_TRUE(ZyklenBis(0, 25));
}

TEST_F(AxisStateMachine, MeasuringModeRoundTrip) {
    AchsData& a = atA[0];
    Einschalten(0);
    a.bMessmodeEin = 1;
    ASSERT_TRUE(ZyklenBis(0, 62));
    EXPECT_TRUE(AchsStatusIstMessmode(a.lStatus.load()));
    a.lKVLIstPosition = 42;
    // The displaced flag is preset so the test can see that leaving measuring mode clears it and
    // takes the drive position 42 over as the target.
    a.bVerschoben = 1;
    a.bMessmodeAus = 1;
    ASSERT_TRUE(ZyklenBis(0, 13));
    EXPECT_EQ(a.lZielPosition.load(), 42);
    EXPECT_EQ(a.bVerschoben.load(), 0);
    a.bMessmodeEin = 1;
    ASSERT_TRUE(ZyklenBis(0, 62));
    // Ending measuring mode goes straight to 7 in one cycle.
    a.bMessmodeBeenden = 1;
    Zyklus();
    EXPECT_EQ(a.lStatus.load(), 7);
}

// ---- history, outputs, group mirror ------------------------------------------------------------------------

TEST_F(AxisStateMachine, HistoryOnlyWhileActive) {
    AchsData& a = atA[0];
    Einschalten(0);
    // Without bHistorieAktiv, the whole switch-on sequence leaves the history empty.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(a.cStatus[i].load(), 0);
    EXPECT_EQ(a.lStatusVorher.load(), 0);
    EXPECT_EQ(a.lStatusVorVorher.load(), 0);

    a.bHistorieAktiv = 1;
    Zyklus();
    EXPECT_EQ(a.cStatus[0].load(), 13);
    a.bSchalteAus = 1;
    Zyklus();
    EXPECT_EQ(a.lStatus.load(), 38);
    EXPECT_EQ(a.lStatusVorher.load(), 13);
    // cStatus[0] holds the newest state and older entries move up, with lStatusZeit[0] recording
    // the cycle tick of the change.
    EXPECT_EQ(a.cStatus[0].load(), 38);
    EXPECT_EQ(a.cStatus[1].load(), 13);
    EXPECT_EQ(a.lStatusZeit[0].load(), ZyklusZaehler.lZyklusTick.load());
    ASSERT_TRUE(ZyklenBis(0, 7));
    // Read newest first, the off path in this test went 38, 58, 39, 7.
    EXPECT_EQ(a.cStatus[0].load(), 7);
    EXPECT_EQ(a.cStatus[1].load(), 39);
    EXPECT_EQ(a.cStatus[2].load(), 58);
    EXPECT_EQ(a.cStatus[3].load(), 38);
}

TEST_F(AxisStateMachine, StatusOutputsFollowTheStateAndBlink) {
    AchsData& a = atA[0];
    a.lGestopptAusgang = 17;  // output word 1, bit 0
    a.lAusAusgang = 18;       // output word 1, bit 1
    ASSERT_TRUE(ZyklenBis(0, 7));
    Zyklus();
    // Bit 1 (off) is set and bit 0 (stopped) is clear, giving 2, and the changed-output flag of
    // word 0 is raised.
    EXPECT_EQ(Ausgaenge[1].load() & 3u, 2u) << "disabled: off, not stopped";
    EXPECT_EQ(AusgangGeaendert[0].load(), 1);
    a.bSchalteEin = 1;
    ASSERT_TRUE(ZyklenBis(0, 13));
    a.bStoppeAchse = 1;
    Zyklus();
    EXPECT_EQ(a.lStatus.load(), 26);
    EXPECT_EQ(Ausgaenge[1].load() & 3u, 1u) << "stopped, on";

    a.bStopAnzeigeBlinken = 1;
    // The counter starts at 8000, a multiple of 16, so bit 3 of 8000+t equals bit 3 of t. The
    // blinking output is on for t from 8 to 15 and from 24 to 31.
    for (uint32_t t = 0; t < 32; ++t) {
        ZyklusZaehler.lZaehler10ms = 8000 + t;
        AchseZustandsmaschine(a);
        EXPECT_EQ(Ausgaenge[1].load() & 1u, (t & 8u) != 0 ? 1u : 0u) << t;
    }

    // As markers when the control inputs are markers (blinking stays an output).
    a.bStopAnzeigeBlinken = 0;
    // With marker inputs the status bits go to MerkerPuffer word 1 instead, and output word 1
    // stays 0.
    a.bSteuerEingaengeAusMerkern = 1;
    Ausgaenge[1] = 0;
    AchseZustandsmaschine(a);
    EXPECT_EQ(MerkerPuffer[1] & 3u, 1u);
    EXPECT_EQ(Ausgaenge[1].load(), 0u);
}

TEST_F(AxisStateMachine, GroupSlotMirrorsTheState) {
    AchsData& a = atA[0];
    // The slot in row 2, column 5 is set so that the test does not read the slot BereiteAchse
    // chose.
    a.pGruppenStatus = &AchsGruppenStatusTabelle[2][5];
    ASSERT_TRUE(ZyklenBis(0, 7));
    Zyklus();
    EXPECT_EQ(AchsGruppenStatusTabelle[2][5].load(), 7);
    // With no slot the state change after switch-on is written nowhere, and the old value 7
    // remains.
    a.pGruppenStatus = nullptr;
    a.bSchalteEin = 1;
    Zyklus();
    EXPECT_EQ(AchsGruppenStatusTabelle[2][5].load(), 7) << "no slot: nothing written";
}

TEST_F(AxisStateMachine, StateSixTakesTheReferenceFromAnAbsoluteEncoder) {
    AchsData& a = atA[0];
    // For an absolute encoder, state 6 sets the reference, the valid position and the gantry
    // reference, keeps the bCommObj548Bit7Loeschen byte, and writes 1.0 to parameter 72.
    a.bAbsolutGeber = 1;
    a.bCommObj548Bit7Loeschen = 1;
    ASSERT_TRUE(ZyklenBis(0, 7));
    EXPECT_EQ(a.bReferenziert.load(), 1);
    EXPECT_EQ(a.bPositionGueltig.load(), 1);
    EXPECT_EQ(a.bGantryReferenziert.load(), 1);
    EXPECT_EQ(a.bCommObj548Bit7Loeschen.load(), 1);
    EXPECT_FLOAT_EQ(Lade(HoleAntriebsParameterBlock(0)->fP[72]), 1.0f);

    std::memset(static_cast<void*>(&a), 0, sizeof a);
    InitAchsData(0, 1);
    BereiteAchse(0);
    a.bCommObj548Bit7Loeschen = 1;
    // Through the stored-reference path the axis is referenced, but the gantry reference stays 0,
    // the byte is cleared and parameter 72 is 0.
    a.bReferenzErhalten = 1;
    a.bReferenzGespeichert = 1;
    ASSERT_TRUE(ZyklenBis(0, 7));
    EXPECT_EQ(a.bReferenziert.load(), 1);
    EXPECT_EQ(a.bGantryReferenziert.load(), 0);
    EXPECT_EQ(a.bCommObj548Bit7Loeschen.load(), 0);
    EXPECT_FLOAT_EQ(Lade(HoleAntriebsParameterBlock(0)->fP[72]), 0.0f);
}

// ---- threads ---------------------------------------------------------------------------------------------------

// A pass that finds the axis taken by another thread skips it; so does the drive step.
TEST_F(AxisStateMachine, BusyAxisIsSkipped) {
    AchsData& a = atA[0];
    {
        // The claim holds the axis for this block, so a second claim fails and both the pass and
        // the drive step leave the axis alone.
        AchsBelegung fremd(a);
        ASSERT_TRUE(fremd);
        EXPECT_FALSE(AchseBelegen(a));
        AchseZustandsmaschine(a);
        EXPECT_EQ(a.lStatus.load(), 1);
        a.lStatus = 3;
        a.bKVLPruefeObSlaveDa = 1;
        AchsenBearbeiteAntriebe();
        EXPECT_EQ(a.lStatus.load(), 3);
        // Zero calls shows that the drive step skipped the axis entirely rather than calling it
        // with nothing to do.
        EXPECT_EQ(TestAntriebe[0].lAufrufe, 0);
    }
    // Once the claim is released at the end of the block, the pending presence check is answered
    // with 4, and the next pass moves on to 5.
    AchsenBearbeiteAntriebe();
    EXPECT_EQ(a.lStatus.load(), 4);
    AchseZustandsmaschine(a);
    EXPECT_EQ(a.lStatus.load(), 5);
}

// Passes from a second thread (as the operating-mode thread's waits run them)
// while the cycle runs passes and drive steps: every axis still walks its
// sequence to the end.
TEST_F(AxisStateMachine, PassesFromTwoThreads) {
    Speichere(Systemkonfiguration.lAnzahlAchsen, 16);
    for (int i = 0; i < 16; ++i) {
        BereiteAchse(i);
        atA[i].lZielPosition = 1000 + i;
    }
    std::atomic<bool> weiter{true};
    // The second thread runs passes without pause until weiter is cleared, racing the passes and
    // drive steps of Zyklus.
    std::thread zweiter([&] {
        while (weiter.load()) AchsenBearbeiteZustandsmaschine();
    });
    bool alleFertig = false;
    for (int k = 0; k < 100000 && !alleFertig; ++k) {
        Zyklus();
        alleFertig = true;
        for (AchsData& a : atA) {
            const int32_t s = a.lStatus.load();
            if (s == 7) a.bSchalteEin = 1;
            // A start is requested only while no start command is waiting for the drive, so a
            // start is not asked for twice.
            if (s == 13 && a.bKVLStarteAchse.load() == 0) a.bStarteAchse = 3;
            if (s != 20) alleFertig = false;
        }
    }
    // The thread is stopped and joined before the results are checked.
    weiter = false;
    zweiter.join();
    EXPECT_TRUE(alleFertig);
    // The drive copies each target into the position, so every axis must end at its own value,
    // 1000 + i.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(atA[i].lKVLIstPosition.load(), 1000 + i);
}

}  // namespace
