/*
 * Keeps a few butterflies and one flock of birds around the own character and draws them as two
 * textured wings each. Init loads the shared wing buffers and the texture of one kind and gives
 * its creatures a first place; after that each Render call in the world moves that kind and draws
 * it. A creature that leaves the map or its window around the character is not steered back but
 * placed anew at one side, heading inwards. The frame clock drives the choice of side, the wing
 * beat and the bobbing, so these need no counters of their own.
 */
#include "effect/AmbientCreatures.h"

#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "app/GfxBuilders.h"
#include "effect/EffectTexture.h"
#include "platform/GfxBuffer.h"
#include "platform/GfxDevice.h"
#include "platform/GfxTexture.h"
#include "platform/MathOps.h"
#include "platform/Random.h"
#include "player/PcManager.h"
#include "world/Map.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr float kCreaturePi = 3.14159f;
constexpr float kCreatureTurn = 6.28318f;
constexpr const char* kCreatureTexFolder = "Effect\\tex\\";

// r = rand / 32767.
float CreatureRandom() {
    return static_cast<float>(plat::CrtRand()) / static_cast<float>(plat::kCrtRandMax);
}

// (2r - 1) * k: -k .. k.
float CreatureSpread(float k) {
    return (2.0f * CreatureRandom() - 1.0f) * k;
}

int CreatureCell(float v) {
    // Cells are 8 units wide. floor keeps -0.5 in cell -1, where a plain cast would give 0 and let
    // IsOnMap accept a place just outside the map.
    return static_cast<int>(std::floor(v / 8.0f));
}

float CreatureGround(float x, float z) {
    return g_Map.GetTerrainHeight(CreatureCell(x), CreatureCell(z));
}

// The centre the creatures keep to: the middle of the own character's cell.
void CreatureCentre(float& X, float& Z) {
    X = static_cast<float>(8 * g_Pc.GetMyCellX(0) + 4);
    Z = static_cast<float>(8 * g_Pc.GetMyCellY(0) + 4);
}

// The butterflies' height above their ground: 10 and a flutter that changes
// every tenth of a second.
float CreatureFlutter(uint32_t dwClock) {
    return 10.0f + static_cast<float>(std::sin(static_cast<double>(dwClock / 100)));
}

void SetCreatureMatrix(AmbientButterfly& b, uint32_t dwClock) {
    // The flutter goes into the matrix alone; b.y keeps the ground height, otherwise the flutter
    // would add up from frame to frame.
    b.matWorld = plat::Translation(b.x, b.y + CreatureFlutter(dwClock), b.z);
}

bool CreatureInWindow(float x, float z, float X, float Z, float fWindow) {
    return std::fabs(x - X) < fWindow && std::fabs(z - Z) < fWindow;
}

plat::GfxMaterial CreatureMaterial(float r, float g, float b) {
    plat::GfxMaterial m;
    m.diffuse = {r, g, b, 1.0f};
    m.ambient = m.diffuse;
    return m;
}

} // namespace

CAmbientCreatures::CAmbientCreatures() = default;
CAmbientCreatures::~CAmbientCreatures() {
    Release();
}

// Brings a step to a size of 0.5 to 0.8 with its sign kept: 0.2 becomes 0.5 and -0.9 becomes -0.8.
// A 0 becomes -0.5, so the result is never 0, which PlaceFlock's division needs.
float CAmbientCreatures::ClampStep(float v) {
    if (v > 0.0f)
        return std::fmin(std::fmax(v, 0.5f), 0.8f);
    return std::fmax(std::fmin(v, -0.5f), -0.8f);
}

float CAmbientCreatures::Heading(float vx, float vz) {
    // A tiny value stands in for 0 so that the quotient below stays finite.
    if (vz == 0.0f)
        vz = 0.00001f;
    if (vx == 0.0f)
        return 0.0f;
    // atan covers only half a turn, so steps towards positive z are moved by half a turn: (0.5,
    // 0.5) gives 0.785 - 3.14159 = -2.356, while (0.5, -0.5) keeps -0.785.
    const float t = std::atan(vx / vz);
    if (vx > 0.0f && vz > 0.0f)
        return t - kCreaturePi;
    if (vx < 0.0f && vz > 0.0f)
        return t + kCreaturePi;
    return t;
}

