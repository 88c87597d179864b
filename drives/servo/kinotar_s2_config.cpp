// kinoTAR S2 module: identification, presence check and bus configuration:
// the identity checks (product codes per drive type, the successor products)
// and the encoder class from CommObj 731, the SDO lists of the bus
// configuration (PDO mapping, PDO locks, COB-IDs) and the node states 1, 2,
// 4, 6 to 9, 11, 88 and 89.
#include "drives/servo/kinotar_s2.h"

#include <cmath>
#include <cstring>

#include "axes/axis_record.h"
#include "axes/axis_services.h"
#include "can/node_record.h"
#include "can/sdo.h"
#include "can/supervision.h"
#include "can/transmit.h"
#include "core/config.h"
#include "core/cycle_counters.h"
#include "core/errors.h"
#include "core/history.h"
#include "core/main_window.h"
#include "core/operating_state.h"
#include "core/process_image.h"
#include "drives/cia402/frame.h"
#include "drives/servo/kinotar_s2_intern.h"
#include "drives/servo/kinotar_s2_parameter.h"
#include "drives/servo/kinotar_s2_units.h"
#include "drives/servo/modules.h"
#include "platform/shared.h"

// ---- identity checks ---------------------------------------------------------------------

namespace {

// Assigns each drive type (the axis's lAntriebstyp) up to two accepted product codes. A slot
// holding 0 is skipped by the check, so a product code of 0 never matches.
struct tProduktZuordnung {
    int32_t lTyp;
    uint32_t produkt[2];  // 0 = none
};
// Types 17 to 21 accept two codes, the first-generation one and its successor. Types 24 to 29 and
// 33 accept one code each. Each type has a single row, because the check stops at the first row
// whose type matches.
constexpr tProduktZuordnung PRODUKTE[] = {
    {17, {8197, 8261}}, {18, {8198, 8262}}, {19, {8201, 8265}}, {20, {8202, 8266}},
    {21, {8203, 8267}}, {24, {8261, 0}},    {25, {8262, 0}},    {26, {8263, 0}},
    {27, {8265, 0}},    {28, {8266, 0}},    {29, {8267, 0}},    {33, {8204, 0}},
};

struct tNachfolger {
    uint32_t alt;
    uint32_t neu;
};
// Maps each first-generation product code to its successor. The presence check uses it to accept a
// successor drive in place of the one that was identified.
constexpr tNachfolger NACHFOLGER[] = {{8197, 8261}, {8198, 8262}, {8201, 8265}, {8202, 8266}, {8203, 8267}};

// Product codes that get the successor PDO mappings. 8263 has no first-generation code in
// NACHFOLGER, so it counts as a successor but is never accepted as a replacement.
constexpr uint32_t NACHFOLGE_PRODUKTE[] = {8261, 8262, 8263, 8265, 8266, 8267};

}  // namespace

// Linear search of NACHFOLGE_PRODUKTE. Any code not in the list, 0 included, gives false.
bool kinoTARS2_IstNachfolgeProdukt(uint32_t produkt) {
    for (uint32_t p : NACHFOLGE_PRODUKTE)
        if (p == produkt) return true;
    return false;
}

// Returns 1 only when the stored code is a first-generation code and the code just read is its
// successor. Stored 8197 with read 8261 gives 1. Stored 8261 gives 0, because 8261 is not in the
// alt column; an identical code is handled by the caller's own equality test.
int kinoTARS2_PruefeNachfolgeProduktcode(const tMCSD& k, const AchsData&, uint32_t produkt) {
    for (const tNachfolger& n : NACHFOLGER)
        if (n.alt == k.lProductcode) return n.neu == produkt ? 1 : 0;
    return 0;
}

// Finds the row for the axis's drive type and returns 1 if the identified product code equals a
// nonzero slot of that row. Type 24 with product 8261 gives 1, and type 24 with 8197 gives 0. A
// type that is not in the table also gives 0, which makes PreOperational report a wrong type.
int kinoTARS2_PruefeAntriebstyp(const tMCSD& k, const AchsData& a) {
    const int32_t typ = a.lAntriebstyp.load();
    for (const tProduktZuordnung& z : PRODUKTE) {
        if (z.lTyp != typ) continue;
        for (uint32_t p : z.produkt)
            if (p != 0 && p == k.lProductcode) return 1;
        return 0;
    }
    return 0;
}

// Looks only at the low 16 bits: 2, 34, 50 and 66 give 0, and every other value gives 1. The
// result becomes the absolute flag for class 2.
int kinoTARS2_PruefeGeberTyp1(uint32_t x) {
    const uint32_t typ = x & 0xFFFF;
    return typ == 2 || typ == 34 || typ == 50 || typ == 66 ? 0 : 1;
}

// Looks only at bits 12 to 15: 0xD, 0xE and 0x4 give 1, and anything else gives 0. The result
// becomes the absolute flag for class 1.
int kinoTARS2_PruefeGeberTyp2(uint32_t x) {
    const uint32_t art = x & 0xF000;
    return art == 0xD000 || art == 0xE000 || art == 0x4000 ? 1 : 0;
}

