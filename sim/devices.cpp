// Simulated device personalities.
#include "sim/devices.h"

#include "sim/cia402_drive.h"
#include "sim/kinotar_s2.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/platform.h"

namespace {

// Vendor id that SimPnoz writes into the relay's identity.
constexpr uint32_t HERSTELLER_PNOZ = 393;

// Default heartbeat periods: every coupler and the KSvario controller start with 400 ms, the
// safety relay with 402 ms. HeartbeatStandardSetzen turns either into object 0x1017:0.
constexpr uint16_t HEARTBEAT_KOPPLER_MS = 400;
constexpr uint16_t HEARTBEAT_PNOZ_MS = 402;

// Special terminals answer on node id + 48.
constexpr uint32_t SONDERKLEMME_VERSATZ = 48;
// Register of a special terminal that holds its type. SonderklemmenSetzen seeds it, and
// BeimTelegramm puts the type back after any register write, so the master always reads the
// configured type here.
constexpr int SONDERKLEMME_TYP_REGISTER = 8;

// A block of n I/O objects index:1..n of `groesse` bytes with the count in sub 0.
void BlockAnlegen(CanOpenSlave& s, uint16_t index, uint8_t anzahl, uint8_t groesse, Zugriff zugriff) {
    // Sub 0 is a read-only byte holding the count. With anzahl 0 the loop creates nothing and only
    // the count 0 remains. For example, anzahl 3 and groesse 2 give index:1..3 as 2-byte objects.
    s.ObjektAnlegen(index, 0, Zugriff::NurLesen, 1, anzahl);
    for (uint8_t i = 1; i <= anzahl; ++i) s.ObjektAnlegen(index, i, zugriff, groesse, 0, true);
}

}  // namespace

// ---- base ------------------------------------------------------------------------------------

SimCanGeraet::SimCanGeraet(uint8_t knotenId, std::string name) : CanOpenSlave(knotenId, std::move(name)) {}

// Other setters in this file also call ObjektAnlegen again on an object that already exists, to
// give it a new value. Here it is 0x1017:0 as a read-write 2-byte object.
void SimCanGeraet::HeartbeatStandardSetzen(uint16_t ms) { ObjektAnlegen(0x1017, 0, Zugriff::LesenSchreiben, 2, ms); }

// Reads bytes 0..3 unchecked, so the caller must make sure the frame has at least 4 data bytes
// (SimKsVario checks this). Only the top three bits of byte 0 count. 0x20 is an initiate download
// and 0x40 an initiate upload. An expedited download such as 0x2B therefore matches too.
void SimCanGeraet::ParameterMitAnfrageAnlegen(const CanTelegramm& t, uint16_t von, uint16_t bis) {
    const uint8_t kommando = t.daten[0] & 0xE0;
    // Index is little-endian in bytes 1..2. For example, request 40 10 21 05 asks to upload
    // 0x2110:5. If that object is missing and 0x2110 lies in von..bis, it is created first.
    const uint16_t index = static_cast<uint16_t>(t.daten[1] | t.daten[2] << 8);
    const uint8_t sub = t.daten[3];
    // An object that already exists is left alone, so a second access keeps the value written
    // before.
    if ((kommando == 0x20 || kommando == 0x40) && index >= von && index <= bis && !Vorhanden(index, sub)) {
        ObjektAnlegen(index, sub, Zugriff::LesenSchreiben, 4, 0);
    }
}

// ---- drives ------------------------------------------------------------------------------------

SimCia402Antrieb::SimCia402Antrieb(uint8_t knotenId, std::string_view name, uint32_t hersteller, uint32_t produkt,
                                   uint32_t seriennummer, uint32_t geraeteTyp, std::string_view softwareVersion)
    : SimCanGeraet(knotenId, std::string(name)) {
    // Hardware text "HW1". The whole identity is in place before Einschalten is called.
    IdentitaetSetzen(geraeteTyp, name, hersteller, produkt, 1, seriennummer, "HW1", softwareVersion);
    Einschalten();
}

