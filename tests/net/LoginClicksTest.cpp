// The buttons of the login, server-select, character-select, deletion-check,
// creation and second-factor windows and the message box's login buttons,
// clicked as the mouse handler does it (press, then release on the same
// pair) on windows without pictures. The sends are read back deciphered.
#include "SessionFixture.h"

#include "app/ClientApp.h"
#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "app/GameRules.h"
#include "app/LoginInfo.h"
#include "fixtures/ObservedCalls.h"
#include "net/Md5.h"
#include "net/MessageTypes.h"
#include "platform/Clock.h"
#include "platform/DiskPath.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/GuildManager.h"
#include "world/Camera.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace sessiontest;
using Calls = std::vector<std::string>;

// The messages and system messages shown since the last call.
Calls Shown() {
    // Taking the calls empties the recorded list, so calls to other functions are dropped here as
    // well and a later Shown cannot find them. Only the prefix is cut off: a shown message 148
    // comes out as "148)", closing bracket included.
    Calls out;
    for (const std::string& call : TakeObservedCalls())
        if (call.rfind("CInterfaceManager::ShowSystemMessage(", 0) == 0)
            out.push_back(call.substr(std::strlen("CInterfaceManager::ShowSystemMessage(")));
    return out;
}

// Builds the expected value in the form Shown returns, so {148} becomes "148)". An empty list
// means that nothing may have been shown.
Calls Msg(std::initializer_list<int> ids) {
    Calls out;
    for (int id : ids)
        out.push_back(std::to_string(id) + ")");
    return out;
}

// Gives each test a fresh game folder, closed windows and controls that answer presses without any
// pictures loaded. The windows, session and camera are globals, so whatever a test changes there
// has to be put back in TearDown or by the test itself.
class LoginClicksTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/verholt-clicks-XXXXXX";
        m_dir = ::mkdtemp(tmpl);
        m_savedFolder = plat::GameFolder();
        plat::SetGameFolder(m_dir.string());
        ASSERT_EQ(OpenErrorLogs(), 1);
        m_nSavedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeLogin;
        g_App.m_bAutoLogin = 0;
        g_Camera.m_byAutoPathId = 255;
        // The frame time is fixed so that the quit time can be checked exactly: quitting sets it
        // 2000 later, 50000 + 2000 = 52000.
        StoreFrameTime(50000);
        CInterfaceManager& ui = g_InterfaceManager;
        for (CInterfaceMenu& w : ui.m_pInterfaceMenu)
            w = CInterfaceMenu();
        // Buttons everywhere: a press sets them, a release elsewhere undoes them.
        for (int w : {0, 1, 2, 3, 12, 18, 47, 59})
            for (MenuControl& c : ui.m_pInterfaceMenu[w].m_Controls) {
                c.m_bButton = 1;
                c.m_bPush = 1;
            }
        // The check boxes are toggles.
        for (auto [w, c] : {std::pair{0, 4}, {2, 11}, {2, 12}}) {
            // Has to come after the loop above, which also made these three controls push buttons.
            // Assigning an empty control first removes those flags, so that only the toggle
            // behaviour is left.
            MenuControl& box = ui.m_pInterfaceMenu[w].m_Controls[c];
            box = MenuControl{};
            box.m_bToggle = 1;
        }
        // 255 is none of the actions the tests expect (0, 1 and 2), so a check for 0 can only pass
        // if a message box really set it.
        ui.m_nMessageBoxAction = 255;
        // With every entry zeroed no message has a kind; a test that needs the message box sets
        // byKind for its own message ids.
        std::memset(ui.m_SysMsgTable, 0, sizeof(ui.m_SysMsgTable));
        // Throws away whatever the set-up itself sent or showed, so that the first read in a test
        // sees only the results of its own clicks.
        TakeSent();
        TakeObservedCalls();
    }
    void TearDown() override {
        // The double-click test installs a clock that is a local variable of its body, so the
        // pointer has to be taken out before the next test asks for the time.
        plat::SetClock(nullptr);
        CInterfaceManager& ui = g_InterfaceManager;
        for (CInterfaceMenu& w : ui.m_pInterfaceMenu)
            w = CInterfaceMenu();
        std::memset(ui.m_SysMsgTable, 0, sizeof(ui.m_SysMsgTable));
        ui.m_pPreviewTurn.reset();
        g_App.m_nGameMode = m_nSavedMode;
        g_App.m_bAutoLogin = 0;
        g_Camera.m_byAutoPathId = 255;
        g_dwQuitTime = 0;
        // The logs were opened after the switch to the temporary folder, so they are closed before
        // that folder is given up and deleted.
        CloseErrorLogs();
        plat::SetGameFolder(m_savedFolder);
        // With an error code remove_all does not throw for a file it cannot delete, so a failed
        // clean-up does not fail the test.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
        SessionTest::TearDown();
    }

    // Both halves are needed: the press changes the control's state and the click handler then
    // acts on it, as with the check boxes, whose new state the handler reads.
    static void Click(int nWindow, int nControl) {
        g_InterfaceManager.PressControl(nWindow, nControl);
        g_InterfaceManager.OnControlClick(nWindow, nControl);
    }
    static int Pressed(int nWindow, int nControl) {
        return g_InterfaceManager.m_pInterfaceMenu[nWindow].m_Controls[nControl].m_nPressed;
    }
    static int Hidden(int nWindow, int nControl) {
        return g_InterfaceManager.m_pInterfaceMenu[nWindow].m_Controls[nControl].m_bHidden;
    }
    // The slots' occupied flags and the listed characters with ids 500 + slot.
    static void UseSlots(std::initializer_list<int> used, int nCount) {
        // Changes only as many slots as the list has entries. The count is passed separately, so a
        // test can make it disagree with the flags, for example three used slots with a count of
        // 2.
        int slot = 0;
        for (int u : used) {
            g_Pc.m_SelectSlotUsed[slot] = static_cast<uint8_t>(u);
            const int32_t id = 500 + slot;
            // The id goes into the first four bytes of the character's record, for empty slots
            // too. Slot 1 gets 501, the id the deletion request must carry.
            std::memcpy(g_Session.m_CharInfo[slot], &id, sizeof(id));
            ++slot;
        }
        g_Session.m_nCharCount = nCount;
    }

    // Temporary game folder of one test, deleted with all its contents in TearDown. The tests look
    // here for the files the clicks write.
    fs::path m_dir;
    std::string m_savedFolder;
    int m_nSavedMode = 0;
};

