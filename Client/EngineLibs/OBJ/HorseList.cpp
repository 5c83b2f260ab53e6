/*
 * Keeps the own character's horse entries and links riders with the horse NPCs they sit on. The
 * message handlers read fields at fixed offsets, find the rider or the horse's NPC slot, then
 * bring the entry, the link and the NPC record into step. For the own character, m_nCurrent picks
 * the entry and m_LinkInfo.lkIdx the NPC slot, and both must be updated together when a horse
 * comes or goes. A state of 255 marks an empty entry; GetHorseState folds states 20 to 254 to
 * their remainder by 20.
 */
#include "EngineLibs/OBJ/HorseList.h"
#include "EngineLibs/OBJ/Player_Manager.h"

#include "app/ClientApp.h"
#include "app/DebugConsole.h"
#include "net/ClientSession.h"
#include "net/DbcsText.h"
#include "player/CharacterRecord.h"
#include "player/PcManager.h"
#include "sound/SoundSystem.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/NpcTalkWindow.h"
#include "world/Map.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kHorseDefaultName = 52;
constexpr int kHorseName182 = 230;
constexpr int kHorseName295 = 262;
constexpr int kHorseLevelText = 44;
constexpr int kHorseLevelSound = 24;
constexpr int kHorseEmpty = 255;
constexpr int kHorseBackText = 45;
constexpr int kHorseCalledText = 46;
constexpr int kHorseStateNotice = 54;
constexpr int kHorseLookNotice = 55;
constexpr int kHorseLeftMessage = 103;
constexpr int kHorseNameRefused = 104;
constexpr int kHorseNamed = 105;
constexpr int kHorseSentAwayMessage = 106;
constexpr int kHorseNameBox = 2;

// Indexed by level minus one. The values stop rising at level 29, and the equal entries up to
// level 40 keep the lookup within the table.
constexpr uint32_t kHorseExp[40] = {
    3599,       8709,       16721,      28642,      45674,      69231,      100961,     233581,
    371807,     567342,     1191272,    1905734,    2935938,    5775057,    11578871,   23746495,
    41993726,   87166923,   196016321,  851274783,  936402261,  1030042487, 1133046736, 1246351410,
    1370986551, 1508085206, 1658893726, 1824783099, 2007261409, 2007261409, 2007261409, 2007261409,
    2007261409, 2007261409, 2007261409, 2007261409, 2007261409, 2007261409, 2007261409, 2007261409,
};

