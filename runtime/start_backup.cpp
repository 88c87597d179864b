#include "runtime/start_backup.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/history.h"
#include "core/main_window.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/registry.h"

namespace {

constexpr int32_t MELDUNG_SICHERUNG = 9004;

std::string Feld(const char* text, size_t max) { return std::string(text, strnlen(text, max)); }

// Moves every file of `ordner` into `ziel` (created); the count that failed.
int OrdnerVerschieben(const std::string& ordner, const std::vector<std::string>& namen, const std::string& ziel) {
    if (namen.empty()) return 0;
    if (!OrdnerAnlegen(ziel)) return static_cast<int>(namen.size());
    int fehler = 0;
    for (const std::string& name : namen) {
        if (DateiVerschieben(ordner + name, ziel + name) != 0) ++fehler;
    }
    return fehler;
}

}  // namespace

bool ProgrammDateienVorhanden() {
    std::vector<std::string> namen;
    OrdnerLesen(Feld(wcProgrammePfad, sizeof wcProgrammePfad), namen);
    if (!namen.empty()) return true;
    OrdnerLesen(Feld(wcMetadatenPfad, sizeof wcMetadatenPfad), namen);
    return !namen.empty();
}

tSicherung DateienVorNeuinitialisierungSichern(bool bKonfigurationAbgelehnt) {
    tSicherung s;
    const std::string produkt = Feld(wcProduktPfad, sizeof wcProduktPfad);
    const std::string programme = Feld(wcProgrammePfad, sizeof wcProgrammePfad);
    const std::string metadaten = Feld(wcMetadatenPfad, sizeof wcMetadatenPfad);
    const std::string konfiguration = produkt + KONFIGURATIONS_DATEINAME;
    std::vector<std::string> programmDateien, metadatenDateien;
    OrdnerLesen(programme, programmDateien);
    OrdnerLesen(metadaten, metadatenDateien);
    // A rejected configuration goes whatever it is: a folder in its place
    // would make every start re-initialise again.
    const bool konfigurationDa =
        bKonfigurationAbgelehnt ? EintragVorhanden(konfiguration) : DateiVorhanden(konfiguration);
    if (programmDateien.empty() && metadatenDateien.empty() && !konfigurationDa) return s;

    SYSTEMTIME t{};
    GetLocalTime(&t);
    s.lDatum = t.wYear * 10000 + t.wMonth * 100 + t.wDay;
    s.lZeit = t.wHour * 10000 + t.wMinute * 100 + t.wSecond;
    char name[32];
    std::snprintf(name, sizeof name, "BACKUP-%08d-%06d\\", static_cast<int>(s.lDatum), static_cast<int>(s.lZeit));
    const std::string sicherung = produkt + name;
    if (!OrdnerAnlegen(sicherung)) {
        DebugAusgabe(("no backup folder " + sicherung + ": the re-initialisation goes on\n").c_str());
        s.lNichtVerschoben =
            static_cast<int32_t>(programmDateien.size() + metadatenDateien.size()) + (konfigurationDa ? 1 : 0);
        return s;
    }
    s.bAngelegt = true;
    std::snprintf(s.acOrdner, sizeof s.acOrdner, "%s", sicherung.c_str());

    // The program and metadata folders sit in the product folder: the same
    // names below the backup folder.
    auto unter = [&](const std::string& pfad) {
        return pfad.compare(0, produkt.size(), produkt) == 0 ? pfad.substr(produkt.size()) : std::string();
    };
    int fehler = OrdnerVerschieben(programme, programmDateien, sicherung + unter(programme));
    fehler += OrdnerVerschieben(metadaten, metadatenDateien, sicherung + unter(metadaten));
    const std::string konfigurationsSicherung =
        sicherung + (bKonfigurationAbgelehnt ? ABGELEHNTE_KONFIGURATION : KONFIGURATIONS_DATEINAME);
    if (konfigurationDa && DateiVerschieben(konfiguration, konfigurationsSicherung) != 0) ++fehler;
    // The registry as the start found it: its file may have been written
    // since (a damaged one gets its key back before the start reads it, a
    // missing one is created). The start writes the file afresh from memory.
    std::string registry;
    if (RegistryWieGefunden(registry)) {
        if (DateiAtomarSchreiben(sicherung + RegistryDatei(), registry.data(), registry.size()) != 0) ++fehler;
    } else if (RegistryUnlesbar() && DateiVerschieben(RegistryDatei(), sicherung + RegistryDatei()) != 0) {
        ++fehler;  // a file that could not be read was never written: it goes as it is
    }
    s.lNichtVerschoben = fehler;
    DebugAusgabe(("files saved in " + sicherung + " before the re-initialisation\n").c_str());
    return s;
}

void SicherungMelden(const tSicherung& sicherung) {
    if (sicherung.bAngelegt) FehlerHistorieEintragen(MELDUNG_SICHERUNG, sicherung.lDatum, sicherung.lZeit, 0);
}
