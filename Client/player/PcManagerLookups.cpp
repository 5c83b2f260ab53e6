// Lookups of the player manager: by unique id, by name and by table index.
// Every scan is linear over the 256 entries; an index from outside is checked.
#include "app/ClientApp.h"
#include "net/ClientSession.h"
#include "platform/MathOps.h"
#include "player/PcManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <cmath>
#include <cstring>

namespace {

// Answers questions about players by unique id, name or table index, with a fallback value when
// nobody matches. The own character lives outside the table, in m_MyEntry and m_MyCharacter, so
// most id lookups test IsOwnId first and then ask FindPresent for a slot. One slot number serves
// both m_PcTable and m_PcCharacter, so the two arrays must stay in step. Index lookups use
// kOwnIndex for the own entry. Returned pointers refer to the manager's own storage.
bool InTable(int nIndex) {
    return nIndex >= 0 && nIndex < CPcManager::kMaxPcs;
}

// Byte-exact comparison of a 12-byte zero-padded name with a text.
bool SameName(const char (&szName)[12], const char* pszName) {
    // The bound is 13 so that a longer text shows up: a 13-letter text measures 13 and is refused,
    // though its first 12 bytes could match. A name of exactly 12 bytes has no terminator and
    // still compares correctly.
    return pszName != nullptr && strnlen(pszName, sizeof(szName) + 1) <= sizeof(szName) &&
           std::strncmp(szName, pszName, sizeof(szName)) == 0;
}

} // namespace

int CPcManager::FindPcIndex(int nId) const {
    for (int i = 0; i < kMaxPcs; ++i) {
        if (m_PcTable[i].nUnique == nId)
            return i;
    }
    // One past the last slot means not found, so test the result before indexing. FindPresent
    // turns it into -1.
    return kMaxPcs;
}

int CPcManager::FindPresent(int nId) const {
    // Free slots hold -1 as their id, so without this test a search for -1 would return the first
    // free slot.
    if (nId == -1)
        return -1;
    const int index = FindPcIndex(nId);
    return index < kMaxPcs ? index : -1;
}

const CCharacter* CPcManager::FindCharacter(int nId) const {
    if (IsOwnId(nId))
        return &m_MyCharacter;
    const int index = FindPresent(nId);
    return index >= 0 ? &m_PcCharacter[index] : nullptr;
}

int CPcManager::FindPcIdByName(const char* pszName) const {
    for (const PcTableEntry& e : m_PcTable) {
        if (e.nUnique != -1 && SameName(e.szName, pszName))
            return e.nUnique;
    }
    // A miss is 0 here but -1 in FindIdByName, and the own entry is not consulted, so the two are
    // not interchangeable.
    return 0;
}

int CPcManager::FindIdByName(const char* pszName) const {
    // The own name is tested first and wins over a table entry with the same name.
    if (SameName(m_MyEntry.szName, pszName))
        return m_MyEntry.nUnique;
    for (const PcTableEntry& e : m_PcTable) {
        if (e.nUnique != -1 && SameName(e.szName, pszName))
            return e.nUnique;
    }
    return -1;
}

// Looks in the table alone, without the IsOwnId test of FindCharacter.
CCharacter* CPcManager::GetPcCharacter(int nId) {
    const int index = FindPresent(nId);
    return index >= 0 ? &m_PcCharacter[index] : nullptr;
}

int CPcManager::GetPcCell(int nId) const {
    if (IsOwnId(nId))
        return m_MyEntry.nCell;
    const int index = FindPresent(nId);
    return index >= 0 ? m_PcTable[index].nCell : -1;
}

const PcTableEntry* CPcManager::GetPcName(int nId) const {
    if (IsOwnId(nId))
        return &m_MyEntry;
    const int index = FindPresent(nId);
    return index >= 0 ? &m_PcTable[index] : nullptr;
}

PcTableEntry* CPcManager::GetPcEntry(int nIndex) {
    // Both -1 and kOwnIndex select the own entry here. The two setters below filter out -1 first,
    // because for them it means no player.
    if (nIndex == -1 || nIndex == kOwnIndex)
        return &m_MyEntry;
    return InTable(nIndex) ? &m_PcTable[nIndex] : nullptr;
}

int CPcManager::GetPcGender(int nId) const {
    if (IsOwnId(nId))
        return m_MyEntry.nGender;
    const int index = FindPresent(nId);
    return index >= 0 ? m_PcTable[index].nGender : -1;
}

int CPcManager::GetPcVariantIndex(int nIndex) const {
    if (nIndex == kOwnIndex)
        return m_MyEntry.byVariant;
    return InTable(nIndex) ? m_PcTable[nIndex].byVariant : -1;
}

