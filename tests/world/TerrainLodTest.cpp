// The far terrain's level of detail on synthetic height fields: the coarse
// mesh of a flat map, the near square left out, the frustum's patches, the
// crack-free trees, an exhausted pool, the vertex colour and coordinates.
#include "world/TerrainLod.h"
#include "fixtures/OpenFrustum.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

// Ordered by x and then z, so that points can be map keys and std::min and std::max can put an
// edge's two ends in one fixed order.
struct LodPoint {
    int x, z;
    bool operator<(const LodPoint& o) const { return x != o.x ? x < o.x : z < o.z; }
    bool operator==(const LodPoint& o) const { return x == o.x && z == o.z; }
};
// Points a and c end the side that a split halves; the split's midpoint becomes the apex of both
// children.
struct LodTriangle {
    LodPoint a, c, e; // left corner, right corner, apex
};

class TerrainLodTest : public ::testing::Test {
protected:
    // The map is a global shared with other tests, so the tint and both sizes go back to zero
    // here. Block contents stay, and a test that needs blocks calls Build first.
    void TearDown() override {
        g_Map.m_TerrainTint.on = 0;
        g_Map.m_nTerrainSize = 0;
        g_wMapSize = 0;
    }
    // A map of n blocks whose corner (x, z) has height h(x, z), and its
    // level of detail.
    void Build(int n, const std::function<float(int, int)>& h) {
        // Corner order round a block is (0, 0), (0, 1), (1, 1), (1, 0) in (x, z). Blocks are
        // stored by row, [z][x], and a corner lies 16 units from the next.
        static constexpr int kDx[4] = {0, 0, 1, 1}, kDz[4] = {0, 1, 1, 0};
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x)
                for (int k = 0; k < 4; ++k) {
                    TerrainVertex& v = g_Map.m_TerrainBlocks[z][x].corners[k];
                    v.x = 16.0f * static_cast<float>(x + kDx[k]);
                    v.z = 16.0f * static_cast<float>(z + kDz[k]);
                    v.y = h(x + kDx[k], z + kDz[k]);
                }
        // The blocks and both sizes are in place before the level of detail is constructed and
        // initialised from the map.
        g_Map.m_nTerrainSize = n;
        g_wMapSize = static_cast<uint16_t>(n);
        lod = std::make_unique<CTerrainLod>(g_Map);
        lod->Init(0);
    }
    // Takes cells, two to a block, so cell 256 is block 128. The three steps run in this order:
    // Render writes out the trees that Tessellate grew after Reset.
    void Pass(int nCellX, int nCellZ) {
        lod->Reset(nCellX, nCellZ);
        lod->Tessellate();
        lod->Render();
    }
    // The triangles written by the last pass, by block coordinates.
    std::vector<LodTriangle> Output() const {
        // Reads the shared pool's vertex array, so the result describes the latest Render of any
        // CTerrainLod and has to be taken before another pass. Dividing by 16 turns positions back
        // into block corners.
        std::vector<LodTriangle> out;
        const TerrainVertex* v = g_TriNodePool.m_Vertices;
        auto point = [](const TerrainVertex& p) {
            return LodPoint{static_cast<int>(p.x) / 16, static_cast<int>(p.z) / 16};
        };
        for (int i = 0; i + 2 < lod->GetVertexCount(); i += 3)
            out.push_back({point(v[i]), point(v[i + 1]), point(v[i + 2])});
        return out;
    }
    // Every leaf of the trees of the visible patches, written or not.
    std::vector<LodTriangle> Leaves() const {
        // Follows the node pointers left by the last Tessellate and recomputes the corners on the
        // way down, since the nodes are read here for their children only.
        std::vector<LodTriangle> out;
        std::function<void(const TriNode*, LodPoint, LodPoint, LodPoint)> walk =
            [&](const TriNode* t, LodPoint a, LodPoint c, LodPoint e) {
                // Only the left child is tested, which relies on a split setting both children
                // together.
                if (t->leftChild == nullptr) {
                    out.push_back({a, c, e});
                    return;
                }
                // For a = (0, 8), c = (8, 0), e = (0, 0) the midpoint is (4, 4), and the left
                // child becomes (0, 0), (0, 8), (4, 4). Integer division rounds a one-block
                // diagonal's midpoint onto a corner, which gives a child without area.
                const LodPoint m{(a.x + c.x) / 2, (a.z + c.z) / 2};
                walk(t->leftChild, e, a, m);
                walk(t->rightChild, c, e, m);
            };
        const int p = lod->GetPatchSize();
        for (const auto& row : lod->m_Patches)
            for (const CTerrainPatch& patch : row) {
                if (patch.m_nVisible == 0)
                    continue;
                const int x = patch.m_nX, z = patch.m_nZ;
                // The two halves of a patch share the diagonal from (x, z + p) to (x + p, z) and
                // name its ends in opposite order, so both wind the same way.
                walk(&patch.m_LeftBase, {x, z + p}, {x + p, z}, {x, z});
                walk(&patch.m_RightBase, {x + p, z}, {x, z + p}, {x + p, z + p});
            }
        return out;
    }
    // Twice the signed area, which stays a whole number: (0, 8), (8, 0), (0, 0) gives 8 * -8 - (-8
    // * 0) = -64. Zero means the three points lie on one line.
    static long long Area2(const LodTriangle& t) {
        return static_cast<long long>(t.c.x - t.a.x) * (t.e.z - t.a.z) -
               static_cast<long long>(t.c.z - t.a.z) * (t.e.x - t.a.x);
    }
    // Each edge of a non-degenerate leaf inside the map is met by exactly
    // one edge of another leaf, the same points; the border's edges by none.
    // Returns the number of edges that break this.
    static int CrackedEdges(const std::vector<LodTriangle>& leaves, int nSide) {
        std::map<std::pair<LodPoint, LodPoint>, int> edges;
        for (const LodTriangle& t : leaves) {
            if (Area2(t) == 0)
                continue;
            // Neighbours run along a shared edge in opposite directions; sorting the ends makes
            // both count under one key.
            for (auto [p, q] : {std::pair{t.a, t.c}, std::pair{t.c, t.e}, std::pair{t.e, t.a}})
                ++edges[{std::min(p, q), std::max(p, q)}];
        }
        int nBad = 0;
        for (const auto& [edge, count] : edges) {
            const auto [p, q] = edge;
            // Both ends must lie on the same side of the map. An edge that merely touches the
            // border with one end is an inner edge and needs two leaves.
            const bool bBorder =
                (p.x == q.x && (p.x == 0 || p.x == nSide)) || (p.z == q.z && (p.z == 0 || p.z == nSide));
            // A vertex in the middle of a neighbour's edge shows up as three bad edges: the long
            // one and its two halves, each counted once instead of twice.
            nBad += count != (bBorder ? 1 : 2);
        }
        return nBad;
    }
    static bool InPatch(const LodTriangle& t, int x0, int z0, int p) {
        // Comparing three times the centroid with three times the bounds avoids fractions. For (0,
        // 8), (8, 0), (0, 0) both sums are 8, inside 0 .. 24 for the patch at the origin.
        const int cx2 = t.a.x + t.c.x + t.e.x, cz2 = t.a.z + t.c.z + t.e.z; // 3 x centroid
        return cx2 >= 3 * x0 && cx2 <= 3 * (x0 + p) && cz2 >= 3 * z0 && cz2 <= 3 * (z0 + p);
    }

    // Owned by the fixture until a test moves it into the map; Build replaces the previous one.
    std::unique_ptr<CTerrainLod> lod;
};

