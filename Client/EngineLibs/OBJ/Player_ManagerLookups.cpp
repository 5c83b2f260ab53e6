// Item model searches and motion lookups of the character resource manager.
#include "EngineLibs/OBJ/Character.h"
#include "EngineLibs/OBJ/HorseList.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/GameRules.h"
#include "platform/DiskPath.h"
#include "player/PcManager.h"
#include "world/Map.h"

#include <algorithm>
#include <cstring>

namespace {

// Compares the five code attributes but leaves out the kind, which each caller tests with its own
// rule. The variant and flag attributes are not compared either, so two models that differ only
// there count as the same code.
bool SameCode(const CItemModel& a, const CItemModel& b) {
    for (int n : {CItemModel::kAttrGroup, CItemModel::kAttrClass, CItemModel::kAttrType,
                  CItemModel::kAttrSubType, CItemModel::kAttrNumber})
        if (a.m_Attr[n] != b.m_Attr[n])
            return false;
    return true;
}

} // namespace

// Splits an item code into its six attributes and looks for the first character item model that
// carries all of them. The variant is left out of the mask, so it has no say in the match. Returns
// -1 when no model fits.
int Player_Manager::FindItemModel(uint32_t dwCode, const CCharacter* pChr) const {
    int nKind = GetItemKind(dwCode);
    // A character whose model index is 1 or 4 takes the kind 2 model of a kind 1 item. Without a
    // character the kind from the code is used unchanged.
    if (pChr != nullptr && nKind == 1 && (pChr->GetModelIndex() == 1 || pChr->GetModelIndex() == 4))
        nKind = 2;
    uint8_t key[kKeyBytes] = {};
    uint8_t mask[kKeyBytes] = {};
    const int values[6] = {nKind,
                           GetItemGroup(dwCode),
                           GetItemClass(dwCode),
                           GetItemType(dwCode),
                           GetItemSubType(dwCode),
                           GetItemNumber(dwCode)};
    // Pairs with values by position: values[i] goes to the attribute byte kAttrs[i], so both lists
    // must keep the same order.
    static constexpr int kAttrs[6] = {CItemModel::kAttrKind,    CItemModel::kAttrGroup,
                                      CItemModel::kAttrClass,   CItemModel::kAttrType,
                                      CItemModel::kAttrSubType, CItemModel::kAttrNumber};
    for (int i = 0; i < 6; ++i) {
        key[kAttrs[i]] = static_cast<uint8_t>(values[i]);
        mask[kAttrs[i]] = 0xFF;
    }
    return FindMaskedKey(key, mask);
}

// Both arrays must hold kKeyBytes bytes. A mask byte of 0xFF compares that attribute and 0 ignores
// it. The scan covers only the models below kNpcItemBase and returns the lowest matching index, so
// table order decides between duplicates.
int Player_Manager::FindMaskedKey(const uint8_t* pKey, const uint8_t* pMask) const {
    // The key must fill the 64-bit word exactly, and m_Attr must be at least that long, or the
    // copies below would read past an array.
    static_assert(kKeyBytes == sizeof(uint64_t) && kKeyBytes <= CItemModel::kAttrCount);
    // The leading attributes compared as one word a model.
    uint64_t key;
    uint64_t mask;
    // memcpy avoids any alignment demand on the byte arrays. Key, mask and attributes are all
    // copied the same way, so the byte order of the machine does not affect the result.
    std::memcpy(&key, pKey, sizeof(key));
    std::memcpy(&mask, pMask, sizeof(mask));
    for (int m = 0; m < kNpcItemBase; ++m) {
        uint64_t attr;
        std::memcpy(&attr, m_ItemModels[m].m_Attr, sizeof(attr));
        // Only the model's side is masked, so a key byte under a zero mask must itself be 0. With
        // attribute 7 under mask 0 the left side gives 0, and a key byte of 7 there could never
        // match.
        if ((attr & mask) == key)
            return m;
    }
    return -1;
}

