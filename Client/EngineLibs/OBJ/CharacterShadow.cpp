// A character's shadow: its body drawn into the 64 x 64 shadow target from
// the light, and that picture (or the round blob) projected onto the terrain.
#include "EngineLibs/OBJ/Character.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/DrawHelpers.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "player/PcManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <algorithm>
#include <cmath>

namespace {

// White with zero alpha, so the texels that no triangle covers keep an alpha of 0.
constexpr uint32_t kShadowClear = 0x00FFFFFFu;

// The rider of a horse NPC (the own character for 256), null when none.
const CCharacter* ShadowRiderOf(const CCharacter& c) {
    const int rider = c.m_LinkInfo.lkIdx;
    if (c.m_bPC || rider == -1)
        return nullptr;
    // The own character is held outside m_PcCharacter, so its index is matched before the range
    // test. Indices out of range give null, just as -1 does.
    if (rider == CCharacter::kOwnIndex)
        return &g_Pc.m_MyCharacter;
    return rider >= 0 && rider < CPcManager::kMaxPcs ? &g_Pc.m_PcCharacter[rider] : nullptr;
}

// A horse NPC (182 or 295) whose rider unites draws no shadow of its own.
bool IsUnitedHorse(const CCharacter& c) {
    if (c.m_bPC)
        return false;
    const int model = c.GetModelIndex();
    const CCharacter* rider = ShadowRiderOf(c);
    return (model == 182 || model == 295) && rider != nullptr && rider->m_LinkInfo.unite == 1;
}

// Draws one held item into the target with a projection fitted round it.
// The maxima carry over from one slot to the next.
void DrawShadowHeldItem(CCharacter& c, int nSlot, float& fMaxX, float& fMaxY) {
    const int item = c.GetHeldItem(nSlot);
    // Rejects an empty slot (negative) and ids from kNpcItemBase up before the id is used to index
    // m_ItemModels.
    if (item < 0 || item >= Player_Manager::kNpcItemBase)
        return;
    const CItemModel& model = g_Player_Manager.m_ItemModels[item];
    const int meshIdx = model.m_nMesh;
    if (model.m_pVB == nullptr || meshIdx < 0 || meshIdx >= Player_Manager::kNpcMeshBase)
        return;
    const CResMesh& mesh = g_Player_Manager.m_Meshes[meshIdx];
    if (!mesh.m_bLoaded || mesh.m_pIB == nullptr)
        return;
    // Scale, then hand, then light view, with no projection in it. This overwrites the member that
    // held the body's matrix, so DrawShadowMap must have taken its own product from it first.
    c.m_matShadowViewProj = plat::Multiply(
        plat::Multiply(plat::Scaling(c.m_vScale[0], c.m_vScale[1], c.m_vScale[2]), c.m_matHand[nSlot]),
        c.m_matShadowView);
    // A 45 degree base projection. The two scales are replaced below once an extent is known,
    // while the depth terms stay.
    plat::Matrix4 p = plat::PerspectiveFovLH(0.7853982f, 1.3f, 1.0f, 1000.0f);
    const int count = g_Player_Manager.GetPartVertexCount(&c, nSlot, 1);
    for (int v = 0; v < count; ++v) {
        plat::Vec3 out;
        TransformPoint(out, g_Player_Manager.GetItemVertexPosition(item, v), c.m_matShadowViewProj);
        // A point at zero depth would divide by zero, so it takes no part in the fit.
        if (out.z == 0.0f)
            continue;
        fMaxX = std::max(fMaxX, std::fabs(out.x / out.z));
        fMaxY = std::max(fMaxY, std::fabs(out.y / out.z));
    }
    // The widest vertex lands at 0.96 of the half width, which leaves about one texel of margin in
    // a 64 texel target. With fMaxX 0.2 the scale is 4.8, and 0.2 * 4.8 = 0.96. If slot 1 then
    // reaches only 0.1, the carried 0.2 keeps the scale at 4.8 and it lands at 0.48.
    if (fMaxX > 0.0f)
        p.m[0][0] = 0.96f / fMaxX;
    if (fMaxY > 0.0f)
        p.m[1][1] = 0.96f / fMaxY;
    plat::GfxDevice& d = *g_pDevice;
    d.SetTransform(plat::kTransformProjection, plat::Multiply(c.m_matShadowViewProj, p));
    d.SetStreamSource(0, model.m_pVB.get(), sizeof(plat::MeshVertex));
    d.SetIndices(mesh.m_pIB.get(), 0);
    DrawIndexedTriangles(mesh.m_Header.nVertexCount, mesh.m_Header.nFaceCount);
}

} // namespace

