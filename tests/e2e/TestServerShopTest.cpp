// The test server's NPC shop and item hand-overs, driven by scripted
// connections and its control lines: the shop line opens a shop, purchases
// fill the inventory until it is full or the money is short, an owned item
// is used up one use at a time and an item moves to another character.
#include "ChildProcess.h"
#include "ScriptedZoneClient.h"
#include "net/ZoneEntry.h"

#include <gtest/gtest.h>

namespace servershoptest {

using e2e::ScriptedZoneClient;
using Msg = ScriptedZoneClient::Msg;

// The accounts of accounts.txt: Picker (level 30, the scroll of ten uses at
// position 30 with serial 1110 * 100 + 14), Taker (level 20) and Pauper
// (level 0, no money).
constexpr int32_t kPicker = 1110, kTaker = 1111, kPauper = 1112;
constexpr int32_t kScrollSerial = 111014, kScrollCode = 0x100D9F19;
// Picker's first inventory entry (position 1).
constexpr int32_t kFirstSerial = 111009, kFirstCode = 3010;

class TestServerShopTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(dir.path / "zone.txt") << "map 1 64\n";
        ASSERT_TRUE(
            zoneentry::StartServer(server, dir.path, (dir.path / "zone.txt").string(), loginPort, true));
    }
    void TearDown() override { server.Stop(SIGTERM, e2e::kStopTimeoutMs); }

    bool Logged(const std::string& text) {
        return e2e::WaitForText(dir.path / "server.out", text, server, e2e::kStartTimeoutMs);
    }
    std::string Out() { return e2e::ReadText(dir.path / "server.out"); }

    e2e::TempFolder dir{"verholt-testserver-shop"};
    e2e::Child server;
    uint16_t loginPort = 0;
};

TEST_F(TestServerShopTest, AShopLineOpensTheShopAndPurchasesFillTheInventory) {
    ScriptedZoneClient a, poor;
    ASSERT_EQ(a.Enter(loginPort, "pickupgift", "pickupgift", 0), kTaker) << Out();
    ASSERT_TRUE(server.Write("shop 1111 9\n"));
    const Msg shop = a.WaitFor(272);
    ASSERT_EQ(shop.size(), 12u) << Out();
    EXPECT_EQ(shop[8], 0) << "result 0: a shop";
    EXPECT_EQ(shop[9], 9);
    ASSERT_TRUE(server.Write("shop 1999 9\n"));
    EXPECT_TRUE(Logged("refused: shop line \"shop 1999 9\""));

    // Positions 0, 1 and 3 hold the start set: the first purchase lands on
    // 2, the other 140 free positions of the 144 fill, then it is full.
    for (int bought = 0; bought < 141; ++bought) {
        ASSERT_TRUE(a.SendInts(290, 32, {{8, kScrollCode}, {12, 1}, {16, 9}}));
        const Msg answer = a.WaitFor(291);
        ASSERT_EQ(answer.size(), 28u) << bought << Out();
        EXPECT_EQ(ScriptedZoneClient::IntAt(answer, 8), kScrollCode);
        if (bought == 0) {
            EXPECT_EQ(ScriptedZoneClient::IntAt(answer, 20), 2);
            EXPECT_EQ(answer[24], 100) << "the durability byte";
        }
    }
    ASSERT_TRUE(a.SendInts(290, 32, {{8, kScrollCode}, {12, 1}, {16, 9}}));
    const Msg full = a.WaitFor(292);
    ASSERT_EQ(full.size(), 12u) << Out();
    EXPECT_EQ(full[8], 1) << "the inventory is full";

    // No money: refused with 0.
    ASSERT_EQ(poor.Enter(loginPort, "pickupgift", "pickupgift", 1), kPauper) << Out();
    ASSERT_TRUE(poor.SendInts(290, 32, {{8, kScrollCode}, {12, 1}, {16, 9}}));
    const Msg refused = poor.WaitFor(292);
    ASSERT_EQ(refused.size(), 12u) << Out();
    EXPECT_EQ(refused[8], 0) << "money short";
}

TEST_F(TestServerShopTest, UsesSpendAnOwnedItemAndItemsMoveToAnotherCharacter) {
    ScriptedZoneClient a, b;
    ASSERT_EQ(a.Enter(loginPort, "pickup", "pickup", 0), kPicker) << Out();
    ASSERT_EQ(b.Enter(loginPort, "pickupgift", "pickupgift", 0), kTaker) << Out();

    // Nine uses leave one each; the tenth takes the scroll.
    for (int left = 9; left >= 1; --left) {
        ASSERT_TRUE(a.SendInts(319, 16, {{8, 73}, {12, kScrollSerial}}));
        const Msg worn = a.WaitFor(404);
        ASSERT_EQ(worn.size(), 20u) << Out();
        EXPECT_EQ(ScriptedZoneClient::IntAt(worn, 8), kScrollCode);
        EXPECT_EQ(ScriptedZoneClient::IntAt(worn, 12), kScrollSerial);
        EXPECT_EQ(ScriptedZoneClient::IntAt(worn, 16), left);
    }
    ASSERT_TRUE(a.SendInts(319, 16, {{8, 73}, {12, kScrollSerial}}));
    const Msg gone = a.WaitFor(285);
    ASSERT_EQ(gone.size(), 16u) << Out();
    EXPECT_EQ(ScriptedZoneClient::IntAt(gone, 12), kScrollSerial);
    EXPECT_EQ(ScriptedZoneClient::IntAt(a.WaitFor(404), 16), 0);
    // Used up: the next use is answered as not owned.
    ASSERT_TRUE(a.SendInts(319, 16, {{8, 73}, {12, kScrollSerial}}));
    EXPECT_EQ(a.WaitFor(301).size(), 8u) << Out();

    // The first inventory item goes to Taker.
    ASSERT_TRUE(a.SendInts(423, 20, {{8, kTaker}, {12, kFirstCode}, {16, kFirstSerial}}));
    const Msg given = a.WaitFor(285);
    ASSERT_EQ(given.size(), 16u) << Out();
    EXPECT_EQ(ScriptedZoneClient::IntAt(given, 8), kFirstCode);
    EXPECT_EQ(ScriptedZoneClient::IntAt(given, 12), kFirstSerial);
    const Msg received = b.WaitFor(288);
    ASSERT_EQ(received.size(), 28u) << Out();
    EXPECT_EQ(ScriptedZoneClient::IntAt(received, 8), kFirstCode);
    EXPECT_EQ(ScriptedZoneClient::IntAt(received, 12), kFirstSerial);
    EXPECT_EQ(received[16], 1) << "sub-type 1";
    EXPECT_EQ(ScriptedZoneClient::IntAt(received, 20), 2) << "Taker's first free position";

    // Not owned any more, or to nobody in the zone: SM_301. The points form
    // stays a logged request.
    ASSERT_TRUE(a.SendInts(423, 20, {{8, kTaker}, {12, kFirstCode}, {16, kFirstSerial}}));
    EXPECT_EQ(a.WaitFor(301).size(), 8u) << Out();
    ASSERT_TRUE(b.SendInts(423, 20, {{8, 1999}, {12, kFirstCode}, {16, kFirstSerial}}));
    EXPECT_EQ(b.WaitFor(301).size(), 8u) << Out();
    ASSERT_TRUE(a.SendInts(423, 20, {{8, kTaker}, {12, 100}, {16, 5}}));
    EXPECT_TRUE(Logged("points gift to 1111: 5 (100)")) << Out();
}

} // namespace servershoptest
