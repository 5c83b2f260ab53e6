// The learnable-skill lists of the learning page, the quick bar's page
// buttons and the list windows' scroll bars.
#include "ui/InterfaceManager.h"

#include "ui/ListScrollBars.h"
#include "ui/windows/GuildUI.h"
#include "ui/windows/SkillManager.h"

#include <algorithm>
#include <initializer_list>

namespace {

// Keeps the learning page's skill codes in fixed-size rows and passes scroll input to the
// scroll-bar object. InitSlotCodeTables must run before the row and length queries, which read the
// table it fills and the page and first row held by the manager. The scroll-bar methods do nothing
// until m_pScrollBars exists. First-row values live with their lists, so code that moves one must
// also place the thumb.
constexpr int kCommunityRows = 10; // rows the friend and guild lists show

// The learnable skills of each list, in list order.
const std::initializer_list<int> kLearnListCodes[CInterfaceManager::kLearnLists] = {
    {1, 2, 4, 3, 5},
    {50, 51, 52, 53, 54, 55},
    {102, 103, 104, 105, 106, 107},
    {151, 150, 152, 153, 154, 156},
    {10, 7, 8, 57},
    {110, 111, 112, 113, 114},
    {9},
    {56},
    {115, 116, 117, 118},
    {157, 159, 160},
    {11, 12, 13, 14, 15},
    {30, 31, 32, 33, 34},
    {60, 61, 62, 63},
    {80, 81, 82, 83},
    {120, 121, 122, 123, 124, 125, 126, 127, 128, 129},
    {170, 171, 172, 173, 174, 175, 176},
    {551, 552, 553, 554, 555},
    {250, 251, 252, 253, 254, 255, 256},
    {300, 301, 302, 303, 304, 305, 306, 307, 308, 309},
    {350, 351, 352, 353, 354, 355, 356},
    {400, 401, 402, 403, 404, 405, 406},
    {451, 452, 453, 454, 455, 456, 457},
    {500, 501, 502, 503, 504, 505, 506, 507},
    {257, 258, 556, 557},
    {310, 311, 556, 557},
    {357, 358, 556, 557},
    {407, 408, 556, 557},
    {458, 459, 556, 557},
    {508, 509, 556, 557},
    {16, 17, 18},
    {35, 36, 37},
    {64, 65, 66},
    {84, 85, 86},
    {130, 131, 132},
    {177, 178, 179},
    {259, 260, 261},
    {312, 313, 314},
    {359, 360, 361},
    {409, 410, 411},
    {460, 461, 462},
    {510, 511, 512},
    {19, 20, 21},
    {38, 39, 40},
    {67, 68, 69},
    {87, 88, 89},
    {133, 134, 135},
    {180, 181, 182},
    {262, 263, 264},
    {315, 316, 317},
    {362, 363, 364},
    {412, 413, 414},
    {463, 464, 465},
    {513, 514, 515},
};

} // namespace

// Each row is filled with -1 before its codes are copied over the front, so the padding ends the
// list for the readers below. The longest lists have ten codes, and kLearnListSize must not be
// smaller than that.
void CInterfaceManager::InitSlotCodeTables() {
    for (int list = 0; list < kLearnLists; ++list) {
        std::fill(std::begin(m_LearnLists[list]), std::end(m_LearnLists[list]), -1);
        std::copy(kLearnListCodes[list].begin(), kLearnListCodes[list].end(), m_LearnLists[list]);
    }
}

// Maps a visible row to a code. On list 0, scrolled by 2, row 1 is column 3, which holds skill 3.
// A bad page, a bad row and the padding past the end all give -1.
int CInterfaceManager::GetLearnRowSkill(int nRow) const {
    const int list = m_nLearnPage, column = m_nLearnRow + nRow;
    if (list < 0 || list >= kLearnLists || nRow < 0 || column < 0 || column >= kLearnListSize)
        return -1;
    return m_LearnLists[list][column];
}

