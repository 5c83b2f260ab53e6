// Part, bone and vertex lookups of the character resource manager.
#include "EngineLibs/OBJ/Character.h"
#include "EngineLibs/OBJ/ChrMath.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"

namespace {

// The item model of a player's part item, -1 when there is none.
int PlayerPartItem(const CCharacter* pChr, int nPart) {
    return nPart >= 0 && nPart < 6 ? pChr->m_nPartItem[nPart] : -1;
}

} // namespace

// Returns -1 when the part leads to no mesh and 0 when the mesh exists but is not loaded, so a
// caller can tell the two apart.
int Player_Manager::GetPartVertexCount(const CCharacter* pChr, int nPart, int nSource) const {
    if (GetModelInfo(pChr) == nullptr)
        return -1;
    int nMesh = -1;
    if (pChr->m_bPC) {
        // For players nSource tells what nPart means: 0 a body part, 1 a held item, and any other
        // value the item model number itself. NPCs ignore nSource.
        int nModel = nPart;
        if (nSource == 0)
            nModel = PlayerPartItem(pChr, nPart);
        else if (nSource == 1)
            nModel = nPart >= 0 && nPart < 2 ? pChr->GetHeldItem(nPart) : -1;
        if (nModel < 0 || nModel >= kNpcItemBase)
            return -1;
        nMesh = m_ItemModels[nModel].m_nMesh;
        if (nMesh < 0 || nMesh >= kNpcMeshBase)
            return -1;
    } else {
        nMesh = GetPartMesh(pChr, nPart);
        if (nMesh < 0)
            return -1;
    }
    const CResMesh& mesh = m_Meshes[nMesh];
    return mesh.m_bLoaded ? mesh.m_Header.nVertexCount : 0;
}

// Always yields a material, because failed lookups fall back to model 0. A player's part here is a
// body part only; numbers of 6 and above do not reach the held items.
ItemMaterial Player_Manager::GetPartMaterial(const CCharacter* pChr, int nPart) const {
    if (GetModelInfo(pChr) == nullptr)
        return m_ItemModels[0].m_Material;
    const int nModel = pChr->m_bPC ? PlayerPartItem(pChr, nPart) : GetPartItemModel(pChr, nPart);
    // An empty part draws with item model 0's material as well.
    if (nModel < 0 || nModel >= kItemModelCount)
        return m_ItemModels[0].m_Material;
    return m_ItemModels[nModel].m_Material;
}

// A part holding item -1 is never shown. Beyond that only part 1 of an NPC can be hidden, when its
// slot record has race -3 and part 2 or 3 holds one of the listed saddles.
bool Player_Manager::IsPartShown(const CCharacter* pChr, int nPart) const {
    if (GetModelInfo(pChr) == nullptr || nPart < 0 || nPart >= 6 || pChr->m_nPartItem[nPart] == -1)
        return false;
    if (pChr->m_bPC || nPart != 1)
        return true;
    const int nSlot = pChr->m_nTableIndex;
    if (nSlot < 0 || nSlot >= CMapBase::kNpcSlots || g_Map.m_NpcInfo[nSlot].race != -3)
        return true;
    // Saddles that cover the horse's back.
    for (int n : {2, 3})
        for (int nCover : {720, 721, 724, 725, 2310, 2434, 2464})
            if (pChr->m_nPartItem[n] == nCover)
                return false;
    return true;
}

plat::Matrix4 Player_Manager::GetBoneBaseMatrix(const CCharacter* pChr, int nMotion, int nBone) const {
    if (GetModelInfo(pChr) == nullptr)
        return chrmath::Zero();
    // Player model 2 uses the bones of motion 3 for motion 60.
    if (pChr->m_bPC && pChr->GetModelIndex() == 2 && nMotion == 60)
        nMotion = 3;
    const int nAni = GetMotionAni(pChr, nMotion);
    // The animation index is checked again because GetMotionAni can return the character's stored
    // m_nAniIdx, which it does not test.
    if (nAni < 0 || nAni >= kAniCount || nBone < 0 ||
        static_cast<size_t>(nBone) >= m_Anis[nAni].m_Bones.size())
        return chrmath::Zero();
    return m_Anis[nAni].m_Bones[static_cast<size_t>(nBone)].matrix;
}

// Checks all three indices before it writes, so vOut is unchanged on failure. GetAniKeyPosition
// relies on these checks for its own access.
bool Player_Manager::GetAniKeyRotation(float vOut[4], int nAni, int nBone, int nKey) const {
    if (nAni < 0 || nAni >= kAniCount || nBone < 0 || nKey < 0)
        return false;
    const std::vector<AniBone>& bones = m_Anis[nAni].m_Bones;
    if (static_cast<size_t>(nBone) >= bones.size() || static_cast<size_t>(nKey) >= bones[nBone].keys.size())
        return false;
    const AniKey& key = bones[static_cast<size_t>(nBone)].keys[static_cast<size_t>(nKey)];
    vOut[0] = key.qx;
    vOut[1] = key.qy;
    vOut[2] = key.qz;
    vOut[3] = key.qw;
    return true;
}

bool Player_Manager::GetAniKeyPosition(float vOut[3], int nAni, int nBone, int nKey) const {
    float q[4];
    // The rotation is thrown away; the call is made for its range checks, which make the direct
    // indexing below valid.
    if (!GetAniKeyRotation(q, nAni, nBone, nKey))
        return false;
    const AniKey& key = m_Anis[nAni].m_Bones[static_cast<size_t>(nBone)].keys[static_cast<size_t>(nKey)];
    vOut[0] = key.px;
    vOut[1] = key.py;
    vOut[2] = key.pz;
    return true;
}

