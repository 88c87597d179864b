// Simulated LinMot E1100 / B1100 linear-motor drive: device type 0, vendor
// 342. The drive is switched by the LinMot controlword (RPDO1), takes a motion
// command from RPDO2 and RPDO3 carrying the same count and echoes the count
// in TPDO1 byte 2; TPDO1 (statusword, status byte, main state, error,
// warnings) and TPDO2 (position, limit-switch inputs) go out every 5 ms while
// the node is operational.
//
// Parameters: the E1100 keeps every object of 0x2000..0x47FF that the master
// writes or reads (created on first access); the B1100 takes a parameter id
// on 0x2000:0xC0 and its value on the next write of 0x2000:1, :2 or :6.
#include <mutex>

#include "sim/devices.h"
#include "sim/drive_helpers.h"

namespace {

using Sperre = std::lock_guard<std::recursive_mutex>;
// Vendor id given to IdentitaetSetzen in the constructor.
constexpr uint32_t HERSTELLER_LINMOT = 342;
constexpr uint32_t TPDO_PERIODE_MS = 5;
// Counted down once per BeimSchritt call, whatever its argument.
constexpr uint32_t REFERENZFAHRT_MS = 20;

// The main state kept in hz_, sent in TPDO1 byte 3 and returned by Hauptzustand.
enum : uint8_t { HZ_BEREIT = 0, HZ_AUS = 1, HZ_FEHLER = 4, HZ_BETRIEB = 8, HZ_REFERENZ = 9, HZ_HALT = 12, HZ_JOG_P = 16, HZ_JOG_N = 17 };

}  // namespace

// The B1100 channel objects exist only when the name is exactly "8371"; the E1100 creates its
// parameters on demand in BeimTelegramm.
SimLinMot::SimLinMot(uint8_t knotenId, std::string_view name) : SimCanGeraet(knotenId, std::string(name)) {
    b1100_ = name == "8371";
    IdentitaetSetzen(0, name, HERSTELLER_LINMOT, 0x1100, 1, 0, "HW1", "V1");
    if (b1100_) {
        for (uint8_t sub : {uint8_t{0xC0}, uint8_t{1}, uint8_t{2}, uint8_t{6}}) {
            ObjektAnlegen(0x2000, sub, Zugriff::LesenSchreiben, 4, 0);
        }
    }
    Einschalten();
}

std::vector<SimLinMot::ParameterSchreiben> SimLinMot::Geschrieben() const {
    Sperre lock(SimBus().Mutex());
    return geschrieben_;
}

void SimLinMot::GeschriebenLoeschen() {
    Sperre lock(SimBus().Mutex());
    geschrieben_.clear();
}

uint8_t SimLinMot::Hauptzustand() const {
    Sperre lock(SimBus().Mutex());
    return hz_;
}

uint16_t SimLinMot::LetztesControlwort() const {
    Sperre lock(SimBus().Mutex());
    return cw_;
}

// Position and target stay; only controlword 0x00BF leaves the fault state again.
void SimLinMot::FehlerAusloesen(uint16_t code) {
    Sperre lock(SimBus().Mutex());
    hz_ = HZ_FEHLER;
    fehler_ = code;
    bewegt_ = false;
}

// Raw switch states; TPDO2 turns them into input levels through the polarity parameters.
void SimLinMot::EndschalterSetzen(bool positiv, bool negativ) {
    Sperre lock(SimBus().Mutex());
    endschalterPositiv_ = positiv;
    endschalterNegativ_ = negativ;
}

void SimLinMot::TpdosAnhalten(bool anhalten) {
    Sperre lock(SimBus().Mutex());
    tpdosAn_ = !anhalten;
}

// Creates sub 1 of the object if it is absent, so a test can preset a parameter the master has not
// touched yet.
void SimLinMot::ParameterWertSetzen(uint16_t objekt, uint32_t wert) {
    Sperre lock(SimBus().Mutex());
    if (!Vorhanden(objekt, 1)) ObjektAnlegen(objekt, 1, Zugriff::LesenSchreiben, 4, 0);
    WertSetzen(objekt, 1, wert);
}

