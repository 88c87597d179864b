// Class 9 subcommand 76, the drive dump of one axis, over a real loopback
// connection with the protocol client: the family lines of each drive type and
// the common lines against golden texts, the axis-number refusal and the
// state trace the dump switches on.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "axes/axis_record.h"
#include "axes/state_machine.h"
#include "can/node_record.h"
#include "core/config.h"
#include "core/formatting.h"
#include "drives/cia402/node_states.h"
#include "service/pc_client.h"
#include "service/pc_protocol.h"
#include "service/pc_server_thread.h"
#include "golden_text.h"

namespace {

using namespace pcclient;

using goldtext::F;

// Formats through the product's own FloatZuText into a buffer of FLOAT_TEXT_LAENGE, so the golden
// lines use exactly the float text the dump writes.
std::string FloatText(float f) {
    char t[FLOAT_TEXT_LAENGE];
    FloatZuText(f, t);
    return t;
}

// Zero-based index into atA and atMCSD. Requests send ACHSE + 1 because the dump numbers axes from
// 1; the refusal test shows that 0 and 17 are outside the range.
constexpr int ACHSE = 4;  // axis 5

// atA and atMCSD are global arrays that persist between tests. Each test therefore gets its own
// server thread on port 9400 and a connected client, and the axis record is cleared both before
// and after the test.
class PcAntriebsDump : public ::testing::Test {
protected:
    PcServerFaden server;
    std::unique_ptr<Client> client;

