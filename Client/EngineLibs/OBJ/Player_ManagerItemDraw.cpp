// Item models drawn at a matrix: held items, the rest item and pose items.
#include "EngineLibs/OBJ/Character.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/D3DApplication.h"
#include "app/DrawHelpers.h"
#include "platform/GfxDevice.h"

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

void Player_Manager::DrawRestItem(const CCharacter* pChr, float fAlpha) {
    // TODO: the item at a resting player's feet by its appearance variant.
    (void)pChr;
    (void)fAlpha;
}

void Player_Manager::DrawPoseItem(const CCharacter* pChr) {
    // TODO: the pose items 90 and 91 of state flag 9 at the third hand matrix.
    (void)pChr;
}
