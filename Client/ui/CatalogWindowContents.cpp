// Contents of the combination services (35, 36), the timed item list (42),
// the catalogue with its chosen goods and gift recipients (81, 82, 83) and
// the reward board (84).
#include "app/FrameTime.h"
#include "app/InputManager.h"
#include "app/Mouse.h"
#include "platform/GfxFont.h"
#include "platform/GfxSprite.h"
#include "platform/GfxTexture.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/ServiceWindows.h"
#include "ui/windows/GuildManager.h"
#include "ui/windows/ItemIndexRecord.h"
#include "ui/windows/ItemSlot.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kLeft = plat::kTextLeft | plat::kTextNoPrefix;
constexpr uint32_t kCentre = plat::kTextCenter | plat::kTextNoPrefix;
// Texts drawn "unclipped" get a rectangle this far from their top-left.
constexpr int kUnclipped = 2048;

constexpr int kCatalogueWindow = 81;
constexpr int kChosenWindow = 82;
constexpr int kGiftWindow = 83;
constexpr int kCatalogueRows = 15;
constexpr int kGiftRows = 5;
constexpr int kBillingRows = 4;
constexpr int kWrapWidth = 29;
constexpr int kWrapLines = 4;
// Lies inside the labels' range 300..319 as well, so label 18 leads to this same text.
constexpr int kPriceUnitText = 318;
constexpr int kLabelTextBase = 300;
constexpr int kLabelCount = 20;         // short texts 300..319
constexpr float kCatalogueScale = 1.8f; // 0x3FE66666
constexpr float kChosenScale = 2.1f;    // 0x40066666

// The goods record's ints: id, category, item code, price, label number.
constexpr int kGoodsCategory = 1;
constexpr int kGoodsItem = 2;
constexpr int kGoodsPrice = 3;
constexpr int kGoodsLabel = 4;

struct Origin {
    int x;
    int y;
};

// Cuts the control's float position to whole pixels, so that texts, icons and mouse tests built on
// it all start from the same point.
Origin PosOf(const MenuControl& c) {
    return {static_cast<int>(c.m_fX), static_cast<int>(c.m_fY)};
}

// A name may fill its fixed field to the last byte and then has no terminator, so the scan stops
// at the field's size. The view points into the field itself and is good only as long as the
// record stays in place.
std::string_view FieldText(const char* p, size_t n) {
    return std::string_view(p, strnlen(p, n));
}

// The left and top edges count, the right and bottom ones do not: a square of 60 at x = 100 covers
// 100..159.
bool InSquare(int mx, int my, int x, int y, int size) {
    return mx >= x && mx < x + size && my >= y && my < y + size;
}

bool InBox(int mx, int my, int left, int top, int right, int bottom) {
    return mx >= left && mx < right && my >= top && my < bottom;
}

// Tells that the button is down, not that it was just pressed, so it stays true on every frame of
// a long press. Callers must bear being triggered again. Without a mouse it is false.
bool LeftButtonHeld() {
    return g_Input.m_pMouse != nullptr && g_Input.m_pMouse->IsButtonDown(CMouse::kLeftButton);
}

// The label n of goods: short text 300 + n, none outside the short texts
// (the number comes from the server).
const char* LabelText(int32_t nLabel) {
    // Label 4 gives short text 304; -1 and 20 both give the empty text, so no number reads past
    // the label texts.
    if (nLabel < 0 || nLabel >= kLabelCount)
        return "";
    return g_InterfaceManager.GetInterfaceText(0, kLabelTextBase + nLabel);
}

// Sorts after "0" byte by byte: a text of "0", an empty one or one that
// begins below '0' has no lines to show.
bool HasDetailText(const char* psz) {
    return psz != nullptr && std::strcmp(psz, "0") > 0;
}

