// The axis records' start values and the partial and full reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "axes/axis_init.h"
#include "axes/axis_record.h"
#include "core/process_image.h"
#include "interpreter/sequence.h"

namespace {

// offsetof is well defined only for standard-layout types, and the layout test relies on it.
static_assert(std::is_standard_layout_v<AchsData>);

// The date string that both resets write into the date fields they reset.
constexpr char DATUM_LEER[] = "00:00:00-00:00:00";

// One field of AchsData as a byte range, with the alignment and the name needed for the layout
// check and for failure messages.
struct Bereich {
    std::size_t von;
    std::size_t groesse;
    std::size_t ausrichtung;
    const char* name;
};
// Builds a range from a member name, with the member's alignment and its name as a string.
#define FELD(f) Bereich{offsetof(AchsData, f), sizeof(AchsData::f), alignof(decltype(AchsData::f)), #f}

// Fields that neither reset touches.
const std::vector<Bereich> BEHALTEN = {
    FELD(fGeschwindigkeit),        FELD(fVerfahrGeschwindigkeit),  FELD(fReferenzGeschwindigkeit),
    FELD(fSchleichgangBegrenzt),   FELD(fManuellGeschwindigkeit),  FELD(fSchleichgangGeschwindigkeit),
    FELD(fStartStopGeschwindigkeit), FELD(fBeschleunigung),        FELD(fOffRampe),
    FELD(fBeschleunigungAktuell),  FELD(fInkrementeProUmdrehung),  FELD(lGeschwindigkeit),
    FELD(lMaxGeschwindigkeit),     FELD(lReferenzGeschwindigkeit), FELD(lHandGeschwindigkeit),
    FELD(lSchleichGeschwindigkeit), FELD(lStartStopGeschwindigkeit), FELD(lReferenzpunkt),
    FELD(fReferenzpunkt),          FELD(lReferenzOffset),          FELD(fReferenzOffset),
    FELD(fSoftwareEndlageMin),     FELD(fSoftwareEndlageMax),      FELD(fMaxWegPositiv),
    FELD(fMaxWegNegativ),          FELD(lBeschleunigungInkremente), FELD(lOffRampe),
    FELD(lInPositionsFenster),     FELD(lIpoNeustartVerzoegerung), FELD(cGantryRolle),
    FELD(bSkalierungAusWahl),      FELD(lAntriebsNennwert),        FELD(lKVLZielPosition),
    FELD(lKVLAktuellFrequenz),     FELD(lKVLNotVerzoegerung),      FELD(lKVLReferenzGeschwindigkeit1),
    FELD(lKVLReferenzGeschwindigkeit2), FELD(lKvlVerfahrBereichMin), FELD(lKvlVerfahrBereichMax),
    FELD(DrehzahlProMinuteLinkslaufMax), FELD(lKVLObjekt2004), FELD(lKVLObjekt2020), FELD(lKVLObjekt2021),
    FELD(lTimeBeiSyncMessageErkannt), FELD(lTimeAchseIstInitialisiert),
    FELD(sEmergencyErrorCode),     FELD(cErrorRegister),           FELD(cKategorieError),
    FELD(bEmergencyEmpfangen),     FELD(sKVLStatusAlt),            FELD(bKVLEndschalterPositiv),
    FELD(bKVLEndschalterNegativ),  FELD(wStopEingangAlt),          FELD(wStartEingangAlt),
    FELD(wAusEingangAlt),          FELD(wEinEingangAlt),           FELD(wStopEingangMaske),
    FELD(wStartEingangMaske),      FELD(wAusEingangMaske),         FELD(wEinEingangMaske),
    FELD(wSlaveKommando),          FELD(wSlaveEingang),            FELD(fSlaveZielPosition),
    FELD(fSlaveGeschwindigkeit),   FELD(fSlaveRampe),              FELD(wSlaveReserve),
    FELD(sSlaveFehler),            FELD(sSlaveLetztesKommando),    FELD(sSlaveMeldung),
    FELD(sSlaveFreigabe),          FELD(sSlaveZustand),
    FELD(AchsHistorie),            FELD(lAchsHistorieIndex),
    FELD(wSlaveKommandoHistorie),  FELD(wSlaveZustandHistorie),    FELD(lSlaveZustandZeit),
    FELD(KvlStatus),               FELD(bAnalogEingangZyklisch),   FELD(lDigitalAusgangMaske),
    FELD(lAchsIndex),              FELD(lKnotenIndex),             FELD(bProfilTyp),
    FELD(lEinschaltFortschritt),
};

// Fields that get a non-zero start value (pointers included).
const std::vector<Bereich> STARTWERTE = {
    FELD(lBremsVerzoegerung), FELD(lReferenzfahrtMethode), FELD(lInkrementeProUmdrehung),
    FELD(fSkalierung), FELD(bAbsolutMass), FELD(cPcAchsMerker), FELD(wKopplungsAusgangAlt),
    FELD(pGruppenSperre), FELD(pGruppenStatus), FELD(pGruppenStatusTabelle), FELD(pStopEingangWort),
    FELD(pStartEingangWort), FELD(pAusEingangWort), FELD(pEinEingangWort), FELD(pKopplungsEingangWort),
    FELD(pEingangsStopWort), FELD(pRS232UnitsEintrag), FELD(acAntriebsDateiDatumAlt), FELD(fS2Parameter93),
    FELD(fS2Parameter94), FELD(fS2Parameter95), FELD(fS2Parameter96), FELD(fPositionsFaktorZaehler),
    FELD(fPositionsFaktorNenner), FELD(fGeschwindigkeitsFaktorZaehler), FELD(fGeschwindigkeitsFaktorNenner),
    FELD(fBeschleunigungsFaktorZaehler), FELD(fBeschleunigungsFaktorNenner),
};

// Fields that only the full reset touches.
const std::vector<Bereich> NUR_VOLLSTAENDIG = {
    FELD(lAntriebstyp),        FELD(bAbsolutGeber),       FELD(bReferenzGespeichert),
    FELD(lGespeicherteReferenz), FELD(bGespeicherteReferenz), FELD(bAntriebsDateiGeladen),
    FELD(acAntriebsDateiName), FELD(acAntriebsDateiDatum), FELD(bCommObjListeAngelegt),
    FELD(lAnzahlCommObj),      FELD(lCommObjWert39),      FELD(lCommObjWert38),
    FELD(lCommObjWert822),     FELD(lAP_stat_conf2_1),    FELD(lAP_stat_conf2_1_V4p0a),
};
// Fields that both resets set to 0 (the fields with a non-zero start value
// are in STARTWERTE).
const std::vector<Bereich> GENULLT = {
    FELD(FreigabeMode), FELD(bParameterUebernommen), FELD(bHistorieAktiv), FELD(cStatus), FELD(lStatusZeit),
    FELD(lStatus), FELD(lStatusVorher), FELD(lStatusVorVorher), FELD(lStatusGestoppt), FELD(bOffDurch),
    FELD(bGestopptDurch), FELD(bEinschaltenAbgelehnt), FELD(bStartAbgelehnt), FELD(bStopAnzeigeBlinken),
    FELD(bAusAnzeigeBlinken), FELD(bAnforderungReserve), FELD(bSchalteEin), FELD(bSchalteAus),
    FELD(bMessmodeEin), FELD(bMessmodeAus), FELD(bMessmodeBeenden), FELD(bReset), FELD(bStarteAchse),
    FELD(bSollGeladenWerden), FELD(bGeladeneAchseSollGestartetWerden), FELD(bStoppeAchse),
    FELD(bReferenzfahrt), FELD(bReferenzfahrtGestartet), FELD(bReferenzfahrtFertig),
    FELD(bSetzeReferenzpunkt), FELD(bFortsetzen), FELD(bReferenzfahrtFortsetzen),
    FELD(bUebernehmePositionUndEin), FELD(bVerschoben), FELD(bWiederanlauf), FELD(bNeuStart),
    FELD(bJogPositiv), FELD(bJogNegativ), FELD(bIpoStart), FELD(bIpoBeenden), FELD(bIpoAbbrechen),
    FELD(cAchsParameter33), FELD(cAchsParameter34), FELD(cAchsParameter35), FELD(lAnforderungsWort),
    FELD(bKVLStarteHoleSlaveDeviceType), FELD(bKVLPruefeObSlaveDa), FELD(bKVLStarteInitialisierung),
    FELD(bKVLMacheFreigabe), FELD(bKVLMacheZuruecksetzenFreigabe), FELD(bKVLMacheResetLeistungsteil),
    FELD(bKVLNeueAchsparameter), FELD(bKVLSendeParameter), FELD(bKVLNeueRampen),
    FELD(bKVLNeueRampenBeimFahren), FELD(bKVLNeueGeschwindigkeit), FELD(bKVLLadeAntriebsDatei),
    FELD(bKVLHoleParameter), FELD(bKVLParameterUebertragen), FELD(bKVLLadeZielPosition),
    FELD(bKVLStarteAchse), FELD(bKVLStarteGeladeneAchse), FELD(bKVLSollGestopptWerden),
    FELD(bKVLSollGestopptWerden2), FELD(bKVLMacheReferenzfahrt), FELD(bKVLReferenzfahrtArt),
    FELD(bKVLJogPositiv), FELD(bKVLJogNegativ), FELD(bKVLIpoStart), FELD(bKVLIpoStop),
    FELD(bKVLIpoFortsetzen), FELD(bKVLIpoBeenden), FELD(bKVLIpoAbbrechen), FELD(bKVLGantryAuftrag),
    FELD(bKVLGantrySchleppfehler), FELD(lKVLControlwort), FELD(lKVLIstPosition), FELD(wKVLFrequenzHigh),
    FELD(wKVLFrequenzLow), FELD(lKVLBeschleunigung), FELD(lKVLVerzoegerung), FELD(bKVLNeueIstPosition),
    FELD(cKVLSyncZaehler), FELD(bKVLSyncTimeout), FELD(lKVLDiagnoseWort), FELD(sKVLStatus),
    FELD(bKVLModesOfOperation), FELD(cKVLHauptzustand), FELD(bKVLZusatzStatus), FELD(cKVLFahrbefehlEcho),
    FELD(cKVLFahrauftragZaehler), FELD(cErrorcode), FELD(sWarnings), FELD(lKVLTrennzeit),
    FELD(bKVLReferenziert), FELD(bKVLInPosition), FELD(bKVLLaeuft), FELD(bKVLFehler),
    FELD(bKVLAntriebReferenziert), FELD(bKVLHerstellerStatusBit8), FELD(bKVLInterlock),
    FELD(bKVLAktualisiereSynchronlage), FELD(bKVLNachParameterUebertragung), FELD(bKVLArbeitsByte6),
    FELD(bKVLArbeitsByte7), FELD(lKVLFehlerNummer), FELD(bKVLFehlerReserve), FELD(bParameterSubIndex),
    FELD(bParameterGroesse), FELD(bSdoDienstSchreiben), FELD(bSdoDienstLesen), FELD(cAntriebsParameterUmrechnung),
    FELD(lAntriebsParameterFaktor), FELD(lParameterIndex), FELD(lParameterWert), FELD(bDigitaleAusgaengeSenden),
    FELD(lPositionsFenster), FELD(bKVLParameterGeaendert), FELD(Einschaltverfahrmode),
    FELD(lEinschaltVerzoegerung), FELD(lAusschaltVerzoegerung), FELD(lKVLArbeitsWort2),
    FELD(cAchsParameter56), FELD(bSteuerEingaengeAktiv), FELD(bErsteEinschaltung),
    FELD(fVerschiebungsFenster), FELD(lAchsGruppe), FELD(bSteuerEingaengeAusMerkern), FELD(lStopEingang),
    FELD(lStartEingang), FELD(lAusEingang), FELD(lEinEingang), FELD(lGestopptAusgang), FELD(lAusAusgang),
    FELD(lSafeAusgang), FELD(lKVLArbeitsWort3), FELD(lIstPosition), FELD(fIstPosition), FELD(lZielPosition),
    FELD(fZielPosition), FELD(fGespeichertePosition), FELD(fReferenzSetzPosition), FELD(fPositionsOffset),
    FELD(cAchsParameter29), FELD(bPositionGueltig), FELD(bReferenziert), FELD(bReferenzReserve1),
    FELD(bReferenzErhalten), FELD(bReferenzReserve2), FELD(cPositionsReserve), FELD(lPositionsReserve),
    FELD(bG210Modus), FELD(cFahrtrichtung), FELD(bDrehrichtungUmkehr), FELD(cEndschalterOption),
    FELD(bEndschalterPolaritaet), FELD(cAchsParameter24), FELD(cAchsParameter24b), FELD(cAchsParameter30),
    FELD(bMesswertSperre), FELD(bMesswertReserve), FELD(lAchsParameter14), FELD(lS2Wert), FELD(lMessposition),
    FELD(lMessReserve), FELD(lEingangsStop2Modus), FELD(lEingangsStop1Modus), FELD(cEingangsStopBit),
    FELD(cEingangsStopPegel), FELD(bEingangsStopAusgeloest), FELD(cSystemOperandByte),
    FELD(lParameterWorte), FELD(sEinheitenAuswahl), FELD(lMaxGeschwindigkeitTyp),
    FELD(lMinGeschwindigkeitTyp), FELD(lBetragInkremente), FELD(lStatusZeitstempel), FELD(lCountdown),
    FELD(lAntriebsDateiModus), FELD(cDateiReserve), FELD(lDateiReserve), FELD(fAchsParameter9Kopie),
    FELD(fAchsParameter10Kopie), FELD(lS2Reserve), FELD(lMotorNennstrom), FELD(lSynchronlage),
    FELD(lPositionDemandValue), FELD(bG143Anforderung), FELD(bG142Anforderung), FELD(bKVLNeuerStromwert),
    FELD(bKVLHoleMessposition), FELD(lNeuerStromwert), FELD(lStromwert), FELD(bStromwertGesendet), FELD(bGantryFolger),
    FELD(lCommObjListeOffset), FELD(lAchsEinstellung), FELD(lParameterMinusEins), FELD(lIpoReserve),
    FELD(cKopplungsArt), FELD(bGantryMaster), FELD(bGantrySlave), FELD(bGantryGekoppelt),
    FELD(bGantryReferenziert), FELD(fAchsParameter70), FELD(pGantryMaster), FELD(pGantrySlave),
    FELD(lGantryPhase), FELD(lKopplungsEingang), FELD(lKopplungsAusgang), FELD(wKopplungsEingangMaske),
    FELD(bStopNachKopplung), FELD(bGantryReferenzfahrt), FELD(cBetriebsartByte), FELD(cAchsParameter71),
    FELD(lBetriebsartWorte), FELD(bCommObj548Bit7Loeschen), FELD(cCommObj1475Bit8Setzen),
    FELD(lCommObj1476Wert), FELD(lCommObj1477Wert), FELD(cAchsParameter77), FELD(lMotorVarianteEingang1),
    FELD(lMotorVarianteEingang2), FELD(lMotorVarianteEingang3), FELD(lMotorVariante), FELD(bSperreCode688),
    FELD(bSperreCode689), FELD(atRS232UnitsListe), FELD(lAnzahlRS232Units), FELD(bKVLNeueRS232Units),
    FELD(bKVLRS232UnitsStandard), FELD(lPositionsBereichMin), FELD(lPositionsBereichMax),
    FELD(wRundachsModus), FELD(sAchsParameter85), FELD(bInPositionsFensterPruefen), FELD(bKVLZielRelativZurSynchronlage), FELD(bKVLSynchronlageGueltig),
    FELD(wHandModusWort), FELD(lHandModusWort), FELD(bManuellReferenziert), FELD(lManuellDemandPosition),
    FELD(fManuellIstPosition), FELD(sSBStatusArray), FELD(lSBArrayStatZeitArray),
    FELD(cS2Reserve), FELD(cAchsParameter92), FELD(fS2Parameter97), FELD(fS2Parameter98),
    FELD(sKVLStatusKopie), FELD(bKVLInterlockKopie), FELD(bKVLReglerfreigabeMoeglichKopie),
    FELD(bTPDO4Empfangen), FELD(AnalogInput0), FELD(TorqueActualValue),
    FELD(cGeberKlasse), FELD(lGeberTyp), FELD(lGeberTypMaske), FELD(lInterlockZaehler), FELD(bKVLReglerfreigabeMoeglich), FELD(bKVLEndstufeFreigegeben), FELD(bKVLSchleppfehler),
    FELD(bKVLG123Quickstopp), FELD(fBeschleunigungParameter), FELD(lQuickStopVerzoegerung), FELD(lStromwertAchsparameter), FELD(lBetriebsartCodeAutomatik), FELD(lBetriebsartCodeSonst), FELD(bAbsolutDatenGespeichert),
    FELD(fReferenzfahrtGeschwindigkeit1), FELD(fReferenzfahrtGeschwindigkeit2),
};
#undef FELD

// Fills a record with a byte pattern in every byte, fields and padding.
void MitMusterFuellen(AchsData& a, uint8_t muster) { std::memset(static_cast<void*>(&a), muster, sizeof a); }

// True when every byte of the field's range holds `wert`; the fields are compared byte by byte,
// whatever their type.
bool AlleBytes(const AchsData& a, const Bereich& b, uint8_t wert) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&a) + b.von;
    for (std::size_t i = 0; i < b.groesse; ++i)
        if (bytes[i] != wert) return false;
    return true;
}

