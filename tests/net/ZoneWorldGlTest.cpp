// The world's characters drawn headless on the GL backend: the client runs
// in process against the local test server (a child process) on the
// sample's map 1. The own character, NPCs and bot players stand on the
// terrain with their shadows, a mark floats over a bot, and the bots of
// two other guilds and of the own guild wear their guild's colour.
#include "ZoneFixture.h"

#include "EngineLibs/OBJ/MyCharacterMessages.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "app/InputManager.h"
#include "app/WorldLock.h"
#include "effect/BillboardManager.h"
#include "effect/EffectManager.h"
#include "effect/ParticleManager.h"
#include "fixtures/AddedCombatText.h"
#include "fixtures/GoldenImage.h"
#include "fixtures/HeadlessWindow.h"
#include "platform/GfxDevice.h"
#include "platform/GfxSprite.h"
#include "platform/InputFeed.h"
#include "platform/MathOps.h"
#include "platform/SyntheticInput.h"
#include "platform/Window.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/GuildManager.h"
#include "world/Camera.h"
#include "world/Map.h"
#include "world/MiniMap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace sessiontest;

constexpr int kWorldW = 640, kWorldH = 480;
// Bots of the sample zone: guilds 8 and 9, and the own guild 7.
constexpr int kBlueBot = 9010, kGreenBot = 9011, kOwnGuildBot = 9012;
// NPCs of the sample zone that do not walk, within 8 cells of the own
// character (nearer ones cast shadows): the storyteller and a pony.
constexpr int kStoryteller = 5013, kPony = 5014;

using Pixels = std::vector<uint32_t>;
using ScreenSpot = std::pair<int, int>;

class ZoneWorldGlTest : public zonetest::ZoneTest {
protected:
    ZoneWorldGlTest() : ZoneTest("verholt-zone-world-gl") {}
    void SetUp() override {
        ZoneTest::SetUp();
        if (!fixtures::OpenHeadlessWindow("zone world test", kWorldW, kWorldH))
            GTEST_SKIP() << "no window";
        std::unique_ptr<plat::GfxDevice> device =
            plat::CreateGfxDevice(plat::GfxBackend::Gl, {kWorldW, kWorldH});
        if (device == nullptr)
            GTEST_SKIP() << "no GL context";
        m_bReady = true;
        m_nSavedShadow = g_App.m_Settings.sShadow;
        m_pSavedSprite = std::move(g_App.m_pSprite);
        g_App.m_pSprite = device->CreateSprite();
        ASSERT_TRUE(OpenSampleWorld(std::move(device)));
        g_Pc.LoadCharacterTextures();
    }
    void TearDown() override {
        g_Pc.m_bNoOwnDungeonMark = g_Pc.m_bNoOwnGroundMark = 0;
        StopClient();
        if (m_bReady) {
            for (OverheadMark& m : g_Pc.m_OverheadMark)
                m = OverheadMark{};
            g_App.m_Settings.sShadow = m_nSavedShadow;
            g_App.m_pSprite = std::move(m_pSavedSprite);
            CloseSampleWorld();
            plat::QuitVideo();
        }
        ZoneTest::TearDown();
    }

