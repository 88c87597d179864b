// Serial ports through termios (see serial.h).
#include "platform/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The errno of the last failing call, per thread, so one port's thread cannot overwrite another's
// error before it is read.
thread_local int32_t letzterFehler = 0;
// Used whenever no backend is set, including after SeriellBackendSetzen(nullptr).
tTermiosBackend termiosBackend;
std::atomic<tSeriellBackend*> aktivesBackend{nullptr};

// DTR state as last set, per file descriptor (a pseudo-terminal has no DTR line).
constexpr int MAX_FD = 1024;
// Indexed by file descriptor; Oeffnen refuses descriptors at or above MAX_FD, so every handle it
// returns has a slot, and an unset slot reads as 0, SER_DTR_AUS.
std::atomic<uint8_t> dtrStand[MAX_FD];

void Fehler(int e) { letzterFehler = e; }

// Only the listed rates are mapped; any other value, for example 38400 or 0, becomes 9600.
speed_t Geschwindigkeit(uint32_t baud) {
    switch (baud) {
        case 110: return B110;
        case 300: return B300;
        case 1200: return B1200;
        case 2400: return B2400;
        case 4800: return B4800;
        case 19200: return B19200;
        default: return B9600;
    }
}

// The reverse of Geschwindigkeit for reading back; a speed outside the list gives 0.
uint32_t BaudAusGeschwindigkeit(speed_t s) {
    switch (s) {
        case B110: return 110;
        case B300: return 300;
        case B1200: return 1200;
        case B2400: return 2400;
        case B4800: return 4800;
        case B9600: return 9600;
        case B19200: return 19200;
        default: return 0;
    }
}

// The port number n of "COMn:", or -1.
int PortNummer(const char* name) {
    // "COM" must be followed by at least one digit and then exactly ":" and the end of the string:
    // "COM4:" gives 4, while "COM4" and "com4:" give -1.
    if (name == nullptr || std::strncmp(name, "COM", 3) != 0) return -1;
    int n = 0;
    const char* p = name + 3;
    if (*p < '0' || *p > '9') return -1;
    while (*p >= '0' && *p <= '9' && n < 1000) n = n * 10 + (*p++ - '0');
    if (*p != ':' || p[1] != 0) return -1;
    return n;
}

}  // namespace

void SeriellBackendSetzen(tSeriellBackend* backend) { aktivesBackend.store(backend); }

tSeriellBackend& SeriellBackend() {
    tSeriellBackend* b = aktivesBackend.load();
    return b != nullptr ? *b : termiosBackend;
}

int32_t SeriellLetzterFehler() { return letzterFehler; }

const char* SeriellGeraetAusName(const char* name) {
    const int n = PortNummer(name);
    if (n < 0) return nullptr;
    char variable[24];
    // "COM4:" becomes the variable name "TVX_COM4"; a variable set to an empty value counts as
    // unset.
    std::snprintf(variable, sizeof variable, "TVX_COM%d", n);
    const char* geraet = std::getenv(variable);
    return (geraet != nullptr && *geraet != 0) ? geraet : nullptr;
}

tSeriellHandle tTermiosBackend::Oeffnen(const char* name) {
    const char* geraet = SeriellGeraetAusName(name);
    if (geraet == nullptr) {
        Fehler(ENOENT);
        return SERIELL_UNGUELTIG;
    }
    // O_NONBLOCK keeps open from waiting for modem lines and makes later reads and writes return
    // at once; O_NOCTTY keeps the device from becoming the controlling terminal.
    const int fd = ::open(geraet, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        Fehler(errno);
        return SERIELL_UNGUELTIG;
    }
    if (fd >= MAX_FD) {
        ::close(fd);
        Fehler(EMFILE);
        return SERIELL_UNGUELTIG;
    }
    // Non-terminals are refused, since tcgetattr and the modem-line ioctls need a terminal.
    if (!::isatty(fd)) {
        ::close(fd);
        Fehler(ENOTTY);
        return SERIELL_UNGUELTIG;
    }
    return fd;
}