// Looks up by four attributes only; kind, group and class stay unmasked, so the first model with
// any values there is returned.
int Player_Manager::FindItemModelByKeys(uint8_t type, uint8_t subType, uint8_t number,
                                        uint8_t variant) const {
    uint8_t key[kKeyBytes] = {};
    uint8_t mask[kKeyBytes] = {};
    key[CItemModel::kAttrType] = type;
    key[CItemModel::kAttrSubType] = subType;
    key[CItemModel::kAttrNumber] = number;
    key[CItemModel::kAttrVariant] = variant;
    for (int a :
         {CItemModel::kAttrType, CItemModel::kAttrSubType, CItemModel::kAttrNumber, CItemModel::kAttrVariant})
        mask[a] = 0xFF;
    return FindMaskedKey(key, mask);
}

// Finds the same item made for another kind. The kind attribute is one higher than nKind: nKind 1
// accepts models whose attribute is 2. The given model may lie anywhere in the table, but the
// search stays below kNpcItemBase.
int Player_Manager::FindItemModelForKind(int nModel, int nKind) const {
    if (nModel < 0 || nModel >= kItemModelCount)
        return -1;
    const CItemModel& base = m_ItemModels[nModel];
    for (int m = 0; m < kNpcItemBase; ++m)
        if (m != nModel && m_ItemModels[m].m_Attr[CItemModel::kAttrKind] == nKind + 1 &&
            SameCode(m_ItemModels[m], base))
            return m;
    return -1;
}

// Finds another model with the same code and the same kind, which can then differ only in
// attributes such as the variant. The index itself is skipped, since it would always match.
int Player_Manager::FindTwinItemModel(int nModel) const {
    if (nModel < 0 || nModel >= kItemModelCount)
        return -1;
    const CItemModel& base = m_ItemModels[nModel];
    for (int m = 0; m < kNpcItemBase; ++m)
        if (m != nModel &&
            m_ItemModels[m].m_Attr[CItemModel::kAttrKind] == base.m_Attr[CItemModel::kAttrKind] &&
            SameCode(m_ItemModels[m], base))
            return m;
    return -1;
}

bool Player_Manager::IsItemModelFlagged(int nModel) const {
    return nModel >= 0 && nModel < kItemModelCount && m_ItemModels[nModel].m_Attr[CItemModel::kAttrFlag] == 1;
}

// Only ever raises the flag: a flag already set is kept and a model that does not qualify leaves
// it alone, so a caller can run several items through the same flag.
void Player_Manager::MarkHorseItem(int nModel, uint8_t& bFlag) const {
    if (bFlag != 0 || nModel < 0 || nModel >= kItemModelCount)
        return;
    const uint8_t type = m_ItemModels[nModel].m_Attr[CItemModel::kAttrType];
    if (type >= 12 && type <= 15)
        bFlag = 1;
}

// Both info tables must exist before either is used, so a half-prepared manager gives nullptr. The
// pointer leads into the manager's own table and must not be freed by the caller.
const ChrModelInfo* Player_Manager::GetPlayerModelInfo(int nModel) const {
    if (!m_pPcModelInfo || !m_pNpcModelInfo || nModel < 0 || nModel >= kPlayerModelCount)
        return nullptr;
    return &m_pPcModelInfo[nModel];
}

const ChrModelInfo* Player_Manager::GetNpcModelInfo(int nNpcModel) const {
    if (!m_pPcModelInfo || !m_pNpcModelInfo || nNpcModel < 0 || nNpcModel >= kNpcModelCount)
        return nullptr;
    return &m_pNpcModelInfo[nNpcModel];
}

// The info lookup serves only as the check of the model index and of the tables; the value comes
// from m_Motions, which holds the player rows by model and motion.
int Player_Manager::GetPlayerMotionAni(int nModel, int nMotion) const {
    if (GetPlayerModelInfo(nModel) == nullptr || nMotion < 0 || nMotion >= kMotionCount)
        return -1;
    return m_Motions[nModel][nMotion].nAni;
}

int Player_Manager::GetPlayerMotionFrames(int nModel, int nMotion) const {
    if (GetPlayerModelInfo(nModel) == nullptr || nMotion < 0 || nMotion >= kMotionCount)
        return -1;
    return m_Motions[nModel][nMotion].nFrame;
}

