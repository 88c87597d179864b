// Node classification: the node type codes, their display names, the rules
// that turn a node's identity into its type, and the two detections of the
// start sequence.
#include "can/classification.h"

#include <atomic>
#include <cstring>
#include <initializer_list>

#include "can/identification.h"
#include "can/node_record.h"
#include "can/routing.h"
#include "core/config.h"
#include "core/cycle_counters.h"
#include "core/errors.h"
#include "platform/platform.h"
#include "platform/shared.h"

const char AntriebsTypNamen[ANZAHL_ANTRIEBSTYP_NAMEN][ANTRIEBSTYP_NAME_LAENGE] = {
    "-  -  -  - Hallo--",      // 0: no drive
    // 1..10: positioning units and older drive families; the CAN master never
    // assigns these codes.
    "nicht definiert",          // 1
    "nicht definiert",          // 2
    "nicht definiert",          // 3
    "nicht definiert",          // 4
    "nicht definiert",          // 5
    "nicht definiert",          // 6
    "nicht definiert",          // 7
    "nicht definiert",          // 8
    "nicht definiert",          // 9
    "nicht definiert",          // 10
    "CANopen lumoTAR-E",        // 11
    "CANopen Skarnavel",        // 12
    "CAN ECOSTEP100 Stepper",   // 13
    "CAN ECOSTEP100 Servo",     // 14
    "intern virtuELL",          // 15: virtual axis
    "CANopen orbiDYN",          // 16
    "CAN kinoTAR S2 102",       // 17
    "CAN kinoTAR S2 105",       // 18
    "CAN kinoTAR S2 302",       // 19
    "CAN kinoTAR S2 305",       // 20
    "CAN kinoTAR S2 310",       // 21
    "CAN EPOS",                 // 22
    "CANopen lumoTAR-B",        // 23
    "CAN kinoTAR S2 102 FS",    // 24
    "CAN kinoTAR S2 105 FS",    // 25
    "CAN kinoTAR S2 108 FS",    // 26
    "CAN kinoTAR S2 302 FS",    // 27
    "CAN kinoTAR S2 305 FS",    // 28
    "CAN kinoTAR S2 310 FS",    // 29
    "CAN RQ3-80",               // 30
    "CAN RQ8-80",               // 31
    "CAN vennaFLUX",            // 32
    "CAN kinoTAR S2 320",       // 33
    "CAN QJRT",                 // 34
    "nicht definiert",          // 35
    "nicht definiert",          // 36
};

const char IoModulTypNamen[ANZAHL_IO_MODUL_TYP_NAMEN][IO_MODUL_TYP_NAME_LAENGE] = {
    "-  -  -  - Hallo--",      // 0: no module
    "Beckhoff BK5120",         // 1
    "Murrelektronik MBM-C",    // 2
    "Festo CPV",               // 3
    "Beckhoff BK5150",         // 4
    "Beckhoff IL2301-B510",    // 5
    "Festo FB14",              // 6
    "PMA KSvario",             // 7
    "AnyBus-S Modbus",         // 8
    "Beckhoff IP1001-B518",    // 9
    "PILZ PNOZmulti",          // 10
    "Beckhoff LC5100",         // 11
    "IFM DTM425 (RFID)",       // 12
    "nicht definiert",         // 13
    "nicht definiert",         // 14
};

