// Checks of the statements that reach CAN I/O equipment: analogue outputs
// (DA) and counter channels (CNT).
#include <cstdint>

#include "checker/checker.h"
#include "checker/cursor.h"
#include "checker/operand_checks.h"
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

// ---- process controller parameters ---------------------------------------------------------------

// TC{c}.{name}:={value}: c 1..30, a writable parameter of the table, and a
// value of a kind the parameter takes (N or integer literal for an integer
// identifier, R or real literal for a real one). Cursor on the "T".
void Pruefe_TC() {
    constexpr int32_t F_PARAMETERNAME = 66;
    constexpr int32_t F_KEIN_SCHREIBEN = 69;
    pcKompilerQuelle = pcBefehlsEnde;
    if (!PruefeDezimalBereich(0, 1, 30)) return;
    if (Aktuell() != '.') {
        Fehler(23);
        return;
    }
    Weiter();
    char name[24] = {};
    if (!PruefeName(name)) return;
    const tTcParameter* p = SucheTcParameter(name);
    if (p == nullptr) {
        Fehler(F_PARAMETERNAME);
        return;
    }
    if (p->bSchreibenErlaubt == 0) {
        Fehler(F_KEIN_SCHREIBEN);
        return;
    }
    if (!UeberspringeText(":=")) {
        Fehler(F_PARAMETERNAME);
        return;
    }
    const bool ganz = p->wIntegerKennung != 0;
    const bool reell = p->wReellKennung != 0;
    if (Aktuell() == 'N') {
        if (!ganz) {
            Fehler(F_PARAMETERNAME);
            return;
        }
        if (!PruefeNRegister()) return;
    } else if (Aktuell() == 'R') {
        if (!reell) {
            Fehler(F_PARAMETERNAME);
            return;
        }
        if (!PruefeRRegister()) return;
    } else {
        int32_t g = 0;
        float r = 0;
        const int32_t art = PruefeZahl(&g, &r, -32767, 32767, -8000000.0f, 8000000.0f);
        if (lKompilerFehler != 0) return;
        if (art == 0 || (art == 1 && !ganz) || (art == 2 && !reell)) {
            Fehler(F_PARAMETERNAME);
            return;
        }
    }
    PruefeTrennzeichen();
}

// ---- bus-terminal statements ---------------------------------------------------------------------

// G190.{coupler}.N{r}
void Pruefe_G190() {
    pcKompilerQuelle = pcBefehlsEnde;
    if (!PruefeCanIoKoppler()) return;
    if (!PruefeNOperand(1)) return;
    PruefeTrennzeichen();
}

namespace {
// {coupler}.{a}.{b}.{c}: terminal 1..64, channel 0..127, register 0..128.
int32_t KlemmenRegisterOperanden() {
    pcKompilerQuelle = pcBefehlsEnde;
    return PruefeCanIoKoppler() && PruefePunktDezimal(1, 64) && PruefePunktDezimal(0, 127) &&
           PruefePunktDezimal(0, 128);
}
}  // namespace

// G191.{coupler}.{a}.{b}.{c}.N{r}
void Pruefe_G191() {
    if (!KlemmenRegisterOperanden()) return;
    if (!PruefeNOperand(1)) return;
    PruefeTrennzeichen();
}

// G192.{coupler}.{a}.{b}.{c}.{v}, v an N register or an integer 0..65535
void Pruefe_G192() {
    if (!KlemmenRegisterOperanden()) return;
    if (!PruefePunktNOderLiteral(0, 65535)) return;
    PruefeTrennzeichen();
}
