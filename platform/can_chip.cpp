// Software model of the 82527 CAN controller (see can_chip.h).
#include "platform/can_chip.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/cp3api.h"
#include "platform/socketcan.h"
#include "platform/mutex.h"

namespace {

// Register offsets.
constexpr uint32_t R_CONTROL = 0x00;
constexpr uint32_t R_STATUS = 0x01;
constexpr uint32_t R_CPU = 0x02;
// Each chip register sits at the last byte of a 16-byte block (0x2F, 0x3F, ...); the object
// decoding skips every address ending in 0x0F, so these reach the chip registers instead.
constexpr uint32_t R_BUSKONFIG = 0x2F;
constexpr uint32_t R_BT0 = 0x3F;
constexpr uint32_t R_BT1 = 0x4F;
constexpr uint32_t R_INTERRUPT = 0x5F;
constexpr uint32_t R_P1CONF = 0x9F;
constexpr uint32_t R_P2CONF = 0xAF;
constexpr uint32_t R_P1IN = 0xBF;
constexpr uint32_t R_P2IN = 0xCF;
constexpr uint32_t R_P1OUT = 0xDF;
constexpr uint32_t R_P2OUT = 0xEF;

// Control register bits.
constexpr uint8_t C_INIT = 0x01;
constexpr uint8_t C_IE = 0x02;
constexpr uint8_t C_SIE = 0x04;
constexpr uint8_t C_EIE = 0x08;
// RegisterSchreiben accepts writes to bus configuration and bit timing only while this bit is set.
constexpr uint8_t C_CCE = 0x40;

// Status register bits.
constexpr uint8_t S_BOFF = 0x80;
constexpr uint8_t S_WARN = 0x40;
constexpr uint8_t S_RXOK = 0x10;
constexpr uint8_t S_TXOK = 0x08;
// The low three bits hold the last error code; StatusSetzen replaces them on each event instead of
// ORing them in.
constexpr uint8_t S_LEC = 0x07;

// Configuration register bits.
constexpr uint8_t K_DIR = 0x08;
constexpr uint8_t K_XTD = 0x04;

// One message object as the CPU sees it through its 16-byte block: each flag is read and written
// as a two-bit pair (see Paar and PaarSchreiben), konfig keeps the data length in its high nibble
// with K_DIR and K_XTD below, and arb holds the identifier left-aligned.
struct Objekt {
    // control 0
    bool msgVal = false;
    bool txie = false;
    bool rxie = false;
    bool intPnd = false;
    // control 1
    bool rmtPnd = false;
    bool txRqst = false;
    bool msgLst = false;  // CPUUpd on transmit objects
    bool newDat = false;
    uint8_t arb[4] = {};
    uint8_t konfig = 0;
    uint8_t daten[8] = {};
};

// The model's lock is the panel's "interrupts off" lock (one process-wide
// recursive lock): a register sequence between CP3DisableInts and
// CP3EnableInts is not interleaved with the controller's own work nor with
// another thread's accesses.
struct Cp3Sperre {
    void lock() { CP3DisableInts(); }
    void unlock() { CP3EnableInts(); }
};
Cp3Sperre sperre;
using Sperre = std::lock_guard<Cp3Sperre>;

// All controller state; every access below is made with sperre held.
struct Chip {
    std::condition_variable_any interruptBedingung;
    // Only addresses 0x00..0x0F and those ending in 0x0F are stored here; the rest of each 16-byte
    // block is decoded into obj.
    uint8_t reg[256] = {};  // control, status, CPU interface, masks, ports, ...
    // Indexed by address >> 4, so object n lives at 0x10*n; obj[0] is never addressed because
    // addresses below 0x10 go to reg.
    Objekt obj[16];         // 1..15
    // Set by a status event while SIE or EIE allows it; the interrupt register reads 1 until the
    // status register is read.
    bool statusAenderung = false;
    // Object 15's second buffer.
    bool schattenVoll = false;
    CanTelegramm schatten;
    // Frame in flight: object number (0 = none) and whether the CPU has
    // requested that object anew since it was taken.
    int imFlug = 0;
    bool imFlugUeberholt = false;
    // resetDauer is the number of CPU-register reads that show bit 7 after a reset; resetRest
    // counts them down.
    uint32_t resetDauer = 0;
    uint32_t resetRest = 0;
    // Interrupt as the kernel sees it.
    bool armiert = true;
    // armiert is cleared when an interrupt fires and set again by Can82527InterruptDone; ereignis
    // is the fired event that Can82527InterruptWarten consumes.
    bool ereignis = false;
};

Chip& C() {
    // Never destroyed: the interrupt and transport threads may still use it
    // while the process ends.
    static Chip* chip = new Chip;
    return *chip;
}

// Choosing and replacing the transport (never taken under the chip's lock
// while calling into a transport).
PrioMutex transportMutex;
// Published only after Verbinden has run on it, so a reader that sees a non-null pointer gets a
// connected transport.
std::atomic<CanTransport*> transportAktiv{nullptr};

// A transport that carries nothing (the named real bus cannot be opened).
class KeinTransport final : public CanTransport {
public:
    const char* Name() const override { return "none"; }
};

// ---- register file helpers (chip lock held) -------------------------------

uint8_t Paar(bool gesetzt) { return gesetzt ? 2 : 1; }

// A pair written as 1 clears the flag and 2 sets it; 0 and 3 leave it unchanged, so the CPU can
// change one flag of a control byte by writing 3 into the other pairs.
void PaarSchreiben(bool& flag, uint8_t bits) {
    if (bits == 1) flag = false;
    if (bits == 2) flag = true;
}

// Each flag reads back as 2 when set and 1 when clear; only msgVal set gives 0x80|0x10|0x04|0x01 =
// 0x95.
uint8_t Control0Lesen(const Objekt& o) {
    return static_cast<uint8_t>(Paar(o.msgVal) << 6 | Paar(o.txie) << 4 | Paar(o.rxie) << 2 |
                                Paar(o.intPnd));
}

uint8_t Control1Lesen(const Objekt& o) {
    return static_cast<uint8_t>(Paar(o.rmtPnd) << 6 | Paar(o.txRqst) << 4 | Paar(o.msgLst) << 2 |
                                Paar(o.newDat));
}

// K_DIR set marks a transmit object, clear a receive object.
bool Sendeobjekt(const Objekt& o) { return (o.konfig & K_DIR) != 0; }

// Reports the highest-priority cause: 1 for a status change, 2 for object 15, then n + 2 for
// object n in 1..14 (object 3 gives 5), and 0 when nothing is pending.
uint8_t InterruptRegister(const Chip& c) {
    if (c.statusAenderung) return 1;
    if (c.obj[15].intPnd) return 2;
    for (int n = 1; n <= 14; ++n) {
        if (c.obj[n].intPnd) return static_cast<uint8_t>(n + 2);
    }
    return 0;
}

// The line is active while the CPU has enabled interrupts and any cause is pending.
bool Leitung(const Chip& c) { return (c.reg[R_CONTROL] & C_IE) != 0 && InterruptRegister(c) != 0; }

// Out of Init and not bus-off; transmitting and receiving both require it.
bool AmBus(const Chip& c) { return (c.reg[R_CONTROL] & C_INIT) == 0 && (c.reg[R_STATUS] & S_BOFF) == 0; }

// Fires the interrupt when the line is active and the interrupt armed.
void InterruptPruefen(Chip& c) {
    // Fires at most once per arming: after it fires, a line that stays active raises no new event
    // until Can82527InterruptDone re-arms.
    if (c.armiert && Leitung(c)) {
        c.armiert = false;
        c.ereignis = true;
        c.interruptBedingung.notify_all();
    }
}

void StatusSetzen(Chip& c, uint8_t bits, uint8_t lec) {
    uint8_t alt = c.reg[R_STATUS];
    // The given bits are ORed in and stay until the CPU writes the status register; the error-code
    // field takes lec, replacing any older code.
    uint8_t neu = static_cast<uint8_t>((alt & ~S_LEC) | bits | (lec & S_LEC));
    c.reg[R_STATUS] = neu;
    // A status interrupt needs SIE and either a transfer-OK bit or a nonzero error code.
    if ((c.reg[R_CONTROL] & C_SIE) != 0 && ((bits & (S_RXOK | S_TXOK)) != 0 || (lec & S_LEC) != 0)) {
        c.statusAenderung = true;
    }
}

// Extended identifiers take 29 bits over arb[0..3]; standard ones take arb[0] and the top three
// bits of arb[1], so arb[0]=0x24, arb[1]=0x60 gives 0x123.
uint32_t ObjektId(const Objekt& o) {
    if ((o.konfig & K_XTD) != 0) {
        return static_cast<uint32_t>(o.arb[0]) << 21 | static_cast<uint32_t>(o.arb[1]) << 13 |
               static_cast<uint32_t>(o.arb[2]) << 5 | static_cast<uint32_t>(o.arb[3]) >> 3;
    }
    return static_cast<uint32_t>(o.arb[0]) << 3 | static_cast<uint32_t>(o.arb[1]) >> 5;
}

void IdSpeichern(Objekt& o, uint32_t id, bool erweitert) {
    if (erweitert) {
        o.arb[0] = static_cast<uint8_t>(id >> 21);
        o.arb[1] = static_cast<uint8_t>(id >> 13);
        o.arb[2] = static_cast<uint8_t>(id >> 5);
        // The low three bits of arb[3] (and the low five of arb[1] below) are kept, so only
        // identifier bits change.
        o.arb[3] = static_cast<uint8_t>((id << 3) | (o.arb[3] & 0x07));
    } else {
        o.arb[0] = static_cast<uint8_t>(id >> 3);
        o.arb[1] = static_cast<uint8_t>(((id & 0x07) << 5) | (o.arb[1] & 0x1F));
    }
}

// Builds the acceptance mask in the same layout as ObjektId: the standard global mask from
// 0x06..0x07, the extended one from 0x08..0x0B.
uint32_t Maske(const Chip& c, bool erweitert, bool objekt15) {
    uint32_t m;
    if (erweitert) {
        m = static_cast<uint32_t>(c.reg[0x08]) << 21 | static_cast<uint32_t>(c.reg[0x09]) << 13 |
            static_cast<uint32_t>(c.reg[0x0A]) << 5 | static_cast<uint32_t>(c.reg[0x0B]) >> 3;
    } else {
        m = static_cast<uint32_t>(c.reg[0x06]) << 3 | static_cast<uint32_t>(c.reg[0x07]) >> 5;
    }
    if (objekt15) {
        // The message-15 mask is in the extended layout; a standard identifier
        // uses its top eleven bits.
        uint32_t m15 = erweitert ? (static_cast<uint32_t>(c.reg[0x0C]) << 21 |
                                    static_cast<uint32_t>(c.reg[0x0D]) << 13 |
                                    static_cast<uint32_t>(c.reg[0x0E]) << 5 |
                                    static_cast<uint32_t>(c.reg[0x0F]) >> 3)
                                 : (static_cast<uint32_t>(c.reg[0x0C]) << 3 |
                                    static_cast<uint32_t>(c.reg[0x0D]) >> 5);
        // Object 15 must pass both the global mask and its own.
        m &= m15;
    }
    return m;
}

bool Passt(const Chip& c, const Objekt& o, const CanTelegramm& t, bool objekt15) {
    if (!o.msgVal) return false;
    // The frame format must equal the object's XTD setting; a standard frame never matches an
    // extended object.
    if (((o.konfig & K_XTD) != 0) != t.erweitert) return false;
    uint32_t id = t.id & (t.erweitert ? 0x1FFFFFFFu : 0x7FFu);
    // A mask bit of 1 requires the identifier bit to match, while 0 makes it a don't-care.
    return ((ObjektId(o) ^ id) & Maske(c, t.erweitert, objekt15)) == 0;
}

void TelegrammInObjekt(Objekt& o, const CanTelegramm& t) {
    // The data length is clamped to 8 and stored in the high nibble of konfig; the low nibble with
    // the direction and format bits is kept.
    uint8_t dlc = t.laenge > 8 ? 8 : t.laenge;
    IdSpeichern(o, t.id, t.erweitert);
    for (uint8_t i = 0; i < dlc; ++i) o.daten[i] = t.daten[i];
    o.konfig = static_cast<uint8_t>((dlc << 4) | (o.konfig & 0x0F));
    o.newDat = true;
    if (o.rxie) o.intPnd = true;
    o.txRqst = false;  // a pending remote request is answered
}

// Lowest-numbered object that is ready to send, 0 = none.
int BereitesObjekt(const Chip& c) {
    // Object 15 is never chosen; among objects 1..14 the lowest number wins.
    if (!AmBus(c)) return 0;
    for (int n = 1; n <= 14; ++n) {
        const Objekt& o = c.obj[n];
        if (!o.msgVal || !o.txRqst) continue;
        if (Sendeobjekt(o) && o.msgLst) continue;  // CPUUpd: the CPU is updating it
        return n;
    }
    return 0;
}

void ChipZuruecksetzen(Chip& c) {
    // Clears all registers and objects and leaves Init set, so the controller stays off the bus
    // until the CPU clears it.
    std::memset(c.reg, 0, sizeof c.reg);
    for (auto& o : c.obj) o = Objekt{};
    c.reg[R_CONTROL] = C_INIT;
    c.statusAenderung = false;
    c.schattenVoll = false;
    c.schatten = CanTelegramm{};
    c.imFlug = 0;
    c.imFlugUeberholt = false;
    // resetDauer itself survives the reset, so each reset arms the same number of reads that show
    // bit 7.
    c.resetRest = c.resetDauer;
    c.ereignis = false;
    // Any undelivered interrupt event is dropped and the interrupt is re-armed.
    c.armiert = true;
}

// What a register write asks of the transport, done after the lock is left.
struct Meldung {
    // Collected while the chip lock is held and acted on by Melden after Can82527Schreiben has
    // left the lock.
    bool senden = false;
    bool bitrate = false;
    uint32_t bitProSekunde = 0;
};

uint32_t BitrateIntern(const Chip& c) { return Can82527BitrateAusTiming(c.reg[R_BT0], c.reg[R_BT1]); }

// feld is the low nibble of the address: 0 and 1 are the control bytes, 2..5 arbitration, 6
// configuration, and 7..14 data bytes 0..7; 15 never arrives here.
void ObjektSchreiben(Chip& c, int n, uint32_t feld, uint8_t wert, Meldung& meldung) {
    Objekt& o = c.obj[n];
    switch (feld) {
        case 0:
            PaarSchreiben(o.msgVal, static_cast<uint8_t>(wert >> 6 & 3));
            PaarSchreiben(o.txie, static_cast<uint8_t>(wert >> 4 & 3));
            PaarSchreiben(o.rxie, static_cast<uint8_t>(wert >> 2 & 3));
            PaarSchreiben(o.intPnd, static_cast<uint8_t>(wert & 3));
            // Changing validity or the interrupt enables may make an object ready, so a send is
            // requested; Can82527Schreiben drops the request when nothing is ready.
            meldung.senden = true;
            break;
        case 1: {
            uint8_t tx = static_cast<uint8_t>(wert >> 4 & 3);
            // An explicit TxRqst write to the object in flight marks that frame as overtaken, so
            // Can82527Gesendet will not clear the CPU's new request.
            if ((tx == 1 || tx == 2) && c.imFlug == n) c.imFlugUeberholt = true;
            bool newDatVorher = o.newDat;
            PaarSchreiben(o.rmtPnd, static_cast<uint8_t>(wert >> 6 & 3));
            PaarSchreiben(o.txRqst, tx);
            PaarSchreiben(o.msgLst, static_cast<uint8_t>(wert >> 2 & 3));
            PaarSchreiben(o.newDat, static_cast<uint8_t>(wert & 3));
            // Object 15: once the CPU releases the registers, a frame waiting in
            // the second buffer moves in.
            if (n == 15 && newDatVorher && !o.newDat && c.schattenVoll) {
                c.schattenVoll = false;
                TelegrammInObjekt(o, c.schatten);
            }
            meldung.senden = true;
            break;
        }
        case 2:
        case 3:
        case 4:
        case 5:
            // Arbitration writes request no send; the new identifier is used the next time
            // Can82527SendeTelegrammHolen takes the object.
            o.arb[feld - 2] = wert;
            break;
        case 6:
            o.konfig = wert;
            meldung.senden = true;
            break;
        default:
            o.daten[feld - 7] = wert;
            break;
    }
}

void RegisterSchreiben(Chip& c, uint32_t adresse, uint8_t wert, Meldung& meldung) {
    if (adresse >= 0x100) return;  // outside the controller (panel register 0x8000)
    // Addresses 0x10..0xFF that do not end in 0x0F belong to object adresse >> 4 (1..15); 0x37,
    // for example, is data byte 0 of object 3.
    if (adresse >= 0x10 && (adresse & 0x0F) != 0x0F) {
        ObjektSchreiben(c, static_cast<int>(adresse >> 4), adresse & 0x0F, wert, meldung);
        return;
    }
    switch (adresse) {
        case R_CONTROL: {
            uint8_t alt = c.reg[R_CONTROL];
            // Only the five known control bits are stored.
            uint8_t neu = static_cast<uint8_t>(wert & (C_INIT | C_IE | C_SIE | C_EIE | C_CCE));
            c.reg[R_CONTROL] = neu;
            // Entering Init while a frame is in flight marks it overtaken, so its completion
            // leaves the object's request alone.
            if ((alt & C_INIT) == 0 && (neu & C_INIT) != 0 && c.imFlug != 0) {
                c.imFlugUeberholt = true;
            }
            // Leaving Init puts the controller on the bus: the transport gets the current bit rate
            // and a send request.
            if ((alt & C_INIT) != 0 && (neu & C_INIT) == 0) {
                if ((c.reg[R_STATUS] & S_BOFF) != 0) {
                    // Bus-off recovery: back on the bus once Init is reset.
                    c.reg[R_STATUS] = static_cast<uint8_t>(c.reg[R_STATUS] & ~(S_BOFF | S_WARN));
                    if ((neu & C_EIE) != 0) c.statusAenderung = true;
                }
                meldung.bitrate = true;
                meldung.bitProSekunde = BitrateIntern(c);
                meldung.senden = true;
            }
            break;
        }
        case R_STATUS:
            // Bus-off and warning are kept from the controller; the CPU writes the low six bits,
            // which is how it clears the OK bits and the error code.
            c.reg[R_STATUS] = static_cast<uint8_t>((c.reg[R_STATUS] & (S_BOFF | S_WARN)) | (wert & 0x3F));
            break;
        case R_CPU:
            // Bit 7 is not stored; reads produce it from resetRest.
            c.reg[R_CPU] = static_cast<uint8_t>(wert & 0x7F);
            break;
        case R_BUSKONFIG:
        case R_BT0:
        case R_BT1:
            // Without CCE the write is lost.
            if ((c.reg[R_CONTROL] & C_CCE) != 0) c.reg[adresse] = wert;
            break;
        case R_INTERRUPT:
        case R_P1IN:
        case R_P2IN:
            break;  // read only
        default:
            // Masks, port configuration and port outputs, among others, are stored as written.
            c.reg[adresse] = wert;
            break;
    }
}

uint8_t RegisterLesen(Chip& c, uint32_t adresse) {
    // Addresses outside the controller read as 0.
    if (adresse >= 0x100) return 0;
    if (adresse >= 0x10 && (adresse & 0x0F) != 0x0F) {
        const Objekt& o = c.obj[adresse >> 4];
        uint32_t feld = adresse & 0x0F;
        switch (feld) {
            case 0:
                return Control0Lesen(o);
            case 1:
                return Control1Lesen(o);
            case 2:
            case 3:
            case 4:
            case 5:
                return o.arb[feld - 2];
            case 6:
                return o.konfig;
            default:
                return o.daten[feld - 7];
        }
    }
    switch (adresse) {
        case R_STATUS:
            // Reading the status register acknowledges a status change, so the interrupt register
            // moves from 1 to the next pending cause.
            c.statusAenderung = false;
            return c.reg[R_STATUS];
        case R_CPU: {
            uint8_t wert = c.reg[R_CPU];
            // Each read counts one off the reset period; with resetDauer 2, the first two reads
            // after a reset show bit 7.
            if (c.resetRest > 0) {
                --c.resetRest;
                wert = static_cast<uint8_t>(wert | 0x80);
            }
            return wert;
        }
        case R_INTERRUPT:
            return InterruptRegister(c);
        case R_P1IN: {
            uint8_t conf = c.reg[R_P1CONF];
            // Output pins read back their output latch, and input pins read as 1.
            return static_cast<uint8_t>((c.reg[R_P1OUT] & conf) | (~conf & 0xFF));
        }
        case R_P2IN: {
            uint8_t conf = c.reg[R_P2CONF];
            uint8_t pins = Leitung(c) ? 0xFB : 0xFF;  // bit 2: the active-low interrupt line
            // With P2CONF at 0 and the line active this reads 0xFB.
            return static_cast<uint8_t>((c.reg[R_P2OUT] & conf) | (~conf & pins));
        }
        default:
            return c.reg[adresse];
    }
}

// A transport is chosen on first use. Transports take no lock of their own
// when the controller calls them, so this may run while the caller holds the
// interrupt lock.
std::atomic<const char*> transportFehler{nullptr};
// Set by Can82527StandardTransportRegistrieren and used only when TVX_CAN is unset or empty.
std::atomic<CanTransport* (*)()> standardTransport{nullptr};

// Checked twice, first without the lock for the common case and again under transportMutex, so
// concurrent first uses choose and connect a single transport.
CanTransport* TransportWaehlen() {
    CanTransport* t = transportAktiv.load(std::memory_order_acquire);
    if (t != nullptr) return t;
    std::lock_guard<PrioMutex> wahl(transportMutex);
    t = transportAktiv.load(std::memory_order_acquire);
    if (t != nullptr) return t;
    // A non-empty TVX_CAN names a SocketCAN interface and takes precedence over the registered
    // default.
    const char* name = std::getenv("TVX_CAN");
    if (name != nullptr && name[0] != '\0') {
        t = SocketCanTransportOeffnen(name);
        if (t == nullptr) {
            static KeinTransport kein;
            t = &kein;
            // The static is initialized once, so the recorded text is the error of the first
            // failed open.
            static const std::string fehler = SocketCanLetzterFehler();
            transportFehler.store(fehler.c_str());
        }
    } else if (CanTransport* (*standard)() = standardTransport.load()) {
        t = standard();
    } else {
        static KeinTransport kein;
        t = &kein;
        transportFehler.store("kein Bus / no bus");
    }
    // Connected before it is published, so other threads never see an unconnected transport.
    t->Verbinden();
    transportAktiv.store(t, std::memory_order_release);
    return t;
}

void Melden(const Meldung& meldung) {
    if (!meldung.senden && !meldung.bitrate) return;
    CanTransport* t = TransportWaehlen();
    // Goes to whichever transport is active now, which may differ from the one active while the
    // register was written.
    if (meldung.bitrate) t->BitrateSetzen(meldung.bitProSekunde);
    if (meldung.senden) t->SendenAngefordert();
}

// The window that CP3BusModulPointer hands out: an object of its own, so that
// "base + offset" stays a valid address; it is not the register file.
volatile uint8_t nominellesFenster[CAN82527_FENSTER_GROESSE];

}  // namespace

