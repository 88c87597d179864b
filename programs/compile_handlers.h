// The compile handlers, one per keyword (or shared by a few), grouped by the
// statement family whose file implements them. The driver (compiler.cpp)
// dispatches each recognised keyword code to its handler.
//
// Contract: a handler is called with pcKompilerQuelle on the start of its
// keyword and pcBefehlsEnde behind it. It reads its operands from there,
// trusting the syntax check, and leaves the cursor behind the last character
// it consumed (the rest of the line is the driver's). It appends its records
// at pwKompilerCode with word 2 = wKompilerZeile and moves pwKompilerCode
// behind them; a handler that reads further lines adds 1 to wKompilerZeile per
// line end it passes. On a failure it sets lKompilerFehler and returns.
//
// A family whose handlers are not there yet has them in programs/stubs.cpp,
// where each ends its statement with error 53 ("Compiler meldet unbekannter
// Befehl"); the family's own file replaces them.
#pragma once
#include <cstdint>

// ---- flow statements ----------------------------------------------------------------------------
void Kompiliere_END();
void Kompiliere_Sprungmarke();
void Kompiliere_JMP();
void Kompiliere_SUB();
void Kompiliere_DEC();
void Kompiliere_INC();
void Kompiliere_CASE_JMP();
// CASE.SUB., CASE.STORE., CASE.RUN., CASE.SLEEP., CASE.CANCEL. (opcode 202, 279, 203, 204, 205)
void Kompiliere_CASE_Programmaufruf(uint16_t opcode);
// RUN, SLEEP, CANCEL (the keyword code)
void Kompiliere_RUN_SLEEP_CANCEL(int32_t code);
void Kompiliere_STORE();
// BREAK, STORESTART, STOREEND (opcode 197, 289, 290)
void Kompiliere_EinfachBefehl(uint16_t opcode);
void Kompiliere_G21();
void Kompiliere_G22();
void Kompiliere_G401_1();
void Kompiliere_G421_1();
// G422.1. (191, 192) and G423.1. (193, 194): the time form and the N form
void Kompiliere_G422_G423(uint16_t opcodeZeit, uint16_t opcodeN);

// ---- axis moves ---------------------------------------------------------------------------------
void Kompiliere_A();
void Kompiliere_FA();
void Kompiliere_G25_A();
void Kompiliere_G26_A();
void Kompiliere_G29_A();
void Kompiliere_G90_A();
void Kompiliere_G91_A();
void Kompiliere_G100();
void Kompiliere_G110();
void Kompiliere_G111();

// ---- axis switching, stopping and rest ----------------------------------------------------------
void Kompiliere_START();
void Kompiliere_STOP();
// The axis forms of START and STOP (a "." behind the keyword); the handlers
// of START and STOP hand them over.
void Kompiliere_START_Achse();
void Kompiliere_STOP_Achse();
void Kompiliere_SSI();
void Kompiliere_ON();
void Kompiliere_OFF();
void Kompiliere_ABORT();
void Kompiliere_G140_A();
void Kompiliere_G141_A();
void Kompiliere_G142_A();
void Kompiliere_G143_A();
void Kompiliere_G210_A();
void Kompiliere_G213_A();

// ---- axis rest and position conditions ----------------------------------------------------------
void Kompiliere_G211_A();
void Kompiliere_G212_A();
void Kompiliere_G221();
void Kompiliere_G222();
void Kompiliere_G230();
void Kompiliere_G231_A();

// ---- start conditions, interpolation and bus terminals ------------------------------------------
void Kompiliere_FB();
void Kompiliere_IPOEND();
void Kompiliere_G11();
// Image reference of the start conditions G123.A and G123Q.A (words 6-7) and
// of G160. to G162. (words 4-5), held in place of an image address: a 32-bit
// value whose high half (the second word) names the image and whose low half
// (the first word) is the index of a 16-bit word within it. The start
// conditions hold index 0 (the image's first word); the executor adds the
// word index of the bit to it, as it would add twice the index to an address.
constexpr uint16_t ABBILD_EINGAENGE = 1;  // input image (I)
constexpr uint16_t ABBILD_AUSGAENGE = 2;  // output image (O)
constexpr uint16_t ABBILD_MERKER = 3;     // markers (M)
// G123.A and G123Q.A (the keyword code)
void Kompiliere_G123(int32_t code);
// G01 block; `grenze` is the driver's memory limit
void Kompiliere_G01(const uint8_t* grenze);
// G160., G161., G162. (the keyword code)
void Kompiliere_G16x(int32_t code);
void Kompiliere_G182();
void Kompiliere_G183();
void Kompiliere_G144();
void Kompiliere_G145();
void Kompiliere_G190();
void Kompiliere_G191();
void Kompiliere_G192();

