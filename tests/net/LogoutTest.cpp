// The normal logout on a close request (its deadline and countdown on the
// frame clock), the logout back to the login screens and the world reset.
#include "EngineLibs/OBJ/PathFinder.h"
#include "LoopbackServer.h"
#include "SessionFixture.h"

#include "EngineLibs/OBJ/GuildSkin.h"
#include "app/ClientApp.h"
#include "app/DebugConsole.h"
#include "app/LoginInfo.h"
#include "app/Logout.h"
#include "app/ServerSettings.h"
#include "app/ThreadTable.h"
#include "effect/BillboardManager.h"
#include "effect/EffectManager.h"
#include "effect/ParticleManager.h"
#include "fixtures/ObservedCalls.h"
#include "net/MsgHeader.h"
#include "net/StreamCipher.h"
#include "platform/MessageQueue.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/NpcTalkWindow.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace sessiontest;
using Calls = std::vector<std::string>;

// Builds the text under which the observed calls list a system message: 165 gives
// "CInterfaceManager::ShowSystemMessage(165)". The tests compare whole strings, so it must match
// the recorded form character for character.
std::string LogoutSysMsg(int n) {
    return "CInterfaceManager::ShowSystemMessage(" + std::to_string(n) + ")";
}

// The next message the peer receives is header-only type wType.
bool ReceivesHeader(nettest::PeerConnection& peer, uint16_t wType) {
    MsgHeader header = {};
    // Takes just the header's bytes off the stream. A body behind it would stay there and be read
    // as the next header.
    if (!peer.ReceiveExact(&header, sizeof(header)))
        return false;
    g_StreamCipher.Decode(&header, sizeof(header));
    return header.wType == wType;
}

// The calls of the list, in their order, with others between them allowed.
bool InOrderCalls(const Calls& calls, const Calls& wanted) {
    auto at = calls.begin();
    for (const std::string& w : wanted) {
        // The search goes on behind the previous match, so a call wanted twice must have been made
        // twice. With the calls A, B, C the wanted list A, C passes, while C, A fails on A.
        at = std::find(at, calls.end(), w);
        if (at == calls.end()) {
            ADD_FAILURE() << "missing in its place: " << w;
            return false;
        }
        ++at;
    }
    return true;
}

// Puts the logout's globals into a known state before a test and restores them after it, since the
// session, the app and the settings are shared by the whole process. EnterWorld gives a test a
// real loopback connection, and Frame moves the frame clock by hand, so the countdown needs no
// real seconds.
class LogoutTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        m_nSavedMode = g_App.m_nGameMode;
        m_Saved = g_ServerSettings;
        // The tests meet three values: 0 with no logout under way, 1 while one waits for its
        // deadline, 2 once the close may pass.
        g_LogoutState = 0;
        g_dwLogoutDeadline = 0;
        g_App.m_nLogoutShownSecond = -1;
        // Zero here so that the pause does not slow the tests down; TearDown puts 3000 back.
        g_App.m_dwLogoutPauseMs = 0;
        CClientSession::InitMessageSizes();
        InstallNoticeHandler();
    }
    void TearDown() override {
        // The connection ends first, while the mode and settings it ran with still stand.
        // Restoring them earlier would change them under a live session.
        StopSessionConnection();
        g_LogoutState = 0;
        g_dwLogoutDeadline = 0;
        g_App.m_nLogoutShownSecond = -1;
        g_App.m_dwLogoutPauseMs = 3000;
        // SetUp does not touch this value, but the test of the late close sets it to 0. Restoring
        // it here also covers that test ending early at an ASSERT.
        g_App.m_dwCloseWaitMs = 2000;
        g_App.m_nGameMode = m_nSavedMode;
        g_ServerSettings = m_Saved;
        g_dwFrameTime = 0;
        SessionTest::TearDown();
    }

    // g_Session connected to the server in the world; the peer's end.
    nettest::PeerConnection EnterWorld(nettest::LoopbackServer& server) {
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(g_Session.Connect("127.0.0.1", server.Port()));
        nettest::PeerConnection peer = server.Accept();
        EXPECT_TRUE(WaitConnected());
        // No login exchange takes place, so state and mode are set by hand once the connection
        // stands. RequestNormalLogout starts its wait when it finds both the connection and the
        // world mode.
        g_Session.m_nConnectState = CClientSession::kStateInWorld;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        return peer;
    }

    // One frame at time t: the deadline check and the countdown.
    void Frame(uint32_t t) {
        g_dwFrameTime = t;
        g_App.CheckLogoutDeadline();
        g_App.DrawLogoutCountdown();
    }

    int m_nSavedMode = 0;
    CServerSettings m_Saved;
};

