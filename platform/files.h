// Files and folders. The controller names its folders with backslash paths of
// the panel ("FlashDrv\TORVEX\PROGRAMME\"); they lie in a data folder here
// (TVX_DATA, default ./torvex-data).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Data folder; set before the start-up, default from TVX_DATA or ./torvex-data.
void DatenordnerSetzen(const std::string& ordner);
const std::string& Datenordner();
// Creates the data folder with the flash drive's product folder and its
// program folder when they do not exist (a new panel has them), and the
// registry file's product key.
void DatenordnerVorbereiten();

// Locks the data folder for the life of the process: an advisory lock on the
// file DATENORDNER_SPERRDATEI in it (created, with the folder, when missing).
// Nothing but the folder and the lock file is written before the lock holds,
// so a second controller on the same folder leaves the first one's files
// alone. The lock ends with the process (also when it is killed).
constexpr const char* DATENORDNER_SPERRDATEI = "torvex.lock";
enum class DatenordnerSperre {
    Gesperrt,  // this process holds the lock
    Belegt,    // another process holds it
    Fehler,    // the folder or the lock file cannot be created or opened
};
DatenordnerSperre DatenordnerSperren();

// Removes what interrupted atomic writes (DateiAtomarSchreiben) left behind:
// the temporary files "<name>.tmp" followed by six letters or digits, in the
// folders the controller writes that way (the data folder itself, and on both
// media the product folder and its program and metadata folders). Other files
// are not touched. Returns the number of files removed. Runs at start, under
// the lock of DatenordnerSperren, when no write can be under way.
int AtomarResteEntfernen();
// The same for one folder (panel path).
int AtomarResteEntfernen(const std::string& panelOrdner);
// True for a name of the temporary files of DateiAtomarSchreiben.
bool IstAtomarRest(const std::string& name);

// Panel path (backslashes, relative to the root) to a path in the data folder:
// "FlashDrv\TORVEX\x.ZNC" -> "<data>/FlashDrv/TORVEX/x.ZNC". A leading
// separator is dropped, "/" separates as "\" does, and ".." never leads out of
// the data folder.
std::string LinuxPfad(const std::string& panelPfad);
// Creates a Linux folder with its missing parents; true when it exists afterwards.
bool LinuxOrdnerAnlegen(const std::string& linuxPfad);

// The answer byte of the platform's storage-card query: 200 while the folder
// "<data>/StorageCard/TORVEX" exists, else 0. Tests may force an answer
// (-1 returns to the folder test).
uint8_t SpeicherkarteAbfragen();
void SpeicherkarteAntwortSetzen(int antwort);

// Reads at most `max` bytes of a file; returns the count, or -1 when the file
// cannot be opened or read.
long DateiLesen(const std::string& panelPfad, void* puffer, size_t max);
// Writes a whole file so that a crash leaves either the old or the new file:
// temporary file, write, fsync, rename, fsync of the folder. Returns 0 or -1;
// on -1 the old file is untouched and no temporary file is left.
int DateiAtomarSchreiben(const std::string& panelPfad, const void* daten, size_t laenge);
// Tests: every DateiAtomarSchreiben of this file fails with this errno, as
// on a full or read-only file system (fehler 0 or an empty path: none).
void DateiSchreibFehlerSetzen(const std::string& panelPfad, int fehler);
// Creates one folder (its parent must exist); true when it exists afterwards.
bool OrdnerAnlegen(const std::string& panelPfad);
// Moves a file to another name (replacing a file there) and makes the move
// durable in both folders. Across file systems it is copied (atomically) and
// the original removed. Returns 0, or -1 with errno set and the file left
// where it was.
int DateiVerschieben(const std::string& vonPanelPfad, const std::string& nachPanelPfad);
bool DateiLoeschen(const std::string& panelPfad);
// Tests: a hook called inside DateiAtomarSchreiben (the data synced, before
// the rename) and inside DateiLoeschen (before the unlink) with the file's
// Linux path; it may block to stand for slow storage. Null: none.
using tDateiVorgangHaken = void (*)(const std::string& linuxPfad);
void DateiVorgangHakenSetzen(tDateiVorgangHaken haken);
// True when the name exists and is not a folder.
bool DateiVorhanden(const std::string& panelPfad);
// True when anything stands under the name (a file, a folder, a link).
bool EintragVorhanden(const std::string& panelPfad);
// The names of the files (not folders) in a folder, in byte order of their
// names; false when the folder cannot be read (the list is then empty).
bool OrdnerLesen(const std::string& panelPfad, std::vector<std::string>& namen);
// Every entry of a folder (files, folders and whatever else stands there), in
// byte order of their names; bDatei is set for the regular files, the only
// entries that can be read as files. False when the folder cannot be read.
struct tOrdnerEintrag {
    std::string name;
    bool bDatei = false;
};
bool OrdnerEintraegeLesen(const std::string& panelPfad, std::vector<tOrdnerEintrag>& eintraege);
