// The held item: returning, placing, dropping and equipping it, forgetting
// a lifted item's leftover record, the item replies and the page tabs.
#include "ui/InterfaceManager.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "app/ErrorLog.h"
#include "net/ClientSession.h"
#include "sound/SoundSystem.h"

namespace {

// A position counts through all pages in a row, so three pages of 48 slots give 0 to 143, and four
// warehouse pages of 96 give 0 to 383.
constexpr int kInventoryCells = 3 * CInventoryPage::kSlotCount;
constexpr int kWarehouseCells = 4 * CWarehousePage::kSlotCount;

bool IsHorseItemCode(int nItemCode) {
    for (int32_t code : kHorseItemCodes)
        if (code == nItemCode)
            return true;
    return false;
}

// The gear slot of the current horse for a horse tier (1..8), -1 otherwise.
int HorseGearSlot(int nTier) {
    // Two tiers share each slot, so tiers 1 and 3 replace one another in slot 0. DropHeldItem
    // reads -1 as "not horse gear".
    switch (nTier) {
    case 1:
    case 3:
        return 0;
    case 2:
    case 4:
        return 1;
    case 5:
    case 7:
        return 2;
    case 6:
    case 8:
        return 3;
    default:
        return -1;
    }
}

// Clears the first matching record whose cell is not occupied and reports true. An occupied match
// is passed over, so an item that really lies in the grid survives while its stale twin goes. With
// bHorseAlways, horse codes are cleared even from an occupied cell.
template <int N> bool ForgetLeftover(ItemGrid<N>& grid, int nCode, int nSerial, bool bHorseAlways) {
    for (int i = 0; i < N; ++i) {
        ItemRecord& r = grid.slots[i].m_Item;
        if (r.nItemCode != nCode || r.nSerial != nSerial)
            continue;
        const bool bHorse = bHorseAlways && IsHorseItemCode(nCode);
        if (!bHorse && grid.cells[i].occupied == 1)
            continue;
        r.nItemCode = 0;
        r.nSerial = 0;
        // A horse item may have been cleared while its cell was still occupied, so the cell is
        // freed too, or it would point at an empty slot.
        if (bHorse)
            grid.cells[i] = {};
        return true;
    }
    return false;
}

} // namespace

// Searches inventory, then warehouse, then service grid, and stops at the first record cleared.
// Horse codes lose their occupied cell only in the inventory.
void CInterfaceManager::RemoveInventoryItem(int nItemCode, int nSerial) {
    for (CInventoryPage& page : m_Inventory)
        if (ForgetLeftover(page, nItemCode, nSerial, true))
            return;
    for (CWarehousePage& page : m_Warehouse)
        if (ForgetLeftover(page, nItemCode, nSerial, false))
            return;
    ForgetLeftover(m_ServiceGrid, nItemCode, nSerial, false);
}

void CInterfaceManager::ReturnHeldItem(const ItemRecord& record) {
    if (record.nPosition < 0 || record.nPosition >= kInventoryCells) {
        ErrorLogPrintf("ReturnHeldItem: position %d outside the inventory; the item stays held",
                       record.nPosition);
        return;
    }
    // The held record is overwritten or cleared below and the caller's reference may point at it,
    // so the item is placed from this copy.
    const ItemRecord copy = record;
    // Position 100, for example, is page 2, cell 4.
    const int page = copy.nPosition / CInventoryPage::kSlotCount;
    const int cell = copy.nPosition % CInventoryPage::kSlotCount;
    CInventoryPage& grid = m_Inventory[page];
    // Taken by value: freeing the owner's cell below may reset this very cell, and ownerSlot would
    // then read -1 when used as an index.
    const GridCell there = grid.cells[cell];
    if (there.occupied == 1 && there.ownerSlot >= 0 && there.ownerSlot < CInventoryPage::kSlotCount) {
        // Swap: the item that lay there becomes the held item.
        grid.cells[there.ownerSlot] = {};
        // The leftover must go before PutInventoryItem at the end; for a horse code, a later
        // removal could erase the newly placed record, since those are cleared even when occupied.
        RemoveInventoryItem(copy.nItemCode, copy.nSerial);
        CItemSlot& other = grid.slots[there.ownerSlot];
        m_HeldItem.m_Item = other.m_Item;
        other.m_Item.nItemCode = 0;
        other.m_Item.nSerial = 0;
        m_bItemHeld = 1;
        // Built from the owner slot, not from the target cell: owner 5 on page 1 gives 53.
        m_HeldItem.m_Item.nPosition = page * CInventoryPage::kSlotCount + there.ownerSlot;
        m_bHeldFromWarehouse = 0;
        // State 0 makes OnSM_285 with code 0 send this item back instead of equipping it.
        m_HeldItem.m_nState = 0;
    } else {
        RemoveInventoryItem(copy.nItemCode, copy.nSerial);
        ClearHeldItem();
        m_bHeldFromWarehouse = 0;
    }
    PutInventoryItem(copy);
    UpdateHeldItemCursor();
}

