// The players under the cursor: in the world and on the character-select
// screen, by their model boxes.
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/MousePickRay.h"
#include "app/Utilities.h"
#include "platform/MathOps.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/MapBase.h"

namespace {

constexpr int kPcPickDeadAction = 312;

// The hardware cursor kind with "sysmouse", else the software kind.
void SetPcPickCursor(uint8_t byHardware, uint8_t bySoftware) {
    if (g_App.m_Settings.bySysMouse == 1)
        g_App.SetGameCursor(byHardware);
    else
        g_App.m_nSoftCursorKind = bySoftware;
}

} // namespace

bool CPcManager::IsCharacterUnderRay(const CCharacter& chr, const plat::Vec3& vStart, const plat::Vec3& vDir,
                                     float* pT) {
    // The model box moved to the character's place, not turned with it.
    const plat::Vec3 at = {chr.m_matWorld.m[3][0], chr.m_matWorld.m[3][1], chr.m_matWorld.m[3][2]};
    plat::Vec3 lo = plat::Add(g_Player_Manager.GetBoundMin(&chr), at);
    plat::Vec3 hi = plat::Add(g_Player_Manager.GetBoundMax(&chr), at);
    CMapBase::OrderBoxCorners(lo, hi);
    // The four upright sides, two triangles each; the top and bottom are
    // not tested.
    const plat::Vec3 sides[4][4] = {
        {{lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z}},
        {{hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}},
        {{hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, lo.y, hi.z}},
        {{lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z}, {lo.x, lo.y, lo.z}},
    };
    // Only in front of the eye.
    float t = 0.0f;
    for (const auto& f : sides) {
        if ((IntersectRayTriangle(vStart, vDir, f[0], f[1], f[2], &t, nullptr, nullptr) && t >= 0.0f) ||
            (IntersectRayTriangle(vStart, vDir, f[0], f[2], f[3], &t, nullptr, nullptr) && t >= 0.0f)) {
            if (pT != nullptr)
                *pT = CMapBase::PickDepth(vStart, vDir, lo, hi);
            return true;
        }
    }
    return false;
}

int CPcManager::PickPlayerUnderMouse() {
    if (g_InterfaceManager.m_bCursorOnInterface != 0)
        return -1;
    plat::Vec3 vStart = {}, vDir = {};
    GetMousePickRay(vStart, vDir);
    return PickPlayerAlong(vStart, vDir);
}

int CPcManager::PickPlayerAlong(const plat::Vec3& vStart, const plat::Vec3& vDir) {
    m_fPickedPcDist = -1.0f;
    if (g_InterfaceManager.m_bCursorOnInterface != 0)
        return -1;
    // Of the characters under the cursor the one nearest the eye is taken
    // (the draw list runs from the farthest to the nearest).
    int hit = -1;
    float fNearest = 0.0f;
    if (IsCharacterUnderRay(m_MyCharacter, vStart, vDir, &fNearest))
        hit = kOwnIndex;
    if (const ChrSortEntry* pList = g_Player_Manager.m_pSortList.get()) {
        for (int i = 0; i < Player_Manager::kSortEntryCount; ++i) {
            if (pList[i].bPC != 1)
                continue;
            const int index = pList[i].tbIdx;
            if (index < 0 || index >= kMaxPcs)
                continue;
            const CCharacter& chr = m_PcCharacter[index];
            float t = 0.0f;
            if (chr.m_bActive == 1 && chr.m_bInView != 0 && IsCharacterUnderRay(chr, vStart, vDir, &t) &&
                (hit < 0 || t < fNearest)) {
                hit = index;
                fNearest = t;
            }
        }
    }
    if (hit < 0) {
        m_wSkillTargetPc = -1;
        return -1;
    }
    if (hit == kOwnIndex) {
        SetPcPickCursor(9, 6);
        m_wSkillTargetPc = kOwnIndex;
        m_fPickedPcDist = fNearest;
        return -1;
    }
    if (m_PcCharacter[hit].m_Action.code == kPcPickDeadAction)
        return -1;
    m_fPickedPcDist = fNearest;
    if (CanAttackPlayer(hit))
        SetPcPickCursor(2, 1);
    else
        SetPcPickCursor(9, 6);
    m_wSkillTargetPc = static_cast<int16_t>(hit);
    return hit;
}

bool CPcManager::CanAttackPlayer(int nIndex) const {
    const CharPcState* pOwn = m_MyCharacter.m_pPcState.get();
    if (pOwn != nullptr && pOwn->flags[0] != 0)
        return true;
    if (nIndex < 0 || nIndex >= kMaxPcs)
        return false;
    const CharPcState* pTarget = m_PcCharacter[nIndex].m_pPcState.get();
    return (pTarget != nullptr && pTarget->flags[0] != 0) || m_PcTable[nIndex].byLevel >= 30;
}

int CPcManager::PickSelectCharacter() {
    plat::Vec3 vStart = {}, vDir = {};
    GetMousePickRay(vStart, vDir);
    return PickSelectCharacterAlong(vStart, vDir);
}

int CPcManager::PickSelectCharacterAlong(const plat::Vec3& vStart, const plat::Vec3& vDir) {
    CInterfaceManager& ui = g_InterfaceManager;
    if (ui.IsSelectSceneBlocked())
        return m_wSkillTargetPc;
    for (int slot = 0; slot < kSelectSlots; ++slot) {
        if (m_SelectSlotUsed[slot] == 0 || !IsCharacterUnderRay(m_SelectCharacter[slot], vStart, vDir))
            continue;
        // As the slot buttons choose: Start and Delete read the chosen slot.
        ui.m_nSelectedSlot = slot;
        m_nSelectedPc = static_cast<int16_t>(slot);
        m_wSkillTargetPc = static_cast<int16_t>(slot);
        return slot;
    }
    m_wSkillTargetPc = -1;
    return -1;
}
