// The butterflies on the GL backend (headless) over sample map 1: after a few
// seconds in the world their yellow wings show near the own character.
#include "AmbientCreatureFixture.h"
#include "fixtures/HeadlessWindow.h"
#include "fixtures/SampleFolder.h"

#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "effect/AmbientCreatures.h"
#include "effect/EffectManager.h"
#include "fixtures/ObservedCalls.h"
#include "fixtures/TempFolder.h"
#include "pack/FileManager.h"
#include "platform/Clock.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "platform/Random.h"
#include "platform/Window.h"
#include "player/PcManager.h"
#include "world/Map.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Runs the whole effect pass on a GL device and judges the creatures by the pixels read back. The
// manual clock and the fixed seed keep the flight independent of the machine's speed.
class AmbientCreaturesGlTest : public ::testing::Test {
protected:
    static constexpr int kW = 128, kH = 128;
    static constexpr int kOwnCell = 32;

    void SetUp() override {
        // A skip leaves SetUp at once but TearDown still runs, so it has to cope with a null
        // device and an empty dir.
        if (!fixtures::OpenHeadlessWindow("creatures test", kW, kH))
            GTEST_SKIP() << "no video driver";
        device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kW, kH});
        if (!device)
            GTEST_SKIP() << "no GL context";
        dir = fixtures::MakeTempFolder("verholt-creatures-gl");
        ASSERT_TRUE(fixtures::OpenSampleFolder(dir));
        g_pDevice = device.get();
        // The manual clock goes in before TickCount is read below, so the frame time starts at
        // 7000 ms and not at the machine's own time.
        plat::SetClock(&clock);
        plat::CrtSrand(5);
        savedMode = g_App.m_nGameMode;
        ASSERT_TRUE(effecttest::LoadCreatureMap(device.get(), kOwnCell));
        StoreFrameTime(plat::TickCount());
        ASSERT_EQ(g_AmbientCreatures.Init("game", CAmbientCreatures::kButterflies), plat::kOk);
        ASSERT_EQ(g_AmbientCreatures.Init("game", CAmbientCreatures::kBirds), plat::kOk);
        // The effect manager's last frame is set to the present, so the first DrawFrame comes just
        // its own 50 ms later.
        g_EffectManager.m_dwLastFrameTime = g_dwFrameTime;
        g_App.m_nGameMode = CClientApp::kModeWorld;
    }
    void TearDown() override {
        g_App.m_nGameMode = savedMode;
        // Creatures and map are released while the device still exists; the device in turn goes
        // before the video is shut down.
        g_AmbientCreatures.Release();
        effecttest::UnloadCreatureMap();
        g_FileManager.CloseAll();
        StoreFrameTime(0);
        plat::SetClock(nullptr);
        g_pDevice = nullptr;
        device.reset();
        plat::QuitVideo();
        std::error_code ec;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
        TakeObservedCalls();
    }
    // One frame of the effect pass after ms milliseconds, the camera 16
    // above (x, y, z) looking down; the picture read back.
    void DrawFrame(uint32_t ms, const plat::Vec3& at) {
        clock.Advance(static_cast<uint64_t>(ms) * 1000);
        StoreFrameTime(plat::TickCount());
        device->Clear(plat::kClearTarget | plat::kClearZBuffer, 0xFF000000u, 1.0f, 0);
        ASSERT_EQ(device->BeginScene(), plat::kOk);
        // The view runs straight down, so z serves as the up direction; the y axis would be
        // parallel to the view and give no valid matrix.
        device->SetTransform(plat::kTransformView,
                             plat::LookAtLH({at.x, at.y + 16.0f, at.z}, at, plat::Vec3{0.0f, 0.0f, 1.0f}));
        // An angle of 1 radian from 16 above shows about 2 * 16 * tan(0.5) = 17.5 units across, so
        // the camera must be aimed close to the butterfly.
        device->SetTransform(plat::kTransformProjection, plat::PerspectiveFovLH(1.0f, 1.0f, 1.0f, 1000.0f));
        plat::GfxLight sun;
        sun.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        sun.direction[0] = 0.0f;
        sun.direction[1] = -1.0f;
        sun.direction[2] = 0.0f;
        device->SetLight(0, sun);
        device->LightEnable(0, true);
        device->SetRenderState(plat::rs::kAmbient, 0xFF404040u);
        // With the depth test off, nothing drawn earlier can hide the wings.
        device->SetRenderState(plat::rs::kZEnable, 0);
        g_EffectManager.Render();
        ASSERT_EQ(device->EndScene(), plat::kOk);
        ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    }
    int YellowPixels() const {
        int n = 0;
        for (uint32_t p : px) {
            const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // Yellow is strong red and green with little blue: the black clear colour fails on
            // red, and white or grey fails on blue or red.
            n += r > 150 && g > 120 && b < 80 ? 1 : 0;
        }
        return n;
    }
    // Where butterfly 0 flies next frame (it keeps its step within its turn).
    static plat::Vec3 NextPlace(const AmbientButterfly& b) {
        // The height is read from the translation row of the last world matrix, while x and z are
        // moved on by one step.
        return {b.x + b.vStep[0], b.matWorld.m[3][1], b.z + b.vStep[2]};
    }

    // Counted in microseconds, which makes 7000 ms.
    plat::ManualClock clock{7000000};
    std::unique_ptr<plat::GfxDevice> device;
    std::filesystem::path dir;
    std::vector<uint32_t> px;
    int savedMode = 0;
};

// Lets the butterflies fly for 60 * 50 ms = 3 seconds, then compares a frame without creatures to
// one with them, both aimed at butterfly 0.
TEST_F(AmbientCreaturesGlTest, TheButterfliesShowNearTheOwnCharacter) {
    // A few seconds in the world, one frame every 50 ms.
    for (int n = 0; n < 60; ++n)
        DrawFrame(50, {0.0f, 0.0f, 0.0f});
    AmbientButterfly& b = g_AmbientCreatures.m_Butterfly[0];
    ASSERT_EQ(b.bPlaced, 1);
    // The centre of the own cell, 8 * 32 + 4 = 260; the limit of 80 on each axis is ten cells.
    const float X = 8.0f * kOwnCell + 4.0f;
    EXPECT_LT(std::fabs(b.x - X), 80.0f);
    EXPECT_LT(std::fabs(b.z - X), 80.0f);
    b.fDirTimer = 2.0f; // no turn in the frames below

    // This frame is the control: with no yellow here, the yellow counted in the next frame must
    // come from the creatures.
    g_Map.m_byMapFlag = 1; // the effect pass leaves the creatures out
    DrawFrame(50, NextPlace(b));
    EXPECT_EQ(YellowPixels(), 0);

    g_Map.m_byMapFlag = 0;
    // The aim is worked out anew from the butterfly's present state, not reused from the frame
    // before.
    DrawFrame(50, NextPlace(b));
    // The limit is low against the 128 * 128 = 16384 pixels of the picture, as the wings cover
    // only a part of it.
    EXPECT_GT(YellowPixels(), 40) << "the yellow wings below the camera";
}

} // namespace
