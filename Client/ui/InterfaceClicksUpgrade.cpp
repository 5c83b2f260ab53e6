// Clicks on the upgrade window (24), its chooser (53) and forms (54..56),
// and on the charm windows (35, 36).
#include "ui/InterfaceManager.h"

#include "net/ClientSession.h"
#include "ui/ListScrollBars.h"
#include "ui/ServiceRequests.h"
#include "ui/windows/NpcRequests.h"

#include <algorithm>
#include <iterator>

namespace {

// Number of rows passed to SetWindow24FirstRow on each call. The arrows' clamp works from
// m_nLineCount and kUpgradeShownLines instead, so the two limits have to be changed separately.
constexpr int kUpgradeRows = 40;
constexpr int kUpgradeShownLines = 8;
constexpr int kCharmSlots = 10;
constexpr int kCharmPages = 2;

// The message of a refusal by window: 24, 54, 55, 56.
int ByWindow(int nWindow, int n24, int n54, int n55, int n56) {
    // Window 56 is reached through default, so any number other than 24, 54 or 55 also yields n56.
    switch (nWindow) {
    case 24:
        return n24;
    case 54:
        return n54;
    case 55:
        return n55;
    default:
        return n56;
    }
}

// One row of window 35's product table. Group, category, page and line together form the key and
// occur once per row; product and material are the result. ChooseCharmProduct keeps the last match
// and CharmLineProduct returns the first, so a duplicate key would make the two disagree.
struct CharmLine {
    int nGroup;
    int nCategory;
    int nPage;
    int nLine;
    int nProduct;
    int nMaterial; // 0: the line fixes no material
};

// Window 35's product lines that are known; other lines choose no product.
// The first page of the stones: the eight upgrade stones and the two
// boosters made from the charm maker's materials.
constexpr CharmLine kCharmLines[] = {
    {137, 31, 1, 21, 0x10019E3B, 0}, {137, 31, 0, 21, 0x10009F1B, 0x10009E0F},
    {137, 31, 0, 22, 0x10009F1C, 0}, {137, 31, 0, 23, 0x10009F1D, 0},
    {137, 31, 0, 24, 0x10009F1E, 0}, {137, 31, 0, 25, 0x10009F1F, 0},
    {137, 31, 0, 26, 0x10009F20, 0}, {137, 31, 0, 27, 0x10009F21, 0},
    {137, 31, 0, 28, 0x10009F22, 0}, {137, 31, 0, 29, 0x10009D08, 0},
    {137, 31, 0, 30, 0x10009D09, 0}, {137, 32, 0, 21, 0x10019E2A, 0},
    {137, 32, 1, 21, 0x10019E48, 0}, {143, 41, 0, 21, 0x10009D0B, 0},
    {143, 41, 1, 21, 0x10009D15, 0},
};

// Products that are chosen only while no material is placed.
constexpr int kProductsBeforeMaterial[] = {0x10003E52, 0x10003E54, 0x10009D08, 0x10009D09, 0x10009F1B,
                                           0x10009F1C, 0x10009F1D, 0x10009F1E, 0x10009F20, 0x10009F21,
                                           0x10009F22, 0x10019E53, 0x10019E56};

// Maps a level to a fee in bands of ten with exclusive upper bounds: 9 gives 10000, 10 gives
// 40000, 49 gives 130000. From 50 on it returns nFee, so a caller that passes the current fee
// leaves it unchanged.
int CharmFeeOfLevel(int nLevel, int nFee) {
    if (nLevel < 10)
        return 10000;
    if (nLevel < 20)
        return 40000;
    if (nLevel < 30)
        return 70000;
    if (nLevel < 40)
        return 100000;
    if (nLevel < 50)
        return 130000;
    return nFee;
}

// The control's float position is cut to whole pixels before the offset is added, so a slot stays
// at a fixed distance from its control.
void PlaceSlot(CItemSlot& slot, const MenuControl& control, int dx, int dy) {
    slot.m_nX = static_cast<int32_t>(control.m_fX) + dx;
    slot.m_nY = static_cast<int32_t>(control.m_fY) + dy;
}

} // namespace

