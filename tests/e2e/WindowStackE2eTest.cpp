// Windows as a player stacks them, against the test server on the sample:
// the amount box that the storage's PUT opens is drawn over the storage,
// Escape closes one thing a press from the top (the help, the amount box,
// the storage, the inventory, the minimap, then the game menu opens), and a
// skill dragged with the button held lands in the quick slot under the
// release (its frame drawn on the bar); a refused storage move says so, and
// a horse item refused by the storage goes back to its bag cell.
#include "SampleRoad.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using e2e::ReadText;
using e2e::WaitForText;

constexpr const char* kIntoTheWorld = R"(frames 5
click 2 0
click 2 9
wait mode 2
wait log SendMsg : CM_WARP_READY
frames 40
)";

// The storage (STORAGE under the inventory's bag) at 1024 x 768; its PUT
// (control 6, at 172, 34) opens the amount box 134 left of and 408 below
// it, over the storage's last 28 rows: those change once it is drawn.
constexpr const char* kStackScript = R"(key i
wait window 6
click 6 24
wait window 21
frames 5
key h
wait window 15
frames 3
key Escape
wait window 15 0
mark help-closed
wait window 21
wait window 6
keep 21 38 442 136 28
click 21 6
wait window 20
wait changed 1500
shot
mark amount-on-top
key Escape
wait window 20 0
mark amount-closed
wait window 21
key Escape
wait window 21 0
mark storage-closed
wait window 6
key Escape
wait window 6 0
mark inventory-closed
key Escape
frames 5
key Escape
wait window 11
mark menu
close
)";

// A press on the skill window's first row, a move, the release on the bar's
// first slot (window 5 control 24 at 404, 4: slots from 48, 15).
constexpr const char* kSkillOneDraggedToTheBar = R"(wdown 17 31 76
frames 3
wmove 5 300 40
frames 3
wup 5 466 33
wait quick 1
)";
const std::string kDragScript = std::string(R"(key s
wait window 17
frames 5
keep 5 452 19 28 28
)") + kSkillOneDraggedToTheBar + R"(wait changed 100
shot
mark dragged
close
)";

// The bag and the storage open.
constexpr const char* kOpenStorage = R"(key i
wait window 6
click 6 24
wait window 21
frames 5
)";

// The bag's first item lifted and put on the storage's first cell, which
// holds an item: the move is refused with the no-room line in the chat.
const std::string kRefusedScript = std::string(kOpenStorage) + R"(wpoint 6 23 329
frames 5
wpoint 21 25 72
wait chat 놓을 자리가 없습니다.
shot
mark refused
close
)";

// The bag's horse (its first cell) put on a free cell of the storage: the
// server refuses it, the line says so and the horse is back in its cell,
// not on the mouse. The same by a right release over the horse.
constexpr const char* kHorseByClicks = R"(wpoint 6 23 329
wait held 268476195
wpoint 21 118 72
)";
constexpr const char* kHorseByRightRelease = R"(wrpoint 6 23 329
)";
constexpr const char* kHorseRefused = R"(wait chat 이 물건은 창고에 맡길 수 없습니다.
wait item inventory 0 100111
wait held 0
mark horse
close
)";

// Hero seated on his horse (the zone's horse line for him): skill 1 dragged
// onto the bar and used by F1 twice (choose, use) is refused while riding,
// and the notice says so instead of an empty box.
const std::string kRidingSkillScript = std::string(R"(wait riding 1
key s
wait window 17
frames 5
)") + kSkillOneDraggedToTheBar + R"(key Escape
wait window 17 0
key F1
key F1
wait notice 말을 탄 채로는 쓸 수 없는 기술입니다.
mark refused
close
)";

std::string RunScript(e2e::SampleRoad& road, const std::string& script,
                      const std::vector<std::string>& serverArgs = {}) {
    if (!road.StartServer(serverArgs, {"screen=2"}))
        return "no server";
    if (!road.StartClient(std::string(e2e::kToCharacterSelect) + kIntoTheWorld + script))
        return "no client";
    WaitForText(road.clientLog, "script: done", road.client, 4 * e2e::kStartTimeoutMs);
    road.client.WaitForExit(e2e::kStopTimeoutMs);
    road.client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
    return ReadText(road.clientLog);
}

TEST(WindowStackE2eTest, TheAmountBoxLiesOnTopAndEscapeClosesOneAtATime) {
    e2e::SampleRoad road{"verholt-e2e-window-stack"};
    const std::string log = RunScript(road, kStackScript);
    EXPECT_EQ(log.find("script: line"), std::string::npos) << log;
    for (const char* mark :
         {"help-closed", "amount-on-top", "amount-closed", "storage-closed", "inventory-closed", "menu"})
        EXPECT_NE(log.find(std::string("script: mark ") + mark), std::string::npos) << mark << "\n" << log;
    EXPECT_NE(log.find("script: done"), std::string::npos) << log;
}

TEST(WindowStackE2eTest, ASkillDraggedWithTheButtonHeldLandsInTheSlot) {
    e2e::SampleRoad road{"verholt-e2e-skill-drag"};
    const std::string log = RunScript(road, kDragScript);
    EXPECT_EQ(log.find("script: line"), std::string::npos) << log;
    EXPECT_NE(log.find("script: mark dragged"), std::string::npos) << log;
}

TEST(WindowStackE2eTest, ARefusedStorageMoveSaysSo) {
    e2e::SampleRoad road{"verholt-e2e-storage-refusal"};
    const std::string log = RunScript(road, kRefusedScript);
    EXPECT_EQ(log.find("script: line"), std::string::npos) << log;
    EXPECT_NE(log.find("script: mark refused"), std::string::npos) << log;
}

TEST(WindowStackE2eTest, AHorseRefusedByTheStorageGoesBackToTheBagWithItsLine) {
    for (const char* move : {kHorseByClicks, kHorseByRightRelease}) {
        e2e::SampleRoad road{"verholt-e2e-storage-horse"};
        const std::string script = std::string(kOpenStorage) + move + kHorseRefused;
        const std::string log = RunScript(road, script);
        EXPECT_EQ(log.find("script: line"), std::string::npos) << move << log;
        EXPECT_NE(log.find("script: mark horse"), std::string::npos) << move << log;
        const std::string server = ReadText(road.serverOut);
        EXPECT_NE(server.find("CM_413 refused: direction 0 item 268476195 serial 100111"), std::string::npos)
            << move << server;
        EXPECT_EQ(server.find("CM_413 stores item 268476195"), std::string::npos) << move << server;
    }
}

TEST(WindowStackE2eTest, ASkillRefusedWhileRidingSaysWhy) {
    e2e::SampleRoad road{"verholt-e2e-riding-skill"};
    const std::filesystem::path zone = road.dir.path / "zone.txt";
    std::ofstream(zone) << "map 1 64\nhorse 1001 Dun 0 3 60 1 2\n";
    const std::string log = RunScript(road, kRidingSkillScript, {"--zone", zone.string()});
    EXPECT_EQ(log.find("script: line"), std::string::npos) << log;
    EXPECT_NE(log.find("script: mark refused"), std::string::npos) << log;
}

} // namespace
