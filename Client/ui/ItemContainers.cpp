/*
 * Places item records into the window grids and equipment, and translates between cell numbers,
 * screen pixels and the mouse. The Put methods check a position, split it into column, row and
 * page, store the record with its screen position and mark the cell as taken. In the other
 * direction, a hit test leaves column and row in m_nCellCol and m_nCellRow, the CellToSlot methods
 * resolve a cell number to the slot owning it, and the Query methods tell a drag what lies there.
 * Cell marks and slots must change together, since the lookups trust the mark before they read the
 * slot.
 */
#include "ui/ItemContainers.h"

#include "app/ErrorLog.h"
#include "ui/InterfaceManager.h"

#include <cstring>

namespace {

constexpr int kInvCols = 8;
constexpr int kInvRows = 6;
constexpr int kInvPages = 3;
// Cell sizes are in pixels and serve both drawing and hit testing, so a change also affects the
// rectangles passed to CellAtMouse.
constexpr int kInvCell = 28;
constexpr int kWhCols = 8;
constexpr int kWhRows = 12;
constexpr int kWhPages = 4;
constexpr int kWhCell = 31;
constexpr int kTradeCols = 6;
constexpr int kTradeCell = 28;
constexpr int kShopCols = 6;
constexpr int kShopRows = 10;
constexpr int kNpcCols = 7;
// Ten rows of seven columns.
constexpr int kNpcPageCells = 70;
constexpr int kNpcPages = 3;

// Offsets by equipment slot, measured from the first control of window 6. All three equipment
// groups share them.
constexpr int kEquipX[10] = {92, 92, 167, 167, 16, 16, 105, 136, 167, 198};
constexpr int kEquipY[10] = {69, 169, 71, 183, 113, 184, 17, 17, 17, 17};
constexpr int kBoosterX[2] = {31, 31};
constexpr int kBoosterY[2] = {16, 64};

// Copies the seven record fields into a slot placed at a grid position.
void FillSlot(CItemSlot& slot, const ItemRecord& item, CInterfaceManager::ScreenPos pos, int nState) {
    slot.m_Item = item;
    // The position is fixed at the time of the call; it does not follow the window if that moves
    // later.
    slot.m_nX = pos.x;
    slot.m_nY = pos.y;
    slot.m_nState = nState;
}

// An item takes a single cell, so the cell names the slot of the same index as its owner.
template <int N> void OccupyCell(ItemGrid<N>& grid, int nIndex) {
    grid.cells[nIndex] = {1, nIndex};
}

void LogBadPosition(const char* pszWhat, int nPosition) {
    ErrorLogPrintf("%s: position %d outside its container", pszWhat, nPosition);
}

// The slot holding the key in one grid, occupied cells only unless bAny.
template <int N> int FindKeyInGrid(const ItemGrid<N>& grid, int nCode, int nSerial, bool bAny) {
    for (int i = 0; i < N; ++i) {
        const ItemRecord& r = grid.slots[i].m_Item;
        if (r.nItemCode == nCode && r.nSerial == nSerial && (bAny || grid.cells[i].occupied == 1))
            return i;
    }
    return -1;
}

int FindKeyInSlots(const CItemSlot* pSlots, int nCount, int nCode, int nSerial) {
    for (int i = 0; i < nCount; ++i)
        if (pSlots[i].m_Item.nItemCode == nCode && pSlots[i].m_Item.nSerial == nSerial)
            return i;
    return -1;
}

} // namespace

// Clears.

void CInterfaceManager::ClearInventoryPages() {
    // Worn equipment is cleared along with the pages, so refilling the inventory means setting the
    // equipment again too.
    for (CInventoryPage& page : m_Inventory)
        page.ClearGrid();
    for (CEquipGroup& group : m_Equipment)
        group.ClearGrid();
}

void CInterfaceManager::ClearWarehousePages() {
    for (CWarehousePage& page : m_Warehouse)
        page.ClearGrid();
}

void CInterfaceManager::ClearTradeGrids() {
    m_TradeOwn.ClearGrid(1);
    m_TradePartner.ClearGrid(1);
}

// Trade grids, service grid and private shop are not included and have to be cleared on their own.
void CInterfaceManager::ClearItemContainers() {
    ClearInventoryPages();
    ClearNpcShopPages();
    ClearWarehousePages();
}

