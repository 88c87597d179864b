// The file block of a sequence slot: the requests that the file statements'
// executors hand to the slot's file worker, and the worker's results.
//
// Each request byte is set only by the executors (in the interpreter's
// thread) and cleared only by the worker or the operating-mode hooks; the
// worker sets bAktionInBearbeitung before it clears the request and clears it
// when the action is done, so a waiting executor never finds both clear
// before the action has finished. The names, the write buffer and the error
// text are written by one side while the other side is known to leave them
// alone (the request byte hands them over).
#pragma once
#include <atomic>
#include <cstdint>

struct tThread;

constexpr int DATEI_NAME_GROESSE = 256;
constexpr int DATEI_SCHREIB_PUFFER_GROESSE = 258;
constexpr int DATEI_FEHLER_TEXT_GROESSE = 256;
// A file is read in full, at most this many bytes.
constexpr uint32_t DATEI_LESE_MAXIMUM = 8192;
// The worker's read buffer: the bytes read and a NUL.
constexpr uint32_t DATEI_LESE_PUFFER_GROESSE = 8204;

struct tAutomatikFileFehler {
    std::atomic<int32_t> Nr;              // 0 none, a platform error number or 100000 and up
    char Text[DATEI_FEHLER_TEXT_GROESSE];  // its text
};

struct tAutomatikFile {
    std::atomic<int32_t> lAblaufIndex;        // the slot's own index, handed to its worker
    std::atomic<tThread*> hWorkerThread;      // the slot's worker, null before it is started
    std::atomic<int32_t> hDatei;              // handle of the last create, append or read, -1 none
    tAutomatikFileFehler lFehler;             // result of the last file action
    std::atomic<uint8_t> bWorkerLaeuft;       // the worker runs
    char Dateiname[DATEI_NAME_GROESSE];        // "\HardDisk\" and the program's name
    char wcQuellDateiname[DATEI_NAME_GROESSE]; // source of a copy: program folder and file name
    char acSchreibPuffer[DATEI_SCHREIB_PUFFER_GROESSE];  // text to be written
    std::atomic<int32_t> lSchreibLaenge;      // bytes in acSchreibPuffer
    std::atomic<uint8_t> bWorkerStarten;      // request to the creator thread
    std::atomic<uint8_t> bErstellen;          // create the file for writing
    std::atomic<uint8_t> bAnhaengen;          // open it for appending
    std::atomic<uint8_t> bLesen;              // read the whole file
    std::atomic<uint8_t> bSchliessen;         // close the file
    std::atomic<uint8_t> bSchreibeString;     // write acSchreibPuffer
    std::atomic<uint8_t> bSchreibeZeile;      // write acSchreibPuffer (a line)
    std::atomic<uint8_t> bSchreibeHuellkurve1;  // write envelope channel 1's CSV chunk
    std::atomic<uint8_t> bSchreibeHuellkurve2;  // write envelope channel 2's CSV chunk
    std::atomic<uint8_t> bKopieren;           // copy wcQuellDateiname to Dateiname
    std::atomic<uint8_t> bAktionInBearbeitung;  // the worker performs a request
    std::atomic<uint8_t> bFileIstGeoeffnet;   // a file is open for writing, or read data are there
    std::atomic<int32_t> lAnzahlZeilen;       // lines of the file read last
    std::atomic<uint32_t> lGeschrieben;       // bytes written by the last write
    std::atomic<const char*> pLesePuffer;     // the worker's read buffer, null before it runs
};
