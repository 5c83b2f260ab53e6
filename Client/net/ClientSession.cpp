/*
 * Drives the session through its connection steps: m_nConnectState says what the next connected or
 * closed notice means, and OnConnect and OnDisconnect switch on it. The state, and for a reconnect
 * also m_szHost and m_nPort, must therefore be set before the notice arrives. On the usual way in,
 * the login server gets an account check, its closing leads to a connection to the zone server,
 * and the zone login is sent there. Flags in g_InterfaceManager are raised and cleared along the
 * way to show that an answer is due.
 */
#include "net/ClientSession.h"

#include "app/ClientApp.h"
#include "app/ClientSystemInfo.h"
#include "app/DebugConsole.h"
#include "app/ErrorLog.h"
#include "app/LoginInfo.h"
#include "app/ServerSettings.h"
#include "net/DbcsText.h"
#include "net/Md5.h"
#include "net/MessageTypes.h"
#include "platform/MessageQueue.h"
#include "platform/Socket.h"
#include "platform/TextEncoding.h"
#include "platform/Window.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"

#include <cstdio>
#include <cstring>

namespace {

// Copies at most nField - 1 bytes of a text and terminates the field.
void CopySessionText(char* pszField, int nField, const char* pszText) {
    // The limit counts bytes, not characters: a 40-byte text in a 33-byte field leaves 32 bytes
    // and the terminator, and a two-byte character can be split at the cut. nField must be at
    // least 1, and bytes behind the terminator keep their old content.
    const int len = static_cast<int>(strnlen(pszText, static_cast<size_t>(nField - 1)));
    std::memcpy(pszField, pszText, static_cast<size_t>(len));
    pszField[len] = '\0';
}

// Only the space separates here, so an empty text or one made of spaces alone has no word.
bool HasWord(const char* pszText) {
    int start = 0, length = 0;
    return DbcsFirstToken(pszText, static_cast<int>(std::strlen(pszText)), " ", &start, &length);
}

} // namespace

CClientSession::CClientSession() = default;

CClientSession::~CClientSession() = default;

void CClientSession::InitNetwork(void* hMainWnd) {
    StartWinsock();
    m_NetClient.Init(hMainWnd, 0);
}

// A port outside 1..65535 fails without the socket client being asked, so false does not always
// mean that a connection was tried.
bool CClientSession::Connect(const char* pszHost, int nPort) {
    // A port from a server's answer is used only when it is one.
    if (nPort > 0 && nPort <= 0xFFFF && m_NetClient.Connect(pszHost, nPort) == 1)
        return true;
    g_DebugConsole.Log("\n CONNECT FAIL");
    return false;
}

char* CClientSession::FormatHostAddress(int a, int b, int c, int d) {
    // The masks keep each number in 0..255, so the longest result is 15 characters and fits the
    // 16-byte m_szHost with its terminator. OnDisconnect reconnects to this same buffer, so a call
    // replaces the stored host.
    std::snprintf(m_szHost, sizeof(m_szHost), "%d.%d.%d.%d", a & 0xFF, b & 0xFF, c & 0xFF, d & 0xFF);
    return m_szHost;
}

int CClientSession::HasLoginAddress() const {
    return m_szLoginAddress[0] != '\0' ? 1 : 0;
}

void CClientSession::SetLoginAddress(const char* pszAddress) {
    CopySessionText(m_szLoginAddress, sizeof(m_szLoginAddress), pszAddress != nullptr ? pszAddress : "");
    if (m_szLoginAddress[0] != '\0')
        g_DebugConsole.Log("\n RuvoMsg : Login IP - %s", m_szLoginAddress);
}

