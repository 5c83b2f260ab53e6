// A headless client (offscreen video driver, null device) takes an account
// id and a password typed as SDL keyboard, text and composition events into
// text boxes 0 and 1, while the keyboard snapshot sees the keys. The null
// device opens no window, so the test opens the offscreen one the events
// belong to.
#include "AppFixture.h"

#include "app/InputManager.h"
#include "app/Keyboard.h"
#include "platform/Ime.h"
#include "platform/Input.h"
#include "platform/TextEncoding.h"
#include "platform/Window.h"
#include "ui/InterfaceManager.h"

#include <SDL.h>
#include <cstring>

namespace {

class TypingTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        WriteFile("Verholt.ini", "[Ruvo]\r\nscreen=0\r\nwindowmode=1\r\n");
        app = std::make_unique<CClientApp>(dir.string());
        ASSERT_EQ(app->Create(), plat::kOk);
        WaitForStartupLoader();
        plat::WindowParams params;
        params.title = CClientApp::kWindowTitle;
        params.bOpenGl = false;
        ASSERT_TRUE(plat::CreateMainWindow(params));
        app->m_nGameMode = CClientApp::kModeLogin;
    }
    void TearDown() override {
        g_Input.SetFocusWindow(nullptr);
        app->Shutdown();
        app.reset();
        g_Input.Destroy();
        plat::QuitVideo();
        AppTest::TearDown();
    }

    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
    static void Window(uint8_t event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        e.window.windowID = SDL_GetWindowID(plat::NativeMainWindow());
        Push(e);
    }
    static void Key(SDL_Keycode sym, bool bDown) {
        SDL_Event e{};
        e.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        Push(e);
    }
    static void Text(Uint32 type, const char* utf8) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_TEXTINPUT)
            std::snprintf(e.text.text, sizeof(e.text.text), "%s", utf8);
        else
            std::snprintf(e.edit.text, sizeof(e.edit.text), "%s", utf8);
        Push(e);
    }
    // A key as a person types it: down, its text, up.
    static void Type(const char* ascii) {
        for (const char* p = ascii; *p != '\0'; ++p) {
            const char one[2] = {*p, '\0'};
            const SDL_Keycode sym = *p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p;
            Key(sym, true);
            Text(SDL_TEXTINPUT, one);
            Key(sym, false);
        }
    }
    // The main loop's turn: events, messages, one update.
    void Turn() {
        plat::PumpWindowEvents();
        plat::DispatchMessages();
        app->FrameUpdate();
    }

    std::unique_ptr<CClientApp> app;
};

TEST_F(TypingTest, AnIdAndAPasswordAreTypedAndReadBack) {
    CEditBox& id = g_InterfaceManager.m_EditBox[0];
    CEditBox& password = g_InterfaceManager.m_EditBox[1];
    // Typed before the window has the focus: lost, as on any desktop.
    id.SetFocus();
    Type("zz");
    Turn();
    EXPECT_STREQ(id.GetText(), "");

    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    Turn();
    EXPECT_TRUE(app->IsActive());

    Type("Player7");
    Key(SDLK_BACKSPACE, true);
    Key(SDLK_BACKSPACE, false);
    Type("8");
    // Korean through the input method: composed, then committed.
    Text(SDL_TEXTEDITING, "ㅎ");
    Text(SDL_TEXTEDITING, "하");
    Turn();
    EXPECT_EQ(id.m_hWnd->Composition(), plat::Cp949FromUtf8("하"));
    Text(SDL_TEXTEDITING, "한");
    Text(SDL_TEXTINPUT, "한");
    Text(SDL_TEXTEDITING, "");
    Key(SDLK_TAB, true); // Tab never enters a box
    Key(SDLK_TAB, false);
    Turn();
    EXPECT_EQ(std::string(id.GetText()), "Player8" + plat::Cp949FromUtf8("한"));

    password.SetFocus();
    Type("s3cr%et!");
    Key(SDLK_RETURN, true);
    Turn();
    // Enter stayed out of the box but reached the keyboard snapshot.
    EXPECT_TRUE(g_Input.m_pKeyboard->IsKeyDown(0x1C));
    Key(SDLK_RETURN, false);
    Turn();
    EXPECT_FALSE(g_Input.m_pKeyboard->IsKeyDown(0x1C));

    EXPECT_EQ(std::string(id.GetText()), "Player8" + plat::Cp949FromUtf8("한"));
    EXPECT_STREQ(password.GetText(), "s3cret!");

    // The keyboard back to the game: typing reaches no box.
    g_Input.SetFocusWindow(nullptr);
    Type("x");
    Turn();
    EXPECT_STREQ(password.GetText(), "s3cret!");
    EXPECT_TRUE(g_Input.m_pKeyboard->IsKeyDown(0x2D)); // but the key does count

    // Once the window loses the focus nothing is read.
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Turn();
    EXPECT_FALSE(app->IsActive());
    password.SetFocus();
    Type("y");
    Turn();
    EXPECT_STREQ(password.GetText(), "s3cret!");
}

// A fast typist's account, Tab and password reach the update in one batch
// of events: the Tab moves the focus before the text typed after it, and no
// Tab of the batch is lost, whatever the frame's key step does after.
TEST_F(TypingTest, TextAndTabsTypedWithinOneFrameKeepTheirOrder) {
    CInterfaceManager& ui = g_InterfaceManager;
    CEditBox& id = ui.m_EditBox[0];
    CEditBox& password = ui.m_EditBox[1];
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    Turn();
    ui.m_nScreenMode = 0;
    plat::TakeKeyPress(0x1C); // no Return or Tab of an earlier test is left
    plat::TakeKeyPress(0x0F);
    id.SetText(""); // the text and the buffer a Tab restores
    password.SetText("");
    id.SetFocus();

    Type("hero");
    Key(SDLK_TAB, true);
    Key(SDLK_TAB, false);
    Type("secret");
    Turn();
    ui.UpdateLoginScreens(); // the frame's key step
    EXPECT_STREQ(id.GetText(), "hero");
    EXPECT_STREQ(password.GetText(), "secret");
    EXPECT_EQ(password.m_bFocus, 1);
    EXPECT_EQ(id.m_bFocus, 0);

    // Two Tabs in one batch: back to the id and on to the password again.
    Key(SDLK_TAB, true);
    Key(SDLK_TAB, false);
    Type("7");
    Key(SDLK_TAB, true);
    Key(SDLK_TAB, false);
    Type("!");
    Turn();
    ui.UpdateLoginScreens();
    EXPECT_STREQ(id.GetText(), "hero7");
    EXPECT_STREQ(password.GetText(), "secret!");
    EXPECT_EQ(password.m_bFocus, 1);

    // A Tab while neither box has the keyboard gives it to the id box, in
    // the frame's key step.
    g_Input.SetFocusWindow(nullptr);
    ui.ClearEditBoxFocus();
    Key(SDLK_TAB, true);
    Key(SDLK_TAB, false);
    Turn();
    ui.UpdateLoginScreens();
    EXPECT_EQ(id.m_bFocus, 1);
    EXPECT_EQ(password.m_bFocus, 0);
    Type("x");
    Turn();
    EXPECT_STREQ(id.GetText(), "hero7x");
    EXPECT_STREQ(password.GetText(), "secret!");
}

} // namespace
