// The item-operation result reply, the checks of the upgrade and charm
// windows' slots, the charm window's clearing and where a held item would
// land on the inventory or warehouse grid.
#include "ui/InterfaceManager.h"

#include "platform/GfxSprite.h"
#include "player/PcManager.h"
#include "sound/SoundSystem.h"
#include "ui/windows/ChatManager.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

constexpr int kIrItemOpSound = 133;
constexpr int kIrFailSound = 0;

// Both ends belong to the range, so it covers eight codes, 0x100F9F9B to 0x100F9FA2.
constexpr int32_t kCharmFirst = 0x100F9F9B;
constexpr int32_t kCharmLast = 0x100F9FA2;
// Origin of the row codes that CheckCharmMaterial refuses for slot 4. It lies 85 below
// kCharmFirst, so the refused steps, which end 35 above it, never reach the charm range.
constexpr int32_t kCharmBase = 0x100F9F46;
// The list for slots 1 and 2. It differs from the slot 4 list below only by the extra code
// 0x10003E55.
constexpr int32_t kCharmMaterials7[] = {0x10003E55, 0x10019E42, 0x10019E45, 0x10019E66,
                                        0x10019E67, 0x10019E70, 0x10019E71};
constexpr int32_t kCharmMaterials6[] = {0x10019E42, 0x10019E45, 0x10019E66,
                                        0x10019E67, 0x10019E70, 0x10019E71};

bool InCharmRange(int32_t nCode) {
    return nCode >= kCharmFirst && nCode <= kCharmLast;
}

template <size_t N> bool IrIsOneOf(int32_t nCode, const int32_t (&list)[N]) {
    return std::find(std::begin(list), std::end(list), nCode) != std::end(list);
}

// The products whose slots take only the product's own material.
bool TakesOwnMaterial(int32_t nProduct) {
    static constexpr int32_t kSingles[] = {0x10003E52, 0x10003E54, 0x10009D08,
                                           0x10009D09, 0x10019E53, 0x10019E56};
    // 0x10009F1F lies between the two ranges and belongs to neither, so they cannot be joined into
    // one.
    return IrIsOneOf(nProduct, kSingles) || (nProduct >= 0x10009F1B && nProduct <= 0x10009F1E) ||
           (nProduct >= 0x10009F20 && nProduct <= 0x10009F22);
}

void IrChatLine(const char* pszText) {
    g_ChatManager.AddChatLine(pszText, CChatManager::kSystem);
}

} // namespace

// bySubType decides what the other arguments mean: nItemCode is an item in most cases but a result
// number in sub type 3, and nValue is both the printed number and the record's position in 8 and
// 9.
void CInterfaceManager::OnSM_288(uint8_t bySubType, int nItemCode, int nSerial, int nValue,
                                 uint8_t /*byValue*/, int nPacked) {
    const uint32_t dwPacked = static_cast<uint32_t>(nPacked);
    // The item is announced through OnItemGranted only when ApplyMyItemChange accepts it. Only the
    // lowest byte of the packed value goes into that call, while OnItemGranted gets all of it.
    const auto receive = [&] {
        if (g_Pc.ApplyMyItemChange(nItemCode, nSerial, static_cast<uint8_t>(dwPacked & 0xFF)))
            OnItemGranted(nItemCode, nSerial, nValue, nPacked);
    };
    // The two calls overlap but neither replaces the other: the first empties the groups and the
    // result, the second runs ClearSlots and drops flag B.
    const auto resetCharm = [this] {
        ClearCharmWindow();
        ResetCharmWindow();
    };
    char line[256];
    switch (bySubType) {
    case 0:
        IrChatLine(GetInterfaceText(2, 6));
        break;
    case 1:
        receive();
        break;
    case 2:
        ShowSystemMessage(177);
        g_SoundSystem.PlaySoundAt(kIrItemOpSound, nullptr);
        m_bItemOpReady = 1;
        receive();
        resetCharm();
        break;
    case 3:
        g_SoundSystem.PlaySoundAt(kIrFailSound, nullptr);
        m_bItemOpReady = 1;
        // Here nItemCode carries a result number from 201 to 205, not an item code.
        ShowItemResultMessage(nItemCode);
        resetCharm();
        break;
    case 4:
        IrChatLine(GetInterfaceText(2, 51));
        break;
    case 5:
        IrChatLine(m_SysMsgTable[70].szText);
        break;
    case 6:
        IrChatLine(GetInterfaceText(2, 53));
        break;
    case 7:
        std::snprintf(line, sizeof(line), "%s %s %s", GetInterfaceText(1, 81), CItemSlot::GetName(nItemCode),
                      GetInterfaceText(1, 82));
        IrChatLine(line);
        break;
    case 8:
    case 9: {
        // Sub types 8 and 9 differ only in this text, 91 or 92; the rest of the handling is
        // shared.
        std::snprintf(line, sizeof(line), "%d %s", nValue, GetInterfaceText(1, bySubType == 8 ? 91 : 92));
        IrChatLine(line);
        g_SoundSystem.PlaySoundAt(kIrItemOpSound, nullptr);
        m_bItemOpReady = 1;
        // The record starts zeroed and is built only from the reply, so anything the reply does
        // not set ends up as zero in the slot.
        ItemRecord record = {};
        record.nItemCode = nItemCode;
        record.nSerial = nSerial;
        record.nPosition = nValue;
        UnpackItemBytes(dwPacked, record);
        // Code and serial must both match before a slot is overwritten. The break leaves only the
        // current page's loop, so the remaining pages are still searched, and without a match the
        // inventory stays as it is.
        for (CInventoryPage& page : m_Inventory)
            for (CItemSlot& slot : page.slots)
                if (slot.m_Item.nItemCode == nItemCode && slot.m_Item.nSerial == nSerial) {
                    slot.m_Item = record;
                    break;
                }
        resetCharm();
        break;
    }
    default:
        break;
    }
}