// The generator comes by reference, so successive calls continue one sequence from the test's
// fixed seed.
float RoughHeight(std::mt19937& rng) {
    return static_cast<float>(std::uniform_int_distribution<int>(0, 400)(rng));
}

TEST_F(TerrainLodTest, AFlatMapIsTwoTrianglesAPatchAwayFromTheCamera) {
    OpenFrustum open;
    Build(256, [](int, int) { return 30.0f; });
    // 256 blocks over 32 patches a side; the loops below count on that split.
    ASSERT_EQ(lod->GetPatchSize(), 8);
    Pass(256, 256); // block 128
    const std::vector<LodTriangle> out = Output();
    ASSERT_FALSE(out.empty());
    // Patches more than one patch beyond the window keep their two halves.
    int nFar = 0;
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 32; ++j) {
            const int x0 = 8 * j, z0 = 8 * i;
            // Skips patches whose first block is 96 .. 152 on both axes, 8 by 8 of them, which
            // leaves 1024 - 64 = 960 far ones.
            if (x0 + 8 >= 128 - 16 - 8 && x0 <= 128 + 16 + 8 && z0 + 8 >= 128 - 16 - 8 && z0 <= 128 + 16 + 8)
                continue;
            ++nFar;
            std::vector<LodTriangle> mine;
            for (const LodTriangle& t : out)
                if (InPatch(t, x0, z0, 8))
                    mine.push_back(t);
            // Asserted rather than expected, because the next checks index both entries. The left
            // half is written before the right one.
            ASSERT_EQ(mine.size(), 2u) << "patch " << j << ", " << i;
            EXPECT_TRUE((mine[0].a == LodPoint{x0, z0 + 8}) && (mine[0].c == LodPoint{x0 + 8, z0}) &&
                        (mine[0].e == LodPoint{x0, z0}));
            EXPECT_TRUE((mine[1].a == LodPoint{x0 + 8, z0}) && (mine[1].c == LodPoint{x0, z0 + 8}) &&
                        (mine[1].e == LodPoint{x0 + 8, z0 + 8}));
        }
    EXPECT_GT(nFar, 900);
    // Near the camera the mesh is fine: edges of one block at the window.
    int nFine = 0;
    // A longest side of one block can't be halved on the block grid, so it marks the finest level.
    for (const LodTriangle& t : out)
        nFine += std::max(std::abs(t.a.x - t.c.x), std::abs(t.a.z - t.c.z)) == 1;
    EXPECT_GT(nFine, 0);
    EXPECT_EQ(lod->GetTriangleCount() * 3, lod->GetVertexCount());
    EXPECT_GE(lod->GetVisitedNodeCount(), lod->GetTriangleCount());
}

