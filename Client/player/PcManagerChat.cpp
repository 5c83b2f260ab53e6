// Typed chat lines: the operator-mode request, the player commands and the
// chat of the chosen tab.
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ServerSettings.h"
#include "net/ClientSession.h"
#include "platform/Clock.h"
#include "platform/TextEncoding.h"
#include "player/ChatCommandMessages.h"
#include "player/ChatLineWords.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/GuildManager.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Index of the trade window; while that window is shown, the command that gives points is ignored.
constexpr int kChatTradeWindow = 10;
constexpr int kCommunityWindow = 14;
constexpr int kInviteWindow = 16;
constexpr int kInviteButton = 16;
constexpr int kRefusalButton = 18;
constexpr int kNoticeItemCode = 269328166;
// Shortest gap in milliseconds between two NPC searches that are sent; a search typed sooner is
// dropped without a message.
constexpr uint32_t kNpcSearchMs = 600;
constexpr int kWhisperNameChars = 63;
// NPC kinds that only an operator may search for.
constexpr int kOperatorOnlyKinds[] = {482, 483, 484, 486, 515, 563, 580, 581, 582};

// The names pass through Cp949Literal first, so that their Korean letters have the same bytes as
// the typed line. Case is ignored for ASCII letters, so "/guildmark" also matches "/GuildMark".
bool IsWord(std::string_view word, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (EqualsIgnoringAsciiCase(word, plat::Cp949Literal(name)))
            return true;
    return false;
}

bool IsInParty() {
    return g_InterfaceManager.m_nPartyCount > 0;
}

int OwnLevel() {
    return g_InterfaceManager.m_Status.nLevel;
}

void ReleaseCommunityButton(int nControl) {
    if (MenuControl* c = g_InterfaceManager.m_pInterfaceMenu[kCommunityWindow].Control(nControl))
        c->m_nPressed = 0;
}

// The line on the channel of the chat tab (step 4 of a typed line).
void SendByChatTab(const char* pszLine, int nTab, int nGuild) {
    // A line that still starts with a slash here is a command nobody recognised. The party, guild
    // and shout tabs drop it, so a mistyped command is not spread to others.
    const bool bSlash = pszLine[0] == '/';
    switch (nTab) {
    case 1:
        if (!bSlash && IsInParty())
            g_Session.SendPartyChat(pszLine);
        break;
    case 2:
        if (!bSlash && nGuild != -1)
            g_Session.SendGuildChat(pszLine);
        break;
    case 3:
        // The slash test comes before the level test, otherwise an unknown command from a
        // low-level player would bring up the level message.
        if (bSlash)
            break;
        // Shout channel 0 needs level 50 and channel 1 needs level 75, the same limits that
        // DoChatCommand applies to its shout commands.
        if (OwnLevel() >= 50)
            g_Session.SendShoutChat(pszLine, 0);
        else
            g_InterfaceManager.ShowSystemMessage(101);
        break;
    case 4:
        if (bSlash)
            break;
        if (OwnLevel() >= 75)
            g_Session.SendShoutChat(pszLine, 1);
        else
            g_InterfaceManager.ShowSystemMessage(155);
        break;
    // Any other tab sends the line as normal chat, and here a line with a leading slash goes out
    // too.
    default:
        g_Session.SendNormalChat(pszLine);
        break;
    }
}

} // namespace

// Builds the one line that is accepted and compares it with the whole typed line. With code 1234
// the word, one space and 1234 match, while a second space or a trailing word does not. True means
// the line is used up.
bool CPcManager::RequestOperatorMode(const char* pszLine) {
    // The Cp949 word takes 7 bytes; with the space, at most 11 characters for the number and the
    // terminator, 20 of the 32 bytes are enough.
    char request[32];
    std::snprintf(request, sizeof(request), "%s %d", plat::Cp949Literal("/운영자").c_str(),
                  g_ServerSettings.nOperatorCode);
    if (!EqualsIgnoringAsciiCase(pszLine, request))
        return false;
    g_Session.SendModeChange(6);
    return true;
}