// The instruction lines and price of window 35 by service group and sub-mode.
struct CharmInstruction {
    int nGroup;
    int nSubMode;
    int nTexts[3]; // second-section texts
    int nPrice;    // -1 leaves the price as it is
};
// Each pair of group and sub-mode stands here once, which lets the drawing stop at the first row
// that fits.
constexpr CharmInstruction kCharmInstructions[] = {
    {137, 31, {9, 10, 11}, 1000},  {137, 32, {12, 13, 14}, 2000}, {137, 33, {15, 16, 17}, 3000},
    {138, 34, {18, 19, 20}, 1000}, {138, 35, {21, 22, 23}, 2000}, {138, 36, {15, 16, 17}, 3000},
    {143, 41, {24, 25, 26}, -1},   {143, 42, {27, 28, 29}, 1000},
};

// The first item-table record of the ten option lines of a window, by
// service group (window 35) or service mode (window 36), sub-mode and grade.
// Only the combinations known are listed; the others show no lines.
struct OptionLines {
    int nWindow;
    int nGroup;
    int nSubMode;
    int nGrade;
    int nFirstRecord;
};
constexpr OptionLines kOptionLines[] = {
    {35, 137, 33, 0, 607},
};

// The position of a billing row's icon by the item's size kind.
Origin BillingIconAt(int nKind, int rx, int ry) {
    // The larger the kind, the nearer the icon starts to the row's corner. In a row at (100, 200)
    // kind 1 goes to (123, 237) and kind 3 to (107, 221); kinds outside 0..3, negative ones
    // included, take the last offset.
    if (nKind >= 0 && nKind <= 2)
        return {rx + 23, ry + 37};
    if (nKind == 3)
        return {rx + 7, ry + 21};
    return {rx + 8, ry + 6};
}

} // namespace

// Writes item names on the ten option lines, controls 21..30 of the window. It opens no font run
// of its own: callers must stand between Begin and End of m_pFont. Without a font or an item table
// it draws nothing.
void CInterfaceManager::DrawOptionLines(int nWindow, int nGroup, int nSubMode, int nGrade) {
    const OptionLines* pFound = nullptr;
    for (const OptionLines& o : kOptionLines)
        if (o.nWindow == nWindow && o.nGroup == nGroup && o.nSubMode == nSubMode && o.nGrade == nGrade)
            pFound = &o;
    if (!m_pFont || !m_pItemIndex)
        return;
    const MenuControl* c = m_pInterfaceMenu[nWindow].m_Controls;
    const bool b35 = nWindow == 35;
    for (int k = 0; k < 10; ++k) {
        // A line that chooses a product names it (its record of the item
        // table); the others show the fixed records of their page.
        const int nProduct = b35 ? CharmLineProduct(nGroup, nSubMode, nGrade, 21 + k) : 0;
        // A chosen product comes before the fixed record of the page; with neither, -1 makes the
        // line stay blank. The product is asked for by control number, 21 for the first line, and
        // only in window 35.
        const int nRecord = nProduct != 0       ? CItemSlot::FindIndex(nProduct)
                            : pFound != nullptr ? pFound->nFirstRecord + k
                                                : -1;
        // Guards the table access below for both sources, the looked-up index and the fixed
        // number, as the table may hold fewer records than the page expects.
        if (nRecord < 0 || nRecord >= m_nItemIndexCount)
            continue;
        const Origin at = PosOf(c[21 + k]);
        const plat::GfxRect r{at.x + 4, at.y + (b35 ? 1 : 2), at.x + 4 + (b35 ? 154 : 165),
                              at.y + (b35 ? 1 + 15 : 2 + 13)};
        m_pFont->DrawText(FieldText(m_pItemIndex[nRecord].name, sizeof(m_pItemIndex[nRecord].name)), r, kLeft,
                          kBlack);
    }
}