TEST_F(LoginClicksTest, LoginWindowBoxesAndWaitingLogin) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.OpenWindow(0);
    // Text is put in first so that the click on the id box can be seen to clear it as well as to
    // focus it.
    ui.m_EditBox[0].SetText("someone");
    Click(0, 5);
    EXPECT_EQ(ui.m_bIdBoxActive, 1);
    EXPECT_EQ(ui.m_EditBox[0].m_bFocus, 1);
    EXPECT_STREQ(ui.m_EditBox[0].GetText(), "");
    Click(0, 6);
    EXPECT_EQ(ui.m_bIdBoxActive, 0);
    EXPECT_EQ(ui.m_EditBox[1].m_bFocus, 1);
    // Control 0 takes the focus from both boxes without giving it to another one.
    Click(0, 0);
    EXPECT_EQ(ui.m_EditBox[0].m_bFocus, 0);
    EXPECT_EQ(ui.m_EditBox[1].m_bFocus, 0);

    // Login while a request waits: no connection, the button comes up.
    ui.m_bWaitingReply = 1;
    Click(0, 1);
    EXPECT_FALSE(g_Session.m_NetClient.IsConnected());
    EXPECT_EQ(Pressed(0, 1), 0);

    // The remember toggle writes the id file with its new state.
    const fs::path file = fs::path(g_App.m_szGameDir) / "User" / "Init.chr";
    // The folder must exist for the write to succeed, and a file left from earlier must go, or the
    // existence check would prove nothing about this click.
    fs::create_directories(file.parent_path());
    fs::remove(file);
    ui.m_EditBox[0].SetText("keeper");
    Click(0, 4);
    EXPECT_EQ(Pressed(0, 4), 1);
    ASSERT_TRUE(fs::exists(file));
    // Only the size is checked: more than four bytes.
    EXPECT_EQ(fs::file_size(file) > 4 ? 1 : 0, 1);
}