// Message fields can lie at any address, so the four bytes are copied instead of read through an
// int pointer.
int HorseReadInt(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// Copies a text of at most nSize bytes into a horse name: cut to 11 bytes
// on a character boundary and terminated.
void CopyHorseName(char (&name)[12], const char* pszText, int nSize) {
    // The source may lack a terminator, hence the bounded length. A 14-letter plain text is cut to
    // 11 letters plus the terminator.
    const int n = static_cast<int>(strnlen(pszText, static_cast<size_t>(nSize)));
    const int take = DbcsCutLength(pszText, n, static_cast<int>(sizeof(name)) - 1);
    std::memcpy(name, pszText, static_cast<size_t>(take));
    name[take] = '\0';
}

// The first word of a name field (split at blanks) into out; false when
// the field holds no word.
bool FirstHorseWord(const char* pszField, int nSize, char (&out)[12]) {
    // Leading blanks are skipped: "  Red Star" gives "Red". A field of blanks alone gives false
    // and leaves out untouched.
    const int n = static_cast<int>(strnlen(pszField, static_cast<size_t>(nSize)));
    int start = 0;
    while (start < n && pszField[start] == ' ')
        ++start;
    int end = start;
    while (end < n && pszField[end] != ' ')
        ++end;
    if (end == start)
        return false;
    CopyHorseName(out, pszField + start, end - start);
    return true;
}

void EmptyGearSlot(CItemSlot& slot) {
    slot = CItemSlot{};
    slot.m_Item.nPosition = CItemSlot::kNoSlot;
}

// Step 2 of the list's fill: every field of the record but the name.
void FillHorseFromRecord(HorseInfo& h, const HorseRecordFields& r, bool bWholeLook, bool bGear) {
    h.ownerId = r.ownerId;
    h.state = r.state;
    h.level = r.level;
    h.pace = r.pace;
    h.b19 = r.b19;
    h.grade = r.grade;
    h.b22 = r.b22;
    // Grade goes into the upper three bits and colour into the lower five: grade 2 and colour 6
    // give 64 + 6 = 70. With bWholeLook the record's colour byte is taken as the finished look.
    h.look = bWholeLook ? r.colour : static_cast<uint8_t>((r.grade << 5) | r.colour);
    h.b24 = r.b24;
    h.b25 = r.b25;
    h.value28 = r.value28;
    h.value32 = r.value32;
    if (bGear)
        for (int k = 0; k < 4; ++k) {
            // Emptied first, so that nothing but the item itself survives from the slot's former
            // content.
            EmptyGearSlot(h.gear[k]);
            h.gear[k].m_Item = UnpackHorseGear(r.gear[k]);
        }
    h.loaded = 1;
}

HorseRecordFields ReadHorseRecord(const uint8_t* pRecord) {
    HorseRecordFields r;
    std::memcpy(&r, pRecord, sizeof(r));
    return r;
}

int OwnHorseId() {
    return g_Pc.GetMyUniqueId();
}

bool IsOwnHorseOwner(const HorseInfo& h) {
    return h.ownerId == static_cast<uint32_t>(OwnHorseId());
}

// The NPC that the own character rides (slot 0..255, the own lkIdx), null
// without one.
CCharacter* OwnHorseNpc() {
    const int slot = g_Pc.m_MyCharacter.m_LinkInfo.lkIdx;
    return slot >= 0 && slot < CMapBase::kNpcSlots ? &g_Map.m_NpcTable[slot] : nullptr;
}

// Another player's character by unique id while it is in use; null for
// the own id, an absent id or a free character.
CCharacter* PresentRider(int nId) {
    if (nId == -1 || nId == OwnHorseId())
        return nullptr;
    const int index = g_Pc.FindPcIndex(nId);
    if (index < 0 || index >= CPcManager::kMaxPcs || g_Pc.m_PcCharacter[index].m_bActive == 0)
        return nullptr;
    return &g_Pc.m_PcCharacter[index];
}

// Adds to a horse's state without wrapping the byte: an empty entry stays
// empty, the result stays within 0..254.
void ShiftHorseState(HorseInfo& h, int nAmount) {
    if (h.state == kHorseEmpty)
        return;
    // 253 plus 4 stops at 254, since 255 would mark the entry empty; 1 minus 4 stops at 0.
    const int64_t value = int64_t{h.state} + nAmount;
    h.state = static_cast<uint8_t>(value < 0 ? 0 : value > 254 ? 254 : value);
}

// The riding block of a player entry after its horse went: the flag off,
// the first int (all five when nInts is -1) to nInts.
void ClearRidingBlock(PcTableEntry& e, int nInts) {
    e.byHorseState = 0;
    e.nHorseMode = nInts;
    if (nInts == -1)
        e.nHorseKind = e.nHorseParamA = e.nHorseParamB = e.nHorseTamed = -1;
}

// A name of at most 12 bytes (possibly without NUL) into an NPC record.
void SetHorseNpcName(NpcInfo& info, const char* pszName) {
    const size_t n = strnlen(pszName, 12);
    std::memcpy(info.name, pszName, n);
    // A name of 12 bytes puts the terminator at index 12, so the record's name field needs room
    // for at least 13.
    info.name[n] = '\0';
}

// Removes the horse NPC of a slot that a rider let go.
void RemoveLinkedHorse(int nSlot) {
    if (nSlot < 0 || nSlot >= CMapBase::kNpcSlots)
        return;
    const NpcInfo& info = g_Map.m_NpcInfo[nSlot];
    // A free NPC slot has -1 here and leaves nothing to remove.
    if (info.idx != -1 && info.uniq != -1)
        g_Map.RemoveNpc(info.idx, info.uniq);
}

// Sorts jobs into the three ridden horse kinds 6, 182 and 295. An unknown job, -1 included, gets
// 6.
int LinkCodeOfJob(int nJob) {
    switch (nJob) {
    case 4:
    case 5:
    case 6:
    case 11:
    case 12:
    case 44:
    case 45:
        return 182;
    default:
        return (nJob >= 30 && nJob <= 36) || (nJob >= 46 && nJob <= 51) ? 295 : 6;
    }
}

} // namespace

// Reads 12 packed bytes: serial in 0 to 3, item code in 4 to 7, durability in 8, upgrade level in
// 9, two nibbles in 10 and position in 11. A byte 10 of 0x53 gives nNibbleHigh 5 and nNibbleLow 3.
ItemRecord UnpackHorseGear(const uint8_t* pItem) {
    ItemRecord item;
    item.nItemCode = HorseReadInt(pItem + 4);
    item.nSerial = HorseReadInt(pItem);
    item.nPosition = pItem[11];
    item.nDurability = pItem[8];
    item.nNibbleHigh = pItem[10] >> 4;
    item.nUpgradeLevel = pItem[9];
    item.nNibbleLow = pItem[10] & 0x0F;
    return item;
}

// Level 1 gives 3599, the first table entry; levels above 40 give the last one, and level 0 or
// less gives 0.
uint32_t HorseExpNext(int nLevel) {
    if (nLevel <= 0)
        return 0;
    return kHorseExp[(nLevel > 40 ? 40 : nLevel) - 1];
}

