// Core of a simulated CANopen slave (CiA 301): object dictionary, NMT with
// boot-up, heartbeat producer, node guarding, SDO server, PDO engine, SYNC
// consumer and EMCY producer. Device personalities (drives, I/O couplers, ...)
// derive from CanOpenSlave, create their objects and default mappings, and use
// the hooks: before an SDO upload, before and after an SDO download, after an
// RPDO, on NMT transitions and resets, on SYNC, on every frame, every ms.
//
// The slave is a node of the simulated bus (sim/can_bus.h); all its methods
// take the bus's lock, so a test thread may call them while the bus runs.
//
// Object dictionary: entries by (index, subindex) with access rights, a fixed
// size (1, 2, 3, 4 or 8 bytes; 0 = variable: strings and domains) and a default
// value. A reset node restores every entry (a value stored with 0x1010 "save"
// is kept); a reset communication restores the entries 0x1000..0x1FFF.
// Declaring an entry again changes its default (and its value).
//
// PDOs: RPDO n uses 0x1400 + n - 1 (COB-ID, transmission type) and 0x1600 +
// n - 1 (mapping); TPDO n uses 0x1800 + n - 1 (COB-ID, type, inhibit time,
// event timer) and 0x1A00 + n - 1. COB-ID bit 31 = invalid, bit 30 = no RTR,
// bit 29 = 29-bit identifier. Mapping entries are index << 16 | sub << 8 |
// bits (whole bytes); indexes 0x0001..0x0007 are dummies. TPDO types: 0 on
// SYNC when changed, 1..240 every n-th SYNC, 252/253 on RTR only (252 sampled
// at SYNC), 254/255 on change (with inhibit time) and on the event timer, and
// once on entering Operational. RPDO types 0..240 take effect at the next SYNC,
// 254/255 at once. PDOs run only in Operational.
//
// What the core copies of a real CiA-301 slave: the NMT states and commands
// with the boot-up, heartbeat and node guarding, the SDO server's expedited
// and segmented transfers with their abort codes, PDO mapping and
// transmission types as above, SYNC, EMCY with 0x1001/0x1003, and "save"
// (0x1010) over a reset. What it leaves out: SDO block transfers (answered
// with an abort), LSS, the heartbeat consumer (0x1016 is kept, not watched),
// and bus errors of its own (the bus's fault injection stands for them).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sim/can_bus.h"

enum class NmtZustand : uint8_t {
    Initialisierung = 0,  // reset in progress, boot-up not yet sent
    Gestoppt = 4,
    Operational = 5,
    PreOperational = 0x7F,
};

enum class Zugriff : uint8_t {
    NurLesen,
    NurSchreiben,
    LesenSchreiben,
    Konstant,
};

// SDO abort codes the server uses.
namespace SdoAbort {
constexpr uint32_t TOGGLE = 0x05030000;
constexpr uint32_t ZEITUEBERSCHREITUNG = 0x05040000;
constexpr uint32_t KOMMANDO = 0x05040001;
constexpr uint32_t SPEICHER = 0x05040005;
constexpr uint32_t ZUGRIFF = 0x06010000;
constexpr uint32_t NUR_SCHREIBEN = 0x06010001;
constexpr uint32_t NUR_LESEN = 0x06010002;
constexpr uint32_t KEIN_OBJEKT = 0x06020000;
constexpr uint32_t NICHT_ABBILDBAR = 0x06040041;
constexpr uint32_t PDO_ZU_LANG = 0x06040042;
constexpr uint32_t LAENGE = 0x06070010;
constexpr uint32_t LAENGE_ZU_GROSS = 0x06070012;
constexpr uint32_t LAENGE_ZU_KLEIN = 0x06070013;
constexpr uint32_t KEIN_SUBINDEX = 0x06090011;
constexpr uint32_t WERTEBEREICH = 0x06090030;
constexpr uint32_t WERT_ZU_GROSS = 0x06090031;
constexpr uint32_t WERT_ZU_KLEIN = 0x06090032;
constexpr uint32_t ALLGEMEIN = 0x08000000;
constexpr uint32_t NICHT_SPEICHERBAR = 0x08000020;
}  // namespace SdoAbort

class CanOpenSlave : public SimCanKnoten {
public:
    static constexpr int MAX_PDO = 8;