// Position conversions.

CInterfaceManager::GridPos CInterfaceManager::InventorySlotToGrid(int n) {
    // Slots run along a row, then down the rows, then through the pages. Slot 100 is column 100 %
    // 8 = 4; 100 / 8 = 12 gives row 12 % 6 = 0 and page 12 / 6 = 2. A negative number would turn
    // into a huge unsigned one, so callers check the range first.
    const unsigned p = static_cast<unsigned>(n);
    return {static_cast<int>(p % kInvCols), static_cast<int>((p / kInvCols) % kInvRows),
            static_cast<int>(p / kInvCols / kInvRows)};
}

CInterfaceManager::GridPos CInterfaceManager::WarehouseSlotToGrid(int n) {
    // The same split with 12 rows per page: position 200 is column 0, and 200 / 8 = 25 gives row 1
    // on page 2.
    const unsigned p = static_cast<unsigned>(n);
    return {static_cast<int>(p % kWhCols), static_cast<int>((p / kWhCols) % kWhRows),
            static_cast<int>(p / kWhCols / kWhRows)};
}

CInterfaceManager::GridPos CInterfaceManager::TradeSlotToGrid(int n) {
    // The trade grid is square, so the column count also serves as the row count. Position 20 is
    // column 2, row 3.
    const unsigned p = static_cast<unsigned>(n);
    return {static_cast<int>(p % kTradeCols), static_cast<int>((p / kTradeCols) % kTradeCols),
            static_cast<int>(p / kTradeCols / kTradeCols)};
}

CInterfaceManager::GridPos CInterfaceManager::PrivateShopSlotToGrid(int n) {
    // Six columns by ten rows: cell 59 is column 5, row 9, and the page stays 0 for valid cells.
    const unsigned p = static_cast<unsigned>(n);
    return {static_cast<int>(p % kShopCols), static_cast<int>((p / kShopCols) % kShopRows),
            static_cast<int>(p / kShopCols / kShopRows)};
}

namespace {

CInterfaceManager::ScreenPos WindowOffset(const CInterfaceManager& ui, int nWindow, float fX, float fY) {
    // The first control of a window serves as its origin, and the fraction is dropped only after
    // the offset is added.
    const MenuControl& c = ui.m_pInterfaceMenu[nWindow].m_Controls[0];
    return {static_cast<int>(c.m_fX + fX), static_cast<int>(c.m_fY + fY)};
}

} // namespace

CInterfaceManager::ScreenPos CInterfaceManager::InventoryGridToScreen(int nCol, int nRow) const {
    // Column 2, row 1 lies at 9 + 56 = 65 and 315 + 28 = 343 from the window origin.
    return WindowOffset(*this, 6, 9.0f + kInvCell * nCol, 315.0f + kInvCell * nRow);
}

CInterfaceManager::ScreenPos CInterfaceManager::TradeGridToScreen(int nCol, int nRow, int nSide) const {
    // Side 0 is the own offer at the top; another value selects the partner's grid, 239 pixels
    // further down.
    return WindowOffset(*this, 10, 6.0f + kTradeCell * nCol,
                        (nSide == 0 ? 27.0f : 266.0f) + kTradeCell * nRow);
}

CInterfaceManager::ScreenPos CInterfaceManager::WarehouseGridToScreen(int nCol, int nRow) const {
    return WindowOffset(*this, 21, 10.0f + kWhCell * nCol, 57.0f + kWhCell * nRow);
}

CInterfaceManager::ScreenPos CInterfaceManager::ServiceGridToScreen(int nCol, int nRow) const {
    // Same layout as the warehouse, but measured from window 45.
    return WindowOffset(*this, 45, 10.0f + kWhCell * nCol, 57.0f + kWhCell * nRow);
}

CInterfaceManager::ScreenPos CInterfaceManager::PrivateShopGridToScreen(int nCol, int nRow) const {
    return WindowOffset(*this, 37, 6.0f + kTradeCell * nCol, 65.0f + kTradeCell * nRow);
}

// The Put family.

