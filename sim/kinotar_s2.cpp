// Simulated kinoTAR S2 servo drive.
#include "sim/kinotar_s2.h"
#include "sim/drive_helpers.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

using Sperre = std::lock_guard<std::recursive_mutex>;

constexpr uint32_t HERSTELLER_KINOTAR = 228;
constexpr uint16_t HEARTBEAT_KINOTAR_MS = 500;
constexpr uint32_t LADEN = 0x64616F6C;    // "load"
constexpr uint32_t SICHERN = 0x65766173;  // "save"
// Bit 17 of CommObj 546; it is ORed only into the value a 0x2204 read returns and is never stored
// in commObj_.
constexpr uint32_t BESCHAEFTIGT = 0x20000;

// Assembles at most the first four bytes of a download, least significant first; shorter data
// leaves the high bytes zero and extra bytes are ignored, so {0x34, 0x12} gives 0x1234 and empty
// data gives 0.
uint32_t Wert32(const std::vector<uint8_t>& d) {
    uint32_t w = 0;
    for (size_t i = 0; i < d.size() && i < 4; ++i) w |= static_cast<uint32_t>(d[i]) << (8 * i);
    return w;
}

}  // namespace

// Fixed identity for the base drive model; only the product code and serial number come from the
// caller.
Cia402Persoenlichkeit KinoTarS2Persoenlichkeit(uint32_t produkt, uint32_t seriennummer) {
    Cia402Persoenlichkeit p;
    p.name = "kinoTAR S2";
    p.hersteller = HERSTELLER_KINOTAR;
    p.produkt = produkt;
    p.seriennummer = seriennummer;
    p.softwareVersion = "S2 FW 3.06";
    p.heartbeatMs = HEARTBEAT_KINOTAR_MS;
    p.geberObjekt = false;
    p.faktorGruppe = true;  // velocities through 0x6094 and 0x6093
    p.homePositionAus2081 = false;
    p.quickStopBleibt = false;
    p.remoteImmer = true;
    return p;
}

// Takes any CanOpenSlave, so it is not tied to this class; the constructor below applies it to
// itself.
void KinoTarFirmwareWorteAnlegen(CanOpenSlave& geraet) {
    geraet.ObjektAnlegen(0x6510, 0xA9, Zugriff::NurLesen, 4, 0x00060003);
    geraet.ObjektAnlegen(0x6510, 0xAA, Zugriff::NurLesen, 4, 0);
    geraet.ObjektAnlegen(0x6510, 0xAD, Zugriff::NurLesen, 4, 0x00000001);
}

