// Configuration lists of the CAN I/O bus couplers: the SDO downloads that give
// every coupler the process-data layout the master relies on (digital inputs
// on TPDO1..4, digital outputs on RPDO1..4, analogue channels and special
// terminals on the PDOs of node id + 48) and its heartbeat.
//
// Each builder writes its entries into the node record's own list area and
// leaves the record's job list pointing at them; the I/O module machine sends
// them one by one. Counts beyond what the PDOs can carry are clamped.
#include <algorithm>
#include <cstdint>

#include "can/classification.h"
#include "can/node_record.h"
#include "can/sdo.h"
#include "devices/devices.h"

namespace {

constexpr uint32_t PDO_AUS = 0x80000000u;
constexpr uint32_t HEARTBEAT_KONSUMENT = 0x007E07D0u;  // watches node 126 (the controller), 2000 ms

// Appends entries to a node record's list area.
class ListenBauer {
public:
    explicit ListenBauer(tMCSD& knoten) : k_(knoten), id_(knoten.wKnotenId) {}
    ~ListenBauer() { CanSdoListeSetzen(k_, k_.atSDOListe, anzahl_); }

    uint32_t Id() const { return id_; }

    void Eintrag(uint16_t index, uint8_t sub, uint32_t wert, uint8_t laenge) {
        // The area holds far more than the longest list; never write past it.
        if (anzahl_ >= SDO_LISTE_MAX) return;
        k_.atSDOListe[anzahl_++] = SdoListenEintrag(index, sub, wert, laenge);
    }

    // Communication object c (0x1400.. / 0x1800..) switched off.
    void Aus(uint16_t kommunikation) { Eintrag(kommunikation, 1, PDO_AUS, 4); }
    // Mapping object m (0x1600.. / 0x1A00..) cleared.
    void Leeren(uint16_t abbildung) { Eintrag(abbildung, 0, 0, 1); }
    // Mapping entries 1..anzahl: object index, sub-index ersterSub + j - 1.
    void Abbilden(uint16_t abbildung, uint16_t objekt, int ersterSub, int anzahl, uint8_t bits) {
        for (int j = 1; j <= anzahl; ++j) {
            const uint32_t sub = static_cast<uint32_t>(ersterSub + j - 1);
            Eintrag(abbildung, static_cast<uint8_t>(j), static_cast<uint32_t>(objekt) << 16 | sub << 8 | bits, 4);
        }
        Eintrag(abbildung, 0, static_cast<uint32_t>(anzahl), 1);
    }
    void An(uint16_t kommunikation, uint32_t cobId) { Eintrag(kommunikation, 1, cobId, 4); }

    void HeartbeatAnhang(uint16_t produzentMs) {
        Eintrag(0x1016, 1, HEARTBEAT_KONSUMENT, 4);
        Eintrag(0x1017, 0, produzentMs, 2);
    }