bool CClientSession::ConnectLoginServer() {
    if (m_NetClient.IsConnected()) {
        // The on-connect step runs again on the standing connection.
        plat::SendMessage(kNetMsgConnected, 0, 0);
        g_DebugConsole.Log("\n BN_CONNECT");
        return true;
    }
    // Only whether m_szLoginAddress is set counts here. It picks the test setting, while the
    // address that is dialled comes from g_ServerSettings.
    const bool bTest = HasLoginAddress() != 0;
    const std::string& address =
        bTest ? g_ServerSettings.strTestLoginAddress : g_ServerSettings.strLiveLoginAddress;
    g_DebugConsole.Log(bTest ? "\n CONNECT TEST LOGIN SERVER" : "\n CONNECT LOGIN SERVER");
    uint32_t ip = 0;
    if (!plat::ParseDottedIPv4(address.c_str(), &ip)) {
        // Not four numbers: the setting is used as a host name.
        return Connect(address.c_str(), g_ServerSettings.nLoginPort);
    }
    // Network byte order: the first number is the first byte in memory.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&ip);
    const char* host = FormatHostAddress(bytes[0], bytes[1], bytes[2], bytes[3]);
    return Connect(host, g_ServerSettings.nLoginPort);
}

void CClientSession::AddInputLog(int nX, int nY, int nCode, uint32_t dwTime) {
    // The index is a public member, so it is brought back into range before it is used. The log is
    // a ring: after the record at index 99 the index returns to 0 and the oldest record is
    // overwritten next.
    if (m_nInputLogPos < 0 || m_nInputLogPos >= kInputLogSize)
        m_nInputLogPos = 0;
    m_InputLog[m_nInputLogPos] = {nX, nY, nCode, dwTime};
    if (++m_nInputLogPos >= kInputLogSize)
        m_nInputLogPos = 0;
}

// True means that both texts held a word and the message was handed to the socket client. The
// caller then raises m_bWaitingReply itself, while a refusal clears that flag here. The item-mall
// pair is stored before the check, so it changes even when the login is refused.
bool CClientSession::SendAccountCheck(const char* pszUserId, const char* pszPassword, int32_t nCheckMark) {
    // The item-mall pair: the first 20 bytes of the id, the digest of at most
    // 20 characters of the password.
    CopySessionText(g_App.m_szItemMallId, sizeof(g_App.m_szItemMallId), pszUserId);
    {
        Md5 md5;
        // The digest is copied inside this block, while the Md5 object that returned it still
        // exists.
        const char* digest = md5.Digest(pszPassword, static_cast<uint32_t>(strnlen(pszPassword, 20)));
        CopySessionText(g_App.m_szItemMallPassword, sizeof(g_App.m_szItemMallPassword), digest);
    }

    const bool bId = HasWord(pszUserId);
    const bool bPassword = HasWord(pszPassword);
    if (!bId || !bPassword) {
        // A missing id is reported before a missing password: with both empty only message 147
        // appears.
        g_InterfaceManager.ShowSystemMessage(!bId ? 147 : 148);
        g_InterfaceManager.m_bWaitingReply = 0;
        g_InterfaceManager.m_bLoginPending = 0;
        return false;
    }

    AccountCheckMsg msg = {};
    msg.header.wType = LCP_Account_Check;
    CopySessionText(msg.szUserId, sizeof(msg.szUserId), pszUserId);
    CopySessionText(msg.szPassword, sizeof(msg.szPassword), pszPassword);
    msg.nClientVersion = g_App.m_nClientVersion;
    msg.nCheckMark = nCheckMark;
    m_NetClient.Send(&msg, sizeof(msg));
    std::memset(&msg, 0, sizeof(msg));
    // Until its answer (the server list or a login error) only the login
    // screens' cancel buttons react to the mouse.
    g_InterfaceManager.m_bLoginPending = 1;
    return true;
}

bool CClientSession::SendReloginCheck() {
    char szUserId[33], szPassword[33];
    CopySessionText(szUserId, sizeof(szUserId), g_LoginInfo.szUserId);
    CopySessionText(szPassword, sizeof(szPassword), g_LoginInfo.szPassword);
    // The relogin mark is what sets this check apart from the first login, which takes its texts
    // from the edit boxes instead of g_LoginInfo.
    const bool bSent = SendAccountCheck(szUserId, szPassword, g_ServerSettings.nAccountCheckRelogin);
    if (bSent) {
        g_DebugConsole.Log("\n LCP_Account_Check");
        g_InterfaceManager.m_bWaitingReply = 1;
    }
    std::memset(szPassword, 0, sizeof(szPassword));
    return bSent;
}

