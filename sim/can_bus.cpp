// The simulated CAN bus (see can_bus.h).
#include "sim/can_bus.h"

#include <algorithm>

#include "platform/platform.h"

namespace {

// Caps the arbitration rounds of one step. With the bit-rate limit off it is the only bound, so at
// most 1000 frames win the bus per step and the rest wait for the next step. Injected frames and
// frames arriving after a delay do not count against it.
constexpr int MAX_TELEGRAMME_PRO_MS = 1000;  // guard against nodes that answer each other forever

// Arbitration order of the wire: base identifier first; then a standard data
// frame, a standard remote frame, an extended frame (and its remote frame).
uint64_t Prioritaet(const CanTelegramm& t) {
    // A lower value wins. A standard frame puts its 11-bit identifier at bit 21 and its remote
    // flag at bit 20. For example, data 0x100 gives 0x100<<21, and remote 0x100 adds 1<<20.
    if (!t.erweitert) {
        return (static_cast<uint64_t>(t.id & 0x7FF) << 21) | (t.remote ? (1u << 20) : 0u);
    }
    // An extended identifier puts its top 11 bits (id>>18) at bit 21 and sets bits 20 and 19. Its
    // low 18 bits go above the remote flag in bit 0. So extended 0x04000000 has base 0x100 and
    // loses to standard 0x100 of either kind.
    uint32_t id = t.id & 0x1FFFFFFF;
    return (static_cast<uint64_t>(id >> 18) << 21) | (1u << 20) | (1u << 19) |
           (static_cast<uint64_t>(id & 0x3FFFF) << 1) | (t.remote ? 1u : 0u);
}

// The bus's constructor registers this function as the device step, so each device tick runs one
// millisecond of the singleton.
void BusSchritt() { SimBus().Schritt(); }

}  // namespace

// ---- the controller's transport ----------------------------------------------------

// The controller may call it while holding the interrupt lock, so it only
// sets flags; the bus step takes them up under its own lock.
class SimBusTransport final : public CanTransport {
public:
    const char* Name() const override { return "simulated bus"; }
    void Verbinden() override {
        SimCanBus& bus = SimBus();
        // The generation changes before the flag, so the next step's wiring check drops the
        // controller's frames still in flight from before the change.
        bus.controllerGeneration_.fetch_add(1);
        bus.controllerVerbunden_.store(true);
    }
    void Trennen() override {
        SimCanBus& bus = SimBus();
        bus.controllerGeneration_.fetch_add(1);
        bus.controllerVerbunden_.store(false);
    }
    // The bus uses this rate only while its own bit rate is 0.
    void BitrateSetzen(uint32_t bitProSekunde) override { SimBus().controllerBitrate_.store(bitProSekunde); }
};

CanTransport* SimCanBusTransport() {
    static SimBusTransport transport;
    // Makes sure the bus exists, and so its device step is registered, before the controller gets
    // the transport.
    SimBus();
    return &transport;
}

void SimBusAlsStandardRegistrieren() { Can82527StandardTransportRegistrieren(SimCanBusTransport); }

// ---- nodes ------------------------------------------------------------------------

SimCanKnoten::SimCanKnoten(std::string name) : name_(std::move(name)) {}

// Detaching also removes this node's frames in flight, so no delivery refers to the destroyed
// node.
SimCanKnoten::~SimCanKnoten() { SimBus().Abhaengen(this); }

bool SimCanKnoten::Senden(const CanTelegramm& telegramm, uint32_t verzoegerungMs) {
    SimCanBus& bus = SimBus();
    std::lock_guard<std::recursive_mutex> lock(bus.mutex_);
    // A full queue drops the new frame and counts it. The frame is not delivered later.
    if (warteschlange_.size() >= MAX_WARTEND) {
        ++verworfen_;
        return false;
    }
    CanTelegramm t = telegramm;
    if (t.laenge > 8) t.laenge = 8;
    // The frame competes once the bus time reaches this value. For example, queued at bus time 100
    // with a delay of 5, it first competes in the step where the time is 105.
    warteschlange_.push_back({t, bus.zeitMs_ + verzoegerungMs});
    return true;
}

