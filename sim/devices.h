// Simulated device personalities on top of the CANopen slave core: the
// identity each device family answers (0x1000 device type, 0x1008 name,
// 0x100A software version, 0x6510:A9/AA/AD firmware words, 0x1018 vendor,
// product and serial number), its default heartbeat, and what the master
// reads of it at start-up (the block counts and counter terminals of the I/O
// couplers, the safety relay's fixed PDOs).
//
// Every constructor attaches the device to the simulated bus and powers it on
// (boot-up after the boot delay, 300 ms unless changed), so that a whole bus is
// populated with one line per device:
//
//     SimEpos antrieb1(1);
//     SimSkarnavel antrieb2(2);
//     SimBk5120 koppler(17);
//     SimPnoz relais;            // CAN-ID 53
//
// SimBusBestuecken builds the same from a text ("epos:1 sk4080c1:2 bk5120:17
// pnoz:53") for runs of the whole controller.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/canopen_slave.h"
#include "sim/drive_helpers.h"

// Device types (object 0x1000) of the families.
constexpr uint32_t SIM_GERAETETYP_SERVO = 0x00020192;    // profile 402, type byte 2 (servo drive)
constexpr uint32_t SIM_GERAETETYP_RQ = 0x00040192;       // profile 402, type byte 4
constexpr uint32_t SIM_GERAETETYP_IO = 0x00000191;       // profile 401, type byte in bits 16..23

// Common base: a slave with a default heartbeat.
class SimCanGeraet : public CanOpenSlave {
public:
    SimCanGeraet(uint8_t knotenId, std::string name);
    // Heartbeat period the producer starts with after power-on and every
    // reset (0 = off); the master may change it through 0x1017.
    void HeartbeatStandardSetzen(uint16_t ms);

protected:
    // For devices whose parameter store takes any index of a range: an SDO
    // upload or download request (t, at least 4 bytes) for a missing object
    // of von..bis creates it (4 bytes, read-write, 0) before it is answered.
    void ParameterMitAnfrageAnlegen(const CanTelegramm& t, uint16_t von, uint16_t bis);
};

// ---- drives -----------------------------------------------------------------------------------

struct Cia402Persoenlichkeit;  // sim/cia402_drive.h

// A CiA-402 drive: profile 402 with the given type byte, name, vendor, product
// code and serial number. The classes built on it alone (SimEpos,
// SimSkarnavel, SimVennaFlux, SimKinoTarS2) copy only what a drive answers to
// the master's identification and classification (0x1000, 0x1008, 0x100A,
// 0x1018, the kinoTAR firmware words); they leave out the whole drive (no
// device control, no motion): a drive that is switched on and moved is
// SimCia402Antriebssim or SimKinoTarS2Antrieb, as SimBusBestuecken builds it.
class SimCia402Antrieb : public SimCanGeraet {
public:
    SimCia402Antrieb(uint8_t knotenId, std::string_view name, uint32_t hersteller, uint32_t produkt,
                     uint32_t seriennummer = 0, uint32_t geraeteTyp = SIM_GERAETETYP_SERVO,
                     std::string_view softwareVersion = "V1.0");
    // The identity (type, name, vendor, product, serial number, software
    // version) of a family's personality of the full drive model.
    SimCia402Antrieb(uint8_t knotenId, const Cia402Persoenlichkeit& persoenlichkeit);
};

// maxon EPOS (type 22): vendor 251, name "EPOS" (expedited) or "EPOS2" (segmented).
class SimEpos : public SimCia402Antrieb {
public:
    explicit SimEpos(uint8_t knotenId, bool epos2 = false);
};

// Skarnavel (type 12): recognised by one of its 13 names, whatever its vendor.
class SimSkarnavel : public SimCia402Antrieb {
public:
    explicit SimSkarnavel(uint8_t knotenId, std::string_view name = "SK4080C1", uint32_t hersteller = 154);
};