    explicit CanOpenSlave(uint8_t knotenId, std::string name = "CANopen slave");
    ~CanOpenSlave() override;

    // ---- life ---------------------------------------------------------------------
    // Attaches the device to the bus as if powered on: every value back to its
    // default (or its saved value), state Initialisation; the boot-up follows
    // after the boot delay, at the bus's next millisecond at the earliest.
    void Einschalten();
    // Takes the device off the bus.
    void Ausschalten();
    uint8_t KnotenId() const;
    // Changes the node id; the COB-IDs that derive from it follow.
    void KnotenIdSetzen(uint8_t knotenId);
    NmtZustand Zustand() const;
    // Time from power-on or an NMT reset to the boot-up frame (default 300 ms).
    void BootVerzoegerungSetzen(uint32_t ms);
    // Sends a boot-up frame now (and enters Pre-operational).
    void BootupErzwingen();

    // ---- object dictionary --------------------------------------------------------
    void ObjektAnlegen(uint16_t index, uint8_t sub, Zugriff zugriff, uint8_t groesse, uint64_t wert,
                       bool abbildbar = false);
    void TextAnlegen(uint16_t index, uint8_t sub, Zugriff zugriff, std::string_view text);
    void DatenAnlegen(uint16_t index, uint8_t sub, Zugriff zugriff, const std::vector<uint8_t>& daten);
    // Limits for SDO downloads (0x06090031 above, 0x06090032 below).
    void BereichSetzen(uint16_t index, uint8_t sub, int64_t minimum, int64_t maximum, bool vorzeichen);
    bool Vorhanden(uint16_t index, uint8_t sub) const;
    // The value, little-endian, zero-extended; 0 when the entry is missing.
    uint64_t Wert(uint16_t index, uint8_t sub) const;
    int64_t WertMitVorzeichen(uint16_t index, uint8_t sub) const;
    std::vector<uint8_t> Bytes(uint16_t index, uint8_t sub) const;
    std::string Text(uint16_t index, uint8_t sub) const;
    // Sets the current value without any check or hook; false when missing.
    bool WertSetzen(uint16_t index, uint8_t sub, uint64_t wert);
    bool BytesSetzen(uint16_t index, uint8_t sub, const std::vector<uint8_t>& daten);

    // Identity objects 0x1000, 0x1008, 0x1009, 0x100A and 0x1018:1..4.
    void IdentitaetSetzen(uint32_t geraeteTyp, std::string_view name, uint32_t hersteller, uint32_t produkt,
                          uint32_t revision = 0, uint32_t seriennummer = 0, std::string_view hardwareVersion = "",
                          std::string_view softwareVersion = "");
    // A mapping entry: index << 16 | sub << 8 | length in bits.
    static constexpr uint32_t AbbildungsEintrag(uint16_t index, uint8_t sub, uint8_t bits) {
        return static_cast<uint32_t>(index) << 16 | static_cast<uint32_t>(sub) << 8 | bits;
    }
    // Default PDO set-up (becomes the value after a reset): COB-ID 0 keeps the
    // predefined one.
    void PdoStandard(bool empfang, int nummer, const std::vector<uint32_t>& abbildung, uint8_t typ = 255,
                     uint32_t cobId = 0);
    // Number of PDOs the device offers (1..8 each; default 4 and 4).
    void PdoAnzahlSetzen(int rpdos, int tpdos);
    // Devices with a fixed mapping acknowledge mapping writes and ignore them.
    void AbbildungFestSetzen(bool fest);

    // ---- SDO server settings and faults ---------------------------------------------
    // Abort the upload and/or download of an object with the given code (0 clears).
    void SdoAbortSetzen(uint16_t index, uint8_t sub, uint32_t abortCode, bool beimLesen = true,
                        bool beimSchreiben = true);
    // Leave requests for an object unanswered.
    void SdoKeineAntwortSetzen(uint16_t index, uint8_t sub, bool keineAntwort);
    // Answer no SDO request at all.
    void SdoStummSetzen(bool stumm);
    void SdoAntwortVerzoegerungSetzen(uint32_t ms);
    // Delay of the answers to requests for one object (0 = the general delay).
    void SdoAntwortVerzoegerungSetzen(uint16_t index, uint8_t sub, uint32_t ms);
    // A download of 4 bytes (0x23) into a smaller object is taken when the
    // extra bytes only extend the value (default on).
    void SdoNachsichtigSetzen(bool nachsichtig);
    // Expedited uploads without size bits: always 0x43 with four bytes.
    void UploadImmerVierBytesSetzen(bool immer);
    // Byte put into the unused bytes of answers (default 0).
    void FuellbyteSetzen(uint8_t fuellbyte);

