// Software model of the panel's CAN controller, an Intel 82527, and the
// interface of the transports that carry its frames.
//
// The controller is a file of byte registers. A driver reaches it only through
// Can82527Lesen / Can82527Schreiben (register offset) or their address forms;
// CP3BusModulPointer (platform/cp3api.h) hands out a nominal window base so
// that a driver can keep "base + offset" addresses, but reading or writing
// through that pointer does nothing to the controller: every access must go
// through the functions, since a plain memory access cannot trigger the
// controller's behaviour.
//
// Register map (offsets):
//   0x00 control      bit 0 Init, 1 IE, 2 SIE, 3 EIE, 6 CCE
//   0x01 status       bit 7 BOff, 6 Warn, 5 Wake, 4 RXOK, 3 TXOK, 2..0 LEC
//                     (BOff and Warn read only; reading it clears a pending
//                     status-change interrupt)
//   0x02 CPU interface bit 7 RstST (read only, 0 once the reset is over)
//   0x06..0x07 standard global mask, 0x08..0x0B extended global mask,
//   0x0C..0x0F message-15 mask (ANDed with the global mask for object 15)
//   0x10*n, n = 1..15: message object n
//        +0 control 0 (MsgVal, TXIE, RXIE, IntPnd in bit pairs 7..0)
//        +1 control 1 (RmtPnd, TxRqst, MsgLst/CPUUpd, NewDat)
//        each pair written 01 = reset, 10 = set, 11 (or 00) = unchanged;
//        a read gives 10 for a set flag and 01 for a reset one
//        +2..+5 arbitration 0..3, +6 configuration (DLC << 4, Dir bit 3,
//        Xtd bit 2), +7..+14 data 0..7
//   0x1F clock out, 0x2F bus configuration, 0x3F/0x4F bit timing 0/1 (the bus
//        configuration and bit timing take writes only while CCE is set)
//   0x5F interrupt register: 0 none, 1 status change, 2 object 15, n + 2
//        object n (1..14); the highest pending source in that order
//   0x9F/0xAF port 1/2 configuration, 0xBF/0xCF port 1/2 input,
//   0xDF/0xEF port 1/2 output. Port 2 input bit 2 is wired to the
//        controller's interrupt line: it reads 0 while an interrupt is
//        requested (IE set and the interrupt register not 0).
//   Every other address (the panel register 0x8000 among them) is ignored and
//   reads 0.
//
// Behaviour:
// - A transmit object (Dir = 1) with MsgVal and TxRqst set and CPUUpd reset is
//   sent while the controller is on the bus (Init reset, not bus-off); the
//   lowest-numbered ready object goes first, one frame at a time. TxRqst stays
//   set until the transport confirms that the frame left the bus, and for as
//   long as the controller is bus-off. A receive object (Dir = 0) with TxRqst
//   set sends a remote frame with its identifier; the answering data frame is
//   received into it like any frame it accepts.
// - A received data frame goes into the lowest-numbered valid receive object
//   1..14 whose identifier matches under the global mask, else into object 15
//   (global mask AND message-15 mask). NewDat is set; a frame arriving while
//   NewDat is still set sets MsgLst. Object 15 has a second buffer: a frame that
//   arrives while the registers still hold unread data waits there and moves
//   into the registers when the CPU resets NewDat; a further frame overwrites
//   the waiting one and sets MsgLst. The DLC of a received frame is clamped
//   to 8.
// - IntPnd is set on reception only with RXIE, after a transmission only with
//   TXIE. Status changes interrupt with SIE (RXOK, TXOK, LEC) and EIE (BOff).
// - Bus-off (reported by the transport) sets BOff and Init; the controller
//   then leaves the bus until the CPU resets Init again.
//
// Every register access and every transport event takes the panel's
// interrupt lock (CP3DisableInts / CP3EnableInts, one process-wide recursive
// lock) for its short while, so the interrupt thread, the cycle thread, the
// operating-mode thread and a transport thread can all use the model, and a
// register sequence that a driver brackets with CP3DisableInts/CP3EnableInts
// is not interleaved with anything else the controller does. Never wait for
// the interrupt (Can82527InterruptWarten) while holding that lock.
#pragma once
#include <cstdint>

// A CAN frame as it is on the bus.
struct CanTelegramm {
    uint32_t id = 0;          // 11-bit or 29-bit identifier
    uint8_t laenge = 0;       // data length code 0..8
    bool remote = false;      // remote frame (no data)
    bool erweitert = false;   // 29-bit identifier
    uint8_t daten[8] = {};
};