    // One world frame through the game's camera (with the over-head marks),
    // read back. Without characters the draw list is empty for the frame.
    Pixels Frame(bool bCharacters, bool bMarks = false) {
        plat::GfxDevice& d = *m_device;
        std::unique_ptr<ChrSortEntry[]> kept;
        if (!bCharacters) {
            kept = std::move(g_Player_Manager.m_pSortList);
            g_Player_Manager.m_pSortList = std::make_unique<ChrSortEntry[]>(Player_Manager::kSortEntryCount);
        }
        g_Map.ResetLight(0);
        d.SetLight(0, g_Map.m_Light);
        d.LightEnable(0, true);
        d.Clear(plat::kClearTarget | plat::kClearZBuffer, 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(d.BeginScene(), plat::kOk);
        g_Camera.ApplyPendingTransforms();
        g_Map.Render();
        if (bMarks)
            g_Pc.DrawOverheadMarks();
        EXPECT_EQ(d.EndScene(), plat::kOk);
        if (!bCharacters)
            g_Player_Manager.m_pSortList = std::move(kept);
        Pixels px;
        EXPECT_EQ(d.ReadBackBuffer(px), plat::kOk);
        return px;
    }
    // Two frames under a shadow setting (the shadow maps of the first are
    // projected in the second), the second read back.
    Pixels ShadowFrame(int nSetting) {
        g_App.m_Settings.sShadow = static_cast<int16_t>(nSetting);
        Frame(true);
        return Frame(true);
    }

    static ScreenSpot Screen(const plat::Vec3& p) {
        const plat::Vec3 ndc =
            plat::TransformCoord(p, plat::Multiply(g_Camera.m_matView, g_Camera.m_matProj));
        return {static_cast<int>((ndc.x + 1.0f) * 0.5f * kWorldW),
                static_cast<int>((1.0f - ndc.y) * 0.5f * kWorldH)};
    }
    static bool OnScreen(ScreenSpot p) {
        return p.first >= 0 && p.first < kWorldW && p.second >= 0 && p.second < kWorldH;
    }
    static uint32_t At(const Pixels& px, ScreenSpot p) {
        return px[static_cast<size_t>(p.second * kWorldW + p.first)] & 0x00FFFFFFu;
    }
    static int Channel(uint32_t c, int n) { return static_cast<int>(c >> (16 - 8 * n) & 0xFF); }
    static int Brightness(uint32_t c) { return Channel(c, 0) + Channel(c, 1) + Channel(c, 2); }
    static plat::Vec3 Feet(const CCharacter& c) {
        return {c.m_matWorld.m[3][0], c.m_matWorld.m[3][1], c.m_matWorld.m[3][2]};
    }
    static plat::Vec3 Chest(const CCharacter& c) {
        const plat::Vec3 f = Feet(c);
        return {f.x, f.y + 9.0f, f.z};
    }
    // The middle of a bot's body (model 0's body spans 9 to 16.5 units up).
    static plat::Vec3 Torso(const CCharacter& c) {
        const plat::Vec3 f = Feet(c);
        return {f.x, f.y + 12.5f, f.z};
    }
    // The points of a square of screen pixels round a centre.
    static std::vector<ScreenSpot> Around(ScreenSpot centre, int nHalf, int nStep = 1) {
        std::vector<ScreenSpot> out;
        for (int dy = -nHalf; dy <= nHalf; dy += nStep)
            for (int dx = -nHalf; dx <= nHalf; dx += nStep) {
                const ScreenSpot p{centre.first + dx, centre.second + dy};
                if (OnScreen(p))
                    out.push_back(p);
            }
        return out;
    }
    static const CCharacter& Bot(int nId) { return g_Pc.m_PcCharacter[g_Pc.FindPcIndex(nId)]; }
    static const CCharacter* Npc(int nId) {
        for (int i = 0; i < CMapBase::kNpcSlots; ++i)
            if (g_Map.m_NpcInfo[i].uniq == nId && g_Map.m_NpcTable[i].m_bActive)
                return &g_Map.m_NpcTable[i];
        return nullptr;
    }

    std::unique_ptr<plat::GfxSprite> m_pSavedInterfaceSprite;

private:
    bool m_bReady = false;
    std::unique_ptr<plat::GfxSprite> m_pSavedSprite;
    int16_t m_nSavedShadow = 1;
};

TEST_F(ZoneWorldGlTest, CharactersShadowsAMarkAndGuildColoursOnSampleMap1) {
    e2e::Child server;
    // The own guild holds a dungeon: its mark lies under the own character.
    ASSERT_TRUE(EnterZone(server, {.args = {"--dungeon-guild", "7"},
                                   .zoneFile = VERHOLT_SOURCE_DIR "/tools/testserver/zone.txt"}));

    // In the world on map 1 with the still NPCs, the guild bots and the
    // records of guilds 8 and 9.
    const auto present = [](int id) { return g_Pc.FindPcIndex(id) < CPcManager::kMaxPcs; };
    ASSERT_TRUE(FramesUntil([&] {
        return g_App.m_nGameMode == CClientApp::kModeWorld && g_Map.m_bLoaded && g_Map.m_nLoadedMap == 1 &&
               g_Pc.m_MyCharacter.m_bActive == 1 && present(kBlueBot) && present(kGreenBot) &&
               present(kOwnGuildBot) && Npc(kStoryteller) != nullptr && Npc(kPony) != nullptr &&
               g_GuildManager.FindGuild(8) >= 0 && g_GuildManager.FindGuild(9) >= 0;
    })) << Record();
    // A few more frames: the arrivals' motions and the textures settle.
    int nSettleFrames = 0;
    FramesUntil([&] { return ++nSettleFrames > 30; });

    std::lock_guard world(g_csWorld);
    EXPECT_EQ(g_Pc.m_MyEntry.nUnique, 1001);
    const CCharacter& own = g_Pc.m_MyCharacter;
    // The texture loads start with the first binds.
    Frame(true);
    Frame(true);
    const CCharacter* npcs[2] = {Npc(kStoryteller), Npc(kPony)};
    ASSERT_TRUE(npcs[0] != nullptr && npcs[1] != nullptr);
    const CCharacter* drawn[] = {&own, npcs[0], npcs[1], &Bot(kBlueBot)};
    {
        // The ground marks (the own guild holds a dungeon) drawn with their
        // blocks whole and with the triangles beside their pictures left out,
        // their turn held still: the same pixels.
        float angles[CMapBase::kGroundMarks];
        for (int i = 0; i < CMapBase::kGroundMarks; ++i)
            angles[i] = g_Map.m_GroundMarks[i].fAngle;
        const auto frameAtAngles = [&] {
            for (int i = 0; i < CMapBase::kGroundMarks; ++i)
                g_Map.m_GroundMarks[i].fAngle = angles[i];
            return Frame(true);
        };
        g_Map.m_bGroundMarkCull = false;
        const Pixels whole = frameAtAngles();
        EXPECT_EQ(g_Map.m_nGroundMarkTrianglesLeftOut, 0u);
        g_Map.m_bGroundMarkCull = true;
        const Pixels culled = frameAtAngles();
        EXPECT_GT(g_Map.m_nGroundMarkTrianglesLeftOut, 0u);
        size_t differing = 0;
        for (size_t i = 0; i < whole.size() && i < culled.size(); ++i)
            differing += whole[i] != culled[i];
        EXPECT_EQ(whole.size(), culled.size());
        EXPECT_EQ(differing, 0u);
        EXPECT_EQ(frameAtAngles(), culled) << "frames at one turn are alike";
    }
    // The ground marks turn from frame to frame; they stay off for the
    // comparisons below.
    g_Pc.m_bNoOwnDungeonMark = g_Pc.m_bNoOwnGroundMark = 1;
    for (int32_t& guild : g_GuildManager.m_nDungeonGuild)
        guild = -1;
    g_Map.ClearGroundMarks();
    // The placed objects (houses, the tower) would stand in front of some of
    // the characters.
    g_Map.ClearObjects();
    g_App.m_Settings.sShadow = 0;
    const Pixels terrain = Frame(false);
    const Pixels plain = ShadowFrame(0);
    for (const CCharacter* c : drawn) {
        const ScreenSpot at = Screen(Chest(*c));
        ASSERT_TRUE(OnScreen(at)) << c->m_nTableIndex;
        int differing = 0;
        for (const ScreenSpot& p : Around(at, 2))
            differing += At(plain, p) != At(terrain, p);
        EXPECT_GT(differing, 10) << "character " << c->m_nTableIndex << " at " << at.first << ","
                                 << at.second;
    }

    // Under settings 1 and 2 the ground round the feet darkens where the
    // shadows fall; under 0 nothing but the characters differs from the
    // terrain there.
    for (const int setting : {1, 2}) {
        // Setting 2 draws into shadow targets, which the options make when
        // it is chosen.
        if (setting == 2)
            g_Player_Manager.CreateShadowTargets();
        const Pixels shaded = ShadowFrame(setting);
        if (setting == 1) {
            // The blob shadows drawn together show what each character's
            // own draws show.
            EXPECT_NE(g_Map.m_pBlobShadowVB, nullptr) << "drawn together";
            // Triangles beside each shadow's picture were left out of it.
            EXPECT_GT(g_Map.m_nBlobShadowTrianglesLeftOut, 0u);
            EXPECT_GT(g_Map.m_nBlobShadowTriangles, 0u);
            g_Map.m_bBlobShadowsTogether = false;
            const Pixels own = ShadowFrame(setting);
            g_Map.m_bBlobShadowsTogether = true;
            size_t differing = 0;
            for (size_t i = 0; i < own.size() && i < shaded.size(); ++i)
                differing += own[i] != shaded[i];
            EXPECT_EQ(own.size(), shaded.size());
            EXPECT_EQ(differing, 0u);
        }
        for (const CCharacter* c : drawn) {
            int darker = 0, lighter = 0;
            for (const ScreenSpot& p : Around(Screen(Feet(*c)), 24)) {
                const int delta = Brightness(At(shaded, p)) - Brightness(At(plain, p));
                darker += delta < -6;
                lighter += delta > 6;
            }
            EXPECT_GT(darker, 20) << "setting " << setting << ", character " << c->m_nTableIndex << " bPC "
                                  << int{c->m_bPC} << " kind " << c->GetModelIndex();
            EXPECT_LT(lighter, darker / 10 + 1) << "setting " << setting;
        }
    }
    const Pixels again = ShadowFrame(0);
    EXPECT_EQ(again, plain) << "no shadow under setting 0";

    // A mark of kind 3 over the blue guild's bot: the sheet's cell 3 shows
    // above its head.
    g_App.m_Settings.sShadow = 0;
    g_Pc.AddOverheadMark(-1, kBlueBot, 3);
    const Pixels marked = Frame(true, true);
    const CCharacter& blue = Bot(kBlueBot);
    const plat::Vec3 top{0.0f, g_Player_Manager.GetBoundMax(&blue).y, 0.0f};
    const ScreenSpot head = Screen(plat::TransformCoord(top, blue.m_matWorld));
    int changed = 0;
    for (int dy = 10; dy < 54; dy += 4)
        for (int dx = 10; dx < 54; dx += 4) {
            const ScreenSpot p{head.first - 32 + dx, head.second - 69 + dy};
            if (OnScreen(p))
                changed += At(marked, p) != At(plain, p);
        }
    EXPECT_GT(changed, 100) << "the mark at " << head.first - 32 << "," << head.second - 69;

    // The guild armour: each bot's flagged body part takes the skin of its
    // guild, the own guild's bot the own skin.
    int skins[3] = {};
    const int bots[3] = {kBlueBot, kGreenBot, kOwnGuildBot};
    for (int i = 0; i < 3; ++i) {
        const CCharacter& b = Bot(bots[i]);
        EXPECT_TRUE(g_Player_Manager.IsItemModelFlagged(b.m_nPartItem[1])) << bots[i];
        skins[i] = g_Player_Manager.AssignGuildSkin(&b);
        EXPECT_NE(g_Player_Manager.GetGuildSkinTexture(skins[i]), nullptr) << bots[i];
    }
    EXPECT_GE(skins[0], 0);
    EXPECT_GE(skins[1], 0);
    EXPECT_NE(skins[0], skins[1]) << "guilds 8 and 9 in slots of their own";
    EXPECT_EQ(skins[2], 10) << "the own skin";
    // On the frame each bot's armour shows its guild's mark over its colour:
    // guild 8 blue, guild 9 green, the own guild 7 red.
    const Pixels guilds = Frame(true);
    int mean[3][3] = {};
    for (int i = 0; i < 3; ++i) {
        const ScreenSpot at = Screen(Torso(Bot(bots[i])));
        ASSERT_TRUE(OnScreen(at)) << bots[i];
        const std::vector<ScreenSpot> points = Around(at, 5);
        for (const ScreenSpot& p : points)
            for (int c = 0; c < 3; ++c)
                mean[i][c] += Channel(At(guilds, p), c);
        for (int c = 0; c < 3; ++c)
            mean[i][c] /= static_cast<int>(points.size());
    }
    const auto rgb = [&](int i) {
        return std::to_string(mean[i][0]) + "," + std::to_string(mean[i][1]) + "," +
               std::to_string(mean[i][2]);
    };
    EXPECT_GT(mean[0][2], mean[0][0] + 40) << "guild 8 blue: " << rgb(0);
    EXPECT_GT(mean[1][1], mean[1][2] + 40) << "guild 9 green: " << rgb(1);
    EXPECT_GT(mean[2][0], mean[2][2] + 40) << "own guild red: " << rgb(2);
    EXPECT_GT(mean[0][2], mean[1][2] + 40) << "blue over green: " << rgb(0) << " " << rgb(1);
    EXPECT_GT(mean[2][0], mean[0][0] + 40) << "red over blue: " << rgb(2) << " " << rgb(0);

    ASSERT_TRUE(server.Stop(SIGTERM, e2e::kStopTimeoutMs));
}

// The own character draws its shadow picture while the default mark of its
// own ground (no guild dungeon) lies under it: after a frame under shadow
// setting 2 its shadow target holds its silhouette.
TEST_F(ZoneWorldGlTest, TheOwnCharacterDrawsItsShadowOverItsGroundMark) {
    // The sample zone without the own character's horses: it enters on foot
    // (a rider casts no shadow of its own).
    {
        std::ifstream in(VERHOLT_SOURCE_DIR "/tools/testserver/zone.txt");
        std::ofstream out(ZoneFile());
        for (std::string line; std::getline(in, line);)
            if (line.rfind("horse 1001 ", 0) != 0)
                out << line << '\n';
    }
    e2e::Child server;
    ASSERT_TRUE(EnterZone(server, {.zoneFile = "zone.txt"}));
    ASSERT_TRUE(FramesUntil([&] {
        return g_App.m_nGameMode == CClientApp::kModeWorld && g_Map.m_bLoaded && g_Map.m_nLoadedMap == 1 &&
               g_Pc.m_MyCharacter.m_bActive == 1;
    })) << Record();
    int nSettleFrames = 0;
    FramesUntil([&] { return ++nSettleFrames > 30; });

    std::lock_guard world(g_csWorld);
    ASSERT_EQ(g_Pc.m_MyCharacter.m_LinkInfo.link, 0) << "on foot";
    for (int32_t& guild : g_GuildManager.m_nDungeonGuild)
        guild = -1;
    g_Map.ClearGroundMarks();
    g_Pc.m_bNoOwnGroundMark = 0;
    // Targets of an earlier device go; the targets are made on this one.
    const auto releaseTargets = [] {
        for (CCharacter& c : g_Map.m_NpcTable)
            c.m_Shadow.Release();
        for (CCharacter& c : g_Pc.m_PcCharacter)
            c.m_Shadow.Release();
        g_Pc.m_MyCharacter.m_Shadow.Release();
    };
    releaseTargets();
    g_Player_Manager.CreateShadowTargets();
    CMyCharacter& own = g_Pc.m_MyCharacter;
    ASSERT_TRUE(own.m_Shadow.IsMade());
    plat::GfxDevice& d = *m_device;
    // The target's picture drawn 1:1 into the back buffer's corner.
    constexpr int kSize = Player_Manager::kShadowSize;
    const auto silhouette = [&] {
        struct Vertex {
            float x, y, z, rhw, u, v;
        };
        const float lo = -0.5f, hi = static_cast<float>(kSize) - 0.5f;
        const Vertex quad[4] = {{lo, lo, 0.0f, 1.0f, 0.0f, 0.0f},
                                {hi, lo, 0.0f, 1.0f, 1.0f, 0.0f},
                                {lo, hi, 0.0f, 1.0f, 0.0f, 1.0f},
                                {hi, hi, 0.0f, 1.0f, 1.0f, 1.0f}};
        using namespace plat;
        d.BeginScene();
        d.Clear(kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0);
        d.SetRenderState(rs::kLighting, 0);
        d.SetRenderState(rs::kZEnable, kZFalse);
        d.SetRenderState(rs::kAlphaBlendEnable, 0);
        d.SetRenderState(rs::kCullMode, kCullNone);
        d.SetRenderState(rs::kFogEnable, 0);
        d.SetTexture(0, own.m_Shadow.GetTexture());
        d.SetTexture(1, nullptr);
        d.SetTextureStageState(0, tss::kColorOp, kTopSelectArg1);
        d.SetTextureStageState(0, tss::kColorArg1, kTaTexture);
        d.SetTextureStageState(0, tss::kAlphaOp, kTopSelectArg1);
        d.SetTextureStageState(0, tss::kAlphaArg1, kTaTexture);
        d.SetTextureStageState(0, tss::kTextureTransformFlags, kTtfDisable);
        d.SetTextureStageState(0, tss::kMagFilter, kFilterPoint);
        d.SetTextureStageState(0, tss::kMinFilter, kFilterPoint);
        d.SetVertexShader(kFvfXyzRhw | (1u << kFvfTexCountShift));
        EXPECT_EQ(d.DrawPrimitiveUP(GfxPrimitive::TriangleStrip, 2, quad, sizeof(Vertex)), kOk);
        d.EndScene();
        Pixels px;
        EXPECT_EQ(d.ReadBackBuffer(px), kOk);
        int drawn = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                drawn += (px[static_cast<size_t>(y * kWorldW + x)] & 0xFFFFFFu) != 0xFFFFFFu;
        return drawn;
    };
    // A frame lays the mark; the target emptied to its clear colour, then
    // the frames under setting 2.
    g_App.m_Settings.sShadow = 0;
    Frame(true);
    ASSERT_EQ(d.BeginTargetScene(*own.m_Shadow.pTarget), plat::kOk);
    d.Clear(plat::kClearTarget, 0x00FFFFFFu, 1.0f, 0);
    d.EndTargetScene();
    EXPECT_EQ(silhouette(), 0);
    g_App.m_Settings.sShadow = 2;
    Frame(true);
    Frame(true);
    const int mark = g_Map.FindGroundMark(-1, g_Pc.m_MyEntry.nUnique);
    ASSERT_GE(mark, 0) << "the default mark under the own character";
    EXPECT_EQ(g_Map.m_GroundMarks[mark].nType, -1);
    EXPECT_GT(silhouette(), kSize * kSize / 20) << "the own character's silhouette";
    EXPECT_EQ(own.m_bDrawn, 1);
    releaseTargets();
    g_App.m_Settings.sShadow = 0;
    ASSERT_TRUE(server.Stop(SIGTERM, e2e::kStopTimeoutMs));
}

// Items on the ground of sample map 1: a guard (whose head wears texture
// 1002, the box's) kills a wolf beside the own character, which leaves coins and a sword on the cells beside
// it (drawn once a second has passed); the pick-up key takes the coins (gone at once) and then the sword (it
// sinks first). Another wolf leaves a live item, a creature on its cell, which dies when the own character's
// attack takes it.
TEST_F(ZoneWorldGlTest, DropsAppearAreTakenAndALiveItemDiesOnSampleMap1) {
    constexpr int32_t kSword = 0x10001000, kLiveKind = 0x10002000;
    std::ofstream(m_dir.path / "zone.txt") << R"(map 1 64
patrol 60000
npc 8501 1 17,23 400 passive
npc 8502 0 22,22 10 passive
npc 8503 0 20,28 10 passive
loot 8502 250 0x10001000
loot 8503 0 0x10002000
liveitem 0x10002000
step 1000 fight 8501 8502 50
step 1000 fight 8501 8503 50
)";
    e2e::Child server;
    ASSERT_TRUE(EnterZone(server));
    const auto dropSlot = [](int32_t code) {
        for (int i = 0; i < CMap::kDroppedItems; ++i)
            if (g_Map.m_DroppedItems[i].nItemCode == code)
                return i;
        return CMap::kDroppedItems;
    };
    const auto liveSlot = [] {
        for (int i = 0; i < CMapBase::kNpcSlots; ++i)
            if (g_Map.m_NpcInfo[i].race == -2 && g_Map.m_NpcTable[i].m_bActive)
                return i;
        return CMapBase::kNpcSlots;
    };
    ASSERT_TRUE(FramesUntil([&] {
        return g_App.m_nGameMode == CClientApp::kModeWorld && g_Map.m_nLoadedMap == 1 &&
               g_Pc.m_MyCharacter.m_bActive == 1 && dropSlot(1) < CMap::kDroppedItems &&
               dropSlot(kSword) < CMap::kDroppedItems && liveSlot() < CMapBase::kNpcSlots;
    })) << Record();

