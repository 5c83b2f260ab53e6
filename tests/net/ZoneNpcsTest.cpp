// The NPCs of a zone file, in process against the local test server (a child
// process on a stepped clock the test moves): the table fills with the NPCs near the character, an NPC moved
// before it was announced is asked for once and then appears, a despawn
// frees its slot. The server warps the character to the same map after its
// first arrival, so the map loader clears the table while the main thread
// dispatches the first arrivals (the ThreadSanitizer build runs this too).
// On sample map 1 with the sample's tables, drawn on the null device: NPCs
// fight, die, leave and come back, and a status mark shows over a player.
#include "ZoneFixture.h"
#include "e2e/ChildProcess.h"
#include "e2e/ServerClock.h"
#include "fixtures/SampleFolder.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/WorldLock.h"
#include "effect/BillboardManager.h"
#include "effect/EffectManager.h"
#include "effect/ParticleManager.h"
#include "platform/GfxSprite.h"
#include "platform/MathOps.h"
#include "platform/NullDevice.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace sessiontest;

// Map 1 has 64 cells a row; the sample characters stand at 20,24 (cell 1556).
constexpr const char* kZone = R"(map 1 64
patrol 2000
npc 7001 0 22,26 100 aggressive            # near: announced, later despawned
npc 7002 1 18,22 300 passive               # near
npc 7003 0 60,60 100 aggressive            # 40 cells away: never announced
npc 7004 0 26,24 100 aggressive silent patrol 27,24
npc 7005 3 24,28 100 passive hidden
step 500 appear 7005
step 4000 despawn 7001
)";

class ZoneNpcsTest : public zonetest::ZoneTest {
protected:
    ZoneNpcsTest() : ZoneTest("verholt-zone-npcs") {}
    void SetUp() override {
        ZoneTest::SetUp();
        OpenMapPack();
        WriteZone(kZone);
    }
    void TearDown() override {
        StopClient();
        g_ParticleManager.ReleaseData();
        for (CEffectInstance& inst : g_EffectManager.m_Instance)
            inst.Clear();
        g_EffectManager.ClearNpcEffects();
        g_EffectManager.m_bSceneRunning = 0;
        g_EffectManager.m_fSceneTime = 0.0f;
        g_EffectManager.m_nSceneStep = 0;
        ZoneTest::TearDown();
    }

    // The zone file's timed steps on the stepped clock; the server warps
    // the character to the same map after its first arrival.
    ::testing::AssertionResult EnterWarped(e2e::Child& server) {
        return EnterZone(server, {.bStepped = true, .args = {"--warp", "1,1556"}});
    }
};

TEST_F(ZoneNpcsTest, TheTableFollowsTheServersNpcs) {
    bool seenFirst = false;
    m_Watcher = [&] { seenFirst = seenFirst || g_Map.NpcExists(0, 7001); };
    e2e::Child server;
    ASSERT_TRUE(EnterWarped(server));
    e2e::ServerClock clock(server, m_dir.path / "server.out");

    // Both arrivals (the warp's map load clears the table in between); the
    // near NPCs fill the table, the hidden one with its appear step, the far
    // one never comes.
    ASSERT_TRUE(FramesUntil([&] { return Count("recv CM_WARP_READY") == 2; })) << Record();
    ASSERT_TRUE(clock.AdvanceTo(500));
    ASSERT_TRUE(FramesUntil([] { return g_Map.NpcExists(1, 7002) && g_Map.NpcExists(3, 7005); })) << Record();
    {
        std::lock_guard world(g_csWorld);
        EXPECT_FALSE(g_Map.NpcExists(0, 7003));
        const int guard = g_Map.FindNpc(1, 7002);
        EXPECT_EQ(g_Map.m_NpcInfo[guard].cell, 22 * 64 + 18);
        EXPECT_EQ(g_Map.m_NpcTable[guard].m_bActive, 1);
        EXPECT_EQ(g_Map.m_NpcTable[g_Map.FindNpc(3, 7005)].m_EventAction.code, 297)
            << "with its appear motion";
    }

    // The silent NPC's first move names an NPC the client does not know: it
    // asks once, the server answers, the NPC appears.
    EXPECT_EQ(Count("send SM_277"), 0u) << "no move before the first patrol step";
    ASSERT_TRUE(clock.AdvanceTo(2000));
    ASSERT_TRUE(FramesUntil([] { return g_Map.NpcExists(0, 7004); })) << Record();
    EXPECT_EQ(Count("info request kind 1 for 7004"), 1u) << Record();
    EXPECT_EQ(Count("info request kind 1 for"), 1u) << Record();
    EXPECT_EQ(Count("info request kind 2 for"), 0u) << Record();

    // The despawn frees the slot.
    ASSERT_TRUE(FramesUntil([&] { return seenFirst; })) << Record();
    ASSERT_TRUE(clock.AdvanceTo(4000));
    ASSERT_TRUE(FramesUntil([&] { return !g_Map.NpcExists(0, 7001); })) << Record();
    {
        std::lock_guard world(g_csWorld);
        for (const NpcInfo& info : g_Map.m_NpcInfo)
            EXPECT_NE(info.uniq, 7001);
        EXPECT_NE(Record().find("send SM_375"), std::string::npos);
    }
    ASSERT_TRUE(server.Stop(SIGTERM, e2e::kStopTimeoutMs));
}

