// Textures, sprites and device fonts on both backends.
#include "fixtures/HeadlessWindow.h"
#include "platform/GfxDevice.h"
#include "platform/NullDevice.h"
#include "platform/TextEncoding.h"
#include "platform/Window.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

TEST(GfxTexture, KeepsItsPixelsAndChecksRectangles) {
    auto device = plat::CreateGfxDevice(plat::GfxBackend::Null, {64, 64});
    EXPECT_EQ(device->CreateTexture(0, 4, plat::GfxFormat::A8R8G8B8), nullptr);
    EXPECT_EQ(device->CreateTexture(4, 8193, plat::GfxFormat::A8R8G8B8), nullptr);
    EXPECT_EQ(device->CreateTexture(4, 4, static_cast<plat::GfxFormat>(23)), nullptr);
    auto tex = device->CreateTexture(4, 3, plat::GfxFormat::A8R8G8B8);
    ASSERT_NE(tex, nullptr);
    // A new texture reads back as 4 * 3 = 12 zero texels, so its content is defined before the
    // first Fill or Update.
    EXPECT_EQ(tex->ReadPixels(), std::vector<uint32_t>(12, 0u));
    tex->Fill(0xFF101010u);
    // The pitch counts texels, not bytes. With a pitch of 3 the second source row starts at index
    // 3, so 0xAA and 0xBB are padding that must not reach the texture.
    const uint32_t two[] = {1, 2, 0xAA, 3, 4, 0xBB}; // pitch 3
    // Right and bottom are excluded: columns 2 and 3 of rows 1 and 2, a 2 x 2 block that touches
    // the texture's right and bottom edges.
    plat::GfxRect r{2, 1, 4, 3};
    ASSERT_EQ(tex->Update(two, 3, &r), plat::kOk);
    std::vector<uint32_t> px = tex->ReadPixels();
    // ReadPixels packs its rows at the texture's width, so texel (x, y) is at y * 4 + x. The block
    // lands at indices 6, 7, 10 and 11.
    EXPECT_EQ(px[1 * 4 + 2], 1u);
    EXPECT_EQ(px[1 * 4 + 3], 2u);
    EXPECT_EQ(px[2 * 4 + 2], 3u);
    EXPECT_EQ(px[2 * 4 + 3], 4u);
    EXPECT_EQ(px[0], 0xFF101010u);
    // The right edge of 5 is past the width of 4. Such a rectangle is refused with an error
    // instead of being cut to fit.
    plat::GfxRect outside{3, 0, 5, 1};
    EXPECT_EQ(tex->Update(two, 3, &outside), plat::kInvalidArg);
    EXPECT_EQ(tex->Update(two, 1, &r), plat::kInvalidArg); // pitch below the width
    EXPECT_EQ(tex->Update(nullptr, 4), plat::kInvalidArg);
}

TEST(NullSprite, RecordsTheDrawAndItsCorners) {
    auto device = plat::CreateGfxDevice(plat::GfxBackend::Null, {800, 600});
    // The cast holds only because the device was made with the Null backend; the recorded draws
    // and the call log are read through this type.
    auto& null = static_cast<plat::NullDevice&>(*device);
    auto tex = device->CreateTexture(64, 32, plat::GfxFormat::A8R8G8B8);
    auto sprite = device->CreateSprite();
    ASSERT_NE(sprite, nullptr);
    // Outside a scene even a valid texture gives kFail, while a null texture inside one gives
    // kInvalidArg, so a caller can tell the two causes apart.
    EXPECT_EQ(sprite->Draw(tex.get(), nullptr, nullptr, nullptr, 0.0f, nullptr, 0xFFFFFFFFu), plat::kFail);
    null.BeginScene();
    EXPECT_EQ(sprite->Begin(), plat::kOk);
    EXPECT_EQ(sprite->Draw(nullptr, nullptr, nullptr, nullptr, 0.0f, nullptr, 0xFFFFFFFFu),
              plat::kInvalidArg);
    plat::GfxRect src{2, 2, 12, 6};
    // The scale comes first, then the turn, then the move. The centre is therefore given in scaled
    // pixels: (10, 6) is the middle of the 20 x 12 result, not of the 10 x 4 source.
    plat::GfxVec2 scale{2.0f, 3.0f}, centre{10.0f, 6.0f}, move{100.0f, 50.0f};
    ASSERT_EQ(sprite->Draw(tex.get(), &src, &scale, &centre, 3.14159265f / 2, &move, 0x80FF0000u), plat::kOk);
    EXPECT_EQ(sprite->End(), plat::kOk);
    null.EndScene();
    // The two refused draws leave no record, so entry 0 is the accepted one.
    ASSERT_EQ(null.SpriteDraws().size(), 1u);
    // The log line holds the texture's size, the source rectangle and the colour in hex. Scale,
    // centre, angle and move are not in it, which is why the corners are checked separately below.
    EXPECT_EQ(null.CallLog()[1], "DrawSprite 64x32 2,2,12,6 80ff0000");
    // The 10 x 4 source becomes 20 x 12, turned a quarter clockwise around
    // (10, 6): its top-left corner (0, 0) goes to (16, -4), then moves.
    plat::GfxVec2 c[4];
    // Corners run from the top left through top right and bottom right to bottom left of the
    // unturned image. The top right (20, 0) is (10, -6) from the centre, turns to (6, 10), so lies
    // at (16, 16) and moves to (116, 66).
    null.SpriteDraws()[0].Corners(c);
    const float expect[4][2] = {{116, 46}, {116, 66}, {104, 66}, {104, 46}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(c[i].x, expect[i][0], 1e-3) << i;
        EXPECT_NEAR(c[i].y, expect[i][1], 1e-3) << i;
    }
}

