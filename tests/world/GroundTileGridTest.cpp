// The ground tile grid on the null device: empty life, building from
// records and flat, the window rule, the visible build and its draws, the
// raise operations and the round trip through the exchange records.
#include "world/GroundTileGrid.h"
#include "app/D3DApplication.h"
#include "fixtures/ObservedCalls.h"
#include "fixtures/OpenFrustum.h"
#include "platform/NullDevice.h"
#include "world/Map.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Records are laid out row by row with the column running fastest, the order in which the tests
// also read exports back. For nHalfSide 2 the side is 4, so cell (2, 1) is record 1 * 4 + 2 = 6.
// The callbacks are plain function pointers, so a lambda passed here must not capture.
std::vector<uint8_t> GroundRecords(uint32_t nHalfSide, uint16_t (*tile)(int, int),
                                   float (*height)(int, int)) {
    const int side = static_cast<int>(2 * nHalfSide);
    std::vector<uint8_t> bytes(static_cast<size_t>(side * side) * sizeof(GroundTileRecord));
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            const GroundTileRecord record{tile(c, r), 0, height(c, r)};
            // The record is copied bytewise because the vector holds raw bytes, not record
            // objects.
            std::memcpy(bytes.data() + static_cast<size_t>(r * side + c) * sizeof(record), &record,
                        sizeof(record));
        }
    return bytes;
}

// The division rounds down, so a trailing partial record is dropped, and the copy is sized by the
// output so it cannot read past the input.
std::vector<GroundTileRecord> ReadRecords(const std::vector<uint8_t>& bytes) {
    std::vector<GroundTileRecord> out(bytes.size() / sizeof(GroundTileRecord));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(GroundTileRecord));
    return out;
}

// Counts log lines that begin with the call name. rfind with position 0 can match only at the
// start of the line, so the arguments after the name do not matter.
int CountDraws(const plat::NullDevice& device) {
    const auto& log = device.CallLog();
    return static_cast<int>(std::count_if(log.begin(), log.end(), [](const std::string& line) {
        return line.rfind("DrawIndexedPrimitive", 0) == 0;
    }));
}

// Googletest builds a new fixture for each test, so the member grid starts empty every time. g_Map
// and g_Camera are globals and carry their state from one test to the next.
class GroundTileGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = std::make_unique<plat::NullDevice>(plat::GfxCreateParams{64, 64});
        TakeObservedCalls();
    }
    void TearDown() override { TakeObservedCalls(); }
    // Members are destroyed in reverse order, so the grid goes before the device that created its
    // buffers. Keep the device declared first.
    std::unique_ptr<plat::NullDevice> device;
    CGroundTileGrid grid;
    OpenFrustum frustum;
};

// Every operation has to tolerate a grid without tables: those with a result report failure, and
// the raise and selection calls return without touching anything.
TEST_F(GroundTileGridTest, EmptyGridHasNothingToBuildOrDrawAndTheMapFreesNothing) {
    EXPECT_TRUE(grid.IsEmpty());
    EXPECT_EQ(grid.HalfSide(), 0u);
    EXPECT_FALSE(grid.BuildVisible(0, 0, 0, 8, 8));
    EXPECT_EQ(grid.Render(device.get(), nullptr, 0, 0, 8, 8), plat::kFail);
    std::vector<uint8_t> out(64);
    EXPECT_FALSE(grid.Export(out));
    grid.RaiseWindow(0, 0, 8, 8, 1.0f);
    grid.RaiseSelectedCorners(1.0f);
    grid.SetSelectedCellTile(3);
    grid.SetSelectedQuadTile(3);
    grid.UpdateCellHeights();
    grid.Release();
    EXPECT_TRUE(grid.IsEmpty());

    // The map's grid stays empty through a free and a device deletion.
    EXPECT_TRUE(g_Map.m_GroundTileGrid.IsEmpty());
    g_Map.FreeMap();
    // The qualified name bypasses virtual dispatch, so the base class version runs here even if
    // the map overrides it.
    g_Map.CMapBase::DeleteDeviceObjects();
    EXPECT_TRUE(g_Map.m_GroundTileGrid.IsEmpty());
}