// The shutdown's thread stop waits for the connection thread: once it
// returns the thread has ended (nothing of it runs into the process's exit),
// and a new connection could start at once.
TEST_F(LogoutTest, StoppingTheThreadsEndsTheConnectionThread) {
    nettest::LoopbackServer server;
    nettest::PeerConnection peer = EnterWorld(server);
    plat::ShutdownMessageQueue();
    KillAllThreads();
    // The server never accepts this second connection; the listener's backlog is enough to
    // complete it. The peer checked below is still the end of the first one.
    EXPECT_EQ(g_Session.m_NetClient.Connect("127.0.0.1", server.Port()), 1);
    EXPECT_TRUE(peer.WaitClosed());
}

TEST_F(LogoutTest, CloseRequestWaitsForTheDeadlineWithACountdown) {
    nettest::LoopbackServer server;
    nettest::PeerConnection peer = EnterWorld(server);
    g_dwFrameTime = 1000;
    TakeObservedCalls();

    EXPECT_FALSE(RequestNormalLogout());
    EXPECT_EQ(g_LogoutState, 1);
    // Seven seconds after the frame time of the request: 1000 + 7000 = 8000.
    EXPECT_EQ(g_dwLogoutDeadline, 8000u);
    EXPECT_TRUE(InOrderCalls(TakeObservedCalls(), {LogoutSysMsg(165)}));
    ASSERT_TRUE(ReceivesHeader(peer, 430));
    // Further requests during the wait change nothing and send nothing.
    EXPECT_FALSE(RequestNormalLogout());
    EXPECT_FALSE(RequestNormalLogout());
    EXPECT_EQ(g_dwLogoutDeadline, 8000u);
    EXPECT_TRUE(peer.NothingArrives(100));

    // These are 141 frames, yet six texts are expected, so a second that was already shown must
    // not be posted again on the following frames.
    for (uint32_t t = 1000; t <= 8000; t += 50)
        Frame(t);
    Calls countdown;
    for (const std::string& call : TakeObservedCalls())
        if (call.rfind("CInterfaceManager::PostNotice(", 0) == 0 ||
            call.rfind("CInterfaceManager::Show", 0) == 0)
            countdown.push_back(call);
    EXPECT_EQ(countdown,
              (Calls{"CInterfaceManager::PostNotice(5...,0)", "CInterfaceManager::PostNotice(4...,0)",
                     "CInterfaceManager::PostNotice(3...,0)", "CInterfaceManager::PostNotice(2...,0)",
                     "CInterfaceManager::PostNotice(1...,0)", LogoutSysMsg(167)}));
    // Up to the deadline itself the window stays.
    EXPECT_EQ(g_LogoutState, 1);
    ASSERT_TRUE(PumpUntil([] { return true; }));
    EXPECT_EQ(CloseRequestCount(), 0);

    // The deadline has to be passed, not just reached: at 8000 the state was still 1, at 8001 it
    // is 2 and one close request arrives.
    Frame(8001);
    EXPECT_EQ(g_LogoutState, 2);
    ASSERT_TRUE(PumpUntil([] { return CloseRequestCount() == 1; }));
    EXPECT_TRUE(RequestNormalLogout()) << "after state 2 the close passes";
    Frame(9000);
    EXPECT_TRUE(TakeObservedCalls().empty()) << "each countdown text once";
}

