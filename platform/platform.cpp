#include "platform/platform.h"

#include <linux/futex.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include "platform/mutex.h"
#include "platform/thread_start.h"

namespace {

// ---- simulation ---------------------------------------------------------------

std::atomic<bool> simAktiv{false};
std::atomic<pthread_t> simThread{};
std::atomic<TaktFunktion> simTakt{nullptr};
std::atomic<uint64_t> simZeitMs{0};
thread_local bool imTakt = false;

bool SimulationHier() {
    return simAktiv.load(std::memory_order_acquire) &&
           pthread_equal(simThread.load(), pthread_self());
}

// One simulated millisecond: the devices, the cycle pass, then the clock moves on.
void SimulationEinTakt() {
    if (imTakt) return;  // a wait inside the pass must not run the pass again
    imTakt = true;
    WeckenSammelnBeginnen();
    GeraeteTakt();
    TaktFunktion takt = simTakt.load();
    if (takt != nullptr) takt();
    WeckenSammelnEnde();
    imTakt = false;
    simZeitMs.fetch_add(1);
}

void EchtSchlafen(uint32_t ms) {
    timespec t{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) == -1 && errno == EINTR) {
    }
}

PrioMutex zeitMutex;
bool zeitFest = false;
SYSTEMTIME festeZeit{};

// Set between WeckenSammelnBeginnen and WeckenSammelnEnde: the calling thread
// runs a pass of the control cycle.
thread_local bool weckenSammeln = false;

// ---- the local time without the C library's time-zone lock ----------------------
// The C library converts to local time under a lock of its own that passes
// no priority on; a pass of the control cycle (its history entries' time
// stamps) must not wait for it. So the offset of the local time from UTC is
// kept here for the hour that follows its last refresh: the offset at the
// start and, where a change of the offset (daylight saving time) falls in
// that hour, the second of the change and the offset after it. A thread
// outside the cycle refreshes it about once per second (ZeitzoneAuffrischen).
// Read without a lock: a sequence count that is odd while a refresh writes;
// a reader that saw it change reads again.
constexpr int64_t ZONEN_SPANNE = 3600;
std::atomic<uint32_t> zonenFolge{0};
std::atomic<int64_t> zonenVon{0};
std::atomic<int64_t> zonenBis{0};  // zonenVon == zonenBis: nothing kept
std::atomic<int64_t> zonenWechsel{0};
std::atomic<int64_t> zonenVorher{0};
std::atomic<int64_t> zonenNachher{0};
std::mutex zonenSchreiber;  // refreshes one at a time (never taken in the cycle)

int64_t OffsetBei(int64_t utc) {
    const time_t t = static_cast<time_t>(utc);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_gmtoff;
}

