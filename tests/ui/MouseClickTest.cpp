// The mouse and the keys on the interface, fed as SDL events through the
// main window's event pump (offscreen video driver, null drawing device):
// the hover rule, presses and releases, the input log and the key latch.
#include "UiFixture.h"
#include "fixtures/ChatLines.h"

#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "app/InputManager.h"
#include "app/Keyboard.h"
#include "app/Mouse.h"
#include "app/ServerSettings.h"
#include "fixtures/ObservedCalls.h"
#include "net/ClientSession.h"
#include "net/NetClient.h"
#include "platform/Input.h"
#include "platform/Window.h"
#include "ui/InterfaceManager.h"
#include "ui/ListScrollBars.h"
#include "ui/windows/GuildUI.h"
#include "world/Map.h"
#include "world/SceneStartTime.h"

#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

using uitest::Ctl;
using uitest::MenuFile;

class MouseClickTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        UiFixture::SetUp();
        UseArchive({{"interface\\tex\\t.tga", uitest::Tga(64, 64, 0xFFFFFFFFu)}});
        plat::WindowParams params;
        params.title = "mouse";
        params.bOpenGl = false;
        ASSERT_TRUE(plat::CreateMainWindow(params));
        g_Input.Create();
        plat::SetCursorSpace(0, 0); // positions in the window's own pixels
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        e.window.windowID = SDL_GetWindowID(plat::NativeMainWindow());
        Push(e);
        m_nSavedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeLogin;
        g_App.m_bScreenshotRequested = 0;
        Turn();
        chattest::TakeCallsAndChatLines();
    }
    void TearDown() override {
        g_Input.Destroy();
        plat::DestroyMainWindow();
        plat::QuitVideo();
        g_App.m_nGameMode = m_nSavedMode;
        g_App.m_bScreenshotRequested = 0;
        UiFixture::TearDown();
    }

    // Window n loaded from a ".menu" image with the controls and shown.
    CInterfaceMenu& Window(int n, const std::vector<MenuControl>& controls) {
        CInterfaceMenu& menu = g_InterfaceManager.m_pInterfaceMenu[n];
        menu = CInterfaceMenu();
        std::snprintf(menu.m_szTexDir, sizeof(menu.m_szTexDir), "interface\\tex\\");
        const std::string file = MenuFile({"t.tga"}, controls);
        EXPECT_TRUE(menu.LoadMenuImage(n, reinterpret_cast<const uint8_t*>(file.data()), file.size(),
                                       MenuScreen::ForSize(0)));
        menu.m_bShown = 1;
        return menu;
    }
    static MenuControl Button(int width, int height, float x, float y, bool bPush = true) {
        MenuControl c = Ctl(0, 0, width, height, x, y);
        c.m_bButton = 1;
        c.m_bPush = bPush ? 1 : 0;
        return c;
    }

    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
    // The mouse to the middle of a control as laid out.
    static void MoveOver(int nWindow, int nControl) {
        CInterfaceMenu& menu = g_InterfaceManager.m_pInterfaceMenu[nWindow];
        menu.CalcControlRect(nControl);
        const int32_t* rc = menu.m_Controls[nControl].m_rcScreen;
        MoveTo((rc[0] + rc[2]) / 2 + menu.m_nOffsetX, (rc[1] + rc[3]) / 2 + menu.m_nOffsetY);
    }
    static void MoveTo(int x, int y) {
        s_nX = x;
        s_nY = y;
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(plat::NativeMainWindow());
        e.motion.x = x;
        e.motion.y = y;
        Push(e);
    }
    static void MouseButton(uint8_t button, bool bDown) {
        SDL_Event e{};
        e.type = bDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(plat::NativeMainWindow());
        e.button.button = button;
        e.button.state = bDown ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = s_nX;
        e.button.y = s_nY;
        Push(e);
    }
    static void Key(SDL_Keycode sym, bool bDown) {
        SDL_Event e{};
        e.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(plat::NativeMainWindow());
        e.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        Push(e);
    }
    // One input update after the events.
    static void Turn() {
        plat::PumpWindowEvents();
        g_Input.Update();
    }
    static std::pair<int, int> Hover() {
        return {g_InterfaceManager.m_nHoverWindow, g_InterfaceManager.m_nHoverControl};
    }

    int m_nSavedMode = 0;
    static inline int s_nX = 0, s_nY = 0; // where the last motion event put the mouse
};

