// The drawables on the null device: life cycle, the line box, the wave grid
// and the two unused buffer classes.
#include "app/D3DApplication.h"
#include "platform/NullDevice.h"
#include "platform/Random.h"
#include "world/BoundingBox.h"
#include "world/WaveGrid.h"
#include "world/WorldCube.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using plat::Matrix4;

// gtest builds a new fixture for each test, so no buffer or logged call carries over. The fixture
// owns the null device, and g_pDevice is a borrowed pointer to it. CWaveGrid::Build takes no
// device argument and depends on that global, while the box, cube and band are handed the device
// through InitDeviceObjects.
class DrawableTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = std::make_unique<plat::NullDevice>(plat::GfxCreateParams{64, 64});
        g_pDevice = device.get();
        // The log is cleared last, so whatever starting the scene recorded cannot show up in a
        // test's expected call list.
        device->BeginScene();
        device->ClearCallLog();
    }
    // gtest calls TearDown before the fixture's members are destroyed, so the global is null again
    // before the device it pointed to is freed.
    void TearDown() override { g_pDevice = nullptr; }
    // Copies the buffer's raw bytes into typed elements, so T must be trivially copyable and laid
    // out as the buffer is. The division rounds down and drops a partial last element; 384 bytes
    // of 16-byte vertices give 24.
    template <typename T> static std::vector<T> Read(const plat::GfxBuffer& b) {
        const std::vector<uint8_t> bytes = b.ReadBytes();
        std::vector<T> out(bytes.size() / sizeof(T));
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
        return out;
    }
    std::unique_ptr<plat::NullDevice> device;
};

// Keeps the texts ReportError receives.
class RecordingBox : public CBoundingBox {
public:
    // Forwards to the base after recording, so callers still get the base's result and the box
    // behaves as it would without the recorder.
    plat::HResult ReportError(const char* pszWhat) override {
        errors.emplace_back(pszWhat);
        return CBoundingBox::ReportError(pszWhat);
    }
    std::vector<std::string> errors;
};

TEST_F(DrawableTest, LifeCycleOfTheBase) {
    CDrawable d;
    // Moves the matrix off identity first; otherwise the comparison below would pass even if
    // InitDeviceObjects left it alone. The reset has to happen although the null device makes the
    // call fail.
    d.m_matWorld.m[3][0] = 5.0f;
    EXPECT_EQ(d.InitDeviceObjects(nullptr), plat::kFail);
    const Matrix4 identity = Matrix4::Identity();
    EXPECT_EQ(std::memcmp(&d.m_matWorld, &identity, sizeof(Matrix4)), 0);
    EXPECT_EQ(d.InvalidateDeviceObjects(), plat::kOk); // no buffers
    EXPECT_EQ(d.InitDeviceObjects(device.get()), plat::kOk);
    EXPECT_EQ(d.m_pDevice, device.get());
    EXPECT_EQ(d.RestoreDeviceObjects(), plat::kOk);
    EXPECT_EQ(d.ReportError("Create VB"), plat::kFail);
    EXPECT_EQ(d.DeleteDeviceObjects(), plat::kOk);
    EXPECT_EQ(d.m_pDevice, nullptr);
}

TEST_F(DrawableTest, AnUnbuiltBoxIsNotDrawn) {
    RecordingBox box;
    EXPECT_EQ(box.Render(Matrix4::Identity()), plat::kFail); // no device
    EXPECT_EQ(box.Build(0, 0, 0, 1, 1, 1), plat::kFail);     // no buffer
    // Comparing the whole list also shows that the failed Render before it reported nothing; only
    // Build's failed lock is recorded.
    EXPECT_EQ(box.errors, std::vector<std::string>{"Lock VB"});
    EXPECT_EQ(box.RestoreDeviceObjects(), plat::kFail); // no device
    EXPECT_EQ(box.errors.back(), "Create VB");

    ASSERT_EQ(box.InitDeviceObjects(device.get()), plat::kOk);
    ASSERT_EQ(box.RestoreDeviceObjects(), plat::kOk);
    ASSERT_NE(box.m_pVB, nullptr);
    // 12 edges with 2 ends of 16 bytes each make 384 bytes.
    EXPECT_EQ(box.m_pVB->Length(), 384u);
    EXPECT_EQ(box.m_pVB->Fvf(), 0x42u);
    EXPECT_EQ(box.m_pVB->Usage(), plat::kUsageDynamic);
    EXPECT_EQ(box.m_pVB->Pool(), plat::GfxPool::SystemMem);
    device->ClearCallLog();
    // Device and buffer exist by now, so the missing Build alone must stop the draw. The empty log
    // shows that Render gives up before it touches any device state.
    EXPECT_EQ(box.Render(Matrix4::Identity()), plat::kFail);
    EXPECT_TRUE(device->CallLog().empty());
    EXPECT_EQ(box.InvalidateDeviceObjects(), plat::kOk);
    EXPECT_EQ(box.m_pVB, nullptr);
}

