// The map-object quadtree: its shape, where instances and grass are filed,
// the view walk and the see-through states of instances between the eye and
// the own character.
#include "world/MapQuadtree.h"
#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "platform/MathOps.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <gtest/gtest.h>

namespace {

// A camera whose planes let everything through.
void OpenPlanes(CCamera& camera) {
    for (float(&plane)[4] : camera.m_Planes) {
        plane[0] = plane[1] = plane[2] = 0.0f;
        plane[3] = 1.0f;
    }
}

class MapQuadtreeTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (CMapObject& object : map.m_Objects)
            object.Destroy();
    }
    // Object d gets instances at the given (x, z), its box (-1,0,-1)..(1,2,1)
    // unless given.
    void Place(int d, const std::vector<std::pair<float, float>>& at, const float box[6] = nullptr) {
        static const float unit[6] = {1, 2, 1, -1, 0, -1}; // corners in either order
        CMapObject& object = map.m_Objects[d];
        object.m_nPartCount = static_cast<int32_t>(at.size());
        object.m_pParts = std::make_unique<CMapObjectPart[]>(at.size());
        std::copy(box ? box : unit, (box ? box : unit) + 6, object.m_fBox);
        object.m_bLoaded = 1;
        for (size_t i = 0; i < at.size(); ++i)
            object.m_pParts[i].SetTransform(plat::Translation(at[i].first, 0.0f, at[i].second));
        map.m_nObjectCount = std::max(map.m_nObjectCount, d + 1);
    }
    // The node an instance was filed at.
    int NodeOf(const MapQuadtree& tree, int d, int i) {
        for (int n = 0; n < tree.NodeCount(); ++n)
            for (const QuadtreeEntry& e : tree.Node(n).objects)
                if (e.nDefinition == d && e.nInstance == i)
                    return n;
        return -1;
    }

    CMapBase map;
};

TEST_F(MapQuadtreeTest, ShapeForAMapOf256Blocks) {
    MapQuadtree tree;
    tree.Build(map, 256);
    ASSERT_EQ(tree.NodeCount(), 1 + 4 + 16 + 64 + 256 + 1024);
    const MapQuadNode& root = tree.Node(0);
    EXPECT_EQ(root.nCentreX, 2048);
    EXPECT_EQ(root.nCentreZ, 2048);
    EXPECT_EQ(root.nHalf, 2048);
    // Children in order (x - h, z - h), (x + h, z - h), (x - h, z + h), (x + h, z + h).
    const int16_t cx[4] = {1024, 3072, 1024, 3072}, cz[4] = {1024, 1024, 3072, 3072};
    for (int c = 0; c < 4; ++c) {
        const MapQuadNode& child = tree.Node(root.children[static_cast<size_t>(c)]);
        EXPECT_EQ(child.nCentreX, cx[c]) << c;
        EXPECT_EQ(child.nCentreZ, cz[c]) << c;
        EXPECT_EQ(child.nHalf, 1024);
    }
    for (int n = 0; n < tree.NodeCount(); ++n) {
        if (tree.Level(n) != 5)
            continue;
        EXPECT_EQ(tree.Node(n).nHalf, 64);
        EXPECT_EQ(tree.Node(n).children[0], -1);
    }
    // A map of 5 blocks halves its 40 by integers: 40, 20, 10, 5, 2, 1.
    tree.Build(map, 5);
    int n = 0;
    for (int16_t h : {40, 20, 10, 5, 2, 1}) {
        EXPECT_EQ(tree.Node(n).nHalf, h);
        n = tree.Node(n).children[0];
    }
    EXPECT_EQ(n, -1);
}

TEST_F(MapQuadtreeTest, InstancesAreFiledByTheStrictQuadrantRule) {
    // Object 0: deep in the first leaf, touching the root's centre line,
    // straddling the x centre of a level-1 node, in quadrant 3 of the root.
    Place(0, {{10.0f, 10.0f}, {2047.0f, 100.0f}, {1024.0f, 500.0f}, {3000.0f, 3000.0f}});
    MapQuadtree tree;
    tree.Build(map, 256);
    const int leaf = NodeOf(tree, 0, 0);
    EXPECT_EQ(tree.Level(leaf), 5);
    EXPECT_EQ(tree.Node(leaf).nCentreX, 64);
    EXPECT_EQ(tree.Node(leaf).nCentreZ, 64);
    EXPECT_EQ(NodeOf(tree, 0, 1), 0) << "x max 2048 touches the root's centre line";
    const int straddle = NodeOf(tree, 0, 2);
    EXPECT_EQ(tree.Level(straddle), 1);
    EXPECT_EQ(tree.Node(straddle).nCentreX, 1024);
    const int far = NodeOf(tree, 0, 3);
    EXPECT_EQ(tree.Level(far), 5);
    EXPECT_GT(tree.Node(far).nCentreX, 2048);
    EXPECT_GT(tree.Node(far).nCentreZ, 2048);
    // Grass by its 8 x 8 square.
    EXPECT_TRUE(tree.FileGrass(7, 100.0f, 100.0f));
    EXPECT_TRUE(tree.FileGrass(8, 2044.0f, 100.0f));
    int nGrassNodes = 0;
    for (int n = 0; n < tree.NodeCount(); ++n)
        for (int32_t g : tree.Node(n).grass) {
            ++nGrassNodes;
            EXPECT_EQ(tree.Level(n), g == 7 ? 5 : 0) << g;
        }
    EXPECT_EQ(nGrassNodes, 2);
    tree.Free();
    EXPECT_FALSE(tree.IsBuilt());
    EXPECT_FALSE(tree.FileGrass(9, 0.0f, 0.0f));
    EXPECT_EQ(tree.FindNode(0, 0, 1, 1), -1);
}

