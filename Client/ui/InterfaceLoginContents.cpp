// What the render draws into the login windows: the server groups with the
// login notice (window 1), the servers of the chosen group (47), the three
// character slots (2) and the password box (18). Every text from the server
// or the tables is drawn as it stands, never used as a format.
#include "app/ClientApp.h"
#include "net/ClientSession.h"
#include "platform/GfxFont.h"
#include "platform/GfxSprite.h"
#include "player/CharacterRecord.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/GuildManager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr uint32_t kRowChosen = 0xFFFA1E1Eu;
constexpr uint32_t kRowPlain = 0xFF1E1E1Eu;
constexpr uint32_t kPink = 0xFFFF9B9Bu;
constexpr uint32_t kLightYellow = 0xFFFFFF32u;
constexpr uint32_t kSlotChosen = 0xFFFFFF64u;
constexpr uint32_t kLightBlue = 0xFF6464FFu;
constexpr uint32_t kTextFlags = plat::kTextCenter | plat::kTextNoPrefix;

// A fixed-size name field up to its terminator or its size.
std::string_view FieldText(const char* pszField, size_t nSize) {
    // The view points into the field and copies nothing, so it is valid only as long as the record
    // is. A name that fills the whole field needs no terminator.
    return {pszField, strnlen(pszField, nSize)};
}

int PixelOf(float f) {
    // The conversion cuts towards zero and does not round: 12.9 becomes 12.
    return static_cast<int>(f);
}

void DrawRow(plat::GfxFont& font, std::string_view text, int left, int top, int right, int bottom,
             uint32_t colour) {
    font.DrawText(text, {left, top, right, bottom}, kTextFlags, colour);
}

} // namespace

void CInterfaceManager::DrawServerGroupContents() {
    const CInterfaceMenu& w = m_pInterfaceMenu[1];
    const std::string title = std::string("[") + GetInterfaceText(0, 250) + "]";
    const std::string_view lines[2] = {GetInterfaceText(2, 56), GetInterfaceText(2, 57)};
    const size_t nLongest = std::max({title.size(), lines[0].size(), lines[1].size()});
    // The width is an estimate of seven pixels per byte of the longest text, brackets of the title
    // included, not a measurement by the font. Thirty bytes give 210 pixels, which on a 1024-pixel
    // screen puts the left edge at 407.
    const int nWidth = 7 * static_cast<int>(nLongest);
    const MenuScreen screen = MenuScreen::ForSize(g_App.m_nResolutionIndex);
    const float fX = static_cast<float>(screen.nWidth - nWidth) * 0.5f;
    const float fY = w.m_Controls[0].m_fY + 454.0f;
    if (m_pSprite && m_pExplanTexture) {
        // A single texel is stretched to the width of the text and 67 pixels of height, enough for
        // the three rows, the last of which ends at y + 60.
        const plat::GfxRect source{0, 0, 1, 1};
        const plat::GfxVec2 scale{static_cast<float>(nWidth), 67.0f};
        const plat::GfxVec2 at{fX, fY};
        m_pSprite->Draw(m_pExplanTexture.get(), &source, &scale, nullptr, 0.0f, &at, 0xB4000000u);
    }
    // Without a font only the text is left out; the panel has already been drawn.
    if (!m_pFont)
        return;
    plat::GfxFont& font = *m_pFont;
    const int x = PixelOf(fX), y = PixelOf(fY);
    font.Begin();
    DrawRow(font, title, x, y + 10, x + nWidth, y + 25, kPink);
    DrawRow(font, lines[0], x, y + 30, x + nWidth, y + 45, kLightYellow);
    DrawRow(font, lines[1], x, y + 45, x + nWidth, y + 60, kLightYellow);
    // The group rows, one per control 3.. of the window, ended by the list's
    // end mark; a count above the list's 20 records is taken as 20.
    const int x3 = PixelOf(w.m_Controls[3].m_fX), y3 = PixelOf(w.m_Controls[3].m_fY);
    const int nCount = std::min<int>(m_ServerList.byGroupCount, ServerList::kMaxGroupRecords);
    for (int i = 0; i < nCount; ++i) {
        const ServerGroupRecord& group = m_ServerList.groups[i];
        if (group.nValue == ServerGroupRecord::kEmptyGroup)
            break;
        // Row i shows the pressed mark of control 3 + i, which OnServerSelectClick sets. Rows are
        // 30 pixels apart, so row 2 runs from y3 + 66 to y3 + 81.
        const uint32_t colour = w.m_Controls[3 + i].m_nPressed != 0 ? kRowChosen : kRowPlain;
        DrawRow(font, FieldText(group.szName, sizeof(group.szName)), x3, y3 + 6 + 30 * i, x3 + 206,
                y3 + 21 + 30 * i, colour);
    }
    font.End();
}

