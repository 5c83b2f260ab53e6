// Private-shop signs, balloons and name labels end to end: the client
// (headless, OpenGL) enters with Aria beside a bot; the bot speaks (a Korean
// balloon over it) and the test server opens the bot's shop (its sign over
// it); with all name labels shown a screenshot is taken; a click on the
// sign visits the shop (window 37 opens), and its closing takes the sign.
// The bot speaks on the server's stepped clock once the sign is up, so the
// balloon's eight seconds cannot run out on a slow machine before the shot;
// the shot waits for the balloon's first fifth of a second, in which it grows.
#include "SampleRoad.h"
#include "ServerClock.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace privateshope2etest {

using e2e::ReadText;
using e2e::WaitForText;
namespace fs = std::filesystem;

constexpr const char* kScript = R"(frames 5
click 2 0
click 2 9
wait mode 2
wait crowd 1 0
mark inworld
timeout 20000
wait sign 9115
key N
frames 20
mark signed
wait chat 물건
frames 40
shot
mark shown
sign 9115
wait log SM__PRIVATESHOPCONNECT : cmd : 0
wait window 37
mark visited
wait sign 9115 0
frames 5
shot
close
)";

// The pixels of a 24-bit BMP screenshot equal to an RGB colour.
int CountColour(const fs::path& path, uint32_t rgb, int* pWidth) {
    const std::string b = ReadText(path);
    if (b.size() < 54 || b.compare(0, 2, "BM") != 0)
        return -1;
    int32_t offset = 0, w = 0, h = 0;
    std::memcpy(&offset, b.data() + 10, 4);
    std::memcpy(&w, b.data() + 18, 4);
    std::memcpy(&h, b.data() + 22, 4);
    const int rows = h < 0 ? -h : h;
    const int64_t stride = (static_cast<int64_t>(w) * 3 + 3) / 4 * 4;
    if (w <= 0 || offset < 54 || b.size() < static_cast<size_t>(offset) + stride * rows)
        return -1;
    *pWidth = w;
    int n = 0;
    for (int y = 0; y < rows; ++y) {
        const auto* p = reinterpret_cast<const unsigned char*>(b.data() + offset + stride * y);
        for (int x = 0; x < w; ++x)
            n += static_cast<uint32_t>(p[3 * x] | p[3 * x + 1] << 8 | p[3 * x + 2] << 16) == rgb ? 1 : 0;
    }
    return n;
}

TEST(PrivateShopE2eTest, ASignIsShownClickedAndTakenAway) {
    e2e::SampleRoad road("verholt-e2e-privateshop");
    const fs::path zone = road.dir.path / "zone.txt";
    std::ofstream(zone) << "map 1 64\nbot 9115 Tradesman 0 0 20 22,24\n"
                           "botstep 3000 say 9115 어서 오세요 좋은 물건 있어요\n";
    ASSERT_TRUE(road.StartServer({"--zone", zone.string(), "--stepped-clock"}, {"screen=2"}, true));
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + kScript));
    e2e::Child& client = road.client;
    e2e::Child& server = road.server;
    const auto& log = road.clientLog;
    // The bot is in the client's player table: the sign has its owner.
    ASSERT_TRUE(WaitForText(log, "script: mark inworld", client, 2 * e2e::kStartTimeoutMs)) << ReadText(log);
    ASSERT_TRUE(server.Write("privateshop 9115 open 싸게 팝니다\n"));
    ASSERT_TRUE(WaitForText(log, "script: mark signed", client, 2 * e2e::kStartTimeoutMs)) << ReadText(log);
    ASSERT_TRUE(e2e::ServerClock(server, road.serverOut).Advance(3000));
    ASSERT_TRUE(WaitForText(log, "script: mark visited", client, 2 * e2e::kStartTimeoutMs))
        << ReadText(log) << ReadText(road.serverOut);
    ASSERT_TRUE(server.Write("privateshop 9115 close\n"));
    ASSERT_TRUE(client.WaitForExit(2 * e2e::kStartTimeoutMs)) << "the client did not end\n" << ReadText(log);
    EXPECT_EQ(client.ExitCode(), 0) << ReadText(log);
    const std::string out = ReadText(road.serverOut);
    EXPECT_NE(out.find("visits the private shop of 9115"), std::string::npos) << out;
    server.Stop(SIGTERM, e2e::kStopTimeoutMs);

    std::vector<fs::path> shots;
    for (const auto& entry : fs::directory_iterator(road.game / "Capture"))
        shots.push_back(entry.path());
    std::sort(shots.begin(), shots.end(), [](const fs::path& a, const fs::path& b) {
        return fs::last_write_time(a) < fs::last_write_time(b);
    });
    ASSERT_EQ(shots.size(), 2u);
    // The sample's sign board has a rim of 0xE0C080; the balloon of normal
    // chat a rim of 0x404040 (both drawn unblended at full alpha).
    int w = 0;
    const int signRim = CountColour(shots[0], 0xE0C080u, &w);
    EXPECT_EQ(w, 1024);
    EXPECT_GT(signRim, 300) << "the sign over the bot";
    EXPECT_GT(CountColour(shots[0], 0x404040u, &w), 100) << "the balloon over the bot";
    EXPECT_LT(CountColour(shots[1], 0xE0C080u, &w), signRim / 10) << "the sign is gone";
}

} // namespace privateshope2etest
