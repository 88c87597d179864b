// The stacks' depth by thread kind, as the platform measured them
// (StapelMessungEinschalten before the threads were created): one line per
// kind (the name without its trailing digits) with the number of threads, the
// deepest use of any of them and the size each got.
#pragma once

#include <cstdio>
#include <map>
#include <string>

#include "platform/platform.h"

inline void StapelTiefenSchreiben(FILE* ziel) {
    static tStapelTiefe tiefen[512];
    const int n = StapelTiefen(tiefen, 512);
    struct Art {
        int anzahl = 0;
        size_t tiefe = 0;
        size_t groesse = 0;
    };
    std::map<std::string, Art> arten;
    for (int i = 0; i < n; ++i) {
        std::string name = tiefen[i].name;
        while (!name.empty() && name.back() >= '0' && name.back() <= '9') name.pop_back();
        Art& a = arten[name];
        ++a.anzahl;
        if (tiefen[i].tiefe > a.tiefe) a.tiefe = tiefen[i].tiefe;
        if (tiefen[i].groesse > a.groesse) a.groesse = tiefen[i].groesse;
    }
    std::fprintf(ziel, "%-16s %7s %12s %12s\n", "thread", "count", "deepest KiB", "stack KiB");
    for (const auto& [name, a] : arten) {
        std::fprintf(ziel, "%-16s %7d %12.1f %12.1f\n", name.c_str(), a.anzahl, static_cast<double>(a.tiefe) / 1024.0,
                     static_cast<double>(a.groesse) / 1024.0);
    }
}
