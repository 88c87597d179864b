// Opcodes of the Modbus client and TCP link records that programs/opcodes.h
// does not name (the others are there).
#pragma once
#include <cstdint>

constexpr uint16_t OP_G300_WARTE_TIMEOUT                = 539;  // G30x: waits for the slot's countdown
constexpr uint16_t OP_G321_AUFTRAG                      = 548;  // G321
constexpr uint16_t OP_G331_AUFTRAG                      = 549;  // G331
constexpr uint16_t OP_G322_AUFTRAG                      = 550;  // G322
constexpr uint16_t OP_G332_AUFTRAG                      = 551;  // G332
constexpr uint16_t OP_G323_AUFTRAG                      = 552;  // G323
constexpr uint16_t OP_G333_AUFTRAG                      = 553;  // G333
constexpr uint16_t OP_G324_AUFTRAG                      = 554;  // G324
constexpr uint16_t OP_G390_BEENDEN                      = 559;  // G390: end request to the slot's client
constexpr uint16_t OP_N_G300_FEHLERCODE                 = 676;  // G300.ERROR.CODE.N{r}
constexpr uint16_t OP_TCPL_SCHLIESSEN                   = 624;  // TCPL.DISCONNECT: close request
constexpr uint16_t OP_TCPL_SENDEPUFFER_LOESCHEN         = 627;  // TCPL.SEND.DATA.CLEAR
constexpr uint16_t OP_TCPL_EMPFANGSPUFFER_LOESCHEN      = 628;  // TCPL.RECEIVE.DATA.CLEAR
constexpr uint16_t OP_TCPL_STRING_EINTRAGEN             = 629;  // TCPL.SEND.DATA.{i}:=S{k}
constexpr uint16_t OP_TCPL_N_EINTRAGEN                  = 630;  // TCPL.SEND.DATA.{i}:=N{k}[.{b}]
constexpr uint16_t OP_TCPL_R_EINTRAGEN                  = 631;  // TCPL.SEND.DATA.{i}:=R{k}
constexpr uint16_t OP_TCPL_BITS_EINTRAGEN               = 632;  // TCPL.SEND.DATA.{i}:=M{k}
constexpr uint16_t OP_TCPL_TEXT_EINTRAGEN               = 633;  // TCPL.SEND.DATA.{i}:="..."
constexpr uint16_t OP_TCPL_BYTE_EINTRAGEN               = 634;  // TCPL.SEND.DATA.{i}:={byte}
constexpr uint16_t OP_TCPL_BYTEFOLGE_SETZEN             = 635;  // TCPL.DATA.NETWORK_BYTE_ORDER.BIG_ENDIAN
constexpr uint16_t OP_TCPL_BYTEFOLGE_LOESCHEN           = 636;  // TCPL.DATA.NETWORK_BYTE_ORDER.LITTLE_ENDIAN
constexpr uint16_t OP_TCPL_WARTE_GETRENNT               = 643;  // TCPL.DISCONNECT: waits
constexpr uint16_t OP_TCPL_R_EINTRAGEN2                 = 680;  // TCPL.SEND.DATA.{i}.MULTI.{m}:=R{k}
constexpr uint16_t OP_TCPL_SCHLIESSEN2                  = 711;  // TCPL.SERVER.CLOSE: close request
constexpr uint16_t OP_TCPL_WARTE_GETRENNT2              = 712;  // TCPL.SERVER.CLOSE: waits

// A port constant above the immediate range (8191) in word 11 of 623 and 709:
// word 11 holds this mark and word 12 the port as written.
constexpr uint16_t TCPL_PORT_IN_WORT_12 = 0xFFFF;
