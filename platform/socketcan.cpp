// SocketCAN transport of the CAN controller model (see socketcan.h).
#include "platform/socketcan.h"

#include <fcntl.h>
#include <linux/can.h>
#include <linux/can/error.h>
#include <linux/can/raw.h>
#include <net/if.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/platform.h"
#include "platform/thread_start.h"

namespace {

// The last error text, shared by all transports and guarded by fehlerMutex.
std::mutex fehlerMutex;
std::string letzterFehler;

void FehlerMerken(const std::string& text) {
    std::lock_guard<std::mutex> lock(fehlerMutex);
    letzterFehler = text;
}

// Matches an echoed frame to the frame in flight: id, length, remote and extended flags must
// agree, and for data frames the first min(laenge, 8) bytes; remote frames have no data to
// compare.
bool Gleich(const CanTelegramm& a, const CanTelegramm& b) {
    if (a.id != b.id || a.laenge != b.laenge || a.remote != b.remote || a.erweitert != b.erweitert) {
        return false;
    }
    if (a.remote) return true;
    return std::memcmp(a.daten, b.daten, a.laenge > 8 ? 8 : a.laenge) == 0;
}

// One thread owns the socket: the controller's calls only set flags and write to an eventfd, and
// the thread receives, confirms and sends. At most one frame is handed to the kernel at a time;
// the next waits until the echo of the previous one comes back.
class SocketCanTransport final : public CanTransport {
public:
    explicit SocketCanTransport(std::string schnittstelle) : name_(std::move(schnittstelle)) {}

    ~SocketCanTransport() override { Anhalten(); }

    // The order is the socket with own-frame echo, which confirms sends, then the wake-up eventfd,
    // then the thread; each failure undoes the earlier steps and records an error text.
    bool Starten() {
        if (!anschluss_.Oeffnen(name_.c_str(), true)) {
            FehlerMerken(anschluss_.Fehler());
            return false;
        }
        weckFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (weckFd_ < 0) {
            FehlerMerken("CAN interface \"" + name_ + "\": no event descriptor (" + std::strerror(errno) + ")");
            anschluss_.Schliessen();
            return false;
        }
        threadLaeuft_ = PlattformThreadErzeugen(&thread_, nullptr, TRANSPORT_STAPEL, &SchleifeStart, this,
                                                "tvx-socketcan") == 0;
        if (!threadLaeuft_) {
            FehlerMerken("CAN interface \"" + name_ + "\": its thread cannot be created");
            close(weckFd_);
            weckFd_ = -1;
            anschluss_.Schliessen();
            return false;
        }
        return true;
    }

    // Sets ende_, wakes the thread out of poll and joins it before closing the descriptors, so the
    // thread never works on a closed socket; a second call finds the thread stopped and weckFd_ at
    // -1.
    void Anhalten() {
        if (threadLaeuft_) {
            ende_.store(true);
            Wecken();
            pthread_join(thread_, nullptr);
            threadLaeuft_ = false;
        }
        if (weckFd_ >= 0) close(weckFd_);
        weckFd_ = -1;
        anschluss_.Schliessen();
    }

    const char* Name() const override { return "socketcan"; }

    // The controller's calls only set flags and wake the transport's thread,
    // which does all the sending (the caller may hold the interrupt lock).
    void Verbinden() override {
        aktiv_.store(true);
        Wecken();
    }

    void Trennen() override {
        aktiv_.store(false);
        Wecken();
    }

    void SendenAngefordert() override { Wecken(); }

    // The rate is only logged; the interface's bit rate is configured outside this code.
    void BitrateSetzen(uint32_t bitProSekunde) override {
        char text[160];
        std::snprintf(text, sizeof text,
                      "CAN: controller timing gives %u bit/s; the bit rate of \"%s\" is set outside\n",
                      static_cast<unsigned>(bitProSekunde), name_.c_str());
        DebugAusgabe(text);
    }

private:
    // Adds 1 to the eventfd counter, which makes the poll in Schleife return; the result of write
    // is not used.
    void Wecken() {
        if (weckFd_ < 0) return;
        uint64_t eins = 1;
        ssize_t n = write(weckFd_, &eins, sizeof eins);
        (void)n;
    }

    // Hands the controller's next frame to the kernel, one frame at a time
    // (transport thread only).
    void Versuchen() {
        // While disconnected nothing is sent, and an echo still awaited is forgotten, so sending
        // starts again from the controller's next request after Verbinden.
        if (!aktiv_.load()) {
            wartetAufEcho_ = false;
            return;
        }
        if (wartetAufEcho_) return;
        CanTelegramm t;
        // Returns without sending when the controller has no frame ready.
        if (!Can82527SendeTelegrammHolen(&t)) return;
        if (anschluss_.Senden(t)) {
            // Kept so that Gleich can recognise its echo.
            imFlug_ = t;
            wartetAufEcho_ = true;
        } else {
            // Queue full or interface down: the request stays pending and is
            // tried again on the next wake-up.
            Can82527SendenZurueck(CAN_LEC_KEIN);
        }
    }

