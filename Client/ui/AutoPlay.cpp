/*
 * Gives the automatic-play state its starting values, both at construction and on a later reset.
 */
#include "ui/AutoPlay.h"

#include <cstring>

void CAutoPlay::Reset() {
    std::memset(m_nWork, 0, sizeof(m_nWork));
    std::memset(m_byNumbers, 0, sizeof(m_byNumbers));
    std::memset(m_Flags, 0, sizeof(m_Flags));
    std::memset(static_cast<void*>(m_Potions), 0, sizeof(m_Potions));
    m_bActive = 0;
    m_nStartX = 0;
    m_nStartY = 0;
    m_bPickUp = 0;
    // Has to follow the memset, which would clear it again.
    m_Flags[0] = 1;
}
