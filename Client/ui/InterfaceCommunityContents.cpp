// Contents of the community windows: the three tabs of window 14 with the
// right click on a name, the invitation (16) that declines by itself when
// its time runs out, and the plain name lists (50 friends, 52 guild members).
#include "app/FrameTime.h"
#include "app/InputManager.h"
#include "app/Mouse.h"
#include "net/ClientSession.h"
#include "net/MessageTypes.h"
#include "net/SessionMessages.h"
#include "platform/Clock.h"
#include "platform/GfxFont.h"
#include "platform/ImeEditField.h"
#include "player/ChatCommandMessages.h"
#include "player/PcManager.h"
#include "ui/CommunityRequests.h"
#include "ui/InterfaceManager.h"
#include "ui/InterfaceRequests.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Window 14 holds the party, guild and friend tabs. DrawCommunityLists tells them apart by the
// hidden flags of its controls, not by a tab number.
constexpr int kListWindow = 14;
constexpr int kInviteWin = 16;
constexpr int kListNamePopup = 88;
constexpr uint32_t kListBlack = 0xFF000000u;
constexpr int kListRows = 10;
// The size counts a terminating zero, so InviteLine lets at most 99 bytes of text through.
constexpr size_t kInviteLineSize = 100;

// The view ends at the first zero or at the field's size, so a field filled to its last byte is
// not read past its end. It owns nothing: the field must stay unchanged while the view is in use.
std::string_view ListFieldText(const char* p, size_t size) {
    return std::string_view(p, strnlen(p, size));
}

// A row of a name list: its name, its job name and the rectangle of each.
struct ListRow {
    // Points into the interface's own member arrays, so a row is good only within the
    // DrawCommunityLists call that built it.
    std::string_view name;
    const char* pszJob;
    plat::GfxRect nameRect;
    plat::GfxRect jobRect;
    // Stays empty for party and friend rows, and the drawing loop then skips it.
    std::string_view extra; // the guild rows' second text
    plat::GfxRect extraRect;
};

// The length sent comes from the static type, so pass the concrete message struct, not a reference
// to a base of it. The callers zero the struct first, so fields they leave alone go out as zero.
template <typename Msg> void InviteSend(Msg& msg) {
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
}

// Left and top edges count as inside, right and bottom do not. A name at r to r + 13 is hit on r +
// 12 but not on r + 13.
bool IsInside(const plat::GfxRect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Without a mouse object every button reads as up, so the callers need no null check of their own.
bool IsListButtonDown(int nButton) {
    return g_Input.m_pMouse != nullptr && g_Input.m_pMouse->IsButtonDown(nButton);
}

// A line of the invitation: at most 100 bytes, cut at a character boundary.
std::string InviteLine(std::string text) {
    text.resize(plat::Cp949CutLength(text, kInviteLineSize - 1));
    return text;
}

} // namespace

