// The GL backend's state cache: what a draw sends only once is still in
// force for the next draw, also after a sprite draw between them; the frame
// counts say how much was sent.
#include "fixtures/HeadlessWindow.h"
#include "fixtures/ImageFiles.h"
#include "platform/GfxDevice.h"
#include "platform/GfxSprite.h"
#include "platform/GlApi.h"
#include "platform/GlDevice.h"
#include "platform/GlTexture.h"
#include "platform/MathOps.h"
#include "platform/NullDevice.h"
#include "platform/Window.h"

#include <bit>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <set>

using namespace imagefiles;

namespace {

class GlStateCacheTest : public ::testing::Test {
protected:
    static constexpr int kW = 64, kH = 64;
    static void SetUpTestSuite() { ASSERT_TRUE(fixtures::OpenHeadlessWindow("state cache test", kW, kH)); }
    static void TearDownTestSuite() { plat::QuitVideo(); }

    void SetUp() override {
        device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kW, kH});
        ASSERT_NE(device, nullptr);
        const std::string file = Tga(Pixels4x4(), 4, 4, 10, 24, false, 0);
        plat::GfxImageLoad load;
        load.mipLevels = 1;
        ASSERT_EQ(device->CreateTextureFromFileInMemory(file.data(), file.size(), load, texture), plat::kOk);
        device->SetRenderState(plat::rs::kZEnable, 0);
        device->SetRenderState(plat::rs::kLighting, 0);
        device->SetRenderState(plat::rs::kCullMode, plat::kCullNone);
    }

    // A screen quad of x0 .. x0 + 32, y 0 .. 32 with the texture twice across
    // (it repeats), point-sampled.
    plat::HResult Quad(float x0) {
        struct V {
            float x, y, z, rhw, u, v;
        } v[4] = {{x0, 0, 0.5f, 1, 0, 0},
                  {x0 + 32, 0, 0.5f, 1, 2, 0},
                  {x0, 32, 0.5f, 1, 0, 2},
                  {x0 + 32, 32, 0.5f, 1, 2, 2}};
        device->SetTexture(0, texture.get());
        device->SetTextureStageState(0, plat::tss::kMagFilter, plat::kFilterPoint);
        device->SetTextureStageState(0, plat::tss::kMinFilter, plat::kFilterPoint);
        device->SetVertexShader(plat::kFvfXyzRhw | (1u << plat::kFvfTexCountShift));
        return device->DrawPrimitiveUP(plat::GfxPrimitive::TriangleStrip, 2, v, sizeof(V));
    }

    // A lit quad over the left (x0 -1) or right (x0 0) half; clip space is
    // the vertices' space.
    plat::HResult LitHalf(float x0) {
        struct V {
            float x, y, z, nx, ny, nz;
        } v[4] = {{x0, -1, 0.5f, 0, 0, -1},
                  {x0 + 1, -1, 0.5f, 0, 0, -1},
                  {x0, 1, 0.5f, 0, 0, -1},
                  {x0 + 1, 1, 0.5f, 0, 0, -1}};
        device->SetVertexShader(plat::kFvfXyz | plat::kFvfNormal);
        return device->DrawPrimitiveUP(plat::GfxPrimitive::TriangleStrip, 2, v, sizeof(V));
    }

    // Whether the world program (VERHOLT_GL_PROGRAMS=1) drew: the screen
    // quads' matrices are then in its block, the same for every quad, and
    // load nothing.
    bool Program() const { return static_cast<plat::GlDevice&>(*device).WorldProgramDraws() > 0; }
    // The settings each screen quad's matrices cost.
    uint32_t QuadMatrices() const { return Program() ? 0u : 2u; }

    std::unique_ptr<plat::GfxDevice> device;
    std::unique_ptr<plat::GfxTexture> texture;
};

TEST_F(GlStateCacheTest, ASpriteBetweenTwoDrawsLeavesTheSecondAsTheFirst) {
    device->Clear(plat::kClearTarget, 0xFF000000u, 1.0f, 0);
    ASSERT_EQ(device->BeginScene(), plat::kOk);
    ASSERT_EQ(Quad(0), plat::kOk);
    // The sprite samples the same texture linearly and clamped.
    auto sprite = device->CreateSprite();
    const plat::GfxVec2 scale{4.0f, 4.0f}, at{0.0f, 40.0f};
    ASSERT_EQ(sprite->Draw(texture.get(), nullptr, &scale, nullptr, 0.0f, &at, 0xFFFFFFFFu), plat::kOk);
    ASSERT_EQ(Quad(32), plat::kOk);
    device->EndScene();
    std::vector<uint32_t> px;
    ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    int differing = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            differing += px[static_cast<size_t>(y * kW + x)] != px[static_cast<size_t>(y * kW + x + 32)];
    EXPECT_EQ(differing, 0);
    // Point-sampled and repeated: a texel's colour fills its 4 x 4 pixels
    // and the texture's first column comes back at x = 16.
    EXPECT_EQ(px[static_cast<size_t>(1 * kW + 1)], px[static_cast<size_t>(1 * kW + 17)]);
    EXPECT_EQ(px[static_cast<size_t>(1 * kW + 1)], px[static_cast<size_t>(2 * kW + 2)]);
}

