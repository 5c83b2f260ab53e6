// The login server's answers that the dispatcher handles itself.
#include "LoopbackServer.h"
#include "SessionFixture.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "fixtures/ObservedCalls.h"
#include "net/MessageTypes.h"
#include "platform/Clock.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/GuildManager.h"
#include "world/Camera.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace sessiontest;
using Calls = std::vector<std::string>;

// The calls of missing parts, without the notice panel's (the windows clear
// its channels as they close).
Calls CallsWithoutNotices() {
    // Taking the calls also empties the record, so the dropped notice lines cannot turn up in a
    // later check.
    Calls calls = TakeObservedCalls();
    std::erase_if(calls, [](const std::string& c) { return c.rfind("CNoticePanel::", 0) == 0; });
    return calls;
}

void SetInt(Bytes& m, size_t offset, int32_t v) {
    // Copying bytes works at any offset without alignment. The offset is not checked, so the
    // caller must keep all four bytes inside the message.
    std::memcpy(m.data() + offset, &v, 4);
}

// Keeps the pattern's length and its first eight bytes, which carry the type, and zeroes the rest.
// A test then sets just the fields it cares about, and an unset field reads as 0.
Bytes Message(uint16_t type) {
    Bytes m = PatternMessage(type);
    std::fill(m.begin() + 8, m.end(), 0);
    return m;
}

std::string SysMsg(int n) {
    // The text must match the recorder's format exactly, because expected and observed calls are
    // compared as strings.
    return "CInterfaceManager::ShowSystemMessage(" + std::to_string(n) + ")";
}

class DispatcherLoginTest : public SessionTest {
protected:
    // The clocks installed here are local variables of the tests, so the pointer has to be dropped
    // before a later test asks for the time. The connection ends first, while the fixture is still
    // set up.
    void TearDown() override {
        StopSessionConnection();
        plat::SetClock(nullptr);
        SessionTest::TearDown();
    }
};

// One row of the table: the code sent at offset 8, the recorded calls it must cause in order, and
// whether the client must close the connection.
struct LoginErrorCase {
    int code;
    Calls calls;
    bool closes;
};