void CClientSession::SendZoneLogin(int32_t nCharacterId, bool bSystemInfo) {
    LoginZoneMsg msg = {};
    msg.header.wType = CM_LOGINZONE;
    msg.nCharacterId = nCharacterId;
    m_NetClient.Send(&msg, sizeof(msg));
    if (!bSystemInfo)
        return;
    // A copy: the send enciphers its buffer in place.
    ClientSystemInfo info = g_HardwareInfo;
    // The type is set on the copy, and g_HardwareInfo stays readable for the next zone login.
    info.wType = CM_CLIENT_SYSTEM_INFO;
    m_NetClient.Send(&info, sizeof(info));
    g_DebugConsole.Log("\n SendMsg : CM_LOGINZONE");
}

void CClientSession::OnConnect() {
    switch (m_nConnectState) {
    case kStateLogin: {
        // The id and password boxes of the login window.
        char szUserId[33], szPassword[33];
        CopySessionText(szUserId, sizeof(szUserId), g_InterfaceManager.m_EditBox[0].GetText());
        CopySessionText(szPassword, sizeof(szPassword), g_InterfaceManager.m_EditBox[1].GetText());
        // g_LoginInfo is filled only after the check went out, so a refused input leaves the
        // previously kept pair in place.
        if (SendAccountCheck(szUserId, szPassword, g_ServerSettings.nAccountCheckFirst)) {
            // Kept for the re-login and the password check.
            CopySessionText(g_LoginInfo.szUserId, sizeof(g_LoginInfo.szUserId), szUserId);
            CopySessionText(g_LoginInfo.szPassword, sizeof(g_LoginInfo.szPassword), szPassword);
            g_DebugConsole.Log("\n LCP_Account_Check : BN_Connect()");
            g_InterfaceManager.m_bWaitingReply = 1;
        }
        std::memset(szPassword, 0, sizeof(szPassword));
        break;
    }
    case kStateZoneLogin: {
        const int slot = g_InterfaceManager.m_nPlaySlot;
        if (slot < 0 || slot >= kMaxCharacters) {
            g_DebugConsole.Log("\n CM_LOGINZONE : no character chosen (%d)", slot);
            break;
        }
        int32_t id;
        // The character's id is the first four bytes of its record. It is copied out because the
        // record is a plain byte array with no alignment promised for an int32_t.
        std::memcpy(&id, m_CharInfo[slot], sizeof(id));
        SendZoneLogin(id, true);
        break;
    }
    case kStateZoneRelogin:
        SendZoneLogin(g_Pc.GetMyUniqueId(), false);
        break;
    case kStateReloginServers:
    case kStateReloginCharacter:
    case 9:
    case kStateAutoLogin:
    case 11:
        // These states read g_LoginInfo and not the edit boxes, so the id and password must have
        // been stored there before the connection is made.
        SendReloginCheck();
        break;
    default:
        break;
    }
}

