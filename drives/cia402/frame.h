// Common frame of the drive modules: what every drive module of the CiA-402
// family (and the servo modules that reuse it) shares.
//
// A module is a state machine over node record i and axis record i, called
// once per 1-ms control cycle; it keeps nothing of its own between calls.
// Waits count calls in the node record's step timer (lSchrittTimeout) in one
// of two forms:
//   - answer wait: the sending sub-step sets the timer to N; the waiting
//     sub-step tests "timer < 1" (time-out) before it decrements, so N calls
//     are allowed (AntriebAntwortZeitAbgelaufen);
//   - delay: the timer is set to N and each call decrements it; the step goes
//     on in the call in which the value before decrementing is below 0, i.e.
//     after N + 1 calls (AntriebVerzoegerungAbgelaufen).
// SDO exchanges run as even (send) / odd (wait) sub-steps through the SDO
// client of can/sdo.h. The helpers below also hold the steps of a
// controlword or command handshake (send and wait, the answer wait ending in
// a state), the identification and check sub-sequences, the job-list step
// and single transfers with their result, the node start, the failure of the
// enable handshake and the endings of the working states, the error reports
// of the SDO and supervision states, the drive-fault report, the SYNC-answer
// supervision, the receive parsers' shared parts and the RPDO sender. The
// intake of the axis layer's requests is in intake.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "can/receive.h"

struct tMCSD;
struct AchsData;

// ---- axis states a drive module answers with (lStatus) --------------------------------
enum : int32_t {
    ANTW_ACHSE_VORHANDEN = 4,
    ANTW_INITIALISIERT = 6,
    ANTW_EINGESCHALTET = 11,
    ANTW_LAEUFT = 18,
    ANTW_ZIEL_ERREICHT = 19,
    ANTW_GESTOPPT = 22,
    ANTW_REFERENZFAHRT_LAEUFT = 31,
    ANTW_REFERENZFAHRT_BEENDET = 33,
    ANTW_REFERENZFAHRT_GESTOPPT = 36,
    ANTW_DISABLED = 39,
    ANTW_STOERUNG = 47,
    ANTW_MESSMODE_AKTIVIERT = 61,
    ANTW_MESSMODE_DEAKTIVIERT = 65,
    ANTW_RESET_LEISTUNGSTEIL_OK = 78,
};

// ---- system errors raised by the frame -----------------------------------------------
constexpr int32_t FEHLER_ACHSTYP_FALSCH = 109;
constexpr int32_t FEHLER_SDO_TIMEOUT = 301;
constexpr int32_t FEHLER_SYNC_TIMEOUT = 305;
constexpr int32_t FEHLER_KOMMUNIKATION_TIMEOUT = 310;

// CiA-402 profile number and the servo-drive type byte of object 0x1000.
constexpr uint16_t PROFIL_CIA402 = 402;
constexpr uint8_t PROFIL_TYP_SERVO = 2;

constexpr int32_t ANTRIEB_SDO_ZEITLIMIT = 1000;

// ---- step timer ------------------------------------------------------------------------
// Answer-wait test of the waiting sub-step: true at the time-out; otherwise
// the caller tests its condition and calls AntriebAntwortZeitZaehlen when it
// is not met.
bool AntriebAntwortZeitAbgelaufen(const tMCSD& knoten);
void AntriebAntwortZeitZaehlen(tMCSD& knoten);
// Delay form: decrements the timer; true once the value before decrementing
// was below 0.
bool AntriebVerzoegerungAbgelaufen(tMCSD& knoten);
void AntriebTimerSetzen(tMCSD& knoten, int32_t wert);
// Answer wait in one call: true at the time-out, otherwise the timer is
// counted down (for a waiting sub-step that has tested its condition first).
bool AntriebAntwortZeitUm(tMCSD& knoten);

