// A kinoTAR S2 drive exchanged while the controller was off, through the
// whole controller in simulated time: the first start after the exchange
// sends the controller's parameter set to the new drive by itself, inside
// the start's wait for the drives. A slow drive stretches that wait for as
// long as the transfer runs; a drive that is lost during the transfer ends
// it with an error, and the start reaches basic mode showing that error.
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

}  // namespace
