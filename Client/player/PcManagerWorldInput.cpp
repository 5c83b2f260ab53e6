// Left clicks in the world: on the ground, on other players and on NPCs.
#include "player/PcManager.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/DebugConsole.h"
#include "app/FrameTime.h"
#include "app/InputManager.h"
#include "app/Keyboard.h"
#include "app/Mouse.h"
#include "app/WorldInputMessages.h"
#include "app/WorldInputPending.h"
#include "net/ClientSession.h"
#include "net/MessageTypes.h"
#include "net/SessionMessages.h"
#include "platform/MathOps.h"
#include "player/ChatCommandMessages.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "world/Map.h"

#include <cstddef>
#include <cstring>

namespace {

// Values of CharAction::code. The walk and pick-up codes go out from OnGroundClick, the skill code
// replaces the attack code for model 2, and kClickDead is compared with the character's current
// action.
constexpr int kClickWalk = 257;
constexpr int kClickPickUp = 288;
constexpr int kClickSkillAttack = 376;
constexpr int kClickDead = 312;
constexpr uint16_t kPartyRequest = 332;
constexpr uint8_t kPartyInvite = 1;
constexpr int kTalkTurnReach = 16;

// Either source is enough: the keyboard's own Ctrl flag or the left Ctrl key read directly.
// Without a keyboard object the answer is no.
bool IsClickCtrlHeld() {
    const CKeyboard* pKeyboard = g_Input.m_pKeyboard.get();
    return pKeyboard != nullptr && (pKeyboard->m_bCtrl != 0 || pKeyboard->IsKeyDown(CKeyboard::kLeftCtrl));
}

bool IsFreshClick() {
    return g_Input.m_pMouse != nullptr && g_Input.m_pMouse->m_bNewClick != 0;
}

// Both conditions are needed: the held flag must be exactly 1 and the record must carry an item
// code, so an empty record does not count as a held item.
bool IsClickItemHeld() {
    return g_InterfaceManager.m_bItemHeld == 1 && g_InterfaceManager.m_HeldItem.m_Item.nItemCode != 0;
}

// The pressed state of a button of a window, null when there is none.
int32_t* ClickButtonState(int nWindow, int nControl) {
    // The caller gets a pointer and not a value, because OnPlayerClick both reads the pressed
    // state and resets it once the click is used.
    CInterfaceMenu* pMenu = g_InterfaceManager.Menu(nWindow);
    MenuControl* pControl = pMenu != nullptr ? pMenu->Control(nControl) : nullptr;
    return pControl != nullptr ? &pControl->m_nPressed : nullptr;
}

// True when the player shows a private-shop sign; his name then goes into
// the visited shop's owner text.
bool HasShopSignPending(int nUnique) {
    if (g_ChatManager.FindShopSign(nUnique) < 0)
        return false;
    CInterfaceManager& ui = g_InterfaceManager;
    // Cleared before the lookup, so a sign whose player is not in the table leaves an empty name
    // and not that of the shop visited before. The copy takes the destination's size, which must
    // therefore not exceed the 12 bytes of szName.
    std::memset(ui.m_szShopOwnerName, 0, sizeof(ui.m_szShopOwnerName));
    if (const PcTableEntry* owner = g_Pc.GetPcName(nUnique))
        std::memcpy(ui.m_szShopOwnerName, owner->szName, sizeof(ui.m_szShopOwnerName));
    return true;
}

} // namespace

// Hands a click to one handler. With nFree zero it goes to the ground whatever is under the
// cursor; otherwise a player comes before an NPC, and an NPC before the ground. The result is that
// of the chosen handler, or false when the click is refused.
bool CPcManager::OnWorldClick(int nFree) {
    CInterfaceManager& ui = g_InterfaceManager;
    const int pc = m_wSkillTargetPc;
    // Tested ahead of window 10 and the action lock, so neither of them keeps the player popup
    // from opening.
    if (nFree != 0 && IsClickCtrlHeld() && pc >= 0 && pc <= kOwnIndex && !ui.IsWindowShown(22) &&
        !ui.IsWindowShown(23))
        return ui.OpenPlayerPopup(pc);
    if (ui.IsWindowShown(10)) {
        g_ChatManager.AddChatLine(ui.GetInterfaceText(2, 58), CChatManager::kSystem);
        return false;
    }
    if (m_MyCharacter.IsActionLocked(1, 1) || m_MyCharacter.m_Action.code == kClickDead)
        return false;
    if (nFree == 0)
        return OnGroundClick();
    if (pc >= 0 && pc < kMaxPcs)
        return OnPlayerClick();
    const int npc = g_Map.m_nHoveredNpc;
    if (npc >= 0 && npc < CMapBase::kNpcSlots)
        return OnNpcClick();
    return OnGroundClick();
}

