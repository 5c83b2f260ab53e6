/*
 * Loads the character resources, keeps the list of characters ordered by depth and guards the
 * shared textures. Create fills the resource tables in a fixed order and makes the sort list;
 * until then the list methods return without touching it. Entries name a character by bPC and
 * tbIdx, which GetCharacter resolves, and SortCharacters reorders them at intervals along the
 * camera's view direction. Texture work follows one pattern: try the lock, act, release, and give
 * up at once if the texture is busy.
 */
#include "EngineLibs/OBJ/Player_Manager.h"

#include "EngineLibs/OBJ/Character.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/DebugConsole.h"
#include "app/FrameTime.h"
#include "platform/Clock.h"
#include "platform/GfxDevice.h"
#include "platform/MessageBox.h"
#include "player/PcManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <algorithm>
#include <cstdio>

Player_Manager g_Player_Manager;

namespace {

bool IsTextureIndex(int nIndex) {
    return nIndex >= 0 && nIndex < Player_Manager::kTextureCount;
}

} // namespace

// With the due time set to now, the first sort does not have to wait out an interval.
Player_Manager::Player_Manager() {
    m_dwNextSortTime = LoadFrameTime();
}

Player_Manager::~Player_Manager() {
    m_pSortList.reset();
    for (auto* pInfo : {&m_pPcModelInfo, &m_pNpcModelInfo})
        pInfo->reset();
    // The destructor body runs before the members are destroyed, so m_Meshes, which was passed to
    // the item models' Load, still exists here.
    for (CItemModel& model : m_ItemModels)
        model.Release();
}

// The order matters at least for the meshes: the item models receive m_Meshes when they load, so
// the meshes come first.
void Player_Manager::Create(const char* pszFolder) {
    char szPath[64];
    const uint32_t dwStart = plat::TickCount();
    uint32_t dwStep = dwStart;
    // Returns the ticks since the previous call and starts a new interval. Begun at 1000, calls at
    // 1250 and 1400 give 250 and 150; two calls in a row therefore give about 0 for the second.
    auto elapsed = [&dwStep]() {
        const uint32_t dwNow = plat::TickCount();
        const uint32_t dwTaken = dwNow - dwStep;
        dwStep = dwNow;
        return static_cast<int>(dwTaken);
    };

    for (int i = 0; i < kNpcMeshBase; ++i) {
        std::snprintf(szPath, sizeof(szPath), "chr\\data\\%04d.msh", i);
        m_Meshes[i].Load(szPath, 0);
    }
    g_DebugConsole.Log("\n Msh Loading Time1 (%d)", elapsed());

    SetTextureAttr(pszFolder);
    g_DebugConsole.Log("\nSetTextureAttr (%d)", elapsed());
    g_DebugConsole.Log("\n Texture Loading Time1 (%d), Count(%d)", elapsed(), 0);

    for (int i = 0; i < kNpcAniBase; ++i) {
        std::snprintf(szPath, sizeof(szPath), "chr\\ani\\%04d.ani", i);
        m_Anis[i].Load(szPath);
    }
    g_DebugConsole.Log("\n애니메이션 파일 메모리에 올리기 (%d)", elapsed());

    LoadItemAttr(pszFolder);
    for (int i = 0; i < kNpcItemBase; ++i) {
        std::snprintf(szPath, sizeof(szPath), "chr\\%04d.fnx_itm", i);
        m_ItemModels[i].Load(szPath, 1, m_Meshes);
    }
    g_DebugConsole.Log("\n아이템 파일 메모리에 올리기 (%d)", elapsed());

    LoadChrAttr(pszFolder);
    g_DebugConsole.Log("\n유저 속성 읽기 (%d)", elapsed());

    for (int i = 0; i < kPlayerModelCount; ++i) {
        std::snprintf(szPath, sizeof(szPath), "chr\\ANI_%d.dat", i);
        LoadChrAni(szPath, i);
    }
    g_DebugConsole.Log("\n유저 애니메이션 읽기 (%d)", elapsed());

    LoadNpcAttr(pszFolder, "Npc\\NPC_ATTR.dat", 0);
    LoadNpcSpeech(pszFolder);
    g_DebugConsole.Log("\nNPC 속성, 대사읽기(%d)", elapsed());

    LoadBalance(pszFolder);
    g_DebugConsole.Log("\n화살에 그려지는 라인 생성 (%d)", elapsed());

    m_pSortList = std::make_unique<ChrSortEntry[]>(kSortEntryCount);
    g_DebugConsole.Log("\n소팅테이블생성 (%d)", elapsed());

    m_pPcModelInfo = std::make_unique<ChrModelInfo[]>(kPlayerModelCount);
    m_pNpcModelInfo = std::make_unique<ChrModelInfo[]>(kNpcModelCount);
    for (int i = 0; i < kPlayerModelCount; ++i) {
        std::snprintf(szPath, sizeof(szPath), "chr\\%04d.fnx_chr", i);
        m_pPcModelInfo[i].Load(szPath, 1);
    }
    for (int i = 0; i < kNpcModelCount; ++i) {
        std::snprintf(szPath, sizeof(szPath), "Npc\\%04d.fnx_chr", i);
        m_pNpcModelInfo[i].Load(szPath, 0);
    }
    g_DebugConsole.Log("\n 캐릭터파일정보(fnx_chr)읽기 (%d)", elapsed());
    g_DebugConsole.Log("\n삭제하지않는 NPC 데이타 생성 (%d)", elapsed());

    if (g_App.m_Settings.sShadow == 2)
        CreateShadowTargets();
    g_DebugConsole.Log("\n 그림자버퍼생성 (%d)", elapsed());
    g_DebugConsole.Log("\n Total Create time (%d)", static_cast<int>(plat::TickCount() - dwStart));
}

