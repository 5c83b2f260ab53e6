// Points whose vertices carry their sizes, on the GL backend headless: one
// draw of them gives the pixels of one fixed-pipeline draw per point with
// the size state.
#include "fixtures/HeadlessWindow.h"
#include "fixtures/ImageFiles.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "platform/Window.h"

#include <bit>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace glpointsizes {

using namespace plat;

// The 4 to 3 shape matches the aspect given to the projection in SetUp, and the height of 120
// turns a scaled size into pixels.
constexpr int kW = 160, kH = 120;

// The members follow the order of kFvfPoint, and the struct goes to the device as raw bytes with
// its own size as the stride, so a change to one needs a change to the other.
struct Point {
    float x, y, z;
    uint32_t colour;
};
// The size sits between position and colour, as kFvfSizedPoint lays a vertex out. A member moved
// or added here would shift what the device reads as size and colour.
struct SizedPoint {
    float x, y, z, size;
    uint32_t colour;
};
constexpr uint32_t kFvfPoint = kFvfXyz | kFvfDiffuse;
constexpr uint32_t kFvfSizedPoint = kFvfXyz | kFvfPSize | kFvfDiffuse;

class GlPointSizesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(fixtures::OpenHeadlessWindow("point sizes", kW, kH)); }
    static void TearDownTestSuite() { plat::QuitVideo(); }

    void SetUp() override {
        // Each test gets a new device on the window shared by the suite, so render states set by
        // one test do not reach the next.
        device = CreateGfxDevice(GfxBackend::Gl, {kW, kH});
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->DrawsVertexPointSizes());
        // 4 x 4 texels, each its own colour: a sprite shows where its
        // coordinates run.
        std::vector<uint32_t> texels;
        // Texel 5, for example, has red 80, green 255 - 80 = 175 and blue (5 % 4) * 80 = 80,
        // giving 0xFF50AF50. The largest index, 15, still keeps every channel within a byte.
        for (uint32_t i = 0; i < 16; ++i)
            texels.push_back(0xFF000000u | (i * 16u) << 16 | (255u - i * 16u) << 8 | (i % 4) * 80u);
        const std::string file = imagefiles::Tga(texels, 4, 4, 2, 32, true, 8);
        GfxImageLoad load;
        // A single level and point filters keep the sixteen colours unblended, so a shift in
        // sprite coordinates shows as a different texel.
        load.mipLevels = 1;
        load.filter = load.mipFilter = kImageFilterPoint;
        ASSERT_EQ(device->CreateTextureFromFileInMemory(file.data(), file.size(), load, texture), kOk);
        device->SetTransform(kTransformView, Matrix4::Identity());
        device->SetTransform(kTransformProjection, PerspectiveFovLH(0.785f, 4.0f / 3.0f, 0.1f, 100.0f));
        device->SetRenderState(rs::kLighting, 0);
        // Without a depth test the overlapping points all reach the blend, whatever their
        // distance.
        device->SetRenderState(rs::kZEnable, kZFalse);
        device->SetRenderState(rs::kAlphaBlendEnable, 1);
        // One plus one adds each point to what is there, so where points overlap the sum shows a
        // point that is missing or drawn twice, until a channel saturates.
        device->SetRenderState(rs::kSrcBlend, kBlendOne);
        device->SetRenderState(rs::kDestBlend, kBlendOne);
        device->SetTextureStageState(0, tss::kColorOp, kTopModulate);
        device->SetTextureStageState(0, tss::kColorArg1, kTaTexture);
        device->SetTextureStageState(0, tss::kColorArg2, kTaDiffuse);
        device->SetTextureStageState(0, tss::kMagFilter, kFilterPoint);
        device->SetTextureStageState(0, tss::kMinFilter, kFilterPoint);
        device->SetTexture(0, texture.get());
    }

    // The picture of the points drawn one by one with the size state, and
    // of them drawn at once with their sizes (from memory or a buffer).
    std::vector<uint32_t> OneByOne(const std::vector<SizedPoint>& points) {
        Begin();
        device->SetVertexShader(kFvfPoint);
        for (const SizedPoint& p : points) {
            const Point v = {p.x, p.y, p.z, p.colour};
            // Render states hold 32-bit integers, so the float's bits are passed on. A plain
            // conversion would turn 0.05 into 0.
            device->SetRenderState(rs::kPointSize, std::bit_cast<uint32_t>(p.size));
            EXPECT_EQ(device->DrawPrimitiveUP(GfxPrimitive::PointList, 1, &v, sizeof(v)), kOk);
        }
        return End();
    }
    // The size state of 7 set here matches none of the test's sizes, so a draw that took the state
    // instead of the vertices would give another picture.
    std::vector<uint32_t> AtOnce(const std::vector<SizedPoint>& points, bool bFromBuffer) {
        Begin();
        // A size state the vertices' sizes stand in for.
        device->SetRenderState(rs::kPointSize, std::bit_cast<uint32_t>(7.0f));
        device->SetVertexShader(kFvfSizedPoint);
        const auto n = static_cast<uint32_t>(points.size());
        if (!bFromBuffer) {
            EXPECT_EQ(device->DrawPrimitiveUP(GfxPrimitive::PointList, n, points.data(), sizeof(SizedPoint)),
                      kOk);
            return End();
        }
        // The buffer is a local that the device knows by raw pointer. It lives through the draw
        // and the read back, because End runs before the locals are destroyed.
        std::unique_ptr<GfxVertexBuffer> vb;
        EXPECT_EQ(device->CreateVertexBuffer(n * sizeof(SizedPoint), kUsageWriteOnly, kFvfSizedPoint,
                                             GfxPool::Managed, vb),
                  kOk);
        void* p = nullptr;
        EXPECT_EQ(vb->Lock(0, 0, &p), kOk);
        std::memcpy(p, points.data(), n * sizeof(SizedPoint));
        vb->Unlock();
        device->SetStreamSource(0, vb.get(), sizeof(SizedPoint));
        EXPECT_EQ(device->DrawPrimitive(GfxPrimitive::PointList, 0, n), kOk);
        return End();
    }

    // The background is dark grey, and Lit compares with the same value, so the two must change
    // together.
    void Begin() {
        device->Clear(kClearTarget | kClearZBuffer, 0xFF101010u, 1.0f, 0);
        ASSERT_EQ(device->BeginScene(), kOk);
    }
    // The pixels are read after the scene ends and without a present.
    std::vector<uint32_t> End() {
        device->EndScene();
        std::vector<uint32_t> px;
        EXPECT_EQ(device->ReadBackBuffer(px), kOk);
        return px;
    }
    // Alpha is masked off, so a pixel counts as lit when its red, green or blue has left the
    // background's.
    static int Lit(const std::vector<uint32_t>& px) {
        int n = 0;
        for (uint32_t c : px)
            n += (c & 0xFFFFFF) != 0x101010 ? 1 : 0;
        return n;
    }
    // Alpha counts here too. Pictures of unequal size give -1, which fails the caller's check for
    // 0 and keeps the loop within both vectors.
    static int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        if (a.size() != b.size())
            return -1;
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i)
            n += a[i] != b[i] ? 1 : 0;
        return n;
    }

    // The device is declared before the texture, so the texture is destroyed first, while its
    // device still exists.
    std::unique_ptr<GfxDevice> device;
    std::unique_ptr<GfxTexture> texture;
};