// Offers the line to one stage after another: the operator-mode request, the operator commands,
// the words below and at last the chat tab. The first stage that takes it ends the work. A known
// command whose conditions fail is also used up and does not reach the chat.
void CPcManager::DoChatCommand(const char* pszLine) {
    if (pszLine == nullptr)
        return;
    if (RequestOperatorMode(pszLine))
        return;
    if (DoOperatorCommand(pszLine))
        return;
    const ChatLineWords words(pszLine);
    if (!words.Has(0))
        return;
    const std::string_view cmd = words.Word(0);
    // A wrong access code goes nowhere, least of all to the chat.
    if (IsWord(cmd, {"/운영자"}))
        return;
    // For "/s Bob hi there", name is "Bob", rest is "hi there" and text is "Bob hi there".
    // Commands with a target use name and rest; channel commands use text.
    const std::string name(words.Word(1));
    const std::string rest = words.Rest(1);
    const std::string text = words.Rest(0);
    CInterfaceManager& ui = g_InterfaceManager;

    if (IsWord(cmd, {"/파티생성"})) {
        // A party is not requested while a unite request is pending, while the invite window is
        // open or when the player is already in one.
        if (ui.m_bUniteRequestPending == 0 && !ui.IsWindowShown(kInviteWindow) && !IsInParty()) {
            PartyRequestMsg msg = {};
            msg.header.wType = CM_332;
            msg.byRequest = 0;
            // Creating a party has no target player, so the id is -1; an invitation puts the
            // invited player's id here.
            msg.nUnique = -1;
            g_Session.m_NetClient.Send(&msg, sizeof(msg));
        }
    } else if (IsWord(cmd, {"/파티초대"})) {
        int nId = -1;
        // The name must match in full and in case, so "Ann" does not find "Anna". A stored name
        // may fill its array without a terminator, which is why strnlen bounds the length before
        // memcmp runs.
        for (const PcTableEntry& e : m_PcTable)
            if (e.nUnique != -1 && !name.empty() && name.size() <= sizeof(e.szName) &&
                strnlen(e.szName, sizeof(e.szName)) == name.size() &&
                std::memcmp(e.szName, name.data(), name.size()) == 0) {
                nId = e.nUnique;
                break;
            }
        // An unknown name and the player's own name both end here with nothing sent.
        if (nId != -1 && nId != m_MyEntry.nUnique) {
            PartyRequestMsg msg = {};
            msg.header.wType = CM_332;
            msg.byRequest = 1;
            msg.nUnique = nId;
            g_Session.m_NetClient.Send(&msg, sizeof(msg));
            ReleaseCommunityButton(kInviteButton);
        }
    } else if (IsWord(cmd, {"/파티거부"})) {
        // The request is sent at each use of the command, and the button is flipped at once
        // without waiting for an answer.
        g_Session.SendModeChange(10);
        if (MenuControl* c = ui.m_pInterfaceMenu[kCommunityWindow].Control(kRefusalButton))
            c->m_nPressed = c->m_nPressed == 0 ? 1 : 0;
    } else if (IsWord(cmd, {"/파티탈퇴"})) {
        PartyRequestMsg msg = {};
        msg.header.wType = CM_332;
        msg.byRequest = 5;
        msg.nUnique = m_MyEntry.nUnique;
        g_Session.m_NetClient.Send(&msg, sizeof(msg));
    } else if (IsWord(cmd, {"/베르홀트"})) {
        // taken, nothing done
    } else if (IsWord(cmd, {"/루보주기", "/ruvog"})) {
        // Needs the trade window closed and a third word, the amount; an amount of zero sends
        // nothing.
        if (!ui.IsWindowShown(kChatTradeWindow) && words.Has(2)) {
            const int nAmount = ChatNumber(words.Word(2));
            if (nAmount != 0) {
                GivePointsMsg msg = {};
                msg.header.wType = CM_423;
                msg.nUnique = FindIdByName(name.c_str());
                msg.nConstant = 100;
                msg.nAmount = nAmount;
                g_Session.m_NetClient.Send(&msg, sizeof(msg));
            }
        }
    } else if (IsWord(cmd, {"/거래신청"})) {
        // taken, nothing sent
    } else if (IsWord(cmd, {"/길드마크", "/GuildMark"})) {
        if (!name.empty())
            g_GuildManager.UploadGuildMark(name.c_str());
    } else if (IsWord(cmd, {"/npc찾기", "/npcsearch"})) {
        const uint32_t dwNow = plat::TickCount();
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to
        // 0x00000100 it gives 512, which is still under 600. The sent flag keeps the first search
        // from being measured against a time that was not set yet.
        if (name.empty() || (m_bNpcSearchSent != 0 && dwNow - m_dwNpcSearchTime < kNpcSearchMs))
            return;
        const int nKind = g_Player_Manager.FindNpcKindByName(name.c_str());
        if (nKind == -1) {
            ui.ShowSystemMessage(99);
            return;
        }
        // The kind is only known after the name lookup, so the refusal for players outside
        // operator mode has to come after it.
        if (m_bOperatorMode != 1)
            for (int refused : kOperatorOnlyKinds)
                if (nKind == refused) {
                    ui.ShowSystemMessage(295);
                    return;
                }
        NpcSearchMsg msg = {};
        msg.header.wType = CM_455;
        msg.nConstant = 1;
        msg.nKind = nKind;
        g_Session.m_NetClient.Send(&msg, sizeof(msg));
        // The waiting time starts only once a search was sent; an unknown or refused name can be
        // followed by another try at once.
        m_dwNpcSearchTime = plat::TickCount();
        m_bNpcSearchSent = 1;
    } else if (IsWord(cmd, {"/귓", "/귓말", "/s"})) {
        // A whisper needs both a name and a text; with either missing, nothing is sent.
        if (!name.empty() && !rest.empty())
            g_Session.SendWhisper(rest.c_str(), CutWord(name, kWhisperNameChars).c_str());
    } else if (IsWord(cmd, {"/전", "/전체", "/a"})) {
        if (text.empty())
            return;
        if (OwnLevel() < 75)
            ui.ShowSystemMessage(155);
        else
            g_Session.SendShoutChat(text.c_str(), 1);
    } else if (IsWord(cmd, {"/채", "/채널", "/ch"})) {
        if (text.empty())
            return;
        if (OwnLevel() < 50)
            ui.ShowSystemMessage(101);
        else
            g_Session.SendShoutChat(text.c_str(), 0);
    } else if (IsWord(cmd, {"/길", "/길드", "/g"})) {
        // A guild number of -1 means no guild, and the line is then dropped silently.
        if (!text.empty() && m_MyEntry.nGuild != -1)
            g_Session.SendGuildChat(text.c_str());
    } else if (IsWord(cmd, {"/파", "/파티", "/p"})) {
        if (!text.empty() && IsInParty())
            g_Session.SendPartyChat(text.c_str());
    } else if (IsWord(cmd, {"/친구찾기", "/friendsearch"})) {
        if (!name.empty()) {
            OperatorCommandMsg msg = {};
            msg.header.wType = CM_418;
            msg.bySubCommand = 18;
            // The cut leaves the last byte of the zeroed szName untouched, so the copied name
            // stays terminated.
            const std::string cut = CutWord(name, sizeof(msg.szName) - 1);
            std::memcpy(msg.szName, cut.data(), cut.size());
            g_Session.m_NetClient.Send(&msg, sizeof(msg));
        }
    } else if (IsWord(cmd, {"/공", "/공지", "/n"})) {
        if (text.empty())
            return;
        // A notice needs the notice item in the inventory. Serial 0 means there is none; otherwise
        // the serial goes along with the text.
        const int nSerial = ui.GetInventoryItemSerial(kNoticeItemCode);
        if (nSerial != 0)
            g_Session.SendNoticeChat(text.c_str(), nSerial);
    } else {
        // The untouched line is passed on, not the split words, because SendByChatTab looks for
        // the leading slash itself.
        SendByChatTab(pszLine, m_nChatFilter, m_MyEntry.nGuild);
    }
}
