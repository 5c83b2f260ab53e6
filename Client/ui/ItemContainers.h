#pragma once

#include "ui/windows/ItemSlot.h"

#include <cstdint>

// The item containers the interface windows show, as plain records of
// slots (every slot empty after construction).
// TODO: their operations (placing, taking, drawing) arrive with the item
// windows.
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

// The upgrade window's slots: the item and its materials.
struct CItemUpgradeWindow {
    CItemSlot slots[7] = {};
    // Readies the window for an upgrade kind (0: none chosen).
    void Prepare(int nKind);
    // Reads "interface\item\upgrade.dat".
    void Load();
};

// The charm-making window: three groups of 10 slots, the result slot, the
// 40 table entries of 20 bytes and the chosen recipe (-1 none).
struct CharmBlock {
    CItemSlot groups[3][10] = {};
    CItemSlot result = {};
    uint8_t entries[40][20] = {};
    int32_t nChosen = -1;
    // Empties the charm window's slots (CCharmWindow::ClearSlots).
    void ClearSlots();
    // Reads the charm table "interface\item\charm_make.dat".
    void LoadTable();
};

// The private shop: the sale list, the own shop's grid (window 37), the
// visited shop's grid (window 39) and a third grid.
struct PrivateShopBlock {
    CItemSlot saleList[30] = {};
    CItemSlot m_PrivateShopGrid[60] = {};
    CItemSlot m_VisitedShopGrid[60] = {};
    CItemSlot grid3[60] = {};
    int32_t m_nShopItemSerial = 0; // the item whose use opened the own shop's set-up, 0 none
};
