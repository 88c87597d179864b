// Core of a simulated CANopen slave (see canopen_slave.h).
#include "sim/canopen_slave.h"

#include <algorithm>
#include <cstring>

namespace {

// SondereSchreiben returns this sentinel so that SdoSchreiben reports success and runs
// NachSdoSchreiben without copying the written bytes into the entry. Any abort code equal to 1
// would be read the same way.
constexpr uint32_t NICHT_SPEICHERN = 1;  // internal: download accepted, value not stored
// Upper bound for a segmented download, checked against both the announced size and the bytes
// collected so far. Either one exceeding it aborts with SPEICHER.
constexpr size_t MAX_SEGMENTIERT = 65536;
constexpr uint32_t SAVE = 0x65766173;  // "save"
constexpr uint32_t LOAD = 0x64616F6C;  // "load"

using Sperre = std::lock_guard<std::recursive_mutex>;

// Writes `wert` little-endian into `b` as `groesse` bytes, in place: an entry
// that already holds as many bytes is rewritten without an allocation (the
// devices' step runs inside the control cycle's pass).
void LittleEndianSchreiben(std::vector<uint8_t>& b, uint64_t wert, uint8_t groesse) {
    // Resizing first leaves exactly groesse bytes, so a longer old value is shortened too.
    // Example: wert 0x1234 with groesse 2 gives {0x34, 0x12}.
    b.resize(groesse);
    for (uint8_t i = 0; i < groesse; ++i) b[i] = static_cast<uint8_t>(wert >> (8 * i));
}

// Builds a fresh vector, for callers that declare an entry rather than rewrite one.
std::vector<uint8_t> LittleEndian(uint64_t wert, uint8_t groesse) {
    std::vector<uint8_t> b;
    LittleEndianSchreiben(b, wert, groesse);
    return b;
}

// Reads at most the first 8 bytes, little-endian, so long texts or domains contribute only their
// start, and an empty vector yields 0. Example: {0x34, 0x12} gives 0x1234.
uint64_t AusBytes(const std::vector<uint8_t>& b) {
    uint64_t w = 0;
    for (size_t i = 0; i < b.size() && i < 8; ++i) w |= static_cast<uint64_t>(b[i]) << (8 * i);
    return w;
}

// Reads a little-endian 32-bit value; p must point at four readable bytes, as in the size field of
// a download initiate.
uint32_t Lese32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Sign-extends the low `bytes` bytes. Example: bytes 2 and wert 0xFFFE give sign bit 0x8000 and
// mask 0xFFFF, so the result is -2. Widths of 0 or 8 and more are cast unchanged.
int64_t MitVorzeichen(uint64_t wert, size_t bytes) {
    if (bytes == 0 || bytes >= 8) return static_cast<int64_t>(wert);
    uint64_t vorzeichen = 1ull << (8 * bytes - 1);
    uint64_t maske = (1ull << (8 * bytes)) - 1;
    wert &= maske;
    return (wert & vorzeichen) != 0 ? static_cast<int64_t>(wert | ~maske) : static_cast<int64_t>(wert);
}

// Every access kind except NurSchreiben is readable, while only two kinds are writable, so
// Konstant and NurLesen entries reject SDO writes.
bool Lesbar(Zugriff z) { return z != Zugriff::NurSchreiben; }
bool Schreibbar(Zugriff z) { return z == Zugriff::LesenSchreiben || z == Zugriff::NurSchreiben; }

// Covers the RPDO and TPDO communication and mapping indices; a change there marks the cached PDO
// descriptors stale.
bool PdoBereich(uint16_t index) { return index >= 0x1400 && index <= 0x1BFF; }

}  // namespace

// The communication objects exist right after construction, before Einschalten, using the PDO
// counts the members start with.
CanOpenSlave::CanOpenSlave(uint8_t knotenId, std::string name) : SimCanKnoten(std::move(name)), knotenId_(knotenId) {
    KommunikationsObjekteAnlegen();
}

// Detaching stops the bus from delivering frames to or stepping a destroyed node.
CanOpenSlave::~CanOpenSlave() { SimBus().Abhaengen(this); }

// ---- object dictionary ----------------------------------------------------------------

CanOpenSlave::Eintrag* CanOpenSlave::Suchen(uint16_t index, uint8_t sub) {
    // Keys put the index above the low 8 bits, so all subindices of one index sit next to each
    // other in od_, which IndexVorhanden relies on.
    auto it = od_.find(Schluessel(index, sub));
    return it == od_.end() ? nullptr : &it->second;
}

const CanOpenSlave::Eintrag* CanOpenSlave::Suchen(uint16_t index, uint8_t sub) const {
    auto it = od_.find(Schluessel(index, sub));
    return it == od_.end() ? nullptr : &it->second;
}

bool CanOpenSlave::IndexVorhanden(uint16_t index) const {
    // The first key at or after (index, 0) belongs to this index exactly when its upper bits equal
    // index. This lets callers tell a missing subindex from a missing object.
    auto it = od_.lower_bound(Schluessel(index, 0));
    return it != od_.end() && (it->first >> 8) == index;
}

void CanOpenSlave::Anlegen(uint16_t index, uint8_t sub, Zugriff zugriff, uint8_t groesse,
                           const std::vector<uint8_t>& wert, bool abbildbar) {
    // operator[] either creates the entry or reuses an existing one, so hatBereich and any saved
    // copy of an existing entry are kept. The caller must already hold the bus mutex.
    Eintrag& e = od_[Schluessel(index, sub)];
    e.zugriff = zugriff;
    e.groesse = groesse;
    e.abbildbar = abbildbar;
    e.wert = wert;
    // The declared value also becomes the default that Wiederherstellen falls back to when nothing
    // is saved.
    e.standard = wert;
    ObjektGeaendert(index);
}

void CanOpenSlave::ObjektGeaendert(uint16_t index) {
    // Only sets a flag; PdosAktualisieren re-reads the PDO objects lazily on its next use.
    if (PdoBereich(index)) pdosVeraltet_ = true;
}

void CanOpenSlave::ObjektAnlegen(uint16_t index, uint8_t sub, Zugriff zugriff, uint8_t groesse, uint64_t wert,
                                 bool abbildbar) {
    Sperre lock(SimBus().Mutex());
    // Sizes outside 1..8 fall back to 4; for example groesse 0 yields a 4-byte entry.
    if (groesse == 0 || groesse > 8) groesse = 4;
    Anlegen(index, sub, zugriff, groesse, LittleEndian(wert, groesse), abbildbar);
}

void CanOpenSlave::TextAnlegen(uint16_t index, uint8_t sub, Zugriff zugriff, std::string_view text) {
    Sperre lock(SimBus().Mutex());
    // Size 0 marks a variable-length entry: SdoSchreiben accepts any length for it, and it is
    // never mappable.
    Anlegen(index, sub, zugriff, 0, std::vector<uint8_t>(text.begin(), text.end()), false);
}

void CanOpenSlave::DatenAnlegen(uint16_t index, uint8_t sub, Zugriff zugriff, const std::vector<uint8_t>& daten) {
    Sperre lock(SimBus().Mutex());
    Anlegen(index, sub, zugriff, 0, daten, false);
}

void CanOpenSlave::BereichSetzen(uint16_t index, uint8_t sub, int64_t minimum, int64_t maximum, bool vorzeichen) {
    Sperre lock(SimBus().Mutex());
    // No effect if the entry does not exist. The range is checked only on SDO writes; WertSetzen
    // and BytesSetzen bypass it.
    if (Eintrag* e = Suchen(index, sub)) {
        e->hatBereich = true;
        e->minimum = minimum;
        e->maximum = maximum;
        e->vorzeichen = vorzeichen;
    }
}

bool CanOpenSlave::Vorhanden(uint16_t index, uint8_t sub) const {
    Sperre lock(SimBus().Mutex());
    return Suchen(index, sub) != nullptr;
}

uint64_t CanOpenSlave::Wert(uint16_t index, uint8_t sub) const {
    Sperre lock(SimBus().Mutex());
    const Eintrag* e = Suchen(index, sub);
    // A missing entry reads as 0, the same as a stored zero; Vorhanden tells the two apart.
    return e == nullptr ? 0 : AusBytes(e->wert);
}

int64_t CanOpenSlave::WertMitVorzeichen(uint16_t index, uint8_t sub) const {
    Sperre lock(SimBus().Mutex());
    const Eintrag* e = Suchen(index, sub);
    // The sign width is the stored byte count; for example a 1-byte entry holding 0xFF reads as
    // -1.
    return e == nullptr ? 0 : MitVorzeichen(AusBytes(e->wert), e->wert.size());
}

