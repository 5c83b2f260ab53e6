// The conversation window's pictures and font, its drawing, the wrapping of
// its texts and the text macros.
#include "EngineLibs/OBJ/HorseList.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/DebugConsole.h"
#include "platform/GfxDevice.h"
#include "platform/GfxFont.h"
#include "platform/GfxSprite.h"
#include "platform/GfxTexture.h"
#include "platform/TextEncoding.h"
#include "platform/TextFont.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/MenuTexture.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/GuildManager.h"
#include "ui/windows/NpcTalkWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

// Colours are packed as alpha, red, green and blue bytes, with full alpha in all three.
constexpr uint32_t kBlack = 0xff000000u;
constexpr uint32_t kWhite = 0xffffffffu;
constexpr uint32_t kRed = 0xffff0000u;

// The pieces of the frame texture: R0..R8.
constexpr plat::GfxRect kFramePieces[9] = {
    {1, 135, 13, 161}, {16, 135, 17, 161}, {23, 135, 35, 161}, {36, 10, 57, 155}, {60, 10, 61, 155},
    {67, 10, 81, 155}, {1, 1, 12, 134},    {15, 1, 16, 134},   {22, 1, 33, 134},
};

bool IsTalkAnyOf(int n, std::initializer_list<int> values) {
    return std::find(values.begin(), values.end(), n) != values.end();
}

// The interface string of section 0 that titles the NPC kind, -1 none.
int RoleTitle(int nKind) {
    // A kind found in none of the lists gets -1, and DrawNamePlate then shows the bare name. Kind
    // 63, for example, is in the list of entry 205, so its plate reads that string followed by the
    // name in quotes.
    struct Title {
        std::initializer_list<int> kinds;
        int entry;
    };
    static const Title kTitles[] = {
        {{0, 53}, 195},
        {{1}, 196},
        {{57, 130, 151, 152, 153, 154, 155}, 197},
        {{27}, 198},
        {{62}, 199},
        {{83}, 200},
        {{143}, 201},
        {{144}, 202},
        {{145}, 203},
        {{146}, 204},
        {{55, 63, 64, 65, 66, 67, 68, 69, 70}, 205},
        {{81, 147, 148, 149, 150, 156}, 206},
        {{82}, 207},
        {{85}, 208},
        {{117, 137, 138, 139, 140, 141, 142}, 209},
        {{118, 121}, 210},
        {{119, 120, 122, 125, 132}, 211},
        {{123}, 212},
        {{124, 129}, 213},
        {{126}, 214},
        {{127}, 215},
        {{128}, 216},
        {{131}, 217},
        {{133}, 218},
        {{134}, 219},
        {{135}, 220},
        {{136}, 221},
    };
    for (const Title& t : kTitles)
        if (IsTalkAnyOf(nKind, t.kinds))
            return t.entry;
    return -1;
}

// ExpandMacros looks for macro words on these pages alone; on other pages a word such as [Tax] is
// drawn literally. A page that gets a case in TaxDungeon or in the [ruvo] branch of MacroValue
// must therefore be listed here as well.
bool IsMacroPage(int nPage) {
    return IsTalkAnyOf(nPage, {31, 32, 47, 48, 50, 100, 111, 119, 131, 132, 257, 277, 278, 280, 281, 282}) ||
           (nPage >= 124 && nPage <= 129) || (nPage >= 137 && nPage <= 145) || (nPage >= 182 && nPage <= 185);
}

const char* ShortText(int nEntry) {
    return g_InterfaceManager.GetInterfaceText(0, nEntry);
}

// The horse the macros name: the current one, else the first collected own horse.
const HorseInfo* MacroHorse() {
    CHorseList& horses = g_HorseList;
    if (const HorseInfo* p = horses.Current())
        return p;
    // The listed index is range-checked before it is used on m_Horse, so an empty list or a stale
    // entry ends in null, which the callers turn into an empty name or price.
    if (horses.m_byListed > 0 && horses.m_nListed[0] >= 0 && horses.m_nListed[0] < CHorseList::kEntryCount)
        return &horses.m_Horse[horses.m_nListed[0]];
    return nullptr;
}