// An NPC animation number from a ".fnx_chr" file is offset into the shared
// animation table only when it names an NPC animation.
int Player_Manager::GetNpcMotionAni(int nNpcModel, int nMotion) const {
    const ChrModelInfo* pInfo = GetNpcModelInfo(nNpcModel);
    // Each NPC model has its own number of motions, so the bound is the size of its list and not
    // kMotionCount.
    if (pInfo == nullptr || nMotion < 0 || static_cast<size_t>(nMotion) >= pInfo->m_Motions.size())
        return -1;
    const int32_t nAni = pInfo->m_Motions[static_cast<size_t>(nMotion)].nAni;
    // The NPC part of the animation table has 1800 entries, so 1799 is the last number accepted
    // and 1800 gives -1.
    if (nAni < 0 || nAni >= kAniCount - kNpcAniBase)
        return -1;
    return kNpcAniBase + nAni;
}

// Fills vOut only when it returns true. An offset of all zeros means the model has none, and the
// caller gets false.
bool Player_Manager::GetNpcShadowLightOffset(int nNpcModel, float vOut[3]) const {
    const ChrModelInfo* pInfo = GetNpcModelInfo(nNpcModel);
    if (pInfo == nullptr)
        return false;
    const float* v = pInfo->m_vLightOffset;
    if (v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f)
        return false;
    // Exactly this offset is replaced by the one GetShadowLightOffset gives to players. The exact
    // float comparison works because the values are stored numbers, not results of arithmetic.
    if (v[0] == -20.0f && v[1] == 20.0f && v[2] == -20.0f) {
        vOut[0] = -15.0f;
        vOut[1] = 70.0f;
        vOut[2] = -25.0f;
        return true;
    }
    for (int i = 0; i < 3; ++i)
        vOut[i] = v[i];
    return true;
}

namespace {

plat::Vec3 ToVec3(const float v[3]) {
    return {v[0], v[1], v[2]};
}

// The horse code of an NPC character (0: not a horse).
int GetHorseCode(const CCharacter* pChr) {
    if (pChr->m_bPC || pChr->m_nTableIndex < 0 || pChr->m_nTableIndex >= CMapBase::kNpcSlots)
        return 0;
    return std::max(GetLinkNpcIdx(pChr->m_nTableIndex), 0);
}

// The display state byte of a character: a player's table entry, an NPC's
// slot record; 0 when the character has none.
int GetDisplayState(const CCharacter* pChr) {
    const int n = pChr->m_nTableIndex;
    if (pChr->m_bPC) {
        // The own player's record is m_MyEntry and not a row of m_PcTable, so this index has to be
        // handled before the table range check.
        if (n == CPcManager::kOwnIndex)
            return g_Pc.m_MyEntry.byState;
        return n >= 0 && n < CPcManager::kMaxPcs ? g_Pc.m_PcTable[n].byState : 0;
    }
    return n >= 0 && n < CMapBase::kNpcSlots ? g_Map.m_NpcInfo[n].state : 0;
}

// Textures of whole characters in display states 5 and 11; -1 otherwise.
int DisplayStateTexture(const CCharacter* pChr) {
    switch (GetDisplayState(pChr)) {
    case 5:
        return 1058;
    case 11:
        return 1191;
    default:
        return -1;
    }
}

// The part test comes before the horse lookup, so GetHorseCode runs only for parts 2 and 3 of an
// NPC.
bool IsHorsePart(const CCharacter* pChr, int nPart) {
    return !pChr->m_bPC && (nPart == 2 || nPart == 3) && GetHorseCode(pChr) > 0;
}

} // namespace

// The common gate of the character lookups below: a null character, missing tables or a bad model
// index all give nullptr. Once it has returned a pointer, callers may use pChr without a null
// check of their own.
const ChrModelInfo* Player_Manager::GetModelInfo(const CCharacter* pChr) const {
    if (pChr == nullptr)
        return nullptr;
    return pChr->m_bPC ? GetPlayerModelInfo(pChr->GetModelIndex()) : GetNpcModelInfo(pChr->GetModelIndex());
}