// This grid lives in a global and outlasts the test, while the device belongs to the fixture. Both
// halves therefore finish with the grid emptied before the device goes away.
TEST_F(GroundTileGridTest, MapFreeReleasesAFilledGrid) {
    ASSERT_TRUE(g_Map.m_GroundTileGrid.InitFlat(device.get(), 2));
    EXPECT_FALSE(g_Map.m_GroundTileGrid.IsEmpty());
    g_Map.FreeMap();
    EXPECT_TRUE(g_Map.m_GroundTileGrid.IsEmpty());
    EXPECT_EQ(g_Map.m_GroundTileGrid.m_pVB, nullptr);
    EXPECT_EQ(g_Map.m_GroundTileGrid.m_pIB, nullptr);

    // The base's device deletion (the map's destructor runs it) too.
    ASSERT_TRUE(g_Map.m_GroundTileGrid.InitFlat(device.get(), 1));
    g_Map.CMapBase::DeleteDeviceObjects();
    EXPECT_TRUE(g_Map.m_GroundTileGrid.IsEmpty());
}

TEST_F(GroundTileGridTest, InitFlatLaysQuadsAtHeight100WithTileZero) {
    ASSERT_TRUE(grid.InitFlat(device.get(), 2));
    ASSERT_EQ(grid.Side(), 4);
    // 4 x 4 quads at six 16-bit indices each need 16 * 12 = 192 bytes, exactly this length. The
    // vertex buffer has room to spare: 2304 bytes against 16 * 80 = 1280.
    EXPECT_EQ(grid.m_pIB->Length(), 48u * 4);
    EXPECT_EQ(grid.m_pVB->Length(), 576u * 4);
    EXPECT_EQ(grid.m_pVB->Fvf(), 0x102u);
    EXPECT_EQ(grid.m_pIB->Format(), plat::GfxFormat::Index16);
    EXPECT_EQ(grid.m_pVB->Usage(), plat::kUsageWriteOnly);
    EXPECT_EQ(grid.m_pVB->Pool(), plat::GfxPool::Managed);

    // Column and row differ so that swapping them would show. With quads 8 units wide, column 2
    // starts at x = 16 and row 1 at z = 8.
    const GroundTileQuad& q = grid.Quad(2, 1);
    EXPECT_EQ(q.visible, 0);
    EXPECT_EQ(q.link, -1);
    // Columns are x, y, z, u, v. The vertices go from the near z edge to the far one, across in x,
    // and back. The texture's v runs against z: v[0] at the smaller z has 0.1 and v[1] at the
    // larger z has 0.0.
    const float expected[4][5] = {{16, 100, 8, 0.0f, 0.1f},
                                  {16, 100, 16, 0.0f, 0.0f},
                                  {24, 100, 16, 0.25f, 0.0f},
                                  {24, 100, 8, 0.25f, 0.1f}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_FLOAT_EQ(q.v[k].x, expected[k][0]);
        EXPECT_FLOAT_EQ(q.v[k].y, expected[k][1]);
        EXPECT_FLOAT_EQ(q.v[k].z, expected[k][2]);
        EXPECT_FLOAT_EQ(q.v[k].u, expected[k][3]);
        EXPECT_FLOAT_EQ(q.v[k].v, expected[k][4]);
    }
    EXPECT_EQ(grid.Cell(3, 3).tile, 0);
    EXPECT_EQ(grid.Cell(3, 3).height, 100);
}

