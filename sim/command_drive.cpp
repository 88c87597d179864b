// Simulated command-code drive: every RPDO1 is a command; the drive answers
// the command first with an acknowledge and later with a done in its TPDO1.
// Motion model: once per millisecond the position moves toward the target by
// the commanded speed (increments per second / 1000) and ends exactly on it.
#include <cmath>
#include <mutex>

#include "sim/devices.h"

namespace {

using Sperre = std::lock_guard<std::recursive_mutex>;
constexpr uint32_t REFERENZFAHRT_MS = 20;

// Objects behind the fixed PDO mappings.
constexpr uint16_t OBJ_BEFEHL = 0x2100;   // :1 target, :2 speed (24 bits), :3 code
constexpr uint16_t OBJ_ANTWORT = 0x2101;  // :1 position, :2 code being executed, :3 status

enum : uint8_t {
    C_LOESCHEN = 0,
    C_FAHREN = 1,
    C_STOPP = 4,
    C_SCHNELLHALT = 5,
    C_REFERENZ = 6,
    C_FREIGABE = 7,
    C_SPERREN = 8,
    C_POSITION = 9,
    C_RESET = 11,
};

uint32_t PdoEintrag(uint16_t index, uint8_t sub, uint8_t bits) {
    return static_cast<uint32_t>(index) << 16 | static_cast<uint32_t>(sub) << 8 | bits;
}

}  // namespace

SimBefehlsAntrieb::SimBefehlsAntrieb(uint8_t knotenId, std::string_view name)
    : SimCanGeraet(knotenId, std::string(name)) {
    IdentitaetSetzen(SIM_GERAETETYP_RQ, name, 0, 0, 1, 0, "HW1", "V1");
    ObjektAnlegen(OBJ_BEFEHL, 1, Zugriff::LesenSchreiben, 4, 0, true);
    ObjektAnlegen(OBJ_BEFEHL, 2, Zugriff::LesenSchreiben, 3, 0, true);
    ObjektAnlegen(OBJ_BEFEHL, 3, Zugriff::LesenSchreiben, 1, 0, true);
    ObjektAnlegen(OBJ_ANTWORT, 1, Zugriff::NurLesen, 4, 0, true);
    ObjektAnlegen(OBJ_ANTWORT, 2, Zugriff::NurLesen, 1, 0, true);
    ObjektAnlegen(OBJ_ANTWORT, 3, Zugriff::NurLesen, 1, 0, true);
    // The drive's settings: 0x2000:1 .. 0x2000:72.
    for (uint8_t sub = 1; sub <= 72; ++sub) ObjektAnlegen(0x2000, sub, Zugriff::LesenSchreiben, 4, 0);
    PdoStandard(true, 1, {PdoEintrag(OBJ_BEFEHL, 1, 32), PdoEintrag(OBJ_BEFEHL, 2, 24), PdoEintrag(OBJ_BEFEHL, 3, 8)});
    PdoStandard(false, 1,
                {PdoEintrag(OBJ_ANTWORT, 1, 32), PdoEintrag(0x0006, 0, 16), PdoEintrag(OBJ_ANTWORT, 2, 8),
                 PdoEintrag(OBJ_ANTWORT, 3, 8)});
    AbbildungFestSetzen(true);
    Einschalten();
}

int32_t SimBefehlsAntrieb::Position() const {
    Sperre lock(SimBus().Mutex());
    return static_cast<int32_t>(std::lround(position_));
}

void SimBefehlsAntrieb::PositionSetzen(int32_t position) {
    Sperre lock(SimBus().Mutex());
    position_ = position;
    StatusSchreiben();
}

bool SimBefehlsAntrieb::Freigegeben() const {
    Sperre lock(SimBus().Mutex());
    return frei_;
}

void SimBefehlsAntrieb::FehlerAusloesen(uint16_t code) {
    Sperre lock(SimBus().Mutex());
    fehler_ = true;
    bewegt_ = false;
    referenzMs_ = 0;
    EmcySenden(code, 0x01);
    StatusSchreiben();
}

void SimBefehlsAntrieb::FehlerBleibtSetzen(bool bleibt) {
    Sperre lock(SimBus().Mutex());
    fehlerBleibt_ = bleibt;
}

void SimBefehlsAntrieb::EndschalterSetzen(bool positiv, bool negativ) {
    Sperre lock(SimBus().Mutex());
    endschalterPositiv_ = positiv;
    endschalterNegativ_ = negativ;
    StatusSchreiben();
}

void SimBefehlsAntrieb::SyncIgnorieren(bool ignorieren) {
    Sperre lock(SimBus().Mutex());
    syncIgnorieren_ = ignorieren;
}

void SimBefehlsAntrieb::QuittungMitFertigSetzen(bool zusammen) {
    Sperre lock(SimBus().Mutex());
    zusammen_ = zusammen;
}

