// Clicks on the windows that move items: the inventory and equipment (6 and
// 90), the NPC shop (9), the trade (10) with the amount window (20), the
// warehouse (21) and the private-shop windows (37, 38, 39).
#include "ui/InterfaceManager.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "app/Utilities.h"
#include "app/WorldInputMessages.h"
#include "app/WorldInputPending.h"
#include "net/ClientSession.h"
#include "net/MessageTypes.h"
#include "net/SessionMessages.h"
#include "player/PcManager.h"
#include "ui/InterfaceRequests.h"
#include "ui/ItemWindowRequests.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/SkillManager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

constexpr int kInventoryWindow = 6;
constexpr int kEquipmentWindow = 28;
constexpr int kShopWindow = 9;
constexpr int kTradeWindow = 10;
constexpr int kAmountWindow = 20;
constexpr int kWarehouseWindow = 21;
constexpr int kServiceWindow = 45;
constexpr int kOwnShopWindow = 37;
constexpr int kPriceWindow = 38;
constexpr int kVisitedShopWindow = 39;
constexpr int kMessageBoxWindow = 12;
constexpr int kNoRoomSection = 2;     // the no-room text: interface text 5 of the third section
constexpr int kNotHereSection = 1;    // interface text 5 of the second section
constexpr int kFromEquipmentText = 4; // interface text 4 of the third section
constexpr int kNoRoomText = 5;
constexpr int kShopLeaveKind = 2;
constexpr int kRingType = 11;
constexpr int kPotionType = 9;
// The equipment slot of slot group 9: a ring goes there when it holds one.
constexpr int kSecondRingSlot = 8;
// Cells are numbered through all pages, so one index names both page and slot: three pages here,
// four in the warehouse.
constexpr int kInventoryCells = 3 * CInventoryPage::kSlotCount;
constexpr int kWarehouseCells = 4 * CWarehousePage::kSlotCount;

// A button's pressed state also serves as state of the window, such as the lock in the trade or
// the direction of a warehouse money transfer, so changing it changes what later clicks do.
bool Pressed(const CInterfaceManager& ui, int nWindow, int nControl) {
    return ui.m_pInterfaceMenu[nWindow].m_Controls[nControl].m_nPressed != 0;
}

void SetPressed(CInterfaceManager& ui, int nWindow, int nControl, int nPressed) {
    ui.m_pInterfaceMenu[nWindow].m_Controls[nControl].m_nPressed = nPressed;
}

bool IsHorseItem(int nItemCode) {
    return std::find(std::begin(kHorseItemCodes), std::end(kHorseItemCodes), nItemCode) !=
           std::end(kHorseItemCodes);
}

// The type sits in bits 12 to 15 of the code: 0xB123 gives 11, the ring type.
int ItemType(int nItemCode) {
    return (nItemCode >> 12) & 0xF;
}

// The size sent is that of T, so the argument must have the full message type; through a base type
// the rest would be cut off.
template <class T> void SendRequest(T msg) {
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
}

// The clicks here use kind 1 for an item with its serial and cell, 3 for money, 4 for the lock,
// and 5 and 7 for controls 4 and 1. Where a field has no meaning the callers pass -1 or 0.
void SendTrade(uint8_t byKind, int nValue, uint8_t byCell) {
    TradeRequestMsg msg = {};
    msg.header.wType = CM_271;
    msg.byKind = byKind;
    msg.nValue = nValue;
    msg.byValue = byCell;
    SendRequest(msg);
}

void SendOwnShop(uint8_t bySubCommand) {
    PrivateShopOpenMsg msg = {};
    msg.header.wType = SM_PRIVATESHOP;
    msg.byOpen = bySubCommand;
    SendRequest(msg);
}

// A text box's text into a fixed field, cut at the field and terminated.
void CopyBoxText(char* pszOut, size_t nSize, const char* pszText) {
    // One byte is kept for the terminator: a 32-byte field takes at most 31 characters. The rest
    // is zeroed, so no older text stays behind. nSize must not be 0, since nSize - 1 would wrap.
    const size_t n = strnlen(pszText, nSize - 1);
    std::memcpy(pszOut, pszText, n);
    std::memset(pszOut + n, 0, nSize - n);
}

} // namespace

// Reads leading blanks, one sign and digits, and stops at the first other character: " -15x" gives
// -15, "x15" gives 0. Unlike a plain conversion it cannot overflow; the result stays at the edge
// of the int range.
int ParseAmountText(const char* pszText) {
    if (pszText == nullptr)
        return 0;
    const char* p = pszText;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool bNegative = false;
    if (*p == '-' || *p == '+')
        bNegative = *p++ == '-';
    // 64 bits hold the step value * 10 + digit as well as 2147483648, which is one more than an
    // int can hold but is needed to reach the lowest negative int.
    int64_t value = 0;
    bool bDigits = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        bDigits = true;
        // Beyond the int range the value stays at its edge.
        value = std::min<int64_t>(value * 10 + (*p - '0'), int64_t{INT32_MAX} + 1);
    }
    if (!bDigits)
        return 0;
    if (bNegative)
        return static_cast<int>(-value);
    return static_cast<int>(std::min<int64_t>(value, INT32_MAX));
}

