// The zone server's NPC messages: arrivals, moves, placing, jumps, states
// and the requests for NPCs the client does not know.
#include "EngineLibs/OBJ/HorseList.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/ErrorLog.h"
#include "effect/EffectManager.h"
#include "net/ClientSession.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kNpcMissing = CMapBase::kNpcSlots;
constexpr int kMoveAction = 257;

int32_t NpcMsgInt(const uint8_t* pMsg, int nOffset) {
    int32_t v;
    std::memcpy(&v, pMsg + nOffset, sizeof(v));
    return v;
}

// Cells in messages are linear over the map width.
int NpcMapWidth() {
    // At least 1, because the callers divide by it.
    return g_Pc.m_nMapWidth > 0 ? g_Pc.m_nMapWidth : 1;
}

bool IsNpcCellOnMap(int nCell) {
    const int w = NpcMapWidth();
    // The map is square, so the row must also be below the width; the column always is, being a
    // remainder. With width 100, cell 9999 is row 99 and passes, 10000 is row 100 and does not.
    return nCell >= 0 && nCell / w < w;
}

bool IsNpcKindKnown(int nKind) {
    return nKind >= 0 && nKind < Player_Manager::kNpcModelCount;
}

// One log line per message type with a field out of range.
void LogNpcFieldOnce(uint32_t& dwLogged, int nBit, int nType, const char* pszField, int nValue) {
    // Each message and field pair has its own bit, so a repeated bad value does not fill the log.
    // The caller has to drop the message itself.
    if ((dwLogged & (1u << nBit)) != 0)
        return;
    dwLogged |= 1u << nBit;
    ErrorLogLocation(__FILE__, __LINE__);
    ErrorLogPrintf("SM_%d: %s %d out of range; the message is dropped", nType, pszField, nValue);
}

void AskAboutNpc(uint8_t bySubCode, int nKind, int nUnique) {
    // The request takes the unique id before the kind, the reverse of this helper's parameters.
    g_Session.SendInfoRequest(InfoRequestFields{bySubCode, nUnique, nKind});
}

// An action event of code nCode toward a cell.
CharAction NpcActionToCell(int nCode, int nCell) {
    // The cell must have passed IsNpcCellOnMap, since it is split here without a check.
    CharAction action = {};
    action.Clear();
    action.code = nCode;
    const int w = NpcMapWidth();
    action.cellX = nCell % w;
    action.cellZ = nCell / w;
    return action;
}

// The player manager keeps the highlighted NPC.
void HighlightNpcSlot(int nSlot, int nDuration) {
    g_Pc.m_nHighlightedNpc = nSlot;
    g_Pc.m_byHighlightDuration = static_cast<uint8_t>(nDuration);
}

// The effect set that an arrival's state starts, -1 none.
int ArrivalStateEffect(uint8_t byState) {
    switch (byState) {
    case 2:
        return 60;
    case 4:
        return 48;
    case 5:
    case 11:
        return 50;
    case 6:
        return 230;
    case 21:
        return 221;
    default:
        return -1;
    }
}

// Bits of CMapBase::m_dwNpcFieldLogged.
enum NpcLogBit { kLog276Kind, kLog276Cell, kLog277Cell, kLog297Kind, kLog297Cell, kLog306Cell, kLog383Cell };

} // namespace

// Passes the byte on as the first phase of action 275. A missing or inactive NPC is ignored.
void CMapBase::OnSM_275(int nKind, int nUnique, uint8_t byValue) {
    const int slot = FindNpc(nKind, nUnique);
    if (slot == kNpcMissing || m_NpcTable[slot].m_bActive == 0)
        return;
    CharAction action = {};
    action.Clear();
    action.code = 275;
    action.firstPhase = byValue;
    m_NpcTable[slot].SetActionEvent(action);
}

void CMapBase::RefreshNpcQuestMarks() {
    for (NpcInfo& info : m_NpcInfo)
        if (info.idx >= 0 && info.uniq != -1 && info.race != -2)
            info.questMark = static_cast<uint8_t>(g_InterfaceManager.GetNpcQuestMark(info.idx));
}