namespace {

constexpr int ANZAHL_ANTRIEBS_KNOTEN = 16;
constexpr int ERSTER_IO_KNOTEN = 16;
constexpr int ERSTER_KOPPLER_KNOTEN = 24;  // re-detected bus couplers: records 24..31
constexpr int LETZTER_KOPPLER_KNOTEN = 31;
constexpr int32_t FEHLER_ACHSTYPEN = 128;
// The wait for the identification: 100 steps of 10 ms; it ends when the
// count has gone below 0, that is after the 101st step.
constexpr uint32_t IDENTIFIKATION_WARTE_10MS = 101;

std::atomic<AntriebErkanntFunktion> RegistrierteAntriebsErkennung{nullptr};
std::atomic<RfidTypSetzer> RegistrierterRfidTypSetzer{nullptr};

// The device name stored in a node record equals `name` in full; a field
// without its terminating 0 matches nothing.
bool NameIst(const char (&feld)[KNOTEN_TEXT_LAENGE], const char* name) {
    const size_t n = std::strlen(name);
    return n < sizeof feld && std::memcmp(feld, name, n) == 0 && feld[n] == '\0';
}

bool NameEinerVon(const char (&feld)[KNOTEN_TEXT_LAENGE], std::initializer_list<const char*> namen) {
    for (const char* name : namen) {
        if (NameIst(feld, name)) return true;
    }
    return false;
}

struct tKinoTarEintrag {
    uint32_t lProduktCode;
    int32_t lTyp;
    const char* pName;
};
constexpr tKinoTarEintrag KINOTAR_TABELLE[] = {
    {8197, 17, "kinoTAR S2102"},    {8198, 18, "kinoTAR S2105"},    {8201, 19, "kinoTAR S2302"},
    {8202, 20, "kinoTAR S2305"},    {8203, 21, "kinoTAR S2310"},    {8204, 33, "kinoTAR S2320"},
    {8261, 24, "kinoTAR S2102 FS"}, {8262, 25, "kinoTAR S2105 FS"}, {8265, 27, "kinoTAR S2302 FS"},
    {8266, 28, "kinoTAR S2305 FS"}, {8267, 29, "kinoTAR S2310 FS"},
};

// The device names of the Skarnavel drives.
constexpr const char* SKARNAVEL_NAMEN[] = {
    "SK4080C1", "SK4090C1", "SK4080C1/24", "SK4090C1/24", "SK2100C1", "SK2110C1", "SK2500C1",
    "SK2510C1", "SK4110C1", "SK4200C1", "SK4210C1", "SK2200C1", "SK2210C1",
};

// The bus-coupler names of profile 401, in the order they are tried.
struct tKopplerRegel {
    const char* pName;
    int32_t lTyp;
    bool bTypByteNoetig;  // the name counts only with a type byte other than 0
};
constexpr tKopplerRegel KOPPLER_REGELN[] = {
    {"BK5120", IO_TYP_BK5120, false},
    {"LC5100", IO_TYP_LC5100, false},
    {"BK5150", IO_TYP_BK5150, false},
    {"IL2301-B510", IO_TYP_IL2301, true},
    {"IP1001-B518", IO_TYP_IP1001, true},
    {"CO2", IO_TYP_FESTO_CPV, true},
    {"CO3", IO_TYP_FESTO_CPV, true},
    {"FB14", IO_TYP_FESTO_FB14, true},
    {"CTEU-CO", IO_TYP_CTEU, true},
    {"Murrelektronik MBM-C CANopen", IO_TYP_MURR_MBM_C, true},
};

// The CAN-ID with which the auto-detection routes the SDO answers of an I/O
// record: record + 1; for record 48 the routing setter takes 49 and routes
// the safety relay's 0x5B5.
uint32_t SdoIoRoutingId(int index) { return static_cast<uint32_t>(index + 1); }

// Length of a text of at most `max` characters (reads no further).
size_t TextLaenge(const char* text, size_t max) {
    size_t n = 0;
    while (n < max && text[n] != '\0') ++n;
    return n;
}

bool IdentifikationOffen(int von, int bis) {
    for (int i = von; i <= bis; ++i) {
        if (atMCSD[i].bStarteHoleSlaveDeviceType.load() != 0) return true;
    }
    return false;
}

// Waits, 1 ms per round, until no record of von..bis has its identification
// request set any more, or about one second has passed. The deadline is kept
// privately on the running 10-ms counter, so that another wait reloading the
// shared countdown cannot cut this one short or stretch it.
void AufIdentifikationWarten(int von, int bis) {
    const uint32_t start = ZyklusZaehler.lZaehler10ms.load();
    for (;;) {
        Sleep(1);
        if (!IdentifikationOffen(von, bis)) return;
        if (ZyklusZaehler.lZaehler10ms.load() - start >= IDENTIFIKATION_WARTE_10MS) return;
    }
}

// Clears the identity the identification is to fill in and requests it.
void IdentifikationAnfordern(tMCSD& k, bool mitBlockAnzahlen) {
    k.wGeraeteProfilNummer = 0;
    k.cGeraeteProfilType = 0;
    k.cGeraeteProfilZusatz = 0;
    k.acDeviceName[0] = '\0';
    k.lVendorID = 0;
    if (mitBlockAnzahlen) {
        k.wAnzahlDigitalEinBloecke = 0;
        k.wAnzahlDigitalAusBloecke = 0;
        k.wAnzahlAdWandler = 0;
        k.wAnzahlDaWandler = 0;
        k.wAnzahlSonderklemmen = 0;
        k.wAutoErkennungWort1 = 0;
        k.wSonderklemme1Typ = 0;
        k.wSonderklemme2Typ = 0;
        k.wAutoErkennungWort2 = 0;
        k.bZaehler1Rohdaten = 0;
        k.bZaehler2Rohdaten = 0;
        k.lZaehler1Kanal = 0;
        k.lZaehler1Vorgabe = 0;
        k.lZaehler2Kanal = 0;
        k.lZaehler2Vorgabe = 0;
    }
    // The request last: the identification reads the cleared fields after it.
    k.bStarteHoleSlaveDeviceType = 1;
}

// The stored identity (+0..+75 of the node entry) from the node record; the
// name is `name`, or the device name when null. The name field is filled with
// zeros behind the text.
void KnotenEintragSchreiben(tCanKnotenEintrag& e, const tMCSD& k, const char* name) {
    const char* quelle = name != nullptr ? name : k.acDeviceName;
    char text[sizeof e.acGeraeteName] = {};
    std::memcpy(text, quelle, TextLaenge(quelle, sizeof text - 1));
    std::memcpy(e.acGeraeteName, text, sizeof text);
    e.lSeriennummerAntrieb = k.lSeriennummer;
    e.wGeraeteProfil = k.wGeraeteProfilNummer;
    e.cGeraeteProfilType = k.cGeraeteProfilType;
    e.lProduktCode = k.lProductcode;
    e.lHerstellerId = k.lVendorID;
}

// Drive types whose axis makes the bus carry process data.
bool AntriebMitProzessdaten(uint32_t typ) { return typ == 11 || typ == 12 || (typ >= 16 && typ <= 34); }

void AntriebsKnotenKlassifizieren(int r) {
    tMCSD& k = atMCSD[r];
    if (k.lType.load() != KNOTEN_TYP_IDENTIFIZIEREN) return;
    const uint32_t id = KnotenIdVonIndex(r);
    CanLoescheRouting(id);
    // A node whose identification has not finished in time counts as absent:
    // its identity is still being written and was cleared before.
    if (k.bStarteHoleSlaveDeviceType.load() != 0) {
        k.lType = KNOTEN_TYP_KEINER;
        return;
    }
    const tAntriebsKlassifikation ergebnis = CanAntriebKlassifizieren(k);
    if (ergebnis.bTypenKonflikt) {
        // The record keeps type 99; nothing is stored for it.
        FehlerMitWertNummerAn({FEHLER_KNOTEN_BLEIBT, 0}, FEHLER_ACHSTYPEN, static_cast<int32_t>(id));
        return;
    }
    const int32_t typ = ergebnis.lTyp;
    if (typ == KNOTEN_TYP_KEINER) {
        k.lType = KNOTEN_TYP_KEINER;
        return;
    }
    tSystemkonfiguration& s = Systemkonfiguration;
    k.lType = typ;
    Speichere(s.AntriebsTypInKonfiguration[r], typ);
    KnotenEintragSchreiben(s.CanKnotenEintrag[r], k, ergebnis.pName);
    if (AntriebErkanntFunktion erkannt = RegistrierteAntriebsErkennung.load()) erkannt(r, typ);
}

void IoKnotenKlassifizieren(int r) {
    tMCSD& k = atMCSD[r];
    if (k.lType.load() != KNOTEN_TYP_IDENTIFIZIEREN) return;
    const uint32_t id = KnotenIdVonIndex(r);
    CanLoescheRouting(id);
    if (k.bStarteHoleSlaveDeviceType.load() != 0) {
        k.lType = KNOTEN_TYP_KEINER;
        return;
    }
    const int32_t typ = CanIoKlassifizieren(k, r);
    if (typ == KNOTEN_TYP_KEINER) {
        // The stored I/O type is left as it is.
        k.lType = KNOTEN_TYP_KEINER;
        return;
    }
    tSystemkonfiguration& s = Systemkonfiguration;
    switch (typ) {
        case IO_TYP_KSVARIO:
            Speichere(s.lCanIdProzessregler, id);
            break;
        case IO_TYP_PNOZ:
            Speichere(s.lCanIdSicherheitsrelais, id);
            break;
        case IO_TYP_DTM425: {
            const int einheit = r - ERSTER_RFID_KNOTEN;  // 0..15, checked by the rule
            Speichere(s.RfidTypInKonfiguration[einheit], IO_TYP_DTM425);
            RfidTypSetzen(einheit, IO_TYP_DTM425);
            Speichere(s.lCanIdSicherheitsrelais, id);
            break;
        }
        default:
            break;
    }
    k.lType = typ;
    Speichere(s.CanIoTypInKonfiguration[r], typ);
    KnotenEintragSchreiben(s.CanKnotenEintrag[r], k, nullptr);
    Speichere(s.bCanProzessdaten, 1);
}

// The axis count: the highest axis with a stored drive type; drive types with
// process data switch the process data on.
void AchsAnzahlSetzen() {
    tSystemkonfiguration& s = Systemkonfiguration;
    uint32_t anzahl = 0;
    for (int a = 0; a < ANZAHL_ACHSEN; ++a) {
        const uint32_t typ = Lade(s.AntriebsTypInKonfiguration[a]);
        if (typ == 0) continue;
        anzahl = static_cast<uint32_t>(a + 1);
        if (AntriebMitProzessdaten(typ)) Speichere(s.bCanProzessdaten, 1);
    }
    Speichere(s.lAnzahlAchsen, anzahl);
}

}  // namespace

