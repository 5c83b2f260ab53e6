// Where a held item would land: the highlight over the inventory and
// warehouse grids, read from the null device's sprite records.
#include "UiFixture.h"

#include "platform/GfxSprite.h"
#include "ui/InterfaceManager.h"

#include <gtest/gtest.h>
#include <vector>

namespace placementtest {

class HeldItemPlacementTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        for (auto& tex : ui.m_pInvenTex)
            tex = device->CreateTexture(32, 32, plat::GfxFormat::A8R8G8B8);
        Place(6, 100.0f, 50.0f);
        Place(21, 300.0f, 20.0f);
        ui.ClearInventoryPages();
        ui.ClearWarehousePages();
        ui.m_HeldItem = {};
        ui.m_HeldItem.m_Item.nItemCode = 0x10001101;
        ui.m_HeldItem.m_Item.nSerial = 9;
        ui.m_bItemHeld = 1;
    }
    void TearDown() override {
        for (auto& tex : ui.m_pInvenTex)
            tex.reset();
        for (int w : {6, 21})
            ui.m_pInterfaceMenu[w] = CInterfaceMenu();
        static_cast<InterfaceState&>(ui) = InterfaceState{};
        ui.m_HeldItem = {};
        ui.m_bItemHeld = 0;
        ui.m_bHeldFromWarehouse = 0;
        ui.m_nHoverWarehouseCell = 0;
        ui.ClearInventoryPages();
        ui.ClearWarehousePages();
        UiFixture::TearDown();
    }
    void Place(int w, float x, float y) {
        CInterfaceMenu& menu = ui.m_pInterfaceMenu[w];
        menu = CInterfaceMenu();
        menu.m_Controls[0].m_fX = x;
        menu.m_Controls[0].m_fY = y;
        menu.m_bShown = 1;
    }
    // Mouse over inventory cell (2, 1) of window 6.
    void OverInventory() {
        ui.m_nHoverWindow = 6;
        ui.m_nHoverControl = 16;
        ui.m_nHoverItemKind = 0;
        ui.m_nHoverItemSlot = 58;
        ui.m_nHoverWarehouseCell = -1;
        ui.m_ptMouse.x = 170;
        ui.m_ptMouse.y = 398;
    }
    // Mouse over warehouse cell (3, 10) of window 21.
    void OverWarehouse() {
        ui.m_nHoverWindow = 21;
        ui.m_nHoverControl = 1;
        ui.m_nHoverItemKind = -1;
        ui.m_nHoverItemSlot = -1;
        ui.m_nHoverWarehouseCell = 83;
        ui.m_ptMouse.x = 408;
        ui.m_ptMouse.y = 392;
    }
    std::vector<plat::GfxSpriteDraw> Draw() {
        device->ClearCallLog();
        device->BeginScene();
        ui.DrawHeldItemPlacement();
        device->EndScene();
        return device->SpriteDraws();
    }
    void ExpectHighlight(int texture, int side, float x, float y) {
        const std::vector<plat::GfxSpriteDraw> draws = Draw();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].texture, ui.m_pInvenTex[texture].get());
        EXPECT_EQ(draws[0].source.right, side);
        EXPECT_EQ(draws[0].source.bottom, side);
        EXPECT_EQ(draws[0].translation.x, x);
        EXPECT_EQ(draws[0].translation.y, y);
    }

    CInterfaceManager& ui = g_InterfaceManager;
};

TEST_F(HeldItemPlacementTest, TheInventoryCellUnderTheMouse) {
    OverInventory();
    EXPECT_TRUE(Draw().empty()) << "no page shown";

    ui.m_Inventory[1].flag = 1;
    ExpectHighlight(2, 28, 164.0f, 392.0f);

    // A cell that holds an item: the red square.
    ItemRecord there = {};
    there.nItemCode = 0x10001102;
    there.nSerial = 3;
    there.nPosition = 48 + 10;
    ui.PutInventoryItem(there);
    ExpectHighlight(1, 28, 164.0f, 392.0f);

    ui.m_bItemHeld = 0;
    EXPECT_TRUE(Draw().empty()) << "nothing held";
    ui.m_bItemHeld = 1;
    ui.m_nHoverItemKind = 1; // an equipment slot, not a grid cell
    EXPECT_TRUE(Draw().empty());
}

TEST_F(HeldItemPlacementTest, TheWarehouseCellUnderTheMouse) {
    OverWarehouse();
    ui.m_Warehouse[2].flag = 1;
    ExpectHighlight(2, 31, 402.0f, 386.0f);

    ItemRecord there = {};
    there.nItemCode = 0x10001102;
    there.nSerial = 3;
    ui.PutWarehouseItem(there, 2 * 96 + 83);
    ExpectHighlight(1, 31, 402.0f, 386.0f);

    // Only items taken from a grid: not a shop item, not one from a slot.
    ui.m_bHeldFromShop = 1;
    EXPECT_TRUE(Draw().empty());
    ui.m_bHeldFromShop = 0;
    ui.m_HeldItem.m_nState = 1;
    EXPECT_TRUE(Draw().empty());
    ui.m_HeldItem.m_nState = 0;
    // Held from the warehouse counts as held.
    ui.m_bItemHeld = 0;
    ui.m_bHeldFromWarehouse = 1;
    EXPECT_EQ(Draw().size(), 1u);
    // The mouse outside the grid's cells.
    ui.m_ptMouse.x = 250;
    EXPECT_TRUE(Draw().empty());
}

} // namespace placementtest
