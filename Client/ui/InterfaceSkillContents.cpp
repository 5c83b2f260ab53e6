// The contents of the skill information windows (25, 26, 27), of the
// current horse's details (28) and of the own horse list (29).
#include "ui/InterfaceManager.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "platform/GfxFont.h"
#include "platform/GfxSprite.h"
#include "player/PcManager.h"
#include "ui/DbcsWrap.h"
#include "ui/windows/SkillManager.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Draws the changing contents of the skill and horse windows on top of their frames. Each method
// takes its subject from the manager's state (a chosen skill, a list page, the current horse),
// places icons first or apart from the text, and writes text between the font's Begin and End.
// Positions come either from control 0 plus fixed offsets or from a control's own screen
// rectangle. Without a font the icons are still drawn.
constexpr uint32_t kSkillPageBlack = 0xFF000000u;
constexpr uint32_t kNearWhite = 0xFFFAFAFAu;
constexpr uint32_t kLeft = plat::kTextLeft | plat::kTextNoPrefix;
constexpr uint32_t kCentred = plat::kTextCenter | plat::kTextNoPrefix;

// Sixteen bytes hold the longest 32-bit value, "-2147483648", with its terminator.
std::string Number(int n) {
    char text[16];
    std::snprintf(text, sizeof(text), "%d", n);
    return text;
}

// Used where a text must follow the control's own rectangle rather than an offset from the window.
plat::GfxRect ScreenRect(const MenuControl& c) {
    return {c.m_rcScreen[0], c.m_rcScreen[1], c.m_rcScreen[2], c.m_rcScreen[3]};
}

// Window control 0's position, whole pixels.
void Origin(const CInterfaceMenu& menu, int& x, int& y) {
    // The fractions are cut once here, so the icons and texts placed from this origin share the
    // same whole pixel.
    x = static_cast<int>(menu.m_Controls[0].m_fX);
    y = static_cast<int>(menu.m_Controls[0].m_fY);
}

constexpr uint32_t kHorseBonusRed = 0xFFB40000u;
constexpr uint32_t kFitsGreen = 0xFF00FF00u;
constexpr uint32_t kTooLowRed = 0xFFFF0000u;
constexpr int kHorseTopLevel = 40;

// The short text of a horse's raw state byte, -1 for "?".
int HorseStateTextEntry(int nKind, int nStateRaw) {
    // Kinds 13 and 14 do have a state text; 12 and everything from 15 up do not.
    if (nKind == 12 || nKind > 14)
        return -1;
    // The listed even states share text 0 and the odd ones text 1, so 22 gives 0 and 23 gives 1.
    // Other values are left to HorseStateEntry.
    switch (nStateRaw) {
    case 0:
    case 2:
    case 4:
    case 20:
    case 22:
    case 24:
        return 0;
    case 1:
    case 3:
    case 5:
    case 21:
    case 23:
    case 25:
        return 1;
    default:
        return HorseStateEntry(nStateRaw);
    }
}

} // namespace