    // ---- error control and faults ----------------------------------------------------
    void HeartbeatAnhalten(bool anhalten);
    void NodeGuardingAntwortenSetzen(bool antworten);

    // ---- EMCY ------------------------------------------------------------------------
    // Sends an EMCY frame (unless invalid in 0x1014 or the device is stopped),
    // sets 0x1001 and, for codes other than 0, enters the code in 0x1003.
    void EmcySenden(uint16_t fehlerCode, uint8_t fehlerRegister, const uint8_t* herstellerDaten = nullptr);

    // ---- frames and PDOs --------------------------------------------------------------
    void TelegrammSenden(uint32_t id, const uint8_t* daten, uint8_t laenge, bool remote = false);
    // Sends TPDO n (1..8) now when it is valid and the device is operational.
    void TpdoAusloesen(int nummer);
    // Current bytes of TPDO n as they would be sent.
    std::vector<uint8_t> TpdoDaten(int nummer);

    // ---- counters (tests) --------------------------------------------------------------
    uint32_t AnzahlSdoAnfragen() const;
    uint32_t AnzahlSync() const;
    uint32_t AnzahlRpdo() const;

    // ---- bus node ----------------------------------------------------------------------
    void Empfangen(const CanTelegramm& telegramm) override;
    void Schritt(uint64_t ms) override;

protected:
    // Hooks for personalities; they run under the bus's lock.
    // Before an upload: may refresh the value; a non-zero result aborts.
    virtual uint32_t BeimSdoLesen(uint16_t index, uint8_t sub);
    // Before a download is stored: a non-zero result aborts.
    virtual uint32_t BeimSdoSchreiben(uint16_t index, uint8_t sub, const std::vector<uint8_t>& daten);
    // After a download was stored.
    virtual void NachSdoSchreiben(uint16_t index, uint8_t sub);
    // After the mapped objects of an RPDO were written.
    virtual void BeimRpdo(int nummer, const uint8_t* daten, uint8_t laenge);
    virtual void BeiNmt(NmtZustand alt, NmtZustand neu);
    // After an NMT reset restored the dictionary (nurKommunikation for 0x82).
    virtual void BeimReset(bool nurKommunikation);
    virtual void BeiSync(uint8_t zaehler);
    // Every ms while the device runs (not during a reset), before the PDO engine.
    virtual void BeimSchritt(uint64_t ms);
    // Every received frame first; true when the personality took it.
    virtual bool BeimTelegramm(const CanTelegramm& telegramm);

    uint64_t JetztMs() const { return jetztMs_; }
    // Sends at once, while the device is operational, the on-change TPDOs
    // whose bytes changed: a device that reacts to a frame as it arrives
    // answers in the same millisecond instead of with its next step.
    void GeaenderteTpdosSenden();

private:
    struct Eintrag {
        std::vector<uint8_t> wert;
        std::vector<uint8_t> standard;
        std::vector<uint8_t> gespeichert;
        bool hatGespeichert = false;
        Zugriff zugriff = Zugriff::LesenSchreiben;
        uint8_t groesse = 0;
        bool abbildbar = false;
        bool hatBereich = false;
        bool vorzeichen = false;
        int64_t minimum = 0;
        int64_t maximum = 0;
    };
    struct SdoFehler {
        uint32_t lesen = 0;
        uint32_t schreiben = 0;
        bool keineAntwort = false;
        uint32_t verzoegerungMs = 0;
    };
    struct Abbildung {
        Eintrag* eintrag = nullptr;  // null: dummy
        uint8_t bytes = 0;
    };
    struct Pdo {
        bool gueltig = false;  // COB-ID valid and mapping usable
        uint32_t cobId = 0;
        bool erweitert = false;
        bool rtr = true;
        uint8_t typ = 255;
        uint32_t inhibitMs = 0;
        uint32_t eventMs = 0;
        Abbildung abbildung[8];
        int anzahl = 0;
        uint8_t laenge = 0;
        // transmit side
        uint32_t syncZaehler = 0;
        bool gesendet = false;  // zuletzt holds the bytes last sent
        uint8_t zuletzt[8] = {};
        uint64_t letzteSendungMs = 0;
        bool ausloesen = false;
        uint8_t rtrDaten[8] = {};
        // receive side
        bool syncWartend = false;
        uint8_t syncDaten[8] = {};
        uint8_t syncLaenge = 0;
    };
    enum class SdoTransfer { Keiner, Hochladen, Herunterladen };