std::vector<SimBefehlsAntrieb::Befehl> SimBefehlsAntrieb::Befehle() const {
    Sperre lock(SimBus().Mutex());
    return befehle_;
}

void SimBefehlsAntrieb::BefehleLoeschen() {
    Sperre lock(SimBus().Mutex());
    befehle_.clear();
}

std::vector<SimBefehlsAntrieb::Geschrieben> SimBefehlsAntrieb::Downloads() const {
    Sperre lock(SimBus().Mutex());
    return downloads_;
}

void SimBefehlsAntrieb::DownloadsLoeschen() {
    Sperre lock(SimBus().Mutex());
    downloads_.clear();
}

bool SimBefehlsAntrieb::BeimTelegramm(const CanTelegramm& t) {
    return syncIgnorieren_ && t.id == 0x080 && !t.erweitert;
}

void SimBefehlsAntrieb::NachSdoSchreiben(uint16_t index, uint8_t sub) {
    downloads_.push_back({index, sub, static_cast<uint32_t>(Wert(index, sub))});
}

void SimBefehlsAntrieb::BeimRpdo(int nummer, const uint8_t* d, uint8_t laenge) {
    if (nummer != 1 || laenge < 8) return;
    const int32_t ziel = static_cast<int32_t>(static_cast<uint32_t>(d[0] | d[1] << 8 | d[2] << 16) |
                                              static_cast<uint32_t>(d[3]) << 24);
    int32_t v = d[4] | d[5] << 8 | d[6] << 16;
    if ((v & 0x800000) != 0) v -= 0x1000000;
    const uint8_t code = d[7];
    befehle_.push_back({ziel, v, code});
    code_ = code;
    quittung_ = false;
    fertig_ = false;
    quittungFaellig_ = true;
    switch (code) {
        case C_FAHREN:
            if (frei_ && !fehler_) {
                ziel_ = ziel;
                geschwindigkeit_ = std::fabs(static_cast<double>(v)) / 1000.0;
                if (geschwindigkeit_ <= 0) geschwindigkeit_ = 1;
                bewegt_ = true;
            }
            break;
        case C_STOPP:
        case C_SCHNELLHALT:
            bewegt_ = false;
            referenzMs_ = 0;
            break;
        case C_REFERENZ:
            if (frei_ && !fehler_) {
                referenziert_ = false;
                referenzMs_ = REFERENZFAHRT_MS;
            }
            break;
        case C_FREIGABE:
            if (!fehler_) frei_ = true;
            break;
        case C_SPERREN:
            frei_ = false;
            bewegt_ = false;
            break;
        case C_POSITION:
            position_ = ziel;
            referenziert_ = true;
            break;
        case C_RESET:
            if (!fehlerBleibt_) fehler_ = false;
            break;
        default:
            break;
    }
    StatusSchreiben();
}

bool SimBefehlsAntrieb::Erledigt() const {
    switch (code_) {
        case C_FAHREN:
            return !bewegt_ && !fehler_;
        case C_REFERENZ:
            return referenzMs_ == 0 && referenziert_;
        case C_FREIGABE:
            return frei_;
        case C_RESET:
            return !fehler_;
        default:
            return true;
    }
}

void SimBefehlsAntrieb::BeiSync(uint8_t) {
    if (quittungFaellig_) {
        quittungFaellig_ = false;
        quittung_ = true;
        if (zusammen_ && Erledigt()) fertig_ = true;
    } else if (quittung_ && !fertig_ && Erledigt()) {
        fertig_ = true;
    }
    StatusSchreiben();
}

void SimBefehlsAntrieb::BeimSchritt(uint64_t) {
    if (bewegt_) {
        const double rest = ziel_ - position_;
        if (std::fabs(rest) <= geschwindigkeit_) {
            position_ = ziel_;
            bewegt_ = false;
        } else {
            position_ += rest > 0 ? geschwindigkeit_ : -geschwindigkeit_;
        }
    }
    if (referenzMs_ > 0 && --referenzMs_ == 0) {
        position_ = static_cast<int32_t>(Wert(0x2000, 65));
        referenziert_ = true;
    }
    StatusSchreiben();
}

void SimBefehlsAntrieb::StatusSchreiben() {
    const uint32_t status = (quittung_ ? 0x02u : 0) | (fertig_ ? 0x04u : 0) | (referenziert_ ? 0x08u : 0) |
                            (endschalterNegativ_ ? 0x10u : 0) | (endschalterPositiv_ ? 0x20u : 0) |
                            (fehler_ ? 0x80u : 0);
    WertSetzen(OBJ_ANTWORT, 1, static_cast<uint32_t>(static_cast<int32_t>(std::lround(position_))));
    WertSetzen(OBJ_ANTWORT, 2, code_);
    WertSetzen(OBJ_ANTWORT, 3, status);
}
