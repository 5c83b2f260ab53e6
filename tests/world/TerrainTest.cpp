// The terrain of sample map 1 on the null device: blocks, the visible
// window with its fade and tint, the world render's order, the shadow
// redraws and the tile patterns.
#include "MapFixture.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "fixtures/ImageFiles.h"
#include "fixtures/OpenFrustum.h"
#include "fixtures/SampleFolder.h"
#include "platform/GfxBuffer.h"
#include "platform/GfxStates.h"
#include "platform/MathOps.h"
#include "platform/Random.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "world/TerrainLod.h"
#include "world/WaterTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

// Blocks a side, which makes 64 cells a side.
constexpr int kN = 32; // sample map 1

// The null device that also keeps, for each indexed draw, the texture of
// stage 0 and the vertex stream it drew with.
class DrawRecorder : public plat::NullDevice {
public:
    DrawRecorder() : plat::NullDevice(plat::GfxCreateParams{800, 600}) {}
    // Pointers are borrowed and serve for comparison; the indices are a copy, because a later
    // frame may rewrite the buffer.
    struct Draw {
        plat::GfxTexture* texture;
        plat::GfxVertexBuffer* stream;
        uint32_t firstVertex;
        uint32_t startIndex;
        uint32_t primitives;
        size_t call; // its place in the call log
        uint32_t vertices;
        plat::GfxIndexBuffer* indexBuffer;
        std::vector<uint16_t> indices; // the drawn ones
    };
    plat::HResult SetTexture(uint32_t stage, plat::GfxTexture* texture) override {
        // Other stages are passed on unrecorded, since the tests compare only the tile's texture.
        if (stage == 0)
            pTexture = texture;
        return NullDevice::SetTexture(stage, texture);
    }
    plat::HResult SetStreamSource(uint32_t stream, plat::GfxVertexBuffer* buffer, uint32_t stride) override {
        pStream = buffer;
        return NullDevice::SetStreamSource(stream, buffer, stride);
    }
    plat::HResult DrawIndexedPrimitive(plat::GfxPrimitive type, uint32_t minIndex, uint32_t numVertices,
                                       uint32_t startIndex, uint32_t primitiveCount) override {
        std::vector<uint16_t> indices;
        if (pIndices != nullptr) {
            const std::vector<uint8_t> bytes = pIndices->ReadBytes();
            // The end is clamped to the buffer, so a draw that asks for too much yields fewer
            // indices, which the tests can notice. The size_t factor widens the product before it
            // can overflow.
            const size_t end = std::min<size_t>(bytes.size() / 2, startIndex + size_t{3} * primitiveCount);
            for (size_t i = startIndex; i < end; ++i)
                indices.push_back(static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8));
        }
        // Recorded before the base class logs the draw, so the log's present size is the index
        // this draw's own entry will get.
        draws.push_back({pTexture, pStream, minIndex, startIndex, primitiveCount, CallLog().size(),
                         numVertices, pIndices, std::move(indices)});
        return NullDevice::DrawIndexedPrimitive(type, minIndex, numVertices, startIndex, primitiveCount);
    }
    plat::HResult SetIndices(plat::GfxIndexBuffer* buffer, uint32_t baseVertex) override {
        pIndices = buffer;
        return NullDevice::SetIndices(buffer, baseVertex);
    }
    // Grows until a test clears it; clearing the call log doesn't touch it, so tests that use both
    // clear both.
    std::vector<Draw> draws;
    plat::GfxIndexBuffer* pIndices = nullptr;
    plat::GfxTexture* pTexture = nullptr;
    plat::GfxVertexBuffer* pStream = nullptr;
};

// The window blocks the draws covered, one entry a block: a draw of n
// blocks takes n neighbours of the window buffers with their indices.
struct DrawnBlock {
    plat::GfxTexture* texture;
    plat::GfxVertexBuffer* stream;
    uint32_t firstVertex;
};
// Turns merged draws back into single blocks, so that tests needn't know how neighbours were
// joined. The count limits it to the first draws when later ones belong to other passes.
std::vector<DrawnBlock> DrawnBlocks(const std::vector<DrawRecorder::Draw>& draws, size_t count = SIZE_MAX) {
    std::vector<DrawnBlock> out;
    for (size_t i = 0; i < std::min(count, draws.size()); ++i) {
        const DrawRecorder::Draw& d = draws[i];
        EXPECT_EQ(d.primitives % 2, 0u);
        // A block has four vertices and two triangles, hence two vertices a triangle. Its indices
        // sit at the same place in their buffer: first vertex 40 is block 10, which starts at
        // index 60.
        EXPECT_EQ(d.vertices, 2 * d.primitives);
        EXPECT_EQ(d.startIndex, d.firstVertex / 4 * 6);
        // A draw of 6 triangles from vertex 40 gives three entries, at 40, 44 and 48.
        for (uint32_t k = 0; k < d.primitives / 2; ++k)
            out.push_back({d.texture, d.stream, d.firstVertex + 4 * k});
    }
    return out;
}

// The six indices of the block whose vertices start at v: (v, v+1, v+2), (v+2, v+3, v).
std::vector<uint16_t> QuadIndices(uint16_t v) {
    // For v = 8 this is 8, 9, 10, 10, 11, 8: the two triangles share the diagonal from the first
    // vertex to the third.
    return {v,
            static_cast<uint16_t>(v + 1),
            static_cast<uint16_t>(v + 2),
            static_cast<uint16_t>(v + 2),
            static_cast<uint16_t>(v + 3),
            v};
}

// Copies the first n vertices out; the buffer must hold at least that many.
std::vector<TerrainVertex> Vertices(const plat::GfxVertexBuffer& vb, int n) {
    const std::vector<uint8_t> bytes = vb.ReadBytes();
    std::vector<TerrainVertex> out(static_cast<size_t>(n));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(TerrainVertex));
    return out;
}

class TerrainTest : public mapfixture::MapTest {
protected:
    void SetUp() override {
        MapTest::SetUp();
        // The recorder replaces the fixture's device before the map creates its buffers, so all of
        // them belong to it. The raw pointer is a view of the same object, which the fixture owns.
        device = std::make_unique<DrawRecorder>();
        recorder = static_cast<DrawRecorder*>(device.get());
        ASSERT_TRUE(fixtures::OpenSampleFolder(dir));
        ASSERT_TRUE(g_Map.InitDeviceObjects(device.get()));
        g_pDevice = device.get();
        ASSERT_TRUE(g_Map.LoadMap(1));
        g_Pc.m_nMapWidth = 2 * kN;
        savedMode = g_App.m_nGameMode;
        // In this mode the window can be updated, while the character steps of the world render
        // stay out; tests that need those switch to kModeWorld.
        g_App.m_nGameMode = CClientApp::kModeMapLoading;
        // The tint test counts on this clock value as its start time.
        StoreFrameTime(1000);
        // Drops the calls noted while loading, so a test sees only its own.
        TakeObservedCalls();
    }
    // The globals go back before the base class tears down the map and the device. Tint and map
    // type are reset here even for tests that stop at a failed ASSERT.
    void TearDown() override {
        g_App.m_nGameMode = savedMode;
        g_pDevice = nullptr;
        g_Pc.m_nMapWidth = 512;
        g_Pc.m_bDebugDisplay = 0;
        g_Map.m_TerrainTint = TerrainTint{};
        g_Map.m_nMapType = 0;
        MapTest::TearDown();
    }
    // Only the part filled by the last window update, not the whole buffer.
    std::vector<TerrainVertex> WindowVertices() const {
        return Vertices(*g_Map.m_pTerrainVB, g_Map.m_nTerrainVertices);
    }
    // Takes x before z, though the blocks are stored by row.
    plat::GfxTexture* TileOf(int x, int z) const {
        const TerrainBlock& b = g_Map.m_TerrainBlocks[z][x];
        return g_TileTextureSet.GetTileTexture(TerrainTileIndex(b.tileCode), b.variant);
    }

    DrawRecorder* recorder = nullptr;
    int savedMode = 0;
};

