// A buffer of the battery-backed area's layout standing in for it, so that
// raised errors can enter the error history in tests that map no area:
// while an instance lives, the area and the history views point into the
// buffer (history empty); its end puts the previous views back.
#pragma once
#include <cstdint>

#include "core/battery_area.h"

class FehlerHistorieErsatz {
public:
    FehlerHistorieErsatz()
        : alterBereich_(RemanentBereich), alterIndex_(pFehlerHistorieIndex), alteHistorie_(FehlerHistorie) {
        RemanentBereich = &bereich_;
        pFehlerHistorieIndex = &bereich_.lFehlerHistorieIndex;
        FehlerHistorie = bereich_.FehlerHistorie;
    }
    ~FehlerHistorieErsatz() {
        RemanentBereich = alterBereich_;
        pFehlerHistorieIndex = alterIndex_;
        FehlerHistorie = alteHistorie_;
    }
    FehlerHistorieErsatz(const FehlerHistorieErsatz&) = delete;
    FehlerHistorieErsatz& operator=(const FehlerHistorieErsatz&) = delete;

private:
    tRemanentBereich bereich_{};
    tRemanentBereich* alterBereich_;
    int32_t* alterIndex_;
    FehlerHistorieEintrag* alteHistorie_;
};
