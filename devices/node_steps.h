// Steps that the machines of the CAN I/O modules, the safety relay, the
// process controller and the RFID units share (devices/ only).
//
// Every machine keeps its state in lAktionUndKommunikationStatus, the step
// within the state in lSDOSubStep and the state a request came from in
// lAktionUndKommunikationStatusGespeichert; state numbers are those of
// CANIO_ZustandsNamen.
#pragma once
#include <cstdint>

#include "can/node_record.h"

namespace canio {

// ---- state and step ------------------------------------------------------------------------

inline int32_t Zustand(const tMCSD& k) { return k.lAktionUndKommunikationStatus.load(); }
inline void ZustandSetzen(tMCSD& k, int32_t z) { k.lAktionUndKommunikationStatus = z; }
inline int32_t Schritt(const tMCSD& k) { return k.lSDOSubStep.load(); }
inline void SchrittSetzen(tMCSD& k, int32_t s) { k.lSDOSubStep = s; }

// State `neu` from its sub-step 0.
inline void Wechseln(tMCSD& k, int32_t neu) {
    SchrittSetzen(k, 0);
    ZustandSetzen(k, neu);
}

// State `neu` from its sub-step 0, remembering where the request came from.
inline void Beginnen(tMCSD& k, int32_t neu, int32_t gespeichert) {
    k.lAktionUndKommunikationStatusGespeichert = gespeichert;
    Wechseln(k, neu);
}

// The saved state takes over again.
inline void Zurueck(tMCSD& k) { Wechseln(k, k.lAktionUndKommunikationStatusGespeichert.load()); }

// Lowers the step timer; its value before.
inline int32_t Herunterzaehlen(tMCSD& k) {
    const int32_t vorher = k.lSchrittTimeout;
    k.lSchrittTimeout = vorher - 1;
    return vorher;
}

// Lowers the step timer; true when its value before was below 0.
inline bool WartezeitUm(tMCSD& k) { return Herunterzaehlen(k) < 0; }

// The end states of the I/O, relay and controller machines (25, 29, 31, 33, 36).
bool IstEndZustand(int32_t z);

// ---- requests ------------------------------------------------------------------------------
// z is the state the request is taken in; the machine returns to it.

// Identification requested: state 1 with the step timer 0; with auchPruefen
// also a presence check: state 2 from list position 0. True when one was taken.
bool IdentifikationAnnehmen(tMCSD& knoten, int32_t z, bool auchPruefen);
// Initialisation requested: the request becomes the running initialisation,
// which starts in state `neu`. True when taken.
bool InitialisierungAnnehmen(tMCSD& knoten, int32_t z, int32_t neu);
// The requests of an end state: a presence check goes through state 0 to the
// check in the next call; an initialisation resets the node first (state 4).
void EndZustandAnnehmen(tMCSD& knoten, int32_t z);
// The start-up requests as the I/O, controller and RFID machines take them:
// in state 0 identification or presence check, in state 3 those or the
// initialisation (from `initialisierung`), in the running state `laufend`
// identification or initialisation, in an end state (`istEnde`) as
// EndZustandAnnehmen. True when the node is in `laufend` and none of these is
// pending: the requests of the running state may be taken.
bool StartAnforderungenAnnehmen(tMCSD& knoten, int32_t laufend, int32_t initialisierung, bool (*istEnde)(int32_t));

// ---- SDO exchanges -------------------------------------------------------------------------

// An SDO read of index:sub (time-out 1000 calls); true when queued.
bool SdoLesen(tMCSD& knoten, uint16_t index, uint8_t sub);
// One wait for the answer to a request of a node in service: true on
// success; a time-out leads to state 28, an abort to state 30.
bool SdoAntwort(tMCSD& knoten);
// The state of a failed SDO wait (SDO_ZEITUEBERSCHREITUNG: 28, SDO_ABBRUCH: 30).
void SdoFehlerZustand(tMCSD& knoten, int ergebnis);

// ---- start-up steps -------------------------------------------------------------------------

// Identification (state 1): device type and name, and with herstellerLesen the
// vendor id 0x1018:1 after the name; one step per call.
void Identifizieren(tMCSD& knoten, bool herstellerLesen);
// Presence check (state 2): device type read; a node that `erkannt` accepts
// leads to state 3, another to state 0; no answer back to the saved state.
void AnwesenheitPruefen(tMCSD& knoten, bool (*erkannt)(const tMCSD&));
// The presence check's test of the bus couplers and the controller: profile 401.
bool IstIoProfil(const tMCSD& knoten);
// State 5: the wait of the step timer after the reset, then up to ten reads
// of the device type. An answer leads to state 6; ten failed reads (an abort
// counts as one) lead to `fehlerZustand`.
void NachResetPruefen(tMCSD& knoten, int32_t fehlerZustand);
// One step of the node's job list; true when it is done. An abort leads to
// state 30; a time-out to state 28 with zeitFehler, else the entry is sent again.
bool ListeSenden(tMCSD& knoten, bool zeitFehler);

// ---- errors ---------------------------------------------------------------------------------

// Clears the presence-check and initialisation requests and the running
// initialisation (a start-up that ends in an error).
void AnforderungenLoeschen(tMCSD& knoten);
// Raises error `nummer` as the node's (lFehlerKnoten) with its CAN-ID and
// the object of its last SDO request (index, sub-index).
void FehlerMitObjekt(tMCSD& knoten, int32_t nummer);
// Error states 28 and 30: raise 301 or the abort's error and go to 29 or 31.
void SdoZeitFehler(tMCSD& knoten);
void SdoKommunikationsFehler(tMCSD& knoten);

}  // namespace canio
