#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <ucontext.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <random>
#include <vector>

#include "platform/platform.h"
#include "platform_fixture.h"

namespace {

class Cp3Test : public PlattformTest {};

constexpr uint32_t BEREICH = 207680;

TEST_F(Cp3Test, WritesOfAKilledProcessSurviveInTheFile) {
    Cp3AnteileSetzen(BEREICH, 1000);
    int status = ImKind([] {
        uint32_t reserviert = 0;
        uint8_t* p = CP3GetPLCDataPointer(&reserviert);
        if (p == nullptr) return 1;
        p[0] = 0x11;
        uint32_t sekunden = 123456;
        std::memcpy(p + 72392, &sekunden, 4);
        p[BEREICH - 1] = 0x99;
        raise(SIGKILL);  // no sync, no unmap, no exit handlers
        return 2;
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(WTERMSIG(status), SIGKILL);

    EXPECT_EQ(std::filesystem::file_size(Pfad("battery.ram")), BEREICH);
    uint32_t reserviert = 0;
    uint8_t* p = CP3GetPLCDataPointer(&reserviert);
    ASSERT_NE(p, nullptr);
    uint32_t sekunden = 0;
    std::memcpy(&sekunden, p + 72392, 4);
    EXPECT_EQ(p[0], 0x11);
    EXPECT_EQ(sekunden, 123456u);
    EXPECT_EQ(p[BEREICH - 1], 0x99);
    EXPECT_EQ(p[1], 0);
}

TEST_F(Cp3Test, SharesComeThroughTheSelectionRecord) {
    struct Fall {
        uint32_t plc, visu;
    };
    // The carve's refusal sizes and the defaults.
    const Fall faelle[] = {{BEREICH - 1, 131072}, {BEREICH, 0}, {0, 131072}, {262144, 131072}, {0xFFFFFFFFu, 5}};
    for (const Fall& f : faelle) {
        Cp3AnteileSetzen(f.plc, f.visu);
        REM_RAM_SEL sel;
        std::memset(&sel, 0xEE, sizeof sel);
        CP3GetRamSelection(&sel);
        EXPECT_EQ(sel.lWort[2], f.plc);
        EXPECT_EQ(sel.lWort[4], f.visu);
        for (int w : {0, 1, 3, 5, 6, 7}) EXPECT_EQ(sel.lWort[w], 0u) << "word " << w;
        uint64_t summe = uint64_t{f.plc} + f.visu;
        EXPECT_EQ(CP3GetRemMemorySize(), summe > 0xFFFFFFFFu ? 0xFFFFFFFFu : summe);
    }
}

TEST_F(Cp3Test, SharesFromTheEnvironmentOrTheDefaults) {
    struct Fall {
        const char* plc;
        const char* visu;
        uint32_t erwartetPlc, erwartetVisu;
    };
    const Fall faelle[] = {
        {nullptr, nullptr, 262144, 131072},
        {"300000", "0", 300000, 0},
        {"0x40000", "12", 0x40000, 12},
        {"abc", "-5", 262144, 131072},
        {"99999999999", "", 262144, 131072},
    };
    for (const Fall& f : faelle) {
        f.plc ? setenv("TVX_RAM_PLC", f.plc, 1) : unsetenv("TVX_RAM_PLC");
        f.visu ? setenv("TVX_RAM_VISU", f.visu, 1) : unsetenv("TVX_RAM_VISU");
        REM_RAM_SEL sel{};
        CP3GetRamSelection(&sel);
        EXPECT_EQ(sel.lWort[2], f.erwartetPlc) << (f.plc ? f.plc : "unset");
        EXPECT_EQ(sel.lWort[4], f.erwartetVisu) << (f.visu ? f.visu : "unset");
    }
    // A share set by the program wins over the environment.
    setenv("TVX_RAM_PLC", "300000", 1);
    Cp3AnteileSetzen(BEREICH, 7);
    REM_RAM_SEL sel{};
    CP3GetRamSelection(&sel);
    EXPECT_EQ(sel.lWort[2], BEREICH);
    unsetenv("TVX_RAM_PLC");
    unsetenv("TVX_RAM_VISU");
}

TEST_F(Cp3Test, FileIsGrownToTheShareNeverShrunkAndKeepsItsContents) {
    Schreiben(Pfad("battery.ram"), std::string(1000, '\xAB'));
    Cp3AnteileSetzen(262144, 131072);
    uint32_t r = 0;
    uint8_t* p = CP3GetPLCDataPointer(&r);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(CP3GetPLCDataPointer(&r), p) << "the address must stay the same";
    EXPECT_EQ(std::filesystem::file_size(Pfad("battery.ram")), 262144u);
    EXPECT_EQ(p[0], 0xAB);
    EXPECT_EQ(p[999], 0xAB);
    EXPECT_EQ(p[1000], 0);
    EXPECT_EQ(p[262143], 0);
    p[262143] = 0x5A;
    Cp3Synchronisieren();
    Cp3Freigeben();

    // A smaller share later maps less but does not cut the file.
    Cp3AnteileSetzen(BEREICH, 131072);
    p = CP3GetPLCDataPointer(&r);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::filesystem::file_size(Pfad("battery.ram")), 262144u);
    EXPECT_EQ(p[999], 0xAB);
    Cp3Freigeben();
    std::string inhalt = Inhalt(Pfad("battery.ram"));
    ASSERT_EQ(inhalt.size(), 262144u);
    EXPECT_EQ(static_cast<uint8_t>(inhalt[262143]), 0x5A);
}

TEST_F(Cp3Test, ShareGrownWhileMappedKeepsTheAddress) {
    Cp3AnteileSetzen(BEREICH, 1);
    uint32_t r = 0;
    uint8_t* p = CP3GetPLCDataPointer(&r);
    ASSERT_NE(p, nullptr);
    Cp3AnteileSetzen(BEREICH + 8192, 1);
    p[5] = 77;
    uint8_t* q = CP3GetPLCDataPointer(&r);
    ASSERT_EQ(q, p);
    EXPECT_EQ(q[5], 77);
    q[BEREICH + 8191] = 1;  // the whole share is usable
    EXPECT_EQ(std::filesystem::file_size(Pfad("battery.ram")), BEREICH + 8192u);
}

TEST_F(Cp3Test, NoPointerWhenTheAreaCannotBeMapped) {
    uint32_t r = 0;
    Cp3AnteileSetzen(0, 131072);
    EXPECT_EQ(CP3GetPLCDataPointer(&r), nullptr);

    // The data folder is a plain file: there is no place for battery.ram.
    Schreiben(Pfad("kein-ordner"), "x");
    DatenordnerSetzen(Pfad("kein-ordner"));
    Cp3AnteileSetzen(BEREICH, 1);
    EXPECT_EQ(CP3GetPLCDataPointer(&r), nullptr);

    // A usable (and not yet existing) folder afterwards maps.
    DatenordnerSetzen(Pfad("neu/tiefer"));
    uint8_t* p = CP3GetPLCDataPointer(&r);
    ASSERT_NE(p, nullptr);
    p[0] = 1;
    EXPECT_TRUE(std::filesystem::exists(Pfad("neu/tiefer/battery.ram")));
}

TEST_F(Cp3Test, AFullFileSystemRefusesTheAreaInsteadOfAFaultAtTheFirstAccess) {
    uint32_t r = 0;
    Cp3AnteileSetzen(BEREICH, 1);
    Cp3BelegungsFehlerSetzen(ENOSPC);
    testing::internal::CaptureStderr();
    EXPECT_EQ(CP3GetPLCDataPointer(&r), nullptr);
    const std::string meldung = testing::internal::GetCapturedStderr();
    Cp3BelegungsFehlerSetzen(0);
    EXPECT_NE(meldung.find("no room for"), std::string::npos) << meldung;
    EXPECT_NE(meldung.find(std::strerror(ENOSPC)), std::string::npos) << meldung;

    // With room again the area maps, and every block of it is allocated.
    uint8_t* p = CP3GetPLCDataPointer(&r);
    ASSERT_NE(p, nullptr);
    p[BEREICH - 1] = 7;
    EXPECT_EQ(p[BEREICH - 1], 7);
}

TEST_F(Cp3Test, ReleaseAndMapAgainInAnotherFolder) {
    uint32_t r = 0;
    Cp3AnteileSetzen(BEREICH, 1);
    uint8_t* p = CP3GetPLCDataPointer(&r);
    ASSERT_NE(p, nullptr);
    p[10] = 42;
    Cp3Synchronisieren();  // a pending sync must not trip over the release
    Cp3Freigeben();
    std::filesystem::create_directories(Pfad("b"));
    DatenordnerSetzen(Pfad("b"));
    p = CP3GetPLCDataPointer(&r);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[10], 0) << "a new folder starts with a zero-filled area";
    Cp3Synchronisieren();
    Cp3Freigeben();
    EXPECT_EQ(Inhalt(Pfad("battery.ram"))[10], 42);
}

// A writer that acknowledges each completed write is killed at a random
// moment, also while the area is being copied to the disk; the next start
// finds every acknowledged write.
TEST_F(Cp3Test, EveryAcknowledgedWriteSurvivesAKillAtARandomMoment) {
    constexpr uint32_t WORTE = BEREICH / 4;
    std::random_device zufall;
    for (int runde = 0; runde < 3; ++runde) {
        Zuruecksetzen();
        std::filesystem::remove(Pfad("battery.ram"));
        Cp3AnteileSetzen(BEREICH, 1);
        int rohr[2];
        ASSERT_EQ(pipe(rohr), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            close(rohr[0]);
            uint32_t r = 0;
            uint8_t* p = CP3GetPLCDataPointer(&r);
            if (p == nullptr) _exit(1);
            for (uint32_t i = 1; i < WORTE; ++i) {
                std::memcpy(p + 4 * i, &i, 4);
                if (write(rohr[1], &i, 4) != 4) _exit(3);
                if (i % 500 == 0) Cp3Sichern();
                if (i % 97 == 0) Cp3Synchronisieren();
            }
            for (;;) pause();
        }
        close(rohr[1]);
        const uint32_t bis = 1 + zufall() % (WORTE - 2);
        uint32_t bestaetigt = 0;
        uint32_t wert = 0;
        while (bestaetigt < bis && read(rohr[0], &wert, 4) == 4) bestaetigt = wert;
        kill(pid, SIGKILL);
        while (read(rohr[0], &wert, 4) == 4) bestaetigt = wert;
        close(rohr[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << runde;
        ASSERT_GT(bestaetigt, 0u);

        uint32_t r = 0;
        uint8_t* p = CP3GetPLCDataPointer(&r);
        ASSERT_NE(p, nullptr);
        uint32_t fehlend = 0;
        for (uint32_t i = 1; i <= bestaetigt; ++i) {
            uint32_t gelesen = 0;
            std::memcpy(&gelesen, p + 4 * i, 4);
            if (gelesen != i) ++fehlend;
        }
        EXPECT_EQ(fehlend, 0u) << "round " << runde << ", killed after " << bestaetigt << " acknowledged writes";
        Cp3Freigeben();
    }
}

// A killed controller left its live copy; what is found on the disk decides
// which copy the next start takes.
TEST_F(Cp3Test, StartTakesTheNewerCopyWhenTheTwoDiffer) {
    enum class Disk { Unveraendert, Ersetzt, Geloescht };
    struct Fall {
        const char* name;
        Disk disk;
        bool liveWeg;    // the live copy is gone (power loss)
        uint8_t erwartet;
    };
    // 0x22: written by the controller after its last disk copy, 0x11: the
    // disk copy, 0x33: a file put in place of the disk copy meanwhile.
    const Fall faelle[] = {
        {"killed: the live copy is newer", Disk::Unveraendert, false, 0x22},
        {"power loss: only the disk copy is left", Disk::Unveraendert, true, 0x11},
        {"a disk copy put in place wins", Disk::Ersetzt, false, 0x33},
        {"the disk copy removed: a new area", Disk::Geloescht, false, 0x00},
    };
    // The live copies of this test in a folder of its own.
    std::filesystem::create_directories(Pfad("shm"));
    setenv("TVX_SHM", Pfad("shm").c_str(), 1);
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        Zuruecksetzen();
        std::filesystem::remove(Pfad("battery.ram"));
        Cp3AnteileSetzen(BEREICH, 1);
        int status = ImKind([] {
            uint32_t r = 0;
            uint8_t* p = CP3GetPLCDataPointer(&r);
            if (p == nullptr) return 1;
            p[7] = 0x11;
            Cp3Sichern();  // the disk copy holds 0x11
            p[7] = 0x22;   // no copy after this write
            raise(SIGKILL);
            return 2;
        });
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_EQ(static_cast<uint8_t>(Inhalt(Pfad("battery.ram")).at(7)), 0x11);
        if (f.liveWeg) {
            int entfernt = 0;
            for (const auto& e : std::filesystem::directory_iterator(Pfad("shm"))) {
                if (e.path().extension() == ".ram") entfernt += std::filesystem::remove(e.path()) ? 1 : 0;
            }
            ASSERT_EQ(entfernt, 1);
        }
        if (f.disk == Disk::Ersetzt) {
            std::string inhalt(BEREICH, '\0');
            inhalt[7] = 0x33;
            Schreiben(Pfad("battery.ram.neu"), inhalt);
            std::filesystem::rename(Pfad("battery.ram.neu"), Pfad("battery.ram"));
        } else if (f.disk == Disk::Geloescht) {
            std::filesystem::remove(Pfad("battery.ram"));
        }
        uint32_t r = 0;
        uint8_t* p = CP3GetPLCDataPointer(&r);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p[7], f.erwartet);
        Cp3Freigeben();
        EXPECT_EQ(static_cast<uint8_t>(Inhalt(Pfad("battery.ram")).at(7)), f.erwartet)
            << "the copy taken is written back";
        EXPECT_TRUE(std::filesystem::is_empty(Pfad("shm"))) << "a release removes the live copy";
    }
    unsetenv("TVX_SHM");
}

// A size-limited file system (tmpfs) over a folder, where the test may mount
// one (root); unmounted at the end. Without it the tests inject the failure.
struct KleinesDateisystem {
    std::string pfad;
    bool gemountet = false;
    KleinesDateisystem(const std::string& p, size_t bytes) : pfad(p) {
        std::filesystem::create_directories(pfad);
        const std::string optionen = "size=" + std::to_string(bytes);
        gemountet = mount("tmpfs", pfad.c_str(), "tmpfs", 0, optionen.c_str()) == 0;
    }
    ~KleinesDateisystem() {
        if (gemountet) umount2(pfad.c_str(), MNT_DETACH);
    }
    // Fills what is left with one file; false when the file system has room
    // for it all (it is no size-limited one).
    bool Fuellen() const {
        const int fd = open((pfad + "/fueller").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        std::vector<char> block(4096, 'f');
        bool voll = false;
        for (int i = 0; i < 4096 && !voll; ++i) voll = write(fd, block.data(), block.size()) < 0 && errno == ENOSPC;
        close(fd);
        return voll;
    }
    void PlatzMachen() const { std::filesystem::remove(pfad + "/fueller"); }
};

std::atomic<int> gMeldungen{0};
std::atomic<int> gLetzteMeldung{-1};
void MeldungZaehlen(int fehler) {
    gMeldungen.fetch_add(1);
    gLetzteMeldung.store(fehler);
}

bool WartenBis(const std::function<bool()>& bedingung, int ms) {
    const auto ende = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!bedingung()) {
        if (std::chrono::steady_clock::now() >= ende) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A clean end while the disk copy cannot be written (a full file system)
// keeps the live copy, and the next start takes it: nothing the controller
// wrote meanwhile is lost. A copy that lands removes it as before.
TEST_F(Cp3Test, TheLiveCopyStaysAtTheEndUnlessTheLastDiskCopyLanded) {
    std::filesystem::create_directories(Pfad("shm"));
    setenv("TVX_SHM", Pfad("shm").c_str(), 1);
    KleinesDateisystem fs(Pfad("klein"), 1 << 20);
    DatenordnerSetzen(Pfad("klein"));
    Cp3AnteileSetzen(BEREICH, 1);
    const bool echt = fs.gemountet;
    int status = ImKind([&] {
        uint32_t r = 0;
        uint8_t* p = CP3GetPLCDataPointer(&r);
        if (p == nullptr) return 1;
        Cp3KopierMelderSetzen(MeldungZaehlen);
        p[7] = 0x11;
        Cp3Sichern();  // the disk copy holds 0x11
        if (echt) {
            if (!fs.Fuellen()) return 2;
        } else {
            Cp3SchreibFehlerSetzen(ENOSPC);
        }
        p[7] = 0x22;
        p[BEREICH - 1] = 0x23;
        Cp3Beenden();  // the last copy fails
        if (gMeldungen.load() != 1 || gLetzteMeldung.load() != ENOSPC) return 3;
        return 0;
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_EQ(WEXITSTATUS(status), 0) << (echt ? "tmpfs" : "injected failure");
    EXPECT_EQ(static_cast<uint8_t>(Inhalt(Pfad("klein/battery.ram")).at(7)), 0x11);
    EXPECT_FALSE(std::filesystem::is_empty(Pfad("shm"))) << "the live copy was removed";

    // Room again: the next start takes the live copy and writes it back.
    fs.PlatzMachen();
    Cp3SchreibFehlerSetzen(0);
    uint32_t r = 0;
    uint8_t* p = CP3GetPLCDataPointer(&r);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[7], 0x22);
    EXPECT_EQ(p[BEREICH - 1], 0x23);
    Cp3Beenden();
    EXPECT_EQ(static_cast<uint8_t>(Inhalt(Pfad("klein/battery.ram")).at(7)), 0x22);
    EXPECT_TRUE(std::filesystem::is_empty(Pfad("shm"))) << "a landed copy removes the live copy";
    Cp3Freigeben();
    unsetenv("TVX_SHM");
}

// A failing copy is told once, tried again every second, and the copy that
// lands is told as well.
TEST_F(Cp3Test, AFailingCopyIsToldOnceRetriedEverySecondAndToldWhenItLands) {
    std::filesystem::create_directories(Pfad("shm"));
    setenv("TVX_SHM", Pfad("shm").c_str(), 1);
    KleinesDateisystem fs(Pfad("klein"), 1 << 20);
    DatenordnerSetzen(Pfad("klein"));
    Cp3AnteileSetzen(BEREICH, 1);
    uint32_t r = 0;
    uint8_t* p = CP3GetPLCDataPointer(&r);
    ASSERT_NE(p, nullptr);
    gMeldungen = 0;
    Cp3KopierMelderSetzen(MeldungZaehlen);
    if (fs.gemountet) {
        ASSERT_TRUE(fs.Fuellen());
    } else {
        Cp3SchreibFehlerSetzen(ENOSPC);
    }
    p[5] = 0x55;
    Cp3Synchronisieren();
    ASSERT_TRUE(WartenBis([] { return gMeldungen.load() == 1; }, 5000));
    EXPECT_EQ(gLetzteMeldung.load(), ENOSPC);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // two more tries
    EXPECT_EQ(gMeldungen.load(), 1) << "told once, not at every try";

    fs.PlatzMachen();
    Cp3SchreibFehlerSetzen(0);
    // No request: the copying thread tries again by itself.
    ASSERT_TRUE(WartenBis([] { return gMeldungen.load() == 2; }, 3000));
    EXPECT_EQ(gLetzteMeldung.load(), 0);
    EXPECT_EQ(static_cast<uint8_t>(Inhalt(Pfad("klein/battery.ram")).at(5)), 0x55);
    Cp3KopierMelderSetzen(nullptr);
    Cp3Freigeben();
    unsetenv("TVX_SHM");
}

TEST_F(Cp3Test, BatteryLowSwitch) {
    EXPECT_EQ(CP3BattLow(), 0);
    Cp3BatterieLeerSetzen(true);
    EXPECT_NE(CP3BattLow(), 0);
    Cp3BatterieLeerSetzen(false);
    EXPECT_EQ(CP3BattLow(), 0);
}

TEST_F(Cp3Test, InterruptLockIsRecursiveAndExcludesOtherThreads) {
    std::atomic<bool> freigegeben{false};
    std::atomic<bool> drinnenVorFreigabe{false};
    CP3DisableInts();
    CP3DisableInts();  // nested, as a register read inside a locked sequence
    std::thread anderer([&] {
        CP3DisableInts();
        if (!freigegeben.load()) drinnenVorFreigabe.store(true);
        CP3EnableInts();
    });
    CP3EnableInts();
    std::this_thread::yield();
    freigegeben.store(true);
    CP3EnableInts();
    anderer.join();
    EXPECT_FALSE(drinnenVorFreigabe.load());
}

// The system calls of the steps of a pass, caught on a thread of its own: a
// seccomp filter traps every call (which then is not made and returns 0)
// and the trap counts it for the step that was running. The filter
// cannot be taken off again, so the thread ends in pause() rather than in
// the calls that end a thread.
class Systemaufrufe {
public:
    enum Schritt { KEINER, ERSTER, ZWEITER };

    // Runs `erster` then `zweiter` under the filter, again after a short
    // busy wait while `nochmal` says so (at most `versuche` times); false
    // when the thread did not come to its end.
    template <typename A, typename B, typename N>
    static bool Zaehlen(A erster, B zweiter, N nochmal, int versuche) {
        struct sigaction neu {};
        neu.sa_sigaction = &Falle;
        neu.sa_flags = SA_SIGINFO;
        sigemptyset(&neu.sa_mask);
        sigaction(SIGSYS, &neu, nullptr);
        static std::atomic<bool> fertig;
        fertig = false;
        std::thread([=] {
            if (FilterSetzen()) {
                for (int i = 0; i < versuche; ++i) {
                    schritt = ERSTER;
                    erster();
                    schritt = ZWEITER;
                    zweiter();
                    schritt = KEINER;
                    if (!nochmal()) break;
                    for (int w = 0; w < 2000000; ++w) asm volatile("");
                }
            }
            fertig = true;
            for (;;) pause();
        }).detach();
        for (int ms = 0; ms < 10000 && !fertig.load(); ++ms) Sleep(1);
        return fertig.load();
    }
    static int Anzahl(Schritt s) { return zaehler[s].load(); }
    static long Erster(Schritt s) { return nummer[s].load(); }

private:
    static inline std::atomic<int> schritt{KEINER};
    static inline std::atomic<int> zaehler[3];
    static inline std::atomic<long> nummer[3] = {-1, -1, -1};

    static void Falle(int, siginfo_t* info, void* kontext) {
        const int s = schritt.load();
        if (zaehler[s].fetch_add(1) == 0) nummer[s] = info->si_syscall;
#if defined(__x86_64__)
        static_cast<ucontext_t*>(kontext)->uc_mcontext.gregs[REG_RAX] = 0;
#else
        (void)kontext;
#endif
    }

    // Traps every call but the return from a signal handler and pause().
    static bool FilterSetzen() {
        sock_filter programm[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_rt_sigreturn, 2, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_pause, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog fprog{static_cast<unsigned short>(sizeof programm / sizeof programm[0]), programm};
        return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &fprog) == 0;
    }
};

TEST_F(Cp3Test, ACopyAskedForInACyclePassIsWokenAfterThePassAndThePassMakesNoSystemCall) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the trap of system calls is set up for x86-64";
#endif
    uint32_t r = 0;
    ASSERT_NE(CP3GetPLCDataPointer(&r), nullptr);  // starts the copying thread
    // The copying thread waits but for the moments of a copy: tried until the
    // request found it waiting, so that waking it takes a system call (the
    // trapped wake is not made: the thread goes on waiting).
    ASSERT_TRUE(Systemaufrufe::Zaehlen(
        [] {
            WeckenSammelnBeginnen();
            Cp3Synchronisieren();
        },
        [] { WeckenSammelnEnde(); },
        [] { return Systemaufrufe::Anzahl(Systemaufrufe::ZWEITER) == 0; }, 200));
    EXPECT_EQ(Systemaufrufe::Anzahl(Systemaufrufe::ERSTER), 0)
        << "first system call in the pass: " << Systemaufrufe::Erster(Systemaufrufe::ERSTER);
    EXPECT_GT(Systemaufrufe::Anzahl(Systemaufrufe::ZWEITER), 0) << "the copying thread was never woken after the pass";
}

}  // namespace