TEST_F(TerrainLodTest, LeavesWithinFourteenBlocksAreLeftToTheNearTerrain) {
    OpenFrustum open;
    std::mt19937 rng(7);
    Build(128, [&](int, int) { return RoughHeight(rng); });
    // Cells halve to blocks, which gives the centre (50, 70) used by the lambda below.
    Pass(100, 140); // block (50, 70)
    const std::vector<LodTriangle> out = Output();
    ASSERT_FALSE(out.empty());
    auto near = [](LodPoint p) { return std::abs(p.x - 50) <= 14 && std::abs(p.z - 70) <= 14; };
    int nSkipped = 0;
    for (const LodTriangle& t : Leaves())
        nSkipped += near(t.a) && near(t.c) && near(t.e);
    // Shows that the rule had something to leave out; without it the next loop could pass on trees
    // with no near leaves.
    EXPECT_GT(nSkipped, 100);
    for (const LodTriangle& t : out)
        EXPECT_FALSE(near(t.a) && near(t.c) && near(t.e));
    // Written and skipped leaves add up to all leaves of the visible patches, so no leaf is lost
    // for another reason.
    EXPECT_EQ(static_cast<size_t>(lod->GetTriangleCount()) + static_cast<size_t>(nSkipped), Leaves().size());
}