// Delegates to the constructor above, so the personality's geraeteTyp, not SIM_GERAETETYP_SERVO,
// becomes object 0x1000.
SimCia402Antrieb::SimCia402Antrieb(uint8_t knotenId, const Cia402Persoenlichkeit& p)
    : SimCia402Antrieb(knotenId, p.name, p.hersteller, p.produkt, p.seriennummer, p.geraeteTyp, p.softwareVersion) {}

// The identities come from the personalities of the full drive model, so that
// both simulations of a family answer the same.

SimEpos::SimEpos(uint8_t knotenId, bool epos2) : SimCia402Antrieb(knotenId, EposPersoenlichkeit(epos2)) {}

// The name is copied into the personality together with the given vendor. The personality supplies
// the rest of the identity.
SimSkarnavel::SimSkarnavel(uint8_t knotenId, std::string_view name, uint32_t hersteller)
    : SimCia402Antrieb(knotenId, SkarnavelPersoenlichkeit(std::string(name), hersteller)) {}

// SimOrbiDyn: sim/orbidyn_drive.cpp.

SimVennaFlux::SimVennaFlux(uint8_t knotenId) : SimCia402Antrieb(knotenId, VennaFluxPersoenlichkeit()) {}

// The base constructor has already called Einschalten. The firmware words are therefore created
// after power-on.
SimKinoTarS2::SimKinoTarS2(uint8_t knotenId, uint32_t produkt, uint32_t seriennummer)
    : SimCia402Antrieb(knotenId, KinoTarS2Persoenlichkeit(produkt, seriennummer)) {
    KinoTarFirmwareWorteAnlegen(*this);
}

// SimLinMot: sim/linmot_drive.cpp.

// SimRq: the command-code drive of sim/command_drive.cpp.

// SimQjrt: the command-code drive of sim/command_drive.cpp.

// ---- I/O couplers --------------------------------------------------------------------------------

SimIoKoppler::SimIoKoppler(uint8_t knotenId, std::string_view name, uint8_t typByte, SimIoBloecke b,
                           uint32_t hersteller, uint32_t produkt)
    : SimCanGeraet(knotenId, std::string(name)) {
    // Type byte goes into bits 16..23 above the profile. For example, typByte 0x0F gives
    // 0x000F0191. Serial number 0, software "V1".
    IdentitaetSetzen(SIM_GERAETETYP_IO | static_cast<uint32_t>(typByte) << 16, name, hersteller, produkt, 1, 0, "HW1",
                     "V1");
    // Digital blocks are 1-byte objects; 16-bit and analogue blocks are 2-byte objects. The
    // default SimIoBloecke gives one digital input block and one output block only.
    BlockAnlegen(*this, 0x6000, b.digitalEin, 1, Zugriff::NurLesen);
    BlockAnlegen(*this, 0x6200, b.digitalAus, 1, Zugriff::LesenSchreiben);
    BlockAnlegen(*this, 0x6100, b.ein16Bit, 2, Zugriff::NurLesen);
    BlockAnlegen(*this, 0x6300, b.aus16Bit, 2, Zugriff::LesenSchreiben);
    BlockAnlegen(*this, 0x6401, b.analogEin, 2, Zugriff::NurLesen);
    BlockAnlegen(*this, 0x6411, b.analogAus, 2, Zugriff::LesenSchreiben);
    // Starts with no special terminals. SonderklemmenSetzen rewrites this count later.
    ObjektAnlegen(0x2C00, 0, Zugriff::NurLesen, 1, 0);
    // Terminal register access: sub 0 the terminal count.
    ObjektAnlegen(0x4501, 0, Zugriff::NurLesen, 2, 0);
    // TPDO5..7 / RPDO5..7 carry the analogue channels and the special
    // terminals on the COB-IDs of node id + 48, as the master configures them.
    PdoAnzahlSetzen(7, 7);
    // The two 6-byte terminal objects on 0x2C00 and 0x2D00 exist whether or not a special terminal
    // is configured.
    for (uint8_t t = 1; t <= 2; ++t) {
        ObjektAnlegen(0x2C00, t, Zugriff::NurLesen, 6, 0, true);
        ObjektAnlegen(0x2D00, t, Zugriff::LesenSchreiben, 6, 0, true);
    }
    // Four subs of the analogue settings are created as soon as there is one analogue input block,
    // whatever the block count.
    if (b.analogEin > 0) {
        ObjektAnlegen(0x6423, 0, Zugriff::LesenSchreiben, 1, 0);
        for (uint8_t s = 1; s <= 4; ++s) {
            ObjektAnlegen(0x6421, s, Zugriff::LesenSchreiben, 1, 0);
            // The delta is written as a word or a double word by the masters.
            DatenAnlegen(0x6426, s, Zugriff::LesenSchreiben, {0, 0, 0, 0});
        }
    }
    // Same for the analogue outputs: 0x4411:1..4 exist with any non-zero output block count.
    if (b.analogAus > 0) {
        for (uint8_t s = 1; s <= 4; ++s) ObjektAnlegen(0x4411, s, Zugriff::LesenSchreiben, 1, 0);
    }
    std::vector<uint32_t> ein;
    // At most eight digital blocks, 8 bits each, go into PDO 1. For example, digitalEin 10 maps
    // 0x6000:1..8, a full 64-bit PDO. Blocks 9 and 10 stay unmapped. The first argument false is
    // used here and in SimPnoz for inputs, true for outputs.
    for (uint8_t i = 1; i <= std::min<uint8_t>(b.digitalEin, 8); ++i) ein.push_back(AbbildungsEintrag(0x6000, i, 8));
    if (!ein.empty()) PdoStandard(false, 1, ein);
    std::vector<uint32_t> aus;
    for (uint8_t i = 1; i <= std::min<uint8_t>(b.digitalAus, 8); ++i) aus.push_back(AbbildungsEintrag(0x6200, i, 8));
    if (!aus.empty()) PdoStandard(true, 1, aus);
    // Einschalten comes after every object and mapping has been created.
    HeartbeatStandardSetzen(HEARTBEAT_KOPPLER_MS);
    Einschalten();
}

