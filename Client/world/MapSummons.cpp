// Entries of the NPC table with creators of their own: summoned creatures
// (race -4 beside the master, -5 beside a target), horses (race -3) and live
// items (race -2).
#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "net/ClientSession.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <cstring>

namespace {

// One past the last slot, which is what the find functions return for "none". Compare with it
// before using a result as an index.
constexpr int kSummonAbsent = CMapBase::kNpcSlots;
constexpr int kSummonAppearAction = 297;
constexpr int kSummonDeathAction = 298;
constexpr int kSummonLeaveReport = 375;
constexpr int kSummonStandMotion = 0;
constexpr int kSummonEndMotion = 10;
constexpr float kSummonShakeDelayMs = 2200.0f;
constexpr int kSummonShakeMs = 1000;

// At least 1, so the divisions and remainders by the width below cannot divide by zero before a
// map size is known.
int SummonMapWidth() {
    return g_Pc.m_nMapWidth > 0 ? g_Pc.m_nMapWidth : 1;
}

// The map is taken as square, so the row is held against the width. With a width of 100, cell 9999
// is in row 99 and passes, while 10000 is in row 100 and fails.
bool IsSummonCellOnMap(int nCell) {
    const int w = SummonMapWidth();
    return nCell >= 0 && nCell / w < w;
}

// The cell of a player: the own character or an entry of the player table;
// -1 when absent.
int PlayerCellOf(int nUnique) {
    if (nUnique == g_Pc.GetMyUniqueId())
        return g_Pc.m_MyEntry.nCell;
    const int index = g_Pc.FindPcIndex(nUnique);
    if (index < 0 || index >= CPcManager::kMaxPcs)
        return -1;
    return g_Pc.m_PcTable[index].nCell;
}

void StartNpcAction(CCharacter& chr, int nCode, float fTime) {
    CharAction action = {};
    action.Clear();
    action.code = nCode;
    action.time = fTime;
    action.firstPhase = 0;
    chr.SetActionEvent(action);
}

// The motion number has to match as well, so a last frame reached in some other motion does not
// count.
bool HasMotionEnded(const CCharacter& chr, int nMotion) {
    return chr.m_nMotion == nMotion && chr.m_nFrame >= chr.m_nFrameLast;
}

// Clears the slot's cells, then starts its death (the per-frame pass
// removes it when the motion ends) or removes it at once.
void EndNpcSlot(CMapBase& map, int nSlot, bool bPlayDeath) {
    // Comes first because the cell is read from the entry, which the immediate removal below
    // resets.
    g_Map.MarkActorCells(0, nSlot, map.m_NpcInfo[nSlot].cell, 0);
    if (bPlayDeath) {
        // On this path the entry stays in the table and in m_nNpcCount; only the immediate path
        // gives the slot back here.
        StartNpcAction(map.m_NpcTable[nSlot], kSummonDeathAction,
                       static_cast<float>(LoadFrameTime()) + g_Pc.m_MyCharacter.GetMotionTime());
        return;
    }
    map.m_NpcTable[nSlot].Remove();
    map.m_NpcInfo[nSlot] = NpcInfo{};
    --map.m_nNpcCount;
}

} // namespace