// Collects the rows of the visible tab first, then draws them and tests the mouse against the same
// rectangles, so the click areas follow the drawn names. Returns early when no list is showing.
void CInterfaceManager::DrawCommunityLists() {
    CInterfaceMenu& w = m_pInterfaceMenu[kListWindow];
    // Cleared ahead of the early returns, so the flag does not stay set once the list under the
    // cursor is gone.
    m_bMouseOverListName = 0;
    const int x = static_cast<int>(w.m_Controls[0].m_fX), y = static_cast<int>(w.m_Controls[0].m_fY);
    std::vector<ListRow> rows;
    if (w.m_Controls[0].m_bHidden == 0) {
        if (m_bInParty == 0 || m_bPartyTabShown == 0)
            return;
        const int n = std::clamp(m_nPartyCount, 0, kPartySize);
        for (int i = 0; i < n; ++i) {
            const int r = y + 78 + 24 * i;
            const PartyMember& m = m_PartyList[i];
            rows.push_back({ListFieldText(m.szName, sizeof(m.szName)),
                            GetJobName(m.byJob),
                            {x + 99, r, x + 187, r + 13},
                            {x + 197, r, x + 279, r + 13},
                            {},
                            {}});
        }
    } else {
        if (w.m_Controls[1].m_bHidden != 0)
            return;
        // Control 39 marks the guild list and is tested before control 45, the friend list. If
        // both were visible, the guild list would be the one drawn.
        if (w.m_Controls[39].m_bHidden == 0) {
            const int nCount =
                std::min<int>(m_nGuildMemberCount, static_cast<int>(std::size(m_GuildMembers)));
            // At most ten rows from the scroll position. With 37 members and a top of 30, n is 7;
            // a top of 40 gives -3, which is clamped to 0, so the index below stays under the
            // count.
            const int n = std::clamp(nCount - int{m_nGuildTop}, 0, kListRows);
            // The rectangle is calculated before it is read. Only its left and right edges are
            // used, for the title column; the height comes from the row.
            w.CalcControlRect(86);
            const int32_t* job = w.m_Controls[86].m_rcScreen;
            for (int k = 0; k < n; ++k) {
                const GuildMemberRecord& m = m_GuildMembers[m_nGuildTop + k];
                // A record without an id is skipped while k still advances, so its line stays
                // blank and the rows below keep their places.
                if (m.nUniqueId == 0)
                    continue;
                const int r = y + 76 + 20 * k;
                rows.push_back({ListFieldText(m.szName, sizeof(m.szName)),
                                GetJobName(m.nJob),
                                {x + 24, r, x + 112, r + 13},
                                {x + 94, r, x + 180, r + 13},
                                ListFieldText(m.szTitle, sizeof(m.szTitle)),
                                {job[0], r, job[2], r + 13}});
            }
        } else if (w.m_Controls[45].m_bHidden == 0) {
            const int nCount = std::min<int>(m_nFriendCount, kFriendRows);
            const int n = std::clamp(nCount - int{m_nFriendTop}, 0, kListRows);
            for (int k = 0; k < n; ++k) {
                const FriendRow& f = m_FriendRows[m_nFriendTop + k];
                const int r = y + 76 + 20 * k;
                rows.push_back({ListFieldText(f.szName, sizeof(f.szName)),
                                GetJobName(f.byState),
                                {x + 24, r, x + 112, r + 13},
                                {x + 94, r, x + 180, r + 13},
                                {},
                                {}});
            }
        } else {
            return;
        }
    }

    // Only the text depends on the font. The mouse handling below runs without one as well.
    if (m_pFont) {
        m_pFont->Begin();
        for (const ListRow& row : rows) {
            m_pFont->DrawText(row.name, row.nameRect, plat::kTextLeft | plat::kTextNoPrefix, kListBlack);
            m_pFont->DrawText(row.pszJob, row.jobRect, plat::kTextLeft | plat::kTextNoPrefix, kListBlack);
            if (!row.extra.empty())
                m_pFont->DrawText(row.extra, row.extraRect, plat::kTextLeft | plat::kTextNoPrefix,
                                  kListBlack);
        }
        m_pFont->End();
    }

    int mx = 0, my = 0;
    g_Input.GetCursorPos(mx, my);
    bool bHovered = false, bPressed = false;
    const ListRow* pTarget = nullptr;
    // Rows are 20 or 24 pixels apart and names 13 high, so no two name rectangles overlap and at
    // most one row matches.
    for (const ListRow& row : rows) {
        if (!IsInside(row.nameRect, mx, my))
            continue;
        bHovered = true;
        if (IsListButtonDown(CMouse::kLeftButton))
            bPressed = true;
        // The pointer into the vector stays valid because no row is added after this point.
        if (IsListButtonDown(CMouse::kRightButton))
            pTarget = &row;
    }
    if (bHovered)
        m_bMouseOverListName = 1;
    if (bPressed)
        CloseWindow(kListNamePopup);
    if (pTarget == nullptr)
        return;
    const uint32_t now = plat::TickCount();
    // Whole tenths of a second are compared: 199 ms gives 1 and is ignored, 200 ms gives 2 and
    // passes. Zero stands for no click so far, and the unsigned difference survives a wrap of the
    // tick count.
    if (m_dwListRightClickTime != 0 && (now - m_dwListRightClickTime) / 100 < 2)
        return;
    // Stamped before the name checks, so a click that only closes the popup, or lands on the own
    // name, starts the waiting time too.
    m_dwListRightClickTime = now;
    const std::string_view held = ListFieldText(m_szChatPopupName, sizeof(m_szChatPopupName));
    // A second right click on the name the popup already holds closes it. Another name falls
    // through and takes the popup over.
    if (pTarget->name == held && IsWindowShown(kListNamePopup)) {
        CloseWindow(kListNamePopup);
        return;
    }
    const PcTableEntry& own = g_Pc.m_MyEntry;
    if (pTarget->name == ListFieldText(own.szName, sizeof(own.szName)))
        return;
    // Zeroing the field and copying at most its size less one keeps the name terminated.
    std::memset(m_szChatPopupName, 0, sizeof(m_szChatPopupName));
    std::memcpy(m_szChatPopupName, pTarget->name.data(),
                std::min(pTarget->name.size(), sizeof(m_szChatPopupName) - 1));
    CInterfaceMenu& popup = m_pInterfaceMenu[kListNamePopup];
    popup.m_nOffsetX = mx;
    // Control 2's own y is taken off the cursor's: with the cursor at 300 and the control at 40,
    // the offset becomes 260.
    popup.m_nOffsetY = my - static_cast<int>(popup.m_Controls[2].m_fY);
    popup.m_Controls[4].m_bHidden = 1;
    popup.m_Controls[6].m_bHidden = 0;
    OpenWindow(kListNamePopup);
}

