// The own character's guild-dungeon ring on sample map 1, drawn by the world
// render on the GL backend (headless): it lies on the terrain under the
// character and turns from frame to frame.
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "fixtures/HeadlessWindow.h"
#include "fixtures/SampleFolder.h"
#include "pack/FileManager.h"
#include "platform/DiskPath.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "platform/Window.h"
#include "player/PcManager.h"
#include "ui/windows/GuildManager.h"
#include "world/Camera.h"
#include "world/Map.h"
#include "world/TileTextureSet.h"
#include "world/WaterTextures.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

constexpr int kMarkW = 320, kMarkH = 240;
constexpr uint32_t kMarkClear = 0xFF90A0B0u;
constexpr int kMarkOwn = 4242;

// Gives the largest difference among the three low bytes of two pixels. The top byte is ignored,
// so alpha does not count; 0xFF90A0B0 against 0xFF90A0A0 gives 16.
int MarkChannelDistance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8)
        d = std::max(d, std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)));
    return d;
}

// The map, the character tables and the camera are globals that outlive a test, so TearDown puts
// back by hand what SetUp, the test body and Frame changed.
class GroundMarkGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fixtures::OpenHeadlessWindow("ground mark test", kMarkW, kMarkH))
            GTEST_SKIP() << "no video driver";
        device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kMarkW, kMarkH});
        if (!device)
            GTEST_SKIP() << "no GL context";
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir = std::filesystem::temp_directory_path() / ("verholt-mark-gl-" + std::to_string(::getpid()));
        // Must be read before SetGameFolder replaces it, as TearDown restores this value.
        savedFolder = plat::GameFolder();
        ASSERT_TRUE(fixtures::OpenSampleFolder(dir));
        plat::SetGameFolder(dir.string());
        ASSERT_EQ(OpenErrorLogs(), 1);
        g_pDevice = device.get();
        ASSERT_TRUE(g_Map.InitDeviceObjects(device.get()));
        g_Pc.LoadCharacterTextures();
        savedMode = g_App.m_nGameMode;
        g_Pc.m_nMapWidth = 64;
        StoreFrameTime(1000);
    }
    void TearDown() override {
        // gtest runs TearDown even after a skip in SetUp. Without a device, none of the globals
        // below were touched and savedFolder is still empty.
        if (!device)
            return;
        g_Map.ClearGroundMarks();
        g_Map.FreeMap();
        g_Map.DeleteDeviceObjects();
        g_Map.m_nLoadedMap = -1;
        g_Map.m_nMapSize = 0;
        g_TileTextureSet.Release();
        g_Pc.ReleaseCharacterTextures();
        g_Pc.m_MyEntry.nUnique = -1;
        g_Pc.m_MyEntry.nGuild = -1;
        for (int32_t& guild : g_GuildManager.m_nDungeonGuild)
            guild = -1;
        g_Camera.m_matView = plat::Matrix4::Identity();
        g_App.m_nGameMode = savedMode;
        g_Pc.m_nMapWidth = 512;
        g_FileManager.CloseAll();
        CloseErrorLogs();
        plat::SetGameFolder(savedFolder);
        // The device goes only after the map, the tile textures and the character textures have
        // been released, and the global is nulled first so that it never dangles.
        g_pDevice = nullptr;
        device.reset();
        plat::QuitVideo();
        std::error_code ec;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::filesystem::remove_all(dir, ec);
    }

    // One world render straight down on (x, z); the back buffer.
    std::vector<uint32_t> Frame(float x, float y, float z) {
        // The up vector is +z because the camera looks straight down; +y would be parallel to the
        // view direction and leave the basis undefined.
        const plat::Matrix4 view = plat::LookAtLH({x, y + 90.0f, z}, {x, y, z}, {0.0f, 0.0f, 1.0f});
        // The view goes to both the camera and the device. A mark's texture matrix is built from
        // the camera's view while the terrain is drawn with the device's, so the two must agree
        // for the ring to lie in the right place.
        g_Camera.m_matView = view;
        device->SetTransform(plat::kTransformView, view);
        device->SetTransform(
            plat::kTransformProjection,
            plat::PerspectiveFovLH(0.9f, static_cast<float>(kMarkW) / kMarkH, 1.0f, 2000.0f));
        device->SetRenderState(plat::rs::kFogTableMode, plat::kFogNone);
        device->Clear(plat::kClearTarget | plat::kClearZBuffer, kMarkClear, 1.0f, 0);
        EXPECT_EQ(device->BeginScene(), plat::kOk);
        g_Map.Render();
        EXPECT_EQ(device->EndScene(), plat::kOk);
        std::vector<uint32_t> px;
        EXPECT_EQ(device->ReadBackBuffer(px), plat::kOk);
        return px;
    }
    // The pixels of a square round the screen centre that differ.
    static int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int nHalf) {
        // nHalf = 60 covers 120 x 120 pixels, x from 100 to 219 and y from 60 to 179. The
        // threshold of 30 leaves out small colour differences.
        int n = 0;
        for (int y = kMarkH / 2 - nHalf; y < kMarkH / 2 + nHalf; ++y)
            for (int x = kMarkW / 2 - nHalf; x < kMarkW / 2 + nHalf; ++x) {
                const size_t i = static_cast<size_t>(y * kMarkW + x);
                n += MarkChannelDistance(a.at(i), b.at(i)) > 30;
            }
        return n;
    }

    std::unique_ptr<plat::GfxDevice> device;
    std::filesystem::path dir;
    std::string savedFolder;
    int savedMode = 0;
};

