#include "player/PcManager.h"

#include "app/MousePickRay.h"
#include "app/Placeholder.h"
#include "app/WorldInputPending.h"
#include "net/ClientSession.h"
#include "platform/MathOps.h"
#include "world/Map.h"

#include <algorithm>
#include <cmath>

namespace {

// How far the ground click looks along the pick ray, in world units.
constexpr int kGroundMarchLength = 2500;
constexpr float kGroundCellsPerUnit = 0.125f;

} // namespace

bool CPcManager::OnWorldClick(int /*nButton*/) {
    // TODO: the picks of NPCs, players and dropped items under the cursor and
    // the own character's click handling; until they exist a click on the
    // ground walks there.
    plat::Vec3 vStart = {}, vDir = {};
    GetMousePickRay(vStart, vDir);
    if (!(plat::Length(vDir) > 0.0f))
        return true;
    vDir = plat::Normalize(vDir);
    const int nSide = std::min(2 * g_Map.m_nMapSize, CMapBase::kGridSide);
    for (int step = 1; step <= kGroundMarchLength; ++step) {
        const plat::Vec3 p = plat::Add(vStart, plat::Scale(vDir, static_cast<float>(step)));
        const float fx = std::floor(p.x * kGroundCellsPerUnit);
        const float fz = std::floor(p.z * kGroundCellsPerUnit);
        if (!(fx >= 0.0f && fz >= 0.0f && fx < static_cast<float>(nSide) && fz < static_cast<float>(nSide)))
            continue; // no ground outside the map
        const int nCellX = static_cast<int>(fx);
        const int nCellZ = static_cast<int>(fz);
        if (p.y >= g_Map.GetTerrainHeight(nCellX, nCellZ))
            continue;
        if (m_nMapWidth > 0 && nCellZ * m_nMapWidth + nCellX == m_MyEntry.nCell)
            return true;
        CharAction move = {};
        move.Clear();
        move.code = 257;
        move.cellX = nCellX;
        move.cellZ = nCellZ;
        m_MyCharacter.SetActionEvent(move);
        return true;
    }
    return true;
}

void CPcManager::SendChatLine(const char* pszText) {
    // TODO: the chat commands; until they exist every line is normal chat.
    PlaceholderCall("CPcManager::SendChatLine");
    g_Session.SendNormalChat(pszText);
}