// The kind sits in the low five bits of look. Unlike MacroHorse there is no fallback to a listed
// horse, so the colour words can come out empty while [HorseName] still has a name.
int CurrentHorseKind() {
    const int nCurrent = g_HorseList.m_nCurrent;
    return nCurrent >= 0 && nCurrent < CHorseList::kEntryCount ? g_HorseList.m_Horse[nCurrent].look & 31 : -1;
}

// A dungeon counts as held only with both a guild number and a non-empty guild name. The range
// test comes first, so -1 or the capped index kDungeons from ExpandMacros gives false without
// touching the arrays.
bool DungeonHeld(int k) {
    const CGuildManager& guilds = g_GuildManager;
    return k >= 0 && k < CGuildManager::kDungeons && guilds.m_nDungeonGuild[k] != -1 &&
           guilds.m_szDungeonName[k][0] != '\0';
}

std::string HolderName(int k) {
    if (!DungeonHeld(k))
        return {};
    // strnlen bounds the read by the array size, because a name that fills the whole array has no
    // terminator. Interface string 225 follows after a space.
    const char* pName = g_GuildManager.m_szDungeonName[k];
    return std::string(pName, ::strnlen(pName, sizeof(g_GuildManager.m_szDungeonName[k]))) + " " +
           ShortText(225);
}

// "%d%s %d%s %d%s %d%s" of four values with the time units.
std::string TimeText(const uint16_t (&v)[4]) {
    char sz[256];
    const CInterfaceManager& ui = g_InterfaceManager;
    std::snprintf(sz, sizeof(sz), "%d%s %d%s %d%s %d%s", v[0], ui.GetInterfaceText(1, 52), v[1],
                  ui.GetInterfaceText(1, 53), v[2], ui.GetInterfaceText(1, 54), v[3],
                  ui.GetInterfaceText(1, 55));
    return sz;
}

std::string TableTime(const int32_t (&triple)[3]) {
    // Copies the first 8 of the 12 bytes and reads them as four 16-bit values; the third integer
    // is not used. On a little-endian machine a first integer of 0x00020001 gives v[0] = 1 and
    // v[1] = 2.
    uint16_t v[4];
    std::memcpy(v, triple, sizeof(v));
    return TimeText(v);
}

// The guild dungeon a page's tax and price words name, -1 none.
int TaxDungeon(int nPage) {
    // Pages 138 to 141 and 142 to 145 run through dungeons 0 to 3 twice, while 278 and 281 both
    // belong to dungeon 8, the same index [FortressGuildName] uses. MacroValue indexes the rate
    // tables with this result, so each page its price branches test needs a case here.
    switch (nPage) {
    case 138:
    case 142:
        return 0;
    case 139:
    case 143:
        return 1;
    case 140:
    case 144:
        return 2;
    case 141:
    case 145:
        return 3;
    case 278:
    case 281:
        return 8;
    default:
        return -1;
    }
}

