// Simulated CiA-402 servo drive.
#include "sim/cia402_drive.h"

#include <cmath>
#include <mutex>

namespace {

using Sperre = std::lock_guard<std::recursive_mutex>;

// Values of 0x6060 that Steuern acts on. In any other mode a set-point edge starts no motion.
constexpr uint8_t MODUS_PP = 1;
constexpr uint8_t MODUS_HOMING = 6;

// Controlword bits.
constexpr uint16_t CW_NEUER_SOLLWERT = 0x0010;
// Fault reset acts only on its rising edge: Steuern compares it with the previous controlword in
// cwAlt_. Halt stops a running move or homing run, and StatusSchreiben reflects it in bit 8 or 14,
// depending on the personality.
constexpr uint16_t CW_FEHLER_RESET = 0x0080;
constexpr uint16_t CW_HALT = 0x0100;

}  // namespace

// Speed conversion for this personality is v * 4 * 500 / 60. For example, 0x6081 = 600 gives 20000
// increments/s, or 20 per ms. The home position comes from 0x2081, and remote (bit 9) is always
// set.
Cia402Persoenlichkeit EposPersoenlichkeit(bool epos2) {
    Cia402Persoenlichkeit p;
    p.name = epos2 ? "EPOS2" : "EPOS";
    p.hersteller = 251;
    p.produkt = epos2 ? 0x63500000u : 0x20010000u;
    p.softwareVersion = "2010h";
    p.heartbeatMs = 0;
    p.faktorZaehler = 4.0;
    p.faktorNenner = 60.0;
    p.geberPulse = 500;
    p.geberObjekt = true;
    p.homePositionAus2081 = true;
    p.quickStopBleibt = true;
    p.remoteImmer = true;
    return p;
}

// Here 600 becomes 600 * 4096 / 60 = 40960 increments/s. trennzeit 20 << 16 makes Steuern wait 20
// ms in Switched on before enabling, and 0x6510:5 shows the raw 1310720. Remote needs controlword
// bit 15.
Cia402Persoenlichkeit SkarnavelPersoenlichkeit(std::string name, uint32_t hersteller) {
    Cia402Persoenlichkeit p;
    p.name = std::move(name);
    p.hersteller = hersteller;
    p.produkt = 0x4080;
    p.softwareVersion = "V1.42";
    p.heartbeatMs = 0;
    p.faktorZaehler = 1.0;
    p.faktorNenner = 60.0;
    p.geberPulse = 4096;
    p.quickStopBleibt = true;
    p.quickStopMuster0F = true;
    p.remoteImmer = false;
    p.remoteMitBit15 = true;
    p.herstellerStatus = true;
    p.trennzeit = 20u << 16;
    p.referenzBitNurMitStart = true;
    p.haltBit8 = true;
    return p;
}

// With factors 1/1 and one pulse, speeds pass through unchanged. Steuern always uses profile
// position. Bit 14 shows halt, bit 13 sets the position, and quick stop returns to enabled.
Cia402Persoenlichkeit VennaFluxPersoenlichkeit(uint32_t hersteller) {
    Cia402Persoenlichkeit p;
    p.name = "vennaFLUX";
    p.hersteller = hersteller;
    p.produkt = 0x0F1C;
    p.softwareVersion = "V2.0";
    p.heartbeatMs = 0;
    p.faktorZaehler = 1.0;
    p.faktorNenner = 1.0;
    p.geberPulse = 1;
    p.quickStopBleibt = true;
    p.remoteImmer = false;
    p.haltBit14 = true;
    p.quickStopZurueck = true;
    p.positionSetzenBit13 = true;
    p.vennaFluxObjekte = true;
    p.maxGeschwindigkeit = 50000;
    p.maxBeschleunigung = 2500;
    return p;
}