// ---- steps of a handshake -------------------------------------------------------------
// A command or controlword the family sends (`gesendet`: it was queued): the
// step timer is set to `zeit` and the node goes on in sub-step `weiter`.
// Returns `gesendet`.
bool AntriebGesendet(tMCSD& knoten, bool gesendet, int32_t zeit, int32_t weiter);
// Answer wait of a waiting sub-step whose time-out ends in a state: at the
// time-out the node goes to `zeitZustand` and the result is false; otherwise
// the timer is counted down and the result is true (the caller then tests
// its condition).
bool AntriebAntwortAbwarten(tMCSD& knoten, int32_t zeitZustand);
// The wait for a fault reset (controlword 0x86 sent): the statusword showing
// switch-on disabled without a fault (0x0240 under 0x024F) goes on in
// sub-step `quittiert`, the end of the answer wait in `nichtQuittiert`.
void AntriebFehlerQuittungWarten(tMCSD& knoten, const AchsData& achse, int32_t quittiert, int32_t nichtQuittiert);

// ---- node states -----------------------------------------------------------------------
// New node state with sub-step 0.
void AntriebZustand(tMCSD& knoten, int32_t zustand);
// The same, saving the current state first.
void AntriebZustandMitSicherung(tMCSD& knoten, int32_t zustand);
int32_t AntriebZustandHolen(const tMCSD& knoten);
int32_t AntriebSubStep(const tMCSD& knoten);
void AntriebSubStepSetzen(tMCSD& knoten, int32_t schritt);
// The row of node state `zustand` in a module's table of state names; null
// for a state beyond the table.
template <size_t ANZAHL, size_t LAENGE>
const char* AntriebZustandsName(const char (&namen)[ANZAHL][LAENGE], int32_t zustand) {
    return zustand >= 0 && static_cast<size_t>(zustand) < ANZAHL ? namen[zustand] : nullptr;
}

// ---- the work of a call -------------------------------------------------------------------------
// Runs the family's working step `ausfuehren`. A drive fault (bKVLFehler)
// seen before the step in one of the motion states `fahrzustaende` sends
// the node to `fehlerZustand` after it, unless the step has set a state of
// its own (a time-out or a completion takes the place of the fault state).
void AntriebAusfuehrenMitFahrfehler(tMCSD& knoten, AchsData& achse, void (*ausfuehren)(tMCSD&, AchsData&),
                                    const int32_t* fahrzustaende, int anzahl, int32_t fehlerZustand);

// ---- enable handshake ---------------------------------------------------------------------------
// The enable fails: the request byte cleared, the node goes to `fehlerZustand`.
void AntriebFreigabeAbbrechen(tMCSD& knoten, AchsData& achse, int32_t fehlerZustand);
// A count of the handshake ran out before its condition: with the voltage
// present (statusword bit 4) the enable fails, otherwise the handshake starts
// again at sub-step `neustart`.
void AntriebFreigabeNeu(tMCSD& knoten, AchsData& achse, int32_t fehlerZustand, int32_t neustart);

// ---- CiA 402 device control -------------------------------------------------------------------
// A family's controlword sender: true when the frame was queued.
using tAntriebControlword = bool (*)(tMCSD& knoten, AchsData& achse, uint16_t controlword);
// The enable handshake of the CiA 402 families after its fault-reset test
// (sub-steps 0 and 1 are the family's): 2 the fault reset was not
// acknowledged: controlword 6, the enable fails; 3 controlword 6; 4/5
// controlword 6 and a delay of 100 until ready to switch on (0x21 under
// 0x6F); 6/7 controlword 7 and a delay of 100 until switched on (0x23 under
// 0x2B), then controlword 0x0F; 8 a delay of 500 until operation enabled
// (0x27 under 0x6F); 9 a delay of 10, then AntriebFreigabeFertig with
// `eingeschaltet`. A drive fault during a wait ends the enable in
// `fehlerZustand`; a delay that runs out first is AntriebFreigabeNeu (again
// from sub-step 0). Any other sub-step goes back to 0.
void AntriebFreigabeCia402(tMCSD& knoten, AchsData& achse, tAntriebControlword cw, int32_t fehlerZustand,
                           int32_t eingeschaltet);