// Turns a result number into its system message. The messages do not follow the numbers in order
// (204 gives 180, 205 gives 173), so they cannot be computed from the code; other numbers show
// nothing.
void CInterfaceManager::ShowItemResultMessage(int nCode) {
    switch (nCode) {
    case 201:
        ShowSystemMessage(170);
        break;
    case 202:
        ShowSystemMessage(171);
        break;
    case 203:
        ShowSystemMessage(172);
        break;
    case 204:
        ShowSystemMessage(180);
        break;
    case 205:
        ShowSystemMessage(173);
        break;
    default:
        break;
    }
}

// Slot 0 takes only upgrade class 0 and the slots 1 to kMaterials only class 2. An item of another
// class fits nowhere, and a slot number outside that range is refused.
bool CInterfaceManager::CheckUpgradeSlotClass(int nSlot, int nItemCode) const {
    if (nSlot == 0)
        return CItemSlot::GetUpgradeClass(nItemCode) == 0;
    if (nSlot >= 1 && nSlot <= CItemUpgradeWindow::kMaterials)
        return CItemSlot::GetUpgradeClass(nItemCode) == 2;
    return false;
}

bool CInterfaceManager::CheckCharmMaterial(int nSlot, int nItemCode) const {
    // The chosen row may be out of range when nothing is chosen, so it is tested before it indexes
    // rows.
    const int nRow = m_Charm.nChosen;
    if (nRow < 0 || nRow >= CharmBlock::kRows)
        return false;
    const int32_t R = m_Charm.rows[nRow].charmCode;
    const int32_t P = m_Charm.result.m_Item.nItemCode;
    switch (nSlot) {
    case 0:
        // Slot 0 takes the very item shown as the result, and only when that item is a charm.
        return InCharmRange(nItemCode) && nItemCode == P;
    case 1:
    case 2:
        // For a row outside the charm range the material is the code just below the row's, so
        // 0x100F9F47 asks for 0x100F9F46. The 64-bit subtraction cannot overflow at the lowest
        // 32-bit code.
        if (!InCharmRange(R))
            return static_cast<int64_t>(nItemCode) == static_cast<int64_t>(R) - 1;
        return IrIsOneOf(nItemCode, kCharmMaterials7);
    case 4: {
        // Slot 4 stays closed for the base code and every fifth code up to 35 above it. Row
        // 0x100F9F4B gives d = 5 and is refused; 0x100F9F4C gives d = 6 and goes on to the list.
        const int64_t d = static_cast<int64_t>(R) - kCharmBase;
        if (d >= 0 && d <= 35 && d % 5 == 0)
            return false;
        return IrIsOneOf(nItemCode, kCharmMaterials6);
    }
    default:
        return false;
    }
}

bool CInterfaceManager::CheckCharmSlotItem(int nSlot, int nItemCode) const {
    if (nSlot < 0 || nSlot > 8)
        return false;
    if (CItemSlot::GetUpgradeTargetKind(nItemCode) != 1)
        return false;
    // The upgrade target kind is enough for most products. For a product that TakesOwnMaterial
    // names, the item must also equal m_nCharmMaterial.
    return !TakesOwnMaterial(m_Charm.result.m_Item.nItemCode) || nItemCode == m_nCharmMaterial;
}

