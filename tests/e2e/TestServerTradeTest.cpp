// The test server's trade, warehouse, upgrade and item-result replies: the
// control lines send each reply form, the upgrade request (CM_426) takes its
// materials and is answered by turns, the charm request (CM_435) alternately
// makes its product and is refused.
#include "ChildProcess.h"
#include "ScriptedZoneClient.h"
#include "net/ZoneEntry.h"
#include "player/CharacterRecord.h"

#include <gtest/gtest.h>

namespace servertradetest {

using e2e::ScriptedZoneClient;
using Msg = ScriptedZoneClient::Msg;

constexpr int32_t kAria = 1001;
// Aria's inventory entries 0, 3 and 10 (positions 1, 3 and 0).
constexpr int32_t kFirst = 100109, kSecond = 100110, kThird = 100111;

int TypeOf(const Msg& m) {
    return m.size() < 2 ? -1 : (m[0] | m[1] << 8);
}

int32_t At(const Msg& m, size_t offset) {
    return ScriptedZoneClient::IntAt(m, offset);
}

class TestServerTradeTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(dir.path / "zone.txt") << "map 1 64\n";
        ASSERT_TRUE(
            zoneentry::StartServer(server, dir.path, (dir.path / "zone.txt").string(), loginPort, true));
    }
    void TearDown() override { server.Stop(SIGTERM, e2e::kStopTimeoutMs); }
    bool Line(const std::string& line, const std::string& answer) {
        return server.Write(line + "\n") &&
               e2e::WaitForText(dir.path / "server.out", answer, server, e2e::kStartTimeoutMs);
    }
    std::string Out() { return e2e::ReadText(dir.path / "server.out"); }

    e2e::TempFolder dir{"verholt-testserver-trade"};
    e2e::Child server;
    uint16_t loginPort = 0;
};

TEST_F(TestServerTradeTest, ControlLinesSendEachReplyForm) {
    ScriptedZoneClient a;
    ASSERT_EQ(a.Enter(loginPort, "hero", "secret", 0), kAria) << Out();

    ASSERT_TRUE(Line("trade 1001 1 1002 77 0x10001001 0x00A50703 4", "trade line sends SM_271")) << Out();
    const Msg trade = a.WaitFor(271);
    ASSERT_EQ(trade.size(), 32u);
    EXPECT_EQ(trade[8], 1);
    EXPECT_EQ(At(trade, 12), 1002);
    EXPECT_EQ(At(trade, 16), 77);
    EXPECT_EQ(At(trade, 20), 0x10001001);
    EXPECT_EQ(At(trade, 24), 0x00A50703);
    EXPECT_EQ(trade[28], 4);

    ASSERT_TRUE(Line("warehouse 1001 255 0x10001001 78 1 10 40 6 0x93", "warehouse line sends SM_413"));
    const Msg stored = a.WaitFor(413);
    ASSERT_EQ(stored.size(), 24u);
    EXPECT_EQ(At(stored, 8), 0x10001001);
    EXPECT_EQ(At(stored, 16), 78);
    EXPECT_EQ((std::vector<int>{stored[12], stored[13], stored[14], stored[21], stored[22], stored[23]}),
              (std::vector<int>{40, 6, 0x93, 1, 10, 255}));

    ASSERT_TRUE(Line("upgrade 1001 1 3 2", "upgrade line sends SM_426"));
    const Msg plain = a.WaitFor(426);
    ASSERT_EQ(plain.size(), 20u);
    EXPECT_EQ(At(plain, 8), 0);
    EXPECT_EQ(At(plain, 12), 0);
    EXPECT_EQ((std::vector<int>{plain[16], plain[17], plain[18]}), (std::vector<int>{1, 3, 2}));
    ASSERT_TRUE(Line("upgraded 1001 100109 0x10001001 20000", "upgraded line sends SM_426"));
    const Msg named = a.WaitFor(426);
    EXPECT_EQ(At(named, 8), kFirst);
    EXPECT_EQ(At(named, 16), 20000);

    ASSERT_TRUE(Line("itemresult 1001 8 0x10001001 100109 4 0x00C30B09", "itemresult line sends SM_288"));
    const Msg result = a.WaitFor(288);
    ASSERT_EQ(result.size(), 28u);
    EXPECT_EQ(result[16], 8);
    EXPECT_EQ(At(result, 8), 0x10001001);
    EXPECT_EQ(At(result, 12), kFirst);
    EXPECT_EQ(At(result, 20), 4);
    EXPECT_EQ(At(result, 24), 0x00C30B09);

    // Refused: a character not in the zone, a line short of its fields or
    // with a word where a number goes.
    EXPECT_TRUE(Line("trade 1002 7 1001", "refused: trade: character 1002 is not in the zone"));
    EXPECT_TRUE(Line("upgrade 1001 1 3", "refused: upgrade line \"upgrade 1001 1 3\" is not of its form"));
    EXPECT_TRUE(Line("itemresult 1001 8 x 1 2 3", "refused: itemresult line"));
}

