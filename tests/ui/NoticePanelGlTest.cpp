// A system message in Korean on the notice panel, drawn headless on the
// OpenGL device: the bubble frame is drawn and its text area holds glyph
// pixels. Skipped when no GL context can be made.
#include "TextTablesFixture.h"
#include "fixtures/HeadlessWindow.h"

#include "platform/GfxDevice.h"
#include "platform/Window.h"
#include "ui/InterfaceManager.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using texttest::Cp;

// Renders one notice on a real OpenGL device and judges it by the pixels read back. The fixture
// supplies window, device, sprite and font; the text goes from the system message table through
// ShowSystemMessage into channel 0 of the panel in g_InterfaceManager. Sample positions come from
// the channel's own left and right x, so they follow the width of the text. That panel is global
// and outlives the test, so it must let go of the device before TearDown destroys it.
constexpr int kW = 800, kH = 600;
constexpr uint32_t kBackground = 0xFF206040u;
constexpr uint32_t kFrame = 0xFF402010u;

class NoticePanelGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("VERHOLT_GFX", "gl", 1);
        // GTEST_SKIP leaves SetUp at once, yet TearDown still runs, so font, sprite and device may
        // be null there.
        if (!fixtures::OpenHeadlessWindow("notice panel test", kW, kH))
            GTEST_SKIP() << "no window for an OpenGL context";
        device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kW, kH});
        if (device == nullptr)
            GTEST_SKIP() << "no OpenGL context";
        texttest::ResetInterfaceTexts();
    }
    void TearDown() override {
        texttest::ResetInterfaceTexts();
        // The global panel lets go first, then font and sprite, then the device that made them;
        // video ends last, once nothing on the device remains.
        g_InterfaceManager.m_NoticePanel.Release();
        font.reset();
        sprite.reset();
        device.reset();
        plat::QuitVideo();
    }

    std::unique_ptr<plat::GfxDevice> device;
    std::unique_ptr<plat::GfxSprite> sprite;
    std::unique_ptr<plat::GfxFont> font;
};

// Channel values of an 0xAARRGGBB pixel.
int Red(uint32_t p) {
    return static_cast<int>(p >> 16 & 0xFF);
}
int Green(uint32_t p) {
    return static_cast<int>(p >> 8 & 0xFF);
}
int Blue(uint32_t p) {
    return static_cast<int>(p & 0xFF);
}

TEST_F(NoticePanelGlTest, AKoreanSystemMessageShowsOnTheBubble) {
    texttest::TempArchive pack({{"interface\\Tex\\errormsg.tga", texttest::FramePicture(kFrame)}});
    ASSERT_TRUE(pack.Ok());
    CInterfaceManager& ui = g_InterfaceManager;
    CNoticePanel& panel = ui.m_NoticePanel;
    ASSERT_EQ(panel.Init(device.get()), plat::kOk);
    sprite = device->CreateSprite();
    font = device->CreateFont({Cp("굴림"), 12, plat::kFontNormal});
    ASSERT_NE(font, nullptr);
    panel.SetScreen(kW, kH, 0);
    panel.SetDrawing(sprite.get(), font.get());

    const std::string text = Cp("서버에 연결할 수 없습니다");
    std::memcpy(ui.m_SysMsgTable[18].szText, text.data(), text.size());
    ui.m_SysMsgTable[18].byKind = 0;
    ui.ShowSystemMessage(18);
    const NoticeChannel& c = panel.Channel(0);
    ASSERT_EQ(c.nLength, static_cast<int>(text.size()));

    ASSERT_EQ(device->Clear(plat::kClearTarget, kBackground, 1.0f, 0), plat::kOk);
    ASSERT_EQ(device->BeginScene(), plat::kOk);
    ASSERT_EQ(sprite->Begin(), plat::kOk);
    panel.Draw(0.016f);
    ASSERT_EQ(sprite->End(), plat::kOk);
    ASSERT_EQ(device->EndScene(), plat::kOk);
    std::vector<uint32_t> px;
    ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    ASSERT_EQ(px.size(), static_cast<size_t>(kW * kH));
    const auto at = [&](int x, int y) { return px[static_cast<size_t>(y * kW + x)]; };

    // Outside the bubble the background stays; inside, the frame shows.
    EXPECT_EQ(at(10, 10) & 0xFFFFFFu, kBackground & 0xFFFFFFu);
    // fRightX is where the 17 pixel wide right piece starts, so adding 17 gives the bubble's right
    // end.
    const int left = static_cast<int>(c.fLeftX), right = static_cast<int>(c.fRightX) + 17;
    // Rows 104 and 132 lie above and below the text rows 112 to 126, so no glyph can cover the
    // frame there.
    EXPECT_EQ(at(left + 3, 104) & 0xFFFFFFu, kFrame & 0xFFFFFFu);
    EXPECT_EQ(at(right - 3, 132) & 0xFFFFFFu, kFrame & 0xFFFFFFu);

    // The text area (112..127 high) holds white glyph pixels on the frame.
    int glyph = 0, columns = 0;
    for (int x = left + 18; x < right; ++x) {
        bool inColumn = false;
        for (int y = 112; y < 127; ++y) {
            const uint32_t p = at(x, y);
            // All three channels must exceed 0xC0, which neither the frame (40, 20, 10 hex) nor
            // the background (20, 60, 40 hex) reaches; faint glyph edges are not counted.
            if (Red(p) > 0xC0 && Green(p) > 0xC0 && Blue(p) > 0xC0) {
                ++glyph;
                inColumn = true;
            }
        }
        columns += inColumn ? 1 : 0;
    }
    EXPECT_GT(glyph, 150);
    EXPECT_GT(columns, 60) << "the glyphs spread over the text's width";
    // Nothing white above or below the text area.
    for (int x = left; x < right; ++x)
        for (int y : {103, 133})
            EXPECT_LT(Red(at(x, y)), 0xC0) << x << "," << y;
}

} // namespace
