// Searches of the item containers by item key, value updates, the booster
// tables, the presence queries and the private shop's lookups and reset.
#include "ui/InterfaceManager.h"

#include "app/InputManager.h"

namespace {

// Answers questions about items in the containers by walking them, and keeps the private shop's
// parallel arrays in step when entries leave. An item key is the pair of code and serial; queries
// by code alone take the first match in container order. In the grids a slot normally counts only
// while its cell is marked occupied with 1, whereas equipment and shop arrays are searched without
// such a mark. Missing items are reported as 0, -1, false or an otherwise blank slot, depending on
// the query.
constexpr int kInvPageCount = 3;

// Slot i and cell i belong together. With bAny the occupied mark is ignored and the record alone
// decides.
template <int N> int FindKey(const ItemGrid<N>& grid, int nCode, int nSerial, bool bAny) {
    for (int i = 0; i < N; ++i) {
        const ItemRecord& r = grid.slots[i].m_Item;
        if (r.nItemCode == nCode && r.nSerial == nSerial && (bAny || grid.cells[i].occupied == 1))
            return i;
    }
    return -1;
}

int FindKeyIn(const CItemSlot* pSlots, int nCount, int nCode, int nSerial) {
    for (int i = 0; i < nCount; ++i)
        if (pSlots[i].m_Item.nItemCode == nCode && pSlots[i].m_Item.nSerial == nSerial)
            return i;
    return -1;
}

// The slot with the key in the inventory (occupied), equipment group 1 and
// the warehouse (occupied), in that order; bWarehouse false skips the last.
const CItemSlot* FindItemSlot(const CInterfaceManager& ui, int nCode, int nSerial, bool bWarehouse) {
    // The result points into the live container, so its content changes with the next update of
    // that slot.
    for (const CInventoryPage& page : ui.m_Inventory)
        if (int i = FindKey(page, nCode, nSerial, false); i >= 0)
            return &page.slots[i];
    if (int i = FindKeyIn(ui.m_Equipment[0].slots, CEquipGroup::kSlotCount, nCode, nSerial); i >= 0)
        return &ui.m_Equipment[0].slots[i];
    if (bWarehouse)
        for (const CWarehousePage& page : ui.m_Warehouse)
            if (int i = FindKey(page, nCode, nSerial, false); i >= 0)
                return &page.slots[i];
    return nullptr;
}

} // namespace

// Copies the slot found into m_KeySlot and returns a reference to that member, so the next call
// overwrites an earlier result. Equipment groups 2 and 3 are tried last and only in their first 8
// slots. An unknown key gives a blank slot that carries just the code and serial.
const CItemSlot& CInterfaceManager::GetItemSlotByKey(int nItemCode, int nSerial) {
    const CItemSlot* pFound = FindItemSlot(*this, nItemCode, nSerial, true);
    for (int g = 1; g < 3 && pFound == nullptr; ++g)
        if (int i = FindKeyIn(m_Equipment[g].slots, 8, nItemCode, nSerial); i >= 0)
            pFound = &m_Equipment[g].slots[i];
    if (pFound != nullptr) {
        m_KeySlot = *pFound;
    } else {
        m_KeySlot = {};
        m_KeySlot.m_Item.nItemCode = nItemCode;
        m_KeySlot.m_Item.nSerial = nSerial;
    }
    return m_KeySlot;
}

// Passes bAny, so a record left in a slot whose cell is not marked occupied also counts as
// present.
bool CInterfaceManager::InventoryHasItemKey(int nItemCode, int nSerial) const {
    for (const CInventoryPage& page : m_Inventory)
        if (FindKey(page, nItemCode, nSerial, true) >= 0)
            return true;
    return false;
}

// Counts occupied slots, not quantities inside a slot. With bFirst the walk ends at the first
// match and the result is merely 0 or 1.
int CInterfaceManager::CountInventoryItems(int nItemCode, bool bFirst) const {
    int count = 0;
    for (const CInventoryPage& page : m_Inventory)
        for (int i = 0; i < CInventoryPage::kSlotCount; ++i)
            if (page.cells[i].occupied == 1 && page.slots[i].m_Item.nItemCode == nItemCode) {
                if (bFirst)
                    return 1;
                ++count;
            }
    return count;
}

uint8_t CInterfaceManager::CountInventoryItem(int nItemCode) const {
    return static_cast<uint8_t>(CountInventoryItems(nItemCode, false));
}