// Marks the entry as free in two ways that others rely on: state 255 lets SetCurrentHorse pick it
// for a new horse, and owner 0 lets UpdateEntry fill it.
void HorseInfo::Reset() {
    ownerId = 0;
    state = b24 = b25 = kHorseEmpty;
    level = pace = b19 = b20 = grade = b22 = look = 0;
    reserved[0] = reserved[1] = 0;
    value28 = value32 = value228 = value232 = 0;
    expNext = 0;
    loaded = 0;
    reserved2[0] = reserved2[1] = reserved2[2] = 0;
    CopyHorseName(name, g_InterfaceManager.GetInterfaceText(0, kHorseDefaultName), 32);
    for (CItemSlot& slot : gear)
        EmptyGearSlot(slot);
}

CHorseList::CHorseList() {
    m_nShownPage = -1;
    m_nCurrent = -1;
    m_byCount = 0;
}

// The horse messages.

void CHorseList::OnSM_338(const uint8_t* pMsg) {
    // The message names a character id, a part e, a value v and a type byte whose low five bits
    // choose the horse kind. Parts 0 and 1 are the two worn items, 2 and 4 the look, 3 the state,
    // and 5 to 8 empty one gear slot. Type 8, for example, gives code 182, item types 14 and 15
    // and variant 4; type 13 gives code 295, types 12 and 13 and variant 30.
    const int id = HorseReadInt(pMsg + 8);
    const int e = pMsg[12];
    const int v = HorseReadInt(pMsg + 16);
    const int k = pMsg[20] & 31;
    const bool bKind182 = k >= 6 && k <= 11;
    const bool bKind295 = k == 13 || k == 14;
    const uint8_t variant = bKind182 ? 4 : bKind295 ? 30 : 0;
    const int code = bKind182 ? 182 : bKind295 ? 295 : 6;
    const uint8_t type0 = code == 182 ? 14 : 12;
    const uint8_t type1 = code == 182 ? 15 : 13;
    // Higher parts would index past the four gear slots, since e - 5 is used as an index below.
    if (e > 8)
        return;

    // The horse's NPC slot.
    int slot = -1;
    // Parts 2 to 4 reach the horse through its rider's link; the others look for a horse NPC of
    // that kind and id. A rider who is absent leaves the slot at -1.
    if (e >= 2 && e <= 4) {
        if (id == OwnHorseId()) {
            slot = g_Pc.m_MyCharacter.m_LinkInfo.lkIdx;
        } else if (const CCharacter* rider = PresentRider(id)) {
            slot = rider->m_LinkInfo.lkIdx;
        }
    } else {
        slot = g_Map.FindHorse(code, id);
    }
    if (slot < 0 || slot >= CMapBase::kNpcSlots)
        return;
    const bool bOwnHorse = slot == g_Pc.m_MyCharacter.m_LinkInfo.lkIdx;

    // The part's item model.
    int model = 0;
    if (v != 0) {
        // Parts 5 to 8 can only empty a slot, so a value with them is refused.
        if (e >= 5)
            return;
        if (e <= 1)
            model = g_Player_Manager.FindItemModelByKeys(e == 0 ? type0 : type1, 4,
                                                         static_cast<uint8_t>(v & 0xFF), variant);
        else
            model = v & 0xFF;
        // An item without a model leaves both the horse and the entry unchanged.
        if (model == -1)
            return;
    } else if (e >= 5 && bOwnHorse && Current() != nullptr) {
        // The own gear shown in the emptied slot's place: 5 and 7 the first
        // item (alternative, ordinary), 6 and 8 the second. Another rider's
        // horse shows nothing there: its other gear is not known.
        static constexpr int kShownSlot[4] = {2, 3, 0, 1};
        // Part 5 empties gear[0] further down and shows gear[2] instead; part 8 empties gear[3]
        // and shows gear[1].
        const bool bFirst = e == 5 || e == 7;
        const int item = Current()->gear[kShownSlot[e - 5]].m_Item.nItemCode;
        if (item != 0)
            model = g_Player_Manager.FindItemModelByKeys(bFirst ? type0 : type1, 4,
                                                         static_cast<uint8_t>(item & 0xFF), variant);
    }
    g_Map.m_NpcTable[slot].SetHorsePart(e, model);

    // For another rider's horse only the NPC record is kept up to date, as the list holds no entry
    // for it.
    if (!bOwnHorse) {
        if (e == 0)
            g_Map.m_NpcInfo[slot].equipItem0 = v;
        else if (e == 1)
            g_Map.m_NpcInfo[slot].equipItem1 = v;
        return;
    }
    const int index = FindByOwner(OwnHorseId());
    if (index < 0)
        return;
    HorseInfo& h = m_Horse[index];
    switch (e) {
    case 0:
    case 1: {
        const CItemSlot& held = g_InterfaceManager.m_HeldItem;
        // The held item decides the slot, also when v is 0 and the slot is emptied: part 1 means
        // gear[3] for an alternative item and gear[1] for an ordinary one.
        const bool bAlternative = CItemSlot::GetRequiredDex(held.m_Item.nItemCode) == 1;
        CItemSlot& gear = h.gear[e + (bAlternative ? 2 : 0)];
        if (v != 0) {
            gear.m_Item = held.m_Item;
            gear.m_nState = CItemSlot::kOnHorse;
        } else {
            EmptyGearSlot(gear);
        }
        break;
    }
    case 2:
    case 4:
        h.look = static_cast<uint8_t>(v);
        if (e == 4)
            g_InterfaceManager.PostNotice(g_InterfaceManager.GetInterfaceText(2, kHorseLookNotice), 0);
        break;
    case 3:
        h.state = static_cast<uint8_t>(v);
        g_InterfaceManager.PostNotice(g_InterfaceManager.GetInterfaceText(2, kHorseStateNotice), 0);
        break;
    default:
        // Part 5 clears gear[0] and part 8 gear[3].
        EmptyGearSlot(h.gear[e - 5]);
        break;
    }
}

