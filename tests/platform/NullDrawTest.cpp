// The null device's record of lights, material and non-indexed draws, the
// checks those draws share with the gl backend and its draw counts.
#include "platform/GfxSprite.h"
#include "platform/NullDevice.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <initializer_list>

namespace {

using namespace plat;

TEST(NullDrawTest, LightsMaterialAndDrawsAreRecordedInOrder) {
    NullDevice device({64, 64});
    std::unique_ptr<GfxVertexBuffer> vb;
    ASSERT_EQ(device.CreateVertexBuffer(384, kUsageDynamic, 0x42, GfxPool::SystemMem, vb), kOk);
    const float memory[3 * 6] = {};
    EXPECT_EQ(device.DrawPrimitive(GfxPrimitive::LineList, 0, 1), kFail); // outside a scene
    ASSERT_EQ(device.BeginScene(), kOk);
    device.ClearCallLog();
    GfxLight light;
    device.SetLight(0, light);
    device.LightEnable(0, true);
    GfxMaterial material;
    material.diffuse.a = 0.5f;
    device.SetMaterial(material);
    EXPECT_EQ(device.GetMaterial().diffuse.a, 0.5f);
    device.SetStreamSource(0, vb.get(), 16);
    device.SetVertexShader(0x42);
    EXPECT_EQ(device.DrawPrimitive(GfxPrimitive::LineList, 0, 12), kOk);
    EXPECT_EQ(device.DrawPrimitive(GfxPrimitive::LineList, 1, 12), kInvalidArg); // past the 24 vertices
    EXPECT_EQ(device.DrawPrimitive(GfxPrimitive::LineList, 0, 0), kInvalidArg);
    device.SetVertexShader(0x142);
    EXPECT_EQ(device.DrawPrimitiveUP(GfxPrimitive::TriangleList, 1, memory, 24), kOk);
    EXPECT_EQ(device.DrawPrimitiveUP(GfxPrimitive::TriangleList, 1, nullptr, 24), kInvalidArg);
    EXPECT_EQ(device.DrawPrimitiveUP(GfxPrimitive::TriangleList, 1, memory, 20),
              kInvalidArg); // under a vertex
    // The draw from memory left no stream set.
    device.SetVertexShader(0x42);
    EXPECT_EQ(device.DrawPrimitive(GfxPrimitive::LineList, 0, 1), kInvalidArg);
    const std::vector<std::string> want = {
        "SetLight 0 3",         "LightEnable 0 1",        "SetMaterial",
        "SetStreamSource 0 16", "SetVertexShader 66",     "DrawPrimitive 2 0 12",
        "SetVertexShader 322",  "DrawPrimitiveUP 4 1 24", "SetVertexShader 66"};
    EXPECT_EQ(device.CallLog(), want);
    EXPECT_EQ(device.SetLight(8, light), kInvalidArg);
}

TEST(NullDrawTest, PointsWithASizeInEachVertexAreTakenAndCounted) {
    EXPECT_EQ(FvfVertexSize(kFvfXyz | kFvfPSize | kFvfDiffuse), 20u);
    EXPECT_EQ(FvfVertexSize(kFvfXyz | kFvfNormal | kFvfPSize | (1u << kFvfTexCountShift)), 36u);
    NullDevice device({64, 64});
    EXPECT_TRUE(device.DrawsVertexPointSizes());
    const float memory[3 * 5] = {};
    ASSERT_EQ(device.BeginScene(), kOk);
    device.SetVertexShader(kFvfXyz | kFvfPSize | kFvfDiffuse);
    EXPECT_EQ(device.DrawPrimitiveUP(GfxPrimitive::PointList, 3, memory, 20), kOk);
    EXPECT_EQ(device.DrawPrimitiveUP(GfxPrimitive::PointList, 3, memory, 16),
              kInvalidArg); // no room for the size
    device.EndScene();
    device.Present(nullptr, nullptr);
    EXPECT_EQ(device.LastFrameCounts().draws, 1u);
}

// An indexed draw is refused when an index it reads leaves the vertices it
// names; the range of indices a draw reads is remembered between draws only
// while the index bytes stay as they were.
TEST(NullDrawTest, IndexedDrawsAreCheckedAgainstTheCurrentIndices) {
    NullDevice device({64, 64});
    std::unique_ptr<GfxVertexBuffer> vb;
    std::unique_ptr<GfxIndexBuffer> ib;
    ASSERT_EQ(device.CreateVertexBuffer(8 * 12, kUsageDynamic, 0x002, GfxPool::SystemMem, vb), kOk);
    ASSERT_EQ(device.CreateIndexBuffer(6 * 2, kUsageWriteOnly, GfxFormat::Index16, GfxPool::Managed, ib),
              kOk);
    const auto write = [&](std::initializer_list<uint16_t> indices) {
        void* p = nullptr;
        ASSERT_EQ(ib->Lock(0, 0, &p), kOk);
        std::copy(indices.begin(), indices.end(), static_cast<uint16_t*>(p));
        ASSERT_EQ(ib->Unlock(), kOk);
    };
    write({2, 3, 4, 4, 5, 7});
    ASSERT_EQ(device.BeginScene(), kOk);
    device.SetStreamSource(0, vb.get(), 12);
    device.SetVertexShader(0x002);
    device.SetIndices(ib.get(), 0);
    struct Case {
        uint32_t minIndex, numVertices, startIndex, triangles;
        HResult want;
    };
    const Case cases[] = {
        {2, 6, 0, 2, kOk},         // indices 2..7
        {2, 6, 0, 2, kOk},         // the same range again
        {2, 5, 0, 2, kInvalidArg}, // 7 is past 2..6
        {3, 5, 0, 2, kInvalidArg}, // 2 is before 3..7
        {2, 3, 0, 1, kOk},         // the first triangle: 2..4
        {4, 4, 3, 1, kOk},         // the second: 4..7
        {0, 8, 3, 2, kInvalidArg}, // past the index buffer
    };
    for (const Case& c : cases)
        EXPECT_EQ(device.DrawIndexedPrimitive(GfxPrimitive::TriangleList, c.minIndex, c.numVertices,
                                              c.startIndex, c.triangles),
                  c.want)
            << c.minIndex << " " << c.numVertices << " " << c.startIndex;
    // New indices: the same draw is judged on them.
    write({2, 3, 4, 4, 5, 0});
    EXPECT_EQ(device.DrawIndexedPrimitive(GfxPrimitive::TriangleList, 2, 6, 0, 2), kInvalidArg);
    write({2, 3, 4, 4, 5, 6});
    EXPECT_EQ(device.DrawIndexedPrimitive(GfxPrimitive::TriangleList, 2, 5, 0, 2), kOk);
    // A lock of the last index alone counts as well.
    void* p = nullptr;
    ASSERT_EQ(ib->Lock(10, 2, &p), kOk);
    const uint16_t last = 7;
    std::memcpy(p, &last, sizeof(last));
    ASSERT_EQ(ib->Unlock(), kOk);
    EXPECT_EQ(device.DrawIndexedPrimitive(GfxPrimitive::TriangleList, 2, 5, 0, 2), kInvalidArg);
    EXPECT_EQ(device.DrawIndexedPrimitive(GfxPrimitive::TriangleList, 2, 6, 0, 2), kOk);
    device.EndScene();
}

// Positions from a buffer of their own: the draw is checked against it too
// (from its first vertex on, the base vertex moving it as well); transformed
// vertices cannot take it, and a draw from memory or the buffer's release
// drops it.
TEST(NullDrawTest, PositionStreamsAreCheckedAndDropped) {
    NullDevice device({64, 64});
    std::unique_ptr<GfxVertexBuffer> vb, positions;
    std::unique_ptr<GfxIndexBuffer> ib;
    ASSERT_EQ(device.CreateVertexBuffer(4 * 32, 0, kFvfMeshVertex, GfxPool::Managed, vb), kOk);
    ASSERT_EQ(device.CreateVertexBuffer(10 * 12, kUsageDynamic, kFvfXyz, GfxPool::Default, positions), kOk);
    ASSERT_EQ(device.CreateIndexBuffer(6 * 2, kUsageWriteOnly, GfxFormat::Index16, GfxPool::Managed, ib),
              kOk);
    void* p = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, &p), kOk);
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(p, indices, sizeof(indices));
    ASSERT_EQ(ib->Unlock(), kOk);
    ASSERT_EQ(device.BeginScene(), kOk);
    device.SetStreamSource(0, vb.get(), 32);
    device.SetVertexShader(kFvfMeshVertex);
    struct Case {
        uint32_t first, baseVertex;
        HResult want;
    };
    const Case cases[] = {
        {0, 0, kOk},         // positions 0..3
        {6, 0, kOk},         // 6..9, the last ones
        {7, 0, kInvalidArg}, // 7..10: one past the buffer
        {5, 1, kInvalidArg}, // the base vertex moves them to 6..9, and stream 0 to 1..4: past it
    };
    for (const Case& c : cases) {
        device.SetIndices(ib.get(), c.baseVertex);
        device.SetPositionStream(positions.get(), c.first);
        EXPECT_EQ(device.DrawIndexedPrimitive(GfxPrimitive::TriangleList, 0, 4, 0, 2), c.want)
            << c.first << " " << c.baseVertex;
    }
    device.SetIndices(ib.get(), 0);
    device.SetPositionStream(positions.get(), 0);
    EXPECT_EQ(device.DrawPrimitive(GfxPrimitive::TriangleList, 1, 1), kOk);
    device.SetPositionStream(positions.get(), 8);
    EXPECT_EQ(device.DrawPrimitive(GfxPrimitive::TriangleList, 0, 1), kInvalidArg) << "positions 8..10";

    device.SetPositionStream(positions.get(), 0);
    device.SetVertexShader(kFvfXyzRhw);
    EXPECT_EQ(device.DrawIndexedPrimitive(GfxPrimitive::TriangleList, 0, 4, 0, 2), kInvalidArg);
    const float quad[4 * 4] = {};
    EXPECT_EQ(device.DrawPrimitiveUP(GfxPrimitive::TriangleStrip, 2, quad, 16), kOk);
    EXPECT_EQ(device.GetPositionStream(), nullptr);

    device.SetPositionStream(positions.get(), 0);
    positions.reset();
    device.SetStreamSource(0, vb.get(), 32);
    device.SetVertexShader(kFvfMeshVertex);
    EXPECT_EQ(device.DrawIndexedPrimitive(GfxPrimitive::TriangleList, 0, 4, 0, 2), kOk);
    EXPECT_EQ(device.GetPositionStream(), nullptr);
    // A release after the last one was taken is dropped as well.
    ASSERT_EQ(device.CreateVertexBuffer(10 * 12, kUsageDynamic, kFvfXyz, GfxPool::Default, positions), kOk);
    device.SetPositionStream(positions.get(), 0);
    EXPECT_EQ(device.DrawIndexedPrimitive(GfxPrimitive::TriangleList, 0, 4, 0, 2), kOk);
    EXPECT_EQ(device.GetPositionStream(), positions.get());
    positions.reset();
    vb.reset();
    EXPECT_EQ(device.DrawIndexedPrimitive(GfxPrimitive::TriangleList, 0, 4, 0, 2), kInvalidArg);
    EXPECT_EQ(device.GetPositionStream(), nullptr);
    device.EndScene();
}