void SimIoKoppler::SonderklemmenSetzen(uint16_t typA, uint16_t typB) {
    // Each public accessor of the terminals takes the bus's recursive mutex. ProzessdatenSenden
    // and BeimTelegramm do not take it themselves.
    std::lock_guard<std::recursive_mutex> lock(SimBus().Mutex());
    // Both terminals are reset entirely: registers, count and status go back to zero before the
    // new types are stored.
    klemmen_[0] = Klemme{};
    klemmen_[1] = Klemme{};
    klemmen_[0].typ = typA;
    klemmen_[1].typ = typB;
    klemmen_[0].reg[SONDERKLEMME_TYP_REGISTER] = typA;
    klemmen_[1].reg[SONDERKLEMME_TYP_REGISTER] = typB;
    // Terminal B only counts when A is set. (5101, 0) gives 1, (5101, 5111) gives 2, (0, 5111)
    // gives 0.
    const uint8_t anzahl = typA == 0 ? 0 : (typB == 0 ? 1 : 2);
    ObjektAnlegen(0x2C00, 0, Zugriff::NurLesen, 1, anzahl);
}

void SimIoKoppler::ZaehlerstandSetzen(int klemme, uint16_t wert) {
    std::lock_guard<std::recursive_mutex> lock(SimBus().Mutex());
    // Only terminals 1 and 2 are accepted; any other number is ignored.
    if (klemme != 1 && klemme != 2) return;
    Klemme& k = klemmen_[klemme - 1];
    // Without a change no frame is sent. For example, setting 7 twice sends one frame. Outside
    // Operational, or with no terminal type, the count is only stored and goes out with the next
    // process answer.
    const bool geaendert = k.zaehler != wert;
    k.zaehler = wert;
    // A running counter terminal sends its process data when its count changes.
    if (geaendert && k.typ != 0 && Zustand() == NmtZustand::Operational) ProzessdatenSenden(klemme - 1);
}

void SimIoKoppler::ProzessdatenSenden(int nummer) {
    const Klemme& k = klemmen_[nummer];
    // Frame layout: status, count low byte, count high byte, then three zero bytes.
    const uint8_t daten[6] = {k.status, static_cast<uint8_t>(k.zaehler), static_cast<uint8_t>(k.zaehler >> 8), 0, 0, 0};
    // Terminal A answers on 0x280 and B on 0x380, plus node id plus 48. For example, node 17,
    // terminal A gives 0x280 + 65 = 0x2C1.
    TelegrammSenden((nummer == 0 ? 0x280u : 0x380u) + KnotenId() + SONDERKLEMME_VERSATZ, daten, 6);
}

