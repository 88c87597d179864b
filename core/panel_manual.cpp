/*
 * Maps the Modbus key registers 101 to 113 onto the words of the one VaduvHandbetrieb record, in
 * register order.
 */
#include "core/panel_manual.h"

tVaduvHandbetrieb VaduvHandbetrieb{};

std::atomic<uint16_t>* VaduvTastenWort(int32_t reg) {
    tVaduvHandbetrieb& h = VaduvHandbetrieb;
    std::atomic<uint16_t>* const WORTE[13] = {
        &h.wVaduvTaste101, &h.wVaduvReferenzfahrtTaste, &h.wVaduvSchleichgangTaste, &h.wVaduvManuellGeschwTaste,
        &h.wVaduvReferenzGeschwTaste, &h.wVaduvInkrementMinusTaste, &h.wVaduvInkrementPlusTaste, &h.wVaduvFahrMinusTaste,
        &h.wVaduvFahrPlusTaste, &h.wVaduvGrenzenWahl, &h.wVaduvFahrZielTaste, &h.wVaduvSchrittPlusTaste,
        &h.wVaduvSchrittMinusTaste,
    };
    // Register 109 gives WORTE[8], wVaduvFahrPlusTaste; 100 or 114 give nullptr.
    if (reg < 101 || reg > 113) return nullptr;
    return WORTE[reg - 101];
}
