// The system error and the sequence error, and the operations that raise them.
#pragma once
#include <atomic>
#include <cstdint>

extern std::atomic<int32_t> Fehlernummer;
extern char Fehlermeldungstext[256];
extern std::atomic<int32_t> lAblaufFehlernummer;
extern char acAblaufFehlerText[256];
extern std::atomic<int32_t> lAblaufFehlerWert;
extern char acFehlerProgramm[24];
extern std::atomic<int32_t> lFehlerAblauf;
extern std::atomic<int32_t> lFehlerAchse;
extern std::atomic<int32_t> lFehlerKnoten;
// The further text buffer of the error state cleared with the others.
extern char acFehlerZusatzText[256];
// The compiler's error text.
extern char acKompilerFehlerText[256];

void FehlerMelden();
void FehlerMitWert(int32_t wert);
void FehlerMitDreiWerten(int32_t wert1, int32_t wert2, int32_t wert3);
void FehlerAntrieb(int32_t achsNummer, uint32_t code);
// Turns a pending sequence error (or a system error without text) into text,
// system error and history entry.
void AblaufFehlertextBearbeiten();
// Clears the whole error state as the runtime initialisation does.
void FehlerZustandLoeschen();

// Acknowledgement at the end of automatic, slave and manual operation.
void QuittiereFehler();
// Acknowledgement on the acknowledge request in basic and manual mode.
void QuittiereFehlerGrundstellung();
