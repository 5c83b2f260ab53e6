/*
 * Alternates the roaming target between the home cell and a random point up to five cells further
 * along both axes, one leg per Toggle call.
 */
#include "ui/windows/RoamPoint.h"

#include "platform/Random.h"
#include "world/Map.h"

#include <algorithm>

CRoamPoint g_RoamPoint;

void CRoamPoint::Toggle() {
    if (m_bFlag == 0) {
        m_nTargetX = m_nHomeX;
        m_nTargetY = m_nHomeY;
    } else if (m_bFlag == 1) {
        const int limit = 2 * g_Map.m_nMapSize;
        m_nTargetX = std::min(m_nTargetX + 1 + plat::CrtRand() % 5, limit);
        m_nTargetY = std::min(m_nTargetY + 1 + plat::CrtRand() % 5, limit);
    }
    m_bFlag = m_bFlag == 0 ? 1 : 0;
}
