#pragma once

#include <cstdint>

// The roaming point of the own character's automatic action: where it walks
// when it is stuck, away from its home cell and back.
class CRoamPoint {
public:
    // Flag 0: the target becomes the home cell. Flag 1: the target moves
    // 1..5 cells in x and in y, at most twice the map size in blocks. Then
    // the flag flips.
    void Toggle();

    int32_t m_nTargetX = 0;
    int32_t m_nTargetY = 0;
    int32_t m_nHomeX = 0;
    int32_t m_nHomeY = 0;
    uint8_t m_bFlag = 0;
    uint8_t m_bOn = 0;         // the automatic hunting roams around the home cell
    uint32_t m_dwLastKill = 0; // tick of the last kill of the automatic hunting
};

// The own character's roaming point.
extern CRoamPoint g_RoamPoint;
