// State machines of the CiA-402 drive modules. One step per call, never
// waiting; called by the node cycle and by the per-axis drive step
// AchsenBearbeiteAntriebe with node record i and axis record i. Each consumes
// and clears the axis command bytes it supports and answers by writing a
// result state into the axis record's lStatus.
#pragma once
#include <cstdint>

struct tMCSD;
struct AchsData;

void orbiDyn_Zustandsmaschine(tMCSD& knoten, AchsData& achse);     // type 16
void Skarnavel_Zustandsmaschine(tMCSD& knoten, AchsData& achse);   // type 12
void EPOS_Zustandsmaschine(tMCSD& knoten, AchsData& achse);        // type 22
void RQ3_Zustandsmaschine(tMCSD& knoten, AchsData& achse);         // types 30, 31
void vennaFLUX_Zustandsmaschine(tMCSD& knoten, AchsData& achse);   // type 32
void QJRT_Zustandsmaschine(tMCSD& knoten, AchsData& achse);        // type 34

// Digital outputs of an EPOS drive: the first output word of axis `achse`
// (0..15) on COB-ID 0x500 + node id, DLC 2, high byte first. 0 queued, 1 not
// queued (no transmit object); the output flush keeps its change flag on 1.
int EPOS_SendeDigitaleAusgaenge(uint32_t achse);

// Answer supervisions, called once per second by the node supervision with
// (node record, axis index); each counts the calls since the drive's last
// position PDO and, after too many, puts the node into its SYNC time-out
// state. QJRT_PruefeHeartbeat supervises the node's heartbeat (in the master's
// supervision table: QJRT_PruefePdoTimeout). Return 0.
int32_t Skarnavel_PruefeSyncAntwort(tMCSD& knoten, int achse);
int32_t orbiDyn_PruefeSyncAntwort(tMCSD& knoten, int achse);
int32_t EPOS_PruefeSyncAntwort(tMCSD& knoten, int achse);
int32_t RQ3_PruefeSyncAntwort(tMCSD& knoten, int achse);
int32_t vennaFLUX_PruefeSyncAntwort(tMCSD& knoten, int achse);
int32_t QJRT_PruefeHeartbeat(tMCSD& knoten, int achse);
