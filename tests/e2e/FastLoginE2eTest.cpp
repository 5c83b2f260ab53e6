// A player who types at once: the ID, Tab, the password and Enter come in the
// very update the login screen begins, before its first frame is drawn (the
// frames are drawn every 100 updates here). The login window has given its
// ID box the keyboard by then, so the keys land in the boxes and Enter sends
// the account check.
#include "SampleRoad.h"

#include <csignal>
#include <gtest/gtest.h>

namespace {

using e2e::ReadText;
using e2e::WaitForText;

constexpr const char* kTypedAtOnce = R"(timeout 120000
wait mode 3
type hero
key Tab
type secret
key Return
wait screen 1
wait window 1
mark listed
close
)";

TEST(FastLoginE2eTest, KeysTypedBeforeTheFirstFrameReachTheLoginBoxes) {
    e2e::SampleRoad road{"verholt-e2e-fast-login"};
    ASSERT_TRUE(road.StartServer({}, {"screen=2"}));
    ASSERT_TRUE(road.StartClient(kTypedAtOnce, "none", {e2e::kNullGfx, "VERHOLT_DRAW_EVERY=100"}));
    const auto& log = road.clientLog;
    ASSERT_TRUE(WaitForText(log, "script: mark listed", road.client, 3 * e2e::kStartTimeoutMs))
        << ReadText(log);
    EXPECT_EQ(ReadText(log).find("script: line"), std::string::npos) << ReadText(log);
    const std::string served = ReadText(road.serverOut);
    EXPECT_NE(served.find("account hero accepted"), std::string::npos) << served;

    road.client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace
