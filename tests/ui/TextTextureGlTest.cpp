// A text texture uploaded on the GL backend (headless) and drawn with a
// sprite: the key colour lets the background through, the text covers it.
#include "fixtures/HeadlessWindow.h"
#include "ui/TextTexture.h"

#include "platform/GfxDevice.h"
#include "platform/TextEncoding.h"
#include "platform/Window.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// The window is opened once for the whole suite, while the device and the font are made anew for
// each test.
class TextTextureGlTest : public ::testing::Test {
protected:
    static constexpr int kW = 160, kH = 48;
    static void SetUpTestSuite() { ASSERT_TRUE(fixtures::OpenHeadlessWindow("text texture test", kW, kH)); }
    static void TearDownTestSuite() { plat::QuitVideo(); }

    void SetUp() override {
        device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kW, kH});
        ASSERT_NE(device, nullptr);
        font = plat::TextFont::Open({plat::Cp949FromUtf8("굴림"), 12, plat::kFontNormal});
        ASSERT_NE(font, nullptr);
    }

    std::unique_ptr<plat::GfxDevice> device;
    std::unique_ptr<plat::TextFont> font;
};

TEST_F(TextTextureGlTest, KeyPixelsShowTheBackground) {
    CTextTexture tex(device.get());
    tex.SetFont(font.get());
    ASSERT_EQ(tex.DrawOutlinedText(TextRgb(255, 255, 0), TextRgb(0, 0, 0),
                                   plat::Cp949FromUtf8("이름표 Tag").c_str()),
              plat::kOk);
    // The loop below compares the bitmap with the window pixel by pixel, so the whole texture has
    // to fit into the window.
    ASSERT_LE(tex.GetWidth(), kW);
    ASSERT_LE(tex.GetHeight(), kH);
    const uint32_t background = 0xFF2050A0u;
    device->Clear(plat::kClearTarget, background, 1.0f, 0);
    ASSERT_EQ(device->BeginScene(), plat::kOk);
    auto sprite = device->CreateSprite();
    // Without a source rectangle, scaling or position the texture lands unscaled at the top left,
    // so bitmap pixel (x, y) is window pixel (x, y). White leaves its colours unchanged.
    ASSERT_EQ(sprite->Draw(tex.GetTexture(), nullptr, nullptr, nullptr, 0.0f, nullptr, 0xFFFFFFFFu),
              plat::kOk);
    ASSERT_EQ(device->EndScene(), plat::kOk);
    std::vector<uint32_t> px;
    ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);

    int text = 0, outline = 0;
    for (int y = 0; y < tex.GetHeight(); ++y)
        for (int x = 0; x < tex.GetWidth(); ++x) {
            const uint16_t pixel = tex.GetBits()[y * tex.GetWidth() + x];
            // The window's rows are kW pixels long, the bitmap's rows as long as the texture is
            // wide.
            const uint32_t shown = px[static_cast<size_t>(y * kW + x)];
            if (pixel == CTextTexture::kKeyPixel) {
                ASSERT_EQ(shown, background) << x << "," << y;
            } else {
                ASSERT_EQ(shown, CTextTexture::TexelToArgb(CTextTexture::ToTexel(pixel))) << x << "," << y;
                // Black becomes pixel value 0, so zero is the outline and all else that is not the
                // key is text.
                ++(pixel == 0 ? outline : text);
            }
        }
    // A bitmap of key pixels alone would pass the loop, so both colours must really occur.
    EXPECT_GT(text, 40);
    EXPECT_GT(outline, 40);
    // Outside the texture the background stays.
    EXPECT_EQ(px[static_cast<size_t>((kH - 1) * kW + kW - 1)], background);
}

} // namespace
