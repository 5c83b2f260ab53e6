// The world program against the fixed pipeline (VERHOLT_GL_PROGRAMS=0): the
// same scenes drawn by a device of each kind give the same pixels, and the
// covered draws really went through the program.
#include "platform/GlWorldProgram.h"
#include "fixtures/HeadlessWindow.h"
#include "platform/GfxDevice.h"
#include "platform/GlDevice.h"
#include "platform/GlSkinProgram.h"
#include "platform/MathOps.h"
#include "platform/TextEncoding.h"
#include "platform/Window.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace plat;

// One size serves the headless window, the devices, the render targets and the row arithmetic on
// the pixels read back. Width and height are equal, which is why the projections below pass an
// aspect of 1.
constexpr int kW = 64, kH = 64;

// Position, normal, colour, two coordinate sets.
constexpr uint32_t kFvfMesh = kFvfXyz | kFvfNormal | kFvfDiffuse | (2u << kFvfTexCountShift);
// The members lie in the order the format flags imply: position, normal, colour, then the two
// coordinate sets, 44 bytes in all. The draws pass sizeof(MeshVertex) as the stride, so a member
// added or moved here has to be matched in kFvfMesh. It shares its name with plat::MeshVertex and
// hides it inside this namespace.
struct MeshVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u0, v0, u1, v1;
};

// Positions are already in pixels, so no matrix applies to them. Matches kFvfXyzRhw | kFvfDiffuse,
// which sets the order of the members.
struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t colour;
};

// A directional light shining along (x, y, z).
GfxLight Sun(float x, float y, float z, GfxColourValue diffuse, GfxColourValue ambient) {
    // Fields not set here keep the defaults of GfxLight. The direction is stored as given, without
    // being normalised, and callers do pass vectors that are not of unit length.
    GfxLight sun;
    sun.type = 3;
    sun.direction[0] = x;
    sun.direction[1] = y;
    sun.direction[2] = z;
    sun.diffuse = diffuse;
    sun.ambient = ambient;
    return sun;
}

// The suite shares one window, while Draw makes a new device for every picture, so no state passes
// from one pipeline's picture to the other's. A test hands its scene to ExpectSame, which draws it
// both ways through Draw and compares the pixels. Scenes run with a device scene already open and
// must leave one open, since Draw ends it.
class GlWorldProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(fixtures::OpenHeadlessWindow("world program test", kW, kH)); }
    static void TearDownTestSuite() { QuitVideo(); }
    // The variable belongs to the whole process, so it is removed here to keep the last choice of
    // one test out of the next, such as the one that makes its device without going through Draw.
    void TearDown() override { ::unsetenv("VERHOLT_GL_PROGRAMS"); }

    // The scene drawn by a device with or without the program: its pixels
    // and the draws the program made.
    struct Drawn {
        // Packed as alpha, red, green, blue from the top byte down, row after row, kW to a row.
        std::vector<uint32_t> pixels;
        // Summed over both frames, so a scene with one covered draw gives 2.
        uint64_t programDraws = 0;
    };
    // Sets the variable, makes a device, draws the scene twice and reads the result back. The
    // variable has to be set before the device is made, so that a choice taken during creation
    // already sees it. Without a device the test is marked as failed and an empty result comes
    // back, which keeps the caller running.
    Drawn Draw(bool bPrograms, const std::function<void(GfxDevice&)>& scene) {
        ::setenv("VERHOLT_GL_PROGRAMS", bPrograms ? "1" : "0", 1);
        Drawn drawn;
        auto device = CreateGfxDevice(GfxBackend::Gl, {kW, kH});
        if (device == nullptr) {
            ADD_FAILURE() << "no GL device";
            return drawn;
        }
        // Two frames: the second meets the pipeline as the first left it.
        for (int frame = 0; frame < 2; ++frame) {
            // Clearing colour and depth at the start of both frames means that the pixels read
            // back are those of the second frame alone.
            device->Clear(kClearTarget | kClearZBuffer, 0xFF204060u, 1.0f, 0);
            EXPECT_EQ(device->BeginScene(), kOk);
            // An ASSERT inside a scene returns from the scene and no further: the frame still
            // ends, and the comparison still runs on whatever was drawn.
            scene(*device);
            device->EndScene();
        }
        EXPECT_EQ(device->ReadBackBuffer(drawn.pixels), kOk);
        // The cast holds because the device was asked for with GfxBackend::Gl. The count is read
        // while the device is still alive; it goes away when this method returns.
        drawn.programDraws = static_cast<GlDevice&>(*device).WorldProgramDraws();
        return drawn;
    }

    // Both ways; each colour channel within `tolerance`. Returns the draws
    // the program made.
    uint64_t ExpectSame(const std::function<void(GfxDevice&)>& scene, int tolerance = 1) {
        // The fixed pipeline's picture is the reference. Its count must be 0, which shows that the
        // variable really switched the program off, and the other count must be above 0. Without
        // these two checks a scene that fell back to the fixed pipeline would be compared with
        // itself and pass.
        const Drawn fixed = Draw(false, scene);
        const Drawn program = Draw(true, scene);
        EXPECT_EQ(fixed.programDraws, 0u);
        EXPECT_GT(program.programDraws, 0u);
        EXPECT_EQ(fixed.pixels.size(), program.pixels.size());
        // The loop below indexes both lists by the same i, so lists of different lengths, for
        // example after a device could not be made, stop here.
        if (fixed.pixels.size() != program.pixels.size())
            return program.programDraws;
        int worst = 0, differing = 0;
        size_t at = 0;
        for (size_t i = 0; i < fixed.pixels.size(); ++i) {
            // Blue, green and red in turn. Alpha is not compared, so a difference that shows in
            // the alpha of the back buffer alone goes unnoticed.
            for (int shift : {0, 8, 16}) {
                const int d = std::abs(static_cast<int>((fixed.pixels[i] >> shift) & 0xFF) -
                                       static_cast<int>((program.pixels[i] >> shift) & 0xFF));
                // The strict comparison keeps the first pixel with the worst difference, which is
                // the one the message reports.
                if (d > worst) {
                    worst = d;
                    at = i;
                }
                // Counts channels, not pixels: one pixel can add up to three.
                differing += d > tolerance ? 1 : 0;
            }
        }
        // One check after the loop gives a single message rather than one for each differing
        // pixel. The index turns back into a place by the width: 130 is (2, 2), as 130 % 64 = 2
        // and 130 / 64 = 2. std::hex comes after the place, so the counts and coordinates are
        // printed in decimal.
        EXPECT_LE(worst, tolerance) << differing << " channels differ; the worst at (" << at % kW << ", "
                                    << at / kW << "): " << std::hex << fixed.pixels[at] << " fixed, "
                                    << program.pixels[at] << " program";
        return program.programDraws;
    }

    // The height follows from the number of texels: nine texels at w = 3 give 3 x 3. The list must
    // hold whole rows. The caller owns the texture and has to take it off the device before
    // letting it go.
    static std::unique_ptr<GfxTexture> Texture(GfxDevice& device, const std::vector<uint32_t>& texels,
                                               int w) {
        auto t = device.CreateTexture(w, static_cast<int>(texels.size()) / w, GfxFormat::A8R8G8B8);
        EXPECT_EQ(t->Update(texels.data(), w), kOk);
        return t;
    }
    // Sets both operations and all four arguments of a stage, so nothing from an earlier draw
    // remains in them. Coordinate index, transform flags and filters are left as they are.
    static void Stage(GfxDevice& device, uint32_t stage, uint32_t colourOp, uint32_t c1, uint32_t c2,
                      uint32_t alphaOp, uint32_t a1, uint32_t a2) {
        device.SetTextureStageState(stage, tss::kColorOp, colourOp);
        device.SetTextureStageState(stage, tss::kColorArg1, c1);
        device.SetTextureStageState(stage, tss::kColorArg2, c2);
        device.SetTextureStageState(stage, tss::kAlphaOp, alphaOp);
        device.SetTextureStageState(stage, tss::kAlphaArg1, a1);
        device.SetTextureStageState(stage, tss::kAlphaArg2, a2);
    }
    // A hilly grid of n x n cells on x, z in -1 .. 1, its normals from the
    // slopes, colours and coordinates varying over it.
    static std::vector<MeshVertex> Hills(int n) {
        // The slopes dx and dz below are the derivatives of this function: 0.3 * 3 = 0.9 for x and
        // 0.3 * -2 = -0.6 for z. Changing the height means changing them too, or the normals no
        // longer fit the surface.
        auto height = [](float x, float z) { return 0.3f * std::sin(3.0f * x) * std::cos(2.0f * z); };
        // Takes grid corners 0 .. n, both ends included, so i = 0 gives x = -1 and i = n gives x =
        // 1. A corner shared by several cells is worked out again with the same result, which
        // leaves no cracks between them.
        auto vertex = [&](int i, int j) {
            const float x = -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(n);
            const float z = -1.0f + 2.0f * static_cast<float>(j) / static_cast<float>(n);
            const float dx = 0.9f * std::cos(3.0f * x) * std::cos(2.0f * z);
            const float dz = -0.6f * std::sin(3.0f * x) * std::sin(2.0f * z);
            // The normal is (-dx, 1, -dz) divided by its length. At x = z = 0, dx is 0.9 and dz is
            // 0, so l is about 1.345 and the normal about (-0.67, 0.74, 0).
            const float l = std::sqrt(dx * dx + 1.0f + dz * dz);
            // Red grows along x and green along z, from 0 to 255; with n = 12, i = 6 gives 1530 /
            // 12 = 127. Blue is held at 0x40 and alpha at 0x80, and the alpha tests and blending
            // below count on that half alpha. The coordinates run from -2 to 2, well outside 0 ..
            // 1.
            const auto c = static_cast<uint32_t>(i * 255 / n), d = static_cast<uint32_t>(j * 255 / n);
            return MeshVertex{x,
                              height(x, z),
                              z,
                              -dx / l,
                              1.0f / l,
                              -dz / l,
                              0x80000000u | c << 16 | d << 8 | 0x40u,
                              x * 2.0f,
                              z * 2.0f,
                              x + z,
                              x - z};
        };
        // Two triangles a cell with their corners written out, without indices: 6 * n * n
        // vertices, so n = 12 gives 864 vertices or 288 triangles.
        std::vector<MeshVertex> list;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                for (const auto& [a, b] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}})
                    list.push_back(vertex(i + a, j + b));
        return list;
    }
    // Ends the scene and begins one in a new target of the back buffer's
    // size (null where that fails); ShowTarget ends it and draws it over the
    // back buffer with a sprite in the scene begun again.
    static std::unique_ptr<GfxRenderTarget> IntoTarget(GfxDevice& device) {
        // Draw has already begun a scene on the back buffer, which must end before one can begin
        // in the target. On failure no scene is open any more and a target already made is
        // released, so callers check for null before drawing.
        device.EndScene();
        auto target = device.CreateRenderTarget(kW, kH, GfxFormat::A8R8G8B8, false);
        if (target == nullptr || device.BeginTargetScene(*target) != kOk)
            return nullptr;
        // Clears colour without depth; the scenes that draw into a target switch the depth test
        // off. The colour differs from the back buffer's, so areas of the target that nothing
        // covers can be told apart too.
        device.Clear(kClearTarget, 0xFF102030u, 1.0f, 0);
        return target;
    }
    // Leaves a back buffer scene open for Draw to end. The target has to live until the sprite is
    // drawn, and the callers put fog, blending and point states back first. The sprite adds one to
    // the program's draws of the frame.
    static void ShowTarget(GfxDevice& device, GfxRenderTarget& target) {
        ASSERT_EQ(device.EndTargetScene(), kOk);
        ASSERT_EQ(device.BeginScene(), kOk);
        GfxSpriteDraw sprite;
        sprite.texture = target.Texture();
        sprite.source = {0, 0, kW, kH};
        ASSERT_EQ(device.DrawSprite(sprite), kOk);
    }
    static void Camera(GfxDevice& device) {
        // The eye is about 2.75 from the origin, the middle of the untransformed grid, which lies
        // between the near plane at 0.5 and the far plane at 8.
        device.SetTransform(kTransformView, LookAtLH({0.4f, 1.6f, -2.2f}, {0, 0, 0}, {0, 1, 0}));
        device.SetTransform(kTransformProjection, PerspectiveFovLH(0.9f, 1.0f, 0.5f, 8.0f));
        // The scale differs from axis to axis, so normals cannot simply be turned with the
        // positions: a program that carried them through this matrix as if it were a rotation
        // would light the slopes differently.
        device.SetTransform(kTransformWorld, Multiply(Scaling(1.0f, 1.3f, 0.9f), RotationY(0.3f)));
        device.SetRenderState(rs::kZEnable, kZTrue);
        // The grid's triangles are seen from whichever side the world matrix turns to the eye, so
        // their winding does not matter.
        device.SetRenderState(rs::kCullMode, kCullNone);
    }
    static void DrawHills(GfxDevice& device, const std::vector<MeshVertex>& hills) {
        device.SetVertexShader(kFvfMesh);
        ASSERT_EQ(device.DrawPrimitiveUP(GfxPrimitive::TriangleList, static_cast<uint32_t>(hills.size() / 3),
                                         hills.data(), sizeof(MeshVertex)),
                  kOk);
    }
};

