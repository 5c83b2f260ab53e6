// Clicks of the windows between players: the community window (14) with its
// party, guild and friend tabs, the party list (7), the invitation (16), the
// actions on a selected player (23), the friend name box (43) and the name
// popups (84, 88).
#include "net/ClientSession.h"
#include "net/MessageTypes.h"
#include "net/SessionMessages.h"
#include "platform/ImeEditField.h"
#include "player/ChatCommandMessages.h"
#include "player/PcManager.h"
#include "ui/CommunityRequests.h"
#include "ui/InterfaceManager.h"
#include "ui/InterfaceRequests.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/GuildManager.h"
#include "ui/windows/GuildUI.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr int kCommunityWin = 14;
constexpr int kInvitationWin = 16;
constexpr int kPlayerActionWin = 23;
constexpr int kFriendNameWin = 43;
constexpr int kNameItemWin = 84;
constexpr int kNamePopupWin = 88;
constexpr int kNameItemCode = 0x100D9F25;
// Size of the name fields in the messages, terminator included, which leaves 11 bytes of text.
constexpr int kNameField = 12;
// Exclusive limit: two players of level 29 may unite, while level 30 on either side is refused.
constexpr int kMaxUniteLevel = 30;

// Party sub-commands of CM_332.
constexpr uint8_t kPartyCreate = 0;
constexpr uint8_t kPartyInvite = 1;
constexpr uint8_t kPartyAccept = 2;
constexpr uint8_t kPartyRefuse = 3;
constexpr uint8_t kPartyLeave = 5;
constexpr uint8_t kPartyLeader = 7;

// Sends the object as raw bytes with the size of its static type, so callers must pass the full
// message type; a reference to a smaller base or header would cut it short. Callers zero the
// message first, which leaves no stray stack bytes in unused fields.
template <typename Msg> void CommunitySend(Msg& msg) {
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
}

// nTarget is the player the command concerns; creating a party has none and passes -1.
void SendPartyCommand(uint8_t bySub, int32_t nTarget) {
    PartyRequestMsg msg = {};
    msg.header.wType = CM_332;
    msg.byRequest = bySub;
    msg.nUnique = nTarget;
    CommunitySend(msg);
}

// Used with kind 0 to ask a player for a trade, where byValue is 0, and with kind 6 to answer,
// where byValue is 1 for yes and 0 for no.
void SendTradeCommand(uint8_t byKind, int32_t nId, uint8_t byValue) {
    TradeRequestMsg msg = {};
    msg.header.wType = CM_271;
    msg.byKind = byKind;
    msg.nValue = nId;
    msg.byValue = byValue;
    CommunitySend(msg);
}

// Sub-command 0 invites the player nId, and 1 accepts the invitation that came with nId.
void SendGuildCommand(uint8_t bySub, int32_t nId) {
    Cm352Msg msg = {};
    msg.header.wType = CM_352;
    msg.bySubCommand = bySub;
    msg.nId = nId;
    CommunitySend(msg);
}

void SendUniteEndRequest() {
    Cm326Msg msg = {};
    msg.header.wType = CM_326;
    CommunitySend(msg);
}

// A text into a 12-byte field: at most 11 bytes cut at a character boundary,
// the rest zero.
void PutNameField(char (&field)[kNameField], std::string_view text) {
    // Cleared in full first, because the copy below writes just the text and the rest of the field
    // must be zero.
    std::memset(field, 0, sizeof(field));
    const size_t n = plat::Cp949CutLength(text, kNameField - 1);
    std::memcpy(field, text.data(), n);
}

// A name that fills its field has no terminator; strnlen stops at the field size, so the view
// stays inside it. The view owns nothing and is valid as long as the field is unchanged.
std::string_view FieldText(const char* p, size_t size) {
    return std::string_view(p, strnlen(p, size));
}

