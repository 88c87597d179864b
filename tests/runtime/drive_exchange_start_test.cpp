// A kinoTAR S2 drive exchanged while the controller was off, through the
// whole controller in simulated time: the first start after the exchange
// sends the controller's parameter set to the new drive by itself, inside
// the start's wait for the drives. A slow drive stretches that wait for as
// long as the transfer runs; a drive that is lost during the transfer ends
// it with an error, and the start reaches basic mode showing that error.
// A transfer from the PC tool cut by a kill is sent again by the next start.
#include <gtest/gtest.h>

#include <string>

#include "axes/axis_record.h"
#include "can/classification.h"
#include "can/node_record.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/history.h"
#include "drives/servo/kinotar_s2.h"
#include "drives/servo/kinotar_s2_parameter.h"
#include "platform/platform.h"
#include "sim/kinotar_s2.h"
#include "power_on_fixture.h"

namespace {

// The drive of the first start and the new one out of the box, with another
// serial number, that takes its place.
constexpr const char* ALTER_ANTRIEB = "kinotar:1";
constexpr const char* NEUER_ANTRIEB = "kinotar/8197/4712/fresh:1";
constexpr uint16_t COMMOBJ_SCHREIBEN = 0x2214;
constexpr int32_t FEHLER_NICHT_BEREIT = 321;
constexpr int32_t FEHLER_KOMMUNIKATION = 310;

bool InHistorie(int32_t nummer) {
    for (int i = 0; i < HISTORIE_LAENGE; ++i)
        if (FehlerHistorie[i].lFehlernummer == nummer) return true;
    return false;
}

// The longest the node stayed in the transfer (state 51), in simulated ms.
uint64_t gUebertragungSeit = 0;
uint64_t gUebertragungMs = 0;
bool gFehlerwarten = false;  // the node reached the transfer's error wait (61)
void UebertragungMessen() {
    if (atMCSD[0].lAktionUndKommunikationStatus.load() == KT_PARAMETER_FEHLER) gFehlerwarten = true;
    const bool laeuft = atMCSD[0].lAktionUndKommunikationStatus.load() == KT_PARAMETER_MIT_RESTART;
    if (!laeuft) {
        gUebertragungSeit = 0;
        return;
    }
    const uint64_t jetzt = SimulationsZeitMs();
    if (gUebertragungSeit == 0) gUebertragungSeit = jetzt;
    if (jetzt - gUebertragungSeit > gUebertragungMs) gUebertragungMs = jetzt - gUebertragungSeit;
}

// The drive is lost once the transfer has written 100 entries: its SDO
// server goes silent, or its cable is pulled (it neither sends nor takes a
// frame, and alone on the bus it leaves every frame of the controller
// unacknowledged).
enum class tVerlust { SdoStumm, Kabel };
tVerlust gVerlust = tVerlust::SdoStumm;
SimKinoTarS2Antrieb* gVerlorenerAntrieb = nullptr;
void AntriebVerlieren() {
    UebertragungMessen();
    if (gVerlorenerAntrieb == nullptr) return;
    const tMCSD& k = atMCSD[0];
    if (k.lAktionUndKommunikationStatus.load() != KT_PARAMETER_MIT_RESTART || k.lCommObjZaehler < 100) return;
    if (gVerlust == tVerlust::Kabel)
        gVerlorenerAntrieb->Stumm(true);
    else
        gVerlorenerAntrieb->SdoStummSetzen(true);
    gVerlorenerAntrieb = nullptr;
}

class AntriebstauschBeimStart : public SimSteuerung {
protected:
    void SetUp() override {
        SimSteuerung::SetUp();
        gUebertragungSeit = 0;
        gUebertragungMs = 0;
        gVerlorenerAntrieb = nullptr;
    }
    void TearDown() override {
        gVerlorenerAntrieb = nullptr;
        SimSteuerung::TearDown();
    }