TEST_F(LoginClicksTest, SecondFactorCodeIsSentWithTheDigest) {
    CInterfaceManager& ui = g_InterfaceManager;
    std::snprintf(g_LoginInfo.szUserId, sizeof(g_LoginInfo.szUserId), "%s", "guard");
    std::snprintf(g_LoginInfo.szPassword, sizeof(g_LoginInfo.szPassword), "%s", "guard");
    struct Case {
        const char* typed;
        int32_t code; // -1: refused with 148
    };
    // Six digits are required. "12a456", "1 3456" and "-12345" are all six characters long, so
    // length alone does not refuse them. "000987" is accepted, and its leading zeros vanish in the
    // number sent, 987.
    for (const Case& c : {Case{"", -1}, Case{"12345", -1}, Case{"12a456", -1}, Case{"1 3456", -1},
                          Case{"-12345", -1}, Case{"123456", 123456}, Case{"000987", 987}}) {
        ui.m_EditBox[13].SetText(c.typed);
        Click(59, 1);
        const std::vector<Bytes> sent = TakeSent();
        if (c.code < 0) {
            EXPECT_TRUE(sent.empty()) << c.typed;
            EXPECT_EQ(Shown(), Msg({148})) << c.typed;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << c.typed;
        const Bytes& m = sent[0];
        ASSERT_EQ(m.size(), 100u);
        // The message type is in the first two bytes, low byte first.
        EXPECT_EQ(m[0] | m[1] << 8, LCP_Account_Check);
        EXPECT_STREQ(reinterpret_cast<const char*>(&m[8]), "guard");
        Md5 md5;
        // The id and the password are both "guard", so the id field must hold the plain word while
        // the password field must hold its digest. Building a string from the pointer stops at the
        // first zero byte, so the digest has to be terminated.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m[41])), md5.Digest("guard", 5));
        EXPECT_EQ(IntAt(m, 76), g_App.m_nClientVersion);
        EXPECT_EQ(IntAt(m, 80), c.code) << c.typed;
        EXPECT_TRUE(Shown().empty());
        // One check at a time: until its answer OK sends nothing.
        EXPECT_EQ(ui.m_bLoginPending, 1);
        Click(59, 1);
        EXPECT_TRUE(TakeSent().empty());
        // Stands in for the server's answer. Without it the next accepted code would send nothing.
        ui.m_bLoginPending = 0;
    }

    // Back: the login window again.
    ui.OpenWindow(59);
    Click(59, 2);
    EXPECT_FALSE(ui.IsWindowShown(59));
    EXPECT_TRUE(ui.IsWindowShown(0));
    EXPECT_EQ(ui.m_nScreenMode, 0);
}

TEST_F(LoginClicksTest, ServerGroupsAndConnect) {
    CInterfaceManager& ui = g_InterfaceManager;
    ServerList& list = ui.m_ServerList;
    // Group 0 (code 4) and group 1 (code 9): group 1's lines are servers 1..4.
    list.byGroupCount = 2;
    list.nServerCount = 5;
    list.groups[0].byPosition = 4;
    list.groups[1].byPosition = 9;
    // Fills every line of every group with the "no server" mark; only the entries set below lead
    // anywhere.
    std::memset(list.slotMap, ServerList::kNoServer, sizeof(list.slotMap));
    list.slotMap[0][0] = 0;
    for (int i = 0; i < 4; ++i)
        list.slotMap[1][i] = static_cast<uint8_t>(1 + i);
    list.slotMap[1][4] = 7; // beyond the listed servers: an empty line
    list.servers[2].byState = 3;
    list.servers[3].byState = 4;
    ui.OpenWindow(1);

    // The group buttons start at control 3, so control 4 is group 1. The interface keeps the
    // group's index, 1, while the guild manager gets its code, 9.
    Click(1, 4);
    EXPECT_TRUE(ui.IsWindowShown(47));
    EXPECT_EQ(ui.m_nServerGroup, 1);
    EXPECT_EQ(g_GuildManager.m_nServerGroup, 9);
    // The ten group buttons act as one choice: only the clicked one stays down.
    for (int c = 3; c <= 12; ++c)
        EXPECT_EQ(Pressed(1, c), c == 4 ? 1 : 0) << c;
    for (int line = 1; line <= 10; ++line)
        EXPECT_EQ(Hidden(47, line), line <= 5 ? 0 : 1) << line;

    struct Case {
        int line; // 0: none chosen
        uint8_t waiting;
        Calls shown;
        int gameMode;
    };
    const Case cases[] = {
        {0, 0, Msg({111}), CClientApp::kModeLogin},  // no line
        {5, 0, Msg({111}), CClientApp::kModeLogin},  // a line without a listed server
        {2, 0, Msg({142}), CClientApp::kModeLogin},  // state 3
        {3, 0, Msg({141}), CClientApp::kModeLogin},  // state 4
        {1, 1, {}, CClientApp::kModeLogin},          // a request waits: not even 111
        {4, 0, {}, CClientApp::kModeCharacterSelect} // server 4
    };
    for (const Case& c : cases) {
        g_App.m_nGameMode = CClientApp::kModeLogin;
        ui.m_bWaitingReply = c.waiting;
        for (int line = 1; line <= 10; ++line)
            ui.m_pInterfaceMenu[47].m_Controls[line].m_nPressed = 0;
        if (c.line > 0)
            Click(47, c.line);
        TakeSent();
        Click(1, 1);
        EXPECT_EQ(Shown(), c.shown) << c.line;
        EXPECT_EQ(g_App.m_nGameMode, c.gameMode) << c.line;
        const std::vector<Bytes> sent = TakeSent();
        if (c.gameMode == CClientApp::kModeCharacterSelect) {
            EXPECT_EQ(ui.m_nServerIndex, 4);
            EXPECT_EQ(ui.m_nServerLine, 4);
            EXPECT_EQ(ui.m_bWaitingReply, 1);
            EXPECT_EQ(g_GuildManager.m_wServerLine, 4);
            // The folder is named after the group's code, 9, and not after its index. The same
            // code goes out in byte 8 of the request.
            EXPECT_TRUE(fs::is_directory(m_dir / "NGuild" / "9"));
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0][0] | sent[0][1] << 8, LCM_GROUPSERV_SELECT);
            EXPECT_EQ(sent[0][8], 9);
        } else {
            EXPECT_TRUE(sent.empty()) << c.line;
            // A refused connect leaves the waiting flag as it was and brings the button up, so the
            // player can try again.
            EXPECT_EQ(ui.m_bWaitingReply, c.waiting) << c.line;
            EXPECT_EQ(Pressed(1, 1), 0) << c.line;
        }
    }

    // Back: the launcher's flag ends the program; else the login window.
    g_App.m_bAutoLogin = 1;
    Click(1, 2);
    EXPECT_EQ(g_Session.m_nConnectState, CClientSession::kStateQuit);
    EXPECT_EQ(g_dwQuitTime, 52000u);
    g_App.m_bAutoLogin = 0;
    // Cleared so that the check at the end shows that the second Back sets no quit time.
    g_dwQuitTime = 0;
    ui.m_nScreenMode = 1;
    Click(1, 2);
    EXPECT_EQ(ui.m_nScreenMode, 0);
    EXPECT_TRUE(ui.IsWindowShown(0));
    EXPECT_FALSE(ui.IsWindowShown(1));
    EXPECT_EQ(g_dwQuitTime, 0u);
}