// Several items may share the code; the serial of the first one in page and slot order is
// returned, or 0 for none.
int CInterfaceManager::GetInventoryItemSerial(int nItemCode) const {
    for (const CInventoryPage& page : m_Inventory)
        for (int i = 0; i < CInventoryPage::kSlotCount; ++i)
            if (page.cells[i].occupied == 1 && page.slots[i].m_Item.nItemCode == nItemCode)
                return page.slots[i].m_Item.nSerial;
    return 0;
}

// Both outputs are written in each case: the zero-based page and the slot inside that page, or -1
// for both when the key is not in an occupied slot.
void CInterfaceManager::FindInventoryItem(int& nPage, int& nSlot, int nItemCode, int nSerial) const {
    for (int p = 0; p < kInvPageCount; ++p)
        if (int i = FindKey(m_Inventory[p], nItemCode, nSerial, false); i >= 0) {
            nPage = p;
            nSlot = i;
            return;
        }
    nPage = nSlot = -1;
}

// A missing item and an item with durability 0 both give 0, so the result does not prove that the
// item exists.
int CInterfaceManager::GetItemDurability(int nItemCode, int nSerial) const {
    const CItemSlot* pSlot = FindItemSlot(*this, nItemCode, nSerial, true);
    return pSlot != nullptr ? pSlot->m_Item.nDurability : 0;
}

// Leaves out the warehouse, unlike the durability and upgrade queries: an item stored there gives
// 0.
int CInterfaceManager::GetItemNibbleHigh(int nItemCode, int nSerial) const {
    const CItemSlot* pSlot = FindItemSlot(*this, nItemCode, nSerial, false);
    return pSlot != nullptr ? pSlot->m_Item.nNibbleHigh : 0;
}

int CInterfaceManager::GetItemUpgradeLevel(int nItemCode, int nSerial) const {
    if (const CItemSlot* pSlot = FindItemSlot(*this, nItemCode, nSerial, true))
        return pSlot->m_Item.nUpgradeLevel;
    // An item that is neither carried, worn in group 1 nor stored may still be on show in the
    // private shop, so that grid is the last place searched.
    const int i =
        FindKeyIn(m_PrivateShop.m_PrivateShopGrid, PrivateShopBlock::kGridCells, nItemCode, nSerial);
    return i >= 0 ? m_PrivateShop.m_PrivateShopGrid[i].m_Item.nUpgradeLevel : 0;
}

// Empties the record of the first match and reports whether there was one. Screen position and
// state of the slot stay as they were.
bool CInterfaceManager::RemoveEquippedItem(int nItemCode, int nSerial) {
    for (int g = 0; g < 3; ++g) {
        const int i =
            FindKeyIn(m_Equipment[g].slots, g == 0 ? CEquipGroup::kSlotCount : 8, nItemCode, nSerial);
        if (i >= 0) {
            m_Equipment[g].slots[i].m_Item = {};
            return true;
        }
    }
    return false;
}

// Matches by code alone and changes the first such slot of equipment group 1. Without a match
// nothing happens.
void CInterfaceManager::SetEquipDurability(int nItemCode, int nValue) {
    for (CItemSlot& slot : m_Equipment[0].slots)
        if (slot.m_Item.nItemCode == nItemCode) {
            slot.m_Item.nDurability = nValue;
            return;
        }
}

void CInterfaceManager::SetEquipUpgradeLevel(int nItemCode, int nValue) {
    for (CItemSlot& slot : m_Equipment[0].slots)
        if (slot.m_Item.nItemCode == nItemCode) {
            slot.m_Item.nUpgradeLevel = nValue;
            return;
        }
}

int CInterfaceManager::GetBoosterCapacity(int nKind) {
    struct Row {
        int kinds[4];
        int capacity;
    };
    // Unused places in a row hold -1. Kind 40 is found in the row {36, 37, 40, 41} and gives
    // 100000.
    static constexpr Row kRows[] = {
        {{0, 4, -1, -1}, 250},      {{1, 5, -1, -1}, 500},       {{2, 6, -1, -1}, 750},
        {{3, 7, -1, -1}, 1000},     {{11, 17, -1, -1}, 1500},    {{12, 18, -1, -1}, 2000},
        {{13, 19, -1, -1}, 4000},   {{14, 20, -1, -1}, 3000},    {{15, 21, -1, -1}, 5000},
        {{16, 22, -1, -1}, 8000},   {{30, 32, -1, -1}, 10000},   {{31, 33, -1, -1}, 20000},
        {{34, 35, -1, -1}, 80000},  {{36, 37, 40, 41}, 100000},  {{38, 39, 42, 43}, 200000},
        {{44, 45, -1, -1}, 50000},  {{46, 47, -1, -1}, 30000},   {{48, 49, -1, -1}, 40000},
        {{55, 56, -1, -1}, 500000}, {{57, 58, -1, -1}, 1000000},
    };
    // Needed because of the -1 fillers: a kind of -1 would otherwise match the first row and
    // return 250.
    if (nKind < 0)
        return 0;
    for (const Row& row : kRows)
        for (int k : row.kinds)
            if (k == nKind)
                return row.capacity;
    return 0;
}

