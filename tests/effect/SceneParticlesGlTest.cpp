// The scene particle sequence and the drop sparkle drawn headless on the GL
// backend: the running sequence lights the picture round the own character,
// a sparkling item lights its cell.
#include "EngineLibs/OBJ/ChrModelInfo.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "effect/EffectManager.h"
#include "effect/ParticleManager.h"
#include "fixtures/HeadlessWindow.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "platform/Random.h"
#include "platform/Window.h"
#include "player/PcManager.h"
#include "world/Camera.h"
#include "world/Map.h"
#include "world/SceneTint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Renders particles through one headless GL device and judges the result by counting pixels that
// differ from the background. SetUp points the global device at it and swaps small made-up
// particle types and player models into the global managers, and TearDown puts the saved state
// back. A test starts an effect through the same globals the program uses, lets Draw advance and
// render some frames, and passes the last picture to LitInTheMiddle. Each test first draws a case
// that must stay dark, so that the later light can only come from the effect it started.
constexpr int kSceneW = 128, kSceneH = 128;
constexpr uint32_t kSceneBackground = 0xFF202020u;
constexpr int kSceneTypes = 20;
constexpr int kSceneMyId = 1001;

class SceneParticlesGlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Without a window s_device stays null, and SetUp then skips each test instead of failing
        // it.
        if (!fixtures::OpenHeadlessWindow("scene particles gl test", kSceneW, kSceneH))
            return;
        s_device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kSceneW, kSceneH});
    }
    static void TearDownTestSuite() {
        // The device has to go before the video system it was created on is shut down.
        s_device.reset();
        plat::QuitVideo();
    }
    void SetUp() override {
        using namespace plat;
        device = s_device.get();
        // TearDown runs even after a skip, so it makes the same null check; otherwise it would
        // restore values that were never saved.
        if (device == nullptr)
            GTEST_SKIP() << "no GL context";
        m_pSaved = g_pDevice;
        g_pDevice = device;
        ASSERT_EQ(g_ParticleManager.CreateBuffers(), kOk);
        // A soft white dot for every type; the types emit upward all the time.
        m_dot = device->CreateTexture(16, 16, GfxFormat::A8R8G8B8);
        ASSERT_NE(m_dot, nullptr);
        std::vector<uint32_t> texels(16 * 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // The centre lies between texels at 7.5. Texel (7,7) is 0.707 away, giving d =
                // 0.088 and an alpha of 232; corner (0,0) gives d = 1.33, which the max turns into
                // 0.
                const float d = std::hypot(static_cast<float>(x) - 7.5f, static_cast<float>(y) - 7.5f) / 8.0f;
                const auto a = static_cast<uint32_t>(std::lround(255.0f * std::max(0.0f, 1.0f - d)));
                texels[static_cast<size_t>(y * 16 + x)] = a << 24 | 0xFFFFFF;
            }
        ASSERT_EQ(m_dot->Update(texels.data(), 16), kOk);
        g_ParticleManager.m_pParticleData = std::make_unique<CParticleData[]>(kSceneTypes);
        g_ParticleManager.m_iParticle_Data_Count = g_ParticleManager.m_nDataCount = kSceneTypes;
        for (int n = 0; n < kSceneTypes; ++n) {
            CParticleData& data = g_ParticleManager.m_pParticleData[n];
            ParticleAttr& a = data.m_Attr;
            // Attributes not assigned below stay zero, so all the types behave alike and differ
            // only in their number.
            std::memset(&a, 0, sizeof(a));
            a.m_iParticleType = n;
            a.m_iRenderMode = kSpaceRender;
            a.m_iEmitRate = 60;
            a.m_fLifeTime = 1.0f;
            a.m_fSpeed = 3.0f;
            a.m_fSpreadAngle = 40.0f;
            a.m_fSizeStart = a.m_fSizeEnd = 1.0f;
            for (int c = 0; c < 3; ++c)
                a.m_ColorStart[c] = a.m_ColorEnd[c] = 1.0f;
            a.m_fAlphaStart = a.m_fAlphaEnd = 1.0f;
            a.m_iRotateDir = 2;
            // This is a borrowed pointer; m_dot keeps ownership and must outlive the particle
            // types.
            data.m_pTexture = m_dot.get();
        }
        // Players of 10 x 16 x 10 units.
        m_savedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        // Moving the arrays out keeps the real models alive in the fixture; moving them back in
        // TearDown also frees the test's own arrays.
        m_savedPcInfo = std::move(g_Player_Manager.m_pPcModelInfo);
        m_savedNpcInfo = std::move(g_Player_Manager.m_pNpcModelInfo);
        g_Player_Manager.m_pPcModelInfo = std::make_unique<ChrModelInfo[]>(Player_Manager::kPlayerModelCount);
        g_Player_Manager.m_pNpcModelInfo = std::make_unique<ChrModelInfo[]>(Player_Manager::kNpcModelCount);
        for (int i = 0; i < Player_Manager::kPlayerModelCount; ++i) {
            ChrModelInfo& info = g_Player_Manager.m_pPcModelInfo[i];
            info.m_vBoundMin[0] = info.m_vBoundMin[2] = -5.0f;
            info.m_vBoundMax[0] = info.m_vBoundMax[2] = 5.0f;
            info.m_vBoundMax[1] = 16.0f;
        }
        g_Pc.m_MyEntry.nUnique = kSceneMyId;
        g_Pc.m_MyEntry.nIndex = 0;
        g_Pc.m_MyCharacter.m_bPC = 1;
        g_Pc.m_MyCharacter.m_nTableIndex = CPcManager::kOwnIndex;
        g_Pc.m_MyCharacter.m_matWorld = Matrix4::Identity();
        // The sequence state is global, so it is cleared here and again in TearDown to keep a
        // started run from carrying over into another test.
        g_EffectManager.m_bSceneRunning = 0;
        g_EffectManager.m_fSceneTime = 0.0f;
        g_EffectManager.m_nSceneStep = 0;
        m_savedWidth = g_Pc.m_nMapWidth;
        m_savedSize = g_Map.m_nMapSize;
        m_savedLoaded = g_Map.m_bLoaded.load();
        m_savedFlag = g_Map.m_byMapFlag;
        g_Map.m_byMapFlag = 0;
        m_savedYaw = g_Camera.m_fYaw;
        m_savedPitch = g_Camera.m_fPitch;
        g_Camera.m_fYaw = 0.0f;
        g_Camera.m_fPitch = 0.0f;
        // A fixed seed gives each test the same sequence of random numbers.
        plat::CrtSrand(3);
    }
    void TearDown() override {
        if (device == nullptr)
            return;
        // The types go before m_dot does, because they point at its texture.
        g_ParticleManager.ReleaseData();
        m_dot.reset();
        g_EffectManager.m_bSceneRunning = 0;
        g_EffectManager.m_fSceneTime = 0.0f;
        g_EffectManager.m_nSceneStep = 0;
        CPcManager::InitPcEntry(g_Pc.m_MyEntry);
        g_Player_Manager.m_pPcModelInfo = std::move(m_savedPcInfo);
        g_Player_Manager.m_pNpcModelInfo = std::move(m_savedNpcInfo);
        g_App.m_nGameMode = m_savedMode;
        g_Pc.m_nMapWidth = m_savedWidth;
        g_Map.m_nMapSize = m_savedSize;
        g_Map.m_bLoaded = m_savedLoaded;
        g_Map.m_byMapFlag = m_savedFlag;
        g_Camera.m_fYaw = m_savedYaw;
        g_Camera.m_fPitch = m_savedPitch;
        g_pDevice = m_pSaved;
    }

    // Frames of 20 ms through the scene step and the particle pass, looking
    // at the point from 30 units in front; the last picture.
    std::vector<uint32_t> Draw(const plat::Vec3& at, int nFrames) {
        using namespace plat;
        device->SetTransform(kTransformView, LookAtLH({at.x, at.y + 4.0f, at.z - 30.0f},
                                                      {at.x, at.y + 4.0f, at.z}, {0, 1, 0}));
        // At 30 units a field of view of 0.785 radians shows about 12.4 units to each side of the
        // centre, so the middle half of the picture covers roughly 6.2 units each way.
        device->SetTransform(kTransformProjection, PerspectiveFovLH(0.785f, 1.0f, 1.0f, 200.0f));
        GfxLight light;
        light.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        light.direction[0] = 0.0f, light.direction[1] = -1.0f, light.direction[2] = 0.0f;
        device->SetLight(0, light);
        device->LightEnable(0, true);
        device->SetRenderState(rs::kAmbient, 0xFFFFFFFFu);
        device->SetRenderState(rs::kCullMode, kCullNone);
        g_Map.SetRenderPreset(24);
        device->SetRenderState(rs::kAlphaBlendEnable, 1);
        for (int f = 0; f < nFrames; ++f) {
            // Each frame starts from a cleared picture, so the pixels read back show only the last
            // one, while the particles keep their state between frames.
            device->Clear(kClearTarget | kClearZBuffer, kSceneBackground, 1.0f, 0);
            device->BeginScene();
            // The sequence is stepped before the particles, so a system it starts is already part
            // of this frame's particle pass. Thirty frames add up to 0.6 seconds.
            g_EffectManager.UpdateSceneSequence(0.02f);
            g_ParticleManager.FrameMove(0.02f);
            device->EndScene();
        }
        device->LightEnable(0, false);
        std::vector<uint32_t> px;
        // A fatal assertion cannot be used here because the function returns a value.
        EXPECT_EQ(device->ReadBackBuffer(px), kOk);
        return px;
    }
    // Pixels other than the background in the middle half of the picture.
    static int LitInTheMiddle(const std::vector<uint32_t>& px) {
        int n = 0;
        // Rows and columns 32 to 95 are scanned, 4096 pixels in all. Only the colour bits are
        // compared, so the alpha read back does not matter.
        for (int y = kSceneH / 4; y < 3 * kSceneH / 4; ++y)
            for (int x = kSceneW / 4; x < 3 * kSceneW / 4; ++x)
                n += (px[static_cast<size_t>(y * kSceneW + x)] & 0xFFFFFF) != (kSceneBackground & 0xFFFFFF);
        return n;
    }

    // Shared by the whole suite; the raw pointer below is each test's view of it and is null when
    // there is no GL context.
    static inline std::unique_ptr<plat::GfxDevice> s_device;
    plat::GfxDevice* device = nullptr;
    plat::GfxDevice* m_pSaved = nullptr;
    std::unique_ptr<plat::GfxTexture> m_dot;
    std::unique_ptr<ChrModelInfo[]> m_savedPcInfo;
    std::unique_ptr<ChrModelInfo[]> m_savedNpcInfo;
    int m_savedMode = 0;
    float m_savedYaw = 0.0f;
    float m_savedPitch = 0.0f;
    int m_savedWidth = 0;
    int m_savedSize = 0;
    uint8_t m_savedLoaded = 0;
    uint8_t m_savedFlag = 0;
};