TEST_F(GroundTileGridTest, ImportTakesTilesAndTruncatedHeightsAndRefusesBadInput) {
    const auto tile = [](int c, int r) -> uint16_t {
        return static_cast<uint16_t>(c == 1 && r == 0 ? 0x105 : c + r);
    };
    // Each branch feeds one conversion rule: -3.7 truncates toward zero to -3, 40000 is beyond a
    // signed 16-bit height and clamps to 32767, and column 1 otherwise gives 3.9, which becomes 3.
    const auto height = [](int c, int r) -> float {
        if (c == 0 && r == 0)
            return -3.7f;
        if (c == 1 && r == 1)
            return 40000.0f;
        return 2.9f + static_cast<float>(c);
    };
    const std::vector<uint8_t> records = GroundRecords(1, tile, height);
    ASSERT_TRUE(grid.Import(device.get(), 1, records));
    EXPECT_EQ(grid.m_pIB->Length(), 19200u);
    EXPECT_EQ(grid.m_pVB->Length(), 230400u);
    EXPECT_EQ(grid.Cell(0, 0).height, -3);
    EXPECT_EQ(grid.Cell(1, 1).height, 32767);
    EXPECT_EQ(grid.Cell(1, 0).height, 3);
    EXPECT_EQ(grid.Cell(1, 0).tile, 5); // the low byte
    // The quad is built from the converted cell height, not from the record's float, and all four
    // vertices share it, so an imported quad is level.
    for (const GroundTileVertex& v : grid.Quad(0, 0).v)
        EXPECT_FLOAT_EQ(v.y, -3.0f);

    // Tile 5 is atlas cell (1, 1).
    const GroundTileQuad& q = grid.Quad(1, 0);
    // The atlas is 4 tiles wide and 10 high, so a tile covers 0.25 by 0.1. Tile 5 is column 5 % 4
    // = 1 and row 5 / 4 = 1, giving u from 0.25 to 0.5 and v from 0.1 to 0.2.
    const float uv[4][2] = {{0.25f, 0.2f}, {0.25f, 0.1f}, {0.5f, 0.1f}, {0.5f, 0.2f}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(q.v[k].u, uv[k][0]);
        EXPECT_FLOAT_EQ(q.v[k].v, uv[k][1]);
    }

    CGroundTileGrid other;
    // One byte short of four full records is enough to refuse the import. A refused import leaves
    // the grid empty, as checked below.
    EXPECT_FALSE(other.Import(device.get(), 1, std::span(records).first(records.size() - 1)));
    EXPECT_FALSE(other.Import(device.get(), 0, records));
    EXPECT_FALSE(other.Import(device.get(), CGroundTileGrid::kMaxHalfSide + 1, records));
    EXPECT_TRUE(other.IsEmpty());
    EXPECT_FALSE(other.InitFlat(device.get(), 0));
    // Without a device the tables are built but the buffers are not.
    EXPECT_FALSE(other.InitFlat(nullptr, 1));
    // Having the tables is not enough for Render: without buffers it fails even when it is handed
    // a working device.
    EXPECT_EQ(other.Render(device.get(), nullptr, 0, 0, 1, 1), plat::kFail);
}

TEST_F(GroundTileGridTest, TheSelectionSettersWriteOnlyInsideTheGrid) {
    ASSERT_TRUE(grid.InitFlat(device.get(), 1));
    grid.m_nSelectedColumn = 1;
    grid.m_nSelectedRow = 0;
    grid.SetSelectedCellTile(39);
    // The cell's tile and the quad's texture coordinates are set by separate calls, so changing
    // both takes both. Tile 39 is the last atlas cell: 39 % 4 = 3 and 39 / 4 = 9, hence u from
    // 0.75 to 1 and v from 0.9 to 1.
    grid.SetSelectedQuadTile(39); // atlas cell (3, 9)
    EXPECT_EQ(grid.Cell(1, 0).tile, 39);
    EXPECT_FLOAT_EQ(grid.Quad(1, 0).v[0].u, 0.75f);
    EXPECT_FLOAT_EQ(grid.Quad(1, 0).v[0].v, 1.0f);
    EXPECT_FLOAT_EQ(grid.Quad(1, 0).v[2].u, 1.0f);
    EXPECT_FLOAT_EQ(grid.Quad(1, 0).v[2].v, 0.9f);
    EXPECT_EQ(grid.Cell(0, 0).tile, 0);

    // Each pair lies one step outside a different side of the 2 x 2 grid. Only the first names
    // std::pair; the bare braces after it take their type from that one.
    for (auto [c, r] : {std::pair{-1, 0}, {2, 0}, {0, 2}, {0, -1}}) {
        grid.m_nSelectedColumn = c;
        grid.m_nSelectedRow = r;
        grid.SetSelectedCellTile(7);
        grid.SetSelectedQuadTile(7);
        grid.RaiseSelectedCorners(5.0f);
        grid.SetQuadTile(c, r, 7);
    }
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            EXPECT_NE(grid.Cell(c, r).tile, 7);
            // An outside selection is rejected as a whole, not clipped. Selection (-1, 0) has (0,
            // 0) among its corners, which is v[0] of quad (0, 0), so clipping would have moved
            // that vertex to 105.
            EXPECT_FLOAT_EQ(grid.Quad(c, r).v[0].y, 100.0f);
        }
}

