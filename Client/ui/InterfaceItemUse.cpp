// The right-click use of an inventory item by its code, and the right-click
// purchase from the NPC shop.
#include "EngineLibs/OBJ/HorseList.h"
#include "app/WorldInputMessages.h"
#include "net/ClientSession.h"
#include "player/PcManager.h"
#include "sound/SoundSystem.h"
#include "ui/InterfaceManager.h"
#include "ui/InterfaceRequests.h"
#include "ui/windows/GuildManager.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int kUseSound = 47;
constexpr int kOwnShopWindow = 37;

// What a code of the use table does.
enum class UseAction : uint8_t {
    Send,           // CM_319 with the row's kind (+ the code's offset in its range)
    LevelTicket,    // Send from the row's level on, else system message 76
    ConfirmUse,     // pending use, system message 227 (confirmation 17)
    QuestPair,      // Send after the quest pair's check
    ByKind,         // CPcManager::UseItemByKind with the row's kind
    NotWhileFlag4,  // Send, or system message 222 while state flag 4 is set
    ConfirmTicket,  // pending use, system message 262 (confirmation 16)
    PrivateShop,    // the own private shop's set-up
    TextInput,      // window 30 with the row's purpose
    HorseTextInput, // the same, only for a rider with a horse
    ConfirmKind,    // pending kind, system message 215 (confirmation 9)
    Horse,          // Send, only for a rider with a horse
    Buff,           // Send once while its buff is not active
    GuildMark,      // window 76 for the guild master
    AutoPlay,       // window 62
};

struct UseRow {
    // Both ends belong to the row; a single code has the same value in both.
    uint32_t dwFirst;
    uint32_t dwLast;
    UseAction action;
    int nKind;  // the use kind of dwFirst (ranges count up), or the purpose
    int nLevel; // LevelTicket: the lowest level
};