// Consulted only while no transport is chosen; after Can82527TransportSetzen(nullptr) it is
// consulted again.
void Can82527StandardTransportRegistrieren(CanTransport* (*transport)()) { standardTransport = transport; }

bool Can82527StandardTransportAktiv() {
    CanTransport* (*standard)() = standardTransport.load();
    // Calls the registered factory again and compares its result with the active transport.
    return standard != nullptr && Can82527Transport() == standard();
}

// ---- register access ----------------------------------------------------------

uint8_t Can82527Lesen(uint32_t adresse) {
    Chip& c = C();
    Sperre lock(sperre);
    uint8_t wert = RegisterLesen(c, adresse);
    // The interrupt state is re-checked before the lock is left, so an armed, pending interrupt is
    // delivered.
    InterruptPruefen(c);
    return wert;
}

void Can82527Schreiben(uint32_t adresse, uint8_t wert) {
    Chip& c = C();
    Meldung meldung;
    {
        Sperre lock(sperre);
        RegisterSchreiben(c, adresse, wert, meldung);
        InterruptPruefen(c);
        // The transport is asked to send only when no frame is in flight and some object is ready.
        if (meldung.senden && (c.imFlug != 0 || BereitesObjekt(c) == 0)) meldung.senden = false;
    }
    // Runs outside the chip lock; a bit rate change is passed on even when the send request was
    // dropped.
    Melden(meldung);
}