// Returns the slot of the NPC, whether new or already present, or -1 if it cannot be added. The
// fields read reach byte 49, so the message needs at least 50 bytes.
int CMapBase::OnSM_276(const uint8_t* pMsg, int nLinkIndex) {
    const int kind = NpcMsgInt(pMsg, 8);
    const int cell = NpcMsgInt(pMsg, 16);
    const int unique = NpcMsgInt(pMsg, 20);
    if (!IsNpcKindKnown(kind)) {
        LogNpcFieldOnce(m_dwNpcFieldLogged, kLog276Kind, 276, "kind", kind);
        return -1;
    }
    // Tested before the cell, so a repeated arrival returns its slot even with a bad cell, and the
    // present NPC is left unchanged.
    const int present = FindNpc(kind, unique, nLinkIndex);
    if (present != kNpcMissing)
        return present;
    if (!IsNpcCellOnMap(cell)) {
        LogNpcFieldOnce(m_dwNpcFieldLogged, kLog276Cell, 276, "cell", cell);
        return -1;
    }
    const int slot = FindFreeNpcSlot();
    if (slot == kNpcMissing)
        return -1;

    NpcInfo& info = m_NpcInfo[slot];
    // Clears everything the slot's former NPC left before the new fields go in.
    info = NpcInfo{};
    info.idx = kind;
    info.uniq = unique;
    info.fromCell = info.cell = cell;
    info.equipLook = pMsg[36];
    info.equipState = pMsg[37];
    info.equipItem1 = NpcMsgInt(pMsg, 40);
    info.equipItem0 = NpcMsgInt(pMsg, 44);
    std::memcpy(info.name, pMsg + 24, 12);
    // The 12 bytes can arrive without an end mark, so the 13th character closes the string.
    info.name[12] = '\0';
    // Trailing blanks and NULs of the 12 characters go.
    for (int i = 11; i >= 0 && (info.name[i] == ' ' || info.name[i] == '\0'); --i)
        info.name[i] = '\0';
    info.state = pMsg[49];
    info.questMark = static_cast<uint8_t>(g_InterfaceManager.GetNpcQuestMark(kind));
    // Both tests are given only the slot, so they run after the entry has been filled.
    if (IsNpcMount(slot) || GetLinkNpcIdx(slot) > 0)
        info.race = -3;

    CCharacter& chr = m_NpcTable[slot];
    chr.m_bPC = 0;
    // CreateNonPlayer takes no arguments, so the slot number and the entry must be in place before
    // the call.
    chr.m_nTableIndex = slot;
    if (!chr.CreateNonPlayer()) {
        // No half-made NPC stays in the table.
        info = NpcInfo{};
        return -1;
    }
    const int w = NpcMapWidth();
    chr.PlaceAtCell(cell % w, cell / w);
    // Counted only after the character was made, so a failed arrival leaves the count alone.
    ++m_nNpcCount;
    UpdateNpcVisibilityOne(slot);

    // In other game modes the NPC is still added and its slot returned, but it marks no cells and
    // starts no effects.
    if (g_App.m_nGameMode == CClientApp::kModeWorld) {
        g_Map.MarkActorCells(12, slot, cell, 0);
        g_EffectManager.AddNpcEffects(kind, unique);
        const int effect = ArrivalStateEffect(info.state);
        if (effect >= 0)
            g_EffectManager.AddEffect(0.0f, effect, 0, 101.0f, unique, kind);
        else if (info.state == 22)
            chr.RefreshPartTextures();
    }
    return slot;
}

// Moves an NPC from a start cell to a target cell. If it is unknown, the server is asked about it
// and this move is lost.
void CMapBase::OnSM_277(int nKind, int nStartCell, int nTargetCell, int /*nStored*/, int nUnique,
                        uint8_t byWalkMode) {
    const int slot = FindNpc(nKind, nUnique);
    if (slot == kNpcMissing) {
        AskAboutNpc(1, nKind, nUnique);
        return;
    }
    // Both cells must be on the map. When both are bad, the start cell is the one logged.
    if (!IsNpcCellOnMap(nStartCell) || !IsNpcCellOnMap(nTargetCell)) {
        LogNpcFieldOnce(m_dwNpcFieldLogged, kLog277Cell, 277, "cell",
                        IsNpcCellOnMap(nStartCell) ? nTargetCell : nStartCell);
        return;
    }
    NpcInfo& info = m_NpcInfo[slot];
    CCharacter& chr = m_NpcTable[slot];
    // Must run while info.cell still holds the old cell, or the old marks would stay behind.
    g_Map.MarkActorCells(0, slot, info.cell, 0);
    info.fromCell = nStartCell;
    info.cell = nTargetCell;
    chr.m_nDir = static_cast<uint8_t>(chr.GetDirBetweenCells(nTargetCell, nStartCell));
    // The flag is the reverse of the walk mode: mode 0 gives 1, any other mode gives 0.
    chr.m_LinkInfo.byDisplay = byWalkMode == 0 ? 1 : 0;
    chr.SetActionEvent(NpcActionToCell(kMoveAction, nTargetCell));
    g_Map.MarkActorCells(12, slot, nTargetCell, 0);
}