TEST_F(LogoutTest, ServerConfirmationClosesAtOnce) {
    nettest::LoopbackServer server;
    nettest::PeerConnection peer = EnterWorld(server);
    g_dwFrameTime = 500;
    EXPECT_FALSE(RequestNormalLogout());
    ASSERT_TRUE(ReceivesHeader(peer, 430));

    // The message type goes in low byte first: 388 = 1 * 256 + 132, so the first two bytes are 132
    // and 1. The remaining six stay zero.
    Bytes kill(8, 0);
    kill[0] = 388 & 0xFF;
    kill[1] = 388 >> 8;
    Dispatch(kill);
    // No frame has run and the clock still stands at 500, so the deadline cannot have caused this
    // change; the message did.
    EXPECT_EQ(g_LogoutState, 2);
    ASSERT_TRUE(PumpUntil([] { return CloseRequestCount() == 1; }));
    EXPECT_TRUE(RequestNormalLogout());
}

TEST_F(LogoutTest, OutsideTheWorldOrWithoutConnectionTheWindowClosesAtOnce) {
    g_App.m_nGameMode = CClientApp::kModeWorld;
    EXPECT_TRUE(RequestNormalLogout()) << "no connection";
    nettest::LoopbackServer server;
    nettest::PeerConnection peer = EnterWorld(server);
    // The connection stays up through the loop, so the game mode alone lets the request pass.
    for (int mode : {1, 3, 4, 5, 6}) {
        g_App.m_nGameMode = mode;
        EXPECT_TRUE(RequestNormalLogout()) << mode;
    }
    // A request that passes at once leaves no trace: no wait was started and message 430 was not
    // sent.
    EXPECT_EQ(g_LogoutState, 0);
    EXPECT_TRUE(peer.NothingArrives(100));
}

TEST_F(LogoutTest, LogoutWithoutPurposeDoesNothing) {
    g_Session.m_nConnectState = 0;
    g_App.m_nGameMode = CClientApp::kModeWorld;
    // A marker: the world reset turns this into -1, so finding 1001 afterwards shows that no reset
    // ran.
    g_Pc.m_MyEntry.nUnique = 1001;
    TakeObservedCalls();
    // True is returned although nothing was done, so the result does not tell a caller whether a
    // logout took place.
    EXPECT_TRUE(g_App.Logout(8));
    EXPECT_TRUE(TakeObservedCalls().empty());
    EXPECT_EQ(g_Pc.m_MyEntry.nUnique, 1001);
    EXPECT_EQ(g_App.m_nGameMode, CClientApp::kModeWorld);
    // The marker outlives the call under test, so it is removed here for the tests that follow.
    CPcManager::InitPcEntry(g_Pc.m_MyEntry);
}

