// The axis state machine: the 136 axis states with their names and their
// constant property table, and one pass of the machine over one axis record.
//
// Every part of the system asks whether an axis is on, moving, stopped,
// faulted ... only through the property table. `lStatus` is also written by
// the drive modules, so a state outside 0..135 can reach the readers; the
// accessors below never index the tables with it: such a state reads as the
// row of state 48 (faulted), and the machine itself moves such an axis to 47.
#pragma once
#include <cstdint>

#include "axes/axis_record.h"

constexpr int ACHS_STATUS_NAMEN_LAENGE = 256;        // bytes per row of AchsStatusNamen
constexpr int ACHS_STATUS_EIGENSCHAFTEN_BREITE = 32; // bytes per row of AchsStatusEigenschaften; 0..16 used

// Property bytes of an axis state (columns of AchsStatusEigenschaften).
enum AchsStatusByte : int {
    ASE_EIN = 0,             // on: the power stage is enabled
    ASE_FAEHRT = 1,          // moving
    ASE_GESTOPPT = 2,        // stopped (holding a stop)
    ASE_IN_POSITION = 3,     // in position
    ASE_DISABLED = 4,        // disabled at rest
    ASE_SAFE = 5,            // safe
    ASE_AUS = 6,             // off-like (not installed, initialising, disabled, safe)
    ASE_STOERUNG = 7,        // fault
    ASE_REFERENZFAHRT = 8,   // homing
    ASE_EINGESCHALTET = 9,   // switched on (the on-family, including transitional on states)
    ASE_MESSMODE = 10,       // measuring mode
    ASE_IPO = 11,            // interpolation
    ASE_NULL = 12,           // always 0
    ASE_UEBERGANG = 13,      // transitional: waiting for the drive module or a delay
    ASE_STABIL = 14,         // settled (0 while installing/initialising and while a stop completes)
    ASE_STATUSKLASSE = 15,   // status class 0..16 for the servers
    ASE_STATUSMASKE = 16,    // status bit mask: 1 on, 2 stopped, 4 off, 8 safe, 16 installing/disabled, 32 measuring, 64 fault
};

// The axis states by name (the number is the value of lStatus).
enum AchsStatusWert : int32_t {
    AS_NOP_NICHT_INSTALLIERT = 0,
    AS_HARDWAREKONFIGURATION_NACH_POWER_ON = 1,
    AS_IST_IN_HARDWAREKONFIGURATION = 2,
    AS_ACHSE_WARTE_OB_VORHANDEN = 3,
    AS_ACHSE_IST_VORHANDEN = 4,
    AS_ACHSE_WARTE_BIS_INITIALISIERT = 5,
    AS_ACHSE_IST_INITIALISIERT = 6,
    AS_IST_DISABLED = 7,
    AS_SOLL_ON_GESCHALTET_WERDEN_WARTEZEIT = 8,
    AS_ACHSE_SOLL_ON_GESCHALTET_WERDEN = 9,
    AS_ACHSE_WIRD_ON_GESCHALTET = 10,
    AS_ACHSE_WURDE_ON_GESCHALTET = 11,
    AS_WURDE_ON_GESCHALTET_SW_EIN_MODE = 12,
    AS_ACHSE_IST_ON = 13,
    AS_ACHSE_SOLL_GESTARTET_WERDEN = 14,
    AS_ACHSE_IST_GELADEN = 15,
    AS_ACHSE_IST_GELADEN_UND_GESTOPPT = 16,
    AS_ACHSE_WURDE_GESTARTET = 17,
    AS_ACHSE_LAEUFT = 18,
    AS_ACHSE_HAT_ZIELPOSITION_ERREICHT = 19,
    AS_ACHSE_IST_IN_POSITION = 20,
    AS_ACHSE_SOLL_GESTOPPT_WERDEN = 21,
    AS_ACHSE_WURDE_GESTOPPT = 22,
    AS_ACHSE_WURDE_GESTOPPT1 = 23,
    AS_ACHSE_WURDE_GESTOPPT2 = 24,
    AS_IST_GESTOPPT_MIT_FAHRAUFTRAG = 25,
    AS_IST_GESTOPPT_OHNE_FAHRAUFTRAG = 26,
    AS_ACHSE_INTERPOLIERT = 27,
    AS_ACHSE_IST_GESTOPPT_BEI_INTERPOLATION = 28,
    AS_REFERENZFAHRT_SOLL_GESTARTET_WERDEN = 29,
    AS_ACHSE_REFERENZFAHRT_WURDE_GESTARTET = 30,
    AS_ACHSE_REFERENZFAHRT_LAEUFT = 31,
    AS_REFERENZFAHRT_REFERENZPUNKT_ERREICHT = 32,
    AS_ACHSE_REFERENZFAHRT_BEENDET = 33,
    AS_ACHSE_REFERENZFAHRT_FERTIG = 34,
    AS_REFERENZFAHRT_SOLL_GESTOPPT_WERDEN = 35,
    AS_ACHSE_REFERENZFAHRT_WURDE_GESTOPPT = 36,
    AS_ACHSE_REFERENZFAHRT_IST_GESTOPPT = 37,
    AS_ACHSE_SOLL_DISABLED_WERDEN = 38,
    AS_ACHSE_WURDE_DISABLED = 39,
    AS_ACHSE_WIRD_SAFE_GESCHALTET = 40,
    AS_ACHSE_WIRD_SAFE_WARTEZEIT_BREMSE = 41,
    AS_ACHSE_WIRD_SAFE_SET_AUSGANG = 42,
    AS_WIRD_SAFE_WARTEZEIT_ANLAUFSPERRE = 43,
    AS_ACHSE_IST_SAFE = 44,
    AS_ACHSE_WIRD_UNSAFE_RESET_AUSGANG = 45,
    AS_WIRD_UNSAFE_WARTEZEIT_ANLAUFSPERRE = 46,
    AS_ACHSE_STOERUNG_ERKANNT = 47,
    AS_ACHSE_IST_GESTOERT = 48,
    AS_ACHSE_WURDE_AUF_NOT_HALT_GESCHALTET = 49,
    AS_ACHSE_IST_AUF_NOT_HALT = 50,
    AS_ACHSE_G26_WURDE_GESTARTET = 51,
    AS_UEBERNEHME_MOTORPOS_UND_MACHE_ON = 52,
    AS_SOLL_JOG_POSITIV_GESTARTET_WERDEN = 53,
    AS_SOLL_JOG_NEGATIV_GESTARTET_WERDEN = 54,
    AS_ACHSE_JOG_WURDE_GESTARTET = 55,
    AS_ACHSE_JOG_LAEUFT = 56,
    AS_ACHSE_JOG_SOLL_GESTOPPT_WERDEN = 57,
    AS_ACHSE_WARTE_WAEHREND_DISABLED_WIRD = 58,
    AS_ACHSE_MESSMODE_SOLL_AKTIVIERT_WERDEN = 59,
    AS_MESSMODE_WARTE_WAEHREND_DISABLED_WIRD = 60,
    AS_ACHSE_MESSMODE_WURDE_AKTIVIERT = 61,
    AS_ACHSE_MESSMODE_AKTIV = 62,
    AS_ACHSE_MESSMODE_SOLL_DEAKTIVIERT_WERDEN = 63,
    AS_ACHSE_MESSMODE_WIRD_DEAKTIVIERT = 64,
    AS_ACHSE_MESSMODE_WURDE_DEAKTIVIERT = 65,
    AS_ACHSE_MESSMODE_AKTIV_GESTOPPT = 66,
    AS_ACHSE_MESSMODE_AKTIV_DISABLED = 67,
    AS_ACHSE_MESSMODE_AKTIV_SAFE = 68,
    AS_MESSMO_AKTIV_WIRD_UNSAFE_RESET_AUSGANG = 69,
    AS_MMA_WIRD_UNSAFE_WARTEZEIT_ANLAUFSPERRE = 70,
    AS_MESSMODE_AKTIV_ON_VERZOEGRUNGSZEIT = 71,
    AS_MESSMODE_WIRD_SAFE_GESCHALTET = 72,
    AS_MESSMODE_WIRD_SAFE_WARTEZEIT_BREMSE = 73,
    AS_MESSMODE_WIRD_SAFE_SET_AUSGANG = 74,
    AS_MESSMO_WIRD_SAFE_WARTEZEIT_ANLAUFSPERRE = 75,
    AS_MACHE_RESET_LEISTUNGSTEIL = 76,
    AS_MACHE_RESET_LEISTUNGSTEIL_WARTE_BIS_OK = 77,
    AS_MACHE_RESET_LEISTUNGSTEIL_IST_OK = 78,
    AS_ACHSE_WARTE_VOR_IST_ON = 79,
    AS_IPO_SOLL_GESTARTET_WERDEN = 80,
    AS_IPO_LAEUFT = 81,
    AS_IPO_SOLL_GESTOPPT_WERDEN = 82,
    AS_IPO_WURDE_GESTOPPT = 83,
    AS_IPO_IST_GESTOPPT = 84,
    AS_IPO_SOLL_BEENDET_WERDEN = 85,
    AS_IPO_WURDE_BEENDET = 86,
    AS_IPO_SOLL_ABGEBROCHEN_WERDEN = 87,
    AS_IPO_WURDE_ABGEBROCHEN = 88,
    AS_IPO_ACHSE_SOLL_DISABLED_WERDEN = 89,
    AS_IPO_ACHSE_WARTE_WAEHREND_DISABLED_WIRD = 90,
    AS_IPO_ACHSE_WURDE_DISABLED = 91,
    AS_IPO_ACHSE_IST_DISABLED = 92,
    AS_IPO_A_SOLL_ON_GESCHALTET_W_WARTEZEIT = 93,
    AS_IPO_ACHSE_SOLL_ON_GESCHALTET_WERDEN = 94,
    AS_IPO_ACHSE_WIRD_ON_GESCHALTET = 95,
    AS_IPO_ACHSE_WURDE_ON_GESCHALTET = 96,
    AS_SGANTRY_SLAVE_SOLL_ON_GESCHA_WERDEN = 97,
    AS_SGANTRY_SLAVE_WURDE_ON_GESCHALTET = 98,
    AS_SGANTRY_IST_ON = 99,
    AS_SGANTRY_IST_GESTOPPT = 100,
    AS_SGANTRY_REF_WURDE_GESTARTET = 101,
    AS_SGANTRY_REFERENZFAHRT_LAEUFT = 102,
    AS_SGANTRY_REF_REFERENZPUNKT_ERREICHT = 103,
    AS_SGANTRY_REFERENZFAHRT_FERTIG = 104,
    AS_SGANTRY_REFERENZFAHRT_GESTOPPT = 105,
    AS_GANTRY_SOLL_ON_GESCHALTET_WERDEN = 106,
    AS_GANTRY_MASTER_WIRD_ON_GESCHALTET = 107,
    AS_GANTRY_MASTER_WURDE_ON_GESCHALTET = 108,
    AS_SLAVE_SOLL_ON_GESCHALTET_WERDEN = 109,
    AS_GANTRY_SLAVE_WURDE_ON_GESCHALTET = 110,
    AS_GANTRY_ACHSEN_WARTE_VOR_IST_ON = 111,
    AS_GANTRY_ACHSEN_SIND_ON = 112,
    AS_GANTRY_MAS_REF_SOLL_GESTARTET_WERDEN = 113,
    AS_GANTRY_MAS_REF_WURDE_GESTARTET = 114,
    AS_GA_MA_REF_DEAKTI_UMKEHRUNG_MA_SLA = 115,
    AS_GANTRY_MAS_REF_LAEUFT = 116,
    AS_GANTRY_MAS_REF_REFERENZPUNKT_ERREICHT = 117,
    AS_GANTRY_MAS_REF_BEENDET = 118,
    AS_GANTRY_MASTER_REF_WARTEZEIT = 119,
    AS_GANTRY_AKTIVIERE_UMKEHRUNG_MAS_SLA = 120,
    AS_GANTRY_SLA_REF_WURDE_GESTARTET = 121,
    AS_GANTRY_SLA_REF_LAEUFT = 122,
    AS_GANTRY_SLA_REF_REFERENZPUNKT_ERREICHT = 123,
    AS_GANTRY_SLA_REF_BEENDET = 124,
    AS_GANTRY_DEAKTIVIERE_UMKEHRUNG_MAS_SLA = 125,
    AS_GANTRY_REF_KORREKTURFAHRT_SLA_LAEUFT = 126,
    AS_GANTRY_REF_KORREKTURFAHRT_SLA_FERTIG = 127,
    AS_GANTRY_REFERENZFAHRT_FERTIG = 128,
    AS_GA_SL_POS_KOR_NACH_ON_WURDE_GESTARTET = 129,
    AS_GA_SL_POS_KORREKTUR_NACH_ON_IST_OK = 130,
    AS_GA_SL_REF_FAHRT_SOLL_GESTOPPT_WERDEN = 131,
    AS_GA_SLAVE_REFERENZFAHRT_IST_GESTOPPT = 132,
    AS_GA_STOPREF_DEAKTI_UMKEHRUNG_MAS_SLA = 133,
    AS_ACHSE_IPO_STARTE_NACH_STOP_WARTEZEIT = 134,
    AS_PRUEFE_IN_POSITIONS_FENSTER = 135,
};

