// The interface's screen modes on the null drawing device: the forward and
// back steps, the login, creation and countdown screens, the storage pages
// and the own items into the grids.
#include "LoopbackServer.h"
#include "SessionFixture.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "app/LoginInfo.h"
#include "app/ServerSettings.h"
#include "fixtures/ObservedCalls.h"
#include "net/SessionMessages.h"
#include "platform/Clock.h"
#include "platform/DiskPath.h"
#include "platform/GfxFont.h"
#include "platform/Input.h"
#include "platform/InputFeed.h"
#include "platform/MessageQueue.h"
#include "platform/NullDevice.h"
#include "platform/Window.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"

#include <SDL.h>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace sessiontest;
using Calls = std::vector<std::string>;

// Runs the screen-mode code on a null drawing device, which records sprite and text draws instead
// of showing them. The interface, session, player and app objects are globals shared by the tests,
// so SetUp puts them in a known state and TearDown puts back what the tests change. A typical test
// sets m_nScreenMode, calls AdvanceScreenMode, BackScreenMode or UpdateLoginScreens, and then
// reads windows, focus, recorded draws, sent messages or the error log.
class ScreenModeTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // mkdtemp writes the generated name over the X's, so this has to be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/verholt-modes-XXXXXX";
        m_dir = ::mkdtemp(tmpl);
        // The old folder has to be read before the next line replaces it. The logs are opened
        // after the switch, so that error.log lands in the temporary folder where ErrorLines reads
        // it.
        m_savedFolder = plat::GameFolder();
        plat::SetGameFolder(m_dir.string());
        ASSERT_EQ(OpenErrorLogs(), 1);
        m_device = std::make_unique<plat::NullDevice>(plat::GfxCreateParams{800, 600});
        // A borrowed pointer: m_device keeps ownership, and TearDown clears the global before the
        // fixture destroys the device.
        g_pDevice = m_device.get();
        ASSERT_EQ(m_device->BeginScene(), plat::kOk);
        CInterfaceManager& ui = g_InterfaceManager;
        ui.m_pSprite = m_device->CreateSprite();
        ui.m_pFont = m_device->CreateFont({Cp("굴림"), 12, plat::kFontNormal});
        ASSERT_NE(ui.m_pFont, nullptr);
        // Windows start from their default state, so flags left by an earlier test cannot satisfy
        // a check.
        for (CInterfaceMenu& w : ui.m_pInterfaceMenu)
            w = CInterfaceMenu();
        ui.ClearEditBoxFocus();
        m_nSavedResolution = g_App.m_nResolutionIndex;
        m_nSavedGameMode = g_App.m_nGameMode;
        m_saved = g_ServerSettings;
        // Index 0 goes with the 800x600 device above; the expected text positions depend on it.
        // CreationPreviewAndDescription switches to index 2 for the scaled layout.
        g_App.m_nResolutionIndex = 0;
        g_App.m_dwWaitDeadline = 0;
        g_dwQuitTime = 0;
        // The quit time is counted from this frame time: BackFromTheLoginScreenQuits expects 50000
        // + 2000.
        StoreFrameTime(50000);
        plat::SetInputFocus(true);
        // Key presses are latched until they are queried, so one left over from an earlier test
        // would act on the first update here.
        TakeKeys();
    }
    void TearDown() override {
        TakeKeys();
        plat::SetInputFocus(false);
        // The countdown tests install a ManualClock that lives on the test body's stack, so the
        // global must not keep pointing at it.
        plat::SetClock(nullptr);
        CInterfaceManager& ui = g_InterfaceManager;
        // Windows can own textures made by m_device. They are reset here, together with the
        // sprite, font and notice texture below, while the device still exists, because the
        // interface global outlives the fixture.
        for (CInterfaceMenu& w : ui.m_pInterfaceMenu)
            w = CInterfaceMenu();
        ui.m_pSprite.reset();
        ui.m_pFont.reset();
        ui.m_pExplanTexture.reset();
        ui.m_InterfaceStrTable = {};
        std::memset(ui.m_SysMsgTable, 0, sizeof(ui.m_SysMsgTable));
        ui.m_bShowWindow7 = 0;
        ui.m_nChatFilter = 0x3F;
        g_Pc.m_nChatFilter = 0;
        ui.m_bLoadingScreen = 0;
        for (CEquipGroup& g : ui.m_Equipment)
            g = CEquipGroup{};
        g_ChatManager.m_bChatLineLock = 0;
        g_App.m_nResolutionIndex = m_nSavedResolution;
        g_App.m_nGameMode = m_nSavedGameMode;
        g_App.m_dwWaitDeadline = 0;
        g_dwQuitTime = 0;
        // Undoes the login address and port that the Enter tests write.
        g_ServerSettings = m_saved;
        // 255 stands for no selected slot, the same value the step back from character select
        // leaves.
        g_Pc.m_bySelectedSlot = 255;
        m_device->EndScene();
        g_pDevice = nullptr;
        // The logs are closed before the folder that holds them is removed.
        CloseErrorLogs();
        plat::SetGameFolder(m_savedFolder);
        // With an error_code, remove_all reports a failure through ec instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
        SessionTest::TearDown();
    }

    // The lines of "error.log" so far.
    std::vector<std::string> ErrorLines() const {
        // The file is read from its start on each call, while the log is still open, so back()
        // gives the latest entry. Blank lines are dropped, or a trailing one would take that
        // place.
        std::ifstream in(m_dir / "error.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                lines.push_back(line);
        return lines;
    }
    // A key pressed on the main window (its release follows).
    static void Press(SDL_Scancode code) {
        // Down and then up: the press stays latched after the release, so the next
        // UpdateLoginScreens still sees it, and the key is not left held for the following Press.
        for (bool bDown : {true, false}) {
            SDL_Event e{};
            e.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.scancode = code;
            plat::FeedInputEvent(e);
        }
    }
    // Forgets earlier presses of the keys the screens read.
    static void TakeKeys() {
        // 0x1C is Enter and 0x0F is Tab, the two keys the tests press. The query itself clears the
        // latch, so its result is not needed.
        plat::TakeKeyPress(0x1C);
        plat::TakeKeyPress(0x0F);
    }
    // The strings drawn since the last ClearCallLog, in drawing order.
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& t : m_device->TextDraws())
            out.push_back(t.text);
        return out;
    }

    fs::path m_dir;
    std::string m_savedFolder;
    // Owns the device that g_pDevice points to. It is destroyed after TearDown, which is why the
    // interface's device resources are released there.
    std::unique_ptr<plat::NullDevice> m_device;
    int m_nSavedResolution = 0;
    int m_nSavedGameMode = 0;
    // A full copy of the settings, so a test may change whichever field it needs.
    CServerSettings m_saved;
};

