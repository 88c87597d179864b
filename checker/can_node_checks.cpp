// Checks of the statements that reach CAN I/O equipment: analogue outputs
// (DA) and counter channels (CNT).
#include <cstdint>

#include "checker/checker.h"
#include "checker/cursor.h"
#include "checker/readers.h"
#include "checker/statement_checks.h"
#include "core/config.h"
#include "platform/shared.h"

using namespace pruefcursor;

namespace {
constexpr int32_t F_BEFEHL = 16;
constexpr int32_t F_NICHT_ERLAUBT = 17;
constexpr int32_t F_BEREICH = 21;
constexpr int32_t ANZAHL_ANALOG_AUSGAENGE = 64;
constexpr int32_t ANZAHL_ZAEHLER = 32;
constexpr int32_t WERT_MIN = -2147483647;
constexpr int32_t WERT_MAX = 2147483647;
}  // namespace

// DA{c}:=N{r} or DA{c}:=R{r}: c an analogue output channel that is present.
void Pruefe_DA_Analog() {
    pcKompilerQuelle = pcBefehlsEnde;
    if (!IstZiffer(Aktuell())) {
        Fehler(F_NICHT_ERLAUBT);
        return;
    }
    if (Lade(Systemkonfiguration.bAnalogAusgaengeVorhanden) == 0) {
        Fehler(F_NICHT_ERLAUBT);
        return;
    }
    int32_t kanal = 0;
    if (!PruefeDezimalBereich(0, 1, ANZAHL_ANALOG_AUSGAENGE, &kanal)) return;
    if (Lade(Systemkonfiguration.lAnalogAusgangVorhanden[kanal - 1]) == 0) {
        Fehler(F_BEREICH);
        return;
    }
    if (!PruefeZuweisung()) return;
    if (Aktuell() == 'N') {
        if (!PruefeNRegister()) return;
    } else if (Aktuell() == 'R') {
        if (!PruefeRRegister()) return;
    } else {
        Fehler(F_BEFEHL);
        return;
    }
    PruefeTrennzeichen();
}

// CNT{k}:={v}, CNT{k}.INIT.{b}, CNT{k}.{b}.{v}: k 1..32, b 0 or 1, v an N
// register or an integer; only when the configuration has counters.
void Pruefe_CNT() {
    pcKompilerQuelle = pcBefehlsEnde;
    if (static_cast<int32_t>(Lade(Systemkonfiguration.lAnzahlZaehlerKanaele)) <= 0) {
        Fehler(F_NICHT_ERLAUBT);
        return;
    }
    if (!PruefeDezimalBereich(0, 1, ANZAHL_ZAEHLER)) return;
    if (Aktuell() == ':') {
        if (!PruefeZuweisung()) return;
        if (!PruefeNOderLiteral(WERT_MIN, WERT_MAX)) return;
    } else if (Aktuell() == '.') {
        Weiter();
        if (Aktuell() == 'I') {
            if (!UeberspringeText("INIT.")) {
                Fehler(F_BEFEHL);
                return;
            }
            if (!PruefeDezimalBereich(0, 0, 1)) return;
        } else {
            if (!PruefeDezimalBereich(0, 0, 1)) return;
            if (!PruefePunktNOderLiteral(WERT_MIN, WERT_MAX)) return;
        }
    } else {
        Fehler(F_BEFEHL);
        return;
    }
    PruefeTrennzeichen();
}
