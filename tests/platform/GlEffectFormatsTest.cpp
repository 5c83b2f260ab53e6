// The effects' plain vertex formats on the GL backend headless: position
// only (12 bytes) and position with one texture coordinate (20 bytes).
#include "fixtures/HeadlessWindow.h"
#include "fixtures/ImageFiles.h"
#include "platform/GfxDevice.h"
#include "platform/Window.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// As SetUp switches off lighting and culling, the colours come from the texture stage alone and
// the winding of the strips does not matter.
class GlEffectFormatsTest : public ::testing::Test {
protected:
    static constexpr int kW = 64, kH = 64;
    static void SetUpTestSuite() { ASSERT_TRUE(fixtures::OpenHeadlessWindow("effect formats", kW, kH)); }
    static void TearDownTestSuite() { plat::QuitVideo(); }

    void SetUp() override {
        device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kW, kH});
        ASSERT_NE(device, nullptr);
        device->Clear(plat::kClearTarget | plat::kClearZBuffer, 0xFF202020u, 1.0f, 0);
        ASSERT_EQ(device->BeginScene(), plat::kOk);
        device->SetRenderState(plat::rs::kLighting, 0);
        device->SetRenderState(plat::rs::kCullMode, plat::kCullNone);
    }
    // Copies n vertices into a new buffer that the caller owns and must keep alive until the draw
    // is done. The size of V has to agree with fvf; P and T below hold floats only, so they have
    // no padding and come to 12 and 20 bytes.
    template <typename V>
    std::unique_ptr<plat::GfxVertexBuffer> Buffer(const V* vertices, size_t n, uint32_t fvf) {
        std::unique_ptr<plat::GfxVertexBuffer> vb;
        EXPECT_EQ(device->CreateVertexBuffer(static_cast<uint32_t>(n * sizeof(V)), plat::kUsageWriteOnly, fvf,
                                             plat::GfxPool::Managed, vb),
                  plat::kOk);
        void* p = nullptr;
        EXPECT_EQ(vb->Lock(0, 0, &p), plat::kOk);
        std::memcpy(p, vertices, n * sizeof(V));
        vb->Unlock();
        return vb;
    }
    uint32_t At(const std::vector<uint32_t>& px, int x, int y) { return px[static_cast<size_t>(y * kW + x)]; }

    std::unique_ptr<plat::GfxDevice> device;
};

TEST_F(GlEffectFormatsTest, PositionOnlyAndPositionWithTextureCoordinate) {
    // The number of texture coordinate sets sits in its own bit field of the format, hence the
    // shift. One set adds two floats: 12 + 8 = 20 bytes.
    constexpr uint32_t kFvfTex = plat::kFvfXyz | (1u << plat::kFvfTexCountShift);
    EXPECT_EQ(plat::FvfVertexSize(plat::kFvfXyz), 12u);
    EXPECT_EQ(plat::FvfVertexSize(kFvfTex), 20u);

    // Left half: position only, coloured by the texture factor.
    struct P {
        float x, y, z;
    };
    // Clip space runs from -1 to 1, so x from -1 to 0 is the left half, pixel columns 0 to 31. The
    // order of the corners is that of a strip: four vertices make two triangles.
    const P left[4] = {{-1, 1, 0.5f}, {0, 1, 0.5f}, {-1, -1, 0.5f}, {0, -1, 0.5f}};
    auto vbLeft = Buffer(left, 4, plat::kFvfXyz);
    device->SetRenderState(plat::rs::kTextureFactor, 0xFFFF0000u);
    // Both colour and alpha take their first argument alone, and that is the texture factor. The
    // vertices have no colour and no texture is set, so nothing else can tint the result.
    device->SetTextureStageState(0, plat::tss::kColorOp, plat::kTopSelectArg1);
    device->SetTextureStageState(0, plat::tss::kColorArg1, plat::kTaTFactor);
    device->SetTextureStageState(0, plat::tss::kAlphaOp, plat::kTopSelectArg1);
    device->SetTextureStageState(0, plat::tss::kAlphaArg1, plat::kTaTFactor);
    device->SetTexture(0, nullptr);
    device->SetStreamSource(0, vbLeft.get(), sizeof(P));
    device->SetVertexShader(plat::kFvfXyz);
    ASSERT_EQ(device->DrawPrimitive(plat::GfxPrimitive::TriangleStrip, 0, 2), plat::kOk);

    // Right half: position and uv over a 2 x 1 texture (blue, green).
    struct T {
        float x, y, z, u, v;
    };
    // u goes from 0 to 1 across the right half, so each of the two texels covers 16 columns: blue
    // 32 to 47, green 48 to 63.
    const T right[4] = {{0, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {0, -1, 0.5f, 0, 1}, {1, -1, 0.5f, 1, 1}};
    auto vbRight = Buffer(right, 4, kFvfTex);
    const std::string file = imagefiles::Tga({0xFF0000FFu, 0xFF00FF00u}, 2, 1, 2, 32, true, 8);
    plat::GfxImageLoad load;
    load.mipLevels = 1;
    // Point filtering at load keeps the two texel colours exact, and a single level leaves no
    // smaller, mixed one to sample.
    load.filter = load.mipFilter = plat::kImageFilterPoint;
    std::unique_ptr<plat::GfxTexture> texture;
    ASSERT_EQ(device->CreateTextureFromFileInMemory(file.data(), file.size(), load, texture), plat::kOk);
    // Only the first arguments change from factor to texture; the operations set for the left half
    // still hold.
    device->SetTextureStageState(0, plat::tss::kColorArg1, plat::kTaTexture);
    device->SetTextureStageState(0, plat::tss::kAlphaArg1, plat::kTaTexture);
    // Without point sampling, blue and green would blend around column 48.
    device->SetTextureStageState(0, plat::tss::kMagFilter, plat::kFilterPoint);
    device->SetTextureStageState(0, plat::tss::kMinFilter, plat::kFilterPoint);
    device->SetTexture(0, texture.get());
    // The stride must follow the new vertex size, 20 bytes where the left half used 12.
    device->SetStreamSource(0, vbRight.get(), sizeof(T));
    device->SetVertexShader(kFvfTex);
    ASSERT_EQ(device->DrawPrimitive(plat::GfxPrimitive::TriangleStrip, 0, 2), plat::kOk);
    device->EndScene();

    std::vector<uint32_t> px;
    ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    // Columns 16, 40 and 56 are the middles of the red half, the blue texel and the green texel,
    // well away from the edges between them. Red still being there also shows that the second draw
    // left the first one alone.
    EXPECT_EQ(At(px, 16, 32), 0xFFFF0000u);
    EXPECT_EQ(At(px, 40, 32), 0xFF0000FFu);
    EXPECT_EQ(At(px, 56, 32), 0xFF00FF00u);
}

} // namespace
