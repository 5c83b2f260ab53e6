#include "effect/WeaponTrailSet.h"

#include "app/Placeholder.h"
#include "platform/GfxTexture.h"
#include "world/Map.h"

#include <cmath>
#include <cstring>

namespace {

constexpr plat::Vec3 kTrailDefaultEdgeA = {0.0f, 0.3f, 1.0f};
constexpr plat::Vec3 kTrailDefaultEdgeB = {0.0f, -0.3f, -1.0f};

plat::Vec3 TrailAdd(const plat::Vec3& a, const plat::Vec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

// Truncation toward zero that stays defined far off the map.
int TrailTruncToInt(float f) {
    if (!(std::fabs(f) < 1.0e9f))
        return f > 0.0f ? 1000000000 : -1000000000;
    return static_cast<int>(f);
}

} // namespace

void CWeaponTrail::Reset() {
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
        std::memmove(&m_vPointB[0], &m_vPointB[1], sizeof(plat::Vec3) * (kMaxPoints - 1));
        m_nPointCount = kMaxPoints - 1;
    }
    m_vPointA[m_nPointCount] = TrailAdd(vPoint, m_vEdgeA);
    m_vPointB[m_nPointCount] = TrailAdd(vPoint, m_vEdgeB);
    ++m_nPointCount;
}

void CWeaponTrail::AddPoint(const plat::Vec3& vPoint, float fWidth) {
    m_vEdgeA.z = fWidth * 0.5f;
    m_vEdgeB.z = -(fWidth * 0.5f);
    AppendEdges(vPoint);
}

void CWeaponTrail::AddGroundPoint(const plat::Vec3& vPoint) {
    // Cells of 8 units, truncated toward zero.
    const int nCellX = TrailTruncToInt(vPoint.x) / 8;
    const int nCellZ = TrailTruncToInt(vPoint.z) / 8;
    const plat::Vec3 ground = {vPoint.x, g_Map.GetTerrainHeight(nCellX, nCellZ) + 0.5f, vPoint.z};
    AppendEdges(ground);
}

CWeaponTrailSet::CWeaponTrailSet() = default;

CWeaponTrailSet::~CWeaponTrailSet() = default;

plat::HResult CWeaponTrailSet::LoadTexture() {
    // TODO: the trail texture.
    PlaceholderCall("CWeaponTrailSet::LoadTexture()");
    return plat::kOk;
}

int CWeaponTrailSet::FindFreeTrail() const {
    for (int i = 0; i < kTrailCount; ++i)
        if (m_Trail[i].IsFree())
            return i;
    return -1;
}

CWeaponTrail* CWeaponTrailSet::GetTrail(int nTrail) {
    return nTrail >= 0 && nTrail < kTrailCount ? &m_Trail[nTrail] : nullptr;
}

void CWeaponTrailSet::Render() {
    // TODO: the trails' curves and strips.
    PlaceholderCall("CWeaponTrailSet::Render()");
}
