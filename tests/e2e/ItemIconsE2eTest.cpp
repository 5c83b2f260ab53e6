// The sample folder's item table and icons in the world: the client
// (headless, OpenGL) logs in by script, starts the first character (who owns
// a horse), opens the horse window, whose render draws the horse's item
// icon, and closes. The error log holds no data error. With the horse icons
// taken out of the archive the same road logs the missing icon once, which
// shows that the first run read it.
#include "SampleRoad.h"

#include <csignal>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using e2e::Child;
using e2e::ReadText;

// From the select screen: start the first character and open the horse window.
constexpr const char* kHorseWindow = R"(frames 5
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
        const auto& dir = road.dir.path;
        ASSERT_TRUE(road.WriteSample());
        if (bWithoutHorseIcons) {
            for (const char* icon : {"268476195", "268476199", "268476233"}) {
                Child pack;
                ASSERT_TRUE(pack.Start({std::string(VERHOLT_BINARY_DIR) + "/packtool", "delete",
                                        (road.game / "main.cvf").string(),
                                        std::string("interface/item/") + icon + ".tga"},
                                       {}, dir / "pack.out", dir / "pack.err"));
                ASSERT_TRUE(pack.WaitForExit(e2e::kStartTimeoutMs) && pack.ExitCode() == 0)
                    << ReadText(dir / "pack.err");
            }
        }
        ASSERT_TRUE(road.StartServer(
            {"--zone", std::string(VERHOLT_SOURCE_DIR) + "/tools/testserver/zone.txt"}, {"screen=2"}));
        ASSERT_TRUE(
            road.StartClient(std::string(e2e::kToCharacterSelect) + kHorseWindow, "none", {e2e::kNullGfx}));
        Child& client = road.client;
        Child& server = road.server;
        const auto& log = road.clientLog;
        const auto& serverOut = road.serverOut;
        ASSERT_TRUE(client.WaitForExit(2 * e2e::kStartTimeoutMs)) << "the client did not end\n"
                                                                  << ReadText(log);
        EXPECT_EQ(client.ExitCode(), 0) << ReadText(log);
        EXPECT_NE(ReadText(log).find("script: done"), std::string::npos) << ReadText(log);
        // The first character entered the zone: the horse window's icon is its horse's.
        EXPECT_NE(ReadText(serverOut).find("character 1001 enters the zone"), std::string::npos)
            << ReadText(serverOut);
        server.Stop(SIGTERM, e2e::kStopTimeoutMs);
        errorLog = ReadText(road.game / "error.log");
    }

    e2e::SampleRoad road{"verholt-e2e-item-icons"};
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
