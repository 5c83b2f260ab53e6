// The test server's record of a character's money against what the client
// reckons: on the sample folder it charges and pays the item table's prices
// (a purchase, a sale), the journey's price of the travel list, a letter's
// money and postage, the upgrade's cost and the charm maker's fee, each
// charge told by the lost-amount notice (SM_424 kind 100), and it logs the
// record after every change.
#include "ChildProcess.h"
#include "SampleRoad.h"
#include "ScriptedZoneClient.h"
#include "net/ZoneEntry.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace servermoneytest {

using e2e::ScriptedZoneClient;
using Msg = ScriptedZoneClient::Msg;

// Trader (level 30: 30000), Forger (level 10: 10000; steel gloves and a
// shining stone, serials 1202 * 100 + 14 and + 15) and Charmer (level 10:
// 10000; three charm materials from serial 1181 * 100 + 14).
constexpr int32_t kTrader = 1113, kForger = 1202, kCharmer = 1181;
constexpr int32_t kGloves = 0x10006200, kGlovesSerial = 120214, kStoneSerial = 120215;
constexpr int32_t kCharmMaterial = 0x10009E0F, kCharmSerial = 118114, kStone = 0x10009F1B;
constexpr int32_t kShield = 0x10003400; // price 300 in the sample's item table
// Mender (level 10: 10000): a leather helmet at durability 5 of its cost
// level 20 (required level 20: 15 x 9 x 20 = 2700 to mend) and a battle axe
// at 10 of 100 (90 x 9 x 100 = 81000), serials 1183 * 100 + 14 and + 15.
constexpr int32_t kMender = 1183, kHelmetSerial = 118314, kAxeSerial = 118315;
constexpr int kShopOfTheSmith = 1;

class TestServerMoneyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fixtures::WriteSampleFolder(game));
        std::ofstream(dir.path / "zone.txt") << "map 1 64\nservice 55 kind 5\nteleport 5 0 1 1556\n";
        // The game folder's settings: the prices come from its pack.
        ASSERT_TRUE(zoneentry::StartServer(server, dir.path, (dir.path / "zone.txt").string(), loginPort,
                                           false, {"--config", (game / "Verholt.ini").string()}));
    }
    void TearDown() override { server.Stop(SIGTERM, e2e::kStopTimeoutMs); }

    bool Logged(const std::string& text) {
        return e2e::WaitForText(dir.path / "server.out", text, server, e2e::kStartTimeoutMs);
    }
    std::string Out() { return e2e::ReadText(dir.path / "server.out"); }
    // The lost-amount notice of a charge.
    static bool IsCharge(const Msg& m, int32_t nAmount) {
        return m.size() == 28 && ScriptedZoneClient::IntAt(m, 12) == 100 &&
               ScriptedZoneClient::IntAt(m, 16) == nAmount && m[20] == 0;
    }

    e2e::TempFolder dir{"verholt-testserver-money"};
    const std::filesystem::path game = dir.path / "game";
    e2e::Child server;
    uint16_t loginPort = 0;
};

TEST_F(TestServerMoneyTest, PurchaseSaleJourneyAndLetterCostWhatTheClientShows) {
    ScriptedZoneClient a;
    ASSERT_EQ(a.Enter(loginPort, "itemsone", "itemsone", 0), kTrader) << Out();

    // The shield costs its price and comes with the durability the shop
    // shows (its cost level, 10); it sells for two fifths of the price.
    ASSERT_TRUE(a.SendInts(290, 32, {{8, kShield}, {12, 1}, {16, kShopOfTheSmith}, {20, 4}}));
    const Msg bought = a.WaitFor(291);
    ASSERT_EQ(bought.size(), 28u) << Out();
    EXPECT_EQ(bought[24], 10) << "the durability byte";
    EXPECT_TRUE(Logged("money of 1113 is 29700")) << Out();
    ASSERT_TRUE(a.SendInts(299, 20, {{8, kShield}, {16, ScriptedZoneClient::IntAt(bought, 12)}}));
    ASSERT_FALSE(a.WaitFor(300).empty()) << Out();
    EXPECT_TRUE(Logged("money of 1113 is 29820")) << Out();

    // The first line of the travel list costs 500.
    ASSERT_TRUE(a.SendInts(273, 16, {{8, 5}, {12, -1}}));
    ASSERT_FALSE(a.WaitFor(424, [](const Msg& m) { return IsCharge(m, 500); }).empty()) << Out();
    EXPECT_TRUE(Logged("money of 1113 is 29320")) << Out();
    ASSERT_FALSE(a.WaitFor(SM_WARP).empty()) << Out();

    // A letter of 1000 costs it and the postage of 10000 and 2 % (10020).
    ASSERT_TRUE(a.SendInts(459, 492, {{488, 1000}}));
    const Msg sent = a.WaitFor(457);
    ASSERT_EQ(sent.size(), 16u) << Out();
    EXPECT_EQ(ScriptedZoneClient::IntAt(sent, 8), 0) << "sent";
    EXPECT_TRUE(Logged("money of 1113 is 18300")) << Out();
    // One the money does not cover is refused and costs nothing.
    ASSERT_TRUE(a.SendInts(459, 492, {{488, 10000}}));
    const Msg refused = a.WaitFor(457);
    ASSERT_EQ(refused.size(), 16u) << Out();
    EXPECT_EQ(ScriptedZoneClient::IntAt(refused, 8), 7) << "refused: money short";
    EXPECT_EQ(Out().find("money of 1113 is 8"), std::string::npos) << Out();
}

