// Placeholder until this Part is built.
#include "platform/registry.h"

long RegistryLesen(const std::string&, const std::string&, std::string&) { return REG_NICHT_GEFUNDEN; }
long RegistrySchreiben(const std::string&, const std::string&, const std::string&) { return REG_NICHT_GEFUNDEN; }
bool RegistrySchluesselVorhanden(const std::string&) { return false; }
void RegistrySchluesselAnlegen(const std::string&) {}
long RegistrySichern() { return REG_OK; }
void RegistryVergessen() {}
