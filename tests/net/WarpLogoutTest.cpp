// Into the world, one warp, the logout back to character select and the
// entry with the other character, in process against the local test server
// (run as a child process with a warp after the first arrival). The frame
// update drives the modes as the main loop does.
#include "ZoneFixture.h"
#include "e2e/ChildProcess.h"

#include "app/ClientApp.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace sessiontest;

class WarpLogoutTest : public zonetest::ZoneTest {
protected:
    WarpLogoutTest() : ZoneTest("verholt-warp") {}
    void SetUp() override {
        ZoneTest::SetUp();
        // Maps 1 (32 blocks) and 2 (16 blocks); cell (x, z) has height 100 z + x.
        OpenMapPack({32, 16});
        // Every game mode seen is appended once per change.
        m_Watcher = [this] {
            const int mode = g_App.m_nGameMode;
            if (!m_Modes.empty() && m_Modes.back() == mode)
                return;
            m_Modes.push_back(mode);
            if (mode == CClientApp::kModeWorld) {
                m_WorldMaps.push_back(g_Map.m_nRequestedMap);
                m_LoadedMaps.push_back(g_Map.m_nLoadedMap);
                m_Heights.push_back({g_Map.GetTerrainHeight(20, 24), g_Map.GetTerrainHeight(40, 0)});
            }
        };
    }

    // The received messages of the server's record ("login X", "zone X").
    std::vector<std::string> Received() const {
        std::vector<std::string> out;
        std::istringstream in(Record());
        for (std::string line; std::getline(in, line);) {
            const size_t at = line.find(" recv ");
            if (at != std::string::npos)
                out.push_back(line.substr(0, at) + " " + line.substr(at + 6));
        }
        return out;
    }
    size_t CountReceived(const std::string& name) const {
        const std::vector<std::string> r = Received();
        return static_cast<size_t>(std::count(r.begin(), r.end(), name));
    }

    std::vector<int> m_Modes;
    std::vector<int> m_WorldMaps;                   // the map of each arrival in mode 2
    std::vector<int> m_LoadedMaps;                  // the loaded map of each arrival
    std::vector<std::pair<float, float>> m_Heights; // cells (20, 24) and (40, 0) at each arrival
};

// The unique id in the character's quick-bar file of the game folder, -1
// when there is no whole file.
int64_t SavedBarId(const std::string& name) {
    std::ifstream in(fs::path(g_App.m_szGameDir) / "User" / (name + ".dat"), std::ios::binary);
    char bytes[72];
    if (!in.read(bytes, sizeof(bytes)))
        return -1;
    uint32_t id = 0;
    std::memcpy(&id, bytes, sizeof(id));
    return id;
}