// A character without model info gets a zero scale, not a scale of one. The two bound lookups fall
// back to zeros in the same way.
plat::Vec3 Player_Manager::GetModelScale(const CCharacter* pChr) const {
    const ChrModelInfo* pInfo = GetModelInfo(pChr);
    return pInfo ? ToVec3(pInfo->m_vScale) : plat::Vec3{0.0f, 0.0f, 0.0f};
}

plat::Vec3 Player_Manager::GetBoundMin(const CCharacter* pChr) const {
    const ChrModelInfo* pInfo = GetModelInfo(pChr);
    return pInfo ? ToVec3(pInfo->m_vBoundMin) : plat::Vec3{0.0f, 0.0f, 0.0f};
}

plat::Vec3 Player_Manager::GetBoundMax(const CCharacter* pChr) const {
    const ChrModelInfo* pInfo = GetModelInfo(pChr);
    return pInfo ? ToVec3(pInfo->m_vBoundMax) : plat::Vec3{0.0f, 0.0f, 0.0f};
}

// With bHorse set, some horses count parts beyond those of their model: a model with 2 parts gives
// 4 for horse codes 6 and 182, and 5 for code 295. Players never get the extra parts.
int Player_Manager::GetPartCount(const CCharacter* pChr, int bHorse) const {
    const ChrModelInfo* pInfo = GetModelInfo(pChr);
    if (pInfo == nullptr)
        return -1;
    int nCount = pInfo->m_nPartCount;
    if (bHorse && !pChr->m_bPC) {
        const int nHorse = GetHorseCode(pChr);
        if (nHorse == 6 || nHorse == 182)
            nCount += 2;
        else if (nHorse == 295)
            nCount += 3;
    }
    return nCount;
}

// Reads the part the model starts with, while GetPartItem reads what the character has in that
// place now.
int Player_Manager::GetDefaultPart(const CCharacter* pChr, int nPart) const {
    const ChrModelInfo* pInfo = GetModelInfo(pChr);
    if (pInfo == nullptr || nPart < 0 || static_cast<size_t>(nPart) >= pInfo->m_DefaultParts.size())
        return -1;
    return pInfo->m_DefaultParts[static_cast<size_t>(nPart)];
}

// Returns the stored number as it is. For an NPC it is not yet offset into the item model table;
// GetPartItemModel does that.
int Player_Manager::GetPartItem(const CCharacter* pChr, int nPart) const {
    if (GetModelInfo(pChr) == nullptr || nPart < 0 || nPart >= 6)
        return -1;
    return pChr->m_nPartItem[nPart];
}

// Player rows come from the shared m_Motions table and NPC rows from the list in the model's info.
// The pointer leads into those tables, so it holds only as long as they do not change.
const MotionRow* Player_Manager::GetMotionRow(const CCharacter* pChr, int nMotion) const {
    const ChrModelInfo* pInfo = GetModelInfo(pChr);
    if (pInfo == nullptr || nMotion < 0)
        return nullptr;
    if (pChr->m_bPC)
        return nMotion < kMotionCount ? &m_Motions[pChr->GetModelIndex()][nMotion] : nullptr;
    return static_cast<size_t>(nMotion) < pInfo->m_Motions.size()
               ? &pInfo->m_Motions[static_cast<size_t>(nMotion)]
               : nullptr;
}

// Returns an index into the shared animation table: a player's number is used as stored, an NPC's
// is moved up by kNpcAniBase.
int Player_Manager::GetMotionAni(const CCharacter* pChr, int nMotion) const {
    const MotionRow* pRow = GetMotionRow(pChr, nMotion);
    if (pRow == nullptr)
        return -1;
    if (pChr->m_bPC)
        return pRow->nAni;
    // A number beyond the NPC animations counts as no animation.
    if (pRow->nAni < 0 || pRow->nAni >= kAniCount - kNpcAniBase)
        return pChr->m_nAniIdx;
    return kNpcAniBase + pRow->nAni;
}

int Player_Manager::GetMotionSound(const CCharacter* pChr, int nMotion) const {
    const MotionRow* pRow = GetMotionRow(pChr, nMotion);
    return pRow ? pRow->nSound : -1;
}

