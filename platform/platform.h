// Platform layer: time, threads and the two ways of running the controller.
//
// Real time: the threads of the start-up run with their priorities and the
// control cycle waits on an absolute 1-ms grid.
// Simulation: one thread runs everything on a simulated clock. Every wait of
// that thread (Sleep, SleepTillTick, every polling wait) runs the registered
// cycle pass once per simulated millisecond, so no wait can spin without the
// cycle advancing, and a whole start-up runs in milliseconds of real time.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

// ---- run modes --------------------------------------------------------------

using TaktFunktion = void (*)();

// Switches the calling thread into simulation: from now on its waits run `takt`
// (one control-cycle pass) once per simulated millisecond. Other threads keep
// real sleeps. `takt` may be null (time then passes without a cycle).
void SimulationStarten(TaktFunktion takt);
// Back to real time; the simulated clock keeps its value.
void SimulationBeenden();
bool SimulationAktiv();
// True while the calling thread runs the simulated cycle pass (a wait inside
// the pass then returns at once instead of running the cycle again).
bool SimulationImTakt();
// Simulated milliseconds since the simulation was first started.
uint64_t SimulationsZeitMs();

// ---- waits and clocks ---------------------------------------------------------

// Waits n milliseconds. In simulation (on the simulating thread) it runs the
// cycle pass n times, at least once for n = 0.
void Sleep(uint32_t ms);
// Waits for the next 1-ms tick of the system grid; in simulation one cycle pass.
void SleepTillTick();
// Performance counter in counts and its frequency in counts per second.
// In simulation the counter follows the simulated clock (microseconds).
int64_t QueryPerformanceCounter();
int64_t QueryPerformanceFrequency();
// Monotonic real-time clock in nanoseconds (benchmarks, diagnostics).
int64_t MonotonNs();
// Processor time the calling thread has used, in nanoseconds (a system
// call: benchmarks only).
int64_t ThreadCpuNs();

// Local time as the panel's platform gives it.
struct SYSTEMTIME {
    uint16_t wYear;
    uint16_t wMonth;
    uint16_t wDayOfWeek;  // 0 = Sunday
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};
static_assert(sizeof(SYSTEMTIME) == 16);
void GetLocalTime(SYSTEMTIME* zeit);
// The system time (UTC) in the same form; always the real clock.
void GetSystemTime(SYSTEMTIME* zeit);
// Tests fix the local time; null returns to the real clock.
void LokaleZeitFestlegen(const SYSTEMTIME* zeit);
// Inside a pass of the control cycle GetLocalTime takes no lock: it adds the
// local time's offset from UTC that ZeitzoneAuffrischen keeps, for the hour
// after the refresh (a change of the offset in that hour, daylight saving
// time, at its exact second). Called about once per second by a thread
// outside the cycle (the battery-backed area's copying thread); where no
// offset is kept for the moment (none yet, a clock set back), the pass
// converts through the C library as other threads do.
void ZeitzoneAuffrischen();
// The same for a given moment (seconds since 1970, UTC; tests).
void ZeitzoneAuffrischenFuer(int64_t utc);
// The local time of `utc` from the kept offset; false where none is kept for
// that moment.
bool LokaleZeitOhneSperre(int64_t utc, uint16_t millisekunden, SYSTEMTIME* zeit);

// ---- threads ------------------------------------------------------------------

using ThreadProzedur = uint32_t (*)(void* argument);
struct tThread;

// Every thread gets a stack sized to the deepest use of its work with a
// margin, not the system's default of 8 MiB: the controller locks all its
// memory, so every byte of every stack is resident for the life of the
// thread. Below each stack lies a guard page, so an overflow ends in a crash
// at once, not in corrupted data. STAPEL_STANDARD is for threads that state no
// size (tests and benchmarks).
constexpr size_t STAPEL_STANDARD = 1024 * 1024;
// The size a stack of `bytes` really gets: whole pages, at least the system's
// minimum, and in a build with the address sanitizer four times as much (its
// frames carry red zones and are several times larger).
size_t StapelGroesse(size_t bytes);

