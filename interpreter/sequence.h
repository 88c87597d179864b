// Sequence slots and the sequence control, as far as the runtime core uses them.
#pragma once
#include <atomic>
#include <cstdint>

constexpr int ANZAHL_ABLAEUFE = 65;

struct tAblauf {
    std::atomic<uint8_t> bLaeuft;               // running flag
    std::atomic<int32_t> lWarteZaehler10ms;     // 10-ms countdown of the slot
    std::atomic<int32_t> lWatchdogZaehler10ms;  // watchdog count of the slot
    std::atomic<uint8_t> bBelegt;               // in use: the slot holds a started program
    std::atomic<int8_t> cAufrufTiefe;           // saved contexts on the slot's call stack, 0..16
};
extern tAblauf atAblauf[ANZAHL_ABLAEUFE];

// The context of the program a slot executes right now (saved whole on a call).
struct tAblaufKontext {
    char acProgrammName[22];  // program being executed (the sub-program during a call)
};
constexpr int AUFRUF_STAPEL_TIEFE = 16;
extern tAblaufKontext atAblaufKontext[ANZAHL_ABLAEUFE];
// Per slot the saved contexts of its callers; entry k holds the caller at depth k.
extern tAblaufKontext atAufrufStapel[ANZAHL_ABLAEUFE][AUFRUF_STAPEL_TIEFE];

// The four axis indexes (-1 none) of the axes that interpolate together;
// written by the interpolation commands, reset to -1 with the axis records.
extern std::atomic<int32_t> IpoAchsenTabelle[4];

// The slot being executed by the interpreter step (-1 = none).
extern std::atomic<int32_t> lAktuellerAblauf;
// Name of the program in the current context of a slot ("" for no slot or an
// unused one).
const char* HoleAblaufProgrammName(int32_t ablauf);

// Operand resolvers of the interpreter. On failure each has raised its own
// sequence error.
// Value operand (direct, indirect, immediate, program-local): 1 = done, 0 = error.
int HoleOperandWert(uint16_t operand, int32_t* wert);
// N target (direct, indirect, program-local): its address, null after an error.
int32_t* HoleNRegister(int16_t operand);
// STRING operand: 0 = the slot's own STRING, 1..64 = STRING variable n (82 bytes).
char* HoleStringVariable(int16_t operand);

struct tMaschinenSteuerblock {
    std::atomic<uint32_t> lGrundstellungsStarterZustand;  // basic-position program starter, 8 = end
    std::atomic<uint32_t> lGrundstellungsStarterVerzoegerung;
    // Latch of the quit input in the automatic; in basic mode the armed latch of
    // the automatic-start input (set once the input has been seen at '0').
    std::atomic<uint8_t> bQuittGemerkt;
    // Working flags of the stop machine; entry 2 is the start mark that the
    // servers set with their automatic-start request.
    std::atomic<uint8_t> abStopMerker[6];
    // Stop causes: entry 0 the stop request of the PC tool and the remote
    // console, entry 6 a further stop request of the PC tool.
    std::atomic<uint8_t> abStopUrsache[13];
};
extern tMaschinenSteuerblock MaschinenSteuerblock;

// One step of the sequence control, run by the cycle while AutomatikAktiv is set.
void AblaufZyklus();
// One step of the basic-position program starter; the operating-mode thread
// calls it on every pass in basic mode.
void StarteProgrammPerName();
void FehlerStatusLoeschen();
void InitHuellkurven();
uint32_t ThreadCreateAutomatikFileThread(void* argument);
