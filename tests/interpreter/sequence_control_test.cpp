// The sequence control: the stop machine with its STOP and START-NACH-STOP
// programs, the error reaction with the malfunction program, the start checks,
// the basic-position runner and the console texts of slot 0. Programs are
// registered through the real store; time runs on a simulated clock whose
// pass advances the cycle counters.
#include <algorithm>

#include "runtime/cycle.h"
#include "runtime/operating_mode.h"
#include "axes/axis_record.h"
#include "axes/parameter_sets.h"
#include "axes/state_machine.h"
#include "can/configuration.h"
#include "can/node_record.h"
#include "core/process_image.h"
#include "interpreter/sequence_control.h"
#include "interpreter/slot_texts.h"
#include "interpreter_fixture.h"
#include "platform/display.h"

namespace {

void ZaehlerTakt() {
    ZyklusZaehler.Millisekundenzaehler.fetch_add(1);
    if (ZyklusZaehler.lTeiler10ms.fetch_add(1) % 10 == 9) ZyklusZaehler.lZaehler10ms.fetch_add(1);
}

constexpr const char* SCHLEIFE = "$W\rJMP W\rEND\r";
constexpr const char* KURZ = "JMP E\r$E\rEND\r";

class AblaufSteuerung : public InterpreterTest {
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
        bStartPruefungFehler = 0;
        EingaengeLoeschen();
    }
    void TearDown() override {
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
    // Runs control cycles until `fertig` or `max` cycles; the operating states
    // seen on the way (each once, in order).
    template <typename F>
    static std::vector<uint32_t> Zyklen(F fertig, int max = 2000) {
        std::vector<uint32_t> zustaende{Betriebsart.load()};
        for (int i = 0; i < max && !fertig(); ++i) {
            AblaufZyklus();
            if (Betriebsart.load() != zustaende.back()) zustaende.push_back(Betriebsart.load());
        }
        return zustaende;
    }
    // Input n (1-based) := wert.
    static void Eingang(uint32_t n, uint8_t wert) { EingangSetzen(n - 1, wert); }
    static std::string Statuszeile(AnzeigeFeld feld) {
        char text[256];
        AnzeigeTextHolen(feld, text, sizeof text);
        return text;
    }
};

// ---- stop machine ------------------------------------------------------------------------------------

TEST_F(AblaufSteuerung, StopRunsStopProgramWaitsAndResumesTheHaltedSlotsAfterStartNachStop) {
    ASSERT_EQ(Anmelden("MAIN", "ZNC", SCHLEIFE), 0) << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("ARBEIT", "ZNC", SCHLEIFE), 0) << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("STOPPRG", "ZNC", KURZ), 0) << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("WEITER", "ZNC", KURZ), 0) << acKompilerFehlerText;
    Name(PN_AUTOMATIK, "MAIN");
    Name(PN_STOP, "STOPPRG");
    Name(PN_START_NACH_STOP, "WEITER");
    AutomatikStarten();
    Starten(3, "ARBEIT");                    // running: halted and resumed
    Starten(4, "ARBEIT");                    // asleep: stays asleep
    atAblauf[4].bLaeuft = 0;
    atAblauf[4].bSchlaeft = 1;
    Starten(5, "ARBEIT");                    // ZAB: spared by the stop
    atAblauf[5].cProgrammTyp = PROGRAMMTYP_ZAB;
    Zyklen([] { return false; }, 5);

    bAutomatikStopAnforderung = 1;
    auto zustaende = Zyklen([] { return MaschinenSteuerblock.lStopZustand.load() == 6; });
    EXPECT_EQ(zustaende, (std::vector<uint32_t>{11, 12, 13, 15}));
    EXPECT_EQ(MaschinenSteuerblock.lStopUrsache.load(), STOPGRUND_ANFORDERUNG);
    EXPECT_EQ(bAutomatikStopAnforderung.load(), 0);
    EXPECT_EQ(atAblauf[0].bLaeuft.load(), 0);
    EXPECT_EQ(atAblauf[0].bGestoppt.load(), 1);
    EXPECT_EQ(atAblauf[3].bGestoppt.load(), 1);
    EXPECT_EQ(atAblauf[4].bGestoppt.load(), 0);
    EXPECT_EQ(atAblauf[5].bLaeuft.load(), 1);
    EXPECT_EQ(atAblauf[ABLAUF_SONDERPROGRAMME].bBelegt.load(), 0);  // the STOP program has ended
    // Waiting stopped until a restart request comes.
    Zyklen([] { return false; }, 50);
    EXPECT_EQ(Betriebsart.load(), 15u);

    MaschinenSteuerblock.bStartAnforderung = 1;
    zustaende = Zyklen([] { return MaschinenSteuerblock.lStopZustand.load() == 0; });
    EXPECT_EQ(zustaende, (std::vector<uint32_t>{15, 16, 11}));
    for (int a : {0, 3}) {
        EXPECT_EQ(atAblauf[a].bLaeuft.load(), 1) << a;
        EXPECT_EQ(atAblauf[a].bGestoppt.load(), 0) << a;
    }
    EXPECT_EQ(atAblauf[4].bLaeuft.load(), 0);
    EXPECT_EQ(atAblauf[4].bSchlaeft.load(), 1);
    EXPECT_EQ(MaschinenSteuerblock.bStartAnforderung.load(), 0);
    EXPECT_EQ(MaschinenSteuerblock.lStopUrsache.load(), 0u);
    EXPECT_EQ(AutomatikAktiv.load(), 1);
}