// Sprites of one texture and clip go out together as one draw; a texture
// changed between two of its sprites ends the run, so each shows the pixels
// it had when drawn; a draw of another kind between sprites keeps its place.
TEST_F(GlStateCacheTest, SpritesOfATextureGoOutAsOneDrawEachWithItsPixels) {
    auto tex = device->CreateTexture(4, 4, plat::GfxFormat::A8R8G8B8);
    ASSERT_NE(tex, nullptr);
    const auto fill = [&](uint32_t argb) {
        const std::vector<uint32_t> px(16, argb);
        ASSERT_EQ(tex->Update(px.data(), 4), plat::kOk);
    };
    auto sprite = device->CreateSprite();
    const plat::GfxVec2 scale{4.0f, 4.0f};
    const auto draw = [&](float x, float y) {
        const plat::GfxVec2 at{x, y};
        EXPECT_EQ(sprite->Draw(tex.get(), nullptr, &scale, nullptr, 0.0f, &at, 0xFFFFFFFFu), plat::kOk);
    };
    const auto frame = [&](const std::function<void()>& body) {
        device->Clear(plat::kClearTarget, 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(device->BeginScene(), plat::kOk);
        body();
        device->EndScene();
        std::vector<uint32_t> px;
        EXPECT_EQ(device->ReadBackBuffer(px), plat::kOk);
        device->Present(nullptr, nullptr);
        return px;
    };
    const auto at = [](const std::vector<uint32_t>& px, int x, int y) {
        return px[static_cast<size_t>(y * kW + x)] & 0xFFFFFFu;
    };
    fill(0xFFFF0000u);
    std::vector<uint32_t> px = frame([&] {
        for (int i = 0; i < 4; ++i)
            draw(16.0f * static_cast<float>(i), 0.0f);
    });
    EXPECT_EQ(device->LastFrameCounts().draws, 1u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(at(px, 16 * i + 8, 8), 0xFF0000u) << i;
    px = frame([&] {
        draw(0.0f, 0.0f);
        fill(0xFF00FF00u);
        draw(16.0f, 0.0f);
        ASSERT_EQ(Quad(32), plat::kOk); // 32 .. 64 across, 0 .. 32 down
        draw(48.0f, 16.0f);
    });
    EXPECT_EQ(device->LastFrameCounts().draws, 4u);
    EXPECT_EQ(at(px, 8, 8), 0xFF0000u) << "drawn before the change";
    EXPECT_EQ(at(px, 24, 8), 0x00FF00u);
    EXPECT_EQ(at(px, 56, 24), 0x00FF00u) << "over the quad drawn before it";
    int quad = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 32; x < 48; ++x)
            quad += at(px, x, y) != 0;
    EXPECT_GT(quad, 64) << "the quad";
}

// A sprite run keeps only its quads between the device's calls: no GL
// attribute or matrix stays pushed (a run left open across the context's
// end crashed the driver). The run goes out before a read-back, even when
// its texture is gone by then, and before the buffers are made anew; an
// open run dies with the device.
TEST_F(GlStateCacheTest, AnOpenSpriteRunHoldsNoGlStateAndGoesOutBeforeAReadBack) {
    auto sprite = device->CreateSprite();
    const plat::GfxVec2 scale{4.0f, 4.0f}, at{0.0f, 0.0f};
    const auto stacks = [] {
        GLint attribs = -1, projection = -1, modelView = -1;
        glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &attribs);
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projection);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelView);
        return std::to_string(attribs) + " " + std::to_string(projection) + " " + std::to_string(modelView);
    };
    for (const bool bRelease : {false, true}) {
        auto tex = device->CreateTexture(4, 4, plat::GfxFormat::A8R8G8B8);
        const std::vector<uint32_t> red(16, 0xFFFF0000u);
        ASSERT_EQ(tex->Update(red.data(), 4), plat::kOk);
        device->Clear(plat::kClearTarget, 0xFF000000u, 1.0f, 0);
        ASSERT_EQ(device->BeginScene(), plat::kOk);
        ASSERT_EQ(sprite->Draw(tex.get(), nullptr, &scale, nullptr, 0.0f, &at, 0xFFFFFFFFu), plat::kOk);
        EXPECT_EQ(stacks(), "0 1 1");
        if (bRelease)
            tex.reset();
        std::vector<uint32_t> px;
        ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk); // in the scene
        EXPECT_EQ(px[static_cast<size_t>(8 * kW + 8)] & 0xFFFFFFu, 0xFF0000u) << bRelease;
        EXPECT_EQ(device->EndScene(), plat::kOk);
        device->Present(nullptr, nullptr);
        EXPECT_EQ(device->LastFrameCounts().draws, 1u);
    }
    auto tex = device->CreateTexture(4, 4, plat::GfxFormat::A8R8G8B8);
    ASSERT_EQ(device->BeginScene(), plat::kOk);
    ASSERT_EQ(sprite->Draw(tex.get(), nullptr, &scale, nullptr, 0.0f, &at, 0xFFFFFFFFu), plat::kOk);
    ASSERT_EQ(device->Reset(kW, kH), plat::kOk);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ASSERT_EQ(sprite->Draw(tex.get(), nullptr, &scale, nullptr, 0.0f, &at, 0xFFFFFFFFu), plat::kOk);
    EXPECT_EQ(stacks(), "0 1 1");
    sprite.reset();
    device.reset(); // the run still open
    tex.reset();
}

