// LinMot E1100 (type 11) and B1100 (type 23) drive modules: the state
// machine with its command intake, the list builders and the drive parameter
// files. One state machine serves both families; a family record holds what
// differs (parameter writes through a select object, tables, jog speed
// object, fault number, drive parameter file). The command interface (senders,
// parsers, SYNC-answer check) is in linmot_commands.cpp.
#include "drives/servo/linmot.h"

#include <atomic>

#include "axes/axis_record.h"
#include "can/node_record.h"
#include "can/sdo.h"
#include "can/supervision.h"
#include "can/transmit.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/history.h"
#include "core/operating_state.h"
#include "core/process_image.h"
#include "drives/cia402/frame.h"
#include "drives/cia402/intake.h"
#include "drives/cia402/module_fields.h"
#include "drives/servo/modules.h"
#include "drives/servo/parsers.h"
#include "platform/shared.h"

namespace {

using namespace antrieb;

// Command byte of a 4-byte write request; every write in this file sends 4 bytes. For lists sent
// with size bits (mitGroesse), the entry's own length goes out as the size.
constexpr uint8_t SDO_SCHREIBEN_4 = 0x23;
// Read request byte. Only parameter reads use it, through Einzelzugriff.
constexpr uint8_t SDO_LESEN = 0x40;
// Time given to AntriebTimerSetzen before each controlword handshake. WarteHauptzustand then waits
// within that time for the drive's main state.
constexpr int32_t HANDSHAKE_ZEIT = 2000;
// Enable gets a longer window than the other handshakes. LM_FREIGABE counts lSchrittTimeout down
// against it.
constexpr int32_t FREIGABE_ZEIT = 20000;
// Window for the heartbeat after a node reset. LM_WARTE_BOOTUP falls through to the no-bootup
// fault when it runs out.
constexpr int32_t BOOTUP_ZEIT = 10000;
constexpr int32_t PREOP_VERZOEGERUNG = 100;
constexpr int32_t START_VERZOEGERUNG = 1000;
// Parameter objects start here. A read or write of parameter p uses 0x2000 + p; for example,
// lParameterIndex 0x10 gives index 0x2010. B1100 lists also select and write through this object.
constexpr uint16_t PARAMETER_OBJEKT_BASIS = 0x2000;
// Sub-index of the select object. B1100 writes the parameter id here before writing the value to
// 0x2000:sub.
constexpr uint8_t PARAMETER_AUSWAHL_SUB = 0xC0;
// Answer of a finished jog.
constexpr int32_t ANTW_JOG_BEENDET = 26;

// Holds what differs between the two families. The shared state machine reads it for list writes
// (ListeSchritt), the jog speed (Jog), the fault number (MeldeAntriebsfehler) and whether a drive
// parameter file exists. The four builders fill the node's inline list, which ListeSchritt then
// sends.
struct tFamilie {
    bool zweiSchritte;                  // parameters through the select object 0x2000:0xC0
    bool antriebsDatei;                 // the family has a drive parameter file
    int32_t fehlernummer;               // drive fault
    uint16_t jogObjekt;                 // jog speed: object (E1100) or parameter id (B1100)
    uint8_t jogSub;
    const tSDOListenEintrag* tabelle;
    int32_t tabellenAnzahl;
    int32_t (*referenzfahrt)(tMCSD&, AchsData&);
    int32_t (*referenzpunkt)(tMCSD&, AchsData&);
    int32_t (*endlagen)(tMCSD&, AchsData&);
    int32_t (*polaritaet)(tMCSD&, AchsData&);
};

// E1100 writes each list entry straight to its own index:sub and has a drive parameter file. Its
// jog speed goes to object 0x373A:1.
const tFamilie E1100 = {false,
                        true,
                        FEHLER_LINMOT_E1100,
                        0x373A,
                        1,
                        LinMotE1100_AntriebsParameterListe,
                        LINMOT_E1100_ANZAHL_PARAMETER,
                        LinMotE1100_LadeReferenzfahrtParameter,
                        LinMotE1100_LadeReferenzpunktSetzen,
                        LinMotE1100_LadeSoftwareEndlagen,
                        LinMotE1100_LadeEndschalterPolaritaet};
// B1100 writes every list entry in two exchanges, select then value, and has no drive parameter
// file. Its jog speed is parameter 0xF164, selected and then written through 0x2000:1.
const tFamilie B1100 = {true,
                        false,
                        FEHLER_LINMOT_B1100,
                        0xF164,
                        1,
                        LinMotB1100_AntriebsParameterListe,
                        LINMOT_B1100_ANZAHL_PARAMETER,
                        LinMotB1100_LadeReferenzfahrtParameter,
                        LinMotB1100_LadeReferenzpunktSetzen,
                        LinMotB1100_LadeSoftwareEndlagen,
                        LinMotB1100_LadeEndschalterPolaritaet};

// Used for the states that end by copying lAktionUndKommunikationStatusGespeichert back, such as
// parameter access and new axis values.
void GeheGesichert(tMCSD& k, int32_t z) { AntriebZustandMitSicherung(k, z); }
// The main state most recently reported by the drive. Callers compare it with the LM_HZ_* values.
uint8_t Hz(const AchsData& a) { return a.cKVLHauptzustand.load(); }
// Returns 0 when the controlword went out. Every caller advances only on 0, so a refused send is
// simply retried on the next call.
int Cw(const AchsData& a, uint16_t cw) { return LinMot_SendeControlword(a.lKnotenIndex, cw); }
// One-based axis number used as the value of raised faults; the node index is zero-based.
int32_t AchsNummer(const AchsData& a) { return a.lKnotenIndex + 1; }

// Entry i of a list built in the inline area or of a constant table.
tSDOListenEintrag ListenEintrag(const tMCSD& k, int32_t i) {
    // An out-of-range index or a missing list yields a zeroed entry. Its index of 0 is what ends a
    // drive file in ListeSchritt.
    if (k.pSDOListe == nullptr || i < 0 || i >= k.lSDOListenAnzahl) return {};
    // Entries are read from raw bytes at a fixed stride. The same code therefore serves the inline
    // atSDOListe and the constant family tables.
    return SdoListenEintragLesen(reinterpret_cast<const uint8_t*>(k.pSDOListe) + SDO_LISTEN_EINTRAG_GROESSE * i);
}

// The builders fill atSDOListe through Eintrag first and then call this, so the node's list
// pointer and count describe exactly the entries just written.
void InlineListe(tMCSD& k, int anzahl) { CanSdoListeSetzen(k, k.atSDOListe, anzahl); }

// Overwrites slot i of the inline list. The value is stored as its unsigned bit pattern, so
// -1000000000 is sent unchanged as a 32-bit two's-complement number.
void Eintrag(tMCSD& k, int i, uint16_t index, uint8_t sub, int32_t wert) {
    tSDOListenEintrag& e = k.atSDOListe[i];
    e.wIndex = index;
    e.cSubIndex = sub;
    e.cReserviert3 = 0;
    e.lWert = static_cast<uint32_t>(wert);
}

// SDO request of a 4-byte download (with the entry's size bits when
// `mitGroesse`), queued; 0 queued, 1 not.
int Schreiben(tMCSD& k, uint16_t index, uint8_t sub, uint32_t wert, uint8_t groesse, bool mitGroesse) {
    // The request is loaded first and then queued. A non-zero result leaves the caller's sub-step
    // unchanged, so the same request is loaded again on the next call.
    CanSdoAnfrageLaden(k, SDO_SCHREIBEN_4, index, sub, wert, groesse, ANTRIEB_SDO_ZEITLIMIT);
    // Only the sender chosen by mitGroesse transmits the size bits. The B1100 select write always
    // passes false.
    return mitGroesse ? CanSendeSdoSchreiben(k) : CanSendeSdoAnfrage(k);
}

// Results of one list step.
enum : int { LISTE_LAEUFT, LISTE_FERTIG, LISTE_ZEIT, LISTE_ABBRUCH, LISTE_AUSWAHL_FEHLER };

// One step of the node's list of lSDOListenAnzahl entries, or with `datei`
// of the node's drive parameter file, which ends at its first entry of index
// 0 (its entry is read by name before it is sent; while the program store is
// being changed the step waits). Direct writes in sub-steps 0/1; with the
// select object in 0..3 (select, then value).
int ListeSchritt(tMCSD& k, const tFamilie& f, bool mitGroesse, bool datei) {
    // The position moves on only after a confirmed write. A failed or pending exchange therefore
    // resends the same entry.
    const int32_t i = k.lSDOListenPosition;
    tSDOListenEintrag e{};
    if (!datei) {
        // The end of a plain list is reached by count. Drive files end instead at their first
        // entry with index 0.
        if (i >= k.lSDOListenAnzahl) return LISTE_FERTIG;
        // The entry is looked up again on every call because nothing of it is kept between calls.
        e = ListenEintrag(k, i);
    } else if (Sub(k) == 0 || Sub(k) == 2) {
        // The file entry is read only in the sub-steps that send (0 and 2). In the waiting
        // sub-steps 1 and 3, e stays zeroed and is not used.
        if (AntriebsDateiEintrag(k, i, &e) == ANTRIEBSDATEI_BELEGT) return LISTE_LAEUFT;
        if (e.wIndex == 0) return LISTE_FERTIG;
    }
    // Without mitGroesse every entry goes out as 4 bytes, whatever length it holds.
    const uint8_t groesse = mitGroesse ? e.cLaenge : 4;
    switch (Sub(k)) {
        case 0:
            // Example, B1100 entry {0x61E8, sub 1, value 5}: sub-step 0 writes 0x61E8 to
            // 0x2000:0xC0, 1 waits, 2 writes 5 to 0x2000:1, 3 waits, then the position advances.
            if (f.zweiSchritte) {
                if (Schreiben(k, PARAMETER_OBJEKT_BASIS, PARAMETER_AUSWAHL_SUB, e.wIndex, 4, false) == 0) SubSetzen(k, 1);
            } else if (Schreiben(k, e.wIndex, e.cSubIndex, e.lWert, groesse, mitGroesse) == 0) {
                SubSetzen(k, 1);
            }
            // If the request could not be queued, the sub-step stays at 0 and the same write is
            // attempted on the next call.
            return LISTE_LAEUFT;
        case 1: {
            const int r = CanSdoWarten(k);
            if (r == SDO_WARTEN) return LISTE_LAEUFT;
            // For B1100 any failed exchange in this sub-step is a refused select, whether it timed
            // out or aborted. Otherwise every result other than success or abort counts as a
            // time-out.
            if (r != SDO_ERFOLG) return f.zweiSchritte ? LISTE_AUSWAHL_FEHLER : (r == SDO_ABBRUCH ? LISTE_ABBRUCH : LISTE_ZEIT);
            if (f.zweiSchritte) {
                SubSetzen(k, 2);
            } else {
                // A direct write is complete after one exchange. An E1100 entry never reaches
                // sub-steps 2 and 3.
                ++k.lSDOListenPosition;
                SubSetzen(k, 0);
            }
            return LISTE_LAEUFT;
        }
        case 2:
            // The value goes through the base object at the entry's own sub-index, after the
            // parameter was selected in sub-step 0.
            if (Schreiben(k, PARAMETER_OBJEKT_BASIS, e.cSubIndex, e.lWert, groesse, mitGroesse) == 0) SubSetzen(k, 3);
            return LISTE_LAEUFT;
        case 3: {
            const int r = CanSdoWarten(k);
            if (r == SDO_WARTEN) return LISTE_LAEUFT;
            if (r != SDO_ERFOLG) return r == SDO_ABBRUCH ? LISTE_ABBRUCH : LISTE_ZEIT;
            ++k.lSDOListenPosition;
            SubSetzen(k, 0);
            return LISTE_LAEUFT;
        }
        // An unknown sub-step restarts the current entry from its first exchange.
        default:
            SubSetzen(k, 0);
            return LISTE_LAEUFT;
    }
}

// A configuration list failed, by an abort or a time-out: reported in
// state 45 from the bytes of the last answer received.
void KonfigurationsFehler(tMCSD& k) { Gehe(k, LM_INIT_SDO_FEHLER_ERKANNT); }

// Answer wait for a main state: 1 reached, 0 waiting, -1 time-out (-> 31),
// -2 fault (-> 33).
int WarteHauptzustand(tMCSD& k, const AchsData& a, uint8_t z1, uint8_t z2, bool fehlerPruefen) {
    // The time-out is tested before the main state. A drive that reaches the state on the same
    // call the time runs out is still reported as a communication time-out.
    if (AntriebAntwortZeitAbgelaufen(k)) {
        Gehe(k, LM_KOMM_TIMEOUT_ERKANNT);
        return -1;
    }
    const uint8_t hz = Hz(a);
    if (hz == z1 || hz == z2) return 1;
    // The fault state is tested only when asked. Stop and end-switch handling check for a fault
    // before calling this, so they pass false.
    if (fehlerPruefen && hz == LM_HZ_FEHLER) {
        Gehe(k, LM_ANTRIEBSFEHLER_ERKANNT);
        return -2;
    }
    // The answer time is counted only while nothing has been decided, so a reached state or a
    // fault leaves the count unchanged.
    AntriebAntwortZeitZaehlen(k);
    return 0;
}

// A single SDO access or list of a running node failed: time-out -> 27,
// abort -> 29.
void SdoFehler(tMCSD& k, int ergebnis) {
    // Every result other than LISTE_ZEIT is reported as an abort. That includes a refused select
    // passed here directly.
    Gehe(k, ergebnis == LISTE_ZEIT ? LM_SDO_TIMEOUT_ERKANNT : LM_SDO_FEHLER_ERKANNT);
}

// A parameter list of a running node failed: a refused parameter select is
// reported as a failed configuration list (45), a time-out or abort as
// SdoFehler.
void ListenFehler(tMCSD& k, int ergebnis) {
    if (ergebnis == LISTE_AUSWAHL_FEHLER)
        KonfigurationsFehler(k);
    else
        SdoFehler(k, ergebnis);
}

// ---- command intake ---------------------------------------------------------------------------------

void IdentifizierenOderPruefen(tMCSD& k, AchsData& a) {
    // An identification request comes before a presence check. Neither byte is cleared here; the
    // states they lead to clear them.
    if (a.bKVLStarteHoleSlaveDeviceType.load() != 0) {
        // The identification starts with its step time-out cleared.
        k.lSchrittTimeout = 0;
        GeheGesichert(k, LM_HOLE_DEVICE_TYPE);
    } else if (a.bKVLPruefeObSlaveDa.load() != 0) {
        // The check starts again from the first list position.
        k.lSDOListenPosition = 0;
        GeheGesichert(k, LM_PRUEFE_DEVICE_TYPE);
    }
}

// A write request is served before a read request. Both bytes stay set until the access finishes,
// and only then are they cleared.
bool ParameterAnforderung(tMCSD& k, AchsData& a) {
    if (a.bKVLSendeParameter.load() != 0) {
        GeheGesichert(k, LM_SENDE_PARAMETER);
        return true;
    }
    if (a.bKVLHoleParameter.load() != 0) {
        GeheGesichert(k, LM_HOLE_PARAMETER);
        return true;
    }
    return false;
}

// A power-stage reset of a node without a drive fault starts at the off
// controlword (sub-step 2).
void ResetNehmen(tMCSD& k, AchsData& a) {
    // The byte is cleared as soon as the request is taken, so a reset that runs out of time does
    // not repeat by itself.
    a.bKVLMacheResetLeistungsteil = 0;
    // SubSetzen runs after Gehe, so the reset begins at the off controlword. The fault-reset
    // controlword in sub-step 0 is skipped.
    Gehe(k, LM_RESET_LEISTUNGSTEIL);
    SubSetzen(k, 2);
}

// Disable or power-stage reset of an enabled node; true when one was taken.
bool NimmAusOderReset(tMCSD& k, AchsData& a) {
    // A disable request takes precedence over a power-stage reset.
    if (a.bKVLMacheZuruecksetzenFreigabe.load() != 0) {
        GeheGesichert(k, LM_FREIGABE_ZURUECK);
        return true;
    }
    if (a.bKVLMacheResetLeistungsteil.load() != 0) {
        ResetNehmen(k, a);
        return true;
    }
    return false;
}

// Last in the intake of a resting node: new axis values (the software
// limits), else a parameter write or read; a stop request is dropped.
void AchswerteOderParameterNehmen(tMCSD& k, AchsData& a, const tFamilie& f) {
    if (a.bKVLNeueAchsparameter.load() != 0) {
        // The limit list is built into the inline area before the state that sends it is entered.
        f.endlagen(k, a);
        GeheGesichert(k, LM_NEUE_ACHSWERTE);
        a.bKVLNeueAchsparameter = 0;
    } else if (!ParameterAnforderung(k, a) && a.bKVLSollGestopptWerden.load() != 0) {
        a.bKVLSollGestopptWerden = 0;
    }
}

void Annahme(tMCSD& k, AchsData& a, const tFamilie& f) {
    // Takes at most one request per call, chosen by the node's state and a fixed order of the
    // request bytes. States not listed here take none.
    switch (Zustand(k)) {
        case LM_GRUNDSTELLUNG:
            IdentifizierenOderPruefen(k, a);
            break;
        case LM_ERKANNT:
            // While identification or a check is pending, an initialisation request waits in its
            // byte.
            if (a.bKVLStarteHoleSlaveDeviceType.load() != 0 || a.bKVLPruefeObSlaveDa.load() != 0) {
                IdentifizierenOderPruefen(k, a);
            } else if (a.bKVLStarteInitialisierung.load() != 0) {
                a.bKVLStarteInitialisierung = 0;
                GeheGesichert(k, LM_PREOPERATIONAL);
            }
            break;
        case LM_INITIALISIERT: {
            if (a.bKVLMacheFreigabe.load() != 0) {
                // After a parameter change, the enable request leads through a new configuration
                // first. bKVLMacheFreigabe stays set, so once the node is initialised again the
                // next call enables it.
                if (a.bKVLParameterGeaendert.load() != 0) {
                    a.bKVLParameterGeaendert = 0;
                    GeheGesichert(k, LM_PREOPERATIONAL);
                } else {
                    GeheGesichert(k, LM_FREIGABE);
                }
            } else if (AntriebNimmAusOhneFreigabe(a)) {
            } else if (a.bKVLMacheResetLeistungsteil.load() != 0) {
                ResetNehmen(k, a);
            } else if (a.bKVLStarteInitialisierung.load() != 0) {
                // An initialisation or presence request on an already initialised node is just
                // dropped.
                a.bKVLStarteInitialisierung = 0;
            } else if (a.bKVLPruefeObSlaveDa.load() != 0) {
                a.bKVLPruefeObSlaveDa = 0;
            } else if (f.antriebsDatei && a.bKVLLadeAntriebsDatei.load() != 0) {
                // A result of 1 (nothing to load) drops the request. A result of 0 starts sending
                // the file. A result of 2 (store busy) keeps the byte set, so it is tried again on
                // the next call.
                const int32_t r = LinMotE1100_LadeAntriebsDatei(k, a);
                if (r == 1) {
                    a.bKVLLadeAntriebsDatei = 0;
                } else if (r == 0) {
                    k.lSDOListenPosition = 0;
                    GeheGesichert(k, LM_NEUE_ANTRIEBSDATEI);
                }
            } else {
                AchswerteOderParameterNehmen(k, a, f);
            }
            break;
        }
        case LM_FREIGABE:
            NimmAusOderReset(k, a);
            break;
        case LM_EINGESCHALTET:
            if (NimmAusOderReset(k, a)) break;
            if (a.bKVLStarteGeladeneAchse.load() != 0 || a.bKVLStarteAchse.load() != 0) {
                int32_t ziel = a.lZielPosition.load();
                // The target is mirrored for a reversed direction, for example 1000 becomes -1000.
                // INT32_MIN has no positive counterpart, so it is mapped to INT32_MAX.
                if (a.bDrehrichtungUmkehr.load() != 0) ziel = ziel == INT32_MIN ? INT32_MAX : -ziel;
                a.lKVLZielPosition = ziel;
                Gehe(k, LM_MOVE);
                // Both start bytes are cleared, along with pending speed and ramp changes, because
                // the new move command carries the current values.
                a.bKVLStarteAchse = 0;
                a.bKVLStarteGeladeneAchse = 0;
                a.bKVLNeueGeschwindigkeit = 0;
                a.bKVLNeueRampenBeimFahren = 0;
            } else if (a.bKVLMacheReferenzfahrt.load() != 0) {
                // A value of 2 sets the reference point in place; any other non-zero value runs a
                // homing move. Both builders fill the inline list sent in LM_REFERENZ_LADEN.
                if (a.bKVLMacheReferenzfahrt.load() == 2) {
                    f.referenzpunkt(k, a);
                } else {
                    f.referenzfahrt(k, a);
                }
                a.bKVLMacheReferenzfahrt = 0;
                k.lAktionUndKommunikationStatus = LM_REFERENZ_LADEN;
            } else if (a.bKVLJogPositiv.load() != 0 || a.bKVLJogNegativ.load() != 0) {
                // The jog bytes are not cleared here. JogStarten clears a direction's byte once
                // its controlword has gone out.
                Gehe(k, LM_JOG);
            } else {
                AchswerteOderParameterNehmen(k, a, f);
            }
            break;
        case LM_REFERENZFAHRT:
            if (a.bKVLSollGestopptWerden.load() != 0) {
                a.bKVLSollGestopptWerden = 0;
                // A stop during homing skips directly to the return to operation (sub-step 4). No
                // halt controlword is sent.
                Gehe(k, LM_REFERENZ_STOPP);
                SubSetzen(k, 4);
            }
            break;
        case LM_MOVE:
            if (a.bKVLSollGestopptWerden.load() != 0) {
                a.bKVLSollGestopptWerden = 0;
                Gehe(k, LM_STOPP);
            } else {
                ParameterAnforderung(k, a);
            }
            break;
        case LM_JOG:
            if (a.bKVLSollGestopptWerden.load() != 0) {
                a.bKVLSollGestopptWerden = 0;
                // Sub-step 5 leaves the jog wait (sub-step 4) and sends the operation controlword.
                SubSetzen(k, 5);
            }
            break;
        case LM_SDO_TIMEOUT:
        case LM_SDO_FEHLER:
        case LM_KOMM_TIMEOUT:
        case LM_ANTRIEBSFEHLER:
        case LM_CW_TIMEOUT:
        case LM_SYNC_TIMEOUT: {
            if (a.bKVLMacheResetLeistungsteil.load() != 0) {
                a.bKVLMacheResetLeistungsteil = 0;
                // Unlike ResetNehmen, no sub-step is set here.
                Gehe(k, LM_RESET_LEISTUNGSTEIL);
            } else if (AntriebNimmAusOhneFreigabe(a)) {
            } else if (a.bKVLMacheFreigabe.load() != 0) {
                // An enable request in an error state is consumed and answered by reporting the
                // drive fault again.
                a.bKVLMacheFreigabe = 0;
                GeheGesichert(k, LM_ANTRIEBSFEHLER_ERKANNT);
            } else if (a.bKVLPruefeObSlaveDa.load() != 0) {
                k.lSDOListenPosition = 0;
                GeheGesichert(k, LM_PRUEFE_DEVICE_TYPE);
            }
            break;
        }
        case LM_ENDSCHALTER_FEHLER:
            if (a.bKVLSollGestopptWerden.load() != 0) a.bKVLSollGestopptWerden = 0;
            break;
        case LM_INIT_SDO_FEHLER:
            if (a.bKVLPruefeObSlaveDa.load() != 0) {
                k.lSDOListenPosition = 0;
                // The saved state becomes ERKANNT, so a check that fails in Pruefen falls back
                // there rather than to the error state.
                k.lAktionUndKommunikationStatusGespeichert = LM_ERKANNT;
                Gehe(k, LM_PRUEFE_DEVICE_TYPE);
            }
            break;
        default:
            break;
    }
}

// ---- work of the states -----------------------------------------------------------------------------

void Pruefen(tMCSD& k, AchsData& a) {
    if (Sub(k) != 1) {
        // Reads object 0x1000, the device type. A request that cannot be queued leaves the
        // sub-step where it is and is sent again on the next call.
        if (AntriebSdoLesenSenden(k, 0x1000, 0) == 0) SubSetzen(k, 1);
        return;
    }
    switch (CanSdoWarten(k)) {
        case SDO_WARTEN:
            return;
        case SDO_ERFOLG:
            // The answer's data bytes 4 and 5 form the profile number, low byte first. Bytes 6 and
            // 7 are kept as type and extra.
            k.wGeraeteProfilNummer = static_cast<uint16_t>(k.acSDOAntwort[4] | k.acSDOAntwort[5] << 8);
            k.cGeraeteProfilType = k.acSDOAntwort[6];
            k.cGeraeteProfilZusatz = k.acSDOAntwort[7];
            // Only a device reporting profile number 0 is taken as present. Any other profile
            // returns the node to its basic state.
            if (k.wGeraeteProfilNummer == 0) {
                Gehe(k, LM_ERKANNT);
                a.lStatus = ANTW_ACHSE_VORHANDEN;
                a.bKVLPruefeObSlaveDa = 0;
            } else {
                Gehe(k, LM_GRUNDSTELLUNG);
            }
            return;
        default:
            // A time-out or abort returns to the state saved when the check was requested.
            Gehe(k, k.lAktionUndKommunikationStatusGespeichert.load());
            return;
    }
}

void Endschalterliste(tMCSD& k, AchsData& a, const tFamilie& f) {
    // The family's polarity list is built in the inline area and then sent in
    // LM_ENDSCHALTER_POLARITAET.
    f.polaritaet(k, a);
    Gehe(k, LM_ENDSCHALTER_POLARITAET);
}

// Reports of the error states.
void MeldeSdoTimeout(tMCSD& k, AchsData& a) {
    AntriebMeldeSdoTimeout(k, a);
    Gehe(k, LM_SDO_TIMEOUT);
}

void MeldeAntriebsfehler(tMCSD& k, AchsData& a, const tFamilie& f) {
    // The drive's error code goes with the family's fault number either into the axis and the
    // history, or to the fault raised for the node, depending on bAntriebsfehlerInAchse.
    const uint16_t code = a.cErrorcode.load();
    if (bAntriebsfehlerInAchse.load() != 0) {
        a.lKVLFehlerNummer = f.fehlernummer;
        FehlerHistorieEintragenWerte(f.fehlernummer, KnotenId(k), code, 0);
    } else {
        FehlerAntriebNummerAn({KnotenId(k), KnotenId(k) - 1}, f.fehlernummer, KnotenId(k), code);
    }
    a.lStatus = ANTW_STOERUNG;
    Gehe(k, LM_ANTRIEBSFEHLER);
    // The saved state is set after the state change, so a later reset or check of this node
    // returns to initialised.
    k.lAktionUndKommunikationStatusGespeichert = LM_INITIALISIERT;
}

// Raises `nummer` with the axis number as its value.
void AchsFehlerMelden(const AchsData& a, int32_t nummer) {
    // The axis number is also left in lAblaufFehlerWert as well as being passed with the fault.
    lAblaufFehlerWert = AchsNummer(a);
    FehlerMitWertNummerAn({FEHLER_KNOTEN_BLEIBT, a.lKnotenIndex}, nummer, AchsNummer(a));
}

void DateiAbbruch(tMCSD& k, AchsData& a, int32_t folgeZustand) {
    // AntriebsDateiAbgelehnt runs before the state changes.
    AntriebsDateiAbgelehnt(k, a);
    Gehe(k, folgeZustand);
}

// Direct SDO exchange of one request; results as the list step.
int Einzelzugriff(tMCSD& k, uint8_t kommando, uint16_t index, uint8_t sub, uint32_t wert) {
    // Every sub-step other than 1 sends, so callers start at 0. Jog maps its sub-steps 7 and 8
    // onto 0 and 1 before calling.
    if (Sub(k) != 1) {
        CanSdoAnfrageLaden(k, kommando, index, sub, wert, 4, ANTRIEB_SDO_ZEITLIMIT);
        if (CanSendeSdoAnfrage(k) == 0) SubSetzen(k, 1);
        return LISTE_LAEUFT;
    }
    const int r = CanSdoWarten(k);
    if (r == SDO_WARTEN) return LISTE_LAEUFT;
    // Any result other than success or abort counts as a time-out, as in ListeSchritt.
    if (r == SDO_ERFOLG) return LISTE_FERTIG;
    return r == SDO_ABBRUCH ? LISTE_ABBRUCH : LISTE_ZEIT;
}

void Fahren(tMCSD& k, AchsData& a) {
    // A drive fault only changes the state here. The sub-step for this call still runs once before
    // the fault state is handled.
    if (Hz(a) == LM_HZ_FEHLER) k.lAktionUndKommunikationStatus = LM_ANTRIEBSFEHLER_ERKANNT;
    switch (Sub(k)) {
        case 0:
            // Only sub-step 0 advances the count, modulo 16 (15 is followed by 0). Resent commands
            // and a resume at sub-step 1 keep the count, so the echo test in sub-step 3 still
            // matches.
            a.cKVLFahrauftragZaehler = static_cast<uint8_t>((a.cKVLFahrauftragZaehler.load() + 1) % 16);
            // A non-zero result means the frame was not sent. Sub-step 1 retries RPDO2 and
            // sub-step 2 retries RPDO3; once both have gone out, sub-step 3 waits.
            if (LinMot_SendeFahrbefehlRPDO2(k, a) != 0) {
                SubSetzen(k, 1);
            } else if (LinMot_SendeFahrbefehlRPDO3(k, a) != 0) {
                SubSetzen(k, 2);
            } else {
                SubSetzen(k, 3);
            }
            break;
        case 1:
            if (LinMot_SendeFahrbefehlRPDO2(k, a) != 0) break;
            SubSetzen(k, LinMot_SendeFahrbefehlRPDO3(k, a) != 0 ? 2 : 3);
            break;
        case 2:
            if (LinMot_SendeFahrbefehlRPDO3(k, a) == 0) SubSetzen(k, 3);
            break;
        case 3:
            // The drive echoes the count of the command it took. Running is reported only for the
            // command just sent.
            if (a.cKVLFahrbefehlEcho.load() == a.cKVLFahrauftragZaehler.load()) {
                a.lStatus = ANTW_LAEUFT;
                SubSetzen(k, 4);
            }
            break;
        case 4:
            // A set cFahrtrichtung means a positive move, checked against the positive end switch.
            // The sub-step given to LM_ENDSCHALTER_FEHLER (0 positive, 1 negative) chooses the
            // fault number there.
            if (a.cFahrtrichtung.load() != 0 && a.bKVLEndschalterPositiv.load() != 0) {
                Gehe(k, LM_ENDSCHALTER_FEHLER);
                SubSetzen(k, 0);
                break;
            }
            if (a.cFahrtrichtung.load() == 0 && a.bKVLEndschalterNegativ.load() != 0) {
                Gehe(k, LM_ENDSCHALTER_FEHLER);
                SubSetzen(k, 1);
                break;
            }
            if (a.bKVLInPosition.load() != 0) {
                SubSetzen(k, 5);
                a.lStatus = ANTW_ZIEL_ERREICHT;
            } else if (a.bKVLNeueGeschwindigkeit.load() != 0) {
                a.bKVLNeueGeschwindigkeit = 0;
                SubSetzen(k, 0);
            } else if (a.bKVLNeueRampenBeimFahren.load() != 0) {
                a.bKVLNeueRampenBeimFahren = 0;
                SubSetzen(k, 0);
            }
            break;
        case 5:
            // A stop request that arrives after the target was reached replaces the target answer
            // with ANTW_GESTOPPT.
            if (a.bKVLSollGestopptWerden.load() != 0) {
                a.bKVLSollGestopptWerden = 0;
                a.lStatus = ANTW_GESTOPPT;
            }
            // The state and sub-step are written directly to return to switched-on.
            k.lAktionUndKommunikationStatus = LM_EINGESCHALTET;
            k.lSDOSubStep = 0;
            break;
        default:
            SubSetzen(k, 0);
            break;
    }
}

// Controlword step: sends and sets the timer and next sub-step.
void CwSchritt(tMCSD& k, const AchsData& a, uint16_t cw, int32_t zeit, int32_t naechster) {
    // If the controlword was not sent, neither the timer nor the sub-step changes, so the step is
    // repeated on the next call.
    if (Cw(a, cw) == 0) {
        AntriebTimerSetzen(k, zeit);
        SubSetzen(k, naechster);
    }
}

// Back to operation at the end of a jog, homing run or stop, in the two
// sub-steps `schritt` (the operation controlword) and `schritt + 1` (the wait
// for the main state "operation"); then the node is switched on with the
// answer `status`.
void ZurueckInBetrieb(tMCSD& k, AchsData& a, int32_t schritt, int32_t status) {
    if (Sub(k) == schritt) {
        // The handshake time set here is the window for the main-state wait in the next sub-step.
        CwSchritt(k, a, LM_CW_BETRIEB, HANDSHAKE_ZEIT, schritt + 1);
    } else if (WarteHauptzustand(k, a, LM_HZ_BETRIEB, LM_HZ_BETRIEB, true) == 1) {
        Gehe(k, LM_EINGESCHALTET);
        a.lStatus = status;
    }
}

// A jog in one direction once its request and the controlword are taken.
void JogStarten(tMCSD& k, AchsData& a, std::atomic<int8_t>& anforderung, uint16_t cw) {
    // The request byte is cleared only once the controlword went out. A refused send keeps the jog
    // request pending.
    if (anforderung.load() != 0 && Cw(a, cw) == 0) {
        anforderung = 0;
        a.lStatus = ANTW_JOG_LAEUFT;
        AntriebTimerSetzen(k, HANDSHAKE_ZEIT);
        SubSetzen(k, 3);
    }
}

void Jog(tMCSD& k, AchsData& a, const tFamilie& f) {
    // The speed is scaled by 1000 and saturated to 32 bits, for example 0.25 becomes 250.
    const uint32_t geschwindigkeit = static_cast<uint32_t>(SaettigeZuInt32(a.fGeschwindigkeit.load() * 1000.0f));
    switch (Sub(k)) {
        case 0:
        case 1:
        case 7:
        case 8: {
            // E1100: the speed object directly (0, 1). B1100: select the
            // parameter (0, 1), then its value through 0x2000:1 (7, 8).
            const bool wert = Sub(k) >= 7;
            // While the value is being written, sub-steps 7 and 8 are lowered to 0 and 1 so
            // Einzelzugriff sees its own numbering. They are raised again while the exchange is
            // still running.
            if (wert) SubSetzen(k, Sub(k) - 7);
            int r;
            if (f.zweiSchritte && !wert) {
                r = Einzelzugriff(k, SDO_SCHREIBEN_4, PARAMETER_OBJEKT_BASIS, PARAMETER_AUSWAHL_SUB, f.jogObjekt);
            } else if (f.zweiSchritte) {
                r = Einzelzugriff(k, SDO_SCHREIBEN_4, PARAMETER_OBJEKT_BASIS, f.jogSub, geschwindigkeit);
            } else {
                r = Einzelzugriff(k, SDO_SCHREIBEN_4, f.jogObjekt, f.jogSub, geschwindigkeit);
            }
            if (r == LISTE_LAEUFT) {
                if (wert) SubSetzen(k, Sub(k) + 7);
            } else if (r == LISTE_FERTIG) {
                // For B1100, a finished select moves on to the value write at 7. A finished value
                // write, or E1100's single write, goes to 2 to start the jog.
                SubSetzen(k, f.zweiSchritte && !wert ? 7 : 2);
            } else {
                SdoFehler(k, r);
            }
            break;
        }
        case 2:
            JogStarten(k, a, a.bKVLJogPositiv, LM_CW_JOG_POSITIV);
            JogStarten(k, a, a.bKVLJogNegativ, LM_CW_JOG_NEGATIV);
            break;
        case 3:
            // Either jog main state counts as started, whichever direction was requested.
            if (WarteHauptzustand(k, a, LM_HZ_JOG_POSITIV, LM_HZ_JOG_NEGATIV, true) == 1) SubSetzen(k, 4);
            break;
        case 4:
            // Sub-step 4 idles while the drive jogs. A stop request taken by Annahme moves it to
            // 5.
            break;
        case 5:
        case 6:
            ZurueckInBetrieb(k, a, 5, ANTW_JOG_BEENDET);
            break;
        default:
            SubSetzen(k, 0);
            break;
    }
}

void Zustandsmaschine(tMCSD& k, AchsData& a, const tFamilie& f) {
    // Intake runs only for states up to LM_INIT_SDO_FEHLER. The work below then runs on the state
    // as it stands after the intake, so a request taken now is handled on the same call.
    if (Zustand(k) >= 0 && Zustand(k) <= LM_INIT_SDO_FEHLER) Annahme(k, a, f);
    switch (Zustand(k)) {
        case LM_HOLE_DEVICE_TYPE:
            AntriebIdentifizieren(k, a);
            break;
        case LM_PRUEFE_DEVICE_TYPE:
            Pruefen(k, a);
            break;
        case LM_PREOPERATIONAL:
            // Configuration goes on only for a device with profile number 0 and the LinMot vendor
            // id. Any other device is reported as the wrong type.
            if (k.wGeraeteProfilNummer == 0 && k.lVendorID == LINMOT_HERSTELLER) {
                if (CanSetEnterPreoperationalNode(KnotenId(k)) == 0) {
                    Gehe(k, LM_WARTE_PREOPERATIONAL);
                    AntriebTimerSetzen(k, PREOP_VERZOEGERUNG);
                }
            } else {
                AntriebMeldeFalscherTyp(k);
                Gehe(k, LM_GRUNDSTELLUNG);
            }
            break;
        case LM_WARTE_PREOPERATIONAL:
            if (AntriebVerzoegerungAbgelaufen(k)) {
                // The family's constant parameter table becomes the node's list directly, starting
                // at its first entry.
                k.pSDOListe = f.tabelle;
                k.lSDOListenAnzahl = f.tabellenAnzahl;
                k.lSDOListenPosition = 0;
                GeheGesichert(k, LM_PARAMETERTABELLE);
            }
            break;
        case LM_PARAMETERTABELLE: {
            const int r = ListeSchritt(k, f, true, false);
            if (r == LISTE_FERTIG) {
                const int32_t datei =
                    f.antriebsDatei && a.lAntriebsDateiModus.load() == 1 ? LinMotE1100_LadeAntriebsDatei(k, a) : 1;
                if (datei == 0) {
                    k.lSDOListenPosition = 0;
                    Gehe(k, LM_ANTRIEBSDATEI);
                } else if (datei == 1) {
                    Endschalterliste(k, a, f);
                }
                // The store is being changed: the look-up is made again in the next call.
            } else if (r != LISTE_LAEUFT) {
                // Any failed entry, including a refused B1100 select, ends configuration in the
                // SDO fault of initialisation.
                KonfigurationsFehler(k);
            }
            break;
        }
        case LM_ANTRIEBSDATEI:
        case LM_NEUE_ANTRIEBSDATEI: {
            const bool konfiguration = Zustand(k) == LM_ANTRIEBSDATEI;
            const int r = ListeSchritt(k, f, true, true);
            if (r == LISTE_FERTIG) {
                if (konfiguration) {
                    Endschalterliste(k, a, f);
                } else {
                    AntriebZurueckNachListe(k);
                    a.bKVLLadeAntriebsDatei = 0;
                }
            } else if (r == LISTE_ZEIT) {
                a.bKVLLadeAntriebsDatei = 0;
                Gehe(k, LM_SDO_TIMEOUT_ERKANNT);
            } else if (r != LISTE_LAEUFT) {
                // Aborts are reported with the file refused. During configuration the node ends in
                // the initialisation SDO fault; otherwise it ends in the SDO fault of a running
                // node.
                DateiAbbruch(k, a, konfiguration ? LM_INIT_SDO_FEHLER : LM_SDO_FEHLER);
            }
            break;
        }
        case LM_ENDSCHALTER_POLARITAET: {
            // The polarity entries go out as plain 4-byte writes, without size bits.
            const int r = ListeSchritt(k, f, false, false);
            if (r == LISTE_FERTIG) {
                Gehe(k, LM_RESET_NODE);
            } else if (r != LISTE_LAEUFT) {
                KonfigurationsFehler(k);
            }
            break;
        }
        case LM_RESET_NODE:
            // Both flags are cleared before the reset, so only a heartbeat received afterwards
            // counts as the bootup.
            a.bEmergencyEmpfangen = 0;
            k.cHeartbeatEmpfangen = 0;
            if (CanSetResetNode(KnotenId(k)) == 0) {
                Gehe(k, LM_WARTE_BOOTUP);
                AntriebTimerSetzen(k, BOOTUP_ZEIT);
            }
            break;
        case LM_WARTE_BOOTUP:
            // The counter is decremented after the test, so it times out once it has passed 0.
            if (k.lSchrittTimeout-- < 1) {
                Gehe(k, LM_NODEGUARD_FEHLER_ERKANNT);
            } else if (k.cHeartbeatEmpfangen.load() != 0) {
                Gehe(k, LM_START_NODE);
            }
            break;
        case LM_START_NODE:
            if (CanSetStartNode(KnotenId(k)) == 0) {
                Gehe(k, LM_WARTE_START_NODE);
                // The count is set to 1 here. The node leaves the wait when it returns to 0 or
                // when the delay runs out.
                a.cKVLSyncZaehler = 1;
                AntriebTimerSetzen(k, START_VERZOEGERUNG);
            }
            break;
        case LM_WARTE_START_NODE:
            if (AntriebVerzoegerungAbgelaufen(k) || a.cKVLSyncZaehler.load() == 0) Gehe(k, LM_KONFIGURIERT);
            break;
        case LM_KONFIGURIERT:
            // If the delay ran out first, the node stays here until the count is 0. Only then is
            // the off controlword sent and the node reported initialised.
            if (a.cKVLSyncZaehler.load() == 0 && Cw(a, LM_CW_AUS) == 0) {
                Gehe(k, LM_INITIALISIERT);
                a.lStatus = ANTW_INITIALISIERT;
            }
            break;
        case LM_FREIGABE:
            if (Sub(k) == 0) {
                CwSchritt(k, a, LM_CW_BETRIEB, FREIGABE_ZEIT, 1);
            } else if (k.lSchrittTimeout-- < 1) {
                Gehe(k, LM_ANTRIEBSFEHLER_ERKANNT);
            } else if (Hz(a) == LM_HZ_BETRIEB) {
                Gehe(k, LM_EINGESCHALTET);
                // A request value of 2 answers with measure mode deactivated; any other value
                // answers as switched on.
                a.lStatus = a.bKVLMacheFreigabe.load() == 2 ? ANTW_MESSMODE_DEAKTIVIERT : ANTW_EINGESCHALTET;
                a.bKVLMacheFreigabe = 0;
            } else if (Hz(a) == LM_HZ_FEHLER) {
                Gehe(k, LM_ANTRIEBSFEHLER_ERKANNT);
            }
            break;
        case LM_EINGESCHALTET:
            if (Hz(a) == LM_HZ_FEHLER) Gehe(k, LM_ANTRIEBSFEHLER_ERKANNT);
            break;
        case LM_FREIGABE_ZURUECK:
            if (Sub(k) == 0) {
                CwSchritt(k, a, LM_CW_AUS, HANDSHAKE_ZEIT, 1);
            } else if (WarteHauptzustand(k, a, LM_HZ_AUS, LM_HZ_AUS, true) == 1) {
                // Value 1 answers disabled and value 2 answers measure mode activated. Other
                // non-zero values change no answer.
                const uint8_t wert = a.bKVLMacheZuruecksetzenFreigabe.load();
                if (wert == 1) a.lStatus = ANTW_DISABLED;
                if (wert == 2) a.lStatus = ANTW_MESSMODE_AKTIVIERT;
                a.bKVLMacheZuruecksetzenFreigabe = 0;
                Gehe(k, LM_INITIALISIERT);
            }
            break;
        case LM_REFERENZ_LADEN: {
            if (Sub(k) == 0) a.lStatus = ANTW_REFERENZFAHRT_LAEUFT;
            // The list was built by the homing or reference-point builder when the request was
            // taken.
            const int r = ListeSchritt(k, f, false, false);
            if (r == LISTE_FERTIG) {
                Gehe(k, LM_REFERENZFAHRT);
                SubSetzen(k, 1);
            } else if (r != LISTE_LAEUFT) {
                ListenFehler(k, r);
            }
            break;
        }
        case LM_REFERENZFAHRT:
            switch (Sub(k)) {
                case 1:
                    if (Cw(a, LM_CW_REFERENZ) == 0) {
                        a.lStatus = ANTW_REFERENZFAHRT_LAEUFT;
                        AntriebTimerSetzen(k, HANDSHAKE_ZEIT);
                        SubSetzen(k, 2);
                    }
                    break;
                case 2:
                    if (WarteHauptzustand(k, a, LM_HZ_REFERENZFAHRT, LM_HZ_REFERENZFAHRT, true) == 1) SubSetzen(k, 3);
                    break;
                case 3:
                    // Reaching the reference has no time limit here. Only a drive fault ends the
                    // wait early.
                    if (Hz(a) == LM_HZ_FEHLER) {
                        Gehe(k, LM_ANTRIEBSFEHLER_ERKANNT);
                    } else if (a.bKVLReferenziert.load() != 0) {
                        SubSetzen(k, 4);
                    }
                    break;
                case 4:
                case 5:
                    ZurueckInBetrieb(k, a, 4, ANTW_REFERENZFAHRT_BEENDET);
                    break;
                default:
                    SubSetzen(k, 1);
                    break;
            }
            break;
        case LM_REFERENZ_STOPP:
            // No halt is sent: any sub-step other than 4 or 5 is set to 4, and the drive is sent
            // back to operation.
            if (Sub(k) == 4 || Sub(k) == 5) {
                ZurueckInBetrieb(k, a, 4, ANTW_REFERENZFAHRT_GESTOPPT);
            } else {
                SubSetzen(k, 4);
            }
            break;
        case LM_MOVE:
            Fahren(k, a);
            break;
        case LM_STOPP:
            // The fault check at the top covers every sub-step, so the wait for the stopped state
            // passes false.
            if (Hz(a) == LM_HZ_FEHLER) {
                Gehe(k, LM_ANTRIEBSFEHLER_ERKANNT);
                break;
            }
            switch (Sub(k)) {
                case 0:
                    CwSchritt(k, a, LM_CW_HALT, HANDSHAKE_ZEIT, 1);
                    break;
                case 1:
                    if (WarteHauptzustand(k, a, LM_HZ_GESTOPPT, LM_HZ_GESTOPPT, false) == 1) SubSetzen(k, 2);
                    break;
                case 2:
                case 3:
                    ZurueckInBetrieb(k, a, 2, ANTW_GESTOPPT);
                    break;
                default:
                    SubSetzen(k, 0);
                    break;
            }
            break;
        case LM_JOG:
            Jog(k, a, f);
            break;
        case LM_SDO_TIMEOUT_ERKANNT:
            MeldeSdoTimeout(k, a);
            break;
        case LM_SDO_FEHLER_ERKANNT:
            AntriebMeldeSdoAbbruch(k, a);
            Gehe(k, LM_SDO_FEHLER);
            break;
        case LM_KOMM_TIMEOUT_ERKANNT:
            AntriebMeldeKommunikationTimeout(k, a);
            Gehe(k, LM_KOMM_TIMEOUT);
            break;
        case LM_ANTRIEBSFEHLER_ERKANNT:
            MeldeAntriebsfehler(k, a, f);
            break;
        case LM_RESET_LEISTUNGSTEIL:
            switch (Sub(k)) {
                case 0:
                    CwSchritt(k, a, LM_CW_FEHLER_RESET, HANDSHAKE_ZEIT, 1);
                    break;
                case 1:
                    if (k.lSchrittTimeout-- < 1) {
                        // No answer: check and configure the drive again.
                        a.bKVLStarteInitialisierung = 1;
                        k.lAktionUndKommunikationStatusGespeichert = LM_ERKANNT;
                        Gehe(k, LM_PRUEFE_DEVICE_TYPE);
                    } else if (Hz(a) == LM_HZ_AUS) {
                        a.lStatus = ANTW_RESET_LEISTUNGSTEIL_OK;
                        Gehe(k, LM_INITIALISIERT);
                    } else if (Hz(a) == LM_HZ_BEREIT_RESET) {
                        SubSetzen(k, 2);
                    }
                    break;
                case 2:
                    CwSchritt(k, a, LM_CW_AUS, HANDSHAKE_ZEIT, 3);
                    break;
                case 3:
                    if (WarteHauptzustand(k, a, LM_HZ_AUS, LM_HZ_AUS, true) == 1) {
                        a.lStatus = ANTW_RESET_LEISTUNGSTEIL_OK;
                        Gehe(k, LM_INITIALISIERT);
                    }
                    break;
                default:
                    SubSetzen(k, 0);
                    break;
            }
            break;
        case LM_SYNC_TIMEOUT_ERKANNT:
            AntriebMeldeSyncTimeout(k, a);
            Gehe(k, LM_SYNC_TIMEOUT);
            break;
        case LM_NEUE_ACHSWERTE: {
            const int r = ListeSchritt(k, f, false, false);
            if (r == LISTE_FERTIG) {
                k.lAktionUndKommunikationStatus = k.lAktionUndKommunikationStatusGespeichert.load();
            } else if (r != LISTE_LAEUFT) {
                ListenFehler(k, r);
            }
            break;
        }
        case LM_SENDE_PARAMETER:
        case LM_HOLE_PARAMETER: {
            const bool schreiben = Zustand(k) == LM_SENDE_PARAMETER;
            const uint16_t index = static_cast<uint16_t>(PARAMETER_OBJEKT_BASIS + a.lParameterIndex.load());
            // A write goes to sub-index 6 of the parameter object and a read comes from sub-index
            // 1, for example 0x2000 + lParameterIndex.
            const int r = schreiben ? Einzelzugriff(k, SDO_SCHREIBEN_4, index, 6,
                                                    static_cast<uint32_t>(a.lParameterWert.load()))
                                    : Einzelzugriff(k, SDO_LESEN, index, 1, 0);
            if (r == LISTE_FERTIG) {
                if (schreiben) {
                    a.bKVLSendeParameter = 0;
                } else {
                    a.lParameterWert = static_cast<int32_t>(AntriebSdoAntwortWert(k));
                    a.bKVLHoleParameter = 0;
                }
                // The saved state goes on at sub-step 1: a move queues its
                // command again with the same count.
                k.lAktionUndKommunikationStatus = k.lAktionUndKommunikationStatusGespeichert.load();
                k.lSDOSubStep = 1;
            } else if (r != LISTE_LAEUFT) {
                SdoFehler(k, r);
            }
            break;
        }
        case LM_ENDSCHALTER_FEHLER:
            // As in LM_STOPP, a drive fault is tested before every sub-step, so the halt wait
            // passes false.
            if (Hz(a) == LM_HZ_FEHLER) {
                Gehe(k, LM_ANTRIEBSFEHLER_ERKANNT);
                break;
            }
            switch (Sub(k)) {
                case 0:
                case 1:
                    if (Cw(a, LM_CW_HALT) == 0) {
                        // Sub-step 0 comes from a blocked positive move and sub-step 1 from a
                        // blocked negative one.
                        const int32_t nummer = Sub(k) == 0 ? FEHLER_ENDSCHALTER_POSITIV : FEHLER_ENDSCHALTER_NEGATIV;
                        if (bAntriebsfehlerInAchse.load() != 0) {
                            a.lKVLFehlerNummer = nummer;
                            FehlerHistorieEintragenWerte(nummer, AchsNummer(a), 0, 0);
                        } else {
                            AchsFehlerMelden(a, nummer);
                        }
                        AntriebTimerSetzen(k, HANDSHAKE_ZEIT);
                        SubSetzen(k, 2);
                    }
                    break;
                case 2:
                    if (WarteHauptzustand(k, a, LM_HZ_GESTOPPT, LM_HZ_GESTOPPT, false) == 1) SubSetzen(k, 3);
                    break;
                case 3:
                case 4:
                    // After the halt and the return to operation, the move is answered as a fault.
                    ZurueckInBetrieb(k, a, 3, ANTW_STOERUNG);
                    break;
                default:
                    SubSetzen(k, 0);
                    break;
            }
            break;
        case LM_INIT_SDO_FEHLER_ERKANNT:
            AntriebMeldeSdoAbbruch(k, a);
            Gehe(k, LM_INIT_SDO_FEHLER);
            break;
        case LM_NODEGUARD_FEHLER_ERKANNT:
            // A node that sent no heartbeat within the bootup window is treated as a communication
            // time-out.
            AchsFehlerMelden(a, FEHLER_KEIN_BOOTUP);
            Gehe(k, LM_KOMM_TIMEOUT);
            break;
        default:
            break;
    }
}

}  // namespace

