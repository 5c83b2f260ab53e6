// The terrain drawn by the world render on the GL backend (headless): a
// window filled on another thread shows in the next frame, and fixed views
// of sample maps 1 and 3 (the near tiles fading into the far terrain) match
// the committed pictures tests/world/golden/terrain_map1.png and
// terrain_map3.png. After an intended change, VERHOLT_UPDATE_GOLDEN=1
// writes the pictures anew. The own character's guild-dungeon ring lies on
// the terrain under it and turns from frame to frame. The plants of map 1's
// decoration areas stand there cut out of their pictures and sway.
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "fixtures/GoldenImage.h"
#include "fixtures/HeadlessWindow.h"
#include "fixtures/OpenFrustum.h"
#include "fixtures/SampleFolder.h"
#include "fixtures/TempFolder.h"
#include "pack/FileManager.h"
#include "platform/DiskPath.h"
#include "platform/GfxBuffer.h"
#include "platform/GfxDevice.h"
#include "platform/Image.h"
#include "platform/MathOps.h"
#include "platform/Random.h"
#include "platform/Window.h"
#include "player/PcManager.h"
#include "ui/windows/GuildManager.h"
#include "world/Camera.h"
#include "world/Environment.h"
#include "world/GrassTextures.h"
#include "world/Map.h"
#include "world/SceneTint.h"
#include "world/TileTextureSet.h"
#include "world/WaterTextures.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <thread>
#include <unistd.h>
#include <vector>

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
        dir = fixtures::MakeTempFolder("verholt-terrain-gl");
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
        g_Environment.Release();
        g_GrassTextures.Release();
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