TEST_F(AblaufSteuerung, StopInputStopsThenStartInputQuitsWhileItIsOffAndRestartsWhenItIsOn) {
    ASSERT_EQ(Anmelden("MAIN", "ZNC", SCHLEIFE), 0) << acKompilerFehlerText;
    Name(PN_AUTOMATIK, "MAIN");
    Speichere(AllgParameter[2], 10);  // start and quit input
    Speichere(AllgParameter[3], 11);  // stop input
    Eingang(10, 0);
    Eingang(11, 1);
    AutomatikStarten();
    Zyklen([] { return false; }, 3);
    EXPECT_EQ(MaschinenSteuerblock.lStopZustand.load(), 0);

    Eingang(11, 0);
    Zyklen([] { return MaschinenSteuerblock.lStopZustand.load() == 6; });
    EXPECT_EQ(MaschinenSteuerblock.lStopUrsache.load(), STOPGRUND_STOPEINGANG);
    // Without a STOP program the machine went straight to "stopped".
    EXPECT_EQ(Betriebsart.load(), 15u);
    Zyklen([] { return false; }, 3);  // the start input is seen at '0': armed

    // Restart first: the stop input is on again, the start input rises.
    Eingang(11, 1);
    Eingang(10, 1);
    Zyklen([] { return MaschinenSteuerblock.lStopZustand.load() == 0; });
    EXPECT_EQ(Betriebsart.load(), 11u);
    EXPECT_EQ(AutomatikAktiv.load(), 1);

    // Stop again; the start input edge while the stop input is off quits.
    Eingang(10, 0);
    Eingang(11, 0);
    Zyklen([] { return MaschinenSteuerblock.lStopZustand.load() == 6; });
    Zyklen([] { return false; }, 3);
    Eingang(10, 1);
    Zyklen([] { return AutomatikAktiv.load() == 0; });
    EXPECT_EQ(AutomatikAktiv.load(), 0);
    EXPECT_EQ(MaschinenSteuerblock.bStopBeendet.load(), 1);
}

// ---- error reaction ----------------------------------------------------------------------------------

