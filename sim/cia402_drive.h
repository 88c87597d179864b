// Simulated CiA-402 servo drive on the CANopen slave core: the device control
// state machine (controlword 0x6040 / statusword 0x6041), profile position
// (0x6060 = 1) and homing (0x6060 = 6) with a simple motion model, the objects
// that the master maps into its PDOs, EMCY with the fault history 0x1003, and
// the heartbeat of the family.
//
// Families differ in a personality (identity, units, quick-stop option,
// manufacturer objects); EposPersoenlichkeit gives the EPOS / EPOS2 one,
// other CiA-402 families add theirs the same way.
//
// Motion model: once per millisecond the position moves toward the target by
// the commanded speed (increments per second / 1000, fractions carried), and
// ends exactly on the target. Halt and quick stop stop at once.
//
// What it copies of a real CiA-402 drive: the device control states and
// their transitions (fault reaction, fault reset on the rising bit 7), the
// profile-position handshake (new set-point bit 4, set-point acknowledge bit
// 12), target reached (bit 10) only after the drive has stood on the target
// for longer than the position window time 0x6068 (10 ms by default, so the
// position frame of the next SYNC comes first), halt and quick stop, homing
// (mode 6) by methods 34/35 at once or by a run to the home switch at the
// speed of 0x6099:1 (in mode 6 statusword bit 8 while the halt holds the
// drive, clear once it is released), the family's speed unit, the PDO
// mappings the master writes, EMCY with 0x1003, and the family differences
// of the personality.
// What it leaves out: acceleration and deceleration (0x6083..0x6085 are kept,
// not used: full speed at once, standstill at once), the position window
// 0x6067 (the drive ends exactly on the target), relative targets and change
// set immediately (controlword bits 5 and 6), the software limits 0x607D,
// a control loop with a following error of its own, every mode but profile
// position and homing, and limit switches that stop a move (they are only
// reported).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/devices.h"

struct Cia402Persoenlichkeit {
    std::string name = "CiA402";
    uint32_t geraeteTyp = SIM_GERAETETYP_SERVO;
    uint32_t hersteller = 0;
    uint32_t produkt = 0;
    uint32_t seriennummer = 0;
    std::string softwareVersion = "V1.0";
    uint16_t heartbeatMs = 0;  // default producer period, 0 = off
    // Velocity unit: increments per second = value x faktorZaehler x pulses /
    // faktorNenner (EPOS: rpm with four edges per encoder pulse: 4 x pulses / 60).
    double faktorZaehler = 1.0;
    double faktorNenner = 1.0;
    uint32_t geberPulse = 500;   // encoder pulse number (0x2210:1 on EPOS)
    // Velocities through the factor group instead (kinoTAR S2): the value
    // times the velocity factor 0x6094:1/2 is the drive's speed in 1/4096
    // rpm; the position factor 0x6093:1/2 gives the drive's 65,536 units of
    // a revolution per position unit, so the increments of a revolution.
    bool faktorGruppe = false;
    bool geberObjekt = false;    // the drive offers 0x2210:1
    // Home position at the home point: the value of 0x2081 (EPOS), else -0x607C.
    bool homePositionAus2081 = false;
    // After a quick stop the drive stays in "quick stop active" (until the
    // voltage is disabled); otherwise it goes to "switch on disabled".
    bool quickStopBleibt = true;
    // Once stopped by a quick stop the drive shows the statusword pattern of
    // the Skarnavel: bits 0..3 set, the voltage and quick-stop bits clear
    // ((sw & 0x3F) = 0x0F, with the fault bit among them); a shutdown
    // controlword then releases it to ready to switch on, power stage off.
    // Otherwise it shows CiA 402's "quick stop active" (0x07 under 0x6F).
    bool quickStopMuster0F = false;
    bool remoteImmer = true;     // statusword bit 9
    // Statusword bit 9 only while the last controlword had bit 15 (bus control).
    bool remoteMitBit15 = false;
    // Manufacturer status register 0x1002 (bit 4 positive, bit 5 negative
    // limit switch, bit 8 standstill, bit 15 referenced) and 0x6510:5, whose
    // upper 16 bits hold the wait between switched on and operation enabled
    // (ms): the drive enables operation only once it has stood switched on
    // that long.
    bool herstellerStatus = false;
    uint32_t trennzeit = 0;
    // Homing attained (bit 12) only while controlword bit 4 stays set.
    bool referenzBitNurMitStart = false;
    // Statusword bit 8 while a profile-position move is halted.
    bool haltBit8 = false;
    // Statusword bit 14 while a profile-position move is halted; with
    // haltBit14Bleibt it stays set after the halt is released (a drive that
    // does not follow).
    bool haltBit14 = false;
    bool haltBit14Bleibt = false;
    // Controlword 0x0F leaves quick stop active for operation enabled.
    bool quickStopZurueck = false;
    // Controlword bit 13 while enabled sets the position to the target
    // (statusword bit 8 while the bit stays set).
    bool positionSetzenBit13 = false;
    // Default PDOs: RPDO1 controlword and target, TPDO1 statusword and
    // position; the limits 0x4E81:2 (speed) and 0x4E83:2 (acceleration x 1000).
    bool vennaFluxObjekte = false;
    // Position window time 0x6068 (ms): target reached (statusword bit 10)
    // once a move has stood on its target for longer than this.
    uint16_t positionsFensterZeitMs = 10;
    uint32_t maxGeschwindigkeit = 0;
    uint32_t maxBeschleunigung = 0;
};

