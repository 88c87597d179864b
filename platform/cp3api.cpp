// The panel platform library on Linux.
//
// The battery-backed RAM: a live copy in shared memory, copied to
// "<data>/battery.ram" by a copying thread (see cp3api.h).
#include "platform/cp3api.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <time.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <filesystem>

#include "platform/display.h"
#include "platform/files.h"
#include "platform/mutex.h"
#include "platform/platform.h"
#include "platform/thread_start.h"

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

// Tests: every write of the disk copy fails with this errno (0: none).
std::atomic<int> schreibFehler{0};
// Told of a failing copy (its errno) and of the copy that lands after it (0).
std::atomic<Cp3KopierMelder> kopierMelder{nullptr};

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

// What identifies one disk copy: a copy written by this controller is a new
// file each time (atomic write), so inode, size and modification time tell it
// from any other file put in its place. All zero: there was no disk copy.
struct tKennung {
    uint64_t inode = 0;
    uint64_t groesse = 0;
    int64_t sekunden = 0;
    int64_t nanosekunden = 0;
    bool operator==(const tKennung&) const = default;
};

// The record next to the live copy: the disk copies the live copy is at least
// as new as. Two, since the record names the next copy before its rename.
struct tStand {
    char kennzeichen[8];
    tKennung vorige;
    tKennung neue;
};
constexpr char STAND_KENNZEICHEN[8] = {'T', 'V', 'X', 'S', 'T', 'A', 'N', 'D'};

// The mapped area. Kept on the heap and never destroyed: the copying thread
// may still run while the process exits.
struct Abbildung {
    std::mutex mutex;  // guards the fields below; held across map, copy, unmap
    uint8_t* basis = nullptr;
    size_t laenge = 0;     // mapped bytes of the file
    size_t reserviert = 0; // address space kept free behind the start
    int fd = -1;
    // The live copy lies in shared memory (false: the disk file is mapped
    // itself, where no shared memory can be had).
    bool imSpeicher = false;
    std::string livePfad;
    std::string standPfad;
    std::string diskPfad;
    std::string ordner;
    tKennung letzteKennung;        // the disk copy last written (or found)
    std::vector<uint8_t> kopie;    // the area as it was copied last
    std::vector<uint8_t> geschrieben;  // the area as it was written to the disk last
    bool gemeldet = false;         // a failing write was reported
    // The disk copy holds the area as the copying thread saw it last: the
    // last copy landed (or nothing had changed since the last that did).
    bool gesichert = false;
    // The area is in use (mapped and its first copy landed): a failing copy
    // is told to the registered listener from here on.
    bool inBetrieb = false;

    // The end's copy has been made: no further copy until the area is mapped
    // again.
    bool beendet = false;

    // The copying thread: created with the first mapping, at start-up. A
    // request from a pass of the control cycle wakes it after the pass.
    Wecker anforderung;
    bool threadLaeuft = false;
    // The same, for the end, which does not take the lock to look.
    std::atomic<bool> kopierThreadDa{false};
    // The end's copy: the end counts a request and wakes the copying thread,
    // which makes the copy in place of its next one and counts it as done.
    std::atomic<uint32_t> endeAuftrag{0};
    std::atomic<uint32_t> endeErledigt{0};
    Wecker endeFertig;
    // The live copy lies in shared memory (imSpeicher, for the end's message).
    std::atomic<bool> liveKopie{false};
};

Abbildung& A();

// A fork (tests start controllers as child processes) never copies the lock
// while the copying thread holds it; the child has no copying thread and
// starts its own with its first mapping.
void VorFork() { A().mutex.lock(); }
void NachForkEltern() { A().mutex.unlock(); }
void NachForkKind() {
    // The parent's copying thread, counted as waiting, is not in the child.
    std::destroy_at(&A().anforderung);
    std::construct_at(&A().anforderung);
    std::destroy_at(&A().endeFertig);
    std::construct_at(&A().endeFertig);
    A().threadLaeuft = false;
    A().kopierThreadDa.store(false);
    A().mutex.unlock();
}

Abbildung& A() {
    static Abbildung* a = [] {
        auto* n = new Abbildung;
        pthread_atfork(VorFork, NachForkEltern, NachForkKind);
        return n;
    }();
    return *a;
}

