// The program directory and program memory.
//
// Every stored program has a row in `TVXProgramme`; its text and its compiled
// code lie back to back in one block of program memory, from
// pProgrammSpeicherAnfang (core/runtime_init.h) on. A row holds the places of
// its text and code as byte offsets from the start of that block, never as
// addresses, so moving rows when one is removed cannot leave anything pointing
// into bytes that changed their meaning.
//
// Layout kept by every operation:
// - the rows' areas follow each other in row order; a row's area starts at
//   pAsciiA, the next one at the first multiple of 4 behind the row's end
//   (pCodeE with code, else pAsciiE);
// - text area: the text (lines ended by CR), a NUL and zero bytes up to
//   pAsciiE, where pAsciiE + 1 is a multiple of 4;
// - code area: from pAsciiE + 1, the word code ending with one 0 word at pCodeE.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "core/program_memory.h"
#include "platform/mutex.h"

// Number of rows in the directory. Reads and writes like std::atomic<int32_t>;
// every write also moves the directory's change generation on, so the name
// index (see below) notices appended, removed and reset rows whoever writes
// the count.
class tProgrammAnzahl {
public:
    constexpr explicit tProgrammAnzahl(int32_t wert) noexcept : wert_{wert} {}
    tProgrammAnzahl(const tProgrammAnzahl&) = delete;
    tProgrammAnzahl& operator=(const tProgrammAnzahl&) = delete;

    int32_t load(std::memory_order ordnung = std::memory_order_seq_cst) const noexcept { return wert_.load(ordnung); }
    void store(int32_t wert, std::memory_order ordnung = std::memory_order_seq_cst) noexcept {
        wert_.store(wert, ordnung);
        generation_.fetch_add(1);
    }
    int32_t operator=(int32_t wert) noexcept {
        store(wert);
        return wert;
    }
    operator int32_t() const noexcept { return load(); }

    // Counts every change of the directory's names or rows.
    uint32_t Generation() const noexcept { return generation_.load(); }
    void Geaendert() noexcept { generation_.fetch_add(1); }

private:
    std::atomic<int32_t> wert_;
    std::atomic<uint32_t> generation_{0};
};
extern tProgrammAnzahl lAnzahlProgramme;

constexpr int32_t MAX_PROGRAMME = 10000;
constexpr int32_t PROGRAMMNAME_MAX = 20;

extern const char ProgrammTypen[ANZAHL_PROGRAMMTYPEN][32];

// One row of the directory.
struct tTVXProgramm {
    char Name[22];             // 1 to 20 characters, NUL-terminated
    char Typ[4];               // "ZNC", "ZTX", "ZAB", "ZNX", "ZAD", "ZDR", "ZXM", "DEL"
    int8_t cStatus;            // 0 for every row the system creates
    uint8_t bText;             // the row holds a text
    uint8_t bCode;             // the row holds compiled code
    uint32_t lZeilen;          // lines of the text
    uint32_t lTextBytes;       // pAsciiE - pAsciiA
    uint8_t cTextPruefsumme;   // XOR of the bytes pAsciiA..pAsciiE
    uint32_t pAsciiA;          // offset of the first text byte
    uint32_t pAsciiE;          // offset of the last zero byte of the text area
    uint32_t lTypIndex;        // index of Typ in ProgrammTypen
    uint16_t wCodePruefsumme;  // XOR of the words pCodeA..pCodeE
    uint32_t pCodeA;           // offset of the first code word (0 without code)
    uint32_t pCodeE;           // offset of the terminating 0 word (0 without code)
    uint8_t abLokaleMerker[16];
    int32_t alLokaleN[16];
    float afLokaleR[16];
};
extern tTVXProgramm TVXProgramme[MAX_PROGRAMME];

// Sorted list of rows for the program-list pages.
extern uint32_t ProgrammIndexListe[MAX_PROGRAMME];
extern std::atomic<int32_t> lAnzahlIndexListe;

// Two locks keep the store whole when several threads use it:
// - mtxProgrammAenderung serialises every change of the store from its start
//   to its end: registrations (check and compilation included), removals,
//   copies, renames, the take-over. Only writers take it, always first.
// - mtxProgrammSpeicher is held briefly by every look-up and by the steps of a
//   change that move rows or memory, so a reader (the interpreter, the
//   servers) never sees a row half moved.
extern PrioMutexRekursiv mtxProgrammAenderung;
extern PrioMutexRekursiv mtxProgrammSpeicher;
// Takes both, in their order.
struct tProgrammAenderungsSperre {
    std::lock_guard<PrioMutexRekursiv> aenderung{mtxProgrammAenderung};
    std::lock_guard<PrioMutexRekursiv> speicher{mtxProgrammSpeicher};
};