// orbiDYN (type 16): vendor 313 or 599.
// The personality (sim/orbidyn_drive.cpp): manufacturer command and enable
// bytes (RPDO1, mapped 0x3000/0x3004/0x37B2), speed and target (RPDO2, 0x3300/
// 0x3790), status 0x3002 (bit 0 enabled, 1 fault, 3 running, 4 in position,
// 7 referenced), inputs 0x3120, error number 0x3001 (i16), homing status
// 0x37B1 (bit 1 error, 4 done) in TPDO1; position 0x6063 in TPDO2. With
// SyncIgnorieren the position TPDO stays away; Downloads keeps every one.
class SimOrbiDyn : public SimCia402Antrieb,
                   public SimAntriebsPosition,
                   public SimDownloadProtokoll,
                   public SimSyncSchalter {
public:
    explicit SimOrbiDyn(uint8_t knotenId, uint32_t hersteller = 313);
    // Fault: status bit 1 and the error number in 0x3001.
    void FehlerAusloesen(int16_t nummer);
    void EingaengeSetzen(uint8_t eingaenge);
    uint32_t AnzahlFahrauftraege() const;

protected:
    void BeimRpdo(int nummer, const uint8_t* daten, uint8_t laenge) override;
    void NachSdoSchreiben(uint16_t index, uint8_t sub) override;
    void BeimSchritt(uint64_t ms) override;
    bool BeimTelegramm(const CanTelegramm& telegramm) override;
    void BeimReset(bool nurKommunikation) override;

private:
    void StatusSchreiben();
    // The pair of command byte 0x3000 and enable byte 0x3004.
    void BefehlAusfuehren();
    int32_t ziel_ = 0;
    double geschwindigkeit_ = 0;
    bool ein_ = false;
    bool fehler_ = false;
    bool bewegt_ = false;
    bool inPosition_ = true;
    bool imFenster_ = false;  // arrived, the window time runs
    uint32_t fensterMs_ = 0;
    bool referenziert_ = false;
    uint8_t referenzStatus_ = 0;
    uint32_t referenzMs_ = 0;
    uint32_t fahrauftraege_ = 0;
};

// vennaFLUX (type 32): vendor 453.
class SimVennaFlux : public SimCia402Antrieb {
public:
    explicit SimVennaFlux(uint8_t knotenId);
};

// kinoTAR S2 (types 17..21, 24, 25, 27..29, 33 by product code): vendor 228,
// a segmented software version text (so the master also reads the firmware
// words 0x6510:A9/AA/AD), the serial number in 0x1018:4. Product codes:
// 8197 S2102, 8198 S2105, 8201 S2302, 8202 S2305, 8203 S2310, 8204 S2320,
// 8261, 8262, 8265, 8266, 8267 the FS variants; 8263 is the 108 FS that the
// master does not know.
class SimKinoTarS2 : public SimCia402Antrieb {
public:
    explicit SimKinoTarS2(uint8_t knotenId, uint32_t produkt = 8197, uint32_t seriennummer = 100000);
};

