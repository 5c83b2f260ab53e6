// The contents of the item windows: inventory and equipment (6), the NPC
// shop (9), trade (10), the warehouse (21), the upgrade windows (24, 54..56),
// the automatic-play slots (62), the strip (90), the item service (45) and
// the two private-shop windows (37, 39).
#include "app/Utilities.h"
#include "net/ClientSession.h"
#include "platform/GfxFont.h"
#include "platform/GfxSprite.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/NpcTalkWindow.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Draws what lies inside the item windows: the slots, the money and name texts, the shop portrait
// and the edit boxes. Slots go through DrawHeld, in the grids after GetSlotColor; pictures go
// through m_pSprite, and texts through m_pFont between its own Begin and End. The sprite is
// expected to be already begun by the caller, which is why the trade window ends and restarts it
// around its notice. Without a font the texts are left out, but the item grids are still drawn.
constexpr float kSmallScale = 0.903f; // the inventory, trade and private-shop cells
constexpr float kStripScale = 0.4f;
constexpr uint32_t kItemBlack = 0xFF000000u;
constexpr int kEquipMarkSide = 28;                 // the slot pictures' side in the grids
constexpr uint32_t kEquipMarkColour = 0x80FFFFFFu; // half transparent
constexpr uint32_t kItemLeft = plat::kTextLeft | plat::kTextNoPrefix;
constexpr uint32_t kItemCentred =
    plat::kTextCenter | plat::kTextVCenter | plat::kTextSingleLine | plat::kTextNoPrefix;
// Right-aligned on the rectangle's top line.
constexpr uint32_t kItemRightTop = plat::kTextRight | plat::kTextNoPrefix;
constexpr uint32_t kItemRight =
    plat::kTextRight | plat::kTextVCenter | plat::kTextSingleLine | plat::kTextNoPrefix;

// Slot colour of the kind, then the item at the scale (mode 0 a grid cell,
// 1 a single fixed slot).
void DrawItemSlot(CItemSlot& slot, int nColourKind, float fScale, int nMode) {
    // The colour is settled before the draw. Callers pass kind 0 for the inventory, 1 for trade, 2
    // for the NPC shop, 3 for the warehouse and item service, and 4 for the private shops.
    slot.GetSlotColor(nColourKind);
    slot.DrawHeld(fScale, 0, nMode);
}

template <int N> void DrawItemGrid(ItemGrid<N>& grid, int nColourKind, float fScale) {
    for (CItemSlot& slot : grid.slots)
        DrawItemSlot(slot, nColourKind, fScale, 0);
}

std::string MoneyText(uint32_t dwAmount) {
    // Room enough for the largest amount: 4294967295 has 10 digits, plus the closing zero.
    char text[16];
    std::snprintf(text, sizeof(text), "%u", dwAmount);
    return text;
}

std::string ItemFieldText(const char* p, size_t n) {
    // Stops at the first zero or at the end of the field, so a name that fills its array with no
    // closing zero is not read past.
    return std::string(p, strnlen(p, n));
}

plat::GfxRect ItemScreenRect(const MenuControl& c) {
    return {c.m_rcScreen[0], c.m_rcScreen[1], c.m_rcScreen[2], c.m_rcScreen[3]};
}

struct ItemWindowOrigin {
    int x;
    int y;
};

// Control 0 holds the window's position. Fractions are cut off, so texts placed from it sit on
// whole pixels.
ItemWindowOrigin ItemOriginOf(const CInterfaceMenu& w) {
    return {static_cast<int>(w.m_Controls[0].m_fX), static_cast<int>(w.m_Controls[0].m_fY)};
}

// The shop kind's portrait sheet and band top (each band 192 pixels).
struct ShopPortrait {
    int nSheet;
    int nTop;
};