size_t SimCanKnoten::Wartend() const {
    std::lock_guard<std::recursive_mutex> lock(SimBus().mutex_);
    return warteschlange_.size();
}

void SimCanKnoten::WarteschlangeLeeren() {
    std::lock_guard<std::recursive_mutex> lock(SimBus().mutex_);
    // The head stays because the bus pops the front of the queue when the frame in flight
    // completes. Without it, that completion would remove a frame queued after this call.
    if (imFlug_ && !warteschlange_.empty()) {
        // The frame on the wire completes; the rest is given up.
        Eintrag kopf = warteschlange_.front();
        warteschlange_.clear();
        warteschlange_.push_back(kopf);
        return;
    }
    warteschlange_.clear();
}

void SimCanKnoten::Stumm(bool stumm) {
    std::lock_guard<std::recursive_mutex> lock(SimBus().mutex_);
    stumm_ = stumm;
}

bool SimCanKnoten::IstStumm() const {
    std::lock_guard<std::recursive_mutex> lock(SimBus().mutex_);
    return stumm_;
}

bool SimCanKnoten::Angehaengt() const {
    std::lock_guard<std::recursive_mutex> lock(SimBus().mutex_);
    return angehaengt_;
}

uint64_t SimCanKnoten::VerworfeneTelegramme() const {
    std::lock_guard<std::recursive_mutex> lock(SimBus().mutex_);
    return verworfen_;
}

// ---- bus ------------------------------------------------------------------------------

SimCanBus::SimCanBus() { GeraeteTaktRegistrieren(&BusSchritt); }

SimCanBus& SimCanBus::Instanz() {
    // Never destroyed: devices held elsewhere may detach while the process ends.
    static SimCanBus* bus = new SimCanBus;
    return *bus;
}

void SimCanBus::Anhaengen(SimCanKnoten* knoten) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Attaching twice is ignored, so a node appears in the list at most once.
    if (knoten == nullptr || knoten->angehaengt_) return;
    knoten->angehaengt_ = true;
    knoten->imFlug_ = false;
    knoten_.push_back(knoten);
}

void SimCanBus::Abhaengen(SimCanKnoten* knoten) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (knoten == nullptr) return;
    // Detaching a node that is not attached changes nothing.
    std::erase(knoten_, knoten);
    std::erase_if(imFlug_, [knoten](const ImFlug& f) { return f.sender.knoten == knoten; });
    knoten->angehaengt_ = false;
    knoten->imFlug_ = false;
}

void SimCanBus::Zuruecksetzen() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (SimCanKnoten* k : knoten_) {
        k->angehaengt_ = false;
        k->imFlug_ = false;
    }
    knoten_.clear();
    // A controller frame still in flight is handed back with no error code before the in-flight
    // state is cleared.
    if (controllerImFlug_) Can82527SendenZurueck(CAN_LEC_KEIN);
    controllerImFlug_ = false;
    imFlug_.clear();
    einspeisung_.clear();
    verwerfen_.clear();
    duplizieren_.clear();
    verzoegerungMs_ = 0;
    bitrate_ = 0;
    // The wiring flags and generation stay as they are. Only the rate taken from the controller is
    // forgotten until it sets one again.
    controllerBitrate_ = 0;
    begrenzt_ = true;
    budgetBits_ = 0;
    mitschnittMax_ = 0;
    mitschnitt_.clear();
    statistik_ = SimBusStatistik{};
}

void SimCanBus::VerzoegerungSetzen(uint32_t ms) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    verzoegerungMs_ = ms;
}

uint32_t SimCanBus::Verzoegerung() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return verzoegerungMs_;
}

void SimCanBus::BitrateSetzen(uint32_t bitProSekunde) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    bitrate_ = bitProSekunde;
}

uint32_t SimCanBus::Bitrate() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return WirksameBitrate();
}

// When both rates are 0, the step applies no bit-rate limit.
uint32_t SimCanBus::WirksameBitrate() const { return bitrate_ != 0 ? bitrate_ : controllerBitrate_.load(); }

void SimCanBus::BitrateBegrenzen(bool begrenzen) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    begrenzt_ = begrenzen;
}

void SimCanBus::Verwerfen(uint32_t id, uint32_t anzahl) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The map is keyed by the identifier value alone, so standard and extended frames with the
    // same number share one count. A count of 0 removes the fault.
    if (anzahl == 0) {
        verwerfen_.erase(id);
    } else {
        verwerfen_[id] = anzahl;
    }
}

void SimCanBus::Duplizieren(uint32_t id, uint32_t anzahl) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (anzahl == 0) {
        duplizieren_.erase(id);
    } else {
        duplizieren_[id] = anzahl;
    }
}

void SimCanBus::BusOff() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The wiring is checked first so that the bus-off acts on the controller's current connection.
    ControllerVerdrahtungPruefen();
    if (!controllerAngeschlossen_) return;
    // A frame of the controller on the wire is cut off.
    std::erase_if(imFlug_, [](const ImFlug& f) { return f.sender.controller; });
    controllerImFlug_ = false;
    Can82527BusOff();
}

void SimCanBus::Einspeisen(const CanTelegramm& telegramm) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    einspeisung_.push_back(telegramm);
}

void SimCanBus::BuendelEinspeisen(const std::vector<CanTelegramm>& telegramme) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    einspeisung_.insert(einspeisung_.end(), telegramme.begin(), telegramme.end());
}

uint64_t SimCanBus::ZeitMs() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return zeitMs_;
}

void SimCanBus::MitschnittStarten(size_t maxEintraege) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    mitschnittMax_ = maxEintraege;
    while (mitschnitt_.size() > mitschnittMax_) mitschnitt_.pop_front();
}

std::vector<SimBusEintrag> SimCanBus::Mitschnitt() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return {mitschnitt_.begin(), mitschnitt_.end()};
}

void SimCanBus::MitschnittLeeren() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    mitschnitt_.clear();
}

SimBusStatistik SimCanBus::Statistik() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return statistik_;
}

// Reads the transport's flag directly, so it can differ from the step's copy until the next step
// takes it up.
bool SimCanBus::ControllerAngeschlossen() const { return controllerVerbunden_.load(); }

// Takes up a change of the controller's wiring: its frames on the wire from
// before are given up.
void SimCanBus::ControllerVerdrahtungPruefen() {
    const uint32_t generation = controllerGeneration_.load();
    controllerAngeschlossen_ = controllerVerbunden_.load();
    if (generation == bekannteGeneration_) return;
    bekannteGeneration_ = generation;
    std::erase_if(imFlug_, [](const ImFlug& f) { return f.sender.controller; });
    controllerImFlug_ = false;
}

uint32_t SimCanBus::TelegrammBits(const CanTelegramm& t) {
    // Frames with a length over 8 are counted as 8 bytes. For example, an 8-byte standard data
    // frame is 47+64 = 111 bits, and an extended remote frame is 67 bits.
    uint32_t daten = t.remote ? 0u : 8u * (t.laenge > 8 ? 8u : t.laenge);
    // Frame with interframe space: 47 bits standard, 67 extended, plus data.
    return (t.erweitert ? 67u : 47u) + daten;
}

void SimCanBus::Protokollieren(const CanTelegramm& t, Sender sender, bool eingespeist, bool verworfen) {
    // Each delivery repetition is logged, so a duplicated frame appears twice.
    if (mitschnittMax_ == 0) return;
    SimBusEintrag e;
    e.ms = zeitMs_;
    e.telegramm = t;
    e.sender = sender.knoten;
    e.vomController = sender.controller;
    e.eingespeist = eingespeist;
    e.verworfen = verworfen;
    mitschnitt_.push_back(e);
    while (mitschnitt_.size() > mitschnittMax_) mitschnitt_.pop_front();
}

