// kinoTAR S2 servo drive module (drive types 17..21, 24, 25, 27..29, 33):
// node states, state names, permission table, identity checks, bus
// configuration lists and the RPDO1 sender.
//
// The module keeps nothing of its own between calls: all state lives in node
// record i and axis record i. One call of kinoTARS2_Zustandsmaschine takes the
// first pending request the node state accepts, then runs one step of the
// (possibly new) state.
#pragma once
#include <cstdint>

#include "can/sdo.h"

struct tMCSD;
struct AchsData;

// Node states named in the code (the full list of names is
// kinoTARS2_ZustandsNamen).
enum : int32_t {
    KT_GRUNDSTELLUNG = 0,
    KT_HOLE_DEVICE_TYPE = 1,
    KT_PRUEFE_DEVICE_TYPE = 2,
    KT_ERKANNT = 3,
    KT_ENTER_PREOPERATIONAL = 4,
    KT_DEAKTIVIERE_PDOS = 6,
    KT_SET_PDO_MAPPING = 7,
    KT_AKTIVIERE_PDOS = 8,
    KT_SET_START_NODE = 9,
    KT_IST_KONFIGURIERT = 11,
    KT_IST_INITIALISIERT = 13,
    KT_FREIGABE = 14,
    KT_IST_EINGESCHALTET = 15,
    KT_ABSCHALTEN = 16,
    KT_REFERENZ_COMMOBJ = 17,
    KT_REFERENZ_LISTE = 18,
    KT_REFERENZFAHRT = 19,
    KT_REFERENZ_ABSOLUT = 20,
    KT_REFERENZ_STOPP = 21,
    KT_MOVE_STARTE = 22,
    KT_MOVE = 23,
    KT_MOVE_NEUE_V = 24,
    KT_POSITION_ERREICHT = 25,
    KT_ENDSCHALTER_POSITIV = 26,
    KT_ENDSCHALTER_NEGATIV = 27,
    KT_STOPPE = 28,
    KT_SDO_TIMEOUT_ERKANNT = 30,
    KT_SDO_FEHLER_ERKANNT = 32,
    KT_KOMM_TIMEOUT_ERKANNT = 34,
    KT_LEISTUNGSTEIL_FEHLER = 36,
    KT_LEISTUNGSTEIL_WARTE = 37,
    KT_FEHLERCODE_HOLEN = 42,
    KT_LEISTUNGSTEIL_FEHLER_2 = 43,
    KT_SYNC_TIMEOUT = 40,
    KT_SYNC_TIMEOUT_ERKANNT = 41,
    KT_INIT_SDO_FEHLER_ERKANNT = 44,
    KT_FREIGABE_FEHLT = 46,
    KT_RESET_LEISTUNGSTEIL = 48,
    KT_SPANNUNG_FEHLT = 49,
    KT_PARAMETER_MIT_RESTART = 51,
    KT_HOLE_ANTRIEBSPARAMETER = 52,
    KT_MESSPOSITION = 53,
    KT_NEUER_STROMWERT = 55,
    KT_ACHSWERTE = 54,
    KT_PROGRAMM_SCHREIBEN = 56,
    KT_PROGRAMM_LESEN = 57,
    KT_COMMISSIONING_FEHLER = 58,
    KT_QUICKSTOPP = 59,
    KT_QUICKSTOPP_WARTE_HALT = 60,
    KT_PARAMETER_FEHLER = 61,
    KT_G123_STOPP = 62,
    KT_PC_SDO_SCHREIBEN = 63,
    KT_PC_SDO_LESEN = 64,
    KT_SYNCHRONLAGE = 65,
    KT_IPO_START = 66,
    KT_IPO_LAEUFT = 67,
    KT_IPO_STOPP = 68,
    KT_IPO_GESTOPPT = 69,
    KT_IPO_BEENDEN = 70,
    KT_IPO_ABBRECHEN = 71,
    KT_IPO_AUS = 72,
    KT_IPO_IST_AUS = 73,
    KT_IPO_EIN = 74,
    KT_IPO_IST_EIN = 75,
    KT_NEUE_GESCHWINDIGKEIT = 76,
    KT_DIGITALE_AUSGAENGE = 77,
    KT_FREIGABELOGIK_FALSCH = 78,
    KT_SYNCHRONISATION_EIN = 80,
    KT_SYNCHRONISATION_AUS = 81,
    KT_GANTRY_EIN = 82,
    KT_GANTRY_FEHLER = 83,
    KT_GANTRY_SCHLEPPFEHLER = 84,
    KT_GANTRY_KORREKTUR = 85,
    KT_MGANTRY_EIN = 86,
    KT_LIM_ERR_STOPP = 87,
    KT_PRUEFE_PREOPERATIONAL = 88,
    KT_PRUEFE_OPERATIONAL = 89,
    KT_RICHTUNG_POSITIV_GESPERRT = 90,
    KT_RICHTUNG_NEGATIV_GESPERRT = 91,
    KT_LESE_PARAMETERSATZ_NAME = 92,
    KT_LESE_ANTRIEBS_NAME = 93,
    KT_NODEGUARD_FEHLER_ERKANNT = 95,
    KT_RS232_UNITS = 96,
    KT_GEBER_SPEICHERN_TIMEOUT = 97,
    KT_QUICKSTOPP_WARTE_DISABLED = 98,
    KT_QUICKSTOPP_FEHLERWACHE = 99,
};