namespace {
// Offset of an address in the nominal window; addresses outside it give an
// offset the controller ignores.
uint32_t FensterOffset(const volatile uint8_t* adresse) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(adresse);
    const uintptr_t b = reinterpret_cast<uintptr_t>(nominellesFenster);
    // Outside the window the offset is 0xFFFFFFFF, which RegisterSchreiben ignores and
    // RegisterLesen reads as 0.
    return a >= b && a - b < CAN82527_FENSTER_GROESSE ? static_cast<uint32_t>(a - b) : 0xFFFFFFFFu;
}
}  // namespace

uint8_t Can82527LesenAdresse(const volatile uint8_t* adresse) { return Can82527Lesen(FensterOffset(adresse)); }

void Can82527SchreibenAdresse(volatile uint8_t* adresse, uint8_t wert) {
    Can82527Schreiben(FensterOffset(adresse), wert);
}

// Reports the window size through wort when given and returns the window base; accesses reach the
// registers only through Can82527LesenAdresse and Can82527SchreibenAdresse.
volatile uint8_t* CP3BusModulPointer(uint32_t* wort) {
    if (wort != nullptr) *wort = CAN82527_FENSTER_GROESSE;
    return nominellesFenster;
}

void Can82527Reset() {
    Chip& c = C();
    Sperre lock(sperre);
    // The transport is neither told nor replaced, and a frame in flight is forgotten.
    ChipZuruecksetzen(c);
}

