/*
 * Handles the login server's replies, from errors and the server list through the character list
 * to the hand-over to the zone server. Character records, storage pages and horse records arrive
 * one per message, and member counters carry the progress between calls. Those counters decide
 * where the next record goes and when a set is complete. OnLoginOk then takes the chosen
 * character's items and quests from the records that OnCharacterInfo stored. m_nConnectState tells
 * a first login from a relogin, and most replies also release the interface's waiting flag.
 */
#include "net/ClientSession.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "app/DebugConsole.h"
#include "app/ErrorLog.h"
#include "net/MessageRoutes.h"
#include "net/MessageTypes.h"
#include "platform/Clock.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/GuildManager.h"
#include "world/Camera.h"

#include <cstring>

namespace {

// Login-error codes and what they do besides the common steps.
enum ErrorAction : unsigned {
    kClose = 1u << 0,     // close the login connection
    kAdvance = 1u << 2,   // advance the screen mode
    kBackTwice = 1u << 3, // the back steps, before the message
};

// One known error code with its message and ErrorAction bits. Steps that belong to a single code
// are in the switch of OnLoginError instead.
struct LoginErrorRow {
    int nCode;
    int nSystemMessage; // -1 none
    unsigned actions;
};

// A code needs a row even if it does nothing: 140 has no message and no action, but without its
// row OnLoginError would treat it as unknown and close the connection. Codes must stay unique,
// because the lookup keeps the last match.
constexpr LoginErrorRow kLoginErrors[] = {
    {4, 37, kClose},
    {12, 17, kClose},
    {14, -1, kAdvance | kClose},
    {16, -1, kClose},
    {17, 37, kClose},
    {101, 19, kClose},
    {134, 20, kClose},
    {135, 21, 0},
    {139, 4, 0},
    {140, -1, 0},
    {169, 185, 0},
    {170, 22, 0},
    {171, 1, 0},
    {172, 0, kClose},
    {177, -1, 0},
    {178, 304, kBackTwice},
    {180, 306, 0},
    {181, 307, 0},
    {182, 310, kClose},
    {183, 334, 0},
    {184, 335, kBackTwice},
    {185, 336, kBackTwice},
    {15, -1, 0},
    {141, -1, 0},
};

} // namespace

// Goes back one screen mode, or two when m_bBackTwice is 1. While m_bReturnFlag is set the screen
// stays as it is.
void CClientSession::BackTwice() {
    CInterfaceManager& ui = g_InterfaceManager;
    if (ui.m_bReturnFlag)
        return;
    if (ui.m_bBackTwice == 1)
        ui.BackScreenMode();
    ui.BackScreenMode();
}

