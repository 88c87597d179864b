// Start-up step 7: the stored version decides whether the configuration file
// is loaded or the system is re-initialised.
#include <cstdlib>
#include <cstring>

#include "core/battery_area.h"
#include "core/config.h"
#include "core/cycle_counters.h"
#include "core/errors.h"
#include "core/history.h"
#include "platform/registry.h"
#include "platform/shared.h"
#include "runtime/runtime_init.h"
#include "runtime/start_backup.h"

namespace {

constexpr int32_t FEHLER_VERSION_FEHLT = 110;

void BetriebssekundenZuruecksetzen() {
    if (pBetriebssekundenGespeichert != nullptr) Speichere(*pBetriebssekundenGespeichert, 0u);
    ZyklusZaehler.Betriebssekunden.store(0);
}

// The start has decided on a re-initialisation. From here until the first
// start ends (the detected I/O block counts are stored), every save of the
// configuration file says that this start has not finished, so that a start
// after a power loss in between re-initialises again instead of taking the
// reset configuration for a finished one.
void NeuinitialisierungBeschliessen() {
    Speichere(Konfiguration.bErststartOffen, uint8_t{1});
    Neuinitialisierung.store(1);
}

// The stored version is missing or differs from this software: take this
// version, start with empty histories, a reset configuration and zero
// operating seconds, and have the start sequence re-initialise the system.
void NeueVersionUebernehmen() {
    if (!RegistrySchluesselVorhanden(REGISTRY_SCHLUESSEL)) RegistrySchluesselAnlegen(REGISTRY_SCHLUESSEL);
    RegSchreibeText(REGISTRY_SCHLUESSEL, "Version", SOFTWARE_VERSION);
    RegFlush(REGISTRY_SCHLUESSEL);
    LoescheFehlerHistorie();
    LoescheMeldungsHistorie();
    LoescheSystemkonfiguration();
    BetriebssekundenZuruecksetzen();
    NeuinitialisierungBeschliessen();
}

}  // namespace

void PruefeVersionUndLadeKonfiguration() {
    char seriennummer[100] = {};
    if (RegLeseWert(REGISTRY_SCHLUESSEL, "Seriennummer", seriennummer, sizeof seriennummer) == 0) {
        std::strncpy(acSeriennummer, seriennummer, sizeof acSeriennummer - 1);
        acSeriennummer[sizeof acSeriennummer - 1] = '\0';
    } else {
        std::strcpy(acSeriennummer, "0000000");
    }

    char version[100] = {};
    const long ergebnis = RegLeseWert(REGISTRY_SCHLUESSEL, "Version", version, sizeof version);
    if (ergebnis == REG_OK && std::strcmp(version, SOFTWARE_VERSION) == 0) {
        const int code = LadeKonfiguration();
        if (code == 0 && Lade(Konfiguration.bErststartOffen) != 0) {
            // Saved by a re-initialisation whose start ended (a power loss)
            // before the detected I/O block counts were stored: nothing of it
            // is taken, and this start re-initialises again to finish it.
            // That is no fault of the file: no error. The programs the
            // re-initialisation deletes go to a backup first, with the file
            // under the name of one the start did not take (it holds the
            // mark and would make the start re-initialise again).
            if (ProgrammDateienVorhanden()) {
                SicherungMelden(DateienVorNeuinitialisierungSichern(true));
                RegFlush(REGISTRY_SCHLUESSEL);
            }
            LoescheSystemkonfiguration();
            NeuinitialisierungBeschliessen();
        } else if (code == 0) {
            UebernehmeAchsCanEinstellungen();
            Neuinitialisierung.store(0);
        } else {
            Fehlernummer.store(code);
            AblaufFehlertextBearbeiten();
            Fehlernummer.store(0);
            // The files the re-initialisation deletes go to a backup first,
            // the rejected configuration under a name that says so.
            SicherungMelden(DateienVorNeuinitialisierungSichern(true));
            RegFlush(REGISTRY_SCHLUESSEL);
            LoescheSystemkonfiguration();
            NeuinitialisierungBeschliessen();
        }
        return;
    }
    // A missing value is taken like another version, so that the next start
    // finds this version and loads the file saved by the re-initialisation.
    // The backup is made before the registry is written; its history entry
    // follows the clear of the histories.
    const tSicherung sicherung = DateienVorNeuinitialisierungSichern(false);
    NeueVersionUebernehmen();
    SicherungMelden(sicherung);
    // The missing value is marked in the error history's current entry,
    // without advancing the index: no error happened, and the next error
    // takes the entry's place.
    if (ergebnis == REG_NICHT_GEFUNDEN) FehlerHistorieAktuellenEintragSetzen(FEHLER_VERSION_FEHLT);
}

