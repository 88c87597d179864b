// kinoTAR S2 service access: the services for the PC tool (single list
// entries, the whole-list transfer, the two names and the free SDO access)
// and the node states that serve them and the new current value (55, 63,
// 64). The services run in the PC protocol's thread; the node state machine
// takes the request bytes, which are written last.
#include <atomic>
#include <cmath>
#include <cstring>

#include "axes/axis_record.h"
#include "axes/axis_services.h"
#include "can/classification.h"
#include "can/node_record.h"
#include "can/sdo.h"
#include "can/supervision.h"
#include "can/transmit.h"
#include "core/config.h"
#include "core/cycle_counters.h"
#include "core/errors.h"
#include "core/history.h"
#include "core/main_window.h"
#include "core/operating_state.h"
#include "core/process_image.h"
#include "drives/cia402/frame.h"
#include "drives/servo/kinotar_s2.h"
#include "drives/servo/kinotar_s2_intern.h"
#include "drives/servo/kinotar_s2_parameter.h"
#include "drives/servo/kinotar_s2_units.h"
#include "drives/servo/modules.h"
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
        KonfigurationSpeichernAnfordern();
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
        // The list is part of the configuration: the written value is saved
        // with it about 2 s later, so it survives a switch-off.
        Speichere(e.wert, wert);
        KonfigurationSpeichernAnfordern(KONFIG_SPEICHERN_2S);
        return 0;
    }
    tMCSD& k = Knoten(achse);
    if (!Erlaubt(achse, ERLAUBT_WERT) || AuftragOffen(k)) return KT_PC_NICHT_MOEGLICH;
    // The value the drive sends lands in the list later: the node arms the
    // deferred save then (state 52).
    k.pCommObjEintrag = &e;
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
    // The axis is marked as having a transfer under way, and the mark is on
    // the disk before the node touches the drive: a transfer cut by a kill or
    // a power loss is sent again at the next start instead of leaving the
    // drive with its old set while the list shows the new one. A save that
    // fails is tried again by the deferred save, which reports it (9003).
    // The drive's save at the end of the transfer turns the mark into "the
    // drive holds the set".
    Speichere(Systemkonfiguration.bAntriebsParameterUebertragen[achse - 1], KT_SATZ_UNTERWEGS);
    SpeichereKonfiguration();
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

// ---- node states: new current value (55), the tool's SDO write and read (63, 64) ----------

namespace kinotars2 {

namespace {

constexpr int32_t CODE_PC_SDO_ZEIT = 400;

}  // namespace

// State 55: the current setting in per cent of the motor's rated current.
void StromwertSenden(tMCSD& k, AchsData& a) {
    switch (Sub(k)) {
        case 0:
            if (Lesen(k, 0x6075, 0)) SubSetzen(k, 1);
            return;
        case 1: {
            if (!WarteOk(k)) return;
            const int32_t nenn = static_cast<int32_t>(Antwort(k));
            a.lMotorNennstrom = nenn;
            const auto produkt = static_cast<int32_t>(static_cast<uint32_t>(nenn) *
                                                      static_cast<uint32_t>(a.lNeuerStromwert.load()));
            a.lStromwert = produkt / 100;
            SubSetzen(k, 3);
            [[fallthrough]];
        }
        case 3:
            if (Schreiben(k, 0x2415, 2, static_cast<uint32_t>(a.lStromwert.load()), 4)) SubSetzen(k, 2);
            return;
        case 2:
            if (!WarteOk(k)) return;
            // Every later axis-parameter list keeps this current.
            a.lStromwertAchsparameter = static_cast<uint32_t>(a.lStromwert.load());
            a.bStromwertGesendet = 1;
            a.bKVLNeuerStromwert = 0;
            Zurueck(k);
            return;
        default:
            SubSetzen(k, 0);
            return;
    }
}

// States 63 and 64: the PC tool's free SDO write and read. Every outcome is
// replied and returns to the state that took the request.
void PcSdo(tMCSD& k) {
    const bool schreiben = Zustand(k) == KT_PC_SDO_SCHREIBEN;
    const uint8_t groesse = k.bPcSdoGroesse;
    if (Sub(k) == 0) {
        if (schreiben) {
            const uint8_t g = groesse >= 1 && groesse <= 3 ? groesse : 0;
            CanSdoAnfrageLaden(k, SDO_SCHREIBEN, k.wPcSdoIndex, k.bPcSdoSubIndex, k.lPcSdoWert, g, SDO_ZEIT);
            if (CanSendeSdoSchreiben(k) == 0) SubSetzen(k, 1);
        } else if (Lesen(k, k.wPcSdoIndex, k.bPcSdoSubIndex)) {
            SubSetzen(k, 1);
        }
        return;
    }
    if (Sub(k) != 1) {
        SubSetzen(k, 0);
        return;
    }
    const int r = CanSdoWarten(k);
    if (r == SDO_WARTEN) return;
    if (r == SDO_ERFOLG) {
        uint32_t wert = 0;
        if (schreiben) {
            wert = k.lPcSdoWert;
        } else if (groesse >= 1 && groesse <= 4) {
            for (int i = groesse - 1; i >= 0; --i) wert = wert << 8 | k.acSDOAntwort[4 + i];
        }
        kinoTARS2_PcAntwortWert(wert);
    } else if (r == SDO_ABBRUCH) {
        kinoTARS2_PcAntwortFehler(static_cast<uint32_t>(SdoAbortZuCode(k.acSDOAntwort + 4)));
    } else {
        kinoTARS2_PcAntwortFehler(CODE_PC_SDO_ZEIT);
    }
    k.bPcSdoAuftrag = 0;
    Zurueck(k);
}

}  // namespace kinotars2