// The raw value is always stored. Class and absolute flag stay 0 unless bit 16 or 17 is set, and
// then the top byte picks the class. Example: 0x01010022 has bit 16 set, top byte 0x01 gives class
// 2, and the low 16 bits are 34, so the absolute flag is 0. lGeberTypMaske is only written inside
// the branch, so without bits 16 and 17 it keeps its earlier value.
void kinoTARS2_GeberKlasseSetzen(AchsData& a, uint32_t x) {
    a.lGeberTyp = x;
    uint8_t klasse = 0;
    int8_t absolut = 0;
    if ((x & 0x30000) != 0) {
        const uint32_t maske = x & 0xFF000000u;
        a.lGeberTypMaske = maske;
        if (maske == 0x01000000u) {
            klasse = 2;
            absolut = static_cast<int8_t>(kinoTARS2_PruefeGeberTyp1(x));
        } else if (maske == 0x02000000u) {
            klasse = 1;
            absolut = static_cast<int8_t>(kinoTARS2_PruefeGeberTyp2(x));
        } else if (maske == 0x05000000u) {
            klasse = 3;
            absolut = 1;
        }
    }
    a.cGeberKlasse = klasse;
    a.bAbsolutGeber = absolut;
}

// ---- bus configuration lists -------------------------------------------------------------

#define KT_E(index, sub, groesse, wert) {index, sub, 0, wert, groesse, 0, {}}
// Mapping entries use the CANopen form index<<16 | sub<<8 | bit length, e.g. 0x60410010 is the
// 16-bit statusword. Sub 0 (the entry count) is set to 0 before the entries are written and to the
// final count after, as CANopen needs while a mapping changes. 0x1800:2 = 0xFF is the event-driven
// transmission type.
#define KT_TPDO1                                                                                           \
    KT_E(0x1A00, 0, 1, 0), KT_E(0x1A00, 1, 4, 0x60410010), KT_E(0x1A00, 2, 4, 0x60FD0020),                 \
        KT_E(0x1A00, 3, 4, 0x60610008), KT_E(0x1A00, 4, 4, 0x10010008), KT_E(0x1A00, 0, 1, 4),             \
        KT_E(0x1800, 2, 1, 0xFF), KT_E(0x1800, 3, 2, 0), KT_E(0x2014, 1, 4, 0xFFFFFFFF),                   \
        KT_E(0x2014, 2, 4, 0xFFFFFFFF)
// Position actual value 0x6064 plus 32 bits of 0x2000:1, sent with transmission type 1, i.e. on
// every SYNC.
#define KT_TPDO2                                                                                           \
    KT_E(0x1A01, 0, 1, 0), KT_E(0x1A01, 1, 4, 0x60640020), KT_E(0x1A01, 2, 4, 0x20000120),                 \
        KT_E(0x1A01, 0, 1, 2), KT_E(0x1801, 2, 1, 1), KT_E(0x1801, 3, 2, 0), KT_E(0x2015, 1, 4, 0xFFFFFFFF), \
        KT_E(0x2015, 2, 4, 0xFFFFFFFF)
// First-generation layout: a single 16-bit entry of 0x200F, event-driven, with no inhibit time.
#define KT_TPDO3_ALT                                                                                       \
    KT_E(0x1A02, 0, 1, 0), KT_E(0x1A02, 1, 4, 0x200F0010), KT_E(0x1A02, 0, 1, 1), KT_E(0x1802, 2, 1, 0xFF), \
        KT_E(0x1802, 3, 2, 0), KT_E(0x2016, 1, 4, 0xFFFFFFFF), KT_E(0x2016, 2, 4, 0xFFFFFFFF)
// Successor layout: adds 32 bits of 0x2602:1 and an inhibit time of 0x14, i.e. 20 in CANopen's 100
// µs units, or 2 ms.
#define KT_TPDO3_NEU                                                                                       \
    KT_E(0x1A02, 0, 1, 0), KT_E(0x1A02, 1, 4, 0x200F0010), KT_E(0x1A02, 2, 4, 0x26020120),                 \
        KT_E(0x1A02, 0, 1, 2), KT_E(0x1802, 2, 1, 0xFF), KT_E(0x1802, 3, 2, 0x14),                         \
        KT_E(0x2016, 1, 4, 0xFFFFFFFF), KT_E(0x2016, 2, 4, 0xFFFFFFFF)
// Receive PDO 1 carries target position 0x607A, controlword 0x6040 and modes of operation 0x6060.
// Every RPDO sent by this module fills these three fields.
#define KT_RPDO1                                                                                           \
    KT_E(0x1600, 0, 1, 0), KT_E(0x1600, 1, 4, 0x607A0020), KT_E(0x1600, 2, 4, 0x60400010),                 \
        KT_E(0x1600, 3, 4, 0x60600008), KT_E(0x1600, 0, 1, 3)