    {
        std::lock_guard world(g_csWorld);
        const DroppedItem& money = g_Map.m_DroppedItems[dropSlot(1)];
        const DroppedItem& sword = g_Map.m_DroppedItems[dropSlot(kSword)];
        EXPECT_EQ(money.nValue, 250);
        EXPECT_FLOAT_EQ(money.fX, 23 * 8.0f + 4.0f);
        EXPECT_FLOAT_EQ(money.fZ, 22 * 8.0f + 4.0f);
        EXPECT_EQ(sword.nValue, 22 * 64 + 21);
        const int live = liveSlot();
        EXPECT_EQ(g_Map.m_NpcInfo[live].idx, kLiveKind);
        EXPECT_EQ(g_Map.m_NpcInfo[live].cell, 28 * 64 + 19);
        EXPECT_EQ(g_Map.m_NpcTable[live].GetModelIndex(), 2) << "drawn as the live-item creature";

        // The drops' spots with and without the drops at one frame time:
        // alike before their appear time, different after it (past the half
        // second of the arc).
        g_Pc.m_bNoOwnDungeonMark = g_Pc.m_bNoOwnGroundMark = 1;
        g_Map.ClearGroundMarks();
        g_Map.ClearObjects();
        g_App.m_Settings.sShadow = 0;
        const auto withAndWithout = [&](uint32_t t) {
            StoreFrameTime(t);
            Frame(true);
            std::pair<Pixels, Pixels> px;
            px.first = Frame(true);
            std::vector<DroppedItem> kept(std::begin(g_Map.m_DroppedItems), std::end(g_Map.m_DroppedItems));
            for (DroppedItem& item : g_Map.m_DroppedItems)
                item.nItemCode = 0;
            px.second = Frame(true);
            std::copy(kept.begin(), kept.end(), std::begin(g_Map.m_DroppedItems));
            return px;
        };
        const std::pair<Pixels, Pixels> early =
            withAndWithout(std::min(money.dwAppearTime, sword.dwAppearTime) - 1);
        const std::pair<Pixels, Pixels> late =
            withAndWithout(std::max(money.dwAppearTime, sword.dwAppearTime) + 600);
        EXPECT_TRUE(g_Player_Manager.m_Textures[1002].IsLoaded());
        for (const DroppedItem* item : {&money, &sword}) {
            const ScreenSpot at = Screen({item->fX, item->fY + 1.0f, item->fZ});
            ASSERT_TRUE(OnScreen(at)) << item->nItemCode;
            int before = 0, after = 0;
            for (const ScreenSpot& p : Around(at, 3)) {
                before += At(early.first, p) != At(early.second, p);
                after += At(late.first, p) != At(late.second, p);
            }
            EXPECT_EQ(before, 0) << "item " << item->nItemCode << " in its first second";
            EXPECT_GT(after, 10) << "item " << item->nItemCode << " at " << at.first << "," << at.second;
        }
    }

