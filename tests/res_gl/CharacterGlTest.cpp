// Characters drawn headless on the GL backend: the highlight's brighter
// part, a faint character over the clear colour, and the sample model 0
// holding the sword against a committed picture (VERHOLT_UPDATE_GOLDEN=1
// writes it anew).
#include "EngineLibs/OBJ/Character.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "app/GameRules.h"
#include "fixtures/CharacterSlots.h"
#include "fixtures/GoldenImage.h"
#include "fixtures/WorldGlFixture.h"
#include "platform/GfxDevice.h"
#include "platform/Image.h"
#include "platform/MathOps.h"
#include "platform/Window.h"
#include "player/PcManager.h"
#include "world/Map.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

using namespace chrtest;

namespace {

constexpr int kW = 256, kH = 256;
constexpr int kChannelSlack = 24;
constexpr double kDifferingShare = 0.003;

class CharacterGlTest : public ::testing::Test {
protected:
    // One device for the suite: the sample's buffers are made on it.
    static void SetUpTestSuite() {
        if (s_gl.Open("character gl test", kW, kH, "verholt-chr-gl"))
            g_Player_Manager.Create("");
    }
    static void TearDownTestSuite() {
        CCharacter::ReleaseSharedPartBuffers();
        s_gl.Close();
    }
    void SetUp() override {
        device = s_gl.Device();
        if (device == nullptr)
            GTEST_SKIP() << "no GL context";
        if (g_Player_Manager.GetPlayerModelInfo(0) == nullptr)
            GTEST_SKIP() << "the sample folder did not load";
        m_nSavedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        using namespace plat;
        // The scene's states for characters: both windings, the diffuse
        // alpha modulating the texture's.
        device->SetRenderState(rs::kCullMode, kCullNone);
        device->SetTextureStageState(0, tss::kAlphaOp, kTopModulate);
        device->SetTextureStageState(0, tss::kAlphaArg1, kTaTexture);
        device->SetTextureStageState(0, tss::kAlphaArg2, kTaDiffuse);
        device->SetRenderState(rs::kZEnable, kZTrue);
        device->SetRenderState(rs::kZFunc, kCmpLessEqual);
        device->SetRenderState(rs::kLighting, 1);
        device->SetRenderState(rs::kAlphaBlendEnable, 1);
        device->SetRenderState(rs::kSrcBlend, kBlendSrcAlpha);
        device->SetRenderState(rs::kDestBlend, kBlendInvSrcAlpha);
        device->SetTextureStageState(0, tss::kMagFilter, kFilterLinear);
        device->SetTextureStageState(0, tss::kMinFilter, kFilterLinear);
        g_Map.ResetLight(0);
        device->SetLight(0, g_Map.m_Light);
        device->LightEnable(0, true);
        device->SetRenderState(rs::kAmbient, 0xFF606060u);
        // Looking at the character's chest from the front and a little above.
        device->SetTransform(kTransformView, LookAtLH({0.0f, 14.0f, -30.0f}, {0.0f, 9.0f, 0.0f}, {0, 1, 0}));
        device->SetTransform(kTransformProjection, PerspectiveFovLH(0.7853982f, 1.0f, 1.0f, 500.0f));
    }
    void TearDown() override {
        if (device == nullptr || g_Player_Manager.GetPlayerModelInfo(0) == nullptr)
            return;
        g_Pc.m_nTargetIndex = -1;
        g_App.m_nGameMode = m_nSavedMode;
    }
    // Model 0 in its bare parts, posed at frame nFrame of its stand motion.
    static void Dress(CCharacter& c, int nFrame) {
        for (int i = 0; i < CCharacter::kParts; ++i) {
            c.m_nPartItem[i] = g_Player_Manager.GetDefaultPart(&c, i);
            c.RefreshPart(i);
            const ItemMaterial m = g_Player_Manager.GetPartMaterial(&c, i);
            c.m_PartMtrl[i].diffuse = {m.diffuse[0], m.diffuse[1], m.diffuse[2], m.diffuse[3]};
            c.m_PartMtrl[i].ambient = {m.ambient[0], m.ambient[1], m.ambient[2], m.ambient[3]};
        }
        c.CreatePcState();
        c.SetMotion(0);
        c.m_nFrame = nFrame;
        c.m_fFrac = 0.0f;
        c.m_fOwnDist = 0.0f;
    }
    std::vector<uint32_t> Frame(CCharacter& c, uint32_t clear) {
        // In the world a texture's first bind starts its load: the first
        // frame may draw parts black.
        for (int i = 0; i < CCharacter::kParts; ++i)
            g_Player_Manager.RequestTexture(1, g_Player_Manager.GetPartTexture(&c, i));
        for (int s = 0; s < 4; ++s) {
            const int item = c.GetHeldItem(s);
            if (item >= 0)
                g_Player_Manager.RequestTexture(1, g_Player_Manager.m_ItemModels[item].m_nTexture);
        }
        device->BeginScene();
        device->Clear(plat::kClearTarget | plat::kClearZBuffer, clear, 1.0f, 0);
        c.AnimateSkeleton();
        c.Render(0, 0);
        device->EndScene();
        std::vector<uint32_t> px;
        EXPECT_EQ(device->ReadBackBuffer(px), plat::kOk);
        return px;
    }

