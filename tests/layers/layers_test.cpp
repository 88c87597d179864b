// The layers of the house: every #include "folder/..." of the sources names a
// folder on a lower floor than the includer's own (or its own folder). The
// floors, bottom to top, are those of the README; drives and devices share a
// floor and may not include each other, nor may checker and programs' peers on
// other floors reach up. sim stands on the platform and is used only by the
// runtime, the executable, tests and benchmarks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Floor of each source folder (the folder is the first path component of an
// include; drives/cia402 and drives/servo are both "drives").
const std::map<std::string, int> STOCKWERK = {
    {"platform", 0}, {"sim", 1},       {"core", 2},     {"can", 3},         {"axes", 4},
    {"drives", 5},   {"devices", 5},   {"channels", 6}, {"checker", 7},     {"programs", 8},
    {"interpreter", 9}, {"service", 10}, {"modbus", 11}, {"runtime", 12},  {"app", 13},
};

bool Erlaubt(const std::string& von, const std::string& nach) {
    if (von == nach) return true;
    // sim stands on the platform only; of the code only runtime and app use it.
    if (nach == "sim") return von == "runtime" || von == "app";
    if (von == "sim") return nach == "platform";
    const auto a = STOCKWERK.find(von);
    const auto b = STOCKWERK.find(nach);
    if (a == STOCKWERK.end() || b == STOCKWERK.end()) return false;
    return b->second < a->second;
}

struct tVerstoss {
    std::string datei;
    int zeile;
    std::string include;
};

// Every include of a folder-qualified project header that `von` may not use.
std::vector<tVerstoss> Pruefe(const fs::path& wurzel, const std::string& ordner) {
    static const std::regex INCLUDE(R"(^\s*#\s*include\s+"([^"/]+)/[^"]+")");
    std::vector<tVerstoss> verstoesse;
    const fs::path verzeichnis = wurzel / ordner;
    if (!fs::is_directory(verzeichnis)) return verstoesse;
    for (const auto& eintrag : fs::recursive_directory_iterator(verzeichnis)) {
        const auto endung = eintrag.path().extension();
        if (endung != ".cpp" && endung != ".h") continue;
        std::ifstream datei(eintrag.path());
        std::string zeile;
        int nummer = 0;
        while (std::getline(datei, zeile)) {
            ++nummer;
            std::smatch treffer;
            if (!std::regex_search(zeile, treffer, INCLUDE)) continue;
            const std::string ziel = treffer[1];
            if (STOCKWERK.count(ziel) == 0) continue;  // not a source folder (a system header path)
            if (!Erlaubt(ordner, ziel))
                verstoesse.push_back({fs::relative(eintrag.path(), wurzel).string(), nummer, zeile});
        }
    }
    return verstoesse;
}

TEST(Layers, EveryIncludeGoesDown) {
    const fs::path wurzel = TVX_SOURCE_DIR;
    ASSERT_TRUE(fs::is_directory(wurzel / "core")) << wurzel;
    int anzahl = 0;
    for (const auto& [ordner, stockwerk] : STOCKWERK) {
        (void)stockwerk;
        for (const auto& v : Pruefe(wurzel, ordner)) {
            ADD_FAILURE() << v.datei << ":" << v.zeile << ": " << v.include << "  (" << ordner
                          << " may not include this folder)";
            ++anzahl;
        }
    }
    EXPECT_EQ(anzahl, 0);
}

TEST(Layers, RulesOfTheFloors) {
    struct Fall {
        const char* von;
        const char* nach;
        bool erlaubt;
    };
    const Fall faelle[] = {
        {"core", "platform", true},   {"core", "runtime", false},   {"can", "drives", false},
        {"drives", "can", true},      {"drives", "devices", false}, {"devices", "drives", false},
        {"programs", "checker", true}, {"checker", "programs", false}, {"modbus", "service", true},
        {"service", "modbus", false}, {"runtime", "sim", true},     {"interpreter", "sim", false},
        {"sim", "platform", true},    {"sim", "core", false},       {"platform", "sim", false},
        {"app", "runtime", true},
    };
    for (const auto& f : faelle) EXPECT_EQ(Erlaubt(f.von, f.nach), f.erlaubt) << f.von << " -> " << f.nach;
}

}  // namespace
