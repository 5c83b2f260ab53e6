// The service windows used by mouse alone, as a player does, against the
// test server's sample zone (headless clients): a letter is written with an
// attachment and money through the amount window and sent; an item placed
// by mouse on the enchant form is sent for its upgrade; a consumable lifted
// from the inventory is put into an empty booster slot by a click on it.
#include "SampleRoad.h"
#include "Screenshots.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>

namespace windowsbymousee2etest {

using e2e::ReadText;
using e2e::WaitForText;
namespace fs = std::filesystem;

// The sample zone's map with its NPCs.
const std::string kZone = std::string(VERHOLT_SOURCE_DIR) + "/tools/testserver/zone.txt";

// Into the world and to the shopkeeper, whose talk (page 20) opens.
constexpr const char* kToShopkeeper = R"(frames 5
click 2 0
click 2 9
wait mode 2
frames 20
wait at 20 24
npc 55 5070
wait log NpcTalk : open kind(55) page(20)
frames 5
)";

// The conversation's options at 1024 x 768 lie 15 pixels apart from y 409:
// page 31 (option 2 of page 20) has "write a letter" as its option 4, which
// opens window 48 with the inventory. Inventory position 0 lies at (23, 329)
// of window 6.
constexpr const char* kLetter = R"(point 300 416
wait log NpcTalk : page(31)
frames 5
point 300 446
wait window 48
wait window 6
frames 5
click 48 7
type Brom
click 48 8
type Coins
click 48 9
type For the road
wpoint 6 23 329
click 48 11
click 48 10
wait window 20
type 500
click 20 2
wait window 20 0
frames 10
mark amount
click 48 3
wait window 48 0
mark sent
close
)";

TEST(WindowsByMouseE2eTest, ALetterWithAnItemAndMoneyIsWrittenAndSent) {
    e2e::SampleRoad road{"verholt-e2e-letter"};
    ASSERT_TRUE(road.StartServer({"--zone", kZone}, {"screen=2"}));
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + kToShopkeeper + kLetter, "none",
                                 {e2e::kNullGfx}));
    const fs::path& log = road.clientLog;
    ASSERT_TRUE(WaitForText(log, "script: mark sent", road.client, 3 * e2e::kStartTimeoutMs))
        << ReadText(log);
    ASSERT_TRUE(WaitForText(road.serverOut, "CM_459 to", road.server, e2e::kStartTimeoutMs))
        << ReadText(road.serverOut);
    const std::string served = ReadText(road.serverOut);
    // Aria's item at inventory position 0 (serial 100111) goes with 500 money.
    EXPECT_NE(
        served.find("CM_459 to Brom title Coins text 12 bytes item 268476195 serial 100111 money 500\n"),
        std::string::npos)
        << served;

    road.client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

// Option 5 of page 20 opens the upgrade forms (window 53); ENCHANT opens
// window 54, whose item slot takes the lifted item and whose OK asks.
constexpr const char* kEnchant = R"(point 300 461
wait window 53
frames 5
click 53 2
wait window 54
key I
wait window 6
frames 5
wpoint 6 23 329
click 54 4
frames 3
click 54 3
mark asked
frames 20
close
)";

TEST(WindowsByMouseE2eTest, TheEnchantFormSendsTheItemPlacedOnIt) {
    e2e::SampleRoad road{"verholt-e2e-enchant"};
    ASSERT_TRUE(road.StartServer({"--zone", kZone}, {"screen=2"}));
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + kToShopkeeper + kEnchant, "none",
                                 {e2e::kNullGfx}));
    const fs::path& log = road.clientLog;
    ASSERT_TRUE(WaitForText(log, "script: mark asked", road.client, 3 * e2e::kStartTimeoutMs))
        << ReadText(log);
    // The item at inventory position 0 (serial 100111) is enchanted.
    EXPECT_TRUE(WaitForText(road.serverOut, "CM_426 kind 1: item 100111", road.server, e2e::kStartTimeoutMs))
        << ReadText(road.serverOut);

    road.client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

// Option 4 of page 20 opens the upgrade window (24) with the inventory; the
// item lifted from inventory position 0 goes into its item slot, and the
// recipes for it are listed. The mouse then rests on the panel, away from
// the item (whose tooltip would cover the list), for the screenshot.
constexpr const char* kUpgrade = R"(point 300 446
wait window 24
wait window 6
frames 5
wpoint 6 23 329
click 24 1
wmove 24 110 150
frames 5
shot
close
)";