// The length is the position of the first -1: list 6 holds one code and gives 1. A row without
// padding gives kLearnListSize, since the search then stops at its end.
int CInterfaceManager::GetLearnListLength() const {
    if (m_nLearnPage < 0 || m_nLearnPage >= kLearnLists)
        return 0;
    const int32_t* list = m_LearnLists[m_nLearnPage];
    return static_cast<int>(std::find(list, list + kLearnListSize, -1) - list);
}

// Controls 22 and 23 act as a pair of which one stays pressed: both are released, then page 1
// presses 23. A page out of range changes nothing.
void CInterfaceManager::SelectQuickSlotPage(int nPage) {
    if (nPage < 0 || nPage >= CSkillManager::kQuickPages)
        return;
    g_SkillManager.m_nQuickPage = nPage;
    MenuControl* c = m_pInterfaceMenu[5].m_Controls;
    c[22].m_nPressed = c[23].m_nPressed = 0;
    c[22 + nPage].m_nPressed = 1;
}

void CInterfaceManager::LayoutListScrollBars() {
    if (m_pScrollBars)
        m_pScrollBars->Layout();
}

// Places the thumb after a list or its first row changed. Window 71 ignores nCount and uses row 0
// while there is no guild object.
void CInterfaceManager::RefreshListScrollBar(int nWindow, int nCount) {
    if (!m_pScrollBars)
        return;
    switch (nWindow) {
    case 17:
        m_pScrollBars->PlaceThumb(CListScrollBars::kSkills, g_SkillManager.m_nSkillWindowTop, nCount);
        break;
    case 49:
        m_pScrollBars->SetWindow49FirstRow(m_nMailFirstRow, nCount);
        break;
    case 71:
        m_pScrollBars->SetGuildMemberFirstRow(m_pGuildUI ? m_pGuildUI->m_byTopRow : 0);
        break;
    default:
        break;
    }
}

// Called with the control being held. Each window accepts only its own pair of scroll controls;
// others are ignored.
void CInterfaceManager::DragListThumb(int nWindow, int nControl) {
    if (!m_pScrollBars)
        return;
    CListScrollBars& bars = *m_pScrollBars;
    const auto on = [nControl](int a, int b) { return nControl == a || nControl == b; };
    const MenuControl* c = m_pInterfaceMenu[14].m_Controls;
    switch (nWindow) {
    // The guild tab is tested first, so it wins if both controls are shown. With both hidden the
    // kind is 0 and nothing scrolls.
    case 14: {
        // The guild tab shows control 39, the friend tab control 45.
        const int nKind = c[39].m_bHidden == 0 ? 1 : c[45].m_bHidden == 0 ? 2 : 0;
        if (on(111, 112) && nKind != 0) {
            bars.DragCommunityThumb(nKind);
        } else if (on(43, 44) && nKind != 0) {
            // The arrows move the list one row per poll while held.
            const int nRows = nKind == 1 ? m_nGuildMemberCount : m_nFriendCount;
            // A reference, so the step below changes the list's stored first row itself.
            uint8_t& top = nKind == 1 ? m_nGuildTop : m_nFriendTop;
            // A list that fits in the ten rows has nothing to scroll, and leaving here keeps the
            // upper clamp limit from going negative.
            if (nRows <= kCommunityRows)
                break;
            // The sum is an int, so stepping up from row 0 gives -1 and is clamped to 0 instead of
            // wrapping to 255. With 25 rows the last first row is 15.
            top =
                static_cast<uint8_t>(std::clamp(top + (nControl == 43 ? -1 : 1), 0, nRows - kCommunityRows));
            bars.SetCommunityFirstRow(nKind, top);
        }
        break;
    }
    case 17:
        if (on(18, 19))
            bars.DragSkillThumb();
        break;
    case 19:
        if (on(27, 28))
            bars.DragQuestThumb();
        break;
    case 24:
        if (on(14, 15))
            bars.DragWindow24Thumb();
        break;
    case 26:
        // The length is passed in because it changes with the chosen learn list.
        if (on(20, 21))
            bars.DragLearnThumb(GetLearnListLength());
        break;
    case 49:
        if (on(47, 48))
            bars.DragWindow49Thumb();
        break;
    case 71:
        if (on(29, 30))
            bars.DragGuildMemberThumb();
        break;
    default:
        break;
    }
}
