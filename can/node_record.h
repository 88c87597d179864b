// The CAN node record: one per node of the bus (0..15 drives on CAN-IDs 1..16,
// 16..31 I/O modules on 17..32, 32..47 RFID units on 33..48, 48 the safety
// relay on 53).
//
// The records are written by the control cycle and the operating-mode thread;
// the CAN interrupt thread writes only the two heartbeat bytes. Fields that
// another thread reads or hands over (request and done bytes, states, counters
// shown by the diagnostics) are atomic; the SDO exchange itself runs in the
// control cycle only.
#pragma once
#include <atomic>
#include <cstdint>

#include "can/sdo.h"
#include "core/config.h"

struct CanTelegrammVorlage;  // 11-byte frame template (can/transmit.h)

constexpr int KNOTEN_INDEX_SICHERHEITSRELAIS = 48;
constexpr int KNOTEN_ID_SICHERHEITSRELAIS = 53;
constexpr int KNOTEN_TEXT_LAENGE = 60;  // device name and version texts, 59 characters and a 0

// SDO request of a sequence program for an integer or real value.
struct tBenutzerSdoAuftrag {
    std::atomic<uint8_t> cAnforderung;  // request byte, 0 = none
    uint16_t wIndex;
    uint8_t cSubIndex;
    uint32_t lWert;
    uint32_t lErgebnis;
};

struct tMCSD {
    uint32_t lKnotenIndex;                                          // the record's own index 0..48
    std::atomic<int32_t> lType;                                     // node type code, 0 = no node, 99 = identify
    std::atomic<int32_t> lAktionUndKommunikationStatus;             // state of the node's machine
    std::atomic<int32_t> lAktionUndKommunikationStatusGespeichert;  // saved state (identification returns to it)
    std::atomic<uint8_t> bStarteHoleSlaveDeviceType;                // request: identify the node
    std::atomic<uint8_t> bPruefeObSlaveDa;                          // request: check that the node answers
    std::atomic<uint8_t> bStarteInitialisierung;                    // request: configure and start the node
    std::atomic<uint8_t> bInitialisierungLaeuft;                    // an I/O node carries out a taken request
    // SDO answers from this node id seen while its COB-ID had no route.
    std::atomic<uint32_t> lAnzahlSdoAntwortenOhneRoute;

    // ---- SDO exchange and job list -------------------------------------------------
    int32_t lSchrittTimeout;     // time-out of the current step, in node-cycle calls
    int32_t lSDOListenPosition;  // next entry of the job list
    std::atomic<int32_t> lSDOSubStep;
    int32_t lSDOSubStepAlt;
    int32_t lSDOListenAnzahl;
    const tSDOListenEintrag* pSDOListe;  // the job list (atSDOListe or a constant list)
    uint8_t* pSDOSendeDaten;             // where request values are stored (acSDOSendeDaten)
    uint8_t* pSDOSendeDaten2;            // the same
    std::atomic<int32_t> lAnzahlWiederholenDaSdoPdoTimeout;

    // ---- query frames of the two counter terminals ---------------------------------
    std::atomic<uint8_t> cZaehler1AbfrageAnfordern;
    std::atomic<uint8_t> cZaehler2AbfrageAnfordern;
    int32_t lZaehler1AbfrageGesendet;
    int32_t lZaehler2AbfrageGesendet;
    int32_t lZaehler1AbfrageAnzahl;
    int32_t lZaehler2AbfrageAnzahl;
    const CanTelegrammVorlage* pZaehler1Abfrage;  // next query frame template
    const CanTelegrammVorlage* pZaehler2Abfrage;

    // ---- identity on the bus -----------------------------------------------------------
    uint16_t wKnotenId;  // 1..48, 53
    // Arbitration bytes of the node id (id / 8, (id mod 8) * 32): senders add the
    // function code to the first byte (0x40 for 0x200, 0x60 for 0x300, 0x80 for
    // 0x400, 0xA0 for 0x500, 0xC0 for 0x600); also the send key of the RPDOs.
    uint8_t acArbitration[2];
    uint8_t acArbitration48[2];  // the same for node id + 48

    // ---- SDO request and answer --------------------------------------------------------
    uint16_t wSDOIndex;
    uint8_t cSDOSubIndex;
    uint8_t cSDOKommando;
    // Last SDO answer: the dispatcher stores the 8 data bytes and the length 8,
    // then sets the flag; its consumer reads the bytes after the flag.
    std::atomic<uint8_t> cSDOAntwortLaenge;
    std::atomic<uint8_t> cSDOAntwortEmpfangen;
    uint8_t cSDOToggle;          // toggle of a segmented upload
    int32_t lSDOSegmentZaehler;  // bytes stored by a segmented upload
    // Size byte of a segmented upload's initiate answer; the I/O modules'
    // name read counts it down per byte taken.
    int32_t lSdoSegmentLaenge;

