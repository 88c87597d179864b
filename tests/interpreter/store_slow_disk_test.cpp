// The program store on slow storage: a copy, rename or delete whose file
// call hangs (a stalled disk, held here inside the platform's file call) while
// the automatic runs. The slots go on stepping meanwhile, and the stop
// machine and the error reaction, which look their special programs up in
// the control cycle, never wait for it: every pass of the sequence control
// returns at once, and the state that needs the look-up goes on once the
// store's memory is free again.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "core/cycle_counters.h"
#include "core/operating_state.h"
#include "core/process_image.h"
#include "interpreter/sequence_control.h"
#include "interpreter_fixture.h"
#include "programs/program_files.h"
#include "runtime/cycle.h"
#include "runtime/operating_mode.h"

namespace {

void ZaehlerTakt() {
    ZyklusZaehler.Millisekundenzaehler.fetch_add(1);
    if (ZyklusZaehler.lTeiler10ms.fetch_add(1) % 10 == 9) ZyklusZaehler.lZaehler10ms.fetch_add(1);
}

// A file call on a path ending in `endung` stays inside the platform's file
// layer until it is let go (at the latest after 10 s, so that a test that
// fails cannot hang).
struct tFestgehalteneDatei {
    std::mutex mutex;
    std::condition_variable cv;
    std::string endung;
    bool drin = false;
    bool frei = false;
};
tFestgehalteneDatei& Halt() {
    static tFestgehalteneDatei h;
    return h;
}
void HaltHaken(const std::string& pfad) {
    tFestgehalteneDatei& h = Halt();
    std::unique_lock<std::mutex> sperre(h.mutex);
    if ((h.endung.empty() && !pfad.empty()) || pfad.size() < h.endung.size() ||
        pfad.compare(pfad.size() - h.endung.size(), h.endung.size(), h.endung) != 0)
        return;
    h.drin = true;
    h.cv.notify_all();
    h.cv.wait_for(sperre, std::chrono::seconds(10), [&] { return h.frei; });
}

constexpr const char* SCHLEIFE = "$W\rJMP W\rEND\r";
constexpr const char* ZAEHLEN = "$L\rN7:=N7+1\rJMP L\rEND\r";
constexpr const char* SONDER = "N9:=N9+1\rEND\r";
// The longest a pass of the sequence control may take here: far below the
// 10 s a pass waiting for the held file call would take, far above what a
// pass takes on a loaded machine under the sanitizers.
constexpr auto PASS_GRENZE = std::chrono::milliseconds(250);

class LangsamerSpeicher : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        SimulationBeenden();
        SimulationStarten(ZaehlerTakt);
        for (auto& p : ProgrammNamen) std::memset(p.acName, 0, sizeof p.acName);
        Speichere(Systemkonfiguration.lAnzahlAchsen, 0u);
        for (int i : {2, 3, 5, 6}) Speichere(AllgParameter[i], 0);
        AutomatikAktiv = 0;
        Betriebsart = 1;
        bAutomatikStopAnforderung = 0;
        bAblaufQuittierAnforderung = 0;
        cAutomatikStartAnforderung = 0;
        EingaengeLoeschen();
        DateiVorgangHakenSetzen(HaltHaken);
    }
    void TearDown() override {
        Loslassen();
        if (halter.joinable()) halter.join();
        DateiVorgangHakenSetzen(nullptr);
        {
            std::lock_guard<std::mutex> sperre(Halt().mutex);
            Halt().endung.clear();
        }
        for (auto& p : ProgrammNamen) std::memset(p.acName, 0, sizeof p.acName);
        AutomatikAktiv = 0;
        Betriebsart = 0;
        bAutomatikStopAnforderung = 0;
        bAblaufQuittierAnforderung = 0;
        cAutomatikStartAnforderung = 0;
        InterpreterTest::TearDown();
    }

    static void Name(int index, const char* name) {
        TextFeldSetzen(ProgrammNamen[index].acName, sizeof ProgrammNamen[index].acName, name);
    }
    // Starts the automatic as the operating-mode thread does after its checks.
    static void AutomatikStarten() {
        MaschinenSteuerblockInit(0);
        AblaeufeInitialisieren();
        StarteAutomatikProgramm();
        ASSERT_EQ(MaschinenSteuerblock.bAblaufAngehalten.load(), 0);
        Betriebsart = 11;
        AutomatikAktiv = 1;
    }

    // Runs `aenderung` (a store operation) on a thread of its own and waits
    // until its file call on the path ending in `endung` hangs.
    void Festhalten(const char* endung, std::function<int32_t()> aenderung) {
        {
            std::lock_guard<std::mutex> sperre(Halt().mutex);
            Halt().endung = endung;
            Halt().drin = false;
            Halt().frei = false;
        }
        halter = std::thread([this, aenderung] { ergebnis = aenderung(); });
        std::unique_lock<std::mutex> sperre(Halt().mutex);
        ASSERT_TRUE(Halt().cv.wait_for(sperre, std::chrono::seconds(10), [] { return Halt().drin; }))
            << "no file call on " << endung;
    }
    // Another thread holds the store's memory lock (as a change moving rows
    // does) until it is let go.
    void SpeicherFesthalten() {
        Festhalten("", [] {
            std::lock_guard<PrioMutexRekursiv> speicher(mtxProgrammSpeicher);
            HaltHaken("");
            return 0;
        });
    }
    // Lets the held file call go on and waits for the operation's end.
    void Loslassen() {
        {
            std::lock_guard<std::mutex> sperre(Halt().mutex);
            Halt().frei = true;
        }
        Halt().cv.notify_all();
        if (halter.joinable()) halter.join();
    }

    // `n` passes of the sequence control as the control cycle runs them; the
    // longest of them.
    static std::chrono::steady_clock::duration Zyklen(int n) {
        std::chrono::steady_clock::duration laengste{};
        for (int i = 0; i < n; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            AblaufZyklus();
            laengste = std::max(laengste, std::chrono::steady_clock::now() - t0);
        }
        return laengste;
    }
    static int64_t Ms(std::chrono::steady_clock::duration d) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    }

    std::thread halter;
    std::atomic<int32_t> ergebnis{-1};
};

