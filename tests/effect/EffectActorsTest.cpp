// The fixed effect recipes of the effect manager: NPC decorations, the drop
// sparkle, ring bursts, chains, action effects and the scene particle
// sequence around the own character.
#include "EffectInstanceFixture.h"
#include "fixtures/AddedEffects.h"

#include "effect/EffectManager.h"
#include "effect/ParticleData.h"
#include "effect/ParticleManager.h"
#include "net/ClientSession.h"
#include "net/MessageSizeTable.h"
#include "player/PcManager.h"
#include "world/Map.h"
#include "world/SceneTint.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using namespace effecttest;

namespace {

using Lines = std::vector<std::string>;

// The tests read two traces: the AddEffect calls gathered by TakeAddedEffects, and the running
// particle systems listed by Particles. The managers, the map and the NPC table are global, so the
// scene state is reset before and after each test, and TearDown returns the map and the NPC slot
// to neutral.
class EffectActorsTest : public EffectInstanceFixture {
protected:
    // Types 0 to 60 cover the ones asked for below: 0 to 2 for the scene, 19 for the drop sparkle
    // and 60 for the action.
    static constexpr int kParticleTypes = 61;
    static constexpr int kNpcSlot = 7;

    void SetUp() override {
        EffectInstanceFixture::SetUp();
        // Particle types 0..60 that emit nothing.
        g_ParticleManager.ReleaseData();
        Members members = BaseMembers();
        for (int n = 0; n < kParticleTypes; ++n)
            SetMember(members, "Effect\\" + std::to_string(n) + ".nb", Nb(n, kSpaceRender, ""));
        UseArchive(members);
        // Set before LoadData, to match the 61 members put into the archive above.
        g_ParticleManager.m_iParticle_Data_Count = kParticleTypes;
        ASSERT_EQ(g_ParticleManager.LoadData(dir.c_str()), plat::kOk);
        // A scene left running would add particles of its own. The step matters too, because
        // starting the sequence does not reset it.
        g_EffectManager.m_bSceneRunning = 0;
        g_EffectManager.m_fSceneTime = 0.0f;
        g_EffectManager.m_nSceneStep = 0;
        m_savedWidth = g_Pc.m_nMapWidth;
        m_savedSize = g_Map.m_nMapSize;
        m_savedLoaded = g_Map.m_bLoaded.load();
    }
    void TearDown() override {
        g_EffectManager.m_bSceneRunning = 0;
        g_EffectManager.m_fSceneTime = 0.0f;
        g_EffectManager.m_nSceneStep = 0;
        g_Map.m_NpcInfo[kNpcSlot] = NpcInfo{};
        g_Map.m_NpcTable[kNpcSlot].m_matWorld = plat::Matrix4::Identity();
        g_Map.m_NpcTable[kNpcSlot].m_EventAction.Clear();
        std::memset(g_Map.m_HeightGrid, 0, sizeof(g_Map.m_HeightGrid));
        g_Pc.m_nMapWidth = m_savedWidth;
        g_Map.m_nMapSize = m_savedSize;
        g_Map.m_bLoaded = m_savedLoaded;
        EffectInstanceFixture::TearDown();
    }

    // Fills the character and the info entry of the same slot: the info holds the kind and id that
    // identify the NPC, the character its position. The info is cleared first, so nothing of an
    // earlier NPC remains.
    static void PutNpc(int nKind, int nUnique, float x, float y, float z) {
        CCharacter& chr = g_Map.m_NpcTable[kNpcSlot];
        chr.m_bPC = 0;
        chr.m_nTableIndex = kNpcSlot;
        g_Map.m_NpcInfo[kNpcSlot] = NpcInfo{};
        g_Map.m_NpcInfo[kNpcSlot].idx = nKind;
        g_Map.m_NpcInfo[kNpcSlot].uniq = nUnique;
        PlaceCharacter(chr, x, y, z);
    }

    // A map of 64 blocks (128 cells a side).
    static void UseMap() {
        // A block is two cells wide, so 64 blocks make rows of 128 cells. The width turns a cell
        // number into column and row, and without the loaded flag a drop gets no sparkle.
        g_Map.m_nMapSize = 64;
        g_Pc.m_nMapWidth = 128;
        g_Map.m_bLoaded = 1;
        // Flat, whatever map an earlier test loaded.
        std::memset(g_Map.m_HeightGrid, 0, sizeof(g_Map.m_HeightGrid));
    }

