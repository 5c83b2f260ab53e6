// Effects on actors, NPCs and dropped items, and the scene particle sequence
// around the own character.
#include "effect/EffectManager.h"

#include "effect/ParticleManager.h"
#include "player/PcManager.h"
#include "sound/SoundSystem.h"
#include "world/Map.h"

#include <cstdint>
#include <iterator>

namespace {

// The NPC table's decoration sets and the kinds they are started as.
struct NpcDecoration {
    // A pointer to member lets AddNpcEffects read the different set numbers of a row in one loop.
    int32_t NpcEffectRow::*pField;
    int nKind;
};
// A set number of NpcEffectRow is started by AddNpcEffects only if it has a line here, which also
// fixes the effect kind it is started as.
constexpr NpcDecoration kNpcDecorations[] = {
    {&NpcEffectRow::nSetAttach0, 14},
    {&NpcEffectRow::nSetAttach1, 15},
    {&NpcEffectRow::nSetAttach2, 16},
    {&NpcEffectRow::nSetFollow, 0},
};
constexpr float kNpcDecorationLife = 1000.0f;

// Sets 136.. of the chain light up one after another; a level shows the
// sets up to its last one.
constexpr int kChainFirstSet = 136;
constexpr float kChainStep = 0.2f;
// Indexed by level - 1 and holding a number of sets, not a set number. Level 1 gives sets 136 to
// 138, level 5 sets 136 to 142; a count above 7 would run into set 143, which AddActionEffect143
// uses.
constexpr int kChainSetsOfLevel[] = {3, 4, 5, 6, 7};

constexpr int kDropSparkleType = 19;
constexpr int kDropSparkleFirstCode = 0x10009D00;
// The last code is included, so the range covers eight items.
constexpr int kDropSparkleLastCode = 0x10009D07;

constexpr int kActionParticleType = 60;
constexpr int kActionSet = 143;
constexpr float kActionLife = 3.0f;

// The scene sequence: particle types, their life (never runs out) and the
// times at which its steps run.
constexpr int kSceneFirstType = 0;
constexpr int kSceneMiddleType = 1;
constexpr int kSceneLastType = 2;
constexpr float kSceneParticleLife = 100.0f;
constexpr float kSceneMiddleStart = 15.0f;
constexpr float kSceneMiddleEnd = 45.0f;
constexpr float kSceneEnd = 60.0f;

void StartSceneParticle(int nType) {
    g_ParticleManager.AddParticleSys(nType, g_Pc.GetMyUniqueId(), -1, -1, 0.0f, kSceneParticleLife, 0.0f, -1);
}

// Takes the same type, id and life that StartSceneParticle passed. The life of 100 outlasts the 60
// of the sequence, so the particles have to be removed explicitly.
void EndSceneParticle(int nType) {
    g_ParticleManager.RemoveParticleSys(nType, g_Pc.GetMyUniqueId(), -1, -1, kSceneParticleLife);
}

} // namespace

// A kind without a row gets nothing, and a set number of -1 in the row means that decoration is
// absent.
void CEffectManager::AddNpcEffects(int nKind, int nUnique) {
    const NpcEffectRow* row = GetNpcEffect(nKind);
    if (row == nullptr)
        return;
    for (const NpcDecoration& decoration : kNpcDecorations) {
        const int nSet = row->*decoration.pField;
        if (nSet != -1)
            AddEffect(0.0f, nSet, decoration.nKind, kNpcDecorationLife, nUnique, nKind);
    }
}

void CEffectManager::AddSpecialNpcEffect(int nKind, int /*nUnused1*/, int /*nUnused2*/, int nUnique) {
    if (nKind == 12 || nKind == 59 || nKind == 188)
        AddEffect(1.0f, 82, 29, 1.0f, nUnique, nKind);
}

void CEffectManager::AddDropItemEffect(int nItemCode, int nCell) {
    if (nItemCode < kDropSparkleFirstCode || nItemCode > kDropSparkleLastCode)
        return;
    // The cell is the server's: nothing without a map or off it.
    const int w = g_Pc.m_nMapWidth;
    // The width test has to come before the division. The map is taken as square, so the row is
    // checked against the width too: with a width of 100, cell 9999 is row 99 and passes, while
    // cell 10000 is row 100 and is dropped.
    if (g_Map.m_bLoaded.load() == 0 || w <= 0 || nCell < 0 || nCell / w >= w)
        return;
    const int x = nCell % w, z = nCell / w;
    // A cell is 8 units wide and the sparkle sits at its centre: column 3 gives x = 28. The height
    // is that of the terrain at the cell's own indices.
    const plat::Vec3 pos{static_cast<float>(x) * 8.0f + 4.0f, g_Map.GetTerrainHeight(x, z),
                         static_cast<float>(z) * 8.0f + 4.0f};
    g_ParticleManager.AddParticleSys(kDropSparkleType, pos, -1, 0.0f, 1.0f);
}

// Starts 32 effects, sets 78 and 79 for each of the 16 kinds. Set 78 gets two thirds of the time:
// with fTime 3 it lives about 2. Target id 0 and kind -1 go with a fixed position.
void CEffectManager::AddRingBurst(float fDelay, float fTime, float fX, float fY, float fZ) {
    for (int kind = 33; kind <= 48; ++kind) {
        AddEffect(fDelay, 78, kind, fTime * 0.6666667f, 0, -1, fX, fY, fZ);
        AddEffect(fDelay, 79, kind, fTime, 0, -1, fX, fY, fZ);
    }
}

void CEffectManager::AddChainEffect(int nLevel, int nTargetUniq, int nTargetIndex) {
    constexpr int kLevels = static_cast<int>(std::size(kChainSetsOfLevel));
    // Levels count from 1; this check keeps the table index below in range.
    if (nLevel < 1 || nLevel > kLevels)
        return;
    // Taken once before the loop, so every set of the chain is given the same point, however late
    // its delay lets it start.
    const plat::Vec3 p = g_Pc.GetActorPointAtHeight(nTargetIndex, nTargetUniq, 0.5f);
    for (int i = 0; i < kChainSetsOfLevel[nLevel - 1]; ++i)
        AddEffect(static_cast<float>(i) * kChainStep, kChainFirstSet + i, 0, 1.0f, nTargetUniq, nTargetIndex,
                  p.x, p.y, p.z);
}

void CEffectManager::AddActionParticle60(int nTargetUniq, int nTargetIndex) {
    g_ParticleManager.AddParticleSys(kActionParticleType, nTargetUniq, nTargetIndex, -1, 0.0f, kActionLife,
                                     0.0f, -1);
}

void CEffectManager::AddActionEffect143(int nTargetUniq, int nTargetIndex) {
    AddEffect(0.0f, kActionSet, 0, kActionLife, nTargetUniq, nTargetIndex);
}

void CEffectManager::AddActionEffect143Sound196(int nTargetUniq, int nTargetIndex, int /*nUnused1*/,
                                                int /*nUnused2*/) {
    AddActionEffect143(nTargetUniq, nTargetIndex);
    g_SoundSystem.PlaySound(196, 0.0f, 0.0f, 0.0f);
}

void CEffectManager::AddActionEffect143Sound195(int nTargetUniq, int nTargetIndex, int /*nUnused1*/,
                                                int /*nUnused2*/) {
    AddActionEffect143(nTargetUniq, nTargetIndex);
    g_SoundSystem.PlaySound(195, 0.0f, 0.0f, 0.0f);
}

void CEffectManager::StartSceneSequence() {
    m_bSceneRunning = 1;
    m_fSceneTime = 0.0f;
}

// Runs the sequence as a small state machine: m_nSceneStep says which step is due and the time
// window says when. The first and last types start together at the beginning, the middle type is
// present from 15 to 45, and the other two go after 60.
void CEffectManager::UpdateSceneSequence(float fElapsed) {
    if (m_bSceneRunning == 0)
        return;
    m_fSceneTime += fElapsed;
    const float t = m_fSceneTime;
    // One step a frame.
    if (m_nSceneStep == 0) {
        if (t <= kSceneMiddleStart) {
            StartSceneParticle(kSceneFirstType);
            StartSceneParticle(kSceneLastType);
            m_nSceneStep = 1;
        }
    } else if (m_nSceneStep == 1) {
        if (t > kSceneMiddleStart && t <= kSceneMiddleEnd) {
            StartSceneParticle(kSceneMiddleType);
            m_nSceneStep = 2;
        }
    } else if (m_nSceneStep == 2) {
        if (t > kSceneMiddleEnd && t <= kSceneEnd) {
            EndSceneParticle(kSceneMiddleType);
            m_nSceneStep = 3;
        }
    } else if (m_nSceneStep == 3 && t > kSceneEnd) {
        EndSceneParticle(kSceneFirstType);
        EndSceneParticle(kSceneLastType);
        m_bSceneRunning = 0;
        m_fSceneTime = 0.0f;
        // Back to step 0, which the next StartSceneSequence relies on, since it resets only the
        // flag and the time.
        m_nSceneStep = 0;
    }
}
