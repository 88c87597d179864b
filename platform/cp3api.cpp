// The panel platform library on Linux.
//
// The battery-backed RAM is the file "<data>/battery.ram", mapped MAP_SHARED
// once per process: whatever the controller writes lies in the page cache at
// once, so a killed process loses nothing, and a sync thread writes the pages
// to the disk when the control cycle asks for it once per second (the cycle
// itself never waits for the disk).
#include "platform/cp3api.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/files.h"

namespace {

constexpr uint32_t STANDARD_PLC_ANTEIL = 262144;
constexpr uint32_t STANDARD_VISU_ANTEIL = 131072;
// Address space reserved for the area, so a share that grows while the area
// is mapped can be mapped on at the same start address.
constexpr size_t RESERVIERUNG = 64u << 20;

// Shares set by Cp3AnteileSetzen; until then the environment decides.
std::atomic<bool> anteileGesetzt{false};
std::atomic<uint32_t> gesetzterPlcAnteil{0};
std::atomic<uint32_t> gesetzterVisuAnteil{0};

std::atomic<bool> batterieLeer{false};

// A share from the environment: a decimal (or 0x hexadecimal) byte count that
// fits 32 bits; anything else gives the default.
uint32_t AnteilAusUmgebung(const char* name, uint32_t standard) {
    const char* wert = std::getenv(name);
    if (wert == nullptr || *wert == '\0') return standard;
    errno = 0;
    char* ende = nullptr;
    unsigned long long zahl = std::strtoull(wert, &ende, 0);
    if (errno != 0 || ende == wert || *ende != '\0' || zahl > 0xFFFFFFFFull || wert[0] == '-') {
        return standard;
    }
    return static_cast<uint32_t>(zahl);
}

uint32_t PlcAnteil() {
    if (anteileGesetzt.load()) return gesetzterPlcAnteil.load();
    return AnteilAusUmgebung("TVX_RAM_PLC", STANDARD_PLC_ANTEIL);
}

uint32_t VisuAnteil() {
    if (anteileGesetzt.load()) return gesetzterVisuAnteil.load();
    return AnteilAusUmgebung("TVX_RAM_VISU", STANDARD_VISU_ANTEIL);
}

// The mapped area. Kept on the heap and never destroyed: the sync thread may
// still run while the process exits.
struct Abbildung {
    std::mutex mutex;  // guards the fields below; held across mmap/msync/munmap
    uint8_t* basis = nullptr;
    size_t laenge = 0;     // mapped bytes of the file
    size_t reserviert = 0; // address space kept free behind the start
    int fd = -1;

    // Sync requests of the control cycle; this mutex is only ever held for a
    // flag, so the cycle never waits for the disk.
    std::mutex anforderungMutex;
    std::condition_variable anforderungCv;
    bool anforderung = false;
    std::once_flag threadGestartet;
};

Abbildung& A() {
    static Abbildung* a = new Abbildung;
    return *a;
}

// The process-wide "interrupts off" lock; the CAN chip model takes it too.
std::recursive_mutex& InterruptSperre() {
    static std::recursive_mutex* m = new std::recursive_mutex;
    return *m;
}

void SyncThread() {
    Abbildung& a = A();
    bool gemeldet = false;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(a.anforderungMutex);
            a.anforderungCv.wait(lock, [&a] { return a.anforderung; });
            a.anforderung = false;
        }
        std::lock_guard<std::mutex> lock(a.mutex);
        if (a.basis == nullptr) continue;
        if (msync(a.basis, a.laenge, MS_SYNC) != 0) {
            // Once per failing period, not once per second.
            if (!gemeldet) std::fprintf(stderr, "TORVEX: battery.ram cannot be synced: %s\n", std::strerror(errno));
            gemeldet = true;
        } else {
            gemeldet = false;
        }
    }
}

