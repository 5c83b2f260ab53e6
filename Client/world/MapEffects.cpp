// The map's placed effects, their editing operations and the ambient
// particle system.
#include "platform/MathOps.h"
#include "world/Camera.h"
#include "world/Map.h"
#include "world/WaterTextures.h"

#include <algorithm>

namespace {

bool EffectBoxInView(const plat::Vec3& vMin, const plat::Vec3& vMax) {
    return g_Camera.IsBoxInFrustumMinMax(vMin.x, vMin.y, vMin.z, vMax.x - vMin.x, vMax.y - vMin.y,
                                         vMax.z - vMin.z);
}

// The axis-aligned bounds of the effect box (-25, 0, -25)..(25, 100, 25)
// carried by the matrix.
void EffectBoxBounds(const plat::Matrix4& m, plat::Vec3& vMin, plat::Vec3& vMax) {
    // Seeding both bounds with corner 0 lets the loop start at 1 and needs no extreme start
    // values.
    vMin = vMax = plat::TransformCoord({-25.0f, 0.0f, -25.0f}, m);
    for (int i = 1; i < 8; ++i) {
        // Each bit of i picks one side of the box: i = 5 has bits 0 and 2 set and gives (25, 0,
        // 25).
        const plat::Vec3 corner = {(i & 1) ? 25.0f : -25.0f, (i & 2) ? 100.0f : 0.0f,
                                   (i & 4) ? 25.0f : -25.0f};
        const plat::Vec3 p = plat::TransformCoord(corner, m);
        vMin = {std::min(vMin.x, p.x), std::min(vMin.y, p.y), std::min(vMin.z, p.z)};
        vMax = {std::max(vMax.x, p.x), std::max(vMax.y, p.y), std::max(vMax.z, p.z)};
    }
}

} // namespace

void CMapBase::ClearMapEffects() {
    // Every slot in use goes, whatever the count says.
    for (CMapEffectMesh& effect : m_MapEffects)
        if (effect.m_bAnimating != 0)
            effect.Release();
    m_EffectPreview.Release();
    m_nMapEffectCount = 0;
    // With -1 here, UndoMapEffect refuses until another effect is added.
    m_nLastMapEffect = -1;
}

bool CMapBase::StopAmbientParticles() {
    m_AmbientParticles.StopEmit();
    return true;
}

// Only refreshes each used slot's m_bVisible from its matrix; nothing is drawn here. Slots with
// m_bAnimating at 0 count as free and keep their old flag.
bool CMapBase::RenderEffects() {
    for (CMapEffectMesh& effect : m_MapEffects) {
        if (effect.m_bAnimating == 0)
            continue;
        plat::Vec3 vMin = {}, vMax = {};
        EffectBoxBounds(effect.m_matWorld, vMin, vMax);
        effect.m_bVisible = EffectBoxInView(vMin, vMax) ? 1 : 0;
    }
    return true;
}

// Fills a given slot and ignores an index outside the table. The count, the undo slot and the
// effect's matrix are left alone, unlike in AddMapEffect.
void CMap::CreateMapEffect(int nSlot, int nKind) {
    if (nSlot < 0 || nSlot >= kMapMaxEffects)
        return;
    const int16_t nKind16 = static_cast<int16_t>(nKind);
    m_MapEffects[nSlot].Create(m_pDevice, g_WaterTextures.GetFirst(nKind), g_WaterTextures.GetSecond(nKind),
                               nKind16);
}

// Writes only the translation row, so any turn or scale already in the matrix survives the move.
// Cells are 8 units wide: cell 3 gives 8 * 3 - 4 = 20.
void CMapBase::PlaceEffectPreview(int nCellX, int nCellZ) {
    m_matEffectPreview.m[3][0] = 8.0f * static_cast<float>(nCellX) - 4.0f;
    m_matEffectPreview.m[3][1] = GetCellHeight(nCellX, nCellZ);
    m_matEffectPreview.m[3][2] = 8.0f * static_cast<float>(nCellZ) - 4.0f;
    m_EffectPreview.m_matWorld = m_matEffectPreview;
}

// The placement lives in m_matEffectPreview, outside the mesh, so it outlasts Release and Create
// and is put back afterwards.
void CMapBase::RecreateEffectPreview(int16_t nKind) {
    m_nPreviewKind = nKind;
    m_EffectPreview.Release();
    m_EffectPreview.Create(m_pDevice, g_WaterTextures.GetFirst(nKind), g_WaterTextures.GetSecond(nKind),
                           m_nPreviewKind);
    m_EffectPreview.m_matWorld = m_matEffectPreview;
}

void CMapBase::AnimateEffectPreview() {
    m_EffectPreview.Animate();
    m_EffectPreview.Tick();
}

void CMapBase::AnimateMapEffects() {
    for (CMapEffectMesh& effect : m_MapEffects)
        if (effect.m_bAnimating != 0) {
            effect.Animate();
            effect.Tick();
        }
}

// Takes the lowest free slot and gives it the preview's kind and matrix. Returns the slot, or -1
// with nothing changed when all are in use.
int CMapBase::AddMapEffect() {
    int nSlot = 0;
    while (nSlot < kMapMaxEffects && m_MapEffects[nSlot].m_bAnimating != 0)
        ++nSlot;
    if (nSlot == kMapMaxEffects)
        return -1;
    CMapEffectMesh& effect = m_MapEffects[nSlot];
    effect.Create(m_pDevice, g_WaterTextures.GetFirst(m_nPreviewKind),
                  g_WaterTextures.GetSecond(m_nPreviewKind), m_nPreviewKind);
    effect.m_matWorld = m_matEffectPreview;
    m_EffectPreview.Tick();
    ++m_nMapEffectCount;
    m_nLastMapEffect = static_cast<int16_t>(nSlot);
    return nSlot;
}

// Takes the last added effect off the map and turns it back into the preview, with its old kind
// and place.
bool CMapBase::UndoMapEffect() {
    if (m_nLastMapEffect < 0 || m_nLastMapEffect >= kMapMaxEffects ||
        m_MapEffects[m_nLastMapEffect].m_bAnimating == 0)
        return false;
    CMapEffectMesh& effect = m_MapEffects[m_nLastMapEffect];
    // This must come before RecreateEffectPreview, which stamps m_matEffectPreview on the new
    // preview. The effect is released last because its matrix and kind are still read here.
    m_matEffectPreview = effect.m_matWorld;
    RecreateEffectPreview(effect.m_nKind);
    effect.Release();
    // CreateMapEffect fills slots without counting them, so the count is kept from going below
    // zero.
    if (m_nMapEffectCount > 0)
        --m_nMapEffectCount;
    m_nLastMapEffect = -1; // one step back only
    return true;
}

// Dropping the preview also gives up the undo step, since UndoMapEffect would create a preview
// again.
void CMapBase::ReleaseEffectPreview() {
    m_EffectPreview.Release();
    m_nLastMapEffect = -1;
}

void CMapBase::RestartAmbientParticles() {
    m_AmbientParticles.Restart();
}

void CMapBase::MoveAmbientParticles(const plat::Vec3& vPoint) {
    m_AmbientParticles.SetPosition(vPoint);
}