TEST_F(AblaufSteuerung, ErrorHaltsAllButZadRunsTheMalfunctionProgramShowsTheErrorAndWaitsForTheQuit) {
    RohProgramm("MAIN", {19, 4, 7, 0});  // no executor: sequence error 514 in line 7
    ASSERT_EQ(Anmelden("ARBEIT", "ZNC", SCHLEIFE), 0) << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("STOERPRG", "ZNC", KURZ), 0) << acKompilerFehlerText;
    Name(PN_AUTOMATIK, "MAIN");
    Name(PN_STOERUNG, "STOERPRG");
    Speichere(AllgParameter[6], 100);
    Speichere(AllgParameter[5], 101);
    AusgangSetzenAscii(101, '1');
    AutomatikStarten();
    Starten(3, "ARBEIT");
    atAblauf[3].cProgrammTyp = PROGRAMMTYP_ZAB;  // an error halts ZAB programs too
    Starten(4, "ARBEIT");
    atAblauf[4].cProgrammTyp = PROGRAMMTYP_ZAD;

    auto zustaende = Zyklen([] { return MaschinenSteuerblock.lFehlerReaktionZustand.load() == 6; });
    EXPECT_EQ(zustaende, (std::vector<uint32_t>{11, 17, 18, 19}));
    EXPECT_EQ(lAblaufFehlernummer.load(), 514);
    EXPECT_EQ(atAblauf[0].bLaeuft.load(), 0);
    EXPECT_EQ(atAblauf[3].bLaeuft.load(), 0);
    EXPECT_EQ(atAblauf[4].bLaeuft.load(), 1);
    EXPECT_EQ(Statuszeile(FELD_STATUS1), "St\xF6rung");
    EXPECT_EQ(Statuszeile(FELD_STATUS2).rfind("E : 514 - ", 0), 0u) << Statuszeile(FELD_STATUS2);
    AblaufZyklus();
    EXPECT_EQ(AusgangLesenAscii(100), '1');
    EXPECT_EQ(AusgangLesenAscii(101), '0');
    Zyklen([] { return false; }, 20);
    EXPECT_EQ(AutomatikAktiv.load(), 1);  // waits for the quit

    bAblaufQuittierAnforderung = 1;
    Zyklen([] { return AutomatikAktiv.load() == 0; });
    EXPECT_EQ(AutomatikAktiv.load(), 0);
    EXPECT_EQ(MaschinenSteuerblock.bFehlerReaktionBeendet.load(), 1);
    EXPECT_EQ(Statuszeile(FELD_STATUS2), " ");
    EXPECT_EQ(atAblauf[3].bLaeuft.load(), 0);  // an error never resumes
}

// An axis whose drive never answers (here: no drive module runs) holds each
// wait of the stop machine and of the error reaction for the axes; the quit
// ends every one of them into the end of the automatic. In the waits for the
// axes to come to rest the quit counts only once they have had 10 s to stop,
// so the panel's acknowledge, which comes with its stop, still lets moving
// axes stop first.
TEST_F(AblaufSteuerung, TheQuitEndsEveryWaitForAStuckAxis) {
    struct tFall {
        const char* name;
        int32_t achsZustand;    // the state the axis sticks in
        bool stopProgramm;      // a STOP program (stop state 4, then 12)
        bool fehler;            // the error reaction instead of the stop
        bool neustart;          // a restart from the stopped state (13)
        int32_t warteZustand;   // the stop or error state that holds
        bool ruheFrist;         // the quit waits for the time to stop
    };
    const tFall faelle[] = {
        {"stop state 2, axis stopping", AS_ACHSE_LAEUFT, false, false, false, 2, true},
        {"error state 2, axis stopping", AS_ACHSE_LAEUFT, false, true, false, 2, true},
        {"stop state 12, program axis switching on", AS_ACHSE_WIRD_ON_GESCHALTET, true, false, false, 12, false},
        {"stop state 13, program axis switching on", AS_IST_DISABLED, false, false, true, 13, false},
    };
    ASSERT_EQ(Anmelden("MAIN", "ZNC", SCHLEIFE), 0) << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("STOPPRG", "ZNC", KURZ), 0) << acKompilerFehlerText;
    for (const tFall& f : faelle) {
        SCOPED_TRACE(f.name);
        for (auto& p : ProgrammNamen) std::memset(p.acName, 0, sizeof p.acName);
        Name(PN_AUTOMATIK, "MAIN");
        if (f.stopProgramm) Name(PN_STOP, "STOPPRG");
        Speichere(Systemkonfiguration.lAnzahlAchsen, 1u);
        AchsData& a = atA[0];
        a.lAntriebstyp = 15;
        a.FreigabeMode = 4;
        a.lStatus = f.achsZustand;
        bAblaufQuittierAnforderung = 0;
        lAblaufFehlernummer = 0;
        AutomatikStarten();
        Zyklen([] { return false; }, 5);

        const auto zustand = [&f] {
            return f.fehler ? MaschinenSteuerblock.lFehlerReaktionZustand.load()
                            : MaschinenSteuerblock.lStopZustand.load();
        };
        if (f.fehler)
            lAblaufFehlernummer = 523;
        else
            bAutomatikStopAnforderung = 1;
        if (f.neustart) {
            ASSERT_EQ(Zyklen([] { return MaschinenSteuerblock.lStopZustand.load() == 6; }).back(), 15u);
            // The axis has been switched off with the stop; it will not come on.
            a.lStatus = AS_ACHSE_WIRD_ON_GESCHALTET;
            MaschinenSteuerblock.bStartAnforderung = 1;
        }
        Zyklen([&] { return zustand() == f.warteZustand; });
        ASSERT_EQ(zustand(), f.warteZustand);
        Zyklen([] { return false; }, 200);
        EXPECT_EQ(zustand(), f.warteZustand) << "the wait holds while the axis is stuck";

        bAblaufQuittierAnforderung = 1;
        if (f.ruheFrist) {
            Sleep(9000);
            Zyklen([] { return false; }, 20);
            EXPECT_EQ(zustand(), f.warteZustand) << "the axes still have the time to stop";
            Sleep(1000);
        }
        Zyklen([] { return AutomatikAktiv.load() == 0; });
        EXPECT_EQ(zustand(), 0);
        EXPECT_EQ(f.fehler ? MaschinenSteuerblock.bFehlerReaktionBeendet.load()
                           : MaschinenSteuerblock.bStopBeendet.load(), 1);
        AutomatikAktiv = 0;
        bAblaufQuittierAnforderung = 0;
        lAblaufFehlernummer = 0;
        FehlerZustandLoeschen();
    }
    atA[0].lAntriebstyp = 0;
    atA[0].FreigabeMode = 0;
    atA[0].lStatus = 0;
    Speichere(Systemkonfiguration.lAnzahlAchsen, 0u);
}