void CHorseList::OnSM_368(int nId) {
    int linked = -1;
    if (nId == OwnHorseId()) {
        // State 0 becomes 4 and 1 becomes 5. OnSM_370 takes the 4 off again in mode 3.
        if (HorseInfo* h = Current())
            ShiftHorseState(*h, 4);
        CMyCharacter& me = g_Pc.m_MyCharacter;
        // Kept aside because the link is cleared before the NPC is removed at the end.
        linked = me.m_LinkInfo.lkIdx;
        // The merge ends while the horse is still linked, so that its effect goes too.
        me.EndMerge();
        me.m_LinkInfo.link = 0;
        me.m_LinkInfo.lkIdx = -1;
        ClearRidingBlock(g_Pc.m_MyEntry, -1);
        // The shifted state 4 or 5 still lies in the range FindByOwner accepts, so the horse that
        // left can stay the current one.
        m_nCurrent = FindByOwner(OwnHorseId());
        g_InterfaceManager.ShowSystemMessage(kHorseLeftMessage);
    } else {
        CCharacter* rider = PresentRider(nId);
        if (rider == nullptr)
            return;
        linked = rider->m_LinkInfo.lkIdx;
        rider->EndMerge();
        rider->m_LinkInfo.link = 0;
        rider->m_LinkInfo.lkIdx = -1;
        ClearRidingBlock(g_Pc.m_PcTable[rider->m_nTableIndex], -1);
    }
    RemoveLinkedHorse(linked);
}

// Puts a character on a horse: the id is at offset 8, the horse's name at 12 and a mode byte at
// 25. For the own character, modes 2 and 3 first bring an entry back to the ridden state; then an
// NPC is spawned at the rider's cell and both sides are linked.
void CHorseList::OnSM_370(const uint8_t* pMsg) {
    const int id = HorseReadInt(pMsg + 8);
    const char* pszName = reinterpret_cast<const char*>(pMsg + 12);
    const uint8_t mode = pMsg[25];
    const bool bOwn = id == OwnHorseId();
    if (bOwn && (mode == 2 || mode == 3)) {
        char word[12];
        // Entry 0 is used when no entry carries the name.
        m_nCurrent = 0;
        // Entry names were stored as a first word cut to 11 bytes, so the message's name is
        // reduced the same way before comparing.
        if (FirstHorseWord(pszName, 12, word))
            for (int i = 0; i < kEntryCount; ++i)
                if (std::strcmp(m_Horse[i].name, word) == 0) {
                    m_nCurrent = i;
                    break;
                }
        HorseInfo& h = m_Horse[m_nCurrent];
        // Undoes the amount that stands for the absence: 2 less 2 in mode 2, 4 less 4 in mode 3,
        // both giving 0.
        ShiftHorseState(h, mode == 2 ? -2 : -4);
        if (FirstHorseWord(h.name, sizeof(h.name), word)) {
            char text[160];
            std::snprintf(
                text, sizeof(text), "%s %s", word,
                g_InterfaceManager.GetInterfaceText(1, mode == 2 ? kHorseBackText : kHorseCalledText));
            g_InterfaceManager.PostNotice(text, 0);
        }
    }
    CCharacter* rider = bOwn ? &g_Pc.m_MyCharacter : PresentRider(id);
    if (rider == nullptr) {
        g_Pc.RemovePc(id);
        return;
    }
    const int w = g_Pc.m_nMapWidth;
    const int x = g_Pc.GetPcCellX(id);
    const int z = g_Pc.GetPcCellY(id);
    // Width bounds both coordinates, since the cell number is x + z * w: with width 1000, x 12 and
    // z 3 give cell 3012.
    if (w <= 0 || x < 0 || x >= w || z < 0 || z >= w)
        return;
    const int cell = x + z * w;
    const int slot = g_Map.SpawnLocalNpc(GetLinkChrIdxById(id), id, cell, 0, pMsg + 12, -1);
    // No link has been made yet, so a failed spawn leaves the rider unlinked by this message.
    if (slot < 0 || slot >= CMapBase::kNpcSlots)
        return;
    CCharacter& horse = g_Map.m_NpcTable[slot];
    NpcInfo& info = g_Map.m_NpcInfo[slot];
    if (bOwn) {
        // Also writes the own id into the entry, by which FindByOwner finds it later.
        if (m_nCurrent != -1)
            SetCurrentHorse(m_nCurrent, OwnHorseId());
        // The link has to be in place before BeginMerge, mirroring the dismounting handlers, which
        // call EndMerge before clearing it.
        rider->m_LinkInfo.link = 1;
        rider->m_LinkInfo.lkIdx = slot;
        rider->SetMotion(0);
        g_Map.MarkActorCells(0, slot, cell, 0);
        rider->BeginMerge();
        g_Pc.m_MyEntry.byHorseState = 1;
        g_Pc.m_MyEntry.nHorseMode = 0;
        // The link runs both ways: the rider holds the NPC slot, the horse the rider's table
        // index, or kOwnIndex for the own character.
        horse.m_LinkInfo.lkIdx = CCharacter::kOwnIndex;
        // A pace of 80 sets byDisplay to 1, a pace of 79 to 0.
        if ((mode == 2 || mode == 3) && Current() != nullptr)
            horse.m_LinkInfo.byDisplay = Current()->pace >= 80 ? 1 : 0;
    } else {
        rider->m_LinkInfo.link = 1;
        rider->m_LinkInfo.lkIdx = slot;
        rider->SetMotion(0);
        rider->BeginMerge();
        horse.m_LinkInfo.lkIdx = rider->m_nTableIndex;
        info.equipItem0 = HorseReadInt(pMsg + 32);
        info.equipItem1 = HorseReadInt(pMsg + 28);
        info.equipLook = pMsg[24];
        info.equipState = pMsg[25];
        PcTableEntry& entry = g_Pc.m_PcTable[rider->m_nTableIndex];
        entry.byHorseState = 1;
        entry.nHorseMode = 0;
        g_Map.MarkActorCells(12, slot, cell, 0);
    }
    // Done after the record's equip fields and the links have been written, so the setup finds the
    // new values.
    horse.SetupHorseGear();
    horse.SetWorldMatrix(g_Pc.GetPcMatrix(id), 0);
    SetHorseNpcName(info, pszName);
}

