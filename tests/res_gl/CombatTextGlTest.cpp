// Combat text and a skill-name strip headless on the GL backend over sample
// map 1: a damage number and a hit mark over the own character, drawn with
// the sample's pictures where their positions are computed, and a strip at rest.
#include "EngineLibs/OBJ/Character.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "effect/CombatText.h"
#include "effect/SkillNameStrip.h"
#include "fixtures/ObservedCalls.h"
#include "fixtures/WorldGlFixture.h"
#include "platform/GfxDevice.h"
#include "platform/GfxSprite.h"
#include "platform/MathOps.h"
#include "platform/Window.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

// Renders the sample map from one fixed camera, lets combat text or a skill-name strip draw over
// it, and reads single pixels back to check place and colour. The window, device and map are
// opened once for the suite, while each test gets a newly set up own character in cell (20, 30)
// and puts the shared managers back afterwards. Frame draws and returns the picture, At picks a
// pixel from it, and a frame without text serves as the reference for blended colours.
constexpr int kCombatW = 640, kCombatH = 480;
// Written to the own entry in SetUp and passed to the Add calls, so the effects land on the own
// character.
constexpr int kCombatOwnId = 10;

// Signed channels of 0 to 255, so that a difference such as red minus green may go below zero.
struct Rgb {
    int r, g, b;
};

class CombatTextGlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!s_gl.Open("combat text test", kCombatW, kCombatH, "verholt-combat-gl"))
            return;
        // The player tables are shared by the process and are made only if model 0 is not there
        // yet.
        if (g_Player_Manager.GetPlayerModelInfo(0) == nullptr)
            g_Player_Manager.Create("");
        s_bMap = fixtures::LoadSampleMap(s_gl.Device());
    }
    static void TearDownTestSuite() {
        // Map and part buffers are released while the device still exists; Close comes last.
        if (s_gl.Device() != nullptr) {
            fixtures::FreeSampleMap();
            CCharacter::ReleaseSharedPartBuffers();
        }
        s_gl.Close();
    }

    void SetUp() override {
        device = s_gl.Device();
        if (device == nullptr)
            GTEST_SKIP() << "no GL context";
        if (!s_bMap)
            GTEST_SKIP() << "the sample folder did not load here";
        // Made only once the skip checks have passed, and held in an optional so that TearDown can
        // end it at a chosen point.
        world.emplace(*device, g_InterfaceManager.m_pSprite);
        m_nSavedResolution = g_App.m_nResolutionIndex;
        // Saved before the lines below overwrite the entry's index and unique number.
        m_savedEntry = g_Pc.m_MyEntry;
        g_App.m_nResolutionIndex = 0;
        CMyCharacter& own = g_Pc.m_MyCharacter;
        own.Destroy();
        own.m_bPC = 1;
        own.m_nTableIndex = CCharacter::kOwnIndex;
        g_Pc.m_MyEntry.nIndex = 0;
        g_Pc.m_MyEntry.nUnique = kCombatOwnId;
        own.CreatePcState();
        // The middle of cell (20, 30) with cells 8 units wide: x = 164, z = 244, at the terrain's
        // height there. Frame aims the camera at the same cell.
        own.m_matWorld =
            plat::Translation(20 * 8.0f + 4.0f, g_Map.GetTerrainHeight(20, 30), 30 * 8.0f + 4.0f);
        own.m_bActive = 1;
        TakeObservedCalls();
    }
    void TearDown() override {
        // TearDown also runs after a skip in SetUp. Nothing was saved then, so restoring would
        // write default values over the globals.
        if (device == nullptr || !s_bMap)
            return;
        CCombatText& text = g_InterfaceManager.m_CombatText;
        for (auto& t : text.m_pTexture)
            t.reset();
        text.m_pQuadVB.reset();
        text.m_pQuadIB.reset();
        // Cleared together with the textures, so the flag does not claim pictures that were just
        // released.
        text.m_bTexturesLoaded = 0;
        for (auto& m : text.m_OwnHitMark)
            m = CCombatText::HitMark{};
        for (auto& n : text.m_OwnNumber)
            n = CCombatText::Number{};
        text.m_nOwnHitMarks = text.m_nOwnNumbers = 0;
        CSkillNameStrip& strip = g_InterfaceManager.m_SkillNameStrip;
        for (auto& t : strip.m_pTexture)
            t.reset();
        for (auto& s : strip.m_Slot)
            s = CSkillNameStrip::Slot{};
        g_Pc.m_MyCharacter.Destroy();
        g_Pc.m_MyCharacter.m_nTableIndex = CCharacter::kOwnIndex;
        // Put back after Destroy, so the character is taken down while the test's entry is still
        // in place.
        g_Pc.m_MyEntry = m_savedEntry;
        g_App.m_nResolutionIndex = m_nSavedResolution;
        world.reset();
        TakeObservedCalls();
    }

    // The terrain round the own cell, then what the step draws; the picture.
    std::vector<uint32_t> Frame(void (*pDraw)()) {
        // The view is set anew on each call with the same values, so a pixel position means the
        // same spot of ground in two frames of one test.
        g_Camera.SetDefaultView();
        EXPECT_EQ(g_Camera.InitView(device, 20, 30), plat::kOk);
        g_Camera.SetView(0.9f, -0.35f, 70.0f);
        g_Camera.UpdateView();
        EXPECT_TRUE(g_Map.UpdateVisibleArea(20, 30));
        device->Clear(plat::kClearTarget | plat::kClearZBuffer, 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(device->BeginScene(), plat::kOk);
        g_Camera.ApplyPendingTransforms();
        g_Map.Render();
        // A plain function pointer takes only lambdas without captures, which is why the tests
        // reach their objects through the globals. Null leaves the bare terrain.
        if (pDraw != nullptr)
            pDraw();
        EXPECT_EQ(device->EndScene(), plat::kOk);
        std::vector<uint32_t> px;
        EXPECT_EQ(device->ReadBackBuffer(px), plat::kOk);
        return px;
    }
    static Rgb At(const std::vector<uint32_t>& px, int x, int y) {
        EXPECT_TRUE(x >= 0 && x < kCombatW && y >= 0 && y < kCombatH) << x << "," << y;
        // EXPECT_TRUE only records the failure and goes on, so this return keeps the read inside
        // the picture.
        if (x < 0 || x >= kCombatW || y < 0 || y >= kCombatH)
            return {};
        // Rows are stored one after another, 640 pixels each, with red in bits 16 to 23, green in
        // 8 to 15 and blue in 0 to 7.
        const uint32_t c = px[static_cast<size_t>(y * kCombatW + x)];
        return {static_cast<int>(c >> 16 & 0xFF), static_cast<int>(c >> 8 & 0xFF),
                static_cast<int>(c & 0xFF)};
    }

    plat::GfxDevice* device = nullptr;
    std::optional<fixtures::ScopedWorldFrame> world;
    static fixtures::WorldGlSuite s_gl;
    static bool s_bMap;

private:
    int m_nSavedResolution = 0;
    PcTableEntry m_savedEntry;
};

fixtures::WorldGlSuite CombatTextGlTest::s_gl;
bool CombatTextGlTest::s_bMap = false;