// Window arguments are blocks of 2 x 2 cells.
TEST_F(GroundTileGridTest, TheWindowRuleDoublesAndClipsItsBounds) {
    ASSERT_TRUE(grid.InitFlat(device.get(), 2)); // 4 x 4 quads
    struct Row {
        int first[2], end[2];
        int quads;
    };
    // Each row gives the first and end blocks as {column, row}, then the expected quads. Ends are
    // exclusive: {0, 0} to {1, 1} doubles to columns 0..1 and rows 0..1, which is 4 quads.
    const Row rows[] = {
        {{0, 0}, {1, 1}, 4},  // 2 x 2
        {{0, 0}, {2, 2}, 16}, // all
        {{1, 1}, {2, 2}, 4},  // the far corner
        {{2, 0}, {2, 1}, 8},  // first 4 >= 4 becomes 0: columns 0..3
        {{0, 0}, {9, 9}, 16}, // ends beyond the grid clip to it
        {{1, 0}, {1, 2}, 0},  // empty
        {{-1, 0}, {1, 1}, 4}, // a first below 0 starts at 0
        {{0, 0}, {-1, 2}, 0}, // an end below 0 is empty
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << row.first[0] << "," << row.first[1] << " " << row.end[0] << "," << row.end[1]);
        grid.m_nVisibleQuads = 0;
        // An empty window still counts as a successful build. False is the answer of a grid that
        // has nothing to build from.
        ASSERT_TRUE(grid.BuildVisible(0, row.first[0], row.first[1], row.end[0], row.end[1]));
        EXPECT_EQ(grid.m_nVisibleQuads, row.quads);
        EXPECT_EQ(grid.m_nVertexCount, 4u * static_cast<uint32_t>(row.quads));
        EXPECT_EQ(grid.m_nIndexCount, 6u * static_cast<uint32_t>(row.quads));
    }
    // The grid is only 32 units wide, so no position on it can outweigh a plane term this far
    // below zero. One failing plane is enough to drop every quad, and the build still succeeds.
    g_Camera.m_Planes[0][3] = -1.0e6f;
    ASSERT_TRUE(grid.BuildVisible(0, 0, 0, 2, 2));
    EXPECT_EQ(grid.m_nVisibleQuads, 0) << "quads outside the camera's frustum";
}

