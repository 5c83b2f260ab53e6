// The light-map decal on the GL backend (headless) over sample map 1: drawn
// after the world under the own character's spot it brightens the terrain
// there and leaves the rest as it was; the frame matches the committed
// tests/world/golden/lightmap_decal_map1.png (VERHOLT_UPDATE_GOLDEN=1 writes
// it anew).
#include "fixtures/GoldenImage.h"
#include "fixtures/OpenFrustum.h"
#include "fixtures/WorldGlFixture.h"
#include "platform/MathOps.h"
#include "platform/Random.h"
#include "player/PcManager.h"
#include "world/LightMapDecal.h"
#include "world/WaterTextures.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

// Opens one GL device for the whole suite and loads the sample map afresh for each test, then
// renders the same view without and with the decal so that the two read-backs can be compared
// pixel by pixel. Frame stores its view and projection in g_Camera and Screen projects through
// those same matrices, so Screen means something only after a Frame call. The map, the camera and
// the own character are globals shared with other tests.
class LightMapDecalGlTest : public ::testing::Test {
protected:
    static constexpr int kW = 400, kH = 300;

    static void SetUpTestSuite() {
        // The result is kept instead of checked here, so that each test's SetUp can fail with a
        // message.
        s_bOpen = s_gl.Open("light map decal test", kW, kH, "verholt-lightmap-gl");
    }
    static void TearDownTestSuite() { s_gl.Close(); }

    void SetUp() override {
        ASSERT_TRUE(s_bOpen) << "no GL device or sample folder";
        device = s_gl.Device();
        ASSERT_NE(device, nullptr);
        // Held in an optional because it needs the device, which is known only now, and because
        // TearDown must end it at a chosen moment, after the map is freed.
        world.emplace(*device, g_App.m_pSprite);
        plat::CrtSrand(1); // the tiles' variants and turns
        ASSERT_TRUE(fixtures::LoadSampleMap(device));
        // No sea over the blocks: what shows is the terrain.
        g_Map.m_nWaveTexture = static_cast<uint8_t>(std::min<int>(g_WaterTextureTable.GetCount(), 255));
        savedOwn = g_Pc.m_MyCharacter.m_matWorld;
    }
    void TearDown() override {
        g_LightMapDecal.Release();
        g_Pc.m_MyCharacter.m_matWorld = savedOwn;
        // TearDown also runs after a failed SetUp. With the suite's device not open, device is
        // still null and there is no sample map to free.
        if (device != nullptr)
            fixtures::FreeSampleMap();
        world.reset();
    }

    // One world frame from a fixed view, with or without the decal; read back.
    std::vector<uint32_t> Frame(bool bDecal, const plat::Vec3& vOwn) {
        // The eye stands 30 west, 60 above and 50 south of the character and looks straight at it,
        // so the character's point falls on the frame's middle, pixel (200, 150).
        g_Camera.m_matView =
            plat::LookAtLH({vOwn.x - 30.0f, vOwn.y + 60.0f, vOwn.z - 50.0f}, vOwn, {0, 1, 0});
        g_Camera.m_matProj = plat::PerspectiveFovLH(0.9f, static_cast<float>(kW) / kH, 1.0f, 2000.0f);
        device->SetTransform(plat::kTransformView, g_Camera.m_matView);
        device->SetTransform(plat::kTransformProjection, g_Camera.m_matProj);
        device->SetRenderState(plat::rs::kFogTableMode, plat::kFogNone);
        device->Clear(plat::kClearTarget | plat::kClearZBuffer, 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(device->BeginScene(), plat::kOk);
        g_Map.Render();
        // The two frames differ in this branch alone, so any changed pixel comes from the decal.
        // It comes after the map because it adds to the terrain already drawn.
        if (bDecal) {
            EXPECT_EQ(g_LightMapDecal.Update(vOwn), plat::kOk);
            g_LightMapDecal.Render();
        }
        EXPECT_EQ(device->EndScene(), plat::kOk);
        std::vector<uint32_t> px;
        EXPECT_EQ(device->ReadBackBuffer(px), plat::kOk);
        return px;
    }
    // Maps x and y from -1..1 to pixels. The y is turned over because rows count downwards: y = 1
    // gives row 0. A point outside the view gives numbers outside the frame, so callers check
    // before they index.
    std::pair<int, int> Screen(const plat::Vec3& p) const {
        const plat::Vec3 ndc =
            plat::TransformCoord(p, plat::Multiply(g_Camera.m_matView, g_Camera.m_matProj));
        return {static_cast<int>((ndc.x + 1.0f) * 0.5f * kW), static_cast<int>((1.0f - ndc.y) * 0.5f * kH)};
    }
    // Pixels are 0xAARRGGBB: 0xFF804020 gives 0x80, or 128. The at() call throws for an index past
    // the frame.
    static int Red(const std::vector<uint32_t>& px, std::pair<int, int> at) {
        return static_cast<int>(px.at(static_cast<size_t>(at.second * kW + at.first)) >> 16 & 0xFF);
    }

    plat::GfxDevice* device = nullptr;
    std::optional<fixtures::ScopedWorldFrame> world;
    plat::Matrix4 savedOwn;
    static fixtures::WorldGlSuite s_gl;
    static bool s_bOpen;
};

fixtures::WorldGlSuite LightMapDecalGlTest::s_gl;
bool LightMapDecalGlTest::s_bOpen = false;

TEST_F(LightMapDecalGlTest, TheDecalLightsTheGroundUnderTheCharacterOnMapOne) {
    ASSERT_EQ(g_LightMapDecal.Init(device), plat::kOk);
    const int nCellX = 20, nCellZ = 30;
    // Cells are 8 units wide, so cell (20, 30) has its middle at x 164, z 244, which lies in block
    // (10, 15).
    const plat::Vec3 own = {nCellX * 8.0f + 4.0f, g_Map.GetTerrainHeight(nCellX, nCellZ),
                            nCellZ * 8.0f + 4.0f};
    g_Pc.m_MyCharacter.m_matWorld = plat::Translation(own.x, own.y, own.z);
    OpenFrustum open;
    // The visible area is chosen once, before both frames, so that they draw the same terrain.
    ASSERT_TRUE(g_Map.UpdateVisibleArea(nCellX, nCellZ, 0, 0));

    const std::vector<uint32_t> plain = Frame(false, own);
    const std::vector<uint32_t> lit = Frame(true, own);
    ASSERT_EQ(lit.size(), static_cast<size_t>(kW * kH));

    const std::pair<int, int> centre = Screen(own);
    EXPECT_GT(Red(lit, centre), Red(plain, centre) + 60) << "the glow's middle under the character";
    // Far outside the 3 x 3 blocks round the character nothing changes.
    const std::pair<int, int> away = Screen({own.x + 60.0f, own.y, own.z + 60.0f});
    // This point is at x 224, z 304, while the decal's blocks reach from 144 to 192 in x and from
    // 224 to 272 in z. The range check matters because a column outside the frame would still
    // index a valid pixel of another row.
    ASSERT_TRUE(away.first >= 0 && away.first < kW && away.second >= 0 && away.second < kH);
    EXPECT_EQ(lit.at(static_cast<size_t>(away.second * kW + away.first)),
              plain.at(static_cast<size_t>(away.second * kW + away.first)));

    const std::filesystem::path file =
        std::filesystem::path(VERHOLT_SOURCE_DIR) / "tests" / "world" / "golden" / "lightmap_decal_map1.png";
    // Comes last, so a failed ASSERT above ends the test before the golden image is compared or
    // written.
    fixtures::MatchGoldenImage(lit, kW, kH, file);
}

} // namespace