std::vector<uint8_t> CanOpenSlave::Bytes(uint16_t index, uint8_t sub) const {
    Sperre lock(SimBus().Mutex());
    const Eintrag* e = Suchen(index, sub);
    return e == nullptr ? std::vector<uint8_t>{} : e->wert;
}

std::string CanOpenSlave::Text(uint16_t index, uint8_t sub) const {
    // Bytes takes the bus mutex itself; because it is recursive, callers already holding it can
    // use Text too.
    std::vector<uint8_t> b = Bytes(index, sub);
    return std::string(b.begin(), b.end());
}

bool CanOpenSlave::WertSetzen(uint16_t index, uint8_t sub, uint64_t wert) {
    Sperre lock(SimBus().Mutex());
    Eintrag* e = Suchen(index, sub);
    if (e == nullptr) return false;
    // Width is the declared size, otherwise the current length with at least 1, capped at 8.
    // Example: an empty variable entry gets 1 byte, and a 10-byte one is cut to 8.
    uint8_t groesse = e->groesse != 0 ? e->groesse : static_cast<uint8_t>(std::max<size_t>(e->wert.size(), 1));
    if (groesse > 8) groesse = 8;
    LittleEndianSchreiben(e->wert, wert, groesse);
    ObjektGeaendert(index);
    return true;
}

bool CanOpenSlave::BytesSetzen(uint16_t index, uint8_t sub, const std::vector<uint8_t>& daten) {
    Sperre lock(SimBus().Mutex());
    Eintrag* e = Suchen(index, sub);
    if (e == nullptr) return false;
    e->wert = daten;
    // Fixed-size entries are zero-padded or truncated to their declared size; variable-length
    // entries take daten as given. No range check is made.
    if (e->groesse != 0) e->wert.resize(e->groesse, 0);
    ObjektGeaendert(index);
    return true;
}

void CanOpenSlave::KommunikationsObjekteAnlegen() {
    // Runs from the constructor, before the node is attached, so it takes no lock.
    const uint8_t id = knotenId_;
    auto obj = [this](uint16_t i, uint8_t s, Zugriff z, uint8_t g, uint64_t w, bool m = false) {
        Anlegen(i, s, z, g, LittleEndian(w, g), m);
    };
    obj(0x1000, 0, Zugriff::NurLesen, 4, 0);
    // The error register is the only communication object declared mappable here.
    obj(0x1001, 0, Zugriff::NurLesen, 1, 0, true);
    obj(0x1003, 0, Zugriff::LesenSchreiben, 1, 0);
    // Eight error-history slots behind the counter in sub 0; EmcySenden shifts them.
    for (uint8_t s = 1; s <= 8; ++s) obj(0x1003, s, Zugriff::NurLesen, 4, 0);
    // SYNC COB-ID; SyncId uses its low 11 bits.
    obj(0x1005, 0, Zugriff::LesenSchreiben, 4, 0x80);
    // Name and version strings stay empty until IdentitaetSetzen replaces them.
    Anlegen(0x1008, 0, Zugriff::Konstant, 0, {}, false);
    Anlegen(0x1009, 0, Zugriff::Konstant, 0, {}, false);
    Anlegen(0x100A, 0, Zugriff::Konstant, 0, {}, false);
    obj(0x100C, 0, Zugriff::LesenSchreiben, 2, 0);
    obj(0x100D, 0, Zugriff::LesenSchreiben, 1, 0);
    // Store and restore objects; writes to sub 1 are interpreted by SondereSchreiben.
    obj(0x1010, 0, Zugriff::NurLesen, 1, 1);
    obj(0x1010, 1, Zugriff::LesenSchreiben, 4, 1);
    obj(0x1011, 0, Zugriff::NurLesen, 1, 1);
    obj(0x1011, 1, Zugriff::LesenSchreiben, 4, 1);
    // EMCY COB-ID follows the node id; for example id 5 gives 0x85. KnotenIdSetzen keeps it in
    // step.
    obj(0x1014, 0, Zugriff::LesenSchreiben, 4, 0x80u + id);
    obj(0x1016, 0, Zugriff::NurLesen, 1, 4);
    for (uint8_t s = 1; s <= 4; ++s) obj(0x1016, s, Zugriff::LesenSchreiben, 4, 0);
    // A heartbeat producer time of 0 means no heartbeat is sent.
    obj(0x1017, 0, Zugriff::LesenSchreiben, 2, 0);
    obj(0x1018, 0, Zugriff::NurLesen, 1, 4);
    for (uint8_t s = 1; s <= 4; ++s) obj(0x1018, s, Zugriff::NurLesen, 4, 0);
    PdoAnzahlSetzen(anzahlRpdo_, anzahlTpdo_);
    // Cached pointers used by SyncId, Booten and Schritt. These two entries are never erased here,
    // and Anlegen rewrites an existing entry through od_[...] instead of inserting a new one.
    syncEintrag_ = Suchen(0x1005, 0);
    heartbeatEintrag_ = Suchen(0x1017, 0);
}

void CanOpenSlave::PdoAnzahlSetzen(int rpdos, int tpdos) {
    Sperre lock(SimBus().Mutex());
    // Counts are clamped to 1..MAX_PDO, so 0 still leaves one PDO in each direction.
    anzahlRpdo_ = std::clamp(rpdos, 1, MAX_PDO);
    anzahlTpdo_ = std::clamp(tpdos, 1, MAX_PDO);
    // Pass 1 (empfang != 0) builds RPDOs, pass 0 builds TPDOs.
    for (int empfang = 0; empfang < 2; ++empfang) {
        const int anzahl = empfang != 0 ? anzahlRpdo_ : anzahlTpdo_;
        const uint16_t kommBasis = empfang != 0 ? 0x1400 : 0x1800;
        const uint16_t abbBasis = empfang != 0 ? 0x1600 : 0x1A00;
        const uint32_t idBasis = empfang != 0 ? 0x200 : 0x180;
        for (int n = 0; n < MAX_PDO; ++n) {
            const uint16_t komm = static_cast<uint16_t>(kommBasis + n);
            const uint16_t abb = static_cast<uint16_t>(abbBasis + n);
            // Numbers beyond the count lose both their communication and mapping objects.
            if (n >= anzahl) {
                std::erase_if(od_, [&](const auto& p) {
                    uint32_t i = p.first >> 8;
                    return i == komm || i == abb;
                });
                continue;
            }
            // An existing communication object is left as it is, so raising the count keeps
            // earlier configuration.
            if (IndexVorhanden(komm)) continue;
            // The first four get predefined COB-IDs; for example node 5, TPDO n 1 gives 0x180 +
            // 0x100 + 5 = 0x285. Higher numbers are created with bit 31 set, which PdoLesen treats
            // as not valid.
            uint32_t cob = n < 4 ? idBasis + 0x100u * static_cast<uint32_t>(n) + knotenId_ : 0x80000000u;
            auto obj = [this](uint16_t i, uint8_t s, uint8_t g, uint64_t w, Zugriff z = Zugriff::LesenSchreiben) {
                Anlegen(i, s, z, g, LittleEndian(w, g), false);
            };
            // Sub 0 holds the highest subindex: 2 for RPDOs, 5 for TPDOs, which also get subs 3
            // and 5.
            obj(komm, 0, 1, empfang != 0 ? 2 : 5, Zugriff::NurLesen);
            obj(komm, 1, 4, cob);
            // Default transmission type 255, handled as event-driven by TpdoSchritt.
            obj(komm, 2, 1, 255);
            if (empfang == 0) {
                // Inhibit time, converted in PdoLesen from 100 µs units to milliseconds, and the
                // event timer in milliseconds.
                obj(komm, 3, 2, 0);
                obj(komm, 5, 2, 0);
            }
            obj(abb, 0, 1, 0);
            // Mapping starts empty with eight zero slots; PdoLesen treats a count of 0 as not
            // valid.
            for (uint8_t s = 1; s <= 8; ++s) obj(abb, s, 4, 0);
        }
    }
    // The cache is marked stale even when nothing was erased or created.
    pdosVeraltet_ = true;
}

void CanOpenSlave::AbbildungFestSetzen(bool fest) {
    Sperre lock(SimBus().Mutex());
    abbildungFest_ = fest;
}

void CanOpenSlave::PdoStandard(bool empfang, int nummer, const std::vector<uint32_t>& abbildung, uint8_t typ,
                               uint32_t cobId) {
    Sperre lock(SimBus().Mutex());
    // nummer is 1-based; a number above the current count raises that count through
    // PdoAnzahlSetzen, which locks the recursive mutex again.
    if (nummer < 1 || nummer > MAX_PDO) return;
    const int n = nummer - 1;
    if (n >= (empfang ? anzahlRpdo_ : anzahlTpdo_)) {
        PdoAnzahlSetzen(empfang ? nummer : anzahlRpdo_, empfang ? anzahlTpdo_ : nummer);
    }
    const uint16_t komm = static_cast<uint16_t>((empfang ? 0x1400 : 0x1800) + n);
    const uint16_t abb = static_cast<uint16_t>((empfang ? 0x1600 : 0x1A00) + n);
    uint32_t cob = cobId;
    // cobId 0 keeps the current COB-ID but clears bit 31, which enables the PDO. Example: node 3
    // TPDO 1 becomes 0x183.
    if (cob == 0) cob = static_cast<uint32_t>(AusBytes(Suchen(komm, 1)->wert)) & 0x7FFFFFFFu;
    // Declared through Anlegen, so these values also become defaults and survive an NMT reset.
    Anlegen(komm, 1, Zugriff::LesenSchreiben, 4, LittleEndian(cob, 4), false);
    Anlegen(komm, 2, Zugriff::LesenSchreiben, 1, LittleEndian(typ, 1), false);
    // At most 8 entries are taken; the remaining slots are zeroed so stale mappings do not linger.
    size_t anzahl = std::min<size_t>(abbildung.size(), 8);
    Anlegen(abb, 0, Zugriff::LesenSchreiben, 1, LittleEndian(anzahl, 1), false);
    for (uint8_t s = 1; s <= 8; ++s) {
        uint32_t w = s <= anzahl ? abbildung[s - 1] : 0;
        Anlegen(abb, s, Zugriff::LesenSchreiben, 4, LittleEndian(w, 4), false);
    }
}

void CanOpenSlave::IdentitaetSetzen(uint32_t geraeteTyp, std::string_view name, uint32_t hersteller,
                                    uint32_t produkt, uint32_t revision, uint32_t seriennummer,
                                    std::string_view hardwareVersion, std::string_view softwareVersion) {
    Sperre lock(SimBus().Mutex());
    // Anlegen also sets the defaults, so the identity survives resets and a restore to defaults.
    Anlegen(0x1000, 0, Zugriff::NurLesen, 4, LittleEndian(geraeteTyp, 4), false);
    Anlegen(0x1008, 0, Zugriff::Konstant, 0, std::vector<uint8_t>(name.begin(), name.end()), false);
    Anlegen(0x1009, 0, Zugriff::Konstant, 0, std::vector<uint8_t>(hardwareVersion.begin(), hardwareVersion.end()),
            false);
    Anlegen(0x100A, 0, Zugriff::Konstant, 0, std::vector<uint8_t>(softwareVersion.begin(), softwareVersion.end()),
            false);
    Anlegen(0x1018, 1, Zugriff::NurLesen, 4, LittleEndian(hersteller, 4), false);
    Anlegen(0x1018, 2, Zugriff::NurLesen, 4, LittleEndian(produkt, 4), false);
    Anlegen(0x1018, 3, Zugriff::NurLesen, 4, LittleEndian(revision, 4), false);
    Anlegen(0x1018, 4, Zugriff::NurLesen, 4, LittleEndian(seriennummer, 4), false);
}

// ---- life and NMT -----------------------------------------------------------------------

void CanOpenSlave::Einschalten() {
    // Holding the lock keeps the bus from stepping or delivering frames half-way through. Queued
    // frames are dropped, all values return to their saved or default state, and the boot-up is
    // only scheduled; Schritt sends it once bootFaelligMs_ is reached.
    Sperre lock(SimBus().Mutex());
    SimBus().Anhaengen(this);
    WarteschlangeLeeren();
    jetztMs_ = SimBus().ZeitMs();
    Wiederherstellen(false);
    zustand_ = NmtZustand::Initialisierung;
    BeimReset(false);
    // The boot-up goes out with the bus's next millisecond at the earliest.
    bootFaelligMs_ = jetztMs_ + bootVerzoegerungMs_;
}

void CanOpenSlave::Ausschalten() {
    // Initialisierung makes Empfangen ignore frames. Schritt cannot boot again because the node is
    // no longer attached.
    Sperre lock(SimBus().Mutex());
    SimBus().Abhaengen(this);
    WarteschlangeLeeren();
    zustand_ = NmtZustand::Initialisierung;
}

uint8_t CanOpenSlave::KnotenId() const {
    Sperre lock(SimBus().Mutex());
    return knotenId_;
}

void CanOpenSlave::KnotenIdSetzen(uint8_t knotenId) {
    Sperre lock(SimBus().Mutex());
    // Only COB-IDs whose low 11 bits equal base plus the old id move, so custom IDs stay. Example:
    // old 5, new 7 turns 0x185 into 0x187 and keeps bits above 11. Both the current value and the
    // default change, so a reset keeps the new id.
    const uint8_t alt = knotenId_;
    knotenId_ = knotenId;
    // COB-IDs that follow the node id: EMCY and the predefined PDOs.
    auto folgen = [&](uint16_t index, uint8_t sub, uint32_t basis) {
        Eintrag* e = Suchen(index, sub);
        if (e == nullptr) return;
        for (auto* w : {&e->wert, &e->standard}) {
            uint32_t v = static_cast<uint32_t>(AusBytes(*w));
            // The rewritten value always has 4 bytes.
            if ((v & 0x7FF) == basis + alt) *w = LittleEndian((v & ~0x7FFu) | (basis + knotenId), 4);
        }
        ObjektGeaendert(index);
    };
    folgen(0x1014, 0, 0x80);
    for (int n = 0; n < 4; ++n) {
        folgen(static_cast<uint16_t>(0x1400 + n), 1, 0x200u + 0x100u * static_cast<uint32_t>(n));
        folgen(static_cast<uint16_t>(0x1800 + n), 1, 0x180u + 0x100u * static_cast<uint32_t>(n));
    }
}

NmtZustand CanOpenSlave::Zustand() const {
    Sperre lock(SimBus().Mutex());
    return zustand_;
}

void CanOpenSlave::BootVerzoegerungSetzen(uint32_t ms) {
    Sperre lock(SimBus().Mutex());
    bootVerzoegerungMs_ = ms;
}

void CanOpenSlave::BootupErzwingen() {
    Sperre lock(SimBus().Mutex());
    Booten();
}

void CanOpenSlave::Wiederherstellen(bool nurKommunikation) {
    // Each value comes from its saved copy if one exists, otherwise from its default. Reset
    // communication (nurKommunikation) touches only 0x1000..0x1FFF. The caller must hold the bus
    // mutex.
    for (auto& [schluessel, e] : od_) {
        uint32_t index = schluessel >> 8;
        if (nurKommunikation && (index < 0x1000 || index > 0x1FFF)) continue;
        e.wert = e.hatGespeichert ? e.gespeichert : e.standard;
    }
    // Runtime PDO state, any SDO transfer and the guard toggle are cleared. heartbeatPeriode_ 0
    // lets Booten and Schritt reload the period.
    for (auto& p : rpdo_) p = Pdo{};
    for (auto& p : tpdo_) p = Pdo{};
    pdosVeraltet_ = true;
    transfer_ = SdoTransfer::Keiner;
    guardToggle_ = 0;
    heartbeatPeriode_ = 0;
}

void CanOpenSlave::NmtReset(bool nurKommunikation) {
    // Dropping queued frames first keeps answers from the old state off the bus. With no boot
    // delay the boot-up is sent right away, inside the handler of the NMT frame.
    WarteschlangeLeeren();
    Wiederherstellen(nurKommunikation);
    ZustandWechseln(NmtZustand::Initialisierung);
    BeimReset(nurKommunikation);
    bootFaelligMs_ = jetztMs_ + bootVerzoegerungMs_;
    if (bootVerzoegerungMs_ == 0) Booten();
}

void CanOpenSlave::Booten() {
    // The boot-up is a one-byte 0 on 0x700 + node id. The first heartbeat follows one period
    // later; for example period 100 at 1000 ms is due at 1100 ms.
    ZustandWechseln(NmtZustand::PreOperational);
    const uint8_t null = 0;
    TelegrammSenden(0x700u + knotenId_, &null, 1);
    heartbeatPeriode_ = static_cast<uint16_t>(AusBytes(heartbeatEintrag_->wert));
    naechsterHeartbeatMs_ = jetztMs_ + heartbeatPeriode_;
}

