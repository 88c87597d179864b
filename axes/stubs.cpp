// Services of the axis layer that later work fills in; until then they do
// nothing.
#include "axes/axis_init.h"
#include "axes/axis_record.h"
#include "axes/axis_requests.h"
#include "axes/parameter_sets.h"

void AchsParameterSatz(int) {}
// The drive-family limits records until the parameter sets are built: the
// constant records, and the working copy of type 32 that its drive module
// updates.
namespace {
constexpr int32_t GRENZEN_LINEAR[7] = {134217727, 100, 100, 26843545, 8388607, 1, 1};   // 11, 16, 23
constexpr int32_t GRENZEN_12[7] = {8388607, 70, 1, 1677721, 8388607, 1, 1};
constexpr int32_t GRENZEN_VIRTUELL[7] = {80000, 1, 1, 16000, 8388607, 1, 1};          // 15, 30, 31
constexpr int32_t GRENZEN_S2[7] = {8388607, 1, 1, 1677721, 8388607, 1, 1};             // kinoTAR S2, 22
constexpr int32_t GRENZEN_32[7] = {10000, 1, 1, 2000, 100, 1, 1};
constexpr int32_t GRENZEN_34[7] = {4000, 80, 1, 800, 8388607, 1, 1};
std::atomic<int32_t> GrenzenKopie32[7] = {10000, 1, 1, 2000, 100, 1, 1};
}  // namespace

void AntriebsFamilienGrenzenInitialisieren() {
    for (int i = 0; i < 7; ++i) GrenzenKopie32[i] = GRENZEN_32[i];
}

int32_t AntriebsFamilienGrenzWort(int32_t typ, int wort, bool* hatFamilie) {
    const int32_t* satz = nullptr;
    if (typ == 11 || typ == 16 || typ == 23) satz = GRENZEN_LINEAR;
    else if (typ == 12) satz = GRENZEN_12;
    else if (typ == 15 || typ == 30 || typ == 31) satz = GRENZEN_VIRTUELL;
    else if (typ == 22 || IstKinoTarS2Typ(typ)) satz = GRENZEN_S2;
    else if (typ == 34) satz = GRENZEN_34;
    const bool bekannt = satz != nullptr || typ == 32;
    if (hatFamilie != nullptr) *hatFamilie = bekannt;
    if (!bekannt || wort < 0 || wort >= 7) return 0;
    return typ == 32 ? GrenzenKopie32[wort].load() : satz[wort];
}

// The drive parameter list parser is later work; until then a ZDR text is
// stored as text only.
int32_t LeseAntriebsParameterDatei(int32_t, int32_t) { return 0; }