// LinMot drives: device type 0, vendor 342, name "2861" or "8661" (E1100,
// type 11) or "8371" (B1100, type 23).
// The personality (sim/linmot_drive.cpp): controlword and two-frame motion
// commands with the count echo, main states, jog, homing, TPDO1/TPDO2 every
// 5 ms while operational; E1100 parameters as objects, B1100 parameters
// through the select object 0x2000:0xC0.
// What it copies of the real drive: the main states (switched off, operation
// enabled, homing, halt, jog, error with its acknowledge 0x00BF), the motion
// command split over two frames with the count that the drive echoes once it
// takes it, the speed value as increments per second / 10, the status and
// position frames every 5 ms, the limit-switch inputs at the level of the
// polarity parameters. What it leaves out: motion profiles (constant speed,
// no ramps, jogs at 1 increment per ms), the command table and every motion
// command but the absolute move, the homing methods (a homing run takes
// 20 ms and ends at 0), warnings, the meaning of the parameters (kept, not
// acted on, but the polarities), and limit switches that stop a move.
class SimLinMot : public SimCanGeraet, public SimAntriebsPosition {
public:
    SimLinMot(uint8_t knotenId, std::string_view name);
    struct ParameterSchreiben {
        uint16_t id;   // object index (E1100) or selected parameter id (B1100)
        uint8_t sub;
        uint32_t wert;
    };
    // Every parameter written, in order.
    std::vector<ParameterSchreiben> Geschrieben() const;
    void GeschriebenLoeschen();
    uint8_t Hauptzustand() const;
    uint16_t LetztesControlwort() const;
    // Fault injection: main state 4 with the drive's error code.
    void FehlerAusloesen(uint16_t code);
    // Limit switches reached; TPDO2 byte 4 carries them at the level that
    // the drive's polarity parameters (0x3050/0x3051, B1100 0x43B4/0x43B5)
    // give: parameter 1 -> an active switch reads 0, parameter 0 -> 1.
    void EndschalterSetzen(bool positiv, bool negativ);
    // TPDOs held back (the SYNC answer stays away).
    void TpdosAnhalten(bool anhalten);
    // Value a parameter read answers with (object 0x2000 + id, sub 1).
    void ParameterWertSetzen(uint16_t objekt, uint32_t wert);

protected:
    bool BeimTelegramm(const CanTelegramm& telegramm) override;
    void NachSdoSchreiben(uint16_t index, uint8_t sub) override;
    void BeimReset(bool nurKommunikation) override;
    void BeimSchritt(uint64_t ms) override;

private:
    void TpdosSenden();
    bool b1100_ = false;
    std::vector<ParameterSchreiben> geschrieben_;
    uint16_t auswahl_ = 0;
    uint8_t hz_ = 1;
    uint16_t fehler_ = 0;
    uint16_t cw_ = 0;
    int32_t ziel_ = 0;
    double geschwindigkeit_ = 0;  // increments per ms, signed for jogs
    bool bewegt_ = false;
    bool referenziert_ = false;
    uint32_t referenzMs_ = 0;
    uint8_t echo_ = 0;
    uint8_t rpdo2Zaehler_ = 0xFF;
    uint8_t rpdo2_[8] = {};
    bool endschalterPositiv_ = false;
    bool endschalterNegativ_ = false;
    uint32_t polaritaetPositiv_ = 1;
    uint32_t polaritaetNegativ_ = 1;
    bool tpdosAn_ = true;
    uint64_t letzteTpdoMs_ = 0;
};
class SimLinMotE1100 : public SimLinMot {
public:
    explicit SimLinMotE1100(uint8_t knotenId, std::string_view name = "2861") : SimLinMot(knotenId, name) {}
};
class SimLinMotB1100 : public SimLinMot {
public:
    explicit SimLinMotB1100(uint8_t knotenId) : SimLinMot(knotenId, "8371") {}
};

// A command-code drive (sim/command_drive.cpp): every RPDO1 is a command
// with a target, and the drive answers in its TPDO1 (fixed mappings). The
// RQ3/RQ8 personality: RPDO1 target i32, speed 24 bits, code (0 clear,
// 1 move, 4 stop, 5 quick stop, 6 homing, 7 enable, 8 disable, 9 position :=
// target, 11 fault reset); TPDO1 position i32, two unused bytes, the code
// being executed and a status byte (0x02 acknowledged, 0x04 done, 0x08
// referenced, 0x10 / 0x20 negative / positive limit switch, 0x80 fault).
// The acknowledge comes with the first SYNC after the command, the done at
// a later SYNC, so that the two are seen in separate frames.
//
// The QJRT personality: RPDO1 code u16 (84 move to the target, 0 halt), two
// zero bytes, target i32; TPDO1 status u16 (bit 0 move complete, bit 1
// halted by command 0, bit 2 ready at rest, bit 4 ready while no fault bit
// is set, bit 6 moving, the fault bits 7, 10, 12 to 15 on demand), two
// unused bytes, position i32; speed 0x2012 in rpm (SimQjrt below); homing by
// 0x204F := 1, which reads 1 for a few polls and then 0 with the position at
// 0x2003; heartbeat 500 ms.
//
// With SyncIgnorieren the TPDO1 stays away; Downloads keeps the last 4096.
// A time that never runs out.
constexpr uint32_t SIM_NIE = 0xFFFFFFFFu;