uint16_t SimIoKoppler::Zaehlerstand(int klemme) const {
    std::lock_guard<std::recursive_mutex> lock(SimBus().Mutex());
    // An invalid terminal number reads 0 rather than failing.
    return klemme == 1 || klemme == 2 ? klemmen_[klemme - 1].zaehler : 0;
}

uint16_t SimIoKoppler::KlemmenRegister(int klemme, int registerNummer) const {
    std::lock_guard<std::recursive_mutex> lock(SimBus().Mutex());
    // The register number is checked against the 64 registers of a Klemme; anything outside reads
    // 0.
    if ((klemme != 1 && klemme != 2) || registerNummer < 0 || registerNummer >= 64) return 0;
    return klemmen_[klemme - 1].reg[registerNummer];
}

void SimIoKoppler::BusklemmenSetzen(uint16_t anzahl) {
    std::lock_guard<std::recursive_mutex> lock(SimBus().Mutex());
    // Sub 0 keeps the full 16-bit count, but subs can only go up to 255. For example, anzahl 300
    // stores 300 and creates 0x4501:1..255.
    ObjektAnlegen(0x4501, 0, Zugriff::NurLesen, 2, anzahl);
    for (uint32_t t = 1; t <= anzahl && t <= 255; ++t) {
        ObjektAnlegen(0x4501, static_cast<uint8_t>(t), Zugriff::LesenSchreiben, 4, 0);
    }
}

uint16_t SimIoKoppler::BusklemmenRegister(uint8_t klemme, uint8_t kanal, uint8_t registerNummer) const {
    std::lock_guard<std::recursive_mutex> lock(SimBus().Mutex());
    auto it = busklemmenRegister_.find(RegisterSchluessel(klemme, kanal, registerNummer));
    // A register never written reads 0.
    return it == busklemmenRegister_.end() ? 0 : it->second;
}

void SimIoKoppler::BusklemmenRegisterSetzen(uint8_t klemme, uint8_t kanal, uint8_t registerNummer, uint16_t wert) {
    std::lock_guard<std::recursive_mutex> lock(SimBus().Mutex());
    // Test access that bypasses the write enable kept in busklemmenOffen_.
    busklemmenRegister_[RegisterSchluessel(klemme, kanal, registerNummer)] = wert;
}

void SimIoKoppler::NachSdoSchreiben(uint16_t index, uint8_t sub) {
    // Only writes to a terminal sub of 0x4501 matter. Sub 0, the count, is left alone.
    if (index != 0x4501 || sub == 0) return;
    const std::vector<uint8_t> b = Bytes(index, sub);
    if (b.size() < 4) return;
    // Layout of the 4 bytes: value little-endian in bytes 0..1, register in byte 2, channel in
    // bits 0..6 of byte 3. Bit 7 of byte 3 marks a write.
    const uint8_t reg = b[2];
    const uint8_t kanal = static_cast<uint8_t>(b[3] & 0x7F);
    const uint16_t wert = static_cast<uint16_t>(b[0] | b[1] << 8);
    // The enable is kept per terminal and channel, with the register field set to 0.
    const uint32_t offen = RegisterSchluessel(sub, kanal, 0);
    if ((b[3] & 0x80) != 0) {
        // Register 31 is stored whatever its value. Only the value 0x1235 opens the channel; any
        // other value closes it again.
        if (reg == 31) {
            busklemmenOffen_[offen] = wert == 0x1235;
            busklemmenRegister_[RegisterSchluessel(sub, kanal, reg)] = wert;
        } else if (busklemmenOffen_[offen]) {
            busklemmenRegister_[RegisterSchluessel(sub, kanal, reg)] = wert;
        }
        return;
    }
    // A read request: the value comes with the next upload.
    const auto it = busklemmenRegister_.find(RegisterSchluessel(sub, kanal, reg));
    const uint16_t v = it == busklemmenRegister_.end() ? 0 : it->second;
    // Packs the answer into the object for the next upload: value in bytes 0..1, register in byte
    // 2, channel in byte 3. For example, register 5, channel 1, value 0x0100 gives 0x01050100.
    WertSetzen(index, sub, static_cast<uint64_t>(v) | static_cast<uint64_t>(reg) << 16 | static_cast<uint64_t>(kanal) << 24);
}

