// The loading screen on the OpenGL device (Mesa, offscreen video driver): the
// picture fills the whole client area at every screen size, the bar sits on
// its place in the picture.
#include "AppFixture.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t kTopLeft = 0xFFC03030u, kTopRight = 0xFF30C030u, kBottomLeft = 0xFF3030C0u,
                   kBottomRight = 0xFFC0C030u, kFrame = 0xFF101010u, kBar = 0xFFFFFFFFu;
constexpr int kFrameWidth = 24; // texels of the picture's frame

class LoadingScreenGlTest : public AppTest {
protected:
    void TearDown() override {
        Close();
        AppTest::TearDown();
    }
    void Close() {
        picture.reset();
        bar.reset();
        if (app)
            app->Shutdown();
        app.reset();
        plat::QuitVideo();
    }

    // Draws the loading screen at full progress on a window of the screen
    // index and returns the back buffer (rows top-down, 0xAARRGGBB).
    std::vector<uint32_t> Draw(int nScreen, int& w, int& h) {
        ::setenv("VERHOLT_GFX", "gl", 1);
        WriteFile("Verholt.ini", "[Ruvo]\r\nscreen=" + std::to_string(nScreen) + "\r\nwindowmode=1\r\n");
        app = std::make_unique<CClientApp>(dir.string());
        EXPECT_EQ(app->Create(), plat::kOk);
        WaitForStartupLoader();
        if (app->Device() == nullptr || app->Device()->Backend() != plat::GfxBackend::Gl)
            return {};
        // A 1920 x 1080 picture in four quarters of their own colour inside a frame.
        picture = app->Device()->CreateTexture(1920, 1080, plat::GfxFormat::A8R8G8B8, 1);
        std::vector<uint32_t> texels(1920 * 1080);
        for (int y = 0; y < 1080; ++y)
            for (int x = 0; x < 1920; ++x)
                texels[static_cast<size_t>(y) * 1920 + static_cast<size_t>(x)] =
                    std::min({x, y, 1919 - x, 1079 - y}) < kFrameWidth ? kFrame
                    : y < 540                                          ? (x < 960 ? kTopLeft : kTopRight)
                              : (x < 960 ? kBottomLeft : kBottomRight);
        picture->UpdateLevel(0, texels.data(), 1920);
        bar = app->Device()->CreateTexture(4, 4, plat::GfxFormat::A8R8G8B8, 1);
        bar->Fill(kBar);
        app->m_pLogoTextures[0] = picture.get();
        app->m_pLogoTextures[1] = bar.get();
        app->m_nGameMode = CClientApp::kModeStartup;
        {
            std::lock_guard<plat::CriticalSection> lock(app->m_csLoading);
            app->m_nLoadingStep = 20;
        }
        app->RenderScene();
        std::vector<uint32_t> pixels;
        EXPECT_EQ(app->Device()->ReadBackBuffer(pixels), plat::kOk);
        w = app->Device()->BackBufferWidth();
        h = app->Device()->BackBufferHeight();
        app->m_pLogoTextures[0] = app->m_pLogoTextures[1] = nullptr;
        return pixels;
    }

    // Draws the loading screen on a window of the screen index and checks
    // where the picture and the bar are.
    void Check(int screen, int width, int height) {
        int w = 0, h = 0;
        const std::vector<uint32_t> pixels = Draw(screen, w, h);
        ASSERT_EQ(w, width);
        ASSERT_EQ(h, height);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(w) * static_cast<size_t>(h));
        const auto at = [&](int x, int y) {
            return pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] |
                   0xFF000000u;
        };
        // The picture's frame runs along every edge of the client area; each
        // quarter of the picture covers that quarter inside it.
        const int cx = w / 2, cy = h / 2, m = 4, in = 20;
        for (int x : {1, cx / 2, cx, cx + cx / 2, w - 2}) {
            EXPECT_EQ(at(x, 1), kFrame) << width << " top at " << x;
            EXPECT_EQ(at(x, h - 2), kFrame) << width << " bottom at " << x;
        }
        for (int y : {1, cy / 2, cy, cy + cy / 2, h - 2}) {
            EXPECT_EQ(at(1, y), kFrame) << width << " left at " << y;
            EXPECT_EQ(at(w - 2, y), kFrame) << width << " right at " << y;
        }
        const struct {
            int x0, y0, x1, y1;
            uint32_t colour;
        } quarters[] = {{in, in, cx - m, cy - m, kTopLeft},
                        {cx + m, in, w - 1 - in, cy - m, kTopRight},
                        {in, cy + m, cx - m, h - 1 - in, kBottomLeft},
                        {cx + m, cy + m, w - 1 - in, h - 1 - in, kBottomRight}};
        for (const auto& q : quarters) {
            for (int x : {q.x0, (q.x0 + q.x1) / 2, q.x1})
                for (int y : {q.y0, q.y1}) {
                    EXPECT_EQ(at(x, y), q.colour) << width << "x" << height << " at " << x << "," << y;
                }
        }
        // The full bar: the picture's place (719, 862) to (1201, 871.6) scaled
        // to the client area.
        const float sx = w / 1920.0f, sy = h / 1080.0f;
        const int barTop = static_cast<int>(862 * sy) + 1, barBottom = static_cast<int>(871.6f * sy) - 1;
        const int barLeft = static_cast<int>(719 * sx) + 1, barRight = static_cast<int>(1201 * sx) - 1;
        for (int x : {barLeft, cx - m, cx + m, barRight})
            EXPECT_EQ(at(x, (barTop + barBottom) / 2), kBar) << width << " at " << x;
        EXPECT_EQ(at(barLeft - 3, (barTop + barBottom) / 2), kBottomLeft) << width;
        EXPECT_EQ(at(barRight + 3, (barTop + barBottom) / 2), kBottomRight) << width;
        EXPECT_EQ(at(cx - 20, barTop - 3), kBottomLeft) << width;
        EXPECT_EQ(at(cx + 20, barBottom + 3), kBottomRight) << width;
    }

    std::unique_ptr<CClientApp> app;
    std::unique_ptr<plat::GfxTexture> picture, bar;
};

// One window size a test: each test runs in a process of its own (ctest),
// with one drawing device in it.
TEST_F(LoadingScreenGlTest, ThePictureFillsTheClientAreaAt800x600) {
    Check(0, 800, 600);
}

TEST_F(LoadingScreenGlTest, ThePictureFillsTheClientAreaAt1024x768) {
    Check(2, 1024, 768);
}

} // namespace