// Returning false leaves the frame to the base device. SDO requests are looked at in any NMT
// state, while PDOs count only when operational.
bool SimLinMot::BeimTelegramm(const CanTelegramm& t) {
    const uint32_t id = KnotenId();
    if (t.erweitert || t.remote) return false;
    if (t.id == 0x600 + id && t.laenge == 8 && !b1100_) {
        // E1100 parameter objects come into being on first access.
        ParameterMitAnfrageAnlegen(t, 0x2000, 0x47FF);
        return false;
    }
    if (Zustand() != NmtZustand::Operational) return false;
    if (t.id == 0x200 + id && t.laenge >= 2) {
        const uint16_t cw = static_cast<uint16_t>(t.daten[0] | t.daten[1] << 8);
        cw_ = cw;
        // In the fault state every other controlword is ignored. Outside it, 0x00BF switches off
        // instead.
        if (hz_ == HZ_FEHLER) {
            if (cw == 0x00BF) {
                hz_ = HZ_BEREIT;
                fehler_ = 0;
            }
            return true;
        }
        switch (cw) {
            case 0x0000:
                hz_ = HZ_AUS;
                bewegt_ = false;
                break;
            case 0x003F:
                hz_ = HZ_BETRIEB;
                break;
            case 0x083F:
                // Homing and jogging start only from operation; homing clears the referenced flag
                // and starts the countdown handled in BeimSchritt.
                if (hz_ == HZ_BETRIEB) {
                    hz_ = HZ_REFERENZ;
                    referenziert_ = false;
                    referenzMs_ = REFERENZFAHRT_MS;
                }
                break;
            case 0x002F:
                hz_ = HZ_HALT;
                bewegt_ = false;
                break;
            case 0x013F:
            case 0x023F:
                if (hz_ == HZ_BETRIEB) hz_ = cw == 0x013F ? HZ_JOG_P : HZ_JOG_N;
                break;
            case 0x00BF:
                hz_ = HZ_AUS;
                break;
            default:
                break;
        }
        return true;
    }
    // RPDO2 is only stored; its counter, the low nibble of byte 0, arms the next RPDO3.
    if (t.id == 0x300 + id && t.laenge == 8) {
        for (int i = 0; i < 8; ++i) rpdo2_[i] = t.daten[i];
        rpdo2Zaehler_ = static_cast<uint8_t>(t.daten[0] & 0x0F);
        return true;
    }
    if (t.id == 0x400 + id && t.laenge == 8) {
        const uint8_t zaehler = static_cast<uint8_t>(t.daten[0] & 0x0F);
        // RPDO3 is taken only with the same counter and in operation, otherwise it is consumed and
        // ignored. The target comes from RPDO2 bytes 2 to 5; the speed from RPDO2 bytes 6 and 7 as
        // the low half and RPDO3 bytes 2 and 3 as the high half.
        if (zaehler != rpdo2Zaehler_ || hz_ != HZ_BETRIEB) return true;
        ziel_ = static_cast<int32_t>(rpdo2_[2] | rpdo2_[3] << 8 | rpdo2_[4] << 16 | static_cast<uint32_t>(rpdo2_[5]) << 24);
        const uint32_t wert = static_cast<uint32_t>(rpdo2_[6] | rpdo2_[7] << 8 | t.daten[2] << 16 | t.daten[3] << 24);
        // Speed value = increments per second / 10.
        geschwindigkeit_ = static_cast<double>(wert) / 100.0;
        // A zero speed becomes 1 increment per step, so the move still ends.
        if (geschwindigkeit_ <= 0) geschwindigkeit_ = 1;
        bewegt_ = true;
        // Sent back in TPDO1 byte 2 as the acknowledgement of the command.
        echo_ = zaehler;
        return true;
    }
    return false;
}

