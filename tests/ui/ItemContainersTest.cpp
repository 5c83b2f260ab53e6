// The item containers: clears, position codes and the Put family, the
// cell-to-slot queries, hit tests, drag queries, key searches, the held
// item's return, drop and equip, the item replies, the presence queries,
// the private shop and the page tabs.
#include "UiFixture.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ItemIndexRecord.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The group numbers in these comments count from 1, while EquipGroupOf and the m_Equipment index
// count from 0: kPlain belongs to m_Equipment[0] and kGroup3 to m_Equipment[2]. The groups come
// from the small index table that SetUp builds.
constexpr int kPlain = 0x10001001;   // an ordinary item, equipment group 1
constexpr int kGroup2 = 0x10001002;  // Dex column 1
constexpr int kGroup3 = 0x10001003;  // Dex and Wis columns 1
constexpr int kBooster = 0x10009D01; // kind 9, potion kind 1
constexpr int kHorseCode = 0x10009F23;

// Durability 50 and upgrade level 2 are deliberately not zero, so a test can tell a copied or kept
// record from an empty one. The position may be left out for the Put calls that take it as a
// separate argument.
ItemRecord Rec(int code, int serial, int position = 0) {
    ItemRecord r = {};
    r.nItemCode = code;
    r.nSerial = serial;
    r.nPosition = position;
    r.nDurability = 50;
    r.nUpgradeLevel = 2;
    return r;
}

// All tests work on the one global interface manager, so containers, cursor and item table are
// reset both before and after each test. The tests rely on two parts of a container: slots hold
// the item records, while cells say which places are occupied. A record whose cell is free is a
// leftover, and many queries treat it as absent.
class ItemContainersTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        ui.ClearItemContainers();
        ui.ClearTradeGrids();
        // These grids are replaced whole, because the Clear calls above empty code and serial but
        // leave other record fields, such as durability, in place.
        ui.m_ServiceGrid = {};
        ui.m_BoosterSlots = {};
        ui.m_PrivateShop = {};
        ui.m_UpgradeWindow = {};
        ui.ClearHeldItem();
        ui.m_HeldItem = {};
        ui.m_bHeldFromWarehouse = 0;
        ui.m_bHeldFromShop = 0;
        ui.m_nHeldFromPosition = 0;
        g_HorseList.m_nCurrent = -1;
        for (int w : {6, 10, 21, 24, 37, 45}) {
            ui.m_pInterfaceMenu[w].m_bShown = 0;
            // Every window gets its own x, 100 plus its number, so a place computed from the wrong
            // window shows up as a wrong coordinate: window 6 starts at 106, window 21 at 121, and
            // all of them at y 50.
            ui.m_pInterfaceMenu[w].m_Controls[0].m_fX = 100.0f + w;
            ui.m_pInterfaceMenu[w].m_Controls[0].m_fY = 50.0f;
        }
        ui.ReleaseItemTable();
        // This three-row table takes the place of a loaded one. make_unique value-initialises the
        // rows, so only the columns that decide the group are filled: none gives group 0, Dex
        // alone gives 1, Dex with Wis gives 2.
        ui.m_pItemIndex = std::make_unique<ItemIndexRecord[]>(3);
        ui.m_pItemIndex[0].code = kPlain;
        ui.m_pItemIndex[1].code = kGroup2;
        ui.m_pItemIndex[1].dexRequired = 1;
        ui.m_pItemIndex[2].code = kGroup3;
        ui.m_pItemIndex[2].dexRequired = 1;
        ui.m_pItemIndex[2].wisRequired = 1;
        ui.m_nItemIndexCount = 3;
    }
    void TearDown() override {
        ui.ReleaseItemTable();
        ui.m_pItemIndex.reset();
        ui.m_nItemIndexCount = 0;
        for (int w : {6, 10, 21, 24, 37, 45}) {
            ui.m_pInterfaceMenu[w].m_bShown = 0;
            ui.m_pInterfaceMenu[w].m_Controls[0].m_fX = 10.0f;
            ui.m_pInterfaceMenu[w].m_Controls[0].m_fY = 10.0f;
        }
        ui.ClearItemContainers();
        ui.ClearHeldItem();
        g_HorseList.m_nCurrent = -1;
        UiFixture::TearDown();
    }
    // Lifts inventory position p as the click handling does: the record
    // copied onto the cursor, the cell freed, the record left in its slot.
    void Lift(int p) {
        // A position code is page * 48 + cell, so 60 is page 1, cell 12. The caller must pass 0 to
        // 143, as nothing here checks it.
        CItemSlot& slot = ui.m_Inventory[p / 48].slots[p % 48];
        ui.m_HeldItem = slot;
        ui.m_bItemHeld = 1;
        ui.m_nHeldFromPosition = p;
        // Only the cell is reset. The record stays in the slot as a leftover, which the return,
        // drop and remove calls under test have to clear up.
        ui.m_Inventory[p / 48].cells[p % 48] = {};
    }

    CInterfaceManager& ui = g_InterfaceManager;
};

TEST_F(ItemContainersTest, ClearsKeepRecordFieldsAndSetFlags) {
    ui.PutInventoryItem(Rec(kPlain, 1, 5));
    // Both flags are set to the opposite of what is expected, so the test fails if a clear does
    // not write them: the inventory flag must end at 0, the trade flags at 1.
    ui.m_Inventory[0].flag = 1;
    ui.PutTradeItem(Rec(kPlain, 2, 3));
    ui.m_TradeOwn.flag = 0;
    ui.ClearItemContainers();
    ui.ClearTradeGrids();
    const CItemSlot& s = ui.m_Inventory[0].slots[5];
    EXPECT_EQ(s.m_Item.nItemCode, 0);
    EXPECT_EQ(s.m_Item.nSerial, 0);
    EXPECT_EQ(s.m_Item.nDurability, 50); // the other fields stay
    // A free cell holds -1 in both fields. Zero would not do for the owner, as slot 0 is a real
    // slot.
    EXPECT_EQ(ui.m_Inventory[0].cells[5].occupied, -1);
    EXPECT_EQ(ui.m_Inventory[0].cells[5].ownerSlot, -1);
    EXPECT_EQ(ui.m_Inventory[0].flag, 0);
    EXPECT_EQ(ui.m_TradeOwn.flag, 1);
    EXPECT_EQ(ui.m_TradePartner.flag, 1);
    EXPECT_EQ(ui.m_TradeOwn.slots[3].m_Item.nItemCode, 0);
}

