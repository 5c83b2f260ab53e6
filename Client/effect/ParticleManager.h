#pragma once

#include "effect/EffectBatch.h"
#include "effect/ParticleData.h"
#include "effect/ParticleSystem.h"
#include "platform/GfxBuffer.h"
#include "platform/MathTypes.h"
#include "platform/Result.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

// What a removal call asks of the running systems.
struct EffectRemoveRequest {
    int32_t nType = 0;
    int32_t lTargetUnique = 0;
    int32_t nTargetIndex = 0;
    float vPos[3] = {};
    int32_t nOwner = 0;
    float fLife = 0.0f;
};

// The vertex of the particles' quad and of the billboard meshes: position
// and one texture coordinate.
struct EffectTexVertex {
    float x, y, z;
    float u, v;
};
static_assert(sizeof(EffectTexVertex) == 20);

// The particle line's vertex: position and diffuse colour.
struct EffectLineVertex {
    float x, y, z;
    uint32_t diffuse;
};
static_assert(sizeof(EffectLineVertex) == 16);

// A particle quad's corner in a system's batch: world position, the lit
// colour and the texture coordinate.
struct EffectLitTexVertex {
    float x, y, z;
    uint32_t diffuse;
    float u, v;
};
static_assert(sizeof(EffectLitTexVertex) == 24);

// The shapes in the shared buffers: the line, and the quad with its two
// triangles.
inline constexpr EffectLineVertex kParticleLine[2] = {{0.0f, -3.0f, 0.0f, 0x11999999u},
                                                      {0.0f, 3.0f, 0.0f, 0x11999999u}};
inline constexpr uint16_t kParticleQuadIndices[6] = {0, 1, 3, 3, 1, 2};
inline constexpr EffectTexVertex kParticleQuad[4] = {{-0.5f, -0.5f, 0.0f, 0.0f, 1.0f},
                                                     {-0.5f, 0.5f, 0.0f, 0.0f, 0.0f},
                                                     {0.5f, 0.5f, 0.0f, 1.0f, 0.0f},
                                                     {0.5f, -0.5f, 0.0f, 1.0f, 1.0f}};

// The particle definitions, the buffers every particle is drawn with and the
// running particle systems.
class CParticleManager {
public:
    CParticleManager() = default;
    ~CParticleManager();
    CParticleManager(const CParticleManager&) = delete;
    CParticleManager& operator=(const CParticleManager&) = delete;

    // Deletes every running particle system (world change, logout, exit).
    void RemoveAllParticleSys();
    // A system bound to an actor, at a world point, and an endless one at a
    // point whose attractor follows the player nLinkedId.
    void AddParticleSys(int nType, int lTargetUnique, int nTargetIndex, int nOwner, float fDelay, float fLife,
                        float fScale, int16_t nEntryIndex);
    void AddParticleSys(int nType, const plat::Vec3& vPos, int nOwner, float fDelay, float fLife);
    void AddParticleSys(int nType, const plat::Vec3& vPos, int nLinkedId);
    // Removal requests (fLife: what is left of the systems' lives).
    void RemoveParticleSys(int nType, int lTargetUnique, int nTargetIndex, int nOwner, float fLife);
    void RemoveParticleSysAt(int nType, const plat::Vec3& vPos, int nOwner, float fLife);
    void RemoveParticleSysOfTarget(int lTargetUnique, int nTargetIndex, float fLife);
    void ChangeTargetUnique(int nTargetIndex, int lOldUnique, int lNewUnique);
    // Moves and draws the systems in order (fElapsed in seconds); those
    // that end are deleted.
    void FrameMove(float fElapsed);

    // The shared buffers, then "Effect\\%d.nb" for every definition and
    // their textures "Effect\\tex\\%s". kFail for a buffer not made, a count
    // below 1 or a missing definition file (those read so far stay).
    plat::HResult LoadData(const char* pszGameDir);
    // The definition of a type, null outside the loaded ones.
    CParticleData* GetData(int nType) const;
    // Deletes the systems, frees the definitions and buffers; the count
    // becomes 0.
    void ReleaseData();

    std::unique_ptr<CParticleData[]> m_pParticleData;
    std::unique_ptr<plat::GfxVertexBuffer> m_pPointVB;
    std::unique_ptr<plat::GfxVertexBuffer> m_pLineVB;
    std::unique_ptr<plat::GfxIndexBuffer> m_pQuadIB;
    std::unique_ptr<plat::GfxVertexBuffer> m_pQuadVB;
    int32_t m_iParticle_Data_Count = 0;
    // Definitions made by the last LoadData.
    int32_t m_nDataCount = 0;
    EffectRemoveRequest m_RemoveRequest;
    struct TargetChange {
        int32_t nTargetIndex = 0;
        int32_t lOldUnique = 0;
        int32_t lNewUnique = 0;
    } m_TargetChange;
    float m_fElapsed = 0.0f;
    std::vector<std::unique_ptr<CParticleSystem>> m_vecParticleSystem;
    // The vertices of the batch a system draws (kept between frames).
    std::vector<EffectLitTexVertex> m_QuadBatch;
    std::vector<EffectLineVertex> m_LineBatch;
    // The systems' settings and draws during FrameMove.
    CEffectBatch m_Batch;

    // The point, line and quad buffers every particle is drawn with (the
    // first step of LoadData).
    plat::HResult CreateBuffers();

private:
    // The definition of an add's type; null (logged once per type) outside
    // the loaded ones.
    CParticleData* CheckAddType(int nType);
    // A new running system at the end of the list, its other fields as made.
    CParticleSystem& AppendSystem(CParticleData* pData, int lTargetUnique, int nTargetIndex, int nOwner,
                                  float fDelay, float fLife, float fScale);
    // Deletes the systems whose test answers true, keeping the order.
    template <typename Test> void DeleteWhere(Test test);

    std::set<int> m_ReportedTypes;
};

extern CParticleManager g_ParticleManager;
