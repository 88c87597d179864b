// kinoTAR S2 drive parameters: the CommObj lists per firmware version, the
// motor-variant parameter texts, and on the simulated bus the whole-list
// transfer with restart, the single read and the name reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "axes/axis_requests.h"
#include "core/config.h"
#include "drives/kinotar_s2_fixture.h"
#include "drives/servo/kinotar_s2_parameter.h"
#include "runtime/drive_parameter_wiring.h"
#include "runtime/runtime_init.h"

namespace {

// ---- id tables and lists -------------------------------------------------------------------

TEST(KinoTarS2CommObj, VersionenUndTabellen) {
    struct Fall {
        uint32_t firmware;
        uint32_t version;
        int32_t anzahl;
    };
    const Fall faelle[] = {
        {0x3048118, 0x3040000, 448}, {0x3048117, 0, 0},         {0x3040000, 0, 0},           {0x1000000, 0, 0},
        {0x3050000, 0x3050000, 444}, {0x3055555, 0x3050000, 444}, {0x305FFFF, 0x3050000, 444},
        {0x3060000, 0x4000001, 447}, {0x6030001, 0x4000001, 447}, {0xFFFFFFFF, 0x4000001, 447},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.firmware);
        EXPECT_EQ(kinoTARS2_HoleParameterVersion(f.firmware), f.version);
        EXPECT_EQ(kinoTARS2_HoleAnzahlCommObj(f.version), f.anzahl);
    }
    EXPECT_EQ(kinoTARS2_HoleAnzahlCommObj(0x4000000), 445);

    // Every table ends with 720; the read-only rows are the fourteen of the
    // base (eighteen with 20 to 23 in 0x3040000), and the duplicates sit
    // where the versions put them.
    struct Tabelle {
        uint32_t version;
        int lesend;
        std::vector<uint16_t> vorLetzter;  // rows just before 720
    };
    const Tabelle tabellen[] = {
        {0x3040000, 18, {759}},
        {0x3050000, 14, {759}},
        {0x4000000, 14, {1843}},
        {0x4000001, 14, {1843, 548, 549}},
    };
    for (const Tabelle& t : tabellen) {
        SCOPED_TRACE(t.version);
        const tCommObjZeile* z = kinoTARS2_HoleCommObjTabelle(t.version);
        const int n = kinoTARS2_HoleAnzahlCommObj(t.version);
        EXPECT_EQ(z[n - 1].id, 720);
        int lesend = 0;
        for (int i = 0; i < n; ++i) {
            EXPECT_TRUE(z[i].zugriff == 1 || z[i].zugriff == 3) << i;
            EXPECT_EQ(z[i].null, 0);
            if (z[i].zugriff == 1) ++lesend;
        }
        EXPECT_EQ(lesend, t.lesend);
        const int m = static_cast<int>(t.vorLetzter.size());
        for (int i = 0; i < m; ++i) EXPECT_EQ(z[n - 1 - m + i].id, t.vorLetzter[i]);
    }
    const tCommObjZeile* alt = kinoTARS2_HoleCommObjTabelle(0x3040000);
    EXPECT_EQ(alt, kinoTARS2_HoleCommObjTabelle(0x1234));
    EXPECT_EQ(alt[0].id, 20);
    EXPECT_EQ(alt[0].zugriff, 3);
    // 20, 21, 22, 23 (read only) come just before 731.
    int i731 = 0;
    while (alt[i731].id != 731) ++i731;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(alt[i731 - 4 + i].id, 20 + i);
        EXPECT_EQ(alt[i731 - 4 + i].zugriff, 1);
    }
    EXPECT_EQ(kinoTARS2_CommObjTabelle[0].id, 20);
    EXPECT_EQ(kinoTARS2_CommObjTabelle[443].id, 720);
}

// Axis `achse` with its node on the firmware version given.
class KinoTarS2Liste : public ::testing::Test {
protected:
    void Achse(int achse, uint32_t firmware) {
        AchsData& a = atA[achse];
        a.lAchsIndex = achse;
        a.lKnotenIndex = achse;
        a.bCommObjListeAngelegt = 0;
        a.lAnzahlCommObj = 0;
        atMCSD[achse].lSoftwareVersion = firmware;
        atMCSD[achse].wKnotenId = static_cast<uint16_t>(achse + 1);
        atMCSD[achse].bUebertrageAntriebsparameter = 0;
    }
    void TearDown() override {
        for (int i = 0; i < 4; ++i) {
            atA[i].bCommObjListeAngelegt = 0;
            atA[i].lAnzahlCommObj = 0;
            atA[i].lMotorVariante = 0;
            atMCSD[i].bUebertrageAntriebsparameter = 0;
            atMCSD[i].lSoftwareVersion = 0;
        }
        std::memset(Konfiguration.AchsDaten, 0, sizeof Konfiguration.AchsDaten);
        std::memset(AntriebsparamterInfoData, 0, sizeof AntriebsparamterInfoData);
        FehlerZustandLoeschen();
        KinoTarS2ParameterVerdrahten();
    }
};