    // The running particle systems of a type.
    static Lines ParticlesOfType(int nType) {
        Lines found;
        // The comma is part of the prefix, so type 1 does not also match type 19. Systems bound to
        // an actor are listed as Particle, those at a fixed point as ParticleAt.
        const std::string prefixes[] = {"Particle(" + std::to_string(nType) + ",",
                                        "ParticleAt(" + std::to_string(nType) + ","};
        for (const std::string& line : Particles())
            if (line.rfind(prefixes[0], 0) == 0 || line.rfind(prefixes[1], 0) == 0)
                found.push_back(line);
        return found;
    }
    // The scene sequence's particle types that run, in ascending order.
    static std::vector<int> SceneTypes() {
        std::vector<int> types;
        for (int type = 0; type <= 2; ++type)
            if (!ParticlesOfType(type).empty())
                types.push_back(type);
        return types;
    }

    int m_savedWidth = 0;
    int m_savedSize = 0;
    uint8_t m_savedLoaded = 0;
};

TEST_F(EffectActorsTest, NpcDecorationsComeFromTheKindsRow) {
    // Attached sets are added with 14, 15 and 16 as the third argument, the follow set with 0. Row
    // 11 leaves two attached fields empty and those are skipped; sets 24 and 25 of row 12 are not
    // added by this call.
    NpcEffectRow& row = g_EffectManager.m_NpcEffect[11];
    row.nSetAttach0 = 5;
    row.nSetFollow = 9;
    g_EffectManager.m_NpcEffect[12] = {12, 20, 21, 22, 23, 24, 25};
    const struct {
        int nKind;
        Lines added;
    } rows[] = {
        {11,
         {"CEffectManager::AddEffect(0.00,5,14,1000.0,400,11)",
          "CEffectManager::AddEffect(0.00,9,0,1000.0,400,11)"}},
        {12,
         {"CEffectManager::AddEffect(0.00,20,14,1000.0,400,12)",
          "CEffectManager::AddEffect(0.00,21,15,1000.0,400,12)",
          "CEffectManager::AddEffect(0.00,22,16,1000.0,400,12)",
          "CEffectManager::AddEffect(0.00,23,0,1000.0,400,12)"}},
        {13, {}}, // an empty row
        {-1, {}},
        {650, {}},
    };
    for (const auto& r : rows) {
        g_EffectManager.AddNpcEffects(r.nKind, 400);
        EXPECT_EQ(TakeAddedEffects(), r.added) << r.nKind;
    }
}

TEST_F(EffectActorsTest, TheFollowSetFollowsTheNpcAndItsDeathEndsItAtOnce) {
    NpcEffectRow& row = g_EffectManager.m_NpcEffect[11];
    row.nSetAttach0 = 5;
    row.nSetFollow = 9;
    PutNpc(11, 400, 40.0f, 5.0f, 48.0f);
    g_EffectManager.AddNpcEffects(11, 400);
    // The attached set takes slot 0 and the follow set slot 1, in the order they were added.
    Frames(2);
    ASSERT_EQ(Slot(1).m_nSet, 9);
    EXPECT_NEAR(Pos(1).x, 40.0f, 0.01f);
    EXPECT_NEAR(Pos(1).y, 5.0f, 0.01f);
    EXPECT_NEAR(Pos(1).z, 48.0f, 0.01f);
    PlaceCharacter(g_Map.m_NpcTable[kNpcSlot], 64.0f, 5.0f, 48.0f);
    Frame();
    EXPECT_NEAR(Pos(1).x, 64.0f, 0.01f) << "it walks with the NPC";

    // No frame runs between this call and the checks, so the message itself frees the slot, not
    // the next update.
    g_Map.OnSM_298(11, 400, 0);
    EXPECT_TRUE(Slot(1).IsFree()) << "the follow set ends with the death message";
    EXPECT_FALSE(Slot(0).IsFree()) << "the attached set waits for the NPC to leave";
}

TEST_F(EffectActorsTest, SpecialNpcEffectOnlyForThreeKinds) {
    // The three kinds get the same effect: set 82, after one second. The arguments 1 and 2 leave
    // no trace in it.
    for (int kind : {12, 59, 188}) {
        g_EffectManager.AddSpecialNpcEffect(kind, 1, 2, 77);
        EXPECT_EQ(TakeAddedEffects(), Lines{"CEffectManager::AddEffect(1.00,82,29,1.0," + std::string("77,") +
                                            std::to_string(kind) + ")"});
    }
    for (int kind : {13, 0, -1, 650}) {
        g_EffectManager.AddSpecialNpcEffect(kind, 1, 2, 77);
        EXPECT_TRUE(TakeAddedEffects().empty()) << kind;
    }
    // Kind 59's set starts after one second.
    PutNpc(59, 77, 0.0f, 0.0f, 0.0f);
    g_EffectManager.AddSpecialNpcEffect(59, 0, 0, 77);
    // 49 frames of 20 ms make 0.98 s, still inside the delay of one second.
    Frames(49);
    EXPECT_EQ(Slot(0).m_bStarted, 0);
    Frames(3); // the last of the delay, then the start frame
    EXPECT_EQ(Slot(0).m_bStarted, 1);
}

TEST_F(EffectActorsTest, DropSparkleOverTheCell) {
    UseMap();
    // Cell 300 in a map 128 wide is column 44, row 2. Its centre is at x = 44 x 8 + 4 = 356 and z
    // = 2 x 8 + 4 = 20, and the sparkle stands at this height of 7.
    g_Map.m_HeightGrid[2][44].height = 7;
    // Codes 0x10009D00 and 0x10009D07 sparkle, while their outer neighbours 0x10009CFF and
    // 0x10009D08 do not. Cell 128 x 128 - 1 is the last one on the map, column and row 127,
    // centred on 127 x 8 + 4 = 1020.
    const struct {
        int nCode, nCell;
        Lines particles;
    } rows[] = {
        {0x10009D00, 300, {"ParticleAt(19,356.0,7.0,20.0,-1,1.00)"}},
        {0x10009D07, 300, {"ParticleAt(19,356.0,7.0,20.0,-1,1.00)"}},
        {0x10009D07, 0, {"ParticleAt(19,4.0,0.0,4.0,-1,1.00)"}},
        {0x10009D07, 128 * 128 - 1, {"ParticleAt(19,1020.0,0.0,1020.0,-1,1.00)"}},
        {0x10009D08, 300, {}},
        {0x10009CFF, 300, {}},
        {0x10009D00, -1, {}},         // off the map
        {0x10009D00, 128 * 128, {}},  // off the map
        {0x10009D00, 0x7FFFFFFF, {}}, // off the map
    };
    for (const auto& r : rows) {
        g_EffectManager.AddDropItemEffect(r.nCode, r.nCell);
        EXPECT_EQ(Particles(), r.particles) << std::hex << r.nCode << std::dec << " cell " << r.nCell;
        // Removed after each row, so the next one sees its own particles alone.
        g_ParticleManager.RemoveAllParticleSys();
    }
    g_Map.m_bLoaded = 0;
    g_EffectManager.AddDropItemEffect(0x10009D00, 300);
    EXPECT_TRUE(Particles().empty()) << "no map";
    g_Map.m_bLoaded = 1;
    // With a width of 0 a cell number cannot be split into column and row.
    g_Pc.m_nMapWidth = 0;
    g_EffectManager.AddDropItemEffect(0x10009D00, 300);
    EXPECT_TRUE(Particles().empty()) << "no width";
}

// A received message of the type's size with ints at the offsets and the
// byte at +24.
bool DispatchMessage(uint16_t nType, std::initializer_list<std::pair<int, int32_t>> ints,
                     uint8_t byAt24 = 0) {
    // Comes before the table is read, since the size of the buffer depends on it.
    CClientSession::InitMessageSizes();
    // Zero-filled, so fields that the caller does not name read as 0. Offsets are not checked
    // here; each must leave room for four bytes.
    std::vector<uint8_t> m(static_cast<size_t>(g_MessageSizeTable[nType]));
    std::memcpy(m.data(), &nType, sizeof(nType));
    for (const auto& [offset, value] : ints)
        std::memcpy(m.data() + offset, &value, sizeof(value));
    // A message of 24 bytes or fewer has no such byte, and writing it would run past the buffer.
    if (m.size() > 24)
        m[24] = byAt24;
    return g_Session.HandleMessage(m.data(), static_cast<int>(m.size()));
}

TEST_F(EffectActorsTest, OnlyAnItemNewlyOnTheGroundSparkles) {
    UseMap();
    for (const uint8_t flag : {0, 1}) {
        // Offset 8 carries the item code and 16 the cell, a pair that sparkles in the test above.
        // The byte at 24 is 0 for an item newly on the ground.
        ASSERT_TRUE(DispatchMessage(286, {{8, 0x10009D00}, {12, 5}, {16, 300}}, flag));
        EXPECT_EQ(Particles().size(), flag == 0 ? 1u : 0u) << "flag " << int{flag};
        g_ParticleManager.RemoveAllParticleSys();
    }
    // The pair (2, 1) that starts the scene sequence in the tests below, here sent through the
    // session.
    ASSERT_TRUE(DispatchMessage(296, {{8, 2}, {12, 1}}));
    EXPECT_EQ(g_EffectManager.m_bSceneRunning, 1);
}

TEST_F(EffectActorsTest, RingBurstOfSixteenPairs) {
    g_EffectManager.AddRingBurst(0.5f, 1.5f, 10.0f, 2.0f, 30.0f);
    const Lines added = TakeAddedEffects();
    ASSERT_EQ(added.size(), 32u);
    // The sets of a pair share their third argument, which runs from 33 to 48. Set 79 lasts the
    // given 1.5 s and set 78 two thirds of it, 1.0 s.
    for (int i = 0; i < 16; ++i) {
        const std::string kind = std::to_string(33 + i);
        EXPECT_EQ(added[2 * i], "CEffectManager::AddEffect(0.50,78," + kind + ",1.0,0,-1)");
        EXPECT_EQ(added[2 * i + 1], "CEffectManager::AddEffect(0.50,79," + kind + ",1.5,0,-1)");
    }
    g_EffectManager.AddRingBurst(0.0f, 3.0f, 10.0f, 2.0f, 30.0f);
    // Slot 0 holds the first set 78: two thirds of the given 3 s.
    EXPECT_FLOAT_EQ(Slot(0).m_fLife, 2.0f);
    EXPECT_EQ(Pos(0).x, 10.0f);
    EXPECT_EQ(Pos(1).z, 30.0f);
}

TEST_F(EffectActorsTest, ChainGrowsWithTheLevel) {
    // Levels 1 to 5 give level + 2 sets, the other levels tried give none. The sets count up from
    // 136 and start 0.2 s apart, so level 3 adds 136 to 140 at 0.0, 0.2, 0.4, 0.6 and 0.8 s.
    const struct {
        int nLevel;
        int nSets;
    } rows[] = {{0, 0}, {1, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 7}, {6, 0}, {-1, 0}};
    for (const auto& r : rows) {
        g_EffectManager.AddChainEffect(r.nLevel, kMyId, -1);
        Lines want;
        for (int i = 0; i < r.nSets; ++i) {
            char line[96];
            std::snprintf(line, sizeof(line), "CEffectManager::AddEffect(%.2f,%d,0,1.0,%d,-1)", 0.2f * i,
                          136 + i, kMyId);
            want.emplace_back(line);
        }
        EXPECT_EQ(TakeAddedEffects(), want) << r.nLevel;
    }
    // Level 3 placed at half the own character's height over its feet.
    g_EffectManager.AddChainEffect(3, kMyId, -1);
    // No frame has run yet, so the positions are set when the effects are added, also for the four
    // that still wait for their delay.
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(Pos(i).x, 100.0f, 0.01f);
        EXPECT_NEAR(Pos(i).y, kPcHeight * 0.5f, 0.01f);
        EXPECT_NEAR(Pos(i).z, 200.0f, 0.01f);
    }
}