TEST_F(ItemContainersTest, PutPlacesAtPositionCodeWithScreenPosition) {
    // Inventory code 57: page 1, row 1, column 1 at window 6 + (37, 343).
    ui.PutInventoryItem(Rec(kPlain, 7, 57));
    // 57 = 1 * 48 + 9, and cell 9 at eight cells a row is row 1, column 1.
    const CItemSlot& inv = ui.m_Inventory[1].slots[9];
    EXPECT_EQ(inv.m_Item.nSerial, 7);
    EXPECT_EQ(inv.m_nX, 106 + 37);
    EXPECT_EQ(inv.m_nY, 50 + 343);
    EXPECT_EQ(inv.m_nState, 0);
    EXPECT_EQ(ui.m_Inventory[1].cells[9].occupied, 1);
    EXPECT_EQ(ui.m_Inventory[1].cells[9].ownerSlot, 9);

    // Warehouse 200: page 2, row 1, column 0.
    ui.PutWarehouseItem(Rec(kPlain, 8), 200);
    // The second argument gives the place, not the record's own position, which is 0 here. A
    // warehouse page has 96 cells, so 200 = 2 * 96 + 8, the first cell of row 1, one step of 31
    // pixels down.
    EXPECT_EQ(ui.m_Warehouse[2].slots[8].m_Item.nSerial, 8);
    EXPECT_EQ(ui.m_Warehouse[2].slots[8].m_nX, 121 + 10);
    EXPECT_EQ(ui.m_Warehouse[2].slots[8].m_nY, 50 + 57 + 31);
    EXPECT_EQ(ui.m_Warehouse[2].cells[8].occupied, 1);

    // Trade grids: own at (6, 27), partner at (6, 266).
    ui.PutTradeItem(Rec(kPlain, 9, 7));
    ui.PutPartnerTradeItem(Rec(kPlain, 10, 7));
    // The trade grids are six cells wide with a step of 28 pixels, so cell 7 is row 1, column 1,
    // and one step is added both ways.
    EXPECT_EQ(ui.m_TradeOwn.slots[7].m_nX, 110 + 6 + 28);
    EXPECT_EQ(ui.m_TradeOwn.slots[7].m_nY, 50 + 27 + 28);
    EXPECT_EQ(ui.m_TradePartner.slots[7].m_nY, 50 + 266 + 28);
    EXPECT_EQ(ui.m_TradePartner.cells[7].occupied, 1);

    // Service grid: one page; position 96 + 3 lands in cell 3.
    ui.PutServiceItem(Rec(kPlain, 11), 99);
    // 99 modulo 96 is 3, and three steps of 31 pixels give the 93 in the expected x.
    EXPECT_EQ(ui.m_ServiceGrid.slots[3].m_Item.nSerial, 11);
    EXPECT_EQ(ui.m_ServiceGrid.slots[3].m_nX, 145 + 10 + 93);

    // Shop grid: the copy kept, the cell (1, 1).
    ui.PutPrivateShopGridItem(Rec(kPlain, 12), 13);
    EXPECT_EQ(ui.m_PrivateShop.m_PrivateShopGrid[13].m_Item.nSerial, 12);
    EXPECT_EQ(ui.m_PrivateShop.m_ShopGridCopy[13].m_Item.nSerial, 12);
    EXPECT_EQ(ui.m_PrivateShop.m_ShopCells[13].occupied, 1);
    // In the shop grid ownerSlot is just 1 for a taken cell, not the slot's index as in the
    // inventory, where cell 9 had owner 9.
    EXPECT_EQ(ui.m_PrivateShop.m_ShopCells[13].ownerSlot, 1);
    // Cell 13 is 2 * 6 + 1: column 1 adds 28 to x and row 2 adds 56 to y.
    EXPECT_EQ(ui.m_PrivateShop.m_PrivateShopGrid[13].m_nX, 137 + 6 + 28);
    EXPECT_EQ(ui.m_PrivateShop.m_PrivateShopGrid[13].m_nY, 50 + 65 + 56);

    // Equipment: group by the Dex and Wis columns, state 1, the table's place.
    ui.SetEquipItem(Rec(kPlain, 13), 6);
    // State 1 marks a worn item, where the inventory put gave state 0. DropHeldItem and the undone
    // drop depend on this difference.
    EXPECT_EQ(ui.m_Equipment[0].slots[6].m_nState, 1);
    EXPECT_EQ(ui.m_Equipment[0].slots[6].m_nX, 106 + 105);
    EXPECT_EQ(ui.m_Equipment[0].slots[6].m_nY, 50 + 17);
    EXPECT_EQ(CInterfaceManager::EquipGroupOf(kPlain), 0);
    EXPECT_EQ(CInterfaceManager::EquipGroupOf(kGroup2), 1);
    EXPECT_EQ(CInterfaceManager::EquipGroupOf(kGroup3), 2);
}

TEST_F(ItemContainersTest, PackedShopItemsAndHorseCodes) {
    // The packed form is three 32-bit values: serial at byte 0, code at 4 and data at 8. They go
    // in by memcpy, which needs no alignment of the byte buffer.
    uint8_t packed[12];
    const int32_t code = kPlain, serial = 21;
    // From the low end, byte 0x07 is the durability, 0x03 the upgrade level, and 0xA5 splits into
    // the high nibble 0xA and the low nibble 5.
    const uint32_t bytes = 0x00A50307; // durability 7, upgrade 3, nibbles A and 5
    std::memcpy(packed, &serial, 4);
    std::memcpy(packed + 4, &code, 4);
    std::memcpy(packed + 8, &bytes, 4);
    ui.PutPrivateShopPackedItem(packed, 0);
    const ItemRecord& r = ui.m_PrivateShop.m_PrivateShopGrid[0].m_Item;
    EXPECT_EQ(r.nItemCode, kPlain);
    EXPECT_EQ(r.nSerial, 21);
    EXPECT_EQ(r.nDurability, 7);
    EXPECT_EQ(r.nUpgradeLevel, 3);
    EXPECT_EQ(r.nNibbleHigh, 0xA);
    EXPECT_EQ(r.nNibbleLow, 5);

    const int32_t horse = kHorseCode;
    // For a horse code the data word is not split but stored whole in nNibbleHigh. Splitting it
    // would have made the durability 0x78.
    const uint32_t horseData = 0x12345678;
    std::memcpy(packed + 4, &horse, 4);
    std::memcpy(packed + 8, &horseData, 4);
    // The 99 is planted so that a write to the durability would be noticed.
    ui.m_PrivateShop.m_PrivateShopGrid[1].m_Item.nDurability = 99;
    ui.PutPrivateShopPackedItem(packed, 1);
    const ItemRecord& h = ui.m_PrivateShop.m_PrivateShopGrid[1].m_Item;
    EXPECT_EQ(h.nItemCode, kHorseCode);
    EXPECT_EQ(h.nNibbleHigh, 0x12345678);
    EXPECT_EQ(h.nDurability, 99); // only code, serial and the horse value are written
}

