// The quest window and the quest panels against the test server: the client
// (headless, OpenGL) enters with a character that holds three accepted
// quests (a timed one, one ready to hand in, a party quest); the panels
// beside the minimap list them, a click on a panel's NPC line opens the area
// map of the NPC's place, the quest window lists the three quests, and a
// party of four that shrinks to three gives the party quest up.
#include "SampleRoad.h"
#include "Screenshots.h"
#include "ServerClock.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace questwindowe2e {

using e2e::ReadShot;
using e2e::ReadText;
using e2e::Screenshots;
using e2e::Shot;
using e2e::WaitForText;
namespace fs = std::filesystem;

std::string QuestLogin() {
    std::string script = e2e::kToCharacterSelect;
    for (auto [from, to] : {std::pair<std::string, std::string>{"type hero\n", "type quest\n"},
                            std::pair<std::string, std::string>{"type secret\n", "type quest\n"}}) {
        const size_t at = script.find(from);
        if (at != std::string::npos)
            script.replace(at, from.size(), to);
    }
    return script;
}

// The panels lie left of and below their place (at 904, 40 on the 1024 x
// 768 screen), under the minimap: the available panel's second line (the
// wolves' NPC line on this map) at x 784, y 173.
constexpr const char* kQuestScript = R"(frames 5
click 2 0
click 2 9
wait mode 2
wait window 7
frames 30
shot
timeout 5000
point 790 178
wait log AreaMap : npc(0) map(1)
frames 10
shot
point 790 178
frames 10
open 19
wait window 19
frames 10
shot
mark windowshot
timeout 120000
wait log CP_Quest : cmd(6), class(1), idx(110)
frames 10
close
)";

// A party of four a second after the arrival; one member leaves 50 s later,
// after the quest window's picture (the test moves the server's clock).
constexpr const char* kQuestZone = R"(map 1 64
patrol 100000
community 1000 party333 9101 BRENNA 2 80
community 1000 party333 9102 CORVIN 0 80
community 1000 party333 9103 DARA 4 80
community 1000 party333 me QUESTA 0 100
community 50000 party332 5 9103
)";

// The marks of window 19's texture: a ready quest's (yellow, 10 x 9 inside
// its edge) and a quest in progress (green, 4 x 4).
constexpr uint32_t kReadyMark = 0xF0C020, kProgressMark = 0x40C040;
// White panel text (over its black copy) in the panels' column.
constexpr uint32_t kWhite = 0xFFFFFF;

TEST(QuestWindowE2eTest, PanelsAreaMapQuestWindowAndThePartyQuestGivenUp) {
    e2e::SampleRoad road{"verholt-e2e-quest-window"};
    const fs::path& dir = road.dir.path;
    std::ofstream(dir / "zone.txt") << kQuestZone;
    ASSERT_TRUE(road.StartServer({"--zone", (dir / "zone.txt").string(), "--stepped-clock"}, {}, true));
    ASSERT_TRUE(road.StartClient(QuestLogin() + kQuestScript));
    e2e::ServerClock clock(road.server, road.serverOut);
    // The party's second counts from the arrival.
    ASSERT_TRUE(WaitForText(road.serverOut, "recv CM_WARP_READY", road.server, 2 * e2e::kStartTimeoutMs))
        << ReadText(road.serverOut);
    ASSERT_TRUE(clock.Advance(1000));
    ASSERT_TRUE(WaitForText(road.clientLog, "script: mark windowshot", road.client, 2 * e2e::kStartTimeoutMs))
        << ReadText(road.clientLog) << ReadText(road.serverOut);
    ASSERT_TRUE(clock.AdvanceTo(50000));
    ASSERT_TRUE(road.client.WaitForExit(3 * e2e::kStartTimeoutMs)) << "the client did not end\n"
                                                                   << ReadText(road.clientLog);
    EXPECT_EQ(road.client.ExitCode(), 0) << ReadText(road.clientLog);
    const std::string log = ReadText(road.clientLog);
    EXPECT_NE(log.find("script: done"), std::string::npos) << log;

    // The party of four kept its quest; three gave it up, and the server
    // took it back.
    EXPECT_TRUE(
        WaitForText(road.serverOut, "quest 110: party quest given up", road.server, e2e::kStartTimeoutMs))
        << ReadText(road.serverOut);
    EXPECT_EQ(log.find("CP_Quest : cmd(6)"), log.rfind("CP_Quest : cmd(6)")) << "given up once";
    EXPECT_EQ(log.find("idx(120)"), std::string::npos) << "the timed quest is no party quest";

    const std::vector<fs::path> shots = Screenshots(road.game / "Capture");
    ASSERT_EQ(shots.size(), 3u);
    const Shot panels = ReadShot(shots[0]), areaMap = ReadShot(shots[1]), window = ReadShot(shots[2]);
    ASSERT_GT(panels.w, 0);
    ASSERT_EQ(panels.w, window.w);
    // The available panel's texts in the column left of the minimap (the
    // party window covers the accepted panel's marks).
    EXPECT_GT(panels.Count(784, 140, 1024, 272, kWhite), 200);
    // The area map covers the screen's middle with the map's picture.
    int changed = 0;
    for (int y = panels.h / 2 - 100; y < panels.h / 2 + 100; ++y)
        for (int x = panels.w / 2 - 100; x < panels.w / 2 + 100; ++x)
            changed += panels.px[static_cast<size_t>(y * panels.w + x)] !=
                       areaMap.px[static_cast<size_t>(y * areaMap.w + x)];
    EXPECT_GT(changed, 200 * 200 / 2);
    // The quest window (on the screen's left half, away from the panels and
    // the party window) lists the three quests: one ready, two in progress.
    EXPECT_EQ(panels.Count(0, 0, window.w / 2, window.h, kReadyMark), 0);
    EXPECT_EQ(window.Count(0, 0, window.w / 2, window.h, kReadyMark), 90);
    EXPECT_EQ(window.Count(0, 0, window.w / 2, window.h, kProgressMark), 32);

    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace questwindowe2e