// Reads the shared box 0, limits the amount to the money it can come from, writes the result back
// into the box and returns it. Since both drawing and confirming call it, the amount shown and the
// amount sent follow the same limit.
int CInterfaceManager::UpdateEnteredAmount() {
    CEditBox& box = m_EditBox[0];
    int amount = ParseAmountText(box.GetText());
    // A negative number is wiped rather than turned positive; the box is then empty and stays so
    // below.
    if (amount < 0) {
        box.ClearText();
        amount = 0;
    }
    // The player's own money is the limit unless the amount comes from elsewhere: the warehouse
    // money while warehouse button 7 is down, otherwise the service money while window 45 is
    // shown. The warehouse button goes first when both apply.
    uint32_t limit = m_Status.dwMoney;
    if (Pressed(*this, kWarehouseWindow, 7))
        limit = static_cast<uint32_t>(m_nStorageMoney);
    else if (IsWindowShown(kServiceWindow))
        limit = m_dwServiceMoney;
    // The amount is not negative here, so the unsigned comparison is exact. The cast back is
    // reached only when the limit is no larger than the amount and therefore fits an int: a limit
    // of 3000000000 never gets there.
    if (static_cast<uint32_t>(amount) >= limit)
        amount = static_cast<int>(limit);
    m_nEnteredAmount = amount;
    char text[16];
    std::snprintf(text, sizeof(text), "%d", amount);
    // An empty box stays empty, so the player does not find a 0 to delete. Any other text is
    // normalized: "007" becomes "7" and "abc" becomes "0".
    if (amount != 0 || box.GetText()[0] != '\0')
        box.SetText(text);
    return amount;
}

// Drawing also corrects the box, so a number typed above the limit is replaced the next time the
// window is drawn, before any button is pressed.
void CInterfaceManager::DrawAmountWindow() {
    const int amount = UpdateEnteredAmount();
    const MenuControl& base = m_pInterfaceMenu[kAmountWindow].m_Controls[0];
    m_EditBox[0].Draw(static_cast<int>(base.m_fX) + 10, static_cast<int>(base.m_fY) + 29,
                      GetMoneyColor(amount, 0), 0);
}

void CInterfaceManager::AddNoRoomLine() {
    g_ChatManager.AddChatLine(GetInterfaceText(kNoRoomSection, kNoRoomText), CChatManager::kSystem);
}

// The checks every inventory click passes first; true means the click is used up and
// OnInventoryClick does nothing more. Their order decides which message the player sees when
// several apply.
bool CInterfaceManager::InventoryClickRefused(int nControl) {
    // PlaceOnOwnShop locks the inventory while a price is being asked, so the item just put up for
    // sale cannot be moved meanwhile.
    if (m_bInventoryUnlocked == 0) {
        ShowSystemMessage(183);
        return true;
    }
    // Only the grid, 16, and controls 2 to 13 are held back here; page and window buttons go on to
    // the next checks.
    if (m_bShopViewDone == 0 && (nControl == 16 || (nControl >= 2 && nControl <= 13))) {
        HideMessageBox();
        ShowSystemMessage(191);
        return true;
    }
    // While the box for action 23 is open, a click on the grid counts as its button 2 and does not
    // drop anything.
    if (nControl == 16 && m_nMessageBoxAction == 23 && IsWindowShown(kMessageBoxWindow)) {
        OnMessageBoxClick(2);
        return true;
    }
    // With window 39 shown every click is refused. Page buttons have already changed by the press,
    // so theirs is turned back to keep it in step with the page still shown.
    if (IsWindowShown(kVisitedShopWindow)) {
        if (nControl >= 17 && nControl <= 19) {
            MenuControl& control = m_pInterfaceMenu[kInventoryWindow].m_Controls[nControl];
            control.m_nPressed = control.m_nPressed != 0 ? 0 : 1;
        }
        return true;
    }
    return false;
}

bool CInterfaceManager::OnInventoryClick(int nWindow, int nControl) {
    if (InventoryClickRefused(nControl))
        return true;
    if (nWindow != kInventoryWindow) {
        // Window 90's slots 1..6 are equipment slots as well.
        if (nControl >= 1 && nControl <= 6)
            EquipFromCursor();
        return false;
    }
    if (nControl >= 0 && nControl <= 13) {
        EquipFromCursor();
        return false;
    }
    switch (nControl) {
    case 14:
        // The press has already changed the button, so its state tells what is wanted: down opens
        // the equipment window, up closes it.
        if (Pressed(*this, kInventoryWindow, 14)) {
            OpenWindow(kEquipmentWindow);
        } else {
            OpenWindow(kInventoryWindow);
            CloseWindow(kEquipmentWindow);
        }
        break;
    case 16:
        DropOnInventoryGrid();
        break;
    case 17:
    case 18:
    case 19:
        SelectInventoryPage(nControl - 17);
        break;
    case 20:
        CloseWindow(kEquipmentWindow);
        OpenWindow(kInventoryWindow);
        m_nInventoryViewMode = 1;
        break;
    case 21:
        OpenWindow(kEquipmentWindow);
        OpenWindow(kInventoryWindow);
        m_nInventoryViewMode = 2;
        break;
    case 22:
        // An item taken from the NPC shop needs the grid to be dropped on, so the inventory stays
        // open while one is on the cursor.
        if (m_bHeldFromShop == 0) {
            CloseWindow(kInventoryWindow);
            m_nInventoryViewMode = 0;
        }
        break;
    case 23:
        OnHorseButton();
        break;
    case 24:
        if (IsWindowShown(kWarehouseWindow))
            CloseWindow(kWarehouseWindow);
        else
            OpenWindow(kWarehouseWindow);
        break;
    default:
        break;
    }
    return false;
}

