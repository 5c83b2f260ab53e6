// The terrain drawn by the world render on the GL backend (headless): a
// window filled on another thread shows in the next frame, and fixed views
// of sample maps 1 and 3 (the near tiles fading into the far terrain) match
// the committed pictures tests/world/golden/terrain_map1.png and
// terrain_map3.png. After an intended change, VERHOLT_UPDATE_GOLDEN=1
// writes the pictures anew. The own character's guild-dungeon ring lies on
// the terrain under it and turns from frame to frame.
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "fixtures/GoldenImage.h"
#include "fixtures/HeadlessWindow.h"
#include "fixtures/OpenFrustum.h"
#include "fixtures/SampleFolder.h"
#include "pack/FileManager.h"
#include "platform/DiskPath.h"
#include "platform/GfxDevice.h"
#include "platform/Image.h"
#include "platform/MathOps.h"
#include "platform/Random.h"
#include "platform/Window.h"
#include "player/PcManager.h"
#include "ui/windows/GuildManager.h"
#include "world/Camera.h"
#include "world/Map.h"
#include "world/SceneTint.h"
#include "world/TileTextureSet.h"
#include "world/WaterTextures.h"

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kW = 640, kH = 480;
constexpr uint32_t kClear = 0xFF90A0B0u;
// A pixel differs when a channel is more than kChannelSlack apart; a picture
// matches while at most kDifferingShare of its pixels differ.
constexpr int kChannelSlack = 24;
constexpr double kDifferingShare = 0.003;

int ChannelDistance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8)
        d = std::max(d, std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)));
    return d;
}

class TerrainGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fixtures::OpenHeadlessWindow("terrain test", kW, kH))
            GTEST_SKIP() << "no video driver";
        device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kW, kH});
        if (!device)
            GTEST_SKIP() << "no GL context";
        dir = std::filesystem::temp_directory_path() / ("verholt-terrain-gl-" + std::to_string(::getpid()));
        savedFolder = plat::GameFolder();
        ASSERT_TRUE(fixtures::OpenSampleFolder(dir));
        plat::SetGameFolder(dir.string());
        ASSERT_EQ(OpenErrorLogs(), 1);
        g_pDevice = device.get();
        ASSERT_TRUE(g_Map.InitDeviceObjects(device.get()));
        ASSERT_EQ(g_TileTextureSet.GetTileCount(), 14);
        savedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeMapLoading;
        g_Pc.m_nMapWidth = 64;
        StoreFrameTime(1000);
    }
    void TearDown() override {
        if (!device)
            return;
        g_Map.ClearGroundMarks();
        g_Pc.ReleaseCharacterTextures();
        g_Pc.m_MyEntry.nUnique = -1;
        g_Pc.m_MyEntry.nGuild = -1;
        for (int32_t& guild : g_GuildManager.m_nDungeonGuild)
            guild = -1;
        g_Camera.m_matView = plat::Matrix4::Identity();
        g_Map.FreeMap();
        g_Map.ClearObjects();
        g_Map.ClearMapEffects();
        g_Map.DeleteDeviceObjects();
        g_Map.m_nLoadedMap = -1;
        g_Map.m_nMapSize = 0;
        g_TileTextureSet.Release();
        g_App.m_nGameMode = savedMode;
        g_Pc.m_nMapWidth = 512;
        g_FileManager.CloseAll();
        CloseErrorLogs();
        plat::SetGameFolder(savedFolder);
        g_pDevice = nullptr;
        device.reset();
        plat::QuitVideo();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // One world render from eye toward at; the back buffer.
    std::vector<uint32_t> Frame(const plat::Vec3& eye, const plat::Vec3& at, const plat::Vec3& up,
                                float fFogEnd, float fFar = 2000.0f) {
        g_Camera.m_matView = plat::LookAtLH(eye, at, up);
        device->SetTransform(plat::kTransformView, g_Camera.m_matView);
        device->SetTransform(plat::kTransformProjection,
                             plat::PerspectiveFovLH(0.9f, static_cast<float>(kW) / kH, 1.0f, fFar));
        device->SetRenderState(plat::rs::kFogTableMode, fFogEnd > 0.0f ? plat::kFogLinear : plat::kFogNone);
        device->SetRenderState(plat::rs::kFogStart, std::bit_cast<uint32_t>(fFogEnd * 0.4f));
        device->SetRenderState(plat::rs::kFogEnd, std::bit_cast<uint32_t>(fFogEnd));
        device->Clear(plat::kClearTarget | plat::kClearZBuffer, kClear, 1.0f, 0);
        EXPECT_EQ(device->BeginScene(), plat::kOk);
        g_Map.Render();
        EXPECT_EQ(device->EndScene(), plat::kOk);
        std::vector<uint32_t> px;
        EXPECT_EQ(device->ReadBackBuffer(px), plat::kOk);
        return px;
    }
    // The centre pixel of a view straight down on block (bx, bz).
    uint32_t CentreAbove(int bx, int bz) {
        const float x = 16.0f * bx + 8.0f, z = 16.0f * bz + 8.0f;
        const std::vector<uint32_t> px = Frame({x, 120.0f, z}, {x, 0.0f, z}, {0.0f, 0.0f, 1.0f}, 0.0f);
        return px.at(static_cast<size_t>(kH / 2 * kW + kW / 2));
    }

    std::unique_ptr<plat::GfxDevice> device;
    std::filesystem::path dir;
    std::string savedFolder;
    int savedMode = 0;
};

