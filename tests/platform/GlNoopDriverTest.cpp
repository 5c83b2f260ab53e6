// Vertices drawn from memory on Mesa's no-op driver. Its threaded context
// takes a vertex array in the caller's memory for a buffer object of its own
// and writes into the bytes beside it (the crowded scene's heap corruption):
// every draw leaves the memory it was given, and what lies after it, as it
// was. The driver keeps whatever a draw makes it create (it never lets go of
// what it is handed): a steady frame leaves its heap as it was.
#include "fixtures/HeadlessWindow.h"
#include "platform/GfxDevice.h"
#include "platform/GfxSprite.h"
#include "platform/GfxTexture.h"
#include "platform/MathOps.h"
#include "platform/Window.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <malloc.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

enum class Steady { Sprites, Skinned, SizedPoints, SkinnedLitMoving, Interface };

struct SkinVertex {
    MeshVertex v;
    float bone;
};

// Draws one frame of the kind asked again and again; the exit code: 0 when
// the heap in use (the driver allocates on the drawing thread) grew by no
// more than a few kilobytes over 1,000 frames after the first 100, 1 when
// it grew more (on stderr), 2 when not on the no-op driver or a draw failed.
// Values the driver takes anew with a draw go into stores of its own a
// megabyte or so at a time: a frame makes many draws.
int DrawSteadyFrames(Steady what) {
    if (!fixtures::OpenHeadlessWindow("no-op driver", 64, 48))
        return 2;
    auto device = CreateGfxDevice(GfxBackend::Gl, {64, 48});
    if (device == nullptr || device->Desc().renderer.find("NOOP") == std::string::npos) {
        std::fprintf(stderr, "not on the no-op driver\n");
        return 2;
    }
    auto texture = device->CreateTexture(4, 4, GfxFormat::A8R8G8B8);
    auto other = device->CreateTexture(8, 8, GfxFormat::A8R8G8B8);
    if (texture == nullptr || other == nullptr)
        return 2;
    texture->Fill(0xFF8040C0u);
    other->Fill(0x80C04080u);
    device->SetRenderState(rs::kLighting, 0);
    device->SetRenderState(rs::kZEnable, kZFalse);
    device->SetTextureStageState(0, tss::kColorOp, kTopModulate);
    device->SetTextureStageState(0, tss::kColorArg1, kTaTexture);
    device->SetTextureStageState(0, tss::kColorArg2, kTaDiffuse);
    device->SetTexture(0, texture.get());

    // Skinned: a triangle of bone 0 (no vertex colours) in two buffers,
    // drawn from each in turn.
    std::unique_ptr<GfxVertexBuffer> vbs[2];
    std::unique_ptr<GfxIndexBuffer> ib;
    const Matrix4 bone = Matrix4::Identity();
    const GfxDevice::SkinInstance instance = GfxDevice::MakeSkinInstance(Matrix4::Identity(), {}, 0, 1);
    const GfxDevice::SkinInstance pair[2] = {
        instance, GfxDevice::MakeSkinInstance(Translation(0.2f, 0.1f, 0.5f), {}, 0, 1)};
    if (what == Steady::SkinnedLitMoving) {
        // Lit by the sun and a lamp, fogged.
        GfxLight sun, lamp;
        sun.diffuse = lamp.diffuse = {0.8f, 0.7f, 0.6f, 1.0f};
        lamp.type = 1;
        lamp.position[2] = 1.0f;
        lamp.attenuation[1] = 0.5f;
        device->SetLight(0, sun);
        device->SetLight(1, lamp);
        device->LightEnable(0, true);
        device->LightEnable(1, true);
        device->SetRenderState(rs::kLighting, 1);
        device->SetRenderState(rs::kFogEnable, 1);
        device->SetRenderState(rs::kFogTableMode, kFogLinear);
    }
    if (what == Steady::Skinned || what == Steady::SkinnedLitMoving) {
        if (!device->SkinsOnGpu())
            return 2;
        const SkinVertex vertices[3] = {{{-0.5f, -0.5f, 2.0f, 0.0f, 0.0f, -1.0f, 0.0f, 1.0f}, 0.0f},
                                        {{0.0f, 0.5f, 2.0f, 0.0f, 0.0f, -1.0f, 0.5f, 0.0f}, 0.0f},
                                        {{0.5f, -0.5f, 2.0f, 0.0f, 0.0f, -1.0f, 1.0f, 1.0f}, 0.0f}};
        const uint16_t indices[3] = {0, 1, 2};
        void* p = nullptr;
        for (auto& vb : vbs) {
            if (device->CreateVertexBuffer(sizeof vertices, kUsageWriteOnly, kFvfMeshVertex, GfxPool::Managed,
                                           vb) != kOk ||
                vb->Lock(0, 0, &p) != kOk)
                return 2;
            std::memcpy(p, vertices, sizeof vertices);
            vb->Unlock();
        }
        if (device->CreateIndexBuffer(sizeof indices, kUsageWriteOnly, GfxFormat::Index16, GfxPool::Managed,
                                      ib) != kOk ||
            ib->Lock(0, 0, &p) != kOk)
            return 2;
        std::memcpy(p, indices, sizeof indices);
        ib->Unlock();
    }
    // Sized points without texture coordinates, their unit textured.
    const SizedPoint points[2] = {{-0.5f, 0.0f, 2.0f, 8.0f, 0xFFFF0000u},
                                  {0.5f, 0.2f, 2.0f, 4.0f, 0xFF00FF00u}};
    struct ScreenVertex {
        float x, y, z, rhw;
        uint32_t colour;
        float u, v;
    };
    const ScreenVertex quad[4] = {{2.0f, 2.0f, 0.5f, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f},
                                  {30.0f, 2.0f, 0.5f, 1.0f, 0xFFFFFFFFu, 1.0f, 0.0f},
                                  {30.0f, 20.0f, 0.5f, 1.0f, 0x80FFFFFFu, 1.0f, 1.0f},
                                  {2.0f, 20.0f, 0.5f, 1.0f, 0x80FFFFFFu, 0.0f, 1.0f}};

    bool bDrawn = true;
    auto frame = [&] {
        device->Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
        if (device->BeginScene() != kOk) {
            bDrawn = false;
            return;
        }
        switch (what) {
        case Steady::Sprites:
            // Two runs (one a texture).
            for (GfxTexture* t : {texture.get(), other.get()}) {
                GfxSpriteDraw draw;
                draw.texture = t;
                draw.source = {0, 0, 4, 4};
                draw.translation = {8.0f, 8.0f};
                bDrawn = bDrawn && device->DrawSprite(draw) == kOk;
            }
            break;
        case Steady::Skinned:
            bDrawn = bDrawn && device->SetSkinData(&bone, 1, &instance, 1) == kOk;
            device->SetIndices(ib.get(), 0);
            device->SetVertexShader(kFvfMeshVertex);
            for (int i = 0; i < 40; ++i) {
                device->SetStreamSource(0, vbs[i % 2].get(), sizeof(SkinVertex));
                bDrawn = bDrawn && device->DrawSkinned(offsetof(SkinVertex, bone), 3, 0, 1, 0, 1) == kOk;
            }
            device->EndSkinnedDraws();
            break;
        case Steady::SkinnedLitMoving:
            // Each draw of another instance and world.
            bDrawn = bDrawn && device->SetSkinData(&bone, 1, pair, 2) == kOk;
            device->SetIndices(ib.get(), 0);
            device->SetVertexShader(kFvfMeshVertex);
            for (int i = 0; i < 40; ++i) {
                device->SetTransform(kTransformWorld, Translation(0.01f * static_cast<float>(i), 0.0f, 0.0f));
                device->SetStreamSource(0, vbs[i % 2].get(), sizeof(SkinVertex));
                bDrawn = bDrawn && device->DrawSkinned(offsetof(SkinVertex, bone), 3, 0, 1,
                                                       static_cast<uint32_t>(i % 2), 1) == kOk;
            }
            device->EndSkinnedDraws();
            break;
        case Steady::SizedPoints:
            device->SetVertexShader(kFvfXyz | kFvfPSize | kFvfDiffuse);
            for (int i = 0; i < 40; ++i)
                bDrawn = bDrawn && device->DrawPrimitiveUP(GfxPrimitive::PointList, 2, points,
                                                           sizeof(SizedPoint)) == kOk;
            break;
        case Steady::Interface:
            // Point sprites, screen quads and sprite runs in turn, as an
            // interface over particles draws them.
            for (int i = 0; i < 16; ++i) {
                GfxTexture* t = i % 2 == 0 ? texture.get() : other.get();
                device->SetTexture(0, t);
                device->SetRenderState(rs::kPointSpriteEnable, 1);
                device->SetRenderState(rs::kPointScaleEnable, 1);
                device->SetVertexShader(kFvfXyz | kFvfPSize | kFvfDiffuse);
                bDrawn = bDrawn && device->DrawPrimitiveUP(GfxPrimitive::PointList, 2, points,
                                                           sizeof(SizedPoint)) == kOk;
                device->SetRenderState(rs::kPointSpriteEnable, 0);
                device->SetRenderState(rs::kPointScaleEnable, 0);
                device->SetVertexShader(kFvfXyzRhw | kFvfDiffuse | (1u << kFvfTexCountShift));
                bDrawn = bDrawn && device->DrawPrimitiveUP(GfxPrimitive::TriangleFan, 2, quad,
                                                           sizeof(ScreenVertex)) == kOk;
                GfxSpriteDraw draw;
                draw.texture = t;
                draw.source = {0, 0, 4, 4};
                draw.translation = {8.0f, 24.0f};
                bDrawn = bDrawn && device->DrawSprite(draw) == kOk;
            }
            device->SetTexture(0, texture.get());
            break;
        }
        device->EndScene();
        device->Present(nullptr, nullptr);
    };
    for (int i = 0; i < 100; ++i)
        frame();
    // In use on the heap and in blocks of their own.
    const auto inUse = [] {
        const struct mallinfo2 m = mallinfo2();
        return m.uordblks + m.hblkhd;
    };
    const size_t before = inUse();
    for (int i = 0; i < 1000; ++i)
        frame();
    const size_t after = inUse();
    if (!bDrawn) {
        std::fprintf(stderr, "a draw failed\n");
        return 2;
    }
    const long grown = static_cast<long>(after) - static_cast<long>(before);
    std::fprintf(stderr, "heap in use grew by %ld bytes over 1000 frames\n", grown);
    return grown <= 8192 ? 0 : 1;
}

