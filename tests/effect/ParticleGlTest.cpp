// Particles drawn headless on the GL backend: point sizes in pixels, and a
// point, a line and a quad system side by side against a committed picture
// (VERHOLT_UPDATE_GOLDEN=1 writes it anew).
#include "app/D3DApplication.h"
#include "effect/ParticleManager.h"
#include "fixtures/GoldenImage.h"
#include "fixtures/HeadlessWindow.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "platform/Random.h"
#include "platform/Window.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

constexpr int kW = 256, kH = 256;

// The window and the GL device are made once for the suite and shared by its tests, so a test that
// resizes the device has to put the size back. Each test lends the device to g_pDevice and hands
// the earlier one back afterwards.
class ParticleGlTest : public ::testing::Test {
protected:
    // Without a window s_device stays null, and SetUp then skips each test instead of failing it.
    static void SetUpTestSuite() {
        if (!fixtures::OpenHeadlessWindow("particle gl test", kW, kH))
            return;
        s_device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kW, kH});
    }
    static void TearDownTestSuite() {
        s_device.reset();
        plat::QuitVideo();
    }
    void SetUp() override {
        device = s_device.get();
        if (device == nullptr)
            GTEST_SKIP() << "no GL context";
        m_pSaved = g_pDevice;
        g_pDevice = device;
    }
    // The particle data is released while g_pDevice still points at the device of this suite.
    void TearDown() override {
        g_ParticleManager.ReleaseData();
        g_pDevice = m_pSaved;
    }

    // Pixels brighter than black and their bounding box.
    struct Cover {
        int count = 0, width = 0, height = 0;
    };
    // Alpha is masked out, so opaque black counts as uncovered. The box starts inside out: when
    // nothing is covered, a 600 wide picture gives a width of -1 - 600 + 1 = -600, which matches
    // no expected side.
    static Cover Covered(const std::vector<uint32_t>& px, int w, int h) {
        Cover c;
        int x0 = w, y0 = h, x1 = -1, y1 = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((px[static_cast<size_t>(y * w + x)] & 0xFFFFFF) != 0) {
                    ++c.count;
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        c.width = x1 - x0 + 1;
        c.height = y1 - y0 + 1;
        return c;
    }

    static inline std::unique_ptr<plat::GfxDevice> s_device;
    plat::GfxDevice* device = nullptr;
    plat::GfxDevice* m_pSaved = nullptr;
};

// The size of a scaled point is a fraction of the viewport height: 600 x 0.05 = 30 pixels, and 600
// x 1 = 600 is held to the maximum of 64. Each size is drawn at two distances and must come out
// the same, because the default scale factors do not let distance count.
TEST_F(ParticleGlTest, ScaledPointsTakeTheirSizeFromTheViewportHeightWithinTheMaximum) {
    using namespace plat;
    ASSERT_EQ(device->Reset(600, 600), kOk);
    std::unique_ptr<GfxVertexBuffer> vb;
    ASSERT_EQ(device->CreateVertexBuffer(12, kUsageWriteOnly, kFvfXyz, GfxPool::Managed, vb), kOk);
    device->SetTransform(kTransformView, Matrix4::Identity());
    device->SetTransform(kTransformProjection, PerspectiveFovLH(0.785f, 1.0f, 0.1f, 2000.0f));
    device->SetRenderState(rs::kLighting, 0);
    device->SetRenderState(rs::kZEnable, kZFalse);
    device->SetRenderState(rs::kPointSpriteEnable, 1);
    device->SetRenderState(rs::kPointScaleEnable, 1);
    device->SetTexture(0, nullptr);
    struct Case {
        float fSize, fDistance;
        int nSide;
    } cases[] = {{1.0f, 5.0f, 64}, {1.0f, 500.0f, 64}, {0.05f, 5.0f, 30}, {0.05f, 800.0f, 30}};
    for (const Case& c : cases) {
        device->Clear(kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0);
        device->BeginScene();
        // The render state is an integer, so the float goes in as its bit pattern, not as a
        // rounded number.
        device->SetRenderState(rs::kPointSize, std::bit_cast<uint32_t>(c.fSize));
        device->SetTransform(kTransformWorld, Translation(0.0f, 0.0f, c.fDistance));
        device->SetStreamSource(0, vb.get(), 12);
        device->SetVertexShader(kFvfXyz);
        EXPECT_EQ(device->DrawPrimitive(GfxPrimitive::PointList, 0, 1), kOk);
        device->EndScene();
        std::vector<uint32_t> px;
        ASSERT_EQ(device->ReadBackBuffer(px), kOk);
        const Cover cover = Covered(px, 600, 600);
        EXPECT_EQ(cover.width, c.nSide) << c.fSize << " at " << c.fDistance;
        EXPECT_EQ(cover.height, c.nSide) << c.fSize << " at " << c.fDistance;
        // Width and height alone would also fit a hollow or round shape; the pixel count proves a
        // filled square.
        EXPECT_EQ(cover.count, c.nSide * c.nSide) << c.fSize << " at " << c.fDistance;
    }
    device->SetRenderState(rs::kPointSpriteEnable, 0);
    device->SetRenderState(rs::kPointScaleEnable, 0);
    // The device is shared, and the picture test reads back kW by kH pixels.
    ASSERT_EQ(device->Reset(kW, kH), kOk);
}