// Runs one logout per target against two listeners, one for the world and one for the login
// server, so that the close of the first and the connect to the second can be told apart. Every
// round sets the world's state up anew, because the previous logout has reset it.
TEST_F(LogoutTest, LogoutByTarget) {
    struct Case {
        int target;
        int purpose; // after the logout
        int mode;
        int screenMode;
        bool reconnects;
    };
    // Targets 7 and 8 connect to the login server again. Target 3 also closes the connection and
    // resets the world, but keeps the in-world connect state and game mode and connects nowhere.
    const Case cases[] = {
        {7, CClientSession::kStateReloginServers, CClientApp::kModeLogin, 1, true},
        {8, CClientSession::kStateReloginCharacter, CClientApp::kModeCharacterSelect, 2, true},
        {3, CClientSession::kStateInWorld, CClientApp::kModeWorld, 6, false},
    };
    CInterfaceManager& ui = g_InterfaceManager;
    std::snprintf(g_LoginInfo.szUserId, sizeof(g_LoginInfo.szUserId), "%s", "hero");
    std::snprintf(g_LoginInfo.szPassword, sizeof(g_LoginInfo.szPassword), "%s", "secret");
    for (const Case& c : cases) {
        InstallNoticeHandler();
        nettest::LoopbackServer zone, login;
        g_ServerSettings.strLiveLoginAddress = "127.0.0.1";
        // The kernel picks a new listener port in every round, so the setting has to follow it.
        g_ServerSettings.nLoginPort = login.Port();
        nettest::PeerConnection peer = EnterWorld(zone);
        ui.m_nScreenMode = 6;
        ui.m_bInWorld = 1;
        g_Session.m_bLoggedInOnce = 1;
        g_Pc.m_MyEntry.nUnique = 1002;
        g_App.m_bFirstWarpDone = 1;
        // What the last character choice left in the login scene: the camera's
        // hold, the fade and the sent selection.
        g_Camera.m_byAutoPathId = 1;
        // Like its neighbours this value differs from the one expected after the logout (0 here,
        // 255 for the path id), so the checks cannot pass on an untouched field.
        g_Camera.m_nAutoTime = 5000;
        ui.m_nSelectFadeFrame = 9;
        g_Map.m_bSelectionSent = 1;
        // The world's chat window and main bar, as the game's start shows them.
        ui.m_pInterfaceMenu[4].m_Controls[0].m_bHidden = 1;
        ui.m_nScreenMode = 7;
        ui.AdvanceScreenMode();
        // Asserted beforehand, since finding the windows hidden later would prove nothing had they
        // never been open.
        ASSERT_TRUE(ui.IsWindowShown(4));
        ASSERT_TRUE(ui.IsWindowShown(5));

        ASSERT_TRUE(g_App.Logout(c.target)) << c.target;
        // Nothing of the world stays drawn (or takes clicks) over the login screens.
        EXPECT_FALSE(ui.IsWindowShown(4)) << c.target;
        EXPECT_FALSE(ui.IsWindowShown(5)) << c.target;
        EXPECT_EQ(g_Camera.m_byAutoPathId, 255) << c.target;
        EXPECT_EQ(g_Camera.m_nAutoTime, 0) << c.target;
        EXPECT_EQ(ui.m_nSelectFadeFrame, 0) << c.target;
        EXPECT_EQ(g_Map.m_bSelectionSent, 0) << c.target;
        // CM_NORMAL_LOGOUT left before the connection closed.
        EXPECT_TRUE(ReceivesHeader(peer, 430)) << c.target;
        // Must come after the header was read, because WaitClosed throws away the bytes it
        // receives on its way to the end of the stream.
        EXPECT_TRUE(peer.WaitClosed()) << c.target;
        EXPECT_EQ(g_Session.m_nConnectState, c.purpose) << c.target;
        EXPECT_EQ(g_App.m_nGameMode, c.mode) << c.target;
        EXPECT_EQ(ui.m_nScreenMode, c.screenMode) << c.target;
        EXPECT_EQ(ui.IsWindowShown(2), c.target == 8) << c.target;
        // The world is reset whatever the target.
        EXPECT_EQ(g_Pc.m_MyEntry.nUnique, -1) << c.target;
        EXPECT_EQ(g_App.m_bFirstWarpDone, 0) << c.target;
        EXPECT_EQ(ui.m_bInWorld, 0) << c.target;
        EXPECT_EQ(g_Session.m_bLoggedInOnce, 0) << c.target;

        // Accept gives back an unopened connection when its time runs out. The long limit costs
        // nothing where a connection comes, as it returns at once; where none may come the wait is
        // sat out in full, hence the 200 ms.
        nettest::PeerConnection again = login.Accept(c.reconnects ? nettest::kWaitMs : 200);
        EXPECT_EQ(again.IsOpen(), c.reconnects) << c.target;
        if (c.reconnects) {
            ASSERT_TRUE(WaitConnected()) << c.target;
            // The re-login's account check with the kept account.
            uint8_t check[100] = {};
            EXPECT_TRUE(again.ReceiveExact(check, sizeof(check))) << c.target;
        }
        if (c.target == 8) {
            // The next LSM_LOGIN_OK is a first entry: items set, the login server left.
            ui.m_nPlaySlot = 0;
            // The type 131 fits into byte 0, the address text starts at byte 8 and the port takes
            // four bytes from 24. The nine characters are copied without a terminator; the zero
            // fill supplies it.
            Bytes ok(32, 0);
            ok[0] = 131;
            std::memcpy(ok.data() + 8, "127.0.0.1", 9);
            // Nothing listens on this port, so leaving the login server cannot end in a new
            // connection.
            const int32_t port = nettest::ClosedPort();
            std::memcpy(ok.data() + 24, &port, sizeof(port));
            Dispatch(ok);
            EXPECT_EQ(g_Session.m_nConnectState, CClientSession::kStateLeaveLogin);
            // The logout had cleared this flag, as checked above, so the 1 comes from this
            // message.
            EXPECT_EQ(g_Session.m_bLoggedInOnce, 1);
            ui.m_nPlaySlot = -1;
        }
        ui.CloseWindow(1);
        ui.CloseWindow(2);
        StopSessionConnection();
    }
    std::memset(&g_LoginInfo, 0, sizeof(g_LoginInfo));
}

