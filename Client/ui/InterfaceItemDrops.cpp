// The right release of the mouse over an inventory item while another item
// window is open: the item goes into the warehouse, the trade offer, the
// own shop's sale list or a slot of the upgrade, charm and similar windows.
// Also the message box answered from the keyboard.
#include "net/ClientSession.h"
#include "net/MessageTypes.h"
#include "net/SessionMessages.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"

#include <algorithm>
#include <cstddef>

namespace {
namespace itemdrops {

constexpr int kDropInventory = 6;
constexpr int kDropInventoryGrid = 16;
constexpr int kDropInventoryFirstTab = 17; // tabs 17..19: pages 0..2
constexpr int kDropInventoryPages = 3;
constexpr int kDropInventoryLeft = 9;
constexpr int kDropInventoryTop = 315;
constexpr int kDropInventoryCell = 28;
constexpr int kDropInventoryCols = 8;
constexpr int kDropInventoryRows = 6;

constexpr int kDropWarehouse = 21;
constexpr int kDropWarehouseGrid = 1;
constexpr int kDropWarehouseFirstTab = 2; // tabs 2..5: pages 0..3
constexpr int kDropWarehousePages = 4;
constexpr int kDropWarehouseLeft = 10;
constexpr int kDropWarehouseTop = 57;
constexpr int kDropWarehouseCell = 31;
constexpr int kDropWarehouseCols = 8;
constexpr int kDropWarehouseRows = 12;

constexpr int kDropNpcShop = 9;
constexpr int kDropTrade = 10;
constexpr int kDropMessageBox = 12;
constexpr int kDropOwnShop = 37;
constexpr int kDropPriceEntry = 38;

constexpr int kDropNoPage = 255;
constexpr int kDropMaxFilledUpgradeSlots = 7;

constexpr uint16_t kDropCM_WAREHOUSE_ITEM = 413;
constexpr uint8_t kDropTradeOffer = 1;

#pragma pack(push, 1)
struct DropWarehouseItemMsg { // 413: an item into or out of the warehouse
    MsgHeader header;
    int32_t nItemCode;
    int32_t nSerial;
    uint8_t byFromPage; // take-out: the warehouse page the item comes from
    uint8_t byToPage;   // store: the warehouse page the item goes to
    uint8_t byCell;     // store: the cell in that page; take-out: the inventory position
    uint8_t byTakeOut;  // 0 store, 1 take out
};
#pragma pack(pop)
static_assert(sizeof(DropWarehouseItemMsg) == 20 && offsetof(DropWarehouseItemMsg, byTakeOut) == 19);

bool DropIsPressed(const CInterfaceManager& ui, int nWindow, int nControl) {
    return ui.m_pInterfaceMenu[nWindow].m_Controls[nControl].m_nPressed != 0;
}

int DropWindowX(const CInterfaceManager& ui, int nWindow) {
    return static_cast<int>(ui.m_pInterfaceMenu[nWindow].m_Controls[0].m_fX);
}

int DropWindowY(const CInterfaceManager& ui, int nWindow) {
    return static_cast<int>(ui.m_pInterfaceMenu[nWindow].m_Controls[0].m_fY);
}

// The grid column or row of a mouse offset: -1 before the grid, at most nLast.
int DropGridIndex(int nOffset, int nCell, int nLast) {
    if (nOffset < 0)
        return -1;
    return std::min(nOffset / nCell, nLast);
}

// The chat line that says the target cell is taken.
void DropSayCellTaken(const CInterfaceManager& ui) {
    g_ChatManager.AddChatLine(ui.GetInterfaceText(2, 5), CChatManager::kSystem);
}

// A release whose target refuses the item it lifted puts the item back into
// its inventory slot: the player never took it onto the cursor.
void DropGiveBack(CInterfaceManager& ui) {
    if (ui.m_bItemHeld == 0 || ui.m_HeldItem.m_nState != 0)
        return;
    ui.PutInventoryItem(ui.m_HeldItem.m_Item);
    ui.ClearHeldItem();
    g_Session.ResetCursor();
}

void DropSendWarehouseItem(int nCode, int nSerial, int nFromPage, int nToPage, int nCell, bool bTakeOut) {
    DropWarehouseItemMsg msg = {};
    msg.header.wType = kDropCM_WAREHOUSE_ITEM;
    msg.nItemCode = nCode;
    msg.nSerial = nSerial;
    msg.byFromPage = static_cast<uint8_t>(nFromPage);
    msg.byToPage = static_cast<uint8_t>(nToPage);
    msg.byCell = static_cast<uint8_t>(nCell);
    msg.byTakeOut = bTakeOut ? 1 : 0;
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
}

// Whether a trade partner of the body model may not take the horse item:
// each horse code belongs to one group of body models.
bool DropRefusesHorse(int nItemCode, int nBodyIndex) {
    if (nItemCode == kHorseItemCodes[0])
        return nBodyIndex >= 2 && nBodyIndex <= 4;
    if (nItemCode == kHorseItemCodes[1])
        return nBodyIndex == 0 || nBodyIndex == 1 || nBodyIndex == 3 || nBodyIndex == 4;
    if (nItemCode == kHorseItemCodes[2])
        return nBodyIndex >= 0 && nBodyIndex <= 2;
    return false;
}

} // namespace itemdrops
} // namespace