int CInterfaceManager::BoosterKindToItemCode(int nKind) {
    // These ranges cover the same kinds as the capacity table, so a new kind has to be entered in
    // both. Kind 34 gives 0x10009D00 + 0x22 = 0x10009D22.
    const bool bKnown = (nKind >= 0 && nKind <= 7) || (nKind >= 11 && nKind <= 22) ||
                        (nKind >= 30 && nKind <= 49) || (nKind >= 55 && nKind <= 58);
    return bKnown ? 0x10009D00 + nKind : 0;
}

// Presence queries: occupied slots only.

namespace {

template <int N> bool GridHoldsItem(const ItemGrid<N>& grid, int nItemCode) {
    for (int i = 0; i < N; ++i)
        if (grid.slots[i].m_Item.nItemCode == nItemCode && grid.cells[i].occupied == 1)
            return true;
    return false;
}

// Both tables below use this pair, but they are not inverses of each other: number 7 leads to code
// 0x10009f36, while that code leads back to number 41.
struct SlotCode {
    int nNumber;
    int nItemCode;
};

// Skill number -> skill-book item code.
constexpr SlotCode kNumberToCode[] = {
    {7, 0x10009f36},   {8, 0x10009f3c},   {9, 0x10009f39},   {10, 0x10009f2e},  {56, 0x10009f38},
    {110, 0x10009f32}, {111, 0x10009f33}, {112, 0x10009f34}, {113, 0x10009f30}, {114, 0x10009f2f},
    {115, 0x10009f3b}, {116, 0x10009f35}, {117, 0x10009f2b}, {118, 0x10009f37}, {157, 0x10009f31},
    {158, 0x10009f2d}, {159, 0x10009f2c}, {160, 0x10009f3a},
};

// Skill-book item code -> slot number.
constexpr SlotCode kCodeToNumber[] = {
    {52, 0x10009f2b}, {56, 0x10009f2c}, {55, 0x10009f2d}, {40, 0x10009f2e}, {49, 0x10009f2f},
    {48, 0x10009f30}, {54, 0x10009f31}, {45, 0x10009f32}, {46, 0x10009f33}, {47, 0x10009f34},
    {51, 0x10009f35}, {41, 0x10009f36}, {53, 0x10009f37}, {44, 0x10009f38}, {43, 0x10009f39},
    {57, 0x10009f3a}, {50, 0x10009f3b}, {42, 0x10009f3c},
};

} // namespace

bool CInterfaceManager::InventoryHasItem(int nItemCode) const {
    for (const CInventoryPage& page : m_Inventory)
        if (GridHoldsItem(page, nItemCode))
            return true;
    return false;
}

bool CInterfaceManager::WarehouseHasItem(int nItemCode) const {
    for (const CWarehousePage& page : m_Warehouse)
        if (GridHoldsItem(page, nItemCode))
            return true;
    return false;
}

// Gives the slot number 40..57 of a skill book, or 0 for a code that is not listed.
int CInterfaceManager::ItemCodeToSlotNumber(int nItemCode) const {
    for (const SlotCode& e : kCodeToNumber)
        if (e.nItemCode == nItemCode)
            return e.nNumber;
    return 0;
}

// Expects a skill number, not a number returned by ItemCodeToSlotNumber; 0 means that no book is
// listed.
int CInterfaceManager::SlotNumberToItemCode(int nNumber) const {
    for (const SlotCode& e : kNumberToCode)
        if (e.nNumber == nNumber)
            return e.nItemCode;
    return 0;
}

// The private shop.

int CInterfaceTextTables::GetShopPriceBySerial(int nSerial) const {
    // The downcast requires the object to be the base part of a CInterfaceManager, since the shop
    // block lives in the derived class.
    const PrivateShopBlock& shop = static_cast<const CInterfaceManager&>(*this).m_PrivateShop;
    for (int i = 0; i < PrivateShopBlock::kSaleEntries; ++i)
        if (shop.m_ShopSaleList[i].m_Item.nSerial == nSerial)
            return shop.m_ShopPrices[i];
    return 0;
}

