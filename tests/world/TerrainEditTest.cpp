// The terrain editing layer on a loaded map: the ground grid built from cell
// records into the height grid, the heights copied back, the picked cell's
// tile and the height brush on the block corners.
#include "MapFixture.h"

#include "fixtures/OpenFrustum.h"

#include <cstring>
#include <vector>

namespace {

using mapfixture::AddMap;
using mapfixture::MapTest;

class TerrainEditTest : public MapTest {
protected:
    // A flat map 1 of n blocks.
    void Load(int n) {
        fixtures::PackMembers members;
        AddMap(members, 1, WriteMapFile(BlankMapFile(n), 0, 0));
        Start(members);
        ASSERT_TRUE(g_Map.LoadMap(1));
    }
    // 2N x 2N records: kind (x + z) mod 40, height 3x - z + 0.75.
    static std::vector<uint8_t> Records(int n) {
        const int side = 2 * n;
        std::vector<uint8_t> bytes(static_cast<size_t>(side * side) * sizeof(GroundTileRecord));
        for (int z = 0; z < side; ++z)
            for (int x = 0; x < side; ++x) {
                const GroundTileRecord r{static_cast<uint16_t>((x + z) % 40), 0, 3.0f * x - z + 0.75f};
                std::memcpy(bytes.data() + static_cast<size_t>(z * side + x) * sizeof(r), &r, sizeof(r));
            }
        return bytes;
    }
    // The corner (x, z) of the corner lattice as each block sharing it has it.
    static std::vector<float> Corner(int x, int z) {
        static constexpr int kOffset[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        std::vector<float> out;
        for (int k = 0; k < 4; ++k) {
            const int bx = x - kOffset[k][0], bz = z - kOffset[k][1];
            if (bx >= 0 && bz >= 0 && bx < g_Map.m_nTerrainSize && bz < g_Map.m_nTerrainSize)
                out.push_back(g_Map.m_TerrainBlocks[bz][bx].corners[k].y);
        }
        return out;
    }
};

TEST_F(TerrainEditTest, TheSurfaceFillsTheHeightGridAndCopiesItsHeightsBack) {
    Load(8);
    std::vector<uint8_t> records = Records(8);
    g_Map.m_HeightGrid[3][3].height = 777;
    EXPECT_FALSE(g_Map.BuildEditSurface(std::span(records).first(records.size() - 1))) << "one byte short";
    EXPECT_EQ(g_Map.m_HeightGrid[3][3].height, 777);
    // A height past 16 bits is held at the limit.
    GroundTileRecord big{39, 0, 1.0e6f};
    std::memcpy(records.data() + (5 * 16 + 2) * sizeof(big), &big, sizeof(big));
    ASSERT_TRUE(g_Map.BuildEditSurface(records));
    const struct {
        int x, z, kind, height;
    } cases[] = {{0, 0, 0, 0}, {3, 3, 6, 6}, {15, 1, 16, 44}, {0, 15, 15, -14}, {2, 5, 39, 32767}};
    for (const auto& c : cases) {
        EXPECT_EQ(g_Map.m_HeightGrid[c.z][c.x].kind, c.kind) << c.x << "," << c.z;
        EXPECT_EQ(g_Map.m_HeightGrid[c.z][c.x].height, c.height) << c.x << "," << c.z;
    }
    // Raised corners come back as the midpoint of two opposite corners.
    g_Map.m_GroundTileGrid.RaiseWindow(0, 0, 1, 1, 20.0f);
    g_Map.m_GroundTileGrid.m_nSelectedColumn = 6;
    g_Map.m_GroundTileGrid.m_nSelectedRow = 6;
    g_Map.m_GroundTileGrid.RaiseSelectedCorners(8.0f);
    g_Map.CopyEditHeights();
    EXPECT_EQ(g_Map.m_HeightGrid[1][1].height, 2 + 20);
    EXPECT_EQ(g_Map.m_HeightGrid[6][6].height, 12 + 8);
    EXPECT_EQ(g_Map.m_HeightGrid[6][5].height, 9 + 4) << "two of its corners shared";
    EXPECT_EQ(g_Map.m_HeightGrid[6][8].height, 18);
}

TEST_F(TerrainEditTest, ThePickedCellsTile) {
    Load(4);
    std::vector<uint8_t> records = Records(4);
    ASSERT_TRUE(g_Map.BuildEditSurface(records));
    g_Map.m_nPickedCellX = 5;
    g_Map.m_nPickedCellZ = 2;
    g_Map.SetEditTile(9); // atlas column 1, row 2
    EXPECT_EQ(g_Map.m_HeightGrid[2][5].kind, 9);
    EXPECT_EQ(g_Map.m_byEditSavedKind, 7);
    EXPECT_EQ(g_Map.m_GroundTileGrid.Cell(5, 2).tile, 9);
    const GroundTileQuad& quad = g_Map.m_GroundTileGrid.Quad(5, 2);
    EXPECT_FLOAT_EQ(quad.v[1].u, 0.25f);
    EXPECT_FLOAT_EQ(quad.v[1].v, 0.2f);
    EXPECT_FLOAT_EQ(quad.v[3].u, 0.5f);
    EXPECT_FLOAT_EQ(quad.v[3].v, 0.3f);
    g_Map.RestoreEditKind();
    EXPECT_EQ(g_Map.m_HeightGrid[2][5].kind, 7);
    g_Map.ClearEditTile();
    EXPECT_EQ(g_Map.m_GroundTileGrid.Cell(5, 2).tile, 0);
    EXPECT_FLOAT_EQ(quad.v[3].u, 0.25f);
    EXPECT_FLOAT_EQ(quad.v[3].v, 0.1f);
    // A picked cell outside the map changes nothing.
    const int8_t beside[2] = {g_Map.m_HeightGrid[0][8].kind, g_Map.m_HeightGrid[8][2].kind};
    for (const auto& [x, z] : {std::pair{8, 0}, std::pair{-1, 3}, std::pair{2, 8}}) {
        g_Map.m_nPickedCellX = x;
        g_Map.m_nPickedCellZ = z;
        g_Map.SetEditTile(3);
        g_Map.RestoreEditKind();
    }
    EXPECT_EQ(g_Map.m_byEditSavedKind, 7);
    EXPECT_EQ(g_Map.m_HeightGrid[0][8].kind, beside[0]);
    EXPECT_EQ(g_Map.m_HeightGrid[8][2].kind, beside[1]);
}

TEST_F(TerrainEditTest, TheBrushChangesSharedCornersAlike) {
    // Corner (x, z) starts at 10 x in each case; the point (40, 40) is nearest corner (3, 3)
    // (2.5 rounds up).
    const struct {
        const char* what;
        int radius, mode;
        uint8_t lower;
        int x, z;
        float expected;
    } cases[] = {
        {"one corner up", 0, 1, 0, 3, 3, 31},
        {"one corner down", 0, 2, 1, 3, 3, 29},
        {"its neighbour stays", 0, 1, 0, 4, 3, 40},
        {"level to the centre", 2, 0, 0, 5, 1, 30},
        {"level: outside the square", 2, 0, 0, 6, 3, 60},
        {"raise the square", 1, 1, 0, 4, 4, 41},
        {"lower the square", 1, 1, 1, 2, 2, 19},
        {"cone: the centre", 2, 2, 0, 3, 3, 32},
        {"cone: ring 1", 2, 2, 0, 2, 4, 21},
        {"cone: ring 2", 2, 2, 0, 5, 5, 50},
    };
    Load(8);
    for (const auto& c : cases) {
        for (int z = 0; z < 8; ++z)
            for (int x = 0; x < 8; ++x)
                for (TerrainVertex& v : g_Map.m_TerrainBlocks[z][x].corners)
                    v.y = v.x * 10.0f / 16.0f;
        g_Map.m_bEditLower = c.lower;
        g_Map.BrushEditHeights(40.0f, 40.0f, c.radius, c.mode);
        for (float y : Corner(c.x, c.z))
            EXPECT_FLOAT_EQ(y, c.expected) << c.what;
    }
    // At the map's corner and beyond it: the nearest corner of the map.
    g_Map.m_bEditLower = 0;
    g_Map.BrushEditHeights(-500.0f, 9000.0f, 1, 1);
    EXPECT_FLOAT_EQ(Corner(0, 8)[0], 1.0f);
    EXPECT_FLOAT_EQ(Corner(1, 7)[0], 11.0f);
    EXPECT_FLOAT_EQ(Corner(2, 8)[0], 20.0f);
}

TEST_F(TerrainEditTest, TheVisibleWindowIsDrawn) {
    Load(8);
    std::vector<uint8_t> records = Records(8);
    ASSERT_TRUE(g_Map.BuildEditSurface(records));
    OpenFrustum frustum;
    g_Map.m_VisibleArea = {1, 2, 3, 4}; // blocks: cells 2..5 x 4..7
    ASSERT_EQ(device->BeginScene(), plat::kOk);
    device->ClearCallLog();
    g_Map.DrawEditSurface(nullptr);
    device->EndScene();
    EXPECT_EQ(g_Map.m_GroundTileGrid.m_nVertexCount, 4u * 16);
    int draws = 0;
    for (const std::string& line : device->CallLog())
        draws += line.rfind("DrawIndexedPrimitive", 0) == 0;
    EXPECT_EQ(draws, 16);
}

} // namespace
