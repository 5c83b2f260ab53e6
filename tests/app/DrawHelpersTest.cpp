/*
 * Checks the draw wrappers against a null device that records its calls as text, and the point
 * transforms against results worked out by hand. The fixture puts the device into the global
 * g_pDevice and zeroes g_nDrawnTriangles, the two globals the wrappers work through. The wrapper
 * tests then compare return values, the triangle counter and the call log, so the log has to be
 * cleared after the preparing calls and before the calls under test. The transform tests need no
 * device and run outside the fixture.
 */
#include "app/DrawHelpers.h"
#include "app/D3DApplication.h"
#include "platform/NullDevice.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// The null device as g_pDevice, in a scene.
class DrawWrapperTest : public ::testing::Test {
protected:
    // The counter is a global that outlives a test, hence the reset. BeginScene comes before the
    // log is cleared, so a test that draws nothing can expect an empty log.
    void SetUp() override {
        device = std::make_unique<plat::NullDevice>(plat::GfxCreateParams{64, 64});
        g_pDevice = device.get();
        g_nDrawnTriangles = 0;
        ASSERT_EQ(device->BeginScene(), plat::kOk);
        device->ClearCallLog();
    }
    // Runs before the device member is destroyed, so the global is not left pointing at a deleted
    // device.
    void TearDown() override { g_pDevice = nullptr; }

    std::unique_ptr<plat::NullDevice> device;
};

TEST_F(DrawWrapperTest, EmptyDrawsFailAndCountNothing) {
    const struct {
        int vertices, triangles, minIndex, startIndex;
    } cases[] = {{3, 0, 0, 0}, {0, 1, 0, 0}, {-1, 5, 0, 0}, {3, -2, 0, 0}, {3, 1, -1, 0}, {3, 1, 0, -3}};
    for (const auto& c : cases) {
        // DrawIndexedTriangles takes no minimum or start index, so only the first four rows apply
        // to it; the last two have good counts and fail by their negative index.
        if (c.minIndex == 0 && c.startIndex == 0) {
            EXPECT_EQ(DrawIndexedTriangles(c.vertices, c.triangles), plat::kFail) << c.vertices;
        }
        EXPECT_EQ(DrawIndexedRange(c.minIndex, c.vertices, c.startIndex, c.triangles), plat::kFail);
    }
    EXPECT_EQ(g_nDrawnTriangles, 0u);
    EXPECT_TRUE(device->CallLog().empty());
}

TEST_F(DrawWrapperTest, DrawnTrianglesAreCounted) {
    // Eight vertices; two triangles over vertices 0..3, one over 2..4.
    std::unique_ptr<plat::GfxVertexBuffer> vb;
    std::unique_ptr<plat::GfxIndexBuffer> ib;
    ASSERT_EQ(device->CreateVertexBuffer(8 * 32, plat::kUsageWriteOnly, plat::kFvfMeshVertex,
                                         plat::GfxPool::Managed, vb),
              plat::kOk);
    ASSERT_EQ(device->CreateIndexBuffer(9 * 2, plat::kUsageWriteOnly, plat::GfxFormat::Index16,
                                        plat::GfxPool::Managed, ib),
              plat::kOk);
    // The first draw uses the first six indices. The range draw starts at index 6 and reads 2, 3,
    // 4, hence its minimum vertex 2 and its three vertices.
    const uint16_t indices[9] = {0, 1, 2, 2, 1, 3, 2, 3, 4};
    void* p = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, &p), plat::kOk);
    std::memcpy(p, indices, sizeof(indices));
    ib->Unlock();
    device->SetStreamSource(0, vb.get(), 32);
    device->SetIndices(ib.get(), 0);
    device->SetVertexShader(plat::kFvfMeshVertex);
    device->ClearCallLog();

    EXPECT_EQ(DrawIndexedTriangles(4, 2), plat::kOk);
    EXPECT_EQ(DrawIndexedRange(2, 3, 6, 1), plat::kOk);
    EXPECT_EQ(g_nDrawnTriangles, 3u);
    // After the primitive type 4 come minimum index, vertex count, start index and triangle count;
    // the short form fills in 0 for both indices.
    EXPECT_EQ(device->CallLog(),
              (std::vector<std::string>{"DrawIndexedPrimitive 4 0 4 0 2", "DrawIndexedPrimitive 4 2 3 6 1"}));
    // Indices outside the named vertices are refused, and not counted.
    EXPECT_EQ(DrawIndexedTriangles(3, 2), plat::kInvalidArg);
    // The second triangle uses vertex 3, outside the 0..2 named by the call, so the counter stays
    // at 2 + 1.
    EXPECT_EQ(g_nDrawnTriangles, 3u);
    // So is a draw once its buffers are gone.
    ib.reset();
    EXPECT_EQ(DrawIndexedTriangles(4, 2), plat::kInvalidArg);
    EXPECT_EQ(g_nDrawnTriangles, 3u);
}