    void Schleife() {
        while (!ende_.load()) {
            // The 10 ms time-out also runs Versuchen regularly, so a send refused earlier is
            // retried even without a wake-up.
            pollfd fds[2] = {{anschluss_.Deskriptor(), POLLIN, 0}, {weckFd_, POLLIN, 0}};
            int r = poll(fds, 2, 10);
            // EINTR goes round again; any other poll error ends the loop and the thread.
            if (r < 0 && errno != EINTR) break;
            if (r > 0 && (fds[1].revents & POLLIN) != 0) {
                uint64_t wert;
                // Reading resets the eventfd counter to 0, so many wake-ups collapse into one
                // pass.
                ssize_t n = read(weckFd_, &wert, sizeof wert);
                (void)n;
            }
            if (r > 0 && (fds[0].revents & POLLIN) != 0) {
                CanTelegramm t;
                bool eigenes = false;
                bool fehlerRahmen = false;
                // Drains every waiting frame without blocking (time limit 0).
                while (anschluss_.Empfangen(&t, 0, &eigenes, &fehlerRahmen)) {
                    if (fehlerRahmen) {
                        // The error filter set in SocketCanAnschluss::Oeffnen lets through only
                        // the bus-off and restart classes; other error frames are skipped.
                        if ((t.id & CAN_ERR_BUSOFF) != 0) {
                            wartetAufEcho_ = false;
                            Can82527BusOff();
                        } else if ((t.id & CAN_ERR_RESTARTED) != 0 && wartetAufEcho_) {
                            // The interface restarted and dropped its queue: the
                            // frame did not leave, its request stays pending.
                            wartetAufEcho_ = false;
                            Can82527SendenZurueck(CAN_LEC_KEIN);
                        }
                        continue;
                    }
                    if (eigenes) {
                        // Own frames that do not match the frame in flight are dropped without
                        // effect.
                        if (wartetAufEcho_ && Gleich(t, imFlug_)) {
                            wartetAufEcho_ = false;
                            Can82527Gesendet();
                        }
                        continue;
                    }
                    // Frames from other nodes reach the controller only while connected.
                    if (aktiv_.load()) Can82527Empfangen(t);
                }
            }
            Versuchen();
        }
    }

    std::string name_;
    SocketCanAnschluss anschluss_;
    int weckFd_ = -1;
    // The transport thread's stack: one poll loop over a socket.
    static constexpr size_t TRANSPORT_STAPEL = 64 * 1024;
    // pthread entry point; `selbst` is the transport passed by Starten.
    static void* SchleifeStart(void* selbst) {
        static_cast<SocketCanTransport*>(selbst)->Schleife();
        return nullptr;
    }
    pthread_t thread_{};
    bool threadLaeuft_ = false;
    std::atomic<bool> ende_{false};
    std::atomic<bool> aktiv_{false};
    // Used only by the transport thread, so it needs no atomic; true from a successful Senden
    // until the matching echo, a bus-off, a restart, or a disconnect seen by Versuchen.
    bool wartetAufEcho_ = false;  // transport thread only
    CanTelegramm imFlug_;
};

}  // namespace

CanTransport* SocketCanTransportOeffnen(const char* schnittstelle) {
    // A null name becomes "", which Oeffnen refuses as an invalid interface name.
    auto* t = new SocketCanTransport(schnittstelle != nullptr ? schnittstelle : "");
    if (!t->Starten()) {
        // The error is printed to stderr and also stays readable through SocketCanLetzterFehler.
        std::fprintf(stderr, "TORVEX: %s\n", SocketCanLetzterFehler().c_str());
        delete t;
        return nullptr;
    }
    // A successful open clears the text of an earlier failure.
    FehlerMerken("");
    return t;
}

void SocketCanTransportSchliessen(CanTransport* transport) { delete transport; }

std::string SocketCanLetzterFehler() {
    std::lock_guard<std::mutex> lock(fehlerMutex);
    return letzterFehler;
}

// ---- raw socket -------------------------------------------------------------------

SocketCanAnschluss::~SocketCanAnschluss() { Schliessen(); }