int Player_Manager::GetMotionFrames(const CCharacter* pChr, int nMotion) const {
    const MotionRow* pRow = GetMotionRow(pChr, nMotion);
    return pRow ? pRow->nFrame : -1;
}

// Takes the frame count from the animation record itself, whereas GetMotionFrames returns the
// count written in the motion row.
int Player_Manager::GetMotionAniFrames(const CCharacter* pChr, int nMotion) const {
    const MotionRow* pRow = GetMotionRow(pChr, nMotion);
    if (pRow == nullptr)
        return -1;
    // A negative NPC number must stay negative: adding the base to -1 would give kNpcAniBase - 1,
    // a valid index of a character animation.
    const int nAni = pChr->m_bPC ? pRow->nAni : pRow->nAni >= 0 ? kNpcAniBase + pRow->nAni : -1;
    if (nAni < 0 || nAni >= kAniCount)
        return -1;
    return m_Anis[nAni].m_nFrameCount;
}

// Players share one fixed offset and NPCs take theirs from the model info. vOut is left unchanged
// when the result is false.
bool Player_Manager::GetShadowLightOffset(const CCharacter* pChr, plat::Vec3& vOut) const {
    if (GetModelInfo(pChr) == nullptr)
        return false;
    if (pChr->m_bPC) {
        vOut = {-15.0f, 70.0f, -25.0f};
        return true;
    }
    float v[3];
    if (!GetNpcShadowLightOffset(pChr->GetModelIndex(), v))
        return false;
    vOut = ToVec3(v);
    return true;
}

// Slots 0 to 3 depend on the character, slots 4 to 7 are fixed bones, and any other number is
// returned unchanged. Slot 5 gives bone 37, slot 9 gives 9. The fixed and unchanged cases are
// answered before the character is looked at, so they work without one.
int Player_Manager::GetAttachBone(const CCharacter* pChr, int nSlot) const {
    static constexpr int kFixedBones[4] = {13, 37, 7, 9};
    if (nSlot >= 4 && nSlot <= 7)
        return kFixedBones[nSlot - 4];
    if (nSlot < 0 || nSlot > 3)
        return nSlot;
    const ChrModelInfo* pInfo = GetModelInfo(pChr);
    if (pInfo == nullptr)
        return -1;
    if (!pChr->m_bPC)
        return pInfo->m_nAttachBone[nSlot];
    // The hold bones of a player live in its player state, so a player without one has no attach
    // bone.
    return pChr->m_pPcState != nullptr ? pChr->m_pPcState->holdBone[nSlot] : -1;
}

namespace {

// The type attribute of a character item model, -1 for none.
int ItemType(const CItemModel* pModels, int nModel) {
    if (nModel < 0 || nModel >= Player_Manager::kNpcItemBase)
        return -1;
    return pModels[nModel].m_Attr[CItemModel::kAttrType];
}

} // namespace

// Held item 0 wins if its type is 0; otherwise held item 1 is taken if its type is 1 or 3. An
// empty hand has type -1 and so matches neither test. NPCs always get -1.
int Player_Manager::GetHeldWeaponModel(uint8_t bPC, int nIndex) const {
    if (bPC != 1 || nIndex == -1)
        return -1;
    const CCharacter* pChr = GetCharacter(bPC, nIndex);
    if (pChr == nullptr)
        return -1;
    const int main = pChr->GetHeldItem(0);
    if (ItemType(m_ItemModels, main) == 0)
        return main;
    const int off = pChr->GetHeldItem(1);
    const int nType = ItemType(m_ItemModels, off);
    return nType == 1 || nType == 3 ? off : -1;
}

// Passes on -1 from the model search, so the item table is never indexed with it.
int Player_Manager::GetHeldWeaponValue(int nIndex) const {
    const int nModel = GetHeldWeaponModel(1, nIndex);
    return nModel < 0 ? -1 : m_ItemModels[nModel].m_nValue;
}