bool SimIoKoppler::BeimTelegramm(const CanTelegramm& t) {
    // Extended and remote frames are never taken, and neither is any COB-ID other than the two
    // below.
    if (t.erweitert || t.remote) return false;
    const uint32_t id = KnotenId() + SONDERKLEMME_VERSATZ;
    int nummer = -1;
    // Terminal A listens on 0x300 and B on 0x400, plus node id plus 48.
    if (t.id == 0x300u + id) nummer = 0;
    if (t.id == 0x400u + id) nummer = 1;
    if (nummer < 0) return false;
    Klemme& k = klemmen_[nummer];
    // From here on the frame returns true even when it is ignored. This happens with no terminal
    // type, outside Operational, or with fewer than 3 bytes.
    if (k.typ == 0 || Zustand() != NmtZustand::Operational || t.laenge < 3) return true;
    const uint8_t steuer = t.daten[0];
    const uint16_t wert = static_cast<uint16_t>(t.daten[1] | t.daten[2] << 8);
    if ((steuer & 0x80) != 0) {
        // Register communication: 0x80 | register reads, 0xC0 | register writes.
        const int reg = steuer & 0x3F;
        if ((steuer & 0x40) != 0) {
            k.reg[reg] = wert;
            if (reg == SONDERKLEMME_TYP_REGISTER) k.reg[reg] = k.typ;  // the type cannot be changed
        }
        // Reads and writes get the same answer: the control byte and the register's value. For
        // example, C3 with value 0x1234 stores it in register 3 and answers C3 34 12 00 00 00.
        const uint8_t antwort[6] = {steuer, static_cast<uint8_t>(k.reg[reg]), static_cast<uint8_t>(k.reg[reg] >> 8),
                                    0, 0, 0};
        TelegrammSenden((nummer == 0 ? 0x280u : 0x380u) + id, antwort, 6);
        return true;
    }
    // Process data: control bit 2 presets the count with the value.
    if ((steuer & 0x04) != 0) {
        k.zaehler = wert;
        k.status = static_cast<uint8_t>(k.status | 0x04);
    } else {
        k.status = static_cast<uint8_t>(k.status & ~0x04);
    }
    ProzessdatenSenden(nummer);
    return true;
}

// ---- further I/O devices -----------------------------------------------------------------------------

SimKsVario::SimKsVario(uint8_t knotenId) : SimCanGeraet(knotenId, "KSvario") {
    // Device type is profile 401 with type byte 0. Serial number 0.
    IdentitaetSetzen(SIM_GERAETETYP_IO, "KSvario", 0x0000029C, 0x00005600, 1, 0, "HW1", "V1");
    ObjektAnlegen(0x2000, 0x01, Zugriff::LesenSchreiben, 4, 0, true);
    ObjektAnlegen(0x2000, 0x02, Zugriff::LesenSchreiben, 4, 0, true);
    // Both 4-byte parameters are mapped as 32 bits each into PDO 1 on the output side.
    PdoStandard(true, 1, {AbbildungsEintrag(0x2000, 0x01, 32), AbbildungsEintrag(0x2000, 0x02, 32)});
    HeartbeatStandardSetzen(HEARTBEAT_KOPPLER_MS);
    Einschalten();
}

bool SimKsVario::BeimTelegramm(const CanTelegramm& t) {
    // Only SDO requests to 0x600 plus node id with at least the 4 bytes that
    // ParameterMitAnfrageAnlegen reads are taken.
    if (t.erweitert || t.remote || t.id != 0x600u + KnotenId() || t.laenge < 4) return false;
    // An initiate request for a parameter object creates it.
    ParameterMitAnfrageAnlegen(t, 0x2000, 0x5FFF);
    const uint16_t index = static_cast<uint16_t>(t.daten[1] | t.daten[2] << 8);
    const uint8_t sub = t.daten[3];
    // The controller takes integers as 16-bit expedited downloads (0x2B) into
    // its 4-byte parameters: the value is the two bytes, zero-extended.
    if (t.daten[0] == 0x2B && index >= 0x2000 && index <= 0x5FFF && t.laenge == 8) {
        WertSetzen(index, sub, static_cast<uint64_t>(t.daten[4] | t.daten[5] << 8));
        // Download response 0x60 with the index and sub of the request.
        const uint8_t antwort[8] = {0x60, t.daten[1], t.daten[2], sub, 0, 0, 0, 0};
        TelegrammSenden(0x580u + KnotenId(), antwort, 8);
        return true;
    }
    return false;
}