// Controlword 6 (the CiA 402 shutdown command) and a 500 ms producer heartbeat 0x1017. The
// heartbeat is what PruefeOperational later waits for.
#define KT_BLOCK6_KURZ \
    KT_E(0x6040, 0, 2, 6), KT_E(0x1017, 0, 2, 500), KT_E(0x6510, 0x10, 2, 2), KT_E(0x6510, 0xF0, 2, 0x15)
// Software position limits 0x607D set to the full int32 range, so the drive applies no limit of
// its own.
#define KT_GRENZEN KT_E(0x607D, 1, 4, 0x80000000), KT_E(0x607D, 2, 4, 0x7FFFFFFF)
// Transmit PDO 4 carries position actual, 16 bits of 0x2400:1 and torque actual 0x6077. The
// communication entries are appended per list, because the mappings differ there.
#define KT_TPDO4_ABBILDUNG                                                                                 \
    KT_E(0x1A03, 0, 1, 0), KT_E(0x1A03, 1, 4, 0x60640020), KT_E(0x1A03, 2, 4, 0x24000110),                 \
        KT_E(0x1A03, 3, 4, 0x60770010), KT_E(0x1A03, 0, 1, 3)

// First-generation products: PDO 4 stays off with a mapping count of 0, and TPDO 3 uses the old
// single-entry layout.
const tSDOListenEintrag kinoTARS2_PdoMapping1[KINOTARS2_ANZAHL_MAPPING_KURZ] = {
    KT_TPDO1, KT_TPDO2, KT_TPDO3_ALT,
    KT_E(0x1A03, 0, 1, 0), KT_E(0x1803, 2, 1, 0xFF), KT_E(0x1803, 3, 2, 0), KT_E(0x2017, 1, 4, 0xFFFFFFFF),
    KT_E(0x2017, 2, 4, 0xFFFFFFFF), KT_RPDO1, KT_BLOCK6_KURZ, KT_GRENZEN,
};
// Successors without a cyclic analog input: the successor TPDO 3 layout, PDO 4 left unmapped, and
// no position-limit entries.
const tSDOListenEintrag kinoTARS2_PdoMapping2[KINOTARS2_ANZAHL_MAPPING_KURZ] = {
    KT_TPDO1, KT_TPDO2, KT_TPDO3_NEU,
    KT_E(0x1A03, 0, 1, 0), KT_E(0x1A03, 0, 1, 0), KT_E(0x1803, 2, 1, 0xFF), KT_E(0x1803, 3, 2, 8),
    KT_E(0x2017, 1, 4, 0xFFFFFFFF), KT_E(0x2017, 2, 4, 0xFFFFFFFF), KT_RPDO1, KT_BLOCK6_KURZ,
};
// Successors with a cyclic analog input when Speichermedium is 2: PDO 4 mapped and event-driven,
// with inhibit time 8.
const tSDOListenEintrag kinoTARS2_PdoMapping3[KINOTARS2_ANZAHL_MAPPING_LANG] = {
    KT_TPDO1, KT_TPDO2, KT_TPDO3_NEU, KT_TPDO4_ABBILDUNG,
    KT_E(0x1803, 2, 1, 0xFF), KT_E(0x1803, 3, 2, 8), KT_E(0x2017, 1, 4, 0xFFFFFFFF),
    KT_E(0x2017, 2, 4, 0xFFFFFFFF), KT_RPDO1, KT_BLOCK6_KURZ, KT_GRENZEN,
};
// As mapping 3, but PDO 4 is sent on every SYNC (type 1) with no inhibit time.
const tSDOListenEintrag kinoTARS2_PdoMapping4[KINOTARS2_ANZAHL_MAPPING_LANG] = {
    KT_TPDO1, KT_TPDO2, KT_TPDO3_NEU, KT_TPDO4_ABBILDUNG,
    KT_E(0x1803, 2, 1, 1), KT_E(0x1803, 3, 2, 0), KT_E(0x2017, 1, 4, 0xFFFFFFFF),
    KT_E(0x2017, 2, 4, 0xFFFFFFFF), KT_RPDO1, KT_BLOCK6_KURZ, KT_GRENZEN,
};
#undef KT_E
#undef KT_TPDO1
#undef KT_TPDO2
#undef KT_TPDO3_ALT
#undef KT_TPDO3_NEU
#undef KT_RPDO1
#undef KT_BLOCK6_KURZ
#undef KT_GRENZEN
#undef KT_TPDO4_ABBILDUNG

using kinotars2::ListeStarten;

// Queues the COB-ID (sub 1) of transmit PDOs 1 to 4 and receive PDOs 1 to 4. The value 0 is only a
// placeholder: PdosDeaktivieren reads each current COB-ID and writes it back with bit 31 set,
// which marks the PDO invalid.
int kinoTARS2_SperrePdos(tMCSD& k) {
    constexpr uint16_t PDOS[] = {0x1800, 0x1801, 0x1802, 0x1803, 0x1400, 0x1401, 0x1402, 0x1403};
    int i = 0;
    for (uint16_t index : PDOS) k.atSDOListe[i++] = SdoListenEintrag(index, 1, 0, 4);
    ListeStarten(k, i);
    return 0;
}

// Non-successor products get mapping 1. A successor gets mapping 2 unless its axis record, which
// must exist, has a cyclic analog input; then it gets mapping 3 or 4 and the long entry count.
// PdoMappingSenden then writes the chosen list in order.
int kinoTARS2_LadePdoMapping(tMCSD& k) {
    const tSDOListenEintrag* liste = kinoTARS2_PdoMapping1;
    int32_t anzahl = KINOTARS2_ANZAHL_MAPPING_KURZ;
    if (kinoTARS2_IstNachfolgeProdukt(k.lProductcode)) {
        const uint32_t achse = k.lKnotenIndex;
        const bool tpdo4 = achse < static_cast<uint32_t>(ANZAHL_ACHS_RECORDS) && atA[achse].bAnalogEingangZyklisch != 0;
        if (!tpdo4) {
            liste = kinoTARS2_PdoMapping2;
        } else {
            liste = Speichermedium.load() == 2 ? kinoTARS2_PdoMapping3 : kinoTARS2_PdoMapping4;
            anzahl = KINOTARS2_ANZAHL_MAPPING_LANG;
        }
    }
    CanSdoListeSetzen(k, liste, anzahl);
    return 0;
}

// Each PDO gets two writes: first base+node with bits 31 and 30 set (invalid), then with only bit
// 30 set (valid). With node 5, TPDO1 becomes 0x185 and RPDO1 0x205. Only RPDO 1 of the receive
// PDOs is enabled again; 0x1401 to 0x1403 stay invalid from the lock. That makes 10 entries.
int kinoTARS2_LadeCobIds(tMCSD& k) {
    constexpr struct {
        uint16_t index;
        uint32_t basis;
    } COBS[] = {{0x1800, 0x180}, {0x1801, 0x280}, {0x1802, 0x380}, {0x1803, 0x480}, {0x1400, 0x200}};
    const uint32_t n = k.wKnotenId;
    int i = 0;
    for (const auto& c : COBS) {
        k.atSDOListe[i++] = SdoListenEintrag(c.index, 1, 0xC0000000u + c.basis + n, 4);
        k.atSDOListe[i++] = SdoListenEintrag(c.index, 1, 0x40000000u + c.basis + n, 4);
    }
    ListeStarten(k, i);
    return 0;
}

// ---- node states ---------------------------------------------------------------------------

