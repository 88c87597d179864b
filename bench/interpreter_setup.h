// Set-up shared by the interpreter benchmarks: the battery-backed area in an
// own data folder, a block of program memory with an empty directory, reset
// slots and error state, the executor table and the simulated clock (the
// compiler's pauses cost no time).
#pragma once
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/battery_area.h"
#include "core/config.h"
#include "core/errors.h"
#include "runtime/startup.h"
#include "interpreter/executors.h"
#include "interpreter/sequence.h"
#include "platform/cp3api.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "programs/link.h"
#include "programs/registration.h"
#include "programs/store.h"
#include "tests/interpreter/program_rows.h"

namespace bench {

inline std::vector<uint8_t> speicher;
inline std::string ordner;

inline void KeinTakt() {}

inline void StoreLeeren() {
    lAnzahlProgramme = 0;
    std::memset(static_cast<void*>(TVXProgramme), 0, sizeof TVXProgramme);
    lZeileInAnmeldung = -1;
    lAnzahlIndexListe = 0;
}

// `name` names the data folder below the temporary folder.
inline void Aufbauen(const char* name, uint32_t speicherGroesse) {
    ordner = std::filesystem::temp_directory_path().string() + "/" + name;
    std::filesystem::remove_all(ordner);
    std::filesystem::create_directories(ordner + "/FlashDrv/TORVEX/PROGRAMME");
    std::filesystem::create_directories(ordner + "/FlashDrv/TORVEX/PROGRAMMEMETADATEN");
    DatenordnerSetzen(ordner);
    std::strcpy(wcProgrammePfad, "FlashDrv\\TORVEX\\PROGRAMME\\");
    Cp3Freigeben();
    Cp3AnteileSetzen(REMANENT_GROESSE, 131072);
    Cp3BatterieLeerSetzen(false);
    InitSpeicher();
    speicher.assign(speicherGroesse, 0);
    pProgrammSpeicherAnfang = speicher.data();
    pProgrammSpeicherEnde = speicher.data() + speicher.size();
    StoreLeeren();
    SimulationStarten(KeinTakt);
    Speichere(AllgParameter[0], 1);
    SprungmarkenIndexVerwenden(true);
    FehlerZustandLoeschen();
    FehlerStatusLoeschen();
    AblaeufeInitialisieren();
    AblaufStringsLoeschen();
    for (int a = 0; a < ANZAHL_ABLAEUFE; ++a) {
        KontextLeeren(atAblaufKontext[a]);
        for (tAblaufKontext& k : atAufrufStapel[a]) KontextLeeren(k);
    }
    lAnzahlLaufendeAblaeufe = 0;
    BefehlsTabelleAufbauen();
}

inline void Abbauen() {
    SimulationBeenden();
    AblaeufeInitialisieren();
    BefehlsTabelleAufbauen();
    FehlerZustandLoeschen();
    StoreLeeren();
    pProgrammSpeicherAnfang = nullptr;
    pProgrammSpeicherEnde = nullptr;
    Cp3Freigeben();
    Cp3AnteileZuruecksetzen();
    std::error_code fehler;
    std::filesystem::remove_all(ordner, fehler);
}

// Registers a ZNC program text through the store (check and compile): 0, or
// the store's code.
inline int32_t Anmelden(const char* name, const std::string& text) { return ProgrammTextAnmelden(name, "ZNC", text); }

}  // namespace bench
