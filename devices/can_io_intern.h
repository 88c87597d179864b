// Steps of the CAN I/O module machine that the safety relay and process
// controller machines share with it (devices/ only).
#pragma once
#include <cstdint>

struct tMCSD;

namespace canio {

// Identification (state 1): device type and name, and with herstellerLesen the
// vendor id 0x1018:1 after the name; one step per call.
void Identifizieren(tMCSD& knoten, bool herstellerLesen);
// Presence check (state 2): device type read, profile 401 leads to state 3.
void AnwesenheitPruefen(tMCSD& knoten);
// One step of the node's job list; true when it is done. An abort leads to
// state 30; a time-out to state 28 with zeitFehler, else the entry is sent again.
bool ListeSenden(tMCSD& knoten, bool zeitFehler);
// Error states 28 and 30: raise 301 or the abort's error and go to 29 or 31.
void SdoZeitFehler(tMCSD& knoten);
void SdoKommunikationsFehler(tMCSD& knoten);

}  // namespace canio
