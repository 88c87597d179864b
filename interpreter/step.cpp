// The interpreter step, its chain rules and the step's own records.
#include "interpreter/step.h"

#include <mutex>

#include "core/errors.h"
#include "core/pass_phases.h"
#include "interpreter/executors.h"
#include "platform/shared.h"
#include "programs/compiler.h"
#include "programs/opcodes.h"
#include "programs/store.h"
#include "platform/mutex.h"

namespace {

// The instruction pointer moved by `woerter` words, or KEINE_ADRESSE when the
// result leaves program memory.
uint32_t Vorruecken(uint32_t offset, int32_t woerter) {
    if (offset == KEINE_ADRESSE) return KEINE_ADRESSE;
    // Computed in 64 bits, so large negative or positive word counts cannot wrap. Each word is 2
    // bytes. Example: offset 100 and -10 words give 80.
    const int64_t neu = int64_t{offset} + 2 * int64_t{woerter};
    if (neu < 0 || neu > int64_t{ProgrammSpeicherGroesse()}) return KEINE_ADRESSE;
    const auto ziel = static_cast<uint32_t>(neu);
    // The target must hold a complete record header; otherwise it counts as outside program
    // memory.
    return BefehlAnOffset(ziel) != nullptr ? ziel : KEINE_ADRESSE;
}

// One record of a slot; the chain flag for the next one.
bool BefehlAusfuehrenUndVorruecken(int32_t ablauf, tAblaufKontext& k, bool& weiter) {
    weiter = false;
    // A none or out-of-range instruction pointer raises the wrong-jump-target error, and no record
    // runs.
    const uint16_t* befehl = BefehlAnOffset(Lade(k.pBefehl));
    if (befehl == nullptr) {
        SetzeAblaufFehlerInline(FEHLER_FALSCHES_SPRUNGZIEL);
        return false;
    }
    pAktuellerBefehl = befehl;
    // The line is updated before the record runs, so an error the record raises reports its line.
    Speichere(k.sZeile, static_cast<int16_t>(befehl[BEFEHL_ZEILE]));

    const int opcode = static_cast<int16_t>(befehl[BEFEHL_OPCODE]);
    uint8_t kette = 0;
    bool ausgefuehrt = false;
    // The executor returns the number of words to move. kette carries its chain request, and
    // ausgefuehrt stays false when no executor exists for the opcode.
    int32_t ergebnis = BefehlAusfuehren(opcode, befehl, atAblauf[ablauf].LogikAkku, kette, ausgefuehrt);
    if (!ausgefuehrt) {
        SetzeAblaufFehlerInline(FEHLER_UNBEKANNTER_BEFEHL);
        // Returns true even after raising the error; AblaufSchrittAusfuehren detects it through
        // NeuerFehler.
        return true;
    }
    // Only long jumps use the full 32-bit result. Other results are cut to signed 16 bits, so
    // 0x1FFFE becomes -2.
    if (!IstLangerSprungOpcode(static_cast<uint16_t>(opcode))) ergebnis = static_cast<int16_t>(ergebnis);
    if (ergebnis == 0) return true;  // staying on a record never chains

    const uint32_t neu = Vorruecken(Lade(k.pBefehl), ergebnis);
    if (neu == KEINE_ADRESSE) {
        SetzeAblaufFehlerInline(FEHLER_FALSCHES_SPRUNGZIEL);
        return true;
    }
    // The pointer moves only to a valid target. On an error it stays on the current record.
    Speichere(k.pBefehl, neu);

    switch (KettenRegel(opcode)) {
        case tKettenRegel::Keine: break;
        case tKettenRegel::WennNichtNull: weiter = true; break;
        case tKettenRegel::Ausfuehrer: weiter = kette != 0; break;
        case tKettenRegel::Gruppenstart: {
            const uint16_t* naechster = BefehlAnOffset(neu);
            // Chains only when the next record is another group start, so consecutive group starts
            // run in one step.
            weiter = naechster != nullptr && naechster[BEFEHL_OPCODE] == OP_A_GRUPPE_STARTEN;
            break;
        }
    }
    return true;
}

}  // namespace