// Clearing m_bDrawn here also stops RenderShadow, which does not repeat the distance and ground
// mark tests. This pass therefore has to run before RenderShadow.
void CCharacter::RenderShadowMap() {
    const int model = GetModelIndex();
    if (m_LinkInfo.link == 1 || (!m_bPC && model == 3) || !IsNearOwn(8) ||
        g_Map.FindGroundMark(GetNpcModelIndex(), GetUniqueId()) != -1 || IsUnitedHorse(*this))
        m_bDrawn = 0;
    if (!m_bDrawn || m_Action.code == 298)
        return;
    DrawShadowMap();
}

void CCharacter::DrawShadowMap() {
    const int model = GetModelIndex();
    plat::Vec3 light{};
    if (!g_Player_Manager.GetShadowLightOffset(this, light)) {
        m_bDrawn = 0;
        return;
    }
    const int setting = g_App.m_Settings.sShadow;
    if (setting == 1) {
        const plat::Vec3 pos{m_matWorld.m[3][0], m_matWorld.m[3][1], m_matWorld.m[3][2]};
        // The eye sits 20 above the character and 1 back in z: for (100, 5, 200) it is (100, 25,
        // 199). The step back matters, because a view straight down would be parallel to the up
        // vector and give no valid basis.
        m_matShadowView = plat::LookAtLH({pos.x, pos.y + 20.0f, pos.z - 1.0f}, pos, {0.0f, 1.0f, 0.0f});
        m_matShadowViewProj =
            plat::Multiply(plat::Multiply(plat::Scaling(m_vScale[0], m_vScale[1], m_vScale[2]), m_matWorld),
                           m_matShadowView);
        // The blob needs only the view matrix, so nothing is drawn into the target.
        return;
    }
    if (setting != 2 || g_pDevice == nullptr || !m_Shadow.IsMade())
        return;

    plat::GfxDevice& d = *g_pDevice;
    // Taken now because DrawShadowHeldItem reuses m_matShadowViewProj for each item.
    const plat::Matrix4 m = plat::Multiply(m_matShadowViewProj, m_matShadowProj);
    if (plat::Failed(d.BeginTargetScene(*m_Shadow.pTarget)))
        return;
    d.Clear(plat::kClearTarget, kShadowClear, 1.0f, 0);
    d.SetTransform(plat::kTransformProjection, m);
    d.SetVertexShader(plat::kFvfMeshVertex);

    int parts = std::min(g_Player_Manager.GetPartCount(this, 1), static_cast<int>(kParts));
    // The last part of this player model is left out of the shadow.
    if (m_bPC && model == 2)
        --parts;
    for (int i = 0; i < parts; ++i) {
        if (!g_Player_Manager.IsPartShown(this, i))
            continue;
        const int meshIdx = g_Player_Manager.GetPartMesh(this, i);
        plat::GfxVertexBuffer* ring = SharedPartBuffer(i);
        plat::GfxVertexBuffer* vb = PartMeshBuffer(meshIdx);
        if (ring == nullptr || vb == nullptr)
            continue;
        const CResMesh& mesh = g_Player_Manager.m_Meshes[meshIdx];
        if (!mesh.m_bLoaded || mesh.m_pIB == nullptr || mesh.m_Header.nVertexCount > kMaxPartVertices)
            continue;
        // The positions of the part's last draw.
        d.SetStreamSource(0, vb, sizeof(plat::MeshVertex));
        d.SetPositionStream(ring, LastPartRingVertex(i));
        d.SetIndices(mesh.m_pIB.get(), 0);
        DrawIndexedTriangles(mesh.m_Header.nVertexCount, mesh.m_Header.nFaceCount);
    }
    // Held items set only stream 0, so the position stream of the last body part must be unbound
    // before they are drawn.
    d.SetPositionStream(nullptr, 0);

    if (m_bPC && m_pPcState != nullptr) {
        float fMaxX = 0.0f, fMaxY = 0.0f;
        DrawShadowHeldItem(*this, 0, fMaxX, fMaxY);
        const int second = GetHeldItem(1);
        bool bSecond = second >= 0;
        // The id is checked against the table size before its attributes are read.
        if (bSecond && second < Player_Manager::kItemModelCount) {
            const CItemModel& im = g_Player_Manager.m_ItemModels[second];
            if (im.m_Attr[CItemModel::kAttrType] == 1 && im.m_Attr[CItemModel::kAttrSubType] == 3)
                bSecond = false;
        }
        // Player model 2 casts its second item only while state flag 4 is set.
        if (model == 2 && !HasStateFlag(4))
            bSecond = false;
        if (bSecond)
            DrawShadowHeldItem(*this, 1, fMaxX, fMaxY);
    }
    // Pairs with BeginTargetScene; the code in between has no early return, so the target is not
    // left bound.
    d.EndTargetScene();
}

