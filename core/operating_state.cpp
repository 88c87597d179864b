/*
 * Defines the operating state, the request words that other threads raise and the operating-mode
 * thread clears, the flags of the running automatic and slave modes, and the start-sequence step
 * with its table of names. Every request word starts at zero, meaning no request. BetriebsartNamen
 * pairs each state number with a German and an English text in the panel's code page; entry 0
 * carries a %s for a detail. StartsequenzNamen gives each start-sequence step its name.
 */
#include "core/operating_state.h"

// The thread has done a state's on-entry action once BetriebsartVorher equals Betriebsart; the
// mode work is called only after that point.
std::atomic<uint32_t> Betriebsart{0};
std::atomic<uint32_t> BetriebsartVorher{0};
std::atomic<int32_t> lGemeldeterFehler{0};

std::atomic<uint8_t> cAutomatikStartAnforderung{0};
std::atomic<uint8_t> bAutomatikStopAnforderung{0};
std::atomic<uint8_t> bAblaufQuittierAnforderung{0};
std::atomic<uint8_t> bQuittierAnforderung{0};
std::atomic<uint8_t> bNeuinitialisierungAnforderung{0};
std::atomic<uint8_t> bSlaveStartAnforderung{0};
std::atomic<uint8_t> bSlaveStopAnforderung{0};
std::atomic<uint8_t> bPcManuellAnforderung{0};
std::atomic<uint8_t> bVaduvManuellAnforderung{0};
std::atomic<int16_t> sToolStartAnforderung{0};
std::atomic<int16_t> sEditorStartAnforderung{0};
std::atomic<uint8_t> bGeraeteProfilAnforderung{0};
std::atomic<uint16_t> wGeraeteProfilCanId{0};
std::atomic<uint8_t> AutomatikAktiv{0};
std::atomic<uint8_t> SlaveAktiv{0};
// Starts clear, so outside slave mode a drive fault raises a system error rather than staying in
// the axis record.
std::atomic<uint8_t> bAntriebsfehlerInAchse{0};

// Texts in the panel's single-byte code page (Windows-1252).
const tBetriebsartName BetriebsartNamen[ANZAHL_BETRIEBSART_NAMEN] = {
    {0, "mache Initialisierung - %s", "do initialization- %s"},
    {1, "Grundstellung", "basic-mode"},
    {2, "Manuell", "Manual"},
    {3, "TVX_MANUELLE_BEDIENUNG_FAHRE_ACHSEN", "TVX_MANUELLE_BEDIENUNG_FAHRE_ACHSEN"},
    {9, "Grundstellung mit Systemfehler", "basic-mode with system-error"},
    {10, "AUTOMATIK gestartet", "AUTOMATIC started"},
    {11, "AUTOMATIK", "AUTOMATIC"},
    {12, "AUTOMATIK und STOP erkannt", "AUTOMATIC STOP detected"},
    {13, "AUTOMATIK bearbeite STOP-Programm", "AUTOMATIC processing programm at STOP"},
    {15, "AUTOMATIK GESTOPPT", "AUTOMATIC STOPPED"},
    {16, "AUTOMATIK bearbeite Programm START nach STOP", "AUTOMATIC processing Program START after STOP"},
    {17, "AUTOMATIK St\xF6rung erkannt", "AUTOMATIC ERROR detected"},
    {18, "AUTOMATIK bearbeite bearbeit Programm bei ST\xD6RUNG", "AUTOMATIC processing program at ERROR"},
    {19, "AUTOMATIK mit ST\xD6RUNG GESTOPPT", "AUTOMATIC stopped with ERROR"},
    {20, "Fahre Achsen \xFC" "ber WINTVX-Manuell", "move axis WINTVX-Manual"},
    {30, "SLAVE-Betriebsart gestartet", "SLAVE-Mode started"},
    {31, "SLAVE-Betriebsart", "SLAVE-Mode"},
    {32, "SLAVE-Betriebsart stop erkannt", "SLAVE-Mode stop detected"},
    {33, "SLAVE-Betriebsart stoppe Achsen", "SLAVE-Mode stop axes"},
    {35, "SLAVE-Betriebsart gestoppt", "SLAVE-Mode stopped"},
    {37, "SLAVE-Betriebsart St\xF6rung erkannt", "SLAVE-Mode ERROR detected"},
    {39, "SLAVE-Betriebsart mit ST\xD6RUNG GESTOPPT", "SLAVE-Mode stopped with ERROR"},
};

// Starts at 1, the first step that has a name. In StartsequenzNamen lSchritt equals the index, so
// StartsequenzNamen[n] names step n for every n from 0 to 15.
std::atomic<uint32_t> Startsequenzschritt{1};
std::atomic<uint32_t> lVaduvSprache{0};

const tStartsequenzName StartsequenzNamen[ANZAHL_STARTSEQUENZ_NAMEN] = {
    {0, ""},
    {1, "TVX_SS_STARTE_INITIALISIERUNG"},
    {2, "TVX_SS_SENDE_PDOS_ZUR_BAUDRATE_ERKENNUNG"},
    {3, "TVX_SS_PRUEFE_CANBUS_DOPPELT_ID_INITIALISIERUNG"},
    {4, "TVX_SS_PRUEFE_CANBUS_DOPPELT_ID_SENDE_SDO_LESETELEGRAMME"},
    {5, "TVX_SS_PRUEFE_CANBUS_DOPPELT_ID_WARTEZEIT"},
    {6, "TVX_SS_PRUEFE_CANBUS_DOPPELT_ID_AUSWERTUNG"},
    {7, "TVX_SS_WARTE_MIT_INITIALISIERUNG_BIS_DAREZ_OBERFLAECHE_HOCHGELAUFEN"},
    {8, "TVX_SS_MACHE_NEUINITIALISIERUNG"},
    {9, "TVX_SS_MACHE_INITIALISIERUNG"},
    {10, "TVX_SS_UEBERNEHME_TVXPROGRAMME_VOM_FLSHDRIVE"},
    {11, "TVX_SS_PRUEF_OB_CANMODULE_INITIALISIERT_SIND"},
    {12, "TVX_SS_MACHE_EVENTUELL_AKTIVIERE_ANTRIEBSPARAMETER_DER_MOTORVARIANTE"},
    {13, "TVX_SS_WARTE_BIS_DAREZ_OBERFLAECHE_HOCHGELAUFEN"},
    {14, "TVX_SS_SETZE_SPRACHE_DER_DAREZ_OBERFLAECHE"},
    {15, "TVX_SS_WECHSLE_ZUR_BETERIEBSART_GRUNDSTELLUNG"},
};