int CPcManager::GetPcUpgradeLevel(int nIndex, int nPart) const {
    if (nIndex == -1 || nPart < 0 || nPart >= 6)
        return 0;
    switch (g_App.m_nGameMode) {
    case CClientApp::kModeWorld: {
        const PcTableEntry* e = nIndex == kOwnIndex ? &m_MyEntry
                                : InTable(nIndex)   ? &m_PcTable[nIndex]
                                                    : nullptr;
        if (e == nullptr)
            return 0;
        // The cast keeps the low 8 bits of the sum: 250 and 10 give 4.
        return static_cast<uint8_t>(e->byPartLevel[nPart] + e->byCommonLevel);
    }
    case CClientApp::kModeCharacterSelect: {
        // In character selection the index is a character slot of the session, not a slot of
        // m_PcTable.
        if (nIndex < 0 || nIndex >= CClientSession::kMaxCharacters)
            return 0;
        const uint8_t* record = g_Session.m_CharInfo[nIndex];
        constexpr int kPackedItemSize = 12;
        const uint8_t* second = record + kCharRecordSecondList + nPart * kPackedItemSize;
        int32_t secondCode;
        // The code sits 4 bytes into a 12-byte item, so part 2 has it at 2 * 12 + 4 = 28 from the
        // list's start. Copying avoids an unaligned read.
        std::memcpy(&secondCode, second + 4, sizeof(secondCode));
        // With overlay items shown, a part that has an item in the second list reports level 0
        // instead of the level of the equipment beneath.
        if (m_bShowOverlayItems == 1 && secondCode != 0)
            return 0;
        // Byte 9 of a part's packed item is its upgrade level.
        return record[kCharRecordEquipment + nPart * kPackedItemSize + 9];
    }
    default:
        return 0;
    }
}

void CPcManager::SetPcUpgradeLevel(int nIndex, int nPart, uint8_t byLevel) {
    if (nPart < 0 || nPart >= 6)
        return;
    PcTableEntry* e = nIndex == -1 ? nullptr : GetPcEntry(nIndex);
    if (e != nullptr)
        e->byPartLevel[nPart] = byLevel;
}

void CPcManager::SetPcMotionStage(int nIndex, uint8_t byValue) {
    PcTableEntry* e = nIndex == -1 ? nullptr : GetPcEntry(nIndex);
    if (e != nullptr)
        e->byMotionStage = byValue;
}

bool CPcManager::IsRidingHorse(int nIndex) const {
    const PcTableEntry* e = nIndex == kOwnIndex ? &m_MyEntry : InTable(nIndex) ? &m_PcTable[nIndex] : nullptr;
    return e != nullptr && e->byHorseState == 1 && e->nHorseMode == 0;
}

plat::Matrix4 CPcManager::GetPcMatrix(int nId) const {
    if (nId == -1 && g_App.m_nGameMode != CClientApp::kModeWorld &&
        g_App.m_nGameMode != CClientApp::kModeMapLoading) {
        // Select scenes and loading: the camera's target point on the ground.
        plat::Matrix4 m = plat::Matrix4::Identity();
        const float x = g_Camera.m_vTarget.x;
        const float z = g_Camera.m_vTarget.z;
        m.m[3][0] = x;
        // The height comes from the terrain under the target, not from the target's own y.
        m.m[3][1] = g_Map.GetTerrainHeight(plat::WorldCell(x), plat::WorldCell(z));
        m.m[3][2] = z;
        return m;
    }
    const CCharacter* c = FindCharacter(nId);
    // An absent player yields the own matrix, so the result does not tell whether the player was
    // found.
    return c != nullptr ? c->m_matWorld : m_MyCharacter.m_matWorld;
}

bool CPcManager::GetPcHandMatrix(int nWhich, int nId, plat::Matrix4& out) const {
    if (nWhich != 0 && nWhich != 1)
        return false;
    const CCharacter* c = FindCharacter(nId);
    if (c == nullptr || c->m_pPcState == nullptr)
        return false;
    // Written only after all checks pass; on false the caller's matrix is untouched.
    out = nWhich == 0 ? c->GetFirstAttachMatrix() : c->GetSecondAttachMatrix();
    return true;
}

int CPcManager::GetPcCellX(int nId) const {
    const int index = IsOwnId(nId) ? -1 : FindPresent(nId);
    if (index < 0 || m_nMapWidth <= 0)
        return GetMyCellX(0);
    // Cells are numbered row by row. With a width of 100, cell 1234 has x = 34 here and y = 12 in
    // GetPcCellY.
    return m_PcTable[index].nCell % m_nMapWidth;
}

int CPcManager::GetPcCellY(int nId) const {
    if (IsOwnId(nId))
        return GetMyCellY(0);
    const int index = FindPresent(nId);
    if (index < 0 || m_nMapWidth <= 0)
        return 0;
    return m_PcTable[index].nCell / m_nMapWidth;
}