TEST_F(LoginClicksTest, TheChosenGroupsSavedFriendsComeBackWithTheNextConnect) {
    CInterfaceManager& ui = g_InterfaceManager;
    ServerList& list = ui.m_ServerList;
    list.byGroupCount = 1;
    list.nServerCount = 1;
    list.groups[0].byPosition = 6;
    std::memset(list.slotMap, ServerList::kNoServer, sizeof(list.slotMap));
    list.slotMap[0][0] = 0;
    // Chooses group 0 with control 3, its first line in window 47, and then connects. A failed
    // ASSERT inside a lambda leaves only the lambda; the test itself goes on.
    const auto connect = [&] {
        g_App.m_nGameMode = CClientApp::kModeLogin;
        // The previous connect left this set, and Connect does nothing while a request waits.
        ui.m_bWaitingReply = 0;
        ui.OpenWindow(1);
        Click(1, 3);
        Click(47, 1);
        Click(1, 1);
        ASSERT_EQ(g_App.m_nGameMode, CClientApp::kModeCharacterSelect);
    };
    // Empties both the guild manager's saved entries and the rows of the interface, so that
    // friends seen after the second connect can only have come from the file.
    const auto forgetFriends = [&] {
        for (FriendEntry& saved : g_GuildManager.m_Friends)
            saved = FriendEntry{};
        for (FriendRow& row : ui.m_FriendRows)
            row = FriendRow{};
        ui.m_nFriendCount = 0;
        ui.m_nFriendTop = 0;
    };
    forgetFriends();
    connect();
    // Fifteen friends added by the server's replies are saved in group 6's folder.
    for (int i = 0; i < 15; ++i) {
        // The reply's type 439 is split into 0xB7 and 0x01, low byte first. The name starts at
        // byte 8 and the id at byte 20; "Friend10" takes eight bytes, so the zeros after it end
        // the string.
        Bytes add(28, 0);
        add[0] = 439 & 0xFF;
        add[1] = 439 >> 8;
        const std::string name = "Friend" + std::to_string(10 + i);
        std::memcpy(add.data() + 8, name.data(), name.size());
        const int32_t id = 7000 + i;
        std::memcpy(add.data() + 20, &id, 4);
        add[25] = 1;
        ASSERT_TRUE(Dispatch(add));
    }
    ASSERT_EQ(ui.m_nFriendCount, 15);
    // The folder is 6, the code of the group chosen in connect, though its index is 0.
    EXPECT_EQ(fs::file_size(m_dir / "NGuild" / "6" / "friend.dat"), CGuildManager::kFriendFileSize);

    // The next run starts with no friends; its connect reads them back and
    // the friend tab lists all fifteen in their order.
    forgetFriends();
    connect();
    ui.ShowFriendTab();
    ASSERT_EQ(ui.m_nFriendCount, 15);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(std::string(ui.m_FriendRows[i].szName), "Friend" + std::to_string(10 + i)) << i;
        EXPECT_EQ(ui.m_FriendRows[i].dwId, 7000u + i) << i;
    }
    forgetFriends();
    ui.m_nFriendSelected = 255;
}