// The base is built before p_, so persoenlichkeit.name is still intact when the base reads it. The
// objects exist before Einschalten, which resets every value to its default and starts the
// boot-up.
SimCia402Antriebssim::SimCia402Antriebssim(uint8_t knotenId, Cia402Persoenlichkeit persoenlichkeit)
    : SimCanGeraet(knotenId, persoenlichkeit.name), p_(std::move(persoenlichkeit)) {
    IdentitaetSetzen(p_.geraeteTyp, p_.name, p_.hersteller, p_.produkt, 1, p_.seriennummer, "HW1",
                     p_.softwareVersion);
    HeartbeatStandardSetzen(p_.heartbeatMs);
    ObjekteAnlegen();
    Einschalten();
}

void SimCia402Antriebssim::ObjekteAnlegen() {
    // Entries created with the last argument true can be PDO-mapped. All others are SDO-only.
    ObjektAnlegen(0x6040, 0, Zugriff::LesenSchreiben, 2, 0, true);
    ObjektAnlegen(0x6041, 0, Zugriff::NurLesen, 2, 0x0240, true);
    ObjektAnlegen(0x6060, 0, Zugriff::LesenSchreiben, 1, 0, true);
    ObjektAnlegen(0x6061, 0, Zugriff::NurLesen, 1, 0, true);
    ObjektAnlegen(0x607A, 0, Zugriff::LesenSchreiben, 4, 0, true);
    ObjektAnlegen(0x6081, 0, Zugriff::LesenSchreiben, 4, 0, true);
    ObjektAnlegen(0x6064, 0, Zugriff::NurLesen, 4, 0, true);
    ObjektAnlegen(0x6063, 0, Zugriff::NurLesen, 4, 0, true);
    ObjektAnlegen(0x6067, 0, Zugriff::LesenSchreiben, 4, 0, false);
    // Time for which the drive must stand on the target before statusword bit 10 is set (see
    // BeimSchritt).
    ObjektAnlegen(0x6068, 0, Zugriff::LesenSchreiben, 2, p_.positionsFensterZeitMs, false);
    ObjektAnlegen(0x6083, 0, Zugriff::LesenSchreiben, 4, 10000, false);
    ObjektAnlegen(0x6084, 0, Zugriff::LesenSchreiben, 4, 10000, false);
    ObjektAnlegen(0x6085, 0, Zugriff::LesenSchreiben, 4, 10000, false);
    ObjektAnlegen(0x6086, 0, Zugriff::LesenSchreiben, 2, 0, false);
    ObjektAnlegen(0x609A, 0, Zugriff::LesenSchreiben, 4, 10000, false);
    // Default homing method 35. Steuern treats 34 and 35 as setting the position at once, without
    // a run.
    ObjektAnlegen(0x6098, 0, Zugriff::LesenSchreiben, 1, 35, false);
    // Home offset: HomePosition uses it negated unless the personality reads 0x2081.
    ObjektAnlegen(0x607C, 0, Zugriff::LesenSchreiben, 4, 0, false);
    ObjektAnlegen(0x6099, 0, Zugriff::NurLesen, 1, 2, false);
    // Subindex 1 is the speed of a homing run toward the reference switch.
    ObjektAnlegen(0x6099, 1, Zugriff::LesenSchreiben, 4, 100, false);
    ObjektAnlegen(0x6099, 2, Zugriff::LesenSchreiben, 4, 10, false);
    ObjektAnlegen(0x607D, 0, Zugriff::NurLesen, 1, 2, false);
    // The defaults span the full signed 32-bit range.
    ObjektAnlegen(0x607D, 1, Zugriff::LesenSchreiben, 4, 0x80000000u, false);
    ObjektAnlegen(0x607D, 2, Zugriff::LesenSchreiben, 4, 0x7FFFFFFFu, false);
    if (p_.homePositionAus2081) ObjektAnlegen(0x2081, 0, Zugriff::LesenSchreiben, 4, 0, false);
    if (p_.geberObjekt) {
        ObjektAnlegen(0x2210, 0, Zugriff::NurLesen, 1, 1, false);
        ObjektAnlegen(0x2210, 1, Zugriff::LesenSchreiben, 4, p_.geberPulse, false);
    }
    ObjektAnlegen(0x2071, 0, Zugriff::NurLesen, 1, 1, false);
    // Inputs written by EingaengeSetzen. Subindex 1 of 0x2078 holds the outputs returned by
    // DigitaleAusgaenge.
    ObjektAnlegen(0x2071, 1, Zugriff::NurLesen, 2, 0, true);
    ObjektAnlegen(0x2078, 0, Zugriff::NurLesen, 1, 1, false);
    ObjektAnlegen(0x2078, 1, Zugriff::LesenSchreiben, 2, 0, true);
    if (p_.herstellerStatus) {
        // StatusSchreiben refreshes 0x1002 with limit switch, standstill and homed bits.
        ObjektAnlegen(0x1002, 0, Zugriff::NurLesen, 4, 0, true);
        ObjektAnlegen(0x6510, 0, Zugriff::NurLesen, 1, 5, false);
        ObjektAnlegen(0x6510, 5, Zugriff::NurLesen, 4, p_.trennzeit, false);
        ObjektAnlegen(0x607F, 0, Zugriff::LesenSchreiben, 4, 0, false);
    }
    if (p_.vennaFluxObjekte) {
        ObjektAnlegen(0x4E81, 0, Zugriff::NurLesen, 1, 2, false);
        ObjektAnlegen(0x4E81, 2, Zugriff::NurLesen, 4, p_.maxGeschwindigkeit, false);
        ObjektAnlegen(0x4E83, 0, Zugriff::NurLesen, 1, 2, false);
        ObjektAnlegen(0x4E83, 2, Zugriff::NurLesen, 4, p_.maxBeschleunigung, false);
        ObjektAnlegen(0x607B, 0, Zugriff::NurLesen, 1, 2, false);
        ObjektAnlegen(0x607B, 1, Zugriff::LesenSchreiben, 4, 0, false);
        ObjektAnlegen(0x607B, 2, Zugriff::LesenSchreiben, 4, 0, false);
        // Mapping words are index << 16 | sub << 8 | bits. RPDO1 carries the 16-bit controlword
        // and the 32-bit target position. TPDO1 carries the statusword and position on every SYNC
        // (type 1). AbbildungFestSetzen then makes mapping writes acknowledged and ignored.
        PdoStandard(true, 1, {0x60400010, 0x607A0020});
        PdoStandard(false, 1, {0x60410010, 0x60640020}, 1);
        AbbildungFestSetzen(true);
    }
}