bool CPcManager::OnGroundClick() {
    CInterfaceManager& ui = g_InterfaceManager;
    // These refusals come before the pick-up and the walk, so neither can start while one of them
    // holds. Only the forbidden move tells the player why.
    if (ui.m_bCursorOnInterface != 0)
        return false;
    if (ui.IsMoveForbidden()) {
        ui.ShowSystemMessage(53);
        return false;
    }
    // The interface or the player manager holds the mouse.
    if (ui.HoldsMouse() || m_bInputBlocked != 0)
        return false;

    const int item = g_Map.m_nHoveredDroppedItem;
    const bool bItem = item >= 0 && item < CMap::kDroppedItems && g_Map.m_DroppedItems[item].nItemCode != 0;
    const int w = m_nMapWidth;
    // The width must be positive because the cell is split by it below.
    if (bItem && w > 0) {
        const DroppedItem& dropped = g_Map.m_DroppedItems[item];
        CharAction pick = {};
        pick.Clear();
        pick.code = kClickPickUp;
        pick.kind = dropped.nItemCode;
        pick.uniq = dropped.nUnique;
        if (dropped.nItemCode == 1) {
            // Money keeps its amount where other items keep their cell.
            pick.cellX = plat::WorldCell(dropped.fX);
            pick.cellZ = plat::WorldCell(dropped.fZ);
        } else {
            // nValue is row * width + column: with a width of 100, 305 gives column 5 and row 3.
            pick.cellX = dropped.nValue % w;
            pick.cellZ = dropped.nValue / w;
        }
        m_MyCharacter.SetActionEvent(pick);
        ClearTarget();
        return false;
    }

    const CharPcState* pState = m_MyCharacter.m_pPcState.get();
    // Both forms refuse to walk: a united character, and model 2 with one of the state flags 12 to
    // 14 set. The test follows the pick-up branch, so an item under the cursor is still picked up.
    const bool bUnited = m_MyCharacter.GetUniteKind() != 0 && m_MyCharacter.m_LinkInfo.unite == 1;
    const bool bHeldForm = m_MyCharacter.GetModelIndex() == 2 && pState != nullptr &&
                           (pState->flags[12] != 0 || pState->flags[13] != 0 || pState->flags[14] != 0);
    if (bUnited || bHeldForm) {
        ClearTarget();
        return false;
    }
    const int npc = g_Map.m_nHoveredNpc;
    // Something is under the cursor, so no walk starts. Coming from OnWorldClick with nFree
    // nonzero, player and NPC are already ruled out, so those two tests matter for nFree zero.
    // bItem can still be true here only when the map width is not positive.
    if ((npc >= 0 && npc < CMapBase::kNpcSlots) || bItem ||
        (m_wSkillTargetPc >= 0 && m_wSkillTargetPc < kMaxPcs))
        return true;

    // Must run before the reads below: it supplies m_bPickFound and the picked cell.
    g_Map.PickTerrainCell();
    if (g_Map.m_bPickFound == 0)
        return true;
    const int x = g_Map.m_nPickedCellX;
    const int z = g_Map.m_nPickedCellZ;
    // The cell the character already stands on needs no walk. GetMyCellY is the counterpart of the
    // map's z.
    if (x == GetMyCellX(0) && z == GetMyCellY(0))
        return true;
    CharAction move = {};
    move.Clear();
    move.code = kClickWalk;
    move.cellX = x;
    move.cellZ = z;
    m_MyCharacter.SetActionEvent(move);

    // The walk is already set, and what follows only shows the marker at its goal. The fresh-click
    // test keeps a held button from placing it again, and the range test protects the grid index.
    if (IsFreshClick() && x >= 0 && z >= 0 && x < CMapBase::kGridSide && z < CMapBase::kGridSide) {
        const int type = g_Map.m_OccupancyGrid[x][z].type;
        CMapObjectPart* pMarker = g_Map.m_SelectionPoint.GetPart(0);
        const bool bFenced = pState != nullptr && pState->flags[15] != 0 && type == 15;
        // No marker on cells of type 1, nor on type 15 while state flag 15 is set. A marker that
        // is still visible is left to finish where it is.
        if (type != 1 && pMarker != nullptr && pMarker->m_bVisible == 0 && !bFenced) {
            plat::Matrix4 at = plat::Matrix4::Identity();
            // Cells are 8 units wide and the marker stands in the middle: cell 10 gives 10 * 8 + 4
            // = 84.
            at.m[3][0] = static_cast<float>(x) * 8.0f + 4.0f;
            at.m[3][1] = g_Map.GetTerrainHeight(x, z);
            at.m[3][2] = static_cast<float>(z) * 8.0f + 4.0f;
            pMarker->m_matBase = at;
            pMarker->m_matWorld = at;
            pMarker->m_fScale = 1.0f;
            // Restarts the marker's animation at its first key, timed from the current frame; old
            // key values would resume it midway.
            pMarker->m_nCurrentKey = 0;
            pMarker->m_fKeyFraction = 0.0f;
            pMarker->m_bVisible = 1;
            pMarker->m_nKeyClock = static_cast<int32_t>(LoadFrameTime());
        }
    }
    ui.CloseGameWindows(0);
    ClearTarget();
    return true;
}