TEST_F(DrawableTest, ABuiltBoxDrawsItsTwelveRedEdges) {
    CBoundingBox box;
    box.InitDeviceObjects(device.get());
    box.RestoreDeviceObjects();
    ASSERT_EQ(box.Build(-1, 2, -3, 4, 5, 6), plat::kOk);
    EXPECT_EQ(box.m_bBuilt, 1);
    const auto v = Read<CBoundingBox::Vertex>(*box.m_pVB);
    ASSERT_EQ(v.size(), 24u);
    // Holds each edge as its six coordinates, so that an edge drawn twice collapses into one
    // entry.
    std::set<std::tuple<float, float, float, float, float, float>> edges;
    // The vertices form a line list: each pair, starting at an even index, is one edge.
    for (size_t i = 0; i < 24; i += 2) {
        EXPECT_EQ(v[i].colour, 0xFFFF0000u);
        EXPECT_EQ(v[i + 1].colour, 0xFFFF0000u);
        auto a = std::make_tuple(v[i].x, v[i].y, v[i].z),
             b = std::make_tuple(v[i + 1].x, v[i + 1].y, v[i + 1].z);
        // Puts the smaller end first, so an edge gives the same key whichever way it was drawn.
        if (b < a)
            std::swap(a, b);
        // Each edge joins two corners that differ in exactly one axis.
        const int differ = (std::get<0>(a) != std::get<0>(b)) + (std::get<1>(a) != std::get<1>(b)) +
                           (std::get<2>(a) != std::get<2>(b));
        EXPECT_EQ(differ, 1);
        for (float x : {std::get<0>(a), std::get<0>(b)})
            EXPECT_TRUE(x == -1 || x == 4);
        for (float y : {std::get<1>(a), std::get<1>(b)})
            EXPECT_TRUE(y == 2 || y == 5);
        for (float z : {std::get<2>(a), std::get<2>(b)})
            EXPECT_TRUE(z == -3 || z == 6);
        edges.insert(std::tuple_cat(a, b));
    }
    // A box has 12 edges, so 12 distinct keys from 12 pairs mean that none is missing or doubled.
    EXPECT_EQ(edges.size(), 12u);

    device->ClearCallLog();
    EXPECT_EQ(box.Render(Matrix4::Identity()), plat::kOk);
    // The order matters: state 137 goes to 0 before the draw and back to 1 after it. 16 is the
    // vertex size, 66 is the buffer's format 0x42 in decimal, and 12 is the number of lines.
    const std::vector<std::string> want = {
        "SetRenderState 137 0", "SetTransform 256",     "SetTexture 0 null",   "SetStreamSource 0 16",
        "SetVertexShader 66",   "DrawPrimitive 2 0 12", "SetRenderState 137 1"};
    EXPECT_EQ(device->CallLog(), want);
}

TEST_F(DrawableTest, WaveGridWithoutAmplitudeIsFlatAtTheWaterLevel) {
    CWaveGrid grid;
    // 256 blocks at 16 to a cell give 16 cells a side, hence 17 points a side.
    ASSERT_TRUE(grid.Build(256, 100.0f, 0));
    EXPECT_EQ(grid.m_nCells, 16);
    ASSERT_EQ(grid.m_Heights.size(), 17u * 17u);
    for (int frame = 0; frame < 3; ++frame)
        grid.Update();
    for (float h : grid.m_Heights)
        EXPECT_EQ(h, 100.0f);
    for (const auto& v : Read<CWaveGrid::Vertex>(*grid.m_pVB))
        EXPECT_EQ(v.y, 100.0f);
    grid.Reset();
    for (float h : grid.m_Heights)
        EXPECT_EQ(h, 100.0f);
}

