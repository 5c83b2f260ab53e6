// Item models drawn at a matrix: held items, the rest item and pose items.
#include "EngineLibs/OBJ/Character.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/D3DApplication.h"
#include "app/DrawHelpers.h"
#include "platform/GfxDevice.h"
#include "platform/GfxStates.h"
#include "player/PcManager.h"

#include <algorithm>

// Indices passed by the caller are used as table indices without an offset; only -1 is resolved
// through the item model. The stream, indices, vertex format and world matrix stay set on the
// device afterwards.
void Player_Manager::DrawItemModel(uint8_t byKind, const plat::Matrix4& mat, int nItem, int nMesh,
                                   int nTexture, int nFlag) {
    if (nItem < 0 || nItem >= kItemModelCount || g_pDevice == nullptr)
        return;
    const CItemModel& model = m_ItemModels[nItem];
    const bool bNpc = nItem >= kNpcItemBase;
    // An NPC item model holds file numbers of the NPC ranges.
    if (nMesh == -1)
        nMesh = model.m_nMesh < 0 ? -1 : model.m_nMesh + (bNpc ? kNpcMeshBase : 0);
    if (nTexture == -1)
        nTexture = model.m_nTexture < 0 ? -1 : model.m_nTexture + (bNpc ? kNpcTextureBase : 0);
    if (nMesh < 0 || nMesh >= kMeshCount)
        return;
    const CResMesh& mesh = m_Meshes[nMesh];
    if (!mesh.m_bLoaded || mesh.m_pIB == nullptr)
        return;
    if (!BindTexture(byKind, nTexture))
        return;
    // With nFlag 1 the caller must already have set a stream of MeshVertex layout. Otherwise the
    // mesh's faces index the item's own vertices, so an explicit nMesh has to fit that buffer.
    if (nFlag != 1) {
        if (model.m_pVB == nullptr)
            return;
        g_pDevice->SetStreamSource(0, model.m_pVB.get(), sizeof(plat::MeshVertex));
    }
    g_pDevice->SetVertexShader(plat::kFvfMeshVertex);
    g_pDevice->SetTransform(plat::kTransformWorld, mat);
    g_pDevice->SetIndices(mesh.m_pIB.get(), 0);
    DrawIndexedTriangles(mesh.m_Header.nVertexCount, mesh.m_Header.nFaceCount);
}

namespace {

// The item at a resting player's feet: a row per body model (models 0 and 1
// share the first, model 4 takes the last plus 10), a column per appearance
// variant + 1 (column 0 for variant 100). -1: none.
constexpr int kRestItemColumns = 10;
constexpr int16_t kRestItems[3][kRestItemColumns] = {
    {92, 667, 668, 669, 670, 671, 672, 673, -1, 0},
    {97, 674, 675, 676, 677, 678, 679, 680, -1, 0},
    {1871, 1871, 1873, 1872, 1875, 1875, 1876, 1877, -1, 0},
};
constexpr int kRestItemGlowing = 671;

int RestItemOf(int nModel, int nVariant) {
    // Variant -1 has to be refused here, since adding 1 would turn it into the valid column 0.
    if (nModel < 0 || nModel > 4 || nVariant == -1)
        return -1;
    const int nColumn = nVariant == 100 ? 0 : nVariant + 1;
    if (nColumn < 0 || nColumn >= kRestItemColumns)
        return -1;
    // Model 4 with variant 2 reads column 3 of row min(3, 2) = 2, which is 1872, and the result is
    // 1882.
    const int nRow = nModel <= 1 ? 0 : std::min(nModel - 1, 2);
    const int nItem = kRestItems[nRow][nColumn];
    // Tested before the offset is added, or model 4 would turn the empty mark into item 9.
    if (nItem == -1)
        return -1;
    return nModel == 4 ? nItem + 10 : nItem;
}

} // namespace

// Shows the item both during the sitting motion and while state flag 1 is set, but only the motion
// can fade it.
void Player_Manager::DrawRestItem(const CCharacter* pChr, float fAlpha) {
    if (pChr == nullptr || pChr->m_bPC != 1 || g_pDevice == nullptr)
        return;
    // Sitting down (action 407, sub-code 5) fades the item in with the motion.
    const bool bSitting = pChr->m_Action.code == 407 && pChr->m_Action.kind == 5;
    if (!bSitting && !pChr->HasStateFlag(1))
        return;
    const int nModel = pChr->GetModelIndex();
    const int nItem = RestItemOf(nModel, g_Pc.GetPcVariantIndex(pChr->m_nTableIndex));
    if (nItem < 0)
        return;
    plat::GfxDevice& d = *g_pDevice;
    const plat::GfxMaterial saved = d.GetMaterial();
    // With an fAlpha other than 1 the fade is left out and the item is drawn with the material
    // already on the device.
    const bool bFade = bSitting && fAlpha == 1.0f;
    if (bFade) {
        plat::GfxMaterial mtrl = pChr->m_PartMtrl[0];
        // Frame 15 of 60 gives an alpha of 0.25. A last frame of 0 counts as fully visible, which
        // also avoids the division by zero.
        const float fFrame = pChr->m_nFrameLast > 0
                                 ? static_cast<float>(pChr->m_nFrame) / static_cast<float>(pChr->m_nFrameLast)
                                 : 1.0f;
        mtrl.diffuse.a = std::clamp(fFrame, 0.0f, 1.0f);
        d.SetMaterial(mtrl);
    }
    const bool bGlow = nModel == 2 || nItem == kRestItemGlowing;
    if (bGlow) {
        d.SetTextureStageState(1, plat::tss::kColorArg1, plat::kTaCurrent);
        // This operation adds the stage's second argument, scaled by the current alpha, to the
        // current colour, which is why argument 1 is switched from the texture to the current
        // result.
        d.SetTextureStageState(1, plat::tss::kColorOp, plat::kTopModulateAlphaAddColor);
    }
    DrawItemModel(pChr->m_bPC, pChr->m_matWorld, nItem, -1, -1, 0);
    // The stage gets fixed values back, not saved ones, so code drawing before this must not rely
    // on other stage 1 settings surviving. DrawItemModel can return without drawing, and the reset
    // still runs.
    if (bGlow) {
        d.SetTextureStageState(1, plat::tss::kColorArg1, plat::kTaTexture);
        d.SetTextureStageState(1, plat::tss::kColorOp, plat::kTopModulate);
    }
    if (bFade)
        d.SetMaterial(saved); // the pose and held items keep the body's material
}

void Player_Manager::DrawPoseItem(const CCharacter* pChr) {
    if (pChr == nullptr || pChr->m_bPC != 1 || pChr->m_pPcState == nullptr)
        return;
    // State flag 9 holds the pose.
    int nItem = -1;
    // Values ten apart choose the same item; any other value draws nothing. The device is not
    // tested here because DrawItemModel does that.
    switch (pChr->m_pPcState->flags[9]) {
    case 1:
    case 11:
        nItem = 91;
        break;
    case 2:
    case 12:
        nItem = 90;
        break;
    default:
        return;
    }
    DrawItemModel(pChr->m_bPC, pChr->m_matHand[2], nItem, -1, -1, 0);
}
