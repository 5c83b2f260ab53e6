/*
 * Builds the client's outgoing messages and applies the server's name-change replies. The senders
 * start from a zeroed fixed-size message, set its type and fields and pass it to m_NetClient, so
 * unset bytes go out as zero. Chat texts share PrepareChatText, which filters words and cuts the
 * text to the field. SendNameChange checks a name before it leaves and raises the waiting flag,
 * and OnNameChange spreads an accepted name to the places that keep a copy. The password and name
 * checks at the end work on edit boxes and send nothing.
 */
#include "net/ClientSession.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "app/DebugConsole.h"
#include "app/LoginInfo.h"
#include "net/DbcsText.h"
#include "net/MessageTypes.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"

#include <cstring>

namespace {

// Copies the text into the field, cut on a character boundary so that a
// terminator fits (or, with bTerminate false, so that it fills the field).
void CopyField(char* pszField, int nField, const char* pszText, bool bTerminate = true) {
    // A 13-byte field takes at most 12 bytes of text with a terminator, or 13 without. If the
    // limit falls inside a two-byte character, that character is left out whole.
    const int nMax = bTerminate ? nField - 1 : nField;
    // Reads no more than nField bytes, so a longer text is still seen as too long without being
    // scanned to its end.
    const int nText = static_cast<int>(strnlen(pszText, static_cast<size_t>(nField)));
    const int take = DbcsCutLength(pszText, nText, nMax);
    std::memcpy(pszField, pszText, static_cast<size_t>(take));
    // A text that fills the field gets no terminator, since writing one would go past the end.
    // That can happen only with bTerminate false.
    if (take < nField)
        pszField[take] = '\0';
}

} // namespace

// Runs the text through the word filter into a local buffer and copies the result into the message
// field. If the filter leaves that buffer empty, the text itself is copied.
void CClientSession::PrepareChatText(const char* pszText, char* pszField, int nFieldSize) {
    char filtered[64];
    FilterWords(pszText, 0, filtered, sizeof(filtered));
    CopyField(pszField, nFieldSize, filtered[0] != '\0' ? filtered : pszText);
}

// Common path of the normal, party and guild chat, which differ only in the type. A null text is
// sent as an empty one.
int CClientSession::SendChat(uint16_t wType, const char* pszText) {
    ChatMsg msg = {};
    msg.header.wType = wType;
    PrepareChatText(pszText != nullptr ? pszText : "", msg.szText, sizeof(msg.szText));
    return m_NetClient.Send(&msg, sizeof(msg));
}

int CClientSession::SendNormalChat(const char* pszText) {
    return SendChat(CM_CHAT_NORMAL, pszText);
}

int CClientSession::SendPartyChat(const char* pszText) {
    return SendChat(CM_CHAT_PARTY, pszText);
}

int CClientSession::SendGuildChat(const char* pszText) {
    return SendChat(CM_CHAT_GUILD, pszText);
}

// Has its own message because the scope follows the text; only the low 8 bits of nScope are sent.
int CClientSession::SendShoutChat(const char* pszText, int nScope) {
    ChatShoutMsg msg = {};
    msg.header.wType = CM_CHAT_SHOUT;
    PrepareChatText(pszText != nullptr ? pszText : "", msg.szText, sizeof(msg.szText));
    msg.byScope = static_cast<uint8_t>(nScope);
    return m_NetClient.Send(&msg, sizeof(msg));
}

int CClientSession::SendNoticeChat(const char* pszText, int nValue) {
    ChatNoticeMsg msg = {};
    msg.header.wType = CM_CHAT_NOTICE;
    PrepareChatText(pszText != nullptr ? pszText : "", msg.szText, sizeof(msg.szText));
    msg.nValue = nValue;
    return m_NetClient.Send(&msg, sizeof(msg));
}

// Returns 0 without sending if the text is null or starts with a slash, or if there is no target.
// An empty text passes. The target is cut to fit with its terminator.
int CClientSession::SendWhisper(const char* pszText, const char* pszTarget) {
    if (pszText == nullptr || pszText[0] == '/' || pszTarget == nullptr || pszTarget[0] == '\0')
        return 0;
    ChatWhisperMsg msg = {};
    msg.header.wType = CM_CHAT_WHISPER;
    PrepareChatText(pszText, msg.szText, sizeof(msg.szText));
    CopyField(msg.szTarget, sizeof(msg.szTarget), pszTarget);
    return m_NetClient.Send(&msg, sizeof(msg));
}