// The value of a macro word: false when the word is no macro. bDropped
// leaves out the word and its space.
bool MacroValue(std::string_view word, int nPage, int nDungeon, std::string& value, bool& bDropped) {
    const CInterfaceManager& ui = g_InterfaceManager;
    const CGuildManager& guilds = g_GuildManager;
    const auto number = [](long long n) { return std::to_string(n); };
    value.clear();
    bDropped = false;
    if (word == "[HorseName]") {
        if (const HorseInfo* p = MacroHorse())
            value.assign(p->name, ::strnlen(p->name, sizeof(p->name)));
    } else if (word == "[Pet]") {
        value = ShortText(g_Pc.m_MyEntry.nIndex == 2 ? 230 : 232);
    } else if (word == "[HorseColor1]" || word == "[HorseColor2]") {
        // Kind 1 gives string 25 for [HorseColor1] and strings 223 and 194 joined for
        // [HorseColor2]. Kind 7 gives string 234, and 236 followed by 234. Other kinds, and no
        // current horse, leave the value empty.
        const int nKind = CurrentHorseKind();
        const bool bSecond = word == "[HorseColor2]";
        if (nKind >= 0 && nKind <= 2)
            value = bSecond ? std::string(ShortText(222 + nKind)) + ShortText(194) : ShortText(24 + nKind);
        else if (nKind >= 6 && nKind <= 8)
            value = bSecond ? std::string(ShortText(236)) + ShortText(233 + nKind - 6)
                            : ShortText(233 + nKind - 6);
    } else if (word.size() == 19 && word.starts_with("[DungeonGuildName") && word[17] >= '1' &&
               word[17] <= '4' && word[18] == ']') {
        // The digit is one-based in the text and zero-based in the tables: [DungeonGuildName1]
        // reads dungeon 0. The length test comes first, so positions 17 and 18 exist when they are
        // read.
        value = HolderName(word[17] - '1');
    } else if (word == "[DungeonGuildName]") {
        value = HolderName(nDungeon);
    } else if (word == "[FortressGuildName]") {
        value = HolderName(8);
    } else if (word == "[Time]") {
        if (DungeonHeld(nDungeon))
            value = TableTime(guilds.m_DungeonValues[nDungeon]);
    } else if (word == "[NextTime]") {
        // The coming time is shown whether or not a guild holds the dungeon, so DungeonHeld is not
        // asked. This comparison is what keeps the capped index kDungeons out of the table.
        if (nDungeon < CGuildManager::kDungeons)
            value = TableTime(guilds.m_DungeonNextValues[nDungeon]);
    } else if (word == "[OpenTime]") {
        if (DungeonHeld(nDungeon)) {
            // The schedule is one list shared by all dungeons, and its values 1 to 4 are shown;
            // nDungeon only decides whether anything appears.
            const uint16_t v[4] = {guilds.m_DungeonSchedule[1], guilds.m_DungeonSchedule[2],
                                   guilds.m_DungeonSchedule[3], guilds.m_DungeonSchedule[4]};
            value = TimeText(v);
        }
    } else if (word.size() == 10 && word.starts_with("[Dungeon") && word[8] >= '0' && word[8] <= '9' &&
               word[9] == ']') {
        const char* pName = ui.m_DungeonNames[word[8] - '0'];
        value.assign(pName, ::strnlen(pName, sizeof(ui.m_DungeonNames[0])));
    } else if (word == "[Tax]") {
        const int k = TaxDungeon(nPage);
        if (k >= 0)
            value = number(ui.m_GuildDungeonRate[k]);
    } else if (word == "[ruvo]") {
        const int k = TaxDungeon(nPage);
        // Held as long long so that the products below are computed in 64 bits.
        const long long nLevel = ui.m_Status.nLevel;
        // The price is the horse's level times a rate chosen by its kind: a level 30 horse of kind
        // 1 costs 300000, of kind 2 150000 and of kind 0 30000. Without a horse, or with a kind in
        // no list, the value stays empty.
        if (nPage == 32) {
            const HorseInfo* p = MacroHorse();
            const int nKind = p != nullptr ? p->look & 31 : -1;
            const long long L = p != nullptr ? p->level : 0;
            if (IsTalkAnyOf(nKind, {1, 4, 8, 11}))
                value = number(L * 10000);
            else if (IsTalkAnyOf(nKind, {2, 5, 7, 10, 13, 14}))
                value = number(L * 5000);
            else if (IsTalkAnyOf(nKind, {0, 3, 6, 9}))
                value = number(L * 1000);
        } else if (nPage == 47 || nPage == 48) {
            // ExpandMacros replaces the page text of 47 and 48 with fixed sentences, so this price
            // can appear only in their option lines.
            value = number(nLevel * 10000);
        } else if (nPage == 50) {
            value = number(nLevel * 100000);
        } else if ((nPage >= 138 && nPage <= 141) || nPage == 278) {
            // The base is 100000, or 0 once the dungeon's m_GuildDungeonSecond is set, and the
            // rate is added as a percentage: a rate of 15 gives 100000 + 15000 = 115000.
            const long long B = ui.m_GuildDungeonSecond[k] != 0 ? 0 : 100000;
            value = number(B + B * ui.m_GuildDungeonRate[k] / 100);
        } else if ((nPage >= 142 && nPage <= 145) || nPage == 281) {
            // This equals a base of 10000 plus the rate in per cent: a rate of 15 gives 1500 +
            // 10000 = 11500.
            value = number(static_cast<long long>(ui.m_GuildDungeonRate[k]) * 100 + 10000);
        } else {
            bDropped = true;
        }
    } else {
        return false;
    }
    return true;
}