// Works in a fixed order: release the waiting flags, find the row, step back, show the message,
// advance, run the code's own steps and close the connection last.
void CClientSession::OnLoginError(const MessageReader& m) {
    CInterfaceManager& ui = g_InterfaceManager;
    const int code = m.Int(8);
    g_DebugConsole.Log("\n RecvMsg : LSM_LOGIN_ERROR(%d)", code);
    ui.m_bWaitingReply = 0;
    // Every answer ends the account check, so no refusal leaves the login
    // screens deaf to the mouse.
    ui.m_bLoginPending = 0;

    const LoginErrorRow* row = nullptr;
    for (const LoginErrorRow& r : kLoginErrors)
        if (r.nCode == code)
            row = &r;
    // An unknown code is logged and ends the connection, with no message to the player.
    if (row == nullptr) {
        WriteDebugOutput("Cant Find Error(LSM_LOGIN_ERROR)");
        CloseConnection();
        return;
    }

    if (row->actions & kBackTwice)
        BackTwice();
    // Message 0 is a real message, used by code 172, so the test is for not negative.
    if (row->nSystemMessage >= 0)
        ui.ShowSystemMessage(row->nSystemMessage);
    if (row->actions & kAdvance)
        ui.AdvanceScreenMode();

    switch (code) {
    case 15: {
        // The character list again: the server choice is sent once more.
        m_nCharCount = 0;
        ui.m_nSelectedSlot = -1;
        ui.m_nPlaySlot = -1;
        g_Pc.m_nSelectedPc = -1;
        g_Pc.ClearSelectCharacters(1);
        GroupServSelectMsg msg = {};
        msg.header.wType = LCM_GROUPSERV_SELECT;
        msg.wServer = static_cast<uint16_t>(g_GuildManager.m_nServerGroup);
        m_NetClient.Send(&msg, sizeof(msg));
        std::memset(m_CharInfo, 0, sizeof(m_CharInfo));
        break;
    }
    case 16:
        // Sets the flag again that was cleared at the top, so this one code leaves the interface
        // waiting.
        ui.m_bWaitingReply = 1;
        break;
    case 17:
        // Moves the hold-off 2000 ticks past the present; the row's kClose then ends the
        // connection with the hold-off already in place.
        g_App.m_dwReconnectHoldOff = plat::TickCount() + 2000;
        break;
    case 139:
        ui.m_EditBox[2].ClearText();
        break;
    case 141:
        g_Pc.ClearSelectCharacters(0);
        g_Pc.m_nSelectedPc = -1;
        // Nothing is chosen any more: no selection frame stays behind.
        ui.m_nSelectedSlot = -1;
        // Controls 3 to 5 are hidden one by one, and a control that does not exist is skipped.
        for (int c = 3; c <= 5; ++c)
            if (MenuControl* frame = ui.m_pInterfaceMenu[2].Control(c))
                frame->m_bHidden = 1;
        // The count stays at zero or above even if no character was counted.
        if (m_nCharCount > 0)
            --m_nCharCount;
        break;
    case 177:
        // Window 59 replaces window 0 until the deadline 180000 ticks ahead; code 178 swaps the
        // two back.
        ui.CloseWindow(0);
        ui.OpenWindow(59);
        g_App.m_dwWaitDeadline = plat::TickCount() + 180000;
        break;
    case 178:
        ui.CloseWindow(59);
        ui.OpenWindow(0);
        ui.RememberAccountId(0);
        // Set after BackTwice has run for this code, so the mode ends at 0 however many steps were
        // taken.
        ui.m_nScreenMode = 0;
        break;
    case 180:
        ui.OpenWindow(0);
        ui.RememberAccountId(0);
        ui.m_nScreenMode = 0;
        break;
    case 181:
        ui.m_nScreenMode = 0;
        break;
    default:
        break;
    }
    if (row->actions & kClose)
        CloseConnection();
}

// Fills the server list from one message and links servers to groups. The message holds parallel
// tables in which the servers come first and the groups follow directly behind them.
void CClientSession::OnGroupServInfo(const MessageReader& m) {
    CInterfaceManager& ui = g_InterfaceManager;
    ServerList& list = ui.m_ServerList;
    // Servers first, then the groups' values, all within the 72 entries.
    int nServers = m.U16(10);
    if (nServers > ServerList::kMaxServers)
        nServers = ServerList::kMaxServers;
    int nGroups = m.Byte(8);
    if (nGroups > ServerList::kMaxGroups)
        nGroups = ServerList::kMaxGroups;
    // The groups share the tables with the servers: with 72 entries and 70 servers, at most 2
    // groups are left to read.
    if (nGroups > ServerList::kMaxServers - nServers)
        nGroups = ServerList::kMaxServers - nServers;
    list.byGroupCount = static_cast<uint8_t>(nGroups);
    list.nServerCount = nServers;

    // memset writes single bytes, which fits because slotMap holds one byte per slot.
    std::memset(list.slotMap, ServerList::kNoServer, sizeof(list.slotMap));
    // Byte offsets of the tables. The 72 four-byte values run from 12 to 300, the 22-byte names
    // start at 300, and the slots at 1956 end where the states begin, at 2028.
    constexpr int kValues = 12, kNames = 300, kSlots = 1956, kStates = 2028, kNameSize = 22;

    // Every record is reset, so that no group of an earlier list stays behind.
    for (ServerGroupRecord& group : list.groups)
        group = ServerGroupRecord();
    for (int g = 0; g < nGroups; ++g) {
        ServerGroupRecord& group = list.groups[g];
        // The groups in the server's order, the same on every visit.
        const int r = g;
        group.byPosition = static_cast<uint8_t>(r);
        // Group entries start after the last server: with 10 servers, group 2 is entry 12 and its
        // value lies at offset 60.
        group.nValue = m.Int(kValues + 4 * (nServers + r));
        m.Text(kNames + kNameSize * (nServers + r), kNameSize, group.szName);

        for (int j = 0; j < nServers; ++j) {
            // A server belongs to the group whose value divided by 100 equals the server's value:
            // group value 305 takes the servers with value 3.
            if (m.Int(kValues + 4 * j) != group.nValue / 100)
                continue;
            ServerRecord& server = list.servers[j];
            m.Text(kNames + kNameSize * j, kNameSize, server.szName);
            server.byState = m.Byte(kStates + j);
            const int slot = m.Byte(kSlots + j);
            // A slot outside the group's range is left out of slotMap, though the server's record
            // is filled. If two servers name the same slot, the later one stays.
            if (slot < ServerList::kSlotsPerGroup)
                list.slotMap[g][slot] = static_cast<uint8_t>(j);
        }
    }

    ui.m_bLoginPending = 0;
    g_DebugConsole.Log("\n RecvMsg : LSM_GROUPSERV_INFO ");
    // A relogin keeps its screen and just releases the wait, or sends the server choice again. Any
    // other state remembers the account and moves two screen modes on.
    switch (m_nConnectState) {
    case kStateReloginServers:
        ui.m_bWaitingReply = 0;
        break;
    case kStateReloginCharacter:
        ui.m_bWaitingReply = 0;
        g_Camera.StartAutoCamera(0); // sends the previous server choice again
        break;
    default:
        ui.RememberAccountId(1);
        ui.AdvanceScreenMode();
        ui.AdvanceScreenMode();
        ui.m_bWaitingReply = 0;
        break;
    }
}

// Takes one character per message. The total at offset 8 is repeated with each record, and the
// screen moves on when m_nCharCount reaches it.
void CClientSession::OnCharacterInfo(const MessageReader& m) {
    CInterfaceManager& ui = g_InterfaceManager;
    if (m_nCharCount > kMaxCharacters - 1)
        return;
    if (m_nCharCount < 0)
        m_nCharCount = 0;
    const int total = m.Int(8);
    // An account without characters gets a single message with total 0, so the screen must advance
    // here and not after a last record.
    if (total == 0) {
        std::memset(m_CharInfo, 0, sizeof(m_CharInfo));
        ui.AdvanceScreenMode();
        ui.m_bWaitingReply = 0;
        g_Camera.m_byAutoPathId = 200;
        g_Camera.m_nAutoTime = static_cast<int>(plat::TickCount());
        return;
    }
    // A list that starts again (after a new character) is built anew.
    if (m_nCharCount == 0)
        g_Pc.ClearSelectCharacters(1);
    // The record goes to the select slot that shows it: after a deletion in
    // the middle that is not the count, and no live record is overwritten.
    const int slot = g_Pc.FirstFreeSelectSlot();
    // Without a free slot the record is dropped and not counted.
    if (slot < 0)
        return;
    std::memcpy(m_CharInfo[slot], m.At(16), kCharRecordSize);
    g_Pc.AddSelectCharacter();
    ++m_nCharCount;
    // With a total of 3, the first two messages only store their record and the third runs this
    // block.
    if (m_nCharCount == total) {
        // The mode is set first, so that the advance below starts from 3 whatever screen the
        // relogin came from.
        if (m_nConnectState == kStateReloginCharacter)
            ui.m_nScreenMode = 3;
        ui.AdvanceScreenMode();
        ui.m_bWaitingReply = 0;
        const uint8_t path = g_Camera.m_byAutoPathId;
        if (path >= 2 && path <= 4) {
            // Camera paths 2, 3 and 4 continue with paths 5, 6 and 7.
            g_Camera.StartAutoCamera(static_cast<uint8_t>(path + 3));
        } else {
            g_Camera.m_byAutoPathId = 200;
            g_Camera.m_nAutoTime = static_cast<int>(plat::TickCount());
        }
        g_Pc.CheckItemSerials();
    }
    g_DebugConsole.Log("\n RecvMsg : LSM_CHARACTER_INFO ");
}

