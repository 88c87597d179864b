// CAN I/O devices, RFID units and the object server.
#pragma once
#include <atomic>
#include <cstdint>

#include "can/node_cycle.h"

// One RFID read/write unit (ifm DTM425) on CAN-ID 33 + i, record i of
// RFIDGeraetData beside node record 32 + i. The control cycle's driver fills
// status, errors, UID and the first 16 data bytes from the unit's TPDOs; the
// sequence program reads them and fills data bytes before it raises
// bSchreibAuftrag, which the driver clears last when the write has ended.
// Every byte is atomic, since the interpreter runs in other threads.
constexpr int ANZAHL_RFID_GERAETE = 16;
constexpr int RFID_UID_LAENGE = 8;
constexpr int RFID_DATEN_LAENGE = 512;
struct tRFIDGeraet {
    std::atomic<uint32_t> lType;   // 12 = DTM425 configured on this CAN-ID, 0 = none
    std::atomic<uint32_t> lStatus;  // status byte (TPDO1 byte 0)
    std::atomic<uint8_t> bStatusPowerEnabled;            // status bit 0
    std::atomic<uint8_t> bStatusAntennaEnanbled;         // status bit 1
    std::atomic<uint8_t> bStatusTagPresent;              // status bit 2: a tag is in the field
    std::atomic<uint8_t> bStatusReadOrWriteBusy;         // status bit 3
    std::atomic<uint8_t> bStatusFrontedErrorDetected;    // status bit 4
    std::atomic<uint8_t> bStatusBufferOverflowDetected;  // status bit 5
    std::atomic<uint8_t> ucReadError;   // TPDO1 byte 1
    std::atomic<uint8_t> ucWriteError;  // TPDO1 byte 2
    std::atomic<uint8_t> ucTagError;    // TPDO1 byte 3
    std::atomic<uint8_t> UID[RFID_UID_LAENGE];                // TPDO4
    std::atomic<uint8_t> ReadWriteData[RFID_DATEN_LAENGE];    // 0..7 TPDO2, 8..15 TPDO3; a write sends 0..15
    uint8_t ucRPDO1Daten[8];                                  // command RPDO1 (byte 0 the command)
    std::atomic<uint8_t> bSchreibAuftrag;         // 1 = write bytes 0..15 to the tag
    std::atomic<uint16_t> sEmergencyErrorCode;    // EMCY bytes 0-1; 0xFF01 after a write time-out
    std::atomic<uint8_t> cErrorRegister;          // EMCY byte 2
    std::atomic<uint8_t> cManufacturerErrorCode;  // EMCY byte 3; 1 after a write time-out
    std::atomic<uint8_t> bEmergencyEmpfangen;     // an EMCY frame has been received
    std::atomic<uint8_t> bSchreibFehler;          // the last write failed
};
extern tRFIDGeraet RFIDGeraetData[ANZAHL_RFID_GERAETE];

// The object server's key bytes (server object 0x2011) and its request flags;
// cleared by the runtime initialisation, no other start value.
extern uint8_t acCanServerTasten[20];
extern std::atomic<uint8_t> bCanServerTastenNeu;
extern std::atomic<uint8_t> bCanServerAnforderung5;
// The program-list flag shared by the object server and the ZNX program list:
// 1 when the list has been built.
extern std::atomic<uint8_t> bZNXListeGueltig;
// The remote console's view of the sorted ZNX program list (ProgrammIndexListe),
// one for all four server contexts.
struct tZNXListenZustand {
    std::atomic<uint32_t> lZNXListeAnzahl;         // entries of the list
    std::atomic<uint32_t> lZNXListeErsteZeile;     // list row shown in display line 0
    // Window size: the number of display lines read one after the other from line 0.
    std::atomic<uint32_t> lZNXListeFensterZeilen;
    uint8_t abZNXListeZeileGelesen[10];            // display line n has been read by a console
    char acZNXListeSuchtext[44];                   // typed search letters, up to 18 characters
};
extern tZNXListenZustand ZNXListenZustand;

void CanServerInitialisieren();
void InitRFIDGeraetData();

// ---- device module steps (node cycle, I/O pass) -------------------------------------
// One step of the node's machine per call, never waiting; argument the node
// record (16..48).
struct tMCSD;
void CANIO_Zustandsmaschine(tMCSD& knoten);  // I/O module types 1..6, 9, 11, 13
void KsVarioKnoten(tMCSD& knoten);           // type 7
void PnozMultiKnoten(tMCSD& knoten);         // type 10, the safety relay
void DtmZustandsmaschine(tMCSD& knoten);     // type 12, RFID units

// ---- object server --------------------------------------------------------------------
// The contexts (tCanServerKontext, CanServerData) belong to the node cycle
// (can/node_cycle.h), which serves the busy ones. One step of a context whose
// state is not 0; called by the node cycle after node record 48. Always 0.
int CanServerBearbeiten(tCanServerKontext& kontext);