void CHorseList::OnSM_428(const uint8_t* pMsg) {
    // PresentRider gives null for the own id, so this message refreshes other players' horses
    // only.
    const CCharacter* rider = PresentRider(HorseReadInt(pMsg + 8));
    if (rider == nullptr)
        return;
    const int slot = rider->m_LinkInfo.lkIdx;
    if (slot < 0 || slot >= CMapBase::kNpcSlots)
        return;
    NpcInfo& info = g_Map.m_NpcInfo[slot];
    info.equipItem0 = HorseReadInt(pMsg + 28);
    info.equipItem1 = HorseReadInt(pMsg + 32);
    info.equipLook = pMsg[24];
    g_Map.m_NpcTable[slot].SetupHorseGear();
    SetHorseNpcName(info, reinterpret_cast<const char*>(pMsg + 12));
}

// Ends the ownership of a horse, where OnSM_368 only ends the ride: the own entry is reset and the
// count goes down. It also works for a horse that is not being ridden, as the link part is then
// skipped.
void CHorseList::OnSM_429(int nId) {
    int linked = -1;
    CCharacter* rider = nId == OwnHorseId() ? &g_Pc.m_MyCharacter : PresentRider(nId);
    if (rider == nullptr)
        return;
    if (rider->m_LinkInfo.lkIdx != -1) {
        linked = rider->m_LinkInfo.lkIdx;
        rider->EndMerge();
        rider->m_LinkInfo.link = 0;
        rider->m_LinkInfo.lkIdx = -1;
        rider->SetMotion(0);
    }
    if (rider == &g_Pc.m_MyCharacter) {
        ClearRidingBlock(g_Pc.m_MyEntry, 0);
        if (HorseInfo* h = Current())
            h->Reset();
        m_nCurrent = -1;
        // The count is a byte and would wrap from 0 to 255.
        if (m_byCount > 0)
            --m_byCount;
        g_NpcTalk.Close();
        g_InterfaceManager.ShowSystemMessage(kHorseSentAwayMessage);
    } else {
        ClearRidingBlock(g_Pc.m_PcTable[rider->m_nTableIndex], 0);
    }
    // With no link, linked is still -1 and the call does nothing.
    RemoveLinkedHorse(linked);
}

