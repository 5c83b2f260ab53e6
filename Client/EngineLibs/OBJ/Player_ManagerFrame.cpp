// Flying items and the skinned-vertex cache of the character resource manager.
#include "EngineLibs/OBJ/Character.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "platform/GfxDevice.h"

namespace {

// The cache slot of an animation: the idle animations only.
int SkinSlot(int nAni) {
    // Animations in one slot share their stored positions: frame 5 stored during animation 27 also
    // answers for 0 and 92. On -1 the callers leave the cache alone.
    switch (nAni) {
    case 0:
    case 27:
    case 92:
        return 0;
    case 3:
    case 89:
        return 1;
    default:
        return -1;
    }
}

} // namespace

// The item model number is stored unchecked. RenderFlyingItems tests its range before use, so a
// flight with a bad number is still updated but not drawn.
void Player_Manager::AddFlyingItem(uint8_t bTargetKind, int nTarget, uint8_t byBone, const plat::Vec3& vStart,
                                   const plat::Vec3& vOffset, int nDelay, int nItemModel) {
    int nSlot = 0; // all in use: the oldest flight in slot 0 is dropped
    for (int i = 0; i < kFlyingItemCount; ++i)
        if (m_FlyingItems[i].IsFree()) {
            nSlot = i;
            break;
        }
    CFlyingItem& item = m_FlyingItems[nSlot];
    item.m_nItemModel = nItemModel;
    item.Launch(bTargetKind, nTarget, byBone, vStart, vOffset, nDelay);
}

void Player_Manager::RenderFlyingItems() {
    bool bAny = false;
    for (const CFlyingItem& item : m_FlyingItems)
        bAny = bAny || !item.IsFree();
    if (!bAny)
        return;
    // Once one slot is flying, Update runs for all 32, free ones included. A missing buffer or a
    // busy texture only leaves bDraw false, so the flight is updated without being drawn.
    for (CFlyingItem& item : m_FlyingItems) {
        bool bDraw = false;
        uint32_t nVertices = 0, nFaces = 0;
        const int nModel = item.m_nItemModel;
        // The range tests must come before the m_pVB test, which indexes the table with nModel.
        if (!item.IsFree() && g_pDevice != nullptr && nModel >= 0 && nModel < kItemModelCount &&
            m_ItemModels[nModel].m_pVB) {
            // Each flight draws its own item model: its texture, its mesh's
            // faces and its own vertex buffer.
            const CItemModel& model = m_ItemModels[nModel];
            const bool bNpc = nModel >= kNpcItemBase;
            // An NPC item model counts its mesh from the start of the NPC range: 12 becomes 2250 +
            // 12 = 2262, and 350 or more gives -1. A player item's mesh must stay below 2250, or
            // it would reach into the NPC meshes.
            const int nMesh = bNpc
                                  ? (model.m_nMesh >= 0 && model.m_nMesh < kMeshCount - kNpcMeshBase
                                         ? kNpcMeshBase + model.m_nMesh
                                         : -1)
                                  : (model.m_nMesh >= 0 && model.m_nMesh < kNpcMeshBase ? model.m_nMesh : -1);
            const int nTexture = bNpc ? kNpcTextureBase + model.m_nTexture : model.m_nTexture;
            if (nMesh >= 0 && m_Meshes[nMesh].m_pIB && BindTexture(bNpc ? 0 : 1, nTexture)) {
                g_pDevice->SetIndices(m_Meshes[nMesh].m_pIB.get(), 0);
                g_pDevice->SetStreamSource(0, model.m_pVB.get(), sizeof(plat::MeshVertex));
                g_pDevice->SetVertexShader(plat::kFvfMeshVertex);
                nVertices = static_cast<uint32_t>(m_Meshes[nMesh].m_Header.nVertexCount);
                nFaces = static_cast<uint32_t>(m_Meshes[nMesh].m_Header.nFaceCount);
                bDraw = true;
            }
        }
        item.Update(bDraw, nVertices, nFaces);
    }
}

// Kind and index must both match. The loop goes on after a hit because several flights can be
// aimed at one character.
void Player_Manager::RemoveFlyingItemsOf(uint8_t bTargetKind, int nTarget) {
    for (CFlyingItem& item : m_FlyingItems)
        if (item.m_bTargetKind == bTargetKind && item.m_nTarget == nTarget)
            item.Reset();
}