// Blends key nKey with the next one by t, where 0 gives the first key and 1 the second. On failure
// mOut is the zero matrix.
bool Player_Manager::GetInterpolatedBoneMatrix(plat::Matrix4& mOut, int nAni, int nBone, int nKey,
                                               float t) const {
    mOut = chrmath::Zero();
    float q0[4], p0[3];
    if (!GetAniKeyRotation(q0, nAni, nBone, nKey) || !GetAniKeyPosition(p0, nAni, nBone, nKey))
        return false;
    const AniBone& bone = m_Anis[nAni].m_Bones[static_cast<size_t>(nBone)];
    chrmath::Quat q{q0[0], q0[1], q0[2], q0[3]};
    plat::Vec3 p{p0[0], p0[1], p0[2]};
    float q1[4], p1[3];
    // The last key has no successor, so it is used as it stands and t has no effect. The frame
    // count is tested as well as the key list, which keeps keys beyond the animation's frames out
    // of the blend.
    if (nKey + 1 < m_Anis[nAni].m_nFrameCount && GetAniKeyRotation(q1, nAni, nBone, nKey + 1) &&
        GetAniKeyPosition(p1, nAni, nBone, nKey + 1)) {
        q = chrmath::Slerp(q, {q1[0], q1[1], q1[2], q1[3]}, t);
        // Linear blend: from 2 to 6 with t = 0.25 gives 2 + 4 * 0.25 = 3.
        p = {p.x + (p1[0] - p.x) * t, p.y + (p1[1] - p.y) * t, p.z + (p1[2] - p.z) * t};
    }
    mOut = chrmath::Multiply(bone.matrix, chrmath::RotationFromQuat(q));
    // Row 3 holds the translation. It is set after the multiplication, so the key's position
    // replaces whatever the base matrix put there.
    mOut.m[3][0] = p.x;
    mOut.m[3][1] = p.y;
    mOut.m[3][2] = p.z;
    return true;
}

// Reads the mesh's vertex copy, so a mesh whose m_Vertices is empty gives the zero vector, the
// same result as a bad index.
plat::Vec3 Player_Manager::GetItemVertexPosition(int nModel, int nVertex) const {
    if (nModel < 0 || nModel >= kItemModelCount || nVertex < 0)
        return {0.0f, 0.0f, 0.0f};
    int nMesh = m_ItemModels[nModel].m_nMesh;
    // The mesh number in an item model is relative to its own half of the table: NPC models get
    // the base added, character models must stay below it.
    if (nModel >= kNpcItemBase)
        nMesh = nMesh >= 0 && nMesh < kMeshCount - kNpcMeshBase ? kNpcMeshBase + nMesh : -1;
    else if (nMesh >= kNpcMeshBase)
        nMesh = -1;
    if (nMesh < 0 || static_cast<size_t>(nVertex) >= m_Meshes[nMesh].m_Vertices.size())
        return {0.0f, 0.0f, 0.0f};
    const plat::MeshVertex& v = m_Meshes[nMesh].m_Vertices[static_cast<size_t>(nVertex)];
    return {v.x, v.y, v.z};
}

int Player_Manager::GetNpcFootprint(int nSlot) const {
    if (nSlot < 0 || nSlot >= CMapBase::kNpcSlots)
        return -1;
    const NpcInfo& info = g_Map.m_NpcInfo[nSlot];
    // Race -2 uses record 2 whatever its idx says.
    const int nKind = info.race == -2 ? 2 : info.idx;
    return nKind >= 0 && nKind < kNpcModelCount ? m_NpcAttr[nKind].footprint : -1;
}

// Tests the item model's type attribute; a part with no item model gives false.
bool Player_Manager::IsPartType2Or4To6(const CCharacter* pChr, int nPart) const {
    if (GetModelInfo(pChr) == nullptr)
        return false;
    const int nModel = pChr->m_bPC ? PlayerPartItem(pChr, nPart) : GetPartItemModel(pChr, nPart);
    if (nModel < 0 || nModel >= kItemModelCount)
        return false;
    const uint8_t* attr = m_ItemModels[nModel].m_Attr;
    // A number attribute of 255 rules the model out before its type is looked at.
    if (attr[CItemModel::kAttrNumber] == 255)
        return false;
    const uint8_t type = attr[CItemModel::kAttrType];
    return type == 2 || type == 4 || type == 5 || type == 6;
}

// Returns the first slot of equipment group 0 whose item agrees in type and subtype; the other
// attributes are not compared, so a different item of the same sort also matches.
int Player_Manager::FindEquipSlotForItemModel(int nModel) const {
    if (nModel < 0 || nModel >= kItemModelCount)
        return -1;
    const uint8_t* attr = m_ItemModels[nModel].m_Attr;
    const CEquipGroup& worn = g_InterfaceManager.m_Equipment[0];
    for (int i = 0; i < CEquipGroup::kSlotCount; ++i) {
        const uint32_t code = static_cast<uint32_t>(worn.slots[i].m_Item.nItemCode);
        // Type is bits 12 to 15 of the item code and subtype bits 8 to 11: code 0x3412 gives type
        // 3 and subtype 4. Code 0 is an empty slot and must be skipped, or it would match a model
        // with type 0 and subtype 0.
        if (code != 0 && ((code >> 12) & 0xF) == attr[CItemModel::kAttrType] &&
            ((code >> 8) & 0xF) == attr[CItemModel::kAttrSubType])
            return i;
    }
    return -1;
}