TEST_F(EffectActorsTest, ActionEffects) {
    g_EffectManager.AddActionEffect143(kMyId, -1);
    g_EffectManager.AddActionEffect143Sound195(kMyId, -1, 1, 2);
    g_EffectManager.AddActionEffect143Sound196(kMyId, -1, 1, 2);
    // The three calls add the same effect; the extra arguments of the two sound variants do not
    // show in it.
    EXPECT_EQ(TakeAddedEffects(), Lines(3, "CEffectManager::AddEffect(0.00,143,0,3.0,1001,-1)"));
    g_EffectManager.AddActionParticle60(kMyId, -1);
    EXPECT_EQ(Particles(), Lines{"Particle(60,1001,-1,-1,3.00,-1)"});
}

TEST_F(EffectActorsTest, TheSceneSequenceRunsOneMinute) {
    g_SceneTint.HandleMessage(2, 1);
    EXPECT_EQ(g_EffectManager.m_bSceneRunning, 1);
    Frame();
    EXPECT_EQ(SceneTypes(), (std::vector<int>{0, 2})) << "the first frame";
    // A life of 100 s outlasts the minute, so the sequence itself has to end the system.
    EXPECT_EQ(ParticlesOfType(0), Lines{"Particle(0,1001,-1,-1,100.00,-1)"});

    // Each change on the first frame past its time.
    const struct {
        float fTime;
        std::vector<int> types;
    } steps[] = {{15.0f, {0, 1, 2}}, {45.0f, {0, 2}}, {60.0f, {}}};
    for (const auto& s : steps) {
        const std::vector<int> before = SceneTypes();
        float t = g_EffectManager.m_fSceneTime;
        // Steps until the set of types changes, or gives up at 70 s. t keeps the clock from before
        // the changing frame, because the last change sets the clock back to 0 and it could not be
        // read afterwards.
        while (SceneTypes() == before && t < 70.0f) {
            t = g_EffectManager.m_fSceneTime;
            Frame();
        }
        // The two checks bracket the change to one frame of 20 ms: for 15 s, t must be above 14.98
        // and at most 15.
        EXPECT_LE(t, s.fTime) << "not before " << s.fTime;
        EXPECT_GT(t + 0.02f, s.fTime);
        EXPECT_EQ(SceneTypes(), s.types) << s.fTime;
    }
    // The step goes back to 0 along with the clock, so the next start begins with the first step.
    EXPECT_EQ(g_EffectManager.m_bSceneRunning, 0);
    EXPECT_EQ(g_EffectManager.m_fSceneTime, 0.0f);
    EXPECT_EQ(g_EffectManager.m_nSceneStep, 0);
    Frames(100);
    EXPECT_TRUE(Particles().empty());
}

TEST_F(EffectActorsTest, WhichMessagesStartTheSequence) {
    const struct {
        int nKind, nValue;
        bool bStarts;
    } rows[] = {{2, 0, true}, {2, 1, true}, {2, 2, false}, {2, -1, false}, {1, 1, false}, {3, 0, false}};
    for (const auto& r : rows) {
        // A 1 left by an accepted row would otherwise be taken for the result of the next one.
        g_EffectManager.m_bSceneRunning = 0;
        g_SceneTint.HandleMessage(r.nKind, r.nValue);
        EXPECT_EQ(g_EffectManager.m_bSceneRunning, r.bStarts ? 1 : 0) << r.nKind << "," << r.nValue;
    }
}

TEST_F(EffectActorsTest, ALongFirstFrameStallsTheSequenceUntilTheNextStart) {
    g_EffectManager.StartSceneSequence();
    // One frame of 16 s takes the clock past the 15 s mark before the first step has run, and no
    // particles start then or in the next 50 frames. The new start below sets the clock back, and
    // the sequence begins as usual.
    Frame(16000);
    Frames(50);
    EXPECT_TRUE(Particles().empty());
    EXPECT_EQ(g_EffectManager.m_bSceneRunning, 1) << "it stays running without effect";
    g_EffectManager.StartSceneSequence();
    Frame();
    EXPECT_EQ(SceneTypes(), (std::vector<int>{0, 2}));
}