TEST_F(LoginClicksTest, SlotDoubleClickStartsWithin400Ms) {
    CInterfaceManager& ui = g_InterfaceManager;
    // The clock counts microseconds while the click times are in milliseconds, hence the factor
    // 1000 here and in each Advance. The 64-bit type keeps the product from overflowing.
    plat::ManualClock clock(uint64_t{1000000} * 1000);
    plat::SetClock(&clock);
    struct Case {
        uint32_t gapMs;
        bool bDeleteCheckOpen;
        bool bStarts;
    };
    // The limit itself is excluded: 399 ms starts the game and 400 ms does not. The third case is
    // well within the time, but the open deletion check, window 18, prevents the start.
    for (const Case& c : {Case{399, false, true}, Case{400, false, false}, Case{100, true, false}}) {
        UseSlots({1, 1, 0}, 2);
        ui.m_nSelectedSlot = -1;
        g_Pc.m_nSelectedPc = -1;
        ui.m_nPlaySlot = -1;
        ui.m_bStartPressed = 0;
        ui.m_bWaitingReply = 0;
        ui.CloseWindow(18);
        ui.OpenWindow(2);
        // The first click only selects. Controls 3 and 4 go with slots 0 and 1, and after it the
        // one for slot 1 is shown and the other hidden.
        Click(2, 1);
        EXPECT_EQ(ui.m_nSelectedSlot, 1);
        EXPECT_EQ(g_Pc.m_nSelectedPc, 1);
        EXPECT_EQ(Hidden(2, 4), 0);
        EXPECT_EQ(Hidden(2, 3), 1);
        if (c.bDeleteCheckOpen)
            ui.OpenWindow(18);
        clock.Advance(uint64_t{c.gapMs} * 1000);
        Click(2, 1);
        EXPECT_EQ(ui.m_nPlaySlot, c.bStarts ? 1 : -1) << c.gapMs;
        EXPECT_EQ(ui.m_bStartPressed, c.bStarts ? 1 : 0) << c.gapMs;
        EXPECT_EQ(ui.m_bWaitingReply, c.bStarts ? 1 : 0) << c.gapMs;
        EXPECT_EQ(ui.IsWindowShown(2), !c.bStarts) << c.gapMs;
        EXPECT_EQ(g_Camera.m_byAutoPathId, c.bStarts ? 1 : 255) << c.gapMs;
        // A second click that comes too late is stored as a new first click, so a third one would
        // be measured from it.
        if (!c.bDeleteCheckOpen && !c.bStarts) {
            EXPECT_EQ(ui.m_dwLastClickTime, plat::TickCount()) << "a slow second click selects again";
        }
        g_Camera.m_byAutoPathId = 255;
        // Five seconds are far beyond the limit, so the first click of the next case cannot pair
        // with the last click of this one.
        clock.Advance(uint64_t{5000} * 1000);
    }
}