void Can82527ResetDauerSetzen(uint32_t lesezugriffe) {
    Chip& c = C();
    Sperre lock(sperre);
    // Applies from the next reset; the current countdown is unchanged.
    c.resetDauer = lesezugriffe;
}

// ---- interrupt ----------------------------------------------------------------

bool Can82527InterruptWarten(uint32_t zeitLimitMs) {
    Chip& c = C();
    std::unique_lock<Cp3Sperre> lock(sperre);
    // The condition variable releases and retakes the interrupt lock while it waits; the predicate
    // also catches an event fired before the wait began.
    c.interruptBedingung.wait_for(lock, std::chrono::milliseconds(zeitLimitMs), [&c] { return c.ereignis; });
    // A timeout with no event returns false; otherwise the event is consumed, so each firing is
    // reported once.
    if (!c.ereignis) return false;
    c.ereignis = false;
    return true;
}

void Can82527InterruptDone() {
    Chip& c = C();
    Sperre lock(sperre);
    c.armiert = true;
    // If a cause is still pending with interrupts enabled, re-arming fires a new event at once.
    InterruptPruefen(c);
}

// The argument is ignored; the single controller is re-armed.
void InterruptDone(uint32_t) { Can82527InterruptDone(); }

bool Can82527InterruptLeitung() {
    Chip& c = C();
    Sperre lock(sperre);
    return Leitung(c);
}