TEST(WindowsByMouseE2eTest, TheUpgradeWindowListsTheRecipesOfTheItemPlacedOnIt) {
    e2e::SampleRoad road{"verholt-e2e-upgrade"};
    ASSERT_TRUE(road.StartServer({"--zone", kZone}, {"screen=2"}));
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + kToShopkeeper + kUpgrade));
    ASSERT_TRUE(road.client.WaitForExit(3 * e2e::kStartTimeoutMs)) << ReadText(road.clientLog);
    EXPECT_EQ(road.client.ExitCode(), 0) << ReadText(road.clientLog);
    const std::vector<fs::path> shots = e2e::Screenshots(road.game / "Capture");
    ASSERT_EQ(shots.size(), 1u);
    const e2e::Shot shot = e2e::ReadShot(shots[0]);
    ASSERT_EQ(shot.w, 1024);
    const auto dark = [](uint32_t p) {
        return (p >> 16 & 0xFF) < 0x60 && (p >> 8 & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
    };
    const auto light = [](uint32_t p) { return (p >> 16 & 0xFF) > 0xE0 && (p >> 8 & 0xFF) > 0xE0; };
    // Window 24 at (549, 157), 228 wide: the recipe lines are written in
    // black from (14, 218) on their light ground, which ends left of the
    // scroll track.
    EXPECT_GT(shot.CountIf(563, 375, 757, 487, dark), 300) << "the recipe lines";
    EXPECT_GT(shot.CountIf(563, 375, 757, 487, light), 10000) << "their ground";

    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

// Forger's steel gloves (serial 120214) lie at inventory position 35, at
// (107, 441) of window 6, and the shining stone (serial 120215) at 36, at
// (135, 441). The gloves go into the item slot, the stone into the first
// material slot (2), and OK (9) asks; the stone leaves its bag cell.
constexpr const char* kUpgradeAsked = R"(point 300 446
wait window 24
wait window 6
wait item inventory 36 120215
frames 5
wpoint 6 107 441
click 24 1
frames 3
wpoint 6 135 441
click 24 2
frames 3
click 24 9
wait item inventory 36 0
mark upgraded
close
)";

TEST(WindowsByMouseE2eTest, AnItemAndItsMaterialPlacedByMouseAreUpgraded) {
    e2e::SampleRoad road{"verholt-e2e-upgrade-asked"};
    ASSERT_TRUE(road.StartServer({"--zone", kZone}, {"screen=2"}));
    ASSERT_TRUE(
        road.StartClient(e2e::ToCharacterSelectAs("upgrade", "upgrade") + kToShopkeeper + kUpgradeAsked,
                         "none", {e2e::kNullGfx}));
    const fs::path& log = road.clientLog;
    ASSERT_TRUE(WaitForText(log, "script: mark upgraded", road.client, 3 * e2e::kStartTimeoutMs))
        << ReadText(log);
    EXPECT_TRUE(WaitForText(road.serverOut, "CM_426 kind 0: item 120214 rises to level 1", road.server,
                            e2e::kStartTimeoutMs))
        << ReadText(road.serverOut);

    road.client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

// Vial's booster slot 0 is empty; the kind-0 consumable (serial 117012) at
// inventory position 20 lies at (135, 385) of window 6. Lifted and clicked
// onto booster slot 1's control (2), it fills the slot.
constexpr const char* kBooster = R"(frames 5
click 2 0
click 2 9
wait mode 2
wait item inventory 20 117012
key I
wait window 6
frames 5
wpoint 6 135 385
click 6 2
wait booster 0 268475648 250
wait item inventory 20 0
mark filled
close
)";

TEST(WindowsByMouseE2eTest, AConsumableClickedOntoAnEmptyBoosterSlotFillsIt) {
    e2e::SampleRoad road{"verholt-e2e-booster-click"};
    ASSERT_TRUE(road.StartServer({}, {"screen=2"}));
    ASSERT_TRUE(
        road.StartClient(e2e::ToCharacterSelectAs("vial", "vial") + kBooster, "none", {e2e::kNullGfx}));
    const fs::path& log = road.clientLog;
    ASSERT_TRUE(WaitForText(log, "script: mark filled", road.client, 3 * e2e::kStartTimeoutMs))
        << ReadText(log);
    const std::string served = ReadText(road.serverOut);
    EXPECT_NE(served.find("CM_282 puts item 268475648 serial 117012 into booster slot 0"), std::string::npos)
        << served;

    road.client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace windowsbymousee2etest