TEST_F(TestServerMoneyTest, UpgradeAndCharmCostWhatTheirWindowsShow) {
    // An upgrade with the shining stone costs 1000 (level 0 + 1), whatever
    // comes of it.
    ScriptedZoneClient forger;
    ASSERT_EQ(forger.Enter(loginPort, "upgrade", "upgrade", 0), kForger) << Out();
    ASSERT_TRUE(forger.SendInts(426, 52, {{8, 0}, {12, kGloves}, {16, kGlovesSerial}, {28, kStoneSerial}}));
    ASSERT_FALSE(forger.WaitFor(424, [](const Msg& m) { return IsCharge(m, 1000); }).empty()) << Out();
    ASSERT_FALSE(forger.WaitFor(426).empty()) << Out();
    EXPECT_TRUE(Logged("money of 1202 is 9000")) << Out();

    // The charm maker's fee of 1000.
    ScriptedZoneClient charmer;
    ASSERT_EQ(charmer.Enter(loginPort, "charm", "charm", 0), kCharmer) << Out();
    ASSERT_TRUE(charmer.SendInts(435, 92,
                                 {{8, kStone},
                                  {12, kCharmMaterial},
                                  {16, kCharmMaterial},
                                  {20, kCharmMaterial},
                                  {52, kCharmSerial},
                                  {56, kCharmSerial + 1},
                                  {60, kCharmSerial + 2}}));
    ASSERT_FALSE(charmer.WaitFor(424, [](const Msg& m) { return IsCharge(m, 1000); }).empty()) << Out();
    EXPECT_TRUE(Logged("money of 1181 is 9000")) << Out();
}

// The repair request (CM_337) mends for the cost its window shows: the
// durability back to the cost level (SM_336), the charge told (SM_424),
// then SM_337. Each refusal changes nothing and is told by its server
// message: nothing worn down (29), the money short (28), an item not owned
// or not repairable (30).
TEST_F(TestServerMoneyTest, RepairMendsForItsCostAndEveryRefusalIsTold) {
    ScriptedZoneClient a;
    ASSERT_EQ(a.Enter(loginPort, "repair", "repair", 0), kMender) << Out();
    ASSERT_TRUE(a.SendInts(337, 16, {{12, kHelmetSerial}}));
    const Msg mended = a.WaitFor(336);
    ASSERT_EQ(mended.size(), 16u) << Out();
    EXPECT_EQ(ScriptedZoneClient::IntAt(mended, 8), kHelmetSerial);
    EXPECT_EQ(mended[13], 20) << "the durability, back to the cost level";
    ASSERT_FALSE(a.WaitFor(424, [](const Msg& m) { return IsCharge(m, 2700); }).empty()) << Out();
    ASSERT_FALSE(a.WaitFor(337).empty()) << Out();
    EXPECT_TRUE(Logged("money of 1183 is 7300")) << Out();

    const struct {
        const char* what;
        int32_t nSerial;
        int32_t nServerMessage;
    } kRefused[] = {
        {"the helmet again: nothing worn down", kHelmetSerial, 29},
        {"the axe costs more than the 7300 left", kAxeSerial, 28},
        {"an item not owned", 999, 30},
        {"all worn items: none the item table lists", -1, 29},
        {"a horse item: not repairable", 118311, 30},
    };
    for (const auto& r : kRefused) {
        ASSERT_TRUE(a.SendInts(337, 16, {{12, r.nSerial}})) << r.what;
        const Msg told = a.WaitFor(415);
        ASSERT_EQ(told.size(), 12u) << r.what << "\n" << Out();
        EXPECT_EQ(ScriptedZoneClient::IntAt(told, 8), r.nServerMessage) << r.what;
    }
    // Worn in slot 0, the axe counts in the request for all worn items: still
    // short. The sum is the window's: the start set's five other pieces lie
    // above their cost level (durability 100 of 10) and count 90 x 59 less.
    ASSERT_TRUE(a.SendInts(282, 20, {{8, 0x10011101}, {12, kAxeSerial}, {16, 1}}));
    ASSERT_FALSE(a.WaitFor(283).empty()) << Out();
    ASSERT_TRUE(a.SendInts(337, 16, {{12, -1}}));
    const Msg allShort = a.WaitFor(415);
    ASSERT_EQ(allShort.size(), 12u) << Out();
    EXPECT_EQ(ScriptedZoneClient::IntAt(allShort, 8), 28);
    EXPECT_TRUE(Logged("CM_337 refused: serial -1 costs 75690, the character has 7300")) << Out();
    for (const Msg& m : a.Seen())
        EXPECT_FALSE((m[0] | m[1] << 8) == 424 && !IsCharge(m, 2700)) << "a refused repair charged";
    const std::string out = Out();
    EXPECT_EQ(out.find("CM_337 charges"), out.rfind("CM_337 charges")) << out;
    EXPECT_EQ(out.find("mends item 268505345"), std::string::npos) << "the axe stays worn\n" << out;
}

} // namespace servermoneytest