// ---- transport ------------------------------------------------------------------

CanTransport* Can82527Transport() { return TransportWaehlen(); }

bool Can82527TransportVerfuegbar() {
    TransportWaehlen();
    // An error is recorded only when the fallback that carries nothing was chosen.
    return transportFehler.load() == nullptr;
}

const char* Can82527TransportFehler() {
    TransportWaehlen();
    const char* fehler = transportFehler.load();
    return fehler != nullptr ? fehler : "";
}

void Can82527TransportSetzen(CanTransport* transport) {
    std::lock_guard<PrioMutex> wahl(transportMutex);
    // Unpublished first, so new users fall into TransportWaehlen and wait on transportMutex, which
    // is held here.
    CanTransport* alt = transportAktiv.exchange(nullptr);
    {
        Sperre lock(sperre);
        Chip& c = C();
        c.imFlug = 0;  // a frame on the old transport is given up; its request stays
        c.imFlugUeberholt = false;
    }
    // Disconnected outside the chip lock.
    if (alt != nullptr) alt->Trennen();
    if (transport == nullptr) return;  // the default is chosen again on next use
    uint32_t bitrate = 0;
    bool amBus = false;
    {
        Sperre lock(sperre);
        amBus = AmBus(C());
        bitrate = BitrateIntern(C());
    }
    transport->Verbinden();
    transportAktiv.store(transport, std::memory_order_release);
    // Only a controller on the bus hands the new transport its bit rate and a send request;
    // otherwise leaving Init does so later.
    if (amBus) {
        transport->BitrateSetzen(bitrate);
        transport->SendenAngefordert();
    }
}

