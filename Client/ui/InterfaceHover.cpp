// The hover over the item grids and slots, and the item the tooltip is to
// describe.
#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "app/InputManager.h"
#include "app/Mouse.h"
#include "ui/InterfaceManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Turns the mouse position and the hovered window and control into cell numbers, then into the one
// item the tooltip describes. The Hover methods write the hovered cells and slots,
// SelectTooltipKind turns a window and control into a kind, and SetTooltipItem reads both and
// fills m_TooltipItem and, for worn pieces, m_TooltipCompare. It uses what the others left behind,
// so it has to run after them. Cell numbers count across pages, and -1 stands for no cell.
constexpr int kHoverInventoryWindow = 6;
constexpr int kNoCell = -1;

// A missing mouse object counts as button up, so the hover methods go on updating without one.
bool IsLeftButtonDown() {
    return g_Input.m_pMouse && g_Input.m_pMouse->IsButtonDown(0);
}

bool IsPressed(const CInterfaceManager& ui, int nWindow, int nControl) {
    return ui.m_pInterfaceMenu[nWindow].m_Controls[nControl].m_nPressed != 0;
}

// The first of the page controls that is pressed (its place in the list),
// -1 when none.
int PressedPage(const CInterfaceManager& ui, int nWindow, int nFirstControl, int nPages) {
    // If several page controls were pressed at once, the lowest one wins. Callers must test for -1
    // before using the result, because it goes straight into index arithmetic.
    for (int p = 0; p < nPages; ++p)
        if (IsPressed(ui, nWindow, nFirstControl + p))
            return p;
    return -1;
}

// A grid of cells from a top-left point relative to the window position
// (its control 0), each column and row limited from above.
struct GridGeometry {
    int nWindow;
    int nLeft;
    int nTop;
    int nCell;
    // Highest column and row index, not a count: limits 7 and 5 describe a grid of 8 x 6 cells.
    int nColLimit;
    int nRowLimit;
};

// The (column, row) under the mouse; false left or above the grid.
bool GridCellAtMouse(const CInterfaceManager& ui, const GridGeometry& g, int& nCol, int& nRow) {
    // The window position comes from its file: held to the int range.
    const auto place = [](float f) {
        // An infinite or NaN position becomes 0, since casting it to an integer is undefined. The
        // 64-bit result leaves room to add the offsets and subtract without overflow.
        return std::isfinite(f) ? static_cast<int64_t>(std::clamp(f, -2.0e9f, 2.0e9f)) : int64_t{0};
    };
    const MenuControl& base = ui.m_pInterfaceMenu[g.nWindow].m_Controls[0];
    const int64_t dx = ui.m_ptMouse.x - (place(base.m_fX) + g.nLeft);
    const int64_t dy = ui.m_ptMouse.y - (place(base.m_fY) + g.nTop);
    // Tested before the division, which rounds toward zero: with 28-pixel cells, dx = -5 would
    // otherwise give column 0.
    if (dx < 0 || dy < 0)
        return false;
    // A point past the last cell is pulled back onto it. With 31-pixel cells and a column limit of
    // 6, dx = 217 gives 7 and is held to 6, so the cell number cannot spill into the next row.
    nCol = static_cast<int>(std::min<int64_t>(dx / g.nCell, g.nColLimit));
    nRow = static_cast<int>(std::min<int64_t>(dy / g.nCell, g.nRowLimit));
    return true;
}

// Whether a grid hover may look at its window: the slot hover is on, the
// window is shown and its grid control is the hovered one.
bool GridHovered(const CInterfaceManager& ui, int nWindow, int nControl) {
    return ui.m_bSlotHoverEnabled == 1 && ui.m_pInterfaceMenu[nWindow].IsShown() &&
           ui.m_nHoverWindow == nWindow && ui.m_nHoverControl == nControl;
}

bool InWorld() {
    return g_App.m_nGameMode == CClientApp::kModeWorld;
}

// Item code 0 is the mark of an empty slot; the other fields of the record are not looked at.
bool Holds(const CItemSlot& slot) {
    return slot.m_Item.nItemCode != 0;
}

// The four wire bytes of a record: durability, upgrade level, the nibble
// byte and the position code.
void PackBytes(const ItemRecord& r, uint8_t out[4]) {
    out[0] = static_cast<uint8_t>(r.nDurability);
    out[1] = static_cast<uint8_t>(r.nUpgradeLevel);
    // Both values are masked to four bits so that neither can run into the other: high 3 and low
    // 10 give 0x3A.
    out[2] = static_cast<uint8_t>((r.nNibbleHigh & 0xF) << 4 | (r.nNibbleLow & 0xF));
    out[3] = static_cast<uint8_t>(r.nPosition);
}

void CopyItem(TooltipItem& t, const ItemRecord& r) {
    t.nItemCode = r.nItemCode;
    t.nSerial = r.nSerial;
    t.nUpgradeLevel = r.nUpgradeLevel;
    t.nDurability = r.nDurability;
    // The high nibble is copied here as stored, while PackBytes masks it to four bits for the byte
    // form.
    t.nValue = r.nNibbleHigh;
    PackBytes(r, t.bytes);
}

// The item's cost level less the share of its used value (0 here).
void CopyCatalogueItem(TooltipItem& t, int nItemCode, int nUpgradeLevel) {
    t.nItemCode = nItemCode;
    t.nSerial = 0;
    t.nUpgradeLevel = nUpgradeLevel;
    t.nValue = 0;
    t.nDurability = CItemSlot::GetCostLevel(nItemCode);
}

// Splits a slot number that runs across pages: with 48 slots a page, slot 50 is slot 2 of page 1.
// A number outside the pages, including -1, gives null, which callers must test.
template <int N> const CItemSlot* GridSlot(const ItemGrid<N>* pPages, int nPages, int nSlot) {
    if (nSlot < 0 || nSlot >= N * nPages)
        return nullptr;
    return &pPages[nSlot / N].slots[nSlot % N];
}

} // namespace

// Unlike the hover, a point outside the grid is refused and not pulled back to the nearest cell,
// and the cell must hold an item. The page must be both chosen by its tab and flagged.
bool CInterfaceManager::IsInventoryItemDrawnAt(int x, int y) const {
    constexpr int kCell = 28, kCols = 8;
    if (!m_pInterfaceMenu[kHoverInventoryWindow].IsShown())
        return false;
    const int page = PressedPage(*this, kHoverInventoryWindow, 17, 3);
    if (page < 0 || m_Inventory[page].flag == 0)
        return false;
    const ScreenPos origin = InventoryGridToScreen(0, 0);
    const int64_t dx = int64_t{x} - origin.x, dy = int64_t{y} - origin.y;
    // The height follows from the slot count: 48 slots in rows of 8 would make 28 * 48 / 8 = 168
    // pixels. These bounds are what keep the index below inside the page.
    if (dx < 0 || dy < 0 || dx >= kCell * kCols || dy >= kCell * CInventoryPage::kSlotCount / kCols)
        return false;
    // Both divisions come before the multiplication: dx = 60 and dy = 30 give 2 + 1 * 8 = 10.
    const int index = static_cast<int>(dx / kCell + dy / kCell * kCols);
    return Holds(m_Inventory[page].slots[index]);
}

