// The slot records, the program contexts and their call stacks, the machine
// control block and the operations that reset, save, restore and free them.
#include "interpreter/slots.h"

#include <cstring>
#include <mutex>

#include "core/config.h"
#include "core/errors.h"
#include "core/history.h"
#include "platform/shared.h"
#include "programs/store.h"

// One record per slot, indexed by slot number 0..64. The context and call-stack arrays below use
// the same index, so a slot's state is spread over three arrays that must be kept in step.
tAblauf atAblauf[ANZAHL_ABLAEUFE];
tAblaufKontext atAblaufKontext[ANZAHL_ABLAEUFE];
// Row a is the call stack of slot a. Entries 0..cAufrufTiefe-1 are in use; the rest hold old
// contexts that are only read again once the depth covers them.
tAblaufKontext atAufrufStapel[ANZAHL_ABLAEUFE][AUFRUF_STAPEL_TIEFE];
// Stays -1 until AblaeufeInitialisieren sets 0 or a step selects a slot.
std::atomic<int32_t> lAktuellerAblauf{-1};
std::atomic<const uint16_t*> pAktuellerBefehl{nullptr};
std::atomic<int32_t> lAnzahlLaufendeAblaeufe{0};
tMaschinenSteuerblock MaschinenSteuerblock;

namespace {

// Raised by RufeUnterprogramm when the called program cannot be found.
constexpr int32_t FEHLER_PROGRAMM_NICHT_VORHANDEN = 513;
// Raised by KontextSichern when the slot's call stack is full.
constexpr int32_t FEHLER_SCHACHTELTIEFE = 515;

// Byte-wise copy of a text field that another thread may read meanwhile.
void FeldKopieren(char* ziel, const char* quelle, int groesse) {
    // Each byte goes through Lade/Speichere on its own, so a reader on another thread may see a
    // mix of old and new bytes, but each single byte is whole. All `groesse` bytes are copied,
    // including those after the NUL.
    for (int i = 0; i < groesse; ++i) Speichere(ziel[i], Lade(quelle[i]));
}

// The fields that a freed or reset context loses (the locals' pointers and the
// time-out sub-program name stay, as they are only read together with a program).
void KontextFelderLoeschen(tAblaufKontext& k) {
    // Only the first byte is cleared, so the field reads as "" while the old characters behind it
    // remain.
    Speichere(k.acName[0], 0);
    Speichere(k.sZeile, 0);
    Speichere(k.cTypIndex, 0);
    // KEINE_ADRESSE rather than 0, because offset 0 is a valid place in program memory.
    Speichere(k.pCodeAnfang, KEINE_ADRESSE);
    Speichere(k.pBefehl, KEINE_ADRESSE);
    Speichere(k.pWatchdogBefehl, KEINE_ADRESSE);
    Speichere(k.cWatchdogAktion, WATCHDOG_KEINE);
    Speichere(k.wWatchdogMarke, 0);
}

// An offset into program memory after the area [anfang, ende) was removed and
// the memory behind it moved down.
uint32_t OffsetNachEntfernung(uint32_t offset, uint32_t anfang, uint32_t ende) {
    // Example with anfang 100 and ende 160: offset 80 stays 80, offset 120 lay in the removed area
    // and becomes KEINE_ADRESSE, and offset 200 becomes 140. KEINE_ADRESSE passes through
    // unchanged.
    if (offset == KEINE_ADRESSE || offset < anfang) return offset;
    if (offset < ende) return KEINE_ADRESSE;
    return offset - (ende - anfang);
}

// A pointer into a directory row after row `zeile` was removed and the rows
// behind it moved down by one.
template <typename T>
T* ZeigerNachEntfernung(T* zeiger, int32_t zeile) {
    if (zeiger == nullptr) return nullptr;
    const auto* p = reinterpret_cast<const uint8_t*>(zeiger);
    const auto* anfang = reinterpret_cast<const uint8_t*>(&TVXProgramme[0]);
    const auto* ende = reinterpret_cast<const uint8_t*>(&TVXProgramme[MAX_PROGRAMME]);
    // Pointers outside the directory array are returned unchanged.
    if (p < anfang || p >= ende) return zeiger;
    // The row index is the byte distance from the array start divided by the row size, so a
    // pointer to a local inside a row maps to that row.
    const auto r = static_cast<int32_t>(static_cast<size_t>(p - anfang) / sizeof(tTVXProgramm));
    if (r < zeile) return zeiger;
    // The pointer belonged to the removed row, whose locals no longer exist.
    if (r == zeile) return nullptr;
    // Rows behind the removed one moved down by one, so the pointer moves back by exactly one row
    // size and keeps its place within the row. Example: after removing row 3, a pointer to
    // alLokaleN[5] of row 7 points to alLokaleN[5] of row 6.
    return reinterpret_cast<T*>(const_cast<uint8_t*>(p - sizeof(tTVXProgramm)));
}

// Remaps one context in two ways: the three program-memory offsets by the removed byte range, and
// the three local-variable pointers by the removed row.
void KontextNachEntfernung(tAblaufKontext& k, int32_t zeile, uint32_t anfang, uint32_t ende) {
    Speichere(k.pCodeAnfang, OffsetNachEntfernung(Lade(k.pCodeAnfang), anfang, ende));
    Speichere(k.pBefehl, OffsetNachEntfernung(Lade(k.pBefehl), anfang, ende));
    Speichere(k.pWatchdogBefehl, OffsetNachEntfernung(Lade(k.pWatchdogBefehl), anfang, ende));
    Speichere(k.pLokaleMerker, ZeigerNachEntfernung(Lade(k.pLokaleMerker), zeile));
    Speichere(k.plLokaleN, ZeigerNachEntfernung(Lade(k.plLokaleN), zeile));
    Speichere(k.pfLokaleR, ZeigerNachEntfernung(Lade(k.pfLokaleR), zeile));
}

// Slot 0's source text follows the program of its context (with the follow
// flag on): found or not; `zeileNull` also resets the context's line. Without
// a text the pointer is cleared as well, so the console shows "?" and not a
// line of the program the slot left.
void QuelltextFolgen(int32_t ablauf, bool zeileNull) {
    tAblauf& s = atAblauf[ablauf];
    // Without the follow flag, the slot's text offset and displayed line are left as they are.
    if (s.bZeilenAnzeige.load() == 0) return;
    tAblaufKontext& k = atAblaufKontext[ablauf];
    char name[ABLAUF_NAME_GROESSE];
    // The name is copied byte by byte and terminated at its last byte, so the lookup gets a
    // terminated string even when the field is full or being written.
    FeldKopieren(name, k.acName, ABLAUF_NAME_GROESSE);
    name[ABLAUF_NAME_GROESSE - 1] = 0;
    const char* text = SucheProgrammText(name);
    if (text == nullptr) {
        // Cleared so that no offset into another program's text remains.
        s.pZeilenText = KEINE_ADRESSE;
        s.bZeilenTextGefunden = 0;
        return;
    }
    s.pZeilenText = ProgrammSpeicherOffset(text);
    s.bZeilenTextGefunden = 1;
    if (zeileNull) Speichere(k.sZeile, 0);
    // A displayed line of 0 makes the console format the line afresh.
    s.lAngezeigteZeile = 0;
}

// A slot neither taken nor running, stopped or asleep, at call depth 0 with an
// empty logic accumulator.
void LaufZustandLoeschen(tAblauf& s) {
    // Shared by the initialisation and AblaufFreigeben. Names, countdowns and the serial channel
    // are reset by those callers.
    s.bBelegt = 0;
    s.bLaeuft = 0;
    s.bGestoppt = 0;
    s.bSchlaeft = 0;
    s.cAufrufTiefe = 0;
    s.LogikAkku = 0;
}

}  // namespace