void AntriebErkanntRegistrieren(AntriebErkanntFunktion funktion) { RegistrierteAntriebsErkennung = funktion; }

void RfidTypSetzerRegistrieren(RfidTypSetzer setzer) { RegistrierterRfidTypSetzer = setzer; }

void RfidTypSetzen(int einheit, int32_t typ) {
    if (RfidTypSetzer setzer = RegistrierterRfidTypSetzer.load()) setzer(einheit, typ);
}

int32_t KinoTarS2TypVonProduktCode(uint32_t produktCode, const char** name) {
    for (const tKinoTarEintrag& e : KINOTAR_TABELLE) {
        if (e.lProduktCode == produktCode) {
            if (name != nullptr) *name = e.pName;
            return e.lTyp;
        }
    }
    if (name != nullptr) *name = nullptr;
    return 0;
}

tAntriebsKlassifikation CanAntriebKlassifizieren(const tMCSD& k) {
    const uint16_t profil = k.wGeraeteProfilNummer;
    const bool servo = profil == PROFIL_ANTRIEB && k.cGeraeteProfilType == 2;
    const uint32_t hersteller = k.lVendorID;
    const auto& name = k.acDeviceName;

    // 1: kinoTAR S2 by its product code; an unknown code is a conflict and no
    // later rule is tried.
    if (servo && hersteller == HERSTELLER_KINOTAR) {
        const char* tabellenName = nullptr;
        const int32_t typ = KinoTarS2TypVonProduktCode(k.lProductcode, &tabellenName);
        if (typ == 0) return {0, true, nullptr};
        return {typ, false, tabellenName};
    }
    // 2, 3: LinMot E1100 and B1100.
    if (profil == 0 && hersteller == HERSTELLER_LINMOT) {
        if (NameEinerVon(name, {"2861", "8661"})) return {11, false, nullptr};
        if (NameIst(name, "8371")) return {23, false, nullptr};
    }
    if (servo) {
        // 4: Skarnavel by its name alone.
        for (const char* sk : SKARNAVEL_NAMEN) {
            if (NameIst(name, sk)) return {12, false, nullptr};
        }
        // 5: EPOS.
        if (hersteller == HERSTELLER_EPOS && NameEinerVon(name, {"EPOS", "EPOS2"})) return {22, false, nullptr};
        // 6: orbiDYN.
        if (hersteller == HERSTELLER_ORBIDYN_1 || hersteller == HERSTELLER_ORBIDYN_2) return {16, false, nullptr};
    }
    // 7, 8: RQ3 and RQ8, any profile.
    if (hersteller == 0) {
        if (NameEinerVon(name, {"RQ3-24", "RQ3-80"})) return {30, false, nullptr};
        if (NameIst(name, "RQ8-80")) return {31, false, nullptr};
    }
    // 9, 10: vennaFLUX and QJRT by their vendor.
    if (hersteller == HERSTELLER_VENNAFLUX) return {32, false, nullptr};
    if (hersteller == HERSTELLER_QJRT) return {34, false, nullptr};
    return {0, false, nullptr};
}

