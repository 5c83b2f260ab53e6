// What lies under the mouse: the ray/triangle tests, the pick boxes of
// dropped items and NPCs, and the terrain cell.
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/MousePickRay.h"
#include "app/Utilities.h"
#include "platform/MathOps.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/NpcTalkWindow.h"
#include "world/Map.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr int kPickDeathAction = 298;

// The interface or the player manager holds the mouse.
bool IsPickMouseHeld() {
    return g_InterfaceManager.HoldsMouse() || g_Pc.m_bInputBlocked != 0;
}

// The cursor pair of a hit: the hardware kind with "sysmouse", else the
// software kind.
void SetPickCursor(uint8_t byHardware, uint8_t bySoftware) {
    if (g_App.m_Settings.bySysMouse == 1)
        g_App.SetGameCursor(byHardware);
    else
        g_App.m_nSoftCursorKind = bySoftware;
}

plat::Vec3 TransformPoint(const plat::Vec3& v, const plat::Matrix4& m) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2]};
}

// The upright box round a model box turned and moved by m: the two
// transformed corners alone bound only part of a turned box (an NPC facing
// sideways could not be clicked at its feet).
void TurnedBoxBounds(const plat::Vec3& a, const plat::Vec3& b, const plat::Matrix4& m, plat::Vec3& lo,
                     plat::Vec3& hi) {
    lo = hi = TransformPoint(a, m);
    for (int i = 1; i < 8; ++i) {
        const plat::Vec3 p =
            TransformPoint({(i & 1) ? b.x : a.x, (i & 2) ? b.y : a.y, (i & 4) ? b.z : a.z}, m);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
}

// A quick rejection: the ray in front of its start misses the box grown a
// little on every side (the faces' own tests decide the rest).
bool PickSlabsMeet(const plat::Vec3& vStart, const plat::Vec3& vDir, const plat::Vec3& lo,
                   const plat::Vec3& hi) {
    constexpr float kMargin = 0.01f;
    const float s[3] = {vStart.x, vStart.y, vStart.z}, d[3] = {vDir.x, vDir.y, vDir.z};
    const float a[3] = {lo.x - kMargin, lo.y - kMargin, lo.z - kMargin};
    const float b[3] = {hi.x + kMargin, hi.y + kMargin, hi.z + kMargin};
    float tNear = 0.0f, tFar = std::numeric_limits<float>::max();
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (s[i] < a[i] || s[i] > b[i])
                return false;
            continue;
        }
        float t1 = (a[i] - s[i]) / d[i], t2 = (b[i] - s[i]) / d[i];
        if (t1 > t2)
            std::swap(t1, t2);
        tNear = std::max(tNear, t1);
        tFar = std::min(tFar, t2);
        if (tNear > tFar)
            return false;
    }
    return true;
}

} // namespace

bool CMapBase::IntersectRayTriangle(const plat::Vec3& vStart, const plat::Vec3& vDir, const plat::Vec3& a,
                                    const plat::Vec3& b, const plat::Vec3& c, float* pT, float* pU,
                                    float* pV) {
    return ::IntersectRayTriangle(vStart, vDir, a, b, c, pT, pU, pV);
}

bool CMapBase::IntersectRayTriangleSided(const plat::Vec3& vStart, const plat::Vec3& vDir,
                                         const plat::Vec3& a, const plat::Vec3& b, const plat::Vec3& c,
                                         float* pT, float* pU, float* pV, int* pSide) {
    const float det = plat::Dot(plat::Subtract(b, a), plat::Cross(vDir, plat::Subtract(c, a)));
    if (!::IntersectRayTriangle(vStart, vDir, a, b, c, pT, pU, pV))
        return false;
    if (pSide != nullptr)
        *pSide = det > 0.0f ? 1 : 0;
    return true;
}