// The move in profile position mode (the controlwords go with mode 1):
// 0 with the mode display at 1 the target and speed (`fahrauftrag`, RPDO2)
// go out and the move goes on in 3; otherwise controlword 7 and 1 an answer
// wait of `modusZeit` for mode display 1 (time-out: `zeitZustand`); 2 the
// target and speed, then 5 when operation is enabled (0x27 under 0x2F),
// else 3 controlword 0x0F and 4 the wait for operation enabled, a delay of
// the drive's own wait between switched on and operation enabled
// (`antriebsWartezeit`, calls) + 500: a drive fault, or the delay's end with
// the voltage-enabled bit set, goes to `fehlerZustand`, the delay's end
// without it back to 2 (a family without a wait of its own passes 0); 5
// controlword 0x3F (new set-point), 6 an answer wait of 100 for the
// acknowledge (0x1027): lStatus 18; at its end controlword 0x0F and the
// set-point again from 2 (counted in lAnzahlWiederholungen); 7 target reached
// (0x427): the node goes to `positionErreicht`; a new speed
// (bKVLNeueGeschwindigkeit, taken) sends 8 the target and speed, 9
// controlword 0x2F, 10 waits for the acknowledge bit clear, 11 controlword
// 0x3F, 12 waits for the acknowledge, back to 7. Any other sub-step: 0.
void AntriebFahrtCia402(tMCSD& knoten, AchsData& achse, tAntriebControlword cw,
                        bool (*fahrauftrag)(const AchsData& achse), int32_t modusZeit, int32_t positionErreicht,
                        int32_t zeitZustand, int32_t fehlerZustand, int32_t antriebsWartezeit = 0);
// The power-stage reset of the CiA 402 families: controlword `erster`,
// controlword 6, a delay of 50, controlword 0x86, up to 1000 calls until the
// fault bit is clear (the step goes on at the end of the count in any case),
// controlword 6 twice; then AntriebResetFertig with `initialisiert`.
void AntriebResetCia402(tMCSD& knoten, AchsData& achse, tAntriebControlword cw, uint16_t erster,
                        int32_t initialisiert);

// ---- endings of working states ----------------------------------------------------------------
// Initialisation done: the node goes to `initialisiert` with lStatus 6.
void AntriebInitialisiertFertig(tMCSD& knoten, AchsData& achse, int32_t initialisiert);
// Power-stage reset done: lStatus 78, the node goes to `initialisiert`.
void AntriebResetFertig(tMCSD& knoten, AchsData& achse, int32_t initialisiert);
// Enable done: the node goes to `eingeschaltet`; lStatus 65 after an enable
// request of 2 (measuring mode off), otherwise 11; the request byte cleared.
void AntriebFreigabeFertig(tMCSD& knoten, AchsData& achse, int32_t eingeschaltet);
// Disable done: lStatus 39 for a request of 1, 61 for 2 (measuring mode
// on); the request byte cleared, the node goes to `initialisiert`.
void AntriebAbschaltenFertig(tMCSD& knoten, AchsData& achse, int32_t initialisiert);
// A job list of new values is done: the node returns to its saved state and
// sub-step.
void AntriebZurueckNachListe(tMCSD& knoten);
// The axis speed lGeschwindigkeit (increments per second) in revolutions per
// minute into lKVLAktuellFrequenz, saturated; without encoder increments the
// previous value stays.
void AntriebDrehzahlSetzen(AchsData& achse);
// Target reached: 22 for a stop request (taken), otherwise 19.
void AntriebZielErreichtMelden(AchsData& achse);
// After the target: a stop request still pending (taken) answers 22; the
// node goes to `eingeschaltet`.
void AntriebNachZielEingeschaltet(tMCSD& knoten, AchsData& achse, int32_t eingeschaltet);

// ---- SDO helpers -----------------------------------------------------------------------
// Queues an upload request of index:sub (time-out 1000). 0 queued, 1 not.
int AntriebSdoLesenSenden(tMCSD& knoten, uint16_t index, uint8_t sub);
// The value bytes 4..7 of the last answer (little-endian).
uint32_t AntriebSdoAntwortWert(const tMCSD& knoten);