// Asks the server to equip the item on the cursor; nothing is moved here. Only items held from the
// bag or the equipment qualify, and goods from the warehouse, shop or service give a chat line
// instead.
void CInterfaceManager::EquipFromCursor() {
    if (m_bHeldFromWarehouse != 0 || m_bHeldFromShop != 0 || m_bHeldFromService != 0) {
        if (m_HeldItem.m_Item.nItemCode != 0)
            g_ChatManager.AddChatLine(GetInterfaceText(kNotHereSection, kNoRoomText), CChatManager::kSystem);
        return;
    }
    if (m_bItemHeld == 0 || m_bWaitingReply != 0)
        return;
    const ItemRecord& held = m_HeldItem.m_Item;
    // Horse items go through DropHeldItem instead of the equip message, and only from state 0. The
    // position is stored before that call, and in any other state the click does nothing.
    if (IsHorseItem(held.nItemCode)) {
        if (m_HeldItem.m_nState == 0) {
            m_nHeldFromPosition = held.nPosition;
            DropHeldItem(1);
        }
        return;
    }
    EquipItemMsg msg = {};
    msg.header.wType = CM_282;
    msg.nItemCode = held.nItemCode;
    msg.nSerial = held.nSerial;
    const int type = ItemType(held.nItemCode);
    if (type == kRingType) {
        // With an item in slots[8] the ring asks for group 9, otherwise for group 8.
        msg.bySlotGroup = m_Equipment[0].slots[kSecondRingSlot].m_Item.nItemCode != 0 ? 9 : 8;
    } else if (type == kPotionType) {
        // A potion for another job or above the player's level is dropped silently before anything
        // is sent. A required level of 30 passes at level 30.
        if (!CItemSlot::IsForOwnJob(held.nItemCode, &m_HeldItem, 0) ||
            CItemSlot::GetRequiredLevel(held.nItemCode) > m_Status.nLevel)
            return;
        // Kind 2 asks for group 3, any other kind for group 2.
        msg.bySlotGroup = GetPotionKind(held.nItemCode) == 2 ? 3 : 2;
        SendRequest(msg);
        m_bWaitingReply = 1;
        return;
    } else {
        msg.bySlotGroup = static_cast<uint8_t>(GetItemTypeGroup(type));
    }
    SendRequest(msg);
}

