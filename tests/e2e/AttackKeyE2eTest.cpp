// The player's main actions by key and mouse on sample map 1, the client
// headless on OpenGL: the archer shoots the giant from afar and each shot
// spends ammunition (SM_417); D strikes the wolf under the mouse and a skill
// dragged onto the quick bar is used on it by F1 or by right clicks; D over a
// free horse tames and rides it, gets down and rides again, as it does with
// the own listed horse the character enters on; a bot's emoticon shows over
// its head.
#include "SampleRoad.h"
#include "Screenshots.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace attackkeye2e {

using e2e::ReadText;
using e2e::WaitForText;
namespace fs = std::filesystem;

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The rock giant six cells from the archer's start cell (20, 24), strong
// enough for every arrow the ammunition holds.
constexpr const char* kArcherZone = R"(map 1 64
patrol 100000
npc 5021 11 26,27 900 passive
)";

// The bow drawn (A, mode 4) and the archer free for the next action (a click
// a fixed 20 updates later was at times lost on a loaded machine), a click on the giant's body, once
// it is drawn, shoots it from afar; each shot spends ammunition (SM_417).
// The picture is taken once the server has answered a shot (its shout): the
// shot's action itself may pass between two updates of a loaded machine.
constexpr const char* kArcherScript = R"(frames 5
click 2 0
click 2 9
wait mode 2
wait log SendMsg : CM_WARP_READY
frames 20
key A
wait log ModeChange : Mode(4), Flag(1)
wait riding 0
npc 11 5021
wait chat ammunition-spent
shot
mark done
)";

TEST(AttackKeyE2eTest, TheArchersShotsSpendItsAmmunition) {
    e2e::SampleRoad road{"verholt-e2e-archer"};
    std::ofstream(road.dir.path / "zone.txt") << kArcherZone;
    ASSERT_TRUE(road.StartServer({"--zone", (road.dir.path / "zone.txt").string()}, {}, true));
    ASSERT_TRUE(road.StartClient(e2e::ToCharacterSelectAs("states", "states") + kArcherScript));
    ASSERT_TRUE(WaitForText(road.serverOut, "send SM_417", road.server, 2 * e2e::kStartTimeoutMs))
        << ReadText(road.clientLog) << "\nSERVER:\n"
        << ReadText(road.serverOut);
    ASSERT_TRUE(road.server.Write("shout 1 ammunition-spent\n"));
    ASSERT_TRUE(WaitForText(road.clientLog, "script: done", road.client, 2 * e2e::kStartTimeoutMs))
        << ReadText(road.clientLog) << "\nSERVER:\n"
        << ReadText(road.serverOut);
    EXPECT_EQ(ReadText(road.clientLog).find("script: line"), std::string::npos) << ReadText(road.clientLog);
    const std::string served = ReadText(road.serverOut);
    const size_t hits = Count(served, "attack on npc 5021: hit");
    EXPECT_GE(hits, 1u) << served;
    EXPECT_EQ(Count(served, "send SM_417"), hits) << served;
    EXPECT_EQ(e2e::Screenshots(road.game / "Capture").size(), 1u);
    road.client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

// The whole chain by real input with the camera on the right button
// (GameType 1): the mouse over the wolf beside the start cell and D strike
// it (293, SM_294); the skill window's power strike is clicked up and put
// down on the quick bar's first slot; F1 twice chooses it and uses it on the
// wolf; once the skill has played, D strikes the wolf again and a right
// click on the slot uses the skill on it again.
constexpr const char* kChainZone = R"(map 1 64
patrol 100000
npc 5070 0 21,24 900 passive
)";

constexpr const char* kChainScript = R"(frames 5
click 2 0
click 2 9
wait mode 2
wait log SendMsg : CM_WARP_READY
frames 40
wmove 5 615 390
frames 10
key D
wait action 294
key S
wait window 17
frames 10
wpoint 17 27 185
wpoint 5 466 33
wait quick 13
frames 10
key F1
key F1
wait log skill  13  Level 1
wait action 377
wait action 0
wmove 5 615 390
frames 10
key D
wait action 294
wrpoint 5 466 33
wait log skill  13  Level 1
wait action 377
frames 10
shot
mark done
)";