// Table test of AdvanceScreenMode: the mode it leads to, the windows it opens and closes, the
// loading screen flag and the log line.
TEST_F(ScreenModeTest, ForwardStepFromEveryMode) {
    struct Row {
        int from, to;
        std::vector<int> shown, hidden;
        int loadingScreen; // -1: not checked
    };
    // Row {2, 7, {}, {2}, 1} reads: from mode 2 the step goes to mode 7, closes window 2 and turns
    // the loading screen on. Mode 4 has no forward step and stays at 4.
    const Row rows[] = {
        {0, 5, {}, {0}, -1},  {1, 2, {2}, {1}, -1}, {2, 7, {}, {2}, 1},
        {3, 2, {2}, {3}, -1}, {4, 4, {}, {}, -1},   {5, 1, {1}, {}, -1},
        {6, 7, {}, {12}, 1},  {7, 6, {5}, {}, -1},  {8, 5, {}, {59}, -1},
    };
    CInterfaceManager& ui = g_InterfaceManager;
    for (const Row& r : rows) {
        for (CInterfaceMenu& w : ui.m_pInterfaceMenu)
            w.m_bShown = 0;
        // Apart from these, the windows start closed, so a window found open afterwards was opened
        // by the step itself.
        for (int n : r.hidden)
            ui.m_pInterfaceMenu[n].m_bShown = 1; // shown before the step
        ui.m_bLoadingScreen = 0;
        ui.m_nScreenMode = r.from;
        ui.AdvanceScreenMode();
        EXPECT_EQ(ui.m_nScreenMode, r.to) << r.from;
        for (int n : r.shown)
            EXPECT_TRUE(ui.IsWindowShown(n)) << r.from << " window " << n;
        for (int n : r.hidden)
            EXPECT_FALSE(ui.IsWindowShown(n)) << r.from << " window " << n;
        if (r.loadingScreen >= 0) {
            EXPECT_EQ(ui.m_bLoadingScreen, r.loadingScreen) << r.from;
        }
        // The mode is logged even when it does not change: the row from mode 4 expects a final
        // "Menu Mode Value:4", while the row before it ended with 2.
        const std::vector<std::string> lines = ErrorLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "Menu Mode Value:" + std::to_string(r.to)) << r.from;
    }
}

// The step from mode 5 to server select also puts the game windows' controls back. The test sets
// the opposite values first and then checks which controls change and which are left alone.
TEST_F(ScreenModeTest, ServerSelectResetsTheGameWindows) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_pInterfaceMenu[14].m_Controls[16].m_nPressed = 1;
    for (int c = 0; c <= 6; ++c) {
        ui.m_pInterfaceMenu[22].m_Controls[c].m_nPressed = 1;
        ui.m_pInterfaceMenu[23].m_Controls[c].m_nPressed = 1;
    }
    // Showing the whole range first proves two things below: controls 30 to 40 and 59 get hidden,
    // and their neighbours 29, 41 to 58 and 60 are not touched.
    for (int c = 29; c <= 60; ++c)
        ui.m_pInterfaceMenu[5].m_Controls[c].m_bHidden = 0;
    ui.m_nScreenMode = 5;
    ui.m_bPartyTabShown = 1;
    ui.m_pInterfaceMenu[14].m_Controls[6].m_bHidden = 0;
    ui.m_pInterfaceMenu[14].m_Controls[29].m_bHidden = 0;
    ui.AdvanceScreenMode();
    EXPECT_EQ(ui.m_pInterfaceMenu[14].m_Controls[16].m_nPressed, 0);
    for (int c = 0; c <= 6; ++c) {
        // The two windows differ: in window 22 controls 0 to 4 are released while 5 and 6 stay
        // pressed, in window 23 all seven are released.
        EXPECT_EQ(ui.m_pInterfaceMenu[22].m_Controls[c].m_nPressed, c <= 4 ? 0 : 1) << c;
        EXPECT_EQ(ui.m_pInterfaceMenu[23].m_Controls[c].m_nPressed, 0) << c;
    }
    for (int c = 29; c <= 60; ++c)
        EXPECT_EQ(ui.m_pInterfaceMenu[5].m_Controls[c].m_bHidden, (c >= 30 && c <= 40) || c == 59 ? 1 : 0)
            << c;
    // The community window's party and guild tabs are hidden.
    EXPECT_EQ(ui.m_bPartyTabShown, 0);
    EXPECT_EQ(ui.m_pInterfaceMenu[14].m_Controls[6].m_bHidden, 1);
    EXPECT_EQ(ui.m_pInterfaceMenu[14].m_Controls[29].m_bHidden, 1);
}