// Runs each code over a connection of its own, since some codes close it. Every state that a code
// may change is set to a telling value first, so both a change and its absence can be seen.
TEST_F(DispatcherLoginTest, LoginErrorTable) {
    const LoginErrorCase cases[] = {
        {4, {SysMsg(37)}, true},
        {12, {SysMsg(17)}, true},
        {14, {}, true},
        {16, {}, true},
        {17, {SysMsg(37)}, true},
        {101, {SysMsg(19)}, true},
        {134, {SysMsg(20)}, true},
        {135, {SysMsg(21)}, false},
        {139, {SysMsg(4)}, false},
        {140, {}, false},
        {141, {}, false},
        {169, {SysMsg(185)}, false},
        {170, {SysMsg(22)}, false},
        {171, {SysMsg(1)}, false},
        {172, {SysMsg(0)}, true},
        {177, {}, false},
        {178, {SysMsg(304)}, false},
        {180, {SysMsg(306)}, false},
        {181, {SysMsg(307)}, false},
        {182, {SysMsg(310)}, true},
        {183, {SysMsg(334)}, false},
        {184, {SysMsg(335)}, false},
        {185, {SysMsg(336)}, false},
        {999, {}, true},
    };
    nettest::LoopbackServer server;
    for (const LoginErrorCase& c : cases) {
        InstallNoticeHandler();
        ASSERT_TRUE(g_Session.Connect("127.0.0.1", server.Port()));
        nettest::PeerConnection peer = server.Accept();
        ASSERT_TRUE(WaitConnected()) << c.code;

        CInterfaceManager& ui = g_InterfaceManager;
        // The flags start at 1 so that clearing them is visible.
        ui.m_bWaitingReply = 1;
        ui.m_bLoginPending = 1;
        ui.m_bBackTwice = 1;
        // Mode 4: the screen steps change nothing there, so only the
        // dispatcher's own steps show (the steps are tested on their own).
        ui.m_nScreenMode = 4;
        // Code 139 is the one row that must empty this field; with text in it, the other rows
        // prove that they leave it alone.
        ui.m_EditBox[2].SetText("name");
        // Two characters let code 141 count down to 1 while the other rows keep 2.
        g_Session.m_nCharCount = 2;
        // Connecting and the set-up may record calls too; they are discarded so that the row
        // compares the answer's calls alone.
        TakeObservedCalls();
        Bytes m = Message(128);
        SetInt(m, 8, c.code);
        EXPECT_TRUE(Dispatch(m));
        EXPECT_EQ(CallsWithoutNotices(), c.calls) << c.code;
        // 177 moves the login to the second-factor window, 178 and 180 back.
        EXPECT_EQ(ui.IsWindowShown(59), c.code == 177) << c.code;
        EXPECT_EQ(ui.IsWindowShown(0), c.code == 178 || c.code == 180) << c.code;
        // A window left open would make the next row's window checks wrong. Closing may itself
        // record calls, which are thrown away below.
        ui.CloseWindow(0);
        ui.CloseWindow(59);
        TakeObservedCalls();
        // Code 16 alone leaves the client waiting for a reply.
        EXPECT_EQ(ui.m_bWaitingReply, c.code == 16 ? 1 : 0) << c.code;
        // Every answer ends the account check.
        EXPECT_EQ(ui.m_bLoginPending, 0) << c.code;
        // An expected close may take up to kWaitMs. For the other rows the peer is watched for 50
        // ms, which shows no close in that time and keeps the table quick.
        EXPECT_EQ(peer.WaitClosed(c.closes ? nettest::kWaitMs : 50), c.closes) << c.code;
        // Code 181 returns to mode 0 as 178 and 180 do, but the check above expects window 0 to
        // stay closed for it.
        EXPECT_EQ(ui.m_nScreenMode, c.code == 177                                     ? 8
                                    : c.code == 178 || c.code == 180 || c.code == 181 ? 0
                                                                                      : 4)
            << c.code;
        EXPECT_EQ(ui.m_EditBox[2].GetText()[0] == '\0', c.code == 139) << c.code;
        EXPECT_EQ(g_Session.m_nCharCount, c.code == 141 ? 1 : 2) << c.code;
        StopSessionConnection();
    }
}

// Covers codes whose effect goes beyond the table: two deadlines, the reset of the character list,
// and the number of back steps. One message is reused and only its code changes.
TEST_F(DispatcherLoginTest, LoginErrorsWithTheirOwnSteps) {
    // The clock counts microseconds while the deadlines below are in milliseconds.
    plat::ManualClock clock(5000000); // 5000 ms
    plat::SetClock(&clock);
    Bytes m = Message(128);

    SetInt(m, 8, 17);
    Dispatch(m);
    // 5000 ms now plus a hold-off of 2000 ms.
    EXPECT_EQ(g_App.m_dwReconnectHoldOff, 7000u);
    SetInt(m, 8, 177);
    Dispatch(m);
    // 5000 ms now plus 180000 ms, a wait of three minutes.
    EXPECT_EQ(g_App.m_dwWaitDeadline, 185000u);

    // The character list once more: the server choice is sent again.
    g_GuildManager.m_nServerGroup = 7;
    // Stale values in the count, both slot numbers, a record byte and the slot flag, so that each
    // reset by code 15 can be told from a value that was 0 or -1 all along.
    g_Session.m_nCharCount = 3;
    g_InterfaceManager.m_nSelectedSlot = 1;
    g_InterfaceManager.m_nPlaySlot = 1;
    g_Session.m_CharInfo[2][100] = 9;
    g_Pc.m_SelectSlotUsed[1] = 1;
    TakeObservedCalls();
    SetInt(m, 8, 15);
    Dispatch(m);
    EXPECT_EQ(g_Session.m_nCharCount, 0);
    EXPECT_EQ(g_InterfaceManager.m_nSelectedSlot, -1);
    EXPECT_EQ(g_InterfaceManager.m_nPlaySlot, -1);
    EXPECT_EQ(g_Session.m_CharInfo[2][100], 0);
    EXPECT_EQ(g_Pc.m_SelectSlotUsed[1], 0);
    EXPECT_TRUE(TakeObservedCalls().empty());
    EXPECT_EQ(g_Pc.m_SelectCharacter[1].m_bActive, 0);
    const std::vector<Bytes> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    // An eight-byte header and one four-byte field, which holds the server group chosen above.
    EXPECT_EQ(sent[0].size(), 12u);
    // The type is stored low byte first: 129 arrives as 0x81, 0x00.
    EXPECT_EQ(sent[0][0] | sent[0][1] << 8, 129);
    EXPECT_EQ(sent[0][8] | sent[0][9] << 8, 7);

    // Without the second flag one back step, with the return flag none.
    g_InterfaceManager.m_bBackTwice = 0;
    g_InterfaceManager.m_nScreenMode = 3; // creation: one back step leads to the select screen
    SetInt(m, 8, 184);
    Dispatch(m);
    EXPECT_EQ(TakeObservedCalls(), Calls{SysMsg(335)});
    EXPECT_EQ(g_InterfaceManager.m_nScreenMode, 2);
    g_InterfaceManager.m_nScreenMode = 3;
    g_InterfaceManager.m_bReturnFlag = 1;
    // The message still holds code 184. The text is shown again, but the screen now stays in mode
    // 3.
    Dispatch(m);
    EXPECT_EQ(TakeObservedCalls(), Calls{SysMsg(335)});
    EXPECT_EQ(g_InterfaceManager.m_nScreenMode, 3);
}

