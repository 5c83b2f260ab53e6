// The held item: lifting items from the grids onto the cursor, the release
// of a held item over no window, the skill icon dragged on the quick bar and
// the held item's picture at the cursor.
#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "net/ClientSession.h"
#include "net/MessageTypes.h"
#include "net/SessionMessages.h"
#include "platform/GfxSprite.h"
#include "player/PcManager.h"
#include "sound/SoundSystem.h"
#include "ui/InterfaceManager.h"
#include "ui/InterfaceRequests.h"
#include "ui/windows/SkillManager.h"

#include <iterator>
#include <utility>

namespace {

constexpr int kLiftSound = 47;
constexpr int kGameScreen = 6;
constexpr int kNoGridCell = -1;
// Base of nPosition for items lifted from equipment, booster and horse slots; the cell is added,
// so cell 3 gives 10003. Inventory lifts store their slot number there instead.
constexpr int kEquipPosition = 10000;

void PlayLiftSound() {
    g_SoundSystem.PlaySound(kLiftSound, 0.0f, 0.0f, 0.0f);
}

bool IsControlDown(const CInterfaceManager& ui, int nWindow, int nControl) {
    return ui.m_pInterfaceMenu[nWindow].m_Controls[nControl].m_nPressed != 0;
}

// Code and serial must both match. A key of 0 and 0 would match an emptied slot, so callers must
// rule out an empty item first, as PickUpInventoryItem does.
template <size_t N> bool HoldsKey(const CItemSlot (&slots)[N], int nItemCode, int nSerial) {
    for (const CItemSlot& slot : slots)
        if (slot.m_Item.nItemCode == nItemCode && slot.m_Item.nSerial == nSerial)
            return true;
    return false;
}

// The item kind (bits 12..15 of the code).
int ItemType(int nItemCode) {
    // For example 0xD005 shifted right by 12 is 0xD, type 13; the mask drops the higher bits.
    return (nItemCode >> 12) & 0xF;
}

// The horse slot a horse item goes back to: types 12 and 14 slot 0, 13 and
// 15 slot 1, two further on for an item whose required Dex is 1; -1 for
// other types.
int HorseReturnSlot(int nItemCode) {
    const int type = ItemType(nItemCode);
    if (type < 12 || type > 15)
        return -1;
    const int first = type == 12 || type == 14 ? 0 : 1;
    // A type 13 item has first = 1, so it returns to slot 3 if its required Dex is 1 and to slot 1
    // otherwise.
    return CItemSlot::GetRequiredDex(nItemCode) == 1 ? first + 2 : first;
}

// The quick bar's slot test: only a skill that may stand on the bar is
// lifted for it or put into one of its slots.
bool QuickSlotAccepts(int nSkill) {
    // -1 marks an empty quick slot and is ruled out before the skill manager is asked.
    return nSkill != -1 && CSkillManager::IsQuickBarSkill(nSkill);
}

} // namespace

// The shop, warehouse and service lifts set their flag without looking at the code they copied, so
// a flag alone does not prove an item: the code must be nonzero too.
bool CInterfaceManager::IsAnyItemHeld() const {
    return m_HeldItem.m_Item.nItemCode != 0 &&
           (m_bItemHeld != 0 || m_bHeldFromShop != 0 || m_bHeldFromWarehouse != 0 || m_bHeldFromService != 0);
}

// Works from the held item and its source flags, so it must be called after both have been
// changed, as the lifts below do.
void CInterfaceManager::UpdateHeldItemCursor() {
    m_pHeldItemCursor = IsAnyItemHeld() ? CItemSlot::GetCursorIcon(m_HeldItem.m_Item.nItemCode) : nullptr;
    if (g_App.m_Settings.bySysMouse == 1)
        g_App.SetGameCursor(0);
}

bool CInterfaceManager::DrawHeldItemAtCursor() {
    if (g_App.m_Settings.bySysMouse != 0 || !IsAnyItemHeld() || !m_pSprite)
        return false;
    // Draws from a copy, so that moving the picture to the mouse leaves m_HeldItem untouched.
    CItemSlot shown = m_HeldItem;
    shown.MoveToMouse();
    m_pSprite->Begin();
    shown.DrawHeld(1.0f, 1, 0);
    m_pSprite->End();
    return true;
}