void CInterfaceManager::PutInventoryItem(const ItemRecord& item) {
    // An empty record is ignored silently, while a position outside the pages is logged and the
    // item dropped.
    if (item.nItemCode == 0)
        return;
    if (item.nPosition < 0 || item.nPosition >= kInvPages * CInventoryPage::kSlotCount) {
        LogBadPosition("PutInventoryItem", item.nPosition);
        return;
    }
    const GridPos g = InventorySlotToGrid(item.nPosition);
    const int index = g.col + kInvCols * g.row;
    // The page comes from the position itself: 100 goes to page 2, index 4. Whatever the slot held
    // before is overwritten.
    CInventoryPage& page = m_Inventory[g.page];
    FillSlot(page.slots[index], item, InventoryGridToScreen(g.col, g.row), 0);
    OccupyCell(page, index);
}

// The position is taken from the record. Code 0 is not filtered here, so a blank record would
// still mark its cell as occupied.
void CInterfaceManager::PutTradeItem(const ItemRecord& item) {
    if (item.nPosition < 0 || item.nPosition >= CTradeGrid::kSlotCount) {
        LogBadPosition("PutTradeItem", item.nPosition);
        return;
    }
    const GridPos g = TradeSlotToGrid(item.nPosition);
    const int index = g.col + kTradeCols * g.row;
    FillSlot(m_TradeOwn.slots[index], item, TradeGridToScreen(g.col, g.row, 0), 0);
    OccupyCell(m_TradeOwn, index);
}

void CInterfaceManager::PutPartnerTradeItem(const ItemRecord& item) {
    if (item.nPosition < 0 || item.nPosition >= CTradeGrid::kSlotCount) {
        LogBadPosition("PutPartnerTradeItem", item.nPosition);
        return;
    }
    const GridPos g = TradeSlotToGrid(item.nPosition);
    const int index = g.col + kTradeCols * g.row;
    // Same cell arithmetic as for the own offer; side 1 places the slot in the partner's half of
    // the window.
    FillSlot(m_TradePartner.slots[index], item, TradeGridToScreen(g.col, g.row, 1), 0);
    OccupyCell(m_TradePartner, index);
}

// The cell comes from nPosition alone. The nPosition inside the record is stored unchanged and has
// no say in where the item goes.
void CInterfaceManager::PutWarehouseItem(const ItemRecord& item, int nPosition) {
    if (nPosition < 0 || nPosition >= kWhPages * CWarehousePage::kSlotCount) {
        LogBadPosition("PutWarehouseItem", nPosition);
        return;
    }
    const GridPos g = WarehouseSlotToGrid(nPosition);
    const int index = g.col + kWhCols * g.row;
    CWarehousePage& page = m_Warehouse[g.page];
    FillSlot(page.slots[index], item, WarehouseGridToScreen(g.col, g.row), 0);
    OccupyCell(page, index);
}

void CInterfaceManager::PutServiceItem(const ItemRecord& item, int nPosition) {
    // One page of cells: the page part is only checked.
    if (nPosition < 0 || nPosition >= kWhPages * CWarehousePage::kSlotCount) {
        LogBadPosition("PutServiceItem", nPosition);
        return;
    }
    const GridPos g = WarehouseSlotToGrid(nPosition);
    const int index = g.col + kWhCols * g.row;
    // The page from the conversion is left unused, so position 100 lands on cell 4 of the single
    // page.
    FillSlot(m_ServiceGrid.slots[index], item, ServiceGridToScreen(g.col, g.row), 0);
    OccupyCell(m_ServiceGrid, index);
}

void CInterfaceManager::PutPrivateShopGridItem(const ItemRecord& item, int nCell) {
    if (nCell < 0 || nCell >= PrivateShopBlock::kGridCells) {
        LogBadPosition("PutPrivateShopGridItem", nCell);
        return;
    }
    const GridPos g = PrivateShopSlotToGrid(nCell);
    const int index = g.col + kShopCols * g.row;
    FillSlot(m_PrivateShop.m_PrivateShopGrid[index], item, PrivateShopGridToScreen(g.col, g.row), 0);
    // The copy has to follow the display grid, because removal by cell or serial searches the
    // copy.
    m_PrivateShop.m_ShopGridCopy[index].m_Item = item;
    // Unlike the other grids, the second value is no slot index here; PrivateShopCellToSlot
    // therefore returns the cell number itself.
    m_PrivateShop.m_ShopCells[index] = {1, 1};
}

