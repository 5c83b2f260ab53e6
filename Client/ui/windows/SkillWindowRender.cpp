// The skill window's page, the delay-list row, the dragged icon and the two
// skill tooltips.
#include "ui/windows/SkillManager.h"

#include "app/ClientApp.h"
#include "app/RemainingTime.h"
#include "platform/GfxFont.h"
#include "platform/GfxSprite.h"
#include "player/PcManager.h"
#include "ui/DbcsWrap.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ItemSlot.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t kSkillBlack = 0xFF000000u;
constexpr uint32_t kSkillWhite = 0xFFFFFFFFu;
constexpr uint32_t kTitle = 0xFFFFFF82u;
constexpr uint32_t kSkillRed = 0xFFFF3232u;
constexpr uint32_t kDescColour = 0xFF9B9BFFu;
constexpr uint32_t kStatusBonusColour = 0xFF008700u;
constexpr uint32_t kItemBonusColour = 0xFF0000FAu;
constexpr uint32_t kBoxColour = 0xB4000000u;
constexpr uint32_t kDelayTipColour = 0xFFFFFF14u;
// The text of a line runs from 9 to 171, so 9 pixels stay free on both sides.
constexpr int kTipWidth = 180;
constexpr int kTipLine = 15;
constexpr int kTipTopLimit = 30;
constexpr uint32_t kLeft = plat::kTextLeft | plat::kTextNoPrefix;
constexpr uint32_t kCentred = plat::kTextCenter | plat::kTextNoPrefix;

// Text beyond 255 bytes is cut off, with the closing zero kept. The arguments have to match the
// format exactly, as they go straight to snprintf.
std::string Format(const char* pszFormat, auto... args) {
    char text[256];
    std::snprintf(text, sizeof(text), pszFormat, args...);
    return text;
}

const char* Short(int n) {
    return g_InterfaceManager.GetInterfaceText(0, n);
}

// Stretches one pixel of the back texture to the size asked for and tints it, so the texture needs
// no picture of a box.
void FillBox(int x, int y, int w, int h, uint32_t dwColour) {
    CInterfaceManager& ui = g_InterfaceManager;
    if (!ui.m_pSprite || !ui.m_pBackTex)
        return;
    const plat::GfxRect source{0, 0, 1, 1};
    const plat::GfxVec2 scale{static_cast<float>(w), static_cast<float>(h)};
    const plat::GfxVec2 pos{static_cast<float>(x), static_cast<float>(y)};
    ui.m_pSprite->Draw(ui.m_pBackTex.get(), &source, &scale, nullptr, 0.0f, &pos, dwColour);
}

// The tooltip box of a height at the mouse, kept on the screen; lines go
// from its top.
class TipBox {
public:
    // Places the box and fills it at once, so it has to be built before its lines are drawn. On a
    // screen 800 wide with the mouse at 700, 730 + 180 passes the edge and the box moves to 520,
    // left of the mouse. At the bottom it moves up by its height, and a top above the screen
    // becomes 30.
    explicit TipBox(int nHeight) {
        const CInterfaceManager& ui = g_InterfaceManager;
        const MenuScreen screen = MenuScreen::ForSize(g_App.m_nResolutionIndex);
        m_x = ui.m_ptMouse.x + 30;
        m_y = ui.m_ptMouse.y + 40;
        if (m_x + kTipWidth > screen.nWidth)
            m_x = ui.m_ptMouse.x - kTipWidth;
        if (m_y + nHeight > screen.nHeight)
            m_y -= nHeight;
        if (m_y < 0)
            m_y = kTipTopLimit;
        FillBox(m_x, m_y, kTipWidth, nHeight, kBoxColour);
    }
    // The third line starts 7 + 2 * 15 = 37 below the top. The box does not grow with its lines,
    // so the caller has to work out the height from their number beforehand.
    void Line(const std::string& text, uint32_t dwFlags, uint32_t dwColour) {
        plat::GfxFont* font = g_InterfaceManager.m_pFont.get();
        const int top = m_y + 7 + kTipLine * m_nLine++;
        if (font != nullptr)
            font->DrawText(text, {m_x + 9, top, m_x + 171, top + kTipLine}, dwFlags, dwColour);
    }
    int X() const { return m_x; }
    int Y() const { return m_y; }

private:
    int m_x = 0, m_y = 0, m_nLine = 0;
};

