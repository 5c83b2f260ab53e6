// Window moves, the character popups, the mode switches and the three tabs
// of the community window (14: party, guild, friends).
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/GuildManager.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

constexpr int kBarWindow = 5;
constexpr int kCommunityWindow = 14;
constexpr int kOwnPopupWindow = 22;
constexpr int kPlayerPopupWindow = 23;
constexpr int kRowHeight = 20;
constexpr int kRowsShown = 10;

MenuControl* ControlOf(CInterfaceMenu& w, int nControl) {
    return w.Control(nControl);
}

// Both ends of the range are included. A number for which Control returns null is skipped, so a
// range may span numbers the window does not have. A bHidden of 1 hides and 0 shows.
void SetHiddenRange(CInterfaceMenu& w, int nFirst, int nLast, int bHidden) {
    for (int c = nFirst; c <= nLast; ++c)
        if (MenuControl* p = ControlOf(w, c))
            p->m_bHidden = bHidden;
}

void SetHiddenList(CInterfaceMenu& w, std::initializer_list<int> controls, int bHidden) {
    for (int c : controls)
        if (MenuControl* p = ControlOf(w, c))
            p->m_bHidden = bHidden;
}

void SetPressedList(CInterfaceMenu& w, std::initializer_list<int> controls, int nPressed) {
    for (int c : controls)
        if (MenuControl* p = ControlOf(w, c))
            p->m_nPressed = nPressed;
}

// The list's scroll thumb (112) back at the top of its track (111).
void ThumbBack(CInterfaceMenu& w) {
    // Only the thumb's drawn position moves here. The scroll offsets m_nGuildTop and m_nFriendTop
    // are reset separately by the Hide methods.
    w.m_Controls[112].m_fY = w.m_Controls[111].m_fY;
}

// Control 68 covers the rows below the n in use.
void CoverEmptyRows(CInterfaceMenu& w, int nRows) {
    // The clamp keeps the cover's size from going negative. With 3 rows in use it gets a size of
    // (10 - 3) * 20 = 140 and starts 3 * 20 + 71 = 131 below control 0; with 10 rows its size is
    // 0.
    const int n = std::clamp(nRows, 0, kRowsShown);
    MenuControl& cover = w.m_Controls[68];
    cover.m_fScaleY = static_cast<float>((kRowsShown - n) * kRowHeight);
    cover.m_fY = w.m_Controls[0].m_fY + static_cast<float>(n * kRowHeight + 71);
}

bool IsFriendRowFree(const FriendRow& row) {
    // 0xFFFFFFFF is -1 stored unsigned, the same marker that a saved friend without a character
    // carries in nCharacterId.
    return row.dwId == 0xFFFFFFFFu;
}

} // namespace

// Shifts each control, control 0 included, by the same distance, so the layout is kept. The popups
// use it by passing the distance from control 0 to the wanted point.
void CInterfaceManager::MoveWindowBy(int nWindow, int dx, int dy) {
    CInterfaceMenu* w = Menu(nWindow);
    if (w == nullptr)
        return;
    // The count is capped at the array's size before it is used as a loop limit, so a larger count
    // cannot index past m_Controls.
    const int n = static_cast<int>(std::min<uint32_t>(w->m_nControlCount, CInterfaceMenu::kMaxControls));
    for (int c = 0; c < n; ++c) {
        w->m_Controls[c].m_fX += static_cast<float>(dx);
        w->m_Controls[c].m_fY += static_cast<float>(dy);
    }
}

// Unlike MoveWindowBy this takes a target position: control 0 lands on x, y and the others keep
// their offset from it. With control 0 at 100, 50 and another control at 130, 70, a move to 200,
// 200 puts that control at 230, 220.
void CInterfaceManager::MoveWindowControls(int nWindow, int x, int y) {
    CInterfaceMenu* w = Menu(nWindow);
    if (w == nullptr)
        return;
    const int n = static_cast<int>(std::min<uint32_t>(w->m_nControlCount, CInterfaceMenu::kMaxControls));
    const float x0 = w->m_Controls[0].m_fX;
    const float y0 = w->m_Controls[0].m_fY;
    for (int c = 1; c < n; ++c) {
        w->m_Controls[c].m_fX = w->m_Controls[c].m_fX - x0 + static_cast<float>(x);
        w->m_Controls[c].m_fY = w->m_Controls[c].m_fY - y0 + static_cast<float>(y);
    }
    w->m_Controls[0].m_fX = static_cast<float>(x);
    w->m_Controls[0].m_fY = static_cast<float>(y);
}