// Picks a place about fFar (5 more or less) from the centre on one axis and up to fWide to either
// side on the other. The clock modulo 4 names the side, and the step on the far axis gets the sign
// that leads back to the centre.
AmbientEntry CAmbientCreatures::ChooseSide(uint32_t dwClock, float X, float Z, float fFar, float fWide) {
    const float a = fFar + CreatureSpread(5.0f);
    const float w = CreatureSpread(fWide);
    const float g1 = CreatureSpread(kCreatureTurn);
    const float g2 = CreatureSpread(kCreatureTurn);
    AmbientEntry entry;
    entry.fStepX = ClampStep(std::cos(g1) * std::sin(g2));
    entry.fStepZ = ClampStep(std::sin(g1) * std::sin(g2));
    entry.fSinAngle = std::fabs(std::sin(g2));
    switch (dwClock % 4) {
    case 0:
        entry.x = X + a;
        entry.z = Z + w;
        entry.fStepX = -std::fabs(entry.fStepX);
        break;
    case 1:
        entry.x = X + w;
        entry.z = Z + a;
        entry.fStepZ = -std::fabs(entry.fStepZ);
        break;
    case 2:
        entry.x = X - a;
        entry.z = Z + w;
        entry.fStepX = std::fabs(entry.fStepX);
        break;
    default:
        entry.x = X + w;
        entry.z = Z - a;
        entry.fStepZ = std::fabs(entry.fStepZ);
        break;
    }
    return entry;
}

bool CAmbientCreatures::IsOnMap(float x, float z) {
    const int w = g_Pc.m_nMapWidth;
    const int cx = CreatureCell(x), cz = CreatureCell(z);
    // The width limits both axes, so the map is taken as square.
    return cx >= 0 && cz >= 0 && cx < w && cz < w;
}

plat::HResult CAmbientCreatures::LoadResources() {
    // Both kinds share these buffers, so the second Init finds them ready.
    if (m_pWingVB[0] && m_pWingVB[1] && m_pWingIB[0] && m_pWingIB[1])
        return plat::kOk;
    // Wing A to the right (x 0..1) with the texture's right half, wing B to
    // the left with its left half; both hinge on the z axis.
    const std::vector<plat::MeshVertex> wings[2] = {
        {{0, 0, -1, 0, 1, 0, 0.5f, 1},
         {0, 0, 1, 0, 1, 0, 0.5f, 0},
         {1, 0, 1, 0, 1, 0, 1, 0},
         {1, 0, -1, 0, 1, 0, 1, 1}},
        {{-1, 0, -1, 0, 1, 0, 0, 1},
         {-1, 0, 1, 0, 1, 0, 0, 0},
         {0, 0, 1, 0, 1, 0, 0.5f, 0},
         {0, 0, -1, 0, 1, 0, 0.5f, 1}},
    };
    for (int w = 0; w < 2; ++w) {
        if (!CreateMeshBuffers(g_pDevice, wings[w], {1, 2, 3, 3, 0, 1}, m_pWingVB[w], m_pWingIB[w])) {
            // A half-made pair is dropped; the test at the top then fails and the next call builds
            // both wings again.
            m_pWingVB[w].reset();
            m_pWingIB[w].reset();
            return plat::kFail;
        }
    }
    return plat::kOk;
}

// Render looks at the texture first, so after this it fails until Init has run again for that
// kind.
void CAmbientCreatures::Release() {
    for (int w = 0; w < 2; ++w) {
        m_pWingVB[w].reset();
        m_pWingIB[w].reset();
    }
    m_pButterflyTexture.reset();
    m_pBirdTexture.reset();
}

