/*
 * Steps and draws one running particle system. FrameMove is the entry for a frame: it waits out
 * the delay, follows the owning effect instance, then calls Update and Render and answers true
 * when the system is to be deleted. Update ages the particles, finds the anchor, moves the
 * emitter, spawns and then builds the matrices that DrawBatch turns into world-space vertices. A
 * matching removal request only sets m_bEnding or replaces m_fLife, which later frames act on. The
 * frame time, the batch and its vertex arrays sit in g_ParticleManager and are shared by the
 * systems.
 */
#include "effect/ParticleSystem.h"

#include "EngineLibs/OBJ/Character.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/D3DApplication.h"
#include "app/DebugConsole.h"
#include "app/ErrorLog.h"
#include "effect/EffectBatch.h"
#include "effect/EffectManager.h"
#include "effect/MMTManager.h"
#include "effect/MMTSet.h"
#include "effect/ParticleData.h"
#include "effect/ParticleManager.h"
#include "platform/GfxDevice.h"
#include "platform/GfxLighting.h"
#include "platform/MathOps.h"
#include "platform/Random.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace {

// Indices from here up count as not found, in the NPC table and in the player table alike.
constexpr int kNoNpc = 256;
// A life at or above this is not counted down. A removal request with exactly this value ends the
// system instead of giving it a new life.
constexpr float kEndlessLife = 100.0f;

// A fresh factor in [-1, 1].
float RandomFactor() {
    // A draw of 0 gives -1, 8192 about -0.5 and 32767 gives 1.
    return (static_cast<float>(plat::CrtRand()) / 32767.0f - 0.5f) * 2.0f;
}

// Held within lo .. hi; NaN takes lo.
float Hold(float v, float lo, float hi) {
    // Negated because NaN fails every comparison: a plain v < lo would let it through.
    if (!(v >= lo))
        return lo;
    return v > hi ? hi : v;
}

// Laid out for row vectors, with the translation in the fourth row; a positive angle turns +y
// towards +z.
plat::Matrix4 RotationX(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, c, s, 0.0f}, {0.0f, -s, c, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
}

plat::Vec3 TranslationOf(const plat::Matrix4& m) {
    return {m.m[3][0], m.m[3][1], m.m[3][2]};
}

bool IsZero(const plat::Vec3& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// The effect instance that owns a system; null for an index outside the
// instances.
const CEffectInstance* OwnerInstance(int nOwner) {
    if (nOwner < 0 || nOwner >= CEffectManager::kInstanceCount)
        return nullptr;
    return &g_EffectManager.m_Instance[nOwner];
}

// The owner's kind; -1 (freed) for an index outside the instances.
int OwnerKind(int nOwner) {
    const CEffectInstance* p = OwnerInstance(nOwner);
    return p != nullptr ? p->m_nKind : -1;
}

int OwnerSet(int nOwner) {
    const CEffectInstance* p = OwnerInstance(nOwner);
    return p != nullptr ? p->m_nSet : -1;
}

// A player by unique id: the own character or one of the table.
const CCharacter* FindPlayer(int nId) {
    // The own character is kept apart from the table, so it has to be tried first.
    if (nId == g_Pc.m_MyEntry.nUnique)
        return &g_Pc.m_MyCharacter;
    const int index = g_Pc.FindPcIndex(nId);
    if (index < 0 || index >= kNoNpc)
        return nullptr;
    return &g_Pc.m_PcCharacter[index];
}

// The terrain cell of a world coordinate; a value that is not finite or
// beyond the int range is outside the map.
int CellOf(float v) {
    // Tested before the cast, which is undefined for a float that an int cannot hold. The value
    // returned is a cell far on the negative side.
    if (!std::isfinite(v) || v <= -2147483648.0f || v >= 2147483648.0f)
        return -1 << 20;
    // The cast and the division both round towards zero: 17.9 gives cell 2, and -5 gives cell 0,
    // just as 5 does.
    return static_cast<int>(v) / 8;
}

bool IsHiddenOnFlaggedMap(int nType) {
    // These types are not drawn while the map flag is 1, but FrameMove goes on stepping them.
    return g_Map.m_byMapFlag == 1 && (nType == 0 || nType == 1 || nType == 5 || nType == 6);
}

// The batch takes a plain function and a void pointer; the pointer has to be the system that was
// handed to Draw along with it.
void DropRefusedParticles(void* pSystem, int nMode) {
    static_cast<CParticleSystem*>(pSystem)->DropRefusedDraw(nMode);
}

// Types drawn with inverse source alpha as the destination factor. FrameMove sets it before the
// system's step and puts the usual factor back afterwards.
bool UsesAlphaBlend(int nType) {
    switch (nType) {
    case 5:
    case 6:
    case 9:
    case 23:
    case 40:
    case 42:
    case 52:
    case 65:
    case 66:
    case 67:
        return true;
    default:
        return false;
    }
}

} // namespace

// ---------------------------------------------------------------- particle