TEST(NullFont, RecordsTheTextAndMeasuresIt) {
    auto device = plat::CreateGfxDevice(plat::GfxBackend::Null, {800, 600});
    auto& null = static_cast<plat::NullDevice&>(*device);
    auto font = device->CreateFont({plat::Cp949FromUtf8("돋움체"), 12, plat::kFontNormal});
    ASSERT_NE(font, nullptr);
    null.BeginScene();
    const std::string text = plat::Cp949FromUtf8("버전 1.08");
    // DrawText returns the height of the text it drew, here one line.
    EXPECT_EQ(font->DrawText(text, {10, 580, 400, 595}, 0, 0xFFFFFFFFu), font->Text().LineHeight());
    null.EndScene();
    ASSERT_EQ(null.TextDraws().size(), 1u);
    EXPECT_EQ(null.TextDraws()[0].text, text);
    // The log holds the text as UTF-8, while the recorded draw above keeps the code page 949 bytes
    // it was given.
    EXPECT_EQ(null.CallLog()[1], "DrawText 10,580,400,595 0 ffffffff 버전 1.08");
}

// A device made without a call log draws and measures as before and keeps
// nothing; a scene out of order still fails.
TEST(NullFont, WithoutACallLogStillMeasuresAndKeepsNothing) {
    // The switch is shared by all null devices and takes effect when a device is created. It is
    // turned back on right after the creation, so that later devices and tests have their logs
    // while this device stays without one.
    plat::NullDevice::KeepCallLogs(false);
    auto device = plat::CreateGfxDevice(plat::GfxBackend::Null, {800, 600});
    plat::NullDevice::KeepCallLogs(true);
    auto& null = static_cast<plat::NullDevice&>(*device);
    auto font = device->CreateFont({plat::Cp949FromUtf8("돋움체"), 12, plat::kFontNormal});
    auto tex = device->CreateTexture(8, 8, plat::GfxFormat::A8R8G8B8);
    auto sprite = device->CreateSprite();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(null.EndScene(), plat::kFail);
    // With no scene open DrawText reports a height of 0, not an error code.
    EXPECT_EQ(font->DrawText("x", {0, 0, 10, 10}, 0, 0xFFFFFFFFu), 0);
    EXPECT_EQ(null.Clear(1, 0xFF000000u, 1.0f, 0), plat::kOk);
    ASSERT_EQ(null.BeginScene(), plat::kOk);
    // The refused second BeginScene leaves the first scene open, as the successful draws after it
    // show.
    EXPECT_EQ(null.BeginScene(), plat::kFail);
    EXPECT_EQ(font->DrawText("x", {0, 0, 10, 10}, 0, 0xFFFFFFFFu), font->Text().LineHeight());
    ASSERT_EQ(sprite->Begin(), plat::kOk);
    EXPECT_EQ(sprite->Draw(tex.get(), nullptr, nullptr, nullptr, 0.0f, nullptr, 0xFFFFFFFFu), plat::kOk);
    EXPECT_EQ(sprite->End(), plat::kOk);
    EXPECT_EQ(null.EndScene(), plat::kOk);
    EXPECT_EQ(null.Present(nullptr, nullptr), plat::kOk);
    EXPECT_TRUE(null.CallLog().empty());
    EXPECT_TRUE(null.TextDraws().empty());
    EXPECT_TRUE(null.SpriteDraws().empty());

    // Devices made afterwards keep their log again.
    auto logged = plat::CreateGfxDevice(plat::GfxBackend::Null, {64, 64});
    logged->Clear(1, 0xFF000000u, 1.0f, 0);
    EXPECT_EQ(static_cast<plat::NullDevice&>(*logged).CallLog().size(), 1u);
}