TEST_F(MapQuadtreeTest, TheWalkSetsVisibilityAndDistance) {
    Place(0, {{100.0f, 100.0f}, {1900.0f, 1900.0f}});
    MapQuadtree tree;
    tree.Build(map, 128);
    CCamera camera;
    OpenPlanes(camera);
    camera.m_vEye = {100.0f, 30.0f, 60.0f};
    tree.UpdateVisibility(map, camera, {100.0f, 0.0f, 60.0f});
    EXPECT_EQ(tree.m_nTested, 2);
    EXPECT_EQ(tree.m_nVisible, 2);
    const CMapObjectPart& near = *map.m_Objects[0].GetPart(0);
    EXPECT_EQ(near.m_bVisible, 1);
    EXPECT_FLOAT_EQ(near.m_fDistance, 50.0f);
    // A camera whose left plane keeps x < 1000 sees only the first; the
    // other node's box is not even walked.
    camera.m_Planes[1][0] = -1.0f;
    camera.m_Planes[1][3] = 1000.0f;
    tree.UpdateVisibility(map, camera, {100.0f, 0.0f, 60.0f});
    EXPECT_EQ(map.m_Objects[0].GetPart(1)->m_bVisible, 0);
    EXPECT_EQ(tree.m_nVisible, 1);
    EXPECT_EQ(tree.m_nTested, 1);
}

TEST_F(MapQuadtreeTest, SeeThroughBetweenTheEyeAndTheOwnCharacter) {
    // Object 0 (light rule 0) and object 1 (light rule 2) both stand
    // between the eye and the character.
    Place(0, {{100.0f, 100.0f}});
    Place(1, {{100.0f, 100.0f}});
    map.m_Objects[1].m_byLightRule = 2;
    MapQuadtree tree;
    tree.Build(map, 64);
    CCamera camera;
    OpenPlanes(camera);
    camera.m_vEye = {100.0f, 1.0f, 80.0f};
    const plat::Vec3 behind{100.0f, 1.0f, 120.0f}, aside{200.0f, 1.0f, 120.0f};
    CMapObjectPart& part = *map.m_Objects[0].GetPart(0);
    const struct {
        uint32_t dwNow;
        plat::Vec3 own;
        uint8_t byState;
        int32_t nEnd;
    } steps[] = {
        {10000, behind, 0, 11000},                           // blocks: see-through at once
        {10500, behind, 0, 11000},                           // still: the time stays
        {10600, aside, 1, 11600},                            // stops blocking: returning
        {11599, aside, 1, 11600},  {11600, aside, 2, 11600}, // 1000 ms after it stopped blocking
        {11700, behind, 0, 12700},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.dwNow);
        StoreFrameTime(s.dwNow);
        tree.UpdateVisibility(map, camera, s.own);
        EXPECT_EQ(part.m_byFadeState, s.byState);
        EXPECT_EQ(part.m_nFadeEnd, s.nEnd);
        EXPECT_EQ(map.m_Objects[1].GetPart(0)->m_byFadeState, 2) << "light rule 2 is never see-through";
    }
}

TEST_F(MapQuadtreeTest, TheFrameStepTestsEveryInstanceAgainstTheCamera) {
    const float box[6] = {2, 4, 2, -2, 0, -2}; // put in order before the test
    Place(0, {{100.0f, 100.0f}, {900.0f, 100.0f}}, box);
    Place(1, {{500.0f, 100.0f}});
    map.m_Objects[1].m_bLoaded = 0; // not in use: left alone
    map.m_Objects[1].GetPart(0)->m_bVisible = 7;
    const CCamera saved = g_Camera;
    OpenPlanes(g_Camera);
    // Only x below 500 inside the left plane.
    g_Camera.m_Planes[1][0] = -1.0f;
    g_Camera.m_Planes[1][3] = 500.0f;
    map.FrameMove();
    EXPECT_EQ(map.m_Objects[0].GetPart(0)->m_bVisible, 1);
    EXPECT_EQ(map.m_Objects[0].GetPart(1)->m_bVisible, 0);
    EXPECT_EQ(map.m_Objects[1].GetPart(0)->m_bVisible, 7);
    g_Camera = saved;
}

TEST_F(MapQuadtreeTest, SegmentAgainstBox) {
    const plat::Vec3 lo{-1, 0, -1}, hi{1, 2, 1};
    const struct {
        plat::Vec3 p, q;
        bool bCrosses;
    } cases[] = {
        {{0, 1, -5}, {0, 1, 5}, true},   // straight through, two zero components
        {{0, 1, -5}, {0, 1, -2}, false}, // ends before the box
        {{3, 1, -5}, {3, 1, 5}, false},  // passes beside it
        {{0, 1, 0}, {0, 1, 0.5f}, true}, // inside
        {{-5, 5, 0}, {5, -5, 0}, true},  // diagonal through the middle
        {{-5, 9, 0}, {5, 3, 0}, false},  // diagonal above
    };
    for (const auto& c : cases)
        EXPECT_EQ(SegmentCrossesBox(c.p, c.q, lo, hi), c.bCrosses)
            << c.p.x << "," << c.p.y << "," << c.p.z << " -> " << c.q.x << "," << c.q.y << "," << c.q.z;
    plat::Vec3 a{1, -2, 3}, b{-1, 2, 0};
    OrderBoxCorners(a, b);
    EXPECT_EQ(a.x, 1);
    EXPECT_EQ(a.y, 2);
    EXPECT_EQ(a.z, 3);
    EXPECT_EQ(b.x, -1);
    EXPECT_EQ(b.y, -2);
    EXPECT_EQ(b.z, 0);
}

} // namespace