    // The pick-up key (grave accent) takes the nearest drop in slot order:
    // first the coins, which go at once, then the sword, which sinks.
    plat::SetInputFocus(true);
    g_Input.Create();
    struct InputEnd {
        ~InputEnd() {
            g_Input.Destroy();
            plat::SetInputFocus(false);
        }
    } inputEnd;
    const auto pressPickUp = [] {
        for (const bool bDown : {true, false}) {
            plat::PushKey("`", bDown);
            plat::PumpWindowEvents();
            std::lock_guard world(g_csWorld);
            g_Input.Update();
        }
    };
    pressPickUp();
    ASSERT_TRUE(FramesUntil([&] { return dropSlot(1) == CMap::kDroppedItems; })) << Record();
    const int sword = dropSlot(kSword);
    ASSERT_LT(sword, CMap::kDroppedItems);
    EXPECT_EQ(g_Map.m_DroppedItems[sword].dwVanishStart, 0u) << "the sword still lies";
    pressPickUp();
    ASSERT_TRUE(FramesUntil([&] { return g_Map.m_DroppedItems[sword].dwVanishStart != 0; })) << Record();
    EXPECT_EQ(g_Map.m_DroppedItems[sword].nItemCode, kSword) << "sinking, not gone yet";
    // The draw frees it once its second has passed.
    ASSERT_TRUE(FramesUntil([&] {
        Frame(true);
        return dropSlot(kSword) == CMap::kDroppedItems;
    }));