TEST_F(GlWorldProgramTest, LitHillsWithDirectionalLightsAndFog) {
    const auto hills = Hills(12);
    ExpectSame([&](GfxDevice& device) {
        Camera(device);
        const GfxLight sun = Sun(0.5f, -1.0f, 0.3f, {0.9f, 0.8f, 0.6f, 1.0f}, {0.2f, 0.2f, 0.25f, 1.0f});
        // A copy of the sun, so it also keeps the sun's ambient and the z of its direction; the
        // ambient is therefore added twice when both lights are on.
        GfxLight fill = sun;
        fill.direction[0] = -1.0f;
        fill.direction[1] = -0.2f;
        fill.diffuse = {0.1f, 0.2f, 0.5f, 1.0f};
        device.SetLight(0, sun);
        // Slot 1 stays off between the two lights, so a program that took the enabled lights to
        // fill the first slots without gaps would miss this one.
        device.SetLight(2, fill);
        device.LightEnable(0, true);
        device.LightEnable(2, true);
        GfxMaterial material;
        material.diffuse = {0.8f, 0.7f, 0.6f, 1.0f};
        material.ambient = {0.6f, 0.6f, 0.6f, 1.0f};
        material.emissive = {0.05f, 0.0f, 0.02f, 1.0f};
        device.SetMaterial(material);
        device.SetRenderState(rs::kAmbient, 0xFF303030u);
        device.SetRenderState(rs::kLighting, 1);
        device.SetRenderState(rs::kFogEnable, 1);
        device.SetRenderState(rs::kFogTableMode, kFogLinear);
        // Render states are 32-bit integers, and float states carry the bits of the float; passing
        // 1.5f directly would convert it to 1. With linear fog from 1.5 to 4, a point 2.75 away
        // keeps (4 - 2.75) / 2.5 = half of its own colour.
        device.SetRenderState(rs::kFogStart, std::bit_cast<uint32_t>(1.5f));
        device.SetRenderState(rs::kFogEnd, std::bit_cast<uint32_t>(4.0f));
        device.SetRenderState(rs::kFogColor, 0xFFA0B0C0u);
        auto texture = Texture(device, {0xFFFFFFFFu, 0xFF808080u, 0xFFC0C0C0u, 0xFF404040u}, 2);
        device.SetTexture(0, texture.get());
        Stage(device, 0, kTopModulate, kTaTexture, kTaDiffuse, kTopSelectArg1, kTaDiffuse, kTaDiffuse);
        // A disabled colour operation ends the chain of stages, so the result of stage 0 is the
        // final one.
        Stage(device, 1, kTopDisable, kTaTexture, kTaCurrent, kTopDisable, kTaTexture, kTaCurrent);
        // The vertex colours stand in for the diffuse, then the material's.
        device.SetRenderState(rs::kColorVertex, 1);
        DrawHills(device, hills);
        // From here the diffuse comes from the material. The second draw shares the frame and its
        // depths with the first, so changing this state between two draws is covered as well.
        device.SetRenderState(rs::kColorVertex, 0);
        device.SetTransform(kTransformWorld, Multiply(RotationY(1.2f), Translation(0.3f, 0.4f, 0.5f)));
        DrawHills(device, hills);
        // The texture is released as the lambda returns while the device lives on, so the device
        // must not be left with it bound.
        device.SetTexture(0, nullptr);
    });
}

