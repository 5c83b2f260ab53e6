#pragma once

#include "ui/windows/ItemSlot.h"

#include <cstdint>

// The automatic-play state of window 62.
class CAutoPlay {
public:
    CAutoPlay() { Reset(); }

    // Every field 0, then the first byte of the flag block 1.
    void Reset();

    int32_t m_nWork[3];
    uint8_t m_byNumbers[2]; // the two numbers entered in window 62
    uint8_t m_Flags[10];
    CItemSlot m_Potions[6];
    int32_t m_bActive;
    int32_t m_nStartX;
    int32_t m_nStartY;
    int32_t m_bPickUp;
};
