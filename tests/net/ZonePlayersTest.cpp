// Other players, in process against the local test server (a child
// process): the zone file's bots appear in the player table with their
// horse, unite link, dead pose and transparency, walk, change their state,
// variant and emoticon, and leave; a second connection (scripted) appears
// in the table and its moves arrive; the own horse is mounted, left, named
// and sent away while a second connection's horse comes and goes.
#include "ZoneFixture.h"
#include "e2e/ChildProcess.h"
#include "e2e/ScriptedZoneClient.h"
#include "e2e/ServerClock.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "app/WorldLock.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace sessiontest;

// Map 1 has 64 cells a row; the sample characters stand at 20,24 (cell 1556).
constexpr int W = 64;
constexpr const char* kPlayersZone = R"(map 1 64
patrol 700
bot 9001 Rider 0 0 30 22,22 riding route 23,22
bot 9002 Wisp 0 1 25 18,26 transparent
bot 9003 Fallen 30 0 18 16,20 dead
bot 9004 Sela 4 0 40 21,27 unite 9005
bot 9005 Tarn 35 0 40 21,27 unite 9004
bot 9006 Far 0 0 20 60,60 route 45,45   # comes within 30 cells, then goes away again
botstep 1500 variant 9002 0x0105
botstep 1500 head 9001 12
botstep 2000 state 9004 4
botstep 3000 leave 9003
)";

class ZonePlayersTest : public zonetest::ZoneTest {
protected:
    ZonePlayersTest() : ZoneTest("verholt-zone-players") {}
    void SetUp() override {
        ZoneTest::SetUp();
        OpenMapPack();
        WriteZone(kPlayersZone);
        m_Watcher = [this] {
            if (g_Pc.FindPcIndex(9006) < CPcManager::kMaxPcs)
                m_bSeenFar = true;
        };
    }

    bool m_bSeenFar = false;
};

TEST_F(ZonePlayersTest, BotsAndAnotherConnectionFillTheTable) {
    e2e::Child server;
    ASSERT_TRUE(EnterZone(server, {.bStepped = true}));
    e2e::ServerClock clock(server, m_dir.path / "server.out");

    // The bots near the character arrive; the far one is not there yet.
    const auto present = [](int id) { return g_Pc.FindPcIndex(id) < CPcManager::kMaxPcs; };
    ASSERT_TRUE(FramesUntil([&] {
        return present(9001) && present(9002) && present(9003) && present(9004) && present(9005);
    })) << Record();
    {
        std::lock_guard world(g_csWorld);
        const CCharacter& rider = g_Pc.m_PcCharacter[g_Pc.FindPcIndex(9001)];
        EXPECT_EQ(rider.m_LinkInfo.link, 1);
        ASSERT_GE(rider.m_LinkInfo.lkIdx, 0);
        EXPECT_EQ(g_Map.m_NpcInfo[rider.m_LinkInfo.lkIdx].uniq, 9001) << "its horse";
        EXPECT_STREQ(g_Map.m_NpcInfo[rider.m_LinkInfo.lkIdx].name, "Nightmane");
        EXPECT_EQ(g_Pc.m_PcTable[g_Pc.FindPcIndex(9002)].byState, 1) << "transparent";
        EXPECT_EQ(g_Pc.m_PcCharacter[g_Pc.FindPcIndex(9004)].m_LinkInfo.uniteUniq, 9005);
        EXPECT_EQ(g_Pc.m_PcCharacter[g_Pc.FindPcIndex(9005)].m_LinkInfo.uniteUniq, 9004);
        EXPECT_EQ(g_Pc.m_PcTable[g_Pc.FindPcIndex(9003)].nCell, 20 * W + 16);
        EXPECT_STREQ(g_Pc.m_PcTable[g_Pc.FindPcIndex(9003)].szName, "Fallen");
    }

    // The rider walks its route and the far bot comes near; a walk later it
    // goes away again. The scenario changes a variant, an emoticon and a
    // state, and takes the dead one away.
    ASSERT_TRUE(clock.AdvanceTo(700));
    ASSERT_TRUE(FramesUntil([&] {
        const int i = g_Pc.FindPcIndex(9001);
        return i < CPcManager::kMaxPcs && g_Pc.m_PcTable[i].nCell == 22 * W + 23 && m_bSeenFar;
    })) << Record();
    ASSERT_TRUE(clock.AdvanceTo(1400));
    ASSERT_TRUE(FramesUntil([&] { return !present(9006); })) << Record();
    ASSERT_TRUE(clock.AdvanceTo(2000));
    ASSERT_TRUE(FramesUntil([&] {
        return present(9004) && g_Pc.m_PcTable[g_Pc.FindPcIndex(9004)].byState == 4;
    })) << Record();
    EXPECT_TRUE(present(9003)) << "it leaves at 3 s";
    ASSERT_TRUE(clock.AdvanceTo(3000));
    ASSERT_TRUE(FramesUntil([&] { return !present(9003); })) << Record();
    {
        std::lock_guard world(g_csWorld);
        EXPECT_EQ(g_Pc.m_PcTable[g_Pc.FindPcIndex(9002)].byVariant, 5);
        const CCharacter& rider = g_Pc.m_PcCharacter[g_Pc.FindPcIndex(9001)];
        ASSERT_NE(rider.m_pPcState, nullptr);
        EXPECT_EQ(rider.m_nEmoticon, 12) << "the bot's emoticon step";
    }

    // A second connection's character appears where it stands and moves.
    e2e::ScriptedZoneClient other;
    ASSERT_EQ(other.Enter(m_nLoginPort, "trio", "trio", 0), 1101) << Record();
    ASSERT_TRUE(FramesUntil([&] { return present(1101); })) << Record();
    EXPECT_EQ(g_Pc.m_PcTable[g_Pc.FindPcIndex(1101)].nCell, 24 * W + 20);
    ASSERT_TRUE(other.SendInts(256, 16, {{8, 25 * W + 22}, {12, 25 * W + 21}}));
    ASSERT_TRUE(FramesUntil([&] {
        return present(1101) && g_Pc.m_PcTable[g_Pc.FindPcIndex(1101)].nCell == 25 * W + 22;
    })) << Record();
    {
        std::lock_guard world(g_csWorld);
        const CCharacter& walker = g_Pc.m_PcCharacter[g_Pc.FindPcIndex(1101)];
        EXPECT_EQ(walker.m_EventAction.code, 257);
        EXPECT_EQ(walker.m_EventAction.cellX, 22);
        EXPECT_EQ(walker.m_EventAction.cellZ, 25);
    }
    other.Close();
    ASSERT_TRUE(FramesUntil([&] { return !present(1101); })) << Record();
    EXPECT_EQ(Count("info request kind 0"), 0u) << "no player was unknown" << Record();
    ASSERT_TRUE(server.Stop(SIGTERM, e2e::kStopTimeoutMs));
}