// Stores the zone server's address and port, then leaves the login server. The first login also
// loads the chosen character's items and quests; later ones return before that. The connect state
// is set ahead of CloseConnection on both ways.
void CClientSession::OnLoginOk(const MessageReader& m) {
    g_DebugConsole.Log("\n RecvMsg : LSM_LOGIN_OK ");
    // The zone server's address: at most 15 characters.
    char host[16];
    std::memset(m_szHost, 0, sizeof(m_szHost));
    m.Text(8, 15, host);
    // The copy leaves out the terminator; the cleared m_szHost supplies it.
    std::memcpy(m_szHost, host, std::strlen(host));
    m_nPort = m.Int(24);

    if (m_bLoggedInOnce) {
        m_nConnectState = kStateZoneRelogin;
        CloseConnection();
        g_App.m_bWorldStart = 0;
        return;
    }
    m_nConnectState = kStateLeaveLogin;
    CloseConnection();
    const int slot = g_InterfaceManager.m_nPlaySlot;
    // The play slot can be -1, as error 15 sets it, and must not index m_CharInfo.
    if (slot >= 0 && slot < kMaxCharacters) {
        const uint8_t* record = m_CharInfo[slot];
        g_Pc.SetMyItems(record + kCharRecordInventory, record + kCharRecordEquipment,
                        record + kCharRecordSecondList, record + kCharRecordThirdList);
        for (int q = 0; q < 3; ++q) {
            // Three quest entries of 12 bytes each; a first byte of 0 marks an empty one.
            const uint8_t* quest = record + kCharRecordQuests + 12 * q;
            if (quest[0] != 0)
                g_Pc.SetQuestSlot(quest);
        }
        g_App.m_bQuestLoaded = 1;
    }
    m_bLoggedInOnce = 1;
}

// Collects the storage page by page, with m_nStorageCount as the index of the next page, and
// informs the interface once the last page is in.
void CClientSession::OnCharacterStorage(const MessageReader& m) {
    g_DebugConsole.Log("\n RecvMsg : LSM_CHARACTER_STORAGE ");
    // A count outside the pages would write beyond m_Storage, so it is reset and this message is
    // not stored.
    if (m_nStorageCount >= kStoragePages || m_nStorageCount < 0) {
        m_nStorageCount = 0;
        return;
    }
    m_nStorageValue = m.Int(1172);
    // The warehouse window shows it and reckons its PUT and TAKE from it.
    g_InterfaceManager.m_nStorageMoney = m_nStorageValue;
    std::memcpy(m_Storage[m_nStorageCount], m.At(8), kStoragePageSize);
    if (++m_nStorageCount == kStoragePages)
        g_InterfaceManager.OnLSM_CHARACTER_STORAGE();
}

// Loads horse records one per message at m_nHorseLoadPos. A count byte of 255 marks an update of a
// single record, after which the position comes from CollectOwnHorses.
void CClientSession::OnHorseLoad(const MessageReader& m) {
    g_DebugConsole.Log("\n RecvMsg : LSM_HORSE_LOAD ");
    constexpr int kHorseSlots = 12;
    const uint8_t* record = m.At(8);
    const int count = m.Byte(140);
    if (count == 255) {
        g_HorseList.UpdateEntry(record);
        m_nHorseLoadPos = g_HorseList.CollectOwnHorses();
        return;
    }
    // Starts over once the set is complete: with count 3, records go to 0, 1 and 2, and a fourth
    // message goes to 0 again.
    if (m_nHorseLoadPos >= count || m_nHorseLoadPos < 0 || m_nHorseLoadPos >= kHorseSlots)
        m_nHorseLoadPos = 0;
    g_HorseList.LoadEntry(record, m_nHorseLoadPos);
    if (++m_nHorseLoadPos >= kHorseSlots)
        m_nHorseLoadPos = 0;
}

void CClientSession::OnLoginNotice(const MessageReader& m) {
    switch (m.Byte(8)) {
    case 1:
        g_InterfaceManager.ShowSystemMessage(6);
        break;
    case 2:
        // The text asks the player to enter the back part of the resident registration number
        // correctly. It is passed on in code page 949.
        g_InterfaceManager.m_NoticePanel.PostOrQueue(
            plat::Cp949Literal("주민등록번호 뒷자리를 올바르게 입력해 주십시오.").c_str());
        break;
    default:
        break;
    }
    g_InterfaceManager.m_bWaitingReply = 0;
}

// Shows the server's text as a notice and ends the wait; the buffer holds 128 bytes and a
// terminator.
void CClientSession::OnAccountMessage(const MessageReader& m) {
    char text[129];
    g_InterfaceManager.PostNotice(m.Text(8, 128, text), 11);
    g_DebugConsole.Log("\n RecvMsg : LSM_ACCOUNTMSG");
    g_InterfaceManager.m_bWaitingReply = 0;
}

// Sends a message that is a bare header, for types that carry no data.
void CClientSession::Echo(uint16_t wType) {
    MsgHeader msg = {};
    msg.wType = wType;
    m_NetClient.Send(&msg, sizeof(msg));
}
