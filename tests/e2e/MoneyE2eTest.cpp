// The own money during a session, end to end: the client (headless) enters
// as Trader (30000 money), buys the smith's first sword (price 150) into
// inventory position 4 and sells it back (60, two fifths of the price),
// then buys another and wears it (its Pow 5 requirement is met). The amount
// waited for after each step is the one the inventory window draws, and the
// test server's record of the character holds the same amounts.
#include "SampleRoad.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>

namespace moneye2etest {

using e2e::ReadText;
using e2e::WaitForText;

// Inventory position 4 lies at (135, 329) of window 6; the shop's first cell
// at (24, 23) of window 9; equipment slot 1 is reached by a click at
// (27, 118) of window 6. The run's purchases take the serials 1000000003 on.
// The test server charges and pays by the sample's item table as the client
// reckons.
constexpr const char* kWorld = R"(click 2 0
click 2 9
wait mode 2
key I
wait window 6
frames 20
wait money 30000
mark inventory
wait window 9
frames 10
wpoint 9 24 23
wpoint 6 135 329
wait item inventory 4 1000000003
wait money 29850
wpoint 6 135 329
wpoint 9 24 23
wait item inventory 4 0
wait money 29910
wpoint 9 24 23
wpoint 6 135 329
wait item inventory 4 1000000004
wait money 29760
wpoint 6 135 329
wpoint 6 27 118
wait item equip1 1 1000000004
wait money 29760
close
)";

TEST(MoneyE2eTest, ShopPurchaseSaleAndWearShowTheirAmounts) {
    e2e::SampleRoad road("verholt-e2e-money");
    ASSERT_TRUE(road.StartServer({}, {"screen=2"}, true));
    ASSERT_TRUE(
        road.StartClient(e2e::ToCharacterSelectAs("itemsone", "itemsone") + kWorld, "none", {e2e::kNullGfx}));
    e2e::Child& client = road.client;
    const auto& log = road.clientLog;
    const auto out = [&road] { return ReadText(road.clientLog) + ReadText(road.serverOut); };

    ASSERT_TRUE(WaitForText(log, "script: mark inventory", client, 3 * e2e::kStartTimeoutMs)) << out();
    ASSERT_TRUE(road.server.Write("shop 1113 1\n"));
    ASSERT_TRUE(client.WaitForExit(3 * e2e::kStartTimeoutMs)) << "the client did not end\n" << out();
    EXPECT_EQ(client.ExitCode(), 0) << out();
    EXPECT_NE(ReadText(log).find("script: done"), std::string::npos) << out();

    const std::string server = ReadText(road.serverOut);
    for (const char* line : {
             "CM_290 gives item 268439552 serial 1000000003 at position 4",
             "CM_299 sells item 268439552 serial 1000000003",
             "CM_282 equips item 268439552 serial 1000000004 into slot 1",
         })
        EXPECT_NE(server.find(line), std::string::npos) << line << "\n" << server;
    // The server's record after each step, in order: the amounts drawn.
    size_t at = 0;
    for (const char* amount : {"29850", "29910", "29760"}) {
        at = server.find(std::string("money of 1113 is ") + amount, at);
        EXPECT_NE(at, std::string::npos) << amount << "\n" << server;
        if (at == std::string::npos)
            break;
    }
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace moneye2etest