// Several shops can share a portrait, and an unlisted one gets the band at 384 on sheet 0. Tops
// are multiples of 192: shop 4 takes the fourth band of sheet 11, rows 576 to 768.
ShopPortrait PortraitOfShop(int nShop) {
    switch (nShop) {
    case 4:
        return {11, 576};
    case 8:
    case 24:
        return {7, 192};
    case 9:
        return {7, 384};
    case 10:
        return {7, 0};
    case 11:
        return {7, 576};
    case 14:
        return {8, 192};
    case 15:
        return {8, 384};
    case 16:
        return {8, 576};
    case 17:
        return {8, 768};
    case 18:
        return {9, 0};
    case 19:
        return {9, 192};
    case 20:
    case 21:
    case 22:
    case 23:
        return {10, 384};
    default:
        return {0, 384};
    }
}

} // namespace

// The pages follow their own flags, while the two m_bInventoryOpen entries switch the worn items
// and the money separately.
void CInterfaceManager::DrawInventoryContents() {
    for (CInventoryPage& page : m_Inventory)
        if (page.flag != 0)
            DrawItemGrid(page, 0, kSmallScale);
    if (m_bInventoryOpen[0] != 0) {
        m_DigitCounters.DrawInventory(m_fFrameDelta);
        // Slots 0..7 show the second group's item over the first's.
        for (int i = 0; i < CEquipGroup::kSlotCount; ++i) {
            CItemSlot& over = m_Equipment[1].slots[i];
            // An empty slot in the second group falls back to the first group's item.
            // DrawEquipmentMarks repeats this choice, and the two must stay alike, or a mark would
            // judge an item other than the one shown.
            CItemSlot& slot = i < 8 && over.m_Item.nItemCode != 0 ? over : m_Equipment[0].slots[i];
            slot.DrawHeld(1.0f, 0, 1);
        }
        for (CItemSlot& slot : m_BoosterSlots.slots)
            slot.DrawHeld(1.0f, 0, 0);
    }
    if (m_bInventoryOpen[0] != 0)
        DrawEquipmentMarks();
    if (m_bInventoryOpen[1] != 0 && m_pFont) {
        const ItemWindowOrigin o = ItemOriginOf(m_pInterfaceMenu[6]);
        m_pFont->Begin();
        // The text is right-aligned, so the last digit stays at x + 230 and longer amounts grow to
        // the left.
        m_pFont->DrawText(MoneyText(m_Status.dwMoney), {o.x + 170, o.y + 266, o.x + 230, o.y + 281},
                          kItemRightTop, GetMoneyColor(m_Status.dwMoney, 0));
        m_pFont->End();
    }
}

void CInterfaceManager::DrawNpcShopContents() {
    const ShopPortrait portrait = PortraitOfShop(m_nNpcShopId);
    plat::GfxTexture* pSheet = g_NpcTalk.PortraitTexture(portrait.nSheet);
    // A missing sheet costs only the portrait; the goods below are still drawn.
    if (pSheet != nullptr && m_pSprite) {
        const MenuControl& c1 = m_pInterfaceMenu[9].m_Controls[1];
        const plat::GfxRect source{0, portrait.nTop, 256, portrait.nTop + 192};
        // The portrait is 192 pixels high and placed by its top, so it ends where control 1
        // begins: with the control at y = 300 it covers 108 to 300.
        const plat::GfxVec2 at{c1.m_fX - 1.0f, c1.m_fY - 192.0f};
        m_pSprite->Draw(pSheet, &source, nullptr, nullptr, 0.0f, &at, 0xFFFFFFFFu);
    }
    // The page shown is the one its tab chose (opening shows the first).
    for (int p = 0; p < 3; ++p)
        if (m_bShopPage[p] != 0)
            DrawItemGrid(m_NpcShop[p], 2, 1.0f);
}