// Creates the manufacturer objects and seeds commObj_ with every id the channel accepts, then
// copies commObj_ into standard_ and gespeichert_. Anything seeded into commObj_ before that copy
// becomes both the default restored by "load" and the saved value restored by a reset. Ids added
// later need CommObjSetzen or AlleCommObjBekanntSetzen.
SimKinoTarS2Antrieb::SimKinoTarS2Antrieb(uint8_t knotenId, uint32_t produkt, uint32_t seriennummer)
    : SimCia402Antriebssim(knotenId, KinoTarS2Persoenlichkeit(produkt, seriennummer)) {
    KinoTarFirmwareWorteAnlegen(*this);
    // Starts commissioned; WerkszustandSetzen and a full reset in factory state set it back to 0.
    ObjektAnlegen(0x6510, 0xC0, Zugriff::NurLesen, 4, 0xBD2F);
    ObjektAnlegen(0x6510, 0x10, Zugriff::LesenSchreiben, 2, 0);
    ObjektAnlegen(0x6510, 0xF0, Zugriff::LesenSchreiben, 2, 0);
    for (uint16_t index = 0x2014; index <= 0x2017; ++index) {
        ObjektAnlegen(index, 1, Zugriff::LesenSchreiben, 4, 0);
        ObjektAnlegen(index, 2, Zugriff::LesenSchreiben, 4, 0);
    }
    ObjektAnlegen(0x2200, 0, Zugriff::LesenSchreiben, 4, 0);
    ObjektAnlegen(0x2204, 0, Zugriff::NurLesen, 4, 0);
    ObjektAnlegen(0x2214, 0, Zugriff::LesenSchreiben, 4, 0);
    ObjektAnlegen(0x2000, 1, Zugriff::NurLesen, 4, 0x04, true);
    ObjektAnlegen(0x200F, 0, Zugriff::NurLesen, 2, 0, true);
    ObjektAnlegen(0x2400, 1, Zugriff::NurLesen, 2, 0, true);
    ObjektAnlegen(0x2602, 1, Zugriff::NurLesen, 4, 0, true);
    ObjektAnlegen(0x60FD, 0, Zugriff::NurLesen, 4, 0, true);
    ObjektAnlegen(0x6077, 0, Zugriff::NurLesen, 2, 0, true);
    // Objects the axis-parameter list and the disable sequence write or read.
    // The factor group until the module sends its own: the position unit is
    // the drive's 1/65,536 revolution, the velocity unit that per second.
    ObjektAnlegen(0x6094, 1, Zugriff::LesenSchreiben, 4, 0x3C000);
    ObjektAnlegen(0x6094, 2, Zugriff::LesenSchreiben, 4, 0x10000);
    for (uint8_t sub = 1; sub <= 2; ++sub) {
        ObjektAnlegen(0x6093, sub, Zugriff::LesenSchreiben, 4, 1);
        ObjektAnlegen(0x6097, sub, Zugriff::LesenSchreiben, 4, 1);
        ObjektAnlegen(0x607B, sub, Zugriff::LesenSchreiben, 4, 0);
        // Sub 1 of 0x2415 is one byte wide, sub 2 four bytes.
        ObjektAnlegen(0x2415, sub, Zugriff::LesenSchreiben, sub == 1 ? 1 : 4, 0);
        ObjektAnlegen(0x60FE, sub, Zugriff::LesenSchreiben, 4, 0);
    }
    ObjektAnlegen(0x607E, 0, Zugriff::LesenSchreiben, 1, 0);
    ObjektAnlegen(0x6510, 0x11, Zugriff::LesenSchreiben, 2, 0);
    ObjektAnlegen(0x6510, 0x12, Zugriff::LesenSchreiben, 2, 0);
    ObjektAnlegen(0x6510, 0x20, Zugriff::LesenSchreiben, 2, 0);
    ObjektAnlegen(0x202F, 7, Zugriff::LesenSchreiben, 2, 0);
    ObjektAnlegen(0x2023, 0, Zugriff::LesenSchreiben, 4, 0);
    ObjektAnlegen(0x6075, 0, Zugriff::NurLesen, 4, 3000);  // motor rated current (mA)
    ObjektAnlegen(0x202D, 0, Zugriff::NurLesen, 4, 0);
    ObjektAnlegen(0x6062, 0, Zugriff::NurLesen, 4, 0);
    commObj_[COMMOBJ_GEBER_OPTION] = 0;
    commObj_[COMMOBJ_FREIGABELOGIK] = 2;
    commObj_[COMMOBJ_MESSPOSITION] = 0;
    // Ids seeded with 0 only so that a select of them through 0x2200 is accepted and not refused
    // as out of range.
    for (uint32_t id : {548u, 1366u, 1475u, 1476u, 1477u}) commObj_[id] = 0;
    commObj_[COMMOBJ_GEBER_SPEICHERN] = 0;
    ObjektAnlegen(0x2045, 0, Zugriff::LesenSchreiben, 2, 0);
    commObj_[COMMOBJ_MOTORTEMPERATUR] = 0;
    ObjektAnlegen(0x6065, 0, Zugriff::LesenSchreiben, 4, 0);
    // Velocity and position loop settings (gain, time, filter time or V max).
    for (uint16_t index : {uint16_t{0x60F9}, uint16_t{0x60FB}}) {
        ObjektAnlegen(index, 1, Zugriff::LesenSchreiben, 2, 0);
        ObjektAnlegen(index, 2, Zugriff::LesenSchreiben, 2, 0);
        ObjektAnlegen(index, 4, Zugriff::LesenSchreiben, index == 0x60FB ? 4 : 2, 0);
    }
    commObj_[COMMOBJ_GEBER_TYP] = 0;
    commObj_[COMMOBJ_STATUS] = 0;
    // User-unit settings (the RS232-unit lists).
    for (uint32_t id : {316u, 321u, 322u, 822u}) commObj_[id] = 0;
    for (uint32_t id = 824; id <= 838; ++id) commObj_[id] = 0;
    // Covers 1250 to 1253: the two chunk-index CommObjs and the two four-character data CommObjs
    // of the names.
    for (uint32_t id = COMMOBJ_PARAMETERSATZ_INDEX; id <= COMMOBJ_ANTRIEB_INDEX + 1; ++id) commObj_[id] = 0;
    ObjektAnlegen(0x1010, 1, Zugriff::LesenSchreiben, 4, 1);
    ObjektAnlegen(0x1011, 1, Zugriff::LesenSchreiben, 4, 1);
    standard_ = commObj_;
    gespeichert_ = commObj_;
}

