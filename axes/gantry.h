// Gantry coupling: up to three pairs of axes (a master and a slave that drive
// the two sides of one mechanical axis) built from each axis's gantry role
// (axis parameter 66, cGantryRolle), linked through pGantrySlave /
// pGantryMaster and checked for settings that master and slave must share.
#pragma once
#include <atomic>
#include <cstdint>

struct AchsData;

constexpr int ANZAHL_GANTRY_PAARE = 3;

// One pair: the axis indexes of master and slave (-1 none) and their records.
struct tGantryPaar {
    std::atomic<int32_t> lMaster;
    std::atomic<int32_t> lSlave;
    std::atomic<AchsData*> pMaster;
    std::atomic<AchsData*> pSlave;
};
extern tGantryPaar GantryPaare[ANZAHL_GANTRY_PAARE];

// Result of a failed coupling check.
constexpr int32_t GANTRY_KOPPLUNG_FEHLER = 113;
// Messages of the check (lAblaufFehlernummer).
constexpr int32_t MELDUNG_GANTRY_ROLLE = 592;                 // role taken twice, or a pair without partner
constexpr int32_t MELDUNG_GANTRY_SKALIERUNG = 910;
constexpr int32_t MELDUNG_GANTRY_INKREMENTE = 911;
constexpr int32_t MELDUNG_GANTRY_FREIGABEMODE = 912;
constexpr int32_t MELDUNG_GANTRY_EINSCHALTVERFAHRMODE = 913;
constexpr int32_t MELDUNG_GANTRY_OFF_RAMPE = 914;
constexpr int32_t MELDUNG_GANTRY_STOP_EINGANG = 915;
constexpr int32_t MELDUNG_GANTRY_START_EINGANG = 916;
constexpr int32_t MELDUNG_GANTRY_AUS_EINGANG = 917;
constexpr int32_t MELDUNG_GANTRY_EIN_EINGANG = 918;
constexpr int32_t MELDUNG_GANTRY_KOPPLUNGS_EINGANG = 919;
constexpr int32_t MELDUNG_GANTRY_KOPPLUNGS_AUSGANG = 920;
constexpr int32_t MELDUNG_GANTRY_REFERENZ_OFFSET = 921;

// Pair (0..2) and side of a gantry role: 11/12 pair 1, 21/22 pair 2, 31/32
// pair 3 (x1 master, x2 slave). False for any other value (a normal axis).
bool GantryRolleZerlegen(int32_t rolle, int* paar, bool* master);

// Builds the pairs from the roles of the axes with a drive type, links the
// records, sets the role flags (bGantryMaster, bGantrySlave, cKopplungsArt,
// bGantryGekoppelt, bGantryReferenziert) and compares the settings of each
// pair. 0 when consistent; else 113 with the message in lAblaufFehlernummer,
// the first axis concerned (index) in lFehlerAchse and, for 910..920, the
// slave's index in lAblaufFehlerWert. After a failed check no axis is a
// gantry axis: every role flag and every link is cleared. Raises nothing:
// the callers raise lAblaufFehlernummer with the axis numbers.
int32_t PruefeAchsKopplung();