TEST_F(ItemContainersTest, OutOfRangePositionsChangeNothing) {
    const CInventoryPage before0 = ui.m_Inventory[0];
    // 144 is the first code past the inventory's three pages of 48. -48 has remainder 0, so a
    // check of the cell number alone would let it through.
    for (int p : {-1, 144, 1000, -48}) {
        ItemRecord r = Rec(kPlain, 30, p);
        ui.PutInventoryItem(r);
        ui.PutTradeItem(r);
        ui.PutPartnerTradeItem(r);
        // 144 is a valid warehouse position, so where the range differs the loop swaps in that
        // container's own first invalid value: 384 for the warehouse (4 * 96) and the service
        // grid, 60 for the shop, 10 for the first equipment group and 8 for the other two.
        ui.PutWarehouseItem(r, p == 144 ? 384 : p);
        ui.PutServiceItem(r, p == 144 ? 384 : p);
        ui.PutPrivateShopGridItem(r, p == 144 ? 60 : p);
        ui.SetEquipItem(r, p == 144 ? 10 : p);
        ui.SetEquipItem2(r, p == 144 ? 8 : p);
        ui.SetEquipItem3(r, p == 144 ? 8 : p);
    }
    ui.PutTradeItem(Rec(kPlain, 30, 36)); // would fold onto cell 0
    ui.PutPrivateShopGridItem(Rec(kPlain, 30), 60);
    // Serial 30 is used only for the refused puts, so finding it in any slot means that one of
    // them was stored. The lambda is generic because the slot arrays differ in length.
    auto holds = [](const auto& slots) {
        return std::any_of(std::begin(slots), std::end(slots),
                           [](const CItemSlot& s) { return s.m_Item.nSerial == 30; });
    };
    for (int p = 0; p < 3; ++p)
        EXPECT_FALSE(holds(ui.m_Inventory[p].slots));
    for (int p = 0; p < 4; ++p)
        EXPECT_FALSE(holds(ui.m_Warehouse[p].slots));
    for (int g = 0; g < 3; ++g)
        EXPECT_FALSE(holds(ui.m_Equipment[g].slots));
    EXPECT_FALSE(holds(ui.m_TradeOwn.slots));
    EXPECT_FALSE(holds(ui.m_TradePartner.slots));
    EXPECT_FALSE(holds(ui.m_ServiceGrid.slots));
    EXPECT_FALSE(holds(ui.m_PrivateShop.m_PrivateShopGrid));
    // The slot search cannot see a cell that was wrongly marked occupied, so the cells of page 0
    // are also compared byte by byte with the copy taken at the start.
    EXPECT_EQ(std::memcmp(&before0.cells, &ui.m_Inventory[0].cells, sizeof(before0.cells)), 0);

    // Cell-to-slot queries answer 1000 for them.
    for (int n : {-1, 1000, 384})
        EXPECT_EQ(ui.InventoryCellToSlot(n), 1000);
    // The shop of an NPC has three pages of 70 cells, so 210 is the first number past it. In the
    // trade query the second argument picks the own grid with 0 and the partner's with 1.
    EXPECT_EQ(ui.NpcShopCellToSlot(210), 1000);
    EXPECT_EQ(ui.TradeCellToSlot(36, 0), 1000);
    EXPECT_EQ(ui.WarehouseCellToSlot(384), 1000);
    EXPECT_EQ(ui.ServiceCellToSlot(-5), 1000);
    EXPECT_EQ(ui.PrivateShopCellToSlot(60), 1000);
}

TEST_F(ItemContainersTest, CellToSlot) {
    ui.PutInventoryItem(Rec(kPlain, 1, 50)); // page 1, cell 2
    // The answer is a full position code with the page added back, not the slot within the page:
    // slot 2 on page 1 gives 50. The free cell next to it gives 1000, the same answer as a number
    // out of range.
    EXPECT_EQ(ui.InventoryCellToSlot(50), 50);
    EXPECT_EQ(ui.InventoryCellToSlot(51), 1000);
    ui.PutWarehouseItem(Rec(kPlain, 2), 200);
    EXPECT_EQ(ui.WarehouseCellToSlot(200), 200);
    ui.PutServiceItem(Rec(kPlain, 3), 5);
    EXPECT_EQ(ui.ServiceCellToSlot(5), 5);
    // The cell is found as 101 modulo 96 = 5, and the page base 96 is then added to its owner
    // slot, which gives 101 again.
    EXPECT_EQ(ui.ServiceCellToSlot(101), 101); // cell 5 read through page 1
    ui.PutPartnerTradeItem(Rec(kPlain, 4, 35));
    EXPECT_EQ(ui.TradeCellToSlot(35, 1), 35);
    EXPECT_EQ(ui.TradeCellToSlot(35, 0), 1000);
    ui.PutPrivateShopGridItem(Rec(kPlain, 5), 59);
    EXPECT_EQ(ui.PrivateShopCellToSlot(59), 59);
    // The cell is filled by hand: occupied 1, owner slot 8. On page 2 the answer is 2 * 70 + 8 =
    // 148.
    ui.m_NpcShop[2].cells[8] = {1, 8};
    EXPECT_EQ(ui.NpcShopCellToSlot(148), 148);
}