// Creates a thread that does not run until ThreadFortsetzen.
tThread* ThreadErzeugenAngehalten(ThreadProzedur prozedur, void* argument, const char* name,
                                  size_t stapelBytes = STAPEL_STANDARD);
// Priority in the numbering of the original kernel: 0..255, lower = more
// urgent; 240..255 are the controller's own threads. Mapped to SCHED_FIFO where
// permitted; otherwise the thread runs at normal priority and one warning line
// is printed for the whole process.
void ThreadPrioritaetSetzen(tThread* thread, int prioritaet);
void ThreadFortsetzen(tThread* thread);

// ---- waking a thread that waits for work --------------------------------------
// A thread whose only job is to look for work (a request flag another thread
// sets) blocks on a Wecker instead of waking every millisecond to look:
//
//     for (;;) {
//         const uint32_t stand = wecker.Stand();
//         if (ArbeitDa()) { Arbeiten(); continue; }
//         wecker.Warten(stand, grenzeMs);
//     }
//
// The poster sets its flags, then calls Wecken. A wake that comes between the
// thread's Stand and its Warten is not lost: Warten returns at once. Wecken
// never waits: an atomic increment, and only while a thread waits a futex
// wake (a system call that never blocks). Inside a pass of the control cycle
// (between WeckenSammelnBeginnen and WeckenSammelnEnde on that thread) the
// wake is noted and issued after the pass, so the pass makes no system call.
class Wecker {
public:
    Wecker() = default;
    Wecker(const Wecker&) = delete;
    Wecker& operator=(const Wecker&) = delete;
    uint32_t Stand() const { return zaehler_.load(); }
    // Waits until Wecken is called after `stand` was taken, or for at most
    // grenzeMs milliseconds (negative: no limit). True when woken. On the
    // simulating thread it runs one cycle pass instead (the simulated clock
    // never stands still).
    bool Warten(uint32_t stand, int32_t grenzeMs);
    void Wecken();
    // The futex wake itself (Wecken outside a pass, and the end of a pass).
    void Ausloesen();

private:
    std::atomic<uint32_t> zaehler_{0};
    std::atomic<uint32_t> wartende_{0};
};
// Brackets one pass of the control cycle on the calling thread: wakes of the
// pass are issued at its end.
void WeckenSammelnBeginnen();
void WeckenSammelnEnde();

// ---- memory of the real-time threads ----------------------------------------
// Locks the process's memory, present and future, so that no page of it is
// paged out or first touched inside the control cycle. Where the system does
// not permit it, one debug line says so and the process runs unlocked.
// Returns true when the memory is locked.
bool SpeicherSperren();
// Touches the calling thread's stack to the depth a real-time loop may use, so
// its pages exist before the first pass.
void StapelVorbereiten();

// Minor and major page faults of the calling thread since it started.
void ThreadSeitenfehler(uint64_t* minor, uint64_t* major);

// ---- measuring the stacks' depth ------------------------------------------------
// Switched on before the threads are created (a benchmark or a test run that
// sizes the stacks), every thread the platform creates from then on fills its
// stack with a pattern when it starts, and StapelTiefen reports how deep each
// of them has used it so far: the high-water mark, read while they run.
void StapelMessungEinschalten();
struct tStapelTiefe {
    char name[16];
    size_t groesse;  // the stack's usable size
    size_t tiefe;    // its deepest use so far
};
// Fills up to maxAnzahl entries, one per measured thread; returns how many.
int StapelTiefen(tStapelTiefe* ziel, int maxAnzahl);

// ---- devices stepped with the cycle -------------------------------------------
// Simulated devices (the simulated CAN bus) register a step that runs once per
// millisecond: before each cycle pass, in real time and in simulation alike.
void GeraeteTaktRegistrieren(void (*schritt)());
void GeraeteTaktEntfernen(void (*schritt)());
void GeraeteTakt();

// ---- debug output -------------------------------------------------------------
// The platform's debug output: stderr while TVX_DEBUG is set, else nothing.
void DebugAusgabe(const char* text);
