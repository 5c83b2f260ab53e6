// The effect instances: adding and removing them, their life cycle, the
// creation and teardown of their parts, and the effect pass of the world.
#include "app/D3DApplication.h"
#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "app/PassCounts.h"
#include "app/WorldLock.h"
#include "effect/AmbientCreatures.h"
#include "effect/BillboardManager.h"
#include "effect/EffectManager.h"
#include "effect/ParticleManager.h"
#include "platform/GfxDevice.h"
#include "platform/GfxStates.h"
#include "sound/SoundSystem.h"
#include "world/Map.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <thread>

namespace {

// The family decides which arguments the parts of an instance are made with and which calls take
// them away again. CreateInstanceParts and TearDownInstance both switch on it, so a new family
// needs a branch in each.
enum class InstanceFamily { None, Target, Position, Kind98, Kind99 };

// The listed kinds are matched before the range test in the default branch, so 29 is a Target kind
// while its neighbours 28 and 30 fall through to Position. A kind above 99 gives None: such an
// instance still holds its slot and its life still runs, but no parts are made for it.
InstanceFamily FamilyOfKind(int nKind) {
    switch (nKind) {
    case 0:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 29:
    case 32:
        return InstanceFamily::Target;
    case 98:
        return InstanceFamily::Kind98;
    case 99:
        return InstanceFamily::Kind99;
    default:
        return nKind >= 1 && nKind <= 97 ? InstanceFamily::Position : InstanceFamily::None;
    }
}

bool EffectSetIn(int nSet, std::initializer_list<int> sets) {
    return std::find(sets.begin(), sets.end(), nSet) != sets.end();
}

// Kind 98: sets whose particles belong to the instance and follow the target.
bool Kind98OwnsTargetParticles(int nSet) {
    return EffectSetIn(nSet, {108, 109, 111, 172, 179, 180, 181, 200, 432});
}

// Kind 98: sets whose particles stand at the instance's position.
bool Kind98PlacesParticles(int nSet) {
    return EffectSetIn(nSet, {186, 191, 268});
}

// Kind 98's teardown: sets whose particles are removed by target.
bool Kind98RemovesByTarget(int nSet) {
    return EffectSetIn(nSet, {108, 109, 111, 172, 181, 200, 203, 432});
}

// The counts come from the effect set and bound the loops over its entry arrays. Clamping keeps
// those loops inside kMaxEntries, and a negative count becomes 0, so that the loop is skipped.
int EffectEntryCount(int32_t nCount) {
    return std::clamp<int32_t>(nCount, 0, CEffectSet::kMaxEntries);
}

plat::Vec3 EffectInstancePos(const CEffectInstance& inst) {
    return {inst.m_vPos[0], inst.m_vPos[1], inst.m_vPos[2]};
}

// The thread that runs the effect pass (the main thread).
std::atomic<std::thread::id> g_EffectPassThread{};

} // namespace

// Fills the first free slot and returns; the parts are made later, by UpdateInstances. When every
// slot is busy the request is dropped and the caller is not told. The assert lets any thread
// through until the first Render has stored its thread id.
void CEffectManager::AddEffect(float fDelay, int nSet, int nKind, float fLife, int nTargetUniq,
                               int nTargetIndex, float fX, float fY, float fZ, float fObjectYaw,
                               int nTrailTexture) {
    // Beside the main thread only the map loader adds effects, holding the world lock.
    assert(g_EffectPassThread.load() == std::thread::id{} ||
           g_EffectPassThread.load() == std::this_thread::get_id() || g_csWorld.HeldByCurrentThread());
    // A kind below 0 would leave a busy slot that looks free.
    if (nKind < 0)
        return;
    for (int i = 0; i < kInstanceCount; ++i) {
        CEffectInstance& inst = m_Instance[i];
        if (!inst.IsFree())
            continue;
        // Clear has to come before the assignments. It resets what the arguments do not cover: the
        // started flag, the trail number and the orbit angle.
        inst.Clear();
        inst.m_fDelay = fDelay;
        inst.m_nSet = nSet;
        inst.m_nKind = nKind;
        inst.m_fLife = fLife;
        inst.m_lTargetUnique = nTargetUniq;
        inst.m_nTargetIndex = nTargetIndex;
        inst.m_vPos[0] = fX;
        inst.m_vPos[1] = fY;
        inst.m_vPos[2] = fZ;
        inst.m_fObjectYaw = fObjectYaw;
        inst.m_nTrailTexture = nTrailTexture;
        return;
    }
}

// Tears down each instance that matches in all four values, not just the first, so duplicates
// added by repeated calls go together. The life that is left plays no part.
void CEffectManager::RemoveEffect(int nSet, int nKind, int nTargetUniq, int nTargetIndex) {
    for (int i = 0; i < kInstanceCount; ++i) {
        const CEffectInstance& inst = m_Instance[i];
        if (inst.IsFree() || inst.m_nSet != nSet || inst.m_nKind != nKind ||
            inst.m_lTargetUnique != nTargetUniq || inst.m_nTargetIndex != nTargetIndex)
            continue;
        TearDownInstance(i);
    }
}

// Takes each busy slot through its stages, at most one per frame: wait, create, step, tear down.
// With a delay of 0.05 and frames of 0.02 the delay runs out in the third frame, the parts are
// made in the fourth and the first step comes in the fifth.
void CEffectManager::UpdateInstances(float fElapsed) {
    for (int i = 0; i < kInstanceCount; ++i) {
        CEffectInstance& inst = m_Instance[i];
        if (inst.IsFree())
            continue;
        if (inst.m_fDelay > 0.0f) {
            inst.m_fDelay -= fElapsed;
            continue;
        }
        // The flag is set before the parts are made, so creation runs once even when the set is
        // missing and nothing comes of it. Life is not touched in this frame.
        if (inst.m_bStarted == 0) {
            inst.m_bStarted = 1;
            CreateInstanceParts(i);
            continue;
        }
        // Tested before the step, so a kind that sets its life to 0 in StepInstance is torn down
        // in the next frame. An instance added with a life of 0 still gets its parts for one
        // frame.
        if (inst.m_fLife <= 0.0f) {
            TearDownInstance(i);
            continue;
        }
        StepInstance(i, fElapsed);
        // A life above 100 is never counted down: such an instance stays until RemoveEffect takes
        // it or its step sets the life to 0. A life of exactly 100 does run out, after 100
        // seconds.
        if (inst.m_fLife <= 100.0f)
            inst.m_fLife -= fElapsed;
    }
}

// Makes the parts of the set's entries for slot i. The slot number goes along as the owner in
// nearly every call, and TearDownInstance names the parts by that same number, so an instance must
// not change slots while it lives.
void CEffectManager::CreateInstanceParts(int i) {
    CEffectInstance& inst = m_Instance[i];
    const InstanceFamily family = FamilyOfKind(inst.m_nKind);
    const CEffectSet* set = GetEffectSet(inst.m_nSet);
    // The instance stays busy without parts and ends by its life like the others.
    if (set == nullptr || family == InstanceFamily::None)
        return;
    const int nParticles = EffectEntryCount(set->m_nParticleCount);
    const int nBillboards = EffectEntryCount(set->m_nBillboardCount);
    const int nObjects = EffectEntryCount(set->m_nObjectCount);
    const int uniq = inst.m_lTargetUnique;
    const int index = inst.m_nTargetIndex;
    const plat::Vec3 pos = EffectInstancePos(inst);

    // Billboards and object placements bound to the target.
    auto targetBillboardsAndObjects = [&] {
        for (int k = 0; k < nBillboards; ++k) {
            const EffectSetEntry& e = set->m_BillboardEntry[k];
            g_BillboardManager.AddBillboard(e.fDelay, e.nType, uniq, index, i);
        }
        for (int k = 0; k < nObjects; ++k)
            StartEffectObject(set->m_ObjectEntry[k].nType, uniq, index, 0.0f, 0.0f, 0.0f, inst.m_fObjectYaw,
                              i);
    };

    switch (family) {
    case InstanceFamily::Target:
        for (int k = 0; k < nParticles; ++k) {
            const EffectSetEntry& e = set->m_ParticleEntry[k];
            g_ParticleManager.AddParticleSys(e.nType, uniq, index, i, e.fDelay, 100.0f, 0.0f, -1);
        }
        for (int k = 0; k < nBillboards; ++k) {
            const EffectSetEntry& e = set->m_BillboardEntry[k];
            g_BillboardManager.AddBillboard(e.fDelay, e.nType, uniq, index, i);
        }
        // Creation runs once per instance, so the sound plays once for each use of these two sets
        // and not again while the effect lives.
        if (inst.m_nSet == 58 || inst.m_nSet == 175)
            g_SoundSystem.PlaySound(44, 0.0f, 0.0f, 0.0f);
        // Objects bound to a target get its ids and a zero position. The Position family does the
        // reverse: -1 for both ids and the instance's own position.
        for (int k = 0; k < nObjects; ++k)
            StartEffectObject(set->m_ObjectEntry[k].nType, uniq, index, 0.0f, 0.0f, 0.0f, inst.m_fObjectYaw,
                              i);
        break;
    case InstanceFamily::Position:
        for (int k = 0; k < nParticles; ++k) {
            const EffectSetEntry& e = set->m_ParticleEntry[k];
            g_ParticleManager.AddParticleSys(e.nType, pos, i, e.fDelay, 100.0f);
        }
        for (int k = 0; k < nBillboards; ++k) {
            const EffectSetEntry& e = set->m_BillboardEntry[k];
            g_BillboardManager.AddBillboard(e.fDelay, e.nType, pos, i);
        }
        for (int k = 0; k < nObjects; ++k)
            StartEffectObject(set->m_ObjectEntry[k].nType, -1, -1, pos.x, pos.y, pos.z, inst.m_fObjectYaw, i);
        // Only the Position family takes a trail, and only when AddEffect was given a texture
        // other than -1. When no trail is free, m_nTrail stays -1 and the effect flies without
        // one.
        if (inst.m_nTrailTexture != -1) {
            const int nTrail = m_Trails.FindFreeTrail();
            if (nTrail != -1) {
                // The number is kept so that the flight steps can add points and TearDownInstance
                // can give the trail back. The point count is zeroed so that the new trail does
                // not start from points of an earlier use.
                inst.m_nTrail = nTrail;
                m_Trails.m_Trail[nTrail].m_nPointCount = 0;
                // The texture index is a field of m_Trails and not of the single trail, so the
                // instance started last sets it. A value outside 0 and 1 leaves the index as it
                // was.
                if (inst.m_nTrailTexture >= 0 && inst.m_nTrailTexture < 2) {
                    m_Trails.m_nTextureIndex = inst.m_nTrailTexture;
                } else {
                    // exchange returns the old value, so only the first caller logs; a set that is
                    // used often does not fill the log.
                    static std::atomic<bool> s_bLogged{false};
                    if (!s_bLogged.exchange(true)) {
                        ErrorLogLocation(__FILE__, __LINE__);
                        ErrorLogPrintf("trail texture slot %d of effect set %d is not 0 or 1",
                                       inst.m_nTrailTexture, inst.m_nSet);
                    }
                }
            }
        }
        break;
    case InstanceFamily::Kind98:
        for (int k = 0; k < nParticles; ++k) {
            const EffectSetEntry& e = set->m_ParticleEntry[k];
            // The first two ways make particles that carry slot i, bound to the target or standing
            // at a position. The third passes -1 as the owner. Ways one and three also hand over
            // the instance's life where the other families pass 100.
            if (Kind98OwnsTargetParticles(inst.m_nSet))
                g_ParticleManager.AddParticleSys(e.nType, uniq, index, i, e.fDelay, inst.m_fLife, 0.0f, -1);
            else if (Kind98PlacesParticles(inst.m_nSet))
                g_ParticleManager.AddParticleSys(e.nType, pos, i, e.fDelay, 100.0f);
            else // not the instance's: they end by their own life
                g_ParticleManager.AddParticleSys(e.nType, uniq, index, -1, e.fDelay, inst.m_fLife, 0.0f, -1);
        }
        targetBillboardsAndObjects();
        break;
    case InstanceFamily::Kind99:
        for (int k = 0; k < nParticles; ++k) {
            const EffectSetEntry& e = set->m_ParticleEntry[k];
            // The entry's place in the set goes in the last argument, where the other target-bound
            // calls pass -1; the third entry, for example, passes 2.
            g_ParticleManager.AddParticleSys(e.nType, uniq, index, i, e.fDelay, 100.0f, 0.0f,
                                             static_cast<int16_t>(k));
        }
        break;
    // None has already returned above; the case is here so that the switch names every family.
    case InstanceFamily::None:
        break;
    }
}