uint32_t Can82527BitrateAusTiming(uint8_t bt0, uint8_t bt1) {
    // The time-quantum clock gives 500 kbit/s at prescaler 1 with 16 quanta per
    // bit: 8 MHz. A bit is 1 + (TSEG1 + 1) + (TSEG2 + 1) quanta.
    uint32_t prescaler = (bt0 & 0x3Fu) + 1;
    uint32_t tseg1 = bt1 & 0x0Fu;
    uint32_t tseg2 = (bt1 >> 4) & 0x07u;
    // A TSEG1 below 2 or a TSEG2 below 1 is rejected as 0.
    if (tseg1 < 2 || tseg2 < 1) return 0;
    uint32_t quanten = 3 + tseg1 + tseg2;
    // BT0 0x00 with BT1 0x1C gives prescaler 1 and 3 + 12 + 1 = 16 quanta, so 500000 bit/s; BT0
    // 0x01 halves this to 250000.
    uint32_t bitrate = 8000000u / (prescaler * quanten);
    // Rates above 1 Mbit/s, such as prescaler 1 with 6 quanta (1333333), also give 0.
    return bitrate > 1000000u ? 0 : bitrate;
}

uint32_t Can82527Bitrate() {
    Chip& c = C();
    Sperre lock(sperre);
    return BitrateIntern(c);
}