// Holds the connection thread that logs its socket's close, the
// connection still standing, until released (a close that ends late).
struct LateClose {
    // Static because the observer is a plain function pointer and has no object to reach. The
    // flags therefore outlive a LateClose and must be set back to false before the next one.
    static inline std::mutex lock;
    static inline std::condition_variable changed;
    static inline bool held = false, released = false;
    static void Observe(const char* pszText) {
        if (std::strstr(pszText, "closesocket") == nullptr)
            return;
        std::unique_lock hold(lock);
        held = true;
        changed.notify_all();
        // The wait gives the lock up while it blocks, which lets WaitHeld and Release take it.
        // Once released is true, later closes pass straight through.
        changed.wait(hold, [] { return released; });
    }
    LateClose() { g_DebugConsole.SetTextObserver(&Observe); }
    // Releasing here too keeps the connection thread from staying blocked when an ASSERT leaves
    // the scope early.
    ~LateClose() { Release(); }
    bool WaitHeld() {
        std::unique_lock hold(lock);
        // The predicate is tested before waiting, so a close that was held before this call is not
        // missed.
        return changed.wait_for(hold, std::chrono::milliseconds(nettest::kWaitMs), [] { return held; });
    }
    void Release() {
        // The observer goes first, so that log lines written from now on are not routed here, and
        // then the blocked thread is let go.
        g_DebugConsole.SetTextObserver(nullptr);
        std::lock_guard hold(lock);
        released = true;
        changed.notify_all();
    }
};

// The world's connection still ends when the logout's wait is over (a slow
// machine): the login server is reached once its close notice came, not
// over the ending connection.
TEST_F(LogoutTest, AConnectionEndingAfterTheWaitReachesTheLoginServerFromItsCloseNotice) {
    std::snprintf(g_LoginInfo.szUserId, sizeof(g_LoginInfo.szUserId), "%s", "hero");
    std::snprintf(g_LoginInfo.szPassword, sizeof(g_LoginInfo.szPassword), "%s", "secret");
    for (const int target : {7, 8}) {
        InstallNoticeHandler();
        nettest::LoopbackServer zone, login;
        g_ServerSettings.strLiveLoginAddress = "127.0.0.1";
        g_ServerSettings.nLoginPort = login.Port();
        nettest::PeerConnection peer = EnterWorld(zone);
        // With no time to wait, Logout returns while the old connection is still ending, even on a
        // fast machine.
        g_App.m_dwCloseWaitMs = 0;
        const int nClosesBefore = g_App.m_nCloseNotices;
        {
            // Has to exist before Logout is called, or the close could slip through unheld. The
            // end of this block releases it.
            LateClose late;
            ASSERT_TRUE(g_App.Logout(target)) << target;
            EXPECT_TRUE(ReceivesHeader(peer, 430)) << target;
            ASSERT_TRUE(late.WaitHeld()) << target;
            // While the thread is held its close notice cannot have been counted, which proves
            // that Logout returned ahead of it.
            EXPECT_EQ(g_App.m_nCloseNotices, nClosesBefore) << target;
        }
        // Compares with the count taken before the logout, because the counter runs on over both
        // rounds.
        ASSERT_TRUE(PumpUntil([&] { return g_App.m_nCloseNotices > nClosesBefore; }, nettest::kWaitMs))
            << target;
        nettest::PeerConnection again = login.Accept(nettest::kWaitMs);
        ASSERT_TRUE(again.IsOpen()) << target;
        ASSERT_TRUE(WaitConnected()) << target;
        // The re-login's account check with the kept account.
        uint8_t check[100] = {};
        EXPECT_TRUE(again.ReceiveExact(check, sizeof(check))) << target;
        EXPECT_EQ(g_Session.m_nConnectState, target) << target;
        g_InterfaceManager.CloseWindow(1);
        g_InterfaceManager.CloseWindow(2);
        StopSessionConnection();
        // Reset after the connection has ended: clearing released while the thread was still
        // waking up could send it back into its wait.
        LateClose::held = LateClose::released = false;
    }
    std::memset(&g_LoginInfo, 0, sizeof(g_LoginInfo));
}