// LSM_GROUPSERV_INFO with G groups and N servers.
Bytes GroupInfo(int groups, int servers) {
    // The group count is one byte at 8, the server count two bytes at 10, low byte first: 70
    // becomes 0x46, 0x00 and 65535 becomes 0xFF, 0xFF. The entries stay zero until a test fills
    // them.
    Bytes m = Message(129);
    m[8] = static_cast<uint8_t>(groups);
    m[10] = static_cast<uint8_t>(servers);
    m[11] = static_cast<uint8_t>(servers >> 8);
    return m;
}

void SetName(Bytes& m, int index, const std::string& name) {
    // Names lie in slots of 22 bytes from offset 300, so index 4 starts at 388. A shorter name
    // ends at the zeros left by Message; one of 22 bytes or more fills its slot and has no
    // terminator.
    std::memcpy(m.data() + 300 + 22 * index, name.data(), std::min<size_t>(name.size(), 22));
}

// The deletion's answer: the chosen character goes, and so does its frame.
TEST_F(DispatcherLoginTest, ADeletedCharacterLeavesNoSelectionFrame) {
    CInterfaceManager& ui = g_InterfaceManager;
    // Controls 3 to 5 are the frames of the three slots. All start hidden, so the one that appears
    // after the click comes from the selection.
    for (int c = 3; c <= 5; ++c)
        ui.m_pInterfaceMenu[2].m_Controls[c].m_bHidden = 1;
    g_Pc.m_SelectSlotUsed[1] = 1;
    g_Session.m_nCharCount = 2;
    // The press and the click together select slot 1, whose frame is control 3 + 1 = 4. The
    // asserts below make sure there is a selection to lose.
    ui.PressControl(2, 1);
    ui.OnControlClick(2, 1);
    ASSERT_EQ(ui.m_nSelectedSlot, 1);
    ASSERT_EQ(ui.m_pInterfaceMenu[2].m_Controls[4].m_bHidden, 0);
    // The answer carries just its code and no slot number, so the client has to know beforehand
    // which character it is about.
    ui.m_nDeleteSlot = 1;

    Bytes m = Message(128);
    SetInt(m, 8, 141);
    Dispatch(m);
    EXPECT_EQ(g_Pc.m_SelectSlotUsed[1], 0);
    EXPECT_EQ(g_Session.m_nCharCount, 1);
    EXPECT_EQ(g_Pc.m_nSelectedPc, -1);
    EXPECT_EQ(ui.m_nSelectedSlot, -1);
    // All three frames are checked, so a frame that moved to a neighbouring slot would fail as
    // well.
    for (int c = 3; c <= 5; ++c)
        EXPECT_EQ(ui.m_pInterfaceMenu[2].m_Controls[c].m_bHidden, 1) << c;
}