// Empties the own shop in all its parallel arrays together, because the lookups pair them by
// index. The grid of a visited shop is not touched, and slots keep their screen positions as only
// the records are reset.
void CInterfaceManager::ClearPrivateShop() {
    PrivateShopBlock& shop = m_PrivateShop;
    for (int k = 0; k < PrivateShopBlock::kGridCells; ++k) {
        shop.m_PrivateShopGrid[k].m_Item = {};
        shop.m_ShopGridCopy[k].m_Item = {};
        // Occupancy is tested against 1, so this pair reads as a free cell.
        shop.m_ShopCells[k] = {-1, 0};
    }
    for (int i = 0; i < PrivateShopBlock::kSaleEntries; ++i) {
        shop.m_ShopSaleList[i].m_Item = {};
        shop.m_ShopSaleSerials[i] = 0;
        shop.m_ShopPrices[i] = 0;
        shop.m_ShopSaleCells[i] = 0;
        shop.m_ShopSaleUsed[i] = 0;
    }
    shop.m_nShopItemSerial = 0;
    // The emptied list counts from its first entry again and is no set-up.
    shop.m_nShopSaleNext = 0;
    shop.m_bShopSetUp = 0;
    for (int box : {7, 8}) {
        ClearEditBox(m_EditBox[box]);
        g_Input.SetFocusWindow(nullptr);
    }
    m_bShopEditPristine = 1;
}

namespace {

// Empties sale entry i and closes the gap behind it.
void RemoveSaleEntry(PrivateShopBlock& shop, int i) {
    // Moves the later used entries down by one so the list has no gap. Removing entry 1 from A, B,
    // C, D moves C to 1 and D to 2 and empties 3. Record, serial, price, cell and used flag must
    // move together, because a price belongs to its item only by index.
    shop.m_ShopSaleList[i].m_Item = {};
    shop.m_ShopSaleSerials[i] = 0;
    shop.m_ShopPrices[i] = 0;
    shop.m_ShopSaleCells[i] = 0;
    shop.m_ShopSaleUsed[i] = 0;
    for (int j = i + 1; j < PrivateShopBlock::kSaleEntries; ++j) {
        if (shop.m_ShopSaleUsed[j] != 1)
            continue;
        shop.m_ShopSaleList[j - 1].m_Item = shop.m_ShopSaleList[j].m_Item;
        shop.m_ShopSaleSerials[j - 1] = shop.m_ShopSaleSerials[j];
        shop.m_ShopPrices[j - 1] = shop.m_ShopPrices[j];
        shop.m_ShopSaleCells[j - 1] = shop.m_ShopSaleCells[j];
        shop.m_ShopSaleUsed[j - 1] = 1;
        shop.m_ShopSaleList[j].m_Item = {};
        shop.m_ShopSaleSerials[j] = 0;
        shop.m_ShopPrices[j] = 0;
        shop.m_ShopSaleCells[j] = 0;
        shop.m_ShopSaleUsed[j] = 0;
    }
}

// Works from the sale list: a serial that is not on it changes nothing, even if a grid cell shows
// it. The serial is taken by value because the grid record it may come from is cleared inside the
// loop.
void RemoveShopSerial(PrivateShopBlock& shop, int nSerial) {
    for (int i = 0; i < PrivateShopBlock::kSaleEntries; ++i)
        if (shop.m_ShopSaleList[i].m_Item.nSerial == nSerial) {
            RemoveSaleEntry(shop, i);
            for (int k = 0; k < PrivateShopBlock::kGridCells; ++k)
                if (shop.m_ShopGridCopy[k].m_Item.nSerial == nSerial) {
                    shop.m_PrivateShopGrid[k].m_Item = {};
                    shop.m_VisitedShopGrid[k].m_Item = {};
                    shop.m_ShopGridCopy[k].m_Item = {};
                    shop.m_ShopCells[k] = {-1, 0};
                }
            return;
        }
}

} // namespace

void CInterfaceManager::RemovePrivateShopItemAtCell(int nCell) {
    if (nCell < 0 || nCell >= PrivateShopBlock::kGridCells)
        return;
    const GridPos g = PrivateShopSlotToGrid(nCell);
    // Column and row lead back to the cell itself: cell 20 is column 2, row 3, and 2 + 6 * 3 = 20.
    // The factor 6 is the shop's column count.
    RemoveShopSerial(m_PrivateShop, m_PrivateShop.m_ShopGridCopy[g.col + 6 * g.row].m_Item.nSerial);
}

void CInterfaceManager::RemovePrivateShopItemBySerial(int nSerial) {
    RemoveShopSerial(m_PrivateShop, nSerial);
}