using Pair = std::pair<int, int>;

TEST_F(MouseClickTest, HoverTakesTheSmallestControlOfTheLastWindow) {
    CInterfaceManager& ui = g_InterfaceManager;
    // A panel with two equal buttons over it and a hidden smaller one.
    std::vector<MenuControl> controls = {Ctl(0, 0, 200, 200, 0, 0), Button(20, 20, 30, 30),
                                         Button(20, 20, 30, 30), Ctl(0, 0, 5, 5, 35, 35)};
    controls[3].m_bHidden = 1;
    CInterfaceMenu& win22 = Window(22, controls);
    MoveOver(22, 1);
    Turn();
    EXPECT_EQ(Hover(), Pair(22, 1)); // equal sizes: the lower number
    EXPECT_EQ(win22.m_nHotControl, 1);
    EXPECT_EQ(ui.m_bCursorOnInterface, 1);
    MoveOver(22, 0);
    Turn();
    EXPECT_EQ(Hover(), Pair(22, 0));
    EXPECT_EQ(win22.m_nHotControl, CInterfaceMenu::kNoHotControl); // the panel has no hover look

    // The right and bottom edges are outside.
    win22.CalcControlRect(1);
    const int32_t* rc = win22.m_Controls[1].m_rcScreen;
    MoveTo(rc[2], rc[1] + 1);
    Turn();
    EXPECT_EQ(Hover(), Pair(22, 0));

    // A later window takes the hover, but the message box keeps it.
    MoveOver(22, 1);
    Window(23, {Ctl(0, 0, 800, 600, 0, 0)});
    Turn();
    EXPECT_EQ(Hover().first, 23);
    EXPECT_EQ(win22.m_nHotControl, CInterfaceMenu::kNoHotControl); // the old window's look is reset
    CInterfaceMenu& box = Window(12, {Ctl(0, 0, 800, 600, 0, 0)});
    box.CalcControlRect(0);
    MoveTo(box.m_Controls[0].m_rcScreen[0] + 5, box.m_Controls[0].m_rcScreen[1] + 5);
    Window(88, {Ctl(0, 0, 800, 600, 0, 0)});
    Turn();
    EXPECT_EQ(Hover(), Pair(12, 0));

    // The mouse over nothing.
    for (int w : {12, 23, 88, 22})
        ui.m_pInterfaceMenu[w].m_bShown = 0;
    Turn();
    EXPECT_EQ(Hover(), Pair(-1, -1));
    EXPECT_EQ(ui.m_bCursorOnInterface, 0);
}

TEST_F(MouseClickTest, ControlsWithoutHoverAndTheChatLogsCorner) {
    CInterfaceManager& ui = g_InterfaceManager;
    // Window 5's control 4 is never hovered: the panel under it is.
    std::vector<MenuControl> bar(5, Ctl(0, 0, 10, 10, 300, 300));
    bar[0] = Ctl(0, 0, 200, 100, 250, 250);
    for (int c = 1; c <= 3; ++c)
        bar[c].m_bHidden = 1;
    Window(5, bar);
    MoveOver(5, 4);
    Turn();
    EXPECT_EQ(Hover(), Pair(5, 0));
    EXPECT_EQ(ui.m_bCursorOnInterface, 1);
    EXPECT_EQ(ui.m_bFadeIn, 0);
    ui.m_pInterfaceMenu[5].m_bShown = 0;

    // Window 4's controls 0..2 are no hover, but the chat log fades in.
    std::vector<MenuControl> chat(4, Ctl(0, 0, 10, 10, 20, 20));
    chat[3] = Ctl(0, 0, 100, 100, 0, 0);
    Window(4, chat);
    for (int c = 0; c < 3; ++c)
        ui.m_pInterfaceMenu[4].m_Controls[c].m_bHidden = c == 1 ? 0 : 1;
    MoveOver(4, 1);
    Turn();
    EXPECT_EQ(Hover(), Pair(-1, -1));
    EXPECT_EQ(ui.m_bCursorOnInterface, 0);
    EXPECT_EQ(ui.m_bFadeIn, 1);
}

