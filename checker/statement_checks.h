// The statement checks that the line check calls, one per keyword (or per group
// of keywords that share a form). Each starts with pcKompilerQuelle on its
// keyword and pcBefehlsEnde behind it, sets lKompilerFehler at the first
// violation and leaves the cursor on the offending column; on success it leaves
// the cursor at the end of the line, at a ";", or behind the blank that follows
// its statement (the line check then recognises a further statement there).
//
// Each statement family lives in a file of its own. A check that is not built
// yet has a placeholder in checker/stubs.cpp which refuses the statement with
// error 53 (a statement without a check handler); the family that builds the
// check replaces the placeholder with its definition, so the dispatch of the
// line check never changes.
#pragma once
#include <cstdint>

// ---- flow statements --------------------------------------------------------------------
void Pruefe_END();           // END
void Pruefe_Sprungmarke();   // ${name}
void Pruefe_JMP();           // JMP {target}, JMP-LINE.N{r}, JMP-LINE-IPO.N{r}
void Pruefe_SUB();
void Pruefe_RUN_SLEEP_CANCEL(int32_t befehl);   // codes 24, 25, 26
void Pruefe_G21_G22(int32_t befehl);            // codes 75, 76
void Pruefe_T();                                // T, TC, TIME and (through Pruefe_TCPL) TCPL
void Pruefe_INC();
void Pruefe_DEC();
void Pruefe_CASE();                             // codes 16..21 (bCaseJmpBlock set before)
void Pruefe_CaseZeile();                        // "(" lines of a CASE block
void Pruefe_ELSE();
void Pruefe_G421_G422_G423(int32_t befehl);     // codes 101, 102, 103
// Input bit I{1..8192}.0/.1 and the separator (the I statement and a bit operand).
void Pruefe_I();
// The TC form of T (writing a process-controller parameter); called by the T
// check with pcKompilerQuelle on the "T" and pcBefehlsEnde behind "TC".
void Pruefe_TC();
// The RFID bit operand of the bit statements and of G21/G22, from its "R" on,
// ending with its separator check: 1 when it passed.
int32_t PruefeRfidBit();

// ---- bit logic and process image ---------------------------------------------------------
void Pruefe_O();
void Pruefe_M();
void Pruefe_Logik(int32_t befehl);              // LD, AND, OR, XOR (28, 29, 30, 48)
void Pruefe_OUT_NOT(int32_t befehl);            // 33, 34
void Pruefe_SET_RES(int32_t befehl);            // 35, 36
void Pruefe_G600_G604(int32_t befehl);          // 122..126

// ---- axis statements ---------------------------------------------------------------------
void Pruefe_A();
void Pruefe_FA();
void Pruefe_START_STOP(int32_t befehl);         // 37, 38
// The axis forms START.A{n}, START.AX, STOP.A{n}, STOP.AX (pcBefehlsEnde on the ".").
void Pruefe_START_STOP_Achse(int32_t befehl);
void Pruefe_G25_A();
void Pruefe_G29_A();
void Pruefe_G90_G91(int32_t befehl);            // 80, 81
void Pruefe_G100();
void Pruefe_G101();
void Pruefe_G123_A(int32_t befehl);             // 85 (G123.A), 153 (G123Q.A)
void Pruefe_G140_G143(int32_t befehl);          // 86..89
void Pruefe_G210_G213(int32_t befehl);          // 93, 96
void Pruefe_G211_G212(int32_t befehl);          // 94, 95
void Pruefe_G221_G222_G230(int32_t befehl);     // 97, 98, 99

// ---- serial channels ---------------------------------------------------------------------
void Pruefe_G500();
void Pruefe_G512();
void Pruefe_G515();
void Pruefe_G520_G521(int32_t befehl);          // 113, 114
void Pruefe_G531();
void Pruefe_G532();
void Pruefe_G533_G535(int32_t befehl);          // 117, 181
void Pruefe_G534();

// ---- N, R and S statements -----------------------------------------------------------------
void Pruefe_N();
void Pruefe_R();
void Pruefe_S();

// The parameters of the process controller that the TC statements and the N
// and R reads name (28 bytes a row). Defined with the N statement checks.
struct tTcParameter {
    uint16_t wIntegerKennung;  // identifier of the integer access, 0 = none
    uint16_t wReellKennung;    // identifier of the real access, 0 = none
    uint8_t bSchreibenErlaubt;
    char acName[23];           // NUL-terminated
};
static_assert(sizeof(tTcParameter) == 28);
constexpr int32_t ANZAHL_TC_PARAMETER_MAX = 12;
extern const tTcParameter TcParameterTabelle[ANZAHL_TC_PARAMETER_MAX];
// The number of rows in use, stored beside the table and read from there.
extern const int32_t lTcParameterAnzahl;
// The first row whose name equals `name` exactly, or nullptr.
const tTcParameter* SucheTcParameter(const char* name);

// ---- axis and drive statements ---------------------------------------------------------------
void Pruefe_G01();
void Pruefe_FB();
void Pruefe_RA();
void Pruefe_G26_A();
void Pruefe_IPOEND();
void Pruefe_G231_A();
void Pruefe_G110_G111();
void Pruefe_ON();
void Pruefe_OFF();
void Pruefe_ABORT();
void Pruefe_SSI();
void Pruefe_PARAMETER_LT(uint32_t antriebsTyp);  // called with drive type 11
void Pruefe_PARAMETER_S2();
void Pruefe_G160_G161_usw();
void Pruefe_G144_G145();
void Pruefe_G182_G183();

// ---- CAN statements --------------------------------------------------------------------------
void Pruefe_G701_G702_usw();
void Pruefe_G711();
void Pruefe_G721_G722(int32_t sprungziel);      // 1 for G721. (jump target), 0 for G722.
void Pruefe_G730();
void Pruefe_G731();
void Pruefe_G741_G742_usw();                    // G741.-G744. and G751.-G754.
void Pruefe_G190();
void Pruefe_G191();
void Pruefe_G192();

// ---- PUT and STORE -----------------------------------------------------------------------------
void Pruefe_PUT_PUTI();
void Pruefe_STORE();

// ---- Modbus client -----------------------------------------------------------------------------
void Pruefe_G301_G311();
void Pruefe_G302_G312();
void Pruefe_G303_G313();
void Pruefe_G304();
void Pruefe_G314();
void Pruefe_G321();
void Pruefe_G322();
void Pruefe_G323();
void Pruefe_G324();
void Pruefe_G331();
void Pruefe_G332();
void Pruefe_G333();
void Pruefe_G334();
void Pruefe_G390();

// ---- RFID, TCP links -----------------------------------------------------------------------------
void Pruefe_RFID();
void Pruefe_TCPL();

// ---- files, messages, screens --------------------------------------------------------------------
void Pruefe_FILE_USB();
void Pruefe_G170_G171();
void Pruefe_G172_G173();
void Pruefe_MSG_HISTORY();
void Pruefe_G300_ERROR();
void Pruefe_SCREEN();
void Pruefe_SCREENPW();
void Pruefe_MESSAGE();

// ---- envelope, DATA, analog output, counter and others ---------------------------------------
void Pruefe_ENVELOPE();
// DA lines: a DATA line (third character T) goes to Pruefe_DATA, every
// other one to Pruefe_DA_Analog, the check of the analogue outputs.
void Pruefe_DA();
void Pruefe_DA_Analog();
void Pruefe_DATA();
// The analogue-output form of DA (DA{c}:=N{r} / R{r}), cursor on the keyword.
void Pruefe_DA_Analog();
void Pruefe_CNT();
void Pruefe_G11();
void Pruefe_SM();
