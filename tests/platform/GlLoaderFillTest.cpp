// A vertex buffer and a texture made and filled on a loader thread are drawn
// right by the drawing thread's next frame (GL backend, headless).
#include "fixtures/HeadlessWindow.h"
#include "fixtures/ImageFiles.h"
#include "platform/GfxBuffer.h"
#include "platform/GfxDevice.h"
#include "platform/GfxStates.h"
#include "platform/GfxTexture.h"
#include "platform/Window.h"

#include <cstring>
#include <gtest/gtest.h>
#include <thread>

using namespace imagefiles;

namespace {

// A loader thread creates and fills a vertex buffer, an index buffer and a texture on a device
// made by the main thread. After the join the main thread draws them as one quad over the whole 64
// x 64 target and reads the picture back. Each of the 4 x 4 texels then covers a block of 16 x 16
// pixels, and one pixel in the middle of each block is compared with its texel.
constexpr int kW = 64, kH = 64;

// Position, diffuse colour and one texture set: 24 bytes.
struct LitVertex {
    float x, y, z;
    uint32_t diffuse;
    float u, v;
};
static_assert(sizeof(LitVertex) == 24);

TEST(GlLoaderFillTest, BuffersFilledOnALoaderThreadDrawRight) {
    ASSERT_TRUE(fixtures::OpenHeadlessWindow("loader fill test", kW, kH));
    {
        auto device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kW, kH});
        ASSERT_NE(device, nullptr);
        constexpr uint32_t kFvf = plat::kFvfXyz | plat::kFvfDiffuse | (1u << plat::kFvfTexCountShift);
        // Declared after the device, so they are destroyed before it, and outside the lambda,
        // which fills them by reference.
        std::unique_ptr<plat::GfxVertexBuffer> vb;
        std::unique_ptr<plat::GfxIndexBuffer> ib;
        std::unique_ptr<plat::GfxTexture> texture;
        // No assertion stands in here, as an ASSERT would return from the lambda alone; the
        // pointers are checked after the join.
        std::thread loader([&] {
            const LitVertex quad[4] = {{-1, 1, 0.5f, 0xFFFFFFFFu, 0, 0},
                                       {1, 1, 0.5f, 0xFFFFFFFFu, 1, 0},
                                       {1, -1, 0.5f, 0xFFFFFFFFu, 1, 1},
                                       {-1, -1, 0.5f, 0xFFFFFFFFu, 0, 1}};
            const uint16_t faces[6] = {0, 1, 2, 0, 2, 3};
            void* p = nullptr;
            if (plat::Succeeded(device->CreateVertexBuffer(sizeof(quad), plat::kUsageWriteOnly, kFvf,
                                                           plat::GfxPool::Managed, vb)) &&
                plat::Succeeded(vb->Lock(0, 0, &p))) {
                std::memcpy(p, quad, sizeof(quad));
                vb->Unlock();
            }
            if (plat::Succeeded(device->CreateIndexBuffer(sizeof(faces), plat::kUsageWriteOnly,
                                                          plat::GfxFormat::Index16, plat::GfxPool::Managed,
                                                          ib)) &&
                plat::Succeeded(ib->Lock(0, 0, &p))) {
                std::memcpy(p, faces, sizeof(faces));
                ib->Unlock();
            }
            const std::string file = Tga(Pixels4x4(), 4, 4, 2, 24, true, 0);
            plat::GfxImageLoad load;
            load.mipLevels = 1;
            load.filter = plat::kImageFilterPoint;
            device->CreateTextureFromFileInMemory(file.data(), file.size(), load, texture);
        });
        // The join orders the loader's writes before the reads below, so the three pointers need
        // no lock.
        loader.join();
        ASSERT_NE(vb, nullptr);
        ASSERT_NE(ib, nullptr);
        ASSERT_NE(texture, nullptr);

        device->Clear(plat::kClearTarget | plat::kClearZBuffer, 0xFF202020u, 1.0f, 0);
        ASSERT_EQ(device->BeginScene(), plat::kOk);
        device->SetRenderState(plat::rs::kLighting, 0);
        device->SetRenderState(plat::rs::kCullMode, plat::kCullNone);
        // The vertices are white, so the product is the texel itself.
        device->SetTextureStageState(0, plat::tss::kColorOp, plat::kTopModulate);
        device->SetTextureStageState(0, plat::tss::kColorArg2, plat::kTaDiffuse);
        device->SetTexture(0, texture.get());
        device->SetStreamSource(0, vb.get(), sizeof(LitVertex));
        device->SetIndices(ib.get(), 0);
        device->SetVertexShader(kFvf);
        ASSERT_EQ(device->DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, 0, 4, 0, 2), plat::kOk);
        device->EndScene();
        std::vector<uint32_t> px;
        ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
        const std::vector<uint32_t> expect = Pixels4x4();
        // Texel (1, 2) is looked up at pixel (24, 40), index 40 * 64 + 24 = 2584, and compared
        // with expect[9]. The mask leaves alpha out.
        for (int ty = 0; ty < 4; ++ty)
            for (int tx = 0; tx < 4; ++tx)
                EXPECT_EQ(px[static_cast<size_t>((ty * 16 + 8) * kW + tx * 16 + 8)] & 0xFFFFFFu,
                          expect[static_cast<size_t>(ty * 4 + tx)] & 0xFFFFFFu)
                    << tx << "," << ty;
    }
    // Comes after the inner block, whose end has destroyed the device and its resources.
    plat::QuitVideo();
}

} // namespace