// The order decides what a click means: Ctrl comes before an attack, an attack before the pressed
// invite and trade buttons, and those before a visit to a private shop.
bool CPcManager::OnPlayerClick() {
    CInterfaceManager& ui = g_InterfaceManager;
    const int i = m_wSkillTargetPc;
    if (IsClickItemHeld()) {
        ui.ShowSystemMessage(204);
        return false;
    }
    if (ui.IsWindowShown(37))
        return false;
    if (ui.m_bCursorOnInterface != 0)
        return true;
    // OnWorldClick takes a Ctrl click for the popup first while windows 22 and 23 are both hidden,
    // so from there this is reached with one of them shown.
    if (IsClickCtrlHeld()) {
        RequestUnite();
        return false;
    }
    if (i == kOwnIndex)
        return true;
    if (i < 0 || i >= kMaxPcs)
        return false;
    const CCharacter& chr = m_PcCharacter[i];
    const PcTableEntry& entry = m_PcTable[i];
    if (chr.m_bActive != 1 || chr.m_pPcState == nullptr)
        return false;

    if (CanAttackPlayer(i)) {
        const int partner = m_MyCharacter.m_LinkInfo.uniteUniq;
        // A unite partner is not attacked, whichever of the two fields names him. The -1 test
        // keeps a free entry from matching a partner field that is itself -1.
        if (entry.nUnique != -1 && (entry.nUnique == partner || entry.nUnique == m_nUnitePartner))
            return true;
        CharAction attack = {};
        MakeTargetAction(attack, entry.nUnique);
        if (attack.uniq == -1)
            return false;
        g_Map.MarkActorCells(13, i, entry.nCell, 1);
        // Model 2 strikes with skill 100 in place of the action MakeTargetAction prepared; the
        // target stays the same.
        if (m_MyCharacter.GetModelIndex() == 2) {
            attack.code = kClickSkillAttack;
            attack.skill = 100;
        }
        m_MyCharacter.SetActionEvent(attack);
        return true;
    }

    int32_t* pInvite = ClickButtonState(14, 16);
    // One press sends one invitation, since the button is released afterwards. For a player who is
    // not the party leader the button stays pressed and the click goes on to the trade test.
    if (pInvite != nullptr && *pInvite != 0 && ui.IsPartyLeader(m_MyEntry.nUnique)) {
        PartyRequestMsg msg = {};
        msg.header.wType = kPartyRequest;
        msg.byRequest = kPartyInvite;
        msg.nUnique = entry.nUnique;
        g_Session.m_NetClient.Send(&msg, sizeof(msg));
        *pInvite = 0;
        return false;
    }
    int32_t* pTrade = ClickButtonState(6, 15);
    if (pTrade != nullptr && *pTrade != 0) {
        TradeRequestMsg msg = {};
        msg.header.wType = CM_271;
        msg.byKind = 0;
        msg.nValue = entry.nUnique;
        msg.byValue = 0;
        g_Session.m_NetClient.Send(&msg, sizeof(msg));
        *pTrade = 0;
        return false;
    }
    // HasShopSignPending stands last because it overwrites the shop owner's name; the name is thus
    // in place before the request goes out.
    if (!ui.IsWindowShown(37) && HasShopSignPending(entry.nUnique)) {
        PrivateShopMsg msg = {};
        msg.header.wType = CM_PRIVATESHOP_437;
        msg.byKind = 0;
        msg.nValue = entry.nUnique;
        g_Session.m_NetClient.Send(&msg, sizeof(msg));
        g_DebugConsole.Log("\n PrivateShopConnect");
        return false;
    }
    return !(m_bOperatorMode != 0 && g_WorldInputPending.bChatInputActive != 0);
}