// Shows the horse at g_HorseList.m_nCurrent and draws nothing when that index is outside the list.
// Controls 10 and 11 hold the gear, 14 to 21 the texts.
void CInterfaceManager::DrawHorseDetailContents() {
    const int index = g_HorseList.m_nCurrent;
    if (index < 0 || index >= CHorseList::kEntryCount)
        return;
    // Not const, because drawing the gear writes screen positions into the horse's own item slots.
    HorseInfo& horse = g_HorseList.m_Horse[index];
    const CInterfaceMenu& menu = m_pInterfaceMenu[28];
    const MenuControl* c = menu.m_Controls;
    const int controls = static_cast<int>(menu.m_nControlCount);
    // The kind is the low five bits of look, 0..31; the upper bits are masked off.
    const int kind = horse.look & 0x1F;
    // The cap applies to the shown level and the experience line only. A stored level of 43 shows
    // as 40, while the bonus and requirement calls below get 43.
    const int level = horse.level > kHorseTopLevel ? kHorseTopLevel : horse.level;

    // The equipped items: the alternative slot when it holds an item, else
    // the ordinary one.
    for (int k = 0; k < 2 && 10 + k < controls; ++k) {
        // For k = 0 this picks slot 2 or 0, for k = 1 slot 3 or 1.
        CItemSlot& slot = horse.gear[horse.gear[2 + k].m_Item.nItemCode != 0 ? 2 + k : k];
        slot.m_nX = static_cast<int>(c[10 + k].m_fX);
        slot.m_nY = static_cast<int>(c[10 + k].m_fY);
        slot.DrawIcon(1.0f, 1);
    }

    // The held horse item's box over the control it would go to: kinds 12
    // and 14 the first, 13 and 15 the second.
    const int held = m_HeldItem.m_Item.nItemCode;
    // More than 11 controls are required because the box may go to control 11.
    if (m_bItemHeld != 0 && held != 0 && IsItemKind12To15(held) && controls > 11 && m_pSprite && m_pBackTex) {
        const int type = Player_Manager::GetItemType(static_cast<uint32_t>(held));
        const MenuControl& place = c[type == 12 || type == 14 ? 10 : 11];
        // One texel stretched by 61 gives a plain box of 61 by 61 pixels, coloured by the tint
        // alone.
        const plat::GfxRect source{0, 0, 1, 1};
        const plat::GfxVec2 scale{61.0f, 61.0f};
        const plat::GfxVec2 pos{place.m_fX, place.m_fY};
        // A horse exactly at the required level counts as fitting and gets green.
        m_pSprite->Draw(m_pBackTex.get(), &source, &scale, nullptr, 0.0f, &pos,
                        horse.level < CItemSlot::GetRequiredLevel(held) ? kTooLowRed : kFitsGreen);
    }

    if (!m_pFont)
        return;
    // A control that the window's file lacks shows nothing.
    const auto text = [&](int nControl, const std::string& value, uint32_t flags, uint32_t colour) {
        if (nControl < controls)
            m_pFont->DrawText(value, ScreenRect(c[nControl]), flags, colour);
    };
    m_pFont->Begin();
    // The name field may be full without a terminator, so its length is bounded by the array size.
    text(14, std::string(horse.name, ::strnlen(horse.name, sizeof(horse.name))), kCentred, kSkillPageBlack);
    const int stateText = HorseStateTextEntry(kind, GetHorseStateRaw(index));
    text(15, stateText >= 0 ? GetInterfaceText(0, stateText) : "?", kCentred, kSkillPageBlack);
    text(16, Number(level), kCentred, kSkillPageBlack);
    // Only the first two enchant values are shown; the gear bonus is added to the first.
    int enchant[4] = {};
    EnchantBonus(horse.state, horse.level, enchant);
    text(17, Number(enchant[0] + GetHorseEquipBonus(index)), kCentred, kSkillPageBlack);
    text(18, Number(enchant[1]), kCentred, kSkillPageBlack);
    // The experience toward the next level; nothing more to gain at the top.
    const std::string progress =
        level < kHorseTopLevel ? Number(horse.value28) + "/" + Number(static_cast<int>(HorseExpNext(level)))
                               : "-";
    text(19, progress, kCentred, kSkillPageBlack);

    int bonus[2] = {};
    HorseLevelBonus(static_cast<uint8_t>(kind), horse.state, horse.level, bonus);
    // Kinds 3 and 9 show only the plus value, 5 and 10 only the minus percentage, and 4, 11 and 14
    // both. Other kinds leave controls 20 and 21 without text.
    const bool bPlus = kind == 3 || kind == 9 || kind == 4 || kind == 11 || kind == 14;
    const bool bMinus = kind == 4 || kind == 11 || kind == 5 || kind == 10 || kind == 14;
    const uint32_t both = kCentred | plat::kTextVCenter | plat::kTextSingleLine;
    char line[32];
    if (bPlus) {
        std::snprintf(line, sizeof(line), "+ %d", bonus[0]);
        text(21, line, both, kHorseBonusRed);
    }
    if (bMinus) {
        std::snprintf(line, sizeof(line), "- %d%%", bonus[1]);
        text(20, line, both, kHorseBonusRed);
    }
    m_pFont->End();
}