TEST_F(EffectActorsTest, ARestartSetsTheClockBackNotTheStep) {
    g_EffectManager.StartSceneSequence();
    Frame();
    Frames(20, 1000); // past 15 s: type 1 runs
    ASSERT_EQ(SceneTypes(), (std::vector<int>{0, 1, 2}));
    // Puts the clock back to 0 while three systems run. The step is kept, so the starts at 0 and
    // 15 s are not repeated, but the ends are timed from here: 45 s for type 1 and 60 s for the
    // others.
    g_EffectManager.StartSceneSequence();
    Frame();
    EXPECT_EQ(SceneTypes(), (std::vector<int>{0, 1, 2})) << "no second set of systems";
    EXPECT_EQ(Particles().size(), 3u);
    Frames(44, 1000);
    EXPECT_EQ(SceneTypes(), (std::vector<int>{0, 1, 2})) << "type 1 ends 45 s after the restart";
    // Brings the clock just past 45 s; the 16 frames of a second that follow take it past 60.
    Frame(1000);
    EXPECT_EQ(SceneTypes(), (std::vector<int>{0, 2}));
    Frames(16, 1000);
    EXPECT_TRUE(Particles().empty());
    EXPECT_EQ(g_EffectManager.m_bSceneRunning, 0);
}

} // namespace
