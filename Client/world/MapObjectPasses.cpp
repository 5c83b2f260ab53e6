// The map's placed objects: the part list, the two drawing passes, the
// effects of the instances and clearing them.
#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "platform/GfxDevice.h"
#include "platform/GfxStates.h"
#include "platform/MathOps.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <algorithm>

namespace {

// Position, normal and one texture pair.
constexpr uint32_t kObjectPassFvf = 0x112;

} // namespace

// Destroys the whole table and not just the counted entries. The current object becomes -1 because
// 0 is a valid index.
void CMapBase::ClearObjects() {
    for (CMapObject& object : m_Objects)
        object.Destroy();
    m_nCurrentObject = -1;
    m_nObjectCount = 0;
    m_nPlacementCount = 0;
}

// Relies on the visibility and distance of the parts, so UpdateObjectVisibility should have run
// for the current camera. The clamp keeps the loop inside the table whatever the count says.
void CMapBase::UpdateObjectEffects() {
    const int nObjects = std::clamp(m_nObjectCount, 0, kObjectDefinitions);
    for (int i = 0; i < nObjects; ++i) {
        if (m_Objects[i].m_bLoaded == 0)
            continue;
        m_Objects[i].UpdateParticles();
        m_Objects[i].UpdateBillboards();
    }
}

void CMapBase::UpdateObjectVisibility() {
    for (CMapObject& object : m_Objects) {
        if (object.m_bLoaded == 0 || object.m_nPartCount < 1)
            continue;
        const float* box = object.m_fBox;
        // The two corners of the box may be stored in either order, so they are sorted on each
        // axis; a swapped pair would give a negative size below.
        const plat::Vec3 lo{std::min(box[0], box[3]), std::min(box[1], box[4]), std::min(box[2], box[5])};
        const plat::Vec3 hi{std::max(box[0], box[3]), std::max(box[1], box[4]), std::max(box[2], box[5])};
        for (int i = 0; i < object.m_nPartCount; ++i) {
            CMapObjectPart* pPart = object.GetPart(i);
            if (pPart == nullptr)
                break;
            const plat::Matrix4& m = pPart->m_matBase;
            // Only the position of the placement moves the box, its rotation and scale are not
            // applied. A box from -50 to 50 placed at x 1000 is tested from 950 with a width of
            // 100.
            pPart->m_bVisible =
                g_Camera.IsBoxInFrustumMinMax(lo.x + m.m[3][0], lo.y + m.m[3][1], lo.z + m.m[3][2],
                                              hi.x - lo.x, hi.y - lo.y, hi.z - lo.z)
                    ? 1
                    : 0;
        }
    }
}

// In the world mode with a map loaded, an existing part belongs to exactly one of the passes 0 and
// 1. Outside the world mode both passes accept it.
bool CMapBase::IsPartInPass(int nObject, int nPart, int nPass) const {
    if (g_App.m_nGameMode != CClientApp::kModeWorld)
        return true;
    // While the loaded map is 0 the fade state is ignored and the first pass takes everything.
    if (g_Map.m_nLoadedMap == 0)
        return nPass == 0;
    if (nObject < 0 || nObject >= kObjectDefinitions)
        return false;
    const CMapObjectPart* pPart = m_Objects[nObject].GetPart(nPart);
    if (pPart == nullptr)
        return false;
    // The see-through state: see-through (0) and returning (1) parts are
    // drawn after the characters, solid ones (2) before them.
    return (pPart->m_byFadeState < 2 ? 1 : 0) == nPass;
}

void CMapBase::BuildPartList() {
    int n = 0;
    const int nObjects = std::clamp(m_nObjectCount, 0, kObjectDefinitions);
    // Parts beyond the room of the list are left out and so are not drawn by the two passes. The
    // entries are index pairs, looked up again at each use.
    const int nRoom = static_cast<int>(m_PartList.size());
    for (int o = 0; o < nObjects; ++o)
        for (int p = 0; p < m_Objects[o].m_nPartCount && n < nRoom; ++p)
            if (m_Objects[o].GetPart(p) != nullptr)
                m_PartList[static_cast<size_t>(n++)] = {o, p};
    m_nPartListLength = n;
    m_bPartListBuilt = 1;
}