    // The own character's attack on the live item (message 308) takes it:
    // its death action, then its slot is freed.
    const int live = liveSlot();
    {
        std::lock_guard world(g_csWorld);
        AttackItemMsg attack = {};
        attack.header.wType = CM_ATTACK_ITEM;
        attack.nCell = g_Map.m_NpcInfo[live].cell;
        attack.nKind = g_Map.m_NpcInfo[live].idx;
        attack.nUnique = g_Map.m_NpcInfo[live].uniq;
        ASSERT_EQ(g_Session.m_NetClient.Send(&attack, sizeof(attack)), 1);
    }
    ASSERT_TRUE(FramesUntil([&] {
        return g_Map.m_NpcTable[live].m_Action.code == 298 || g_Map.m_NpcTable[live].m_bActive == 0;
    })) << Record();
    // The scene's removal step takes it once its leaving motion ends.
    ASSERT_TRUE(FramesUntil([&] {
        g_Map.RemoveFinishedNpcs();
        Frame(true);
        return liveSlot() == CMapBase::kNpcSlots;
    })) << "it leaves";
    const std::string record = Record();
    EXPECT_NE(record.find("SM_307"), std::string::npos);
    EXPECT_NE(record.find("SM_305"), std::string::npos);
    ASSERT_TRUE(server.Stop(SIGTERM, e2e::kStopTimeoutMs));
}

// The minimap on sample map 1: still NPCs (two wolves, the storyteller)
// and a bot round the own character, the wolves' places from the test
// server's NPC search. The window turned with the camera, its dots and the
// own arrow, and the area view with its marks, border and texts, drawn over
// a plain background.
TEST_F(ZoneWorldGlTest, TheMiniMapOnSampleMap1) {
    std::ofstream(m_dir.path / "zone.txt") << R"(map 1 64
patrol 60000
npc 8101 0 26,26 100 passive
npc 8102 13 16,22 200 passive
npc 8103 0 40,40 100 passive
step 300 search 8101
bot 9201 Scout 0 0 20 24,20
)";
    e2e::Child server;
    ASSERT_TRUE(EnterZone(server));
    CMiniMap& minimap = g_App.m_MiniMap;
    const auto marks = [&] {
        return std::count_if(std::begin(minimap.m_NpcMarks), std::end(minimap.m_NpcMarks),
                             [](int32_t m) { return m != 0; });
    };
    ASSERT_TRUE(FramesUntil([&] {
        return g_App.m_nGameMode == CClientApp::kModeWorld && g_Map.m_bLoaded && g_Map.m_nLoadedMap == 1 &&
               g_Pc.m_MyCharacter.m_bActive == 1 && g_Pc.FindPcIndex(9201) < CPcManager::kMaxPcs &&
               Npc(8101) != nullptr && Npc(8102) != nullptr && Npc(8103) != nullptr && marks() == 2;
    })) << Record();

    std::lock_guard world(g_csWorld);
    ASSERT_EQ(minimap.Create(), plat::kOk);
    EXPECT_EQ(g_bNpcMarksReceived, 1);
    // A fixed view and clock: the window shown and turned by the camera, the
    // area view's arrow in its shown half of the blink.
    minimap.m_bVisible = 1;
    g_Camera.m_fYaw = 0.5f;
    StoreFrameTime(1000000);
    plat::GfxDevice& d = *m_device;
    d.Clear(plat::kClearTarget | plat::kClearZBuffer, 0xFF304050u, 1.0f, 0);
    ASSERT_EQ(d.BeginScene(), plat::kOk);
    EXPECT_EQ(minimap.Render(), plat::kOk);
    EXPECT_EQ(d.EndScene(), plat::kOk);
    Pixels px;
    ASSERT_EQ(d.ReadBackBuffer(px), plat::kOk);
    fixtures::MatchGoldenImage(px, kWorldW, kWorldH,
                               fs::path(VERHOLT_SOURCE_DIR) / "tests" / "world" / "golden" /
                                   "minimap_map1.png");
    minimap.Release();
    ASSERT_TRUE(server.Stop(SIGTERM, e2e::kStopTimeoutMs));
}

