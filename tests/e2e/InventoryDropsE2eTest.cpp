// The right release over an inventory item end to end. Storing: the client
// (headless, OpenGL) starts Aria by script; the test server's control line opens the
// warehouse (SM_413 4, which shows the inventory beside it), the script
// releases the right button over Aria's inventory item and the client asks
// to store it (CM_413 into page 0's first free cell, 1). The server stores it
// and answers (SM_413 0), which puts the held item into that cell; two
// screenshots, before and after, differ at the warehouse cell and the
// inventory cell. Offering: the client enters as Trader, a scripted second
// connection as Dealer; the server's control line opens their trade (window
// 10 opens with the inventory beside it) and the release over Trader's item
// offers it (CM_271 1 into the first free cell), which the server places in
// both sides' trade grids (SM_271 1).
#include "SampleRoad.h"
#include "Screenshots.h"
#include "ScriptedZoneClient.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace inventorydropse2etest {

using e2e::ReadText;
using e2e::WaitForText;
namespace fs = std::filesystem;

// Inventory position 3 is column 3 of the grid that starts at (9, 315) of
// window 6 in cells of 28 pixels (the sample's equipment frames cover the
// first two columns' top row).
constexpr const char* kScript = R"(frames 5
click 2 0
click 2 9
wait mode 2
wait item inventory 3 100110
wait item warehouse 0 1000000000
mark inworld
wait window 21
frames 5
shot
wrpoint 6 107 329
mark released
wait item warehouse 1 100110
wait item inventory 3 0
frames 5
shot
close
)";

// Pixels that differ between the shots in [x0, x1) x [y0, y1).
int ChangedPixels(const e2e::Shot& a, const e2e::Shot& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const size_t at = static_cast<size_t>(y * a.w + x);
            n += a.px[at] != b.px[at] ? 1 : 0;
        }
    return n;
}

TEST(InventoryDropsE2eTest, RightReleaseStoresAnInventoryItemInTheOpenWarehouse) {
    e2e::SampleRoad road("verholt-e2e-inventory-drops");
    ASSERT_TRUE(road.StartServer({}, {"screen=2"}, true));
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + kScript));
    e2e::Child& client = road.client;
    e2e::Child& server = road.server;
    const auto& log = road.clientLog;
    ASSERT_TRUE(WaitForText(log, "script: mark inworld", client, 2 * e2e::kStartTimeoutMs)) << ReadText(log);
    ASSERT_TRUE(server.Write("warehouse 1001 4 1 0 0 0\n"));
    ASSERT_TRUE(WaitForText(log, "script: mark released", client, 2 * e2e::kStartTimeoutMs)) << ReadText(log);
    ASSERT_TRUE(WaitForText(road.serverOut, "recv CM_413", server, 2 * e2e::kStartTimeoutMs))
        << ReadText(road.serverOut);
    ASSERT_TRUE(WaitForText(road.serverOut, "CM_413 stores item", server, 2 * e2e::kStartTimeoutMs))
        << ReadText(road.serverOut);
    EXPECT_NE(ReadText(road.serverOut).find("serial 100110 at page 0 cell 1"), std::string::npos)
        << ReadText(road.serverOut);
    ASSERT_TRUE(client.WaitForExit(2 * e2e::kStartTimeoutMs)) << "the client did not end\n" << ReadText(log);
    EXPECT_EQ(client.ExitCode(), 0) << ReadText(log);
    EXPECT_NE(ReadText(log).find("script: done"), std::string::npos) << ReadText(log);
    server.Stop(SIGTERM, e2e::kStopTimeoutMs);

    const std::vector<fs::path> shots = e2e::Screenshots(road.game / "Capture");
    ASSERT_EQ(shots.size(), 2u);
    const e2e::Shot before = e2e::ReadShot(shots[0]), after = e2e::ReadShot(shots[1]);
    ASSERT_EQ(before.w, 1024);
    ASSERT_EQ(before.h, 768);
    ASSERT_EQ(after.w, 1024);
    ASSERT_EQ(after.h, 768);
    // The sample's window 21 at (514, 170): warehouse cell 1 from (+41, +57);
    // window 6 at (780, 122): inventory cell 3 from (+93, +315). The inner
    // 20 x 20 pixels of each cell; the panels let the world shine through a
    // little, so an untouched cell may change by a few pixels.
    EXPECT_GT(ChangedPixels(before, after, 560, 231, 580, 251), 300) << "the stored item's warehouse cell";
    EXPECT_LT(ChangedPixels(before, after, 591, 231, 611, 251), 100) << "warehouse cell 2";
    EXPECT_GT(ChangedPixels(before, after, 877, 441, 897, 461), 300) << "the item's inventory cell";
    EXPECT_EQ(ChangedPixels(before, after, 905, 441, 925, 461), 0) << "inventory cell 4";
}

