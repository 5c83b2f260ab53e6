// The zone server goes away while the player is in the world: the client
// shows the lost connection's message box, and its OK ends the program (the
// client does not stay in a world without a server).
#include "ChildProcess.h"

#include <csignal>
#include <gtest/gtest.h>
#include <regex>

namespace {

using e2e::Child;
using e2e::ReadText;
using e2e::WaitForText;
namespace fs = std::filesystem;

constexpr const char* kLostConnectionScript = R"(timeout 120000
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
frames 5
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
    e2e::TempFolder dir{"verholt-e2e-lost"};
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
                              (game / "Verholt.ini").string(), "--one-group"},
                             {}, serverOut, dir.path / "server.err"));
    ASSERT_TRUE(WaitForText(serverOut, "zone 127.0.0.1:", server, e2e::kStartTimeoutMs))
        << ReadText(dir.path / "server.err");
    std::smatch m;
    const std::string banner = ReadText(serverOut);
    ASSERT_TRUE(std::regex_search(banner, m, std::regex("login 127\\.0\\.0\\.1:([0-9]+)"))) << banner;
    std::string ini = ReadText(game / "Verholt.ini");
    ini = std::regex_replace(ini, std::regex("LoginPort=[0-9]+"), "LoginPort=" + m[1].str());
    ini = std::regex_replace(ini, std::regex("windowmode=[0-9]+"), "windowmode=1");
    std::ofstream(game / "Verholt.ini", std::ios::binary) << ini;
    std::ofstream(dir.path / "script.txt", std::ios::binary) << kLostConnectionScript;

    Child client;
    const fs::path log = dir.path / "client.err";
    ASSERT_TRUE(client.Start({bin + "/verholt", "ABCDEFGHJKLMNPQRSTUVWa/108"},
                             {"SDL_VIDEODRIVER=offscreen", "VERHOLT_GFX=gl", "VERHOLT_SOUND=none",
                              "VERHOLT_CONSOLE=1", "VERHOLT_GAME_DIR=" + game.string(),
                              "VERHOLT_SCRIPT=" + (dir.path / "script.txt").string()},
                             dir.path / "client.out", log));
    ASSERT_TRUE(WaitForText(log, "script: mark world", client, 2 * e2e::kStartTimeoutMs)) << ReadText(log);

    // The server dies without a word.
    ASSERT_TRUE(server.Stop(SIGKILL, e2e::kStopTimeoutMs));
    ASSERT_TRUE(WaitForText(log, "script: mark ok", client, e2e::kStartTimeoutMs)) << ReadText(log);
    ASSERT_TRUE(client.WaitForExit(e2e::kStartTimeoutMs)) << "the client stayed in the world\n"
                                                          << ReadText(log);
    EXPECT_EQ(client.ExitCode(), 0) << ReadText(log);
    EXPECT_NE(ReadText(game / "error.log").find("\nDisconnected to Server"), std::string::npos)
        << ReadText(game / "error.log");
}

} // namespace
