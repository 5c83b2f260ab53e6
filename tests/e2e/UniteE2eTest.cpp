// Uniting in the world on sample map 1: the client (headless, OpenGL) enters
// with the body-model-2 character of the second sample account; a bot of the
// zone takes it in (SM_325) and lets it go again at another cell (SM_327),
// where the own character then stands, as the server has it.
#include "SampleRoad.h"

#include <csignal>
#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace {

using e2e::ReadText;
using e2e::WaitForText;

constexpr const char* kUniteZone = R"(map 1 64
patrol 100000
bot 5004 Host 0 1 20 22,25
botstep 4000 unite 5004 self
botstep 8000 part 5004 self 23,26
)";

// From the select screen: start Lumen (slot 0) at 20,24 and wait for the
// parting cell.
constexpr const char* kUnite = R"(frames 5
click 2 0
click 2 9
wait mode 2
wait at 23 26
mark parted
)";

TEST(UniteE2eTest, ABotTakesTheOwnCharacterInAndLetsItGoAtTheCell) {
    e2e::SampleRoad road{"verholt-e2e-unite"};
    std::ofstream(road.dir.path / "zone.txt") << kUniteZone;
    ASSERT_TRUE(road.StartServer({"--zone", (road.dir.path / "zone.txt").string()}, {"screen=2"}));
    // The second sample account.
    std::string road2 = e2e::kToCharacterSelect;
    road2 = std::regex_replace(road2, std::regex("type hero\n"), "type twin\n");
    road2 = std::regex_replace(road2, std::regex("type secret\n"), "type twin\n");
    ASSERT_TRUE(road.StartClient(road2 + kUnite, "none", {e2e::kNullGfx}));
    auto& client = road.client;
    auto& server = road.server;
    ASSERT_TRUE(WaitForText(road.clientLog, "script: done", client, 2 * e2e::kStartTimeoutMs))
        << ReadText(road.clientLog);
    EXPECT_EQ(ReadText(road.clientLog).find("script: line"), std::string::npos) << ReadText(road.clientLog);
    const std::string served = ReadText(road.serverOut);
    const size_t united = served.find("send SM_325");
    ASSERT_NE(united, std::string::npos) << served;
    EXPECT_LT(united, served.find("send SM_327")) << served;

    client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace
