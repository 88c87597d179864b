// A fresh data folder per test and the reset of the battery-backed area's
// views, for the tests that carve that area out of the platform's mapped file.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/battery_area.h"
#include "platform/files.h"
#include "platform/registry.h"

// Sets every view into the battery-backed area to null (and the data tables
// that point into it), so that after the mapping is freed no test reaches
// into the mapping of an earlier one.
inline void SichtenVergessen() {
    RemanentBereich = nullptr;
    NRegister = nullptr;
    RRegister = nullptr;
    Merker = nullptr;
    StringVariablen = nullptr;
    pBetriebssekundenGespeichert = nullptr;
    pFehlerHistorieIndex = nullptr;
    FehlerHistorie = nullptr;
    pMeldungsHistorieIndex = nullptr;
    MeldungsHistorie = nullptr;
    std::memset(DatenTabellen, 0, sizeof DatenTabellen);
}

// Makes an empty folder "<tmp>/<suite>_<test>" for the running test, sets it
// as the data folder and forgets the registry read from an earlier one.
// Returns the folder.
inline std::string FrischerDatenordner() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string ordner = std::string(TVX_TEST_TMP) + "/" + info->test_suite_name() + "_" + info->name();
    std::filesystem::remove_all(ordner);
    std::filesystem::create_directories(ordner);
    DatenordnerSetzen(ordner);
    RegistryVergessen();
    return ordner;
}