// An item offered for trade or put up for sale is also put back into the inventory, so its record
// can be in two places at once. This test stops PickUpInventoryItem from lifting it again while it
// is committed elsewhere. The own trade grid counts only while window 10 is shown; the other
// places count whether shown or not.
bool CInterfaceManager::IsItemPlacedElsewhere(int nItemCode, int nSerial) const {
    if (IsWindowShown(10) && HoldsKey(m_TradeOwn.slots, nItemCode, nSerial))
        return true;
    if (HoldsKey(m_UpgradeWindow.slots, nItemCode, nSerial)) // windows 24 and 55
        return true;
    for (const auto& group : m_Charm.groups) // windows 35 and 36
        if (HoldsKey(group, nItemCode, nSerial))
            return true;
    if (HoldsKey(m_PrivateShop.m_PrivateShopGrid, nItemCode, nSerial) || // window 37
        HoldsKey(m_PrivateShop.m_VisitedShopGrid, nItemCode, nSerial))   // window 39
        return true;
    if (m_MailAttachment[0] == nItemCode && m_MailAttachment[1] == nSerial) // window 48
        return true;
    if (HoldsKey(m_AutoPlay.m_Potions, nItemCode, nSerial)) // window 62
        return true;
    // Compares the serial alone; 0 means no item is set and must not match.
    return m_PrivateShop.m_nShopItemSerial != 0 && m_PrivateShop.m_nShopItemSerial == nSerial;
}

void CInterfaceManager::PickUpFromGrids() {
    if (m_bItemHeld == 0 && g_SkillManager.m_bDragging == 0 && m_nScreenMode == kGameScreen &&
        m_bWaitingReply == 0)
        PickUpItem(m_nHoverItemKind, m_nHoverItemSlot);

    // A shop item on the cursor goes away with the next click.
    if (m_bHeldFromShop != 0) {
        // The order matters. PickUpItem above refuses while the shop flag is set, so the click
        // that clears a shop item cannot also lift an inventory item. The flag is cleared before
        // PickUpShopItem below, so the same click can lift another shop item.
        m_HeldItem.m_Item.nItemCode = 0;
        m_HeldItem.m_Item.nSerial = 0;
        m_HeldItem.m_Item.nPosition = CItemSlot::kNoSlot;
        m_bHeldFromShop = 0;
        UpdateHeldItemCursor();
    }

    if (m_nScreenMode == kGameScreen) {
        if (m_bItemHeld == 0)
            PickUpShopItem(m_nHoverShopCell);
        if (m_bItemHeld == 0)
            TakeBackTradeItem(m_nHoverTradeSide, m_nHoverTradeCell);
        const bool bHeldCode = m_HeldItem.m_Item.nItemCode != 0;
        // An item already on the cursor from the warehouse is not replaced by another lift; a flag
        // left without an item code does not block one.
        if (m_bItemHeld == 0 && !(m_bHeldFromWarehouse != 0 && bHeldCode))
            PickUpWarehouseItem(m_nHoverWarehouseCell);
        if (m_bItemHeld == 0 && !(m_bHeldFromService != 0 && bHeldCode))
            PickUpServiceItem(m_nHoverServiceCell);
    }
}