TEST_F(AblaufSteuerung, ErrorLineNamesTheAxisFromOneOrTheSystemError) {
    struct Fall {
        int32_t ablauf, achse, system;
        const char* systemText;
        const char* erwartet;
    };
    const Fall faelle[] = {
        {513, -1, 0, "", "E : 513 - Programm nicht vorhanden"},
        {523, 2, 0, "", "E : 523 - A : 3 : "},
        {0, -1, 117, "Ipo", "E117 : Ipo"},
    };
    for (const Fall& f : faelle) {
        FehlerZustandLoeschen();
        lAblaufFehlernummer = f.ablauf;
        lFehlerAchse = f.achse;
        Fehlernummer = f.system;
        std::strcpy(Fehlermeldungstext, f.systemText);
        FehlerAnzeigen();
        EXPECT_EQ(Statuszeile(FELD_STATUS2).rfind(f.erwartet, 0), 0u) << Statuszeile(FELD_STATUS2);
    }
}

TEST_F(AblaufSteuerung, HaltedInterpreterGoesStraightToTheErrorShown) {
    MaschinenSteuerblockInit(0);
    StarteAutomatikProgramm();  // no automatic program named
    EXPECT_EQ(lAblaufFehlernummer.load(), FEHLER_STARTPROGRAMM_NICHT_DEFINIERT);
    ASSERT_EQ(MaschinenSteuerblock.bAblaufAngehalten.load(), 1);
    Betriebsart = 10;
    AutomatikAktiv = 1;
    auto zustaende = Zyklen([] { return MaschinenSteuerblock.lFehlerReaktionZustand.load() == 6; });
    EXPECT_EQ(zustaende, (std::vector<uint32_t>{10, 19}));
}

// ---- start checks ------------------------------------------------------------------------------------