// Answers a naming request. State 255 in the record means refusal and empties the name box;
// otherwise the record goes into the current entry, which must have been chosen before, for
// instance by PrepareCurrentEntry.
void CHorseList::OnSM_427(HorseRecord record) {
    const HorseRecordFields r = ReadHorseRecord(record.bytes);
    if (r.state == kHorseEmpty) {
        g_InterfaceManager.ShowSystemMessage(kHorseNameRefused);
        g_InterfaceManager.m_EditBox[kHorseNameBox].ClearText();
        return;
    }
    if (m_byCount < kEntryCount)
        ++m_byCount;
    HorseInfo* h = Current();
    if (h == nullptr)
        return;
    // The look byte arrives complete here, and the gear slots stay as they were.
    FillHorseFromRecord(*h, r, true, false);
    char word[12];
    if (!FirstHorseWord(r.name, sizeof(r.name), word))
        return;
    std::memcpy(h->name, word, sizeof(word));
    // Called after the level has been filled in, since it derives expNext from it. The -1 keeps
    // the owner id just taken from the record.
    SetCurrentHorse(m_nCurrent, -1);
    if (CCharacter* horse = OwnHorseNpc()) {
        horse->SetupHorseGear();
        SetHorseNpcName(g_Map.m_NpcInfo[g_Pc.m_MyCharacter.m_LinkInfo.lkIdx], h->name);
    }
    g_InterfaceManager.ShowSystemMessage(kHorseNamed);
}

void CHorseList::LoadEntry(const uint8_t* pRecord, int nPos) {
    // Position -1 appends behind the entries counted so far.
    const int index = nPos == -1 ? m_byCount : nPos;
    if (index < 0 || index >= kEntryCount)
        return;
    const HorseRecordFields r = ReadHorseRecord(pRecord);
    HorseInfo& h = m_Horse[index];
    FillHorseFromRecord(h, r, false, true);
    // The count grows to cover the index but never shrinks: index 2 with a count of 1 makes it 3.
    if (index + 1 > m_byCount)
        m_byCount = static_cast<uint8_t>(index + 1);
    char word[12];
    if (!FirstHorseWord(r.name, sizeof(r.name), word))
        return;
    std::memcpy(h.name, word, sizeof(word));
    // Each named record becomes the current one, so after loading several the last one is current.
    SetCurrentHorse(index, -1);
}

// Prefers the entry the own character already has, and falls back on the first of entries 0 to 2
// whose owner is 0.
void CHorseList::UpdateEntry(const uint8_t* pRecord) {
    int index = FindByOwner(OwnHorseId());
    for (int i = 0; i < 3 && index < 0; ++i)
        if (m_Horse[i].ownerId == 0)
            index = i;
    if (index < 0)
        return;
    const HorseRecordFields r = ReadHorseRecord(pRecord);
    HorseInfo& h = m_Horse[index];
    FillHorseFromRecord(h, r, false, true);
    char word[12];
    // A record without a name means there is no horse: count, current entry and shown page are
    // cleared along with the entry.
    if (!FirstHorseWord(r.name, sizeof(r.name), word)) {
        m_byCount = 0;
        m_nCurrent = -1;
        m_nShownPage = -1;
        h.Reset();
        return;
    }
    std::memcpy(h.name, word, sizeof(word));
    SetCurrentHorse(index, -1);
}

// Stores the indexes of the matching entries in order and returns how many there are. Only the
// owner id counts here, whatever the state.
int CHorseList::CollectOwnHorses() {
    m_byListed = 0;
    for (int i = 0; i < kEntryCount; ++i)
        if (IsOwnHorseOwner(m_Horse[i]))
            m_nListed[m_byListed++] = i;
    return m_byListed;
}

// Index -1 asks for the first empty entry; when none is empty the current entry stays as it was.
// Owner -1 leaves the entry's owner alone.
void CHorseList::SetCurrentHorse(int nIndex, int nOwnerId) {
    if (nIndex == -1) {
        for (int i = 0; i < kEntryCount && nIndex == -1; ++i)
            if (m_Horse[i].state == kHorseEmpty)
                nIndex = i;
    }
    if (nIndex < 0 || nIndex >= kEntryCount)
        return;
    HorseInfo& h = m_Horse[nIndex];
    h.expNext = HorseExpNext(h.level);
    // A level 0 entry takes a default name if the horse NPC linked to the own character is of kind
    // 182 or 295, replacing a name the caller has just stored. Kind 6 keeps its name.
    if (h.level == 0) {
        if (OwnHorseNpc() != nullptr) {
            const int code = GetFreeNpcToLinkNpc(g_Map.m_NpcInfo[g_Pc.m_MyCharacter.m_LinkInfo.lkIdx].idx);
            if (code == 182)
                CopyHorseName(h.name, g_InterfaceManager.GetInterfaceText(0, kHorseName182), 32);
            else if (code == 295)
                CopyHorseName(h.name, g_InterfaceManager.GetInterfaceText(0, kHorseName295), 32);
        }
    }
    m_nCurrent = nIndex;
    if (nOwnerId != -1)
        h.ownerId = static_cast<uint32_t>(nOwnerId);
}