// The step from mode 7 into the game, mode 6. The first part checks which chat-tab mark each saved
// filter shows; the second and third check the parts of the step that depend on flags, once with
// the conditions met and once without.
TEST_F(ScreenModeTest, TheGameStarts) {
    CInterfaceManager& ui = g_InterfaceManager;
    const struct {
        uint8_t filter;
        int mark;                                                         // the chat-tab mark shown, -1 none
    } filters[] = {{0, 35}, {1, 36}, {2, 38}, {3, 39}, {4, 37}, {5, -1}}; // 5: whisper, no mark
    // Filters and marks do not run in the same order: filter 2 shows control 38, but filter 4
    // shows 37. GameScreen checks the opposite direction, from mark to filter.
    for (const auto& f : filters) {
        // All five marks are hidden first, so the one that is visible afterwards comes from this
        // pass and not from the previous filter.
        for (int c = 35; c <= 39; ++c)
            ui.m_pInterfaceMenu[5].m_Controls[c].m_bHidden = 1;
        g_Pc.m_nChatFilter = f.filter;
        // The step sets this lock to 1, so it has to be cleared again for each filter; with the
        // lock already set no mark would be shown.
        g_ChatManager.m_bChatLineLock = 0; // the first entry into the world
        ui.m_nScreenMode = 7;
        ui.AdvanceScreenMode();
        for (int c = 35; c <= 39; ++c)
            EXPECT_EQ(ui.m_pInterfaceMenu[5].m_Controls[c].m_bHidden, c == f.mark ? 0 : 1) << int(f.filter);
        EXPECT_EQ(g_ChatManager.m_bChatLineLock, 1) << "Enter opens the chat line from now on";
    }

    // The chat window follows its hide flag; a locked chat line shows no mark;
    // a second weapon slot sends the mode option; window 7 comes back.
    for (int c = 35; c <= 39; ++c)
        ui.m_pInterfaceMenu[5].m_Controls[c].m_bHidden = 1;
    // Filter 1 would show control 36 on a first entry. With the lock already at 1 that control has
    // to stay hidden, which is checked below.
    g_Pc.m_nChatFilter = 1;
    g_ChatManager.m_bChatLineLock = 1;
    ui.m_pInterfaceMenu[4].m_Controls[0].m_bHidden = 1;
    ui.m_pInterfaceMenu[4].m_bShown = 1;
    // A code other than -1 counts as a weapon in the second slot; the last part of the test uses
    // -1 for an empty one.
    ui.m_Equipment[1].slots[1].m_Item.nItemCode = 0x1234;
    g_Pc.m_MyEntry.byState = 3; // the own mode byte
    ui.m_bShowWindow7 = 1;
    // Gives login window 0 a texture, so that its release by the step can be seen as a null
    // pointer.
    ui.m_pInterfaceMenu[0].m_Textures[0].m_pTexture =
        m_device->CreateTexture(4, 4, plat::GfxFormat::A8R8G8B8);
    ui.m_nScreenMode = 7;
    TakeObservedCalls();
    ui.AdvanceScreenMode();
    EXPECT_EQ(ui.m_nScreenMode, 6);
    EXPECT_TRUE(ui.IsWindowShown(5));
    EXPECT_EQ(ui.m_pInterfaceMenu[4].m_Controls[1].m_bHidden, 1) << "the chat log collapsed";
    EXPECT_EQ(ui.m_pInterfaceMenu[5].m_Controls[36].m_bHidden, 1);
    EXPECT_TRUE(ui.IsWindowShown(7));
    EXPECT_EQ(ui.m_pInterfaceMenu[0].m_Textures[0].m_pTexture, nullptr) << "login textures released";
    EXPECT_EQ(ui.m_pInterfaceMenu[5].m_Controls[43].m_nPressed, 3) << "mode 4 from the own mode byte";

    // With the chat line hidden the chat window is left alone; no second weapon, no option.
    ui.m_pInterfaceMenu[5].m_Controls[28].m_bHidden = 1;
    ui.m_pInterfaceMenu[4].m_Controls[0].m_bHidden = 0;
    ui.m_pInterfaceMenu[4].m_Controls[1].m_bHidden = 0;
    ui.m_pInterfaceMenu[4].m_bShown = 0;
    ui.m_Equipment[1].slots[1].m_Item.nItemCode = -1;
    // Removes the 3 left by the first entry, so the 0 expected below shows that the option was not
    // applied again.
    ui.m_pInterfaceMenu[5].m_Controls[43].m_nPressed = 0;
    ui.m_nScreenMode = 7;
    ui.AdvanceScreenMode();
    EXPECT_FALSE(ui.IsWindowShown(4));
    EXPECT_EQ(ui.m_pInterfaceMenu[4].m_Controls[1].m_bHidden, 0);
    EXPECT_EQ(ui.m_pInterfaceMenu[5].m_Controls[43].m_nPressed, 0);
    // This fixture's TearDown does not reset the mode byte, so the test does it.
    g_Pc.m_MyEntry.byState = 0;
}

// Stepping back from the login screen ends the program: one close message, the quit state, and a
// quit time two seconds after the current frame time. The mode itself stays 0.
TEST_F(ScreenModeTest, BackFromTheLoginScreenQuits) {
    // Static, so the handler can reach it without a capture. It then outlives the test body, hence
    // the clear.
    static std::vector<uint32_t> messages;
    messages.clear();
    plat::SetMessageHandler([](const plat::Message& m) -> intptr_t {
        messages.push_back(m.msg);
        return 0;
    });
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_nScreenMode = 0;
    ui.BackScreenMode();
    // The handler is removed before the checks, so that later window messages are not recorded.
    plat::SetMessageHandler(nullptr);
    EXPECT_EQ(ErrorLines().back(), "ITF_LOGIN Cancel Button");
    EXPECT_EQ(g_Session.m_nConnectState, CClientSession::kStateQuit);
    EXPECT_EQ(messages, std::vector<uint32_t>{plat::kMsgClose});
    EXPECT_EQ(g_dwQuitTime, 52000u);
    EXPECT_EQ(ui.m_nScreenMode, 0);
}