// Type 1 appears beside its master and type 2 beside a target. The result is -1 for a negative
// kind, a full table or an anchor that is absent or off the map. It is 1 on success, but also for
// any other type and for a creature that already exists.
int CMapBase::CreateSummon(int nKind, int nTargetKind, int nTargetUnique, int nMasterUnique, int nType) {
    if (nKind < 0)
        return -1;
    if (nType != 1 && nType != 2)
        return 1;
    // One creature of a kind for each master: a second one would outlive
    // the deletions, which take the first match.
    if (FindNpcByKindAndMaster(nKind, nMasterUnique) != kSummonAbsent)
        return 1;
    int anchor = -1;
    if (nType == 1) {
        if (FindFreeNpcSlot() == kSummonAbsent)
            return -1;
        anchor = PlayerCellOf(nMasterUnique);
    } else {
        if (FindFreeNpcSlot() == kSummonAbsent)
            return -1;
        // A target kind of -1 means the target is a player; otherwise it is looked up among the
        // NPCs by kind and unique number.
        anchor = nTargetKind == -1 ? PlayerCellOf(nTargetUnique) : GetNpcCell(nTargetKind, nTargetUnique);
    }
    if (anchor < 0 || !IsSummonCellOnMap(anchor))
        return -1;
    const int slot = FindFreeNpcSlot();
    NpcInfo& info = m_NpcInfo[slot];
    info = NpcInfo{};
    info.idx = nKind;
    info.masterUniq = nMasterUnique;
    info.fromCell = info.cell = nType == 1 ? anchor : anchor + 2;
    const std::string name = plat::Cp949FromUtf8("소환수");
    std::strncpy(info.name, name.c_str(), sizeof(info.name) - 1);
    info.race = nType == 1 ? -4 : -5;

    CCharacter& chr = m_NpcTable[slot];
    chr.m_bPC = 0;
    chr.m_nTableIndex = slot;
    // The count has not been raised yet, so resetting the entry is enough to free the slot again.
    if (!chr.CreateNonPlayer()) {
        info = NpcInfo{};
        return slot;
    }
    StartNpcAction(chr, kSummonAppearAction, 0.0f);
    if (nType == 2)
        g_Camera.StartShake(kSummonShakeDelayMs, kSummonShakeMs);
    // Two cells east of the anchor, held to the anchor's row.
    const int w = SummonMapWidth();
    // With a width of 100, anchor 250 gives column 52 in row 2. Anchor 299 would give column 101
    // and is held at 99 instead of running into the next row.
    const int x = std::min(anchor % w + 2, w - 1);
    chr.PlaceAtCell(x, anchor / w);
    ++m_nNpcCount;
    UpdateNpcVisibilityOne(slot);
    return 1;
}

// Removes the creature at once, with no death motion. Returns 11 when the master has no creature
// of this kind and 1 when it was removed.
int CMapBase::DeleteSummon(int nKind, int nMasterUnique) {
    const int slot = FindNpcByKindAndMaster(nKind, nMasterUnique);
    if (slot == kSummonAbsent)
        return 11;
    m_NpcTable[slot].Remove();
    m_NpcInfo[slot] = NpcInfo{};
    --m_nNpcCount;
    return 1;
}

// Decides whether a summoned creature is done and removes it if so. After true the slot is empty
// and must not be used as this creature any more. nSlot is used as an index without a check.
bool CMapBase::FinishSummon(int nSlot, int nReport) {
    const NpcInfo& info = m_NpcInfo[nSlot];
    CCharacter& chr = m_NpcTable[nSlot];
    bool bDelete = false;
    // Only creatures beside a target end with their motion. Kind 206 plays the stand motion, then
    // the end motion, and goes after that; kind 205 is not ended by a motion; the others go after
    // the stand motion.
    if (info.race == -5) {
        if (info.idx == 206) {
            if (HasMotionEnded(chr, kSummonEndMotion))
                bDelete = true;
            else if (HasMotionEnded(chr, kSummonStandMotion))
                chr.SetMotion(kSummonEndMotion);
        } else if (info.idx != 205 && HasMotionEnded(chr, kSummonStandMotion)) {
            bDelete = true;
        }
    }
    if (!bDelete) {
        // For either race, the leave report ends the creature, and so does a master who is neither
        // the own character nor in the player table.
        if (nReport == kSummonLeaveReport)
            bDelete = true;
        else if (info.masterUniq != g_Pc.GetMyUniqueId() &&
                 g_Pc.FindPcIndex(info.masterUniq) == CPcManager::kMaxPcs)
            bDelete = true;
    }
    if (!bDelete)
        return false;
    // The lookup by kind and master finds this same slot because CreateSummon allows one such
    // pair. Both numbers are passed by value, so resetting the entry that info refers to does not
    // disturb them.
    DeleteSummon(info.idx, info.masterUniq);
    return true;
}

// Returns the horse's slot, or kSummonAbsent when the table is full or the character cannot be
// created. A repeated call for a horse that is present returns its slot and leaves its cell and
// value alone.
int CMapBase::CreateHorse(int nKind, int nUnique, int nCell, int nValue) {
    const int present = FindHorse(nKind, nUnique);
    if (present != kSummonAbsent)
        return present;
    const int slot = FindFreeNpcSlot();
    if (slot == kSummonAbsent)
        return kSummonAbsent;
    NpcInfo& info = m_NpcInfo[slot];
    info = NpcInfo{};
    info.race = -3;
    info.idx = nKind;
    info.uniq = nUnique;
    info.fromCell = info.cell = nCell;
    info.equipItem0 = nValue;
    CCharacter& horse = m_NpcTable[slot];
    horse.m_bPC = 0;
    horse.m_bActive = 1;
    horse.m_nTableIndex = slot;
    if (!horse.CreateNonPlayer()) {
        info = NpcInfo{};
        horse.Remove();
        return kSummonAbsent;
    }
    const int w = SummonMapWidth();
    horse.PlaceAtCell(nCell % w, nCell / w);
    ++m_nNpcCount;
    // The visibility update is used in world mode only; in the other modes the horse is simply
    // marked as in view.
    if (g_App.m_nGameMode == CClientApp::kModeWorld)
        UpdateNpcVisibilityOne(slot);
    else
        horse.m_bInView = 1;
    return slot;
}