// The window's inner blocks drawn by tile texture give the picture of the
// window's order to the pixel: views from over the inner blocks toward the
// fading border, across the map, obliquely and straight down on the border.
// (From beyond the inner blocks, low over the border, they would not: a
// border block in front of an inner one blends over it instead of over what
// lies behind.)
TEST_F(TerrainGlTest, InnerBlocksByTextureDrawTheWindowOrdersPicture) {
    plat::CrtSrand(3);
    ASSERT_TRUE(g_Map.LoadMap(1));
    g_Map.m_bWaveGrid = 0;                              // its waves move from frame to frame
    ASSERT_TRUE(g_Map.UpdateVisibleArea(40, 40, 0, 0)); // blocks 2 .. 31, inner 6 .. 27
    const struct {
        plat::Vec3 eye, at, up;
    } views[] = {
        {{260.0f, 90.0f, 200.0f}, {260.0f, 0.0f, 560.0f}, {0.0f, 1.0f, 0.0f}},
        {{300.0f, 40.0f, 300.0f}, {60.0f, 0.0f, 120.0f}, {0.0f, 1.0f, 0.0f}},
        {{110.0f, 160.0f, 250.0f}, {70.0f, 0.0f, 250.0f}, {0.0f, 1.0f, 0.0f}},
        {{104.0f, 150.0f, 250.0f}, {100.0f, 0.0f, 250.0f}, {0.0f, 0.0f, 1.0f}},
    };
    for (const auto& v : views) {
        g_Map.m_bWindowCoreOpaque = true;
        const std::vector<uint32_t> grouped = Frame(v.eye, v.at, v.up, 420.0f);
        ASSERT_TRUE(g_Map.CanGroupWindowCore(*device)) << v.eye.x << "," << v.eye.z;
        g_Map.m_bWindowCoreOpaque = false; // the window's order
        const std::vector<uint32_t> ordered = Frame(v.eye, v.at, v.up, 420.0f);
        ASSERT_FALSE(g_Map.CanGroupWindowCore(*device));
        ASSERT_EQ(grouped.size(), ordered.size());
        size_t differing = 0;
        for (size_t i = 0; i < grouped.size(); ++i)
            differing += grouped[i] != ordered[i] ? 1 : 0;
        EXPECT_EQ(differing, 0u) << v.eye.x << "," << v.eye.z;
    }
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

// Screen pixels covered by the plants' quads, drawn from their definitions'
// current vertices.
class PlantMask {
public:
    explicit PlantMask(const plat::Matrix4& viewProj) : m_viewProj(viewProj), m_cover(kW * kH, 0) {}
    // The plant's two quads from the share fFrom of their height upward.
    void Add(const DecorationRecord& plant, float fFrom = 0.0f) {
        struct V {
            float x, y, z, u, v;
        };
        V v[8];
        const std::vector<uint8_t> bytes = plant.pDefinition->m_pVB->ReadBytes();
        ASSERT_EQ(bytes.size(), sizeof(v));
        std::memcpy(v, bytes.data(), sizeof(v));
        for (int q = 0; q < 2; ++q) {
            plat::Vec3 c[4]; // bottom left, bottom right, top left, top right
            for (int k = 0; k < 4; ++k)
                c[k] = {v[4 * q + k].x, v[4 * q + k].y, v[4 * q + k].z};
            for (int k = 0; k < 2; ++k) {
                const plat::Vec3 top = c[k + 2];
                c[k] = {c[k].x + (top.x - c[k].x) * fFrom, c[k].y + (top.y - c[k].y) * fFrom,
                        c[k].z + (top.z - c[k].z) * fFrom};
            }
            ScreenPoint s[4];
            for (int k = 0; k < 4; ++k)
                s[k] = Project(plat::TransformCoord(c[k], plant.matWorld));
            Fill(s[0], s[1], s[2]);
            Fill(s[1], s[3], s[2]);
        }
    }
    bool At(int x, int y) const { return m_cover[static_cast<size_t>(y * kW + x)] != 0; }
    // Covered or next to a covered pixel (edges that a draw rounds outward).
    bool Near(int x, int y) const {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (x + dx >= 0 && x + dx < kW && y + dy >= 0 && y + dy < kH && At(x + dx, y + dy))
                    return true;
        return false;
    }
    int Count() const { return static_cast<int>(std::count(m_cover.begin(), m_cover.end(), 1)); }

private:
    struct ScreenPoint {
        float x, y;
    };
    ScreenPoint Project(const plat::Vec3& p) const {
        const plat::Vec3 ndc = plat::TransformCoord(p, m_viewProj);
        return {(ndc.x + 1.0f) * 0.5f * kW, (1.0f - ndc.y) * 0.5f * kH};
    }
    static float Edge(ScreenPoint a, ScreenPoint b, float x, float y) {
        return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    }
    void Fill(ScreenPoint a, ScreenPoint b, ScreenPoint c) {
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
        const int x1 = std::min(kW - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
        const int y1 = std::min(kH - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                const float e0 = Edge(a, b, px, py), e1 = Edge(b, c, px, py), e2 = Edge(c, a, px, py);
                if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0))
                    m_cover[static_cast<size_t>(y * kW + x)] = 1;
            }
    }
    plat::Matrix4 m_viewProj;
    std::vector<uint8_t> m_cover;
};