// The driver is chosen once a process: the draws run in a process of their
// own, started afresh with the driver's settings.
class GlNoopDriverTest : public ::testing::Test {
protected:
    void SetUp() override { Choose("1"); }
    // The no-op driver, with its thread ("1") or without ("0").
    void Choose(const char* thread) {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        for (const auto& [name, value] : saved)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        saved.clear();
        Set("GALLIUM_NOOP", "1");
        Set("GALLIUM_THREAD", thread);
    }
    // Sets a variable of the environment until the test ends (after Choose).
    void Set(const char* name, const char* value) {
        const char* was = std::getenv(name);
        saved.emplace_back(name, was != nullptr ? std::optional<std::string>(was) : std::nullopt);
        ::setenv(name, value, 1);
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

// The fixed pipeline's draws, without its thread (with it, it keeps every
// constant the fixed pipeline uploads): sprite runs (their state is set and
// put back without the texture attributes' stack, whose return makes the
// driver new sampler views), skinned draws and sized points (their programs
// read no attribute without an array: the driver would take its current
// value anew).
TEST_F(GlNoopDriverTest, SteadyFramesLeaveTheDriversHeapAsItWas) {
    Choose("0");
    Set("VERHOLT_GL_PROGRAMS", "0");
    for (const auto& [name, what] :
         {std::pair{"sprites", Steady::Sprites}, std::pair{"skinned", Steady::Skinned},
          std::pair{"sized points", Steady::SizedPoints}}) {
        SCOPED_TRACE(name);
        EXPECT_EXIT(std::_Exit(DrawSteadyFrames(what)), ::testing::ExitedWithCode(0), "");
    }
}

// With its thread and the world programs, frames hand the driver no
// constants of its own, so even the threaded driver keeps nothing of them:
// skinned draws, each of another instance and world, lit by a directional
// and a point light; point sprites, screen quads and sprite runs.
TEST_F(GlNoopDriverTest, ProgramFramesLeaveTheThreadedDriversHeapAsItWas) {
    Set("VERHOLT_GL_PROGRAMS", "1");
    for (const auto& [name, what] : {std::pair{"skinned, lit, moving", Steady::SkinnedLitMoving},
                                     std::pair{"interface", Steady::Interface}}) {
        SCOPED_TRACE(name);
        EXPECT_EXIT(std::_Exit(DrawSteadyFrames(what)), ::testing::ExitedWithCode(0), "");
    }
}

} // namespace glnoopdriver