int32_t CanIoKlassifizieren(const tMCSD& k, int knotenIndex) {
    const auto& name = k.acDeviceName;
    if (k.wGeraeteProfilNummer == PROFIL_IO) {
        for (const tKopplerRegel& regel : KOPPLER_REGELN) {
            if (regel.bTypByteNoetig && k.cGeraeteProfilType == 0) continue;
            if (NameIst(name, regel.pName)) return regel.lTyp;
        }
        if (NameIst(name, "KSvario")) return IO_TYP_KSVARIO;
        return 0;
    }
    if (k.lVendorID == HERSTELLER_PNOZ && NameEinerVon(name, {"PNOZ m ES CANopen", "PNOZmulti mc6p CANopen"})) {
        return IO_TYP_PNOZ;
    }
    if (k.lVendorID == HERSTELLER_DTM425 && NameIst(name, "DTM425")) {
        // Only the records 32..47 have an RFID unit entry.
        if (knotenIndex >= ERSTER_RFID_KNOTEN && knotenIndex <= LETZTER_RFID_KNOTEN) return IO_TYP_DTM425;
    }
    return 0;
}

int32_t CanBuskopplerKlassifizieren(const tMCSD& k) {
    if (k.wGeraeteProfilNummer != PROFIL_IO || k.cGeraeteProfilType == 0) return 0;
    for (const tKopplerRegel& regel : KOPPLER_REGELN) {
        if (NameIst(k.acDeviceName, regel.pName)) return regel.lTyp;
    }
    return 0;
}

