/*
 * Converts between a list's first visible row and the height of its scroll thumb, for eight lists.
 * Layout has to run first, because placing and dragging both work from the track and thumb heights
 * it stores. Placing turns a row into a thumb position. Dragging turns the mouse height into a row
 * and snaps the thumb to it, and the function for that list then stores the row where the list's
 * owner keeps it. The range, step and first row are shared by the bars, so they describe just the
 * last one moved.
 */
#include "ui/ListScrollBars.h"

#include "ui/InterfaceManager.h"
#include "ui/windows/GuildUI.h"
#include "ui/windows/SkillManager.h"

#include <algorithm>

namespace {

// The window and control numbers of one bar. nVisible is taken off the row count to give the
// number of steps the thumb can make.
struct BarLayout {
    int nWindow;
    int nTrack;
    int nThumb;
    int nVisible;
};

// Indexed by the List enum, so the order must match it. A visible count of 0 makes each row a
// step: 6 quests give positions 0 to 6, while 14 skills with 4 shown give 0 to 10.
constexpr BarLayout kBars[CListScrollBars::kListCount] = {
    {14, 111, 112, 10}, {17, 18, 19, 4}, {19, 27, 28, 0},  {24, 14, 15, 8},
    {26, 20, 21, 5},    {35, 33, 34, 0}, {71, 29, 30, 10}, {49, 47, 48, 10},
};

MenuControl& Track(int nList) {
    const BarLayout& b = kBars[nList];
    return g_InterfaceManager.m_pInterfaceMenu[b.nWindow].m_Controls[b.nTrack];
}

MenuControl& Thumb(int nList) {
    const BarLayout& b = kBars[nList];
    return g_InterfaceManager.m_pInterfaceMenu[b.nWindow].m_Controls[b.nThumb];
}

float ScreenHeight(const MenuControl& c) {
    return static_cast<float>(c.m_rcScreen[3] - c.m_rcScreen[1]);
}

bool IsList(int nList) {
    return nList >= 0 && nList < CListScrollBars::kListCount;
}

} // namespace

// Has to run while window 24's thumb is at its rest place, since its current height is recorded as
// the one to return to.
void CListScrollBars::Layout() {
    for (int i = 0; i < kListCount; ++i) {
        m_fTrackHeight[i] = ScreenHeight(Track(i));
        m_fThumbHeight[i] = ScreenHeight(Thumb(i));
    }
    m_fWindow24ThumbY = Thumb(kWindow24).m_fY;
}

int CListScrollBars::PlaceThumb(int nList, int nFirst, int nRows) {
    if (!IsList(nList))
        return -1;
    const int n = nRows - kBars[nList].nVisible;
    if (n <= 0)
        return -1;
    const int first = std::clamp(nFirst, 0, n);
    // The thumb's top can travel the track height less its own height, which keeps its lower edge
    // on the track. With a track of 110, a thumb of 10 and 14 skills, the range is 100 in 10 steps
    // of 10, and row 3 sits 30 below the track's top.
    m_fRange = m_fTrackHeight[nList] - m_fThumbHeight[nList];
    m_fStep = m_fRange / static_cast<float>(n);
    // The stored byte stops at 255, while the returned row is not capped.
    m_byFirst = static_cast<uint8_t>(std::min(first, 255));
    Thumb(nList).m_fY = Track(nList).m_fY + (first == 0 ? 0.0f : static_cast<float>(first) * m_fStep);
    return first;
}

int CListScrollBars::DragToMouse(int nList, int nRows, int nMouseY) {
    if (!IsList(nList))
        return -1;
    const int n = nRows - kBars[nList].nVisible;
    if (n <= 0)
        return -1;
    const float top = Track(nList).m_fY;
    const float d = static_cast<float>(nMouseY) - top;
    m_fRange = m_fTrackHeight[nList] - m_fThumbHeight[nList];
    m_fStep = m_fRange / static_cast<float>(n);
    // With 10 steps of 10, a mouse 20 below the top lies in bands 1 and 2 and gives row 2, and 130
    // below gives row 10. Above the top no band matches and the row stays -1.
    int row = -1;
    // The last row whose band holds the mouse wins, so a boundary goes down.
    for (int i = 0; i <= n; ++i) {
        const float lo = static_cast<float>(i) * m_fStep, hi = static_cast<float>(i + 1) * m_fStep;
        if (lo <= d && d <= hi)
            row = i;
        else if (d > static_cast<float>(n) * m_fStep)
            row = n;
    }
    if (row < 0)
        return -1;
    m_byFirst = static_cast<uint8_t>(std::min(row, 255));
    Thumb(nList).m_fY = top + static_cast<float>(row) * m_fStep;
    return row;
}