// Returns a copy under the bus lock, because the bus thread appends to the record in hooks.
std::vector<SimCia402Antriebssim::Steuerung> SimCia402Antriebssim::Controlwoerter() const {
    Sperre lock(SimBus().Mutex());
    return controlwoerter_;
}

// Clears both records in one locked step, so a running bus cannot add an entry between them.
void SimCia402Antriebssim::ProtokollLoeschen() {
    Sperre lock(SimBus().Mutex());
    DownloadsLoeschen();
    controlwoerter_.clear();
}

// Records each stored SDO download with its value cut to 32 bits. This runs under the bus lock, as
// every hook does.
void SimCia402Antriebssim::NachSdoSchreiben(uint16_t index, uint8_t sub) {
    DownloadEintragen(index, sub, static_cast<uint32_t>(Wert(index, sub)));
}

// The limit switches only show up in 0x1002 bits 4 and 5; they do not stop a move. The status is
// written at once, so it can be read before the next step.
void SimCia402Antriebssim::EndschalterSetzen(bool positiv, bool negativ) {
    Sperre lock(SimBus().Mutex());
    endschalterPositiv_ = positiv;
    endschalterNegativ_ = negativ;
    StatusSchreiben();
}

// ---- observation and injection --------------------------------------------------------------

SimCia402Antriebssim::Geraetezustand SimCia402Antriebssim::Zustand402() const {
    Sperre lock(SimBus().Mutex());
    return zustand_;
}