TEST_F(MouseClickTest, LoginWindowsAnswerOnTheirScreenAndOnlyCancelWhileTheCheckIsOut) {
    CInterfaceManager& ui = g_InterfaceManager;
    Window(0, {Ctl(0, 0, 300, 300, 0, 0), Button(40, 20, 20, 20), Button(40, 20, 100, 20)});
    Window(1, {Ctl(0, 0, 300, 300, 0, 0)}).m_bShown = 0;
    struct Case {
        int screen;
        uint8_t pending;
        int gameMode;
        int control;
        Pair hover;
    };
    const Case cases[] = {
        {0, 0, CClientApp::kModeLogin, 1, {0, 1}},
        {0, 0, CClientApp::kModeLogin, 2, {0, 2}},
        {1, 0, CClientApp::kModeLogin, 1, {-1, -1}}, // window 0 on the server-select screen
        {0, 1, CClientApp::kModeLogin, 1, {-1, -1}}, // Login while the check is out
        {0, 1, CClientApp::kModeLogin, 0, {-1, -1}},
        {0, 1, CClientApp::kModeLogin, 2, {0, 2}}, // Cancel answers
        {0, 1, CClientApp::kModeWorld, 1, {0, 1}}, // not in the world
    };
    for (const Case& c : cases) {
        ui.m_nScreenMode = c.screen;
        ui.m_bLoginPending = c.pending;
        g_App.m_nGameMode = c.gameMode;
        MoveOver(0, c.control);
        Turn();
        EXPECT_EQ(Hover(), c.hover) << c.screen << " " << int(c.pending) << " " << c.control;
    }
    g_App.m_nGameMode = CClientApp::kModeLogin;
    ui.m_bLoginPending = 0;
}

TEST_F(MouseClickTest, LoginPendingFromTheAccountCheckUntilItsAnswer) {
    CInterfaceManager& ui = g_InterfaceManager;
    Window(0, {Ctl(0, 0, 300, 300, 0, 0), Button(40, 20, 20, 20), Button(40, 20, 100, 20)});
    ui.m_EditBox[0].SetText("hero");
    ui.m_EditBox[1].SetText("pw");
    g_Session.m_nConnectState = CClientSession::kStateLogin;
    g_Session.OnConnect(); // the account check goes out
    uitest::TakeSentMessages();
    EXPECT_EQ(ui.m_bLoginPending, 1);
    MoveOver(0, 1);
    Turn();
    EXPECT_EQ(Hover(), Pair(-1, -1));

    // The connection closes: no answer can come any more.
    g_App.MsgProc(kNetMsgClosed, 0, 0);
    EXPECT_EQ(ui.m_bLoginPending, 0);
    Turn();
    EXPECT_EQ(Hover(), Pair(0, 1));
    ui.m_bWaitingReply = 0;
    g_Session.m_nConnectState = 0;
}

