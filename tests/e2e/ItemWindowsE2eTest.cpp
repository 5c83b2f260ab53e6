// The item windows by mouse, end to end: the client (headless, OpenGL,
// 1024 x 768) enters as Trader and, by clicks on the grids, moves an item
// inside the inventory, takes a worn part off and puts it on again, buys an
// item into a chosen cell and sells it, stores an item on warehouse page 1
// at cell (3, 4), takes it out again and stores money; then it trades with
// Dealer (a scripted connection): each side offers an item and money, both
// lock and both confirm. The server's records and the screenshots agree.
#include "SampleRoad.h"
#include "Screenshots.h"
#include "ScriptedZoneClient.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace itemwindowse2etest {

using e2e::ReadText;
using e2e::ScriptedZoneClient;
using e2e::WaitForText;
namespace fs = std::filesystem;
using Msg = ScriptedZoneClient::Msg;

// accounts.txt: Trader 1113 and Dealer 1114, each with the start set (the
// worn part 0 serial id * 100 + 1, item 3010 at inventory position 1 serial
// id * 100 + 9, item 3020 at position 3 serial id * 100 + 10). Position 1
// lies under an equipment slot of the sample's window 6; Trader moves 3020. The first purchase of the run
// takes serial 1000000003 (the storage's three start items take the first three).
constexpr int32_t kTrader = 1113, kDealer = 1114;
constexpr int32_t kDealerItem = 111409;

// Inventory position p lies at (23 + 28 * (p % 8), 329 + 28 * (p / 8)) of
// window 6; warehouse cell (3, 4) at (118, 196) of window 21; the own trade
// grid's first cell at (20, 41) of window 10; the shop's first cell at (24,
// 23) of window 9; equipment slot 0 (control 4) is clicked at (122, 99) of
// window 6, the middle of the slot where its item is drawn.
constexpr const char* kScript = R"(timeout 120000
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
key I
wait window 6
frames 20
wmove 6 100 320
wdown 6 107 329
wup 6 107 329
wpoint 6 163 329
wait item inventory 5 111310
wpoint 6 122 99
wpoint 6 219 329
wait item inventory 7 111301
wpoint 6 219 329
wpoint 6 122 99
wait item equip1 1 111301
mark inventory
wait window 9
frames 10
shot
wpoint 9 24 23
wpoint 6 135 329
wait item inventory 4 1000000003
wpoint 6 135 329
wpoint 9 24 23
wait item inventory 4 0
click 9 4
click 6 24
wait window 21
frames 10
wpoint 6 163 329
wpoint 21 118 196
wait item warehouse 35 111310
wpoint 21 118 196
wpoint 6 191 329
wait item inventory 6 111310
click 21 6
wait window 20
type 500
click 20 2
click 21 8
frames 10
shot
mark stored
wait window 10
frames 10
wpoint 6 191 329
wpoint 10 20 41
wait item trade 0 111310
wait item partner 0 111409
click 10 2
wait window 20
type 300
click 20 2
click 10 3
wait notice 상대방이 거래 물품을 확정했습니다.
click 10 1
wait item inventory 6 0
frames 10
shot
mark traded
close
)";