// Writes all three maps, so neither a "load" (copies standard_) nor a reset (copies gespeichert_)
// undoes it. An id unknown before becomes selectable, and the limits of CommObjGrenzenSetzen are
// not applied here.
void SimKinoTarS2Antrieb::CommObjSetzen(uint32_t id, uint32_t wert) {
    Sperre lock(SimBus().Mutex());
    commObj_[id] = wert;
    gespeichert_[id] = wert;
    standard_[id] = wert;
}

// Checked only on writes through 0x2214, as unsigned numbers, so a negative value written as
// 0xFFFFFFFF counts as too high.
void SimKinoTarS2Antrieb::CommObjGrenzenSetzen(uint32_t id, uint32_t minimum, uint32_t maximum) {
    Sperre lock(SimBus().Mutex());
    grenzen_[id] = {minimum, maximum};
}

// Takes effect at the next "load", which copies it into the running busy count.
void SimKinoTarS2Antrieb::BeschaeftigtNachLadenSetzen(uint32_t lesungen) {
    Sperre lock(SimBus().Mutex());
    beschaeftigtNachLaden_ = lesungen;
}

uint32_t SimKinoTarS2Antrieb::AnzahlLaden() const {
    Sperre lock(SimBus().Mutex());
    return laden_;
}

uint32_t SimKinoTarS2Antrieb::AnzahlSichern() const {
    Sperre lock(SimBus().Mutex());
    return sichern_;
}

std::string SimKinoTarS2Antrieb::ParametersatzName() const {
    Sperre lock(SimBus().Mutex());
    // strnlen is bounded to 32 because a name that fills all 32 characters has no terminating NUL.
    return std::string(namen_[0], strnlen(namen_[0], 32));
}

std::string SimKinoTarS2Antrieb::AntriebsName() const {
    Sperre lock(SimBus().Mutex());
    return std::string(namen_[1], strnlen(namen_[1], 32));
}

// Strings longer than 32 characters are cut. The names also go into the saved copy, so a reset
// keeps them, while a "load" clears only the working names.
void SimKinoTarS2Antrieb::NamenSetzen(const std::string& parametersatz, const std::string& antrieb) {
    Sperre lock(SimBus().Mutex());
    std::memset(namen_, 0, sizeof namen_);
    std::memcpy(namen_[0], parametersatz.data(), std::min<size_t>(parametersatz.size(), 32));
    std::memcpy(namen_[1], antrieb.data(), std::min<size_t>(antrieb.size(), 32));
    std::memcpy(namenGespeichert_, namen_, sizeof namen_);
}

std::vector<std::pair<uint32_t, uint32_t>> SimKinoTarS2Antrieb::CommObjSchreibungen() const {
    Sperre lock(SimBus().Mutex());
    return schreibungen_;
}

// The base reset runs first. A communication-only reset keeps the working values; a full reset
// restores values and names from the last "save", drops any pending busy reads and, while still in
// factory state, clears the commissioning word again.
void SimKinoTarS2Antrieb::BeimReset(bool nurKommunikation) {
    SimCia402Antriebssim::BeimReset(nurKommunikation);
    if (nurKommunikation) return;
    // The working values come back from the saved parameter set.
    commObj_ = gespeichert_;
    std::memcpy(namen_, namenGespeichert_, sizeof namen_);
    beschaeftigt_ = 0;
    if (werkszustand_) WertSetzen(0x6510, 0xC0, 0);
}

