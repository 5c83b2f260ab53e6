// The zone server goes away while the player is in the world: the client
// shows the lost connection's message box, and its OK ends the program (the
// client does not stay in a world without a server) with a non-zero exit
// status.
#include "SampleRoad.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>

namespace {

using e2e::ReadText;
using e2e::WaitForText;

constexpr const char* kIntoTheWorld = R"(frames 5
click 2 0
click 2 9
wait mode 2
frames 20
mark world
wait window 12
frames 5
click 12 0
mark ok
)";

TEST(LostConnectionE2eTest, TheLostConnectionsOkEndsTheClient) {
    e2e::SampleRoad road{"verholt-e2e-lost"};
    ASSERT_TRUE(road.StartServer());
    ASSERT_TRUE(
        road.StartClient(std::string(e2e::kToCharacterSelect) + kIntoTheWorld, "none", {e2e::kNullGfx}));
    const auto& log = road.clientLog;
    ASSERT_TRUE(WaitForText(log, "script: mark world", road.client, 2 * e2e::kStartTimeoutMs))
        << ReadText(log);

    // The server dies without a word.
    ASSERT_TRUE(road.server.Stop(SIGKILL, e2e::kStopTimeoutMs));
    ASSERT_TRUE(WaitForText(log, "script: mark ok", road.client, e2e::kStartTimeoutMs)) << ReadText(log);
    ASSERT_TRUE(road.client.WaitForExit(e2e::kStartTimeoutMs)) << "the client stayed in the world\n"
                                                               << ReadText(log);
    // A lost connection is no regular end: the exit status says so.
    EXPECT_EQ(road.client.ExitCode(), 6) << ReadText(log);
    EXPECT_NE(ReadText(road.game / "error.log").find("\nDisconnected to Server"), std::string::npos)
        << ReadText(road.game / "error.log");
}

} // namespace