TEST(NullFont, KeptHeightsFollowTheTextAndItsFlags) {
    auto device = plat::CreateGfxDevice(plat::GfxBackend::Null, {800, 600});
    auto font = device->CreateFont({plat::Cp949FromUtf8("돋움체"), 12, plat::kFontNormal});
    ASSERT_NE(font, nullptr);
    const int line = font->Text().LineHeight();
    // A line height of 0 would make every expected product below 0 and the cases could not tell
    // one line from three.
    ASSERT_GT(line, 0);
    ASSERT_EQ(device->BeginScene(), plat::kOk);
    const std::string korean = plat::Cp949FromUtf8("서버\n선택");
    struct Case {
        std::string text;
        uint32_t flags;
        int lines;
    };
    // The same text comes with and without kTextSingleLine, so a height kept under the text alone
    // would be wrong for one of them: "a\nb" is two lines high with flags 0 and one with the flag.
    const Case cases[] = {{"a\nb", 0, 2},
                          {"a\nb", plat::kTextSingleLine, 1},
                          {"a\nb\nc", 0, 3},
                          {korean, 0, 2},
                          {korean, plat::kTextSingleLine, 1}};
    // Twice round, and again after more texts than are kept pushed them out.
    for (int pass = 0; pass < 3; ++pass) {
        for (const Case& c : cases)
            EXPECT_EQ(font->DrawText(c.text, {0, 0, 400, 400}, c.flags, 0xFFFFFFFFu), c.lines * line)
                << c.text << " " << c.flags << " pass " << pass;
        // The number at the end makes each of the 300 texts different, and i % 4 + 1 line feeds
        // make them two to five lines high. Pass 2 then has to get the heights right after these
        // have gone through.
        if (pass == 1)
            for (int i = 0; i < 300; ++i)
                font->DrawText(std::string(static_cast<size_t>(i % 4 + 1), '\n') + std::to_string(i),
                               {0, 0, 400, 400}, 0, 0xFFFFFFFFu);
    }
    device->EndScene();
}

TEST(GfxObjects, OutliveTheirDevice) {
    auto device = plat::CreateGfxDevice(plat::GfxBackend::Null, {64, 64});
    auto tex = device->CreateTexture(8, 8, plat::GfxFormat::A8R8G8B8);
    auto sprite = device->CreateSprite();
    auto font = device->CreateFont({"Courier", -13, plat::kFontBold});
    ASSERT_NE(font, nullptr);
    // The texture, sprite and font have their own owners and live on. Their calls must then fail
    // in the ordinary way, as they do outside a scene, without reaching into the destroyed device.
    device.reset();
    EXPECT_EQ(sprite->Draw(tex.get(), nullptr, nullptr, nullptr, 0.0f, nullptr, 0xFFFFFFFFu), plat::kFail);
    EXPECT_EQ(font->DrawText("x", {0, 0, 10, 10}, 0, 0xFFFFFFFFu), 0);
    EXPECT_EQ(sprite->Begin(), plat::kFail);
}

// The GL backend headless.
class GlSpriteTest : public ::testing::Test {
protected:
    static constexpr int kW = 96, kH = 64;
    // The window is opened once for the whole suite, while each test makes its own device in
    // SetUp.
    static void SetUpTestSuite() { ASSERT_TRUE(fixtures::OpenHeadlessWindow("sprite test", kW, kH)); }
    static void TearDownTestSuite() { plat::QuitVideo(); }

