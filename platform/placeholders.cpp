// Placeholders of the platform services; replaced file by file.
#include <cstring>

#include "platform/cp3api.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"

uint32_t CP3GetRemMemorySize() { return 0; }
// The whole RAM selection is zeroed.
void CP3GetRamSelection(REM_RAM_SEL* a) { std::memset(a, 0, sizeof *a); }
uint8_t* CP3GetPLCDataPointer(uint32_t*) { return nullptr; }
int CP3BattLow() { return 0; }
void CP3DisableInts() {}
void CP3EnableInts() {}
void Cp3AnteileSetzen(uint32_t, uint32_t) {}
void Cp3BatterieLeerSetzen(bool) {}
void Cp3Synchronisieren() {}
void Cp3Freigeben() {}

// Fixed default; TVX_DATA is not consulted here.
static std::string ordner = "torvex-data";
void DatenordnerSetzen(const std::string& o) { ordner = o; }
const std::string& Datenordner() { return ordner; }
void DatenordnerVorbereiten() {}
// Only prefixes the folder: backslashes stay and ".." is not resolved.
std::string LinuxPfad(const std::string& p) { return ordner + "/" + p; }
uint8_t SpeicherkarteAbfragen() { return 0; }
void SpeicherkarteAntwortSetzen(int) {}
// Every file operation below reports failure or absence, so callers take their error paths.
long DateiLesen(const std::string&, void*, size_t) { return -1; }
int DateiAtomarSchreiben(const std::string&, const void*, size_t) { return -1; }
bool OrdnerAnlegen(const std::string&) { return false; }
bool DateiLoeschen(const std::string&) { return false; }
bool DateiVorhanden(const std::string&) { return false; }

// Reads and writes report the value as not found, while saving always reports success.
long RegistryLesen(const std::string&, const std::string&, std::string&) { return REG_NICHT_GEFUNDEN; }
long RegistrySchreiben(const std::string&, const std::string&, const std::string&) { return REG_NICHT_GEFUNDEN; }
bool RegistrySchluesselVorhanden(const std::string&) { return false; }
void RegistrySchluesselAnlegen(const std::string&) {}
long RegistrySichern() { return REG_OK; }
void RegistryVergessen() {}

void AnzeigeTextSetzen(AnzeigeFeld, const char*) {}
// A nonzero size gets an empty, terminated text.
void AnzeigeTextHolen(AnzeigeFeld, char* z, unsigned g) { if (g) z[0] = 0; }
void AnzeigeFarbQuelleSetzen(FarbQuelle) {}
void AnzeigeStarten() {}
void AnzeigeBeenden() {}
void MeldungsfensterZeigen(const char*, const char*) {}
const char* LetzteMeldung() { return ""; }
// The bytes are copied unconverted.
void Cp1252NachUtf8(const char* e, char* a, unsigned g) { std::strncpy(a, e, g); }

void BeendenSignaleInstallieren() {}
// Returns 0 at once instead of waiting, and no quit is ever recorded as posted.
int NachrichtenschleifeWarten() { return 0; }
void PostQuitMessage(int) {}
bool QuitGepostet() { return false; }
void QuitZuruecksetzen() {}