class SimBefehlsAntrieb : public SimCanGeraet,
                          public SimAntriebsPosition,
                          public SimDownloadProtokoll,
                          public SimSyncSchalter {
public:
    SimBefehlsAntrieb(uint8_t knotenId, std::string_view name, bool qjrt = false);
    // QJRT: status bits set (or cleared) from now on, e.g. the fault bits.
    void StatusBitsSetzen(uint16_t bits, bool gesetzt);
    // The homing never ends (QJRT: 0x204F keeps reading 1; RQ3/RQ8: code 6
    // is acknowledged, never done).
    void ReferenzNieFertigSetzen(bool nie);
    // QJRT: uploads of 0x204F answered so far.
    uint32_t ReferenzAbfragen() const;
    // QJRT: a move halted by command 0 runs on for `ms` (SIM_NIE: it never
    // comes to rest), showing the halt (bit 1) but not ready (bit 2); 0: it
    // stands at once.
    void AuslaufZeitSetzen(uint32_t ms);
    void PositionSetzen(int32_t position);
    bool Freigegeben() const;
    // Drive fault: status bit 0x80, EMCY and 0x1003:1 with the code; a move stops.
    // QJRT: the status bit of the code (0xFF02..0xFF07; another code bit 10),
    // no EMCY; a move stops and the next command 0 resets the fault.
    void FehlerAusloesen(uint16_t code);
    // The fault stays after a fault reset (code 11 is acknowledged, never done;
    // QJRT: command 0 leaves the fault bit of FehlerAusloesen set).
    void FehlerBleibtSetzen(bool bleibt);
    void EndschalterSetzen(bool positiv, bool negativ);
    // Acknowledge and done in the same frame.
    void QuittungMitFertigSetzen(bool zusammen);
    // The done of the command in progress stays away while set, as on a
    // drive still working on it (a long stop); the acknowledge comes.
    void FertigZurueckhaltenSetzen(bool zurueckhalten);
    // Commands received (RPDO1), in order.
    struct Befehl {
        int32_t ziel;
        int32_t geschwindigkeit;
        uint8_t code;
    };
    std::vector<Befehl> Befehle() const;
    void BefehleLoeschen();

protected:
    void BeimRpdo(int nummer, const uint8_t* daten, uint8_t laenge) override;
    void NachSdoSchreiben(uint16_t index, uint8_t sub) override;
    void BeiSync(uint8_t zaehler) override;
    void BeimSchritt(uint64_t ms) override;
    bool BeimTelegramm(const CanTelegramm& telegramm) override;
    uint32_t BeimSdoLesen(uint16_t index, uint8_t sub) override;

private:
    void QjrtBefehl(const uint8_t* daten);
    bool Erledigt() const;
    void StatusSchreiben();
    std::vector<Befehl> befehle_;
    int32_t ziel_ = 0;
    double geschwindigkeit_ = 0;  // increments per ms
    uint8_t code_ = 0;
    bool quittungFaellig_ = false;
    bool quittung_ = false;
    bool fertig_ = false;
    bool frei_ = false;
    bool fehler_ = false;
    bool fehlerBleibt_ = false;
    bool bewegt_ = false;
    bool referenziert_ = false;
    uint32_t referenzMs_ = 0;
    bool endschalterPositiv_ = false;
    bool endschalterNegativ_ = false;
    bool zusammen_ = false;
    bool fertigZurueckhalten_ = false;
    bool qjrt_ = false;
    bool angehalten_ = false;
    uint16_t statusBits_ = 0;
    uint16_t fehlerBits_ = 0;  // QJRT: the fault bits of FehlerAusloesen
    uint32_t auslaufZeitMs_ = 0;
    uint32_t auslaufMs_ = 0;   // run-out left after a halt
    bool referenzNieFertig_ = false;
    uint32_t referenzAbfragen_ = 0;
    uint32_t referenzAbfragenGesamt_ = 0;
};