// The names compared with ASCII letters in either case; a double-byte
// character (lead byte 0x81..0xFE) compares byte for byte, because its trail
// byte may lie in the letter ranges.
bool SameFriendName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
        // A lead byte at the very end has no trail byte and falls through to the single-byte
        // comparison, so a[i + 1] is not read past the end.
        if (ca >= 0x81 && ca <= 0xFE && i + 1 < a.size()) {
            if (ca != cb || a[i + 1] != b[i + 1])
                return false;
            // Steps over the trail byte. Otherwise 0x81 0x41 and 0x81 0x61, two different
            // characters, would compare as equal through 'A' and 'a'.
            ++i;
            continue;
        }
        const auto fa = static_cast<unsigned char>(ca >= 'A' && ca <= 'Z' ? ca + 32 : ca);
        const auto fb = static_cast<unsigned char>(cb >= 'A' && cb <= 'Z' ? cb + 32 : cb);
        if (fa != fb)
            return false;
    }
    return true;
}

void SendNameRequest(std::string_view name) {
    NameRequestMsg msg = {};
    msg.header.wType = CM_478;
    PutNameField(msg.szName, name);
    CommunitySend(msg);
}

// The chat line whispers to the typed name.
void SetWhisperName(std::string_view name) {
    CChatManager& chat = g_ChatManager;
    std::memset(chat.m_szTypedTarget, 0, sizeof(chat.m_szTypedTarget));
    const size_t n = plat::Cp949CutLength(name, sizeof(chat.m_szTypedTarget) - 1);
    std::memcpy(chat.m_szTypedTarget, name.data(), n);
    // The typed name and a friend row are alternative targets, so setting one flag clears the
    // other. The friend lines of the community window set the same three flags the opposite way
    // round.
    chat.m_bWhisper = 1;
    chat.m_bTypedTarget = 1;
    chat.m_bFriendTarget = 0;
    g_InterfaceManager.SwitchChatTab(1);
}

bool IsControlShown(const CInterfaceMenu& w, int nControl) {
    return w.m_Controls[nControl].m_bHidden == 0;
}

} // namespace

// Searches the member list for the own id and returns that entry's grade. 0 means not listed and
// matches none of the grades the callers test for, so a player outside the list gets no rights.
int CInterfaceManager::GetOwnGuildGrade() const {
    const int own = g_Pc.GetMyUniqueId();
    // The count is limited to the array size, so a larger count cannot lead the loop past the end.
    const int n = std::min<int>(m_nGuildMemberCount, static_cast<int>(std::size(m_GuildMembers)));
    for (int i = 0; i < n; ++i)
        if (m_GuildMembers[i].nUniqueId != 0 && m_GuildMembers[i].nUniqueId == own)
            return m_GuildMembers[i].nGrade;
    return 0;
}

// Switches to the friend tab, then checks in turn for a full list, an empty name, a name already
// listed and the own name; the first failure shows its message and returns false. True means that
// the request was sent, not that the friend was added: the list is not changed here. A null name
// counts as empty.
bool CInterfaceManager::AddFriendByName(const char* pszName) {
    ShowFriendTab();
    const std::string_view typed = pszName != nullptr ? std::string_view(pszName) : std::string_view();
    // Cut to what the field can hold before comparing. A longer name would otherwise miss its own
    // 11-byte entry in the list and be sent as a duplicate.
    const std::string_view name = typed.substr(0, plat::Cp949CutLength(typed, kNameField - 1));
    if (m_nFriendCount >= kFriendRows) {
        ShowSystemMessage(219);
        return false;
    }
    if (name.empty()) {
        ShowSystemMessage(218);
        return false;
    }
    for (int r = 0; r < std::min<int>(m_nFriendCount, kFriendRows); ++r) {
        if (SameFriendName(FieldText(m_FriendRows[r].szName, kNameField), name)) {
            ShowSystemMessage(217);
            return false;
        }
    }
    const PcTableEntry& own = g_Pc.m_MyEntry;
    if (SameFriendName(FieldText(own.szName, sizeof(own.szName)), name)) {
        ShowSystemMessage(216);
        return false;
    }
    FriendListMsg msg = {};
    msg.header.wType = CM_458;
    msg.nOperation = 0;
    PutNameField(msg.szName, name);
    CommunitySend(msg);
    return true;
}

