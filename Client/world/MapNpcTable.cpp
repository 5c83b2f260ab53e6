// The map's NPC table: lookups, accessors, the per-frame passes, the clears
// and the dump.
#include "EngineLibs/OBJ/HorseList.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ErrorLog.h"
#include "effect/BillboardManager.h"
#include "effect/ParticleManager.h"
#include "platform/DiskPath.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "ui/windows/ChatManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

namespace {

// One past the last real slot, returned by the searches for "not found". m_NpcTable has a spare
// character at this index, so a search result can index that array unchecked; the methods here
// test for this value before they use it on m_NpcInfo.
constexpr int kNpcAbsent = CMapBase::kNpcSlots;
// These codes are compared with CharAction::code and, for death and leaving, with what
// UpdateMotionFrame reports at RemoveFinishedNpcs.
constexpr int kDeathAction = 298;
constexpr int kLeaveAction = 375;
constexpr int kAttackAction = 294;

// kNpcAbsent fails this test too, so an unchecked search result counts as no slot.
bool IsNpcSlotNumber(int nSlot) {
    return nSlot >= 0 && nSlot < CMapBase::kNpcSlots;
}

// Both fields must be -1; a record with only one of them at -1 still counts as taken.
bool IsFreeNpcRecord(const NpcInfo& info) {
    return info.idx == -1 && info.uniq == -1;
}

// The attribute row of an NPC kind, null outside the table.
const NpcAttr* NpcAttrOf(int nKind) {
    // Kinds come from records that may be free (-1), so both ends are tested before the table is
    // indexed.
    if (nKind < 0 || nKind >= Player_Manager::kNpcModelCount)
        return nullptr;
    return &g_Player_Manager.m_NpcAttr[nKind];
}

// The own character's linked NPC slot (its horse), -1 when none.
int OwnLinkedNpcSlot() {
    // The link index is range-checked here, so callers can compare the result with a loop index:
    // -1 equals no slot and the horse exemption simply drops out.
    const int slot = g_Pc.m_MyCharacter.m_LinkInfo.lkIdx;
    return IsNpcSlotNumber(slot) ? slot : -1;
}

// The world matrix keeps its translation in row 3, so the position is read from there and follows
// the last matrix that was set.
plat::Vec3 NpcTranslation(const CCharacter& chr) {
    return {chr.m_matWorld.m[3][0], chr.m_matWorld.m[3][1], chr.m_matWorld.m[3][2]};
}

// The tag of the name in the colour kind of the NPC's kind is no longer used.
void ClearNpcNameTagMark(const char* pszName, int nKind) {
    g_ChatManager.m_NpcNameTags.SetMark(pszName, NpcTagColourKind(nKind), 0);
}

// The name-tag key of a slot: the record's name for horses, else the kind's
// name in the attribute table.
void ClearNpcSlotNameTag(int nSlot) {
    const NpcInfo& info = g_Map.m_NpcInfo[nSlot];
    // Race -2 leaves before both name sources, so no mark is cleared for it here.
    if (info.race == -2)
        return;
    // A linked NPC's tag is keyed by the record's own name. The branch must match the way the tag
    // was keyed, and the record must still be filled, which is why RemoveNpc calls this before it
    // resets the record.
    if (GetLinkNpcIdx(nSlot) > 0) {
        ClearNpcNameTagMark(info.name, info.idx);
    } else if (const NpcAttr* attr = NpcAttrOf(info.idx)) {
        ClearNpcNameTagMark(attr->szName, info.idx);
    }
}

// Effects bound to an NPC name it by unique id and kind; a life of 100
// ends them.
constexpr float kNpcEffectsEnd = 100.0f;
constexpr int kNpcHorseMarker = 84;

} // namespace

// Lookups.

