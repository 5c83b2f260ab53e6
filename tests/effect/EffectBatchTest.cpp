// The effect pass's batch on a null device that keeps the vertices of each
// draw: points carry their sizes into one draw where the device takes them;
// draws that only add join their look's draw across others.
#include "effect/EffectBatch.h"
#include "platform/NullDevice.h"

#include <bit>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace effectbatch {

using namespace plat;

// A null device that keeps what each draw from memory held.
class KeepingDevice : public NullDevice {
public:
    // The size support is fixed for the life of a device, so a test that needs the other kind
    // calls Start again.
    explicit KeepingDevice(bool bVertexSizes) : NullDevice({64, 64}), m_bVertexSizes(bVertexSizes) {}
    bool DrawsVertexPointSizes() const override { return m_bVertexSizes; }
    // Keeps a draw once the base class has accepted it; a refused draw returns its error and
    // leaves no entry. Vertex format, point size and texture are read back from the device itself,
    // so an entry shows what had really been sent by then, not what the batch was asked for.
    HResult DrawPrimitiveUP(GfxPrimitive type, uint32_t count, const void* vertices,
                            uint32_t stride) override {
        const HResult hr = NullDevice::DrawPrimitiveUP(type, count, vertices, stride);
        if (hr != kOk)
            return hr;
        const auto* p = static_cast<const uint8_t*>(vertices);
        // The count is in primitives while the copy needs vertices: 2 triangles of 16-byte
        // vertices are 6 vertices, 96 bytes. Other types are taken as one vertex each, which fits
        // point lists.
        const size_t n = static_cast<size_t>(count) * (type == GfxPrimitive::TriangleList ? 3 : 1);
        // The bytes are copied because the caller's memory need only last for the call.
        draws.push_back({type, count, stride, GetVertexShader(), GetRenderState(rs::kPointSize),
                         std::vector<uint8_t>(p, p + n * stride), GetTexture(0)});
        return hr;
    }
    struct Draw {
        GfxPrimitive type;
        uint32_t count, stride, fvf, sizeState;
        std::vector<uint8_t> bytes;
        // Not owned; the tests compare it by address and do not look inside.
        GfxTexture* texture;
    };
    std::vector<Draw> draws;

private:
    bool m_bVertexSizes;
};

// Matches kFvfXyz | kFvfDiffuse byte for byte: 16 bytes, position first, no padding. Changing a
// member breaks the strides and copies below.
struct Point {
    float x, y, z;
    uint32_t colour;
};

// Render states are 32-bit integers, so a float size travels as its bit pattern: 0.5f is
// 0x3F000000. Comparing such states is therefore an exact comparison.
uint32_t Bits(float f) {
    return std::bit_cast<uint32_t>(f);
}

class EffectBatchTest : public ::testing::Test {
protected:
    // Puts a fresh device under the same batch object, so a table test can call it once per case;
    // the draws of the earlier case go with the old device. The point states go through the batch,
    // as the effect pass would set them.
    void Start(bool bVertexSizes) {
        device = std::make_unique<KeepingDevice>(bVertexSizes);
        ASSERT_EQ(device->BeginScene(), kOk);
        batch.Begin(device.get());
        batch.SetRenderState(rs::kPointSpriteEnable, 1);
        batch.SetRenderState(rs::kPointScaleEnable, 1);
        batch.SetVertexShader(kFvfXyz | kFvfDiffuse);
    }
    // A system's points of one size.
    void Points(float fSize, const std::vector<Point>& points, uint32_t fvf = kFvfXyz | kFvfDiffuse) {
        // The stride below is that of Point whatever format is passed, so fvf must describe a
        // 16-byte vertex.
        batch.SetVertexShader(fvf);
        batch.SetRenderState(rs::kPointSize, Bits(fSize));
        batch.Draw(GfxPrimitive::PointList, static_cast<uint32_t>(points.size()), points.data(),
                   sizeof(Point), nullptr, nullptr, 0);
    }

    // Declared before the batch, so it is destroyed after it; the batch is given a bare pointer to
    // it in Begin.
    std::unique_ptr<KeepingDevice> device;
    CEffectBatch batch;
};