void CanOpenSlave::ZustandWechseln(NmtZustand neu) {
    const NmtZustand alt = zustand_;
    // Setting the current state again does nothing, and BeiNmt is not called.
    if (alt == neu) return;
    zustand_ = neu;
    // Entering Operational refreshes the descriptors, restarts SYNC counting, and discards RPDO
    // data buffered for a SYNC.
    if (neu == NmtZustand::Operational) {
        PdosAktualisieren();
        for (int n = 0; n < anzahlTpdo_; ++n) {
            Pdo& p = tpdo_[n];
            p.syncZaehler = 0;
            if (p.typ >= 254) p.ausloesen = true;  // event PDOs go out once on entering Operational
        }
        for (auto& p : rpdo_) p.syncWartend = false;
    }
    BeiNmt(alt, neu);
}

// ---- frames ------------------------------------------------------------------------------

void CanOpenSlave::TelegrammSenden(uint32_t id, const uint8_t* daten, uint8_t laenge, bool remote) {
    // Identifiers above 0x7FF go out as 29-bit frames, length is capped at 8, and remote frames
    // carry no data.
    CanTelegramm t;
    t.id = id;
    t.erweitert = id > 0x7FF;
    t.remote = remote;
    t.laenge = laenge > 8 ? 8 : laenge;
    if (!remote && daten != nullptr) std::memcpy(t.daten, daten, t.laenge);
    Senden(t);
}

void CanOpenSlave::Empfangen(const CanTelegramm& t) {
    // Dispatch order: the hook can consume any frame first. Nothing else is handled during
    // Initialisierung. Then come NMT, node guarding, SYNC and SDO; PDOs are handled last, and only
    // in Operational. Extended frames skip the fixed-identifier branches.
    if (BeimTelegramm(t)) return;
    if (zustand_ == NmtZustand::Initialisierung) return;
    if (t.erweitert) {
        // Only PDOs may use 29-bit identifiers here.
    } else if (t.id == 0x000) {
        // Byte 0 is the command, byte 1 the target node, where 0 addresses all nodes.
        if (t.remote || t.laenge < 2) return;
        const uint8_t ziel = t.daten[1];
        if (ziel != 0 && ziel != knotenId_) return;
        switch (t.daten[0]) {
            case 0x01:
                ZustandWechseln(NmtZustand::Operational);
                break;
            case 0x02:
                ZustandWechseln(NmtZustand::Gestoppt);
                break;
            case 0x80:
                ZustandWechseln(NmtZustand::PreOperational);
                break;
            case 0x81:
                NmtReset(false);
                break;
            case 0x82:
                NmtReset(true);
                break;
            default:
                break;
        }
        return;
    } else if (t.remote && t.id == 0x700u + knotenId_) {
        if (!guardingAntworten_) return;
        // The state code carries a toggle in bit 7 that flips on each request. Example: in
        // Operational the first answer is 0x05, the next 0x85.
        uint8_t s = zustand_ == NmtZustand::Operational ? 5 : zustand_ == NmtZustand::Gestoppt ? 4 : 127;
        uint8_t antwort = static_cast<uint8_t>(s | (guardToggle_ << 7));
        guardToggle_ ^= 1;
        TelegrammSenden(0x700u + knotenId_, &antwort, 1);
        return;
    } else if (!t.remote && t.id == SyncId()) {
        // SYNC is ignored while Stopped; SyncId masks the identifier to 11 bits.
        if (zustand_ != NmtZustand::Gestoppt) SyncBearbeiten(t);
        return;
    } else if (!t.remote && t.id == 0x600u + knotenId_) {
        // Counted before the Stopped and mute checks, so every request addressed here is included.
        ++anzahlSdo_;
        if (zustand_ != NmtZustand::Gestoppt) SdoBearbeiten(t);
        return;
    }
    if (zustand_ != NmtZustand::Operational) return;
    PdosAktualisieren();
    // The first valid TPDO that allows RTR and matches identifier and format answers. Type 252
    // sends the data latched at the last SYNC; other types send current values.
    if (t.remote) {
        for (int n = 0; n < anzahlTpdo_; ++n) {
            Pdo& p = tpdo_[n];
            if (!p.gueltig || !p.rtr || p.cobId != t.id || p.erweitert != t.erweitert) continue;
            uint8_t puffer[8];
            if (p.typ == 252) {
                std::memcpy(puffer, p.rtrDaten, 8);
            } else {
                TpdoBytes(p, puffer);
            }
            TpdoSenden(p, puffer);
            return;
        }
        return;
    }
    for (int n = 0; n < anzahlRpdo_; ++n) {
        Pdo& p = rpdo_[n];
        if (!p.gueltig || p.cobId != t.id || p.erweitert != t.erweitert) continue;
        // A frame shorter than the mapped length raises EMCY 0x8210 and is dropped; longer frames
        // are accepted.
        if (t.laenge < p.laenge) {
            EmcySenden(0x8210, 0x10);  // PDO not processed: length error
            return;
        }
        // Synchronous types 0..240 buffer the data until the next SYNC, and a later frame
        // overwrites it. Other types apply at once.
        if (p.typ <= 240) {
            std::memcpy(p.syncDaten, t.daten, 8);
            p.syncLaenge = t.laenge;
            p.syncWartend = true;
        } else {
            RpdoAnwenden(n, t.daten, t.laenge);
        }
        return;
    }
}

void CanOpenSlave::Schritt(uint64_t ms) {
    // The bus calls this with its time. In Initialisierung the node only waits for the boot-up,
    // which needs an attached node.
    jetztMs_ = ms;
    if (zustand_ == NmtZustand::Initialisierung) {
        if (SimCanKnoten::Angehaengt() && ms >= bootFaelligMs_) Booten();
        return;
    }
    BeimSchritt(ms);
    // Heartbeat producer.
    const uint16_t periode = static_cast<uint16_t>(AusBytes(heartbeatEintrag_->wert));
    if (periode != heartbeatPeriode_) {
        heartbeatPeriode_ = periode;
        naechsterHeartbeatMs_ = ms + periode;
    }
    if (periode != 0 && ms >= naechsterHeartbeatMs_) {
        naechsterHeartbeatMs_ = ms + periode;
        // While halted the schedule keeps advancing but nothing is sent, so resuming does not
        // produce a burst. The state byte is the numeric value of zustand_.
        if (!heartbeatAngehalten_) {
            const uint8_t s = static_cast<uint8_t>(zustand_);
            TelegrammSenden(0x700u + knotenId_, &s, 1);
        }
    }
    // Only event-driven TPDOs are handled per step; synchronous ones are handled in
    // SyncBearbeiten.
    if (zustand_ == NmtZustand::Operational) TpdoSchritt();
}

// ---- SDO server ---------------------------------------------------------------------------

void CanOpenSlave::SdoAntworten(const uint8_t daten[8]) {
    // Answers go on 0x580 + node id with 8 bytes, delayed by the antwortVerzoegerungMs_ that
    // SdoBearbeiten picked for this request.
    CanTelegramm t;
    t.id = 0x580u + knotenId_;
    t.laenge = 8;
    std::memcpy(t.daten, daten, 8);
    Senden(t, antwortVerzoegerungMs_);
}

void CanOpenSlave::SdoAbbrechen(uint16_t index, uint8_t sub, uint32_t code) {
    // Abort frame: command 0x80, index little-endian, subindex, then the abort code little-endian.
    uint8_t d[8] = {0x80,
                    static_cast<uint8_t>(index),
                    static_cast<uint8_t>(index >> 8),
                    sub,
                    static_cast<uint8_t>(code),
                    static_cast<uint8_t>(code >> 8),
                    static_cast<uint8_t>(code >> 16),
                    static_cast<uint8_t>(code >> 24)};
    // Any abort ends the running transfer.
    transfer_ = SdoTransfer::Keiner;
    SdoAntworten(d);
}

uint32_t CanOpenSlave::SdoDownloadPruefen(uint16_t index, uint8_t sub) const {
    // Checked at initiate, before any data arrives. A missing entry gives KEIN_SUBINDEX if its
    // index exists, otherwise KEIN_OBJEKT.
    const Eintrag* e = Suchen(index, sub);
    if (e == nullptr) return IndexVorhanden(index) ? SdoAbort::KEIN_SUBINDEX : SdoAbort::KEIN_OBJEKT;
    if (!Schreibbar(e->zugriff)) return SdoAbort::NUR_LESEN;
    return 0;
}

