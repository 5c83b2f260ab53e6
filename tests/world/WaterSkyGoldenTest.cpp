// Sample map 1 on the GL backend (headless) at 640 x 480 from a fixed camera
// over the pond towards the horizon, with a fixed clock and seed: the sky
// dome with its picture and the textured wave grid, compared with the
// committed picture in tests/world/golden. VERHOLT_UPDATE_GOLDEN=1 writes it
// anew after an intended change.
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "fixtures/GoldenImage.h"
#include "fixtures/HeadlessWindow.h"
#include "fixtures/SampleFolder.h"
#include "fixtures/TempFolder.h"
#include "pack/FileManager.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "platform/Random.h"
#include "platform/Window.h"
#include "world/Map.h"
#include "world/SkyDome.h"
#include "world/TileTextureSet.h"
#include "world/WaterTextures.h"

#include <bit>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSkyW = 640, kSkyH = 480;
constexpr uint32_t kFogColour = 0xFFD5E4C6u;

class WaterSkyGoldenTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fixtures::OpenHeadlessWindow("water and sky golden test", kSkyW, kSkyH))
            GTEST_SKIP() << "no video driver";
        device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kSkyW, kSkyH});
        if (!device)
            GTEST_SKIP() << "no GL context";
        dir = fixtures::MakeTempFolder("verholt-water-sky");
        ASSERT_TRUE(fixtures::OpenSampleFolder(dir));
        g_pDevice = device.get();
        savedTime = g_dwFrameTime;
        StoreFrameTime(100000);
        plat::CrtSrand(7);
        ASSERT_TRUE(g_Map.InitDeviceObjects(device.get()));
        g_SkyDome.Init();
        ASSERT_TRUE(g_Map.LoadMap(1));
    }
    void TearDown() override {
        g_Map.FreeMap();
        g_Map.ClearObjects();
        g_Map.ClearMapEffects();
        g_Map.ReleaseWaterWaves();
        g_Map.DeleteDeviceObjects();
        g_Map.m_nLoadedMap = -1;
        g_Map.m_nMapSize = 0;
        g_TileTextureSet.Release();
        g_WaterTextureTable.Release();
        g_SkyDome.ReleaseTexture();
        g_SkyDome.m_pVB.reset();
        g_SkyDome.m_pIB.reset();
        g_SkyDome.m_pDevice = nullptr;
        g_FileManager.CloseAll();
        g_pDevice = nullptr;
        device.reset();
        plat::QuitVideo();
        StoreFrameTime(savedTime);
        std::error_code ec;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }

    std::unique_ptr<plat::GfxDevice> device;
    std::filesystem::path dir;
    uint32_t savedTime = 0;
};

TEST_F(WaterSkyGoldenTest, SkyAndWavesOverThePondOfMap1) {
    ASSERT_NE(g_SkyDome.m_pTexture, nullptr) << "map 1 has the day sky";
    ASSERT_GT(g_WaterTextureTable.GetCount(), 0);
    ASSERT_NE(g_Map.m_WaveGrid.m_pVB, nullptr);

    plat::GfxDevice& d = *device;
    const plat::Vec3 eye = {64.0f, 40.0f, 40.0f};
    d.SetTransform(plat::kTransformView, plat::LookAtLH(eye, {300.0f, 10.0f, 600.0f}, {0.0f, 1.0f, 0.0f}));
    d.SetTransform(plat::kTransformProjection,
                   plat::PerspectiveFovLH(0.785398f, static_cast<float>(kSkyW) / kSkyH, 1.0f, 6000.0f));
    d.SetRenderState(plat::rs::kFogColor, kFogColour);
    d.SetRenderState(plat::rs::kFogTableMode, plat::kFogLinear);
    d.SetRenderState(plat::rs::kFogStart, std::bit_cast<uint32_t>(600.0f));
    d.SetRenderState(plat::rs::kFogEnd, std::bit_cast<uint32_t>(4000.0f));
    g_fSkyAngle = 0.5f;
    g_fSkyLastDraw = 100000.0f;

    d.Clear(plat::kClearTarget | plat::kClearZBuffer, kFogColour, 1.0f, 0);
    ASSERT_EQ(d.BeginScene(), plat::kOk);
    // The world render's order around the terrain: the sky, then the water.
    g_Map.SetRenderPreset(0);
    g_SkyDome.Render(1, eye);
    g_Map.SetRenderPreset(1);
    g_Map.SetRenderPreset(2);
    // The water pass: the rings under the shared water texture, then the
    // wave grid with the map's water texture.
    d.SetMaterial(g_Map.m_TerrainMaterial);
    g_Map.SetRenderPreset(11);
    g_Map.StepWaterWaves();
    d.SetTextureStageState(0, plat::tss::kColorOp, plat::kTopModulate);
    d.SetTexture(0, g_WaterTextures.GetSharedTexture());
    ASSERT_LT(g_Map.m_nWaveTexture, g_WaterTextureTable.GetCount());
    g_Map.SetRenderPreset(12);
    d.SetTexture(0, g_WaterTextureTable.Get(g_Map.m_nWaveTexture));
    g_Map.m_WaveGrid.Update();
    g_Map.m_WaveGrid.Render();
    ASSERT_EQ(d.EndScene(), plat::kOk);
    std::vector<uint32_t> px;
    ASSERT_EQ(d.ReadBackBuffer(px), plat::kOk);

    // The sky fills the top rows, the water the bottom ones: neither is the
    // clear colour.
    EXPECT_NE(px[static_cast<size_t>(5 * kSkyW + kSkyW / 2)] | 0xFF000000u, kFogColour);
    EXPECT_NE(px[static_cast<size_t>((kSkyH - 5) * kSkyW + kSkyW / 2)] | 0xFF000000u, kFogColour);
    fixtures::MatchGoldenImage(px, kSkyW, kSkyH,
                               std::filesystem::path(VERHOLT_SOURCE_DIR) / "tests" / "world" / "golden" /
                                   "water_sky.png");
}

} // namespace