// Wert takes the bus lock itself, so these readers need no Sperre.
uint16_t SimCia402Antriebssim::Statuswort() const { return static_cast<uint16_t>(Wert(0x6041, 0)); }
uint16_t SimCia402Antriebssim::DigitaleAusgaenge() const { return static_cast<uint16_t>(Wert(0x2078, 1)); }

// Writes the status at once so the fault state is readable before the next step.
void SimCia402Antriebssim::FehlerAusloesen(uint16_t code) {
    Sperre lock(SimBus().Mutex());
    FehlerSetzen(code);
    StatusSchreiben();
}

// Code 0x8611 also sets statusword bit 13 until a fault reset. The reaction state lasts two steps:
// BeimSchritt counts 2 down to 1, then to 0, and switches to Fault. The EMCY carries error
// register 0x01.
void SimCia402Antriebssim::FehlerSetzen(uint16_t code) {
    if (code == 0x8611) schleppfehler_ = true;
    bewegt_ = false;
    referenzLaeuft_ = false;
    zustand_ = Geraetezustand::FehlerReaktion;
    fehlerReaktionMs_ = 2;
    EmcySenden(code, 0x01);
}

// The armed code fires once, on the next enable-operation command from Ready or Switched on, and
// is then cleared.
void SimCia402Antriebssim::FehlerBeiFreigabeSetzen(uint16_t code) {
    Sperre lock(SimBus().Mutex());
    fehlerBeiFreigabe_ = code;
}

// Acts only during a homing run. The drive stops where it is, and bit 13 stays set in homing mode
// until the next homing start or node reset.
void SimCia402Antriebssim::ReferenzfahrtFehlerAusloesen() {
    Sperre lock(SimBus().Mutex());
    if (!referenzLaeuft_) return;
    referenzLaeuft_ = false;
    bewegt_ = false;
    ziel_ = position_;
    zielErreicht_ = true;
    fensterWartet_ = false;
    referenzFehler_ = true;
    StatusSchreiben();
}

// No hook runs, but TPDOs mapping 0x2071:1 send the new bytes with their next evaluation.
void SimCia402Antriebssim::EingaengeSetzen(uint16_t eingaenge) { WertSetzen(0x2071, 1, eingaenge); }

// Without voltage, Ready cannot reach Switched on and statusword bit 4 is clear. The status
// updates with the next step.
void SimCia402Antriebssim::SpannungSetzen(bool vorhanden) {
    Sperre lock(SimBus().Mutex());
    spannung_ = vorhanden;
}

// While the input is off, each evaluation of the controlword forces Switch on disabled, except in
// the fault states.
void SimCia402Antriebssim::FreigabeEingangSetzen(bool an) {
    Sperre lock(SimBus().Mutex());
    freigabeEingang_ = an;
}

// Target of homing runs with methods other than 34 and 35. On arrival, the position jumps to
// HomePosition.
void SimCia402Antriebssim::ReferenzSchalterSetzen(int32_t position) {
    Sperre lock(SimBus().Mutex());
    referenzSchalter_ = position;
}

// Setting the target too means a running move ends at this position on the next step.
void SimCia402Antriebssim::PositionSetzen(int32_t position) {
    Sperre lock(SimBus().Mutex());
    position_ = position;
    ziel_ = position;
    StatusSchreiben();
}

// ---- device behaviour ------------------------------------------------------------------------