// Changes the kind in place. The slot and race -3 stay, so OnHorseDeath and DeleteHorseNpc still
// accept the entry.
int CMapBase::ConvertHorse(int nKind, int nUnique) {
    const int slot = FindHorse(nKind, nUnique);
    if (slot == kSummonAbsent)
        return kSummonAbsent;
    m_NpcInfo[slot].idx = GetFreeNpcToLinkNpc(nKind);
    m_NpcInfo[slot].uniq = nUnique;
    m_NpcTable[slot].m_LinkInfo.byDisplay = 0;
    return slot;
}

// Mode 0 plays the death motion and any other mode removes the horse at once. The race test
// ignores a slot that no longer holds a horse.
void CMapBase::OnHorseDeath(int nSlot, int nMode) {
    if (nSlot < 0 || nSlot >= kNpcSlots || m_NpcInfo[nSlot].race != -3)
        return;
    EndNpcSlot(*this, nSlot, nMode == 0);
    WriteDebugOutput(plat::Cp949FromUtf8("\n말 죽음메세지처리").c_str());
}

void CMapBase::DeleteHorseNpc(int nSlot, int bClearCells) {
    if (nSlot < 0 || nSlot >= kNpcSlots || m_NpcInfo[nSlot].race != -3)
        return;
    // Has to run before the entry is reset, since it needs the cell stored there.
    if (bClearCells == 1)
        g_Map.MarkActorCells(0, nSlot, m_NpcInfo[nSlot].cell, 0);
    m_NpcTable[nSlot].Remove();
    m_NpcInfo[nSlot] = NpcInfo{};
    --m_nNpcCount;
    WriteDebugOutput(plat::Cp949FromUtf8("\n말 팔았음 사라졌음").c_str());
}

// An item already present is returned before the cell is checked, so a repeated call neither moves
// it nor fails on a bad cell.
int CMapBase::CreateLiveItem(int nItemCode, int nUnique, int nCell, int bAppear) {
    const int present = FindNpc(nItemCode, nUnique, -1);
    if (present != kSummonAbsent)
        return present;
    if (!IsSummonCellOnMap(nCell))
        return kSummonAbsent;
    const int slot = FindFreeNpcSlot();
    if (slot == kSummonAbsent)
        return kSummonAbsent;
    NpcInfo& info = m_NpcInfo[slot];
    info = NpcInfo{};
    info.race = -2;
    info.idx = nItemCode;
    info.uniq = nUnique;
    info.fromCell = info.cell = nCell;
    CCharacter& chr = m_NpcTable[slot];
    chr.m_bPC = 0;
    chr.m_LinkInfo.byDisplay = 1;
    chr.m_nTableIndex = slot;
    if (!chr.CreateNonPlayer()) {
        info = NpcInfo{};
        return kSummonAbsent;
    }
    const int w = SummonMapWidth();
    chr.PlaceAtCell(nCell % w, nCell / w);
    ++m_nNpcCount;
    if (bAppear == 1)
        StartNpcAction(chr, kSummonAppearAction, 0.0f);
    UpdateNpcVisibilityOne(slot);
    // Marks the item's cell with 12; EndNpcSlot later clears it by the same call with 0.
    g_Map.MarkActorCells(12, slot, nCell, 0);
    return slot;
}

// Here mode 1 plays the death motion, unlike OnHorseDeath, where it is mode 0.
void CMapBase::LiveItemDeath(int nItemCode, int nUnique, int nMode) {
    const int slot = FindNpc(nItemCode, nUnique, -1);
    if (slot == kSummonAbsent) {
        // An item missing from the table has nothing to end, so the server is asked about it
        // instead.
        g_Session.SendInfoRequest(InfoRequestFields{2, nUnique, nItemCode});
        return;
    }
    EndNpcSlot(*this, slot, nMode == 1);
    WriteDebugOutput(plat::Cp949FromUtf8("\n\n LiveItem 죽었네").c_str());
}
