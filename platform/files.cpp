// Placeholder until this Part is built.
#include "platform/files.h"

static std::string ordner = "torvex-data";
void DatenordnerSetzen(const std::string& o) { ordner = o; }
const std::string& Datenordner() { return ordner; }
void DatenordnerVorbereiten() {}
std::string LinuxPfad(const std::string& p) { return ordner + "/" + p; }
uint8_t SpeicherkarteAbfragen() { return 0; }
void SpeicherkarteAntwortSetzen(int) {}
long DateiLesen(const std::string&, void*, size_t) { return -1; }
int DateiAtomarSchreiben(const std::string&, const void*, size_t) { return -1; }
bool OrdnerAnlegen(const std::string&) { return false; }
bool DateiLoeschen(const std::string&) { return false; }
bool DateiVorhanden(const std::string&) { return false; }
