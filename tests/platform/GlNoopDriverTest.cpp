// Vertices drawn from memory on Mesa's no-op driver. Its threaded context
// takes a vertex array in the caller's memory for a buffer object of its own
// and writes into the bytes beside it (the crowded scene's heap corruption):
// every draw leaves the memory it was given, and what lies after it, as it
// was.
#include "fixtures/HeadlessWindow.h"
#include "platform/GfxDevice.h"
#include "platform/Window.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace glnoopdriver {

using namespace plat;

struct SizedPoint {
    float x, y, z, size;
    uint32_t colour;
};
struct TexturedVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// The vertices at the start of a block of zeros as long as a small draw's
// neighbourhood on the heap.
template <class Vertex> std::vector<uint8_t> Block(const std::vector<Vertex>& vertices) {
    std::vector<uint8_t> block(1024, 0);
    std::memcpy(block.data(), vertices.data(), vertices.size() * sizeof(Vertex));
    return block;
}

// Draws points with sizes (as particles are) and textured triangles (as
// effects and sprites are) from memory, a few times; the exit code: 0 when
// every block is as it was after the driver has run the draws, 1 when not
// (the changed bytes on stderr), 2 when not on the no-op driver.
int DrawFromMemory() {
    if (!fixtures::OpenHeadlessWindow("no-op driver", 64, 48))
        return 2;
    auto device = CreateGfxDevice(GfxBackend::Gl, {64, 48});
    if (device == nullptr || device->Desc().renderer.find("NOOP") == std::string::npos) {
        std::fprintf(stderr, "not on the no-op driver: %s\n",
                     device != nullptr ? device->Desc().renderer.c_str() : "no device");
        return 2;
    }
    auto texture = device->CreateTexture(4, 4, GfxFormat::A8R8G8B8);
    if (texture != nullptr)
        texture->Fill(0xFF8040C0u);
    std::vector<uint8_t> points =
        Block<SizedPoint>({{-0.5f, 0.0f, 2.0f, 8.0f, 0xFFFF0000u}, {0.5f, 0.2f, 2.0f, 4.0f, 0xFF00FF00u}});
    std::vector<uint8_t> triangles = Block<TexturedVertex>({{-1.0f, -1.0f, 2.0f, 0xFFFFFFFFu, 0.0f, 1.0f},
                                                            {0.0f, 1.0f, 2.0f, 0xFFFFFFFFu, 0.5f, 0.0f},
                                                            {1.0f, -1.0f, 2.0f, 0xFFFFFFFFu, 1.0f, 1.0f}});
    const std::vector<uint8_t> pointsBefore = points, trianglesBefore = triangles;

    device->SetRenderState(rs::kLighting, 0);
    device->SetRenderState(rs::kZEnable, kZFalse);
    device->SetRenderState(rs::kPointSpriteEnable, 1);
    device->SetRenderState(rs::kPointScaleEnable, 1);
    device->SetTextureStageState(0, tss::kColorOp, kTopModulate);
    device->SetTextureStageState(0, tss::kColorArg1, kTaTexture);
    device->SetTextureStageState(0, tss::kColorArg2, kTaDiffuse);
    device->SetTexture(0, texture.get());
    bool bDrawn = true;
    for (int frame = 0; frame < 4; ++frame) {
        device->Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
        if (device->BeginScene() != kOk)
            return 1;
        device->SetVertexShader(kFvfXyz | kFvfPSize | kFvfDiffuse);
        bDrawn = bDrawn && device->DrawPrimitiveUP(GfxPrimitive::PointList, 2, points.data(),
                                                   sizeof(SizedPoint)) == kOk;
        device->SetVertexShader(kFvfXyz | kFvfDiffuse | (1u << kFvfTexCountShift));
        bDrawn = bDrawn && device->DrawPrimitiveUP(GfxPrimitive::TriangleList, 1, triangles.data(),
                                                   sizeof(TexturedVertex)) == kOk;
        device->EndScene();
        device->Present(nullptr, nullptr);
    }
    // Reading the picture back waits for the driver's thread.
    std::vector<uint32_t> px;
    device->ReadBackBuffer(px);
    int changed = 0;
    for (const auto& [name, now, before] : {std::tuple{"points", &points, &pointsBefore},
                                            std::tuple{"triangles", &triangles, &trianglesBefore}})
        for (size_t i = 0; i < now->size(); ++i)
            if ((*now)[i] != (*before)[i] && changed++ < 16)
                std::fprintf(stderr, "%s: byte %zu was %02x, is %02x\n", name, i, (*before)[i], (*now)[i]);
    if (!bDrawn)
        std::fprintf(stderr, "a draw failed\n");
    device.reset();
    QuitVideo();
    return changed == 0 && bDrawn ? 0 : 1;
}

// The driver is chosen once a process: the draws run in a process of their
// own, started afresh with the driver's settings.
class GlNoopDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        for (const char* name : {"GALLIUM_NOOP", "GALLIUM_THREAD"}) {
            const char* value = std::getenv(name);
            saved.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
            ::setenv(name, "1", 1);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(GlNoopDriverTest, DrawsFromMemoryLeaveTheMemoryAsItWas) {
    // _Exit: the driver keeps its buffers to the end of the process (no leak check).
    EXPECT_EXIT(std::_Exit(DrawFromMemory()), ::testing::ExitedWithCode(0), "");
}

} // namespace glnoopdriver
