// The GL backend headless: clears and indexed draws go into a render target,
// whose texture then draws on the back buffer like any texture.
#include "fixtures/HeadlessWindow.h"
#include "platform/GfxDevice.h"
#include "platform/Window.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace {

class RenderTargetGlTest : public ::testing::Test {
protected:
    static constexpr int kW = 64, kH = 64;
    static void SetUpTestSuite() { ASSERT_TRUE(fixtures::OpenHeadlessWindow("render target test", kW, kH)); }
    static void TearDownTestSuite() { plat::QuitVideo(); }

    void SetUp() override {
        device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kW, kH});
        if (device == nullptr)
            GTEST_SKIP() << "no GL context";
    }
    std::unique_ptr<plat::GfxDevice> device;
};

TEST_F(RenderTargetGlTest, DrawsGoIntoTheTargetAndItsTextureShowsThem) {
    auto target = device->CreateRenderTarget(64, 64, plat::GfxFormat::R5G6B5, false);
    ASSERT_NE(target, nullptr);
    // The left half of the target's clip space as a white quad.
    const plat::MeshVertex quad[4] = {{-1, 1, 0.5f, 0, 0, -1, 0, 0},
                                      {0, 1, 0.5f, 0, 0, -1, 1, 0},
                                      {0, -1, 0.5f, 0, 0, -1, 1, 1},
                                      {-1, -1, 0.5f, 0, 0, -1, 0, 1}};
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
    ASSERT_EQ(vb->Lock(0, 0, &p), plat::kOk);
    std::memcpy(p, quad, sizeof(quad));
    vb->Unlock();
    ASSERT_EQ(ib->Lock(0, 0, &p), plat::kOk);
    std::memcpy(p, faces, sizeof(faces));
    ib->Unlock();

    device->Clear(plat::kClearTarget | plat::kClearZBuffer, 0xFF0000FFu, 1.0f, 0); // back buffer blue
    ASSERT_EQ(device->BeginTargetScene(*target), plat::kOk);
    EXPECT_EQ(device->BeginScene(), plat::kFail);
    ASSERT_EQ(device->Clear(plat::kClearTarget, 0xFFFF0000u, 1.0f, 0), plat::kOk); // target red
    device->SetRenderState(plat::rs::kLighting, 0);
    device->SetRenderState(plat::rs::kCullMode, plat::kCullNone);
    device->SetRenderState(plat::rs::kZEnable, plat::kZFalse);
    device->SetStreamSource(0, vb.get(), sizeof(plat::MeshVertex));
    device->SetIndices(ib.get(), 0);
    device->SetVertexShader(plat::kFvfMeshVertex);
    ASSERT_EQ(device->DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, 0, 4, 0, 2), plat::kOk);
    ASSERT_EQ(device->EndTargetScene(), plat::kOk);

    // The target's texture on the right half of the back buffer.
    ASSERT_EQ(device->BeginScene(), plat::kOk);
    plat::GfxSpriteDraw draw;
    draw.texture = target->Texture();
    draw.source = {0, 0, 64, 64};
    draw.scaling = {0.5f, 1.0f};
    draw.translation = {32.0f, 0.0f};
    ASSERT_EQ(device->DrawSprite(draw), plat::kOk);
    device->EndScene();
    std::vector<uint32_t> px;
    ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    auto at = [&px](int x, int y) { return px[static_cast<size_t>(y * kW + x)] & 0xFFFFFFu; };
    for (int y : {4, 32, 60}) {
        EXPECT_EQ(at(8, y), 0x0000FFu) << y;  // untouched back buffer
        EXPECT_EQ(at(40, y), 0xFFFFFFu) << y; // the quad drawn into the target
        EXPECT_EQ(at(58, y), 0xFF0000u) << y; // the target's clear
    }
}

