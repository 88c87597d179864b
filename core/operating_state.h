// The operating state, the requests other threads hand to the operating-mode
// thread, and the step of the start sequence. The operating-mode thread
// (runtime) owns the transitions; every layer may read the words and raise a
// request.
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
// CAN-ID of the channel node whose device profile the PC tool asked for.
extern std::atomic<uint16_t> wGeraeteProfilCanId;
extern std::atomic<uint8_t> AutomatikAktiv;
extern std::atomic<uint8_t> SlaveAktiv;
// Set while the slave mode runs: the drive modules then keep a drive fault in
// the axis record instead of raising a system error.
extern std::atomic<uint8_t> bAntriebsfehlerInAchse;


// The states in which programs and parameters may be changed from outside:
// basic mode (1), basic mode with error (9) and state 4.
inline bool IstGrundZustand(uint32_t betriebsart) { return betriebsart == 1 || betriebsart == 4 || betriebsart == 9; }

// ---- the start sequence ----
extern std::atomic<uint32_t> Startsequenzschritt;
struct tStartsequenzName {
    uint32_t lSchritt;
    char acName[256];
};
constexpr int ANZAHL_STARTSEQUENZ_NAMEN = 16;
extern const tStartsequenzName StartsequenzNamen[ANZAHL_STARTSEQUENZ_NAMEN];
extern std::atomic<uint32_t> lVaduvSprache;