void CInterfaceManager::GetInventoryItemAtMouse(int& nSlot, int& nPage) {
    using namespace itemdrops;
    m_nHoverItemSlot = -1;
    m_nHoverItemKind = -1;
    int page = -1;
    for (int p = 0; p < kDropInventoryPages && page < 0; ++p)
        if (DropIsPressed(*this, kDropInventory, kDropInventoryFirstTab + p))
            page = p;
    if (page < 0) {
        nSlot = nPage = kDropNoPage;
        return;
    }
    const int col = DropGridIndex(m_ptMouse.x - (DropWindowX(*this, kDropInventory) + kDropInventoryLeft),
                                  kDropInventoryCell, kDropInventoryCols - 1);
    const int row = DropGridIndex(m_ptMouse.y - (DropWindowY(*this, kDropInventory) + kDropInventoryTop),
                                  kDropInventoryCell, kDropInventoryRows - 1);
    nSlot = nPage = -1;
    if (col < 0 || row < 0)
        return;
    m_nHoverItemSlot = page * CInventoryPage::kSlotCount + row * kDropInventoryCols + col;
    m_nHoverItemKind = 0;
    const int slot = InventoryCellToSlot(m_nHoverItemSlot);
    if (slot == CItemSlot::kNoSlot || slot / CInventoryPage::kSlotCount >= kDropInventoryPages)
        return;
    nSlot = slot % CInventoryPage::kSlotCount;
    nPage = slot / CInventoryPage::kSlotCount;
}

namespace {
namespace itemdrops {

// The entry test of the handlers: the inventory and the target shown, the
// mouse over the inventory's grid, an item or at least a pressed tab there.
bool DropOverInventoryItem(CInterfaceManager& ui, int nTarget) {
    if (!ui.IsWindowShown(kDropInventory) || !ui.IsWindowShown(nTarget) ||
        ui.m_nHoverWindow != kDropInventory || ui.m_nHoverControl != kDropInventoryGrid)
        return false;
    int nSlot = 0, nPage = 0;
    ui.GetInventoryItemAtMouse(nSlot, nPage);
    return nPage != -1;
}

// Lifts the item under the mouse and clicks control nControl of the target,
// whose click places the held item into its slot.
bool DropLiftAndClick(CInterfaceManager& ui, int nWindow, int nControl) {
    if (!ui.PickUpInventoryItem(ui.m_nHoverItemKind, ui.m_nHoverItemSlot))
        return false;
    ui.PressControl(nWindow, nControl);
    ui.OnControlClick(nWindow, nControl);
    return true;
}

// Control of window 24, 55 or 56 that the next item goes to: the target
// slot while it is empty, else the next material slot.
int DropUpgradeControl(const CInterfaceManager& ui, int nFirst) {
    return ui.m_UpgradeWindow.Target().m_Item.nItemCode == 0 ? nFirst : ui.m_nUpgradeNextSlot + nFirst;
}

} // namespace itemdrops
} // namespace

