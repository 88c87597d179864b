// The three read operations of the system operands over the runtime records.
#include "interpreter/system_operands.h"

#include "axes/axis_record.h"
#include "axes/axis_services.h"
#include "axes/state_machine.h"
#include "can/node_record.h"
#include "can/pdo.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "drives/servo/kinotar_s2_parameter.h"
#include "core/console.h"
#include "core/cycle_counters.h"
#include "core/errors.h"
#include "core/process_image.h"
#include "devices/object_server.h"
#include "interpreter/slots.h"
#include "platform/shared.h"
#include "programs/store.h"

std::atomic<uint16_t> wAusgewaehlteAchse{0};
uint32_t SysOpAusgewaehlteAchse() { return wAusgewaehlteAchse.load(); }
// The skip flag that an A move sets when its armed start condition fails.
uint8_t SysOpAchsStartUebersprungen(int32_t achse) { return atA[achse].bEingangsStopAusgeloest.load(); }
// The word index goes to the drive module unchecked; N-Register 190..192 pass 0..2.
uint32_t SysOpS2ParameterZugriff(int32_t wort) { return kinoTARS2_PcDiagnoseWort(wort); }
uint8_t SysOpCanServerAktiv(int32_t kontext) { return static_cast<uint8_t>(CanServerIstAktiv(kontext)); }
// The travel range the QJRT module read from the drive (0x2016 the upper,
// 0x2017 the lower end), times the axis's scale.
float SysOpQjrtObjektWert(int32_t achse, uint16_t objekt) {
    // Any object number other than 0x2016 reads the lower end. Example: lKvlVerfahrBereichMax
    // 20000 with fSkalierung 0.01 gives 200.0 for object 0x2016.
    const AchsData& a = atA[achse];
    const int32_t wert = objekt == 0x2016 ? a.lKvlVerfahrBereichMax.load() : a.lKvlVerfahrBereichMin.load();
    return static_cast<float>(wert) * a.fSkalierung.load();
}

// The PC tool's manual mode: homed there, and its position snapshot.
uint8_t SysOpManuellReferenziert(int32_t achse) { return atA[achse].bManuellReferenziert.load(); }
int32_t SysOpManuellDemandPosition(int32_t achse) { return atA[achse].lManuellDemandPosition.load(); }
float SysOpManuellIstPosition(int32_t achse) { return atA[achse].fManuellIstPosition.load(); }

// ---- helpers ----------------------------------------------------------------------------------------

uint32_t VersionsNummer(const char* text) {
    // Weights of the first three digits found. Example: "2.15" gives 2 x 10000 + 1 x 1000 + 5 x
    // 100 = 21500, and "1.2" gives 12000.
    static constexpr uint32_t stellen[3] = {10000, 1000, 100};
    uint32_t wert = 0;
    int ziffer = 0;
    // A null text gives 0; the loop stops after the third digit, so "12.34" reads the same as
    // "12.3".
    for (const char* p = text; p != nullptr && *p != 0 && ziffer < 3; ++p) {
        if (*p < '0' || *p > '9') continue;
        wert += static_cast<uint32_t>(*p - '0') * stellen[ziffer++];
    }
    return wert;
}