SimPnoz::SimPnoz(uint8_t knotenId, bool mc6p)
    : SimCanGeraet(knotenId, mc6p ? "PNOZmulti mc6p CANopen" : "PNOZ m ES CANopen") {
    // Device type 0, serial number 0.
    IdentitaetSetzen(0, mc6p ? "PNOZmulti mc6p CANopen" : "PNOZ m ES CANopen", HERSTELLER_PNOZ, 0x00000773, 1, 0,
                     "HW1", "V1");
    // Input n (0x2000:n) is mapped whole, as 64 bits, into transmit PDO n. Output n (0x2100:n)
    // goes into receive PDO n.
    for (uint8_t n = 1; n <= 4; ++n) {
        ObjektAnlegen(0x2000, n, Zugriff::NurLesen, 8, 0, true);
        ObjektAnlegen(0x2100, n, Zugriff::LesenSchreiben, 8, 0, true);
        PdoStandard(false, n, {AbbildungsEintrag(0x2000, n, 64)});
        PdoStandard(true, n, {AbbildungsEintrag(0x2100, n, 64)});
    }
    // Called after all eight mappings are in place.
    AbbildungFestSetzen(true);
    HeartbeatStandardSetzen(HEARTBEAT_PNOZ_MS);
    Einschalten();
}

void SimPnoz::EingaengeSetzen(int nummer, uint64_t wert) {
    // A number outside 1..4 is silently ignored.
    if (nummer >= 1 && nummer <= 4) WertSetzen(0x2000, static_cast<uint8_t>(nummer), wert);
}

uint64_t SimPnoz::Ausgaenge(int nummer) const {
    // A number outside 1..4 reads 0.
    return nummer >= 1 && nummer <= 4 ? Wert(0x2100, static_cast<uint8_t>(nummer)) : 0;
}

void SimPnoz::SpiegelnSetzen(bool spiegeln) {
    // Written under the bus mutex; BeimRpdo reads it without taking the lock itself.
    std::lock_guard<std::recursive_mutex> lock(SimBus().Mutex());
    spiegeln_ = spiegeln;
}

// Ignores the frame bytes and copies the stored value of 0x2100:n into 0x2000:n.
void SimPnoz::BeimRpdo(int nummer, const uint8_t*, uint8_t) {
    if (spiegeln_ && nummer >= 1 && nummer <= 4) {
        WertSetzen(0x2000, static_cast<uint8_t>(nummer), Wert(0x2100, static_cast<uint8_t>(nummer)));
    }
}


// ---- a whole bus -------------------------------------------------------------------------------------

