// Picking: the ray/triangle tests, the pick box, dropped items under the
// cursor, the terrain search with its two stages and its cursor, the water
// quads and the half-cell height, on maps loaded from map files.
#include "MapFixture.h"

#include "app/ClientApp.h"
#include "app/InputManager.h"
#include "app/Mouse.h"
#include "platform/MathOps.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/SkillManager.h"
#include "world/Camera.h"

#include <cmath>

namespace {

using mapfixture::AddMap;
using mapfixture::MapTest;
using mapfixture::NumberedMap;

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
        g_InterfaceManager.m_bMouseCaptured = 0;
        g_SkillManager.m_bDragging = 0;
        g_Pc.m_bInputBlocked = 0;
        g_App.m_nGameMode = m_nSavedMode;
        g_App.m_Settings.bySysMouse = m_bySavedSysMouse;
        g_App.m_nSoftCursorKind = 0;
        g_Pc.m_nMapWidth = m_nSavedWidth;
        g_Pc.m_MyEntry.nCell = 0;
        g_Map.ResetDroppedItems();
        g_Camera = CCamera{};
        if (m_bOwnMouse)
            g_Input.m_pMouse.reset();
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
    bool m_bOwnMouse = false; // the cursor's mouse was made here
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
    for (int flag = 0; flag < 3; ++flag) {
        g_Map.m_bPickFound = 1; // an earlier pick's
        g_InterfaceManager.m_bMouseCaptured = flag == 0;
        g_SkillManager.m_bDragging = flag == 1;
        g_Pc.m_bInputBlocked = flag == 2;
        EXPECT_EQ(g_Map.PickTerrainCell(), plat::kOk) << flag;
        EXPECT_EQ(g_Map.m_nPickedCellX, 3) << flag;
        EXPECT_EQ(g_Map.m_bPickFound, 0) << "nothing found while held: " << flag;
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

// A hilly map seen through the camera: the centres of 200 cells projected to
// screen points and picked back through the cursor's ray are the same cells,
// in the near stage round the own character and in the whole-map stage
// beyond it. The hills are gentler than every view ray, so no cell hides
// behind another or faces away.
TEST_F(PickTest, CellsProjectedToTheScreenArePickedBack) {
    const int n = 64, own = 64;
    MapFileData map = BlankMapFile(n);
    const auto hill = [](int x, int z) {
        return static_cast<int16_t>(std::lround(5.0 * std::sin(x * 0.3) + 4.0 * std::cos(z * 0.25)));
    };
    for (int z = 0; z < 2 * n; ++z)
        for (int x = 0; x < 2 * n; ++x)
            map.cells[static_cast<size_t>(z * 2 * n + x)].height = hill(x, z);
    Load(map, own, own);
    const PickVec eye = {8.0f * own, 420.0f, 8.0f * own - 120.0f};
    g_Camera.m_matView = plat::LookAtLH(eye, {8.0f * own, 0.0f, 8.0f * own}, {0, 1, 0});
    // The screen as the application was made (the pick ray reads it too).
    const float w = static_cast<float>(g_App.CreationWidth()), h = static_cast<float>(g_App.CreationHeight());
    ASSERT_GT(w, 0.0f);
    ASSERT_GT(h, 0.0f);
    g_Camera.m_matProj = plat::PerspectiveFovLH(0.7853982f, w / h, 1.0f, 4000.0f);
    m_bOwnMouse = g_Input.m_pMouse == nullptr;
    if (m_bOwnMouse)
        g_Input.m_pMouse = std::make_unique<CMouse>();
    // The near stage covers blocks 23..40, cells 46..81; it reads the cell
    // flat at its grid point, the whole-map stage through its triangles.
    const auto near = [](int c) { return c >= 46 && c <= 81; };
    int nearCells = 0;
    for (int i = 0; i < 200; ++i) {
        const int x = own - 24 + (i % 20) * 48 / 19, z = own - 18 + (i / 20) * 42 / 9;
        const bool bNear = near(x) && near(z);
        nearCells += bNear;
        const float y = bNear ? hill(x, z) : (hill(x, z + 1) + hill(x + 1, z)) / 2.0f;
        const plat::Vec4 clip = plat::Transform({8.0f * x + 4.0f, y, 8.0f * z + 4.0f},
                                                plat::Multiply(g_Camera.m_matView, g_Camera.m_matProj));
        ASSERT_GT(clip.w, 0.0f);
        const float sx = (clip.x / clip.w + 1.0f) * w / 2.0f, sy = (1.0f - clip.y / clip.w) * h / 2.0f;
        ASSERT_TRUE(sx >= 0 && sx < w && sy >= 0 && sy < h) << x << "," << z << " off the screen";
        g_Input.m_pMouse->m_nCursorX = static_cast<int>(std::lround(sx));
        g_Input.m_pMouse->m_nCursorY = static_cast<int>(std::lround(sy));
        g_Map.m_nPickedCellX = g_Map.m_nPickedCellZ = -1;
        EXPECT_EQ(g_Map.PickTerrainCell(), plat::kFail);
        EXPECT_EQ(g_Map.m_bPickFound, 1) << x << "," << z;
        EXPECT_EQ(g_Map.m_nPickedCellX, x) << x << "," << z;
        EXPECT_EQ(g_Map.m_nPickedCellZ, z) << x << "," << z;
    }
    EXPECT_GT(nearCells, 40);
    EXPECT_LT(nearCells, 160);
}

// The older four-way search: it narrows a power-of-two square down to the
// cell under the ray, and a ray beside the map leaves the pick alone.
TEST_F(PickTest, TheQuadSearchNarrowsToTheCell) {
    MapFileData map = NumberedMap(16);
    map.cells[21 * 32 + 9].kind = 1;
    Load(map, 2, 2);
    g_App.m_Settings.bySysMouse = 0;
    const struct {
        int x, z;
        uint8_t cursor;
    } cases[] = {{0, 0, 0}, {9, 21, 2}, {31, 31, 0}, {17, 3, 0}, {16, 16, 0}};
    for (const auto& c : cases) {
        g_Map.m_bPickFound = 0;
        g_Map.m_vPickStart = {8.0f * c.x + 4.0f, 9000.0f, 8.0f * c.z + 4.0f};
        g_Map.m_vPickDir = {0, -1, 0};
        g_Map.PickTerrainQuad(0, 0, 32);
        EXPECT_EQ(g_Map.m_bPickFound, 1) << c.x << "," << c.z;
        EXPECT_EQ(g_Map.m_nPickedCellX, c.x);
        EXPECT_EQ(g_Map.m_nPickedCellZ, c.z);
        EXPECT_EQ(g_App.m_nSoftCursorKind, c.cursor) << c.x << "," << c.z;
    }
    g_Map.m_bPickFound = 0;
    g_Map.m_vPickStart = {-50, 9000, 40};
    g_Map.PickTerrainQuad(0, 0, 32);
    EXPECT_EQ(g_Map.m_bPickFound, 0);
    EXPECT_EQ(g_Map.m_nPickedCellX, 16);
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
    g_InterfaceManager.m_bMouseCaptured = 1;
    g_Map.m_nHoveredDroppedItem = 5;
    EXPECT_FALSE(g_Map.PickDroppedItem());
    EXPECT_EQ(g_Map.m_nHoveredDroppedItem, 5) << "untouched while the mouse is held";
}

} // namespace