plat::HResult CAmbientCreatures::Init(const char* /*pszGameDir*/, int nKind) {
    if (nKind != kButterflies && nKind != kBirds)
        return plat::kFail;
    if (plat::Failed(LoadResources()))
        return plat::kFail;
    char szPath[64];
    std::snprintf(szPath, sizeof(szPath), "%s%s", kCreatureTexFolder,
                  nKind == kButterflies ? "butterfly.tga" : "Bird.tga");
    std::unique_ptr<plat::GfxTexture>& texture = nKind == kButterflies ? m_pButterflyTexture : m_pBirdTexture;
    if (LoadEffectTexture(szPath, 0, texture) != EffectTextureResult::Loaded)
        return plat::kFail;

    const uint32_t dwClock = LoadFrameTime();
    if (nKind == kBirds) {
        // The result is not needed: a flock that found no place stays unplaced and MoveBirds tries
        // again. Around (0, 0) that happens whenever the clock modulo 4 is 2 or 3, since those
        // sides lie at negative coordinates.
        PlaceFlock(0.0f, 0.0f, dwClock, true);
        return plat::kOk;
    }
    // Around the world's point (0, 0); the first frame in the world brings
    // them to the own character.
    const uint32_t q = dwClock % 4;
    // One quarter for the whole swarm: with q = 1 x is positive and z negative. Places off the map
    // are accepted here, as MoveButterflies tests them again.
    const float sx = q < 2 ? 1.0f : -1.0f;
    const float sz = q % 2 == 0 ? 1.0f : -1.0f;
    for (AmbientButterfly& b : m_Butterfly) {
        b.x = sx * (65.0f + CreatureSpread(5.0f)) + 4.0f;
        b.z = sz * (65.0f + CreatureSpread(5.0f)) + 4.0f;
        b.y = CreatureGround(b.x, b.z);
        NewDirection(b);
        SetCreatureMatrix(b, dwClock);
        b.bPlaced = 1;
    }
    return plat::kOk;
}

void CAmbientCreatures::NewDirection(AmbientButterfly& b) {
    const float g1 = CreatureSpread(kCreatureTurn);
    const float g2 = CreatureSpread(kCreatureTurn);
    // At most half a unit long and not clamped, so a butterfly may nearly hover until its timer, 1
    // to 3 seconds, runs out.
    b.vStep[0] = std::sin(g2) * std::cos(g1) * 0.5f;
    b.vStep[1] = 0.0f;
    b.vStep[2] = std::sin(g2) * std::sin(g1) * 0.5f;
    b.fHeading = Heading(b.vStep[0], b.vStep[2]);
    b.fDirTimer = 2.0f + CreatureSpread(1.0f);
}

bool CAmbientCreatures::ChooseEntryOnMap(uint32_t dwClock, float X, float Z, float fFar, float fWide,
                                         AmbientEntry& entry) {
    // The clock is the same in each try, so the side stays and only distance, offset and step are
    // drawn again. Next to the map's edge all tries may fail; the caller then leaves its creature
    // unplaced until a later frame.
    for (int n = 0; n < kPlacementTries; ++n) {
        entry = ChooseSide(dwClock, X, Z, fFar, fWide);
        if (IsOnMap(entry.x, entry.z))
            return true;
    }
    return false;
}

bool CAmbientCreatures::PlaceButterfly(AmbientButterfly& b, uint32_t dwClock) {
    float X = 0.0f, Z = 0.0f;
    CreatureCentre(X, Z);
    AmbientEntry entry;
    // Cleared first so that a failed search leaves the butterfly undrawn.
    b.bPlaced = 0;
    if (!ChooseEntryOnMap(dwClock, X, Z, 65.0f, 35.0f, entry))
        return false;
    b.x = entry.x;
    b.z = entry.z;
    b.y = CreatureGround(b.x, b.z);
    b.vStep[0] = entry.fStepX;
    b.vStep[1] = 0.0f;
    b.vStep[2] = entry.fStepZ;
    b.fHeading = Heading(b.vStep[0], b.vStep[2]);
    SetCreatureMatrix(b, dwClock);
    b.bPlaced = 1;
    return true;
}