TEST_F(ItemContainersTest, HitTests) {
    // Each case names the hit test, its window, the mouse offset from that window's corner, and
    // the expected column and row. A column of -1 stands for a miss, so the expected return value
    // is derived from it.
    struct Case {
        bool (CInterfaceManager::*test)();
        int window, x, y, col, row;
    };
    // At (176, 196) the own trade grid gives (176 - 10) / 28 = 5 and (196 - 30) / 28 = 5, the last
    // cell. The warehouse case is also the last cell: (257 - 10) / 31 = 7 and (428 - 57) / 31 =
    // 11. The point (8, 28) lies inside the drawn grid but left of and above the tested one, so it
    // misses.
    const Case cases[] = {
        // The own trade grid is hit-tested from (10, 30), drawn from (6, 27).
        {&CInterfaceManager::GetTradeCellAtMouse, 10, 8, 28, -1, -1},
        {&CInterfaceManager::GetTradeCellAtMouse, 10, 176, 196, 5, 5},
        {&CInterfaceManager::GetTradeCellAtMouse, 10, 10, 100, -1, -1}, // on the edge
        {&CInterfaceManager::GetInventoryCellAtMouse, 6, 38, 344, 1, 1},
        {&CInterfaceManager::GetInventoryCellAtMouse, 6, 233, 400, -1, -1},
        {&CInterfaceManager::GetWarehouseCellAtMouse, 21, 257, 428, 7, 11},
        {&CInterfaceManager::GetServiceCellAtMouse, 45, 42, 89, 1, 1},
        {&CInterfaceManager::GetPrivateShopCellAtMouse, 37, 7, 344, 0, 9},
    };
    for (const Case& c : cases) {
        const MenuControl& w = ui.m_pInterfaceMenu[c.window].m_Controls[0];
        ui.m_ptMouse.x = static_cast<int>(w.m_fX) + c.x;
        ui.m_ptMouse.y = static_cast<int>(w.m_fY) + c.y;
        // The call has to come before the two checks below, because the tests report the cell
        // through m_nCellCol and m_nCellRow. A miss must set both to -1, or the cell of an earlier
        // case would remain.
        EXPECT_EQ((ui.*c.test)(), c.col >= 0) << c.window << " " << c.x << "," << c.y;
        EXPECT_EQ(ui.m_nCellCol, c.col) << c.window << " " << c.x << "," << c.y;
        EXPECT_EQ(ui.m_nCellRow, c.row) << c.window << " " << c.x << "," << c.y;
    }
}

TEST_F(ItemContainersTest, DragQueries) {
    // -7 is an answer the query does not give, so an output that was left unwritten would be
    // noticed.
    int code = -7, serial = -7, state = -7;
    ui.QueryInventoryCell(kPlain, 10, code, serial, state);
    // The outputs tell three cases apart: code 0 with state 1 is a free cell, a code and serial
    // with state 0 is an item lying there, and code 0 with state 0 means the place is blocked.
    EXPECT_EQ(state, 1);
    EXPECT_EQ(code, 0);
    ui.PutInventoryItem(Rec(kPlain, 4, 10));
    ui.QueryInventoryCell(kPlain, 10, code, serial, state);
    EXPECT_EQ(code, kPlain);
    EXPECT_EQ(serial, 4);
    EXPECT_EQ(state, 0);
    // In the open trade offer: blocked.
    ui.PutTradeItem(Rec(kPlain, 4, 0));
    // The block depends on the window being shown as well as on the item being in the offer. Each
    // window is hidden again before the next source is tried, so that every refusal has one cause.
    ui.m_pInterfaceMenu[10].m_bShown = 1;
    ui.QueryInventoryCell(kPlain, 10, code, serial, state);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(serial, 0);
    EXPECT_EQ(state, 0);
    ui.m_pInterfaceMenu[10].m_bShown = 0;
    // On the sale list while window 37 is up; an upgrade material while 24 is.
    ui.m_PrivateShop.m_ShopSaleList[2].m_Item = Rec(kPlain, 4);
    // The entry is marked used as well as filled, as a real sale entry would be.
    ui.m_PrivateShop.m_ShopSaleUsed[2] = 1;
    ui.m_pInterfaceMenu[37].m_bShown = 1;
    ui.QueryInventoryCell(kPlain, 10, code, serial, state);
    EXPECT_EQ(code, 0);
    ui.m_pInterfaceMenu[37].m_bShown = 0;
    ui.m_UpgradeWindow.slots[5].m_Item = Rec(kPlain, 4);
    ui.m_pInterfaceMenu[24].m_bShown = 1;
    ui.QueryInventoryCell(kPlain, 10, code, serial, state);
    EXPECT_EQ(code, 0);

    // The item goes into cell 1, where 61 would land if it were wrapped round. The query for 61
    // must not find it and answers -1 for code and serial.
    ui.PutPrivateShopGridItem(Rec(kPlain, 9), 61 % 60);
    ui.QueryPrivateShopCell(kPlain, 61, code, serial, state);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(serial, -1);
    EXPECT_EQ(state, 0);
    ui.QueryPrivateShopCell(kPlain, 2, code, serial, state);
    EXPECT_EQ(state, 1);
    ui.PutWarehouseItem(Rec(kPlain, 6), 300);
    // 300 is page 3, cell 12. The next query, 384, is the first position past the warehouse and is
    // answered as blocked, not as free.
    ui.QueryWarehouseCell(kPlain, 300, code, serial, state);
    EXPECT_EQ(serial, 6);
    ui.QueryWarehouseCell(kPlain, 384, code, serial, state);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(state, 0);
    EXPECT_TRUE(CInterfaceManager::ItemFitsAt(0, 4, 2, 2));
}

