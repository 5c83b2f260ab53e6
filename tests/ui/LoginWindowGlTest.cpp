// The login window of the sample game folder drawn on the GL backend
// (headless): its panel, fields and buttons show where the layout puts them.
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/InputManager.h"
#include "fixtures/HeadlessWindow.h"
#include "fixtures/SampleFolder.h"
#include "fixtures/TempFolder.h"
#include "pack/FileManager.h"
#include "platform/GfxDevice.h"
#include "platform/Input.h"
#include "platform/Window.h"
#include "ui/InterfaceManager.h"

#include <SDL.h>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Draws only the login window, number 0, on an 800 x 600 GL back buffer and checks single pixels
// rather than a whole picture. The first test sets the hovered control by hand and samples one
// frame at several points. The second sends SDL events through the window pump and the input
// manager, then compares one point of the Login button as the mouse moves, presses and releases.
// The sprite and the window must exist before a draw, so each test creates them itself; TearDown
// frees them before the device and puts the resolution index back.
class LoginWindowGlTest : public ::testing::Test {
protected:
    static constexpr int kW = 800, kH = 600;

    void SetUp() override {
        if (!fixtures::OpenHeadlessWindow("login window test", kW, kH))
            GTEST_SKIP() << "no video driver";
        device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kW, kH});
        if (!device)
            GTEST_SKIP() << "no GL context";
        dir = fixtures::MakeTempFolder("verholt-login-gl");
        ASSERT_TRUE(fixtures::OpenSampleFolder(dir));
        g_pDevice = device.get();
        savedScreen = g_App.m_nResolutionIndex;
        g_App.m_nResolutionIndex = 0;
    }
    void TearDown() override {
        CInterfaceManager& ui = g_InterfaceManager;
        ui.m_pInterfaceMenu[0] = CInterfaceMenu();
        ui.m_pSprite.reset();
        g_FileManager.CloseAll();
        g_pDevice = nullptr;
        device.reset();
        plat::QuitVideo();
        g_App.m_nResolutionIndex = savedScreen;
        std::error_code ec;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }

    // The login window drawn alone; the colour at (x, y).
    uint32_t DrawnAt(int x, int y) {
        CInterfaceManager& ui = g_InterfaceManager;
        // Clearing first makes each sample depend on this draw alone, not on what an earlier call
        // left behind.
        device->Clear(plat::kClearTarget, 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(device->BeginScene(), plat::kOk);
        ui.m_pSprite->Begin();
        ui.m_pInterfaceMenu[0].DrawControls(0);
        ui.m_pSprite->End();
        EXPECT_EQ(device->EndScene(), plat::kOk);
        std::vector<uint32_t> px;
        EXPECT_EQ(device->ReadBackBuffer(px), plat::kOk);
        // Pixels lie row by row: (313, 355) is at 355 * 800 + 313 = 284313. The mask drops alpha
        // so that only colour is compared. A failed read-back has already been reported by the
        // EXPECT, and the empty check keeps it from being indexed.
        return px.empty() ? 0u : px[static_cast<size_t>(y * kW + x)] & 0x00FFFFFFu;
    }
    // SDL_PushEvent returns 1 only when the event was queued; 0 means it was filtered out and a
    // negative value is an error.
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }

    std::unique_ptr<plat::GfxDevice> device;
    std::filesystem::path dir;
    int savedScreen = 0;
};