// Date and time of a count of seconds since 1970-01-01 00:00 (the proleptic
// Gregorian calendar, no leap seconds), without any lock.
void KalenderZeit(int64_t sekunden, uint16_t millisekunden, SYSTEMTIME* zeit) {
    int64_t tage = sekunden / 86400;
    int64_t rest = sekunden % 86400;
    if (rest < 0) {
        rest += 86400;
        --tage;
    }
    // Days to year, month and day, with the year starting on 1 March.
    const int64_t z = tage + 719468;
    const int64_t aera = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t tagDerAera = z - aera * 146097;
    const int64_t jahrDerAera = (tagDerAera - tagDerAera / 1460 + tagDerAera / 36524 - tagDerAera / 146096) / 365;
    const int64_t tagDesJahres = tagDerAera - (365 * jahrDerAera + jahrDerAera / 4 - jahrDerAera / 100);
    const int64_t m = (5 * tagDesJahres + 2) / 153;
    const int64_t tag = tagDesJahres - (153 * m + 2) / 5 + 1;
    const int64_t monat = m < 10 ? m + 3 : m - 9;
    const int64_t jahr = jahrDerAera + aera * 400 + (monat <= 2 ? 1 : 0);
    zeit->wYear = static_cast<uint16_t>(jahr);
    zeit->wMonth = static_cast<uint16_t>(monat);
    zeit->wDayOfWeek = static_cast<uint16_t>(((tage + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
    zeit->wDay = static_cast<uint16_t>(tag);
    zeit->wHour = static_cast<uint16_t>(rest / 3600);
    zeit->wMinute = static_cast<uint16_t>(rest / 60 % 60);
    zeit->wSecond = static_cast<uint16_t>(rest % 60);
    zeit->wMilliseconds = millisekunden;
}

void ZeitAusTm(const std::tm& tm, uint16_t millisekunden, SYSTEMTIME* zeit) {
    zeit->wYear = static_cast<uint16_t>(tm.tm_year + 1900);
    zeit->wMonth = static_cast<uint16_t>(tm.tm_mon + 1);
    zeit->wDayOfWeek = static_cast<uint16_t>(tm.tm_wday);
    zeit->wDay = static_cast<uint16_t>(tm.tm_mday);
    zeit->wHour = static_cast<uint16_t>(tm.tm_hour);
    zeit->wMinute = static_cast<uint16_t>(tm.tm_min);
    zeit->wSecond = static_cast<uint16_t>(tm.tm_sec);
    zeit->wMilliseconds = millisekunden;
}

}  // namespace

void ZeitzoneAuffrischenFuer(int64_t utc) {
    std::lock_guard<std::mutex> lock(zonenSchreiber);
    const int64_t vorher = OffsetBei(utc);
    int64_t wechsel = utc + ZONEN_SPANNE;
    int64_t nachher = vorher;
    if (OffsetBei(utc + ZONEN_SPANNE) != vorher) {
        // The first second of the new offset, halving the hour.
        int64_t unten = utc;
        int64_t oben = utc + ZONEN_SPANNE;
        while (oben - unten > 1) {
            const int64_t mitte = unten + (oben - unten) / 2;
            (OffsetBei(mitte) == vorher ? unten : oben) = mitte;
        }
        wechsel = oben;
        nachher = OffsetBei(oben);
    }
    // A time zone whose clock the offset alone does not give (one that counts
    // leap seconds) is not kept: its times come from the C library.
    const time_t t = static_cast<time_t>(utc);
    std::tm tm{};
    localtime_r(&t, &tm);
    SYSTEMTIME bibliothek{};
    SYSTEMTIME eigene{};
    ZeitAusTm(tm, 0, &bibliothek);
    KalenderZeit(utc + vorher, 0, &eigene);
    const bool brauchbar = std::memcmp(&bibliothek, &eigene, sizeof eigene) == 0;

    const uint32_t folge = zonenFolge.load(std::memory_order_relaxed);
    zonenFolge.store(folge + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    zonenVon.store(utc, std::memory_order_relaxed);
    zonenBis.store(brauchbar ? utc + ZONEN_SPANNE : utc, std::memory_order_relaxed);
    zonenWechsel.store(wechsel, std::memory_order_relaxed);
    zonenVorher.store(vorher, std::memory_order_relaxed);
    zonenNachher.store(nachher, std::memory_order_relaxed);
    zonenFolge.store(folge + 2, std::memory_order_release);
}

void ZeitzoneAuffrischen() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    // About once per second; the kept hour reaches far beyond that.
    const int64_t von = zonenVon.load(std::memory_order_relaxed);
    if (zonenBis.load(std::memory_order_relaxed) != von && t.tv_sec == von) return;
    ZeitzoneAuffrischenFuer(t.tv_sec);
}

bool LokaleZeitOhneSperre(int64_t utc, uint16_t millisekunden, SYSTEMTIME* zeit) {
    for (int versuch = 0; versuch < 4; ++versuch) {
        const uint32_t folge = zonenFolge.load(std::memory_order_acquire);
        if (folge & 1u) continue;
        const int64_t von = zonenVon.load(std::memory_order_relaxed);
        const int64_t bis = zonenBis.load(std::memory_order_relaxed);
        const int64_t wechsel = zonenWechsel.load(std::memory_order_relaxed);
        const int64_t vorher = zonenVorher.load(std::memory_order_relaxed);
        const int64_t nachher = zonenNachher.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (zonenFolge.load(std::memory_order_relaxed) != folge) continue;
        if (utc < von || utc >= bis) return false;
        KalenderZeit(utc + (utc < wechsel ? vorher : nachher), millisekunden, zeit);
        return true;
    }
    return false;
}

void SimulationStarten(TaktFunktion takt) {
    simTakt.store(takt);
    simThread.store(pthread_self());
    simAktiv.store(true, std::memory_order_release);
}

void SimulationBeenden() { simAktiv.store(false, std::memory_order_release); }
bool SimulationAktiv() { return simAktiv.load(std::memory_order_acquire); }
bool SimulationImTakt() { return imTakt; }
uint64_t SimulationsZeitMs() { return simZeitMs.load(); }

void Sleep(uint32_t ms) {
    if (SimulationHier()) {
        uint32_t n = ms == 0 ? 1 : ms;
        for (uint32_t i = 0; i < n; ++i) SimulationEinTakt();
        return;
    }
    if (ms == 0) {
        sched_yield();
        return;
    }
    EchtSchlafen(ms);
}

void SleepTillTick() {
    if (SimulationHier()) {
        SimulationEinTakt();
        return;
    }
    // Next boundary of the 1-ms grid of the monotonic clock.
    timespec jetzt{};
    clock_gettime(CLOCK_MONOTONIC, &jetzt);
    int64_t ns = static_cast<int64_t>(jetzt.tv_sec) * 1000000000LL + jetzt.tv_nsec;
    int64_t ziel = (ns / 1000000LL + 1) * 1000000LL;
    timespec t{static_cast<time_t>(ziel / 1000000000LL), static_cast<long>(ziel % 1000000000LL)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

int64_t MonotonNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

int64_t ThreadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

int64_t QueryPerformanceCounter() {
    if (SimulationAktiv()) return static_cast<int64_t>(simZeitMs.load()) * 1000;
    return MonotonNs() / 1000;
}

int64_t QueryPerformanceFrequency() { return 1000000; }

void LokaleZeitFestlegen(const SYSTEMTIME* zeit) {
    std::lock_guard<PrioMutex> lock(zeitMutex);
    zeitFest = zeit != nullptr;
    if (zeit != nullptr) festeZeit = *zeit;
}

void GetLocalTime(SYSTEMTIME* zeit) {
    {
        std::lock_guard<PrioMutex> lock(zeitMutex);
        if (zeitFest) {
            *zeit = festeZeit;
            return;
        }
    }
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    const auto millisekunden = static_cast<uint16_t>(t.tv_nsec / 1000000);
    // In a pass of the control cycle from the kept offset, without the C
    // library's lock (only where none is kept, as before the first refresh,
    // from the C library).
    if (weckenSammeln && LokaleZeitOhneSperre(t.tv_sec, millisekunden, zeit)) return;
    std::tm tm{};
    localtime_r(&t.tv_sec, &tm);
    ZeitAusTm(tm, millisekunden, zeit);
}

void GetSystemTime(SYSTEMTIME* zeit) {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    std::tm tm{};
    gmtime_r(&t.tv_sec, &tm);
    *zeit = SYSTEMTIME{static_cast<uint16_t>(tm.tm_year + 1900), static_cast<uint16_t>(tm.tm_mon + 1),
                       static_cast<uint16_t>(tm.tm_wday),        static_cast<uint16_t>(tm.tm_mday),
                       static_cast<uint16_t>(tm.tm_hour),        static_cast<uint16_t>(tm.tm_min),
                       static_cast<uint16_t>(tm.tm_sec),         static_cast<uint16_t>(t.tv_nsec / 1000000)};
}

// ---- waking a thread that waits for work ------------------------------------------

namespace {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);

long Futex(std::atomic<uint32_t>& wort, int operation, uint32_t wert, const timespec* zeit) {
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(&wort), operation, wert, zeit, nullptr, 0);
}

// The wakes a pass of the control cycle noted, issued after the pass.
constexpr int SAMMEL_PLAETZE = 256;  // every client, link and slot thread
thread_local Wecker* gesammelt[SAMMEL_PLAETZE];
thread_local int anzahlGesammelt = 0;

}  // namespace

bool Wecker::Warten(uint32_t stand, int32_t grenzeMs) {
    if (SimulationHier()) {
        if (zaehler_.load() == stand) SimulationEinTakt();
        return zaehler_.load() != stand;
    }
    const int64_t ende = grenzeMs >= 0 ? MonotonNs() + int64_t{grenzeMs} * 1000000 : 0;
    // Counted before the word is looked at: a poster that increments the word
    // after this thread has looked finds the count and wakes it.
    wartende_.fetch_add(1);
    while (zaehler_.load() == stand) {
        timespec rest{};
        const timespec* zeit = nullptr;
        if (grenzeMs >= 0) {
            const int64_t ns = ende - MonotonNs();
            if (ns <= 0) break;
            rest.tv_sec = static_cast<time_t>(ns / 1000000000);
            rest.tv_nsec = static_cast<long>(ns % 1000000000);
            zeit = &rest;
        }
        Futex(zaehler_, FUTEX_WAIT_PRIVATE, stand, zeit);
    }
    wartende_.fetch_sub(1);
    return zaehler_.load() != stand;
}

void Wecker::Wecken() {
    zaehler_.fetch_add(1);
    if (wartende_.load() == 0) return;
    if (weckenSammeln) {
        for (int i = 0; i < anzahlGesammelt; ++i) {
            if (gesammelt[i] == this) return;
        }
        if (anzahlGesammelt < SAMMEL_PLAETZE) {
            gesammelt[anzahlGesammelt++] = this;
            return;
        }
    }
    Ausloesen();
}

void Wecker::Ausloesen() { Futex(zaehler_, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr); }

void WeckenSammelnBeginnen() { weckenSammeln = true; }

void WeckenSammelnEnde() {
    weckenSammeln = false;
    const int n = anzahlGesammelt;
    anzahlGesammelt = 0;
    for (int i = 0; i < n; ++i) gesammelt[i]->Ausloesen();
}

// ---- devices stepped with the cycle ----------------------------------------------

namespace {
constexpr int MAX_GERAETE = 8;
PrioMutex geraeteMutex;
std::atomic<void (*)()> geraete[MAX_GERAETE];
}  // namespace

void GeraeteTaktRegistrieren(void (*schritt)()) {
    std::lock_guard<PrioMutex> lock(geraeteMutex);
    for (auto& g : geraete) {
        if (g.load() == schritt) return;
    }
    for (auto& g : geraete) {
        if (g.load() == nullptr) {
            g.store(schritt);
            return;
        }
    }
}

void GeraeteTaktEntfernen(void (*schritt)()) {
    std::lock_guard<PrioMutex> lock(geraeteMutex);
    for (auto& g : geraete) {
        if (g.load() == schritt) g.store(nullptr);
    }
}

void GeraeteTakt() {
    for (auto& g : geraete) {
        if (auto f = g.load()) f();
    }
}

void DebugAusgabe(const char* text) {
    static const bool an = std::getenv("TVX_DEBUG") != nullptr;
    if (an) std::fputs(text, stderr);
}

// ---- memory of the real-time threads ----------------------------------------

namespace {
// Every thread that allocates would get a malloc arena of its own, each a
// 64-MiB reservation; with the memory locked each counts in full as locked
// memory although little of it is used. The controller's threads allocate
// seldom and never inside the cycle: one arena serves them all. Set before
// main, so that no thread has made its own arena yet.
[[maybe_unused]] const int einzigeArena = mallopt(M_ARENA_MAX, 1);
}  // namespace

bool SpeicherSperren() {
    if (mlockall(MCL_CURRENT | MCL_FUTURE) == 0) return true;
    char text[160];
    std::snprintf(text, sizeof text, "TORVEX: the memory cannot be locked (%s), pages may fault\n", std::strerror(errno));
    DebugAusgabe(text);
    return false;
}

void ThreadSeitenfehler(uint64_t* minor, uint64_t* major) {
    rusage ru{};
    getrusage(RUSAGE_THREAD, &ru);
    if (minor != nullptr) *minor = static_cast<uint64_t>(ru.ru_minflt);
    if (major != nullptr) *major = static_cast<uint64_t>(ru.ru_majflt);
}

namespace {
constexpr size_t STAPEL_VORRAT = 128 * 1024;
// The pattern of an unused stack byte while the depth is measured; the
// cycle thread's prefaulting writes it too, so it does not count as use.
constexpr unsigned char STAPEL_MUSTER = 0xA5;
}  // namespace

void StapelVorbereiten() {
    // One byte of every 64 touches every page; written in this frame, as a
    // call below it would touch the stack deeper than the reserve.
    volatile unsigned char stapel[STAPEL_VORRAT];
    for (size_t i = 0; i < sizeof stapel; i += 64) stapel[i] = STAPEL_MUSTER;
    // The writes must happen although nothing reads them.
    asm volatile("" : : "r"(stapel) : "memory");
}

// ---- stacks -------------------------------------------------------------------

size_t StapelGroesse(size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
    bytes *= 4;
#endif
    const size_t seite = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    if (bytes < static_cast<size_t>(PTHREAD_STACK_MIN)) bytes = static_cast<size_t>(PTHREAD_STACK_MIN);
    return (bytes + seite - 1) / seite * seite;
}

namespace {

std::atomic<bool> stapelMessen{false};

// One measured thread: its stack's lowest usable and its top address; the
// depth is read from the stack while the thread runs and kept when it ends
// (its stack is gone then).
struct StapelEintrag {
    char name[16] = {};
    uintptr_t unten = 0;
    uintptr_t oben = 0;
    bool beendet = false;
    size_t tiefeBeimEnde = 0;
};
constexpr int MAX_STAPEL_EINTRAEGE = 512;
StapelEintrag stapelEintraege[MAX_STAPEL_EINTRAEGE];
std::atomic<int> stapelAnzahl{0};
std::mutex stapelSperre;

// Fills the calling thread's unused stack below the current frame with the
// pattern and records the stack. The scan of another thread's stack reads
// bytes that thread may write: plain bytes, and the mark only needs to be
// found, not exact to the byte, so the reads go around the sanitizer.
__attribute__((no_sanitize_address, noinline)) int StapelMusterLegen(const char* name) {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return -1;
    void* adresse = nullptr;
    size_t groesse = 0;
    size_t schutz = 0;
    pthread_attr_getstack(&attr, &adresse, &groesse);
    pthread_attr_getguardsize(&attr, &schutz);
    pthread_attr_destroy(&attr);
    const uintptr_t unten = reinterpret_cast<uintptr_t>(adresse);
    const uintptr_t oben = unten + groesse;
    // The guard lies inside the reported range on some systems: skip it.
    const uintptr_t frei = unten + schutz;
    // Up to just below this frame: the loop calls nothing.
    const uintptr_t bis = reinterpret_cast<uintptr_t>(&attr) - 1024;
    // Word by word (the addresses are page-aligned below, 8-aligned above).
    constexpr uint64_t WORT = 0x0101010101010101ull * STAPEL_MUSTER;
    for (volatile uint64_t* w = reinterpret_cast<uint64_t*>(frei); w < reinterpret_cast<uint64_t*>(bis & ~uintptr_t{7}); ++w)
        *w = WORT;
    std::lock_guard<std::mutex> sperre(stapelSperre);
    const int i = stapelAnzahl.load();
    if (i >= MAX_STAPEL_EINTRAEGE) return -1;
    StapelEintrag& e = stapelEintraege[i];
    std::snprintf(e.name, sizeof e.name, "%s", name != nullptr ? name : "tvx");
    e.unten = frei;
    e.oben = oben;
    stapelAnzahl.store(i + 1);
    return i;
}

__attribute__((no_sanitize_address)) size_t StapelTiefe(const StapelEintrag& e) {
    if (e.beendet) return e.tiefeBeimEnde;
    const volatile unsigned char* b = reinterpret_cast<const unsigned char*>(e.unten);
    const volatile unsigned char* ende = reinterpret_cast<const unsigned char*>(e.oben);
    while (b < ende && *b == STAPEL_MUSTER) ++b;
    return static_cast<size_t>(reinterpret_cast<uintptr_t>(ende) - reinterpret_cast<uintptr_t>(b));
}

}  // namespace

void StapelMessungEinschalten() { stapelMessen.store(true); }

int StapelTiefen(tStapelTiefe* ziel, int maxAnzahl) {
    std::lock_guard<std::mutex> sperre(stapelSperre);
    const int n = std::min(stapelAnzahl.load(), maxAnzahl);
    for (int i = 0; i < n; ++i) {
        static_assert(sizeof ziel[i].name == sizeof stapelEintraege[i].name);
        std::memcpy(ziel[i].name, stapelEintraege[i].name, sizeof ziel[i].name);
        ziel[i].groesse = stapelEintraege[i].oben - stapelEintraege[i].unten;
        ziel[i].tiefe = StapelTiefe(stapelEintraege[i]);
    }
    return n;
}

namespace {

// The start of every thread of the platform: the stack pattern while the
// depth is measured, then the thread's own work.
struct PlattformStart {
    void* (*prozedur)(void*);
    void* argument;
    char name[16];
};

void* PlattformThreadStart(void* p) {
    PlattformStart start = *static_cast<PlattformStart*>(p);
    delete static_cast<PlattformStart*>(p);
    const int eintrag = stapelMessen.load() ? StapelMusterLegen(start.name) : -1;
    void* ergebnis = start.prozedur(start.argument);
    if (eintrag >= 0) {
        std::lock_guard<std::mutex> sperre(stapelSperre);
        StapelEintrag& e = stapelEintraege[eintrag];
        e.tiefeBeimEnde = StapelTiefe(e);
        e.beendet = true;
    }
    return ergebnis;
}

}  // namespace

int PlattformThreadErzeugen(pthread_t* thread, pthread_attr_t* attr, size_t stapelBytes, void* (*prozedur)(void*),
                            void* argument, const char* name) {
    pthread_attr_t eigene;
    if (attr == nullptr) {
        pthread_attr_init(&eigene);
        attr = &eigene;
    }
    int fehler = pthread_attr_setstacksize(attr, StapelGroesse(stapelBytes));
    // One guard page below the stack (the default, stated so it stays).
    if (fehler == 0) fehler = pthread_attr_setguardsize(attr, static_cast<size_t>(sysconf(_SC_PAGESIZE)));
    if (fehler == 0) {
        auto* start = new PlattformStart{prozedur, argument, {}};
        std::snprintf(start->name, sizeof start->name, "%s", name != nullptr ? name : "tvx");
        char kurz[16];  // the start record belongs to the thread once it runs
        std::memcpy(kurz, start->name, sizeof kurz);
        fehler = pthread_create(thread, attr, PlattformThreadStart, start);
        if (fehler != 0) delete start;
        else pthread_setname_np(*thread, kurz);
    }
    if (attr == &eigene) pthread_attr_destroy(&eigene);
    return fehler;
}

// ---- threads ------------------------------------------------------------------

struct tThread {
    pthread_t handle{};
    ThreadProzedur prozedur = nullptr;
    void* argument = nullptr;
    char name[16] = {};
    int prioritaet = -1;
    bool freigegeben = false;
    pthread_cond_t bedingung = PTHREAD_COND_INITIALIZER;
    pthread_mutex_t startMutex = PTHREAD_MUTEX_INITIALIZER;
};

namespace {

std::atomic<bool> prioritaetGewarnt{false};

void* ThreadStart(void* p) {
    auto* t = static_cast<tThread*>(p);
    pthread_mutex_lock(&t->startMutex);
    while (!t->freigegeben) pthread_cond_wait(&t->bedingung, &t->startMutex);
    pthread_mutex_unlock(&t->startMutex);
    t->prozedur(t->argument);
    return nullptr;
}

// Original priorities 0..255 (lower = more urgent) to SCHED_FIFO 1..99:
// the CAN interrupt thread (50) above the cycle (240) above the servers (249,
// 250) above the background threads (251).
int FifoPrioritaet(int ce) {
    if (ce <= 50) return 90;
    if (ce >= 255) return 1;
    if (ce < 240) return 80;
    int p = 80 - (ce - 240) * 5;  // 240 -> 80, 249 -> 35, 250 -> 30, 251 -> 25
    return p < 1 ? 1 : p;
}

}  // namespace

tThread* ThreadErzeugenAngehalten(ThreadProzedur prozedur, void* argument, const char* name, size_t stapelBytes) {
    auto* t = new tThread;  // lives as long as the thread: for the life of the program
    t->prozedur = prozedur;
    t->argument = argument;
    std::snprintf(t->name, sizeof t->name, "%s", name != nullptr ? name : "tvx");
    if (PlattformThreadErzeugen(&t->handle, nullptr, stapelBytes, ThreadStart, t, t->name) != 0) {
        std::fprintf(stderr, "TORVEX: thread %s cannot be created\n", t->name);
        delete t;
        return nullptr;
    }
    pthread_detach(t->handle);
    return t;
}

void ThreadPrioritaetSetzen(tThread* t, int prioritaet) {
    if (t == nullptr) return;
    t->prioritaet = prioritaet;
    sched_param sp{};
    sp.sched_priority = FifoPrioritaet(prioritaet);
    if (pthread_setschedparam(t->handle, SCHED_FIFO, &sp) != 0) {
        if (!prioritaetGewarnt.exchange(true)) {
            std::fprintf(stderr,
                         "TORVEX: real-time priorities not permitted, threads run at normal priority\n");
        }
    }
}

void ThreadFortsetzen(tThread* t) {
    if (t == nullptr) return;
    pthread_mutex_lock(&t->startMutex);
    t->freigegeben = true;
    pthread_cond_signal(&t->bedingung);
    pthread_mutex_unlock(&t->startMutex);
}