TEST_F(GlStateCacheTest, RepeatedDrawsSendOnlyTheirTransformsAgain) {
    auto frame = [&](int draws) {
        device->Clear(plat::kClearTarget, 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(device->BeginScene(), plat::kOk);
        for (int i = 0; i < draws; ++i)
            EXPECT_EQ(Quad(0), plat::kOk);
        device->EndScene();
        device->Present(nullptr, nullptr);
        return device->LastFrameCounts();
    };
    // The first frame sets the pipeline up, fills the texture and sets its
    // sampling; the next ones start from what the last one left.
    const plat::GfxFrameCounts first = frame(1);
    const plat::GfxFrameCounts one = frame(1);
    const plat::GfxFrameCounts two = frame(2);
    const plat::GfxFrameCounts eleven = frame(11);
    EXPECT_EQ(one.draws, 1u);
    EXPECT_EQ(eleven.draws, 11u);
    EXPECT_GT(first.stateChanges, 20u);
    EXPECT_LT(one.stateChanges, 8u) << "the transforms and the colour mask of the clear alone";
    // From the third draw on: the projection and model-view of each.
    EXPECT_EQ(eleven.stateChanges - two.stateChanges, 9u * QuadMatrices());
    // The rest each of them found in place: its texture, its arrays and
    // the current colour at least.
    EXPECT_EQ(first.draws, 1u);
    EXPECT_GE(eleven.stateHits - two.stateHits, 9u * 4u);
    EXPECT_LT(first.stateHits, first.stateChanges);
}

// The sampling lives on the texture object: a texture that holds the
// settings asked costs no call (not even a switch of the active unit for a
// second unit), one asked otherwise takes them and the pixels follow. With
// two units the coordinates of both move each draw: one client-unit switch.
TEST_F(GlStateCacheTest, SamplingATextureHoldsIsNotSentAgainAndAChangedOneIs) {
    const std::string whiteFile = Tga(std::vector<uint32_t>(16, 0xFFFFFFFFu), 4, 4, 2, 32, false, 0);
    plat::GfxImageLoad load;
    load.mipLevels = 1;
    std::unique_ptr<plat::GfxTexture> white;
    ASSERT_EQ(device->CreateTextureFromFileInMemory(whiteFile.data(), whiteFile.size(), load, white),
              plat::kOk);
    device->SetTexture(1, white.get());
    device->SetTextureStageState(1, plat::tss::kColorOp, plat::kTopModulate);
    device->SetTextureStageState(1, plat::tss::kColorArg1, plat::kTaTexture);
    device->SetTextureStageState(1, plat::tss::kColorArg2, plat::kTaCurrent);
    device->SetTextureStageState(1, plat::tss::kTexCoordIndex, 0);
    auto frame = [&](int draws, uint32_t addressU) {
        device->SetTextureStageState(0, plat::tss::kAddressU, addressU);
        device->Clear(plat::kClearTarget, 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(device->BeginScene(), plat::kOk);
        for (int i = 0; i < draws; ++i)
            EXPECT_EQ(Quad(0), plat::kOk);
        device->EndScene();
        device->Present(nullptr, nullptr);
        return device->LastFrameCounts().stateChanges;
    };
    std::vector<uint32_t> px;
    const auto at = [&](int x) { return px[static_cast<size_t>(8 * kW + x)]; };
    (void)frame(2, plat::kAddressWrap); // both textures filled, their sampling set
    const uint32_t two = frame(2, plat::kAddressWrap);
    EXPECT_EQ(frame(12, plat::kAddressWrap) - two, 10u * (QuadMatrices() + 1u))
        << "each further draw: projection, model-view and one client-unit switch";
    ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    EXPECT_EQ(at(24), at(8)) << "u 1.5 repeats to 0.5";
    EXPECT_NE(at(12), at(8));
    EXPECT_EQ(frame(2, plat::kAddressClamp), two + 1u) << "the wrap sent once";
    ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    EXPECT_EQ(at(24), at(12)) << "u 1.5 clamped to the last column";
    EXPECT_EQ(frame(2, plat::kAddressWrap), two + 1u);
    ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    EXPECT_EQ(at(24), at(8));
    device->SetTexture(1, nullptr);
}

// Sprites are off again for the draws after a point sprite: a quad drawn
// after one is textured as it is alone, and so is a sprite run (the driver
// replaces the coordinates of every primitive while sprites are on).
TEST_F(GlStateCacheTest, AQuadAfterAPointSpriteIsTexturedAsAlone) {
    const std::function<void()> quad = [&] { EXPECT_EQ(Quad(0), plat::kOk); };
    const std::function<void()> sprite = [&] {
        plat::GfxSpriteDraw draw;
        draw.texture = texture.get();
        draw.source = {0, 0, 4, 4};
        draw.scaling = {8.0f, 8.0f};
        EXPECT_EQ(device->DrawSprite(draw), plat::kOk);
    };
    const std::function<void()>* then = &quad;
    auto frame = [&](bool bSpriteFirst) {
        device->Clear(plat::kClearTarget, 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(device->BeginScene(), plat::kOk);
        if (bSpriteFirst) {
            const float point[6] = {48, 48, 0.5f, 1, 0, 0};
            device->SetRenderState(plat::rs::kPointSpriteEnable, 1);
            device->SetRenderState(plat::rs::kPointSize, std::bit_cast<uint32_t>(8.0f));
            device->SetTexture(0, texture.get());
            device->SetVertexShader(plat::kFvfXyzRhw | (1u << plat::kFvfTexCountShift));
            EXPECT_EQ(device->DrawPrimitiveUP(plat::GfxPrimitive::PointList, 1, point, sizeof(point)),
                      plat::kOk);
            device->SetRenderState(plat::rs::kPointSpriteEnable, 0);
        }
        (*then)();
        device->EndScene();
        device->Present(nullptr, nullptr);
        std::vector<uint32_t> px;
        EXPECT_EQ(device->ReadBackBuffer(px), plat::kOk);
        std::vector<uint32_t> quad;
        for (int y = 0; y < 32 && !px.empty(); ++y)
            quad.insert(quad.end(), px.begin() + y * kW, px.begin() + y * kW + 32);
        return quad;
    };
    for (const auto& [what, draw] : {std::pair{"quad", &quad}, std::pair{"sprite run", &sprite}}) {
        SCOPED_TRACE(what);
        then = draw;
        const std::vector<uint32_t> alone = frame(false);
        EXPECT_GT(std::set<uint32_t>(alone.begin(), alone.end()).size(), 4u) << "the texture's colours";
        EXPECT_EQ(frame(true), alone);
    }
}

// The render states go to the pipeline again only when one changed or a
// setting of theirs was sent past them: a clear between two draws with
// colour writes off turns them on, the second draw turns them off again.
TEST_F(GlStateCacheTest, RenderStatesSetPastTheDrawsAreSentAgain) {
    ASSERT_EQ(device->BeginScene(), plat::kOk);
    device->SetRenderState(plat::rs::kColorWriteEnable, 0);
    ASSERT_EQ(Quad(0), plat::kOk);
    ASSERT_EQ(device->Clear(plat::kClearTarget, 0xFF000000u, 1.0f, 0), plat::kOk);
    ASSERT_EQ(Quad(0), plat::kOk);
    ASSERT_EQ(Quad(0), plat::kOk);
    device->SetRenderState(plat::rs::kColorWriteEnable, 0xF);
    ASSERT_EQ(Quad(32), plat::kOk);
    device->EndScene();
    std::vector<uint32_t> px;
    ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    int left = 0, right = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            left += (px[static_cast<size_t>(y * kW + x)] & 0xFFFFFFu) != 0;
            right += (px[static_cast<size_t>(y * kW + x + 32)] & 0xFFFFFFu) != 0;
        }
    EXPECT_EQ(left, 0);
    EXPECT_GT(right, 0);
}

TEST_F(GlStateCacheTest, PassCountsSplitTheFrameAndStartAfreshEachFrame) {
    auto frame = [&](int named) {
        device->Clear(plat::kClearTarget, 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(device->BeginScene(), plat::kOk);
        EXPECT_EQ(Quad(0), plat::kOk); // "other": the first draw sends the most
        device->CountPass("quads");
        for (int i = 0; i < named; ++i)
            EXPECT_EQ(Quad(static_cast<float>(i)), plat::kOk);
        device->CountPass("other");
        EXPECT_EQ(Quad(0), plat::kOk);
        device->EndScene();
        device->Present(nullptr, nullptr);
    };
    frame(3);
    frame(2);
    const plat::GfxFrameCounts& all = device->LastFrameCounts();
    const plat::GfxDevice::PassCounts* pass = device->LastPassCounts();
    ASSERT_STREQ(pass[0].name, "other");
    ASSERT_STREQ(pass[1].name, "quads");
    EXPECT_EQ(pass[2].name, nullptr);
    EXPECT_EQ(pass[0].counts.draws, 2u);
    EXPECT_EQ(pass[1].counts.draws, 2u); // the last frame's only
    // Every setting and byte sent belongs to one pass; the named quads send
    // their model-view at least (through the fixed pipeline).
    EXPECT_EQ(pass[0].counts.stateChanges + pass[1].counts.stateChanges, all.stateChanges);
    EXPECT_EQ(pass[0].counts.uploadBytes + pass[1].counts.uploadBytes, all.uploadBytes);
    EXPECT_TRUE(Program() || pass[1].counts.stateChanges > 0u) << pass[1].counts.stateChanges;
    EXPECT_GT(pass[1].counts.uploadBytes, 0u); // vertices from memory
}

// Lit draws of transformed vertices: a draw like the one before sends
// nothing again, a new material only its colours that changed (not the lights), a new
// world matrix only the model-view; each draw is lit with its own material.
TEST_F(GlStateCacheTest, LitDrawsSendOnlyWhatChanged) {
    device->SetRenderState(plat::rs::kLighting, 1);
    device->SetRenderState(plat::rs::kAmbient, 0);
    plat::GfxLight light;
    light.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.direction[2] = 1.0f; // shining into the screen, onto the quads' fronts
    device->SetLight(0, light);
    device->LightEnable(0, true);
    plat::GfxMaterial red, green;
    red.diffuse = {1.0f, 0.0f, 0.0f, 1.0f};
    green.diffuse = {0.0f, 1.0f, 0.0f, 1.0f};
    const plat::Matrix4 moved = plat::Translation(0.0f, 0.0f, 0.001f);
    device->SetTexture(0, nullptr);
    // Two draws a frame; the second after the change given.
    auto frame = [&](const plat::GfxMaterial& second, const plat::Matrix4& world) {
        device->Clear(plat::kClearTarget, 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(device->BeginScene(), plat::kOk);
        device->SetTransform(plat::kTransformWorld, plat::Matrix4::Identity());
        device->SetMaterial(red);
        EXPECT_EQ(LitHalf(-1.0f), plat::kOk);
        device->SetMaterial(second);
        device->SetTransform(plat::kTransformWorld, world);
        EXPECT_EQ(LitHalf(0.0f), plat::kOk);
        device->EndScene();
        device->Present(nullptr, nullptr);
        return device->LastFrameCounts().stateChanges;
    };
    const plat::Matrix4 same = plat::Matrix4::Identity();
    frame(red, same);
    const uint32_t alike = frame(red, same);
    EXPECT_EQ(frame(green, same) - alike, 1u) << "the material's diffuse alone, no light";
    std::vector<uint32_t> px;
    ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    EXPECT_EQ(px[static_cast<size_t>(kH / 2 * kW + kW / 4)] & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(px[static_cast<size_t>(kH / 2 * kW + 3 * kW / 4)] & 0xFFFFFFu, 0x00FF00u);
    frame(red, same); // the first quad's material red again
    EXPECT_EQ(frame(red, moved) - alike, 1u) << "the model-view alone";
    // The second quad is red again, where the moved world put it.
    ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    EXPECT_EQ(px[static_cast<size_t>(kH / 2 * kW + 3 * kW / 4)] & 0xFFFFFFu, 0xFF0000u);
}

// A texture transform is loaded by the first draw that uses it and again
// only when it changes: the draws after it keep it (also after a sprite
// draw), so a quad drawn further right shows the same texels.
TEST_F(GlStateCacheTest, ATextureTransformIsLoadedOnlyWhenItChanges) {
    device->SetTextureStageState(0, plat::tss::kTextureTransformFlags, 2);
    const plat::Matrix4 half = plat::Scaling(0.5f, 0.5f, 1.0f); // the texture once across a quad
    auto frame = [&](const plat::Matrix4& second, bool bSprite) {
        device->Clear(plat::kClearTarget, 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(device->BeginScene(), plat::kOk);
        device->SetTransform(plat::kTransformTexture0, half);
        EXPECT_EQ(Quad(0), plat::kOk);
        if (bSprite) {
            auto sprite = device->CreateSprite();
            const plat::GfxVec2 at{0.0f, 40.0f};
            EXPECT_EQ(sprite->Draw(texture.get(), nullptr, nullptr, nullptr, 0.0f, &at, 0xFFFFFFFFu),
                      plat::kOk);
        }
        device->SetTransform(plat::kTransformTexture0, second);
        EXPECT_EQ(Quad(32), plat::kOk);
        device->EndScene();
        device->Present(nullptr, nullptr);
        return device->LastFrameCounts().stateChanges;
    };
    frame(half, false); // the texture filled and its sampling set
    const uint32_t same = frame(half, false);
    // One change either way: the fixed pipeline loads the matrix, the world
    // program binds another block.
    const uint32_t load = 1;
    EXPECT_EQ(frame(plat::Matrix4::Identity(), false) - same, load) << "the second quad's matrix";
    EXPECT_EQ(frame(half, false) - same, load) << "the first quad's: the last frame ended on another";
    EXPECT_EQ(frame(half, false), same);
    (void)frame(half, true);
    std::vector<uint32_t> px;
    ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    for (int y = 2; y < 32; y += 4)
        for (int x = 2; x < 32; x += 4)
            EXPECT_EQ(px[static_cast<size_t>(y * kW + x + 32)], px[static_cast<size_t>(y * kW + x)])
                << x << "," << y;
}

// Draws that differ only in their texture send only its binding (and the
// transforms of their screen quads); a stage state changed between two such
// draws takes effect for the second and goes back for the next frame.
TEST_F(GlStateCacheTest, DrawsWithOtherTexturesSendOnlyTheBindingUntilAStageChanges) {
    const std::string blueFile = Tga(std::vector<uint32_t>(16, 0xFF0000FFu), 4, 4, 2, 32, false, 0);
    plat::GfxImageLoad load;
    load.mipLevels = 1;
    std::unique_ptr<plat::GfxTexture> blue;
    ASSERT_EQ(device->CreateTextureFromFileInMemory(blueFile.data(), blueFile.size(), load, blue), plat::kOk);
    std::unique_ptr<plat::GfxTexture> checker = std::move(texture);
    // Quads 0 .. n - 1 across, the texture alternating; the last after op.
    auto frame = [&](int quads, uint32_t lastOp) {
        device->Clear(plat::kClearTarget, 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(device->BeginScene(), plat::kOk);
        for (int i = 0; i < quads; ++i) {
            texture = i % 2 == 0 ? std::move(checker) : std::move(blue);
            device->SetTextureStageState(0, plat::tss::kColorOp,
                                         i == quads - 1 ? lastOp : uint32_t{plat::kTopSelectArg1});
            EXPECT_EQ(Quad(static_cast<float>(i % 2) * 32.0f), plat::kOk);
            (i % 2 == 0 ? checker : blue) = std::move(texture);
        }
        device->EndScene();
        device->Present(nullptr, nullptr);
        return device->LastFrameCounts().stateChanges;
    };
    const uint32_t op = plat::kTopSelectArg1;
    (void)frame(2, op); // the textures filled, their sampling set
    const uint32_t two = frame(2, op);
    EXPECT_EQ(frame(12, op) - two, 10u * (1u + QuadMatrices()))
        << "each further draw: the binding, projection and model-view";
    std::vector<uint32_t> px;
    ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    const auto at = [&](int x) { return px[static_cast<size_t>(16 * kW + x)] & 0xFFFFFFu; };
    EXPECT_EQ(at(48), 0x0000FFu);
    // The second quad's texture read through its diffuse (white: no vertex
    // colours) instead.
    EXPECT_GT(frame(2, plat::kTopSelectArg2), two);
    ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    EXPECT_EQ(at(48), 0xFFFFFFu);
    EXPECT_NE(at(2), 0xFFFFFFu);
    (void)frame(2, op);
    ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    EXPECT_EQ(at(48), 0x0000FFu);
    texture = std::move(checker);
}

// A light changed, switched off or on between two lit draws lights the
// second draw as it then is; the view moves the lights with it.
TEST_F(GlStateCacheTest, LightsChangedBetweenDrawsLightTheNextDraw) {
    device->SetRenderState(plat::rs::kLighting, 1);
    device->SetRenderState(plat::rs::kAmbient, 0);
    plat::GfxMaterial white;
    white.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    device->SetMaterial(white);
    device->SetTexture(0, nullptr);
    device->SetTransform(plat::kTransformWorld, plat::Matrix4::Identity());
    plat::GfxLight red;
    red.diffuse = {1.0f, 0.0f, 0.0f, 1.0f};
    red.direction[2] = 1.0f; // onto the quads' fronts
    plat::GfxLight green = red;
    green.diffuse = {0.0f, 1.0f, 0.0f, 1.0f};
    struct Case {
        const char* name;
        plat::GfxLight second;
        bool bOn;
        plat::Matrix4 view;
        uint32_t want;
    };
    const plat::Matrix4 turned = plat::RotationY(3.14159265f); // the light now shines onto the backs
    const Case cases[] = {{"the same light", red, true, plat::Matrix4::Identity(), 0xFF0000u},
                          {"another colour", green, true, plat::Matrix4::Identity(), 0x00FF00u},
                          {"switched off", green, false, plat::Matrix4::Identity(), 0x000000u},
                          {"the view turned", red, true, turned, 0x000000u},
                          {"as at first", red, true, plat::Matrix4::Identity(), 0xFF0000u}};
    for (const Case& c : cases) {
        device->Clear(plat::kClearTarget, 0xFF000000u, 1.0f, 0);
        ASSERT_EQ(device->BeginScene(), plat::kOk);
        device->SetTransform(plat::kTransformView, plat::Matrix4::Identity());
        device->SetLight(0, red);
        device->LightEnable(0, true);
        EXPECT_EQ(LitHalf(-1.0f), plat::kOk);
        device->SetLight(0, c.second);
        device->LightEnable(0, c.bOn);
        device->SetTransform(plat::kTransformView, c.view);
        // The turned view is undone by the world, so the quad stays in place.
        device->SetTransform(plat::kTransformWorld, c.view.m[0][0] < 0.0f ? plat::RotationY(-3.14159265f)
                                                                          : plat::Matrix4::Identity());
        EXPECT_EQ(LitHalf(0.0f), plat::kOk);
        device->SetTransform(plat::kTransformWorld, plat::Matrix4::Identity());
        device->EndScene();
        std::vector<uint32_t> px;
        ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
        EXPECT_EQ(px[static_cast<size_t>(kH / 2 * kW + kW / 4)] & 0xFFFFFFu, 0xFF0000u) << c.name;
        EXPECT_EQ(px[static_cast<size_t>(kH / 2 * kW + 3 * kW / 4)] & 0xFFFFFFu, c.want) << c.name;
    }
}

// Positions from a buffer of their own: the draw's colours come from stream
// 0, its places from the position buffer (from the vertex given on); the
// draw after it, without one, takes stream 0's places again.
TEST_F(GlStateCacheTest, PositionsFromTheirOwnBufferPlaceTheDraw) {
    struct V {
        float x, y, z;
        uint32_t argb;
    };
    // Stream 0: green on the right half; the position buffer: its vertices
    // 4..7 over the left half (clip space is the vertices' space).
    const V quad[4] = {{0, -1, 0.5f, 0xFF00FF00u},
                       {1, -1, 0.5f, 0xFF00FF00u},
                       {0, 1, 0.5f, 0xFF00FF00u},
                       {1, 1, 0.5f, 0xFF00FF00u}};
    const float left[8][3] = {{9, 9, 9},      {9, 9, 9},     {9, 9, 9},     {9, 9, 9},
                              {-1, -1, 0.5f}, {0, -1, 0.5f}, {-1, 1, 0.5f}, {0, 1, 0.5f}};
    std::unique_ptr<plat::GfxVertexBuffer> vb, positions;
    std::unique_ptr<plat::GfxIndexBuffer> ib;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof(quad), 0, plat::kFvfXyz | plat::kFvfDiffuse,
                                         plat::GfxPool::Managed, vb),
              plat::kOk);
    ASSERT_EQ(device->CreateVertexBuffer(sizeof(left), plat::kUsageDynamic, plat::kFvfXyz,
                                         plat::GfxPool::Default, positions),
              plat::kOk);
    ASSERT_EQ(device->CreateIndexBuffer(12, 0, plat::GfxFormat::Index16, plat::GfxPool::Managed, ib),
              plat::kOk);
    const auto fill = [](plat::GfxBuffer& b, const void* bytes, size_t size) {
        void* p = nullptr;
        ASSERT_EQ(b.Lock(0, 0, &p), plat::kOk);
        std::memcpy(p, bytes, size);
        ASSERT_EQ(b.Unlock(), plat::kOk);
    };
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    fill(*vb, quad, sizeof(quad));
    fill(*positions, left, sizeof(left));
    fill(*ib, indices, sizeof(indices));
    device->SetTexture(0, nullptr);
    device->SetVertexShader(plat::kFvfXyz | plat::kFvfDiffuse);
    device->SetStreamSource(0, vb.get(), sizeof(V));
    device->SetIndices(ib.get(), 0);
    const auto green = [&](int x) {
        std::vector<uint32_t> px;
        EXPECT_EQ(device->ReadBackBuffer(px), plat::kOk);
        return (px[static_cast<size_t>(kH / 2 * kW + x)] & 0xFFFFFFu) == 0x00FF00u;
    };
    device->Clear(plat::kClearTarget, 0xFF000000u, 1.0f, 0);
    ASSERT_EQ(device->BeginScene(), plat::kOk);
    device->SetPositionStream(positions.get(), 4);
    ASSERT_EQ(device->DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, 0, 4, 0, 2), plat::kOk);
    device->EndScene();
    EXPECT_TRUE(green(kW / 4));
    EXPECT_FALSE(green(3 * kW / 4));

    ASSERT_EQ(device->BeginScene(), plat::kOk);
    device->SetPositionStream(nullptr, 0);
    ASSERT_EQ(device->DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, 0, 4, 0, 2), plat::kOk);
    device->EndScene();
    EXPECT_TRUE(green(3 * kW / 4));
}

// Lit draws with vertex colours (the terrain's kind): the colour material
// stays on from one to the next and the material is not sent again; a lit
// draw without colours after them gets its material's diffuse back.
TEST_F(GlStateCacheTest, LitDrawsWithVertexColoursKeepTheColourMaterialOn) {
    device->SetRenderState(plat::rs::kLighting, 1);
    device->SetRenderState(plat::rs::kAmbient, 0);
    plat::GfxLight light;
    light.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.direction[2] = 1.0f;
    device->SetLight(0, light);
    device->LightEnable(0, true);
    plat::GfxMaterial red;
    red.diffuse = {1.0f, 0.0f, 0.0f, 1.0f};
    device->SetMaterial(red);
    device->SetTexture(0, nullptr);
    device->SetTransform(plat::kTransformWorld, plat::Matrix4::Identity());
    // Clip space is the vertices' space: a quad over the left or right half,
    // blue vertices or none.
    auto half = [&](float x0, bool bBlue) {
        struct V {
            float x, y, z, nx, ny, nz;
            uint32_t argb;
        } v[4] = {{x0, -1, 0.5f, 0, 0, -1, 0xFF0000FFu},
                  {x0 + 1, -1, 0.5f, 0, 0, -1, 0xFF0000FFu},
                  {x0, 1, 0.5f, 0, 0, -1, 0xFF0000FFu},
                  {x0 + 1, 1, 0.5f, 0, 0, -1, 0xFF0000FFu}};
        if (bBlue) {
            device->SetVertexShader(plat::kFvfXyz | plat::kFvfNormal | plat::kFvfDiffuse);
            return device->DrawPrimitiveUP(plat::GfxPrimitive::TriangleStrip, 2, v, sizeof(V));
        }
        struct P {
            float x, y, z, nx, ny, nz;
        } p[4];
        for (int i = 0; i < 4; ++i)
            p[i] = {v[i].x, v[i].y, v[i].z, v[i].nx, v[i].ny, v[i].nz};
        device->SetVertexShader(plat::kFvfXyz | plat::kFvfNormal);
        return device->DrawPrimitiveUP(plat::GfxPrimitive::TriangleStrip, 2, p, sizeof(P));
    };
    // n coloured draws on the left, then one plain on the right.
    auto frame = [&](int n) {
        device->Clear(plat::kClearTarget, 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(device->BeginScene(), plat::kOk);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(half(-1.0f, true), plat::kOk);
        EXPECT_EQ(half(0.0f, false), plat::kOk);
        device->EndScene();
        device->Present(nullptr, nullptr);
        return device->LastFrameCounts().stateChanges;
    };
    frame(1);
    const uint32_t two = frame(2);
    EXPECT_EQ(frame(12), two) << "ten more coloured draws send nothing";
    std::vector<uint32_t> px;
    ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    EXPECT_EQ(px[static_cast<size_t>(kH / 2 * kW + kW / 4)] & 0xFFFFFFu, 0x0000FFu) << "the vertex colour";
    EXPECT_EQ(px[static_cast<size_t>(kH / 2 * kW + 3 * kW / 4)] & 0xFFFFFFu, 0xFF0000u) << "the material";
}

// Indexed draws from buffers that are bound already and hold their bytes
// bind nothing again: ten more draws of a frame send no setting.
TEST_F(GlStateCacheTest, DrawsFromBoundBuffersBindNothingAgain) {
    struct V {
        float x, y, z;
        uint32_t argb;
    };
    const V quad[4] = {{-1, -1, 0.5f, 0xFF00FF00u},
                       {1, -1, 0.5f, 0xFF00FF00u},
                       {-1, 1, 0.5f, 0xFF00FF00u},
                       {1, 1, 0.5f, 0xFF00FF00u}};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    std::unique_ptr<plat::GfxVertexBuffer> vb;
    std::unique_ptr<plat::GfxIndexBuffer> ib;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof(quad), 0, plat::kFvfXyz | plat::kFvfDiffuse,
                                         plat::GfxPool::Managed, vb),
              plat::kOk);
    ASSERT_EQ(
        device->CreateIndexBuffer(sizeof(indices), 0, plat::GfxFormat::Index16, plat::GfxPool::Managed, ib),
        plat::kOk);
    void* p = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p), plat::kOk);
    std::memcpy(p, quad, sizeof(quad));
    ASSERT_EQ(vb->Unlock(), plat::kOk);
    ASSERT_EQ(ib->Lock(0, 0, &p), plat::kOk);
    std::memcpy(p, indices, sizeof(indices));
    ASSERT_EQ(ib->Unlock(), plat::kOk);
    device->SetTexture(0, nullptr);
    device->SetVertexShader(plat::kFvfXyz | plat::kFvfDiffuse);
    device->SetStreamSource(0, vb.get(), sizeof(V));
    device->SetIndices(ib.get(), 0);
    auto frame = [&](int n) {
        device->Clear(plat::kClearTarget, 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(device->BeginScene(), plat::kOk);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(device->DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, 0, 4, 0, 2), plat::kOk);
        device->EndScene();
        device->Present(nullptr, nullptr);
        return device->LastFrameCounts();
    };
    frame(1); // the buffers filled
    const plat::GfxFrameCounts two = frame(2);
    const plat::GfxFrameCounts twelve = frame(12);
    EXPECT_EQ(twelve.draws, 12u);
    EXPECT_EQ(twelve.stateChanges, two.stateChanges);
    EXPECT_EQ(twelve.uploadBytes, 0u);
    std::vector<uint32_t> px;
    ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    EXPECT_EQ(px[static_cast<size_t>(kH / 2 * kW + kW / 2)] & 0xFFFFFFu, 0x00FF00u);
}