TEST_F(EffectBatchTest, PointsOfOtherSizesJoinInTheirOrderWithTheSizeInEachVertex) {
    Start(true);
    // Set on the device directly, behind the batch, as a marker: no point below has size 3, so
    // finding it in the kept draw shows that the batch sent no size of its own.
    device->SetRenderState(rs::kPointSize, Bits(3.0f));
    Points(0.5f, {{1, 2, 3, 0xFF112233u}, {4, 5, 6, 0xFF445566u}});
    Points(2.0f, {{7, 8, 9, 0x80778899u}});
    // Same size as the first group, yet it must come after the second: points join in the order
    // drawn and are not sorted by size.
    Points(0.5f, {{10, 11, 12, 0xFFAABBCCu}});
    batch.End();

    ASSERT_EQ(device->draws.size(), 1u);
    const KeepingDevice::Draw& d = device->draws[0];
    EXPECT_EQ(d.type, GfxPrimitive::PointList);
    EXPECT_EQ(d.count, 4u);
    EXPECT_EQ(d.fvf, kFvfXyz | kFvfPSize | kFvfDiffuse);
    EXPECT_EQ(d.stride, FvfVertexSize(d.fvf));
    EXPECT_EQ(d.sizeState, Bits(3.0f)) << "the size state is not sent for sized vertices";
    // The flexible vertex format puts the point size between position and diffuse colour. The
    // struct is 20 bytes without padding, which is what lets memcmp compare whole vertices.
    struct Sized {
        float x, y, z, size;
        uint32_t colour;
    };
    // Both sizes must hold before the copy, which would otherwise read past the kept bytes.
    ASSERT_EQ(d.stride, sizeof(Sized));
    ASSERT_EQ(d.bytes.size(), 4 * sizeof(Sized));
    Sized got[4];
    std::memcpy(got, d.bytes.data(), sizeof(got));
    const Sized want[4] = {{1, 2, 3, 0.5f, 0xFF112233u},
                           {4, 5, 6, 0.5f, 0xFF445566u},
                           {7, 8, 9, 2.0f, 0x80778899u},
                           {10, 11, 12, 0.5f, 0xFFAABBCCu}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(std::memcmp(&got[i], &want[i], sizeof(Sized)), 0) << "vertex " << i;
    }
    // The device ends as the pass left it.
    EXPECT_EQ(device->GetRenderState(rs::kPointSize), Bits(0.5f));
    EXPECT_EQ(device->GetVertexShader(), kFvfXyz | kFvfDiffuse);
}

TEST_F(EffectBatchTest, WhatKeepsPointsApart) {
    constexpr uint32_t kRhw = kFvfXyzRhw | kFvfDiffuse;
    struct Case {
        const char* what;
        bool bVertexSizes;
        uint32_t secondFvf;
        // One entry for each expected draw, so the length is also the expected number of draws;
        // sizeStates runs parallel to it.
        std::vector<uint32_t> fvfs;
        std::vector<uint32_t> sizeStates;
    } cases[] = {
        {"a device without vertex sizes",
         false,
         kFvfXyz | kFvfDiffuse,
         {kFvfXyz | kFvfDiffuse, kFvfXyz | kFvfDiffuse},
         {Bits(1.0f), Bits(2.0f)}},
        {"transformed points keep the size state",
         true,
         kRhw,
         {kFvfXyz | kFvfPSize | kFvfDiffuse, kRhw},
         {Bits(0.0f), Bits(2.0f)}},
    };
    for (const Case& c : cases) {
        Start(c.bVertexSizes);
        // Zero stands for a size state that was not sent. In the second case the first draw still
        // shows it, as its size of 1 sits in the vertex, while the transformed draw shows 2.
        device->SetRenderState(rs::kPointSize, 0);
        Points(1.0f, {{0, 0, 0, 0xFFFFFFFFu}});
        if (c.secondFvf == kRhw) {
            // A transformed vertex has a fourth position value, so it is five floats, 20 bytes,
            // and cannot go through Points. The colour rides in the last float by its bits.
            const float v[5] = {1, 2, 0.5f, 1, std::bit_cast<float>(0xFFFFFFFFu)};
            batch.SetVertexShader(c.secondFvf);
            batch.SetRenderState(rs::kPointSize, Bits(2.0f));
            batch.Draw(GfxPrimitive::PointList, 1, v, sizeof(v), nullptr, nullptr, 0);
        } else {
            Points(2.0f, {{1, 1, 1, 0xFFFFFFFFu}}, c.secondFvf);
        }
        batch.End();
        ASSERT_EQ(device->draws.size(), c.fvfs.size()) << c.what;
        for (size_t i = 0; i < c.fvfs.size(); ++i) {
            EXPECT_EQ(device->draws[i].fvf, c.fvfs[i]) << c.what << " draw " << i;
            EXPECT_EQ(device->draws[i].sizeState, c.sizeStates[i]) << c.what << " draw " << i;
        }
    }
}