// Checks the deadline first and draws only while time is left. Control 7 being visible selects the
// friend form; OnSM_439 shows it when a friend request arrives.
void CInterfaceManager::DrawInvitationContents() {
    CInterfaceMenu& w = m_pInterfaceMenu[kInviteWin];
    const bool bFriendForm = w.m_Controls[7].m_bHidden == 0;
    // The signed difference keeps working when the clock wraps: a deadline of 0x10 at time
    // 0xFFFFFFF0 gives 32, still pending. A difference of 0 does not count as expired.
    if (static_cast<int32_t>(m_dwInviteDeadline - g_dwFrameTime) < 0) {
        // Time is up: the first pending request of the order is declined.
        if (m_nInviteValues[0] != -1) {
            PartyRequestMsg msg = {};
            msg.header.wType = CM_332;
            msg.byRequest = 3;
            msg.nUnique = m_nInviteValues[0];
            InviteSend(msg);
        } else if (m_nInviteValues[1] != -1) {
            UniteAnswerMsg msg = {};
            msg.header.wType = CM_324;
            msg.byAccept = 0;
            msg.nInviter = m_nInviteValues[1];
            InviteSend(msg);
        } else if (m_nInviteValues[2] != -1) {
            TradeRequestMsg msg = {};
            msg.header.wType = CM_271;
            msg.byKind = 6;
            msg.nValue = m_nInviteValues[2];
            msg.byValue = 0;
            InviteSend(msg);
        } else if (m_nInviteValues[3] == -1 && bFriendForm) {
            Cm439Msg msg = {};
            msg.header.wType = CM_439;
            std::memcpy(msg.szName, m_FriendRequester.szName, sizeof(msg.szName));
            // The copy above fills the whole field, so its last byte is set to zero to end the
            // name.
            msg.szName[sizeof(msg.szName) - 1] = '\0';
            msg.bySubCommand = 22;
            msg.nId = static_cast<int32_t>(m_FriendRequester.dwId);
            InviteSend(msg);
        }
        CloseWindow(kInviteWin);
        return;
    }

    // The last pending kind of the order gives the text and the requester.
    static constexpr int kKindTexts[4] = {2, 3, 4, 104};
    int nKindText = -1;
    int32_t nRequester = 0;
    // No break, so a later kind replaces an earlier one: values of 5, -1, 9, -1 give text 4 and
    // requester 9.
    for (int k = 0; k < 4; ++k) {
        if (m_nInviteValues[k] != -1) {
            nKindText = kKindTexts[k];
            nRequester = m_nInviteValues[k];
        }
    }
    // The friend form overrides whatever the loop found, since its requester is kept in
    // m_FriendRequester and not in the four values.
    if (bFriendForm) {
        nKindText = 83;
        nRequester = static_cast<int32_t>(m_FriendRequester.dwId);
    }
    if (nKindText < 0 || nRequester == 0)
        return;
    std::string name;
    if (bFriendForm) {
        name = ListFieldText(m_FriendRequester.szName, sizeof(m_FriendRequester.szName));
    } else {
        // The other kinds carry only an id, so the name must come from the player table, and the
        // index is checked before use. A friend request brings its own name and needs no table
        // entry.
        const int nIndex = g_Pc.FindPcIndex(nRequester);
        if (nIndex < 0 || nIndex >= CPcManager::kMaxPcs) {
            // The requester left.
            CloseWindow(kInviteWin);
            return;
        }
        const PcTableEntry& e = g_Pc.m_PcTable[nIndex];
        name = ListFieldText(e.szName, sizeof(e.szName));
    }
    if (!m_pFont)
        return;
    const std::string lines[3] = {InviteLine(name + GetInterfaceText(1, 0)),
                                  InviteLine(GetInterfaceText(1, nKindText)),
                                  InviteLine(GetInterfaceText(1, 1))};
    const int x = static_cast<int>(w.m_Controls[3].m_fX), y = static_cast<int>(w.m_Controls[3].m_fY);
    // The friend form is left aligned in 100 pixels, the others are centred in 130.
    const int left = bFriendForm ? x + 12 : x + 10, right = bFriendForm ? x + 112 : x + 140;
    const uint32_t flags = (bFriendForm ? plat::kTextLeft : plat::kTextCenter) | plat::kTextNoPrefix;
    m_pFont->Begin();
    for (int i = 0; i < 3; ++i) {
        const int top = y + 10 + 14 * i;
        m_pFont->DrawText(lines[i], {left, top, right, top + 14}, flags, kListBlack);
    }
    m_pFont->End();
}

