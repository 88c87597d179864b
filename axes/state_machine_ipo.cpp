// The axis state machine in the states 80..134: interpolation of several
// axes driven together by the kinoTAR S2 modules, and the coupled gantry
// pairs (coupled switch-on, coupled homing, coupled stop).
//
// These are the rows of the two switch steps of a pass (request intake and
// work) for those states; AchseZustandsmaschine calls them with the same
// terms as its other states. A master drives its slave through the record
// pGantrySlave points to: "the slave goes to n" writes that record's lStatus.
// A master without a linked slave (a coupling kind set without a pair) never
// touches a slave: its waits for the slave simply do not end.
#include <atomic>
#include <functional>

#include "axes/axis_record.h"
#include "axes/axis_services.h"
#include "axes/state_machine.h"
#include "axes/state_machine_terms.h"
#include "core/cycle_counters.h"

namespace {

using namespace achs_zustand;

// Pause of the master between its homing and the reversed coupling (10-ms units).
constexpr int32_t GANTRY_WARTEZEIT = 5;
// Written to wKopplungsAusgangAlt so that the next pass writes the coupling output.
constexpr uint16_t KOPPLUNGSAUSGANG_NEU = 0xFF;

// Gantry orders to the modules of a pair.
constexpr int8_t AUFTRAG_NORMAL_MASTER = 2;     // normal coupling: the master ...
constexpr int8_t AUFTRAG_NORMAL_SLAVE = 11;     // ... and its slave
constexpr int8_t AUFTRAG_UMKEHR_MASTER = 12;    // reversed coupling while the slave homes
constexpr int8_t AUFTRAG_UMKEHR_SLAVE = 2;

// ---- terms of the tables --------------------------------------------------------------------------

// The slave is in one of the states.
bool SlaveIn(const AchsData& a, std::initializer_list<int32_t> zustaende) {
    const AchsData* s = Slave(a);
    if (s == nullptr) return false;
    const int32_t status = s->lStatus.load();
    for (int32_t z : zustaende)
        if (status == z) return true;
    return false;
}

// Both modules of the pair have carried out their gantry orders.
bool GantryAuftraegeErledigt(const AchsData& a) {
    const AchsData* s = Slave(a);
    return a.bKVLGantryAuftrag.load() == 0 && (s == nullptr || s->bKVLGantryAuftrag.load() == 0);
}

// Gantry orders of master and slave, and which side follows the other.
void GantryAuftrag(AchsData& a, int8_t master, int8_t slave) {
    a.bKVLGantryAuftrag = master;
    if (AchsData* s = Slave(a)) s->bKVLGantryAuftrag = slave;
}

void GantryFolger(AchsData& a, uint8_t master, uint8_t slave) {
    a.bGantryFolger = master;
    if (AchsData* s = Slave(a)) s->bGantryFolger = slave;
}

// Every axis of IpoAchsenTabelle is none or on. An entry outside 0..15 names
// no axis and counts as none.
bool IpoAchsenEin() {
    for (const std::atomic<int32_t>& eintrag : IpoAchsenTabelle) {
        const int32_t i = eintrag.load();
        if (i < 0 || i >= ANZAHL_ACHS_RECORDS) continue;
        if (AchseEigenschaft(atA[i], ASE_EIN) == 0) return false;
    }
    return true;
}

// ---- request intake -----------------------------------------------------------------------------

// State 112, gantry axes on: the requests of the at-rest state 13, but a stop
// always leads to 26 and there is no interpolation start.
void AnforderungenGantryEin(AchsData& a) {
    int8_t c;
    if ((c = a.bStoppeAchse.load()) != 0) {
        InRuheStoppen(a, c);
    } else if ((c = a.bSchalteAus.load()) != 0) {
        Ausschalten(a, c, AS_ACHSE_SOLL_DISABLED_WERDEN);
    } else {
        RuheAnforderungenNachAus(a);
    }
}

// State 99, gantry slave on.
void AnforderungenSlaveEin(AchsData& a) {
    int8_t c;
    if ((c = a.bSchalteAus.load()) != 0) {
        Ausschalten(a, c, AS_ACHSE_SOLL_DISABLED_WERDEN);
    } else if ((c = a.bStoppeAchse.load()) != 0) {
        a.bGestopptDurch[Grund(c)] = 1;
        Gehe(a, AS_SGANTRY_IST_GESTOPPT);
        a.lStatusGestoppt = AS_SGANTRY_IST_GESTOPPT;
        Loesche(a.bStoppeAchse, c);
        a.lCountdown = 0;
    } else if ((c = a.bFortsetzen.load()) != 0) {
        Loesche(a.bFortsetzen, c);
    } else if ((c = a.bSchalteEin.load()) != 0) {
        EinQuittieren(a, c);
    } else if ((c = a.bUebernehmePositionUndEin.load()) != 0) {
        Loesche(a.bUebernehmePositionUndEin, c);
        a.lStatusGestoppt = 0;
        Wechsle(a, AS_UEBERNEHME_MOTORPOS_UND_MACHE_ON);
    } else if ((c = a.bReferenzfahrt.load()) != 0) {
        ReferenzfahrtAnfordern(a, c);
    } else if (a.bSetzeReferenzpunkt.load() != 0) {
        ReferenzpunktSetzen(a);
    }
}

// State 100, gantry slave stopped.
void AnforderungenSlaveGestoppt(AchsData& a) {
    int8_t c;
    if ((c = a.bStoppeAchse.load()) != 0) {
        StopMarke(a, c);
        a.lStatusGestoppt = AS_SGANTRY_IST_GESTOPPT;
    } else if ((c = a.bFortsetzen.load()) != 0) {
        GeheUndLoesche(a, AS_SGANTRY_IST_ON, a.bFortsetzen, c);
        a.lStatusGestoppt = 0;
    } else if ((c = a.bReferenzfahrt.load()) != 0) {
        // The request is cleared only when the release is given.
        Freigabe(a, c, [&] {
            GeheUndLoesche(a, AS_SGANTRY_IST_ON, a.bReferenzfahrt, c);
            a.lStatusGestoppt = 0;
        });
    } else if ((c = a.bSchalteAus.load()) != 0) {
        Ausschalten(a, c, AS_ACHSE_SOLL_DISABLED_WERDEN);
    } else if ((c = a.bUebernehmePositionUndEin.load()) != 0) {
        UebernahmeUndEin(a, c);
    }
}

// bIpoAbbrechen: the drive aborts the interpolation; go to 87, consumed.
void IpoAbbrechen(AchsData& a, int8_t code) {
    Gehe(a, AS_IPO_SOLL_ABGEBROCHEN_WERDEN);
    a.bKVLIpoAbbrechen = 1;
    Loesche(a.bIpoAbbrechen, code);
}

// ---- work ----------------------------------------------------------------------------------------

// State 108: the master is enabled; its slave is enabled as gantry partner.
void MasterEingeschaltet(AchsData& a) {
    a.bEinschaltenAbgelehnt = 0;
    a.bVerschoben = 0;
    if (a.bErsteEinschaltung.load() != 0) {
        // The first switch-on only records the position (no displacement check).
        a.fGespeichertePosition = IstMitOffset(a);
        a.bErsteEinschaltung = 0;
    }
    if (AchsData* s = Slave(a)) s->bKVLMacheFreigabe = 3;
    Gehe(a, AS_SLAVE_SOLL_ON_GESCHALTET_WERDEN);
}

// State 110: a referenced pair moves the slave onto the master's drive position.
void SlaveEingeschaltet(AchsData& a) {
    AchsData* s = Slave(a);
    if (a.bGantryReferenziert.load() == 0 || s == nullptr || s->bGantryReferenziert.load() == 0) {
        Gehe(a, AS_GANTRY_ACHSEN_WARTE_VOR_IST_ON);
        return;
    }
    Gehe(a, AS_GA_SL_POS_KOR_NACH_ON_WURDE_GESTARTET);
    s->lKVLZielPosition = a.lKVLIstPosition.load();
    s->bKVLStarteAchse = 3;
}

// State 114: the pair is coupled normally; the master's homing starts.
void MasterReferenzfahrtStarten(AchsData& a) {
    if (!GantryAuftraegeErledigt(a)) return;
    AchsData* s = Slave(a);
    a.wKopplungsAusgangAlt = KOPPLUNGSAUSGANG_NEU;
    a.lGantryPhase = 1;
    Wechsle(a, AS_GA_MA_REF_DEAKTI_UMKEHRUNG_MA_SLA);
    a.bStartAbgelehnt = 0;
    a.bReferenziert = 0;
    a.bGantryReferenziert = 0;
    if (s != nullptr) {
        s->bReferenziert = 0;
        s->bGantryReferenziert = 0;
    }
    a.bReferenzGespeichert = 0;
    a.bReferenzfahrtGestartet = 1;
    a.bReferenzfahrtFertig = 0;
    a.bKVLReferenzfahrtArt = 1;
    a.bKVLMacheReferenzfahrt = 1;
    a.lStatusGestoppt = 0;
}

// State 118: the master has homed.
void MasterReferenziert(AchsData& a) {
    ReferenzfahrtAbschliessen(a);
    Stempel(a);
    Gehe(a, AS_GANTRY_MASTER_REF_WARTEZEIT);
}

// State 119: after the pause the coupling is reversed for the slave's homing.
void KopplungUmkehren(AchsData& a) {
    if (!Nach(a, GANTRY_WARTEZEIT)) return;
    GantryAuftrag(a, AUFTRAG_UMKEHR_MASTER, AUFTRAG_UMKEHR_SLAVE);
    Gehe(a, AS_GANTRY_AKTIVIERE_UMKEHRUNG_MAS_SLA);
}

// State 120: with the coupling reversed the slave homes.
void SlaveReferenzfahrtStarten(AchsData& a) {
    if (!GantryAuftraegeErledigt(a)) return;
    GantryFolger(a, 1, 0);
    a.wKopplungsAusgangAlt = KOPPLUNGSAUSGANG_NEU;
    a.lGantryPhase = 2;
    if (AchsData* s = Slave(a)) s->bReferenzfahrt = 1;
    Gehe(a, AS_GANTRY_SLA_REF_WURDE_GESTARTET);
}

// States 121..123: the slave has homed; it is on again and the master goes on.
void SlaveReferenziertPruefen(AchsData& a) {
    if (!SlaveIn(a, {AS_SGANTRY_REFERENZFAHRT_FERTIG})) return;
    Gehe(a, AS_GANTRY_SLA_REF_BEENDET);
    Slave(a)->lStatus = AS_SGANTRY_IST_ON;
}

// State 124: back to the normal coupling.
void KopplungZurueck(AchsData& a) {
    GantryAuftrag(a, AUFTRAG_NORMAL_MASTER, AUFTRAG_NORMAL_SLAVE);
    GantryFolger(a, 0, 1);
    Gehe(a, AS_GANTRY_DEAKTIVIERE_UMKEHRUNG_MAS_SLA);
    a.wKopplungsAusgangAlt = KOPPLUNGSAUSGANG_NEU;
    a.lGantryPhase = 0;
    Stempel(a);
}

// State 125: the slave's correction move onto the master's drive position.
void SlaveKorrekturStarten(AchsData& a) {
    if (!Nach(a, GANTRY_WARTEZEIT) || !GantryAuftraegeErledigt(a)) return;
    if (AchsData* s = Slave(a)) {
        s->lKVLZielPosition = a.lKVLIstPosition.load();
        s->bKVLStarteAchse = 1;
    }
    Gehe(a, AS_GANTRY_REF_KORREKTURFAHRT_SLA_LAEUFT);
}

// State 127: the slave stands on the master's position; the pair is referenced.
// The slave's homing start cleared the reference on both axes (clear-ref on the
// partners) and the slave's own end of homing is taken over by the coupling
// (33 -> 104), so both axes get their reference back here; without it a
// completed gantry homing would leave the pair unreferenced.
void PaarReferenziert(AchsData& a) {
    for (AchsData* p : {&a, Slave(a)}) {
        if (p == nullptr) continue;
        p->bGantryReferenziert = 1;
        p->bReferenziert = 1;
        p->bPositionGueltig = 1;
    }
}

// State 133: the stopped slave homing ends with the pair coupled normally.
void GestoppteSlaveReferenzfahrtBeenden(AchsData& a) {
    if (!GantryAuftraegeErledigt(a)) return;
    if (AchsData* s = Slave(a)) {
        s->lStatus = AS_SGANTRY_IST_GESTOPPT;
        s->lStatusGestoppt = 0;
    }
    Gehe(a, AS_ACHSE_REFERENZFAHRT_IST_GESTOPPT);
    a.lStatusGestoppt = AS_ACHSE_REFERENZFAHRT_IST_GESTOPPT;
}

// bStoppeAchse of a gantry homing: stop-mark, the drive stops, go to 35.
void ReferenzfahrtStoppen(AchsData& a, int8_t code) {
    StopMarke(a, code);
    a.bKVLSollGestopptWerden = 1;
    Gehe(a, AS_REFERENZFAHRT_SOLL_GESTOPPT_WERDEN);
}

// Work of 116 and 117: a stop of the master's homing.
void MasterReferenzfahrtStop(AchsData& a) {
    const int8_t c = a.bStoppeAchse.load();
    if (c != 0) ReferenzfahrtStoppen(a, c);
}

}  // namespace