bool Player_Manager::HasOwnWeaponReady() const {
    const CCharacter* pOwn = GetCharacter(1, 256);
    // Type 3 in held slot 1 does not count here, although GetHeldWeaponModel accepts it.
    return ItemType(m_ItemModels, pOwn->GetHeldItem(0)) == 0 ||
           ItemType(m_ItemModels, pOwn->GetHeldItem(1)) == 1;
}

// The item model table index of a character's part; an NPC item number is
// offset only when it names an NPC item.
int Player_Manager::GetPartItemModel(const CCharacter* pChr, int nPart) const {
    const ChrModelInfo* pInfo = GetModelInfo(pChr);
    if (pInfo == nullptr || nPart < 0)
        return -1;
    if (pChr->m_bPC) {
        // A player's held items are numbered right after its body parts. With a part count of 5,
        // part 5 is held item 0, part 6 is held item 1 and part 7 gives -1.
        if (nPart < pInfo->m_nPartCount)
            return nPart < 6 ? pChr->m_nPartItem[nPart] : -1;
        const int nHeld = nPart - pInfo->m_nPartCount;
        return nHeld < 2 ? pChr->GetHeldItem(nHeld) : -1;
    }
    if (nPart >= 6)
        return -1;
    const int32_t nItem = pChr->m_nPartItem[nPart];
    // Parts 2 and 3 of a horse hold character item models (its saddle).
    if (IsHorsePart(pChr, nPart))
        return nItem >= 0 && nItem < kNpcItemBase ? nItem : -1;
    // NPC item numbers run from 0 to 499; without this check a larger one would index past the end
    // of the table.
    if (nItem < 0 || nItem >= kItemModelCount - kNpcItemBase)
        return -1;
    return kNpcItemBase + nItem;
}

// Turns a part into an index of the shared mesh table, or -1. It goes through GetPartItemModel, so
// horse saddles and held items are resolved there first.
int Player_Manager::GetPartMesh(const CCharacter* pChr, int nPart) const {
    const int nModel = GetPartItemModel(pChr, nPart);
    if (nModel < 0 || nModel >= kItemModelCount)
        return -1;
    int nMesh = m_ItemModels[nModel].m_nMesh;
    // Only a player's held items pass through the remap. It runs before the range checks, so the
    // number it leaves is the one that gets checked.
    if (pChr->m_bPC && nPart >= GetModelInfo(pChr)->m_nPartCount)
        g_GameRules.RemapPartMesh(pChr->GetModelIndex(), nMesh);
    // Character item models name character meshes, NPC item models NPC ones.
    if (nModel < kNpcItemBase)
        return nMesh >= 0 && nMesh < kNpcMeshBase ? nMesh : -1;
    return nMesh >= 0 && nMesh < kMeshCount - kNpcMeshBase ? kNpcMeshBase + nMesh : -1;
}

// Like GetPartMesh, but a display state can replace the texture of the whole character first.
int Player_Manager::GetPartTexture(const CCharacter* pChr, int nPart) const {
    if (GetModelInfo(pChr) == nullptr)
        return -1;
    // A horse's saddle parts keep their own texture in these states. For other parts the state
    // texture is returned before the item is looked up, so even an empty part gets it.
    if (!IsHorsePart(pChr, nPart)) {
        const int nWhole = DisplayStateTexture(pChr);
        if (nWhole >= 0)
            return nWhole;
    }
    const int nModel = GetPartItemModel(pChr, nPart);
    if (nModel < 0 || nModel >= kItemModelCount)
        return -1;
    const int nTexture = m_ItemModels[nModel].m_nTexture;
    if (nModel < kNpcItemBase)
        return nTexture >= 0 && nTexture < kNpcTextureBase ? nTexture : -1;
    return nTexture >= 0 && nTexture < kTextureCount - kNpcTextureBase ? kNpcTextureBase + nTexture : -1;
}

// Folder and pattern are joined as they stand, with no separator added, so the folder must end
// with one or the pattern begin with one.
int Player_Manager::CountFiles(const char* pszFolder, const char* pszPattern) {
    if (pszFolder == nullptr || pszPattern == nullptr)
        return 0;
    return static_cast<int>(plat::FindDiskFiles(std::string(pszFolder) + pszPattern).size());
}
