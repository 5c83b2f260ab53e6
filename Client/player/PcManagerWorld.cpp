// Entering the world and placing the own character after each map load.
#include "EngineLibs/OBJ/GuildSkin.h"
#include "EngineLibs/OBJ/HorseList.h"
#include "EngineLibs/OBJ/ObjManager.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ErrorLog.h"
#include "effect/BillboardManager.h"
#include "effect/EffectManager.h"
#include "effect/ParticleManager.h"
#include "net/ClientSession.h"
#include "player/CharacterRecord.h"
#include "player/PcManager.h"
#include "player/PcStateEffects.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"

#include <cstddef>
#include <cstring>

namespace {

// A stored position is map * 10000000 + cell, so 30001234 is cell 1234 on map 3.
constexpr int kCellsPerMap = 10000000;
constexpr int kVisibleParts = 6;
constexpr int kGuildSkinsCleared = 3;
// The state byte of the record that a warp sets.
constexpr size_t kWarpStateAt = 141;

} // namespace

PcTableEntry CPcManager::EntryFromRecord(const CharacterRecord& record, uint8_t bShowOverlayItems) {
    PcTableEntry entry;
    // The order counts: zero the whole entry, let InitPcEntry set its defaults, then lay the
    // record's values over them. InitPcEntry run later would overwrite what was copied.
    std::memset(&entry, 0, sizeof(entry));
    InitPcEntry(entry);
    // Copies as many bytes as the entry's field holds, so the record's name field must be at least
    // that large.
    std::memcpy(entry.szName, record.szName, sizeof(entry.szName));
    entry.nClassStep = record.byClassStep;
    entry.nGender = record.byGender;
    entry.nJob = record.byJob;
    const StyleFields style = SplitStyleWord(record.dwAppearance);
    entry.byHairStyle = static_cast<uint8_t>(style.nHairStyle);
    entry.byHairColour = static_cast<uint8_t>(style.nHairColour);
    entry.byFace = static_cast<uint8_t>(style.nFace);
    entry.nUnique = record.nUnique;
    entry.nGuild = record.nGuild;
    // A negative position has no map: it stays on the cell check.
    entry.nPrevCell = entry.nCell = record.nPosition % kCellsPerMap;
    entry.nMap = record.nPosition / kCellsPerMap;
    entry.byLevel = record.byLevel;
    entry.byVariant = 100;
    entry.byShowBody = 1;
    // The body model is not known yet; CreateMyCharacter works it out from job, gender and class
    // step.
    entry.nIndex = -1;
    entry.byHorseState = 0;
    entry.dwUniteTime = 0;
    entry.nHitValue = 0.0f;
    for (int i = 0; i < kVisibleParts; ++i) {
        entry.nPartItem[i] = record.equipment[i].nItemCode;
        // The item code always comes from the equipment, and the overlay lists change only the
        // level. With a worn level of 7, an item of level 3 in thirdList gives 3, an item in
        // secondList alone gives 0, and with neither the 7 stays.
        uint8_t level = record.equipment[i].byAttr1;
        if (bShowOverlayItems) {
            if (record.thirdList[i].nItemCode != 0)
                level = record.thirdList[i].byAttr1;
            else if (record.secondList[i].nItemCode != 0)
                level = 0;
        }
        entry.byPartLevel[i] = level;
    }
    return entry;
}

// The map is square, so valid cells run from 0 to width * width - 1. A width of zero or less makes
// every cell invalid, which lets callers divide by the width after a true result.
bool CPcManager::IsCellOnMap(int nCell) const {
    if (m_nMapWidth <= 0)
        return false;
    // Computed in 64 bits because the square overflows an int for large widths: 50000 * 50000 is
    // 2500000000.
    const int64_t cells = int64_t{m_nMapWidth} * m_nMapWidth;
    return nCell >= 0 && nCell < cells;
}

// On a bad cell the character is left where it was and an error is logged; false tells the caller
// that nothing moved.
bool CPcManager::PlaceMyCharacterAtCell(int nCell) {
    if (!IsCellOnMap(nCell)) {
        ErrorLogLocation(__FILE__, __LINE__);
        ErrorLogPrintf("own character: cell %d is not on the map (width %d)", nCell, m_nMapWidth);
        return false;
    }
    m_MyCharacter.PlaceAtCell(nCell % m_nMapWidth, nCell / m_nMapWidth);
    return true;
}