// The account's horses arrive with the character list (another account's
// stay away) and the first comes out under the own character; the horse
// steps level and value it; each
// rider's horse stands under it with the ridden code of its class; the
// horse requests reach the server with their fields.
TEST_F(ZonePlayersTest, OwnHorsesRidersHorsesAndHorseRequests) {
    std::ofstream(m_dir.path / "zone.txt") << R"(map 1 64
patrol 60000
bot 9001 Rider 0 0 30 22,22 riding
bot 9021 Mage 4 0 30 23,23 riding
bot 9022 Ranger 30 0 30 19,23 riding
horse 1002 Storm 4 12 40 2 7
horse 1101 Pebble 0 1 50 0 1
horse 1001 Dun_Star 0 3 60 1 2 0x1000C001,0,0,0x1000C002
horse 1001 Ash 1 0 90 0 5
horsestep 300 level 4
horsestep 400 value 1500
)";
    e2e::Child server;
    ASSERT_TRUE(EnterZone(server));

    const auto present = [](int id) { return g_Pc.FindPcIndex(id) < CPcManager::kMaxPcs; };
    ASSERT_TRUE(FramesUntil([&] {
        return g_App.m_nGameMode == CClientApp::kModeWorld && present(9001) && present(9021) &&
               present(9022) && g_HorseList.m_Horse[2].loaded == 1;
    })) << Record();
    {
        std::lock_guard world(g_csWorld);
        EXPECT_EQ(Count("send LSM_HORSE_LOAD"), 3u) << "one per horse of the account";
        // Before the character list: each select character finds its horse as its record arrives.
        const std::string record = Record();
        ASSERT_NE(record.find("send LSM_CHARACTER_INFO"), std::string::npos);
        EXPECT_LT(record.find("send LSM_HORSE_LOAD"), record.find("send LSM_CHARACTER_INFO"));
        const HorseInfo* h = g_HorseList.m_Horse;
        EXPECT_EQ(h[0].ownerId, 1002u);
        EXPECT_EQ(h[1].ownerId, 1001u);
        EXPECT_EQ(h[2].ownerId, 1001u);
        EXPECT_EQ(h[3].state, 255) << "the other account's horse stays away";
        EXPECT_STREQ(h[0].name, "Storm");
        EXPECT_STREQ(h[1].name, "Dun") << "the first word";
        EXPECT_EQ(h[1].look, (1 << 5) | 2);
        EXPECT_EQ(h[1].pace, 60);
        EXPECT_EQ(h[1].gear[0].m_Item.nItemCode, 0x1000C001);
        EXPECT_EQ(h[1].gear[1].m_Item.nItemCode, 0);
        EXPECT_EQ(h[1].gear[3].m_Item.nItemCode, 0x1000C002);
        EXPECT_EQ(h[1].gear[3].m_Item.nPosition, 3);
        EXPECT_EQ(g_HorseList.CollectOwnHorses(), 2);
        EXPECT_EQ(g_HorseList.m_nListed[0], 1);
        EXPECT_EQ(g_HorseList.m_nListed[1], 2);
        EXPECT_EQ(g_HorseList.FindByOwner(1001), 1);
        const int own = g_Pc.m_MyCharacter.m_LinkInfo.lkIdx;
        ASSERT_GE(own, 0) << "the own first horse comes out with its rider";
        EXPECT_EQ(g_Map.m_NpcInfo[own].idx, 6);

        struct Rider {
            int32_t id;
            int code;
        } riders[] = {{9001, 6}, {9021, 182}, {9022, 295}};
        for (const Rider& r : riders) {
            const int i = g_Pc.FindPcIndex(r.id);
            const CCharacter& rider = g_Pc.m_PcCharacter[i];
            ASSERT_GE(rider.m_LinkInfo.lkIdx, 0) << r.id;
            const NpcInfo& horse = g_Map.m_NpcInfo[rider.m_LinkInfo.lkIdx];
            EXPECT_EQ(horse.idx, r.code) << r.id;
            EXPECT_EQ(horse.uniq, r.id) << r.id;
            EXPECT_EQ(horse.cell, g_Pc.m_PcTable[i].nCell) << r.id << ": under its rider";
            EXPECT_EQ(g_Map.m_NpcTable[rider.m_LinkInfo.lkIdx].m_LinkInfo.lkIdx, i) << r.id;
        }
    }

    // The steps level and value the current entry: the own first horse,
    // which came out with its rider.
    ASSERT_TRUE(FramesUntil([&] { return g_HorseList.m_Horse[1].value28 == 1500; })) << Record();
    EXPECT_EQ(g_HorseList.m_nCurrent, 1);
    EXPECT_EQ(g_HorseList.m_Horse[1].level, 4);
    EXPECT_EQ(g_HorseList.m_Horse[1].expNext, HorseExpNext(4));
    EXPECT_EQ(g_HorseList.m_Horse[2].level, 0);

    // The client's requests and raw ones of a second connection.
    g_InterfaceManager.m_bWaitingReply = 0;
    g_HorseList.RequestHorseAction(0, 1);
    g_HorseList.RequestSetName("Star Bright", 0);
    e2e::ScriptedZoneClient other;
    ASSERT_EQ(other.Enter(m_nLoginPort, "trio", "trio", 0), 1101) << Record();
    ASSERT_TRUE(other.SendInts(376, 24, {{12, 52}, {16, -1}, {20, 1101}}));
    ASSERT_TRUE(other.SendInts(429, 8, {}));
    ASSERT_TRUE(other.SendInts(319, 16, {{8, 4}, {12, 55}}));
    ASSERT_TRUE(other.SendInts(338, 12, {{8, 77}}));
    for (const char* line :
         {"horse action kind 0 name \"Dun\"", "horse name \"Star\" kind 0", "skill 52 on 1101 (-1): played",
          "horse dismissed", "item use kind 4 serial 55", "horse gear serial 77"})
        EXPECT_TRUE(FramesUntil([&] { return Count(line) == 1; })) << line << "\n" << Record();
    other.Close();
    ASSERT_TRUE(server.Stop(SIGTERM, e2e::kStopTimeoutMs));
}