// Sprites count as the gl backend sends them: one draw a run of one texture
// and clip, a run ended by another texture or clip, another draw or the
// frame's end.
TEST(NullDrawTest, SpritesCountOneDrawARunOfATextureAndClip) {
    NullDevice device({64, 64});
    const std::unique_ptr<GfxTexture> a = device.CreateTexture(4, 4, GfxFormat::A8R8G8B8);
    const std::unique_ptr<GfxTexture> b = device.CreateTexture(4, 4, GfxFormat::A8R8G8B8);
    ASSERT_TRUE(a && b);
    const float memory[3 * 3] = {};
    const auto frame = [&](const char* sprites) {
        EXPECT_EQ(device.BeginScene(), kOk);
        for (const char* c = sprites; *c != '\0'; ++c) {
            GfxSpriteDraw draw;
            draw.texture = *c == 'b' ? b.get() : a.get();
            draw.bClip = *c == 'c';
            draw.clip = {0, 0, 8, 8};
            if (*c == '-') {
                device.SetVertexShader(kFvfXyz);
                EXPECT_EQ(device.DrawPrimitiveUP(GfxPrimitive::TriangleList, 1, memory, 12), kOk);
            } else {
                EXPECT_EQ(device.DrawSprite(draw), kOk);
            }
        }
        device.EndScene();
        device.Present(nullptr, nullptr);
        return device.LastFrameCounts().draws;
    };
    EXPECT_EQ(frame("aaaa"), 1u);
    EXPECT_EQ(frame("aabbaa"), 3u);
    EXPECT_EQ(frame("aacca"), 3u) << "a clip of its own";
    EXPECT_EQ(frame("aa-aa"), 3u) << "a draw between";
    EXPECT_EQ(frame("a"), 1u) << "a new frame, a new run";
}

} // namespace
