// Quests between the client and the test server: the client (headless,
// OpenGL) enters the world with a level-12 apprentice by script; on its
// first frame it asks by itself for the repeatable quest of its job and
// level, which the server accepts; it answers the display-option question.
#include "ChildProcess.h"

#include <csignal>
#include <gtest/gtest.h>
#include <regex>

namespace questse2e {

using e2e::Child;
using e2e::ReadText;
using e2e::WaitForText;
namespace fs = std::filesystem;

// Aria (slot 0): job 0, level 12; the sample quest list's repeatable quest
// for job 0 from level 10 is 503.
constexpr const char* kQuestScript = R"(timeout 120000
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
wait log CP_Quest : cmd(1), class(3), idx(503)
wait log SP_Quest : cmd(0), reason(0), class(3), index(503)
frames 20
mark accepted
)";

constexpr const char* kQuestZone = "map 1 64\npatrol 100000\nstep 500 notice Market day!\n";

TEST(QuestsE2eTest, TheRepeatableQuestIsAskedForAtWorldEntry) {
    e2e::TempFolder dir{"verholt-e2e-quests-client"};
    const std::string bin = VERHOLT_BINARY_DIR;
    const fs::path game = dir.path / "game";
    Child sample;
    ASSERT_TRUE(sample.Start({bin + "/sampledata", game.string()}, {}, dir.path / "sample.out",
                             dir.path / "sample.err"));
    ASSERT_TRUE(sample.WaitForExit(e2e::kStartTimeoutMs) && sample.ExitCode() == 0)
        << ReadText(dir.path / "sample.err");

    std::ofstream(dir.path / "zone.txt") << kQuestZone;
    Child server;
    const fs::path serverOut = dir.path / "server.out";
    ASSERT_TRUE(server.Start({bin + "/testserver", "--port", "0", "--accounts",
                              std::string(VERHOLT_SOURCE_DIR) + "/tools/testserver/accounts.txt", "--config",
                              (game / "Verholt.ini").string(), "--one-group", "--zone",
                              (dir.path / "zone.txt").string()},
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
    std::ofstream(dir.path / "script.txt", std::ios::binary) << kQuestScript;

    Child client;
    const fs::path log = dir.path / "client.err";
    ASSERT_TRUE(client.Start({bin + "/verholt", "ABCDEFGHJKLMNPQRSTUVWa/108"},
                             {"SDL_VIDEODRIVER=offscreen", "VERHOLT_GFX=gl", "VERHOLT_SOUND=none",
                              "VERHOLT_CONSOLE=1", "VERHOLT_GAME_DIR=" + game.string(),
                              "VERHOLT_SCRIPT=" + (dir.path / "script.txt").string()},
                             dir.path / "client.out", log));
    ASSERT_TRUE(WaitForText(log, "script: done", client, 2 * e2e::kStartTimeoutMs)) << ReadText(log) << "\n"
                                                                                   << ReadText(serverOut);
    EXPECT_EQ(ReadText(log).find("script: line"), std::string::npos) << ReadText(log);

    // The server took the request and accepted the quest; the client
    // answered the option question with both display options on.
    for (const char* line : {"quest request cmd 1 class 3 quest 503", "quest 503: accepted",
                             "display options sub 0: 0 0", "send SM_419"})
        EXPECT_TRUE(WaitForText(serverOut, line, server, e2e::kStartTimeoutMs)) << line << "\n"
                                                                               << ReadText(serverOut);
    // Asked for once: the accepted repeatable quest is not asked for again.
    const std::string served = ReadText(serverOut);
    EXPECT_EQ(served.find("quest request cmd 1 class 3 quest 503"),
              served.rfind("quest request cmd 1 class 3 quest 503"));

    client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace questse2e
