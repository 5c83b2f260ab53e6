// The world's characters headless on the GL backend over sample map 1: the
// own character and another player stand on the terrain round the followed
// cell, and a mark floats over the other player; the own character swings
// the sample sword and leaves its ribbon; the sample arrow flies at it.
#include "EngineLibs/OBJ/Character.h"
#include "EngineLibs/OBJ/ObjManager.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/BackgroundLoader.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "fixtures/CharacterSlots.h"
#include "fixtures/GoldenImage.h"
#include "fixtures/ObservedCalls.h"
#include "fixtures/WorldGlFixture.h"
#include "platform/Clock.h"
#include "platform/GfxDevice.h"
#include "platform/GfxSprite.h"
#include "platform/MathOps.h"
#include "platform/Random.h"
#include "platform/Window.h"
#include "player/PcManager.h"
#include "world/Camera.h"
#include "world/Map.h"
#include "world/WaterTextures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

using namespace chrtest;

namespace {

class WorldCharactersGlTest : public ::testing::Test {
protected:
    static constexpr int kW = 640, kH = 480;
    static constexpr int kSlot = 3;

    static void SetUpTestSuite() {
        if (!s_gl.Open("world characters test", kW, kH, "verholt-world-chr-gl"))
            return;
        // The character tables are made once a process, on this device
        // (ctest runs each test in a process of its own).
        if (g_Player_Manager.GetPlayerModelInfo(0) != nullptr)
            return;
        g_Player_Manager.Create("");
        g_Pc.LoadCharacterTextures();
        s_bMap = fixtures::LoadSampleMap(s_gl.Device());
    }
    static void TearDownTestSuite() {
        if (s_gl.Device() != nullptr) {
            fixtures::FreeSampleMap();
            g_Pc.ReleaseCharacterTextures();
            CCharacter::ReleaseSharedPartBuffers();
        }
        s_gl.Close();
    }

    void SetUp() override {
        device = s_gl.Device();
        if (device == nullptr)
            GTEST_SKIP() << "no GL context";
        if (!s_bMap || g_Player_Manager.GetPlayerModelInfo(0) == nullptr)
            GTEST_SKIP() << "the sample folder did not load here";
        plat::SetClock(&clock);
        StoreFrameTime(plat::TickCount());
        savedMode = g_App.m_nGameMode;
        savedEntry = g_Pc.m_MyEntry;
        savedSprite = std::move(g_App.m_pSprite);
        g_App.m_pSprite = device->CreateSprite();
        g_App.m_nGameMode = CClientApp::kModeWorld;
        g_Camera = CCamera();
        for (OverheadMark& m : g_Pc.m_OverheadMark)
            m = OverheadMark{};
        g_Player_Manager.ResetChrSortList(1);
        // No sea: what is drawn round the characters is the terrain.
        g_Map.m_nWaveTexture = static_cast<uint8_t>(std::min<int>(g_WaterTextureTable.GetCount(), 255));
        TakeObservedCalls();
    }
    void TearDown() override {
        if (device == nullptr || !s_bMap)
            return;
        for (OverheadMark& m : g_Pc.m_OverheadMark)
            m = OverheadMark{};
        g_Player_Manager.ResetChrSortList(1);
        g_Pc.m_MyCharacter.Destroy();
        g_Pc.m_MyCharacter.m_nTableIndex = CCharacter::kOwnIndex;
        g_Pc.m_MyEntry = savedEntry;
        g_App.m_pSprite = std::move(savedSprite);
        g_App.m_nGameMode = savedMode;
        g_Camera = CCamera();
        plat::SetClock(nullptr);
        TakeObservedCalls();
    }

