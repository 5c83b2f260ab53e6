// The test server's item changes, driven by scripted connections: a
// consumable used by kind (CM_319), the gain of a pick-up (SM_424), the
// status values after a blow (SM_406), the friend search's answer (SM_418),
// and the bots' item steps.
#include "ChildProcess.h"
#include "ScriptedZoneClient.h"
#include "net/ZoneEntry.h"
#include "player/CharacterRecord.h"

#include <gtest/gtest.h>

namespace serveritemchangestest {

using e2e::ScriptedZoneClient;
using Msg = ScriptedZoneClient::Msg;

constexpr int32_t kGemma = 1160; // account "dupe": two recovery boosters
constexpr int32_t kRecoveryBooster = 0x10009D09;
constexpr int32_t kLootSword = 0x10001000;

// Loot beside the start, a bot that changes its items, the friend search's result.
constexpr const char* kZone = R"(map 1 64
patrol 100000
npc 7001 1 10,10 400 passive
npc 7002 0 22,22 10 passive
loot 7002 250 0x10001000
step 300 fight 7001 7002 50
bot 9301 Caller 0 0 20 22,25
botstep 400 wear 9301 0x01010001 3
botstep 500 takeoff 9301 0x01010001
botstep 600 itemoff 9301 0x01010001 77
friendsearch 204
)";

int TypeOf(const Msg& m) {
    return m.size() < 2 ? -1 : (m[0] | m[1] << 8);
}

class TestServerItemChangesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(dir.path / "zone.txt") << kZone;
        ASSERT_TRUE(zoneentry::StartServer(server, dir.path, (dir.path / "zone.txt").string(), loginPort));
    }
    void TearDown() override { server.Stop(SIGTERM, e2e::kStopTimeoutMs); }
    std::string Out() { return e2e::ReadText(dir.path / "server.out"); }

    e2e::TempFolder dir{"verholt-e2e-itemchanges"};
    e2e::Child server;
    uint16_t loginPort = 0;
};

