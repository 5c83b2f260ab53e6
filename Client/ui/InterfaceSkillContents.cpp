// The contents of the skill information windows (25, 26, 27) and of the own
// horse list (29).
#include "ui/InterfaceManager.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "platform/GfxFont.h"
#include "player/PcManager.h"
#include "ui/DbcsWrap.h"
#include "ui/windows/SkillManager.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t kSkillPageBlack = 0xFF000000u;
constexpr uint32_t kNearWhite = 0xFFFAFAFAu;
constexpr uint32_t kLeft = plat::kTextLeft | plat::kTextNoPrefix;
constexpr uint32_t kCentred = plat::kTextCenter | plat::kTextNoPrefix;

std::string Number(int n) {
    char text[16];
    std::snprintf(text, sizeof(text), "%d", n);
    return text;
}

plat::GfxRect ScreenRect(const MenuControl& c) {
    return {c.m_rcScreen[0], c.m_rcScreen[1], c.m_rcScreen[2], c.m_rcScreen[3]};
}

// Window control 0's position, whole pixels.
void Origin(const CInterfaceMenu& menu, int& x, int& y) {
    x = static_cast<int>(menu.m_Controls[0].m_fX);
    y = static_cast<int>(menu.m_Controls[0].m_fY);
}

} // namespace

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
    WrapDbcsText(24, sm.GetSkillDescription(code));
    for (int k = 0; k < 4; ++k)
        m_pFont->DrawText(m_szWrapLines[k], {x + 10, y + 120 + 14 * k, x + 185, y + 134 + 14 * k}, kCentred,
                          kSkillPageBlack);
    m_pFont->End();
}

void CInterfaceManager::DrawLearnPageContents() {
    if (m_nLearnPage < 0 || m_nLearnPage >= kLearnLists)
        return;
    const CSkillManager& sm = g_SkillManager;
    int x = 0, y = 0;
    Origin(m_pInterfaceMenu[26], x, y);
    const bool bConfirming = IsWindowShown(27);
    if (m_pFont)
        m_pFont->Begin();
    for (int row = 0; row < kLearnRowsShown; ++row) {
        const int code = GetLearnRowSkill(row);
        if (code == -1)
            break;
        const int d = 79 * row;
        const uint32_t tint = bConfirming || !sm.CanLearnSkill(code) ? 100u : 255u;
        g_SkillManager.DrawSkillIcon(code, static_cast<float>(x + 15), static_cast<float>(y + 34 + d), 1.0f,
                                     0xFF000000u + tint * 0x10101u);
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
        WrapDbcsText(35, sm.GetSkillDescription(code));
        m_pFont->DrawText(m_szWrapLines[0], {x + 71, y + 71 + d, x + 314, y + 85 + d}, kLeft,
                          kSkillPageBlack);
        m_pFont->DrawText(m_szWrapLines[1], {x + 71, y + 85 + d, x + 314, y + 99 + d}, kLeft,
                          kSkillPageBlack);
    }
    if (m_pFont)
        m_pFont->End();
}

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
    m_pFont->DrawText(Number(m_nServerValueA), ScreenRect(menu.m_Controls[4]), kCentred, kSkillPageBlack);
    m_pFont->End();
}

void CInterfaceManager::DrawHorseListContents() {
    int x = 0, y = 0;
    Origin(m_pInterfaceMenu[29], x, y);
    const PcTableEntry& me = g_Pc.m_MyEntry;
    if (m_pFont) {
        m_pFont->Begin();
        m_pFont->DrawText(std::string(me.szName, ::strnlen(me.szName, sizeof(me.szName))),
                          {x + 30, y + 17, x + 125, y + 31}, kCentred, kSkillPageBlack);
        m_pFont->End();
    }
    // The own horse's status box and, while its control is hovered, its details.
    for (int i = 0; i < CHorseList::kEntryCount; ++i) {
        const HorseInfo& horse = g_HorseList.m_Horse[i];
        if (horse.ownerId == 0 || horse.ownerId != static_cast<uint32_t>(me.nUnique))
            continue;
        const int state = GetHorseState(i);
        if (state == 4 || state == 5 || state == 255)
            continue;
        DrawHorseIcon();
        if (m_nHoverControl == 1)
            DrawHorseDetails(1);
    }
}