TEST_F(LogoutTest, ResetWorldInItsOrder) {
    g_Pc.m_MyEntry.nUnique = 1001;
    g_Pc.m_PcTable[5].nUnique = 77;
    g_Pc.m_nPcCount = 1;
    g_App.m_bFirstWarpDone = 1;
    g_InterfaceManager.OpenWindow(6);
    // Saved because the test shrinks the map. A size of 16 still contains both cells marked below,
    // [3][4] and [5][6].
    const int nSavedMapSize = g_Map.m_nMapSize;
    g_Map.m_nMapSize = 16;
    g_Map.m_OccupancyGrid[3][4] = {13, 0, 1001}; // the own character's cell
    g_Map.m_OccupancyGrid[5][6].type = 1;        // a wall
    g_GuildSkinSlots[9].AddUser(77, 1);
    g_OwnGuildSkin.m_bBuilt = 1;
    g_NpcTalk.m_bServiceOpen = 1;
    g_NpcTalk.m_nServiceKind = 17;
    g_ChatManager.AddShopSign(77, "shop", "", 0);
    ASSERT_EQ(g_ChatManager.SignCount(), 1);
    // Drops the calls recorded so far by the setup.
    TakeObservedCalls();
    g_BillboardManager.m_vecBillboard.push_back(std::make_unique<CBillboard>());
    g_ParticleManager.m_vecParticleSystem.push_back(std::make_unique<CParticleSystem>());
    g_Map.m_DroppedItems[3].nItemCode = 1;
    g_Pc.m_nTargetIndex = 3;
    g_Pc.m_wSkillTargetPc = 4;
    g_Pc.m_nSelectedPc = 5;
    g_InterfaceManager.m_TimedStateCode[7] = 12;
    g_InterfaceManager.m_TimedStateTime[7] = 3000;
    // An effect still waiting for its start on an actor of the old world.
    g_EffectManager.AddEffect(2.0f, 0, 0, 1.0f, 77, -1);
    // Makes sure the effect really took an instance; otherwise the check that all are free would
    // pass without a reset.
    ASSERT_FALSE(g_EffectManager.m_Instance[0].IsFree());
    // Items of the old character in every container the reset empties.
    CInterfaceManager& items = g_InterfaceManager;
    ItemRecord item = {};
    item.nItemCode = 0x10001001;
    item.nSerial = 5;
    // The position decides where the checks look: 60 is slot 12 of inventory page 1 (48 + 12). The
    // warehouse position 300 below is slot 12 of page 3 (3 * 96 + 12).
    item.nPosition = 60;
    items.PutInventoryItem(item);
    items.SetEquipItem(item, 2);
    items.PutWarehouseItem(item, 300);
    // The third value is the trade slot, 4, which is where both sides are checked after the reset.
    items.PutTradeItem({item.nItemCode, 5, 4, 0, 0, 0, 0});
    items.PutPartnerTradeItem({item.nItemCode, 6, 4, 0, 0, 0, 0});
    // Set to 0 since the reset is expected to leave 1 here.
    items.m_TradeOwn.flag = 0;
    items.m_NpcShop[1].slots[3].m_Item = item;
    items.m_NpcShop[1].cells[3] = {1, 3};
    // The old character's party.
    const uint8_t partyName[12] = {'O', 'L', 'D'};
    items.OnSM_333(partyName, 77, 0, 50);
    ASSERT_EQ(items.m_nPartyCount, 1);
    g_App.ResetWorld();
    EXPECT_EQ(items.m_nPartyCount, 0);
    EXPECT_EQ(items.m_bInParty, 0);
    EXPECT_EQ(items.FindPartyMember(77), nullptr);
    EXPECT_EQ(items.m_Inventory[1].slots[12].m_Item.nItemCode, 0);
    // An emptied container shows in two places: the item code goes to 0 and the cell's occupied
    // mark to -1. A cell left marked would still count as taken without an item in it.
    EXPECT_EQ(items.m_Inventory[1].cells[12].occupied, -1);
    EXPECT_EQ(items.m_Equipment[0].slots[2].m_Item.nItemCode, 0);
    EXPECT_EQ(items.m_Warehouse[3].slots[12].m_Item.nItemCode, 0);
    EXPECT_EQ(items.m_Warehouse[3].cells[12].occupied, -1);
    EXPECT_EQ(items.m_NpcShop[1].cells[3].occupied, -1);
    EXPECT_EQ(items.m_TradeOwn.slots[4].m_Item.nItemCode, 0);
    EXPECT_EQ(items.m_TradePartner.cells[4].occupied, -1);
    EXPECT_EQ(items.m_TradeOwn.flag, 1);
    EXPECT_EQ(g_Pc.m_nTargetIndex, -1);
    EXPECT_EQ(g_Pc.m_wSkillTargetPc, -1);
    EXPECT_EQ(g_Pc.m_nSelectedPc, -1);
    for (const CEffectInstance& inst : g_EffectManager.m_Instance)
        EXPECT_TRUE(inst.IsFree());
    TakeObservedCalls();
    EXPECT_EQ(g_Map.m_DroppedItems[3].nItemCode, 0) << "the dropped items are freed";
    EXPECT_TRUE(g_BillboardManager.m_vecBillboard.empty());
    EXPECT_TRUE(g_ParticleManager.m_vecParticleSystem.empty());
    EXPECT_EQ(g_Pc.m_MyCharacter.m_bActive, 0) << "the own character is emptied";
    EXPECT_FALSE(g_PathFinder.IsStepSearchReady()) << "and its step search freed";
    EXPECT_EQ(g_NpcTalk.m_bServiceOpen, 0) << "the service menu ends";
    EXPECT_EQ(g_NpcTalk.m_nServiceKind, -1);
    EXPECT_EQ(g_InterfaceManager.m_TimedStateCode[7], 0) << "the timed state icons go";
    EXPECT_EQ(g_InterfaceManager.m_TimedStateTime[7], 0);
    EXPECT_EQ(g_ChatManager.SignCount(), 0) << "every shop sign goes";
    for (const CGuildSkinSlot& slot : g_GuildSkinSlots)
        EXPECT_FALSE(slot.IsInUse());
    EXPECT_EQ(g_OwnGuildSkin.m_bBuilt, 0);
    EXPECT_FALSE(g_InterfaceManager.IsWindowShown(6));
    EXPECT_EQ(g_Pc.m_MyEntry.nUnique, -1);
    EXPECT_EQ(g_Pc.m_PcTable[5].nUnique, -1);
    EXPECT_EQ(g_Pc.m_nPcCount, 0);
    EXPECT_EQ(g_App.m_bFirstWarpDone, 0);
    EXPECT_EQ(g_Map.m_OccupancyGrid[3][4].type, 0);
    // The reset clears the characters from the grid but keeps the terrain, so the wall survives
    // and the test has to remove it itself.
    EXPECT_EQ(g_Map.m_OccupancyGrid[5][6].type, 1);
    g_Map.m_OccupancyGrid[5][6].Clear();
    g_Map.m_nMapSize = nSavedMapSize;
}

} // namespace
