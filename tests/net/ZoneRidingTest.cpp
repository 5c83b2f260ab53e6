// Riding in process against the local test server (a child process): a bot
// mounts its horse by walking in, gets down beside it and mounts again at
// once; the own character tames a free horse beside it, rides it, and gets
// down with CM_350, the horse standing beside on its cell.
#include "ZoneFixture.h"
#include "e2e/ChildProcess.h"
#include "e2e/ServerClock.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/WorldLock.h"
#include "player/PcManager.h"
#include "world/Map.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace zoneridingtest {

using namespace sessiontest;

constexpr int W = 64;
constexpr int kFreeHorseKind = 5; // a mount (class 2) of the NPC table
constexpr int kRiddenKind = 6;

int Cell(int x, int z) {
    return z * W + x;
}

constexpr const char* kRidingZone = R"(map 1 64
patrol 100000
npc 5005 5 21,24 150 passive        # a free horse beside the start (20,24)
bot 9001 Rider 0 0 30 22,22
npc 5007 5 22,23 150 passive        # the bot's horse, south of it
botstep 300 mount 9001 5 5007 22,23
botstep 600 dismount 9001 21,22 6 9100
botstep 900 mount 9001 6 9100 22,23
)";

class ZoneRidingTest : public zonetest::ZoneTest {
protected:
    ZoneRidingTest() : ZoneTest("verholt-zone-riding") {}
    void SetUp() override {
        ZoneTest::SetUp();
        m_SavedAttr = g_Player_Manager.m_NpcAttr[kFreeHorseKind];
        g_Player_Manager.m_NpcAttr[kFreeHorseKind].monster = 2;
        OpenMapPack();
        WriteZone(kRidingZone);
    }
    void TearDown() override {
        StopClient();
        g_Player_Manager.m_NpcAttr[kFreeHorseKind] = m_SavedAttr;
        g_Pc.m_MyCharacter.m_LinkInfo.Clear();
        ZoneTest::TearDown();
    }

    static int8_t Occupancy(int x, int z) { return g_Map.m_OccupancyGrid[x][z].type; }

    NpcAttr m_SavedAttr{};
};

TEST_F(ZoneRidingTest, ABotMountsBothWaysAndGetsDown) {
    e2e::Child server;
    ASSERT_TRUE(EnterZone(server, {.bStepped = true}));
    e2e::ServerClock clock(server, m_dir.path / "server.out");
    const auto horseSlot = [](int id) { return g_Map.FindHorse(-1, id); };
    ASSERT_TRUE(FramesUntil([&] {
        return g_Pc.FindPcIndex(9001) < CPcManager::kMaxPcs && horseSlot(5007) < CMapBase::kNpcSlots;
    })) << Record();
    const int i = g_Pc.FindPcIndex(9001);
    const int slot = horseSlot(5007);
    const CCharacter& rider = g_Pc.m_PcCharacter[i];
    const PcTableEntry& e = g_Pc.m_PcTable[i];

    // From the north onto the horse: the rider walks into the mount.
    ASSERT_TRUE(clock.AdvanceTo(300));
    ASSERT_TRUE(FramesUntil([&] { return rider.m_LinkInfo.link == 1; })) << Record();
    {
        std::lock_guard world(g_csWorld);
        EXPECT_EQ(rider.m_LinkInfo.lkIdx, slot);
        EXPECT_EQ(g_Map.m_NpcTable[slot].m_LinkInfo.lkIdx, i);
        EXPECT_EQ(e.nPrevCell, Cell(22, 22));
        EXPECT_EQ(e.nCell, Cell(22, 23));
        EXPECT_EQ(e.byHorseState, 1);
        EXPECT_EQ(e.nHorseMode, 0);
        EXPECT_EQ(Occupancy(22, 22), 0) << "the rider's old cell is free";
    }

    // Down to the north-west: the horse keeps its cell under its new id.
    ASSERT_TRUE(clock.AdvanceTo(600));
    ASSERT_TRUE(FramesUntil([&] { return rider.m_LinkInfo.link == 0; })) << Record();
    {
        std::lock_guard world(g_csWorld);
        EXPECT_EQ(e.nCell, Cell(21, 22));
        EXPECT_EQ(e.nHorseMode, 1);
        // A zone horse without gear (its state byte 0) is let go.
        EXPECT_EQ(rider.m_LinkInfo.lkIdx, -1);
        EXPECT_EQ(e.byHorseState, 0);
        EXPECT_EQ(g_Map.m_NpcTable[slot].m_LinkInfo.byDisplay, 1);
        EXPECT_EQ(g_Map.m_NpcInfo[slot].idx, kRiddenKind);
        EXPECT_EQ(g_Map.m_NpcInfo[slot].uniq, 9100);
        EXPECT_EQ(Occupancy(21, 22), 13);
        EXPECT_EQ(Occupancy(22, 23), 12);
    }

    // A diagonal step onto it: on the horse at once, the horse under the rider's id.
    ASSERT_TRUE(clock.AdvanceTo(900));
    ASSERT_TRUE(FramesUntil([&] { return rider.m_LinkInfo.link == 1; })) << Record();
    {
        std::lock_guard world(g_csWorld);
        EXPECT_EQ(rider.m_LinkInfo.lkIdx, slot);
        EXPECT_EQ(g_Map.m_NpcInfo[slot].uniq, 9001);
        EXPECT_EQ(g_Map.m_NpcTable[slot].m_LinkInfo.lkIdx, i);
        EXPECT_EQ(std::memcmp(&rider.m_matWorld, &g_Map.m_NpcTable[slot].m_matWorld, sizeof(plat::Matrix4)),
                  0);
        EXPECT_EQ(e.nCell, Cell(22, 23));
    }
    ASSERT_TRUE(server.Stop(SIGTERM, e2e::kStopTimeoutMs));
}

TEST_F(ZoneRidingTest, TamingAFreeHorseAndGettingDownBesideIt) {
    e2e::Child server;
    ASSERT_TRUE(EnterZone(server));
    ASSERT_TRUE(FramesUntil([&] {
        return g_App.m_nGameMode == CClientApp::kModeWorld &&
               g_Map.FindHorse(kFreeHorseKind, 5005) < CMapBase::kNpcSlots;
    })) << Record();
    CMyCharacter& me = g_Pc.m_MyCharacter;
    int slot = -1;
    {
        std::lock_guard world(g_csWorld);
        slot = g_Map.FindHorse(kFreeHorseKind, 5005);
        // The ride request on the free horse beside: sent as a taming (371).
        CharAction ride = {};
        ride.Clear();
        ride.code = 354;
        ride.kind = kFreeHorseKind;
        ride.uniq = 5005;
        me.SetActionEvent(ride);
    }
    ASSERT_TRUE(FramesUntil([&] { return me.m_LinkInfo.link == 1; })) << Record();
    {
        std::lock_guard world(g_csWorld);
        EXPECT_NE(Record().find("recv CM_371"), std::string::npos);
        EXPECT_EQ(me.m_LinkInfo.lkIdx, slot);
        EXPECT_EQ(g_Map.m_NpcInfo[slot].idx, kRiddenKind) << "tamed";
        EXPECT_EQ(g_Pc.m_MyEntry.nCell, Cell(21, 24));
        EXPECT_EQ(g_Pc.m_MyEntry.byHorseState, 1);
        EXPECT_EQ(g_Pc.m_MyEntry.nHorseMode, 0);
        // The mount's motion has played.
        me.m_Action.Clear();
        me.m_NextAction.Clear();
        g_Pc.RequestDismount();
    }
    ASSERT_TRUE(FramesUntil([&] { return g_Pc.m_MyEntry.nHorseMode == 1; })) << Record();
    {
        std::lock_guard world(g_csWorld);
        EXPECT_NE(Record().find("recv CM_350"), std::string::npos);
        EXPECT_EQ(me.m_LinkInfo.link, 0);
        // The tamed horse has no entry of the own-horse list: the list lets it go.
        EXPECT_EQ(me.m_LinkInfo.lkIdx, -1);
        EXPECT_EQ(g_Pc.m_MyEntry.nCell, Cell(20, 24)) << "back where the rider came from";
        EXPECT_EQ(g_Map.m_NpcInfo[slot].cell, Cell(21, 24));
        EXPECT_EQ(g_Map.m_NpcInfo[slot].uniq, 5005);
        EXPECT_EQ(Occupancy(21, 24), 12);
    }
    ASSERT_TRUE(server.Stop(SIGTERM, e2e::kStopTimeoutMs));
}

} // namespace zoneridingtest