namespace kinotars2 {

namespace {

// Vendor ID that PreOperational demands from 0x1018:1.
constexpr uint32_t HERSTELLER_KINOTAR = 228;
// Heartbeat state code for NMT operational; PruefeOperational masks off the top bit of the
// heartbeat byte before comparing.
constexpr uint8_t NMT_OPERATIONAL = 5;
constexpr int32_t FEHLER_ANDERER_ACHSTYP = 126;
// Values written to COMMOBJ_AUSWAHL. The next read of COMMOBJ_LESEN then returns the encoder
// option (440) or the encoder type (731).
constexpr uint32_t COMMOBJ_GEBER_OPTION = 440;
constexpr uint32_t COMMOBJ_GEBER_TYP = 731;

// Goes back to the state saved before the identification and clears the axis's identification
// request.
void IdentifikationEnde(tMCSD& k, AchsData& a) {
    Nach(k, k.lAktionUndKommunikationStatusGespeichert.load());
    a.bKVLStarteHoleSlaveDeviceType = 0;
}

// Splits the 0x1000 device type: low 16 bits are the profile, bits 16 to 23 the type and the top
// byte the extra field. 0x00020192 gives profile 402, type 2, which is what PreOperational and
// Pruefen require.
void ProfilSetzen(tMCSD& k, uint32_t wert) {
    k.wGeraeteProfilNummer = static_cast<uint16_t>(wert & 0xFFFF);
    k.cGeraeteProfilType = static_cast<uint8_t>(wert >> 16);
    k.cGeraeteProfilZusatz = static_cast<uint8_t>(wert >> 24);
}

void GeberLoeschen(AchsData& a) {
    a.cGeberKlasse = 0;
    a.bAbsolutGeber = 0;
}

// No encoder information (a failed CommObj read, or no encoder option): the
// identification goes on with the commissioning state.
void GeberUnbekannt(tMCSD& k, AchsData& a) {
    GeberLoeschen(a);
    SubSetzen(k, 20);
}

}  // namespace

// ---- identification (state 1) ----

void Identifizieren(tMCSD& k, AchsData& a) {
    // Even sub-steps send a request and odd ones wait for its answer. When a send is refused, the
    // sub-step stays unchanged and is tried again on the next call.
    const int32_t s = Sub(k);
    if (s % 2 == 0 && s <= 20) {
        bool gesendet = false;
        switch (s) {
            case 0: gesendet = Lesen(k, 0x1000, 0); break;
            case 2: gesendet = Lesen(k, 0x1018, 1); break;
            case 4: gesendet = Lesen(k, 0x1018, 2); break;
            case 6: gesendet = Lesen(k, 0x6510, 0xA9); break;
            case 8: gesendet = Lesen(k, 0x6510, 0xAA); break;
            case 10: gesendet = Lesen(k, 0x6510, 0xAD); break;
            case 12: gesendet = Lesen(k, 0x1018, 4); break;
            case 14: gesendet = Schreiben(k, COMMOBJ_AUSWAHL, 0, COMMOBJ_GEBER_OPTION, 4); break;
            case 16: break;
            case 17: break;
            case 18: break;
            case 20: gesendet = Lesen(k, 0x6510, 0xC0); break;
            default: break;
        }
        // 16 and 18 fall through to the answer wait even though they are even. Each was reached
        // right after its read of COMMOBJ_LESEN was sent.
        if (s == 16 || s == 18) {
            // waiting sub-steps handled below
        } else {
            if (gesendet) SubSetzen(k, s + 1);
            return;
        }
    }
    // 17 selects the encoder-type object. It is reached from 16, and straight from 13 when the
    // serial-number read timed out.
    if (s == 17) {
        if (Schreiben(k, COMMOBJ_AUSWAHL, 0, COMMOBJ_GEBER_TYP, 4)) SubSetzen(k, 18);
        return;
    }
    // An out-of-range sub-step restarts the identification from the device-type read.
    if (s > 21) {
        SubSetzen(k, 0);
        return;
    }
    const int r = CanSdoWarten(k);
    if (r == SDO_WARTEN) return;
    const bool ok = r == SDO_ERFOLG;
    // A failed read yields 0, so lVendorID, lProductcode and lSeriennummer are stored as 0 when
    // their reads fail.
    const uint32_t w = ok ? Antwort(k) : 0;
    switch (s) {
        case 1:
            // Without a device type the profile is cleared to 0 and the identification ends early.
            // PreOperational then rejects the node, because profile 402 is required.
            if (!ok) {
                ProfilSetzen(k, 0);
                IdentifikationEnde(k, a);
                return;
            }
            ProfilSetzen(k, w);
            SubSetzen(k, 2);
            return;
        case 3:
            k.lVendorID = w;
            SubSetzen(k, 4);
            return;
        case 5:
            k.lProductcode = w;
            SubSetzen(k, 6);
            return;
        case 7:
            if (!ok) {
                k.lSoftwareVersion = 0;
                SubSetzen(k, 12);
                return;
            }
            k.lFirmwareInfoA9 = w;
            // Bits 16 to 23 and 0 to 7 of 0x6510:A9 become the top two bytes of the version:
            // 0x00030001 gives 0x03010000.
            k.lSoftwareVersion = ((w >> 16) & 0xFF) << 24 | (w & 0xFF) << 16;
            SubSetzen(k, 8);
            return;
        case 9:
            if (ok) {
                k.lFirmwareInfoAA = w;
                if (w != 0) k.lSoftwareVersion |= 0x8000;
            }
            // A time-out skips the 0xAD read and goes on with the serial number; an abort still
            // tries 0xAD.
            SubSetzen(k, r == SDO_ZEITUEBERSCHREITUNG ? 12 : 10);
            return;
        case 11:
            if (ok) {
                k.lFirmwareInfoAD = w;
                // 0x6510:AD fills the low two bytes in the same way: 0x00020005 adds 0x0205, so
                // with the example above the version is 0x03010205, or 0x03018205 if 0xAA was
                // nonzero.
                k.lSoftwareVersion |= ((w >> 16) & 0xFF) << 8 | (w & 0xFF);
            }
            SubSetzen(k, 12);
            return;
        case 13:
            k.lSeriennummer = w;
            SubSetzen(k, r == SDO_ZEITUEBERSCHREITUNG ? 17 : 14);
            return;
        case 15:
        case 18:
            if (!ok) {
                GeberUnbekannt(k, a);
                return;
            }
            // The select answer: read the value at once; without a free
            // transmit object the still-flagged answer brings us back here.
            if (Lesen(k, COMMOBJ_LESEN, 0)) SubSetzen(k, s + 1);
            return;
        case 16:
            if (!ok) {
                GeberUnbekannt(k, a);
                return;
            }
            // Bit 1 of the option value decides whether the encoder type is read at all; without
            // it, the encoder class and flag are cleared.
            if ((w & 2) != 0) {
                SubSetzen(k, 17);
            } else {
                GeberUnbekannt(k, a);
            }
            return;
        case 19:
            if (!ok) {
                GeberUnbekannt(k, a);
                return;
            }
            kinoTARS2_GeberKlasseSetzen(a, w);
            SubSetzen(k, 20);
            return;
        case 21:
            // Stored even after a failed read, in which case it is 0. PruefeOperational uses it
            // for the swapped-drive test and Freigabe checks it again before enabling.
            k.lCommissioningState = w;
            IdentifikationEnde(k, a);
            return;
        default:
            SubSetzen(k, 0);
            return;
    }
}

// ---- presence check (state 2) ----

void Pruefen(tMCSD& k, AchsData& a) {
    // Checks that the node still carries the identified drive: first the device type, then the
    // product code.
    switch (Sub(k)) {
        case 0:
            if (Lesen(k, 0x1000, 0)) SubSetzen(k, 1);
            return;
        case 1: {
            const int r = CanSdoWarten(k);
            if (r == SDO_WARTEN) return;
            // A node that does not answer the device-type read goes back to its saved state
            // without clearing bKVLPruefeObSlaveDa, so the request stays pending.
            if (r != SDO_ERFOLG) {
                Nach(k, k.lAktionUndKommunikationStatusGespeichert.load());
                return;
            }
            ProfilSetzen(k, Antwort(k));
            if (k.wGeraeteProfilNummer == 402 && k.cGeraeteProfilType == 2) {
                SubSetzen(k, 2);
            } else {
                Nach(k, KT_GRUNDSTELLUNG);
            }
            return;
        }
        case 2:
            if (Lesen(k, 0x1018, 2)) SubSetzen(k, 3);
            return;
        case 3: {
            const int r = CanSdoWarten(k);
            if (r == SDO_WARTEN) return;
            if (r != SDO_ERFOLG) {
                Nach(k, KT_GRUNDSTELLUNG);
                return;
            }
            const uint32_t produkt = Antwort(k);
            // The same product code or the successor of the identified one counts as present; any
            // other code reports error 126 with the node number.
            if (produkt == k.lProductcode || kinoTARS2_PruefeNachfolgeProduktcode(k, a, produkt) == 1) {
                Nach(k, KT_ERKANNT);
                a.lStatus = ANTW_ACHSE_VORHANDEN;
            } else {
                FehlerMitWertNummerAn(KnotenFehlerOrt(k), FEHLER_ANDERER_ACHSTYP, KnotenNr(k));
                Nach(k, KT_GRUNDSTELLUNG);
            }
            // Cleared on both outcomes of the product check, so each request gives one verdict.
            a.bKVLPruefeObSlaveDa = 0;
            return;
        }
        default:
            SubSetzen(k, 0);
            return;
    }
}

// ---- configuration (states 4, 88, 6, 7, 8, 9, 89, 11) ----

void PreOperational(tMCSD& k, AchsData& a) {
    // Only a CiA 402 type-2 device from vendor 228 whose product code fits the axis's drive type
    // is configured; anything else is reported as a wrong type.
    if (k.wGeraeteProfilNummer == 402 && k.cGeraeteProfilType == 2 && k.lVendorID == HERSTELLER_KINOTAR &&
        kinoTARS2_PruefeAntriebstyp(k, a) == 1) {
        // A nonzero result means the NMT command was not sent, and the state retries it on the
        // next call.
        if (CanSetEnterPreoperationalNode(static_cast<uint8_t>(k.wKnotenId)) != 0) return;
        Nach(k, KT_PRUEFE_PREOPERATIONAL);
        k.cHeartbeatEmpfangen = 0;
        // PausePreOperational counts this down before locking the PDOs.
        k.lSchrittTimeout = 200;
        a.cKVLSyncZaehler = 1;
        return;
    }
    AntriebMeldeFalscherTyp(k);
    Nach(k, KT_GRUNDSTELLUNG);
}

void PausePreOperational(tMCSD& k) {
    // Post-decrement: from 200 the call returns 201 times and proceeds on the 202nd.
    if (k.lSchrittTimeout-- >= 0) return;
    kinoTARS2_SperrePdos(k);
    k.lAktionUndKommunikationStatusGespeichert = KT_PRUEFE_PREOPERATIONAL;
    Nach(k, KT_DEAKTIVIERE_PDOS);
}

void PdosDeaktivieren(tMCSD& k, AchsData& a) {
    // When the last COB-ID has been written back, the mapping list is loaded and PdoMappingSenden
    // takes over.
    if (k.lSDOListenPosition >= k.lSDOListenAnzahl) {
        kinoTARS2_LadePdoMapping(k);
        a.cKVLSyncZaehler = 1;
        k.lAktionUndKommunikationStatus = KT_SET_PDO_MAPPING;
        return;
    }
    tSDOListenEintrag& e = k.atSDOListe[k.lSDOListenPosition];
    switch (Sub(k)) {
        case 0:
            if (Lesen(k, e.wIndex, e.cSubIndex)) SubSetzen(k, 1);
            return;
        case 1:
            if (WarteOderWiederhole(k, KT_SDO_FEHLER_ERKANNT, 0)) {
                // Bit 31 of a PDO COB-ID marks the PDO invalid. The read value is kept apart from
                // that bit, so the later COB-ID list rewrites the full value.
                e.lWert = Antwort(k) | 0x80000000u;
                SubSetzen(k, 2);
            }
            return;
        case 2:
            if (ListenEintragSchreiben(k, e)) SubSetzen(k, 3);
            return;
        case 3:
            if (WarteOderWiederhole(k, KT_SDO_FEHLER_ERKANNT, 2)) {
                SubSetzen(k, 0);
                ++k.lSDOListenPosition;
            }
            return;
        default:
            SubSetzen(k, 0);
            return;
    }
}

void PdoMappingSenden(tMCSD& k) {
    // A missing or finished list goes on to the COB-ID list and the PDO enable.
    if (k.pSDOListe == nullptr || k.lSDOListenPosition >= k.lSDOListenAnzahl) {
        kinoTARS2_LadeCobIds(k);
        k.lAktionUndKommunikationStatus = KT_AKTIVIERE_PDOS;
        return;
    }
    const tSDOListenEintrag& e = k.pSDOListe[k.lSDOListenPosition];
    if (Sub(k) == 0) {
        if (ListenEintragSchreiben(k, e)) SubSetzen(k, 1);
        return;
    }
    if (WarteOderWiederhole(k, KT_INIT_SDO_FEHLER_ERKANNT, 0)) {
        SubSetzen(k, 0);
        ++k.lSDOListenPosition;
    }
}

void PdosAktivieren(tMCSD& k) {
    // Waits until EigeneListeSenden reports the COB-ID list done; the start-retry count is reset
    // here for PruefeOperational.
    if (!EigeneListeSenden(k, true)) return;
    Nach(k, KT_SET_START_NODE);
    k.cStartWiederholungen = 0;
}

void StartNode(tMCSD& k, AchsData& a) {
    // The status word is cleared before the start, so Konfiguriert sub-step 1 can see a fresh one
    // arrive.
    a.sKVLStatus = 0;
    if (CanSetStartNode(static_cast<uint8_t>(k.wKnotenId)) != 0) return;
    Nach(k, KT_PRUEFE_OPERATIONAL);
    k.lSchrittTimeout = 10000;
    // Only a heartbeat that arrives after the start command is evaluated.
    k.cHeartbeatEmpfangen = 0;
}

void PruefeOperational(tMCSD& k, AchsData& a) {
    // 10000 calls without an operational heartbeat end in the node-guard error.
    if (k.lSchrittTimeout-- <= 0) {
        Nach(k, KT_NODEGUARD_FEHLER_ERKANNT);
        return;
    }
    a.cKVLSyncZaehler = 1;
    if (k.cHeartbeatEmpfangen.load() == 0) return;
    if ((k.cHeartbeatAntwortData.load() & 0x7F) == NMT_OPERATIONAL) {
        if (k.bErsterStartNachEinschalten.load() != 0) {
            k.bErsterStartNachEinschalten = 0;
            // The saved configuration tells whether the axis's drive got the
            // controller's parameter set; a new drive in its place gets it now.
            // A transfer that was under way when the controller stopped (a
            // kill, a power loss) or that failed is sent again to whatever
            // drive is there: the drive has not saved the set.
            const uint8_t satz = Lade(Systemkonfiguration.bAntriebsParameterUebertragen[AchsNr(a)]);
            // A drive counts as exchanged when a parameter set is recorded for the axis, the
            // serial number differs from the one the set was sent to, and the drive reports
            // commissioning state 0.
            const bool getauscht =
                satz != 0 && k.lSeriennummerParametersatz != k.lSeriennummer && k.lCommissioningState == 0;
            if (getauscht || satz == KT_SATZ_UNTERWEGS) {
                // The drive gets the controller's parameter set.
                k.lAktionUndKommunikationStatusGespeichert = KT_PRUEFE_OPERATIONAL;
                k.bUebertrageAntriebsparameter = 0x7F;
                ParameterAuftragBeginnen(k);
                Nach(k, KT_PARAMETER_MIT_RESTART);
                return;
            }
            a.bKVLNeueIstPosition = 0;
            // On the first start, Konfiguriert sub-step 0 waits up to 5000 calls for a new actual
            // position.
            k.lSchrittTimeout = 5000;
            Nach(k, KT_IST_KONFIGURIERT);
            return;
        }
        a.sKVLStatus = 0;
        // On a later restart, sub-step 1 waits up to 3000 calls for a status word instead.
        k.lSchrittTimeout = 3000;
        k.lAktionUndKommunikationStatus = KT_IST_KONFIGURIERT;
        SubSetzen(k, 1);
        return;
    }
    // A heartbeat in another state costs one start attempt. The 10th such heartbeat ends in the
    // SDO error instead of another start.
    k.cHeartbeatEmpfangen = 0;
    ++k.cStartWiederholungen;
    Nach(k, k.cStartWiederholungen < 10 ? KT_SET_START_NODE : KT_SDO_FEHLER_ERKANNT);
}

// The drive's state bits of 0x2000:1: homed, power stage enabled, enable
// possible.
void AntriebsstatusSetzen(AchsData& a, uint32_t wert) {
    const uint8_t b = static_cast<uint8_t>(wert & 0xFF);
    // The bits are kept in place rather than shifted, so the enable flags hold 2 and 4 when set;
    // callers only test them for nonzero.
    a.bKVLAntriebReferenziert = b & 1;
    a.bKVLEndstufeFreigegeben = b & 2;
    a.bKVLReglerfreigabeMoeglich = b & 4;
}

void Konfiguriert(tMCSD& k, AchsData& a) {
    const int32_t s = Sub(k);
    switch (s) {
        case 0:
            if (a.bKVLNeueIstPosition.load() != 0 || TimerAbgelaufen(k)) SubSetzen(k, 2);
            return;
        case 1:
            if (a.sKVLStatus.load() != 0 || TimerAbgelaufen(k)) SubSetzen(k, 2);
            return;
        case 2: {
            const uint32_t achse = k.lKnotenIndex;
            if (achse < static_cast<uint32_t>(ANZAHL_KNOTEN))
                Speichere(Systemkonfiguration.CanKnotenEintrag[achse].lSeriennummerAntrieb, k.lSeriennummer);
            // RPDO 1 with controlword 6 and homing mode. A nonzero return means it was not sent,
            // so it is tried again next call.
            if (kinoTARS2_SendeRPDO1(a, 6, MODUS_HOMING) != 0) return;
            k.lSchrittTimeout = 5000;
            SubSetzen(k, 3);
            return;
        }
        case 3:
            // Waits for the drive to display homing mode, then switches it to profile position.
            // Both waits also end when their timer runs out.
            if (a.bKVLModesOfOperation.load() == MODUS_HOMING || TimerAbgelaufen(k)) SubSetzen(k, 4);
            return;
        case 4:
            if (kinoTARS2_SendeRPDO1(a, 6, MODUS_PP) != 0) return;
            k.lSchrittTimeout = 10000;
            SubSetzen(k, 5);
            return;
        case 5:
            // PP mode displayed and status "ready to switch on" (0x21 under mask 0x6F), or the
            // timer ran out. After a parameter transfer there is an extra 5000-call pause.
            if ((a.bKVLModesOfOperation.load() == MODUS_PP && (a.sKVLStatus.load() & 0x6F) == 0x21) ||
                TimerAbgelaufen(k)) {
                if (a.bKVLNachParameterUebertragung.load() != 0) {
                    a.bKVLNachParameterUebertragung = 0;
                    k.lSchrittTimeout = 5000;
                    SubSetzen(k, 6);
                } else {
                    SubSetzen(k, 7);
                }
            }
            return;
        case 6:
            if (TimerAbgelaufen(k)) SubSetzen(k, 7);
            return;
        case 7:
            // Sub-steps 7 to 12 repeat the encoder reads of the identification, so a changed
            // encoder option takes effect at every configuration.
            if (Schreiben(k, COMMOBJ_AUSWAHL, 0, COMMOBJ_GEBER_OPTION, 4)) SubSetzen(k, 8);
            return;
        case 10:
            if (Schreiben(k, COMMOBJ_AUSWAHL, 0, COMMOBJ_GEBER_TYP, 4)) SubSetzen(k, 11);
            return;
        case 13:
            if (Lesen(k, 0x2000, 1)) SubSetzen(k, 14);
            return;
        case 8:
        case 9:
        case 11:
        case 12:
        case 14:
            break;
        default:
            SubSetzen(k, 0);
            return;
    }
    const int r = CanSdoWarten(k);
    if (r == SDO_WARTEN) return;
    // A failed SDO in the encoder reads goes back to the mode switch, sub-step 3 after an abort
    // and 4 after a time-out. Only the drive-status read at 14 ends the configuration with an
    // error.
    if (r != SDO_ERFOLG) {
        if (s == 14) {
            Nach(k, r == SDO_ABBRUCH ? KT_SDO_FEHLER_ERKANNT : KT_SDO_TIMEOUT_ERKANNT);
        } else {
            SubSetzen(k, r == SDO_ABBRUCH ? 3 : 4);
        }
        return;
    }
    const uint32_t w = Antwort(k);
    switch (s) {
        case 8:
        case 11:
            if (Lesen(k, COMMOBJ_LESEN, 0)) SubSetzen(k, s + 1);
            return;
        case 9:
            if ((w & 2) != 0) {
                SubSetzen(k, 10);
            } else {
                GeberLoeschen(a);
                SubSetzen(k, 13);
            }
            return;
        case 12:
            kinoTARS2_GeberKlasseSetzen(a, w);
            SubSetzen(k, 13);
            return;
        default:  // 14
            AntriebsstatusSetzen(a, w);
            // Saving KT_IST_INITIALISIERT makes it the state that later returns to the saved state
            // resume from.
            k.lAktionUndKommunikationStatusGespeichert = KT_IST_INITIALISIERT;
            Nach(k, KT_IST_INITIALISIERT);
            a.bKVLNeueAchsparameter = 1;
            a.lStatus = ANTW_INITIALISIERT;
            a.lTimeAchseIstInitialisiert = ZyklusZaehler.lZyklusTick.load();
            return;
    }
}

}  // namespace kinotars2