// RQ3 / RQ8 command drives (types 30, 31): vendor 0, name "RQ3-24", "RQ3-80"
// or "RQ8-80".
// What they copy of the real drives: the command codes of RPDO1 with
// acknowledge and done in separate SYNC frames (or together on demand), the
// position in the same TPDO1, enable and disable, the fault bit with its
// reset, homing to the home position of 0x2000:65, setting the position
// (code 9), and the limit-switch bits. What they leave out: ramps and the
// quick stop's own deceleration (both stop at once), the homing methods (a
// homing run takes 20 ms), the settings 0x2000:1..72 (kept, not acted on,
// but the home position 0x2000:65), and limit switches that stop a move
// (they are only reported).
class SimRq : public SimBefehlsAntrieb {
public:
    SimRq(uint8_t knotenId, std::string_view name) : SimBefehlsAntrieb(knotenId, name) {}
};
class SimRq3 : public SimRq {
public:
    explicit SimRq3(uint8_t knotenId, std::string_view name = "RQ3-80") : SimRq(knotenId, name) {}
};
class SimRq8 : public SimRq {
public:
    explicit SimRq8(uint8_t knotenId) : SimRq(knotenId, "RQ8-80") {}
};

// QJRT (type 34): vendor 728; heartbeat 500 ms; the command-code drive's
// QJRT personality. It copies the real drive's 400 increments per motor
// revolution, its rated speed (SIM_QJRT_NENNDREHZAHL in 0x2020 and 0x2021),
// the speed 0x2012 in rpm (a move runs at it, at most at the rated speed; the
// rated speed until the controller writes one), the status word with
// "ready" (bit 2 at rest; bit 4 while no fault bit is set, the drive's ready
// signal that the axis of type 34 wires as its OFF and ON input), the homing
// by 0x204F and the heartbeat. It leaves out ramps (a move starts and stops
// at full speed), the use of 0x2005, 0x2006, 0x2010, 0x2011, 0x2028 and
// 0x202C (stored only: the count direction never reverses), the travel range
// as a limit (0x2016 and 0x2017 are stored only) and EMCY frames. A fault of
// FehlerAusloesen sets its status bit and is reset by the next command 0;
// the bits of StatusBitsSetzen stay until cleared there.
constexpr uint32_t SIM_QJRT_NENNDREHZAHL = 140;  // rpm
constexpr uint32_t SIM_QJRT_INKREMENTE_PRO_UMDREHUNG = 400;
class SimQjrt : public SimBefehlsAntrieb {
public:
    explicit SimQjrt(uint8_t knotenId) : SimBefehlsAntrieb(knotenId, "QJRT", true) {}
};

// ---- I/O couplers -------------------------------------------------------------------------------

// Block counts an I/O coupler reports (objects 0x6000:0, 0x6100:0, 0x6200:0,
// 0x6300:0, 0x6401:0, 0x6411:0; the special terminals 0x2C00:0).
struct SimIoBloecke {
    uint8_t digitalEin = 1;  // 8-bit digital input blocks
    uint8_t digitalAus = 1;  // 8-bit digital output blocks
    uint8_t ein16Bit = 0;
    uint8_t aus16Bit = 0;
    uint8_t analogEin = 0;
    uint8_t analogAus = 0;
};

