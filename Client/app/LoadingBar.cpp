/*
 * Turns the loading step into a bar width, one call per frame.
 */
#include "app/LoadingBar.h"

void CLoadingBar::Reset(uint32_t dwNow) {
    m_nShown = 0;
    m_nTarget = 0;
    m_fWidth = 0.0f;
    m_dwLastAdvance = dwNow;
}

float CLoadingBar::Step(int nStep, uint32_t dwNow, float sx) {
    if (nStep < 0)
        nStep = 0;
    if (nStep > 20)
        nStep = 20;
    // The integer division comes first, so odd steps round down: step 7 gives 3 * 10 = 30 percent.
    m_nTarget = nStep / 2 * 10;
    if (m_nShown < m_nTarget && dwNow - m_dwLastAdvance >= 10) {
        ++m_nShown;
        m_dwLastAdvance = dwNow;
    }
    if (nStep == 20)
        m_fWidth = sx * 482.0f * static_cast<float>(m_nTarget) * 0.01f;
    else if (sx * 483.0f * static_cast<float>(m_nShown) * 0.01f > m_fWidth)
        m_fWidth += 1.0f;
    return m_fWidth;
}