// Handles the numbered row ranges first, each ending in a return, and leaves single buttons to the
// switch. Counts are limited to their arrays up front, so the index checks below can rely on them.
// Most refusals are silent; rights are tested here before a request is sent or a window opened.
void CInterfaceManager::OnCommunityClick(int nControl) {
    CInterfaceMenu& w = m_pInterfaceMenu[kCommunityWin];
    const int nOwn = g_Pc.GetMyUniqueId();
    const bool bLeader = m_bInParty != 0 && IsPartyLeader(nOwn);
    const int nPartyCount = std::clamp(m_nPartyCount, 0, kPartySize);
    // The selection can outlive a change of the party, so it is checked against the present count
    // before it is used as an index.
    const bool bLine = m_nPartySelected >= 0 && m_nPartySelected < nPartyCount;
    const int nGuildCount = std::min<int>(m_nGuildMemberCount, static_cast<int>(std::size(m_GuildMembers)));
    const int nFriendCount = std::min<int>(m_nFriendCount, kFriendRows);
    const bool bMaster = g_Pc.m_MyEntry.nGuild != -1 && g_GuildManager.GetGuildMasterId() == nOwn;
    const bool bInGuild = g_Pc.m_MyEntry.nGuild != -1;

    if (nControl >= 19 && nControl <= 26) {
        m_nPartySelected = nControl - 19 < nPartyCount ? nControl - 19 : -1;
        return;
    }
    if (nControl >= 48 && nControl <= 57) {
        // Visible row plus scroll position: with the top at 5, control 50 means friend 7.
        const int nLine = m_nFriendTop + nControl - 48;
        if (nLine >= nFriendCount)
            return;
        g_ChatManager.m_nFriendTarget = nLine;
        g_ChatManager.m_bFriendTarget = 1;
        g_ChatManager.m_bTypedTarget = 0;
        g_ChatManager.m_bWhisper = 1;
        // Remembered so that closing this window with control 2 returns the chat to tab 0.
        m_bWhisperFromCommunity = 1;
        SwitchChatTab(1);
        return;
    }
    if (nControl >= 58 && nControl <= 67) {
        const int nRow = nControl - 58;
        // The guild and friend tabs share these ten rows; whether control 39 or 45 is shown tells
        // which list was clicked. The row is stored relative to the scroll top, with 255 for none,
        // and the top is added back when the row is used.
        if (IsControlShown(w, 39))
            m_nGuildSelected = static_cast<uint8_t>(m_nGuildTop + nRow < nGuildCount ? nRow : 255);
        else if (IsControlShown(w, 45))
            m_nFriendSelected = static_cast<uint8_t>(m_nFriendTop + nRow < nFriendCount ? nRow : 255);
        return;
    }
    if (nControl >= 86 && nControl <= 95) {
        if (!bMaster)
            return;
        const int nMember = m_nGuildTop + nControl - 86;
        if (nMember >= nGuildCount) {
            m_nGuildSelected = 255;
            return;
        }
        m_nGuildSelected = static_cast<uint8_t>(nMember);
        if (m_GuildMembers[nMember].nUniqueId != 0 && !IsWindowShown(67))
            OpenWindow(67);
        return;
    }
    if (nControl >= 97 && nControl <= 99) {
        if (!bMaster || !m_pGuildUI)
            return;
        // Controls 97, 98 and 99 stand for grades 70, 90 and 80, in that order; the table follows
        // the controls, not the size of the grade.
        static constexpr int kGrades[3] = {70, 90, 80};
        const uint8_t byMember = m_pGuildUI->FindMemberByGrade(kGrades[nControl - 97]);
        if (byMember == CGuildUI::kNoMember)
            return;
        // Set before window 72 opens, here as well as for the member rows below, so the window
        // opens with its member already chosen.
        m_byGradeMember = byMember;
        OpenWindow(72);
        return;
    }
    if (nControl >= 100 && nControl <= 109) {
        const int nMember = m_nGuildTop + nControl - 100;
        if (!bMaster || nMember >= nGuildCount)
            return;
        m_byGradeMember = static_cast<uint8_t>(nMember);
        OpenWindow(72);
        return;
    }
    if (nControl >= 69 && nControl <= 72) {
        // Controls 69..72 open windows 8, 17, 14 and 19; the third is this window itself.
        static constexpr int kOpens[4] = {8, 17, 14, 19};
        OpenWindow(kOpens[nControl - 69]);
        return;
    }

    switch (nControl) {
    case 2:
        CloseWindow(kCommunityWin);
        if (m_bWhisperFromCommunity == 1) {
            m_bWhisperFromCommunity = 0;
            SwitchChatTab(0);
        }
        break;
    case 3:
        ShowCommunityMainTab();
        break;
    case 4:
        ShowGuildTab();
        break;
    case 5:
        ShowFriendTab();
        break;
    case 6:
        // Leadership passes to a selected member other than the leader; without a valid line
        // nothing is sent.
        if (bLeader && bLine && m_PartyList[m_nPartySelected].nId != nOwn)
            SendPartyCommand(kPartyLeader, m_PartyList[m_nPartySelected].nId);
        break;
    case 15:
        // No new party while a unite request is pending, while an invitation is open, or while
        // already in one.
        if (m_bUniteRequestPending == 0 && !IsWindowShown(kInvitationWin) && m_bInParty == 0)
            SendPartyCommand(kPartyCreate, -1);
        break;
    case 16:
        ShowSystemMessage(bLeader ? 38 : 39);
        break;
    case 17:
        g_Session.SendModeChange(10);
        break;
    case 18:
        // A leader with a line selected sends that member's id, which removes the member; anyone
        // else, or a leader without a selection, sends the own id and leaves.
        SendPartyCommand(kPartyLeave, bLeader && bLine ? m_PartyList[m_nPartySelected].nId : nOwn);
        break;
    case 39: {
        if (m_nGuildSelected == 255)
            break;
        const int nMember = m_nGuildTop + m_nGuildSelected;
        if (nMember >= nGuildCount || m_GuildMembers[nMember].nUniqueId == 0)
            break;
        // Value 1 asks the server where the member is, and 0 shows message 207 instead. Any other
        // value does nothing.
        if (m_GuildMembers[nMember].nOnline == 1) {
            MemberWhereMsg msg = {};
            msg.header.wType = CM_440;
            msg.nUnique = m_GuildMembers[nMember].nUniqueId;
            CommunitySend(msg);
        } else if (m_GuildMembers[nMember].nOnline == 0) {
            ShowSystemMessage(207);
        }
        break;
    }
    case 45:
        OpenWindow(kFriendNameWin);
        break;
    case 46: {
        if (m_nFriendSelected == 255)
            break;
        const int nRow = m_nFriendTop + m_nFriendSelected;
        if (nRow >= nFriendCount)
            break;
        FriendListMsg msg = {};
        msg.header.wType = CM_458;
        msg.nOperation = 1;
        // Takes the name straight from the list row at full field size, so it matches the stored
        // entry byte for byte.
        std::memcpy(msg.szName, m_FriendRows[nRow].szName, sizeof(msg.szName));
        CommunitySend(msg);
        break;
    }
    case 85: {
        const int nGrade = GetOwnGuildGrade();
        // Window 73 needs grade 70 or the master's, whereas inviting a player to the guild needs
        // grade 90 or the master's.
        if (bInGuild && (nGrade == 70 || nGrade == CGuildUI::kMaster))
            OpenWindow(73);
        break;
    }
    case 110:
        if (bInGuild)
            OpenWindow(74);
        break;
    default:
        break;
    }
}