int CClientSession::SendTeleport(uint8_t byValue8, uint8_t byValue9, int nValue12) {
    TeleporterMsg msg = {};
    msg.header.wType = CM_TELEPORTER;
    msg.byValue8 = byValue8;
    msg.byValue9 = byValue9;
    msg.nValue12 = nValue12;
    // The result is kept across the log call, so the caller gets what Send returned.
    const int result = m_NetClient.Send(&msg, sizeof(msg));
    g_DebugConsole.Log("\n SendMsg : CM_TELEPORTER");
    return result;
}

int CClientSession::SendInfoRequest(const InfoRequestFields& fields) {
    InfoRequestMsg msg = {};
    msg.header.wType = CM_INFO_REQUEST;
    msg.byKind = fields.byKindAt8;
    msg.nUniqueId = fields.nUniqueIdAt12;
    msg.nValue = fields.nValueAt16;
    return m_NetClient.Send(&msg, sizeof(msg));
}

// The player form of SendInfoRequest: kind 0, with both ids passed through unchanged.
int CClientSession::SendPlayerInfoRequest(int32_t nUnique, int32_t nSecond) {
    return SendInfoRequest({.byKindAt8 = 0, .nUniqueIdAt12 = nUnique, .nValueAt16 = nSecond});
}

int CClientSession::SendModeChange(uint8_t byMode) {
    ModeChangeMsg msg = {};
    msg.header.wType = CM_MODE_CHANGE;
    msg.byMode = byMode;
    return m_NetClient.Send(&msg, sizeof(msg));
}

// Sends a message that the caller has laid out. The first sizeof(MsgHeader) bytes of pMsg are
// overwritten, so the caller's data must start behind them; a buffer too small for the header
// returns 0.
int CClientSession::SendRequest(uint16_t wType, uint8_t* pMsg, int nSize) {
    if (pMsg == nullptr || nSize < static_cast<int>(sizeof(MsgHeader)))
        return 0;
    MsgHeader header = {};
    header.wType = wType;
    // Copied as bytes, because a plain byte buffer need not be aligned for MsgHeader.
    std::memcpy(pMsg, &header, sizeof(header));
    return m_NetClient.Send(pMsg, nSize);
}

// Returns false with message 143 if the name is refused here. True means that the request was
// handed to Send, whose own result is not looked at.
bool CClientSession::SendNameChange(const char* pszName, int nKind, int nId) {
    const int nName = pszName != nullptr ? static_cast<int>(std::strlen(pszName)) : 0;
    // The length test comes first, so a null or empty name never reaches the two checks that read
    // it.
    if (nName == 0 || !DbcsIsSingleToken(pszName, nName, kNameSeparators) ||
        !FilterWords(pszName, 1, nullptr, 0)) {
        g_InterfaceManager.ShowSystemMessage(143);
        return false;
    }
    ChangeNameMsg msg = {};
    msg.header.wType = CM_CHANGE_NAME;
    msg.byKind = static_cast<uint8_t>(nKind);
    // Without a terminator the name may use the full field.
    CopyField(msg.szName, sizeof(msg.szName), pszName, false);
    msg.nId = nId;
    m_NetClient.Send(&msg, sizeof(msg));
    g_InterfaceManager.m_bWaitingReply = 1;
    g_InterfaceManager.CloseWindow(30);
    return true;
}