TEST_F(TerrainGlTest, MapOnePlantsStandInTheirAreasCutOutAndSway) {
    ResetLoadedPlantDefinitions();
    ASSERT_TRUE(g_GrassTextures.Load(device.get()));
    ASSERT_EQ(g_Environment.Load(device.get()), plat::kOk);
    ASSERT_TRUE(g_Map.LoadMap(1));
    ASSERT_TRUE(g_Map.UpdateVisibleArea(20, 24, 0, 0));
    ASSERT_LE(g_WaterTextureTable.GetCount(), 255);
    g_Map.m_nWaveTexture = static_cast<uint8_t>(g_WaterTextureTable.GetCount());

    // The sample's two areas lie round the start cell (20, 24), one dense
    // and one sparse; scattered again with a fixed seed.
    CDecorationList& list = g_Map.m_DecorationList;
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.m_Areas[0].density, 10);
    EXPECT_EQ(list.m_Areas[1].density, 3);
    const std::vector<MapDecorationArea> areas = list.m_Areas;
    list.SetAreas(areas);
    for (int i = 0; i < list.GetCount(); ++i) {
        EXPECT_LE(std::abs(areas[static_cast<size_t>(i)].cellX - 20), 8);
        EXPECT_LE(std::abs(areas[static_cast<size_t>(i)].cellZ - 24), 8);
        g_Map.ScatterPlants(i, 7);
        ASSERT_FALSE(list.m_Plants[static_cast<size_t>(i)].empty()) << i;
    }

    const plat::Vec3 target = {165.0f, 20.0f, 185.0f}, eye = {150.0f, 110.0f, 105.0f};
    g_Camera.m_vTarget = target;
    g_Camera.m_vEyeOffset = {eye.x - target.x, eye.y - target.y, eye.z - target.z};
    {
        OpenFrustum open;
        g_Map.UpdateDecorationVisibility();
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(list.m_Visible[static_cast<size_t>(i)], 1) << i;
        EXPECT_LT(list.m_Distances[static_cast<size_t>(i)], 250.0f) << i;
    }
    const plat::Matrix4 viewProj =
        plat::Multiply(plat::LookAtLH(eye, target, {0.0f, 1.0f, 0.0f}),
                       plat::PerspectiveFovLH(0.9f, static_cast<float>(kW) / kH, 1.0f, 2000.0f));
    // A frame at a time and the plants' quads and all but their feet (the
    // lowest quarter) then.
    struct PlantFrame {
        std::vector<uint32_t> px;
        PlantMask all, upper;
    };
    const auto frame = [&](uint32_t dwNow) {
        StoreFrameTime(dwNow);
        g_Environment.Update(dwNow);
        PlantFrame f{Frame(eye, target, {0.0f, 1.0f, 0.0f}, 0.0f), PlantMask(viewProj), PlantMask(viewProj)};
        for (const auto& area : list.m_Plants)
            for (const DecorationRecord& plant : area) {
                f.all.Add(plant);
                f.upper.Add(plant, 0.25f);
            }
        return f;
    };
    for (MapDecorationArea& area : list.m_Areas)
        area.active = 0;
    const std::vector<uint32_t> bare = frame(5000).px;
    for (MapDecorationArea& area : list.m_Areas)
        area.active = 1;
    const PlantFrame plants = frame(5000);
    const PlantFrame swayed = frame(6000);

    int nChanged = 0, nOutside = 0, nSwayed = 0, nSwayedOutside = 0, nSwayedUpper = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const size_t i = static_cast<size_t>(y * kW + x);
            if (ChannelDistance(bare[i], plants.px[i]) > 8) {
                ++nChanged;
                nOutside += !plants.all.Near(x, y);
            }
            if (ChannelDistance(plants.px[i], swayed.px[i]) > 8) {
                ++nSwayed;
                nSwayedOutside += !plants.all.Near(x, y) && !swayed.all.Near(x, y);
                nSwayedUpper += plants.upper.At(x, y) || swayed.upper.At(x, y);
            }
        }
    // Plants show, and only on their quads.
    EXPECT_GT(nChanged, 300);
    EXPECT_EQ(nOutside, 0);
    // The key colour is cut out: most of the quads show the ground behind.
    EXPECT_LT(nChanged, plants.all.Count() * 6 / 10) << nChanged << " of " << plants.all.Count();
    // A second later the tops have moved, the feet stayed: the changes lie
    // on the plants, nearly all above their feet.
    EXPECT_GT(nSwayed, 100);
    EXPECT_EQ(nSwayedOutside, 0);
    EXPECT_GT(nSwayedUpper, nSwayed * 8 / 10) << nSwayedUpper << " of " << nSwayed;
    // VERHOLT_SAVE_PLANT_FRAME=<file> keeps the frame with plants for a look.
    if (const char* pszFile = std::getenv("VERHOLT_SAVE_PLANT_FRAME")) {
        std::vector<uint8_t> png;
        std::string error;
        ASSERT_TRUE(plat::EncodePngRgb(plants.px.data(), kW, kH, png, error)) << error;
        std::ofstream(pszFile, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    g_Environment.Release();
    g_GrassTextures.Release();
}

} // namespace
