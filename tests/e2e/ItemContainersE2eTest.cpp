// The items of the test server's run in the client's containers: the client
// (headless, OpenGL) walks the login road by script and starts Aria; the
// script waits until her inventory, her three equipment groups and the
// account's warehouse pages hold the server's items at their positions.
// The server's item lines then take a horse item out of the inventory
// (SM_285: the one removal that does not wait for a held item) and wear out
// the worn shield and an inventory item (SM_404), and the script waits until
// the containers no longer hold them while the others stay.
#include "SampleRoad.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>

namespace itemcontainerse2etest {

using e2e::ReadText;
using e2e::WaitForText;

// Aria's start set on the test server: serials 1001 * 100 + 1.. (equipment
// slots 0..7, inventory positions 1, 3 and 0, group 2 slot 2, group 3 slot
// 0); the account's stored items from 1,000,000,000 (page 0 cells 0 and 12,
// page 2 cell 40).
constexpr const char* kInWorld = R"(frames 5
click 2 0
click 2 9
wait mode 2
wait item equip1 0 100101
wait item equip1 5 100106
wait item equip1 6 100107
wait item equip1 7 100108
wait item inventory 1 100109
wait item inventory 3 100110
wait item inventory 0 100111
wait item equip2 2 100112
wait item equip3 0 100113
wait item warehouse 0 1000000000
wait item warehouse 12 1000000001
wait item warehouse 232 1000000002
wait item inventory 2 0
mark inworld
wait item inventory 0 0
wait item equip1 7 0
wait item inventory 3 0
wait item inventory 1 100109
wait item equip1 6 100107
close
)";

TEST(ItemContainersE2eTest, TheServersItemsLieInTheContainersAndLeaveThem) {
    e2e::SampleRoad road("verholt-e2e-item-containers");
    ASSERT_TRUE(road.StartServer({}, {"screen=2"}, true));
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + kInWorld, "none", {e2e::kNullGfx}));
    e2e::Child& client = road.client;
    e2e::Child& server = road.server;
    const auto& log = road.clientLog;
    ASSERT_TRUE(WaitForText(log, "script: mark inworld", client, 2 * e2e::kStartTimeoutMs)) << ReadText(log);
    ASSERT_TRUE(server.Write("itemgone 1001 100111\nitemworn 1001 100108 0\nitemworn 1001 100110 0\n"));
    ASSERT_TRUE(client.WaitForExit(2 * e2e::kStartTimeoutMs)) << "the client did not end\n" << ReadText(log);
    EXPECT_EQ(client.ExitCode(), 0) << ReadText(log);
    EXPECT_NE(ReadText(log).find("script: done"), std::string::npos) << ReadText(log);
    const std::string out = ReadText(road.serverOut);
    for (const char* sent : {"send SM_285", "send SM_404"})
        EXPECT_NE(out.find(sent), std::string::npos) << sent << "\n" << out;
    server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace itemcontainerse2etest