TEST_F(KinoTarS2Liste, AufbauNachFirmware) {
    struct Fall {
        uint32_t firmware;
        int32_t ergebnis;
        uint32_t anzahl;
        int32_t fehler;
    };
    const Fall faelle[] = {{0x3048118, 0, 448, 0}, {0x3047FFF, 1, 0, 308}, {0x3050000, 0, 444, 0},
                           {0x305FFFF, 0, 444, 0}, {0x3060000, 0, 447, 0}, {0x7000000, 0, 447, 0}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.firmware);
        Achse(1, f.firmware);
        EXPECT_EQ(kinoTARS2_LadeCommObjListe(atA[1]), f.ergebnis);
        EXPECT_EQ(Fehlernummer.load(), f.fehler);
        EXPECT_EQ(atA[1].lAnzahlCommObj, f.anzahl);
        EXPECT_EQ(atA[1].bCommObjListeAngelegt, f.ergebnis == 0 ? 1 : 0);
        if (f.fehler != 0) {
            char text[256];
            HoleFehlermeldungstext(text, sizeof text);
            EXPECT_STREQ(text, "A2 operating system version is wrong");
            EXPECT_EQ(kinoTARS2_CommObjListe(atA[1]), nullptr);
        } else {
            // Kept with the configuration: word 2 is the count, word 3 the offset.
            EXPECT_EQ(AntriebsparamterInfoData[1].lWort[0], 1u);
            EXPECT_EQ(AntriebsparamterInfoData[1].lWort[2], f.anzahl);
            EXPECT_EQ(AntriebsparamterInfoData[1].lWort[3], 0u);
            const CommObjEintrag* e = kinoTARS2_CommObjListe(atA[1]);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(e), Konfiguration.AchsDaten[1].cDaten);
            EXPECT_EQ(e[f.anzahl - 1].id, 720);
            EXPECT_EQ(kinoTARS2_SucheCommObj(atA[1], 39), kinoTARS2_WortImBlock(atA[1], atA[1].lCommObjWert39));
        }
        FehlerZustandLoeschen();
    }
}

TEST_F(KinoTarS2Liste, Id548ZweimalInVersion4000001) {
    Achse(0, 0x3060000);
    ASSERT_EQ(kinoTARS2_LadeCommObjListe(atA[0]), 0);
    const CommObjEintrag* e = kinoTARS2_CommObjListe(atA[0]);
    int erstes = -1, zweites = -1;
    for (int i = 0; i < 447; ++i) {
        if (e[i].id != 548) continue;
        (erstes < 0 ? erstes : zweites) = i;
    }
    ASSERT_GE(zweites, 0);
    EXPECT_EQ(e[zweites + 1].id, 549);
    EXPECT_EQ(kinoTARS2_SetzeCommObjWert(atA[0], 548, 0x1234), 0);
    EXPECT_EQ(e[erstes].wert, 0x1234u);
    EXPECT_EQ(e[zweites].wert, 0u);
    EXPECT_EQ(kinoTARS2_WortImBlock(atA[0], atA[0].lAP_stat_conf2_1), &e[erstes].wert);
    EXPECT_EQ(kinoTARS2_WortImBlock(atA[0], atA[0].lAP_stat_conf2_1_V4p0a), &e[zweites].wert);
    EXPECT_EQ(kinoTARS2_SetzeCommObjWert(atA[0], 548 + 0x10000, 1), 1);
    EXPECT_EQ(kinoTARS2_SetzeCommObjWert(atA[0], 21, 1), 1);

    // Without 549 the second word is the scratch word behind the list.
    Achse(0, 0x3050000);
    ASSERT_EQ(kinoTARS2_LadeCommObjListe(atA[0]), 0);
    EXPECT_EQ(atA[0].lAP_stat_conf2_1_V4p0a, KT_COMMOBJ_HILFSWORT);
}

TEST_F(KinoTarS2Liste, UeberstehtDenNeustart) {
    Achse(0, 0x3060000);
    ASSERT_EQ(kinoTARS2_LadeCommObjListe(atA[0]), 0);
    kinoTARS2_SetzeCommObjWert(atA[0], 39, 0x3939);
    kinoTARS2_SetzeCommObjWert(atA[0], 548, 0x548);
    const CommObjEintrag* liste = kinoTARS2_CommObjListe(atA[0]);
    const uint32_t zweites = atA[0].lAP_stat_conf2_1_V4p0a;
    // A new process: the axis record is blank, the configuration block holds
    // the list and its descriptor.
    atA[0].bCommObjListeAngelegt = 0;
    atA[0].lAnzahlCommObj = 0;
    atA[0].lCommObjWert39 = 0;
    atA[0].lAP_stat_conf2_1 = 0;
    atA[0].lAP_stat_conf2_1_V4p0a = 0;
    UebernehmeAchsCanEinstellungen();
    EXPECT_EQ(kinoTARS2_CommObjListe(atA[0]), liste);
    EXPECT_EQ(atA[0].lAnzahlCommObj, 447u);
    EXPECT_EQ(*kinoTARS2_WortImBlock(atA[0], atA[0].lCommObjWert39), 0x3939u);
    EXPECT_EQ(*kinoTARS2_WortImBlock(atA[0], atA[0].lAP_stat_conf2_1), 0x548u);
    EXPECT_EQ(atA[0].lAP_stat_conf2_1_V4p0a, zweites);
    EXPECT_EQ(atMCSD[0].lVersionsKennungAntriebsParamter, 0x4000001u);
}

