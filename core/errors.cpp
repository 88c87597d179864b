// Placeholder until this Part is built: keeps the records, does nothing.
#include "core/errors.h"

std::atomic<int32_t> Fehlernummer{0};
char Fehlermeldungstext[256];
std::atomic<int32_t> lAblaufFehlernummer{0};
char acAblaufFehlerText[256];
std::atomic<int32_t> lAblaufFehlerWert{0};
char acFehlerProgramm[24];
std::atomic<int32_t> lFehlerAblauf{0};
std::atomic<int32_t> lFehlerAchse{-1};
std::atomic<int32_t> lFehlerKnoten{0};
char acFehlerZusatzText[256];
char acKompilerFehlerText[256];

void FehlerMelden() {}
void FehlerMitWert(int32_t) {}
void FehlerMitDreiWerten(int32_t, int32_t, int32_t) {}
void FehlerAntrieb(int32_t, uint32_t) {}
void AblaufFehlertextBearbeiten() {}
void FehlerZustandLoeschen() {
    Fehlernummer = 0;
    lAblaufFehlernummer = 0;
    lAblaufFehlerWert = 0;
    lFehlerAblauf = 0;
    lFehlerAchse = -1;
    Fehlermeldungstext[0] = 0;
    acAblaufFehlerText[0] = 0;
    acFehlerProgramm[0] = 0;
    acFehlerZusatzText[0] = 0;
    acKompilerFehlerText[0] = 0;
}
void QuittiereFehler() {}
void QuittiereFehlerGrundstellung() {}
