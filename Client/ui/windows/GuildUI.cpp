/*
 * Draws the guild windows from the shared interface state and turns their buttons into guild
 * requests. The member list, edit boxes and controls are held by the interface manager; this class
 * keeps the scroll position and the grade choice. Each Send method checks its window or the
 * choice, fills a zeroed message and sends it, and the member records are not changed here. A
 * grade change runs in order through OnOpenGradeWindow, ToggleGrade and SendGradeChange, since
 * each builds on the marks and fields set before it.
 */
#include "ui/windows/GuildUI.h"

#include "net/ClientSession.h"
#include "net/DbcsText.h"
#include "platform/GfxFont.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/InterfaceRequests.h"
#include "ui/windows/GuildManager.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

namespace {

constexpr int kCreateWindow = 64;
constexpr int kInviteWindow = 67;
constexpr int kMemberWindow = 71;
constexpr int kGradeWindow = 72;
constexpr int kNoticeWindow = 73;
constexpr int kExpelWindow = 76;
constexpr int kFirstRowButton = 6;
constexpr int kRowPitch = 20;
constexpr uint32_t kMemberTextColour = 0xFF000000u;

CInterfaceManager& Ui() {
    return g_InterfaceManager;
}

// Copies a text into a field of nSize bytes: at most nSize - 1 bytes, cut at
// a character boundary; the rest of the field stays zero.
void PutText(char* pField, int nSize, const char* pszText, int nTextSize) {
    // The length scan stops at nTextSize, so a source without a terminator is not overrun. The
    // field gets its own terminator from the caller's zeroed message: a 12-byte name field takes
    // 11 bytes at most.
    const int nLength = static_cast<int>(::strnlen(pszText, static_cast<size_t>(nTextSize)));
    const int nTake = DbcsCutLength(pszText, nLength, nSize - 1);
    std::memcpy(pField, pszText, static_cast<size_t>(nTake));
}

void SendGuild(Cm352Msg& msg) {
    msg.header.wType = CM_352;
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
}

// The rectangle of a control of a window, moved down by dy.
plat::GfxRect ControlRect(int nWindow, int nControl, int dy = 0) {
    const MenuControl& c = Ui().m_pInterfaceMenu[nWindow].m_Controls[nControl];
    return {c.m_rcScreen[0], c.m_rcScreen[1] + dy, c.m_rcScreen[2], c.m_rcScreen[3] + dy};
}

void DrawBoxAt(CEditBox& box, int nWindow, int nControl, uint32_t dwColour, int nMode) {
    const MenuControl& c = Ui().m_pInterfaceMenu[nWindow].m_Controls[nControl];
    box.Draw(static_cast<int>(c.m_fX), static_cast<int>(c.m_fY), dwColour, nMode);
}

const char* GradeName(int nGrade) {
    int nEntry = 284;
    switch (nGrade) {
    case 70:
        nEntry = 280;
        break;
    case 80:
        nEntry = 281;
        break;
    case 90:
        nEntry = 282;
        break;
    case CGuildUI::kMaster:
        nEntry = 283;
        break;
    default:
        break;
    }
    return Ui().GetInterfaceText(0, nEntry);
}

// The slot of a grade among the check marks (controls 7, 8, 9) and
// buttons (1, 2, 3): the grade letters are the grades 70, 80 and 90.
int GradeSlot(int nGrade) {
    switch (nGrade) {
    case 'F': // 70
        return 0;
    case 'P': // 80
        return 1;
    case 'Z': // 90
        return 2;
    default:
        return -1;
    }
}

} // namespace

int CGuildUI::GetMemberCount() const {
    // The count is kept within the array, so loops bounded by it can index m_GuildMembers
    // directly.
    return std::min<int>(Ui().m_nGuildMemberCount, static_cast<int>(std::size(Ui().m_GuildMembers)));
}

int CGuildUI::FindOwnMember() const {
    const int nOwn = g_Pc.GetMyUniqueId();
    for (int i = 0; i < GetMemberCount(); ++i)
        if (Ui().m_GuildMembers[i].nUniqueId == nOwn)
            return i;
    return -1;
}

void CGuildUI::DrawCreateNameBox(uint8_t byRed, uint8_t byGreen, uint8_t byBlue) {
    if (!Ui().IsWindowShown(kCreateWindow))
        return;
    // Packed as alpha, red, green, blue with full alpha: 255, 128, 0 gives 0xFFFF8000.
    const uint32_t dwColour = 0xFF000000u | uint32_t{byRed} << 16 | uint32_t{byGreen} << 8 | byBlue;
    DrawBoxAt(Ui().m_EditBox[16], kCreateWindow, 6, dwColour, 16);
}