// Opens window 22 for the own character or window 23 for another player, with control 0 placed 10
// pixels left of and above the mouse. Each path returns false, so the result does not tell whether
// a popup opened.
bool CInterfaceManager::OpenPlayerPopup(int nIndex) {
    const int px = m_ptMouse.x - 10;
    const int py = m_ptMouse.y - 10;
    // The range test stands before the table read, because nIndex may lie outside the table. An
    // entry whose nUnique is -1 does not count as the own character, even if the own id is also
    // -1.
    const bool bOwn =
        nIndex == CPcManager::kOwnIndex ||
        (nIndex >= 0 && nIndex < CPcManager::kMaxPcs &&
         (g_Pc.m_PcTable[nIndex].nUnique != -1 && g_Pc.m_PcTable[nIndex].nUnique == g_Pc.GetMyUniqueId()));
    if (bOwn) {
        OpenWindow(kOwnPopupWindow);
        CInterfaceMenu& w = m_pInterfaceMenu[kOwnPopupWindow];
        // The distance is taken from where control 0 stands after OpenWindow. With control 0 at x
        // 300 and a target of 450, all controls move 150 to the right.
        MoveWindowBy(kOwnPopupWindow, px - static_cast<int>(w.m_Controls[0].m_fX),
                     py - static_cast<int>(w.m_Controls[0].m_fY));
        // The toggles are refreshed from the mode flags at each opening. The pairs for flags 10,
        // 11, 12 and 16 must match those in SetServerOption, which updates the same controls when
        // an option changes.
        w.m_Controls[0].m_nPressed = m_byModeFlag[3];
        w.m_Controls[1].m_nPressed = m_byModeFlag[10];
        w.m_Controls[2].m_nPressed = m_byModeFlag[12];
        w.m_Controls[3].m_nPressed = m_byModeFlag[11];
        w.m_Controls[4].m_nPressed = m_byModeFlag[16];
        return false;
    }
    if (nIndex < 0 || nIndex >= CPcManager::kMaxPcs)
        return false;
    // A popup for another player opens only while both target values and all invite values are -1.
    // Otherwise the method leaves before it overwrites the target that is still in use.
    const bool bFree =
        m_nTargetValues[0] == -1 && m_nTargetValues[1] == -1 &&
        std::all_of(std::begin(m_nInviteValues), std::end(m_nInviteValues), [](int v) { return v == -1; });
    if (!bFree)
        return false;
    // Index and unique id are stored as a pair, and the first of them being set already makes the
    // next call for another player stop at the test above.
    m_nTargetValues[0] = nIndex;
    m_nTargetValues[1] = g_Pc.m_PcTable[nIndex].nUnique;
    OpenWindow(kPlayerPopupWindow);
    CInterfaceMenu& w = m_pInterfaceMenu[kPlayerPopupWindow];
    MoveWindowBy(kPlayerPopupWindow, px - static_cast<int>(w.m_Controls[0].m_fX),
                 py - static_cast<int>(w.m_Controls[0].m_fY));
    if (g_Pc.m_nUnitePartner != -1)
        w.m_Controls[3].m_nPressed = 1;
    else
        w.m_Controls[0].m_nPressed = 1;
    // The order differs from window 22: here control 1 shows flag 11 and control 2 flag 10, while
    // there flag 10 belongs to control 1 and flag 11 to control 3.
    w.m_Controls[1].m_nPressed = m_byModeFlag[11];
    w.m_Controls[2].m_nPressed = m_byModeFlag[10];
    w.m_Controls[4].m_nPressed = 1;
    w.m_Controls[5].m_nPressed = 1;
    w.m_Controls[6].m_nPressed = g_Pc.m_MyEntry.nGuild != -1 ? 1 : 0;
    return false;
}

void CInterfaceManager::SetServerOption(int nType, int nValue) {
    // Only the low byte of nValue is kept, so 256 becomes 0 and counts as off.
    const uint8_t byValue = static_cast<uint8_t>(nValue);
    CInterfaceMenu& bar = m_pInterfaceMenu[kBarWindow];
    CInterfaceMenu& own = m_pInterfaceMenu[kOwnPopupWindow];
    // The mode switches: the flag, window 22's toggle and the message shown
    // when the mode goes off.
    auto modeSwitch = [&](int nControl, int nOffMessage) {
        // The flag's index is nType itself, so this may be called only from cases whose number is
        // a valid index into m_byModeFlag. The earlier value is not compared: a repeated
        // switch-off shows its message again.
        m_byModeFlag[nType] = byValue;
        own.m_Controls[nControl].m_nPressed = byValue;
        if (byValue == 0)
            ShowSystemMessage(nOffMessage);
    };
    switch (nType) {
    case 2:
        bar.m_Controls[44].m_nPressed = byValue;
        break;
    case 3:
        m_byModeFlag[3] = byValue;
        break;
    case 4:
        bar.m_Controls[43].m_nPressed = byValue;
        break;
    case 5:
        bar.m_Controls[45].m_nPressed = byValue;
        break;
    case 10:
        modeSwitch(1, 125);
        break;
    case 11:
        modeSwitch(3, 126);
        break;
    case 12:
        modeSwitch(2, 127);
        break;
    case 16:
        modeSwitch(4, 325);
        break;
    default:
        break;
    }
}