void CPcManager::CreateMyCharacter(const PcTableEntry& entry) {
    m_MyEntry = entry;
    m_nMyGridCell = entry.nCell;
    // The entry built from the record carries -1 here, and later code such as
    // PlaceMyCharacterOnMap branches on the real model.
    m_MyEntry.nIndex = GetClassBodyModel(entry.nJob, entry.nGender, entry.nClassStep);

    m_MyCharacter.m_nTableIndex = kOwnIndex;
    m_MyCharacter.CreatePlayer(0);
    g_Player_Manager.AddChrSortEntry(1, kOwnIndex);
    PlaceMyCharacterAtCell(m_MyEntry.nCell);

    const int slot = g_InterfaceManager.m_nPlaySlot;
    CharacterRecord record = {};
    // The slot may lie outside the character list. The record then stays zeroed, and the steps
    // that depend on it, style and gauge, are skipped.
    const bool bRecord = slot >= 0 && slot < CClientSession::kMaxCharacters;
    if (bRecord) {
        record = ReadCharacterRecord(g_Session.m_CharInfo[slot]);
        ApplyStyleWord(record.dwAppearance, m_MyEntry.nUnique);
    }

    // The own horse comes out with its rider unless it is away (state 2 or more).
    const int horse = g_HorseList.FindByOwner(m_MyEntry.nUnique);
    g_HorseList.m_nCurrent = horse;
    // FindByOwner may find no horse, so the index is checked before GetHorseState and m_Horse use
    // it.
    if (horse >= 0 && horse < CHorseList::kEntryCount && GetHorseState(horse) <= 1) {
        // Set before the horse is spawned; the failure branch below has to put it back to 0.
        m_MyCharacter.m_LinkInfo.link = 1;
        const uint8_t block[24] = {};
        const int npc = g_Map.SpawnLocalNpc(GetLinkChrIdx(bRecord ? slot : kOwnIndex), m_MyEntry.nUnique,
                                            m_MyEntry.nCell, 0, block, -1);
        if (npc >= 0 && npc < CMapBase::kNpcSlots) {
            // The link runs both ways: the rider keeps the horse's NPC slot, and the horse keeps
            // kOwnIndex as its rider.
            m_MyCharacter.m_LinkInfo.lkIdx = npc;
            CCharacter& horseChr = g_Map.m_NpcTable[npc];
            horseChr.m_LinkInfo.lkIdx = kOwnIndex;
            horseChr.SetupHorseGear();
            const HorseInfo& horseEntry = g_HorseList.m_Horse[horse];
            // The copy takes the size of the list's name field, so the NPC's field must not be
            // smaller. The next line ends the name in case it fills that field.
            std::memcpy(g_Map.m_NpcInfo[npc].name, horseEntry.name, sizeof(horseEntry.name));
            g_Map.m_NpcInfo[npc].name[sizeof(g_Map.m_NpcInfo[npc].name) - 1] = '\0';
            // A pace of 80 or more gives 1, and 79 gives 0.
            horseChr.m_LinkInfo.byDisplay = horseEntry.pace >= 80 ? 1 : 0;
            m_MyEntry.byHorseState = 1;
            m_MyEntry.nHorseMode = 0;
            m_MyCharacter.StartUniteEffect();
        } else {
            // No NPC slot: the rider stays on foot.
            m_MyCharacter.m_LinkInfo.link = 0;
        }
    }

    for (int i = 0; i < kGuildSkinsCleared; ++i) {
        g_GuildSkinSlots[i].ClearUsers();
        g_GuildSkinSlots[i].LoadBaseTexture();
    }

    if (bRecord)
        g_InterfaceManager.m_Status.wGauge2 = record.wGauge2;
    g_InterfaceManager.RefillItemGrids();
    m_wSkillTargetPc = -1;
    g_ObjManager.UnloadSharedTextures();
}

