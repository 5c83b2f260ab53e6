// A chat line with an event keyword, in process against the local test
// server (a child process) with the sample zone's fire bird on the sample's
// map 1: the server says the line
// back, and the creature of the keyword appears beside the fire bird of the
// sample zone with its motion, the terrain takes the timed tint and the
// camera shakes.
#include "SessionFixture.h"
#include "ZoneEntry.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/ServerSettings.h"
#include "app/WorldLock.h"
#include "fixtures/SampleFolder.h"
#include "pack/FileManager.h"
#include "platform/DiskPath.h"
#include "platform/MessageQueue.h"
#include "platform/NullDevice.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/GuildManager.h"
#include "world/Camera.h"
#include "world/Map.h"
#include "world/SceneTint.h"
#include "world/TileTextureSet.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using namespace sessiontest;

constexpr int kFireBird = 87, kSampleBird = 5062;

class ChatKeywordZoneTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        ResetSelectScreen();
        m_device = std::make_unique<plat::NullDevice>(plat::GfxCreateParams{800, 600});
        m_pSavedDevice = g_pDevice;
        g_pDevice = m_device.get();
        m_Saved = g_ServerSettings;
        m_nSavedMode = g_App.m_nGameMode;
        m_savedFolder = plat::GameFolder();
        ASSERT_TRUE(fixtures::OpenSampleFolder(m_dir.path / "game"));
        plat::SetGameFolder((m_dir.path / "game").string());
        g_Player_Manager.Create("");
        g_InterfaceManager.LoadInterfaceStr();
        ASSERT_TRUE(g_Map.InitDeviceObjects(m_device.get()));
        g_App.m_nGameMode = CClientApp::kModeLogin;
        g_App.m_dwLogoutPauseMs = 0;
        CClientSession::InitMessageSizes();
        InstallNoticeHandler();
        m_bReady = true;
    }
    void TearDown() override {
        if (!m_bReady) {
            SessionTest::TearDown();
            return;
        }
        StopSessionConnection();
        JoinLoaders();
        g_ServerSettings = m_Saved;
        g_App.m_nGameMode = m_nSavedMode;
        g_App.m_dwLogoutPauseMs = 3000;
        g_App.m_bFirstWarpDone = 0;
        g_SceneTint.m_bTimed = 0;
        g_Camera.m_byShakeState = 0;
        g_Map.FreeMap();
        g_Map.ClearObjects();
        g_Map.ClearMapEffects();
        g_Map.DeleteDeviceObjects();
        g_Map.m_pDevice = nullptr; // the null device goes below
        g_Map.m_nLoadedMap = -1;
        g_Map.m_nRequestedMap = -1;
        g_Map.m_nMapSize = 0;
        g_Map.m_nNpcCount = 0;
        g_Pc.m_nMapWidth = 512;
        g_TileTextureSet.Release();
        std::memset(&g_InterfaceManager.m_InterfaceStrTable, 0,
                    sizeof(g_InterfaceManager.m_InterfaceStrTable));
        std::destroy_at(&g_Player_Manager);
        std::construct_at(&g_Player_Manager);
        // The own character's guild was learnt on the way in: forgotten, as at start.
        g_GuildManager.ReleaseMarks();
        std::destroy_at(&g_GuildManager);
        std::construct_at(&g_GuildManager);
        g_FileManager.CloseAll();
        ResetSelectScreen();
        plat::SetGameFolder(m_savedFolder);
        g_pDevice = m_pSavedDevice;
        m_device.reset();
        SessionTest::TearDown();
    }

    // Frames of the main loop until the condition holds (checked under the
    // world lock).
    static bool FramesUntil(const std::function<bool()>& condition, int timeoutMs = 60000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            plat::DispatchMessages();
            g_App.FrameUpdate();
            {
                std::lock_guard world(g_csWorld);
                if (condition())
                    return true;
            }
            // The next frame, or earlier for a notice of the connection.
            plat::WaitForMessages(2);
        }
        return false;
    }
    std::string Record() const { return e2e::ReadText(m_dir.path / "record.txt"); }

    e2e::TempFolder m_dir{"verholt-chat-keyword"};
    std::unique_ptr<plat::NullDevice> m_device;
    bool m_bReady = false;

private:
    plat::GfxDevice* m_pSavedDevice = nullptr;
    CServerSettings m_Saved;
    int m_nSavedMode = 0;
    std::string m_savedFolder;
};

TEST_F(ChatKeywordZoneTest, AKeywordLineCallsTheFireBirdOnSampleMap1) {
    e2e::Child server;
    uint16_t loginPort = 0;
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
    ASSERT_TRUE(zoneentry::StartServer(server, m_dir.path, (m_dir.path / "zone.txt").string(), loginPort));
    ASSERT_TRUE(zoneentry::EnterAsHero(loginPort)) << Record();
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
