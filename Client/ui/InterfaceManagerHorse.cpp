// The own horse in the interface: the level buttons of window 28, the horse
// icon and the horse detail popup.
#include "ui/InterfaceManager.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "platform/GfxFont.h"
#include "platform/GfxSprite.h"
#include "platform/TextFont.h"
#include "player/PcManager.h"

#include <cstdio>
#include <string>

// Each value shown comes straight from g_HorseList when it is needed, so nothing about the horse
// is kept between calls. The buttons and the icon only read a level or a ride state, while the
// popup does the most: it finds the player's horse by owner, splits its look byte into a kind and
// a variant, and maps the kind to a group. That group decides which text entries the third and
// fourth lines use. The three free functions hold those mappings as plain tables without any
// state.
void CInterfaceManager::UpdateHorseButtons() {
    const HorseInfo* horse = g_HorseList.Current();
    const int level = horse != nullptr ? horse->level : 0;
    if (level > 100)
        return;
    // One more button for every 20 levels above 20.
    const int shown = level <= 20 ? 0 : (level - 1) / 20;
    // Level 45 gives (45 - 1) / 20 = 2, so controls 2 and 3 show and 4 to 6 are hidden. The - 1
    // keeps a multiple of 20 in the lower step: level 40 shows one button and level 41 two.
    for (int i = 0; i < 5; ++i)
        m_pInterfaceMenu[28].m_Controls[2 + i].m_bHidden = i < shown ? 0 : 1;
}

void CInterfaceManager::DrawHorseIcon() {
    if (!m_pSprite)
        return;
    const int model = g_Pc.m_MyEntry.nIndex;
    const int code = model == 2 ? 0x10009F27 : (model == 3 || model == 4 ? 0x10009F49 : 0x10009F23);
    plat::GfxTexture* icon = CItemSlot::GetIcon(code);
    if (icon == nullptr)
        return;
    const int ride = g_HorseList.GetRideState();
    // Ride states 0 and 1 leave the icon at full brightness; another state tints it grey.
    const uint32_t colour = ride == 0 || ride == 1 ? 0xFFFFFFFFu : 0xFF828282u;
    const MenuControl& c = m_pInterfaceMenu[29].m_Controls[1];
    const plat::GfxRect source{0, 0, 31, 31};
    const plat::GfxVec2 pos{c.m_fX - 1.0f, c.m_fY - 2.0f};
    m_pSprite->Draw(icon, &source, nullptr, nullptr, 0.0f, &pos, colour);
}

// Kinds 0 to 2, 12 and those outside the listed ranges fall into group 0. DrawHorseDetails relies
// on groups 4 and 5 belonging to kinds 13 and 14 alone.
int HorseKindGroup(int nKind) {
    if (nKind >= 3 && nKind <= 5)
        return 1;
    if (nKind >= 6 && nKind <= 8)
        return 2;
    if (nKind >= 9 && nKind <= 11)
        return 3;
    return nKind == 13 ? 4 : (nKind == 14 ? 5 : 0);
}

// Returns text entry numbers, not text, with -1 for an unused place. A variant above 0 adds a
// third entry in groups 0 to 3. Kind 4 with variant 2 is group 1 and gives entries 28, 223 and
// 252.
HorseDetailLine HorseDetailLine4(int nGroup, int nKind, int nVariant) {
    switch (nGroup) {
    case 0:
        return nVariant > 0 ? HorseDetailLine{"%s : %s / %s", {28, 24 + nKind, 250 + nVariant}}
                            : HorseDetailLine{"%s : %s", {28, 24 + nKind, -1}};
    case 1:
        return nVariant > 0 ? HorseDetailLine{"%s : %s / %s", {28, 219 + nKind, 250 + nVariant}}
                            : HorseDetailLine{"%s : %s", {28, 219 + nKind, -1}};
    case 2:
    case 3:
        return nVariant > 0 ? HorseDetailLine{"%s : %s / %s", {28, 220 + nKind, 253 + nVariant}}
                            : HorseDetailLine{"%s : %s", {28, 220 + nKind, -1}};
    case 4:
        return HorseDetailLine{"%s : %s ", {263, 251, -1}};
    case 5:
        return nVariant > 0 ? HorseDetailLine{"%s : %s ", {263, 271 + nVariant, -1}}
                            : HorseDetailLine{"%s : %s ", {263, 236, -1}};
    default:
        return HorseDetailLine{"", {-1, -1, -1}};
    }
}