void CInterfaceManager::DrawServerListContents() {
    // The group indexes slotMap below, so nothing is drawn until a valid group is chosen.
    if (!m_pFont || m_nServerGroup < 0 || m_nServerGroup >= ServerList::kMaxGroups)
        return;
    const CInterfaceMenu& w = m_pInterfaceMenu[47];
    const int x = PixelOf(w.m_Controls[1].m_fX), y = PixelOf(w.m_Controls[1].m_fY);
    const uint8_t* pLines = m_ServerList.slotMap[m_nServerGroup];
    // The count is limited on both sides: a negative one lists nothing, and one that is too large
    // cannot lead past the server array.
    const int nServers = std::clamp<int>(m_ServerList.nServerCount, 0, ServerList::kMaxServers);
    plat::GfxFont& font = *m_pFont;
    font.Begin();
    for (int i = 0; i < ServerList::kSlotsPerGroup; ++i) {
        // The group's list ends at its mark or at a server the list does not hold.
        const int nServer = pLines[i];
        if (nServer == ServerList::kNoServer || nServer >= nServers)
            break;
        const ServerRecord& server = m_ServerList.servers[nServer];
        // Name and state share one row in two columns, 156 and 43 pixels wide with a gap of 6
        // between them. Only the name changes colour with the choice.
        const int top = y + 6 + 30 * i, bottom = y + 21 + 30 * i;
        const uint32_t colour = w.m_Controls[1 + i].m_nPressed != 0 ? kRowChosen : kRowPlain;
        DrawRow(font, FieldText(server.szName, sizeof(server.szName)), x, top, x + 156, bottom, colour);
        // A state beyond the short texts gives the empty text.
        DrawRow(font, GetInterfaceText(0, 32 + server.byState), x + 162, top, x + 205, bottom, kRowPlain);
    }
    font.End();
}

void CInterfaceManager::DrawCharacterSlotContents() {
    if (!m_pFont)
        return;
    // From resolution index 2 on, the offsets inside the window grow by 1.28, and the text block
    // moves down a further 30 pixels.
    const bool bLarge = g_App.m_nResolutionIndex >= 2;
    const float s = bLarge ? 1.28f : 1.0f;
    const float d = bLarge ? 30.0f : 0.0f;
    const CInterfaceMenu& w = m_pInterfaceMenu[2];
    plat::GfxFont& font = *m_pFont;
    font.Begin();
    for (int k = 0; k < CPcManager::kSelectSlots; ++k) {
        if (g_Pc.m_SelectSlotUsed[k] != 1)
            continue;
        const MenuControl& c = w.m_Controls[k];
        // The control's position is cut to a whole pixel before the scaled offset is added, and
        // the sum is cut again. In the large layout a control at x 100.6 gives 100 + 8.96, so 108;
        // one at y 50 gives 50 + 404.48 + 30, so 484.
        const int x0 = PixelOf(static_cast<float>(PixelOf(c.m_fX)) + 7.0f * s);
        const int y0 = PixelOf(static_cast<float>(PixelOf(c.m_fY)) + 316.0f * s + d);
        const uint8_t* pRecord = g_Session.m_CharInfo[k];
        char szName[CharacterRecord::kNameSize];
        uint16_t wLevel = 0;
        int32_t nGuild = -1;
        // The record is plain bytes, so the fields are copied out by offset; reading wLevel or
        // nGuild through a cast pointer would depend on their alignment.
        std::memcpy(szName, pRecord + offsetof(CharacterRecord, szName), sizeof(szName));
        std::memcpy(&wLevel, pRecord + offsetof(CharacterRecord, wLevel), sizeof(wLevel));
        std::memcpy(&nGuild, pRecord + offsetof(CharacterRecord, nGuild), sizeof(nGuild));
        const int nJob = pRecord[offsetof(CharacterRecord, byJob)];
        // The highlight follows m_nSelectedSlot, which a click on a slot sets in
        // OnCharacterSelectClick.
        const uint32_t nameColour = k == m_nSelectedSlot ? kSlotChosen : 0xFFFFFFFFu;
        DrawRow(font, FieldText(szName, sizeof(szName)), x0 + 8, y0 + 14, x0 + 129, y0 + 28, nameColour);
        DrawRow(font, std::to_string(wLevel), x0 + 60, y0 + 41, x0 + 132, y0 + 56, kLightBlue);
        DrawRow(font, GetJobName(nJob), x0 + 60, y0 + 64, x0 + 132, y0 + 79, 0xFF000000u);
        // The record holds only a guild number, so the name takes two steps: find the guild, then
        // ask for the name of what was found.
        DrawRow(font, g_GuildManager.GuildName(g_GuildManager.FindGuild(nGuild)), x0 + 60, y0 + 87, x0 + 132,
                y0 + 102, 0xFF000000u);
    }
    font.End();
}

void CInterfaceManager::DrawPasswordBoxContents() {
    // Control 3 is also the one whose click gives this box the focus in OnDeleteCheckClick, so the
    // text sits where the player clicks.
    const MenuControl& field = m_pInterfaceMenu[18].m_Controls[3];
    m_EditBox[1].Draw(PixelOf(field.m_fX) + 5, PixelOf(field.m_fY) + 2, 0xFFFFFFFFu, CEditBox::kModePassword);
}