using A = UseAction;
// The ranges ascend and do not overlap, so one code has at most one row. A range fits only codes
// whose kinds run on without a gap: 0x10009051 to 0x1000906E give 240 to 269. Codes between rows,
// such as 0x10009070, cannot be used.
constexpr UseRow kUseTable[] = {
    {0x10009000, 0x10009005, A::Send, 102, 0},         {0x1000903D, 0x10009040, A::Send, 64, 0},
    {0x10009041, 0x10009041, A::Send, 69, 0},          {0x10009042, 0x10009044, A::Send, 143, 0},
    {0x10009045, 0x10009045, A::Send, 154, 0},         {0x10009046, 0x10009046, A::Send, 180, 0},
    {0x10009047, 0x10009047, A::Send, 211, 0},         {0x10009048, 0x10009050, A::Send, 230, 0},
    {0x10009051, 0x1000906E, A::Send, 240, 0},         {0x1000906F, 0x1000906F, A::Send, 272, 0},
    {0x10009071, 0x10009071, A::LevelTicket, 308, 10}, {0x10009072, 0x10009072, A::LevelTicket, 309, 40},
    {0x10009073, 0x10009073, A::LevelTicket, 310, 70}, {0x10009075, 0x10009077, A::Send, 312, 0},
    {0x10009C00, 0x10009C09, A::ConfirmUse, 0, 0},     {0x10009C0A, 0x10009C0A, A::QuestPair, 21, 0},
    {0x10009C0B, 0x10009C11, A::ConfirmUse, 0, 0},     {0x10009C12, 0x10009C12, A::QuestPair, 115, 0},
    {0x10009C14, 0x10009C17, A::ConfirmUse, 0, 0},     {0x10009C18, 0x10009C18, A::Send, 195, 0},
    {0x10009D08, 0x10009D08, A::ByKind, 3, 0},         {0x10009D09, 0x10009D09, A::ByKind, 2, 0},
    {0x10009D19, 0x10009D1C, A::NotWhileFlag4, 60, 0}, {0x10009D1D, 0x10009D1D, A::NotWhileFlag4, 112, 0},
    {0x10009D34, 0x10009D34, A::Send, 218, 0},         {0x10009D35, 0x10009D35, A::ByKind, 219, 0},
    {0x10009D36, 0x10009D36, A::ByKind, 220, 0},       {0x10009E33, 0x10009E38, A::ConfirmTicket, 0, 0},
    {0x10009F1A, 0x10009F1A, A::ConfirmUse, 0, 0},     {0x10009F24, 0x10009F24, A::PrivateShop, 0, 0},
    {0x10009F25, 0x10009F25, A::ConfirmUse, 0, 0},     {0x10009F26, 0x10009F26, A::QuestPair, 20, 0},
    {0x10009F29, 0x10009F2A, A::Send, 17, 0},          {0x10009F3E, 0x10009F3F, A::NotWhileFlag4, 58, 0},
    {0x10009F4A, 0x10009F4A, A::QuestPair, 116, 0},    {0x100D9F02, 0x100D9F02, A::TextInput, 1, 0},
    {0x100D9F03, 0x100D9F03, A::Send, 31, 0},          {0x100D9F07, 0x100D9F07, A::ConfirmKind, 32, 0},
    {0x100D9F08, 0x100D9F08, A::Horse, 30, 0},         {0x100D9F09, 0x100D9F09, A::HorseTextInput, 2, 0},
    {0x100D9F0C, 0x100D9F0C, A::TextInput, 5, 0},      {0x100D9F0F, 0x100D9F14, A::Horse, 33, 0},
    {0x100D9F15, 0x100D9F15, A::Send, 39, 0},          {0x100D9F16, 0x100D9F1E, A::Send, 70, 0},
    {0x100D9F1F, 0x100D9F24, A::Horse, 93, 0},         {0x100D9F25, 0x100D9F25, A::TextInput, 6, 0},
    {0x100D9F27, 0x100D9F27, A::ConfirmKind, 108, 0},  {0x100D9F28, 0x100D9F28, A::Send, 109, 0},
    {0x100D9F2C, 0x100D9F2C, A::Send, 110, 0},         {0x100D9F2D, 0x100D9F2D, A::Buff, 111, 0},
    {0x100D9F2E, 0x100D9F2F, A::Horse, 113, 0},        {0x100D9F30, 0x100D9F32, A::Horse, 117, 0},
    {0x100D9F33, 0x100D9F34, A::Send, 120, 0},         {0x100D9F35, 0x100D9F35, A::Horse, 122, 0},
    {0x100D9F36, 0x100D9F38, A::Horse, 124, 0},        {0x100D9F39, 0x100D9F3B, A::Send, 129, 0},
    {0x100D9F3C, 0x100D9F3E, A::Send, 146, 0},         {0x100D9F3F, 0x100D9F3F, A::Send, 153, 0},
    {0x100D9F40, 0x100D9F44, A::Send, 155, 0},         {0x100D9F45, 0x100D9F46, A::Send, 164, 0},
    {0x100D9F47, 0x100D9F47, A::Send, 167, 0},         {0x100D9F48, 0x100D9F49, A::Send, 169, 0},
    {0x100D9F4A, 0x100D9F51, A::Send, 172, 0},         {0x100D9F52, 0x100D9F5D, A::Send, 182, 0},
    {0x100D9F5E, 0x100D9F5E, A::Send, 181, 0},         {0x100D9F5F, 0x100D9F5F, A::Send, 194, 0},
    {0x100D9F60, 0x100D9F65, A::Send, 196, 0},         {0x100D9F66, 0x100D9F6C, A::Send, 204, 0},
    {0x100D9F6D, 0x100D9F6D, A::Send, 217, 0},         {0x100D9F6E, 0x100D9F6E, A::Send, 221, 0},
    {0x100D9F6F, 0x100D9F71, A::Send, 225, 0},         {0x100D9F72, 0x100D9F73, A::Send, 270, 0},
    {0x100D9F74, 0x100D9F74, A::Send, 274, 0},         {0x100D9F75, 0x100D9F75, A::Send, 273, 0},
    {0x100D9F76, 0x100D9F78, A::Send, 275, 0},         {0x100D9F79, 0x100D9F7B, A::Send, 279, 0},
    {0x100D9F7C, 0x100D9F7C, A::Send, 131, 0},         {0x100D9F7D, 0x100D9F7F, A::Send, 287, 0},
    {0x100D9F80, 0x100D9F80, A::GuildMark, 0, 0},      {0x100D9F81, 0x100D9F82, A::Send, 291, 0},
    {0x100D9F83, 0x100D9F87, A::Send, 296, 0},         {0x100F9FBA, 0x100F9FBA, A::AutoPlay, 0, 0},
    {0x100F9FBC, 0x100F9FBE, A::AutoPlay, 0, 0},
};