bool CParticle::Update(const CParticleSystem* pSystem) {
    // True tells UpdateParticles to remove the particle.
    if (pSystem == nullptr)
        return true;
    const float dt = pSystem->m_fElapsed;
    if (!(m_fAge + dt < m_fLifeTime)) { // a NaN age ends it too
        m_fAge = -1.0f;
        return true;
    }
    m_fAge += dt;
    // Kept for the ground bounce below, which puts the particle back to its height before this
    // step.
    m_vPrevPos = m_vPos;
    // The position moves with the velocity from before this step's acceleration: at y velocity 2,
    // acceleration -10 and dt 0.1 the particle rises by 0.2 and then slows to 1.
    m_vPos = plat::Add(m_vPos, plat::Scale(m_vVel, dt));
    m_vVel = plat::Add(m_vVel, plat::Scale(m_vAccel, dt));

    const ParticleAttr& attr = pSystem->m_pData->m_Attr;
    if (attr.m_bGroundCollide != 0) {
        const float g = g_Map.GetTerrainHeight(CellOf(m_vPos.x), CellOf(m_vPos.z));
        if (g > m_vPos.y) {
            // Below the terrain there are three cases. A particle with a vertical speed of 0.3 or
            // less settles on the ground and keeps a tenth of its velocity, which ends the
            // bouncing.
            if (std::fabs(m_vVel.y) <= 0.3f) {
                m_vPos.y = g;
                m_vVel = plat::Scale(m_vVel, 0.1f);
            } else if (g > pSystem->m_vPos.y) {
                // The further the ground stands above the system, the less sideways speed is left:
                // 2 units give (10 - 4) * 0.04 = 0.24. Beyond 5 units the factor is negative and
                // the particle is thrown back, as from a slope; the cap of 10 holds it at -0.4.
                const float e = std::min(g - pSystem->m_vPos.y, 10.0f);
                m_vVel.y = -0.4f * m_vVel.y;
                m_vPos.y = m_vPrevPos.y;
                const float lateral = (10.0f - 2.0f * e) * 0.04f;
                m_vVel.x *= lateral;
                m_vVel.z *= lateral;
            } else {
                // Ground level with the system or below it: the vertical speed turns round at 40
                // percent and the sideways speed is kept.
                m_vVel.y = -0.4f * m_vVel.y;
                m_vPos.y = m_vPrevPos.y;
            }
        }
    }
    if (attr.m_bAttract != 0) {
        const plat::Vec3 d = plat::Subtract(pSystem->m_vAttractor, m_vPos);
        const float len = plat::Length(d);
        // A particle exactly on the attractor has no direction to it, and the division would put
        // NaN into its position.
        if (len > 0.0f && std::isfinite(len)) {
            const plat::Vec3 n = plat::Scale(d, 1.0f / len);
            const float pull = attr.m_fAttractForce * dt;
            m_vPos = plat::Add(m_vPos, plat::Scale(n, pull * 0.5f));
            m_vVel = plat::Add(m_vVel, plat::Scale(n, pull));
        }
    }
    // The rates come from NewParticle and lead to the definition's end values at the end of the
    // life. The fourth colour component has none, as the alpha that gets drawn is m_fAlpha.
    for (int c = 0; c < 3; ++c)
        m_Color[c] += m_ColorRate[c] * dt;
    m_fAlpha += m_fAlphaRate * dt;
    m_fSize += m_fSizeRate * dt;
    m_vAccel = plat::Add(m_vAccel, plat::Scale(m_vAccelRate, dt));
    return false;
}

bool CParticle::UpdateMatrix(const CParticleSystem* pSystem) {
    if (pSystem == nullptr)
        return true;
    // The rotation is the same for the whole system, so only the translation is the particle's
    // own. The size is left out here; DrawMatrix and DrawBatch apply it.
    m_matWorld = pSystem->m_matBillboard;
    m_matWorld.m[3][0] += m_vPos.x;
    m_matWorld.m[3][1] += m_vPos.y;
    m_matWorld.m[3][2] += m_vPos.z;
    return false;
}

// ----------------------------------------------------------------- system

CParticleSystem::~CParticleSystem() {
    ClearParticles();
    // The definition is shared with other systems and belongs to the manager, so it is let go, not
    // deleted.
    m_pData = nullptr;
}

void CParticleSystem::Init() {
    // -1 means no owner and no entry; FrameMove and LocateAnchor test for exactly this value.
    m_nOwner = -1;
    m_nEntryIndex = -1;
    m_vEmitOffset = m_vPrevEmitOffset = m_vPos = m_vAttractor = {0.0f, 0.0f, 0.0f};
    m_fSpawnCarry = 0.0f;
    m_nFrameCount = 0;
    m_fFacing = 0.0f;
    m_fRotAngle1 = 0.0f;
    m_fRotAngle2 = 180.0f;
    m_AniClock.m_fAniTime = 0.0f;
    m_AniClock.m_bAniClock = 1;
    m_bEmit = 1;
    m_bEnabled = 1;
    m_pData = nullptr;
}

void CParticleSystem::ClearParticles() {
    m_Particles.clear();
    // clear alone would keep the storage, so this asks the vector to give it back.
    m_Particles.shrink_to_fit();
    m_nLiveCount = 0;
}

