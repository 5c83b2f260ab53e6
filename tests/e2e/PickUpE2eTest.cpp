// The NPC shop, the right-click use and the release over the ground: the
// client (headless, OpenGL, 1024 x 768) enters the world as Picker and
// opens the inventory; a right click on the scroll at position 30 uses it
// (before the shop opens: with the shop open, the release over an inventory
// item offers it for sale); the server's shop line opens the scroll
// seller's shop (kind 9); a right click on its first cell buys a scroll into
// inventory position 2; the bought scroll is lifted and released over the
// ground, and OK of the destroy question sends CM_284.
#include "SampleRoad.h"
#include "Screenshots.h"

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pickupe2etest {

using e2e::ReadText;
using e2e::WaitForText;
namespace fs = std::filesystem;

constexpr const char* kScript = R"(timeout 120000
wait mode 3
wait window 0
click 0 5
type pickup
click 0 6
type pickup
key Return
wait screen 1
wait window 1
click 1 3
wait window 47
click 47 1
click 1 1
wait screen 2
wait window 2
click 2 0
click 2 9
wait mode 2
wait item inventory 30 111014
key I
wait window 6
frames 20
wrpoint 6 191 413
wait durability 30 9
mark inventory
wait window 9
frames 10
shot
wrpoint 9 24 23
wait chat 신속의 두루마리
frames 10
shot
mark used
wpoint 6 79 329
point 250 300
wait window 12
click 12 1
frames 20
mark destroyed
close
)";

TEST(PickUpE2eTest, AShopPurchaseAUseAndADestroyedItem) {
    e2e::SampleRoad road("verholt-e2e-pickup");
    ASSERT_TRUE(road.StartServer({}, {"screen=2"}, true));
    ASSERT_TRUE(road.StartClient(kScript));
    e2e::Child& client = road.client;
    const auto& log = road.clientLog;
    ASSERT_TRUE(WaitForText(log, "script: mark inventory", client, 3 * e2e::kStartTimeoutMs))
        << ReadText(log);
    ASSERT_TRUE(road.server.Write("shop 1110 9\n"));
    ASSERT_TRUE(WaitForText(log, "script: mark destroyed", client, 3 * e2e::kStartTimeoutMs))
        << ReadText(log) << ReadText(road.serverOut);
    ASSERT_TRUE(client.WaitForExit(2 * e2e::kStartTimeoutMs)) << "the client did not end\n" << ReadText(log);
    EXPECT_EQ(client.ExitCode(), 0) << ReadText(log);

    std::string out = ReadText(road.serverOut);
    EXPECT_NE(out.find("CM_290 buys item 269328153 count 1 from shop 9"), std::string::npos) << out;
    EXPECT_NE(out.find("CM_290 gives item 269328153"), std::string::npos) << out;
    EXPECT_NE(out.find("CM_319 kind 73 uses item 269328153 serial 111014: 9 uses left"), std::string::npos)
        << out;
    EXPECT_TRUE(
        WaitForText(road.serverOut, "CM_284 destroys item 269328153", road.server, e2e::kStartTimeoutMs))
        << ReadText(road.serverOut);

    // The bought scroll's icon in inventory position 2: window 6 lies at
    // (779, 120) on this screen, its grid of 28-pixel cells at (9, 315).
    const std::vector<fs::path> shots = e2e::Screenshots(road.game / "Capture");
    ASSERT_EQ(shots.size(), 2u) << ReadText(log);
    const std::string before = ReadText(shots[0]), after = ReadText(shots[1]);
    ASSERT_GT(before.size(), 54u);
    ASSERT_EQ(before.size(), after.size());
    const int cellLeft = 779 + 9 + 2 * 28, cellTop = 120 + 315;
    EXPECT_GT(e2e::ChangedPixels(before, after, cellLeft, cellTop, cellLeft + 28, cellTop + 28), 28 * 28 / 3)
        << "the icon fills the cell";
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace pickupe2etest
