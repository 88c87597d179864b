// The drive families with a simulated drive and the story each of them tells
// alone on the bus at CAN-ID 1: the first start classifies the drive, the
// second applies the stored configuration and parameters, and an automatic
// program switches the axis on where its enable mode needs it, homes it,
// moves it absolutely to a target inside the default limits and stores the
// position in increments and user units. One table for the controller in
// simulated time and for the executable, so the two tell the same story.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

#include "axes/parameter_sets.h"

struct tFamilie {
    const char* name;
    const char* bus;          // TVX_SIM_BUS family
    uint32_t typ;             // the drive type the first start classifies
    float skalierung;         // the type's default scale, increments per unit
    float geschwindigkeit;    // its default traverse speed, units per second
    float ziel;               // inside the default limits, whole increments
};

inline void PrintTo(const tFamilie& f, std::ostream* os) { *os << f.name; }

// Targets a little under half a second away at the traverse speed.
inline const tFamilie FAMILIEN[] = {
    {"EPOS", "epos", 22, 200.0f, 100.0f, 43.75f},
    {"kinoTAR_S2", "kinotar", 17, 100.0f, 600.0f, 262.5f},
    {"LinMot_E1100", "linmot-e1100", 11, 10000.0f, 100.0f, 43.75f},
    {"LinMot_B1100", "linmot-b1100", 23, 10000.0f, 100.0f, 43.75f},
    {"orbiDYN", "orbidyn", 16, 200.0f, 100.0f, 43.75f},
    {"Skarnavel", "skarnavel", 12, 4.096f, 5000.0f, 2187.5f},
    {"RQ3", "rq3", 30, 64.0f, 600.0f, 262.5f},
    {"RQ8", "rq8", 31, 40.0f, 600.0f, 262.5f},
    {"vennaFLUX", "vennaflux", 32, 1000.0f, 1.0f, 0.625f},
    {"QJRT", "qjrt", 34, 400.0f, 2.0f, 0.875f},
};

inline std::string FamilienBus(const tFamilie& f) { return std::string(f.bus) + ":1"; }

// The N- and R-register the program stores the position in.
constexpr int FAMILIEN_REGISTER = 11;

inline int32_t FamilienZielInkremente(const tFamilie& f) {
    return static_cast<int32_t>(std::lround(f.ziel * f.skalierung));
}

// The automatic program; axes of enable mode 4 are switched on by the
// program start itself.
inline std::string FamilienProgramm(const tFamilie& f) {
    const tAchsParameterZeile* vorgabe = AchsParameterVorgaben(static_cast<int32_t>(f.typ));
    const bool einschalten = vorgabe[49].fDefault != 4.0f;
    char zeilen[160];
    std::snprintf(zeilen, sizeof zeilen, "G25.A1\rG90.A1\rA1:=%g\rN%d:=A1\rR%d:=A1\rEND\r", static_cast<double>(f.ziel),
                  FAMILIEN_REGISTER, FAMILIEN_REGISTER);
    return std::string(einschalten ? "ON.A1\r" : "") + zeilen;
}

// The move's duration from distance and speed, in ms.
inline double FamilienSollDauerMs(const tFamilie& f, int32_t strecke) {
    return 1000.0 * std::abs(strecke) / (static_cast<double>(f.geschwindigkeit) * static_cast<double>(f.skalierung));
}

// A realistic duration for a move of `sollMs` from the last report of the
// start position to the first report of the target: the drive reports every
// 10 ms, so two frames of slack beside the ramps' share.
inline double FamilienKuerzesteDauerMs(double sollMs) { return 0.8 * sollMs - 20; }
inline double FamilienLaengsteDauerMs(double sollMs) { return 1.25 * sollMs + 20; }