// With nClearAll 0 two kinds of entry survive: the own character (bPC 1, index 256) and the NPC
// whose index is in its m_LinkInfo. Both times are set to now, so the next SortCharacters call
// sorts at once, and -1 switches the distance test off.
void Player_Manager::ResetChrSortList(int nClearAll) {
    const uint32_t dwNow = LoadFrameTime();
    m_dwNextSortTime = dwNow;
    m_dwSortResetTime = dwNow;
    m_nSortCheck = -1;
    if (!m_pSortList)
        return;
    for (int i = 0; i < kSortEntryCount; ++i) {
        ChrSortEntry& entry = m_pSortList[i];
        if (nClearAll == 0 && ((entry.bPC == 1 && entry.tbIdx == 256) ||
                               (entry.bPC == 0 && entry.tbIdx == g_Pc.m_MyCharacter.m_LinkInfo.lkIdx)))
            continue;
        entry = ChrSortEntry{};
    }
}

// For bPC 1, index 256 is the own character and lower ones address the table of other players; bPC
// 0 addresses the NPC table. Anything else, such as the 255 of a free entry, gives null, so
// callers must check.
CCharacter* Player_Manager::GetCharacter(uint8_t bPC, int nIndex) const {
    if (bPC == 1) {
        if (nIndex == 256)
            return &g_Pc.m_MyCharacter;
        if (nIndex >= 0 && nIndex < CPcManager::kMaxPcs)
            return &g_Pc.m_PcCharacter[nIndex];
    }
    if (bPC == 0 && nIndex >= 0 && nIndex < CMapBase::kNpcSlots)
        return &g_Map.m_NpcTable[nIndex];
    return nullptr;
}

namespace {

// Projects the position in the world matrix onto the horizontal direction: x 10 and z 5 along (0,
// 1) give 5. Height plays no part. A NaN differs from itself, which is how it is caught.
float Depth(const CCharacter& chr, float dx, float dz) {
    const float fDepth = chr.m_matWorld.m[3][0] * dx + chr.m_matWorld.m[3][2] * dz;
    return fDepth == fDepth ? fDepth : 0.0f; // no NaN into the sort
}

} // namespace

// A negative result puts a first. Free entries go to the end, characters missing or out of view to
// the front, and the rest run from far to near: with depths 10 for a and 30 for b the result is 1,
// so b comes first.
int Player_Manager::CompareChrDepth(const ChrSortEntry& a, const ChrSortEntry& b, float dx, float dz) const {
    if (a.bPC == 255)
        return 1;
    if (b.bPC == 255)
        return -1;
    const CCharacter* pA = GetCharacter(a.bPC, a.tbIdx);
    if (pA == nullptr || !pA->m_bInView)
        return -1;
    const CCharacter* pB = GetCharacter(b.bPC, b.tbIdx);
    if (pB == nullptr || !pB->m_bInView)
        return 1;
    return Depth(*pB, dx, dz) > Depth(*pA, dx, dz) ? 1 : -1;
}

void Player_Manager::SortCharacters() {
    const uint32_t dwNow = LoadFrameTime();
    if (!m_pSortList || static_cast<int32_t>(dwNow - m_dwNextSortTime) < 0)
        return;
    // The signed difference above stays correct when the clock wraps past this sum.
    m_dwNextSortTime = dwNow + 2000;
    // Depth along the horizontal view direction, eye to look-at point.
    const float dx = g_Camera.m_vLookDir.x, dz = g_Camera.m_vLookDir.z;
    // The comparison answers "first" for two equal entries, which no sort
    // may be given: an entry goes first only when the comparison puts it
    // first both ways round.
    std::stable_sort(m_pSortList.get(), m_pSortList.get() + kSortEntryCount,
                     [&](const ChrSortEntry& a, const ChrSortEntry& b) {
                         // Two free entries answer 1 both ways and two equal depths -1 both ways;
                         // neither then counts as first, and the stable sort keeps their order.
                         return CompareChrDepth(a, b, dx, dz) < 0 && CompareChrDepth(b, a, dx, dz) > 0;
                     });
    // While the own character walks the view test of the update does it.
    if (g_Pc.m_MyCharacter.m_Action.code != 257) {
        g_Pc.UpdatePcVisibility();
        g_Map.UpdateNpcVisibility();
    }
}