void CGuildUI::SendCreateGuild(uint8_t byRed, uint8_t byGreen, uint8_t byBlue) {
    if (!Ui().IsWindowShown(kCreateWindow) || !g_Session.CheckNameInput())
        return;
    Cm353Msg msg = {};
    msg.header.wType = CM_353;
    const char* pszName = Ui().m_EditBox[16].GetText();
    PutText(msg.szName, sizeof(msg.szName), pszName, CEditBox::kTextSize);
    msg.byRed = byRed;
    msg.byGreen = byGreen;
    msg.byBlue = byBlue;
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
}

void CGuildUI::OnOpenMemberList() {
    // The list opens at its first member; the row buttons stay hidden until DrawMemberList decides
    // for each filled row.
    m_byTopRow = 0;
    CInterfaceMenu& w = Ui().m_pInterfaceMenu[kMemberWindow];
    for (int i = 0; i < kRowsShown; ++i)
        w.m_Controls[kFirstRowButton + i].m_bHidden = 1;
    // The scroll thumb back to the top of its track.
    w.m_Controls[30].m_fY = w.m_Controls[29].m_fY;
    w.CalcControlRect(30);
}

void CGuildUI::OnOpenGradeWindow() {
    CInterfaceMenu& w = Ui().m_pInterfaceMenu[kGradeWindow];
    // Start with all three grades on offer and no mark set; the member loop then takes away what
    // is held.
    for (int k = 0; k < 3; ++k) {
        w.m_Controls[1 + k].m_bHidden = 0;
        w.m_Controls[7 + k].m_bHidden = 1;
    }
    m_byCurrentGrade = 0;
    // kUntouched differs from 0, which means that a mark was cleared, so SendGradeChange can tell
    // an unused window from a removal.
    m_byChosenGrade = kUntouched;
    m_byGradeCode = 0;
    const int s = Ui().m_byGradeMember;
    for (int i = 0; i < GetMemberCount(); ++i) {
        const int k = GradeSlot(Ui().m_GuildMembers[i].nGrade);
        if (k < 0)
            continue;
        // The window's own member keeps the button of its grade and shows the mark, while a grade
        // held by someone else loses both. If the member has 80 and another has 70, mark 8 shows
        // and button 1 goes.
        if (i == s) {
            w.m_Controls[7 + k].m_bHidden = 0;
        } else {
            // Each officer grade is held by one member at most.
            w.m_Controls[1 + k].m_bHidden = 1;
            w.m_Controls[7 + k].m_bHidden = 1;
        }
    }
    // Stays 0 for a member without an officer grade, the master included, and for an index past
    // the list.
    if (s < GetMemberCount() && GradeSlot(Ui().m_GuildMembers[s].nGrade) >= 0)
        m_byCurrentGrade = static_cast<uint8_t>(Ui().m_GuildMembers[s].nGrade);
}

void CGuildUI::OnOpenNoticeWindow() {
    const int nSlot = g_GuildManager.FindGuild(g_Pc.m_MyEntry.nGuild);
    if (nSlot != CGuildManager::kNotFound)
        Ui().m_NoticeEditBox.SetText(g_GuildManager.m_Guilds[nSlot].szNotice);
}