// Takes positions only on an exact frame: with m_fFrac not 0 the pose lies between two frames, and
// the cache has room for whole frames 0..11 only. FindSkinnedVertices refuses the same states, so
// the two tests must be changed together.
void Player_Manager::StoreSkinnedVertices(const CCharacter* pChr, int nPart, const float* pPositions,
                                          size_t nFloats) {
    if (pChr == nullptr || !pChr->m_bPC || pChr->m_fFrac != 0.0f || pChr->m_pPcState == nullptr ||
        pChr->m_pPcState->byHeadTurn == 1 || pChr->m_nFrame < 0 ||
        pChr->m_nFrame >= SkinCacheEntry::kFrames || pPositions == nullptr)
        return;
    const int nSlot = SkinSlot(pChr->m_nAniIdx);
    const int nMesh = GetPartMesh(pChr, nPart);
    const int nModel = pChr->GetModelIndex();
    if (nSlot < 0 || nMesh < 0 || nModel < 0 || nModel >= kPlayerModelCount)
        return;
    // Characters other than the own one (256) may fill entries for these three meshes only. The
    // lookup has no such limit, so they can still use what the own character stored for the same
    // model and mesh.
    if (pChr->m_nTableIndex != 256 && nMesh != 1 && nMesh != 7 && nMesh != 182)
        return;
    const CResMesh& mesh = m_Meshes[nMesh];
    // Three floats per vertex: a mesh of 500 vertices needs 1500. A shorter input is refused, and
    // of a longer one only the first 1500 are copied.
    const size_t nCount = mesh.m_bLoaded && mesh.m_Header.nVertexCount > 0
                              ? static_cast<size_t>(mesh.m_Header.nVertexCount) * 3
                              : 0;
    if (nCount == 0 || nFloats < nCount)
        return;
    // Entries are claimed from the front and a claimed key is not set back to -1, so a mesh's own
    // entry is met before a free one and no mesh gets two. When all 16 belong to other meshes,
    // nothing is stored and nothing is evicted.
    for (SkinCacheEntry& entry : m_SkinCache[nModel]) {
        if (entry.nKey != nMesh && entry.nKey != -1)
            continue;
        SkinCacheEntry::Frame& frame = entry.frames[pChr->m_nFrame];
        // The first positions stored for a frame stay until ClearSkinnedVertices drops them; later
        // calls cost no copy.
        if (frame.bStored[nSlot] == 1)
            return;
        frame.bStored[nSlot] = 1;
        frame.positions[nSlot].assign(pPositions, pPositions + nCount);
        entry.nKey = nMesh;
        return;
    }
}

// nSlot is untouched when the first checks fail and can be -1 after a later failure, so it may be
// used only when the result is not -1.
int Player_Manager::FindSkinnedVertices(const CCharacter* pChr, int& nSlot, int nPart) const {
    if (pChr == nullptr || !pChr->m_bPC || pChr->m_pPcState == nullptr || pChr->m_pPcState->byHeadTurn == 1 ||
        pChr->m_fFrac != 0.0f || pChr->m_nFrame < 0)
        return -1;
    nSlot = SkinSlot(pChr->m_nAniIdx);
    const int nModel = pChr->GetModelIndex();
    if (nSlot < 0 || pChr->m_nFrame >= SkinCacheEntry::kFrames || nModel < 0 || nModel >= kPlayerModelCount)
        return -1;
    const int nMesh = GetPartMesh(pChr, nPart);
    for (int i = 0; i < kSkinCacheEntries; ++i) {
        const SkinCacheEntry& entry = m_SkinCache[nModel][i];
        // A part without a mesh gives nMesh -1, which equals the key of a free entry. The bStored
        // test rejects that match, since a free entry has no frame stored.
        if (entry.nKey == nMesh && entry.frames[pChr->m_nFrame].bStored[nSlot] == 1)
            return i;
    }
    return -1;
}

// Needed when a mesh's cached positions no longer hold, because StoreSkinnedVertices does not
// overwrite a stored frame.
void Player_Manager::ClearSkinnedVertices(const CCharacter* pChr, int nMesh) {
    if (pChr == nullptr || !pChr->m_bPC || pChr->m_nTableIndex != 256 ||
        g_App.m_nGameMode != CClientApp::kModeWorld)
        return;
    const int nModel = pChr->GetModelIndex();
    if (nModel < 0 || nModel >= kPlayerModelCount)
        return;
    for (SkinCacheEntry& entry : m_SkinCache[nModel]) {
        if (entry.nKey != nMesh)
            continue;
        for (SkinCacheEntry::Frame& frame : entry.frames)
            for (int s = 0; s < 2; ++s) {
                frame.bStored[s] = 0;
                // Swapping with an empty vector gives the memory back, where clear() would keep
                // the capacity. The entry keeps its key, so the next store for this mesh refills
                // it.
                std::vector<float>().swap(frame.positions[s]);
            }
        return;
    }
}

const std::vector<float>* Player_Manager::GetSkinnedVertices(int nModel, int nEntry, int nFrame,
                                                             int nSlot) const {
    if (nModel < 0 || nModel >= kPlayerModelCount || nEntry < 0 || nEntry >= kSkinCacheEntries ||
        nFrame < 0 || nFrame >= SkinCacheEntry::kFrames || nSlot < 0 || nSlot > 1)
        return nullptr;
    const SkinCacheEntry::Frame& frame = m_SkinCache[nModel][nEntry].frames[nFrame];
    // The pointer leads into the cache itself, so its contents last only until
    // ClearSkinnedVertices empties that frame.
    return frame.bStored[nSlot] == 1 ? &frame.positions[nSlot] : nullptr;
}
