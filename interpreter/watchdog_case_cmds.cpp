// The watchdog events G401.1/G421.1./G422.1./G423.1., the machine requests
// START, STOP and BREAK, and the CASE selections.
#include "interpreter/flow.h"

#include <cstring>
#include <initializer_list>
#include <mutex>

#include "core/battery_area.h"
#include "core/errors.h"
#include "core/formatting.h"
#include "core/operating_state.h"
#include "core/process_image.h"
#include "interpreter/executors.h"
#include "interpreter/flow_cmds.h"
#include "interpreter/operands.h"
#include "interpreter/slots.h"
#include "interpreter/step.h"
#include "platform/mutex.h"
#include "platform/shared.h"
#include "programs/compiler.h"
#include "programs/opcodes.h"
#include "programs/store.h"

namespace ablaufbefehle {

namespace {

// Arms the time-out action as a jump. The time goes into the slot record, and the target mark and
// WATCHDOG_SPRUNG go into the slot's context through Speichere, with the action byte written after
// the mark.
void SprungArmieren(int32_t zeit, uint16_t marke) {
    const int32_t a = Ablauf();
    atAblauf[a].lWatchdogZeit = zeit;
    Speichere(atAblaufKontext[a].wWatchdogMarke, marke);
    Speichere(atAblaufKontext[a].cWatchdogAktion, WATCHDOG_SPRUNG);
}

// Copies exactly ABLAUF_NAME_ZEICHEN bytes of the name one by one. It keeps the command's offset
// instead of its pointer, and takes the caller's action code, so both G422 forms share it.
void AufrufArmieren(const uint16_t* b, int32_t zeit, const uint16_t* name, int32_t aktion) {
    const int32_t a = Ablauf();
    tAblaufKontext& k = atAblaufKontext[a];
    atAblauf[a].lWatchdogZeit = zeit;
    const auto* zeichen = reinterpret_cast<const char*>(name);
    for (int i = 0; i < ABLAUF_NAME_ZEICHEN; ++i) Speichere(k.acWatchdogProgramm[i], zeichen[i]);
    Speichere(k.pWatchdogBefehl, OffsetVonBefehl(b));
    Speichere(k.cWatchdogAktion, static_cast<int8_t>(aktion));
}

// The entry a CASE statement selects: -1 when the selector register fails, the entry count when the
// selector lies outside the entries (the statement then takes its default distance), else 0..count-1.
int CaseEintrag(const uint16_t* b) {
    const int32_t* selektor = HoleNRegister(static_cast<int16_t>(b[3]));
    if (selektor == nullptr) return -1;
    // The entry number is the selector minus 1 as a signed 16-bit number:
    // 65537 selects entry 1 like 1 does.
    const int32_t k = static_cast<int16_t>(static_cast<uint32_t>(*selektor) - 1u);
    // Word 4 holds the entry count. Selector 0 gives k = -1 and selector 3 with two entries gives
    // k = 2, so both return n and take the default.
    const uint16_t n = b[4];
    if (k < 0 || k >= n) return n;
    return static_cast<int>(k);
}

// Each name takes 10 words from word 8, so entry 2 starts at word 28.
const uint16_t* CaseName(const uint16_t* b, int i) { return &b[8 + 10 * i]; }

}  // namespace

// ---- time-out actions ------------------------------------------------------------------------------------

int32_t Exec188_G401_WatchdogAus(const uint16_t* b) {
    // Only the action byte is reset; the stored time and target stay in the records.
    Speichere(atAblaufKontext[Ablauf()].cWatchdogAktion, WATCHDOG_KEINE);
    return Laenge(b);
}

int32_t Exec189_G421_SprungZeitKonst(const uint16_t* b) {
    // The constant form takes the time from words 4-5 and the mark from word 6.
    SprungArmieren(Lang(b, 4), b[6]);
    return Laenge(b);
}
int32_t Exec190_G421_SprungZeitN(const uint16_t* b) {
    // An unresolved register returns 0 without arming, as every failed operand here does.
    const int32_t* n = HoleNRegister(static_cast<int16_t>(b[3]));
    if (n == nullptr) return 0;
    SprungArmieren(*n, b[4]);
    return Laenge(b);
}

int32_t Exec191_G422_UnterprogrammZeitKonst(const uint16_t* b, int32_t aktion) {
    // The name starts at word 6 here and at word 4 in the register form.
    AufrufArmieren(b, Lang(b, 4), &b[6], aktion);
    return Laenge(b);
}
int32_t Exec192_G422_UnterprogrammZeitN(const uint16_t* b, int32_t aktion) {
    const int32_t* n = HoleNRegister(static_cast<int16_t>(b[3]));
    if (n == nullptr) return 0;
    AufrufArmieren(b, *n, &b[4], aktion);
    return Laenge(b);
}

// ---- machine requests ---------------------------------------------------------------------------------------

int32_t Exec195_START_Maschine(const uint16_t* b) {
    tMaschinenSteuerblock& m = MaschinenSteuerblock;
    // If the basic-position state is neither 0 nor 8, only cAutomatikStartAnforderung is set.
    // Otherwise a start is requested only while stopped with no error reaction, and stop-cause
    // byte 4 is cleared.
    const uint32_t grundstellung = m.lGrundstellungZustand.load();
    if (grundstellung != 0 && grundstellung != 8) {
        cAutomatikStartAnforderung = 10;
    } else if (m.lStopZustand.load() != 0 && m.lFehlerReaktionZustand.load() == 0) {
        m.bStartAnforderung = 1;
        m.abStopUrsache[4] = 0;
    }
    return Laenge(b);
}

int32_t Exec196_STOP_Maschine(const uint16_t* b) {
    tMaschinenSteuerblock& m = MaschinenSteuerblock;
    // STOP acts only while the stop state and the error-reaction state are both 0.
    if (m.lStopZustand.load() == 0 && m.lFehlerReaktionZustand.load() == 0) {
        m.abStopUrsache[4] = 1;
        m.bStartAnforderung = 0;
        m.lStopUrsache = 7;
    }
    return Laenge(b);
}

int32_t Exec197_BREAK_Maschine(const uint16_t* b) {
    tMaschinenSteuerblock& m = MaschinenSteuerblock;
    // BREAK sets its cause unconditionally and withdraws any pending start request.
    m.abStopUrsache[11] = 1;
    m.abStopUrsache[4] = 0;
    m.bStartAnforderung = 0;
    return Laenge(b);
}

int32_t Exec524_CASE_WarteEnde(const uint16_t* b) {
    // Returns 0 while the slot's save flag, which the text writes set, is still raised, so the
    // program waits on this command until the flag clears.
    return atAblauf[Ablauf()].bProgrammSpeichern.load() != 0 ? 0 : Laenge(b);
}

// ---- CASE --------------------------------------------------------------------------------------------------------

int32_t Exec201_CASEJMP_Sprung(const uint16_t* b) {
    const int i = CaseEintrag(b);
    if (i < 0) return 0;
    // The default distance is the 32-bit value at words 6-7. Entry i's distance is at word 8+2i,
    // so entry 1 is read from words 10-11.
    if (i >= b[4]) return Lang(b, 6);
    return Lang(b, 8 + 2 * i);
}

int32_t Exec202_CASESUB_Unterprogramm(const uint16_t* b) {
    const int i = CaseEintrag(b);
    if (i < 0) return 0;
    if (i >= b[4]) return Lang(b, 6);
    AufrufVonBefehl(b, CaseName(b, i));
    return 0;
}

// CASE.RUN., CASE.SLEEP. and CASE.CANCEL.: word 0 tells the three apart.
int32_t Exec203_CASERUN_AblaufAktion(const uint16_t* b) {
    const int i = CaseEintrag(b);
    if (i < 0) return 0;
    if (i >= b[4]) return Lang(b, 6);
    const uint16_t* name = CaseName(b, i);
    // RUN and SLEEP advance only when their call returns 0. Any other word-0 value takes the
    // cancel path, which stays on the command when EigenerAblaufFrei reports true.
    switch (b[0]) {
        case OP_CASE_RUN: return AblaufStarten(name) == 0 ? Laenge(b) : 0;
        case OP_CASE_SLEEP: return AblaufAnhalten(name) == 0 ? Laenge(b) : 0;
        default: AblaufAbbrechen(name); return EigenerAblaufFrei() ? 0 : Laenge(b);
    }
}

int32_t Exec279_CASESTORE_Speichern(const uint16_t* b) {
    const int i = CaseEintrag(b);
    if (i < 0) return 0;
    if (i >= b[4]) return Lang(b, 6);
    // A failed store by the selected entry's name returns 0.
    return StoreNachName(tName(CaseName(b, i)).text) ? Laenge(b) : 0;
}

}  // namespace ablaufbefehle