TEST_F(TerrainLodTest, APatchOutsideTheFrustumIsNotSplitOnTheNextPassNorWritten) {
    Build(256, [](int, int) { return 0.0f; });
    // All four side planes keep x >= 2048: the east half of the map.
    float saved[6][4];
    // The planes are global. Only EXPECT checks stand between here and the restoring copy at the
    // end, since a failed ASSERT would return early and leave the altered planes to later tests.
    std::memcpy(saved, g_Camera.m_Planes, sizeof(saved));
    for (int p = 0; p < 4; ++p) {
        // A plane keeps points with x - 2048 >= 0, and 2048 / 16 is block 128. Planes 4 and 5 stay
        // as they were.
        g_Camera.m_Planes[p][0] = 1.0f;
        g_Camera.m_Planes[p][1] = g_Camera.m_Planes[p][2] = 0.0f;
        g_Camera.m_Planes[p][3] = -2048.0f;
    }
    // Indexed by row and then column: 16 * 8 = 128 in z and 14 * 8 = 112 in x.
    const CTerrainPatch& west = lod->m_Patches[16][14]; // blocks (112, 128): next to the camera
    // Visibility found in one pass takes effect on splitting in the next, so the first pass still
    // splits the west patch, and the second leaves it whole.
    Pass(256, 256);
    EXPECT_NE(west.m_LeftBase.leftChild, nullptr) << "split while still visible";
    EXPECT_EQ(west.m_nVisible, 0);
    // The box is twice the patch round its corner: patches from x = 128 on.
    for (const LodTriangle& t : Output())
        EXPECT_GE(std::min({t.a.x, t.c.x, t.e.x}), 128);
    Pass(256, 256);
    EXPECT_EQ(west.m_LeftBase.leftChild, nullptr);
    EXPECT_EQ(west.m_RightBase.leftChild, nullptr);
    // Block (115, 130) falls in column 14, row 16, the hidden patch; block 140 falls in column 17.
    EXPECT_FALSE(lod->IsPatchVisible(2 * 115, 2 * 130));
    EXPECT_TRUE(lod->IsPatchVisible(2 * 140, 2 * 130));
    std::memcpy(g_Camera.m_Planes, saved, sizeof(saved));
}