// Sorts a click by window first; the branches for 24 and 53 return, so everything below them
// belongs to 54, 55 and 56. The four windows with a target share m_UpgradeWindow and the pending
// flag, and differ in their control numbers, refusal messages and request kind.
void CInterfaceManager::OnUpgradeWindowClick(int nWindow, int nControl) {
    CItemUpgradeWindow& up = m_UpgradeWindow;
    if (nWindow == 24) {
        if (nControl == 1) {
            OnUpgradeTargetClick(24, nControl);
        } else if (nControl >= 2 && nControl <= 6) {
            // Slot 0 is the target, so controls 2..6 become material slots 1..5. The forms below
            // number theirs differently: controls 5..10 become slots 1..6.
            OnUpgradeMaterialClick(24, nControl - 1, nControl);
        } else if (nControl == 7 || nControl == 8) {
            // The last allowed first line leaves eight lines in view: 20 lines allow 0..12, while
            // 5 lines give max(0, -3) = 0 and the list does not move.
            const int most = std::max(0, up.m_nLineCount - kUpgradeShownLines);
            up.m_nFirstLine = std::clamp(up.m_nFirstLine + (nControl == 7 ? -1 : 1), 0, most);
            if (m_pScrollBars)
                m_pScrollBars->SetWindow24FirstRow(1, up.m_nFirstLine, kUpgradeRows);
        } else if (nControl == 9) {
            // Without a target and a first material the click is ignored without a message.
            if (up.Target().m_Item.nItemCode == 0 || up.Material(0).m_Item.nItemCode == 0)
                return;
            const int code = up.Target().m_Item.nItemCode;
            // A target whose six stat values are all zero has nothing to raise and is refused with
            // message 60 before any request is built.
            const bool bNoValues =
                CItemSlot::GetStatValue1(code) == 0 && CItemSlot::GetStatValue2(code) == 0 &&
                CItemSlot::GetStatValue3(code) == 0 && CItemSlot::GetStatValue4(code) == 0 &&
                CItemSlot::GetStatValue5(code) == 0 && CItemSlot::GetStatValue6(code) == 0;
            if (bNoValues)
                ShowSystemMessage(60);
            else if (up.m_nFirstLine == up.m_nLineCount)
                ShowSystemMessage(118);
            else if (m_bUpgradePending == 0)
                SendUpgradeRequest(0, CItemUpgradeWindow::kMaterials);
        } else if (nControl == 10 || nControl == 11) {
            CloseWindow(24);
        }
        return;
    }
    if (nWindow == 53) {
        if (nControl >= 1 && nControl <= 4)
            CloseWindow(53);
        // Controls 2, 3 and 4 open forms 54, 55 and 56 (52 + nControl). Control 1 just closes the
        // chooser, and the chooser is closed before the form opens.
        if (nControl >= 2 && nControl <= 4)
            OpenWindow(52 + nControl);
        return;
    }
    // Windows 54, 55 and 56.
    if (nControl == 1 || nControl == 2) {
        CloseWindow(nWindow);
    } else if (nControl == 4) {
        OnUpgradeTargetClick(nWindow, nControl);
    } else if (nControl >= 5 && nControl <= 10 && nWindow != 54) {
        // Window 54 takes no materials, so its controls 5..10 are left without effect.
        OnUpgradeMaterialClick(nWindow, nControl - 4, nControl);
    } else if (nControl == 3 && m_bUpgradePending == 0) {
        // Each form checks what its own request needs: 54 a target, 55 a graded material at index
        // 4, 56 a graded material at index 0. The request kinds are 1, 2 and 3, sent with no
        // materials, all of them, and one.
        if (nWindow == 54) {
            if (up.Target().m_Item.nItemCode == 0)
                ShowSystemMessage(289);
            else
                SendUpgradeRequest(1, 0);
        } else if (nWindow == 55) {
            if (up.GetMaterialGrade(up.Material(4).m_Item.nItemCode) == CItemUpgradeWindow::kNoGrade)
                ShowSystemMessage(291);
            else
                SendUpgradeRequest(2, CItemUpgradeWindow::kMaterials);
        } else {
            if (up.GetMaterialGrade(up.Material(0).m_Item.nItemCode) == CItemUpgradeWindow::kNoGrade)
                ShowSystemMessage(300);
            else
                SendUpgradeRequest(3, 1);
        }
    }
}