TEST_F(LoginClicksTest, NewDeleteStartAndCostumes) {
    CInterfaceManager& ui = g_InterfaceManager;
    struct Case {
        std::initializer_list<int> used;
        int count;
        int slot; // -1: creation does not open
        Calls shown;
    };
    // Creation takes the first free slot: {1, 0, 1} gives slot 1. The count is tested before the
    // flags, so a count of 3 shows message 25 even with slot 2 free, while a count of 2 with no
    // free slot does nothing and shows nothing.
    const Case cases[] = {
        {{1, 0, 1}, 2, 1, {}},
        {{0, 0, 0}, 0, 0, {}},
        {{1, 1, 1}, 2, -1, {}},        // all taken, fewer counted
        {{1, 1, 0}, 3, -1, Msg({25})}, // three counted
    };
    for (const Case& c : cases) {
        UseSlots(c.used, c.count);
        ui.m_nScreenMode = 2;
        // Slot 2 is not the expected result of any case, so a leftover value cannot pass for the
        // slot that New found.
        ui.m_nSelectedSlot = 2;
        ui.CloseWindow(3);
        ui.OpenWindow(2);
        // These start at 4 to show that New sets them back to 0 even when creation does not open.
        ui.m_nCreateHairColour = ui.m_nCreateHairStyle = ui.m_nCreateFace = 4;
        Click(2, 6);
        EXPECT_EQ(Shown(), c.shown) << c.count;
        EXPECT_EQ(ui.m_nCreateHairColour + ui.m_nCreateHairStyle + ui.m_nCreateFace, 0) << c.count;
        EXPECT_EQ(Pressed(2, 6), 0);
        if (c.slot >= 0) {
            EXPECT_EQ(ui.m_nSelectedSlot, c.slot);
            EXPECT_EQ(ui.m_nScreenMode, 3);
            EXPECT_TRUE(ui.IsWindowShown(3));
            EXPECT_FALSE(ui.IsWindowShown(2));
            EXPECT_EQ(ui.m_nCreateClass, 1);
            EXPECT_EQ(ui.m_nCreateBody, 1);
        } else {
            EXPECT_EQ(ui.m_nScreenMode, 2) << c.count;
            EXPECT_TRUE(ui.IsWindowShown(2));
            EXPECT_FALSE(ui.IsWindowShown(3));
        }
    }

    // Delete asks for the password only for a chosen, occupied slot.
    ui.CloseWindow(3);
    ui.OpenWindow(2);
    ui.m_nScreenMode = 2;
    UseSlots({1, 0, 0}, 1);
    // Slot 1 is chosen but empty, so the password window must stay closed.
    g_Pc.m_nSelectedPc = 1;
    Click(2, 7);
    EXPECT_FALSE(ui.IsWindowShown(18));
    g_Pc.m_nSelectedPc = 0;
    Click(2, 7);
    EXPECT_TRUE(ui.IsWindowShown(18));
    Click(18, 2);
    EXPECT_FALSE(ui.IsWindowShown(18));

    // Start without a chosen slot, then while a request waits.
    g_Pc.m_nSelectedPc = -1;
    Click(2, 9);
    EXPECT_EQ(Shown(), Msg({3}));
    EXPECT_EQ(Pressed(2, 9), 0);
    g_Pc.m_nSelectedPc = 0;
    ui.m_bWaitingReply = 1;
    Click(2, 9);
    EXPECT_TRUE(ui.IsWindowShown(2));
    EXPECT_EQ(ui.m_nPlaySlot, -1);
    ui.m_bWaitingReply = 0;

    // The costume boxes follow their toggles and dress the slots again.
    Click(2, 11);
    EXPECT_EQ(g_Pc.m_bSelectShowCostume, 1);
    Click(2, 12);
    EXPECT_EQ(g_Pc.m_bSelectShowHorseCostume, 1);
    Click(2, 11);
    EXPECT_EQ(g_Pc.m_bSelectShowCostume, 0);
    // The characters' set-up reads the alternative looks the boxes chose.
    EXPECT_EQ(g_Pc.m_bShowOverlayItems, 0);
    // Both flags follow their boxes: control 11 was clicked twice and ends at 0, control 12 once
    // and ends at 1.
    EXPECT_EQ(g_Pc.m_bShowHorseOverlay, 1);
    g_Pc.m_bSelectShowCostume = g_Pc.m_bSelectShowHorseCostume = 0;
    g_Pc.m_bShowOverlayItems = g_Pc.m_bShowHorseOverlay = 1;
}

TEST_F(LoginClicksTest, DeletionPasswordConfirmationSendsOnce) {
    CInterfaceManager& ui = g_InterfaceManager;
    // The kind in the table decides what the box does when confirmed: kind 3 gives action 2, kind
    // 1 gives action 0.
    ui.m_SysMsgTable[6].byKind = 3; // a question: confirmation 2
    ui.m_SysMsgTable[1].byKind = 1;
    std::snprintf(g_LoginInfo.szPassword, sizeof(g_LoginInfo.szPassword), "%s", "secret");
    UseSlots({1, 1, 0}, 2);
    g_Pc.m_nSelectedPc = 1;
    ui.OpenWindow(2);

    // An empty box: 148, the window stays; a wrong one: 1, the window goes.
    ui.OpenWindow(18);
    ui.m_EditBox[1].SetText("");
    Click(18, 1);
    EXPECT_EQ(Shown(), Msg({148}));
    EXPECT_TRUE(ui.IsWindowShown(18));
    // The typed password is compared with the one kept from the login, so a wrong one is refused
    // without a request.
    ui.m_EditBox[1].SetText("wrong");
    Click(18, 1);
    EXPECT_EQ(Shown(), Msg({1}));
    EXPECT_FALSE(ui.IsWindowShown(18));
    EXPECT_EQ(ui.m_nMessageBoxAction, 0);
    Click(12, 0); // the box's own button
    EXPECT_FALSE(ui.IsWindowShown(12));

    // The right one: the question, OK sends CM_132 once.
    for (int round = 0; round < 2; ++round) {
        ui.OpenWindow(18);
        ui.m_EditBox[1].SetText("secret");
        Click(18, 1);
        EXPECT_EQ(Shown(), Msg({6}));
        EXPECT_EQ(ui.m_nMessageBoxAction, 2);
        // The test opens window 18 directly instead of through Delete, so the button is put down
        // by hand to show that OK releases it.
        ui.m_pInterfaceMenu[2].m_Controls[7].m_nPressed = 1;
        Click(12, 1);
        EXPECT_FALSE(ui.IsWindowShown(12));
        EXPECT_EQ(Pressed(2, 7), 0);
        EXPECT_EQ(ui.m_nDeleteSlot, 1);
        EXPECT_EQ(ui.m_nPlaySlot, 1);
        const std::vector<Bytes> sent = TakeSent();
        if (round == 0) {
            ASSERT_EQ(sent.size(), 1u);
            ASSERT_EQ(sent[0].size(), 24u);
            EXPECT_EQ(sent[0][0] | sent[0][1] << 8, CM_132);
            // The character's id is 500 plus the chosen slot 1.
            EXPECT_EQ(IntAt(sent[0], 8), 501);
            EXPECT_EQ(sent[0][20], 2);
        } else {
            EXPECT_TRUE(sent.empty()) << "a deletion is out already";
        }
    }

    // Cancel of a question releases Delete and takes the box away.
    ui.OpenWindow(18);
    ui.m_EditBox[1].SetText("secret");
    Click(18, 1);
    TakeObservedCalls();
    ui.m_pInterfaceMenu[2].m_Controls[7].m_nPressed = 1;
    Click(12, 2);
    EXPECT_FALSE(ui.IsWindowShown(12));
    EXPECT_EQ(Pressed(2, 7), 0);
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(LoginClicksTest, InformingBoxReleasesTheWaitingButtons) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_SysMsgTable[147].byKind = 1;
    ui.m_SysMsgTable[16].byKind = 2;
    ui.ShowSystemMessage(147);
    EXPECT_EQ(ui.m_nMessageBoxAction, 0);
    // Put down by hand, as if each were waiting for an answer. Closing the informing box has to
    // bring up all four, whichever window they belong to.
    ui.m_pInterfaceMenu[0].m_Controls[1].m_nPressed = 1;
    ui.m_pInterfaceMenu[2].m_Controls[14].m_nPressed = 1;
    ui.m_pInterfaceMenu[3].m_Controls[17].m_nPressed = 1;
    ui.m_pInterfaceMenu[3].m_Controls[20].m_nPressed = 1;
    Click(12, 0);
    EXPECT_FALSE(ui.IsWindowShown(12));
    for (auto [w, c] : {std::pair{0, 1}, {2, 14}, {3, 17}, {3, 20}})
        EXPECT_EQ(Pressed(w, c), 0) << w << "," << c;
    EXPECT_EQ(g_dwQuitTime, 0u);

    // The lost connection's box ends the program.
    ui.ShowSystemMessage(16);
    // Kind 2 gives action 1, which ends the program from the same button that merely closed the
    // box above.
    EXPECT_EQ(ui.m_nMessageBoxAction, 1);
    Click(12, 0);
    EXPECT_EQ(g_Session.m_nConnectState, CClientSession::kStateQuit);
    EXPECT_EQ(g_dwQuitTime, 52000u);
    EXPECT_FALSE(ui.IsWindowShown(12));
}