TEST_F(DispatcherLoginTest, ServerGroupsComeInTheServersOrderOnEveryVisit) {
    // Three groups (values 100, 201, 302) with two, one and one servers.
    Bytes m = GroupInfo(3, 4);
    // The group of each server, counted from 1, while the list's groups are indexed from 0; hence
    // the g + 1 in the comparison below.
    const int serverGroup[4] = {1, 1, 2, 3};
    for (int j = 0; j < 4; ++j) {
        SetInt(m, 12 + 4 * j, serverGroup[j]);
        SetName(m, j, "server" + std::to_string(j));
        // The server's slot within its group. Servers 0 and 1 share group 1, so server 1 takes
        // slot 1; the others are first in their groups and take slot 0.
        m[1956 + j] = static_cast<uint8_t>(j == 1 ? 1 : 0);
        m[2028 + j] = static_cast<uint8_t>(j + 1);
    }
    for (int g = 0; g < 3; ++g) {
        // Groups follow the servers in the same array of numbers. With four servers, group 0 is
        // entry 4 at offset 28, group 1 at 32 and group 2 at 36; the names continue in the same
        // way.
        SetInt(m, 12 + 4 * (4 + g), (g + 1) * 100 + g);
        SetName(m, 4 + g, "group" + std::to_string(g));
    }
    // Lists at different times (the order once followed the clock).
    plat::ManualClock clock;
    plat::SetClock(&clock);
    for (int visit = 0; visit < 20; ++visit) {
        // Moves the time on by 7919 ms per visit, so a dependence on the clock would show as a
        // different order in one of the twenty lists.
        clock.Advance(7919 * 1000);
        Dispatch(m);
        const ServerList& list = g_InterfaceManager.m_ServerList;
        ASSERT_EQ(list.byGroupCount, 3);
        ASSERT_EQ(list.nServerCount, 4);
        for (int g = 0; g < 3; ++g) {
            const ServerGroupRecord& group = list.groups[g];
            EXPECT_EQ(group.byPosition, g) << visit;
            EXPECT_EQ(group.nValue, (g + 1) * 100 + g);
            EXPECT_EQ(std::string(group.szName), "group" + std::to_string(g));
            // The group's servers in their slots.
            for (int j = 0; j < 4; ++j) {
                if (serverGroup[j] != g + 1)
                    continue;
                // The map leads from group and slot to the server's index in the message:
                // slotMap[0][1] is server 1, slotMap[2][0] is server 3.
                EXPECT_EQ(list.slotMap[g][j == 1 ? 1 : 0], j);
                EXPECT_EQ(std::string(list.servers[j].szName), "server" + std::to_string(j));
                EXPECT_EQ(list.servers[j].byState, j + 1);
            }
        }
        // The entry just behind the last group must carry the empty mark, so a reader that runs
        // past the count finds no group.
        EXPECT_EQ(list.groups[3].nValue, ServerGroupRecord::kEmptyGroup);
    }
}

TEST_F(DispatcherLoginTest, ServerGroupsWithMalformedCounts) {
    struct Case {
        int groups, servers;
        // What must be left after the limits: at most 72 servers, at most 10 groups, and servers
        // and groups together within the 72 entries that they share.
        int keptGroups, keptServers;
    };
    // 255 groups are cut to 10. 65535 servers are cut to 72 and leave no entry for a group. 70
    // servers leave 72 - 70 = 2 entries, so two of the five groups stay.
    const Case cases[] = {{255, 3, 10, 3}, {5, 65535, 0, 72}, {5, 70, 2, 70}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        Bytes m = GroupInfo(c.groups, c.servers);
        for (int j = 0; j < 72; ++j) {
            // Server entries name group 1 and the entries behind them hold group values, which is
            // how the kept counts divide the array.
            SetInt(m, 12 + 4 * j, j < c.keptServers ? 1 : 100 + j);
            m[1956 + j] = 200;                             // slots outside 0..9 are not kept
            std::memset(m.data() + 300 + 22 * j, 'x', 22); // unterminated names
        }
        Dispatch(m);
        const ServerList& list = g_InterfaceManager.m_ServerList;
        EXPECT_EQ(list.byGroupCount, c.keptGroups) << c.groups << "/" << c.servers;
        EXPECT_EQ(list.nServerCount, c.keptServers) << c.groups << "/" << c.servers;
        // With each slot number out of range the whole map must read as empty, including places
        // that an earlier list may have filled.
        for (const auto& row : list.slotMap)
            for (uint8_t slot : row)
                EXPECT_EQ(slot, ServerList::kNoServer);
        // All 22 bytes of the name are kept, and a terminator is added behind them.
        for (int g = 0; g < c.keptGroups; ++g)
            EXPECT_EQ(std::strlen(list.groups[g].szName), 22u);
    }
}