// The item bonus of the worn items to a skill's level: one per item that
// names the skill, and for the equipment the upgrade bonus of the items
// made to raise it.
int EquippedItemBonus(int nSkillCode) {
    const CInterfaceManager& ui = g_InterfaceManager;
    int n = 0;
    for (int g = 0; g < 2; ++g) {
        for (int i = 0; i < (g == 0 ? CEquipGroup::kSlotCount : 8); ++i) {
            const ItemRecord& item = ui.m_Equipment[g].slots[i].m_Item;
            if (item.nItemCode == 0)
                continue;
            if (CItemSlot::GetBoostSkill(item.nItemCode) == nSkillCode)
                ++n;
            // This test stands apart from the one above, so an item can count in both: at upgrade
            // level 8 that makes 3. Levels 5 to 7 add 1 and lower ones nothing. Group 1 gets no
            // upgrade bonus.
            if (g == 0 && CItemSlot::GetSkillWindowNumber(item.nItemCode) == nSkillCode) {
                if (item.nUpgradeLevel >= 8)
                    n += 2;
                else if (item.nUpgradeLevel >= 5)
                    n += 1;
            }
        }
    }
    return n;
}

// The level cap a learning tooltip shows.
int LearnCap(const SkillRecord& r) {
    const int c = r.nCode;
    const auto in = [c](std::initializer_list<std::pair<int, int>> ranges) {
        for (const auto& [lo, hi] : ranges)
            if (c >= lo && c <= hi)
                return true;
        return false;
    };
    // Mode 2 goes before the ranges, so such a skill shows 1 whatever its code.
    if (r.nLevelMode == 2)
        return 1;
    if (in({{9, 9}, {56, 56}, {113, 118}, {157, 160}}))
        return 5;
    if (in({{11, 18},
            {30, 37},
            {60, 66},
            {80, 86},
            {120, 132},
            {170, 179},
            {258, 261},
            {311, 314},
            {358, 361},
            {408, 411},
            {459, 462},
            {509, 512},
            {557, 557}}))
        return 15;
    return r.nMaxLevel;
}

// White when the own character may learn a skill of the class.
bool JobFitsClass(int nSkillCode, int nClass) {
    const CInterfaceManager& ui = g_InterfaceManager;
    if (ui.IsJobClassMatch(nClass))
        return true;
    // Jobs 7 and 8 can stand in for class 1, 9 and 10 for class 2, 11 for class 5 and 12 for class
    // 6, but only while the inventory holds the item that belongs to the skill.
    const int job = g_Pc.m_MyEntry.nJob;
    const bool bHeir = (nClass == 1 && (job == 7 || job == 8)) || (nClass == 2 && (job == 9 || job == 10)) ||
                       (nClass == 5 && job == 11) || (nClass == 6 && job == 12);
    if (!bHeir)
        return false;
    const int item = ui.SlotNumberToItemCode(nSkillCode);
    return item != -1 && item != 0 && ui.InventoryHasItem(item);
}

} // namespace