TEST_F(WarpLogoutTest, WarpThenLogoutAndTheOtherCharacter) {
    e2e::Child server;
    // The account check, the group choice and the first character (Aria, 1001).
    ASSERT_TRUE(EnterZone(server, {.args = {"--warp", "2,4321"}, .zoneFile = ""}));
    const fs::path out = m_dir.path / "server.out";

    // SM_LOGINZONE, the objects, the world entry, the map and the first frame.
    ASSERT_TRUE(FramesUntil([] { return g_App.m_nGameMode == CClientApp::kModeZoneLoading; }));
    m_Modes.clear();
    // The server answers the first arrival with its warp: mode 6 again, a
    // new map, the second arrival.
    ASSERT_TRUE(FramesUntil([&] { return CountReceived("zone CM_WARP_READY") == 2; })) << e2e::ReadText(out);
    JoinLoaders(); // a map load the last dispatch started writes the own entry
    EXPECT_EQ(m_Modes, (std::vector<int>{4, 6, 1, 2, 6, 1, 2}));
    EXPECT_EQ(m_WorldMaps, (std::vector<int>{1, 2})) << "the sample characters stand on map 1";
    EXPECT_EQ(m_LoadedMaps, (std::vector<int>{1, 2}));
    // Map 1 has 64 cells a side, map 2 only 32: cell (40, 0) lies outside it.
    EXPECT_EQ(m_Heights, (std::vector<std::pair<float, float>>{{2420.0f, 40.0f}, {2420.0f, 0.0f}}));
    EXPECT_NE(e2e::ReadText(out).find("warp to map 2 cell 4321"), std::string::npos);
    EXPECT_EQ(g_Pc.m_MyEntry.nCell, 4321);
    EXPECT_EQ(g_Pc.m_MyEntry.nUnique, 1001);
    EXPECT_EQ(CountReceived("zone CM_442"), 1u) << "the first-frame requests go once a login";

    // The logout back to character select (the game menu's buttons come
    // later) saves the stay's user data.
    EXPECT_EQ(SavedBarId("Aria"), 1001) << "the world entry saved the bar";
    fs::remove(fs::path(g_App.m_szGameDir) / "User" / "Aria.dat");
    ASSERT_TRUE(g_App.Logout(8));
    EXPECT_EQ(SavedBarId("Aria"), 1001);
    EXPECT_EQ(g_App.m_nGameMode, CClientApp::kModeCharacterSelect);
    EXPECT_EQ(g_Session.m_bLoggedInOnce, 0);
    EXPECT_EQ(g_Pc.m_MyEntry.nUnique, -1);
    ASSERT_TRUE(PumpUntil([&] { return CountReceived("login LCP_Account_Check") == 2; }))
        << e2e::ReadText(out);
    ASSERT_TRUE(PumpUntil([] {
        return g_Session.m_nCharCount == 2 && g_InterfaceManager.m_bWaitingReply == 0;
    })) << e2e::ReadText(out);

    // The other character (Brom, 1002): a first entry again.
    ASSERT_TRUE(zoneentry::ChooseCharacter(1));
    ASSERT_TRUE(FramesUntil([&] { return CountReceived("zone ClientSystemInfo") == 2; }))
        << e2e::ReadText(out);
    // From the logout on; later sends of the new entry may already follow.
    const std::vector<std::string> received = Received();
    const auto logout = std::find(received.begin(), received.end(), "zone CM_NORMAL_LOGOUT");
    ASSERT_GE(received.end() - logout, 6) << ::testing::PrintToString(received);
    const std::vector<std::string> tail(logout, logout + 6);
    EXPECT_EQ(tail, (std::vector<std::string>{"zone CM_NORMAL_LOGOUT", "login LCP_Account_Check",
                                              "login LCM_GROUPSERV_SELECT", "login LCM_CHARACTER_SELECT",
                                              "zone CM_LOGINZONE", "zone ClientSystemInfo"}))
        << ::testing::PrintToString(received);
    EXPECT_NE(e2e::ReadText(out).find("character 1002 enters the zone"), std::string::npos)
        << e2e::ReadText(out);
    ASSERT_TRUE(FramesUntil([&] { return CountReceived("zone CM_WARP_READY") == 3; })) << e2e::ReadText(out);
    JoinLoaders();
    EXPECT_EQ(g_Pc.m_MyEntry.nUnique, 1002);
    // The first world frame after the entry sends the new login's requests;
    // Brom has no guild, so no guild members are asked for.
    EXPECT_TRUE(FramesUntil([&] { return CountReceived("zone CM_401") == 2; })) << e2e::ReadText(out);
    EXPECT_EQ(CountReceived("zone CM_442"), 1u);
    EXPECT_EQ(CountReceived("zone CM_413"), 2u) << "the world-entry notice once a login";
    // Closing in the world (the shutdown's save) saves the second stay, once.
    ASSERT_TRUE(FramesUntil([] { return g_App.m_nGameMode == CClientApp::kModeWorld; }));
    EXPECT_EQ(SavedBarId("Brom"), 1002) << "the world entry saved the bar";
    fs::remove(fs::path(g_App.m_szGameDir) / "User" / "Brom.dat");
    g_App.SaveUserData();
    EXPECT_EQ(SavedBarId("Brom"), 1002);
    ASSERT_TRUE(server.Stop(SIGTERM, e2e::kStopTimeoutMs));
}

} // namespace
