// Keys and a ground click in the world on sample map 1: the client (headless,
// OpenGL) walks the login road by script, presses keys and clicks open ground
// through the camera; the terrain pick finds that cell and the own character
// walks there step by step, each step accepted by the test server, which also
// asks for the input log (message 400) and logs the records of the answer.
#include "SampleRoad.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>

namespace {

using e2e::ReadText;
using e2e::WaitForText;

// From the select screen: create a character, start it, press keys and click a cell.
constexpr const char* kWorldInput = R"(click 2 6
wait window 3
click 3 9
click 3 13
click 3 17
click 3 12
type 새용사
click 3 20
wait log LSM_CHARACTER_INFO
wait log LSM_CHARACTER_INFO
wait log LSM_CHARACTER_INFO
wait window 2
frames 5
click 2 2
click 2 9
wait mode 2
frames 20
key C
key H
key Escape
cell 22 28
wait move 22 28
wait at 22 28
mark moved
)";

TEST(WorldInputE2eTest, KeysReachTheInputLogAndAGroundClickWalksThere) {
    e2e::SampleRoad road{"verholt-e2e-world-input"};
    ASSERT_TRUE(road.StartServer({"--input-log", "300"}, {"screen=2"}));
    ASSERT_TRUE(
        road.StartClient(std::string(e2e::kToCharacterSelect) + kWorldInput, "none", {e2e::kNullGfx}));
    const auto& log = road.clientLog;
    const auto& serverOut = road.serverOut;
    auto& client = road.client;
    auto& server = road.server;
    // Standing on the clicked cell where the server has it ends the script.
    ASSERT_TRUE(WaitForText(log, "script: done", client, 2 * e2e::kStartTimeoutMs)) << ReadText(log);
    EXPECT_EQ(ReadText(log).find("script: line"), std::string::npos) << ReadText(log);

    // The server's next asks find the keys' scan codes (C 0x2E, H 0x23,
    // Escape 0x01) and the left button's record in the answer.
    for (const char* record : {": 0,0 code 46", ": 0,0 code 35", ": 0,0 code 1\n", " code 1001"})
        EXPECT_TRUE(WaitForText(serverOut, record, server, e2e::kStartTimeoutMs)) << record << "\n"
                                                                                  << ReadText(serverOut);
    EXPECT_NE(ReadText(serverOut).find("send SM_400"), std::string::npos);
    // From the start cell (20, 24) at least four steps of one cell.
    const std::string served = ReadText(serverOut);
    size_t nSteps = 0;
    for (size_t at = served.find("recv CM_256"); at != std::string::npos;
         at = served.find("recv CM_256", at + 1))
        ++nSteps;
    EXPECT_GE(nSteps, 4u) << served;

    client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace
