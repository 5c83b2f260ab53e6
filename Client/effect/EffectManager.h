#pragma once

#include "EngineLibs/OBJ/ResMesh.h"
#include "EngineLibs/OBJ/ResTexture.h"
#include "effect/AmbientCreatures.h"
#include "effect/EffectInstance.h"
#include "effect/EffectSet.h"
#include "effect/WeaponTrailSet.h"
#include "platform/Result.h"
#include "world/MapObject.h"

#include <cstdint>
#include <memory>

class CPackFile;

// The use of one effect-object placement: active while shown, the owning
// instance slot, and the flag bytes a freed placement sets to 1.
struct EffectObjectSlot {
    uint8_t bActive = 0;
    int32_t nOwner = -1;
    uint8_t flags[16] = {};
};

// One row of the NPC effect table (row n belongs to NPC kind n); -1 none.
struct NpcEffectRow {
    int32_t nNpcCode;
    int32_t nSetAttach0;
    int32_t nSetAttach1;
    int32_t nSetAttach2;
    int32_t nSetFollow;
    int32_t nSetMissile;
    int32_t nSetImpact;
};
static_assert(sizeof(NpcEffectRow) == 28);

// The counts of "effect\\effect.ini".
struct EffectIniCounts {
    int32_t nParticles = 0;
    int32_t nBillboards = 0;
    int32_t nTextureSets = 0;
    int32_t nEffectSets = 0;
};

// The effect manager: effect sets, the 1024 effect instances, the effect
// resources and the NPC effect table.
class CEffectManager {
public:
    static constexpr int kInstanceCount = 1024;
    static constexpr int kNpcRows = 650;
    static constexpr int kResourceCount = 128;
    static constexpr int kObjectParts = 31;
    static constexpr int kMaxEffectSets = 4096;

    CEffectManager();
    ~CEffectManager();
    CEffectManager(const CEffectManager&) = delete;
    CEffectManager& operator=(const CEffectManager&) = delete;

    // Particle type 19 over the ground cell for item codes 0x10009D00 to
    // 0x10009D07; nothing for other codes, without a map or off the map.
    void AddDropItemEffect(int nItemCode, int nCell);
    // Starts effect set nSet of kind nKind on the target (or at the place)
    // after fDelay seconds, in the lowest free instance slot; nothing when
    // every slot is busy or the kind is below 0. A life above 100 never runs
    // out. nTrailTexture -1: no trail.
    void AddEffect(float fDelay, int nSet, int nKind, float fLife, int nTargetUniq, int nTargetIndex,
                   float fX = 0.0f, float fY = 0.0f, float fZ = 0.0f, float fObjectYaw = 0.0f,
                   int nTrailTexture = -1);
    // Tears down and frees every busy instance with these four values.
    void RemoveEffect(int nSet, int nKind, int nTargetUniq, int nTargetIndex);
    // The effect pass of the world render: advances the instances, then
    // draws trails, creatures, effect objects, particles and billboards.
    int Render();
    // Advances every instance slot by dt seconds.
    void UpdateInstances(float fElapsed);

    // Effect objects (placements of the object models). Shows model nModel
    // in its lowest free placement, owned by instance slot nOwner: at the
    // target's feet turned by fYaw when the position is exactly zero,
    // otherwise turned by 1.5705; nothing when the model is not loaded or
    // all its placements are in use.
    void StartEffectObject(int nModel, int nTargetUniq, int nTargetIndex, float fX, float fY, float fZ,
                           float fYaw, int nOwner);
    // Resets one placement and marks it free.
    void FreeEffectObjectPart(int nModel, int nPart);
    // Frees every placement owned by the instance slot.
    void FreeEffectObjectsOf(int nOwner);
    // In the world: moves the active placements to their instances, frees
    // finished ones of kind 0 and draws them.
    void RenderEffectObjects(float fElapsed);
    // The scene particle sequence around the own character: a start sets
    // the clock back to 0 (not the step); one step a frame.
    void StartSceneSequence();
    void UpdateSceneSequence(float fElapsed);