// Searches from the top and returns the first row that contains the code, or null when there is
// none.
const UseRow* FindUseRow(uint32_t dwCode) {
    for (const UseRow& row : kUseTable)
        if (dwCode >= row.dwFirst && dwCode <= row.dwLast)
            return &row;
    return nullptr;
}

// The message names the item only by its serial, carried in nValue; the item code is not sent.
void SendUse(int nKind, int nSerial) {
    UseByKindMsg msg = {};
    msg.header.wType = CM_USE_BY_KIND;
    msg.nKind = nKind;
    msg.nValue = nSerial;
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
}

// Ends a click that was handled, with the use sound. It also serves branches that only show a
// message, so true does not mean that a request was sent.
bool Taken() {
    g_SoundSystem.PlaySound(kUseSound, 0.0f, 0.0f, 0.0f);
    return true;
}

bool SendAndTake(int nKind, int nSerial) {
    SendUse(nKind, nSerial);
    return Taken();
}

// The own character's horse state: 0 no horse out, 1 riding, 2 and above
// its other states.
int OwnRideState() {
    return g_Pc.m_MyEntry.byHorseState;
}

// The quest of the quest item pairs: the pair's other code in the inventory
// lets the use go on; else three accepted quests refuse it (false), and
// the repeatable quest of the own body model is asked for.
bool CheckQuestPair(CInterfaceManager& ui, uint32_t dwCode) {
    // The pairs are 0x10009C0A with 0x10009F26 and 0x10009C12 with 0x10009F4A.
    const bool bFirstPair = dwCode == 0x10009C0A || dwCode == 0x10009F26;
    // The last branch stands for 0x10009F4A without testing it. This holds because the QuestPair
    // rows contain just these four codes; a new one would need its own branch.
    const int nPaired = dwCode == 0x10009C0A   ? 0x10009F26
                        : dwCode == 0x10009F26 ? 0x10009C0A
                        : dwCode == 0x10009C12 ? 0x10009F4A
                                               : 0x10009C12;
    // Holding the other half skips both the quest limit and the quest request.
    if (ui.InventoryHasItem(nPaired))
        return true;
    if (g_Pc.m_nQuestCount >= CPcManager::kAcceptedQuests) {
        ui.m_NoticePanel.PostOrQueue(ui.m_SysMsgTable[201].szText);
        ui.m_NoticePanel.PostOrQueue(ui.m_SysMsgTable[209].szText);
        return false;
    }
    // Models 0 and 1 ask for quest 505 and model 2 for 515 with the first pair; models 3 and 4 ask
    // for 563 with the second. Any other combination asks for nothing, yet the function still
    // returns true and the use is sent.
    const int model = g_Pc.m_MyEntry.nIndex;
    if (bFirstPair) {
        if (model == 0 || model == 1)
            SendCP_Quest(1, 3, 505);
        else if (model == 2)
            SendCP_Quest(1, 3, 515);
    } else if (model == 3 || model == 4) {
        SendCP_Quest(1, 3, 563);
    }
    return true;
}

} // namespace

// The guarded way into UseInventoryItem: goods held from the shop, a dead character or one of the
// listed windows being shown refuse the use before the cell is looked at.
bool CInterfaceManager::TryUseInventoryItem(int nKind, int nCell) {
    if (m_bHeldFromShop != 0 || g_Pc.m_MyCharacter.m_Action.code == CharAction::kDeath)
        return false;
    for (int window : {10, 37, 39, 62, 63})
        if (IsWindowShown(window))
            return false;
    return UseInventoryItem(nKind, nCell);
}

