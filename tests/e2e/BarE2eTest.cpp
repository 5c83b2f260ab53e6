// The main bar's and the character, skill and cash-shop windows' buttons
// against the test server: the client (headless, OpenGL) enters the world
// with Aria (level 12: pow 22 and 26 free stat points) and clicks its way
// through them by script.
#include "SampleRoad.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace bare2e {

using e2e::ReadText;
using e2e::WaitForText;

// From the select screen: a stat point into pow, a skill raised on the
// skill window's first line, then the cash shop with its goods.
constexpr const char* kBarScript = R"(frames 5
click 2 0
click 2 9
wait mode 2
wait log SendMsg : CM_WARP_READY
wait stat 0 22
wait stat 4 26
click 5 53
wait window 8
click 8 3
wait stat 0 23
wait stat 4 25
click 5 66
wait window 17
click 17 4
click 5 50
wait window 81
wait goods 16
frames 5
shot
mark done
)";

TEST(BarE2eTest, StatPointSkillRaiseAndTheCashShopsGoods) {
    e2e::SampleRoad road{"verholt-e2e-bar-client"};
    const std::filesystem::path zone = road.dir.path / "zone.txt";
    std::ofstream(zone) << "map 1 64\npatrol 100000\n";
    ASSERT_TRUE(road.StartServer({"--zone", zone.string()}));
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + kBarScript));
    ASSERT_TRUE(WaitForText(road.clientLog, "script: done", road.client, 2 * e2e::kStartTimeoutMs))
        << ReadText(road.clientLog) << "\n"
        << ReadText(road.serverOut);
    EXPECT_EQ(ReadText(road.clientLog).find("script: line"), std::string::npos) << ReadText(road.clientLog);

    // The stat button's request, the skill raise and the goods list (the
    // button's one request with the empty list's stamp).
    for (const char* line : {"CM_314 1 0 0 0", "send SM_318", "CM_421 skill", "send SM_421",
                             "CM_462 1 value 0", "send SM_464", "send SM_463"})
        EXPECT_TRUE(WaitForText(road.serverOut, line, road.server, e2e::kStartTimeoutMs))
            << line << "\n"
            << ReadText(road.serverOut);
    // One request, one list: the reset and the sixteen goods once.
    const std::string out = ReadText(road.serverOut);
    EXPECT_EQ(out.find("CM_462 0 value"), std::string::npos) << out;
    size_t lists = 0;
    for (size_t at = out.find("send SM_464"); at != std::string::npos; at = out.find("send SM_464", at + 1))
        ++lists;
    EXPECT_EQ(lists, 17u) << out;
    size_t shots = 0;
    for (const auto& entry : std::filesystem::directory_iterator(road.game / "Capture"))
        shots += entry.path().extension() == ".bmp" ? 1 : 0;
    EXPECT_EQ(shots, 1u);

    road.client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace bare2e