// ---- resets ----------------------------------------------------------------------------------------

void AblaeufeInitialisieren() {
    // Every slot, slot 64 included, is reset. The call stacks are not touched, because a depth of
    // 0 makes all their entries unreachable.
    for (int a = 0; a < ANZAHL_ABLAEUFE; ++a) {
        tAblauf& s = atAblauf[a];
        s.cProgrammTyp = 0;
        LaufZustandLoeschen(s);
        s.lZaehler10ms = 0;
        s.lWatchdogZeit = 0;
        Speichere(s.acProgrammName[0], 0);
        s.bZeilenAnzeigeErlaubt = 0;
        s.bZeilenAnzeige = 0;
        s.bZeilenTextGefunden = 0;
        s.lAngezeigteZeile = 0;
        s.pZeilenText = KEINE_ADRESSE;
        // -1 marks no serial channel chosen.
        s.sSerKanal = -1;
        Speichere(s.acZeilenPuffer[0], 0);
        Speichere(s.acString[0], 0);
        s.bTextZugriffFehler = 0;
        s.bProgrammSpeichern = 0;
        // -1 marks no directory row for a save request.
        s.lSpeicherZeile = -1;
        Speichere(s.acSpeicherName[0], 0);
        KontextFelderLoeschen(atAblaufKontext[a]);
    }
    // Slot 0 becomes the current slot, not -1, so code that reads lAktuellerAblauf after a reset
    // addresses a valid slot.
    lAktuellerAblauf = 0;
}