TEST_F(LoginWindowGlTest, LoginWindowShowsItsTextures) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_pSprite = device->CreateSprite();
    CInterfaceMenu& login = ui.m_pInterfaceMenu[0];
    login.Create("", 0);
    ASSERT_EQ(login.m_nControlCount, 7u);
    ASSERT_TRUE(login.m_Textures[0].m_pTexture);
    ui.OpenWindow(0);
    login.m_nHotControl = 2; // the cancel button under the mouse

    const uint32_t background = 0xFF000000u;
    // Drawn here rather than through DrawnAt, because the checks below read many points of one and
    // the same frame.
    device->Clear(plat::kClearTarget, background, 1.0f, 0);
    ASSERT_EQ(device->BeginScene(), plat::kOk);
    ui.m_pSprite->Begin();
    login.DrawControls(0);
    ui.m_pSprite->End();
    ASSERT_EQ(device->EndScene(), plat::kOk);
    std::vector<uint32_t> px;
    ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    // Does no range check, so the points must lie within 800 x 600; the furthest used below are x
    // 521 and y 390.
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y * kW + x)] & 0x00FFFFFFu; };

    // The window stands at (291, 191): its panel's outline, its gradient
    // inside, the id field and the two buttons (normal and hover rows).
    const int x0 = 291, y0 = 191;
    EXPECT_EQ(at(x0, y0), 0xC8B070u);
    // The opposite corner of the outline, at (508, 390): the panel is 218 pixels wide and 200
    // high.
    EXPECT_EQ(at(x0 + 217, y0 + 199), 0xC8B070u);
    const uint32_t inside = at(x0 + 6, y0 + 30);
    EXPECT_NE(inside, 0u);
    EXPECT_NE(inside, at(x0 + 6, y0 + 190)); // a gradient
    EXPECT_EQ(at(x0 + 76 + 40, y0 + 46 + 8), 0x06080Cu);
    // Both buttons are sampled 4 pixels in from their own corner, so the two colours come from the
    // same spot of each and differ by the row drawn.
    const uint32_t loginButton = at(x0 + 18 + 4, y0 + 160 + 4);
    const uint32_t cancelButton = at(x0 + 116 + 4, y0 + 160 + 4);
    EXPECT_NE(loginButton, inside);
    EXPECT_NE(cancelButton, loginButton); // the hover row is lighter
    // Outside the window the background stays.
    EXPECT_EQ(at(x0 - 5, y0 - 5), 0u);
    // The panel's last column is x0 + 217, so this point lies 13 pixels to the right of it.
    EXPECT_EQ(at(x0 + 230, y0 + 100), 0u);
}

TEST_F(LoginWindowGlTest, MouseOverAndOnTheLoginButtonShowsItsRows) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_pSprite = device->CreateSprite();
    CInterfaceMenu& login = ui.m_pInterfaceMenu[0];
    login.Create("", 0);
    ASSERT_EQ(login.m_nControlCount, 7u);
    ui.OpenWindow(0);
    ui.m_nScreenMode = 0;
    const int savedMode = g_App.m_nGameMode;
    g_App.m_nGameMode = CClientApp::kModeLogin;
    g_Input.Create();
    plat::SetCursorSpace(0, 0);
    const Uint32 id = SDL_GetWindowID(plat::NativeMainWindow());
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    e.window.windowID = id;
    Push(e);
    plat::PumpWindowEvents();
    g_Input.Update(); // the devices are taken again with the focus

    // The Login button (control 1) at (291 + 18, 191 + 160).
    const int x = 291 + 18 + 4, y = 191 + 160 + 4;
    // Taken before any mouse event is sent, as the colour the later states are compared with.
    const uint32_t normal = DrawnAt(x, y);
    // SDL_Event is a union, so it is cleared before it takes another type; otherwise bytes of the
    // focus event would be read as motion fields.
    e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = id;
    e.motion.x = x;
    e.motion.y = y;
    Push(e);
    // The pump has to run before Update: it takes the queued event from SDL, and Update then acts
    // on the new state.
    plat::PumpWindowEvents();
    g_Input.Update();
    EXPECT_EQ(ui.m_nHoverWindow, 0);
    EXPECT_EQ(ui.m_nHoverControl, 1);
    const uint32_t hover = DrawnAt(x, y);

    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = id;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.x = x;
    e.button.y = y;
    Push(e);
    plat::PumpWindowEvents();
    g_Input.Update();
    const uint32_t pressed = DrawnAt(x, y);
    // All three pairs are compared, since two differences would still let the pressed and normal
    // rows look alike.
    EXPECT_NE(hover, normal);
    EXPECT_NE(pressed, hover);
    EXPECT_NE(pressed, normal);

    // Released there while a request waits (no login starts): the button
    // comes up again, showing its hover row.
    ui.m_bWaitingReply = 1;
    // The press event is used again: window, button and position stay, and only the type and state
    // change, so the release falls on the same point.
    e.type = SDL_MOUSEBUTTONUP;
    e.button.state = SDL_RELEASED;
    Push(e);
    plat::PumpWindowEvents();
    g_Input.Update();
    EXPECT_EQ(DrawnAt(x, y), hover);
    ui.m_bWaitingReply = 0;

    // Input manager, game mode and interface are globals that TearDown does not restore, so the
    // test does it here.
    g_Input.Destroy();
    g_App.m_nGameMode = savedMode;
    ui.CloseWindow(0);
    ui.Reset();
}

} // namespace
