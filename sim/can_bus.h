// The simulated CAN bus: the controller model's default transport and the
// wire of the simulated devices.
//
// The bus is stepped once per millisecond through the platform's device step
// (GeraeteTakt: in real time by the cycle thread, in simulation by every
// Sleep). One step:
//   1. every attached node gets its per-millisecond step (timers, heartbeats);
//   2. injected bursts are delivered, all of them, whatever the bit rate;
//   3. frames whose delivery delay has run out reach the other nodes;
//   4. arbitration: the pending frames of the controller and the nodes compete
//      by identifier (lowest wins, as on the wire) until the step's share of
//      the bit rate is used up. With a delivery delay of 0 a frame reaches the
//      other nodes at once, so its answers can compete in the same step; with
//      a delay of d ms it arrives d steps later and its sender waits for it.
// A frame is acknowledged when at least one other node on the bus takes it
// (a silenced node, or the controller in Init or bus-off, does not); an
// unacknowledged frame stays pending at its sender (the controller keeps
// TxRqst set) and is tried again in the next step.
//
// Fault injection: drop the next n frames of an identifier (the sender counts
// them as sent, nobody receives them), deliver the next n frames of an
// identifier twice, silence a node (it neither sends nor receives), put the
// controller bus-off, inject a burst of frames within one millisecond.
// Several nodes may share a node id.
//
// Every entry point takes the bus's recursive lock; the nodes' callbacks run
// under it, so a node may call back into the bus. A node must not be deleted
// from inside a callback of the bus.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/can_chip.h"

class SimCanBus;

// A device on the simulated bus.
class SimCanKnoten {
public:
    explicit SimCanKnoten(std::string name = "sim");
    virtual ~SimCanKnoten();
    SimCanKnoten(const SimCanKnoten&) = delete;
    SimCanKnoten& operator=(const SimCanKnoten&) = delete;

    // A frame of another node on the bus.
    virtual void Empfangen(const CanTelegramm& telegramm) = 0;
    // Once per simulated millisecond (bus time in ms), before arbitration.
    virtual void Schritt(uint64_t ms) { (void)ms; }
    // A frame of this node left the bus.
    virtual void Gesendet(const CanTelegramm& telegramm) { (void)telegramm; }

    // Queues a frame; it competes for the bus from verzoegerungMs on.
    // False when the node's queue is full (the frame is dropped).
    bool Senden(const CanTelegramm& telegramm, uint32_t verzoegerungMs = 0);
    size_t Wartend() const;
    void WarteschlangeLeeren();
    // A silenced node neither sends (its frames are discarded) nor receives.
    void Stumm(bool stumm);
    bool IstStumm() const;
    bool Angehaengt() const;
    const std::string& Name() const { return name_; }
    uint64_t VerworfeneTelegramme() const;

    static constexpr size_t MAX_WARTEND = 1024;

private:
    friend class SimCanBus;
    struct Eintrag {
        CanTelegramm telegramm;
        uint64_t abMs;
    };
    std::deque<Eintrag> warteschlange_;
    bool stumm_ = false;
    bool imFlug_ = false;
    bool angehaengt_ = false;
    uint64_t verworfen_ = 0;
    std::string name_;
};

// One frame as it passed the bus.
struct SimBusEintrag {
    uint64_t ms = 0;
    CanTelegramm telegramm;
    const SimCanKnoten* sender = nullptr;  // null: the controller or an injection
    bool vomController = false;
    bool eingespeist = false;
    bool verworfen = false;
};

struct SimBusStatistik {
    uint64_t telegramme = 0;    // frames that won the bus (injections included)
    uint64_t bits = 0;          // their nominal bit count
    uint64_t verworfen = 0;     // dropped by fault injection
    uint64_t ohneQuittung = 0;  // attempts nobody acknowledged
    uint32_t maxProMs = 0;      // most frames in one step
};

class SimCanBus {
public:
    static SimCanBus& Instanz();

    void Anhaengen(SimCanKnoten* knoten);
    void Abhaengen(SimCanKnoten* knoten);
    // Detaches every node, clears the faults, the frames in flight, the log and
    // the statistics; delay 0, bit-rate limit on. The controller stays wired;
    // its bit rate counts again once it next joins the bus.
    void Zuruecksetzen();