// The process-wide "interrupts off" lock; the CAN chip model takes it too.
PrioMutexRekursiv& InterruptSperre() {
    static PrioMutexRekursiv* m = new PrioMutexRekursiv;
    return *m;
}

tKennung KennungVon(const struct stat& st) {
    tKennung k;
    k.inode = static_cast<uint64_t>(st.st_ino);
    k.groesse = static_cast<uint64_t>(st.st_size);
    k.sekunden = st.st_mtim.tv_sec;
    k.nanosekunden = st.st_mtim.tv_nsec;
    return k;
}

// The disk copy's identity; all zero when there is none.
tKennung DiskKennung(const std::string& pfad) {
    struct stat st {};
    if (stat(pfad.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return tKennung{};
    return KennungVon(st);
}

bool AllesSchreibenFd(int fd, const uint8_t* daten, size_t laenge) {
    while (laenge > 0) {
        ssize_t n = write(fd, daten, laenge);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        daten += n;
        laenge -= static_cast<size_t>(n);
    }
    return true;
}

bool AllesLesenFd(int fd, uint8_t* daten, size_t laenge) {
    size_t gelesen = 0;
    while (gelesen < laenge) {
        ssize_t n = pread(fd, daten + gelesen, laenge - gelesen, static_cast<off_t>(gelesen));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        gelesen += static_cast<size_t>(n);
    }
    return true;
}

bool StandLesen(const std::string& pfad, tStand& stand) {
    int fd = open(pfad.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = AllesLesenFd(fd, reinterpret_cast<uint8_t*>(&stand), sizeof stand) &&
                    std::memcmp(stand.kennzeichen, STAND_KENNZEICHEN, sizeof STAND_KENNZEICHEN) == 0;
    close(fd);
    return ok;
}

// One write of the small record; a killed process leaves it whole or unchanged.
bool StandSchreiben(const std::string& pfad, const tKennung& vorige, const tKennung& neue) {
    tStand stand{};
    std::memcpy(stand.kennzeichen, STAND_KENNZEICHEN, sizeof STAND_KENNZEICHEN);
    stand.vorige = vorige;
    stand.neue = neue;
    int fd = open(pfad.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ssize_t n;
    do {
        n = pwrite(fd, &stand, sizeof stand, 0);
    } while (n < 0 && errno == EINTR);
    close(fd);
    return n == static_cast<ssize_t>(sizeof stand);
}

// Writes `daten` as the disk copy: temporary file, write, fsync, then the
// record of the live copy names the new file, then rename and fsync of the
// folder. A kill at any point leaves a disk copy the record names (the old or
// the new one), so the start takes the live copy. `a.mutex` is held.
// False, with errno set, when the copy has not landed (written, synced,
// renamed and the rename synced).
bool DiskKopieSchreiben(Abbildung& a, const uint8_t* daten, size_t laenge) {
    if (const int fehler = schreibFehler.load(); fehler != 0) {
        errno = fehler;
        return false;
    }
    std::string vorlage = a.diskPfad + ".tmpXXXXXX";
    int fd = mkostemp(vorlage.data(), O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fchmod(fd, 0644) == 0 && AllesSchreibenFd(fd, daten, laenge) && fsync(fd) == 0 && fstat(fd, &st) == 0;
    if (close(fd) != 0) ok = false;
    const tKennung neu = ok ? KennungVon(st) : tKennung{};
    if (ok && a.imSpeicher) ok = StandSchreiben(a.standPfad, a.letzteKennung, neu);
    if (ok && rename(vorlage.c_str(), a.diskPfad.c_str()) != 0) ok = false;
    if (!ok) {
        const int fehler = errno;
        unlink(vorlage.c_str());
        errno = fehler;
        return false;
    }
    // The record names the new file from here on, whatever the folder sync says.
    a.letzteKennung = neu;
    int ordnerFd = open(a.ordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (ordnerFd < 0) return false;
    const int r = fsync(ordnerFd);
    const int fehler = errno;
    close(ordnerFd);
    errno = fehler;
    return r == 0 || fehler == EINVAL;  // EINVAL: the file system cannot sync folders
}

// Tells the registered listener of a change between failing and landing
// copies. `a.mutex` is held.
void KopieMelden(const Abbildung& a, int fehler) {
    if (!a.inBetrieb) return;
    if (Cp3KopierMelder melder = kopierMelder.load()) melder(fehler);
}

// Copies the live area to the disk when it changed since the last write, when
// the last copy failed, or when `immer`. `a.mutex` is held. Returns the line
// for stderr when a copy fails after the last one landed (else empty): the
// caller writes it once it has let go of the lock, since a terminal whose
// output is stopped would hold the writer.
std::string Sichern(Abbildung& a, bool immer) {
    if (a.basis == nullptr) return {};
    char zeile[PATH_MAX + 100];
    if (!a.imSpeicher) {
        if (msync(a.basis, a.laenge, MS_SYNC) != 0) {
            const int fehler = errno;
            std::string ausgabe;
            if (!a.gemeldet) {
                std::snprintf(zeile, sizeof zeile, "TORVEX: battery.ram cannot be synced: %s\n", std::strerror(fehler));
                ausgabe = zeile;
                KopieMelden(a, fehler);
            }
            a.gemeldet = true;
            a.gesichert = false;
            return ausgabe;
        }
        if (a.gemeldet) KopieMelden(a, 0);
        a.gemeldet = false;
        a.gesichert = true;
        return {};
    }
    // The whole live file: a share smaller than the file maps less but keeps
    // what lies behind it.
    struct stat st {};
    if (fstat(a.fd, &st) != 0) {
        a.gesichert = false;
        return {};
    }
    const size_t groesse = static_cast<size_t>(st.st_size);
    a.kopie.resize(groesse);
    std::memcpy(a.kopie.data(), a.basis, a.laenge < groesse ? a.laenge : groesse);
    if (groesse > a.laenge && !AllesLesenFd(a.fd, a.kopie.data(), groesse)) {
        a.gesichert = false;
        return {};
    }
    if (!immer && a.gesichert && a.kopie == a.geschrieben) return {};
    if (DiskKopieSchreiben(a, a.kopie.data(), groesse)) {
        a.geschrieben.swap(a.kopie);
        a.gesichert = true;
        if (a.gemeldet) KopieMelden(a, 0);
        a.gemeldet = false;
        return {};
    }
    // Tried again every second until a copy lands; reported once.
    const int fehler = errno != 0 ? errno : EIO;
    a.gesichert = false;
    std::string ausgabe;
    if (!a.gemeldet) {
        std::snprintf(zeile, sizeof zeile, "TORVEX: %s cannot be written: %s\n", a.diskPfad.c_str(),
                      std::strerror(fehler));
        ausgabe = zeile;
        KopieMelden(a, fehler);
    }
    a.gemeldet = true;
    return ausgabe;
}

void Ausgeben(const std::string& zeile) {
    if (!zeile.empty()) std::fputs(zeile.c_str(), stderr);
}

// The end's copy: the area to the disk and, once the disk copy holds it
// (written, synced and renamed), the live copy removed; when the copy fails
// the live copy stays and the next start takes it. No further copy follows
// until the area is mapped again. `a.mutex` is held.
std::string EndeKopieren(Abbildung& a) {
    if (a.basis == nullptr) return {};
    std::string zeile = Sichern(a, false);
    // Only a disk copy that holds the area as it is now replaces the live
    // copy; otherwise the live copy stays and the next start takes it.
    if (a.imSpeicher && a.gesichert) {
        unlink(a.livePfad.c_str());
        unlink(a.standPfad.c_str());
    }
    a.beendet = true;
    return zeile;
}

// The copying thread: background work at normal priority. It copies the live
// area once per second (sooner when asked), and only when it changed. The
// end's copy is made here too, so that the ending thread waits for it only
// as long as it chooses (a stalled disk holds this thread, not the end), and
// the end never has to win the lock from this thread: asked for, it is the
// next copy this thread makes.
// The copying thread's stack: a few frames of file calls (deepest use about
// 17 KiB).
constexpr size_t KOPIER_STAPEL = 128 * 1024;

void* KopierThread(void*) {
    Abbildung& a = A();
    // From the count of no request: one made before the thread came is served first.
    uint32_t stand = 0;
    ZeitzoneAuffrischen();
    for (;;) {
        a.anforderung.Warten(stand, 1000);
        // Requests that came meanwhile are served by this copy; one that
        // comes while it runs brings the next at once.
        stand = a.anforderung.Stand();
        // The local time's offset from UTC for the cycle's time stamps is
        // refreshed here, outside the cycle.
        ZeitzoneAuffrischen();
        // The end's request is looked at before the lock is taken again.
        const uint32_t ende = a.endeAuftrag.load();
        const bool endeKopie = ende != a.endeErledigt.load();
        std::string zeile;
        {
            std::lock_guard<std::mutex> lock(a.mutex);
            if (endeKopie) {
                zeile = EndeKopieren(a);
            } else if (!a.beendet) {
                zeile = Sichern(a, false);
            }
        }
        if (endeKopie) {
            a.endeErledigt.store(ende);
            a.endeFertig.Wecken();
        }
        Ausgeben(zeile);
    }
    return nullptr;
}

void KopierThreadStarten(Abbildung& a) {
    if (a.threadLaeuft) return;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Not the creator's priority: the copy to the disk is background work.
    pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
    pthread_attr_setschedpolicy(&attr, SCHED_OTHER);
    sched_param sp{};
    sp.sched_priority = 0;
    pthread_attr_setschedparam(&attr, &sp);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t t;
    if (PlattformThreadErzeugen(&t, &attr, KOPIER_STAPEL, KopierThread, nullptr, "tvx-batterie") == 0) {
        a.threadLaeuft = true;
        a.kopierThreadDa.store(true);
    } else {
        std::fputs("TORVEX: the copying thread of battery.ram cannot be created\n", stderr);
    }
    pthread_attr_destroy(&attr);
}

// Name of the live copy in shared memory, after the data folder.
std::string LiveName(const std::string& ordner) {
    char echt[PATH_MAX];
    const std::string name = realpath(ordner.c_str(), echt) != nullptr ? std::string(echt) : ordner;
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : name) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char text[64];
    std::snprintf(text, sizeof text, "torvex-%016llx", static_cast<unsigned long long>(h));
    return text;
}

const char* SpeicherOrdner() {
    const char* wert = std::getenv("TVX_SHM");
    return wert != nullptr && *wert != '\0' ? wert : "/dev/shm";
}

// Makes sure the live copy exists and is at least `anteil` bytes long; returns
// its descriptor. Takes the newer copy: the live one when the disk copy is one
// it wrote itself (or the record's), else the disk copy.
int LiveKopieOeffnen(Abbildung& a, uint32_t anteil) {
    const tKennung disk = DiskKennung(a.diskPfad);
    tStand stand{};
    int fd = open(a.livePfad.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        const bool gueltig = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && StandLesen(a.standPfad, stand) &&
                             (disk == stand.vorige || disk == stand.neue);
        if (gueltig) {
            a.letzteKennung = disk;
            char text[200];
            std::snprintf(text, sizeof text, "battery.ram: the live copy in %s is taken\n", a.livePfad.c_str());
            DebugAusgabe(text);
            return fd;
        }
        close(fd);
    }
    // The disk copy (or a zero-filled area): the record names it before the
    // live copy appears, under a name of its own until it is complete.
    a.letzteKennung = disk;
    if (!StandSchreiben(a.standPfad, disk, disk)) return -1;
    const std::string neu = a.livePfad + ".neu";
    fd = open(neu.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    bool ok = true;
    int diskFd = open(a.diskPfad.c_str(), O_RDONLY | O_CLOEXEC);
    if (diskFd >= 0) {
        std::vector<uint8_t> puffer(disk.groesse);
        ok = AllesLesenFd(diskFd, puffer.data(), puffer.size()) && AllesSchreibenFd(fd, puffer.data(), puffer.size());
        close(diskFd);
    }
    if (ok && rename(neu.c_str(), a.livePfad.c_str()) != 0) ok = false;
    if (!ok) {
        close(fd);
        unlink(neu.c_str());
        return -1;
    }
    (void)anteil;
    DebugAusgabe("battery.ram: the disk copy is taken\n");
    return fd;
}

// Maps `anteil` bytes of the area over the reserved space, locks them in memory
// and touches every page for writing, so no later access faults. `a.mutex` is held.
bool BereichAbbilden(Abbildung& a, uint8_t* wo, size_t anteil) {
    void* p = mmap(wo, anteil, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, a.fd, 0);
    if (p != wo) return false;
    if (a.imSpeicher) {
        if (mlock(wo, anteil) != 0) {
            DebugAusgabe("battery.ram: the live copy cannot be locked in memory\n");
        }
        const long seite = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
        for (size_t i = 0; i < anteil; i += static_cast<size_t>(seite)) {
            volatile uint8_t* b = wo + i;
            *b = *b;
        }
    }
    return true;
}

std::atomic<int> belegungsFehler{0};

// Allocates the blocks of the first `laenge` bytes of the file; 0 or an errno.
int BloeckeBelegen(int fd, uint32_t laenge) {
    if (const int fehler = belegungsFehler.load(); fehler != 0) return fehler;
    int r;
    do {
        r = posix_fallocate(fd, 0, static_cast<off_t>(laenge));
    } while (r == EINTR);
    return r;
}

// Opens the live copy (or the disk file itself) and maps it; `a.mutex` is held.
uint8_t* Abbilden(Abbildung& a, uint32_t anteil) {
    if (anteil == 0) return nullptr;
    a.diskPfad = LinuxPfad("battery.ram");
    a.ordner = Datenordner();
    LinuxOrdnerAnlegen(a.ordner);
    struct stat ordnerSt {};
    if (stat(a.ordner.c_str(), &ordnerSt) != 0 || !S_ISDIR(ordnerSt.st_mode)) {
        std::fprintf(stderr, "TORVEX: %s cannot be opened: no folder\n", a.diskPfad.c_str());
        return nullptr;
    }
    const std::string live = std::string(SpeicherOrdner()) + "/" + LiveName(a.ordner);
    a.livePfad = live + ".ram";
    a.standPfad = live + ".stand";
    int fd = LiveKopieOeffnen(a, anteil);
    a.imSpeicher = fd >= 0;
    if (fd < 0) {
        DebugAusgabe("battery.ram: no live copy in shared memory, the file is mapped itself\n");
        fd = open(a.diskPfad.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::fprintf(stderr, "TORVEX: %s cannot be opened: %s\n", a.diskPfad.c_str(), std::strerror(errno));
            return nullptr;
        }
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
            std::fprintf(stderr, "TORVEX: %s cannot be enlarged: %s\n", a.diskPfad.c_str(), std::strerror(errno));
            close(fd);
            return nullptr;
        }
    }
    // Every block is allocated before the file is mapped: a full file system
    // refuses the start here, with the file and the reason, instead of killing
    // the first access to the mapping with SIGBUS.
    if (const int fehler = BloeckeBelegen(fd, anteil); fehler != 0) {
        std::fprintf(stderr, "TORVEX: %s: no room for %u bytes: %s\n",
                     (a.imSpeicher ? a.livePfad : a.diskPfad).c_str(), anteil, std::strerror(fehler));
        close(fd);
        return nullptr;
    }
    const size_t reservierung = anteil > RESERVIERUNG ? anteil : RESERVIERUNG;
    void* raum = mmap(nullptr, reservierung, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    a.fd = fd;
    if (raum == MAP_FAILED || !BereichAbbilden(a, static_cast<uint8_t*>(raum), anteil)) {
        std::fprintf(stderr, "TORVEX: %s cannot be mapped: %s\n", a.diskPfad.c_str(), std::strerror(errno));
        if (raum != MAP_FAILED) munmap(raum, reservierung);
        close(fd);
        a.fd = -1;
        return nullptr;
    }
    a.basis = static_cast<uint8_t*>(raum);
    a.laenge = anteil;
    a.reserviert = reservierung;
    a.geschrieben.clear();
    a.gesichert = false;
    a.gemeldet = false;
    a.beendet = false;
    // The disk copy holds the area as it is now (grown, or taken from the
    // live copy) before the controller runs.
    if (a.imSpeicher) {
        Ausgeben(Sichern(a, false));
        if (!a.gesichert) {
            // Where the disk copy cannot be written the area cannot survive
            // a power loss: no area, as when the file cannot be opened.
            munmap(a.basis, a.reserviert);
            close(a.fd);
            a.basis = nullptr;
            a.laenge = 0;
            a.reserviert = 0;
            a.fd = -1;
            a.imSpeicher = false;
            return nullptr;
        }
    }
    a.inBetrieb = true;
    a.liveKopie.store(a.imSpeicher);
    KopierThreadStarten(a);
    return a.basis;
}

// Unmaps the area and removes the live copy when the disk copy holds it.
// `a.mutex` is held.
void Freigeben(Abbildung& a) {
    munmap(a.basis, a.reserviert);
    close(a.fd);
    // Written back and released: the disk copy is the only one. A failed
    // write keeps the live copy for the next start, unless the folder is gone.
    if (a.imSpeicher && (a.gesichert || !std::filesystem::is_directory(a.ordner))) {
        unlink(a.livePfad.c_str());
        unlink(a.standPfad.c_str());
    }
    a.basis = nullptr;
    a.laenge = 0;
    a.reserviert = 0;
    a.fd = -1;
    a.imSpeicher = false;
    a.geschrieben.clear();
    a.kopie.clear();
    a.gesichert = false;
    a.gemeldet = false;
    a.inBetrieb = false;
    a.beendet = false;
    a.liveKopie.store(false);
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
        if (BereichAbbilden(a, a.basis, anteil)) {
            a.laenge = anteil;
            if (a.imSpeicher) Ausgeben(Sichern(a, false));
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

void Cp3BelegungsFehlerSetzen(int fehler) { belegungsFehler.store(fehler); }

void Cp3SchreibFehlerSetzen(int fehler) { schreibFehler.store(fehler); }

void Cp3KopierMelderSetzen(Cp3KopierMelder melder) { kopierMelder.store(melder); }

void Cp3Synchronisieren() {
    // Only a wake-up of the copying thread: no lock, no wait, and inside a
    // pass of the control cycle no system call (the wake follows the pass).
    A().anforderung.Wecken();
}

void Cp3Sichern() {
    Abbildung& a = A();
    std::string zeile;
    {
        std::lock_guard<std::mutex> lock(a.mutex);
        zeile = Sichern(a, false);
    }
    Ausgeben(zeile);
}

bool Cp3Beenden(int grenzeMs) {
    Abbildung& a = A();
    if (!a.kopierThreadDa.load()) {
        // No copying thread (none could be created, or none was mapped):
        // the copy is made here.
        std::string zeile;
        {
            std::lock_guard<std::mutex> lock(a.mutex);
            zeile = EndeKopieren(a);
        }
        Ausgeben(zeile);
        return true;
    }
    const uint32_t auftrag = a.endeAuftrag.fetch_add(1) + 1;
    a.anforderung.Wecken();
    const int64_t ende = MonotonNs() + int64_t{grenzeMs} * 1000000;
    for (;;) {
        const uint32_t stand = a.endeFertig.Stand();
        if (a.endeErledigt.load() == auftrag) return true;
        const int64_t rest = ende - MonotonNs();
        if (rest <= 0) break;
        a.endeFertig.Warten(stand, static_cast<int32_t>(rest / 1000000 + 1));
    }
    // The copy is still under way (a stalled disk): it is left to itself. A
    // process that ends meanwhile leaves what a kill leaves, a disk copy that
    // the record of the live copy names, and the next start takes the live
    // copy.
    // Said without waiting: a terminal whose output is stopped must not hold
    // the end that the bound has just freed.
    char zeile[200];
    if (a.liveKopie.load()) {
        std::snprintf(zeile, sizeof zeile,
                      "TORVEX: battery.ram: the last copy has not landed within %d s; the live copy stays, and the "
                      "next start takes it\n",
                      (grenzeMs + 999) / 1000);
    } else {
        std::snprintf(zeile, sizeof zeile, "TORVEX: battery.ram: the last sync has not ended within %d s\n",
                      (grenzeMs + 999) / 1000);
    }
    FehlerzeileOhneWarten(zeile);
    return false;
}

void Cp3Freigeben() {
    Abbildung& a = A();
    std::string zeile;
    {
        std::lock_guard<std::mutex> lock(a.mutex);
        if (a.basis == nullptr) return;
        zeile = Sichern(a, false);
        Freigeben(a);
    }
    Ausgeben(zeile);
}
