// The simulated ifm DTM425 RFID unit: its objects, the tag in the field and
// the write of 16 bytes to the tag with the busy bit.
#include <algorithm>
#include <mutex>

#include "sim/devices.h"
#include "sim/drive_helpers.h"

namespace {

constexpr uint32_t HERSTELLER_DTM425 = 0x0069666D;
constexpr uint16_t HEARTBEAT_DTM_MS = 450;
constexpr uint8_t STATUS_GRUND = 0x03;  // power and antenna enabled
constexpr uint8_t STATUS_TAG = 0x04;
constexpr uint8_t STATUS_BUSY = 0x08;
constexpr uint16_t EMCY_CODE = 0xFF10;
constexpr uint8_t EMCY_REGISTER = 0x80;
constexpr uint8_t EMCY_HERSTELLER = 0x22;

using Sperre = std::lock_guard<std::recursive_mutex>;

std::vector<uint8_t> Acht(const uint8_t* quelle) { return std::vector<uint8_t>(quelle, quelle + 8); }

}  // namespace

SimDtm425::SimDtm425(uint8_t knotenId, std::string_view name) : SimCanGeraet(knotenId, std::string(name)) {
    IdentitaetSetzen(0, name, HERSTELLER_DTM425, 0x00000425, 1, 0, "HW1", "V1");
    // 0x2150 carries the status in byte 0 and the read, write and tag error bytes in bytes 1 to 3.
    // StatusAktualisieren rewrites it whenever any of them changes.
    ObjektAnlegen(0x2150, 0, Zugriff::NurLesen, 4, STATUS_GRUND, true);
    ObjektAnlegen(0x2181, 0, Zugriff::NurLesen, 1, 0, true);
    ObjektAnlegen(0x2180, 0, Zugriff::NurLesen, 8, 0, true);
    // There are two 8-byte blocks. 0x220A holds read data, 0x230A holds data to write, and 0x2200
    // and 0x2300 hold their tag offsets. The second block's offset defaults to 8, so the blocks
    // sit side by side.
    for (uint8_t s = 1; s <= 2; ++s) {
        ObjektAnlegen(0x220A, s, Zugriff::NurLesen, 8, 0, true);
        ObjektAnlegen(0x230A, s, Zugriff::LesenSchreiben, 8, 0, true);
        ObjektAnlegen(0x2200, s, Zugriff::LesenSchreiben, 2, s == 1 ? 0 : 8);
        ObjektAnlegen(0x2201, s, Zugriff::LesenSchreiben, 1, 8);
        ObjektAnlegen(0x2300, s, Zugriff::LesenSchreiben, 2, s == 1 ? 0 : 8);
        ObjektAnlegen(0x2301, s, Zugriff::LesenSchreiben, 1, 8);
    }
    ObjektAnlegen(0x230F, 0, Zugriff::LesenSchreiben, 8, 0, true);
    ObjektAnlegen(0x2161, 0, Zugriff::LesenSchreiben, 1, 0);
    HeartbeatStandardSetzen(HEARTBEAT_DTM_MS);
    Einschalten();
}

// Bytes of daten past TAG_DATEN are dropped, and a shorter vector leaves the rest zero. uid must
// point to 8 bytes, which end up in 0x2180.
void SimDtm425::TagSetzen(const uint8_t uid[8], const std::vector<uint8_t>& daten) {
    Sperre lock(SimBus().Mutex());
    tag_ = true;
    std::copy(uid, uid + 8, uid_);
    std::fill(tagDaten_.begin(), tagDaten_.end(), 0);
    std::copy_n(daten.begin(), std::min(daten.size(), TAG_DATEN), tagDaten_.begin());
    BytesSetzen(0x2180, 0, Acht(uid_));
    LeseDatenAktualisieren();
    StatusAktualisieren();
}

// Only the flag is cleared: the UID, tag data and read blocks keep their last values.
void SimDtm425::TagEntfernen() {
    Sperre lock(SimBus().Mutex());
    tag_ = false;
    StatusAktualisieren();
}

std::vector<uint8_t> SimDtm425::TagDaten() const {
    Sperre lock(SimBus().Mutex());
    return tagDaten_;
}

void SimDtm425::SchreibVerhaltenSetzen(SchreibVerhalten verhalten, uint32_t busyMs) {
    Sperre lock(SimBus().Mutex());
    verhalten_ = verhalten;
    // A value of 0 becomes 1, so busyEndeMs_ always lies after the time of the command.
    busyMs_ = std::max<uint32_t>(busyMs, 1);
}

std::vector<uint8_t> SimDtm425::Befehle() const {
    Sperre lock(SimBus().Mutex());
    return befehle_;
}