// Results of a single transfer.
enum : int {
    ANTRIEB_SDO_LAEUFT = 0,
    ANTRIEB_SDO_ANTWORT = 1,
    ANTRIEB_SDO_ABBRUCH = 2,
    ANTRIEB_SDO_ZEIT = 3,
};
// One transfer over two sub-steps: in sub-step `sende` the request is
// loaded (time-out 1000) and queued (command 0x23 as a download of
// `groesse` bytes, any other command as an upload), then the step moves to
// `warte`; in any other sub-step the answer is awaited.
int AntriebSdoEinzeln(tMCSD& knoten, uint8_t kommando, uint16_t index, uint8_t sub, uint32_t wert, uint8_t groesse,
                      int32_t sende, int32_t warte);
// An upload of index:sub as AntriebSdoLesenSenden loads it.
int AntriebSdoLesen(tMCSD& knoten, uint16_t index, uint8_t sub, int32_t sende, int32_t warte);
// The result `ergebnis` of a single transfer: true with the answer; an abort
// sends the node to `abbruchZustand`, a time-out to `zeitZustand`; false
// while the transfer runs.
bool AntriebSdoFertig(tMCSD& knoten, int ergebnis, int32_t abbruchZustand, int32_t zeitZustand);

// A time-out of a job-list entry sends the entry again (counted in
// lAnzahlWiederholenDaSdoPdoTimeout) instead of leaving the list.
constexpr int32_t ANTRIEB_LISTE_WIEDERHOLEN = -1;
// One step of the node's job list; true when the list is done. An abort
// leads to `abbruchZustand`, a time-out to `zeitZustand` (or the repeat).
// `pause`: one call passes after each confirmed entry (sub-step 2).
bool AntriebListeSchritt(tMCSD& knoten, int32_t abbruchZustand, int32_t zeitZustand = ANTRIEB_LISTE_WIEDERHOLEN,
                         bool pause = false);

// The list of the homing parameters: lStatus 31 whenever an entry is about
// to be sent, then one step of the list (AntriebListeSchritt, an abort to
// `abbruchZustand`). True when the list is done.
bool AntriebReferenzListeSchritt(tMCSD& knoten, AchsData& achse, int32_t abbruchZustand);

// A homing run in homing mode: true once the drive shows its homing error
// (statusword bit 13) risen during the run, i.e. the drive has given the run
// up. A bit 13 still standing from an earlier run does not count: the step
// timer, set to 0 when the run starts, notes that the bit has been seen clear
// (or the drive outside homing mode).
bool AntriebReferenzfehlerGestiegen(tMCSD& knoten, uint16_t statuswort, bool homingModus);

// Results of the identification and check sub-sequences.
enum : int {
    ANTRIEB_SEQUENZ_LAEUFT = 0,
    ANTRIEB_SEQUENZ_FERTIG = 1,
};
// Identification (node state entered by the identify request) in sub-steps:
// 0/1 0x1000; 2/3 the initiate of 0x1008 (an expedited answer is the whole
// name; a time-out leaves the name empty and goes on to the vendor; an abort
// ends); 4/5 the segments of the name (at most 59 characters; a time-out or
// an abort empties the name and ends without the vendor); 16/17 0x1018:1.
// At the end the node returns to its saved state and the identify byte is
// cleared.
int AntriebIdentifizieren(tMCSD& knoten, AchsData& achse);
// Check: 0x1000 of profile 402 type 2 -> state `erkannt` with lStatus 4 and
// the check byte cleared; another profile -> state 0, byte kept; no answer ->
// the saved state, byte kept.
int AntriebPruefen(tMCSD& knoten, AchsData& achse, int32_t erkannt);
// The same check with the family's own object and test: `passt` takes the
// answer into the node record and tells whether the drive is one of the
// family (-> `erkannt`, lStatus 4, check byte cleared; otherwise state 0).
using tAntriebPruefung = bool (*)(tMCSD& knoten);
int AntriebPruefenMit(tMCSD& knoten, AchsData& achse, uint16_t index, uint8_t sub, int32_t erkannt,
                      tAntriebPruefung passt);
