#pragma once

#include "platform/MathTypes.h"
#include "platform/Result.h"

#include <cstdint>
#include <memory>

namespace plat {
class GfxIndexBuffer;
class GfxTexture;
class GfxVertexBuffer;
} // namespace plat

// A butterfly: its place (y the ground under it), its step per frame, the
// turn it flies in and the seconds until it turns again.
struct AmbientButterfly {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float vStep[3] = {};
    plat::Matrix4 matWorld = plat::Matrix4::Identity();
    float fHeading = 0.0f;
    float fDirTimer = 0.0f;
    // 0 while no placement has found a cell of the map: not drawn.
    uint8_t bPlaced = 0;
};

// One bird of the flock: its place and its offset from the flock's centre.
struct AmbientBird {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    plat::Matrix4 matWorld = plat::Matrix4::Identity();
    float fOffsetX = 0.0f, fOffsetZ = 0.0f;
    uint8_t m_bGliding = 0;
};

// The flock: its size, centre (y the ground under it), velocity and the
// increments that bend it, and the seconds it has been climbing.
struct AmbientFlock {
    int32_t nCount = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float vVelocity[3] = {};
    float fSinAngle = 0.0f;
    float fHeading = 0.0f;
    float vTurn[3] = {};
    float fClimb = 0.0f;
    float fInitTime = 0.0f;
    // 0 while no placement has found a cell of the map.
    uint8_t bPlaced = 0;
    // 1 when the last frame moved the flock inside its window: drawn.
    uint8_t bShown = 0;
};

// Where a creature enters around a centre and its first step.
struct AmbientEntry {
    float x = 0.0f, z = 0.0f;
    float fStepX = 0.0f, fStepZ = 0.0f;
    float fSinAngle = 0.0f; // the second random angle's sine
};

// The butterflies and the flock of birds around the own character.
class CAmbientCreatures {
public:
    static constexpr int kButterflies = 1;
    static constexpr int kBirds = 2;
    static constexpr int kButterflyCount = 2;
    static constexpr int kBirdSlots = 5;
    // Draws a placement may take before it gives up until the next frame.
    static constexpr int kPlacementTries = 16;
    static constexpr float kButterflyWindow = 80.0f;
    static constexpr float kFlockWindow = 160.0f;

    CAmbientCreatures();
    ~CAmbientCreatures();
    CAmbientCreatures(const CAmbientCreatures&) = delete;
    CAmbientCreatures& operator=(const CAmbientCreatures&) = delete;

    // The wing meshes (once), the kind's texture from the effect textures,
    // then its creatures around the world's point (0, 0). kFail without a
    // device, for another kind, or when the texture is missing or does not
    // decode.
    plat::HResult Init(const char* pszGameDir, int nKind);
    // Outside the world kFail; otherwise the wings' flap, the creatures of
    // the kind moved by fElapsed seconds and drawn. A kind whose texture did
    // not load does nothing (kFail).
    plat::HResult Render(int nKind, float fElapsed);
    // The two wing meshes; kOk when they exist.
    plat::HResult LoadResources();
    // Meshes and textures go; the creatures stay where they are.
    void Release();

    // The step component put into 0.5..0.8 with its sign (0 counts as negative).
    static float ClampStep(float v);
    // The rotation about y that faces a step (vx, vz).
    static float Heading(float vx, float vz);
    // Where to enter around (X, Z) for the frame clock's quarter: fFar (+-5)
    // away on that side, +-fWide across, the step turned inward.
    static AmbientEntry ChooseSide(uint32_t dwClock, float X, float Z, float fFar, float fWide);
    // Whether the place lies on a cell of the map.
    static bool IsOnMap(float x, float z);
    // ChooseSide until the entry lies on the map, at most kPlacementTries
    // times; false when none did.
    static bool ChooseEntryOnMap(uint32_t dwClock, float X, float Z, float fFar, float fWide,
                                 AmbientEntry& entry);

    // Around the own character's cell; false when no draw landed on the map.
    bool PlaceButterfly(AmbientButterfly& b, uint32_t dwClock);
    // A new random step, its heading and 1 to 3 seconds until the next turn.
    static void NewDirection(AmbientButterfly& b);
    // A new flock entering around (X, Z); nothing on a clock that is a
    // multiple of 10 unless bInit. False when nothing was placed.
    bool PlaceFlock(float X, float Z, uint32_t dwClock, bool bInit);
    void MoveButterflies(float fElapsed, uint32_t dwClock);
    void MoveBirds(float fElapsed, uint32_t dwClock);

    std::unique_ptr<plat::GfxIndexBuffer> m_pWingIB[2];
    std::unique_ptr<plat::GfxVertexBuffer> m_pWingVB[2];
    std::unique_ptr<plat::GfxTexture> m_pButterflyTexture;
    std::unique_ptr<plat::GfxTexture> m_pBirdTexture;
    plat::Matrix4 m_matFlap[2] = {plat::Matrix4::Identity(), plat::Matrix4::Identity()};
    AmbientButterfly m_Butterfly[kButterflyCount];
    AmbientBird m_Bird[kBirdSlots];
    AmbientFlock m_Flock;

private:
    void Draw(int nKind);
};

extern CAmbientCreatures g_AmbientCreatures;