// The state whose row answers for a state outside 0..135.
constexpr int32_t ACHS_STATUS_UNGUELTIG_ERSATZ = AS_ACHSE_IST_GESTOERT;

// Names of the states: the number, a blank and the name (diagnostics dumps).
extern const char AchsStatusNamen[ANZAHL_ACHS_STATUS][ACHS_STATUS_NAMEN_LAENGE];
// 136 rows of 32 bytes, indexed by lStatus; bytes 0..16 used, 17..31 are 0.
extern const uint8_t AchsStatusEigenschaften[ANZAHL_ACHS_STATUS][ACHS_STATUS_EIGENSCHAFTEN_BREITE];

// True for a state 0..135.
constexpr bool AchsStatusGueltig(int32_t status) { return status >= 0 && status < ANZAHL_ACHS_STATUS; }
// The row of a state; a state outside 0..135 gets the row of state 48.
const uint8_t* AchsStatusZeile(int32_t status);
// Property byte `byte` (0..31) of a state; 0 for a byte outside 0..31.
uint8_t AchsStatusEigenschaft(int32_t status, int byte);
// The same for the current state of an axis record.
inline uint8_t AchseEigenschaft(const AchsData& a, int byte) { return AchsStatusEigenschaft(a.lStatus.load(), byte); }
// Name of a state; "?" for a state outside 0..135.
const char* AchsStatusName(int32_t status);