TEST_F(TerrainTest, BlocksTakeTheirCornersHeightsColoursAndTheFlatTable) {
    // Sample map 1: heights from the hill formula, colours 120 + 3x, 180,
    // 120 + 3z.
    const auto hill = [](int x, int z) {
        // The cast cuts the fraction off, so the comparison with whole heights is exact.
        return static_cast<int16_t>(20.0 + 12.0 * std::sin(x * 0.2) * std::cos(z * 0.15));
    };
    std::set<int> variants;
    for (int z : {0, 7, kN - 1})
        for (int x : {0, 12, kN - 1}) {
            const TerrainBlock& b = g_Map.m_TerrainBlocks[z][x];
            const int dx[4] = {0, 0, 1, 1}, dz[4] = {0, 1, 1, 0};
            for (int k = 0; k < 4; ++k) {
                const int cx = x + dx[k], cz = z + dz[k];
                const TerrainVertex& v = b.corners[k];
                EXPECT_EQ(v.x, 16.0f * cx);
                EXPECT_EQ(v.z, 16.0f * cz);
                // A block spans two cells, so its corner (cx, cz) takes the height of cell (2 cx,
                // 2 cz).
                EXPECT_EQ(v.y, hill(2 * cx, 2 * cz)) << x << "," << z << " corner " << k;
                // The alpha byte is 0 in the map's own colours. Corner (12, 7) has 120 + 36 = 156
                // red and 120 + 21 = 141 blue; the largest value, 120 + 96, still fits a byte.
                EXPECT_EQ(v.colour, static_cast<uint32_t>((120 + 3 * cx) << 16 | 180 << 8 | (120 + 3 * cz)));
                const TerrainVertex& f = g_Map.m_FlatBlocks[z][x].corners[k];
                EXPECT_EQ(f.x, v.x);
                EXPECT_EQ(f.z, v.z);
                // All four corners of a flat block share the height of the block's first cell.
                EXPECT_EQ(f.y, g_Map.GetTerrainHeight(2 * x, 2 * z));
            }
        }
    for (int z = 0; z < kN; ++z)
        for (int x = 0; x < kN; ++x)
            variants.insert(g_Map.m_TerrainBlocks[z][x].variant);
    EXPECT_EQ(variants, (std::set<int>{0, 1}));
    // Room for 37 by 37 blocks: 1369 * 4 vertices of 24 bytes are 131424, and 1369 * 6 indices of
    // 2 bytes are 16428.
    EXPECT_EQ(g_Map.m_pTerrainVB->Length(), 131424u);
    EXPECT_EQ(g_Map.m_pShadowVB->Length(), 131424u);
    EXPECT_EQ(g_Map.m_pTerrainIB->Length(), 16428u);

    // Every tile of the sample set is used; code 20028 gives tile 12.
    std::set<int> tiles;
    for (int z = 0; z < kN; ++z)
        for (int x = 0; x < kN; ++x)
            tiles.insert(TerrainTileIndex(g_Map.m_TerrainBlocks[z][x].tileCode));
    EXPECT_EQ(tiles.size(), 14u);
    EXPECT_EQ(g_Map.m_TerrainBlocks[16][17].tileCode, 20028);
    // The codes in these tests agree with 5 * (code % 10000 / 14) + code / 10000: here 28 / 14 = 2
    // gives 10, and the leading 2 makes it 12.
    EXPECT_EQ(TerrainTileIndex(20028), 12);
}

TEST_F(TerrainTest, OtherBuildersAndAFailedBuffer) {
    // One block needs (1 + 1) squared = 4 corner values, stored row by row, so the corner at (x1,
    // z1) is the last, index 3.
    const int32_t heights[4] = {5, 6, 7, 8};
    const uint16_t codes[1] = {3};
    const uint8_t bright[4] = {0x10, 0x20, 0x30, 0x40};
    ASSERT_TRUE(g_Map.BuildTerrainBlocks32(1, heights, codes, bright));
    const TerrainBlock& b = g_Map.m_TerrainBlocks[0][0];
    // One brightness byte fills red, green and blue, and the alpha is full, unlike the colours of
    // the sample map.
    EXPECT_EQ(b.corners[0].colour, 0xFF101010u);
    EXPECT_EQ(b.corners[1].colour, 0xFF303030u) << "corner (x0, z1) is index N + 1";
    EXPECT_EQ(b.corners[2].y, 8.0f);
    EXPECT_TRUE(g_bTerrainReady);

    ASSERT_TRUE(g_Map.BuildPlainBlocks(4));
    EXPECT_EQ(g_Map.m_pPlainVB->Length(), 57600u);
    EXPECT_EQ(g_Map.m_pPlainIB->Length(), 4800u);
    // Column 2's far corner is at 3 * 16 = 48; plain blocks lie at height 0.
    EXPECT_EQ(g_Map.m_TerrainBlocks[3][2].corners[2].x, 48.0f);
    EXPECT_EQ(g_Map.m_TerrainBlocks[3][2].corners[2].y, 0.0f);

    plat::GfxDevice* saved = g_Map.m_pDevice;
    // Without a device no buffer can be created, so the build fails and clears the ready flag,
    // which in turn makes the window update refuse. The pointer is put back for the teardown.
    g_Map.m_pDevice = nullptr;
    EXPECT_FALSE(g_Map.BuildTerrainBlocks32(1, heights, codes, bright));
    EXPECT_FALSE(g_bTerrainReady) << "no buffers, no terrain";
    EXPECT_FALSE(g_Map.UpdateVisibleArea(0, 0));
    g_Map.m_pDevice = saved;
}

TEST_F(TerrainTest, TheWindowFollowsTheCellAndStopsAtTheMapEdge) {
    // The window runs from 18 blocks before the cell's block up to, but not including, 18 after
    // it, cut to 0 .. 32. Cell 40 is block 20, so x goes from 2 to 38, cut to 32; cell 10 is block
    // 5, so z ends at 23.
    const struct {
        int cellX, cellZ;
        TerrainWindow want;
    } cases[] = {
        {0, 0, {0, 0, 18, 18}},   {1, 1, {0, 0, 18, 18}},   {63, 63, {13, 13, 32, 32}},
        {40, 10, {2, 0, 32, 23}}, {-9, -9, {0, 0, 13, 13}}, // arithmetic shift: block -5
    };
    for (const auto& c : cases) {
        // The cases share one map, so each update also has to undo the visible marks of the one
        // before; the count over the whole map below would exceed the window otherwise.
        ASSERT_TRUE(g_Map.UpdateVisibleArea(c.cellX, c.cellZ, 0, 0)) << c.cellX;
        const TerrainWindow& w = g_Map.m_VisibleArea;
        EXPECT_EQ(w.firstX, c.want.firstX) << c.cellX << "," << c.cellZ;
        EXPECT_EQ(w.firstZ, c.want.firstZ) << c.cellX << "," << c.cellZ;
        EXPECT_EQ(w.endX, c.want.endX) << c.cellX << "," << c.cellZ;
        EXPECT_EQ(w.endZ, c.want.endZ) << c.cellX << "," << c.cellZ;
        const int blocks = (w.endX - w.firstX) * (w.endZ - w.firstZ);
        EXPECT_EQ(g_Map.m_nTerrainVertices, 4 * blocks);
        EXPECT_EQ(g_Map.m_nTerrainIndices, 6 * blocks);
        int visible = 0;
        for (int z = 0; z < kN; ++z)
            for (int x = 0; x < kN; ++x)
                visible += g_Map.m_TerrainBlocks[z][x].visible;
        EXPECT_EQ(visible, blocks) << "the previous window's blocks are not visible";
    }
    // Empties the list first, so what is left afterwards can only come from the update with its
    // default arguments.
    TakeObservedCalls();
    ASSERT_TRUE(g_Map.UpdateVisibleArea(4, 4));
    EXPECT_TRUE(TakeObservedCalls().empty()) << "every refresh step is built";
}

TEST_F(TerrainTest, TheFarTerrainFollowsTheWindowAndGoesWithTheMap) {
    ASSERT_NE(g_Map.m_pTerrainLod, nullptr);
    // 32 blocks over 32 patches, the smallest map that has far terrain.
    EXPECT_EQ(g_Map.m_pTerrainLod->GetPatchSize(), 1);
    {
        OpenFrustum open;
        ASSERT_TRUE(g_Map.UpdateVisibleArea(4, 4, 0, 0));
    }
    const int n = g_Map.m_nFarTerrainTriangles;
    ASSERT_GT(n, 0);
    EXPECT_EQ(n, g_Map.m_pTerrainLod->GetTriangleCount());
    const std::vector<TerrainVertex> far = Vertices(*g_Map.m_pFarTerrainVB, 3 * n);
    // The pool still holds the triangles of the update just made, so the map's buffer can be
    // compared with it byte for byte. Another pass before this line would change the pool.
    EXPECT_EQ(std::memcmp(far.data(), g_TriNodePool.m_Vertices, far.size() * sizeof(TerrainVertex)), 0);
    // Each triangle reaches beyond the near square round block (2, 2).
    for (size_t i = 0; i < far.size(); i += 3)
        EXPECT_GE(std::max({far[i].x, far[i].z, far[i + 1].x, far[i + 1].z, far[i + 2].x, far[i + 2].z}),
                  16.0f * 17)
            << i;

    // Nothing in the frustum: the patches are hidden and nothing is drawn.
    {
        OpenFrustum saved;
        for (float(&plane)[4] : g_Camera.m_Planes)
            plane[3] = -1.0f;
        ASSERT_TRUE(g_Map.UpdateVisibleArea(4, 4, 0, 0));
        // Hidden patches empty the count, and the cell query answers false, in contrast to the
        // freed map below, where nothing can be hidden.
        EXPECT_EQ(g_Map.m_nFarTerrainTriangles, 0);
        EXPECT_FALSE(g_Map.IsTerrainPatchVisible(40, 40));
    }

    g_Map.FreeMap();
    EXPECT_EQ(g_Map.m_pTerrainLod, nullptr);
    EXPECT_EQ(g_Map.m_nFarTerrainTriangles, 0);
    EXPECT_TRUE(g_Map.IsTerrainPatchVisible(40, 40));
    // Map 2 has 16 blocks: no far terrain.
    ASSERT_TRUE(g_Map.LoadMap(2));
    OpenFrustum open;
    ASSERT_TRUE(g_Map.UpdateVisibleArea(4, 4, 0, 0));
    EXPECT_EQ(g_Map.m_nFarTerrainTriangles, 0);
}

