// Common set-up of the program store tests: an own data folder with the
// program and metadata folders, an own block of program memory followed by
// guard bytes, an empty directory and the simulated clock (so the pauses of
// the check, the compiler and the take-over cost no real time).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "checker/checker.h"
#include "core/config.h"
#include "runtime/startup.h"
#include "interpreter/sequence.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "programs/compiler.h"
#include "programs/link.h"
#include "programs/program_files.h"
#include "programs/registration.h"
#include "programs/store.h"
#include "support/program_store_reset.h"

// Fixture for each test: SetUp gives the test its own data folder, a fresh guarded program memory,
// an empty directory and a started simulated clock; TearDown undoes these so later tests start
// clean.
class ProgrammSpeicherTest : public ::testing::Test {
protected:
    // Guard bytes placed after program memory; WaechterUnberuehrt checks them to catch writes past
    // pProgrammSpeicherEnde.
    static constexpr size_t WAECHTER = 4096;
    static constexpr uint8_t WAECHTER_BYTE = 0xA5;
    static constexpr uint32_t STANDARD_GROESSE = 2000000;

    std::string ordner;
    std::vector<uint8_t> speicher;
    // Static because ZaehlTakt is handed to SimulationStarten as a plain function; it counts the
    // simulated ticks.
    static inline uint64_t takte = 0;

    static void ZaehlTakt() { ++takte; }

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder is named after suite and test, so no two tests share files.
        ordner = std::string(TVX_TEST_TMP) + "/programs/" + info->test_suite_name() + "_" + info->name();
        // Clears anything a previous run left in this folder.
        std::filesystem::remove_all(ordner);
        std::filesystem::create_directories(ordner + "/FlashDrv/TORVEX/PROGRAMME");
        std::filesystem::create_directories(ordner + "/FlashDrv/TORVEX/PROGRAMMEMETADATEN");
        DatenordnerSetzen(ordner);
        std::strcpy(wcProgrammePfad, "FlashDrv\\TORVEX\\PROGRAMME\\");
        std::strcpy(wcMetadatenPfad, "FlashDrv\\TORVEX\\PROGRAMMEMETADATEN\\");
        SpeicherAnlegen(STANDARD_GROESSE);
        SpeicherZuruecksetzen();
        // The tick count is reset before the clock starts, so each test counts from zero.
        takte = 0;
        SimulationStarten(ZaehlTakt);
        Speichere(AllgParameter[0], 1);  // German texts
        // Parameter 28 at 0 keeps the ZNX list switched off unless a test sets it.
        Speichere(AllgParameter[28], 0);
        SprungmarkenIndexVerwenden(true);
        LokaleZeitFestlegen(nullptr);
    }

    void TearDown() override {
        SimulationBeenden();
        LokaleZeitFestlegen(nullptr);
        SprungmarkenIndexVerwenden(true);
        SpeicherZuruecksetzen();
        // The memory vector belongs to this fixture, so the global pointers are cleared rather
        // than left pointing into it.
        pProgrammSpeicherAnfang = nullptr;
        pProgrammSpeicherEnde = nullptr;
        std::error_code fehler;
        // The error_code form keeps a failed cleanup from throwing out of TearDown.
        std::filesystem::remove_all(ordner, fehler);
    }

    // Program memory of `groesse` bytes (zero), followed by guard bytes.
    void SpeicherAnlegen(uint32_t groesse) {
        // The whole vector is filled with the guard byte first and then the front `groesse` bytes
        // are zeroed; for 256 that gives 4352 bytes with offsets 256 to 4351 at 0xA5.
        speicher.assign(groesse + WAECHTER, WAECHTER_BYTE);
        std::memset(speicher.data(), 0, groesse);
        pProgrammSpeicherAnfang = speicher.data();
        pProgrammSpeicherEnde = speicher.data() + groesse;
    }

    bool WaechterUnberuehrt() const {
        // Scans only the guard area, from the end of program memory to the end of the vector.
        for (const uint8_t* p = pProgrammSpeicherEnde; p < speicher.data() + speicher.size(); ++p) {
            if (*p != WAECHTER_BYTE) return false;
        }
        return true;
    }

    static void SpeicherZuruecksetzen() { ProgrammSpeicherLeeren(); }

    // Puts `vorher`, STX, the text and ETX into the transfer buffer.
    static void PufferFuellen(const std::string& text, const std::string& vorher = "") {
        std::memset(acUebertragungsPuffer, 0, sizeof acUebertragungsPuffer);
        std::string inhalt = vorher + '\x02' + text + '\x03';
        // The copy is cut at the buffer size, so an over-long input loses its tail, ETX included.
        std::memcpy(acUebertragungsPuffer, inhalt.data(), std::min(inhalt.size(), sizeof acUebertragungsPuffer));
    }

    static int32_t Anmelden(const char* name, const char* typ, const std::string& text,
                            const std::string& vorher = "") {
        PufferFuellen(text, vorher);
        TextFeldSetzen(acProgrammName, sizeof acProgrammName, name);
        TextFeldSetzen(acProgrammTyp, sizeof acProgrammTyp, typ);
        return ProgrammAnmelden();
    }

    static std::string Text(int32_t zeile) {
        const tTVXProgramm& z = TVXProgramme[zeile];
        // pAsciiA is an offset into program memory and is turned into an address first.
        return std::string(reinterpret_cast<const char*>(ProgrammSpeicherAdresse(z.pAsciiA)), z.lTextBytes);
    }

    // Code words pCodeA..pCodeE, the terminating 0 word included.
    static std::vector<uint16_t> Code(int32_t zeile) {
        const tTVXProgramm& z = TVXProgramme[zeile];
        const auto* w = reinterpret_cast<const uint16_t*>(ProgrammSpeicherAdresse(z.pCodeA));
        // pCodeE is the byte offset of the final 0 word, so the count is (pCodeE − pCodeA)/2 + 1;
        // for offsets 16 and 64 that is 25 words.
        return std::vector<uint16_t>(w, w + (z.pCodeE - z.pCodeA) / 2 + 1);
    }

    std::string Pfad(const std::string& rest) const { return ordner + "/" + rest; }
    std::string ProgrammDatei(const std::string& name) const { return Pfad("FlashDrv/TORVEX/PROGRAMME/" + name); }

    static std::string Inhalt(const std::string& pfad) {
        std::ifstream f(pfad, std::ios::binary);
        // A missing or unreadable file gives an empty string.
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

    static void Schreiben(const std::string& pfad, const std::string& inhalt) {
        // The file is truncated, so any earlier content is replaced.
        std::ofstream f(pfad, std::ios::binary | std::ios::trunc);
        f << inhalt;
    }
};