TEST_F(TerrainGlTest, AWindowFilledOnTheLoaderThreadDrawsInTheNextFrame) {
    // No patch of the far terrain in the frustum: only the window draws.
    OpenFrustum saved;
    for (float(&plane)[4] : g_Camera.m_Planes)
        plane[3] = -1.0f;
    std::thread loader([] {
        ASSERT_TRUE(g_Map.LoadMap(1));
        ASSERT_TRUE(g_Map.UpdateVisibleArea(0, 0, 0, 0)); // blocks 0 .. 17
    });
    loader.join();
    // No sea over the blocks left out of the window.
    ASSERT_LE(g_WaterTextureTable.GetCount(), 255);
    g_Map.m_nWaveTexture = static_cast<uint8_t>(g_WaterTextureTable.GetCount());
    const uint32_t inside = CentreAbove(5, 5);
    EXPECT_GT(ChannelDistance(inside, kClear), 40) << std::hex << inside;
    EXPECT_LE(ChannelDistance(CentreAbove(25, 25), kClear), 2) << "block (25, 25) is outside the window";

    std::thread mover([] { ASSERT_TRUE(g_Map.UpdateVisibleArea(60, 60, 0, 0)); }); // blocks 12 .. 31
    mover.join();
    const uint32_t moved = CentreAbove(25, 25);
    EXPECT_GT(ChannelDistance(moved, kClear), 40) << std::hex << moved;
    EXPECT_LE(ChannelDistance(CentreAbove(5, 5), kClear), 2) << "block (5, 5) left the window";
}

TEST_F(TerrainGlTest, MapOneFromAFixedViewMatchesTheGoldenPicture) {
    plat::CrtSrand(1); // the variants and rotations of the blocks
    ASSERT_TRUE(g_Map.LoadMap(1));
    // Blocks 0 .. 28 by 0 .. 23: the window's far rows fade into the far
    // terrain inside the view.
    OpenFrustum open;
    ASSERT_TRUE(g_Map.UpdateVisibleArea(20, 10, 0, 0));
    const std::vector<uint32_t> px =
        Frame({200.0f, 150.0f, -20.0f}, {220.0f, 10.0f, 220.0f}, {0.0f, 1.0f, 0.0f}, 420.0f);
    ASSERT_EQ(px.size(), static_cast<size_t>(kW * kH));

    const std::filesystem::path file =
        std::filesystem::path(VERHOLT_SOURCE_DIR) / "tests" / "world" / "golden" / "terrain_map1.png";
    fixtures::MatchGoldenImage(px, kW, kH, file, kChannelSlack, kDifferingShare);
}

TEST_F(TerrainGlTest, MapThreeFarTerrainFromAFixedViewMatchesTheGoldenPicture) {
    plat::CrtSrand(1);
    ASSERT_TRUE(g_Map.LoadMap(3));
    g_SceneTint.SetMood(1); // daylight instead of the map's dusk: pale fog, no tint
    g_Pc.m_nMapWidth = 256;
    // The window round block (64, 24); the view looks north up the valley
    // over the hills to the map's far edge.
    OpenFrustum open;
    ASSERT_TRUE(g_Map.UpdateVisibleArea(128, 48, 0, 0));
    ASSERT_GT(g_Map.m_nFarTerrainTriangles, 0);
    const std::vector<uint32_t> px =
        Frame({1024.0f, 260.0f, 120.0f}, {1024.0f, 40.0f, 700.0f}, {0.0f, 1.0f, 0.0f}, 2000.0f, 3000.0f);
    ASSERT_EQ(px.size(), static_cast<size_t>(kW * kH));
    const std::filesystem::path file =
        std::filesystem::path(VERHOLT_SOURCE_DIR) / "tests" / "world" / "golden" / "terrain_map3.png";
    fixtures::MatchGoldenImage(px, kW, kH, file, kChannelSlack, kDifferingShare);
}