TEST_F(GlWorldProgramTest, TwoStagesAlphaTestAndTheFactor) {
    const auto hills = Hills(10);
    ExpectSame([&](GfxDevice& device) {
        Camera(device);
        device.SetRenderState(rs::kLighting, 0);
        auto base = Texture(device,
                            {0xFFFF0000u, 0x2000FF00u, 0xFF0000FFu, 0xC0FFFFFFu, 0x10FFFF00u, 0xFF00FFFFu,
                             0x90FF00FFu, 0xFF808080u, 0xFF202020u},
                            3);
        auto detail = Texture(device, {0xFFFFFFFFu, 0xFF606060u, 0xFF909090u, 0xFFE0E0E0u}, 2);
        device.SetTexture(0, base.get());
        device.SetTexture(1, detail.get());
        // Stage 1 reads the second coordinate set of the vertices; stage 0 keeps reading the
        // first.
        device.SetTextureStageState(1, tss::kTexCoordIndex, 1);
        Stage(device, 0, kTopModulate, kTaTexture, kTaDiffuse, kTopModulate, kTaTexture, kTaDiffuse);
        // The product is doubled and held at 1, so halves of 0.5 and 0.5 give 0.5 rather than
        // 0.25. Alpha passes through from stage 0, and that is what the alpha test sees.
        Stage(device, 1, kTopModulate2x, kTaTexture, kTaCurrent, kTopSelectArg1, kTaCurrent, kTaCurrent);
        // The tested alpha is the texture's times the vertices' 0x80. A texel alpha of 0x20 gives
        // about 16 and is dropped against 0x30 = 48; 0x90 gives about 72 and is kept. The texture
        // thus has texels on both sides of the limit.
        device.SetRenderState(rs::kAlphaTestEnable, 1);
        device.SetRenderState(rs::kAlphaFunc, 7); // greater or equal
        device.SetRenderState(rs::kAlphaRef, 0x30);
        DrawHills(device, hills);
        // A screen quad between (the fixed pipeline's), then the factor
        // blended over the texture by its alpha, blended onto the rest.
        device.SetRenderState(rs::kAlphaTestEnable, 0);
        // Four corners make the two triangles of a fan. The depth of 0.1 is nearer than the hills,
        // so the ground drawn afterwards does not cover the quad.
        const ScreenVertex quad[4] = {{2, 2, 0.1f, 1, 0xFFFF8000u},
                                      {20, 2, 0.1f, 1, 0xFFFF8000u},
                                      {20, 20, 0.1f, 1, 0xFFFF8000u},
                                      {2, 20, 0.1f, 1, 0xFFFF8000u}};
        Stage(device, 0, kTopSelectArg1, kTaDiffuse, kTaDiffuse, kTopSelectArg1, kTaDiffuse, kTaDiffuse);
        Stage(device, 1, kTopDisable, kTaTexture, kTaCurrent, kTopDisable, kTaTexture, kTaCurrent);
        device.SetVertexShader(kFvfXyzRhw | kFvfDiffuse);
        ASSERT_EQ(device.DrawPrimitiveUP(GfxPrimitive::TriangleFan, 2, quad, sizeof(ScreenVertex)), kOk);
        // The factor's alpha of 0x80 is about 0.502, so BlendFactorAlpha mixes nearly equal parts
        // of the factor and the inverted texture. A red texel enters the mix as cyan.
        device.SetRenderState(rs::kTextureFactor, 0x8030C0FFu);
        device.SetRenderState(rs::kAlphaBlendEnable, 1);
        device.SetRenderState(rs::kSrcBlend, kBlendSrcAlpha);
        device.SetRenderState(rs::kDestBlend, kBlendInvSrcAlpha);
        Stage(device, 0, kTopBlendFactorAlpha, kTaTFactor, kTaTexture | kTaComplement, kTopSelectArg2,
              kTaTexture, kTaDiffuse);
        // AddSigned adds both arguments and takes off 0.5. The second is the vertex alpha spread
        // over the three colours, 128 / 255, so the sum moves by about 0.002. An offset left out
        // would brighten the picture by half.
        Stage(device, 1, kTopAddSigned, kTaCurrent, kTaDiffuse | kTaAlphaReplicate, kTopSelectArg1,
              kTaCurrent, kTaCurrent);
        // Neither argument of stage 1 is a texture, so the stage has to work with none bound.
        device.SetTexture(1, nullptr);
        device.SetTransform(kTransformWorld, Multiply(RotationY(2.0f), Translation(0.0f, 0.3f, 0.2f)));
        DrawHills(device, hills);
        device.SetRenderState(rs::kAlphaBlendEnable, 0);
        device.SetTexture(0, nullptr);
    });
}

// Draws with the program switched on and looks at the pixels themselves instead of comparing two
// devices. Both pipelines have to reach the same depth value for the same vertex, or surfaces
// drawn in several passes would be torn where the passes change pipeline.
TEST_F(GlWorldProgramTest, DepthsEqualTheFixedPipelines) {
    // Ground drawn by the fixed pipeline (more stages than the program
    // takes keep it there), then the same ground by the program where the
    // depth is equal: every pixel of the ground is the second draw's.
    const auto hills = Hills(12);
    const Drawn drawn = Draw(true, [&](GfxDevice& device) {
        Camera(device);
        device.SetRenderState(rs::kLighting, 0);
        device.SetTransform(kTransformWorld, Multiply(RotationY(0.7f), Translation(0.13f, 0.21f, -0.05f)));
        device.SetRenderState(rs::kTextureFactor, 0xFFFF0000u);
        Stage(device, 0, kTopSelectArg1, kTaTFactor, kTaDiffuse, kTopSelectArg1, kTaTFactor, kTaDiffuse);
        // Stages 0 .. kUnits are active, one more than kUnits. The added ones hand the current
        // colour on, so the ground stays the red of the factor.
        for (uint32_t stage = 1; stage <= GlWorldProgram::kUnits; ++stage)
            Stage(device, stage, kTopSelectArg1, kTaCurrent, kTaCurrent, kTopSelectArg1, kTaCurrent,
                  kTaCurrent);
        DrawHills(device, hills);
        // Ending the chain after stage 0 is what brings the second draw within the program's
        // reach; geometry and matrices stay untouched between the two.
        device.SetTextureStageState(1, tss::kColorOp, kTopDisable);
        device.SetRenderState(rs::kTextureFactor, 0xFF00FF00u);
        device.SetRenderState(rs::kZFunc, 3); // equal
        DrawHills(device, hills);
        // Left at equal, the test would hold the next frame's first draw against the cleared depth
        // of 1 and reject it.
        device.SetRenderState(rs::kZFunc, 4);
    });
    EXPECT_EQ(drawn.programDraws, 2u); // the second draw of each frame
    const auto red = std::count(drawn.pixels.begin(), drawn.pixels.end(), 0xFFFF0000u);
    const auto green = std::count(drawn.pixels.begin(), drawn.pixels.end(), 0xFF00FF00u);
    // Any red left over is a pixel where the two depths differed. The colours can be matched
    // exactly because the factor is drawn without light, fog or texture.
    EXPECT_EQ(red, 0);
    // Finding no red would also be true of an empty picture, so more than 1024 of the 4096 pixels
    // have to be green.
    EXPECT_GT(green, kW * kH / 4);
}

TEST_F(GlWorldProgramTest, ScrolledAndProjectedCoordinates) {
    // Unit 0 scrolls and turns the vertices' coordinates; unit 1 takes the
    // eye-space position through a projecting matrix (as a shadow does).
    const auto hills = Hills(10);
    ExpectSame([&](GfxDevice& device) {
        Camera(device);
        device.SetRenderState(rs::kLighting, 0);
        auto base = Texture(device, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu}, 2);
        auto mark = Texture(device,
                            {0xFF000000u, 0xFFFFFFFFu, 0xFF808080u, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu,
                             0xFF404040u, 0xFFC0C0C0u, 0xFF202080u},
                            3);
        device.SetTexture(0, base.get());
        device.SetTexture(1, mark.get());
        Stage(device, 0, kTopModulate, kTaTexture, kTaDiffuse, kTopSelectArg1, kTaDiffuse, kTaDiffuse);
        Stage(device, 1, kTopModulate, kTaTexture, kTaCurrent, kTopSelectArg1, kTaCurrent, kTaCurrent);
        // Vectors are rows multiplied from the left. A coordinate pair from the vertices enters as
        // (u, v, 1), which puts its offset in the third row rather than the fourth.
        Matrix4 scroll = RotationZ(0.4f);
        scroll.m[2][0] = 0.3f; // u, v move by the third row
        scroll.m[2][1] = -0.2f;
        device.SetTransform(kTransformTexture0, scroll);
        // The value is the number of coordinates that come out of the matrix; 0 switches the
        // matrix off.
        device.SetTextureStageState(0, tss::kTextureTransformFlags, 2);
        // Eye space onto the unit square, divided by depth.
        Matrix4 project = Matrix4::Identity();
        // An eye-space point (x, y, z, 1) becomes (0.5x + 0.5z, -0.5y + 0.5z, z, z). After
        // division by the last value that is u = 0.5 + 0.5x / z and v = 0.5 - 0.5y / z: the point
        // (1, 1, 2) gives (1.5, 0.5, 2, 2) and so (0.75, 0.25).
        project.m[0][0] = 0.5f;
        project.m[1][1] = -0.5f;
        project.m[2][0] = 0.5f;
        project.m[2][1] = 0.5f;
        project.m[2][3] = 1.0f;
        // The identity's 1 has to go here, or the divisor would be z + 1.
        project.m[3][3] = 0.0f;
        device.SetTransform(static_cast<uint32_t>(kTransformTexture0 + 1), project);
        // The high bits choose where the coordinates come from and the low bits keep the number of
        // the set.
        device.SetTextureStageState(1, tss::kTexCoordIndex, kTciCameraSpacePosition | 1);
        // Four values come out of the matrix and the flag asks for division by the last. The
        // division belongs to each pixel, since dividing at the vertices would bend the picture
        // across a triangle.
        device.SetTextureStageState(1, tss::kTextureTransformFlags, kTtfProjected | 4);
        DrawHills(device, hills);
        // The matrices stay on the device after this, but flags of 0 keep them from being applied.
        // The flags and the index would otherwise still stand when the next frame starts.
        device.SetTextureStageState(0, tss::kTextureTransformFlags, 0);
        device.SetTextureStageState(1, tss::kTextureTransformFlags, 0);
        device.SetTextureStageState(1, tss::kTexCoordIndex, 1);
        device.SetTexture(0, nullptr);
        device.SetTexture(1, nullptr);
    });
}

TEST_F(GlWorldProgramTest, NormalAndReflectionCoordinates) {
    // Unit 0 looks its texture up by the eye-space normal, unit 1 by the
    // reflection of the view in it; both moved onto 0 .. 1 by their matrix.
    const auto hills = Hills(10);
    const uint64_t draws = ExpectSame([&](GfxDevice& device) {
        Camera(device);
        device.SetRenderState(rs::kLighting, 0);
        auto base = Texture(device,
                            {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF808000u, 0xFF008080u,
                             0xFF800080u, 0xFF404040u, 0xFFFFC000u},
                            3);
        auto mark = Texture(device, {0xFFFFFFFFu, 0xFF202020u, 0xFF606060u, 0xFFC0C0C0u}, 2);
        device.SetTexture(0, base.get());
        device.SetTexture(1, mark.get());
        Stage(device, 0, kTopModulate, kTaTexture, kTaDiffuse, kTopSelectArg1, kTaDiffuse, kTaDiffuse);
        Stage(device, 1, kTopModulate, kTaTexture, kTaCurrent, kTopSelectArg1, kTaCurrent, kTaCurrent);
        Matrix4 onto = Matrix4::Identity();
        // Maps -1 .. 1 onto 0 .. 1 with y turned over: a normal of (0, 1, 0) looks up (0.5, 0).
        // The offset sits in the fourth row here, because generated coordinates enter as (x, y, z,
        // 1), unlike the pair from the vertices in the test above.
        onto.m[0][0] = 0.5f;
        onto.m[1][1] = -0.5f;
        onto.m[3][0] = 0.5f;
        onto.m[3][1] = 0.5f;
        for (uint32_t unit : {0u, 1u}) {
            device.SetTransform(kTransformTexture0 + unit, onto);
            device.SetTextureStageState(unit, tss::kTextureTransformFlags, 2);
        }
        device.SetTextureStageState(0, tss::kTexCoordIndex, kTciCameraSpaceNormal);
        device.SetTextureStageState(1, tss::kTexCoordIndex, kTciCameraSpaceReflection | 1);
        DrawHills(device, hills);
        for (uint32_t unit : {0u, 1u}) {
            device.SetTextureStageState(unit, tss::kTextureTransformFlags, 0);
            device.SetTextureStageState(unit, tss::kTexCoordIndex, unit);
            device.SetTexture(unit, nullptr);
        }
    });
    // One draw in each of two frames. ExpectSame itself asks for no more than one draw by the
    // program, so the exact count shows that neither frame fell back.
    EXPECT_EQ(draws, 2u);
}

TEST_F(GlWorldProgramTest, PointAndSpotLightsWithTheirAttenuation) {
    // Lights near the hills (a spot light is lit as a point light), each
    // beside a directional one, with the material's diffuse or the vertex
    // colours'.
    struct Case {
        const char* name;
        uint32_t type;
        float position[3];
        // Constant, linear and quadratic factors; the light is divided by a0 + a1 * d + a2 * d *
        // d. The first case at d = 1 divides by 0.4 + 0.5 + 0.8 = 1.7. Three zeros would divide by
        // 0, so they have to be handled apart, which the spot case covers.
        float attenuation[3]; // all 0: none
        bool bColourVertex;
        bool bSecond; // a second point light
    };
    const Case cases[] = {
        {"point, every attenuation", 1, {0.3f, 0.6f, -0.4f}, {0.4f, 0.5f, 0.8f}, false, false},
        {"spot, no attenuation given", 2, {-0.5f, 0.5f, 0.2f}, {0.0f, 0.0f, 0.0f}, false, false},
        {"point, linear alone, colour material", 1, {0.0f, 0.4f, 0.0f}, {0.0f, 1.5f, 0.0f}, true, false},
        {"two points", 1, {0.6f, 0.3f, 0.5f}, {0.2f, 0.0f, 2.0f}, false, true},
    };
    const auto hills = Hills(14);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pictures are drawn per case on new devices, so lights enabled in one case, such as slot
        // 3, are off again in the next.
        ExpectSame([&](GfxDevice& device) {
            Camera(device);
            const GfxLight sun =
                Sun(0.2f, -1.0f, 0.6f, {0.3f, 0.25f, 0.2f, 1.0f}, {0.05f, 0.05f, 0.1f, 1.0f});
            GfxLight lamp;
            lamp.type = c.type;
            std::memcpy(lamp.position, c.position, sizeof(lamp.position));
            std::memcpy(lamp.attenuation, c.attenuation, sizeof(lamp.attenuation));
            lamp.direction[1] = -1.0f;
            lamp.theta = 0.2f; // a spot's cone: lit as a point light all the same
            lamp.phi = 0.4f;
            lamp.range = 0.5f;
            lamp.diffuse = {1.0f, 0.6f, 0.3f, 1.0f};
            lamp.ambient = {0.3f, 0.1f, 0.2f, 1.0f};
            device.SetLight(0, sun);
            device.SetLight(1, lamp);
            device.LightEnable(0, true);
            device.LightEnable(1, true);
            if (c.bSecond) {
                // Copies the lamp and changes what differs, so type, ambient and height stay the
                // same. In the case that uses it the attenuation becomes (1, 0, 0), which does not
                // weaken with distance.
                GfxLight other = lamp;
                other.position[0] = -0.7f;
                other.position[2] = -0.3f;
                other.attenuation[0] = 1.0f;
                other.attenuation[2] = 0.0f;
                other.diffuse = {0.1f, 0.4f, 1.0f, 1.0f};
                device.SetLight(3, other);
                device.LightEnable(3, true);
            }
            GfxMaterial material;
            material.diffuse = {0.9f, 0.8f, 0.7f, 1.0f};
            material.ambient = {0.5f, 0.5f, 0.5f, 1.0f};
            device.SetMaterial(material);
            device.SetRenderState(rs::kAmbient, 0xFF202020u);
            device.SetRenderState(rs::kLighting, 1);
            device.SetRenderState(rs::kColorVertex, c.bColourVertex ? 1 : 0);
            // The lit colour goes straight to the pixel with no texture in between, so a
            // difference in the lighting is not hidden by a dark texel.
            Stage(device, 0, kTopSelectArg1, kTaDiffuse, kTaDiffuse, kTopSelectArg1, kTaDiffuse, kTaDiffuse);
            DrawHills(device, hills);
            // Moved and turned: the lights stay where they are.
            device.SetTransform(kTransformWorld, Multiply(RotationY(-0.8f), Translation(0.2f, -0.2f, 0.4f)));
            DrawHills(device, hills);
        });
    }
}

