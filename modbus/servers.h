// The Modbus TCP servers: the console server (port 502) and the data server
// (port 11001).
#pragma once
#include <atomic>
#include <cstdint>

// The panel program-list page's view of the sorted ZNX program list.
struct tVaduvProgrammListe {
    std::atomic<uint16_t> wAnzahl;          // entries of the list
    std::atomic<uint16_t> wErsteZeile;      // first shown row
    std::atomic<uint16_t> wAnzahlMarkiert;  // count of marked rows
    uint8_t abMarkiert[10];                 // marked-row flags
    char acSuchBuchstaben[44];              // typed search letters, up to 18 characters
};
extern tVaduvProgrammListe VaduvProgrammListe;

uint32_t ThreadVaduvModbusServer(void* argument);
uint32_t ThreadServerDataTCPModbusKommunikation(void* argument);