TEST(KinoTarS2Datei, ZeilenLesenUndZerlegen) {
    struct Fall {
        const char* zeile;
        int ergebnis;
        uint32_t id, wert;
    };
    const Fall faelle[] = {
        {"0x0027 = 0x000000C8", 0, 0x27, 0xC8}, {"0x27 = 0xc8", 0, 0x27, 0xC8}, {"", -1, 0, 0},
        {" 0x0027 = 0x1", -1, 0, 0},            {"0x0027", 1, 0x27, 0},          {"0xZZ = 0x1", 1, 0, 1},
        {"0027 = 0x1", 1, 1, 0},   {"0027 = 1", 2, 0, 0},                {"0x0027 = ", 1, 0x27, 0},       {"0x0027 = 0xQ", 1, 0x27, 0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.zeile);
        uint32_t id = 0, wert = 0;
        EXPECT_EQ(kinoTARS2_ParseCommObjZeile(f.zeile, &id, &wert), f.ergebnis);
        if (f.ergebnis >= 0) {
            EXPECT_EQ(id, f.id);
            EXPECT_EQ(wert, f.wert);
        }
    }
    const std::string text = "ab\rc\r" + std::string(300, 'x') + "\r";
    char zeile[KT_ZEILE_GROESSE];
    bool lang = true;
    const char* p = text.data();
    const char* ende = p + text.size();
    EXPECT_EQ(kinoTARS2_LeseDateiZeile(zeile, p, ende, &lang), 3);
    EXPECT_STREQ(zeile, "ab");
    EXPECT_FALSE(lang);
    p += 3;
    EXPECT_EQ(kinoTARS2_LeseDateiZeile(zeile, p, ende, &lang), 2);
    p += 2;
    // A line longer than the buffer is cut at 255 characters and flagged.
    EXPECT_EQ(kinoTARS2_LeseDateiZeile(zeile, p, ende, &lang), 301);
    EXPECT_EQ(std::strlen(zeile), 255u);
    EXPECT_TRUE(lang);
    // 254 and 255 characters fit the buffer with their ending.
    for (size_t laenge : {254u, 255u}) {
        const std::string voll = std::string(laenge, 'y') + "\r";
        EXPECT_EQ(kinoTARS2_LeseDateiZeile(zeile, voll.data(), voll.data() + voll.size(), &lang),
                  static_cast<int32_t>(laenge + 1));
        EXPECT_EQ(std::strlen(zeile), laenge);
        EXPECT_FALSE(lang) << laenge;
    }
    // The last line without CR ends at the text end.
    EXPECT_EQ(kinoTARS2_LeseDateiZeile(zeile, text.data(), text.data() + 1, &lang), 2);
    EXPECT_STREQ(zeile, "a");
}

// The program store as the reader sees it: texts by name.
std::map<std::string, std::string> gTexte;
bool TexteSuchen(const char* name, std::string& text) {
    auto it = gTexte.find(name);
    if (it == gTexte.end()) return false;
    text = it->second;
    return true;
}

// A parameter line of `laenge` characters: `zeile` behind a text without an 'x'.
std::string ZeileMitLaenge(size_t laenge, const std::string& zeile) {
    return std::string(laenge - zeile.size(), '-') + zeile;
}

TEST_F(KinoTarS2Liste, MotorvariantenDatei) {
    kinoTARS2_TextSucheRegistrieren(TexteSuchen);
    struct Fall {
        const char* was;
        const char* name;
        std::string text;
        int32_t ergebnis;
        uint8_t anforderung;
        uint32_t wert27, wert26;
    };
    const Fall faelle[] = {
        {"file read", "MOTYP02_ANPARA_A03",
         "Kopf\r0x0027 = 0x00000001\r[CommObj]\r0x0027 = 0x000000C8\r\r blank\r0x001A = 0x5\r[Comment]\r0x0026 = 0x1\r", 0,
         5, 0xC8, 0x5},
        {"unknown id", "MOTYP02_ANPARA_A03", "[CommObj]\r0x0027 = 0xC8\r0x9999 = 0x1\r0x001A = 0x5\r[Comment]\r", 156,
         0, 0xC8, 0},
        {"bad line", "MOTYP02_ANPARA_A03", "[CommObj]\r0x0027 = 0xC8\r0xZZ = 0x1\r[Comment]\r", 157, 0, 0xC8, 0},
        {"too long a line", "MOTYP02_ANPARA_A03",
         "[CommObj]\r0x0027 = 0x" + std::string(260, '1') + "\r[Comment]\r", 157, 0, 0, 0},
        {"lines of 254 and 255 characters", "MOTYP02_ANPARA_A03",
         "[CommObj]\r" + ZeileMitLaenge(254, "0x0027 = 0x000000C8") + "\r" + ZeileMitLaenge(255, "0x001A = 0x5") +
             "\r[Comment]\r",
         0, 5, 0xC8, 0x5},
        {"a line of 256 characters", "MOTYP02_ANPARA_A03",
         "[CommObj]\r" + ZeileMitLaenge(256, "0x0027 = 0x000000C8") + "\r[Comment]\r", 157, 0, 0, 0},
        {"no comment", "MOTYP02_ANPARA_A03", "[CommObj]\r0x0027 = 0xC8\r", 0, 0, 0xC8, 0},
        {"no CommObj line", "MOTYP02_ANPARA_A03", "0x0027 = 0xC8\r[Comment]\r", 0, 0, 0, 0},
        {"missing file", "MOTYP03_ANPARA_A03", "[CommObj]\r[Comment]\r", 155, 0, 0, 0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        Achse(2, 0x3050000);
        ASSERT_EQ(kinoTARS2_LadeCommObjListe(atA[2]), 0);
        atA[2].lMotorVariante = 2;
        gTexte.clear();
        gTexte[f.name] = f.text;
        EXPECT_EQ(kinoTARS2_LeseMotypAnparaDatei(2), f.ergebnis);
        EXPECT_EQ(Fehlernummer.load(), f.ergebnis);
        if (f.ergebnis != 0) {
            char text[256];
            HoleFehlermeldungstext(text, sizeof text);
            EXPECT_EQ(std::string(text).substr(0, 5), "A3 - ");
        }
        EXPECT_EQ(atMCSD[2].bUebertrageAntriebsparameter.load(), f.anforderung);
        EXPECT_EQ(*kinoTARS2_SucheCommObj(atA[2], 0x27), f.wert27);
        EXPECT_EQ(*kinoTARS2_SucheCommObj(atA[2], 0x1A), f.wert26);
        EXPECT_EQ(*kinoTARS2_SucheCommObj(atA[2], 0x26), 0u);
        FehlerZustandLoeschen();
    }
    // Without a "[Comment]" line nothing is requested, so the waiting start-up
    // step goes on at once.
    gTexte.clear();
    gTexte["MOTYP02_ANPARA_A03"] = "[CommObj]\r0x0027 = 0xC9\r";
    MacheAktiviereAntriebsparameterDerMotorvariante();
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_EQ(*kinoTARS2_SucheCommObj(atA[2], 0x27), 0xC9u);
    EXPECT_EQ(atMCSD[2].bUebertrageAntriebsparameter.load(), 0);
}

// ---- on the simulated bus ----------------------------------------------------------------

// The PC tool's replies as the module gives them.
struct PcAntworten {
    std::vector<uint32_t> werte, codes;
    std::vector<std::string> texte;
};
PcAntworten gPc;
void PcWert(uint32_t w) { gPc.werte.push_back(w); }
void PcFehler(uint32_t c) { gPc.codes.push_back(c); }
void PcText(const char* t) { gPc.texte.emplace_back(t); }

class KinoTarS2Parameter : public KinoTarS2Test {
protected:
    void SetUp() override {
        KinoTarS2Test::SetUp();
        gPc = {};
        kinoTARS2_PcAntwortRegistrieren({PcWert, PcFehler, PcText});
    }
    void TearDown() override {
        ParameterVergessen();
        KinoTarS2Test::TearDown();
    }

    // Node up in 13 with the list of the drive's firmware (0x4000001, 447
    // entries): every id known to the drive with the default 0xD0D0; every
    // writable entry of the list holds id + 0x10000.
    void Bereit() {
        Hochfahren(Stufe::Initialisiert);
        AchsData& a = atA[0];
        ASSERT_EQ(kinoTARS2_LadeCommObjListe(a), 0);
        ASSERT_EQ(a.lAnzahlCommObj, 447u);
        CommObjEintrag* e = kinoTARS2_CommObjListe(a);
        for (uint32_t i = 0; i < a.lAnzahlCommObj; ++i) {
            antrieb->CommObjSetzen(e[i].id, 0xD0D0);
            if ((e[i].zugriff & 2) != 0) e[i].wert = e[i].id + 0x10000u;
        }
        atMCSD[0].lSeriennummerParametersatz = 0;
        std::strcpy(Konfiguration.ParametersatzNamen[0], "SATZ-A");
        std::strcpy(Konfiguration.AntriebsNamen[0], "Antrieb vorne links");
    }

    std::vector<int32_t> Uebertragen(uint8_t anforderung, int ms = 60000) {
        atMCSD[0].bUebertrageAntriebsparameter = anforderung;
        return Weg([&] { return atMCSD[0].bUebertrageAntriebsparameter.load() == 0 && Zustand() == 13 &&
                                atA[0].bKVLMacheResetLeistungsteil.load() == 0; },
                   ms);
    }
};

TEST_F(KinoTarS2Parameter, GanzeListeMitNeustart) {
    Bereit();
    AchsData& a = atA[0];
    tMCSD& k = atMCSD[0];
    const CommObjEintrag* e = kinoTARS2_CommObjListe(a);
    kinoTARS2_SetzeCommObjWert(a, 548, 0x5480);
    a.lStatus = 0;
    for (int absolut : {0, 1}) {
        SCOPED_TRACE(absolut);
        a.bAbsolutGeber = static_cast<int8_t>(absolut);
        const auto vorher = antrieb->CommObjSchreibungen().size();
        const uint32_t geber = antrieb->GeberGespeichert();
        const auto weg = Uebertragen(5);
        ASSERT_EQ(Zustand(), 13);
        EXPECT_EQ(weg.front(), 13);
        EXPECT_EQ(weg[1], 51);
        EXPECT_EQ(weg[2], 4);
        EXPECT_EQ(weg[3], 88);
        EXPECT_NE(std::find(weg.begin(), weg.end(), 48), weg.end());
        EXPECT_EQ(a.lStatus.load(), 78);
        EXPECT_EQ(Fehlernummer.load(), 0);
        EXPECT_EQ(antrieb->GeberGespeichert() - geber, static_cast<uint32_t>(absolut));

        // In list order, every writable entry once, the read-only ones never;
        // the second 548 carries the first one's value just before 549.
        const auto alle = antrieb->CommObjSchreibungen();
        std::vector<std::pair<uint32_t, uint32_t>> liste;
        for (size_t i = vorher; i < alle.size(); ++i)
            if (alle[i].first != 490 && (alle[i].first < 1250 || alle[i].first > 1253)) liste.push_back(alle[i]);
        std::vector<std::pair<uint32_t, uint32_t>> erwartet;
        for (uint32_t i = 0; i < a.lAnzahlCommObj; ++i)
            if ((e[i].zugriff & 2) != 0) erwartet.emplace_back(e[i].id, e[i].wert);
        EXPECT_EQ(liste, erwartet);
        EXPECT_EQ(e[444].id, 548);
        EXPECT_EQ(e[444].wert, 0x5480u);
        // The drive holds the values after its reset, the read-only ids their defaults.
        for (uint32_t i = 0; i < a.lAnzahlCommObj; ++i) {
            const uint32_t soll = (e[i].zugriff & 2) != 0 ? (e[i].id == 548 ? 0x5480u : e[i].id + 0x10000u) : 0xD0D0u;
            if (e[i].id == 490) continue;
            ASSERT_EQ(antrieb->CommObj(e[i].id), soll) << e[i].id;
        }
        EXPECT_EQ(antrieb->ParametersatzName(), "SATZ-A");
        EXPECT_EQ(antrieb->AntriebsName(), "Antrieb vorne links");
        EXPECT_EQ(k.lSeriennummerParametersatz, 4711u);
    }
    EXPECT_EQ(antrieb->AnzahlLaden(), 2u);
    EXPECT_EQ(antrieb->AnzahlSichern(), 2u);
    EXPECT_TRUE(gPc.werte.empty());
    EXPECT_TRUE(gPc.codes.empty());

    // Asked by the PC tool: the reply is the value 0 once the drive is back.
    Uebertragen(1);
    EXPECT_EQ(gPc.werte, (std::vector<uint32_t>{0}));
    EXPECT_TRUE(gPc.codes.empty());
}

TEST_F(KinoTarS2Parameter, BeschaeftigtBleibtEndetAlsZeitueberschreitung) {
    Bereit();
    // Busy for 150 reads: the 151st read finds the drive ready.
    antrieb->BeschaeftigtNachLadenSetzen(150);
    Uebertragen(1, 100000);
    EXPECT_EQ(gPc.werte, (std::vector<uint32_t>{0}));
    EXPECT_TRUE(gPc.codes.empty());
    ASSERT_EQ(antrieb->AnzahlSichern(), 1u);
    gPc = {};
    atMCSD[0].lSeriennummerParametersatz = 0;
    const auto geschrieben = antrieb->CommObjSchreibungen().size();

    // Busy for 151 reads: a time-out.
    antrieb->BeschaeftigtNachLadenSetzen(151);
    const auto weg = Uebertragen(1, 100000);
    EXPECT_EQ(Zustand(), 13);
    EXPECT_EQ(gPc.codes, (std::vector<uint32_t>{411}));
    EXPECT_TRUE(gPc.werte.empty());
    // Nothing of the list went out.
    EXPECT_EQ(antrieb->CommObjSchreibungen().size(), geschrieben);
    EXPECT_EQ(antrieb->AnzahlSichern(), 1u);
    // Nothing was saved: the drive is not recorded as holding the set.
    EXPECT_EQ(atMCSD[0].lSeriennummerParametersatz, 0u);
    EXPECT_NE(std::find(weg.begin(), weg.end(), 88), weg.end());
}

// After its reset the drive refuses the device-type read while it starts:
// the refusal is waited out like a missing answer, and the read is tried
// again every 1,001 calls, 21 times, before the pass counts as timed out.
TEST_F(KinoTarS2Parameter, AbbruchNachDemResetWirdAbgewartet) {
    Bereit();
    tMCSD& k = atMCSD[0];
    // The calls (from the request) at which the node sent a read of 0x1000
    // after the reset; the drive refuses the first `abbrueche` of them.
    auto geraetetypLesungen = [&](uint8_t anforderung, int abbrueche, const std::function<bool()>& ende) {
        std::vector<int> lesungen;
        antrieb->SdoAbortSetzen(0x1000, 0, SdoAbort::ALLGEMEIN, true, false);
        k.bUebertrageAntriebsparameter = anforderung;
        int32_t vorher = -1;
        for (int t = 1; t <= 200000 && !ende(); ++t) {
            Sleep(1);
            const int32_t sub = Zustand() == 51 ? k.lSDOSubStep.load() : -1;
            if (sub == 40 && vorher != 40) lesungen.push_back(t);
            vorher = sub;
            // The refusal of the last refused read has gone out: the next one is answered.
            if (static_cast<int>(lesungen.size()) == abbrueche && t == lesungen.back() + 100)
                antrieb->SdoAbortSetzen(0x1000, 0, 0, true, false);
        }
        antrieb->SdoAbortSetzen(0x1000, 0, 0, true, false);
        return lesungen;
    };
    auto abstaende = [](const std::vector<int>& t) {
        std::vector<int> d;
        for (size_t i = 1; i < t.size(); ++i) d.push_back(t[i] - t[i - 1]);
        return d;
    };

    // Two refusals, then the answer: the transfer ends as usual.
    auto lesungen = geraetetypLesungen(1, 2, [&] {
        return k.bUebertrageAntriebsparameter.load() == 0 && Zustand() == 13 &&
               atA[0].bKVLMacheResetLeistungsteil.load() == 0;
    });
    ASSERT_EQ(lesungen.size(), 3u);
    // The re-read follows the refusal after the wait (1,001 calls and the one that sends).
    EXPECT_EQ(abstaende(lesungen), (std::vector<int>{1002, 1002}));
    EXPECT_EQ(Zustand(), 13);
    EXPECT_EQ(gPc.werte, (std::vector<uint32_t>{0}));
    EXPECT_TRUE(gPc.codes.empty());
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_EQ(antrieb->AnzahlSichern(), 1u);

    // A drive that refuses every read: 21 reads per pass, then the pass ends
    // as timed out (reset and again); after the last pass the node gives up
    // in 61 with 310.
    gPc = {};
    lesungen = geraetetypLesungen(5, 1000000, [&] { return Zustand() == 61; });
    EXPECT_EQ(Zustand(), 61);
    EXPECT_EQ(Fehlernummer.load(), 310);
    EXPECT_EQ(atA[0].lStatus.load(), 47);
    EXPECT_EQ(k.bUebertrageAntriebsparameter.load(), 0);
    EXPECT_EQ(lesungen.size(), 4u * 21u);
    int neueLesungen = 0;
    for (int d : abstaende(lesungen)) {
        if (d != 1002) {
            ++neueLesungen;
            EXPECT_GT(d, 1002);  // the reset and the delay before the first read of a pass
        }
    }
    EXPECT_EQ(neueLesungen, 3);
}

// The module's cycle with the 10-ms counters counted as the control cycle
// counts them.
void TaktMitWartezaehler() {
    AntriebsModulTest::Takt();
    if (AntriebsModulTest::gTakte % 10 != 0) return;
    ZyklusZaehler.WarteZaehler10ms.fetch_sub(1);
    ZyklusZaehler.lZaehler10ms.fetch_add(1);
}

// The start-up's wait for the transfer of a motor-variant file runs on the
// shared 10-ms countdown, which the transfer reloads: a transfer that takes
// longer than the wait's 30 s (slow answers of the drive) ends without 158.
TEST_F(KinoTarS2Parameter, MotorvarianteWartetAufDieLangeUebertragung) {
    Bereit();
    kinoTARS2_TextSucheRegistrieren(TexteSuchen);
    gTexte.clear();
    gTexte["MOTYP02_ANPARA_A01"] = "[CommObj]\r0x0027 = 0x000000C8\r[Comment]\r";
    atA[0].lMotorVariante = 2;
    antrieb->SdoAntwortVerzoegerungSetzen(40);
    SimulationStarten(TaktMitWartezaehler);
    const uint64_t start = SimulationsZeitMs();
    MacheAktiviereAntriebsparameterDerMotorvariante();
    const uint64_t dauer = SimulationsZeitMs() - start;
    SimulationStarten(AntriebsModulTest::Takt);
    antrieb->SdoAntwortVerzoegerungSetzen(0);
    atA[0].lMotorVariante = 0;
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_EQ(atMCSD[0].bUebertrageAntriebsparameter.load(), 0);
    EXPECT_GT(dauer, 30000u);
    EXPECT_EQ(antrieb->CommObj(0x27), 0xC8u);
    EXPECT_EQ(antrieb->AnzahlSichern(), 1u);
    ASSERT_TRUE(WarteAuf([] { return Zustand() == 13; }, 30000)) << Zustand();
}

TEST_F(KinoTarS2Parameter, ZuGrosserWertOhnePc) {
    Bereit();
    antrieb->CommObjGrenzenSetzen(47, 0, 100);
    atMCSD[0].bUebertrageAntriebsparameter = 5;
    Weg([&] { return Zustand() == 61; }, 60000);
    EXPECT_EQ(Zustand(), 61);
    EXPECT_EQ(atA[0].lStatus.load(), 47);
    EXPECT_EQ(Fehlernummer.load(), 346);
    char text[256];
    HoleFehlermeldungstext(text, sizeof text);
    EXPECT_STREQ(text, "A1 : AP value too high KONr=0x002F value=0x1002F");
    EXPECT_EQ(lFehlerKnoten.load(), 1);
    EXPECT_EQ(atMCSD[0].bUebertrageAntriebsparameter.load(), 0);
    // The drive was not reset: no save, no new configuration.
    EXPECT_EQ(antrieb->AnzahlSichern(), 0u);
}

TEST_F(KinoTarS2Parameter, ZuGrosserWertMitPc) {
    Bereit();
    antrieb->CommObjGrenzenSetzen(47, 0, 100);
    const auto weg = Uebertragen(1);
    // The PC tool gets the abort's code; the drive is reset and configured
    // again without a save, and nothing is raised.
    EXPECT_EQ(gPc.codes, (std::vector<uint32_t>{static_cast<uint32_t>(SdoAbortErgebnisCode(0x06090031))}));
    EXPECT_TRUE(gPc.werte.empty());
    EXPECT_EQ(Zustand(), 13);
    EXPECT_NE(std::find(weg.begin(), weg.end(), 88), weg.end());
    EXPECT_EQ(antrieb->AnzahlSichern(), 0u);
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_EQ(atMCSD[0].lSeriennummerParametersatz, 0u);
}

TEST_F(KinoTarS2Parameter, NamensIndexAbgewiesenEndetBegrenzt) {
    Bereit();
    // Every name index is refused as too low: the busy poll and the names run
    // again, three times, then the node gives up in 61 with 310.
    antrieb->CommObjGrenzenSetzen(1250, 100, 200);
    atMCSD[0].bUebertrageAntriebsparameter = 1;
    Weg([&] { return Zustand() == 61; }, 60000);
    EXPECT_EQ(Zustand(), 61);
    EXPECT_EQ(Fehlernummer.load(), 310);
    char text[256];
    HoleFehlermeldungstext(text, sizeof text);
    EXPECT_STREQ(text, "CAN : communication Time Out ID/axe 1 Statemaschine 51:21");
    EXPECT_EQ(atA[0].lStatus.load(), 47);
    EXPECT_EQ(atMCSD[0].bUebertrageAntriebsparameter.load(), 0);
    EXPECT_EQ(gPc.codes, (std::vector<uint32_t>{401}));
    EXPECT_EQ(antrieb->AnzahlLaden(), 1u);
    EXPECT_EQ(antrieb->AnzahlSichern(), 0u);
}

// The drive's cable pulled: alone on the bus, the node's first read is never
// acknowledged and holds the SDO transmit object, so a later request finds no
// free one. The single read and the name reads try again for as long as an
// answer would be waited for, then reply 411 and end as a time-out (301 in
// 30), as a read without an answer does; none holds the node.
TEST_F(KinoTarS2Parameter, EinAnfrageOhneFreiesSendeobjektEndetAlsZeitueberschreitung) {
    Bereit();
    AchsData& a = atA[0];
    tMCSD& k = atMCSD[0];
    CommObjEintrag* e = kinoTARS2_CommObjListe(a);
    k.pCommObjEintrag = &e[0];
    antrieb->Stumm(true);
    struct Fall {
        const char* name;
        std::atomic<uint8_t>& anforderung;
        int32_t zustand;
    };
    const Fall faelle[] = {
        {"single read, its request queued but never sent", k.bHoleAntriebsparameter, 52},
        {"single read, no free transmit object", k.bHoleAntriebsparameter, 52},
        {"parameter-set name", k.bLeseParametersatzName, 92},
        {"drive name", k.bLeseAntriebsName, 93},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        gPc = {};
        FehlerZustandLoeschen();
        // The pulled cable also stops the position frames; with the axis's
        // answer below 5 their supervision only counts.
        a.lStatus = 0;
        f.anforderung = 1;
        const auto weg = Weg([&] { return Zustand() == 31; }, 5000);
        EXPECT_EQ(weg, (std::vector<int32_t>{13, f.zustand, 30, 31}));
        EXPECT_EQ(Fehlernummer.load(), 301);
        EXPECT_EQ(gPc.codes, (std::vector<uint32_t>{411}));
        EXPECT_EQ(f.anforderung.load(), 0);
        a.bKVLMacheZuruecksetzenFreigabe = 1;
        Sleep(2);
        ASSERT_EQ(Zustand(), 13);
    }
}

TEST_F(KinoTarS2Parameter, EinzelwertUndNamen) {
    Bereit();
    AchsData& a = atA[0];
    tMCSD& k = atMCSD[0];
    CommObjEintrag* e = kinoTARS2_CommObjListe(a);
    const int letzter = static_cast<int>(a.lAnzahlCommObj) - 1;
    antrieb->CommObjSetzen(720, 0xABCD1234);
    k.pCommObjEintrag = &e[letzter];
    KonfigSpeicherZaehler = 0;
    k.bHoleAntriebsparameter = 1;
    auto weg = Weg([&] { return k.bHoleAntriebsparameter.load() == 0; }, 5000);
    EXPECT_EQ(weg, (std::vector<int32_t>{13, 52, 13}));
    EXPECT_EQ(e[letzter].wert, 0xABCD1234u);
    // The value read is in the configuration now: its save is armed.
    EXPECT_EQ(KonfigSpeicherZaehler.load(), KONFIG_SPEICHERN_2S);
    EXPECT_EQ(gPc.werte, (std::vector<uint32_t>{0xABCD1234u}));
    // Reading 720 arms the automatic transfer after a drive exchange.
    EXPECT_EQ(Lade(Systemkonfiguration.bAntriebsParameterUebertragen[0]), 1);
    EXPECT_EQ(k.lSeriennummerParametersatz, 4711u);

    antrieb->NamenSetzen("Satz fuer Achse 1 mit 32 Zeichen", "Kurz");
    KonfigSpeicherZaehler = 0;
    k.bLeseParametersatzName = 1;
    weg = Weg([&] { return k.bLeseParametersatzName.load() == 0; }, 5000);
    EXPECT_EQ(weg, (std::vector<int32_t>{13, 92, 13}));
    EXPECT_EQ(KonfigSpeicherZaehler.load(), KONFIG_SPEICHERN_1S);
    k.bLeseAntriebsName = 1;
    Weg([&] { return k.bLeseAntriebsName.load() == 0; }, 5000);
    EXPECT_EQ(gPc.texte, (std::vector<std::string>{"Satz fuer Achse 1 mit 32 Zeichen", "Kurz"}));
    EXPECT_STREQ(Konfiguration.ParametersatzNamen[0], "Satz fuer Achse 1 mit 32 Zeichen");
    EXPECT_STREQ(Konfiguration.AntriebsNamen[0], "Kurz");

    // A read without an answer replies 411 and ends in 30 (error 301), a name
    // read the same.
    antrieb->SdoKeineAntwortSetzen(0x2204, 0, true);
    gPc = {};
    KonfigSpeicherZaehler = 0;
    k.bHoleAntriebsparameter = 1;
    weg = Weg([&] { return Zustand() == 31; }, 5000);
    EXPECT_EQ(weg, (std::vector<int32_t>{13, 52, 30, 31}));
    EXPECT_EQ(Fehlernummer.load(), 301);
    EXPECT_EQ(k.bHoleAntriebsparameter.load(), 0);
    FehlerZustandLoeschen();
    a.bKVLMacheZuruecksetzenFreigabe = 1;
    Sleep(2);
    ASSERT_EQ(Zustand(), 13);
    k.bLeseAntriebsName = 1;
    weg = Weg([&] { return Zustand() == 31; }, 5000);
    EXPECT_EQ(weg, (std::vector<int32_t>{13, 93, 30, 31}));
    EXPECT_EQ(gPc.codes, (std::vector<uint32_t>{411, 411}));
    EXPECT_EQ(k.bLeseAntriebsName.load(), 0);
    EXPECT_EQ(KonfigSpeicherZaehler.load(), 0) << "nothing landed, nothing to save";
    KonfigSpeicherZaehler = 0;
}

}  // namespace
