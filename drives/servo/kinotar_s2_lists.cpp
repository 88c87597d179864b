// kinoTAR S2 module: the SDO lists of the bus configuration (PDO mapping,
// PDO locks) and of the motion parameters (ramps, axis parameters, homing).
#include "drives/servo/kinotar_s2.h"

#include <cmath>
#include <cstring>

#include "axes/axis_record.h"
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
#include "axes/axis_services.h"
#include "drives/cia402/frame.h"
#include "drives/servo/kinotar_s2_parameter.h"
#include "drives/servo/kinotar_s2_units.h"
#include "drives/servo/modules.h"
#include "platform/shared.h"

// The arguments come as index, sub, size, value, but the initialiser puts the value before the
// size; the trailing fields are left zero or empty.
#define KT_E(index, sub, groesse, wert) {index, sub, 0, wert, groesse, 0, {}}
// Each mapping block first writes its entry count (sub 0) as 0, then the mapped entries, then the
// real count. This is the order CANopen requires for changing a PDO mapping.
#define KT_TPDO1                                                                                           \
    KT_E(0x1A00, 0, 1, 0), KT_E(0x1A00, 1, 4, 0x60410010), KT_E(0x1A00, 2, 4, 0x60FD0020),                 \
        KT_E(0x1A00, 3, 4, 0x60610008), KT_E(0x1A00, 4, 4, 0x10010008), KT_E(0x1A00, 0, 1, 4),             \
        KT_E(0x1800, 2, 1, 0xFF), KT_E(0x1800, 3, 2, 0), KT_E(0x2014, 1, 4, 0xFFFFFFFF),                   \
        KT_E(0x2014, 2, 4, 0xFFFFFFFF)
#define KT_TPDO2                                                                                           \
    KT_E(0x1A01, 0, 1, 0), KT_E(0x1A01, 1, 4, 0x60640020), KT_E(0x1A01, 2, 4, 0x20000120),                 \
        KT_E(0x1A01, 0, 1, 2), KT_E(0x1801, 2, 1, 1), KT_E(0x1801, 3, 2, 0), KT_E(0x2015, 1, 4, 0xFFFFFFFF), \
        KT_E(0x2015, 2, 4, 0xFFFFFFFF)
// The old variant maps one object; the new variant maps two and writes 0x14 instead of 0 to sub 3
// of 0x1802.
#define KT_TPDO3_ALT                                                                                       \
    KT_E(0x1A02, 0, 1, 0), KT_E(0x1A02, 1, 4, 0x200F0010), KT_E(0x1A02, 0, 1, 1), KT_E(0x1802, 2, 1, 0xFF), \
        KT_E(0x1802, 3, 2, 0), KT_E(0x2016, 1, 4, 0xFFFFFFFF), KT_E(0x2016, 2, 4, 0xFFFFFFFF)
#define KT_TPDO3_NEU                                                                                       \
    KT_E(0x1A02, 0, 1, 0), KT_E(0x1A02, 1, 4, 0x200F0010), KT_E(0x1A02, 2, 4, 0x26020120),                 \
        KT_E(0x1A02, 0, 1, 2), KT_E(0x1802, 2, 1, 0xFF), KT_E(0x1802, 3, 2, 0x14),                         \
        KT_E(0x2016, 1, 4, 0xFFFFFFFF), KT_E(0x2016, 2, 4, 0xFFFFFFFF)
#define KT_RPDO1                                                                                           \
    KT_E(0x1600, 0, 1, 0), KT_E(0x1600, 1, 4, 0x607A0020), KT_E(0x1600, 2, 4, 0x60400010),                 \
        KT_E(0x1600, 3, 4, 0x60600008), KT_E(0x1600, 0, 1, 3)
#define KT_BLOCK6_KURZ \
    KT_E(0x6040, 0, 2, 6), KT_E(0x1017, 0, 2, 500), KT_E(0x6510, 0x10, 2, 2), KT_E(0x6510, 0xF0, 2, 0x15)
#define KT_GRENZEN KT_E(0x607D, 1, 4, 0x80000000), KT_E(0x607D, 2, 4, 0x7FFFFFFF)
#define KT_TPDO4_ABBILDUNG                                                                                 \
    KT_E(0x1A03, 0, 1, 0), KT_E(0x1A03, 1, 4, 0x60640020), KT_E(0x1A03, 2, 4, 0x24000110),                 \
        KT_E(0x1A03, 3, 4, 0x60770010), KT_E(0x1A03, 0, 1, 3)