// The same empty list is sent in four connection states. In states 1 and 10 it moves the login
// screen on; in 7 and 8 the screen stays, and 8 also sends a message.
TEST_F(DispatcherLoginTest, ServerGroupsByConnectionState) {
    // The first list takes the login screen on to the server select (0 -> 5 -> 1).
    // The server select hides the community window's party and guild tabs.
    struct Case {
        int state;
        int mode;
    };
    const Case cases[] = {{1, 1}, {10, 1}, {7, 0}, {8, 0}};
    for (const Case& c : cases) {
        // The tab flag and its control start out visible, so the rows for states 7 and 8 can show
        // that nothing was hidden.
        g_InterfaceManager.m_bPartyTabShown = 1;
        g_InterfaceManager.m_pInterfaceMenu[14].m_Controls[29].m_bHidden = 0;
        g_Session.m_nConnectState = c.state;
        g_InterfaceManager.m_bWaitingReply = 1;
        g_InterfaceManager.m_bLoginPending = 1;
        g_InterfaceManager.m_nScreenMode = 0;
        TakeObservedCalls();
        TakeSent();
        Dispatch(GroupInfo(0, 0));
        EXPECT_EQ(TakeObservedCalls(), Calls{}) << c.state;
        EXPECT_EQ(g_InterfaceManager.m_bPartyTabShown, c.mode == 1 ? 0 : 1) << c.state;
        EXPECT_EQ(g_InterfaceManager.m_pInterfaceMenu[14].m_Controls[29].m_bHidden, c.mode == 1 ? 1 : 0)
            << c.state;
        EXPECT_EQ(g_InterfaceManager.m_bWaitingReply, 0) << c.state;
        EXPECT_EQ(g_InterfaceManager.m_bLoginPending, 0) << c.state; // the check's answer
        EXPECT_EQ(g_InterfaceManager.m_nScreenMode, c.mode) << c.state;
        EXPECT_EQ(g_InterfaceManager.IsWindowShown(1), c.mode == 1) << c.state;
        // Window 1 has to be closed again, or the next row would find it open whatever its own
        // state does.
        g_InterfaceManager.CloseWindow(1);
        // State 8 sends the server choice again through camera path 0.
        const auto sent = TakeSent();
        ASSERT_EQ(sent.size(), c.state == 8 ? 1u : 0u) << c.state;
        if (c.state == 8) {
            EXPECT_EQ(sent[0][0] | sent[0][1] << 8, LCM_GROUPSERV_SELECT);
        }
    }
}

// Builds one character message: the announced total at 8 and the record from 16 on, with the id as
// its first number. The record is 2648 bytes long, so marking its last byte shows whether it was
// copied whole.
Bytes CharacterInfo(int total, int32_t id) {
    Bytes m = Message(130);
    SetInt(m, 8, total);
    SetInt(m, 16, id);
    m[16 + 2647] = 0x5A; // the record's last byte
    return m;
}