// Registration marks the row it is filling; look-ups by name skip it until the
// registration has finished (-1 = none).
extern std::atomic<int32_t> lZeileInAnmeldung;
// A store in the place of an older program of the same name marks the row
// that holds the new text (always the last row) from before its registration
// until the old row is gone; look-ups and listings pass it by meanwhile, so
// the program is never listed twice (-1 = none). Set and cleared under
// mtxProgrammSpeicher by the holder of mtxProgrammAenderung.
extern std::atomic<int32_t> lZeileErsatz;
// True for a row that look-ups and listings pass by: one being registered or
// one waiting to replace an older program.
bool ProgrammZeileVerborgen(int32_t zeile);

// Result codes of the store's own refusals.
constexpr int32_t PROGRAMM_NICHT_VORHANDEN = 82;
constexpr int32_t PROGRAMM_VERZEICHNIS_VOLL = 85;
constexpr int32_t PROGRAMM_SPEICHER_VOLL = 'Y';
// The program file could not be written or deleted; the store was left as it was.
constexpr int32_t PROGRAMMDATEI_FEHLER = 90;
// Room that an operation leaves free at the end of program memory.
constexpr uint32_t PROGRAMMSPEICHER_RESERVE = 100;

// Copies a text into a fixed field: at most groesse - 1 characters, the rest
// of the field zero.
void TextFeldSetzen(char* feld, size_t groesse, const char* text);

// ---- addresses -----------------------------------------------------------------------------
// Size of program memory in bytes.
uint32_t ProgrammSpeicherGroesse();
// Address of an offset in program memory.
inline uint8_t* ProgrammSpeicherAdresse(uint32_t offset);
// Offset of an address in program memory.
uint32_t ProgrammSpeicherOffset(const void* adresse);

// ---- checksums and counts --------------------------------------------------------------------
// XOR of the 16-bit words erstes..letztes (both included).
uint16_t XorPruefsumme16(const uint16_t* erstes, const uint16_t* letztes);
// XOR of the bytes erstes..letztes (both included).
uint8_t XorPruefsumme8(const uint8_t* erstes, const uint8_t* letztes);
// XOR of the row's code words pCodeA..pCodeE.
uint16_t ProgrammCodePruefsumme(int32_t zeile);
// Number of CR bytes in erstes..letztes.
uint32_t ZaehleZeilen(const uint8_t* erstes, const uint8_t* letztes);

// ---- look-ups (the first row of that name, exact comparison) ---------------------------------
// Look-ups by name go through an index: an open-addressing table of row
// numbers keyed by a hash of the name, holding the first row of every name.
// It is rebuilt (one pass over the rows, no allocation) on the first look-up
// after the directory's generation moved on. Writing lAnzahlProgramme moves
// it on by itself; code that changes a row's Name in place without writing
// the count afterwards calls ProgrammVerzeichnisGeaendert.
constexpr int32_t PROGRAMM_NAMENSINDEX_GROESSE = 16384;
void ProgrammVerzeichnisGeaendert();
// Hash of a name (the bytes up to its NUL, at most PROGRAMMNAME_MAX + 1); the
// index starts probing at ProgrammNameHash(name) % PROGRAMM_NAMENSINDEX_GROESSE.
uint32_t ProgrammNameHash(const char* name);
// The code area of the first stored program of that name, or null when no
// program has the name (the out arguments then stay untouched). `typIndex`
// gets the row's type index, `zeile` its row in the directory. A row without
// code sets the out arguments and gives null.
const uint8_t* SucheProgrammCode(const char* name, int32_t* typIndex, int32_t* zeile);
// Size in bytes of the code area of a directory row (from its first code word
// to its code end); 0 for a row without code or outside the directory.
uint32_t ProgrammCodeGroesse(int32_t zeile);
// Row of the name, or -1.
int32_t SucheProgrammIndex(const char* name);
// Text of the first row of that name whose cStatus is below 2, or null.
const char* SucheProgrammText(const char* name);