TEST_F(TestServerTradeTest, UpgradeAndCharmRequestsAreAnsweredByTurns) {
    ScriptedZoneClient a;
    ASSERT_EQ(a.Enter(loginPort, "hero", "secret", 0), kAria) << Out();
    CharacterRecord record = {};
    for (const Msg& m : a.Seen())
        if (TypeOf(m) == LSM_CHARACTER_INFO && At(m, 16) == kAria)
            record = ReadCharacterRecord(m.data() + 16);
    const PackedItem target = record.inventory[0];
    ASSERT_EQ(target.nSerial, kFirst);
    const int level = target.byAttr1;

    // The first request: the material leaves, then the named result with
    // the new level in byte 17.
    ASSERT_TRUE(a.SendInts(426, 52, {{12, target.nItemCode}, {16, kFirst}, {28, kSecond}}));
    const Msg gone = a.WaitFor(285);
    ASSERT_EQ(gone.size(), 16u) << Out();
    EXPECT_EQ(At(gone, 12), kSecond);
    const Msg rose = a.WaitFor(426);
    ASSERT_EQ(rose.size(), 20u);
    EXPECT_EQ(At(rose, 8), kFirst);
    EXPECT_EQ(At(rose, 12), target.nItemCode);
    EXPECT_EQ(rose[16], 0);
    EXPECT_EQ(rose[17], level + 1);
    // Then plain result 1 with sub-codes 1, 2, 3 (3 with one level lost).
    for (int sub = 1; sub <= 3; ++sub) {
        ASSERT_TRUE(a.SendInts(426, 52, {{12, target.nItemCode}, {16, kFirst}}));
        const Msg failed = a.WaitFor(426);
        ASSERT_EQ(failed.size(), 20u) << sub;
        EXPECT_EQ(At(failed, 8), 0);
        EXPECT_EQ((std::vector<int>{failed[16], failed[17], failed[18]}),
                  (std::vector<int>{1, sub, sub == 3 ? 1 : 0}));
    }
    // A target the character does not own is refused.
    ASSERT_TRUE(a.SendInts(426, 52, {{12, target.nItemCode}, {16, kSecond}}));
    EXPECT_EQ(a.WaitFor(426)[16], 2);
    // The NPC service's form of 426 is not an upgrade.
    ASSERT_TRUE(a.SendInts(426, 52, {{8, 4}, {16, 1}}));
    EXPECT_TRUE(
        e2e::WaitForText(dir.path / "server.out", "item service 4 choice 1", server, e2e::kStartTimeoutMs));

    // The charm: made (its material gone, the fee of 1000 lost, the product
    // at a free position), then refused with 201.
    constexpr int32_t kProduct = 0x10019E3B;
    ASSERT_TRUE(a.SendInts(435, 92, {{8, kProduct}, {12, record.inventory[10].nItemCode}, {52, kThird}}));
    EXPECT_EQ(At(a.WaitFor(404), 12), kThird);
    const Msg fee = a.WaitFor(424);
    ASSERT_EQ(fee.size(), 28u) << Out();
    EXPECT_EQ(At(fee, 8), kAria);
    EXPECT_EQ(At(fee, 12), 100) << "an amount";
    EXPECT_EQ(At(fee, 16), 1000);
    EXPECT_EQ(fee[20], 0) << "lost";
    const Msg made = a.WaitFor(288);
    ASSERT_EQ(made.size(), 28u) << Out();
    EXPECT_EQ(made[16], 2);
    EXPECT_EQ(At(made, 8), kProduct);
    EXPECT_NE(At(made, 12), 0);
    EXPECT_GE(At(made, 20), 0);
    EXPECT_LT(At(made, 20), 144);
    ASSERT_TRUE(a.SendInts(435, 92, {{8, kProduct}}));
    const Msg refused = a.WaitFor(288);
    EXPECT_EQ(refused[16], 3);
    EXPECT_EQ(At(refused, 8), 201);
}

} // namespace servertradetest