TEST_F(CombatTextGlTest, ANumberAndAHitMarkOverTheOwnCharacter) {
    CCombatText& text = g_InterfaceManager.m_CombatText;
    ASSERT_EQ(text.LoadTextures(), plat::kOk);
    // Taken before anything is added: the ground colour that shows through the translucent digits.
    const std::vector<uint32_t> ground = Frame(nullptr);
    text.AddDamageOnPlayer(88, kCombatOwnId, 0.0f, 0);
    text.AddHitMarkOnPlayer(5, kCombatOwnId, 0.0f, 0);
    ScreenPos head;
    g_ChatManager.GetActorScreenPos(head, kCombatOwnId, -1, 1);
    // A quarter second into its flight: the number 12.5 pixels higher, the
    // mark on its way up.
    const std::vector<uint32_t> shown = Frame([] { g_InterfaceManager.m_CombatText.Render(0.25f); });

    // The top bar of each 8 (RedNumber's glyph: 3 x 3 blocks from (2, 2))
    // at alpha 170 over the ground.
    const int y = static_cast<int>(static_cast<float>(head.y) - 12.5f) + 3;
    // The two 16-pixel cells meet at head.x, so the left digit starts at head.x - 16. Offset 5 is
    // the first pixel of the glyph's second block, since the first covers 2 to 4.
    for (int x : {head.x + 5, head.x - 16 + 5}) {
        const Rgb c = At(shown, x, y);
        const Rgb under = At(ground, x, y);
        EXPECT_GE(c.r, 160) << x << "," << y;
        EXPECT_GT(c.r - c.g, 30) << x << "," << y;
        // Alpha 170 of 255 is two thirds: a glyph green of 64 gives 42, plus a third of the
        // ground's green. Over a ground green of 90 that makes 72, give or take 4.
        EXPECT_NEAR(c.g, 64 * 2 / 3 + under.g / 3, 4) << x << "," << y;
    }
    // Between the two digits' glyphs (pixels 13..15 of the left cell): the ground.
    const Rgb gap = At(shown, head.x - 2, y);
    // head.x - 2 is pixel 14 of the left cell, the middle of the gap.
    const Rgb gapUnder = At(ground, head.x - 2, y);
    EXPECT_NEAR(gap.r, gapUnder.r, 2);

    // The red disc of the mark where its position projects.
    const CCombatText::HitMark& mark = text.m_OwnHitMark[0];
    // A mark with no life left would make the position below meaningless, so the test stops here.
    ASSERT_GT(mark.fLife, 0.0f);
    const plat::Vec3 ndc =
        plat::TransformCoord(mark.vPos, plat::Multiply(g_Camera.m_matView, g_Camera.m_matProj));
    // Maps -1..1 to 0..640, so 0 lands on column 320. The row is flipped because screen y grows
    // downward: ndc.y = 0.5 gives row 120.
    const int mx = static_cast<int>((ndc.x + 1.0f) * 0.5f * kCombatW);
    const int my = static_cast<int>((1.0f - ndc.y) * 0.5f * kCombatH);
    const Rgb m = At(shown, mx, my);
    EXPECT_GE(m.r, 200) << mx << "," << my;
    EXPECT_LT(m.g, 120) << mx << "," << my;
}

TEST_F(CombatTextGlTest, AStripAtRest) {
    CSkillNameStrip& strip = g_InterfaceManager.m_SkillNameStrip;
    ASSERT_EQ(strip.LoadTextures(), plat::kOk);
    ASSERT_NE(strip.m_pTexture[0], nullptr) << "the knight strip of model index 0";
    EXPECT_EQ(strip.m_pTexture[2], nullptr) << "none for another race";
    strip.Show(0.0f, 1);
    // The strip is drawn between the sprite's Begin and End, which the test supplies itself, and a
    // single step of 0.6 brings it to rest.
    const std::vector<uint32_t> shown = Frame([] {
        g_InterfaceManager.m_pSprite->Begin();
        g_InterfaceManager.m_SkillNameStrip.Render(0.6f);
        g_InterfaceManager.m_pSprite->End();
    });
    // At rest at (775 - 300, 180): the resting column's green plate.
    const Rgb plate = At(shown, 475 + 8, 180 + 8);
    // Compared without tolerance, unlike the blended digits: the terrain behind must not tint the
    // plate.
    EXPECT_EQ(plate.r, 0x20);
    EXPECT_EQ(plate.g, 0x80);
    EXPECT_EQ(plate.b, 0x40);
    // Its white outline-free text: the first letter's top-left block.
    const Rgb ink = At(shown, 475 + 14 + 1, 180 + 16 + 1);
    EXPECT_EQ(ink.r, 0xFF);
    EXPECT_EQ(ink.g, 0xFF);
}

} // namespace