// Unpacks a 12-byte item into a shop cell. The third word has two meanings: for a code in
// kHorseItemCodes it is kept whole in nNibbleHigh, for other items UnpackItemBytes splits it into
// its fields.
void CInterfaceManager::PutPrivateShopPackedItem(const uint8_t* pPacked, int nCell) {
    if (nCell < 0 || nCell >= PrivateShopBlock::kGridCells) {
        LogBadPosition("PutPrivateShopPackedItem", nCell);
        return;
    }
    int32_t code, serial;
    uint32_t bytes;
    // memcpy is used because the packed bytes need not be aligned for a 32-bit read.
    std::memcpy(&serial, pPacked, 4); // the wire form: serial, then code
    std::memcpy(&code, pPacked + 4, 4);
    std::memcpy(&bytes, pPacked + 8, 4);
    ItemRecord item = {};
    item.nItemCode = code;
    item.nSerial = serial;
    bool bHorse = false;
    for (int32_t h : kHorseItemCodes)
        bHorse = bHorse || code == h;
    if (bHorse)
        item.nNibbleHigh = static_cast<int32_t>(bytes);
    else
        UnpackItemBytes(bytes, item);
    const GridPos g = PrivateShopSlotToGrid(nCell);
    const int index = g.col + kShopCols * g.row;
    CItemSlot& slot = m_PrivateShop.m_PrivateShopGrid[index];
    // For a horse only these three fields are written, and the rest of the record keeps what the
    // slot held before.
    if (bHorse) {
        slot.m_Item.nItemCode = item.nItemCode;
        slot.m_Item.nSerial = item.nSerial;
        slot.m_Item.nNibbleHigh = item.nNibbleHigh;
    } else {
        slot.m_Item = item;
    }
    const ScreenPos pos = PrivateShopGridToScreen(g.col, g.row);
    slot.m_nX = pos.x;
    slot.m_nY = pos.y;
    slot.m_nState = 0;
    // Taken from the slot and not from item, so the copy also matches the fields that the horse
    // branch left alone.
    m_PrivateShop.m_ShopGridCopy[index].m_Item = slot.m_Item;
    m_PrivateShop.m_ShopCells[index] = {1, 1};
}

void CInterfaceManager::SetBoosterSlotPosition(int nSlot) {
    if (nSlot < 0 || nSlot >= CBoosterSlots::kSlotCount)
        return;
    CItemSlot& slot = m_BoosterSlots.slots[nSlot];
    // An empty slot keeps its old position; the record must be in place before this is called.
    if (slot.m_Item.nItemCode == 0)
        return;
    const ScreenPos pos =
        WindowOffset(*this, 6, static_cast<float>(kBoosterX[nSlot]), static_cast<float>(kBoosterY[nSlot]));
    slot.m_nX = pos.x;
    slot.m_nY = pos.y;
}

// nGroup counts from 0 and nSlot indexes the offset tables, whose ten entries limit how many slots
// a group can have.
void CInterfaceManager::SetEquipSlotPosition(int nGroup, int nSlot) {
    if (nGroup < 0 || nGroup >= 3 || nSlot < 0 || nSlot >= CEquipGroup::kSlotCount)
        return;
    CItemSlot& slot = m_Equipment[nGroup].slots[nSlot];
    if (slot.m_Item.nItemCode == 0)
        return;
    const ScreenPos pos =
        WindowOffset(*this, 6, static_cast<float>(kEquipX[nSlot]), static_cast<float>(kEquipY[nSlot]));
    slot.m_nX = pos.x;
    slot.m_nY = pos.y;
}

namespace {

void PutEquip(CInterfaceManager& ui, int nGroup, const ItemRecord& item, int nSlot) {
    // Group 0 uses its full slot count, the other two only the first 8.
    const int last = nGroup == 0 ? CEquipGroup::kSlotCount : 8;
    if (nSlot < 0 || nSlot >= last) {
        // The log counts groups from 1, while nGroup counts from 0.
        ErrorLogPrintf("SetEquipItem: slot %d outside equipment group %d", nSlot, nGroup + 1);
        return;
    }
    CItemSlot& slot = ui.m_Equipment[nGroup].slots[nSlot];
    // The record goes in before the position is set, because SetEquipSlotPosition returns early
    // for a slot without an item code.
    slot.m_Item = item;
    slot.m_nState = 1;
    ui.SetEquipSlotPosition(nGroup, nSlot);
}

} // namespace