int CPcManager::GetMyCellX(int nForce) const {
    // nForce 1 takes the entry's cell in every game mode; otherwise the camera target decides
    // outside the world. The width test prevents a division by zero.
    if (g_App.m_nGameMode == CClientApp::kModeWorld || nForce == 1)
        return m_nMapWidth > 0 ? m_MyEntry.nCell % m_nMapWidth : 0;
    return plat::WorldCell(g_Camera.m_vTarget.x);
}

int CPcManager::GetMyCellY(int nForce) const {
    if (g_App.m_nGameMode == CClientApp::kModeWorld || nForce == 1)
        return m_nMapWidth > 0 ? m_MyEntry.nCell / m_nMapWidth : 0;
    // One cell is 8 units, and the cast drops the fraction toward zero: z = 804 gives -100.5, then
    // -100, then cell 80.
    return -20 - static_cast<int>(g_Camera.m_vTarget.z * -0.125f);
}

plat::Vec3 CPcManager::GetPcBoxPoint(int nId, int nKind) const {
    const int index = IsOwnId(nId) ? -1 : FindPresent(nId);
    if (!IsOwnId(nId) && index < 0)
        return nKind == 0 ? m_MyCharacter.GetBoundMax() : m_MyCharacter.GetBoundMin();
    const CCharacter& c = index < 0 ? m_MyCharacter : m_PcCharacter[index];
    const plat::Vec3 max = c.GetBoundMax();
    const plat::Vec3 min = c.GetBoundMin();
    switch (nKind) {
    case 0:
        return max;
    case 1:
        return min;
    case 2:
        // Half the box size on each axis, not a position: x from -2 to 4 gives 3.
        return {(max.x - min.x) * 0.5f, (max.y - min.y) * 0.5f, (max.z - min.z) * 0.5f};
    default:
        return min;
    }
}

float CPcManager::GetPcBoxRadius(int nId) const {
    // Presence must be settled first, because GetPcBoxPoint answers for an absent player with a
    // corner of the own character's box rather than half sizes.
    if (FindCharacter(nId) == nullptr)
        return 0.0f;
    const plat::Vec3 h = GetPcBoxPoint(nId, 2);
    // Half the box diagonal: half sizes 3, 4 and 12 give 13.
    return std::sqrt(h.x * h.x + h.y * h.y + h.z * h.z);
}

float CPcManager::GetPcHeight(int nId) const {
    const CCharacter* c = FindCharacter(nId);
    return c != nullptr ? c->GetBoundMax().y : 0.0f;
}

plat::Vec3 CPcManager::GetActorPointAtHeight(int nNpcIndex, int nId, float fFraction) const {
    if (nNpcIndex != -1) {
        const plat::Matrix4 m = g_Map.GetNpcMatrix(nNpcIndex, nId);
        const float height = g_Map.GetNpcBoundsMax(nNpcIndex, nId).y;
        return {m.m[3][0], m.m[3][1] + height * fFraction, m.m[3][2]};
    }
    // A player that is not present answers with the own character.
    const CCharacter* c = FindCharacter(nId);
    // The id is replaced together with the pointer, so that the height below is not looked up
    // under the absent player's id.
    const int id = c != nullptr ? nId : -1;
    if (c == nullptr)
        c = &m_MyCharacter;
    // A linked character is placed by its unite effect while that effect exists, otherwise by its
    // own matrix.
    const plat::Matrix4& m =
        c->IsUniteLinked() && c->m_pUniteEffect != nullptr ? c->m_pUniteEffect->matWorld : c->m_matWorld;
    // Fraction 0 is the matrix origin and 1 the top of the box: origin y 10, height 4 and fraction
    // 0.5 give 12.
    return {m.m[3][0], m.m[3][1] + GetPcHeight(id) * fFraction, m.m[3][2]};
}

bool CPcManager::IsPcVisible(int nId) const {
    if (IsOwnId(nId))
        return true;
    const int index = FindPresent(nId);
    return index >= 0 && m_PcCharacter[index].m_bInView != 0;
}

float CPcManager::GetPcDirection(int nId) const {
    const CCharacter* c = FindCharacter(nId);
    return c != nullptr ? c->m_fHeading : 0.0f;
}

int CPcManager::GetSkillTargetPc() const {
    // The upper bound is inclusive, since the own character can be the target too.
    return m_wSkillTargetPc >= 0 && m_wSkillTargetPc <= kOwnIndex ? m_wSkillTargetPc : -1;
}

const char* CPcManager::GetMapName(int nMap) const {
    // An unknown map gives an empty text, never null.
    return nMap >= 0 && nMap < kMapCount ? m_MapName[nMap] : "";
}
