// The console texts of slot 0.
#include "interpreter/slot_texts.h"

#include <cstring>
#include <mutex>

#include "core/texts.h"
#include "interpreter/slots.h"
#include "platform/shared.h"
#include "programs/store.h"
#include "platform/mutex.h"

namespace {

// The text of the line formatted last (80 counted characters; a TAB near the
// limit can bring it to 85) and the lock that keeps two console threads from
// filling it at the same time.
char acZeilenText[ZEILEN_TEXT_MAX + 8] = "?";
PrioMutex mtxZeilenText;

// Copies line `zeile` (1-based) of the text at `offset` into acZeilenText;
// "?" when the text ends first. The walk stays inside program memory.
void ZeileHolen(uint32_t offset, int32_t zeile) {
    std::lock_guard<PrioMutexRekursiv> sperre(mtxProgrammSpeicher);
    const uint32_t groesse = pProgrammSpeicherAnfang != nullptr ? ProgrammSpeicherGroesse() : 0;
    if (offset >= groesse) {
        std::strcpy(acZeilenText, "?");
        return;
    }
    const uint8_t* p = ProgrammSpeicherAdresse(offset);
    const uint8_t* ende = ProgrammSpeicherAdresse(0) + groesse;
    for (int32_t i = 1; i < zeile; ++i) {
        while (p < ende && *p != 0 && *p != '\r') ++p;
        if (p >= ende || *p == 0) {
            std::strcpy(acZeilenText, "?");
            return;
        }
        ++p;  // behind the CR
    }
    if (p >= ende || *p == 0) {
        std::strcpy(acZeilenText, "?");
        return;
    }
    int gezaehlt = 0;
    size_t n = 0;
    while (p < ende && *p != 0 && *p != '\r' && gezaehlt < ZEILEN_TEXT_MAX) {
        if (*p == '\t') {
            for (int k = 0; k < 6; ++k) acZeilenText[n++] = ' ';
            gezaehlt += 6;
        } else {
            acZeilenText[n++] = static_cast<char>(*p);
            gezaehlt += 1;
        }
        ++p;
    }
    acZeilenText[n] = 0;
}

}  // namespace

int32_t ProgrammNameMitTyp(char* ziel, size_t groesse) {
    const tAblaufKontext& k = atAblaufKontext[0];
    char name[ABLAUF_NAME_GROESSE];
    for (int i = 0; i < ABLAUF_NAME_GROESSE; ++i) name[i] = Lade(k.acName[i]);
    name[ABLAUF_NAME_GROESSE - 1] = 0;
    const uint8_t typ = Lade(k.cTypIndex);
    const char* typText = typ < ANZAHL_PROGRAMMTYPEN ? ProgrammTypen[typ] : "?";
    return static_cast<int32_t>(TextFormatieren(ziel, groesse, "%s.%s", {static_cast<const char*>(name), typText}));
}

int32_t AktuelleZeileText(char* ziel, size_t groesse) {
    tAblauf& s = atAblauf[0];
    const int32_t zeile = Lade(atAblaufKontext[0].sZeile);
    const uint32_t text = s.pZeilenText.load();
    std::lock_guard<PrioMutex> sperre(mtxZeilenText);
    const char* zeilenText = acZeilenText;
    if (text == KEINE_ADRESSE || zeile <= 0) {
        zeilenText = "?";
    } else if (zeile != s.lAngezeigteZeile.load()) {
        s.lAngezeigteZeile = zeile;
        ZeileHolen(text, zeile);
    }
    return static_cast<int32_t>(TextFormatieren(ziel, groesse, "%04d :   %s", {zeile, zeilenText}));
}