// The lines are aligned to the bottom, so the last member sits on control 23. With 3 members,
// control 21 is row 3 + 21 - 24 = 0, while control 20 gives -1 and clears the selection.
void CInterfaceManager::OnPartyListClick(int nControl) {
    if (nControl < 16 || nControl > 23)
        return;
    const int nCount = std::clamp(m_nPartyCount, 0, kPartySize);
    const int nRow = nCount + nControl - 24;
    m_nPartySelected = nRow >= 0 ? nRow : -1;
}

// One window serves five kinds of invitation. The first of the four values that is not -1 decides
// which is answered: party, unite, trade, then guild. A friend request comes last and is
// recognised by control 7 being shown. A single click answers one of them and closes the window.
void CInterfaceManager::OnInvitationClick(int nControl) {
    if (nControl != 5 && nControl != 6)
        return;
    const bool bAccept = nControl == 5;
    const uint8_t byAnswer = bAccept ? 1 : 0;
    if (m_nInviteValues[0] != -1) {
        SendPartyCommand(bAccept ? kPartyAccept : kPartyRefuse, m_nInviteValues[0]);
    } else if (m_nInviteValues[1] != -1) {
        UniteAnswerMsg msg = {};
        msg.header.wType = CM_324;
        msg.byAccept = byAnswer;
        msg.nInviter = m_nInviteValues[1];
        CommunitySend(msg);
    } else if (m_nInviteValues[2] != -1) {
        SendTradeCommand(6, m_nInviteValues[2], byAnswer);
    } else if (m_nInviteValues[3] != -1) {
        // A refused guild invitation is dropped without telling the server; the other kinds send
        // an answer either way.
        if (bAccept)
            SendGuildCommand(1, m_nInviteValues[3]);
    } else if (IsControlShown(m_pInterfaceMenu[kInvitationWin], 7)) {
        Cm439Msg msg = {};
        msg.header.wType = CM_439;
        std::memcpy(msg.szName, m_FriendRequester.szName, sizeof(msg.szName));
        // The copy takes the whole field, so the last byte is set to zero in case the name filled
        // it.
        msg.szName[kNameField - 1] = '\0';
        msg.bySubCommand = bAccept ? 21 : 22;
        msg.nId = static_cast<int32_t>(m_FriendRequester.dwId);
        CommunitySend(msg);
    }
    m_nInviteValues[3] = -1;
    CloseWindow(kInvitationWin);
}