void CMapBase::OrderBoxCorners(plat::Vec3& vMin, plat::Vec3& vMax) {
    const plat::Vec3 a = vMin, b = vMax;
    vMin = {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    vMax = {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

bool CMapBase::IntersectPickBox(const plat::Vec3& vStart, const plat::Vec3& vDir, const plat::Vec3& lo,
                                const plat::Vec3& hi) {
    if (!PickSlabsMeet(vStart, vDir, lo, hi))
        return false;
    // Four sides and the top, two triangles each.
    const plat::Vec3 faces[5][4] = {
        {{lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z}},
        {{hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}},
        {{hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, lo.y, hi.z}},
        {{lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z}, {lo.x, lo.y, lo.z}},
        {{lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}},
    };
    // Only in front of the eye.
    float t = 0.0f;
    for (const auto& f : faces)
        if ((IntersectRayTriangle(vStart, vDir, f[0], f[1], f[2], &t, nullptr, nullptr) && t >= 0.0f) ||
            (IntersectRayTriangle(vStart, vDir, f[0], f[2], f[3], &t, nullptr, nullptr) && t >= 0.0f))
            return true;
    return false;
}

float CMapBase::PickDepth(const plat::Vec3& vStart, const plat::Vec3& vDir, const plat::Vec3& vMin,
                          const plat::Vec3& vMax) {
    const plat::Vec3 middle = {0.5f * (vMin.x + vMax.x), 0.5f * (vMin.y + vMax.y), 0.5f * (vMin.z + vMax.z)};
    const float len2 = plat::Dot(vDir, vDir);
    return len2 > 0.0f ? plat::Dot(plat::Subtract(middle, vStart), vDir) / len2 : 0.0f;
}

bool CMap::PickDroppedItem() {
    if (g_InterfaceManager.m_bMouseCaptured != 0)
        return false;
    plat::Vec3 vStart = {}, vDir = {};
    GetMousePickRay(vStart, vDir);
    return PickDroppedItemAlong(vStart, vDir);
}

bool CMap::PickDroppedItemAlong(const plat::Vec3& vStart, const plat::Vec3& vDir) {
    m_nHoveredDroppedItem = -1;
    for (int i = 0; i < kDroppedItems; ++i) {
        const DroppedItem& item = m_DroppedItems[i];
        if (item.nItemCode == 0 || item.byVanishState == 1)
            continue;
        plat::Vec3 lo = {kItemPickMin[0] + item.fX, kItemPickMin[1] + item.fY, kItemPickMin[2] + item.fZ};
        plat::Vec3 hi = {kItemPickMax[0] + item.fX, kItemPickMax[1] + item.fY, kItemPickMax[2] + item.fZ};
        OrderBoxCorners(lo, hi);
        if (IntersectPickBox(vStart, vDir, lo, hi)) {
            m_nHoveredDroppedItem = i;
            SetPickCursor(6, 4);
            return true;
        }
    }
    return false;
}

int CMap::PickNpc() {
    if (g_InterfaceManager.m_bMouseCaptured != 0 || g_Pc.m_bInputBlocked != 0 || g_NpcTalk.IsMouseOver() ||
        m_pDevice == nullptr)
        return -1;
    m_nHoveredNpc = -1;
    plat::Vec3 vStart = {}, vDir = {};
    GetMousePickRay(vStart, vDir);
    return PickNpcAlong(vStart, vDir);
}

int CMap::PickNpcAlong(const plat::Vec3& vStart, const plat::Vec3& vDir) {
    m_nHoveredNpc = -1;
    const ChrSortEntry* pList = g_Player_Manager.m_pSortList.get();
    if (pList == nullptr)
        return -1;
    const CCharacter& own = g_Pc.m_MyCharacter;
    // The draw list runs from the farthest to the nearest: of the NPCs under
    // the cursor the one nearest the eye is taken, not the first listed.
    int nearest = -1;
    float fNearest = 0.0f;
    for (int i = 0; i < Player_Manager::kSortEntryCount; ++i) {
        if (pList[i].bPC != 0)
            continue;
        const int slot = pList[i].tbIdx;
        if (slot < 0 || slot >= kNpcSlots)
            continue;
        const CCharacter& chr = m_NpcTable[slot];
        const NpcInfo& info = m_NpcInfo[slot];
        const int action = chr.m_Action.code;
        if (chr.m_bActive == 0 || chr.m_bInView == 0 || (info.race == -3 && chr.m_LinkInfo.link != 0) ||
            (own.GetUniteKind() != 0 && own.m_LinkInfo.link != 0 && own.m_LinkInfo.lkIdx == slot) ||
            (action >= 200 && action <= 203) || action == kPickDeathAction || info.race == -4 ||
            info.race == -5)
            continue;
        plat::Vec3 lo, hi;
        TurnedBoxBounds(g_Player_Manager.GetBoundMin(&chr), g_Player_Manager.GetBoundMax(&chr),
                        chr.m_matWorld, lo, hi);
        if (!IntersectPickBox(vStart, vDir, lo, hi))
            continue;
        const float t = PickDepth(vStart, vDir, lo, hi);
        if (nearest >= 0 && t >= fNearest)
            continue;
        nearest = slot;
        fNearest = t;
    }
    if (nearest < 0)
        return -1;
    const int slot = nearest;
    const NpcInfo& info = m_NpcInfo[slot];
    m_nHoveredNpc = slot;
    m_fHoveredNpcDist = fNearest;
    const bool bOwnLinked = own.m_LinkInfo.link != 0 && own.m_LinkInfo.lkIdx == slot;
    const NpcAttr* attr = info.idx >= 0 && info.idx < Player_Manager::kNpcModelCount
                              ? &g_Player_Manager.m_NpcAttr[info.idx]
                              : nullptr;
    if (info.race == -2)
        SetPickCursor(2, 1);
    else if (attr != nullptr && attr->monster == 1)
        bOwnLinked ? SetPickCursor(8, 5) : SetPickCursor(2, 1);
    else if (info.race == -3)
        SetPickCursor(8, 5);
    else
        SetPickCursor(5, 3);
    return slot;
}

plat::HResult CMap::PickTerrainCell() {
    // Held by the interface: no search, and no cell found (a cell picked
    // before would aim an area skill at a stale place).
    if (IsPickMouseHeld()) {
        m_bPickFound = 0;
        return plat::kOk;
    }
    return PickTerrain();
}