// Fills window 25 for m_nChosenSkill. A code that the skill manager does not find leaves the
// window's contents blank, so the getters below run only for known skills.
void CInterfaceManager::DrawSkillDetailContents() {
    const int code = m_nChosenSkill;
    const CSkillManager& sm = g_SkillManager;
    if (sm.FindSkill(code) < 0)
        return;
    int x = 0, y = 0;
    Origin(m_pInterfaceMenu[25], x, y);
    g_SkillManager.DrawSkillIcon(code, static_cast<float>(x + 17), static_cast<float>(y + 27), 1.0f,
                                 0xFFFFFFFFu);
    if (!m_pFont)
        return;
    m_pFont->Begin();
    m_pFont->DrawText(sm.GetSkillName(code), {x + 60, y + 27, x + 180, y + 40}, kLeft, kSkillPageBlack);
    m_pFont->DrawText(Number(sm.GetSkillLevel(code)), {x + 115, y + 45, x + 185, y + 58}, kCentred,
                      kSkillPageBlack);
    m_pFont->DrawText(sm.GetSkillKindName(code), {x + 115, y + 63, x + 185, y + 76}, kCentred,
                      kSkillPageBlack);
    m_pFont->DrawText(Number(sm.CalcSkillValue(code, 0)), {x + 115, y + 81, x + 185, y + 94}, kCentred,
                      kSkillPageBlack);
    m_pFont->DrawText(Number(sm.GetSkillPointCost(code)), {x + 115, y + 99, x + 185, y + 112}, kCentred,
                      kSkillPageBlack);
    // The wrapped text lands in m_szWrapLines, which the learning windows also use, so it must be
    // drawn before the next wrap. Four lines are drawn 14 pixels apart, the last at y + 162;
    // further text is not shown.
    WrapDbcsText(24, sm.GetSkillDescription(code));
    for (int k = 0; k < 4; ++k)
        m_pFont->DrawText(m_szWrapLines[k], {x + 10, y + 120 + 14 * k, x + 185, y + 134 + 14 * k}, kCentred,
                          kSkillPageBlack);
    m_pFont->End();
}

// Draws the visible rows of the list m_nLearnPage, starting at the scrolled row that
// GetLearnRowSkill adds in.
void CInterfaceManager::DrawLearnPageContents() {
    if (m_nLearnPage < 0 || m_nLearnPage >= kLearnLists)
        return;
    const CSkillManager& sm = g_SkillManager;
    int x = 0, y = 0;
    Origin(m_pInterfaceMenu[26], x, y);
    const bool bConfirming = IsWindowShown(27);
    if (m_pFont)
        m_pFont->Begin();
    // Codes are packed at the front of a list, so the first -1 means that all later rows are empty
    // too.
    for (int row = 0; row < kLearnRowsShown; ++row) {
        const int code = GetLearnRowSkill(row);
        if (code == -1)
            break;
        // Rows are 79 pixels apart: row 2 shifts everything by 158.
        const int d = 79 * row;
        // The factor 0x10101 copies the brightness into red, green and blue: 100 gives 0xFF646464,
        // a dimmed icon, and 255 gives plain white. All icons are dimmed while the confirmation
        // window 27 is open, otherwise those that cannot be learned now.
        const uint32_t tint = bConfirming || !sm.CanLearnSkill(code) ? 100u : 255u;
        g_SkillManager.DrawSkillIcon(code, static_cast<float>(x + 15), static_cast<float>(y + 34 + d), 1.0f,
                                     0xFF000000u + tint * 0x10101u);
        // Moves on instead of returning, so the remaining rows still get their icons.
        if (!m_pFont)
            continue;
        m_pFont->DrawText(sm.GetSkillName(code), {x + 95, y + 33 + d, x + 198, y + 46 + d}, kCentred,
                          kSkillPageBlack);
        m_pFont->DrawText(Number(sm.GetSkillLevel(code)), {x + 233, y + 33 + d, x + 314, y + 46 + d},
                          kCentred, kSkillPageBlack);
        m_pFont->DrawText(Number(sm.GetSkillRequiredLevel(code)), {x + 150, y + 51 + d, x + 198, y + 64 + d},
                          kCentred, kSkillPageBlack);
        m_pFont->DrawText(sm.GetSkillKindName(code), {x + 233, y + 51 + d, x + 314, y + 64 + d}, kCentred,
                          kSkillPageBlack);
        // A row has room for two lines of the description; the rest is not shown.
        WrapDbcsText(35, sm.GetSkillDescription(code));
        m_pFont->DrawText(m_szWrapLines[0], {x + 71, y + 71 + d, x + 314, y + 85 + d}, kLeft,
                          kSkillPageBlack);
        m_pFont->DrawText(m_szWrapLines[1], {x + 71, y + 85 + d, x + 314, y + 99 + d}, kLeft,
                          kSkillPageBlack);
    }
    if (m_pFont)
        m_pFont->End();
}