// Ends the parts by the same types and slot number they were made with, then gives back the trail,
// the objects and the slot. A missing set or an unknown family skips only the first part, so
// nothing else stays held.
void CEffectManager::TearDownInstance(int i) {
    CEffectInstance& inst = m_Instance[i];
    const InstanceFamily family = FamilyOfKind(inst.m_nKind);
    const CEffectSet* set = GetEffectSet(inst.m_nSet);
    if (set != nullptr && family != InstanceFamily::None) {
        const int nParticles = EffectEntryCount(set->m_nParticleCount);
        const int nBillboards = EffectEntryCount(set->m_nBillboardCount);
        const int uniq = inst.m_lTargetUnique;
        const int index = inst.m_nTargetIndex;
        const plat::Vec3 pos = EffectInstancePos(inst);
        constexpr float kEndNow = 100.0f;
        switch (family) {
        case InstanceFamily::Target:
            for (int k = 0; k < nParticles; ++k)
                g_ParticleManager.RemoveParticleSys(set->m_ParticleEntry[k].nType, uniq, index, i, kEndNow);
            for (int k = 0; k < nBillboards; ++k)
                g_BillboardManager.RemoveBillboard(set->m_BillboardEntry[k].nType, uniq, index, i, kEndNow);
            break;
        case InstanceFamily::Position:
            for (int k = 0; k < nParticles; ++k)
                g_ParticleManager.RemoveParticleSysAt(set->m_ParticleEntry[k].nType, pos, i, kEndNow);
            for (int k = 0; k < nBillboards; ++k)
                g_BillboardManager.RemoveBillboardAt(set->m_BillboardEntry[k].nType, pos, i, kEndNow);
            break;
        case InstanceFamily::Kind98:
            for (int k = 0; k < nParticles; ++k) {
                const int nType = set->m_ParticleEntry[k].nType;
                if (Kind98RemovesByTarget(inst.m_nSet))
                    g_ParticleManager.RemoveParticleSys(nType, uniq, index, i, kEndNow);
                else
                    g_ParticleManager.RemoveParticleSysAt(nType, pos, i, kEndNow);
            }
            for (int k = 0; k < nBillboards; ++k)
                g_BillboardManager.RemoveBillboard(set->m_BillboardEntry[k].nType, uniq, index, i, kEndNow);
            break;
        case InstanceFamily::Kind99:
            for (int k = 0; k < nParticles; ++k)
                g_ParticleManager.RemoveParticleSys(set->m_ParticleEntry[k].nType, uniq, index, i, kEndNow);
            break;
        case InstanceFamily::None:
            break;
        }
    }
    // The trail goes back whatever the set.
    if (inst.m_nTrail != -1) {
        if (CWeaponTrail* trail = m_Trails.GetTrail(inst.m_nTrail))
            trail->Reset();
    }
    // The objects are found by slot number alone, so this needs neither the set nor the family.
    FreeEffectObjectsOf(i);
    // This must stay last: it wipes the kind, the set and the trail number that the steps above
    // read, and it makes the slot free for the next AddEffect.
    inst.Clear();
}

// Moves the instances first and draws afterwards, so parts made in this frame are already there
// for the passes below. The device is tested at each use because the updates and the FrameMove
// calls run without one too.
int CEffectManager::Render() {
    // AddEffect's assert compares its caller with this thread.
    g_EffectPassThread.store(std::this_thread::get_id());
    const uint32_t dwNow = g_dwFrameTime;
    // Milliseconds become seconds, the unit of all delays, lives and speeds here: 16 ms gives
    // 0.016.
    const float dt = static_cast<float>(dwNow - m_dwLastFrameTime) * 0.001f;
    m_dwLastFrameTime = dwNow;

    UpdateInstances(dt);
    UpdateSceneSequence(dt);
    plat::GfxDevice* d = g_pDevice;
    if (d != nullptr)
        passcounts::Mark(*d, "effects");

    g_Map.SetRenderPreset(23);
    m_Trails.Render();
    if (d != nullptr)
        passcounts::Mark(*d, "trails");

    if (d != nullptr) {
        d->SetRenderState(plat::rs::kSrcBlend, plat::kBlendSrcAlpha);
        d->SetRenderState(plat::rs::kDestBlend, plat::kBlendInvSrcAlpha);
        d->SetRenderState(plat::rs::kCullMode, plat::kCullCcw);
        d->SetRenderState(plat::rs::kLighting, 1);
    }
    // The ambient creatures are left out when the map flag is 1. They are drawn without depth
    // writes and culling, and both are put back afterwards so that the effect objects start from
    // known states.
    if (g_Map.m_byMapFlag != 1) {
        if (d != nullptr) {
            d->SetRenderState(plat::rs::kZWriteEnable, 0);
            d->SetRenderState(plat::rs::kCullMode, plat::kCullNone);
        }
        g_AmbientCreatures.Render(CAmbientCreatures::kButterflies, dt);
        g_AmbientCreatures.Render(CAmbientCreatures::kBirds, dt);
        if (d != nullptr) {
            d->SetRenderState(plat::rs::kCullMode, plat::kCullCcw);
            d->SetRenderState(plat::rs::kZWriteEnable, 1);
        }
    }
    // Culling stays off from here on as far as this function's own state calls go; only the
    // presets that follow can change it.
    if (d != nullptr)
        d->SetRenderState(plat::rs::kCullMode, plat::kCullNone);
    RenderEffectObjects(dt);
    if (d != nullptr)
        passcounts::Mark(*d, "effect objects");

    g_Map.SetRenderPreset(24);
    g_ParticleManager.FrameMove(dt);
    if (d != nullptr)
        passcounts::Mark(*d, "particles");
    if (d != nullptr) {
        d->SetRenderState(plat::rs::kSrcBlend, plat::kBlendSrcAlpha);
        d->SetRenderState(plat::rs::kDestBlend, plat::kBlendDestAlpha);
    }
    g_Map.SetRenderPreset(25);
    g_BillboardManager.FrameMove(dt);
    if (d != nullptr)
        passcounts::Mark(*d, "billboards");
    g_Map.SetRenderPreset(26);
    return 0;
}
