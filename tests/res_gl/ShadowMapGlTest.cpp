// A sample NPC drawn headless on the GL backend with shadow maps on: the
// draw's shadow pass leaves its silhouette in the character's 64 x 64
// target, and the rest of the target keeps the clear colour.
#include "EngineLibs/OBJ/Character.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "fixtures/CharacterSlots.h"
#include "fixtures/HeadlessWindow.h"
#include "fixtures/SampleFolder.h"
#include "pack/FileManager.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "platform/Window.h"
#include "player/PcManager.h"
#include "world/Map.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The window and its back buffer take the shadow target's own size, so TargetPixels can copy one
// texel to one pixel.
constexpr int kSize = Player_Manager::kShadowSize;
// White, compared without the alpha byte; a pixel of any other colour counts as drawn.
constexpr uint32_t kClearRgb = 0xFFFFFFu;

// One device serves the suite and stands in g_pDevice meanwhile. If the window or device cannot be
// made, s_device stays null and the test skips.
class ShadowMapGlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!fixtures::OpenHeadlessWindow("shadow map gl test", kSize, kSize))
            return;
        s_device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kSize, kSize});
        if (s_device == nullptr)
            return;
        s_pSaved = g_pDevice;
        g_pDevice = s_device.get();
        s_nSavedShadow = g_App.m_Settings.sShadow;
        // Set before Create and before the draw; teardown puts the saved value back.
        g_App.m_Settings.sShadow = 2;
        // The process id keeps test processes running side by side from sharing a folder, which
        // teardown deletes whole.
        s_dir = std::filesystem::temp_directory_path() / ("verholt-shadow-gl-" + std::to_string(::getpid()));
        if (fixtures::OpenSampleFolder(s_dir))
            g_Player_Manager.Create(""); // makes every character's shadow target
    }
    // The order matters: buffers and shadow targets go while their device still lives, and
    // g_pDevice is put back before s_device is destroyed, so the global never points at a dead
    // device.
    static void TearDownTestSuite() {
        CCharacter::ReleaseSharedPartBuffers();
        for (CCharacter& c : g_Map.m_NpcTable)
            c.m_Shadow.Release();
        for (CCharacter& c : g_Pc.m_PcCharacter)
            c.m_Shadow.Release();
        g_Pc.m_MyCharacter.m_Shadow.Release();
        // The character tables as the program starts with them.
        std::destroy_at(&g_Player_Manager);
        // Built again in place, so that the global is a live object for later code and for its own
        // destructor at exit.
        std::construct_at(&g_Player_Manager);
        g_FileManager.CloseAll();
        std::filesystem::remove_all(s_dir);
        g_App.m_Settings.sShadow = s_nSavedShadow;
        g_pDevice = s_pSaved;
        s_device.reset();
        plat::QuitVideo();
    }

    // The shadow target's picture, drawn 1:1 onto the back buffer.
    std::vector<uint32_t> TargetPixels(plat::GfxTexture* texture) {
        using namespace plat;
        GfxDevice& d = *s_device;
        struct Vertex {
            float x, y, z, rhw, u, v;
        };
        // Pre-transformed vertices have pixel centres at whole coordinates, so the quad runs from
        // -0.5 to 63.5. Pixel 0 then samples u = 0.5 / 64, the centre of texel 0; corners at 0 and
        // 64 would sample on texel edges.
        const float lo = -0.5f, hi = static_cast<float>(kSize) - 0.5f;
        const Vertex quad[4] = {{lo, lo, 0.0f, 1.0f, 0.0f, 0.0f},
                                {hi, lo, 0.0f, 1.0f, 1.0f, 0.0f},
                                {lo, hi, 0.0f, 1.0f, 0.0f, 1.0f},
                                {hi, hi, 0.0f, 1.0f, 1.0f, 1.0f}};
        d.BeginScene();
        // Black, unlike the target's clear colour: pixels the quad failed to cover would count as
        // drawn and show up as strays.
        d.Clear(kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0);
        d.SetRenderState(rs::kLighting, 0);
        d.SetRenderState(rs::kZEnable, kZFalse);
        // The texel's colour must arrive unchanged, whatever its alpha.
        d.SetRenderState(rs::kAlphaBlendEnable, 0);
        d.SetRenderState(rs::kCullMode, kCullNone);
        d.SetTexture(0, texture);
        d.SetTexture(1, nullptr);
        // Takes the texture alone, since the quad's vertices carry no colour to modulate with.
        d.SetTextureStageState(0, tss::kColorOp, kTopSelectArg1);
        d.SetTextureStageState(0, tss::kColorArg1, kTaTexture);
        d.SetTextureStageState(0, tss::kAlphaOp, kTopSelectArg1);
        d.SetTextureStageState(0, tss::kAlphaArg1, kTaTexture);
        d.SetTextureStageState(0, tss::kTextureTransformFlags, kTtfDisable);
        d.SetTextureStageState(0, tss::kMagFilter, kFilterPoint);
        d.SetTextureStageState(0, tss::kMinFilter, kFilterPoint);
        // Must match Vertex: four floats of position with rhw, then one set of texture
        // coordinates.
        d.SetVertexShader(kFvfXyzRhw | (1u << kFvfTexCountShift));
        EXPECT_EQ(d.DrawPrimitiveUP(GfxPrimitive::TriangleStrip, 2, quad, sizeof(Vertex)), kOk);
        d.EndScene();
        std::vector<uint32_t> px;
        EXPECT_EQ(d.ReadBackBuffer(px), kOk);
        return px;
    }

    static std::unique_ptr<plat::GfxDevice> s_device;
    static plat::GfxDevice* s_pSaved;
    static std::filesystem::path s_dir;
    static int16_t s_nSavedShadow;
};