// Acts on the player chosen earlier, kept as a table index and a unique id. The index finds the
// entry and the id proves that it is still the same player, so both must match before anything is
// sent.
void CInterfaceManager::OnPlayerActionClick(int nControl) {
    const int nIndex = m_nTargetValues[0];
    if (nIndex < 0 || nIndex >= CPcManager::kMaxPcs)
        return;
    const PcTableEntry& player = g_Pc.m_PcTable[nIndex];
    // The player left the table (or another took the entry): nothing to act on.
    if (player.nUnique == -1 || player.nUnique != m_nTargetValues[1])
        return;
    const PcTableEntry& own = g_Pc.m_MyEntry;
    const bool bOwnPlayer = player.nUnique == own.nUnique;
    const std::string_view name = FieldText(player.szName, sizeof(player.szName));
    const bool bUniting = g_Pc.m_MyCharacter.m_LinkInfo.uniteUniq != -1;

    switch (nControl) {
    case 0: {
        // The button works both ways: while united it ends the union, and the checks for a new one
        // are skipped.
        if (bUniting) {
            SendUniteEndRequest();
            break;
        }
        bool bAllowed = false;
        // Index 2 may unite with 0 or 1. Indexes 3 and 4 may unite with each other or their own
        // kind, if the own job is one of the four and the other player is not united yet. Other
        // indexes cannot ask. A pairing that is not allowed ends silently and leaves the window
        // open.
        switch (own.nIndex) {
        case 2:
            bAllowed = player.nIndex == 0 || player.nIndex == 1;
            break;
        case 3:
        case 4:
            bAllowed = (own.nJob == 35 || own.nJob == 36 || own.nJob == 50 || own.nJob == 51) &&
                       (player.nIndex == 3 || player.nIndex == 4) &&
                       g_Pc.m_PcCharacter[nIndex].GetUniteKind() == 0;
            break;
        default:
            break;
        }
        if (!bAllowed)
            break;
        // Flag 0 is the one SetStateFlag's kind 3 sets.
        if (g_Pc.m_MyCharacter.HasStateFlag(0) != g_Pc.m_PcCharacter[nIndex].HasStateFlag(0)) {
            // The table text may fill its field without a terminator; the temporary string adds
            // one and lives until the call has returned.
            PostNotice(std::string(FieldText(m_SysMsgTable[210].szText, sizeof(SysMsgEntry::szText))).c_str(),
                       0);
        } else if (own.byLevel >= kMaxUniteLevel || player.byLevel >= kMaxUniteLevel) {
            PostNotice(std::string(FieldText(m_SysMsgTable[154].szText, sizeof(SysMsgEntry::szText))).c_str(),
                       0);
        } else {
            // While this is set, control 15 of the community window creates no party.
            m_bUniteRequestPending = 1;
            UniteRequestMsg msg = {};
            msg.header.wType = CM_322;
            msg.nUnique = player.nUnique;
            CommunitySend(msg);
            // The asked player, whom the answer names; the partner itself is
            // set by the unite when it comes.
            m_nInviteValues[1] = player.nUnique;
        }
        CloseWindow(kPlayerActionWin);
        break;
    }
    case 1:
        SendTradeCommand(0, player.nUnique, 0);
        CloseWindow(kPlayerActionWin);
        break;
    case 2:
        // A party leader may invite others but not himself. The window closes whether or not the
        // invitation went out.
        if (m_bInParty != 0 && IsPartyLeader(own.nUnique) && !bOwnPlayer)
            SendPartyCommand(kPartyInvite, player.nUnique);
        CloseWindow(kPlayerActionWin);
        break;
    case 3:
        if (bUniting)
            SendUniteEndRequest();
        break;
    case 4:
        // The view on the table entry need not end in a zero byte, so a string is made for the
        // C-style parameter.
        AddFriendByName(std::string(name).c_str());
        break;
    case 5:
        SetWhisperName(name);
        break;
    case 6: {
        const int nGrade = GetOwnGuildGrade();
        if (!bOwnPlayer && (nGrade == CGuildUI::kMaster || nGrade == 90))
            SendGuildCommand(0, player.nUnique);
        break;
    }
    case 7:
        std::memset(m_szChatPopupName, 0, sizeof(m_szChatPopupName));
        // At most one byte less than the buffer is copied, and the memset before it supplies the
        // terminator. The name popups read their name from this buffer.
        std::memcpy(m_szChatPopupName, name.data(), std::min(name.size(), sizeof(m_szChatPopupName) - 1));
        SendNameRequest(name);
        break;
    default:
        break;
    }
}