TEST_F(TerrainTest, TheRefusals) {
    // A valid window at the origin comes first, so that a refused update can be told from one that
    // moved it: cell 60 would set firstX to 30 - 18 = 12.
    ASSERT_TRUE(g_Map.UpdateVisibleArea(0, 0, 0, 0));
    const int before = g_Map.m_nTerrainVertices;
    // One condition is broken at a time and put right before the next, so each refusal has a
    // single cause.
    g_App.m_nGameMode = CClientApp::kModeWorldLoaded;
    EXPECT_FALSE(g_Map.UpdateVisibleArea(60, 60, 0, 0)) << "game mode 1";
    g_App.m_nGameMode = CClientApp::kModeWorld;
    g_Map.m_bLoaded = 0;
    EXPECT_FALSE(g_Map.UpdateVisibleArea(60, 60, 0, 0)) << "no map loaded";
    g_Map.m_bLoaded = 1;
    g_bTerrainReady = 0;
    EXPECT_FALSE(g_Map.UpdateVisibleArea(60, 60, 0, 0)) << "no terrain";
    g_bTerrainReady = 1;
    EXPECT_EQ(g_Map.m_VisibleArea.firstX, 0);

    // A buffer that does not lock: false, the previous contents stay.
    void* p = nullptr;
    // The test holds the index buffer's lock, so the update's own lock fails. It must then release
    // the two vertex buffers as well, or the next update would find them locked.
    ASSERT_EQ(g_Map.m_pTerrainIB->Lock(0, 0, &p), plat::kOk);
    EXPECT_FALSE(g_Map.UpdateVisibleArea(60, 60, 0, 0));
    g_Map.m_pTerrainIB->Unlock();
    EXPECT_EQ(g_Map.m_nTerrainVertices, before);
    EXPECT_FALSE(g_Map.m_pTerrainVB->IsLocked());
    EXPECT_FALSE(g_Map.m_pShadowVB->IsLocked());

    // The skip-fill flag moves the window but leaves the buffers.
    EXPECT_TRUE(g_Map.UpdateVisibleArea(60, 60, 0, 1));
    // The vertex count still describes the old contents, so the window and the buffers differ
    // until a full update.
    EXPECT_EQ(g_Map.m_VisibleArea.firstX, 12);
    EXPECT_EQ(g_Map.m_nTerrainVertices, before);
}

TEST_F(TerrainTest, RingsFadeTowardsTheBorderInBothBuffersAndIndicesFollowThePattern) {
    // Block 16 would reach from -2 to 34; cut to the map, the window holds all 1024 blocks, and
    // block numbers equal z * 32 + x.
    ASSERT_TRUE(g_Map.UpdateVisibleArea(32, 32, 0, 0)); // blocks 0 .. 32: the whole map
    const std::vector<TerrainVertex> v = WindowVertices();
    const std::vector<TerrainVertex> s = Vertices(*g_Map.m_pShadowVB, g_Map.m_nShadowVertices);
    const struct {
        // The alpha depends on the distance to the nearest edge of the window: 0x33, 0x55, 0x77
        // and 0xAA for rings 0 to 3, full from ring 4 on. Block (28, 9) is 31 - 28 = 3 from the
        // edge, hence 0xAA.
        int x, z;
        uint32_t alpha;
    } cases[] = {{0, 0, 0x33}, {31, 5, 0x33}, {5, 1, 0x55}, {30, 30, 0x55}, {2, 20, 0x77},
                 {3, 3, 0xAA}, {28, 9, 0xAA}, {4, 4, 0xFF}, {16, 16, 0xFF}};
    for (const auto& c : cases) {
        const TerrainBlock& b = g_Map.m_TerrainBlocks[c.z][c.x];
        EXPECT_EQ(b.firstVertex, 4 * (c.z * kN + c.x));
        for (int k = 0; k < 4; ++k) {
            const TerrainVertex& got = v[static_cast<size_t>(b.firstVertex + k)];
            EXPECT_EQ(got.colour >> 24, c.alpha) << c.x << "," << c.z;
            // The map's alpha is 0, so the stored colour compares directly with the lower three
            // bytes of the written one.
            EXPECT_EQ(got.colour & 0xFFFFFFu, b.corners[k].colour) << "no tint";
            EXPECT_EQ(got.u, b.corners[k].u);
            EXPECT_EQ(s[static_cast<size_t>(b.firstVertex + k)].colour >> 24, c.alpha);
        }
    }
    const std::vector<uint8_t> ib = g_Map.m_pTerrainIB->ReadBytes();
    std::vector<uint16_t> idx(ib.size() / 2);
    std::memcpy(idx.data(), ib.data(), ib.size());
    // Block 517 starts at index 3102 with vertex 2068, a value above one byte, and the last block
    // ends at vertex 4095.
    for (int b : {0, 1, 517, kN * kN - 1}) {
        EXPECT_EQ(std::vector<uint16_t>(idx.begin() + 6 * b, idx.begin() + 6 * b + 6),
                  QuadIndices(static_cast<uint16_t>(4 * b)))
            << b;
    }
}

// A perspective view from eye toward at on the recorder.
void Look(plat::GfxDevice& d, const plat::Vec3& eye, const plat::Vec3& at) {
    // Both transforms go to the device, which is how the eye's position reaches the map in these
    // tests.
    d.SetTransform(plat::kTransformView, plat::LookAtLH(eye, at, {0.0f, 1.0f, 0.0f}));
    d.SetTransform(plat::kTransformProjection, plat::PerspectiveFovLH(0.9f, 4.0f / 3.0f, 1.0f, 2000.0f));
}