// Besides drawing, this sets the fee of the service: the row of kCharmInstructions that fits the
// NPC's group and the last NPC action carries both the texts and the price. Where no row fits, the
// fee stays as it was and only the option lines and slots are drawn.
void CInterfaceManager::DrawCharmServiceContents() {
    const Origin o0 = PosOf(m_pInterfaceMenu[35].m_Controls[0]);
    const int x = o0.x + 77, y = o0.y + 30;
    const int nGroup = CharmServiceGroup(m_nTalkNpcKind[0]);
    const int nSubMode = m_nLastNpcAction;
    if (m_pFont)
        m_pFont->Begin();
    for (const CharmInstruction& row : kCharmInstructions) {
        if (row.nGroup != nGroup || row.nSubMode != nSubMode)
            continue;
        // Comes before the font test so that the fee is right even when no text can be drawn.
        // Group 143 with sub-mode 41 has -1 and leaves the earlier fee standing.
        if (row.nPrice >= 0)
            m_nCharmFee = row.nPrice;
        if (!m_pFont)
            break;
        for (int k = 0; k < 3; ++k)
            m_pFont->DrawText(GetInterfaceText(2, row.nTexts[k]),
                              {x + 1, y + 4 + 20 * k, x + 310, y + 22 + 20 * k}, kLeft, kBlack);
        break;
    }
    DrawOptionLines(35, nGroup, nSubMode, m_Service.byCharmPage[0]);
    if (m_pFont)
        m_pFont->End();
    // The slots follow after End, outside the font run. Window 35 uses group 0 of the slots,
    // window 36 group 1.
    m_Charm.result.DrawHeld(1.0f, 0, 1);
    for (CItemSlot& slot : m_Charm.groups[0])
        slot.DrawHeld(1.0f, 0, 0);
}

// Slot 0 of the group holds the target item and decides the text for NPC kind 97. Without a
// target, texts 30..32 tell what to do; with a target and a chosen recipe, the result and its
// needs are named; with a target alone the lines stay empty. Other NPC kinds get none of these
// lines.
void CInterfaceManager::DrawRecipeServiceContents() {
    const Origin o0 = PosOf(m_pInterfaceMenu[36].m_Controls[0]);
    const int x = o0.x + 77, y = o0.y + 30;
    CItemSlot* group = m_Charm.groups[1];
    const bool bTarget = group[0].m_Item.nItemCode != 0;
    const int nChosen = m_Charm.nChosen;
    // The chosen row may be outside the table when nothing is chosen, so it is tested here before
    // it indexes rows below.
    const bool bRecipe = nChosen >= 0 && nChosen < CharmBlock::kRows;
    if (m_pFont) {
        m_pFont->Begin();
        if (m_nTalkNpcKind[0] == 97) {
            std::string lines[3];
            if (!bTarget) {
                for (int k = 0; k < 3; ++k)
                    lines[k] = GetInterfaceText(2, 30 + k);
            } else if (bRecipe) {
                lines[0] = GetInterfaceText(2, 33);
                // The name may be null for an unknown code, and a std::string must not be built
                // from null, so an empty text takes its place.
                const char* pszResult = GetItemIndexName(m_Charm.rows[nChosen].charmCode);
                lines[1] = std::string(pszResult != nullptr ? pszResult : "") + " ( " +
                           GetInterfaceText(1, 93) + " + " + GetInterfaceText(2, 34) + ")";
            }
            for (int k = 0; k < 3; ++k)
                if (!lines[k].empty())
                    m_pFont->DrawText(lines[k], {x + 3, y + 2 + 14 * k, x + 310, y + 16 + 14 * k}, kLeft,
                                      kBlack);
        }
        DrawOptionLines(36, m_nTalkNpcKind[0], 0, 0);
        m_pFont->End();
    }
    group[0].DrawIcon(1.0f, 0);
    for (int i = 1; i < 10; ++i)
        group[i].DrawHeld(1.0f, 0, 0);
}