    // Every test starts with a scene already open over opaque black, so it can draw at once. If an
    // assertion here fails, the test body is not run.
    void SetUp() override {
        device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kW, kH});
        ASSERT_NE(device, nullptr);
        sprite = device->CreateSprite();
        device->Clear(plat::kClearTarget | plat::kClearZBuffer, 0xFF000000u, 1.0f, 0);
        ASSERT_EQ(device->BeginScene(), plat::kOk);
    }
    // Ends the scene and then reads the picture back. A test that wants to draw again afterwards
    // must call BeginScene itself.
    std::vector<uint32_t> Finish() {
        device->EndScene();
        std::vector<uint32_t> px;
        EXPECT_EQ(device->ReadBackBuffer(px), plat::kOk);
        return px;
    }
    // Rows are kW pixels long with the top row first: (25, 35) is index 35 * 96 + 25 = 3385. The
    // coordinates are not checked.
    static uint32_t At(const std::vector<uint32_t>& px, int x, int y) {
        return px[static_cast<size_t>(y * kW + x)];
    }

    // Declared before the sprite, so it is destroyed after it when the fixture goes.
    std::unique_ptr<plat::GfxDevice> device;
    std::unique_ptr<plat::GfxSprite> sprite;
};

TEST_F(GlSpriteTest, DrawsTheSourceRectangleScaledAndTinted) {
    auto tex = device->CreateTexture(4, 4, plat::GfxFormat::A8R8G8B8);
    tex->Fill(0xFFFF0000u);
    const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    plat::GfxRect quarter{0, 0, 2, 2};
    // Only the upper left quarter turns white. The other twelve texels stay red, so reading
    // outside the source rectangle would change the colours.
    tex->Update(white, 2, &quarter);
    // The white quarter, 2 x 2 texels, drawn 10 x 10 pixels at (20, 30) in green.
    plat::GfxVec2 scale{5.0f, 5.0f}, move{20.0f, 30.0f};
    // The colour multiplies the texels, so white becomes green. Two texels times 5 cover x 20..29
    // and y 30..39. An open scene is enough for Draw here, without the sprite's Begin.
    ASSERT_EQ(sprite->Draw(tex.get(), &quarter, &scale, nullptr, 0.0f, &move, 0xFF00FF00u), plat::kOk);
    // The whole texture unscaled at (60, 4), half transparent.
    plat::GfxVec2 move2{60.0f, 4.0f};
    ASSERT_EQ(sprite->Draw(tex.get(), nullptr, nullptr, nullptr, 0.0f, &move2, 0x80FFFFFFu), plat::kOk);
    auto px = Finish();
    EXPECT_EQ(At(px, 25, 35), 0xFF00FF00u);
    // (Linear filtering blends the outermost pixels with the red neighbours.)
    EXPECT_EQ(At(px, 22, 32), 0xFF00FF00u);
    EXPECT_EQ(At(px, 27, 37), 0xFF00FF00u);
    // The first pixels past the left, right and bottom edges are still background.
    EXPECT_EQ(At(px, 19, 35), 0xFF000000u);
    EXPECT_EQ(At(px, 30, 35), 0xFF000000u);
    EXPECT_EQ(At(px, 25, 40), 0xFF000000u);
    // With the image at (60, 4), pixel (63, 7) shows texel (3, 3), which lies outside the white
    // quarter. An alpha of 0x80 leaves 255 * 128 / 255 = 128 of its red.
    const uint32_t blended = At(px, 63, 7); // a red texel at half strength over black
    EXPECT_NEAR(static_cast<int>((blended >> 16) & 0xFF), 128, 3);
    EXPECT_EQ(blended & 0xFFFF, 0u);
}

TEST_F(GlSpriteTest, RotatesAroundTheCentre) {
    auto tex = device->CreateTexture(8, 2, plat::GfxFormat::A8R8G8B8);
    tex->Fill(0xFFFFFFFFu);
    // An 8 x 2 bar turned a quarter around its own middle (4, 1) at (40, 30)
    // stands upright: x 43..45, y 27..35.
    plat::GfxVec2 centre{4.0f, 1.0f}, move{40.0f, 30.0f};
    ASSERT_EQ(sprite->Draw(tex.get(), nullptr, nullptr, &centre, 1.5707963f, &move, 0xFFFFFFFFu), plat::kOk);
    auto px = Finish();
    EXPECT_EQ(At(px, 44, 28), 0xFFFFFFFFu);
    EXPECT_EQ(At(px, 44, 33), 0xFFFFFFFFu);
    // An unturned bar would cover x 40..47 and y 30..31, so these two points would be white; the
    // two checked above would be black.
    EXPECT_EQ(At(px, 41, 31), 0xFF000000u);
    EXPECT_EQ(At(px, 47, 31), 0xFF000000u);
}