// True only for a nonzero error number that differs from the one seen before the step. An error
// that was already pending with the same number does not count.
bool NeuerFehler(int32_t vorher) {
    const int32_t jetzt = lAblaufFehlernummer.load();
    return jetzt != 0 && jetzt != vorher;
}

tKettenRegel KettenRegel(int opcode) {
    // The bit-logic chain (LD, AND, OR, XOR and their block forms) and the
    // axis targets of a group.
    if ((opcode >= OP_LD_I_0 && opcode <= OP_OR_LD) || (opcode >= OP_LD_SM_0 && opcode <= OP_OR_SM_1) ||
        (opcode >= OP_XOR_LD && opcode <= OP_XOR_SM_0) || (opcode >= OP_LD_RFID_TAG && opcode <= OP_OR_RFID_KEIN_TAG) ||
        opcode == OP_A_GRUPPE_R || opcode == OP_A_GRUPPE_KONST) {
        return tKettenRegel::WennNichtNull;
    }
    if (opcode >= OP_OUT_O && opcode <= OP_RES_M) return tKettenRegel::Ausfuehrer;
    if (opcode == OP_A_GRUPPE_STARTEN) return tKettenRegel::Gruppenstart;
    return tKettenRegel::Keine;
}

// False only when a time-out action or a record raised a new error. Invalid or not-running slots
// return true without doing anything.
bool AblaufSchrittAusfuehren(int32_t ablauf) {
    if (!AblaufGueltig(ablauf)) return true;
    tAblauf& s = atAblauf[ablauf];
    if (s.bLaeuft.load() == 0) return true;
    lAktuellerAblauf = ablauf;
    tAblaufKontext& k = atAblaufKontext[ablauf];
    const int32_t fehlerVorher = lAblaufFehlernummer.load();

    const int8_t aktion = Lade(k.cWatchdogAktion);
    // A pending action fires once its countdown has gone below 0. Each handler clears the action
    // before it acts, so it fires once.
    if (aktion != WATCHDOG_KEINE && s.lWatchdogZeit.load() < 0) {
        switch (aktion) {
            case WATCHDOG_SPRUNG: WatchdogSprungZurMarke(k); break;
            case WATCHDOG_UNTERPROGRAMM: WatchdogUnterprogramm(k); break;
            case WATCHDOG_NEUSTART: WatchdogUnterprogrammNeustart(k); break;
            default: break;
        }
        if (NeuerFehler(fehlerVorher)) return false;
    }

    // At most MAX_KETTENLAENGE records run per step, so a chain cannot hold the cycle
    // indefinitely.
    for (uint32_t n = 0; n < MAX_KETTENLAENGE; ++n) {
        // A record that stopped the slot, such as END freeing it, ends the chain. The first record
        // always runs, because the check at the top saw the slot running.
        if (n > 0 && s.bLaeuft.load() == 0) break;
        bool weiter = false;
        BefehlAusfuehrenUndVorruecken(ablauf, k, weiter);
        if (NeuerFehler(fehlerVorher)) return false;
        if (!weiter) break;
    }
    return true;
}

int32_t AblaufInterpreterSchritt() {
    BefehlsTabelleSicherstellen();
    // Program memory must not move under a running record; while another
    // thread moves it, the slots wait for the next step.
    std::unique_lock<PrioMutexRekursiv> sperre(mtxProgrammSpeicher, std::try_to_lock);
    // The result is 0 either way; a skipped step is not an error.
    if (!sperre.owns_lock()) return 0;
    // Every running slot gets its turn; a sequence error that one of them
    // raises ends only that slot's turn, and the sequence control reacts to
    // it in its next pass.
    for (int32_t ablauf = 0; ablauf < ANZAHL_ABLAEUFE; ++ablauf) {
        const AblaufZeit zeit(ablauf);
        AblaufSchrittAusfuehren(ablauf);
    }
    return 0;
}