TEST_F(GroundTileGridTest, BuildVisibleCopiesQuadsAndRenderDrawsThemInTheSameOrder) {
    ASSERT_TRUE(grid.InitFlat(device.get(), 2));
    // Row 3 of the matrix holds the translation, so this is a shift of 7 in y. It is read back
    // from the device after Render to show that the grid's own matrix was set.
    grid.m_matWorld.m[3][1] = 7.0f;
    ASSERT_TRUE(grid.BuildVisible(0, 0, 0, 1, 1));
    EXPECT_EQ(grid.m_nVisibleQuads, 4);

    const std::vector<uint8_t> vb = grid.m_pVB->ReadBytes();
    const std::vector<uint8_t> ib = grid.m_pIB->ReadBytes();
    // Order: row 0 columns 0, 1, then row 1.
    const std::pair<int, int> order[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const GroundTileQuad& q = grid.Quad(order[i].first, order[i].second);
        EXPECT_EQ(q.visible, 1);
        // One quad is 4 vertices of 20 bytes, so quad i starts at byte 80 * i, packed by build
        // order and not by its place in the grid.
        EXPECT_EQ(std::memcmp(vb.data() + static_cast<size_t>(i) * 80, q.v, 80), 0);
        uint16_t idx[6];
        std::memcpy(idx, ib.data() + static_cast<size_t>(i) * 12, sizeof(idx));
        const auto v = static_cast<uint16_t>(4 * i);
        // The triangles are (0, 1, 3) and (2, 3, 1), split along the diagonal from v[1] to v[3].
        // The indices are absolute, so the quad at i = 2 holds 8, 9, 11, 10, 11, 9.
        const uint16_t expected[6] = {v,
                                      static_cast<uint16_t>(v + 1),
                                      static_cast<uint16_t>(v + 3),
                                      static_cast<uint16_t>(v + 2),
                                      static_cast<uint16_t>(v + 3),
                                      static_cast<uint16_t>(v + 1)};
        EXPECT_TRUE(std::equal(idx, idx + 6, expected));
    }
    EXPECT_EQ(grid.Quad(2, 0).visible, 0);

    auto texture = device->CreateTexture(4, 4, plat::GfxFormat::A8R8G8B8);
    ASSERT_TRUE(plat::Succeeded(device->BeginScene()));
    // Cleared after the texture and the scene are set up, so the comparison below sees only the
    // calls Render makes.
    device->ClearCallLog();
    EXPECT_EQ(grid.Render(device.get(), texture.get(), 0, 0, 1, 1), plat::kOk);
    EXPECT_EQ(grid.m_nVisibleQuads, 0);
    // State is set once, then each quad gets its own draw. After the primitive type come the first
    // vertex, vertex count, first index and triangle count, so each draw moves on by 4 vertices
    // and 6 indices. The stream stride of 20 is one vertex, and 258 is the 0x102 vertex format.
    const std::vector<std::string> expected = {
        "SetTransform 256",
        "SetStreamSource 0 20",
        "SetVertexShader 258",
        "SetIndices 0",
        "SetTexture 0 4x4",
        "DrawIndexedPrimitive 4 0 4 0 2",
        "DrawIndexedPrimitive 4 4 4 6 2",
        "DrawIndexedPrimitive 4 8 4 12 2",
        "DrawIndexedPrimitive 4 12 4 18 2",
    };
    EXPECT_EQ(device->CallLog(), expected);
    plat::Matrix4 world;
    device->GetTransform(plat::kTransformWorld, world);
    EXPECT_FLOAT_EQ(world.m[3][1], 7.0f);

    // A wider render window than the build draws no more than was built.
    device->ClearCallLog();
    // The first Render has already zeroed m_nVisibleQuads and nothing was rebuilt, yet the same
    // four quads are drawn again. Drawing therefore must not depend on that counter.
    EXPECT_EQ(grid.Render(device.get(), texture.get(), 0, 0, 2, 2), plat::kOk);
    EXPECT_EQ(CountDraws(*device), 4);
}