// Same steps as ReturnHeldItem, but the target is nPosition and the position inside the record is
// not looked at. Position 200 is page 2, cell 8.
void CInterfaceManager::PlaceHeldInWarehouse(const ItemRecord& record, int nPosition) {
    if (nPosition < 0 || nPosition >= kWarehouseCells) {
        ErrorLogPrintf("PlaceHeldInWarehouse: position %d outside the warehouse; the item stays held",
                       nPosition);
        return;
    }
    const ItemRecord copy = record;
    const int page = nPosition / CWarehousePage::kSlotCount;
    const int cell = nPosition % CWarehousePage::kSlotCount;
    CWarehousePage& grid = m_Warehouse[page];
    const GridCell there = grid.cells[cell];
    if (there.occupied == 1 && there.ownerSlot >= 0 && there.ownerSlot < CWarehousePage::kSlotCount) {
        grid.cells[there.ownerSlot] = {};
        RemoveInventoryItem(copy.nItemCode, copy.nSerial);
        CItemSlot& other = grid.slots[there.ownerSlot];
        m_HeldItem.m_Item = other.m_Item;
        other.m_Item.nItemCode = 0;
        other.m_Item.nSerial = 0;
        // An item swapped out of the warehouse is marked by m_bHeldFromWarehouse alone, so
        // IsHeldItem, UpdateHeldItem and EquipHeldItem, which test m_bItemHeld, pass over it.
        m_bItemHeld = 0;
        m_bHeldFromWarehouse = 1;
        m_HeldItem.m_nState = 0;
        m_HeldItem.m_Item.nPosition = page * CWarehousePage::kSlotCount + there.ownerSlot;
    } else {
        RemoveInventoryItem(copy.nItemCode, copy.nSerial);
        ClearHeldItem();
        m_bHeldFromWarehouse = 0;
    }
    PutWarehouseItem(copy, nPosition);
    UpdateHeldItemCursor();
}

bool CInterfaceManager::IsHeldItem(int nItemCode, int nSerial) const {
    return m_bItemHeld != 0 && m_HeldItem.m_Item.nItemCode == nItemCode &&
           m_HeldItem.m_Item.nSerial == nSerial;
}

// Empties the hand without putting the item anywhere, so it suits only an item that no longer
// exists. Returns false, changing nothing, when another item or none is held.
bool CInterfaceManager::ReleaseHeldIfKey(int nItemCode, int nSerial) {
    if (!IsHeldItem(nItemCode, nSerial))
        return false;
    m_bItemHeld = 0;
    ItemRecord& r = m_HeldItem.m_Item;
    r.nItemCode = r.nSerial = r.nPosition = r.nDurability = r.nNibbleHigh = r.nUpgradeLevel = r.nNibbleLow =
        0;
    g_Session.ResetCursor();
    return true;
}

void CInterfaceManager::SetHeldDurabilityIfKey(int nItemCode, int nSerial, int nValue) {
    if (IsHeldItem(nItemCode, nSerial))
        m_HeldItem.m_Item.nDurability = nValue;
}

// Matches by serial alone and keeps the low byte of both values, so 0x105 is stored as 5.
void CInterfaceManager::UpdateHeldItem(int nSerial, int nDurability, int nValue) {
    if (m_bItemHeld == 0 || m_HeldItem.m_Item.nSerial != nSerial)
        return;
    m_HeldItem.m_Item.nDurability = nDurability & 0xFF;
    m_HeldItem.m_Item.nNibbleHigh = nValue & 0xFF;
}

