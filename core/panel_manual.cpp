#include "core/panel_manual.h"

std::atomic<uint16_t> wVaduvTaste101{0};
std::atomic<uint16_t> wVaduvReferenzfahrtTaste{0};
std::atomic<uint16_t> wVaduvSchleichgangTaste{0};
std::atomic<uint16_t> wVaduvManuellGeschwTaste{0};
std::atomic<uint16_t> wVaduvReferenzGeschwTaste{0};
std::atomic<uint16_t> wVaduvInkrementMinusTaste{0};
std::atomic<uint16_t> wVaduvInkrementPlusTaste{0};
std::atomic<uint16_t> wVaduvFahrMinusTaste{0};
std::atomic<uint16_t> wVaduvFahrPlusTaste{0};
std::atomic<uint16_t> wVaduvGrenzenWahl{0};
std::atomic<uint16_t> wVaduvFahrZielTaste{0};
std::atomic<uint16_t> wVaduvSchrittPlusTaste{0};
std::atomic<uint16_t> wVaduvSchrittMinusTaste{0};
std::atomic<float> fVaduvZielPosition{0.0f};
std::atomic<float> fVaduvSchrittweite{0.0f};
std::atomic<float> fVaduvManuellGeschwindigkeit{0.0f};
std::atomic<uint16_t> wVaduvGeschwindigkeitsWahl{0};

std::atomic<uint16_t>* VaduvTastenWort(int32_t reg) {
    static std::atomic<uint16_t>* const WORTE[13] = {
        &wVaduvTaste101,           &wVaduvReferenzfahrtTaste,  &wVaduvSchleichgangTaste, &wVaduvManuellGeschwTaste,
        &wVaduvReferenzGeschwTaste, &wVaduvInkrementMinusTaste, &wVaduvInkrementPlusTaste, &wVaduvFahrMinusTaste,
        &wVaduvFahrPlusTaste,      &wVaduvGrenzenWahl,         &wVaduvFahrZielTaste,     &wVaduvSchrittPlusTaste,
        &wVaduvSchrittMinusTaste,
    };
    if (reg < 101 || reg > 113) return nullptr;
    return WORTE[reg - 101];
}