// A frame reaches every other node; its sender learns whether it left.
void SimCanBus::Zustellen(const CanTelegramm& t, Sender sender, bool eingespeist,
                          std::vector<SimCanKnoten*>& gesperrt) {
    // A node's frame in flight is always the head of its queue, since only heads compete. A node
    // detached meanwhile gets no callback.
    auto bestaetigen = [&]() {
        if (sender.controller) {
            controllerImFlug_ = false;
            Can82527Gesendet();
        } else if (sender.knoten != nullptr && sender.knoten->angehaengt_) {
            SimCanKnoten* k = sender.knoten;
            k->imFlug_ = false;
            if (!k->warteschlange_.empty()) k->warteschlange_.pop_front();
            k->Gesendet(t);
        }
    };

    auto v = verwerfen_.find(t.id);
    if (v != verwerfen_.end()) {
        // A dropped frame still counts as sent for its sender, but nobody receives it.
        if (--v->second == 0) verwerfen_.erase(v);
        ++statistik_.verworfen;
        Protokollieren(t, sender, eingespeist, true);
        bestaetigen();
        return;
    }
    int wiederholungen = 1;
    auto d = duplizieren_.find(t.id);
    if (d != duplizieren_.end()) {
        if (--d->second == 0) duplizieren_.erase(d);
        // The second delivery does not take another acknowledgement. One taker in either pass is
        // enough.
        wiederholungen = 2;
    }
    bool quittiert = false;
    for (int w = 0; w < wiederholungen; ++w) {
        Protokollieren(t, sender, eingespeist, false);
        // The controller never receives its own frame. Its return value alone decides whether it
        // acknowledged.
        if (!sender.controller && controllerAngeschlossen_) {
            if (Can82527Empfangen(t)) quittiert = true;
        }
        // A receiver may attach or detach nodes, or deliver a frame itself:
        // the outermost delivery walks a kept copy, a nested one its own.
        std::vector<SimCanKnoten*> eigene;
        // Only the outermost delivery uses the kept list. A nested delivery would otherwise
        // overwrite the list being walked.
        std::vector<SimCanKnoten*>& empfaenger = zustellTiefe_++ == 0 ? schrittEmpfaenger_ : eigene;
        empfaenger.assign(knoten_.begin(), knoten_.end());
        for (SimCanKnoten* k : empfaenger) {
            // Every other attached, unsilenced node receives the frame, including several nodes
            // sharing one id.
            if (k == sender.knoten || !k->angehaengt_ || k->stumm_) continue;
            k->Empfangen(t);
            quittiert = true;
        }
        --zustellTiefe_;
    }
    // Injected frames have no sender to confirm or retry.
    if (eingespeist) return;
    if (quittiert) {
        bestaetigen();
        return;
    }
    // Nobody acknowledged: the sender keeps the frame and tries again later.
    ++statistik_.ohneQuittung;
    if (sender.controller) {
        controllerImFlug_ = false;
        // The controller is told of the acknowledgement error. The caller then stops it from
        // offering again in this step.
        Can82527SendenZurueck(CAN_LEC_ACK);
    } else if (sender.knoten != nullptr) {
        sender.knoten->imFlug_ = false;
        // The frame stays at the head of the node's queue. The block list keeps the node out of
        // arbitration until the next step.
        gesperrt.push_back(sender.knoten);
    }
}

