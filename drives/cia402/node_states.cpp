/*
 * Builds the name table of the shared RQ3 states from the state list, each row reading number,
 * blank and name, and keeps the drive-state history: an entry is written only when the node's
 * state or sub-step differs from the newest one, the older entries move down one place and the
 * oldest is dropped.
 */
#include "drives/cia402/node_states.h"

#include "axes/axis_record.h"
#include "axes/parameter_sets.h"
#include "can/node_record.h"
#include "core/cycle_counters.h"
#include "drives/cia402/frame.h"

const char RQ3_ZustandsNamen[RQ3_ANZAHL_ZUSTAENDE][RQ3_ZUSTANDS_NAMEN_LAENGE] = {
    RQ3_ZUSTANDS_LISTE(RQ3_ZUSTAND_TEXT)};

const char* RQ3_ZustandsName(int32_t zustand) {
    return AntriebZustandsName(RQ3_ZustandsNamen, zustand);
}

static_assert(sizeof(AchsData::KvlStatus) / sizeof(tKvlStatusEintrag) == KVL_HISTORIE_EINTRAEGE);

void KvlStatusHistorieEintragen(const tMCSD& knoten, AchsData& achse) {
    const int32_t zustand = knoten.lAktionUndKommunikationStatus.load();
    const int32_t subStep = knoten.lSDOSubStep.load();
    tKvlStatusEintrag* h = achse.KvlStatus;
    // An unchanged state and sub-step add nothing, so a node that stays in one step for many calls
    // fills a single entry.
    if (h[0].KvlStatus.load() == zustand && h[0].KvlSubStatus.load() == subStep) return;
    for (int i = KVL_HISTORIE_EINTRAEGE - 1; i > 0; --i) {
        h[i].Zeit = h[i - 1].Zeit.load();
        h[i].KvlStatus = h[i - 1].KvlStatus.load();
        h[i].KvlSubStatus = h[i - 1].KvlSubStatus.load();
    }
    h[0].Zeit = ZyklusZaehler.lZyklusTick.load();
    h[0].KvlStatus = zustand;
    h[0].KvlSubStatus = subStep;
}

void KvlStatusHistoriePruefen(const tMCSD& knoten, AchsData& achse) {
    if (achse.bHistorieAktiv.load() != 0) KvlStatusHistorieEintragen(knoten, achse);
}

const int32_t* RQ3_FamilienGrenzen() { return AntriebsFamilienGrenzen(30); }