void CInterfaceManager::DrawBillingListContents() {
    // The signed difference keeps working when the 32-bit clock wraps. With the deadline at 0x10
    // and the clock at 0xFFFFFFF0 the difference is 32, still time left, where a plain comparison
    // would find the deadline passed. Once the list is done the deadline no longer matters.
    if (m_bBillingListDone == 0 && static_cast<int32_t>(m_dwBillingDeadline - g_dwFrameTime) < 0) {
        CloseWindow(42);
        return;
    }
    const MenuControl* c = m_pInterfaceMenu[42].m_Controls;
    const Origin o = PosOf(c[0]);
    // The count is held to the size of the array and the top to 0 or more, so the row loop cannot
    // leave m_BillingEntries whatever the two fields hold.
    const int nCount = std::clamp(m_nBillingCount, 0, static_cast<int>(std::size(m_BillingEntries)));
    const int nFirst = std::max(0, m_nBillingTop);
    if (m_pFont) {
        m_pFont->Begin();
        const PcTableEntry& own = g_Pc.m_MyEntry;
        m_pFont->DrawText(FieldText(own.szName, sizeof(own.szName)),
                          {o.x + 30, o.y + 13, o.x + 136, o.y + 25}, kCentre, kBlack);
    }
    // Shows up to four entries from the top one on: with a top of 2, entries 2..5 land on controls
    // 2..5 and are numbered 3 to 6.
    for (int i = nFirst; i < nCount && i <= nFirst + kBillingRows - 1; ++i) {
        const int nCode = static_cast<int>(m_BillingEntries[i].dwItemCode);
        const Origin r = PosOf(c[2 + i - nFirst]);
        if (m_pFont) {
            char head[96];
            std::snprintf(head, sizeof(head), "%d [%s]", i + 1, CItemSlot::GetName(nCode));
            m_pFont->DrawText(head, {r.x + 107, r.y + 6, r.x + 255, r.y + 19}, kCentre, kBlack);
            const char* pszText = CItemSlot::GetText3(nCode);
            // A text of "0" stands for no description. The wrapped lines live in one shared
            // buffer, so they must be drawn before the next row wraps its own text; the first
            // empty line ends them.
            if (std::strcmp(pszText, "0") != 0) {
                WrapDbcsText(kWrapWidth, pszText);
                for (int j = 0; j < kWrapLines && m_szWrapLines[j][0] != '\0'; ++j)
                    m_pFont->DrawText(m_szWrapLines[j],
                                      {r.x + 77, r.y + 24 + 13 * j, r.x + 255, r.y + 37 + 13 * j}, kLeft,
                                      kBlack);
            }
        }
        if (plat::GfxTexture* pIcon = CItemSlot::GetIcon(nCode); pIcon != nullptr && m_pSprite) {
            // The 100 x 100 source, no larger than the picture.
            const plat::GfxRect src{0, 0, std::min(100, pIcon->Width()), std::min(100, pIcon->Height())};
            const Origin at = BillingIconAt(CItemSlot::GetSizeKind(nCode), r.x, r.y);
            const plat::GfxVec2 pos{static_cast<float>(at.x), static_cast<float>(at.y)};
            m_pSprite->Draw(pIcon, &src, nullptr, nullptr, 0.0f, &pos, kWhite);
        }
    }
    if (m_pFont)
        m_pFont->End();
}

// Decides whether an entry passes the current filters; drawing, scrolling and page counting all
// ask it, so that they agree on what a line is. A category below 1 lets everything through.
// Otherwise the category must match, and the own-job filter is applied too, except in categories 3
// and 4. The entry number is not checked here: callers keep it within the record count.
bool CInterfaceManager::CatalogueEntryShown(int nEntry) const {
    const ValueRecord& goods = m_ListWindows.records[nEntry];
    if (m_nCashCategory < 1)
        return true;
    if (goods.nValues[kGoodsCategory] != m_nCashCategory)
        return false;
    if (m_byCashOwnJob == 0 || m_nCashCategory == 3 || m_nCashCategory == 4)
        return true;
    // Goods for every job belong to the own job too.
    const int nClass = CItemSlot::GetJobClass(goods.nValues[kGoodsItem]);
    return nClass == -1 || IsJobClassMatch(nClass);
}