// A CiA-401 coupler: profile 401 with a type byte, its block counts with the
// I/O objects behind them (0x6000:n, 0x6200:n bytes, 0x6100:n, 0x6300:n,
// 0x6401:n, 0x6411:n words), TPDO1 / RPDO1 on the first eight digital
// blocks, heartbeat 400 ms. Up to two 6-byte special terminals (A, B) answer
// the master's register and process frames on 0x300 / 0x400 + id + 48 on
// 0x280 / 0x380 + id + 48 while the coupler is operational; the counter
// terminals 5101 and 5111 count.
// What it copies of a real coupler: the block counts and the I/O objects
// behind them, the PDOs the master maps (outputs written, inputs sent on
// change), the special terminals' register and process-data exchange with
// the preset of a counter, and the register access of the bus terminals
// behind 0x4501 with its write enable. What it leaves out: inputs that change
// by themselves (a test sets them), the analogue interrupt settings
// (0x6421, 0x6423, 0x6426, 0x4411 are kept, not acted on), the output
// behaviour on a fault or bus loss, a counter that counts pulses (its count
// is what a test sets), and the coupler's own diagnostics and EMCY frames.
class SimIoKoppler : public SimCanGeraet {
public:
    SimIoKoppler(uint8_t knotenId, std::string_view name, uint8_t typByte = 0x0F, SimIoBloecke bloecke = {},
                 uint32_t hersteller = 2, uint32_t produkt = 0);
    // Types of the special terminals A and B (0 = none); 0x2C00:0 := their number.
    void SonderklemmenSetzen(uint16_t typA, uint16_t typB = 0);
    // Count of counter terminal 1 (A) or 2 (B).
    void ZaehlerstandSetzen(int klemme, uint16_t wert);
    uint16_t Zaehlerstand(int klemme) const;
    // A register of special terminal 1 or 2 (register 8 is its type).
    uint16_t KlemmenRegister(int klemme, int registerNummer) const;
    // Bus terminals behind the coupler's register access object 0x4501:
    // sub 0 holds their number, sub t (1..anzahl) reaches terminal t. Writing
    // {0, 0, register, channel} there makes the next upload of sub t answer
    // the register's value in its first two bytes; {0x35, 0x12, 31, channel
    // | 0x80} opens the channel for register writes, {low, high, register,
    // channel | 0x80} then writes the register (ignored while not opened).
    void BusklemmenSetzen(uint16_t anzahl);
    uint16_t BusklemmenRegister(uint8_t klemme, uint8_t kanal, uint8_t registerNummer) const;
    void BusklemmenRegisterSetzen(uint8_t klemme, uint8_t kanal, uint8_t registerNummer, uint16_t wert);

protected:
    bool BeimTelegramm(const CanTelegramm& telegramm) override;
    void NachSdoSchreiben(uint16_t index, uint8_t sub) override;

private:
    static uint32_t RegisterSchluessel(uint8_t klemme, uint8_t kanal, uint8_t registerNummer) {
        return static_cast<uint32_t>(klemme) << 16 | static_cast<uint32_t>(kanal & 0x7F) << 8 | registerNummer;
    }
    // The process-data frame of special terminal 0 (A) or 1 (B): status, count.
    void ProzessdatenSenden(int nummer);
    std::map<uint32_t, uint16_t> busklemmenRegister_;
    std::map<uint32_t, bool> busklemmenOffen_;  // by RegisterSchluessel(klemme, kanal, 0)
    struct Klemme {
        uint16_t typ = 0;
        uint16_t reg[64] = {};
        uint16_t zaehler = 0;
        uint8_t status = 0;
    };
    Klemme klemmen_[2];
};

class SimBk5120 : public SimIoKoppler {  // type 1
public:
    explicit SimBk5120(uint8_t knotenId, SimIoBloecke bloecke = {}, uint8_t typByte = 0x0F)
        : SimIoKoppler(knotenId, "BK5120", typByte, bloecke, 2, 0x14005120) {}
};
class SimLc5100 : public SimIoKoppler {  // type 11
public:
    explicit SimLc5100(uint8_t knotenId, SimIoBloecke bloecke = {}, uint8_t typByte = 0x0F)
        : SimIoKoppler(knotenId, "LC5100", typByte, bloecke, 2, 0x13EC5100) {}
};
class SimBk5150 : public SimIoKoppler {  // type 4
public:
    explicit SimBk5150(uint8_t knotenId, SimIoBloecke bloecke = {}, uint8_t typByte = 0x0F)
        : SimIoKoppler(knotenId, "BK5150", typByte, bloecke, 2, 0x14005150) {}
};
class SimIl2301 : public SimIoKoppler {  // type 5 (needs a type byte)
public:
    explicit SimIl2301(uint8_t knotenId, SimIoBloecke bloecke = {}, uint8_t typByte = 0x0F)
        : SimIoKoppler(knotenId, "IL2301-B510", typByte, bloecke, 2, 0x08FD2301) {}
};
class SimIp1001 : public SimIoKoppler {  // type 9 (needs a type byte)
public:
    explicit SimIp1001(uint8_t knotenId, SimIoBloecke bloecke = {}, uint8_t typByte = 0x0F)
        : SimIoKoppler(knotenId, "IP1001-B518", typByte, bloecke, 2, 0x03E91001) {}
};
class SimFestoCpv : public SimIoKoppler {  // type 3: "CO2" or "CO3" (needs a type byte)
public:
    explicit SimFestoCpv(uint8_t knotenId, std::string_view name = "CO2", SimIoBloecke bloecke = {},
                         uint8_t typByte = 0x0F)
        : SimIoKoppler(knotenId, name, typByte, bloecke, 0x1D, 0x0000C002) {}
};
class SimFestoFb14 : public SimIoKoppler {  // type 6 (needs a type byte)
public:
    explicit SimFestoFb14(uint8_t knotenId, SimIoBloecke bloecke = {}, uint8_t typByte = 0x0F)
        : SimIoKoppler(knotenId, "FB14", typByte, bloecke, 0x1D, 0x0000FB14) {}
};
class SimFestoCteu : public SimIoKoppler {  // type 13 (needs a type byte)
public:
    explicit SimFestoCteu(uint8_t knotenId, SimIoBloecke bloecke = {}, uint8_t typByte = 0x0F)
        : SimIoKoppler(knotenId, "CTEU-CO", typByte, bloecke, 0x1D, 0x0000C7E0) {}
};
class SimMurrMbm : public SimIoKoppler {  // type 2 (needs a type byte)
public:
    explicit SimMurrMbm(uint8_t knotenId, SimIoBloecke bloecke = {}, uint8_t typByte = 0x0F)
        : SimIoKoppler(knotenId, "Murrelektronik MBM-C CANopen", typByte, bloecke, 0x4F, 0x00000B0C) {}
};

