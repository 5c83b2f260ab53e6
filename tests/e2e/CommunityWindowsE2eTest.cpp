// The community windows' clicks on the sample against the test server: the
// client (headless, OpenGL) makes a party from window 14 and finds itself in
// window 7 and on the party tab, adds a friend by a Korean name typed into
// window 43, and takes a bot's friend request from window 16. The
// screenshots show the party tab's name row and the request's lines.
#include "SampleRoad.h"
#include "Screenshots.h"
#include "ServerClock.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

namespace communitywindowse2etest {

using e2e::Child;
using e2e::ReadShot;
using e2e::ReadText;
using e2e::Shot;
namespace fs = std::filesystem;

// After e2e::kToCharacterSelect: start Aria, open window 14 (key O) on the
// party tab, make a party, add the bot of the Korean name as a friend, then
// answer the friend request that comes.
constexpr const char* kScript = R"(frames 5
click 2 0
click 2 9
wait mode 2
frames 10
key O
wait window 14
click 14 3
click 14 15
wait window 7
frames 10
shot
click 14 5
click 14 45
wait window 43
type 하늘
click 43 1
wait log SM_458 friend row
mark friended
wait window 16
frames 5
shot
click 16 5
wait log SM_439 friend row
frames 5
shot
close
)";

constexpr const char* kZone = R"(map 1 64
patrol 100000
bot 9301 하늘 1 0 10 34,34
community 12000 friend439 2 CORVIN 7103 1
)";

// Pixels of black text on the dark panels (every channel below 0x0C).
int Ink(const Shot& s, int x0, int y0, int x1, int y1) {
    return s.CountIf(x0, y0, x1, y1, [](uint32_t p) {
        return (p >> 16 & 0xFF) < 0x0C && (p >> 8 & 0xFF) < 0x0C && (p & 0xFF) < 0x0C;
    });
}

// Pixels of dark text (every channel below 0x60) in [x0, x1) x [y0, y1).
int Dark(const Shot& s, int x0, int y0, int x1, int y1) {
    return s.CountIf(x0, y0, x1, y1, [](uint32_t p) {
        return (p >> 16 & 0xFF) < 0x60 && (p >> 8 & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
    });
}

TEST(CommunityWindowsE2eTest, PartyFriendAndInvitationWindows) {
    e2e::SampleRoad road{"verholt-e2e-community-windows"};
    const fs::path& dir = road.dir.path;
    std::ofstream(dir / "zone.txt") << kZone;
    ASSERT_TRUE(
        road.StartServer({"--zone", (dir / "zone.txt").string(), "--stepped-clock"}, {"screen=2"}, true));
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + kScript));
    Child& server = road.server;
    Child& client = road.client;
    const fs::path& log = road.clientLog;
    // The bot's friend request comes once the friend was added.
    ASSERT_TRUE(e2e::WaitForText(log, "script: mark friended", client, 2 * e2e::kStartTimeoutMs))
        << ReadText(log);
    ASSERT_TRUE(e2e::ServerClock(server, road.serverOut).Advance(12000));
    ASSERT_TRUE(client.WaitForExit(2 * e2e::kStartTimeoutMs)) << "the client did not end\n" << ReadText(log);
    EXPECT_EQ(client.ExitCode(), 0) << ReadText(log);
    EXPECT_NE(ReadText(log).find("script: done"), std::string::npos) << ReadText(log);
    const std::string served = ReadText(road.serverOut);
    for (const char* line : {"party request 0 for -1", "send SM_333", "friend list 0 \"하늘\"", "send SM_458",
                             "friend answer 21 for \"CORVIN\" 7103", "send SM_439"})
        EXPECT_NE(served.find(line), std::string::npos) << line << "\n" << served;

    const std::vector<fs::path> shots = e2e::Screenshots(road.game / "Capture");
    ASSERT_EQ(shots.size(), 3u);
    const Shot party = ReadShot(shots[0]), invitation = ReadShot(shots[1]), friends = ReadShot(shots[2]);
    ASSERT_EQ(party.w, 1024);
    ASSERT_EQ(invitation.w, 1024);

    // Window 7 (eight plates 28 pixels apart from y 150, the party filling
    // them from the bottom): the own member on the last plate only.
    constexpr uint32_t kPlate = 0xF4F0E4;
    EXPECT_GE(party.Count(666, 150 + 7 * 28 + 2, 794, 150 + 7 * 28 + 22, kPlate), 1000);
    EXPECT_EQ(party.Count(666, 150 + 6 * 28 + 2, 794, 150 + 6 * 28 + 22, kPlate), 0);

    // Window 14 at (3, 140) on the party tab: the own name in the first
    // row's name field (x + 99 .. x + 187, y + 78 ..), the second row empty.
    EXPECT_GE(Dark(party, 102, 218, 190, 231), 8);
    EXPECT_EQ(Dark(party, 102, 242, 190, 255), 0);

    // Window 16 (its text place, control 3, at (437, 311)): the requester's
    // line and the request's line in black on the dark panel, left-aligned
    // from x + 12 and cut at x + 112.
    EXPECT_GE(Ink(invitation, 449, 321, 549, 335), 20);
    EXPECT_GE(Ink(invitation, 449, 335, 549, 349), 20);
    EXPECT_EQ(Ink(invitation, 550, 311, 585, 361), 0) << "the lines stop at x + 112";

    // The friend tab after the answer: both friends' names in rows 0 and 1
    // (x + 24 .., y + 76 + 20 k ..), row 2 empty.
    EXPECT_GE(Dark(friends, 27, 216, 115, 229), 8);
    EXPECT_GE(Dark(friends, 27, 236, 115, 249), 8);
    EXPECT_EQ(Dark(friends, 27, 256, 115, 269), 0);

    client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace communitywindowse2etest