// Lays out up to 15 goods and handles presses on their buttons in the same pass. Row r owns three
// controls: 10 + 3r for the icon, 11 + 3r for buying, 12 + 3r for giving. The first pass picks the
// entries that pass the filters and notes them in shown; the second writes their texts from that
// list.
void CInterfaceManager::DrawCatalogueContents() {
    MenuControl* c = m_pInterfaceMenu[kCatalogueWindow].m_Controls;
    const int nCount = std::clamp(m_ListWindows.nRecordCount, 0, ListWindows::kMaxValueRecords);
    // Despite its name the field holds the index of the first entry to look at, not a page number.
    // A value outside the list starts again at entry 0.
    const int nFirst = m_nCashServicePage >= 0 && m_nCashServicePage < nCount ? m_nCashServicePage : 0;

    c[61].m_bHidden = 1;
    // Controls 10..54 are the 15 rows of three. All are hidden first and the filled rows shown
    // again below, so rows left over from a longer list vanish.
    for (int k = 10; k <= 54; ++k)
        c[k].m_bHidden = 1;
    const bool bJobFilter = m_nCashCategory == 1 || m_nCashCategory == 2;
    // Controls 57 and 58 take turns showing the state of the own-job filter, 57 while it is off
    // and 58 while it is on. Outside categories 1 and 2 both are hidden.
    c[57].m_bHidden = bJobFilter && m_byCashOwnJob == 0 ? 0 : 1;
    c[58].m_bHidden = bJobFilter && m_byCashOwnJob != 0 ? 0 : 1;

    // The icons first, then the texts in one run of the font.
    const int mx = m_ptMouse.x, my = m_ptMouse.y;
    // The button counts as held over many frames, so presses are ignored while the window of the
    // chosen goods is open. Otherwise one long press would choose and open again on each frame.
    const bool bPress = !IsWindowShown(kChosenWindow) && LeftButtonHeld();
    int shown[kCatalogueRows] = {};
    int nRow = 0;
    for (int i = nFirst; i < nCount && nRow < kCatalogueRows; ++i) {
        if (!CatalogueEntryShown(i))
            continue;
        shown[nRow] = i;
        const int nCode = m_ListWindows.records[i].nValues[kGoodsItem];
        for (int k = 0; k < 3; ++k)
            c[10 + 3 * nRow + k].m_bHidden = 0;
        const Origin s = PosOf(c[10 + 3 * nRow]);
        CItemSlot& slot = m_CatalogueSlots[i];
        // The slot is built anew on each frame from the entry's item code, with nothing kept of
        // what it held before.
        slot.m_Item = ItemRecord{};
        slot.m_Item.nItemCode = nCode;
        slot.m_nState = 1;
        slot.m_nX = s.x + 15;
        slot.m_nY = s.y + 11;
        slot.DrawIcon(kCatalogueScale, 0);
        if (InSquare(mx, my, slot.m_nX, slot.m_nY, 60))
            m_nWindow81TooltipCode = nCode;
        if (bPress) {
            const Origin b = PosOf(c[12 + 3 * nRow]);
            const Origin p = PosOf(c[11 + 3 * nRow]);
            const bool bBuy = InBox(mx, my, p.x, p.y, p.x + 54, p.y + 17);
            const bool bGift = InBox(mx, my, b.x, b.y, b.x + 57, b.y + 17);
            if (bBuy || bGift) {
                // The code and the entry are kept together: the chosen window takes name, icon and
                // description from the code, label and price from the entry. They are set before
                // the window opens. Giving opens the gift window on top of it.
                m_nCashChosenCode = nCode;
                m_nCashChosenEntry = i;
                OpenWindow(kChosenWindow);
                if (bGift)
                    OpenWindow(kGiftWindow);
            }
        }
        // Works out where scrolling by one line would start, a line being three entries. With no
        // filter and entry 10 first, row 1 holds entry 11; counting 11, 10, 9, 8 makes the start
        // back 7. Row 3 holds 13, the start forward. Near the top, with fewer than four entries to
        // count, the start back is 0.
        if (nRow == 1) {
            // Back one line: just below the fourth shown entry counting back.
            int nSeen = 0;
            int nStart = 0;
            for (int j = i; j >= 0; --j) {
                if (CatalogueEntryShown(j) && ++nSeen == 4) {
                    nStart = std::max(0, j - 1);
                    break;
                }
            }
            m_nCashServiceValues[0] = nStart;
        } else if (nRow == 3) {
            m_nCashServiceValues[1] = i;
        }
        ++nRow;
    }
    // Set before the font test, so the number of filled rows is right even when no text is drawn.
    m_nCashLinesDrawn = nRow;
    if (!m_pFont)
        return;

    // The page number: the lines of goods above the first one shown, plus one.
    int nAbove = 0;
    // Entries that the filters hide do not count. With 0..14 shown entries above the first one the
    // page is 1, with 15..29 it is 2.
    for (int i = 0; i < nFirst; ++i)
        nAbove += CatalogueEntryShown(i) ? 1 : 0;
    m_pFont->Begin();
    const Origin p4 = PosOf(c[4]);
    char text[48];
    std::snprintf(text, sizeof(text), "%d", nAbove / kCatalogueRows + 1);
    m_pFont->DrawText(text, {p4.x - 55, p4.y + 3, p4.x + 50, p4.y + 30}, kLeft, kWhite);
    // The balance in the first of the balance fields.
    std::snprintf(text, sizeof(text), "%d%s", m_ListWindows.nValue463, GetInterfaceText(0, kPriceUnitText));
    // Brings the screen rectangles of the controls up to date before the balance field's one is
    // read; its text is set against the right edge.
    m_pInterfaceMenu[kCatalogueWindow].CalcControlRect(1);
    const int32_t* rc = c[1].m_rcScreen;
    m_pFont->DrawText(text, {rc[0] + 4, rc[1] + 3, rc[2] - 4, rc[3]}, plat::kTextRight | plat::kTextNoPrefix,
                      kBlack);
    for (int r = 0; r < nRow; ++r) {
        // Uses the entries noted in the first pass, so text and icon of a row belong to the same
        // goods.
        const ValueRecord& goods = m_ListWindows.records[shown[r]];
        const Origin b = PosOf(c[12 + 3 * r]);
        const Origin p = PosOf(c[11 + 3 * r]);
        m_pFont->DrawText(CItemSlot::GetName(goods.nValues[kGoodsItem]),
                          {b.x + 5, b.y - 45, b.x + 115, b.y + 30}, kLeft, kBlack);
        m_pFont->DrawText(LabelText(goods.nValues[kGoodsLabel]), {b.x + 5, b.y - 21, b.x + 53, b.y + 30},
                          kCentre, kBlack);
        std::snprintf(text, sizeof(text), "%d%s", goods.nValues[kGoodsPrice],
                      GetInterfaceText(0, kPriceUnitText));
        m_pFont->DrawText(text, {p.x + 3, p.y - 21, p.x + 51, p.y + 30}, kCentre, kBlack);
    }
    m_pFont->End();
}