TEST_F(TestServerItemChangesTest, ConsumablesPickUpsBlowsAndTheFriendSearch) {
    ScriptedZoneClient a;
    ASSERT_EQ(a.Enter(loginPort, "dupe", "dupe", 0), kGemma) << Out();
    CharacterRecord record = {};
    for (const Msg& m : a.Seen())
        if (TypeOf(m) == LSM_CHARACTER_INFO && ScriptedZoneClient::IntAt(m, 16) == kGemma)
            record = ReadCharacterRecord(m.data() + 16);
    const PackedItem potion = record.inventory[20];
    ASSERT_EQ(potion.nItemCode, kRecoveryBooster);
    ASSERT_EQ(potion.byPosition, 20);
    EXPECT_EQ(record.equipment[2].nSerial, 777);

    // The booster is used once: SM_285 and SM_404 with its key; a second
    // use of the same serial and a kind without that item are refused.
    ASSERT_TRUE(a.SendInts(319, 16, {{8, 2}, {12, potion.nSerial}}));
    const Msg used = a.WaitFor(285);
    ASSERT_EQ(used.size(), 16u) << Out();
    EXPECT_EQ(ScriptedZoneClient::IntAt(used, 8), kRecoveryBooster);
    EXPECT_EQ(ScriptedZoneClient::IntAt(used, 12), potion.nSerial);
    const Msg gone = a.WaitFor(404);
    ASSERT_EQ(gone.size(), 20u);
    EXPECT_EQ(ScriptedZoneClient::IntAt(gone, 12), potion.nSerial);
    ASSERT_TRUE(a.SendInts(319, 16, {{8, 2}, {12, potion.nSerial}}));
    ASSERT_TRUE(a.SendInts(319, 16, {{8, 3}, {12, record.inventory[21].nSerial}}));
    ASSERT_TRUE(e2e::WaitForText(dir.path / "server.out", "CM_319 refused: no item of kind 3", server,
                                 e2e::kStartTimeoutMs))
        << Out();
    EXPECT_NE(Out().find("CM_319 refused: no item of kind 2 with serial " + std::to_string(potion.nSerial)),
              std::string::npos);

    // The loot: the coins are gained as an amount, the sword at the first free position.
    const Msg coins = a.WaitFor(286, [](const Msg& m) { return ScriptedZoneClient::IntAt(m, 8) == 1; });
    const Msg sword =
        a.WaitFor(286, [](const Msg& m) { return ScriptedZoneClient::IntAt(m, 8) == kLootSword; });
    ASSERT_FALSE(coins.empty()) << Out();
    ASSERT_FALSE(sword.empty());
    for (const Msg* drop : {&coins, &sword})
        ASSERT_TRUE(a.SendInts(287, 24,
                               {{8, ScriptedZoneClient::IntAt(*drop, 8)},
                                {12, ScriptedZoneClient::IntAt(*drop, 12)},
                                {16, ScriptedZoneClient::IntAt(*drop, 16)}}));
    const Msg money = a.WaitFor(424);
    ASSERT_EQ(money.size(), 28u) << Out();
    EXPECT_EQ(ScriptedZoneClient::IntAt(money, 8), kGemma);
    EXPECT_EQ(ScriptedZoneClient::IntAt(money, 12), 100);
    EXPECT_EQ(ScriptedZoneClient::IntAt(money, 16), 250);
    EXPECT_EQ(money[20], 1);
    const Msg item = a.WaitFor(424);
    ASSERT_EQ(item.size(), 28u) << Out();
    EXPECT_EQ(ScriptedZoneClient::IntAt(item, 12), kLootSword);
    EXPECT_NE(ScriptedZoneClient::IntAt(item, 16), 0);
    EXPECT_EQ(item[20], 1);
    EXPECT_EQ(item[21], 2) << "positions 0, 1 and 3 hold the start set";

    // A blow: the two status values.
    ASSERT_TRUE(a.SendInts(344, 20, {{8, 9999}, {12, 0}, {16, 66}}));
    const Msg first = a.WaitFor(406);
    const Msg second = a.WaitFor(406);
    ASSERT_EQ(first.size(), 16u) << Out();
    ASSERT_EQ(second.size(), 16u);
    EXPECT_EQ(first[8], 0);
    EXPECT_EQ(ScriptedZoneClient::IntAt(first, 12), 10);
    EXPECT_EQ(second[8], 1);
    EXPECT_EQ(ScriptedZoneClient::IntAt(second, 12), 90);

    // The friend search.
    Msg search(108, 0);
    search[0] = 418 & 0xFF;
    search[1] = 418 >> 8;
    search[8] = 18;
    ASSERT_TRUE(a.SendBytes(search.data(), static_cast<int>(search.size())));
    const Msg answer = a.WaitFor(418);
    ASSERT_EQ(answer.size(), 12u) << Out();
    EXPECT_EQ(answer[8], 204);
}

TEST_F(TestServerItemChangesTest, TheBotsItemSteps) {
    ScriptedZoneClient a;
    ASSERT_EQ(a.Enter(loginPort, "hero", "secret", 0), 1001) << Out();
    const Msg wear = a.WaitFor(283);
    ASSERT_EQ(wear.size(), 28u) << Out();
    EXPECT_EQ(ScriptedZoneClient::IntAt(wear, 8), 9301);
    EXPECT_EQ(ScriptedZoneClient::IntAt(wear, 12), 0x01010001);
    EXPECT_EQ(ScriptedZoneClient::IntAt(wear, 20), 1000);
    EXPECT_EQ(wear[25], 3);
    const Msg off = a.WaitFor(281);
    ASSERT_EQ(off.size(), 20u);
    EXPECT_EQ(ScriptedZoneClient::IntAt(off, 8), 9301);
    EXPECT_EQ(ScriptedZoneClient::IntAt(off, 12), 0x01010001);
    const Msg lost = a.WaitFor(422);
    ASSERT_EQ(lost.size(), 24u);
    EXPECT_EQ(ScriptedZoneClient::IntAt(lost, 8), 9301);
    EXPECT_EQ(ScriptedZoneClient::IntAt(lost, 16), 77);
}

} // namespace serveritemchangestest