TEST_F(SceneParticlesGlTest, TheRunningSequenceLightsTheOwnCharacter) {
    const plat::Vec3 me{0.0f, 0.0f, 0.0f};
    EXPECT_EQ(LitInTheMiddle(Draw(me, 30)), 0) << "nothing runs";
    // The sequence is started through the scene tint's message handler, and the frames drawn next
    // carry it forward.
    g_SceneTint.HandleMessage(2, 0);
    const std::vector<uint32_t> lit = Draw(me, 30);
    EXPECT_EQ(g_ParticleManager.m_vecParticleSystem.size(), 2u);
    EXPECT_GT(LitInTheMiddle(lit), 100);
    // Particle systems live in the global manager, so they are removed before another test can
    // draw them.
    g_ParticleManager.RemoveAllParticleSys();
}

TEST_F(SceneParticlesGlTest, TheSparkleShowsAtItsCell) {
    g_Map.m_nMapSize = 64;
    g_Pc.m_nMapWidth = 128;
    g_Map.m_bLoaded = 1;
    // Cells are 8 units wide and 4 more reach the middle, so column 5, row 3 lies at x = 44, z =
    // 28. The call below names the same cell as 3 * 128 + 5 = 389, with the map width of 128 as
    // the row length.
    const plat::Vec3 cell{5 * 8 + 4.0f, 0.0f, 3 * 8 + 4.0f};
    g_EffectManager.AddDropItemEffect(0x10009D08, 3 * 128 + 5);
    // This item code gets no sparkle although its cell is valid, which shows that the code decides
    // and not the position.
    EXPECT_EQ(LitInTheMiddle(Draw(cell, 20)), 0) << "another item code";
    g_EffectManager.AddDropItemEffect(0x10009D03, 3 * 128 + 5);
    EXPECT_GT(LitInTheMiddle(Draw(cell, 20)), 50);
    // Looking 60 units to the side puts the sparkle far outside the 12.4 units in view. One frame
    // is enough, as the sparkle is already running.
    EXPECT_EQ(LitInTheMiddle(Draw({cell.x + 60.0f, 0.0f, cell.z}, 1)), 0) << "only at its cell";
    g_ParticleManager.RemoveAllParticleSys();
}

} // namespace
