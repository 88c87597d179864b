// State machines of the servo and linear-motor drive modules and the virtual
// axis. One step per call, never waiting; called by the node cycle and by the
// per-axis drive step AchsenBearbeiteAntriebe with node record i and axis
// record i; they consume the axis command bytes and answer in lStatus.
#pragma once
#include <cstdint>

struct tMCSD;
struct AchsData;

void LinMotE1100_Zustandsmaschine(tMCSD& knoten, AchsData& achse);  // type 11
void LinMotB1100_Zustandsmaschine(tMCSD& knoten, AchsData& achse);  // type 23
void kinoTARS2_Zustandsmaschine(tMCSD& knoten, AchsData& achse);    // types 17-21, 24, 25, 27-29, 33
void VIRTUELL_Zustandsmaschine(tMCSD& knoten, AchsData& achse);     // type 15

// Reads the parameter text of the axis's motor variant into its CommObj list
// and, when that succeeds, sets the node's bUebertrageAntriebsparameter, which
// the kinoTAR S2 module clears once the parameters are in the drive.
// Returns 0, or the error raised (155, 156, 157).
int32_t kinoTARS2_LeseMotypAnparaDatei(int achse);

// Builds the axis's CommObj list inside its AchsDatenblock for the node's
// parameter-set version and keeps the axis's drive settings with the
// configuration (re-initialisation, once per kinoTAR S2 axis). 0 built, 1 the
// firmware version is unknown (error 308).
int32_t kinoTARS2_LadeCommObjListe(AchsData& achse);

// Answer supervisions, called once per second by the node supervision with
// (node record, axis index); each counts the calls since the drive's last
// position PDO and, after three, puts the node into its SYNC time-out state.
// Return 0.
int32_t LinMotE1100_PruefeSyncAntwort(tMCSD& knoten, int achse);
int32_t LinMotB1100_PruefeSyncAntwort(tMCSD& knoten, int achse);
int32_t kinoTARS2_PruefeSyncAntwort(tMCSD& knoten, int achse);