int CMapBase::FindNpc(int nKind, int nUnique, int nLinkIndex) const {
    // The first match in slot order wins. Kind and unique id must both agree; a link index other
    // than -1 must also equal the character's lkIdx, which tells apart records that share kind and
    // id.
    for (int i = 0; i < kNpcSlots; ++i) {
        const NpcInfo& info = m_NpcInfo[i];
        if (info.idx != nKind || info.uniq != nUnique)
            continue;
        if (nLinkIndex == -1 || m_NpcTable[i].m_LinkInfo.lkIdx == nLinkIndex)
            return i;
    }
    return kNpcAbsent;
}

// Searches by the master's unique id instead of the NPC's own, and gives the lowest slot when one
// master has several of the kind.
int CMapBase::FindNpcByKindAndMaster(int nKind, int nMasterUnique) const {
    for (int i = 0; i < kNpcSlots; ++i)
        if (m_NpcInfo[i].idx == nKind && m_NpcInfo[i].masterUniq == nMasterUnique)
            return i;
    return kNpcAbsent;
}

int CMapBase::FindNpcByKind(int nKind) const {
    for (int i = 0; i < kNpcSlots; ++i)
        if (m_NpcInfo[i].idx == nKind)
            return i;
    return kNpcAbsent;
}

// Gives the lowest free slot, or kNpcAbsent when the table is full; it reserves nothing, so a
// second call before the record is filled returns the same slot.
int CMapBase::FindFreeNpcSlot() const {
    for (int i = 0; i < kNpcSlots; ++i)
        if (IsFreeNpcRecord(m_NpcInfo[i]))
            return i;
    return kNpcAbsent;
}

// Only records of race -3 qualify. Kind -1 matches whatever kind the horse has, leaving the unique
// id to decide.
int CMapBase::FindHorse(int nKind, int nUnique) const {
    for (int i = 0; i < kNpcSlots; ++i) {
        const NpcInfo& info = m_NpcInfo[i];
        if (info.race == -3 && info.uniq == nUnique && (nKind == -1 || info.idx == nKind))
            return i;
    }
    return kNpcAbsent;
}

// Several records may share a cell; the one in the lowest slot decides the kind.
int CMapBase::GetNpcKindAtCell(int nCell) const {
    for (const NpcInfo& info : m_NpcInfo)
        if (info.cell == nCell)
            return info.idx;
    return -1;
}

// Turns the internal kNpcAbsent into -1, so the caller sees a negative cell and never the spare
// index.
int CMapBase::GetNpcCell(int nKind, int nUnique) const {
    const int slot = FindNpc(nKind, nUnique);
    return slot == kNpcAbsent ? -1 : m_NpcInfo[slot].cell;
}

// Outside callers get -1 for a missing NPC, unlike FindNpc, whose 256 would pass a plain test for
// a negative number.
int CMapBase::GetNpcSlot(int nKind, int nUnique) const {
    const int slot = FindNpc(nKind, nUnique);
    return slot == kNpcAbsent ? -1 : slot;
}

bool CMapBase::NpcExists(int nKind, int nUnique) const {
    return FindNpc(nKind, nUnique) != kNpcAbsent;
}

// Accessors: slot 256 is the spare character, which stays empty.

plat::Matrix4 CMapBase::GetNpcMatrix(int nKind, int nUnique) {
    const int slot = FindNpc(nKind, nUnique);
    return slot == kNpcAbsent ? plat::Matrix4::Identity() : m_NpcTable[slot].m_matWorld;
}

// A missing NPC yields the identity matrix and so the position (0, 0, 0), which looks the same as
// an NPC standing at the origin. Ask NpcExists first where that matters.
plat::Vec3 CMapBase::GetNpcWorldPosition(int nKind, int nUnique) {
    const plat::Matrix4 m = GetNpcMatrix(nKind, nUnique);
    return {m.m[3][0], m.m[3][1], m.m[3][2]};
}