// Also drops the party selection. Control 0 is only hidden; its position still serves as the
// anchor for CoverEmptyRows on the other two tabs.
void CInterfaceManager::HideCommunityMainTab() {
    CInterfaceMenu& w = m_pInterfaceMenu[kCommunityWindow];
    w.m_Controls[0].m_bHidden = 1;
    SetHiddenRange(w, 6, 26, 1);
    m_bPartyTabShown = 0;
    m_nPartySelected = -1;
}

void CInterfaceManager::ShowCommunityMainTab() {
    // Both tabs are hidden before anything is shown, because their hide ranges overlap with shared
    // controls. The second call finds both scroll offsets at 0 and so puts the thumb back.
    HideGuildTab();
    HideFriendTab();
    CInterfaceMenu& w = m_pInterfaceMenu[kCommunityWindow];
    w.m_Controls[3].m_nPressed = 1;
    SetPressedList(w, {4, 5}, 0);
    SetHiddenList(w, {27, 28, 68, 73}, 1);
    w.m_Controls[0].m_bHidden = 0;
    SetHiddenRange(w, 6, 26, 0);
    m_bPartyTabShown = 1;
    w.m_Controls[112].m_bHidden = 1;
}

// Clears the selection (255 means none) and the scroll offset but keeps m_FriendRows and
// m_nFriendCount, so the rows are still there when the tab is shown again.
void CInterfaceManager::HideFriendTab() {
    CInterfaceMenu& w = m_pInterfaceMenu[kCommunityWindow];
    SetHiddenRange(w, 45, 57, 1);
    SetHiddenRange(w, 41, 44, 1);
    SetHiddenRange(w, 58, 67, 1);
    SetHiddenList(w, {1, 28}, 1);
    m_nFriendSelected = 255;
    m_nFriendTop = 0;
    // The thumb is shared with the guild list, so it stays where it is while that list is still
    // scrolled.
    if (m_nGuildTop == 0)
        ThumbBack(w);
}

void CInterfaceManager::ShowFriendTab() {
    HideCommunityMainTab();
    // This must run before the friend controls are shown: HideGuildTab hides 39 to 67, which
    // includes the friend tab's own 41 to 67.
    HideGuildTab();
    // The saved friends not yet in a row are appended after the rows in use;
    // a saved entry already shown (by id or name) is not listed twice.
    for (const FriendEntry& saved : g_GuildManager.m_Friends) {
        // An entry of -1 holds no friend, and its id would turn into the value that marks a free
        // row.
        if (saved.nCharacterId == -1)
            continue;
        if (m_nFriendCount >= kFriendRows)
            break;
        const uint32_t dwId = static_cast<uint32_t>(saved.nCharacterId);
        // The name is cut to 11 bytes plus a terminator before the search, so rows are compared
        // with the same shortened form that gets stored.
        char szName[12] = {};
        std::memcpy(szName, saved.szName, strnlen(saved.szName, sizeof(szName) - 1));
        bool bShown = false;
        for (int r = 0; r < std::min<int>(m_nFriendCount, kFriendRows) && !bShown; ++r)
            bShown = m_FriendRows[r].dwId == dwId || std::strcmp(m_FriendRows[r].szName, szName) == 0;
        if (bShown)
            continue;
        FriendRow& row = m_FriendRows[m_nFriendCount++];
        std::memcpy(row.szName, szName, sizeof(row.szName));
        row.byState = saved.byState;
        row.dwId = dwId;
    }
    CInterfaceMenu& w = m_pInterfaceMenu[kCommunityWindow];
    SetPressedList(w, {3, 4}, 0);
    w.m_Controls[5].m_nPressed = 1;
    SetHiddenList(w, {73, 27}, 1);
    w.m_Controls[1].m_bHidden = 0;
    SetHiddenRange(w, 41, 44, 0);
    SetHiddenRange(w, 58, 67, 0);
    SetHiddenRange(w, 45, 47, 0);
    // With 14 friends and a top of 6, 8 rows are in view. A top beyond the count gives 0 instead
    // of a negative number.
    const int n = std::clamp(int{m_nFriendCount} - int{m_nFriendTop}, 0, kRowsShown);
    SetHiddenRange(w, 48, 57, 1);
    for (int k = 0; k < n; ++k) {
        const int r = m_nFriendTop + k;
        // A free row within the view stays hidden but still counts in n, so the cover begins below
        // it.
        if (r < kFriendRows && !IsFriendRowFree(m_FriendRows[r]))
            w.m_Controls[48 + k].m_bHidden = 0;
    }
    SetHiddenList(w, {68, 113}, 0);
    ThumbBack(w);
    CoverEmptyRows(w, n);
}

