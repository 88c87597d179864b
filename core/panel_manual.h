// The panel words of the panel's manual mode (operating state 3), VaduvHandbetrieb: the key
// words and values the system console writes through Modbus unit 149, and
// the speed and selection the mode sets for the console to read back. The
// manual request byte itself is bVaduvManuellAnforderung (operating_state.h)
// and the selected axis wAusgewaehlteAchse (interpreter/system_operands.h).
// Written by the Modbus threads, read and cleared by the operating-mode
// thread, without a lock.
#pragma once
#include <atomic>
#include <cstdint>

struct tVaduvHandbetrieb {
    std::atomic<uint16_t> wVaduvTaste101;             // register 101, no action
    std::atomic<uint16_t> wVaduvReferenzfahrtTaste;   // 102 homing while held
    std::atomic<uint16_t> wVaduvSchleichgangTaste;    // 103 select the creep speed
    std::atomic<uint16_t> wVaduvManuellGeschwTaste;   // 104 select the manual speed
    std::atomic<uint16_t> wVaduvReferenzGeschwTaste;  // 105 select the homing speed
    std::atomic<uint16_t> wVaduvInkrementMinusTaste;  // 106 one increment negative
    std::atomic<uint16_t> wVaduvInkrementPlusTaste;   // 107 one increment positive
    std::atomic<uint16_t> wVaduvFahrMinusTaste;       // 108 move negative while held
    std::atomic<uint16_t> wVaduvFahrPlusTaste;        // 109 move positive while held
    std::atomic<uint16_t> wVaduvGrenzenWahl;          // 110 0 software limits, else travel limits
    std::atomic<uint16_t> wVaduvFahrZielTaste;        // 111 move to the target while held
    std::atomic<uint16_t> wVaduvSchrittPlusTaste;     // 112 step by the step width positive
    std::atomic<uint16_t> wVaduvSchrittMinusTaste;    // 113 step by the step width negative
    std::atomic<float> fVaduvZielPosition;            // 400-401 target in user units
    std::atomic<float> fVaduvSchrittweite;            // 600-601 step width in user units
    std::atomic<float> fVaduvManuellGeschwindigkeit;  // the speed in use
    std::atomic<uint16_t> wVaduvGeschwindigkeitsWahl; // 1 creep, 2 manual, 3 homing
};
extern tVaduvHandbetrieb VaduvHandbetrieb;

// The word of registers 101..113; nullptr for any other register.
std::atomic<uint16_t>* VaduvTastenWort(int32_t reg);