int CHorseList::FindByOwner(int nOwnerId) const {
    if (nOwnerId == -1)
        return -1;
    for (int i = 0; i < kEntryCount; ++i) {
        // Compares the folded state, so 25 counts as 5 and is accepted, while an empty entry's 255
        // is not folded and is rejected.
        const int state = GetHorseState(i);
        if (m_Horse[i].ownerId == static_cast<uint32_t>(nOwnerId) && state >= 0 && state <= 5)
            return i;
    }
    return -1;
}

int CHorseList::GetCurrentKind() const {
    return m_nCurrent >= 0 && m_nCurrent < kEntryCount ? m_Horse[m_nCurrent].look & 31 : -1;
}

// Gives -2 without a current entry and -1 while riding one whose record has not been loaded.
// Otherwise the first own entry with a state of 2 to 5 wins over the current entry, whose state is
// the answer only when there is none.
int CHorseList::GetRideState() const {
    if (m_nCurrent < 0 || m_nCurrent >= kEntryCount)
        return -2;
    const CharLinkInfo& link = g_Pc.m_MyCharacter.m_LinkInfo;
    if (link.lkIdx != -1 && link.link == 1 && m_Horse[m_nCurrent].loaded == 0)
        return -1;
    for (int i = 0; i < kEntryCount; ++i) {
        const int state = GetHorseState(i);
        if (IsOwnHorseOwner(m_Horse[i]) && state >= 2 && state <= 5)
            return state;
    }
    return GetHorseState(m_nCurrent);
}

// Readies an entry for a new horse. A current entry in state 0 or 1 is kept; one that is away or
// empty (255 is above 2 too) is given up for the first empty entry. The result is -1 when every
// entry is taken.
int CHorseList::PrepareCurrentEntry() {
    if (m_nCurrent != -1 && GetHorseState(m_nCurrent) >= 2)
        m_nCurrent = -1;
    if (m_nCurrent == -1)
        SetCurrentHorse(-1, OwnHorseId());
    return m_nCurrent;
}

// Chooses by GetRideState: states 0 and 1 keep the horse and its link, 2 and 3 switch to the entry
// that is away, and all others reset the current entry and look for another own one.
void CHorseList::ReleaseRiddenHorse() {
    if (Current() == nullptr)
        return;
    const int ride = GetRideState();
    CCharacter* horse = OwnHorseNpc();
    if (ride == 0 || ride == 1) {
        if (horse != nullptr) {
            // OwnHorseNpc gave an NPC, so lkIdx is known to lie within the table.
            g_Map.m_NpcInfo[g_Pc.m_MyCharacter.m_LinkInfo.lkIdx].fromCell = g_Map.m_nLoadedMap;
            horse->m_bInView = 1;
        }
        return;
    }
    if (ride == 2 || ride == 3) {
        // The entry that is away becomes current; the ridden one is emptied
        // unless it is that entry itself.
        int away = -1;
        for (int i = 0; i < kEntryCount && away == -1; ++i) {
            const int state = GetHorseState(i);
            if (IsOwnHorseOwner(m_Horse[i]) && (state == 2 || state == 3))
                away = i;
        }
        // When the current entry is itself the one away, a reset would lose that horse.
        if (away != m_nCurrent)
            Current()->Reset();
        m_nCurrent = away;
    } else {
        Current()->Reset();
        m_nCurrent = FindByOwner(OwnHorseId());
        if (horse != nullptr) {
            horse->m_LinkInfo.byDisplay = 1;
            horse->m_bInView = 1;
        }
    }
    // The horse's side of the link is cut before the rider's; horse was fetched at the top, while
    // lkIdx still named it.
    if (horse != nullptr)
        horse->m_LinkInfo.lkIdx = -1;
    g_Pc.m_MyCharacter.m_LinkInfo.lkIdx = -1;
    g_Pc.m_MyEntry.byHorseState = 0;
}

void CHorseList::OnSM_313(int nId, int nLevel) {
    if (nId == OwnHorseId() && FindByOwner(nId) >= 0 && Current() != nullptr) {
        HorseInfo& h = *Current();
        h.level = static_cast<uint8_t>(nLevel);
        // Recomputes expNext for the new level and keeps the owner.
        SetCurrentHorse(m_nCurrent, -1);
        char word[12];
        if (!FirstHorseWord(h.name, sizeof(h.name), word))
            return;
        char text[192];
        std::snprintf(text, sizeof(text), "%s %d%s", word, nLevel,
                      g_InterfaceManager.GetInterfaceText(1, kHorseLevelText));
        g_InterfaceManager.PostNotice(text, 0);
    }
    // Not tied to the own id: it is reached for other characters' horses too.
    g_SoundSystem.PlaySoundAt(kHorseLevelSound, nullptr);
}

void CHorseList::SetCurrentValue(int nValue) {
    if (FindByOwner(OwnHorseId()) >= 0 && Current() != nullptr)
        Current()->value28 = nValue;
}

