// Drive parameter files sent to a drive entry by entry: the registered read
// of the program store, and the file each node sends, kept by name.
#include "drives/cia402/drive_file.h"

#include <atomic>
#include <cstring>

#include "axes/axis_record.h"
#include "can/node_record.h"
#include "drives/cia402/frame.h"

namespace {

// The sent date of a file that did not reach the drive.
const char DATUM_UNGUELTIG[] = "JJ:MM:TT-HH:MM:SS";
static_assert(sizeof(DATUM_UNGUELTIG) <= sizeof(AchsData::acAntriebsDateiDatumAlt));

std::atomic<AntriebsDateiSuche> gAntriebsDateiSuche{nullptr};

// The name of the drive parameter file each node sends, kept from its
// look-up (written and read by the control cycle only).
constexpr size_t ANTRIEBSDATEI_NAME_GROESSE = sizeof(AchsData::acAntriebsDateiName) + 1;
char gAntriebsDateiName[ANZAHL_KNOTEN][ANTRIEBSDATEI_NAME_GROESSE];

}  // namespace

void AntriebsDateiSucheRegistrieren(AntriebsDateiSuche suche) { gAntriebsDateiSuche = suche; }
AntriebsDateiSuche AntriebsDateiSucheHolen() { return gAntriebsDateiSuche.load(); }

int32_t AntriebsDateiSuchen(const char* name, int32_t eintrag, tSDOListenEintrag* ziel) {
    const AntriebsDateiSuche suche = gAntriebsDateiSuche.load();
    if (suche == nullptr || name == nullptr || ziel == nullptr) return ANTRIEBSDATEI_FEHLT;
    return suche(name, eintrag, ziel);
}

int32_t AntriebsDateiOeffnen(tMCSD& k, const AchsData& a) {
    if (k.lKnotenIndex >= static_cast<uint32_t>(ANZAHL_KNOTEN)) return ANTRIEBSDATEI_FEHLT;
    char name[ANTRIEBSDATEI_NAME_GROESSE] = {};
    std::memcpy(name, a.acAntriebsDateiName, sizeof(a.acAntriebsDateiName));
    tSDOListenEintrag e{};
    const int32_t r = AntriebsDateiSuchen(name, 0, &e);
    if (r == ANTRIEBSDATEI_FEHLT || r == ANTRIEBSDATEI_BELEGT) return r;
    std::memcpy(gAntriebsDateiName[k.lKnotenIndex], name, sizeof name);
    k.pSDOListe = nullptr;
    k.lSDOListenAnzahl = 0;
    return ANTRIEBSDATEI_EINTRAG;
}

int32_t AntriebsDateiEintrag(const tMCSD& k, int32_t eintrag, tSDOListenEintrag* ziel) {
    *ziel = tSDOListenEintrag{};
    if (k.lKnotenIndex >= static_cast<uint32_t>(ANZAHL_KNOTEN)) return ANTRIEBSDATEI_KEIN_EINTRAG;
    tSDOListenEintrag e{};
    const int32_t r = AntriebsDateiSuchen(gAntriebsDateiName[k.lKnotenIndex], eintrag, &e);
    if (r == ANTRIEBSDATEI_BELEGT) return r;
    if (r != ANTRIEBSDATEI_EINTRAG) return ANTRIEBSDATEI_KEIN_EINTRAG;
    *ziel = e;
    return ANTRIEBSDATEI_EINTRAG;
}

void AntriebsDateiAbgelehnt(tMCSD& k, AchsData& a) {
    AntriebMeldeSdoAbbruch(k, a, true);
    a.bKVLLadeAntriebsDatei = 0;
    std::memset(a.acAntriebsDateiDatumAlt, 0, sizeof(a.acAntriebsDateiDatumAlt));
    std::memcpy(a.acAntriebsDateiDatumAlt, DATUM_UNGUELTIG, sizeof(DATUM_UNGUELTIG) - 1);
}