uint32_t DezimalPraefix(const char* text) {
    // Accumulates in 64 bits so the check below sees the overflow before it could wrap. Example:
    // "4294967296" passes 0xFFFFFFFF on its last digit and returns 0xFFFFFFFF; an empty text or
    // one that starts with a non-digit gives 0.
    uint64_t wert = 0;
    for (const char* p = text; p != nullptr && *p >= '0' && *p <= '9'; ++p) {
        wert = wert * 10 + static_cast<uint64_t>(*p - '0');
        if (wert > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(wert);
}

namespace {

// Number in [anfang, anfang + 16): the axis index 0..15, else -1.
int AchsIndex(uint32_t nummer, uint32_t anfang) {
    // The upper bound is exclusive. Example with base 51: 51 gives 0, 66 gives 15, 67 gives -1.
    return nummer >= anfang && nummer < anfang + ANZAHL_ACHS_RECORDS ? static_cast<int>(nummer - anfang) : -1;
}

// Folds the nonzero property value to 1 so every marker reads 0 or 1.
uint8_t Eigenschaft(int achse, int byte) { return AchseEigenschaft(atA[achse], byte) != 0 ? 1 : 0; }
uint8_t Bit(uint32_t wert) { return wert != 0 ? 1 : 0; }

// Axis numbering of the drive values 600.. and 620..: axes 1..9 at base + 0..8,
// axis 10 at base + 19, axes 11..16 at base + 10..15; base + 9 is unassigned.
int AntriebsWertAchse(uint32_t nummer, uint32_t basis) {
    // Offsets 9 and 16..18 also give -1. Examples with base 600: 608 gives 8, 619 gives 9, 610
    // gives 10, 616 gives -1.
    if (nummer < basis || nummer > basis + 19) return -1;
    const uint32_t d = nummer - basis;
    if (d <= 8) return static_cast<int>(d);
    if (d == 19) return 9;
    if (d >= 10 && d <= 15) return static_cast<int>(d);
    return -1;
}

// Clears the displacement lock of an axis and renews its group's lock from the
// axes of the same group that are still displaced.
void VerschiebungQuittieren(int achse) {
    // Cleared before the scan below, so this axis no longer counts toward its group's lock.
    atA[achse].bVerschoben = 0;
    const int32_t gruppe = atA[achse].lAchsGruppe.load();
    // An axis without a valid group only loses its own flag; no group lock is touched.
    if (gruppe < 1 || gruppe > ANZAHL_ACHS_GRUPPEN) return;
    uint8_t gesperrt = 0;
    // Every axis record is checked, so the lock stays 1 while any other axis of the group is still
    // displaced.
    for (int k = 0; k < ANZAHL_ACHS_RECORDS; ++k)
        if (atA[k].lAchsGruppe.load() == gruppe && atA[k].bVerschoben.load() != 0) gesperrt = 1;
    // Group g is stored at index g - 1; System-Merker 207..210 read these four entries.
    AchsGruppenSperre[gruppe - 1] = gesperrt;
}

// The marker's value; false for an unassigned number.
bool SystemMerkerWert(bool loeschen, uint32_t n, uint8_t& wert) {
    int k;
    // Single numbers are handled first; the ranges below have gaps (for example 8, 9, 69, 70,
    // 87..90, 107..110, 510) that fall through to false.
    switch (n) {
        case 1:
            // The value is taken before the clear, so the reader that clears still sees the 1.
            wert = Bit(Lade(Systemkonfiguration.bStartMerker));
            if (loeschen) Speichere(Systemkonfiguration.bStartMerker, 0);
            return true;
        // Assigned numbers that always read 0, with return code 0.
        case 2: case 3: case 5: case 10: wert = 0; return true;
        case 4: wert = Bit(MaschinenSteuerblock.bStoreErgebnis.load()); return true;
        case 6: wert = SysOpTextDateiLeseFlag(lAktuellerAblauf.load()); return true;
        // Inverted: 1 while bBatterieLeer is 0.
        case 7: wert = bBatterieLeer.load() == 0 ? 1 : 0; return true;
        case 47: case 48: case 49: case 50:
            // Shift n - 44 selects bits 3..6 of the 10-ms counter. Example: marker 47 reads bit 3,
            // which changes every 8 counts.
            wert = static_cast<uint8_t>((ZyklusZaehler.lZaehler10ms.load() >> (n - 44)) & 1u);
            return true;
        case 67: wert = Bit(MaschinenSteuerblock.bGrundstellungBeendet.load()); return true;
        case 68: wert = AnzahlFreieAblaeufe() > 0 ? 1 : 0; return true;
        // 207 reads group 1's lock, at index 0.
        case 207: case 208: case 209: case 210: wert = Bit(AchsGruppenSperre[n - 207].load()); return true;
        // Marker 500 reads client slot 9; 501..509 read slots 0..8 and 511..565 slots 10..64.
        case 500: wert = Bit(SysOpModbusClientThread(9)); return true;
        default: break;
    }
    if ((k = AchsIndex(n, 11)) >= 0) { wert = Bit(SysOpAchsStartUebersprungen(k)); return true; }
    if (n >= 27 && n <= 30) { wert = Bit(SysOpCanServerAktiv(static_cast<int32_t>(n - 27))); return true; }
    if ((k = AchsIndex(n, 31)) >= 0) { wert = Eigenschaft(k, ASE_EIN); return true; }
    if ((k = AchsIndex(n, 51)) >= 0) { wert = Bit(atA[k].bReferenziert.load()); return true; }
    if ((k = AchsIndex(n, 71)) >= 0) { wert = Bit(atA[k].bPositionGueltig.load()); return true; }
    if ((k = AchsIndex(n, 91)) >= 0) { wert = Eigenschaft(k, ASE_FAEHRT); return true; }
    if ((k = AchsIndex(n, 111)) >= 0) { wert = Eigenschaft(k, ASE_GESTOPPT); return true; }
    if ((k = AchsIndex(n, 131)) >= 0) { wert = Eigenschaft(k, ASE_DISABLED); return true; }
    if ((k = AchsIndex(n, 151)) >= 0) { wert = Eigenschaft(k, ASE_SAFE); return true; }
    if ((k = AchsIndex(n, 171)) >= 0) { wert = Eigenschaft(k, ASE_AUS); return true; }
    if ((k = AchsIndex(n, 191)) >= 0) {
        // The value is taken before the acknowledge, which also renews the group lock in
        // AchsGruppenSperre.
        wert = Bit(atA[k].bVerschoben.load());
        if (loeschen) VerschiebungQuittieren(k);
        return true;
    }
    if ((k = AchsIndex(n, 211)) >= 0) { wert = Eigenschaft(k, ASE_IPO); return true; }
    if ((k = AchsIndex(n, 231)) >= 0) { wert = Eigenschaft(k, ASE_STOERUNG); return true; }
    if ((k = AchsIndex(n, 251)) >= 0) { wert = Eigenschaft(k, ASE_IN_POSITION); return true; }
    if ((k = AchsIndex(n, 271)) >= 0) { wert = Bit(static_cast<uint32_t>(atA[k].bGantryReferenziert.load())); return true; }
    if ((k = AchsIndex(n, 291)) >= 0) { wert = Bit(SysOpManuellReferenziert(k)); return true; }
    // These seven numbers read properties of the panel-selected axis; an invalid selection still
    // counts as assigned and reads 0.
    if (n >= 311 && n <= 317) {
        const uint32_t gewaehlt = SysOpAusgewaehlteAchse();
        wert = 0;
        if (gewaehlt < 1 || gewaehlt > static_cast<uint32_t>(ANZAHL_ACHS_RECORDS)) return true;
        const int a = static_cast<int>(gewaehlt - 1);
        switch (n) {
            case 311: wert = Eigenschaft(a, ASE_EIN); break;
            case 312: wert = Eigenschaft(a, ASE_AUS); break;
            case 313: wert = Eigenschaft(a, ASE_DISABLED); break;
            case 314: wert = Eigenschaft(a, ASE_SAFE); break;
            case 315: wert = Bit(atA[a].bReferenziert.load()); break;
            case 316: wert = Eigenschaft(a, ASE_FAEHRT); break;
            // Only number 317 reaches this branch.
            default: wert = Eigenschaft(a, ASE_GESTOPPT); break;
        }
        return true;
    }
    if (n >= 501 && n <= 509) { wert = Bit(SysOpModbusClientThread(static_cast<int32_t>(n - 501))); return true; }
    if (n >= 511 && n <= 565) { wert = Bit(SysOpModbusClientThread(static_cast<int32_t>(n - 501))); return true; }
    if ((k = AchsIndex(n, 601)) >= 0) {
        // exchange(0) reads and clears in one step, so a TPDO4 that arrives between a separate
        // read and clear would not be lost.
        wert = loeschen ? Bit(atA[k].bTPDO4Empfangen.exchange(0)) : Bit(atA[k].bTPDO4Empfangen.load());
        return true;
    }
    if (n >= 641 && n <= 643) { wert = Bit(SysOpHuellkurvenErgebnis(0, static_cast<int32_t>(n - 641))); return true; }
    if (n >= 651 && n <= 653) { wert = Bit(SysOpHuellkurvenErgebnis(1, static_cast<int32_t>(n - 651))); return true; }
    if (n >= 661 && n <= 676) { wert = Bit(SysOpTcpLinkVerbunden(static_cast<int32_t>(n - 661))); return true; }
    // The caller turns false into the unassigned code and a 0 value.
    return false;
}

// Reinterprets the bits: -1 reads 0xFFFFFFFF.
uint32_t U(int32_t wert) { return static_cast<uint32_t>(wert); }

// System N-Registers 30..45: no source behind them, they read 0.
uint32_t LeseSystemNRegisterLeer() { return 0; }

bool SystemNRegisterWert(uint32_t n, uint32_t& wert) {
    int k;
    switch (n) {
        case 0: wert = ZyklusZaehler.Betriebssekunden.load(); return true;
        case 1:
            // Example: Betriebssekunden 120 and lSekundenTeiler 57 give 1200 + 5 = 1205.
            wert = ZyklusZaehler.Betriebssekunden.load() * 10u + U(ZyklusZaehler.lSekundenTeiler.load()) / 10u;
            return true;
        case 2: wert = ZyklusZaehler.Millisekundenzaehler.load(); return true;
        case 3: {
            const uint32_t summe = ZykluszeitSumme.load();
            const uint32_t anzahl = ZykluszeitAnzahl.load();
            // Mean cycle time; with no cycles counted the sum is returned as it is.
            wert = anzahl != 0 ? summe / anzahl : summe;
            return true;
        }
        case 4: wert = VersionsNummer(SOFTWARE_VERSION); return true;
        case 5: wert = DezimalPraefix(acSeriennummer); return true;
        case 6: wert = SysOpAusgewaehlteAchse(); return true;
        case 7: wert = BedienkonsoleData[BEDIENKONSOLE_SYSTEM].wAbbildDerSprachenNummer.load(); return true;
        case 8: wert = U(lAktuellerAblauf.load()); return true;
        case 9: wert = U(Fehlernummer.load()); return true;
        case 10: wert = U(lAblaufFehlernummer.load()); return true;
        // Shifts the 0-based axis index to 1-based, so an axis index of -1 reads 0.
        case 11: wert = U(lFehlerAchse.load() + 1); return true;
        case 12: wert = U(lFehlerAblauf.load()); return true;
        case 13: wert = ZykluszeitMax.load(); return true;
        case 14: wert = ZyklusZaehler.lZaehler10ms1.load(); return true;
        case 15: wert = ZyklusZaehler.lZaehler10ms2.load(); return true;
        case 16: wert = ZyklusZaehler.lZaehler10ms3.load(); return true;
        case 17: wert = U(lAnzahlProgramme.load()); return true;
        case 19: wert = MaschinenSteuerblock.lStopUrsache.load(); return true;
        case 20: wert = U(MaschinenSteuerblock.lStopZustand.load()); return true;
        case 21: wert = U(VaduvLebenszeichen.load()); return true;
        case 22: wert = U(lVaduvLebenszeichenMinimum.load()); return true;
        case 49: wert = 0; return true;
        case 67: wert = U(AnzahlFreieAblaeufe()); return true;
        case 190: case 191: case 192: wert = SysOpS2ParameterZugriff(static_cast<int32_t>(n - 190)); return true;
        // Slot 21 is reachable both as 521 and as 522; 523..565 map to slots 22..64 through n -
        // 501.
        case 522: wert = SysOpModbusClientThread(21); return true;
        case 640: case 641: case 642: wert = SysOpHuellkurvenNWert(0, static_cast<int32_t>(n - 640)); return true;
        case 650: case 651: case 652: wert = SysOpHuellkurvenNWert(1, static_cast<int32_t>(n - 650)); return true;
        default: break;
    }
    if (n >= 30 && n <= 45) { wert = LeseSystemNRegisterLeer(); return true; }
    if (n >= 50 && n <= 65) { wert = 0; return true; }
    // 70..85 read the status class of axes 0..15.
    if ((k = AchsIndex(n, 70)) >= 0) { wert = AchseEigenschaft(atA[k], ASE_STATUSKLASSE); return true; }
    // 90..93 read the type of atMCSD entries 24..27.
    if (n >= 90 && n <= 93) { wert = U(atMCSD[24 + (n - 90)].lType.load()); return true; }
    if (n >= 110 && n <= 125) { wert = U(atCntDaten[n - 110].lZaehlerstand.load()); return true; }
    if (n >= 130 && n <= 145) { wert = 0; return true; }
    // 200..263 read analog outputs 0..63 as raw words; R-Register 200..263 read the same outputs
    // scaled.
    if (n >= 200 && n <= 263) { wert = AnalogAusgaenge[n - 200].load(); return true; }
    // 300..363 and 400..463 read per-slot values of slots 0..63.
    if (n >= 300 && n <= 363) { wert = U(atAblauf[n - 300].lZaehler10ms.load()); return true; }
    if (n >= 400 && n <= 463) { wert = U(atAblauf[n - 400].lWatchdogZeit.load()); return true; }
    if (n >= 500 && n <= 521) { wert = SysOpModbusClientThread(static_cast<int32_t>(n - 500)); return true; }
    if (n >= 523 && n <= 565) { wert = SysOpModbusClientThread(static_cast<int32_t>(n - 501)); return true; }
    if ((k = AntriebsWertAchse(n, 600)) >= 0) { wert = U(atA[k].AnalogInput0.load()); return true; }
    if ((k = AntriebsWertAchse(n, 620)) >= 0) { wert = U(atA[k].TorqueActualValue.load()); return true; }
    return false;
}

// User units of a distance in increments; 0 with a scale of 0.
float InBenutzerEinheiten(int32_t inkremente, float skalierung) {
    // Guards the division: a scale of 0 reads 0 rather than infinity.
    return skalierung != 0.0f ? static_cast<float>(inkremente) / skalierung : 0.0f;
}

bool SystemRRegisterWert(uint32_t n, float& wert) {
    int k;
    // R 0..2 read the first three R-Registers; with no register area they read 0.
    if (n <= 2) { wert = RRegister != nullptr ? Lade(RRegister[n]) : 0.0f; return true; }
    if (n >= 30 && n <= 45) { wert = 0.0f; return true; }
    if ((k = AchsIndex(n, 50)) >= 0) { wert = atA[k].fGespeichertePosition.load(); return true; }
    if ((k = AchsIndex(n, 70)) >= 0) { wert = atA[k].fZielPosition.load(); return true; }
    if ((k = AchsIndex(n, 90)) >= 0) {
        // The difference is formed in 64 bits, saturated to int32, then divided by the scale.
        // Example: demand 1000, snapshot 400, scale 10 gives 60.0.
        const int64_t d = int64_t{atA[k].lPositionDemandValue.load()} - int64_t{SysOpManuellDemandPosition(k)};
        wert = InBenutzerEinheiten(SaettigeZuInt32(static_cast<double>(d)), atA[k].fSkalierung.load());
        // Reading the demand position also raises the axis's G143 request byte.
        atA[k].bG143Anforderung = 1;
        return true;
    }
    // Current position relative to the manual mode's snapshot, in the units AchseHoleIstPosition
    // returns.
    if ((k = AchsIndex(n, 110)) >= 0) { wert = AchseHoleIstPosition(k) - SysOpManuellIstPosition(k); return true; }
    // 130..145 read the lower end (0x2017), 150..165 the upper end (0x2016).
    if ((k = AchsIndex(n, 130)) >= 0) { wert = SysOpQjrtObjektWert(k, 0x2017); return true; }
    if ((k = AchsIndex(n, 150)) >= 0) { wert = SysOpQjrtObjektWert(k, 0x2016); return true; }
    if (n >= 200 && n <= 263) {
        // The raw word is taken as signed 16 bits. Example: 32767 gives 10.0, 0 gives 0.0.
        wert = static_cast<float>(static_cast<int16_t>(AnalogAusgaenge[n - 200].load())) / 3276.7f;
        return true;
    }
    // Example: AnalogInput0 2500 reads 2.5.
    if ((k = AntriebsWertAchse(n, 600)) >= 0) { wert = static_cast<float>(atA[k].AnalogInput0.load()) / 1000.0f; return true; }
    if ((k = AntriebsWertAchse(n, 620)) >= 0) { wert = static_cast<float>(atA[k].TorqueActualValue.load()); return true; }
    // 641 and 642 read values 0 and 1 of channel 0; 651 and 652 those of channel 1.
    if (n == 641 || n == 642) { wert = SysOpHuellkurvenRWert(0, static_cast<int32_t>(n - 641)); return true; }
    if (n == 651 || n == 652) { wert = SysOpHuellkurvenRWert(1, static_cast<int32_t>(n - 651)); return true; }
    return false;
}

}  // namespace

int32_t LeseSystemMerker(uint8_t loeschen, uint32_t nummer, uint8_t* wert) {
    uint8_t w = 0;
    // Any nonzero loeschen counts as a clear-after-read request.
    const bool belegt = SystemMerkerWert(loeschen != 0, nummer, w);
    // A null wert is allowed: the return code is still given.
    if (wert != nullptr) *wert = belegt ? w : 0;
    return belegt ? 0 : SYSTEM_MERKER_UNBELEGT;
}

int32_t LeseSystemNRegister(uint32_t nummer, uint32_t* wert) {
    uint32_t w = 0;
    const bool belegt = SystemNRegisterWert(nummer, w);
    if (wert != nullptr) *wert = belegt ? w : 0;
    return belegt ? 0 : SYSTEM_N_REGISTER_UNBELEGT;
}

int32_t LeseSystemRRegister(uint32_t nummer, float* wert) {
    float w = 0.0f;
    const bool belegt = SystemRRegisterWert(nummer, w);
    if (wert != nullptr) *wert = belegt ? w : 0.0f;
    return belegt ? 0 : SYSTEM_R_REGISTER_UNBELEGT;
}

int8_t LeseSystemMerkerBefehl(int32_t nummer) {
    if (nummer == 0) {
        const int32_t ablauf = lAktuellerAblauf.load();
        // An invalid executing slot reads 0.
        return AblaufGueltig(ablauf) ? static_cast<int8_t>(atAblauf[ablauf].LogikAkku.load() & 1) : 0;
    }
    // Negative numbers read 0 without a marker read.
    if (nummer < 0) return 0;
    uint8_t wert = 0;
    // The return code is dropped, so an unassigned number simply reads 0.
    LeseSystemMerker(1, static_cast<uint32_t>(nummer), &wert);
    return static_cast<int8_t>(wert);
}