// Sample map 1 with the sample's character tables and the client drawing
// on the null device, so that NPCs play their motions: the scene render
// steps them and removes the dead.
class ZoneFightsTest : public ZoneNpcsTest {
protected:
    void SetUp() override {
        ZoneNpcsTest::SetUp();
        ASSERT_TRUE(fixtures::OpenSampleFolder(m_dir.path / "sample"));
        g_Player_Manager.Create("");
        g_App.AdoptDevice(plat::CreateGfxDevice(plat::GfxBackend::Null, {800, 600}));
        ASSERT_NE(g_pDevice, nullptr);
        g_App.m_pSprite = g_pDevice->CreateSprite();
        g_Pc.LoadCharacterTextures();
    }
    void TearDown() override {
        StopClient();
        {
            std::lock_guard world(g_csWorld);
            g_Map.DeleteAllNpcsAndHorse();
            g_Pc.ResetPcCharacters();
            g_Pc.m_MyCharacter.Destroy();
            g_Pc.m_MyCharacter.m_nTableIndex = CCharacter::kOwnIndex;
        }
        ZoneNpcsTest::TearDown();
        g_ParticleManager.RemoveAllParticleSys();
        g_BillboardManager.RemoveAllBillboards();
        std::fill(std::begin(g_Pc.m_OverheadMark), std::end(g_Pc.m_OverheadMark), OverheadMark{});
        g_Pc.ReleaseCharacterTextures();
        CCharacter::ReleaseSharedPartBuffers();
        std::destroy_at(&g_Player_Manager);
        std::construct_at(&g_Player_Manager);
        g_App.m_pSprite.reset();
        g_App.AdoptDevice(nullptr);
    }
};

// Where the status mark of kind 3 (the sheet's cell 3, either frame) was
// drawn on the null device, and the screen point of its player's feet.
struct MarkWatch {
    int player;
    bool drawn = false;
    plat::GfxVec2 at{}, feet{};

    void Observe(plat::NullDevice& null) {
        for (const plat::GfxSpriteDraw& d : null.SpriteDraws()) {
            const plat::GfxRect& r = d.source;
            if (drawn || r.left != 192 || r.right != 256 || r.bottom - r.top != 64 || r.top % 64 != 0)
                continue;
            const int index = g_Pc.FindPcIndex(player);
            if (index >= CPcManager::kMaxPcs)
                continue;
            const plat::Matrix4& w = g_Pc.m_PcCharacter[index].m_matWorld;
            const plat::Vec4 clip = plat::Transform(plat::Vec3{w.m[3][0], w.m[3][1], w.m[3][2]},
                                                    plat::Multiply(g_Camera.m_matView, g_Camera.m_matProj));
            drawn = true;
            at = d.translation;
            feet = {(clip.x / clip.w + 1.0f) * 0.5f * 800.0f, (1.0f - clip.y / clip.w) * 0.5f * 600.0f};
        }
        null.ClearCallLog();
    }
};

// What became of a killed NPC, frame by frame: its death action, the
// motion it was last seen in, the lowest alpha of its parts while dying.
struct DeathWatch {
    int kind, unique;
    bool dying = false, left = false;
    int lastMotion = -1;
    float lowestAlpha = 1.0f;