// Fills window 27 for m_nLearnChoice, a separate choice from the one window 25 shows. The numbers
// go into the rectangles of controls 4 to 6, so moving those controls moves the values.
void CInterfaceManager::DrawLearnConfirmContents() {
    const int code = m_nLearnChoice;
    const CSkillManager& sm = g_SkillManager;
    if (sm.FindSkill(code) < 0)
        return;
    const CInterfaceMenu& menu = m_pInterfaceMenu[27];
    int x = 0, y = 0;
    Origin(menu, x, y);
    g_SkillManager.DrawSkillIcon(code, static_cast<float>(x + 11), static_cast<float>(y + 28), 1.0f,
                                 0xFFFFFFFFu);
    if (!m_pFont)
        return;
    m_pFont->Begin();
    m_pFont->DrawText(sm.GetSkillName(code), {x + 25, y + 8, x + 165, y + 20}, kLeft, kNearWhite);
    m_pFont->DrawText(Number(sm.GetSkillBaseValue(code)), ScreenRect(menu.m_Controls[6]), kCentred,
                      kSkillPageBlack);
    m_pFont->DrawText(Number(sm.GetSkillPointCost(code)), ScreenRect(menu.m_Controls[5]), kCentred,
                      kSkillPageBlack);
    WrapDbcsText(24, sm.GetSkillDescription(code));
    for (int k = 0; k < 4; ++k)
        m_pFont->DrawText(m_szWrapLines[k], {x + 10, y + 76 + 14 * k, x + 180, y + 90 + 14 * k}, kLeft,
                          kSkillPageBlack);
    // Comes from the manager's state, not from the skill, so it is the same whichever skill is
    // chosen.
    m_pFont->DrawText(Number(m_nServerValueA), ScreenRect(menu.m_Controls[4]), kCentred, kSkillPageBlack);
    m_pFont->End();
}

// Writes the player's name even when no horse is owned.
void CInterfaceManager::DrawHorseListContents() {
    int x = 0, y = 0;
    Origin(m_pInterfaceMenu[29], x, y);
    const PcTableEntry& me = g_Pc.m_MyEntry;
    if (m_pFont) {
        m_pFont->Begin();
        m_pFont->DrawText(std::string(me.szName, ::strnlen(me.szName, sizeof(me.szName))),
                          {x + 30, y + 17, x + 125, y + 31}, kCentred, kSkillPageBlack);
        // The text block ends before the loop, so the two horse drawing calls below start outside
        // it.
        m_pFont->End();
    }
    // The own horse's status box and, while its control is hovered, its details.
    for (int i = 0; i < CHorseList::kEntryCount; ++i) {
        const HorseInfo& horse = g_HorseList.m_Horse[i];
        // Owner 0 marks an entry to skip, and it is tested first so that it cannot match an own
        // number that is still 0.
        if (horse.ownerId == 0 || horse.ownerId != static_cast<uint32_t>(me.nUnique))
            continue;
        // Horses in state 4, 5 or 255 get neither box nor details.
        const int state = GetHorseState(i);
        if (state == 4 || state == 5 || state == 255)
            continue;
        DrawHorseIcon();
        if (m_nHoverControl == 1)
            DrawHorseDetails(1);
    }
}