// The properties by name.
inline bool AchsStatusIstEin(int32_t s) { return AchsStatusEigenschaft(s, ASE_EIN) != 0; }
inline bool AchsStatusFaehrt(int32_t s) { return AchsStatusEigenschaft(s, ASE_FAEHRT) != 0; }
inline bool AchsStatusIstGestoppt(int32_t s) { return AchsStatusEigenschaft(s, ASE_GESTOPPT) != 0; }
inline bool AchsStatusIstInPosition(int32_t s) { return AchsStatusEigenschaft(s, ASE_IN_POSITION) != 0; }
inline bool AchsStatusIstDisabled(int32_t s) { return AchsStatusEigenschaft(s, ASE_DISABLED) != 0; }
inline bool AchsStatusIstSafe(int32_t s) { return AchsStatusEigenschaft(s, ASE_SAFE) != 0; }
inline bool AchsStatusIstAus(int32_t s) { return AchsStatusEigenschaft(s, ASE_AUS) != 0; }
inline bool AchsStatusIstGestoert(int32_t s) { return AchsStatusEigenschaft(s, ASE_STOERUNG) != 0; }
inline bool AchsStatusIstReferenzfahrt(int32_t s) { return AchsStatusEigenschaft(s, ASE_REFERENZFAHRT) != 0; }
inline bool AchsStatusIstEingeschaltet(int32_t s) { return AchsStatusEigenschaft(s, ASE_EINGESCHALTET) != 0; }
inline bool AchsStatusIstMessmode(int32_t s) { return AchsStatusEigenschaft(s, ASE_MESSMODE) != 0; }
inline bool AchsStatusIstIpo(int32_t s) { return AchsStatusEigenschaft(s, ASE_IPO) != 0; }
inline bool AchsStatusIstUebergang(int32_t s) { return AchsStatusEigenschaft(s, ASE_UEBERGANG) != 0; }
inline bool AchsStatusIstStabil(int32_t s) { return AchsStatusEigenschaft(s, ASE_STABIL) != 0; }
inline uint8_t AchsStatusKlasse(int32_t s) { return AchsStatusEigenschaft(s, ASE_STATUSKLASSE); }
inline uint8_t AchsStatusMaske(int32_t s) { return AchsStatusEigenschaft(s, ASE_STATUSMASKE); }