// Opens (creating it zero-filled) and maps the file; `a.mutex` is held.
uint8_t* Abbilden(Abbildung& a, uint32_t anteil) {
    if (anteil == 0) return nullptr;
    const std::string pfad = LinuxPfad("battery.ram");
    LinuxOrdnerAnlegen(Datenordner());
    int fd = open(pfad.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "TORVEX: %s cannot be opened: %s\n", pfad.c_str(), std::strerror(errno));
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        close(fd);
        return nullptr;
    }
    // Grown to the share (new bytes read as 0), never shrunk: a smaller share
    // in a later run keeps what lies behind it.
    if (static_cast<uint64_t>(st.st_size) < anteil) {
        int r;
        do {
            r = ftruncate(fd, static_cast<off_t>(anteil));
        } while (r != 0 && errno == EINTR);
        if (r != 0) {
            std::fprintf(stderr, "TORVEX: %s cannot be enlarged: %s\n", pfad.c_str(), std::strerror(errno));
            close(fd);
            return nullptr;
        }
    }
    const size_t reservierung = anteil > RESERVIERUNG ? anteil : RESERVIERUNG;
    void* raum = mmap(nullptr, reservierung, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    void* p = raum == MAP_FAILED
                  ? MAP_FAILED
                  : mmap(raum, anteil, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0);
    if (p == MAP_FAILED) {
        std::fprintf(stderr, "TORVEX: %s cannot be mapped: %s\n", pfad.c_str(), std::strerror(errno));
        if (raum != MAP_FAILED) munmap(raum, reservierung);
        close(fd);
        return nullptr;
    }
    a.basis = static_cast<uint8_t*>(p);
    a.laenge = anteil;
    a.reserviert = reservierung;
    a.fd = fd;
    return a.basis;
}

}  // namespace

uint32_t CP3GetRemMemorySize() {
    uint64_t summe = static_cast<uint64_t>(PlcAnteil()) + VisuAnteil();
    return summe > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(summe);
}

void CP3GetRamSelection(REM_RAM_SEL* auswahl) {
    if (auswahl == nullptr) return;
    std::memset(auswahl, 0, sizeof *auswahl);
    auswahl->lWort[2] = PlcAnteil();
    auswahl->lWort[4] = VisuAnteil();
}

uint8_t* CP3GetPLCDataPointer(uint32_t* /*reserviert*/) {
    Abbildung& a = A();
    std::lock_guard<std::mutex> lock(a.mutex);
    const uint32_t anteil = PlcAnteil();
    if (a.basis == nullptr) return Abbilden(a, anteil);
    if (anteil <= a.laenge) return a.basis;
    // The share grew while mapped: grow the file and map it again over the
    // reserved space at the same address, since callers keep pointers into it.
    struct stat st {};
    if (anteil <= a.reserviert && fstat(a.fd, &st) == 0 &&
        (static_cast<uint64_t>(st.st_size) >= anteil || ftruncate(a.fd, static_cast<off_t>(anteil)) == 0)) {
        void* p = mmap(a.basis, anteil, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, a.fd, 0);
        if (p == a.basis) {
            a.laenge = anteil;
            return a.basis;
        }
    }
    std::fprintf(stderr, "TORVEX: battery.ram cannot grow to %u bytes at its address\n", anteil);
    return nullptr;
}

int CP3BattLow() { return batterieLeer.load() ? 1 : 0; }

void CP3DisableInts() { InterruptSperre().lock(); }

void CP3EnableInts() { InterruptSperre().unlock(); }

void Cp3AnteileSetzen(uint32_t plcAnteil, uint32_t visuAnteil) {
    gesetzterPlcAnteil.store(plcAnteil);
    gesetzterVisuAnteil.store(visuAnteil);
    anteileGesetzt.store(true);
}

void Cp3AnteileZuruecksetzen() { anteileGesetzt.store(false); }

void Cp3BatterieLeerSetzen(bool leer) { batterieLeer.store(leer); }

void Cp3Synchronisieren() {
    Abbildung& a = A();
    std::call_once(a.threadGestartet, [] { std::thread(SyncThread).detach(); });
    {
        std::lock_guard<std::mutex> lock(a.anforderungMutex);
        a.anforderung = true;
    }
    a.anforderungCv.notify_one();
}

void Cp3Freigeben() {
    Abbildung& a = A();
    std::lock_guard<std::mutex> lock(a.mutex);
    if (a.basis == nullptr) return;
    if (msync(a.basis, a.laenge, MS_SYNC) != 0) {
        std::fprintf(stderr, "TORVEX: battery.ram cannot be synced: %s\n", std::strerror(errno));
    }
    munmap(a.basis, a.reserviert);
    close(a.fd);
    a.basis = nullptr;
    a.laenge = 0;
    a.reserviert = 0;
    a.fd = -1;
}
