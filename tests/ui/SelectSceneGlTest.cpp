// The login scene of the sample game folder on the GL backend (headless):
// the background with the login window, and the start fade half-way with
// its grey overlay, the logo and an animation frame.
#include "EngineLibs/OBJ/ObjManager.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "fixtures/HeadlessWindow.h"
#include "fixtures/SampleFolder.h"
#include "fixtures/TempFolder.h"
#include "net/ClientSession.h"
#include "pack/FileManager.h"
#include "platform/Clock.h"
#include "platform/GfxDevice.h"
#include "platform/Window.h"
#include "ui/InterfaceManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>
#include <utility>

namespace {

// Draws the login scene on a real GL device and checks single pixels of the picture it reads back.
// SetUp builds the device, the sample folder and a manual clock, then puts the global app, map,
// camera and interface objects into login mode. DrawFrame renders one frame into px, and At,
// BackgroundPixel and Near turn that picture into answers for the two tests. TearDown runs after a
// skipped SetUp too, and it lets go of what was made from the device before the device itself
// goes.
class SelectSceneGlTest : public ::testing::Test {
protected:
    static constexpr int kW = 800, kH = 600;

    void SetUp() override {
        if (!fixtures::OpenHeadlessWindow("select scene test", kW, kH))
            GTEST_SKIP() << "no video driver";
        device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kW, kH});
        if (!device)
            GTEST_SKIP() << "no GL context";
        dir = fixtures::MakeTempFolder("verholt-select-gl");
        ASSERT_TRUE(fixtures::OpenSampleFolder(dir));
        // g_pDevice is a plain pointer to the device the fixture owns, so it has to be set before
        // the scene code draws and cleared before the device is reset.
        g_pDevice = device.get();
        g_App.m_pSprite = device->CreateSprite();
        g_InterfaceManager.m_pSprite = device->CreateSprite();
        savedScreen = g_App.m_nResolutionIndex;
        savedMode = g_App.m_nGameMode;
        g_App.m_nResolutionIndex = 0;
        g_App.m_nGameMode = CClientApp::kModeLogin;
        g_Session.m_nConnectState = 0;
        g_Map.ClearSelectSceneFlags();
        g_Camera = CCamera();
        plat::SetClock(&clock);
        // The frame time is stored again once the manual clock is in place, so the scene measures
        // from the clock's 5,000,000 microseconds and not from the time of an earlier test.
        StoreFrameTime(plat::TickCount());
        g_ObjManager.LoadTitleTextures();
        g_InterfaceManager.m_pInterfaceMenu[0].Create("", 0);
    }
    void TearDown() override {
        CInterfaceManager& ui = g_InterfaceManager;
        ui.CloseWindow(0);
        ui.m_pInterfaceMenu[0] = CInterfaceMenu();
        ui.m_pSprite.reset();
        g_ObjManager.ReleaseTitleTextures();
        g_App.m_pSprite.reset();
        g_App.m_nResolutionIndex = savedScreen;
        g_App.m_nGameMode = savedMode;
        g_Map.ClearSelectSceneFlags();
        g_Camera = CCamera();
        // The clock is a member of this fixture. The platform must drop its pointer to it before
        // the fixture is destroyed.
        plat::SetClock(nullptr);
        g_FileManager.CloseAll();
        g_pDevice = nullptr;
        device.reset();
        plat::QuitVideo();
        std::error_code ec;
        // dir stays empty when SetUp skips before making the folder. The error_code form keeps a
        // failed removal from throwing out of TearDown.
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }
    // One frame of the scene and the login window; the picture read back.
    void DrawFrame() {
        device->Clear(plat::kClearTarget | plat::kClearZBuffer, 0xFF000000u, 1.0f, 0);
        ASSERT_EQ(device->BeginScene(), plat::kOk);
        g_Map.RenderSelectScene();
        // Asked after RenderSelectScene, so the answer already reflects what that pass did to the
        // window in this same frame.
        if (g_InterfaceManager.IsWindowShown(0)) {
            g_InterfaceManager.m_pSprite->Begin();
            g_InterfaceManager.m_pInterfaceMenu[0].DrawControls(0);
            g_InterfaceManager.m_pSprite->End();
        }
        ASSERT_EQ(device->EndScene(), plat::kOk);
        ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    }
    // Rows lie one after another, kW pixels each: (291, 191) is entry 191 * 800 + 291 = 153091.
    // The mask drops alpha, so colours compare as 0xRRGGBB.
    uint32_t At(int x, int y) const { return px[static_cast<size_t>(y * kW + x)] & 0x00FFFFFFu; }
    // The screen pixel of a background texel.
    void BackgroundPixel(int tx, int ty, int& x, int& y) const {
        // Layout metrics 2 and 3 shift the picture and 0 and 1 scale it. The cast cuts the
        // fraction off, so callers check the result against the screen before they use it.
        x = static_cast<int>(g_App.GetLayoutMetric(2) + g_App.GetLayoutMetric(0) * static_cast<float>(tx));
        y = static_cast<int>(g_App.GetLayoutMetric(3) + g_App.GetLayoutMetric(1) * static_cast<float>(ty));
    }
    static bool Near(uint32_t a, uint32_t b, int tolerance) {
        // Each colour channel is compared by itself, and a difference equal to the tolerance still
        // passes. Both bytes become int before the subtraction, since unsigned values would wrap
        // when b is the larger.
        for (int shift : {0, 8, 16}) {
            const int d = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
            if (d > tolerance || d < -tolerance)
                return false;
        }
        return true;
    }

    plat::ManualClock clock{5000000};
    std::unique_ptr<plat::GfxDevice> device;
    std::filesystem::path dir;
    std::vector<uint32_t> px;
    int savedScreen = 0;
    int savedMode = 0;
};