    // The NPC table's sets of the kind on the NPC (kind outside the table:
    // nothing), and the delayed effect of three kinds.
    void AddNpcEffects(int nKind, int nUnique);
    void AddSpecialNpcEffect(int nKind, int nUnused1, int nUnused2, int nUnique);
    // 16 pairs of outward drifting instances at the point; the first ring
    // lives two thirds of fTime.
    void AddRingBurst(float fDelay, float fTime, float fX, float fY, float fZ);
    // Effects that the characters' actions start: the chain grows with the
    // level (1..5, others nothing).
    void AddChainEffect(int nLevel, int nTargetUniq, int nTargetIndex);
    void AddActionParticle60(int nTargetUniq, int nTargetIndex);
    void AddActionEffect143(int nTargetUniq, int nTargetIndex);
    void AddActionEffect143Sound196(int nTargetUniq, int nTargetIndex, int nUnused1, int nUnused2);
    void AddActionEffect143Sound195(int nTargetUniq, int nTargetIndex, int nUnused1, int nUnused2);
    // The effects of an NPC's attack on a player, by NPC kind and attack
    // kind (SkillEffectTable.cpp); nValue is not read.
    void PlaySkillEffect(int nNpcKind, int nNpcUnique, int nAttackKind, int nValue, int nTargetUnique);

    // Start-up loading: the counts, light 1, the particle, billboard and
    // animated texture definitions, the effect sets, the creatures' and
    // trail textures and the NPC table. kFail when a definition loader fails
    // or there is no effect set; the later steps are then not done.
    plat::HResult LoadAll(const char* pszGameDir);
    // The effect meshes, textures and effect-object models; each list ends
    // at its first missing file.
    void LoadResources(const char* pszGameDir);

    // Reads the four counts of "effect\\effect.ini" into the managers.
    void LoadEffectIni();
    // Reads "NPC\\NPC_EFF.dat" into the NPC table; false when the file is
    // missing or a line has no column.
    bool LoadNpcEffectTable();
    // The readers of the two text files from an open member.
    static void ReadEffectIni(CPackFile& file, EffectIniCounts& counts);
    bool ReadNpcEffectTable(CPackFile& file);

    // The set, null outside the loaded ones.
    const CEffectSet* GetEffectSet(int nSet) const;
    // The NPC table's row of a kind, null outside the table.
    const NpcEffectRow* GetNpcEffect(int nKind) const;

    uint8_t m_bHoldMeshEffects = 0;
    CWeaponTrailSet m_Trails;
    // Built with the manager; the creatures drawn are g_AmbientCreatures.
    CAmbientCreatures m_AmbientCreatures;
    CEffectInstance m_Instance[kInstanceCount];
    std::unique_ptr<CEffectSet[]> m_pEffectSet;
    NpcEffectRow m_NpcEffect[kNpcRows];
    int32_t m_iEffectSet_Data_Count = 0;
    uint32_t m_dwLastFrameTime = 0;
    float m_fSceneTime = 0.0f;
    uint8_t m_bSceneRunning = 0;
    // The scene sequence's step, 0..3; kept across map loads.
    int32_t m_nSceneStep = 0;
    int32_t m_nEffectObjectCount = 0;
    CResMesh m_EffectMesh[kResourceCount];
    CResTexture m_EffectTexture[kResourceCount];
    CMapObject m_EffectObject[kResourceCount];
    EffectObjectSlot m_EffectObjectSlot[kResourceCount][kObjectParts];
    // Sets made by the last LoadAll.
    int32_t m_nEffectSetCount = 0;

    // Every row of the NPC table -1.
    void ClearNpcEffects();
    // Frees the effect sets and resources and empties the NPC table; the set
    // count becomes 0.
    void ReleaseData();

private:
    void SetSceneLight();
    // Creation, teardown and the per-frame step of instance slot i.
    void CreateInstanceParts(int i);
    void TearDownInstance(int i);
    void StepInstance(int i, float fElapsed);
    void StepKind98(CEffectInstance& inst);
    void StepCurvedFlight(CEffectInstance& inst, float fElapsed);
    void StepOrbit(CEffectInstance& inst, float fElapsed);
    void StepGroundTrailFlight(CEffectInstance& inst, float fElapsed);
    void StepNpcCell(CEffectInstance& inst);
};

extern CEffectManager g_EffectManager;