TEST_F(DrawWrapperTest, AFailedDrawIsNotCounted) {
    device->EndScene(); // the device refuses draws outside a scene
    EXPECT_EQ(DrawIndexedTriangles(3, 1), plat::kFail);
    EXPECT_EQ(g_nDrawnTriangles, 0u);
    g_pDevice = nullptr;
    EXPECT_EQ(DrawIndexedTriangles(3, 1), plat::kFail);
    EXPECT_EQ(g_nDrawnTriangles, 0u);
}

TEST_F(DrawWrapperTest, StateWrappersReachTheDevice) {
    // Starts with depth testing off, so that the 1 read back below must come from the wrapper.
    device->SetRenderState(plat::rs::kZEnable, plat::kZFalse);
    device->ClearCallLog();
    EnableDepthBuffer(plat::rs::kZWriteEnable); // only z-enable is touched
    EnableDepthBuffer(plat::rs::kZEnable);
    SetStage0TextureState(plat::tss::kColorOp, plat::kTopSelectArg1);
    SetStage0TextureState(plat::tss::kMinFilter, plat::kFilterLinear);
    EXPECT_EQ(device->CallLog(), (std::vector<std::string>{"SetRenderState 7 1", "SetTextureStageState 0 1 2",
                                                           "SetTextureStageState 0 17 2"}));
    EXPECT_EQ(device->GetRenderState(plat::rs::kZEnable), plat::kZTrue);
    EXPECT_EQ(device->GetTextureStageState(0, plat::tss::kColorOp), plat::kTopSelectArg1);
    EXPECT_EQ(device->GetTextureStageState(1, plat::tss::kColorOp),
              plat::kTopDisable); // other stages keep theirs
}

TEST(DrawHelpers, TransformPointIsRowVectorTimesMatrix) {
    // All elements differ, so a transposed index gives a wrong sum. For {1, 2, 3}, x is 1*1 + 2*5
    // + 3*9 + 13 = 51.
    plat::Matrix4 m = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}};
    struct Case {
        plat::Vec3 in;
        plat::Vec3 out;
    } cases[] = {
        {{0, 0, 0}, {13, 14, 15}}, // the translation row alone
        {{1, 0, 0}, {14, 16, 18}}, // first row plus translation
        {{0, 0, 1}, {22, 24, 26}}, // third row plus translation
        {{1, 2, 3}, {1 + 10 + 27 + 13, 2 + 12 + 30 + 14, 3 + 14 + 33 + 15}},
        {{-1, 0.5f, 0}, {-1 + 2.5f + 13, -2 + 3 + 14, -3 + 3.5f + 15}},
    };
    for (const Case& c : cases) {
        plat::Vec3 out{};
        TransformPoint(out, c.in, m);
        EXPECT_FLOAT_EQ(out.x, c.out.x);
        EXPECT_FLOAT_EQ(out.y, c.out.y);
        EXPECT_FLOAT_EQ(out.z, c.out.z);
        float x = 0, y = 0, z = 0;
        TransformPointXYZ(x, y, z, c.in, m);
        EXPECT_FLOAT_EQ(x, c.out.x);
        EXPECT_FLOAT_EQ(y, c.out.y);
        EXPECT_FLOAT_EQ(z, c.out.z);
    }
}

TEST(DrawHelpers, TransformPointIgnoresTheFourthColumn) {
    // No division by w: a projective fourth column changes nothing.
    plat::Matrix4 m = plat::Matrix4::Identity();
    // With a division, w would be 2 * 5 + 9 = 19 and x would come out as 2 / 19.
    m.m[0][3] = 5;
    m.m[3][3] = 9;
    plat::Vec3 out{};
    TransformPoint(out, {2, 3, 4}, m);
    EXPECT_FLOAT_EQ(out.x, 2);
    EXPECT_FLOAT_EQ(out.y, 3);
    EXPECT_FLOAT_EQ(out.z, 4);
}

TEST(DrawHelpers, TransformPointInPlace) {
    // The matrix swaps x and y. If x were written before y is computed, y would read the new 12
    // and become 32 instead of 21.
    plat::Matrix4 m = {{{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}};
    plat::Vec3 p{1, 2, 3};
    TransformPoint(p, p, m);
    EXPECT_FLOAT_EQ(p.x, 12);
    EXPECT_FLOAT_EQ(p.y, 21);
    EXPECT_FLOAT_EQ(p.z, 33);

    plat::Vec3 q{1, 2, 3};
    TransformPointXYZ(q.x, q.y, q.z, q, m);
    EXPECT_FLOAT_EQ(q.x, 12);
    EXPECT_FLOAT_EQ(q.y, 21);
    EXPECT_FLOAT_EQ(q.z, 33);
}

} // namespace