// Every change of the store by name, held inside its file call while the
// automatic runs a counting slot: the slot counts on in every pass, and the
// change lands once the file call returns.
TEST_F(LangsamerSpeicher, SlotsKeepSteppingWhileACopyRenameOrDeleteWaitsForItsFile) {
    struct Fall {
        const char* was;
        const char* endung;  // the file call that hangs
        std::function<int32_t()> aenderung;
        const char* danachDa;     // a program there afterwards ("" none)
        const char* danachWeg;    // a program gone afterwards ("" none)
    };
    const Fall faelle[] = {
        {"delete", "PROGRAMME/OPFER.ZNC", [] { return LoescheProgramm("OPFER"); }, "", "OPFER"},
        {"delete with time stamp", "PROGRAMME/OPFER.ZNC", [] { return LoescheProgrammMitZeitstempel("OPFER"); }, "",
         "OPFER"},
        {"copy", "PROGRAMME/KOPIE.ZNC", [] { return KopiereProgramm("OPFER", "KOPIE"); }, "KOPIE", ""},
        {"rename (new file)", "PROGRAMME/NEU.ZNC", [] { return BenenneProgrammUm("OPFER", "NEU"); }, "NEU", "OPFER"},
        {"rename (old file)", "PROGRAMME/OPFER.ZNC", [] { return BenenneProgrammUm("OPFER", "NEU"); }, "NEU",
         "OPFER"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        VerzeichnisLeeren();
        AlleAblaeufeLeeren();
        ASSERT_EQ(Anmelden("MAIN", "ZNC", SCHLEIFE), 0) << acKompilerFehlerText;
        ASSERT_EQ(Anmelden("ZAEHLER", "ZNC", ZAEHLEN), 0) << acKompilerFehlerText;
        ASSERT_EQ(Anmelden("OPFER", "ZNC", SCHLEIFE), 0) << acKompilerFehlerText;
        const int32_t opfer = SucheProgrammIndex("OPFER");
        ASSERT_EQ(SchreibeProgrammDatei(opfer), 0);
        Name(PN_AUTOMATIK, "MAIN");
        AutomatikStarten();
        Starten(2, "ZAEHLER");
        Zyklen(3);
        NRegister[6] = 0;

        Festhalten(f.endung, f.aenderung);
        const auto laengste = Zyklen(50);
        const int32_t gezaehlt = NRegister[6];
        Loslassen();
        EXPECT_LT(laengste, PASS_GRENZE) << Ms(laengste) << " ms";
        // The slot steps in every pass.
        EXPECT_GE(gezaehlt, 25) << "the slots stood still while the file call hung";
        EXPECT_EQ(ergebnis.load(), 0);
        if (*f.danachDa != 0) {
            EXPECT_GE(SucheProgrammIndex(f.danachDa), 0);
        }
        if (*f.danachWeg != 0) {
            EXPECT_LT(SucheProgrammIndex(f.danachWeg), 0);
        }
        EXPECT_EQ(lAblaufFehlernummer.load(), 0);
        NRegister[6] = 0;
        Zyklen(3);
        EXPECT_GT(NRegister[6], 0);
        AutomatikAktiv = 0;
        AblaeufeInitialisieren();
    }
}

// A stop or an error while the store is busy. While a delete hangs in its
// file call the store's memory is free: the states that look up the STOP,
// START-NACH-STOP or malfunction program start it at once. While another
// thread holds the memory lock, they stay where they are, each pass
// returning at once, and start the program once the lock is free.
TEST_F(LangsamerSpeicher, StopAndErrorStatesNeverWaitForTheStore) {
    enum class Weg { Stop, NeustartNachStop, Fehler };
    struct Fall {
        const char* was;
        Weg weg;
        int programm;  // the special program's slot name
    };
    const Fall faelle[] = {
        {"stop state 3 (STOP program)", Weg::Stop, PN_STOP},
        {"stop state 7 (START-NACH-STOP program)", Weg::NeustartNachStop, PN_START_NACH_STOP},
        {"error reaction state 3 (malfunction program)", Weg::Fehler, PN_STOERUNG},
    };
    for (const Fall& f : faelle) {
        for (const bool nurDatei : {true, false}) {
            SCOPED_TRACE(std::string(f.was) + (nurDatei ? ", delete in its file call" : ", memory lock held"));
            VerzeichnisLeeren();
            AlleAblaeufeLeeren();
            FehlerZustandLoeschen();
            for (auto& p : ProgrammNamen) std::memset(p.acName, 0, sizeof p.acName);
            bAutomatikStopAnforderung = 0;
            ASSERT_EQ(Anmelden("MAIN", "ZNC", SCHLEIFE), 0) << acKompilerFehlerText;
            ASSERT_EQ(Anmelden("SONDER", "ZNC", SONDER), 0) << acKompilerFehlerText;
            ASSERT_EQ(Anmelden("OPFER", "ZNC", SCHLEIFE), 0) << acKompilerFehlerText;
            ASSERT_EQ(SchreibeProgrammDatei(SucheProgrammIndex("OPFER")), 0);
            Name(PN_AUTOMATIK, "MAIN");
            AutomatikStarten();
            Zyklen(3);
            NRegister[8] = 0;
            const auto zustand = [&] {
                return f.weg == Weg::Fehler ? MaschinenSteuerblock.lFehlerReaktionZustand.load()
                                            : MaschinenSteuerblock.lStopZustand.load();
            };
            const uint32_t wartet = f.weg == Weg::NeustartNachStop ? 7 : 3;
            if (f.weg == Weg::NeustartNachStop) {
                // Stopped without a STOP program, before the store gets busy.
                bAutomatikStopAnforderung = 1;
                for (int i = 0; i < 100 && MaschinenSteuerblock.lStopZustand.load() != 6; ++i) AblaufZyklus();
                ASSERT_EQ(MaschinenSteuerblock.lStopZustand.load(), 6u);
            }
            Name(f.programm, "SONDER");

            if (nurDatei) {
                Festhalten("PROGRAMME/OPFER.ZNC", [] { return LoescheProgramm("OPFER"); });
            } else {
                SpeicherFesthalten();
            }
            switch (f.weg) {
                case Weg::Stop: bAutomatikStopAnforderung = 1; break;
                case Weg::NeustartNachStop: MaschinenSteuerblock.bStartAnforderung = 1; break;
                case Weg::Fehler: SetzeAblaufFehler(514, -1); break;
            }
            const auto laengste = Zyklen(100);
            const uint32_t waehrend = zustand();
            const int32_t gelaufen = NRegister[8];
            Loslassen();
            EXPECT_LT(laengste, PASS_GRENZE) << Ms(laengste) << " ms";
            EXPECT_EQ(ergebnis.load(), 0);
            if (nurDatei) {
                EXPECT_EQ(gelaufen, 1) << "the special program waited for the disk";
            } else {
                EXPECT_EQ(waehrend, wartet);
                EXPECT_EQ(gelaufen, 0);
                // Once the store is free, the state starts the special program.
                for (int i = 0; i < 100 && NRegister[8] == 0; ++i) AblaufZyklus();
                EXPECT_EQ(NRegister[8], 1);
                EXPECT_NE(zustand(), wartet);
            }
            AutomatikAktiv = 0;
            AblaeufeInitialisieren();
            FehlerZustandLoeschen();
        }
    }
}

}  // namespace
