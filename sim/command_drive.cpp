// Simulated command-code drive: every RPDO1 is a command. The RQ3/RQ8
// personality answers a command first with an acknowledge and later with a
// done in its TPDO1; the QJRT one reports its status word on every SYNC.
// Motion model: once per millisecond the position moves toward the target by
// the commanded speed (increments per second / 1000) and ends exactly on it.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "sim/devices.h"

namespace {

using Sperre = std::lock_guard<std::recursive_mutex>;
// A homing command of the RQ personality runs this many one-millisecond steps before the position
// jumps to 0x2000:65 and the referenced bit is set.
constexpr uint32_t REFERENZFAHRT_MS = 20;
// Objects behind the fixed PDO mappings.
constexpr uint16_t OBJ_BEFEHL = 0x2100;   // :1 target, :2 speed (24 bits), :3 code
constexpr uint16_t OBJ_ANTWORT = 0x2101;  // :1 position, :2 code being executed, :3 status

// Command codes of the RQ personality, taken from byte 7 of RPDO1; a code with no case in
// BeimRpdo, such as C_LOESCHEN, only restarts the acknowledge/done handshake and counts as done at
// once.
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

constexpr uint32_t HERSTELLER_QJRT = 728;
constexpr uint16_t HEARTBEAT_QJRT_MS = 500;
constexpr uint16_t OBJ_QJRT_BEFEHL = 0x2102;  // :1 code, :2 zero
constexpr uint16_t OBJ_QJRT_STATUS = 0x2103;  // :1 status word
constexpr uint16_t QJRT_FAHREN = 84;
// After a nonzero write to 0x204F the QJRT homing finishes on the third read of 0x204F:0, as each
// read counts 3, 2, 1 down to 0, unless referenzNieFertig_ holds it.
constexpr uint32_t QJRT_REFERENZ_ABFRAGEN = 3;
// Shown in the status word only while none of the QJRT_FEHLERBITS is set, whether it comes from
// statusBits_ or from fehlerBits_.
constexpr uint16_t QJRT_BEREIT = 0x0010;      // status bit 4: ready (no fault)
constexpr uint16_t QJRT_FEHLERBITS = 0xF480;  // status bits 7, 10, 12..15

// The status bit that shows a QJRT fault code (0xFF02..0xFF07); any other
// code shows as a positioning error (bit 10).
uint16_t QjrtFehlerBit(uint16_t code) {
    // Every bit returned here lies inside QJRT_FEHLERBITS, so any injected QJRT fault clears the
    // ready bit and blocks QJRT_FAHREN until a command 0 clears fehlerBits_.
    switch (code) {
        case 0xFF02: return 0x0080;
        case 0xFF04: return 0x1000;
        case 0xFF05: return 0x2000;
        case 0xFF06: return 0x4000;
        case 0xFF07: return 0x8000;
        default: return 0x0400;
    }
}

}  // namespace