// ---- CAN I/O module machine (bus couplers, node records 16..31) -----------------------------
// States of the I/O node machines (CANIO_ZustandsNamen row n is state n); the
// safety relay, the process controller and the RFID unit use the same numbers.
enum : int32_t {
    CANIO_IST_IN_GRUNDSTELLUNG = 0,
    CANIO_HOLE_VOM_SLAVE_DEVICE_TYPE = 1,
    CANIO_PRUEFE_OB_DEVICE_TYPE_DA = 2,
    CANIO_ERKANNT = 3,
    CANIO_SET_RESET_NODE = 4,
    CANIO_WARTEZEIT_NACH_SET_RESET_NODE = 5,
    CANIO_STARTE_INITIALISIERUNG = 6,
    CANIO_GET_ANZAHL_INPUT_MODULE = 7,
    CANIO_GET_ANZAHL_16BIT_INPUT_MODULE = 8,
    CANIO_GET_ANZAHL_OUTPUT_MODULE = 9,
    CANIO_GET_ANZAHL_16BIT_OUTPUT_MODULE = 10,
    CANIO_GET_ANZAHL_AD_WANDLER = 11,
    CANIO_GET_ANZAHL_DA_WANDLER = 12,
    CANIO_GET_COUNTER_TYPE = 13,
    CANIO_GET_ANZAHL_COUNTER = 14,
    CANIO_SET_ENTER_PREOPERATIONAL_NODE = 15,
    CANIO_WARTEZEIT_NACH_SET_ENTER_PREOPERATIONAL_NODE = 16,
    CANIO_SET_PDO_MAPPING = 17,
    CANIO_PRUEFE_OB_INIT_AD_WANDLER = 18,
    CANIO_PRUEFE_OB_INIT_DA_WANDLER = 19,
    CANIO_SET_START_NODE = 20,
    CANIO_WARTEZEIT_NACH_SET_START_NODE = 21,
    // 22 CANIO_IST_INITIALISIERT: can/configuration.h
    CANIO_WARTE_AUF_NODE_GUARD_ANTWORT = 23,
    CANIO_NODE_GUARD_ERROR_ERKANNT = 24,
    CANIO_NODE_GUARD_ERROR = 25,
    CANIO_INIT_AD_WANDLER = 26,
    CANIO_INIT_DA_WANDLER = 27,
    CANIO_SDO_TIME_OUT_ERROR_ERKANNT = 28,
    CANIO_SDO_TIME_OUT_ERROR = 29,
    CANIO_SDO_KOMMUNIKATIONS_ERROR_ERKANNT = 30,
    CANIO_SDO_KOMMUNIKATIONS_ERROR = 31,
    CANIO_KOMMUNIKATIONS_TIME_OUT_ERROR_ERKANNT = 32,
    CANIO_KOMMUNIKATIONS_TIME_OUT_ERROR = 33,
    CANIO_FEHLER_LEISTUNGSTEIL_ERKANNT = 34,
    CANIO_FEHLER_LEISTUNGSTEIL_ERKANNT_MELDEN = 35,
    CANIO_FEHLER_LEISTUNGSTEIL = 36,
    CANIO_TxPDO2_SET_COUNTERA_WERT = 41,
    CANIO_TxPDO3_SET_COUNTERB_WERT = 42,
    CANIO_TxPDO2_SEND_COUNTERA_DATA = 43,
    CANIO_TxPDO3_SEND_COUNTERB_DATA = 44,
    CANIO_ANZAHL_BUSKLEMMEN_SOLLEN_GELESEN_WERDEN = 49,
    CANIO_REGISTERWERT_SOLL_GELESEN_WERDEN = 50,
    CANIO_REGISTERWERT_SOLL_BESCHRIEBEN_WERDEN = 51,
};
constexpr int CANIO_ANZAHL_ZUSTAENDE = 52;
constexpr int CANIO_ZUSTANDS_NAMEN_LAENGE = 80;
// "n NAME" of state n, NUL-filled to 80 bytes.
extern const char CANIO_ZustandsNamen[CANIO_ANZAHL_ZUSTAENDE][CANIO_ZUSTANDS_NAMEN_LAENGE];

// Configuration list builders: each fills the node record's list area from
// its block counts, points the record's job list at it and restarts the list
// (position 0, sub-step 0). All return 0.
int CANIO_LadePdoMappingListe(tMCSD& knoten);          // types 1, 4, 5
int CANIO_LadePdoMappingListeTyp2(tMCSD& knoten);      // Murrelektronik MBM-C
int CANIO_LadePdoMappingListeTyp3(tMCSD& knoten);      // Festo CPV
int CANIO_LadePdoMappingListeTyp9(tMCSD& knoten);      // IP1001-B518
int CANIO_LadePdoMappingListeTyp11(tMCSD& knoten);     // LC5100
int CANIO_LadePdoMappingListeTyp13(tMCSD& knoten);     // CTEU-CO
int CANIO_LadePdoMappingListeSonstige(tMCSD& knoten);  // any other type (FB14)
int CANIO_LadeAnalogEingangListe(tMCSD& knoten);       // type 2, analogue inputs
int CANIO_LadeAnalogAusgangListe(tMCSD& knoten);       // type 2, analogue outputs
// The builder of the node's module type.
int CANIO_LadeKonfigurationsListe(tMCSD& knoten);