// ---- state machines ------------------------------------------------------------------------------------

void LinMotE1100_Zustandsmaschine(tMCSD& k, AchsData& a) { Zustandsmaschine(k, a, E1100); }
// Both families run the same machine; only the record passed in differs.
void LinMotB1100_Zustandsmaschine(tMCSD& k, AchsData& a) { Zustandsmaschine(k, a, B1100); }

// ---- list builders ---------------------------------------------------------------------------------------

int32_t LinMotE1100_LadeAntriebsParameterListe(tMCSD& k) {
    // The constant table becomes the node's list as it stands; nothing is copied into the inline
    // area.
    CanSdoListeSetzen(k, LinMotE1100_AntriebsParameterListe, LINMOT_E1100_ANZAHL_PARAMETER);
    return 0;
}

int32_t LinMotB1100_LadeAntriebsParameterListe(tMCSD& k) {
    CanSdoListeSetzen(k, LinMotB1100_AntriebsParameterListe, LINMOT_B1100_ANZAHL_PARAMETER);
    return 0;
}

namespace {

// Fills five inline entries: method, speed/10, start point, reference point, 1. Example: point
// 5000, offset 200, speed 1500 gives start 4800 and speed 150.
int32_t Referenzfahrt(tMCSD& k, AchsData& a, const uint16_t id[5], uint8_t sub) {
    const int32_t position = a.lReferenzpunkt.load();
    // The difference is formed in 64 bits and saturated, so point INT32_MIN with offset 1 gives
    // INT32_MIN rather than wrapping.
    const int64_t start = static_cast<int64_t>(position) - a.lReferenzOffset.load();
    Eintrag(k, 0, id[0], sub, a.lReferenzfahrtMethode.load());
    Eintrag(k, 1, id[1], sub, a.lReferenzGeschwindigkeit.load() / 10);
    Eintrag(k, 2, id[2], sub, SaettigeInt64ZuInt32(start));
    Eintrag(k, 3, id[3], sub, position);
    Eintrag(k, 4, id[4], sub, 1);
    InlineListe(k, 5);
    return 0;
}

// Reuses the homing ids in another order: method and reference point become 0, the start point
// gets the scaled set position, and the last entry is 0. For example, 2.5 with scaling 1000 gives
// 2500.
int32_t Referenzpunkt(tMCSD& k, AchsData& a, const uint16_t id[4], uint8_t sub) {
    Eintrag(k, 0, id[0], sub, 0);
    Eintrag(k, 1, id[1], sub, 0);
    Eintrag(k, 2, id[2], sub, SaettigeZuInt32(a.fReferenzSetzPosition.load() * a.fSkalierung.load()));
    Eintrag(k, 3, id[3], sub, 0);
    InlineListe(k, 4);
    return 0;
}

// The upper software limit stays 0x399ACA00 as released with the drives.
constexpr int32_t ENDLAGE_MIN = -1000000000;
constexpr int32_t ENDLAGE_MAX = 0x399ACA00;

// Both limits are fixed constants; nothing of the axis data is read.
int32_t Endlagen(tMCSD& k, uint16_t min, uint16_t max, uint8_t sub) {
    Eintrag(k, 0, min, sub, ENDLAGE_MIN);
    Eintrag(k, 1, max, sub, ENDLAGE_MAX);
    InlineListe(k, 2);
    return 0;
}

// A set polarity byte writes 0, otherwise 1, to both switch ids. The sub-index is 2 for both
// families, so for B1100 the value goes through 0x2000:2.
int32_t Polaritaet(tMCSD& k, const AchsData& a, uint16_t p1, uint16_t p2) {
    const int32_t wert = a.bEndschalterPolaritaet.load() != 0 ? 0 : 1;
    Eintrag(k, 0, p1, 2, wert);
    Eintrag(k, 1, p2, 2, wert);
    InlineListe(k, 2);
    return 0;
}

}  // namespace

