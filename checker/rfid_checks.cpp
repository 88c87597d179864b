// Check of the RFID statement: waiting for a tag, the write to the tag with
// its error label, and filling the unit's data from a marker, an N or R
// register or a STRING.
#include "checker/checker.h"
#include "checker/cursor.h"
#include "checker/operand_checks.h"
#include "checker/readers.h"
#include "checker/statement_checks.h"

namespace {

using namespace pruefcursor;

// An access of l bytes at data address a must end at or below 513.
constexpr int32_t RFID_DATEN_ENDE = 513;
constexpr int32_t R_LAENGE = 4;
constexpr int32_t N_LAENGE_MAX = 4;
constexpr int32_t MAX_STRING_VARIABLE = 64;
constexpr int32_t MAX_STRING_LAENGE = 80;

int32_t BereichPruefen(int32_t adresse, int32_t laenge) {
    if (adresse + laenge > RFID_DATEN_ENDE) return Fehler(KF_RFID_BEREICH);
    return 1;
}

// The source behind ":=" of RFID{u}.DATA.{a}:=...
void DatenQuelle(int32_t adresse) {
    switch (Zeichen()) {
        case 'M':
            if (!PruefeNRegister()) return;
            break;
        case 'N':
            if (!PruefeNRegister()) return;
            if (Zeichen() == '.') {
                int32_t laenge = 0;
                if (!PruefePunktDezimalWert(1, N_LAENGE_MAX, &laenge)) return;
                if (!BereichPruefen(adresse, laenge)) return;
            }
            break;
        case 'R':
            if (!PruefeRRegister()) return;
            if (!BereichPruefen(adresse, R_LAENGE)) return;
            break;
        case 'S': {
            if (!PruefeDezimalBereich(1, 0, MAX_STRING_VARIABLE)) return;
            int32_t laenge = 0;
            if (!PruefePunktDezimalWert(1, MAX_STRING_LAENGE, &laenge)) return;
            if (!BereichPruefen(adresse, laenge)) return;
            break;
        }
        default:
            lKompilerFehler = KF_BEFEHL_UNBEKANNT;
            return;
    }
    PruefeTrennzeichen();
}

}  // namespace

void Pruefe_RFID() {
    if (!PruefeRfidEinheit()) return;
    const char c = Zeichen();
    if (c == '0' || c == '1') {
        ++pcKompilerQuelle;
        PruefeTrennzeichen();
        return;
    }
    if (UeberspringeText("WRITE.")) {
        if (!PruefeSprungziel(SPRUNGZIEL_DIREKT, 1)) return;
        PruefeTrennzeichen();
        return;
    }
    if (VergleicheText("DATA.")) {
        int32_t adresse = 0;
        if (!PruefeRfidDatenAdresse(&adresse)) return;
        if (!PruefeZuweisung()) return;
        DatenQuelle(adresse);
        return;
    }
    lKompilerFehler = KF_BEFEHL_UNBEKANNT;
}
