// The party list and the guild tab in the world on the sample: the client
// (headless, OpenGL) enters by script; the test server's community lines
// make the own character a member of a bot's party (window 7 shows two
// rows), then send the sample guild's member list while the community
// window (14) is open and a member logs on. The screenshots show window 7's
// two rows and the guild tab's five rows with their online and offline marks
// and the cover over the empty rows.
#include "SampleRoad.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

namespace communitye2etest {

using e2e::Child;
using e2e::ReadText;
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

// A 24-bit BMP screenshot: its pixels as 0xRRGGBB, rows top-down.
struct Shot {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    // Pixels of exactly the colour in [x0, x1) x [y0, y1).
    int Count(int x0, int y0, int x1, int y1, uint32_t rgb) const {
        int n = 0;
        for (int y = std::max(y0, 0); y < y1 && y < h; ++y)
            for (int x = std::max(x0, 0); x < x1 && x < w; ++x)
                n += px[static_cast<size_t>(y * w + x)] == rgb ? 1 : 0;
        return n;
    }
};

Shot ReadShot(const fs::path& path) {
    const std::string b = ReadText(path);
    Shot s;
    if (b.size() < 54 || b.compare(0, 2, "BM") != 0)
        return s;
    int32_t offset = 0, w = 0, h = 0;
    std::memcpy(&offset, b.data() + 10, 4);
    std::memcpy(&w, b.data() + 18, 4);
    std::memcpy(&h, b.data() + 22, 4);
    const int rows = h < 0 ? -h : h;
    const int64_t stride = (static_cast<int64_t>(w) * 3 + 3) / 4 * 4;
    if (w <= 0 || rows <= 0 || offset < 54 || b.size() < static_cast<size_t>(offset) + stride * rows)
        return s;
    s.w = w;
    s.h = rows;
    s.px.resize(static_cast<size_t>(w) * rows);
    for (int y = 0; y < rows; ++y) {
        const int src = h > 0 ? rows - 1 - y : y;
        const auto* p = reinterpret_cast<const unsigned char*>(b.data() + offset + stride * src);
        for (int x = 0; x < w; ++x)
            s.px[static_cast<size_t>(y * w + x)] = p[3 * x] | p[3 * x + 1] << 8 | p[3 * x + 2] << 16;
    }
    return s;
}

// The sample's window 7: eight rows 28 pixels apart from y 150, the name
// plates (light fill) from x 666 to 794 inside their edges; the party fills
// the rows from the bottom.
constexpr uint32_t kPlate = 0xF4F0E4;
int PlateRow(const Shot& s, int row) {
    const int y = 150 + row * 28 + 2;
    return s.Count(666, y, 794, y + 20, kPlate);
}

// The sample's window 14 at (3, 140): list rows 20 pixels apart from y 211,
// the online (green) and offline (grey) marks' fill at x 19..27, the rows'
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

    std::vector<fs::path> shots;
    for (const auto& entry : fs::directory_iterator(road.game / "Capture"))
        shots.push_back(entry.path());
    std::sort(shots.begin(), shots.end(), [](const fs::path& a, const fs::path& b) {
        return fs::last_write_time(a) < fs::last_write_time(b);
    });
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
        EXPECT_GE(guild.Count(19, y, 27, y + 8, online[k] ? kOnline : kOffline), 40) << k;
        EXPECT_EQ(guild.Count(19, y, 27, y + 8, online[k] ? kOffline : kOnline), 0) << k;
    }
    for (int k = 5; k < 10; ++k) {
        EXPECT_EQ(guild.Count(35, GuildRowY(k) + 2, 180, GuildRowY(k) + 18, kRowFill), 0) << k;
        EXPECT_GE(guild.Count(35, GuildRowY(k) + 2, 180, GuildRowY(k) + 18, kCover), 2000) << k;
    }

    client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace communitye2etest