void CGuildUI::DrawMemberList() {
    CInterfaceManager& ui = Ui();
    if (!ui.IsWindowShown(kMemberWindow))
        return;
    const int nOwn = FindOwnMember();
    const int nOwnGrade = nOwn >= 0 ? ui.m_GuildMembers[nOwn].nGrade : 0;
    plat::GfxFont* pFont = ui.m_pFont.get();
    constexpr uint32_t kFlags = plat::kTextLeft | plat::kTextVCenter | plat::kTextSingleLine;
    if (pFont != nullptr) {
        pFont->Begin();
        const char* pszGuild = g_GuildManager.GuildName(g_GuildManager.FindGuild(g_Pc.m_MyEntry.nGuild));
        pFont->DrawText(pszGuild, ControlRect(kMemberWindow, 1), kFlags, kMemberTextColour);
    }
    CInterfaceMenu& w = ui.m_pInterfaceMenu[kMemberWindow];
    // With 23 members and top row 20, three rows are drawn; a top row past the end gives a
    // negative difference, clamped to none.
    const int n = std::clamp(GetMemberCount() - int{m_byTopRow}, 0, kRowsShown);
    for (int i = 0; i < n; ++i) {
        const GuildMemberRecord& member = ui.m_GuildMembers[m_byTopRow + i];
        // Row buttons follow the own grade: by default just the own row has one, grade 80 gets one
        // on each row except the master's, and the master on all rows.
        bool bShown = member.nUniqueId == g_Pc.GetMyUniqueId();
        if (nOwnGrade == 80)
            bShown = member.nGrade != kMaster;
        else if (nOwnGrade == kMaster)
            bShown = true;
        w.m_Controls[kFirstRowButton + i].m_bHidden = bShown ? 0 : 1;
        if (pFont == nullptr)
            continue;
        const int dy = i * kRowPitch;
        // The copy is one byte longer than the field, so a name that fills the field is still
        // terminated.
        char szName[sizeof(member.szName) + 1] = {};
        std::memcpy(szName, member.szName, sizeof(member.szName));
        char szTitle[sizeof(member.szTitle) + 1] = {};
        std::memcpy(szTitle, member.szTitle, sizeof(member.szTitle));
        pFont->DrawText(szName, ControlRect(kMemberWindow, 3, dy), kFlags, kMemberTextColour);
        pFont->DrawText(ui.GetJobName(member.nJob), ControlRect(kMemberWindow, 4, dy), kFlags,
                        kMemberTextColour);
        pFont->DrawText(GradeName(member.nGrade), ControlRect(kMemberWindow, 2, dy), kFlags,
                        kMemberTextColour);
        pFont->DrawText(szTitle, ControlRect(kMemberWindow, 19, dy), kFlags, kMemberTextColour);
    }
    if (pFont != nullptr)
        pFont->End();
}

void CGuildUI::DrawInviteNameBox() {
    if (Ui().IsWindowShown(kInviteWindow))
        DrawBoxAt(Ui().m_EditBox[17], kInviteWindow, 1, kMemberTextColour, 17);
}

void CGuildUI::DrawNoticeBox() {
    if (!Ui().IsWindowShown(kNoticeWindow))
        return;
    const MenuControl& c = Ui().m_pInterfaceMenu[kNoticeWindow].m_Controls[1];
    Ui().m_NoticeEditBox.DrawWrapped(static_cast<int>(c.m_fX), static_cast<int>(c.m_fY), kMemberTextColour,
                                     nullptr);
}

void CGuildUI::DrawExpelNameBox() {
    if (Ui().IsWindowShown(kExpelWindow))
        DrawBoxAt(Ui().m_EditBox[18], kExpelWindow, 1, kMemberTextColour, 17);
}

void CGuildUI::SendInvite() {
    CInterfaceManager& ui = Ui();
    if (!ui.IsWindowShown(kInviteWindow))
        return;
    const char* pszName = ui.m_EditBox[17].GetText();
    const int nLength = static_cast<int>(std::strlen(pszName));
    if (nLength == 0) {
        ui.ShowSystemMessage(324);
        return;
    }
    if (!DbcsIsSingleToken(pszName, nLength, kNameSeparators) ||
        !g_Session.FilterWords(pszName, 1, nullptr, 0)) {
        ui.ShowSystemMessage(323);
        return;
    }
    const int nSelected = ui.m_nGuildSelected;
    if (nSelected >= GetMemberCount())
        return;
    // The id is that of the selected member, while the name is the one typed for the invitation.
    Cm352Msg msg = {};
    msg.bySubCommand = 3;
    msg.nId = ui.m_GuildMembers[nSelected].nUniqueId;
    PutText(msg.szName, sizeof(msg.szName), pszName, nLength);
    SendGuild(msg);
}

void CGuildUI::SendExpel() {
    CInterfaceManager& ui = Ui();
    if (!ui.IsWindowShown(kExpelWindow) || g_Pc.GetMyUniqueId() != g_GuildManager.GetGuildMasterId())
        return;
    const char* pszName = ui.m_EditBox[18].GetText();
    const int nMember = FindMemberIndexByName(pszName);
    if (nMember < 0) {
        ui.ShowSystemMessage(326);
        return;
    }
    const GuildMemberRecord& member = ui.m_GuildMembers[nMember];
    if (member.nOnline == 0) {
        ui.ShowSystemMessage(320);
        return;
    }
    // Only the master gets this far, so this stops the master from expelling himself.
    if (member.nUniqueId == g_Pc.GetMyUniqueId()) {
        ui.ShowSystemMessage(327);
        return;
    }
    Cm352Msg msg = {};
    msg.bySubCommand = 4;
    msg.nId = member.nUniqueId;
    PutText(msg.szName, sizeof(msg.szName), pszName, CEditBox::kTextSize);
    SendGuild(msg);
}