// Blocks in view: the inner ones by texture, then the border's in the
// window's order.
TEST_F(TerrainTest, InnerBlocksGoByTextureBeforeTheBorderInItsOrder) {
    OpenFrustum open;
    // Cell 40 is block 20. The far side is cut at 32, so both the start of the window and the
    // map's edge bound the inner part.
    ASSERT_TRUE(g_Map.UpdateVisibleArea(40, 40, 0, 0)); // blocks 2 .. 31, inner 6 .. 27
    const TerrainWindow w = g_Map.m_VisibleArea;
    // Hidden after the fill, so its vertices stay in the buffer and only the drawing can leave it
    // out.
    g_Map.m_TerrainBlocks[20][16].visible = 0;
    // The eye is over block (16, 12), among the inner blocks, and looks along z, which leaves the
    // blocks behind it out of view.
    Look(*recorder, {260.0f, 90.0f, 200.0f}, {260.0f, 0.0f, 560.0f});
    ASSERT_TRUE(g_Map.CanGroupWindowCore(*recorder));
    // The inner part leaves off four blocks on each side, exactly the rings that are drawn with
    // less than full alpha.
    const auto inner = [&](int x, int z) {
        return x >= w.firstX + 4 && x < w.endX - 4 && z >= w.firstZ + 4 && z < w.endZ - 4;
    };
    // Renders a whole frame and keeps the draws from the window's vertex buffer, in their order.
    // It clears the recorder first, so earlier draws don't mix in.
    const auto nearTerrain = [&] {
        recorder->draws.clear();
        g_Map.Render();
        std::vector<DrawRecorder::Draw> out;
        for (DrawRecorder::Draw& d : recorder->draws)
            if (d.stream == g_Map.m_pTerrainVB.get())
                out.push_back(std::move(d));
        return out;
    };
    ASSERT_EQ(recorder->BeginScene(), plat::kOk);
    const std::vector<DrawRecorder::Draw> draws = nearTerrain();
    // Block of each first vertex.
    std::map<uint32_t, std::pair<int, int>> blockAt;
    std::set<plat::GfxTexture*> innerTextures;
    for (int z = w.firstZ; z < w.endZ; ++z)
        for (int x = w.firstX; x < w.endX; ++x)
            blockAt[static_cast<uint32_t>(g_Map.m_TerrainBlocks[z][x].firstVertex)] = {x, z};
    std::set<std::pair<int, int>> drawnInner;
    std::vector<std::pair<int, int>> drawnBorder;
    size_t nGroupDraws = 0;
    for (const DrawRecorder::Draw& d : draws) {
        ASSERT_EQ(d.indices.size(), 3u * d.primitives);
        // The border is drawn from the window's own index buffer and the groups from another,
        // which tells them apart.
        const bool bGroup = d.indexBuffer != g_Map.m_pTerrainIB.get();
        EXPECT_TRUE(!bGroup || drawnBorder.empty()) << "the groups come first";
        nGroupDraws += bGroup ? 1 : 0;
        // Each six indices are one block and are checked alone, because a group skips over blocks
        // with other textures.
        for (size_t i = 0; i < d.indices.size(); i += 6) {
            const uint16_t v = d.indices[i];
            const std::vector<uint16_t> six(d.indices.begin() + static_cast<std::ptrdiff_t>(i),
                                            d.indices.begin() + static_cast<std::ptrdiff_t>(i) + 6);
            EXPECT_EQ(six, QuadIndices(v));
            // The vertex range given with the draw has to contain every vertex the indices use.
            EXPECT_GE(v, d.firstVertex);
            EXPECT_LE(v + 3u, d.firstVertex + d.vertices - 1);
            // Asserted first, because the lookup below would add an empty entry for an unknown
            // vertex.
            ASSERT_EQ(blockAt.count(v), 1u) << v;
            const auto [x, z] = blockAt[v];
            EXPECT_EQ(d.texture, TileOf(x, z)) << x << "," << z;
            EXPECT_EQ(inner(x, z), bGroup) << x << "," << z;
            if (bGroup)
                EXPECT_TRUE(drawnInner.insert({x, z}).second) << "drawn once";
            else
                drawnBorder.push_back({x, z});
        }
    }
    for (const auto& [x, z] : drawnInner)
        innerTextures.insert(TileOf(x, z));
    // Counts textures of drawn blocks only, so a texture whose blocks are all out of view needs no
    // draw.
    EXPECT_EQ(nGroupDraws, innerTextures.size()) << "one draw a texture";
    // The blocks left out lie wholly outside the view: their four corners
    // outside one side of the clip volume.
    plat::Matrix4 view, proj;
    recorder->GetTransform(plat::kTransformView, view);
    recorder->GetTransform(plat::kTransformProjection, proj);
    const plat::Matrix4 viewProj = plat::Multiply(view, proj);
    // The four corners must be beyond the same side. Corners beyond different sides prove nothing,
    // since the block could still cross the view.
    const auto outside = [&](const TerrainBlock& b) {
        for (int side = 0; side < 6; ++side) {
            int n = 0;
            for (const TerrainVertex& v : b.corners) {
                const float in[4] = {v.x, v.y, v.z, 1.0f};
                float c[4] = {};
                // The point is a row vector, so it meets the matrix's rows and the view comes
                // before the projection in the product.
                for (int j = 0; j < 4; ++j)
                    for (int r = 0; r < 4; ++r)
                        c[j] += in[r] * viewProj.m[r][j];
                // Sides go in pairs by axis: side 0 is x < -w, side 1 is x > w, side 2 is y < -w,
                // and so on.
                const float f = c[side / 2];
                n += (side % 2 == 0 ? f < -c[3] : f > c[3]) ? 1 : 0;
            }
            if (n == 4)
                return true;
        }
        return false;
    };
    size_t nLeftOut = 0;
    // Filled in the window's row order and compared with the order of the draws at the end.
    std::vector<std::pair<int, int>> borderShown;
    for (int z = w.firstZ; z < w.endZ; ++z)
        for (int x = w.firstX; x < w.endX; ++x) {
            const TerrainBlock& b = g_Map.m_TerrainBlocks[z][x];
            const bool bDrawn = inner(x, z) ? drawnInner.count({x, z}) != 0
                                            : std::find(drawnBorder.begin(), drawnBorder.end(),
                                                        std::make_pair(x, z)) != drawnBorder.end();
            // A block hidden by its flag is absent for another reason and doesn't have to lie
            // outside the view.
            if (!bDrawn && b.visible != 0) {
                ++nLeftOut;
                EXPECT_TRUE(outside(b)) << x << "," << z << " is left out";
            }
            if (bDrawn && !inner(x, z))
                borderShown.push_back({x, z});
        }
    // Both counts guard against a view that takes in all or nothing, where the checks above would
    // say little.
    EXPECT_GT(nLeftOut, 100u) << "the view takes in a part of the window";
    EXPECT_GT(drawnInner.size(), 100u);
    EXPECT_EQ(drawnInner.count({16, 20}), 0u) << "a hidden block stays out";
    EXPECT_EQ(drawnBorder, borderShown) << "the border in the window's order";

    // The next frame's groups are those written: nothing is written again.
    ASSERT_GT(nGroupDraws, 0u);
    // The first draw is a group's, as the order check and the count above establish.
    plat::GfxIndexBuffer* groups = draws.front().indexBuffer;
    const uint64_t revision = groups->Revision();
    // With the same view and the same visible blocks, the groups' buffer keeps its revision while
    // the draws repeat index for index.
    const std::vector<DrawRecorder::Draw> again = nearTerrain();
    EXPECT_EQ(groups->Revision(), revision);
    ASSERT_EQ(again.size(), draws.size());
    for (size_t i = 0; i < draws.size(); ++i)
        EXPECT_EQ(again[i].indices, draws[i].indices) << i;
    // A block that shows again is written.
    g_Map.m_TerrainBlocks[20][16].visible = 1;
    nearTerrain();
    EXPECT_GT(groups->Revision(), revision);
    recorder->EndScene();
}

TEST_F(TerrainTest, InnerBlocksKeepTheWindowsOrderWhereTheirsCouldShowOtherwise) {
    // One row meets all conditions for grouping, and each other row breaks one. Block coordinates
    // of the eye: 260 / 16 = 16 is inside the inner 6 .. 27, 80 / 16 = 5 is in the border, and z =
    // -100 is off the window.
    const struct {
        const char* what;
        plat::Vec3 eye;
        bool bParallel, bUnshaded, bTileOutside, bWant;
    } cases[] = {
        {"the eye over the inner blocks", {260.0f, 90.0f, 200.0f}, false, false, false, true},
        {"the eye over the border", {80.0f, 90.0f, 200.0f}, false, false, false, false},
        {"the eye beyond the window", {260.0f, 90.0f, -100.0f}, false, false, false, false},
        {"a parallel projection", {260.0f, 90.0f, 200.0f}, true, false, false, false},
        {"unfaded corners (the map's own alpha, 0)", {260.0f, 90.0f, 200.0f}, false, true, false, false},
        {"an inner block past the tiles", {260.0f, 90.0f, 200.0f}, false, false, true, false},
    };
    const uint16_t savedCode = g_Map.m_TerrainBlocks[20][15].tileCode;
    for (const auto& c : cases) {
        // Set or put back at the start of each round, so no case inherits the code of the one
        // before.
        g_Map.m_TerrainBlocks[20][15].tileCode = c.bTileOutside ? 100 : savedCode;
        // Refilled each round as well, since the unfaded fill of one case would otherwise carry
        // over into the next.
        ASSERT_TRUE(g_Map.UpdateVisibleArea(40, 40, 0, 0));
        if (c.bUnshaded)
            g_Map.SetVisibleArea(40, 40);
        Look(*recorder, c.eye, {260.0f, 0.0f, 560.0f});
        // Replaces the projection that Look has just set, so it has to come after it; the view
        // stays.
        if (c.bParallel)
            recorder->SetTransform(plat::kTransformProjection,
                                   plat::Scaling(1.0f / 300, 1.0f / 225, 1.0f / 2000));
        EXPECT_EQ(g_Map.CanGroupWindowCore(*recorder), c.bWant) << c.what;
    }
    g_Map.m_TerrainBlocks[20][15].tileCode = savedCode;
}

