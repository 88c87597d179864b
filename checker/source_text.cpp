// The source text being checked: its bounds in program memory, the position
// whose line is copied into the line buffer, the directory row that names it
// in the messages, and the line copy itself. The program store's registration
// sets the bounds and the row before it calls the check and the compiler.
#include <atomic>
#include <cstring>

#include "checker/checker.h"

const char* pQuelltextAnfang = nullptr;
const char* pQuelltextEnde = nullptr;
const char* pQuellPosition = nullptr;
uint32_t lAktuellesProgramm = 0;
uint32_t bSyntaxPruefen = 0;
char acZeilenPuffer[ZEILEN_PUFFER_GROESSE];

namespace {

constexpr char CR = '\r';

std::atomic<tProgrammZeilenNameQuelle> zeilenNameQuelle{nullptr};

}  // namespace

void ProgrammZeilenNameQuelleRegistrieren(tProgrammZeilenNameQuelle quelle) { zeilenNameQuelle = quelle; }

const char* ProgrammZeilenName(uint32_t zeile) {
    static thread_local char name[PROGRAMM_ZEILEN_NAME_GROESSE];
    name[0] = 0;
    const tProgrammZeilenNameQuelle quelle = zeilenNameQuelle.load();
    if (quelle != nullptr) quelle(zeile, name, sizeof name);
    name[sizeof name - 1] = 0;
    return name;
}

int32_t HoleQuellZeile(char modus) {
    const char* anfang = pQuelltextAnfang;
    const char* ende = pQuelltextEnde;
    const char* position = pQuellPosition;
    acZeilenPuffer[0] = 0;
    if (anfang == nullptr || ende == nullptr || position == nullptr) return 0;
    if (position > ende + 1) position = ende + 1;
    if (position < anfang) position = anfang;

    const char* start = anfang;
    if (position > anfang) {
        for (const char* p = position - 1;; --p) {
            if (*p == CR) {
                start = p + 1;
                break;
            }
            if (p == anfang) break;
        }
    }
    size_t n = 0;
    const size_t max = sizeof acZeilenPuffer - 1;
    if (modus == CR) {
        for (const char* p = start; p < position && n < max; ++p) acZeilenPuffer[n++] = *p;
    } else {
        const char* p = start;
        while (p <= ende && *p != CR && *p != 0 && n < max) acZeilenPuffer[n++] = *p++;
        if (modus == 0 && p <= ende && *p == CR && n < max) acZeilenPuffer[n++] = CR;
    }
    acZeilenPuffer[n] = 0;
    return static_cast<int32_t>(n);
}