    // ---- extra TPDOs ----------------------------------------------------------------------
    // Extra TPDOs on 0x2B0 / 0x3B0 + node id, or the raw frames of the first
    // and second counter terminal; the flags are set with each stored frame.
    uint8_t acZusatzPdo2Daten[8];
    uint8_t acZusatzPdo3Daten[8];
    std::atomic<uint8_t> bZusatzPdo2Empfangen;
    std::atomic<uint8_t> bZusatzPdo3Empfangen;

    // ---- identification ---------------------------------------------------------------
    uint16_t wGeraeteProfilNummer;  // object 0x1000 bytes 0-1 (401 I/O, 402 drive)
    uint8_t cGeraeteProfilType;     // object 0x1000 byte 2
    uint8_t cGeraeteProfilZusatz;   // object 0x1000 byte 3
    char acDeviceName[KNOTEN_TEXT_LAENGE];                   // object 0x1008
    char acManufacturerSoftwareVersion[KNOTEN_TEXT_LAENGE];  // object 0x100A
    uint32_t lSoftwareVersion;
    uint32_t lFirmwareMainVersion;
    uint32_t CustomVersion;
    uint32_t lKmRelease;
    uint32_t lVersionsKennungAntriebsParamter;
    uint32_t lVendorID;    // 0x1018:1
    uint32_t lProductcode;  // 0x1018:2
    uint32_t lIdentitaetWort;
    uint32_t lSeriennummer;  // 0x1018:4
    uint32_t lIdentitaetWort3;
    uint32_t lCommissioningState;

    // ---- I/O module blocks ------------------------------------------------------------
    uint16_t wAnzahlDigitalEinBloecke;
    uint16_t wAnzahlDigitalAusBloecke;
    uint16_t wAnzahl16BitEinBloecke;
    uint16_t wAnzahl16BitAusBloecke;
    uint16_t wAnzahlAdWandler;      // analogue input channels
    uint16_t wAnzahlDaWandler;      // analogue output channels; 0 = nothing to send
    uint16_t wAnzahlSonderklemmen;  // counter and other 6-byte special terminals
    uint16_t wAutoErkennungWort1;
    uint16_t wSonderklemme1Typ;  // 5101 and 5111 are counters
    uint16_t wSonderklemme2Typ;
    uint16_t wAutoErkennungWort2;
    // The counter terminal's PDO is kept as a raw frame.
    std::atomic<uint8_t> bZaehler1Rohdaten;
    std::atomic<uint8_t> bZaehler2Rohdaten;
    uint32_t lZaehler1Kanal;    // atCntDaten index of the first counter terminal
    uint32_t lZaehler1Vorgabe;  // its preset; the low two bytes are sent
    uint32_t lZaehler2Kanal;
    uint32_t lZaehler2Vorgabe;

    // ---- SDO data ----------------------------------------------------------------------
    uint8_t acSDOSendeDaten[4];  // request bytes 4..7
    uint8_t acSDOAntwort[8];     // the last SDO answer frame's data bytes
    tSDOListenEintrag atSDOListe[SDO_LISTE_MAX];
    uint8_t cSDODatenLaenge;  // data size 1..4 of an expedited download
    uint8_t acSendDataError[8];     // request frame of the last failed SDO
    uint8_t acAntwortDataError[8];  // its answer frame
    uint32_t lEmergencyDaten1;      // EMCY work fields of the I/O module machines
    uint32_t lEmergencyDaten2;
    uint8_t acEmergencyError[8];  // last EMCY frame of an I/O node
    int32_t lCommObjZaehler;      // work field of the kinoTAR S2 parameter transfer

    // 2 when a heartbeat, boot-up or node-guard answer arrived (interrupt
    // thread), with the frame's state byte.
    std::atomic<uint8_t> cHeartbeatEmpfangen;
    std::atomic<uint8_t> cHeartbeatAntwortData;

    // ---- RPDOs ---------------------------------------------------------------------------
    std::atomic<uint16_t>* pRpdoDaten[4];  // first output word of RPDO1..4 (8 bytes each)
    std::atomic<uint8_t> cRpdoLaenge[4];   // DLC of RPDO1..4; 0 = not sent

    // EMCY work fields of the I/O module, safety-relay and KSvario machines.
    std::atomic<uint8_t> cEmergencyEmpfangen;
    uint8_t cEmergencyErrorRegister;
    uint16_t wEmergencyErrorCode;

