// The GL backend headless: a texture from an image file drawn by indexed
// triangles and by a sprite, read back from the back buffer.
#include "fixtures/HeadlessWindow.h"
#include "fixtures/ImageFiles.h"
#include "platform/GfxDevice.h"
#include "platform/Window.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

using namespace imagefiles;

namespace {

// SetUp leaves a cleared back buffer and an open scene, so a test can draw at once. It then calls
// Finish, which ends the scene and hands back the pixels for At to look up.
class GlDrawTest : public ::testing::Test {
protected:
    static constexpr int kW = 64, kH = 64;
    static void SetUpTestSuite() { ASSERT_TRUE(fixtures::OpenHeadlessWindow("draw test", kW, kH)); }
    static void TearDownTestSuite() { plat::QuitVideo(); }

    void SetUp() override {
        device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kW, kH});
        ASSERT_NE(device, nullptr);
        // This dark grey is what shows wherever nothing opaque is drawn; the tests expect it
        // behind the keyed texel.
        device->Clear(plat::kClearTarget | plat::kClearZBuffer, 0xFF202020u, 1.0f, 0);
        ASSERT_EQ(device->BeginScene(), plat::kOk);
    }
    std::vector<uint32_t> Finish() {
        device->EndScene();
        std::vector<uint32_t> px;
        EXPECT_EQ(device->ReadBackBuffer(px), plat::kOk);
        return px;
    }
    static uint32_t At(const std::vector<uint32_t>& px, int x, int y) {
        return px[static_cast<size_t>(y * kW + x)];
    }
    // A texture from a 4 x 4 targa, the key colour transparent.
    std::unique_ptr<plat::GfxTexture> KeyedTexture() {
        const std::string file = Tga(Pixels4x4(), 4, 4, 10, 24, false, 0);
        plat::GfxImageLoad load;
        // Texels of this colour load as transparent. The picture has one, at column 2, row 1.
        load.colourKey = kKey;
        load.mipFilter = plat::kImageFilterPoint;
        std::unique_ptr<plat::GfxTexture> texture;
        EXPECT_EQ(device->CreateTextureFromFileInMemory(file.data(), file.size(), load, texture), plat::kOk);
        return texture;
    }

    std::unique_ptr<plat::GfxDevice> device;
};

