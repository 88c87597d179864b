// The operator console records: page, command word and language of each
// console that talks to the controller.
#pragma once
#include <atomic>
#include <cstdint>

enum : int {
    BEDIENKONSOLE_SYSTEM = 0,
    BEDIENKONSOLE_ERWEITERUNG_1 = 1,
    BEDIENKONSOLE_ERWEITERUNG_2 = 2,
    ANZAHL_BEDIENKONSOLEN = 6,
};

struct tBedienkonsole {
    std::atomic<uint8_t> bKommunikationAktiv;
    std::atomic<uint32_t> lIpAdresse;
    std::atomic<uint16_t> wAbbildBildNummer;
    std::atomic<uint16_t> wSeriellerMeldeKanal;
    std::atomic<uint8_t> cKonsolenByte;
    std::atomic<uint16_t> wAbbildDerSprachenNummer;
    std::atomic<uint8_t> cKonsolenFlag;
    std::atomic<uint32_t> lAnzahlZugriff;
};
extern tBedienkonsole BedienkonsoleData[ANZAHL_BEDIENKONSOLEN];
extern std::atomic<uint16_t> wVaduvRueckkehrSeite;

int WechsleVaduvSeite(uint16_t seite);
int WechsleVaduvSeiteMitTimeout(uint16_t seite);
