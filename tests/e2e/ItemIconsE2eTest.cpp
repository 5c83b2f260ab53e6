// The sample folder's item table and icons in the world: the client
// (headless, OpenGL) logs in by script, starts the first character (who owns
// a horse), opens the horse window, whose render draws the horse's item
// icon, and closes. The error log holds no data error. With the horse icons
// taken out of the archive the same road logs the missing icon once, which
// shows that the first run read it.
#include "ChildProcess.h"

#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using e2e::Child;
using e2e::ReadText;
using e2e::WaitForText;
namespace fs = std::filesystem;

constexpr const char* kHorseWindowScript = R"(timeout 120000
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
frames 10
key T
wait window 28
frames 10
close
)";

// The lines of "error.log" other than the screen-mode texts (written without
// a line end, so a data error may follow one on its line).
std::vector<std::string> DataErrors(const std::string& log) {
    std::vector<std::string> out;
    std::istringstream in(log);
    const std::regex mode("^Menu Mode Value:[0-9]+");
    for (std::string line; std::getline(in, line);) {
        line = std::regex_replace(line, mode, "");
        if (!line.empty())
            out.push_back(line);
    }
    return out;
}

class ItemIconsE2eTest : public ::testing::Test {
protected:
    // Writes the sample folder, starts the server and plays the script; the
    // client's error log afterwards. bWithoutHorseIcons: the three horse
    // icons are deleted from the archive first.
    void Play(bool bWithoutHorseIcons, std::string& errorLog) {
        const std::string bin = VERHOLT_BINARY_DIR;
        const fs::path game = dir.path / "game";
        Child sample;
        ASSERT_TRUE(sample.Start({bin + "/sampledata", game.string()}, {}, dir.path / "sample.out",
                                 dir.path / "sample.err"));
        ASSERT_TRUE(sample.WaitForExit(e2e::kStartTimeoutMs) && sample.ExitCode() == 0)
            << ReadText(dir.path / "sample.err");
        if (bWithoutHorseIcons) {
            for (const char* icon : {"268476195", "268476199", "268476233"}) {
                Child pack;
                ASSERT_TRUE(pack.Start({bin + "/packtool", "delete", (game / "main.cvf").string(),
                                        std::string("interface/item/") + icon + ".tga"},
                                       {}, dir.path / "pack.out", dir.path / "pack.err"));
                ASSERT_TRUE(pack.WaitForExit(e2e::kStartTimeoutMs) && pack.ExitCode() == 0)
                    << ReadText(dir.path / "pack.err");
            }
        }

        Child server;
        const fs::path serverOut = dir.path / "server.out";
        ASSERT_TRUE(server.Start({bin + "/testserver", "--port", "0", "--accounts",
                                  std::string(VERHOLT_SOURCE_DIR) + "/tools/testserver/accounts.txt",
                                  "--config", (game / "Verholt.ini").string(), "--one-group", "--zone",
                                  std::string(VERHOLT_SOURCE_DIR) + "/tools/testserver/zone.txt"},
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
        std::ofstream(dir.path / "script.txt", std::ios::binary) << kHorseWindowScript;

        Child client;
        const fs::path log = dir.path / "client.err";
        ASSERT_TRUE(client.Start({bin + "/verholt", "ABCDEFGHJKLMNPQRSTUVWa/108"},
                                 {"SDL_VIDEODRIVER=offscreen", "VERHOLT_GFX=gl", "VERHOLT_SOUND=none",
                                  "VERHOLT_CONSOLE=1", "VERHOLT_GAME_DIR=" + game.string(),
                                  "VERHOLT_SCRIPT=" + (dir.path / "script.txt").string()},
                                 dir.path / "client.out", log));
        ASSERT_TRUE(client.WaitForExit(2 * e2e::kStartTimeoutMs)) << "the client did not end\n"
                                                                  << ReadText(log);
        EXPECT_EQ(client.ExitCode(), 0) << ReadText(log);
        EXPECT_NE(ReadText(log).find("script: done"), std::string::npos) << ReadText(log);
        // The first character entered the zone: the horse window's icon is its horse's.
        EXPECT_NE(ReadText(serverOut).find("character 1001 enters the zone"), std::string::npos)
            << ReadText(serverOut);
        server.Stop(SIGTERM, e2e::kStopTimeoutMs);
        errorLog = ReadText(game / "error.log");
    }

    e2e::TempFolder dir{"verholt-e2e-item-icons"};
};

TEST_F(ItemIconsE2eTest, TheWorldReadsTheItemTableAndItsIconsWithoutAnError) {
    std::string errorLog;
    Play(false, errorLog);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(DataErrors(errorLog).empty()) << errorLog;
}

TEST_F(ItemIconsE2eTest, AMissingHorseIconIsLoggedOnce) {
    std::string errorLog;
    Play(true, errorLog);
    if (HasFatalFailure())
        return;
    const std::vector<std::string> errors = DataErrors(errorLog);
    ASSERT_EQ(errors.size(), 1u) << errorLog;
    EXPECT_TRUE(
        std::regex_search(errors[0], std::regex("interface\\\\item\\\\(268476195|268476199|268476233)\\.tga: "
                                                "missing or not decodable")))
        << errors[0];
}

} // namespace
