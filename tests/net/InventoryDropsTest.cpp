// The right release over an inventory item with another item window open
// (warehouse, trade, own shop, NPC shop, the slot windows), the order in
// which the release is offered, and the message box answered by OK and
// Cancel as the Y and N keys do it. The sends are read back deciphered.
#include "SessionFixture.h"

#include "app/ClientApp.h"
#include "app/InputManager.h"
#include "app/Mouse.h"
#include "fixtures/ChatLines.h"
#include "fixtures/ObservedCalls.h"
#include "net/MessageTypes.h"
#include "platform/Input.h"
#include "platform/InputFeed.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ItemIndexRecord.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace sessiontest;

constexpr int kDropInvX = 100, kDropInvY = 50; // window 6: its grid starts at (109, 365)
constexpr int kDropWhX = 400, kDropWhY = 40;   // window 21: its grid starts at (410, 97)
constexpr int kDropCode = 0x10001234;          // no use of its own
constexpr int kDropUsableCode = 0x10009000;    // a right click sends its use (CM_319)
constexpr uint16_t kDropCM_413 = 413;
constexpr uint16_t kDropCM_284 = 284;
constexpr uint16_t kDropCM_319 = 319;
constexpr uint16_t kDropCM_299 = 299;

uint16_t DropMsgType(const Bytes& msg) {
    return static_cast<uint16_t>(msg[0] | msg[1] << 8);
}

std::vector<uint16_t> DropTypes(const std::vector<Bytes>& sent) {
    std::vector<uint16_t> out;
    for (const Bytes& msg : sent)
        out.push_back(DropMsgType(msg));
    return out;
}

// The system messages shown since the last call, as their numbers.
std::vector<int> DropShownIds() {
    static const std::string kPrefix = "CInterfaceManager::ShowSystemMessage(";
    std::vector<int> out;
    for (const std::string& call : TakeObservedCalls())
        if (call.rfind(kPrefix, 0) == 0)
            out.push_back(std::stoi(call.substr(kPrefix.size())));
    return out;
}

ItemRecord DropItem(int nCode, int nSerial, int nPosition) {
    ItemRecord item = {};
    item.nItemCode = nCode;
    item.nSerial = nSerial;
    item.nPosition = nPosition;
    item.nDurability = 40;
    return item;
}

// Whether inventory position n holds the item with the serial, placed.
bool DropInventoryHolds(int n, int nSerial) {
    const CInterfaceManager& ui = g_InterfaceManager;
    const int slot = ui.InventoryCellToSlot(n);
    return slot != CItemSlot::kNoSlot && ui.m_Inventory[slot / 48].slots[slot % 48].m_Item.nSerial == nSerial;
}

class InventoryDropsTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        plat::SetInputFocus(true);
        g_Input.Create();
        m_nSavedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        Prepare();
    }
    // The inventory shown with page 0, the mouse over its first cell and
    // nothing else open, held or sent.
    static void Prepare() {
        Clean();
        CInterfaceManager& ui = g_InterfaceManager;
        for (CInterfaceMenu& w : ui.m_pInterfaceMenu)
            for (MenuControl& c : w.m_Controls) {
                c.m_bButton = 1;
                c.m_bPush = 1;
            }
        Place(6, kDropInvX, kDropInvY);
        Place(21, kDropWhX, kDropWhY);
        Show(6);
        SelectInventoryTab(0);
        for (int id : {256, 328})
            ui.m_SysMsgTable[id].byKind = 3; // questions
        HoverInventory(0, 0);
        TakeSent();
        TakeObservedCalls();
    }
    void TearDown() override {
        Clean();
        g_Input.Destroy();
        plat::SetInputFocus(false);
        g_App.m_nGameMode = m_nSavedMode;
        SessionTest::TearDown();
    }
    static void Clean() {
        CInterfaceManager& ui = g_InterfaceManager;
        static_cast<InterfaceState&>(ui) = InterfaceState{};
        ui.m_nMessageBoxAction = 0;
        for (CInterfaceMenu& w : ui.m_pInterfaceMenu)
            w = CInterfaceMenu();
        ui.ClearInventoryPages();
        ui.ClearWarehousePages();
        ui.ClearTradeGrids();
        ui.m_PrivateShop = PrivateShopBlock{};
        ui.m_UpgradeWindow = CItemUpgradeWindow{};
        ui.m_AutoPlay.Reset();
        ui.ClearHeldItem();
        ui.m_bHeldFromWarehouse = 0;
        ui.m_bHeldFromShop = 0;
        ui.m_nHoverShopCell = -1;
        std::memset(ui.m_SysMsgTable, 0, sizeof(ui.m_SysMsgTable));
        for (PcTableEntry& entry : g_Pc.m_PcTable)
            entry.nUnique = -1;
    }

    static void Place(int nWindow, int x, int y) {
        MenuControl& c = g_InterfaceManager.m_pInterfaceMenu[nWindow].m_Controls[0];
        c.m_fX = static_cast<float>(x);
        c.m_fY = static_cast<float>(y);
    }
    static void Show(int nWindow) { g_InterfaceManager.m_pInterfaceMenu[nWindow].m_bShown = 1; }
    static void Press(int nWindow, int nControl, bool bDown = true) {
        g_InterfaceManager.m_pInterfaceMenu[nWindow].m_Controls[nControl].m_nPressed = bDown ? 1 : 0;
    }
    static void SelectInventoryTab(int nPage) {
        for (int p = 0; p < 3; ++p)
            Press(6, 17 + p, p == nPage);
    }
    // The mouse over inventory cell (col, row) of the pressed page.
    static void HoverInventory(int nCol, int nRow) {
        CInterfaceManager& ui = g_InterfaceManager;
        ui.m_nHoverWindow = 6;
        ui.m_nHoverControl = 16;
        ui.m_ptMouse.x = kDropInvX + 9 + 28 * nCol + 14;
        ui.m_ptMouse.y = kDropInvY + 315 + 28 * nRow + 14;
    }
    static void HoverWarehouse(int nCol, int nRow) {
        CInterfaceManager& ui = g_InterfaceManager;
        ui.m_nHoverWindow = 21;
        ui.m_nHoverControl = 1;
        ui.m_ptMouse.x = kDropWhX + 10 + 31 * nCol + 15;
        ui.m_ptMouse.y = kDropWhY + 57 + 31 * nRow + 15;
    }
    static void Release() { g_Input.m_pMouse->OnRightRelease(); }

    int m_nSavedMode = 0;
};

TEST_F(InventoryDropsTest, ItemUnderTheMouseByPressedTabAndCell) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.PutInventoryItem(DropItem(kDropCode, 11, 48 + 10)); // page 1, column 2, row 1
    ui.PutInventoryItem(DropItem(kDropCode, 12, 48 + 47)); // page 1, the last cell
    const struct {
        int nTab; // -1 none pressed
        int x, y; // mouse offset from the grid's corner
        int nSlot, nPage, nHoverCell;
    } kCases[] = {
        {1, 2 * 28 + 3, 28 + 27, 10, 1, 58},    // the item's cell
        {1, 3 * 28, 28, -1, -1, 59},            // a free cell
        {1, 900, 900, 47, 1, 95},               // past the grid: the last column and row
        {0, 2 * 28 + 3, 28 + 3, -1, -1, 10},    // the same cell of page 0 is free
        {-1, 2 * 28 + 3, 28 + 3, 255, 255, -1}, // no tab pressed
        {1, -5, 28 + 3, -1, -1, -1},            // left of the grid
        {1, 2 * 28 + 3, -27, -1, -1, -1},       // above the grid
    };
    for (const auto& c : kCases) {
        SelectInventoryTab(c.nTab);
        ui.m_ptMouse.x = kDropInvX + 9 + c.x;
        ui.m_ptMouse.y = kDropInvY + 315 + c.y;
        int nSlot = 0, nPage = 0;
        ui.GetInventoryItemAtMouse(nSlot, nPage);
        EXPECT_EQ(nSlot, c.nSlot) << c.nTab << " " << c.x << "," << c.y;
        EXPECT_EQ(nPage, c.nPage) << c.nTab << " " << c.x << "," << c.y;
        EXPECT_EQ(ui.m_nHoverItemSlot, c.nHoverCell) << c.nTab << " " << c.x << "," << c.y;
        EXPECT_EQ(ui.m_nHoverItemKind, c.nHoverCell < 0 ? -1 : 0) << c.nTab << " " << c.x << "," << c.y;
    }
}

