// The input manager on a headless window: the camera's input step, reading
// only with the focus, and acquiring again after a lost read.
#include "RecordingCursor.h"

#include "app/ClientApp.h"
#include "app/InputManager.h"
#include "app/Keyboard.h"
#include "app/Mouse.h"
#include "platform/GfxDevice.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "world/Camera.h"

#include <SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Feeds synthetic SDL events to the global input manager on an offscreen window and checks what
// reaches the camera, the keyboard and the mouse. An event goes from the SDL queue through the
// pump into the platform layer, and Update reads it if the device is acquired and the window has
// the focus. The fixture's message handler ignores what it gets, so a test that wants the devices
// acquired after a focus change calls Acquire itself. The manager, the camera and the frame clock
// are globals, which is why the fixture sets them up and resets them around each test.
class InputManagerTest : public ::testing::Test {
protected:
    // The handler is in place before Focus dispatches messages, and the clock is set before Create
    // so that a first Update sees no time elapsed.
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        plat::ResetMessageQueue();
        plat::SetMessageHandler([](const plat::Message&) -> intptr_t { return 0; });
        plat::WindowParams params;
        params.width = 320;
        params.height = 200;
        params.bOpenGl = false;
        ASSERT_TRUE(plat::CreateMainWindow(params));
        plat::SetCursorSpace(0, 0); // the window's own coordinates, whatever ran before
        Focus(false);
        g_dwFrameTime = 1000;
        g_App.m_nGameMode = CClientApp::kModeLogin;
        g_Input.Create();
    }
    void TearDown() override {
        g_Input.Destroy();
        plat::QuitVideo();
        plat::SetMessageHandler(nullptr);
        plat::ResetMessageQueue();
        g_Camera = CCamera{};
        g_App.m_nGameMode = 0;
        g_dwFrameTime = 0;
    }
    // The assertion ends this helper only, not the test that called it.
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
    static void Focus(bool bGained) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = bGained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        Push(e);
        plat::PumpWindowEvents();
        plat::DispatchMessages();
    }
    static void Key(SDL_Scancode code, bool bDown) {
        SDL_Event e{};
        e.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        Push(e);
        plat::PumpWindowEvents();
    }
    // Position and relative motion are set separately: GetCursorPos is checked against the first,
    // lX and lY against the second.
    static void Move(int x, int y, int dx, int dy) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        Push(e);
        plat::PumpWindowEvents();
    }
    static CKeyboard& Keyboard() { return *g_Input.m_pKeyboard; }
    static CMouse& Mouse() { return *g_Input.m_pMouse; }
};

// The steps are the elapsed seconds times 4 for zoom and 0.5 for rotation, so 20 ms give a zoom
// step of 0.02 * 4 = 0.08. With no time elapsed 0.05 s is used instead, which gives 0.2 and 0.025.
TEST_F(InputManagerTest, TheCameraNeverGetsAZeroStep) {
    g_Camera.m_fYawVelocity = 1.0f;
    EXPECT_TRUE(g_Input.Update()); // no time since Create
    EXPECT_FLOAT_EQ(g_Camera.m_fZoomStep, 0.05f * 4.0f);
    EXPECT_FLOAT_EQ(g_Camera.m_fRotateStep, 0.05f * 0.5f);
    EXPECT_FLOAT_EQ(g_Camera.m_fYawVelocity, 0.3f);
    g_dwFrameTime += 20;
    g_Input.Update();
    EXPECT_FLOAT_EQ(g_Camera.m_fZoomStep, 0.02f * 4.0f);
    g_Input.Update(); // two updates in one clock tick
    EXPECT_FLOAT_EQ(g_Camera.m_fZoomStep, 0.05f * 4.0f);
}

TEST_F(InputManagerTest, KeysAndTheMouseCountOnlyWithTheFocus) {
    Key(SDL_SCANCODE_D, true);
    Move(40, 30, 5, 5);
    g_Input.Update();
    EXPECT_FALSE(Keyboard().IsKeyDown(0x20));
    int x = -1, y = -1;
    g_Input.GetCursorPos(x, y);
    EXPECT_EQ(x, 0); // not read: the device did not deliver
    // Released here so that the key found down later comes from the press made with the focus.
    Key(SDL_SCANCODE_D, false);

    // The message procedure acquires again on activation.
    Focus(true);
    g_Input.Acquire();
    Key(SDL_SCANCODE_D, true);
    // Motion adds up between two reads, 1 + 3 = 4 and 3 + 2 = 5, while the position is that of the
    // last event.
    Move(41, 33, 1, 3);
    Move(44, 35, 3, 2);
    g_Input.Update();
    EXPECT_TRUE(Keyboard().IsKeyDown(0x20));
    EXPECT_EQ(Mouse().m_State.lX, 4);
    EXPECT_EQ(Mouse().m_State.lY, 5);
    g_Input.GetCursorPos(x, y);
    EXPECT_EQ(x, 44);
    EXPECT_EQ(y, 35);
    // A read uses up the motion but not the key state.
    g_Input.Update();
    EXPECT_TRUE(Keyboard().IsKeyDown(0x20)); // still held
    EXPECT_EQ(Mouse().m_State.lX, 0);
}

TEST_F(InputManagerTest, AReadThatFailsAcquiresAgainAndSkipsOneUpdate) {
    Focus(true);
    g_Input.Acquire();
    // The focus goes and comes back without an activation reaching the
    // input manager.
    Focus(false);
    Focus(true);
    Key(SDL_SCANCODE_LCTRL, true);
    // The failed read only gets the devices back; the key, already down, shows in the next update
    // without a new event.
    g_Input.Update();
    EXPECT_FALSE(Keyboard().IsKeyDown(CKeyboard::kLeftCtrl));
    EXPECT_TRUE(Keyboard().m_pDevice->IsAcquired());
    EXPECT_TRUE(Mouse().m_pDevice->IsAcquired());
    g_Input.Update();
    EXPECT_TRUE(Keyboard().IsKeyDown(CKeyboard::kLeftCtrl));
}

TEST_F(InputManagerTest, WithoutDevicesNothingIsRead) {
    // TearDown calls Destroy again, so it must stand a second call.
    g_Input.Destroy();
    EXPECT_TRUE(g_Input.Update());
    int x = -1, y = -1;
    g_Input.GetCursorPos(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    g_Input.Acquire();
    CKeyboard keyboard;
    CMouse mouse;
    EXPECT_EQ(keyboard.ProcessKeys(), 0);
    EXPECT_EQ(mouse.ProcessButtons(), 0);
    EXPECT_EQ(mouse.m_nPressX, CMouse::kNoPress);
}

TEST_F(InputManagerTest, CreateMovesTheDeviceCursorToTheSystemCursor) {
    RecordingCursor cursor;
    plat::SetCursorDevice(&cursor);
    const auto device = plat::CreateGfxDevice(plat::GfxBackend::Null, {320, 200});
    plat::GfxDevice* const saved = g_pDevice;
    Move(70, 45, 0, 0);
    g_pDevice = nullptr;
    g_Input.Create(); // no device, no device cursor
    EXPECT_TRUE(cursor.positions.empty());
    g_pDevice = device.get();
    g_Input.Create();
    // Both globals point at locals of this test and are put back before those go out of scope.
    g_pDevice = saved;
    plat::SetCursorDevice(nullptr);
    EXPECT_EQ(cursor.positions, (std::vector<std::pair<int, int>>{{70, 45}}));
}

} // namespace