TEST_F(DrawableTest, WaveGridBuildUsesTheGamesGenerator) {
    CWaveGrid grid;
    plat::CrtSrand(7);
    ASSERT_TRUE(grid.Build(32, 50.0f, 10));
    // Seeding again with the same value replays the sequence Build drew from, so the loop below
    // can work out each height itself.
    plat::CrtSrand(7);
    ASSERT_EQ(grid.m_Heights.size(), 9u);
    for (size_t i = 0; i < 9; ++i) {
        // Holds only if Build draws one number per point in index order and none before or
        // between; an extra draw would shift all later heights. The results lie between 50 and 59.
        EXPECT_EQ(grid.m_Heights[i], 50.0f + static_cast<float>(plat::CrtRand() % 10)) << i;
        EXPECT_EQ(grid.m_Directions[i], 1);
    }
    ASSERT_NE(grid.m_pVB, nullptr);
    // 32 blocks make 2 x 2 cells. Each has 4 vertices of its own at 24 bytes, 384 bytes in all,
    // and 6 two-byte indices, 48 bytes in all.
    EXPECT_EQ(grid.m_pVB->Length(), 4u * 4u * 24u);
    EXPECT_EQ(grid.m_pIB->Length(), 6u * 4u * 2u);
    EXPECT_EQ(grid.m_pVB->Fvf(), 0x142u);
    EXPECT_EQ(grid.m_pVB->Usage(), plat::kUsageDynamic);
    EXPECT_EQ(grid.m_pIB->Pool(), plat::GfxPool::SystemMem);
}

TEST_F(DrawableTest, WaveGridSizesOutsideTheGrid) {
    CWaveGrid grid;
    // 15 / 16 rounds down to no cells. Build still reports success, so Update and Render must both
    // accept an empty grid.
    EXPECT_TRUE(grid.Build(15, 0.0f, 5)); // under 16 blocks: no grid
    EXPECT_EQ(grid.m_nCells, 0);
    grid.Update();
    device->ClearCallLog();
    grid.Render();
    EXPECT_TRUE(device->CallLog().empty());
    // More vertices than 16-bit indices reach.
    EXPECT_FALSE(grid.Build(16 * (CWaveGrid::kMaxCells + 1), 0.0f, 5));
    EXPECT_EQ(grid.m_pVB, nullptr);
    // The size of 32 below is valid in other tests, so the missing device is what makes this Build
    // fail.
    g_pDevice = nullptr;
    EXPECT_FALSE(grid.Build(32, 0.0f, 5)); // no buffers without a device
}

TEST_F(DrawableTest, WaveStepsAreLargeNearTheTroughAndSmallNearTheCrest) {
    CWaveGrid grid;
    ASSERT_TRUE(grid.Build(16, 100.0f, 10)); // one cell, four points
    struct Case {
        float h;
        uint8_t dir;
        float want;
        uint8_t wantDir;
    };
    // The step is (crest - height) * 0.01 + 0.01 with the crest at 110, whichever way the point
    // moves. Falling from 100.05 it is 9.95 * 0.01 + 0.01 = 0.1095, which gives 99.9405. A point
    // that passes the crest or the level is not pulled back to it; only its direction flips for
    // the next frame.
    const Case cases[4] = {
        {100.0f, 1, 100.11f, 1},      // trough: (10 * 0.01) + 0.01
        {109.9f, 1, 109.911f, 1},     // near the crest: 0.1 * 0.01 + 0.01
        {109.995f, 1, 110.00505f, 0}, // reaches the crest: falls
        {100.05f, 0, 99.9405f, 1},    // reaches the level: rises
    };
    for (size_t i = 0; i < 4; ++i) {
        grid.m_Heights[i] = cases[i].h;
        grid.m_Directions[i] = cases[i].dir;
    }
    grid.Update();
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(grid.m_Heights[i], cases[i].want, 1e-4) << i;
        EXPECT_EQ(grid.m_Directions[i], cases[i].wantDir) << i;
    }
}