plat::Vec3 CMapBase::GetNpcBoundsMax(int nKind, int nUnique) {
    // No absence test is needed to stay inside the array: a failed search gives 256, and the spare
    // character is measured instead.
    return g_Player_Manager.GetBoundMax(&m_NpcTable[FindNpc(nKind, nUnique)]);
}

float CMapBase::GetNpcBoundsRadius(int nKind, int nUnique) {
    const CCharacter* chr = &m_NpcTable[FindNpc(nKind, nUnique)];
    const plat::Vec3 lo = g_Player_Manager.GetBoundMin(chr);
    const plat::Vec3 hi = g_Player_Manager.GetBoundMax(chr);
    const float dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
    // Half the diagonal of the bounding box, the radius of the sphere around it. A box from (0, 0,
    // 0) to (2, 3, 6) has a diagonal of 7 and gives 3.5.
    return std::sqrt(dx * dx + dy * dy + dz * dz) * 0.5f;
}

float CMapBase::GetNpcFacing(int nKind, int nUnique) {
    const int slot = FindNpc(nKind, nUnique);
    return slot == kNpcAbsent ? -1.0f : m_NpcTable[slot].m_fHeading;
}

// The cast cuts toward zero, so a heading of 89.9 gives 89.
int CMapBase::GetNpcFacingInt(int nKind, int nUnique) {
    const int slot = FindNpc(nKind, nUnique);
    return slot == kNpcAbsent ? -1 : static_cast<int>(m_NpcTable[slot].m_fHeading);
}

// Reports what the last visibility pass stored and tests nothing against the camera itself.
bool CMapBase::IsNpcInView(int nKind, int nUnique) {
    const int slot = FindNpc(nKind, nUnique);
    return slot != kNpcAbsent && m_NpcTable[slot].m_bInView != 0;
}

// The int result leaves room for -1 beside the byte values that SetNpcEffectFlag stores.
int CMapBase::GetNpcEffectFlag(int nSlot) const {
    return IsNpcSlotNumber(nSlot) ? m_NpcInfo[nSlot].effectFlag : -1;
}

// A slot outside the table is ignored without notice. The value 1 matters later: RemoveNpc then
// ends the marker effect as well.
void CMapBase::SetNpcEffectFlag(int nSlot, uint8_t byFlag) {
    if (IsNpcSlotNumber(nSlot))
        m_NpcInfo[nSlot].effectFlag = byFlag;
}

bool CMapBase::IsNpcMount(int nSlot) const {
    // Race -2 is turned away before the attribute lookup, so its idx is never used as a row of the
    // NPC attribute table.
    if (!IsNpcSlotNumber(nSlot) || m_NpcInfo[nSlot].race == -2)
        return false;
    const NpcAttr* attr = NpcAttrOf(m_NpcInfo[nSlot].idx);
    return attr != nullptr && attr->monster == 2;
}

// Looks only at the action code; whether the slot is active is not asked here, so callers that
// need an occupied slot must test that themselves.
bool CMapBase::IsNpcAlive(int nSlot) const {
    return IsNpcSlotNumber(nSlot) && m_NpcTable[nSlot].m_Action.code != kDeathAction;
}

bool CMapBase::CanTargetNpc(int nSlot) const {
    if (!IsNpcAlive(nSlot))
        return false;
    const NpcInfo& info = m_NpcInfo[nSlot];
    // Race -2 skips the attribute test, while other races need a table row whose monster value is
    // 1. IsNpcMount reads the same field for the value 2.
    if (info.race != -2) {
        const NpcAttr* attr = NpcAttrOf(info.idx);
        if (attr == nullptr || attr->monster != 1)
            return false;
    }
    const CharAction& own = g_Pc.m_MyCharacter.m_Action;
    return !(own.code == kAttackAction && own.kind == nSlot && own.uniq == info.uniq);
}