// Draws that only add to the target give the same pixels in any order: while
// only such draws come, each joins the draw of its own look; one that blends
// otherwise, writes depth or reads the destination keeps every draw in its
// place.
TEST_F(EffectBatchTest, DrawsThatOnlyAddJoinTheirLookAcrossOthers) {
    struct Case {
        const char* what;
        uint32_t src, dest, zWrite;
        const char* looks;    // a texture a draw: a, b or c (c blends over what is there)
        const char* expected; // the draws sent: texture and triangles
    } cases[] = {
        {"adding", kBlendSrcAlpha, kBlendOne, 0, "aba", "a2 b1"},
        {"destination alpha reads 1", kBlendSrcAlpha, kBlendDestAlpha, 0, "abab", "a2 b2"},
        {"blending over", kBlendSrcAlpha, kBlendInvSrcAlpha, 0, "aba", "a1 b1 a1"},
        {"writing depth", kBlendSrcAlpha, kBlendOne, 1, "aba", "a1 b1 a1"},
        {"reading the destination", kBlendDestColor, kBlendOne, 0, "aba", "a1 b1 a1"},
        {"not across another blend", kBlendSrcAlpha, kBlendOne, 0, "acaba", "a1 c1 a2 b1"},
        {"after another blend", kBlendSrcAlpha, kBlendOne, 0, "caba", "c1 a2 b1"},
    };
    for (const Case& c : cases) {
        Start(false);
        std::unique_ptr<GfxTexture> textures[3];
        // The widths 1, 2 and 4 merely differ; the draws are told apart by texture address.
        for (int i = 0; i < 3; ++i)
            textures[i] = device->CreateTexture(1 << i, 1, GfxFormat::A8R8G8B8);
        batch.SetRenderState(rs::kAlphaBlendEnable, 1);
        batch.SetRenderState(rs::kZWriteEnable, c.zWrite);
        batch.SetRenderState(rs::kSrcBlend, c.src);
        batch.SetVertexShader(kFvfXyz | kFvfDiffuse);
        const Point triangle[3] = {};
        // Traced for "acaba": a is drawn, c blends over and closes what came before, then a, b, a
        // all add, so the last a joins the one after c. That gives a1 c1 a2 b1, with the first a
        // left alone.
        for (const char* look = c.looks; *look != '\0'; ++look) {
            batch.SetTexture(textures[*look - 'a'].get());
            batch.SetRenderState(rs::kDestBlend, *look == 'c' ? kBlendInvSrcAlpha : c.dest);
            batch.Draw(GfxPrimitive::TriangleList, 1, triangle, sizeof(Point), nullptr, nullptr, 0);
        }
        batch.End();
        std::string sent;
        for (const KeepingDevice::Draw& d : device->draws) {
            // Whatever is neither the first nor the second texture is written as c.
            const int look = d.texture == textures[0].get() ? 0 : d.texture == textures[1].get() ? 1 : 2;
            // The number is the triangle count of the draw, so two joined single triangles read as
            // a2.
            sent += (sent.empty() ? "" : " ") + std::string(1, static_cast<char>('a' + look)) +
                    std::to_string(d.count);
        }
        EXPECT_EQ(sent, c.expected) << c.what;
    }
}

} // namespace effectbatch