TEST_F(ItemContainersTest, KeySearchesAndValueUpdates) {
    ui.PutInventoryItem(Rec(kPlain, 1, 60));
    // The record is written without its cell, which is the state a lifted item leaves behind. The
    // searches below differ in whether they see it.
    ui.m_Inventory[1].slots[20].m_Item = Rec(kPlain, 2); // a lifted leftover
    ui.PutWarehouseItem(Rec(kGroup2, 3), 10);
    // SetEquipItem writes to m_Equipment[0] even for a code of another group, as the next line
    // relies on. Only calls such as DropHeldItem choose the group from the code.
    ui.SetEquipItem(Rec(kGroup3, 4), 2);
    ui.m_Equipment[0].slots[2].m_Item.nDurability = 77;

    EXPECT_TRUE(ui.InventoryHasItemKey(kPlain, 2)); // any slot
    int page, slot;
    // Position 60 comes back as page 1, slot 12. When nothing is found, both outputs are set to
    // -1.
    ui.FindInventoryItem(page, slot, kPlain, 1);
    EXPECT_EQ(page, 1);
    EXPECT_EQ(slot, 12);
    ui.FindInventoryItem(page, slot, kPlain, 2); // occupied only
    EXPECT_EQ(page, -1);
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(ui.CountInventoryItems(kPlain, false), 1);
    EXPECT_EQ(ui.GetInventoryItemSerial(kPlain), 1);
    EXPECT_EQ(ui.GetInventoryItemSerial(kGroup2), 0);
    EXPECT_EQ(ui.GetItemDurability(kGroup3, 4), 77);
    EXPECT_EQ(ui.GetItemDurability(kGroup2, 3), 50);
    // The leftover's record still holds durability 50, but its free cell keeps it out of this
    // search, so the answer is 0.
    EXPECT_EQ(ui.GetItemDurability(kPlain, 2), 0);
    EXPECT_EQ(ui.GetItemUpgradeLevel(kGroup2, 3), 2);
    ui.PutPrivateShopGridItem(Rec(kPlain, 40), 0);
    ui.m_PrivateShop.m_PrivateShopGrid[0].m_Item.nUpgradeLevel = 9;
    EXPECT_EQ(ui.GetItemUpgradeLevel(kPlain, 40), 9);
    EXPECT_EQ(ui.GetItemSlotByKey(kGroup2, 3).m_Item.nDurability, 50);
    // For an unknown key the returned slot still carries the requested code, so the code does not
    // tell a caller whether the item was found.
    const CItemSlot& absent = ui.GetItemSlotByKey(kPlain, 99);
    EXPECT_EQ(absent.m_Item.nItemCode, kPlain);
    EXPECT_EQ(absent.m_Item.nDurability, 0);

    // These two setters take only the item code, with no serial to tell two worn items of the same
    // code apart.
    ui.SetEquipDurability(kGroup3, 5);
    ui.SetEquipUpgradeLevel(kGroup3, 6);
    EXPECT_EQ(ui.m_Equipment[0].slots[2].m_Item.nDurability, 5);
    EXPECT_EQ(ui.m_Equipment[0].slots[2].m_Item.nUpgradeLevel, 6);
    EXPECT_TRUE(ui.IsItemEquipped(kGroup3, 4));
    // The result says whether something was removed, so the same call a second time returns false.
    EXPECT_TRUE(ui.RemoveEquippedItem(kGroup3, 4));
    EXPECT_FALSE(ui.IsItemEquipped(kGroup3, 4));
    EXPECT_FALSE(ui.RemoveEquippedItem(kGroup3, 4));
}

TEST_F(ItemContainersTest, BoosterTables) {
    struct Case {
        int kind, capacity, code;
    };
    // For a kind in use the code is 0x10009D00 plus the kind: 22 is 0x16 and gives 0x10009D16. The
    // numbers are not continuous, and kinds such as 8, 23 and 50, like -1 and 59 at the ends, must
    // give 0 from both functions.
    const Case cases[] = {
        {0, 250, 0x10009D00},
        {7, 1000, 0x10009D07},
        {8, 0, 0},
        {13, 4000, 0x10009D0D},
        {14, 3000, 0x10009D0E},
        {22, 8000, 0x10009D16},
        {23, 0, 0},
        {29, 0, 0},
        {43, 200000, 0x10009D2B},
        {49, 40000, 0x10009D31},
        {50, 0, 0},
        {55, 500000, 0x10009D37},
        {58, 1000000, 0x10009D3A},
        {59, 0, 0},
        {-1, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CInterfaceManager::GetBoosterCapacity(c.kind), c.capacity) << c.kind;
        EXPECT_EQ(CInterfaceManager::BoosterKindToItemCode(c.kind), c.code) << c.kind;
    }
}

TEST_F(ItemContainersTest, RemoveInventoryItemForgetsLeftoversOnly) {
    ui.PutInventoryItem(Rec(kPlain, 1, 3));
    // An item whose cell is still occupied counts as present, so this call must leave it alone.
    // Only after the cell is freed further down does the same call erase the record.
    ui.RemoveInventoryItem(kPlain, 1); // still in its cell: stays
    EXPECT_EQ(ui.m_Inventory[0].slots[3].m_Item.nItemCode, kPlain);
    ui.PutInventoryItem(Rec(kHorseCode, 2, 4));
    ui.RemoveInventoryItem(kHorseCode, 2); // horse codes go anyway
    EXPECT_EQ(ui.m_Inventory[0].slots[4].m_Item.nItemCode, 0);
    EXPECT_EQ(ui.m_Inventory[0].cells[4].occupied, -1);
    ui.m_Inventory[0].cells[3] = {};
    ui.RemoveInventoryItem(kPlain, 1);
    EXPECT_EQ(ui.m_Inventory[0].slots[3].m_Item.nItemCode, 0);
    // The warehouse and the service grid after the inventory.
    ui.m_ServiceGrid.slots[7].m_Item = Rec(kPlain, 5);
    // Serial 5 is in neither the inventory nor the warehouse, so the search goes on to the service
    // grid, where the record lies without an occupied cell.
    ui.RemoveInventoryItem(kPlain, 5);
    EXPECT_EQ(ui.m_ServiceGrid.slots[7].m_Item.nItemCode, 0);
}

TEST_F(ItemContainersTest, ReturnHeldItemSwapsAndReturns) {
    ui.PutInventoryItem(Rec(kPlain, 1, 3));
    ui.PutInventoryItem(Rec(kGroup2, 2, 60));
    Lift(3);
    // Dropped onto position 60: the item there becomes the held one.
    ItemRecord r = ui.m_HeldItem.m_Item;
    // The target travels in the record's nPosition, so the copy is changed and m_HeldItem keeps
    // its old value until the call.
    r.nPosition = 60;
    ui.ReturnHeldItem(r);
    EXPECT_EQ(ui.m_Inventory[1].slots[12].m_Item.nSerial, 1);
    EXPECT_EQ(ui.m_Inventory[1].cells[12].occupied, 1);
    EXPECT_EQ(ui.m_Inventory[0].slots[3].m_Item.nItemCode, 0); // the leftover is gone
    EXPECT_EQ(ui.m_bItemHeld, 1);
    EXPECT_EQ(ui.m_HeldItem.m_Item.nSerial, 2);
    // The item lifted by the swap carries the position it was taken from, 60, although another
    // item now lies there.
    EXPECT_EQ(ui.m_HeldItem.m_Item.nPosition, 60);
    // Returned to a free cell: nothing held any more.
    r = ui.m_HeldItem.m_Item;
    r.nPosition = 7;
    ui.ReturnHeldItem(r);
    EXPECT_EQ(ui.m_bItemHeld, 0);
    // 1000 stands for no position, in line with the cell queries, which answer it for an empty
    // cell.
    EXPECT_EQ(ui.m_HeldItem.m_Item.nPosition, 1000);
    EXPECT_EQ(ui.m_Inventory[0].slots[7].m_Item.nSerial, 2);
    EXPECT_EQ(ui.CountInventoryItem(kGroup2), 1);
    // A position outside the inventory: the item stays held, one log line.
    Lift(7);
    r = ui.m_HeldItem.m_Item;
    r.nPosition = 144;
    ui.ReturnHeldItem(r);
    EXPECT_EQ(ui.m_bItemHeld, 1);
    EXPECT_EQ(ui.m_HeldItem.m_Item.nSerial, 2);
    // The refusal must be logged exactly once, and the item must not be lost from the cursor.
    const std::vector<std::string> lines = ErrorLines();
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& l) { return l.find("ReturnHeldItem") != std::string::npos; }),
        1);
}