// Stepping back from server select (1) returns to login (0), and from creation (3) to character
// select (2). None of the steps here sends a message, unlike the one from character select in the
// next test.
TEST_F(ScreenModeTest, BackFromServerSelectAndCreation) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_pInterfaceMenu[1].m_bShown = 1;
    ui.m_nScreenMode = 1;
    ui.BackScreenMode();
    EXPECT_EQ(ui.m_nScreenMode, 0);
    EXPECT_EQ(g_Session.m_nConnectState, CClientSession::kStateLogin);
    EXPECT_FALSE(ui.IsWindowShown(1));
    EXPECT_TRUE(ui.IsWindowShown(0));
    EXPECT_EQ(ui.m_EditBox[0].m_bFocus, 1); // the remembered id read again focuses box 0

    ui.m_pInterfaceMenu[3].m_bShown = 1;
    ui.m_nScreenMode = 3;
    ui.BackScreenMode();
    EXPECT_EQ(ui.m_nScreenMode, 2);
    EXPECT_TRUE(ui.IsWindowShown(2));
    EXPECT_FALSE(ui.IsWindowShown(3));

    // These modes have no back step: the call leaves the mode as it is.
    for (int mode : {4, 5, 6, 7, 8}) {
        ui.m_nScreenMode = mode;
        ui.BackScreenMode();
        EXPECT_EQ(ui.m_nScreenMode, mode);
    }
    EXPECT_TRUE(TakeSent().empty());
}

// Stepping back from character select returns to server select by logging in again: the stored id
// and password go out in a new account check, and the data of the old character list is dropped.
TEST_F(ScreenModeTest, BackFromCharacterSelectSendsTheAccountCheckAgain) {
    CInterfaceManager& ui = g_InterfaceManager;
    std::snprintf(g_LoginInfo.szUserId, sizeof(g_LoginInfo.szUserId), "%s", "hero");
    std::snprintf(g_LoginInfo.szPassword, sizeof(g_LoginInfo.szPassword), "%s", "secret");
    const int32_t savedVersion = g_App.m_nClientVersion;
    g_App.m_nClientVersion = 108;
    // Leftovers of the previous login. Each must be empty after the step, or the next character
    // list would be mixed with old storage, counts and slots.
    g_Session.m_nStorageCount = 3;
    g_Session.m_Storage[2][7] = 9;
    g_Session.m_nCharCount = 1;
    g_Pc.m_bySelectedSlot = 1;
    g_Pc.m_SelectSlotUsed[0] = 1;
    g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
    ui.m_pInterfaceMenu[2].m_bShown = 1;
    ui.m_nScreenMode = 2;
    ui.BackScreenMode();
    // Restored before the first ASSERT, because a failing one leaves the test at once and would
    // keep version 108 in the global.
    g_App.m_nClientVersion = savedVersion;

    const std::vector<Bytes> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    // The expected message has 100 bytes with type 128 in byte 0, the id at 8, the password at 41,
    // the version at 76 and the relogin mark at 80. The rest is zero, so comparing whole messages
    // also catches stray bytes after the two strings.
    Bytes expected(100, 0);
    expected[0] = 128;
    std::memcpy(expected.data() + 8, "hero", 4);
    std::memcpy(expected.data() + 41, "secret", 6);
    // The mark is read from the settings, so the test follows the configured value instead of
    // fixing one.
    const int32_t version = 108, mark = g_ServerSettings.nAccountCheckRelogin;
    std::memcpy(expected.data() + 76, &version, 4);
    std::memcpy(expected.data() + 80, &mark, 4);
    // The size has to be right before bytes 2 to 7 are copied out of the message.
    ASSERT_EQ(sent[0].size(), 100u);
    // Bytes 2..7 are the header the send stamps.
    std::copy(sent[0].begin() + 2, sent[0].begin() + 8, expected.begin() + 2);
    EXPECT_EQ(sent[0], expected);

    EXPECT_EQ(g_Session.m_nStorageCount, 0);
    EXPECT_EQ(g_Session.m_Storage[2][7], 0);
    EXPECT_EQ(g_Session.m_nCharCount, 0);
    EXPECT_EQ(g_Pc.m_bySelectedSlot, 255);
    EXPECT_EQ(g_Pc.m_SelectSlotUsed[0], 0);
    EXPECT_EQ(g_Session.m_nConnectState, CClientSession::kStateReloginServers);
    EXPECT_EQ(g_App.m_nGameMode, CClientApp::kModeLogin);
    EXPECT_EQ(ui.m_nScreenMode, 1);
    EXPECT_TRUE(ui.IsWindowShown(1));
    EXPECT_FALSE(ui.IsWindowShown(2));
}

// The login notice is a dark box with up to five text lines, placed relative to control 0 of the
// login window. A line holding "?" is left out.
TEST_F(ScreenModeTest, LoginNotice) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_pExplanTexture = m_device->CreateTexture(2, 2, plat::GfxFormat::A8R8G8B8);
    ui.m_pInterfaceMenu[0].m_Controls[0].m_fX = 300.0f;
    ui.m_pInterfaceMenu[0].m_Controls[0].m_fY = 400.0f;
    const char* lines[5] = {"Welcome", "?", "Second", "Third", "Fourth"};
    // The five lines are the strings 63 to 67 of the table.
    for (int k = 0; k < 5; ++k)
        std::snprintf(ui.m_InterfaceStrTable.szLong2[63 + k], 128, "%s", lines[k]);
    ui.m_nScreenMode = 0;
    m_device->ClearCallLog();
    ui.UpdateLoginScreens();
    ASSERT_EQ(m_device->SpriteDraws().size(), 1u);
    const plat::GfxSpriteDraw& back = m_device->SpriteDraws()[0];
    EXPECT_EQ(back.texture, ui.m_pExplanTexture.get());
    // The numbers follow from control 0 at (300, 400): the box starts 55 to the left and 135
    // above, at (245, 265), and is 330 wide.
    EXPECT_FLOAT_EQ(back.scaling.x, 330.0f);
    EXPECT_FLOAT_EQ(back.scaling.y, 88.0f);
    EXPECT_FLOAT_EQ(back.translation.x, 245.0f);
    EXPECT_FLOAT_EQ(back.translation.y, 265.0f);
    EXPECT_EQ(back.colour, 0xB4000000u);
    const auto& texts = m_device->TextDraws();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].text, "Welcome");
    EXPECT_EQ(texts[1].text, "Second");
    // Each line keeps its own row: the "?" leaves a gap.
    EXPECT_EQ(texts[1].rect.left, 255);
    // "Second" is line index 2 and rows are 18 pixels apart, so it sits 36 below the first row.
    // Each row is inset by 10 and is 15 high: top 311, bottom 326.
    EXPECT_EQ(texts[1].rect.top, 265 + 10 + 36);
    EXPECT_EQ(texts[1].rect.right, 565);
    EXPECT_EQ(texts[1].rect.bottom, 265 + 25 + 36);
    EXPECT_EQ(texts[1].colour, 0xFFFFFF32u);

    // All five "?" (any case of it): no height, no text.
    for (int k = 0; k < 5; ++k)
        std::snprintf(ui.m_InterfaceStrTable.szLong2[63 + k], 128, "%s", "?");
    m_device->ClearCallLog();
    ui.UpdateLoginScreens();
    // The box is still drawn when there is no line to show, with a height of 0, so the draw count
    // stays 1.
    ASSERT_EQ(m_device->SpriteDraws().size(), 1u);
    EXPECT_FLOAT_EQ(m_device->SpriteDraws()[0].scaling.y, 0.0f);
    EXPECT_TRUE(m_device->TextDraws().empty());
}