void CInterfaceManager::SetEquipItem(const ItemRecord& item, int nSlot) {
    PutEquip(*this, 0, item, nSlot);
}

// Fills the second equipment group, index 1, which accepts slots 0..7.
void CInterfaceManager::SetEquipItem2(const ItemRecord& item, int nSlot) {
    PutEquip(*this, 1, item, nSlot);
}

void CInterfaceManager::SetEquipItem3(const ItemRecord& item, int nSlot) {
    PutEquip(*this, 2, item, nSlot);
}

int CInterfaceManager::EquipGroupOf(int nItemCode) {
    // A required dexterity of exactly 1 acts as a marker here: without it the group is 0, and with
    // it a required wisdom of 1 decides between 2 and 1.
    if (CItemSlot::GetRequiredDex(nItemCode) != 1)
        return 0;
    return CItemSlot::GetRequiredWis(nItemCode) == 1 ? 2 : 1;
}

// Cell to slot.

int CInterfaceManager::InventoryCellToSlot(int n) const {
    // Accepts a cell number counted across all pages and returns a slot number in the same
    // counting. A cell on the second page owned by slot 5 gives kSlotCount + 5; a free cell or an
    // owner out of range gives kNoSlot.
    if (n < 0 || n >= kInvPages * CInventoryPage::kSlotCount)
        return CItemSlot::kNoSlot;
    const CInventoryPage& page = m_Inventory[n / CInventoryPage::kSlotCount];
    const GridCell& cell = page.cells[n % CInventoryPage::kSlotCount];
    if (cell.occupied != 1 || cell.ownerSlot < 0 || cell.ownerSlot >= CInventoryPage::kSlotCount)
        return CItemSlot::kNoSlot;
    return n / CInventoryPage::kSlotCount * CInventoryPage::kSlotCount + cell.ownerSlot;
}

int CInterfaceManager::NpcShopCellToSlot(int n) const {
    if (n < 0 || n >= kNpcPages * kNpcPageCells)
        return CItemSlot::kNoSlot;
    // Cell 100 is page 1 with 30 left over, which is column 2, row 4 and again index 4 * 7 + 2 =
    // 30. The result is 70 plus the owner slot.
    const int page = n / kNpcPageCells;
    const int col = (n % kNpcPageCells) % kNpcCols;
    const int row = (n % kNpcPageCells) / kNpcCols;
    const GridCell& cell = m_NpcShop[page].cells[row * kNpcCols + col];
    if (cell.occupied != 1 || cell.ownerSlot < 0 || cell.ownerSlot >= kNpcPageCells)
        return CItemSlot::kNoSlot;
    return page * kNpcPageCells + cell.ownerSlot;
}

int CInterfaceManager::TradeCellToSlot(int n, int nSide) const {
    if (n < 0 || n >= CTradeGrid::kSlotCount)
        return CItemSlot::kNoSlot;
    // Side 0 reads the own offer, another side the partner's. The result does not say which, so
    // the caller has to remember the side.
    const GridCell& cell = (nSide == 0 ? m_TradeOwn : m_TradePartner).cells[n];
    if (cell.occupied != 1 || cell.ownerSlot < 0 || cell.ownerSlot >= CTradeGrid::kSlotCount)
        return CItemSlot::kNoSlot;
    return cell.ownerSlot;
}

int CInterfaceManager::WarehouseCellToSlot(int n) const {
    if (n < 0 || n >= kWhPages * CWarehousePage::kSlotCount)
        return CItemSlot::kNoSlot;
    const GridCell& cell = m_Warehouse[n / CWarehousePage::kSlotCount].cells[n % CWarehousePage::kSlotCount];
    if (cell.occupied != 1 || cell.ownerSlot < 0 || cell.ownerSlot >= CWarehousePage::kSlotCount)
        return CItemSlot::kNoSlot;
    return n / CWarehousePage::kSlotCount * CWarehousePage::kSlotCount + cell.ownerSlot;
}