void SimCia402Antriebssim::BeimReset(bool nurKommunikation) {
    // A communication reset leaves the drive state alone. A node reset returns to Switch on
    // disabled and clears cwAlt_, so bits already set in the next controlword count as rising
    // edges. The dictionary was restored before this hook, so StatusSchreiben rebuilds 0x6041 from
    // the state; the position is kept.
    if (nurKommunikation) return;
    zustand_ = Geraetezustand::EinschaltenGesperrt;
    cwAlt_ = 0;
    bewegt_ = false;
    quittung_ = false;
    referenzLaeuft_ = false;
    referenzFehler_ = false;
    fensterWartet_ = false;
    ziel_ = position_;
    StatusSchreiben();
}

// The value is read as signed 32-bit, and the result is its magnitude; the direction comes from
// the target. In the factor-group branch, 245760 with 0x6094 = 1/1 is one revolution/s. With
// 0x6093 = 1/1 that gives 65536 increments/s. A zero denominator or numerator makes the drive
// stand.
double SimCia402Antriebssim::InkrementeProSekunde(uint32_t wert) const {
    const double v = static_cast<double>(static_cast<int32_t>(wert));
    if (p_.faktorGruppe) {
        constexpr double EINHEITEN_PRO_UMDREHUNG = 65536.0;
        constexpr double DREHZAHL_EINHEITEN_PRO_UMDREHUNG_UND_SEKUNDE = 60.0 * 4096.0;
        const double vZaehler = static_cast<double>(Wert(0x6094, 1));
        const double vNenner = static_cast<double>(Wert(0x6094, 2));
        const double pZaehler = static_cast<double>(Wert(0x6093, 1));
        const double pNenner = static_cast<double>(Wert(0x6093, 2));
        if (vNenner == 0.0 || pZaehler == 0.0) return 0.0;
        const double umdrehungenProSekunde = v * vZaehler / vNenner / DREHZAHL_EINHEITEN_PRO_UMDREHUNG_UND_SEKUNDE;
        return std::fabs(umdrehungenProSekunde * EINHEITEN_PRO_UMDREHUNG * pNenner / pZaehler);
    }
    if (p_.faktorNenner == 0.0) return 0.0;
    return std::fabs(v * p_.faktorZaehler * p_.geberPulse / p_.faktorNenner);
}

// For example, 0x607C = 1000 gives home position -1000.
int32_t SimCia402Antriebssim::HomePosition() const {
    if (p_.homePositionAus2081) return static_cast<int32_t>(WertMitVorzeichen(0x2081, 0));
    return -static_cast<int32_t>(WertMitVorzeichen(0x607C, 0));
}

