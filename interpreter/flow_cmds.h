// The executors of the flow commands (flow.cpp), the watchdog events, machine
// requests and CASE selections (watchdog_case_cmds.cpp) and the program
// commands by name (program_name_cmds.cpp), private to those files: the
// helpers they share and the executors that RegistriereAblaufSteuerBefehle
// registers. An executor takes its record and gives its result by the rules
// of the interpreter step.
#pragma once
#include <cstdint>
#include <cstring>

#include "interpreter/slots.h"

namespace ablaufbefehle {

constexpr int32_t FEHLER_WERT_BEREICH = 532;

// The name of a 10-word field, terminated.
struct tName {
    char text[ABLAUF_NAME_GROESSE] = {};
    explicit tName(const void* feld) {
        if (feld != nullptr) std::memcpy(text, feld, ABLAUF_NAME_ZEICHEN);
        text[ABLAUF_NAME_ZEICHEN] = 0;
    }
};

// ---- helpers and flow commands (flow.cpp) ----
int32_t Laenge(const uint16_t* b);
int32_t Lang(const uint16_t* b, int wort);
int32_t Ablauf();
bool SlotHatProgramm(int32_t ablauf, const char* name);
uint32_t RueckkehrpunktSetzen(const uint16_t* befehl);
bool TiefeErlaubt();
void AufrufVonBefehl(const uint16_t* befehl, const void* name);
bool EigenerAblaufFrei();
bool NummerAlsName(int32_t wert, uint16_t stellen, char* ziel);
void NameAusText(char* ziel, const char* quelle);
bool TypPruefen(const char* name, uint16_t typ);

// ---- watchdog events, machine requests and CASE (watchdog_case_cmds.cpp) ----
int32_t Exec188_G401_WatchdogAus(const uint16_t* b);
int32_t Exec189_G421_SprungZeitKonst(const uint16_t* b);
int32_t Exec190_G421_SprungZeitN(const uint16_t* b);
int32_t Exec191_G422_UnterprogrammZeitKonst(const uint16_t* b, int32_t aktion);
int32_t Exec192_G422_UnterprogrammZeitN(const uint16_t* b, int32_t aktion);
int32_t Exec195_START_Maschine(const uint16_t* b);
int32_t Exec196_STOP_Maschine(const uint16_t* b);
int32_t Exec197_BREAK_Maschine(const uint16_t* b);
int32_t Exec524_CASE_WarteEnde(const uint16_t* b);
int32_t Exec201_CASEJMP_Sprung(const uint16_t* b);
int32_t Exec202_CASESUB_Unterprogramm(const uint16_t* b);
int32_t Exec203_CASERUN_AblaufAktion(const uint16_t* b);
int32_t Exec279_CASESTORE_Speichern(const uint16_t* b);

// ---- program commands by name (program_name_cmds.cpp) ----
bool StoreNachName(const char* name);
int32_t Exec18_STORE_Speichern(const uint16_t* b);
int32_t Exec388_STORE_Name(const uint16_t* b);
int32_t Exec389_STORE_NameString(const uint16_t* b);
int32_t Exec390_STORE_NameNummer(const uint16_t* b);
int32_t Exec313_N_ProgrammStatusName(const uint16_t* b);
int32_t Exec377_N_ProgrammStatusNummer(const uint16_t* b);
int32_t Exec378_N_ProgrammStatusString(const uint16_t* b);
int32_t Exec379_N_ProgrammStatusEigenerString(const uint16_t* b);
int32_t Exec380_SUB_NameNummer(const uint16_t* b);
int32_t Exec381_SUB_NameString(const uint16_t* b);
int32_t Exec382_SUB_NameText(const uint16_t* b);
int32_t Exec515_RUN_NameEigenerString(const uint16_t* b);
int32_t Exec516_SLEEP_NameEigenerString(const uint16_t* b);
int32_t Exec517_CANCEL_NameEigenerString(const uint16_t* b);
int32_t Exec518_RUN_NameString(const uint16_t* b);
int32_t Exec519_SLEEP_NameString(const uint16_t* b);
int32_t Exec520_CANCEL_NameString(const uint16_t* b);
int32_t Exec435_JMP_SprungGeprueft(const uint16_t* b);

}  // namespace ablaufbefehle