// Appends the bytes to the output while they fit its 511 bytes, cut at a
// character boundary.
void AppendBounded(std::string& out, std::string_view text) {
    // The room left below the terminator. Capping the size at 511 keeps the unsigned subtraction
    // from wrapping round when the output is full.
    const size_t nRoom = CNpcTalkWindow::kExpandSize - 1 - std::min<size_t>(out.size(), 511);
    if (text.size() <= nRoom) {
        out.append(text);
        return;
    }
    // The boundary test takes a C string, and a string_view need not be terminated, hence the
    // copy. When the cut would split a double-byte character, one byte less is taken, so no half
    // character ends the text.
    const std::string whole(text);
    out.append(whole, 0, IsDbcsCharBoundary(whole.c_str(), static_cast<int>(nRoom)) ? nRoom : nRoom - 1);
}

} // namespace

// Returns 1 when everything needed is there, 0 without a device, frame or sprite, and plat::kFail
// when only the font could not be made. The window position is set before the device is checked,
// so it is valid even on the early return.
int CNpcTalkWindow::CreateResources(plat::GfxDevice* pDevice) {
    m_fX = g_App.m_nResolutionIndex > 1 ? 257.0f : 143.0f;
    m_fY = g_App.m_nResolutionIndex > 1 ? 240.0f : 156.0f;
    if (pDevice == nullptr)
        return 0;
    m_pFrame = LoadPackTexture("interface\\tex\\npctalk.tga", plat::kImageFilterNone, 0xFF000000u);
    for (int i = 0; i < kPortraitTextures; ++i) {
        char szPath[64];
        std::snprintf(szPath, sizeof(szPath), "interface\\tex\\npchead%d.tga", i);
        m_pPortraits[i] = LoadPackTexture(szPath, plat::kImageFilterNone, 0xFF000000u);
        // The sheets are numbered without gaps, so the first one that does not load ends the
        // search. This is no error: RenderTalk skips a portrait whose sheet is absent.
        if (!m_pPortraits[i])
            break;
    }
    m_pSprite = pDevice->CreateSprite();
    if (!m_pFrame || !m_pSprite)
        return 0;
    const char* pszFace = g_App.m_szFontFace[0];
    // Without a configured face the built-in Korean name is used, converted to CP949 like the
    // texts. Both font objects are opened from this one description, so they agree in face and
    // size.
    const plat::FontDesc desc{pszFace[0] != '\0' ? std::string(pszFace) : plat::Cp949FromUtf8("돋움체"), 12,
                              plat::kFontNormal, 6, true};
    m_hFont = plat::TextFont::Open(desc);
    m_pFont = pDevice->CreateFont(desc);
    return m_pFont ? 1 : plat::kFail;
}

void CNpcTalkWindow::Release() {
    for (auto& portrait : m_pPortraits)
        portrait.reset();
    m_hFont.reset();
    m_pFrame.reset();
    m_pFont.reset();
    m_pSprite.reset();
}

// Draws from the state StartTalk leaves behind: m_pCurrentPage, m_nPortrait and m_nNpcKind. The
// sprite work is finished with End before any text is drawn, so the name plate, page text and
// options land on top of the frame.
void CNpcTalkWindow::RenderTalk() {
    if (g_App.m_nGameMode != CClientApp::kModeWorld || m_bTalkOpen == 0 || m_pCurrentPage == nullptr)
        return;
    if (g_InterfaceManager.IsWindowShown(42)) {
        Close();
        return;
    }
    if (!m_pSprite || !m_pFont)
        return;
    const float x = m_fX, y = m_fY;
    m_pSprite->Begin();
    // A portrait whose sheet is not loaded draws nothing.
    if (plat::GfxTexture* pSheet = PortraitTexture(m_nPortrait / 5)) {
        // A sheet holds five portraits stacked in cells of 256 by 192. Portrait 57 is on sheet 57
        // / 5 = 11 in cell 57 % 5 = 2, which covers rows 384 to 576.
        const int c = m_nPortrait % 5;
        const plat::GfxRect source{0, 192 * c, 256, 192 * c + 192};
        // From y - 65 the 192 rows reach y + 127, four rows into the name strip that begins at y +
        // 123. The frame is drawn afterwards and covers that edge.
        const plat::GfxVec2 at{x, y - 65.0f};
        m_pSprite->Draw(pSheet, &source, nullptr, nullptr, 0.0f, &at, kWhite);
    }
    DrawFrame(x, y);
    m_pSprite->End();
    DrawNamePlate(x, y);

    // One buffer serves the page text and then each option in turn; this works because every text
    // is drawn before the next expansion overwrites it.
    char szOut[kExpandSize];
    const TalkPage& page = *m_pCurrentPage;
    const char* pszText = ExpandMacros(page.szText, szOut, true) != 0 ? szOut : page.szText;
    WrapAndDrawText(pszText, 42, x + 256.0f, y + 9.0f, kBlack);
    for (int i = 0; i < page.byShownOptions && i < TalkPage::kOptionCount; ++i) {
        const TalkOption& option = page.Options[i];
        // A skipped option still uses up its row, since the height comes from i. The rows below it
        // do not move up.
        if (std::strcmp(option.szText, "NULL") == 0)
            continue;
        const bool bMacro = ExpandMacros(option.szText, szOut, false) != 0;
        // An option in which a macro was replaced stays white under the pointer, except on page
        // 31, where it turns red like a plain one.
        const bool bRed = i == m_nHoveredOption && (!bMacro || m_nCurrentPageNumber == 31);
        WrapAndDrawText(bMacro ? szOut : option.szText, 82, x + 10.0f,
                        y + 154.0f + 15.0f * static_cast<float>(i), bRed ? kRed : kWhite);
    }
}