// Characters arrive one per message. The follow-up steps, which are the screen change, the check
// for repeated items and the camera path, are expected once the stored count reaches the announced
// total of 3.
TEST_F(DispatcherLoginTest, CharacterList) {
    g_Camera.m_byAutoPathId = 255;
    g_InterfaceManager.m_nScreenMode = 1;
    TakeSent();
    for (int i = 0; i < 3; ++i) {
        Bytes m = CharacterInfo(3, 100 + i);
        if (i < 2) {
            // The first two hold one sword (serial 77) in equipment position 2.
            SetInt(m, 16 + 148 + 2 * 12, 77);
            SetInt(m, 16 + 148 + 2 * 12 + 4, 0x10001001);
        }
        Dispatch(m);
    }
    EXPECT_EQ(g_Session.m_nCharCount, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(IntAt(Bytes(g_Session.m_CharInfo[i], g_Session.m_CharInfo[i] + 4), 0), 100 + i);
        EXPECT_EQ(g_Session.m_CharInfo[i][2647], 0x5A);
    }
    TakeObservedCalls();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g_Pc.m_SelectSlotUsed[i], 1);
        EXPECT_EQ(g_Pc.m_SelectCharacter[i].m_nTableIndex, i);
        EXPECT_EQ(g_Pc.m_SelectCharacter[i].m_bActive, 1) << "set up";
    }
    EXPECT_EQ(g_InterfaceManager.m_nScreenMode, 2); // the complete list: server select -> character select
    // The complete list is checked for repeated items: one pair, twice.
    const auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0] | sent[0][1] << 8, 132);
    // Records 0 and 1 each count as holding the repeated sword, which gives 2. Empty entries also
    // agree in their serial 0, but add nothing.
    EXPECT_EQ(IntAt(sent[0], 8), 2);
    EXPECT_EQ(sent[0][12], 2);
    EXPECT_EQ(sent[0][20], 11);
    EXPECT_EQ(g_Camera.m_byAutoPathId, 200);

    // A fourth record is ignored.
    Dispatch(CharacterInfo(4, 999));
    EXPECT_EQ(g_Session.m_nCharCount, 3);
    EXPECT_EQ(IntAt(Bytes(g_Session.m_CharInfo[2], g_Session.m_CharInfo[2] + 4), 0), 102);
    EXPECT_TRUE(TakeObservedCalls().empty());
}

TEST_F(DispatcherLoginTest, CharacterListEndings) {
    // No characters: the screen still advances.
    g_Session.m_CharInfo[1][7] = 1;
    g_InterfaceManager.m_bWaitingReply = 1;
    g_InterfaceManager.m_nScreenMode = 1;
    Dispatch(CharacterInfo(0, 0));
    EXPECT_EQ(g_Session.m_nCharCount, 0);
    EXPECT_EQ(g_Session.m_CharInfo[1][7], 0);
    EXPECT_EQ(g_InterfaceManager.m_bWaitingReply, 0);
    EXPECT_EQ(g_InterfaceManager.m_nScreenMode, 2);
    TakeObservedCalls();
    EXPECT_EQ(g_Camera.m_byAutoPathId, 200);

    // Back to character select: screen mode 3 first; a running path 2 would
    // go on as path 5, which needs its file: without it path 2 stays.
    g_Session.m_nConnectState = CClientSession::kStateReloginCharacter;
    g_Camera.m_byAutoPathId = 2;
    Dispatch(CharacterInfo(1, 5));
    EXPECT_EQ(g_InterfaceManager.m_nScreenMode, 2); // set to creation, then its forward step
    EXPECT_TRUE(g_InterfaceManager.IsWindowShown(2));
    EXPECT_EQ(g_Camera.m_byAutoPathId, 2);
}

// The host is a field of 16 bytes at 8, followed by the port at 24. A host of 16 or more
// characters fills the field and leaves no terminator for the reader.
Bytes LoginOk(const std::string& host, int32_t port) {
    Bytes m = Message(131);
    std::memcpy(m.data() + 8, host.data(), std::min<size_t>(host.size(), 16));
    SetInt(m, 24, port);
    return m;
}

