// The camera on the GL backend (headless) over sample map 1: the followed
// point lies at the centre of the screen, with the world drawn around it.
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "fixtures/HeadlessWindow.h"
#include "fixtures/ObservedCalls.h"
#include "fixtures/SampleFolder.h"
#include "fixtures/TempFolder.h"
#include "fixtures/WorldGlFixture.h"
#include "pack/FileManager.h"
#include "platform/Clock.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "platform/Window.h"
#include "player/PcManager.h"
#include "world/Camera.h"
#include "world/Map.h"
#include "world/WaterTextures.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>
#include <utility>

namespace {

// Draws real frames on a headless GL device and reads the pixels back, to show that the point the
// camera follows lands in the middle of the picture. SetUp builds a chain in which each step needs
// the one before: window, device, sample folder, clock, then map 1 on that device. The test places
// the own character by its world matrix, lets the camera update from it, has DrawFrame paint
// terrain and marker, and checks single pixels through At. Camera, map, player and application are
// globals, so TearDown puts back what the test changed.
class CameraGlTest : public ::testing::Test {
protected:
    static constexpr int kW = 640, kH = 480;

    void SetUp() override {
        if (!fixtures::OpenHeadlessWindow("camera test", kW, kH))
            GTEST_SKIP() << "no video driver";
        device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kW, kH});
        if (!device)
            GTEST_SKIP() << "no GL context";
        dir = fixtures::MakeTempFolder("verholt-camera-gl");
        ASSERT_TRUE(fixtures::OpenSampleFolder(dir));
        g_pDevice = device.get();
        plat::SetClock(&clock);
        StoreFrameTime(plat::TickCount());
        savedMode = g_App.m_nGameMode;
        savedOwn = g_Pc.m_MyCharacter.m_matWorld;
        g_Camera = CCamera();
        ASSERT_TRUE(g_Map.InitDeviceObjects(device.get()));
        ASSERT_TRUE(g_Map.LoadMap(1));
        g_App.m_nGameMode = CClientApp::kModeWorld;
        TakeObservedCalls();
    }
    void TearDown() override {
        g_Camera = CCamera();
        g_App.m_nGameMode = savedMode;
        g_Pc.m_MyCharacter.m_matWorld = savedOwn;
        // The map is freed and the global pointer cleared while the device still exists; the
        // device in turn goes before the video is shut down.
        fixtures::FreeSampleMap();
        g_FileManager.CloseAll();
        plat::SetClock(nullptr);
        g_pDevice = nullptr;
        device.reset();
        plat::QuitVideo();
        std::error_code ec;
        // TearDown also runs after a skipped SetUp, when no folder was made and the path is still
        // empty. The error code overload keeps a failed removal from throwing.
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
        TakeObservedCalls();
    }
    // The world of the frame, and a small marker at the camera's look-at
    // point facing the eye; the picture read back.
    void DrawFrame() {
        // The clear colour is black, so a pixel that no geometry reached reads back as 0 from At.
        // The terrain checks rely on this.
        device->Clear(plat::kClearTarget | plat::kClearZBuffer, 0xFF000000u, 1.0f, 0);
        ASSERT_EQ(device->BeginScene(), plat::kOk);
        g_Camera.ApplyPendingTransforms();
        g_Map.Render();
        struct Vertex {
            float x, y, z;
            uint32_t colour;
        };
        // The first two rows of the inverse view are the camera's right and up axes in world
        // space, so a quad built from them faces the eye from any angle.
        const plat::Matrix4& inv = g_Camera.m_matInvView;
        const plat::Vec3 right = {inv.m[0][0], inv.m[0][1], inv.m[0][2]};
        const plat::Vec3 up = {inv.m[1][0], inv.m[1][1], inv.m[1][2]};
        const plat::Vec3 c = g_Camera.m_vLookAt;
        auto at = [&](float fx, float fy) {
            const plat::Vec3 p = plat::Add(c, plat::Add(plat::Scale(right, fx), plat::Scale(up, fy)));
            return Vertex{p.x, p.y, p.z, kMarker};
        };
        const Vertex quad[4] = {at(-1, -1), at(-1, 1), at(1, -1), at(1, 1)};
        device->SetRenderState(plat::rs::kLighting, 0);
        device->SetRenderState(plat::rs::kCullMode, plat::kCullNone);
        // Without the depth test, and drawn after the map, the marker shows even where terrain
        // lies in front of the look-at point.
        device->SetRenderState(plat::rs::kZEnable, 0);
        device->SetTexture(0, nullptr);
        device->SetTransform(plat::kTransformWorld, plat::Matrix4::Identity());
        device->SetVertexShader(plat::kFvfXyz | plat::kFvfDiffuse);
        device->DrawPrimitiveUP(plat::GfxPrimitive::TriangleStrip, 2, quad, sizeof(Vertex));
        ASSERT_EQ(device->EndScene(), plat::kOk);
        ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    }
    // Rows are stored top to bottom, kW pixels each: (320, 240) is entry 240 * 640 + 320 = 153920.
    // Alpha is masked off, so colours are compared without it.
    uint32_t At(int x, int y) const { return px[static_cast<size_t>(y * kW + x)] & 0x00FFFFFFu; }

    static constexpr uint32_t kMarker = 0xFFFF00FFu;
    plat::ManualClock clock{3000000};
    std::unique_ptr<plat::GfxDevice> device;
    std::filesystem::path dir;
    std::vector<uint32_t> px;
    int savedMode = 0;
    plat::Matrix4 savedOwn = plat::Matrix4::Identity();
};