TEST_F(RenderTargetGlTest, TargetInsideAFrameSamplesTopRowAtVZero) {
    auto target = device->CreateRenderTarget(64, 64, plat::GfxFormat::R5G6B5, false);
    ASSERT_NE(target, nullptr);
    // The top half of clip space, clockwise on the screen as the game winds
    // its front faces.
    const plat::MeshVertex quad[4] = {{-1, 1, 0.5f, 0, 0, -1, 0, 0},
                                      {1, 1, 0.5f, 0, 0, -1, 1, 0},
                                      {1, 0, 0.5f, 0, 0, -1, 1, 1},
                                      {-1, 0, 0.5f, 0, 0, -1, 0, 1}};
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
    ASSERT_EQ(vb->Lock(0, 0, &p), plat::kOk);
    std::memcpy(p, quad, sizeof(quad));
    vb->Unlock();
    ASSERT_EQ(ib->Lock(0, 0, &p), plat::kOk);
    std::memcpy(p, faces, sizeof(faces));
    ib->Unlock();
    device->SetRenderState(plat::rs::kLighting, 0);
    device->SetRenderState(plat::rs::kZEnable, plat::kZFalse);
    device->SetRenderState(plat::rs::kCullMode, plat::kCullCcw);
    // The quad's colour is the texture factor.
    device->SetRenderState(plat::rs::kTextureFactor, 0xFFFF0000u);
    device->SetTextureStageState(0, plat::tss::kColorArg1, plat::kTaTFactor);
    device->SetTextureStageState(0, plat::tss::kColorOp, plat::kTopSelectArg1);
    device->SetStreamSource(0, vb.get(), sizeof(plat::MeshVertex));
    device->SetIndices(ib.get(), 0);
    device->SetVertexShader(plat::kFvfMeshVertex);

    // A frame: the back buffer blue, then a target scene in its middle.
    ASSERT_EQ(device->BeginScene(), plat::kOk);
    device->Clear(plat::kClearTarget | plat::kClearZBuffer, 0xFF0000FFu, 1.0f, 0);
    ASSERT_EQ(device->EndScene(), plat::kOk);
    ASSERT_EQ(device->BeginTargetScene(*target), plat::kOk);
    ASSERT_EQ(device->Clear(plat::kClearTarget, 0x00FFFFFFu, 1.0f, 0), plat::kOk);
    ASSERT_EQ(device->DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, 0, 4, 0, 2), plat::kOk);
    ASSERT_EQ(device->EndTargetScene(), plat::kOk);
    ASSERT_EQ(device->BeginScene(), plat::kOk);
    // The same quad on the back buffer: the frame's viewport and culling.
    device->SetRenderState(plat::rs::kTextureFactor, 0xFF00FF00u);
    ASSERT_EQ(device->DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, 0, 4, 0, 2), plat::kOk);
    device->SetTextureStageState(0, plat::tss::kColorArg1, plat::kTaTexture);
    device->SetTextureStageState(0, plat::tss::kColorOp, plat::kTopModulate);
    // The target's texture (alpha reads 1) on the left quarter of the bottom half.
    plat::GfxSpriteDraw draw;
    draw.texture = target->Texture();
    draw.source = {0, 0, 64, 64};
    draw.scaling = {0.25f, 0.5f};
    draw.translation = {0.0f, 32.0f};
    ASSERT_EQ(device->DrawSprite(draw), plat::kOk);
    device->EndScene();

    std::vector<uint32_t> px;
    ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    auto at = [&px](int x, int y) { return px[static_cast<size_t>(y * kW + x)] & 0xFFFFFFu; };
    EXPECT_EQ(at(32, 8), 0x00FF00u);  // the frame's quad, top half
    EXPECT_EQ(at(32, 40), 0x0000FFu); // the frame's clear
    // The target's top row at v = 0: its red half above its cleared half.
    EXPECT_EQ(at(8, 36), 0xFF0000u);
    EXPECT_EQ(at(8, 60), 0xFFFFFFu);
}

} // namespace