// The own horse: the character mounts it (the horse appears under it) and
// leaves it, names it and sends it away; the other connection hears each
// step and its own horse appears and goes in this client.
constexpr const char* kHorseZone = R"(map 1 64
patrol 100000
horse 1001 Dun 4 3 80 1 2
horse 1101 Ash 4 1 0 0 3
)";

TEST_F(ZonePlayersTest, OwnHorseRidesAndAnotherConnectionSeesIt) {
    std::ofstream(m_dir.path / "zone.txt") << kHorseZone;
    e2e::Child server;
    ASSERT_TRUE(EnterZone(server));
    const auto horseOf = [](int id) {
        for (int i = 0; i < CMapBase::kNpcSlots; ++i)
            if (g_Map.m_NpcInfo[i].uniq == id && g_Map.m_NpcTable[i].m_bActive)
                return i;
        return -1;
    };
    int dun = -1;
    ASSERT_TRUE(FramesUntil([&] {
        dun = g_HorseList.FindByOwner(1001);
        return g_App.m_nGameMode == CClientApp::kModeWorld && dun >= 0;
    })) << Record();
    EXPECT_STREQ(g_HorseList.m_Horse[dun].name, "Dun");
    EXPECT_EQ(horseOf(1001), -1) << "a horse in state 4 is not out";

    e2e::ScriptedZoneClient other;
    ASSERT_EQ(other.Enter(m_nLoginPort, "trio", "trio", 0), 1101) << Record();
    const auto present = [](int id) { return g_Pc.FindPcIndex(id) < CPcManager::kMaxPcs; };
    ASSERT_TRUE(FramesUntil([&] { return present(1101); })) << Record();
    const auto heard = [&](uint16_t type) {
        return !other
                    .WaitFor(type,
                             [](const e2e::ScriptedZoneClient::Msg& m) {
                                 return e2e::ScriptedZoneClient::IntAt(m, 8) == 1001;
                             })
                    .empty();
    };

    // Mounted: the horse stands under the character, which rides it.
    const auto act = [](int kind, int entry) {
        std::lock_guard world(g_csWorld);
        g_HorseList.RequestHorseAction(kind, entry);
    };
    act(1, dun);
    ASSERT_TRUE(FramesUntil([&] { return g_Pc.m_MyCharacter.IsRiding() && horseOf(1001) >= 0; })) << Record();
    {
        std::lock_guard world(g_csWorld);
        const int slot = horseOf(1001);
        EXPECT_EQ(g_Pc.m_MyCharacter.m_LinkInfo.lkIdx, slot);
        EXPECT_EQ(g_Map.m_NpcInfo[slot].cell, g_Pc.m_MyEntry.nCell);
        EXPECT_EQ(g_Map.m_NpcTable[slot].m_LinkInfo.lkIdx, CCharacter::kOwnIndex);
        EXPECT_EQ(GetHorseState(dun), 0);
        EXPECT_EQ(g_HorseList.m_nCurrent, dun);
    }
    EXPECT_TRUE(heard(370)) << Record();

    // Left: the horse goes, the entry is away again.
    act(0, dun);
    ASSERT_TRUE(FramesUntil([&] { return !g_Pc.m_MyCharacter.IsRiding() && horseOf(1001) == -1; }))
        << Record();
    EXPECT_EQ(GetHorseState(dun), 4);
    EXPECT_TRUE(heard(368)) << Record();

    // The other connection's horse appears under it and goes.
    const auto otherAct = [&](uint8_t kind) {
        char m[24] = {};
        m[0] = static_cast<char>(369 & 0xFF);
        m[1] = static_cast<char>(369 >> 8);
        m[8] = static_cast<char>(kind);
        std::strcpy(m + 9, "Ash");
        return other.SendBytes(m, sizeof(m)); // enciphered in place
    };
    ASSERT_TRUE(otherAct(1));
    ASSERT_TRUE(FramesUntil([&] {
        return present(1101) && g_Pc.m_PcCharacter[g_Pc.FindPcIndex(1101)].m_LinkInfo.link == 1 &&
               horseOf(1101) >= 0;
    })) << Record();
    EXPECT_STREQ(g_Map.m_NpcInfo[horseOf(1101)].name, "Ash");
    ASSERT_TRUE(otherAct(0));
    ASSERT_TRUE(FramesUntil([&] {
        return horseOf(1101) == -1 && g_Pc.m_PcCharacter[g_Pc.FindPcIndex(1101)].m_LinkInfo.link == 0;
    })) << Record();

    // Named while riding, then sent away: the list changes.
    act(1, dun);
    ASSERT_TRUE(FramesUntil([&] { return g_Pc.m_MyCharacter.IsRiding(); })) << Record();
    {
        std::lock_guard world(g_csWorld);
        g_HorseList.RequestSetName("Swift", 0);
    }
    ASSERT_TRUE(FramesUntil([&] { return std::strcmp(g_HorseList.m_Horse[dun].name, "Swift") == 0; }))
        << Record();
    EXPECT_STREQ(g_Map.m_NpcInfo[horseOf(1001)].name, "Swift");
    {
        std::lock_guard world(g_csWorld);
        g_HorseList.RequestDismiss();
    }
    ASSERT_TRUE(FramesUntil([&] { return g_HorseList.m_Horse[dun].state == 255 && horseOf(1001) == -1; }))
        << Record();
    EXPECT_EQ(g_HorseList.m_nCurrent, -1);
    EXPECT_FALSE(g_Pc.m_MyCharacter.IsRiding());
    EXPECT_TRUE(heard(429)) << Record();
    ASSERT_TRUE(server.Stop(SIGTERM, e2e::kStopTimeoutMs));
}

} // namespace
