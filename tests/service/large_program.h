// A large program text for the transfer tests and benchmarks of the PC server.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

// A generated sequence program of about `bytes` bytes: labels, jumps
// between them and comments, ended by END.
inline std::string GrossesProgramm(size_t bytes) {
    std::string text;
    int marke = 0;
    while (text.size() + 40 < bytes) {
        char zeile[64];
        if (marke % 3 == 0) {
            std::snprintf(zeile, sizeof zeile, "$M%05d ; Sprungziel\r", marke);
        } else {
            std::snprintf(zeile, sizeof zeile, "JMP M%05d ; zurueck zur Marke\r", (marke / 3) * 3);
        }
        text += zeile;
        ++marke;
    }
    return text + "END\r";
}