bool CInterfaceManager::DropOnWarehouse() {
    using namespace itemdrops;
    if (!DropOverInventoryItem(*this, kDropWarehouse))
        return false;
    if (m_bWaitingReply != 0)
        return true;
    int page = -1;
    for (int p = 0; p < kDropWarehousePages; ++p)
        if (m_Warehouse[p].flag == 1)
            page = p;
    if (page < 0)
        return false; // no page shown: nowhere to store
    int cell = CWarehousePage::kSlotCount;
    for (int i = 0; i < CWarehousePage::kSlotCount && cell == CWarehousePage::kSlotCount; ++i)
        if (m_Warehouse[page].slots[i].m_Item.nSerial == 0)
            cell = i;
    if (!PickUpInventoryItem(m_nHoverItemKind, m_nHoverItemSlot))
        return false;
    const ItemRecord& held = m_HeldItem.m_Item;
    if (cell == CWarehousePage::kSlotCount) {
        ShowSystemMessage(329);
        DropGiveBack(*this);
        return true;
    }
    int nCode = 0, nSerial = 0, nState = 0;
    QueryWarehouseCell(held.nItemCode, page * CWarehousePage::kSlotCount + cell, nCode, nSerial, nState);
    if (nCode != 0 || nState != 1) {
        // Taken, or too small there for the item's size: the no-room line.
        DropSayCellTaken(*this);
        DropGiveBack(*this);
        return true;
    }
    DropSendWarehouseItem(held.nItemCode, held.nSerial, 0, page, cell, false);
    m_bWaitingReply = 1;
    return true;
}

bool CInterfaceManager::MoveWarehouseItem() {
    using namespace itemdrops;
    if (!IsWindowShown(kDropWarehouse) || !IsWindowShown(kDropInventory) ||
        m_nHoverWindow != kDropWarehouse || m_nHoverControl != kDropWarehouseGrid)
        return false;
    if (m_bWaitingReply != 0)
        return true;
    m_nMouseWarehouseCell = -1;
    int page = -1;
    for (int p = 0; p < kDropWarehousePages && page < 0; ++p)
        if (DropIsPressed(*this, kDropWarehouse, kDropWarehouseFirstTab + p))
            page = p;
    const int col = DropGridIndex(m_ptMouse.x - (DropWindowX(*this, kDropWarehouse) + kDropWarehouseLeft),
                                  kDropWarehouseCell, kDropWarehouseCols - 1);
    const int row = DropGridIndex(m_ptMouse.y - (DropWindowY(*this, kDropWarehouse) + kDropWarehouseTop),
                                  kDropWarehouseCell, kDropWarehouseRows - 1);
    if (page < 0 || col < 0 || row < 0)
        return false;
    m_nMouseWarehouseCell = page * CWarehousePage::kSlotCount + row * kDropWarehouseCols + col;
    const int slot = WarehouseCellToSlot(m_nMouseWarehouseCell);
    if (slot == CItemSlot::kNoSlot || slot / CWarehousePage::kSlotCount >= kDropWarehousePages)
        return false;

    if (m_nInventoryPage < 0 || m_nInventoryPage >= kDropInventoryPages)
        return false;
    const CInventoryPage& inventory = m_Inventory[m_nInventoryPage];
    int target = -1;
    for (int i = 0; i < CInventoryPage::kSlotCount && target < 0; ++i)
        if (inventory.slots[i].m_Item.nSerial == 0)
            target = i;
    if (target < 0) {
        ShowSystemMessage(8);
        return false;
    }
    if (m_bItemHeld != 0 || m_bHeldFromShop != 0)
        return false;
    PickUpWarehouseItem(m_nMouseWarehouseCell);
    if (m_bHeldFromWarehouse == 0)
        return false;
    m_nHeldFromPosition = m_nInventoryPage * CInventoryPage::kSlotCount + target;
    const ItemRecord& held = m_HeldItem.m_Item;
    int nCode = 0, nSerial = 0, nState = 0;
    QueryInventoryCell(held.nItemCode, m_nHeldFromPosition, nCode, nSerial, nState);
    if (nCode != 0) {
        DropSayCellTaken(*this);
    } else if (nState == 1) {
        DropSendWarehouseItem(held.nItemCode, held.nSerial, m_byHeldWarehousePage, 0, m_nHeldFromPosition,
                              true);
        m_bWaitingReply = 1;
    }
    return true;
}