// One click has four meanings, depending on where the held item came from: buying from the NPC
// shop, taking out of the warehouse, taking back from the service, or moving and unequipping an
// own item. All of them need a free cell, and the sources are tested in that order.
void CInterfaceManager::DropOnInventoryGrid() {
    const ItemRecord& held = m_HeldItem.m_Item;
    if (held.nItemCode == 0 || m_nHoverItemKind != 0 || m_nHoverItemSlot < 0 ||
        m_nHoverItemSlot >= kInventoryCells)
        return;
    const int target = m_nHoverItemSlot;
    // The query answers through the last three arguments. The cell takes the item only if no code
    // and no serial came back and nFits is not 0.
    int nOutCode = 0, nOutSerial = 0, nFits = 0;
    QueryInventoryCell(held.nItemCode, target, nOutCode, nOutSerial, nFits);
    const bool bFits = nOutCode == 0 && nOutSerial == 0 && nFits != 0;
    // Buying asks for one piece and needs a shop id; -1 means no shop is set. The item stays on
    // the cursor after the request.
    if (m_bHeldFromShop != 0) {
        if (m_nNpcShopId == -1 || m_bWaitingReply != 0)
            return;
        if (!bFits) {
            AddNoRoomLine();
            return;
        }
        Cm290Msg msg = {};
        msg.header.wType = CM_290;
        msg.nItemCode = held.nItemCode;
        msg.nCount = 1;
        msg.nShopId = m_nNpcShopId;
        msg.nTarget = target;
        SendRequest(msg);
        m_nHeldFromPosition = target;
        m_bWaitingReply = 1;
    } else if (m_bHeldFromWarehouse != 0) {
        if (m_bWaitingReply != 0)
            return;
        if (!bFits) {
            AddNoRoomLine();
            return;
        }
        WarehouseItemMsg msg = {};
        msg.header.wType = CM_WAREHOUSE_413;
        msg.nItemCode = held.nItemCode;
        msg.nSerial = held.nSerial;
        msg.bySourcePage = m_byHeldWarehousePage;
        msg.byTargetCell = static_cast<uint8_t>(target);
        // Direction 1 takes an item out of the warehouse; DropOnWarehouseGrid uses 0 for putting
        // in and 2 for moving within it.
        msg.byDirection = 1;
        SendRequest(msg);
        m_nHeldFromPosition = target;
        m_bWaitingReply = 1;
    } else if (m_bHeldFromService != 0) {
        if (!bFits) {
            AddNoRoomLine();
            return;
        }
        ServiceTakeBackMsg msg = {};
        msg.header.wType = CM_449;
        msg.byKind = 4;
        // For a service item m_nHeldFromPosition is still the service slot it was taken from, so
        // it goes out as the source and is not replaced by the target.
        msg.byServiceSlot = static_cast<uint8_t>(m_nHeldFromPosition);
        msg.byTargetSlot = static_cast<uint8_t>(target);
        msg.nItemCode = held.nItemCode;
        msg.nSerial = held.nSerial;
        SendRequest(msg);
        // This branch does not wait for a reply: the cursor is emptied at once. held refers to the
        // item being cleared, so the message must be filled and sent first.
        m_bHeldFromService = 0;
        ClearHeldItem();
        UpdateHeldItemCursor();
    } else if (m_bItemHeld != 0 && m_bWaitingReply == 0) {
        if (!bFits) {
            AddNoRoomLine();
            return;
        }
        // State 0 is an item from the bag, which only changes its cell; any other state was worn
        // and needs the unequip request.
        if (m_HeldItem.m_nState == 0) {
            MoveItemMsg msg = {};
            msg.header.wType = CM_379;
            msg.nItemCode = held.nItemCode;
            msg.nSerial = held.nSerial;
            msg.nTarget = target;
            SendRequest(msg);
        } else {
            UnequipItemMsg msg = {};
            msg.header.wType = CM_280;
            msg.nItemCode = held.nItemCode;
            msg.nTarget = target;
            msg.nSerial = held.nSerial;
            SendRequest(msg);
            const int kind = GetPotionKind(held.nItemCode);
            // Taking off a potion of kind 1 or 2 sets booster counter 0 or 1 to zero without
            // waiting for the reply.
            if (kind == 1 || kind == 2)
                SetBoosterCounter(kind - 1, 0);
        }
        // The target is remembered while the request is open, and m_bWaitingReply keeps a second
        // drop from sending another one.
        m_nHeldFromPosition = target;
        m_bWaitingReply = 1;
    }
}

// The link value decides the request: 1 sends CM_456 with 0, 0 if the current horse has a state
// below 255, and 2 sends it with 1, 255. Any other value, or link 1 without such a horse, shows
// message 214.
void CInterfaceManager::OnHorseButton() {
    const uint8_t link = g_Pc.m_MyCharacter.m_LinkInfo.link;
    if (link == 1) {
        const HorseInfo* horse = g_HorseList.Current();
        if (horse != nullptr && horse->state < 255)
            g_Pc.SendCM_456(0, 0);
        else
            ShowSystemMessage(214);
        return;
    }
    if (link != 2) {
        ShowSystemMessage(214);
        return;
    }
    // While button 45 of window 5 is down nothing is sent; the horse button is only kept pressed.
    if (Pressed(*this, 5, 45)) {
        SetPressed(*this, kInventoryWindow, 23, 1);
        return;
    }
    const int job = g_Pc.m_MyEntry.nJob;
    // Jobs 33 and 34 in state 1 first send a request for skill 353 or 411, along with whether that
    // skill is active now, and then the horse request follows as for everyone else.
    if (g_Pc.m_MyEntry.byState == 1 && (job == 33 || job == 34)) {
        SkillRequestMsg msg = {};
        msg.header.wType = CM_SKILL_REQUEST;
        msg.nSkill = job == 33 ? 353 : 411;
        msg.byActive = g_SkillManager.IsActiveSkill(msg.nSkill) ? 1 : 0;
        msg.nKind = -1;
        msg.nUnique = -1;
        SendRequest(msg);
    }
    g_Pc.SendCM_456(1, 255);
}