TEST_F(GroundMarkGlTest, TheOwnDungeonRingLiesUnderTheCharacterAndTurns) {
    ASSERT_TRUE(g_Map.LoadMap(1));
    constexpr int kCellX = 20, kCellZ = 20;
    ASSERT_TRUE(g_Map.UpdateVisibleArea(kCellX, kCellZ, 0, 0));
    // The cast below keeps 8 bits; a count of 256 would turn into index 0.
    ASSERT_LE(g_WaterTextureTable.GetCount(), 255);
    g_Map.m_nWaveTexture = static_cast<uint8_t>(g_WaterTextureTable.GetCount());
    for (auto& row : g_Map.m_HeightGrid)
        for (HeightCell& cell : row)
            cell.kind = 0;
    // Cells are 8 units wide, so adding 4 gives the middle of the cell: 8 * 20 + 4 = 164.
    const float x = 8.0f * kCellX + 4.0f, z = 8.0f * kCellZ + 4.0f;
    const float y = g_Map.GetCellHeight(kCellX, kCellZ);
    g_Pc.m_MyEntry.nUnique = kMarkOwn;
    g_Pc.m_MyEntry.nGuild = 7;
    g_Pc.m_MyEntry.byShowBody = 0;
    // Matching the own guild to dungeon slot 0 is what leads to mark type 200 below.
    g_GuildManager.m_nDungeonGuild[0] = 7;
    g_Pc.m_MyCharacter.m_matWorld = plat::Translation(x, y, z);

    // Outside the world's game mode no mark is drawn.
    g_App.m_nGameMode = CClientApp::kModeMapLoading;
    // This frame without the mark is the baseline for the comparisons below. It must come first,
    // and it does not turn the ring.
    const std::vector<uint32_t> bare = Frame(x, y, z);
    g_App.m_nGameMode = CClientApp::kModeWorld;
    const std::vector<uint32_t> first = Frame(x, y, z);
    const int mark = g_Map.FindGroundMark(-1, kMarkOwn);
    ASSERT_GE(mark, 0);
    EXPECT_EQ(g_Map.m_GroundMarks[mark].nType, 200);

    // The ring covers the ground round the character but not its middle
    // nor the corners of the view.
    const int ring = Differing(bare, first, 60);
    EXPECT_GT(ring, 800) << "the ring shows round the character";
    // Half a side of 4 checks the 8 x 8 pixels at the centre, where not one may differ.
    EXPECT_EQ(Differing(bare, first, 4), 0) << "the ring's middle is open";
    const size_t corner = static_cast<size_t>(5 * kMarkW + 5);
    EXPECT_LE(MarkChannelDistance(bare.at(corner), first.at(corner)), 2);

    // A quarter turn later the notch has moved: the ring differs from its
    // first frame while covering about as much ground.
    for (int frame = 0; frame < 89; ++frame)
        Frame(x, y, z);
    const std::vector<uint32_t> turned = Frame(x, y, z);
    // The first frame, the 89 in the loop and this last one make 91 steps of 0.01745, about one
    // degree each, so the angle is near 1.588.
    EXPECT_NEAR(g_Map.m_GroundMarks[mark].fAngle, 91 * 0.01745f, 1e-3f);
    EXPECT_GT(Differing(first, turned, 60), 40) << "the notch turned";
    // Integer division allows a fifth either way; a ring of 1000 pixels may come back as 800 to
    // 1200.
    EXPECT_NEAR(Differing(bare, turned, 60), ring, ring / 5);
}

} // namespace