// Each short list has 41 initialisers (10 + 8 + 7 + 5 + 5 + 4 + 2). This one switches the fourth
// TPDO mapping off (count 0) and ends with the two 0x607D limits.
const tSDOListenEintrag kinoTARS2_PdoMapping1[KINOTARS2_ANZAHL_MAPPING_KURZ] = {
    KT_TPDO1, KT_TPDO2, KT_TPDO3_ALT,
    KT_E(0x1A03, 0, 1, 0), KT_E(0x1803, 2, 1, 0xFF), KT_E(0x1803, 3, 2, 0), KT_E(0x2017, 1, 4, 0xFFFFFFFF),
    KT_E(0x2017, 2, 4, 0xFFFFFFFF), KT_RPDO1, KT_BLOCK6_KURZ, KT_GRENZEN,
};
// Uses the new third TPDO, writes count 0 to 0x1A03 twice, and writes 8 to sub 3 of 0x1803. Unlike
// the other three lists, it does not end with the 0x607D limits.
const tSDOListenEintrag kinoTARS2_PdoMapping2[KINOTARS2_ANZAHL_MAPPING_KURZ] = {
    KT_TPDO1, KT_TPDO2, KT_TPDO3_NEU,
    KT_E(0x1A03, 0, 1, 0), KT_E(0x1A03, 0, 1, 0), KT_E(0x1803, 2, 1, 0xFF), KT_E(0x1803, 3, 2, 8),
    KT_E(0x2017, 1, 4, 0xFFFFFFFF), KT_E(0x2017, 2, 4, 0xFFFFFFFF), KT_RPDO1, KT_BLOCK6_KURZ,
};
// The long lists have 46 initialisers and also map the fourth TPDO. The two long lists differ only
// in sub 2 and sub 3 of 0x1803: 0xFF and 8 here, 1 and 0 in list 4.
const tSDOListenEintrag kinoTARS2_PdoMapping3[KINOTARS2_ANZAHL_MAPPING_LANG] = {
    KT_TPDO1, KT_TPDO2, KT_TPDO3_NEU, KT_TPDO4_ABBILDUNG,
    KT_E(0x1803, 2, 1, 0xFF), KT_E(0x1803, 3, 2, 8), KT_E(0x2017, 1, 4, 0xFFFFFFFF),
    KT_E(0x2017, 2, 4, 0xFFFFFFFF), KT_RPDO1, KT_BLOCK6_KURZ, KT_GRENZEN,
};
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

namespace {

// Points the sending cursor at the node's own atSDOListe, so a list built there by the caller is
// sent from its first entry at sub-step 0.
void ListeStarten(tMCSD& k, int32_t anzahl) {
    k.pSDOListe = k.atSDOListe;
    k.lSDOListenAnzahl = anzahl;
    k.lSDOListenPosition = 0;
    k.lSDOSubStep = 0;
}

}  // namespace

// Builds eight entries in the node's own list, each a 4-byte write of 0 to sub 1 of the four
// transmit and four receive PDO parameter objects.
int kinoTARS2_SperrePdos(tMCSD& k) {
    constexpr uint16_t PDOS[] = {0x1800, 0x1801, 0x1802, 0x1803, 0x1400, 0x1401, 0x1402, 0x1403};
    int i = 0;
    for (uint16_t index : PDOS) k.atSDOListe[i++] = SdoListenEintrag(index, 1, 0, 4);
    ListeStarten(k, i);
    return 0;
}

// A node whose product is not a successor gets mapping list 1 (short). A successor without cyclic
// analog input gets list 2 (short). A successor with cyclic analog input gets list 3 (long) when
// Speichermedium is 2, otherwise list 4 (long). The cursor points straight at the constant table
// rather than copying it into atSDOListe.
int kinoTARS2_LadePdoMapping(tMCSD& k) {
    const tSDOListenEintrag* liste = kinoTARS2_PdoMapping1;
    int32_t anzahl = KINOTARS2_ANZAHL_MAPPING_KURZ;
    if (kinoTARS2_IstNachfolgeProdukt(k.lProductcode)) {
        const uint32_t achse = k.lKnotenIndex;
        // A node index beyond the axis records counts as having no cyclic analog input, so atA is
        // never read out of range.
        const bool tpdo4 = achse < static_cast<uint32_t>(ANZAHL_ACHS_RECORDS) && atA[achse].bAnalogEingangZyklisch != 0;
        if (!tpdo4) {
            liste = kinoTARS2_PdoMapping2;
        } else {
            liste = Speichermedium.load() == 2 ? kinoTARS2_PdoMapping3 : kinoTARS2_PdoMapping4;
            anzahl = KINOTARS2_ANZAHL_MAPPING_LANG;
        }
    }
    k.pSDOListe = liste;
    k.lSDOListenAnzahl = anzahl;
    k.lSDOListenPosition = 0;
    k.lSDOSubStep = 0;
    return 0;
}