// Builds CM_426 from the shared slots. It does not test m_bUpgradePending itself: callers must do
// so first, or a second request could go out before the first is settled.
void CInterfaceManager::SendUpgradeRequest(uint8_t byKind, int nMaterials) {
    const CItemUpgradeWindow& up = m_UpgradeWindow;
    UpgradeRequestMsg msg = {};
    msg.header.wType = CM_426;
    msg.byKind = byKind;
    msg.nTargetCode = up.Target().m_Item.nItemCode;
    msg.nTargetSerial = up.Target().m_Item.nSerial;
    // The second bound protects the message arrays should a caller pass too large a count. Entries
    // from nMaterials on keep the zeros of the initializer, not kNoGrade.
    for (int i = 0; i < nMaterials && i < CItemUpgradeWindow::kMaterials; ++i) {
        const ItemRecord& m = up.Material(i).m_Item;
        // An empty slot inside the range is marked with kNoGrade explicitly, without asking
        // GetMaterialGrade about code 0.
        msg.byGrades[i] = static_cast<uint8_t>(m.nItemCode != 0 ? up.GetMaterialGrade(m.nItemCode)
                                                                : CItemUpgradeWindow::kNoGrade);
        msg.nSerials[i] = m.nSerial;
    }
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
    // Set whatever Send does. While it stays 1, the upgrade window and its forms send no further
    // request.
    m_bUpgradePending = 1;
}

// With an item in hand, tries to place it as the target; with an empty hand, clears a filled
// target. Refusals show a message and leave the slots as they were. All paths end in up.Prepare,
// which gets a level other than 0 just for a high-level item in window 24.
void CInterfaceManager::OnUpgradeTargetClick(int nWindow, int nControl) {
    CItemUpgradeWindow& up = m_UpgradeWindow;
    CItemSlot& target = up.Target();
    if (IsAnyItemHeld() || m_bItemHeld != 0) {
        const ItemRecord* held = HeldInventoryItem();
        if (held == nullptr) {
            up.Prepare(0);
            return;
        }
        const int code = held->nItemCode;
        if (!InventoryHasItemKey(code, held->nSerial)) {
            ShowSystemMessage(139);
        } else if (nWindow == 24 && held->nUpgradeLevel >= 15) {
            ShowSystemMessage(57);
        } else if (nWindow == 24 && !IsCodeUnlisted(code)) {
            ShowSystemMessage(331);
        } else if (!CheckUpgradeSlotClass(0, code)) {
            // Forms 55 and 56 share message 292 for a target of the wrong class.
            ShowSystemMessage(ByWindow(nWindow, 61, 284, 292, 292));
        } else {
            // Filling an empty target moves the next slot from 0 to 1, the first material.
            // Replacing a target already there must not advance it, or a material slot would be
            // skipped.
            if (target.m_Item.nItemCode == 0)
                m_nUpgradeNextSlot = std::min(m_nUpgradeNextSlot + 1, 1 + CItemUpgradeWindow::kMaterials);
            // The record is copied while held is still valid; ReturnHeldToInventory comes after
            // the last use of the pointer.
            target.m_Item = *held;
            target.m_nState = 1;
            const MenuControl& c = m_pInterfaceMenu[nWindow].m_Controls[nControl];
            const int size = CItemSlot::GetSizeKind(code);
            if (size == 0)
                PlaceSlot(target, c, 17, 33);
            else if (size == 3 || size == 4)
                PlaceSlot(target, c, 1, 17);
            ReturnHeldToInventory();
            if (nWindow == 24) {
                // An item of required level 200 or more starts the bar at row 20 of 40 and passes
                // its level to Prepare; level 199 starts at row 0 and passes 0.
                const int level = CItemSlot::GetRequiredLevel(code);
                if (m_pScrollBars)
                    m_pScrollBars->SetWindow24FirstRow(1, level >= 200 ? 20 : 0, kUpgradeRows);
                up.Prepare(level >= 200 ? level : 0);
                // Leaves here because the Prepare(0) at the end would replace the level just
                // given.
                return;
            }
        }
    } else if (target.m_Item.nItemCode != 0) {
        // Materials depend on the target, so removing it empties all slots and the filling order
        // starts again at 0.
        for (CItemSlot& slot : up.slots) {
            slot.m_Item = ItemRecord{};
            slot.m_nState = CItemSlot::kEmpty;
        }
        m_nUpgradeNextSlot = 0;
    }
    up.Prepare(0);
}