TEST_F(AblaufSteuerung, StartChecksOfTheSpecialProgramsAndTheAutomaticProgram) {
    ASSERT_EQ(Anmelden("MAIN", "ZNC", SCHLEIFE), 0) << acKompilerFehlerText;
    RohProgramm("MITSUB", {12, 4, 1, 0, 14, 4, 6, 0});
    RohProgramm("MITG22", {87, 4, 9, 0});
    struct Fall {
        int index;
        const char* name;
        int32_t fehler, wert;
    };
    const Fall faelle[] = {
        {PN_STOP, "MITSUB", 506, 6},    {PN_STOP, "FEHLT", 503, 0},
        {PN_START_NACH_STOP, "MITSUB", 507, 6}, {PN_STOERUNG, "MITG22", 508, 9},
        {PN_AUTOMATIK, "FEHLT", 512, 0},
    };
    for (const Fall& f : faelle) {
        for (auto& p : ProgrammNamen) std::memset(p.acName, 0, sizeof p.acName);
        FehlerZustandLoeschen();
        Name(PN_AUTOMATIK, "MAIN");
        Name(f.index, f.name);
        MaschinenSteuerblockInit(0);
        AblaeufeInitialisieren();
        StarteAutomatikProgramm();
        EXPECT_EQ(lAblaufFehlernummer.load(), f.fehler) << f.name;
        EXPECT_EQ(lAblaufFehlerWert.load(), f.wert) << f.name;
        EXPECT_EQ(MaschinenSteuerblock.bAblaufAngehalten.load(), 1) << f.name;
        EXPECT_EQ(atAblauf[0].bLaeuft.load(), 0) << f.name;
    }
    // A START-NACH-STOP program is checked only when the STOP program passed.
    for (auto& p : ProgrammNamen) std::memset(p.acName, 0, sizeof p.acName);
    FehlerZustandLoeschen();
    Name(PN_STOP, "FEHLT");
    Name(PN_START_NACH_STOP, "MITSUB");
    EXPECT_EQ(PruefeSonderprogramme(), 503);

    FehlerZustandLoeschen();
    for (auto& p : ProgrammNamen) std::memset(p.acName, 0, sizeof p.acName);
    Name(PN_AUTOMATIK, "MAIN");
    MaschinenSteuerblockInit(0);
    AblaeufeInitialisieren();
    StarteAutomatikProgramm();
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(atAblauf[0].bLaeuft.load(), 1);
    EXPECT_EQ(atAblauf[0].bZeilenAnzeige.load(), 1);
    EXPECT_EQ(atAblauf[0].bZeilenTextGefunden.load(), 1);
    EXPECT_EQ(lAnzahlLaufendeAblaeufe.load(), 1);
}

TEST_F(AblaufSteuerung, WithoutConfiguredAxesTheAxisWaitPasses) {
    Speichere(Systemkonfiguration.lAnzahlAchsen, 0u);
    WarteBisAchsenInitialisiert();
    EXPECT_EQ(bStartPruefungFehler.load(), 0);
    EXPECT_EQ(MaschinenSteuerblock.bAblaufAngehalten.load(), 0);
}

// The axis and the CAN I/O waits of the start check end on readiness, at their
// own timeout with their own error (509 for the last axis not ready, 510), or
// at once on a general error; the start check halts the interpreter on both
// failures.
TEST_F(AblaufSteuerung, StartWaitsEndOnReadinessTimeoutOrGeneralError) {
    const auto ergebnis = [](int32_t fehler, int angehalten) {
        EXPECT_EQ(lAblaufFehlernummer.load(), fehler);
        EXPECT_EQ(bStartPruefungFehler.load(), angehalten);
        EXPECT_EQ(MaschinenSteuerblock.bAblaufAngehalten.load(), angehalten);
    };
    const auto neu = [] {
        FehlerZustandLoeschen();
        lAblaufFehlernummer = 0;
        MaschinenSteuerblockInit(0);
        bStartPruefungFehler = 0;
    };

    // Axis 2 of two stays in its hardware configuration.
    Speichere(Systemkonfiguration.lAnzahlAchsen, 2u);
    atA[1].lAntriebstyp = 15;
    atA[1].FreigabeMode = 1;
    atA[1].lStatus = AS_IST_IN_HARDWAREKONFIGURATION;
    neu();
    uint32_t vorher = ZyklusZaehler.lZaehler10ms.load();
    WarteBisAchsenInitialisiert();
    EXPECT_GT(ZyklusZaehler.lZaehler10ms.load() - vorher, 1010u);
    ergebnis(509, 1);
    EXPECT_EQ(lFehlerAchse.load(), 1);  // the axis not ready
    EXPECT_EQ(lFehlerAblauf.load(), -1);
    neu();
    Fehlernummer = 99;  // a general error ends the wait at its first look
    vorher = ZyklusZaehler.lZaehler10ms.load();
    WarteBisAchsenInitialisiert();
    EXPECT_LT(ZyklusZaehler.lZaehler10ms.load() - vorher, 20u);
    ergebnis(0, 1);
    Fehlernummer = 0;
    atA[1].lAntriebstyp = 0;
    atA[1].FreigabeMode = 0;
    Speichere(Systemkonfiguration.lAnzahlAchsen, 0u);

    // An I/O module on node 17 that never reports itself initialised.
    atMCSD[16].lType = 1;
    atMCSD[16].lAktionUndKommunikationStatus = 0;
    neu();
    WarteBisCanIoInitialisiert();
    ergebnis(510, 1);
    atMCSD[16].lAktionUndKommunikationStatus = CANIO_IST_INITIALISIERT;
    neu();
    WarteBisCanIoInitialisiert();
    ergebnis(0, 0);
    atMCSD[16].lType = 0;
    atMCSD[16].lAktionUndKommunikationStatus = 0;
    atMCSD[16].bStarteInitialisierung = 0;
}