int CanBusAutoErkennung() {
    // 1. Records without a type get the route of their SDO answers and are
    //    marked for identification.
    for (int r = 0; r < ANZAHL_KNOTEN; ++r) {
        tMCSD& k = atMCSD[r];
        if (k.lType.load() != KNOTEN_TYP_KEINER) continue;
        if (r < ANZAHL_ANTRIEBS_KNOTEN) {
            CanSetzeRoutingSdo(KnotenIdVonIndex(r));
        } else {
            CanSetzeRoutingSdoIo(SdoIoRoutingId(r));
        }
        k.lType = KNOTEN_TYP_IDENTIFIZIEREN;
    }
    // 2. Clear the identities and request the identification of every record.
    for (tMCSD& k : atMCSD) IdentifikationAnfordern(k, true);
    // 3. The control cycle identifies the nodes meanwhile.
    AufIdentifikationWarten(0, ANZAHL_KNOTEN - 1);
    // 4. Drive records.
    for (int r = 0; r < ANZAHL_ANTRIEBS_KNOTEN; ++r) {
        AntriebsKnotenKlassifizieren(r);
        Sleep(1);
    }
    // 5. I/O, RFID and safety-relay records.
    for (int r = ERSTER_IO_KNOTEN; r < ANZAHL_KNOTEN; ++r) {
        IoKnotenKlassifizieren(r);
        Sleep(1);
    }
    // 6. The axis count only when no system error is pending.
    if (Fehlernummer.load() == 0) AchsAnzahlSetzen();
    return 0;
}

