// The operating state and the operating-mode thread.
#pragma once
#include <atomic>
#include <cstdint>

extern std::atomic<uint32_t> Betriebsart;
extern std::atomic<uint32_t> BetriebsartVorher;
extern std::atomic<int32_t> lGemeldeterFehler;

struct tBetriebsartName {
    int32_t lNummer;
    char acDeutsch[128];
    char acEnglisch[128];
};
constexpr int ANZAHL_BETRIEBSART_NAMEN = 22;
extern const tBetriebsartName BetriebsartNamen[ANZAHL_BETRIEBSART_NAMEN];

// Requests to the operating-mode thread; a requester writes a non-zero value,
// the thread clears it.
extern std::atomic<uint8_t> cAutomatikStartAnforderung;
extern std::atomic<uint8_t> bAutomatikStopAnforderung;
extern std::atomic<uint8_t> bAblaufQuittierAnforderung;
extern std::atomic<uint8_t> bQuittierAnforderung;
extern std::atomic<uint8_t> bNeuinitialisierungAnforderung;
extern std::atomic<uint8_t> bSlaveStartAnforderung;
extern std::atomic<uint8_t> bSlaveStopAnforderung;
extern std::atomic<uint8_t> bPcManuellAnforderung;
extern std::atomic<uint8_t> bVaduvManuellAnforderung;
extern std::atomic<int16_t> sToolStartAnforderung;
extern std::atomic<int16_t> sEditorStartAnforderung;
extern std::atomic<uint8_t> bGeraeteProfilAnforderung;
extern std::atomic<uint8_t> AutomatikAktiv;
extern std::atomic<uint8_t> SlaveAktiv;
// Set while the slave mode runs: the drive modules then keep a drive fault in
// the axis record instead of raising a system error.
extern std::atomic<uint8_t> bAntriebsfehlerInAchse;

uint32_t ThreadBetriebsart(void* argument);
// One pass of the thread's loop without its Sleep(10).
void BetriebsartDurchlauf();

// The states in which programs and parameters may be changed from outside:
// basic mode (1), basic mode with error (9) and state 4.
inline bool IstGrundZustand(uint32_t betriebsart) { return betriebsart == 1 || betriebsart == 4 || betriebsart == 9; }

// The start of the automatic from basic mode, the automatic-start input and the
// end of the start sequence: clears the start request, the stop and sequence
// acknowledge requests and the servers' start, stop and quit bytes of the
// machine control block, enters state 10 and asks the system console for the
// automatic page (general parameter 32) when one is set. The start sequence also
// clears the two companion-program requests.
void StarteAutomatik(bool begleitAnforderungenLoeschen);

// ---- work of the modes that run inside a pass of the thread -----------------------
// The thread has already performed the on-entry action (BetriebsartVorher equals
// Betriebsart) when it calls them.

// State 10: one pass of the start of the automatic.
void AutomatikStartBearbeiten();
// States 11 to 13 and 15 to 19: file and console work while the automatic runs,
// and its end once the sequence control has cleared AutomatikAktiv.
void AutomatikBearbeiten();

// Companion programs: the tool and the editor.
enum : int { BEGLEITPROGRAMM_TOOL = 0, BEGLEITPROGRAMM_EDITOR = 1 };
// Launches the program that the request (sToolStartAnforderung or
// sEditorStartAnforderung) asks for; consumes the request and enters state 4
// when the program runs.
void StarteBegleitprogramm(int programm);
// State 4: polls the running program; back to state 2 when it has ended.
void BegleitprogrammBearbeiten();

// State 3: the panel's manual mode; returns when the panel ends it.
void ManuelleBedienungFahreAchsen();
// State 20: the PC tool's manual mode; returns when the tool ends it or falls
// silent, with Betriebsart set to 1.
void WINTVXManuell();