// With no box focused the first Tab goes to the id box; after that it switches between id and
// password. One press is used up by one UpdateLoginScreens, so each Press is paired with an
// update.
TEST_F(ScreenModeTest, TabAlternatesTheLoginBoxes) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_nScreenMode = 0;
    CEditBox& id = ui.m_EditBox[0];
    CEditBox& password = ui.m_EditBox[1];
    Press(SDL_SCANCODE_TAB);
    ui.UpdateLoginScreens();
    ASSERT_EQ(id.m_bFocus, 1);
    EXPECT_EQ(password.m_bFocus, 0);
    id.SetText("hero");
    Press(SDL_SCANCODE_TAB);
    ui.UpdateLoginScreens();
    EXPECT_EQ(id.m_bFocus, 0);
    EXPECT_EQ(password.m_bFocus, 1);
    password.SetText("secret");
    // Focus starts in the password box here, so even passes end in the id box and odd ones in the
    // password box. The typed texts must survive each change of focus.
    for (int i = 0; i < 3; ++i) {
        Press(SDL_SCANCODE_TAB);
        ui.UpdateLoginScreens();
        EXPECT_EQ(id.m_bFocus, i % 2 == 0 ? 1 : 0) << i;
        EXPECT_EQ(password.m_bFocus, i % 2 == 0 ? 0 : 1) << i;
        EXPECT_STREQ(id.GetText(), "hero") << i;
        EXPECT_STREQ(password.GetText(), "secret") << i;
    }
    // No press, no change: the latch was cleared by the query.
    ui.UpdateLoginScreens();
    EXPECT_EQ(id.m_bFocus, 1);
}

// When the connection cannot be started, Enter must leave the login form usable: focus and both
// texts stay, and the login button (control 1) is not left pressed.
TEST_F(ScreenModeTest, EnterWhenTheConnectionCannotStart) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_nScreenMode = 0;
    g_ServerSettings.strLiveLoginAddress = "127.0.0.1";
    g_ServerSettings.nLoginPort = 0; // refused before any socket
    ui.m_EditBox[0].SetText("hero");
    ui.m_EditBox[1].SetText("secret");
    ui.m_EditBox[1].SetFocus();
    Press(SDL_SCANCODE_RETURN);
    ui.UpdateLoginScreens();
    EXPECT_EQ(ui.m_EditBox[1].m_bFocus, 1);
    EXPECT_STREQ(ui.m_EditBox[0].GetText(), "hero");
    EXPECT_STREQ(ui.m_EditBox[1].GetText(), "secret");
    EXPECT_EQ(ui.m_pInterfaceMenu[0].m_Controls[1].m_nPressed, 0);

    // Enter in the id box does not log in.
    ui.m_EditBox[0].SetFocus();
    Press(SDL_SCANCODE_RETURN);
    ui.UpdateLoginScreens();
    EXPECT_EQ(ui.m_EditBox[0].m_bFocus, 1);
    EXPECT_FALSE(plat::TakeKeyPress(0x1C)) << "the screen took the press";
}

// The counterpart with a listening server: once the connection starts, both boxes lose the focus
// and the login button stays pressed, where the failed start left it at 0.
TEST_F(ScreenModeTest, EnterInThePasswordBoxStartsTheLogin) {
    nettest::LoopbackServer server;
    InstallNoticeHandler();
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_nScreenMode = 0;
    g_ServerSettings.strLiveLoginAddress = "127.0.0.1";
    // The port comes from the server object, so the test does not depend on a fixed port being
    // free.
    g_ServerSettings.nLoginPort = server.Port();
    ui.m_EditBox[1].SetFocus();
    Press(SDL_SCANCODE_RETURN);
    ui.UpdateLoginScreens();
    EXPECT_EQ(ui.m_EditBox[0].m_bFocus, 0);
    EXPECT_EQ(ui.m_EditBox[1].m_bFocus, 0);
    EXPECT_EQ(ui.m_pFocusWindow, nullptr);
    EXPECT_EQ(ui.m_pInterfaceMenu[0].m_Controls[1].m_nPressed, 1);
    // Accepting the peer shows that a connection really reached the server. The session's side is
    // stopped before the peer and the server go out of scope.
    nettest::PeerConnection peer = server.Accept();
    StopSessionConnection();
}