bool CParticleSystem::FrameMove() {
    CEffectBatch& batch = g_ParticleManager.m_Batch;
    if (!batch.InPass()) {
        // Stepped on its own: a pass of one system.
        batch.Begin(g_pDevice);
        // The inner call has to find InPass true after Begin, or it would open passes without end.
        // It does the whole step, and End follows whatever it answers.
        const bool bDelete = FrameMove();
        batch.End();
        return bDelete;
    }
    // Copied anew each frame because Update may change the system's own value.
    m_fElapsed = g_ParticleManager.m_fElapsed;
    if (m_fDelay > 0.0f) {
        // What is left of the step that uses up the delay is not made up for: 0.01 left and a step
        // of 0.03 give -0.02, and the system first moves on the next frame.
        m_fDelay -= m_fElapsed;
        return false;
    }
    if (m_nOwner != -1) {
        // A freed owner ends the system; owners of kinds other than 0 and 99 pass on their
        // position. OwnerKind gives -1 for an index outside the instances, so that branch also
        // keeps the array access below in range.
        const int kind = OwnerKind(m_nOwner);
        if (kind == -1) {
            m_bEnding = 1;
        } else if (kind != 0 && kind != 99) {
            const CEffectInstance& owner = g_EffectManager.m_Instance[m_nOwner];
            m_vPos = {owner.m_vPos[0], owner.m_vPos[1], owner.m_vPos[2]};
        }
    }
    if (m_pData == nullptr)
        return true;
    const int nType = m_pData->m_Attr.m_iParticleType;
    const bool bBlend = UsesAlphaBlend(nType);
    if (bBlend) {
        batch.SetRenderState(plat::rs::kSrcBlend, plat::kBlendSrcAlpha);
        batch.SetRenderState(plat::rs::kDestBlend, plat::kBlendInvSrcAlpha);
    }
    // The attractor is refreshed before Update, where the particles are pulled towards it. When no
    // hand matrix is found, the last point stays.
    if (nType == 11) {
        m_vAttractor = g_Pc.GetActorPointAtHeight(-1, m_nLinkedId, 0.5f);
    } else if (nType == 57 || nType == 171 || nType == 172) {
        plat::Matrix4 hand;
        if (g_Pc.GetPcHandMatrix(0, m_nLinkedId, hand))
            m_vAttractor = TranslationOf(hand);
    }
    bool bDelete = Update();
    if (!bDelete) {
        // Render counts the life down itself, so the hidden branch has to do it, under the same
        // conditions: there are particles, and the life is below the endless value.
        if (!IsHiddenOnFlaggedMap(nType)) {
            bDelete = Render();
        } else if (!m_Particles.empty() && m_fLife < kEndlessLife) {
            // Hidden but stepped: the life runs as if drawn.
            m_fLife -= m_fElapsed;
            if (m_fLife < 0.0f)
                m_bEnding = 1;
        }
    }
    if (bBlend) {
        // Systems of other types set no blend factors and draw with what they find, so these have
        // to be put back before the return.
        batch.SetRenderState(plat::rs::kSrcBlend, plat::kBlendSrcAlpha);
        batch.SetRenderState(plat::rs::kDestBlend, plat::kBlendDestAlpha);
    }
    return bDelete;
}

void CParticleSystem::UpdateParticles() {
    // One pass both steps the particles and drops the ended ones. The others keep their order, so
    // the newest stays at the back, where DrawBatch takes it as the last one drawn.
    const auto dead = std::remove_if(m_Particles.begin(), m_Particles.end(),
                                     [this](CParticle& p) { return p.Update(this); });
    m_Particles.erase(dead, m_Particles.end());
    m_nLiveCount = static_cast<int32_t>(m_Particles.size());
}

bool CParticleSystem::LocateTarget(plat::Vec3& A, float& h) const {
    // A target index other than -1 means an NPC, -1 means a player. False means that the target
    // was not found, and Update then answers true to have the system deleted.
    if (m_nTargetIndex != -1) {
        // One look-up in the NPC table for the place and the height.
        const int slot = g_Map.FindNpc(m_nTargetIndex, m_lTargetUnique, -1);
        if (slot < 0 || slot >= kNoNpc)
            return false;
        const CCharacter& npc = g_Map.m_NpcTable[slot];
        A = TranslationOf(npc.m_matWorld);
        h = g_Player_Manager.GetBoundMax(&npc).y;
        return true;
    }
    const CCharacter* pChr = FindPlayer(m_lTargetUnique);
    if (pChr == nullptr)
        return false;
    // For a linked player, owner set 59 and type 7 use a point on the actor lowered by 5. The
    // height is 0, so that the height rate in NewParticle adds nothing to it.
    if (pChr->IsUniteLinked() &&
        ((m_nOwner != -1 && OwnerSet(m_nOwner) == 59) || m_pData->m_Attr.m_iParticleType == 7)) {
        A = g_Pc.GetActorPointAtHeight(-1, m_lTargetUnique, 0.5f);
        A.y -= 5.0f;
        h = 0.0f;
    } else {
        A = TranslationOf(g_Pc.GetPcMatrix(m_lTargetUnique));
        h = g_Pc.GetPcHeight(m_lTargetUnique);
    }
    return true;
}

bool CParticleSystem::LocateAnchor(plat::Vec3& A, float& h) const {
    A = {0.0f, 0.0f, 0.0f};
    h = 0.0f;
    const bool bTarget = m_lTargetUnique != -1;
    const int kind = m_nOwner != -1 ? OwnerKind(m_nOwner) : -1;
    bool bLocate = false;
    // Systems without an owner, or with one of kind 98, sit on their target unless their type is
    // 59; owners of kinds 33 to 48 use the target for every type. For the rest the anchor stays at
    // zero here, and NewParticle adds m_vPos to it in either case.
    if (m_nOwner == -1 || kind == 98)
        bLocate = m_pData->m_Attr.m_iParticleType != 59;
    else if (kind >= 33 && kind <= 48)
        bLocate = true;
    if (bTarget && bLocate && !LocateTarget(A, h))
        return false;
    // Exact zeros in both the anchor and m_vPos are taken as no place known. An owned system with
    // a target then uses the target after all, or it would play at the world's origin.
    if (m_nOwner != -1 && IsZero(A) && IsZero(m_vPos) && bTarget) {
        if (!LocateTarget(A, h))
            return false;
        const int nSet = OwnerSet(m_nOwner);
        // For these two sets the entry's offset from the effect file is added to the target's
        // place. The index has to lie within the array and within the count that was kept.
        if ((nSet == 77 || nSet == 152) && m_nEntryIndex != -1) {
            const CEffectSet* pSet = g_EffectManager.GetEffectSet(nSet);
            if (pSet != nullptr && m_nEntryIndex >= 0 && m_nEntryIndex < CEffectSet::kMaxEntries &&
                m_nEntryIndex < pSet->m_nParticleCount) {
                const float* off = pSet->m_ParticleEntry[m_nEntryIndex].vOffset;
                A = plat::Add(A, {off[0], off[1], off[2]});
            }
        }
    }
    return true;
}

void CParticleSystem::UpdateEmitOffset() {
    const ParticleAttr& attr = m_pData->m_Attr;
    if (attr.m_bRotateEmitter != 0) {
        // Direction 0 adds to the angles, 1 takes away, and any other value leaves them still.
        const float d = attr.m_iRotateDir == 0 ? 1.0f : attr.m_iRotateDir == 1 ? -1.0f : 0.0f;
        // Both angles are in degrees and run at different rates: speed 2 over 0.02 s adds 2 to the
        // first and 1.2 to the second.
        m_fRotAngle1 += d * attr.m_fRotateSpeed * m_fElapsed * 50.0f;
        m_fRotAngle2 += d * attr.m_fRotateSpeed * m_fElapsed * 30.0f;
        if (m_fRotAngle1 >= 360.0f)
            m_fRotAngle1 -= 360.0f;
        if (m_fRotAngle2 >= 360.0f)
            m_fRotAngle2 -= 360.0f;
        // Degrees to radians: 0.01745 is close to pi / 180.
        float first = m_fRotAngle1 * 0.01745f;
        float second = m_fRotAngle2 * 0.01745f;
        if (attr.m_bSwapAngles != 0)
            std::swap(first, second);
        const float R = attr.m_fRotateRadius;
        // The emitter starts at distance R along z and is then turned. Axis 5 turns about z alone,
        // which would not move a point on z, so it starts on y instead.
        plat::Matrix4 m =
            attr.m_iRotateAxis == 5 ? plat::Translation(0.0f, R, 0.0f) : plat::Translation(0.0f, 0.0f, R);
        switch (attr.m_iRotateAxis) {
        case 0:
            m = plat::Multiply(m, plat::RotationY(first));
            break;
        case 1:
            m = plat::Multiply(plat::Multiply(m, plat::RotationY(first)), RotationX(second));
            break;
        case 2:
            m = plat::Multiply(plat::Multiply(m, plat::RotationY(first)), plat::RotationZ(second));
            break;
        case 3:
            m = plat::Multiply(plat::Multiply(m, RotationX(first)), plat::RotationY(second));
            break;
        case 4:
            m = plat::Multiply(plat::Multiply(m, RotationX(first)), plat::RotationZ(second));
            break;
        case 5:
            m = plat::Multiply(m, plat::RotationZ(first));
            break;
        default:
            break;
        }
        m_vEmitOffset = TranslationOf(m);
    } else {
        switch (attr.m_iEmitShape) {
        case 0:
            m_vEmitOffset = {0.0f, 0.0f, 0.0f};
            break;
        case 1: {
            const float t = RandomFactor() * 180.0f;
            m_vEmitOffset = {std::cos(t) * attr.m_fRingRadius, 0.0f, std::sin(t) * attr.m_fRingRadius};
            break;
        }
        case 2: {
            // The extents count from the middle: an extent of 4 spreads births from -4 to 4 on
            // that axis.
            const float r1 = RandomFactor();
            const float r2 = RandomFactor();
            const float r3 = RandomFactor();
            m_vEmitOffset = {r1 * attr.m_vBoxExtent[0], r2 * attr.m_vBoxExtent[1], r3 * attr.m_vBoxExtent[2]};
            break;
        }
        default:
            break;
        }
    }
    // The facing is applied last and about the vertical axis, so ring, box and orbit all turn with
    // the system.
    m_vEmitOffset = TranslationOf(plat::Multiply(
        plat::Translation(m_vEmitOffset.x, m_vEmitOffset.y, m_vEmitOffset.z), plat::RotationY(m_fFacing)));
}

void CParticleSystem::NewParticle(const plat::Vec3& A, float h) {
    const ParticleAttr& attr = m_pData->m_Attr;
    CParticle p;
    p.m_fAge = 0.0f;
    // The lower limit keeps the division below well defined, even for a definition full of zeros,
    // which gets a life of 0.1 s.
    p.m_fLifeTime = Hold(attr.m_fLifeTime + RandomFactor() * attr.m_fLifeTimeVar, 0.1f, 30.0f);
    const float inv = 1.0f / p.m_fLifeTime;
    for (int c = 0; c < 3; ++c) {
        // The start value varies and the end value is fixed, so the rate depends on what was
        // drawn: a colour of 1 that has to reach 0 in 2 s gets -0.5 per second.
        p.m_Color[c] = Hold(attr.m_ColorStart[c] + RandomFactor() * attr.m_ColorVar[c], 0.0f, 3.0f);
        p.m_ColorRate[c] = (attr.m_ColorEnd[c] - p.m_Color[c]) * inv;
    }
    p.m_Color[3] = 3.0f;
    p.m_fAlpha = Hold(attr.m_fAlphaStart + RandomFactor() * attr.m_fAlphaVar, 0.0f, 3.0f);
    p.m_fAlphaRate = (attr.m_fAlphaEnd - p.m_fAlpha) * inv;
    const float size = Hold(attr.m_fSizeStart + RandomFactor() * attr.m_fSizeVar, 0.001f, 100.0f);
    // Worked out from the unscaled size, so that the scale applies to both ends: start 1, end 3,
    // life 2 and scale 2 give size 2 and rate 2, which reaches 6 = 3 * 2.
    p.m_fSizeRate = (attr.m_fSizeEnd - size) * inv * m_fScale;
    p.m_fSize = size * m_fScale;
    // One factor for all three axes: the variation shifts the acceleration along the direction of
    // m_vAccelVar and does not scatter it.
    const float ra = RandomFactor();
    const plat::Vec3 acc = {attr.m_vAccelStart[0] + ra * attr.m_vAccelVar[0],
                            attr.m_vAccelStart[1] + ra * attr.m_vAccelVar[1],
                            attr.m_vAccelStart[2] + ra * attr.m_vAccelVar[2]};
    p.m_vAccelRate = plat::Scale({(attr.m_vAccelEnd[0] - acc.x) * inv, (attr.m_vAccelEnd[1] - acc.y) * inv,
                                  (attr.m_vAccelEnd[2] - acc.z) * inv},
                                 m_fScale);
    p.m_vAccel = plat::Scale(acc, m_fScale);
    const float rp = RandomFactor();
    // Births are spread along the line through the last two emitter offsets, so that a moving
    // emitter leaves no clump at each frame's position. A factor of 0 is the previous offset, 1
    // the present one, and negative factors lie behind the previous one.
    plat::Vec3 P =
        plat::Add(m_vPrevEmitOffset, plat::Scale(plat::Subtract(m_vEmitOffset, m_vPrevEmitOffset), rp));
    const float f = RandomFactor() * 6.28318f;
    // The spread angle is measured from straight up to the cone's edge: 0 sends every particle
    // along +y, 90 lets them reach the horizontal. The direction built from the two angles has
    // length 1.
    const float polar = RandomFactor() * attr.m_fSpreadAngle * 0.01745f;
    const plat::Vec3 dir = {std::sin(polar) * std::cos(f), std::cos(polar), std::sin(polar) * std::sin(f)};
    // Each particle starts one unit out along its direction; m_fScale does not change this
    // distance.
    P = plat::Add(P, dir);
    const float v = Hold(attr.m_fSpeed + RandomFactor() * attr.m_fSpeedVar, 0.0f, 1250.0f);
    p.m_vVel = plat::Scale(dir, v * m_fScale);
    P = plat::Add(P, A);
    // Places the birth by the target's height: a rate of 0.5 on a height of 20 lifts it by 10.
    P.y += h * attr.m_fHeightRate;
    p.m_vPos = plat::Add(P, m_vPos);
    p.m_vPrevPos = p.m_vPos;
    m_Particles.push_back(p);
}

void CParticleSystem::Spawn(const plat::Vec3& A, float h) {
    const ParticleAttr& attr = m_pData->m_Attr;
    float sum;
    // The unsigned cast sends negative rates here as well, since -1 becomes 4294967295. Such a
    // rate is logged and left out, so only the fixed extra per frame counts.
    if (static_cast<uint32_t>(attr.m_iEmitRate) >= 300u) {
        g_DebugConsole.Log(plat::Cp949Literal("생성 파티클 : %d").c_str(), attr.m_iEmitRate);
        sum = attr.m_fExtraPerFrame;
    } else {
        // The fraction is carried on, so slow rates still spawn: rate 20 at 0.03 s with no extra
        // gives 0.6 and no particle, then 1.2, which makes one and carries 0.2.
        sum = static_cast<float>(attr.m_iEmitRate) * m_fElapsed + m_fSpawnCarry + attr.m_fExtraPerFrame;
    }
    // Made finite and bounded before the cast to int; a sum that is not finite spawns nothing and
    // leaves no carry behind.
    sum = std::isfinite(sum) ? Hold(sum, 0.0f, kMaxSpawnPerFrame) : 0.0f;
    int n = static_cast<int>(sum);
    // An ending system makes no particles. Its sum stays in the carry, which the limit above keeps
    // from growing without end.
    if (m_bEnding != 0) {
        m_fSpawnCarry = sum;
        n = 0;
    } else {
        m_fSpawnCarry = sum - static_cast<float>(n);
    }
    // The carry is already reduced at this point, so births that fall while m_bEmit is 0 are lost,
    // not saved up.
    if (m_bEmit == 0)
        return;
    // Births beyond the room under kMaxParticles are dropped, not carried to the next frame.
    n = std::min(n, kMaxParticles - static_cast<int>(m_Particles.size()));
    for (int i = 0; i < n; ++i)
        NewParticle(A, h);
    m_vPrevEmitOffset = m_vEmitOffset;
}

bool CParticleSystem::Update() {
    if (m_pData == nullptr)
        return true;
    if (m_AniClock.m_bAniClock != 0)
        m_AniClock.m_fAniTime += m_fElapsed;
    // The old particles are stepped before new ones are made, so a new one is first drawn at its
    // birth place and moves from the next frame on.
    UpdateParticles();
    const ParticleAttr& attr = m_pData->m_Attr;
    if (m_bActive != 0) {
        plat::Vec3 A;
        float h;
        if (!LocateAnchor(A, h))
            return true;
        UpdateEmitOffset();
        // Limits the time only after the particles and the emitter have moved by the full step; it
        // bounds the births below and the life that Render counts down. A zero, negative or NaN
        // time counts as 0.02 s.
        if (m_fElapsed > 0.5f)
            m_fElapsed = 0.5f;
        else if (!(m_fElapsed > 0.0f))
            m_fElapsed = 0.02f;
        Spawn(A, h);
    }
    // A one-shot system spawns in a single frame. m_nLiveCount was taken before that spawn and is
    // 0 in the first frame, so the frame count has to pass 1 before 0 can mean that all particles
    // are gone.
    if (attr.m_bOneShot != 0) {
        m_bActive = 0;
        ++m_nFrameCount;
        if (m_nFrameCount > 1 && m_nLiveCount == 0) {
            m_bEnding = 1;
            m_nFrameCount = 0;
        }
    }
    m_matBillboard = plat::Matrix4::Identity();
    // Pitch and negated yaw turn the quads to face the camera. Lines keep the identity and stay
    // upright in the world.
    if (attr.m_iRenderMode != kLineRender)
        m_matBillboard = plat::Multiply(RotationX(g_Camera.m_fPitch), plat::RotationY(-g_Camera.m_fYaw));
    // Has to follow the spawn, or this frame's new particles would be drawn without a matrix.
    for (CParticle& p : m_Particles)
        p.UpdateMatrix(this); // removes none: the system is given
    return IsFinished();
}

bool CParticleSystem::Render() {
    // Returns before the countdown at the end, so the life only runs in frames that have
    // particles. False keeps the system, true has it deleted.
    if (m_Particles.empty())
        return false;
    if (m_pData == nullptr)
        return true;
    if (g_pDevice == nullptr)
        return false;
    CEffectBatch& dev = g_ParticleManager.m_Batch;
    CParticleManager& mgr = g_ParticleManager;
    const ParticleAttr& attr = m_pData->m_Attr;
    if (attr.m_bAniTexture != 0) {
        // An animated system whose frame cannot be chosen, or whose set is not loaded, is deleted.
        if (m_AniClock.m_fAniTime < 0.0f || attr.m_iMMTIndex < 0)
            return true;
        const CMMTSet* pSet = g_MMTManager.GetSet(attr.m_iMMTIndex);
        if (pSet == nullptr)
            return true;
        // The definition is shared, so another system of the type may have left a different frame
        // here. Each animated system therefore sets its own just before it draws.
        m_pData->m_pTexture = pSet->GetFrameTexture(m_AniClock.m_fAniTime);
    }
    dev.SetTexture(m_pData->m_pTexture);
    switch (attr.m_iRenderMode) {
    case kPointRender:
        dev.SetRenderState(plat::rs::kPointSpriteEnable, 1);
        dev.SetRenderState(plat::rs::kPointScaleEnable, 1);
        dev.SetStreamSource(mgr.m_pPointVB.get(), 12);
        dev.SetVertexShader(plat::kFvfXyz);
        break;
    case kLineRender:
        // Lines are drawn unlit, opaque and with depth writes. The vertex format set in each case
        // is what DrawBatch reads at its start and sets again at its end.
        dev.SetRenderState(plat::rs::kLighting, 0);
        dev.SetRenderState(plat::rs::kAlphaBlendEnable, 0);
        dev.SetRenderState(plat::rs::kZWriteEnable, 1);
        dev.SetTexture(nullptr);
        dev.SetStreamSource(mgr.m_pLineVB.get(), 16);
        dev.SetVertexShader(plat::kFvfXyz | plat::kFvfDiffuse);
        break;
    case kSpaceRender:
        dev.SetRenderState(plat::rs::kLighting, 1);
        dev.SetIndices(mgr.m_pQuadIB.get());
        dev.SetStreamSource(mgr.m_pQuadVB.get(), 20);
        dev.SetVertexShader(plat::kFvfXyz | (1u << plat::kFvfTexCountShift));
        break;
    default:
        break;
    }
    if (attr.m_iRenderMode == kPointRender || attr.m_iRenderMode == kLineRender ||
        attr.m_iRenderMode == kSpaceRender)
        DrawBatch();
    if (attr.m_iRenderMode == kLineRender) {
        // Other systems do not set blending or depth writes themselves, so what the line mode
        // turned round has to be put back here.
        dev.SetRenderState(plat::rs::kLighting, 1);
        dev.SetRenderState(plat::rs::kAlphaBlendEnable, 1);
        dev.SetRenderState(plat::rs::kZWriteEnable, 0);
    } else if (attr.m_iRenderMode == kPointRender) {
        dev.SetRenderState(plat::rs::kPointSpriteEnable, 0);
        dev.SetRenderState(plat::rs::kPointScaleEnable, 0);
    }
    // m_fElapsed is the value Update may have limited. A life that runs out only marks the system
    // as ending: births stop, and the particles already out are still stepped.
    if (m_fLife < kEndlessLife) {
        m_fLife -= m_fElapsed;
        if (m_fLife < 0.0f)
            m_bEnding = 1;
    }
    return false;
}

