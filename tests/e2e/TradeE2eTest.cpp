// The trade and warehouse replies end to end: the client (headless, OpenGL)
// starts Aria by script; the test server's control lines start a trade with
// a bot beside her (SM_271 7: window 10 opens), then both sides offer an item
// and money (SM_271 1 and 3), then the warehouse opens (SM_413 4) and takes
// a new item (SM_413 255). Two screenshots of the trade window, before and
// after the offers, differ at the offered cells and the money lines.
#include "SampleRoad.h"
#include "Screenshots.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tradee2etest {

using e2e::ReadText;
using e2e::WaitForText;
namespace fs = std::filesystem;

constexpr const char* kScript = R"(frames 5
click 2 0
click 2 9
wait mode 2
wait item inventory 1 100109
mark inworld
wait window 10
frames 5
shot
mark empty
wait item trade 4 100109
wait item partner 7 555
frames 5
shot
mark offers
wait window 21
wait item warehouse 5 556
close
)";

TEST(TradeE2eTest, ServerRepliesOpenAndFillTheTradeAndWarehouseWindows) {
    e2e::SampleRoad road("verholt-e2e-trade");
    const fs::path zone = road.dir.path / "zone.txt";
    std::ofstream(zone) << "map 1 64\nbot 9115 Tradesman 0 0 20 22,24\n";
    ASSERT_TRUE(road.StartServer({"--zone", zone.string()}, {"screen=2"}, true));
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + kScript));
    e2e::Child& client = road.client;
    e2e::Child& server = road.server;
    const auto& log = road.clientLog;
    ASSERT_TRUE(WaitForText(log, "script: mark inworld", client, 2 * e2e::kStartTimeoutMs)) << ReadText(log);
    ASSERT_TRUE(server.Write("trade 1001 7 9115\n"));
    ASSERT_TRUE(WaitForText(log, "script: mark empty", client, 2 * e2e::kStartTimeoutMs)) << ReadText(log);
    // Money first: the partner's item, the last line, is what the script waits for.
    ASSERT_TRUE(server.Write("trade 1001 3 1001 1500\n"
                             "trade 1001 3 9115 700\n"
                             "trade 1001 1 1001 100109 0x10001000 0x00000550 4\n"
                             "trade 1001 1 9115 555 0x10003400 0x00000360 7\n"));
    ASSERT_TRUE(WaitForText(log, "script: mark offers", client, 2 * e2e::kStartTimeoutMs)) << ReadText(log);
    ASSERT_TRUE(server.Write("warehouse 1001 4 1 0 0 0\n"
                             "warehouse 1001 255 0x10001000 556 0 5 40 0 0\n"));
    ASSERT_TRUE(client.WaitForExit(2 * e2e::kStartTimeoutMs)) << "the client did not end\n" << ReadText(log);
    EXPECT_EQ(client.ExitCode(), 0) << ReadText(log);
    EXPECT_NE(ReadText(log).find("script: done"), std::string::npos) << ReadText(log);
    const std::string out = ReadText(road.serverOut);
    for (const char* sent : {"send SM_271", "send SM_413"})
        EXPECT_NE(out.find(sent), std::string::npos) << sent << "\n" << out;
    server.Stop(SIGTERM, e2e::kStopTimeoutMs);

    const std::vector<fs::path> shots = e2e::Screenshots(road.game / "Capture");
    ASSERT_EQ(shots.size(), 2u);
    const e2e::Shot empty = e2e::ReadShot(shots[0]), offers = e2e::ReadShot(shots[1]);
    ASSERT_EQ(empty.w, 1024);
    ASSERT_EQ(empty.h, 768);
    ASSERT_EQ(offers.w, 1024);
    ASSERT_EQ(offers.h, 768);
    // The sample's window 10 at (601, 166): own cell 4 at (+118, +27), the
    // partner's cell 7 at (+34, +294), the money lines at (+8, +203) and (+8, +442).
    EXPECT_GT(empty.CountChanged(offers, 719, 193, 747, 221), 100) << "the own offer's item";
    EXPECT_GT(empty.CountChanged(offers, 635, 460, 663, 488), 100) << "the partner's item";
    EXPECT_GT(empty.CountChanged(offers, 609, 369, 660, 382), 5) << "the own money";
    EXPECT_GT(empty.CountChanged(offers, 609, 608, 660, 621), 5) << "the partner's money";
    // Cells that hold nothing stay as they were.
    EXPECT_EQ(empty.CountChanged(offers, 607, 193, 635, 221), 0) << "own cell 0";
}

} // namespace tradee2etest