Cia402Persoenlichkeit EposPersoenlichkeit(bool epos2);
// Skarnavel (type 12): bus control by controlword bit 15, rpm at 4096
// increments per revolution, the manufacturer status register.
Cia402Persoenlichkeit SkarnavelPersoenlichkeit(std::string name = "SK4080C1", uint32_t hersteller = 154);
// vennaFLUX (type 32): default PDOs, speed in increments per second, halt
// with statusword bit 14, homing by setting the position with bit 13.
Cia402Persoenlichkeit VennaFluxPersoenlichkeit(uint32_t hersteller = 453);

// Downloads keeps the last 4096 SDO downloads.
class SimCia402Antriebssim : public SimCanGeraet, public SimAntriebsPosition, public SimDownloadProtokoll {
public:
    enum class Geraetezustand : uint8_t {
        EinschaltenGesperrt,  // switch on disabled
        Bereit,               // ready to switch on
        Eingeschaltet,        // switched on
        Freigegeben,          // operation enabled
        SchnellhaltAktiv,     // quick stop active
        FehlerReaktion,       // fault reaction active
        Fehler,
    };

    SimCia402Antriebssim(uint8_t knotenId, Cia402Persoenlichkeit persoenlichkeit);

    Geraetezustand Zustand402() const;
    uint16_t Statuswort() const;
    uint16_t DigitaleAusgaenge() const;  // 0x2078:1 as received
    // Fault injection: the drive enters its fault reaction with this code
    // (EMCY, 0x1003:1; 0x8611 also sets the following-error bit).
    void FehlerAusloesen(uint16_t code);
    // The next enable operation (controlword 0x0F from switched on or ready)
    // fails: the drive enters its fault reaction with this code instead, as
    // a power stage that reports a fault when it is switched on. 0: none.
    void FehlerBeiFreigabeSetzen(uint16_t code);
    // A homing run under way gives up: the drive stands and shows its homing
    // error (statusword bit 13 in homing mode, with target reached) until the
    // next homing start.
    void ReferenzfahrtFehlerAusloesen();
    // Digital inputs 0x2071:1 (bit 0 negative, bit 1 positive limit switch).
    void EingaengeSetzen(uint16_t eingaenge);
    // Voltage-enabled bit (DC link present), default on. Without the voltage
    // the drive does not switch on: it stays ready to switch on, with no fault.
    void SpannungSetzen(bool vorhanden);
    // Hardware enable input (an enable or safe-torque-off input), default on.
    // Taken away, the drive leaves every enabled state for switch on disabled
    // without a fault and stays there, whatever the controlword, until it is
    // given back; the voltage-enabled bit goes on showing the DC link.
    void FreigabeEingangSetzen(bool an);
    // Position of the home switch for homing methods other than 34/35.
    void ReferenzSchalterSetzen(int32_t position);
    void PositionSetzen(int32_t position);
    // Limit-switch bits of the manufacturer status register.
    void EndschalterSetzen(bool positiv, bool negativ);
    // Every controlword taken, with the target 0x607A at that moment.
    struct Steuerung {
        uint16_t controlword;
        int32_t ziel;
    };
    std::vector<Steuerung> Controlwoerter() const;
    // Clears the download and the controlword log.
    void ProtokollLoeschen();

protected:
    void BeimSchritt(uint64_t ms) override;
    void BeimRpdo(int nummer, const uint8_t* daten, uint8_t laenge) override;
    void BeimReset(bool nurKommunikation) override;
    void NachSdoSchreiben(uint16_t index, uint8_t sub) override;

private:
    void ObjekteAnlegen();
    void FehlerSetzen(uint16_t code);
    void Steuern(uint16_t cw);
    void Bewegen();
    void StatusSchreiben();
    double InkrementeProSekunde(uint32_t wert) const;
    int32_t HomePosition() const;

    Cia402Persoenlichkeit p_;
    Geraetezustand zustand_ = Geraetezustand::EinschaltenGesperrt;
    uint16_t cwAlt_ = 0;
    double ziel_ = 0.0;
    double geschwindigkeit_ = 0.0;  // increments per second
    bool bewegt_ = false;
    bool zielErreicht_ = true;
    bool fensterWartet_ = false;  // on the target, the position window time runs
    uint32_t fensterMs_ = 0;
    bool quittung_ = false;        // set-point acknowledge (pp)
    bool referenzLaeuft_ = false;
    bool referenzErreicht_ = false;
    bool schleppfehler_ = false;
    bool referenzFehler_ = false;
    uint16_t fehlerBeiFreigabe_ = 0;
    bool spannung_ = true;
    bool freigabeEingang_ = true;
    int32_t referenzSchalter_ = 0;
    int fehlerReaktionMs_ = 0;
    bool endschalterPositiv_ = false;
    bool endschalterNegativ_ = false;
    bool positionGesetzt_ = false;
    bool haltBit14Gesetzt_ = false;
    uint32_t eingeschaltetMs_ = 0;  // time in switched on
    bool sollwertWartet_ = false;   // a new set-point waits for operation enabled
    std::vector<Steuerung> controlwoerter_;
};