// Resets selection and scroll offset like HideFriendTab, and also releases controls 48 and 54 of
// the bar window. The member data is left alone.
void CInterfaceManager::HideGuildTab() {
    CInterfaceMenu& w = m_pInterfaceMenu[kCommunityWindow];
    SetHiddenList(w, {1, 27, 28, 110}, 1);
    SetHiddenRange(w, 29, 38, 1);
    SetHiddenRange(w, 39, 67, 1);
    SetHiddenRange(w, 75, 109, 1);
    m_nGuildSelected = 255;
    m_nGuildTop = 0;
    SetPressedList(m_pInterfaceMenu[kBarWindow], {48, 54}, 0);
    if (m_nFriendTop == 0)
        ThumbBack(w);
}

void CInterfaceManager::ShowGuildTab() {
    HideCommunityMainTab();
    HideFriendTab();
    CInterfaceMenu& w = m_pInterfaceMenu[kCommunityWindow];
    w.m_Controls[1].m_bHidden = 0;
    SetPressedList(w, {3, 5}, 0);
    w.m_Controls[4].m_nPressed = 1;
    w.m_Controls[73].m_bHidden = 1;
    SetHiddenRange(w, 29, 38, 1);
    SetHiddenRange(w, 75, 84, 1);
    // The range is shown as a whole and control 40 is then hidden again, so these two steps must
    // stay in this order.
    SetHiddenRange(w, 39, 44, 0);
    w.m_Controls[40].m_bHidden = 1;
    SetHiddenRange(w, 58, 67, 0);
    SetHiddenRange(w, 85, 95, 0);
    SetHiddenRange(w, 100, 109, 1);
    w.m_Controls[110].m_bHidden = 0;

    // Capping the count at the array's size keeps m_nGuildTop + k below the end of m_GuildMembers
    // in both loops that follow.
    const int nCount = std::min<int>(m_nGuildMemberCount, static_cast<int>(std::size(m_GuildMembers)));
    const int n = std::clamp(nCount - int{m_nGuildTop}, 0, kRowsShown);
    for (int k = 0; k < n; ++k) {
        // Each row has two controls in the same view, 29 + k for online and 75 + k for any other
        // state, and exactly one of them is shown.
        const bool bOnline = m_GuildMembers[m_nGuildTop + k].nOnline == 1;
        w.m_Controls[29 + k].m_bHidden = bOnline ? 0 : 1;
        w.m_Controls[75 + k].m_bHidden = bOnline ? 1 : 0;
    }
    // The grade icons: one of 96..99 moves onto the row of a graded member
    // (a later row takes it over), other rows show their plain mark.
    SetHiddenRange(w, 96, 99, 1);
    for (int k = 0; k < n; ++k) {
        int nIcon = -1;
        // The icon numbers do not follow the order of the grades: 100, 90, 80 and 70 use 96, 98,
        // 99 and 97.
        switch (m_GuildMembers[m_nGuildTop + k].nGrade) {
        case 100:
            nIcon = 96;
            break;
        case 90:
            nIcon = 98;
            break;
        case 80:
            nIcon = 99;
            break;
        case 70:
            nIcon = 97;
            break;
        default:
            break;
        }
        // The plain marks 100 to 109 were all hidden above, so a graded row only needs its icon
        // moved. The icon copies the mark's current coordinates, which keeps it right after the
        // window has been moved.
        MenuControl& place = w.m_Controls[100 + k];
        if (nIcon < 0) {
            place.m_bHidden = 0;
            continue;
        }
        MenuControl& icon = w.m_Controls[nIcon];
        icon.m_fX = place.m_fX;
        icon.m_fY = place.m_fY;
        icon.m_bHidden = 0;
    }
    SetHiddenList(w, {68, 112}, 0);
    CoverEmptyRows(w, n);
}