TEST(AttackKeyE2eTest, DStrikesTheWolfAndADraggedSkillIsUsedByKeyAndByRightClick) {
    e2e::SampleRoad road{"verholt-e2e-chain"};
    std::ofstream(road.dir.path / "zone.txt") << kChainZone;
    ASSERT_TRUE(road.StartServer({"--zone", (road.dir.path / "zone.txt").string()}, {"GameType=1"}));
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + kChainScript));
    ASSERT_TRUE(WaitForText(road.clientLog, "script: done", road.client, 2 * e2e::kStartTimeoutMs))
        << ReadText(road.clientLog) << "\nSERVER:\n"
        << ReadText(road.serverOut);
    EXPECT_EQ(ReadText(road.clientLog).find("script: line"), std::string::npos) << ReadText(road.clientLog);
    // D's blow came first, then the two uses of the skill on the wolf.
    const std::string served = ReadText(road.serverOut);
    const size_t blow = served.find("attack on npc 5070: hit");
    ASSERT_NE(blow, std::string::npos) << served;
    EXPECT_NE(served.find("send SM_294", blow), std::string::npos) << served;
    const size_t first = served.find("skill 13 on 5070 (0): played");
    ASSERT_NE(first, std::string::npos) << served;
    EXPECT_LT(blow, first);
    EXPECT_NE(served.find("skill 13 on 5070 (0): played", first + 1), std::string::npos)
        << "the right click\n"
        << served;
    EXPECT_EQ(e2e::Screenshots(road.game / "Capture").size(), 1u);
    road.client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

// While the character fights one wolf, D with the mouse over a second wolf
// two cells away walks up to it and strikes it on arrival, as a click on it
// does (the key lands during a blow, so the attack waits for the blow's end).
constexpr const char* kFarWolfZone = R"(map 1 64
patrol 100000
npc 5090 0 18,22 900 passive
npc 5071 0 17,24 900 passive
)";

constexpr const char* kFarWolfScript = R"(frames 5
click 2 0
click 2 9
wait mode 2
wait log SendMsg : CM_WARP_READY
frames 40
cell 20 22
wait at 20 22
npc 0 5090
wait action 294
npchover 0 5071
key D
wait action 257
wait action 294
mark done
)";

TEST(AttackKeyE2eTest, OneDInAFightWalksUpToAWolfTwoCellsAwayAndStrikesIt) {
    e2e::SampleRoad road{"verholt-e2e-dfar"};
    std::ofstream(road.dir.path / "zone.txt") << kFarWolfZone;
    ASSERT_TRUE(road.StartServer({"--zone", (road.dir.path / "zone.txt").string()}));
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + kFarWolfScript));
    ASSERT_TRUE(WaitForText(road.clientLog, "script: done", road.client, 2 * e2e::kStartTimeoutMs))
        << ReadText(road.clientLog) << "\nSERVER:\n"
        << ReadText(road.serverOut);
    EXPECT_EQ(ReadText(road.clientLog).find("script: line"), std::string::npos) << ReadText(road.clientLog);
    EXPECT_TRUE(WaitForText(road.serverOut, "attack on npc 5071: hit", road.server, e2e::kStartTimeoutMs))
        << ReadText(road.serverOut);
    road.client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

// A free horse beside the archer's start cell: with the mouse over it D
// tames it (the rider sits on it, CM_371), D gets down (CM_350) once the
// rider sits ready, and D tames and rides it again once he stands ready: a
// horse named into no horse list goes free when its rider gets down.
constexpr const char* kHorseZone = R"(map 1 64
patrol 100000
npc 5031 5 21,24 150 passive
)";

constexpr const char* kHorseScript = R"(frames 5
click 2 0
click 2 9
wait mode 2
wait log SendMsg : CM_WARP_READY
frames 40
wmove 5 615 390
frames 10
key D
wait riding 1
frames 10
shot
key D
wait riding 0
frames 10
shot
key D
wait riding 1
frames 10
shot
mark done
)";