TEST_F(MouseClickTest, ReleaseElsewhereUndoesThePressAndRunsNothing) {
    CInterfaceManager& ui = g_InterfaceManager;
    // 1 Login, 2 Cancel, 3 the home page.
    CInterfaceMenu& login = Window(0, {Ctl(0, 0, 300, 300, 0, 0), Button(40, 20, 20, 20),
                                       Button(40, 20, 100, 20), Button(40, 20, 180, 20)});
    const auto logged = [this](const char* text) {
        for (const std::string& line : ErrorLines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    };
    g_Session.m_nConnectState = 0;
    MoveOver(0, 1);
    Turn();
    MouseButton(SDL_BUTTON_LEFT, true);
    Turn();
    EXPECT_EQ(login.m_Controls[1].m_nPressed, 1); // the pressed look
    EXPECT_EQ(ui.m_nPressedWindow, 0);
    EXPECT_EQ(ui.m_nPressedControl, 1);
    MoveOver(0, 2);
    Turn(); // held: the hover moves, the previous pair stays
    EXPECT_EQ(Hover(), Pair(0, 2));
    EXPECT_EQ(ui.m_nPrevHoverControl, 1);
    MouseButton(SDL_BUTTON_LEFT, false);
    Turn();
    // Neither Login (no connection attempt) nor Cancel (no quit) ran.
    EXPECT_FALSE(logged("ITF_LOGIN Cancel Button"));
    EXPECT_EQ(g_Session.m_nConnectState, 0);
    EXPECT_EQ(g_dwQuitTime, 0u);
    EXPECT_FALSE(g_Session.m_NetClient.IsConnected());
    EXPECT_EQ(login.m_Controls[1].m_nPressed, 0);
    EXPECT_EQ(login.m_Controls[2].m_nPressed, 0);
    EXPECT_EQ(ui.m_nPrevHoverControl, 2);

    // Pressed and released on the same button: its click, then released.
    g_ServerSettings.strHomePage.clear();
    MoveOver(0, 3);
    Turn();
    MouseButton(SDL_BUTTON_LEFT, true);
    Turn();
    EXPECT_EQ(ui.m_nPrevPressedControl, 1);
    MouseButton(SDL_BUTTON_LEFT, false);
    Turn();
    EXPECT_TRUE(logged("HomePage is empty"));
    EXPECT_EQ(login.m_Controls[3].m_nPressed, 0);
}

TEST_F(MouseClickTest, TheMapNameBannerHoldsClicks) {
    CInterfaceManager& ui = g_InterfaceManager;
    CInterfaceMenu& login = Window(0, {Ctl(0, 0, 300, 300, 0, 0), Button(40, 20, 20, 20)});
    g_Session.m_nConnectState = 0;
    // Over a control the mouse selects no NPC.
    MoveTo(290, 290);
    Turn();
    g_Map.m_nSelectedNpc = 4;
    MoveOver(0, 1);
    Turn();
    EXPECT_EQ(g_Map.m_nSelectedNpc, -1);
    const uint32_t start = 3000000;
    g_dwSceneStartTime = start;
    ui.m_bMapNameBanner = 1;
    struct Case {
        uint32_t at; // ms after the banner's start
        bool held;
        const char* line; // the countdown line, the seconds left plus one
    };
    const Case cases[] = {{0, true, "5   "}, {1500, true, "3   "}, {3999, true, "1   "}, {4001, false, ""}};
    for (const Case& c : cases) {
        StoreFrameTime(start + c.at);
        MoveOver(0, 1);
        Turn();
        chattest::TakeCallsAndChatLines();
        MouseButton(SDL_BUTTON_LEFT, true);
        Turn();
        EXPECT_EQ(login.m_Controls[1].m_nPressed, c.held ? 0 : 1) << c.at;
        MouseButton(SDL_BUTTON_LEFT, false);
        Turn();
        const std::vector<std::string> calls = chattest::TakeCallsAndChatLines();
        const std::string line = std::string("CChatManager::AddChatLine(") + c.line + ",2)";
        EXPECT_EQ(std::count(calls.begin(), calls.end(), line), c.held ? 1 : 0) << c.at;
    }
    ui.m_bMapNameBanner = 0;
    StoreFrameTime(0);
}

TEST_F(MouseClickTest, ToggleFlipsOncePerPressAndPushIsReleased) {
    MenuControl toggle = Button(40, 20, 20, 20, false);
    toggle.m_bToggle = 1;
    MenuControl push = Ctl(0, 0, 40, 20, 100, 20); // no hover look, a push control
    push.m_bPush = 1;
    CInterfaceMenu& win = Window(22, {toggle, push});
    MoveOver(22, 0);
    for (int press = 1; press <= 2; ++press) {
        MouseButton(SDL_BUTTON_LEFT, true);
        for (int n = 0; n < 3; ++n)
            Turn();
        EXPECT_EQ(win.m_Controls[0].m_nPressed, press % 2) << press;
        MouseButton(SDL_BUTTON_LEFT, false);
        Turn();
        EXPECT_EQ(win.m_Controls[0].m_nPressed, press % 2) << press; // the release rule skips toggles
    }
    MoveOver(22, 1);
    MouseButton(SDL_BUTTON_LEFT, true);
    Turn();
    EXPECT_EQ(win.m_Controls[1].m_nPressed, 1);
    MouseButton(SDL_BUTTON_LEFT, false);
    Turn();
    EXPECT_EQ(win.m_Controls[1].m_nPressed, 0);
}

TEST_F(MouseClickTest, ButtonsWriteTheInputLog) {
    g_Session.m_nInputLogPos = 0;
    std::memset(g_Session.m_InputLog, 0, sizeof(g_Session.m_InputLog));
    MoveTo(123, 45);
    MouseButton(SDL_BUTTON_MIDDLE, true);
    Turn();
    EXPECT_EQ(g_Session.m_nInputLogPos, 0); // the middle button is not logged
    MouseButton(SDL_BUTTON_LEFT, true);
    MouseButton(SDL_BUTTON_RIGHT, true);
    Turn();
    Turn(); // held: written again
    ASSERT_EQ(g_Session.m_nInputLogPos, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g_Session.m_InputLog[i].nCode, i % 2 == 0 ? 1001 : 1002) << i;
        EXPECT_EQ(g_Session.m_InputLog[i].nX, 123) << i;
        EXPECT_EQ(g_Session.m_InputLog[i].nY, 45) << i;
    }
    MouseButton(SDL_BUTTON_LEFT, false);
    MouseButton(SDL_BUTTON_RIGHT, false);
    MouseButton(SDL_BUTTON_MIDDLE, false);
    Turn();
    EXPECT_EQ(g_Session.m_nInputLogPos, 4);
    EXPECT_EQ(g_Input.m_pMouse->m_nPressX, CMouse::kNoPress);
}

