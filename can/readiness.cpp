// Readiness waits of the start sequence (operating-mode thread).
#include "can/readiness.h"

#include <atomic>

#include "can/node_record.h"
#include "core/config.h"
#include "core/cycle_counters.h"
#include "core/errors.h"
#include "platform/platform.h"

namespace {

constexpr int ERSTER_IO_KNOTEN = 16;  // node records 16..48

std::atomic<AchsAnzahlFunktion> RegistrierteAchsAnzahl{nullptr};
std::atomic<AchseNichtBereitFunktion> RegistrierteAchsBereitschaft{nullptr};

// Each pass waits at least 1 ms, so a wait whose 10-ms counters do not move
// at all (the cycle stalled, or the wait was called inside a simulated cycle
// pass, where Sleep returns at once) still ends, after twice its time of
// passes in which the cycle's 10-ms tick did not come once.
constexpr uint32_t MAX_DURCHLAEUFE_OHNE_TAKT = BEREITSCHAFT_WARTEZEIT_10MS * 10 * 2;

// The wait's time on the shared 10-ms countdown: loaded with 2000 at the
// start, time is left while it is 0 or more. A running drive-parameter
// transfer reloads the countdown, so the wait lasts as long as it runs.
class Frist {
public:
    Frist() : m_takt(ZyklusZaehler.lZaehler10ms.load()) {
        ZyklusZaehler.WarteZaehler10ms = static_cast<int32_t>(BEREITSCHAFT_WARTEZEIT_10MS);
    }
    bool ZeitUebrig() const {
        return ZyklusZaehler.WarteZaehler10ms.load() >= 0 && m_ohneTakt < MAX_DURCHLAEUFE_OHNE_TAKT;
    }
    void Durchlauf() {
        const uint32_t takt = ZyklusZaehler.lZaehler10ms.load();
        if (takt != m_takt) {
            m_takt = takt;
            m_ohneTakt = 0;
        } else {
            ++m_ohneTakt;
        }
    }

private:
    uint32_t m_takt;
    uint32_t m_ohneTakt = 0;
};

// The common loop: `nichtBereit(i)` tells whether element i still works,
// `fehlerWert(i)` the value of its error 321.
template <typename NichtBereit, typename FehlerWert>
void Warten(int von, int bis, NichtBereit nichtBereit, FehlerWert fehlerWert) {
    Frist frist;
    bool zeitUebrig = true;
    bool alleBereit = true;
    do {
        zeitUebrig = frist.ZeitUebrig();
        alleBereit = true;
        for (int i = von; i < bis; ++i) {
            if (!nichtBereit(i)) continue;
            if (zeitUebrig)
                alleBereit = false;
            else
                FehlerMitWertNummer(FEHLER_NICHT_ALLE_KNOTEN_BEREIT, fehlerWert(i));
        }
        // Hands the processor to the cycle (in simulation: runs it) between passes.
        Sleep(1);
        frist.Durchlauf();
    } while (zeitUebrig && !alleBereit);
}

}  // namespace

bool IstIoWarteTyp(int32_t typ) {
    switch (typ) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
            return true;
        default:
            return false;
    }
}

void AchsBereitschaftRegistrieren(AchsAnzahlFunktion anzahl, AchseNichtBereitFunktion nichtBereit) {
    RegistrierteAchsBereitschaft = nichtBereit;
    RegistrierteAchsAnzahl = anzahl;
}

void WarteBisAchsenBereit() {
    const AchsAnzahlFunktion anzahl = RegistrierteAchsAnzahl.load();
    const AchseNichtBereitFunktion nichtBereit = RegistrierteAchsBereitschaft.load();
    const bool registriert = anzahl != nullptr && nichtBereit != nullptr;
    Warten(
        0, registriert ? anzahl() : 0, [nichtBereit](int a) { return nichtBereit(a); },
        [](int a) { return a + 1; });
}

void WarteBisCanIoModuleBereit() {
    Warten(
        ERSTER_IO_KNOTEN, ANZAHL_KNOTEN,
        [](int i) {
            const tMCSD& k = atMCSD[i];
            if (!IstIoWarteTyp(k.lType.load())) return false;
            return k.bPruefeObSlaveDa.load() != 0 || k.bStarteInitialisierung.load() != 0 ||
                   k.bInitialisierungLaeuft.load() != 0;
        },
        [](int i) { return static_cast<int32_t>(KnotenIdVonIndex(i)); });
}
