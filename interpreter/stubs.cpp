// Services of the sequence interpreter that later work fills in.
#include "interpreter/sequence.h"
#include "core/battery_area.h"
#include "platform/shared.h"
#include "platform/platform.h"

tAblauf atAblauf[ANZAHL_ABLAEUFE];
tAblaufKontext atAblaufKontext[ANZAHL_ABLAEUFE];
tAblaufKontext atAufrufStapel[ANZAHL_ABLAEUFE][AUFRUF_STAPEL_TIEFE];
std::atomic<int32_t> lAktuellerAblauf{-1};
std::atomic<int32_t> IpoAchsenTabelle[4] = {-1, -1, -1, -1};
tMaschinenSteuerblock MaschinenSteuerblock;

void AblaufZyklus() {}
void StarteProgrammPerName() {}
void FehlerStatusLoeschen() {}
void InitHuellkurven() {}
uint32_t ThreadCreateAutomatikFileThread(void*) {
    for (;;) Sleep(1000);
}

// Operand resolvers until the interpreter exists: direct, indirect and
// immediate codes over the N-Registers, the 64 STRING variables; program-local
// codes and the slots' own STRINGs are not there yet.
const char* HoleAblaufProgrammName(int32_t) { return ""; }
int HoleOperandWert(uint16_t operand, int32_t* wert) {
    if (operand >= 0x6000) return 0;
    if (operand >= 0x4000) {
        *wert = operand - 0x4000;
        return 1;
    }
    if (NRegister == nullptr) return 0;
    if (operand >= 0x2000) {
        int32_t k = Lade(NRegister[operand - 0x2000]) - 1;
        if (k < 0 || k >= ANZAHL_N_REGISTER) return 0;
        *wert = Lade(NRegister[k]);
        return 1;
    }
    *wert = Lade(NRegister[operand]);
    return 1;
}
int32_t* HoleNRegister(int16_t operand) {
    if (operand < 0 || operand >= 0x2000 || NRegister == nullptr) return nullptr;
    return &NRegister[operand];
}
char* HoleStringVariable(int16_t operand) {
    if (operand < 1 || operand > ANZAHL_STRINGVARIABLEN || StringVariablen == nullptr) return nullptr;
    return StringVariablen[operand - 1];
}