uint32_t SimDtm425::AnzahlSchreibvorgaenge() const {
    Sperre lock(SimBus().Mutex());
    return schreibvorgaenge_;
}

void SimDtm425::StatusBitsSetzen(uint8_t bits) {
    Sperre lock(SimBus().Mutex());
    extraBits_ = bits;
    StatusAktualisieren();
}

void SimDtm425::FehlerBytesSetzen(uint8_t lesen, uint8_t schreiben, uint8_t tag) {
    Sperre lock(SimBus().Mutex());
    fehler_[0] = lesen;
    fehler_[1] = schreiben;
    fehler_[2] = tag;
    StatusAktualisieren();
}

// extraBits_ are ORed onto the base bits and cannot clear them. Example: tag present and busy
// gives 0x03|0x04|0x08 = 0x0F in byte 0, and a write error byte of 1 adds 0x100.
void SimDtm425::StatusAktualisieren() {
    uint8_t status = static_cast<uint8_t>(STATUS_GRUND | extraBits_);
    if (tag_) status |= STATUS_TAG;
    if (busy_) status |= STATUS_BUSY;
    WertSetzen(0x2150, 0,
               status | uint64_t{fehler_[0]} << 8 | uint64_t{fehler_[1]} << 16 | uint64_t{fehler_[2]} << 24);
}

// The read blocks: 8 bytes of the tag from the offsets 0x2200:1 and 0x2200:2.
void SimDtm425::LeseDatenAktualisieren() {
    for (uint8_t s = 1; s <= 2; ++s) {
        // The offset is read from the object each time. An offset beyond TAG_DATEN - 8 is pulled
        // back to it, so all 8 bytes stay inside tagDaten_.
        const size_t off = std::min<size_t>(Wert(0x2200, s), TAG_DATEN - 8);
        BytesSetzen(0x220A, s, Acht(&tagDaten_[off]));
    }
}

// Only RPDO 1 with at least one byte counts. Every command byte is logged, but only one that
// differs from the previous byte starts a write. After 5, a second 5 does nothing and a following
// 6 counts.
void SimDtm425::BeimRpdo(int nummer, const uint8_t* daten, uint8_t laenge) {
    if (nummer != 1 || laenge < 1) return;
    const uint8_t befehl = daten[0];
    SimProtokollieren(befehle_, befehl);
    if (befehl == letzterBefehl_) return;
    letzterBefehl_ = befehl;
    ++schreibvorgaenge_;
    // The write is counted but busy is never set, so BeimSchritt never copies data to the tag.
    if (verhalten_ == SchreibVerhalten::NieBestaetigen) return;
    busy_ = true;
    busyEndeMs_ = JetztMs() + busyMs_;
    emcyGesendet_ = false;
    // This clears a write error left over from an earlier Schreibfehler run.
    fehler_[1] = 0;
    StatusAktualisieren();
    if (verhalten_ == SchreibVerhalten::EmcyWaehrendBusy) {
        const uint8_t hersteller[5] = {EMCY_HERSTELLER, 0, 0, 0, 0};
        EmcySenden(EMCY_CODE, EMCY_REGISTER, hersteller);
        emcyGesendet_ = true;
    }
}

// The write finishes at the first step whose time reaches busyEndeMs_. BusyBleibt keeps busy set
// for good.
void SimDtm425::BeimSchritt(uint64_t ms) {
    if (!busy_ || verhalten_ == SchreibVerhalten::BusyBleibt || ms < busyEndeMs_) return;
    // The 16 bytes to the tag at the write offsets, then read back.
    if (tag_) {
        for (uint8_t s = 1; s <= 2; ++s) {
            const size_t off = std::min<size_t>(Wert(0x2300, s), TAG_DATEN - 8);
            const std::vector<uint8_t> b = Bytes(0x230A, s);
            // At most 8 bytes are copied per block, starting at the clamped write offset.
            std::copy_n(b.begin(), std::min<size_t>(b.size(), 8), tagDaten_.begin() + static_cast<long>(off));
        }
        LeseDatenAktualisieren();
    }
    // Without a tag, busy still drops, but the tag data stays unchanged.
    busy_ = false;
    // Schreibfehler still writes the data and only reports the error afterwards.
    if (verhalten_ == SchreibVerhalten::Schreibfehler) fehler_[1] = 1;
    StatusAktualisieren();
    // emcyGesendet_ keeps a second EMCY from going out for the same write.
    if (verhalten_ == SchreibVerhalten::EmcyBeimEnde && !emcyGesendet_) {
        const uint8_t hersteller[5] = {EMCY_HERSTELLER, 0, 0, 0, 0};
        EmcySenden(EMCY_CODE, EMCY_REGISTER, hersteller);
        emcyGesendet_ = true;
    }
}
