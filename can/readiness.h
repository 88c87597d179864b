// Readiness waits of the start sequence: after the nodes have been given their
// identification and initialisation requests, the operating-mode thread waits
// here until the drives and the I/O-type nodes have finished.
//
// Each wait sets the shared 10-ms countdown WarteZaehler10ms to 2000 (20 s)
// and goes on while it is 0 or more, polling with Sleep(1) between its
// passes, so the control cycle (in simulation: the Sleep itself) runs the
// node machines and the axis state machines meanwhile. A drive-parameter
// transfer that runs during the wait (after a drive exchange) reloads the
// countdown, so the wait lasts until the transfer has ended. After the
// time-out the last pass raises system error 321 once for every axis (value:
// axis number 1..16) or node (value: node id) that is still not ready; the
// wait then returns and the start sequence decides what follows.
#pragma once
#include <cstdint>

constexpr uint32_t BEREITSCHAFT_WARTEZEIT_10MS = 2000;  // 20 s
constexpr int32_t FEHLER_NICHT_ALLE_KNOTEN_BEREIT = 321;

// Waits until every configured axis with a drive type is in a settled state
// (property byte 14 of its lStatus), as the functions the axis layer
// registers tell; without them there is no axis to wait for.
void WarteBisAchsenBereit();
// The count of configured axes (records 0..n-1), and whether axis `achse`
// still works (has a drive type and is not settled).
using AchsAnzahlFunktion = int32_t (*)();
using AchseNichtBereitFunktion = bool (*)(int achse);
void AchsBereitschaftRegistrieren(AchsAnzahlFunktion anzahl, AchseNichtBereitFunktion nichtBereit);
// Waits until no node record 16..48 of an I/O-type node (types 1..7, 9..13)
// has bPruefeObSlaveDa, bStarteInitialisierung or bInitialisierungLaeuft set.
void WarteBisCanIoModuleBereit();

// True for the node types the node wait waits for.
bool IstIoWarteTyp(int32_t typ);
