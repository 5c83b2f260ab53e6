// The atlas brush on the map's blocks: coordinates of an atlas code, the
// neighbour classes, the transition rules and the painted neighbourhood.
#include "platform/Random.h"
#include "world/Map.h"

#include <gtest/gtest.h>
#include <set>

namespace {

constexpr int kAtlasN = 16;

class TerrainAtlasTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_Map.m_nTerrainSize = kAtlasN;
        g_Map.m_nPaintSet = 0;
        for (int z = 0; z < kAtlasN; ++z)
            for (int x = 0; x < kAtlasN; ++x)
                Code(x, z) = 26;
    }
    void TearDown() override {
        g_Map.m_nTerrainSize = 0;
        g_Map.m_nPaintSet = 0;
    }
    static uint16_t& Code(int x, int z) { return g_Map.m_TerrainBlocks[z][x].tileCode; }
};

TEST_F(TerrainAtlasTest, CoordinatesOfACode) {
    // Set 2, row 3, column 1: u from 0.23 to 0.25, v from 0.3 to 0.4.
    Code(4, 5) = 40 * 2 + 4 * 3 + 1;
    g_Map.SetAtlasTexCoords(4, 5);
    const TerrainVertex* c = g_Map.m_TerrainBlocks[5][4].corners;
    const float want[4][2] = {{0.23f, 0.4f}, {0.23f, 0.3f}, {0.25f, 0.3f}, {0.25f, 0.4f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(c[i].u, want[i][0], 1e-6f) << i;
        EXPECT_NEAR(c[i].v, want[i][1], 1e-6f) << i;
    }
    g_Map.SetAtlasTexCoords(-1, 300); // outside the block table: nothing
}

TEST_F(TerrainAtlasTest, RandomTilesArePlainCodesWithTheirCoordinates) {
    plat::CrtSrand(5);
    g_Map.RandomizeAtlasTiles();
    std::set<int> seen;
    for (int z = 0; z < kAtlasN; ++z)
        for (int x = 0; x < kAtlasN; ++x) {
            const int code = Code(x, z);
            ASSERT_TRUE(code == 26 || code == 27 || code == 30 || code == 31) << code;
            seen.insert(code);
            const TerrainVertex& v = g_Map.m_TerrainBlocks[z][x].corners[1];
            EXPECT_NEAR(v.u, 0.01f + 0.02f * static_cast<float>(code % 4), 1e-6f);
            EXPECT_NEAR(v.v, 0.1f * static_cast<float>(code / 4), 1e-6f);
        }
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(TerrainAtlasTest, NeighbourClasses) {
    const struct {
        int code, set, want;
    } cases[] = {
        {26, 0, CMapBase::kAtlasOther},
        {31, 3, CMapBase::kAtlasOther},
        {45, 1, CMapBase::kAtlasFull},
        {58, 1, CMapBase::kAtlasFull},
        {5, 1, CMapBase::kAtlasOther},
        {40 + 4, 1, 0},
        {40 + 16, 1, 0},
        {2, 0, 1},
        {40 * 3 + 29, 3, 7},
        {40 * 3 + 15, 3, 11},
        {40 * 3 + 15, 2, CMapBase::kAtlasOther},
        {40 + 26, 1, CMapBase::kAtlasOther}, // a plain code of another set matches nothing
    };
    for (const auto& c : cases) {
        Code(3, 3) = static_cast<uint16_t>(c.code);
        EXPECT_EQ(g_Map.ClassifyAtlasTile(3, 3, c.set), c.want) << c.code << " in set " << c.set;
    }
    EXPECT_EQ(g_Map.ClassifyAtlasTile(-1, 3, 0), CMapBase::kAtlasOther);
    EXPECT_EQ(g_Map.ClassifyAtlasTile(3, kAtlasN, 0), CMapBase::kAtlasOther);
}

TEST_F(TerrainAtlasTest, TransitionRulesInTheirOrder) {
    // Neighbours by name: full ones given, the rest other (26).
    struct Rule {
        const char* full; // letters: S L R U D, and a/b/c/d for UL UR DL DR
        int want;
    };
    const Rule rules[] = {
        {"S", 13},
        {"d", 4},
        {"DR", 8},
        {"c", 5},
        {"DL", 9},
        {"b", 6},
        {"UR", 10},
        {"a", 7},
        {"UL", 11},
        {"R", 0},
        {"L", 2},
        {"D", 1},
        {"U", 3},
        {"", 13},
        {"LR", 13}, // both sides full: no
                    // rule holds
        {"Ud", 3},  // U full spoils the first corner rule: D other and U full
    };
    const struct {
        char name;
        int dx, dz;
    } places[] = {{'S', 0, 0},  {'L', -1, 0}, {'R', 1, 0},   {'U', 0, 1}, {'D', 0, -1},
                  {'a', -1, 1}, {'b', 1, 1},  {'c', -1, -1}, {'d', 1, -1}};
    for (const Rule& r : rules) {
        SetUp();
        for (const char* p = r.full; *p != 0; ++p)
            for (const auto& place : places)
                if (place.name == *p)
                    Code(8 + place.dx, 8 + place.dz) = 40 * 2 + 17;
        EXPECT_EQ(g_Map.ChooseAtlasTransition(8, 8, 2), r.want) << "full: " << r.full;
    }
}

TEST_F(TerrainAtlasTest, PaintingRetilesTheNeighboursAndStaysOffTheEdge) {
    plat::CrtSrand(9);
    g_Map.m_nPaintSet = 1;
    for (const auto& at :
         {std::pair{1, 8}, std::pair{8, 1}, std::pair{kAtlasN - 2, 8}, std::pair{8, kAtlasN - 2}}) {
        g_Map.PaintTile(at.first, at.second);
        EXPECT_EQ(Code(at.first, at.second), 26) << at.first << "," << at.second;
    }
    // A seed whose brush code is a full one (5, 6, 17 or 18).
    int painted = 0;
    for (unsigned seed = 1; seed < 50; ++seed) {
        SetUp();
        g_Map.m_nPaintSet = 1;
        plat::CrtSrand(seed);
        g_Map.PaintTile(8, 8);
        painted = Code(8, 8) - 40;
        if (painted < 26)
            break;
    }
    ASSERT_TRUE(painted == 5 || painted == 6 || painted == 17 || painted == 18) << painted;
    // The right neighbour has it on its left (type 2), the one below it
    // above (type 3), the one up-right, re-tiled before its left and lower
    // neighbours, at its lower left (type 5).
    auto in = [](int code, int a, int b) { return code == 40 + a || code == 40 + b; };
    EXPECT_TRUE(in(Code(9, 8), 7, 19)) << Code(9, 8);
    EXPECT_TRUE(in(Code(8, 7), 21, 22)) << Code(8, 7);
    EXPECT_TRUE(in(Code(7, 8), 4, 16)) << Code(7, 8);
    EXPECT_TRUE(in(Code(8, 9), 1, 2)) << Code(8, 9);
    EXPECT_TRUE(in(Code(9, 9), 3, 25)) << Code(9, 9);
    const TerrainVertex& v = g_Map.m_TerrainBlocks[8][9].corners[2];
    EXPECT_NEAR(v.u, 0.01f + 0.1f + 0.02f * static_cast<float>((Code(9, 8) - 40) % 4) + 0.02f, 1e-6f);
    EXPECT_EQ(Code(10, 8), 26) << "only the eight neighbours change";
    g_Map.RestoreTile(8, 8, 26);
    EXPECT_EQ(Code(8, 8), 26);
    EXPECT_NEAR(g_Map.m_TerrainBlocks[8][8].corners[0].u, 0.01f + 0.02f * 2, 1e-6f);
}

} // namespace