namespace {

std::string Klein(std::string_view text) {
    std::string s(text);
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Accepts decimal or 0x-prefixed hex, and the whole text must be a number. "12a", "-1", "+1", a
// bare "0x" and values beyond 32 bits all fail, leaving *wert as it was.
bool ZahlLesen(std::string_view text, uint32_t* wert) {
    if (text.empty()) return false;
    int basis = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        basis = 16;
    }
    auto [ende, fehler] = std::from_chars(text.data(), text.data() + text.size(), *wert, basis);
    return fehler == std::errc() && ende == text.data() + text.size();
}

// "kinotar[/product[/serial[/fresh]]]": the product code (default 8197), the
// serial number (default 100000) and "fresh" for a drive out of the box. The
// drive of a whole machine knows every CommObj id of its parameter set.
std::unique_ptr<CanOpenSlave> KinoTarErzeugen(std::string_view variante, uint8_t id) {
    uint32_t werte[2] = {8197, 100000};
    bool frisch = false;
    // i counts parts, not numbers. Only the first two parts may be numbers. "fresh" may stand at
    // any place, in any case. For example, "8202/5/fresh" gives product 8202, serial 5, fresh.
    // "fresh/7" keeps product 8197 and sets serial 7.
    for (int i = 0; !variante.empty(); ++i) {
        const size_t strich = variante.find('/');
        const std::string_view teil = variante.substr(0, strich);
        variante = strich == std::string_view::npos ? std::string_view() : variante.substr(strich + 1);
        uint32_t zahl = 0;
        if (i < 2 && ZahlLesen(teil, &zahl)) {
            werte[i] = zahl;
        } else if (Klein(teil) == "fresh") {
            frisch = true;
        } else {
            // An empty part (as in "8197//fresh"), a third number or an unknown word rejects the
            // whole entry. The caller then reports an unknown device family.
            return nullptr;
        }
    }
    auto antrieb = std::make_unique<SimKinoTarS2Antrieb>(id, werte[0], werte[1]);
    // Every CommObj id is made known before a fresh drive is put into its factory state.
    antrieb->AlleCommObjBekanntSetzen();
    if (frisch) antrieb->WerkszustandSetzen();
    return antrieb;
}

std::unique_ptr<CanOpenSlave> GeraetErzeugen(const std::string& familie, std::string_view variante, uint8_t id) {
    uint32_t zahl = 0;
    // Only orbidyn uses this number. "orbidyn/599" gives vendor 599; a variant that is not a
    // number falls back to 313.
    const bool mitZahl = ZahlLesen(variante, &zahl);
    // EPOS drives of a whole machine run the full CiA-402 drive model, so the
    // controller can switch them on and move them.
    if (familie == "epos") return std::make_unique<SimCia402Antriebssim>(id, EposPersoenlichkeit(false));
    if (familie == "epos2") return std::make_unique<SimCia402Antriebssim>(id, EposPersoenlichkeit(true));
    if (familie == "skarnavel") {
        return std::make_unique<SimCia402Antriebssim>(
            id, SkarnavelPersoenlichkeit(variante.empty() ? std::string("SK4080C1") : std::string(variante)));
    }
    // Must come after the exact "skarnavel" test, which also starts with "sk". The name is
    // upper-cased and the variant appended as written. For example, "sk4090c1" with variant "24"
    // gives "SK4090C1/24".
    if (familie.rfind("sk", 0) == 0) {
        // "sk4080c1" or "sk4080c1/24" names the drive directly.
        std::string name = familie;
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
        if (!variante.empty()) name += "/" + std::string(variante);
        return std::make_unique<SimCia402Antriebssim>(id, SkarnavelPersoenlichkeit(name));
    }
    if (familie == "orbidyn") return std::make_unique<SimOrbiDyn>(id, mitZahl ? zahl : 313);
    if (familie == "vennaflux") return std::make_unique<SimCia402Antriebssim>(id, VennaFluxPersoenlichkeit());
    if (familie == "kinotar") return KinoTarErzeugen(variante, id);
    if (familie == "linmot-e1100") {
        return std::make_unique<SimLinMotE1100>(id, variante.empty() ? std::string_view("2861") : variante);
    }
    if (familie == "linmot-b1100") return std::make_unique<SimLinMotB1100>(id);
    if (familie == "rq3") return std::make_unique<SimRq3>(id, variante.empty() ? std::string_view("RQ3-80") : variante);
    if (familie == "rq8") return std::make_unique<SimRq8>(id);
    if (familie == "qjrt") return std::make_unique<SimQjrt>(id);
    if (familie == "bk5120") return std::make_unique<SimBk5120>(id);
    if (familie == "lc5100") return std::make_unique<SimLc5100>(id);
    if (familie == "bk5150") return std::make_unique<SimBk5150>(id);
    if (familie == "il2301") return std::make_unique<SimIl2301>(id);
    if (familie == "ip1001") return std::make_unique<SimIp1001>(id);
    if (familie == "cpv") return std::make_unique<SimFestoCpv>(id, variante.empty() ? std::string_view("CO2") : variante);
    if (familie == "fb14") return std::make_unique<SimFestoFb14>(id);
    if (familie == "cteu") return std::make_unique<SimFestoCteu>(id);
    if (familie == "mbm") return std::make_unique<SimMurrMbm>(id);
    if (familie == "ksvario") return std::make_unique<SimKsVario>(id);
    // The variant "mc6p" is matched in any case. Every other family ignores its variant, and an
    // unknown family yields nullptr.
    if (familie == "pnoz") return std::make_unique<SimPnoz>(id, Klein(variante) == "mc6p");
    if (familie == "dtm425") return std::make_unique<SimDtm425>(id);
    return nullptr;
}

}  // namespace