bool CInterfaceManager::UseInventoryItem(int nKind, int nCell) {
    // Only kind 0 is handled; other kinds are refused.
    if (nKind != 0)
        return false;
    const int slot = InventoryCellToSlot(nCell);
    if (slot == CItemSlot::kNoSlot)
        return false;
    // The slot number runs through all pages, so the division gives the page and the remainder the
    // place on it.
    const ItemRecord& item =
        m_Inventory[slot / CInventoryPage::kSlotCount].slots[slot % CInventoryPage::kSlotCount].m_Item;
    // Unsigned, to match the bounds of the use table and the offset computed from them.
    const uint32_t dwCode = static_cast<uint32_t>(item.nItemCode);
    const int nSerial = item.nSerial;
    const UseRow* row = FindUseRow(dwCode);
    // A code without a row is not usable by right-click. That covers code 0 of an empty slot too.
    if (row == nullptr)
        return false;
    // Ranges count the kind up with the code: 0x1000903F is 2 above its row's first code, so 64
    // becomes 66. For a single code the offset is 0.
    const int nKindOf = row->nKind + static_cast<int>(dwCode - row->dwFirst);

    switch (row->action) {
    case A::Send:
        return SendAndTake(nKindOf, nSerial);
    case A::LevelTicket:
        // A level equal to the row's is enough. Below it the click still counts as handled, with a
        // message and the sound but no request.
        if (m_Status.nLevel < row->nLevel) {
            ShowSystemMessage(76);
            return Taken();
        }
        return SendAndTake(nKindOf, nSerial);
    case A::ConfirmUse:
        // Nothing is sent yet. Serial and code are kept for the confirmation that system message
        // 227 opens.
        m_PendingItemUse.nValue = nSerial;
        m_PendingItemUse.nItemCode = static_cast<int32_t>(dwCode);
        ShowSystemMessage(227);
        return Taken();
    case A::QuestPair:
        // A refusal returns false without the use sound, as the check has already posted its
        // notices.
        if (!CheckQuestPair(*this, dwCode))
            return false;
        return SendAndTake(nKindOf, nSerial);
    case A::ByKind:
        // Takes the row's kind without the offset, which is the same thing as long as the ByKind
        // rows hold one code each.
        g_Pc.UseItemByKind(row->nKind, nSerial, 0);
        return Taken();
    case A::NotWhileFlag4:
        if (g_Pc.m_MyCharacter.HasStateFlag(4)) {
            ShowSystemMessage(222);
            return Taken();
        }
        return SendAndTake(nKindOf, nSerial);
    case A::ConfirmTicket:
        // While a reply is awaited the pending use is left untouched.
        if (m_bWaitingReply != 0)
            return false;
        m_PendingItemUse.nValue = nSerial;
        m_PendingItemUse.nItemCode = static_cast<int32_t>(dwCode);
        ShowSystemMessage(262);
        return Taken();
    case A::PrivateShop:
        OpenOwnPrivateShop(nSerial);
        return Taken();
    case A::HorseTextInput:
    case A::Horse:
        // Both horse actions need a current horse. Without one the click ends with the sound
        // alone; with one that is not out, state 0, message 214 explains it. Every other state
        // goes on.
        if (g_HorseList.Current() == nullptr)
            return Taken();
        if (OwnRideState() == 0) {
            ShowSystemMessage(214);
            return Taken();
        }
        // Horse sends at once, while HorseTextInput falls into the text input below, so these
        // cases must stay next to each other in this order.
        if (row->action == A::Horse)
            return SendAndTake(nKindOf, nSerial);
        [[fallthrough]];
    case A::TextInput:
        // Purpose and serial are stored before window 30 opens. The serial keeps the item known
        // while the text is typed.
        m_nTextInputPurpose = static_cast<uint8_t>(row->nKind);
        m_nTextInputTarget = nSerial;
        OpenWindow(30);
        return Taken();
    case A::ConfirmKind:
        // The kind is narrowed to one byte. The table's values 32 and 108 fit; a kind above 255
        // would be cut.
        m_PendingUseKind = static_cast<uint8_t>(row->nKind);
        m_PendingUseValue = nSerial;
        ShowSystemMessage(215);
        return Taken();
    case A::Buff:
        // An active buff refuses the item. The code is recorded right after sending, without
        // waiting for a reply, so a second click is already stopped here.
        if (HasBuffItemCode(dwCode))
            return false;
        SendUse(nKindOf, nSerial);
        AddBuffItemCode(dwCode);
        return Taken();
    case A::GuildMark:
        // A negative guild number means no guild and gets message 233. It is tested before the
        // master's id, so 234 is left for members who are not the master.
        if (g_Pc.m_MyEntry.nGuild < 0)
            ShowSystemMessage(233);
        else if (g_GuildManager.GetGuildMasterId() == g_Pc.m_MyEntry.nUnique)
            OpenWindow(76);
        else
            ShowSystemMessage(234);
        return Taken();
    case A::AutoPlay:
        OpenWindow(62);
        // Keeps the serial of the item that opened the window. TryUseInventoryItem refuses further
        // uses while window 62 is shown, so another right-click does not replace it.
        m_nAutoPlayTicket = nSerial;
        return Taken();
    }
    // Every action returns inside the switch; this line only answers a value outside the enum.
    return false;
}