// Builds the object dictionary for one of two personalities; the QJRT branch returns early, so
// everything after it is the RQ3/RQ8 setup, and each branch calls Einschalten last.
SimBefehlsAntrieb::SimBefehlsAntrieb(uint8_t knotenId, std::string_view name, bool qjrt)
    : SimCanGeraet(knotenId, std::string(name)), qjrt_(qjrt) {
    if (qjrt_) {
        IdentitaetSetzen(SIM_GERAETETYP_SERVO, name, HERSTELLER_QJRT, 0x0034, 1, 0, "HW1", "V1");
        HeartbeatStandardSetzen(HEARTBEAT_QJRT_MS);
        ObjektAnlegen(OBJ_BEFEHL, 1, Zugriff::LesenSchreiben, 4, 0, true);
        ObjektAnlegen(OBJ_QJRT_BEFEHL, 1, Zugriff::LesenSchreiben, 2, 0, true);
        ObjektAnlegen(OBJ_QJRT_BEFEHL, 2, Zugriff::LesenSchreiben, 2, 0, true);
        ObjektAnlegen(OBJ_QJRT_STATUS, 1, Zugriff::NurLesen, 2, 0x0005, true);
        ObjektAnlegen(OBJ_ANTWORT, 1, Zugriff::NurLesen, 4, 0, true);
        // 0x2003 doubles as the home position: a finished QJRT homing copies it into the position.
        for (uint16_t index : {0x2003, 0x2004, 0x2028}) ObjektAnlegen(index, 0, Zugriff::LesenSchreiben, 4, 0);
        ObjektAnlegen(0x2016, 0, Zugriff::LesenSchreiben, 4, 50000);
        ObjektAnlegen(0x2017, 0, Zugriff::LesenSchreiben, 4, 100);
        ObjektAnlegen(0x2020, 0, Zugriff::NurLesen, 4, SIM_QJRT_NENNDREHZAHL);
        ObjektAnlegen(0x2021, 0, Zugriff::NurLesen, 4, SIM_QJRT_NENNDREHZAHL);
        for (uint16_t index : {0x2005, 0x2006, 0x2010, 0x2011, 0x202C, 0x204F}) {
            ObjektAnlegen(index, 0, Zugriff::LesenSchreiben, 2, 0);
        }
        // The speed of a move: the rated speed until the controller writes one.
        ObjektAnlegen(0x2012, 0, Zugriff::LesenSchreiben, 2, SIM_QJRT_NENNDREHZAHL);
        // The QJRT RPDO1 carries the code in bytes 0-1, a zero word in bytes 2-3 and the target in
        // bytes 4-7, which is where QjrtBefehl reads them.
        PdoStandard(true, 1,
                    {AbbildungsEintrag(OBJ_QJRT_BEFEHL, 1, 16), AbbildungsEintrag(OBJ_QJRT_BEFEHL, 2, 16),
                     AbbildungsEintrag(OBJ_BEFEHL, 1, 32)});
        PdoStandard(false, 1,
                    {AbbildungsEintrag(OBJ_QJRT_STATUS, 1, 16), AbbildungsEintrag(0x0006, 0, 16),
                     AbbildungsEintrag(OBJ_ANTWORT, 1, 32)});
        AbbildungFestSetzen(true);
        Einschalten();
        return;
    }
    IdentitaetSetzen(SIM_GERAETETYP_RQ, name, 0, 0, 1, 0, "HW1", "V1");
    ObjektAnlegen(OBJ_BEFEHL, 1, Zugriff::LesenSchreiben, 4, 0, true);
    ObjektAnlegen(OBJ_BEFEHL, 2, Zugriff::LesenSchreiben, 3, 0, true);
    ObjektAnlegen(OBJ_BEFEHL, 3, Zugriff::LesenSchreiben, 1, 0, true);
    ObjektAnlegen(OBJ_ANTWORT, 1, Zugriff::NurLesen, 4, 0, true);
    ObjektAnlegen(OBJ_ANTWORT, 2, Zugriff::NurLesen, 1, 0, true);
    ObjektAnlegen(OBJ_ANTWORT, 3, Zugriff::NurLesen, 1, 0, true);
    // The drive's settings: 0x2000:1 .. 0x2000:72.
    for (uint8_t sub = 1; sub <= 72; ++sub) ObjektAnlegen(0x2000, sub, Zugriff::LesenSchreiben, 4, 0);
    // The RQ RPDO1 packs the target into bytes 0-3, a signed 24-bit speed into bytes 4-6 and the
    // command code into byte 7, matching the decoding in BeimRpdo.
    PdoStandard(true, 1,
                {AbbildungsEintrag(OBJ_BEFEHL, 1, 32), AbbildungsEintrag(OBJ_BEFEHL, 2, 24),
                 AbbildungsEintrag(OBJ_BEFEHL, 3, 8)});
    // The RQ TPDO1 returns the position, then 0x2101:2 (the code last received) and 0x2101:3 (the
    // handshake and fault bits built by StatusSchreiben).
    PdoStandard(false, 1,
                {AbbildungsEintrag(OBJ_ANTWORT, 1, 32), AbbildungsEintrag(0x0006, 0, 16),
                 AbbildungsEintrag(OBJ_ANTWORT, 2, 8), AbbildungsEintrag(OBJ_ANTWORT, 3, 8)});
    AbbildungFestSetzen(true);
    Einschalten();
}

