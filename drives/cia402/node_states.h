// Node states of the command-code linear drives RQ3/RQ8 (drive types 30 and
// 31). The virtual axis (type 15) runs on the same state numbers and has no
// table of its own, so the numbers, the state-name table of the diagnostics
// dump, the drive-state history KvlStatus and the family limits shared by
// the types 15, 30 and 31 live here, apart from either module.
#pragma once
#include <cstdint>

struct tMCSD;
struct AchsData;

// The node states with their names (number, name); the table text of a
// state is the number, a blank and the name.
#define RQ3_ZUSTANDS_LISTE(X)                          \
    X(0, IST_IN_GRUNDSTELLUNG)                         \
    X(1, HOLE_VOM_SLAVE_DEVICE_TYPE)                   \
    X(2, PRUEFE_OB_DEVICE_TYPE_DA)                     \
    X(3, ERKANNT)                                      \
    X(4, SET_ENTER_PREOPERATIONAL_NODE)                \
    X(5, WARTEZEIT_NACH_SET_ENTER_PREOPERATIONAL_NODE) \
    X(6, SET_PDO_MAPPING)                              \
    X(7, RESET_NODE)                                   \
    X(8, WARTEZEIT_NACH_RESET_NODE)                    \
    X(9, SET_START_NODE)                               \
    X(10, WARTEZEIT_NACH_SET_START_NODE)               \
    X(11, IST_KONFIGURIERT)                            \
    X(12, LESE_DRIVE_DATA_TRENNZEIT)                   \
    X(13, IST_INITIALISIERT)                           \
    X(14, MACHE_FREIGABE_DER_ACHSE)                    \
    X(15, IST_EINGESCHALTET)                           \
    X(16, MACHE_ZURUECKSETZEN_FREIGABE_DER_ACHSE)      \
    X(17, LADE_PARAMETER_FUER_REFERENZFAHRT)           \
    X(18, MACHE_REFERENZFAHRT)                         \
    X(19, STOPPE_REFERENZFAHRT)                        \
    X(20, MOVE_ACHSE)                                  \
    X(21, STOPPE_ACHSE)                                \
    X(22, JOG_MOVE_ACHSE)                              \
    X(23, SDO_TIME_OUT_ERROR_ERKANNT)                  \
    X(24, SDO_TIME_OUT_ERROR)                          \
    X(25, SDO_KOMMUNIKATIONS_ERROR_ERKANNT)            \
    X(26, SDO_KOMMUNIKATIONS_ERROR)                    \
    X(27, KOMMUNIKATIONS_TIME_OUT_ERROR_ERKANNT)       \
    X(28, KOMMUNIKATIONS_TIME_OUT_ERROR)               \
    X(29, FEHLER_LEISTUNGSTEIL_ERKANNT)                \
    X(30, FEHLER_LEISTUNGSTEIL)                        \
    X(31, CONTROLWORT_TIME_OUT_ERROR_ERKANNT)          \
    X(32, CONTROLWORT_TIME_OUT_ERROR)                  \
    X(33, MACHE_RESET_LEISTUNGSTEIL)                   \
    X(34, TIME_OUT_BEI_SYNC_MESSAGE_ERKANNT)           \
    X(35, TIME_OUT_BEI_SYNC_MESSAGE)                   \
    X(36, LEISTUNGSTEIL_HOLE_ERROR_CODE)               \
    X(37, UEBERTRAGE_NEUE_ACHSWERTE)                   \
    X(38, F_LEISTUNGSTEIL_ERKANNT_NO_REMOTE)           \
    X(39, INIT_DO_KOMMUNIKATIONS_ERROR_ERKANNT)        \
    X(40, INIT_SDO_KOMMUNIKATIONS_ERROR)               \
    X(41, MOVE_ACHSE_POSITION_ERREICHT)                \
    X(42, FEHLER_REMOTE_GESPERRT_ERKANNT)              \
    X(43, FEHLER_REMOTE_GESPERRT)                      \
    X(44, QUICKSTOPP_ACHSE)                            \
    X(45, QUICKSTOPP_WARTE_BIS_ACHSE_STEHT)

#define RQ3_ZUSTAND_ENUM(nummer, name) RQ3_##name = nummer,
enum RQ3Zustand : int32_t { RQ3_ZUSTANDS_LISTE(RQ3_ZUSTAND_ENUM) };
#undef RQ3_ZUSTAND_ENUM

// The table text of a state: the number, a blank and the name. The modules
// that share these states fill their name tables with it.
#define RQ3_ZUSTAND_TEXT(nummer, name) #nummer " " #name,

constexpr int RQ3_ANZAHL_ZUSTAENDE = 46;
constexpr int RQ3_ZUSTANDS_NAMEN_LAENGE = 80;  // bytes per row of the name table

// One 80-byte row per state: "0 IST_IN_GRUNDSTELLUNG" .. "45 QUICKSTOPP_...".
extern const char RQ3_ZustandsNamen[RQ3_ANZAHL_ZUSTAENDE][RQ3_ZUSTANDS_NAMEN_LAENGE];
// The row of a node state; null for a state beyond the table (never look it up).
const char* RQ3_ZustandsName(int32_t zustand);

// ---- drive-state history ----------------------------------------------------------------

constexpr int KVL_HISTORIE_EINTRAEGE = 20;

// When the node's state or sub-step differs from the newest entry of the axis's
// KvlStatus: entries 0..18 move to 1..19 and entry 0 := {1-ms tick, state,
// sub-step}. The QJRT module records always.
void KvlStatusHistorieEintragen(const tMCSD& knoten, AchsData& achse);
// The same, but only while the axis's history switch (bHistorieAktiv) is set:
// the check of the modules of drive types 15, 30 and 31, made at the start
// and at the end of every call of their state machine.
void KvlStatusHistoriePruefen(const tMCSD& knoten, AchsData& achse);

// ---- family limits ------------------------------------------------------------------------

// The limits record shared by the drive types 15, 30 and 31 (the axis layer's
// AntriebsFamilienGrenzen): word 0 the highest speed, word 2 the replacement
// of a too small speed parameter 4, words 4 and 5 the highest and lowest ramp
// value.
const int32_t* RQ3_FamilienGrenzen();