TEST_F(DrawableTest, WaveGridVerticesAndIndexPattern) {
    CWaveGrid grid;
    ASSERT_TRUE(grid.Build(32, 10.0f, 0)); // 2 x 2 cells
    // Nine different heights let a vertex's y tell which grid point it came from: point z * 3 + x
    // has height z * 3 + x + 1.
    grid.m_Heights = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    grid.m_byAmplitude = 0; // heights stay as set
    // The heights were changed after Build, so this call is what carries them into the vertex
    // buffer read below.
    grid.Update();
    EXPECT_EQ(grid.m_nVertices, 16);
    EXPECT_EQ(grid.m_nIndices, 24);
    const auto idx = Read<uint16_t>(*grid.m_pIB);
    for (uint16_t c = 0; c < 4; ++c) {
        // Cells share no vertices, so cell c starts at 4 * c. Its two triangles share the diagonal
        // from e + 1 to e + 3; cell 1 gives 4, 5, 7 and 6, 7, 5.
        const uint16_t e = static_cast<uint16_t>(4 * c);
        const std::vector<uint16_t> want = {
            e, uint16_t(e + 1), uint16_t(e + 3), uint16_t(e + 2), uint16_t(e + 3), uint16_t(e + 1)};
        EXPECT_EQ(std::vector<uint16_t>(idx.begin() + 6 * c, idx.begin() + 6 * c + 6), want) << c;
    }
    const auto v = Read<CWaveGrid::Vertex>(*grid.m_pVB);
    // Cell (x 1, z 0): its corners are points 1, 4, 5 and 2.
    const CWaveGrid::Vertex* cell = &v[4];
    // Columns are x, y, z, u, v. A cell is 256 units wide, and v runs against z: it is 1 at z 0
    // and 0 at z 256.
    const float want[4][5] = {{256, 2, 0, 0, 1}, {256, 5, 256, 0, 0}, {512, 6, 256, 1, 0}, {512, 3, 0, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(cell[i].x, want[i][0]);
        EXPECT_EQ(cell[i].y, want[i][1]);
        EXPECT_EQ(cell[i].z, want[i][2]);
        EXPECT_EQ(cell[i].u, want[i][3]);
        EXPECT_EQ(cell[i].v, want[i][4]);
        EXPECT_EQ(cell[i].colour, 0x80FFFFFFu);
    }
}

TEST_F(DrawableTest, WaveTextureScrollByMode) {
    struct Case {
        int mode;
        float du, dv; // du kZero: set to 0
    };
    // A marker that no real step equals. It tells the modes that set the first offset to 0 apart
    // from those that leave it where it is.
    const float kZero = -9.0f;
    const Case cases[] = {
        {0, -0.001f, 0.001f}, {1, kZero, 0.001f},    {2, 0.001f, 0.001f}, {3, -0.001f, 0},      {4, kZero, 0},
        {5, 0.001f, 0},       {6, -0.001f, -0.001f}, {7, kZero, -0.001f}, {8, 0.001f, -0.001f}, {9, 0, 0},
        {255, 0, 0}};
    for (const Case& c : cases) {
        CWaveGrid grid;
        grid.m_byScrollMode = static_cast<uint8_t>(c.mode);
        // Starting from the middle keeps one step of 0.001 clear of the limits at 0 and 1, where
        // the offsets wrap.
        grid.m_matTexture.m[2][0] = 0.5f;
        grid.m_matTexture.m[2][1] = 0.5f;
        grid.ScrollTexture();
        EXPECT_NEAR(grid.m_matTexture.m[2][0], c.du == kZero ? 0.0f : 0.5f + c.du, 1e-6) << c.mode;
        EXPECT_NEAR(grid.m_matTexture.m[2][1], 0.5f + c.dv, 1e-6) << c.mode;
    }
    // Mode 4 keeps the texture still frame after frame.
    CWaveGrid still;
    for (int i = 0; i < 5; ++i)
        still.ScrollTexture();
    EXPECT_EQ(still.m_matTexture.m[2][0], 0.0f);
    EXPECT_EQ(still.m_matTexture.m[2][1], 0.0f);
}

TEST_F(DrawableTest, WaveTextureOffsetsWrapAtZeroAndOne) {
    CWaveGrid up;
    up.m_byScrollMode = 2; // both rise
    // 0.9995 + 0.001 passes 1, and the offset restarts at exactly 0; the excess of 0.0005 is
    // dropped. Falling works the same way: 0.0005 - 0.001 goes below 0 and becomes exactly 1.
    up.m_matTexture.m[2][0] = up.m_matTexture.m[2][1] = 0.9995f;
    up.ScrollTexture();
    EXPECT_EQ(up.m_matTexture.m[2][0], 0.0f);
    EXPECT_EQ(up.m_matTexture.m[2][1], 0.0f);
    CWaveGrid down;
    down.m_byScrollMode = 6; // both fall
    down.m_matTexture.m[2][0] = down.m_matTexture.m[2][1] = 0.0005f;
    down.ScrollTexture();
    EXPECT_EQ(down.m_matTexture.m[2][0], 1.0f);
    EXPECT_EQ(down.m_matTexture.m[2][1], 1.0f);
}

TEST_F(DrawableTest, WaveGridRenderDrawsThenAppliesPreset36) {
    CWaveGrid grid;
    ASSERT_TRUE(grid.Build(256, 0.0f, 3));
    grid.Update();
    device->ClearCallLog();
    grid.Render();
    const auto& log = device->CallLog();
    // 16 x 16 cells give 256 * 4 = 1024 vertices and 256 * 2 = 512 triangles. 322 is the vertex
    // format 0x142 in decimal.
    const std::vector<std::string> head = {"SetTextureStageState 0 24 2",
                                           "SetTransform 16",
                                           "SetTransform 256",
                                           "SetStreamSource 0 24",
                                           "SetVertexShader 322",
                                           "SetIndices 0",
                                           "DrawIndexedPrimitive 4 0 1024 0 512"};
    ASSERT_GT(log.size(), head.size());
    // Only the first seven and the last two calls are pinned; those between may change without
    // breaking this test.
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 7), head);
    EXPECT_EQ(log[log.size() - 2], "SetRenderState 27 0");
    EXPECT_EQ(log.back(), "SetTextureStageState 0 24 0");
    grid.Release();
    EXPECT_TRUE(grid.m_Heights.empty());
    EXPECT_EQ(grid.m_pVB, nullptr);
    device->ClearCallLog();
    grid.Render();
    EXPECT_TRUE(device->CallLog().empty());
}

