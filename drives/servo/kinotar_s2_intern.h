// kinoTAR S2 module, private to its source files: the constants and helpers
// that the node-state files share, and the state bodies that the dispatch in
// kinotar_s2.cpp calls. Each state body runs one step of its node state
// (the node record, the axis record).
#pragma once
#include <atomic>
#include <cstdint>

#include "core/errors.h"
#include "drives/cia402/module_fields.h"
#include "drives/servo/kinotar_s2.h"
#include "drives/servo/kinotar_s2_parameter.h"

struct tMCSD;
struct AchsData;

namespace kinotars2 {

constexpr uint8_t SDO_SCHREIBEN = 0x23;
constexpr int32_t SDO_ZEIT = 1000;
constexpr uint8_t MODUS_PP = 1;
constexpr uint8_t MODUS_HOMING = 6;
constexpr uint16_t COMMOBJ_AUSWAHL = 0x2200;
constexpr uint16_t COMMOBJ_LESEN = 0x2204;
enum Aufsicht : unsigned { MIT_ENDSCHALTER = 1, MIT_EINSCHALTSPERRE = 2, MIT_RICHTUNGSSPERRE = 4 };
constexpr uint32_t COMMOBJ_GEBER_SPEICHERN = 490;
constexpr int32_t ANTW_IPO_LAEUFT = 81;

// ---- the SDO and PDO handshakes and the motion supervision (kinotar_s2.cpp) ----
using antrieb::Sub;
using antrieb::SubSetzen;
using antrieb::Zustand;
void Nach(tMCSD& k, int32_t zustand);
void Sichern(tMCSD& k);
// The node waits in an error state that its bus configuration led to: it is
// not configured (not operational), so it must not be called initialised.
bool WartetNachKonfigurationsfehler(const tMCSD& k);
void SichernSub(tMCSD& k);
void Einschieben(tMCSD& k, int32_t zustand);
int32_t KnotenNr(const tMCSD& k);
void Zurueck(tMCSD& k);
bool Lesen(tMCSD& k, uint16_t index, uint8_t sub);
bool Schreiben(tMCSD& k, uint16_t index, uint8_t sub, uint32_t wert, uint8_t groesse);
bool ListenEintragSchreiben(tMCSD& k, const tSDOListenEintrag& e);
uint32_t Antwort(const tMCSD& k);
bool TimerAbgelaufen(tMCSD& k);
// The node of an error and its axis, written by the raise under its lock.
tFehlerOrt KnotenFehlerOrt(const tMCSD& k);
void TimeoutWiederholung(tMCSD& k, int32_t sub);
bool WarteOderWiederhole(tMCSD& k, int32_t beiAbbruch, int32_t nochmal);
bool EigeneListeSenden(tMCSD& k, bool zweiRuheaufrufe);
// The node's own list (atSDOListe) with `anzahl` entries, from its start.
void ListeStarten(tMCSD& k, int32_t anzahl);
// Entry `i` of the node's own list; `i` moves on by one.
void Eintrag(tMCSD& k, int& i, uint16_t index, uint8_t sub, uint32_t wert, uint8_t groesse);
int32_t FloatWert(float f);
uint32_t U(int32_t w);
void Ueberwachen(tMCSD& k, AchsData& a, unsigned art);
void KommunikationTimeout(tMCSD& k);
bool WiederholungUebrig(tMCSD& k);
void WiederholenOderTimeout(tMCSD& k, int32_t sub);
bool Rpdo(AchsData& a, uint16_t cw, uint8_t modus = MODUS_PP);
bool RpdoWarten(tMCSD& k, AchsData& a, uint16_t cw, int32_t sub, int32_t zeit, uint8_t modus = MODUS_PP);
bool WarteOk(tMCSD& k, int* ergebnis = nullptr);
bool Auswahl(tMCSD& k, uint32_t id);
bool CommObjSchreiben(tMCSD& k, uint32_t wert);

// ---- identification and bus configuration (kinotar_s2_config.cpp) ----
void Identifizieren(tMCSD& k, AchsData& a);
void Pruefen(tMCSD& k, AchsData& a);
void PreOperational(tMCSD& k, AchsData& a);
void PausePreOperational(tMCSD& k);
void PdosDeaktivieren(tMCSD& k, AchsData& a);
void PdoMappingSenden(tMCSD& k);
void PdosAktivieren(tMCSD& k);
void StartNode(tMCSD& k, AchsData& a);
void PruefeOperational(tMCSD& k, AchsData& a);
void AntriebsstatusSetzen(AchsData& a, uint32_t wert);
void Konfiguriert(tMCSD& k, AchsData& a);

// ---- enable, moves and stops (kinotar_s2_enable_moves.cpp) ----
void FreigabeAbbruch(tMCSD& k, AchsData& a, int32_t zustand);
bool AbgeschaltetOderBereit(uint16_t sw);
void FehlerResetAbwarten(tMCSD& k, AchsData& a, uint16_t sw, int32_t weiter);
bool BetriebFreigeben(tMCSD& k, AchsData& a, uint16_t sw, int32_t weiter);
void Freigabe(tMCSD& k, AchsData& a);
void Eingeschaltet(tMCSD& k, AchsData& a);
void Abschalten(tMCSD& k, AchsData& a);
void BewegungStarten(tMCSD& k, AchsData& a);
void Bewegung(tMCSD& k, AchsData& a);
void NeueGeschwindigkeitImLauf(tMCSD& k, AchsData& a);
void PositionErreicht(tMCSD& k, AchsData& a);
void Stoppen(tMCSD& k, AchsData& a);
void Schnellhalt(tMCSD& k, AchsData& a);
void G123Stopp(tMCSD& k, AchsData& a);
void EndschalterFehler(tMCSD& k, AchsData& a, int32_t fehler, uint16_t code);
void LimitHalt(tMCSD& k, AchsData& a);
void NeueGeschwindigkeit(tMCSD& k, AchsData& a);
void DigitaleAusgaenge(tMCSD& k, AchsData& a);

// ---- homing (kinotar_s2_homing.cpp) ----
void ReferenzCommObj(tMCSD& k, AchsData& a);
void ReferenzListe(tMCSD& k);
void Referenzfahrt(tMCSD& k, AchsData& a);
bool GeberSpeichernNochmal(tMCSD& k, int32_t sub);
void ReferenzAbsolut(tMCSD& k, AchsData& a);
void ReferenzStopp(tMCSD& k, AchsData& a);

// ---- axis values and program access (kinotar_s2_axis_values.cpp) ----
void AchswerteSenden(tMCSD& k);
void Messposition(tMCSD& k, AchsData& a);
void ProgrammSchreiben(tMCSD& k, AchsData& a);
void ProgrammLesen(tMCSD& k, AchsData& a);

// ---- faults and recovery (kinotar_s2_faults.cpp) ----
void AntriebsfehlerWarten(tMCSD& k, AchsData& a, uint16_t code);
void PruefBytesLoeschen(AchsData& a);
void Melden(tMCSD& k, AchsData& a);
void Leistungsteilfehler(tMCSD& k, AchsData& a);
void ResetLeistungsteil(tMCSD& k, AchsData& a);

// ---- drive parameter transfer (kinotar_s2_parameter.cpp) ----
int AchsNr(const AchsData& a);
bool Verzoegerung(tMCSD& k);
// The start of a transfer (51), a single read (52) or a name read (92, 93):
// the count of calls whose request found no free transmit object starts anew.
void ParameterAuftragBeginnen(tMCSD& k);
void ParameterUebertragen(tMCSD& k, AchsData& a);
void ParameterHolen(tMCSD& k, AchsData& a);
void NameLesen(tMCSD& k, AchsData& a);

// ---- service access (kinotar_s2_service.cpp) ----
void StromwertSenden(tMCSD& k, AchsData& a);
void PcSdo(tMCSD& k);

// ---- synchronisation, interpolation and gantry (kinotar_s2_sync.cpp) ----
void SynchronlageLesen(tMCSD& k, AchsData& a);
void Synchronisation(tMCSD& k, AchsData& a);
void Ipo(tMCSD& k, AchsData& a);
void GantryEin(tMCSD& k, AchsData& a);
void GantryFehler(tMCSD& k, AchsData& a);
void GantryKorrektur(tMCSD& k, AchsData& a);

}  // namespace kinotars2