// Materials work like a stack: one goes in at m_nUpgradeNextSlot and comes out from the slot just
// before it, which keeps the filled slots without gaps. Placing needs a target first.
void CInterfaceManager::OnUpgradeMaterialClick(int nWindow, int nSlot, int nControl) {
    CItemUpgradeWindow& up = m_UpgradeWindow;
    m_nUpgradeNextSlot = std::clamp(m_nUpgradeNextSlot, 0, 1 + CItemUpgradeWindow::kMaterials);
    if (IsAnyItemHeld() || m_bItemHeld != 0) {
        const ItemRecord* held = HeldInventoryItem();
        if (held == nullptr) {
            up.Prepare(0);
            return;
        }
        if (up.Target().m_Item.nItemCode == 0) {
            ShowSystemMessage(ByWindow(nWindow, 63, 63, 288, 302));
        } else if (!InventoryHasItemKey(held->nItemCode, held->nSerial)) {
            ShowSystemMessage(139);
        } else if (!CheckUpgradeSlotClass(nSlot, held->nItemCode)) {
            ShowSystemMessage(ByWindow(nWindow, 62, 62, 291, 301));
        } else if (nSlot == m_nUpgradeNextSlot) {
            CItemSlot& slot = up.slots[nSlot];
            slot.m_Item = *held;
            slot.m_nState = 1;
            PlaceSlot(slot, m_pInterfaceMenu[nWindow].m_Controls[nControl], 0, 0);
            ReturnHeldToInventory();
            ++m_nUpgradeNextSlot;
        }
    } else if (nSlot >= 1 && nSlot == m_nUpgradeNextSlot - 1 && up.slots[nSlot].m_Item.nItemCode != 0) {
        up.slots[nSlot].m_Item = ItemRecord{};
        up.slots[nSlot].m_nState = CItemSlot::kEmpty;
        --m_nUpgradeNextSlot;
    }
    up.Prepare(0);
}

void CInterfaceManager::OnCharmWindowClick(int nWindow, int nControl) {
    // Window 35 becomes 0 and window 36 becomes 1, the index into the slot groups and the
    // per-window choices in m_Service.
    const int w = nWindow - 35;
    CItemSlot* group = m_Charm.groups[w];
    switch (nControl) {
    case 7:
        // m_bItemOpReady works as a latch: it drops to 0 at once, so a repeated click does
        // nothing, and is restored below if the first slot turns out to be empty.
        if (m_bItemOpReady != 1)
            break;
        m_bItemOpReady = 0;
        if (group[0].m_Item.nItemCode != 0) {
            m_nCharmProduct = m_Service.nCharmProduct[w];
            m_nCharmMaterial = m_Service.nCharmMaterial[w];
            ShowSystemMessage(179);
            // While this flag is 0, the close controls 8 and 11 are ignored, which keeps the
            // window open during the operation.
            m_Charm.m_bCharmFlagA = 0;
        } else {
            ShowSystemMessage(169);
            m_bItemOpReady = 1;
        }
        break;
    case 8:
    case 11:
        if (m_Charm.m_bCharmFlagA == 1)
            CloseWindow(nWindow);
        break;
    case 9:
    case 10: {
        const int page = m_Service.byCharmPage[w] + (nControl == 9 ? -1 : 1);
        m_Service.byCharmPage[w] = static_cast<uint8_t>(std::clamp(page, 0, kCharmPages - 1));
        // The chosen product belongs to a line of the page being left, so the choice is dropped
        // with it, even if the clamp kept the page at 0 or 1.
        m_Service.nCharmProduct[w] = m_Service.nCharmMaterial[w] = 0;
        if (nWindow == 35 && m_pScrollBars)
            m_pScrollBars->SetWindow35FirstRow(m_Service.byCharmPage[w], kCharmPages);
        break;
    }
    default:
        if (nControl >= 12 && nControl <= 20)
            OnCharmSlotClick(nWindow, nControl - 12);
        else if (nWindow == 35 && nControl >= 21 && nControl <= 30)
            ChooseCharmProduct(nControl);
        break;
    }
}