int CInterfaceManager::ServiceCellToSlot(int n) const {
    if (n < 0 || n >= kWhPages * CWarehousePage::kSlotCount)
        return CItemSlot::kNoSlot;
    // The grid has one page, so n is folded onto it; the number returned still keeps the page part
    // of n.
    const GridCell& cell = m_ServiceGrid.cells[n % CWarehousePage::kSlotCount];
    if (cell.occupied != 1 || cell.ownerSlot < 0 || cell.ownerSlot >= CWarehousePage::kSlotCount)
        return CItemSlot::kNoSlot;
    return n / CWarehousePage::kSlotCount * CWarehousePage::kSlotCount + cell.ownerSlot;
}

int CInterfaceManager::PrivateShopCellToSlot(int n) const {
    if (n < 0 || n >= PrivateShopBlock::kGridCells || m_PrivateShop.m_ShopCells[n].occupied != 1)
        return CItemSlot::kNoSlot;
    return n;
}

// Hit tests.

namespace {

// Tests the mouse against a rectangle relative to the window and stores the cell hit in m_nCellCol
// and m_nCellRow. Both become -1 on a miss, so an old hit does not linger.
bool CellAtMouse(CInterfaceManager& ui, int nWindow, int nLeft, int nRight, int nTop, int nBottom,
                 int nCell) {
    const MenuControl& c = ui.m_pInterfaceMenu[nWindow].m_Controls[0];
    const int wx = static_cast<int>(c.m_fX);
    const int wy = static_cast<int>(c.m_fY);
    const int x = ui.m_ptMouse.x;
    const int y = ui.m_ptMouse.y;
    // The bounds themselves are outside. For the inventory the last x is 232, and (232 - 9) / 28 =
    // 7 is the last column; x = 233 would already give column 8.
    if (x > wx + nLeft && x < wx + nRight && y > wy + nTop && y < wy + nBottom) {
        ui.m_nCellCol = (x - wx - nLeft) / nCell;
        ui.m_nCellRow = (y - wy - nTop) / nCell;
        return true;
    }
    ui.m_nCellCol = -1;
    ui.m_nCellRow = -1;
    return false;
}

} // namespace

bool CInterfaceManager::GetInventoryCellAtMouse() {
    // The rectangle must match the grid: 233 - 9 = 8 * 28 and 483 - 315 = 6 * 28.
    return CellAtMouse(*this, 6, 9, 233, 315, 483, kInvCell);
}

bool CInterfaceManager::GetTradeCellAtMouse() {
    return CellAtMouse(*this, 10, 10, 178, 30, 198, kTradeCell);
}

bool CInterfaceManager::GetPrivateShopCellAtMouse() {
    // 168 pixels for six columns and 280 for ten rows of 28.
    return CellAtMouse(*this, 37, 6, 174, 65, 345, kTradeCell);
}

bool CInterfaceManager::GetWarehouseCellAtMouse() {
    // 248 pixels for eight columns and 372 for twelve rows of 31.
    return CellAtMouse(*this, 21, 10, 258, 57, 429, kWhCell);
}

bool CInterfaceManager::GetServiceCellAtMouse() {
    return CellAtMouse(*this, 45, 10, 258, 57, 429, kWhCell);
}

// Drag queries.

bool CInterfaceManager::ItemFitsAt(int /*nCell*/, int /*nSizeKind*/, int /*nCols*/, int /*nRows*/) {
    // Items take one cell whatever their size kind, so a size never rules out a cell.
    return true;
}

namespace {

// Reports a free cell as state 1 with a zero key, and a taken one as state 0 with the key of its
// owner. A taken cell whose owner is out of range gives state 0 and a zero key, so it is not
// mistaken for a free one.
template <int N>
void QueryGridCell(const ItemGrid<N>& grid, int nCell, int& nOutCode, int& nOutSerial, int& nState) {
    nOutCode = 0;
    nOutSerial = 0;
    if (grid.cells[nCell].occupied != 1) {
        nState = 1;
        return;
    }
    const int owner = grid.cells[nCell].ownerSlot;
    nState = 0;
    if (owner < 0 || owner >= N)
        return;
    nOutCode = grid.slots[owner].m_Item.nItemCode;
    nOutSerial = grid.slots[owner].m_Item.nSerial;
}

} // namespace