bool CPcManager::OnNpcClick() {
    const int n = g_Map.m_nHoveredNpc;
    // Mounts and NPCs for which GetLinkNpcIdx gives something other than -1 do not react to the
    // click.
    if (n < 0 || n >= CMapBase::kNpcSlots || g_InterfaceManager.m_bCursorOnInterface != 0 ||
        g_Map.IsNpcMount(n) || GetLinkNpcIdx(n) != -1)
        return false;
    // Runs before the choice between attack and turning, so a click on an NPC out of reach closes
    // windows too.
    g_InterfaceManager.CloseGameWindows(1);
    const NpcInfo& info = g_Map.m_NpcInfo[n];
    if (g_Map.CanTargetNpc(n)) {
        CharAction attack = {};
        g_Map.GetNpcTarget(info.idx, info.uniq, attack);
        if (attack.uniq == -1)
            return false;
        g_Map.MarkActorCells(12, n, info.cell, 0);
        if (m_MyCharacter.GetModelIndex() == 2) {
            attack.code = kClickSkillAttack;
            attack.skill = 100;
        }
        m_MyCharacter.SetActionEvent(attack);
        // Records the NPC as the current target, undoing what ClearTarget left. The gauge starts
        // full at 100.
        m_bTargetIsPc = 0;
        m_bTargetMarked = 0;
        m_nTargetIndex = n;
        m_nTargetGauge = 100;
        return true;
    }
    const int w = m_nMapWidth;
    // Guards the division by the width and the index into m_NpcAttr below.
    if (w <= 0 || info.cell < 0 || info.idx < 0 || info.idx >= Player_Manager::kNpcModelCount)
        return false;
    const int myX = GetMyCellX(0), myZ = GetMyCellY(0);
    const int dx = info.cell % w - myX, dz = info.cell / w - myZ;
    // The reach is a square, not a circle: from cell (100, 100) an NPC at (116, 84) still turns,
    // one at (117, 100) does not.
    if (dx < -kTalkTurnReach || dx > kTalkTurnReach || dz < -kTalkTurnReach || dz > kTalkTurnReach ||
        g_Player_Manager.m_NpcAttr[info.idx].monster >= 3)
        return false;
    // The NPC turns to the middle of the player's cell. No action is set, so the character itself
    // does nothing.
    g_Map.m_NpcTable[n].FaceTo(static_cast<float>(myX) * 8.0f + 4.0f, static_cast<float>(myZ) * 8.0f + 4.0f);
    return false;
}

bool CPcManager::UseHeldItemOnHorse() {
    if (!IsClickItemHeld())
        return false;
    const int horse = m_MyCharacter.m_LinkInfo.lkIdx;
    // The sign test matters when there is no horse: a link index of -1 would otherwise equal a
    // hover index of -1.
    if (horse < 0 || g_Map.m_nHoveredNpc != horse)
        return false;
    const ItemRecord& item = g_InterfaceManager.m_HeldItem.m_Item;
    return g_HorseList.UseHorseItem(item.nItemCode, item.nSerial);
}

// Index -1 stands for no target. Picking up, walking and the forms that cannot walk end here, so
// an old target does not outlive them.
void CPcManager::ClearTarget() {
    m_bTargetIsPc = 0;
    m_bTargetMarked = 0;
    m_nTargetIndex = -1;
    m_nTargetGauge = 100;
}