// Expects an entry whose nIndex is already the body model, since m_MyEntry is replaced as a whole
// and nIndex is tested twice below. The character object itself survives the map change, so its
// links, marks and effects are set up again here.
void CPcManager::PlaceMyCharacterOnMap(PcTableEntry entry) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.CloseGameWindows(0);
    if (ui.m_nTradePartner != -1)
        g_Session.SendLeaveTrade();

    m_MyEntry = entry;
    m_nMyGridCell = entry.nCell;
    CCharacter& me = m_MyCharacter;
    const int nUnique = m_MyEntry.nUnique;

    // The ridden horse stands where its rider arrives.
    const int horse = me.m_LinkInfo.lkIdx;
    // Both cells are set to the arrival cell, so the horse has no path left over from the previous
    // map.
    if (me.m_LinkInfo.link >= 1 && horse >= 0 && horse < CMapBase::kNpcSlots)
        g_Map.m_NpcInfo[horse].fromCell = g_Map.m_NpcInfo[horse].cell = m_MyEntry.nCell;

    if (me.m_LinkInfo.uniteUniq != -1) {
        g_InterfaceManager.m_bUniteRequestPending = 0;
        g_Map.AddGroundMark(me.m_matWorld, 1, -1, nUnique);
        // With a body model other than 2 the own character brings its partner along: the partner's
        // entry and position follow to the same cell.
        if (m_MyEntry.nIndex != 2) {
            const int partner = FindPcIndex(me.m_LinkInfo.uniteUniq);
            if (partner >= 0 && partner < kMaxPcs) {
                m_PcTable[partner].nPrevCell = m_MyEntry.nPrevCell;
                m_PcTable[partner].nCell = m_MyEntry.nCell;
                if (IsCellOnMap(m_MyEntry.nCell))
                    m_PcCharacter[partner].PlaceAtCell(m_MyEntry.nCell % m_nMapWidth,
                                                       m_MyEntry.nCell / m_nMapWidth);
            }
        }
    }

    me.ResetActions();
    m_MyCharacter.ResetLocalState();
    PlaceMyCharacterAtCell(m_MyEntry.nCell);

    if (m_MyEntry.nIndex == 2) {
        g_ParticleManager.AddParticleSys(7, nUnique, -1, -1, 0.0f, 100.0f, 0.0f, -1);
        g_BillboardManager.AddBillboard(1.0f, 29, m_MyEntry.nUnique, -1, -1);
        g_BillboardManager.AddBillboard(1.0f, 30, m_MyEntry.nUnique, -1, -1);
        // While linked, the unite effect is started again. The normal model scale is restored only
        // for a character that is not united at all, so a pair's scale is not overwritten.
        if (me.IsUniteLinked()) {
            me.StartUniteEffect();
        } else if (me.m_LinkInfo.uniteUniq == -1) {
            const plat::Vec3 scale = g_Player_Manager.GetModelScale(&me);
            me.m_vScale[0] = scale.x;
            me.m_vScale[1] = scale.y;
            me.m_vScale[2] = scale.z;
        }
    }

    if (me.m_pPcState != nullptr && me.m_pPcState->flags[2] == 1)
        g_Map.AddGroundMark(me.m_matWorld, 0, -1, nUnique);
    for (int billboard = 16; billboard <= 19; ++billboard)
        g_BillboardManager.AddBillboard(1.0f, billboard, m_MyEntry.nUnique, -1, -1);

    StateEffect effects[2];
    int count = 0;
    // A state without effects of its own returns false, and its number is then used as a ground
    // mark type in the else branch.
    if (StateEffects(m_MyEntry.byState, effects, &count)) {
        for (int i = 0; i < count; ++i)
            g_EffectManager.AddEffect(effects[i].fStart, effects[i].nSet, effects[i].nKind, 101.0f, nUnique,
                                      -1);
    } else {
        g_Map.AddGroundMark(me.m_matWorld, m_MyEntry.byState, -1, nUnique);
    }
}

// Covers the other players only. The own character is a separate member and keeps its state.
void CPcManager::ClearAllPcs() {
    for (CCharacter& character : m_PcCharacter)
        character.Remove();
    ResetPcTable();
    m_nPcCount = 0;
}

void CPcManager::SetMyWarpArrival(int nCell, uint8_t byState) {
    // The arrival is prepared in a copy, so m_MyEntry stays valid for the current map. The copy
    // keeps the resolved body model that PlaceMyCharacterOnMap needs.
    m_WarpEntry = m_MyEntry;
    // Previous and current cell are made equal, so the entry shows no step between the old place
    // and the new one.
    m_WarpEntry.nPrevCell = m_WarpEntry.nCell = nCell;
    // kWarpStateAt counts from the start of the entry, so the offset of byReserved2 is subtracted
    // to get the array index. If the entry's layout changes, byte 141 must still fall inside
    // byReserved2.
    m_WarpEntry.byReserved2[kWarpStateAt - offsetof(PcTableEntry, byReserved2)] = byState;
}