plat::Matrix4 CParticle::DrawMatrix(int nRenderMode) const {
    // Points get their size through a render state and lines have a fixed length, so only quads
    // are scaled.
    if (nRenderMode != kSpaceRender)
        return m_matWorld;
    // Scaling(size) * world: the upper 3 x 3 rows scaled, the translation kept.
    plat::Matrix4 world = m_matWorld;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            world.m[r][c] *= m_fSize;
    return world;
}

plat::GfxMaterial CParticle::Material() const {
    plat::GfxMaterial material;
    material.diffuse = {m_Color[0], m_Color[1], m_Color[2], m_fAlpha};
    // Light reaches these particles through the ambient terms alone, so the particle's colour has
    // to stand in the ambient part too.
    material.ambient = material.diffuse;
    return material;
}

// The particles go to the device in world space, lit on the way (they have
// no normals: only the ambient terms light them), in one stream per system
// (points: per run of equal size) that the pass joins to its neighbours'
// when they meet the device alike. The settings are left as one draw per
// particle left them: the last particle's world and material, the system's
// buffer and vertex format, the lighting as it was.
void CParticleSystem::DrawBatch() {
    CEffectBatch& dev = g_ParticleManager.m_Batch;
    CParticleManager& mgr = g_ParticleManager;
    const ParticleAttr& attr = m_pData->m_Attr;
    const int nMode = attr.m_iRenderMode;
    // Read before the lighting is switched off below: the vertex colours have to follow the state
    // Render chose, and the same value is put back at the end.
    const uint32_t lightingState = dev.GetRenderState(plat::rs::kLighting);
    const plat::NormalFreeLighting lighting(*g_pDevice, lightingState != 0);
    const uint32_t fvf = dev.GetVertexShader();
    const CParticle& last = m_Particles.back();

    // The vertices already hold world positions and lit colours, so the device must not transform
    // or light them a second time.
    dev.SetRenderState(plat::rs::kLighting, 0);
    dev.SetWorld(plat::Matrix4::Identity());
    if (nMode == kSpaceRender) {
        std::vector<EffectLitTexVertex>& out = mgr.m_QuadBatch;
        // Six vertices for each particle, as the draw takes a plain triangle list without indices;
        // corners 1 and 3 are written twice.
        out.resize(m_Particles.size() * 6);
        EffectLitTexVertex* v = out.data();
        for (const CParticle& p : m_Particles) {
            // The quad lies in its x-y plane: a corner is x row 0 + y row 1
            // of the world matrix (scaled by the size) + the translation.
            const plat::Matrix4& m = p.m_matWorld;
            const float s = p.m_fSize;
            const plat::GfxMaterial material = p.Material();
            EffectLitTexVertex corner[4];
            for (int k = 0; k < 4; ++k) {
                const EffectTexVertex& q = kParticleQuad[k];
                const float x = q.x * s, y = q.y * s;
                const plat::Vec3 at = {x * m.m[0][0] + y * m.m[1][0] + m.m[3][0],
                                       x * m.m[0][1] + y * m.m[1][1] + m.m[3][1],
                                       x * m.m[0][2] + y * m.m[1][2] + m.m[3][2]};
                corner[k] = {at.x, at.y, at.z, 0, q.u, q.v};
                // The light is worked out once for each quad and copied to the other corners,
                // unless it depends on the position.
                if (k == 0 || lighting.DependsOnPosition())
                    corner[k].diffuse = lighting.Colour(material, at);
                else
                    corner[k].diffuse = corner[0].diffuse;
            }
            for (const uint16_t index : kParticleQuadIndices)
                *v++ = corner[index];
        }
        dev.SetVertexShader(plat::kFvfXyz | plat::kFvfDiffuse | (1u << plat::kFvfTexCountShift));
        dev.Draw(plat::GfxPrimitive::TriangleList, static_cast<uint32_t>(m_Particles.size()) * 2, out.data(),
                 sizeof(EffectLitTexVertex), this, &DropRefusedParticles, nMode);
    } else {
        std::vector<EffectLineVertex>& out = mgr.m_LineBatch;
        out.clear();
        dev.SetVertexShader(plat::kFvfXyz | plat::kFvfDiffuse);
        if (nMode == kLineRender) {
            out.resize(m_Particles.size() * 2);
            EffectLineVertex* o = out.data();
            for (const CParticle& p : m_Particles) {
                // Lines take the fixed colour of the shape; the particle's own colour and alpha do
                // not show in this mode.
                for (const EffectLineVertex& v : kParticleLine) {
                    const plat::Vec3 at = plat::TransformCoord({v.x, v.y, v.z}, p.m_matWorld);
                    *o++ = {at.x, at.y, at.z, v.diffuse};
                }
            }
            dev.Draw(plat::GfxPrimitive::LineList, static_cast<uint32_t>(m_Particles.size()), out.data(),
                     sizeof(EffectLineVertex), this, &DropRefusedParticles, nMode);
        } else {
            out.resize(m_Particles.size());
            EffectLineVertex* v = out.data();
            for (const CParticle& p : m_Particles) {
                const plat::Vec3 at = plat::TransformCoord({0.0f, 0.0f, 0.0f}, p.m_matWorld);
                *v++ = {at.x, at.y, at.z, lighting.Colour(p.Material(), at)};
            }
            // One draw per run of particles of the same size.
            for (size_t first = 0; first < m_Particles.size();) {
                // Only neighbours are joined: sizes 1, 1, 2, 1 make three draws. Comparing the
                // bits lets a NaN size match itself, so such a run is joined like any other.
                const float fSize = m_Particles[first].m_fSize;
                size_t end = first + 1;
                while (end < m_Particles.size() &&
                       std::bit_cast<uint32_t>(m_Particles[end].m_fSize) == std::bit_cast<uint32_t>(fSize))
                    ++end;
                // Render states are 32-bit integers, so the float's bits are passed on unchanged.
                dev.SetRenderState(plat::rs::kPointSize, std::bit_cast<uint32_t>(fSize));
                dev.Draw(plat::GfxPrimitive::PointList, static_cast<uint32_t>(end - first),
                         out.data() + first, sizeof(EffectLineVertex), this, &DropRefusedParticles, nMode);
                first = end;
            }
        }
    }
    dev.SetRenderState(plat::rs::kLighting, lightingState);
    dev.SetWorld(last.DrawMatrix(nMode));
    dev.SetMaterial(last.Material());
    dev.SetVertexShader(fvf);
    if (nMode == kSpaceRender)
        dev.SetStreamSource(mgr.m_pQuadVB.get(), sizeof(EffectTexVertex));
    else if (nMode == kLineRender)
        dev.SetStreamSource(mgr.m_pLineVB.get(), sizeof(EffectLineVertex));
    else
        dev.SetStreamSource(mgr.m_pPointVB.get(), 12);
}