// ---- further I/O devices --------------------------------------------------------------------------

// PMA KSvario process controller (type 7): profile 401 with type byte 0, name
// "KSvario", heartbeat 400 ms; a parameter object 0x2000..0x5FFF of any
// subindex comes into being with its first SDO access (4 bytes, 0 at first,
// read back as written).
// What it copies of the real controller: the identity, the parameter access
// with the 16-bit expedited downloads the master makes, and RPDO1 on
// 0x2000:1/2. What it leaves out: the control itself (no process value, no
// output: a parameter written does nothing), value limits, and any TPDO.
class SimKsVario : public SimCanGeraet {
public:
    explicit SimKsVario(uint8_t knotenId);

protected:
    bool BeimTelegramm(const CanTelegramm& telegramm) override;
};

// PILZ PNOZmulti safety relay (type 10) on CAN-ID 53: device type 0, vendor
// 393, name "PNOZ m ES CANopen" (or "PNOZmulti mc6p CANopen"), heartbeat
// 402 ms; TPDO1..4 on 0x1B5..0x4B5 (8 bytes each, sent on change) carry its
// inputs 0x2000:1..4, RPDO1..4 on 0x235..0x535 its outputs 0x2100:1..4. By
// default the relay mirrors each received output PDO into its input PDO.
// What it copies of the real relay: the identity, the fixed PDO mappings and
// COB-IDs, and the heartbeat. What it leaves out: the safety program and its
// safe inputs and outputs (the input bytes are the mirror or what a test
// sets), and the relay's diagnostics.
class SimPnoz : public SimCanGeraet {
public:
    explicit SimPnoz(uint8_t knotenId = 53, bool mc6p = false);
    // The relay's input bytes of TPDO n (1..4).
    void EingaengeSetzen(int nummer, uint64_t wert);
    uint64_t Ausgaenge(int nummer) const;
    // Mirroring the outputs into the inputs on (default) or off.
    void SpiegelnSetzen(bool spiegeln);

protected:
    void BeimRpdo(int nummer, const uint8_t* daten, uint8_t laenge) override;

private:
    bool spiegeln_ = true;
};