TEST_F(MouseClickTest, CtrlRunsTheMouseFromTheKeyPassOnce) {
    g_Session.m_nInputLogPos = 0;
    MoveTo(10, 10);
    Key(SDLK_LCTRL, true);
    MouseButton(SDL_BUTTON_LEFT, true);
    Turn();
    // The key record, then one button record: the mouse ran once.
    ASSERT_EQ(g_Session.m_nInputLogPos, 2);
    EXPECT_EQ(g_Session.m_InputLog[0].nCode, 0x1D);
    EXPECT_EQ(g_Session.m_InputLog[1].nCode, 1001);
    EXPECT_EQ(g_Input.m_pKeyboard->m_bCtrl, 0); // cleared after the mouse saw it
    Key(SDLK_LCTRL, false);
    MouseButton(SDL_BUTTON_LEFT, false);
    Turn();
}

TEST_F(MouseClickTest, KeypadZeroAndInsertTakeOneScreenshotPerPress) {
    struct Case {
        SDL_Keycode key;
        int code;
    };
    for (const Case& k : {Case{SDLK_KP_0, 0x52}, Case{SDLK_INSERT, 0xD2}}) {
        SCOPED_TRACE(k.code);
        g_App.m_bScreenshotRequested = 0;
        g_Session.m_nInputLogPos = 0;
        Key(k.key, true);
        Turn();
        EXPECT_EQ(g_App.m_bScreenshotRequested, 1);
        EXPECT_EQ(g_Session.m_InputLog[0].nCode, k.code);
        g_App.m_bScreenshotRequested = 0;
        Turn(); // held: the latch
        Turn();
        EXPECT_EQ(g_App.m_bScreenshotRequested, 0);
        EXPECT_EQ(g_Session.m_nInputLogPos, 3); // a held key is logged on every pass
        Key(k.key, false);
        Turn();
        Key(k.key, true);
        Turn();
        EXPECT_EQ(g_App.m_bScreenshotRequested, 1); // a new press
        Key(k.key, false);
        Turn();

        // A focused text box takes the keys.
        g_App.m_bScreenshotRequested = 0;
        g_InterfaceManager.m_EditBox[0].m_bFocus = 1;
        Key(k.key, true);
        Turn();
        EXPECT_EQ(g_App.m_bScreenshotRequested, 0);
        Key(k.key, false);
        Turn();
        g_InterfaceManager.m_EditBox[0].m_bFocus = 0;
    }
}