void CParticleSystem::DropRefusedDraw(int nMode) {
    const int nLine = nMode == kPointRender ? 164 : nMode == kLineRender ? 175 : 191;
    const char* pszMode = nMode == kPointRender  ? "POINT_RENDER"
                          : nMode == kLineRender ? "LINE_RENDER"
                                                 : "SPACE_RENDER";
    ErrorLogLocation("Particle", nLine);
    ErrorLogPrintf("Render:: [%s]:%s ERROR:[%d]System", "D3DERR_INVALIDCALL", pszMode,
                   m_pData != nullptr ? m_pData->m_Attr.m_iParticleType : -1);
    // Without particles Render skips the system until new ones are spawned. m_nLiveCount is not
    // touched here and catches up at the next UpdateParticles.
    m_Particles.clear();
}

void CParticleSystem::ApplyLifeRule(float fLife) {
    // Any other value replaces what is left of the life: 2.5 gives the system 2.5 more seconds,
    // while a value above 100 keeps it endless.
    if (fLife == kEndlessLife)
        m_bEnding = 1;
    else
        m_fLife = fLife;
}

bool CParticleSystem::MatchRemoveRequest() {
    // True asks for deletion and is only for a system without a definition. A match answers false,
    // as it changes the life and leaves the end to later frames.
    if (m_pData == nullptr)
        return true;
    const EffectRemoveRequest& rq = g_ParticleManager.m_RemoveRequest;
    if (m_pData->m_Attr.m_iParticleType == rq.nType && m_lTargetUnique == rq.lTargetUnique &&
        m_nTargetIndex == rq.nTargetIndex && m_nOwner == rq.nOwner)
        ApplyLifeRule(rq.fLife);
    return false;
}

bool CParticleSystem::MatchRemoveRequestAt() {
    if (m_pData == nullptr)
        return true;
    const EffectRemoveRequest& rq = g_ParticleManager.m_RemoveRequest;
    // The coordinates are compared exactly, so the request has to carry the very values the system
    // holds. For one that follows its owner, that is the place copied in the last FrameMove, not
    // the one it was added at.
    if (m_pData->m_Attr.m_iParticleType == rq.nType && m_vPos.x == rq.vPos[0] && m_vPos.y == rq.vPos[1] &&
        m_vPos.z == rq.vPos[2] && m_nOwner == rq.nOwner)
        ApplyLifeRule(rq.fLife);
    return false;
}

bool CParticleSystem::MatchRemoveRequestOfTarget() {
    const EffectRemoveRequest& rq = g_ParticleManager.m_RemoveRequest;
    // Type and owner do not matter here, so one request reaches all systems bound to the target,
    // and no definition is needed for the test.
    if (m_lTargetUnique == rq.lTargetUnique && m_nTargetIndex == rq.nTargetIndex)
        ApplyLifeRule(rq.fLife);
    return false;
}