TEST_F(ItemContainersTest, PlaceHeldInWarehouse) {
    ui.PutInventoryItem(Rec(kPlain, 1, 3));
    ui.PutWarehouseItem(Rec(kGroup2, 2), 200);
    Lift(3);
    ui.PlaceHeldInWarehouse(ui.m_HeldItem.m_Item, 200);
    EXPECT_EQ(ui.m_Warehouse[2].slots[8].m_Item.nSerial, 1);
    EXPECT_EQ(ui.m_HeldItem.m_Item.nSerial, 2);
    EXPECT_EQ(ui.m_HeldItem.m_Item.nPosition, 200);
    EXPECT_EQ(ui.m_bHeldFromWarehouse, 1);
    // Unlike ReturnHeldItem, a swap in the warehouse leaves m_bItemHeld at 0 although the
    // displaced item is now in m_HeldItem. The test therefore sets the flag by hand before it goes
    // on.
    EXPECT_EQ(ui.m_bItemHeld, 0);
    ui.m_bItemHeld = 1;
    // 384 is past the last warehouse page. The call must leave the item held, so that it can still
    // be put down at position 5.
    ui.PlaceHeldInWarehouse(ui.m_HeldItem.m_Item, 384);
    EXPECT_EQ(ui.m_bItemHeld, 1);
    ui.PlaceHeldInWarehouse(ui.m_HeldItem.m_Item, 5);
    EXPECT_EQ(ui.m_Warehouse[0].slots[5].m_Item.nSerial, 2);
    EXPECT_EQ(ui.m_bItemHeld, 0);
    EXPECT_EQ(ui.m_bHeldFromWarehouse, 0);
}

TEST_F(ItemContainersTest, DropHeldItemBothWays) {
    // Back: where it was taken from.
    ui.PutInventoryItem(Rec(kGroup3, 1, 20));
    Lift(20);
    // The argument 1 sends the item back to m_nHeldFromPosition, here 20. With 0 it goes forward
    // to the target slot in the group its code belongs to.
    ui.DropHeldItem(1);
    EXPECT_EQ(ui.m_Inventory[0].cells[20].occupied, 1);
    EXPECT_EQ(ui.m_bItemHeld, 0);
    // Forward: into equipment group 3 at the target slot.
    Lift(20);
    ui.m_HeldItem.m_nTargetSlot = 4;
    ui.DropHeldItem(0);
    EXPECT_EQ(ui.m_Equipment[2].slots[4].m_Item.nSerial, 1);
    EXPECT_EQ(ui.m_Equipment[2].slots[4].m_nState, 1);
    EXPECT_EQ(ui.m_bItemHeld, 0);
    EXPECT_EQ(ui.m_HeldItem.m_Item.nPosition, 1000);
    // A booster to its slot.
    ui.PutInventoryItem(Rec(kBooster, 2, 21));
    Lift(21);
    // No target slot is set for the booster: its code alone leads it to the booster slots.
    ui.DropHeldItem(0);
    EXPECT_EQ(ui.m_BoosterSlots.slots[0].m_Item.nSerial, 2);
    EXPECT_EQ(ui.m_BoosterSlots.slots[0].m_nX, 106 + 31);
    // A target slot outside group 3 keeps the item held.
    ui.PutInventoryItem(Rec(kGroup3, 3, 22));
    Lift(22);
    // Group 3 has slots 0 to 7, so 8 is the first one refused.
    ui.m_HeldItem.m_nTargetSlot = 8;
    ui.DropHeldItem(0);
    EXPECT_EQ(ui.m_bItemHeld, 1);
}

TEST_F(ItemContainersTest, EquipHeldItemReturnsThePrevious) {
    ui.SetEquipItem(Rec(kPlain, 1), 3);
    ui.PutInventoryItem(Rec(kPlain, 2, 30));
    Lift(30);
    ui.m_bHeldFromShop = 1;
    // The arguments are the code and serial of the held item, the inventory position for the item
    // it replaces, and the equipment slot.
    ui.EquipHeldItem(kPlain, 2, 30, 3);
    EXPECT_EQ(ui.m_Equipment[0].slots[3].m_Item.nSerial, 2);
    EXPECT_EQ(ui.m_Inventory[0].slots[30].m_Item.nSerial, 1);
    EXPECT_EQ(ui.m_Inventory[0].cells[30].occupied, 1);
    EXPECT_EQ(ui.m_bItemHeld, 0);
    EXPECT_EQ(ui.m_bHeldFromShop, 0);
    // Return position 1000: the previous item is not put back.
    ui.PutInventoryItem(Rec(kPlain, 3, 31));
    Lift(31);
    ui.EquipHeldItem(kPlain, 3, 1000, 3);
    EXPECT_EQ(ui.m_Equipment[0].slots[3].m_Item.nSerial, 3);
    // The one item counted is serial 1, put back at 30 earlier. Had the displaced serial 2 been
    // returned too, the count would be 2, while the leftover of serial 3 at 31 has a free cell and
    // is not counted.
    EXPECT_EQ(ui.CountInventoryItem(kPlain), 1);
    // A slot outside the group: held still.
    ui.PutInventoryItem(Rec(kPlain, 4, 32));
    Lift(32);
    ui.EquipHeldItem(kPlain, 4, 1000, 10);
    EXPECT_EQ(ui.m_bItemHeld, 1);
}