TEST_F(GlSpriteTest, FontTextStaysInsideItsRectangle) {
    auto font = device->CreateFont({plat::Cp949FromUtf8("돋움체"), 12, plat::kFontNormal});
    ASSERT_NE(font, nullptr);
    const plat::GfxRect rect{10, 20, 70, 40};
    const std::string text = plat::Cp949FromUtf8("한글 text that is too long");
    // The rectangle is 60 pixels wide and cuts the text, yet the returned height is still a full
    // line.
    EXPECT_EQ(font->DrawText(text, rect, plat::kTextLeft, 0xFFFFFF00u), font->Text().LineHeight());
    auto px = Finish();
    int inside = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint32_t p = At(px, x, y);
            if (p == 0xFF000000u)
                continue;
            ASSERT_TRUE(x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom)
                << x << "," << y;
            EXPECT_EQ(p & 0xFF, 0u); // yellow has no blue
            ++inside;
        }
    // The loop also passes on an empty picture, so enough pixels must have been counted.
    EXPECT_GT(inside, 40);
}

TEST_F(GlSpriteTest, RefusesTexturesOfAnotherDeviceAndDrawsOnlyInAScene) {
    auto other = plat::CreateGfxDevice(plat::GfxBackend::Null, {8, 8});
    auto foreign = other->CreateTexture(2, 2, plat::GfxFormat::A8R8G8B8);
    // SetUp has opened a scene, so it is the texture's origin that causes the refusal here.
    EXPECT_EQ(sprite->Draw(foreign.get(), nullptr, nullptr, nullptr, 0.0f, nullptr, 0xFFFFFFFFu),
              plat::kInvalidArg);
    auto tex = device->CreateTexture(2, 2, plat::GfxFormat::A8R8G8B8);
    // Called only to close the scene; the picture is not used.
    Finish();
    EXPECT_EQ(sprite->Draw(tex.get(), nullptr, nullptr, nullptr, 0.0f, nullptr, 0xFFFFFFFFu), plat::kFail);
    // A texture released after its device is gone frees nothing twice.
    device.reset();
    tex.reset();
}

TEST_F(GlSpriteTest, ChangedPixelsReachTheScreen) {
    auto tex = device->CreateTexture(2, 2, plat::GfxFormat::A8R8G8B8);
    tex->Fill(0xFF0000FFu);
    plat::GfxVec2 scale{8.0f, 8.0f};
    // Without a move the image starts at (0, 0). Two texels times 8 make 16 x 16 pixels, with (8,
    // 8) in the middle.
    sprite->Draw(tex.get(), nullptr, &scale, nullptr, 0.0f, nullptr, 0xFFFFFFFFu);
    auto px = Finish();
    EXPECT_EQ(At(px, 8, 8), 0xFF0000FFu);
    // The texture has been drawn once already. Its new pixels must replace those the GL side got
    // for the first scene, or the second picture would stay blue.
    tex->Fill(0xFF00FF00u);
    // A texture released between scenes leaves its name for the next scene.
    auto dropped = device->CreateTexture(2, 2, plat::GfxFormat::A8R8G8B8);
    device->BeginScene();
    sprite->Draw(dropped.get(), nullptr, nullptr, nullptr, 0.0f, nullptr, 0xFFFFFFFFu);
    // Released while the scene that drew it is still open; the next draw must show the pixels of
    // tex and not be mixed up with it.
    dropped.reset();
    sprite->Draw(tex.get(), nullptr, &scale, nullptr, 0.0f, nullptr, 0xFFFFFFFFu);
    px = Finish();
    EXPECT_EQ(At(px, 8, 8), 0xFF00FF00u);
    // Leaves a scene open, so the device is destroyed in the middle of one.
    device->BeginScene();
}

} // namespace