// Each of the five PDOs gets two writes: first with the top two bits set, then with bit 30 only,
// so the identifier changes while bit 31 is set. For example, node 5 and 0x1800 give 0xC0000185
// and then 0x40000185, ten entries in all.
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

// ---- motion parameter lists ---------------------------------------------------------------

namespace {

// Converts through double and SaettigeZuInt32. The unsigned casts at the call sites then keep the
// two's-complement bit pattern of negative results.
int32_t AlsInt(float f) { return SaettigeZuInt32(static_cast<double>(f)); }

// Writes entry `i` and moves `i` on, so the caller's final `i` is the count that it passes to
// ListeStarten.
void Eintrag(tMCSD& k, int& i, uint16_t index, uint8_t sub, uint32_t wert, uint8_t groesse) {
    k.atSDOListe[i++] = SdoListenEintrag(index, sub, wert, groesse);
}

bool AutomatikBetrieb() {
    const uint32_t b = Betriebsart.load();
    // Operating modes 10 to 13 and 15 to 19 count as automatic; 14 and every other mode do not.
    return (b >= 10 && b <= 13) || (b >= 15 && b <= 19);
}

}  // namespace

// In scaled mode the float speeds are converted, otherwise the integer KVL speeds are used. Any
// `nummer` other than 1 selects speed 2.
int32_t kinoTARS2_ReferenzGeschwindigkeit(const AchsData& a, int nummer) {
    if (a.bSkalierungAusWahl.load() != 0)
        return AlsInt(nummer == 1 ? a.fReferenzfahrtGeschwindigkeit1.load() : a.fReferenzfahrtGeschwindigkeit2.load());
    return nummer == 1 ? a.lKVLReferenzGeschwindigkeit1.load() : a.lKVLReferenzGeschwindigkeit2.load();
}

int kinoTARS2_LadeBeschleunigungen(tMCSD& k, AchsData& a) {
    int i = 0;
    // Three entries. In scaled mode the acceleration and the deceleration both take
    // fBeschleunigung; the quick-stop deceleration stays an integer value in either mode.
    if (a.bSkalierungAusWahl.load() != 0) {
        const uint32_t rampe = static_cast<uint32_t>(AlsInt(a.fBeschleunigung.load()));
        Eintrag(k, i, 0x6083, 0, rampe, 4);
        Eintrag(k, i, 0x6084, 0, rampe, 4);
        Eintrag(k, i, 0x6085, 0, static_cast<uint32_t>(a.lQuickStopVerzoegerung.load()), 4);
    } else {
        Eintrag(k, i, 0x6083, 0, static_cast<uint32_t>(a.lKVLBeschleunigung.load()), 4);
        Eintrag(k, i, 0x6084, 0, static_cast<uint32_t>(a.lKVLVerzoegerung.load()), 4);
        Eintrag(k, i, 0x6085, 0, static_cast<uint32_t>(a.lKVLNotVerzoegerung.load()), 4);
    }
    ListeStarten(k, i);
    return 0;
}