// Finds the hovered slot and the store it belongs to. The kind is 0 for the inventory, 1 and 4 for
// the first and second equipment groups, 2 for the boosters, 3 for horse gear and 5 for the third
// group. The result is cleared on entry even while the left button is held, unlike in the cell
// hovers.
void CInterfaceManager::HoverEquipment() {
    m_nHoverItemSlot = -1;
    m_nHoverItemKind = -1;
    if (m_bSlotHoverEnabled != 1)
        return;
    const int w = m_nHoverWindow, c = m_nHoverControl;
    const auto set = [this](int nSlot, int nKind) {
        m_nHoverItemSlot = nSlot;
        m_nHoverItemKind = nKind;
    };
    if (w == kHoverInventoryWindow && m_pInterfaceMenu[w].IsShown()) {
        if (c == 16) {
            const int page = PressedPage(*this, w, 17, 3);
            int col = 0, row = 0;
            // The inventory slot is set even when the cell is empty; the other branches want an
            // item in the slot. With 48 slots a page, column 3, row 2 on page 1 gives 3 + 16 + 48
            // = 67.
            if (page >= 0 && GridCellAtMouse(*this, {w, 9, 315, 28, 7, 5}, col, row))
                set(col + row * 8 + page * CInventoryPage::kSlotCount, 0);
        } else if (c >= 4 && c <= 13) {
            // Controls 4..13 map to slots 0..9. For slots 0..7 the second group's item goes before
            // the first's, the same choice DrawInventoryContents makes, so the hover names the
            // item that is seen.
            const int e = c - 4;
            if (e < 8 && Holds(m_Equipment[1].slots[e]))
                set(e, 4);
            else if (Holds(m_Equipment[0].slots[e]))
                set(e, 1);
        } else if (c == 2 || c == 3) {
            if (Holds(m_BoosterSlots.slots[c - 2]))
                set(c - 2, 2);
        }
    } else if (w == 28 && m_pInterfaceMenu[w].IsShown() && (c == 10 || c == 11)) {
        const HorseInfo* horse = g_HorseList.Current();
        if (horse != nullptr) {
            const int first = c - 10; // 0 or 1; its alternative slot two further
            // The alternative piece goes first: control 10 looks at gear 2 and then gear 0,
            // control 11 at gear 3 and then gear 1.
            if (Holds(horse->gear[first + 2]))
                set(first + 2, 3);
            else if (Holds(horse->gear[first]))
                set(first, 3);
        }
    } else if (w == 90 && m_pInterfaceMenu[w].IsShown() && c >= 1 && c <= 6) {
        if (Holds(m_Equipment[2].slots[c - 1]))
            set(c - 1, 5);
    }
}

void CInterfaceManager::HoverNpcShop() {
    // While the button is held the old cell stays, so a press or drag keeps the cell it began on
    // even when the mouse moves away. The clearing must therefore come after this return. The
    // other cell hovers work the same way.
    if (IsLeftButtonDown())
        return;
    m_nHoverShopCell = kNoCell;
    if (!GridHovered(*this, 9, 0))
        return;
    const int page = PressedPage(*this, 9, 1, 3);
    int col = 0, row = 0;
    if (page >= 0 && GridCellAtMouse(*this, {9, 9, 8, 31, 6, 9}, col, row))
        m_nHoverShopCell = page * 70 + row * 7 + col;
}

void CInterfaceManager::HoverTrade() {
    if (IsLeftButtonDown())
        return;
    m_nHoverTradeCell = kNoCell;
    m_nHoverTradeSide = kNoCell;
    // Side 0 is the own grid under control 7 and side 1 the partner's under control 8, which lies
    // lower in the window. One control is hovered at a time, so at most one side sets the pair.
    for (int side = 0; side < 2; ++side) {
        if (!GridHovered(*this, 10, 7 + side))
            continue;
        int col = 0, row = 0;
        if (GridCellAtMouse(*this, {10, 10, side == 0 ? 30 : 269, 28, 5, 5}, col, row)) {
            m_nHoverTradeCell = row * 6 + col;
            m_nHoverTradeSide = side;
        }
    }
}

void CInterfaceManager::HoverWarehouse() {
    if (IsLeftButtonDown())
        return;
    m_nHoverWarehouseCell = kNoCell;
    if (!InWorld() || !GridHovered(*this, 21, 1))
        return;
    // Controls 2..5 are the tabs of the four pages. With no tab pressed the cell stays -1.
    const int page = PressedPage(*this, 21, 2, 4);
    int col = 0, row = 0;
    if (page >= 0 && GridCellAtMouse(*this, {21, 10, 57, 31, 7, 11}, col, row))
        m_nHoverWarehouseCell = page * CWarehousePage::kSlotCount + row * 8 + col;
}

void CInterfaceManager::HoverServiceGrid() {
    if (IsLeftButtonDown())
        return;
    m_nHoverServiceCell = kNoCell;
    int col = 0, row = 0;
    // The same grid measures as the warehouse but a single page, so no tab is asked for and the
    // cell number has no page part.
    if (InWorld() && GridHovered(*this, 45, 1) && GridCellAtMouse(*this, {45, 10, 57, 31, 7, 11}, col, row))
        m_nHoverServiceCell = row * 8 + col;
}