TEST_F(GlDrawTest, IndexedTrianglesShowTheDecodedTexture) {
    auto texture = KeyedTexture();
    ASSERT_NE(texture, nullptr);
    // The load asks for no level count and gets the full chain: 4 x 4, 2 x 2 and 1 x 1.
    EXPECT_EQ(texture->LevelCount(), 3);
    // A quad over the whole back buffer in clip space (identity transforms).
    const plat::MeshVertex quad[4] = {{-1, 1, 0.5f, 0, 0, -1, 0, 0},
                                      {1, 1, 0.5f, 0, 0, -1, 1, 0},
                                      {1, -1, 0.5f, 0, 0, -1, 1, 1},
                                      {-1, -1, 0.5f, 0, 0, -1, 0, 1}};
    // Two triangles share the diagonal from corner 0 to corner 2.
    const uint16_t faces[6] = {0, 1, 2, 0, 2, 3};
    std::unique_ptr<plat::GfxVertexBuffer> vb;
    std::unique_ptr<plat::GfxIndexBuffer> ib;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof(quad), plat::kUsageWriteOnly, plat::kFvfMeshVertex,
                                         plat::GfxPool::Managed, vb),
              plat::kOk);
    ASSERT_EQ(device->CreateIndexBuffer(sizeof(faces), plat::kUsageWriteOnly, plat::GfxFormat::Index16,
                                        plat::GfxPool::Managed, ib),
              plat::kOk);
    void* p = nullptr;
    // An offset and size of 0 lock the whole buffer. The data must be copied in before Unlock,
    // after which the pointer is no longer valid.
    ASSERT_EQ(vb->Lock(0, 0, &p), plat::kOk);
    std::memcpy(p, quad, sizeof(quad));
    vb->Unlock();
    ASSERT_EQ(ib->Lock(0, 0, &p), plat::kOk);
    std::memcpy(p, faces, sizeof(faces));
    ib->Unlock();

    device->SetRenderState(plat::rs::kLighting, 0);
    device->SetRenderState(plat::rs::kCullMode, plat::kCullNone);
    // Blending by source alpha lets the transparent texel leave the clear colour in place, while
    // opaque texels replace it fully.
    device->SetRenderState(plat::rs::kAlphaBlendEnable, 1);
    device->SetRenderState(plat::rs::kSrcBlend, plat::kBlendSrcAlpha);
    device->SetRenderState(plat::rs::kDestBlend, plat::kBlendInvSrcAlpha);
    // The texture colour is multiplied by the diffuse colour. These vertices carry none, so it
    // counts as white and the texel colours come through unchanged.
    device->SetTextureStageState(0, plat::tss::kColorOp, plat::kTopModulate);
    device->SetTextureStageState(0, plat::tss::kColorArg2, plat::kTaDiffuse);
    // Alpha comes from the texture alone, so the colour key decides what is blended away.
    device->SetTextureStageState(0, plat::tss::kAlphaOp, plat::kTopSelectArg1);
    device->SetTexture(0, texture.get());
    device->SetStreamSource(0, vb.get(), sizeof(plat::MeshVertex));
    device->SetIndices(ib.get(), 0);
    device->SetVertexShader(plat::kFvfMeshVertex);
    // Four vertices and two triangles. The call after this one passes 3 in place of 4 although the
    // faces use index 3; it is refused, so the picture comes from this draw alone.
    ASSERT_EQ(device->DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, 0, 4, 0, 2), plat::kOk);
    // An index past the stream is refused before it reaches the driver.
    EXPECT_EQ(device->DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, 0, 3, 0, 2), plat::kInvalidArg);
    auto px = Finish();
    // Each texel covers 16 x 16 pixels; the middle of texel (x, y) is at
    // (x * 16 + 8, y * 16 + 8).
    const std::vector<uint32_t> expect = Pixels4x4();
    for (int ty = 0; ty < 4; ++ty)
        for (int tx = 0; tx < 4; ++tx) {
            // The keyed texel shows the clear colour; the others must match the image file
            // exactly.
            const uint32_t want =
                (tx == 2 && ty == 1) ? 0xFF202020u : expect[static_cast<size_t>(ty * 4 + tx)];
            EXPECT_EQ(At(px, tx * 16 + 8, ty * 16 + 8), want) << tx << "," << ty;
        }
}

TEST_F(GlDrawTest, ASpriteOfADecodedTexture) {
    auto texture = KeyedTexture();
    ASSERT_NE(texture, nullptr);
    auto sprite = device->CreateSprite();
    // Sixteen times the 4 x 4 texture fills the 64 x 64 back buffer, so the sample points are the
    // same as for the quad.
    plat::GfxVec2 scale{16.0f, 16.0f};
    ASSERT_EQ(sprite->Draw(texture.get(), nullptr, &scale, nullptr, 0.0f, nullptr, 0xFFFFFFFFu), plat::kOk);
    auto px = Finish();
    // The sprite filters linearly: texel middles are within a few steps.
    auto near = [](uint32_t a, uint32_t b) {
        // Compare the four 8-bit channels one at a time. They are made signed before subtracting,
        // as an unsigned difference below zero would wrap to a huge value.
        for (int shift = 0; shift < 32; shift += 8)
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 24)
                return false;
        return true;
    };
    const std::vector<uint32_t> expect = Pixels4x4();
    for (int ty = 0; ty < 4; ++ty)
        for (int tx = 0; tx < 4; ++tx) {
            const uint32_t want =
                (tx == 2 && ty == 1) ? 0xFF202020u : expect[static_cast<size_t>(ty * 4 + tx)];
            EXPECT_TRUE(near(At(px, tx * 16 + 8, ty * 16 + 8), want))
                << tx << "," << ty << " " << std::hex << At(px, tx * 16 + 8, ty * 16 + 8) << " " << want;
        }
}

TEST_F(GlDrawTest, ResourcesReleasedWhileSetAreNotDrawn) {
    auto texture = KeyedTexture();
    device->SetTexture(0, texture.get());
    // The texture goes while it is still set on the device. The device must then give null for
    // that stage and not keep a pointer to freed memory.
    texture.reset();
    EXPECT_EQ(device->GetTexture(0), nullptr);
    // This test sets neither a stream nor indices, so the draw is refused.
    EXPECT_EQ(device->DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, 0, 3, 0, 1), plat::kInvalidArg);
    // SetUp opened a scene, so end it even though the pixels are not looked at.
    Finish();
}

} // namespace