// Draws four rows of the learned list, beginning at m_nSkillWindowTop, and the value that the
// tooltips compare with the point cost. Text goes between the font's Begin and End; without a font
// the icons are still drawn.
void CSkillManager::RenderSkillWindow() {
    CInterfaceManager& ui = g_InterfaceManager;
    if (ui.m_bSkillWindowOpen == 0 || !ui.IsWindowShown(17))
        return;
    const MenuControl& c0 = ui.m_pInterfaceMenu[17].m_Controls[0];
    const int x = static_cast<int>(c0.m_fX), y = static_cast<int>(c0.m_fY);
    InitSlotPositions();
    plat::GfxFont* font = ui.m_pFont.get();
    if (font != nullptr)
        font->Begin();
    const int count = std::clamp(m_nLearnedCount, 0, kLearnedListSize);
    for (int r = 0; r < 4; ++r) {
        const int e = m_nSkillWindowTop + r;
        // Rows past the end of the list and negative entries stay blank.
        if (e < 0 || e >= count || m_LearnedList[e] < 0)
            continue;
        const int code = m_LearnedList[e];
        const SkillRecord* rec = GetRecord(code);
        DrawSkillIcon(code, m_RowPos[r].x, m_RowPos[r].y, 1.0f, kSkillWhite);
        if (font == nullptr || rec == nullptr)
            continue;
        const int d = 55 * r;
        font->DrawText(GetSkillName(code), {x + 90, y + 63 + d, x + 257, y + 75 + d}, kLeft, kSkillBlack);
        font->DrawText(ui.GetJobName(g_Pc.m_MyEntry.nJob), {x + 90, y + 86 + d, x + 174, y + 98 + d}, kLeft,
                       kSkillBlack);
        int level = GetSkillLevel(code);
        uint32_t colour = kSkillBlack;
        if (rec->nLevelMode != 2) {
            // The bonuses go into the shown level, so it can pass the maximum: level 10 with
            // bonuses of 2 reads 12/10. The colour tells where they come from, and the status
            // bonus wins when there are both.
            const int status = GetSkillStatusBonus(code), items = EquippedItemBonus(code);
            level += status + items;
            colour = status != 0 ? kStatusBonusColour : items != 0 ? kItemBonusColour : kSkillBlack;
        }
        font->DrawText(Format("%d/%d", level, rec->nMaxLevel), {x + 204, y + 86 + d, x + 236, y + 98 + d},
                       kCentred, colour);
    }
    if (font != nullptr) {
        font->DrawText(Format("%d", ui.m_nServerValueA), {x + 113, y + 33, x + 193, y + 45}, kCentred,
                       kSkillBlack);
        font->End();
    }
}

void CSkillManager::DrawActiveSkillIcons() {
    const int count = std::clamp(m_nDelayCount, 0, kDelayEntries);
    // A group of -1 in the first entry also means an empty list.
    if (count == 0 || m_SkillDelays[0].nGroup == -1)
        return;
    CInterfaceManager& ui = g_InterfaceManager;
    int hovered = -1;
    for (int i = 0; i < count; ++i) {
        const int code = GetIconSkill(m_SkillDelays[i].nGroup, m_SkillDelays[i].nCell);
        DrawSkillIcon(code, m_DelayIconPos[i].x, m_DelayIconPos[i].y, 0.6f, kSkillWhite);
        const float mx = static_cast<float>(ui.m_ptMouse.x), my = static_cast<float>(ui.m_ptMouse.y);
        // The squares are 25 wide and 24 apart, so two neighbours share a pixel column; there the
        // later icon wins.
        if (mx >= m_DelayIconPos[i].x && mx < m_DelayIconPos[i].x + 25.0f && my >= m_DelayIconPos[i].y &&
            my < m_DelayIconPos[i].y + 25.0f)
            hovered = i;
    }
    // The tip is drawn after the loop so that no later icon covers it.
    if (hovered < 0)
        return;
    const int code = GetIconSkill(m_SkillDelays[hovered].nGroup, m_SkillDelays[hovered].nCell);
    // End values below 2 have no time to show, and the name stands alone.
    const std::string text = m_dwDelayEnd[hovered] < 2 ? Format("%s", GetSkillName(code))
                                                       : Format("%s (%s)", GetSkillName(code),
                                                                FormatRemainingTime(m_dwDelayEnd[hovered]));
    const int mx = ui.m_ptMouse.x, my = ui.m_ptMouse.y;
    // The width counts 7 pixels for a byte, so a text of 9 bytes gets 63. The text area below is
    // 20 wider than the box.
    FillBox(mx, my + 26, 7 * static_cast<int>(text.size()), 30, kBoxColour);
    if (plat::GfxFont* font = ui.m_pFont.get()) {
        font->Begin();
        font->DrawText(text, {mx, my + 35, mx + 7 * static_cast<int>(text.size()) + 20, my + 50}, kLeft,
                       kDelayTipColour);
        font->End();
    }
}

void CSkillManager::DrawDraggedSkill() {
    if (m_nDragSkill == -1)
        return;
    const CInterfaceManager& ui = g_InterfaceManager;
    // Half of a 38 pixel box is 19, which puts the middle of the icon at the mouse.
    DrawSkillIcon(m_nDragSkill, static_cast<float>(ui.m_ptMouse.x - 19),
                  static_cast<float>(ui.m_ptMouse.y - 19), 1.0f, kSkillWhite);
}