void AblaufStringsLoeschen() {
    for (tAblauf& s : atAblauf) {
        // Every byte is cleared, not only the first, so no old text remains behind a later,
        // shorter string.
        for (char& c : s.acString) Speichere(c, 0);
    }
}

// Clears the control block without taking a lock, then clears the sequence error globals under the
// error lock. The result is always 0.
int32_t FehlerStatusLoeschen() {
    tMaschinenSteuerblock& m = MaschinenSteuerblock;
    m.lStopZustand = 0;
    m.lFehlerReaktionZustand = 0;
    m.lQuittEingang = 0;
    m.lStopEingang = 0;
    m.lAnzahlAchsen = 0;
    m.lStartModus = 0;
    m.lStopUrsache = 0;
    m.bAblaufAngehalten = 0;
    m.bAblauf0Beendet = 0;
    m.bStopBeendet = 0;
    m.bFehlerReaktionBeendet = 0;
    m.bQuittGemerkt = 0;
    // All six stop marks are cleared here; MaschinenSteuerblockInit clears only entry 1.
    for (auto& b : m.abStopMerker) b = 0;
    m.bStartAnforderung = 0;
    m.bStopHilfsflag = 0;
    for (auto& b : m.abStopUrsache) b = 0;
    m.bStoreErgebnis = 0;
    m.bMeldekanalAktiv = 0;
    m.lGrundstellungZustand = 0;
    m.lGrundstellungZeile = 0;
    m.lGrundstellungTyp = 0;
    m.bGrundstellungBeendet = 0;
    // Set to 1, not 0, so that after the clear the runner may start the basic-position program
    // again.
    m.bGrundstellungStarten = 1;

    // The error number, texts, value and axis are read together by other threads, so they are
    // cleared only while the guard holds the error lock. The guard releases it at return.
    auto sperre = FehlerSperreHolen();
    lAblaufFehlernummer = 0;
    lFehlerAblauf = 0;
    acAblaufFehlerText[0] = 0;
    acFehlerProgramm[0] = 0;
    lAblaufFehlerWert = 0;
    // -1 marks no axis tied to the error.
    lFehlerAchse = -1;
    return 0;
}