bool CInterfaceManager::DropOnWindow35() {
    using namespace itemdrops;
    if (!DropOverInventoryItem(*this, 35))
        return false;
    if (m_bWaitingReply != 0)
        return true;
    return DropLiftAndClick(*this, 35, 12 + m_Charm.m_nCharmCount);
}

bool CInterfaceManager::DropOnPrivateShop() {
    using namespace itemdrops;
    PrivateShopBlock& shop = m_PrivateShop;
    if (shop.m_bShopSetUp == 0 || !DropOverInventoryItem(*this, kDropOwnShop))
        return false;
    if (m_bItemHeld == 0)
        PickUpItem(m_nHoverItemKind, m_nHoverItemSlot);
    PressControl(kDropOwnShop, 5);
    if (m_bItemHeld == 0 || m_HeldItem.m_nState != 0)
        return true;

    const int n = shop.m_nShopSaleNext;
    if (n >= std::min<int>(shop.m_nShopSaleMax, PrivateShopBlock::kSaleEntries)) {
        ShowSystemMessage(178);
        return true;
    }
    int cell = n;
    for (int c = 0; c < n && cell == n; ++c) {
        bool bUsed = false;
        for (int e = 0; e < n && !bUsed; ++e)
            bUsed = shop.m_ShopSaleCells[e] == c;
        if (!bUsed)
            cell = c;
    }
    const ItemRecord held = m_HeldItem.m_Item;
    shop.m_ShopDropCopy = m_HeldItem;
    shop.m_ShopSaleList[n] = m_HeldItem;
    shop.m_ShopSaleSerials[n] = held.nSerial;
    shop.m_ShopSaleUsed[n] = 1;
    shop.m_ShopSaleCells[n] = cell;

    int nCode = 0, nSerial = 0, nState = 0;
    QueryPrivateShopCell(held.nItemCode, cell, nCode, nSerial, nState);
    if (nCode != 0) {
        DropSayCellTaken(*this);
        return true;
    }
    m_bInventoryUnlocked = 0;
    PutInventoryItem(held);
    PutPrivateShopGridItem(held, cell);
    ClearHeldItem();
    OpenWindow(kDropPriceEntry);
    return true;
}

bool CInterfaceManager::DropOnTrade() {
    using namespace itemdrops;
    if (!DropOverInventoryItem(*this, kDropTrade))
        return false;
    if (!PickUpInventoryItem(m_nHoverItemKind, m_nHoverItemSlot))
        return false;
    PressControl(kDropTrade, 7);
    if (m_bItemHeld == 0)
        return true;
    if (DropIsPressed(*this, kDropTrade, 3)) {
        // The own side is locked: no more offers.
        ShowSystemMessage(144);
        DropGiveBack(*this);
        return true;
    }

    const ItemRecord held = m_HeldItem.m_Item;
    const int partner = g_Pc.FindPcIndex(m_nTradePartner);
    if (partner >= 0 && partner < CPcManager::kMaxPcs &&
        DropRefusesHorse(held.nItemCode, g_Pc.m_PcTable[partner].nIndex)) {
        ShowSystemMessage(153);
        DropGiveBack(*this);
        return true;
    }
    if (m_HeldItem.m_nState != 0 || m_bWaitingReply != 0)
        return true;

    for (int cell = 0; cell < CTradeGrid::kSlotCount; ++cell) {
        int nCode = 0, nSerial = 0, nState = 0;
        QueryTradeCell(held.nItemCode, cell, nCode, nSerial, nState);
        if (nState != 1)
            continue;
        TradeRequestMsg msg = {};
        msg.header.wType = CM_271;
        msg.byKind = kDropTradeOffer;
        msg.nValue = held.nSerial;
        msg.byValue = static_cast<uint8_t>(cell);
        g_Session.m_NetClient.Send(&msg, sizeof(msg));
        PutInventoryItem(held);
        ClearHeldItem();
        m_bWaitingReply = 1;
        return true;
    }
    // A full offer says so and leaves the item in the bag.
    DropSayCellTaken(*this);
    DropGiveBack(*this);
    return true;
}