bool Can82527SendeTelegrammHolen(CanTelegramm* telegramm) {
    Chip& c = C();
    Sperre lock(sperre);
    // One frame at a time: nothing is handed out until Can82527Gesendet or Can82527SendenZurueck
    // ends the current one.
    if (c.imFlug != 0) return false;
    int n = BereitesObjekt(c);
    if (n == 0) return false;
    const Objekt& o = c.obj[n];
    CanTelegramm t;
    t.erweitert = (o.konfig & K_XTD) != 0;
    t.id = ObjektId(o);
    uint8_t dlc = static_cast<uint8_t>(o.konfig >> 4);
    t.laenge = dlc > 8 ? 8 : dlc;
    // A transmit object sends its data; a receive object with TxRqst sends a remote frame with its
    // configured length and no data.
    if (Sendeobjekt(o)) {
        for (uint8_t i = 0; i < t.laenge; ++i) t.daten[i] = o.daten[i];
    } else {
        t.remote = true;  // a receive object requests its data with a remote frame
    }
    // The object stays requested until completion; imFlug only prevents a second take.
    c.imFlug = n;
    c.imFlugUeberholt = false;
    *telegramm = t;
    return true;
}

void Can82527Gesendet() {
    Chip& c = C();
    Sperre lock(sperre);
    if (c.imFlug == 0) return;
    Objekt& o = c.obj[c.imFlug];
    // An overtaken frame leaves the object's flags as the CPU last wrote them.
    if (!c.imFlugUeberholt) {
        o.txRqst = false;
        // Only a transmit object has its data marked consumed and raises a transmit interrupt; a
        // remote request from a receive object just ends.
        if (Sendeobjekt(o)) {
            o.newDat = false;
            if (o.txie) o.intPnd = true;
        }
    }
    c.imFlug = 0;
    c.imFlugUeberholt = false;
    // TXOK is set whether or not the frame was overtaken.
    StatusSetzen(c, S_TXOK, CAN_LEC_KEIN);
    InterruptPruefen(c);
}