// ---- drive and axis parameters ------------------------------------------------------------------
void Kompiliere_RA();
void Kompiliere_PARAMETER_LT();
void Kompiliere_PARAMETER_S2();
void Kompiliere_G101();

// ---- N, R and S statements ----------------------------------------------------------------------
void Kompiliere_N();
void Kompiliere_R();
void Kompiliere_S();

// ---- PUT., PUTI., G600. to G604. ----------------------------------------------------------------
void Kompiliere_PUT();
void Kompiliere_PUTI();
void Kompiliere_G600();
void Kompiliere_G601();
void Kompiliere_G602();
void Kompiliere_G603();
void Kompiliere_G604();

// ---- text files G170. to G173. ------------------------------------------------------------------
// G170., G171. (the keyword code)
void Kompiliere_G170_G171(int32_t code);
// G172., G173. (the keyword code)
void Kompiliere_G172_G173(int32_t code);

// ---- DATA cells (reached through the handler of DA) ---------------------------------------------
void Kompiliere_DATA();

// ---- logic chain --------------------------------------------------------------------------------
void Kompiliere_LD();
void Kompiliere_AND();
void Kompiliere_OR();
void Kompiliere_OUT();
void Kompiliere_NOT();
void Kompiliere_SET();
void Kompiliere_RES();
void Kompiliere_XOR();

// ---- inputs, outputs, markers, system markers ---------------------------------------------------
void Kompiliere_I();
void Kompiliere_O();
void Kompiliere_M();
void Kompiliere_SM();

// ---- timer, controller parameters, counters, analog outputs -------------------------------------
void Kompiliere_T();
// The TC form of T (a process-controller parameter write), reached through the
// handler of T with pcKompilerQuelle on the "T" and pcBefehlsEnde behind "TC".
void Kompiliere_TC();
void Kompiliere_CNT();
// DA lines: a DATA line (third character T) goes to Kompiliere_DATA, every
// other one to Kompiliere_DA_Analog, the handler of the analogue outputs.
void Kompiliere_DA();
// The analogue-output form of DA (the DATA form goes to Kompiliere_DATA).
void Kompiliere_DA_Analog();

// ---- CAN channels -------------------------------------------------------------------------------
// G701. to G705. (opcode 355 to 359)
void Kompiliere_G70x(uint16_t opcode);
void Kompiliere_G711();
void Kompiliere_G721();
void Kompiliere_G722();
void Kompiliere_G730();
void Kompiliere_G731();
// G741. to G744. (opcode 364 to 367)
void Kompiliere_G74x(uint16_t opcode);
// G751. to G754. (opcode 368 to 371)
void Kompiliere_G75x(uint16_t opcode);

// ---- serial ports -------------------------------------------------------------------------------
void Kompiliere_G500();
void Kompiliere_G501();
void Kompiliere_G502();
void Kompiliere_G503();
void Kompiliere_G504();
// G510. (0) and G511. (1)
void Kompiliere_G510_G511(int32_t variante);
void Kompiliere_G512();
void Kompiliere_G515();
// G520. (0) and G521. (1)
void Kompiliere_G520_G521(int32_t variante);
void Kompiliere_G531();
void Kompiliere_G532();
void Kompiliere_G533();
void Kompiliere_G534();
void Kompiliere_G535();
void Kompiliere_G540();
void Kompiliere_G541();
void Kompiliere_G542();

// ---- TCP links (reached through the handler of T) -----------------------------------------------
void Kompiliere_TCPL();

// ---- Modbus client ------------------------------------------------------------------------------
void Kompiliere_G301();
void Kompiliere_G302();
void Kompiliere_G303();
void Kompiliere_G304();
void Kompiliere_G311();
void Kompiliere_G312();
void Kompiliere_G313();
void Kompiliere_G314();
void Kompiliere_G321();
void Kompiliere_G322();
void Kompiliere_G323();
void Kompiliere_G324();
void Kompiliere_G331();
void Kompiliere_G332();
void Kompiliere_G333();
void Kompiliere_G334();
void Kompiliere_G390();
void Kompiliere_G300_ERROR();

// ---- RFID ---------------------------------------------------------------------------------------
void Kompiliere_RFID();

// ---- screen, message history, files -------------------------------------------------------------
void Kompiliere_SCREEN();
void Kompiliere_MESSAGE();
void Kompiliere_SCREENPW();
void Kompiliere_FILE_USB();
// MSG.HISTORY. (reached through the handler of M)
void Kompiliere_MSG_HISTORY();

// ---- envelope monitoring ------------------------------------------------------------------------
void Kompiliere_ENVELOPE();