bool CAmbientCreatures::PlaceFlock(float X, float Z, uint32_t dwClock, bool bInit) {
    AmbientFlock& f = m_Flock;
    f.bShown = 0;
    // Refused before bPlaced is cleared, so a flock already placed keeps its position, stays
    // hidden for this frame and is tried again in the next.
    if (!bInit && dwClock % 10 == 0)
        return false;
    // The cast drops the fraction: a spread of -1.5 gives 3 + 1 = 4. The count runs from 1 to 5,
    // the ends only at the extremes of the random value, and m_Bird has to hold that many.
    const int nCount = 3 - static_cast<int>(CreatureSpread(2.0f));
    AmbientEntry entry;
    f.bPlaced = 0;
    if (!ChooseEntryOnMap(dwClock, X, Z, 145.0f, 115.0f, entry))
        return false;
    f.nCount = nCount;
    f.x = entry.x;
    f.z = entry.z;
    f.y = CreatureGround(f.x, f.z);
    f.vVelocity[0] = entry.fStepX;
    f.vVelocity[1] = 0.0f;
    f.vVelocity[2] = entry.fStepZ;
    f.fSinAngle = entry.fSinAngle;
    f.fHeading = Heading(f.vVelocity[0], f.vVelocity[2]);
    f.vTurn[0] = (dwClock % 2 == 0 ? 0.01f : -0.01f) * f.fSinAngle;
    f.vTurn[1] = 0.0f;
    // Across the velocity, so the flock bends at about the same speed.
    f.vTurn[2] = -f.vTurn[0] * f.vVelocity[0] / f.vVelocity[2];
    f.fClimb = 0.0f;
    f.fInitTime = static_cast<float>(dwClock);
    for (int i = 0; i < f.nCount; ++i) {
        AmbientBird& bird = m_Bird[i];
        bird.fOffsetX = CreatureSpread(2.0f);
        bird.fOffsetZ = CreatureSpread(2.0f);
        bird.x = f.x + bird.fOffsetX;
        bird.y = f.y;
        // These heights and matrices are only a start; bShown is still 0 and MoveBirds works them
        // out anew before the flock is drawn.
        bird.z = f.z + bird.fOffsetZ;
        bird.matWorld = plat::Translation(bird.x, bird.y, bird.z);
        bird.m_bGliding = 0;
    }
    f.bPlaced = 1;
    return true;
}

void CAmbientCreatures::MoveButterflies(float fElapsed, uint32_t dwClock) {
    float X = 0.0f, Z = 0.0f;
    CreatureCentre(X, Z);
    for (AmbientButterfly& b : m_Butterfly) {
        // The checks run in this order and each one that applies uses up the frame: a butterfly
        // that is placed anew or turns does not also move.
        if (!b.bPlaced || !IsOnMap(b.x, b.z)) {
            PlaceButterfly(b, dwClock);
            continue;
        }
        b.fDirTimer -= fElapsed;
        if (b.fDirTimer < 0.0f) {
            NewDirection(b);
            continue;
        }
        if (!CreatureInWindow(b.x, b.z, X, Z, kButterflyWindow)) {
            PlaceButterfly(b, dwClock);
            continue;
        }
        b.x += b.vStep[0];
        b.y += b.vStep[1];
        b.z += b.vStep[2];
        SetCreatureMatrix(b, dwClock);
    }
}

void CAmbientCreatures::MoveBirds(float fElapsed, uint32_t dwClock) {
    float X = 0.0f, Z = 0.0f;
    CreatureCentre(X, Z);
    AmbientFlock& f = m_Flock;
    // Set again only at the very end, so each early return below leaves the flock undrawn for this
    // frame.
    f.bShown = 0;
    if (!f.bPlaced) {
        PlaceFlock(X, Z, dwClock, false);
        return;
    }
    // Grows by the elapsed time, so the flock slowly rises from its entry until it is placed anew.
    f.fClimb += fElapsed;
    if (!CreatureInWindow(f.x, f.z, X, Z, kFlockWindow)) {
        PlaceFlock(X, Z, dwClock, false);
        return;
    }
    // Scales the velocity to the elapsed time: at 0.02 seconds a frame k is 0.667.
    const float k = 50.0f * fElapsed * 0.667f;
    f.x += f.vVelocity[0] * k;
    f.y += f.vVelocity[1] * k;
    f.z += f.vVelocity[2] * k;
    for (int c = 0; c < 3; ++c)
        f.vVelocity[c] += f.vTurn[c];
    f.fHeading = Heading(f.vVelocity[0], f.vVelocity[2]);
    for (int i = 0; i < f.nCount && i < kBirdSlots; ++i) {
        AmbientBird& bird = m_Bird[i];
        bird.x = f.x + bird.fOffsetX;
        bird.z = f.z + bird.fOffsetZ;
        // One bird off the map sends the whole flock to a new place, since all of them share its
        // position.
        if (!IsOnMap(bird.x, bird.z)) {
            PlaceFlock(X, Z, dwClock, false);
            return;
        }
        // Each bird runs one radian ahead of the one before it, so they bob 10 up and down out of
        // step, around a height of 60 plus the climb above the flock's ground.
        const double p = static_cast<double>(dwClock) * 0.001 + i;
        bird.y = static_cast<float>(10.0 * std::cos(p)) + f.y + f.fClimb + 60.0f;
        // Whole seconds of p within a turn of 6.28, cut to 0 to 6: p = 4.2 gives 4 and the bird
        // flaps, p = 7.9 gives 700 % 628 = 72, so 0, and it glides.
        const int64_t nPhase = (static_cast<int64_t>(p) * 100 % 628) / 100;
        bird.m_bGliding = static_cast<double>(nPhase) < 3.14 ? 1 : 0;
        bird.matWorld = plat::Translation(bird.x, bird.y, bird.z);
    }
    f.bShown = 1;
}

