// The system error and the sequence error, and the operations that raise them.
//
// A raise is two steps: the caller writes the number into `Fehlernummer` (and,
// for node and axis errors, `lFehlerKnoten` or `lFehlerAchse`), then calls one
// of the raise operations, which make the error's text in the current language
// and append an entry to the error history. Text and entry are made under one
// short lock, so two raises from different threads leave two whole entries.
// The forms ending in "Nummer" write the number under that lock as well.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

extern std::atomic<int32_t> Fehlernummer;
extern char Fehlermeldungstext[256];
extern std::atomic<int32_t> lAblaufFehlernummer;
extern char acAblaufFehlerText[256];
extern std::atomic<int32_t> lAblaufFehlerWert;
extern char acFehlerProgramm[24];
extern std::atomic<int32_t> lFehlerAblauf;
extern std::atomic<int32_t> lFehlerAchse;
extern std::atomic<int32_t> lFehlerKnoten;
// The further text buffer of the error state cleared with the others.
extern char acFehlerZusatzText[256];
// The compiler's error text.
extern char acKompilerFehlerText[4096];  // a 255-character line with its marker line and text fits

// ---- raising a system error ---------------------------------------------------------

// Text of `Fehlernummer` unformatted (placeholders kept); entry value 1 = 0.
void FehlerMelden();
// Text of `Fehlernummer` formatted with the value; entry value 1 = wert.
void FehlerMitWert(int32_t wert);
// Text of `Fehlernummer` formatted with the three values; entry values 1..3.
void FehlerMitDreiWerten(int32_t wert1, int32_t wert2, int32_t wert3);
// Drive fault: for the eight drive-fault errors (326, 327, 332, 345, 348, 349,
// 377, 382) the line "A<axis> : <code> - <fault text>" from the drive family's
// fault table; any other number uses its own text formatted with (axis, code).
// Entry value 1 = axis number (1-based), value 2 = code.
void FehlerAntrieb(int32_t achsNummer, uint32_t code);
// The same operations with the number written under the raise lock.
void FehlerMeldenNummer(int32_t nummer);
void FehlerMitWertNummer(int32_t nummer, int32_t wert);
void FehlerMitDreiWertenNummer(int32_t nummer, int32_t wert1, int32_t wert2, int32_t wert3);
void FehlerAntriebNummer(int32_t nummer, int32_t achsNummer, uint32_t code);
// The same with the error's node and axis written under the lock too: the
// CAN-ID into `lFehlerKnoten` unless it is FEHLER_KNOTEN_BLEIBT, and the axis
// index (-1 none) into `lFehlerAchse` unless it is FEHLER_ACHSE_BLEIBT. An
// acknowledge that runs between the writes thus never sees the new number
// with the node or axis of an older error.
constexpr int32_t FEHLER_ACHSE_BLEIBT = -2;
constexpr int32_t FEHLER_KNOTEN_BLEIBT = -2;
struct tFehlerOrt {
    int32_t knoten;
    int32_t achse;
};
void FehlerMitWertNummerAn(const tFehlerOrt& ort, int32_t nummer, int32_t wert);
void FehlerMitDreiWertenNummerAn(const tFehlerOrt& ort, int32_t nummer, int32_t wert1, int32_t wert2, int32_t wert3);
void FehlerAntriebNummerAn(const tFehlerOrt& ort, int32_t nummer, int32_t achsNummer, uint32_t code);
// FehlerMeldenNummer for a caller that holds the lock of FehlerSperreHolen
// (core/history.h), so that it reads and raises under one hold.
void FehlerMeldenNummerGesperrt(int32_t nummer);

// True for the eight drive-fault system errors whose text is a drive fault line.
bool IstAntriebsFehlerNummer(int32_t nummer);
// The drive fault line of a drive-fault error number (see FehlerAntrieb), or,
// for any other number, its text formatted with (axis, code). Returns the length.
size_t FormatiereAntriebsFehler(char* ziel, size_t groesse, int32_t nummer, int32_t achsNummer, uint32_t code);

