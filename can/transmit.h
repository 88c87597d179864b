// Frame transmission, NMT, SYNC and the master heartbeat.
#pragma once
#include <atomic>
#include <cstdint>

extern std::atomic<uint32_t> lBaudrateTelegrammZaehler;

int CanMasterStarten();
int CanSyncAnfordern();
// 0 = queued, 1 = no transmit object free.
int CanSendeHeartbeat();
int CanSendeBaudrateErkennungsPdo(uint32_t telegramm, uint32_t tick, uint32_t laufendeNummer);
