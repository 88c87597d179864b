// Node classification: the node type codes and their display names, and the
// detection that turns what a node's identification answered into its type.
//
// Node type code (lType of the node record): 1..13 are I/O module types (node
// records 16..48), 11..34 drive types (drive records 0..15 and the axis
// record's drive type); the record range tells the overlapping codes apart.
// 0 = no node, 99 = identify now (the node cycle runs the identification
// while bStarteHoleSlaveDeviceType is set).
#pragma once
#include <cstdint>

#include "can/node_cycle.h"  // KNOTEN_TYP_IDENTIFIZIEREN

struct tMCSD;

// Display names of the drive types, one 32-byte row per type code 0..36.
// Row 0 is the "no drive" text; rows 11..34 are the drive families the CAN
// master knows; the others are not assigned by the master.
constexpr int ANZAHL_ANTRIEBSTYP_NAMEN = 37;
constexpr int ANTRIEBSTYP_NAME_LAENGE = 32;
extern const char AntriebsTypNamen[ANZAHL_ANTRIEBSTYP_NAMEN][ANTRIEBSTYP_NAME_LAENGE];

// Display names of the I/O module types, one 32-byte row per type code 0..14.
constexpr int ANZAHL_IO_MODUL_TYP_NAMEN = 15;
constexpr int IO_MODUL_TYP_NAME_LAENGE = 32;
extern const char IoModulTypNamen[ANZAHL_IO_MODUL_TYP_NAMEN][IO_MODUL_TYP_NAME_LAENGE];

// ---- node type codes ---------------------------------------------------------------------
constexpr int32_t KNOTEN_TYP_KEINER = 0;

// I/O module types.
constexpr int32_t IO_TYP_BK5120 = 1;
constexpr int32_t IO_TYP_MURR_MBM_C = 2;
constexpr int32_t IO_TYP_FESTO_CPV = 3;
constexpr int32_t IO_TYP_BK5150 = 4;
constexpr int32_t IO_TYP_IL2301 = 5;
constexpr int32_t IO_TYP_FESTO_FB14 = 6;
constexpr int32_t IO_TYP_KSVARIO = 7;
constexpr int32_t IO_TYP_ANYBUS = 8;
constexpr int32_t IO_TYP_IP1001 = 9;
constexpr int32_t IO_TYP_PNOZ = 10;
constexpr int32_t IO_TYP_LC5100 = 11;
constexpr int32_t IO_TYP_DTM425 = 12;
constexpr int32_t IO_TYP_CTEU = 13;

// Vendor IDs the classification looks at.
constexpr uint32_t HERSTELLER_KINOTAR = 228;
constexpr uint32_t HERSTELLER_EPOS = 251;
constexpr uint32_t HERSTELLER_ORBIDYN_1 = 313;
constexpr uint32_t HERSTELLER_ORBIDYN_2 = 599;
constexpr uint32_t HERSTELLER_LINMOT = 342;
constexpr uint32_t HERSTELLER_PNOZ = 393;
constexpr uint32_t HERSTELLER_VENNAFLUX = 453;
constexpr uint32_t HERSTELLER_QJRT = 728;
constexpr uint32_t HERSTELLER_DTM425 = 0x0069666D;

// Device profiles.
constexpr uint16_t PROFIL_IO = 401;
constexpr uint16_t PROFIL_ANTRIEB = 402;

// The node records of the RFID units (unit = record - 32).
constexpr int ERSTER_RFID_KNOTEN = 32;
constexpr int LETZTER_RFID_KNOTEN = 47;

// The kinoTAR S2 drive types 17-21, 24, 25, 27, 28, 29 and 33.
constexpr bool IstKinoTarS2Typ(int32_t typ) {
    return (typ >= 17 && typ <= 21) || typ == 24 || typ == 25 || (typ >= 27 && typ <= 29) || typ == 33;
}

// The I/O module types served by the generic I/O module machine.
constexpr bool IstIoModulTyp(int32_t typ) {
    return (typ >= 1 && typ <= 6) || typ == 9 || typ == 11 || typ == 13;
}

// ---- classification rules ------------------------------------------------------------------
// The rules work on the identity the identification stored in the node record
// (profile, type byte, device name, vendor ID, product code); the name is
// compared in full, case-sensitive, and only when it is terminated inside its
// field.

// Result of the drive rules for one drive record.
struct tAntriebsKlassifikation {
    int32_t lTyp;            // node type code, 0 = no rule matched
    bool bTypenKonflikt;     // a kinoTAR S2 with a product code outside its table (error 128)
    const char* pName;       // name for the node entry: the kinoTAR S2 table's, else null (the device name)
};
tAntriebsKlassifikation CanAntriebKlassifizieren(const tMCSD& knoten);

// The I/O rules of the full detection for node record `knoten` (16..48):
// the type code, 0 when nothing matched. A DTM425 is an RFID unit only on the
// records 32..47 (each has a unit entry); elsewhere it gives 0.
int32_t CanIoKlassifizieren(const tMCSD& knoten, int knotenIndex);

// The bus-coupler rules of the re-detection on records 24..31 (profile 401
// with a type byte other than 0; no KSvario, safety relay or RFID unit).
int32_t CanBuskopplerKlassifizieren(const tMCSD& knoten);

// kinoTAR S2 product code to node type code and the name stored in the node
// entry; 0 and null for a code outside the table.
int32_t KinoTarS2TypVonProduktCode(uint32_t produktCode, const char** name = nullptr);

// ---- what the detection and the configuration hand on ------------------------------------------
// The axis beside a drive record and the RFID unit of an RFID record are
// records of the layers above; those layers register here what is to happen
// to them (before any thread runs). Without a registration nothing happens.

// The detection gave drive record `achse` (0..15) drive type `typ` and stored
// it: the axis takes the type and its default parameter set.
using AntriebErkanntFunktion = void (*)(int achse, int32_t typ);
void AntriebErkanntRegistrieren(AntriebErkanntFunktion funktion);

// The detection or the stored configuration made node record 32 + `einheit`
// (einheit 0..15) an RFID unit of type `typ`: the unit's entry takes the type.
using RfidTypSetzer = void (*)(int einheit, int32_t typ);
void RfidTypSetzerRegistrieren(RfidTypSetzer setzer);
// Calls the registered setter, if any.
void RfidTypSetzen(int einheit, int32_t typ);

// ---- detection -----------------------------------------------------------------------------
// Full detection of all 49 node records (operating-mode thread, inside the
// re-initialisation, after the node records, the stored drive types and the
// axis count were cleared). Identifies every node through the node cycle,
// waits about one second at most, classifies the records, stores the types and
// identities in the system configuration and sets the axis count. Returns 0.
int CanBusAutoErkennung();
// Re-detection of the bus couplers on the records 24..31 (CAN-IDs 25..32) in
// the ordinary start, before the nodes are configured. Returns 0.
int CanIoBuskopplerErkennung();

// Text buffers of HoleAntriebstypText and HoleErsteAchseText must hold these
// many bytes.
constexpr int ANTRIEBSTYP_TEXT_LAENGE = 32;
constexpr int ERSTE_ACHSE_TEXT_LAENGE = 40;

// The drive-type text of an axis from the configuration (empty for the virtual
// axis and unknown types), and "A<n> : <text>" of the first configured axis
// (or "----"). Both return 0.
int HoleAntriebstypText(char* text, int achse);
int HoleErsteAchseText(char* text);