// Only the sixteen listed values have an entry. The -1 for the others becomes an empty text in
// DrawHorseDetails.
int HorseStateEntry(int nStateRaw) {
    switch (nStateRaw) {
    case 40:
    case 42:
    case 44:
    case 46:
        return 257;
    case 60:
    case 62:
    case 64:
    case 66:
        return 258;
    case 80:
    case 82:
    case 84:
    case 86:
        return 259;
    case 100:
    case 102:
    case 104:
    case 106:
        return 260;
    default:
        return -1;
    }
}

void CInterfaceManager::DrawHorseDetails(int n) {
    // n only has to lie between 1 and the horse count; the horse shown is the one found by owner
    // below.
    if (n < 1 || n > g_HorseList.m_byCount || !m_pSprite || !m_pFont)
        return;
    const int index = g_HorseList.FindByOwner(g_Pc.m_MyEntry.nUnique);
    if (index < 0 || index >= CHorseList::kEntryCount)
        return;
    const HorseInfo& horse = g_HorseList.m_Horse[index];
    // The low five bits hold the kind and the bits above them the variant: a look of 68 gives kind
    // 4 and variant 2.
    const int kind = horse.look & 0x1F, variant = horse.look >> 5;
    const int group = HorseKindGroup(kind);

    constexpr int kWidth = 180, kHeight = 118;
    const MenuScreen screen = MenuScreen::ForSize(g_App.m_nResolutionIndex);
    // The popup opens 40 pixels below the cursor and moves by its own size when it would cross the
    // right or bottom edge. At mouse y 700 on a screen 768 high, 740 + 118 is too far, so y
    // becomes 622.
    int x = m_ptMouse.x, y = m_ptMouse.y + 40;
    if (x + kWidth > screen.nWidth)
        x -= kWidth;
    if (y + kHeight > screen.nHeight)
        y -= kHeight;
    if (m_pBackTexture) {
        const plat::GfxRect source{0, 0, 1, 1};
        const plat::GfxVec2 scale{static_cast<float>(kWidth), static_cast<float>(kHeight)};
        const plat::GfxVec2 pos{static_cast<float>(x), static_cast<float>(y)};
        m_pSprite->Draw(m_pBackTexture.get(), &source, &scale, nullptr, 0.0f, &pos, 0xFF000032u);
    }
    const auto text = [this](int entry) { return entry >= 0 ? GetInterfaceText(0, entry) : ""; };
    char lines[7][160] = {};
    std::snprintf(lines[0], sizeof(lines[0]), "%s", text(20));
    // The precision stops the read after 12 bytes, so the name needs no terminator within them.
    std::snprintf(lines[1], sizeof(lines[1]), "%s : %.12s", text(21), horse.name);
    if (group <= 3) {
        const int state = GetHorseState(index);
        std::snprintf(lines[2], sizeof(lines[2]), "%s : %s", text(27),
                      text(state == 1 || state == 3 || state == 5 ? 1 : 0));
    } else {
        // A state byte that none of the rows lists shows the label alone.
        std::snprintf(lines[2], sizeof(lines[2]), "%s : %s", text(261),
                      text(HorseStateEntry(GetHorseStateRaw(index))));
    }
    const HorseDetailLine line4 = HorseDetailLine4(group, kind, variant);
    // The format is only compared here to tell the forms apart and is never passed to snprintf,
    // whose formats stay literals.
    const std::string format4 = line4.pszFormat;
    if (line4.nEntries[2] >= 0)
        std::snprintf(lines[3], sizeof(lines[3]), "%s : %s / %s", text(line4.nEntries[0]),
                      text(line4.nEntries[1]), text(line4.nEntries[2]));
    else if (format4 == "%s : %s ")
        std::snprintf(lines[3], sizeof(lines[3]), "%s : %s ", text(line4.nEntries[0]),
                      text(line4.nEntries[1]));
    else
        std::snprintf(lines[3], sizeof(lines[3]), "%s : %s", text(line4.nEntries[0]),
                      text(line4.nEntries[1]));
    int bonus[4] = {};
    EnchantBonus(horse.state, horse.level, bonus);
    std::snprintf(lines[4], sizeof(lines[4]), "%s : %d", text(29), horse.level);
    std::snprintf(lines[5], sizeof(lines[5]), "%s : %d", text(30), bonus[0] + GetHorseEquipBonus(index));
    std::snprintf(lines[6], sizeof(lines[6]), "%s : %d", text(31), bonus[1]);
    for (int i = 0; i < 7; ++i) {
        // Rows are 14 pixels apart, so the seventh ends at y + 102, inside the height of 118.
        const plat::GfxRect rect{x, y + 4 + 14 * i, x + kWidth, y + 18 + 14 * i};
        m_pFont->DrawText(lines[i], rect, plat::kTextCenter | plat::kTextNoPrefix, 0xFFFFFFFFu);
    }
}