// Sends two successful logins in a row. The first loads the chosen record into the player's lists
// and sets m_bLoggedInOnce, and that flag sends the second one to a different connection state.
TEST_F(DispatcherLoginTest, LoginOkFirstAndAgain) {
    // The chosen record's item blocks and its two quest states.
    g_InterfaceManager.m_nPlaySlot = 1;
    uint8_t* record = g_Session.m_CharInfo[1];
    // Each mark is the first byte of one item block. The blocks do not follow the order of the
    // list numbers: 148 goes to m_MyItem0, 268 to m_MyItem3, 2008 to m_MyItem1 and 2104 to
    // m_MyItem2.
    record[148] = 1;
    record[268] = 2;
    record[2008] = 3;
    record[2104] = 4;
    // The two quest states lie 24 bytes apart, and their first byte is read back as byClass.
    record[2606] = 7;
    record[2630] = 8;
    g_App.m_bQuestLoaded = 0;
    Dispatch(LoginOk("10.1.2.3", 4000));
    EXPECT_STREQ(g_Session.m_szHost, "10.1.2.3");
    EXPECT_EQ(g_Session.m_nPort, 4000);
    EXPECT_EQ(g_Session.m_nConnectState, CClientSession::kStateLeaveLogin);
    EXPECT_EQ(g_Session.m_bLoggedInOnce, 1);
    EXPECT_EQ(g_App.m_bQuestLoaded, 1);
    // Both states fill accepted slots in order.
    ASSERT_EQ(g_Pc.m_nQuestCount, 2);
    EXPECT_EQ(g_Pc.m_QuestRecord[0].m_State.byClass, 7);
    EXPECT_EQ(g_Pc.m_QuestRecord[1].m_State.byClass, 8);
    EXPECT_EQ(g_Pc.m_nQuestShown, 1);
    // The first entry of each item list (serials 1..4 in their first byte).
    EXPECT_EQ(g_Pc.m_MyItem0[0].nSerial, 1);
    EXPECT_EQ(g_Pc.m_MyItem3[0].nSerial, 2);
    EXPECT_EQ(g_Pc.m_MyItem1[0].nSerial, 3);
    EXPECT_EQ(g_Pc.m_MyItem2[0].nSerial, 4);

    // A second login in this process: state 6 and the world start flag cleared.
    g_App.m_bWorldStart = 1;
    Dispatch(LoginOk("1234567890123456789", 4001)); // a host longer than 15 characters
    // Of the 16 bytes in the field 15 are kept, since the last place is needed for the terminator.
    EXPECT_STREQ(g_Session.m_szHost, "123456789012345");
    EXPECT_EQ(g_Session.m_nConnectState, CClientSession::kStateZoneRelogin);
    EXPECT_EQ(g_App.m_bWorldStart, 0);
    EXPECT_TRUE(TakeObservedCalls().empty());
}

TEST_F(DispatcherLoginTest, LoginOkWithoutAChosenCharacter) {
    g_InterfaceManager.m_nPlaySlot = -1;
    Dispatch(LoginOk("127.0.0.1", 4000));
    EXPECT_EQ(g_Session.m_nConnectState, CClientSession::kStateLeaveLogin);
    EXPECT_TRUE(TakeObservedCalls().empty());
    // Clearing the flag makes the next message count as a first login again, so the slot number 7
    // meets the same path as the -1 above.
    g_Session.m_bLoggedInOnce = 0;
    g_InterfaceManager.m_nPlaySlot = 7; // not a slot
    Dispatch(LoginOk("127.0.0.1", 4000));
    EXPECT_TRUE(TakeObservedCalls().empty());
}

// Each message fills the next page, and the page number comes from the client's own count, not
// from the message. A page is 1164 bytes from offset 8, marked here at both ends, and the money
// follows at 8 + 1164 = 1172.
TEST_F(DispatcherLoginTest, StoragePages) {
    for (int page = 0; page < 4; ++page) {
        Bytes m = Message(137);
        m[8] = static_cast<uint8_t>(10 + page);
        m[8 + 1163] = static_cast<uint8_t>(20 + page);
        SetInt(m, 1172, 500 + page);
        Dispatch(m);
        EXPECT_EQ(g_Session.m_Storage[page][0], 10 + page);
        EXPECT_EQ(g_Session.m_Storage[page][1163], 20 + page);
    }
    EXPECT_EQ(g_Session.m_nStorageCount, 4);
    // Every page brings its own amount and the latest one stands: 500 + 3.
    EXPECT_EQ(g_Session.m_nStorageValue, 503);
    EXPECT_EQ(g_InterfaceManager.m_nStorageMoney, 503);
    EXPECT_TRUE(TakeObservedCalls().empty()) << "no entry holds an item";
    // A fifth page starts the count again and is itself ignored.
    Bytes m = Message(137);
    SetInt(m, 1172, 999);
    Dispatch(m);
    EXPECT_EQ(g_Session.m_nStorageCount, 0);
    EXPECT_EQ(g_Session.m_nStorageValue, 503);
}