void CCharacter::RenderShadow() {
    if (IsUnitedHorse(*this))
        m_bDrawn = 0;
    if (m_LinkInfo.link == 1 || !m_bDrawn || m_Action.code == 298)
        return;
    ProjectShadow();
}

void CCharacter::ProjectShadow() {
    if (g_pDevice == nullptr)
        return;
    const bool bMap = g_App.m_Settings.sShadow == 2;
    plat::Matrix4 invView;
    // The texture matrix starts from camera space, so the inverse view brings points back to the
    // world before the light view applies. A view that cannot be inverted means no shadow.
    if (!plat::Inverse(g_Camera.m_matView, invView))
        return;
    // Light space to texture space: x and y into 0..1, v downward.
    const plat::Matrix4 bias = {{{0.5f, 0.0f, 0.0f, 0.0f},
                                 {0.0f, -0.5f, 0.0f, 0.0f},
                                 {0.5f, 0.5f, 1.0f, 0.0f},
                                 {0.0f, 0.0f, 0.0f, 1.0f}}};
    const plat::Matrix4& proj = bMap ? m_matShadowProj : g_Pc.m_ShadowBlock[2];
    // The 0.5 offsets of bias sit in its z row, so they come out right after a divide by z: x/z =
    // 0.96 gives u = 0.98, and y/z = 0.96 gives v = 0.02.
    const plat::Matrix4 t =
        plat::Multiply(plat::Multiply(plat::Multiply(invView, m_matShadowView), proj), bias);
    plat::GfxDevice& d = *g_pDevice;
    d.SetTransform(plat::kTransformTexture0 + 1, t);
    const int cellX = plat::WorldCell(m_matWorld.m[3][0]);
    const int cellZ = plat::WorldCell(m_matWorld.m[3][2]);
    if (bMap) {
        d.SetTexture(1, m_Shadow.GetTexture());
        g_Map.RenderShadowMapBlocks(cellX, cellZ);
    } else {
        d.SetTexture(1, g_Pc.GetCharacterTexture(3));
        // The blocks are drawn here only when AddBlobShadow returns false, so one blob does not
        // take both paths.
        if (!g_Map.AddBlobShadow(t, cellX, cellZ))
            g_Map.RenderBlobShadowBlocks(cellX, cellZ);
    }
}