// Both offers and names are drawn in one font pass, then the two grids, which depend on their
// flags and not on the partner being found.
void CInterfaceManager::DrawTradeContents() {
    if (IsChangedNoticeShown()) {
        // The notice begins and ends the sprite itself.
        if (m_pSprite)
            m_pSprite->End();
        DrawChangedNotice();
        if (m_pSprite)
            m_pSprite->Begin();
    }
    const ItemWindowOrigin o = ItemOriginOf(m_pInterfaceMenu[10]);
    if (m_pFont) {
        plat::GfxFont& font = *m_pFont;
        const uint32_t dwOwnOffer = static_cast<uint32_t>(m_nTradeValues[0]);
        const uint32_t dwPartnerOffer = static_cast<uint32_t>(m_nTradeValues[1]);
        font.Begin();
        const PcTableEntry& own = g_Pc.m_MyEntry;
        font.DrawText(ItemFieldText(own.szName, sizeof(own.szName)), {o.x + 8, o.y + 8, o.x + 85, o.y + 21},
                      kItemCentred, kItemBlack);
        font.DrawText(MoneyText(dwOwnOffer), {o.x + 8, o.y + 203, o.x + 62, o.y + 216}, kItemRightTop,
                      GetMoneyColor(dwOwnOffer, 0));
        // A partner no longer in the player table keeps the grids only; no
        // partner (-1) would otherwise find a free entry.
        const int nPartner = m_nTradePartner == -1 ? CPcManager::kMaxPcs : g_Pc.FindPcIndex(m_nTradePartner);
        if (nPartner != CPcManager::kMaxPcs) {
            const PcTableEntry* pEntry = g_Pc.GetPcEntry(nPartner);
            font.DrawText(MoneyText(dwPartnerOffer), {o.x + 8, o.y + 442, o.x + 62, o.y + 455}, kItemRightTop,
                          GetMoneyColor(dwPartnerOffer, 0));
            // The offer needs just a valid index; the name also needs the entry itself.
            if (pEntry != nullptr)
                font.DrawText(ItemFieldText(pEntry->szName, sizeof(pEntry->szName)),
                              {o.x + 8, o.y + 247, o.x + 85, o.y + 260}, kItemCentred, kItemBlack);
        }
        font.End();
    }
    for (CTradeGrid* pGrid : {&m_TradeOwn, &m_TradePartner})
        if (pGrid->flag != 0)
            DrawItemGrid(*pGrid, 1, kSmallScale);
}

void CInterfaceManager::DrawWarehouseContents() {
    for (CWarehousePage& page : m_Warehouse)
        if (page.flag != 0)
            DrawItemGrid(page, 3, 1.0f);
    if (m_pFont) {
        // The stored amount is signed, but the text and the colour both take it as unsigned, so
        // they agree on the same number.
        const uint32_t dwMoney = static_cast<uint32_t>(m_nStorageMoney);
        m_pFont->Begin();
        m_pFont->DrawText(MoneyText(dwMoney), ItemScreenRect(m_pInterfaceMenu[21].m_Controls[9]), kItemRight,
                          GetMoneyColor(dwMoney, 0));
        m_pFont->End();
    }
}

void CInterfaceManager::DrawEquipmentMarks() {
    // A worn item the own character cannot use (job, level, Pow, Dex, Wis
    // or the extra requirement) gets the unusable slot picture over the
    // corner of its icon, half transparent.
    plat::GfxTexture* pMark = m_pInvenTex[1].get();
    // The marks are an extra: without the sprite or the picture the items simply stay unmarked.
    if (!m_pSprite || pMark == nullptr)
        return;
    for (int i = 0; i < CEquipGroup::kSlotCount; ++i) {
        const CItemSlot& over = m_Equipment[1].slots[i];
        // Has to pick the same item as DrawInventoryContents, since the requirements are tested on
        // the one that is visible.
        const CItemSlot& slot = i < 8 && over.m_Item.nItemCode != 0 ? over : m_Equipment[0].slots[i];
        const int code = slot.m_Item.nItemCode;
        if (code == 0)
            continue;
        // Requirements only: a worn-out item is not marked.
        const bool bUsable = CItemSlot::IsForOwnJob(code, nullptr, 1) && CItemSlot::MeetsLevel(code) &&
                             CItemSlot::MeetsPow(code) && CItemSlot::MeetsDex(code) &&
                             CItemSlot::MeetsWis(code) && CItemSlot::MeetsExtraRequirement(code);
        if (bUsable)
            continue;
        const plat::GfxRect source{0, 0, kEquipMarkSide, kEquipMarkSide};
        // One pixel up and left of the slot's position: a slot at (100, 50) gets its mark at (99,
        // 49).
        const plat::GfxVec2 position{static_cast<float>(slot.m_nX - 1), static_cast<float>(slot.m_nY - 1)};
        m_pSprite->Draw(pMark, &source, nullptr, nullptr, 0.0f, &position, kEquipMarkColour);
    }
}