    void Observe() {
        if (left)
            return;
        const int slot = g_Map.FindNpc(kind, unique);
        if (slot == CMapBase::kNpcSlots) {
            left = dying;
            return;
        }
        const CCharacter& chr = g_Map.m_NpcTable[slot];
        dying = dying || chr.m_Action.code == 298;
        if (!dying)
            return;
        lastMotion = chr.m_nMotion;
        for (size_t i = 0; i < std::size(chr.m_PartMtrl); ++i)
            if (chr.m_nPartMesh[i] != -1)
                lowestAlpha = std::min(lowestAlpha, chr.m_PartMtrl[i].diffuse.a);
    }
};
// The effects the zone's messages start: NPCs carry their table's sets (the
// follow set walks with its NPC and ends with its death), the weather
// message runs the scene particles round the own character for a minute of
// effect time, a newly dropped item sparkles on its cell. The effect pass
// is stepped by hand (no drawing here).
TEST_F(ZoneNpcsTest, NpcEffectsTheSceneSequenceAndTheDropSparkle) {
    std::ofstream(m_dir.path / "zone.txt") << R"(map 1 64
patrol 60000
npc 7101 0 18,24 100 passive
npc 7102 1 17,24 400 passive
step 500 weather 2 1
step 600 drop 0x10009D00 22,24 0
step 700 drop 0x10009D01 23,24 1
step 1500 fight 7102 7101 200
)";
    g_EffectManager.m_NpcEffect[0] = {0, 5, -1, -1, 9, -1, -1};
    g_ParticleManager.m_pParticleData = std::make_unique<CParticleData[]>(20);
    for (int n = 0; n < 20; ++n)
        g_ParticleManager.m_pParticleData[n].m_Attr.m_iParticleType = n;
    g_ParticleManager.m_nDataCount = g_ParticleManager.m_iParticle_Data_Count = 20;
    const auto busy = [](int nSet, int nKind, int nUnique) -> const CEffectInstance* {
        for (const CEffectInstance& inst : g_EffectManager.m_Instance)
            if (!inst.IsFree() && inst.m_nSet == nSet && inst.m_nKind == nKind &&
                inst.m_lTargetUnique == nUnique)
                return &inst;
        return nullptr;
    };
    const auto particles = [](int nType) {
        std::vector<const CParticleSystem*> found;
        for (const auto& sys : g_ParticleManager.m_vecParticleSystem)
            if (sys->m_pData->m_Attr.m_iParticleType == nType)
                found.push_back(sys.get());
        return found;
    };

    e2e::Child server;
    ASSERT_TRUE(EnterWarped(server));
    e2e::ServerClock clock(server, m_dir.path / "server.out");
    ASSERT_TRUE(FramesUntil([&] { return Count("recv CM_WARP_READY") == 2; })) << Record();
    // The warp's map load drops the first arrivals: the effect step ends
    // their instances, the second arrival starts them again.
    ASSERT_TRUE(FramesUntil([&] {
        g_EffectManager.UpdateInstances(0.02f);
        return g_Map.NpcExists(0, 7101) && g_Map.NpcExists(1, 7102) && busy(9, 0, 7101) != nullptr;
    })) << Record();
    {
        std::lock_guard world(g_csWorld);
        EXPECT_NE(busy(5, 14, 7101), nullptr);
        EXPECT_EQ(busy(9, 0, 7102), nullptr) << "kind 1 has an empty row";
        for (int i = 0; i < 3; ++i)
            g_EffectManager.UpdateInstances(0.02f);
        const CEffectInstance* follow = busy(9, 0, 7101);
        ASSERT_NE(follow, nullptr);
        const CCharacter& wolf = g_Map.m_NpcTable[g_Map.FindNpc(0, 7101)];
        EXPECT_FLOAT_EQ(follow->m_vPos[0], wolf.m_matWorld.m[3][0]) << "at the NPC's feet";
        EXPECT_FLOAT_EQ(follow->m_vPos[2], wolf.m_matWorld.m[3][2]);
    }

    // The scene sequence: minutes of effect time in half seconds.
    ASSERT_TRUE(clock.AdvanceTo(500));
    ASSERT_TRUE(FramesUntil([] { return g_EffectManager.m_bSceneRunning != 0; })) << Record();
    {
        std::lock_guard world(g_csWorld);
        g_EffectManager.UpdateSceneSequence(0.5f);
        ASSERT_EQ(particles(0).size(), 1u);
        EXPECT_EQ(particles(0)[0]->m_lTargetUnique, g_Pc.m_MyEntry.nUnique);
        EXPECT_EQ(particles(2).size(), 1u);
        for (int i = 0; i < 121; ++i)
            g_EffectManager.UpdateSceneSequence(0.5f);
        for (int type = 0; type <= 2; ++type)
            for (const CParticleSystem* sys : particles(type))
                EXPECT_NE(sys->m_bEnding, 0) << "type " << type << " is told to end";
        EXPECT_EQ(g_EffectManager.m_bSceneRunning, 0);
    }

    // Only the newly dropped item sparkles, over the middle of its cell.
    ASSERT_TRUE(clock.AdvanceTo(700));
    ASSERT_TRUE(FramesUntil([&] { return Count("send SM_286") == 2 && !particles(19).empty(); })) << Record();
    ASSERT_TRUE(clock.AdvanceTo(1500));
    ASSERT_TRUE(FramesUntil([&] { return Count("send SM_298") == 1; })) << Record();
    {
        std::lock_guard world(g_csWorld);
        ASSERT_EQ(particles(19).size(), 1u);
        EXPECT_EQ(particles(19)[0]->m_vPos.x, 22 * 8 + 4.0f);
        EXPECT_EQ(particles(19)[0]->m_vPos.z, 24 * 8 + 4.0f);
    }

    // The death ends the follow set at once; the attached one stays.
    ASSERT_TRUE(FramesUntil([&] { return busy(9, 0, 7101) == nullptr; })) << Record();
    {
        std::lock_guard world(g_csWorld);
        EXPECT_NE(busy(5, 14, 7101), nullptr);
    }
    ASSERT_TRUE(server.Stop(SIGTERM, e2e::kStopTimeoutMs));
}

