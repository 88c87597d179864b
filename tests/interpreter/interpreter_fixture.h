// Common set-up of the interpreter tests: the battery-backed area (registers,
// markers, STRINGs) carved in an own data folder, an own block of program
// memory with an empty directory, reset slots and error state, the executor
// table as built, and the simulated clock (the compiler's pauses cost no time).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/battery_area.h"
#include "core/config.h"
#include "core/errors.h"
#include "runtime/startup.h"
#include "interpreter/executors.h"
#include "interpreter/sequence.h"
#include "platform/cp3api.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "programs/compiler.h"
#include "programs/link.h"
#include "programs/registration.h"
#include "programs/store.h"
#include "program_rows.h"
#include "support/slot_start.h"
#include "support/temp_data_folder.h"

class InterpreterTest : public ::testing::Test {
protected:
    static constexpr uint32_t SPEICHER_GROESSE = 400000;

    std::string ordner;
    std::string alterOrdner;
    std::vector<uint8_t> speicher;

    static void KeinTakt() {}

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        alterOrdner = Datenordner();
        ordner = std::string(TVX_TEST_TMP) + "/interpreter/" + info->test_suite_name() + "_" + info->name();
        std::filesystem::remove_all(ordner);
        std::filesystem::create_directories(ordner + "/FlashDrv/TORVEX/PROGRAMME");
        std::filesystem::create_directories(ordner + "/FlashDrv/TORVEX/PROGRAMMEMETADATEN");
        DatenordnerSetzen(ordner);
        std::strcpy(wcProgrammePfad, "FlashDrv\\TORVEX\\PROGRAMME\\");
        Cp3Freigeben();
        Cp3AnteileSetzen(REMANENT_GROESSE, 131072);
        Cp3BatterieLeerSetzen(false);
        ASSERT_EQ(InitSpeicher(), 1);
        std::memset(NRegister, 0, sizeof(int32_t) * ANZAHL_N_REGISTER);
        std::memset(RRegister, 0, sizeof(float) * ANZAHL_R_REGISTER);
        std::memset(Merker, 0, sizeof(uint16_t) * ANZAHL_MERKER_WORTE);
        std::memset(StringVariablen, 0, sizeof(char) * ANZAHL_STRINGVARIABLEN * STRINGVARIABLE_LAENGE);

        speicher.assign(SPEICHER_GROESSE, 0);
        pProgrammSpeicherAnfang = speicher.data();
        pProgrammSpeicherEnde = speicher.data() + speicher.size();
        VerzeichnisLeeren();

        SimulationStarten(KeinTakt);
        Speichere(AllgParameter[0], 1);  // German texts
        Speichere(AllgParameter[28], 0);
        SprungmarkenIndexVerwenden(true);

        FehlerZustandLoeschen();
        FehlerStatusLoeschen();
        AlleAblaeufeLeeren();
        // A compile in an earlier test leaves the basic-position runner a
        // restart delay.
        MaschinenSteuerblock.lGrundstellungsStarterVerzoegerung = 0;
        BefehlsTabelleAufbauen();
    }

    void TearDown() override {
        SimulationBeenden();
        BefehlsTabelleAufbauen();
        AlleAblaeufeLeeren();
        FehlerZustandLoeschen();
        FehlerStatusLoeschen();
        VerzeichnisLeeren();
        pProgrammSpeicherAnfang = nullptr;
        pProgrammSpeicherEnde = nullptr;
        Cp3Freigeben();
        SichtenVergessen();
        Cp3AnteileZuruecksetzen();
        DatenordnerSetzen(alterOrdner);
        std::error_code fehler;
        std::filesystem::remove_all(ordner, fehler);
    }

    static void VerzeichnisLeeren() {
        lAnzahlProgramme = 0;
        std::memset(static_cast<void*>(TVXProgramme), 0, sizeof TVXProgramme);
        lZeileInAnmeldung = -1;
        lAnzahlIndexListe = 0;
    }

    // Every slot free, every context and call stack empty, nothing counted.
    static void AlleAblaeufeLeeren() {
        AblaeufeInitialisieren();
        AblaufStringsLoeschen();
        for (int a = 0; a < ANZAHL_ABLAEUFE; ++a) {
            KontextLeeren(atAblaufKontext[a]);
            for (tAblaufKontext& k : atAufrufStapel[a]) KontextLeeren(k);
        }
        lAnzahlLaufendeAblaeufe = 0;
        lAktuellerAblauf = -1;
        pAktuellerBefehl = nullptr;
    }

    // Registers a program text through the program store (check and compile).
    static int32_t Anmelden(const char* name, const char* typ, const std::string& text) {
        return ProgrammTextAnmelden(name, typ, text);
    }

    // Appends a directory row with the text "X" and the given code words (the
    // terminating 0 word is added). Returns the row.
    static int32_t RohProgramm(const char* name, std::vector<uint16_t> code) {
        return RohProgrammEintragen(name, std::move(code));
    }

    // Starts a program in a slot as RUN does: a fresh context with cleared
    // locals at the first record, in use and running, counted.
    static void Starten(int32_t ablauf, const char* name) { ASSERT_TRUE(AblaufStarten(ablauf, name)) << name; }

    // Code offset of a program, and a slot's instruction pointer in words
    // from that program's code start.
    static uint32_t CodeAnfang(const char* name) {
        const int32_t r = SucheProgrammIndex(name);
        return r >= 0 ? TVXProgramme[r].pCodeA : KEINE_ADRESSE;
    }
    static int64_t Ip(int32_t ablauf, const char* name) {
        const uint32_t ip = Lade(atAblaufKontext[ablauf].pBefehl);
        if (ip == KEINE_ADRESSE) return -1;
        return (int64_t{ip} - int64_t{CodeAnfang(name)}) / 2;
    }

    static void FehlerLoeschen() { FehlerZustandLoeschen(); }
};