void Can82527SendenZurueck(uint8_t fehlerCode) {
    Chip& c = C();
    Sperre lock(sperre);
    // The request stays set, so BereitesObjekt picks the object again if it is still ready.
    c.imFlug = 0;
    c.imFlugUeberholt = false;
    // Only a code other than CAN_LEC_KEIN is recorded.
    if (fehlerCode != CAN_LEC_KEIN) StatusSetzen(c, 0, fehlerCode);
    InterruptPruefen(c);
}

namespace {
std::atomic<CanEmpfangsRueckruf> empfangsRueckruf{nullptr};

// Returns false only when the controller is off the bus; otherwise the frame counts as received
// and sets RXOK even when no object matches.
bool TelegrammNehmen(const CanTelegramm& t) {
    Chip& c = C();
    Sperre lock(sperre);
    if (!AmBus(c)) return false;
    if (t.remote) {
        // A remote frame asks a transmit object for its data.
        for (int n = 1; n <= 14; ++n) {
            Objekt& o = c.obj[n];
            if (!Sendeobjekt(o) || !Passt(c, o, t, false)) continue;
            o.rmtPnd = true;
            if (!o.msgLst) o.txRqst = true;  // answered unless the CPU is updating it
            // Only the first matching transmit object answers.
            break;
        }
    } else {
        bool genommen = false;
        for (int n = 1; n <= 14 && !genommen; ++n) {
            Objekt& o = c.obj[n];
            if (Sendeobjekt(o) || !Passt(c, o, t, false)) continue;
            // Overwriting data the CPU has not taken marks the object as having lost a message.
            if (o.newDat) o.msgLst = true;
            TelegrammInObjekt(o, t);
            genommen = true;
        }
        Objekt& o15 = c.obj[15];
        // Object 15 receives only frames that no object 1..14 accepted, and only through its
        // combined mask.
        if (!genommen && Passt(c, o15, t, true)) {
            if (o15.newDat) {
                // The registers still hold unread data: the frame waits in the
                // second buffer, over a waiting one that is then lost.
                if (c.schattenVoll) o15.msgLst = true;
                c.schatten = t;
                c.schattenVoll = true;
            } else {
                TelegrammInObjekt(o15, t);
            }
        }
    }
    StatusSetzen(c, S_RXOK, CAN_LEC_KEIN);
    InterruptPruefen(c);
    return true;
}
}  // namespace

void Can82527EmpfangsRueckrufSetzen(CanEmpfangsRueckruf rueckruf) { empfangsRueckruf.store(rueckruf); }

bool Can82527Empfangen(const CanTelegramm& t) {
    if (!TelegrammNehmen(t)) return false;
    // The callback runs after the chip lock is released.
    if (CanEmpfangsRueckruf r = empfangsRueckruf.load()) r();
    return true;
}

void Can82527BusOff() {
    Chip& c = C();
    Sperre lock(sperre);
    // A second bus-off while already off changes nothing and fires no interrupt.
    if ((c.reg[R_STATUS] & S_BOFF) != 0) return;
    c.reg[R_STATUS] = static_cast<uint8_t>(c.reg[R_STATUS] | S_BOFF | S_WARN);
    // Forcing Init takes the controller off the bus; it returns when the CPU clears Init, which
    // also clears bus-off and warning.
    c.reg[R_CONTROL] = static_cast<uint8_t>(c.reg[R_CONTROL] | C_INIT);
    // The frame in flight is dropped without a completion.
    c.imFlug = 0;
    c.imFlugUeberholt = false;
    if ((c.reg[R_CONTROL] & C_EIE) != 0) c.statusAenderung = true;
    InterruptPruefen(c);
}

bool Can82527AmBus() {
    Chip& c = C();
    Sperre lock(sperre);
    return AmBus(c);
}
