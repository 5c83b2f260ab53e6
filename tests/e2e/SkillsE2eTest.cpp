// Skills between the client and the test server: the client (headless,
// OpenGL) enters the world by script with Aria, whose stored character
// holds learned skills; the zone's steps raise a level, refuse one, make
// the character forget a skill and switch timed states, and a learned skill
// goes into the skill window's list and onto the quick bar.
#include "SampleRoad.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>

namespace skillse2e {

using e2e::ReadText;
using e2e::WaitForText;

// From the select screen: start Aria (slot 0), whose accounts line gives
// skills 1 at level 3, 11 at 2, 13 at 1 and 100 at 1.
constexpr const char* kSkillsScript = R"(frames 5
click 2 0
click 2 9
wait mode 2
wait skill 1 3
wait skill 11 2
wait skill 13 1
wait skill 100 1
wait log SendMsg : CM_WARP_READY
wait skill 13 4
wait skill 1 0
wait skill 13 4
frames 20
mark done
)";

// After the arrival: skill 13 to level 4, then a refused level (level 0:
// system message 44, no change), skill 1 forgotten, the quick-cooldown
// state on and a skill bonus.
constexpr const char* kSkillsZone = "map 1 64\npatrol 100000\n"
                                    "step 300 skilllevel 13 4\n"
                                    "step 600 skilllevel 13 0\n"
                                    "step 900 forget 1\n"
                                    "step 1200 switch 117 1\n"
                                    "step 1500 switch 0 3\n";

TEST(SkillsE2eTest, LearnedSkillsAtWorldEntryAndTheZonesSkillMessages) {
    e2e::SampleRoad road{"verholt-e2e-skills-client"};
    const std::filesystem::path zone = road.dir.path / "zone.txt";
    std::ofstream(zone) << kSkillsZone;
    ASSERT_TRUE(road.StartServer({"--zone", zone.string()}));
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + kSkillsScript));
    ASSERT_TRUE(WaitForText(road.clientLog, "script: done", road.client, 2 * e2e::kStartTimeoutMs))
        << ReadText(road.clientLog) << "\n"
        << ReadText(road.serverOut);
    EXPECT_EQ(ReadText(road.clientLog).find("script: line"), std::string::npos) << ReadText(road.clientLog);

    for (const char* line : {"send SM_421", "send SM_409", "send SM_401"})
        EXPECT_TRUE(WaitForText(road.serverOut, line, road.server, e2e::kStartTimeoutMs))
            << line << "\n"
            << ReadText(road.serverOut);
    // The state request comes once, after the first CM_WARP_READY.
    const std::string served = ReadText(road.serverOut);
    const size_t ready = served.find("recv CM_WARP_READY");
    const size_t asked = served.find("recv CM_401");
    ASSERT_NE(ready, std::string::npos) << served;
    ASSERT_NE(asked, std::string::npos) << served;
    EXPECT_LT(ready, asked);
    EXPECT_EQ(asked, served.rfind("recv CM_401")) << served;

    road.client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

// The zone teaches skill 2 after the arrival: the skill window lists it
// and the quick bar holds it; the open window is captured.
constexpr const char* kLearnScript = R"(frames 5
click 2 0
click 2 9
wait mode 2
wait log SendMsg : CM_WARP_READY
wait skill 2 1
wait listed 2
wait quick 2
key S
wait window 17
frames 5
shot
mark done
)";

TEST(SkillsE2eTest, ALearnedSkillIsListedAndPutOnTheQuickBar) {
    e2e::SampleRoad road{"verholt-e2e-learn-client"};
    const std::filesystem::path zone = road.dir.path / "zone.txt";
    std::ofstream(zone) << "map 1 64\npatrol 100000\nstep 300 learn 2\n";
    ASSERT_TRUE(road.StartServer({"--zone", zone.string()}));
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + kLearnScript));
    ASSERT_TRUE(WaitForText(road.clientLog, "script: done", road.client, 2 * e2e::kStartTimeoutMs))
        << ReadText(road.clientLog) << "\n"
        << ReadText(road.serverOut);
    EXPECT_EQ(ReadText(road.clientLog).find("script: line"), std::string::npos) << ReadText(road.clientLog);
    EXPECT_NE(ReadText(road.serverOut).find("send SM_378"), std::string::npos) << ReadText(road.serverOut);
    size_t shots = 0;
    for (const auto& entry : std::filesystem::directory_iterator(road.game / "Capture"))
        shots += entry.path().extension() == ".bmp" ? 1 : 0;
    EXPECT_EQ(shots, 1u);

    road.client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace skillse2e