// B1100: only 0x2000 counts, sub 0xC0 selects the parameter id without being logged, and later sub
// writes are logged under that id. E1100: logged under the object index. A sub 2 write to the
// polarity parameter sets the polarity used in TPDO2.
void SimLinMot::NachSdoSchreiben(uint16_t index, uint8_t sub) {
    const uint32_t wert = static_cast<uint32_t>(Wert(index, sub));
    uint16_t id = index;
    if (b1100_) {
        if (index != 0x2000) return;
        if (sub == 0xC0) {
            auswahl_ = static_cast<uint16_t>(wert);
            return;
        }
        id = auswahl_;
    }
    SimProtokollieren(geschrieben_, ParameterSchreiben{id, sub, wert});
    if (sub != 2) return;
    if (id == (b1100_ ? 0x43B4 : 0x3050)) polaritaetPositiv_ = wert;
    if (id == (b1100_ ? 0x43B5 : 0x3051)) polaritaetNegativ_ = wert;
}

void SimLinMot::BeimReset(bool nurKommunikation) {
    if (nurKommunikation) return;
    hz_ = HZ_AUS;
    fehler_ = 0;
    cw_ = 0;
    bewegt_ = false;
    echo_ = 0;
    // 0xFF never matches a four-bit counter, so an RPDO3 is ignored until a new RPDO2 arrives.
    rpdo2Zaehler_ = 0xFF;
}

void SimLinMot::BeimSchritt(uint64_t) {
    if (hz_ == HZ_JOG_P || hz_ == HZ_JOG_N) {
        // Jogging moves one increment per step with no end.
        position_ += hz_ == HZ_JOG_P ? 1.0 : -1.0;
    } else if (bewegt_ && hz_ == HZ_BETRIEB) {
        if (SimSchrittZumZiel(position_, ziel_, geschwindigkeit_)) bewegt_ = false;
    }
    if (hz_ == HZ_REFERENZ && referenzMs_ > 0 && --referenzMs_ == 0) {
        position_ = 0;
        referenziert_ = true;
    }
    // The difference from the last send makes the period 5 ms of simulated time; the TPDOs go out
    // only while operational and not halted.
    if (Zustand() == NmtZustand::Operational && tpdosAn_ && JetztMs() - letzteTpdoMs_ >= TPDO_PERIODE_MS) {
        letzteTpdoMs_ = JetztMs();
        TpdosSenden();
    }
}

void SimLinMot::TpdosSenden() {
    // In position means operation with no move pending; running also covers jogging.
    const bool inPosition = !bewegt_ && hz_ == HZ_BETRIEB;
    const bool laeuft = bewegt_ || hz_ == HZ_JOG_P || hz_ == HZ_JOG_N;
    const uint16_t sw = static_cast<uint16_t>((inPosition ? 0x0400 : 0) | (referenziert_ ? 0x0800 : 0) |
                                              (laeuft ? 0x2000 : 0) | (hz_ == HZ_FEHLER ? 0x0008 : 0));
    const uint8_t t1[8] = {static_cast<uint8_t>(sw),        static_cast<uint8_t>(sw >> 8),
                           static_cast<uint8_t>(echo_ & 0x0F), hz_,
                           static_cast<uint8_t>(fehler_),   static_cast<uint8_t>(fehler_ >> 8),
                           0,                               0};
    TelegrammSenden(0x180 + KnotenId(), t1, 8);
    // Negative positions go out as their two's-complement pattern.
    const uint32_t p = static_cast<uint32_t>(GerundetePosition());
    // Level of an input: an active switch reads 0 under polarity parameter 1.
    const bool bitPositiv = endschalterPositiv_ != (polaritaetPositiv_ != 0);
    // Example: an active positive switch under polarity 0 sets bit 0x10; under polarity 1 it
    // clears it.
    const bool bitNegativ = endschalterNegativ_ != (polaritaetNegativ_ != 0);
    const uint8_t eingaenge = static_cast<uint8_t>((bitPositiv ? 0x10 : 0) | (bitNegativ ? 0x20 : 0));
    const uint8_t t2[8] = {static_cast<uint8_t>(p),       static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p >> 16),
                           static_cast<uint8_t>(p >> 24), eingaenge,                    0,
                           0,                             0};
    TelegrammSenden(0x280 + KnotenId(), t2, 8);
}