    static uint32_t Schluessel(uint16_t index, uint8_t sub) { return static_cast<uint32_t>(index) << 8 | sub; }
    Eintrag* Suchen(uint16_t index, uint8_t sub);
    const Eintrag* Suchen(uint16_t index, uint8_t sub) const;
    bool IndexVorhanden(uint16_t index) const;
    void Anlegen(uint16_t index, uint8_t sub, Zugriff zugriff, uint8_t groesse, const std::vector<uint8_t>& wert,
                 bool abbildbar);
    void KommunikationsObjekteAnlegen();
    void ObjektGeaendert(uint16_t index);

    void Wiederherstellen(bool nurKommunikation);
    void NmtReset(bool nurKommunikation);
    void Booten();
    void ZustandWechseln(NmtZustand neu);

    void SdoBearbeiten(const CanTelegramm& t);
    void SdoAntworten(const uint8_t daten[8]);
    void SdoAbbrechen(uint16_t index, uint8_t sub, uint32_t code);
    uint32_t SdoDownloadPruefen(uint16_t index, uint8_t sub) const;
    uint32_t SdoSchreiben(uint16_t index, uint8_t sub, std::vector<uint8_t> daten, bool groesseAngegeben);
    uint32_t SondereSchreiben(uint16_t index, uint8_t sub, const std::vector<uint8_t>& daten);
    uint32_t AbbildungPruefen(bool empfang, uint32_t eintrag) const;

    void PdosAktualisieren();
    void PdoLesen(bool empfang, int nummer, Pdo& pdo);
    uint8_t TpdoBytes(const Pdo& pdo, uint8_t* puffer) const;
    void TpdoSenden(Pdo& pdo, const uint8_t* daten);
    void RpdoAnwenden(int nummer, const uint8_t* daten, uint8_t laenge);
    void SyncBearbeiten(const CanTelegramm& t);
    void TpdoSchritt();
    uint32_t SyncId();

    // Entries the core reads on every frame or step (map nodes stay put).
    Eintrag* syncEintrag_ = nullptr;       // 0x1005
    Eintrag* heartbeatEintrag_ = nullptr;  // 0x1017

    uint8_t knotenId_;
    NmtZustand zustand_ = NmtZustand::Initialisierung;
    uint64_t jetztMs_ = 0;
    uint64_t bootFaelligMs_ = 0;
    uint32_t bootVerzoegerungMs_ = 300;
    uint64_t naechsterHeartbeatMs_ = 0;
    uint16_t heartbeatPeriode_ = 0;
    bool heartbeatAngehalten_ = false;
    bool guardingAntworten_ = true;
    uint8_t guardToggle_ = 0;

    std::map<uint32_t, Eintrag> od_;
    std::map<uint32_t, SdoFehler> sdoFehler_;
    bool sdoStumm_ = false;
    uint32_t sdoVerzoegerungMs_ = 0;
    uint32_t antwortVerzoegerungMs_ = 0;  // of the request being answered
    bool nachsichtig_ = true;
    bool immerVierBytes_ = false;
    uint8_t fuellbyte_ = 0;
    bool abbildungFest_ = false;

    SdoTransfer transfer_ = SdoTransfer::Keiner;
    uint16_t transferIndex_ = 0;
    uint8_t transferSub_ = 0;
    uint8_t transferToggle_ = 0;
    bool transferGroesseAngegeben_ = false;
    uint32_t transferGroesse_ = 0;
    size_t transferPosition_ = 0;
    std::vector<uint8_t> transferDaten_;

    int anzahlRpdo_ = 4;
    int anzahlTpdo_ = 4;
    Pdo rpdo_[MAX_PDO];
    Pdo tpdo_[MAX_PDO];
    bool pdosVeraltet_ = true;

    uint32_t anzahlSdo_ = 0;
    uint32_t anzahlSync_ = 0;
    uint32_t anzahlRpdoEmpfangen_ = 0;
};