TEST_F(ItemContainersTest, Replies) {
    // SM_380: back where it came from.
    ui.PutInventoryItem(Rec(kPlain, 1, 5));
    Lift(5);
    // The argument 0 must change nothing. Only 1 puts the item back at the position it was lifted
    // from.
    ui.OnSM_380(0);
    EXPECT_EQ(ui.m_bItemHeld, 1);
    ui.OnSM_380(1);
    EXPECT_EQ(ui.m_bItemHeld, 0);
    EXPECT_EQ(ui.m_Inventory[0].cells[5].occupied, 1);
    // SM_285 with a code: the held item is gone for good.
    Lift(5);
    ui.OnSM_285(kPlain, 1);
    EXPECT_EQ(ui.m_bItemHeld, 0);
    // The leftover in the source slot has to go together with the held item, or the record would
    // outlive the item it describes.
    EXPECT_EQ(ui.m_Inventory[0].slots[5].m_Item.nItemCode, 0);
    // SM_285 with code 0: the drop is undone.
    ui.PutInventoryItem(Rec(kPlain, 2, 6));
    Lift(6);
    ui.OnSM_285(0, 0);
    EXPECT_EQ(ui.m_Inventory[0].cells[6].occupied, 1);
    EXPECT_EQ(ui.m_bItemHeld, 0);

    // SM_404 for an equipped item clears only the equipment record.
    ui.SetEquipItem(Rec(kPlain, 2), 1);
    // The same code and serial now exist both as a worn item and at inventory position 6. The worn
    // one is handled first and ends the call, so it takes a second identical reply to empty the
    // inventory slot.
    ui.OnSM_404(kPlain, 2, 0);
    EXPECT_EQ(ui.m_Equipment[0].slots[1].m_Item.nItemCode, 0);
    EXPECT_EQ(ui.m_Inventory[0].slots[6].m_Item.nSerial, 2);
    // Otherwise the item leaves the inventory.
    ui.OnSM_404(kPlain, 2, 0);
    EXPECT_EQ(ui.m_Inventory[0].slots[6].m_Item.nItemCode, 0);
    EXPECT_EQ(ui.m_Inventory[0].cells[6].occupied, -1);
    // A lifted item whose cell is free stays, and so does the held one.
    ui.PutInventoryItem(Rec(kPlain, 3, 7));
    Lift(7);
    // The free cell tells the reply that the item is on the cursor, so neither the leftover nor
    // the held item may be touched.
    ui.OnSM_404(kPlain, 3, 0);
    EXPECT_EQ(ui.m_bItemHeld, 1);
    EXPECT_EQ(ui.m_Inventory[0].slots[7].m_Item.nSerial, 3);
    // Code 0x10009D0A leaves always, and releases the held one.
    ui.ClearHeldItem();
    ui.PutInventoryItem(Rec(0x10009D0A, 4, 8));
    Lift(8);
    ui.OnSM_404(0x10009D0A, 4, 0);
    EXPECT_EQ(ui.m_bItemHeld, 0);
    EXPECT_EQ(ui.m_Inventory[0].slots[8].m_Item.nItemCode, 0);
}