constexpr int KINOTARS2_ANZAHL_ZUSTAENDE = 100;
constexpr int KINOTARS2_ANZAHL_ERLAUBT = 97;  // rows 0..96

extern const char kinoTARS2_ZustandsNamen[KINOTARS2_ANZAHL_ZUSTAENDE][80];
// 4 bytes per node state 0..96: whole CommObj list transfer, one CommObj value
// or the names, tool SDO access, 0.
extern const uint8_t kinoTARS2_ZustandErlaubt[KINOTARS2_ANZAHL_ERLAUBT][4];
// The permission byte `art` (0..3) of a node state. The states 97 to 99 have
// no row: they allow single values and tool SDO access but no list transfer;
// any other state outside the table allows nothing.
uint8_t kinoTARS2_Erlaubt(int32_t zustand, int art);
// "N NAME" of a node state, or null.
const char* kinoTARS2_ZustandsName(int32_t zustand);

// ---- identity checks ---------------------------------------------------------------------
// The product code of a successor product of lProductcode: 1 when `produkt`
// is it.
int kinoTARS2_PruefeNachfolgeProduktcode(const tMCSD& knoten, const AchsData& achse, uint32_t produkt);
// 1 when lProductcode is accepted for the axis's drive type.
int kinoTARS2_PruefeAntriebstyp(const tMCSD& knoten, const AchsData& achse);
// Encoder checks over the CommObj 731 value.
int kinoTARS2_PruefeGeberTyp1(uint32_t wert);
int kinoTARS2_PruefeGeberTyp2(uint32_t wert);
// lGeberTyp, lGeberTypMaske, cGeberKlasse and bAbsolutGeber from CommObj 731.
void kinoTARS2_GeberKlasseSetzen(AchsData& achse, uint32_t wert);
bool kinoTARS2_IstNachfolgeProdukt(uint32_t produkt);

// ---- bus configuration lists -------------------------------------------------------------
constexpr int KINOTARS2_ANZAHL_MAPPING_KURZ = 41;
constexpr int KINOTARS2_ANZAHL_MAPPING_LANG = 46;
extern const tSDOListenEintrag kinoTARS2_PdoMapping1[KINOTARS2_ANZAHL_MAPPING_KURZ];
extern const tSDOListenEintrag kinoTARS2_PdoMapping2[KINOTARS2_ANZAHL_MAPPING_KURZ];
extern const tSDOListenEintrag kinoTARS2_PdoMapping3[KINOTARS2_ANZAHL_MAPPING_LANG];
extern const tSDOListenEintrag kinoTARS2_PdoMapping4[KINOTARS2_ANZAHL_MAPPING_LANG];
int kinoTARS2_SperrePdos(tMCSD& knoten);
int kinoTARS2_LadePdoMapping(tMCSD& knoten);
int kinoTARS2_LadeCobIds(tMCSD& knoten);

// ---- motion parameter lists (sent by node state 54) ----------------------------------------
int kinoTARS2_LadeBeschleunigungen(tMCSD& knoten, AchsData& achse);
int kinoTARS2_LadeAchsParameter(tMCSD& knoten, AchsData& achse);
int kinoTARS2_LadeReferenzfahrtParameter(tMCSD& knoten, AchsData& achse);
int kinoTARS2_LadeReferenzpunktSetzen(tMCSD& knoten, AchsData& achse);
// Homing speed 1 or 2 for the drive: in float mode the float field converted,
// else the integer one.
int32_t kinoTARS2_ReferenzGeschwindigkeit(const AchsData& achse, int nummer);

// Measured position from the CommObj 168 answer bytes 4..7 (signed 16.16
// motor revolutions) and the encoder increments per revolution.
int32_t kinoTARS2_Messposition(const uint8_t antwort4bis7[4], int32_t geberInkremente);
// A program read's value from answer bytes 4..7 by its size (1, 2, 3, else 4).
int32_t kinoTARS2_ParameterWert(const uint8_t antwort4bis7[4], uint8_t groesse);

// ---- process data ------------------------------------------------------------------------
// RPDO1 (target, controlword, mode of operation). 0 queued, 1 no transmit
// object free.
int kinoTARS2_SendeRPDO1(AchsData& achse, uint16_t controlwort, uint8_t modus);
// The 7 data bytes of RPDO1 as they are sent.
void kinoTARS2_RPDO1Daten(const AchsData& achse, uint16_t controlwort, uint8_t modus, uint8_t daten[7]);