TEST(AttackKeyE2eTest, DTamesAHorseUnderTheMouseGetsDownAndRidesAgain) {
    e2e::SampleRoad road{"verholt-e2e-dride"};
    std::ofstream(road.dir.path / "zone.txt") << kHorseZone;
    ASSERT_TRUE(road.StartServer({"--zone", (road.dir.path / "zone.txt").string()}));
    ASSERT_TRUE(road.StartClient(e2e::ToCharacterSelectAs("states", "states") + kHorseScript));
    ASSERT_TRUE(WaitForText(road.clientLog, "script: done", road.client, 2 * e2e::kStartTimeoutMs))
        << ReadText(road.clientLog) << "\nSERVER:\n"
        << ReadText(road.serverOut);
    EXPECT_EQ(ReadText(road.clientLog).find("script: line"), std::string::npos) << ReadText(road.clientLog);
    const std::string served = ReadText(road.serverOut);
    const size_t tamed = served.find("mount horse 5031");
    const size_t down = served.find("get down to cell");
    ASSERT_NE(tamed, std::string::npos) << served;
    ASSERT_NE(down, std::string::npos) << served;
    EXPECT_LT(tamed, down);
    const size_t freed = served.find("horse 5031 goes free", down);
    ASSERT_NE(freed, std::string::npos) << served;
    EXPECT_NE(served.find("mount horse 5031 kind 5", freed), std::string::npos) << "tamed again\n" << served;
    EXPECT_EQ(Count(served, "send SM_TAMING_HORSE"), 2u) << served;
    EXPECT_EQ(e2e::Screenshots(road.game / "Capture").size(), 3u);
    road.client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

// A bot beside the start shows emoticon 3 (SM_393): the mark of the emoticon
// sheet over its head, drawn for four seconds.
constexpr const char* kEmoticonZone = R"(map 1 64
patrol 100000
bot 9030 Smiler 0 0 30 21,23
botstep 1500 head 9030 3
)";

constexpr const char* kEmoticonScript = R"(frames 5
click 2 0
click 2 9
wait mode 2
wait log SendMsg : CM_WARP_READY
wait pc 9030 1493
wait emoticon 9030 3
frames 10
shot
mark done
)";

TEST(AttackKeyE2eTest, ABotsEmoticonShowsOverItsHead) {
    static_assert(23 * 64 + 21 == 1493);
    e2e::SampleRoad road{"verholt-e2e-emoticon"};
    std::ofstream(road.dir.path / "zone.txt") << kEmoticonZone;
    ASSERT_TRUE(road.StartServer({"--zone", (road.dir.path / "zone.txt").string()}));
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + kEmoticonScript));
    ASSERT_TRUE(WaitForText(road.clientLog, "script: done", road.client, 2 * e2e::kStartTimeoutMs))
        << ReadText(road.clientLog) << "\nSERVER:\n"
        << ReadText(road.serverOut);
    EXPECT_NE(ReadText(road.serverOut).find("send SM_393"), std::string::npos) << ReadText(road.serverOut);
    EXPECT_EQ(e2e::Screenshots(road.game / "Capture").size(), 1u);
    road.client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

// Aria enters the world on her own listed horse (Dun, not away): D gets her
// down beside it, as the server answers, and D with the horse beside rides
// it again; no get-down is refused.
constexpr const char* kListedHorseZone = R"(map 1 64
patrol 100000
horse 1001 Dun 0 3 60 1 2
)";

constexpr const char* kListedHorseScript = R"(frames 5
click 2 0
click 2 9
wait mode 2
wait log SendMsg : CM_WARP_READY
wait riding 1
frames 20
wmove 5 100 700
key D
wait riding 0
frames 10
shot
key D
wait riding 1
mark done
)";

TEST(AttackKeyE2eTest, DGetsDownFromTheListedHorseTheCharacterEnteredOnAndRidesAgain) {
    e2e::SampleRoad road{"verholt-e2e-dlisted"};
    std::ofstream(road.dir.path / "zone.txt") << kListedHorseZone;
    ASSERT_TRUE(road.StartServer({"--zone", (road.dir.path / "zone.txt").string()}));
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + kListedHorseScript));
    ASSERT_TRUE(WaitForText(road.clientLog, "script: done", road.client, 2 * e2e::kStartTimeoutMs))
        << ReadText(road.clientLog) << "\nSERVER:\n"
        << ReadText(road.serverOut);
    EXPECT_EQ(ReadText(road.clientLog).find("script: line"), std::string::npos) << ReadText(road.clientLog);
    const std::string served = ReadText(road.serverOut);
    const size_t down = served.find("get down to cell");
    ASSERT_NE(down, std::string::npos) << served;
    EXPECT_NE(served.find("ride horse 1001", down), std::string::npos) << served;
    EXPECT_EQ(Count(served, "get down to cell"), 1u) << served;
    road.client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace attackkeye2e