bool SocketCanAnschluss::Oeffnen(const char* schnittstelle, bool eigeneEmpfangen) {
    Schliessen();
    std::string name = schnittstelle != nullptr ? schnittstelle : "";
    // Shared failure path: it builds the message, adds strerror when nummer is not 0, closes a
    // socket already created and makes Oeffnen return false.
    auto fehler = [&](const char* was, int nummer) {
        fehler_ = "CAN interface \"" + name + "\" cannot be opened: " + was;
        if (nummer != 0) fehler_ += std::string(" (") + std::strerror(nummer) + ")";
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        return false;
    };
    // IFNAMSIZ counts the terminating NUL, so the name must be shorter than it.
    if (name.empty() || name.size() >= IFNAMSIZ) return fehler("invalid interface name", 0);
    fd_ = socket(PF_CAN, SOCK_RAW | SOCK_CLOEXEC, CAN_RAW);
    if (fd_ < 0) return fehler("no CAN sockets on this system", errno);
    unsigned index = if_nametoindex(name.c_str());
    if (index == 0) return fehler("no such interface", errno);
    int ein = 1;
    // With CAN_RAW_RECV_OWN_MSGS the socket also receives the frames it sent itself, marked with
    // MSG_CONFIRM; the transport uses them to confirm sends.
    if (eigeneEmpfangen &&
        setsockopt(fd_, SOL_CAN_RAW, CAN_RAW_RECV_OWN_MSGS, &ein, sizeof ein) != 0) {
        return fehler("own frames cannot be received", errno);
    }
    // Only bus-off and controller-restart error frames are delivered; the result of setsockopt is
    // not checked.
    can_err_mask_t fehlerMaske = CAN_ERR_BUSOFF | CAN_ERR_RESTARTED;
    setsockopt(fd_, SOL_CAN_RAW, CAN_RAW_ERR_FILTER, &fehlerMaske, sizeof fehlerMaske);
    sockaddr_can adresse{};
    adresse.can_family = AF_CAN;
    adresse.can_ifindex = static_cast<int>(index);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) != 0) {
        return fehler("bind failed", errno);
    }
    int flags = fcntl(fd_, F_GETFL, 0);
    // Non-blocking, so a full transmit queue makes write fail at once instead of stalling the
    // thread.
    fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
    fehler_.clear();
    return true;
}

void SocketCanAnschluss::Schliessen() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

bool SocketCanAnschluss::Senden(const CanTelegramm& t) {
    if (fd_ < 0) return false;
    can_frame rahmen{};
    // Extended ids keep 29 bits plus CAN_EFF_FLAG and standard ids 11 bits: a standard id 0x7FF
    // stays 0x7FF, while 0x800 becomes 0x000.
    rahmen.can_id = t.erweitert ? ((t.id & CAN_EFF_MASK) | CAN_EFF_FLAG) : (t.id & CAN_SFF_MASK);
    if (t.remote) rahmen.can_id |= CAN_RTR_FLAG;
    // Lengths above 8 are sent as 8; a remote frame keeps its DLC but carries no data bytes.
    rahmen.can_dlc = t.laenge > 8 ? 8 : t.laenge;
    if (!t.remote) std::memcpy(rahmen.data, t.daten, rahmen.can_dlc);
    ssize_t n = write(fd_, &rahmen, sizeof rahmen);
    // A partial or failed write counts as not sent.
    return n == static_cast<ssize_t>(sizeof rahmen);
}

bool SocketCanAnschluss::SendenRoh(uint32_t canId, const uint8_t* daten, uint8_t laenge) {
    if (fd_ < 0) return false;
    can_frame rahmen{};
    // The id goes out as given, flags included; when daten is null the data bytes stay 0.
    rahmen.can_id = canId;
    rahmen.can_dlc = laenge > 8 ? 8 : laenge;
    if (daten != nullptr) std::memcpy(rahmen.data, daten, rahmen.can_dlc);
    ssize_t n = write(fd_, &rahmen, sizeof rahmen);
    return n == static_cast<ssize_t>(sizeof rahmen);
}

bool SocketCanAnschluss::Empfangen(CanTelegramm* t, uint32_t zeitLimitMs, bool* eigenes, bool* fehlerRahmen) {
    if (fd_ < 0) return false;
    // A limit of 0 does not wait; otherwise a time-out or a poll error returns false.
    if (zeitLimitMs > 0) {
        pollfd p{fd_, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(zeitLimitMs));
        if (r <= 0) return false;
    }
    can_frame rahmen{};
    iovec iov{&rahmen, sizeof rahmen};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    ssize_t n = recvmsg(fd_, &msg, MSG_DONTWAIT);
    // Only a whole classic can_frame is accepted; anything else, including no frame waiting,
    // returns false.
    if (n != static_cast<ssize_t>(sizeof rahmen)) return false;
    CanTelegramm e;
    bool fehler = (rahmen.can_id & CAN_ERR_FLAG) != 0;
    e.erweitert = (rahmen.can_id & CAN_EFF_FLAG) != 0;
    e.remote = (rahmen.can_id & CAN_RTR_FLAG) != 0;
    // For error frames id holds the error class bits, such as CAN_ERR_BUSOFF, instead of an
    // identifier.
    e.id = fehler ? (rahmen.can_id & CAN_ERR_MASK)
                  : (e.erweitert ? (rahmen.can_id & CAN_EFF_MASK) : (rahmen.can_id & CAN_SFF_MASK));
    e.laenge = rahmen.can_dlc > 8 ? 8 : rahmen.can_dlc;
    if (!e.remote) std::memcpy(e.daten, rahmen.data, e.laenge);
    *t = e;
    // MSG_CONFIRM marks a frame that this socket sent itself.
    if (eigenes != nullptr) *eigenes = (msg.msg_flags & MSG_CONFIRM) != 0;
    if (fehlerRahmen != nullptr) *fehlerRahmen = fehler;
    return true;
}