void CNpcTalkWindow::DrawFrame(float x, float y) {
    struct Piece {
        int n;
        float dx, dy, stretch;
    };
    // Three rows of left edge, stretched middle and right edge. The middle pieces are one pixel
    // wide in the texture, and stretch is their width on screen: piece 4 starts at x + 256 and
    // covers 251 pixels, so it overlaps piece 5 at x + 506 by one pixel and leaves no seam. It
    // must run between the sprite's Begin and End.
    static constexpr Piece kPieces[] = {
        {3, 236, 0, 1},   {4, 256, 0, 251}, {5, 506, 0, 1},    {6, -1, 144, 1},  {7, 9, 144, 501},
        {8, 509, 144, 1}, {0, -1, 123, 1},  {1, 10, 123, 216}, {2, 225, 123, 1},
    };
    if (!m_pFrame)
        return;
    for (const Piece& p : kPieces) {
        const plat::GfxVec2 scale{p.stretch, 1.0f};
        const plat::GfxVec2 at{x + p.dx, y + p.dy};
        m_pSprite->Draw(m_pFrame.get(), &kFramePieces[p.n], &scale, nullptr, 0.0f, &at, kWhite);
    }
}

void CNpcTalkWindow::DrawNamePlate(float x, float y) {
    const int nKind = m_nNpcKind;
    // The kind comes straight from StartTalk, so it is checked before it indexes the attribute
    // table.
    if (nKind < 0 || nKind >= kKindCount)
        return;
    const NpcAttr& attr = g_Player_Manager.m_NpcAttr[nKind];
    const std::string name(attr.szName, ::strnlen(attr.szName, sizeof(attr.szName)));
    const int nTitle = RoleTitle(nKind);
    const std::string plate =
        nTitle < 0 ? name : std::string(g_InterfaceManager.GetInterfaceText(0, nTitle)) + " \"" + name + "\"";
    const plat::GfxRect rect{static_cast<int32_t>(x + 6.0f), static_cast<int32_t>(y + 131.0f),
                             static_cast<int32_t>(x + 230.0f), static_cast<int32_t>(y + 146.0f)};
    m_pFont->DrawText(plate, rect,
                      plat::kTextCenter | plat::kTextVCenter | plat::kTextSingleLine | plat::kTextNoPrefix,
                      kBlack);
}

