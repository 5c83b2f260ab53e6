#pragma once

#include "ui/ItemUpgradeWindow.h"
#include "ui/windows/ItemSlot.h"

#include <cstdint>

// The item containers the interface windows show, as plain records of
// slots (every slot empty after construction). Their operations are members
// of the interface manager (ItemContainers.cpp).
// The cell of a grid slot: occupied 1 while the slot's item lies there, -1
// when free; ownerSlot the slot whose item occupies it (its own index), -1
// when free.
struct GridCell {
    int32_t occupied = -1;
    int32_t ownerSlot = -1;
};

template <int N> struct ItemGrid {
    static constexpr int kSlotCount = N;
    CItemSlot slots[N] = {};
    GridCell cells[N] = {};
    uint8_t flag = 0; // the page is shown (inventory, warehouse) or drawn (trade)

    // Code and serial of every slot 0 (the other fields stay), every cell
    // free, the flag to nFlag.
    void ClearGrid(uint8_t nFlag = 0) {
        for (CItemSlot& slot : slots) {
            slot.m_Item.nItemCode = 0;
            slot.m_Item.nSerial = 0;
        }
        for (GridCell& cell : cells)
            cell = {};
        flag = nFlag;
    }
};

using CInventoryPage = ItemGrid<48>;
using CEquipGroup = ItemGrid<10>;
using CBoosterSlots = ItemGrid<2>;
using CWarehousePage = ItemGrid<96>;
using CTradeGrid = ItemGrid<36>;

// An NPC shop page: 70 slots, then one cell per slot.
struct CNpcShopPage : ItemGrid<70> {
    // Every slot empty, every cell free.
    void Clear() { *this = CNpcShopPage{}; }
};

// The charm-making window: three groups of 10 slots, the chosen product,
// the per-slot marks and flags, the charm table of
// "interface\item\charm_make.dat" and the chosen row (-1 none).
struct CharmBlock {
    static constexpr int kRows = 40;
    CItemSlot groups[3][10] = {};
    CItemSlot result = {};
    uint8_t m_CharmSlotUsed[10] = {};
    uint8_t m_bCharmFlagA = 0;
    uint8_t m_bCharmFlagB = 0;
    int32_t m_nCharmCount = 0;
    CharmRow rows[kRows] = {};
    int32_t nChosen = -1;
    // Sets the code of every slot of the three groups and of the product
    // to 0 (the other record fields stay).
    void ClearSlots();
    // Reads the charm table "interface\item\charm_make.dat" into emptied
    // rows; false when it is missing or a line has no column.
    bool LoadTable();
    bool ReadTable(CPackFile& file);
    // The first row with the code, stored as the chosen row; -1 (the chosen
    // row kept) when none.
    int FindRow(int nCode);
};

// The private shop: the sale list, the own shop's grid (window 37) with its
// cells and record copies, and the set-up state. A free shop cell is
// (-1, 0), an occupied one (1, 1).
struct PrivateShopBlock {
    static constexpr int kSaleEntries = 30;
    static constexpr int kGridCells = 60;

    PrivateShopBlock() {
        for (GridCell& cell : m_ShopCells)
            cell = {-1, 0};
    }

    CItemSlot m_ShopSaleList[kSaleEntries] = {};
    CItemSlot m_PrivateShopGrid[kGridCells] = {};
    CItemSlot m_VisitedShopGrid[kGridCells] = {}; // window 39's copy; cleared with the grid
    int32_t m_ShopSaleSerials[kSaleEntries] = {}; // inventory serial of each sale entry
    char m_ShopTitle[27] = {};
    char m_ShopMessage[29] = {};
    int32_t m_ShopPrices[kSaleEntries] = {};
    int32_t m_nShopItemSerial = 0;              // the item whose use opened the own shop's set-up, 0 none
    int32_t m_ShopSaleCells[kSaleEntries] = {}; // shop-grid cell of each sale entry
    GridCell m_ShopCells[kGridCells];
    CItemSlot m_ShopGridCopy[kGridCells] = {}; // the record placed in each cell
    uint8_t m_ShopSaleUsed[kSaleEntries] = {};
    uint8_t m_bShopSetUp = 0;
    uint8_t m_nShopSaleNext = 0;
    uint8_t m_nShopSaleMax = 0;    // 10, 20 or 30 by the own level
    CItemSlot m_ShopDropCopy = {}; // the record last dropped on the sale list
};