// A thunder giant (NPC kind 352) beside the own character attacks with
// attack kind 4: effect set 186 on every other cell of the 11 x 11 around
// it and three strikes (set 126, each followed by set 118) on the own
// character; drawn, they change the picture.
TEST_F(ZoneWorldGlTest, AnNpcsAttackEffectsOnSampleMap1) {
    std::ofstream(m_dir.path / "zone.txt") << R"(map 1 64
patrol 60000
npc 8301 352 22,25 5000 aggressive attacks 4
)";
    ASSERT_EQ(g_EffectManager.LoadAll((m_dir.path / "game").c_str()), plat::kOk);
    struct EffectsRelease {
        ~EffectsRelease() {
            for (CEffectInstance& inst : g_EffectManager.m_Instance)
                inst.Clear();
            g_ParticleManager.ReleaseData();
            g_BillboardManager.ReleaseData();
            g_EffectManager.ReleaseData();
        }
    } release;
    e2e::Child server;
    ASSERT_TRUE(EnterZone(server));
    const auto count = [](int nSet, int nUnique) {
        return std::count_if(std::begin(g_EffectManager.m_Instance), std::end(g_EffectManager.m_Instance),
                             [&](const CEffectInstance& inst) {
                                 return !inst.IsFree() && inst.m_nSet == nSet &&
                                        inst.m_lTargetUnique == nUnique;
                             });
    };
    ASSERT_TRUE(FramesUntil([&] {
        return g_App.m_nGameMode == CClientApp::kModeWorld && g_Map.m_nLoadedMap == 1 &&
               Npc(8301) != nullptr && count(186, 1001) > 0;
    })) << Record();

    std::lock_guard world(g_csWorld);
    // The giant's cell (22, 25) is odd itself: 61 of the 121 cells have x + z odd, all on the map.
    EXPECT_EQ(count(186, 1001), 61);
    EXPECT_EQ(count(126, 1001), 3);
    EXPECT_EQ(count(118, 1001), 3);
    for (const CEffectInstance& inst : g_EffectManager.m_Instance) {
        if (inst.IsFree() || inst.m_nSet != 186)
            continue;
        const int x = static_cast<int>(inst.m_vPos[0]) / 8, z = static_cast<int>(inst.m_vPos[2]) / 8;
        EXPECT_TRUE(std::abs(x - 22) <= 5 && std::abs(z - 25) <= 5 && (x + z) % 2 == 1) << x << "," << z;
        EXPECT_FLOAT_EQ(inst.m_vPos[1], g_Map.m_HeightGrid[z][x].height + 1.0f);
    }

    // The effect pass draws them: a few frames with the effects against one
    // without.
    plat::GfxDevice& d = *m_device;
    const auto frame = [&](bool bEffects) {
        d.Clear(plat::kClearTarget | plat::kClearZBuffer, 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(d.BeginScene(), plat::kOk);
        g_Camera.ApplyPendingTransforms();
        g_Map.Render();
        if (bEffects)
            g_EffectManager.Render();
        EXPECT_EQ(d.EndScene(), plat::kOk);
        Pixels px;
        EXPECT_EQ(d.ReadBackBuffer(px), plat::kOk);
        return px;
    };
    Pixels shown;
    for (int i = 0; i < 5; ++i) {
        StoreFrameTime(g_dwFrameTime + 40);
        shown = frame(true);
    }
    const Pixels plain = frame(false);
    const auto differing = std::inner_product(shown.begin(), shown.end(), plain.begin(), 0, std::plus<>(),
                                              [](uint32_t a, uint32_t b) { return a != b ? 1 : 0; });
    EXPECT_GT(differing, 500);
    ASSERT_TRUE(server.Stop(SIGTERM, e2e::kStopTimeoutMs));
}