// The pixels of a square of side 2 nHalf round the screen centre that differ.
int DifferingNearCentre(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int nHalf) {
    int n = 0;
    for (int y = kH / 2 - nHalf; y < kH / 2 + nHalf; ++y)
        for (int x = kW / 2 - nHalf; x < kW / 2 + nHalf; ++x) {
            const size_t i = static_cast<size_t>(y * kW + x);
            n += ChannelDistance(a.at(i), b.at(i)) > 30;
        }
    return n;
}

TEST_F(TerrainGlTest, TheOwnDungeonRingLiesUnderTheCharacterAndTurns) {
    constexpr int kOwn = 4242, kCellX = 20, kCellZ = 20;
    ASSERT_TRUE(g_Map.LoadMap(1));
    ASSERT_TRUE(g_Map.UpdateVisibleArea(kCellX, kCellZ, 0, 0));
    ASSERT_LE(g_WaterTextureTable.GetCount(), 255);
    g_Map.m_nWaveTexture = static_cast<uint8_t>(g_WaterTextureTable.GetCount());
    for (auto& row : g_Map.m_HeightGrid)
        for (HeightCell& cell : row)
            cell.kind = 0;
    g_Pc.LoadCharacterTextures();
    const float x = 8.0f * kCellX + 4.0f, z = 8.0f * kCellZ + 4.0f;
    const float y = g_Map.GetCellHeight(kCellX, kCellZ);
    g_Pc.m_MyEntry.nUnique = kOwn;
    g_Pc.m_MyEntry.nGuild = 7;
    g_Pc.m_MyEntry.byShowBody = 0;
    g_GuildManager.m_nDungeonGuild[0] = 7;
    g_Pc.m_MyCharacter.m_matWorld = plat::Translation(x, y, z);
    const auto frame = [&] { return Frame({x, y + 90.0f, z}, {x, y, z}, {0.0f, 0.0f, 1.0f}, 0.0f); };

    // Outside the world's game mode no mark is drawn.
    const std::vector<uint32_t> bare = frame();
    g_App.m_nGameMode = CClientApp::kModeWorld;
    const std::vector<uint32_t> first = frame();
    const int mark = g_Map.FindGroundMark(-1, kOwn);
    ASSERT_GE(mark, 0);
    EXPECT_EQ(g_Map.m_GroundMarks[mark].nType, 200);

    // The ring covers the ground round the character, not its middle nor
    // the corners of the view.
    const int ring = DifferingNearCentre(bare, first, 100);
    EXPECT_GT(ring, 2000) << "the ring shows round the character";
    EXPECT_EQ(DifferingNearCentre(bare, first, 6), 0) << "the ring's middle is open";
    EXPECT_EQ(DifferingNearCentre(bare, first, kH / 2) - DifferingNearCentre(bare, first, 150), 0);

    // A quarter turn later the notch has moved: the ring differs from its
    // first frame while covering about as much ground.
    for (int n = 0; n < 89; ++n)
        frame();
    const std::vector<uint32_t> turned = frame();
    EXPECT_NEAR(g_Map.m_GroundMarks[mark].fAngle, 91 * 0.01745f, 1e-3f);
    EXPECT_GT(DifferingNearCentre(first, turned, 100), 100) << "the notch turned";
    EXPECT_NEAR(DifferingNearCentre(bare, turned, 100), ring, ring / 5);
    // VERHOLT_SAVE_MARK_FRAME=<file> keeps the first frame for a look.
    if (const char* pszFile = std::getenv("VERHOLT_SAVE_MARK_FRAME")) {
        std::vector<uint8_t> png;
        std::string error;
        ASSERT_TRUE(plat::EncodePngRgb(first.data(), kW, kH, png, error)) << error;
        std::ofstream(pszFile, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
}

} // namespace