// Positions from a ring (a dynamic buffer written piece by piece) beside a
// buffer of colours: two pieces written before the next draw go to the card
// as their bytes alone, and a draw from another place of the ring binds
// nothing anew (neither the ring, bound already, nor the colours, whose
// pointer holds).
TEST_F(GlStateCacheTest, RingPiecesGoUpAloneAndItsDrawsBindNothingAnew) {
    struct V {
        float x, y, z;
        uint32_t argb;
    };
    const V colours[4] = {
        {0, 0, 0, 0xFF00FF00u}, {0, 0, 0, 0xFF00FF00u}, {0, 0, 0, 0xFF00FF00u}, {0, 0, 0, 0xFF00FF00u}};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    constexpr uint32_t kRingBytes = 16 * 4 * 12;
    std::unique_ptr<plat::GfxVertexBuffer> vb, ring;
    std::unique_ptr<plat::GfxIndexBuffer> ib;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof(colours), 0, plat::kFvfXyz | plat::kFvfDiffuse,
                                         plat::GfxPool::Managed, vb),
              plat::kOk);
    ASSERT_EQ(device->CreateVertexBuffer(kRingBytes, plat::kUsageDynamic | plat::kUsageWriteOnly,
                                         plat::kFvfXyz, plat::GfxPool::Default, ring),
              plat::kOk);
    ASSERT_EQ(
        device->CreateIndexBuffer(sizeof(indices), 0, plat::GfxFormat::Index16, plat::GfxPool::Managed, ib),
        plat::kOk);
    void* p = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p), plat::kOk);
    std::memcpy(p, colours, sizeof(colours));
    ASSERT_EQ(vb->Unlock(), plat::kOk);
    ASSERT_EQ(ib->Lock(0, 0, &p), plat::kOk);
    std::memcpy(p, indices, sizeof(indices));
    ASSERT_EQ(ib->Unlock(), plat::kOk);
    // A quad from x0 to x1 (clip space) as the ring's vertices first .. first + 3.
    const auto write = [&](uint32_t first, float x0, float x1) {
        const float q[12] = {x0, -1, 0.5f, x1, -1, 0.5f, x0, 1, 0.5f, x1, 1, 0.5f};
        void* at = nullptr;
        ASSERT_EQ(ring->Lock(first * 12, sizeof(q), &at), plat::kOk);
        std::memcpy(at, q, sizeof(q));
        ASSERT_EQ(ring->Unlock(), plat::kOk);
    };
    device->SetTexture(0, nullptr);
    device->SetVertexShader(plat::kFvfXyz | plat::kFvfDiffuse);
    device->SetIndices(ib.get(), 0);
    const auto frame = [&](std::initializer_list<uint32_t> firsts) {
        device->Clear(plat::kClearTarget, 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(device->BeginScene(), plat::kOk);
        for (const uint32_t first : firsts) {
            device->SetStreamSource(0, vb.get(), sizeof(V));
            device->SetPositionStream(ring.get(), first);
            EXPECT_EQ(device->DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, 0, 4, 0, 2), plat::kOk);
        }
        device->EndScene();
        device->Present(nullptr, nullptr);
        return device->LastFrameCounts();
    };
    write(0, -1.0f, 1.0f);
    EXPECT_EQ(frame({0}).uploadBytes, kRingBytes + sizeof(colours) + sizeof(indices)) << "the first fill";
    write(4, -1.0f, 0.0f);
    write(8, 0.0f, 1.0f);
    EXPECT_EQ(frame({4, 8}).uploadBytes, 2u * 48u) << "the two pieces";
    std::vector<uint32_t> px;
    ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    EXPECT_EQ(px[static_cast<size_t>(kH / 2 * kW + kW / 4)] & 0xFFFFFFu, 0x00FF00u);
    EXPECT_EQ(px[static_cast<size_t>(kH / 2 * kW + 3 * kW / 4)] & 0xFFFFFFu, 0x00FF00u);
    const plat::GfxFrameCounts one = frame({4});
    const plat::GfxFrameCounts three = frame({4, 8, 0});
    EXPECT_EQ(three.draws, 3u);
    EXPECT_EQ(three.stateChanges, one.stateChanges);
    EXPECT_EQ(three.uploadBytes, 0u);
}

