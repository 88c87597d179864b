// Simulated orbiDYN drive (drive type 16): profile 402 type 2, commanded
// through manufacturer objects. The master maps the PDOs itself; the objects
// are mappable. A motion order (RPDO2) while enabled starts a move toward the
// target at the speed of 0x3300 in revolutions per minute, at the encoder
// resolution of 0x3962 (increments per revolution); homing (0x37B0 := 1)
// ends at position -0x37B3 with the done bit in 0x37B1.
//
// What it copies of the real drive: the command and enable pairs of RPDO1
// or of downloads to 0x3000/0x3004 (fault reset, enable, disable, stop; the
// power stage is on only while the enable byte is 1, and a fault or a
// restart of the application switches it off), the status word 0x3002 with
// its running, in-position and referenced bits, the error number 0x3001, the
// inputs 0x3120, the homing status 0x37B1, the position 0x6063; the objects
// of the standard drive parameter file with the drive's defaults, and any
// other manufacturer object 0x3000..0x3FFF that a download writes (the drive
// keeps a parameter there); "in position" only once the position has stood in
// the position window 0x373A for longer than the window time 0x373B:0 (10 ms
// by default), so the position frame of the next SYNC comes first; until then
// the motion counts as running (bit 3).
// What it leaves out: ramps (0x3340, 0x3342: the speed is reached at once),
// current limits, following error and its supervision, the homing methods
// (every homing run takes 20 ms, method 35 one), limit switches that stop a
// move (the inputs are only reported), the error reactions of the drive
// beyond FehlerAusloesen, and the in-position time-out 0x373B:1.
#include <cmath>
#include <mutex>

#include "sim/devices.h"

namespace {

using Sperre = std::lock_guard<std::recursive_mutex>;
constexpr uint32_t REFERENZFAHRT_MS = 20;
constexpr uint16_t HERSTELLER_ANFANG = 0x3000;
constexpr uint16_t HERSTELLER_ENDE = 0x3FFF;

// The objects of the standard drive parameter file, with the drive's defaults.
struct tDateiObjekt {
    uint16_t index;
    uint8_t sub;
    uint32_t standard;
};
constexpr tDateiObjekt DATEI_OBJEKTE[] = {
    {0x3050, 0, 0},     {0x3051, 0, 0},     {0x3052, 0, 0},      {0x3057, 0, 0},     {0x3550, 0, 0x96A},
    {0x3963, 0, 500},   {0x3962, 0, 2000},  {0x3350, 0, 0x96A},  {0x3223, 0, 10000}, {0x3221, 0, 10000},
    {0x3224, 0, 0},     {0x3224, 1, 10000}, {0x3224, 2, 10000},  {0x3224, 3, 1000},  {0x373A, 0, 500},
    {0x373B, 0, 10},    {0x373B, 1, 1000},  {0x3732, 0, 1000},   {0x3732, 1, 2000},  {0x3733, 0, 0},
    {0x3733, 1, 65535},
};

}  // namespace

SimOrbiDyn::SimOrbiDyn(uint8_t knotenId, uint32_t hersteller)
    : SimCia402Antrieb(knotenId, "orbiDYN", hersteller, 0x0B1D, 0, SIM_GERAETETYP_SERVO, "V3.1"),
      SimDownloadProtokoll() {
    // Process objects.
    ObjektAnlegen(0x3000, 0, Zugriff::LesenSchreiben, 1, 0, true);
    ObjektAnlegen(0x3004, 0, Zugriff::LesenSchreiben, 1, 0, true);
    ObjektAnlegen(0x37B2, 0, Zugriff::LesenSchreiben, 1, 0, true);
    ObjektAnlegen(0x3300, 0, Zugriff::LesenSchreiben, 4, 0, true);
    ObjektAnlegen(0x3790, 0, Zugriff::LesenSchreiben, 4, 0, true);
    ObjektAnlegen(0x3002, 0, Zugriff::NurLesen, 4, 0x10, true);
    // Both limit inputs at 1: inactive under the default polarity.
    ObjektAnlegen(0x3120, 0, Zugriff::NurLesen, 1, 0x03, true);
    ObjektAnlegen(0x3001, 0, Zugriff::NurLesen, 2, 0, true);
    ObjektAnlegen(0x37B1, 0, Zugriff::NurLesen, 1, 0, true);
    ObjektAnlegen(0x37B1, 1, Zugriff::NurLesen, 2, 0);
    ObjektAnlegen(0x6063, 0, Zugriff::NurLesen, 4, 0, true);
    // Configuration, axis values and homing.
    for (uint16_t index : {0x3003, 0x3055, 0x3056, 0x3080, 0x3150, 0x3304, 0x3340, 0x3341, 0x3342, 0x3343, 0x373C,
                           0x37B0, 0x37B3, 0x3911}) {
        ObjektAnlegen(index, 0, Zugriff::LesenSchreiben, 4, 0);
    }
    for (const tDateiObjekt& o : DATEI_OBJEKTE) ObjektAnlegen(o.index, o.sub, Zugriff::LesenSchreiben, 4, o.standard);
    ObjektAnlegen(0x37B4, 0, Zugriff::LesenSchreiben, 4, 0);
    ObjektAnlegen(0x37B4, 1, Zugriff::LesenSchreiben, 4, 0);
    // No device limit on the objects a drive parameter file may write.
    SdoNachsichtigSetzen(true);
}

void SimOrbiDyn::FehlerAusloesen(int16_t nummer) {
    Sperre lock(SimBus().Mutex());
    // A fault switches the power stage off; it stays off until the fault is
    // reset and the drive enabled again.
    fehler_ = true;
    ein_ = false;
    bewegt_ = false;
    imFenster_ = false;
    WertSetzen(0x3001, 0, static_cast<uint16_t>(nummer));
    StatusSchreiben();
}

