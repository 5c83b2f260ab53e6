// The party list and the guild tab in the world on the sample: the client
// (headless, OpenGL) enters by script; the test server's community lines
// make the own character a member of a bot's party (window 7 shows two
// rows), then send the sample guild's member list while the community
// window (14) is open and a member logs on. The screenshots show window 7's
// two rows and the guild tab's five rows with their online and offline marks
// and the cover over the empty rows.
#include "SampleRoad.h"
#include "Screenshots.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

namespace communitye2etest {

using e2e::Child;
using e2e::ReadShot;
using e2e::ReadText;
using e2e::Shot;
using e2e::WaitForText;
namespace fs = std::filesystem;

// After e2e::kToCharacterSelect: start the first character, wait for the
// party, open the community window (key O) and wait for the logged-on
// member's line.
constexpr const char* kCommunityScript = R"(frames 5
click 2 0
click 2 9
wait mode 2
wait window 7
frames 10
shot
key O
wait window 14
wait chat CORVIN
frames 10
shot
close
)";

constexpr const char* kCommunityZone = R"(map 1 64
patrol 100000
community 1000 party333 9101 BRENNA 2 80
community 1000 party333 me HERO 0 100
community 3000 guild442 7
community 3500 guild443 7 7103 1
)";

// The sample's window 7: eight rows 28 pixels apart from y 150, the name
// plates (light fill) from x 666 to 794 inside their edges; the party fills
// the rows from the bottom.
constexpr uint32_t kPlate = 0xF4F0E4;
int PlateRow(const Shot& s, int row) {
    const int y = 150 + row * 28 + 2;
    return s.Count(666, y, 794, y + 20, kPlate);
}

// The sample's window 14 at (3, 140): list rows 20 pixels apart from y 211,
// the online (green) and offline (grey) marks' fill at x 15..23, the rows'
// fill from x 35, the cover's colour over the empty rows.
constexpr uint32_t kRowFill = 0xD8D0B8, kOnline = 0x30C040, kOffline = 0x707070, kCover = 0x607090;
int GuildRowY(int k) {
    return 211 + k * 20;
}

TEST(CommunityE2eTest, APartyAndTheGuildListReachWindowsSevenAndFourteen) {
    e2e::SampleRoad road{"verholt-e2e-community"};
    const fs::path& dir = road.dir.path;
    std::ofstream(dir / "zone.txt") << kCommunityZone;
    ASSERT_TRUE(road.StartServer({"--zone", (dir / "zone.txt").string()}, {"screen=2"}));
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + kCommunityScript));
    Child& server = road.server;
    Child& client = road.client;
    const fs::path& log = road.clientLog;
    ASSERT_TRUE(client.WaitForExit(2 * e2e::kStartTimeoutMs)) << "the client did not end\n" << ReadText(log);
    EXPECT_EQ(client.ExitCode(), 0) << ReadText(log);
    EXPECT_NE(ReadText(log).find("script: done"), std::string::npos) << ReadText(log);
    const std::string served = ReadText(road.serverOut);
    for (const char* sent : {"send SM_333", "send SM_442", "send SM_443"})
        EXPECT_NE(served.find(sent), std::string::npos) << sent << "\n" << served;

    const std::vector<fs::path> shots = e2e::Screenshots(road.game / "Capture");
    ASSERT_EQ(shots.size(), 2u);
    const Shot party = ReadShot(shots[0]), guild = ReadShot(shots[1]);
    ASSERT_EQ(party.w, 1024);
    ASSERT_EQ(party.h, 768);
    ASSERT_EQ(guild.w, 1024);

    // Window 7: the two bottom rows hold the members, the others are hidden.
    EXPECT_GE(PlateRow(party, 7), 1000);
    EXPECT_GE(PlateRow(party, 6), 1000);
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(PlateRow(party, row), 0) << row;

    // Window 14 on the guild tab: members 0, 1 and 3 online, 2 logged on
    // since the list came, 4 offline; rows 5..9 under the cover.
    const bool online[5] = {true, true, true, true, false};
    for (int k = 0; k < 5; ++k) {
        const int y = GuildRowY(k) + 6;
        EXPECT_GE(guild.Count(35, GuildRowY(k) + 2, 180, GuildRowY(k) + 18, kRowFill), 1000) << k;
        EXPECT_GE(guild.Count(15, y, 23, y + 8, online[k] ? kOnline : kOffline), 40) << k;
        EXPECT_EQ(guild.Count(15, y, 23, y + 8, online[k] ? kOffline : kOnline), 0) << k;
    }
    for (int k = 5; k < 10; ++k) {
        EXPECT_EQ(guild.Count(35, GuildRowY(k) + 2, 180, GuildRowY(k) + 18, kRowFill), 0) << k;
        EXPECT_GE(guild.Count(35, GuildRowY(k) + 2, 180, GuildRowY(k) + 18, kCover), 2000) << k;
    }

    client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace communitye2etest
