// The user files of the sequence programs: create or truncate, open or create
// and append, read, write, close and copy with overwrite, each reporting a
// failure with the error number the panel's platform gives (2 file not found,
// 3 path not found, 5 access denied, 6 invalid handle, 112 disk full, ...),
// whose text the system error table holds.
#pragma once
#include <cstdint>
#include <string>

constexpr int32_t KEINE_NUTZERDATEI = -1;

enum class tNutzerDateiModus : uint8_t {
    Erstellen,  // write access, created or emptied
    Anhaengen,  // write access, created when missing, positioned at its end
    Lesen,      // read access, the file must exist
};

// Opens a file (a Linux path): its handle, or KEINE_NUTZERDATEI with the error number in *fehler.
int32_t NutzerDateiOeffnen(const std::string& linuxPfad, tNutzerDateiModus modus, int32_t* fehler);
// Reads up to `max` bytes (to the end of the file or `max`): 0 and the count, or the error number.
int32_t NutzerDateiLesen(int32_t datei, void* puffer, uint32_t max, uint32_t* gelesen);
// Writes all `laenge` bytes: 0 and the count, or the error number (the count then holds what was written).
int32_t NutzerDateiSchreiben(int32_t datei, const void* daten, uint32_t laenge, uint32_t* geschrieben);
// Closes a handle: 0, or the error number (6 for no or an unknown handle).
int32_t NutzerDateiSchliessen(int32_t datei);
// Copies a file to another name, overwriting an existing target: 0 or the error number.
int32_t NutzerDateiKopieren(const std::string& quelle, const std::string& ziel);
// The platform error number of an errno value.
int32_t NutzerDateiFehlerNummer(int errnoWert);