// Looks a product up by the full key without changing any state; 0 means that the line is not in
// the table.
int CharmLineProduct(int nGroup, int nCategory, int nPage, int nLine) {
    for (const CharmLine& line : kCharmLines)
        if (line.nGroup == nGroup && line.nCategory == nCategory && line.nPage == nPage &&
            line.nLine == nLine)
            return line.nProduct;
    return 0;
}

// Finds the row for the talking NPC's group, the last NPC action, the page and the clicked line,
// then stores its product and shows it in the result slot. An unknown line leaves the earlier
// choice in place.
void CInterfaceManager::ChooseCharmProduct(int nLine) {
    const int group = CharmServiceGroup(m_nTalkNpcKind[0]);
    const int category = m_nLastNpcAction;
    const int page = m_Service.byCharmPage[0];
    const CharmLine* found = nullptr;
    for (const CharmLine& line : kCharmLines)
        if (line.nGroup == group && line.nCategory == category && line.nPage == page && line.nLine == nLine)
            found = &line;
    if (found == nullptr)
        return;
    const bool bMaterialPlaced = m_Charm.groups[0][0].m_Item.nItemCode != 0;
    const bool bOnlyBefore = std::find(std::begin(kProductsBeforeMaterial), std::end(kProductsBeforeMaterial),
                                       found->nProduct) != std::end(kProductsBeforeMaterial);
    // Products of the second table are refused silently once the first slot is filled, so the
    // choice cannot change under a placed material.
    if (bOnlyBefore && bMaterialPlaced)
        return;
    m_Service.nCharmProduct[0] = found->nProduct;
    // A fixed material is taken over while the first slot is empty. Otherwise the material chosen
    // earlier stays and is passed on two lines below.
    if (found->nMaterial != 0 && !bMaterialPlaced)
        m_Service.nCharmMaterial[0] = found->nMaterial;
    m_nCharmProduct = found->nProduct;
    m_nCharmMaterial = m_Service.nCharmMaterial[0];
    CItemSlot& shown = m_Charm.result;
    shown.m_Item = ItemRecord{};
    shown.m_Item.nItemCode = found->nProduct;
    shown.m_nState = 1;
    const bool bSmall = CItemSlot::GetSizeKind(found->nProduct) != 0;
    PlaceSlot(shown, m_pInterfaceMenu[35].m_Controls[0], bSmall ? 24 : 9, bSmall ? 60 : 45);
    m_Charm.FindRow(found->nProduct);
}

// Places, auto-fills or removes, depending on the hand and the slot. The count and the used flags
// are shared by windows 35 and 36, while the slots are separate for each window. Slots open one
// after another, and only the last filled one can be emptied.
void CInterfaceManager::OnCharmSlotClick(int nWindow, int nSlot) {
    const int w = nWindow - 35;
    CItemSlot* group = m_Charm.groups[w];
    uint8_t* used = m_Charm.m_CharmSlotUsed;
    const int control = 12 + nSlot;
    // The first slot always takes a material; each filled slot opens the next.
    const bool bEnabled = nSlot == 0 || used[nSlot] == 1;
    int& count = m_Charm.m_nCharmCount;
    count = std::clamp(count, 0, kCharmSlots);
    if (IsAnyItemHeld() || m_bItemHeld != 0) {
        if (!bEnabled)
            return;
        const ItemRecord* held = HeldInventoryItem();
        if (held == nullptr) {
            ShowSystemMessage(139);
            return;
        }
        const bool bFits = nWindow == 35 ? CheckCharmSlotItem(nSlot, held->nItemCode)
                                         : CheckCharmMaterial(nSlot, held->nItemCode);
        if (!bFits) {
            ShowSystemMessage(168);
            return;
        }
        group[nSlot].m_Item = *held;
        group[nSlot].m_nState = 1;
        const int offset = nWindow == 35 ? 1 : 0;
        PlaceSlot(group[nSlot], m_pInterfaceMenu[nWindow].m_Controls[control], offset, offset);
        ReturnHeldToInventory();
        // Replacing an item in an earlier slot leaves the count alone; filling the first free slot
        // raises it.
        if (nSlot == count)
            ++count;
        if (nSlot + 1 < kCharmSlots)
            used[nSlot + 1] = 1;
    } else if (nWindow == 35 && m_Service.nCharmMaterial[0] >= 2 &&
               (!bEnabled || (nSlot >= count && group[nSlot].m_Item.nItemCode == 0))) {
        AutoFillCharmSlots(control, bEnabled);
    } else if (bEnabled && group[0].m_Item.nItemCode != 0 && nSlot == count - 1) {
        group[nSlot].m_Item = ItemRecord{};
        group[nSlot].m_nState = CItemSlot::kEmpty;
        --count;
        if (nSlot + 1 < kCharmSlots)
            used[nSlot + 1] = 0;
    }
    if (nWindow == 36) {
        // Read after the change above, so a slot just emptied gives code 0 and leaves the fee
        // alone. The clicked slot decides whether the fee is renewed, but the fee itself comes
        // from the first slot.
        const int code = group[nSlot].m_Item.nItemCode;
        if (code >= 0x100F9F9B && code <= 0x100F9FA2)
            SetCharmFeeFromFirstSlot();
    }
}