// The fights of a zone file: an aggressive NPC beside the character attacks
// it; a guard kills a stray dog (two timed hits; its body goes as soon as
// the death motion ends) and a rock giant (its body fades out first); a
// status is put on a bot beside an NPC; the killed NPCs come back 10 s after
// their deaths, not earlier.
TEST_F(ZoneFightsTest, FightsDeathsAndRespawns) {
    std::ofstream(m_dir.path / "zone.txt") << R"(map 1 64
patrol 60000
npc 8001 10 22,26 100 aggressive
npc 8002 1 16,20 400 passive
npc 8003 10 17,20 30 aggressive
npc 8004 11 15,21 30 passive
step 500 fight 8002 8003 20
step 1000 fight 8002 8003 20
step 1500 fight 8002 8004 40
step 2000 status 8001 9101 3
bot 9101 Mark 0 0 20 21,27
)";
    DeathWatch dog{10, 8003}, giant{11, 8004};
    MarkWatch mark{9101};
    bool attacked = false;
    float facing = -2.0f; // cosine between the biter's front and the way to the character
    m_Watcher = [&] {
        dog.Observe();
        giant.Observe();
        mark.Observe(static_cast<plat::NullDevice&>(*g_pDevice));
        const int biter = g_Map.FindNpc(10, 8001);
        if (attacked || biter == CMapBase::kNpcSlots || g_Map.m_NpcTable[biter].m_Action.code != 294)
            return;
        attacked = true;
        const plat::Matrix4& m = g_Map.m_NpcTable[biter].m_matWorld;
        const plat::Matrix4& own = g_Pc.m_MyCharacter.m_matWorld;
        const float fx = -m.m[2][0], fz = -m.m[2][2];
        const float tx = own.m[3][0] - m.m[3][0], tz = own.m[3][2] - m.m[3][2];
        facing = (fx * tx + fz * tz) / std::sqrt((fx * fx + fz * fz) * (tx * tx + tz * tz));
        const CharAction& a = g_Map.m_NpcTable[biter].m_Action;
        EXPECT_EQ(a.kind, CPcManager::kOwnIndex) << "aimed at the own character";
        EXPECT_EQ(a.uniq, g_Pc.m_MyEntry.nUnique);
    };
    e2e::Child server;
    ASSERT_TRUE(EnterWarped(server));
    e2e::ServerClock clock(server, m_dir.path / "server.out");
    ASSERT_TRUE(FramesUntil([&] { return Count("recv CM_WARP_READY") == 2; })) << Record();

    // The biter plays its attack turned to the character (its first bite
    // comes with the arrival).
    ASSERT_TRUE(FramesUntil([&] { return attacked; })) << Record();
    EXPECT_GT(facing, 0.99f);

    // Two hits kill the dog, one the giant; each death reaches the table.
    ASSERT_TRUE(clock.AdvanceTo(500));
    ASSERT_TRUE(clock.AdvanceTo(1000));
    ASSERT_TRUE(FramesUntil([&] { return dog.dying; })) << Record();
    ASSERT_TRUE(clock.AdvanceTo(1500));
    ASSERT_TRUE(FramesUntil([&] { return giant.dying; })) << Record();

    // The status's mark: the sheet's cell 3 drawn over the bot's head (the
    // 64-pixel cell above its feet, across them).
    ASSERT_TRUE(clock.AdvanceTo(2000));
    ASSERT_TRUE(FramesUntil([&] { return mark.drawn; })) << Record();
    EXPECT_EQ(Count("send SM_397"), 1u);
    EXPECT_LE(mark.at.x, mark.feet.x);
    EXPECT_GE(mark.at.x + 64.0f, mark.feet.x);
    EXPECT_LT(mark.at.y + 64.0f, mark.feet.y);

    // Both killed: the dog leaves at the end of its death motion, the giant
    // after fading out.
    ASSERT_TRUE(FramesUntil([&] { return dog.left && giant.left; })) << Record();
    EXPECT_EQ(Count("send SM_298"), 2u) << Record();
    EXPECT_EQ(Count("send SM_358"), 3u) << Record();
    EXPECT_GE(Count("send SM_302"), 4u) << "three fights and the bites";
    EXPECT_EQ(dog.lastMotion, 23) << "the death motion";
    EXPECT_EQ(giant.lastMotion, 23);
    EXPECT_FLOAT_EQ(dog.lowestAlpha, 1.0f) << "no fade";
    EXPECT_LT(giant.lowestAlpha, 1.0f) << "faded";

    // Each comes back 10 s after its death.
    ASSERT_TRUE(clock.AdvanceTo(10999));
    EXPECT_EQ(Count("send SM_297"), 0u) << Record();
    ASSERT_TRUE(clock.AdvanceTo(11000));
    EXPECT_EQ(Count("send SM_297"), 1u) << Record();
    ASSERT_TRUE(clock.AdvanceTo(11500));
    ASSERT_TRUE(FramesUntil([&] { return g_Map.NpcExists(10, 8003) && g_Map.NpcExists(11, 8004); }))
        << Record();
    EXPECT_EQ(Count("send SM_297"), 2u) << Record();
    EXPECT_EQ(Count("info request kind 1 for"), 0u) << Record();
    ASSERT_TRUE(server.Stop(SIGTERM, e2e::kStopTimeoutMs));
}

