// The automatic seen from the operating-mode thread: its start (state 10),
// the file and console work while it runs (states 11 to 13 and 15 to 19) and
// its end, once the sequence control has cleared AutomatikAktiv.
//
// AutomatikStartBearbeiten and AutomatikBearbeiten are declared with the
// operating-mode thread (core/operating_mode.h).
#pragma once
#include <atomic>
#include <cstdint>

struct tCanKanal;

// Requests of the console's program-list unit, served while the automatic runs.
extern std::atomic<uint16_t> wVaduvSeiteAnforderung;             // page, with time-out
extern std::atomic<uint16_t> wVaduvSeiteAnforderungOhneTimeout;  // page, without time-out
extern std::atomic<uint8_t> bVaduvKopierAnforderung;
extern std::atomic<uint8_t> bVaduvUmbenennAnforderung;
extern std::atomic<uint8_t> bVaduvLoeschAnforderung;
constexpr int VADUV_NAME_GROESSE = 80;
// Selected program and the new name typed on the console; written by the
// console server before it sets a request byte, read here after it.
extern char acVaduvQuellName[VADUV_NAME_GROESSE];
extern char acVaduvNeuerName[VADUV_NAME_GROESSE];

// Results of the program-list operations (program-operation messages).
constexpr int32_t PROGRAMM_OPERATION_QUELLE_FEHLT = 1;
constexpr int32_t PROGRAMM_OPERATION_NAME_UNGUELTIG = 2;
constexpr int32_t PROGRAMM_OPERATION_NAME_VORHANDEN = 3;
constexpr int32_t PROGRAMM_OPERATION_IN_BENUTZUNG = 4;

// The copy, rename and delete requests of the console's program list (one
// pass each; called from AutomatikBearbeiten).
void ProgrammListenAnforderungenBearbeiten();

// Services of other subsystems that the start and end of the automatic use.
// Park message object 7 of the user CAN channels.
void CanKanalSendeObjektParken();
// 0 when the channel's pending node guard was cancelled, 1 when none of it was pending.
int32_t CanKanalNodeGuardAbbrechen(tCanKanal& kanal);
// One status report frame on the serial report channel.
void MeldekanalStatusSenden();
// The file blocks of all 65 slots: cleared at the start, their requests at the end.
void AutomatikFileDatenLoeschen();
void AutomatikFileAnforderungenLoeschen();