// What carries the controller's frames: the simulated bus or a real bus.
// The transport takes frames from the controller with Can82527SendeTelegrammHolen
// and reports with the other Can82527... functions below. The controller's
// calls into the transport may come from a thread that holds the interrupt
// lock: they must not wait for a lock that a thread calling into the
// controller may hold (set a flag or wake a thread instead).
class CanTransport {
public:
    virtual ~CanTransport() = default;
    virtual const char* Name() const = 0;
    // The controller now uses / no longer uses this transport.
    virtual void Verbinden() {}
    virtual void Trennen() {}
    // The controller may have a frame to send. Called after a register write,
    // outside the controller's lock.
    virtual void SendenAngefordert() {}
    // The controller joined the bus with this bit rate (0 = timing unknown).
    virtual void BitrateSetzen(uint32_t bitProSekunde) { (void)bitProSekunde; }
};

// ---- register access ----------------------------------------------------------

// Size of the nominal register window (it reaches the panel register 0x8000).
constexpr uint32_t CAN82527_FENSTER_GROESSE = 0x8001;

uint8_t Can82527Lesen(uint32_t adresse);
void Can82527Schreiben(uint32_t adresse, uint8_t wert);
// The same with an address inside the window that CP3BusModulPointer returned.
uint8_t Can82527LesenAdresse(const volatile uint8_t* adresse);
void Can82527SchreibenAdresse(volatile uint8_t* adresse, uint8_t wert);

// Hardware reset: every register to its power-on value (control 0x01, all
// objects invalid and reset), no frame in flight, no interrupt pending.
void Can82527Reset();
// Tests: RstST reads 1 for the next n reads of the CPU interface register
// after each reset (0 by default).
void Can82527ResetDauerSetzen(uint32_t lesezugriffe);

// ---- interrupt ----------------------------------------------------------------
// The kernel's view of the controller's interrupt: level-triggered, masked
// from the moment it fires until the driver calls InterruptDone.

// Waits up to zeitLimitMs for the interrupt; true when it fired.
bool Can82527InterruptWarten(uint32_t zeitLimitMs);
// Re-arms the interrupt; if the line is still active it fires again at once.
void Can82527InterruptDone();
// The same under the kernel's name; the number is not needed here.
void InterruptDone(uint32_t systemInterrupt);
// State of the interrupt line (IE set and a source pending).
bool Can82527InterruptLeitung();

// ---- transport ------------------------------------------------------------------

// The transport in use. On first use the controller picks SocketCAN on the
// interface named by TVX_CAN, else the simulated bus.
CanTransport* Can82527Transport();
// False when the transport named by TVX_CAN could not be opened; the
// controller then has no bus. Can82527TransportFehler tells why (naming the
// interface).
bool Can82527TransportVerfuegbar();
const char* Can82527TransportFehler();
// Replaces the transport (tests, benchmarks); null returns to the default
// choice. The caller keeps ownership.
void Can82527TransportSetzen(CanTransport* transport);
// Bit rate from bit timing 0/1 (0 when the timing gives none).
uint32_t Can82527Bitrate();
uint32_t Can82527BitrateAusTiming(uint8_t bt0, uint8_t bt1);

// Called by the transport:
// The frame the controller would send now; marks it as in flight. False when
// nothing is ready, a frame is already in flight or the controller is off
// the bus.
bool Can82527SendeTelegrammHolen(CanTelegramm* telegramm);
// The frame in flight left the bus (acknowledged).
void Can82527Gesendet();
// The frame in flight did not leave the bus (lost arbitration, no
// acknowledge, transport restarted); its request stays pending.
void Can82527SendenZurueck(uint8_t fehlerCode);
// A frame from the bus. True when the controller took part in the bus (it
// acknowledges the frame), false while it is in Init or bus-off.
bool Can82527Empfangen(const CanTelegramm& telegramm);
// The controller went bus-off.
void Can82527BusOff();

// Called after every frame the controller has taken, outside its lock. On the
// panel the most urgent thread of all (the CAN interrupt thread) takes every
// frame the moment it arrives; a simulated bus that hands over a whole
// millisecond of frames at once lets the interrupt service run here after each
// of them, so object 15's two buffers are not overrun by the simulation.
using CanEmpfangsRueckruf = void (*)();
void Can82527EmpfangsRueckrufSetzen(CanEmpfangsRueckruf rueckruf);
// True while the controller takes part in the bus.
bool Can82527AmBus();

// Last-error codes of the status register.
constexpr uint8_t CAN_LEC_KEIN = 0;
constexpr uint8_t CAN_LEC_ACK = 3;

// The transport taken when no bus is named (TVX_CAN unset): the simulated bus
// registers itself here at start-up. Without a registration the controller has
// no bus, as with a named interface that cannot be opened.
void Can82527StandardTransportRegistrieren(CanTransport* (*transport)());
// True when the controller runs on that registered transport (the simulated bus).
bool Can82527StandardTransportAktiv();