void AchseAnforderungenIpoGantry(AchsData& a) {
    int8_t c;
    switch (a.lStatus.load()) {
        case AS_IPO_LAEUFT:
            if ((c = a.bIpoBeenden.load()) != 0) {
                Gehe(a, AS_IPO_SOLL_BEENDET_WERDEN);
                a.bKVLIpoBeenden = 1;
                Loesche(a.bIpoBeenden, c);
            } else if ((c = a.bStoppeAchse.load()) != 0) {
                a.bGestopptDurch[Grund(c)] = 1;
                Gehe(a, AS_IPO_SOLL_GESTOPPT_WERDEN);
                a.bKVLIpoStop = 1;
                Loesche(a.bStoppeAchse, c);
                a.lCountdown = 0;
            }
            break;

        case AS_IPO_IST_GESTOPPT:
            if ((c = a.bStoppeAchse.load()) != 0) {
                StopMarke(a, c);
            } else if ((c = a.bFortsetzen.load()) != 0) {
                // Resumed only when every axis that interpolates together is on;
                // until then the request stays pending.
                if (IpoAchsenEin()) {
                    a.lCountdown = a.lIpoNeustartVerzoegerung.load();
                    Gehe(a, AS_ACHSE_IPO_STARTE_NACH_STOP_WARTEZEIT);
                    Loesche(a.bFortsetzen, c);
                }
            } else if ((c = a.bIpoAbbrechen.load()) != 0) {
                IpoAbbrechen(a, c);
            } else if ((c = a.bSchalteAus.load()) != 0) {
                Ausschalten(a, c, AS_IPO_ACHSE_SOLL_DISABLED_WERDEN);
            }
            break;

        case AS_IPO_ACHSE_SOLL_DISABLED_WERDEN:
        case AS_IPO_ACHSE_WARTE_WAEHREND_DISABLED_WIRD:
        case AS_IPO_ACHSE_WURDE_DISABLED:
        case AS_IPO_ACHSE_IST_DISABLED:
            if ((c = a.bSchalteEin.load()) != 0) {
                EinPruefung(a, c, [&] {
                    Stempel(a);
                    Gehe(a, AS_IPO_A_SOLL_ON_GESCHALTET_W_WARTEZEIT);
                });
            } else if ((c = a.bIpoAbbrechen.load()) != 0) {
                IpoAbbrechen(a, c);
            } else if ((c = a.bStoppeAchse.load()) != 0) {
                StopMarke(a, c);
            } else if ((c = a.bSchalteAus.load()) != 0) {
                OffMarke(a, c);
            }
            break;

        case AS_SGANTRY_SLAVE_SOLL_ON_GESCHA_WERDEN:
            if ((c = a.bSchalteAus.load()) != 0)
                Ausschalten(a, c, AS_ACHSE_SOLL_DISABLED_WERDEN);
            else if ((c = a.bStoppeAchse.load()) != 0)
                StopMarke(a, c);
            break;

        case AS_SGANTRY_SLAVE_WURDE_ON_GESCHALTET:
            if ((c = a.bSchalteAus.load()) != 0) {
                Ausschalten(a, c, AS_ACHSE_SOLL_DISABLED_WERDEN);
            } else if ((c = a.bStoppeAchse.load()) != 0) {
                a.bGestopptDurch[Grund(c)] = 1;
                Gehe(a, AS_SGANTRY_IST_GESTOPPT);
                Loesche(a.bStoppeAchse, c);
                a.lCountdown = 0;
            }
            break;

        case AS_SGANTRY_IST_ON:
            AnforderungenSlaveEin(a);
            break;

        case AS_SGANTRY_IST_GESTOPPT:
            AnforderungenSlaveGestoppt(a);
            break;

        case AS_SGANTRY_REFERENZFAHRT_LAEUFT:
        case AS_GANTRY_MAS_REF_LAEUFT:
            if ((c = a.bSchalteEin.load()) != 0) {
                EinQuittieren(a, c);
            } else if ((c = a.bStoppeAchse.load()) != 0) {
                ReferenzfahrtStoppen(a, c);
            }
            break;

        case AS_GANTRY_SOLL_ON_GESCHALTET_WERDEN:
        case AS_SLAVE_SOLL_ON_GESCHALTET_WERDEN:
            if ((c = a.bStoppeAchse.load()) != 0)
                StopMarke(a, c);
            else if ((c = a.bSchalteAus.load()) != 0)
                Ausschalten(a, c, AS_ACHSE_SOLL_DISABLED_WERDEN);
            break;

        case AS_GANTRY_ACHSEN_SIND_ON:
            AnforderungenGantryEin(a);
            break;

        case AS_GANTRY_MAS_REF_REFERENZPUNKT_ERREICHT:
        case AS_GANTRY_MAS_REF_BEENDET:
        case AS_GANTRY_SLA_REF_WURDE_GESTARTET:
            if (SlaveIn(a, {AS_SGANTRY_REFERENZFAHRT_LAEUFT, AS_SGANTRY_REF_REFERENZPUNKT_ERREICHT,
                            AS_SGANTRY_REFERENZFAHRT_FERTIG}))
                Gehe(a, AS_GANTRY_SLA_REF_LAEUFT);
            break;

        case AS_GANTRY_SLA_REF_LAEUFT:
            if ((c = a.bSchalteEin.load()) != 0) {
                EinQuittieren(a, c);
            } else if ((c = a.bStoppeAchse.load()) != 0) {
                StopMarke(a, c);
                if (AchsData* s = Slave(a)) s->bKVLSollGestopptWerden = 1;
                Gehe(a, AS_GA_SL_REF_FAHRT_SOLL_GESTOPPT_WERDEN);
            }
            break;

        case AS_GANTRY_REF_KORREKTURFAHRT_SLA_LAEUFT:
        case AS_GA_SL_POS_KOR_NACH_ON_WURDE_GESTARTET:
            // The master follows a faulted slave.
            if (SlaveIn(a, {AS_ACHSE_IST_GESTOERT})) Gehe(a, AS_ACHSE_IST_GESTOERT);
            break;

        case AS_GA_SL_REF_FAHRT_SOLL_GESTOPPT_WERDEN:
            if (SlaveIn(a, {AS_SGANTRY_REFERENZFAHRT_GESTOPPT, AS_ACHSE_IST_GESTOERT}))
                Gehe(a, AS_GA_SLAVE_REFERENZFAHRT_IST_GESTOPPT);
            break;

        default:
            break;
    }
}