TEST_F(MouseClickTest, PairsOutsideTheWindowsAreClicksOnNoWindow) {
    CInterfaceManager& ui = g_InterfaceManager;
    struct Case {
        int window, control;
    };
    for (const Case& c : {Case{91, 0}, Case{-5, 1}, Case{5, 256}, Case{5, -1}, Case{100000, 100000}}) {
        ui.PressControl(c.window, c.control);
        EXPECT_EQ(ui.m_nPressedWindow, -1) << c.window << "," << c.control;
        EXPECT_EQ(ui.m_nPressedControl, -1);
        ui.OnControlClick(c.window, c.control);
        ui.OnWindowScroll(c.window, c.control);
    }
    EXPECT_EQ(ui.m_nScreenMode, 0);
    EXPECT_EQ(g_dwQuitTime, 0u);
}

TEST_F(MouseClickTest, LockedTradeOfferKeepsItsButtons) {
    CInterfaceManager& ui = g_InterfaceManager;
    std::vector<MenuControl> controls(6, Button(10, 10, 0, 0));
    CInterfaceMenu& trade = Window(10, controls);
    trade.m_Controls[3].m_nPressed = 1; // the own offer is locked
    // Control 5 pressed, released elsewhere: kept while the offer is locked.
    ui.PressControl(10, 5);
    EXPECT_EQ(trade.m_Controls[5].m_nPressed, 1);
    ui.OnControlClick(10, 1);
    EXPECT_EQ(trade.m_Controls[5].m_nPressed, 1);
    // Released on itself: the release rule leaves it too.
    ui.OnControlClick(10, 5);
    EXPECT_EQ(trade.m_Controls[5].m_nPressed, 1);
    // Unlocked, another button's press is undone.
    ui.PressControl(10, 2);
    ui.OnControlClick(10, 1);
    EXPECT_EQ(trade.m_Controls[2].m_nPressed, 0);
}

// A list window's controls: a panel, hidden fillers, the arrows and the
// track (100 high) with its thumb (20 high) at y 40.
std::vector<MenuControl> ListWindowControls(int nCount, std::initializer_list<int> arrows, int nTrack) {
    std::vector<MenuControl> controls(static_cast<size_t>(nCount), Ctl(0, 0, 4, 4, 390, 390));
    for (MenuControl& c : controls)
        c.m_bHidden = 1;
    controls[0] = Ctl(0, 0, 400, 400, 0, 0);
    int y = 20;
    for (int a : arrows) {
        controls[static_cast<size_t>(a)] = Ctl(0, 0, 16, 16, 300, static_cast<float>(y));
        controls[static_cast<size_t>(a)].m_bButton = 1;
        y += 180;
    }
    controls[static_cast<size_t>(nTrack)] = Ctl(0, 0, 10, 100, 340, 40);
    controls[static_cast<size_t>(nTrack + 1)] = Ctl(0, 0, 10, 20, 340, 40);
    return controls;
}

