#pragma once

#include "platform/MathTypes.h"

#include <cstdint>

class CBillboardData;

// The clock that picks a billboard's frame from its animated texture set.
struct BillboardAniClock {
    uint8_t m_bAniClock = 1; // the clock runs
    float m_fAniTime = 0.0f; // seconds
};

// One running billboard: a shared mesh placed on an actor or at a point,
// turned, scaled, moved and faded over its cycles.
class CBillboard {
public:
    // Mesh types whose shared mesh the manager holds.
    static constexpr int kMeshTypes = 10;

    // One frame: waits out the delay, places, draws and advances the cycle.
    // True when the billboard is to be deleted.
    bool Process();
    // The anchor and the world matrix; non-zero when the billboard ends.
    int Update();
    // The draw; non-zero when the billboard ends.
    int Render();

    // The manager's pending removal request against this billboard: true
    // when it is to be deleted now; a match with another life than 100 sets
    // the cycle clock to that life.
    bool MatchRemoveRequest();
    bool MatchRemoveRequestAt();
    bool MatchRemoveRequestOfTarget();

    // The cycle fraction u (0 for a cycle time that is not above 0).
    float CycleFraction() const;
    // The fade alpha of the draw.
    float FadeAlpha() const;
    // Vertices and triangles drawn for a mesh type.
    static void DrawCounts(int nMeshType, uint32_t& nVertices, uint32_t& nTriangles);

    float m_fElapsed = 0.0f;
    CBillboardData* m_pBillboardData = nullptr;
    int32_t m_nOwner = -1;
    plat::Matrix4 m_matWorld = plat::Matrix4::Identity();
    int32_t m_nCycle = 0;
    float m_fCycleClock = 0.0f;
    uint8_t m_bScaleForward = 0;
    uint8_t m_bMoveForward = 0;
    uint8_t m_bRefused = 0; // the device refused its draw: it ends at its next frame
    int32_t m_lTargetUnique = -1;
    int32_t m_nTargetIndex = -1;
    float m_fDelay = 0.0f;
    plat::Vec3 m_vPos = {0.0f, 0.0f, 0.0f};
    BillboardAniClock m_AniClock;
    plat::Vec3 m_vStartScale = {0.0f, 0.0f, 0.0f};
    plat::Vec3 m_vEndScale = {0.0f, 0.0f, 0.0f};
    plat::Vec3 m_vMove = {0.0f, 0.0f, 0.0f};
    float m_fCameraPull = 0.0f;

private:
    bool MatchedWithLife();
    // The owning instance's set number and kind; false without an owner.
    bool OwnerSetAndKind(int& nSet, int& nKind) const;
    // The anchor on a player or an NPC target; false when the target is gone.
    bool PlayerAnchor(int nSet, int nOwnerKind, plat::Vec3& A, float& h, float& a) const;
    bool NpcAnchor(int nSet, plat::Vec3& A, float& h, float& a) const;
};
