// The GL backend's fixed-function rules headless: texture stages, the
// unbound texture, alpha test, blending, culling, depth, lighting, fog,
// texture transforms and the matrices, each read back from small targets.
#include "fixtures/HeadlessWindow.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "platform/Window.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace plat;

// Small shapes are drawn on a 32 x 32 target under one set of device states, and single pixels are
// compared with colours the tests work out on the CPU. The window is shared by the suite, while
// each test gets a new device with a scene already open. A test sets its states, draws, and then
// either takes one pixel with PixelAndRestart or reads the whole picture with Finish and calls
// Begin itself. Begin turns lighting and depth testing off, so a test that needs them must turn
// them on again after each restart. Most expectations come from tables of cases whose formulas
// work on channels from 0 to 1.
constexpr uint32_t kFvfColourTex = 0x142;
struct CVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
constexpr uint32_t kFvfLit = kFvfXyz | kFvfNormal;
// Has no colour field: lit, its colour comes from the material, and unlit it counts as white.
struct LVertex {
    float x, y, z;
    float nx, ny, nz;
};

constexpr uint32_t kBackground = 0xFF204060u;

// Shift 16 gives red, 8 green, 0 blue and 24 alpha: for 0xFF204060 and shift 16 the result is 0x20
// = 32. The result is signed so that Near can subtract two channels and get a negative difference.
int Channel(uint32_t argb, int shift) {
    return static_cast<int>((argb >> shift) & 0xFF);
}

// Within 2 of each colour channel (alpha not compared).
::testing::AssertionResult Near(uint32_t got, uint32_t want) {
    // The tolerance takes up the rounding differences between the device's arithmetic and the
    // float formulas of the tests.
    for (int shift : {0, 8, 16})
        if (std::abs(Channel(got, shift) - Channel(want, shift)) > 2)
            return ::testing::AssertionFailure() << std::hex << "got " << got << " want " << want;
    return ::testing::AssertionSuccess();
}