TEST_F(GroundTileGridTest, AVisibleSetLargerThanTheImportBuffersIsCutToWhatTheyHold) {
    const std::vector<uint8_t> records = GroundRecords(
        64, [](int, int) -> uint16_t { return 0; }, [](int, int) { return 0.0f; });
    ASSERT_TRUE(grid.Import(device.get(), 64, records)); // 128 x 128 quads
    ASSERT_TRUE(grid.BuildVisible(0, 0, 0, 64, 64));
    // At 12 bytes a quad the index buffer holds 19200 / 12 = 1600 quads, while the vertex buffer
    // would hold 230400 / 80 = 2880. The smaller limit decides, and the build reports success
    // despite the cut.
    EXPECT_EQ(grid.m_nVisibleQuads, 1600); // 19,200 bytes of indices
    EXPECT_EQ(grid.m_nIndexCount, 9600u);
    EXPECT_EQ(grid.m_nVertexCount, 6400u);
    ASSERT_TRUE(plat::Succeeded(device->BeginScene()));
    device->ClearCallLog();
    EXPECT_EQ(grid.Render(device.get(), nullptr, 0, 0, 64, 64), plat::kOk);
    EXPECT_EQ(CountDraws(*device), 1600);

    // A flat grid of N = 128 has buffers for all its quads, but 16-bit
    // indices reach 16,384 quads.
    CGroundTileGrid big;
    ASSERT_TRUE(big.InitFlat(device.get(), 128));
    ASSERT_TRUE(big.BuildVisible(0, 0, 0, 128, 128));
    // The grid has 256 x 256 = 65536 quads, but a 16-bit index can name only 65536 vertices, and
    // 65536 / 4 = 16384. The vertex count itself no longer fits in 16 bits.
    EXPECT_EQ(big.m_nVisibleQuads, 16384);
    EXPECT_EQ(big.m_nVertexCount, 65536u);
}

TEST_F(GroundTileGridTest, RaiseWindowThenExportWritesTheMidpointHeights) {
    ASSERT_TRUE(grid.InitFlat(device.get(), 2));
    grid.RaiseWindow(1, 0, 2, 1, 5.5f); // columns 2..3, rows 0..1
    // Export takes the height halfway between v[1] and v[3], the diagonal both triangles share,
    // and truncates it. Writing to these vertices directly is thus enough to change the exported
    // height.
    grid.Quad(0, 3).v[1].y = 110.0f;    // midpoint of 110 and 100: 105
    grid.Quad(1, 3).v[3].y = 90.5f;     // 95.25 truncates to 95
    grid.Quad(1, 2).v[1].y = -250.0f;   // -75 exactly
    grid.Quad(0, 2).v[3].y = -101.0f;   // -0.5 truncates toward zero to 0
    std::vector<uint8_t> bytes(16 * sizeof(GroundTileRecord));
    ASSERT_TRUE(grid.Export(bytes));
    const std::vector<GroundTileRecord> out = ReadRecords(bytes);
    auto at = [&](int c, int r) { return out[static_cast<size_t>(r * 4 + c)]; };
    EXPECT_FLOAT_EQ(at(2, 0).height, 105.0f);
    EXPECT_FLOAT_EQ(at(3, 1).height, 105.0f);
    // Quad (1, 1) touches the raised window, but its own vertices stay put. RaiseWindow moves
    // whole quads and leaves a step at the border, unlike RaiseSelectedCorners, which moves every
    // vertex at a shared corner.
    EXPECT_FLOAT_EQ(at(1, 1).height, 100.0f);
    EXPECT_FLOAT_EQ(at(0, 3).height, 105.0f);
    EXPECT_FLOAT_EQ(at(1, 3).height, 95.0f);
    EXPECT_FLOAT_EQ(at(1, 2).height, -75.0f);
    EXPECT_FLOAT_EQ(at(0, 2).height, 0.0f);
    EXPECT_EQ(at(0, 0).zero, 0);

    // The records come back through Import unchanged.
    CGroundTileGrid again;
    grid.m_nSelectedColumn = 3;
    grid.m_nSelectedRow = 3;
    // Only the cell's tile is changed, not the quad's texture coordinates, and 17 still reaches
    // the records: Export takes the tile from the cell.
    grid.SetSelectedCellTile(17);
    ASSERT_TRUE(grid.Export(bytes));
    ASSERT_TRUE(again.Import(device.get(), 2, bytes));
    std::vector<uint8_t> second(bytes.size());
    ASSERT_TRUE(again.Export(second));
    // This holds because the first export already made the heights whole numbers. Import lays each
    // quad level at that height, so its midpoint is the same number again: 95.25 went out as 95
    // and stays 95. The slopes within a quad do not survive the trip.
    EXPECT_EQ(second, bytes);
    EXPECT_EQ(again.Cell(3, 3).tile, 17);

    std::vector<uint8_t> small(15 * sizeof(GroundTileRecord));
    EXPECT_FALSE(grid.Export(small));
}

TEST_F(GroundTileGridTest, RaiseSelectedCornersMovesTheFourCornersWhereverTheyAre) {
    ASSERT_TRUE(grid.InitFlat(device.get(), 2));
    grid.m_nSelectedColumn = 1;
    grid.m_nSelectedRow = 1;
    grid.RaiseSelectedCorners(10.0f);
    // Corners (1..2, 1..2): every vertex of the 4 x 4 quads at one of them.
    static constexpr int kCorner[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    int raised = 0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k) {
                const int cc = c + kCorner[k][0];
                const int cr = r + kCorner[k][1];
                const bool bCorner = cc >= 1 && cc <= 2 && cr >= 1 && cr <= 2;
                SCOPED_TRACE(testing::Message() << c << "," << r << " v" << k);
                EXPECT_FLOAT_EQ(grid.Quad(c, r).v[k].y, bCorner ? 110.0f : 100.0f);
                raised += bCorner ? 1 : 0;
            }
    EXPECT_EQ(raised, 16); // each inner corner is shared by four quads

    // At the grid's corner the missing neighbours are skipped.
    CGroundTileGrid edge;
    ASSERT_TRUE(edge.InitFlat(device.get(), 1));
    edge.RaiseSelectedCorners(-4.0f); // selection (0, 0)
    EXPECT_FLOAT_EQ(edge.Quad(0, 0).v[0].y, 96.0f);
    EXPECT_FLOAT_EQ(edge.Quad(1, 1).v[0].y, 96.0f);
    // v[2] of quad (1, 1) sits at corner (2, 2), outside the selected corners (0..1, 0..1), so it
    // keeps its height although v[0] of the same quad moved.
    EXPECT_FLOAT_EQ(edge.Quad(1, 1).v[2].y, 100.0f);
}

TEST(GroundTriangleTest, BothSidesHitAndParallelOrOutsideRaysMiss) {
    const plat::Vec3 a{0, 0, 0}, b{0, 0, 8}, c{8, 0, 0};
    struct Row {
        plat::Vec3 origin, direction;
        bool bHit;
        float t, u, v;
    };
    // t is the distance along the ray, u the weight of b and v the weight of c. The ray at x = 2,
    // z = 1 gives u = 1 / 8 and v = 2 / 8. At (7, 7) the weights add up to 14 / 8, more than 1,
    // and at x = -1 the weight of c is negative.
    const Row rows[] = {
        {{2, 10, 1}, {0, -1, 0}, true, 10.0f, 0.125f, 0.25f}, // from above
        {{2, -4, 1}, {0, 1, 0}, true, 4.0f, 0.125f, 0.25f},   // from below
        {{2, 10, 1}, {1, 0, 0}, false, 0, 0, 0},              // parallel
        {{7, 10, 7}, {0, -1, 0}, false, 0, 0, 0},             // beyond the long edge
        {{-1, 10, 1}, {0, -1, 0}, false, 0, 0, 0},            // beside it
    };
    for (const Row& row : rows) {
        float t = -1, u = -1, v = -1;
        EXPECT_EQ(IntersectGroundTriangle(row.origin, row.direction, a, b, c, &t, &u, &v), row.bHit);
        // The outputs are compared only for hits; the test promises nothing about their values
        // after a miss.
        if (row.bHit) {
            EXPECT_FLOAT_EQ(t, row.t);
            EXPECT_FLOAT_EQ(u, row.u);
            EXPECT_FLOAT_EQ(v, row.v);
        }
    }
}

} // namespace