std::vector<std::unique_ptr<CanOpenSlave>> SimBusBestuecken(std::string_view beschreibung, std::string* fehler) {
    std::vector<std::unique_ptr<CanOpenSlave>> geraete;
    // Reporting is skipped when no error string is given. Each bad entry adds one line and does
    // not stop the rest.
    auto melden = [&](std::string_view eintrag, const char* grund) {
        if (fehler == nullptr) return;
        *fehler += std::string(eintrag) + ": " + grund + "\n";
    };
    size_t pos = 0;
    while (pos < beschreibung.size()) {
        // Any run of blanks, commas, semicolons, tabs or newlines separates entries; the empty
        // entries this makes are skipped.
        const size_t ende = beschreibung.find_first_of(" ,;\t\n", pos);
        const std::string_view eintrag =
            beschreibung.substr(pos, ende == std::string_view::npos ? std::string_view::npos : ende - pos);
        pos = ende == std::string_view::npos ? beschreibung.size() : ende + 1;
        if (eintrag.empty()) continue;

        std::string_view kopf = eintrag;
        std::string_view idText;
        // The node id follows the last ':' and the variant follows the first '/' of the rest. For
        // example, "SK4090C1/24:3" gives family "sk4090c1", variant "24", id 3.
        if (const size_t doppelpunkt = eintrag.rfind(':'); doppelpunkt != std::string_view::npos) {
            kopf = eintrag.substr(0, doppelpunkt);
            idText = eintrag.substr(doppelpunkt + 1);
        }
        std::string_view variante;
        if (const size_t strich = kopf.find('/'); strich != std::string_view::npos) {
            variante = kopf.substr(strich + 1);
            kopf = kopf.substr(0, strich);
        }
        const std::string familie = Klein(kopf);
        // Without an id, only pnoz gets one (53), even for "pnoz:". Every other family is left
        // with 0 and rejected by the range check.
        uint32_t id = familie == "pnoz" && idText.empty() ? 53 : 0;
        if (!idText.empty() && !ZahlLesen(idText, &id)) {
            melden(eintrag, "node id unreadable");
            continue;
        }
        // Checked before the narrowing cast, so for example 300 is rejected rather than wrapping
        // to 44.
        if (id < 1 || id > 127) {
            melden(eintrag, "node id outside 1..127");
            continue;
        }
        auto geraet = GeraetErzeugen(familie, variante, static_cast<uint8_t>(id));
        if (!geraet) {
            melden(eintrag, "unknown device family");
            continue;
        }
        geraete.push_back(std::move(geraet));
    }
    // The caller owns the devices; dropping the vector destroys them.
    return geraete;
}

int SimBusAusUmgebungBestuecken() {
    // Read on every call. Without the variable nothing is reported and 0 is returned; an empty
    // value builds no devices.
    const char* beschreibung = std::getenv("TVX_SIM_BUS");
    if (beschreibung == nullptr) return 0;
    // The lock guards only the kept vector; parsing and building run outside it.
    static std::mutex sperre;
    // Devices stay alive until the process ends. Each call appends, so calling twice builds the
    // described bus twice.
    static std::vector<std::unique_ptr<CanOpenSlave>> geraete;
    std::string fehler;
    auto neu = SimBusBestuecken(beschreibung, &fehler);
    // All bad entries go out in one debug message, one line each, behind the variable's name.
    if (!fehler.empty()) DebugAusgabe(("TVX_SIM_BUS: " + fehler).c_str());
    const int anzahl = static_cast<int>(neu.size());
    std::lock_guard<std::mutex> lock(sperre);
    for (auto& g : neu) geraete.push_back(std::move(g));
    return anzahl;
}