// The own character walks on sample map 1: round the long wall through its
// one-cell gap (every move accepted), toward the inside of the walled yard
// (it stops on the nearest cell it can reach) and onto a cell the server
// refuses (it is put back where it stood).
TEST_F(ZoneFightsTest, TheOwnCharacterWalksRoundTheWallThroughItsGap) {
    std::ofstream(m_dir.path / "zone.txt") << "map 1 64\npatrol 60000\nblock 44,23\n";
    e2e::Child server;
    ASSERT_TRUE(EnterWarped(server));
    ASSERT_TRUE(FramesUntil([&] { return Count("recv CM_WARP_READY") == 2; })) << Record();
    CMyCharacter& me = g_Pc.m_MyCharacter;
    {
        std::lock_guard world(g_csWorld);
        ASSERT_EQ(g_Map.m_OccupancyGrid[40][24].type, 1) << "the sample map's wall";
        ASSERT_NE(g_Map.m_OccupancyGrid[40][30].type, 1) << "and its gap";
        ASSERT_EQ(g_Pc.m_nMapWidth, 64);
    }
    auto walkTo = [&](int x, int z) {
        std::lock_guard world(g_csWorld);
        CharAction walk = {};
        walk.Clear();
        walk.code = 257;
        walk.cellX = x;
        walk.cellZ = z;
        me.SetActionEvent(walk);
    };
    auto standsOn = [&](int x, int z) {
        return me.m_Action.code == 0 && me.m_Pos.cell[0].cellX == x && me.m_Pos.cell[0].cellZ == z;
    };
    bool throughGap = false;
    m_Watcher = [&] { throughGap = throughGap || g_Pc.m_MyEntry.nCell == 30 * 64 + 40; };

    // Behind the wall.
    walkTo(44, 24);
    ASSERT_TRUE(FramesUntil([&] { return standsOn(44, 24); }, 60000)) << Record();
    EXPECT_TRUE(throughGap);
    EXPECT_GE(Count("recv CM_256"), 20u);
    EXPECT_EQ(g_Pc.m_MyEntry.nCell, 24 * 64 + 44);
    EXPECT_EQ(Count("recv CM_256"), Count("send SM_257")) << "every move answered";

    // A refused move: the character is put back on the cell the server knows.
    const size_t answers = Count("send SM_257");
    walkTo(44, 23);
    ASSERT_TRUE(FramesUntil([&] { return Count("send SM_257") > answers; })) << Record();
    ASSERT_TRUE(FramesUntil([&] { return standsOn(44, 24); })) << Record();
    EXPECT_EQ(g_Pc.m_MyEntry.nCell, 24 * 64 + 44);

    // Into the yard: the walk ends outside its wall, as near as it gets.
    walkTo(49, 17);
    ASSERT_TRUE(FramesUntil([&] { return me.m_Action.code == 257; })) << Record();
    ASSERT_TRUE(FramesUntil([&] { return me.m_Action.code == 0; }, 60000)) << Record();
    const int yx = me.m_Pos.cell[0].cellX, yz = me.m_Pos.cell[0].cellZ;
    EXPECT_EQ(std::max(std::abs(yx - 49), std::abs(yz - 17)), 4) << yx << "," << yz;
    ASSERT_TRUE(server.Stop(SIGTERM, e2e::kStopTimeoutMs));
}