// Gives each test the records as a full reset leaves them, with start values set and every group
// lock cleared.
class AxisRecord : public ::testing::Test {
protected:
    // Records are zeroed first, so padding and fields that neither reset touches start from zero.
    void SetUp() override {
        for (AchsData& a : atA) MitMusterFuellen(a, 0);
        InitAchsData(-1, 1);
        SetzeAchsStartwerte();
        for (auto& s : AchsGruppenSperre) s = 0;
    }
    // Tearing down repeats the setup, so a test's pattern or values do not leak into the next
    // test.
    void TearDown() override { SetUp(); }
};

TEST_F(AxisRecord, FullResetGivesTheStartValues) {
    // The 0x5A pattern shows any field the full reset leaves unwritten, since it would still read
    // as 0x5A bytes.
    for (AchsData& a : atA) MitMusterFuellen(a, 0x5A);
    InitAchsData(-1, 1);
    for (int i = 0; i < ANZAHL_ACHS_RECORDS; ++i) {
        const AchsData& a = atA[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(a.lAchsIndex, i);
        EXPECT_EQ(a.lKnotenIndex, i);
        EXPECT_EQ(a.lAntriebstyp.load(), 0);
        EXPECT_EQ(a.lStatus.load(), 0);
        EXPECT_EQ(a.bParameterUebernommen.load(), 0);
        EXPECT_EQ(a.lReferenzfahrtMethode.load(), 17);
        EXPECT_EQ(a.lInkrementeProUmdrehung.load(), 2000);
        EXPECT_EQ(a.fSkalierung.load(), 1.0f);
        EXPECT_EQ(a.bAbsolutMass.load(), 1);
        EXPECT_EQ(a.cPcAchsMerker.load(), 1);
        EXPECT_EQ(a.lBremsVerzoegerung.load(), 10);
        EXPECT_EQ(a.wKopplungsAusgangAlt.load(), 0xFFFF);
        // Each record's group lock pointer points at its own bVerschoben field, not at a shared
        // lock.
        EXPECT_EQ(a.pGruppenSperre.load(), &a.bVerschoben);
        EXPECT_EQ(a.pGruppenStatusTabelle.load(), &AchsGruppenStatusTabelle[0][0]);
        EXPECT_EQ(a.pGruppenStatus.load(), &AchsGruppenStatusTabelle[0][0]);
        // The input word pointers all start at the first word of the input image.
        const auto* erstesEingangsWort = reinterpret_cast<const uint16_t*>(&Eingaenge[0]);
        EXPECT_EQ(a.pStopEingangWort.load(), erstesEingangsWort);
        EXPECT_EQ(a.pStartEingangWort.load(), erstesEingangsWort);
        EXPECT_EQ(a.pAusEingangWort.load(), erstesEingangsWort);
        EXPECT_EQ(a.pEinEingangWort.load(), erstesEingangsWort);
        EXPECT_EQ(a.pKopplungsEingangWort.load(), erstesEingangsWort);
        // Only checked for non-null here; where it points is not fixed by this test.
        EXPECT_NE(a.pEingangsStopWort.load(), nullptr);
        EXPECT_EQ(a.pGantryMaster.load(), nullptr);
        EXPECT_EQ(a.pGantrySlave.load(), nullptr);
        // The RS232 entry pointer starts at the head of the record's own list.
        EXPECT_EQ(a.pRS232UnitsEintrag, a.atRS232UnitsListe);
        EXPECT_EQ(a.lAnzahlRS232Units, 0);
        EXPECT_STREQ(a.acAntriebsDateiDatum, DATUM_LEER);
        EXPECT_STREQ(a.acAntriebsDateiDatumAlt, DATUM_LEER);
        EXPECT_STREQ(a.acAntriebsDateiName, "");
        const float s2[12] = {a.fS2Parameter93, a.fS2Parameter94, a.fS2Parameter95,
                              a.fS2Parameter96, a.fS2Parameter97, a.fS2Parameter98,
                              a.fPositionsFaktorZaehler, a.fPositionsFaktorNenner,
                              a.fGeschwindigkeitsFaktorZaehler, a.fGeschwindigkeitsFaktorNenner,
                              a.fBeschleunigungsFaktorZaehler, a.fBeschleunigungsFaktorNenner};
        // Expected start values in the order of s2, which interleaves the S2 parameters and the
        // conversion factor pairs; the fields 97 and 98 start at 0.
        const float erwartet[12] = {1.0f, 1.0f, 1.0f, 3.0f, 0.0f, 0.0f, 4096.0f, 625.0f, 24576.0f, 1.0f, 1536.0f, 1.0f};
        for (int k = 0; k < 12; ++k) EXPECT_EQ(s2[k], erwartet[k]) << k;
    }
}

// Every field belongs to one reset class: the four lists cover the record
// up to alignment padding, so a field added without a class shows up here.
TEST(AxisRecordLayout, EveryFieldHasAResetClass) {
    // All four classes merged into one list, sorted by offset, so gaps and overlaps between
    // neighbouring fields show up.
    std::vector<Bereich> alle;
    for (const auto* liste : {&BEHALTEN, &STARTWERTE, &NUR_VOLLSTAENDIG, &GENULLT})
        alle.insert(alle.end(), liste->begin(), liste->end());
    std::sort(alle.begin(), alle.end(), [](const Bereich& x, const Bereich& y) { return x.von < y.von; });
    // `ende` is the first byte past every field seen so far.
    std::size_t ende = 0;
    for (const Bereich& b : alle) {
        // A field starting before `ende` overlaps an earlier one or is listed twice.
        EXPECT_GE(b.von, ende) << b.name << " listed twice or overlapping";
        // A gap as wide as the field's alignment cannot be padding.
        EXPECT_LT(b.von - std::min(b.von, ende), b.ausrichtung) << "unclassified bytes before " << b.name;
        // For example, a 4-byte field at 8 moves `ende` to 12; a next field at 16 with alignment 8
        // leaves a 4-byte gap, which is taken as padding.
        ende = std::max(ende, b.von + b.groesse);
    }
    // Only trailing padding, narrower than the record's alignment, may follow the last field.
    EXPECT_LT(sizeof(AchsData) - ende, alignof(AchsData)) << "unclassified bytes at the end";
}

// Every zeroed field is zero after either reset, whatever it held before.
TEST_F(AxisRecord, BothResetsZeroEveryZeroedField) {
    // 0 runs the partial reset and 1 the full one, on record 5 each time.
    for (int voll : {0, 1}) {
        // The pattern is written again before each pass, so the second pass does not see the first
        // pass's results.
        MitMusterFuellen(atA[5], 0x5A);
        InitAchsData(5, voll);
        for (const Bereich& b : GENULLT) EXPECT_TRUE(AlleBytes(atA[5], b, 0)) << b.name << " full " << voll;
        // The full-reset fields: zeroed by the full reset, kept by the partial one.
        for (const Bereich& b : NUR_VOLLSTAENDIG) {
            // The drive file date is skipped under a full reset because it gets the empty date
            // string, not zero bytes.
            if (voll != 0 && std::strcmp(b.name, "acAntriebsDateiDatum") != 0) {
                EXPECT_TRUE(AlleBytes(atA[5], b, 0)) << b.name;
            } else if (voll == 0) {
                // The partial reset leaves every full-reset field untouched, including the drive
                // file date, so the whole pattern is still there.
                EXPECT_TRUE(AlleBytes(atA[5], b, 0x5A)) << b.name;
            }
        }
        // The kept fields still hold the pattern.
        for (const Bereich& b : BEHALTEN) {
            if (std::strcmp(b.name, "lAchsIndex") == 0 || std::strcmp(b.name, "lKnotenIndex") == 0) continue;
            EXPECT_TRUE(AlleBytes(atA[5], b, 0x5A)) << b.name << " full " << voll;
        }
        EXPECT_EQ(atA[5].lAchsIndex, 5);
    }
    // Record 5 is zeroed and fully reset again, leaving it as the fixture's setup does.
    MitMusterFuellen(atA[5], 0);
    InitAchsData(5, 1);
}

TEST_F(AxisRecord, KeptFieldsSurviveBothResets) {
    // The values are set again before each reset, so the full reset is checked on fresh values,
    // not on what the partial one kept.
    for (int voll : {0, 1}) {
        AchsData& a = atA[2];
        a.lMaxGeschwindigkeit = 123456;
        a.fSoftwareEndlageMax = 250.5f;
        a.lKVLAktuellFrequenz = 777;
        a.wStopEingangMaske = 0x0040;
        a.wEinEingangAlt = 0x1234;
        a.bKVLEndschalterPositiv = 1;
        a.lDigitalAusgangMaske = 0x12345678u;
        a.bAnalogEingangZyklisch = 1;
        a.lAchsHistorieIndex = 7;
        a.KvlStatus[3].KvlStatus = 44;
        // The reset covers record 2 alone, so the marked values must come through unchanged.
        InitAchsData(2, voll);
        SCOPED_TRACE(voll);
        EXPECT_EQ(a.lMaxGeschwindigkeit.load(), 123456);
        EXPECT_EQ(a.fSoftwareEndlageMax.load(), 250.5f);
        EXPECT_EQ(a.lKVLAktuellFrequenz.load(), 777);
        EXPECT_EQ(a.wStopEingangMaske.load(), 0x0040);
        EXPECT_EQ(a.wEinEingangAlt.load(), 0x1234);
        EXPECT_EQ(a.bKVLEndschalterPositiv.load(), 1);
        EXPECT_EQ(a.lDigitalAusgangMaske.load(), 0x12345678u);
        EXPECT_EQ(a.bAnalogEingangZyklisch.load(), 1);
        EXPECT_EQ(a.lAchsHistorieIndex.load(), 7u);
        EXPECT_EQ(a.KvlStatus[3].KvlStatus.load(), 44);
        // Numbers and pointers of the inputs are reset, their masks are not.
        EXPECT_EQ(a.lStopEingang.load(), 0);
    }
}

// The partial reset keeps the drive type, the drive file and the stored reference data, and writes
// the empty date only into the old-date field; the full reset then clears all of them.
TEST_F(AxisRecord, PartialResetKeepsDriveTypeAndFileButForgetsTheDateSent) {
    AchsData& a = atA[3];
    a.lAntriebstyp = 22;
    a.bAntriebsDateiGeladen = 1;
    std::strcpy(a.acAntriebsDateiName, "ANTRIEB04");
    std::strcpy(a.acAntriebsDateiDatum, "23:11:26-12:00:01");
    std::strcpy(a.acAntriebsDateiDatumAlt, "23:11:26-12:00:01");
    a.bAbsolutGeber = 1;
    a.bReferenzGespeichert = 1;
    a.lCommObjWert39 = 44;
    a.lStatus = 13;
    a.bSchalteEin = 3;
    a.bKVLStarteAchse = 1;
    a.bReferenziert = 1;

    // Partial reset first, so the values the full reset clears later are still in place to check.
    InitAchsData(3, 0);
    EXPECT_EQ(a.lAntriebstyp.load(), 22);
    EXPECT_EQ(a.bAntriebsDateiGeladen.load(), 1);
    EXPECT_STREQ(a.acAntriebsDateiName, "ANTRIEB04");
    EXPECT_STREQ(a.acAntriebsDateiDatum, "23:11:26-12:00:01");
    // The old date is a start-value field and is reset by both resets, while the current date
    // survives the partial one.
    EXPECT_STREQ(a.acAntriebsDateiDatumAlt, DATUM_LEER);
    EXPECT_EQ(a.bAbsolutGeber.load(), 1);
    EXPECT_EQ(a.bReferenzGespeichert.load(), 1);
    EXPECT_EQ(a.lCommObjWert39, 44u);
    EXPECT_EQ(a.lStatus.load(), 0);
    EXPECT_EQ(a.bSchalteEin.load(), 0);
    EXPECT_EQ(a.bKVLStarteAchse.load(), 0);
    EXPECT_EQ(a.bReferenziert.load(), 0);

    // The full reset now clears what the partial one kept.
    InitAchsData(3, 1);
    EXPECT_EQ(a.lAntriebstyp.load(), 0);
    EXPECT_EQ(a.bAntriebsDateiGeladen.load(), 0);
    EXPECT_STREQ(a.acAntriebsDateiName, "");
    EXPECT_STREQ(a.acAntriebsDateiDatum, DATUM_LEER);
    EXPECT_EQ(a.bAbsolutGeber.load(), 0);
    EXPECT_EQ(a.bReferenzGespeichert.load(), 0);
    EXPECT_EQ(a.lCommObjWert39, 0u);
}

// A reset of one axis clears the group locks of every group, but the fields of no other record.
TEST_F(AxisRecord, ResetOfOneAxisClearsAllGroupLocksAndOnlyThatAxis) {
    for (auto& s : AchsGruppenSperre) s = 1;
    atA[7].bSchalteEin = 1;
    atA[8].bSchalteEin = 1;
    atA[8].bVerschoben = 1;
    // The reset reports 1, here and with the out-of-range index below.
    EXPECT_EQ(InitAchsData(7, 0), 1);
    for (auto& s : AchsGruppenSperre) EXPECT_EQ(s.load(), 0);
    EXPECT_EQ(atA[7].bSchalteEin.load(), 0);
    EXPECT_EQ(atA[8].bSchalteEin.load(), 1);
    EXPECT_EQ(atA[8].bVerschoben.load(), 1);
    // An index beyond the records only clears the locks.
    for (auto& s : AchsGruppenSperre) s = 1;
    // 16 selects no record, so only the locks are cleared and record 8 keeps its values.
    EXPECT_EQ(InitAchsData(16, 1), 1);
    for (auto& s : AchsGruppenSperre) EXPECT_EQ(s.load(), 0);
    EXPECT_EQ(atA[8].bSchalteEin.load(), 1);
}

// A reset of axis 5 marks as -1 only the table entries that name axis 5; a reset of all axes marks
// every entry as -1.
TEST_F(AxisRecord, InterpolationTableIsClearedWithItsAxes) {
    const int32_t tabelle[4] = {2, 5, 9, -1};
    for (int i = 0; i < 4; ++i) IpoAchsenTabelle[i] = tabelle[i];
    InitAchsData(5, 0);
    EXPECT_EQ(IpoAchsenTabelle[0].load(), 2);
    // The table {2, 5, 9, -1} becomes {2, -1, 9, -1}: only the entry for axis 5 changes.
    EXPECT_EQ(IpoAchsenTabelle[1].load(), -1);
    EXPECT_EQ(IpoAchsenTabelle[2].load(), 9);
    // Index -1 resets every axis, so every entry ends as -1.
    InitAchsData(-1, 0);
    for (auto& e : IpoAchsenTabelle) EXPECT_EQ(e.load(), -1);
}

// The start values overwrite these two fields in every record, whatever they held before.
TEST_F(AxisRecord, StartValuesOfTheHardwareOptionFields) {
    for (AchsData& a : atA) {
        a.bAnalogEingangZyklisch = 1;
        a.lDigitalAusgangMaske = 0;
    }
    // Called without a reset before it, so the test sees only what this function writes.
    SetzeAchsStartwerte();
    for (const AchsData& a : atA) {
        EXPECT_EQ(a.bAnalogEingangZyklisch.load(), 0);
        EXPECT_EQ(a.lDigitalAusgangMaske.load(), 0x0EFF0000u);
    }
}

// Double values convert by truncation toward zero, so 1.9 gives 1 and -1.9 gives -1; values beyond
// the int32 range, and the infinities, stop at its limits, and NaN gives 0.
TEST(AxisRecordConversions, SaturateAtTheInt32Limits) {
    struct Fall {
        double wert;
        int32_t erwartet;
    };
    const Fall faelle[] = {
        {0.0, 0},
        {1.9, 1},
        {-1.9, -1},
        {2147483647.0, INT32_MAX},
        {2147483648.0, INT32_MAX},
        {1e30, INT32_MAX},
        {-2147483648.0, INT32_MIN},
        {-1e30, INT32_MIN},
        {std::numeric_limits<double>::infinity(), INT32_MAX},
        {-std::numeric_limits<double>::infinity(), INT32_MIN},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    // The input value is printed with a failure, so the failing case can be told apart.
    for (const Fall& f : faelle) EXPECT_EQ(SaettigeZuInt32(f.wert), f.erwartet) << f.wert;
    // 2 to the 40th is far beyond the int32 range and stops at INT32_MAX, its negative at
    // INT32_MIN, while -5 passes through unchanged.
    EXPECT_EQ(SaettigeInt64ZuInt32(int64_t{1} << 40), INT32_MAX);
    EXPECT_EQ(SaettigeInt64ZuInt32(-(int64_t{1} << 40)), INT32_MIN);
    EXPECT_EQ(SaettigeInt64ZuInt32(-5), -5);
}

}  // namespace