    // The first start with the old drive: classified and stored; its axis is
    // marked as holding the controller's parameter set, as a transfer from
    // the PC tool leaves it, and the configuration saved.
    void Eingerichtet() {
        Einschalten(ALTER_ANTRIEB);
        BisZumEnde();
        ASSERT_EQ(Betriebsart.load(), 1u) << "error " << Fehlernummer.load();
        ASSERT_EQ(Fehlernummer.load(), 0) << Fehlermeldungstext;
        ASSERT_TRUE(IstKinoTarS2Typ(atA[0].lAntriebstyp.load()));
        Speichere(Systemkonfiguration.bAntriebsParameterUebertragen[0], uint8_t{1});
        ASSERT_EQ(SpeichereKonfiguration(), 0);
    }

    SimKinoTarS2Antrieb& Antrieb() { return static_cast<SimKinoTarS2Antrieb&>(*geraete.at(0)); }

    // The power-on with the new drive; the start runs to its end.
    void StartMitNeuemAntrieb(void (*zusatz)()) {
        ASSERT_NO_FATAL_FAILURE(Einschalten(NEUER_ANTRIEB));
        // A new process knows no drive that got the set from it.
        atMCSD[0].lSeriennummerParametersatz = 0;
        ASSERT_EQ(Neuinitialisierung.load(), 0);
        simTaktZusatz = zusatz;
    }
};

// The new drive answers every CommObj write late: the transfer lasts longer
// than the 20 s of the wait for the drives, which it stretches, and the
// drive's reset and new configuration after it fit in the wait too, however
// much of the transfer's last reload of the countdown was left; the start
// reaches basic mode without 321, the new drive holding the set.
TEST_F(AntriebstauschBeimStart, ASlowTransferStretchesTheWaitForTheDrives) {
    ASSERT_NO_FATAL_FAILURE(Eingerichtet());
    for (uint32_t verzoegerungMs : {60u, 66u, 88u}) {
        SCOPED_TRACE("answers " + std::to_string(verzoegerungMs) + " ms late");
        gUebertragungSeit = 0;
        gUebertragungMs = 0;
        ASSERT_NO_FATAL_FAILURE(StartMitNeuemAntrieb(UebertragungMessen));
        Antrieb().SdoAntwortVerzoegerungSetzen(COMMOBJ_SCHREIBEN, 0, verzoegerungMs);
        BisZumEnde(40000);
        simTaktZusatz = nullptr;
        EXPECT_GT(gUebertragungMs, 20000u);
        EXPECT_EQ(Betriebsart.load(), 1u) << "step " << Startsequenzschritt.load();
        EXPECT_EQ(Fehlernummer.load(), 0) << Fehlermeldungstext;
        EXPECT_FALSE(InHistorie(FEHLER_NICHT_BEREIT));
        EXPECT_EQ(Antrieb().AnzahlSichern(), 1u);
        EXPECT_EQ(atMCSD[0].bUebertrageAntriebsparameter.load(), 0);
    }
}

// The new drive is lost during the transfer: its SDO server goes silent, or
// its cable is pulled (the controller is then alone on the bus and no frame
// of it is acknowledged any more). The transfer gives up with 310 and the
// start reaches basic mode, where the error is shown.
TEST_F(AntriebstauschBeimStart, ATransferWhoseDriveIsLostEndsWithItsError) {
    struct tFall {
        const char* name;
        tVerlust verlust;
    };
    const tFall faelle[] = {{"SDO server silent", tVerlust::SdoStumm}, {"cable pulled", tVerlust::Kabel}};
    ASSERT_NO_FATAL_FAILURE(Eingerichtet());
    for (const tFall& f : faelle) {
        SCOPED_TRACE(f.name);
        ASSERT_NO_FATAL_FAILURE(StartMitNeuemAntrieb(AntriebVerlieren));
        gVerlust = f.verlust;
        gVerlorenerAntrieb = &Antrieb();
        gFehlerwarten = false;
        BisZumEnde(60000);
        EXPECT_EQ(Betriebsart.load(), 1u) << "step " << Startsequenzschritt.load();
        EXPECT_EQ(Fehlernummer.load(), FEHLER_KOMMUNIKATION) << Fehlermeldungstext;
        EXPECT_TRUE(gFehlerwarten);
        EXPECT_EQ(atMCSD[0].bUebertrageAntriebsparameter.load(), 0);
        EXPECT_EQ(Antrieb().AnzahlSichern(), 0u);
        // Basic mode shows the error.
        Runde();
        EXPECT_EQ(Betriebsart.load(), 9u);
        char text[256];
        HoleFehlermeldungstext(text, sizeof text);
        EXPECT_NE(std::string(text).find("Time Out ID/"), std::string::npos) << text;
        simTaktZusatz = nullptr;
    }
}

// The controller is killed while a transfer from the PC tool runs, after
// the drive has taken 100 entries but before it saved the set: the drive
// keeps its old set. The next start (from the saved data, with the same
// drive, which is no drive out of the box) sends the set again inside the
// start's wait for the drives, and reaches basic mode with the drive holding
// the list's value. Once the drive has saved it, the mark says so on the
// disk: the start after that sends nothing.
TEST_F(AntriebstauschBeimStart, ATransferCutByAKillIsSentAgainAtTheNextStart) {
    constexpr uint32_t LISTEN_INDEX = 0;  // CommObj 20, written by a transfer
    constexpr uint32_t WERT = 0x00C0FFEE;
    ASSERT_NO_FATAL_FAILURE(Eingerichtet());
    // The PC tool's write into the list has been saved.
    CommObjEintrag* liste = kinoTARS2_CommObjListe(atA[0]);
    ASSERT_NE(liste, nullptr);
    const uint32_t id = liste[LISTEN_INDEX].id;
    ASSERT_NE(liste[LISTEN_INDEX].zugriff & 2, 0);
    Speichere(liste[LISTEN_INDEX].wert, WERT);
    ASSERT_EQ(SpeichereKonfiguration(), 0);
    ASSERT_NE(Antrieb().CommObj(id), WERT);

    // The transfer is cut in the middle: what is on the disk now is what the
    // next start finds.
    // (A node still configuring refuses the request with 21, as the tool sees.)
    int32_t angenommen = kinoTARS2_StarteParameterUebertragung(1);
    for (int i = 0; i < 3000 && angenommen == KT_PC_NICHT_MOEGLICH; ++i) {
        Runde();
        angenommen = kinoTARS2_StarteParameterUebertragung(1);
    }
    ASSERT_EQ(angenommen, 0);
    for (int i = 0; i < 3000 && atMCSD[0].lCommObjZaehler < 100; ++i) Runde();
    ASSERT_EQ(atMCSD[0].lAktionUndKommunikationStatus.load(), KT_PARAMETER_MIT_RESTART);
    ASSERT_GE(atMCSD[0].lCommObjZaehler, 100);
    ASSERT_EQ(Antrieb().AnzahlSichern(), 0u);

    // The next start: the same drive, with its old set.
    ASSERT_NO_FATAL_FAILURE(Einschalten(ALTER_ANTRIEB));
    atMCSD[0].lSeriennummerParametersatz = 0;
    ASSERT_NE(Antrieb().CommObj(id), WERT);
    BisZumEnde(40000);
    EXPECT_EQ(Betriebsart.load(), 1u) << "step " << Startsequenzschritt.load();
    EXPECT_EQ(Fehlernummer.load(), 0) << Fehlermeldungstext;
    EXPECT_FALSE(InHistorie(FEHLER_NICHT_BEREIT));
    EXPECT_EQ(Antrieb().AnzahlSichern(), 1u);
    EXPECT_EQ(Antrieb().CommObj(id), WERT);
    EXPECT_EQ(Lade(Systemkonfiguration.bAntriebsParameterUebertragen[0]), KT_SATZ_IM_ANTRIEB);
    // The mark reaches the disk with the deferred save.
    ASSERT_TRUE(Laufen([] { return KonfigSpeicherZaehler.load() == 0; }, 5000));

    // The start after that: the drive holds the set, nothing is sent.
    ASSERT_NO_FATAL_FAILURE(Einschalten(ALTER_ANTRIEB));
    atMCSD[0].lSeriennummerParametersatz = 0;
    BisZumEnde(40000);
    EXPECT_EQ(Betriebsart.load(), 1u) << "step " << Startsequenzschritt.load();
    EXPECT_EQ(Fehlernummer.load(), 0) << Fehlermeldungstext;
    EXPECT_EQ(Antrieb().AnzahlSichern(), 0u);
    EXPECT_EQ(Antrieb().AnzahlLaden(), 0u);
}

}  // namespace