uint32_t CanOpenSlave::AbbildungPruefen(bool empfang, uint32_t eintrag) const {
    // An entry packs index << 16 | sub << 8 | bits, and 0 is an empty slot. Example: 0x60000108
    // means index 0x6000, sub 1, 8 bits.
    if (eintrag == 0) return 0;
    const uint16_t index = static_cast<uint16_t>(eintrag >> 16);
    const uint8_t sub = static_cast<uint8_t>(eintrag >> 8);
    const uint8_t bits = static_cast<uint8_t>(eintrag);
    // Widths must be whole bytes from 8 to 64. Indices 1..7 are accepted without any object behind
    // them.
    if (bits == 0 || bits % 8 != 0 || bits > 64) return SdoAbort::NICHT_ABBILDBAR;
    if (index >= 0x0001 && index <= 0x0007) return 0;  // dummy entry
    const Eintrag* e = Suchen(index, sub);
    if (e == nullptr) return IndexVorhanden(index) ? SdoAbort::KEIN_SUBINDEX : SdoAbort::KEIN_OBJEKT;
    if (!e->abbildbar) return SdoAbort::NICHT_ABBILDBAR;
    // Fixed-size entries must match the width exactly. RPDOs need writable entries, TPDOs readable
    // ones.
    if (e->groesse != 0 && e->groesse * 8 != bits) return SdoAbort::NICHT_ABBILDBAR;
    if (empfang ? !Schreibbar(e->zugriff) : !Lesbar(e->zugriff)) return SdoAbort::NICHT_ABBILDBAR;
    return 0;
}

// Rules of the communication objects the core itself implements.
uint32_t CanOpenSlave::SondereSchreiben(uint16_t index, uint8_t sub, const std::vector<uint8_t>& daten) {
    // Runs after the hook and the range checks and before storing. It returns 0 to store, an abort
    // code, or NICHT_SPEICHERN to report success without storing.
    const uint64_t wert = AusBytes(daten);
    // Writing 0 clears every history slot; the caller then stores the 0 as the counter.
    if (index == 0x1003 && sub == 0) {
        if (wert != 0) return SdoAbort::WERTEBEREICH;
        for (uint8_t s = 1; s <= 8; ++s) {
            if (Eintrag* e = Suchen(0x1003, s)) e->wert.assign(e->wert.size(), 0);
        }
        return 0;
    }
    // Snapshots every writable entry except the store/restore objects themselves; Wiederherstellen
    // prefers these copies afterwards.
    if (index == 0x1010 && sub == 1) {
        if (wert != SAVE) return SdoAbort::NICHT_SPEICHERBAR;
        for (auto& [schluessel, e] : od_) {
            uint32_t i = schluessel >> 8;
            if (i == 0x1010 || i == 0x1011 || !Schreibbar(e.zugriff)) continue;
            e.gespeichert = e.wert;
            e.hatGespeichert = true;
        }
        return NICHT_SPEICHERN;
    }
    // Only the saved flags are dropped; current values stay until the next reset.
    if (index == 0x1011 && sub == 1) {
        if (wert != LOAD) return SdoAbort::NICHT_SPEICHERBAR;
        for (auto& [schluessel, e] : od_) e.hatGespeichert = false;
        return NICHT_SPEICHERN;
    }
    const bool rpdoKomm = index >= 0x1400 && index <= 0x15FF;
    const bool tpdoKomm = index >= 0x1800 && index <= 0x19FF;
    // Types 0..240 and 254/255 are allowed in both directions, 252/253 only for TPDOs, and
    // 241..251 never. Example: 252 on an RPDO aborts with WERTEBEREICH.
    if ((rpdoKomm || tpdoKomm) && sub == 2) {
        if (wert <= 240 || wert >= 254) return 0;
        if (tpdoKomm && (wert == 252 || wert == 253)) return 0;
        return SdoAbort::WERTEBEREICH;
    }
    const bool rpdoAbb = index >= 0x1600 && index <= 0x17FF;
    const bool tpdoAbb = index >= 0x1A00 && index <= 0x1BFF;
    if (rpdoAbb || tpdoAbb) {
        // With a fixed mapping, writes are acknowledged but discarded.
        if (abbildungFest_) return NICHT_SPEICHERN;
        // A single slot is validated alone and not checked against the count in sub 0.
        if (sub != 0) return AbbildungPruefen(rpdoAbb, static_cast<uint32_t>(wert));
        if (wert > 8) return SdoAbort::WERTEBEREICH;
        uint32_t bits = 0;
        // Setting the count validates slots 1..count: each must be non-zero and mappable, and the
        // total must fit 64 bits. Example: 32 + 32 + 8 bits gives 72 and aborts with PDO_ZU_LANG.
        for (uint8_t s = 1; s <= wert; ++s) {
            const Eintrag* e = Suchen(index, s);
            const uint32_t eintrag = e != nullptr ? static_cast<uint32_t>(AusBytes(e->wert)) : 0;
            if (eintrag == 0) return SdoAbort::NICHT_ABBILDBAR;
            if (uint32_t code = AbbildungPruefen(rpdoAbb, eintrag)) return code;
            bits += eintrag & 0xFF;
        }
        if (bits > 64) return SdoAbort::PDO_ZU_LANG;
        return 0;
    }
    return 0;
}

uint32_t CanOpenSlave::SdoSchreiben(uint16_t index, uint8_t sub, std::vector<uint8_t> daten, bool groesseAngegeben) {
    // Order: entry exists, length, range, application hook, special rules, store.
    Eintrag* e = Suchen(index, sub);
    if (e == nullptr) return IndexVorhanden(index) ? SdoAbort::KEIN_SUBINDEX : SdoAbort::KEIN_OBJEKT;
    if (e->groesse != 0) {
        // Without an announced size (an expedited write with the size flag clear), surplus bytes
        // are trimmed. Example: 4 bytes into a 2-byte entry keep the first 2.
        if (!groesseAngegeben && daten.size() > e->groesse) daten.resize(e->groesse);
        if (daten.size() > e->groesse) {
            if (!nachsichtig_) return SdoAbort::LAENGE_ZU_GROSS;
            // The extra bytes may only extend the value (zeros, or a sign extension).
            const bool negativ = (daten[e->groesse - 1] & 0x80) != 0;
            bool nurErweiterung = std::all_of(daten.begin() + e->groesse, daten.end(), [](uint8_t b) { return b == 0; });
            if (!nurErweiterung && negativ) {
                nurErweiterung =
                    std::all_of(daten.begin() + e->groesse, daten.end(), [](uint8_t b) { return b == 0xFF; });
            }
            if (!nurErweiterung) return SdoAbort::WERTEBEREICH;
            daten.resize(e->groesse);
        } else if (daten.size() < e->groesse) {
            // Too short is rejected only for fixed-size entries; variable ones take any length.
            return SdoAbort::LAENGE_ZU_KLEIN;
        }
    }
    if (e->hatBereich) {
        const uint64_t roh = AusBytes(daten);
        // Signed checks use the width of the written data. Unsigned bounds apply only when
        // non-negative, so a minimum of -1 leaves no lower bound.
        if (e->vorzeichen) {
            const int64_t w = MitVorzeichen(roh, daten.size());
            if (w < e->minimum) return SdoAbort::WERT_ZU_KLEIN;
            if (w > e->maximum) return SdoAbort::WERT_ZU_GROSS;
        } else {
            if (e->minimum >= 0 && roh < static_cast<uint64_t>(e->minimum)) return SdoAbort::WERT_ZU_KLEIN;
            if (e->maximum >= 0 && roh > static_cast<uint64_t>(e->maximum)) return SdoAbort::WERT_ZU_GROSS;
        }
    }
    // The hook sees every write, including those to the store/restore and PDO objects, and a
    // non-zero return vetoes it.
    if (uint32_t code = BeimSdoSchreiben(index, sub, daten)) return code;
    const uint32_t sonder = SondereSchreiben(index, sub, daten);
    if (sonder == NICHT_SPEICHERN) {
        NachSdoSchreiben(index, sub);
        return 0;
    }
    if (sonder != 0) return sonder;
    e = Suchen(index, sub);  // the hook may have re-declared the entry
    if (e == nullptr) return SdoAbort::KEIN_OBJEKT;
    // Stored, PDO cache marked stale, then the after-write hook.
    e->wert = std::move(daten);
    ObjektGeaendert(index);
    NachSdoSchreiben(index, sub);
    return 0;
}