TEST(ItemWindowsE2eTest, GridClicksMoveBuySellStoreAndTrade) {
    e2e::SampleRoad road("verholt-e2e-itemwindows");
    ASSERT_TRUE(road.StartServer({}, {"screen=2"}, true));
    std::smatch port;
    const std::string banner = ReadText(road.serverOut);
    ASSERT_TRUE(std::regex_search(banner, port, std::regex("login 127\\.0\\.0\\.1:([0-9]+)"))) << banner;
    ASSERT_TRUE(road.StartClient(kScript));
    e2e::Child& client = road.client;
    const auto& log = road.clientLog;
    const auto out = [&road] { return ReadText(road.clientLog) + ReadText(road.serverOut); };

    ASSERT_TRUE(WaitForText(log, "script: mark inventory", client, 3 * e2e::kStartTimeoutMs)) << out();
    ASSERT_TRUE(road.server.Write("shop 1113 9\n"));
    ASSERT_TRUE(WaitForText(log, "script: mark stored", client, 3 * e2e::kStartTimeoutMs)) << out();

    // Dealer arrives and the trade opens; Dealer offers its item and 200.
    ScriptedZoneClient dealer;
    ASSERT_EQ(dealer.Enter(static_cast<uint16_t>(std::stoi(port[1].str())), "itemstwo", "itemstwo", 0),
              kDealer)
        << out();
    ASSERT_TRUE(road.server.Write("tradestart 1113 1114\n"));
    const auto op = [](uint8_t byOp, int32_t nAbout) {
        return [byOp, nAbout](const Msg& m) {
            return m.size() == 32 && m[8] == byOp && ScriptedZoneClient::IntAt(m, 12) == nAbout;
        };
    };
    ASSERT_FALSE(dealer.WaitFor(271, op(7, kTrader)).empty()) << out();
    ASSERT_TRUE(dealer.SendInts(271, 20, {{8, 1}, {12, kDealerItem}, {16, 0}}));
    ASSERT_TRUE(dealer.SendInts(271, 20, {{8, 3}, {12, 200}}));
    // Trader locks; Dealer locks; Trader confirms; Dealer confirms.
    ASSERT_FALSE(dealer.WaitFor(271, op(4, kTrader)).empty()) << out();
    ASSERT_TRUE(dealer.SendInts(271, 20, {{8, 4}, {12, -1}}));
    ASSERT_FALSE(dealer.WaitFor(271, op(8, kTrader)).empty()) << out();
    ASSERT_TRUE(dealer.SendInts(271, 20, {{8, 7}, {12, -1}}));

    ASSERT_TRUE(WaitForText(log, "script: mark traded", client, 3 * e2e::kStartTimeoutMs)) << out();
    ASSERT_TRUE(client.WaitForExit(2 * e2e::kStartTimeoutMs)) << "the client did not end\n" << out();
    EXPECT_EQ(client.ExitCode(), 0) << out();

    // The server's records: every step was asked by the grid clicks.
    const std::string server = ReadText(road.serverOut);
    for (const char* line : {
             "CM_379 moves item 3020 serial 111310 to position 5",
             "CM_280 takes off item 1000 serial 111301 to position 7",
             "CM_282 equips item 1000 serial 111301 into slot 1",
             "CM_290 gives item 269328153 serial 1000000003 at position 4",
             "CM_299 sells item 269328153 serial 1000000003 for 0",
             "CM_413 stores item 3020 serial 111310 at page 0 cell 35",
             "CM_413 takes out item 3020 serial 111310 to position 6",
             "CM_413 money in 500: done, stored 1734",
             "trade moves item 3020 serial 111310 from 1113 to 1114",
             "trade moves item 3010 serial 111409 from 1114 to 1113",
             "trade done: character 1113 has money 28771",
             "trade done: character 1114 has money 30100",
         })
        EXPECT_NE(server.find(line), std::string::npos) << line << "\n" << server;

    // The screenshots: the shop shows its goods (window 9 lies at (546, 94):
    // its first cell holds an item, its seventh of the same row none); the
    // traded item has left inventory position 6 (window 6 lies at (779, 120)).
    const std::vector<fs::path> shots = e2e::Screenshots(road.game / "Capture");
    ASSERT_EQ(shots.size(), 3u) << out();
    const e2e::Shot shop = e2e::ReadShot(shots[0]);
    ASSERT_EQ(shop.w, 1024);
    int goods = 0;
    for (int y = 94 + 8; y < 94 + 8 + 31; ++y)
        for (int x = 546 + 9; x < 546 + 9 + 31; ++x)
            goods += shop.At(x, y) != shop.At(x + 6 * 31, y) ? 1 : 0;
    EXPECT_GT(goods, 31 * 31 / 3) << "the shop's first cell shows no item";
    const std::string before = ReadText(shots[1]), after = ReadText(shots[2]);
    ASSERT_GT(before.size(), 54u);
    ASSERT_EQ(before.size(), after.size());
    const int cellLeft = 779 + 9 + 6 * 28, cellTop = 120 + 315;
    EXPECT_GT(e2e::ChangedPixels(before, after, cellLeft, cellTop, cellLeft + 28, cellTop + 28), 28 * 28 / 3)
        << "the icon left the cell";
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace itemwindowse2etest
