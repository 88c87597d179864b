// The file statements of the sequence programs (FILE.USB.) and the automatic
// file thread: a creator thread that starts one worker per slot on the slot's
// first request, and the workers that perform the slot's file requests.
#pragma once
#include <cstdint>

// Error numbers of the file statements.
constexpr int32_t DATEI_FEHLER_TIMEOUT = 100000;
constexpr int32_t DATEI_FEHLER_ZIELNAME = 100001;
constexpr int32_t DATEI_FEHLER_QUELLNAME = 100002;
constexpr int32_t DATEI_FEHLER_QUELLE_FEHLT = 100003;
constexpr int32_t DATEI_FEHLER_ENVELOPE_STATUS = 100006;
constexpr int32_t DATEI_FEHLER_ZU_GROSS = 100009;
constexpr int32_t DATEI_FEHLER_NICHT_GEOEFFNET = 100010;
constexpr int32_t DATEI_FEHLER_ZEILE_ZU_LANG = 100011;
constexpr int32_t DATEI_FEHLER_ZEILE_FEHLT = 100012;

// The root of the user files on the panel.
constexpr const char* NUTZERDATEI_WURZEL = "\\HardDisk\\";

// The executors of G170. to G173. (text programs); RegistriereDateiBefehle calls it.
void RegistriereTextProgrammBefehle();

// Puts every slot's file block into its initial state (step 1 of the creator thread).
void AutomatikFileBloeckeInitialisieren();
// One pass of the creator thread: starts the worker of every slot that asks
// for one; true when a worker could not be made (the creator tries again).
bool AutomatikFileWorkerStarten();
// Wakes the slot's worker (and the creator while the slot has none) after a
// request was posted in the slot's file block; never waits.
void AutomatikFileWecken(int32_t ablauf);
// The worker of a slot (argument: the slot index); runs for the rest of the program run.
uint32_t AutomatikFileThread(void* argument);
// Performs the first pending request of a slot's file block: true when there was one.
bool AutomatikFileSchritt(int32_t ablauf);

struct tAutomatikFile;
// A file block's result: the number and its text.
void AutomatikFileFehlerSetzen(tAutomatikFile& d, int32_t nummer);

// Builds "\HardDisk\" followed by `name` into `ziel` (DATEI_NAME_GROESSE bytes).
// False, with nothing usable in `ziel`, for a name that is empty, too long,
// absolute, names a drive, holds a ".." part or a character the panel's file
// system refuses: such a name could reach outside the user files.
bool NutzerDateinameBilden(char* ziel, const char* name);