// ---- the executing program ---------------------------------------------------------
// A raise from a program's command records the slot being executed and the
// program of that slot's current context. Both belong to the sequence
// interpreter, which registers a supplier of them at start-up: it returns the
// slot and sets *programm to the program's name. Without a supplier the slot
// is -1 and the program "".
using AblaufFeldLieferant = int32_t (*)(const char** programm);
void AblaufFeldLieferantRegistrieren(AblaufFeldLieferant lieferant);
// The executing slot, and its program's name in *programm (never null).
int32_t HoleAblaufFelder(const char** programm);

// ---- sequence errors -----------------------------------------------------------------

// `lAblaufFehlernummer` := nummer; `acFehlerProgramm` := the program of the
// executing slot's current context; `lFehlerAblauf` := the executing slot;
// `lFehlerAchse` := achse (-1 none). `lAblaufFehlerWert` is not touched.
// Returns `acFehlerProgramm`.
char* SetzeAblaufFehler(int32_t nummer, int32_t achse);
// The inline raise of the command handlers: number, program name and slot;
// `lFehlerAchse` and `lAblaufFehlerWert` are not touched.
void SetzeAblaufFehlerInline(int32_t nummer);
// Turns a pending sequence error (or a system error without text) into text,
// system error and history entry.
void AblaufFehlertextBearbeiten();
// The same for a caller that holds the lock of FehlerSperreHolen.
void AblaufFehlertextBearbeitenGesperrt();
// Clears the whole error state as the runtime initialisation does.
void FehlerZustandLoeschen();

// ---- acknowledgement -----------------------------------------------------------------

enum class FehlerQuittierungsKlasse : uint8_t {
    Bleibt,             // kept: nothing is reset, number and text stay
    Geloescht,          // cleared
    AlleAchsen,         // reset request of every configured axis
    FehlerAchse,        // reset request of the axis lFehlerAchse
    KnotenNeuInit,      // node of lFehlerKnoten re-initialised (drive nodes through their axis)
    AchsKnoten,         // node record lFehlerAchse checked and initialised
    KnotenPruefen,      // node of lFehlerKnoten checked and initialised
    KnotenInitialisieren,  // node of lFehlerKnoten initialised
};
// The class of an error number for QuittiereFehler (grundstellung false) or
// QuittiereFehlerGrundstellung (true).
FehlerQuittierungsKlasse HoleFehlerQuittierungsKlasse(int32_t nummer, bool grundstellung);

// The resets an acknowledged error asks of the axes and the bus nodes. The
// axis layer registers them at start-up; without them an acknowledgement
// clears the error and resets nothing.
struct tQuittierungsRuecksetzer {
    // The resets of a class other than Bleibt and Geloescht, for the error's
    // axis index (lFehlerAchse) and CAN-ID (lFehlerKnoten).
    void (*klasseAusfuehren)(FehlerQuittierungsKlasse klasse, bool grundstellung, int32_t achse, int32_t canId);
    // QuittiereFehler clears the kinoTAR S2 values of every configured axis.
    void (*s2WerteLoeschen)();
};
void QuittierungsRuecksetzerRegistrieren(const tQuittierungsRuecksetzer& ruecksetzer);

// Acknowledgement at the end of automatic, slave and manual operation; always 0.
int32_t QuittiereFehler();
// Acknowledgement on the acknowledge request in basic and manual mode: the
// error number when it is kept (204 excepted, which is kept and gives 0), else 0.
int32_t QuittiereFehlerGrundstellung();

// Marks the PC tool's acknowledge leaves for the runtime core: the PC
// acknowledge mark (drive and axis errors that stay set) and the acknowledge
// mark of error 204. Set by the PC protocol, cleared by their consumer.
extern std::atomic<uint8_t> bPcQuittierMarke;
extern std::atomic<uint8_t> bFehler204QuittierMarke;

// ---- readers ---------------------------------------------------------------------------

// Copies `Fehlermeldungstext` (or `acAblaufFehlerText`) under the raise lock,
// so a reader on another thread never sees a half-written text.
void HoleFehlermeldungstext(char* ziel, size_t groesse);
void HoleAblaufFehlerText(char* ziel, size_t groesse);