// Profile number, type and extra byte of a 0x1000 answer into the node record.
void AntriebProfilSpeichern(tMCSD& knoten);

// ---- start of the node ---------------------------------------------------------------------
// NMT enter pre-operational (start node): once queued the node waits in
// `warteZustand` with the delay `zeit`.
void AntriebPreoperationalSenden(tMCSD& knoten, int32_t warteZustand, int32_t zeit);
void AntriebStartNodeSenden(tMCSD& knoten, int32_t warteZustand, int32_t zeit);
// The family's initialisation list: `lade` sets it, `vonZustand` is saved
// and the list runs in `listenZustand`.
void AntriebInitListeBeginnen(tMCSD& knoten, int32_t (*lade)(tMCSD& knoten), int32_t vonZustand,
                              int32_t listenZustand);

// ---- error reports (each ends with lStatus 47) ------------------------------------------
// The reports of 301, 310, 305 and 109 name the node in lFehlerKnoten and,
// with `mitAchse`, its axis index (node id - 1) in lFehlerAchse.
// 301 with (node id, SDO index, sub-index).
void AntriebMeldeSdoTimeout(tMCSD& knoten, AchsData& achse, bool mitAchse = true);
// The abort of the last answer through the general abort mapping (with
// `antriebsTabelle` through the drive-parameter table); the check and
// initialise bytes are cleared.
void AntriebMeldeSdoAbbruch(tMCSD& knoten, AchsData& achse, bool antriebsTabelle = false);
// 310 with (node id, index, sub-index); check and initialise bytes cleared.
void AntriebMeldeKommunikationTimeout(tMCSD& knoten, AchsData& achse, bool mitAchse = true);
// 305 with the node id.
void AntriebMeldeSyncTimeout(tMCSD& knoten, AchsData& achse, bool mitAchse = true);
// Drive fault with the drive's code: cErrorcode := code; while
// bAntriebsfehlerInAchse is set only lKVLFehlerNummer and a history entry,
// otherwise the system error `fehlernummer` formatted with the code.
void AntriebMeldeAntriebsfehler(tMCSD& knoten, AchsData& achse, int32_t fehlernummer, uint16_t code);
// Identity mismatch: 109 with the node id (no lStatus).
void AntriebMeldeFalscherTyp(tMCSD& knoten, bool mitAchse = true);
// The identity test at the start of the initialisation: a drive of the family
// (`passt`) gets NMT enter pre-operational (AntriebPreoperationalSenden with
// `warteZustand` and `zeit`); another is reported (AntriebMeldeFalscherTyp)
// and the node returns to state 0.
void AntriebPreoperationalWennPasst(tMCSD& knoten, bool passt, int32_t warteZustand, int32_t zeit,
                                    bool mitAchse = true);
// Whether the device name of the identification is one of `namen`.
bool AntriebNamePasst(const tMCSD& knoten, const char* const* namen, int anzahl);

// The drive's newest fault code from 0x1003:1: sub-step 1 waits for the
// answer, any other sub-step sends the request (step timer: the SDO time
// limit). True once the answer is there, `code` its low word (0 when the
// read failed).
bool AntriebFehlerCodeHolen(tMCSD& knoten, uint16_t& code);
// A drive fault reported (AntriebMeldeAntriebsfehler); the node waits in
// `fehlerZustand` with `gesichert` as its saved state.
void AntriebMeldeAntriebsfehlerUndWarte(tMCSD& knoten, AchsData& achse, int32_t fehlernummer, uint16_t code,
                                        int32_t fehlerZustand, int32_t gesichert);
// The fault read-out state of a family that reads 0x1003:1: the code
// (AntriebFehlerCodeHolen) reported as `fehlernummer`, the node waiting in
// `fehlerZustand` with `gesichert` saved (AntriebMeldeAntriebsfehlerUndWarte).
void AntriebFehlerCodeMelden(tMCSD& knoten, AchsData& achse, int32_t fehlernummer, int32_t fehlerZustand,
                             int32_t gesichert);