void CanOpenSlave::SdoBearbeiten(const CanTelegramm& t) {
    // A mute server drops every request without any answer.
    if (sdoStumm_) return;
    const uint8_t* d = t.daten;
    const uint8_t kommando = d[0];
    // The client command specifier sits in the top three bits of byte 0.
    const uint8_t cs = kommando >> 5;
    const uint16_t index = static_cast<uint16_t>(d[1] | d[2] << 8);
    const uint8_t sub = d[3];
    const uint8_t f = fuellbyte_;

    auto fehlerSuchen = [&]() -> const SdoFehler* {
        auto it = sdoFehler_.find(Schluessel(index, sub));
        return it == sdoFehler_.end() ? nullptr : &it->second;
    };
    // Segments are answered with the delay of the object being transferred.
    {
        // Segment requests carry no index, so their delay is looked up under the object of the
        // running transfer; 0 falls back to the global delay.
        const bool segment = cs == 0 || cs == 3;
        auto it = sdoFehler_.find(segment ? Schluessel(transferIndex_, transferSub_) : Schluessel(index, sub));
        antwortVerzoegerungMs_ = it != sdoFehler_.end() && it->second.verzoegerungMs != 0
                                     ? it->second.verzoegerungMs
                                     : sdoVerzoegerungMs_;
    }

    switch (cs) {
        case 1: {  // initiate download
            const SdoFehler* fe = fehlerSuchen();
            if (fe != nullptr && fe->keineAntwort) return;
            // A new initiate always cancels a running transfer, even when it is then aborted.
            transfer_ = SdoTransfer::Keiner;
            if (fe != nullptr && fe->schreiben != 0) return SdoAbbrechen(index, sub, fe->schreiben);
            if (uint32_t code = SdoDownloadPruefen(index, sub)) return SdoAbbrechen(index, sub, code);
            const bool expedited = (kommando & 0x02) != 0;
            const bool groesse = (kommando & 0x01) != 0;
            if (expedited) {
                // For the size flag, bits 2-3 count unused bytes. Example: command 0x2B gives
                // (0x2B >> 2) & 3 = 2, so 2 data bytes.
                size_t n = groesse ? 4u - ((kommando >> 2) & 3u) : 4u;
                std::vector<uint8_t> daten(d + 4, d + 4 + n);
                if (uint32_t code = SdoSchreiben(index, sub, std::move(daten), groesse)) {
                    return SdoAbbrechen(index, sub, code);
                }
            } else {
                // Segmented download: state is kept for the segments, and the announced size is
                // read from bytes 4..7.
                transfer_ = SdoTransfer::Herunterladen;
                transferIndex_ = index;
                transferSub_ = sub;
                transferToggle_ = 0;
                transferGroesseAngegeben_ = groesse;
                transferGroesse_ = groesse ? Lese32(d + 4) : 0;
                transferDaten_.clear();
                if (groesse && transferGroesse_ > MAX_SEGMENTIERT) {
                    return SdoAbbrechen(index, sub, SdoAbort::SPEICHER);
                }
            }
            // The same confirmation 0x60 answers expedited and segmented initiates, padded with
            // fuellbyte_.
            const uint8_t a[8] = {0x60, d[1], d[2], sub, f, f, f, f};
            SdoAntworten(a);
            return;
        }
        case 0: {  // download segment
            if (transfer_ != SdoTransfer::Herunterladen) return SdoAbbrechen(0, 0, SdoAbort::KOMMANDO);
            // The toggle starts at 0 and must alternate.
            const uint8_t toggle = (kommando >> 4) & 1;
            if (toggle != transferToggle_) return SdoAbbrechen(transferIndex_, transferSub_, SdoAbort::TOGGLE);
            // Bits 1-3 count unused bytes. Example: 0x05 has toggle 0, 7 - 2 = 5 data bytes, and
            // bit 0 marks the last segment.
            const size_t anzahl = 7u - ((kommando >> 1) & 7u);
            transferDaten_.insert(transferDaten_.end(), d + 1, d + 1 + anzahl);
            if (transferDaten_.size() > MAX_SEGMENTIERT) {
                return SdoAbbrechen(transferIndex_, transferSub_, SdoAbort::SPEICHER);
            }
            if ((kommando & 0x01) != 0) {
                transfer_ = SdoTransfer::Keiner;
                // An announced size must match exactly. The write passes groesseAngegeben true, so
                // surplus bytes are rejected, not trimmed.
                if (transferGroesseAngegeben_ && transferDaten_.size() != transferGroesse_) {
                    return SdoAbbrechen(transferIndex_, transferSub_, SdoAbort::LAENGE);
                }
                if (uint32_t code = SdoSchreiben(transferIndex_, transferSub_, transferDaten_, true)) {
                    return SdoAbbrechen(transferIndex_, transferSub_, code);
                }
            }
            // The confirmation echoes the toggle received, then the expected toggle flips.
            transferToggle_ ^= 1;
            const uint8_t a[8] = {static_cast<uint8_t>(0x20 | toggle << 4), f, f, f, f, f, f, f};
            SdoAntworten(a);
            return;
        }
        case 2: {  // initiate upload
            const SdoFehler* fe = fehlerSuchen();
            if (fe != nullptr && fe->keineAntwort) return;
            transfer_ = SdoTransfer::Keiner;
            if (fe != nullptr && fe->lesen != 0) return SdoAbbrechen(index, sub, fe->lesen);
            const Eintrag* e = Suchen(index, sub);
            if (e == nullptr) {
                return SdoAbbrechen(index, sub, IndexVorhanden(index) ? SdoAbort::KEIN_SUBINDEX : SdoAbort::KEIN_OBJEKT);
            }
            if (!Lesbar(e->zugriff)) return SdoAbbrechen(index, sub, SdoAbort::NUR_SCHREIBEN);
            // The hook may refresh the value before it is read, or re-declare the entry, hence the
            // second lookup.
            if (uint32_t code = BeimSdoLesen(index, sub)) return SdoAbbrechen(index, sub, code);
            e = Suchen(index, sub);
            if (e == nullptr) return SdoAbbrechen(index, sub, SdoAbort::KEIN_OBJEKT);
            const std::vector<uint8_t>& wert = e->wert;
            // Values of 1..4 bytes go expedited; for example 2 bytes give command 0x43 | 2 << 2 =
            // 0x4B. With immerVierBytes_, 0x43 is kept and the value is zero-padded to four bytes.
            // An empty value goes segmented with size 0.
            if (!wert.empty() && wert.size() <= 4) {
                uint8_t a[8] = {0x43, d[1], d[2], sub, f, f, f, f};
                if (immerVierBytes_) {
                    a[4] = a[5] = a[6] = a[7] = 0;
                } else {
                    a[0] = static_cast<uint8_t>(0x43 | (4 - wert.size()) << 2);
                }
                std::memcpy(a + 4, wert.data(), wert.size());
                SdoAntworten(a);
                return;
            }
            transfer_ = SdoTransfer::Hochladen;
            transferIndex_ = index;
            transferSub_ = sub;
            transferToggle_ = 0;
            transferPosition_ = 0;
            // The value is copied, so later changes do not alter a running upload.
            transferDaten_ = wert;
            const uint32_t groesse = static_cast<uint32_t>(wert.size());
            const uint8_t a[8] = {0x41,
                                  d[1],
                                  d[2],
                                  sub,
                                  static_cast<uint8_t>(groesse),
                                  static_cast<uint8_t>(groesse >> 8),
                                  static_cast<uint8_t>(groesse >> 16),
                                  static_cast<uint8_t>(groesse >> 24)};
            SdoAntworten(a);
            return;
        }
        case 3: {  // upload segment
            if (transfer_ != SdoTransfer::Hochladen) return SdoAbbrechen(0, 0, SdoAbort::KOMMANDO);
            const uint8_t toggle = (kommando >> 4) & 1;
            if (toggle != transferToggle_) return SdoAbbrechen(transferIndex_, transferSub_, SdoAbort::TOGGLE);
            // Up to 7 bytes per segment, n = unused bytes, bit 0 on the last. Example: 10 bytes
            // give 7, then 3 with n 4 and the last bit set; an empty value gives one empty last
            // segment.
            const size_t rest = transferDaten_.size() - transferPosition_;
            const size_t anzahl = std::min<size_t>(7, rest);
            const bool letztes = anzahl == rest;
            uint8_t a[8] = {static_cast<uint8_t>(toggle << 4 | (7 - anzahl) << 1 | (letztes ? 1 : 0)), f, f, f, f, f, f,
                            f};
            if (anzahl != 0) std::memcpy(a + 1, transferDaten_.data() + transferPosition_, anzahl);
            transferPosition_ += anzahl;
            transferToggle_ ^= 1;
            if (letztes) transfer_ = SdoTransfer::Keiner;
            SdoAntworten(a);
            return;
        }
        case 4:  // abort by the client
            // A client abort ends the transfer without a reply.
            transfer_ = SdoTransfer::Keiner;
            return;
        default:  // block transfers and unknown commands
            // Block transfers and other specifiers abort with KOMMANDO.
            SdoAbbrechen(index, sub, SdoAbort::KOMMANDO);
            return;
    }
}

