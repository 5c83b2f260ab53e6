/*
 * Draws ribbons that follow moving points: every point added to a trail becomes a pair of edge
 * points, and Render lays a spline through each edge and fills the space between with a triangle
 * strip. AddPoint and AddGroundPoint both end in AppendEdges, which keeps the newest points only.
 * Samples and vertices are worked out again on every Render. The set's Render has to prepare the
 * world matrix, vertex format and texture first, because a trail sets none of them itself.
 */
#include "effect/WeaponTrailSet.h"

#include "EngineLibs/OBJ/TrailSpline.h"
#include "app/D3DApplication.h"
#include "effect/EffectTexture.h"
#include "platform/GfxDevice.h"
#include "platform/GfxStates.h"
#include "platform/GfxTexture.h"
#include "world/Map.h"

#include <cmath>
#include <cstring>

namespace {

// Must match the vertices filled in below: position, colour and one pair of texture coordinates.
constexpr uint32_t kWeaponTrailFvf = plat::kFvfXyz | plat::kFvfDiffuse | (1u << plat::kFvfTexCountShift);
constexpr uint32_t kWeaponTrailColour = 0xFFFFFFFFu;

constexpr plat::Vec3 kTrailDefaultEdgeA = {0.0f, 0.3f, 1.0f};
constexpr plat::Vec3 kTrailDefaultEdgeB = {0.0f, -0.3f, -1.0f};

plat::Vec3 TrailAdd(const plat::Vec3& a, const plat::Vec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

// Truncation toward zero that stays defined far off the map.
int TrailTruncToInt(float f) {
    // Written as a negated test so that NaN is caught too and gives the negative limit; casting
    // such values to int would be undefined.
    if (!(std::fabs(f) < 1.0e9f))
        return f > 0.0f ? 1000000000 : -1000000000;
    return static_cast<int>(f);
}

} // namespace

void CWeaponTrail::Reset() {
    // No point yet; AppendEdges raises this to 0 before it stores the first one.
    m_nPointCount = -1;
    m_nSampleCount = 0;
    m_nSubdivision = 3;
    m_vEdgeA = kTrailDefaultEdgeA;
    m_vEdgeB = kTrailDefaultEdgeB;
}

void CWeaponTrail::SetEdges(const plat::Vec3& vEdgeA, const plat::Vec3& vEdgeB) {
    m_vEdgeA = vEdgeA;
    m_vEdgeB = vEdgeB;
}

void CWeaponTrail::AppendEdges(const plat::Vec3& vPoint) {
    if (m_nPointCount < 0)
        m_nPointCount = 0;
    if (m_nPointCount >= kMaxPoints) {
        // The ribbon keeps up with the point: the oldest point goes.
        std::memmove(&m_vPointA[0], &m_vPointA[1], sizeof(plat::Vec3) * (kMaxPoints - 1));
        // Both edges move together, so that one index still names the two sides of the same point.
        std::memmove(&m_vPointB[0], &m_vPointB[1], sizeof(plat::Vec3) * (kMaxPoints - 1));
        m_nPointCount = kMaxPoints - 1;
    }
    m_vPointA[m_nPointCount] = TrailAdd(vPoint, m_vEdgeA);
    m_vPointB[m_nPointCount] = TrailAdd(vPoint, m_vEdgeB);
    ++m_nPointCount;
}

void CWeaponTrail::AddPoint(const plat::Vec3& vPoint, float fWidth) {
    // A width of 2 puts the edges at z +1 and -1; x and y of the offsets stay as set. The new
    // width also holds for later ground points.
    m_vEdgeA.z = fWidth * 0.5f;
    m_vEdgeB.z = -(fWidth * 0.5f);
    AppendEdges(vPoint);
}

void CWeaponTrail::AddGroundPoint(const plat::Vec3& vPoint) {
    // Cells of 8 units, truncated toward zero.
    const int nCellX = TrailTruncToInt(vPoint.x) / 8;
    // x 20 falls in cell 2, and -5 in cell 0.
    const int nCellZ = TrailTruncToInt(vPoint.z) / 8;
    // Half a unit above the terrain height; the given y is ignored.
    const plat::Vec3 ground = {vPoint.x, g_Map.GetTerrainHeight(nCellX, nCellZ) + 0.5f, vPoint.z};
    AppendEdges(ground);
}

void CWeaponTrail::Render() {
    m_nSampleCount = 0;
    // The number of segments, one less than the points; an empty trail or a single point leaves at
    // the next test.
    const int n = (m_nPointCount < kMaxPoints ? m_nPointCount : kMaxPoints) - 1;
    if (n < 1 || m_nSubdivision < 1 || m_nSubdivision >= kMaxSamples)
        return; // no segment to lay a curve through
    // Five points with 3 parts per segment give 13 samples.
    const int nSamples = m_nSubdivision * n + 1;
    if (nSamples >= kMaxSamples)
        return;

    // The segments of each coordinate of each edge.
    SplineSegment segments[2][3][kMaxPoints - 1];
    const plat::Vec3* const points[2] = {m_vPointA, m_vPointB};
    for (int e = 0; e < 2; ++e)
        for (int k = 0; k < 3; ++k) {
            float values[kMaxPoints];
            for (int i = 0; i <= n; ++i)
                values[i] = k == 0 ? points[e][i].x : k == 1 ? points[e][i].y : points[e][i].z;
            SolveTrailSpline(values, n, segments[e][k], 1);
        }

    // Newest first: the oldest point is the last sample.
    plat::Vec3* const samples[2] = {m_vSampleA, m_vSampleB};
    for (int e = 0; e < 2; ++e) {
        // Filled from the back: with 13 samples the oldest point goes to 12 and the end of the
        // last segment to 0.
        int nIndex = nSamples - 1;
        samples[e][nIndex] = points[e][0];
        for (int i = 0; i < n; ++i)
            for (int j = 1; j <= m_nSubdivision; ++j) {
                // t begins above 0 and reaches 1, so a point shared by two segments is stored
                // once.
                const float t = static_cast<float>(j) / static_cast<float>(m_nSubdivision);
                float c[3];
                for (int k = 0; k < 3; ++k) {
                    const SplineSegment& sg = segments[e][k][i];
                    // The cubic a + bt + ct² + dt³, evaluated from the inside out.
                    c[k] = sg.a + t * (sg.b + t * (sg.c + t * sg.d));
                }
                samples[e][--nIndex] = {c[0], c[1], c[2]};
            }
    }
    m_nSampleCount = nSamples;
    for (int k = 0; k < nSamples; ++k) {
        // Runs from 0 at the newest sample to just under 1 at the oldest, 12/13 in the example
        // above.
        const float u = static_cast<float>(k) / static_cast<float>(nSamples);
        const plat::Vec3& a = m_vSampleA[k];
        const plat::Vec3& b = m_vSampleB[k];
        m_Vertices[2 * k] = {a.x, a.y, a.z, kWeaponTrailColour, u, 0.0f};
        m_Vertices[2 * k + 1] = {b.x, b.y, b.z, kWeaponTrailColour, u, 1.0f};
    }
    // A strip of 26 vertices holds 24 triangles, hence the 2 taken off.
    if (g_pDevice != nullptr)
        g_pDevice->DrawPrimitiveUP(plat::GfxPrimitive::TriangleStrip, static_cast<uint32_t>(2 * nSamples - 2),
                                   m_Vertices, sizeof(WeaponTrailVertex));
}

CWeaponTrailSet::CWeaponTrailSet() = default;

CWeaponTrailSet::~CWeaponTrailSet() = default;

plat::HResult CWeaponTrailSet::LoadTexture() {
    const EffectTextureResult result = LoadEffectTexture("effect\\tex\\tail-02.tga", 0, m_pTexture[0]);
    return result == EffectTextureResult::Loaded ? plat::kOk : plat::kFail;
}

int CWeaponTrailSet::FindFreeTrail() const {
    for (int i = 0; i < kTrailCount; ++i)
        if (m_Trail[i].IsFree())
            return i;
    return -1;
}

CWeaponTrail* CWeaponTrailSet::GetTrail(int nTrail) {
    // Null for any number out of range, so the -1 of FindFreeTrail can be passed in directly.
    return nTrail >= 0 && nTrail < kTrailCount ? &m_Trail[nTrail] : nullptr;
}

void CWeaponTrailSet::Render() {
    if (plat::GfxDevice* d = g_pDevice) {
        d->SetTransform(plat::kTransformWorld, plat::Matrix4::Identity());
        d->SetVertexShader(kWeaponTrailFvf);
        const bool bSlot = m_nTextureIndex >= 0 && m_nTextureIndex < 2;
        // An index other than 0 or 1 draws the ribbons without a texture.
        d->SetTexture(0, bSlot ? m_pTexture[m_nTextureIndex].get() : nullptr);
    }
    // Runs without a device as well: the samples are then still renewed, only the drawing is left
    // out.
    for (CWeaponTrail& trail : m_Trail)
        if (trail.m_nPointCount > 0)
            trail.Render();
}