void SimOrbiDyn::EingaengeSetzen(uint8_t eingaenge) {
    Sperre lock(SimBus().Mutex());
    WertSetzen(0x3120, 0, eingaenge);
}

uint32_t SimOrbiDyn::AnzahlFahrauftraege() const {
    Sperre lock(SimBus().Mutex());
    return fahrauftraege_;
}

bool SimOrbiDyn::BeimTelegramm(const CanTelegramm& t) {
    // A download into the manufacturer range finds its parameter.
    if (!t.erweitert && !t.remote && t.id == 0x600u + KnotenId() && t.laenge >= 4 && (t.daten[0] & 0xE0) == 0x20) {
        ParameterMitAnfrageAnlegen(t, HERSTELLER_ANFANG, HERSTELLER_ENDE);
    }
    return SyncIgnoriert(t);
}

void SimOrbiDyn::BeimReset(bool nurKommunikation) {
    // A restart of the application starts the drive anew: power stage off,
    // no fault, no motion; the position and the homing status stay.
    if (nurKommunikation) return;
    ein_ = false;
    fehler_ = false;
    bewegt_ = false;
    imFenster_ = false;
    inPosition_ = true;
    referenzMs_ = 0;
    ziel_ = GerundetePosition();
    WertSetzen(0x3001, 0, 0);
    StatusSchreiben();
}

void SimOrbiDyn::BefehlAusfuehren() {
    const uint8_t kommando = static_cast<uint8_t>(Wert(0x3000, 0));
    const uint8_t freigabe = static_cast<uint8_t>(Wert(0x3004, 0));
    if (freigabe == 0) {
        // Enable byte 0: the power stage is off; command 1 resets a fault.
        ein_ = false;
        bewegt_ = false;
        if (kommando == 1) {
            fehler_ = false;
            WertSetzen(0x3001, 0, 0);
        }
    } else if (kommando == 0 && freigabe == 1) {
        if (!fehler_) ein_ = true;
    } else if (kommando == 3 && freigabe == 1) {
        bewegt_ = false;
        imFenster_ = false;
        inPosition_ = true;
    }
}

void SimOrbiDyn::BeimRpdo(int nummer, const uint8_t*, uint8_t) {
    if (nummer == 1) {
        BefehlAusfuehren();
    } else if (nummer == 2 && ein_ && !fehler_) {
        ++fahrauftraege_;
        // Revolutions per minute to increments per millisecond.
        const double upm = std::fabs(static_cast<double>(static_cast<int32_t>(Wert(0x3300, 0))));
        const double inkrementeProUmdrehung = static_cast<double>(static_cast<int32_t>(Wert(0x3962, 0)));
        geschwindigkeit_ = upm * inkrementeProUmdrehung / 60000.0;
        if (geschwindigkeit_ <= 0) geschwindigkeit_ = 1;
        ziel_ = static_cast<int32_t>(Wert(0x3790, 0));
        bewegt_ = true;
        imFenster_ = false;
        inPosition_ = false;
    }
    StatusSchreiben();
}

void SimOrbiDyn::NachSdoSchreiben(uint16_t index, uint8_t sub) {
    DownloadEintragen(index, sub, static_cast<uint32_t>(Wert(index, sub)));
    // The command and enable bytes act alike whether RPDO1 or a download
    // writes them (the configuration list writes both).
    if (index == 0x3000 || index == 0x3004) {
        BefehlAusfuehren();
        StatusSchreiben();
        return;
    }
    if (index != 0x37B0) return;
    const uint32_t wert = static_cast<uint32_t>(Wert(0x37B0, 0));
    if (wert == 1) {
        referenzStatus_ = 0;
        referenzMs_ = Wert(0x37B2, 0) == 35 ? 1 : REFERENZFAHRT_MS;
    } else if (wert == 2) {
        referenzStatus_ = 0;
    }
    WertSetzen(0x37B1, 0, referenzStatus_);
}

void SimOrbiDyn::BeimSchritt(uint64_t) {
    if (bewegt_ && SimSchrittZumZiel(position_, ziel_, geschwindigkeit_)) {
        bewegt_ = false;
        imFenster_ = true;
        fensterMs_ = 0;
    } else if (imFenster_) {
        const double fenster = static_cast<double>(static_cast<uint16_t>(Wert(0x373A, 0)));
        fensterMs_ = std::fabs(position_ - ziel_) <= fenster ? fensterMs_ + 1 : 0;
        if (fensterMs_ > static_cast<uint16_t>(Wert(0x373B, 0))) {
            imFenster_ = false;
            inPosition_ = true;
        }
    }
    if (referenzMs_ > 0 && --referenzMs_ == 0) {
        position_ = -static_cast<double>(static_cast<int32_t>(Wert(0x37B3, 0)));
        referenziert_ = true;
        referenzStatus_ = 0x10;
        WertSetzen(0x37B1, 0, referenzStatus_);
    }
    StatusSchreiben();
}

void SimOrbiDyn::StatusSchreiben() {
    // The motion counts as running until the drive is in position.
    const uint32_t status = (ein_ ? 0x01u : 0) | (fehler_ ? 0x02u : 0) | (bewegt_ || imFenster_ ? 0x08u : 0) |
                            (inPosition_ ? 0x10u : 0) | (referenziert_ ? 0x80u : 0);
    WertSetzen(0x3002, 0, status);
    WertSetzen(0x6063, 0, static_cast<uint32_t>(GerundetePosition()));
}