// A grid bent over three bones (a few vertices name a bone outside the
// palette, or none), two instances of their own palettes, places and
// materials; drawn lit and fogged, then unlit with scrolled coordinates.
struct SkinnedVertex {
    // The qualifier is needed: the plain name would find the test's own MeshVertex, which has a
    // colour and a second coordinate set.
    plat::MeshVertex v;
    // An index into the palette of the instance being drawn, held as a float. The vertex format
    // does not cover it; the draw is told its byte offset instead, and the stream's stride
    // includes it.
    float bone;
};

// A plain function that fits the scene type of ExpectSame. It builds its buffers, palettes and
// texture anew in each frame, sends the palettes once, and then makes two skinned draws from them.
void DrawSkinnedScene(GfxDevice& device) {
    constexpr int kGrid = 8;
    std::vector<SkinnedVertex> vertices;
    for (int y = 0; y <= kGrid; ++y)
        for (int x = 0; x <= kGrid; ++x) {
            // Nine vertices a side, from -0.5 to 0.5; the division is done in float, as x / kGrid
            // in integers would be 0 up to the last column.
            const float fx = static_cast<float>(x) / kGrid - 0.5f, fy = static_cast<float>(y) / kGrid - 0.5f;
            // The sum of the coordinates picks the bone. 6 and 13 give 9, past the palette of
            // three; 10 gives -1, no bone; the others give n % 3, so 5 gives bone 2. Neighbouring
            // vertices thus follow different bones and the cells between them stretch.
            const int n = x + y;
            vertices.push_back({{fx, fy, 0.1f * fx * fy, fx * 0.5f, fy, -1.0f, fx + 0.5f, fy + 0.5f},
                                n % 7 == 6     ? 9.0f
                                : n % 11 == 10 ? -1.0f
                                               : static_cast<float>(n % 3)});
        }
    std::vector<uint16_t> faces;
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x) {
            // The cell's first corner in rows of nine. The offsets 0, 1, 10 and 0, 10, 9 make its
            // two triangles, 128 in all, and the highest index, 80, fits 16 bits.
            const auto i = static_cast<uint16_t>(y * (kGrid + 1) + x);
            for (int k : {0, 1, kGrid + 2, 0, kGrid + 2, kGrid + 1})
                faces.push_back(static_cast<uint16_t>(i + k));
        }
    std::unique_ptr<GfxVertexBuffer> vb;
    std::unique_ptr<GfxIndexBuffer> ib;
    void* p = nullptr;
    ASSERT_EQ(device.CreateVertexBuffer(static_cast<uint32_t>(vertices.size() * sizeof(SkinnedVertex)),
                                        kUsageWriteOnly, kFvfMeshVertex, GfxPool::Managed, vb),
              kOk);
    ASSERT_EQ(vb->Lock(0, 0, &p), kOk);
    std::memcpy(p, vertices.data(), vertices.size() * sizeof(SkinnedVertex));
    vb->Unlock();
    ASSERT_EQ(device.CreateIndexBuffer(static_cast<uint32_t>(faces.size() * 2), kUsageWriteOnly,
                                       GfxFormat::Index16, GfxPool::Managed, ib),
              kOk);
    ASSERT_EQ(ib->Lock(0, 0, &p), kOk);
    std::memcpy(p, faces.data(), faces.size() * 2);
    ib->Unlock();

    // One list holds both palettes end to end: instance k owns the three matrices from 3 * k on,
    // the first bone passed to MakeSkinInstance. The order of the loops has to keep to that.
    std::vector<Matrix4> bones;
    std::vector<GfxDevice::SkinInstance> instances;
    for (int k = 0; k < 2; ++k) {
        const float f = static_cast<float>(k);
        for (int b = 0; b < 3; ++b) {
            const float fb = static_cast<float>(b);
            // The angle and the shift depend on k as well as b, so an instance drawn with the
            // other's palette would bend differently. Bone 0 of instance 0 is the identity.
            bones.push_back(Multiply(RotationZ(0.3f * fb - 0.4f * f),
                                     Translation(0.05f * fb, -0.1f * fb * f, 0.2f * fb)));
        }
        GfxMaterial m{};
        m.diffuse = {0.9f - 0.3f * f, 0.8f, 0.5f + 0.4f * f, 1.0f};
        m.ambient = {0.6f, 0.5f + 0.2f * f, 0.7f, 1.0f};
        m.emissive = {0.05f * f, 0.1f, 0.0f, 0.0f};
        const Matrix4 world = k == 0 ? Multiply(Scaling(1.3f, 1.1f, 1.3f), Translation(-0.5f, 0.1f, 0.0f))
                                     : Multiply(RotationY(0.6f), Translation(0.5f, -0.1f, 1.2f));
        instances.push_back(GfxDevice::MakeSkinInstance(world, m, static_cast<uint32_t>(3 * k), 3));
    }
    auto texture = device.CreateTexture(4, 4, GfxFormat::A8R8G8B8);
    ASSERT_NE(texture, nullptr);
    uint32_t texels[16];
    // A checkerboard: adding the row number i / 4 starts every other row with the other colour, so
    // a shift of the coordinates shows.
    for (int i = 0; i < 16; ++i)
        texels[i] = ((i + i / 4) % 2) != 0 ? 0xFFE0C080u : 0xFF4080F0u;
    ASSERT_EQ(texture->Update(texels, 4), kOk);

    device.SetTransform(kTransformView, Multiply(RotationY(0.25f), Translation(0.0f, 0.0f, 2.2f)));
    device.SetTransform(kTransformProjection, PerspectiveFovLH(0.9f, 1.0f, 0.5f, 20.0f));
    // The instances carry world matrices of their own. The identity adds nothing to them here; the
    // second draw moves its instance through this matrix.
    device.SetTransform(kTransformWorld, Matrix4::Identity());
    device.SetRenderState(rs::kZEnable, kZTrue);
    device.SetRenderState(rs::kCullMode, kCullNone);
    device.SetRenderState(rs::kLighting, 1);
    device.SetRenderState(rs::kAmbient, 0xFF303840u);
    device.SetRenderState(rs::kFogEnable, 1);
    device.SetRenderState(rs::kFogTableMode, kFogLinear);
    device.SetRenderState(rs::kFogStart, std::bit_cast<uint32_t>(1.8f));
    device.SetRenderState(rs::kFogEnd, std::bit_cast<uint32_t>(4.0f));
    device.SetRenderState(rs::kFogColor, 0xFF206040u);
    device.SetLight(0, Sun(0.3f, -0.5f, 0.8f, {0.8f, 0.7f, 0.6f, 1.0f}, {0.1f, 0.1f, 0.2f, 1.0f}));
    device.LightEnable(0, true);
    GfxLight lamp;
    lamp.type = 1;
    lamp.diffuse = {0.2f, 0.6f, 0.3f, 1.0f};
    lamp.ambient = {0.1f, 0.0f, 0.1f, 1.0f};
    lamp.position[0] = 0.5f;
    lamp.position[1] = 0.5f;
    lamp.position[2] = -0.5f;
    lamp.attenuation[0] = 0.5f;
    lamp.attenuation[1] = 0.3f;
    device.SetLight(1, lamp);
    device.LightEnable(1, true);
    device.SetTexture(0, texture.get());
    device.SetTextureStageState(0, tss::kColorOp, kTopModulate);
    device.SetTextureStageState(0, tss::kColorArg1, kTaTexture);
    device.SetTextureStageState(0, tss::kColorArg2, kTaDiffuse);

    // Serves both draws below. They name their instances by position in this list, so it has to be
    // set before the first of them.
    ASSERT_EQ(device.SetSkinData(bones.data(), static_cast<uint32_t>(bones.size()), instances.data(), 2),
              kOk);
    device.SetStreamSource(0, vb.get(), sizeof(SkinnedVertex));
    device.SetIndices(ib.get(), 0);
    device.SetVertexShader(kFvfMeshVertex);
    const auto count = static_cast<uint32_t>(vertices.size());
    const auto triangles = static_cast<uint32_t>(faces.size() / 3);
    // The last two arguments are the first instance and the number of them: 0 and 2 here for both,
    // 1 and 1 further down for the second alone.
    EXPECT_EQ(device.DrawSkinned(offsetof(SkinnedVertex, bone), count, 0, triangles, 0, 2), kOk);
    // Unlit, unfogged, the second instance alone a little nearer, its
    // coordinates scrolled.
    device.SetRenderState(rs::kLighting, 0);
    device.SetRenderState(rs::kFogEnable, 0);
    device.SetTransform(kTransformWorld, Translation(0.0f, -0.5f, -0.3f));
    Matrix4 scroll = Matrix4::Identity();
    // The offset of u, a quarter of the texture or one texel of its four, which swaps the colours
    // of the board.
    scroll.m[2][0] = 0.25f;
    device.SetTransform(kTransformTexture0, scroll);
    device.SetTextureStageState(0, tss::kTextureTransformFlags, 2);
    EXPECT_EQ(device.DrawSkinned(offsetof(SkinnedVertex, bone), count, 0, triangles, 1, 1), kOk);
    device.SetTextureStageState(0, tss::kTextureTransformFlags, 0);
    device.EndSkinnedDraws();
    device.SetTexture(0, nullptr);
}