// A bot's scripted blow on another bot of sample map 1: the attacker plays
// its attack, the struck bot keeps the blow's delay, and once the delay has
// passed the damage number's digits show over the struck bot's head.
TEST_F(ZoneWorldGlTest, ABotsBlowShowsItsNumberOverTheStruckBotOnSampleMap1) {
    constexpr int kStriker = 9201, kStruck = 9202;
    std::ofstream(m_dir.path / "zone.txt") << R"(map 1 64
patrol 600000
bot 9201 Kest 0 0 30 22,24
bot 9202 Lorn 0 1 30 22,26
botstep 1500 strike 9201 9202 88
)";
    // The combat text afresh on this device: what earlier fights and
    // devices left goes.
    const auto releaseText = [] {
        CCombatText& t = g_InterfaceManager.m_CombatText;
        for (auto& texture : t.m_pTexture)
            texture.reset();
        t.m_pQuadVB.reset();
        t.m_pQuadIB.reset();
        t.m_bTexturesLoaded = 0;
        combattest::TakeAddedCombatText();
    };
    releaseText();
    CCombatText& text = g_InterfaceManager.m_CombatText;
    ASSERT_EQ(text.LoadTextures(), plat::kOk);
    std::swap(m_pSavedInterfaceSprite, g_InterfaceManager.m_pSprite);
    g_InterfaceManager.m_pSprite = m_device->CreateSprite();
    struct TextRelease {
        std::unique_ptr<plat::GfxSprite>& saved;
        void (*release)();
        ~TextRelease() {
            release();
            g_InterfaceManager.m_pSprite = std::move(saved);
        }
    } release{m_pSavedInterfaceSprite, releaseText};

    e2e::Child server;
    ASSERT_TRUE(EnterZone(server));
    const auto present = [](int id) { return g_Pc.FindPcIndex(id) < CPcManager::kMaxPcs; };
    ASSERT_TRUE(FramesUntil([&] {
        return g_App.m_nGameMode == CClientApp::kModeWorld && g_Map.m_bLoaded && g_Map.m_nLoadedMap == 1 &&
               present(kStriker) && present(kStruck);
    })) << Record();
    {
        std::lock_guard world(g_csWorld);
        g_Pc.m_PcTable[g_Pc.FindPcIndex(kStruck)].nHitValue = -1.0f;
    }
    uint32_t dwBlow = 0;
    ASSERT_TRUE(FramesUntil([&] {
        dwBlow = g_dwFrameTime;
        return g_Pc.m_PcTable[g_Pc.FindPcIndex(kStruck)].nHitValue >= 0.0f;
    })) << Record();

    std::lock_guard world(g_csWorld);
    const CCharacter& striker = Bot(kStriker);
    const float t = striker.GetMotionTimeOf(66, 1);
    EXPECT_GT(t, 0.0f) << "the sample's attack motion lasts";
    EXPECT_EQ(g_Pc.m_PcTable[g_Pc.FindPcIndex(kStruck)].nHitValue, t);
    EXPECT_EQ(striker.m_Action.code, 294);
    EXPECT_EQ(striker.m_Action.skill, 66);

    g_App.m_Settings.sShadow = 0;
    // The turning ground marks and the houses stay out of the pictures.
    g_Pc.m_bNoOwnDungeonMark = g_Pc.m_bNoOwnGroundMark = 1;
    for (int32_t& guild : g_GuildManager.m_nDungeonGuild)
        guild = -1;
    g_Map.ClearGroundMarks();
    g_Map.ClearObjects();
    // A quarter second after the blow lands: the frame with the combat text
    // against the same frame without the numbers.
    StoreFrameTime(dwBlow + static_cast<uint32_t>(t) + 250);
    Frame(true);
    plat::GfxDevice& d = *m_device;
    const auto withText = [&] {
        d.Clear(plat::kClearTarget | plat::kClearZBuffer, 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(d.BeginScene(), plat::kOk);
        g_Camera.ApplyPendingTransforms();
        g_Map.Render();
        g_InterfaceManager.m_CombatText.Render(0.0f);
        EXPECT_EQ(d.EndScene(), plat::kOk);
        Pixels px;
        EXPECT_EQ(d.ReadBackBuffer(px), plat::kOk);
        return px;
    };
    ASSERT_TRUE(std::any_of(std::begin(text.m_OtherNumber), std::end(text.m_OtherNumber),
                            [&](const CCombatText::Number& n) {
                                return n.fLife > 0.0f && n.nUnique == kStruck && n.nDigits == 2;
                            }));
    // Each picture is the second of two: the text's render states stay
    // behind for the next frame's terrain.
    CCombatText::Number kept[CCombatText::kPoolSize];
    std::copy(std::begin(text.m_OtherNumber), std::end(text.m_OtherNumber), kept);
    for (auto& n : text.m_OtherNumber)
        n = CCombatText::Number{};
    withText();
    const Pixels without = withText();
    std::copy(std::begin(kept), std::end(kept), text.m_OtherNumber);
    withText();
    const Pixels shown = withText();
    ScreenPos head;
    g_ChatManager.GetActorScreenPos(head, kStruck, -1, 1);
    ASSERT_TRUE(OnScreen({head.x, head.y})) << head.x << "," << head.y;
    int digits = 0, elsewhere = 0;
    for (int y = 0; y < kWorldH; ++y)
        for (int x = 0; x < kWorldW; ++x) {
            const ScreenSpot p{x, y};
            if (At(shown, p) == At(without, p))
                continue;
            // The glyphs hang from the anchor over the head.
            const bool over = std::abs(x - head.x) <= 40 && y >= head.y - 40 && y <= head.y + 40;
            (over ? digits : elsewhere) += 1;
        }
    EXPECT_GT(digits, 40) << "the digits over " << head.x << "," << head.y;
    EXPECT_EQ(elsewhere, 0);
    ASSERT_TRUE(server.Stop(SIGTERM, e2e::kStopTimeoutMs));
}

// A bot under condition 1 (transparent) is not drawn while it is not the
// selected target; when the condition ends it is drawn as before.
TEST_F(ZoneWorldGlTest, ATransparentBotOnSampleMap1) {
    e2e::Child server;
    ASSERT_TRUE(EnterZone(server, {.zoneFile = VERHOLT_SOURCE_DIR "/tools/testserver/zone.txt"}));
    ASSERT_TRUE(FramesUntil([&] {
        return g_App.m_nGameMode == CClientApp::kModeWorld && g_Map.m_bLoaded && g_Map.m_nLoadedMap == 1 &&
               g_Pc.m_MyCharacter.m_bActive == 1 && g_Pc.FindPcIndex(kBlueBot) < CPcManager::kMaxPcs;
    })) << Record();
    int nSettleFrames = 0;
    FramesUntil([&] { return ++nSettleFrames > 30; });

    std::lock_guard world(g_csWorld);
    Frame(true);
    Frame(true);
    g_Pc.m_bNoOwnDungeonMark = g_Pc.m_bNoOwnGroundMark = 1;
    for (int32_t& guild : g_GuildManager.m_nDungeonGuild)
        guild = -1;
    g_Map.ClearGroundMarks();
    g_Map.ClearObjects();
    g_App.m_Settings.sShadow = 0;
    const auto state = [](uint8_t bySwitch) {
        uint8_t m[32] = {335 & 0xFF, 335 >> 8};
        const int32_t fields[] = {-1, kBlueBot, 1};
        std::memcpy(m + 12, fields, sizeof(fields));
        m[24] = bySwitch;
        g_Pc.OnSM_335(m);
    };
    const Pixels terrain = Frame(false);
    const Pixels plain = Frame(true);
    state(1);
    const Pixels hidden = Frame(true);
    state(0);
    const Pixels back = Frame(true);

    // Over the body: the bot stands out from the ground, is gone while
    // transparent and is back unchanged.
    const ScreenSpot at = Screen(Torso(Bot(kBlueBot)));
    ASSERT_TRUE(OnScreen(at));
    int body = 0, shown = 0, changed = 0;
    for (const ScreenSpot& p : Around(at, 3)) {
        body += At(plain, p) != At(terrain, p);
        shown += At(hidden, p) != At(terrain, p);
        changed += At(back, p) != At(plain, p);
    }
    EXPECT_GT(body, 40);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(changed, 0);
    ASSERT_TRUE(server.Stop(SIGTERM, e2e::kStopTimeoutMs));
}

} // namespace