void CHorseList::RenameCurrent(const char* pszName) {
    HorseInfo* h = Current();
    if (h == nullptr || pszName == nullptr)
        return;
    // The name is cut before it is copied to the NPC record, so entry and ridden horse show the
    // same text.
    CopyHorseName(h->name, pszName, 12);
    if (OwnHorseNpc() != nullptr) {
        NpcInfo& info = g_Map.m_NpcInfo[g_Pc.m_MyCharacter.m_LinkInfo.lkIdx];
        std::memcpy(info.name, h->name, sizeof(h->name));
        info.name[sizeof(info.name) - 1] = '\0';
    }
}

int GetLinkNpcIdx(int nSlot) {
    if (nSlot == -1) {
        g_DebugConsole.Log("\n GameMsg : GetLinkNpcIdx(), nIdx == -1");
        return -1;
    }
    if (nSlot < 0 || nSlot >= CMapBase::kNpcSlots)
        return -1;
    const int nKind = g_Map.m_NpcInfo[nSlot].idx;
    // Passes on only the three ridden kinds; any other NPC gives -1.
    return nKind == 6 || nKind == 182 || nKind == 295 ? nKind : -1;
}

int GetHorseState(int nIndex) {
    if (nIndex < 0 || nIndex >= CHorseList::kEntryCount)
        return 0;
    const int state = g_HorseList.m_Horse[nIndex].state;
    // State 45 reads as 5. The empty mark 255 is left out, as folding it would give 15 and hide
    // that the entry is empty.
    return state >= 20 && state <= 254 ? state % 20 : state;
}

int GetHorseStateRaw(int nIndex) {
    if (nIndex < 0 || nIndex >= CHorseList::kEntryCount)
        return 0;
    return g_HorseList.m_Horse[nIndex].state;
}

void AddHorseState(int nIndex, int nAmount) {
    if (nIndex < 0 || nIndex >= CHorseList::kEntryCount)
        return;
    // When the own entry's nIndex is 2, another 20 is added, which GetHorseState folds away again:
    // state 1 plus 2 is stored as 23 and read as 3.
    uint8_t& state = g_HorseList.m_Horse[nIndex].state;
    // In 64 bits: any amount; the byte never wraps and never becomes the empty mark.
    int64_t value = int64_t{state} + nAmount + (g_Pc.m_MyEntry.nIndex == 2 ? 20 : 0);
    value = value < 0 ? 0 : value > 254 ? 254 : value;
    state = static_cast<uint8_t>(value);
}

// Takes the job from the character table in the world, and from the stored character records or
// the own entry in other modes. If no job is found, it stays -1 and the result is 6.
int GetLinkChrIdx(int nTableIndex) {
    if (nTableIndex == -1) {
        g_DebugConsole.Log("\n GameMsg : GetLinkChrIdx(), nIdx == -1");
        return -1;
    }
    int job = -1;
    if (g_App.m_nGameMode == CClientApp::kModeWorld) {
        if (const PcTableEntry* entry = g_Pc.GetPcEntry(nTableIndex))
            job = entry->nJob;
    } else if (nTableIndex >= 0 && nTableIndex < CPcManager::kSelectSlots) {
        job = ReadCharacterRecord(g_Session.m_CharInfo[nTableIndex]).byJob;
    } else if (nTableIndex == CPcManager::kOwnIndex) {
        job = g_Pc.m_MyEntry.nJob;
    }
    return LinkCodeOfJob(job);
}

int GetLinkChrIdxById(int nId) {
    if (nId == OwnHorseId())
        return GetLinkChrIdx(CPcManager::kOwnIndex);
    return GetLinkChrIdx(g_Pc.FindPcIndex(nId));
}

// Turns the kind of an unridden horse into its ridden kind: 180, for example, gives 182. Kinds
// outside the list, ridden ones included, come back unchanged, and -1 gives 0.
int GetFreeNpcToLinkNpc(int nNpcKind) {
    switch (nNpcKind) {
    case -1:
        g_DebugConsole.Log("\n GameMsg : GetFreeNpcToLinkNpc(), nNpcIdx == -1");
        return 0;
    case 5:
    case 19:
    case 20:
        return 6;
    case 179:
    case 180:
    case 181:
        return 182;
    case 294:
        return 295;
    default:
        return nNpcKind;
    }
}

// Picks the unridden NPC for a horse type, and GetFreeNpcToLinkNpc leads from there to the ridden
// kind: type 7 gives 180 and then 182, type 13 gives 294 and then 295. Types not listed fall back
// on 5, which leads to 6.
int GetFreeHorseNpc(int nHorseType) {
    switch (nHorseType) {
    case 1:
    case 2:
        return 19;
    case 6:
        return 179;
    case 7:
        return 180;
    case 8:
        return 181;
    case 13:
        return 294;
    default:
        return 5;
    }
}