void SimBefehlsAntrieb::PositionSetzen(int32_t position) {
    // Public setters take the bus mutex; because it is recursive, a thread that already holds it
    // can take it again.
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
    // A fault stops any move at once, drops a pending run-out and aborts a homing run, in both
    // personalities.
    bewegt_ = false;
    auslaufMs_ = 0;
    referenzMs_ = 0;
    if (qjrt_) {
        // The QJRT drive shows a fault only by its status bit; no EMCY.
        fehlerBits_ = static_cast<uint16_t>(fehlerBits_ | QjrtFehlerBit(code));
    } else {
        fehler_ = true;
        EmcySenden(code, 0x01);
    }
    StatusSchreiben();
}

void SimBefehlsAntrieb::StatusBitsSetzen(uint16_t bits, bool gesetzt) {
    Sperre lock(SimBus().Mutex());
    // These injected bits appear only in the QJRT status word; there, any of them inside
    // QJRT_FEHLERBITS also clears the ready bit and blocks moves, just as a fault does.
    statusBits_ = gesetzt ? static_cast<uint16_t>(statusBits_ | bits) : static_cast<uint16_t>(statusBits_ & ~bits);
    StatusSchreiben();
}

void SimBefehlsAntrieb::ReferenzNieFertigSetzen(bool nie) {
    Sperre lock(SimBus().Mutex());
    // While set, neither the QJRT read countdown nor the RQ homing timer ever finishes.
    referenzNieFertig_ = nie;
}

uint32_t SimBefehlsAntrieb::ReferenzAbfragen() const {
    Sperre lock(SimBus().Mutex());
    return referenzAbfragenGesamt_;
}

uint32_t SimBefehlsAntrieb::BeimSdoLesen(uint16_t index, uint8_t sub) {
    // Every read of 0x204F:0 is counted for ReferenzAbfragen, even when no homing is pending.
    if (qjrt_ && index == 0x204F && sub == 0) ++referenzAbfragenGesamt_;
    // Homing counts as pending while 0x204F:0 is nonzero; the countdown armed by NachSdoSchreiben
    // is used up one read at a time.
    if (qjrt_ && index == 0x204F && sub == 0 && Wert(0x204F, 0) != 0 && !referenzNieFertig_) {
        if (referenzAbfragen_ > 0) --referenzAbfragen_;
        if (referenzAbfragen_ == 0) {
            WertSetzen(0x204F, 0, 0);
            position_ = static_cast<double>(static_cast<int32_t>(Wert(0x2003, 0)));
            StatusSchreiben();
        }
    }
    return 0;
}

void SimBefehlsAntrieb::QjrtBefehl(const uint8_t* d) {
    // Little-endian: the code comes from bytes 0-1 and the target from bytes 4-7; bytes 2-3 are
    // not read.
    const uint16_t code = static_cast<uint16_t>(d[0] | d[1] << 8);
    const int32_t ziel = static_cast<int32_t>(static_cast<uint32_t>(d[4] | d[5] << 8 | d[6] << 16) |
                                              static_cast<uint32_t>(d[7]) << 24);
    // Logged with speed 0 and with the 16-bit code truncated to 8 bits.
    SimProtokollieren(befehle_, Befehl{ziel, 0, static_cast<uint8_t>(code)});
    if (code == QJRT_FAHREN) {
        angehalten_ = false;
        auslaufMs_ = 0;
        // The halt flag and the run-out are cleared before the fault check, so even a refused move
        // leaves the halted bit off.
        if (((statusBits_ | fehlerBits_) & QJRT_FEHLERBITS) != 0) return;
        ziel_ = ziel;
        // 0x2012 in rpm, at most the rated speed; at 0 rpm the drive does not start.
        const uint32_t drehzahl = std::min(static_cast<uint32_t>(Wert(0x2012, 0)), SIM_QJRT_NENNDREHZAHL);
        // Example: 60 rpm is one revolution per second, so geschwindigkeit_ becomes the increments
        // of one revolution divided by 1000, the distance of one millisecond step.
        geschwindigkeit_ = static_cast<double>(drehzahl) * SIM_QJRT_INKREMENTE_PRO_UMDREHUNG / 60.0 / 1000.0;
        // A speed of zero, or a target already reached, leaves the drive standing, and the status
        // word shows it as not moving.
        bewegt_ = drehzahl != 0 && position_ != ziel_;
    } else {
        // Command 0 halts (at once, or after the run-out time while moving),
        // and resets a fault of the drive's own.
        if (bewegt_ && auslaufZeitMs_ > 0) {
            auslaufMs_ = auslaufZeitMs_;
        } else {
            bewegt_ = false;
        }
        angehalten_ = true;
        // With fehlerBleibt_ the fault bits survive command 0; bits set through StatusBitsSetzen
        // are never cleared here.
        if (!fehlerBleibt_) fehlerBits_ = 0;
    }
}