TEST_F(CameraGlTest, TheFollowedPointIsAtTheScreenCentre) {
    // The own character on a slope of map 1, cell (20, 30).
    const float fGround = g_Map.GetTerrainHeight(20, 30);
    // A cell is 8 units wide, so cell (20, 30) starts at x = 160, z = 240.
    g_Pc.m_MyCharacter.m_matWorld = plat::Translation(160.0f, fGround, 240.0f);
    g_Camera.SetDefaultView();
    ASSERT_EQ(g_Camera.InitView(device.get(), 20, 30), plat::kOk);
    g_Camera.SetView(0.9f, -0.35f, 90.0f);
    g_Camera.UpdateView();
    ASSERT_TRUE(g_Map.UpdateVisibleArea(20, 30)) << "the terrain window round the followed cell";
    // No sea: what is drawn round the centre is the terrain.
    ASSERT_LE(g_WaterTextureTable.GetCount(), 255);
    // The count is one past the last valid index, so no texture of the table is picked. The check
    // above keeps the cast from wrapping 256 to 0.
    g_Map.m_nWaveTexture = static_cast<uint8_t>(g_WaterTextureTable.GetCount());
    EXPECT_FLOAT_EQ(g_Camera.m_vTarget.x, 160.0f);
    EXPECT_FLOAT_EQ(g_Camera.m_vTarget.y, fGround);
    EXPECT_GT(g_Camera.m_vEye.y, CCamera::TerrainHeightAt(g_Camera.m_vEye.x, g_Camera.m_vEye.z) + 9.99f);

    DrawFrame();
    EXPECT_EQ(At(kW / 2, kH / 2), kMarker & 0xFFFFFFu);
    // At about 90 units one unit covers some six pixels, so the marker ends far short of 60
    // pixels.
    EXPECT_NE(At(kW / 2 + 60, kH / 2), kMarker & 0xFFFFFFu) << "a small marker, not the whole screen";
    // Round the centre the terrain of map 1 is drawn over the black clear.
    for (const auto& [dx, dy] : {std::pair{-60, 0}, std::pair{60, 0}, std::pair{0, 60}, std::pair{-60, 60}})
        EXPECT_NE(At(kW / 2 + dx, kH / 2 + dy), 0u) << dx << "," << dy;

    // The followed point itself, on the ground, lies straight below the centre.
    const plat::Vec3 ground =
        plat::TransformCoord(g_Camera.m_vTarget, plat::Multiply(g_Camera.m_matView, g_Camera.m_matProj));
    EXPECT_NEAR(ground.x, 0.0f, 1e-4f);
    EXPECT_LT(ground.y, 0.0f);

    // The character moves: the next view follows it.
    g_Pc.m_MyCharacter.m_matWorld = plat::Translation(200.0f, fGround, 180.0f);
    // Only the view is updated here; the visible area stays the one built round cell (20, 30).
    g_Camera.UpdateView();
    DrawFrame();
    EXPECT_FLOAT_EQ(g_Camera.m_vTarget.z, 180.0f);
    EXPECT_EQ(At(kW / 2, kH / 2), kMarker & 0xFFFFFFu);
}

} // namespace