void CInterfaceManager::OnNpcShopClick(int nControl) {
    if (IsWindowShown(kVisitedShopWindow))
        return;
    switch (nControl) {
    case 0:
        if (m_nMessageBoxAction == 23)
            m_NoticePanel.ClearChannel(3);
        // Control 0 takes what is on the cursor. An own item is offered for sale and stays held
        // while the reply is awaited, and the flag prevents selling it twice.
        if (m_bItemHeld != 0 && m_bWaitingReply == 0) {
            SellItemMsg msg = {};
            msg.header.wType = CM_299;
            msg.nItemCode = m_HeldItem.m_Item.nItemCode;
            msg.nSerial = m_HeldItem.m_Item.nSerial;
            SendRequest(msg);
            m_bWaitingReply = 1;
        }
        // Goods picked up here but not bought are put back without a message. With the item code
        // at 0, the drop handlers treat the cursor as empty.
        if (m_bHeldFromShop != 0) {
            m_bHeldFromShop = 0;
            m_HeldItem.m_Item.nItemCode = 0;
            m_HeldItem.m_Item.nSerial = 0;
            m_HeldItem.m_Item.nPosition = 0;
            UpdateHeldItemCursor();
        }
        break;
    case 1:
    case 2:
    case 3:
        // The three pages exclude each other: control 2 sets page 1 and clears 0 and 2, in the
        // flags and in the buttons.
        for (int p = 0; p < 3; ++p) {
            m_bShopPage[p] = p == nControl - 1 ? 1 : 0;
            SetPressed(*this, kShopWindow, 1 + p, m_bShopPage[p]);
        }
        break;
    case 4:
        CloseWindow(kShopWindow);
        break;
    default:
        break;
    }
}

// An item on the cursor blocks controls 1 to 4; only the offer grid, control 7, accepts one.
bool CInterfaceManager::OnTradeClick(int nControl) {
    if (IsWindowShown(kVisitedShopWindow))
        return false;
    const bool bHolding = IsAnyItemHeld();
    const bool bOwnLock = Pressed(*this, kTradeWindow, 3);
    switch (nControl) {
    case 1:
        if (bHolding)
            break;
        // Kind 7 goes out only when buttons 3 and 5 are both down; before that, message 48 is
        // shown.
        if (bOwnLock && Pressed(*this, kTradeWindow, 5))
            SendTrade(7, -1, 0);
        else
            ShowSystemMessage(48);
        break;
    case 2: {
        // The money of the offer can no longer be changed once button 3 or 5 is down, and a second
        // amount window is not opened.
        if (bHolding || IsWindowShown(kAmountWindow) || bOwnLock || Pressed(*this, kTradeWindow, 5))
            break;
        const MenuControl& base = m_pInterfaceMenu[kTradeWindow].m_Controls[0];
        OpenWindow(kAmountWindow);
        MoveWindowControls(kAmountWindow, static_cast<int>(base.m_fX) - 134,
                           static_cast<int>(base.m_fY) + 411);
        break;
    }
    case 3:
        // The lock button is set by the trade reply, not by its press.
        if (bHolding)
            break;
        // The lock cannot be released here: a second press only shows message 144.
        if (bOwnLock)
            ShowSystemMessage(144);
        else if (!Pressed(*this, kTradeWindow, 1))
            SendTrade(4, -1, 0);
        break;
    case 4:
        if (!bHolding)
            SendTrade(5, -1, 0);
        break;
    case 7:
        OfferTradeItem();
        break;
    default:
        break;
    }
    return false;
}

// Puts the held bag item into the own offer. The checks run from the item to the cell, and nothing
// changes locally until the last one has passed.
void CInterfaceManager::OfferTradeItem() {
    if (m_bItemHeld == 0 || Pressed(*this, kTradeWindow, 3))
        return;
    const int code = m_HeldItem.m_Item.nItemCode;
    const int partner = g_Pc.FindPcIndex(m_nTradePartner);
    // A horse item must suit the partner who would receive it: the first code goes with nIndex 0
    // and 1, the second with 2, the third with 3 and 4. If the partner is not found, this check is
    // left out.
    if (partner >= 0 && partner < CPcManager::kMaxPcs && IsHorseItem(code)) {
        const int body = g_Pc.m_PcTable[partner].nIndex;
        const bool bFits = (code == kHorseItemCodes[0] && (body == 0 || body == 1)) ||
                           (code == kHorseItemCodes[1] && body == 2) ||
                           (code == kHorseItemCodes[2] && (body == 3 || body == 4));
        if (!bFits) {
            ShowSystemMessage(153);
            return;
        }
    }
    // Only a bag item is offered: one taken from the equipment or the horse
    // is refused with the line the storage gives it.
    if (m_HeldItem.m_nState != 0) {
        g_ChatManager.AddChatLine(GetInterfaceText(kNoRoomSection, kFromEquipmentText),
                                  CChatManager::kSystem);
        return;
    }
    // The cell under the mouse in the own offer grid.
    if (m_bWaitingReply != 0 || !GetTradeCellAtMouse())
        return;
    // The offer grid has six columns, so column 2 of row 1 is cell 2 + 6 * 1 = 8.
    const int cell = m_nCellCol + 6 * m_nCellRow;
    int nOutCode = 0, nOutSerial = 0, nFits = 0;
    QueryTradeCell(code, cell, nOutCode, nOutSerial, nFits);
    if (nOutCode != 0 || nOutSerial != 0 || nFits == 0) {
        AddNoRoomLine();
        return;
    }
    SendTrade(1, m_HeldItem.m_Item.nSerial, static_cast<uint8_t>(cell));
    // The item returns to the bag while it is on offer, and only then is the cursor cleared,
    // because the request and the bag both read it from m_HeldItem.
    PutInventoryItem(m_HeldItem.m_Item);
    ClearHeldItem();
    UpdateHeldItemCursor();
    m_bWaitingReply = 1;
}