bool tTermiosBackend::Einstellen(tSeriellHandle h, const tSeriellEinstellung& e) {
    termios t{};
    if (h < 0 || ::tcgetattr(h, &t) != 0) {
        Fehler(h < 0 ? EBADF : errno);
        return false;
    }
    ::cfmakeraw(&t);
    // After cfmakeraw these masks also clear software and hardware flow control and input parity
    // checking and stripping, so bytes pass unchanged.
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | ISTRIP);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    // Any value other than 7 data bits gives 8; any parity other than none enables it, and only
    // SER_PARITAET_UNGERADE makes it odd.
    t.c_cflag |= CLOCAL | CREAD | (e.cDatenbits == 7 ? CS7 : CS8);
    if (e.cParitaet != SER_PARITAET_KEINE) t.c_cflag |= PARENB;
    if (e.cParitaet == SER_PARITAET_UNGERADE) t.c_cflag |= PARODD;
    if (e.cStoppbits == SER_STOPP_ZWEI) t.c_cflag |= CSTOPB;
    // With VMIN and VTIME both 0, read returns whatever has arrived, possibly nothing, without
    // waiting.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    const speed_t s = Geschwindigkeit(e.lBaud);
    if (::cfsetispeed(&t, s) != 0 || ::cfsetospeed(&t, s) != 0 || ::tcsetattr(h, TCSANOW, &t) != 0) {
        Fehler(errno);
        return false;
    }
    // DTR: a pseudo-terminal has no modem lines, so a refused ioctl is no failure.
    int bit = TIOCM_DTR;
    (void)::ioctl(h, e.cDtr == SER_DTR_AUS ? TIOCMBIC : TIOCMBIS, &bit);
    // Recorded even when the ioctl was refused, so SeriellEinstellungLesen reports the DTR state
    // that was asked for.
    if (h < MAX_FD) dtrStand[h].store(e.cDtr);
    return true;
}

bool SeriellEinstellungLesen(tSeriellHandle h, tSeriellEinstellung* e) {
    termios t{};
    if (h < 0 || h >= MAX_FD || ::tcgetattr(h, &t) != 0) return false;
    e->lBaud = BaudAusGeschwindigkeit(::cfgetospeed(&t));
    // CS5 or CS6 reads back as 0 data bits.
    e->cDatenbits = (t.c_cflag & CSIZE) == CS7 ? 7 : (t.c_cflag & CSIZE) == CS8 ? 8 : 0;
    e->cParitaet = (t.c_cflag & PARENB) == 0   ? SER_PARITAET_KEINE
                   : (t.c_cflag & PARODD) != 0 ? SER_PARITAET_UNGERADE
                                               : SER_PARITAET_GERADE;
    e->cStoppbits = (t.c_cflag & CSTOPB) != 0 ? SER_STOPP_ZWEI : SER_STOPP_EINS;
    e->cDtr = dtrStand[h].load();
    return true;
}

uint32_t tTermiosBackend::WarteEreignis(tSeriellHandle h, int32_t timeoutMs) {
    pollfd p{};
    p.fd = h;
    p.events = POLLIN;
    const int r = ::poll(&p, 1, timeoutMs);
    // A time-out and a poll error both give no event; only the error sets the thread's last error.
    if (r <= 0) {
        if (r < 0) Fehler(errno);
        return 0;
    }
    // A closed peer (hang-up without data) is no event: the reader waits on.
    if ((p.revents & POLLIN) != 0) return SER_EV_RXCHAR;
    // After a hang-up poll returns at once each time; the short sleep keeps a caller that waits in
    // a loop from spinning.
    if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && timeoutMs > 0) ::usleep(1000);
    return 0;
}

// The termios backend has no line-error word, so it always returns 0 and reports only queue
// counts; a failing ioctl gives a count of 0.
uint32_t tTermiosBackend::FehlerHolen(tSeriellHandle h, uint32_t* rxAnzahl, uint32_t* txAnzahl) {
    int rx = 0, tx = 0;
    if (::ioctl(h, FIONREAD, &rx) != 0) rx = 0;
    if (::ioctl(h, TIOCOUTQ, &tx) != 0) tx = 0;
    if (rxAnzahl != nullptr) *rxAnzahl = rx > 0 ? static_cast<uint32_t>(rx) : 0;
    if (txAnzahl != nullptr) *txAnzahl = tx > 0 ? static_cast<uint32_t>(tx) : 0;
    return 0;
}

int32_t tTermiosBackend::Lesen(tSeriellHandle h, void* ziel, uint32_t n) {
    for (;;) {
        const ssize_t r = ::read(h, ziel, n);
        if (r >= 0) return static_cast<int32_t>(r);
        if (errno == EINTR) continue;
        // The descriptor is non-blocking, so EAGAIN just means no bytes have arrived.
        if (errno == EAGAIN) return 0;
        Fehler(errno);
        return -1;
    }
}

