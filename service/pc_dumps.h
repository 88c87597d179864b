// The diagnostic text dumps of the PC protocol's class 9: the nine dumps of
// subcommand 104 chosen by the hardware-options selector, the drive dump of
// subcommand 76 and the CAN dumps of subcommands 54 and 80. Each writes one
// reply telegram (status "0000", plain text lines) into PcAntwortPuffer and
// returns the buffer; the dumps only read the records, without a lock.
#pragma once
#include <cstddef>
#include <cstdint>

// ---- subcommand 104 ---------------------------------------------------------------------
// Calls the dump that lDebugInfoAuswahl names (0..8; any other value the
// envelope dump).
char* DiagnoseDumpAuswahl();
char* DiagnoseHuellkurve();           // 0 envelope-curve channels
char* DiagnoseRfid();                 // 1 the first RFID unit
char* DiagnoseTcpl();                 // 2 TCP link lDebugInfoIndex (1..16, else 1)
char* DiagnoseModbusClient();         // 3 Modbus client jobs 0..2
char* DiagnoseModbusServer();         // 4 the data server's worker slots
char* DiagnoseServerClientModbus();   // 5 worker slots and client jobs
char* DiagnoseFileData();             // 6 the file block of slot lDebugInfoIndex (1..64, else 1)
char* DiagnoseRs232Com();             // 7 serial port lDebugInfoIndex (1..4, else 1)
char* DiagnoseBedienkonsole();        // 8 the consoles

// The Modbus servers lie above this layer: they register what the dumps read
// of them at start-up. Without a registration the slot searches give -1 and
// every slot reads as empty.
struct tModbusSlotSicht {
    int32_t threadAktiviert;
    uint32_t ipAdresse;  // first octet in the lowest byte
    int32_t port;
    int32_t newsockfd;
    int32_t isConnected;
};
struct tModbusDiagnoseQuelle {
    int32_t (*freierServerVorhanden)();
    int32_t (*freieServer)();
    // The data server listener's status text.
    void (*statusText)(char* ziel, size_t groesse);
    // Worker slot `slot` (0..15); false outside the slots.
    bool (*slot)(int slot, tModbusSlotSicht& sicht);
};
void ModbusDiagnoseRegistrieren(const tModbusDiagnoseQuelle& quelle);

// ---- subcommand 76 ------------------------------------------------------------------------
// The dump of axis lIndex (1..16, else code 32 and no text); switches the
// axis's state trace on.
void AntriebsDiagnoseDump();

// ---- subcommands 54 and 80 ---------------------------------------------------------------
char* CanAchsenDiagnoseSenden();  // the 16 drive node records
char* CanIoDiagnoseSenden();      // node records 16..48