// On the creation screen the pressed class and body controls choose the preview character, and the
// class also chooses the description, which is drawn in wrapped lines.
TEST_F(ScreenModeTest, CreationPreviewAndDescription) {
    CInterfaceManager& ui = g_InterfaceManager;
    g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
    CInterfaceMenu& w = ui.m_pInterfaceMenu[3];
    w.m_Controls[0].m_fX = 10.0f;
    w.m_Controls[0].m_fY = 20.0f;
    const std::string text =
        Cp("검사는 단단한 갑옷과 무거운 검으로 앞에서 싸우는 전사입니다. 체력이 높습니다.");
    // The message number is added to the end of the same text, so the joined output tells which of
    // the three was drawn.
    for (int n : {259, 260, 261})
        std::snprintf(ui.m_SysMsgTable[n].szText, 256, "%s%d", text.c_str(), n);
    struct Row {
        int classControl, bodyControl, kind, message;
    };
    // Classes 9 and 11 have two kinds each, picked by body control 13 or 22. Class 10 gives kind 2
    // with either, and the description depends on the class alone.
    const Row rows[] = {{9, 13, 0, 259},  {9, 22, 1, 259},  {10, 13, 2, 260},
                        {10, 22, 2, 260}, {11, 13, 3, 261}, {11, 22, 4, 261}};
    for (const Row& r : rows) {
        for (int c : {9, 10, 11, 13, 22})
            w.m_Controls[c].m_nPressed = c == r.classControl || c == r.bodyControl;
        // -1 makes sure that the kind checked below was set by this update, not by the row before.
        g_Pc.m_nPreviewKind = -1;
        ui.m_nScreenMode = 3;
        m_device->ClearCallLog();
        ui.UpdateLoginScreens();
        EXPECT_EQ(g_Pc.m_nPreviewKind, r.kind) << r.classControl << "," << r.bodyControl;
        const auto& texts = m_device->TextDraws();
        ASSERT_GE(texts.size(), 2u);
        std::string joined;
        for (const auto& t : texts) {
            // A line holds at most 46 bytes. Joining the lines must give back the exact text, so
            // wrapping may neither drop a space nor lose part of a multi-byte character.
            EXPECT_LE(t.text.size(), 46u);
            joined += t.text;
        }
        EXPECT_EQ(joined, text + std::to_string(r.message));
        // Offsets from control 0 at (10, 20): left is 10 + 400, the line pitch is 14, and the
        // right edge is 350 past the left.
        EXPECT_EQ(texts[0].rect.left, 410);
        EXPECT_EQ(texts[0].rect.top, 20 + 1 + 177);
        EXPECT_EQ(texts[1].rect.top, 20 + 1 + 177 + 14);
        EXPECT_EQ(texts[0].rect.right, 760);
    }
    // The larger screens scale the offsets by 1.28.
    g_App.m_nResolutionIndex = 2;
    m_device->ClearCallLog();
    ui.UpdateLoginScreens();
    ASSERT_FALSE(m_device->TextDraws().empty());
    // 400 * 1.28 = 512 exactly, while 177 * 1.28 = 226.56 is cut to 226; the 1 added to the top is
    // not scaled.
    EXPECT_EQ(m_device->TextDraws()[0].rect.left, 10 + 512);
    EXPECT_EQ(m_device->TextDraws()[0].rect.top, 20 + 1 + 226);
    // The preview character lives in the global player manager, so it is removed here.
    g_Pc.SetPreviewCharacter(-1);
}

// A reply of type 128 with code 177 opens the code window (59) in mode 8 and starts a 180-second
// countdown. When it runs out, the screen goes back to login.
TEST_F(ScreenModeTest, SecondFactorCountdown) {
    // The clock counts microseconds, so Advance(1000 * 1000) is one second.
    plat::ManualClock clock(7000000);
    plat::SetClock(&clock);
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_pInterfaceMenu[0].m_bShown = 1;
    ui.m_nScreenMode = 0;
    Bytes m = PatternMessage(128);
    std::fill(m.begin() + 8, m.end(), 0);
    const int32_t code = 177;
    std::memcpy(m.data() + 8, &code, 4);
    Dispatch(m);
    ASSERT_EQ(ui.m_nScreenMode, 8);
    ASSERT_TRUE(ui.IsWindowShown(59));
    EXPECT_FALSE(ui.IsWindowShown(0));

    clock.Advance(1000 * 1000);
    m_device->ClearCallLog();
    ui.UpdateLoginScreens();
    // 1 second of 180 has passed: 179 left, drawn as 2:59.
    EXPECT_EQ(Texts(), std::vector<std::string>{"2:59"});
    const auto& t = m_device->TextDraws()[0];
    // This window has no time-left control: the box under the code box,
    // inside the window.
    EXPECT_EQ(t.rect.left, 488 + (800 - 1024) / 2);
    EXPECT_EQ(t.rect.top, 376 + (600 - 768) / 2);
    EXPECT_EQ(t.rect.right, 488 + (800 - 1024) / 2 + 100);
    EXPECT_EQ(t.rect.bottom, 376 + (600 - 768) / 2 + 15);

    clock.Advance(178500 * 1000);
    m_device->ClearCallLog();
    ui.UpdateLoginScreens();
    // 179.5 seconds have passed. The half second left is cut to 0, seconds are not padded to two
    // digits, and the window stays open until the time is really over.
    EXPECT_EQ(Texts(), std::vector<std::string>{"0:0"});
    EXPECT_EQ(ui.m_nScreenMode, 8);

    TakeObservedCalls();
    clock.Advance(1000 * 1000); // 180.5 s
    m_device->ClearCallLog();
    ui.UpdateLoginScreens();
    EXPECT_TRUE(m_device->TextDraws().empty());
    EXPECT_EQ(ui.m_nScreenMode, 0);
    EXPECT_EQ(g_App.m_dwWaitDeadline, 0u);
    EXPECT_FALSE(ui.IsWindowShown(59));
    EXPECT_TRUE(ui.IsWindowShown(0));
    EXPECT_EQ(ui.m_EditBox[0].m_bFocus, 1); // the remembered id read again focuses box 0
}

// The millisecond tick is 32 bits wide and starts over at 0 after 0xFFFFFFFF. An end time set just
// before that has to keep working afterwards.
TEST_F(ScreenModeTest, CountdownAcrossTheTickWrap) {
    plat::ManualClock clock(uint64_t{0xFFFFFFFFu - 500} * 1000); // 0.5 s before the wrap
    plat::SetClock(&clock);
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_nScreenMode = 8;
    // The tick is 4294966795 here, so adding 180000 wraps to 179499. After 61 seconds the tick
    // reads 60499, and the difference of 119000 ms is drawn as 1:59.
    g_App.m_dwWaitDeadline = plat::TickCount() + 180000;
    clock.Advance(61000 * 1000);
    ui.UpdateLoginScreens();
    EXPECT_EQ(Texts(), std::vector<std::string>{"1:59"});
    EXPECT_EQ(ui.m_nScreenMode, 8);
    // No end time: nothing ends.
    g_App.m_dwWaitDeadline = 0;
    m_device->ClearCallLog();
    ui.UpdateLoginScreens();
    EXPECT_EQ(ui.m_nScreenMode, 8);
    EXPECT_TRUE(m_device->TextDraws().empty());
}