// Copies general parameters 19, 2 and 3 and the configured axis count into the block. Later
// parameter changes take effect only at the next call.
int32_t MaschinenSteuerblockInit(uint32_t modus) {
    tMaschinenSteuerblock& m = MaschinenSteuerblock;
    m.lParameterKopie = static_cast<uint32_t>(Lade(AllgParameter[19]));
    m.lStopZustand = 0;
    m.lFehlerReaktionZustand = 0;
    m.lStopUrsache = 0;
    m.lAnzahlAchsen = Lade(Systemkonfiguration.lAnzahlAchsen);
    m.lQuittEingang = static_cast<uint32_t>(Lade(AllgParameter[2]));
    m.lStopEingang = static_cast<uint32_t>(Lade(AllgParameter[3]));
    m.lStartModus = modus;
    m.bAblaufAngehalten = 0;
    m.bAblauf0Beendet = 0;
    m.bStopBeendet = 0;
    m.bFehlerReaktionBeendet = 0;
    m.abStopMerker[1] = 0;
    for (auto& b : m.abStopUrsache) b = 0;
    m.bStoreErgebnis = 0;
    m.bGrundstellungStarten = 1;
    return 0;
}

// ---- slot services ----------------------------------------------------------------------------------

const char* HoleAblaufProgrammName(int32_t ablauf) {
    // An invalid slot yields an empty literal rather than null, so callers can use the result
    // directly.
    if (!AblaufGueltig(ablauf)) return "";
    // The pointer refers to the live context, so the text can change while the caller reads it.
    return atAblaufKontext[ablauf].acName;
}

int32_t ProgrammNameInBenutzung(const char* name) {
    if (name == nullptr) return 0;
    // The 22-byte field is copied into a buffer one byte longer and then terminated, so strcmp
    // never reads past the field, even when all 22 bytes are used.
    auto gleich = [name](const tAblaufKontext& k) {
        char feld[sizeof k.acName + 1];
        std::memcpy(feld, k.acName, sizeof k.acName);
        feld[sizeof k.acName] = 0;
        return std::strcmp(feld, name) == 0;
    };
    for (int a = 0; a < ANZAHL_ABLAEUFE; ++a) {
        // Free slots are skipped, even if their context or stack still holds an old name.
        if (!atAblauf[a].bBelegt.load()) continue;
        if (gleich(atAblaufKontext[a])) return 1;
        int tiefe = atAblauf[a].cAufrufTiefe.load();
        // The depth is clamped to the stack size, so a depth above 16 cannot index past the slot's
        // stack row.
        if (tiefe > AUFRUF_STAPEL_TIEFE) tiefe = AUFRUF_STAPEL_TIEFE;
        for (int k = 0; k < tiefe; ++k) {
            if (gleich(atAufrufStapel[a][k])) return 1;
        }
    }
    return 0;
}

int32_t AnzahlFreieAblaeufe() {
    int32_t frei = 0;
    // Counts slots 0..63 only, because slot 64 belongs to the special programs.
    for (int a = 0; a < ABLAUF_SONDERPROGRAMME; ++a) {
        if (atAblauf[a].bBelegt.load() == 0) ++frei;
    }
    return frei;
}

void KontextKopieren(tAblaufKontext& ziel, const tAblaufKontext& quelle) {
    // Copying a context onto itself does nothing.
    if (&ziel == &quelle) return;
    FeldKopieren(ziel.acName, quelle.acName, ABLAUF_NAME_GROESSE);
    Speichere(ziel.sZeile, Lade(quelle.sZeile));
    Speichere(ziel.cTypIndex, Lade(quelle.cTypIndex));
    Speichere(ziel.pCodeAnfang, Lade(quelle.pCodeAnfang));
    Speichere(ziel.pBefehl, Lade(quelle.pBefehl));
    Speichere(ziel.pWatchdogBefehl, Lade(quelle.pWatchdogBefehl));
    Speichere(ziel.cWatchdogAktion, Lade(quelle.cWatchdogAktion));
    Speichere(ziel.wWatchdogMarke, Lade(quelle.wWatchdogMarke));
    // Only the 20 name characters are copied, because this field carries no terminator.
    FeldKopieren(ziel.acWatchdogProgramm, quelle.acWatchdogProgramm, ABLAUF_NAME_ZEICHEN);
    Speichere(ziel.pLokaleMerker, Lade(quelle.pLokaleMerker));
    Speichere(ziel.plLokaleN, Lade(quelle.plLokaleN));
    Speichere(ziel.pfLokaleR, Lade(quelle.pfLokaleR));
}

