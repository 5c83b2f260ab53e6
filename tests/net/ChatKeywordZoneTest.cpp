// A chat line with an event keyword, in process against the local test
// server (a child process) with the sample zone's fire bird on the sample's
// map 1: the server says the line
// back, and the creature of the keyword appears beside the fire bird of the
// sample zone with its motion, the terrain takes the timed tint and the
// camera shakes.
#include "ZoneEntry.h"
#include "ZoneFixture.h"

#include "app/ClientApp.h"
#include "app/WorldLock.h"
#include "platform/NullDevice.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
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

// Typed lines of the operator account "trio" (its first character 용사):
// the operator-mode request with the default access code, a summon to the
// own position, and a bot's greeting that plays its motion.
TEST_F(ChatKeywordZoneTest, OperatorLinesAndABotsGreeting) {
    e2e::Child server;
    uint16_t loginPort = 0;
    std::ofstream(m_dir.path / "zone.txt") << "map 1 64\npatrol 100000\nbot 5101 Chatty 0 0 10 22,24\n"
                                              "botstep 4000 say 5101 안녕\n";
    ASSERT_TRUE(zoneentry::StartServer(server, m_dir.path, (m_dir.path / "zone.txt").string(), loginPort));
    ASSERT_TRUE(zoneentry::EnterAs(loginPort, "trio", "trio", 3)) << Record();
    ASSERT_TRUE(FramesUntil([] {
        return g_App.m_nGameMode == CClientApp::kModeWorld && g_Map.m_nLoadedMap == 1 &&
               g_Pc.FindPcIndex(5101) < 256;
    })) << Record();
    const auto typed = [](const char* utf8) {
        std::lock_guard world(g_csWorld);
        g_Pc.DoChatCommand(plat::Cp949FromUtf8(utf8).c_str());
    };
    typed("/운영자 9827");
    ASSERT_TRUE(FramesUntil([] { return g_Pc.m_bOperatorMode == 1; })) << Record();
    int x = 0, y = 0;
    {
        std::lock_guard world(g_csWorld);
        x = g_Pc.m_MyEntry.nCell % g_Pc.m_nMapWidth;
        y = g_Pc.m_MyEntry.nCell / g_Pc.m_nMapWidth;
    }
    typed("/소환 Chatty 여기");
    const std::string summon =
        "operator command 1 name 'Chatty' first 0 map 1 cell " + std::to_string(x) + "," + std::to_string(y);
    ASSERT_TRUE(e2e::WaitForText(m_dir.path / "server.out", summon, server, e2e::kStartTimeoutMs))
        << e2e::ReadText(m_dir.path / "server.out");

    // The bot's greeting: its motion and its line.
    ASSERT_TRUE(FramesUntil([] {
        const int index = g_Pc.FindPcIndex(5101);
        return index < 256 && g_Pc.m_PcCharacter[index].m_nMotion == 125;
    })) << Record();
    bool shown = false;
    for (int slot = 0; slot < CChatManager::kLogSize; ++slot)
        shown = shown || std::strstr(g_ChatManager.FullLine(slot).text,
                                     plat::Cp949FromUtf8("Chatty : 안녕").c_str()) != nullptr;
    EXPECT_TRUE(shown);

    // Summoning the own character to a cell warps it there.
    typed("/summ 용사 1 21 25");
    ASSERT_TRUE(e2e::WaitForText(m_dir.path / "server.out",
                                 "warp to map 1 cell " + std::to_string(25 * 64 + 21), server,
                                 e2e::kStartTimeoutMs))
        << e2e::ReadText(m_dir.path / "server.out");
    ASSERT_TRUE(FramesUntil([] {
        return g_App.m_nGameMode == CClientApp::kModeWorld && g_Pc.m_MyEntry.nCell == 25 * 64 + 21;
    })) << Record();
    g_Pc.m_bOperatorMode = 0;
    ASSERT_TRUE(server.Stop(SIGTERM, e2e::kStopTimeoutMs));
}

} // namespace