void CInterfaceManager::ClearCharmWindow() {
    for (int g = 0; g < 2; ++g)
        for (CItemSlot& slot : m_Charm.groups[g])
            slot.m_Item = ItemRecord{};
    std::fill(std::begin(m_Charm.m_CharmSlotUsed), std::end(m_Charm.m_CharmSlotUsed), uint8_t{0});
    m_Charm.result.m_Item = ItemRecord{};
    // Flag A returns to 1, not 0, in both clearing methods.
    m_Charm.m_bCharmFlagA = 1;
    m_Charm.m_nCharmCount = 0;
}

void CInterfaceManager::ResetCharmWindow() {
    m_Charm.ClearSlots();
    m_Charm.m_nCharmCount = 0; // also the next slot to fill
    m_Charm.m_bCharmFlagB = 0;
    m_Charm.m_bCharmFlagA = 1;
    std::fill(std::begin(m_Charm.m_CharmSlotUsed), std::end(m_Charm.m_CharmSlotUsed), uint8_t{0});
}

void CInterfaceManager::DrawHeldItemPlacement() {
    if (m_bItemHeld == 0 && m_bHeldFromShop == 0 && m_bHeldFromWarehouse == 0)
        return;
    // The hovered slot number counts as an inventory cell only while the hovered kind is 0;
    // otherwise -1 stands for no cell.
    const int nInventoryCell = m_nHoverItemKind == 0 ? m_nHoverItemSlot : -1;
    if (nInventoryCell == -1 && m_nHoverWarehouseCell == -1)
        return;
    const int nCode = m_HeldItem.m_Item.nItemCode;
    const int nSize = CItemSlot::GetSizeKind(nCode);
    int nOutCode = 0, nOutSerial = 0, nState = 0;
    int nSide = 0;
    ScreenPos pos = {};
    if (m_nHoverWindow == 6 && m_nHoverControl == 16) {
        int page = 0;
        // Finds the page whose flag is 1. The bound is tested first, so page 3 is never read and
        // afterwards means that no page is open.
        while (page < 3 && m_Inventory[page].flag != 1)
            ++page;
        if (page == 3 || !GetInventoryCellAtMouse())
            return;
        // Cells are numbered through all pages, eight to a row: row 2, column 3 on page 0 is cell
        // 19. The row and column are used only after the mouse lookup has succeeded.
        const int cell = page * CInventoryPage::kSlotCount + m_nCellRow * 8 + m_nCellCol;
        // Of the three outputs only nState is used later, to choose the texture.
        QueryInventoryCell(nCode, cell, nOutCode, nOutSerial, nState);
        if (!ItemFitsAt(cell, nSize, 8, 6))
            return;
        nSide = 28;
        pos = InventoryGridToScreen(m_nCellCol, m_nCellRow);
    } else if (m_nHoverWindow == 21 && m_nHoverControl == 1 && m_bHeldFromShop == 0 &&
               m_HeldItem.m_nState == 0) {
        int page = 0;
        while (page < 4 && m_Warehouse[page].flag != 1)
            ++page;
        if (page == 4 || !GetWarehouseCellAtMouse())
            return;
        const int cell = page * CWarehousePage::kSlotCount + m_nCellRow * 8 + m_nCellCol;
        QueryWarehouseCell(nCode, cell, nOutCode, nOutSerial, nState);
        // The warehouse page has twelve rows of eight where the inventory has six, and its cells
        // are drawn with a side of 31 instead of 28.
        if (!ItemFitsAt(cell, nSize, 8, 12))
            return;
        nSide = 31;
        pos = WarehouseGridToScreen(m_nCellCol, m_nCellRow);
    } else {
        return;
    }
    // State 1 from the cell query selects texture 2; any other state selects texture 1.
    plat::GfxTexture* pTexture = m_pInvenTex[nState == 1 ? 2 : 1].get();
    if (!m_pSprite || pTexture == nullptr)
        return;
    const plat::GfxRect source{0, 0, nSide, nSide};
    const plat::GfxVec2 scaling{1.0f, 1.0f};
    // The picture starts one pixel left of and above the cell's corner.
    const plat::GfxVec2 position{static_cast<float>(pos.x - 1), static_cast<float>(pos.y - 1)};
    m_pSprite->Draw(pTexture, &source, &scaling, nullptr, 0.0f, &position, 0xFFFFFFFFu);
}