TEST_F(GlWorldProgramTest, SkinnedInstancesAsTheSkinProgramDrawsThem) {
    // Against the skin program's vertex stage with the fixed pipeline's
    // fragments: instanced, and one draw an instance.
    for (const bool bInstancing : {true, false}) {
        SCOPED_TRACE(bInstancing ? "instanced" : "one draw an instance");
        // A static switch shared by whatever uses the skin program in this process. It is put back
        // straight after the drawing, so a failed comparison cannot leave it off for later tests.
        GlSkinProgram::s_bInstancing = bInstancing;
        const uint64_t draws = ExpectSame(DrawSkinnedScene);
        GlSkinProgram::s_bInstancing = true;
        // Two frames of two skinned draws (three instances).
        EXPECT_EQ(draws, bInstancing ? 4u : 6u);
    }
}

// Points drawn one by one at the size state and at once with the sizes in
// their vertices, as plain points (the vertices' coordinates) and as sprites
// (the texture across each, its first row on top), scaled by the target's
// height and lessening with distance, held within the smallest and largest
// size, in fog, and into a target (drawn upside down) shown by a sprite.
TEST_F(GlWorldProgramTest, PointSizesAndSprites) {
    // The size stands between position and colour, where kFvfPSize places it in a vertex. Point
    // below is the same vertex without it, for the draws that take the size from the state.
    struct SizedPoint {
        float x, y, z, size;
        uint32_t colour;
        float u, v;
    };
    struct Point {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    constexpr uint32_t kFvfPoint = kFvfXyz | kFvfDiffuse | (1u << kFvfTexCountShift);
    constexpr uint32_t kFvfSizedPoint = kFvfPoint | kFvfPSize;
    // Sizes in shares of the height (scaled) or pixels: none, less than
    // none, past the largest, overlapping.
    const std::vector<SizedPoint> points = {
        {-2.0f, 1.0f, 8.0f, 0.2f, 0xFFFFFFFFu, 0.1f, 0.1f},
        {-1.0f, 1.2f, 12.0f, 0.3f, 0xFF80FF40u, 0.6f, 0.1f},
        {0.0f, 0.6f, 6.0f, 0.4f, 0xFFFF8080u, 0.9f, 0.4f},
        {0.5f, 0.5f, 6.5f, 0.15f, 0xFF4040FFu, 0.3f, 0.9f},
        {1.5f, -0.5f, 9.0f, 2.0f, 0xFFFFFF00u, 0.4f, 0.6f},
        {-1.5f, -1.0f, 7.0f, 0.0f, 0xFFFFFFFFu, 0.8f, 0.8f},
        {-0.5f, -1.1f, 7.0f, -1.0f, 0xFF00FFFFu, 0.2f, 0.5f},
        {0.3f, -0.2f, 20.0f, 0.25f, 0x80FFFFFFu, 0.7f, 0.3f},
    };
    // Scale, sprite and fog are integers because they go to the render states unchanged. The
    // attenuation holds the scale factors A, B and C, which have no effect in the unscaled cases.
    struct Case {
        const char* what;
        bool bVertexSizes;
        uint32_t scale, sprite, fog;
        float attenuation[3];
        bool bTarget;
    } cases[] = {
        {"scaled sprites at the size state", false, 1, 1, 0, {1.0f, 0.0f, 0.0f}, false},
        {"scaled sprites sized by their vertices", true, 1, 1, 0, {1.0f, 0.0f, 0.0f}, false},
        {"sprites lessening with distance, in fog", true, 1, 1, 1, {0.5f, 0.1f, 0.01f}, false},
        {"size state lessening with distance", false, 1, 1, 0, {0.2f, 0.05f, 0.02f}, false},
        {"unscaled points with their coordinates", true, 0, 0, 0, {1.0f, 0.0f, 0.0f}, false},
        {"unscaled points at the size state", false, 0, 0, 1, {1.0f, 0.0f, 0.0f}, false},
        {"scaled points into a target", true, 1, 0, 0, {1.0f, 0.0f, 0.0f}, true},
        {"sprites into a target", true, 1, 1, 0, {1.0f, 0.0f, 0.0f}, true},
        {"sprites at the size state into a target", false, 1, 1, 0, {0.5f, 0.1f, 0.0f}, true},
    };
    // 4 x 4 texels, each its own colour: a sprite shows where its
    // coordinates run.
    std::vector<uint32_t> texels;
    // Red steps by 16 a texel and so tells the sixteen apart; blue repeats over the columns. Texel
    // 5 is red 80, green 175, blue 80. The largest value is 255, so no channel spills into its
    // neighbour.
    for (uint32_t i = 0; i < 16; ++i)
        texels.push_back(0xFF000000u | (i * 16u) << 16 | (255u - i * 16u) << 8 | (i % 4) * 80u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, as the sizes may be changed below while later cases need the list as written.
        std::vector<SizedPoint> drawn = points;
        // Turns shares into pixels: 0.2 becomes 8. The large one becomes 80 and is held at the
        // maximum of 40, and those of 0 and -40 are held at the minimum of 2.
        if (c.scale == 0) // pixels
            for (SizedPoint& p : drawn)
                p.size *= 40.0f;
        // Points sized by their vertices are one draw, those at the size state eight, and a target
        // adds its sprite. Over two frames that makes 2 draws in the simplest case and 2 * (8 + 1)
        // = 18 for the size state into a target.
        const uint64_t draws = ExpectSame([&](GfxDevice& device) {
            std::unique_ptr<GfxRenderTarget> target = c.bTarget ? IntoTarget(device) : nullptr;
            ASSERT_TRUE(!c.bTarget || target != nullptr);
            device.SetTransform(kTransformView, Matrix4::Identity());
            device.SetTransform(kTransformWorld, Matrix4::Identity());
            device.SetTransform(kTransformProjection, PerspectiveFovLH(0.785f, 1.0f, 0.1f, 100.0f));
            device.SetRenderState(rs::kLighting, 0);
            device.SetRenderState(rs::kZEnable, kZFalse);
            device.SetRenderState(rs::kAlphaBlendEnable, 1);
            // Colours are added up, so overlapping points both show, and with the depth test off
            // their order does not change the sum.
            device.SetRenderState(rs::kSrcBlend, kBlendOne);
            device.SetRenderState(rs::kDestBlend, kBlendOne);
            device.SetRenderState(rs::kPointScaleEnable, c.scale);
            device.SetRenderState(rs::kPointSpriteEnable, c.sprite);
            // A scaled size is the share times the height times sqrt(1 / (A + B * d + C * d * d)).
            // With (1, 0, 0) a share of 0.2 gives 12.8 of 64 pixels; with (0.5, 0.1, 0.01) at
            // distance 10 the divisor is 2.5 and the size about 8.1.
            device.SetRenderState(rs::kPointScaleA, std::bit_cast<uint32_t>(c.attenuation[0]));
            device.SetRenderState(rs::kPointScaleB, std::bit_cast<uint32_t>(c.attenuation[1]));
            device.SetRenderState(rs::kPointScaleC, std::bit_cast<uint32_t>(c.attenuation[2]));
            device.SetRenderState(rs::kPointSizeMax, std::bit_cast<uint32_t>(40.0f));
            device.SetRenderState(rs::kPointSizeMin, std::bit_cast<uint32_t>(2.0f));
            device.SetRenderState(rs::kFogEnable, c.fog);
            device.SetRenderState(rs::kFogTableMode, kFogLinear);
            device.SetRenderState(rs::kFogStart, std::bit_cast<uint32_t>(5.0f));
            device.SetRenderState(rs::kFogEnd, std::bit_cast<uint32_t>(25.0f));
            device.SetRenderState(rs::kFogColor, 0xFF2060A0u);
            auto texture = Texture(device, texels, 4);
            device.SetTexture(0, texture.get());
            // Without blending between texels, a coordinate that lands in the wrong texel changes
            // the colour outright instead of shifting it within the tolerance.
            device.SetTextureStageState(0, tss::kMagFilter, kFilterPoint);
            device.SetTextureStageState(0, tss::kMinFilter, kFilterPoint);
            Stage(device, 0, kTopModulate, kTaTexture, kTaDiffuse, kTopModulate, kTaTexture, kTaDiffuse);
            if (c.bVertexSizes) {
                // A size state the vertices' sizes stand in for.
                device.SetRenderState(rs::kPointSize, std::bit_cast<uint32_t>(7.0f));
                device.SetVertexShader(kFvfSizedPoint);
                ASSERT_EQ(device.DrawPrimitiveUP(GfxPrimitive::PointList, static_cast<uint32_t>(drawn.size()),
                                                 drawn.data(), sizeof(SizedPoint)),
                          kOk);
            } else {
                device.SetVertexShader(kFvfPoint);
                for (const SizedPoint& p : drawn) {
                    const Point v = {p.x, p.y, p.z, p.colour, p.u, p.v};
                    // The state changes between draws of a single point, so each draw has to take
                    // up the new size.
                    device.SetRenderState(rs::kPointSize, std::bit_cast<uint32_t>(p.size));
                    ASSERT_EQ(device.DrawPrimitiveUP(GfxPrimitive::PointList, 1, &v, sizeof(v)), kOk);
                }
            }
            // Put back before the target is shown, so that its sprite is drawn in a plain
            // pipeline, and before the next frame begins.
            device.SetRenderState(rs::kPointSpriteEnable, 0);
            device.SetRenderState(rs::kPointScaleEnable, 0);
            device.SetRenderState(rs::kFogEnable, 0);
            device.SetRenderState(rs::kAlphaBlendEnable, 0);
            device.SetTexture(0, nullptr);
            if (c.bTarget)
                ShowTarget(device, *target);
        });
        // Every point draw (and the target's sprite) through the program,
        // both frames.
        EXPECT_EQ(draws, 2u * ((c.bVertexSizes ? 1u : points.size()) + (c.bTarget ? 1u : 0u)));
    }
}

// Screen vertices: triangles at whole and half pixels and points at the
// size state, textured, lighting on (they are unlit), with fog by their
// depth, and into a target (drawn upside down) shown by a sprite.
TEST_F(GlWorldProgramTest, ScreenVertices) {
    // Position in pixels with a depth and a reciprocal w of 1, so colours and coordinates run
    // evenly across a triangle without perspective.
    struct TexturedScreenVertex {
        float x, y, z, rhw;
        uint32_t colour;
        float u, v;
    };
    constexpr uint32_t kFvfTexturedScreen = kFvfXyzRhw | kFvfDiffuse | (1u << kFvfTexCountShift);
    const TexturedScreenVertex triangles[] = {
        {2.0f, 3.0f, 0.1f, 1.0f, 0xFFFF8040u, 0.0f, 0.0f},
        {40.0f, 3.0f, 0.3f, 1.0f, 0xFF40FF80u, 1.0f, 0.0f},
        {2.0f, 41.0f, 0.5f, 1.0f, 0xFF8040FFu, 0.0f, 1.0f},
        {30.5f, 20.5f, 0.9f, 1.0f, 0x80FFFFFFu, 0.2f, 0.3f},
        {62.5f, 30.0f, 0.7f, 1.0f, 0xC0FF0000u, 1.7f, 0.4f},
        {35.25f, 61.75f, 0.2f, 1.0f, 0xFF00FF00u, 0.5f, 2.0f},
        {10.0f, 50.0f, 0.95f, 1.0f, 0xFFFFFFFFu, 0.1f, 0.9f},
        {20.0f, 63.0f, 0.95f, 1.0f, 0xFFFFFFFFu, 0.9f, 0.9f},
        {0.0f, 63.0f, 0.95f, 1.0f, 0xFF808080u, 0.1f, 0.1f},
    };
    const TexturedScreenVertex points[] = {
        {50.0f, 8.0f, 0.2f, 1.0f, 0xFFFFFFFFu, 0.3f, 0.6f},
        {55.5f, 50.5f, 0.8f, 1.0f, 0xFF40C0FFu, 0.7f, 0.2f},
    };
    struct Case {
        const char* what;
        uint32_t fog;
        bool bTarget;
    } cases[] = {
        {"on the back buffer", 0, false},
        {"in fog", 1, false},
        {"into a target", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t draws = ExpectSame([&](GfxDevice& device) {
            std::unique_ptr<GfxRenderTarget> target = c.bTarget ? IntoTarget(device) : nullptr;
            ASSERT_TRUE(!c.bTarget || target != nullptr);
            device.SetRenderState(rs::kLighting, 1);
            // Black ambient and no light enabled: if lighting were applied to these vertices by
            // mistake, they would come out dark.
            device.SetRenderState(rs::kAmbient, 0xFF000000u);
            device.SetRenderState(rs::kZEnable, kZFalse);
            device.SetRenderState(rs::kCullMode, kCullNone);
            device.SetRenderState(rs::kAlphaBlendEnable, 1);
            device.SetRenderState(rs::kSrcBlend, kBlendSrcAlpha);
            device.SetRenderState(rs::kDestBlend, kBlendInvSrcAlpha);
            device.SetRenderState(rs::kFogEnable, c.fog);
            device.SetRenderState(rs::kFogTableMode, kFogLinear);
            // The range is in the vertices' own depth, 0 .. 1. A corner at 0.1 is free of fog, 0.5
            // keeps (1 - 0.5) / 0.8 = 0.625 of its colour, and 0.95 keeps about 0.06.
            device.SetRenderState(rs::kFogStart, std::bit_cast<uint32_t>(0.2f));
            device.SetRenderState(rs::kFogEnd, std::bit_cast<uint32_t>(1.0f));
            device.SetRenderState(rs::kFogColor, 0xFFE0C020u);
            auto texture = Texture(device, {0xFFFFFFFFu, 0xFF808080u, 0x80C0FFC0u, 0xFF4040FFu}, 2);
            device.SetTexture(0, texture.get());
            device.SetTextureStageState(0, tss::kMagFilter, kFilterPoint);
            device.SetTextureStageState(0, tss::kMinFilter, kFilterPoint);
            Stage(device, 0, kTopModulate, kTaTexture, kTaDiffuse, kTopModulate, kTaTexture, kTaDiffuse);
            device.SetVertexShader(kFvfTexturedScreen);
            ASSERT_EQ(device.DrawPrimitiveUP(GfxPrimitive::TriangleList, 3, triangles,
                                             sizeof(TexturedScreenVertex)),
                      kOk);
            // Scaling by height is not switched on here, so this is a size in pixels.
            device.SetRenderState(rs::kPointSize, std::bit_cast<uint32_t>(9.0f));
            ASSERT_EQ(
                device.DrawPrimitiveUP(GfxPrimitive::PointList, 2, points, sizeof(TexturedScreenVertex)),
                kOk);
            device.SetRenderState(rs::kLighting, 0);
            device.SetRenderState(rs::kFogEnable, 0);
            device.SetRenderState(rs::kAlphaBlendEnable, 0);
            device.SetTexture(0, nullptr);
            if (c.bTarget)
                ShowTarget(device, *target);
        });
        // Triangles and points are a draw each and the target's sprite a third, so 4 over two
        // frames on the back buffer and 6 with the target.
        EXPECT_EQ(draws, 2u * (c.bTarget ? 3u : 2u));
    }
}

// Sprites and text (runs of one texture and clip) between world draws:
// scaled, tinted, half transparent, turned, clipped, the text's glyphs; the
// world draw after them meets the pipeline as it was, and a sprite after the
// world draw is drawn over it.
TEST_F(GlWorldProgramTest, SpritesAndTextBetweenWorldDraws) {
    const auto hills = Hills(8);
    const uint64_t draws = ExpectSame([&](GfxDevice& device) {
        Camera(device);
        device.SetRenderState(rs::kLighting, 0);
        device.SetRenderState(rs::kAlphaTestEnable, 1);
        device.SetRenderState(rs::kAlphaFunc, 7); // greater or equal
        // The tested alpha is the texture's alone. Texels of 0x20 are cut out of the ground and
        // those of 0xC0 stay, which makes it plain whether the test is still on in the ground draw
        // after the text.
        device.SetRenderState(rs::kAlphaRef, 0x60);
        auto ground = Texture(device, {0xFFFF0000u, 0x2000FF00u, 0xFF0000FFu, 0xC0FFFFFFu}, 2);
        device.SetTexture(0, ground.get());
        Stage(device, 0, kTopModulate, kTaTexture, kTaDiffuse, kTopSelectArg1, kTaTexture, kTaDiffuse);
        DrawHills(device, hills);
        auto picture = Texture(device,
                               {0xFFFFFFFFu, 0x80FF0000u, 0xFF00FF00u, 0x400000FFu, 0xFFFFFF00u, 0x00FFFFFFu,
                                0xC0FF00FFu, 0xFF808080u, 0xFF00FFFFu},
                               3);
        auto sprite = device.CreateSprite();
        const GfxVec2 scale{6.0f, 5.0f}, move{3.0f, 4.0f}, centre{9.0f, 7.5f}, move2{30.0f, 20.0f};
        // The 3 x 3 picture scaled by 6 and 5 covers 18 x 15 pixels from (3, 4).
        EXPECT_EQ(sprite->Draw(picture.get(), nullptr, &scale, nullptr, 0.0f, &move, 0xFFFFFFFFu), kOk);
        // Left, top, right and bottom edges: the 2 x 2 texels at the upper right, drawn 8 x 8
        // pixels large.
        const GfxRect part{1, 0, 3, 2};
        const GfxVec2 small{4.0f, 4.0f}, move3{44.0f, 44.0f};
        // Same texture and clip as the sprite before, so both go out as one draw although place,
        // size and colour differ.
        EXPECT_EQ(sprite->Draw(picture.get(), &part, &small, nullptr, 0.0f, &move3, 0x80FFFFFFu), kOk);
        // Font names and text are passed as CP949 bytes, while the literals here are UTF-8.
        auto font = device.CreateFont({Cp949FromUtf8("돋움체"), 12, kFontNormal});
        ASSERT_NE(font, nullptr);
        font->DrawText(Cp949FromUtf8("한글 text, clipped"), GfxRect{2, 40, 50, 54}, kTextLeft, 0xFFFFFF40u);
        // The ground again, turned, after the interface.
        device.SetTransform(kTransformWorld, Multiply(RotationY(0.9f), Translation(0.2f, 0.1f, 0.3f)));
        // Nothing but the world matrix and the vertex format is set again, so texture, stages and
        // alpha test must have come through the sprites and the text unchanged.
        DrawHills(device, hills);
        // The centre is half of the scaled 18 x 15 pixels, so the picture turns about its middle.
        // The ground drawn in between ended the earlier run, which makes this a run of its own.
        EXPECT_EQ(sprite->Draw(picture.get(), nullptr, &scale, &centre, 0.6f, &move2, 0xC080FF40u), kOk);
        device.SetRenderState(rs::kAlphaTestEnable, 0);
        device.SetTexture(0, nullptr);
    });
    // Both frames: two ground draws, the picture's two runs, the text's.
    EXPECT_EQ(draws, 2u * 5u);
}

// Programs drawn by turns keep their own blocks bound: going back to one
// whose values did not change sends only the program, a change of its
// values one bind.
TEST_F(GlWorldProgramTest, ProgramsDrawnByTurnsKeepTheirBlocksBound) {
    auto device = CreateGfxDevice(GfxBackend::Gl, {kW, kH}); // its context current
    ASSERT_NE(device, nullptr);
    // Built by the test itself, apart from whatever the device draws with. It needs the device's
    // context, so it is released at the end while the device is still alive.
    GlWorldProgram world;
    ASSERT_TRUE(world.Build());
    // The keys differ in their texture unit and coordinates and so ask for two programs, while the
    // colour array is common to both.
    GlWorldProgram::Key plain, textured;
    plain.bColourArray = textured.bColourArray = true;
    textured.units = 1;
    textured.coordArrays = 1;
    textured.stages[0] = {kTopModulate, kTaTexture, kTaDiffuse, kTopSelectArg1, kTaDiffuse, kTaDiffuse};
    // Zeroed and then different in a single element, so the change of values has to be noticed
    // from that one number.
    GlWorldProgram::Values near{}, far{};
    near.modelView[0] = 1.0f;
    far.modelView[0] = 2.0f;
    struct Step {
        const GlWorldProgram::Key* key;
        const GlWorldProgram::Values* values;
        uint32_t sent; // binds and program changes
    };
    // First use of either program costs 2, the program and its values. Going back with unchanged
    // values costs 1. Plain with new values costs 2, repeating it 0, and textured then costs 1, as
    // its own values were not disturbed. The order matters, since every count depends on the steps
    // before.
    const Step steps[] = {
        {&plain, &near, 2u}, {&textured, &near, 2u}, {&plain, &near, 1u},    {&textured, &near, 1u},
        {&plain, &far, 2u},  {&plain, &far, 0u},     {&textured, &near, 1u}, {&plain, &far, 1u},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        // No step expects 99, so a call that left the count unwritten would show.
        uint32_t sent = 99;
        EXPECT_TRUE(world.Begin(*steps[i].key, *steps[i].values, sent)) << "step " << i;
        EXPECT_EQ(sent, steps[i].sent) << "step " << i;
    }
    world.End();
    world.Release();
}

} // namespace