// State 1 means the cell is free, and state 0 with a key means an item that can be taken. State 0
// with a zero key covers the rest: a cell out of range, or an item that is in use in another
// window.
void CInterfaceManager::QueryInventoryCell(int nCode, int n, int& nOutCode, int& nOutSerial,
                                           int& nState) const {
    nOutCode = nOutSerial = nState = 0;
    if (n < 0 || n >= kInvPages * CInventoryPage::kSlotCount)
        return;
    const CInventoryPage& page = m_Inventory[n / CInventoryPage::kSlotCount];
    if (!ItemFitsAt(n, CItemSlot::GetSizeKind(nCode), 1, 1))
        return;
    QueryGridCell(page, n % CInventoryPage::kSlotCount, nOutCode, nOutSerial, nState);
    if (nState == 1 || nOutCode == 0)
        return;
    // An item offered for trade, listed in the shop or laid into the upgrade window can still lie
    // in the inventory. The three windows are checked only while shown, so entries left in a
    // closed one do not block the item.
    bool bInUse = false;
    if (IsWindowShown(10))
        bInUse = FindKeyInGrid(m_TradeOwn, nOutCode, nOutSerial, true) >= 0;
    if (!bInUse && IsWindowShown(37))
        for (int i = 0; i < PrivateShopBlock::kSaleEntries && !bInUse; ++i)
            bInUse = m_PrivateShop.m_ShopSaleUsed[i] == 1 &&
                     m_PrivateShop.m_ShopSaleList[i].m_Item.nItemCode == nOutCode &&
                     m_PrivateShop.m_ShopSaleList[i].m_Item.nSerial == nOutSerial;
    if (!bInUse && IsWindowShown(24))
        bInUse = FindKeyInSlots(m_UpgradeWindow.slots, 7, nOutCode, nOutSerial) >= 0;
    // nState stays 0, so the cell still counts as taken although its item is hidden from the
    // caller.
    if (bInUse)
        nOutCode = nOutSerial = 0;
}

void CInterfaceManager::QueryTradeCell(int /*nCode*/, int n, int& nOutCode, int& nOutSerial,
                                       int& nState) const {
    nOutCode = nOutSerial = nState = 0;
    if (n < 0)
        return;
    // Only negative numbers are refused; larger ones wrap onto the grid.
    QueryGridCell(m_TradeOwn, n % CTradeGrid::kSlotCount, nOutCode, nOutSerial, nState);
}

void CInterfaceManager::QueryWarehouseCell(int /*nCode*/, int n, int& nOutCode, int& nOutSerial,
                                           int& nState) const {
    nOutCode = nOutSerial = nState = 0;
    if (n < 0 || n >= kWhPages * CWarehousePage::kSlotCount)
        return;
    // Cells are counted across the warehouse pages, so the quotient picks the page and the
    // remainder the cell on it.
    QueryGridCell(m_Warehouse[n / CWarehousePage::kSlotCount], n % CWarehousePage::kSlotCount, nOutCode,
                  nOutSerial, nState);
}

void CInterfaceManager::QueryServiceCell(int /*nCode*/, int n, int& nOutCode, int& nOutSerial,
                                         int& nState) const {
    nOutCode = nOutSerial = nState = 0;
    if (n < 0)
        return;
    // The remainder folds a number with a page part onto the single service page, as
    // ServiceCellToSlot does.
    QueryGridCell(m_ServiceGrid, n % CWarehousePage::kSlotCount, nOutCode, nOutSerial, nState);
}

void CInterfaceManager::QueryPrivateShopCell(int /*nCode*/, int n, int& nOutCode, int& nOutSerial,
                                             int& nState) const {
    nOutCode = nOutSerial = nState = 0;
    if (n < 0)
        return;
    // A taken shop cell answers with a key of -1 and state 0 instead of the item's own key, so it
    // looks neither free nor like an item to pick up. A free cell gives a zero key and state 1.
    if (m_PrivateShop.m_ShopCells[n % PrivateShopBlock::kGridCells].occupied == 1) {
        nOutCode = nOutSerial = -1;
        return;
    }
    nState = 1;
}
