// Picking: the ray/triangle tests, the pick box, dropped items under the
// cursor, the terrain search with its two stages and its cursor, the water
// quads and the half-cell height, on maps loaded from map files.
#include "MapFixture.h"

#include "app/ClientApp.h"
#include "app/WorldInputPending.h"
#include "player/PcManager.h"

#include <cmath>

namespace {

using mapfixture::AddMap;
using mapfixture::MapTest;

using PickVec = plat::Vec3;

TEST(RayTriangleTest, TheSixStepsAndTheSide) {
    const PickVec a = {0, 0, 0}, b = {0, 0, 1}, c = {1, 0, 0};
    const struct {
        const char* what;
        PickVec start, dir;
        bool hit;
        int side;
    } cases[] = {
        {"from above", {0.25f, 5, 0.25f}, {0, -1, 0}, true, 1},
        {"from below", {0.25f, -5, 0.25f}, {0, 1, 0}, true, 0},
        {"through the edge u + v = det", {0.5f, 5, 0.5f}, {0, -1, 0}, true, 1},
        {"through a corner", {0, 5, 0}, {0, -1, 0}, true, 1},
        {"beside the edge", {0.51f, 5, 0.51f}, {0, -1, 0}, false, 0},
        {"parallel", {0.25f, 0, -3}, {0, 0, 1}, false, 0},
        {"nearly parallel, det under 0.0001", {0.25f, 0.00001f, -3}, {0, -0.00009f, 1}, false, 0},
    };
    for (const auto& c0 : cases) {
        float t = -1, u = -1, v = -1;
        int side = -1;
        EXPECT_EQ(CMapBase::IntersectRayTriangle(c0.start, c0.dir, a, b, c, &t, &u, &v), c0.hit) << c0.what;
        EXPECT_EQ(CMapBase::IntersectRayTriangleSided(c0.start, c0.dir, a, b, c, &t, &u, &v, &side), c0.hit)
            << c0.what;
        if (c0.hit) {
            EXPECT_EQ(side, c0.side) << c0.what;
            EXPECT_NEAR(t, 5.0f, 1e-5f) << c0.what;
        }
    }
}

TEST(PickBoxTest, CornersAreOrderedAndTheBoxIsHitInFront) {
    PickVec lo = {2, 3, -1}, hi = {-2, -3, 1};
    CMapBase::OrderBoxCorners(lo, hi);
    EXPECT_EQ(lo.x, -2);
    EXPECT_EQ(lo.y, -3);
    EXPECT_EQ(lo.z, -1);
    EXPECT_EQ(hi.x, 2);
    EXPECT_EQ(hi.y, 3);
    EXPECT_EQ(hi.z, 1);
    const PickVec bmin = {0, 0, 0}, bmax = {4, 4, 4};
    const struct {
        const char* what;
        PickVec start, dir;
        bool hit;
    } cases[] = {
        {"down through the top", {2, 10, 2}, {0, -1, 0}, true},
        {"through a side", {-5, 2, 2}, {1, 0, 0}, true},
        {"beside it", {-5, 2, 6}, {1, 0, 0}, false},
        {"the box behind the eye", {2, 10, 2}, {0, 1, 0}, false},
        {"under its bottom, level", {-5, -1, 2}, {1, 0, 0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMapBase::IntersectPickBox(c.start, c.dir, bmin, bmax), c.hit) << c.what;
}

class PickTest : public MapTest {
protected:
    void SetUp() override {
        MapTest::SetUp();
        m_nSavedMode = g_App.m_nGameMode;
        m_nSavedWidth = g_Pc.m_nMapWidth;
        m_bySavedSysMouse = g_App.m_Settings.bySysMouse;
        g_App.m_nGameMode = CClientApp::kModeWorld;
    }
    void TearDown() override {
        g_WorldInputPending = WorldInputPending{};
        g_Pc.m_bInputBlocked = 0;
        g_App.m_nGameMode = m_nSavedMode;
        g_App.m_Settings.bySysMouse = m_bySavedSysMouse;
        g_App.m_nSoftCursorKind = 0;
        g_Pc.m_nMapWidth = m_nSavedWidth;
        g_Pc.m_MyEntry.nCell = 0;
        g_Map.ResetDroppedItems();
        MapTest::TearDown();
    }
    // Map 1 of n blocks from the map file, every block drawn, the own
    // character at cell (ownX, ownZ).
    void Load(const MapFileData& map, int ownX, int ownZ) {
        fixtures::PackMembers members;
        AddMap(members, 1, WriteMapFile(map, 0, 0));
        Start(members);
        ASSERT_TRUE(g_Map.LoadMap(1));
        const int n = map.MapSize();
        g_Pc.m_nMapWidth = 2 * n;
        g_Pc.m_MyEntry.nCell = ownZ * 2 * n + ownX;
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x)
                g_Map.m_TerrainBlocks[z][x].visible = 1;
    }
    // Straight down onto the middle of a cell.
    static void PickDown(int x, int z) {
        g_Map.PickTerrainAlong({8.0f * x + 4.0f, 500.0f, 8.0f * z + 4.0f}, {0, -1, 0});
    }
    int m_nSavedMode = 0;
    int m_nSavedWidth = 512;
    uint8_t m_bySavedSysMouse = 0;
};

TEST_F(PickTest, TheNearStageReachesEightBlocksTheSecondStageFurther) {
    Load(BlankMapFile(64), 40, 40); // own block 20
    const struct {
        int x;
        bool near;
    } cases[] = {{2 * 28, true},      {2 * 28 + 1, true}, {2 * 29, false},
                 {2 * 29 + 1, false}, {2 * 11, true},     {2 * 10 + 1, false}};
    for (const auto& c : cases) {
        g_Map.m_bPickFound = 0;
        g_Map.m_vPickStart = {8.0f * c.x + 4.0f, 500.0f, 8.0f * 40 + 4.0f};
        g_Map.m_vPickDir = {0, -1, 0};
        EXPECT_EQ(g_Map.PickNearTerrain() == plat::kOk, c.near) << c.x;
        PickDown(c.x, 40);
        EXPECT_EQ(g_Map.m_bPickFound, 1) << c.x;
        EXPECT_EQ(g_Map.m_nPickedCellX, c.x);
        EXPECT_EQ(g_Map.m_nPickedCellZ, 40);
    }
    // The second stage needs the cell drawn: near the own character its
    // block's visible flag.
    g_Map.m_TerrainBlocks[20][29].visible = 0;
    PickDown(2 * 29, 40);
    EXPECT_EQ(g_Map.m_bPickFound, 0);
}

TEST_F(PickTest, TheSkyLeavesThePickedCellAndTheCursor) {
    Load(BlankMapFile(16), 10, 10);
    PickDown(12, 9);
    ASSERT_EQ(g_Map.m_bPickFound, 1);
    g_Map.PickTerrainAlong({100, 50, 100}, {0.3f, 1.0f, 0.2f});
    EXPECT_EQ(g_Map.m_bPickFound, 0);
    EXPECT_EQ(g_Map.m_nPickedCellX, 12);
    EXPECT_EQ(g_Map.m_nPickedCellZ, 9);
}

TEST_F(PickTest, BlockedCellsTurnTheCursor) {
    MapFileData map = BlankMapFile(16);
    map.cells[9 * 32 + 12].kind = 1;
    Load(map, 10, 10);
    // (The hardware cursor needs a window: the software kind here.)
    g_App.m_Settings.bySysMouse = 0;
    PickDown(12, 9);
    EXPECT_EQ(g_App.m_nSoftCursorKind, 2);
    PickDown(13, 9);
    EXPECT_EQ(g_App.m_nSoftCursorKind, 0);
}

TEST_F(PickTest, NoSearchWhileTheMouseIsHeld) {
    Load(BlankMapFile(16), 10, 10);
    g_Map.m_nPickedCellX = 3;
    g_Map.m_bPickFound = 0;
    for (int flag = 0; flag < 3; ++flag) {
        g_WorldInputPending.bMouseCaptured = flag == 0;
        g_WorldInputPending.bMouseDragged = flag == 1;
        g_Pc.m_bInputBlocked = flag == 2;
        EXPECT_EQ(g_Map.PickTerrainCell(), plat::kOk) << flag;
        EXPECT_EQ(g_Map.m_nPickedCellX, 3) << flag;
    }
}

TEST_F(PickTest, WaterQuadsAndTheHalfCellHeight) {
    MapFileData map = BlankMapFile(8);
    for (int z = 4; z < 6; ++z)
        for (int x = 4; x < 6; ++x)
            map.cells[static_cast<size_t>(z * 16 + x)].kind = 14;
    map.cells[5 * 16 + 6].kind = 14; // a shore: three of four
    map.cells[4 * 16 + 6].kind = 0;
    // Block (1, 1) slopes: corner heights y0 = 10 (x0, z0), y1 = 20 (x0, z1),
    // y2 = 40 (x1, z1), y3 = 30 (x1, z0); the last block column 7 is flat at 50.
    auto corner = [&](int x, int z) -> int16_t& { return map.vertexHeights[static_cast<size_t>(z * 9 + x)]; };
    corner(1, 1) = 10;
    corner(1, 2) = 20;
    corner(2, 2) = 40;
    corner(2, 1) = 30;
    for (int z = 0; z <= 8; ++z)
        corner(7, z) = corner(8, z) = 50;
    Load(map, 2, 2);
    EXPECT_TRUE(g_Map.IsWaterQuad(4, 4));
    EXPECT_FALSE(g_Map.IsWaterQuad(5, 4)) << "a shore";
    EXPECT_FALSE(g_Map.IsWaterQuad(-1, 4));
    const struct {
        int x, z;
        float h;
    } cases[] = {
        {2, 2, ((10 + 30) / 2.0f + (10 + 20) / 2.0f) / 2.0f}, // even, even
        {2, 3, ((20 + 30) / 2.0f + 20) / 2.0f},               // even, odd
        {3, 3, ((40 + 30) / 2.0f + (20 + 40) / 2.0f) / 2.0f}, // odd, odd
        {3, 2, ((20 + 30) / 2.0f + 30) / 2.0f},               // odd, even
        {15, 4, 50.0f},                                       // 2N - 1: the last block column
        {16, 4, 0.0f},                                        // 2N
        {-1, 4, 0.0f},
        {4, -1, 0.0f},
        {6, 6, 0.0f}, // a flat block: the same for every parity
        {6, 7, 0.0f},
        {7, 7, 0.0f},
        {7, 6, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(g_Map.GetCellHeight(c.x, c.z), c.h) << c.x << "," << c.z;
}

// A hilly map: cells projected from the eye are picked back as themselves.
TEST_F(PickTest, CellsSeenFromTheEyeArePickedBack) {
    const int n = 32;
    MapFileData map = BlankMapFile(n);
    for (int z = 0; z < 2 * n; ++z)
        for (int x = 0; x < 2 * n; ++x)
            map.cells[static_cast<size_t>(z * 2 * n + x)].height =
                static_cast<int16_t>(std::lround(12.0 * std::sin(x * 0.3) + 9.0 * std::cos(z * 0.25)));
    Load(map, 32, 32);
    const PickVec eye = {8.0f * 32, 260.0f, 8.0f * 20};
    int same = 0, tried = 0;
    for (int i = 0; i < 200; ++i) {
        const int x = 16 + (i * 7) % 32, z = 16 + (i * 13) % 28;
        const PickVec target = {8.0f * x + 4.0f, static_cast<float>(g_Map.m_HeightGrid[z][x].height),
                                8.0f * z + 4.0f};
        g_Map.PickTerrainAlong(eye, {target.x - eye.x, target.y - eye.y, target.z - eye.z});
        ++tried;
        if (g_Map.m_bPickFound == 1 && g_Map.m_nPickedCellX == x && g_Map.m_nPickedCellZ == z)
            ++same;
    }
    // Cells hidden behind a nearer hill may give way to that hill.
    EXPECT_GE(same, tried * 9 / 10) << same << " of " << tried;
}

TEST_F(PickTest, DroppedItemsUnderTheCursor) {
    Load(BlankMapFile(16), 10, 10);
    g_Map.AddDroppedItem(0x01010001, 1, 0, 10 * 32 + 12, 10 * 32 + 12);
    g_Map.AddDroppedItem(0x01010001, 2, 0, 10 * 32 + 14, 10 * 32 + 14);
    const PickVec down = {0, -1, 0};
    g_App.m_Settings.bySysMouse = 0;
    EXPECT_TRUE(g_Map.PickDroppedItemAlong({12 * 8 + 4, 100, 10 * 8 + 4}, down));
    EXPECT_EQ(g_Map.m_nHoveredDroppedItem, 0);
    EXPECT_EQ(g_App.m_nSoftCursorKind, 4);
    g_App.m_nSoftCursorKind = 0;
    EXPECT_FALSE(g_Map.PickDroppedItemAlong({13 * 8 + 4, 100, 10 * 8 + 4}, down));
    EXPECT_EQ(g_Map.m_nHoveredDroppedItem, -1);
    EXPECT_EQ(g_App.m_nSoftCursorKind, 0);
    // Taken: sinking it stays pickable, turning into a live item it is not.
    g_Map.TakeDroppedItem(0x01010001, 1, 0);
    EXPECT_TRUE(g_Map.PickDroppedItemAlong({12 * 8 + 4, 100, 10 * 8 + 4}, down));
    g_Map.TakeDroppedItem(0x01010001, 2, 1);
    EXPECT_FALSE(g_Map.PickDroppedItemAlong({14 * 8 + 4, 100, 10 * 8 + 4}, down));
    g_WorldInputPending.bMouseCaptured = 1;
    g_Map.m_nHoveredDroppedItem = 5;
    EXPECT_FALSE(g_Map.PickDroppedItem());
    EXPECT_EQ(g_Map.m_nHoveredDroppedItem, 5) << "untouched while the mouse is held";
}

} // namespace