// Kind 0 is the inventory, 1, 4 and 5 are the equipment groups, 2 the booster slots and 3 the
// current horse's gear. Kind 0 goes to PickUpInventoryItem, which leaves the record in its slot.
// The others empty the slot, so from then on m_HeldItem carries the record.
void CInterfaceManager::PickUpItem(int nKind, int nCell) {
    if (m_bItemHeld != 0 || m_bHeldFromShop != 0 || nKind < 0 || nCell < 0)
        return;

    // Window 31's choose-an-item mode: the next pick names the item instead.
    if (IsControlDown(*this, 31, 2)) {
        if (nKind == 2) {
            ShowSystemMessage(122);
            return;
        }
        if (nKind >= 3) {
            ShowSystemMessage(123);
            return;
        }
        const ItemRecord* pItem = nullptr;
        // Kinds 2 and up have returned above, so the other branch is kind 1, the first equipment
        // group. A cell past its end leaves pItem null and the pick is ignored.
        if (nKind == 0) {
            const int slot = InventoryCellToSlot(nCell);
            if (slot == CItemSlot::kNoSlot)
                return;
            pItem = &m_Inventory[slot / CInventoryPage::kSlotCount]
                         .slots[slot % CInventoryPage::kSlotCount]
                         .m_Item;
        } else if (nCell < CEquipGroup::kSlotCount) {
            pItem = &m_Equipment[0].slots[nCell].m_Item;
        }
        if (pItem == nullptr || pItem->nItemCode == 0)
            return;
        if (CItemSlot::GetSpecialCategory(pItem->nItemCode) == 15 ||
            CItemSlot::GetJobClass(pItem->nItemCode) != -1) {
            ShowSystemMessage(123);
            return;
        }
        // Opening the window forgets its item: the item is kept after.
        OpenWindow(32);
        m_nWindow32Values[0] = pItem->nItemCode;
        m_nWindow32Values[1] = pItem->nSerial;
        SetChooseItemMode(1);
        return;
    }

    if (nKind == 0) {
        PickUpInventoryItem(0, nCell);
        return;
    }

    CItemSlot* pSlot = nullptr;
    // The state records where the item came from: 0 inventory, 1 equipment or booster, 2 horse
    // gear. DropHeldOnNoWindow chooses its action by it.
    int nState = 1;
    bool bTarget = true;
    switch (nKind) {
    case 1:
    case 4:
    case 5: {
        CEquipGroup& group = m_Equipment[nKind == 1 ? 0 : nKind == 4 ? 1 : 2];
        if (nCell < CEquipGroup::kSlotCount)
            pSlot = &group.slots[nCell];
        break;
    }
    case 2:
        if (nCell < CBoosterSlots::kSlotCount)
            pSlot = &m_BoosterSlots.slots[nCell];
        // A booster lift leaves m_nTargetSlot at its earlier value.
        bTarget = false;
        break;
    case 3: {
        HorseInfo* pHorse = g_HorseList.Current();
        if (pHorse == nullptr || nCell >= static_cast<int>(std::size(pHorse->gear)))
            return;
        const int ride = g_Pc.m_MyEntry.byHorseState;
        // Gear stays put at horse state 1 or above; the state only picks the message, so 1 shows
        // 134 and 3 shows 214.
        if (ride == 1 || ride >= 2) {
            ShowSystemMessage(ride == 1 ? 134 : 214);
            return;
        }
        pSlot = &pHorse->gear[nCell];
        nState = 2;
        break;
    }
    default:
        return;
    }
    // pSlot is still null when the cell lies past the end of its group.
    if (pSlot == nullptr || pSlot->m_Item.nItemCode == 0)
        return;

    // The record must be copied before the slot is emptied below.
    m_HeldItem.m_Item = pSlot->m_Item;
    m_HeldItem.m_Item.nPosition = kEquipPosition + nCell;
    m_HeldItem.m_nState = nState;
    if (bTarget)
        m_HeldItem.m_nTargetSlot = nCell;
    pSlot->m_Item.nItemCode = 0;
    pSlot->m_Item.nSerial = 0;
    if (nKind == 3) {
        pSlot->m_Item.nPosition = CItemSlot::kNoSlot;
        pSlot->m_nState = CItemSlot::kEmpty;
    }
    m_bItemHeld = 1;
    PlayLiftSound();
    UpdateHeldItemCursor();
}

// Returns true only when the item has reached the cursor; the drop handlers rely on this and do
// nothing to their target on false.
bool CInterfaceManager::PickUpInventoryItem(int nKind, int nCell) {
    if (nKind != 0 || m_bItemHeld != 0 || m_bHeldFromShop != 0)
        return false;
    const int slot = InventoryCellToSlot(nCell);
    if (slot == CItemSlot::kNoSlot)
        return false;
    CInventoryPage& page = m_Inventory[slot / CInventoryPage::kSlotCount];
    const int index = slot % CInventoryPage::kSlotCount;
    const ItemRecord& item = page.slots[index].m_Item;
    if (item.nItemCode == 0 || IsItemPlacedElsewhere(item.nItemCode, item.nSerial))
        return false;
    m_HeldItem.m_Item = item;
    // Keeps the inventory slot the item came from. CancelMessageBox checks this position before it
    // puts the item back.
    m_HeldItem.m_Item.nPosition = slot;
    m_HeldItem.m_nState = 0;
    // The record stays in its slot; its cells are freed.
    for (GridCell& cell : page.cells)
        if (cell.ownerSlot == index)
            cell = {};
    m_bItemHeld = 1;
    PlayLiftSound();
    UpdateHeldItemCursor();
    return true;
}

// The shop page keeps its item; the cursor gets a copy. Only m_bHeldFromShop is set, not
// m_bItemHeld, so handlers that ask for m_bItemHeld ignore a shop item.
void CInterfaceManager::PickUpShopItem(int nCell) {
    if (nCell == kNoGridCell || m_bItemHeld != 0 || m_bHeldFromShop != 0)
        return;
    const int slot = NpcShopCellToSlot(nCell);
    if (slot == CItemSlot::kNoSlot)
        return;
    m_HeldItem.m_Item =
        m_NpcShop[slot / CNpcShopPage::kSlotCount].slots[slot % CNpcShopPage::kSlotCount].m_Item;
    m_nHeldFromPosition = slot;
    m_bHeldFromShop = 1;
    PlayLiftSound();
    UpdateHeldItemCursor();
}