// ---- memory -------------------------------------------------------------------------------------
// Bytes from the end of the last row to the end of program memory.
uint32_t FreierProgrammSpeicher();
// Sum of pAsciiE - pAsciiA over the rows with text.
uint32_t SummeProgrammTexte();
// Code words without the terminating 0 word, over the rows with code.
uint32_t SummeProgrammCode();
// First free offset in program memory, a multiple of 4.
uint32_t NaechsteFreieAdresse();
// Moves the row's code, then its text, n bytes towards the end of memory
// (n a multiple of 4); refused (false) when it would leave program memory.
bool ProgrammSpeicherSchiebenHoch(int32_t zeile, uint32_t n);
// Moves the row's text, then its code, n bytes towards the start.
void ProgrammSpeicherSchiebenRunter(int32_t zeile, uint32_t n);
// Removes the row and closes the gap in memory and in the directory, then
// tells the removal listener.
void EntferneProgrammZeile(int32_t zeile);
// The directory's row count := 0 (the rows' contents stay).
void LoescheProgrammAnzahl();

// ---- operations by name ------------------------------------------------------------------------
// Deletes the program file and the metadata file and removes the row: 0;
// 82 when no row has the name; PROGRAMMDATEI_FEHLER when the program file
// stays (the row is kept then).
int32_t LoescheProgramm(const char* name);
// Cuts the name at its first blank and upper-cases it: 0 valid, 1 invalid.
int32_t PruefeProgrammName(char* name);
// Appends a copy of the source under the new name and writes its program
// file: 0; 82 no source; 85 directory full; 'Y' memory short;
// PROGRAMMDATEI_FEHLER when the file could not be written (no copy is kept).
int32_t KopiereProgramm(const char* quelle, const char* neuerName);
// Renames the row and moves its program file to the new name: 0; 82 no such
// program; PROGRAMMDATEI_FEHLER when the new file could not be written (the
// old name and file stay).
int32_t BenenneProgrammUm(const char* alterName, const char* neuerName);
// Deletes the program file and turns the row into a DEL row named after the
// local time: 0; 82 no such program; PROGRAMMDATEI_FEHLER when the file stays.
int32_t LoescheProgrammMitZeitstempel(const char* name);

// ---- sorted lists --------------------------------------------------------------------------------
// Fills and sorts ProgrammIndexListe with the rows of a type (-1: every type
// but ZDR and DEL); the count, or -1 when there is none.
int32_t ErzeugeProgrammListe(int32_t typ);
void SortiereProgrammListe();
// 1 when a sorts before b or equals it (signed bytes), else 0.
int32_t NameSortiertVor(const char* a, const char* b);
// Rebuilds the ZNX list and resets the list state of the remote console; the
// ZNX list listener resets the panel's program-list page. From its first call
// on, the list is kept in step with the directory (ZNXListeNachfuehren).
void InitZNXProgrammListe();
// Keeps a built ZNX list in step with the directory: when the directory has
// changed since the list was built (its generation moved on), the list is
// built again, and when it came out different (other names or another order:
// rows that moved do not count), the remote console's list state and the
// panel's page start over as at InitZNXProgrammListe (a list that became
// empty is no longer valid for the remote console; an invalid one stays
// invalid until the next InitZNXProgrammListe). Does nothing while
// another thread changes the store: every change by name calls it at its end,
// under the memory lock of its last step, and the operating-mode thread calls
// it on each pass for the changes made elsewhere.
void ZNXListeNachfuehren();

// ---- listeners -----------------------------------------------------------------------------------
// The layers above that keep state tied to the store register these hooks at
// start-up, before any thread runs; a hook left unregistered does nothing.
// Registering again replaces the hook.
//
// Removal: directory row `zeile`, whose area was [anfang, ende), is gone, and
// the rows behind it have moved (ende - anfang) bytes and one row down. Called
// under both locks, before the removal returns.
using tProgrammEntfernungsListener = void (*)(int32_t zeile, uint32_t anfang, uint32_t ende);
void ProgrammEntfernungsListenerRegistrieren(tProgrammEntfernungsListener listener);
// The ZNX list was rebuilt: its count, 0 when there is no list.
using tZNXListenListener = void (*)(int32_t anzahl);
void ZNXListenListenerRegistrieren(tZNXListenListener listener);

// ---- inline ------------------------------------------------------------------------------------------
inline uint8_t* ProgrammSpeicherAdresse(uint32_t offset) { return pProgrammSpeicherAnfang + offset; }