// An axis whose drive type has no family record fails the drive-parameter
// check at the automatic start although the take-over sets no message: the
// interpreter is halted with 108 (the axis type is not defined) for that axis.
TEST_F(AblaufSteuerung, ADriveTypeWithoutFamilyRecordHaltsTheStartWith108) {
    struct tFall {
        uint32_t typ;
        int32_t fehler;
    };
    for (const tFall f : {tFall{13, 108}, tFall{26, 108}}) {
        SCOPED_TRACE(f.typ);
        FehlerZustandLoeschen();
        MaschinenSteuerblockInit(0);
        bStartPruefungFehler = 0;
        Speichere(Systemkonfiguration.lAnzahlAchsen, 2u);
        Speichere(Systemkonfiguration.AntriebsTypInKonfiguration[1], f.typ);
        atA[1].lAntriebstyp = static_cast<int32_t>(f.typ);
        lAblaufFehlernummer = 0;
        EXPECT_EQ(PruefeAntriebsParameter(), 0);
        EXPECT_EQ(Fehlernummer.load(), f.fehler);
        EXPECT_EQ(lAblaufFehlernummer.load(), f.fehler);
        EXPECT_EQ(lFehlerAchse.load(), 1);
        EXPECT_EQ(MaschinenSteuerblock.bAblaufAngehalten.load(), 1);
        EXPECT_EQ(bStartPruefungFehler.load(), 1);
    }
    atA[1].lAntriebstyp = 0;
    Speichere(Systemkonfiguration.AntriebsTypInKonfiguration[1], 0u);
    Speichere(Systemkonfiguration.lAnzahlAchsen, 0u);
    bStartPruefungFehler = 0;
}

// Every configured axis gets its parameter and position take-over, also after
// an earlier axis failed; each failure names its axis, so the last failing
// one stands. The gantry pairs are checked when the last axis passed.
TEST_F(AblaufSteuerung, TheDriveParameterCheckTakesOverEveryAxisAfterAFailure) {
    constexpr uint32_t OHNE_FAMILIE = 13;
    constexpr uint32_t SCHRITT = 15;
    struct tAchse {
        uint32_t typ;
        bool schleichZuHoch;  // creep speed above the family's limit: 541
    };
    const struct {
        const char* was;
        std::vector<tAchse> achsen;
        int32_t fehler;
        int32_t achse;     // error axis, 0-based
        const char* text;  // start of the system error text
    } faelle[] = {
        {"first and last fail", {{SCHRITT, true}, {SCHRITT, false}, {SCHRITT, true}}, 541, 2, "A3P-"},
        {"first fails, the last passes: gantry check", {{OHNE_FAMILIE, false}, {SCHRITT, false}}, 592, 0, nullptr},
    };
    AntriebsFamilienGrenzenInitialisieren();
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.was);
        FehlerZustandLoeschen();
        MaschinenSteuerblockInit(0);
        bStartPruefungFehler = 0;
        const auto n = static_cast<int>(f.achsen.size());
        Speichere(Systemkonfiguration.lAnzahlAchsen, static_cast<uint32_t>(n));
        for (int a = 0; a < n; ++a) {
            Speichere(Systemkonfiguration.AntriebsTypInKonfiguration[a], f.achsen[a].typ);
            AchsParameterSatz(a);
            if (f.achsen[a].schleichZuHoch) HoleAntriebsParameterBlock(a)->fP[3] = 2000.0f;
            atA[a].lAntriebstyp = static_cast<int32_t>(f.achsen[a].typ);
            atA[a].bKVLNeueAchsparameter = 0;
            atA[a].lZielPosition = -1;
        }
        // The passing axis is the master of pair 1 without a slave: the
        // gantry check, when it runs, refuses it.
        HoleAntriebsParameterBlock(1)->fP[66] = 11.0f;
        EXPECT_EQ(PruefeAntriebsParameter(), 0);
        EXPECT_EQ(atA[1].bKVLNeueAchsparameter.load(), 1);
        EXPECT_NE(atA[1].lZielPosition.load(), -1);
        EXPECT_EQ(atA[1].lZielPosition.load(), atA[1].lIstPosition.load());
        EXPECT_EQ(Fehlernummer.load(), f.fehler);
        EXPECT_EQ(lFehlerAchse.load(), f.achse);
        if (f.text != nullptr) {
            EXPECT_EQ(std::string(Fehlermeldungstext).rfind(f.text, 0), 0u) << Fehlermeldungstext;
        }
        EXPECT_EQ(MaschinenSteuerblock.bAblaufAngehalten.load(), 1);
        EXPECT_EQ(bStartPruefungFehler.load(), 1);
        for (int a = 0; a < n; ++a) {
            atA[a].lAntriebstyp = 0;
            atA[a].cGantryRolle = 0;
            HoleAntriebsParameterBlock(a)->fP[66] = 0.0f;
            Speichere(Systemkonfiguration.AntriebsTypInKonfiguration[a], 0u);
        }
    }
    Speichere(Systemkonfiguration.lAnzahlAchsen, 0u);
    bStartPruefungFehler = 0;
}