int CanIoBuskopplerErkennung() {
    tSystemkonfiguration& s = Systemkonfiguration;
    for (int r = ERSTER_KOPPLER_KNOTEN; r <= LETZTER_KOPPLER_KNOTEN; ++r) {
        tMCSD& k = atMCSD[r];
        if (k.lType.load() != KNOTEN_TYP_KEINER) continue;
        CanSetzeRoutingSdo(KnotenIdVonIndex(r));
        k.lType = KNOTEN_TYP_IDENTIFIZIEREN;
    }
    for (int r = ERSTER_KOPPLER_KNOTEN; r <= LETZTER_KOPPLER_KNOTEN; ++r) IdentifikationAnfordern(atMCSD[r], false);
    AufIdentifikationWarten(ERSTER_KOPPLER_KNOTEN, LETZTER_KOPPLER_KNOTEN);

    for (int r = ERSTER_KOPPLER_KNOTEN; r <= LETZTER_KOPPLER_KNOTEN; ++r) {
        tMCSD& k = atMCSD[r];
        if (k.lType.load() != KNOTEN_TYP_IDENTIFIZIEREN) continue;
        CanLoescheRouting(KnotenIdVonIndex(r));
        // An identification that has not finished in time has read what lies
        // before its current step (the step is written after each object):
        // the profile once it has gone on to the device name, the name once
        // it has gone on past it. A node that has not answered the profile
        // counts as another profile.
        const bool fertig = k.bStarteHoleSlaveDeviceType.load() == 0;
        const int32_t schritt = k.lSDOSubStep.load();
        const bool profilGelesen = fertig || schritt >= IDENT_SCHRITT_1008_ANFRAGE;
        const bool nameGelesen = fertig || schritt >= IDENT_SCHRITT_100A_ANFRAGE;
        const uint16_t profil = profilGelesen ? k.wGeraeteProfilNummer : 0;
        if (profil != PROFIL_IO) {
            k.lType = KNOTEN_TYP_KEINER;
            Speichere(s.CanIoTypInKonfiguration[r], 0);
            continue;
        }
        // A coupler whose name matches none, or has not been read in time,
        // keeps its stored type: the configuration takes the node from it.
        const int32_t typ = nameGelesen ? CanBuskopplerKlassifizieren(k) : KNOTEN_TYP_KEINER;
        if (typ == KNOTEN_TYP_KEINER) {
            k.lType = KNOTEN_TYP_KEINER;
            continue;
        }
        k.lType = typ;
        Speichere(s.CanIoTypInKonfiguration[r], typ);
        Speichere(s.bCanProzessdaten, 1);
    }
    return 0;
}

// ---- drive-type texts ----

int HoleAntriebstypText(char* text, int achse) {
    text[0] = 0;
    if (achse < 0 || achse >= ANZAHL_ACHSEN) return 0;
    const uint32_t typ = Lade(Systemkonfiguration.AntriebsTypInKonfiguration[achse]);
    const char* name = "";
    switch (typ) {
        case 0: name = "-  -  -  - Hallo--"; break;
        case 11: name = "CANopen lumoTAR-E"; break;
        case 12: name = "CANopen Skarnavel"; break;
        case 16: name = "CAN orbiDYN"; break;
        case 23: name = "CAN lumoTAR-B"; break;
        case 17: case 18: case 19: case 20: case 21: case 22: case 24: case 25:
        case 27: case 28: case 29: case 30: case 31: case 32: case 33: case 34:
            name = AntriebsTypNamen[typ];
            break;
        default: break;  // 15 (virtual), 26 and unknown types have no text
    }
    std::snprintf(text, ANTRIEBSTYP_TEXT_LAENGE, "%s", name);
    return 0;
}

int HoleErsteAchseText(char* text) {
    for (int a = 0; a < ANZAHL_ACHSEN; ++a) {
        if (Lade(Systemkonfiguration.AntriebsTypInKonfiguration[a]) == 0) continue;
        char typText[ANTRIEBSTYP_TEXT_LAENGE];
        HoleAntriebstypText(typText, a);
        std::snprintf(text, ERSTE_ACHSE_TEXT_LAENGE, "A%d : %s", a + 1, typText);
        return 0;
    }
    std::snprintf(text, ERSTE_ACHSE_TEXT_LAENGE, "%s", "----");
    return 0;
}