// Storage arrives as pages of 97 packed 12-byte records. Unpacking puts a record into the
// warehouse cell named in its last byte, and skips records with no item code or with a cell
// outside 0 to 95.
TEST_F(ScreenModeTest, StorageUnpacking) {
    struct Entry {
        int page, index;
        int32_t serial, code;
        uint8_t durability, upgrade, nibbles, cell;
        bool placed;
    };
    // The second entry covers both upper limits that still count: the last record (96) and the
    // last cell (95).
    const Entry entries[] = {
        {0, 0, 11, 500, 30, 2, 0x53, 0, true},   {1, 96, 12, 501, 1, 0, 0x00, 95, true},
        {3, 5, 13, 502, 1, 0, 0x00, 96, false},  // cell 96
        {2, 3, 14, 0, 1, 0, 0x00, 4, false},     // no item
        {2, 4, 15, 503, 1, 0, 0x00, 255, false}, // an empty entry
    };
    // 255 in the cell byte marks a record as empty. Without this fill, zeroed records would all
    // name cell 0.
    for (auto& page : g_Session.m_Storage)
        for (int e = 0; e < 97; ++e)
            page[e * 12 + 11] = 255;
    for (const Entry& e : entries) {
        // Record layout: serial at 0, code at 4, then single bytes for durability (8), upgrade
        // (9), nibbles (10) and cell (11). memcpy writes the integers without relying on
        // alignment.
        uint8_t* p = g_Session.m_Storage[e.page] + e.index * 12;
        std::memcpy(p, &e.serial, 4);
        std::memcpy(p + 4, &e.code, 4);
        p[8] = e.durability;
        p[9] = e.upgrade;
        p[10] = e.nibbles;
        p[11] = e.cell;
    }
    CInterfaceManager& ui = g_InterfaceManager;
    ui.ClearWarehousePages();
    ui.OnLSM_CHARACTER_STORAGE();
    const ItemRecord& first = ui.m_Warehouse[0].slots[0].m_Item;
    EXPECT_EQ(first.nItemCode, 500);
    EXPECT_EQ(first.nSerial, 11);
    EXPECT_EQ(first.nDurability, 30);
    EXPECT_EQ(first.nUpgradeLevel, 2);
    EXPECT_EQ(ui.m_Warehouse[1].slots[95].m_Item.nSerial, 12);
    int placed = 0;
    for (const CWarehousePage& page : ui.m_Warehouse)
        for (const GridCell& cell : page.cells)
            placed += cell.occupied == 1 ? 1 : 0;
    // Counting over all pages shows that the three rejected entries did not land in some other
    // cell either.
    EXPECT_EQ(placed, 2);
    ui.ClearWarehousePages();
}

// Copies the player's own item lists into the interface grids. Inventory records go by their
// nPosition, equipment records by their index in the list.
TEST_F(ScreenModeTest, RefillItemGrids) {
    CPcManager& pc = g_Pc;
    const auto item = [](int32_t code, int32_t position) {
        ItemRecord r = {};
        r.nItemCode = code;
        r.nSerial = code + 1;
        r.nPosition = position;
        return r;
    };
    for (ItemRecord& r : pc.m_MyItem3)
        r = {};
    pc.m_MyItem3[0] = item(100, 0);
    // A page has 48 slots: position 143 = 2 * 48 + 47 is the last slot of page 2, and 144 would
    // need a fourth page.
    pc.m_MyItem3[1] = item(101, 143);
    pc.m_MyItem3[2] = item(102, 144); // no grid cell
    pc.m_MyItem3[3] = item(103, -1);
    pc.m_MyItem3[144] = item(104, 5); // the 145th record is not an inventory slot
    for (ItemRecord* list : {pc.m_MyItem0, pc.m_MyItem1, pc.m_MyItem2})
        for (int i = 0; i < 8; ++i)
            list[i] = {};
    pc.m_MyItem0[8] = {};
    // Its position is 0 but its index is 9, and it is expected in slot 9 below, so for equipment
    // the index decides.
    pc.m_MyItem0[9] = item(200, 0);
    pc.m_MyItem1[0] = item(300, 0);
    pc.m_MyItem2[7] = item(400, 0);
    CInterfaceManager& ui = g_InterfaceManager;
    ui.ClearInventoryPages();
    ui.RefillItemGrids();
    EXPECT_EQ(ui.m_Inventory[0].slots[0].m_Item.nItemCode, 100);
    EXPECT_EQ(ui.m_Inventory[2].slots[47].m_Item.nItemCode, 101);
    // Record 144 named position 5; the empty slot shows that it was not read as inventory.
    EXPECT_EQ(ui.m_Inventory[0].slots[5].m_Item.nItemCode, 0);
    int placed = 0;
    for (const CInventoryPage& page : ui.m_Inventory)
        for (const GridCell& cell : page.cells)
            placed += cell.occupied == 1 ? 1 : 0;
    EXPECT_EQ(placed, 2);
    // The item helper sets the serial to code + 1, so 201 identifies the record with code 200.
    EXPECT_EQ(ui.m_Equipment[0].slots[9].m_Item.nSerial, 201);
    EXPECT_EQ(ui.m_Equipment[1].slots[0].m_Item.nSerial, 301);
    EXPECT_EQ(ui.m_Equipment[2].slots[7].m_Item.nSerial, 401);
    ui.ClearInventoryPages();
    // The item lists belong to the global player manager and are emptied by hand for the tests
    // that follow.
    for (ItemRecord& r : pc.m_MyItem3)
        r = {};
    pc.m_MyItem0[9] = pc.m_MyItem1[0] = pc.m_MyItem2[7] = {};
}