void CListScrollBars::SetCommunityFirstRow(int nKind, int nFirst) {
    const CInterfaceManager& ui = g_InterfaceManager;
    if (nKind == 1)
        PlaceThumb(kCommunity, nFirst, ui.m_nGuildMemberCount);
    else if (nKind == 2)
        PlaceThumb(kCommunity, nFirst, ui.m_nFriendCount);
}

void CListScrollBars::DragCommunityThumb(int nKind) {
    CInterfaceManager& ui = g_InterfaceManager;
    if (nKind == 1) {
        // A result of -1 leaves the list's top row as it was.
        const int row = DragToMouse(kCommunity, ui.m_nGuildMemberCount, ui.m_ptMouse.y);
        if (row >= 0)
            ui.m_nGuildTop = static_cast<uint8_t>(row);
    } else if (nKind == 2) {
        const int row = DragToMouse(kCommunity, ui.m_nFriendCount, ui.m_ptMouse.y);
        if (row >= 0)
            ui.m_nFriendTop = static_cast<uint8_t>(row);
    }
}

void CListScrollBars::SetSkillFirstRow(int nFirst) {
    PlaceThumb(kSkills, nFirst, g_SkillManager.m_nLearnedCount);
}

void CListScrollBars::DragSkillThumb() {
    const int row = DragToMouse(kSkills, g_SkillManager.m_nLearnedCount, g_InterfaceManager.m_ptMouse.y);
    if (row >= 0)
        g_SkillManager.m_nSkillWindowTop = row;
}

void CListScrollBars::SetQuestFirstRow(int nFirst) {
    PlaceThumb(kQuests, nFirst, g_InterfaceManager.m_nQuestListOffered);
}

void CListScrollBars::DragQuestThumb() {
    CInterfaceManager& ui = g_InterfaceManager;
    const int row = DragToMouse(kQuests, ui.m_nQuestListOffered, ui.m_ptMouse.y);
    if (row < 0)
        return;
    ui.m_nQuestListTop = row;
    // Pulling below the track's end still chooses the last position, but the flag is cleared only
    // while the mouse is no lower than that end.
    if (static_cast<float>(ui.m_ptMouse.y) - Track(kQuests).m_fY <= m_fTrackHeight[kQuests])
        ui.m_byQuestListFlag = 0;
}

void CListScrollBars::SetWindow24FirstRow(int bEnable, int nFirst, int nSize) {
    if (bEnable == 0) {
        Thumb(kWindow24).m_fY = m_fWindow24ThumbY;
        return;
    }
    if (nSize != 40) {
        PlaceThumb(kWindow24, nFirst, nSize);
        return;
    }
    // A list of 40 moves in 32 steps whatever the row count says.
    const int first = std::clamp(nFirst, 0, 32);
    // 32 is the 40 rows less the 8 shown, so first row 16 puts the thumb halfway down its travel.
    m_fRange = m_fTrackHeight[kWindow24] - m_fThumbHeight[kWindow24];
    m_fStep = m_fRange / 32.0f;
    m_byFirst = static_cast<uint8_t>(first);
    Thumb(kWindow24).m_fY = Track(kWindow24).m_fY + static_cast<float>(first) * m_fStep;
}

void CListScrollBars::DragWindow24Thumb() {
    CInterfaceManager& ui = g_InterfaceManager;
    const int row = DragToMouse(kWindow24, ui.m_byWindow24Rows, ui.m_ptMouse.y);
    if (row >= 0)
        ui.m_nWindow24Top = row;
}

void CListScrollBars::SetLearnFirstRow(int nFirst, int nRows) {
    PlaceThumb(kLearn, nFirst, nRows);
}

void CListScrollBars::DragLearnThumb(int nRows) {
    CInterfaceManager& ui = g_InterfaceManager;
    const int row = DragToMouse(kLearn, nRows, ui.m_ptMouse.y);
    if (row >= 0)
        ui.m_nLearnRow = row;
}

void CListScrollBars::SetWindow35FirstRow(int nFirst, int nRows) {
    PlaceThumb(kWindow35, nFirst, nRows);
}

void CListScrollBars::SetGuildMemberFirstRow(int nFirst) {
    PlaceThumb(kGuildMembers, nFirst, g_InterfaceManager.m_nGuildMemberCount);
}

void CListScrollBars::DragGuildMemberThumb() {
    CInterfaceManager& ui = g_InterfaceManager;
    const int row = DragToMouse(kGuildMembers, ui.m_nGuildMemberCount, ui.m_ptMouse.y);
    if (row >= 0)
        ui.SetListTopIndex(row);
}

void CListScrollBars::SetWindow49FirstRow(int nFirst, int nRows) {
    PlaceThumb(kWindow49, nFirst, nRows);
}

void CListScrollBars::DragWindow49Thumb() {
    CInterfaceManager& ui = g_InterfaceManager;
    const int row = DragToMouse(kWindow49, ui.m_nMailCount, ui.m_ptMouse.y);
    if (row >= 0)
        ui.m_nMailFirstRow = row;
}