void CInterfaceManager::DrawServiceContents() {
    // There is a single page and no flag to ask, so the grid is drawn on each call.
    DrawItemGrid(m_ServiceGrid, 3, 1.0f);
    if (m_pFont) {
        const ItemWindowOrigin o = ItemOriginOf(m_pInterfaceMenu[45]);
        m_pFont->Begin();
        m_pFont->DrawText(MoneyText(m_dwServicePrice), {o.x + 91, o.y + 439, o.x + 174, o.y + 451},
                          kItemRightTop, GetMoneyColor(m_dwServicePrice, 0));
        m_pFont->End();
    }
}

void CInterfaceManager::DrawUpgradeContents(int nWindow) {
    // The chosen materials and cost only below a drawn recipe list.
    if (nWindow == 24 && m_UpgradeWindow.Render())
        m_UpgradeWindow.RenderLevels();
    CItemSlot* slots = m_UpgradeWindow.slots;
    slots[0].DrawHeld(1.0f, 0, 1);
    // Window 54 has just the main slot; the other windows go on with slots 1..6.
    if (nWindow == 54)
        return;
    for (int i = 1; i < 7; ++i)
        slots[i].DrawHeld(1.0f, 0, 0);
}

void CInterfaceManager::DrawAutoPlayContents() {
    const MenuControl* c = m_pInterfaceMenu[62].m_Controls;
    // Edit box 14 sits on control 8 and box 15 on control 9, each set in by 2 pixels. The
    // positions are read at every draw, so the boxes follow the window.
    for (int box : {14, 15}) {
        CEditBox& edit = m_EditBox[box];
        edit.GetText(); // the field's text into the box's buffer
        const MenuControl& at = c[box == 14 ? 8 : 9];
        edit.Draw(static_cast<int>(at.m_fX) + 2, static_cast<int>(at.m_fY) + 2, kItemBlack, box);
    }
    for (CItemSlot& slot : m_AutoPlay.m_Potions)
        slot.DrawHeld(1.0f, 0, 0);
}

void CInterfaceManager::DrawStripContents() {
    const CInterfaceMenu& w = m_pInterfaceMenu[90];
    const MenuControl* c = w.m_Controls;
    // A slot whose control the window's file does not have is not drawn.
    for (int i = 0; i < 7 && 1 + i < static_cast<int>(w.m_nControlCount); ++i) {
        CItemSlot& slot = m_Equipment[2].slots[i];
        // The position is written before each draw, so the slots move along with the window.
        slot.m_nX = static_cast<int>(c[1 + i].m_fX) + 4;
        slot.m_nY = static_cast<int>(c[1 + i].m_fY) + 4;
        slot.DrawHeld(kStripScale, 0, 1);
    }
}