void CSkillManager::ShowSkillTooltip(int nSkillCode) {
    const SkillRecord* r = GetRecord(nSkillCode);
    if (r == nullptr)
        return;
    CInterfaceManager& ui = g_InterfaceManager;
    // The loop at the end draws m_szWrapLines, so the wrapping has to be done first. At most 4
    // lines are shown.
    ui.WrapDbcsText(26, r->szDesc);
    const int d = std::min(WrapDbcsTextCopy(26, r->szDesc), 4);
    // Four fixed lines and d of text: with d = 2 the lines end at 7 + 6 * 15 = 97 in a box of 105.
    TipBox box(75 + kTipLine * d);
    plat::GfxFont* font = ui.m_pFont.get();
    if (font != nullptr)
        font->Begin();
    const int level = GetSkillLevel(nSkillCode), cost = GetSkillPointCost(nSkillCode);
    box.Line(Format("[%s]", r->szName), kCentred, kTitle);
    box.Line(Format("%s%s : %d %s", Short(245), Short(29), level, Short(29)), kCentred, kSkillWhite);
    box.Line(Format("%s : %d %s", Short(249), cost, Short(241)), kCentred,
             ui.m_nServerValueA < cost ? kSkillRed : kSkillWhite);
    // Skill 108 shows the word ALL where the others show the calculated cost.
    if (nSkillCode == 108)
        box.Line(Format("%s : %s", ui.GetInterfaceText(1, 65), "ALL"), kCentred, kSkillWhite);
    else
        box.Line(Format("%s : %d", ui.GetInterfaceText(1, 65),
                        CalcSkillValue(nSkillCode, GetSkillBonusLevel(nSkillCode))),
                 kCentred, kSkillWhite);
    for (int i = 0; i < d; ++i)
        box.Line(ui.m_szWrapLines[i], kLeft, kDescColour);
    if (font != nullptr)
        font->End();
}

void CSkillManager::ShowLearnTooltip(int nSkillCode) {
    const SkillRecord* r = GetRecord(nSkillCode);
    if (r == nullptr)
        return;
    CInterfaceManager& ui = g_InterfaceManager;
    const auto real = [](int p) { return p != SkillRecord::kNoPrereq && p != SkillRecord::kPrereqHeroSkill; };
    int prereqs = 0;
    // The count has to use the same test as the loop that draws the lines, or the box would not
    // fit them.
    for (int p : r->nPrereqSkill)
        prereqs += real(p) ? 1 : 0;
    // Seven fixed lines and one for a prerequisite: with two of them the box is 15 + 9 * 15 = 150
    // high.
    TipBox box(15 + kTipLine * (7 + prereqs));
    plat::GfxFont* font = ui.m_pFont.get();
    if (font != nullptr)
        font->Begin();
    const int cost = GetSkillPointCost(nSkillCode);
    const int own = g_Pc.m_MyEntry.byLevel;
    box.Line(Format("[%s]", r->szName), kCentred, kTitle);
    box.Line(Format("%s%s : %d %s", Short(245), Short(29), GetSkillLevel(nSkillCode), Short(29)), kCentred,
             kSkillWhite);
    box.Line(Format("%s%s : %d %s", Short(246), Short(29), LearnCap(*r), Short(29)), kCentred, kSkillWhite);
    box.Line(Format("[%s]", ui.GetInterfaceText(2, 52)), kCentred, kTitle);
    box.Line(Format("%s : %s", Short(247), ui.GetJobName(r->nJobClass)), kCentred,
             JobFitsClass(nSkillCode, r->nJobClass) ? kSkillWhite : kSkillRed);
    box.Line(Format("%s : %d %s %s", Short(29), r->nLearnLevel, Short(29), Short(248)), kCentred,
             own < r->nLearnLevel ? kSkillRed : kSkillWhite);
    box.Line(Format("%s : %d %s", Short(249), cost, Short(241)), kCentred,
             ui.m_nServerValueA < cost ? kSkillRed : kSkillWhite);
    for (int i = 0; i < 3; ++i) {
        const int p = r->nPrereqSkill[i];
        if (!real(p))
            continue;
        // Prerequisites are compared without the bonuses that RenderSkillWindow adds to a level.
        box.Line(Format("%s : %d %s", GetSkillName(p), r->nPrereqLevel[i], Short(29)), kCentred,
                 GetSkillLevel(p) < r->nPrereqLevel[i] ? kSkillRed : kSkillWhite);
    }
    if (font != nullptr)
        font->End();
}
