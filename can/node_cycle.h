// The node cycle: one step of each node's module per control cycle.
//
// The control cycle calls the drive pass and then the I/O pass (in the
// operating states that run the axis layer's drive step instead, only the I/O
// pass). Neither keeps state of its own; the modules count their waits in the
// node records and resume on the next call.
//
// Drive pass, node records 0..15 with axis record i beside node record i:
// type 0 and types from 100 on are skipped, 99 runs the identification with the
// node record alone, any other type runs its drive module (the same choice as
// the axis layer's drive step, AntriebsModulFuerTyp); a type without a module
// is skipped. A drive step is skipped in a cycle in which another thread holds
// the axis for a state-machine pass.
//
// I/O pass, node records 16..48: 1..6, 9, 11, 13 the I/O module machine, 7 the
// KSvario machine, 10 the safety relay, 12 the RFID unit, 99 the
// identification; any other type (8 included) nothing. Then the object-server
// contexts 0..3 whose state is not idle, in this order.
#pragma once
#include <cstdint>

struct tMCSD;

// Both return 0.
int CanZyklusAntriebsknoten();
int CanZyklusIoKnoten();

// The type code that asks for the identification of a record.
constexpr int32_t KNOTEN_TYP_IDENTIFIZIEREN = 99;

// A device module step (I/O pass): the node record alone.
using GeraeteModul = void (*)(tMCSD& knoten);
// The module the I/O pass runs for a node type; null for none.
GeraeteModul GeraeteModulFuerTyp(int32_t typ);
// Puts `modul` in place of the device module of node type `typ` (1..98) for the
// I/O pass, or back to the built-in choice with null. For simulated and test
// devices; drive modules are registered with AntriebsModulRegistrieren
// (axes/axis_requests.h), which both drive passes use.
void GeraeteModulRegistrieren(int32_t typ, GeraeteModul modul);

// The object-server step the I/O pass runs for a busy context (0..3); null
// returns to CanServerBearbeiten. For tests.
using ServerSchritt = void (*)(int kontext);
void ServerSchrittRegistrieren(ServerSchritt schritt);