void CanOpenSlave::SdoAbortSetzen(uint16_t index, uint8_t sub, uint32_t abortCode, bool beimLesen,
                                  bool beimSchreiben) {
    Sperre lock(SimBus().Mutex());
    // Only the chosen directions are updated; a code of 0 disables injection.
    SdoFehler& f = sdoFehler_[Schluessel(index, sub)];
    if (beimLesen) f.lesen = abortCode;
    if (beimSchreiben) f.schreiben = abortCode;
}

void CanOpenSlave::SdoKeineAntwortSetzen(uint16_t index, uint8_t sub, bool keineAntwort) {
    Sperre lock(SimBus().Mutex());
    // A swallowed initiate gets no answer at all; segments of a running transfer are still
    // answered.
    sdoFehler_[Schluessel(index, sub)].keineAntwort = keineAntwort;
}

void CanOpenSlave::SdoAntwortVerzoegerungSetzen(uint16_t index, uint8_t sub, uint32_t ms) {
    Sperre lock(SimBus().Mutex());
    // This per-object delay overrides the global one when non-zero.
    sdoFehler_[Schluessel(index, sub)].verzoegerungMs = ms;
}

void CanOpenSlave::SdoStummSetzen(bool stumm) {
    Sperre lock(SimBus().Mutex());
    sdoStumm_ = stumm;
}

void CanOpenSlave::SdoAntwortVerzoegerungSetzen(uint32_t ms) {
    Sperre lock(SimBus().Mutex());
    sdoVerzoegerungMs_ = ms;
}

void CanOpenSlave::SdoNachsichtigSetzen(bool nachsichtig) {
    Sperre lock(SimBus().Mutex());
    nachsichtig_ = nachsichtig;
}

void CanOpenSlave::UploadImmerVierBytesSetzen(bool immer) {
    Sperre lock(SimBus().Mutex());
    // Makes expedited uploads keep command 0x43 and pad with zeros instead of stating the unused
    // byte count.
    immerVierBytes_ = immer;
}

void CanOpenSlave::FuellbyteSetzen(uint8_t fuellbyte) {
    Sperre lock(SimBus().Mutex());
    fuellbyte_ = fuellbyte;
}

void CanOpenSlave::HeartbeatAnhalten(bool anhalten) {
    Sperre lock(SimBus().Mutex());
    heartbeatAngehalten_ = anhalten;
}

void CanOpenSlave::NodeGuardingAntwortenSetzen(bool antworten) {
    Sperre lock(SimBus().Mutex());
    guardingAntworten_ = antworten;
}

// ---- EMCY ------------------------------------------------------------------------------------

void CanOpenSlave::EmcySenden(uint16_t fehlerCode, uint8_t fehlerRegister, const uint8_t* herstellerDaten) {
    // The error register is always updated. A non-zero code shifts the history down one slot,
    // dropping the oldest, puts the code in sub 1, and counts up to at most 8. The history changes
    // even when no frame is sent.
    Sperre lock(SimBus().Mutex());
    if (Eintrag* e = Suchen(0x1001, 0)) e->wert = {fehlerRegister};
    if (fehlerCode != 0) {
        for (uint8_t s = 8; s >= 2; --s) {
            Eintrag* neu = Suchen(0x1003, s);
            Eintrag* alt = Suchen(0x1003, static_cast<uint8_t>(s - 1));
            if (neu != nullptr && alt != nullptr) neu->wert = alt->wert;
        }
        if (Eintrag* e = Suchen(0x1003, 1)) LittleEndianSchreiben(e->wert, fehlerCode, 4);
        if (Eintrag* e = Suchen(0x1003, 0)) e->wert = {static_cast<uint8_t>(std::min<uint64_t>(AusBytes(e->wert) + 1, 8))};
    }
    // Nothing is sent while Stopped or Initialisierung, and bit 31 of the COB-ID disables EMCY.
    if (zustand_ == NmtZustand::Gestoppt || zustand_ == NmtZustand::Initialisierung) return;
    const Eintrag* cob = Suchen(0x1014, 0);
    const uint32_t id = cob != nullptr ? static_cast<uint32_t>(AusBytes(cob->wert)) : 0x80u + knotenId_;
    if ((id & 0x80000000u) != 0) return;
    uint8_t d[8] = {static_cast<uint8_t>(fehlerCode), static_cast<uint8_t>(fehlerCode >> 8), fehlerRegister, 0, 0, 0,
                    0, 0};
    if (herstellerDaten != nullptr) std::memcpy(d + 3, herstellerDaten, 5);
    // Bit 29 selects a 29-bit identifier mask. The frame holds the code little-endian, the
    // register, then 5 manufacturer bytes.
    TelegrammSenden(id & ((id & 0x20000000u) != 0 ? 0x1FFFFFFFu : 0x7FFu), d, 8);
}

// ---- PDO engine ------------------------------------------------------------------------------

uint32_t CanOpenSlave::SyncId() {
    // Only an 11-bit SYNC identifier is recognised.
    return static_cast<uint32_t>(AusBytes(syncEintrag_->wert)) & 0x7FFu;
}

void CanOpenSlave::PdoLesen(bool empfang, int nummer, Pdo& pdo) {
    // The descriptor stays not valid with anzahl 0 if any part of the mapping is inconsistent.
    // COB-ID bit 31 clears gueltig, bit 30 forbids RTR, and bit 29 selects a 29-bit identifier.
    const uint16_t komm = static_cast<uint16_t>((empfang ? 0x1400 : 0x1800) + nummer);
    const uint16_t abb = static_cast<uint16_t>((empfang ? 0x1600 : 0x1A00) + nummer);
    pdo.gueltig = false;
    pdo.anzahl = 0;
    pdo.laenge = 0;
    const Eintrag* cobEintrag = Suchen(komm, 1);
    if (cobEintrag == nullptr) return;
    const uint32_t cob = static_cast<uint32_t>(AusBytes(cobEintrag->wert));
    pdo.erweitert = (cob & 0x20000000u) != 0;
    pdo.cobId = cob & (pdo.erweitert ? 0x1FFFFFFFu : 0x7FFu);
    pdo.rtr = (cob & 0x40000000u) == 0;
    const Eintrag* typ = Suchen(komm, 2);
    pdo.typ = typ != nullptr ? static_cast<uint8_t>(AusBytes(typ->wert)) : 255;
    const Eintrag* inhibit = Suchen(komm, 3);
    // Inhibit is converted from 100 µs units to milliseconds, rounding up; for example 15 gives 2
    // ms. Inhibit and event timer apply to TPDOs only.
    pdo.inhibitMs = inhibit != nullptr && !empfang ? static_cast<uint32_t>((AusBytes(inhibit->wert) + 9) / 10) : 0;
    const Eintrag* event = Suchen(komm, 5);
    pdo.eventMs = event != nullptr && !empfang ? static_cast<uint32_t>(AusBytes(event->wert)) : 0;
    const Eintrag* anzahlEintrag = Suchen(abb, 0);
    const uint64_t anzahl = anzahlEintrag != nullptr ? AusBytes(anzahlEintrag->wert) : 0;
    if (anzahl == 0 || anzahl > 8) return;
    unsigned laenge = 0;
    for (uint8_t s = 1; s <= anzahl; ++s) {
        const Eintrag* m = Suchen(abb, s);
        const uint32_t v = m != nullptr ? static_cast<uint32_t>(AusBytes(m->wert)) : 0;
        const uint16_t index = static_cast<uint16_t>(v >> 16);
        const uint8_t sub = static_cast<uint8_t>(v >> 8);
        const uint8_t bits = static_cast<uint8_t>(v);
        if (bits == 0 || bits % 8 != 0) return;
        Abbildung& a = pdo.abbildung[s - 1];
        a.bytes = bits / 8;
        a.eintrag = nullptr;
        // Indices 1..7 reserve bytes without an entry; others are resolved to entry pointers,
        // which are rebuilt whenever pdosVeraltet_ is set.
        if (index > 0x0007) {
            a.eintrag = Suchen(index, sub);
            if (a.eintrag == nullptr) return;
        }
        laenge += a.bytes;
    }
    // More than 8 mapped bytes leave the PDO not valid.
    if (laenge > 8) return;
    pdo.anzahl = static_cast<int>(anzahl);
    pdo.laenge = static_cast<uint8_t>(laenge);
    // gueltig is set last, after anzahl and laenge, so a PDO disabled by bit 31 keeps its length.
    pdo.gueltig = (cob & 0x80000000u) == 0;
}