void SimBefehlsAntrieb::AuslaufZeitSetzen(uint32_t ms) {
    Sperre lock(SimBus().Mutex());
    // Read only by the QJRT command 0, and only while the drive is moving.
    auslaufZeitMs_ = ms;
}

void SimBefehlsAntrieb::FehlerBleibtSetzen(bool bleibt) {
    Sperre lock(SimBus().Mutex());
    fehlerBleibt_ = bleibt;
}

void SimBefehlsAntrieb::EndschalterSetzen(bool positiv, bool negativ) {
    Sperre lock(SimBus().Mutex());
    endschalterPositiv_ = positiv;
    endschalterNegativ_ = negativ;
    // Only the RQ status byte shows the limit switches, as bits 4 and 5.
    StatusSchreiben();
}

void SimBefehlsAntrieb::FertigZurueckhaltenSetzen(bool zurueckhalten) {
    Sperre lock(SimBus().Mutex());
    // While set, Erledigt can hold and the done bit still stays clear.
    fertigZurueckhalten_ = zurueckhalten;
}

void SimBefehlsAntrieb::QuittungMitFertigSetzen(bool zusammen) {
    Sperre lock(SimBus().Mutex());
    // When set, the SYNC that raises the acknowledge also raises done if the command is already
    // complete.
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

bool SimBefehlsAntrieb::BeimTelegramm(const CanTelegramm& t) { return SyncIgnoriert(t); }

void SimBefehlsAntrieb::NachSdoSchreiben(uint16_t index, uint8_t sub) {
    DownloadEintragen(index, sub, static_cast<uint32_t>(Wert(index, sub)));
    // Every download is logged; a nonzero write to 0x204F arms the QJRT homing countdown, and
    // writing it again restarts the countdown at three reads.
    if (qjrt_ && index == 0x204F && Wert(0x204F, 0) != 0) referenzAbfragen_ = QJRT_REFERENZ_ABFRAGEN;
}

void SimBefehlsAntrieb::BeimRpdo(int nummer, const uint8_t* d, uint8_t laenge) {
    // Only an RPDO1 of the full eight bytes is a command; anything shorter is dropped without
    // touching any state.
    if (nummer != 1 || laenge < 8) return;
    if (qjrt_) {
        QjrtBefehl(d);
        StatusSchreiben();
        return;
    }
    const int32_t ziel = static_cast<int32_t>(static_cast<uint32_t>(d[0] | d[1] << 8 | d[2] << 16) |
                                              static_cast<uint32_t>(d[3]) << 24);
    int32_t v = d[4] | d[5] << 8 | d[6] << 16;
    // Sign extension of the 24-bit speed: 0xFFFFFF becomes -1, and 0x800000 becomes -8388608.
    if ((v & 0x800000) != 0) v -= 0x1000000;
    const uint8_t code = d[7];
    SimProtokollieren(befehle_, Befehl{ziel, v, code});
    // Every command, including a repeat or a refused one, clears acknowledge and done and
    // schedules the acknowledge for the next SYNC.
    code_ = code;
    quittung_ = false;
    fertig_ = false;
    quittungFaellig_ = true;
    switch (code) {
        case C_FAHREN:
            if (frei_ && !fehler_) {
                ziel_ = ziel;
                // The direction comes only from the target; the sign of the speed is dropped, and
                // |v|/1000 is the distance per millisecond step, so v = -5000 gives 5 per step.
                geschwindigkeit_ = std::fabs(static_cast<double>(v)) / 1000.0;
                // A speed of 0 becomes 1, so the move still advances.
                if (geschwindigkeit_ <= 0) geschwindigkeit_ = 1;
                bewegt_ = true;
            }
            break;
        case C_STOPP:
        // Stop and quick stop act alike: the drive stands at once and any homing run is abandoned.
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
            // Withdraws the enable and stops a move at once.
            frei_ = false;
            bewegt_ = false;
            break;
        case C_POSITION:
            // Sets the position and the referenced flag whatever the enable or fault state.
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
        // A move refused for lack of enable leaves bewegt_ false, so it counts as done at once
        // unless a fault is set.
        case C_FAHREN:
            return !bewegt_ && !fehler_;
        case C_REFERENZ:
            // With referenzNieFertig_ the timer never reaches zero, so this never holds.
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
    // The QJRT personality has no acknowledge/done handshake, so a SYNC changes nothing for it.
    if (qjrt_) return;
    // The handshake spans two SYNCs. The first SYNC after a command raises the acknowledge, and
    // raises done too only with zusammen_. A later SYNC raises done once Erledigt holds and
    // fertigZurueckhalten_ is clear. Example: a C_FREIGABE while enabled shows the acknowledge on
    // SYNC 1 and done on SYNC 2.
    if (quittungFaellig_) {
        quittungFaellig_ = false;
        quittung_ = true;
        if (zusammen_ && Erledigt() && !fertigZurueckhalten_) fertig_ = true;
    } else if (quittung_ && !fertig_ && Erledigt() && !fertigZurueckhalten_) {
        fertig_ = true;
    }
    StatusSchreiben();
}

void SimBefehlsAntrieb::BeimSchritt(uint64_t) {
    if (bewegt_ && SimSchrittZumZiel(position_, ziel_, geschwindigkeit_)) bewegt_ = false;
    // The run-out ends the move when its count reaches zero; with SIM_NIE the move runs on until
    // it reaches its target or is stopped some other way.
    if (auslaufMs_ > 0 && auslaufMs_ != SIM_NIE && --auslaufMs_ == 0) bewegt_ = false;
    // A move that reached its target drops any pending run-out.
    if (!bewegt_) auslaufMs_ = 0;
    if (referenzMs_ > 0 && !referenzNieFertig_ && --referenzMs_ == 0) {
        // Homing ends at 0x2000:65, read as a signed 32-bit value.
        position_ = static_cast<int32_t>(Wert(0x2000, 65));
        referenziert_ = true;
    }
    StatusSchreiben();
}

void SimBefehlsAntrieb::StatusSchreiben() {
    if (qjrt_) {
        const uint16_t bits = static_cast<uint16_t>(statusBits_ | fehlerBits_);
        // Example: standing, not halted and with no fault bits gives 0x0001 | 0x0004 | 0x0010 =
        // 0x0015; moving clears bits 0 and 2 and sets bit 6.
        const uint32_t status = (bewegt_ ? 0x0040u : 0x0001u) | (angehalten_ ? 0x0002u : 0) |
                                (bewegt_ ? 0 : 0x0004u) | ((bits & QJRT_FEHLERBITS) == 0 ? QJRT_BEREIT : 0u) | bits;
        WertSetzen(OBJ_QJRT_STATUS, 1, status);
        WertSetzen(OBJ_ANTWORT, 1, static_cast<uint32_t>(GerundetePosition()));
        return;
    }
    // Bits: 1 acknowledge, 2 done, 3 referenced, 4 negative and 5 positive limit switch, 7 fault;
    // acknowledged, done and referenced gives 0x0E.
    const uint32_t status = (quittung_ ? 0x02u : 0) | (fertig_ ? 0x04u : 0) | (referenziert_ ? 0x08u : 0) |
                            (endschalterNegativ_ ? 0x10u : 0) | (endschalterPositiv_ ? 0x20u : 0) |
                            (fehler_ ? 0x80u : 0);
    WertSetzen(OBJ_ANTWORT, 1, static_cast<uint32_t>(GerundetePosition()));
    WertSetzen(OBJ_ANTWORT, 2, code_);
    WertSetzen(OBJ_ANTWORT, 3, status);
}