TEST_F(DispatcherLoginTest, HorseList) {
    const int savedId = g_Pc.m_MyEntry.nUnique;
    // The own id matches the fifth record sent below, which lets the list find the own horse.
    g_Pc.m_MyEntry.nUnique = 704;
    Bytes m = Message(138);
    m[140] = 3; // three records in this list
    for (int i = 0; i < 5; ++i) {
        SetInt(m, 8, 700 + i); // the owner
        // Clears the name field first, so no characters of the previous name stay behind a shorter
        // one.
        std::memset(m.data() + 12, 0, 12);
        std::snprintf(reinterpret_cast<char*>(m.data() + 12), 12, "Dun%d blaze", i);
        m[24] = 0; // state
        Dispatch(m);
    }
    // Positions 0, 1, 2, then 0 and 1 again: the second list fills over the first.
    const int owners[3] = {703, 704, 702};
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(g_HorseList.m_Horse[k].ownerId, static_cast<uint32_t>(owners[k])) << k;
    EXPECT_STREQ(g_HorseList.m_Horse[0].name, "Dun3") << "the first word";
    // State 255 marks an entry that holds no horse; three records never reach index 3.
    EXPECT_EQ(g_HorseList.m_Horse[3].state, 255);
    EXPECT_EQ(g_HorseList.m_nCurrent, 1) << "the last filled entry";

    m[140] = 255; // the own entry updated, the position from the own entries
    SetInt(m, 8, 704);
    std::snprintf(reinterpret_cast<char*>(m.data() + 12), 12, "Ash");
    m[25] = 7; // level
    Dispatch(m);
    EXPECT_STREQ(g_HorseList.m_Horse[1].name, "Ash");
    EXPECT_EQ(g_HorseList.m_Horse[1].level, 7);
    // The test sends no such value: it has to follow from the level.
    EXPECT_EQ(g_HorseList.m_Horse[1].expNext, HorseExpNext(7));
    EXPECT_EQ(g_Session.m_nHorseLoadPos, 1);

    // A position past the eleven entries fills nothing and wraps to 0.
    m[140] = 200;
    // Index 11 is one past the last of the eleven entries.
    g_Session.m_nHorseLoadPos = 11;
    SetInt(m, 8, 999);
    Dispatch(m);
    EXPECT_EQ(g_Session.m_nHorseLoadPos, 0);
    for (const HorseInfo& h : g_HorseList.m_Horse)
        EXPECT_NE(h.ownerId, 999u);
    // g_Pc is shared by the tests, so the id is put back.
    g_Pc.m_MyEntry.nUnique = savedId;
}

TEST_F(DispatcherLoginTest, NoticesOfTheLoginServer) {
    Bytes m = Message(140);
    m[8] = 1;
    g_InterfaceManager.m_bWaitingReply = 1;
    // The kinds 1, 2 and 3 go out in turn and are checked together below: they record two calls in
    // all, so at least one of them shows nothing.
    Dispatch(m);
    m[8] = 2;
    Dispatch(m);
    m[8] = 3;
    Dispatch(m);
    EXPECT_EQ(g_InterfaceManager.m_bWaitingReply, 0);
    EXPECT_EQ(TakeObservedCalls(),
              (Calls{SysMsg(6), "CNoticePanel::PostOrQueue(" +
                                    Cp("주민등록번호 뒷자리를 올바르게 입력해 주십시오.") + ")"}));

    Bytes account = Message(141);
    // The text field is 128 bytes long; the notice must hold exactly these and nothing of what
    // follows.
    std::memset(account.data() + 8, 'n', 128); // unterminated: cut at its field
    Dispatch(account);
    EXPECT_EQ(TakeObservedCalls(), Calls{"CInterfaceManager::PostNotice(" + std::string(128, 'n') + ",11)"});
}

// Both answers are a bare header of eight bytes. Type 136 comes back under its own number, while
// 265 is answered with 389.
TEST_F(DispatcherLoginTest, EchoesAreAnsweredAtOnce) {
    Dispatch(Message(136));
    Dispatch(Message(265));
    const std::vector<Bytes> sent = TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].size(), 8u);
    EXPECT_EQ(sent[0][0] | sent[0][1] << 8, 136);
    EXPECT_EQ(sent[1].size(), 8u);
    EXPECT_EQ(sent[1][0] | sent[1][1] << 8, 389);
}

} // namespace