TEST_F(InventoryDropsTest, StoringGoesToTheFirstFreeCellOfTheShownPage) {
    CInterfaceManager& ui = g_InterfaceManager;
    const struct {
        int nUsed;     // slots used at the start of page 2
        bool bShown;   // page 2 is shown
        bool bWaiting; // a request is out
        bool bHandled;
        int nMessage; // 0 none
        bool bSent;
    } kCases[] = {
        {10, true, false, true, 0, true},
        {96, true, false, true, 329, false},
        {0, false, false, false, 0, false},
        {0, true, true, true, 0, false},
    };
    for (const auto& c : kCases) {
        Prepare();
        Show(21);
        for (int i = 0; i < c.nUsed; ++i)
            ui.PutWarehouseItem(DropItem(kDropCode, 500 + i, 2 * 96 + i), 2 * 96 + i);
        ui.m_Warehouse[0].flag = 0;
        ui.m_Warehouse[2].flag = c.bShown ? 1 : 0;
        ui.m_bWaitingReply = c.bWaiting ? 1 : 0;
        ui.PutInventoryItem(DropItem(kDropCode, 77, 9)); // column 1, row 1
        HoverInventory(1, 1);
        EXPECT_EQ(ui.DropOnWarehouse(), c.bHandled) << c.nUsed;
        EXPECT_EQ(DropShownIds(), c.nMessage == 0 ? std::vector<int>{} : std::vector<int>{c.nMessage})
            << c.nUsed;
        const std::vector<Bytes> sent = TakeSent();
        if (!c.bSent) {
            EXPECT_TRUE(sent.empty()) << c.nUsed;
            EXPECT_EQ(ui.m_bWaitingReply, c.bWaiting ? 1 : 0) << c.nUsed;
            if (!c.bHandled || c.bWaiting) {
                EXPECT_EQ(ui.m_bItemHeld, 0) << c.nUsed;
            }
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        const Bytes& msg = sent[0];
        ASSERT_EQ(msg.size(), 20u);
        EXPECT_EQ(DropMsgType(msg), kDropCM_413);
        EXPECT_EQ(IntAt(msg, 8), kDropCode);
        EXPECT_EQ(IntAt(msg, 12), 77);
        EXPECT_EQ((std::vector<uint8_t>(msg.begin() + 16, msg.end())), (std::vector<uint8_t>{0, 2, 10, 0}));
        EXPECT_EQ(ui.m_bWaitingReply, 1);
        EXPECT_EQ(ui.m_bItemHeld, 1);
        EXPECT_EQ(ui.m_HeldItem.m_Item.nSerial, 77);
    }
}

TEST_F(InventoryDropsTest, TakingOutGoesToTheFirstFreeSlotOfTheShownInventoryPage) {
    CInterfaceManager& ui = g_InterfaceManager;
    const struct {
        int nInventoryPage;
        int nUsed; // slots used at the start of that page
        int nCol, nRow;
        bool bHandled;
        int nMessage;
        int nTarget; // the inventory position asked for, -1 nothing sent
    } kCases[] = {
        {0, 3, 5, 0, true, 0, 3},    {1, 0, 5, 0, true, 0, 48},
        {2, 48, 5, 0, false, 8, -1}, {0, 0, 4, 0, false, 0, -1}, // a free warehouse cell
        {0, 0, 5, -1, false, 0, -1},                             // above the grid
    };
    for (const auto& c : kCases) {
        Prepare();
        Show(21);
        Press(21, 3); // warehouse page 1
        ui.PutWarehouseItem(DropItem(kDropCode, 88, 96 + 5), 96 + 5);
        ui.m_nInventoryPage = c.nInventoryPage;
        for (int i = 0; i < c.nUsed; ++i)
            ui.PutInventoryItem(DropItem(kDropCode, 600 + i, c.nInventoryPage * 48 + i));
        HoverWarehouse(c.nCol, c.nRow);
        EXPECT_EQ(ui.MoveWarehouseItem(), c.bHandled) << c.nInventoryPage << " " << c.nCol << "," << c.nRow;
        EXPECT_EQ(DropShownIds(), c.nMessage == 0 ? std::vector<int>{} : std::vector<int>{c.nMessage});
        const std::vector<Bytes> sent = TakeSent();
        if (c.nTarget < 0) {
            EXPECT_TRUE(sent.empty());
            EXPECT_EQ(ui.m_bHeldFromWarehouse, 0);
            continue;
        }
        EXPECT_EQ(ui.m_nMouseWarehouseCell, 96 + 5);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(DropMsgType(sent[0]), kDropCM_413);
        EXPECT_EQ(IntAt(sent[0], 8), kDropCode);
        EXPECT_EQ(IntAt(sent[0], 12), 88);
        EXPECT_EQ((std::vector<uint8_t>(sent[0].begin() + 16, sent[0].end())),
                  (std::vector<uint8_t>{1, 0, static_cast<uint8_t>(c.nTarget), 1}));
        EXPECT_EQ(ui.m_bWaitingReply, 1);
        EXPECT_EQ(ui.m_bHeldFromWarehouse, 1);
    }
}

TEST_F(InventoryDropsTest, TradeOfferRefusesAHorseThePartnerCannotRide) {
    CInterfaceManager& ui = g_InterfaceManager;
    const int nHorse = kHorseItemCodes[1]; // 268476199
    const struct {
        int nCode;
        int nPartnerIndex;
        bool bLocked; // the own side has confirmed
        bool bSent;
        int nMessage;
    } kCases[] = {
        {nHorse, 3, false, false, 153},          {nHorse, 2, false, true, 0},
        {kHorseItemCodes[0], 1, false, true, 0}, {kHorseItemCodes[2], 1, false, false, 153},
        {kDropCode, 0, false, true, 0},          {kDropCode, 0, true, false, 144},
    };
    for (const auto& c : kCases) {
        Prepare();
        Show(10);
        g_Pc.m_PcTable[7].nUnique = 5005;
        g_Pc.m_PcTable[7].nIndex = c.nPartnerIndex;
        ui.m_nTradePartner = 5005;
        Press(10, 3, c.bLocked);
        ui.PutTradeItem(DropItem(kDropCode, 901, 0));
        ui.PutTradeItem(DropItem(kDropCode, 902, 1));
        ui.PutInventoryItem(DropItem(c.nCode, 42, 2));
        HoverInventory(2, 0);
        EXPECT_TRUE(ui.DropOnTrade()) << c.nCode << " " << c.nPartnerIndex;
        EXPECT_EQ(DropShownIds(), c.nMessage == 0 ? std::vector<int>{} : std::vector<int>{c.nMessage});
        const std::vector<Bytes> sent = TakeSent();
        if (!c.bSent) {
            EXPECT_TRUE(sent.empty()) << c.nCode << " " << c.nPartnerIndex;
            // The refused item goes back into the bag.
            EXPECT_EQ(ui.m_bItemHeld, 0);
            EXPECT_TRUE(DropInventoryHolds(2, 42));
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << c.nCode << " " << c.nPartnerIndex;
        EXPECT_EQ(DropMsgType(sent[0]), CM_271);
        EXPECT_EQ((std::vector<uint8_t>(sent[0].begin() + 8, sent[0].begin() + 12)),
                  (std::vector<uint8_t>{1, 0, 0, 0}));
        EXPECT_EQ(IntAt(sent[0], 12), 42);
        EXPECT_EQ((std::vector<uint8_t>(sent[0].begin() + 16, sent[0].end())),
                  (std::vector<uint8_t>{2, 0, 0, 0}));
        // The item is back in its slot and the cursor empty until the answer places it.
        EXPECT_EQ(ui.m_bItemHeld, 0);
        EXPECT_TRUE(DropInventoryHolds(2, 42));
        EXPECT_EQ(ui.m_bWaitingReply, 1);
    }
}

TEST_F(InventoryDropsTest, SaleListTakesTheLowestUnusedShopCell) {
    CInterfaceManager& ui = g_InterfaceManager;
    PrivateShopBlock& shop = ui.m_PrivateShop;
    const struct {
        int nNext;
        int nMax;
        int nCells[3]; // shop cells of sale entries 0..2
        int nCell;     // -1: the list is full
    } kCases[] = {
        {3, 10, {0, 1, 3}, 2}, {3, 10, {2, 0, 1}, 3}, {0, 10, {}, 0}, {10, 10, {}, -1}, {3, 3, {0, 1, 2}, -1},
    };
    for (const auto& c : kCases) {
        Prepare();
        Show(37);
        shop.m_bShopSetUp = 1;
        shop.m_nShopSaleMax = static_cast<uint8_t>(c.nMax);
        shop.m_nShopSaleNext = static_cast<uint8_t>(c.nNext);
        for (int e = 0; e < 3; ++e)
            shop.m_ShopSaleCells[e] = c.nCells[e];
        ui.PutInventoryItem(DropItem(kDropCode, 55, 4));
        HoverInventory(4, 0);
        EXPECT_TRUE(ui.DropOnPrivateShop()) << c.nNext;
        if (c.nCell < 0) {
            EXPECT_EQ(DropShownIds(), std::vector<int>{178});
            EXPECT_FALSE(ui.IsWindowShown(38));
            continue;
        }
        EXPECT_EQ(shop.m_ShopSaleCells[c.nNext], c.nCell) << c.nNext;
        EXPECT_EQ(shop.m_ShopSaleSerials[c.nNext], 55);
        EXPECT_EQ(shop.m_ShopSaleUsed[c.nNext], 1);
        EXPECT_EQ(shop.m_ShopSaleList[c.nNext].m_Item.nSerial, 55);
        EXPECT_EQ(shop.m_ShopDropCopy.m_Item.nSerial, 55);
        EXPECT_EQ(ui.PrivateShopCellToSlot(c.nCell), c.nCell);
        EXPECT_EQ(shop.m_PrivateShopGrid[c.nCell].m_Item.nSerial, 55);
        EXPECT_TRUE(DropInventoryHolds(4, 55));
        EXPECT_EQ(ui.m_bItemHeld, 0);
        EXPECT_EQ(ui.m_bInventoryUnlocked, 0);
        EXPECT_TRUE(ui.IsWindowShown(38));        // the price entry
        EXPECT_EQ(shop.m_nShopSaleNext, c.nNext); // advanced when the price is confirmed
        EXPECT_TRUE(TakeSent().empty());
    }
}

TEST_F(InventoryDropsTest, SlotWindowsLiftTheItemAndClickTheirSlot) {
    CInterfaceManager& ui = g_InterfaceManager;
    const struct {
        const char* pszName;
        int nWindow;
        bool (CInterfaceManager::*handler)();
        bool bTarget;  // the upgrade target slot holds an item
        int nNextSlot; // m_nUpgradeNextSlot
        int nFlag;     // window 62: the automatic-play slot flag set, -1 none
        bool bWaiting;
        int nControl; // the control clicked, -1: not taken
    } kCases[] = {
        {"24 empty target", 24, &CInterfaceManager::DropOnWindow24, false, 3, -1, false, 1},
        {"24 material", 24, &CInterfaceManager::DropOnWindow24, true, 3, -1, false, 4},
        {"54", 54, &CInterfaceManager::DropOnWindow54, false, 0, -1, false, 4},
        {"55 empty target", 55, &CInterfaceManager::DropOnWindow55, false, 2, -1, false, 4},
        {"55 material", 55, &CInterfaceManager::DropOnWindow55, true, 2, -1, false, 6},
        {"55 all filled", 55, &CInterfaceManager::DropOnWindow55, true, 7, -1, false, -1},
        {"56 material", 56, &CInterfaceManager::DropOnWindow56, true, 6, -1, false, 10},
        {"56 all filled", 56, &CInterfaceManager::DropOnWindow56, true, 7, -1, false, -1},
        {"48", 48, &CInterfaceManager::DropOnWindow48, false, 0, -1, false, 11},
        {"62 slot 3", 62, &CInterfaceManager::DropOnWindow62, false, 0, 3, false, 13},
        {"62 no slot", 62, &CInterfaceManager::DropOnWindow62, false, 0, -1, false, -1},
        {"62 all filled", 62, &CInterfaceManager::DropOnWindow62, false, 7, 3, false, -1},
        {"35", 35, &CInterfaceManager::DropOnWindow35, false, 0, -1, false, 12},
        {"36", 36, &CInterfaceManager::DropOnWindow36, false, 0, -1, false, 12},
    };
    for (const auto& c : kCases) {
        Prepare();
        Show(c.nWindow);
        ui.m_nUpgradeNextSlot = c.nNextSlot;
        if (c.bTarget)
            ui.m_UpgradeWindow.Target().m_Item = DropItem(kDropCode, 3, 0);
        std::memset(ui.m_AutoPlay.m_Flags, 0, 6); // a reset sets slot 0's flag
        if (c.nFlag >= 0)
            ui.m_AutoPlay.m_Flags[c.nFlag] = 1;
        ui.PutInventoryItem(DropItem(kDropCode, 66, 0));
        EXPECT_EQ((ui.*c.handler)(), c.nControl >= 0) << c.pszName;
        if (c.nControl < 0) {
            EXPECT_EQ(ui.m_bItemHeld, 0) << c.pszName;
            EXPECT_TRUE(DropInventoryHolds(0, 66)) << c.pszName;
            continue;
        }
        if (c.nWindow == 48) {
            // The mail slot takes the lifted item and puts it back in the bag.
            EXPECT_EQ(ui.m_Service.MailAttachment.m_Item.nSerial, 66);
            EXPECT_EQ(ui.m_bItemHeld, 0);
            EXPECT_TRUE(DropInventoryHolds(0, 66));
        } else {
            EXPECT_EQ(ui.m_bItemHeld, 1) << c.pszName;
            EXPECT_EQ(ui.m_HeldItem.m_Item.nSerial, 66) << c.pszName;
        }
        EXPECT_EQ(ui.m_nPressedWindow, c.nWindow) << c.pszName;
        EXPECT_EQ(ui.m_nPressedControl, c.nControl) << c.pszName;
    }

    // The charm window swallows the release while a request is out.
    Prepare();
    Show(35);
    ui.m_bWaitingReply = 1;
    ui.PutInventoryItem(DropItem(kDropCode, 66, 0));
    EXPECT_TRUE(ui.DropOnWindow35());
    EXPECT_EQ(ui.m_bItemHeld, 0);
    EXPECT_EQ(ui.m_nPressedWindow, -1);
}

TEST_F(InventoryDropsTest, CharmReleasesFillTheMaterialSlotsInTurn) {
    // Items the charm window takes (upgrade target kind 1): each right
    // release goes to the next material slot, which the slot click counts.
    CInterfaceManager& ui = g_InterfaceManager;
    ui.ReleaseItemTable();
    ui.m_pItemIndex = std::make_unique<ItemIndexRecord[]>(1);
    ui.m_pItemIndex[0].code = kDropCode;
    ui.m_pItemIndex[0].optional[0] = 1;
    ui.m_nItemIndexCount = 1;
    ui.OpenWindow(35);
    Show(35);
    ui.PutInventoryItem(DropItem(kDropCode, 71, 0));
    ui.PutInventoryItem(DropItem(kDropCode, 72, 1));
    ui.PutInventoryItem(DropItem(kDropCode, 73, 2));
    for (int n = 0; n < 3; ++n) {
        HoverInventory(n, 0);
        Release();
        EXPECT_EQ(ui.m_Charm.groups[0][n].m_Item.nSerial, 71 + n) << n;
        EXPECT_EQ(ui.m_Charm.m_nCharmCount, n + 1);
        EXPECT_EQ(ui.m_bItemHeld, 0) << "the item goes back to the bag";
    }
    EXPECT_EQ(ui.m_Charm.groups[0][3].m_Item.nItemCode, 0);
    ui.ReleaseItemTable();
}

TEST_F(InventoryDropsTest, ReleaseIsOfferedInOrderAndThenStillUsesTheItem) {
    CInterfaceManager& ui = g_InterfaceManager;
    const auto setUp = [&](int nCode) {
        Prepare();
        Show(21);
        Show(10);
        ui.PutInventoryItem(DropItem(nCode, 31, 0));
        HoverInventory(0, 0);
    };

    // Nothing held: the warehouse (first) takes the release, the trade is not asked.
    setUp(kDropCode);
    ui.m_Warehouse[1].flag = 1;
    Release();
    EXPECT_EQ(DropTypes(TakeSent()), std::vector<uint16_t>{kDropCM_413});

    // The warehouse refuses (no page shown): the trade gets it.
    setUp(kDropCode);
    Release();
    EXPECT_EQ(DropTypes(TakeSent()), std::vector<uint16_t>{CM_271});

    // The warehouse swallows the release while its request is out; the
    // release then still uses the item under the mouse.
    setUp(kDropUsableCode);
    ui.m_pInterfaceMenu[10].m_bShown = 0; // the trade keeps items from being used
    ui.m_Warehouse[0].flag = 1;
    ui.m_bWaitingReply = 1;
    Release();
    EXPECT_EQ(DropTypes(TakeSent()), std::vector<uint16_t>{kDropCM_319});
    EXPECT_EQ(ui.m_bItemHeld, 0);

    // Over an empty cell nobody lifts or sends anything.
    setUp(kDropCode);
    ui.m_Warehouse[0].flag = 1;
    HoverInventory(3, 3);
    Release();
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(ui.m_bItemHeld, 0);

    // Outside the world the handlers are not asked.
    setUp(kDropCode);
    ui.m_Warehouse[0].flag = 1;
    g_App.m_nGameMode = CClientApp::kModeWorldLoaded;
    Release();
    EXPECT_TRUE(TakeSent().empty());
}

// Every release that a target refuses says why, by the mouse's right
// release over a bag item, and leaves the item in its bag cell with the
// cursor empty.
TEST_F(InventoryDropsTest, ARefusedReleaseSaysWhyAndLeavesTheItemInTheBag) {
    CInterfaceManager& ui = g_InterfaceManager;
    char(&noRoom)[128] = ui.m_InterfaceStrTable.szLong2[5];
    const std::string saved = noRoom;
    std::snprintf(noRoom, sizeof(noRoom), "no room");
    enum class Target { FullStoragePage, HorseToTrade, LockedTrade, FullTrade };
    const struct {
        Target target;
        int nCode;
        int nMessage;      // system message, 0 none
        const char* pLine; // chat line, nullptr none
    } kCases[] = {
        {Target::FullStoragePage, kDropCode, 329, nullptr},
        {Target::HorseToTrade, kHorseItemCodes[1], 153, nullptr},
        {Target::LockedTrade, kDropCode, 144, nullptr},
        {Target::FullTrade, kDropCode, 0, "no room,2"},
    };
    for (const auto& c : kCases) {
        Prepare();
        chattest::TakeChatLines();
        const int row = static_cast<int>(c.target);
        if (c.target == Target::FullStoragePage) {
            Show(21);
            ui.m_Warehouse[0].flag = 1;
            for (int i = 0; i < 96; ++i)
                ui.PutWarehouseItem(DropItem(kDropCode, 500 + i, i), i);
        } else {
            Show(10);
            g_Pc.m_PcTable[7].nUnique = 5005;
            g_Pc.m_PcTable[7].nIndex = 3; // rides no horse of code 268476199
            ui.m_nTradePartner = 5005;
            Press(10, 3, c.target == Target::LockedTrade);
            if (c.target == Target::FullTrade)
                for (int i = 0; i < 36; ++i)
                    ui.PutTradeItem(DropItem(kDropCode, 900 + i, i));
        }
        ui.PutInventoryItem(DropItem(c.nCode, 42, 2));
        HoverInventory(2, 0);
        Release();
        EXPECT_TRUE(TakeSent().empty()) << row;
        EXPECT_EQ(DropShownIds(), c.nMessage == 0 ? std::vector<int>{} : std::vector<int>{c.nMessage}) << row;
        EXPECT_EQ(chattest::TakeChatLines(),
                  c.pLine == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.pLine})
            << row;
        EXPECT_EQ(ui.m_bItemHeld, 0) << row;
        EXPECT_TRUE(DropInventoryHolds(2, 42)) << row;
    }
    std::snprintf(noRoom, sizeof(noRoom), "%s", saved.c_str());
}

TEST_F(InventoryDropsTest, YesAndNoAnswerTheBoxAndNoReturnsTheItem) {
    CInterfaceManager& ui = g_InterfaceManager;
    const struct {
        const char* pszName;
        int nWindow; // 0: the destroy question over no window
        bool bYes;
    } kCases[] = {
        {"destroy, yes", 0, true}, {"destroy, no", 0, false}, {"sell, no", 9, false}, {"sell, yes", 9, true}};
    for (const auto& c : kCases) {
        Prepare();
        ui.PutInventoryItem(DropItem(kDropCode, 21, 7));
        HoverInventory(7, 0);
        if (c.nWindow == 9) {
            Show(9);
            EXPECT_TRUE(ui.DropOnWindow9()) << c.pszName;
            EXPECT_EQ(DropShownIds(), std::vector<int>{328}) << c.pszName;
            EXPECT_EQ(ui.m_nMessageBoxAction, 23) << c.pszName;
        } else {
            ASSERT_TRUE(ui.PickUpInventoryItem(0, 7));
            ui.PressControl(-1, -1);
            ui.OnControlClick(-1, -1); // released over no window: the destroy question
            EXPECT_EQ(DropShownIds(), std::vector<int>{256}) << c.pszName;
        }
        ASSERT_EQ(ui.m_bItemHeld, 1) << c.pszName;
        if (c.bYes)
            ui.ConfirmMessageBox();
        else
            ui.CancelMessageBox();
        const std::vector<Bytes> sent = TakeSent();
        if (!c.bYes) {
            EXPECT_TRUE(sent.empty()) << c.pszName;
            EXPECT_EQ(ui.m_bItemHeld, 0) << c.pszName;
            EXPECT_EQ(ui.m_HeldItem.m_Item.nItemCode, 0) << c.pszName;
            EXPECT_EQ(ui.m_HeldItem.m_Item.nPosition, CItemSlot::kNoSlot) << c.pszName;
            EXPECT_TRUE(DropInventoryHolds(7, 21)) << c.pszName;
            continue;
        }
        if (c.nWindow == 0) {
            ASSERT_EQ(sent.size(), 1u) << c.pszName;
            EXPECT_EQ(DropMsgType(sent[0]), kDropCM_284);
            EXPECT_EQ(IntAt(sent[0], 8), kDropCode);
            EXPECT_EQ(IntAt(sent[0], 12), 21);
            EXPECT_FALSE(ui.IsWindowShown(12));
        } else {
            // The sale goes on as a click on the shop window's sell button.
            ASSERT_EQ(sent.size(), 1u) << c.pszName;
            EXPECT_EQ(DropMsgType(sent[0]), kDropCM_299);
            EXPECT_EQ(IntAt(sent[0], 8), kDropCode);
            EXPECT_EQ(IntAt(sent[0], 16), 21);
        }
    }
}

TEST_F(InventoryDropsTest, NoKeepsAnItemFromAnEquipmentSlotOnTheCursor) {
    // Only an inventory item has a place to go back to: an item lifted from
    // an equipment slot stays held (its slot is empty until it is put back).
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_Equipment[0].slots[2].m_Item = DropItem(kDropCode, 23, 0);
    ui.PickUpItem(1, 2);
    ASSERT_EQ(ui.m_bItemHeld, 1);
    ui.ShowSystemMessage(328);
    ui.CancelMessageBox();
    EXPECT_EQ(ui.m_bItemHeld, 1);
    EXPECT_EQ(ui.m_HeldItem.m_Item.nSerial, 23);
    for (int n = 0; n < 144; ++n)
        EXPECT_FALSE(DropInventoryHolds(n, 23)) << n;
}

} // namespace