    plat::GfxDevice* device = nullptr;
    static fixtures::WorldGlSuite s_gl;

private:
    int m_nSavedMode = 0;
};

fixtures::WorldGlSuite CharacterGlTest::s_gl;

int Channel(uint32_t p, int shift) {
    return static_cast<int>(p >> shift & 0xFF);
}

// The brightest pixel's sum of channels (the body under the light).
size_t Brightest(const std::vector<uint32_t>& px) {
    size_t best = 0;
    int bestSum = -1;
    for (size_t i = 0; i < px.size(); ++i) {
        const int sum = Channel(px[i], 0) + Channel(px[i], 8) + Channel(px[i], 16);
        if (sum > bestSum && sum < 3 * 200) {
            bestSum = sum;
            best = i;
        }
    }
    return best;
}

TEST_F(CharacterGlTest, HighlightedPartIsBrighterByItsAlpha) {
    ScopedPlayer p(3, 0);
    Dress(p.chr, 0);
    const std::vector<uint32_t> plain = Frame(p.chr, 0xFF000000u);
    const size_t at = Brightest(plain);
    ASSERT_GT(Channel(plain[at], 0) + Channel(plain[at], 8) + Channel(plain[at], 16), 0);
    g_Pc.m_bTargetIsPc = 1;
    g_Pc.m_nTargetIndex = 3;
    const std::vector<uint32_t> lit = Frame(p.chr, 0xFF000000u);
    // current + current alpha (1) x current: twice as bright, at most 255.
    for (int shift : {0, 8, 16})
        EXPECT_NEAR(Channel(lit[at], shift), std::min(255, 2 * Channel(plain[at], shift)), 3) << shift;
}

TEST_F(CharacterGlTest, ModeOneIsDrawnAtAQuarterOverTheClear) {
    ScopedPlayer p(3, 0);
    Dress(p.chr, 0);
    const std::vector<uint32_t> solid = Frame(p.chr, 0xFF204080u);
    const size_t at = Brightest(solid);
    g_Pc.m_PcTable[3].byState = 1;
    const std::vector<uint32_t> faint = Frame(p.chr, 0xFF204080u);
    g_Pc.m_PcTable[3].byState = 0;
    const uint32_t clear = 0xFF204080u;
    for (int shift : {0, 8, 16}) {
        const float want = 0.25f * Channel(solid[at], shift) + 0.75f * Channel(clear, shift);
        EXPECT_NEAR(Channel(faint[at], shift), want, 3.0f) << shift;
    }
}

TEST_F(CharacterGlTest, SampleModelHoldingTheSwordMatchesItsPicture) {
    ScopedPlayer p(3, 0);
    Dress(p.chr, 4);
    constexpr int kSwordCode = 0x01010001; // kind 1, class 1, type 0, number 1
    ASSERT_EQ(p.chr.EquipItemModel(kSwordCode, 0, 255), 0);
    p.chr.m_pPcState->flags[4] = 1; // drawn: in the hand
    p.chr.SetMotion(0);
    p.chr.m_nFrame = 4;
    const std::vector<uint32_t> px = Frame(p.chr, 0xFF303840u);

    const std::filesystem::path file =
        std::filesystem::path(VERHOLT_SOURCE_DIR) / "tests" / "ui" / "golden" / "character_sword.png";
    fixtures::MatchGoldenImage(px, kW, kH, file, kChannelSlack, kDifferingShare);
}

// A sword swung down beside the character across five frames of an attack
// leaves its ribbon: the trail pass draws over pixels the character left
// clear. (The sample blade runs along y; its anchors span the guard's
// width in x.)
TEST_F(CharacterGlTest, AnAttackWithTheSwordLeavesATrail) {
    ScopedPlayer p(3, 0);
    Dress(p.chr, 4);
    constexpr int kSwordCode = 0x01010001;
    ASSERT_EQ(p.chr.EquipItemModel(kSwordCode, 0, 255), 0);
    p.chr.m_pPcState->flags[4] = 1;
    p.chr.m_Action.code = 294;
    const uint32_t clear = 0xFF303840u;
    Frame(p.chr, clear); // the textures load
    ASSERT_NE(p.chr.m_pPcState->trail[0].anchorA[0], p.chr.m_pPcState->trail[0].anchorB[0]);
    const uint32_t savedTime = g_dwFrameTime;
    auto draw = [&](int k) {
        StoreFrameTime(savedTime + 20u * static_cast<uint32_t>(k + 1));
        device->BeginScene();
        device->Clear(plat::kClearTarget | plat::kClearZBuffer, clear, 1.0f, 0);
        p.chr.AnimateSkeleton();
        p.chr.m_matHand[0] = plat::Translation(8.0f, 14.0f - 3.0f * static_cast<float>(k), 0.0f);
        p.chr.Render(0, 0);
        device->SetTransform(plat::kTransformWorld, plat::Matrix4::Identity());
        device->SetVertexShader(322);
        g_Map.SetRenderPreset(18);
        p.chr.UpdateWeaponTrail();
        g_Map.SetRenderPreset(19);
        device->EndScene();
        std::vector<uint32_t> px;
        EXPECT_EQ(device->ReadBackBuffer(px), plat::kOk);
        return px;
    };
    std::vector<uint32_t> px;
    for (int k = 0; k < 5; ++k)
        px = draw(k);
    EXPECT_EQ(p.chr.m_pPcState->trail[0].columnCount, 33);
    p.chr.m_Action.code = 0; // standing: no trail
    const std::vector<uint32_t> still = draw(4);
    ASSERT_EQ(px.size(), still.size());
    // The same pose: what differs is the ribbon, right of the character.
    int trail = 0, left = 0;
    for (size_t i = 0; i < px.size(); ++i)
        if (px[i] != still[i]) {
            ++trail;
            left += static_cast<int>(i % kW) < kW / 2;
        }
    EXPECT_GT(trail, 200);
    EXPECT_EQ(left, 0);
    StoreFrameTime(savedTime);
}

} // namespace