bool CInterfaceManager::DropOnWindow24() {
    using namespace itemdrops;
    if (!DropOverInventoryItem(*this, 24))
        return false;
    return DropLiftAndClick(*this, 24, DropUpgradeControl(*this, 1));
}

bool CInterfaceManager::DropOnWindow54() {
    using namespace itemdrops;
    if (!DropOverInventoryItem(*this, 54))
        return false;
    return DropLiftAndClick(*this, 54, 4);
}

bool CInterfaceManager::DropOnWindow55() {
    using namespace itemdrops;
    if (!DropOverInventoryItem(*this, 55) || m_nUpgradeNextSlot >= kDropMaxFilledUpgradeSlots)
        return false;
    return DropLiftAndClick(*this, 55, DropUpgradeControl(*this, 4));
}

bool CInterfaceManager::DropOnWindow56() {
    using namespace itemdrops;
    if (!DropOverInventoryItem(*this, 56) || m_nUpgradeNextSlot >= kDropMaxFilledUpgradeSlots)
        return false;
    return DropLiftAndClick(*this, 56, DropUpgradeControl(*this, 4));
}

bool CInterfaceManager::DropOnWindow48() {
    using namespace itemdrops;
    if (!DropOverInventoryItem(*this, 48))
        return false;
    return DropLiftAndClick(*this, 48, 11);
}

bool CInterfaceManager::DropOnWindow62() {
    using namespace itemdrops;
    if (!DropOverInventoryItem(*this, 62) || m_nUpgradeNextSlot >= kDropMaxFilledUpgradeSlots)
        return false;
    int slot = -1;
    for (int i = 5; i >= 0 && slot < 0; --i)
        if (m_AutoPlay.m_Flags[i] == 1)
            slot = i;
    if (slot < 0)
        return false;
    return DropLiftAndClick(*this, 62, 10 + slot);
}

bool CInterfaceManager::DropOnWindow9() {
    using namespace itemdrops;
    if (!DropOverInventoryItem(*this, kDropNpcShop))
        return false;
    if (!PickUpInventoryItem(m_nHoverItemKind, m_nHoverItemSlot))
        return false;
    ShowSystemMessage(328);
    return true;
}

bool CInterfaceManager::DropOnWindow36() {
    using namespace itemdrops;
    if (!DropOverInventoryItem(*this, 36))
        return false;
    return DropLiftAndClick(*this, 36, 12 + m_Charm.m_nCharmCount);
}

void CInterfaceManager::ConfirmMessageBox() {
    PressControl(itemdrops::kDropMessageBox, 1);
    OnControlClick(itemdrops::kDropMessageBox, 1);
}

void CInterfaceManager::CancelMessageBox() {
    using namespace itemdrops;
    PressControl(itemdrops::kDropMessageBox, 2);
    OnControlClick(itemdrops::kDropMessageBox, 2);
    // Only an item lifted from the inventory goes back there: one lifted
    // from an equipment or horse slot has no inventory place to return to.
    const int nPosition = m_HeldItem.m_Item.nPosition;
    if (m_bItemHeld == 0 || m_HeldItem.m_nState != 0 || nPosition < 0 ||
        nPosition >= kDropInventoryPages * CInventoryPage::kSlotCount)
        return;
    PutInventoryItem(m_HeldItem.m_Item);
    ClearHeldItem();
}