std::unique_ptr<plat::GfxDevice> ShadowMapGlTest::s_device;
plat::GfxDevice* ShadowMapGlTest::s_pSaved = nullptr;
std::filesystem::path ShadowMapGlTest::s_dir;
int16_t ShadowMapGlTest::s_nSavedShadow = 0;

TEST_F(ShadowMapGlTest, TheSilhouetteFillsTheTargetInsideItsBoundsOnly) {
    if (s_device == nullptr)
        GTEST_SKIP() << "no GL context";
    // Kind 4 is the model drawn below, so its absence stands for a failed load.
    if (g_Player_Manager.GetNpcModelInfo(4) == nullptr)
        GTEST_SKIP() << "the sample folder did not load";
    const int savedMode = g_App.m_nGameMode;
    g_App.m_nGameMode = CClientApp::kModeWorld;
    // Cells are numbered row by row, so this is column 10, row 10. With 8 units a cell its centre
    // is 10 * 8 + 4 = 84, the x and z given to the NPC below.
    g_Pc.m_MyEntry.nCell = 10 * g_Pc.m_nMapWidth + 10;
    StoreFrameTime(500000);

    // A farmer (kind 4) on the own cell.
    chrtest::ScopedNpc npc(30, 4);
    g_Map.m_NpcInfo[30].cell = g_Pc.m_MyEntry.nCell;
    g_Map.m_NpcInfo[30].uniq = 930;
    ASSERT_TRUE(npc.chr.CreateNonPlayer());
    ASSERT_TRUE(npc.chr.m_Shadow.IsMade());
    npc.chr.m_matWorld = plat::Matrix4::Identity();
    npc.chr.m_matWorld.m[3][0] = 84.0f;
    npc.chr.m_matWorld.m[3][2] = 84.0f;
    npc.chr.m_nFrame = 0;
    for (int i = 0; i < CCharacter::kParts; ++i)
        g_Player_Manager.RequestTexture(0, g_Player_Manager.GetPartTexture(&npc.chr, i));

    plat::GfxDevice& d = *s_device;
    d.SetTransform(plat::kTransformView,
                   plat::LookAtLH({84.0f, 14.0f, 54.0f}, {84.0f, 5.0f, 84.0f}, {0, 1, 0}));
    d.SetTransform(plat::kTransformProjection, plat::PerspectiveFovLH(0.7853982f, 1.0f, 1.0f, 500.0f));
    d.BeginScene();
    d.Clear(plat::kClearTarget | plat::kClearZBuffer, 0xFF000000u, 1.0f, 0);
    // The pose has to be made before Render; the bounds below are measured from the same pose.
    ASSERT_TRUE(npc.chr.AnimateSkeleton());
    npc.chr.Render(1, 30); // the shadow pass runs at its end
    d.EndScene();

    // Where the posed vertices fall in the target.
    const plat::Matrix4 m = plat::Multiply(npc.chr.m_matShadowViewProj, npc.chr.m_matShadowProj);
    // The bounds come from part 0 alone, so the stray check relies on the whole silhouette lying
    // within that part.
    const int vertices = g_Player_Manager.GetPartVertexCount(&npc.chr, 0, 0);
    ASSERT_GT(vertices, 0);
    // The call names no character, so the positions are read before another one is posed.
    const float* pos = CCharacter::SkinnedPositions(0);
    // Starts inside out, so the first vertex sets all four bounds.
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (int v = 0; v < vertices; ++v) {
        const float* p = pos + 3 * v;
        // Row vector times matrix, with the translation in row 3; z is left out because only the
        // place in the picture counts.
        const float x = p[0] * m.m[0][0] + p[1] * m.m[1][0] + p[2] * m.m[2][0] + m.m[3][0];
        const float y = p[0] * m.m[0][1] + p[1] * m.m[1][1] + p[2] * m.m[2][1] + m.m[3][1];
        const float w = p[0] * m.m[0][3] + p[1] * m.m[1][3] + p[2] * m.m[2][3] + m.m[3][3];
        // A vertex at or behind the eye plane would make the division below meaningless.
        ASSERT_GT(w, 0.0f);
        // Maps -1..1 to 0..64 and turns y over, as rows count downwards: x / w = 0 gives 32, y / w
        // = 1 gives row 0.
        const float px = (x / w + 1.0f) * 0.5f * kSize, py = (1.0f - y / w) * 0.5f * kSize;
        x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
    }
    // The fitted projection keeps the figure inside the target.
    EXPECT_GE(x0, 0.0f);
    EXPECT_LE(x1, static_cast<float>(kSize));
    EXPECT_GE(y0, 0.0f);
    EXPECT_LE(y1, static_cast<float>(kSize));

    const std::vector<uint32_t> px = TargetPixels(npc.chr.m_Shadow.GetTexture());
    ASSERT_EQ(px.size(), static_cast<size_t>(kSize * kSize));
    int inside = 0, strayed = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            if ((px[static_cast<size_t>(y * kSize + x)] & 0xFFFFFFu) == kClearRgb)
                continue;
            // Pixel x spans x to x + 1 and counts as inside if it touches the bounds. With x0 =
            // 10.4 and x1 = 20.6, pixels 10 to 20 are inside, 9 and 21 are not.
            const bool inBounds = x + 1 >= x0 && x <= x1 && y + 1 >= y0 && y <= y1;
            (inBounds ? inside : strayed) += 1;
        }
    // More than 204 of the 4096 pixels, so a few specks do not pass for a figure.
    EXPECT_GT(inside, kSize * kSize / 20) << "the silhouette is drawn";
    EXPECT_EQ(strayed, 0) << "outside the figure the clear colour stays";

    npc.chr.Remove();
    g_Pc.m_MyEntry.nCell = -1;
    g_App.m_nGameMode = savedMode;
}

} // namespace
