// kinoTAR S2 services for the PC tool: single list entries, the whole-list
// transfer, the two names and the free SDO access. They run in the PC
// protocol's thread; the node state machine takes the request bytes, which
// are written last.
#include <atomic>

#include "axes/axis_record.h"
#include "can/classification.h"
#include "can/node_record.h"
#include "core/config.h"
#include "drives/servo/kinotar_s2.h"
#include "drives/servo/kinotar_s2_parameter.h"
#include "platform/shared.h"

namespace {

constexpr int ERLAUBT_LISTE = 0;
constexpr int ERLAUBT_WERT = 1;
constexpr int ERLAUBT_SDO = 2;
constexpr size_t NAMEN_LAENGE = 32;

// The last single-entry access: list index, requested id, id found there.
std::atomic<uint32_t> lPcCommObjIndex;
std::atomic<uint32_t> lPcCommObjIdAnfrage;
std::atomic<uint32_t> lPcCommObjIdListe;

bool AchseGueltig(uint32_t achse) { return achse >= 1 && achse <= ANZAHL_ACHSEN; }

// Axis and drive-type checks; 0 when the axis is a kinoTAR S2 axis.
int32_t AchsePruefen(uint32_t achse, int32_t andererTyp = KT_PC_KEIN_KINOTAR) {
    if (!AchseGueltig(achse)) return KT_PC_ACHSE;
    if (!IstKinoTarS2Typ(atA[achse - 1].lAntriebstyp.load())) return andererTyp;
    return 0;
}

tMCSD& Knoten(uint32_t achse) { return atMCSD[achse - 1]; }

bool Erlaubt(uint32_t achse, int art) {
    return kinoTARS2_Erlaubt(Knoten(achse).lAktionUndKommunikationStatus.load(), art) != 0;
}

// A request of the node that is still waiting for its reply.
bool AuftragOffen(const tMCSD& k) {
    return k.bHoleAntriebsparameter.load() != 0 || k.bUebertrageAntriebsparameter.load() != 0 ||
           k.bLeseParametersatzName.load() != 0 || k.bLeseAntriebsName.load() != 0 || k.bPcSdoAuftrag.load() != 0;
}

int32_t Name(uint32_t achse, bool schreiben, const char* text, bool satz) {
    if (const int32_t code = AchsePruefen(achse); code != 0) return code;
    char* feld = satz ? Konfiguration.ParametersatzNamen[achse - 1] : Konfiguration.AntriebsNamen[achse - 1];
    if (schreiben) {
        size_t i = 0;
        for (; text != nullptr && i < NAMEN_LAENGE && text[i] != 0; ++i) Speichere(feld[i], text[i]);
        Speichere(feld[i], '\0');
        return 0;
    }
    tMCSD& k = Knoten(achse);
    if (!Erlaubt(achse, ERLAUBT_WERT) || AuftragOffen(k)) return KT_PC_NICHT_MOEGLICH;
    (satz ? k.bLeseParametersatzName : k.bLeseAntriebsName) = 1;
    return 0;
}

}  // namespace

int32_t kinoTARS2_PcLeseSchreibeParameter(uint32_t achse, uint32_t index, uint32_t id, uint32_t wert, bool schreiben) {
    if (const int32_t code = AchsePruefen(achse); code != 0) return code;
    AchsData& a = atA[achse - 1];
    CommObjEintrag* liste = kinoTARS2_CommObjListe(a);
    if (liste == nullptr || index >= static_cast<uint32_t>(kinoTARS2_CommObjAnzahl(a))) return KT_PC_INDEX;
    CommObjEintrag& e = liste[index];
    const uint32_t listenId = Lade(e.id);
    lPcCommObjIndex = index;
    lPcCommObjIdAnfrage = id;
    lPcCommObjIdListe = listenId;
    if ((id & 0xFFFF) != listenId) return KT_PC_ID_FALSCH;
    if (schreiben) {
        Speichere(e.wert, wert);
        return 0;
    }
    tMCSD& k = Knoten(achse);
    if (!Erlaubt(achse, ERLAUBT_WERT) || AuftragOffen(k)) return KT_PC_NICHT_MOEGLICH;
    k.pCommObjEintrag = &e;
    KonfigSpeicherZaehler = 20;
    k.bHoleAntriebsparameter = 1;
    return 0;
}

int32_t kinoTARS2_StarteParameterUebertragung(uint32_t achse) {
    if (const int32_t code = AchsePruefen(achse); code != 0) return code;
    tMCSD& k = Knoten(achse);
    if (!Erlaubt(achse, ERLAUBT_LISTE) || AuftragOffen(k)) return KT_PC_NICHT_MOEGLICH;
    AchsData& a = atA[achse - 1];
    k.lCommObjZaehler = 0;
    k.pCommObjEintrag = kinoTARS2_CommObjListe(a);
    a.abAntriebsparameterGesetzt = 1;
    Speichere(Systemkonfiguration.bAntriebsParameterUebertragen[achse - 1], 1);
    // The drive is recorded as holding the set once it has saved it (end of
    // the transfer), not here: a failed transfer leaves the automatic
    // transfer after a drive exchange armed.
    k.bUebertrageAntriebsparameter = 1;
    return 0;
}

int32_t kinoTARS2_PcParametersatzName(uint32_t achse, bool schreiben, const char* text) {
    return Name(achse, schreiben, text, true);
}

int32_t kinoTARS2_PcAntriebsName(uint32_t achse, bool schreiben, const char* text) {
    return Name(achse, schreiben, text, false);
}

int32_t kinoTARS2_PcSdoAuftrag(uint32_t achse, bool schreiben, uint16_t index, uint8_t subIndex, uint8_t groesse,
                               uint32_t wert) {
    if (const int32_t code = AchsePruefen(achse, KT_PC_SDO_ANDERER_TYP); code != 0) return code;
    tMCSD& k = Knoten(achse);
    if (!Erlaubt(achse, ERLAUBT_SDO) || AuftragOffen(k)) return KT_PC_NICHT_MOEGLICH;
    k.wPcSdoIndex = index;
    k.bPcSdoSubIndex = subIndex;
    k.bPcSdoGroesse = groesse;
    k.lPcSdoWert = wert;
    k.bPcSdoAuftrag = schreiben ? 1 : 2;
    return 0;
}

uint32_t kinoTARS2_PcDiagnoseWort(int32_t wort) {
    switch (wort) {
        case 0: return lPcCommObjIndex.load();
        case 1: return lPcCommObjIdAnfrage.load();
        case 2: return lPcCommObjIdListe.load();
        default: return 0;
    }
}
