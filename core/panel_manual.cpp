#include "core/panel_manual.h"

tVaduvHandbetrieb VaduvHandbetrieb{};

std::atomic<uint16_t>* VaduvTastenWort(int32_t reg) {
    static std::atomic<uint16_t>* const WORTE[13] = {
        &VaduvHandbetrieb.wVaduvTaste101,           &VaduvHandbetrieb.wVaduvReferenzfahrtTaste,  &VaduvHandbetrieb.wVaduvSchleichgangTaste, &VaduvHandbetrieb.wVaduvManuellGeschwTaste,
        &VaduvHandbetrieb.wVaduvReferenzGeschwTaste, &VaduvHandbetrieb.wVaduvInkrementMinusTaste, &VaduvHandbetrieb.wVaduvInkrementPlusTaste, &VaduvHandbetrieb.wVaduvFahrMinusTaste,
        &VaduvHandbetrieb.wVaduvFahrPlusTaste,      &VaduvHandbetrieb.wVaduvGrenzenWahl,         &VaduvHandbetrieb.wVaduvFahrZielTaste,     &VaduvHandbetrieb.wVaduvSchrittPlusTaste,
        &VaduvHandbetrieb.wVaduvSchrittMinusTaste,
    };
    if (reg < 101 || reg > 113) return nullptr;
    return WORTE[reg - 101];
}