// Wraps by byte count, not at words: a width of 42 holds 42 single-byte or 21 double-byte
// characters. A width of 1 is refused because stepping back from a split character would leave
// nothing to draw and no progress.
void CNpcTalkWindow::WrapAndDrawText(const char* pszText, int nWidth, float x, float y, uint32_t dwColour) {
    if (pszText == nullptr || nWidth <= 1 || !m_pFont)
        return;
    const char* p = pszText;
    int nLine = 0;
    for (; *p != '\0' && nLine < kWrapLines; ++nLine) {
        // One space at the start of each line is dropped, so a break that falls just before a
        // space does not indent the next line.
        if (*p == ' ')
            ++p;
        const int nLength = static_cast<int>(::strnlen(p, static_cast<size_t>(nWidth)));
        int n = std::min(nLength, 127);
        // Only a full line can end inside a character. If byte 42 would split one, 41 bytes are
        // drawn and the next line begins with the whole character.
        if (n == nWidth && !IsDbcsCharBoundary(p, n))
            --n;
        const plat::GfxRect rect{static_cast<int32_t>(x),
                                 static_cast<int32_t>(y + 15.0f * static_cast<float>(nLine)),
                                 static_cast<int32_t>(x + 502.0f),
                                 static_cast<int32_t>(y + 15.0f * static_cast<float>(nLine) + 15.0f)};
        m_pFont->DrawText(std::string_view(p, static_cast<size_t>(n)), rect,
                          plat::kTextLeft | plat::kTextSingleLine | plat::kTextNoPrefix, dwColour);
        p += n;
    }
    // Text is left over after the last line allowed. It is reported once per page, because this
    // runs at every drawing and would otherwise flood the console; option texts count towards
    // their page as well.
    if (*p != '\0' && m_pCurrentPage != nullptr) {
        const size_t nPage = static_cast<size_t>(m_pCurrentPage - m_Pages);
        if (nPage < kPageCount && !m_LongPageLogged[nPage]) {
            m_LongPageLogged[nPage] = true;
            g_DebugConsole.Log("\n NpcTalk : page %d needs more than %d lines", static_cast<int>(nPage),
                               kWrapLines);
        }
    }
}

// pszOut must hold kExpandSize bytes and is terminated on every path. The result is 1 when the
// text was replaced or at least one macro word was recognised, else 0. RenderTalk then draws the
// original text, so the merging of repeated spaces below shows only in texts with a macro.
int CNpcTalkWindow::ExpandMacros(const char* pszText, char* pszOut, bool bPageText) const {
    pszOut[0] = '\0';
    const int nPage = m_nCurrentPageNumber;
    if (pszText == nullptr || !IsMacroPage(nPage)) {
        if (pszText != nullptr) {
            std::string raw;
            AppendBounded(raw, std::string_view(pszText, ::strnlen(pszText, kExpandSize)));
            std::memcpy(pszOut, raw.c_str(), raw.size() + 1);
        }
        return 0;
    }
    std::string out;
    if (bPageText && (nPage == 47 || nPage == 48)) {
        AppendBounded(out,
                      plat::Cp949Literal(
                          nPage == 47 ? "스탯초기화 아이템으로 자신이 획득한 레벨업 보너스 포인트를 초기화 "
                                        "시켜드립니다."
                                      : "스킬초기화 아이템으로 스킬포인트를 초기화 시켜드립니다. 단, 라이딩 "
                                        "스킬과 슬러프 스킬, 소울마스터, 서렌티 스킬, 공통 스킬, 2차 스킬은 "
                                        "삭제되지 않고 레벨1로 변경됩니다."));
        std::memcpy(pszOut, out.c_str(), out.size() + 1);
        return 1;
    }
    const std::string_view text(pszText, ::strnlen(pszText, kExpandSize));
    // An index out of range is turned into kDungeons, one past the last, which DungeonHeld and the
    // [NextTime] test both reject.
    const int nDungeon = m_byDungeon < CGuildManager::kDungeons ? m_byDungeon : CGuildManager::kDungeons;
    int nResult = 0;
    bool bFirst = true;
    std::string value;
    for (size_t pos = 0; pos < text.size();) {
        const size_t start = text.find_first_not_of(' ', pos);
        if (start == std::string_view::npos)
            break;
        size_t end = text.find(' ', start);
        if (end == std::string_view::npos)
            end = text.size();
        pos = end;
        const std::string_view word = text.substr(start, end - start);
        // The first word is copied without a leading space and without a macro lookup; macro words
        // count from the second word on.
        if (bFirst) {
            AppendBounded(out, word);
            bFirst = false;
            continue;
        }
        bool bDropped = false;
        if (!MacroValue(word, nPage, nDungeon, value, bDropped)) {
            AppendBounded(out, " ");
            AppendBounded(out, word);
            continue;
        }
        nResult = 1;
        // With bDropped, "Pay [ruvo] now" becomes "Pay now", and the result is still 1. An empty
        // value instead leaves two spaces between its neighbours.
        if (!bDropped) {
            AppendBounded(out, " ");
            AppendBounded(out, value);
        }
    }
    std::memcpy(pszOut, out.c_str(), out.size() + 1);
    return nResult;
}
