#pragma once

#include "net/NetClient.h"
#include "net/SessionMessages.h"

#include <array>
#include <cstdint>
#include <vector>

class MessageReader;

// The separator set of every name and word check: the space, 0xFF and
// printable punctuation (the slash and the asterisk stand in it twice).
inline constexpr char kNameSeparators[] = " \xFF.,<>/?~`!@#$%^&*()-_=+{}/*;:'|\"\\";
static_assert(sizeof(kNameSeparators) == 35);

// A character record of the character list (2648 bytes) as the login server
// sends it; the offsets that the connection object reads.
constexpr int kCharRecordSize = 2648;
constexpr int kCharRecordName = 4; // 12 bytes, code page 949
constexpr int kCharRecordNameSize = 12;
constexpr int kCharRecordEquipment = 148;
constexpr int kCharRecordInventory = 268;
constexpr int kCharRecordSecondList = 2008;
constexpr int kCharRecordThirdList = 2104;
constexpr int kCharRecordQuests = 2606; // three 12-byte quest states
constexpr int kStoragePageSize = 1164;

// Fields of the received message 446 (name change answer).
struct NameChangeFields {
    uint8_t byKind;
    char szName[13]; // cut to 12 bytes and terminated
    int32_t nId;
};

// The arguments of CM_INFO_REQUEST, named by their place in the message so
// that callers cannot swap the unique id and the other value.
struct InfoRequestFields {
    uint8_t byKindAt8;
    int32_t nUniqueIdAt12;
    int32_t nValueAt16;
};

// The client's view of its connection to the game servers: the socket
// client, what the next connection is for, the server to reconnect to, the
// characters received on the login server, the chat filter's word list, the
// sends of the chat and the interface, and the received-message dispatcher.
// Main thread, except where a method says otherwise.
class CClientSession {
public:
    // m_nConnectState: what the next connect or disconnect notice means.
    static constexpr int kStateLogin = 1;            // account check from the login window
    static constexpr int kStateZoneLogin = 2;        // zone login after the login server
    static constexpr int kStateInWorld = 3;          // in the world
    static constexpr int kStateLeaveLogin = 4;       // leave the login server for the zone server
    static constexpr int kStateQuit = 5;             // the application closes with the connection
    static constexpr int kStateZoneRelogin = 6;      // zone login again
    static constexpr int kStateReloginServers = 7;   // re-login back to server select (9, 11 alike)
    static constexpr int kStateReloginCharacter = 8; // re-login back to character select
    static constexpr int kStateAutoLogin = 10;       // login with the launcher's id and password

    static constexpr int kMaxFilterWords = 1024;
    static constexpr int kFilterWordLength = 15;
    static constexpr int kInputLogSize = 100;
    static constexpr int kMaxCharacters = 3;
    static constexpr int kStoragePages = 4;

    CClientSession();
    ~CClientSession();
    CClientSession(const CClientSession&) = delete;
    CClientSession& operator=(const CClientSession&) = delete;

    // Connection and login steps.
    void InitNetwork(void* hMainWnd);
    bool Connect(const char* pszHost, int nPort);
    bool ConnectLoginServer();
    char* FormatHostAddress(int a, int b, int c, int d);
    int HasLoginAddress() const;
    void SetLoginAddress(const char* pszAddress);
    // The connected notice: sends the first message of the connection's purpose.
    void OnConnect();
    // The closed notice of an established connection: reconnects or quits by purpose.
    void OnDisconnect();
    bool SendCreateCharacter();
    // The account check again with the kept id and password and the
    // re-login mark (the return to the server select); false when the kept
    // id or password is empty.
    bool SendReloginCheck();
    // Writes one input-log record at the write index and advances it.
    void AddInputLog(int nX, int nY, int nCode, uint32_t dwTime);

    // The received-message dispatcher.
    static void InitMessageSizes();
    // Handles every waiting message, in arrival order, until the ring is
    // empty or a handler ends the dispatch for this update.
    void ProcessMessages();
    // Handles one received message (header included, deciphered); false when
    // the dispatch ends for this update.
    bool HandleMessage(const uint8_t* pMsg, int nLength);

    // Chat and other sends; each returns CNetClient::Send's result (0 when
    // nothing was queued).
    int SendNormalChat(const char* pszText);
    int SendPartyChat(const char* pszText);
    int SendGuildChat(const char* pszText);
    int SendShoutChat(const char* pszText, int nScope);
    int SendNoticeChat(const char* pszText, int nValue);
    int SendWhisper(const char* pszText, const char* pszTarget);
    int SendTeleport(uint8_t byValue8, uint8_t byValue9, int nValue12);
    int SendInfoRequest(const InfoRequestFields& fields);
    // Kind 0: asks about a player who is not in the table (+12 its unique id,
    // +16 the sender's second value, 0 or -1).
    int SendPlayerInfoRequest(int32_t nUnique, int32_t nSecond = 0);
    int SendModeChange(uint8_t byMode);
    bool SendNameChange(const char* pszName, int nKind, int nId);
    // A request built by its caller: the header's type is set here, the
    // rest of the nSize bytes goes as it stands.
    int SendRequest(uint16_t wType, uint8_t* pMsg, int nSize);
    // Requests of the interface windows (ClientSessionWindows.cpp).
    int SendLeaveTrade();                         // CM_271 kind 5
    int SendEndItemService(uint8_t byState);      // CM_449 kind 5
    int SendCashShopList();                       // CM_462
    int SendItemBilling(uint8_t byCmd, int nAcc); // CP_Item_Billing
    void OnNameChange(const uint8_t* pMsg);
    void CheckPassword();
    bool CheckNameInput();