// Refills window 35 from the inventory with the chosen material, up to the clicked slot. The stock
// is counted before anything is cleared, so a shortage leaves the placed items untouched.
void CInterfaceManager::AutoFillCharmSlots(int nControl, bool bEnabled) {
    const int code = m_Service.nCharmMaterial[0];
    // Control 12 is the first slot, so a click on control 16 wants 5 items, for slots 0..4.
    const int wanted = std::min(nControl - 11, kCharmSlots);
    if (wanted <= 0)
        return;
    if (CountInventoryItems(code, false) < wanted) {
        // The shortage is reported just for a slot that is still closed; on an open one the click
        // passes silently.
        if (!bEnabled)
            ShowSystemMessage(36);
        return;
    }
    CItemSlot* group = m_Charm.groups[0];
    for (int i = 0; i < kCharmSlots; ++i) {
        group[i].m_Item = ItemRecord{};
        group[i].m_nState = CItemSlot::kEmpty;
        // Clearing flag 0 as well does no harm, because the first slot counts as enabled without
        // it.
        m_Charm.m_CharmSlotUsed[i] = 0;
    }
    m_Charm.m_nCharmCount = 0;
    int filled = 0;
    for (const CInventoryPage& page : m_Inventory)
        for (int s = 0; s < CInventoryPage::kSlotCount && filled < wanted; ++s) {
            if (page.cells[s].occupied != 1 || page.slots[s].m_Item.nItemCode != code)
                continue;
            CItemSlot& slot = group[filled];
            slot.m_Item = page.slots[s].m_Item;
            slot.m_nState = 1;
            PlaceSlot(slot, m_pInterfaceMenu[35].m_Controls[12 + filled], 1, 1);
            ++filled;
            ++m_Charm.m_nCharmCount;
            // Opens the slot after the one just filled; the bound keeps the tenth item from
            // writing past the flags.
            if (filled < kCharmSlots)
                m_Charm.m_CharmSlotUsed[filled] = 1;
        }
}

// Looks the first slot's item up in the inventory by code and serial and takes the level from that
// record. If it is no longer there, the lowest fee applies.
void CInterfaceManager::SetCharmFeeFromFirstSlot() {
    const ItemRecord& first = m_Charm.groups[1][0].m_Item;
    int page = -1, slot = -1;
    FindInventoryItem(page, slot, first.nItemCode, first.nSerial);
    if (page < 0 || slot < 0) {
        m_Service.nCharmFee = 10000;
        return;
    }
    const ItemRecord& item = m_Inventory[page].slots[slot].m_Item;
    // Two 4-bit halves form a byte whose upper six bits are the level, 0..63. High 0xA and low 0x3
    // give 0xA3 = 163, and 163 >> 2 = 40, so the fee is 130000.
    const int level = (((item.nNibbleHigh & 0xF) << 4) | (item.nNibbleLow & 0xF)) >> 2;
    m_Service.nCharmFee = CharmFeeOfLevel(level, m_Service.nCharmFee);
}