    void RxLaenge(int rpdo, int laenge) { k_.cRpdoLaenge[rpdo] = static_cast<uint8_t>(laenge); }

private:
    tMCSD& k_;
    uint32_t id_;
    int32_t anzahl_ = 0;
};

constexpr uint16_t TPDO_KOMM(int g) { return static_cast<uint16_t>(0x1800 + g - 1); }
constexpr uint16_t TPDO_ABB(int g) { return static_cast<uint16_t>(0x1A00 + g - 1); }
constexpr uint16_t RPDO_KOMM(int g) { return static_cast<uint16_t>(0x1400 + g - 1); }
constexpr uint16_t RPDO_ABB(int g) { return static_cast<uint16_t>(0x1600 + g - 1); }

// Blocks of PDO group g (1..4) out of `bloecke`, 0 when the group is absent.
int GruppenBloecke(int bloecke, int g, int proPdo) { return std::clamp(bloecke - proPdo * (g - 1), 0, proPdo); }

// Digital input group g on TPDOg; with einzeln its own off/clear entries first.
void DigitalEingangsGruppe(ListenBauer& l, const tMCSD& k, int g, bool einzeln) {
    const int n = GruppenBloecke(k.wAnzahlDigitalEinBloecke, g, 8);
    if (n == 0) return;
    if (einzeln) {
        l.Aus(TPDO_KOMM(g));
        l.Leeren(TPDO_ABB(g));
    }
    l.Abbilden(TPDO_ABB(g), 0x6000, 8 * (g - 1) + 1, n, 8);
    l.An(TPDO_KOMM(g), 0x80u + 0x100u * static_cast<uint32_t>(g) + l.Id());
}

// Digital output group g on RPDOg, with its RPDO length.
void DigitalAusgangsGruppe(ListenBauer& l, const tMCSD& k, int g, bool einzeln) {
    const int n = GruppenBloecke(k.wAnzahlDigitalAusBloecke, g, 8);
    l.RxLaenge(g - 1, n);
    if (n == 0) return;
    if (einzeln) {
        l.Aus(RPDO_KOMM(g));
        l.Leeren(RPDO_ABB(g));
    }
    l.Abbilden(RPDO_ABB(g), 0x6200, 8 * (g - 1) + 1, n, 8);
    l.An(RPDO_KOMM(g), 0x100u + 0x100u * static_cast<uint32_t>(g) + l.Id());
}

void AnalogEingangsGruppe(ListenBauer& l, const tMCSD& k, bool einzeln) {
    const int n = std::min<int>(k.wAnzahlAdWandler, 4);
    if (n == 0) return;
    if (einzeln) {
        l.Aus(TPDO_KOMM(5));
        l.Leeren(TPDO_ABB(5));
    }
    l.Abbilden(TPDO_ABB(5), 0x6401, 1, n, 16);
    l.An(TPDO_KOMM(5), 0x1B0u + l.Id());
    l.Eintrag(0x1804, 2, 0, 1);  // transmission type: acyclic synchronous
    l.Eintrag(0x6423, 0, 1, 1);  // analogue input global interrupt enable
}

void AnalogAusgangsGruppe(ListenBauer& l, const tMCSD& k, bool einzeln) {
    const int n = std::min<int>(k.wAnzahlDaWandler, 4);
    if (n == 0) return;
    if (einzeln) {
        l.Aus(RPDO_KOMM(5));
        l.Leeren(RPDO_ABB(5));
    }
    l.Abbilden(RPDO_ABB(5), 0x6411, 1, n, 16);
    l.An(RPDO_KOMM(5), 0x230u + l.Id());
}

// The special terminals 1 and 2 on PDOs 6 and 7 of one direction, both
// switched off and cleared first: mapping object `objekt` sub t (48 bits),
// COB-ID cobId + 0x100 * (t - 1) + node id.
void SonderklemmenGruppe(ListenBauer& l, const tMCSD& k, uint16_t (*komm)(int), uint16_t (*abb)(int),
                         uint16_t objekt, uint32_t cobId) {
    const int sonder = std::min<int>(k.wAnzahlSonderklemmen, 2);
    for (int g = 6; g <= 7; ++g) l.Aus(komm(g));
    for (int g = 6; g <= 7; ++g) l.Leeren(abb(g));
    for (int t = 1; t <= sonder; ++t) {
        const int g = 5 + t;
        l.Abbilden(abb(g), objekt, t, 1, 48);
        l.An(komm(g), cobId + 0x100u * static_cast<uint32_t>(t - 1) + l.Id());
    }
}

// The four digital families of the all-off-first lists.
void DigitaleFamilienAllesAus(ListenBauer& l, const tMCSD& k) {
    for (int g = 1; g <= 4; ++g) l.Aus(TPDO_KOMM(g));
    for (int g = 1; g <= 4; ++g) l.Leeren(TPDO_ABB(g));
    for (int g = 1; g <= 4; ++g) DigitalEingangsGruppe(l, k, g, false);
    for (int g = 1; g <= 4; ++g) l.Aus(RPDO_KOMM(g));
    for (int g = 1; g <= 4; ++g) l.Leeren(RPDO_ABB(g));
    for (int g = 1; g <= 4; ++g) DigitalAusgangsGruppe(l, k, g, false);
}

// Per-PDO lists of types 2, 3 and 13: the digital, analogue input and
// analogue output groups; type 13 gives TPDO1/2 asynchronous transmission.
void EinzelGruppen(ListenBauer& l, const tMCSD& k, bool typ13) {
    for (int g = 1; g <= 4; ++g) {
        DigitalEingangsGruppe(l, k, g, true);
        if (typ13 && g <= 2 && GruppenBloecke(k.wAnzahlDigitalEinBloecke, g, 8) > 0) {
            l.Eintrag(TPDO_KOMM(g), 2, 255, 1);  // asynchronous
            l.Eintrag(TPDO_KOMM(g), 3, 0, 2);    // inhibit time
            l.Eintrag(TPDO_KOMM(g), 5, 0, 2);    // event timer
        }
    }
    for (int g = 1; g <= 4; ++g) DigitalAusgangsGruppe(l, k, g, true);
    AnalogEingangsGruppe(l, k, true);
    AnalogAusgangsGruppe(l, k, true);
}

}  // namespace