void KontextLeeren(tAblaufKontext& kontext) {
    // Beyond KontextFelderLoeschen, it zeroes every byte of both name fields and nulls the
    // local-variable pointers, so the context refers to no directory row.
    KontextFelderLoeschen(kontext);
    for (char& c : kontext.acName) Speichere(c, 0);
    for (char& c : kontext.acWatchdogProgramm) Speichere(c, 0);
    Speichere(kontext.pLokaleMerker, static_cast<uint8_t*>(nullptr));
    Speichere(kontext.plLokaleN, static_cast<int32_t*>(nullptr));
    Speichere(kontext.pfLokaleR, static_cast<float*>(nullptr));
}

void AblaufNameSetzen(char* feld, int groesse, const char* name) {
    int i = 0;
    if (name != nullptr) {
        // Copies at most groesse - 1 characters. Example: with groesse 22 and a 25-character name,
        // 21 characters are stored and byte 21 becomes NUL.
        for (; i < groesse - 1 && name[i] != 0; ++i) Speichere(feld[i], name[i]);
    }
    // The rest is filled with zeros, so no tail of an older, longer name remains. A null name
    // gives an all-zero field.
    for (; i < groesse; ++i) Speichere(feld[i], 0);
}

bool AblaufNameGleich(const char* feld, int groesse, const char* name) {
    if (name == nullptr) return false;
    for (int i = 0; i < groesse; ++i) {
        const char c = Lade(feld[i]);
        // Stops at the first difference, or at a NUL both share, which means equal.
        if (c != name[i]) return false;
        if (c == 0) return true;
    }
    // All groesse bytes matched without a NUL, so the strings are equal only if `name` ends right
    // there. Example: a full 20-byte field equals a 20-character name but not a 21-character one.
    return name[groesse] == 0;
}

bool KontextProgrammSetzen(tAblaufKontext& kontext, const char* name, bool lokaleLoeschen, bool zeileAusCode) {
    // The row and its code stay where they are until the context points at
    // them. The interpreter step, the stop machine and the error reaction
    // hold this lock already (taken with try_lock), so there it never waits.
    std::lock_guard<PrioMutexRekursiv> sperre(mtxProgrammSpeicher);
    int32_t typ = 0;
    int32_t zeile = -1;
    // typ and zeile are output parameters. zeile is the directory row whose locals the context
    // will use.
    const uint8_t* code = SucheProgrammCode(name, &typ, &zeile);
    // Nothing is written to the context before this check, so a failed lookup leaves it unchanged.
    if (code == nullptr || zeile < 0 || zeile >= MAX_PROGRAMME) return false;
    const uint32_t anfang = ProgrammSpeicherOffset(code);
    // Null when the first record lies too close to the end of program memory; the line then
    // becomes 0.
    const uint16_t* erster = BefehlAnOffset(anfang);
    tTVXProgramm& z = TVXProgramme[zeile];
    AblaufNameSetzen(kontext.acName, ABLAUF_NAME_GROESSE, name);
    Speichere(kontext.cTypIndex, static_cast<uint8_t>(typ));
    // Word 2 of a record holds its source line.
    if (zeileAusCode) Speichere(kontext.sZeile, static_cast<int16_t>(erster != nullptr ? erster[2] : 0));
    Speichere(kontext.pCodeAnfang, anfang);
    Speichere(kontext.pBefehl, anfang);
    Speichere(kontext.pWatchdogBefehl, KEINE_ADRESSE);
    Speichere(kontext.cWatchdogAktion, WATCHDOG_KEINE);
    Speichere(kontext.wWatchdogMarke, 0);
    // Pointers into the row's locals. They stay valid while the row stays, and
    // AblaeufeNachProgrammEntfernung moves them when an earlier row is removed.
    Speichere(kontext.pLokaleMerker, &z.abLokaleMerker[0]);
    Speichere(kontext.plLokaleN, &z.alLokaleN[0]);
    Speichere(kontext.pfLokaleR, &z.afLokaleR[0]);
    // True clears the locals for a fresh call. False keeps the values from an earlier run of the
    // program.
    if (lokaleLoeschen) {
        for (int i = 0; i < ANZAHL_LOKALE_VARIABLEN; ++i) {
            Speichere(z.abLokaleMerker[i], 0);
            Speichere(z.alLokaleN[i], 0);
            Speichere(z.afLokaleR[i], 0.0f);
        }
    }
    return true;
}

