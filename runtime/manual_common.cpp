/*
 * Prepares each configured axis that has a drive type for a manual mode, one after the other. Each
 * axis gets a date check, then its parameters, then a position take-over and a speed. A refusal is
 * stored as the sequence error under the error lock and raised, and the loop moves on.
 */
#include "runtime/manual_common.h"

#include <algorithm>

#include "axes/axis_record.h"
#include "axes/axis_services.h"
#include "axes/parameter_apply.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/history.h"
#include "platform/platform.h"
#include "platform/shared.h"

int32_t ManuellAchsenVorbereiten(uint32_t pauseMs) {
    // The configured count is capped at the number of axis records, so a larger configuration
    // never indexes past atA.
    const int n = std::min<int>(static_cast<int>(Lade(Systemkonfiguration.lAnzahlAchsen)), ANZAHL_ACHS_RECORDS);
    int32_t ergebnis = 0;
    for (int achse = 0; achse < n; ++achse) {
        if (atA[achse].lAntriebstyp.load() == 0) continue;
        ergebnis = PruefeAntriebsDateiDatum(achse);
        if (ergebnis == 0) ergebnis = UebernehmeAchsParameter(achse);
        if (ergebnis == 0) {
            AchseUebernehmePosition(achse);
            AchseSetzeGeschwindigkeit(achse, Lade(HoleAntriebsParameterBlock(achse)->fP[2]));
        } else {
            // The first refusal becomes the sequence error; the raise names
            // the axis in its value and in lFehlerAchse (an axis index).
            int32_t nummer;
            {
                auto sperre = FehlerSperreHolen();
                // Only the first refusal since the sequence error was cleared is stored. Later
                // refusals raise that stored number with their own axis number.
                if (lAblaufFehlernummer.load() == 0) {
                    lFehlerAchse = achse;
                    lAblaufFehlernummer = ergebnis;
                }
                lFehlerAblauf = 0;
                nummer = lAblaufFehlernummer.load();
            }
            FehlerMitWertNummer(nummer, achse + 1);
        }
        Sleep(pauseMs);
    }
    // Each prepared axis overwrites ergebnis, so a later success hides an earlier refusal. With no
    // axis prepared, the result is 0.
    return ergebnis;
}
