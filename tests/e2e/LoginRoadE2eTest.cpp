// The login road as a player walks it: the sample folder, the test server on
// a free port and the client headless on OpenGL without the automatic login.
// A script (VERHOLT_SCRIPT) types the account, chooses the server, creates a
// character with a Korean name, starts it and closes the window in the
// world. The server's record, the client's error log and its screenshots are
// checked.
#include "SampleRoad.h"
#include "Screenshots.h"
#include "platform/TextEncoding.h"

#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace {

using e2e::Child;
using e2e::ReadText;
using e2e::WaitForText;
namespace fs = std::filesystem;

// The road: login (0), server select (1 with its list 47), character select
// (2), creation (3); screenshots at each screen.
constexpr const char* kRoad = R"(timeout 120000
wait mode 3
wait window 0
shot
click 0 5
type hero
click 0 6
type secret
key Return
wait screen 1
wait window 1
shot
click 1 3
wait window 47
click 47 1
click 1 1
wait screen 2
wait window 2
shot
click 2 6
wait window 3
click 3 9
click 3 13
click 3 17
click 3 12
type 새용사
click 3 20
wait log LSM_CHARACTER_INFO
wait log LSM_CHARACTER_INFO
wait log LSM_CHARACTER_INFO
wait window 2
frames 5
shot
click 2 2
mark start
click 2 9
wait fade 3
shot
wait mode 4
shot
wait log SendMsg : CM_WARP_READY
mark ready
wait mode 2
frames 10
close
)";

// The received messages of the server's record, in order ("login X", "zone X").
std::vector<std::string> Received(const std::string& record) {
    std::vector<std::string> out;
    std::istringstream in(record);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(" recv ");
        if (at != std::string::npos)
            out.push_back(line.substr(0, at) + " " + line.substr(at + 6));
    }
    return out;
}

// The tick count of a script mark in the client's standard error, -1 when absent.
long long MarkAt(const std::string& err, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(err, m, std::regex("script: mark " + name + " ([0-9]+)")))
        return -1;
    return std::stoll(m[1]);
}

class LoginRoadE2eTest : public ::testing::Test {
protected:
    e2e::SampleRoad road{"verholt-e2e-road"};
    const fs::path& dir = road.dir.path;
    const fs::path& game = road.game;
};

TEST_F(LoginRoadE2eTest, FromTheLoginWindowIntoTheWorldAndOut) {
    // A window of 1024 x 768 (screen index 2) on the server's port, the server's record kept.
    ASSERT_TRUE(road.StartServer({"--record", (dir / "record.txt").string()}, {"screen=2"}));
    ASSERT_TRUE(road.StartClient(kRoad));
    Child& client = road.client;
    Child& server = road.server;
    const fs::path log = road.clientLog;
    ASSERT_TRUE(client.WaitForExit(2 * e2e::kStartTimeoutMs)) << "the client did not end\n" << ReadText(log);
    const std::string err = ReadText(log);
    EXPECT_EQ(client.ExitCode(), 0) << err;
    EXPECT_NE(err.find("script: done"), std::string::npos) << err;
    const long long start = MarkAt(err, "start"), ready = MarkAt(err, "ready");
    ASSERT_GE(start, 0) << err;
    ASSERT_GE(ready, start) << err;
    std::printf("Start to CM_WARP_READY: %lld ms\n", ready - start);

    // What the server received, in order.
    ASSERT_TRUE(WaitForText(dir / "record.txt", "send SM_KILL_CLIENT", server, e2e::kStopTimeoutMs))
        << ReadText(dir / "record.txt");
    const std::string record = ReadText(dir / "record.txt");
    const std::vector<std::string> wanted = {"login LCP_Account_Check",    "login LCM_GROUPSERV_SELECT",
                                             "login LCM_CHARACTER_CREATE", "login LCM_GROUPSERV_SELECT",
                                             "login LCM_CHARACTER_SELECT", "zone CM_LOGINZONE",
                                             "zone ClientSystemInfo",      "zone CM_413",
                                             "zone CM_WARP_READY",         "zone CM_NORMAL_LOGOUT"};
    const std::vector<std::string> received = Received(record);
    auto at = received.begin();
    for (const std::string& w : wanted) {
        at = std::find(at, received.end(), w);
        ASSERT_NE(at, received.end()) << w << "\n" << record;
        ++at;
    }
    // The typed Korean name with the chosen class (1, body 1) and hair style 1; the new
    // character (the next id of the accounts file) enters the zone.
    const std::string created =
        "character 1203 \"" + plat::Cp949FromUtf8("새용사") + "\" created (job 0, body 0, style 0x0020)";
    EXPECT_NE(record.find(created), std::string::npos) << record;
    EXPECT_NE(record.find("character 1203 enters the zone"), std::string::npos) << record;

    // The screen modes of the road and no data error.
    EXPECT_EQ(ReadText(game / "error.log"),
              "\n\nMenu Mode Value:5\n\nMenu Mode Value:1\n\nMenu Mode Value:2"
              "\n\nMenu Mode Value:2\n\nMenu Mode Value:7\n\nMenu Mode Value:6");

    // The screenshots in the order they were taken.
    const std::vector<fs::path> files = e2e::Screenshots(game / "Capture");
    ASSERT_EQ(files.size(), 6u);
    std::vector<e2e::Shot> shots;
    for (const fs::path& f : files) {
        shots.push_back(e2e::ReadShot(f));
        ASSERT_EQ(shots.back().w, 1024) << f;
        ASSERT_EQ(shots.back().h, 768) << f;
    }
    const e2e::Shot &login = shots[0], &servers = shots[1], &select = shots[2], &three = shots[3],
                    &fade = shots[4], &loading = shots[5];
    // The sample windows' panels have a gold outline; the login and server windows show it.
    constexpr uint32_t kOutline = 0xC8B070u;
    EXPECT_GT(login.Count(kOutline), 500);
    EXPECT_GT(servers.Count(kOutline), 500);
    // Each screen shows something else; the list of three differs from that of two.
    EXPECT_GT(login.CountChanged(servers), 10000);
    EXPECT_GT(servers.CountChanged(select), 10000);
    EXPECT_GT(select.CountChanged(three), 0);
    // The fade darkens the whole scene.
    EXPECT_GT(three.CountChanged(fade), 1024 * 768 / 2);
    // The loading picture covers the screen in mode 4.
    EXPECT_GT(fade.CountChanged(loading), 1024 * 768 / 2);
    EXPECT_LT(loading.Count(0x000000u), 1024 * 768 / 10);

    ASSERT_TRUE(server.Stop(SIGTERM, e2e::kStopTimeoutMs));
}

} // namespace