    void VerzoegerungSetzen(uint32_t ms);
    uint32_t Verzoegerung() const;
    // Bit rate of the bus; 0 = the controller's (from its bit timing).
    void BitrateSetzen(uint32_t bitProSekunde);
    uint32_t Bitrate() const;
    // Off: any number of frames per millisecond.
    void BitrateBegrenzen(bool begrenzen);

    // Fault injection.
    void Verwerfen(uint32_t id, uint32_t anzahl);
    void Duplizieren(uint32_t id, uint32_t anzahl);
    void BusOff();
    void Einspeisen(const CanTelegramm& telegramm);
    void BuendelEinspeisen(const std::vector<CanTelegramm>& telegramme);

    // One millisecond of the bus (registered as device step).
    void Schritt();
    uint64_t ZeitMs() const;

    // Frame log, bounded to the newest maxEintraege entries (0 = off).
    void MitschnittStarten(size_t maxEintraege);
    std::vector<SimBusEintrag> Mitschnitt() const;
    void MitschnittLeeren();

    SimBusStatistik Statistik() const;
    bool ControllerAngeschlossen() const;

    std::recursive_mutex& Mutex() const { return mutex_; }

    // Nominal length in bits of a frame on the wire (without stuffing).
    static uint32_t TelegrammBits(const CanTelegramm& telegramm);

private:
    SimCanBus();
    friend class SimBusTransport;
    friend class SimCanKnoten;

    struct Sender {
        SimCanKnoten* knoten = nullptr;  // null: the controller or an injection
        bool controller = false;
    };
    struct ImFlug {
        CanTelegramm telegramm;
        Sender sender;
        uint64_t faelligMs;
    };
    void ControllerVerdrahtungPruefen();

    void Zustellen(const CanTelegramm& t, Sender sender, bool eingespeist, std::vector<SimCanKnoten*>& gesperrt);
    void Protokollieren(const CanTelegramm& t, Sender sender, bool eingespeist, bool verworfen);
    uint32_t WirksameBitrate() const;

    mutable std::recursive_mutex mutex_;
    std::vector<SimCanKnoten*> knoten_;
    std::vector<ImFlug> imFlug_;
    std::vector<CanTelegramm> einspeisung_;
    // Work lists of one step, kept so that a step allocates nothing once
    // they have grown (the step runs inside the control cycle's pass).
    std::vector<SimCanKnoten*> schrittKnoten_;
    std::vector<SimCanKnoten*> schrittGesperrt_;
    std::vector<CanTelegramm> schrittBuendel_;
    std::vector<ImFlug> schrittFaellig_;
    std::vector<ImFlug> schrittRest_;
    std::vector<SimCanKnoten*> schrittEmpfaenger_;
    int zustellTiefe_ = 0;
    std::map<uint32_t, uint32_t> verwerfen_;
    std::map<uint32_t, uint32_t> duplizieren_;
    uint64_t zeitMs_ = 0;
    uint32_t verzoegerungMs_ = 0;
    uint32_t bitrate_ = 0;
    // Set by the controller's transport without the bus's lock.
    std::atomic<uint32_t> controllerBitrate_{0};
    std::atomic<bool> controllerVerbunden_{false};
    std::atomic<uint32_t> controllerGeneration_{0};
    uint32_t bekannteGeneration_ = 0;
    bool begrenzt_ = true;
    int64_t budgetBits_ = 0;
    bool controllerAngeschlossen_ = false;
    bool controllerImFlug_ = false;
    size_t mitschnittMax_ = 0;
    std::deque<SimBusEintrag> mitschnitt_;
    SimBusStatistik statistik_;
};

inline SimCanBus& SimBus() { return SimCanBus::Instanz(); }

// The simulated bus as the controller's transport.
CanTransport* SimCanBusTransport();
// Makes the simulated bus the transport the controller takes when no bus is
// named (start-up of a simulated run, and every test program).
void SimBusAlsStandardRegistrieren();
