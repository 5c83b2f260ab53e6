// The test server's reward-board step, driven by a scripted connection: the
// board's value, guild and rewards with their counts in SM_479 of kind 1
// (the rewards not given stay 0).
#include "ChildProcess.h"
#include "ScriptedZoneClient.h"
#include "net/ZoneEntry.h"

#include <fstream>
#include <gtest/gtest.h>

namespace testserverreward {

using e2e::ScriptedZoneClient;
using Msg = ScriptedZoneClient::Msg;

TEST(TestServerRewardTest, RewardStepSendsTheBoard) {
    e2e::TempFolder dir{"verholt-e2e-reward-step"};
    e2e::Child server;
    uint16_t loginPort = 0;
    std::ofstream(dir.path / "zone.txt") << "map 1 64\npatrol 100000\n"
                                         << "step 100 reward 77 5 0x10024101:1 0x10029D21:5 268475648:0\n";
    ASSERT_TRUE(zoneentry::StartServer(server, dir.path, (dir.path / "zone.txt").string(), loginPort));
    ScriptedZoneClient a;
    ASSERT_EQ(a.Enter(loginPort, "hero", "secret", 0), 1001);
    const Msg board = a.WaitFor(479);
    ASSERT_EQ(board.size(), 136u);
    const auto at = [&board](int offset) { return ScriptedZoneClient::IntAt(board, offset); };
    EXPECT_EQ(at(8), 1);
    EXPECT_EQ(at(12), 77);
    EXPECT_EQ(at(16), 5);
    const int codes[10] = {0x10024101, 0x10029D21, 268475648};
    const int counts[10] = {1, 5, 0};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(at(56 + 4 * i), codes[i]) << i;
        EXPECT_EQ(at(96 + 4 * i), counts[i]) << i;
    }
    server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace testserverreward