// With nBack nonzero the item returns to m_nHeldFromPosition; otherwise it goes to a booster slot,
// the current horse or the equipment, chosen by its code.
void CInterfaceManager::DropHeldItem(int nBack) {
    const ItemRecord& held = m_HeldItem.m_Item;
    // Bits 12 to 15 of the code equal to 9 mark a booster: 0x100D9F2D shifted gives 0x100D9, whose
    // last digit is 9. Its tier is then ignored, so it can't be taken for horse gear.
    const bool bBooster = ((held.nItemCode >> 12) & 0xF) == 9;
    const int tierSlot = bBooster ? -1 : HorseGearSlot(CItemSlot::GetCodeTier(held.nItemCode));
    HorseInfo* pHorse = g_HorseList.Current();
    // Without a current horse, horse gear goes back where it came from.
    if (nBack != 0 || (tierSlot >= 0 && pHorse == nullptr)) {
        // Empties the horse's slot for this tier, so the returned item is not left on the horse as
        // well.
        if (tierSlot >= 0 && pHorse != nullptr) {
            CItemSlot& gear = pHorse->gear[tierSlot];
            gear.m_Item.nItemCode = 0;
            gear.m_Item.nSerial = 0;
            gear.m_Item.nPosition = CItemSlot::kNoSlot;
            gear.m_nState = 0;
        }
        ItemRecord record = held;
        record.nPosition = m_nHeldFromPosition;
        ReturnHeldItem(record);
        return;
    }
    if (bBooster) {
        const int slot = GetPotionKind(held.nItemCode) == 2 ? 1 : 0;
        m_BoosterSlots.slots[slot].m_Item = held;
        m_BoosterSlots.slots[slot].m_nState = 1;
        SetBoosterSlotPosition(slot);
    } else if (tierSlot >= 0) {
        // pHorse can't be null here, because horse gear without a current horse was returned
        // above.
        pHorse->gear[tierSlot].m_Item = held;
        pHorse->gear[tierSlot].m_nState = CItemSlot::kOnHorse;
    } else {
        const int group = EquipGroupOf(held.nItemCode);
        const int slot = m_HeldItem.m_nTargetSlot;
        // Group 0 uses all ten slots, the other groups only the first 8 of their ten. Leaving here
        // skips ClearHeldItem, which keeps the item in hand.
        if (slot < 0 || slot >= (group == 0 ? CEquipGroup::kSlotCount : 8)) {
            ErrorLogPrintf("DropHeldItem: equipment slot %d outside group %d; the item stays held", slot,
                           group + 1);
            return;
        }
        m_Equipment[group].slots[slot].m_Item = held;
        m_Equipment[group].slots[slot].m_nState = 1;
        SetEquipSlotPosition(group, slot);
    }
    ClearHeldItem();
    g_Session.ResetCursor();
}

void CInterfaceManager::EquipHeldItem(int nItemCode, int /*nSerial*/, int nReturnPosition, int nSlot) {
    if (nItemCode == 0 || m_bItemHeld == 0)
        return;
    const int group = EquipGroupOf(m_HeldItem.m_Item.nItemCode);
    if (nSlot < 0 || nSlot >= (group == 0 ? CEquipGroup::kSlotCount : 8)) {
        ErrorLogPrintf("EquipHeldItem: equipment slot %d outside group %d; the item stays held", nSlot,
                       group + 1);
        return;
    }
    CItemSlot& slot = m_Equipment[group].slots[nSlot];
    // Saved before the slot is overwritten, so the item worn until now can go to the inventory
    // below.
    ItemRecord previous = slot.m_Item;
    slot.m_Item = m_HeldItem.m_Item;
    slot.m_nState = 1;
    SetEquipSlotPosition(group, nSlot);
    RemoveInventoryItem(m_HeldItem.m_Item.nItemCode, m_HeldItem.m_Item.nSerial);
    // kNoSlot means that no replaced item has to go back to the inventory.
    if (nReturnPosition != CItemSlot::kNoSlot) {
        previous.nPosition = nReturnPosition;
        PutInventoryItem(previous);
    }
    ClearHeldItem();
    m_bHeldFromShop = 0;
    g_Session.ResetCursor();
}