// Nothing goes onto the cursor and the grid is not changed here: the item's serial is sent as a
// request of kind 2. Only the own side, 0, counts, and not while control 3 of window 10 is
// pressed, which locks the own offer.
void CInterfaceManager::TakeBackTradeItem(int nSide, int nCell) {
    if (nCell == kNoGridCell || nSide != 0 || m_bItemHeld != 0 || m_bHeldFromShop != 0 ||
        IsControlDown(*this, 10, 3))
        return;
    const int slot = TradeCellToSlot(nCell, 0);
    if (slot == CItemSlot::kNoSlot)
        return;
    const int serial = m_TradeOwn.slots[slot].m_Item.nSerial;
    // The trade item mark is the partner member (one member in the trade replies).
    if (serial == m_nTradePartner) {
        m_nTradePartner = -1;
        return;
    }
    TradeRequestMsg msg = {};
    msg.header.wType = CM_271;
    msg.byKind = 2;
    msg.nValue = serial;
    msg.byValue = 0;
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
    PlayLiftSound();
}

// Reports success only through m_bHeldFromWarehouse, which MoveWarehouseItem tests after the call.
// The record stays in its warehouse slot and only its cells are freed.
void CInterfaceManager::PickUpWarehouseItem(int nCell) {
    if (nCell == kNoGridCell || m_bItemHeld != 0 || m_bHeldFromShop != 0)
        return;
    const int slot = WarehouseCellToSlot(nCell);
    if (slot == CItemSlot::kNoSlot)
        return;
    const int page = slot / CWarehousePage::kSlotCount;
    const int index = slot % CWarehousePage::kSlotCount;
    CWarehousePage& grid = m_Warehouse[page];
    m_HeldItem.m_Item = grid.slots[index].m_Item;
    m_nHeldFromPosition = slot;
    // Kept apart from the position because MoveWarehouseItem overwrites m_nHeldFromPosition with
    // the inventory target, yet still has to send the source page.
    m_byHeldWarehousePage = static_cast<uint8_t>(page);
    for (GridCell& cell : grid.cells)
        if (cell.ownerSlot == index)
            cell = {};
    m_bHeldFromWarehouse = 1;
    PlayLiftSound();
    UpdateHeldItemCursor();
}

void CInterfaceManager::PickUpServiceItem(int nCell) {
    if (nCell == kNoGridCell || m_bItemHeld != 0 || m_bHeldFromShop != 0)
        return;
    const int slot = ServiceCellToSlot(nCell);
    if (slot == CItemSlot::kNoSlot)
        return;
    // There is a single service grid, so the page part of the slot is dropped for the lookup,
    // while m_nHeldFromPosition keeps the full number.
    m_HeldItem.m_Item = m_ServiceGrid.slots[slot % CWarehousePage::kSlotCount].m_Item;
    m_nHeldFromPosition = slot;
    m_bHeldFromService = 1;
    PlayLiftSound();
    UpdateHeldItemCursor();
}

// Acts only on items lifted with m_bItemHeld, not on shop, warehouse or service ones. An inventory
// item is offered to the selected player, horse gear returns to the horse, and an equipment or
// booster item stays on the cursor.
void CInterfaceManager::DropHeldOnNoWindow() {
    if (m_bItemHeld != 1)
        return;
    const ItemRecord& held = m_HeldItem.m_Item;
    switch (m_HeldItem.m_nState) {
    case 0: {
        if (m_bWaitingReply != 0)
            return;
        // Only a player present in the table is given the item.
        const int selected = g_Pc.m_nSelectedPc;
        // The range is tested first because the selection indexes the table; a nUnique of -1 means
        // the entry holds no player.
        const bool bOther =
            selected >= 0 && selected < CPcManager::kMaxPcs && g_Pc.m_PcTable[selected].nUnique != -1;
        if (!bOther) {
            ShowSystemMessage(256);
            return;
        }
        if (IsItemEquipped(held.nItemCode, held.nSerial))
            return;
        GiveItemMsg msg = {};
        msg.header.wType = CM_GIVE_ITEM;
        msg.nUnique = g_Pc.m_PcTable[selected].nUnique;
        msg.nItemCode = held.nItemCode;
        msg.nSerial = held.nSerial;
        g_Session.m_NetClient.Send(&msg, sizeof(msg));
        return;
    }
    case 2: {
        const int slot = HorseReturnSlot(held.nItemCode);
        HorseInfo* pHorse = g_HorseList.Current();
        if (slot < 0 || pHorse == nullptr)
            return;
        // held refers to m_HeldItem itself, so the copy must come before ClearHeldItem. The slot
        // follows from the item code, not from the cell it was lifted from.
        pHorse->gear[slot].m_Item = held;
        pHorse->gear[slot].m_nState = CItemSlot::kOnHorse;
        ClearHeldItem();
        g_Session.ResetCursor();
        return;
    }
    default:
        return;
    }
}