// ---- basic-position runner -------------------------------------------------------------------------------

TEST_F(AblaufSteuerung, BasicPositionProgramRestartsAfterItsDelayOnceForcedToItsEndState) {
    ASSERT_EQ(Anmelden("GRUND", "ZNC", SCHLEIFE), 0) << acKompilerFehlerText;
    Name(PN_GRUNDSTELLUNG, "GRUND");
    MaschinenSteuerblock.lGrundstellungZustand = GRUNDSTELLUNG_WARTET;
    MaschinenSteuerblock.lGrundstellungsStarterVerzoegerung = 0;
    auto passes = [](int max) {
        for (int i = 0; i < max; ++i) {
            if (MaschinenSteuerblock.lGrundstellungZustand.load() == GRUNDSTELLUNG_LAEUFT) return i;
            StarteProgrammPerName();
            Sleep(10);
        }
        return -1;
    };
    EXPECT_GE(passes(20), 0);
    EXPECT_EQ(atAblauf[0].bLaeuft.load(), 1);
    EXPECT_STREQ(atAblauf[0].acProgrammName, "GRUND");
    EXPECT_EQ(atAblauf[0].bZeilenAnzeigeErlaubt.load(), 0);
    StarteProgrammPerName();  // runs a step
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);

    GrundstellungsStarterAnhalten();
    StarteProgrammPerName();  // 8: back to 0, slot 0 freed
    EXPECT_EQ(atAblauf[0].bBelegt.load(), 0);
    const int n = passes(100);
    EXPECT_GE(n, 21);  // more than 20 ticks of 10 ms
    EXPECT_LE(n, 30);
    EXPECT_EQ(atAblauf[0].bLaeuft.load(), 1);
}

TEST_F(AblaufSteuerung, BasicPositionProgramWithRunFailsWith579AndWaitsForTheAcknowledge) {
    RohProgramm("GRUND", {12, 4, 1, 0, 15, 4, 3, 0});
    Name(PN_GRUNDSTELLUNG, "GRUND");
    MaschinenSteuerblock.lGrundstellungZustand = GRUNDSTELLUNG_WARTET;
    for (int i = 0; i < 10; ++i) {
        StarteProgrammPerName();
        Sleep(10);
    }
    EXPECT_EQ(MaschinenSteuerblock.lGrundstellungZustand.load(), GRUNDSTELLUNG_FEHLER);
    EXPECT_EQ(lAblaufFehlernummer.load(), 579);
    EXPECT_EQ(lAblaufFehlerWert.load(), 3);
    EXPECT_EQ(Fehlernummer.load(), 579);
    EXPECT_EQ(atAblauf[0].bLaeuft.load(), 0);
    StarteProgrammPerName();
    EXPECT_EQ(MaschinenSteuerblock.lGrundstellungZustand.load(), GRUNDSTELLUNG_FEHLER);
    Fehlernummer = 0;
    StarteProgrammPerName();
    EXPECT_EQ(MaschinenSteuerblock.lGrundstellungZustand.load(), GRUNDSTELLUNG_ENDE);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(lFehlerAchse.load(), -1);
}

