// The test modules of node_test_module.h.
#include "node_test_module.h"

#include "axes/axis_record.h"
#include "can/node_record.h"
#include "can/sdo.h"

namespace knotentest {

namespace {

// Test module states kept in lAktionUndKommunikationStatus. Any other value except
// ZUSTAND_GERAET_FEHLER, including ZUSTAND_GERAET_INITIALISIERT, reaches the default branch of
// Schritt and is handled as idle.
enum : int32_t {
    LEERLAUF = 0,
    ANWESENHEIT_WARTEN = 1,
    LISTE = 3,
};

// Timeout handed with each presence request.
constexpr int32_t ZEITLIMIT = 100;

// Two jobs for 0x1017 sub 0 and 0x2001 sub 1, the second carrying the node id. The list lives in
// the record's own atSDOListe, so it stays valid while CanSdoListeBearbeiten walks it.
void ListeAufbauen(tMCSD& k) {
    k.atSDOListe[0] = SdoListenEintrag(0x1017, 0, 500, 2);
    k.atSDOListe[1] = SdoListenEintrag(0x2001, 1, k.wKnotenId, 1);
    CanSdoListeSetzen(k, k.atSDOListe, 2);
}

// Shared part: presence check and job list; returns the event of this call.
enum class Ereignis { Keins, Anwesend, Initialisiert, Fehler };

// A pending presence check wins over initialisation. A list timeout counts a repeat and stays in
// LISTE with lSDOSubStep back at 0. An abort leads to ZUSTAND_GERAET_FEHLER, which this function
// never leaves.
Ereignis Schritt(tMCSD& k, bool pruefen, bool initialisieren) {
    switch (k.lAktionUndKommunikationStatus.load()) {
        case ANWESENHEIT_WARTEN:
            switch (CanSdoWarten(k)) {
                case SDO_ERFOLG:
                    k.lAktionUndKommunikationStatus = LEERLAUF;
                    return Ereignis::Anwesend;
                case SDO_WARTEN:
                    return Ereignis::Keins;
                default:  // no answer or abort: asked again
                    k.lAktionUndKommunikationStatus = LEERLAUF;
                    return Ereignis::Keins;
            }
        case LISTE:
            switch (CanSdoListeBearbeiten(k)) {
                case SDO_LISTE_FERTIG:
                    k.lAktionUndKommunikationStatus = ZUSTAND_GERAET_INITIALISIERT;
                    return Ereignis::Initialisiert;
                case SDO_LISTE_ZEITUEBERSCHREITUNG:
                    k.lAnzahlWiederholenDaSdoPdoTimeout.fetch_add(1);
                    k.lSDOSubStep = 0;
                    return Ereignis::Keins;
                case SDO_LISTE_ABBRUCH:
                    k.lAktionUndKommunikationStatus = ZUSTAND_GERAET_FEHLER;
                    return Ereignis::Fehler;
                default:
                    return Ereignis::Keins;
            }
        case ZUSTAND_GERAET_FEHLER:
            return Ereignis::Keins;
        default:
            if (pruefen) {
                // Reads 0x1000 sub 0. The state moves to waiting only if sending returned 0;
                // otherwise the next call sends again.
                CanSdoAnfrageLaden(k, 0x40, 0x1000, 0, 0, 0, ZEITLIMIT);
                if (CanSendeSdoAnfrage(k) == 0) k.lAktionUndKommunikationStatus = ANWESENHEIT_WARTEN;
                return Ereignis::Keins;
            }
            if (initialisieren) {
                ListeAufbauen(k);
                k.lAktionUndKommunikationStatus = LISTE;
                return Ereignis::Keins;
            }
            return Ereignis::Keins;
    }
}

}  // namespace

// Initialisation starts only when no presence check is pending and no list is running. The start
// flag is consumed at once, and bInitialisierungLaeuft stays set until the list finishes.
void TestGeraeteModul(tMCSD& k) {
    const bool pruefen = k.bPruefeObSlaveDa.load() != 0;
    bool initialisieren = false;
    if (!pruefen && k.bStarteInitialisierung.load() != 0 && k.lAktionUndKommunikationStatus.load() != LISTE) {
        k.bStarteInitialisierung = 0;
        k.bInitialisierungLaeuft = 1;
        initialisieren = true;
    }
    switch (Schritt(k, pruefen, initialisieren)) {
        case Ereignis::Anwesend:
            k.bPruefeObSlaveDa = 0;
            break;
        case Ereignis::Initialisiert:
            k.bInitialisierungLaeuft = 0;
            break;
        default:
            break;
    }
}

// Same rule as the device module, but with the axis flags; results are reported in the axis
// status. After the list finishes, the record goes back to LEERLAUF, so a new check or
// initialisation can start.
void TestAntriebsModul(tMCSD& k, AchsData& a) {
    const bool pruefen = a.bKVLPruefeObSlaveDa.load() != 0;
    bool initialisieren = false;
    if (!pruefen && a.bKVLStarteInitialisierung.load() != 0 && k.lAktionUndKommunikationStatus.load() != LISTE) {
        a.bKVLStarteInitialisierung = 0;
        initialisieren = true;
    }
    switch (Schritt(k, pruefen, initialisieren)) {
        case Ereignis::Anwesend:
            a.bKVLPruefeObSlaveDa = 0;
            a.lStatus = ACHSE_VORHANDEN;
            break;
        case Ereignis::Initialisiert:
            a.lStatus = ACHSE_INITIALISIERT;
            k.lAktionUndKommunikationStatus = LEERLAUF;
            break;
        default:
            break;
    }
}

}  // namespace knotentest
