#pragma once

#include <cstdint>

// The bar of the loading screen: a shown percent that climbs by one every
// 10 ms toward the loading step's percent, and a bar width that follows it by
// at most one pixel a frame.
class CLoadingBar {
public:
    // Counter, target and width 0; the last advance now.
    void Reset(uint32_t dwNow);
    // One frame at loading step nStep (0..20) with the horizontal layout
    // scale sx; returns the bar width in pixels.
    float Step(int nStep, uint32_t dwNow, float sx);

    int Shown() const { return m_nShown; }
    int Target() const { return m_nTarget; }
    float Width() const { return m_fWidth; }

private:
    int m_nShown = 0;  // shown percent
    int m_nTarget = 0; // percent of the loading step
    float m_fWidth = 0.0f;
    uint32_t m_dwLastAdvance = 0;
};