// The amount window is shared, so the windows and buttons that are active decide what the number
// is for, and the first match wins. The amount is read again here because the text may have
// changed since the last drawing.
void CInterfaceManager::ConfirmAmountWindow() {
    const int amount = UpdateEnteredAmount();
    // The lock counts only while the trade window is shown. It is tested first, so a locked offer
    // keeps its money.
    if (Pressed(*this, kTradeWindow, 3) && IsWindowShown(kTradeWindow)) {
        ShowSystemMessage(145);
    } else if (IsWindowShown(48)) {
        // For window 48 the amount is only stored; nothing is sent yet.
        m_Service.nMailMoney = amount;
    } else if (IsWindowShown(kTradeWindow)) {
        SendTrade(3, amount, 0);
    } else if (Pressed(*this, kWarehouseWindow, 6) || Pressed(*this, kWarehouseWindow, 7)) {
        WarehouseMoneyMsg msg = {};
        msg.header.wType = CM_WAREHOUSE_413;
        // Button 6 puts money in and button 7 takes it out, which matches the limit
        // UpdateEnteredAmount applied.
        msg.nDirection = Pressed(*this, kWarehouseWindow, 6) ? 0 : 1;
        msg.nAmount = amount;
        msg.byKind = 3;
        SendRequest(msg);
    } else if (Pressed(*this, kServiceWindow, 2)) {
        ServiceAmountMsg msg = {};
        msg.header.wType = CM_449;
        msg.byKind = 1;
        msg.byService = m_Service.AmountKind();
        msg.nAmount = amount;
        SendRequest(msg);
    }
    // Closes in every case, also when the amount was refused or no branch matched.
    CloseWindow(kAmountWindow);
}

void CInterfaceManager::OnAmountClick(int nControl) {
    if (nControl == 2)
        ConfirmAmountWindow();
    else if (nControl == 3)
        CloseWindow(kAmountWindow);
}

// The result is true only for the money buttons 6 and 7, whose pressed state is set here and must
// outlast the click: ConfirmAmountWindow reads it to find the direction.
bool CInterfaceManager::OnWarehouseClick(int nControl) {
    if (IsWindowShown(kVisitedShopWindow))
        return false;
    switch (nControl) {
    case 1:
        DropOnWarehouseGrid();
        break;
    case 2:
    case 3:
    case 4:
    case 5:
        SelectWarehousePage(nControl - 2);
        break;
    case 6:
    case 7:
        // The button stays down while its amount is asked; the reply to the
        // amount releases it.
        if (Pressed(*this, kWarehouseWindow, nControl)) {
            // Pressing a button that is already down releases it, which also withdraws the
            // direction it stood for.
            SetPressed(*this, kWarehouseWindow, nControl, 0);
        } else if (!IsWindowShown(kAmountWindow)) {
            const MenuControl& button = m_pInterfaceMenu[kWarehouseWindow].m_Controls[nControl];
            OpenWindow(kAmountWindow);
            MoveWindowControls(kAmountWindow, static_cast<int>(button.m_fX) - 134,
                               static_cast<int>(button.m_fY) + 408);
            SetPressed(*this, kWarehouseWindow, nControl, 1);
        }
        return true;
    case 8:
        CloseWindow(kWarehouseWindow);
        break;
    default:
        break;
    }
    return false;
}

// Takes an item from the bag or from another warehouse cell. Goods on the cursor from the NPC shop
// or the service are ignored.
void CInterfaceManager::DropOnWarehouseGrid() {
    const ItemRecord& held = m_HeldItem.m_Item;
    if (held.nItemCode == 0 || m_nHoverWarehouseCell < 0 || m_nHoverWarehouseCell >= kWarehouseCells)
        return;
    const int target = m_nHoverWarehouseCell;
    WarehouseItemMsg msg = {};
    msg.header.wType = CM_WAREHOUSE_413;
    msg.nItemCode = held.nItemCode;
    msg.nSerial = held.nSerial;
    // Splits the running cell number: cell kSlotCount + 3 is slot 3 of page 1. The range check
    // above keeps the page within 0 to 3.
    msg.byTargetPage = static_cast<uint8_t>(target / CWarehousePage::kSlotCount);
    msg.byTargetCell = static_cast<uint8_t>(target % CWarehousePage::kSlotCount);
    if (m_bItemHeld != 0) {
        // Worn items have to pass through the bag first; they are refused with a chat line.
        if (m_HeldItem.m_nState != 0) {
            g_ChatManager.AddChatLine(GetInterfaceText(kNoRoomSection, kFromEquipmentText),
                                      CChatManager::kSystem);
            return;
        }
        msg.byDirection = 0;
    } else if (m_bHeldFromWarehouse != 0) {
        msg.bySourcePage = m_byHeldWarehousePage;
        msg.byDirection = 2;
    } else {
        return;
    }
    // Tested after the source, so a worn item gets its chat line even while a reply is pending.
    if (m_bWaitingReply != 0)
        return;
    int nOutCode = 0, nOutSerial = 0, nFits = 0;
    QueryWarehouseCell(held.nItemCode, target, nOutCode, nOutSerial, nFits);
    if (nOutCode != 0 || nOutSerial != 0 || nFits == 0) {
        AddNoRoomLine();
        return;
    }
    SendRequest(msg);
    m_nHeldFromPosition = target;
    m_bWaitingReply = 1;
}