// Fills an attack action from the table. A uniq of -1 on return means there is nothing to attack,
// so callers must test it before they use the rest.
void CMapBase::GetNpcTarget(int nKind, int nUnique, CharAction& action) {
    action.Clear();
    action.code = kAttackAction;
    action.kind = nKind;
    action.uniq = nUnique;
    const int slot = FindNpc(nKind, nUnique);
    // Width 1 stands in while no map width is set, which keeps the division and remainder below
    // from dividing by zero.
    const int w = g_Pc.m_nMapWidth > 0 ? g_Pc.m_nMapWidth : 1;
    // Kind and attack code stay set for a missing NPC; only target and uniq become -1, and the
    // cell and step keep what Clear gave them.
    if (slot == kNpcAbsent) {
        action.target = -1;
        action.uniq = -1;
        return;
    }
    const NpcInfo& info = m_NpcInfo[slot];
    const CCharacter& chr = m_NpcTable[slot];
    action.target = info.race;
    // Cells are numbered row by row: with a width of 100, cell 1234 is x 34, z 12.
    action.cellX = info.cell % w;
    action.cellZ = info.cell / w;
    const plat::Vec3 pos = NpcTranslation(chr);
    action.step[0] = pos.x;
    action.step[1] = pos.y;
    action.step[2] = pos.z;
    const NpcAttr* attr = NpcAttrOf(info.idx);
    const bool targetable = info.race == -2 || (attr != nullptr && attr->monster == 1);
    // The cell and position are already filled by now, so an NPC that can't be attacked still
    // tells where it stands.
    if (chr.m_bActive == 0 || !targetable)
        action.uniq = -1;
}

// Follows a target chosen earlier, found again by the kind and uniq in the action. Only the cell
// and position are renewed; when the NPC is gone or dead, the action is left untouched and the
// result is false.
bool CMapBase::RefreshNpcTarget(CharAction& action) {
    const int slot = FindNpc(action.kind, action.uniq);
    if (slot == kNpcAbsent || !IsNpcAlive(slot))
        return false;
    const int w = g_Pc.m_nMapWidth > 0 ? g_Pc.m_nMapWidth : 1;
    action.cellX = m_NpcInfo[slot].cell % w;
    action.cellZ = m_NpcInfo[slot].cell / w;
    const plat::Vec3 pos = NpcTranslation(m_NpcTable[slot]);
    action.step[0] = pos.x;
    action.step[1] = pos.y;
    action.step[2] = pos.z;
    return true;
}

void CMapBase::OnNpcDamageTextDone(int nKind, int nUnique) {
    const int slot = FindNpc(nKind, nUnique);
    if (slot != kNpcAbsent)
        m_NpcTable[slot].OnDamageTextDone();
}

// Visibility.