void CGuildUI::SendNotice() {
    CInterfaceManager& ui = Ui();
    if (!ui.IsWindowShown(kNoticeWindow))
        return;
    Cm352Msg msg = {};
    msg.bySubCommand = 6;
    PutText(msg.szNotice, sizeof(msg.szNotice), ui.m_NoticeEditBox.GetText(),
            CNoticeEditBox::kNoticeTextSize);
    SendGuild(msg);
}

bool CGuildUI::ToggleGrade(int nGrade) {
    const int k = GradeSlot(nGrade);
    if (k < 0)
        return true;
    CInterfaceMenu& w = Ui().m_pInterfaceMenu[kGradeWindow];
    // Hiding the other marks first keeps at most one shown, which SendGradeChange relies on when
    // it reads them.
    for (int other = 0; other < 3; ++other)
        if (other != k)
            w.m_Controls[7 + other].m_bHidden = 1;
    MenuControl& mark = w.m_Controls[7 + k];
    // A second press on the same grade clears its mark and the choice becomes 0. From no mark, 80
    // gives 'P'; 80 again gives 0.
    if (mark.m_bHidden != 0) {
        mark.m_bHidden = 0;
        // The letter codes equal the grade numbers, so the choice can be compared directly with
        // m_byCurrentGrade.
        m_byChosenGrade = static_cast<uint8_t>("FPZ"[k]);
    } else {
        mark.m_bHidden = 1;
        m_byChosenGrade = 0;
    }
    return true;
}

void CGuildUI::SendGradeChange(int nMember) {
    // Nothing is sent for an untouched window or a choice that ends where it began, such as 'P'
    // off and on again for a member of grade 80.
    if (m_byChosenGrade == kUntouched || m_byChosenGrade == m_byCurrentGrade)
        return;
    // A held grade with no new mark is a removal: current 80 and choice 0 give 200.
    if (m_byCurrentGrade != 0 && m_byChosenGrade == 0)
        m_byGradeCode = 200;
    if (m_byGradeCode != 200) {
        const MenuControl* marks = &Ui().m_pInterfaceMenu[kGradeWindow].m_Controls[7];
        // The codes run against the order of the grades: mark 7 (grade 70) gives 102, mark 8 (80)
        // gives 101 and mark 9 (90) gives 100.
        m_byGradeCode = marks[0].m_bHidden == 0   ? 102
                        : marks[1].m_bHidden == 0 ? 101
                        : marks[2].m_bHidden == 0 ? 100
                                                  : 0;
    }
    // A code of 0 means no mark was shown; the caller's index is checked before it reaches the
    // array.
    if (m_byGradeCode == 0 || nMember < 0 || nMember >= GetMemberCount())
        return;
    Cm352Msg msg = {};
    msg.bySubCommand = m_byGradeCode;
    msg.nId = Ui().m_GuildMembers[nMember].nUniqueId;
    SendGuild(msg);
}

uint8_t CGuildUI::FindMemberByGrade(int nGrade) const {
    // The lowest index wins. It fits the byte and cannot be mistaken for kNoMember, as the list
    // holds far fewer than 255 members.
    for (int i = 0; i < GetMemberCount(); ++i)
        if (Ui().m_GuildMembers[i].nGrade == nGrade)
            return static_cast<uint8_t>(i);
    return kNoMember;
}

int CGuildUI::FindMemberIndexByName(const char* pszName) const {
    // A null name counts as empty, which can match only a record whose name is empty.
    const std::string_view name = pszName != nullptr ? pszName : "";
    for (int i = 0; i < GetMemberCount(); ++i) {
        const GuildMemberRecord& member = Ui().m_GuildMembers[i];
        // The view ends at the terminator or at the field's end, and whole lengths are compared,
        // so "Ann" does not match "Anna".
        const std::string_view own(member.szName, ::strnlen(member.szName, sizeof(member.szName)));
        if (own == name)
            return i;
    }
    return -1;
}

int CGuildUI::FindMemberIdByName(const char* pszName) const {
    const int i = FindMemberIndexByName(pszName);
    return i >= 0 ? Ui().m_GuildMembers[i].nUniqueId : -1;
}

void CGuildUI::SetTopLine(int nLine) {
    // Kept in a byte: -1 becomes 0 and 300 becomes 255. The member count is not consulted;
    // DrawMemberList draws no rows past the end.
    m_byTopRow = static_cast<uint8_t>(std::clamp(nLine, 0, 255));
}
