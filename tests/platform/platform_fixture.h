// Common set-up of the platform tests: an own empty data folder per test and
// the platform's global state back to its defaults before and after.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/cp3api.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"

class PlattformTest : public ::testing::Test {
protected:
    std::string ordner;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        ordner = std::string(TVX_TEST_TMP) + "/platform/" + info->test_suite_name() + "_" + info->name();
        std::filesystem::remove_all(ordner);
        std::filesystem::create_directories(ordner);
        Zuruecksetzen();
        DatenordnerSetzen(ordner);
    }

    void TearDown() override {
        Zuruecksetzen();
        std::error_code fehler;
        std::filesystem::remove_all(ordner, fehler);
    }

    static void Zuruecksetzen() {
        Cp3Freigeben();
        RegistryVergessen();
        Cp3AnteileZuruecksetzen();
        Cp3BatterieLeerSetzen(false);
        Cp3SchreibFehlerSetzen(0);
        Cp3KopierMelderSetzen(nullptr);
        SpeicherkarteAntwortSetzen(-1);
        QuitZuruecksetzen();
    }

    std::string Pfad(const std::string& rest) const { return ordner + "/" + rest; }

    static std::string Inhalt(const std::string& pfad) {
        std::ifstream f(pfad, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

    static void Schreiben(const std::string& pfad, const std::string& inhalt) {
        std::ofstream f(pfad, std::ios::binary | std::ios::trunc);
        f << inhalt;
    }

    // Runs `kind` in a forked child and returns its wait status. The child
    // leaves with _exit, never through the test framework.
    template <typename F>
    static int ImKind(F kind) {
        pid_t pid = fork();
        if (pid == 0) {
            int code = kind();
            _exit(code);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    }
};
