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

uint32_t ThreadBetriebsart(void* argument);
// One pass of the thread's loop without its Sleep(10).
void BetriebsartDurchlauf();