// The report states of a family: each "detected" state reports once and the
// node then waits in the state beside it. A state below 0: the family
// reports it elsewhere or not at all.
struct tAntriebMeldungen {
    int32_t sdoTimeoutErkannt, sdoTimeout;          // 301
    int32_t sdoFehlerErkannt, sdoFehler;            // the abort
    int32_t initSdoFehlerErkannt, initSdoFehler;    // the abort during the initialisation
    int32_t kommTimeoutErkannt, kommTimeout;        // 310
    int32_t syncTimeoutErkannt, syncTimeout;        // 305
    // The family's reports of 301, 310 and 305 leave lFehlerAchse as it is.
    bool ohneAchse = false;
};
// True when the node was in one of the detected states (reported, next state set).
bool AntriebMelden(tMCSD& knoten, AchsData& achse, const tAntriebMeldungen& m);

// ---- SYNC-answer supervision (once per second) --------------------------------------------
// Counts one second without position PDO; at `grenze`, with lStatus above 4
// and the node state not among `ausnahmen`, the node goes to `zielZustand`
// (saving its state) and bKVLSyncTimeout is set.
void AntriebPruefeSyncAntwort(tMCSD& knoten, AchsData& achse, int8_t grenze, const int32_t* ausnahmen,
                              int anzahlAusnahmen, int32_t zielZustand);
// The same for the axis of route index `achse` (nothing when out of range); 0.
int32_t AntriebPruefeSyncAntwortVonIndex(tMCSD& knoten, int achse, int8_t grenze, const int32_t* ausnahmen,
                                         int anzahlAusnahmen, int32_t zielZustand);

// ---- receive parsers --------------------------------------------------------------------
// The axis record of a route index; null when out of range.
AchsData* AntriebAchseVonIndex(uint32_t achse);
// EMCY: code, error register, first manufacturer byte, received flag.
void AntriebEmcyEmpfangen(AchsData& achse, const tCanEmpfangsTelegramm& telegramm);
// The same for route index `achse`; nothing without an axis or a frame.
void AntriebEmcyVonIndex(uint32_t achse, const tCanEmpfangsTelegramm* telegramm);
// Position PDO: the four bytes from `erstesByte` (little-endian) as actual
// position; clears the SYNC counter.
void AntriebPositionEmpfangen(AchsData& achse, const tCanEmpfangsTelegramm& telegramm, int erstesByte = 0);
// The same for route index `achse`; nothing without an axis or a frame.
void AntriebPositionVonIndex(uint32_t achse, const tCanEmpfangsTelegramm* telegramm);

// The axis's input word in the process image (word 256 + 4 x route index;
// nothing beyond the image): the whole word, or only its low byte with the
// high byte kept.
void AntriebEingangswortSetzen(uint32_t achse, uint16_t wert);
void AntriebEingangsbyteSetzen(uint32_t achse, uint8_t wert);

// ---- RPDO sender ---------------------------------------------------------------------------
// One frame on COB-ID `basis` + node id of node record `knotenIndex` (0..15),
// keyed by the node's arbitration bytes. 0 queued, 1 no transmit object free
// (an index out of range: 1). With `schluesselMerken` a fresh object
// remembers the node's key, so that the node's next frame waits for it and
// the node's frames leave in order; without it (the EPOS senders) the next
// frame takes any free object while this one is still pending.
int AntriebRpdoSenden(uint32_t knotenIndex, uint16_t basis, const uint8_t* daten, uint8_t laenge,
                      bool schluesselMerken = true);
// A frame of two 32-bit values, each little-endian (8 bytes), on COB-ID
// `basis` + node id as AntriebRpdoSenden sends it; 1 for a negative index.
int AntriebRpdoZweiWorteSenden(int32_t knotenIndex, uint16_t basis, int32_t erstes, int32_t zweites,
                               bool schluesselMerken = true);