// Adds an NPC with an appearing action. It works like OnSM_276 but has no name, equipment or state
// to fill in, and marks cells and adds effects in every game mode. An NPC already present is left
// alone.
void CMapBase::OnSM_297(int nKind, int nCell, int nValue, int nUnique) {
    if (FindNpc(nKind, nUnique) != kNpcMissing)
        return;
    if (!IsNpcKindKnown(nKind)) {
        LogNpcFieldOnce(m_dwNpcFieldLogged, kLog297Kind, 297, "kind", nKind);
        return;
    }
    if (!IsNpcCellOnMap(nCell)) {
        LogNpcFieldOnce(m_dwNpcFieldLogged, kLog297Cell, 297, "cell", nCell);
        return;
    }
    const int slot = FindFreeNpcSlot();
    if (slot == kNpcMissing)
        return;
    NpcInfo& info = m_NpcInfo[slot];
    info = NpcInfo{};
    info.idx = nKind;
    info.uniq = nUnique;
    info.fromCell = info.cell = nCell;
    if (IsNpcMount(slot) || GetLinkNpcIdx(slot) > 0) {
        info.race = -3;
        WriteDebugOutput(plat::Cp949FromUtf8("\n\n말생성").c_str());
    }
    CCharacter& chr = m_NpcTable[slot];
    chr.m_bPC = 0;
    chr.m_nTableIndex = slot;
    if (!chr.CreateNonPlayer()) {
        // Frees the slot again, before the count, the cell marks or the effects have been touched.
        info = NpcInfo{};
        return;
    }
    const int w = NpcMapWidth();
    chr.PlaceAtCell(nCell % w, nCell / w);
    ++m_nNpcCount;
    CharAction appear = {};
    appear.Clear();
    appear.code = 297;
    appear.firstPhase = 0;
    // Set after PlaceAtCell, so the NPC appears at its cell.
    chr.SetActionEvent(appear);
    UpdateNpcVisibilityOne(slot);
    g_Map.MarkActorCells(12, slot, nCell, 0);
    g_EffectManager.AddNpcEffects(nKind, nUnique);
    g_EffectManager.AddEffect(0.0f, 61, 0, 3.0f, nUnique, nKind);
    g_EffectManager.AddSpecialNpcEffect(nKind, nCell, nValue, nUnique);
}

// Like OnSM_277 but without a start cell or walk mode: both stored cells become the new one, and
// direction and display flag stay as they are. An unknown NPC is asked for with subcode 2 instead
// of 1.
void CMapBase::OnSM_306(int nKind, int nUnique, int /*nUnread*/, int nCell) {
    const int slot = FindNpc(nKind, nUnique);
    if (slot == kNpcMissing) {
        AskAboutNpc(2, nKind, nUnique);
        return;
    }
    if (!IsNpcCellOnMap(nCell)) {
        LogNpcFieldOnce(m_dwNpcFieldLogged, kLog306Cell, 306, "cell", nCell);
        return;
    }
    NpcInfo& info = m_NpcInfo[slot];
    g_Map.MarkActorCells(0, slot, info.cell, 0);
    info.fromCell = info.cell = nCell;
    m_NpcTable[slot].SetActionEvent(NpcActionToCell(kMoveAction, nCell));
    g_Map.MarkActorCells(12, slot, nCell, 0);
}

// Makes an NPC jump to a cell by an offset from where it stands. An unknown NPC is ignored without
// a request.
void CMapBase::OnSM_383(int nKind, int nUnique, int nCell) {
    const int slot = FindNpc(nKind, nUnique);
    if (slot == kNpcMissing)
        return;
    if (!IsNpcCellOnMap(nCell)) {
        LogNpcFieldOnce(m_dwNpcFieldLogged, kLog383Cell, 383, "cell", nCell);
        return;
    }
    NpcInfo& info = m_NpcInfo[slot];
    CCharacter& chr = m_NpcTable[slot];
    const int w = NpcMapWidth();
    // Taken from the stored cell, so it has to come before info.cell changes below.
    const int oldX = info.cell % w, oldZ = info.cell / w;
    const int newX = nCell % w, newZ = nCell / w;
    CharAction jump = NpcActionToCell(383, nCell);
    // A cell is 8 world units wide, so a jump from x 10 to x 13 gives a step of 24.
    jump.step[0] = static_cast<float>((newX - oldX) * 8);
    // The height step runs from the character's present height to the ground at the new cell.
    jump.step[1] = g_Map.GetTerrainHeight(newX, newZ) - chr.m_matWorld.m[3][1];
    jump.step[2] = static_cast<float>((newZ - oldZ) * 8);
    chr.SetActionEvent(jump);
    g_Map.MarkActorCells(0, slot, info.cell, 0);
    g_Map.MarkActorCells(12, slot, nCell, 0);
    info.cell = info.fromCell = nCell;
    // The cell changes at once, while the offset to cover is left to the action.
    chr.m_Pos.SetCell(newX, newZ);
}

void CMapBase::OnSM_395(int nKind, int nUnique, uint8_t byDuration) {
    // A duration below 5 is raised to 5: 2 becomes 5, 9 stays 9.
    const int slot = FindNpc(nKind, nUnique);
    if (slot != kNpcMissing)
        HighlightNpcSlot(slot, std::max<int>(byDuration, 5));
}

// Stores the state only; the effects that OnSM_276 starts for a state are not started here.
void CMapBase::OnSM_396(int nKind, int nUnique, uint8_t byState) {
    const int slot = FindNpc(nKind, nUnique);
    if (slot != kNpcMissing)
        m_NpcInfo[slot].state = byState;
}