// Uses find, so reading an unknown id gives 0 without creating it.
uint32_t SimKinoTarS2Antrieb::CommObj(uint32_t id) const {
    Sperre lock(SimBus().Mutex());
    auto it = commObj_.find(id);
    return it == commObj_.end() ? 0 : it->second;
}

uint32_t SimKinoTarS2Antrieb::GeberGespeichert() const {
    Sperre lock(SimBus().Mutex());
    return geberGespeichert_;
}

void SimKinoTarS2Antrieb::CommissioningSetzen(uint32_t wert) { WertSetzen(0x6510, 0xC0, wert); }

// The flag stays set until a "save" through 0x1010:1 clears it and sets the commissioning word to
// 0xBD2F.
void SimKinoTarS2Antrieb::WerkszustandSetzen() {
    Sperre lock(SimBus().Mutex());
    werkszustand_ = true;
    WertSetzen(0x6510, 0xC0, 0);
}

// No shown code clears the flag again.
void SimKinoTarS2Antrieb::AlleCommObjBekanntSetzen() {
    Sperre lock(SimBus().Mutex());
    alleBekannt_ = true;
}
void SimKinoTarS2Antrieb::KinoEingaengeSetzen(uint32_t eingaenge) { WertSetzen(0x60FD, 0, eingaenge); }
void SimKinoTarS2Antrieb::MeldungSetzen(uint16_t meldung) { WertSetzen(0x200F, 0, meldung); }
void SimKinoTarS2Antrieb::DrehmomentSetzen(int16_t wert) {
    Sperre lock(SimBus().Mutex());
    drehmoment_ = wert;
}

// A negative value is stored as its 16-bit two's-complement pattern, so -1 reads as 0xFFFF.
void SimKinoTarS2Antrieb::AnalogSetzen(int16_t wert) { WertSetzen(0x2400, 1, static_cast<uint16_t>(wert)); }

// For 0x2204:0 the selected CommObj value is copied into the object first, so the base read
// returns it. An unknown selection aborts with no object, which includes the initial selection 0
// unless 0 was set.
uint32_t SimKinoTarS2Antrieb::BeimSdoLesen(uint16_t index, uint8_t sub) {
    if (index == 0x2204 && sub == 0) {
        auto it = commObj_.find(auswahl_);
        if (it == commObj_.end()) return SdoAbort::KEIN_OBJEKT;
        uint32_t wert = it->second;
        // Each busy read consumes one count; with the default of 2 the first two reads after a
        // "load" carry 0x20000 and the third does not.
        if (auswahl_ == COMMOBJ_STATUS && beschaeftigt_ > 0) {
            --beschaeftigt_;
            wert |= BESCHAEFTIGT;
        }
        // The low three bits of the paired index CommObj pick one of eight four-character chunks,
        // packed first character in the top byte. Index 1 of the name "ABCDEFGH" gives characters
        // 4 to 7, 'E','F','G','H', so the read returns 0x45464748.
        if (auswahl_ == COMMOBJ_PARAMETERSATZ_INDEX + 1 || auswahl_ == COMMOBJ_ANTRIEB_INDEX + 1) {
            const int n = auswahl_ == COMMOBJ_PARAMETERSATZ_INDEX + 1 ? 0 : 1;
            const uint32_t k = commObj_[auswahl_ - 1] & 7u;
            wert = 0;
            for (uint32_t i = 0; i < 4; ++i) wert = wert << 8 | static_cast<uint8_t>(namen_[n][k * 4 + i]);
        }
        WertSetzen(0x2204, 0, wert);
    }
    return SimCia402Antriebssim::BeimSdoLesen(index, sub);
}