int kinoTARS2_LadeAchsParameter(tMCSD& k, AchsData& a) {
    // Builds 23 entries. Without scaling, the factors default to 0x10000, 0x3C000 and 16000000
    // over the encoder increments per revolution; with scaling, each float is converted. The order
    // of the subs differs between 0x6093 (sub 2 first) and 0x6094 (sub 1 first), and the drive
    // receives them in that order.
    const bool flt = a.bSkalierungAusWahl.load() != 0;
    const uint32_t geber = static_cast<uint32_t>(a.lInkrementeProUmdrehung.load());
    auto f = [](const std::atomic<float>& w) { return static_cast<uint32_t>(AlsInt(w.load())); };
    int i = 0;
    Eintrag(k, i, 0x6093, 2, flt ? f(a.fPositionsFaktorNenner) : geber, 4);
    Eintrag(k, i, 0x6093, 1, flt ? f(a.fPositionsFaktorZaehler) : 0x10000, 4);
    Eintrag(k, i, 0x6094, 1, flt ? f(a.fGeschwindigkeitsFaktorZaehler) : 0x3C000, 4);
    Eintrag(k, i, 0x6094, 2, flt ? f(a.fGeschwindigkeitsFaktorNenner) : geber, 4);
    Eintrag(k, i, 0x6097, 1, flt ? f(a.fBeschleunigungsFaktorZaehler) : 16000000, 4);
    Eintrag(k, i, 0x6097, 2, flt ? f(a.fBeschleunigungsFaktorNenner) : geber, 4);
    Eintrag(k, i, 0x6083, 0, flt ? f(a.fBeschleunigungParameter) : static_cast<uint32_t>(a.lKVLBeschleunigung.load()), 4);
    Eintrag(k, i, 0x6084, 0, flt ? f(a.fBeschleunigungParameter) : static_cast<uint32_t>(a.lKVLVerzoegerung.load()), 4);
    Eintrag(k, i, 0x6085, 0,
            static_cast<uint32_t>(flt ? a.lQuickStopVerzoegerung.load() : a.lKVLNotVerzoegerung.load()), 4);
    // The polarity byte is 0xC0 when the direction is reversed, otherwise 0, written as 1 byte.
    Eintrag(k, i, 0x607E, 0, a.bDrehrichtungUmkehr.load() != 0 ? 0xC0 : 0, 1);
    Eintrag(k, i, 0x6510, 0x11, a.bEndschalterPolaritaet.load() != 0 ? 1 : 0, 2);
    Eintrag(k, i, 0x6510, 0x12, a.cEndschalterOption.load() != 0 ? 1 : 0, 2);
    Eintrag(k, i, 0x6086, 0, a.bProfilTyp.load() != 0 ? 2 : 0, 2);
    Eintrag(k, i, 0x202F, 7, 0, 2);
    // Building this list also clears the axis flag for targets relative to the synchronous
    // position.
    a.bKVLZielRelativZurSynchronlage = 0;
    Eintrag(k, i, 0x6081, 0, flt ? f(a.fGeschwindigkeit) : static_cast<uint32_t>(a.lKVLAktuellFrequenz.load()), 4);
    Eintrag(k, i, 0x2415, 1, 4, 1);
    Eintrag(k, i, 0x2415, 2, a.lStromwertAchsparameter.load(), 4);
    Eintrag(k, i, 0x607D, 1, 0x80000000u, 4);
    Eintrag(k, i, 0x607D, 2, 0x7FFFFFFFu, 4);
    Eintrag(k, i, 0x607B, 1, static_cast<uint32_t>(a.lPositionsBereichMin.load()), 4);
    Eintrag(k, i, 0x607B, 2, static_cast<uint32_t>(a.lPositionsBereichMax.load()), 4);
    // The operating-mode code is chosen from the machine mode at the moment the list is built, not
    // when it is sent.
    Eintrag(k, i, 0x6510, 0x20, AutomatikBetrieb() ? a.lBetriebsartCodeAutomatik.load() : a.lBetriebsartCodeSonst.load(), 2);
    Eintrag(k, i, 0x60FE, 2, a.lDigitalAusgangMaske.load(), 4);
    ListeStarten(k, i);
    return 0;
}

int kinoTARS2_LadeReferenzfahrtParameter(tMCSD& k, AchsData& a) {
    // The reference point in drive units is fReferenzpunkt × fSkalierung, kept in lReferenzpunkt
    // for later use.
    const int32_t ref = SaettigeZuInt32(static_cast<double>(a.fReferenzpunkt.load()) * a.fSkalierung.load());
    a.lReferenzpunkt = ref;
    int i = 0;
    Eintrag(k, i, 0x6098, 0, static_cast<uint32_t>(a.lReferenzfahrtMethode.load()), 1);
    // The offset sent is lReferenzOffset minus that point, in unsigned arithmetic. For example,
    // offset 1000 with point 2.5 × 100 = 250 sends 750; a negative difference wraps to its
    // two's-complement pattern.
    Eintrag(k, i, 0x607C, 0, static_cast<uint32_t>(a.lReferenzOffset.load()) - static_cast<uint32_t>(ref), 4);
    Eintrag(k, i, 0x6099, 1, static_cast<uint32_t>(kinoTARS2_ReferenzGeschwindigkeit(a, 1)), 4);
    Eintrag(k, i, 0x6099, 2, static_cast<uint32_t>(kinoTARS2_ReferenzGeschwindigkeit(a, 2)), 4);
    Eintrag(k, i, 0x609A, 0, static_cast<uint32_t>(a.lKVLBeschleunigung.load()), 4);
    Eintrag(k, i, 0x2045, 0, 0, 2);
    ListeStarten(k, i);
    return 0;
}

// Two entries: homing method 35 and the negated reference point as the offset. For example, a
// point of 250 sends 0u − 250 = 0xFFFFFF06, which is −250.
int kinoTARS2_LadeReferenzpunktSetzen(tMCSD& k, AchsData& a) {
    const int32_t ref = SaettigeZuInt32(static_cast<double>(a.fReferenzpunkt.load()) * a.fSkalierung.load());
    a.lReferenzpunkt = ref;
    int i = 0;
    Eintrag(k, i, 0x6098, 0, 35, 1);
    Eintrag(k, i, 0x607C, 0, 0u - static_cast<uint32_t>(ref), 4);
    ListeStarten(k, i);
    return 0;
}
