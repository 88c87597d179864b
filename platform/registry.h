// The panel's registry, kept as "<data>/registry.ini": one section per key
// ("[SOFTWARE\Varnholt\TORVEX]"), one "name=value" line per string value.
// HKEY_LOCAL_MACHINE is the only root in use. Key paths and value names match
// without regard to ASCII case; values are kept byte for byte. Thread-safe.
#pragma once
#include <string>

// Error codes of the original registry calls.
constexpr long REG_OK = 0;
constexpr long REG_NICHT_GEFUNDEN = 2;  // ERROR_FILE_NOT_FOUND
constexpr long REG_SCHREIBFEHLER = 29;  // ERROR_WRITE_FAULT: the file cannot be written
constexpr long REG_UNGUELTIG = 87;      // ERROR_INVALID_PARAMETER: name or value the file cannot hold

// Reads a string value. Returns REG_OK or REG_NICHT_GEFUNDEN.
long RegistryLesen(const std::string& schluessel, const std::string& name, std::string& wert);
// Writes a string value into an existing key; REG_NICHT_GEFUNDEN when the key
// does not exist (it is not created); REG_UNGUELTIG for an empty name, a name
// with '=' or a line break, or a value with a line break.
long RegistrySchreiben(const std::string& schluessel, const std::string& name, const std::string& wert);
// True for a key and for every key above it ("SOFTWARE" when
// "SOFTWARE\Varnholt\TORVEX" exists).
bool RegistrySchluesselVorhanden(const std::string& schluessel);
// Creates a key (the platform's own set-up of a new data folder; tests).
void RegistrySchluesselAnlegen(const std::string& schluessel);
// Writes the registry file (atomically). Writes are kept in memory until then.
// REG_SCHREIBFEHLER when it cannot be written, or when the file exists but
// could not be read (it is then left as it is).
long RegistrySichern();
// The registry file's bytes as the first read of this data folder found
// them, before any write; false when there was no file or it could not be
// read.
bool RegistryWieGefunden(std::string& inhalt);
// True when the registry file exists but could not be read (it is then left
// as it is: RegistrySichern does not overwrite it).
bool RegistryUnlesbar();
// Forgets what was read (tests that change the data folder).
void RegistryVergessen();
// The registry file's panel path (relative to the data folder).
const char* RegistryDatei();