// Takes the first free slot; the place by depth comes with the next sort. The list is not searched
// for the same character, so adding one twice uses two slots. With no free slot the call has no
// effect.
void Player_Manager::AddChrSortEntry(uint8_t bPC, int16_t tbIdx) {
    if (!m_pSortList)
        return;
    for (int i = 0; i < kSortEntryCount; ++i)
        if (m_pSortList[i].bPC == 255) {
            m_pSortList[i] = ChrSortEntry{bPC, tbIdx, 2};
            return;
        }
}

// Clears the first match only and leaves a gap, which a later add can fill.
void Player_Manager::RemoveChrSortEntry(uint8_t bPC, int16_t tbIdx) {
    if (!m_pSortList)
        return;
    for (int i = 0; i < kSortEntryCount; ++i)
        if (m_pSortList[i].bPC == bPC && m_pSortList[i].tbIdx == tbIdx) {
            m_pSortList[i] = ChrSortEntry{};
            return;
        }
}

// Tests the entry that m_nSortCheck points to. With d 10, a character at 12 has its state set to 0
// and gives true, while one at 8 gives false and keeps its state. No list, no valid index or no
// character also gives true.
bool Player_Manager::TestSortEntryDistance(float d) {
    if (m_nSortCheck < 0 || m_nSortCheck >= kSortEntryCount || !m_pSortList)
        return true;
    ChrSortEntry& entry = m_pSortList[m_nSortCheck];
    const CCharacter* pChr = GetCharacter(entry.bPC, entry.tbIdx);
    if (pChr == nullptr)
        return true;
    if (pChr->m_fOwnDist < d)
        return false;
    entry.state = 0;
    return true;
}

// Skips characters that already have a target, so a repeated call fills in just the missing ones.
// Without a device nothing is made.
void Player_Manager::CreateShadowTargets() {
    if (g_pDevice == nullptr)
        return;
    auto make = [](CCharacter& chr) {
        if (!chr.m_Shadow.IsMade())
            chr.m_Shadow.pTarget =
                g_pDevice->CreateRenderTarget(kShadowSize, kShadowSize, plat::GfxFormat::R5G6B5, false);
    };
    for (CCharacter& chr : g_Pc.m_PcCharacter)
        make(chr);
    make(g_Pc.m_MyCharacter);
    for (int i = 0; i < CMapBase::kNpcSlots; ++i)
        make(g_Map.m_NpcTable[i]);
}

void Player_Manager::ShowBalanceMessage() {
    plat::ShowMessageBox("Error code 0X0150519", "chr\\balance.txt", plat::MessageBoxButtons::Ok);
}

// The busy byte is one atomic test-and-set, so no critical section is needed
// around it for the character textures.
bool Player_Manager::TryLockTexture(int nIndex) {
    // The index test must come first, as it protects the array access. A bad index and a busy
    // texture give the same answer, and the call does not wait.
    return IsTextureIndex(nIndex) && m_Textures[nIndex].TryLock();
}

// Writes the byte without asking who holds it, so 0 may be written only after a successful
// TryLockTexture.
void Player_Manager::SetTextureLock(int nIndex, uint8_t value) {
    if (IsTextureIndex(nIndex))
        m_Textures[nIndex].SetLock(value);
}

// If the texture is busy the load is skipped without notice; a later request has to try again.
void Player_Manager::LoadTexture(int nKind, int nIndex) {
    if (!TryLockTexture(nIndex))
        return;
    m_Textures[nIndex].LoadByKind(nKind, nIndex);
    SetTextureLock(nIndex, 0);
}

// Limited to indexes below kNpcTextureBase; textures from there on are left alone.
void Player_Manager::PurgeTexture(int nIndex) {
    if (nIndex < 0 || nIndex >= kNpcTextureBase || !TryLockTexture(nIndex))
        return;
    m_Textures[nIndex].Purge();
    SetTextureLock(nIndex, 0);
}

// False can mean a bad index, a busy texture or a failed Bind; the caller cannot tell which.
bool Player_Manager::BindTexture(int nKind, int nIndex) {
    if (!TryLockTexture(nIndex))
        return false;
    const bool bBound = m_Textures[nIndex].Bind(nKind, nIndex);
    SetTextureLock(nIndex, 0);
    return bBound;
}

// Each path returns true, so the result does not prove that the texture is loaded: LoadTexture may
// have found it busy.
bool Player_Manager::RequestTexture(int nKind, int nIndex) {
    if (g_App.m_nGameMode != CClientApp::kModeWorld) {
        // Outside the world mode, index 5 of kind 0 becomes kNpcTextureBase + 5. Just the low byte
        // of the kind counts, so 0x100 is treated as 0 too.
        if ((nKind & 0xFF) == 0 && nIndex >= 0 && nIndex < kNpcTextureBase)
            nIndex += kNpcTextureBase;
        if (IsTextureIndex(nIndex) && m_Textures[nIndex].IsLoaded())
            return true;
    }
    LoadTexture(nKind, nIndex);
    return true;
}

// The time is read once, so all textures get the same last use; the locks are not taken.
void Player_Manager::TouchAllTextures() {
    const uint32_t dwNow = LoadFrameTime();
    for (CResTexture& texture : m_Textures)
        texture.SetLastUse(dwNow);
}
