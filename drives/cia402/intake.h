// Intake of the axis layer's requests, shared by the drive modules of the
// CiA-402 family. Each module keeps its own intake switch over its node
// states; the rows that the families take alike are these helpers, called
// with the family's node states and list builders (tAntriebAnnahme). A row
// that a family takes in another order or with another detail stays in the
// family's own code, or is chosen by a field of the record.
//
// A request byte is taken by clearing it (AntriebNimm); a byte that is only
// tested stays set for the state that is entered.
#pragma once
#include <atomic>
#include <cstdint>

struct tMCSD;
struct AchsData;

// A list builder of a family: fills the node's job list (count, index 0 and
// sub-step 0 set) from the axis record.
using tAntriebLader = int32_t (*)(tMCSD& knoten, AchsData& achse);

// What a family's intake leads to.
struct tAntriebAnnahme {
    int32_t erkannt;                // the node answered the check
    int32_t holeDeviceType;         // identification
    int32_t pruefeDeviceType;       // check
    int32_t preoperational;         // start of the initialisation
    int32_t freigabe;               // enable
    int32_t zuruecksetzenFreigabe;  // disable
    int32_t resetLeistungsteil;     // power-stage reset
    int32_t fahrt;                  // start of a move
    int32_t fehlerErkannt;          // an enable request in an error state reads the fault again
    int32_t neueAchswerte;          // runs the job list of new ramps or axis parameters
    // The builders of the parameter rows; null in a family that takes those
    // rows in its own code.
    tAntriebLader ladeRampe;        // new ramps (at rest and during a move)
    tAntriebLader ladeParameter;    // new axis parameters
    // During a move, new axis parameters also drop a pending ramp request.
    bool fahrtParameterLoeschtRampen;
    // During a move, new ramps mark the new speed before the list is built
    // (otherwise after the list has begun).
    bool fahrtGeschwindigkeitZuerst;
};

// Takes a request byte: true, and the byte cleared, when it was set.
bool AntriebNimm(std::atomic<uint8_t>& byte);
bool AntriebNimm(std::atomic<int8_t>& byte);

// Starts the job list a builder has just set: the current state is saved and
// the node enters `zustand`; the sub-step stays as the builder set it.
void AntriebListeBeginnen(tMCSD& knoten, int32_t zustand);

// Check request (tested, not cleared): list index 0, `gesichert` saved, the
// node goes to the check.
bool AntriebNimmPruefen(tMCSD& knoten, AchsData& achse, int32_t gesichert, const tAntriebAnnahme& f);
// Identify request (tested): step timer 0, the current state saved, the node
// goes to the identification.
bool AntriebNimmIdentifizieren(tMCSD& knoten, AchsData& achse, const tAntriebAnnahme& f);
// The identify request, otherwise the check request with the current state
// saved.
bool AntriebNimmIdentifizierenOderPruefen(tMCSD& knoten, AchsData& achse, const tAntriebAnnahme& f);
// Power-stage reset request (taken): the node goes to the reset.
bool AntriebNimmReset(tMCSD& knoten, AchsData& achse, const tAntriebAnnahme& f);
// A disable request where the drive is not enabled: answered at once (39
// for 1 and 2), the byte cleared.
bool AntriebNimmAusOhneFreigabe(AchsData& achse);
// Stop request during a move (taken): 3, 5 and 7 go to `schnellZustand`,
// any other value to `stoppZustand`.
bool AntriebNimmStopp(tMCSD& knoten, AchsData& achse, int32_t stoppZustand, int32_t schnellZustand);
// Stop request during a homing run (taken): the node goes to `zustand`.
bool AntriebNimmReferenzfahrtStopp(tMCSD& knoten, AchsData& achse, int32_t zustand);
// Homing request: 2 loads `ladePunkt` (set the home position), any other
// value `ladeFahrt`; then the byte is cleared and the node goes to `zustand`.
bool AntriebNimmReferenzfahrt(tMCSD& knoten, AchsData& achse, tAntriebLader ladeFahrt, tAntriebLader ladePunkt,
                              int32_t zustand);
// New ramps, else new axis parameters (taken): the family's list runs in
// its list state. `eingeschaltet`: the parameters also drop a pending
// ramp-during-move request.
bool AntriebNimmRampenOderParameter(tMCSD& knoten, AchsData& achse, const tAntriebAnnahme& f, bool eingeschaltet);
// The parameter requests during a move: new axis parameters, else new
// ramps, whose list returns to the move's sub-step and marks a new speed.
void AntriebParameterFahrt(tMCSD& knoten, AchsData& achse, const tAntriebAnnahme& f);

// ---- whole rows ----------------------------------------------------------------------------

// Known node: identify or check, else the initialise request starts the
// initialisation (the state saved).
void AntriebAnnahmeErkannt(tMCSD& knoten, AchsData& achse, const tAntriebAnnahme& f);
// Initialised node: enable (state saved), disable answered at once, reset;
// initialise and check requests are dropped. False when none was set (the
// family's parameter requests follow).
bool AntriebAnnahmeInitialisiert(tMCSD& knoten, AchsData& achse, const tAntriebAnnahme& f);
// Enable running: disable (state saved), else reset.
void AntriebAnnahmeFreigabe(tMCSD& knoten, AchsData& achse, const tAntriebAnnahme& f);
// Switched on: disable (state saved), reset, start of a move (the target
// taken, both start bytes and a pending ramp-during-move request cleared).
// False when none was set (homing and parameters follow in the family).
bool AntriebAnnahmeEingeschaltet(tMCSD& knoten, AchsData& achse, const tAntriebAnnahme& f);
// Error states: reset, disable answered at once (with `ausZustand` of 0 or
// above the node then goes there), enable -> read the fault again (state
// saved), check.
void AntriebAnnahmeFehler(tMCSD& knoten, AchsData& achse, const tAntriebAnnahme& f, int32_t ausZustand = -1);
// Remote control refused: a reset request is answered at once with 78,
// disable answered at once, enable (state saved), check.
void AntriebAnnahmeRemoteGesperrt(tMCSD& knoten, AchsData& achse, const tAntriebAnnahme& f);