int CANIO_LadePdoMappingListe(tMCSD& k) {
    ListenBauer l(k);
    DigitaleFamilienAllesAus(l, k);
    l.Aus(TPDO_KOMM(5));
    l.Leeren(TPDO_ABB(5));
    AnalogEingangsGruppe(l, k, false);
    l.Aus(RPDO_KOMM(5));
    l.Leeren(RPDO_ABB(5));
    AnalogAusgangsGruppe(l, k, false);

    // Special terminals: TPDO6/7 and RPDO6/7 carry one 6-byte terminal each.
    SonderklemmenGruppe(l, k, TPDO_KOMM, TPDO_ABB, 0x2C00, 0x2B0u);
    SonderklemmenGruppe(l, k, RPDO_KOMM, RPDO_ABB, 0x2D00, 0x330u);
    l.HeartbeatAnhang(401);
    return 0;
}

int CANIO_LadePdoMappingListeTyp11(tMCSD& k) {
    ListenBauer l(k);
    DigitaleFamilienAllesAus(l, k);
    l.Aus(TPDO_KOMM(5));
    l.Leeren(TPDO_ABB(5));
    l.Aus(RPDO_KOMM(5));
    l.Leeren(RPDO_ABB(5));
    l.HeartbeatAnhang(403);
    return 0;
}

int CANIO_LadePdoMappingListeTyp9(tMCSD& k) {
    // The node keeps its own mapping and is watched by node guarding.
    ListenBauer l(k);
    l.Eintrag(0x100D, 0, 5, 1);    // life time factor
    l.Eintrag(0x100C, 0, 500, 2);  // guard time in ms
    l.Eintrag(0x1801, 2, 0, 1);    // TPDO2 transmission type
    return 0;
}

int CANIO_LadePdoMappingListeTyp3(tMCSD& k) {
    ListenBauer l(k);
    EinzelGruppen(l, k, false);
    l.HeartbeatAnhang(412);
    return 0;
}

int CANIO_LadePdoMappingListeTyp2(tMCSD& k) {
    ListenBauer l(k);
    EinzelGruppen(l, k, false);
    return 0;
}

int CANIO_LadePdoMappingListeTyp13(tMCSD& k) {
    ListenBauer l(k);
    EinzelGruppen(l, k, true);
    l.Eintrag(0x1005, 0, 0x0000007Du, 4);  // the node's SYNC COB-ID
    l.HeartbeatAnhang(412);
    return 0;
}