// The party list stays with the party: the first member's arrival (SM_333)
// shows window 7; hidden behind the skill window, it comes back when that
// window closes; once the party has ended (SM_332) it does not.
TEST_F(ScreenModeTest, ThePartyListComesBackAfterTheSkillWindow) {
    CInterfaceManager& ui = g_InterfaceManager;
    // Window 7 is hidden and brought back by the game screen's update, which runs in mode 6.
    ui.m_nScreenMode = 6;
    ui.ClearParty();
    ui.m_pInterfaceMenu[7].m_bShown = 0;
    Bytes join(28, 0);
    // The type is stored low byte first: 333 becomes 77 and 1.
    join[0] = 333 & 0xFF;
    join[1] = 333 >> 8;
    std::memcpy(join.data() + 8, "LEAD", 4);
    const int32_t nLeader = 300;
    std::memcpy(join.data() + 20, &nLeader, 4);
    ASSERT_TRUE(Dispatch(join));
    EXPECT_TRUE(ui.IsWindowShown(7));
    // ToggleWindow only opens or closes window 17; the update after each toggle is what adjusts
    // window 7. Leaving out either update would test nothing.
    const auto skillWindowOpenedAndClosed = [&] {
        ui.ToggleWindow(17);
        ui.UpdateLoginScreens();
        EXPECT_FALSE(ui.IsWindowShown(7)) << "hidden behind the skill window";
        ui.ToggleWindow(17);
        ui.UpdateLoginScreens();
    };
    skillWindowOpenedAndClosed();
    EXPECT_TRUE(ui.IsWindowShown(7)) << "back while the party lasts";

    Bytes disband(16, 0);
    disband[0] = 332 & 0xFF;
    disband[1] = 332 >> 8;
    disband[8] = 6;
    ASSERT_TRUE(Dispatch(disband));
    EXPECT_EQ(ui.m_nPartyCount, 0);
    skillWindowOpenedAndClosed();
    EXPECT_FALSE(ui.IsWindowShown(7)) << "the party has ended";
    ui.ClearParty();
}

// The per-frame work of the game screen: control 29 opens the row of controls 30 to 34, the
// visible chat-tab mark sets the player's filter, window 7 gives way to window 15, window 23
// follows its target, and Tab moves between the boxes of window 33.
TEST_F(ScreenModeTest, GameScreen) {
    CInterfaceManager& ui = g_InterfaceManager;
    CInterfaceMenu& bar = ui.m_pInterfaceMenu[5];
    ui.m_nScreenMode = 6;
    ui.m_bLoadingScreen = 1;
    for (int c = 30; c <= 39; ++c)
        bar.m_Controls[c].m_bHidden = 1;
    bar.m_Controls[29].m_nPressed = 1;
    // Two marks are visible at once to fix the order of the search: 37 is found first and gives
    // filter 4. Once it is hidden below, 39 gives filter 3.
    bar.m_Controls[37].m_bHidden = 0;
    bar.m_Controls[39].m_bHidden = 0;
    ui.m_pInterfaceMenu[15].m_bShown = 1;
    ui.m_pInterfaceMenu[7].m_bShown = 1;
    // Remembers that window 7 is wanted, so it returns as soon as window 15 has closed.
    ui.m_bShowWindow7 = 1;
    ui.UpdateLoginScreens();
    EXPECT_TRUE(ui.IsWindowShown(5));
    EXPECT_EQ(ui.m_bLoadingScreen, 0);
    for (int c = 30; c <= 34; ++c)
        EXPECT_EQ(bar.m_Controls[c].m_bHidden, 0) << c;
    EXPECT_EQ(g_Pc.m_nChatFilter, 4) << "control 37 comes before 39";
    EXPECT_EQ(ui.m_nChatFilter, 0x3F) << "the filter bits stay";
    EXPECT_FALSE(ui.IsWindowShown(7)) << "hidden behind window 15";

    ui.m_pInterfaceMenu[15].m_bShown = 0;
    bar.m_Controls[29].m_nPressed = 0;
    bar.m_Controls[37].m_bHidden = 1;
    ui.UpdateLoginScreens();
    EXPECT_TRUE(ui.IsWindowShown(7));
    EXPECT_EQ(g_Pc.m_nChatFilter, 3);
    for (int c = 30; c <= 34; ++c)
        EXPECT_EQ(bar.m_Controls[c].m_bHidden, 1) << c;

    // Window 23 closes once its player's entry holds another id.
    g_Pc.m_PcTable[4].nUnique = 77;
    ui.m_pInterfaceMenu[23].m_bShown = 1;
    // Value 0 is the index in the player table and value 1 the id expected there. Both are needed
    // because a table entry can be taken over by another player.
    ui.m_nTargetValues[0] = 4;
    ui.m_nTargetValues[1] = 77;
    ui.UpdateLoginScreens();
    EXPECT_TRUE(ui.IsWindowShown(23));
    g_Pc.m_PcTable[4].nUnique = 78;
    ui.UpdateLoginScreens();
    EXPECT_FALSE(ui.IsWindowShown(23));
    // The index is reset to -1, so the window's old target is not kept.
    EXPECT_EQ(ui.m_nTargetValues[0], -1);
    g_Pc.m_PcTable[4].nUnique = -1;

    // Window 33's boxes take the Tab.
    ui.m_pInterfaceMenu[33].m_bShown = 1;
    // As on the login screen, the first Tab focuses the first box (5) and the next ones alternate:
    // 5, 6, 5.
    for (int expected : {5, 6, 5}) {
        Press(SDL_SCANCODE_TAB);
        ui.UpdateLoginScreens();
        EXPECT_EQ(ui.m_EditBox[5].m_bFocus, expected == 5 ? 1 : 0);
        EXPECT_EQ(ui.m_EditBox[6].m_bFocus, expected == 6 ? 1 : 0);
    }
}

} // namespace