    // The word filter.
    void LoadWordList();
    // Mode 0 (a chat line): pszOut (nOutSize bytes) gets the squeezed text
    // with its listed words replaced, or stays empty when nothing was
    // replaced; always true. Mode 1 (a name): false with system message 150
    // when a listed word occurs. Mode 2: mode 1 that allows the helper word.
    bool FilterWords(const char* pszText, int nMode, char* pszOut, int nOutSize);
    // The replacement of a listed word of nLength bytes.
    const char* ReplacementFor(int nLength) const;
    // Operations of the filter that no code of the game calls. The slot of
    // the listed word equal to pszWord, -1 when none is.
    int FindFilterWord(const char* pszWord) const;
    // False with system message 97 when the text, its separators squeezed
    // out, holds the helper word.
    bool CheckHelperWord(const char* pszText);
    // Keeps a text (at most 75 bytes, never cutting a character) in the first free of ten entries; with
    // all ten taken the oldest drops out and the text goes last.
    void AddTextHistory(const char* pszText);
    static int HistoryPassValue(int nValue) { return nValue; }
    static void HistoryIdle() {}

    int m_nConnectState = 0;
    int m_nPort = 0;
    char m_szHost[16] = {};
    char m_szLoginAddress[16] = {};
    InputLogRecord m_InputLog[kInputLogSize] = {};
    int m_nInputLogPos = 0;
    CNetClient m_NetClient;
    int m_nCharCount = 0;
    uint8_t m_CharInfo[kMaxCharacters][kCharRecordSize] = {};
    int m_nStorageCount = 0;
    int m_nStorageValue = 0;
    uint8_t m_Storage[kStoragePages][kStoragePageSize] = {};
    int m_nFilterWordCount = 0;
    std::vector<std::array<char, kFilterWordLength + 1>> m_FilterWords;
    char m_szReplaceText[5][12] = {};
    static constexpr int kTextHistorySize = 10;
    static constexpr int kTextHistoryLength = 76;
    char m_TextHistory[kTextHistorySize][kTextHistoryLength] = {};
    uint8_t m_bLoggedInOnce = 0;

    // Fill position of the own-horse list that LSM_HORSE_LOAD fills.
    int m_nHorseLoadPos = 0;
    // The lost-connection message of the world is shown once per process.
    uint8_t m_bZoneLostShown = 0;
    // A logout back to the login screens went on before the world's
    // connection had ended: its close notice connects to the login server.
    uint8_t m_bLoginAfterClose = 0;

    // Inline handlers of the dispatcher, by family; the route table calls
    // them. Those that return bool give false to end the dispatch.
    void OnLoginError(const MessageReader& m);
    void OnGroupServInfo(const MessageReader& m);
    void OnCharacterInfo(const MessageReader& m);
    void OnLoginOk(const MessageReader& m);
    void OnCharacterStorage(const MessageReader& m);
    void OnHorseLoad(const MessageReader& m);
    void OnLoginNotice(const MessageReader& m); // 140
    void OnAccountMessage(const MessageReader& m);
    void Echo(uint16_t wType); // 136 and 265
    bool OnLoginZone();
    bool OnWarp(const MessageReader& m);
    void OnKillClient();
    void SendInputLog();                          // 400
    void OnChatMessage(const MessageReader& m);   // 266..270
    void OnNoticeMessage(const MessageReader& m); // 382, 416, 420, 450
    void OnItemReturn(const MessageReader& m);    // 283
    void OnPointTotal(const MessageReader& m);    // 317
    bool OnListMessage(const MessageReader& m);   // 457..464, 479
    // The cursor reset after item answers: the held item's icon follows
    // what is held (CInterfaceManager::UpdateHeldItemCursor).
    void ResetCursor();

private:
    int SendChat(uint16_t wType, const char* pszText);
    void PrepareChatText(const char* pszText, char* pszField, int nFieldSize);
    bool SendAccountCheck(const char* pszUserId, const char* pszPassword, int32_t nCheckMark);
    void SendZoneLogin(int32_t nCharacterId, bool bSystemInfo);
    void CloseConnection();
    void BackTwice();
    void ResetLoading();
};

extern CClientSession g_Session;
