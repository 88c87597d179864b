// Small terms of the axis state machine's tables, the requests that several
// states take the same way, and the common at-rest request rows, shared by the
// states 0..79 (state_machine.cpp) and 80..134 (state_machine_ipo.cpp). A state
// tests its requests in its own order; these helpers only do what one request
// does once it is the one taken.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>

#include "axes/axis_record.h"
#include "axes/axis_services.h"
#include "axes/state_machine.h"
#include "core/cycle_counters.h"

namespace achs_zustand {

// Index of a record inside atA, or -1 for a record elsewhere.
inline int IndexInAtA(const AchsData& a) {
    const std::less<const AchsData*> kleiner;
    if (kleiner(&a, &atA[0]) || !kleiner(&a, &atA[0] + ANZAHL_ACHS_RECORDS)) return -1;
    return static_cast<int>(&a - &atA[0]);
}

// The axis index the per-axis services take.
inline int Index(const AchsData& a) {
    const int i = IndexInAtA(a);
    return i >= 0 ? i : a.lAchsIndex;
}

inline uint32_t Zaehler10ms() { return ZyklusZaehler.lZaehler10ms.load(); }

// stamp
inline void Stempel(AchsData& a) { a.lStatusZeitstempel = Zaehler10ms(); }

// "after D": (10-ms counter - stamp) > D, compared signed.
inline bool Nach(const AchsData& a, int32_t d) {
    return static_cast<int32_t>(Zaehler10ms() - a.lStatusZeitstempel.load()) > d;
}

// The entry of bOffDurch / bGestopptDurch that a reason code indexes. A code
// outside 0..7 (a faulty writer) uses the spare entry 0 instead of reading or
// writing beside the arrays.
inline int Grund(int8_t code) { return (code >= 0 && code < 8) ? code : 0; }

inline void Gehe(AchsData& a, int32_t status) { a.lStatus = status; }

// (r): remembers the state being left, while the history is active.
inline void Merke(AchsData& a) {
    if (a.bHistorieAktiv.load() != 0) {
        a.lStatusVorVorher = a.lStatusVorher.load();
        a.lStatusVorher = a.lStatus.load();
    }
}

// (r) followed by the new state.
inline void Wechsle(AchsData& a, int32_t status) {
    Merke(a);
    Gehe(a, status);
}

// Clears a request that was read as `code`; a newer code written meanwhile stays.
inline void Loesche(std::atomic<int8_t>& anforderung, int8_t code) { anforderung.compare_exchange_strong(code, 0); }

inline bool StopGruendeFrei(const AchsData& a) {
    for (int i = 1; i <= 5; ++i)
        if (a.bGestopptDurch[i].load() != 0) return false;
    return true;
}

inline bool OffGruendeFrei(const AchsData& a) {
    return a.bOffDurch[1].load() == 0 && a.bOffDurch[3].load() == 0 && a.bOffDurch[5].load() == 0;
}

// X runs when the stop reasons 1..5 are clear, else the start is refused.
template <typename F>
void WennStopGruendeFrei(AchsData& a, F&& x) {
    if (StopGruendeFrei(a))
        x();
    else
        a.bStartAbgelehnt = 1;
}

// release(X): the request's own stop reason is cleared; X runs when reasons
// 1..5 are clear, else the start is refused.
template <typename F>
void Freigabe(AchsData& a, int8_t code, F&& x) {
    a.bGestopptDurch[Grund(code)] = 0;
    WennStopGruendeFrei(a, x);
}

// on-check(X): the request's own off reason is cleared and bSchalteEin
// consumed; X runs when reasons 1, 3 and 5 are clear, else the switch-on is
// refused.
template <typename F>
void EinPruefung(AchsData& a, int8_t code, F&& x) {
    a.bOffDurch[Grund(code)] = 0;
    Loesche(a.bSchalteEin, code);
    if (OffGruendeFrei(a))
        x();
    else
        a.bEinschaltenAbgelehnt = 1;
}

// stop-mark
inline void StopMarke(AchsData& a, int8_t code) {
    a.bGestopptDurch[Grund(code)] = 1;
    Loesche(a.bStoppeAchse, code);
}

// off-mark
inline void OffMarke(AchsData& a, int8_t code) {
    a.bOffDurch[Grund(code)] = 1;
    Loesche(a.bSchalteAus, code);
}

// take-over: the drive position becomes actual and target position.
inline void Uebernahme(AchsData& a) { AchseUebernehmeIstPosition(Index(a)); }

// The actual position in user units with the offset.
inline float IstMitOffset(AchsData& a) { return AchseHoleIstPosition(Index(a)); }

// The coupling partners of the axis (either may be null).
inline AchsData* Master(const AchsData& a) { return a.pGantryMaster.load(); }
inline AchsData* Slave(const AchsData& a) { return a.pGantrySlave.load(); }

// clear-ref
inline void ReferenzLoeschen(AchsData& a) {
    for (AchsData* p : {&a, Master(a), Slave(a)}) {
        if (p == nullptr) continue;
        p->bReferenziert = 0;
        p->bReferenzGespeichert = 0;
        p->bGantryReferenziert = 0;
    }
}

// arm: both input-stop channels that are in use are armed for the move.
inline void Scharf(AchsData& a) {
    if (a.lEingangsStop1Modus.load() != 0) a.lEingangsStop1Modus = 2;
    if (a.lEingangsStop2Modus.load() != 0) a.lEingangsStop2Modus = 2;
}

// ---- requests that several states take the same way ------------------------------------------

// Go to `status`, then the request read as `code` is consumed.
inline void GeheUndLoesche(AchsData& a, int32_t status, std::atomic<int8_t>& anforderung, int8_t code) {
    Gehe(a, status);
    Loesche(anforderung, code);
}

// bSchalteEin in a state that is switched on already: only the request's own
// off reason is cleared, and the request consumed.
inline void EinQuittieren(AchsData& a, int8_t code) {
    a.bOffDurch[Grund(code)] = 0;
    Loesche(a.bSchalteEin, code);
}

// The request's own stop reason is cleared and the request consumed
// (bFortsetzen, bStarteAchse ... ahead of their release).
inline void StopGrundLoeschen(AchsData& a, std::atomic<int8_t>& anforderung, int8_t code) {
    a.bGestopptDurch[Grund(code)] = 0;
    Loesche(anforderung, code);
}

// bSchalteAus in a switched-on state: off-mark, stamp, (r), go to `ziel`.
inline void Ausschalten(AchsData& a, int8_t code, int32_t ziel) {
    OffMarke(a, code);
    Stempel(a);
    Wechsle(a, ziel);
}

// bStoppeAchse at rest: stop-mark, the actual position is kept, go to 26.
inline void InRuheStoppen(AchsData& a, int8_t code) {
    StopMarke(a, code);
    a.fGespeichertePosition = IstMitOffset(a);
    Gehe(a, AS_IST_GESTOPPT_OHNE_FAHRAUFTRAG);
    a.lStatusGestoppt = AS_IST_GESTOPPT_OHNE_FAHRAUFTRAG;
}

// bUebernehmePositionUndEin: consumed, (r), go to 52 (take-over and on).
inline void UebernahmeUndEin(AchsData& a, int8_t code) {
    Loesche(a.bUebernehmePositionUndEin, code);
    Wechsle(a, AS_UEBERNEHME_MOTORPOS_UND_MACHE_ON);
}

// bFortsetzen of a stopped move: the stop reason is cleared, the request
// consumed, release(restart, (r), go to 14).
inline void Wiederanlauf(AchsData& a, int8_t code) {
    StopGrundLoeschen(a, a.bFortsetzen, code);
    Freigabe(a, code, [&] {
        a.bWiederanlauf = 1;
        Wechsle(a, AS_ACHSE_SOLL_GESTARTET_WERDEN);
    });
}

// bJogPositiv / bJogNegativ: consumed, release((r), go to the jog start `ziel`).
inline void Jog(AchsData& a, std::atomic<int8_t>& anforderung, int8_t code, int32_t ziel) {
    Loesche(anforderung, code);
    Freigabe(a, code, [&] { Wechsle(a, ziel); });
}

// bSollGeladenWerden: the drive loads the target position; go to 15.
inline void Laden(AchsData& a, int8_t code) {
    a.bKVLLadeZielPosition = 1;
    Loesche(a.bSollGeladenWerden, code);
    Gehe(a, AS_ACHSE_IST_GELADEN);
}

// bReferenzfahrt: release(go to 29, (r)). The request stays set: state 29
// clears it.
inline void ReferenzfahrtAnfordern(AchsData& a, int8_t code) {
    Freigabe(a, code, [&] { Wechsle(a, AS_REFERENZFAHRT_SOLL_GESTARTET_WERDEN); });
}

// bSetzeReferenzpunkt: clear-ref, go to 51 (state 51 clears the request).
inline void ReferenzpunktSetzen(AchsData& a) {
    ReferenzLoeschen(a);
    Gehe(a, AS_ACHSE_G26_WURDE_GESTARTET);
}

// bMessmodeEin of a switched-on axis: stamp, go to 59, consumed.
inline void MessmodeAnfordern(AchsData& a, int8_t code) {
    Stempel(a);
    Gehe(a, AS_ACHSE_MESSMODE_SOLL_AKTIVIERT_WERDEN);
    Loesche(a.bMessmodeEin, code);
}

// ---- work that several states share ------------------------------------------------------------

// Work of the states 38 and 89: after the switch-off delay the actual position
// is kept and the drive is told to disable; go to the waiting state `ziel`.
inline void NachVerzoegerungAbschalten(AchsData& a, int32_t ziel) {
    if (!Nach(a, a.lAusschaltVerzoegerung.load())) return;
    a.fGespeichertePosition = IstMitOffset(a);
    Gehe(a, ziel);
    a.bKVLMacheZuruecksetzenFreigabe = 1;
}

// The end of a homing run (states 33 and 118): the offset is dropped, the
// drive position is taken over, the axis counts as referenced with a valid
// position, and no restart or new start is pending.
inline void ReferenzfahrtAbschliessen(AchsData& a) {
    a.fPositionsOffset = 0.0f;
    Uebernahme(a);
    a.bPositionGueltig = 1;
    a.bReferenziert = 1;
    a.bWiederanlauf = 0;
    a.bNeuStart = 0;
}

// The rows of the at-rest request list after the stop and the switch-off,
// shared by the at-rest states (13, 20, 34, 104, 128) and the coupled gantry
// state 112. True when a request was taken, or a refused start holds back the
// rows after it.
inline bool RuheAnforderungenNachAus(AchsData& a) {
    int8_t c;
    if ((c = a.bUebernehmePositionUndEin.load()) != 0) {
        UebernahmeUndEin(a, c);
    } else if ((c = a.bStarteAchse.load()) != 0) {
        // A refused start stays pending and so holds back the requests below.
        Freigabe(a, c, [&] {
            Loesche(a.bStarteAchse, c);
            Scharf(a);
            a.bNeuStart = 1;
            Wechsle(a, AS_ACHSE_SOLL_GESTARTET_WERDEN);
        });
    } else if ((c = a.bJogPositiv.load()) != 0) {
        Jog(a, a.bJogPositiv, c, AS_SOLL_JOG_POSITIV_GESTARTET_WERDEN);
    } else if ((c = a.bJogNegativ.load()) != 0) {
        Jog(a, a.bJogNegativ, c, AS_SOLL_JOG_NEGATIV_GESTARTET_WERDEN);
    } else if ((c = a.bSollGeladenWerden.load()) != 0) {
        Laden(a, c);
    } else if ((c = a.bReferenzfahrt.load()) != 0) {
        ReferenzfahrtAnfordern(a, c);
    } else if (a.bSetzeReferenzpunkt.load() != 0) {
        ReferenzpunktSetzen(a);
    } else if (a.bReset.load() != 0) {
        Gehe(a, AS_MACHE_RESET_LEISTUNGSTEIL);
    } else if ((c = a.bSchalteEin.load()) != 0) {
        EinQuittieren(a, c);
    } else if ((c = a.bFortsetzen.load()) != 0) {
        StopGrundLoeschen(a, a.bFortsetzen, c);
    } else if ((c = a.bMessmodeEin.load()) != 0) {
        MessmodeAnfordern(a, c);
    } else if ((c = a.bMessmodeAus.load()) != 0) {
        GeheUndLoesche(a, AS_ACHSE_MESSMODE_WURDE_DEAKTIVIERT, a.bMessmodeAus, c);
    } else {
        return false;
    }
    return true;
}

}  // namespace achs_zustand
