// Node configuration from the stored system configuration: each node record
// gets the identity stored when its node was classified, its node type, the
// receive routes of its family and, for the I/O records, the request bytes
// that make its module check, identify and initialise the node; each drive
// record's axis gets its drive type and its hardware-configuration state.
#pragma once
#include <cstdint>

// Axis states set for a configured drive.
constexpr int32_t ACHS_STATUS_HARDWAREKONFIGURATION_NACH_POWER_ON = 1;
constexpr int32_t ACHS_STATUS_IST_IN_HARDWAREKONFIGURATION = 2;
// Node state of an initialised I/O node ("22 CANIO_IST_INITIALISIERT").
constexpr int32_t CANIO_IST_INITIALISIERT = 22;

// Configures all 49 node records (operating-mode thread, once per start).
// bNachPowerOn not 0 (the power-on path) puts the configured axes into state
// 1, 0 (the re-initialisation) into state 2, through the function the axis
// layer registers.
void CanKnotenKonfigurieren(uint8_t bNachPowerOn);

// What happens to the axis beside drive record `achse` (0..15) once the record
// has its routes and drive type `typ`: the axis takes the type and goes into
// state 1 (nachPowerOn not 0) or 2. Registered by the axis layer before any
// thread runs; without a registration the axis is left as it is.
using AntriebKonfiguriertFunktion = void (*)(int achse, int32_t typ, uint8_t nachPowerOn);
void AntriebKonfiguriertRegistrieren(AntriebKonfiguriertFunktion funktion);

// Asks every I/O node of the records 16..48 that is not initialised (node
// state other than 22) to initialise again; RFID units and unknown types are
// not asked. Returns 0.
int CanIoInitialisierungAnfordern();