TEST_F(TerrainTest, TintScalesEachChannelAndEndsAsAsked) {
    g_Map.SetTerrainTintColour(255, 128, 0);
    // Each channel is multiplied by the tint and divided by 255, fraction dropped: 0x80 is 128 *
    // 128 / 255 = 64, or 0x40, and the channel with tint 0 vanishes.
    EXPECT_EQ(g_Map.TintColour(0x00FF80FFu), 0x00FF4000u);
    EXPECT_EQ(g_Map.TintColour(0xAAFF80FFu), 0xAAFF4000u) << "alpha unchanged";
    EXPECT_EQ(g_Map.TintColour(0x00010101u), 0x00010000u) << "truncated";
    EXPECT_EQ(g_Map.m_TerrainTint.packed, 0xFFFF8000u);
    // Three negative values turn the tint off instead of setting a colour.
    g_Map.SetTerrainTintColour(-1, -1, -1);
    EXPECT_EQ(g_Map.m_TerrainTint.on, 0);

    // The window is refilled around the own character, tinted.
    g_App.m_nGameMode = CClientApp::kModeWorld;
    // A cell number is row * 64 + column, here (32, 32). Its window covers the whole map, with
    // block (16, 16) well inside the faded rings.
    g_Pc.m_MyEntry.nCell = 32 * 64 + 32;
    g_Map.SetTerrainTint(32, 32, 255, 128, 0, 10000.0f, -1.0f);
    ASSERT_EQ(g_Map.m_TerrainTint.on, 1);
    EXPECT_EQ(g_Map.m_TerrainTint.endTime, -1.0f);
    EXPECT_EQ(g_Map.m_TerrainTint.startTime, 1000.0f);
    const TerrainBlock& b = g_Map.m_TerrainBlocks[16][16];
    // The fill sets the alpha after tinting: the map's alpha is 0, and full alpha is what this
    // inner block gets.
    EXPECT_EQ(WindowVertices()[static_cast<size_t>(b.firstVertex)].colour,
              0xFF000000u | g_Map.TintColour(b.corners[0].colour));
    // Far beyond any end a real offset would give, so the tint stays only because -1 means no end.
    StoreFrameTime(100000000);
    g_Map.UpdateTerrainTint();
    EXPECT_EQ(g_Map.m_TerrainTint.on, 1) << "end offset -1 lasts";
    g_Map.SetTerrainTint(0, 0, 0, 0, 0, -1.0f, 0.0f);
    EXPECT_EQ(g_Map.m_TerrainTint.on, 0) << "duration -1 switches it off";
    // Switching off has to refill the window too, or the tinted colours would stay in the buffer.
    EXPECT_EQ(WindowVertices()[static_cast<size_t>(b.firstVertex)].colour, 0xFF000000u | b.corners[0].colour);

    StoreFrameTime(2000);
    g_Map.SetTerrainTint(1, 2, 30, 30, 30, 500.0f, 500.0f);
    // The end is the frame clock plus the end offset, 2000 + 500. At 2499 the tint is still on, at
    // exactly 2500 it is over.
    EXPECT_EQ(g_Map.m_TerrainTint.endTime, 2500.0f);
    StoreFrameTime(2499);
    g_Map.UpdateTerrainTint();
    EXPECT_EQ(g_Map.m_TerrainTint.on, 1);
    StoreFrameTime(2500);
    g_Map.UpdateTerrainTint();
    EXPECT_EQ(g_Map.m_TerrainTint.on, 0) << "ends at the frame clock";
    EXPECT_EQ(WindowVertices()[static_cast<size_t>(b.firstVertex)].colour, 0xFF000000u | b.corners[0].colour);

    // The teardown puts the map type back.
    g_Map.m_nMapType = 1;
    g_Map.SetTerrainTint(1, 2, 30, 30, 30, 500.0f, -1.0f);
    EXPECT_EQ(g_Map.m_TerrainTint.on, 0) << "an indoor map ignores tints";
}

// The calls a preset sends, on a device of their own.
std::vector<std::string> PresetCalls(int n) {
    // The preset reaches its device through g_pDevice, so that is swapped for the length of the
    // call. The recorder's own log stays clear of these calls, and the list is returned by value
    // before the device goes.
    plat::NullDevice d(plat::GfxCreateParams{800, 600});
    plat::GfxDevice* saved = g_pDevice;
    g_pDevice = &d;
    g_Map.SetRenderPreset(n);
    g_pDevice = saved;
    return d.CallLog();
}

TEST_F(TerrainTest, TheWorldRenderRunsItsStepsInOrder) {
    OpenFrustum open;
    // The centre is block (10, 15). The window is 28 blocks wide and 32 deep, of which 895 remain
    // once the centre block is hidden.
    ASSERT_TRUE(g_Map.UpdateVisibleArea(20, 30, 0, 0));
    ASSERT_GT(g_Map.m_nFarTerrainTriangles, 0);
    g_Map.m_TerrainBlocks[15][10].visible = 0; // a block left out of the window
    const TerrainWindow w = g_Map.m_VisibleArea;
    // Cleared after the window update, so the log starts with BeginScene and its entries can be
    // compared by position.
    recorder->ClearCallLog();
    recorder->draws.clear();
    TakeObservedCalls();
    ASSERT_EQ(recorder->BeginScene(), plat::kOk);
    g_Map.Render();
    recorder->EndScene();

    // The expected calls are built as one list from the frame's first call up to the wave grid.
    // The fog colour is entry 4, which the indoor check further down looks up by that number.
    std::vector<std::string> want = {"BeginScene", "SetLight 0 3", "LightEnable 0 1", "SetRenderState 28 1",
                                     "SetRenderState 34 4292207814"};
    const auto preset = [&](int n) {
        for (const std::string& s : PresetCalls(n))
            want.push_back(s);
    };
    preset(0);
    preset(1);
    preset(2);
    for (const char* s :
         {"SetTransform 256", "SetStreamSource 0 24", "SetTexture 0 64x64", "SetVertexShader 322"})
        want.push_back(s);
    // The far terrain is drawn without indices, so it never enters the recorder's list of indexed
    // draws.
    want.push_back("DrawPrimitive 4 0 " + std::to_string(g_Map.m_nFarTerrainTriangles));
    preset(3);
    preset(4);
    for (const char* s :
         {"SetMaterial", "SetVertexShader 322", "SetStreamSource 0 24", "SetIndices 0", "SetTransform 256"})
        want.push_back(s);
    // Neighbours with one tile go as one draw.
    std::vector<std::pair<int, int>> blocks;
    size_t runs = 0;
    for (int z = w.firstZ; z < w.endZ; ++z)
        for (int x = w.firstX; x < w.endX; ++x) {
            // The gap also ends a run: the block after it starts 8 vertices beyond the one before,
            // not 4.
            if (x == 10 && z == 15)
                continue;
            const TerrainBlock& b = g_Map.m_TerrainBlocks[z][x];
            if (!blocks.empty()) {
                const auto [px, pz] = blocks.back();
                // A run needs the same texture and adjoining vertices. It may pass from the end of
                // one row to the start of the next, as these adjoin in the buffer.
                if (TileOf(px, pz) == TileOf(x, z) &&
                    g_Map.m_TerrainBlocks[pz][px].firstVertex + 4 == b.firstVertex) {
                    // The run grows: its draw takes two more triangles.
                    std::string& draw = want.back();
                    // The first 23 characters are the call's name, the primitive type and the
                    // spaces, so the number read is the run's first vertex.
                    const uint32_t first = static_cast<uint32_t>(std::stoul(draw.substr(23)));
                    // With a run from vertex 40 and a block at 48, n is 8 / 4 + 1 = 3, and the
                    // call reads 40, 12 vertices, index 60, 6 triangles.
                    const uint32_t n = (static_cast<uint32_t>(b.firstVertex) - first) / 4 + 1;
                    draw = "DrawIndexedPrimitive 4 " + std::to_string(first) + " " + std::to_string(4 * n) +
                           " " + std::to_string(first / 4 * 6) + " " + std::to_string(2 * n);
                    blocks.push_back({x, z});
                    continue;
                }
            }
            blocks.push_back({x, z});
            ++runs;
            want.push_back("SetTexture 0 64x64");
            want.push_back("DrawIndexedPrimitive 4 " + std::to_string(b.firstVertex) + " 4 " +
                           std::to_string(b.firstVertex / 4 * 6) + " 2");
        }
    EXPECT_EQ(blocks.size(), static_cast<size_t>((w.endX - w.firstX) * (w.endZ - w.firstZ) - 1));
    EXPECT_LT(runs, blocks.size()) << "the sample map's neighbours share tiles";
    // Only as many draws as there are runs belong to the near terrain; the wave grid's draws come
    // later and don't have its layout.
    const std::vector<DrawnBlock> drawn = DrawnBlocks(recorder->draws, runs);
    ASSERT_EQ(drawn.size(), blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto [x, z] = blocks[i];
        EXPECT_EQ(drawn[i].firstVertex, static_cast<uint32_t>(g_Map.m_TerrainBlocks[z][x].firstVertex));
        EXPECT_EQ(drawn[i].texture, TileOf(x, z)) << x << "," << z;
        EXPECT_EQ(drawn[i].stream, g_Map.m_pTerrainVB.get());
    }
    for (int n : {5, 6})
        preset(n);
    // The objects' first pass (no parts on this map).
    want.push_back("SetVertexShader 274");
    // The dropped items' step (none lies on the ground).
    for (const std::string& s :
         {std::string("SetRenderState 27 1"), "SetVertexShader " + std::to_string(plat::kFvfMeshVertex),
          std::string("SetMaterial")})
        want.push_back(s);
    // (The characters are drawn only in the world's game mode.)
    for (int n : {7, 8})
        preset(n);
    // The plants' pass (the map has no decoration areas).
    for (const char* c :
         {"SetRenderState 22 1", "SetRenderState 27 1", "SetRenderState 15 1", "SetRenderState 24 80",
          "SetRenderState 25 7", "SetRenderState 15 0", "SetRenderState 27 0", "SetRenderState 22 3",
          "SetTextureStageState 0 18 2", "SetTextureStageState 0 16 2", "SetTextureStageState 0 17 2"})
        want.push_back(c);
    for (int n : {9, 15})
        preset(n);
    // (The ground marks and the shadows after them run only in the world's game mode.)
    preset(16);
    // The effect pass: trails, creatures, effect objects, particles, billboards.
    const auto state = [&](uint32_t s, uint32_t v) {
        want.push_back("SetRenderState " + std::to_string(s) + " " + std::to_string(v));
    };
    preset(23);
    for (const char* c : {"SetTransform 256", "SetVertexShader 322", "SetTexture 0 null"})
        want.push_back(c);
    state(plat::rs::kSrcBlend, plat::kBlendSrcAlpha);
    state(plat::rs::kDestBlend, plat::kBlendInvSrcAlpha);
    state(plat::rs::kCullMode, plat::kCullCcw);
    state(plat::rs::kLighting, 1);
    state(plat::rs::kZWriteEnable, 0);
    state(plat::rs::kCullMode, plat::kCullNone);
    state(plat::rs::kCullMode, plat::kCullCcw);
    state(plat::rs::kZWriteEnable, 1);
    state(plat::rs::kCullMode, plat::kCullNone);
    if (g_App.m_nGameMode == CClientApp::kModeWorld)
        want.push_back("SetVertexShader " + std::to_string(plat::kFvfMeshVertex));
    preset(24);
    state(plat::rs::kSrcBlend, plat::kBlendSrcAlpha);
    state(plat::rs::kDestBlend, plat::kBlendDestAlpha);
    preset(25);
    preset(26);
    // The wave grid of map 1: its material, preset 11, modulate.
    want.push_back("SetMaterial");
    preset(11);
    want.push_back("SetTextureStageState 0 1 4");
    want.push_back("SetTexture 0 null");
    // The map's water texture on preset 12, then the wave grid draws itself.
    ASSERT_LT(g_Map.m_nWaveTexture, g_WaterTextureTable.GetCount());
    preset(12);
    want.push_back("SetTexture 0 64x64");
    // Kept apart from the first list, because the wave grid's own calls lie between the two and
    // are not listed. This part is matched from the log's end backwards.
    std::vector<std::string> tail = PresetCalls(13);
    tail.push_back("SetVertexShader 274");
    // The blending of the objects' second pass, put back after it.
    for (const char* c : {"SetRenderState 27 1", "SetRenderState 19 5", "SetRenderState 20 6"})
        tail.push_back(c);
    // The values to be put back are those the device holds after the frame, so they are read from
    // it instead of being written out.
    for (uint32_t state : {27u, 19u, 20u})
        tail.push_back("SetRenderState " + std::to_string(state) + " " +
                       std::to_string(recorder->GetRenderState(state)));
    for (const std::string& c : PresetCalls(14))
        tail.push_back(c);
    tail.push_back("EndScene");
    const std::vector<std::string>& got = recorder->CallLog();
    // The comparisons below walk the log by the lengths of the lists, so it must be at least as
    // long as both together.
    ASSERT_GE(got.size(), want.size() + tail.size());
    const auto diff = std::mismatch(want.begin(), want.end(), got.begin());
    EXPECT_TRUE(diff.first == want.end())
        << "call " << (diff.second - got.begin()) << ": " << *diff.second << " instead of " << *diff.first;
    EXPECT_TRUE(std::equal(tail.rbegin(), tail.rend(), got.rbegin())) << "the objects' second pass ends it";
    // Looks only at the stretch between the two lists, where the wave grid has to issue an indexed
    // draw.
    EXPECT_TRUE(std::any_of(got.begin() + static_cast<std::ptrdiff_t>(want.size()),
                            got.end() - static_cast<std::ptrdiff_t>(tail.size()),
                            [](const std::string& c) { return c.rfind("DrawIndexedPrimitive", 0) == 0; }))
        << "the wave grid draws";
    const std::vector<std::string> calls = TakeObservedCalls();
    EXPECT_TRUE(std::find(calls.begin(), calls.end(), "CMap::RenderGroundMarks()") == calls.end());

    // Indoors the fog is the fixed brown; without terrain nothing is drawn.
    g_Map.m_nMapType = 1;
    recorder->ClearCallLog();
    ASSERT_EQ(recorder->BeginScene(), plat::kOk);
    g_Map.Render();
    EXPECT_EQ(recorder->CallLog().at(4), "SetRenderState 34 4281149470");
    g_bTerrainReady = 0;
    // Starts inside the open scene, so the two refused renders leave EndScene as the only entry.
    // The terrain flag returns before the second call, which leaves the quad tree flag as that
    // call's only obstacle.
    recorder->ClearCallLog();
    g_Map.Render();
    g_bTerrainReady = 1;
    g_Map.m_bQuadTreeBuilt = 0;
    g_Map.Render();
    recorder->EndScene();
    EXPECT_EQ(recorder->CallLog(), std::vector<std::string>{"EndScene"});
}