// Replies.

void CInterfaceManager::OnSM_285(int nItemCode, int nSerial) {
    // Code 0 settles the held item by its state: 0 returns it, 1 places it, and other states leave
    // it held. A nonzero code removes the item altogether.
    if (nItemCode == 0) {
        if (m_HeldItem.m_nState == 0 || m_HeldItem.m_nState == 1)
            DropHeldItem(m_HeldItem.m_nState == 0 ? 1 : 0);
        // What the drop could not place, the item a return lifted from the
        // cell, or an item lifted from a horse slot (emptied by the lift)
        // stays held: releasing it would lose it.
        if (m_bItemHeld == 0)
            g_Session.ResetCursor();
        return;
    }
    if (IsHorseItemCode(nItemCode))
        RemoveInventoryItem(nItemCode, nSerial);
    // Must run before ClearHeldItem, as the code and serial are read from the held record.
    RemoveInventoryItem(m_HeldItem.m_Item.nItemCode, m_HeldItem.m_Item.nSerial);
    ClearHeldItem();
    g_Session.ResetCursor();
}

void CInterfaceManager::OnSM_380(uint8_t byFlag) {
    if (byFlag == 0)
        return;
    ItemRecord record = m_HeldItem.m_Item;
    record.nPosition = m_nHeldFromPosition;
    ReturnHeldItem(record);
    g_SoundSystem.PlaySoundAt(48, nullptr);
}

// Worn items are tried first, then the first inventory record with this code and serial; later
// matches are not touched.
void CInterfaceManager::OnSM_404(int nItemCode, int nSerial, int nValue) {
    if (RemoveEquippedItem(nItemCode, nSerial))
        return;
    for (CInventoryPage& page : m_Inventory)
        for (int i = 0; i < CInventoryPage::kSlotCount; ++i) {
            ItemRecord& r = page.slots[i].m_Item;
            if (r.nItemCode != nItemCode || r.nSerial != nSerial)
                continue;
            // The low byte of nValue is the durability, the next byte the upgrade level: 0x0305
            // means durability 5, level 3. Category 13 stays in place while durability is left; at
            // 0 it is handled like the rest.
            const int durability = nValue & 0xFF;
            if (CItemSlot::GetSpecialCategory(nItemCode) == 13 && durability != 0) {
                r.nDurability = durability;
                r.nUpgradeLevel = (nValue >> 8) & 0xFF;
                return;
            }
            const bool bOccupied = page.cells[i].occupied == 1;
            // A record whose cell is free normally stays; the code and kinds tested below are
            // removed even then.
            bool bLeaves = bOccupied;
            if (nItemCode == 0x10009D0A || IsItemKind12To15(nItemCode))
                bLeaves = true;
            else if (nItemCode == 0x100D9F2D && bOccupied)
                RemoveBuffItemCode(static_cast<uint32_t>(nItemCode));
            if (bLeaves) {
                page.cells[i] = {};
                r.nItemCode = 0;
                r.nSerial = 0;
                // The item may be in hand while its record is still in the page, so the held copy
                // is released too.
                ReleaseHeldIfKey(nItemCode, nSerial);
            }
            return;
        }
}

// Page tabs.

void CInterfaceManager::SelectInventoryPage(int nPage) {
    if (nPage < 0 || nPage >= 3)
        return;
    // All three tabs are switched off before one goes on, so just one is lit: page 2 lights
    // control 19.
    for (int c = 17; c <= 19; ++c)
        SetControlState(6, c, false);
    SetControlState(6, 17 + nPage, true);
    for (CInventoryPage& page : m_Inventory)
        page.flag = 0;
    m_Inventory[nPage].flag = 1;
    m_nInventoryPage = nPage;
}

void CInterfaceManager::SelectWarehousePage(int nPage) {
    if (nPage < 0 || nPage >= 4)
        return;
    for (int c = 2; c <= 5; ++c)
        SetControlState(21, c, false);
    SetControlState(21, 2 + nPage, true);
    // Exactly one page keeps its flag set; no separate page number is stored here, unlike for the
    // inventory.
    for (CWarehousePage& page : m_Warehouse)
        page.flag = 0;
    m_Warehouse[nPage].flag = 1;
}