uint32_t SimKinoTarS2Antrieb::BeimSdoSchreiben(uint16_t index, uint8_t sub, const std::vector<uint8_t>& daten) {
    // Select: in all-known mode an unknown id up to 0xFFFF is created with 0 in all three maps.
    // Otherwise an unknown id is refused, auswahl_ keeps its old value and the base write is
    // skipped.
    if (index == 0x2200 && sub == 0) {
        const uint32_t id = Wert32(daten);
        if (alleBekannt_ && id <= 0xFFFF && commObj_.find(id) == commObj_.end()) {
            commObj_[id] = 0;
            standard_[id] = 0;
            gespeichert_[id] = 0;
        }
        if (commObj_.find(id) == commObj_.end()) return SdoAbort::WERTEBEREICH;
        auswahl_ = id;
    } else if (index == 0x2214 && sub == 0) {
        // Write: needs a valid selection. A value outside the limits returns before it is stored
        // or logged.
        auto it = commObj_.find(auswahl_);
        if (it == commObj_.end()) return SdoAbort::KEIN_OBJEKT;
        const uint32_t wert = Wert32(daten);
        if (auto g = grenzen_.find(auswahl_); g != grenzen_.end()) {
            if (wert > g->second.second) return SdoAbort::WERT_ZU_GROSS;
            if (wert < g->second.first) return SdoAbort::WERT_ZU_KLEIN;
        }
        it->second = wert;
        // Logged as written, before the encoder-store handling. Writing 0x12 to 490 logs 0x12,
        // stores 0x02 and counts one store. Writing 2 stores 0 and also counts one.
        SimProtokollieren(schreibungen_, std::pair<uint32_t, uint32_t>(auswahl_, wert));
        // The encoder store (bit 4, or the value 2, of CommObj 490) completes at once.
        if (auswahl_ == COMMOBJ_GEBER_SPEICHERN && (wert & 0x10u) != 0) {
            it->second &= ~0x10u;
            ++geberGespeichert_;
        } else if (auswahl_ == COMMOBJ_GEBER_SPEICHERN && wert == 2) {
            it->second = 0;
            ++geberGespeichert_;
        }
        // The inverse of the read packing in BeimSdoLesen: the top byte of the value becomes the
        // first character of the chunk.
        if (auswahl_ == COMMOBJ_PARAMETERSATZ_INDEX + 1 || auswahl_ == COMMOBJ_ANTRIEB_INDEX + 1) {
            const int n = auswahl_ == COMMOBJ_PARAMETERSATZ_INDEX + 1 ? 0 : 1;
            const uint32_t k = commObj_[auswahl_ - 1] & 7u;
            for (uint32_t i = 0; i < 4; ++i) namen_[n][k * 4 + i] = static_cast<char>(wert >> (24 - 8 * i));
        }
    } else if (index == 0x1011 && sub == 1 && Wert32(daten) == LADEN) {
        commObj_ = standard_;
        std::memset(namen_, 0, sizeof namen_);
        beschaeftigt_ = beschaeftigtNachLaden_;
        ++laden_;
    } else if (index == 0x1010 && sub == 1 && Wert32(daten) == SICHERN) {
        gespeichert_ = commObj_;
        std::memcpy(namenGespeichert_, namen_, sizeof namen_);
        ++sichern_;
        // A saved parameter set commissions a drive out of the box.
        if (werkszustand_) {
            werkszustand_ = false;
            WertSetzen(0x6510, 0xC0, 0xBD2F);
        }
    }
    // Every write not refused above, "load" and "save" included, is passed on to the base model.
    return SimCia402Antriebssim::BeimSdoSchreiben(index, sub, daten);
}

void SimKinoTarS2Antrieb::BeimSchritt(uint64_t ms) {
    // The base step runs first, so 0x6041 read below is this step's statusword.
    SimCia402Antriebssim::BeimSchritt(ms);
    // Drive status: bit 0 homed, bit 1 power stage enabled, bit 2 enable possible.
    const uint16_t sw = static_cast<uint16_t>(Wert(0x6041, 0));
    // Bit 2 (enable possible) is always set. Under the mask 0x6F, the value 0x27 is the CiA-402
    // "operation enabled" pattern.
    uint32_t status = 0x04;
    if ((sw & 0x6F) == 0x27) status |= 0x02;
    // Homed once the homing mode reports homing attained; kept until power-off.
    if (Wert(0x6060, 0) == 6 && (sw & 0x1400) == 0x1400) referenziert_ = true;
    if (referenziert_) status |= 0x01;
    WertSetzen(0x2000, 1, status);
    // The signed torque goes out as its 16-bit two's-complement pattern.
    WertSetzen(0x6077, 0, static_cast<uint16_t>(drehmoment_));
}
