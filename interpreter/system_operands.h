// The read-only system operands: System-Merker 1..676 (bits), System-N-Register
// 0..652 (32-bit integers) and System-R-Register 0..652 (floats). Nothing is
// stored for them; every read computes the value from the runtime record it
// belongs to. Numbers without a meaning read 0 and give the read's code for an
// unassigned number; no number ever reads outside a record.
//
// Readers: the program commands (cycle thread, operating-mode thread), the PC
// protocol, the Modbus servers and the CAN object server. No lock: a
// clear-after-read by one reader makes the flag disappear for the others.
#pragma once
#include <atomic>
#include <cstdint>

// The axis selected on the panel (panel word 0 of the manual mode, Modbus
// unit 149), 1..16, 0 none; programs select with AX:=A{m}.
extern std::atomic<uint16_t> wAusgewaehlteAchse;

constexpr int32_t SYSTEM_MERKER_UNBELEGT = 37;
constexpr int32_t SYSTEM_N_REGISTER_UNBELEGT = 38;
constexpr int32_t SYSTEM_R_REGISTER_UNBELEGT = 39;

// Highest numbers of the three families.
constexpr uint32_t MAX_SYSTEM_MERKER = 676;
constexpr uint32_t MAX_SYSTEM_N_REGISTER = 652;
constexpr uint32_t MAX_SYSTEM_R_REGISTER = 652;

// Version number of System-N-Register 4 from a version text "a.bc": digit 1 x
// 10000 + digit 2 x 1000 + digit 3 x 100 (non-digits are skipped, missing
// digits count 0).
uint32_t VersionsNummer(const char* text);
// A decimal number from the leading digits of a text (stops at the first
// character that is not a digit; saturates at 0xFFFFFFFF).
uint32_t DezimalPraefix(const char* text);

// System-Merker `nummer` into *wert (0 or 1). With `loeschen` set, the
// clear-after-read markers (1, 191..206, 601..616) are cleared after their
// value has been taken. 0 for an assigned number, 37 (value 0) for any other.
int32_t LeseSystemMerker(uint8_t loeschen, uint32_t nummer, uint8_t* wert);
// System-N-Register: 0 assigned, 38 unassigned (value 0). Never changes a counter.
int32_t LeseSystemNRegister(uint32_t nummer, uint32_t* wert);
// System-R-Register: 0 assigned, 39 unassigned (value 0).
int32_t LeseSystemRRegister(uint32_t nummer, float* wert);
// The logic commands' read: 0 gives bit 0 of the executing slot's LogikAkku,
// any other number the marker read with clear-after-read (0 when unassigned).
int8_t LeseSystemMerkerBefehl(int32_t nummer);

// ---- values of subsystems that are not built yet ------------------------------------------------
// Each reads 0 (nothing present) until its subsystem provides the value.
// Text-file commands: the executing slot's text-file read flag (System-Merker 6).
uint8_t SysOpTextDateiLeseFlag(int32_t ablauf);
// Axis move commands: the last A move of axis `achse` (0..15) was skipped by its start condition (11..26).
uint8_t SysOpAchsStartUebersprungen(int32_t achse);
// CAN object server: context 0..3 active (27..30).
uint8_t SysOpCanServerAktiv(int32_t kontext);
// Panel manual mode: the selected axis 1..16, 0 none (311..317, N-Register 6).
uint32_t SysOpAusgewaehlteAchse();
// PC-tool manual mode: homing done flag (291..306) and the position snapshot (R 90..125).
uint8_t SysOpManuellReferenziert(int32_t achse);
int32_t SysOpManuellDemandPosition(int32_t achse);
float SysOpManuellIstPosition(int32_t achse);
// QJRT drive module: the scaled value of drive object 0x2016 or 0x2017 (R 130..165).
float SysOpQjrtObjektWert(int32_t achse, uint16_t objekt);
// kinoTAR S2 PC-tool parameter access: index, identifier requested, identifier found (N 190..192).
uint32_t SysOpS2ParameterZugriff(int32_t wort);
// Modbus TCP client jobs 0..64: client thread present / its handle (500..565).
uint32_t SysOpModbusClientThread(int32_t slot);
// Envelope curves, channel 0..1: result flags 0..2, point count, indices and deviations.
uint8_t SysOpHuellkurvenErgebnis(int32_t kanal, int32_t flag);
uint32_t SysOpHuellkurvenNWert(int32_t kanal, int32_t wert);
float SysOpHuellkurvenRWert(int32_t kanal, int32_t wert);
// TCP links 0..15: connected (661..676).
uint8_t SysOpTcpLinkVerbunden(int32_t link);

// ---- program commands (record: word 0 opcode, 1 length, 2 line) -------------------------------
// 465 / 466: word 3 the System-Merker; read with clear-after-read, go on (the
// length) when it is set / clear, else stay (0). An unassigned number raises
// sequence error 532 (axis -1) and stays.
int32_t WarteAufSystemMerkerGesetzt(const uint16_t* befehl);
int32_t WarteAufSystemMerkerGeloescht(const uint16_t* befehl);
// 324: word 3 the R target operand, word 4 the System-R-Register; target := the
// value (0 when unassigned); the length, or 0 when the target cannot be resolved.
int32_t LeseSystemRRegisterBefehl(const uint16_t* befehl);
// 227: the same for an N target and a System-N-Register; reading number 2
// restarts Millisekundenzaehler and 14, 15, 16 their 10-ms up-counter.
int32_t LeseSystemNRegisterBefehl(const uint16_t* befehl);