TEST_F(LoginClicksTest, CreationChoicesByClassAndBody) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.OpenWindow(3);
    // The angle is read through this pointer further down, so the test stops here if opening the
    // window did not create it.
    ASSERT_TRUE(ui.m_pPreviewTurn);
    // The preview's face was set since the last look.
    const auto dressed = [] {
        // Plants -7 in the face part. If something else is found at the next look, the preview was
        // dressed in between. Each look plants the mark again, so a call also resets the check.
        int32_t& face = g_Pc.m_PreviewCharacter.m_nPartItem[3];
        const bool bSet = face != -7;
        face = -7;
        return bSet;
    };

    // Classes 0 and 2 with a body: colour cyclic over 0..9.
    Click(3, 9);
    EXPECT_EQ(ui.m_nCreateClass, 1);
    EXPECT_EQ(ui.m_nCreateBody, 1);
    // Control 14 steps back, from 0 round to 9, and control 15 steps forward, from 9 round to 0.
    Click(3, 14);
    EXPECT_EQ(ui.m_nCreateHairColour, 9);
    Click(3, 15);
    EXPECT_EQ(ui.m_nCreateHairColour, 0);
    for (int i = 0; i < 6; ++i)
        Click(3, 17);
    EXPECT_EQ(ui.m_nCreateHairStyle, 0); // 0..5
    Click(3, 18);
    EXPECT_EQ(ui.m_nCreateFace, 3); // 0..3
    // Only plants the mark; the result for the clicks so far is not needed.
    dressed();

    // Class 0 without a body: colour and style do nothing; the face does not
    // change but the preview is dressed again.
    ui.m_pInterfaceMenu[3].m_Controls[13].m_nPressed = 0;
    Click(3, 15);
    Click(3, 17);
    EXPECT_EQ(ui.m_nCreateHairColour, 0);
    EXPECT_EQ(ui.m_nCreateHairStyle, 0);
    EXPECT_FALSE(dressed());
    Click(3, 19);
    EXPECT_EQ(ui.m_nCreateFace, 3);
    // Dressed again: face 3 where the kind has one (else the face stays).
    const int face = g_GameRules.GetFaceStyleMesh(g_Pc.m_PreviewCharacter.GetModelIndex(), 3);
    EXPECT_EQ(g_Pc.m_PreviewCharacter.m_nPartItem[3], face == -1 ? -7 : face);

    // Class 1 (control 10): no body; colour and style do nothing at all,
    // the face cycles over 0..2.
    Click(3, 4);
    EXPECT_EQ(ui.m_nCreateClass, 3);
    EXPECT_EQ(ui.m_nCreateBody, 0);
    EXPECT_EQ(Pressed(3, 10), 1);
    EXPECT_EQ(Pressed(3, 9), 0);
    EXPECT_EQ(Pressed(3, 13), 0);
    EXPECT_EQ(Hidden(3, 7), 0);
    EXPECT_EQ(Hidden(3, 6), 1);
    // This class has no body choice, so the pressed body button comes up again.
    Click(3, 22);
    EXPECT_EQ(Pressed(3, 22), 0);
    Click(3, 15);
    Click(3, 16);
    EXPECT_EQ(ui.m_nCreateHairColour, 0);
    EXPECT_EQ(ui.m_nCreateHairStyle, 0);
    EXPECT_FALSE(dressed());
    Click(3, 18);
    EXPECT_EQ(ui.m_nCreateFace, 2);

    // Class 2 (control 11): style cycles over 0..2 with body 13 only.
    Click(3, 11);
    EXPECT_EQ(ui.m_nCreateClass, 2);
    EXPECT_EQ(ui.m_nCreateFace, 0);
    // One step back from 0 goes round to 2, the last style of this class.
    Click(3, 16);
    EXPECT_EQ(ui.m_nCreateHairStyle, 2);
    Click(3, 22);
    EXPECT_EQ(ui.m_nCreateBody, 2);
    EXPECT_EQ(Pressed(3, 13), 0);
    // With the other body the style is locked; a working step forward would have gone from 2 round
    // to 0.
    Click(3, 17);
    EXPECT_EQ(ui.m_nCreateHairStyle, 2);

    // Held turn buttons step the preview's angle.
    *ui.m_pPreviewTurn = 5;
    ui.OnWindowScroll(3, 1);
    ui.OnWindowScroll(3, 1);
    ui.OnWindowScroll(3, 2);
    EXPECT_EQ(*ui.m_pPreviewTurn, 6);
    Click(3, 9);
    EXPECT_EQ(*ui.m_pPreviewTurn, 0);
}

