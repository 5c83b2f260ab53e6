#pragma once

#include "effect/ParticleData.h"
#include "platform/GfxBuffer.h"
#include "platform/MathTypes.h"
#include "platform/Result.h"

#include <cstdint>
#include <memory>
#include <mutex>

class CCharacter;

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

// The particle definitions, the buffers every particle is drawn with and the
// running particle systems.
// TODO: the particle systems; until then there are none.
class CParticleManager {
public:
    CParticleManager() = default;
    ~CParticleManager();
    CParticleManager(const CParticleManager&) = delete;
    CParticleManager& operator=(const CParticleManager&) = delete;

    // Removes every running particle system (a map load).
    void RemoveAllParticleSys();
    // Particle system nKind bound to a character.
    void AddParticleSys(int nKind, const CCharacter* pChr, float fValue);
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
    // Moves and draws the systems (fElapsed in seconds).
    void FrameMove(float fElapsed);

    // The shared buffers, then "Effect\\%d.nb" for every definition and
    // their textures "Effect\\tex\\%s". kFail for a buffer not made, a count
    // below 1 or a missing definition file (those read so far stay).
    plat::HResult LoadData(const char* pszGameDir);
    // The definition of a type, null outside the loaded ones.
    CParticleData* GetData(int nType) const;
    // Frees the definitions and buffers; the count becomes 0.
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

private:
    plat::HResult CreateBuffers();
};

extern CParticleManager g_ParticleManager;

// One particle emitter (the map's ambient particles).
// TODO: the particles; until then the emitter only keeps its flag and place.
class CParticleSystem {
public:
    // Ends the emission; particles already out live on.
    void StopEmit();
    // Starts emitting again from the emitter's place.
    void Restart();
    void SetPosition(const plat::Vec3& vPos) { m_vPosition = vPos; }

    uint8_t m_bEmitting = 0;
    plat::Vec3 m_vPosition = {0.0f, 0.0f, 0.0f};
};
