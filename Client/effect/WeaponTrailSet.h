#pragma once

#include "platform/MathTypes.h"
#include "platform/Result.h"

#include <cstdint>
#include <memory>

namespace plat {
class GfxTexture;
}

// A trail vertex: position, diffuse colour, texture coordinates.
struct WeaponTrailVertex {
    float x, y, z;
    uint32_t diffuse;
    float u, v;
};
static_assert(sizeof(WeaponTrailVertex) == 24);

// One ribbon that follows a moving point: two edges of control points and the
// samples of the curve drawn through them. Free while m_nPointCount is -1.
class CWeaponTrail {
public:
    static constexpr int kMaxSamples = 512;
    static constexpr int kMaxPoints = 64;
    static constexpr int kMaxVertices = 1024;

    CWeaponTrail() { Reset(); }
    // Free, subdivision 3, edges back to their defaults.
    void Reset();
    void SetEdges(const plat::Vec3& vEdgeA, const plat::Vec3& vEdgeB);
    // Point + edge A and point + edge B, the edges' z set to +-width / 2. A
    // full trail drops its oldest point first.
    void AddPoint(const plat::Vec3& vPoint, float fWidth);
    // The point on the terrain (height + 0.5) plus both edges as they are.
    void AddGroundPoint(const plat::Vec3& vPoint);
    bool IsFree() const { return m_nPointCount == -1; }
    // Lays a natural spline through each coordinate of each edge, samples it
    // m_nSubdivision times per segment (newest point first) and draws the
    // ribbon as one strip; nothing below two points or at 512 samples.
    void Render();

    plat::Vec3 m_vSampleA[kMaxSamples];
    plat::Vec3 m_vSampleB[kMaxSamples];
    plat::Vec3 m_vPointA[kMaxPoints];
    plat::Vec3 m_vPointB[kMaxPoints];
    plat::Vec3 m_vEdgeA;
    plat::Vec3 m_vEdgeB;
    int32_t m_nPointCount;
    int32_t m_nSampleCount;
    int32_t m_nSubdivision;
    WeaponTrailVertex m_Vertices[kMaxVertices];

private:
    void AppendEdges(const plat::Vec3& vPoint);
};

// The 256 trails of the effect instances and their two texture slots.
class CWeaponTrailSet {
public:
    static constexpr int kTrailCount = 256;

    CWeaponTrailSet();
    ~CWeaponTrailSet();
    CWeaponTrailSet(const CWeaponTrailSet&) = delete;
    CWeaponTrailSet& operator=(const CWeaponTrailSet&) = delete;

    // Texture slot 0 from "effect\\tex\\tail-02.tga"; kFail (the slot empty)
    // when the file is missing or does not decode.
    plat::HResult LoadTexture();
    // The lowest free trail, -1 when all are in use.
    int FindFreeTrail() const;
    // Null outside 0..255.
    CWeaponTrail* GetTrail(int nTrail);
    // Draws every trail that has points under an identity world with the
    // texture of slot m_nTextureIndex.
    void Render();

    CWeaponTrail m_Trail[kTrailCount];
    std::unique_ptr<plat::GfxTexture> m_pTexture[2];
    int32_t m_nTextureIndex = 0;
};