void CClientSession::OnDisconnect() {
    switch (m_nConnectState) {
    case kStateInWorld:
        if (!m_bZoneLostShown) {
            m_bZoneLostShown = 1;
            // However the program ends now, it ends as a failure.
            g_App.m_nEndExitCode = CClientApp::kExitConnectionLost;
            g_InterfaceManager.CloseWindowsWaitingOnServer();
            g_InterfaceManager.ShowSystemMessage(16);
        }
        break;
    case kStateLeaveLogin:
        // The state changes only after Connect has returned, so the connected notice has to be
        // handled later than this. Under kStateLeaveLogin OnConnect would send nothing, and the
        // zone login would be lost.
        if (Connect(m_szHost, m_nPort)) {
            m_nConnectState = kStateZoneLogin;
            WriteDebugOutput("\nDisconnecting LoginServer Success");
        } else {
            m_nConnectState = kStateLogin;
            WriteDebugOutput("\nDisconnecting LoginServer Fail");
        }
        break;
    case kStateQuit:
        ErrorLogWrite("\nBN_Disconnect");
        plat::SendMessage(plat::kMsgClose, 0, 0);
        break;
    case kStateZoneRelogin:
        // The state stays as it is, so the connected notice finds kStateZoneRelogin and sends the
        // zone login with the player's own unique id.
        if (!Connect(m_szHost, m_nPort))
            WriteDebugOutput("\n워프실패");
        break;
    case kStateReloginServers:
    case kStateReloginCharacter:
        if (m_bLoginAfterClose) {
            // Cleared before the connection is made, so that one logout leads to one login attempt
            // and a later close in these states does not connect again.
            m_bLoginAfterClose = 0;
            ConnectLoginServer();
        }
        break;
    default:
        break;
    }
}

bool CClientSession::SendCreateCharacter() {
    const char* pszBox = g_InterfaceManager.m_EditBox[2].GetText();
    const int nBox = static_cast<int>(std::strlen(pszBox));
    const std::string& helper = plat::Cp949Literal("도우미");
    // The helper word is refused here whether or not the word list holds it. This search runs on
    // the text as typed, separators included.
    if (DbcsFind(pszBox, nBox, 0, helper.data(), static_cast<int>(helper.size())) >= 0) {
        g_InterfaceManager.ShowSystemMessage(138);
        return false;
    }

    // The kind code from the class (1..3) and body (1..2) choices.
    const int nClass = g_InterfaceManager.m_nCreateClass;
    const int nBody = g_InterfaceManager.m_nCreateBody;
    if (nClass < 1 || nClass > 3 || (nClass != 3 && (nBody < 1 || nBody > 2)))
        return false;
    // Indexed by class; entry 0 is never reached because the check above demands 1..3. Class 2
    // with body 2 gives the bytes 30, 1, 1 and so the kind code 30 + 256 + 65536 = 65822. Class 3
    // ignores the body and gives 4.
    static constexpr uint8_t kClassByte[4] = {0, 0, 30, 4};
    const uint32_t byte0 = kClassByte[nClass];
    const uint32_t byte1 = nClass == 3 ? 0u : static_cast<uint32_t>(nBody - 1);
    const uint32_t byte2 = nClass == 2 ? 1u : 0u;

    if (nBox == 0) {
        g_InterfaceManager.ShowSystemMessage(5);
        return false;
    }
    // The name must be one piece without separators. When the filter refuses it, FilterWords has
    // already shown message 150, and 143 follows it.
    if (!DbcsIsSingleToken(pszBox, nBox, kNameSeparators) || !FilterWords(pszBox, 1, nullptr, 0)) {
        g_InterfaceManager.ShowSystemMessage(143);
        return false;
    }

    CharacterCreateMsg msg = {};
    msg.header.wType = LCM_CHARACTER_CREATE;
    // The cut may use the whole field, so a name that fills it goes out without a terminator.
    // Shorter names are followed by the zeros of the initialised message.
    std::memcpy(msg.szName, pszBox, static_cast<size_t>(DbcsCutLength(pszBox, nBox, sizeof(msg.szName))));
    msg.nKindCode = static_cast<int32_t>(byte0 | byte1 << 8 | byte2 << 16);
    // Three five-bit fields, each masked so that it cannot spill into its neighbour. Colour 2,
    // style 3 and face 1 give 2048 + 96 + 1 = 2145.
    msg.nStyle = static_cast<int32_t>((g_InterfaceManager.m_nCreateHairColour & 31) << 10 |
                                      (g_InterfaceManager.m_nCreateHairStyle & 31) << 5 |
                                      (g_InterfaceManager.m_nCreateFace & 31));
    // The list is rebuilt by the answers.
    m_nCharCount = 0;
    m_NetClient.Send(&msg, sizeof(msg));
    g_InterfaceManager.m_bWaitingReply = 1;
    return true;
}
