/*
 * Exercises the graphics device through its common interface: a GL device on a headless window,
 * checked by reading its pixels back, and a null device that logs its calls as text. Two plain
 * tests cover the choice of backend from the environment and the parsing of a GL driver's version
 * text. The GL tests share one window, opened before the first of them, but make a new device each
 * time.
 */
#include "fixtures/HeadlessWindow.h"
#include "platform/GfxDevice.h"
#include "platform/GlDevice.h"
#include "platform/NullDevice.h"
#include "platform/Window.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// The GL backend headless (Mesa through the offscreen video driver).
class GlDeviceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(fixtures::OpenHeadlessWindow("gl test", 64, 48)); }
    static void TearDownTestSuite() { plat::QuitVideo(); }

    void SetUp() override {
        device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {64, 48});
        ASSERT_NE(device, nullptr);
    }

    // Pixels are stored row by row from the top left. The width is passed in because a reset can
    // change it.
    static uint32_t At(const std::vector<uint32_t>& px, int w, int x, int y) {
        return px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    }

    std::unique_ptr<plat::GfxDevice> device;
};

TEST_F(GlDeviceTest, ClearsAndReadsTheBackBufferBack) {
    EXPECT_EQ(device->Backend(), plat::GfxBackend::Gl);
    EXPECT_FALSE(device->Desc().renderer.empty());
    EXPECT_EQ(device->Desc().videoDriver, "offscreen");
    ASSERT_EQ(
        device->Clear(plat::kClearTarget | plat::kClearZBuffer | plat::kClearStencil, 0xFF2040A0u, 1.0f, 0),
        plat::kOk);
    ASSERT_EQ(device->BeginScene(), plat::kOk);
    // Scenes don't nest: a second BeginScene fails while the first is open, and the open scene can
    // still be ended normally.
    EXPECT_EQ(device->BeginScene(), plat::kFail);
    ASSERT_EQ(device->EndScene(), plat::kOk);
    ASSERT_EQ(device->Present(nullptr, nullptr), plat::kOk);
    std::vector<uint32_t> px;
    ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    ASSERT_EQ(px.size(), 64u * 48u);
    for (uint32_t p : px)
        ASSERT_EQ(p, 0xFF2040A0u);
}

TEST_F(GlDeviceTest, PresentingRectanglesLeavesTheBackBufferAlone) {
    device->Clear(plat::kClearTarget, 0xFFFF0000u, 1.0f, 0);
    plat::GfxRect top{0, 0, 64, 14};
    ASSERT_EQ(device->Present(&top, &top), plat::kOk);
    device->Clear(plat::kClearTarget, 0xFF00FF00u, 1.0f, 0);
    ASSERT_EQ(device->Present(&top, &top), plat::kOk);
    std::vector<uint32_t> px;
    ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    // One pixel lies inside the presented strip of 14 rows and one outside it. Both must hold the
    // second clear's colour, since presenting only reads the back buffer.
    EXPECT_EQ(At(px, 64, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(At(px, 64, 63, 47), 0xFF00FF00u);
}

TEST_F(GlDeviceTest, ResetGivesANewBackBufferSize) {
    device->MarkLost();
    // The loss is reported once as lost; the next call says the device is ready for a reset, and
    // only a successful Reset brings it back to kOk.
    EXPECT_EQ(device->TestCooperativeLevel(), plat::kDeviceLost);
    EXPECT_EQ(device->TestCooperativeLevel(), plat::kDeviceNotReset);
    ASSERT_EQ(device->Reset(32, 16), plat::kOk);
    EXPECT_EQ(device->TestCooperativeLevel(), plat::kOk);
    device->Clear(plat::kClearTarget, 0xFF123456u, 1.0f, 0);
    std::vector<uint32_t> px;
    ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    ASSERT_EQ(px.size(), 32u * 16u);
    EXPECT_EQ(At(px, 32, 31, 15), 0xFF123456u);
    // A size of zero is refused.
    EXPECT_EQ(device->Reset(0, 16), plat::kInvalidArg);
}

TEST(NullDevice, RecordsWhatIsDrawn) {
    auto device = plat::CreateGfxDevice(plat::GfxBackend::Null, {800, 600});
    ASSERT_NE(device, nullptr);
    // The cast holds because the Null backend was asked for; CallLog belongs to the null device.
    auto& null = static_cast<plat::NullDevice&>(*device);
    plat::GfxRect r{0, 0, 800, 14};
    null.Clear(plat::kClearTarget, 0xFF000000u, 1.0f, 0);
    null.BeginScene();
    null.EndScene();
    null.Present(nullptr, nullptr);
    null.Present(&r, &r);
    // A null rectangle is logged as "all", any other as left, top, right, bottom.
    EXPECT_EQ(null.CallLog(), (std::vector<std::string>{"Clear 1 ff000000", "BeginScene", "EndScene",
                                                        "Present all all", "Present 0,0,800,14 0,0,800,14"}));
    std::vector<uint32_t> px;
    ASSERT_EQ(null.ReadBackBuffer(px), plat::kOk);
    EXPECT_EQ(px.size(), 800u * 600u);
    // The null device has no GL behind it, yet a clear still shows in the pixels read back.
    EXPECT_EQ(px[0], 0xFF000000u);
}

TEST(GfxBackend, ChosenByTheEnvironment) {
    ::setenv("VERHOLT_GFX", "null", 1);
    // The name is matched in any letter case, as "GL" below shows, and GL is the choice when the
    // variable is not set.
    EXPECT_EQ(plat::GfxBackendFromEnvironment(), plat::GfxBackend::Null);
    ::setenv("VERHOLT_GFX", "GL", 1);
    EXPECT_EQ(plat::GfxBackendFromEnvironment(), plat::GfxBackend::Gl);
    ::unsetenv("VERHOLT_GFX");
    EXPECT_EQ(plat::GfxBackendFromEnvironment(), plat::GfxBackend::Gl);
}

// The last dotted number counts, as the GL version comes first in the text. For "22.3.6", high
// holds 22 in its upper 16 bits and 3 in its lower, and low holds 6 in its upper 16 bits.
TEST(GlDriverVersion, TakesTheLastDottedNumber) {
    struct Case {
        const char* text;
        uint32_t high, low;
    } cases[] = {
        {"4.5 (Compatibility Profile) Mesa 22.3.6", 22u << 16 | 3, 6u << 16},
        {"2.1 NVIDIA 535.54", 535u << 16 | 54, 0},
        {"no numbers", 0, 0},
    };
    for (const Case& c : cases) {
        // Both start at 1 so that the zeros expected for "no numbers" must really be written by
        // the call.
        uint32_t high = 1, low = 1;
        plat::ParseGlDriverVersion(c.text, high, low);
        EXPECT_EQ(high, c.high) << c.text;
        EXPECT_EQ(low, c.low) << c.text;
    }
}

} // namespace