void SimCia402Antriebssim::Steuern(uint16_t cw) {
    // Not const: a set-point deferred while waiting in Switched on is added later as if it were an
    // edge.
    bool steigend = (cw & CW_NEUER_SOLLWERT) != 0 && (cwAlt_ & CW_NEUER_SOLLWERT) == 0;
    const bool resetFlanke = (cw & CW_FEHLER_RESET) != 0 && (cwAlt_ & CW_FEHLER_RESET) == 0;
    // Records every change plus the first controlword, each with the target position at that
    // moment.
    if (cw != cwAlt_ || controlwoerter_.empty()) {
        SimProtokollieren(controlwoerter_, Steuerung{cw, static_cast<int32_t>(Wert(0x607A, 0))});
    }
    cwAlt_ = cw;

    using Z = Geraetezustand;
    // Controlwords are ignored during the fault reaction, but cwAlt_ is still updated. A
    // fault-reset bit already set then gives no edge later.
    if (zustand_ == Z::FehlerReaktion) return;
    if (zustand_ == Z::Fehler) {
        if (resetFlanke) {
            zustand_ = Z::EinschaltenGesperrt;
            schleppfehler_ = false;
        }
        return;
    }
    // The tests run from the most dominant command down, so the first match decides.
    if (!freigabeEingang_) {  // the enable input holds the drive
        zustand_ = Z::EinschaltenGesperrt;
    } else if ((cw & 0x0002) == 0) {  // disable voltage
        zustand_ = Z::EinschaltenGesperrt;
    } else if ((cw & 0x0006) == 0x0002) {  // quick stop
        if (zustand_ == Z::Freigegeben) {
            zustand_ = Z::SchnellhaltAktiv;
            bewegt_ = false;
            zielErreicht_ = true;
            fensterWartet_ = false;
            ziel_ = position_;
            if (!p_.quickStopBleibt) zustand_ = Z::EinschaltenGesperrt;
        } else if (zustand_ != Z::SchnellhaltAktiv) {
            zustand_ = Z::EinschaltenGesperrt;
        }
    } else if ((cw & 0x0087) == 0x0006) {  // shutdown
        if (zustand_ != Z::SchnellhaltAktiv) {
            zustand_ = Z::Bereit;
        } else if (p_.quickStopMuster0F) {
            zustand_ = Z::Bereit;  // released: the power stage stays off
        }
    } else if ((cw & 0x008F) == 0x0007) {  // switch on / disable operation
        if ((zustand_ == Z::Bereit && spannung_) || zustand_ == Z::Freigegeben) {
            zustand_ = Z::Eingeschaltet;
            eingeschaltetMs_ = 0;
        }
    } else if ((cw & 0x008F) == 0x000F) {  // enable operation (from ready to switch on through switched on)
        if ((zustand_ == Z::Eingeschaltet || zustand_ == Z::Bereit) && fehlerBeiFreigabe_ != 0) {
            FehlerSetzen(fehlerBeiFreigabe_);
            fehlerBeiFreigabe_ = 0;
            return;
        }
        if (zustand_ == Z::Bereit && spannung_) {
            zustand_ = Z::Eingeschaltet;
            eingeschaltetMs_ = 0;
        }
        // Operation is enabled once the drive has stood switched on for its
        // own wait (0x6510:5); until then the controlword waits, and a new
        // set-point that came with it is taken when the drive is enabled.
        if (zustand_ == Z::Eingeschaltet && spannung_) {
            // Skarnavel: 0x000F right after 0x0006 reaches Switched on with counter 0. BeimSchritt
            // raises the counter before each evaluation, so the drive is enabled on the 20th step.
            // A trennzeit of 0 enables in the same call.
            if (eingeschaltetMs_ >= (p_.trennzeit >> 16)) {
                zustand_ = Z::Freigegeben;
                steigend = steigend || sollwertWartet_;
            } else {
                // The edge is consumed here, since cwAlt_ already holds bit 4, so it must be
                // remembered.
                sollwertWartet_ = sollwertWartet_ || steigend;
            }
        }
        if (zustand_ == Z::SchnellhaltAktiv && p_.quickStopZurueck) zustand_ = Z::Freigegeben;
    }
    // A deferred set-point is dropped once bit 4 falls or the state leaves Switched on.
    if (zustand_ != Z::Eingeschaltet || (cw & CW_NEUER_SOLLWERT) == 0) sollwertWartet_ = false;
    if (zustand_ != Z::Freigegeben) {
        bewegt_ = false;
        referenzLaeuft_ = false;
    }

    const uint8_t modus = p_.vennaFluxObjekte ? MODUS_PP : static_cast<uint8_t>(Wert(0x6060, 0));
    // Bit 12 stays set until the master clears bit 4: the set-point handshake.
    if ((cw & CW_NEUER_SOLLWERT) == 0) quittung_ = false;
    positionGesetzt_ = false;
    if (zustand_ != Z::Freigegeben) return;
    // While bit 13 is held, every evaluation sets the position to 0x607A again. Statusword bit 8
    // stays set meanwhile, because positionGesetzt_ is cleared above first.
    if (p_.positionSetzenBit13 && (cw & 0x2000) != 0) {
        position_ = static_cast<double>(static_cast<int32_t>(Wert(0x607A, 0)));
        ziel_ = position_;
        bewegt_ = false;
        zielErreicht_ = true;
        fensterWartet_ = false;
        positionGesetzt_ = true;
        return;
    }
    // Target and speed are sampled only at the edge; later writes to 0x607A or 0x6081 need a new
    // edge.
    if (modus == MODUS_PP && steigend) {
        ziel_ = static_cast<double>(static_cast<int32_t>(Wert(0x607A, 0)));
        geschwindigkeit_ = InkrementeProSekunde(static_cast<uint32_t>(Wert(0x6081, 0)));
        quittung_ = true;
        zielErreicht_ = false;
        fensterWartet_ = false;
        bewegt_ = true;
    } else if (modus == MODUS_HOMING && steigend) {
        referenzErreicht_ = false;
        referenzFehler_ = false;
        const uint8_t methode = static_cast<uint8_t>(Wert(0x6098, 0));
        if (methode == 34 || methode == 35) {
            position_ = HomePosition();
            ziel_ = position_;
            referenzErreicht_ = true;
            zielErreicht_ = true;
            fensterWartet_ = false;
        } else {
            ziel_ = referenzSchalter_;
            geschwindigkeit_ = InkrementeProSekunde(static_cast<uint32_t>(Wert(0x6099, 1)));
            referenzLaeuft_ = true;
            zielErreicht_ = false;
            fensterWartet_ = false;
            bewegt_ = true;
        }
    }
    // Checked after the start, so a set-point arriving with halt set is cancelled in the same
    // call.
    if ((cw & CW_HALT) != 0 && (bewegt_ || referenzLaeuft_)) {
        bewegt_ = false;
        ziel_ = position_;
        zielErreicht_ = true;
        fensterWartet_ = false;
        referenzLaeuft_ = false;
    }
}

