// The resets that an acknowledged error asks of the axes and the bus nodes,
// registered with the error state at start-up.
#include "axes/error_resets.h"

#include "axes/axis_record.h"
#include "can/node_record.h"
#include "core/config.h"
#include "core/errors.h"
#include "platform/shared.h"

namespace {

using K = FehlerQuittierungsKlasse;

// The node record of a CAN-ID: 1..48 are records 0..47, 53 the safety relay
// (the last record); null for any other value.
tMCSD* KnotenDerCanId(int32_t canId) {
    if (canId >= 1 && canId <= 48) return &atMCSD[canId - 1];
    if (canId == 53) return &atMCSD[ANZAHL_KNOTEN - 1];
    return nullptr;
}

AchsData* Achse(int32_t index) { return (index >= 0 && index < ANZAHL_ACHSEN) ? &atA[index] : nullptr; }

int32_t KonfigurierteAchsen() {
    uint32_t n = Lade(Systemkonfiguration.lAnzahlAchsen);
    return n > static_cast<uint32_t>(ANZAHL_ACHSEN) ? ANZAHL_ACHSEN : static_cast<int32_t>(n);
}

// Carries out the resets of a class.
void KlasseAusfuehren(K klasse, bool grundstellung, int32_t fehlerAchse, int32_t fehlerKnoten) {
    switch (klasse) {
        case K::Bleibt:
        case K::Geloescht:
            return;
        case K::AlleAchsen:
            for (int32_t a = 0; a < KonfigurierteAchsen(); ++a) atA[a].bReset = 1;
            return;
        case K::FehlerAchse:
            if (AchsData* a = Achse(fehlerAchse)) a->bReset = 1;
            return;
        case K::KnotenNeuInit: {
            int32_t canId = fehlerKnoten;
            tMCSD* knoten = KnotenDerCanId(canId);
            if (knoten == nullptr) return;
            AchsData* antrieb = (canId >= 1 && canId <= ANZAHL_ACHSEN) ? &atA[canId - 1] : nullptr;
            knoten->bPruefeObSlaveDa = 1;
            if (!grundstellung || antrieb == nullptr) knoten->bStarteInitialisierung = 1;
            if (antrieb != nullptr) {
                antrieb->bKVLPruefeObSlaveDa = 1;
                antrieb->bKVLStarteInitialisierung = 1;
            }
            return;
        }
        case K::AchsKnoten: {
            // The node records of the axes are those of their drives, whose
            // modules take the check and the initialisation through the axis
            // record, as for a drive node that is re-initialised.
            int32_t achse = fehlerAchse;
            if (achse >= 0 && achse < ANZAHL_ACHSEN) {
                atMCSD[achse].bPruefeObSlaveDa = 1;
                atMCSD[achse].bStarteInitialisierung = 1;
                atA[achse].bKVLPruefeObSlaveDa = 1;
                atA[achse].bKVLStarteInitialisierung = 1;
            }
            return;
        }
        case K::KnotenPruefen:
            if (tMCSD* knoten = KnotenDerCanId(fehlerKnoten)) {
                knoten->bPruefeObSlaveDa = 1;
                knoten->bStarteInitialisierung = 1;
            }
            return;
        case K::KnotenInitialisieren:
            if (tMCSD* knoten = KnotenDerCanId(fehlerKnoten)) knoten->bStarteInitialisierung = 1;
            return;
    }
}

void S2WerteLoeschen() {
    for (int32_t a = 0; a < KonfigurierteAchsen(); ++a) atA[a].lS2Wert = 0;
}

}  // namespace

void RegistriereAchsQuittierung() { QuittierungsRuecksetzerRegistrieren({KlasseAusfuehren, S2WerteLoeschen}); }