void CMapBase::SortPartList() {
    // Only the horizontal look direction counts, so height does not affect the order.
    const float dx = g_Camera.m_vLookDir.x, dz = g_Camera.m_vLookDir.z;
    const auto part = [this](const ObjectPartRef& r) {
        return r.nObject >= 0 && r.nObject < kObjectDefinitions ? m_Objects[r.nObject].GetPart(r.nPart)
                                                                : nullptr;
    };
    const auto first = m_PartList.begin();
    const auto last = first + std::clamp(m_nPartListLength, 0, static_cast<int>(m_PartList.size()));
    // Invisible parts first, then the visible ones far to near.
    const auto visible = std::stable_partition(first, last, [&](const ObjectPartRef& r) {
        const CMapObjectPart* p = part(r);
        return p == nullptr || p->m_bVisible == 0;
    });
    // The part cannot be null here, because the partition has moved missing parts in front of this
    // range.
    const auto depth = [&](const ObjectPartRef& r) {
        const plat::Matrix4& m = part(r)->m_matBase;
        // Looking along +z, a part at z 900 gets 900 and is drawn before one at z 200. The
        // camera's position can be left out, as it would shift all values by the same amount.
        const float d = dx * m.m[3][0] + dz * m.m[3][2];
        return d == d ? d : 0.0f; // a NaN would break the order
    };
    // A stable sort keeps parts of equal depth in their order, so they do not swap places from one
    // sort to the next.
    std::stable_sort(visible, last,
                     [&](const ObjectPartRef& a, const ObjectPartRef& b) { return depth(a) > depth(b); });
}

// Must run before RenderObjectsBlended, which reads the part list but neither builds nor sorts it.
void CMapBase::RenderObjects() {
    if (g_pDevice == nullptr)
        return;
    g_pDevice->SetVertexShader(kObjectPassFvf);
    if (m_bPartListBuilt == 0)
        BuildPartList();
    const uint32_t dwNow = g_dwFrameTime;
    // The unsigned difference also holds when the frame time wraps. Between two sorts the order
    // may be out of date, but DrawPart checks visibility itself, so a part that has just appeared
    // is still drawn, only at its old place in the list.
    if (dwNow - m_dwPartListSortTime >= kPartListSortMs) {
        m_dwPartListSortTime = dwNow;
        SortPartList();
        g_Camera.m_bDirectionChanged = 0;
    }
    for (int i = 0; i < m_nPartListLength; ++i) {
        const ObjectPartRef r = m_PartList[static_cast<size_t>(i)];
        if (IsPartInPass(r.nObject, r.nPart, 0))
            m_Objects[r.nObject].DrawPart(r.nPart);
    }
}

void CMapBase::RenderObjectsBlended() {
    if (g_pDevice == nullptr)
        return;
    plat::GfxDevice& d = *g_pDevice;
    d.SetVertexShader(kObjectPassFvf);
    // The parts' material alpha blends them over what is drawn; the pass
    // does not rely on blend states left by the passes before it.
    const uint32_t dwBlend = d.GetRenderState(plat::rs::kAlphaBlendEnable);
    const uint32_t dwSrc = d.GetRenderState(plat::rs::kSrcBlend);
    const uint32_t dwDest = d.GetRenderState(plat::rs::kDestBlend);
    // With these factors an alpha of 0.3 shows 30 percent of the part over 70 percent of what is
    // behind it.
    d.SetRenderState(plat::rs::kAlphaBlendEnable, 1);
    d.SetRenderState(plat::rs::kSrcBlend, plat::kBlendSrcAlpha);
    d.SetRenderState(plat::rs::kDestBlend, plat::kBlendInvSrcAlpha);
    for (int i = 0; i < m_nPartListLength; ++i) {
        const ObjectPartRef r = m_PartList[static_cast<size_t>(i)];
        if (IsPartInPass(r.nObject, r.nPart, 1))
            m_Objects[r.nObject].DrawPart(r.nPart);
    }
    // The selection point comes after the parts, while the blend states of this pass still hold.
    m_SelectionPoint.DrawAllParts();
    // The three states go back to the values read above, so this pass does not change blending for
    // later ones.
    d.SetRenderState(plat::rs::kAlphaBlendEnable, dwBlend);
    d.SetRenderState(plat::rs::kSrcBlend, dwSrc);
    d.SetRenderState(plat::rs::kDestBlend, dwDest);
}

// DrawPart passes the object's distance rule as nId. If the table has no model of that number, the
// part is simply not drawn at this distance.
void CMapBase::DrawDefinitionFarModel(int nId, int nPart, CMapObject& placed) {
    CMapObject* pModel = FindObjectDefinition(nId);
    const CMapObjectPart* pPart = placed.GetPart(nPart);
    if (pModel == nullptr || pPart == nullptr)
        return;
    pModel->DrawFarModel(placed, *pPart);
}