// Serves three windows. 38 is handed on and 39 only sends a sub-command; the rest is window 37,
// which shows either the own shop, m_bShopSetUp 1, or someone else's.
void CInterfaceManager::OnPrivateShopClick(int nWindow, int nControl) {
    PrivateShopBlock& shop = m_PrivateShop;
    if (nWindow == kPriceWindow) {
        OnPriceWindowClick(nControl);
        return;
    }
    if (nWindow == kVisitedShopWindow) {
        if (nControl == 1 || nControl == 2)
            SendOwnShop(3);
        else if (nControl == 3)
            SendOwnShop(2);
        return;
    }
    // Control 3 clears this flag once it has asked its question, so window 37 ignores clicks until
    // the flag is set again.
    if (m_bShopWindowSet == 0)
        return;
    // For the own shop every click first saves both text boxes, so title and message are current
    // whichever button follows. The second pair is copied from the cut versions and matches them.
    if (shop.m_bShopSetUp == 1) {
        CopyBoxText(shop.m_ShopTitle, sizeof(shop.m_ShopTitle), m_EditBox[7].GetText());
        CopyBoxText(shop.m_ShopMessage, sizeof(shop.m_ShopMessage), m_EditBox[8].GetText());
        CopyBoxText(m_szShopTexts[2], sizeof(m_szShopTexts[2]), shop.m_ShopTitle);
        CopyBoxText(m_szShopTexts[3], sizeof(m_szShopTexts[3]), shop.m_ShopMessage);
    }
    switch (nControl) {
    case 1:
    case 2:
        if (nControl == 1)
            HideMessageBox();
        if (shop.m_bShopSetUp == 1) {
            // On the first opening the shop is given up locally: windows closed, goods cleared,
            // and the inventory unlocked in case a price was still being asked. Later on,
            // sub-command 3 is sent instead.
            if (m_bShopFirstOpen == 1) {
                for (int w : {kOwnShopWindow, kVisitedShopWindow, kPriceWindow})
                    CloseWindow(w);
                ClearPrivateShop();
                m_bInventoryUnlocked = 1;
            } else {
                SendOwnShop(3);
            }
        } else {
            PrivateShopMsg msg = {};
            msg.header.wType = CM_PRIVATESHOP_437;
            msg.byKind = kShopLeaveKind;
            msg.nValue = static_cast<int32_t>(m_nVisitedShopOwner);
            SendRequest(msg);
        }
        break;
    case 3:
        // The shop needs at least one item for sale, an empty cursor and no price being asked; the
        // last case is passed over without a message.
        if (IsPrivateShopEmpty()) {
            HideMessageBox();
            ShowSystemMessage(187);
        } else if (IsAnyItemHeld()) {
            ShowSystemMessage(203);
        } else if (!IsWindowShown(kPriceWindow)) {
            ShowSystemMessage(190);
            m_bShopWindowSet = 0;
        }
        break;
    case 4:
        // The button moves between the boxes: from anywhere else to the title, from the title to
        // the message. The first press that goes to the title clears the text both boxes started
        // with; later presses keep what was typed.
        if (m_EditBox[7].m_bFocus == 0) {
            if (m_bShopEditPristine == 1) {
                m_EditBox[7].ClearText();
                m_EditBox[8].ClearText();
            }
            m_bShopEditPristine = 0;
            m_EditBox[7].SetFocus();
        } else {
            m_bShopEditPristine = 0;
            m_EditBox[8].SetFocus();
        }
        break;
    case 5:
        if (IsAnyItemHeld())
            PlaceOnOwnShop();
        else
            ClickShopGrid();
        break;
    default:
        break;
    }
}