int CANIO_LadePdoMappingListeSonstige(tMCSD& k) {
    ListenBauer l(k);
    for (int g = 1; g <= 2; ++g) DigitalEingangsGruppe(l, k, g, true);

    // 16-bit inputs on TPDO3 and TPDO4.
    const int m = k.wAnzahl16BitEinBloecke;
    if (m >= 1) {
        l.Aus(TPDO_KOMM(3));
        l.Leeren(TPDO_ABB(3));
        l.Abbilden(TPDO_ABB(3), 0x6100, 1, std::min(m, 4), 16);
        l.An(TPDO_KOMM(3), 0x380u + l.Id());
    }
    if (m >= 5) {
        l.Aus(TPDO_KOMM(4));
        l.Leeren(TPDO_ABB(4));
        l.Abbilden(TPDO_ABB(4), 0x6100, 5, std::min(m - 4, 4), 16);
        l.An(TPDO_KOMM(4), 0x480u + l.Id());
    }
    // A free TPDO4 carries the analogue inputs, on the analogue COB-ID.
    const int a = k.wAnzahlAdWandler;
    if (m <= 4 && a >= 1) {
        l.Aus(TPDO_KOMM(4));
        l.Leeren(TPDO_ABB(4));
        l.Abbilden(TPDO_ABB(4), 0x6401, 1, std::min(a, 4), 16);
        l.An(TPDO_KOMM(4), 0x1B0u + l.Id());
        l.Eintrag(0x1803, 2, 1, 1);  // synchronous, every SYNC
        l.Eintrag(0x6423, 0, 1, 1);
        l.Eintrag(0x6421, 1, 4, 1);  // interrupt trigger: change by more than the delta
        l.Eintrag(0x6421, 2, 4, 1);
        l.Eintrag(0x6426, 1, 1, 4);  // delta
        l.Eintrag(0x6426, 2, 1, 4);
    }

    for (int g = 1; g <= 2; ++g) DigitalAusgangsGruppe(l, k, g, true);

    // 16-bit outputs on RPDO3 and RPDO4.
    const int p = k.wAnzahl16BitAusBloecke;
    l.RxLaenge(2, 0);
    l.RxLaenge(3, 0);
    if (p >= 1) {
        const int n = std::min(p, 4);
        l.Aus(RPDO_KOMM(3));
        l.Leeren(RPDO_ABB(3));
        l.Abbilden(RPDO_ABB(3), 0x6300, 1, n, 16);
        l.An(RPDO_KOMM(3), 0x400u + l.Id());
        l.RxLaenge(2, 2 * n);
    }
    if (p >= 5) {
        const int n = std::min(p - 4, 4);
        l.Aus(RPDO_KOMM(4));
        l.Leeren(RPDO_ABB(4));
        l.Abbilden(RPDO_ABB(4), 0x6300, 5, n, 16);
        l.An(RPDO_KOMM(4), 0x500u + l.Id());
        l.RxLaenge(3, 2 * n);
    }
    AnalogAusgangsGruppe(l, k, true);
    l.HeartbeatAnhang(410);
    return 0;
}

int CANIO_LadeAnalogEingangListe(tMCSD& k) {
    ListenBauer l(k);
    const int a = k.wAnzahlAdWandler;
    l.Eintrag(0x1801, 2, 1, 1);
    // A count above 4 configures no channel.
    if (a >= 1 && a <= 4) {
        for (int s = a; s >= 1; --s) {
            l.Eintrag(0x6421, static_cast<uint8_t>(s), 4, 1);
            l.Eintrag(0x6426, static_cast<uint8_t>(s), 1, 2);
        }
    }
    return 0;
}

int CANIO_LadeAnalogAusgangListe(tMCSD& k) {
    ListenBauer l(k);
    const int b = k.wAnzahlDaWandler;
    if (b >= 1 && b <= 4) {
        for (int s = b; s >= 1; --s) l.Eintrag(0x4411, static_cast<uint8_t>(s), 32, 1);
    }
    return 0;
}

int CANIO_LadeKonfigurationsListe(tMCSD& k) {
    switch (k.lType.load()) {
        case IO_TYP_BK5120:
        case IO_TYP_BK5150:
        case IO_TYP_IL2301:
            return CANIO_LadePdoMappingListe(k);
        case IO_TYP_MURR_MBM_C:
            return CANIO_LadePdoMappingListeTyp2(k);
        case IO_TYP_FESTO_CPV:
            return CANIO_LadePdoMappingListeTyp3(k);
        case IO_TYP_IP1001:
            return CANIO_LadePdoMappingListeTyp9(k);
        case IO_TYP_LC5100:
            return CANIO_LadePdoMappingListeTyp11(k);
        case IO_TYP_CTEU:
            return CANIO_LadePdoMappingListeTyp13(k);
        default:
            return CANIO_LadePdoMappingListeSonstige(k);
    }
}