    // Clears the axis before starting, so the server never dumps values left over from an earlier
    // test. ASSERT ends the test if the server or the connection cannot be set up.
    void SetUp() override {
        Leeren();
        ASSERT_TRUE(PcServerMitWerkzeugStarten(server, client, 9400)) << "no server or no connection";
    }
    // Drops the client before stopping the server. It then clears the axis again so the next test
    // starts from zeros.
    void TearDown() override {
        client.reset();
        server.Stoppen();
        Leeren();
    }
    // Resets only the fields the tests set, plus the trace switch and trace entries that a dump
    // can change. Fields such as lKVLAktuellFrequenz are left alone, which is why the golden text
    // reads them live.
    static void Leeren() {
        AchsData& a = atA[ACHSE];
        a.lAntriebstyp = 0;
        a.bHistorieAktiv = 0;
        for (auto& e : a.KvlStatus) {
            e.Zeit = 0;
            e.KvlStatus = 0;
            e.KvlSubStatus = 0;
        }
        for (auto& c : a.cStatus) c = 0;
        for (auto& z : a.lStatusZeit) z = 0;
        a.lStatus = 0;
        a.lStatusGestoppt = 0;
        for (auto& b : a.bGestopptDurch) b = 0;
        for (auto& b : a.bOffDurch) b = 0;
        a.lKVLFehlerNummer = 0;
        a.sKVLStatus = 0;
        a.sKVLStatusAlt = 0;
        a.sKVLStatusKopie = 0;
        for (auto& s : a.sSBStatusArray) s = 0;
        a.lKVLZielPosition = 0;
        a.lSynchronlage = 0;
        a.fIstPosition = 0.0f;
        a.lIstPosition = 0;
        a.bStoppeAchse = 0;
        // The node record of the same axis holds the state and sub-step shown in the family header
        // lines.
        tMCSD& k = atMCSD[ACHSE];
        k.lAktionUndKommunikationStatus = 0;
        k.lSDOSubStep = 0;
    }
    // Sends the read form (first argument false) of class 9 subcommand 76 with the axis number as
    // index. The answer carries the raw reply in roh and the text in daten.
    Antwort Dump(uint32_t achse) { return client->Frage(Anfrage(false, 9, 76, Index(achse))); }
};

// The common lines of the axis as the test leaves it: state 7, a stop by
// reason 3, drive error 0x21, an actual position of 12.5.
std::string GemeinsamGolden() {
    // Values that GemeinsamSetzen does not set are read from the record at call time. The text
    // therefore matches whatever those fields hold, and only the set values are hard coded.
    const AchsData& a = atA[ACHSE];
    std::string s = F("A->lStatus           : %d-%s\r\n", 7, AchsStatusName(7));
    s += "A->cStatus[]:";
    // Prints 16 columns from index 15 down to 0. Only entries 0 and 1 are set, so the row ends
    // "... 3 7".
    for (int i = 15; i >= 0; --i) s += F(" %7d", i == 0 ? 7 : (i == 1 ? 3 : 0));
    s += "\r\n";
    s += "A->...Zeit[]:";
    for (int i = 15; i >= 0; --i) s += F(" %7d", i == 0 ? 1500 : (i == 1 ? 900 : 0));
    s += "\r\n";
    // A zero lStatusGestoppt is shown with its name pair, not as a bare number.
    s += "A->lStatusGestoppt   : 0 NOP / NICHT_INSTALLIERT\r\n";
    // Eight columns. Setting bGestopptDurch[3] to 1 puts the 1 in the fourth column.
    s += F("A->bGestopptDurch[] : %5d %5d %5d %5d %5d %5d %5d %5d\r\n", 0, 0, 0, 1, 0, 0, 0, 0);
    s += F("A->bOffDurch[]      : %5d %5d %5d %5d %5d %5d %5d %5d\r\n", 0, 0, 0, 0, 0, 0, 0, 0);
    // The error number 33 is shown in decimal and as hex, and 33 is 0x21, hence "33 - 21hex".
    s += "A->lKVLFehlerNummer   : 33 - 21hex\r\n";
    s += F("A->lKVLAktuellFrequenz: %d\r\n", a.lKVLAktuellFrequenz.load());
    s += F("A->lKVLIstPosition    : %d\r\n", a.lKVLIstPosition.load());
    s += "A->lIstPosition       : 1250\r\n";
    s += "A->fIstPosition       : " + FloatText(12.5f) + "\r\n";
    s += F("A->lZielPosition      : %d\r\n", a.lZielPosition.load());
    s += "A->fZielPosition      : " + FloatText(a.fZielPosition.load()) + "\r\n";
    s += F("A->bKVLSollGestopptWerden             : %d\r\n", a.bKVLSollGestopptWerden.load());
    // The -1 in bStoppeAchse appears signed.
    s += "A->bStoppeAchse                       : -1\r\n";
    s += F("A->bStarteAchse                       : %d\r\n", a.bStarteAchse.load());
    s += F("A->bSollGeladenWerden                 : %d\r\n", a.bSollGeladenWerden.load());
    s += F("A->bGeladeneAchseSollGestartetWerden  : %d\r\n", a.bGeladeneAchseSollGestartetWerden.load());
    s += F("A->lTimeBeiSyncMessageErkannt         : %d\r\n", a.lTimeBeiSyncMessageErkannt.load());
    s += F("A->lTimeAchseIstInitialisiert         : %d\r\n", a.lTimeAchseIstInitialisiert.load());
    return s;
}
// Sets exactly the values GemeinsamGolden hard codes. It must run before any Dump whose expected
// text ends with GemeinsamGolden, and Leeren undoes it.
void GemeinsamSetzen() {
    AchsData& a = atA[ACHSE];
    a.lStatus = 7;
    a.cStatus[0] = 7;
    a.cStatus[1] = 3;
    a.lStatusZeit[0] = 1500;
    a.lStatusZeit[1] = 900;
    a.bGestopptDurch[3] = 1;
    a.lKVLFehlerNummer = 33;
    a.lIstPosition = 1250;
    a.fIstPosition = 12.5f;
    a.bStoppeAchse = -1;
}

// 0, 17 and 0xFFFF are all answered with code 32.
TEST_F(PcAntriebsDump, AxisNumbersOutside1To16AndTheWriteFormAreRefused) {
    for (uint32_t achse : {0u, 17u, 0xFFFFu}) {
        const Antwort a = Dump(achse);
        EXPECT_EQ(a.roh, CodeAntwort(32)) << achse;
    }
    // The write form is refused with code 20. The check after it shows that a refused request
    // leaves the trace switch off, unlike an accepted dump.
    EXPECT_EQ(client->Frage(Anfrage(true, 9, 76, IndexWert(5, 0))).roh, CodeAntwort(20));
    EXPECT_EQ(atA[ACHSE].bHistorieAktiv.load(), 0);
}

TEST_F(PcAntriebsDump, TypesWithoutADriveModuleGiveOnlyTheCommonLines) {
    GemeinsamSetzen();
    // None of these types adds a family block, so the whole reply is the common lines.
    for (int32_t typ : {0, 13, 14, 26, 99}) {
        atA[ACHSE].lAntriebstyp = typ;
        EXPECT_EQ(Dump(ACHSE + 1).roh, TextAntwort(GemeinsamGolden())) << typ;
    }
    // A state beyond the name table shows "?".
    atA[ACHSE].lStatus = 500;
    const Antwort a = Dump(ACHSE + 1);
    // An rfind at position 0 checks that the reply starts with this line. lStatus is the first
    // line when no family block precedes it.
    EXPECT_EQ(a.daten.rfind("A->lStatus           : 500-?\r\n", 0), 0u);
}

TEST_F(PcAntriebsDump, KinoTarS2StatusWordsStayFourHexDigits) {
    GemeinsamSetzen();
    AchsData& a = atA[ACHSE];
    tMCSD& k = atMCSD[ACHSE];
    a.lAntriebstyp = 17;
    // The commissioning state is shown as "$" plus eight hex digits, so 0x1F becomes $0000001F.
    k.lCommissioningState = 0x1F;
    k.lVersionsKennungAntriebsParamter = 0x4000001;
    k.lAktionUndKommunikationStatus = 0;
    k.lSDOSubStep = 3;
    // 0x8237 has the top bit set, so a 16-bit field holds it as negative. The golden text expects
    // just "8237", and the check after the dump confirms no "FFFF8237" appears.
    a.sKVLStatus = 0x8237;
    a.sSBStatusArray[0] = static_cast<int16_t>(0x8001);
    a.sSBStatusArray[2] = 0x0237;
    a.lSBArrayStatZeitArray[1] = 77;
    // The copy is shown both in decimal and hex: 0x8237 is 33335, so the line reads "33335 :
    // 8237".
    a.sKVLStatusKopie = static_cast<int16_t>(0x8237);
    a.lKVLZielPosition = 100;
    a.lSynchronlage = 110;
    a.lPositionDemandValue = 95;
    a.AnalogInput0 = -5;
    a.TorqueActualValue = 12;
    // The first info entry's words 7 and 8 are read live, because the test does not set them.
    const tAntriebsparamterInfoData& info = AntriebsparamterInfoData[0];

    std::string s = "lCommissioningState              : $0000001F\r\n";
    s += "lVersionsKennungAntriebsParamter : 4000001\r\n";
    s += F("AntriebsparamterInfoData->lAP_stat_conf2_1       : 0x%08X\r\n", info.lWort[7]);
    s += F("AntriebsparamterInfoData->lAP_stat_conf2_1_V4p0a : 0x%08X\r\n", info.lWort[8]);
    s += F("A->lAP_stat_conf2_1                              : 0x%08X\r\n", a.lAP_stat_conf2_1);
    s += F("A->lAP_stat_conf2_1_V4p0a                        : 0x%08X\r\n", a.lAP_stat_conf2_1_V4p0a);
    s += "kinoTARS2->Status               : 0 IST_IN_GRUNDSTELLUNG\r\n";
    s += "KinoTARS2->lSDOSubStep          : 3\r\n";
    s += "kinoTARS2->sKVLStatus           : 8237\r\n";
    // Three ten-wide columns in index order. 0x8001 passed as an int prints as 8001.
    s += F("sSBStatusArray                   : %10X%10X%10X\r\n", 0x8001, 0, 0x237);
    // lSBArrayStatZeitArray[1] = 77 lands in the middle column.
    s += F("lSBArrayStatZeitArray            : %10d%10d%10d\r\n", 0, 77, 0);
    s += "\r\nsKVLStatusKopie                  : 33335 : 8237\r\n";
    s += F("bKVLInterlockKopie               : %d\r\n", a.bKVLInterlockKopie.load());
    s += F("bKVLReglerfreigabeMoeglichKopie  : %d\r\n\r\n", a.bKVLReglerfreigabeMoeglichKopie.load());
    s += "lKVLZielPosition        : 100\r\n";
    s += "lSynchronlage           : 110\r\n";
    s += "lPositionDemandValue    : 95\r\n";
    // The golden value -10 is shown in decimal and as its 32-bit hex form fffffff6.
    s += "POSKorrektur ..         : -10 - fffffff6\r\n";
    s += "AnalogInput0            : -5\r\n";
    s += "TorqueActualValue       : 12\r\n";
    const Antwort antwort = Dump(ACHSE + 1);
    // The family block comes first and the common lines follow it.
    EXPECT_EQ(antwort.roh, TextAntwort(s + GemeinsamGolden()));
    EXPECT_EQ(antwort.daten.find("FFFF8237"), std::string::npos);
    // A node state beyond the module's name table shows "?".
    k.lAktionUndKommunikationStatus = 999;
    // Only the header line changes, so a find is enough here.
    EXPECT_NE(Dump(ACHSE + 1).daten.find("kinoTARS2->Status               : ?\r\n"), std::string::npos);
}

// A first dump shows zero trace rows; the switch it sets makes the module's
// trace keep the states passed since, which a later dump shows oldest first.
TEST_F(PcAntriebsDump, TheDumpSwitchesTheStateTraceOn) {
    // Types 30 and 15 both show the trace. Leeren runs again each round because the previous round
    // switched the trace on and filled entries.
    for (int32_t typ : {30, 15}) {
        Leeren();
        GemeinsamSetzen();
        AchsData& a = atA[ACHSE];
        tMCSD& k = atMCSD[ACHSE];
        a.lAntriebstyp = typ;
        // Three rows of 14 ten-wide columns: state, sub-state and time.
        const auto spur = [](const int32_t (&z)[14], const int32_t (&s)[14], const int32_t (&t)[14]) {
            std::string r = "A->KvlStatus   []:";
            for (int i = 0; i < 14; ++i) r += F("%10d", z[i]);
            r += "\r\nA->KvlSubStatus[]:";
            for (int i = 0; i < 14; ++i) r += F("%10d", s[i]);
            r += "\r\nA->........Zeit[]:";
            for (int i = 0; i < 14; ++i) r += F("%10d", t[i]);
            return r + "\r\n";
        };
        // Type 30 gets an RQ3-24 header with the state text. Type 15 gets the configuration words
        // and VIRTUELL lines and ignores zustand, which is why the second dump passes "" for it.
        const auto kopf = [&](const std::string& zustand) {
            if (typ == 30)
                return "RQ3-24->Status      : " + zustand + "\r\n" + F("RQ3-24->lSDOSubStep : %d\r\n", k.lSDOSubStep.load());
            const tAntriebsparamterInfoData& info = AntriebsparamterInfoData[0];
            return F("AntriebsparamterInfoData->lAP_stat_conf2_1       : 0x%08X\r\n", info.lWort[7]) +
                   F("AntriebsparamterInfoData->lAP_stat_conf2_1_V4p0a : 0x%08X\r\n", info.lWort[8]) +
                   F("A->lAP_stat_conf2_1                              : 0x%08X\r\n", a.lAP_stat_conf2_1) +
                   F("A->lAP_stat_conf2_1_V4p0a                        : 0x%08X\r\n", a.lAP_stat_conf2_1_V4p0a) +
                   F("VIRTUELL->lAktionUndKommunikationStatus : %d\r\n", k.lAktionUndKommunikationStatus.load()) +
                   F("VIRTUELL->lSDOSubStep                   : %d\r\n", k.lSDOSubStep.load()) +
                   F("A->bKVLStarteHoleSlaveDeviceType  : %d\r\n", a.bKVLStarteHoleSlaveDeviceType.load()) +
                   F("A->bKVLPruefeObSlaveDa            : %d\r\n", a.bKVLPruefeObSlaveDa.load()) +
                   F("A->bKVLStarteInitialisierung      : %d\r\n", a.bKVLStarteInitialisierung.load());
        };
        const int32_t null[14] = {};
        // The first dump sees node state 0 and an empty trace.
        EXPECT_EQ(Dump(ACHSE + 1).roh, TextAntwort(kopf("0 IST_IN_GRUNDSTELLUNG") + spur(null, null, null) + GemeinsamGolden()))
            << typ;
        // The accepted dump turned the switch on. Without it, the trace steps below would record
        // nothing, so the round stops here.
        ASSERT_EQ(a.bHistorieAktiv.load(), 1);

        // The module's trace step as the node passes states 1/0, 2/0, 2/1, 3/0.
        const int32_t schritte[4][2] = {{1, 0}, {2, 0}, {2, 1}, {3, 0}};
        for (const auto& s : schritte) {
            k.lAktionUndKommunikationStatus = s[0];
            k.lSDOSubStep = s[1];
            KvlStatusHistoriePruefen(k, a);
            // Calling a second time with the same state and sub-step adds no entry, so four steps
            // give exactly four entries.
            KvlStatusHistoriePruefen(k, a);  // no change: no new entry
        }
        // Entries 0..3 hold 3/0, 2/1, 2/0, 1/0; the rows show 14..1.
        int32_t z[14] = {}, sub[14] = {}, t[14] = {};
        // Column j shows entry 14 - j. Entry 3 (1/0) falls in column 11, entry 2 (2/0) in column
        // 12 and entry 1 (2/1) in column 13. Entry 0 (3/0) is not shown because the rows stop at
        // entry 1.
        z[11] = 1, z[12] = 2, z[13] = 2;
        sub[13] = 1;
        // Times are clock values the test cannot predict, so they are copied from the same entries
        // the rows show.
        for (int i = 0; i < 14; ++i) t[i] = static_cast<int32_t>(a.KvlStatus[14 - i].Zeit.load());
        // The node now stands at state 3, so type 30's header reads "3 ERKANNT".
        EXPECT_EQ(Dump(ACHSE + 1).roh, TextAntwort(kopf(typ == 30 ? "3 ERKANNT" : "") + spur(z, sub, t) + GemeinsamGolden()))
            << typ;
    }
}

// The lines of the other families, each against its golden text.
TEST_F(PcAntriebsDump, FamilyLines) {
    GemeinsamSetzen();
    AchsData& a = atA[ACHSE];
    tMCSD& k = atMCSD[ACHSE];
    k.lAktionUndKommunikationStatus = 0;
    k.lSDOSubStep = 4;
    a.bKVLInPosition = 1;
    // Status words are printed as unsigned decimal: 0xFFFE gives 65534 and 0x8000 gives 32768.
    a.cErrorcode = 0xFFFE;
    a.sWarnings = 0x8000;
    a.lKVLFehlerNummer = 33;
    struct Fall {
        int32_t typ;
        std::string zeilen;
    };
    // Types 11 and 23 give the same lines except for the state-name prefix. Type 12 reads its
    // repeat count and mode live. Type 32 shows the state without a name.
    const Fall faelle[] = {
        {11,
         "LinMot->Status       : 0 LinMotE1100_IST_IN_GRUNDSTELLUNG\r\n"
         "bKVLInPosition       : 1\r\n"
         "bKVLLaeuft           : 0\r\n"
         "bKVLReferenziert     : 0\r\n"
         "LinMot->cErrorcode   : 65534\r\n"
         "LinMot->sWarnings    : 32768\r\n"},
        {23,
         "LinMot->Status       : 0 LinMotB1100_IST_IN_GRUNDSTELLUNG\r\n"
         "bKVLInPosition       : 1\r\n"
         "bKVLLaeuft           : 0\r\n"
         "bKVLReferenziert     : 0\r\n"
         "LinMot->cErrorcode   : 65534\r\n"
         "LinMot->sWarnings    : 32768\r\n"},
        {12,
         "SkaRna->Status      : 0 IST_IN_GRUNDSTELLUNG\r\n"
         "Skarna->lSDOSubStep : 4\r\n" +
             F("lAnzahlWiederholungen: %d\r\n", k.lAnzahlWiederholungen) +
             F("bKVLModesOfOperation : %d\r\n", a.bKVLModesOfOperation.load()) +
             "bKVLInPosition       : 1\r\n"
             "bKVLLaeuft           : 0\r\n"},
        {16,
         "orbiDyn->Status      : 0 IST_IN_GRUNDSTELLUNG\r\n"
         "orbiDyn->lSDOSubStep : 4\r\n"
         "A->lKVLFehlerNummer : 33\r\n"},
        {22,
         "EPOS->Status                    : 0 IST_IN_GRUNDSTELLUNG\r\n"
         "EPOS->lSDOSubStep               : 4\r\n"},
        {32,
         "vennaFLUX->Status      : 0\r\n"
         "vennaFLUX->lSDOSubStep : 4\r\n"},
    };
    // Every case uses the same axis values; only lAntriebstyp changes.
    for (const Fall& f : faelle) {
        a.lAntriebstyp = f.typ;
        EXPECT_EQ(Dump(ACHSE + 1).roh, TextAntwort(f.zeilen + GemeinsamGolden())) << f.typ;
    }

    // QJRT: node state and sub-step, the trace rows, flags, status words and
    // the travel limits with their user-unit values.
    a.lAntriebstyp = 34;
    a.sKVLStatus = 0x0637;
    a.sKVLStatusAlt = 0x8231;
    a.lKvlVerfahrBereichMin = -2000;
    a.lKvlVerfahrBereichMax = 50000;
    // The golden limit lines pair -2000 and 50000 with -20.0 and 500.0. These are the counts
    // divided by fSkalierung 100, and they also equal fMaxWegNegativ and fMaxWegPositiv.
    a.fSkalierung = 100.0f;
    a.DrehzahlProMinuteLinkslaufMax = 3000;
    a.fMaxWegNegativ = -20.0f;
    a.fMaxWegPositiv = 500.0f;
    // Prints entries 14 down to 1 in ten-wide columns, taking each value from the given lambda.
    const auto zeile = [](const char* titel, auto wert) {
        std::string r = titel;
        for (int i = 14; i >= 1; --i) r += F("%10d", static_cast<int>(wert(i)));
        return r + "\r\n";
    };
    std::string s = "tMCSD->lAktionUndKommunikationStatus  : 0\r\n"
                    "tMCSD->lSDOSubStep                    : 4\r\n";
    // Trace contents are read live from the record rather than hard coded.
    s += zeile("tMCSD->lAktionUndKommunikationStatus[]:", [&](int i) { return a.KvlStatus[i].KvlStatus.load(); });
    s += zeile("tMCSD->lSDOSubStep                  []:", [&](int i) { return a.KvlStatus[i].KvlSubStatus.load(); });
    s += zeile("A->.............................Zeit[]:", [&](int i) { return a.KvlStatus[i].Zeit.load(); });
    s += F("A->bKVLFehler          : %d\r\n", a.bKVLFehler.load());
    s += F("A->bKVLPruefeObSlaveDa : %d\r\n", a.bKVLPruefeObSlaveDa.load());
    // Status words in this family keep a 0x prefix and four hex digits.
    s += "A->sKVLStatus          : 0x0637\r\n";
    s += "A->sKVLStatusAlt       : 0x8231\r\n";
    s += F("A->lKvlVerfahrBereichMin     : %10d    %s\r\n", -2000, FloatText(-20.0f).c_str());
    s += F("A->lKvlVerfahrBereichMax     : %10d    %s\r\n", 50000, FloatText(500.0f).c_str());
    // The speed is right-aligned in ten columns.
    s += "DrehzahlProMinuteLinkslaufMax:       3000\r\n";
    s += "A->fMaxWegNegativ      : " + FloatText(-20.0f) + "\r\n";
    s += "A->fMaxWegPositiv      : " + FloatText(500.0f) + "\r\n";
    EXPECT_EQ(Dump(ACHSE + 1).roh, TextAntwort(s + GemeinsamGolden()));
}

}  // namespace