int32_t tTermiosBackend::Schreiben(tSeriellHandle h, const void* daten, uint32_t n) {
    const auto* p = static_cast<const uint8_t*>(daten);
    uint32_t geschrieben = 0;
    // Writes until all n bytes are taken; on EAGAIN a poll with no wait checks whether room has
    // opened, and otherwise the loop stops and returns the bytes written so far, possibly 0.
    while (geschrieben < n) {
        const ssize_t r = ::write(h, p + geschrieben, n - geschrieben);
        if (r > 0) {
            geschrieben += static_cast<uint32_t>(r);
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && errno == EAGAIN) {
            // The output queue is full: what it took is written, the rest waits.
            pollfd q{};
            q.fd = h;
            q.events = POLLOUT;
            if (::poll(&q, 1, 0) > 0 && (q.revents & POLLOUT) != 0) continue;
            break;
        }
        // A write that returns 0 for a non-zero count is reported as EIO.
        Fehler(r < 0 ? errno : EIO);
        return -1;
    }
    return static_cast<int32_t>(geschrieben);
}

uint32_t tTermiosBackend::SendeWarteschlange(tSeriellHandle h) {
    int tx = 0;
    if (::ioctl(h, TIOCOUTQ, &tx) != 0) tx = 0;
    return tx > 0 ? static_cast<uint32_t>(tx) : 0;
}

void tTermiosBackend::Schliessen(tSeriellHandle h) {
    if (h >= 0) ::close(h);
}

// ---- test backend ----------------------------------------------------------------

tSeriellHandle tSeriellTestBackend::Oeffnen(const char* name) {
    Aufruf();
    const tSeriellHandle h = tTermiosBackend::Oeffnen(name);
    const int n = PortNummer(name);
    // Stored as h + 1 so that 0 means never opened; a failed open stores 0 and HandleVon then
    // gives -1. Only port numbers 0 to 15 are tracked.
    if (n >= 0 && n < MAX / 16) letzterHandle_[n].store(h + 1);
    if (h >= 0 && h < MAX) {
        // A reused descriptor number starts without an injected event or error left from an
        // earlier port.
        maske_[h].store(0);
        fehler_[h].store(0);
    }
    return h;
}

tSeriellHandle tSeriellTestBackend::HandleVon(const char* name) const {
    const int n = PortNummer(name);
    if (n < 0 || n >= MAX / 16) return SERIELL_UNGUELTIG;
    return letzterHandle_[n].load() - 1;
}

void tSeriellTestBackend::FehlerEinspeisen(tSeriellHandle h, uint32_t maske, uint32_t fehler) {
    if (h < 0 || h >= MAX) return;
    // The error word is stored before the mask, so a thread that takes the mask in WarteEreignis
    // finds the error word ready for its FehlerHolen.
    fehler_[h].store(fehler);
    maske_[h].store(maske);
}

uint32_t tSeriellTestBackend::WarteEreignis(tSeriellHandle h, int32_t timeoutMs) {
    Aufruf();
    if (h >= 0 && h < MAX) {
        // exchange hands out an injected mask only once and without waiting; the next call goes
        // back to the real descriptor.
        const uint32_t m = maske_[h].exchange(0);
        if (m != 0) return m;
    }
    return tTermiosBackend::WarteEreignis(h, timeoutMs);
}

uint32_t tSeriellTestBackend::FehlerHolen(tSeriellHandle h, uint32_t* rxAnzahl, uint32_t* txAnzahl) {
    Aufruf();
    const uint32_t echt = tTermiosBackend::FehlerHolen(h, rxAnzahl, txAnzahl);
    if (h >= 0 && h < MAX) return echt | fehler_[h].exchange(0);
    return echt;
}

bool tSeriellTestBackend::Einstellen(tSeriellHandle h, const tSeriellEinstellung& e) {
    Aufruf();
    // Packs the request into one atomic word: baud in the upper 32 bits, then data bits, parity,
    // stop bits and DTR one byte each; 9600, 8, none, one stop bit, DTR on gives (9600 << 32) | (8
    // << 24) | 1.
    if (h >= 0 && h < MAX)
        verlangt_[h].store((uint64_t{e.lBaud} << 32) | (uint64_t{e.cDatenbits} << 24) | (uint64_t{e.cParitaet} << 16) |
                           (uint64_t{e.cStoppbits} << 8) | e.cDtr);
    return tTermiosBackend::Einstellen(h, e);
}