void CInterfaceManager::DrawChosenGoodsContents() {
    MenuControl* c = m_pInterfaceMenu[kChosenWindow].m_Controls;
    const bool bGift = IsWindowShown(kGiftWindow);
    // Controls 3 and 4 exclude each other: 4 shows while the gift window is open, 3 otherwise.
    c[3].m_bHidden = bGift ? 1 : 0;
    c[4].m_bHidden = bGift ? 0 : 1;
    const Origin o = PosOf(c[0]);
    const int nCode = m_nCashChosenCode;

    // Borrows slot 0 of the catalogue. That works because both windows fill a slot completely
    // before they draw it; code that expects the slot to keep its item between the two would read
    // the wrong goods.
    CItemSlot& slot = m_CatalogueSlots[0];
    slot.m_Item = ItemRecord{};
    slot.m_Item.nItemCode = nCode;
    // With no code chosen the slot is marked empty instead of holding an item of code 0.
    slot.m_nState = nCode != 0 ? 1 : CItemSlot::kEmpty;
    slot.m_nX = o.x + 19;
    slot.m_nY = o.y + 35;
    slot.DrawIcon(kChosenScale, 0);
    if (InSquare(m_ptMouse.x, m_ptMouse.y, slot.m_nX, slot.m_nY, 60))
        m_nWindow81TooltipCode = nCode;
    if (!m_pFont)
        return;
    m_pFont->Begin();
    m_pFont->DrawText(CItemSlot::GetName(nCode),
                      {o.x + 20, o.y + 30, o.x + 20 + kUnclipped, o.y + 30 + kUnclipped}, kLeft, kBlack);
    const char* pszText = CItemSlot::GetText3(nCode);
    if (HasDetailText(pszText)) {
        WrapDbcsText(kWrapWidth, pszText);
        for (int j = 0; j < kWrapLines && m_szWrapLines[j][0] != '\0'; ++j) {
            const int top = o.y + 37 + 13 * j;
            m_pFont->DrawText(m_szWrapLines[j], {o.x + 95, top, o.x + 95 + kUnclipped, top + kUnclipped},
                              kLeft, kBlack);
        }
    }
    const int nCount = std::clamp(m_ListWindows.nRecordCount, 0, ListWindows::kMaxValueRecords);
    // The entry is tested against the present count, since the list may have changed after the
    // choice. An entry outside it shows no label and price, while name and icon, which rest on the
    // code, are still drawn.
    if (m_nCashChosenEntry >= 0 && m_nCashChosenEntry < nCount) {
        const ValueRecord& goods = m_ListWindows.records[m_nCashChosenEntry];
        char line[96];
        std::snprintf(line, sizeof(line), "%s : %d%s", LabelText(goods.nValues[kGoodsLabel]),
                      goods.nValues[kGoodsPrice], GetInterfaceText(0, kPriceUnitText));
        m_pFont->DrawText(line, {o.x + 17, o.y + 112, o.x + 135, o.y + 130}, kCentre, kBlack);
    }
    m_pFont->End();
}