void CanOpenSlave::PdosAktualisieren() {
    // Re-reads only when flagged. Numbers beyond the current counts are simply marked not valid.
    if (!pdosVeraltet_) return;
    pdosVeraltet_ = false;
    for (int n = 0; n < MAX_PDO; ++n) {
        if (n < anzahlRpdo_) {
            PdoLesen(true, n, rpdo_[n]);
        } else {
            rpdo_[n].gueltig = false;
        }
        if (n < anzahlTpdo_) {
            PdoLesen(false, n, tpdo_[n]);
        } else {
            tpdo_[n].gueltig = false;
        }
    }
}

uint8_t CanOpenSlave::TpdoBytes(const Pdo& pdo, uint8_t* puffer) const {
    // Mapped values are laid out in order, each cut to its slot width and zero-padded if shorter;
    // dummy slots stay zero. Example: 16-bit then 8-bit fill bytes 0-1 and 2.
    std::memset(puffer, 0, 8);
    uint8_t position = 0;
    for (int i = 0; i < pdo.anzahl; ++i) {
        const Abbildung& a = pdo.abbildung[i];
        if (a.eintrag != nullptr) {
            const size_t n = std::min<size_t>(a.bytes, a.eintrag->wert.size());
            std::memcpy(puffer + position, a.eintrag->wert.data(), n);
        }
        position = static_cast<uint8_t>(position + a.bytes);
    }
    return pdo.laenge;
}

void CanOpenSlave::TpdoSenden(Pdo& pdo, const uint8_t* daten) {
    CanTelegramm t;
    t.id = pdo.cobId;
    t.erweitert = pdo.erweitert;
    t.laenge = pdo.laenge;
    std::memcpy(t.daten, daten, pdo.laenge);
    Senden(t);
    // All 8 bytes are kept for change detection, and the time for inhibit and event timer.
    std::memcpy(pdo.zuletzt, daten, 8);
    pdo.gesendet = true;
    pdo.letzteSendungMs = jetztMs_;
    pdo.ausloesen = false;
}

void CanOpenSlave::RpdoAnwenden(int nummer, const uint8_t* daten, uint8_t laenge) {
    // The caller ensures the data covers the mapped length. Each slice replaces the entry's value
    // directly, with no range check, and dummies are skipped.
    Pdo& pdo = rpdo_[nummer];
    uint8_t position = 0;
    for (int i = 0; i < pdo.anzahl; ++i) {
        const Abbildung& a = pdo.abbildung[i];
        if (a.eintrag != nullptr) {
            a.eintrag->wert.assign(daten + position, daten + position + a.bytes);
        }
        position = static_cast<uint8_t>(position + a.bytes);
    }
    ++anzahlRpdoEmpfangen_;
    BeimRpdo(nummer + 1, daten, laenge);
}

void CanOpenSlave::SyncBearbeiten(const CanTelegramm& t) {
    // The counter byte is optional and is 0 without data.
    ++anzahlSync_;
    const uint8_t zaehler = t.laenge >= 1 ? t.daten[0] : 0;
    // Buffered RPDOs apply before BeiSync, so the hook sees fresh values.
    if (zustand_ == NmtZustand::Operational) {
        PdosAktualisieren();
        for (int n = 0; n < anzahlRpdo_; ++n) {
            Pdo& p = rpdo_[n];
            if (!p.syncWartend) continue;
            p.syncWartend = false;
            if (p.gueltig) RpdoAnwenden(n, p.syncDaten, p.syncLaenge);
        }
    }
    BeiSync(zaehler);
    // The hook may change the state, hence the re-check and refresh.
    if (zustand_ != NmtZustand::Operational) return;
    PdosAktualisieren();
    for (int n = 0; n < anzahlTpdo_; ++n) {
        Pdo& p = tpdo_[n];
        if (!p.gueltig) continue;
        uint8_t puffer[8];
        // Type 0 sends when triggered, never sent, or changed. Types 1..240 send every n-th SYNC;
        // for example type 3 sends on the 3rd, 6th, and so on. Type 252 only latches data for RTR.
        if (p.typ == 0) {
            TpdoBytes(p, puffer);
            if (p.ausloesen || !p.gesendet || std::memcmp(puffer, p.zuletzt, p.laenge) != 0) TpdoSenden(p, puffer);
        } else if (p.typ <= 240) {
            if (++p.syncZaehler >= p.typ) {
                p.syncZaehler = 0;
                TpdoBytes(p, puffer);
                TpdoSenden(p, puffer);
            }
        } else if (p.typ == 252) {
            TpdoBytes(p, p.rtrDaten);
        }
    }
}

void CanOpenSlave::TpdoSchritt() {
    // Only event types 254/255. A PDO is due when triggered, never sent, changed, or its event
    // timer has run out.
    PdosAktualisieren();
    for (int n = 0; n < anzahlTpdo_; ++n) {
        Pdo& p = tpdo_[n];
        if (!p.gueltig || p.typ < 254) continue;
        uint8_t puffer[8];
        TpdoBytes(p, puffer);
        bool faellig = p.ausloesen || !p.gesendet || std::memcmp(puffer, p.zuletzt, p.laenge) != 0;
        if (p.eventMs != 0 && p.gesendet && jetztMs_ - p.letzteSendungMs >= p.eventMs) faellig = true;
        if (!faellig) continue;
        // Inhibit defers rather than drops: the trigger or difference remains, so it goes out on
        // the first step after. Example: 10 ms inhibit, last send at 100 ms, change at 105 ms,
        // sent at the first step from 110 ms.
        if (p.gesendet && p.inhibitMs != 0 && jetztMs_ - p.letzteSendungMs < p.inhibitMs) continue;
        TpdoSenden(p, puffer);
    }
}

void CanOpenSlave::GeaenderteTpdosSenden() {
    // Lets a caller push changed event TPDOs between steps.
    if (zustand_ == NmtZustand::Operational) TpdoSchritt();
}

void CanOpenSlave::TpdoAusloesen(int nummer) {
    Sperre lock(SimBus().Mutex());
    // nummer is 1-based. Event types are sent at once, even within the inhibit time; other types
    // only get the trigger flag.
    if (nummer < 1 || nummer > anzahlTpdo_) return;
    PdosAktualisieren();
    Pdo& p = tpdo_[nummer - 1];
    if (!p.gueltig || zustand_ != NmtZustand::Operational) return;
    if (p.typ >= 254) {
        uint8_t puffer[8];
        TpdoBytes(p, puffer);
        TpdoSenden(p, puffer);
    } else {
        p.ausloesen = true;  // goes with the next SYNC (type 0)
    }
}

std::vector<uint8_t> CanOpenSlave::TpdoDaten(int nummer) {
    Sperre lock(SimBus().Mutex());
    // Returns the bytes the PDO would send now. A PDO disabled by COB-ID bit 31 still yields its
    // mapped bytes.
    if (nummer < 1 || nummer > anzahlTpdo_) return {};
    PdosAktualisieren();
    const Pdo& p = tpdo_[nummer - 1];
    uint8_t puffer[8];
    const uint8_t n = TpdoBytes(p, puffer);
    return std::vector<uint8_t>(puffer, puffer + n);
}

uint32_t CanOpenSlave::AnzahlSdoAnfragen() const {
    // Counters read under the lock, so a reader on another thread sees consistent values.
    Sperre lock(SimBus().Mutex());
    return anzahlSdo_;
}

uint32_t CanOpenSlave::AnzahlSync() const {
    Sperre lock(SimBus().Mutex());
    return anzahlSync_;
}

uint32_t CanOpenSlave::AnzahlRpdo() const {
    Sperre lock(SimBus().Mutex());
    return anzahlRpdoEmpfangen_;
}

// ---- hooks (defaults) --------------------------------------------------------------------------

uint32_t CanOpenSlave::BeimSdoLesen(uint16_t, uint8_t) { return 0; }
// Default hooks accept everything; a non-zero code from a write or read hook aborts the SDO with
// that code.
uint32_t CanOpenSlave::BeimSdoSchreiben(uint16_t, uint8_t, const std::vector<uint8_t>&) { return 0; }
void CanOpenSlave::NachSdoSchreiben(uint16_t, uint8_t) {}
void CanOpenSlave::BeimRpdo(int, const uint8_t*, uint8_t) {}
void CanOpenSlave::BeiNmt(NmtZustand, NmtZustand) {}
void CanOpenSlave::BeimReset(bool) {}
void CanOpenSlave::BeiSync(uint8_t) {}
void CanOpenSlave::BeimSchritt(uint64_t) {}
// Returning true consumes the frame before any other handling, even during Initialisierung.
bool CanOpenSlave::BeimTelegramm(const CanTelegramm&) { return false; }