// ---- pending time-out actions --------------------------------------------------------------------

void WatchdogSprungZurMarke(tAblaufKontext& kontext) {
    // The label is compared as a signed 16-bit value with word 3 of each label record.
    const auto marke = static_cast<int16_t>(Lade(kontext.wWatchdogMarke));
    uint32_t offset = Lade(kontext.pCodeAnfang);
    // Cleared first, so the action does not fire again even when the search fails.
    Speichere(kontext.cWatchdogAktion, WATCHDOG_KEINE);
    for (;;) {
        const uint16_t* befehl = BefehlAnOffset(offset);
        // A zero opcode or a zero length ends the scan; a length of 0 would otherwise keep the
        // scan on one record forever.
        if (befehl == nullptr || befehl[BEFEHL_OPCODE] == 0 || befehl[BEFEHL_LAENGE_WORT] == 0) break;
        if (befehl[BEFEHL_OPCODE] == OP_SPRUNGMARKE && static_cast<int16_t>(befehl[3]) == marke) {
            Speichere(kontext.pBefehl, offset);
            return;
        }
        offset += 2u * befehl[BEFEHL_LAENGE_WORT];
    }
    // No matching label was found before the end of the code, so the wrong-jump-target error is
    // raised.
    SetzeAblaufFehlerInline(FEHLER_FALSCHES_SPRUNGZIEL);
}

void WatchdogUnterprogramm(tAblaufKontext& kontext) {
    Speichere(kontext.cWatchdogAktion, WATCHDOG_KEINE);
    char name[ABLAUF_NAME_ZEICHEN];
    // Copies the 20 unterminated characters; RufeUnterprogramm terminates them.
    for (int i = 0; i < ABLAUF_NAME_ZEICHEN; ++i) name[i] = Lade(kontext.acWatchdogProgramm[i]);
    // The call saves the context with its current pBefehl as the return point.
    RufeUnterprogramm(name);
}

void WatchdogUnterprogrammNeustart(tAblaufKontext& kontext) {
    // The return point becomes the arming record, so once the sub-program returns, the arming
    // record runs again.
    Speichere(kontext.pBefehl, Lade(kontext.pWatchdogBefehl));
    WatchdogUnterprogramm(kontext);
}

// ---- the step's own records -------------------------------------------------------------------------

int32_t Exec011_JMP(const uint16_t* befehl) {
    // The jump distance is a signed 32-bit word count from words 4 and 5, low word first. Example:
    // 0xFFF6 and 0xFFFF give -10.
    return static_cast<int32_t>(uint32_t{befehl[4]} | (uint32_t{befehl[5]} << 16));
}

// A label record only moves on by its own length.
int32_t Exec012_Sprungmarke(const uint16_t* befehl) { return befehl[BEFEHL_LAENGE_WORT]; }

int32_t Exec013_END(const uint16_t*) {
    const int32_t ablauf = lAktuellerAblauf.load();
    if (!AblaufGueltig(ablauf)) return 0;
    // Inside a sub-program, END returns to the caller. The result 0 leaves the restored pBefehl
    // unmoved.
    if (atAblauf[ablauf].cAufrufTiefe.load() > 0) {
        UnterprogrammRueckkehr(ablauf);
        return 0;
    }
    if (ablauf == 0) {
        // Slot 0 is not freed here; END only sets its end flag.
        MaschinenSteuerblock.bAblauf0Beendet = 1;
        return 0;
    }
    AblaufFreigeben(ablauf);
    // Slot 64 is left out of the running counter.
    if (ablauf != ABLAUF_SONDERPROGRAMME) lAnzahlLaufendeAblaeufe.fetch_sub(1);
    return 0;
}

void RegistriereGrundBefehle() {
    BefehlRegistrieren(OP_SPRUNG, Exec011_JMP);
    BefehlRegistrieren(OP_SPRUNGMARKE, Exec012_Sprungmarke);
    BefehlRegistrieren(OP_ENDE, Exec013_END);
}