// ifm DTM425 RFID unit (type 12, CAN-IDs 33..48): device type 0, vendor
// 0x0069666D, name "DTM425" (segmented), heartbeat 450 ms. Its objects
// (sim/dtm425.cpp): status 0x2150 (byte 0 status: bit 0 power, 1 antenna,
// 2 tag present, 3 busy, 4 front-end error, 5 overflow; bytes 1..3 read,
// write and tag error) and 0x2181, read data 0x220A:1/2 (8 bytes each from
// the tag at the offsets 0x2200:1/2), UID 0x2180, command 0x230F, write data
// 0x230A:1/2 (to the tag at the offsets 0x2300:1/2), block lengths
// 0x2201/0x2301, mode 0x2161. A tag holds a UID and 512 data bytes. A write
// starts when the command byte of RPDO1 changes: busy rises (one TPDO1 shows
// it), the 16 bytes go to the tag, busy falls, as the write behaviour says.
// What it copies of the real unit: the status and error bytes, the read data
// from the tag at the offsets the master sets, the UID, the write of two
// 8-byte blocks with the busy bit, and the faults the write behaviours name
// (no confirmation, busy that stays, a write error, an EMCY). What it leaves
// out: the radio (a tag is in the field or not, at once, and reads take no
// time), the operating mode 0x2161 and the block lengths 0x2201/0x2301 (kept,
// not acted on: blocks are 8 bytes), and tags of another size than 512 bytes.
class SimDtm425 : public SimCanGeraet {
public:
    static constexpr size_t TAG_DATEN = 512;
    enum class SchreibVerhalten : uint8_t {
        Normal,             // busy, write, busy clear
        NieBestaetigen,     // the command is taken, busy never rises
        BusyBleibt,         // busy rises and stays
        Schreibfehler,      // busy, then clear with write error byte 1
        EmcyWaehrendBusy,   // an EMCY while busy, then clear
        EmcyBeimEnde,       // the EMCY in the millisecond in which busy clears
    };

    explicit SimDtm425(uint8_t knotenId, std::string_view name = "DTM425");
    // A tag in the field (the unit reads it) or none.
    void TagSetzen(const uint8_t uid[8], const std::vector<uint8_t>& daten);
    void TagEntfernen();
    std::vector<uint8_t> TagDaten() const;
    void SchreibVerhaltenSetzen(SchreibVerhalten verhalten, uint32_t busyMs = 5);
    // Command bytes of the RPDO1 frames received, in order.
    std::vector<uint8_t> Befehle() const;
    uint32_t AnzahlSchreibvorgaenge() const;
    void StatusBitsSetzen(uint8_t bits);  // extra status bits (power and antenna stay set)
    void FehlerBytesSetzen(uint8_t lesen, uint8_t schreiben, uint8_t tag);

protected:
    void BeimRpdo(int nummer, const uint8_t* daten, uint8_t laenge) override;
    void BeimSchritt(uint64_t ms) override;

private:
    void StatusAktualisieren();
    void LeseDatenAktualisieren();

    bool tag_ = false;
    uint8_t uid_[8] = {};
    std::vector<uint8_t> tagDaten_ = std::vector<uint8_t>(TAG_DATEN, 0);
    SchreibVerhalten verhalten_ = SchreibVerhalten::Normal;
    uint32_t busyMs_ = 5;
    bool busy_ = false;
    uint64_t busyEndeMs_ = 0;
    bool emcyGesendet_ = false;
    uint8_t letzterBefehl_ = 0;
    uint8_t extraBits_ = 0;
    uint8_t fehler_[3] = {};
    std::vector<uint8_t> befehle_;
    uint32_t schreibvorgaenge_ = 0;
};

// ---- a whole bus -------------------------------------------------------------------------------------

// Creates and powers on the devices of a description: entries
// "family[/variant]:id" separated by blanks, commas or semicolons. Families:
// epos, epos2, skarnavel[/name] or the name itself (sk4080c1, sk4090c1/24),
// orbidyn[/vendor], vennaflux, kinotar[/product[/serial[/fresh]]] ("fresh":
// a drive out of the box, not commissioned until a parameter set is saved),
// linmot-e1100[/name], linmot-b1100, rq3[/name], rq8, qjrt, bk5120, lc5100,
// bk5150, il2301, ip1001, cpv[/CO2|CO3], fb14, cteu, mbm, ksvario, pnoz
// (id defaults to 53), dtm425. Entries that cannot be read are reported in
// `fehler` (one line each) and skipped.
std::vector<std::unique_ptr<CanOpenSlave>> SimBusBestuecken(std::string_view beschreibung,
                                                             std::string* fehler = nullptr);

// For runs of the whole controller on the simulated bus: builds the bus that
// the environment variable TVX_SIM_BUS describes (as above) and keeps its
// devices for the rest of the process; unreadable entries go to the debug
// output. Returns the number of devices created (0 without the variable).
int SimBusAusUmgebungBestuecken();
