// Driver of the panel's CAN controller (an 82527 with 15 message objects):
// register access by storage medium, the set-up at a bit rate, the interrupt
// thread with its service routine, and the poll of the early start steps.
//
// Registers are addressed by their offset in the controller's window (0x00
// control ... 0xCF port 2 input, 0x10 * n message object n, 0x8000 the panel
// register); every routine that touches a message object goes through
// CanRegisterLesen / CanRegisterSchreiben.
//
// The service routine (CanInterruptBearbeiten) is not reentrant: the
// interrupt thread, the start-sequence poll and, in simulation, the device
// step all enter it under one short lock. It takes received frames from
// object 15 into the receive ring (can/receive.h), heartbeats from object 8
// into the node records, a user channel's node-guard answer from object 6,
// and reports bus-off (300) and lost frames (351).
//
// Two ways of running:
// - Real time: CanInterruptStarten creates the interrupt thread (priority 50),
//   which waits on the controller's interrupt and runs the service.
// - Simulation (SimulationAktiv() when the controller is started): no thread;
//   the service runs as a device step registered with GeraeteTaktRegistrieren
//   after the simulated bus's own step, so that in every simulated
//   millisecond the bus delivers its frames, then the service moves them into
//   the ring, then the cycle pass dispatches them. The step runs the service
//   once per millisecond when the controller's interrupt has fired. On the
//   simulated bus (in both run modes) the service also runs after every frame
//   the controller takes (CanInterruptNachEmpfang, hung on the chip model), as
//   the panel's most urgent thread takes every frame the moment it arrives; so
//   object 15's two buffers are not overrun by a millisecond's burst.
#pragma once
#include <atomic>
#include <cstdint>

// ---- driver state ------------------------------------------------------------

// Nominal base of the register window (CP3BusModulPointer); registers are
// reached through the functions below, never through this pointer.
extern volatile uint8_t* CanControllerBasis;
// 1 while CanControllerInitialisieren configures the chip (until object 9 is
// set up): register accesses are followed by a short busy delay.
extern std::atomic<uint8_t> bCanKonfigurationLaeuft;

// Send key of a general transmit object (objects 10..14): the arbitration
// bytes 0 and 1 of the identifier last placed into it. Used by the transmit
// path; cleared by the controller set-up.
struct tCanSendeObjektSchluessel {
    uint8_t cArbitration0;
    uint8_t cArbitration1;
};
constexpr int ANZAHL_CAN_SENDEOBJEKTE = 5;
extern tCanSendeObjektSchluessel CanSendeObjektBelegung[ANZAHL_CAN_SENDEOBJEKTE];

// Counters (cleared by the node record initialisations).
extern std::atomic<uint32_t> lAnzahlCanLostMessage;                   // frames lost in object 15
extern std::atomic<uint32_t> lAnzahlUnbekannteCAN_IRQ_NODE_GUARDING;  // NMT error-control frames of no known node
extern std::atomic<uint32_t> lAnzahlUnbekannteCAN_IRQ_09;             // interrupts of object 7
extern std::atomic<uint32_t> lAnzahlUnbekannteCAN_IRQ_RxPDO1;
// Interrupt codes the service has no use for (objects 1..5 and 10..14, or a
// code above 16): counted and logged, the source cleared.
extern std::atomic<uint32_t> lAnzahlUnversorgteCanIrq;
extern std::atomic<uint32_t> lLetzterUnversorgterCanIrq;

// Bit timing pairs (bit timing 0, bit timing 1) by bit-rate code 0..7.
extern const uint8_t CanBitTimingTabelle[8][2];

// The system interrupt number registered for the controller (33 unless the
// registry value "sysintr" gives another; 0 = none registered).
extern std::atomic<uint32_t> lCanSystemInterrupt;

// ---- register access -----------------------------------------------------------

// By Speichermedium: 0 a plain read; 2 a read of an odd offset is bracketed
// by CP3DisableInts/CP3EnableInts after writing 0x80 to the panel register
// 0x8000; any other value reads nothing and gives 0.
uint8_t CanRegisterLesen(uint32_t adresse);
// Writes whatever Speichermedium is.
void CanRegisterSchreiben(uint32_t adresse, uint8_t wert);

// ---- set-up ----------------------------------------------------------------------

// Sets the controller up with the bit timing of CanBaudrateEinstellung
// (1, 2, 7 their pairs, any other value 500 kbit/s) and starts the interrupt
// handling. Called once by the CAN master start.
void CanStarteMitBaudrate();
void CanControllerInitialisieren(uint8_t bitTiming0, uint8_t bitTiming1);
// Creates the interrupt thread (real time) or registers the service as a
// device step (simulation), and registers the interrupt by Speichermedium.
void CanInterruptStarten();

// Registry DWORD: the value as a number (decimal or 0x-hex). 0 when read,
// else the registry error code. Only HKEY_LOCAL_MACHINE exists here.
constexpr uint32_t HKEY_LOCAL_MACHINE = 0x80000002u;
long LeseRegistryDword(uint32_t wurzel, const char* schluessel, const char* name, uint32_t* wert);

// ---- interrupt ---------------------------------------------------------------------

// Thread procedure: forever wait for the controller's interrupt, then run the
// service.
uint32_t CanInterruptThread(void* argument);
// The service routine (see above); ends with InterruptDone.
void CanInterruptBearbeiten();
uint8_t CanLeseInterruptRegister();
// Runs the service when the interrupt line (port 2 input bit 2, active low)
// is active. The operating-mode thread calls it in start steps 1 and 2.
void CanInterruptPollen();

// Simulation: one pass of the interrupt handling, as the device step does it
// (runs the service when the interrupt has fired). Tests may call it directly.
void CanInterruptSimulationsSchritt();
// The service after a frame the simulated bus handed to the controller.
void CanInterruptNachEmpfang();
// Tests: forgets the interrupt start (the device step is removed; a running
// interrupt thread keeps running but leaves simulation to the device step).
void CanTreiberZuruecksetzen();