TEST_F(GlPointSizesTest, OneDrawOfSizedPointsGivesThePixelsOfOneDrawAPoint) {
    // Sizes in eye-height shares (scaled) or pixels; some past the largest
    // size (64), none or less than none (the smallest, 1), overlapping.
    const std::vector<SizedPoint> points = {
        {-2.0f, 1.0f, 8.0f, 0.05f, 0xFFFFFFFFu},  {-1.0f, 1.2f, 12.0f, 0.1f, 0xFF80FF40u},
        {0.0f, 0.8f, 6.0f, 0.2f, 0xFFFF8080u},    {0.4f, 0.6f, 6.5f, 0.03f, 0xFF4040FFu},
        {1.5f, -0.5f, 9.0f, 1.0f, 0xFFFFFF00u},   {-1.5f, -1.0f, 7.0f, 0.0f, 0xFFFFFFFFu},
        {-0.5f, -1.1f, 7.0f, -1.0f, 0xFF00FFFFu}, {0.3f, -0.2f, 20.0f, 0.125f, 0x80FFFFFFu},
    };
    struct Case {
        const char* what;
        uint32_t scale, sprite, fog;
        float attenuation[3];
        bool bFromBuffer;
    } cases[] = {
        {"scaled sprites", 1, 1, 0, {1.0f, 0.0f, 0.0f}, false},
        {"scaled sprites from a buffer", 1, 1, 0, {1.0f, 0.0f, 0.0f}, true},
        {"scaled sprites in fog", 1, 1, 1, {1.0f, 0.0f, 0.0f}, false},
        {"scaled sprites lessening with distance", 1, 1, 0, {0.5f, 0.1f, 0.01f}, false},
        {"unscaled points", 0, 0, 0, {1.0f, 0.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        // The device lives through all the cases, so each one sets every state it depends on and
        // nothing carries over from the case before.
        device->SetRenderState(rs::kPointScaleEnable, c.scale);
        device->SetRenderState(rs::kPointSpriteEnable, c.sprite);
        // By the usual Direct3D rule the size is divided by the root of A + B * d + C * d * d.
        // With 0.5, 0.1 and 0.01 a point at distance 10 gives 2.5, so it shrinks to about 0.63 of
        // its size.
        device->SetRenderState(rs::kPointScaleA, std::bit_cast<uint32_t>(c.attenuation[0]));
        device->SetRenderState(rs::kPointScaleB, std::bit_cast<uint32_t>(c.attenuation[1]));
        device->SetRenderState(rs::kPointScaleC, std::bit_cast<uint32_t>(c.attenuation[2]));
        device->SetRenderState(rs::kFogEnable, c.fog);
        device->SetRenderState(rs::kFogTableMode, kFogLinear);
        // The points lie at depths 6 to 20, inside this range, so each is partly fogged: the
        // nearest keeps (25 - 6) / 20 = 0.95 of its colour and the furthest 0.25.
        device->SetRenderState(rs::kFogStart, std::bit_cast<uint32_t>(5.0f));
        device->SetRenderState(rs::kFogEnd, std::bit_cast<uint32_t>(25.0f));
        device->SetRenderState(rs::kFogColor, 0xFF2060A0u);
        // A copy is scaled, so the shared list keeps its shares for the other cases. Unscaled,
        // 0.05 becomes 2 pixels and 1.0 becomes 40, while zero and the negative size stay below
        // the smallest.
        std::vector<SizedPoint> drawn = points;
        if (c.scale == 0) // pixels
            for (SizedPoint& p : drawn)
                p.size *= 40.0f;
        const std::vector<uint32_t> expected = OneByOne(drawn);
        const std::vector<uint32_t> joined = AtOnce(drawn, c.bFromBuffer);
        // Two empty pictures would also be equal, so the reference must first show that the points
        // were drawn.
        EXPECT_GT(Lit(expected), 1000) << c.what;
        EXPECT_EQ(Differing(expected, joined), 0) << c.what;
    }
}

} // namespace glpointsizes
