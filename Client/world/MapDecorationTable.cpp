// The decoration table of the base map: 1024 plant records placed with a
// brush that follows the picked cell. The running map scatters its plants
// over decoration areas instead (MapDecorations.cpp).
#include "platform/GfxDevice.h"
#include "platform/GfxStates.h"
#include "world/Camera.h"
#include "world/Environment.h"
#include "world/MapBase.h"

#include <algorithm>

namespace {

constexpr float kDecorationCullHalf = 8.0f;
constexpr uint32_t kDecorationAlphaRef = 175;

} // namespace

// A kind without a definition is stored as -1 with a null brush definition, so the two stay in
// step and AddDecoration refuses to place anything.
void CMapBase::SetDecorationKind(int nKind) {
    PlantDefinition* pDefinition = g_Environment.Get(nKind);
    m_nDecorationKind = pDefinition != nullptr ? nKind : -1;
    m_DecorationBrush.pDefinition = pDefinition;
}

int CMapBase::ResetDecorationBrush() {
    m_DecorationBrush.Empty();
    m_nSelectedDecoration = -1;
    m_nDecorationKind = -1;
    return -1;
}

// Only the translation row is written, so the rest of the brush matrix keeps its values. Cells are
// 8 units wide: picked cell 10 gives 80.
void CMapBase::PlaceDecorationBrush() {
    plat::Matrix4& m = m_DecorationBrush.matWorld;
    m.m[3][0] = 8.0f * static_cast<float>(m_nPickedCellX);
    m.m[3][1] = GetCellHeight(m_nPickedCellX, m_nPickedCellZ);
    m.m[3][2] = 8.0f * static_cast<float>(m_nPickedCellZ);
}

// Copies the brush into the first record without a definition, so gaps left by removed plants are
// filled before later records. Returns false when no kind is chosen or the table is full, and the
// count then stays as it was.
bool CMapBase::AddDecoration() {
    PlantDefinition* pDefinition = g_Environment.Get(m_nDecorationKind);
    if (m_nDecorationKind == -1 || pDefinition == nullptr)
        return false;
    for (DecorationRecord& record : m_Decorations) {
        if (record.pDefinition != nullptr)
            continue;
        record.pDefinition = pDefinition;
        record.matWorld = m_DecorationBrush.matWorld;
        record.byVisible = 1;
        record.nKind = static_cast<int16_t>(m_nDecorationKind);
        ++m_nDecorationCount;
        return true;
    }
    return false;
}

bool CMapBase::CullDecorations() {
    m_nVisibleDecorations = 0;
    const int nCount = std::min(m_nDecorationCount, kDecorationRecords);
    for (int i = 0; i < nCount; ++i) {
        DecorationRecord& record = m_Decorations[i];
        if (record.pDefinition == nullptr)
            continue;
        // Row 3 of the world matrix is the position PlaceDecorationBrush wrote.
        const plat::Matrix4& m = record.matWorld;
        record.byVisible = g_Camera.IsBoxInFrustum(m.m[3][0], m.m[3][1], m.m[3][2], kDecorationCullHalf,
                                                   kDecorationCullHalf, kDecorationCullHalf)
                               ? 1
                               : 0;
        // The flag is 0 or 1, so the sum is the number of records in view.
        m_nVisibleDecorations += record.byVisible;
    }
    return true;
}

// An index outside the table is ignored. The count drops only if the record holds a definition,
// and it never goes below zero. The selection index itself is left unchanged.
void CMapBase::RemoveSelectedDecoration() {
    if (m_nSelectedDecoration < 0 || m_nSelectedDecoration >= kDecorationRecords)
        return;
    DecorationRecord& record = m_Decorations[m_nSelectedDecoration];
    if (record.pDefinition != nullptr && m_nDecorationCount > 0)
        --m_nDecorationCount;
    record.Empty();
}

// Moves a placed plant back onto the brush, with its kind and matrix, so that it can be placed
// again.
void CMapBase::TakeBackSelectedDecoration() {
    if (m_nSelectedDecoration < 0 || m_nSelectedDecoration >= kDecorationRecords)
        return;
    const DecorationRecord& record = m_Decorations[m_nSelectedDecoration];
    if (record.pDefinition == nullptr)
        return;
    // The brush is emptied first because SetDecorationKind stores the definition in it; the other
    // way round that definition would be at risk.
    m_DecorationBrush.Empty();
    SetDecorationKind(record.nKind);
    // The record is a reference into the table, so its kind and matrix have to be read before
    // RemoveSelectedDecoration empties it.
    m_DecorationBrush.matWorld = record.matWorld;
    RemoveSelectedDecoration();
}

// Resets brush, count and kind along with the records, so AddDecoration refuses until a kind is
// set again. The selection index is not touched.
void CMapBase::ClearDecorations() {
    for (DecorationRecord& record : m_Decorations)
        if (record.pDefinition != nullptr)
            record.Empty();
    m_DecorationBrush.Empty();
    m_nDecorationCount = 0;
    m_nDecorationKind = -1;
}

plat::HResult CMapBase::RenderEnvironment() {
    // An empty table gives the same failure code as a missing device, so a caller can't tell the
    // two apart by the result.
    if (m_nDecorationCount == 0 || m_pDevice == nullptr)
        return plat::kFail;
    plat::GfxDevice& d = *m_pDevice;
    d.SetRenderState(plat::rs::kZWriteEnable, 0);
    d.SetMaterial(m_TerrainMaterial);
    d.SetRenderState(plat::rs::kAlphaBlendEnable, 1);
    d.SetRenderState(plat::rs::kSrcBlend, plat::kBlendSrcAlpha);
    d.SetRenderState(plat::rs::kDestBlend, plat::kBlendInvSrcAlpha);
    d.SetRenderState(plat::rs::kCullMode, plat::kCullNone);
    d.SetRenderState(plat::rs::kAlphaTestEnable, 1);
    d.SetRenderState(plat::rs::kAlphaRef, kDecorationAlphaRef);
    d.SetRenderState(plat::rs::kAlphaFunc, plat::kCmpGreaterEqual);
    d.SetRenderState(plat::rs::kAlphaRef, 0);
    d.SetRenderState(plat::rs::kAlphaTestEnable, 0);
    d.SetRenderState(plat::rs::kCullMode, plat::kCullCcw);
    d.SetRenderState(plat::rs::kZWriteEnable, 1);
    return plat::kOk;
}
