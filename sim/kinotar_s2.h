// Simulated kinoTAR S2 servo drive: the CiA-402 drive model with the kinoTAR
// S2 personality (vendor 228, product code, serial number, firmware words
// 0x6510:A9/AA/AD, commissioning word 0x6510:C0, 500-ms heartbeat) and its
// manufacturer objects: the CommObj channel (0x2200 select, 0x2204 read,
// 0x2214 write), the drive status 0x2000:1, the message word 0x200F, the
// digital inputs 0x60FD, analogue input 0x2400:1 and torque 0x6077, the
// velocity and position loop settings 0x60F9 and 0x60FB; the
// parameter store: "load" through 0x1011:1 restores the defaults (and keeps
// the drive busy, bit 17 of CommObj 546, for some reads), "save" through
// 0x1010:1 keeps the values over an NMT reset; value limits per CommObj; the
// parameter-set and drive names through CommObj 1250 to 1253; the user-unit
// settings 316, 321, 322, 822 and 824 to 838.
//
// What it copies besides the CiA-402 model (sim/cia402_drive.h): the
// identity, firmware and commissioning words the module checks, the CommObj
// channel with its busy bit and value limits, "load" and "save", the drive
// status bits (homed, power stage enabled, enable possible), and the objects
// the module's lists write. What it leaves out: the meaning of the CommObj
// values beyond those named above (they are kept, not acted on), the
// position factor 0x6093 and the acceleration factor 0x6097 for positions
// and ramps (positions stay the module's increments; the velocity factor
// 0x6094 with 0x6093 turns the velocities into increments per second, as
// on the drive), the drive's own motor and encoder (the
// encoder store is only counted, the measured position and temperature are
// what a test sets), and everything the CiA-402 model leaves out.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sim/cia402_drive.h"

Cia402Persoenlichkeit KinoTarS2Persoenlichkeit(uint32_t produkt, uint32_t seriennummer);
// Firmware words 0x6510:A9/AA/AD: main version 3.6, no custom version, release 0.
void KinoTarFirmwareWorteAnlegen(CanOpenSlave& geraet);

class SimKinoTarS2Antrieb : public SimCia402Antriebssim {
public:
    // CommObj ids the module reads or writes.
    static constexpr uint32_t COMMOBJ_GEBER_OPTION = 440;  // bit 1: encoder information present
    static constexpr uint32_t COMMOBJ_GEBER_TYP = 731;
    static constexpr uint32_t COMMOBJ_FREIGABELOGIK = 788;  // 2: the enable logic the module requires
    static constexpr uint32_t COMMOBJ_MESSPOSITION = 168;   // measured position, 16.16 revolutions
    static constexpr uint32_t COMMOBJ_MOTORTEMPERATUR = 1148;
    static constexpr uint32_t COMMOBJ_GEBER_SPEICHERN = 490;  // bit 4: store the position in the encoder

    explicit SimKinoTarS2Antrieb(uint8_t knotenId, uint32_t produkt = 8261, uint32_t seriennummer = 100000);

    static constexpr uint32_t COMMOBJ_STATUS = 546;  // bit 17: busy
    static constexpr uint32_t COMMOBJ_PARAMETERSATZ_INDEX = 1250;  // 1251: four characters
    static constexpr uint32_t COMMOBJ_ANTRIEB_INDEX = 1252;        // 1253: four characters

    // CommObj values (a select of an unknown id is refused with an abort).
    // Sets the working, the saved and the default value.
    void CommObjSetzen(uint32_t id, uint32_t wert);
    // A value refused as too high (0x06090031) above `maximum` and as too low
    // (0x06090032) below `minimum`.
    void CommObjGrenzenSetzen(uint32_t id, uint32_t minimum, uint32_t maximum);
    // Reads of CommObj 546 that report busy after a "load" (default 2).
    void BeschaeftigtNachLadenSetzen(uint32_t lesungen);
    // Counters of "load" and "save" commands.
    uint32_t AnzahlLaden() const;
    uint32_t AnzahlSichern() const;
    // The names as the drive holds them (32 characters, without the NULs).
    std::string ParametersatzName() const;
    std::string AntriebsName() const;
    void NamenSetzen(const std::string& parametersatz, const std::string& antrieb);
    // Every CommObj write taken, in order: {id, value}.
    std::vector<std::pair<uint32_t, uint32_t>> CommObjSchreibungen() const;
    uint32_t CommObj(uint32_t id) const;
    void CommissioningSetzen(uint32_t wert);
    // A drive out of the box, as it replaces another one: commissioning state
    // 0 until a parameter set has been saved into it ("save"), 0xBD2F from
    // then on, also after a reset.
    void WerkszustandSetzen();
    // Every CommObj id is known (a select of an id not set before creates it
    // with the value 0), as on a drive whose firmware has the whole
    // parameter set.
    void AlleCommObjBekanntSetzen();
    // Number of encoder stores commanded through CommObj 490.
    uint32_t GeberGespeichert() const;
    // Digital inputs 0x60FD (bit 0 negative, bit 1 positive limit switch,
    // bit 3 interlock).
    void KinoEingaengeSetzen(uint32_t eingaenge);
    // Message word 0x200F (688 / 689: a direction locked).
    void MeldungSetzen(uint16_t meldung);
    void AnalogSetzen(int16_t wert);
    // Torque actual value 0x6077.
    void DrehmomentSetzen(int16_t wert);

protected:
    uint32_t BeimSdoLesen(uint16_t index, uint8_t sub) override;
    uint32_t BeimSdoSchreiben(uint16_t index, uint8_t sub, const std::vector<uint8_t>& daten) override;
    void BeimSchritt(uint64_t ms) override;
    void BeimReset(bool nurKommunikation) override;

private:
    std::map<uint32_t, uint32_t> commObj_;
    std::map<uint32_t, uint32_t> gespeichert_;
    std::map<uint32_t, uint32_t> standard_;
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> grenzen_;
    std::vector<std::pair<uint32_t, uint32_t>> schreibungen_;
    uint32_t beschaeftigtNachLaden_ = 2;
    uint32_t beschaeftigt_ = 0;
    uint32_t laden_ = 0;
    uint32_t sichern_ = 0;
    char namen_[2][32] = {};
    char namenGespeichert_[2][32] = {};
    uint32_t auswahl_ = 0;
    int16_t drehmoment_ = 0;
    uint32_t geberGespeichert_ = 0;
    bool referenziert_ = false;
    bool werkszustand_ = false;
    bool alleBekannt_ = false;
};