// SM_285 with code 0 undoes the drop; what the undoing cannot place (a
// cell taken meanwhile, a source outside the inventory, a slot outside the
// group, an item from a horse slot) stays held, never released.
TEST_F(ItemContainersTest, UndoneDropLosesNoItem) {
    // The state decides where the undone drop tries to go: 0 to the inventory position it came
    // from, 1 to the equipment target slot, 2 stands for a horse slot.
    struct Case {
        const char* name;
        int state, heldFrom, targetSlot;
        bool bCellTaken; // another item was put into the source cell
        int heldSerial;  // held afterwards
    };
    // Each row blocks one way back. In the first, serial 1 goes into cell 5 and lifts serial 2, as
    // a swap does. In the second, 200 is past the last position 143. In the third, slot 12 is past
    // the ten slots of the first group.
    const Case cases[] = {
        {"cell taken: the other item is lifted", 0, 5, 0, true, 2},
        {"source outside the inventory", 0, 200, 0, false, 1},
        {"target slot outside the group", 1, 5, 12, false, 1},
        {"lifted from a horse slot", 2, 10000, 0, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.ClearItemContainers();
        ui.ClearHeldItem();
        ui.PutInventoryItem(Rec(kPlain, 1, 5));
        Lift(5);
        // These values are changed after Lift, because Lift overwrites them with the slot's own
        // state and the real source position.
        ui.m_nHeldFromPosition = c.heldFrom;
        ui.m_HeldItem.m_nState = c.state;
        ui.m_HeldItem.m_nTargetSlot = c.targetSlot;
        if (c.bCellTaken)
            ui.PutInventoryItem(Rec(kGroup2, 2, 5));
        ui.OnSM_285(0, 0);
        EXPECT_EQ(ui.m_bItemHeld, 1);
        EXPECT_EQ(ui.m_HeldItem.m_Item.nSerial, c.heldSerial);
        // Both items are still somewhere: in a cell or on the cursor.
        for (int serial : {1, 2}) {
            if (serial == 2 && !c.bCellTaken)
                continue;
            // The count sees only occupied cells, so a leftover record does not pass for a saved
            // item.
            const bool bInCell = ui.CountInventoryItem(serial == 1 ? kPlain : kGroup2) == 1;
            EXPECT_TRUE(bInCell || ui.m_HeldItem.m_Item.nSerial == serial) << serial;
        }
    }
    // A placed return leaves nothing held.
    ui.ClearItemContainers();
    ui.PutInventoryItem(Rec(kPlain, 1, 5));
    Lift(5);
    ui.m_HeldItem.m_nState = 0;
    ui.OnSM_285(0, 0);
    EXPECT_EQ(ui.m_bItemHeld, 0);
    EXPECT_EQ(ui.m_Inventory[0].slots[5].m_Item.nSerial, 1);
    EXPECT_EQ(ui.m_Inventory[0].cells[5].occupied, 1);
}

TEST_F(ItemContainersTest, PresenceQueriesAndSlotTables) {
    ui.m_Inventory[0].slots[1].m_Item = Rec(kPlain, 1); // cell not occupied
    EXPECT_FALSE(ui.InventoryHasItem(kPlain));
    for (int p : {0, 60, 143})
        ui.PutInventoryItem(Rec(kPlain, p + 1, p));
    EXPECT_TRUE(ui.InventoryHasItem(kPlain));
    EXPECT_EQ(ui.CountInventoryItem(kPlain), 3);
    // With true the answer is 1 although three such items are present, so it says whether there is
    // one, not how many.
    EXPECT_EQ(ui.CountInventoryItems(kPlain, true), 1);
    // The record is written without its cell, so the query must not report it. The put at 383, the
    // last position of the last page, then makes it count.
    ui.m_Warehouse[3].slots[0].m_Item = Rec(kGroup2, 1);
    EXPECT_FALSE(ui.WarehouseHasItem(kGroup2));
    ui.PutWarehouseItem(Rec(kGroup2, 1), 383);
    EXPECT_TRUE(ui.WarehouseHasItem(kGroup2));

    // The numbers do not follow the order of the codes, and 0 is the answer for a code outside
    // 0x10009f2b to 0x10009f3c as well as for an unknown number the other way round.
    EXPECT_EQ(ui.ItemCodeToSlotNumber(0x10009f2b), 52);
    EXPECT_EQ(ui.ItemCodeToSlotNumber(0x10009f3c), 42);
    EXPECT_EQ(ui.ItemCodeToSlotNumber(0x10009f3d), 0);
    EXPECT_EQ(ui.SlotNumberToItemCode(7), 0x10009f36);
    EXPECT_EQ(ui.SlotNumberToItemCode(160), 0x10009f3a);
    EXPECT_EQ(ui.SlotNumberToItemCode(11), 0);
    // Every skill book maps to a number and back is defined.
    for (int code = 0x10009f2b; code <= 0x10009f3c; ++code)
        EXPECT_NE(ui.ItemCodeToSlotNumber(code), 0) << code;
}

TEST_F(ItemContainersTest, PrivateShopSaleListAndReset) {
    PrivateShopBlock& shop = ui.m_PrivateShop;
    // The sale arrays run in parallel by entry, while the grid is indexed by cell. Entry i has
    // serial 100 + i, price 1000 * (i + 1) and cell 2 * i, so a shift that forgets one array
    // leaves a mismatch.
    for (int i = 0; i < 5; ++i) {
        shop.m_ShopSaleList[i].m_Item = Rec(kPlain, 100 + i);
        shop.m_ShopSaleSerials[i] = 100 + i;
        shop.m_ShopPrices[i] = 1000 * (i + 1);
        shop.m_ShopSaleCells[i] = i * 2;
        shop.m_ShopSaleUsed[i] = 1;
        ui.PutPrivateShopGridItem(Rec(kPlain, 100 + i), i * 2);
    }
    EXPECT_EQ(ui.GetShopPriceBySerial(102), 3000);
    EXPECT_EQ(ui.GetShopPriceBySerial(7), 0);
    // Removing entry 3 moves entry 4 down to close the gap, so used entries stay contiguous from
    // 0. The moved entry keeps its price 5000 and its cell 8: only the list closes up, and the
    // items on the grid stay where they are.
    ui.RemovePrivateShopItemAtCell(6); // sale entry 3
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(shop.m_ShopSaleUsed[i], 1) << i;
    EXPECT_EQ(shop.m_ShopSaleUsed[4], 0);
    EXPECT_EQ(shop.m_ShopSaleList[3].m_Item.nSerial, 104);
    EXPECT_EQ(shop.m_ShopPrices[3], 5000);
    EXPECT_EQ(shop.m_ShopSaleCells[3], 8);
    EXPECT_EQ(shop.m_ShopCells[6].occupied, -1);
    // A cell emptied this way has owner 0, not the -1 of a cleared inventory cell, so occupied is
    // the field to test.
    EXPECT_EQ(shop.m_ShopCells[6].ownerSlot, 0);
    EXPECT_EQ(shop.m_PrivateShopGrid[6].m_Item.nItemCode, 0);
    ui.RemovePrivateShopItemBySerial(100);
    // With the first entry gone, the remaining 101, 102 and 104 move down one place and entry 3
    // becomes unused.
    EXPECT_EQ(shop.m_ShopSaleList[0].m_Item.nSerial, 101);
    EXPECT_EQ(shop.m_ShopSaleUsed[3], 0);
    ui.RemovePrivateShopItemAtCell(60); // ignored
    EXPECT_EQ(shop.m_ShopSaleUsed[2], 1);

    // Serial, pristine flag and title are all set away from their empty values first, so the
    // checks below show that ClearPrivateShop resets each of them.
    shop.m_nShopItemSerial = 55;
    ui.m_bShopEditPristine = 0;
    ui.m_EditBox[7].SetText("title");
    ui.ClearPrivateShop();
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(shop.m_ShopSaleUsed[i], 0);
    EXPECT_EQ(shop.m_ShopCells[2].occupied, -1);
    EXPECT_EQ(shop.m_ShopGridCopy[2].m_Item.nItemCode, 0);
    EXPECT_EQ(shop.m_nShopItemSerial, 0);
    EXPECT_EQ(ui.m_bShopEditPristine, 1);
    EXPECT_STREQ(ui.m_EditBox[7].GetText(), "");
}

TEST_F(ItemContainersTest, PageTabs) {
    for (int p = 0; p < 3; ++p) {
        ui.SelectInventoryPage(p);
        for (int c = 0; c < 3; ++c) {
            // The inventory tabs are controls 17 to 19. Exactly one may be pressed, and the page
            // flags must follow it.
            EXPECT_EQ(ui.m_pInterfaceMenu[6].m_Controls[17 + c].m_nPressed, c == p ? 1 : 0);
            EXPECT_EQ(ui.m_Inventory[c].flag, c == p ? 1 : 0);
        }
        EXPECT_EQ(ui.m_nInventoryPage, p);
    }
    // There are only pages 0 to 2, so 3 is ignored and the last choice remains. The warehouse has
    // a fourth page, so the same number is valid there.
    ui.SelectInventoryPage(3);
    EXPECT_EQ(ui.m_nInventoryPage, 2);
    ui.SelectWarehousePage(3);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(ui.m_pInterfaceMenu[21].m_Controls[2 + c].m_nPressed, c == 3 ? 1 : 0);
        EXPECT_EQ(ui.m_Warehouse[c].flag, c == 3 ? 1 : 0);
    }
    ui.SelectWarehousePage(0);
    // Control 5 is the tab of page 3 (2 + 3), which must be released when another page is chosen.
    EXPECT_EQ(ui.m_pInterfaceMenu[21].m_Controls[5].m_nPressed, 0);
    EXPECT_EQ(ui.m_Warehouse[0].flag, 1);
}

} // namespace