// The own character attacks a monster five cells away on sample map 1: it
// walks into range and attacks; the server's hits show over the monster,
// which dies, leaves the table at the end of its death motion and comes
// back 10 s later.
TEST_F(ZoneFightsTest, TheOwnCharacterAttacksAMonsterUntilItDies) {
    std::ofstream(m_dir.path / "zone.txt") << "map 1 64\npatrol 60000\nnpc 8201 10 25,24 50 passive\n";
    DeathWatch dog{10, 8201};
    bool walked = false, attacked = false, hitShown = false;
    CMyCharacter& me = g_Pc.m_MyCharacter;
    m_Watcher = [&] {
        dog.Observe();
        walked = walked || me.m_Action.code == 257;
        attacked = attacked || (walked && me.m_Action.code == 294 && me.m_Action.uniq == 8201);
        for (const CCombatText::Number& n : g_InterfaceManager.m_CombatText.m_OtherNumber)
            hitShown = hitShown || (n.fLife != CCombatText::kFree && n.nUnique == 8201);
    };
    e2e::Child server;
    ASSERT_TRUE(EnterWarped(server));
    e2e::ServerClock clock(server, m_dir.path / "server.out");
    ASSERT_TRUE(FramesUntil([&] { return Count("recv CM_WARP_READY") == 2; })) << Record();
    ASSERT_TRUE(FramesUntil([] { return g_Map.NpcExists(10, 8201); })) << Record();
    {
        std::lock_guard world(g_csWorld);
        CharAction attack = {};
        attack.Clear();
        attack.code = 294;
        attack.target = -1;
        attack.kind = 10;
        attack.uniq = 8201;
        attack.cellX = 25;
        attack.cellZ = 24;
        me.SetActionEvent(attack);
    }
    ASSERT_TRUE(FramesUntil([&] { return attacked; }, 60000)) << Record();
    EXPECT_GE(Count("recv CM_256"), 1u) << "it walked into range";
    ASSERT_TRUE(FramesUntil([&] { return hitShown; }, 60000)) << Record();
    // The server writes its log line after the message is on its way.
    ASSERT_TRUE(FramesUntil([&] { return Record().find("attack on npc 8201: hit") != std::string::npos; }))
        << Record();
    ASSERT_TRUE(FramesUntil([&] { return dog.left; }, 60000)) << Record();
    ASSERT_TRUE(FramesUntil([&] { return Count("send SM_298") >= 1u; })) << Record();
    EXPECT_EQ(Count("send SM_298"), 1u) << Record();
    EXPECT_EQ(dog.lastMotion, 23) << "the death motion";
    ASSERT_TRUE(clock.Advance(9999));
    EXPECT_EQ(Count("send SM_297"), 0u) << Record();
    ASSERT_TRUE(clock.Advance(1));
    ASSERT_TRUE(FramesUntil([] { return g_Map.NpcExists(10, 8201); })) << Record();
    ASSERT_TRUE(FramesUntil([&] { return Count("send SM_297") >= 1u; })) << Record();
    EXPECT_EQ(Count("send SM_297"), 1u) << Record();
    ASSERT_TRUE(server.Stop(SIGTERM, e2e::kStopTimeoutMs));
}

} // namespace
