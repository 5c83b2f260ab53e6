/*
 * Maps the loading step to a percent range, creeps through it frame by frame and formats the
 * result behind a label.
 */
#include "app/LoadingText.h"

#include <cstdio>

CLoadingText::Range CLoadingText::StepRange(int nStep) {
    static constexpr Range kRanges[] = {{0, 10},   {30, 50}, {50, 70}, {70, 80}, {80, 90},
                                        {90, 100}, {0, 10},  {10, 20}, {20, 100}};
    if (nStep < kFirstStep || nStep > kLastStep)
        return {0, 0};
    return kRanges[nStep - kFirstStep];
}

int CLoadingText::Step(int nStep, uint32_t dwNow) {
    if (nStep < kFirstStep || nStep > kLastStep)
        return -1;
    const Range range = StepRange(nStep);
    // The ranges do not rise steadily: going from step 6 at 95 percent to step 7 drops to 0.
    if (nStep != m_nStep) {
        m_nStep = nStep;
        m_nShown = range.low;
        m_dwLastRise = dwNow;
        return m_nShown;
    }
    // Unsigned difference: the millisecond clock may wrap.
    if (dwNow - m_dwLastRise > kRiseInterval) {
        // A late frame still adds one point: 350 ms give one, not three.
        m_dwLastRise = dwNow;
        if (m_nShown < range.high)
            ++m_nShown;
    }
    return m_nShown;
}

std::string CLoadingText::Format(const char* pszLabel, int nPercent) {
    char szPercent[16];
    std::snprintf(szPercent, sizeof(szPercent), "(%d%%)", nPercent);
    return std::string(pszLabel != nullptr ? pszLabel : "") + szPercent;
}