// The press half of a drag, paired with FinishSkillDrag on release. It lifts the skill and
// remembers where the press began. If a skill is already being dragged, the press flag stays 0 and
// the release does nothing.
void CInterfaceManager::BeginSkillDrag() {
    CSkillManager& skills = g_SkillManager;
    m_bSkillPressDrag = 0;
    const int hover = skills.m_nHoverKind;
    if (skills.m_bDragging != 0 || (hover != 0 && (hover < 1 || hover > CSkillManager::kQuickSlots)))
        return;
    DragSkillSlot();
    if (skills.m_bDragging != 0) {
        m_bSkillPressDrag = 1;
        m_nSkillPressKind = hover;
    }
}

void CInterfaceManager::FinishSkillDrag() {
    // Must be worked out before the two resets below. A release where the press began leaves the
    // skill on the cursor, so a later call of DragSkillSlot can place it.
    const bool bMoved = m_bSkillPressDrag != 0 && g_SkillManager.m_nHoverKind != m_nSkillPressKind;
    m_bSkillPressDrag = 0;
    m_nSkillPressKind = -1;
    if (bMoved && g_SkillManager.m_bDragging != 0)
        DragSkillSlot();
}

// One call is one step: with nothing dragged it lifts the skill under the mouse, otherwise it
// places, swaps or cancels according to the hover kind. A target that fits none of the cases
// leaves the drag going.
void CInterfaceManager::DragSkillSlot() {
    CSkillManager& skills = g_SkillManager;
    if (m_bItemHeld != 0 || m_bHeldFromShop != 0)
        return;
    const int hover = skills.m_nHoverKind;
    // A selection out of range falls back to character 0, as the page does to page 0, so the array
    // indexes below stay in bounds.
    const int character =
        m_nSelectedSlot >= 0 && m_nSelectedSlot < CSkillManager::kQuickCharacters ? m_nSelectedSlot : 0;
    const int page = skills.m_nQuickPage >= 0 && skills.m_nQuickPage < CSkillManager::kQuickPages
                         ? skills.m_nQuickPage
                         : 0;
    auto drop = [&] {
        skills.m_nDragSkill = -1;
        skills.m_nDragFrom = -1;
        skills.m_bDragging = 0;
    };

    const bool bQuickSlot = hover >= 1 && hover <= CSkillManager::kQuickSlots;
    if (skills.m_bDragging == 0) {
        // A skill-window row (0) or a quick slot; an empty slot lifts nothing.
        if (hover == 0 || bQuickSlot) {
            // Hover 1 is the quick slot at index 0. The skill is copied, not taken out, so the
            // source slot keeps it when the drag is cancelled or ends elsewhere.
            const int skill =
                bQuickSlot ? skills.m_QuickSlots[character][page][hover - 1] : skills.m_nHoverSkill;
            if (!QuickSlotAccepts(skill))
                return;
            skills.m_nDragSkill = skill;
            skills.m_nDragFrom = hover;
            skills.m_bDragging = 1;
        }
        return;
    }
    // Over no target the drag is cancelled. A skill just lifted is still in its source, but one
    // displaced by a swap is no longer in the slot it was swapped out of.
    if (hover == -1) {
        drop();
        return;
    }
    if (bQuickSlot && QuickSlotAccepts(skills.m_nDragSkill)) {
        int32_t& slot = skills.m_QuickSlots[character][page][hover - 1];
        if (slot == -1) {
            slot = skills.m_nDragSkill;
            drop();
        } else {
            // With skill 7 dragged onto a slot holding 12, the slot gets 7 and the drag goes on
            // with 12, now counted as coming from this slot.
            std::swap(slot, skills.m_nDragSkill);
            skills.m_nDragFrom = hover;
        }
        return;
    }
    // Hover 255 sets the character's current skill. A drag begun on a skill-window row has
    // m_nDragFrom 0 and is not accepted here; one from a quick slot, or displaced from one by a
    // swap, is.
    if (hover == 255 && skills.m_nDragFrom != 0) {
        int32_t& current = skills.m_nCurrentSkill[character];
        if (current == -1) {
            current = skills.m_nDragSkill;
            drop();
        } else {
            // m_nDragFrom stays nonzero, so the displaced skill can be swapped back here by the
            // next call.
            std::swap(current, skills.m_nDragSkill);
        }
    }
}