// The private-shop grids hold 6 x 10 cells: the columns end at 5, the rows at 9.
void CInterfaceManager::HoverOwnShop() {
    if (IsLeftButtonDown())
        return;
    m_nHoverOwnShopCell = kNoCell;
    int col = 0, row = 0;
    if (InWorld() && GridHovered(*this, 37, 5) && GridCellAtMouse(*this, {37, 10, 67, 28, 5, 9}, col, row))
        m_nHoverOwnShopCell = row * 6 + col;
}

void CInterfaceManager::HoverVisitedShop() {
    if (IsLeftButtonDown())
        return;
    m_nHoverVisitShopCell = kNoCell;
    int col = 0, row = 0;
    if (InWorld() && GridHovered(*this, 39, 5) && GridCellAtMouse(*this, {39, 10, 67, 28, 5, 9}, col, row))
        m_nHoverVisitShopCell = row * 6 + col;
}

// Maps window and control to the number SetTooltipItem switches on; a pair not listed gives -1. It
// goes by the control alone, so a kind can be chosen while the slot is empty.
void CInterfaceManager::SelectTooltipKind(int nWindow, int nControl) {
    const int c = nControl;
    int kind = -1;
    switch (nWindow) {
    case 5:
        kind = c == 15 ? 0 : -1;
        break;
    case 6:
        if (c >= 4 && c <= 13)
            kind = 1;
        else if (c == 16)
            kind = 2;
        else if (c == 2)
            kind = 8;
        else if (c == 3)
            kind = 9;
        break;
    case 9:
        kind = c == 0 ? 3 : -1;
        break;
    case 10:
        kind = c == 7 || c == 8 ? 4 : -1;
        break;
    case 21:
    // Windows 21 and 45 share kind 5; SetTooltipItem tells them apart by which of the two hover
    // cells is set.
    case 45:
        kind = c == 1 ? 5 : -1;
        break;
    case 24:
        kind = c == 1 ? 6 : (c >= 2 && c <= 6 ? 7 : -1);
        break;
    case 37:
    case 39:
        kind = c == 5 ? 10 : -1;
        break;
    case 28:
        kind = c == 10 ? 11 : (c == 11 ? 12 : -1);
        break;
    case 17:
        kind = c >= 13 && c <= 16 ? 13 : -1;
        break;
    case 26:
        // The odd controls 1, 3, 5, 7 and 9.
        kind = c >= 1 && c <= 9 && c % 2 == 1 ? 13 : -1;
        break;
    case 81:
        kind = 14;
        break;
    case 84:
        kind = 15;
        break;
    default:
        break;
    }
    m_nTooltipKind = kind;
}