// The checks run in a fixed order and the first that fails shows the only message. No shop state
// is touched until all have passed.
void CInterfaceManager::OpenOwnPrivateShop(int nSerial) {
    if (g_Pc.IsRidingHorse(256)) {
        ShowSystemMessage(188);
        return;
    }
    if (g_Pc.m_MyCharacter.HasStateFlag(5)) {
        ShowSystemMessage(189);
        return;
    }
    if (IsAnyItemHeld()) {
        ShowSystemMessage(203);
        return;
    }
    const int action = g_Pc.m_MyCharacter.m_Action.code;
    // Only action codes 0 and 5000 allow the shop to be set up.
    if (action != 0 && action != 5000) {
        ShowSystemMessage(192);
        return;
    }
    // With the window already open nothing is changed, so the serial and limits of the running
    // set-up stay.
    if (IsWindowShown(kOwnShopWindow))
        return;
    m_PrivateShop.m_nShopItemSerial = nSerial;
    const int level = m_Status.nLevel;
    m_nShopOwnerLevel = level;
    // Up to level 20 the limit is 10, from 21 to 40 it is 20, and from 41 on 30. A level of 0 or
    // below leaves the former limit.
    if (level > 0)
        m_PrivateShop.m_nShopSaleMax = level <= 20 ? 10 : level <= 40 ? 20 : 30;
    m_bShopWindowSet = 1;
    m_PrivateShop.m_bShopSetUp = 1;
    OpenWindow(kOwnShopWindow);
    ResetPrivateShopState();
    // Closes the listed windows once the shop window is open.
    for (int window : {10, 9, 21, 45, 35, 36})
        CloseWindow(window);
    m_bShopFirstOpen = 1;
}

bool CInterfaceManager::BuyShopItem(int nCell) {
    // Refuses while an item is held, without a cell, or while an earlier request still waits for
    // its reply.
    if (m_bItemHeld != 0 || nCell == -1 || m_bWaitingReply == 1)
        return false;
    const int slot = NpcShopCellToSlot(nCell);
    if (slot == CItemSlot::kNoSlot)
        return false;
    const int code =
        m_NpcShop[slot / CNpcShopPage::kSlotCount].slots[slot % CNpcShopPage::kSlotCount].m_Item.nItemCode;
    // An empty shop slot has code 0, so no request is sent for it.
    if (code == 0)
        return false;
    Cm290Msg msg = {};
    msg.header.wType = CM_290;
    msg.nItemCode = code;
    // One right-click asks for one piece.
    msg.nCount = 1;
    // The shop id is the one stored by FillNpcShopGrid, so it belongs to the shop whose goods were
    // filled in last.
    msg.nShopId = m_nNpcShopId;
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
    // Set once the request is out; until it is cleared, further clicks stop at the first test and
    // cannot buy twice.
    m_bWaitingReply = 1;
    return true;
}