// Lists up to five friends from the top row on and lets the held button pick one. Picking comes
// before the font test, so it works without a font, and the pick already shows in red on the same
// frame.
void CInterfaceManager::DrawGiftFriendContents() {
    const MenuControl* c = m_pInterfaceMenu[kGiftWindow].m_Controls;
    const int nCount = std::min<int>(m_nFriendCount, kFriendRows);
    const int nFirst = m_nFriendTop;
    // The clamp covers a list that became shorter than its scroll position: 12 friends with a top
    // of 10 give 2 rows, 3 friends with a top of 5 give 0 instead of -2.
    const int nRows = std::clamp(nCount - nFirst, 0, kGiftRows);
    const bool bHeld = LeftButtonHeld();
    int nPressed = -1;
    for (int r = 0; r < nRows; ++r) {
        const Origin at = PosOf(c[3 + r]);
        if (bHeld && InBox(m_ptMouse.x, m_ptMouse.y, at.x + 5, at.y + 2, at.x + 90, at.y + 20)) {
            // Copies as many bytes as m_szGiftName holds, so the friend's name field must be at
            // least that long. A change to either size has to keep this.
            std::memcpy(m_szGiftName, m_FriendRows[nFirst + r].szName, sizeof(m_szGiftName));
            // Keeps the row on the screen, 0..4, not the friend's index nFirst + r.
            m_nGiftFriend = r;
            nPressed = r;
        }
    }
    if (!m_pFont)
        return;
    m_pFont->Begin();
    for (int r = 0; r < nRows; ++r) {
        const Origin at = PosOf(c[3 + r]);
        const FriendRow& f = m_FriendRows[nFirst + r];
        const plat::GfxRect rect{at.x + 5, at.y + 2, at.x + 90, at.y + 20};
        const std::string_view name = FieldText(f.szName, sizeof(f.szName));
        m_pFont->DrawText(name, rect, kLeft, kBlack);
        if (r == nPressed || r == m_nGiftFriend)
            m_pFont->DrawText(name, rect, kLeft, kRed);
    }
    m_pFont->End();
}

