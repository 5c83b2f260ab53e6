// Riding and a mode request in the world on sample map 1: the client
// (headless, OpenGL) walks the login road by script, clicks open ground and
// asks for the walking mode (R) while it walks: the walk ends at its next
// cell, the request goes out then and the answer comes back. A bot of the zone then mounts
// its horse at once (a diagonal step onto it) and switches a mode; the
// screenshots before and after show the rider, left of the own character,
// beside its horse and then on it.
#include "SampleRoad.h"
#include "ServerClock.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <regex>
#include <vector>

namespace ridinge2etest {

using e2e::Child;
using e2e::ReadText;
using e2e::WaitForText;
namespace fs = std::filesystem;

constexpr const char* kRidingE2eZone = R"(map 1 64
patrol 100000
bot 9001 Rider 0 0 30 19,27
npc 5007 5 18,28 150 passive
botstep 12000 mount 9001 5 5007 18,28
botstep 12500 mode 9001 15 1
)";

// After e2e::kToCharacterSelect.
constexpr const char* kRidingScript = R"(frames 5
click 2 0
click 2 9
wait mode 2
frames 20
cell 22 28
wait move 22 28
key R
wait log ModeChange : Mode(2), Flag(1)
frames 10
shot
mark rode
wait log ModeChange : Mode(15), Flag(1)
frames 10
shot
mark done
)";

// A 24-bit BMP screenshot's pixels as 0xRRGGBB, rows top-down (empty when
// unreadable).
std::vector<uint32_t> ReadPixels(const fs::path& path, int& w, int& h) {
    const std::string b = ReadText(path);
    std::vector<uint32_t> px;
    w = h = 0;
    if (b.size() < 54 || b.compare(0, 2, "BM") != 0)
        return px;
    int32_t offset = 0, width = 0, height = 0;
    std::memcpy(&offset, b.data() + 10, 4);
    std::memcpy(&width, b.data() + 18, 4);
    std::memcpy(&height, b.data() + 22, 4);
    const int rows = height < 0 ? -height : height;
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    if (width <= 0 || rows <= 0 || offset < 54 || b.size() < static_cast<size_t>(offset) + stride * rows)
        return px;
    w = width;
    h = rows;
    px.resize(static_cast<size_t>(w) * rows);
    for (int y = 0; y < rows; ++y) {
        const int src = height > 0 ? rows - 1 - y : y; // rows top-down
        const auto* p = reinterpret_cast<const unsigned char*>(b.data() + offset + stride * src);
        for (int x = 0; x < w; ++x)
            px[static_cast<size_t>(y * w + x)] = p[3 * x] | p[3 * x + 1] << 8 | p[3 * x + 2] << 16;
    }
    return px;
}

TEST(RidingE2eTest, AModeRequestWaitsForTheWalkAndABotMountsItsHorse) {
    e2e::SampleRoad road{"verholt-e2e-riding"};
    const fs::path& dir = road.dir.path;
    const fs::path& game = road.game;
    std::ofstream(dir / "zone.txt") << kRidingE2eZone;
    ASSERT_TRUE(road.StartServer(
        {"--zone", (dir / "zone.txt").string(), "--record", (dir / "record.txt").string(), "--stepped-clock"},
        {"screen=2"}, true));
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + kRidingScript));
    Child& server = road.server;
    Child& client = road.client;
    const fs::path& log = road.clientLog;
    // The bot mounts its horse once the own character rode and was shot.
    ASSERT_TRUE(WaitForText(log, "script: mark rode", client, 3 * e2e::kStartTimeoutMs)) << ReadText(log);
    ASSERT_TRUE(e2e::ServerClock(server, road.serverOut).Advance(12500));
    ASSERT_TRUE(WaitForText(log, "script: done", client, 3 * e2e::kStartTimeoutMs)) << ReadText(log);
    EXPECT_EQ(ReadText(log).find("script: line"), std::string::npos) << ReadText(log);

    // One mode request, after the last step of the walk.
    const std::string record = ReadText(dir / "record.txt");
    const size_t request = record.find("recv CM_MODE_CHANGE");
    ASSERT_NE(request, std::string::npos) << record;
    EXPECT_EQ(record.find("recv CM_MODE_CHANGE", request + 1), std::string::npos) << record;
    EXPECT_NE(record.rfind("recv CM_256"), std::string::npos) << record;
    EXPECT_LT(record.rfind("recv CM_256"), request) << "sent when the walk ended\n" << record;
    EXPECT_NE(record.find("send SM_HORSE_RIDE"), std::string::npos) << record;

    // The two screenshots: the bot stands beside the horse, then sits on it.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(game / "Capture"))
        if (entry.path().extension() == ".bmp")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return fs::last_write_time(a) < fs::last_write_time(b);
    });
    ASSERT_EQ(files.size(), 2u);
    int w0 = 0, h0 = 0, w1 = 0, h1 = 0;
    const std::vector<uint32_t> before = ReadPixels(files[0], w0, h0);
    const std::vector<uint32_t> after = ReadPixels(files[1], w1, h1);
    ASSERT_EQ(w0, 1024);
    ASSERT_EQ(h0, 768);
    ASSERT_EQ(before.size(), after.size());
    // Left of and above the own character (whose ground ring pulses) the
    // bot stood before its horse and now sits on it: much of that area changed
    // (a loaded sanitizer run's rider was seen with 4584).
    size_t changed = 0;
    for (int y = 230; y < 370; ++y)
        for (int x = 300; x < 470; ++x)
            changed +=
                before[static_cast<size_t>(y * w0 + x)] != after[static_cast<size_t>(y * w0 + x)] ? 1 : 0;
    EXPECT_GT(changed, 3000u) << "the rider moved onto its horse";

    client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace ridinge2etest