bool KontextSichern(int32_t ablauf) {
    if (!AblaufGueltig(ablauf)) return false;
    tAblauf& s = atAblauf[ablauf];
    // The depth is read once, so the check and the write use the same value.
    const int8_t tiefe = s.cAufrufTiefe.load();
    // Depth 16 means entries 0..15 are all in use, and a negative depth is refused as well.
    // Example: at depth 3 the context goes to entry 3 and the depth becomes 4.
    if (tiefe < 0 || tiefe >= AUFRUF_STAPEL_TIEFE) {
        SetzeAblaufFehlerInline(FEHLER_SCHACHTELTIEFE);
        return false;
    }
    // The entry is filled before the depth grows, so a reader that sees the new depth finds the
    // entry already written.
    KontextKopieren(atAufrufStapel[ablauf][tiefe], atAblaufKontext[ablauf]);
    s.cAufrufTiefe = static_cast<int8_t>(tiefe + 1);
    return true;
}

bool KontextZurueckholen(int32_t ablauf) {
    if (!AblaufGueltig(ablauf)) return false;
    tAblauf& s = atAblauf[ablauf];
    const int8_t tiefe = s.cAufrufTiefe.load();
    if (tiefe <= 0) return false;
    // Normally depth - 1. A depth above 16 is clamped so that the top entry, 15, is taken.
    const int8_t neu = static_cast<int8_t>(tiefe > AUFRUF_STAPEL_TIEFE ? AUFRUF_STAPEL_TIEFE - 1 : tiefe - 1);
    s.cAufrufTiefe = neu;
    // The whole context is overwritten, including the instruction pointer, which holds the point
    // saved at the call.
    KontextKopieren(atAblaufKontext[ablauf], atAufrufStapel[ablauf][neu]);
    return true;
}

bool RufeUnterprogramm(const void* name) {
    // Works on the slot that the step is executing right now.
    const int32_t ablauf = lAktuellerAblauf.load();
    if (!AblaufGueltig(ablauf)) return false;
    // The name may lie in the context that the call is about to overwrite.
    char gerufen[ABLAUF_NAME_GROESSE] = {};
    // Copies exactly 20 bytes into a zeroed 22-byte buffer, so the name is terminated even when
    // the caller's field is not. A null name leaves "", and the lookup then fails with 513.
    if (name != nullptr) std::memcpy(gerufen, name, ABLAUF_NAME_ZEICHEN);
    gerufen[ABLAUF_NAME_ZEICHEN] = 0;
    if (!KontextSichern(ablauf)) return false;
    tAblaufKontext& k = atAblaufKontext[ablauf];
    // The callee's locals are cleared, and its line is taken from its first record.
    if (!KontextProgrammSetzen(k, gerufen, true, true)) {
        SetzeAblaufFehlerInline(FEHLER_PROGRAMM_NICHT_VORHANDEN);
        // Undoes the save, so the caller goes on with its own context and depth.
        // KontextProgrammSetzen changed nothing when it failed.
        KontextZurueckholen(ablauf);
        return false;
    }
    // The step uses pAktuellerBefehl as the current record, so it must point to the callee's first
    // record from here on.
    pAktuellerBefehl = BefehlAnOffset(Lade(k.pCodeAnfang));
    QuelltextFolgen(ablauf, true);
    return true;
}