tSeriellEinstellung tSeriellTestBackend::Verlangt(tSeriellHandle h) const {
    tSeriellEinstellung e;
    // Handles outside 0..255 give the default settings.
    if (h < 0 || h >= MAX) return e;
    const uint64_t v = verlangt_[h].load();
    e.lBaud = static_cast<uint32_t>(v >> 32);
    e.cDatenbits = static_cast<uint8_t>(v >> 24);
    e.cParitaet = static_cast<uint8_t>(v >> 16);
    e.cStoppbits = static_cast<uint8_t>(v >> 8);
    e.cDtr = static_cast<uint8_t>(v);
    return e;
}

void tSeriellTestBackend::SchreibfehlerSetzen(bool an) { schreibfehler_.store(an); }

void tSeriellTestBackend::ThreadBeobachten() {
    // Calls are matched by the kernel thread id of the caller; from here on only calls made by
    // this thread add to the count.
    beobachteteAufrufe_.store(0);
    beobachtet_.store(static_cast<int32_t>(::gettid()));
}

uint32_t tSeriellTestBackend::AufrufeDesBeobachtetenThreads() const { return beobachteteAufrufe_.load(); }

void tSeriellTestBackend::Aufruf() {
    if (beobachtet_.load() == static_cast<int32_t>(::gettid())) beobachteteAufrufe_.fetch_add(1);
}

int32_t tSeriellTestBackend::Schreiben(tSeriellHandle h, const void* daten, uint32_t n) {
    Aufruf();
    if (schreibfehler_.load()) {
        Fehler(EIO);
        return -1;
    }
    return tTermiosBackend::Schreiben(h, daten, n);
}

int32_t tSeriellTestBackend::Lesen(tSeriellHandle h, void* ziel, uint32_t n) {
    Aufruf();
    return tTermiosBackend::Lesen(h, ziel, n);
}

uint32_t tSeriellTestBackend::SendeWarteschlange(tSeriellHandle h) {
    Aufruf();
    return tTermiosBackend::SendeWarteschlange(h);
}

void tSeriellTestBackend::Schliessen(tSeriellHandle h) {
    Aufruf();
    tTermiosBackend::Schliessen(h);
}

// ---- pseudo-terminals for tests ------------------------------------------------------

bool SeriellPtyOeffnen(char* geraet, uint32_t groesse, int32_t* gegenstelle) {
    // The descriptor from posix_openpt is returned as `gegenstelle`; the path from ptsname_r names
    // the other end, which opens like a serial device.
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    char name[128];
    // The path must fit into `groesse` with its NUL; otherwise the descriptor is closed and
    // nothing is returned.
    if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0 || ::ptsname_r(fd, name, sizeof name) != 0 ||
        std::strlen(name) + 1 > groesse) {
        ::close(fd);
        return false;
    }
    // The peer end in raw mode, so bytes pass unchanged in both directions.
    termios t{};
    // If the settings cannot be read, the end stays in its default mode and the pair is still
    // returned.
    if (::tcgetattr(fd, &t) == 0) {
        ::cfmakeraw(&t);
        (void)::tcsetattr(fd, TCSANOW, &t);
    }
    std::memcpy(geraet, name, std::strlen(name) + 1);
    *gegenstelle = fd;
    return true;
}

bool SeriellPtySchreiben(int32_t gegenstelle, const void* daten, uint32_t n) {
    const auto* p = static_cast<const uint8_t*>(daten);
    while (n > 0) {
        const ssize_t r = ::write(gegenstelle, p, n);
        if (r < 0 && errno == EINTR) continue;
        // False on any error other than EINTR and on a write of 0 bytes; bytes already written
        // stay written.
        if (r <= 0) return false;
        p += r;
        n -= static_cast<uint32_t>(r);
    }
    return true;
}

int32_t SeriellPtyLesen(int32_t gegenstelle, void* ziel, uint32_t n, int32_t timeoutMs) {
    pollfd p{};
    p.fd = gegenstelle;
    p.events = POLLIN;
    // Waits only for the first byte, then reads what is there, at most n; a time-out, a poll error
    // or a hang-up without data give 0.
    if (::poll(&p, 1, timeoutMs) <= 0 || (p.revents & POLLIN) == 0) return 0;
    const ssize_t r = ::read(gegenstelle, ziel, n);
    return r < 0 ? -1 : static_cast<int32_t>(r);
}

void SeriellPtySchliessen(int32_t gegenstelle) {
    if (gegenstelle >= 0) ::close(gegenstelle);
}