// Fills the twelve text fields, controls 14..25, and then the ten reward slots, controls 2..11,
// from the same board record. Codes and upgrade levels lie in two parallel arrays, so index i of
// both describes one reward.
void CInterfaceManager::DrawRewardBoardContents() {
    const MenuControl* c = m_pInterfaceMenu[84].m_Controls;
    const Window84Record& board = m_ListWindows.window84;
    if (m_pFont) {
        m_pFont->Begin();
        for (int k = 14; k <= 25; ++k) {
            const Origin at = PosOf(c[k]);
            const int w = k <= 17 ? 94 : 72;
            char text[64];
            if (k == 14) {
                // The length is bounded by the field's size, as the name may lack a terminator.
                std::snprintf(text, sizeof(text), "%.*s",
                              static_cast<int>(strnlen(m_szChatPopupName, sizeof(m_szChatPopupName))),
                              m_szChatPopupName);
            } else if (k == 16) {
                const int nSlot = g_GuildManager.FindGuild(board.nValues[1]);
                std::snprintf(text, sizeof(text), "%s", g_GuildManager.GuildName(nSlot));
            } else {
                // Control 15 the first value, 17..25 the nine after the guild.
                std::snprintf(text, sizeof(text), "%d", board.nValues[k == 15 ? 0 : k - 15]);
            }
            m_pFont->DrawText(text, {at.x, at.y + 2, at.x + w, at.y + 14}, kCentre, kBlack);
        }
        m_pFont->End();
    }
    for (int i = 0; i < 10; ++i) {
        // The first six slots are the large ones: scaled, set in by 4 pixels and with a mouse
        // square of 57. The last four are drawn at normal size with a square of 30.
        const bool bLarge = i < 6;
        const Origin at = PosOf(c[2 + i]);
        CItemSlot& slot = m_RewardSlots[i];
        slot.m_Item = ItemRecord{};
        slot.m_Item.nItemCode = board.nFirst[i];
        slot.m_Item.nUpgradeLevel = board.nSecond[i];
        slot.m_nState = board.nFirst[i] != 0 ? 1 : CItemSlot::kEmpty;
        slot.m_nX = at.x + (bLarge ? 4 : 0);
        slot.m_nY = at.y + (bLarge ? 4 : 0);
        slot.DrawHeld(bLarge ? kCatalogueScale : 1.0f, 0, 0);
        if (board.nFirst[i] != 0 &&
            InSquare(m_ptMouse.x, m_ptMouse.y, slot.m_nX, slot.m_nY, bLarge ? 57 : 30)) {
            // Code and upgrade level are set together, so the tooltip describes one reward.
            m_nWindow84TooltipCode = board.nFirst[i];
            m_nWindow84TooltipUpgrade = board.nSecond[i];
        }
        if (board.nSecond[i] >= 1 && m_pFont) {
            char count[16];
            std::snprintf(count, sizeof(count), "+%d", board.nSecond[i]);
            const int sx = slot.m_nX, sy = slot.m_nY;
            // Each level gets its own font run after its icon is drawn, so that it lies on top of
            // it. The black copy one pixel to the right and below serves as a shadow that keeps
            // the white text readable on bright icons.
            m_pFont->Begin();
            m_pFont->DrawText(count, {sx + 1, sy + 1, sx + 72, sy + 14}, kLeft, kBlack);
            m_pFont->DrawText(count, {sx, sy, sx + 72, sy + 14}, kLeft, kWhite);
            m_pFont->End();
        }
    }
}
