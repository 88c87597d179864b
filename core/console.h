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

// One record per console. The console writes the page and language it shows
// (through its Modbus server) and clears the command word once it has taken a
// command; the controller writes a command only while the word reads 0.
struct tBedienkonsole {
    std::atomic<uint8_t> bKommunikationAktiv;        // a server thread has taken a connection of this console
    std::atomic<uint32_t> lIpAdresse;                // IPv4 address of the console
    std::atomic<uint16_t> wAbbildBildNummer;         // page shown; 0 until the console reported one
    std::atomic<uint16_t> wSeriellerMeldeKanal;      // command word to the console; 0 = none pending
    std::atomic<uint8_t> cAbbildRegister8;           // register 8 of the system unit: written and read back by the console
    std::atomic<uint16_t> wAbbildDerSprachenNummer;  // language shown: 1 German, 2 English, 0 not reported
    std::atomic<uint8_t> bKonsoleNeuVerbunden;       // set by the listener with a console connection; cleared by its first page report
    std::atomic<uint32_t> lAnzahlZugriff;            // requests served for this console
};
extern tBedienkonsole BedienkonsoleData[ANZAHL_BEDIENKONSOLEN];

// Command words.
constexpr uint16_t SEITEN_ANFORDERUNG = 0x8000;  // + page number
constexpr uint16_t SPRACH_ANFORDERUNG = 0x7FDF;  // + language (1 German, 2 English)
constexpr uint16_t SLAVE_SEITEN_ANFORDERUNG = 0x805A;  // page 90, slave mode
// Intermediate page a console may show before the requested one.
constexpr uint16_t VADUV_ZWISCHENSEITE = 8;
// Limit of WechsleVaduvSeiteMitTimeout in milliseconds (control-cycle ticks).
constexpr uint32_t VADUV_SEITEN_TIMEOUT_MS = 5000;

// Page request to the system console: page + 0x8000 into its command word.
void VaduvSeiteAnfordern(uint16_t seite);
// Language request to the system console, written only while no other command
// is pending (so that it never replaces a command the console has not taken).
// Returns true when it was written.
bool VaduvSpracheAnfordern(uint16_t sprache);

// Requests a page from the system console and waits until the console shows it
// (or has left the intermediate page 8 for another). No time limit. Returns 0.
int WechsleVaduvSeite(uint16_t seite);
// The same with a limit of 5000 ms for both the wait for a free command word and
// the wait for the page; on time-out error 100 is raised (once). Returns 0.
int WechsleVaduvSeiteMitTimeout(uint16_t seite);

// Characters of a name text the console reads and writes (texts 12000, 13000).
constexpr int VADUV_NAME_GROESSE = 80;
// The program commands of the console's program-list page: written by the
// console server, served on every pass of the operating-mode thread. The
// names are written before the request byte that asks for them is set, and
// read after it.
struct tVaduvProgrammBefehle {
    char acGewaehltesProgramm[84];  // program chosen on the page
    char acNeuerProgrammName[82];   // new name typed at the console (80 characters and a NUL)
    // Result text of the last program command; written under a lock by
    // SetzeProgrammKopierMeldung, read through HoleProgrammOperationText.
    char acProgrammBefehlMeldung[256];
    std::atomic<uint8_t> bProgrammBefehlMeldung;  // set after a result text is complete
    std::atomic<uint16_t> wRueckkehrSeite;        // page shown before a program command's page
    std::atomic<uint16_t> wKopierSeite;           // page to show, with time-out; 0 = none
    std::atomic<uint16_t> wUmbenennSeite;         // page to show, without time-out; 0 = none
    std::atomic<uint8_t> bKopierAuftrag;
    std::atomic<uint8_t> bUmbenennAuftrag;
    std::atomic<uint8_t> bLoeschAuftrag;
};
extern tVaduvProgrammBefehle VaduvProgrammBefehle;
