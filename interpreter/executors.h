// The executor table of the interpreter step: one entry per opcode 1..717.
//
// Each command family fills in its own opcodes from its own file, in its
// registration function below (RegistriereXxxBefehle); BefehlsTabelleAufbauen
// calls them all. A family whose executors are not built yet has an empty
// registration in interpreter/stubs.cpp, which its own file replaces; until
// then its opcodes end, as every opcode without an executor, with sequence
// error 514 ("unbekannter Befehl").
//
// An executor gets its record (pAktuellerBefehl) and finds its slot in
// lAktuellerAblauf. It returns 0 to stay on the record (every wait, and every
// failure after raising a sequence error), the record's length (word 1) to go
// on, or a signed distance in words from the record's start. The step takes
// the result as 32 bits for the jump opcodes of IstLangerSprungOpcode
// (programs/compiler.h) and as a signed 16-bit value for all others. An
// executor that moves the context's instruction pointer itself (calls,
// returns, line jumps) returns 0.
//
// Whether the next record runs in the same step (chaining) is the step's rule
// per opcode (interpreter/step.h), not the executor's; the executors of the
// accumulator outputs 120-127 set the chain flag they are given.
//
// Executors run while the step holds the program store's memory lock
// (mtxProgrammSpeicher): one that must change the store takes
// mtxProgrammAenderung only with try_lock and waits (returns 0) while it is
// busy, so the step never waits for a registration in another thread.
#pragma once
#include <atomic>
#include <cstdint>

constexpr int MAX_OPCODE = 717;
constexpr int32_t FEHLER_UNBEKANNTER_BEFEHL = 514;

// The executor forms: the record only; with the slot's LogikAkku; with the
// LogikAkku and the step's chain flag; with the constant that the dispatch
// passes for the opcode (BefehlsKonstante).
using AblaufBefehlsfunktion = int32_t (*)(const uint16_t* befehl);
using tAkkuBefehlsfunktion = int32_t (*)(const uint16_t* befehl, std::atomic<int8_t>& akku);
using tKettenBefehlsfunktion = int32_t (*)(const uint16_t* befehl, std::atomic<int8_t>& akku, uint8_t& kette);
using tKonstantenBefehlsfunktion = int32_t (*)(const uint16_t* befehl, int32_t konstante);

// Families of the dispatch table; Keine for the opcodes that have no executor.
enum class tBefehlsFamilie : uint8_t {
    Keine,
    BitLogik,
    AblaufSteuerung,
    Numerik,
    Achsen,
    SystemOperanden,
    Seriell,
    Strings,
    CanSdo,
    Dateien,
    CanKanaele,
    Analog,
    Zaehler,
    Konsole,
    Busklemmen,
    ModbusClient,
    Rfid,
    DatenTabellen,
    TcpLinks,
    MeldungsHistorie,
    Huellkurven,
};
// True when a sequence error has been raised since `vorher` was read from
// lAblaufFehlernummer: an error of this statement or step. An error another
// slot raised before stays pending during the error reaction and does not
// count.
bool NeuerFehler(int32_t vorher);

// The family of an opcode (Keine outside 1..717).
tBefehlsFamilie BefehlsFamilie(int opcode);
// The constant that the dispatch passes to a tKonstantenBefehlsfunktion: 2 or
// 3 (the pending action) for 191-194 and the axis forms 346, 347, 451-454, the
// NMT command for 355-359, the opcode itself for the text-file forms 278,
// 312, 314, 315 and 503-506; 0 for every other opcode.
int32_t BefehlsKonstante(int opcode);

// Enters an executor: false (nothing entered) for an opcode outside 1..717
// or one that has no executor in the dispatch table. A later registration of
// an opcode replaces an earlier one.
bool BefehlRegistrieren(int opcode, AblaufBefehlsfunktion funktion);
bool BefehlRegistrieren(int opcode, tAkkuBefehlsfunktion funktion);
bool BefehlRegistrieren(int opcode, tKettenBefehlsfunktion funktion);
bool BefehlRegistrieren(int opcode, tKonstantenBefehlsfunktion funktion);
// Removes the executor of an opcode.
void BefehlEntfernen(int opcode);
// True when the opcode has an executor now.
bool BefehlHatAusfuehrer(int opcode);
// Runs the executor of the opcode: its result, `ausgefuehrt` := true; false
// and 0 when there is none.
int32_t BefehlAusfuehren(int opcode, const uint16_t* befehl, std::atomic<int8_t>& akku, uint8_t& kette,
                         bool& ausgefuehrt);

// Empties the table and has every family register its executors. Not while a
// step runs.
void BefehlsTabelleAufbauen();
// Builds the table unless it has been built: the start-up calls it before the
// threads run, and the step as a guard before its first slot.
void BefehlsTabelleSicherstellen();

// ---- the families' registrations ----------------------------------------------------------------
// The step's own records: JMP (11), label (12), END (13).
void RegistriereGrundBefehle();
void RegistriereBitLogikBefehle();         // 1-10, 100-127, 182-187, 291-296, 402-416, 507
void RegistriereAblaufSteuerBefehle();     // flow and tasks (11-18, 76-78, 81-92, 178-181, 188-197, ...)
void RegistriereNumerikBefehle();          // 20-74, 130-139, 198-200, 424-429, 432-434, ...
void RegistriereAchsBefehle();             // 75, 150-152, ... 678
void RegistriereSystemOperandenBefehle();  // 227, 324, 465, 466
void RegistriereSerielleBefehle();         // 230, 231, 235-251, 322, 323, 349
void RegistriereStringBefehle();           // strings and text files
void RegistriereCanSdoBefehle();           // 297-300, 473-478
void RegistriereDateiBefehle();            // 325, 652-664, 673, 674, 714-716
void RegistriereCanKanalBefehle();         // 355-371, 374, 375, 385, 386
void RegistriereAnalogBefehle();           // 441-444
void RegistriereZaehlerBefehle();          // 483-491
void RegistriereKonsolenBefehle();         // 521-523, 525-527, 536, 537
void RegistriereBusklemmenBefehle();       // 529-535
void RegistriereModbusClientBefehle();     // 538-555, 558-560, 649, 675-677
void RegistriereRfidBefehle();             // 586-609
void RegistriereDatenTabellenBefehle();    // 610-622
void RegistriereTcpLinkBefehle();          // 623-648, 679-681, 703-713
void RegistriereMeldungsHistorieBefehle(); // 665-672
void RegistriereHuellkurvenBefehle();      // 682-702