// Clamping lets the formulas of the cases exceed 1 as the target saturates: red 64 + 192 = 256
// becomes 255. Values are rounded, not cut off, so 0.5 gives 127.5 and then 128. Alpha is set to
// 255, which Near ignores.
uint32_t Rgb(float r, float g, float b) {
    auto byte = [](float v) {
        return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Between SetUp and the end of a test a scene is open, except between Finish and the next Begin.
// Draws belong inside an open scene, so a test that calls Finish itself must call Begin before it
// draws again.
class GlPipelineTest : public ::testing::Test {
protected:
    static constexpr int kW = 32, kH = 32;
    // The window is opened once for the suite and closed after its last test; the devices come and
    // go within that time.
    static void SetUpTestSuite() { ASSERT_TRUE(fixtures::OpenHeadlessWindow("pipeline test", kW, kH)); }
    static void TearDownTestSuite() { QuitVideo(); }

    void SetUp() override {
        device = CreateGfxDevice(GfxBackend::Gl, {kW, kH});
        ASSERT_NE(device, nullptr);
        Begin();
    }
    // Clears the colour and sets the depth to 1, the far end, so that a first quad at 0.5 passes a
    // less-or-equal test. The two states set here are the ones that tests most easily trip over:
    // lighting or depth testing turned on before a restart is off after it.
    void Begin() {
        device->Clear(kClearTarget | kClearZBuffer, kBackground, 1.0f, 0);
        ASSERT_EQ(device->BeginScene(), kOk);
        device->SetRenderState(rs::kLighting, 0);
        device->SetRenderState(rs::kZEnable, kZFalse);
    }
    std::vector<uint32_t> Finish() {
        device->EndScene();
        std::vector<uint32_t> px;
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(device->ReadBackBuffer(px), kOk);
        return px;
    }
    // Finishes the scene, reads the pixel and starts a fresh one.
    uint32_t PixelAndRestart(int x = kW / 2, int y = kH / 2) {
        const auto px = Finish();
        Begin();
        // The picture is stored row by row from the top, so the default pixel (16, 16) is element
        // 16 * 32 + 16 = 528.
        return px[static_cast<size_t>(y * kW + x)];
    }
    // Takes the texels row by row from the top left; the second argument of Update is the row
    // length in texels, not bytes. The caller owns the texture and must keep it until the draws
    // that use it are done, since SetTexture is given a plain pointer.
    std::unique_ptr<GfxTexture> Texture(std::initializer_list<uint32_t> texels, int w, int h) {
        auto t = device->CreateTexture(w, h, GfxFormat::A8R8G8B8);
        std::vector<uint32_t> p(texels);
        EXPECT_EQ(t->Update(p.data(), w), kOk);
        return t;
    }
    // A quad from (x0, y0) to (x1, y1) in clip space at depth z, corners
    // top-left, top-right, bottom-right, bottom-left: clockwise on screen
    // (reversed when bCcw).
    void Quad(uint32_t colour, float z = 0.5f, bool bCcw = false, float x0 = -1, float y0 = 1, float x1 = 1,
              float y1 = -1) {
        CVertex v[4] = {{x0, y0, z, colour, 0, 0},
                        {x1, y0, z, colour, 1, 0},
                        {x1, y1, z, colour, 1, 1},
                        {x0, y1, z, colour, 0, 1}};
        // Swapping the second and fourth corners gives top-left, bottom-left, bottom-right,
        // top-right: the same area with the same texture coordinates at each corner, but the
        // opposite winding.
        if (bCcw)
            std::swap(v[1], v[3]);
        device->SetVertexShader(kFvfColourTex);
        // The fan makes two triangles of the four corners, 0-1-2 and 0-2-3. A failed ASSERT leaves
        // Quad but not the test that called it.
        ASSERT_EQ(device->DrawPrimitiveUP(GfxPrimitive::TriangleFan, 2, v, sizeof(CVertex)), kOk);
    }
    // Sets the operation and both arguments for colour and alpha. Filters, addressing, the
    // coordinate index and the texture transform are not touched, so tests set those separately.
    void Stage(uint32_t stage, uint32_t colourOp, uint32_t c1, uint32_t c2, uint32_t alphaOp, uint32_t a1,
               uint32_t a2) {
        device->SetTextureStageState(stage, tss::kColorOp, colourOp);
        device->SetTextureStageState(stage, tss::kColorArg1, c1);
        device->SetTextureStageState(stage, tss::kColorArg2, c2);
        device->SetTextureStageState(stage, tss::kAlphaOp, alphaOp);
        device->SetTextureStageState(stage, tss::kAlphaArg1, a1);
        device->SetTextureStageState(stage, tss::kAlphaArg2, a2);
    }

    std::unique_ptr<GfxDevice> device;
};

// Texture, diffuse and factor colours of the stage tests.
constexpr uint32_t kT = 0x804080C0u, kD = 0x40C06030u, kF = 0x2010E090u;
// The counterpart of Channel on the 0 to 1 scale that the expected formulas use: the alpha of kT,
// 0x80, gives 128 / 255 = 0.502.
float Ch(uint32_t c, int shift) {
    return static_cast<float>((c >> shift) & 0xFF) / 255.0f;
}

// Each case pairs an operation with a formula for one channel, where t, d and f are the texture,
// diffuse and factor channels and ta and da the two alphas. For red, t is 64 and d is 192 of 255:
// modulate expects 48, add saturates at 255, and add smooth gives 64 + 192 - 48 = 208. In stage 0
// the current colour is the diffuse one, as no stage comes before it, and a disabled stage passes
// the diffuse colour too.
TEST_F(GlPipelineTest, EveryColourOperationAndArgument) {
    using Fn = std::function<float(float t, float d, float f, float ta, float da)>;
    struct Case {
        const char* what;
        uint32_t op, a1, a2;
        Fn fn;
    };
    const Case cases[] = {
        {"select texture", kTopSelectArg1, kTaTexture, kTaDiffuse,
         [](float t, float, float, float, float) { return t; }},
        {"select diffuse", kTopSelectArg1, kTaDiffuse, kTaTexture,
         [](float, float d, float, float, float) { return d; }},
        {"select factor", kTopSelectArg1, kTaTFactor, kTaTexture,
         [](float, float, float f, float, float) { return f; }},
        {"select current", kTopSelectArg1, kTaCurrent, kTaTexture,
         [](float, float d, float, float, float) { return d; }},
        {"modulate", kTopModulate, kTaTexture, kTaDiffuse,
         [](float t, float d, float, float, float) { return t * d; }},
        {"modulate 4x", kTopModulate4x, kTaTexture, kTaDiffuse,
         [](float t, float d, float, float, float) { return std::min(1.0f, 4 * t * d); }},
        {"add", kTopAdd, kTaTexture, kTaDiffuse, [](float t, float d, float, float, float) { return t + d; }},
        {"add factor", kTopAdd, kTaTFactor, kTaCurrent,
         [](float, float d, float f, float, float) { return f + d; }},
        {"blend diffuse alpha", kTopBlendDiffuseAlpha, kTaTexture, kTaDiffuse,
         [](float t, float d, float, float, float da) { return t * da + d * (1 - da); }},
        {"modulate alpha add colour", kTopModulateAlphaAddColor, kTaTexture, kTaDiffuse,
         [](float t, float d, float, float ta, float) { return t + ta * d; }},
        {"add smooth", kTopAddSmooth, kTaTexture, kTaDiffuse,
         [](float t, float d, float, float, float) { return t + d - t * d; }},
        {"disable", kTopDisable, kTaTexture, kTaDiffuse,
         [](float, float d, float, float, float) { return d; }},
    };
    // A single texel gives the same colour at every coordinate, so filtering and addressing cannot
    // affect the result.
    auto texture = Texture({kT}, 1, 1);
    for (const Case& c : cases) {
        device->SetTexture(0, texture.get());
        device->SetRenderState(rs::kTextureFactor, kF);
        Stage(0, c.op, c.a1, c.a2, kTopSelectArg1, kTaDiffuse, kTaDiffuse);
        Quad(kD);
        // Evaluates the formula for the channel at the given shift. The alphas passed along are
        // the same for red, green and blue.
        auto want = [&](int shift) {
            return c.fn(Ch(kT, shift), Ch(kD, shift), Ch(kF, shift), Ch(kT, 24), Ch(kD, 24));
        };
        EXPECT_TRUE(Near(PixelAndRestart(), Rgb(want(16), want(8), want(0)))) << c.what;
    }
}

TEST_F(GlPipelineTest, EveryAlphaOperation) {
    // The colour is white and the blend (source alpha, zero) shows the alpha.
    struct Case {
        const char* what;
        uint32_t op, a1, a2;
        float want;
    };
    // fa is the alpha of the texture factor set in the loop, 0x20FFFFFF, not that of kF.
    const float ta = Ch(kT, 24), da = Ch(kD, 24), fa = 0x20 / 255.0f;
    // With ta = 128 / 255 and da = 64 / 255, modulate expects about 32 in each channel, and the
    // diffuse alpha blend 32 + 64 * 191 / 255 = 80. The disabled case names the texture in both
    // arguments, so a result of 64 and not 128 shows that the diffuse alpha came through.
    const Case cases[] = {
        {"select texture", kTopSelectArg1, kTaTexture, kTaDiffuse, ta},
        {"select diffuse", kTopSelectArg1, kTaDiffuse, kTaTexture, da},
        {"select factor", kTopSelectArg1, kTaTFactor, kTaTexture, fa},
        {"modulate", kTopModulate, kTaTexture, kTaDiffuse, ta * da},
        {"modulate 4x", kTopModulate4x, kTaTexture, kTaDiffuse, std::min(1.0f, 4 * ta * da)},
        {"add", kTopAdd, kTaTexture, kTaDiffuse, ta + da},
        {"blend diffuse alpha", kTopBlendDiffuseAlpha, kTaTexture, kTaDiffuse, ta * da + da * (1 - da)},
        {"disabled alpha passes the diffuse", kTopDisable, kTaTexture, kTaTexture, da},
    };
    auto texture = Texture({kT}, 1, 1);
    for (const Case& c : cases) {
        device->SetTexture(0, texture.get());
        device->SetRenderState(rs::kTextureFactor, 0x20FFFFFFu);
        device->SetRenderState(rs::kAlphaBlendEnable, 1);
        device->SetRenderState(rs::kSrcBlend, kBlendSrcAlpha);
        device->SetRenderState(rs::kDestBlend, kBlendZero);
        // The colour is the factor's white, so after the blend each channel holds the alpha that
        // the operation under test has made.
        Stage(0, kTopSelectArg1, kTaTFactor, kTaTFactor, c.op, c.a1, c.a2);
        Quad(kD);
        EXPECT_TRUE(Near(PixelAndRestart(), Rgb(c.want, c.want, c.want))) << c.what;
    }
}

// Covers three things in turn: two textured stages in a row, a second stage without a texture, and
// a first stage without one.
TEST_F(GlPipelineTest, SecondStageAndUnboundTextures) {
    auto t0 = Texture({kT}, 1, 1);
    auto t1 = Texture({0xFF808080u}, 1, 1);
    const uint32_t tex = Rgb(Ch(kT, 16), Ch(kT, 8), Ch(kT, 0)),
                   diffuse = Rgb(Ch(kD, 16), Ch(kD, 8), Ch(kD, 0));
    // Stage 1 modulates stage 0's texture with its own.
    device->SetTexture(0, t0.get());
    device->SetTexture(1, t1.get());
    Stage(0, kTopSelectArg1, kTaTexture, kTaDiffuse, kTopSelectArg1, kTaTexture, kTaDiffuse);
    Stage(1, kTopModulate, kTaTexture, kTaCurrent, kTopSelectArg1, kTaCurrent, kTaCurrent);
    // CVertex carries one set of coordinates, so stage 1 has to read set 0 as well.
    device->SetTextureStageState(1, tss::kTexCoordIndex, 0);
    Quad(kD);
    // 0.502 is the grey texel's 128 / 255; red, for example, falls from 64 to about 32.
    EXPECT_TRUE(Near(PixelAndRestart(), Rgb(Ch(kT, 16) * 0.502f, Ch(kT, 8) * 0.502f, Ch(kT, 0) * 0.502f)));
    // Stage 1 left at select-texture without a texture keeps stage 0's colour.
    device->SetTexture(0, t0.get());
    device->SetTexture(1, nullptr);
    Stage(0, kTopSelectArg1, kTaTexture, kTaDiffuse, kTopSelectArg1, kTaTexture, kTaDiffuse);
    Stage(1, kTopSelectArg1, kTaTexture, kTaCurrent, kTopSelectArg1, kTaTexture, kTaCurrent);
    Quad(kD);
    EXPECT_TRUE(Near(PixelAndRestart(), tex));

    struct Case {
        const char* what;
        uint32_t op, a1, a2;
        uint32_t want;
    };
    // Without a texture the order of the arguments matters. Where the texture is the first
    // argument, the stage passes the diffuse colour on. Where it is the second, it counts as
    // black: modulate gives black, and add leaves the diffuse colour as it is.
    const Case cases[] = {
        {"modulate texture, diffuse", kTopModulate, kTaTexture, kTaDiffuse, diffuse},
        {"select texture", kTopSelectArg1, kTaTexture, kTaDiffuse, diffuse},
        {"modulate diffuse, texture: black", kTopModulate, kTaDiffuse, kTaTexture, 0xFF000000u},
        {"add diffuse, texture", kTopAdd, kTaDiffuse, kTaTexture, diffuse},
    };
    for (const Case& c : cases) {
        device->SetTexture(0, nullptr);
        Stage(0, c.op, c.a1, c.a2, kTopSelectArg1, kTaDiffuse, kTaDiffuse);
        Quad(kD);
        EXPECT_TRUE(Near(PixelAndRestart(), c.want)) << c.what;
    }
}

TEST_F(GlPipelineTest, AlphaTestReferences) {
    struct Case {
        uint32_t func, ref, alpha;
        bool bDrawn;
    };
    // References and alphas are on the scale of 0 to 255. The thresholds are tried on both sides,
    // so an error of one step shows: against 80, alpha 79 is rejected and 80 is drawn.
    const Case cases[] = {
        {kCmpNotEqual, 0, 0, false},         {kCmpNotEqual, 0, 1, true},
        {kCmpGreaterEqual, 80, 79, false},   {kCmpGreaterEqual, 80, 80, true},
        {kCmpGreaterEqual, 111, 110, false}, {kCmpGreaterEqual, 111, 111, true},
        {kCmpAlways, 111, 0, true},
    };
    for (const Case& c : cases) {
        device->SetRenderState(rs::kAlphaTestEnable, 1);
        device->SetRenderState(rs::kAlphaFunc, c.func);
        device->SetRenderState(rs::kAlphaRef, c.ref);
        Stage(0, kTopSelectArg1, kTaDiffuse, kTaDiffuse, kTopSelectArg1, kTaDiffuse, kTaDiffuse);
        // The case's alpha goes into the top byte, and alpha 80 makes 0x50FF0000. Blending is not
        // turned on here, so a pixel that passes is full red however low its alpha, and a rejected
        // one keeps the background.
        Quad(c.alpha << 24 | 0xFF0000u);
        EXPECT_TRUE(Near(PixelAndRestart(), c.bDrawn ? 0xFFFF0000u : kBackground))
            << c.func << " " << c.ref << " " << c.alpha;
    }
}

TEST_F(GlPipelineTest, BlendPairsOverTheBackground) {
    constexpr uint32_t kSrc = 0x80C08040u;
    const float a = Ch(kSrc, 24);
    struct Case {
        uint32_t src, dst;
        std::function<float(float s, float d)> fn;
    };
    // In these formulas s is a channel of kSrc and d one of the background. For red under source
    // alpha and its inverse, s = 192 and d = 32 give 192 * 0.502 + 32 * 0.498, about 112. Rgb
    // clamps the sums that pass 1.
    const Case cases[] = {
        {kBlendOne, kBlendZero, [](float s, float) { return s; }},
        {kBlendZero, kBlendOne, [](float, float d) { return d; }},
        {kBlendSrcAlpha, kBlendInvSrcAlpha, [a](float s, float d) { return s * a + d * (1 - a); }},
        {kBlendOne, kBlendOne, [](float s, float d) { return s + d; }},
        {kBlendZero, kBlendSrcColor, [](float s, float d) { return d * s; }},
        {kBlendOne, kBlendInvSrcColor, [](float s, float d) { return s + d * (1 - s); }},
        // The back buffer has no alpha: destination alpha reads 1.
        {kBlendSrcAlpha, kBlendDestAlpha, [a](float s, float d) { return s * a + d; }},
        {kBlendDestAlpha, kBlendZero, [](float s, float) { return s; }},
    };
    for (const Case& c : cases) {
        device->SetRenderState(rs::kAlphaBlendEnable, 1);
        device->SetRenderState(rs::kSrcBlend, c.src);
        device->SetRenderState(rs::kDestBlend, c.dst);
        Stage(0, kTopSelectArg1, kTaDiffuse, kTaDiffuse, kTopSelectArg1, kTaDiffuse, kTaDiffuse);
        Quad(kSrc);
        auto want = [&](int shift) { return c.fn(Ch(kSrc, shift), Ch(kBackground, shift)); };
        EXPECT_TRUE(Near(PixelAndRestart(), Rgb(want(16), want(8), want(0)))) << c.src << " " << c.dst;
    }
}

TEST_F(GlPipelineTest, CullModesAgainstScreenWinding) {
    struct Case {
        uint32_t cull;
        bool bCcw, bDrawn;
    };
    // Quad winds clockwise on screen unless told otherwise, so kCullCw hides the plain quad and
    // kCullCcw the reversed one. If the backend mirrored the picture without adjusting the
    // winding, the four cases with culling on would come out the other way round.
    const Case cases[] = {{kCullNone, false, true}, {kCullNone, true, true}, {kCullCw, false, false},
                          {kCullCw, true, true},    {kCullCcw, false, true}, {kCullCcw, true, false}};
    for (const Case& c : cases) {
        device->SetRenderState(rs::kCullMode, c.cull);
        Stage(0, kTopSelectArg1, kTaDiffuse, kTaDiffuse, kTopSelectArg1, kTaDiffuse, kTaDiffuse);
        Quad(0xFF00FF00u, 0.5f, c.bCcw);
        EXPECT_TRUE(Near(PixelAndRestart(), c.bDrawn ? 0xFF00FF00u : kBackground)) << c.cull << " " << c.bCcw;
    }
}

// Each case draws a red quad at depth 0.5 and then a blue one at the depth named second; the
// colour left tells whether the blue one passed the depth test.
TEST_F(GlPipelineTest, DepthFunctionAndWrite) {
    Stage(0, kTopSelectArg1, kTaDiffuse, kTaDiffuse, kTopSelectArg1, kTaDiffuse, kTaDiffuse);
    struct Case {
        uint32_t write, func;
        float second;
        uint32_t want;
    };
    const Case cases[] = {
        {1, kCmpLessEqual, 0.7f, 0xFFFF0000u}, // behind: hidden
        {1, kCmpLessEqual, 0.5f, 0xFF0000FFu}, // equal: drawn
        {1, kCmpLessEqual, 0.3f, 0xFF0000FFu}, // in front
        {2, kCmpLessEqual, 0.7f, 0xFFFF0000u}, // any nonzero value writes
        {0, kCmpLessEqual, 0.7f, 0xFF0000FFu}, // the first wrote no depth
        {1, kCmpAlways, 0.7f, 0xFF0000FFu},
    };
    for (const Case& c : cases) {
        device->SetRenderState(rs::kZEnable, kZUseW); // a plain depth buffer
        device->SetRenderState(rs::kZFunc, c.func);
        // The case's write state applies to the red quad. With 0 the buffer keeps the cleared
        // depth of 1, so a blue quad at 0.7 passes although it lies behind the red one.
        device->SetRenderState(rs::kZWriteEnable, c.write);
        Quad(0xFFFF0000u, 0.5f);
        // Turned on again for the blue quad, so that the cases differ in what the red quad has
        // left behind.
        device->SetRenderState(rs::kZWriteEnable, 1);
        Quad(0xFF0000FFu, c.second);
        EXPECT_TRUE(Near(PixelAndRestart(), c.want)) << c.write << " " << c.func << " " << c.second;
    }
}

// Lights a quad that faces the light, faces away or has a short normal, then puts a vertex colour
// in the material's place, and last draws the lit vertex format with lighting off.
TEST_F(GlPipelineTest, DirectionalLightAndMaterial) {
    GfxLight light;
    light.type = 3;
    light.direction[0] = 0;
    light.direction[1] = 0;
    light.direction[2] = 1; // into the screen
    light.diffuse = {1.0f, 1.0f, 0.5f, 1.0f};
    light.ambient = {0.5f, 0.5f, 0.5f, 1.0f};
    light.specular = {1.0f, 1.0f, 1.0f, 1.0f}; // specular stays off
    GfxMaterial material;
    // The alpha of 0.5 becomes the alpha of the lit colour. The ambient and emissive alphas of 1
    // must not be added to it, or the blend below would not halve the colour.
    material.diffuse = {0.5f, 0.25f, 1.0f, 0.5f};
    material.ambient = {0.2f, 0.2f, 0.2f, 1.0f};
    material.emissive = {0.1f, 0.0f, 0.0f, 1.0f};
    material.specular = {1.0f, 1.0f, 1.0f, 1.0f};
    // The normal of the half case is 0.5 long and is used as it is: the diffuse term is halved,
    // where a normal brought to unit length would give the full one. Its red is 0.1 + 0.1 + 0.25 =
    // 0.45, which the blend turns into 0.225, or 57 of 255.
    struct Case {
        const char* what;
        float nz; // the normal's z: -1 faces the light's source
        float r, g, b;
    };
    // emissive + ambient x light ambient + diffuse x light diffuse x max(0, N . -dir)
    const Case cases[] = {{"facing", -1.0f, 0.1f + 0.1f + 0.5f, 0.1f + 0.25f, 0.1f + 0.5f},
                          {"away", 1.0f, 0.1f + 0.1f, 0.1f, 0.1f},
                          {"half", -0.5f, 0.1f + 0.1f + 0.25f, 0.1f + 0.125f, 0.1f + 0.25f}};
    for (const Case& c : cases) {
        // Black replaces the usual background inside the open scene, so that the destination adds
        // nothing to the blend.
        device->Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
        // Set for each case, since the Begin inside PixelAndRestart has turned lighting off.
        device->SetRenderState(rs::kLighting, 1);
        device->SetLight(0, light);
        device->LightEnable(0, true);
        device->SetMaterial(material);
        device->SetRenderState(rs::kAlphaBlendEnable, 1); // alpha 0.5 over black halves the colour
        device->SetRenderState(rs::kSrcBlend, kBlendSrcAlpha);
        device->SetRenderState(rs::kDestBlend, kBlendInvSrcAlpha);
        Stage(0, kTopSelectArg1, kTaDiffuse, kTaDiffuse, kTopSelectArg1, kTaDiffuse, kTaDiffuse);
        const LVertex v[4] = {{-1, 1, 0.5f, 0, 0, c.nz},
                              {1, 1, 0.5f, 0, 0, c.nz},
                              {1, -1, 0.5f, 0, 0, c.nz},
                              {-1, -1, 0.5f, 0, 0, c.nz}};
        device->SetVertexShader(kFvfLit);
        ASSERT_EQ(device->DrawPrimitiveUP(GfxPrimitive::TriangleFan, 2, v, sizeof(LVertex)), kOk);
        EXPECT_TRUE(Near(PixelAndRestart(), Rgb(c.r * 0.5f, c.g * 0.5f, c.b * 0.5f))) << c.what;
    }
    // A vertex colour stands in for the material's diffuse (and its alpha).
    struct LcVertex {
        float x, y, z, nx, ny, nz;
        uint32_t colour;
    };
    constexpr uint32_t kVc = 0x80804020u;
    const LcVertex lc[4] = {{-1, 1, 0.5f, 0, 0, -1, kVc},
                            {1, 1, 0.5f, 0, 0, -1, kVc},
                            {1, -1, 0.5f, 0, 0, -1, kVc},
                            {-1, -1, 0.5f, 0, 0, -1, kVc}};
    device->Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
    device->SetRenderState(rs::kLighting, 1);
    // Without the emissive and ambient parts the expected colour is the diffuse term alone.
    material.emissive = {};
    material.ambient = {};
    device->SetMaterial(material);
    device->SetRenderState(rs::kAlphaBlendEnable, 1);
    device->SetRenderState(rs::kSrcBlend, kBlendSrcAlpha);
    device->SetRenderState(rs::kDestBlend, kBlendInvSrcAlpha);
    Stage(0, kTopSelectArg1, kTaDiffuse, kTaDiffuse, kTopSelectArg1, kTaDiffuse, kTaDiffuse);
    device->SetVertexShader(kFvfLit | kFvfDiffuse);
    ASSERT_EQ(device->DrawPrimitiveUP(GfxPrimitive::TriangleFan, 2, lc, sizeof(LcVertex)), kOk);
    const float va = Ch(kVc, 24);
    // The factor 0.5 on blue is the light's blue diffuse. Blue is also the channel that tells the
    // two sources apart: the vertex colour gives about 8, while the material's diffuse blue of 1
    // would give about 64. Red and green come out nearly equal either way.
    EXPECT_TRUE(Near(PixelAndRestart(), Rgb(Ch(kVc, 16) * va, Ch(kVc, 8) * va, Ch(kVc, 0) * 0.5f * va)));
    // Unlit, a vertex without a colour is opaque white.
    Stage(0, kTopSelectArg1, kTaDiffuse, kTaDiffuse, kTopSelectArg1, kTaDiffuse, kTaDiffuse);
    // Begin has turned lighting off by now, so neither the light nor the material plays a part in
    // this draw.
    device->SetVertexShader(kFvfLit);
    const LVertex plain[4] = {
        {-1, 1, 0.5f, 0, 0, -1}, {1, 1, 0.5f, 0, 0, -1}, {1, -1, 0.5f, 0, 0, -1}, {-1, -1, 0.5f, 0, 0, -1}};
    ASSERT_EQ(device->DrawPrimitiveUP(GfxPrimitive::TriangleFan, 2, plain, sizeof(LVertex)), kOk);
    EXPECT_TRUE(Near(PixelAndRestart(), 0xFFFFFFFFu));
}

TEST_F(GlPipelineTest, LinearFogOnDepth) {
    device->SetRenderState(rs::kFogEnable, 1);
    device->SetRenderState(rs::kFogTableMode, kFogLinear);
    // Render states are 32-bit integers, so a float is passed as its bit pattern; a plain
    // conversion would turn 0.2 into 0.
    device->SetRenderState(rs::kFogStart, std::bit_cast<uint32_t>(0.2f));
    device->SetRenderState(rs::kFogEnd, std::bit_cast<uint32_t>(0.8f));
    device->SetRenderState(rs::kFogColor, 0xFF0000FFu);
    struct Case {
        float z, fog; // fog: share of the fog colour
    };
    // The fog share is (z - 0.2) / (0.8 - 0.2): none at 0.2, all at 0.8, and at 0.5 half, which
    // leaves red and blue at 128 each. No transforms are set, so the quad's z is the depth the fog
    // works on.
    for (const Case& c : {Case{0.2f, 0.0f}, Case{0.5f, 0.5f}, Case{0.8f, 1.0f}}) {
        device->SetRenderState(rs::kFogEnable, 1);
        device->SetRenderState(rs::kFogTableMode, kFogLinear);
        device->SetRenderState(rs::kFogStart, std::bit_cast<uint32_t>(0.2f));
        device->SetRenderState(rs::kFogEnd, std::bit_cast<uint32_t>(0.8f));
        device->SetRenderState(rs::kFogColor, 0xFF0000FFu);
        Stage(0, kTopSelectArg1, kTaDiffuse, kTaDiffuse, kTopSelectArg1, kTaDiffuse, kTaDiffuse);
        Quad(0xFFFF0000u, c.z);
        EXPECT_TRUE(Near(PixelAndRestart(), Rgb(1 - c.fog, 0, c.fog))) << c.z;
    }
}

TEST_F(GlPipelineTest, ScrolledAndProjectedTexels) {
    // 2 x 2 texels: red, green / blue, white.
    auto texture = Texture({0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu}, 2, 2);
    // Two coordinates: the third row moves u by half a texture.
    device->SetTexture(0, texture.get());
    Stage(0, kTopSelectArg1, kTaTexture, kTaDiffuse, kTopSelectArg1, kTaTexture, kTaDiffuse);
    Matrix4 scroll = Matrix4::Identity();
    // A pair of coordinates is taken as (u, v, 1), so this entry adds 0.5 to u. Pixel (4, 4) has u
    // = 0.14 and moves to 0.64, the right column; pixel (28, 28) goes from 0.89 to 1.39 and wraps
    // to 0.39, the left column.
    scroll.m[2][0] = 0.5f;
    device->SetTransform(kTransformTexture0, scroll);
    device->SetTextureStageState(0, tss::kTextureTransformFlags, 2);
    Quad(0xFFFFFFFFu);
    // Several pixels of one frame are compared here, hence Finish and Begin instead of
    // PixelAndRestart.
    auto px = Finish();
    EXPECT_TRUE(Near(px[4 * kW + 4], 0xFF00FF00u));   // top left shows the green texel
    EXPECT_TRUE(Near(px[28 * kW + 28], 0xFF0000FFu)); // bottom right the blue one
    Begin();
    // Camera-space positions through a projected transform (count 4): the
    // quad's clip-space corners map to the texture's; every output doubled
    // so that only the division by the fourth gives the texel.
    device->SetTexture(0, texture.get());
    Stage(0, kTopSelectArg1, kTaTexture, kTaDiffuse, kTopSelectArg1, kTaTexture, kTaDiffuse);
    // A position (x, y, z, 1) times this matrix gives (x + 1, 1 - y, 0, 2). The bottom-right
    // corner (1, -1) becomes (2, 2, 0, 2) and, divided by 2, the texture's corner (1, 1); the
    // top-left corner (-1, 1) becomes (0, 0).
    const Matrix4 project{{{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 0, 0}, {1, 1, 0, 2}}};
    device->SetTransform(kTransformTexture0, project);
    // The coordinates are now generated from the position, so the u and v that Quad puts into the
    // vertices are not used.
    device->SetTextureStageState(0, tss::kTexCoordIndex, kTciCameraSpacePosition);
    device->SetTextureStageState(0, tss::kTextureTransformFlags, 4 | kTtfProjected);
    Quad(0xFFFFFFFFu);
    px = Finish();
    EXPECT_TRUE(Near(px[4 * kW + 4], 0xFFFF0000u));
    EXPECT_TRUE(Near(px[4 * kW + 28], 0xFF00FF00u));
    EXPECT_TRUE(Near(px[28 * kW + 4], 0xFF0000FFu));
    Begin();
}

TEST_F(GlPipelineTest, AddressingAndFilters) {
    auto texture = Texture({0xFFFF0000u, 0xFF00FF00u}, 2, 1); // red | green
    struct Case {
        uint32_t address, filter;
        float u0, u1; // across the target
        int x;
        uint32_t want;
    };
    // The centre of pixel 16 lies at u = 0.516, or 1.031 texels. Texel centres lie at 0.5 and 1.5,
    // so green weighs 0.531 and red 0.469.
    const float mix = (16.5f / 32.0f) * 2.0f - 0.5f; // green's weight at the middle pixel, linear
    // Pixel 20 with u running from 0 to 2 has u = 20.5 / 32 * 2 = 1.28, which is red when wrapped
    // and green when clamped. The last row expects a filter of none to pick the nearest texel as
    // the point filter does: u = 0.516 is just inside the green half.
    const Case cases[] = {
        {kAddressWrap, kFilterPoint, 0, 2, 20, 0xFFFF0000u},  // u 1.28: wraps to red
        {kAddressClamp, kFilterPoint, 0, 2, 20, 0xFF00FF00u}, // clamped to green
        {kAddressWrap, kFilterPoint, 0, 2, 12, 0xFF00FF00u},  // u 0.78
        {kAddressClamp, kFilterLinear, 0, 1, 16, Rgb(1 - mix, mix, 0)},
        {kAddressClamp, kFilterNone, 0, 1, 16, 0xFF00FF00u},
    };
    for (const Case& c : cases) {
        device->SetTexture(0, texture.get());
        Stage(0, kTopSelectArg1, kTaTexture, kTaDiffuse, kTopSelectArg1, kTaTexture, kTaDiffuse);
        device->SetTextureStageState(0, tss::kAddressU, c.address);
        device->SetTextureStageState(0, tss::kAddressV, c.address);
        device->SetTextureStageState(0, tss::kMagFilter, c.filter);
        device->SetTextureStageState(0, tss::kMinFilter, c.filter);
        // Drawn by hand because Quad fixes u to the range 0 to 1, while the wrap and clamp cases
        // need it to reach 2.
        const CVertex v[4] = {{-1, 1, 0.5f, 0xFFFFFFFFu, c.u0, 0},
                              {1, 1, 0.5f, 0xFFFFFFFFu, c.u1, 0},
                              {1, -1, 0.5f, 0xFFFFFFFFu, c.u1, 1},
                              {-1, -1, 0.5f, 0xFFFFFFFFu, c.u0, 1}};
        device->SetVertexShader(kFvfColourTex);
        ASSERT_EQ(device->DrawPrimitiveUP(GfxPrimitive::TriangleFan, 2, v, sizeof(CVertex)), kOk);
        EXPECT_TRUE(Near(PixelAndRestart(c.x, kH / 2), c.want)) << c.address << " " << c.filter << " " << c.x;
    }
}

TEST_F(GlPipelineTest, MipLevelsByTheLodBias) {
    // 4 x 4 drawn over 32 x 32 is enlarged (level of detail -3); a bias of 4
    // picks level 1, unless the mip filter is none.
    auto texture = device->CreateTexture(4, 4, GfxFormat::A8R8G8B8, 3);
    ASSERT_NE(texture, nullptr);
    // Every level has a colour of its own, so the pixel tells which level was sampled.
    const uint32_t colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    for (int level = 0; level < 3; ++level) {
        // Sixteen texels fill level 0; the smaller levels read just the first part of the array,
        // with their own width as the row length.
        const std::vector<uint32_t> texels(16, colours[level]);
        ASSERT_EQ(texture->UpdateLevel(level, texels.data(), texture->LevelWidth(level)), kOk);
    }
    struct Case {
        float bias;
        uint32_t mip;
        uint32_t want;
    };
    // The first case shows level 0 because an enlarged texture has nothing finer to use. The other
    // two share the bias of 4, and the mip filter alone decides between levels 1 and 0.
    for (const Case& c : {Case{0.0f, kFilterPoint, colours[0]}, Case{4.0f, kFilterPoint, colours[1]},
                          Case{4.0f, kFilterNone, colours[0]}}) {
        device->SetTexture(0, texture.get());
        Stage(0, kTopSelectArg1, kTaTexture, kTaDiffuse, kTopSelectArg1, kTaTexture, kTaDiffuse);
        device->SetTextureStageState(0, tss::kMipFilter, c.mip);
        device->SetTextureStageState(0, tss::kMipMapLodBias, std::bit_cast<uint32_t>(c.bias));
        Quad(0xFFFFFFFFu);
        EXPECT_TRUE(Near(PixelAndRestart(), c.want)) << c.bias << " " << c.mip;
    }
}

// Checks the device's transforms against the CPU's: a green square is drawn through world, view
// and projection matrices, and red screen-space quads at nearly the same depth test where it
// landed and how deep.
TEST_F(GlPipelineTest, APointThroughLookAtAndPerspective) {
    const Matrix4 view = LookAtLH({3, 4, -10}, {0, 1, 0}, {0, 1, 0});
    const Matrix4 proj = PerspectiveFovLH(0.8f, 1.0f, 1.0f, 50.0f);
    const Vec3 point{0.5f, 1.3f, 0.2f};
    // The view comes first in the product, then the projection. The result gives the expected
    // place on screen and, in z, the expected depth.
    const Vec3 ndc = TransformCoord(point, Multiply(view, proj));
    // Maps -1 to 1 onto 0 to 32, with y turned over because rows count downwards.
    const int px = static_cast<int>((ndc.x + 1) / 2 * kW), py = static_cast<int>((1 - ndc.y) / 2 * kH);
    // Keeps the point clear of the border, so that the pixel looked up exists.
    ASSERT_TRUE(px > 2 && px < kW - 3 && py > 2 && py < kH - 3);
    device->SetRenderState(rs::kZEnable, kZTrue);
    device->SetTransform(kTransformView, view);
    device->SetTransform(kTransformProjection, proj);
    // The square is built around the origin, so this translation puts its centre on the point.
    device->SetTransform(kTransformWorld, Translation(point.x, point.y, point.z));
    Stage(0, kTopSelectArg1, kTaDiffuse, kTaDiffuse, kTopSelectArg1, kTaDiffuse, kTaDiffuse);
    // A small square around the point, facing the camera roughly.
    const CVertex v[4] = {{-0.5f, 0.5f, 0, 0xFF00FF00u, 0, 0},
                          {0.5f, 0.5f, 0, 0xFF00FF00u, 0, 0},
                          {0.5f, -0.5f, 0, 0xFF00FF00u, 0, 0},
                          {-0.5f, -0.5f, 0, 0xFF00FF00u, 0, 0}};
    device->SetVertexShader(kFvfColourTex);
    ASSERT_EQ(device->DrawPrimitiveUP(GfxPrimitive::TriangleFan, 2, v, sizeof(CVertex)), kOk);
    // Screen-space squares just behind and just in front of the point's depth.
    struct TVertex {
        float x, y, z, rhw;
        uint32_t colour;
    };
    // These vertices are already in pixels, and the world, view and projection matrices do not
    // move them; their z goes straight into the depth comparison.
    auto screenQuad = [&](float z, uint32_t colour) {
        const TVertex s[4] = {
            {0, 0, z, 1, colour}, {kW, 0, z, 1, colour}, {kW, kH, z, 1, colour}, {0, kH, z, 1, colour}};
        device->SetVertexShader(kFvfXyzRhw | kFvfDiffuse);
        ASSERT_EQ(device->DrawPrimitiveUP(GfxPrimitive::TriangleFan, 2, s, sizeof(TVertex)), kOk);
    };
    // The margin of 0.002 leaves room for depth rounding and for the slope of the square, whose
    // depth equals ndc.z just at its centre.
    screenQuad(ndc.z + 0.002f, 0xFFFF0000u); // behind: the point stays
    auto pixels = Finish();
    EXPECT_TRUE(Near(pixels[static_cast<size_t>(py * kW + px)], 0xFF00FF00u));
    // A red corner proves that the screen quad was drawn at all, so the green pixel above stands
    // for a passed depth comparison and not for a missing quad.
    EXPECT_TRUE(Near(pixels[2 * kW + 2], 0xFFFF0000u));
    Begin();
    // The second half draws the same square again with the red quad nearer. Begin has turned depth
    // testing off, and without it the red quad would win whatever its depth.
    device->SetRenderState(rs::kZEnable, kZTrue);
    device->SetTransform(kTransformView, view);
    device->SetTransform(kTransformProjection, proj);
    device->SetTransform(kTransformWorld, Translation(point.x, point.y, point.z));
    device->SetVertexShader(kFvfColourTex);
    Stage(0, kTopSelectArg1, kTaDiffuse, kTaDiffuse, kTopSelectArg1, kTaDiffuse, kTaDiffuse);
    ASSERT_EQ(device->DrawPrimitiveUP(GfxPrimitive::TriangleFan, 2, v, sizeof(CVertex)), kOk);
    screenQuad(ndc.z - 0.002f, 0xFFFF0000u); // in front: covers it
    pixels = Finish();
    EXPECT_TRUE(Near(pixels[static_cast<size_t>(py * kW + px)], 0xFFFF0000u));
    Begin();
}

TEST_F(GlPipelineTest, LineListFromADynamicBufferRelockedEachFrame) {
    struct LineVertex {
        float x, y, z;
        uint32_t colour;
    };
    std::unique_ptr<GfxVertexBuffer> vb;
    ASSERT_EQ(device->CreateVertexBuffer(2 * sizeof(LineVertex), kUsageDynamic, 0x42, GfxPool::SystemMem, vb),
              kOk);
    // The second round writes another colour into the same buffer: if the draw still used the
    // contents of the first lock, red would appear where green is expected.
    for (uint32_t colour : {0xFFFF0000u, 0xFF00FF00u}) {
        // A height of 0.03 lies at row 15.5, near the centre of a pixel row; a height of 0 would
        // fall on the border between rows 15 and 16.
        const LineVertex line[2] = {{-1, 0.03f, 0.5f, colour}, {1, 0.03f, 0.5f, colour}};
        void* p = nullptr;
        ASSERT_EQ(vb->Lock(0, 0, &p), kOk);
        std::memcpy(p, line, sizeof(line));
        vb->Unlock();
        Stage(0, kTopSelectArg1, kTaDiffuse, kTaDiffuse, kTopSelectArg1, kTaDiffuse, kTaDiffuse);
        device->SetStreamSource(0, vb.get(), sizeof(LineVertex));
        device->SetVertexShader(0x42);
        ASSERT_EQ(device->DrawPrimitive(GfxPrimitive::LineList, 0, 1), kOk);
        // The buffer holds two vertices, so a line starting at vertex 1 would need a third; the
        // draw has to be refused with an error.
        EXPECT_EQ(device->DrawPrimitive(GfxPrimitive::LineList, 1, 1), kInvalidArg); // past the stream
        const auto px = Finish();
        bool bFound = false;
        // Rows 13 to 19 of the middle column are searched, since the exact row a thin line lands
        // on may vary with the rasteriser.
        for (int y = kH / 2 - 3; y <= kH / 2 + 3; ++y)
            bFound = bFound || Near(px[static_cast<size_t>(y * kW + kW / 2)], colour);
        EXPECT_TRUE(bFound) << std::hex << colour;
        Begin();
    }
}

} // namespace
