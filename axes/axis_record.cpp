// The axis records and the shared group tables.
#include "axes/axis_record.h"

#include "core/config.h"

AchsData atA[ANZAHL_ACHS_RECORDS];
std::atomic<uint8_t> AchsGruppenSperre[ANZAHL_ACHS_GRUPPEN];
std::atomic<int32_t> AchsGruppenStatusTabelle[ANZAHL_ACHS_GRUPPEN + 1][ANZAHL_ACHS_RECORDS];
uint16_t AchsDummyWort;
std::atomic<int32_t> IpoAchsenTabelle[4] = {-1, -1, -1, -1};

// The count is read as unsigned and clamped, so any stored value above 16, including one that
// would be negative as signed, gives 16. For example, 20 gives 16 and 3 gives 3.
int32_t AnzahlKonfigurierteAchsen() {
    const uint32_t n = Lade(Systemkonfiguration.lAnzahlAchsen);
    return n > static_cast<uint32_t>(ANZAHL_ACHS_RECORDS) ? ANZAHL_ACHS_RECORDS : static_cast<int32_t>(n);
}