// Starts a sale entry, which OnPriceWindowClick finishes. m_nShopSaleNext is not raised here, so
// the entry does not count until its price is confirmed, and after a cancel the next item reuses
// it.
void CInterfaceManager::PlaceOnOwnShop() {
    PrivateShopBlock& shop = m_PrivateShop;
    if (m_bItemHeld == 0 || m_HeldItem.m_nState != 0)
        return;
    const int entry = shop.m_nShopSaleNext;
    // Two limits apply: the number of sales allowed and the size of the arrays.
    if (entry >= shop.m_nShopSaleMax || entry >= PrivateShopBlock::kSaleEntries) {
        ShowSystemMessage(178);
        return;
    }
    // The entry is written only once its cell takes the item: a half-written
    // entry would count as a sale without a price.
    const ItemRecord held = m_HeldItem.m_Item;
    if (!GetPrivateShopCellAtMouse())
        return;
    const int cell = m_nCellCol + 6 * m_nCellRow;
    if (cell < 0 || cell >= PrivateShopBlock::kGridCells)
        return;
    int nOutCode = 0, nOutSerial = 0, nState = 0;
    QueryPrivateShopCell(held.nItemCode, cell, nOutCode, nOutSerial, nState);
    // The third result is a state here, not a fit flag as in the other grids: 3 refuses the item.
    if (nOutCode != 0 || nOutSerial != 0 || nState == 3) {
        AddNoRoomLine();
        return;
    }
    shop.m_ShopSaleList[entry].m_Item = held;
    shop.m_ShopSaleSerials[entry] = held.nSerial;
    shop.m_ShopSaleUsed[entry] = 1;
    shop.m_ShopSaleCells[entry] = cell;
    // Kept so that the cancel button of the price window can find the item by its serial.
    shop.m_ShopDropCopy.m_Item = held;
    m_bInventoryUnlocked = 0;
    // The item goes back to the bag and the shop grid shows it as well: putting it up for sale
    // does not take it from the player.
    PutInventoryItem(held);
    PutPrivateShopGridItem(held, cell);
    ClearHeldItem();
    UpdateHeldItemCursor();
    // Box 0 also serves the amount window; an old amount left there would appear as the price.
    m_EditBox[0].ClearText();
    OpenWindow(kPriceWindow);
}

// In someone else's shop a click picks an item to buy; in the own shop it takes the item off sale.
void CInterfaceManager::ClickShopGrid() {
    PrivateShopBlock& shop = m_PrivateShop;
    if (m_bInventoryUnlocked == 0) {
        ShowSystemMessage(183);
        return;
    }
    if (!GetPrivateShopCellAtMouse())
        return;
    const int cell = m_nCellCol + 6 * m_nCellRow;
    if (cell < 0 || cell >= PrivateShopBlock::kGridCells)
        return;
    if (shop.m_bShopSetUp == 0) {
        // The visited shop's title and message come from its owner's sign.
        const int sign = g_ChatManager.FindShopSign(static_cast<int32_t>(m_nVisitedShopOwner));
        if (sign >= 0) {
            const ShopSign& s = g_ChatManager.Sign(sign);
            // The precision limits how much is read, so a sign text that fills its field without a
            // terminator is not read past its end.
            std::snprintf(shop.m_ShopTitle, sizeof(shop.m_ShopTitle), "%.*s",
                          static_cast<int>(strnlen(s.szTitle, sizeof(s.szTitle))), s.szTitle);
            std::snprintf(shop.m_ShopMessage, sizeof(shop.m_ShopMessage), "%.*s",
                          static_cast<int>(strnlen(s.szMessage, sizeof(s.szMessage))), s.szMessage);
        }
        // The first item picked stays chosen: while a serial is stored, further clicks only repeat
        // message 186. An empty cell stores nothing.
        if (m_nShopBuySerial == 0) {
            const int serial = shop.m_PrivateShopGrid[cell].m_Item.nSerial;
            if (serial == 0)
                return;
            m_nShopBuySerial = serial;
        }
        ShowSystemMessage(186);
        return;
    }
    if (IsPrivateShopEmpty())
        return;
    // Read before the removal, so the number of sales drops only if the cell held an item, and
    // never below 0.
    const bool bHeld = shop.m_ShopCells[cell].occupied == 1;
    RemovePrivateShopItemAtCell(cell);
    if (bHeld && shop.m_nShopSaleNext > 0)
        --shop.m_nShopSaleNext;
    m_bInventoryUnlocked = 1;
}

void CInterfaceManager::OnPriceWindowClick(int nControl) {
    PrivateShopBlock& shop = m_PrivateShop;
    switch (nControl) {
    case 1:
        m_EditBox[0].SetFocus();
        break;
    case 2: {
        // Uses the plain parser, since a price is not bounded by the money the player has.
        int price = ParseAmountText(m_EditBox[0].GetText());
        if (price < 0) {
            m_EditBox[0].ClearText();
            price = 0;
        }
        // Without a price the window stays open and the inventory locked, so the entry cannot be
        // left half finished.
        if (price == 0) {
            ShowSystemMessage(182);
            break;
        }
        // The same entry PlaceOnOwnShop filled, as the counter has not moved since. With two goods
        // on sale the price goes to entry 2 and the counter becomes 3.
        const int entry = shop.m_nShopSaleNext;
        if (entry < PrivateShopBlock::kSaleEntries) {
            shop.m_ShopPrices[entry] = price;
            ++shop.m_nShopSaleNext;
        }
        CloseWindow(kPriceWindow);
        m_bInventoryUnlocked = 1;
        break;
    }
    case 3:
        // Cancel takes the item off the grid by its serial. The counter was never raised for it,
        // so it needs no correction.
        RemovePrivateShopItemBySerial(shop.m_ShopDropCopy.m_Item.nSerial);
        CloseWindow(kPriceWindow);
        m_bInventoryUnlocked = 1;
        break;
    default:
        break;
    }
}