// After the grid, the two title lines take one of three forms: stored texts with the owner's name
// when m_bShopSetUp is 0, hints while the boxes are untouched, and otherwise the live edit boxes.
void CInterfaceManager::DrawOwnShopContents() {
    for (CItemSlot& slot : m_PrivateShop.m_PrivateShopGrid)
        DrawItemSlot(slot, 4, kSmallScale, 0);
    const CInterfaceMenu& w = m_pInterfaceMenu[37];
    const ItemWindowOrigin o = ItemOriginOf(w);
    // Two lines of 14 pixels, one directly below the other. The stored texts, the hints and the
    // boxes share them, so the lines do not jump when the form changes.
    const plat::GfxRect lines[2] = {{o.x + 10, o.y + 28, o.x + 175, o.y + 42},
                                    {o.x + 10, o.y + 42, o.x + 175, o.y + 56}};
    if (m_PrivateShop.m_bShopSetUp == 0) {
        if (!m_pFont)
            return;
        m_pFont->Begin();
        m_pFont->DrawText(ItemFieldText(m_szShopOwnerName, sizeof(m_szShopOwnerName)),
                          ItemScreenRect(w.m_Controls[6]), kItemCentred, kItemBlack);
        for (int i = 0; i < 2; ++i)
            m_pFont->DrawText(ItemFieldText(m_szShopTexts[i], sizeof(m_szShopTexts[i])), lines[i], kItemLeft,
                              kItemBlack);
        m_pFont->End();
        return;
    }
    if (m_bShopEditPristine != 0) {
        // The boxes are untouched: their hints.
        if (!m_pFont)
            return;
        m_pFont->Begin();
        for (int i = 0; i < 2; ++i)
            m_pFont->DrawText(GetInterfaceText(2, 36 + i), lines[i], kItemLeft, kItemBlack);
        m_pFont->End();
        return;
    }
    for (int i = 0; i < 2; ++i) {
        const int nBox = 7 + i;
        CEditBox& box = m_EditBox[nBox];
        char szWorking[CEditBox::kTextSize];
        // A copy is taken because the box is written again below while its text is still needed.
        std::snprintf(szWorking, sizeof(szWorking), "%s", box.GetText());
        // Zeroed beforehand, so the test below sees an empty string if the filter writes nothing,
        // and the typed text is then kept.
        char szFiltered[sizeof(m_szShopTexts[0])] = {};
        m_byShopTitleFilter[i] = g_Session.FilterWords(szWorking, 0, szFiltered, sizeof(szFiltered)) ? 1 : 0;
        if (szFiltered[0] != '\0')
            std::snprintf(szWorking, sizeof(szWorking), "%s", szFiltered);
        if (m_byShopTitleFilter[i] == 0)
            box.ClearText();
        box.SetText(szWorking);
        box.Draw(lines[i].left, lines[i].top, kItemBlack, nBox);
        // Entries 2 and 3 hold the text being edited; 0 and 1 are the lines shown when nothing is
        // edited. This copy is made while drawing, so it is as fresh as the last draw in this
        // form.
        char* pLine = m_szShopTexts[2 + i];
        // One byte is held back for the closing zero: in a field of N bytes at most N - 1 are
        // copied and the zero lands inside it.
        const size_t nLength = strnlen(szWorking, sizeof(m_szShopTexts[0]) - 1);
        std::memcpy(pLine, szWorking, nLength);
        pLine[nLength] = '\0';
    }
}

void CInterfaceManager::DrawVisitedShopContents() {
    for (CItemSlot& slot : m_PrivateShop.m_VisitedShopGrid)
        DrawItemSlot(slot, 4, kSmallScale, 0);
    // The grid is drawn in any case; the two lines need m_bShopVisit to be exactly 1.
    if (m_bShopVisit != 1 || !m_pFont)
        return;
    const ItemWindowOrigin o = ItemOriginOf(m_pInterfaceMenu[39]);
    const plat::GfxRect lines[2] = {{o.x + 10, o.y + 28, o.x + 175, o.y + 42},
                                    {o.x + 10, o.y + 42, o.x + 175, o.y + 56}};
    m_pFont->Begin();
    // These are entries 0 and 1, the same ones DrawOwnShopContents shows when m_bShopSetUp is 0,
    // so both windows draw from one store.
    for (int i = 0; i < 2; ++i)
        m_pFont->DrawText(ItemFieldText(m_szShopTexts[i], sizeof(m_szShopTexts[i])), lines[i], kItemLeft,
                          kItemBlack);
    m_pFont->End();
}