// The kind at offset 8 selects whose name changes or which message is shown. The name takes bytes
// 9 to 20 and the id starts at 24.
void CClientSession::OnNameChange(const uint8_t* pMsg) {
    NameChangeFields f = {};
    f.byKind = pMsg[8];
    std::memcpy(f.szName, pMsg + 9, 12);
    // The 12 name bytes need not end in a zero, so the thirteenth byte is set here.
    f.szName[12] = '\0';
    std::memcpy(&f.nId, pMsg + 24, sizeof(f.nId));

    switch (f.byKind) {
    case 0: {
        // The own character, and its copy in the character list.
        g_Pc.RenamePc(-1, f.szName);
        const int myId = g_Pc.GetMyUniqueId();
        for (int i = 0; i < kMaxCharacters; ++i) {
            int32_t id;
            // Each character record begins with its 4-byte id, which finds the own record wherever
            // it lies in the list.
            std::memcpy(&id, m_CharInfo[i], sizeof(id));
            if (id == myId)
                std::memcpy(m_CharInfo[i] + kCharRecordName, f.szName, kCharRecordNameSize);
        }
        break;
    }
    case 1:
        g_InterfaceManager.ShowSystemMessage(4);
        break;
    case 2:
    case 12:
        g_InterfaceManager.PostNotice(g_InterfaceManager.GetNameChangeText(f.byKind), 0);
        break;
    case 3:
        g_Pc.RenamePc(f.nId, f.szName);
        break;
    case 4: {
        const int slot = g_InterfaceManager.m_nSelectedSlot;
        // No character may be selected, and -1 must not index the records.
        if (slot >= 0 && slot < kMaxCharacters)
            std::memcpy(m_CharInfo[slot] + kCharRecordName, f.szName, kCharRecordNameSize);
        // The text says that the work is done and asks the player to press the game start button.
        g_InterfaceManager.PostNotice(plat::Cp949Literal("작업완료. 게임시작 버튼을 눌러주세요.").c_str(), 0);
        break;
    }
    case 10:
        g_HorseList.RenameCurrent(f.szName);
        break;
    case 11:
        g_InterfaceManager.ShowSystemMessage(104);
        break;
    case 13:
        g_Pc.RenameHorseOfPc(f.nId, f.szName);
        break;
    case 20:
    case 21:
        g_InterfaceManager.ShowSystemMessage(71);
        break;
    case 30:
        g_InterfaceManager.ShowSystemMessage(214);
        break;
    case 100:
        g_InterfaceManager.RenameFriend(f.nId, f.szName);
        break;
    case 101:
        g_InterfaceManager.RenameGuildMember(f.nId, f.szName);
        break;
    case 200:
        g_InterfaceManager.CloseWindow(57);
        g_InterfaceManager.CloseWindow(58);
        break;
    case 201:
        // Kind, id and name are only kept in the interface; no name is changed here.
        g_InterfaceManager.m_nNameChangeKind = f.byKind;
        g_InterfaceManager.m_nNameChangeId = f.nId;
        std::memcpy(g_InterfaceManager.m_szNameChange, f.szName, sizeof(g_InterfaceManager.m_szNameChange));
        break;
    case 250:
        g_InterfaceManager.m_nNameChangeKind = f.byKind;
        // An id field of 30 is stored as 1800. The product is formed in 64 bits, so a large value
        // does not overflow a signed int before it is narrowed. The stored name is left alone.
        g_InterfaceManager.m_nNameChangeId = static_cast<int>(static_cast<int64_t>(f.nId) * 60);
        break;
    default:
        break;
    }
}

// Compares the typed password with the one held in g_LoginInfo and shows message 6 for a match or
// 1 for a mismatch. An empty box leaves window 18 open.
void CClientSession::CheckPassword() {
    const char* pszBox = g_InterfaceManager.m_EditBox[1].GetText();
    if (pszBox[0] == '\0') {
        g_InterfaceManager.ShowSystemMessage(148);
        return;
    }
    g_InterfaceManager.CloseWindow(18);
    const size_t nBox = std::strlen(pszBox);
    // Equal lengths are required first, so a mere beginning of the password does not match.
    // strnlen stops at the array's end if the stored password fills it.
    const bool bSame = nBox == strnlen(g_LoginInfo.szPassword, sizeof(g_LoginInfo.szPassword)) &&
                       std::memcmp(pszBox, g_LoginInfo.szPassword, nBox) == 0;
    g_InterfaceManager.ShowSystemMessage(bSame ? 6 : 1);
}

// Tells whether the typed name may be used, and shows the reason if not: 322 for an empty box, 321
// for a refused name.
bool CClientSession::CheckNameInput() {
    // The guild-name box of window 64.
    const char* pszBox = g_InterfaceManager.m_EditBox[16].GetText();
    const int nBox = static_cast<int>(std::strlen(pszBox));
    if (nBox == 0) {
        g_InterfaceManager.ShowSystemMessage(322);
        return false;
    }
    // The same two tests as in SendNameChange: one token without separators, and no word that the
    // filter objects to.
    if (DbcsIsSingleToken(pszBox, nBox, kNameSeparators) && FilterWords(pszBox, 1, nullptr, 0))
        return true;
    g_InterfaceManager.ShowSystemMessage(321);
    return false;
}
