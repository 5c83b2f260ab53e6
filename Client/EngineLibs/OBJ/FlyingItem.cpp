/*
 * Moves an item from a start point to a character, or keeps it on one of the character's bones,
 * and draws it. Launch sets the target, the times and the orientation; Update then runs each
 * frame, works out the position and frees the item when its time is up or the target is gone. The
 * target is looked up anew by kind and index each time, so no character pointer is kept between
 * frames.
 */
#include "EngineLibs/OBJ/FlyingItem.h"

#include "EngineLibs/OBJ/Character.h"
#include "EngineLibs/OBJ/ChrMath.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "platform/GfxDevice.h"

#include <cmath>

namespace {

// The signed difference stays right when the clock wraps: now 5 against time 0xFFFFFFFB gives 10,
// so the time is reached. It holds for times less than 2^31 apart.
bool Reached(uint32_t dwNow, uint32_t dwTime) {
    return static_cast<int32_t>(dwNow - dwTime) >= 0;
}

} // namespace

void CFlyingItem::Reset() {
    const uint32_t dwNow = LoadFrameTime();
    m_byState = kFree;
    m_byBone = 255;
    m_fYaw = 0.0f;
    m_dwEndTime = dwNow;
    m_dwStartTime = dwNow;
    m_bTargetKind = 0;
    m_nTarget = -1;
    m_vOffset = {0.0f, 0.0f, 0.0f};
    m_vStart = {0.0f, 0.0f, 0.0f};
    m_matOrient = plat::Matrix4::Identity();
    m_nItemModel = 0;
    m_vPosition = {0.0f, 0.0f, 0.0f};
}

int CFlyingItem::FlightTime(const plat::Vec3& vStart, const plat::Vec3& vOffset) {
    const float d[3] = {vStart.x - vOffset.x, vStart.y - vOffset.y, vStart.z - vOffset.z};
    // Largest truncated magnitude; on a tie y wins over x and z over both.
    float fBest = d[0];
    for (int i : {1, 2})
        if (std::fabs(std::trunc(d[i])) >= std::fabs(std::trunc(fBest)))
            fBest = d[i];
    // The chosen component is counted in steps of 8 units. Up to 1 step, negatives included, gives
    // 25; 2 to 7 steps give 200 - 200 / w cut to a whole number, so 24 units are 3 steps and 133;
    // from 8 steps on it is 200.
    const double w = std::trunc(0.125 * static_cast<double>(fBest));
    if (!(w < 8.0))
        return 200; // also a NaN distance
    if (w <= 1.0)
        return 25;
    return -static_cast<int>(std::trunc(200.0 / w - 200.0));
}

void CFlyingItem::Launch(uint8_t bTargetKind, int nTarget, uint8_t byBone, const plat::Vec3& vStart,
                         const plat::Vec3& vOffset, int nDelay) {
    m_byState = kFlying;
    m_bTargetKind = bTargetKind;
    m_nTarget = nTarget;
    m_byBone = byBone;
    m_vStart = vStart;
    m_vOffset = vOffset;
    // Both times start at the delayed launch, then the flight time is added to the end alone.
    m_dwStartTime = m_dwEndTime = LoadFrameTime() + static_cast<uint32_t>(nDelay);
    m_dwEndTime += static_cast<uint32_t>(FlightTime(vStart, vOffset));
    m_fYaw = 0.0f;
    // Starts as vStart because GetTargetPosition leaves it untouched when there is no usable
    // target.
    plat::Vec3 p = vStart;
    GetTargetPosition(p);
    const float yaw = -std::atan2(p.z - vStart.z, p.x - vStart.x) - 1.57f;
    // The height difference is taken as degrees and turned into radians: 10 units down give about
    // -0.17.
    const float pitch = (vStart.y - (p.y + vOffset.y)) * -0.01745f;
    m_matOrient = chrmath::RotationYawPitchRoll(yaw, pitch, 0.0f);
    m_vPosition = vStart;
}

bool CFlyingItem::GetTargetPosition(plat::Vec3& vOut) const {
    const CCharacter* pChr = g_Player_Manager.GetCharacter(m_bTargetKind == 1 ? 1 : 0, m_nTarget);
    if (pChr == nullptr)
        return false;
    // Index 256 of kind 1 is accepted without the active flag, which other characters need.
    const bool bOwn = m_bTargetKind == 1 && m_nTarget == 256;
    if (!bOwn && !pChr->m_bActive)
        return false;
    vOut = {pChr->m_matWorld.m[3][0], pChr->m_matWorld.m[3][1], pChr->m_matWorld.m[3][2]};
    return true;
}

