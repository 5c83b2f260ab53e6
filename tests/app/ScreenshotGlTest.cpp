// A headless client on the OpenGL device (Mesa, offscreen video driver)
// draws its loading screen and login-screen version line and saves
// screenshots of them.
#include "AppFixture.h"
#include "fixtures/ChatLines.h"

#include "platform/Window.h"

#include <cstring>

namespace {

class ScreenshotGlTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ::setenv("VERHOLT_GFX", "gl", 1);
        WriteFile("Verholt.ini", "[Ruvo]\r\nscreen=0\r\nwindowmode=1\r\n");
        app = std::make_unique<CClientApp>(dir.string());
        ASSERT_EQ(app->Create(), plat::kOk);
        WaitForStartupLoader();
        ASSERT_EQ(app->Device()->Backend(), plat::GfxBackend::Gl);
    }
    void TearDown() override {
        app->Shutdown();
        app.reset();
        plat::QuitVideo();
        AppTest::TearDown();
    }

    // Renders one frame with a screenshot and reads the file back.
    std::string Shoot() {
        app->m_bScreenshotRequested = 1;
        const int before = app->m_nScreenshotCount;
        app->RenderScene();
        EXPECT_EQ(app->m_nScreenshotCount, before + 1);
        std::string newest;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "Capture"))
            if (entry.path().filename().string() > newest)
                newest = entry.path().filename().string();
        return ReadFile("Capture/" + newest);
    }
    // The pixel (x, y) of a 24-bit bottom-up BMP as 0xRRGGBB.
    static uint32_t Pixel(const std::string& bmp, int x, int y) {
        int32_t w = 0, h = 0;
        std::memcpy(&w, bmp.data() + 18, 4);
        std::memcpy(&h, bmp.data() + 22, 4);
        const size_t row = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
        const size_t at = 54 + static_cast<size_t>(h - 1 - y) * row + static_cast<size_t>(x) * 3;
        const auto* p = reinterpret_cast<const unsigned char*>(bmp.data() + at);
        return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }

    std::unique_ptr<CClientApp> app;
};

TEST_F(ScreenshotGlTest, TheLoadingScreenIsSavedAsA24BitBmp) {
    auto background = app->Device()->CreateTexture(64, 36, plat::GfxFormat::A8R8G8B8);
    background->Fill(0xFF3060C0u);
    auto bar = app->Device()->CreateTexture(4, 4, plat::GfxFormat::A8R8G8B8);
    bar->Fill(0xFFFFFFFFu);
    app->m_pLogoTextures[0] = background.get();
    app->m_pLogoTextures[1] = bar.get();
    app->m_nGameMode = CClientApp::kModeStartup;
    {
        std::lock_guard<plat::CriticalSection> lock(app->m_csLoading);
        app->m_nLoadingStep = 20;
    }
    chattest::TakeChatLines();
    const std::string bmp = Shoot();

    // The chat names the file inside the game folder, as this system writes
    // paths: "Capture/", never the machine's whole path.
    const std::vector<std::string> lines = chattest::TakeChatLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("(Capture/,"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find(dir.string()), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find('\\'), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(".bmp),"), std::string::npos) << lines[1];

    ASSERT_EQ(bmp.size(), 54u + 800u * 3u * 600u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    uint32_t fileSize = 0, offset = 0, infoSize = 0;
    int32_t w = 0, h = 0;
    uint16_t planes = 0, bits = 0;
    std::memcpy(&fileSize, bmp.data() + 2, 4);
    std::memcpy(&offset, bmp.data() + 10, 4);
    std::memcpy(&infoSize, bmp.data() + 14, 4);
    std::memcpy(&w, bmp.data() + 18, 4);
    std::memcpy(&h, bmp.data() + 22, 4);
    std::memcpy(&planes, bmp.data() + 26, 2);
    std::memcpy(&bits, bmp.data() + 28, 2);
    EXPECT_EQ(fileSize, bmp.size());
    EXPECT_EQ(offset, 54u);
    EXPECT_EQ(infoSize, 40u);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(planes, 1);
    EXPECT_EQ(bits, 24);

    // The background covers the screen; the full bar (the picture scaled by
    // 800 / 1920 and 600 / 1080) runs from x 300 to 500 at y 479 to 484.
    EXPECT_EQ(Pixel(bmp, 100, 100), 0x3060C0u);
    EXPECT_EQ(Pixel(bmp, 0, 599), 0x3060C0u);
    EXPECT_EQ(Pixel(bmp, 400, 481), 0xFFFFFFu);
    EXPECT_EQ(Pixel(bmp, 295, 481), 0x3060C0u);
    EXPECT_EQ(Pixel(bmp, 400, 490), 0x3060C0u);
}

TEST_F(ScreenshotGlTest, TheVersionLineIsDrawnInItsRectangle) {
    app->m_nGameMode = CClientApp::kModeLogin;
    const std::string bmp = Shoot();
    ASSERT_EQ(bmp.size(), 54u + 800u * 3u * 600u);
    int bright = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const uint32_t p = Pixel(bmp, x, y);
            if (p == 0)
                continue;
            // Text and shadow lie in (10, 580) - (401, 596).
            ASSERT_TRUE(x >= 10 && x < 401 && y >= 580 && y < 596) << x << "," << y;
            bright += (p & 0xFF) > 0x80; // white text, smoothed at its edges
        }
    EXPECT_GT(bright, 80);
}

} // namespace
