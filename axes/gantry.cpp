// Gantry coupling: pairs from the roles, links, role flags and the
// consistency check of each pair.
#include "axes/gantry.h"

#include "axes/axis_record.h"
#include "core/errors.h"

tGantryPaar GantryPaare[ANZAHL_GANTRY_PAARE];

namespace {

void PaareLoeschen() {
    for (tGantryPaar& p : GantryPaare) {
        p.lMaster = -1;
        p.lSlave = -1;
        p.pMaster = nullptr;
        p.pSlave = nullptr;
    }
}

// No record links to a partner.
void VerweiseLoeschen() {
    for (AchsData& a : atA) {
        a.pGantryMaster = nullptr;
        a.pGantrySlave = nullptr;
    }
}

void RollenFlagsSetzen(AchsData& a, uint8_t master, uint8_t slave, uint8_t art) {
    a.bGantryMaster = master;
    a.bGantrySlave = slave;
    a.cKopplungsArt = art;
    a.bGantryGekoppelt = (master | slave) != 0 ? 1 : 0;
}

void AlleRollenFlagsLoeschen() {
    for (AchsData& a : atA) {
        RollenFlagsSetzen(a, 0, 0, 0);
        a.bGantryReferenziert = 0;
    }
}

int32_t Fehler(int32_t meldung, int32_t achse) {
    lAblaufFehlernummer = meldung;
    lFehlerAchse = achse;
    return GANTRY_KOPPLUNG_FEHLER;
}

int32_t PaarFehler(int32_t meldung, int32_t master, int32_t slave) {
    lAblaufFehlerWert = slave;
    return Fehler(meldung, master);
}

// The settings master and slave must share, in the order they are compared.
int32_t PaarVergleichen(const AchsData& m, const AchsData& s, int32_t im, int32_t is) {
    if (m.fSkalierung.load() != s.fSkalierung.load()) return PaarFehler(MELDUNG_GANTRY_SKALIERUNG, im, is);
    if (m.lInkrementeProUmdrehung.load() != s.lInkrementeProUmdrehung.load())
        return PaarFehler(MELDUNG_GANTRY_INKREMENTE, im, is);
    if (m.FreigabeMode.load() != s.FreigabeMode.load()) return PaarFehler(MELDUNG_GANTRY_FREIGABEMODE, im, is);
    if (m.Einschaltverfahrmode.load() != s.Einschaltverfahrmode.load())
        return PaarFehler(MELDUNG_GANTRY_EINSCHALTVERFAHRMODE, im, is);
    if (m.lStopEingang.load() != s.lStopEingang.load()) return PaarFehler(MELDUNG_GANTRY_STOP_EINGANG, im, is);
    if (m.lStartEingang.load() != s.lStartEingang.load()) return PaarFehler(MELDUNG_GANTRY_START_EINGANG, im, is);
    if (m.lAusEingang.load() != s.lAusEingang.load()) return PaarFehler(MELDUNG_GANTRY_AUS_EINGANG, im, is);
    if (m.lEinEingang.load() != s.lEinEingang.load()) return PaarFehler(MELDUNG_GANTRY_EIN_EINGANG, im, is);
    if (m.lOffRampe.load() != s.lOffRampe.load()) return PaarFehler(MELDUNG_GANTRY_OFF_RAMPE, im, is);
    if (m.lKopplungsEingang.load() == 0 || s.lKopplungsEingang.load() == 0)
        return PaarFehler(MELDUNG_GANTRY_KOPPLUNGS_EINGANG, im, is);
    if (m.lKopplungsAusgang.load() == 0 || s.lKopplungsAusgang.load() == 0)
        return PaarFehler(MELDUNG_GANTRY_KOPPLUNGS_AUSGANG, im, is);
    // The slave homes onto the master's reference: an own home offset cannot be kept.
    if (s.lReferenzOffset.load() != 0) return Fehler(MELDUNG_GANTRY_REFERENZ_OFFSET, is);
    return 0;
}

}  // namespace

bool GantryRolleZerlegen(int32_t rolle, int* paar, bool* master) {
    const int32_t p = rolle / 10;
    const int32_t seite = rolle % 10;
    if (rolle < 0 || p < 1 || p > ANZAHL_GANTRY_PAARE || (seite != 1 && seite != 2)) return false;
    if (paar != nullptr) *paar = p - 1;
    if (master != nullptr) *master = seite == 1;
    return true;
}

int32_t PruefeAchsKopplung() {
    PaareLoeschen();
    VerweiseLoeschen();
    int32_t ergebnis = 0;

    // Assignment of the axes to the pairs by their roles.
    for (int32_t i = 0; i < ANZAHL_ACHS_RECORDS; ++i) {
        AchsData& a = atA[i];
        if (a.lAntriebstyp.load() == 0) continue;
        int paar = 0;
        bool master = false;
        if (!GantryRolleZerlegen(a.cGantryRolle.load(), &paar, &master)) continue;
        tGantryPaar& p = GantryPaare[paar];
        std::atomic<int32_t>& platz = master ? p.lMaster : p.lSlave;
        if (platz.load() != -1) {
            ergebnis = Fehler(MELDUNG_GANTRY_ROLLE, i);
            break;
        }
        platz = i;
        (master ? p.pMaster : p.pSlave) = &a;
    }

    // Every pair needs both sides; complete pairs are linked.
    if (ergebnis == 0) {
        for (tGantryPaar& p : GantryPaare) {
            AchsData* m = p.pMaster.load();
            AchsData* s = p.pSlave.load();
            if ((m == nullptr) != (s == nullptr)) {
                ergebnis = Fehler(MELDUNG_GANTRY_ROLLE, 0);
            } else if (m != nullptr) {
                m->pGantrySlave = s;
                s->pGantryMaster = m;
            }
        }
    }

    // Role flags.
    if (ergebnis == 0) {
        for (AchsData& a : atA) {
            if (a.lAntriebstyp.load() == 0) {
                // Not an axis: it can be in no pair.
                RollenFlagsSetzen(a, 0, 0, 0);
                continue;
            }
            int paar = 0;
            bool master = false;
            if (!GantryRolleZerlegen(a.cGantryRolle.load(), &paar, &master))
                RollenFlagsSetzen(a, 0, 0, 0);
            else if (master)
                RollenFlagsSetzen(a, 1, 0, 1);
            else
                RollenFlagsSetzen(a, 0, 1, 1);
            if (a.bReferenziert.load() == 0)
                a.bGantryReferenziert = 0;
            else if (a.bAbsolutGeber.load() != 0)
                a.bGantryReferenziert = 1;
        }
    }

    // The settings of each pair.
    if (ergebnis == 0) {
        for (int32_t i = 0; i < ANZAHL_ACHS_RECORDS && ergebnis == 0; ++i) {
            AchsData& m = atA[i];
            if (m.bGantryMaster.load() == 0) continue;
            AchsData* s = m.pGantrySlave.load();
            if (s == nullptr) continue;
            if (m.bReferenziert.load() == 0 || s->bReferenziert.load() == 0) {
                m.bGantryReferenziert = 0;
                s->bGantryReferenziert = 0;
            }
            ergebnis = PaarVergleichen(m, *s, i, static_cast<int32_t>(s - atA));
        }
    }

    if (ergebnis != 0) {
        // A pair that is not whole or not consistent must never be driven as
        // coupled: no axis keeps a role, a flag or a link.
        AlleRollenFlagsLoeschen();
        VerweiseLoeschen();
    }
    return ergebnis;
}
