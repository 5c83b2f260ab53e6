// The scrolling quad: its buffers, the scroll step's table and its draw
// between the two presets.
#include "world/ScrollQuad.h"
#include "app/D3DApplication.h"
#include "platform/Clock.h"
#include "platform/NullDevice.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Five floats without padding, 20 bytes, which is the stride the quad passes to SetStreamSource.
// The raw vertex bytes are copied straight into it, so its layout has to follow the buffer's.
struct QuadVertex {
    float x, y, z, u, v;
};

// The quad is declared after the device and is therefore destroyed before it, so its buffers go
// while the device still exists.
class ScrollQuadTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = std::make_unique<plat::NullDevice>(plat::GfxCreateParams{64, 64});
        g_pDevice = device.get();
    }
    void TearDown() override {
        g_pDevice = nullptr;
        // Only the render test installs a clock of its own; removing it here keeps it away from
        // later tests.
        plat::SetClock(nullptr);
    }
    // The scroll offsets live in the third row of the texture matrix, u in column 0 and v in
    // column 1. OffsetU and OffsetV read them back from there.
    void SetOffsets(float u, float v) {
        quad.m_matTexture.m[2][0] = u;
        quad.m_matTexture.m[2][1] = v;
    }
    std::unique_ptr<plat::NullDevice> device;
    ScrollQuad quad;
};

// Shows the order of calls the quad needs: SetDevice, then Create, then SetCorners, each refused
// without the one before. Release takes it back to the start, with the buffers, the mode, the
// position and the offsets cleared.
TEST_F(ScrollQuadTest, CreateWritesTheCornersAndTheirTextureCoordinates) {
    const plat::Vec3 c1{0, 0, 0}, c2{0, 0, 10}, c3{10, 0, 10}, c4{10, 0, 0};
    EXPECT_FALSE(quad.Create(c1, c2, c3, c4)); // no device
    EXPECT_FALSE(quad.SetDevice(nullptr));
    EXPECT_FALSE(quad.SetCorners(c1, c2, c3, c4)); // no buffers yet
    ASSERT_TRUE(quad.SetDevice(device.get()));
    ASSERT_TRUE(quad.Create(c1, c2, c3, c4));
    // Four vertices of 20 bytes, and below six indices of 2 bytes.
    EXPECT_EQ(quad.m_pVB->Length(), 80u);
    // 0x102 is a position plus one set of texture coordinates; the render test sees the same
    // number in decimal, 258.
    EXPECT_EQ(quad.m_pVB->Fvf(), 0x102u);
    EXPECT_EQ(quad.m_pIB->Length(), 12u);

    // Copies the buffer anew on each call, because SetCorners changes it later in the test.
    auto vertices = [&] {
        std::vector<QuadVertex> out(4);
        std::memcpy(out.data(), quad.m_pVB->ReadBytes().data(), 80);
        return out;
    };
    // In the order of the corners c1 to c4: v is 1 at c1 and c4 and 0 at c2 and c3, so the picture
    // stands upright from the c1-c4 edge to the c2-c3 edge.
    const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    std::vector<QuadVertex> v = vertices();
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].u, uv[i][0]);
        EXPECT_FLOAT_EQ(v[i].v, uv[i][1]);
    }
    EXPECT_FLOAT_EQ(v[2].x, 10.0f);
    EXPECT_FLOAT_EQ(v[1].z, 10.0f);
    uint16_t indices[6];
    std::memcpy(indices, quad.m_pIB->ReadBytes().data(), sizeof(indices));
    // Two triangles that share the diagonal from corner 0 to corner 2.
    const uint16_t expected[6] = {0, 1, 2, 2, 3, 0};
    EXPECT_TRUE(std::equal(indices, indices + 6, expected));

    // The new positions go in and the texture coordinates stay, as the check on u of the last
    // corner shows.
    ASSERT_TRUE(quad.SetCorners({1, 2, 3}, c2, c3, {4, 5, 6}));
    v = vertices();
    EXPECT_FLOAT_EQ(v[0].y, 2.0f);
    EXPECT_FLOAT_EQ(v[3].z, 6.0f);
    EXPECT_FLOAT_EQ(v[3].u, 1.0f);

    quad.SetPosition(5, 6, 7);
    EXPECT_FLOAT_EQ(quad.m_matWorld.m[3][2], 7.0f);
    // Mode and offsets get values other than zero so that the checks after Release mean something.
    quad.m_nMode = 4;
    SetOffsets(0.5f, 0.5f);
    quad.Release();
    EXPECT_EQ(quad.m_pVB, nullptr);
    EXPECT_EQ(quad.m_pIB, nullptr);
    EXPECT_EQ(quad.m_nMode, 0);
    EXPECT_FLOAT_EQ(quad.m_matWorld.m[3][2], 0.0f);
    EXPECT_FLOAT_EQ(quad.OffsetU(), 0.0f);
}

// The gap must exceed 40 ms and is counted from the last step that moved, not from the last call:
// 40 - 0 is too short, 41 - 0 moves, 81 - 41 = 40 is too short again and 82 - 41 = 41 moves.
TEST_F(ScrollQuadTest, TheStepWaitsForMoreThan40Milliseconds) {
    quad.m_nMode = 7;
    quad.Step(40);
    EXPECT_FLOAT_EQ(quad.OffsetU(), 0.0f);
    quad.Step(41);
    EXPECT_FLOAT_EQ(quad.OffsetU(), 0.05f);
    quad.Step(81);
    EXPECT_FLOAT_EQ(quad.OffsetU(), 0.05f);
    quad.Step(82);
    EXPECT_FLOAT_EQ(quad.OffsetU(), 0.1f);
}

// Modes 1 to 8 move 0.05 along one axis or 0.025 along both; mode 0 drifts by 0.005 on both. The
// numbers 9 and -1 stand for modes outside the table, which leave the offsets still.
TEST_F(ScrollQuadTest, EachModeMovesItsOffsetsItsWay) {
    struct Row {
        int16_t mode;
        float du, dv;
    };
    const Row rows[] = {
        {0, 0.005f, 0.005f},   {1, 0, 0.05f},  {2, -0.025f, 0.025f}, {3, -0.05f, 0},
        {4, -0.025f, -0.025f}, {5, 0, -0.05f}, {6, 0.025f, -0.025f}, {7, 0.05f, 0},
        {8, 0.025f, 0.025f},   {9, 0, 0},      {-1, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        quad.m_nMode = row.mode;
        // Without this reset the second row would call Step(100) with the last step already at 100
        // and nothing would move.
        quad.m_nLastStep = 0;
        SetOffsets(0.5f, 0.5f);
        // 100 ms is more than twice the waiting time, yet the offsets move by a single step: the
        // movement is per step, not scaled by the time passed.
        quad.Step(100);
        EXPECT_FLOAT_EQ(quad.OffsetU(), 0.5f + row.du);
        EXPECT_FLOAT_EQ(quad.OffsetV(), 0.5f + row.dv);
    }
}

TEST_F(ScrollQuadTest, OffsetsWrapAtTheirEnds) {
    // Mode 1: twenty steps of 0.05 bring v back to 0.
    quad.m_nMode = 1;
    uint32_t now = 0;
    // 41 ms is the smallest gap that moves, so each call counts. Nineteen steps reach about 0.95.
    for (int i = 0; i < 19; ++i)
        quad.Step(now += 41);
    EXPECT_GT(quad.OffsetV(), 0.9f);
    quad.Step(now += 41);
    EXPECT_FLOAT_EQ(quad.OffsetV(), 0.0f);

    // Falling offsets turn to 1.0 at 0 or less.
    quad.m_nMode = 5;
    SetOffsets(0.0f, 0.04f);
    // 0.04 - 0.05 falls below 0 and is set to 1.0, not wrapped to 0.99. In mode 3 below, 0.05 -
    // 0.05 lands on 0 itself and turns as well.
    quad.Step(now += 41);
    EXPECT_FLOAT_EQ(quad.OffsetV(), 1.0f);
    quad.m_nMode = 3;
    SetOffsets(0.05f, 0.0f);
    quad.Step(now += 41);
    EXPECT_FLOAT_EQ(quad.OffsetU(), 1.0f);

    // Mode 0 goes back only from exactly 1.0; past it the offsets grow on.
    quad.m_nMode = 0;
    const float justBelow = 1.0f - 0.005f;
    // The wrap of mode 0 depends on hitting 1.0 exactly, so the test first makes sure that this
    // sum does so in float arithmetic.
    ASSERT_EQ(justBelow + 0.005f, 1.0f);
    SetOffsets(justBelow, 0.999f);
    quad.Step(now += 41);
    EXPECT_FLOAT_EQ(quad.OffsetU(), 0.0f);
    EXPECT_FLOAT_EQ(quad.OffsetV(), 1.004f);
    quad.Step(now += 41);
    EXPECT_FLOAT_EQ(quad.OffsetV(), 1.009f);
}

// Render takes the time from the platform clock, steps, then draws. At 1000 ms with the last step
// at 0, mode 8 moves u once, to 0.025, and that offset must reach the device's texture matrix in
// the same call.
TEST_F(ScrollQuadTest, RenderStepsAndDrawsBetweenPresets37And38Untextured) {
    plat::ManualClock clock(1000000); // 1000 ms
    plat::SetClock(&clock);
    ASSERT_TRUE(quad.SetDevice(device.get()));
    ASSERT_TRUE(quad.Create({0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}));
    quad.m_nMode = 8;
    auto texture = device->CreateTexture(4, 4, plat::GfxFormat::A8R8G8B8);
    // A texture is bound beforehand, so the null found on stage 0 afterwards is the work of
    // Render.
    device->SetTexture(0, texture.get());
    ASSERT_TRUE(plat::Succeeded(device->BeginScene()));
    // Cleared last, so that the setup's own calls, such as the SetTexture above, are not found by
    // the searches below.
    device->ClearCallLog();
    quad.Render();
    EXPECT_FLOAT_EQ(quad.OffsetU(), 0.025f);
    EXPECT_EQ(quad.m_nLastStep, 1000);

    const std::vector<std::string>& log = device->CallLog();
    // Gives the position of the first matching call, or the size of the log if there is none, so a
    // missing setup call fails its comparison with the draw.
    auto at = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) - log.begin(); };
    // A triangle list over 4 vertices with 2 triangles.
    const auto draw = at("DrawIndexedPrimitive 4 0 4 0 2");
    ASSERT_LT(draw, static_cast<long>(log.size()));
    EXPECT_LT(at("SetStreamSource 0 20"), draw);
    EXPECT_LT(at("SetVertexShader 258"), draw);
    // The base state sends 5 for this state; the 2 comes from the row of preset 37 itself.
    EXPECT_LT(at("SetRenderState 19 2"), draw); // preset 37
    EXPECT_LT(at("SetTexture 0 null"), draw);
    EXPECT_LT(at("SetTransform 16"), draw);
    EXPECT_GT(at("SetRenderState 27 0"), draw); // preset 38 after it
    EXPECT_EQ(device->GetTexture(0), nullptr);
    plat::Matrix4 texMatrix;
    device->GetTransform(plat::kTransformTexture0, texMatrix);
    EXPECT_FLOAT_EQ(texMatrix.m[2][0], 0.025f);

    // Again within 40 ms: drawn, not moved.
    clock.Advance(40000);
    // The clock now shows 1040 ms, a gap of exactly 40, which is not yet enough for a step.
    quad.Render();
    EXPECT_FLOAT_EQ(quad.OffsetU(), 0.025f);
}

} // namespace