int32_t LinMotE1100_LadeReferenzfahrtParameter(tMCSD& k, AchsData& a) {
    // E1100 ids are object indices written at sub-index 6. B1100 ids are parameter ids selected
    // through 0x2000:0xC0, with values written at 0x2000:1.
    static const uint16_t id[5] = {0x33C4, 0x33C8, 0x33C7, 0x33D9, 0x33D8};
    return Referenzfahrt(k, a, id, 6);
}
int32_t LinMotB1100_LadeReferenzfahrtParameter(tMCSD& k, AchsData& a) {
    static const uint16_t id[5] = {0x61E8, 0xF0F6, 0xF0F5, 0xF0FF, 0x61F3};
    return Referenzfahrt(k, a, id, 1);
}
int32_t LinMotE1100_LadeReferenzpunktSetzen(tMCSD& k, AchsData& a) {
    static const uint16_t id[4] = {0x33C4, 0x33D9, 0x33C7, 0x33D8};
    return Referenzpunkt(k, a, id, 6);
}
int32_t LinMotB1100_LadeReferenzpunktSetzen(tMCSD& k, AchsData& a) {
    static const uint16_t id[4] = {0x61E8, 0xF0FF, 0xF0F5, 0x61F3};
    return Referenzpunkt(k, a, id, 1);
}
int32_t LinMotE1100_LadeSoftwareEndlagen(tMCSD& k, AchsData&) { return Endlagen(k, 0x346E, 0x346F, 6); }
int32_t LinMotB1100_LadeSoftwareEndlagen(tMCSD& k, AchsData&) { return Endlagen(k, 0xF13D, 0xF13E, 1); }
int32_t LinMotE1100_LadeEndschalterPolaritaet(tMCSD& k, AchsData& a) { return Polaritaet(k, a, 0x3050, 0x3051); }
int32_t LinMotB1100_LadeEndschalterPolaritaet(tMCSD& k, AchsData& a) { return Polaritaet(k, a, 0x43B4, 0x43B5); }

// ---- drive parameter files ---------------------------------------------------------------------------------

int32_t LinMotE1100_LadeAntriebsDatei(tMCSD& k, AchsData& a) {
    // 0 means a file entry is ready to send, 2 means the store is busy and the call must be
    // repeated, and 1 covers every other result.
    switch (AntriebsDateiOeffnen(k, a)) {
        case ANTRIEBSDATEI_EINTRAG: return 0;
        case ANTRIEBSDATEI_BELEGT: return 2;
        default: return 1;
    }
}