// Not a plain getter: a lost target frees the item, and -1 is returned.
float CFlyingItem::GetTargetYaw() {
    plat::Vec3 p;
    if (!GetTargetPosition(p)) {
        Reset();
        return -1.0f;
    }
    return g_Player_Manager.GetCharacter(m_bTargetKind == 1 ? 1 : 0, m_nTarget)->m_fHeading;
}

int CFlyingItem::GetTargetAction() const {
    const CCharacter* pChr = g_Player_Manager.GetCharacter(m_bTargetKind == 1 ? 1 : 0, m_nTarget);
    return pChr ? pChr->m_Action.code : 0;
}

void CFlyingItem::Update(bool bDraw, uint32_t nVertices, uint32_t nFaces) {
    const uint32_t dwNow = LoadFrameTime();
    if (IsFree() || !Reached(dwNow, m_dwStartTime))
        return;
    plat::Vec3 p;
    if (!GetTargetPosition(p)) {
        Reset();
        return;
    }
    plat::Matrix4 world = m_matOrient;
    if (m_byState == kFlying) {
        // Tested before the remaining time is computed, as the unsigned subtraction below would
        // wrap past the end.
        if (Reached(dwNow, m_dwEndTime)) {
            Reset();
            return;
        }
        // The share of the path still ahead, with 200 ticks as the whole: 100 left gives 0.5. The
        // end point follows the target each frame, so the item homes in on a moving character.
        const float t = static_cast<float>(m_dwEndTime - dwNow) * 0.005f;
        const plat::Vec3 e = {p.x + m_vOffset.x, p.y + m_vOffset.y, p.z + m_vOffset.z};
        m_vPosition = {e.x + (m_vStart.x - e.x) * t, e.y + (m_vStart.y - e.y) * t,
                       e.z + (m_vStart.z - e.z) * t};
        m_matOrient.m[3][0] = m_vPosition.x;
        m_matOrient.m[3][1] = m_vPosition.y;
        m_matOrient.m[3][2] = m_vPosition.z;
        world = m_matOrient;
    } else {
        // Held on a bone of the target.
        const int nAction = GetTargetAction();
        const int nDead = m_bTargetKind == 1 ? 312 : 298;
        if (nAction == nDead || nAction == 294 || nAction == 377 || Reached(dwNow, m_dwEndTime)) {
            Reset();
            return;
        }
        const float fYaw = GetTargetYaw();
        if (fYaw != m_fYaw) {
            // Turns the item only by the change in heading since the last frame. The product also
            // rotates the translation, which is why row 3 is written afterwards.
            m_matOrient = chrmath::Multiply(m_matOrient, chrmath::RotationY(fYaw - m_fYaw));
            m_fYaw = fYaw;
        }
        m_matOrient.m[3][0] = p.x;
        m_matOrient.m[3][1] = p.y;
        m_matOrient.m[3][2] = p.z;
        const CCharacter* pChr = g_Player_Manager.GetCharacter(m_bTargetKind == 1 ? 1 : 0, m_nTarget);
        world = m_matOrient;
        float key[3];
        // With this action the bone's key position is added as a plain offset; otherwise the bone
        // matrix is applied before the item's orientation. If the lookup fails, the item stays at
        // the target's origin.
        if (nAction == 257) {
            if (g_Player_Manager.GetAniKeyPosition(key, pChr->m_nAniIdx, m_byBone, pChr->m_nFrame)) {
                world.m[3][0] += key[0];
                world.m[3][1] += key[1];
                world.m[3][2] += key[2];
            }
        } else {
            plat::Matrix4 bone;
            if (g_Player_Manager.GetInterpolatedBoneMatrix(bone, pChr->m_nAniIdx, m_byBone, pChr->m_nFrame,
                                                           pChr->m_fFrac))
                world = chrmath::Multiply(bone, m_matOrient);
        }
        m_vPosition = {world.m[3][0], world.m[3][1], world.m[3][2]};
    }
    // Comes after the movement, so an undrawn item still advances and expires.
    if (!bDraw || g_pDevice == nullptr || nVertices == 0 || nFaces == 0)
        return;
    g_pDevice->SetTransform(plat::kTransformWorld, world);
    g_pDevice->DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, 0, nVertices, 0, nFaces);
}