void SimCia402Antriebssim::Bewegen() {
    if (!bewegt_) return;
    // For example, 20000 increments/s gives 20 per ms, so a move from 0 to 100 arrives on the
    // fifth step.
    const double schritt = geschwindigkeit_ / 1000.0;
    // Without a speed the drive stands; the move ends only when it stands on the target.
    const bool angekommen = schritt > 0.0 ? SimSchrittZumZiel(position_, ziel_, schritt) : position_ == ziel_;
    if (!angekommen) return;
    bewegt_ = false;
    zielErreicht_ = true;
    // Target reached once the drive has stood on the target for longer than
    // the position window time.
    fensterWartet_ = true;
    // BeimSchritt counts after this step. With 0x6068 = 10, bit 10 appears 11 steps after arrival;
    // with 0, after one step.
    fensterMs_ = 0;
    if (referenzLaeuft_) {
        referenzLaeuft_ = false;
        // A homing run ends on the switch, which then becomes the home position.
        position_ = HomePosition();
        ziel_ = position_;
        referenzErreicht_ = true;
    }
}

void SimCia402Antriebssim::StatusSchreiben() {
    using Z = Geraetezustand;
    // The statusword is rebuilt completely from the state and flags on every call; nothing from
    // the previous value is kept.
    uint16_t sw = 0;
    switch (zustand_) {
        case Z::EinschaltenGesperrt: sw = 0x0040; break;
        case Z::Bereit: sw = 0x0021; break;
        case Z::Eingeschaltet: sw = 0x0023; break;
        case Z::Freigegeben: sw = 0x0027; break;
        case Z::SchnellhaltAktiv: sw = 0x0007; break;
        case Z::FehlerReaktion: sw = 0x000F; break;
        case Z::Fehler: sw = 0x0008; break;
    }
    // This pattern shows 0x000F without the voltage bit.
    if (zustand_ == Z::SchnellhaltAktiv && p_.quickStopMuster0F) {
        sw = 0x000F;
    } else if (spannung_) {
        sw |= 0x0010;
    }
    if (p_.remoteImmer || (p_.remoteMitBit15 && (cwAlt_ & 0x8000) != 0)) sw |= 0x0200;
    const uint8_t modus = static_cast<uint8_t>(Wert(0x6060, 0));
    if (zielErreicht_ && !bewegt_ && !fensterWartet_) sw |= 0x0400;
    // Reads 0x6060 even where Steuern forces profile position.
    if (modus == MODUS_HOMING) {
        if (referenzErreicht_ && (!p_.referenzBitNurMitStart || (cwAlt_ & CW_NEUER_SOLLWERT) != 0)) sw |= 0x1000;
        // Bit 8 shows the halt: set while controlword bit 8 holds the drive
        // standing, whether it stopped a run or stood already, and clear
        // once the halt is released.
        if ((cwAlt_ & CW_HALT) != 0 && !bewegt_) sw |= 0x0100;
        if (referenzFehler_) sw |= 0x2000;
    } else {
        if (quittung_) sw |= 0x1000;
        if (p_.haltBit8 && (cwAlt_ & CW_HALT) != 0 && !bewegt_) sw |= 0x0100;
        // With haltBit14Bleibt, bit 14 once shown stays set whenever the drive stands, even after
        // halt is released.
        if (p_.haltBit14 && !bewegt_ && ((cwAlt_ & CW_HALT) != 0 || (haltBit14Gesetzt_ && p_.haltBit14Bleibt))) {
            sw |= 0x4000;
            haltBit14Gesetzt_ = true;
        }
        if (positionGesetzt_) sw |= 0x0100;
    }
    if (p_.herstellerStatus) {
        const uint32_t hs = (endschalterPositiv_ ? 0x0010u : 0) | (endschalterNegativ_ ? 0x0020u : 0) |
                            (bewegt_ ? 0 : 0x0100u) | (referenzErreicht_ ? 0x8000u : 0);
        WertSetzen(0x1002, 0, hs);
    }
    // Shown in every mode until a fault reset clears schleppfehler_.
    if (schleppfehler_) sw |= 0x2000;
    WertSetzen(0x6041, 0, sw);
    WertSetzen(0x6061, 0, modus);
    // 0x6064 and 0x6063 both receive the same rounded position.
    const int32_t pos = GerundetePosition();
    WertSetzen(0x6064, 0, static_cast<uint32_t>(pos));
    WertSetzen(0x6063, 0, static_cast<uint32_t>(pos));
}

