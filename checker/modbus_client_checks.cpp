// Checks of the Modbus client statements G301 to G334, G390 and G300.ERROR.
// Each job statement is a row of pieces after its keyword: the server, the
// local and remote items with their count, the status register and the
// failure target; a sum rule on the first items plus the count closes it.
#include "checker/checker.h"
#include "checker/cursor.h"
#include "checker/operand_checks.h"
#include "checker/readers.h"
#include "checker/statement_checks.h"

namespace {

using namespace pruefcursor;

constexpr int32_t MAX_NUMMER = 8192;

enum class Stueck {
    Merker,         // .M{k} 1..8192
    NRegister,      // .N{k} 1..8192
    RRegister,      // .R{k} 1..8192
    StringNull,     // .S{k} 0..64
    StringEins,     // .S{k} 1..64
    Anzahl,         // .{c} in the form's count range
    RegisterAdresse // .{r} 0..65535
};

struct tForm {
    bool server;  // address, port and unit (else the address alone)
    Stueck stuecke[3];
    int32_t anzahlMin;
    int32_t anzahlMax;
    // The items whose number plus the count may not exceed 8192 (0, 1 or 2 of
    // stuecke[0] and stuecke[2]).
    bool summeErstes;
    bool summeDrittes;
};

int32_t PruefeStueck(Stueck s, const tForm& f, int32_t* wert) {
    switch (s) {
        case Stueck::Merker: return PruefePunktMerkerBereich(1, MAX_NUMMER, wert);
        case Stueck::NRegister: return PruefePunktNRegister(wert);
        case Stueck::RRegister: return PruefePunktRRegister(wert);
        case Stueck::StringNull: return PruefePunktString(0, wert);
        case Stueck::StringEins: return PruefePunktString(1, wert);
        case Stueck::Anzahl: return PruefePunktZahl(f.anzahlMin, f.anzahlMax, wert);
        case Stueck::RegisterAdresse: return PruefePunktZahl(0, 65535, wert);
    }
    return 0;
}

void PruefeAuftrag(const tForm& f) {
    pcKompilerQuelle = pcBefehlsEnde;
    if (!(f.server ? PruefeModbusServer() : PruefeIpNummer())) return;
    int32_t werte[3] = {};
    for (int i = 0; i < 3; ++i) {
        if (!PruefeStueck(f.stuecke[i], f, &werte[i])) return;
    }
    if (!PruefePunktNRegister(nullptr)) return;
    if (!PruefeSprungziel(SPRUNGZIEL_NACH_PUNKT, 1)) return;
    if (!PruefeTrennzeichen()) return;
    if ((f.summeErstes && werte[0] + werte[1] > MAX_NUMMER) || (f.summeDrittes && werte[2] + werte[1] > MAX_NUMMER)) {
        Fehler(KF_BEREICH);
    }
}

using S = Stueck;

}  // namespace

void Pruefe_G301_G311() { PruefeAuftrag({false, {S::Merker, S::Anzahl, S::Merker}, 1, 64, true, true}); }
void Pruefe_G302_G312() { PruefeAuftrag({false, {S::NRegister, S::Anzahl, S::NRegister}, 1, 32, true, true}); }
void Pruefe_G303_G313() { PruefeAuftrag({false, {S::RRegister, S::Anzahl, S::RRegister}, 1, 32, true, true}); }
void Pruefe_G304() { PruefeAuftrag({false, {S::StringNull, S::Anzahl, S::StringEins}, 1, 1, false, false}); }
void Pruefe_G314() { PruefeAuftrag({false, {S::StringEins, S::Anzahl, S::StringNull}, 1, 1, false, false}); }
void Pruefe_G321() { PruefeAuftrag({true, {S::Merker, S::Anzahl, S::RegisterAdresse}, 1, 64, true, false}); }
void Pruefe_G322() { PruefeAuftrag({true, {S::NRegister, S::Anzahl, S::RegisterAdresse}, 1, 32, true, false}); }
void Pruefe_G323() { PruefeAuftrag({true, {S::RRegister, S::Anzahl, S::RegisterAdresse}, 1, 32, true, false}); }
void Pruefe_G324() { PruefeAuftrag({true, {S::StringNull, S::Anzahl, S::RegisterAdresse}, 1, 1, false, false}); }
void Pruefe_G331() { PruefeAuftrag({true, {S::RegisterAdresse, S::Anzahl, S::Merker}, 1, 64, false, true}); }
void Pruefe_G332() { PruefeAuftrag({true, {S::RegisterAdresse, S::Anzahl, S::NRegister}, 1, 64, false, true}); }
void Pruefe_G333() { PruefeAuftrag({true, {S::RegisterAdresse, S::Anzahl, S::RRegister}, 1, 64, false, true}); }
void Pruefe_G334() { PruefeAuftrag({true, {S::RegisterAdresse, S::Anzahl, S::StringNull}, 40, 40, false, false}); }

void Pruefe_G390() {
    pcKompilerQuelle = pcBefehlsEnde;
    if (Zeichen() == '.') {
        Weiter();
        if (!PruefeGanzzahlBereich(0, 0, nullptr)) return;
    }
    PruefeTrennzeichen();
}

void Pruefe_G300_ERROR() {
    pcKompilerQuelle = pcBefehlsEnde;
    if (UeberspringeText("TEXT.")) {
        if (!PruefeSOperand(0, 64)) return;
    } else if (UeberspringeText("CODE.") || UeberspringeText("LINE.")) {
        if (Zeichen() != 'N') {
            Fehler(KF_N_ERWARTET);
            return;
        }
        if (!PruefeNRegister()) return;
    } else {
        Fehler(KF_BEFEHL_UNBEKANNT);
        return;
    }
    PruefeTrennzeichen();
}