void SimCanBus::Schritt() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ControllerVerdrahtungPruefen();
    ++zeitMs_;
    const uint32_t bitrate = WirksameBitrate();
    const bool begrenzt = begrenzt_ && bitrate != 0;
    if (begrenzt) {
        // The budget is capped at one millisecond's worth, so idle steps build no reserve. Because
        // a frame is charged after it wins, the budget can go negative and the debt carries over.
        // For example, at 125000 bit/s with 14 bits left, a 111-bit frame leaves -97, and the next
        // step starts at 28.
        const int64_t proMs = bitrate / 1000;
        budgetBits_ = std::min<int64_t>(budgetBits_ + proMs, proMs);
    }

    // 1. The nodes' own millisecond.
    std::vector<SimCanKnoten*>& alle = schrittKnoten_;
    // The list is copied because a node's step may attach or detach nodes.
    alle.assign(knoten_.begin(), knoten_.end());  // a node's step may attach or detach nodes
    for (SimCanKnoten* k : alle) {
        if (k->angehaengt_) k->Schritt(zeitMs_);
    }

    uint32_t telegrammeDiesesMs = 0;
    std::vector<SimCanKnoten*>& gesperrt = schrittGesperrt_;  // nodes whose frame went unacknowledged in this step
    gesperrt.clear();

    // 2. Injected bursts.
    std::vector<CanTelegramm>& buendel = schrittBuendel_;
    buendel.clear();
    // The swap means injections made while this burst is delivered wait for the next step.
    buendel.swap(einspeisung_);
    for (const CanTelegramm& t : buendel) {
        ++statistik_.telegramme;
        statistik_.bits += TelegrammBits(t);
        ++telegrammeDiesesMs;
        Zustellen(t, Sender{}, true, gesperrt);
    }

    // 3. Frames whose delay ran out.
    if (!imFlug_.empty()) {
        std::vector<ImFlug>& faellig = schrittFaellig_;
        std::vector<ImFlug>& rest = schrittRest_;
        faellig.clear();
        rest.clear();
        for (const ImFlug& f : imFlug_) (f.faelligMs <= zeitMs_ ? faellig : rest).push_back(f);
        // The list is split before delivery, so receivers that detach nodes change only the list
        // of frames still waiting.
        imFlug_.swap(rest);
        for (const ImFlug& f : faellig) Zustellen(f.telegramm, f.sender, false, gesperrt);
    }

    // 4. Arbitration.
    bool controllerGesperrt = false;
    for (int runde = 0; runde < MAX_TELEGRAMME_PRO_MS; ++runde) {
        if (begrenzt && budgetBits_ <= 0) break;
        bool hatKandidat = false;
        CanTelegramm bestes;
        Sender besterSender;
        uint64_t bestePrioritaet = 0;

        CanTelegramm ct;
        bool controllerBietet = false;
        if (controllerAngeschlossen_ && !controllerImFlug_ && !controllerGesperrt &&
            Can82527SendeTelegrammHolen(&ct)) {
            controllerBietet = true;
            hatKandidat = true;
            bestes = ct;
            besterSender.controller = true;
            bestePrioritaet = Prioritaet(ct);
        }
        for (SimCanKnoten* k : knoten_) {
            // Nodes with a frame in flight, or blocked after a missing acknowledgement, do not
            // compete.
            if (k->imFlug_ || k->warteschlange_.empty()) continue;
            if (std::find(gesperrt.begin(), gesperrt.end(), k) != gesperrt.end()) continue;
            if (k->stumm_) {
                // Off the bus: whatever it sends is lost.
                while (!k->warteschlange_.empty() && k->warteschlange_.front().abMs <= zeitMs_) {
                    k->warteschlange_.pop_front();
                    ++k->verworfen_;
                }
                continue;
            }
            const auto& kopf = k->warteschlange_.front();
            if (kopf.abMs > zeitMs_) continue;
            uint64_t p = Prioritaet(kopf.telegramm);
            // The comparison is strict, so ties go to the earlier candidate: the controller first,
            // then nodes in attach order.
            if (!hatKandidat || p < bestePrioritaet) {
                hatKandidat = true;
                bestes = kopf.telegramm;
                besterSender = Sender{k, false};
                bestePrioritaet = p;
            }
        }
        if (!hatKandidat) break;
        if (controllerBietet && !besterSender.controller) {
            Can82527SendenZurueck(CAN_LEC_KEIN);  // lost arbitration, tries again
        }

        ++statistik_.telegramme;
        statistik_.bits += TelegrammBits(bestes);
        ++telegrammeDiesesMs;
        // The frame is charged after it was chosen, which is why the budget may go below zero.
        if (begrenzt) budgetBits_ -= TelegrammBits(bestes);

        // Marking the sender keeps it from competing again until the frame is delivered.
        if (besterSender.controller) {
            controllerImFlug_ = true;
        } else {
            besterSender.knoten->imFlug_ = true;
        }
        if (verzoegerungMs_ == 0) {
            uint64_t ohneQuittungVorher = statistik_.ohneQuittung;
            Zustellen(bestes, besterSender, false, gesperrt);
            // An increase in the unacknowledged count during this delivery shows that the
            // controller's frame was not acknowledged.
            if (besterSender.controller && statistik_.ohneQuittung != ohneQuittungVorher) {
                controllerGesperrt = true;
            }
        } else {
            // With a delay, the sender stays in flight until step 3 of a later step delivers the
            // frame.
            imFlug_.push_back({bestes, besterSender, zeitMs_ + verzoegerungMs_});
        }
    }
    // The count covers injected and arbitrated frames, but not delayed frames that arrived in step
    // 3.
    statistik_.maxProMs = std::max(statistik_.maxProMs, telegrammeDiesesMs);
}