// Control 1 adds the typed name and leaves the box open, so a refused name can be corrected;
// control 2 closes it.
void CInterfaceManager::OnFriendNameClick(int nControl) {
    if (nControl == 1) {
        // The typed name without its separators.
        std::string name;
        const char* typed = m_EditBox[9].GetText();
        // Removing single bytes cannot split a double-byte character, because CP949 trail bytes
        // start at 0x41, above space and tab. "ab c" becomes "abc", and a text of blanks becomes
        // empty, which AddFriendByName refuses with message 218.
        for (const char* p = typed != nullptr ? typed : ""; *p != '\0'; ++p)
            if (*p != ' ' && *p != '\t')
                name += *p;
        AddFriendByName(name.c_str());
    } else if (nControl == 2) {
        CloseWindow(kFriendNameWin);
    }
}

// Both popups act on the name kept in m_szChatPopupName. It is copied first, so the calls below do
// not depend on the buffer. Window 84 closes on any control; window 88 stays open after control 4
// and closes otherwise.
void CInterfaceManager::OnNamePopupClick(int nWindow, int nControl) {
    const std::string name(FieldText(m_szChatPopupName, sizeof(m_szChatPopupName)));
    if (nWindow == kNameItemWin) {
        if (nControl == 26)
            AddFriendByName(name.c_str());
        else if (nControl == 27)
            SetWhisperName(name);
        CloseWindow(kNameItemWin);
        return;
    }
    switch (nControl) {
    case 3:
        SendNameRequest(name);
        CloseWindow(kNamePopupWin);
        break;
    case 4:
        AddFriendByName(name.c_str());
        break;
    case 5:
        SetWhisperName(name);
        CloseWindow(kNamePopupWin);
        break;
    case 6: {
        // This action needs the item kNameItemCode; -1 means that none is carried and gives
        // message 71. With the item but an empty name, nothing is sent and the popup just closes.
        const int nSerial = FindInventoryItemSerial(kNameItemCode);
        if (nSerial == -1) {
            ShowSystemMessage(71);
        } else if (!name.empty()) {
            Cm439Msg msg = {};
            msg.header.wType = CM_439;
            PutNameField(msg.szName, name);
            msg.bySubCommand = 20;
            // Here nId carries the serial of the item used, while the answers to a friend request
            // put the requester's id in the same field.
            msg.nId = nSerial;
            CommunitySend(msg);
            ShowSystemMessage(85);
        }
        CloseWindow(kNamePopupWin);
        break;
    }
    default:
        CloseWindow(kNamePopupWin);
        break;
    }
}
