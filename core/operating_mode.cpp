/*
 * Defines the shared operating state, the request bytes other threads raise for the operating-mode
 * thread, the table of state names, and that thread's loop. Every word starts at zero, so state 0
 * holds until something writes Betriebsart. ThreadBetriebsart calls BetriebsartDurchlauf, whose
 * body is empty, then sleeps 10 ms, over and over.
 */
#include "core/operating_mode.h"

#include "platform/platform.h"

// A state is found in BetriebsartNamen by lNummer, not by index: the numbers run from 0 to 39 with
// gaps, so state 10 sits at index 5 and a number such as 14 appears in no entry.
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
std::atomic<uint8_t> AutomatikAktiv{0};
std::atomic<uint8_t> SlaveAktiv{0};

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

// The states' work comes with the operating-mode thread; until then a pass
// does nothing.
void BetriebsartDurchlauf() {}

// The loop has no exit, so this function never returns and its uint32_t result is never produced;
// the thread ends only with the process.
uint32_t ThreadBetriebsart(void*) {
    for (;;) {
        BetriebsartDurchlauf();
        // Without the sleep the empty pass would spin a processor; with it a new pass starts at
        // most about every 10 ms.
        Sleep(10);
    }
}