void AchseArbeitIpoGantry(AchsData& a) {
    switch (a.lStatus.load()) {
        case AS_IPO_WURDE_GESTOPPT:
            a.lStatusGestoppt = AS_IPO_IST_GESTOPPT;
            Gehe(a, AS_IPO_IST_GESTOPPT);
            break;

        case AS_IPO_WURDE_BEENDET:
        case AS_IPO_WURDE_ABGEBROCHEN:
            Wechsle(a, AS_ACHSE_IST_IN_POSITION);
            break;

        case AS_IPO_ACHSE_SOLL_DISABLED_WERDEN:
            NachVerzoegerungAbschalten(a, AS_IPO_ACHSE_WARTE_WAEHREND_DISABLED_WIRD);
            break;

        case AS_IPO_ACHSE_WURDE_DISABLED:
            Gehe(a, AS_IPO_ACHSE_IST_DISABLED);
            a.bSchalteAus = 0;
            break;

        case AS_IPO_A_SOLL_ON_GESCHALTET_W_WARTEZEIT:
            if (Nach(a, a.lEinschaltVerzoegerung.load())) Gehe(a, AS_IPO_ACHSE_SOLL_ON_GESCHALTET_WERDEN);
            break;

        case AS_IPO_ACHSE_SOLL_ON_GESCHALTET_WERDEN:
            a.bKVLMacheFreigabe = 1;
            Gehe(a, AS_IPO_ACHSE_WIRD_ON_GESCHALTET);
            break;

        case AS_IPO_ACHSE_WURDE_ON_GESCHALTET:
            Gehe(a, AS_IPO_IST_GESTOPPT);
            break;

        case AS_GANTRY_SOLL_ON_GESCHALTET_WERDEN:
            a.bKVLMacheFreigabe = 1;
            Gehe(a, AS_GANTRY_MASTER_WIRD_ON_GESCHALTET);
            break;

        case AS_GANTRY_MASTER_WURDE_ON_GESCHALTET:
            MasterEingeschaltet(a);
            break;

        case AS_SLAVE_SOLL_ON_GESCHALTET_WERDEN:
            if (SlaveIn(a, {AS_SGANTRY_SLAVE_WURDE_ON_GESCHALTET})) {
                Slave(a)->lStatus = AS_SGANTRY_IST_ON;
                Gehe(a, AS_GANTRY_SLAVE_WURDE_ON_GESCHALTET);
            }
            break;

        case AS_GANTRY_SLAVE_WURDE_ON_GESCHALTET:
            SlaveEingeschaltet(a);
            break;

        case AS_GANTRY_ACHSEN_WARTE_VOR_IST_ON:
            Gehe(a, a.bGantryReferenziert.load() != 0 ? AS_WURDE_ON_GESCHALTET_SW_EIN_MODE : AS_ACHSE_IST_ON);
            break;

        case AS_GANTRY_ACHSEN_SIND_ON:
            Gehe(a, AS_ACHSE_IST_ON);
            break;

        case AS_GANTRY_MAS_REF_SOLL_GESTARTET_WERDEN:
            GantryAuftrag(a, AUFTRAG_NORMAL_MASTER, AUFTRAG_NORMAL_SLAVE);
            GantryFolger(a, 0, 1);
            Gehe(a, AS_GANTRY_MAS_REF_WURDE_GESTARTET);
            break;

        case AS_GANTRY_MAS_REF_WURDE_GESTARTET:
            MasterReferenzfahrtStarten(a);
            break;

        case AS_GANTRY_MAS_REF_LAEUFT:
        case AS_GANTRY_MAS_REF_REFERENZPUNKT_ERREICHT:
            MasterReferenzfahrtStop(a);
            break;

        case AS_GANTRY_MAS_REF_BEENDET:
            MasterReferenziert(a);
            KopplungUmkehren(a);  // the work of 119 in the same pass
            break;

        case AS_GANTRY_MASTER_REF_WARTEZEIT:
            KopplungUmkehren(a);
            break;

        case AS_GANTRY_AKTIVIERE_UMKEHRUNG_MAS_SLA:
            SlaveReferenzfahrtStarten(a);
            break;

        case AS_GANTRY_SLA_REF_WURDE_GESTARTET:
        case AS_GANTRY_SLA_REF_LAEUFT:
        case AS_GANTRY_SLA_REF_REFERENZPUNKT_ERREICHT:
            SlaveReferenziertPruefen(a);
            break;

        case AS_GANTRY_SLA_REF_BEENDET:
            KopplungZurueck(a);
            break;

        case AS_GANTRY_DEAKTIVIERE_UMKEHRUNG_MAS_SLA:
            SlaveKorrekturStarten(a);
            break;

        case AS_GANTRY_REF_KORREKTURFAHRT_SLA_FERTIG:
            PaarReferenziert(a);
            Gehe(a, AS_GANTRY_REFERENZFAHRT_FERTIG);
            break;

        case AS_GA_SL_POS_KORREKTUR_NACH_ON_IST_OK:
            Gehe(a, AS_GANTRY_ACHSEN_WARTE_VOR_IST_ON);
            break;

        case AS_GA_SLAVE_REFERENZFAHRT_IST_GESTOPPT:
            GantryAuftrag(a, AUFTRAG_NORMAL_MASTER, AUFTRAG_NORMAL_SLAVE);
            Gehe(a, AS_GA_STOPREF_DEAKTI_UMKEHRUNG_MAS_SLA);
            break;

        case AS_GA_STOPREF_DEAKTI_UMKEHRUNG_MAS_SLA:
            GestoppteSlaveReferenzfahrtBeenden(a);
            break;

        case AS_ACHSE_IPO_STARTE_NACH_STOP_WARTEZEIT: {
            const int32_t vorher = a.lCountdown.fetch_sub(1);
            if (vorher < 1) {
                a.bKVLIpoFortsetzen = 1;
                Gehe(a, AS_IPO_SOLL_GESTARTET_WERDEN);
            }
            break;
        }

        default:
            // 80, 82, 85, 87, 90, 95, 107, 115 wait for the drive module's
            // answer; 97, 98, 101..105, 126, 128, 129, 131 for the slave or
            // the master.
            break;
    }
}
