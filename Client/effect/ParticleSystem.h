#pragma once

#include "effect/TrackedObject.h"
#include "platform/GfxTypes.h"
#include "platform/MathTypes.h"

#include <cstdint>
#include <vector>

class CParticleData;
class CParticleSystem;

// One particle. Kept by value in its system's list; the system hands itself
// to each step (null: the particle has no system and dies).
class CParticle {
public:
    // Age, motion, ground, attraction and the colour, alpha, size and
    // acceleration ramps; true: the particle dies.
    bool Update(const CParticleSystem* pSystem);
    // The world matrix: the system's billboard turn at the position.
    bool UpdateMatrix(const CParticleSystem* pSystem);
    // The world matrix it is drawn with in a render mode (a quad's scaled by
    // its size), and its material (colour and alpha).
    plat::Matrix4 DrawMatrix(int nRenderMode) const;
    plat::GfxMaterial Material() const;

    float m_fAge = 0.0f;
    float m_fLifeTime = 0.0f;
    float m_fSize = 0.0f;
    float m_fSizeRate = 0.0f;
    plat::Vec3 m_vAccel = {};
    plat::Vec3 m_vAccelRate = {};
    float m_fAlpha = 0.0f;
    float m_fAlphaRate = 0.0f;
    float m_Color[4] = {};
    float m_ColorRate[3] = {};
    plat::Vec3 m_vPos = {};
    plat::Vec3 m_vPrevPos = {};
    plat::Vec3 m_vVel = {};
    plat::Matrix4 m_matWorld = plat::Matrix4::Identity();
};

// One emitter: spawns particles at a point that may follow an actor, moves
// them and draws them as points, lines or camera-facing quads.
class CParticleSystem {
public:
    // A system keeps at most this many live particles.
    static constexpr int kMaxParticles = 10000;
    // A frame's spawn count is held within 0 .. this before truncation.
    static constexpr float kMaxSpawnPerFrame = 1000.0f;

    CParticleSystem() { Init(); }
    ~CParticleSystem();
    CParticleSystem(const CParticleSystem&) = default;
    CParticleSystem& operator=(const CParticleSystem&) = default;

    // Owner and entry -1, offsets, place, attractor, carry, frame count and
    // facing 0, angles 0 and 180, the clock at 0 and running, emitting and
    // enabled, no data. Targets, scale, delay, life, active and ending are
    // the creator's.
    void Init();
    // Deletes every particle.
    void ClearParticles();
    // Ends drawing by an owner that draws the system itself.
    void StopEmit() { m_bEnabled = 0; }
    // Enabled again (the map's ambient system).
    void Restart() { m_bEnabled = 1; }
    void SetPosition(const plat::Vec3& vPos) { m_vPos = vPos; }

    // The manager's step; true: delete the system now.
    bool FrameMove();
    // The two halves of the step; true: delete.
    bool Update();
    bool Render();
    bool IsFinished() const { return m_bEnding != 0 && m_nLiveCount == 0; }
    // The device refused the draw that held the particles (drawn in nMode):
    // one log line, the particles go.
    void DropRefusedDraw(int nMode);

    // The particle manager's removal request applied to this system; true
    // only for a system without data.
    bool MatchRemoveRequest();
    bool MatchRemoveRequestAt();
    bool MatchRemoveRequestOfTarget();

    int32_t m_nOwner = -1;
    plat::Vec3 m_vEmitOffset = {};
    plat::Vec3 m_vPrevEmitOffset = {};
    plat::Vec3 m_vPos = {};
    plat::Vec3 m_vAttractor = {};
    float m_fSpawnCarry = 0.0f;
    int32_t m_nLiveCount = 0;
    uint8_t m_bActive = 0;
    uint8_t m_bEnding = 0;
    uint8_t m_bEmit = 1;
    int32_t m_nLinkedId = -1;
    uint8_t m_bEnabled = 1;
    float m_fFacing = 0.0f;
    int16_t m_nEntryIndex = -1;
    CParticleData* m_pData = nullptr;
    int32_t m_nFrameCount = 0;
    CTrackedObject m_AniClock;
    int32_t m_lTargetUnique = -1;
    int32_t m_nTargetIndex = -1;
    float m_fScale = 1.0f;
    float m_fRotAngle1 = 0.0f;
    float m_fRotAngle2 = 180.0f;
    float m_fElapsed = 0.0f;
    plat::Matrix4 m_matBillboard = plat::Matrix4::Identity();
    float m_fDelay = 0.0f;
    float m_fLife = 0.0f;
    std::vector<CParticle> m_Particles;

private:
    void UpdateParticles();
    // The anchor and target height; false: the target is gone.
    bool LocateAnchor(plat::Vec3& A, float& h) const;
    bool LocateTarget(plat::Vec3& A, float& h) const;
    void UpdateEmitOffset();
    void Spawn(const plat::Vec3& A, float h);
    void NewParticle(const plat::Vec3& A, float h);
    void ApplyLifeRule(float fLife);
    // Draws the particles by the definition's render mode.
    void DrawBatch();
};

// A system made at start-up that nothing uses.
extern CParticleSystem g_SpareParticleSystem;