TEST_F(TerrainTest, TheWorldIsLitByTheLoadedMapsLight) {
    OpenFrustum open;
    // Sample map 1 is outdoor, map 2 indoor (type 1): each load sets the
    // map's light, and the world render puts it on light 0.
    struct Row {
        int map;
        // Map 2 goes first because map 1 is already loaded by the setup; this way each row changes
        // the light.
        float diffuse, ambient, range, directionY;
    } rows[] = {{2, 0.8f, 0.7f, 1000.0f, -100.0f}, {1, 0.9f, 0.7f, 500.0f, 20.0f}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.map);
        ASSERT_TRUE(g_Map.LoadMap(r.map));
        ASSERT_TRUE(g_Map.UpdateVisibleArea(8, 8, 0, 0));
        // Light 0 is switched off and blanked before the frame, so what is read afterwards was put
        // there by the render and not by the load.
        device->LightEnable(0, false);
        device->SetLight(0, plat::GfxLight{});
        ASSERT_EQ(recorder->BeginScene(), plat::kOk);
        g_Map.Render();
        recorder->EndScene();
        plat::GfxLight light;
        ASSERT_EQ(device->GetLight(0, light), plat::kOk);
        EXPECT_TRUE(device->IsLightEnabled(0));
        EXPECT_EQ(light.type, 3u);
        EXPECT_FLOAT_EQ(light.diffuse.r, r.diffuse);
        EXPECT_FLOAT_EQ(light.diffuse.b, r.diffuse);
        EXPECT_FLOAT_EQ(light.ambient.g, r.ambient);
        EXPECT_FLOAT_EQ(light.range, r.range);
        EXPECT_FLOAT_EQ(light.direction[1], r.directionY);
        // Compares the whole structure, including the fields not listed in the rows.
        EXPECT_EQ(std::memcmp(&light, &g_Map.m_Light, sizeof(light)), 0);
    }
}

TEST_F(TerrainTest, ATileCodePastTheTilesDrawsUntexturedWithOneLogLine) {
    ASSERT_TRUE(g_Map.UpdateVisibleArea(0, 0, 0, 0));
    // By the same rule as above, 100 / 14 = 7 gives 5 * 7 = 35, and 42 / 14 = 3 gives 15; both are
    // past the last of the 14 tiles.
    g_Map.m_TerrainBlocks[0][0].tileCode = 100;    // tile 35 of 14
    g_Map.m_TerrainBlocks[0][1].tileCode = 14 * 3; // tile 15
    ASSERT_EQ(recorder->BeginScene(), plat::kOk);
    // Three frames with two bad blocks give six occasions to log, against the single line expected
    // below.
    for (int i = 0; i < 3; ++i) {
        recorder->draws.clear();
        g_Map.Render();
        // The two untextured neighbours may share a draw; splitting the draws into blocks keeps
        // the check independent of that.
        const std::vector<DrawnBlock> drawn = DrawnBlocks(recorder->draws);
        ASSERT_GE(drawn.size(), 3u);
        EXPECT_EQ(drawn[0].texture, nullptr);
        EXPECT_EQ(drawn[1].texture, nullptr);
        EXPECT_EQ(drawn[2].texture, TileOf(2, 0));
    }
    recorder->EndScene();
    const std::string log = ErrorLog();
    EXPECT_EQ(Lines(log.substr(log.find("tile code"))), 1) << log;
    EXPECT_NE(log.find("tile code 100 of block (0, 0) names tile 35 of 14"), std::string::npos) << log;
}