TEST_F(LoginClicksTest, CreationRequestBytesOfEveryChoice) {
    CInterfaceManager& ui = g_InterfaceManager;
    struct Case {
        int classControl, bodyControl; // body -1: none
        int32_t kind;
    };
    // The second body adds 0x100 to the kind of its class, as in 0x01001E and 0x01011E. Class
    // control 10 has no body and a single kind.
    const Case cases[] = {
        {9, 13, 0x000000}, {9, 22, 0x000100}, {11, 13, 0x01001E}, {11, 22, 0x01011E}, {10, -1, 0x000004},
    };
    for (const Case& c : cases) {
        ui.OpenWindow(3);
        // The Create of the previous case left this set, and Create sends nothing while a request
        // waits.
        ui.m_bWaitingReply = 0;
        Click(3, c.classControl);
        if (c.bodyControl >= 0)
            Click(3, c.bodyControl);
        // One step forward each for colour and face, both starting from 0 in the newly opened
        // window.
        Click(3, 15);
        Click(3, 19);
        ui.m_EditBox[2].SetText("Nova");
        Click(3, 20);
        const std::vector<Bytes> sent = TakeSent();
        ASSERT_EQ(sent.size(), 1u) << c.classControl << "," << c.bodyControl;
        EXPECT_EQ(sent[0][0] | sent[0][1] << 8, LCM_CHARACTER_CREATE);
        EXPECT_EQ(IntAt(sent[0], 20), c.kind) << c.classControl << "," << c.bodyControl;
        const int colour = c.classControl == 10 ? 0 : 1;
        // The colour sits above bit 10 and the face in the lowest bits: colour 1 and face 1 give
        // 1024 + 1 = 1025. Class control 10 ignores the colour click, which leaves 1.
        EXPECT_EQ(IntAt(sent[0], 24), colour << 10 | 1) << c.classControl;
        EXPECT_EQ(Pressed(3, 20), 1) << "Create stays down until the answer";
        // While the request waits, Create does nothing.
        Click(3, 20);
        EXPECT_TRUE(TakeSent().empty());
        ui.CloseWindow(3);
    }

    // A refused name: the button comes up.
    ui.OpenWindow(3);
    ui.m_bWaitingReply = 0;
    // An empty name is refused before anything is sent, with message 5.
    ui.m_EditBox[2].SetText("");
    Click(3, 20);
    EXPECT_EQ(Shown(), Msg({5}));
    EXPECT_EQ(Pressed(3, 20), 0);
    EXPECT_TRUE(TakeSent().empty());
}

} // namespace