// ---- console texts ----------------------------------------------------------------------------------------

TEST_F(AblaufSteuerung, ConsoleTextsOfSlotZero) {
    std::string text = "; eins\r\tEND\r";
    for (int i = 3; i < 12; ++i) text += "; z" + std::to_string(i) + "\r";
    text += "; " + std::string(90, 'x') + "\r";                 // line 12
    text += "; " + std::string(76, 'y') + "\tEND\r";             // line 13: TAB at the limit
    text += "END\r";
    ASSERT_EQ(Anmelden("ANZEIGE", "ZNC", text), 0) << acKompilerFehlerText;
    Name(PN_AUTOMATIK, "ANZEIGE");
    MaschinenSteuerblockInit(0);
    StarteAutomatikProgramm();
    char ziel[200];
    EXPECT_EQ(ProgrammNameMitTyp(ziel, sizeof ziel), 11);
    EXPECT_STREQ(ziel, "ANZEIGE.ZNC");

    const struct {
        int16_t zeile;
        std::string erwartet;
    } faelle[] = {
        {2, "0002 :         END"},
        {12, "0012 :   ; " + std::string(78, 'x')},
        {13, "0013 :   ; " + std::string(76, 'y') + "      "},
        {0, "0000 :   ?"},
        {99, "0099 :   ?"},
    };
    for (const auto& f : faelle) {
        Speichere(atAblaufKontext[0].sZeile, f.zeile);
        const int32_t n = AktuelleZeileText(ziel, sizeof ziel);
        EXPECT_EQ(std::string(ziel), f.erwartet) << f.zeile;
        EXPECT_EQ(n, static_cast<int32_t>(f.erwartet.size()));
    }
    // The same line again reuses the buffer: changing the text is not seen.
    Speichere(atAblaufKontext[0].sZeile, int16_t{2});
    AktuelleZeileText(ziel, sizeof ziel);
    ProgrammSpeicherAdresse(atAblauf[0].pZeilenText.load())[9] = 'X';
    AktuelleZeileText(ziel, sizeof ziel);
    EXPECT_STREQ(ziel, "0002 :         END");
    atAblauf[0].pZeilenText = KEINE_ADRESSE;
    AktuelleZeileText(ziel, sizeof ziel);
    EXPECT_STREQ(ziel, "0002 :   ?");
}

// After a call or a return into a program whose text is not found, the
// console shows "?" for slot 0's line, not a line of the program it left.
TEST_F(AblaufSteuerung, TheConsoleShowsAQuestionMarkAfterACallOrReturnWithoutText) {
    const struct {
        const char* was;
        const char* haupt;
        const char* ohneText;  // the program whose text is not found, when
        int schritteVorher;    // ... this many steps have run
        int schritte;          // steps in all
    } faelle[] = {
        {"SUB", "; h1\rSUB UP\rEND\r", "UP", 0, 1},
        {"G22", "; h1\rG22 M3.1 UP\rEND\r", "UP", 0, 1},
        {"END back to the caller", "; h1\rSUB UP\rEND\r", "HAUPT", 1, 2},
    };
    Merker[0] = 1u << 2;  // marker 3
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.was);
        VerzeichnisLeeren();
        ASSERT_EQ(Anmelden("HAUPT", "ZNC", f.haupt), 0) << acKompilerFehlerText;
        ASSERT_EQ(Anmelden("UP", "ZNC", "; u1\r; u2\rEND\r"), 0) << acKompilerFehlerText;
        Name(PN_AUTOMATIK, "HAUPT");
        AutomatikStarten();
        for (int i = 0; i < f.schritte; ++i) {
            if (i == f.schritteVorher) TVXProgramme[SucheProgrammIndex(f.ohneText)].cStatus = 2;
            AblaufInterpreterSchritt();
        }
        EXPECT_GT(Lade(atAblaufKontext[0].sZeile), 0);
        EXPECT_EQ(atAblauf[0].bZeilenTextGefunden.load(), 0);
        char ziel[200];
        AktuelleZeileText(ziel, sizeof ziel);
        EXPECT_EQ(std::string(ziel).substr(4), " :   ?") << ziel;
        AutomatikAktiv = 0;
        Betriebsart = 1;
    }
}

}  // namespace
