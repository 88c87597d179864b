// The panel's registry, kept as "<data>/registry.ini": one section per key
// ("[SOFTWARE\Varnholt\TORVEX]"), one "name=value" line per string value.
// HKEY_LOCAL_MACHINE is the only root in use.
#pragma once
#include <string>

// Error codes of the original registry calls.
constexpr long REG_OK = 0;
constexpr long REG_NICHT_GEFUNDEN = 2;  // ERROR_FILE_NOT_FOUND

// Reads a string value. Returns REG_OK or REG_NICHT_GEFUNDEN.
long RegistryLesen(const std::string& schluessel, const std::string& name, std::string& wert);
// Writes a string value into an existing key; REG_NICHT_GEFUNDEN when the key
// does not exist (it is not created).
long RegistrySchreiben(const std::string& schluessel, const std::string& name, const std::string& wert);
bool RegistrySchluesselVorhanden(const std::string& schluessel);
// Creates a key (the platform's own set-up of a new data folder; tests).
void RegistrySchluesselAnlegen(const std::string& schluessel);
// Writes the registry file (atomically). Writes are kept in memory until then.
long RegistrySichern();
// Forgets what was read (tests that change the data folder).
void RegistryVergessen();