TEST_F(MouseClickTest, HeldCommunityArrowsScrollOneRowPerPollAndPlaceTheThumb) {
    CInterfaceManager& ui = g_InterfaceManager;
    CInterfaceMenu& win = Window(14, ListWindowControls(113, {43, 44}, 111));
    win.m_Controls[45].m_bHidden = 0; // the friend tab
    win.CalcControlRect(111);
    win.CalcControlRect(112);
    ui.m_pScrollBars = std::make_unique<CListScrollBars>();
    ui.LayoutListScrollBars();
    const float top = win.m_Controls[111].m_fY;
    ui.m_nFriendCount = 15; // five rows more than shown: steps of 80 / 5 = 16
    ui.m_nFriendTop = 0;

    // Held on the down arrow: the press, then one row per poll up to the
    // last first row.
    MoveOver(14, 44);
    Turn();
    MouseButton(SDL_BUTTON_LEFT, true);
    Turn();
    EXPECT_EQ(ui.m_nFriendTop, 0) << "the press itself does not scroll";
    for (int poll = 1; poll <= 7; ++poll) {
        Turn();
        const int row = std::min(poll, 5);
        EXPECT_EQ(ui.m_nFriendTop, row) << poll;
        EXPECT_FLOAT_EQ(win.m_Controls[112].m_fY, top + 16.0f * static_cast<float>(row)) << poll;
    }
    MouseButton(SDL_BUTTON_LEFT, false);
    Turn();
    // The up arrow, two polls held.
    MoveOver(14, 43);
    Turn();
    MouseButton(SDL_BUTTON_LEFT, true);
    for (int n = 0; n < 3; ++n)
        Turn();
    MouseButton(SDL_BUTTON_LEFT, false);
    Turn();
    EXPECT_EQ(ui.m_nFriendTop, 3);
    EXPECT_FLOAT_EQ(win.m_Controls[112].m_fY, top + 48.0f);

    // The guild tab scrolls the guild list; ten rows or fewer do not move.
    win.m_Controls[45].m_bHidden = 1;
    win.m_Controls[39].m_bHidden = 0;
    ui.m_nGuildMemberCount = 10;
    ui.m_nGuildTop = 0;
    MoveOver(14, 44);
    Turn();
    MouseButton(SDL_BUTTON_LEFT, true);
    for (int n = 0; n < 3; ++n)
        Turn();
    MouseButton(SDL_BUTTON_LEFT, false);
    Turn();
    EXPECT_EQ(ui.m_nGuildTop, 0);
    EXPECT_EQ(ui.m_nFriendTop, 3);
    ui.m_nGuildMemberCount = 12;
    MouseButton(SDL_BUTTON_LEFT, true);
    for (int n = 0; n < 3; ++n)
        Turn();
    MouseButton(SDL_BUTTON_LEFT, false);
    Turn();
    EXPECT_EQ(ui.m_nGuildTop, 2);
    EXPECT_FLOAT_EQ(win.m_Controls[112].m_fY, top + 80.0f) << "steps of 80 / 2";
    ui.m_nFriendCount = 0;
    ui.m_nGuildMemberCount = 0;
    ui.m_pScrollBars.reset();
}

TEST_F(MouseClickTest, TheGuildMemberArrowsMoveTheThumbWithTheRow) {
    CInterfaceManager& ui = g_InterfaceManager;
    CInterfaceMenu& win = Window(71, ListWindowControls(31, {16, 17}, 29));
    win.CalcControlRect(29);
    win.CalcControlRect(30);
    ui.m_pScrollBars = std::make_unique<CListScrollBars>();
    ui.LayoutListScrollBars();
    if (!ui.m_pGuildUI)
        ui.m_pGuildUI = std::make_unique<CGuildUI>();
    ui.m_pGuildUI->m_byTopRow = 0;
    ui.m_nGuildMemberCount = 15;
    const float top = win.m_Controls[29].m_fY;
    const auto click = [](int nControl) {
        MoveOver(71, nControl);
        Turn();
        MouseButton(SDL_BUTTON_LEFT, true);
        Turn();
        MouseButton(SDL_BUTTON_LEFT, false);
        Turn();
    };
    // Two clicks down, one up: the thumb stands at row 1, not at the top.
    const struct { int control, row; } clicks[] = {{17, 1}, {17, 2}, {16, 1}};
    for (const auto& c : clicks) {
        click(c.control);
        EXPECT_EQ(ui.m_pGuildUI->m_byTopRow, c.row) << c.control;
        EXPECT_FLOAT_EQ(win.m_Controls[30].m_fY, top + 16.0f * static_cast<float>(c.row)) << c.control;
    }
    ui.m_nGuildMemberCount = 0;
    ui.m_pScrollBars.reset();
}

} // namespace