TEST_F(TerrainTest, ShadowRedrawsStayInsideTheWindowAtTheMapCorner) {
    // The window is blocks 0 .. 17 on both axes, which gives the cases a map corner and a window
    // end to be cut at.
    ASSERT_TRUE(g_Map.UpdateVisibleArea(0, 0, 0, 0));
    ASSERT_EQ(recorder->BeginScene(), plat::kOk);
    // A blob covers the 3 by 3 blocks round its cell's block: cell (7, 3) is block (3, 1), so x is
    // 2 .. 4 and z is 0 .. 2. A shadow map covers 2 by 2 from the block on: cell 35 is block 17,
    // and 18 is already past the window.
    const struct {
        const char* what;
        bool blob;
        int cellX, cellZ;
        std::vector<std::pair<int, int>> blocks;
        bool water;
    } cases[] = {
        {"blob at (0, 0)", true, 0, 0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, false},
        {"blob at (7, 3)",
         true,
         7,
         3,
         {{2, 0}, {3, 0}, {4, 0}, {2, 1}, {3, 1}, {4, 1}, {2, 2}, {3, 2}, {4, 2}},
         false},
        {"blob on water",
         true,
         6,
         6,
         {{2, 2}, {3, 2}, {4, 2}, {2, 3}, {3, 3}, {4, 3}, {2, 4}, {3, 4}, {4, 4}},
         true},
        {"map at (0, 0)", false, 0, 0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, false},
        {"map at window end", false, 35, 35, {{17, 17}}, false},
        {"map on water", false, 5, 5, {{2, 2}, {3, 2}, {2, 3}, {3, 3}}, true},
    };
    for (const auto& c : cases) {
        recorder->draws.clear();
        if (c.blob)
            g_Map.RenderBlobShadowBlocks(c.cellX, c.cellZ);
        else
            g_Map.RenderShadowMapBlocks(c.cellX, c.cellZ);
        const std::vector<DrawnBlock> drawn = DrawnBlocks(recorder->draws);
        ASSERT_EQ(drawn.size(), c.blocks.size()) << c.what;
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            const auto [x, z] = c.blocks[i];
            const TerrainBlock& b = g_Map.m_TerrainBlocks[z][x];
            const DrawnBlock& d = drawn[i];
            EXPECT_EQ(d.firstVertex, static_cast<uint32_t>(b.firstVertex)) << c.what << " " << i;
            // On water the same vertex numbers are used with the shadow buffer, so the two buffers
            // must share one layout.
            EXPECT_EQ(d.stream, c.water ? g_Map.m_pShadowVB.get() : g_Map.m_pTerrainVB.get()) << c.what;
            if (c.blob) {
                EXPECT_EQ(d.texture, c.water ? g_TileTextureSet.GetBlendTexture() : TileOf(x, z)) << c.what;
            }
        }
        // On water one texture covers the blob: a draw for each row of three.
        if (c.blob && c.water) {
            // Rows can't be joined: the next one starts 18 * 4 = 72 vertices further on, while a
            // run needs adjoining blocks.
            EXPECT_EQ(recorder->draws.size(), 3u) << c.what;
        }
    }
    recorder->draws.clear();
    // The corners come in any order and are cut to the window: x from -5 to 20 covers blocks 0 and
    // 1, z from 10 to 40 covers 0 to 2.
    g_Map.RenderBlocksUnderBox({20.0f, 0.0f, 40.0f}, {-5.0f, 9.0f, 10.0f});
    EXPECT_EQ(DrawnBlocks(recorder->draws).size(), 6u) << "blocks 0..1 by 0..2";
    recorder->draws.clear();
    // The qualified name calls the base class's version past the override: the whole window of 18
    // * 18 blocks in a single draw without a texture.
    g_Map.CMapBase::Render();
    ASSERT_EQ(recorder->draws.size(), 1u);
    EXPECT_EQ(recorder->draws[0].texture, nullptr);
    EXPECT_EQ(recorder->draws[0].primitives, 2u * 18 * 18);
    recorder->EndScene();

    // Slot 4 fills the window without fade.
    g_Map.SetVisibleArea(0, 0);
    // Equality with the map's own colour also means its alpha of 0, where the faded fill would put
    // 0x33 at this corner.
    EXPECT_EQ(WindowVertices()[0].colour, g_Map.m_TerrainBlocks[0][0].corners[0].colour);
}

// Works on a block of the global map directly; neither a device nor a loaded map is needed for
// texture coordinates.
TEST(TilePatternTest, PatternsAndRotationsWithTheInset) {
    // Expected (u, v) of vertex 0..3 before the inset, by pattern index.
    const float table[12][4][2] = {
        {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 1}, {0, 0}, {1, 0}, {1, 1}}, {{1, 1}, {0, 1}, {0, 0}, {1, 0}},
        {{1, 0}, {1, 1}, {0, 1}, {0, 0}}, {{0, 1}, {0, 0}, {1, 0}, {1, 1}}, {{1, 1}, {1, 0}, {0, 0}, {0, 1}},
        {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {{1, 0}, {1, 1}, {0, 1}, {0, 0}}, {{0, 1}, {0, 0}, {1, 0}, {1, 1}},
        {{1, 1}, {1, 0}, {0, 0}, {0, 1}}, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {{1, 0}, {1, 1}, {0, 1}, {0, 0}},
    };
    // The table holds only 0 and 1, so each entry maps to one of two values just inside the
    // texture's edge and can be compared exactly.
    const auto inset = [](float f) { return f == 1.0f ? 0.99f : 0.01f; };
    TerrainBlock& b = g_Map.m_TerrainBlocks[3][4];
    for (int p = 0; p < 12; ++p)
        for (uint16_t code : {static_cast<uint16_t>(p), static_cast<uint16_t>(30000 + 14 * 2 + p)}) {
            b.tileCode = code;
            g_Map.SetBlockTexCoords(4, 3);
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(b.corners[k].u, inset(table[p][k][0])) << code << " vertex " << k;
                EXPECT_EQ(b.corners[k].v, inset(table[p][k][1])) << code << " vertex " << k;
            }
        }
    // 12 and 13 take one of the four rotations (patterns 4 to 7) at random,
    // drawn from the game's generator.
    std::set<std::vector<float>> seen;
    // The expected choices are drawn first, then the generator is seeded again. This matches only
    // if each call takes exactly one number, as a second draw would shift all later ones.
    plat::CrtSrand(7);
    std::vector<int> draws;
    for (int i = 0; i < 40; ++i)
        draws.push_back(plat::CrtRand() % 4);
    plat::CrtSrand(7);
    for (int i = 0; i < 40; ++i) {
        // Alternates between patterns 12 and 13, since 10013 % 10000 = 13; both take their choice
        // from the same sequence.
        b.tileCode = static_cast<uint16_t>(i % 2 == 0 ? 12 : 10000 + 13);
        g_Map.SetBlockTexCoords(4, 3);
        std::vector<float> uv;
        for (int k = 0; k < 4; ++k) {
            uv.push_back(b.corners[k].u);
            uv.push_back(b.corners[k].v);
            EXPECT_EQ(b.corners[k].u, inset(table[4 + draws[static_cast<size_t>(i)]][k][0])) << i;
            EXPECT_EQ(b.corners[k].v, inset(table[4 + draws[static_cast<size_t>(i)]][k][1])) << i;
        }
        seen.insert(uv);
    }
    // Each of the four rotations turned up, so the random branch isn't stuck on a few of them.
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(TerrainTest, TheOverlayMarksTakenCellsNearTheOwnCharacter) {
    g_Pc.m_MyEntry.nCell = 20 * 64 + 20;
    g_Map.UpdateOccupancyOverlay(20, 20);
    EXPECT_EQ(g_Map.m_nOverlayVertices, 0) << "only with the debug display";
    // The operator's tile command switches the debug display on.
    g_Pc.m_bOperatorMode = 1;
    g_Pc.DoChatCommand(plat::Cp949FromUtf8("/타일").c_str());
    g_Pc.m_bOperatorMode = 0;
    EXPECT_EQ(g_Pc.m_bDebugDisplay, 1);
    // This grid is indexed [x][z], the reverse of the terrain blocks. The two near cells are
    // marked, the third is out of range.
    g_Map.m_OccupancyGrid[21][22].Set(12, 50, 3);
    g_Map.m_OccupancyGrid[19][18].Set(13, 0, 9);
    g_Map.m_OccupancyGrid[31][20].Set(13, 0, 9); // 11 cells away
    g_Map.m_nPickedCellX = 24;                   // the terrain cell under the mouse
    g_Map.m_nPickedCellZ = 17;
    // Entry 3 of the character's cells is the step cell, which gets a marker of its own beside the
    // cell it stands on.
    g_Pc.m_MyCharacter.m_Pos.cell[3] = {21, 20, 0.0f};
    g_Map.UpdateOccupancyOverlay(20, 20);
    EXPECT_EQ(g_Map.m_nOverlayVertices, 4 * 5) << "two cells, the mouse cell, the own cell, its step cell";
    EXPECT_EQ(g_Map.m_nOverlayIndices, 6 * 5);
    {
        // Each marker quad's corner cell and colour.
        struct Vertex {
            float x, y, z;
            uint32_t colour;
        };
        void* pData = nullptr;
        ASSERT_EQ(g_Map.m_pOverlayVB->Lock(0, 0, &pData), plat::kOk);
        const auto* v = static_cast<const Vertex*>(pData);
        // Quads 0 and 1 are the taken cells; the mouse cell, the own cell and the step cell follow
        // in that order. A cell is 8 units wide, so cell (24, 17) starts at (192, 136).
        const struct {
            int quad, x, z;
            uint32_t colour;
        } markers[] = {{2, 24, 17, 0xFF00FFFFu}, {3, 20, 20, 0xFFFF00FFu}, {4, 21, 20, 0xFFFFFF00u}};
        for (const auto& m : markers) {
            const Vertex& corner = v[4 * m.quad];
            EXPECT_EQ(corner.colour, m.colour) << m.quad;
            EXPECT_EQ(corner.x, 8.0f * static_cast<float>(m.x)) << m.quad;
            EXPECT_EQ(corner.z, 8.0f * static_cast<float>(m.z)) << m.quad;
        }
        // The lock is given back before the next update, which has to write into this buffer.
        g_Map.m_pOverlayVB->Unlock();
    }
    g_Map.m_OccupancyGrid[40][20].type = 1; // the sample wall runs at x = 40
    // Fills all 4096 cells, far more than the overlay can hold.
    for (int z = 0; z < 64; ++z)
        for (int x = 0; x < 64; ++x)
            g_Map.m_OccupancyGrid[x][z].Set(1, 0, 0);
    g_Map.UpdateOccupancyOverlay(20, 20);
    // 1400 indices are room for 233 quads of six and 1000 vertices for 250 of four, so the indices
    // set the limit.
    EXPECT_LE(g_Map.m_nOverlayVertices, 1000);
    EXPECT_LE(g_Map.m_nOverlayIndices, 1400);
    ASSERT_EQ(recorder->BeginScene(), plat::kOk);
    recorder->draws.clear();
    g_Map.RenderOccupancyOverlay();
    recorder->EndScene();
    ASSERT_EQ(recorder->draws.size(), 1u);
    EXPECT_EQ(recorder->draws[0].primitives, static_cast<uint32_t>(g_Map.m_nOverlayIndices / 3));
    // The overlay's colours are its own, and lighting is found off after the draw.
    EXPECT_EQ(recorder->GetRenderState(plat::rs::kLighting), 0u);
}