// Clears the item first, so a kind without a case here, such as 0 or 13, or a slot that cannot be
// found leaves item code 0.
void CInterfaceManager::SetTooltipItem() {
    TooltipItem& t = m_TooltipItem;
    t.nItemCode = t.nSerial = t.nUpgradeLevel = 0;
    for (uint8_t& b : t.bytes)
        b = 0;
    m_TooltipCompare = {};

    // A slot that is not there (no cell, an outside index) leaves no item.
    const auto take = [&t](const CItemSlot* pSlot) {
        if (pSlot != nullptr)
            CopyItem(t, pSlot->m_Item);
    };
    const auto takeCode = [](TooltipCompare& to, const ItemRecord& r) {
        to.nItemCode = r.nItemCode;
        to.nSerial = r.nSerial;
        PackBytes(r, to.bytes);
    };
    switch (m_nTooltipKind) {
    case 1:
        if (m_nHoverItemSlot >= 0 && m_nHoverItemSlot < CEquipGroup::kSlotCount) {
            take(&m_Equipment[0].slots[m_nHoverItemSlot]);
            // Kind 4 means the second group's item lies over this slot. The first group's item is
            // still the one described, and the covering one goes into the comparison.
            if (m_nHoverItemKind == 4)
                takeCode(m_TooltipCompare, m_Equipment[1].slots[m_nHoverItemSlot].m_Item);
        }
        break;
    case 2:
        take(GridSlot(m_Inventory, 3, InventoryCellToSlot(m_nHoverItemSlot)));
        break;
    case 3:
        if (const CItemSlot* slot = GridSlot(m_NpcShop, 3, NpcShopCellToSlot(m_nHoverShopCell)))
            CopyCatalogueItem(t, slot->m_Item.nItemCode, 0);
        break;
    case 4:
        take(GridSlot(m_nHoverTradeSide == 1 ? &m_TradePartner : &m_TradeOwn, 1,
                      TradeCellToSlot(m_nHoverTradeCell, m_nHoverTradeSide)));
        break;
    case 5:
        // The warehouse cell is asked first, so the service cell counts only when HoverWarehouse
        // has left its own at -1.
        if (m_nHoverWarehouseCell != kNoCell)
            take(GridSlot(m_Warehouse, 4, WarehouseCellToSlot(m_nHoverWarehouseCell)));
        else
            take(GridSlot(&m_ServiceGrid, 1, ServiceCellToSlot(m_nHoverServiceCell)));
        break;
    case 6:
        take(&m_UpgradeWindow.slots[0]);
        break;
    case 7:
        // Controls 2..6 are slots 1..5. The hovered control is tested again because it may have
        // changed since the kind was chosen.
        if (m_nHoverControl >= 2 && m_nHoverControl <= 6)
            take(&m_UpgradeWindow.slots[m_nHoverControl - 1]);
        break;
    case 8:
    case 9:
        take(&m_BoosterSlots.slots[m_nTooltipKind - 8]);
        break;
    case 10: {
        const auto shopSlot = [this](int nCell) -> const CItemSlot* {
            const int slot = PrivateShopCellToSlot(nCell);
            return slot >= 0 && slot < PrivateShopBlock::kGridCells ? &m_PrivateShop.m_PrivateShopGrid[slot]
                                                                    : nullptr;
        };
        take(shopSlot(m_nHoverOwnShopCell));
        if (m_nHoverVisitShopCell != kNoCell) {
            t.nItemCode = t.nSerial = 0;
            take(shopSlot(m_nHoverVisitShopCell));
        }
        break;
    }
    case 11:
    case 12:
        if (const HorseInfo* horse = g_HorseList.Current()) {
            // Kinds 11 and 12 stand for gear 0 and 1. That piece is described and its alternative,
            // two further on, is the comparison, so either can be present without the other.
            const int first = m_nTooltipKind - 11;
            if (Holds(horse->gear[first])) {
                const ItemRecord& r = horse->gear[first].m_Item;
                t.nItemCode = r.nItemCode;
                t.nSerial = r.nSerial;
                PackBytes(r, t.bytes);
            }
            if (Holds(horse->gear[first + 2]))
                takeCode(m_TooltipCompare, horse->gear[first + 2].m_Item);
        }
        break;
    case 14:
        if (m_nWindow81TooltipCode != -1)
            CopyCatalogueItem(t, m_nWindow81TooltipCode, 0);
        // The code is used once: it must be set again before the next call, or the tooltip has no
        // item.
        m_nWindow81TooltipCode = -1;
        break;
    case 15:
        if (m_nWindow84TooltipCode != -1)
            CopyCatalogueItem(t, m_nWindow84TooltipCode, m_nWindow84TooltipUpgrade);
        m_nWindow84TooltipCode = -1;
        break;
    default:
        break;
    }
}

// The price of the first sale entry with this serial. Entries without an item are passed over, so
// a serial left in an empty one cannot match. A result of 0 means either no such entry or a price
// of 0.
int CInterfaceManager::GetJenyItemValue(int nSerial) const {
    for (int i = 0; i < PrivateShopBlock::kSaleEntries; ++i) {
        const ItemRecord& r = m_PrivateShop.m_ShopSaleList[i].m_Item;
        if (r.nItemCode != 0 && r.nSerial == nSerial)
            return m_PrivateShop.m_ShopPrices[i];
    }
    return 0;
}