    tBenutzerSdoAuftrag atBenutzerSdoAuftrag[4];
    int32_t lAnzahlWiederholungen;  // repeats of the identification's 0x1000 upload

    // ---- requests of the PC tool and the axis layer to the kinoTAR S2 module ----------
    std::atomic<uint8_t> bUebertrageAntriebsparameter;  // parameter file (5 = transferred)
    std::atomic<uint8_t> bHoleAntriebsparameter;
    std::atomic<uint8_t> bLeseParametersatzName;
    std::atomic<uint8_t> bLeseAntriebsName;
    std::atomic<uint8_t> abServiceAnforderung[10];  // the module's further request bytes
    void* pCommObjEintrag;  // CommObj list entry of a kinoTAR S2 transfer

    // PC-tool SDO request: 1 write, any other non-zero value read.
    std::atomic<uint8_t> bPcSdoAuftrag;
    uint16_t wPcSdoIndex;
    uint8_t bPcSdoSubIndex;
    uint8_t bPcSdoGroesse;
    uint32_t lPcSdoWert;

    uint8_t cRfidMerker;  // written by the RFID module

    // Sequence-program request to a bus terminal: the terminal count.
    std::atomic<uint8_t> bBusklemmenAnzahlLesen;
    std::atomic<uint8_t> bBusklemmenAnzahlGelesen;
    uint32_t lBusklemmenAnzahlNRegister;
    // Sequence-program register access to a bus terminal.
    std::atomic<uint8_t> bKlemmenRegisterLesen;
    std::atomic<uint8_t> bKlemmenRegisterGelesen;
    std::atomic<uint8_t> bKlemmenRegisterSchreiben;
    std::atomic<uint8_t> bKlemmenRegisterGeschrieben;
    uint16_t wKlemmenNummer;
    uint16_t wKlemmenKanal;
    uint16_t wKlemmenRegisterNummer;
    uint16_t wKlemmenRegisterNRegister;
    int32_t lKlemmenRegisterWert;

    std::atomic<uint32_t> lTime_CANIO_IST_INITIALISIERT;       // 1-ms tick when an I/O node became initialised
    std::atomic<uint32_t> lTime_CAN_ERROR_HEARTBEAT_TIME_OUT;  // 1-ms tick of the heartbeat time-out
    std::atomic<uint32_t> lStatusBei_CAN_ERROR_HEARTBEAT_TIME_OUT;  // node state at that time-out

    // Set for every record at start-up; the kinoTAR S2 module clears it at its
    // first operational check.
    std::atomic<uint8_t> bErsterStartNachEinschalten;

    // ---- the request in flight (SDO client) ---------------------------------------------
    // The request frame as it was queued, kept to match the answer against it
    // and for the SDO trace; bSDOAnfrageGesendet is 1 from the first queued
    // request on.
    uint8_t acSDOAnfrage[8];
    uint8_t bSDOAnfrageGesendet;
    // Answers dropped because they did not fit the request in flight.
    std::atomic<uint32_t> lAnzahlSdoAntwortenVerworfen;

    // ---- kinoTAR S2 module ---------------------------------------------------------------
    uint32_t lFirmwareInfoA9;  // full answers of 0x6510:0xA9, 0xAA, 0xAD
    uint32_t lFirmwareInfoAA;
    uint32_t lFirmwareInfoAD;
    uint32_t lSeriennummerParametersatz;  // serial number of the drive that holds the parameter set
    int32_t lPollZaehler;                 // re-send timer of the set-point handshakes
    std::atomic<int32_t> lStatusBeiTimeout;   // node state and sub-step of a communication time-out
    std::atomic<int32_t> lSubStepBeiTimeout;
    uint8_t cStartWiederholungen;  // repeats of the NMT start
    int32_t lNamensOffset;         // next four characters of a name transferred or read
    uint8_t cParameterNeustarts;   // restarts of a failed parameter transfer
    uint8_t bParameterGesichert;   // the drive saved the transferred parameter set
};
extern tMCSD atMCSD[ANZAHL_KNOTEN];

// Node id (CAN-ID) of record i: i + 1 for 0..47, 53 for 48; 0 out of range.
uint16_t KnotenIdVonIndex(int index);
// Record index of a node id: id - 1 for 1..48, 48 for 53, -1 for any other.
int KnotenIndexVonId(int knotenId);

// Start values of every record and the master's counters (once, by the master
// start). Always 0.
int CanKnotenDatenInitialisieren();
// Re-initialisation: the master's counters and the reset fields of every
// record (type, states, requests, identity, block counts); SDO state, PDO
// pointers and lengths, heartbeat bytes and counter fields keep their values.
// Always 0.
int CanMasterDatenInit();
