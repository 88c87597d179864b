// Services of the axis layer that later work fills in; until then they do
// nothing.
#include "axes/axis_init.h"
#include "axes/axis_record.h"
#include "axes/axis_requests.h"
#include "axes/parameter_sets.h"

AchsData atA[16];

void AchsenBearbeiteZustandsmaschine() {}
void AchsenBearbeiteAntriebe() {}
void AchsAnforderungsTabellenLoeschen() {}
void AchsenInitAnforderungen() {}
void SetzeAchsStartwerte() {
    for (int i = 0; i < 16; ++i) {
        atA[i].lAchsIndex = i;
        atA[i].lDigitalAusgangMaske = 0x0EFF0000u;
    }
}
void InitAchsData(int, int) {}
void AchsParameterSatz(int) {}
void AntriebsFamilienGrenzenInitialisieren() {}
