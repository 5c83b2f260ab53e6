// A chat line with an event keyword, in process against the local test
// server (a child process) with the sample zone's fire bird on the sample's
// map 1: the server says the line
// back, and the creature of the keyword appears beside the fire bird of the
// sample zone with its motion, the terrain takes the timed tint and the
// camera shakes.
#include "ZoneFixture.h"

#include "app/ClientApp.h"
#include "app/WorldLock.h"
#include "platform/NullDevice.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/GuildManager.h"
#include "world/Camera.h"
#include "world/Map.h"
#include "world/SceneTint.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>

namespace {

using namespace sessiontest;

constexpr int kFireBird = 87, kSampleBird = 5062;

class ChatKeywordZoneTest : public zonetest::ZoneTest {
protected:
    ChatKeywordZoneTest() : ZoneTest("verholt-chat-keyword") {}
    void SetUp() override {
        ZoneTest::SetUp();
        ASSERT_TRUE(OpenSampleWorld(std::make_unique<plat::NullDevice>(plat::GfxCreateParams{800, 600})));
        g_InterfaceManager.LoadInterfaceStr();
    }
    void TearDown() override {
        StopClient();
        g_SceneTint.m_bTimed = 0;
        g_Camera.m_byShakeState = 0;
        CloseSampleWorld();
        std::memset(&g_InterfaceManager.m_InterfaceStrTable, 0,
                    sizeof(g_InterfaceManager.m_InterfaceStrTable));
        // The own character's guild was learnt on the way in: forgotten, as at start.
        g_GuildManager.ReleaseMarks();
        std::destroy_at(&g_GuildManager);
        std::construct_at(&g_GuildManager);
        ZoneTest::TearDown();
    }
};

TEST_F(ChatKeywordZoneTest, AKeywordLineCallsTheFireBirdOnSampleMap1) {
    e2e::Child server;
    // The sample zone's map line and its fire bird (the bots and their guilds
    // stay out: the guild manager would keep their records).
    std::ifstream sample(std::string(VERHOLT_SOURCE_DIR) + "/tools/testserver/zone.txt");
    std::ofstream zone(m_dir.path / "zone.txt");
    for (std::string line; std::getline(sample, line);) {
        std::istringstream words(line);
        std::string word, id, kind;
        words >> word >> id >> kind;
        if (word == "map" || (word == "npc" && kind == std::to_string(kFireBird)))
            zone << line << "\n";
    }
    zone.close();
    ASSERT_TRUE(EnterZone(server));
    ASSERT_TRUE(FramesUntil([] {
        return g_App.m_nGameMode == CClientApp::kModeWorld && g_Map.m_nLoadedMap == 1 &&
               g_Map.NpcExists(kFireBird, kSampleBird);
    })) << Record();
    {
        std::lock_guard world(g_csWorld);
        EXPECT_EQ(g_Map.FindNpc(kFireBird, 256), CMapBase::kNpcSlots);
        EXPECT_EQ(g_SceneTint.m_bTimed, 0);
    }

    // The sample's first keyword inside a line; the server says it back.
    const std::string keyword = g_InterfaceManager.GetInterfaceText(2, 1);
    ASSERT_FALSE(keyword.empty());
    const std::string line = "!! " + keyword + " !!";
    ASSERT_EQ(g_Session.SendNormalChat(line.c_str()), 1);
    ASSERT_TRUE(FramesUntil([] { return g_Map.FindNpc(kFireBird, 256) != CMapBase::kNpcSlots; })) << Record();
    {
        std::lock_guard world(g_csWorld);
        const int called = g_Map.FindNpc(kFireBird, 256);
        const int bird = g_Map.FindNpc(kFireBird, kSampleBird);
        EXPECT_EQ(g_Map.m_NpcTable[called].m_nMotion, 18);
        EXPECT_EQ(g_Map.m_NpcTable[called].m_Action.code, 200);
        EXPECT_EQ(g_Map.m_NpcInfo[called].cell, g_Map.m_NpcInfo[bird].cell) << "beside the sample's bird";
        EXPECT_EQ(g_SceneTint.m_bTimed, 1) << "the terrain's timed tint";
        EXPECT_NE(g_Camera.m_byShakeState, 0);
    }
    EXPECT_NE(Record().find("send SM_266"), std::string::npos);
    ASSERT_TRUE(server.Stop(SIGTERM, e2e::kStopTimeoutMs));
}

} // namespace