TEST_F(DrawableTest, CubeOfEighthsAroundTheEye) {
    CWorldCube cube;
    cube.m_dwColour = 0xFF336699u;
    cube.InitDeviceObjects(device.get());
    ASSERT_EQ(cube.RestoreDeviceObjects(), plat::kOk);
    const auto v = Read<CWorldCube::Vertex>(*cube.m_pVB);
    ASSERT_EQ(v.size(), 24u);
    EXPECT_EQ(Read<uint16_t>(*cube.m_pIB).size(), 36u);
    for (int f = 0; f < 6; ++f)
        for (int c = 0; c < 4; ++c) {
            const auto& p = v[static_cast<size_t>(f * 4 + c)];
            EXPECT_TRUE(std::abs(p.x) == 1000.0f && std::abs(p.z) == 1000.0f);
            EXPECT_TRUE(p.y == -500.0f || p.y == 1500.0f);
            // Face f takes the strip from f/8 to (f + 1)/8 of the texture, so face 3 spans 0.375
            // to 0.5. Eighths are exact in binary floating point, so comparing with == is sound.
            EXPECT_TRUE(p.u == 0.125f * f || p.u == 0.125f * (f + 1)) << f;
            EXPECT_TRUE(p.v == 0.001f || p.v == 0.999f);
            EXPECT_EQ(p.colour, 0xFF336699u);
        }
    device->ClearCallLog();
    EXPECT_EQ(cube.Render({10, 200, 30}, nullptr), plat::kOk);
    Matrix4 world;
    device->GetTransform(plat::kTransformWorld, world);
    EXPECT_EQ(world.m[3][0], 10.0f);
    // The cube follows the eye fully in x and z but not in height: an eye at 200 puts it at 100.
    EXPECT_EQ(world.m[3][1], 100.0f);
    EXPECT_EQ(world.m[3][2], 30.0f);
    EXPECT_EQ(device->CallLog().back(), "DrawIndexedPrimitive 4 0 24 0 12");
}

TEST_F(DrawableTest, BandAroundAnAxis) {
    CHorizonBand band;
    band.SetShape(16.0f); // radius 256: the texture repeats every 16 segments
    band.InitDeviceObjects(device.get());
    ASSERT_EQ(band.RestoreDeviceObjects(), plat::kOk);
    const auto v = Read<CHorizonBand::Vertex>(*band.m_pVB);
    // 16 segments need 17 pairs of vertices, because the last pair carries u = 1 where the first
    // carries 0.
    ASSERT_EQ(v.size(), 34u);
    EXPECT_EQ(Read<uint16_t>(*band.m_pIB).size(), 96u);
    for (size_t i = 0; i < v.size(); ++i) {
        EXPECT_NEAR(std::hypot(v[i].x, v[i].z), 256.0f, 1e-3);
        // Vertices alternate between the lower and the upper rim, so i / 2 numbers the column.
        EXPECT_EQ(v[i].y, i % 2 == 0 ? -30.0f : 34.0f);
        EXPECT_NEAR(v[i].u, static_cast<float>(i / 2) / 16.0f, 1e-6);
    }
    device->ClearCallLog();
    EXPECT_EQ(band.Render(Matrix4::Identity(), nullptr), plat::kOk);
    EXPECT_EQ(device->CallLog().back(), "DrawIndexedPrimitive 4 0 34 0 32");
    // A count of 0 is raised to 1, so the band keeps at least one segment.
    band.SetShape(1.0f, 0); // kept at one segment
    EXPECT_EQ(band.m_nSegments, 1);
}

} // namespace
