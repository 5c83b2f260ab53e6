// Keys and a ground click in the world on sample map 1: the client (headless,
// OpenGL) walks the login road by script, presses keys and clicks open ground
// through the camera; the terrain pick finds that cell and the own character
// walks there step by step, each step accepted by the test server, which also
// asks for the input log (message 400) and logs the records of the answer.
#include "ChildProcess.h"

#include <csignal>
#include <gtest/gtest.h>
#include <regex>

namespace {

using e2e::Child;
using e2e::ReadText;
using e2e::WaitForText;
namespace fs = std::filesystem;

constexpr const char* kWorldInputScript = R"(timeout 120000
wait mode 3
wait window 0
click 0 5
type hero
click 0 6
type secret
key Return
wait screen 1
wait window 1
click 1 3
wait window 47
click 47 1
click 1 1
wait screen 2
wait window 2
click 2 6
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
    e2e::TempFolder dir{"verholt-e2e-world-input"};
    const std::string bin = VERHOLT_BINARY_DIR;
    const fs::path game = dir.path / "game";
    Child sample;
    ASSERT_TRUE(sample.Start({bin + "/sampledata", game.string()}, {}, dir.path / "sample.out",
                             dir.path / "sample.err"));
    ASSERT_TRUE(sample.WaitForExit(e2e::kStartTimeoutMs) && sample.ExitCode() == 0)
        << ReadText(dir.path / "sample.err");

    Child server;
    const fs::path serverOut = dir.path / "server.out";
    ASSERT_TRUE(server.Start({bin + "/testserver", "--port", "0", "--accounts",
                              std::string(VERHOLT_SOURCE_DIR) + "/tools/testserver/accounts.txt", "--config",
                              (game / "Verholt.ini").string(), "--one-group", "--input-log", "300"},
                             {}, serverOut, dir.path / "server.err"));
    ASSERT_TRUE(WaitForText(serverOut, "zone 127.0.0.1:", server, e2e::kStartTimeoutMs))
        << ReadText(dir.path / "server.err");
    std::smatch m;
    const std::string banner = ReadText(serverOut);
    ASSERT_TRUE(std::regex_search(banner, m, std::regex("login 127\\.0\\.0\\.1:([0-9]+)"))) << banner;
    std::string ini = ReadText(game / "Verholt.ini");
    ini = std::regex_replace(ini, std::regex("LoginPort=[0-9]+"), "LoginPort=" + m[1].str());
    ini = std::regex_replace(ini, std::regex("windowmode=[0-9]+"), "windowmode=1");
    ini = std::regex_replace(ini, std::regex("screen=[0-9]+"), "screen=2");
    std::ofstream(game / "Verholt.ini", std::ios::binary) << ini;
    std::ofstream(dir.path / "script.txt", std::ios::binary) << kWorldInputScript;

    Child client;
    const fs::path log = dir.path / "client.err";
    ASSERT_TRUE(client.Start({bin + "/verholt", "ABCDEFGHJKLMNPQRSTUVWa/108"},
                             {"SDL_VIDEODRIVER=offscreen", "VERHOLT_GFX=gl", "VERHOLT_SOUND=none",
                              "VERHOLT_CONSOLE=1", "VERHOLT_GAME_DIR=" + game.string(),
                              "VERHOLT_SCRIPT=" + (dir.path / "script.txt").string()},
                             dir.path / "client.out", log));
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