TEST_F(TerrainTest, FlyingItemsDrawAfterTheCharacterListBeforeTheEnvironment) {
    // A player item model with its own buffer, mesh and texture, flying at
    // the own character.
    constexpr int kItem = 4990, kMesh = 2200, kTexture = 990;
    // The manager is global, so the slots filled here have to be released again by the end of the
    // test.
    Player_Manager& pm = g_Player_Manager;
    CResMesh& mesh = pm.m_Meshes[kMesh];
    mesh.m_Header.nVertexCount = 3;
    mesh.m_Header.nFaceCount = 1;
    // One face of three 16-bit indices takes 6 bytes; the vertex buffer below has 96 bytes for the
    // three vertices.
    ASSERT_TRUE(plat::Succeeded(device->CreateIndexBuffer(6, plat::kUsageWriteOnly, plat::GfxFormat::Index16,
                                                          plat::GfxPool::Managed, mesh.m_pIB)));
    mesh.m_bLoaded = 1;
    const std::string tga = imagefiles::Tga(imagefiles::Pixels4x4(), 4, 4, 2, 24, false, 0);
    ASSERT_TRUE(pm.m_Textures[kTexture].LoadFromMemory(tga.data(), tga.size()));
    CItemModel& item = pm.m_ItemModels[kItem];
    item.m_nMesh = kMesh;
    item.m_nTexture = kTexture;
    ASSERT_TRUE(plat::Succeeded(
        device->CreateVertexBuffer(96, 0, plat::kFvfMeshVertex, plat::GfxPool::Managed, item.m_pVB)));
    // The character list runs only in this mode, and the flight's place is measured against its
    // end.
    g_App.m_nGameMode = CClientApp::kModeWorld;
    g_Pc.m_MyCharacter.m_matWorld = plat::Matrix4::Identity();
    pm.AddFlyingItem(1, CCharacter::kOwnIndex, 0, {80.0f, 0.0f, 0.0f}, {0.0f, 10.0f, 0.0f}, 0, kItem);

    recorder->ClearCallLog();
    recorder->draws.clear();
    ASSERT_EQ(recorder->BeginScene(), plat::kOk);
    g_Map.Render();
    recorder->EndScene();
    // The item's vertex buffer was made for this test alone, so the stream identifies its draw.
    const auto flight =
        std::find_if(recorder->draws.begin(), recorder->draws.end(),
                     [&](const DrawRecorder::Draw& d) { return d.stream == item.m_pVB.get(); });
    const std::vector<std::string>& log = recorder->CallLog();
    // The character list ends with the trail pass (presets 18 and 19); the
    // environment starts with presets 7 and 8.
    const auto joined = [](int a, int b) {
        std::vector<std::string> calls = PresetCalls(a);
        for (const std::string& c : PresetCalls(b))
            calls.push_back(c);
        return calls;
    };
    const std::vector<std::string> listEnd = joined(18, 19), environment = joined(7, 8);
    const auto afterList = std::search(log.begin(), log.end(), listEnd.begin(), listEnd.end());
    // The results go into plain variables before the cleanup, and the ASSERT checks follow it. A
    // failed ASSERT returns at once and would leave the item, mesh and texture in the global
    // manager.
    const bool bDrawn = flight != recorder->draws.end();
    const size_t at = bDrawn ? flight->call : 0;
    const bool bTextured = bDrawn && flight->texture == pm.m_Textures[kTexture].GetTexture();
    for (CFlyingItem& f : pm.m_FlyingItems)
        f.Reset();
    item.Release();
    mesh.Release();
    pm.m_Textures[kTexture].Init();
    ASSERT_TRUE(bDrawn);
    EXPECT_TRUE(bTextured);
    ASSERT_NE(afterList, log.end()) << "the character list's trail pass";
    // The draw's place in the log has to be at or after the end of the trail pass, not merely
    // after its start.
    EXPECT_GE(at, static_cast<size_t>(afterList - log.begin()) + listEnd.size());
    // Keeps the comparison below inside the log; the environment's calls must begin with the very
    // next entry.
    ASSERT_LE(at + 1 + environment.size(), log.size());
    EXPECT_TRUE(
        std::equal(environment.begin(), environment.end(), log.begin() + static_cast<std::ptrdiff_t>(at + 1)))
        << "the environment follows the flight";
}

} // namespace

// A projected picture left on the second stage (as the ground marks and the
// shadows use it) is gone when the next frame reaches the sky.
TEST_F(TerrainTest, TheSkyOfTheNextFrameFindsTheSecondStageEmpty) {
    OpenFrustum open;
    ASSERT_TRUE(g_Map.UpdateVisibleArea(20, 30, 0, 0));
    // Any texture will do as the picture; the far terrain's is at hand and owned by the map.
    plat::GfxTexture* pPicture = g_Map.m_pFarTerrainTexture.get();
    ASSERT_NE(pPicture, nullptr);
    // In this mode the ground marks and the shadows run too, so the frame itself can use the
    // second stage besides the texture set below.
    g_App.m_nGameMode = CClientApp::kModeWorld;
    g_Pc.m_MyCharacter.m_matWorld = plat::Matrix4::Identity();
    g_Map.SetRenderPreset(15);
    recorder->SetTexture(1, pPicture);
    // Confirms that the stage was occupied, so finding it empty later means something cleared it.
    ASSERT_EQ(recorder->GetTexture(1), pPicture);

    ASSERT_EQ(recorder->BeginScene(), plat::kOk);
    g_Map.Render();
    recorder->EndScene();
    // The sky is drawn right after preset 0.
    g_Map.SetRenderPreset(0);
    EXPECT_EQ(recorder->GetTexture(1), nullptr);
    EXPECT_EQ(recorder->GetTextureStageState(1, plat::tss::kColorOp), plat::kTopDisable);
    EXPECT_EQ(recorder->GetTextureStageState(1, plat::tss::kAlphaOp), plat::kTopDisable);
    EXPECT_EQ(recorder->GetTextureStageState(1, plat::tss::kTextureTransformFlags), plat::kTtfDisable);
    EXPECT_EQ(recorder->GetTextureStageState(1, plat::tss::kTexCoordIndex), 0u);
}