// Shows the same arrays, counts and scroll positions as the guild and friend tabs of window 14, so
// a change to m_nFriendTop or m_nGuildTop moves both views.
void CInterfaceManager::DrawNameListContents(int nWindow) {
    if (!m_pFont || (nWindow != 50 && nWindow != 52))
        return;
    const CInterfaceMenu& w = m_pInterfaceMenu[nWindow];
    const int x = static_cast<int>(w.m_Controls[0].m_fX), y = static_cast<int>(w.m_Controls[0].m_fY);
    const bool bFriends = nWindow == 50;
    const int nCount = bFriends
                           ? std::min<int>(m_nFriendCount, kFriendRows)
                           : std::min<int>(m_nGuildMemberCount, static_cast<int>(std::size(m_GuildMembers)));
    const int nTop = bFriends ? m_nFriendTop : m_nGuildTop;
    const int n = std::clamp(nCount - nTop, 0, kListRows);
    m_pFont->Begin();
    for (int k = 0; k < n; ++k) {
        std::string_view name;
        const char* pszJob = nullptr;
        if (bFriends) {
            const FriendRow& f = m_FriendRows[nTop + k];
            name = ListFieldText(f.szName, sizeof(f.szName));
            pszJob = GetJobName(f.byState);
        } else {
            const GuildMemberRecord& m = m_GuildMembers[nTop + k];
            name = ListFieldText(m.szName, sizeof(m.szName));
            pszJob = GetJobName(m.nJob);
        }
        const int r = y + 82 + 20 * k;
        m_pFont->DrawText(name, {x + 16, r, x + 102, r + 13}, plat::kTextLeft | plat::kTextNoPrefix,
                          kListBlack);
        m_pFont->DrawText(pszJob, {x + 116, r, x + 194, r + 13}, plat::kTextLeft | plat::kTextNoPrefix,
                          kListBlack);
    }
    m_pFont->End();
}

// Each draw copies the typed text into m_szEntryField, so that field matches the box after every
// call.
void CInterfaceManager::DrawFriendNameBox() {
    CEditBox& box = m_EditBox[9];
    const std::string_view typed = box.GetText();
    // One byte is kept back for the terminator, and the cut does not split a two-byte character.
    const size_t n = plat::Cp949CutLength(typed, sizeof(m_szEntryField) - 1);
    std::memcpy(m_szEntryField, typed.data(), n);
    m_szEntryField[n] = '\0';
    // The box is rewritten only when something was cut off; otherwise its contents are left alone.
    if (n != typed.size())
        box.SetText(m_szEntryField);
    const MenuControl& c = m_pInterfaceMenu[43].m_Controls[0];
    m_EditBox[9].Draw(static_cast<int>(c.m_fX) + 14, static_cast<int>(c.m_fY) + 48, kListBlack, 0);
}