// Trader's item 3020 lies at inventory position 3 (serial 1113 * 100 + 10).
constexpr const char* kTradeScript = R"(timeout 120000
wait mode 3
wait window 0
click 0 5
type itemsone
click 0 6
type itemsone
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
wait item inventory 3 111310
mark inworld
wait window 10
frames 10
wrpoint 6 107 329
wait item trade 0 111310
mark offered
close
)";

TEST(InventoryDropsE2eTest, RightReleaseOffersAnInventoryItemInTheTrade) {
    constexpr int32_t kTrader = 1113, kDealer = 1114, kOffered = 111310;
    e2e::SampleRoad road("verholt-e2e-inventory-offer");
    ASSERT_TRUE(road.StartServer({}, {"screen=2"}, true));
    std::smatch port;
    const std::string banner = ReadText(road.serverOut);
    ASSERT_TRUE(std::regex_search(banner, port, std::regex("login 127\\.0\\.0\\.1:([0-9]+)"))) << banner;
    ASSERT_TRUE(road.StartClient(kTradeScript));
    e2e::Child& client = road.client;
    const auto& log = road.clientLog;
    const auto out = [&road] { return ReadText(road.clientLog) + ReadText(road.serverOut); };
    ASSERT_TRUE(WaitForText(log, "script: mark inworld", client, 3 * e2e::kStartTimeoutMs)) << out();

    e2e::ScriptedZoneClient dealer;
    ASSERT_EQ(dealer.Enter(static_cast<uint16_t>(std::stoi(port[1].str())), "itemstwo", "itemstwo", 0),
              kDealer)
        << out();
    ASSERT_TRUE(road.server.Write("tradestart 1113 1114\n"));
    const auto op = [](uint8_t byOp, int32_t nAbout) {
        return [byOp, nAbout](const e2e::ScriptedZoneClient::Msg& m) {
            return m.size() == 32 && m[8] == byOp && e2e::ScriptedZoneClient::IntAt(m, 12) == nAbout;
        };
    };
    ASSERT_FALSE(dealer.WaitFor(271, op(7, kTrader)).empty()) << out();
    // The offer reaches the partner's grid: Trader's item in cell 0.
    const e2e::ScriptedZoneClient::Msg offer = dealer.WaitFor(271, op(1, kTrader));
    ASSERT_FALSE(offer.empty()) << out();
    EXPECT_EQ(e2e::ScriptedZoneClient::IntAt(offer, 16), kOffered);
    EXPECT_EQ(offer[28], 0);
    ASSERT_TRUE(WaitForText(log, "script: mark offered", client, 3 * e2e::kStartTimeoutMs)) << out();
    ASSERT_TRUE(client.WaitForExit(2 * e2e::kStartTimeoutMs)) << "the client did not end\n" << out();
    EXPECT_EQ(client.ExitCode(), 0) << out();
    EXPECT_NE(ReadText(road.serverOut).find("recv CM_271"), std::string::npos) << out();
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace inventorydropse2etest