// Movement is part of drawing, so a second call in the same frame would move the creatures twice.
plat::HResult CAmbientCreatures::Render(int nKind, float fElapsed) {
    if (g_App.m_nGameMode != CClientApp::kModeWorld)
        return plat::kFail;
    const bool bButterflies = nKind == kButterflies;
    if ((!bButterflies && nKind != kBirds) || !(bButterflies ? m_pButterflyTexture : m_pBirdTexture))
        return plat::kFail;
    const uint32_t dwClock = g_dwFrameTime;
    // The wings swing up to one radian either way, a full beat in about 628 ms for butterflies and
    // 503 ms for birds. The opposite signs let them rise and fall together.
    const double s = std::sin(static_cast<double>(dwClock) * (bButterflies ? 0.01 : 0.0125));
    m_matFlap[0] = plat::RotationZ(static_cast<float>(s));
    m_matFlap[1] = plat::RotationZ(static_cast<float>(-s));
    if (bButterflies)
        MoveButterflies(fElapsed, dwClock);
    else
        MoveBirds(fElapsed, dwClock);
    Draw(nKind);
    return plat::kOk;
}

void CAmbientCreatures::Draw(int nKind) {
    plat::GfxDevice* d = g_pDevice;
    if (d == nullptr || !m_pWingVB[0] || !m_pWingVB[1] || !m_pWingIB[0] || !m_pWingIB[1])
        return;
    // Heading and place of each creature drawn, and whether it flaps.
    struct Shown {
        plat::Matrix4 matBody;
        bool bFlaps;
    };
    // Butterflies are gathered here too, so m_Butterfly may not hold more than kBirdSlots.
    Shown shown[kBirdSlots];
    int nShown = 0;
    if (nKind == kButterflies) {
        for (const AmbientButterfly& b : m_Butterfly)
            if (b.bPlaced)
                shown[nShown++] = {plat::Multiply(plat::RotationY(b.fHeading), b.matWorld), true};
        d->SetMaterial(CreatureMaterial(1.0f, 1.0f, 0.0f));
        d->SetTexture(0, m_pButterflyTexture.get());
    } else {
        if (m_Flock.bShown)
            for (int i = 0; i < m_Flock.nCount && i < kBirdSlots; ++i)
                shown[nShown++] = {plat::Multiply(plat::RotationY(m_Flock.fHeading), m_Bird[i].matWorld),
                                   m_Bird[i].m_bGliding == 0};
        d->SetMaterial(CreatureMaterial(0.8f, 0.5f, 0.3f));
        d->SetTexture(0, m_pBirdTexture.get());
    }
    if (nShown == 0)
        return;
    d->SetVertexShader(plat::kFvfMeshVertex);
    // Wing by wing rather than creature by creature, so that buffers are bound just twice.
    for (int w = 0; w < 2; ++w) {
        d->SetStreamSource(0, m_pWingVB[w].get(), sizeof(plat::MeshVertex));
        d->SetIndices(m_pWingIB[w].get(), 0);
        for (int i = 0; i < nShown; ++i) {
            // The flap comes before the heading and the place, so each wing bends on its own
            // hinge; a gliding bird skips it and holds its wings flat.
            d->SetTransform(plat::kTransformWorld, shown[i].bFlaps
                                                       ? plat::Multiply(m_matFlap[w], shown[i].matBody)
                                                       : shown[i].matBody);
            d->DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, 0, 4, 0, 2);
        }
    }
}