// Fills three definitions by hand, runs 60 steps of 0.02 s and compares the last frame with the
// stored picture. At 40 particles a second each step adds 0.8, so the carry between frames decides
// when a particle appears. After 1.2 s the oldest ones have reached lives of 0.8 to 1.2 s, so
// births, ramps and deaths all show.
TEST_F(ParticleGlTest, PointLineAndQuadSystemsSideBySide) {
    using namespace plat;
    ASSERT_EQ(g_ParticleManager.CreateBuffers(), kOk);
    g_ParticleManager.m_pParticleData = std::make_unique<CParticleData[]>(3);
    g_ParticleManager.m_iParticle_Data_Count = g_ParticleManager.m_nDataCount = 3;
    // A soft white dot.
    std::unique_ptr<GfxTexture> dot = device->CreateTexture(32, 32, GfxFormat::A8R8G8B8);
    ASSERT_NE(dot, nullptr);
    std::vector<uint32_t> texels(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The centre lies between texels 15 and 16, which keeps the dot symmetric. The four
            // middle texels get alpha 244, and the corners, more than 16 away, are held at 0.
            const float d = std::hypot(static_cast<float>(x) - 15.5f, static_cast<float>(y) - 15.5f) / 16.0f;
            const auto a = static_cast<uint32_t>(std::lround(255.0f * std::max(0.0f, 1.0f - d)));
            texels[static_cast<size_t>(y * 32 + x)] = a << 24 | 0xFFFFFF;
        }
    ASSERT_EQ(dot->Update(texels.data(), 32), kOk);
    const int32_t modes[3] = {kPointRender, kLineRender, kSpaceRender};
    const float colours[3][3] = {{1.0f, 0.6f, 0.2f}, {0.3f, 1.0f, 0.4f}, {0.3f, 0.5f, 1.0f}};
    for (int n = 0; n < 3; ++n) {
        CParticleData& data = g_ParticleManager.m_pParticleData[n];
        ParticleAttr& a = data.m_Attr;
        std::memset(&a, 0, sizeof(a));
        a.m_iParticleType = 100 + n;
        a.m_iRenderMode = modes[n];
        a.m_iEmitRate = 40;
        a.m_fLifeTime = 1.0f, a.m_fLifeTimeVar = 0.2f;
        a.m_fSpeed = 4.0f, a.m_fSpeedVar = 1.0f;
        a.m_fSpreadAngle = 25.0f;
        // Point sizes are fractions of the viewport height, here about 15 pixels shrinking to 5,
        // while the other two modes take world units.
        a.m_fSizeStart = n == 0 ? 0.06f : 0.8f;
        a.m_fSizeEnd = n == 0 ? 0.02f : 0.3f;
        a.m_vAccelStart[1] = -2.0f;
        for (int c = 0; c < 3; ++c) {
            a.m_ColorStart[c] = colours[n][c];
            a.m_ColorEnd[c] = colours[n][c] * 0.5f;
        }
        a.m_fAlphaStart = 1.0f;
        a.m_fAlphaEnd = 0.2f;
        data.m_pTexture = modes[n] == kLineRender ? nullptr : dot.get();
        g_ParticleManager.AddParticleSys(n, {-4.5f + 4.5f * static_cast<float>(n), 0.0f, 0.0f}, -1, 0.0f,
                                         100.0f);
    }
    g_Camera.m_fYaw = 0.0f;
    g_Camera.m_fPitch = 0.0f;
    const uint8_t savedFlag = g_Map.m_byMapFlag;
    g_Map.m_byMapFlag = 0;
    device->SetTransform(kTransformView,
                         LookAtLH({0.0f, 3.0f, -16.0f}, {0.0f, 3.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
    device->SetTransform(kTransformProjection, PerspectiveFovLH(0.785f, 1.0f, 1.0f, 200.0f));
    GfxLight light;
    light.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.direction[0] = 0.0f, light.direction[1] = -1.0f, light.direction[2] = 0.0f;
    device->SetLight(0, light);
    device->LightEnable(0, true);
    // Particle colours are multiplied by the ambient light, so full white leaves them as defined.
    device->SetRenderState(rs::kAmbient, 0xFFFFFFFFu);
    device->SetRenderState(rs::kCullMode, kCullNone);
    g_Map.SetRenderPreset(24);
    device->SetRenderState(rs::kAlphaBlendEnable, 1);
    // Seeded right before the first frame, since the picture depends on the whole sequence of
    // random numbers.
    plat::CrtSrand(1);
    std::vector<uint32_t> px;
    for (int f = 0; f < 60; ++f) {
        device->Clear(kClearTarget | kClearZBuffer, 0xFF202020u, 1.0f, 0);
        device->BeginScene();
        // FrameMove draws as well as moves, so it has to run between BeginScene and EndScene.
        g_ParticleManager.FrameMove(0.02f);
        device->EndScene();
    }
    ASSERT_EQ(device->ReadBackBuffer(px), kOk);
    g_Map.m_byMapFlag = savedFlag;
    g_Camera.m_fPitch = -0.3f;
    device->LightEnable(0, false);
    EXPECT_EQ(g_ParticleManager.m_vecParticleSystem.size(), 3u);
    const std::filesystem::path file =
        std::filesystem::path(VERHOLT_SOURCE_DIR) / "tests" / "effect" / "golden" / "particles.png";
    fixtures::MatchGoldenImage(px, kW, kH, file, 2, 0.0);
    // The systems point into the definitions and go first. The definitions hold a plain pointer to
    // the dot, which dies with this function, so it is cleared before TearDown releases the data.
    // Definition 1 has no texture to clear.
    g_ParticleManager.RemoveAllParticleSys();
    g_ParticleManager.m_pParticleData[0].m_pTexture = nullptr;
    g_ParticleManager.m_pParticleData[2].m_pTexture = nullptr;
}

} // namespace