// Vertices from memory (more a frame than one store holds) and a ring
// rewritten from its start every frame go into stores that come round
// again once their draws are done: past the first frames the driver is
// asked for no new memory (a driver that gives each orphaned store fresh
// memory grew by it every frame), and every frame draws its own vertices,
// none of an earlier frame's left in a store that came round.
TEST_F(GlStateCacheTest, StreamsReuseTheirStoresOnceSized) {
    struct V {
        float x, y, z;
        uint32_t argb;
    };
    constexpr int kQuads = 1200; // 112 KB of vertices a draw, four draws a frame
    std::unique_ptr<plat::GfxVertexBuffer> ring;
    ASSERT_EQ(device->CreateVertexBuffer(4 * sizeof(V), plat::kUsageDynamic | plat::kUsageWriteOnly,
                                         plat::kFvfXyz | plat::kFvfDiffuse, plat::GfxPool::Default, ring),
              plat::kOk);
    device->SetTexture(0, nullptr);
    device->SetVertexShader(plat::kFvfXyz | plat::kFvfDiffuse);
    // Frame f: the left half from memory, the right half from the ring, in
    // a colour of f's own.
    const auto frame = [&](int f) {
        const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(f * 37 % 256) << 16 |
                                static_cast<uint32_t>(255 - f * 11 % 256) << 8 | 0x40u;
        std::vector<V> left;
        for (int q = 0; q < kQuads; ++q)
            for (const auto& [x, y] : {std::pair{-1.0f, -1.0f},
                                       {0.0f, -1.0f},
                                       {-1.0f, 1.0f},
                                       {-1.0f, 1.0f},
                                       {0.0f, -1.0f},
                                       {0.0f, 1.0f}})
                left.push_back({x, y, 0.5f, colour});
        const V right[4] = {
            {0, -1, 0.5f, colour}, {1, -1, 0.5f, colour}, {0, 1, 0.5f, colour}, {1, 1, 0.5f, colour}};
        void* p = nullptr;
        EXPECT_EQ(ring->Lock(0, sizeof(right), &p), plat::kOk);
        std::memcpy(p, right, sizeof(right));
        EXPECT_EQ(ring->Unlock(), plat::kOk);
        device->Clear(plat::kClearTarget, 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(device->BeginScene(), plat::kOk);
        for (int draw = 0; draw < 4; ++draw)
            EXPECT_EQ(
                device->DrawPrimitiveUP(plat::GfxPrimitive::TriangleList, 2 * kQuads, left.data(), sizeof(V)),
                plat::kOk);
        device->SetStreamSource(0, ring.get(), sizeof(V));
        EXPECT_EQ(device->DrawPrimitive(plat::GfxPrimitive::TriangleStrip, 0, 2), plat::kOk);
        device->EndScene();
        device->Present(nullptr, nullptr);
        return colour;
    };
    for (int f = 0; f < 8; ++f)
        frame(f);
    const auto* gl = dynamic_cast<const plat::GlDevice*>(device.get());
    ASSERT_NE(gl, nullptr);
    const uint64_t sized = gl->StoresMade();
    for (int f = 8; f < 40; ++f) {
        const uint32_t colour = frame(f);
        if (f % 8 == 7) {
            std::vector<uint32_t> px;
            ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
            EXPECT_EQ(px[static_cast<size_t>(kH / 2 * kW + kW / 4)] & 0xFFFFFFu, colour & 0xFFFFFFu) << f;
            EXPECT_EQ(px[static_cast<size_t>(kH / 2 * kW + 3 * kW / 4)] & 0xFFFFFFu, colour & 0xFFFFFFu) << f;
        }
    }
    // A slow machine may still add a store or two while the driver lags
    // behind, but never more than the streams' caps (8 stores of the memory
    // stream, 64 small ones of the ring); without reuse every turn of the 32
    // frames makes one (about 96).
    EXPECT_LE(gl->StoresMade() - sized, uint64_t{8 + 64}) << "stores given new memory after the first frames";
}

// A frame like the game's: a texture whose pixels change every frame
// (two levels), its sprites, vertices from memory, a dynamic ring and a
// render target's scene. Once warm, no frame adds a texture, a framebuffer
// or a texture store (the changed pixels go into the texture's own store),
// the buffer stores stay within the streams' caps and no fence outlives
// its store; every frame shows its own pixels.
TEST_F(GlStateCacheTest, ASteadyFrameAddsNoDriverObjects) {
    auto tex = device->CreateTexture(8, 8, plat::GfxFormat::A8R8G8B8, 2);
    ASSERT_NE(tex, nullptr);
    auto target = device->CreateRenderTarget(16, 16, plat::GfxFormat::A8R8G8B8, true);
    ASSERT_NE(target, nullptr);
    std::unique_ptr<plat::GfxVertexBuffer> ring;
    struct V {
        float x, y, z;
        uint32_t argb;
    };
    ASSERT_EQ(device->CreateVertexBuffer(4 * sizeof(V), plat::kUsageDynamic | plat::kUsageWriteOnly,
                                         plat::kFvfXyz | plat::kFvfDiffuse, plat::GfxPool::Default, ring),
              plat::kOk);
    auto sprite = device->CreateSprite();
    const auto frame = [&](int f) {
        const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(f * 37 % 256) << 16 |
                                static_cast<uint32_t>(255 - f * 11 % 256) << 8 | 0x40u;
        const std::vector<uint32_t> px(64, colour);
        EXPECT_EQ(tex->UpdateLevel(0, px.data(), 8), plat::kOk);
        EXPECT_EQ(tex->UpdateLevel(1, px.data(), 4), plat::kOk);
        const V quad[4] = {
            {-1, -1, 0.5f, colour}, {1, -1, 0.5f, colour}, {-1, 1, 0.5f, colour}, {1, 1, 0.5f, colour}};
        void* p = nullptr;
        EXPECT_EQ(ring->Lock(0, sizeof(quad), &p), plat::kOk);
        std::memcpy(p, quad, sizeof(quad));
        EXPECT_EQ(ring->Unlock(), plat::kOk);
        EXPECT_EQ(device->BeginTargetScene(*target), plat::kOk);
        device->Clear(plat::kClearTarget | plat::kClearZBuffer, 0xFF000000u, 1.0f, 0);
        device->SetTexture(0, nullptr);
        device->SetVertexShader(plat::kFvfXyz | plat::kFvfDiffuse);
        device->SetStreamSource(0, ring.get(), sizeof(V));
        EXPECT_EQ(device->DrawPrimitive(plat::GfxPrimitive::TriangleStrip, 0, 2), plat::kOk);
        EXPECT_EQ(device->EndTargetScene(), plat::kOk);
        device->Clear(plat::kClearTarget, 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(device->BeginScene(), plat::kOk);
        EXPECT_EQ(Quad(32), plat::kOk); // the 4 x 4 texture from memory, right half
        const plat::GfxVec2 scale{2.0f, 2.0f}, at{0.0f, 0.0f}, below{0.0f, 32.0f};
        EXPECT_EQ(sprite->Draw(tex.get(), nullptr, &scale, nullptr, 0.0f, &at, 0xFFFFFFFFu), plat::kOk);
        EXPECT_EQ(sprite->Draw(target->Texture(), nullptr, &scale, nullptr, 0.0f, &below, 0xFFFFFFFFu),
                  plat::kOk);
        device->EndScene();
        std::vector<uint32_t> shown;
        EXPECT_EQ(device->ReadBackBuffer(shown), plat::kOk);
        device->Present(nullptr, nullptr);
        EXPECT_EQ(shown[static_cast<size_t>(8 * kW + 8)] & 0xFFFFFFu, colour & 0xFFFFFFu)
            << "texture, frame " << f;
        EXPECT_EQ(shown[static_cast<size_t>(48 * kW + 8)] & 0xFFFFFFu, colour & 0xFFFFFFu)
            << "target, frame " << f;
    };
    for (int f = 0; f < 4; ++f)
        frame(f);
    const auto* gl = dynamic_cast<const plat::GlDevice*>(device.get());
    ASSERT_NE(gl, nullptr);
    const plat::GlObjectCounts warm = gl->DriverObjects();
    EXPECT_GE(warm.textures, 3); // the changing one, the quad's, the target's
    EXPECT_EQ(warm.framebuffers, 1);
    for (int f = 4; f < 40; ++f) {
        frame(f);
        const plat::GlObjectCounts now = gl->DriverObjects();
        EXPECT_EQ(now.textures, warm.textures) << f;
        EXPECT_EQ(now.framebuffers, warm.framebuffers) << f;
        EXPECT_EQ(now.textureStoresMade, warm.textureStoresMade) << f;
        // A slow machine may add stores while the driver lags behind, never
        // past the caps (8 of the memory stream, 64 small ones of the ring).
        EXPECT_LE(now.buffers, int64_t{8 + 64}) << f;
        EXPECT_LE(now.fences, now.buffers) << f;
    }
}

// The state kept holds from scene to scene. Names released meanwhile are
// deleted as a scene begins and may come back for new textures or buffers:
// the bindings and array pointers that named them are forgotten then, and
// only then.
TEST_F(GlStateCacheTest, DeletedNamesTakeTheirBindingsFromTheCache) {
    using C = plat::GlStateCache;
    const struct {
        bool bTexture, bBuffer;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        auto shared = std::make_shared<plat::GlShared>();
        C cache;
        cache.ChangesOnUnit(3, C::kBoundTexture, 41);
        cache.Changes(C::kArrayBuffer, 42);
        cache.Changes(C::kElementBuffer, 43);
        cache.PointerDiffers(C::kVertexPointer, 42, 12, nullptr);
        cache.PointerDiffers(C::kGlobalCount + 2 * C::kUnitCount + C::kTexCoordPointer, 42, 8, nullptr);
        cache.Changes(C::kDepthTest, 1);
        cache.ChangesOnUnit(3, C::kEnvMode, GL_MODULATE);
        if (c.bTexture) {
            GLuint texture = 0;
            glGenTextures(1, &texture);
            shared->deadNames.push_back(texture);
        }
        if (c.bBuffer) {
            GLuint buffer = 0;
            plat::Gl().GenBuffers(1, &buffer);
            shared->deadBuffers.push_back(buffer);
        }
        const uint64_t renderEpoch = cache.RenderEpoch(), stageEpoch = cache.StageEpoch();
        plat::DeleteDeadTextures(*shared, cache);
        EXPECT_EQ(cache.HoldsOnUnit(3, C::kBoundTexture, 41), !c.bTexture);
        EXPECT_EQ(cache.Holds(C::kArrayBuffer, 42), !c.bBuffer);
        EXPECT_EQ(cache.Holds(C::kElementBuffer, 43), !c.bBuffer);
        EXPECT_EQ(cache.PointerDiffers(C::kVertexPointer, 42, 12, nullptr), c.bBuffer);
        EXPECT_EQ(
            cache.PointerDiffers(C::kGlobalCount + 2 * C::kUnitCount + C::kTexCoordPointer, 42, 8, nullptr),
            c.bBuffer);
        // The pipeline's settings stay known.
        EXPECT_TRUE(cache.Holds(C::kDepthTest, 1));
        EXPECT_TRUE(cache.HoldsOnUnit(3, C::kEnvMode, GL_MODULATE));
        EXPECT_EQ(cache.RenderEpoch(), renderEpoch);
        EXPECT_EQ(cache.StageEpoch(), stageEpoch);
        EXPECT_TRUE(shared->deadNames.empty() && shared->deadBuffers.empty());
    }
}

// Coordinates of four floats from the vertices, (s, t, r, q), projected
// with the identity: the picture of the same coordinates generated from
// camera-space positions through a transform.
TEST_F(GlStateCacheTest, FourFloatCoordinatesProjectLikeGeneratedOnes) {
    // q varies over the quad; every factor is exact in binary.
    const plat::Matrix4 t = {{{2.0f, 0.0f, 0.0f, 0.125f},
                              {0.0f, 2.0f, 0.0f, 0.25f},
                              {0.0f, 0.0f, 1.0f, 0.0f},
                              {2.0f, 2.0f, 0.0f, 1.0f}}};
    device->SetTexture(0, texture.get());
    device->SetTextureStageState(0, plat::tss::kMagFilter, plat::kFilterPoint);
    device->SetTextureStageState(0, plat::tss::kMinFilter, plat::kFilterPoint);
    device->SetTextureStageState(0, plat::tss::kTextureTransformFlags, 4 | plat::kTtfProjected);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    auto picture = [&](bool bFromVertices) {
        device->Clear(plat::kClearTarget, 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(device->BeginScene(), plat::kOk);
        if (bFromVertices) {
            struct V {
                float x, y, z, s, t, r, q;
            } v[4];
            for (int i = 0; i < 4; ++i) {
                const float in[4] = {corners[i][0], corners[i][1], 0.5f, 1.0f};
                float out[4];
                for (int j = 0; j < 4; ++j)
                    out[j] = in[0] * t.m[0][j] + in[1] * t.m[1][j] + in[2] * t.m[2][j] + in[3] * t.m[3][j];
                v[i] = {in[0], in[1], in[2], out[0], out[1], out[2], out[3]};
            }
            device->SetTextureStageState(0, plat::tss::kTexCoordIndex, 0);
            device->SetTransform(plat::kTransformTexture0, plat::Matrix4::Identity());
            device->SetVertexShader(plat::kFvfXyz | (1u << plat::kFvfTexCountShift) | (2u << 16));
            EXPECT_EQ(device->DrawPrimitiveUP(plat::GfxPrimitive::TriangleStrip, 2, v, sizeof(V)), plat::kOk);
        } else {
            struct V {
                float x, y, z;
            } v[4];
            for (int i = 0; i < 4; ++i)
                v[i] = {corners[i][0], corners[i][1], 0.5f};
            device->SetTextureStageState(0, plat::tss::kTexCoordIndex, plat::kTciCameraSpacePosition);
            device->SetTransform(plat::kTransformTexture0, t);
            device->SetVertexShader(plat::kFvfXyz);
            EXPECT_EQ(device->DrawPrimitiveUP(plat::GfxPrimitive::TriangleStrip, 2, v, sizeof(V)), plat::kOk);
        }
        device->EndScene();
        std::vector<uint32_t> px;
        EXPECT_EQ(device->ReadBackBuffer(px), plat::kOk);
        return px;
    };
    const std::vector<uint32_t> generated = picture(false);
    const std::vector<uint32_t> given = picture(true);
    ASSERT_EQ(generated.size(), given.size());
    std::set<uint32_t> colours(generated.begin(), generated.end());
    EXPECT_GE(colours.size(), 4u) << "the texture repeats across the quad";
    int differing = 0;
    for (size_t i = 0; i < given.size(); ++i)
        differing += given[i] != generated[i];
    EXPECT_EQ(differing, 0);
}

TEST(NullFrameCountsTest, DrawsAndStatesThatTookAnotherValue) {
    plat::NullDevice device(plat::GfxCreateParams{64, 64});
    std::unique_ptr<plat::GfxVertexBuffer> vb;
    ASSERT_EQ(device.CreateVertexBuffer(36, 0, plat::kFvfXyz, plat::GfxPool::Managed, vb), plat::kOk);
    ASSERT_EQ(device.BeginScene(), plat::kOk);
    device.SetStreamSource(0, vb.get(), 12);
    device.SetVertexShader(plat::kFvfXyz);
    const uint32_t blend = device.GetRenderState(plat::rs::kAlphaBlendEnable);
    device.SetRenderState(plat::rs::kAlphaBlendEnable, blend); // no change
    device.SetRenderState(plat::rs::kAlphaBlendEnable, blend ^ 1u);
    device.SetRenderState(plat::rs::kAlphaBlendEnable, blend ^ 1u); // no change
    device.SetTextureStageState(0, plat::tss::kColorOp,
                                device.GetTextureStageState(0, plat::tss::kColorOp) + 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(device.DrawPrimitive(plat::GfxPrimitive::TriangleList, 0, 1), plat::kOk);
    EXPECT_EQ(device.DrawPrimitive(plat::GfxPrimitive::TriangleList, 1, 1), plat::kInvalidArg); // not counted
    device.EndScene();
    EXPECT_EQ(device.LastFrameCounts().draws, 0u) << "counted at Present";
    device.Present(nullptr, nullptr);
    EXPECT_EQ(device.LastFrameCounts().draws, 3u);
    EXPECT_EQ(device.LastFrameCounts().stateChanges, 2u);
    device.Present(nullptr, nullptr);
    EXPECT_EQ(device.LastFrameCounts().draws, 0u);
}

} // namespace