// ---- one pass ------------------------------------------------------------------------------------

// One pass of the state machine of one axis record: coupling output, request
// intake, history, the work of the state, status outputs, group mirror,
// history. Never waits. Passes come from the cycle thread and the
// operating-mode thread; a pass that finds the axis taken by a pass (or a
// drive step) of another thread skips the axis this time.
void AchseZustandsmaschine(AchsData& achse);

// Writes one of the axis's status bits (bit number `nummer`, '1' or '0'): as
// a marker when the axis's control inputs are markers, else as an output. A
// bit number of 0 or less writes nothing.
void AchsStatusBitSchreiben(const AchsData& achse, int32_t nummer, char zeichen);

// The interpolation and gantry states 80..134 (axes/state_machine_ipo.cpp):
// their rows of the request intake (step 2) and of the work (step 4) of a
// pass. A state outside those rows does nothing.
void AchseAnforderungenIpoGantry(AchsData& achse);
void AchseArbeitIpoGantry(AchsData& achse);
// True for the interpolation and gantry states 80..134 those rows serve.
constexpr bool AchsStatusIpoGantry(int32_t status) {
    return status >= AS_IPO_SOLL_GESTARTET_WERDEN && status <= AS_ACHSE_IPO_STARTE_NACH_STOP_WARTEZEIT;
}

// ---- the per-axis pass lock ------------------------------------------------------------------------

// Takes the axis for one pass or drive step without waiting; false when
// another thread holds it. A record outside atA is never locked (true).
bool AchseBelegen(const AchsData& achse);
void AchseFreigeben(const AchsData& achse);

// Holds the axis for the lifetime of the object when it could be taken.
class AchsBelegung {
public:
    explicit AchsBelegung(const AchsData& achse) : m_achse(achse), m_belegt(AchseBelegen(achse)) {}
    ~AchsBelegung() {
        if (m_belegt) AchseFreigeben(m_achse);
    }
    AchsBelegung(const AchsBelegung&) = delete;
    AchsBelegung& operator=(const AchsBelegung&) = delete;
    explicit operator bool() const { return m_belegt; }

private:
    const AchsData& m_achse;
    bool m_belegt;
};