void CMapBase::UpdateNpcVisibilityOne(int nSlot) {
    if (!IsNpcSlotNumber(nSlot))
        return;
    CCharacter& chr = m_NpcTable[nSlot];
    if (chr.m_bActive == 0)
        return;
    const plat::Vec3 pos = NpcTranslation(chr);
    const plat::Vec3 a = g_Player_Manager.GetBoundMin(&chr);
    const plat::Vec3 b = g_Player_Manager.GetBoundMax(&chr);
    // The bounds are moved by the position only, without turning them. Sorting each axis keeps the
    // half sizes from going negative: bounds 3 and -1 at position 10 give 9 to 13, so centre 11
    // and half 2.
    const plat::Vec3 lo = {std::min(a.x, b.x) + pos.x, std::min(a.y, b.y) + pos.y,
                           std::min(a.z, b.z) + pos.z};
    const plat::Vec3 hi = {std::max(a.x, b.x) + pos.x, std::max(a.y, b.y) + pos.y,
                           std::max(a.z, b.z) + pos.z};
    const plat::Vec3 centre = {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
    const plat::Vec3 half = {(hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f};
    // The name tag goes as soon as the NPC leaves the view. The early return also leaves both
    // distances at their last values, so they are current only while m_bInView is 1.
    if (!g_Camera.IsBoxInFrustum(centre.x, centre.y, centre.z, half.x, half.y, half.z)) {
        ClearNpcSlotNameTag(nSlot);
        chr.m_bInView = 0;
        return;
    }
    chr.m_bInView = 1;
    const plat::Vec3 own = NpcTranslation(g_Pc.m_MyCharacter);
    const plat::Vec3 eyeOffset = g_Camera.m_vEyeOffset;
    // The eye is the own character's position plus the camera offset, so this distance is measured
    // from the eye in three dimensions.
    const float ex = own.x + eyeOffset.x - pos.x, ey = own.y + eyeOffset.y - pos.y,
                ez = own.z + eyeOffset.z - pos.z;
    chr.m_fCamDist = std::sqrt(ex * ex + ey * ey + ez * ez);
    // Height is left out of the distance to the own character: 3 along x and 4 along z give 5,
    // whatever the slope.
    const float dx = own.x - pos.x, dz = own.z - pos.z;
    chr.m_fOwnDist = std::sqrt(dx * dx + dz * dz);
}

void CMapBase::UpdateNpcVisibility() {
    const int linked = OwnLinkedNpcSlot();
    const CCharacter& own = g_Pc.m_MyCharacter;
    for (int i = 0; i < kNpcSlots; ++i) {
        if (m_NpcTable[i].m_bActive == 0)
            continue;
        if (i == linked) {
            // The own horse is hidden while it stands on another map, far
            // from its rider or while the rider is linked otherwise.
            const NpcInfo& horse = m_NpcInfo[i];
            const int w = g_Pc.m_nMapWidth > 0 ? g_Pc.m_nMapWidth : 1;
            const int ownCell = g_Pc.m_MyEntry.nCell;
            const bool bElsewhere = own.m_LinkInfo.link == 0 && horse.fromCell != g_Map.m_nLoadedMap;
            // Columns and rows are compared apart. With a width of 100, a horse at cell 540 (x 40)
            // and a rider at 508 (x 8) are 32 columns apart, which hides it; a rider at 509 makes
            // it 31, which still shows.
            const bool bFar =
                std::abs(horse.cell % w - ownCell % w) > 31 || std::abs(horse.cell / w - ownCell / w) > 31;
            // The slot skips the frustum test altogether, so its tag and view flag have to be
            // cleared here.
            if (bElsewhere || bFar || own.m_LinkInfo.link > 1) {
                ClearNpcSlotNameTag(i);
                m_NpcTable[i].m_bInView = 0;
                continue;
            }
        }
        UpdateNpcVisibilityOne(i);
    }
}

// The per-frame passes.

void CMapBase::RemoveFinishedNpcs() {
    for (int i = 0; i < kNpcSlots; ++i) {
        if (m_NpcTable[i].m_bActive == 0)
            continue;
        // Advances the motion by one step and must run once per active slot; the report names an
        // action that has just ended, if it is one of those tested below.
        const int report = m_NpcTable[i].UpdateMotionFrame();
        const NpcInfo& info = m_NpcInfo[i];
        if (info.race == -4 || info.race == -5) {
            // True from FinishSummon ends the whole pass, so later slots are not advanced in this
            // call. The race test comes first, which keeps summons away from the plain removal
            // below.
            if (FinishSummon(i, report))
                return;
            continue;
        }
        // The kind and id are passed by value, so RemoveNpc may reset the very record that info
        // refers to.
        if (report == kDeathAction || report == kLeaveAction)
            RemoveNpc(info.idx, info.uniq);
    }
}

// Draws by the view flags, so the visibility pass has to come before it. A character whose
// skeleton can't be posed is removed from the table instead of being drawn.
void CMapBase::RenderNpcs() {
    for (int i = 0; i < kNpcSlots; ++i) {
        CCharacter& chr = m_NpcTable[i];
        if (chr.m_bActive == 0 || chr.m_bInView == 0)
            continue;
        if (chr.AnimateSkeleton())
            chr.Render(1, i);
        else
            RemoveNpc(m_NpcInfo[i].idx, m_NpcInfo[i].uniq);
    }
}

void CMapBase::RenderNpcShadows() {
    // The span stops at kNpcSlots, which leaves out the spare character at the end of the array.
    for (CCharacter& chr : std::span(m_NpcTable, kNpcSlots))
        if (chr.m_bActive != 0 && chr.m_bInView != 0)
            chr.RenderShadow();
}

void CMapBase::RenderNpcShadowMaps() {
    for (CCharacter& chr : std::span(m_NpcTable, kNpcSlots))
        if (chr.m_bActive != 0 && chr.m_bInView != 0)
            chr.RenderShadowMap();
}

void CMapBase::UpdateLiveNpcs() {
    // The select scene's horses: posed and drawn (their motion frame was
    // advanced by RemoveFinishedNpcs).
    RenderNpcs();
}

// Removal and the clears.

void CMapBase::RemoveNpc(int nKind, int nUnique) {
    // The lookup takes the first match. An unknown pair returns before the count is touched, so a
    // repeated removal doesn't lower it twice.
    const int slot = FindNpc(nKind, nUnique);
    if (slot == kNpcAbsent)
        return;
    NpcInfo& info = m_NpcInfo[slot];
    CCharacter& chr = m_NpcTable[slot];
    // Effects, balloon and tag are found by unique id, kind and name, so they must end while the
    // record still holds them.
    g_ParticleManager.RemoveParticleSysOfTarget(nUnique, nKind, kNpcEffectsEnd);
    g_BillboardManager.RemoveBillboardsOfTarget(nUnique, nKind, kNpcEffectsEnd);
    g_ChatManager.RemoveNpcBalloon(nKind, nUnique);
    ClearNpcSlotNameTag(slot);
    if (info.effectFlag == 1)
        g_ParticleManager.RemoveParticleSys(kNpcHorseMarker, nUnique, nKind, -1, kNpcEffectsEnd);
    // The cell comes from the record, so this must precede the reset. A character in the death
    // action skips the marking.
    if (chr.m_Action.code != kDeathAction)
        g_Map.MarkActorCells(0, slot, info.cell, 0);
    chr.Remove();
    info = NpcInfo{};
    // The one decrement that pairs with this removal; DeleteAllNpcs bypasses this method and keeps
    // the count itself.
    --m_nNpcCount;
}

// Resets the records only. Characters and the count stay as they are, so active characters have to
// be removed first, as DeleteAllNpcs does; the own horse keeps its record.
void CMapBase::ClearNpcTable() {
    const int linked = OwnLinkedNpcSlot();
    for (int i = 0; i < kNpcSlots; ++i) {
        if (i == linked)
            WriteDebugOutput(plat::Cp949FromUtf8("\n내말은 안되!").c_str());
        else
            m_NpcInfo[i] = NpcInfo{};
    }
}

void CMapBase::DeleteAllNpcs() {
    const int linked = OwnLinkedNpcSlot();
    for (int i = 0; i < kNpcSlots; ++i) {
        if (m_NpcTable[i].m_bActive == 0)
            continue;
        if (i == linked) {
            WriteDebugOutput(plat::Cp949FromUtf8("\n내말은 안되!").c_str());
            continue;
        }
        // The horse was skipped above, so it stays in the count along with its character and
        // record.
        --m_nNpcCount;
        m_NpcTable[i].Remove();
        WriteDebugOutput(plat::Cp949FromUtf8("\nNPC 삭제").c_str());
    }
    m_nSelectedNpc = -1;
    // Comes after the loop so that the records of inactive slots are reset too, not only those
    // just removed.
    ClearNpcTable();
}

// Makes no exception for the linked slot, so the own horse goes with the rest.
void CMapBase::DeleteAllNpcsAndHorse() {
    for (int i = 0; i < kNpcSlots; ++i) {
        if (m_NpcTable[i].m_bActive == 0)
            continue;
        m_NpcTable[i].Remove();
        m_NpcInfo[i] = NpcInfo{};
        WriteDebugOutput(plat::Cp949FromUtf8("\nNPC 삭제").c_str());
    }
    m_nSelectedNpc = -1;
}

// Creators.

int CMapBase::SpawnLocalNpc(int nKind, int nUnique, int nCell, uint8_t byLook, const uint8_t* pBlock,
                            int nLinkIndex) {
    // The arrival record: +8 kind, +12 the further word, +16 cell, +20 unique
    // id, +24..+47 the block (name, look and state bytes, item codes).
    uint8_t msg[52] = {};
    // The type fills the first two bytes. The buffer starts zeroed, so the bytes that are not
    // written below stay 0.
    const uint16_t type = 276;
    std::memcpy(msg, &type, sizeof(type));
    const int32_t further = byLook;
    std::memcpy(msg + 8, &nKind, 4);
    std::memcpy(msg + 12, &further, 4);
    std::memcpy(msg + 16, &nCell, 4);
    std::memcpy(msg + 20, &nUnique, 4);
    // Without a block, bytes 24 to 47 stay zero; with one, the caller must supply 24 readable
    // bytes.
    if (pBlock != nullptr)
        std::memcpy(msg + 24, pBlock, 24);
    // The record takes the same handler as an arrival message, so slot choice and setup stay in
    // one place.
    return OnSM_276(msg, nLinkIndex);
}

// The dump.

void CMapBase::WriteNpcLog() {
    const std::string path = plat::ResolveDiskPath("NPCLOG.txt");
    // Written whole in memory, then put in place whole.
    char* text = nullptr;
    size_t size = 0;
    std::FILE* f = ::open_memstream(&text, &size);
    if (f == nullptr)
        return;
    // The width counts bytes, and a Hangul syllable takes two in CP949: the four-byte heading gets
    // ten spaces in front.
    std::fprintf(f, "%14s %6s %11s %11s %11s\n", plat::Cp949FromUtf8("이름").c_str(), "race", "idx", "uniq",
                 "masterUniq");
    for (const NpcInfo& info : m_NpcInfo) {
        // The name may fill its array with no terminator, so its length is bounded by the array
        // size before it is copied.
        const std::string name(info.name, strnlen(info.name, sizeof(info.name)));
        std::fprintf(f, "%14s %6d %11d %11d %11d\n", name.c_str(), info.race, info.idx, info.uniq,
                     info.masterUniq);
    }
    for (int line = 0; line < 2; ++line)
        std::fprintf(f, "%s\n", std::string(75, '-').c_str());
    std::fprintf(f, "\n%6s %6s %6s %6s %6s %11s %11s\n", "bPC", "tbIdx", "link", "lkIdx", "unite",
                 "uniteUniq", "uniteReq");
    // Rows follow slot order in both tables, so the nth row here belongs to the nth record above.
    for (int i = 0; i < kNpcSlots; ++i) {
        const CCharacter& chr = m_NpcTable[i];
        const CharLinkInfo& link = chr.m_LinkInfo;
        std::fprintf(f, "%6d %6d %6d %6d %6d %11d %11d\n", chr.m_bPC, chr.m_nTableIndex, link.link,
                     link.lkIdx, link.unite, link.uniteUniq, link.uniteReq);
    }
    // The stream's text and size are final only after fclose, so the file is replaced after it,
    // and only if it succeeded; a failed close leaves the old log in place.
    if (std::fclose(f) == 0)
        plat::ReplaceFileOnDisk(path, std::span(reinterpret_cast<const uint8_t*>(text), size));
    // The buffer of open_memstream belongs to the caller and is freed whether or not the file was
    // replaced.
    std::free(text);
}