TEST_F(TerrainLodTest, TreesStayCrackFreeWherethePoolSuffices) {
    OpenFrustum open;
    struct Case {
        const char* name;
        int n, cellX, cellZ;
        std::function<float(int, int)> h;
    };
    // Declared before the cases because their lambdas hold a reference to it and draw from it in
    // turn.
    std::mt19937 rng(11);
    const Case cases[] = {
        {"rough, camera off the map", 64, -400, -400, [&](int, int) { return RoughHeight(rng); }},
        {"rough, camera inside", 64, 40, 90, [&](int, int) { return RoughHeight(rng); }},
        {"hills, camera at an edge", 256, 0, 300,
         [](int x, int z) { return static_cast<float>(60.0 * std::sin(x * 0.07) * std::cos(z * 0.05)); }},
        {"a ridge", 128, 128, 128, [](int x, int) { return x == 77 ? 200.0f : 0.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.n, c.h);
        Pass(c.cellX, c.cellZ);
        // A full pool may refuse a split that a neighbour needs, so the edge check holds only
        // while nodes are left.
        ASSERT_LT(g_TriNodePool.GetCount(), CTriNodePool::kCapacity);
        const std::vector<LodTriangle> leaves = Leaves();
        // 32 * 32 patches of two halves make 2048 leaves unsplit; more of them proves that
        // splitting took place.
        EXPECT_GT(leaves.size(), 2048u);
        EXPECT_EQ(CrackedEdges(leaves, c.n), 0);
    }
}

TEST_F(TerrainLodTest, AnExhaustedPoolLeavesTrianglesWholeAndTheOutputBounded) {
    OpenFrustum open;
    std::mt19937 rng(3);
    Build(256, [&](int, int) { return RoughHeight(rng); });
    Pass(256, 256);
    EXPECT_EQ(g_TriNodePool.GetCount(), CTriNodePool::kCapacity);
    const std::vector<LodTriangle> leaves = Leaves();
    // Every node has two children or none, and the leaves cover the map.
    long long nArea = 0;
    for (const LodTriangle& t : leaves)
        nArea += std::abs(Area2(t));
    EXPECT_GT(nArea, 0);
    // Each split takes two nodes and adds one leaf, so the 2048 base triangles can grow by at most
    // half the pool's capacity.
    EXPECT_LE(lod->GetVertexCount(), 3 * (2048 + CTriNodePool::kCapacity / 2));
    EXPECT_EQ(lod->GetTriangleCount() * 3, lod->GetVertexCount());

    // The map copies what fits its buffer.
    EXPECT_LE(lod->GetVertexCount(), 100000);
}

TEST_F(TerrainLodTest, ColourFollowsTheTintAndCoordinatesTheMap) {
    OpenFrustum open;
    // The height names its corner: at (64, 32) it is 128, with u = 0.5 and v = 1 - 0.25 = 0.75.
    Build(128, [](int x, int z) { return static_cast<float>(x + 2 * z); });
    // One build serves both rounds, so the tint is looked up while a pass runs. The packed colour
    // is set in both and must be ignored while the switch is off.
    for (const bool bTint : {false, true}) {
        g_Map.m_TerrainTint.on = bTint ? 1 : 0;
        g_Map.m_TerrainTint.packed = 0xFF336699u;
        Pass(128, 128);
        ASSERT_GT(lod->GetVertexCount(), 0);
        for (int i = 0; i < lod->GetVertexCount(); ++i) {
            const TerrainVertex& v = g_TriNodePool.m_Vertices[i];
            const float bx = v.x / 16.0f, bz = v.z / 16.0f;
            ASSERT_EQ(v.colour, bTint ? 0xFF336699u : 0xFFFFFFFFu);
            ASSERT_FLOAT_EQ(v.u, bx / 128.0f);
            ASSERT_FLOAT_EQ(v.v, 1.0f - bz / 128.0f);
            ASSERT_FLOAT_EQ(v.y, bx + 2.0f * bz) << "at " << bx << ", " << bz; // also on the far row
        }
    }
}

TEST_F(TerrainLodTest, AMapUnderThirtyTwoBlocksHasNoFarTerrain) {
    OpenFrustum open;
    Build(16, [](int, int) { return 5.0f; });
    // 16 / 32 rounds down to 0. A pass must then leave the pool and the output empty, and no patch
    // can hide anything.
    EXPECT_EQ(lod->GetPatchSize(), 0);
    Pass(0, 0);
    EXPECT_EQ(lod->GetVertexCount(), 0);
    EXPECT_EQ(g_TriNodePool.GetCount(), 0);
    EXPECT_TRUE(lod->IsPatchVisible(3, 3));
}

TEST_F(TerrainLodTest, ThePatchOfACell) {
    Build(64, [](int, int) { return 0.0f; }); // P = 2: a patch is 4 x 4 cells
    lod->m_Patches[3][5].SetVisible(0);
    // The map's query goes through its own pointer, so ownership moves there and the fixture's
    // pointer is empty from here on.
    g_Map.m_pTerrainLod = std::move(lod);
    // Column 5 and row 3 cover cells 20 .. 23 by 12 .. 15, checked at both ends. Cells off the
    // map, below 0 or from 128 on, count as not visible.
    EXPECT_FALSE(g_Map.IsTerrainPatchVisible(20, 12));
    EXPECT_FALSE(g_Map.IsTerrainPatchVisible(23, 15));
    EXPECT_TRUE(g_Map.IsTerrainPatchVisible(24, 15));
    EXPECT_TRUE(g_Map.IsTerrainPatchVisible(20, 16));
    EXPECT_FALSE(g_Map.IsTerrainPatchVisible(-1, 0));
    EXPECT_FALSE(g_Map.IsTerrainPatchVisible(0, 128));
    // The global map must not keep this object after the test.
    g_Map.m_pTerrainLod.reset();
    EXPECT_TRUE(g_Map.IsTerrainPatchVisible(20, 12)) << "no far terrain";
}

} // namespace