// The drive takes a controlword as it arrives: its new state is in the
// statusword, and the on-change TPDO carrying it is on the bus, in the same
// millisecond. The master's next cycle so reads the drive's answer to the
// command and not the statusword from before it, which after an earlier
// homing already shows homing attained and target reached.
void SimCia402Antriebssim::BeimRpdo(int, const uint8_t*, uint8_t) {
    // Any RPDO triggers this. The controlword is read from 0x6040 as stored, so RPDO number and
    // bytes are not needed.
    Steuern(static_cast<uint16_t>(Wert(0x6040, 0)));
    StatusSchreiben();
    GeaenderteTpdosSenden();
}

void SimCia402Antriebssim::BeimSchritt(uint64_t ms) {
    (void)ms;
    // Each step re-evaluates the current controlword, so waits, held bits and the switched-on
    // timer progress without new frames. No edge is seen twice, because cwAlt_ already equals it.
    // The counter stops at UINT32_MAX.
    if (zustand_ == Geraetezustand::FehlerReaktion && --fehlerReaktionMs_ <= 0) zustand_ = Geraetezustand::Fehler;
    if (zustand_ == Geraetezustand::Eingeschaltet && eingeschaltetMs_ < UINT32_MAX) ++eingeschaltetMs_;
    Steuern(static_cast<uint16_t>(Wert(0x6040, 0)));
    // Counted before Bewegen, so the step of arrival itself is not counted.
    if (fensterWartet_ && ++fensterMs_ > static_cast<uint16_t>(Wert(0x6068, 0))) fensterWartet_ = false;
    Bewegen();
    StatusSchreiben();
}