    // Model 0 in its bare parts, standing at a cell of map 1.
    static void Stand(CCharacter& c, int nCellX, int nCellZ) {
        for (int i = 0; i < CCharacter::kParts; ++i) {
            c.m_nPartItem[i] = g_Player_Manager.GetDefaultPart(&c, i);
            c.RefreshPart(i);
            const ItemMaterial m = g_Player_Manager.GetPartMaterial(&c, i);
            c.m_PartMtrl[i].diffuse = {m.diffuse[0], m.diffuse[1], m.diffuse[2], m.diffuse[3]};
            c.m_PartMtrl[i].ambient = {m.ambient[0], m.ambient[1], m.ambient[2], m.ambient[3]};
            g_Player_Manager.RequestTexture(1, g_Player_Manager.GetPartTexture(&c, i));
        }
        c.CreatePcState();
        c.SetMotion(0);
        c.m_nFrame = 0;
        c.m_fFrac = 0.0f;
        c.m_matWorld = plat::Translation(nCellX * 8.0f + 4.0f, g_Map.GetTerrainHeight(nCellX, nCellZ),
                                         nCellZ * 8.0f + 4.0f);
        c.m_bActive = 1;
    }
    // The own character, model 0, shown, standing at the followed cell.
    static CMyCharacter& StandOwn() {
        CMyCharacter& own = g_Pc.m_MyCharacter;
        own.Destroy();
        own.m_bPC = 1;
        own.m_nTableIndex = CCharacter::kOwnIndex;
        g_Pc.m_MyEntry.nIndex = 0;
        g_Pc.m_MyEntry.nUnique = 10;
        g_Pc.m_MyEntry.byShowBody = 1;
        g_Pc.m_MyEntry.byState = 0;
        Stand(own, 20, 30);
        return own;
    }
    // The camera round the own cell, the view test, one world frame (and
    // the over-head marks); the picture read back.
    std::vector<uint32_t> Frame(bool bMarks, float fDistance = 70.0f, int nCellX = 20, int nCellZ = 30,
                                float fYaw = 0.9f, float fPitch = -0.35f) {
        g_Camera.SetDefaultView();
        EXPECT_EQ(g_Camera.InitView(device, nCellX, nCellZ), plat::kOk);
        g_Camera.SetView(fYaw, fPitch, fDistance);
        g_Camera.UpdateView();
        EXPECT_TRUE(g_Map.UpdateVisibleArea(nCellX, nCellZ));
        // The light the select scene leaves on the device.
        g_Map.ResetLight(0);
        device->SetLight(0, g_Map.m_Light);
        device->LightEnable(0, true);
        device->Clear(plat::kClearTarget | plat::kClearZBuffer, 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(device->BeginScene(), plat::kOk);
        g_Camera.ApplyPendingTransforms();
        g_Map.Render();
        if (bMarks)
            g_Pc.DrawOverheadMarks();
        EXPECT_EQ(device->EndScene(), plat::kOk);
        std::vector<uint32_t> px;
        EXPECT_EQ(device->ReadBackBuffer(px), plat::kOk);
        return px;
    }
    // The screen pixel of a world point.
    static std::pair<int, int> Screen(const plat::Vec3& p) {
        const plat::Vec3 ndc =
            plat::TransformCoord(p, plat::Multiply(g_Camera.m_matView, g_Camera.m_matProj));
        return {static_cast<int>((ndc.x + 1.0f) * 0.5f * kW), static_cast<int>((1.0f - ndc.y) * 0.5f * kH)};
    }
    static uint32_t At(const std::vector<uint32_t>& px, std::pair<int, int> at) {
        return px[static_cast<size_t>(at.second * kW + at.first)] & 0x00FFFFFFu;
    }
    static plat::Vec3 Chest(const CCharacter& c) {
        return {c.m_matWorld.m[3][0], c.m_matWorld.m[3][1] + 9.0f, c.m_matWorld.m[3][2]};
    }

    plat::GfxDevice* device = nullptr;
    plat::ManualClock clock{3000000};
    static fixtures::WorldGlSuite s_gl;
    static bool s_bMap;

private:
    int savedMode = 0;
    PcTableEntry savedEntry;
    std::unique_ptr<plat::GfxSprite> savedSprite;
};

fixtures::WorldGlSuite WorldCharactersGlTest::s_gl;
bool WorldCharactersGlTest::s_bMap = false;

// A group of players round the own character, one of them the target (its
// parts lit by their own pass, the others' waiting in the characters pass's
// queue and drawn sorted by texture): the frame matches the picture drawn
// when every part went out in the characters' order
// (tests/res_gl/golden/players_map1.png). Before the map objects load.
TEST_F(WorldCharactersGlTest, AGroupOfPlayersMatchesItsPicture) {
    // The tiles' random turns from the generator's first seed.
    plat::CrtSrand(1);
    ASSERT_TRUE(g_Map.LoadMap(1));
    StandOwn();
    g_Player_Manager.AddChrSortEntry(1, CCharacter::kOwnIndex);
    constexpr int kPlayers = 6;
    std::vector<std::unique_ptr<ScopedPlayer>> players;
    for (int i = 0; i < kPlayers; ++i) {
        const int slot = kSlot + i;
        players.push_back(std::make_unique<ScopedPlayer>(slot, 0));
        g_Pc.m_PcTable[slot].nUnique = 11 + i;
        g_Pc.m_PcTable[slot].byShowBody = 1;
        Stand(players.back()->chr, 18 + (i % 3) * 2, 32 + (i / 3) * 2);
        players.back()->chr.m_matWorld =
            plat::Multiply(plat::RotationY(0.7f * static_cast<float>(i)), players.back()->chr.m_matWorld);
        g_Player_Manager.AddChrSortEntry(1, static_cast<int16_t>(slot));
    }
    g_Pc.m_bTargetIsPc = 1;
    g_Pc.m_nTargetIndex = kSlot + 4;
    // Thrice: the first binds of the part textures start their loads.
    Frame(false, 60.0f);
    Frame(false, 60.0f);
    const std::vector<uint32_t> group = Frame(false, 60.0f);
    g_Pc.m_nTargetIndex = -1;
    g_Pc.m_bTargetIsPc = 0;
    EXPECT_EQ(g_Pc.m_nVisiblePcCount, kPlayers);
    fixtures::MatchGoldenImage(
        group, kW, kH, std::filesystem::path(VERHOLT_SOURCE_DIR) / "tests/res_gl/golden/players_map1.png");

    // The same frame skinned on the processor: the program moves, lights
    // and fogs the parts as the fixed pipeline did (a channel apart at most
    // here and there along the edges).
    ASSERT_TRUE(device->SkinsOnGpu());
    g_Pc.m_bTargetIsPc = 1;
    g_Pc.m_nTargetIndex = kSlot + 4;
    const std::vector<uint32_t> onGpu = Frame(false, 60.0f);
    CCharacter::s_bGpuSkinning = false;
    const std::vector<uint32_t> onCpu = Frame(false, 60.0f);
    CCharacter::s_bGpuSkinning = true;
    g_Pc.m_nTargetIndex = -1;
    g_Pc.m_bTargetIsPc = 0;
    size_t differing = 0;
    for (size_t i = 0; i < onGpu.size(); ++i)
        differing += fixtures::MaxChannelDifference(onGpu[i], onCpu[i]) > 2;
    EXPECT_LT(differing, onGpu.size() / 1000) << "pixels more than 2 apart";

    // The counts of the characters pass of the next frame.
    const auto charactersCounts = [&] {
        device->Present(nullptr, nullptr);
        const plat::GfxDevice::PassCounts* pass = device->LastPassCounts();
        for (size_t i = 0; i < plat::GfxDevice::kCountedPasses && pass[i].name != nullptr; ++i)
            if (std::string(pass[i].name) == "characters")
                return pass[i].counts;
        return plat::GfxFrameCounts{};
    };
    // On the processor, all seven standing in one pose send their posed
    // positions to the card once; each in a pose of its own, seven times
    // as many go.
    CCharacter::s_bGpuSkinning = false;
    charactersCounts(); // the counts start here
    Frame(false, 60.0f);
    const plat::GfxFrameCounts cpuShared = charactersCounts();
    for (int i = 0; i < kPlayers; ++i)
        players[static_cast<size_t>(i)]->chr.m_fFrac = 0.1f * static_cast<float>(i + 1);
    Frame(false, 60.0f);
    const plat::GfxFrameCounts cpuApart = charactersCounts();
    EXPECT_GT(cpuShared.uploadBytes, 0u);
    EXPECT_GE(cpuApart.uploadBytes, 6 * cpuShared.uploadBytes);
    // On the card, the alike parts of the seven go in one draw each, and
    // only the bones and places go to the card: one palette a pose.
    CCharacter::s_bGpuSkinning = true;
    Frame(false, 60.0f);
    const plat::GfxFrameCounts gpuApart = charactersCounts();
    for (int i = 0; i < kPlayers; ++i)
        players[static_cast<size_t>(i)]->chr.m_fFrac = 0.0f;
    Frame(false, 60.0f);
    const plat::GfxFrameCounts gpuShared = charactersCounts();
    EXPECT_LE(gpuShared.draws * 5, cpuShared.draws) << cpuShared.draws;
    EXPECT_EQ(gpuApart.draws, gpuShared.draws);
    const uint32_t bones = players[0]->chr.PoseBoneCount();
    ASSERT_GT(bones, 10u);
    EXPECT_EQ(gpuApart.uploadBytes - gpuShared.uploadBytes, uint64_t{kPlayers} * bones * 48);
}

// Sample map 1 with its objects' resources: the objects stand at their
// placements (a fixed view matches tests/res_gl/golden/objects_map1.png), the
// windmill's blades turn between two frames, and the house between the eye
// and the own character turns see-through, so that the character shows.
TEST_F(WorldCharactersGlTest, MapObjectsStandTurnAndLetTheOwnCharacterShowThrough) {
    // The tiles' random turns as in a fresh process: the generator from its
    // first seed, through the suite's own first load of the map.
    plat::CrtSrand(1);
    ASSERT_TRUE(g_Map.LoadMap(1));
    ASSERT_TRUE(g_ObjManager.LoadInfo("Obj\\info.dat"));
    ASSERT_TRUE(g_Map.LoadMap(1)); // placed again, now with the objects' rules
    ASSERT_TRUE(g_ObjManager.LoadMapResources(1));
    for (int i = 0; i < g_ObjManager.m_nTextureCount; ++i)
        g_ObjManager.WorkerLoadTexture(CBackgroundLoader::kKindObject, i);
    CMyCharacter& own = StandOwn();
    g_Player_Manager.AddChrSortEntry(1, CCharacter::kOwnIndex);
    // The camera follows the own character standing at a cell.
    const auto frameAt = [&](uint32_t dwNow, bool bOwn, int nCellX, int nCellZ, float fYaw, float fPitch,
                             float fDistance) {
        StoreFrameTime(dwNow);
        own.m_matWorld = plat::Translation(nCellX * 8.0f + 4.0f, g_Map.GetTerrainHeight(nCellX, nCellZ),
                                           nCellZ * 8.0f + 4.0f);
        g_Pc.m_MyEntry.byShowBody = bOwn ? 1 : 0;
        own.m_bActive = bOwn ? 1 : 0;
        return Frame(false, fDistance, nCellX, nCellZ, fYaw, fPitch);
    };
    // The own character north of the tower (420, 320), seen low from the
    // south; the windmill (300, 260) seen from the west.
    const auto towerView = [&](uint32_t dwNow, bool bOwn) {
        return frameAt(dwNow, bOwn, 52, 44, 0.0f, -0.93f, 150.0f);
    };
    const auto millView = [&](uint32_t dwNow) { return frameAt(dwNow, false, 25, 32, 4.71f, -0.3f, 110.0f); };
    const uint32_t t0 = 5000000;
    // The tower is see-through from the first refresh on; 1000 ms later it
    // has faded to its least.
    towerView(t0, true);
    const std::vector<uint32_t> through = towerView(t0 + 1200, true);
    CMapObject& tower = g_Map.m_Objects[5];
    ASSERT_EQ(tower.m_nId, 105);
    EXPECT_EQ(tower.GetPart(0)->m_bVisible, 1);
    EXPECT_EQ(tower.GetPart(0)->m_byFadeState, 0);
    EXPECT_EQ(g_Map.m_Objects[0].GetPart(0)->m_byFadeState, 2) << "a house is not in the way";
    fixtures::MatchGoldenImage(
        through, kW, kH, std::filesystem::path(VERHOLT_SOURCE_DIR) / "tests/res_gl/golden/objects_map1.png");

    // The character shows through the tower: its chest differs from the
    // same frame without it.
    const std::vector<uint32_t> without = towerView(t0 + 1200, false);
    const std::pair<int, int> chest = Screen(Chest(own));
    ASSERT_TRUE(chest.first >= 0 && chest.first < kW && chest.second >= 0 && chest.second < kH);
    EXPECT_NE(At(through, chest), At(without, chest)) << chest.first << "," << chest.second;

    // The objects stand at their placements: the middle of each one in view
    // differs from the frame without objects.
    const std::vector<uint32_t> mill = millView(t0 + 1200);
    const int nParts = g_Map.m_nPartListLength;
    g_Map.m_nPartListLength = 0;
    const std::vector<uint32_t> bare = millView(t0 + 1200);
    g_Map.m_nPartListLength = nParts;
    int nInView = 0, nShown = 0;
    for (int o = 0; o < g_Map.m_nObjectCount; ++o)
        for (int i = 0; i < g_Map.m_Objects[o].m_nPartCount; ++i) {
            const CMapObjectPart& part = *g_Map.m_Objects[o].GetPart(i);
            const std::pair<int, int> at =
                Screen({part.m_matBase.m[3][0], part.m_matBase.m[3][1] + 10.0f, part.m_matBase.m[3][2]});
            if (part.m_bVisible == 0 || at.first < 0 || at.first >= kW || at.second < 0 || at.second >= kH)
                continue;
            ++nInView;
            nShown += At(mill, at) != At(bare, at);
        }
    EXPECT_GE(nInView, 3);
    EXPECT_EQ(nShown, nInView);

    // The windmill's blades a key apart.
    ASSERT_EQ(g_Map.m_Objects[1].m_nId, 101);
    const std::vector<uint32_t> later = millView(t0 + 1200 + 500);
    const std::pair<int, int> hub = Screen({300.0f, 60.0f, 260.0f});
    int differing = 0;
    for (int dy = -40; dy <= 40; dy += 2)
        for (int dx = -40; dx <= 40; dx += 2) {
            const std::pair<int, int> p{hub.first + dx, hub.second + dy};
            if (p.first >= 0 && p.first < kW && p.second >= 0 && p.second < kH)
                differing += At(later, p) != At(mill, p);
        }
    EXPECT_GT(differing, 20) << "the blades round " << hub.first << "," << hub.second;

    // The house (200, 200) between a low eye in the south and the own
    // character north of it turns see-through too: the character shows.
    const auto houseView = [&](uint32_t dwNow, bool bOwn) {
        return frameAt(dwNow, bOwn, 25, 30, 0.0f, -0.5f, 150.0f);
    };
    houseView(t0 + 2000, true);
    const std::vector<uint32_t> behind = houseView(t0 + 3200, true);
    const CMapObjectPart& house = *g_Map.m_Objects[0].GetPart(0);
    ASSERT_EQ(g_Map.m_Objects[0].m_nId, 100);
    ASSERT_EQ(house.m_matBase.m[3][0], 200.0f);
    EXPECT_EQ(house.m_byFadeState, 0);
    const std::vector<uint32_t> vacant = houseView(t0 + 3200, false);
    const std::pair<int, int> back = Screen(Chest(own));
    ASSERT_TRUE(back.first >= 0 && back.first < kW && back.second >= 0 && back.second < kH);
    EXPECT_NE(At(behind, back), At(vacant, back)) << back.first << "," << back.second;

    g_Player_Manager.ResetChrSortList(1);
    g_ObjManager.ReleaseSet();
    g_ObjManager.m_nLastMifMap = -1;
}

TEST_F(WorldCharactersGlTest, TheOwnCharacterAndAPlayerStandOnMap1WithAMark) {
    CMyCharacter& own = StandOwn();
    ScopedPlayer other(kSlot, 0);
    g_Pc.m_PcTable[kSlot].nUnique = 11;
    g_Pc.m_PcTable[kSlot].byShowBody = 1;
    Stand(other.chr, 22, 31);

    // Twice: the first binds of the part textures start their loads.
    const std::vector<uint32_t> terrain = Frame(false);
    g_Player_Manager.AddChrSortEntry(1, CCharacter::kOwnIndex);
    g_Player_Manager.AddChrSortEntry(1, kSlot);
    Frame(false);
    const std::vector<uint32_t> world = Frame(false);
    EXPECT_EQ(g_Pc.m_nVisiblePcCount, 1);
    EXPECT_EQ(other.chr.m_bInView, 1);
    for (const CCharacter* c :
         {static_cast<const CCharacter*>(&own), static_cast<const CCharacter*>(&other.chr)}) {
        const std::pair<int, int> at = Screen(Chest(*c));
        ASSERT_TRUE(at.first >= 0 && at.first < kW && at.second >= 0 && at.second < kH);
        EXPECT_NE(At(world, at), At(terrain, at)) << "the character at " << at.first << "," << at.second;
    }

    // A mark of kind 3 over the other player: the sheet's cell 3, frame 0.
    g_Pc.AddOverheadMark(-1, 11, 3);
    const std::vector<uint32_t> marked = Frame(true);
    int x = 0, y = 0;
    {
        const plat::Vec3 top{0.0f, g_Player_Manager.GetBoundMax(&other.chr).y, 0.0f};
        const std::pair<int, int> head = Screen(plat::TransformCoord(top, other.chr.m_matWorld));
        x = head.first - 32;
        y = head.second - 69;
    }
    // The cell's square (6..58 of the 64) differs from the frame beneath.
    int differing = 0;
    for (int dy = 10; dy < 54; dy += 4)
        for (int dx = 10; dx < 54; dx += 4) {
            const std::pair<int, int> p{x + dx, y + dy};
            if (p.first >= 0 && p.first < kW && p.second >= 0 && p.second < kH)
                differing += At(marked, p) != At(world, p);
        }
    EXPECT_GT(differing, 100) << "the mark at " << x << "," << y;
}

// The own character swings the sample sword through the first frames of an
// attack motion; the world frame with the attack against the same pose
// standing: what differs is the ribbon, which starts at the blade and reaches
// back over where the blade was.
TEST_F(WorldCharactersGlTest, AnAttackWithTheSwordLeavesATrailBehindTheBlade) {
    constexpr int kSwordCode = 0x01010001; // kind 1, class 1, type 0, number 1
    constexpr int kAttackMotion = 65;
    constexpr int kSwingFrames = 8;
    constexpr float kNear = 35.0f; // the guard's corners sweep a short arc
    CMyCharacter& own = StandOwn();
    // The model's hand bones, as the character's set-up takes them.
    for (int i = 0; i < 3; ++i)
        own.m_pPcState->holdBone[i] = g_Player_Manager.m_ChrAttr[0].bone[i];
    ASSERT_EQ(own.EquipItemModel(kSwordCode, 0, 255), 0);
    own.m_pPcState->flags[4] = 1; // drawn: in the hand
    // The sample's hand turns about the feet: lifted, the guard's arc stays
    // above the terrain.
    own.m_matWorld.m[3][1] += 4.0f;
    g_Player_Manager.AddChrSortEntry(1, CCharacter::kOwnIndex);
    Frame(false); // the textures start loading
    own.m_Action.code = 294;
    ASSERT_EQ(own.SetMotion(kAttackMotion), 0);
    ASSERT_GE(own.m_nFrameLast, kSwingFrames - 1);

    // One frame of the motion a world frame, 64 ms apart.
    const uint32_t start = LoadFrameTime();
    auto frameAt = [&](int nFrame) {
        own.m_nFrame = nFrame;
        own.m_fFrac = 0.0f;
        StoreFrameTime(start + 64u * static_cast<uint32_t>(nFrame + 1));
        return Frame(false, kNear);
    };
    std::vector<uint32_t> swung;
    for (int f = 0; f < kSwingFrames; ++f)
        swung = frameAt(f);
    const CharTrailBlock& b = own.m_pPcState->trail[0];
    // Frames 3..7 sampled: five points, 4 x 8 + 1 columns.
    ASSERT_EQ(b.columnCount, 33);
    own.m_Action.code = 0;
    const std::vector<uint32_t> still = frameAt(kSwingFrames - 1);
    ASSERT_EQ(swung.size(), still.size());

    // The newest column is the blade as drawn now.
    const plat::Vec3 tipNow =
        plat::TransformCoord({b.anchorA[0], b.anchorA[1], b.anchorA[2]}, own.m_matHand[0]);
    EXPECT_NEAR(b.tipColumn[0][0], tipNow.x, 1e-3f);
    EXPECT_NEAR(b.tipColumn[0][1], tipNow.y, 1e-3f);
    EXPECT_NEAR(b.tipColumn[0][2], tipNow.z, 1e-3f);
    // Screen boxes of the whole strip and of its older half.
    auto box = [&](int nFrom, int nTo) {
        int x0 = kW, y0 = kH, x1 = -1, y1 = -1;
        for (int i = nFrom; i < nTo; ++i)
            for (const float(*col)[3] : {&b.tipColumn[i], &b.baseColumn[i]}) {
                const std::pair<int, int> p = Screen({(*col)[0], (*col)[1], (*col)[2]});
                x0 = std::min(x0, p.first);
                y0 = std::min(y0, p.second);
                x1 = std::max(x1, p.first);
                y1 = std::max(y1, p.second);
            }
        return std::array<int, 4>{x0 - 2, y0 - 2, x1 + 2, y1 + 2};
    };
    const std::array<int, 4> all = box(0, 33);
    const std::array<int, 4> old = box(17, 33);
    auto inside = [](const std::array<int, 4>& r, int x, int y) {
        return x >= r[0] && x <= r[2] && y >= r[1] && y <= r[3];
    };
    int differing = 0, outside = 0, behind = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            if (At(swung, {x, y}) == At(still, {x, y}))
                continue;
            ++differing;
            outside += !inside(all, x, y);
            behind += inside(old, x, y);
        }
    EXPECT_GT(differing, 100);
    EXPECT_EQ(outside, 0) << "strip box " << all[0] << "," << all[1] << " .. " << all[2] << "," << all[3];
    EXPECT_GT(behind, 30) << "older half " << old[0] << "," << old[1] << " .. " << old[2] << "," << old[3];
}

// The sample arrow (item model 96) shot at the own character from six cells
// away: at half flight it is drawn half-way between the start and the aim
// point, and it is gone once it has arrived.
TEST_F(WorldCharactersGlTest, AnArrowFliesAtTheOwnCharacter) {
    constexpr int kArrow = 96;
    CMyCharacter& own = StandOwn();
    ASSERT_NE(g_Player_Manager.m_ItemModels[kArrow].m_pVB, nullptr) << "the arrow has its own buffer";
    g_Player_Manager.AddChrSortEntry(1, CCharacter::kOwnIndex);
    const plat::Vec3 start{26 * 8.0f + 4.0f, g_Map.GetTerrainHeight(26, 30) + 9.0f, 30 * 8.0f + 4.0f};
    const plat::Vec3 aim{0.0f, 9.0f, 0.0f}; // the chest, over the own character's feet
    // The texture starts loading at the first bind: one flight to load it.
    g_Player_Manager.AddFlyingItem(1, CCharacter::kOwnIndex, 0, start, aim, 0, kArrow);
    Frame(false);
    for (CFlyingItem& f : g_Player_Manager.m_FlyingItems)
        f.Reset();
    const std::vector<uint32_t> still = Frame(false);

    const uint32_t launch = LoadFrameTime();
    g_Player_Manager.AddFlyingItem(1, CCharacter::kOwnIndex, 0, start, aim, 0, kArrow);
    const uint32_t flight = g_Player_Manager.m_FlyingItems[0].m_dwEndTime - launch;
    ASSERT_EQ(flight, 200u) << "world start points fly 200 ms";
    StoreFrameTime(launch + flight / 2);
    const std::vector<uint32_t> half = Frame(false);
    const plat::Vec3 end = Chest(own);
    const plat::Vec3 mid = plat::Scale(plat::Add(start, end), 0.5f);
    const std::pair<int, int> at = Screen(mid);
    ASSERT_TRUE(at.first >= 2 && at.first < kW - 2 && at.second >= 2 && at.second < kH - 2);
    int differing = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            differing +=
                At(half, {at.first + dx, at.second + dy}) != At(still, {at.first + dx, at.second + dy});
    EXPECT_GT(differing, 10) << "the arrow at " << at.first << "," << at.second;
    // Arrived: the slot is free and the frame is the still one.
    StoreFrameTime(launch + flight);
    const std::vector<uint32_t> arrived = Frame(false);
    EXPECT_TRUE(g_Player_Manager.m_FlyingItems[0].IsFree());
    EXPECT_EQ(At(arrived, at), At(still, at));
}

} // namespace