bool UnterprogrammRueckkehr(int32_t ablauf) {
    if (!KontextZurueckholen(ablauf)) return false;
    // Execution continues at the caller's restored pBefehl, the point saved when the call was
    // made.
    pAktuellerBefehl = BefehlAnOffset(Lade(atAblaufKontext[ablauf].pBefehl));
    QuelltextFolgen(ablauf, false);
    return true;
}

void AblaufFreigeben(int32_t ablauf) {
    if (!AblaufGueltig(ablauf)) return;
    tAblauf& s = atAblauf[ablauf];
    LaufZustandLoeschen(s);
    Speichere(s.acProgrammName[0], 0);
    s.sSerKanal = -1;
    // The local-variable pointers and the time-out program name stay in the context; while bBelegt
    // is 0 they are not used.
    KontextFelderLoeschen(atAblaufKontext[ablauf]);
}

const uint16_t* BefehlAnOffset(uint32_t offset) {
    // Rejects the none marker, odd offsets (records are word aligned) and a missing program
    // memory.
    if (offset == KEINE_ADRESSE || (offset & 1u) != 0 || pProgrammSpeicherAnfang == nullptr) return nullptr;
    const uint32_t groesse = ProgrammSpeicherGroesse();
    // At least the 6 header bytes must lie at or after the offset. Subtracting only after offset
    // <= groesse avoids wrap-around. Example: with size 1000, offset 994 is accepted and 996 is
    // not.
    if (offset > groesse || groesse - offset < 6) return nullptr;
    return reinterpret_cast<const uint16_t*>(pProgrammSpeicherAnfang + offset);
}

uint32_t OffsetVonBefehl(const uint16_t* befehl) {
    if (befehl == nullptr || pProgrammSpeicherAnfang == nullptr) return KEINE_ADRESSE;
    return ProgrammSpeicherOffset(befehl);
}

void AblaeufeNachProgrammEntfernung(int32_t zeile, uint32_t anfang, uint32_t ende) {
    // A reversed range is ignored, and nothing changes.
    if (ende < anfang) return;
    for (int a = 0; a < ANZAHL_ABLAEUFE; ++a) {
        KontextNachEntfernung(atAblaufKontext[a], zeile, anfang, ende);
        // All 16 stack entries are adjusted, not only those below the depth, so entries that
        // become reachable again stay consistent.
        for (tAblaufKontext& k : atAufrufStapel[a]) KontextNachEntfernung(k, zeile, anfang, ende);
        tAblauf& s = atAblauf[a];
        // The source text follows too. A text that lay in the removed area loses its found flag.
        const uint32_t text = OffsetNachEntfernung(s.pZeilenText.load(), anfang, ende);
        s.pZeilenText = text;
        if (text == KEINE_ADRESSE) s.bZeilenTextGefunden = 0;
    }
    tMaschinenSteuerblock& m = MaschinenSteuerblock;
    const int32_t r = m.lGrundstellungZeile.load();
    // The basic-position program itself was removed, so its row is forgotten and its runner goes
    // to end state 8.
    if (r == zeile) {
        m.lGrundstellungZeile = -1;
        m.lGrundstellungZustand = 8;
    } else if (r > zeile) {
        // Its row moved down by one, like every row behind the removed one.
        m.lGrundstellungZeile = r - 1;
    }
    m.lGrundstellungCodeAnfang = OffsetNachEntfernung(m.lGrundstellungCodeAnfang.load(), anfang, ende);
    m.lGrundstellungCodeEnde = OffsetNachEntfernung(m.lGrundstellungCodeEnde.load(), anfang, ende);
}