constexpr uint32_t kSceneBackground = 0x2E5E3Eu;

TEST_F(SelectSceneGlTest, LoginScreenShowsTheBackgroundAndTheLoginWindow) {
    DrawFrame();
    EXPECT_TRUE(g_InterfaceManager.IsWindowShown(0));
    int x = 0, y = 0;
    for (const auto& [tx, ty] : {std::pair{300, 300}, std::pair{200, 600}}) {
        BackgroundPixel(tx, ty, x, y);
        ASSERT_TRUE(x >= 0 && x < kW && y >= 0 && y < kH) << x << "," << y;
        EXPECT_TRUE(Near(At(x, y), kSceneBackground, 2)) << std::hex << At(x, y);
    }
    // The login window's panel outline over it.
    EXPECT_EQ(At(291, 191), 0xC8B070u);
}

TEST_F(SelectSceneGlTest, FadeHalfWayShowsGreyOverlayAndLogo) {
    g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
    // The fade must start before the clock moves on: the 500000 microseconds then count as 500 ms
    // of fade. The new time only reaches the scene through StoreFrameTime.
    g_Camera.StartAutoCamera(1);
    clock.Advance(500000);
    StoreFrameTime(plat::TickCount());
    DrawFrame();
    // Half grey at half alpha over the background.
    int x = 0, y = 0;
    BackgroundPixel(200, 600, x, y);
    ASSERT_TRUE(x >= 0 && x < kW && y >= 0 && y < kH) << x << "," << y;
    // Blends a grey of 127 at alpha 127 / 255 over one channel and rounds. Red 0x2E (46) gives
    // 63.25 + 23.09, so 86; green 94 gives 110 and blue 62 gives 94, which makes the wanted colour
    // 0x566E5E.
    const auto mix = [](uint32_t c, int shift) {
        const float grey = 127.0f / 255.0f;
        return static_cast<uint32_t>(grey * 127.0f + (1.0f - grey) * static_cast<float>(c >> shift & 0xFF) +
                                     0.5f)
               << shift;
    };
    const uint32_t faded = mix(kSceneBackground, 16) | mix(kSceneBackground, 8) | mix(kSceneBackground, 0);
    EXPECT_TRUE(Near(At(x, y), faded, 4)) << std::hex << At(x, y) << " want " << faded;
    // The logo, opaque, and frame 1 (500 ms is frame 5) over its corner.
    const int lx = g_App.CreationWidth() / 2 - 186, ly = g_App.CreationHeight() / 2 - 128;
    ASSERT_TRUE(lx + 300 < kW && ly + 60 < kH);
    EXPECT_TRUE(Near(At(lx + 300, ly + 60), 0xC03030u, 2)) << std::hex << At(lx + 300, ly + 60);
    // This point lies under the animation frame and the one before it on the bare logo. The two
    // colours differ, so drawing the logo after the frame would fail here.
    EXPECT_TRUE(Near(At(lx + 100, ly + 5), 0x4040C0u, 2)) << std::hex << At(lx + 100, ly + 5);
}

} // namespace
