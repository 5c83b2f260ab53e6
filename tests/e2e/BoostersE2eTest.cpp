// The booster slots end to end: the client (headless, OpenGL) logs in as
// the "vial" account and starts Vial, whose record leaves booster slot 0
// empty and has kind 35 with one use spent in slot 1 (counter B 79200).
// Key 1 finds the kind-0 consumable at inventory position 20 and asks the
// test server to put it into slot 0; the server's answers fill the slot
// (counter A 250, the full capacity of kind 0). A control line of the
// server then reports 50 uses of slot 1 spent (counter B 40000).
#include "SampleRoad.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>

namespace boosterse2etest {

using e2e::ReadText;
using e2e::WaitForText;

// Vial's start set: serials 1170 * 100 + 1..; the consumables are the
// twelfth (position 20, code 0x10009D00) and the thirteenth (21).
constexpr const char* kInWorld = R"(frames 5
click 2 0
click 2 9
wait mode 2
wait item inventory 20 117012
wait booster 0 0 0
wait booster 1 268475683 79200
mark inworld
key 1
wait booster 0 268475648 250
wait item inventory 20 0
wait item inventory 21 117013
mark equipped
wait booster 1 268475683 40000
close
)";

std::string LoginAs(const std::string& id, const std::string& password) {
    std::string road = e2e::kToCharacterSelect;
    road.replace(road.find("type hero"), 9, "type " + id);
    road.replace(road.find("type secret"), 11, "type " + password);
    return road;
}

TEST(BoostersE2eTest, AConsumableFromTheInventoryFillsItsBoosterSlot) {
    e2e::SampleRoad road("verholt-e2e-boosters");
    ASSERT_TRUE(road.StartServer({}, {"screen=2"}, true));
    ASSERT_TRUE(road.StartClient(LoginAs("vial", "vial") + kInWorld, "none", {e2e::kNullGfx}));
    e2e::Child& client = road.client;
    e2e::Child& server = road.server;
    const auto& log = road.clientLog;
    ASSERT_TRUE(WaitForText(log, "script: mark equipped", client, 2 * e2e::kStartTimeoutMs)) << ReadText(log);
    ASSERT_TRUE(server.Write("booster 1170 200 0 35 50\n"));
    ASSERT_TRUE(client.WaitForExit(2 * e2e::kStartTimeoutMs)) << "the client did not end\n" << ReadText(log);
    EXPECT_EQ(client.ExitCode(), 0) << ReadText(log);
    EXPECT_NE(ReadText(log).find("script: done"), std::string::npos) << ReadText(log);
    const std::string out = ReadText(road.serverOut);
    for (const char* seen : {"CM_282 puts item 268475648 serial 117012 into booster slot 0", "send SM_283",
                             "SM_385 kinds 0 200 spent 0 0", "SM_385 kinds 200 35 spent 0 50"})
        EXPECT_NE(out.find(seen), std::string::npos) << seen << "\n" << out;
    server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace boosterse2etest
