// The test server's answers to the item windows: moves inside the
// inventory, unequip and equip, selling, the warehouse's items and money,
// and a trade between two scripted connections.
#include "ChildProcess.h"
#include "ScriptedZoneClient.h"
#include "net/ZoneEntry.h"

#include <cstring>
#include <gtest/gtest.h>

namespace serveritemwindowstest {

using e2e::ScriptedZoneClient;
using Msg = ScriptedZoneClient::Msg;

// accounts.txt: Trader (job 0, level 30) and Dealer (job 4, level 30), each
// with the start set: equipment part 0 (code 1000 + job, serial id * 100 +
// 1), the inventory items 3010 at position 1 (serial + 9) and 3020 at
// position 3 (serial + 10), 30000 money; the account's storage holds 1234.
constexpr int32_t kTrader = 1113, kDealer = 1114;
constexpr int32_t kWorn = 111301, kWornCode = 1000;
constexpr int32_t kFirst = 111309, kFirstCode = 3010;
constexpr int32_t kSecond = 111310, kSecondCode = 3020;
constexpr int32_t kDealerFirst = 111409;
constexpr int32_t kHorse = 111311, kHorseCode = 0x10009F23; // the start set's horse item

int32_t At(const Msg& m, size_t offset) {
    return ScriptedZoneClient::IntAt(m, offset);
}

class TestServerItemWindowsTest : public ::testing::Test {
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

    e2e::TempFolder dir{"verholt-testserver-itemwindows"};
    e2e::Child server;
    uint16_t loginPort = 0;
};

TEST_F(TestServerItemWindowsTest, MovesEquipAndSell) {
    ScriptedZoneClient a;
    ASSERT_EQ(a.Enter(loginPort, "itemsone", "itemsone", 0), kTrader) << Out();

    // Inside the inventory: to a free position, then onto a taken one.
    const struct {
        int32_t nTarget;
        uint8_t byMoved;
    } kMoves[] = {{5, 1}, {3, 0}, {144, 0}};
    for (const auto& m : kMoves) {
        ASSERT_TRUE(a.SendInts(379, 28, {{8, kFirstCode}, {12, kFirst}, {16, m.nTarget}}));
        const Msg answer = a.WaitFor(380);
        ASSERT_EQ(answer.size(), 12u) << Out();
        EXPECT_EQ(answer[8], m.byMoved) << m.nTarget;
    }

    // The worn part 0 comes off to position 7, and goes on again into slot 0.
    ASSERT_TRUE(a.SendInts(280, 28, {{8, kWornCode}, {12, 7}, {24, kWorn}}));
    const Msg off = a.WaitFor(281);
    ASSERT_EQ(off.size(), 20u) << Out();
    EXPECT_EQ(At(off, 8), kTrader);
    EXPECT_EQ(At(off, 12), kWornCode);
    EXPECT_EQ(At(off, 16), kWorn);
    ASSERT_TRUE(a.SendInts(282, 20, {{8, kWornCode}, {12, kWorn}, {16, 1}}));
    Msg on = a.WaitFor(283);
    ASSERT_EQ(on.size(), 28u) << Out();
    EXPECT_EQ(At(on, 12), kWornCode);
    EXPECT_EQ(At(on, 16), kWorn) << "the serial at +16";
    EXPECT_EQ(At(on, 20), 1000) << "nothing was worn there";
    EXPECT_EQ(on[24], 0) << "slot group 1 is slot 0";
    // The first item (now at position 5) replaces it: the worn one takes position 5.
    ASSERT_TRUE(a.SendInts(282, 20, {{8, kFirstCode}, {12, kFirst}, {16, 1}}));
    on = a.WaitFor(283);
    EXPECT_EQ(At(on, 16), kFirst) << Out();
    EXPECT_EQ(At(on, 20), 5);
    // Taking off onto a taken position is refused with code 0.
    ASSERT_TRUE(a.SendInts(280, 28, {{8, kFirstCode}, {12, 5}, {24, kFirst}}));
    EXPECT_EQ(At(a.WaitFor(281), 12), 0) << Out();

    // Selling: once, then it is not owned any more.
    ASSERT_TRUE(a.SendInts(299, 20, {{8, kSecondCode}, {16, kSecond}}));
    EXPECT_EQ(a.WaitFor(300).size(), 16u) << Out();
    ASSERT_TRUE(a.SendInts(299, 20, {{8, kSecondCode}, {16, kSecond}}));
    EXPECT_EQ(a.WaitFor(301).size(), 8u) << Out();
    EXPECT_TRUE(Logged("CM_299 sells item 3020 serial 111310 for 50"));
}

TEST_F(TestServerItemWindowsTest, WarehouseItemsAndMoney) {
    ScriptedZoneClient a;
    ASSERT_EQ(a.Enter(loginPort, "itemsone", "itemsone", 0), kTrader) << Out();
    const auto send413 = [&a](int32_t code, int32_t serial, uint8_t source, uint8_t page, uint8_t cell,
                              uint8_t direction) {
        Msg m(20, 0);
        m[0] = 413 & 0xFF;
        m[1] = 413 >> 8;
        std::memcpy(m.data() + 8, &code, 4);
        std::memcpy(m.data() + 12, &serial, 4);
        m[16] = source;
        m[17] = page;
        m[18] = cell;
        m[19] = direction;
        return a.SendBytes(m.data(), 20);
    };
    // The NPC's warehouse: result 4 with code 1.
    ASSERT_TRUE(send413(20, 7, 0, 0, 0, 4));
    Msg m = a.WaitFor(413);
    ASSERT_EQ(m.size(), 24u) << Out();
    EXPECT_EQ(m[23], 4);
    EXPECT_EQ(At(m, 8), 1);
    // Stored at page 2 cell 35, moved to page 3 cell 0, taken out to position 9.
    const struct {
        uint8_t source, page, cell, direction;
        uint8_t wantPage, wantCell;
    } kSteps[] = {{0, 2, 35, 0, 2, 35}, {2, 3, 0, 2, 3, 0}, {3, 0, 9, 1, 0, 9}};
    for (const auto& s : kSteps) {
        ASSERT_TRUE(send413(kFirstCode, kFirst, s.source, s.page, s.cell, s.direction));
        m = a.WaitFor(413);
        ASSERT_EQ(m.size(), 24u) << Out();
        EXPECT_EQ(m[23], s.direction);
        EXPECT_EQ(At(m, 8), kFirstCode);
        EXPECT_EQ(At(m, 16), kFirst);
        EXPECT_EQ(m[21], s.wantPage);
        EXPECT_EQ(m[22], s.wantCell);
    }
    // Stored onto a taken cell: refused; the item goes back to its
    // inventory position by result 1, the log says why.
    ASSERT_TRUE(send413(kSecondCode, kSecond, 0, 0, 12, 0));
    m = a.WaitFor(413);
    ASSERT_EQ(m.size(), 24u) << Out();
    EXPECT_EQ(m[23], 1);
    EXPECT_EQ(At(m, 8), kSecondCode);
    EXPECT_EQ(m[22], 3);
    EXPECT_TRUE(Logged("CM_413 refused: direction 0 item 3020 serial 111310 page 0 cell 12")) << Out();

    // Money: 500 in (1734 stored), 5000 out is more than stored (refused).
    const struct {
        int32_t nDirection, nAmount, nStored;
    } kMoney[] = {{0, 500, 1734}, {1, 5000, 1734}, {1, 734, 1000}};
    for (const auto& c : kMoney) {
        ASSERT_TRUE(a.SendInts(413, 20, {{8, c.nDirection}, {12, c.nAmount}, {16, 3 << 24}}));
        m = a.WaitFor(413);
        ASSERT_EQ(m.size(), 24u) << Out();
        EXPECT_EQ(m[23], 3);
        EXPECT_EQ(At(m, 8), 1);
        EXPECT_EQ(At(m, 16), c.nStored) << c.nAmount;
    }
}

// Each refused item request is answered as the client needs it (the item
// back where the server keeps it, the wait ended) and told to the player by
// its server message (SM_415).
TEST_F(TestServerItemWindowsTest, EveryRefusedItemRequestIsToldByItsServerMessage) {
    ScriptedZoneClient a;
    ASSERT_EQ(a.Enter(loginPort, "itemsone", "itemsone", 0), kTrader) << Out();
    const struct {
        const char* what;
        uint16_t wType, wSize;
        std::vector<std::pair<size_t, int32_t>> ints; // offset, value
        uint16_t wAnswer;
        int nAnswerByte; // offset of a byte the answer must hold, -1 none
        uint8_t byAnswer;
        int32_t nServerMessage;
    } kCases[] = {
        // The storage's cell 12 holds an item: the bag's second item goes back to position 3.
        {"store onto a taken cell",
         413,
         20,
         {{8, kSecondCode}, {12, kSecond}, {16, 12 << 16}},
         413,
         23,
         1,
         22},
        // A horse item is never stored: back to its position 0.
        {"store a horse", 413, 20, {{8, kHorseCode}, {12, kHorse}, {16, 3 << 16}}, 413, 23, 1, 22},
        {"take out what is not stored",
         413,
         20,
         {{8, kFirstCode}, {12, 999}, {16, 9 << 16 | 1 << 24}},
         413,
         23,
         3,
         23},
        {"store more money than owned", 413, 20, {{8, 0}, {12, 40000}, {16, 3 << 24}}, 413, 23, 3, 24},
        {"take more money than stored", 413, 20, {{8, 1}, {12, 5000}, {16, 3 << 24}}, 413, 23, 3, 25},
        {"offer outside a trade", 271, 20, {{8, 1}, {12, kFirst}, {16, 0}}, 271, 8, 10, 26},
        {"sell what is not owned", 299, 20, {{8, kFirstCode}, {16, 999}}, 301, -1, 0, 27},
    };
    for (const auto& c : kCases) {
        Msg request(c.wSize, 0);
        request[0] = static_cast<uint8_t>(c.wType & 0xFF);
        request[1] = static_cast<uint8_t>(c.wType >> 8);
        for (const auto& [at, value] : c.ints)
            std::memcpy(request.data() + at, &value, sizeof(value));
        ASSERT_TRUE(a.SendBytes(request.data(), c.wSize)) << c.what;
        const Msg answer = a.WaitFor(c.wAnswer);
        ASSERT_FALSE(answer.empty()) << c.what << "\n" << Out();
        if (c.nAnswerByte >= 0) {
            EXPECT_EQ(answer[static_cast<size_t>(c.nAnswerByte)], c.byAnswer) << c.what;
        }
        const Msg told = a.WaitFor(415, nullptr, 30000);
        ASSERT_EQ(told.size(), 12u) << c.what << "\n" << Out();
        EXPECT_EQ(At(told, 8), c.nServerMessage) << c.what;
    }
}

TEST_F(TestServerItemWindowsTest, TradeBetweenTwoConnections) {
    ScriptedZoneClient a, b;
    ASSERT_EQ(a.Enter(loginPort, "itemsone", "itemsone", 0), kTrader) << Out();
    ASSERT_EQ(b.Enter(loginPort, "itemstwo", "itemstwo", 0), kDealer) << Out();
    const auto op = [](uint8_t byOp) {
        return [byOp](const Msg& m) { return m.size() == 32 && m[8] == byOp; };
    };

    // Asked and accepted: both windows open on the other.
    ASSERT_TRUE(a.SendInts(271, 20, {{8, 0}, {12, kDealer}}));
    EXPECT_EQ(At(b.WaitFor(271, op(0)), 12), kTrader) << Out();
    ASSERT_TRUE(b.SendInts(271, 20, {{8, 6}, {12, kTrader}, {16, 1}}));
    EXPECT_EQ(At(a.WaitFor(271, op(7)), 12), kDealer) << Out();
    EXPECT_EQ(At(b.WaitFor(271, op(7)), 12), kTrader);

    // Trader offers its first item at cell 20; Dealer offers 700 money.
    ASSERT_TRUE(a.SendInts(271, 20, {{8, 1}, {12, kFirst}, {16, 20}}));
    for (ScriptedZoneClient* c : {&a, &b}) {
        const Msg offer = c->WaitFor(271, op(1));
        ASSERT_EQ(offer.size(), 32u) << Out();
        EXPECT_EQ(At(offer, 12), kTrader);
        EXPECT_EQ(At(offer, 16), kFirst);
        EXPECT_EQ(At(offer, 20), kFirstCode);
        EXPECT_EQ(offer[28], 20);
    }
    ASSERT_TRUE(b.SendInts(271, 20, {{8, 3}, {12, 700}}));
    EXPECT_EQ(At(a.WaitFor(271, op(3)), 16), 700) << Out();

    // Confirming before both locks does nothing; both lock, both confirm.
    ASSERT_TRUE(a.SendInts(271, 20, {{8, 7}, {12, -1}}));
    for (ScriptedZoneClient* c : {&a, &b})
        ASSERT_TRUE(c->SendInts(271, 20, {{8, 4}, {12, -1}}));
    EXPECT_EQ(a.WaitFor(271, op(4))[28], 1) << Out();
    for (ScriptedZoneClient* c : {&a, &b})
        ASSERT_TRUE(c->SendInts(271, 20, {{8, 7}, {12, -1}}));
    const Msg got = b.WaitFor(288);
    ASSERT_EQ(got.size(), 28u) << Out();
    EXPECT_EQ(got[16], 1);
    EXPECT_EQ(At(got, 12), kFirst);
    EXPECT_EQ(At(a.WaitFor(285), 12), kFirst);
    EXPECT_EQ(At(a.WaitFor(404), 12), kFirst);
    EXPECT_FALSE(a.WaitFor(271, op(9)).empty());
    EXPECT_FALSE(b.WaitFor(271, op(9)).empty());
    EXPECT_TRUE(Logged("trade done: character 1113 has money 30700")) << Out();
    EXPECT_TRUE(Logged("trade done: character 1114 has money 29300")) << Out();

    // The control line opens a trade between two arrived characters; Dealer
    // now owns the item and can offer it back.
    ASSERT_TRUE(server.Write("tradestart 1113 1114\n"));
    EXPECT_EQ(At(a.WaitFor(271, op(7)), 12), kDealer) << Out();
    ASSERT_TRUE(b.SendInts(271, 20, {{8, 1}, {12, kFirst}, {16, 0}}));
    EXPECT_EQ(At(a.WaitFor(271, op(1)), 16), kFirst) << Out();
    ASSERT_TRUE(b.SendInts(271, 20, {{8, 1}, {12, kDealerFirst + 100}, {16, 1}}));
    EXPECT_FALSE(b.WaitFor(271, op(10)).empty()) << "an item Dealer does not own is refused";
    // An item or a cell offered twice is refused as well (the client waits for an answer).
    ASSERT_TRUE(b.SendInts(271, 20, {{8, 1}, {12, kFirst}, {16, 2}}));
    EXPECT_EQ(At(b.WaitFor(271, op(10)), 16), kFirst) << Out();
    ASSERT_TRUE(a.SendInts(271, 20, {{8, 5}, {12, -1}}));
    EXPECT_FALSE(b.WaitFor(271, op(5)).empty()) << Out();
}

TEST_F(TestServerItemWindowsTest, ACharacterThatLeavesEndsItsTradeAndItsQuestions) {
    const auto op = [](uint8_t byOp) {
        return [byOp](const Msg& m) { return m.size() == 32 && m[8] == byOp; };
    };
    ScriptedZoneClient b;
    ASSERT_EQ(b.Enter(loginPort, "itemstwo", "itemstwo", 0), kDealer) << Out();
    {
        // Trader asks, Dealer accepts, then Trader's connection ends in the
        // trade: Dealer's window is closed by the cancel.
        ScriptedZoneClient a;
        ASSERT_EQ(a.Enter(loginPort, "itemsone", "itemsone", 0), kTrader) << Out();
        ASSERT_TRUE(a.SendInts(271, 20, {{8, 0}, {12, kDealer}}));
        ASSERT_FALSE(b.WaitFor(271, op(0)).empty()) << Out();
        ASSERT_TRUE(b.SendInts(271, 20, {{8, 6}, {12, kTrader}, {16, 1}}));
        ASSERT_FALSE(a.WaitFor(271, op(7)).empty()) << Out();
        ASSERT_FALSE(b.WaitFor(271, op(7)).empty()) << Out();
    }
    EXPECT_EQ(At(b.WaitFor(271, op(5)), 12), kTrader) << Out();
    EXPECT_TRUE(Logged("character 1113 leaves its trade with 1114")) << Out();

    // Back in the zone, Trader is in no trade: its question reaches Dealer.
    // A question whose asker left is answered with nothing.
    ScriptedZoneClient a;
    ASSERT_EQ(a.Enter(loginPort, "itemsone", "itemsone", 0), kTrader) << Out();
    ASSERT_TRUE(a.SendInts(271, 20, {{8, 0}, {12, kDealer}}));
    EXPECT_EQ(At(b.WaitFor(271, op(0)), 12), kTrader) << Out();
    const std::string log = Out();
    const size_t entered = log.rfind(" character 1113 enters the zone");
    ASSERT_NE(entered, std::string::npos) << log;
    const std::string connection =
        log.substr(log.rfind("zone ", entered), entered - log.rfind("zone ", entered));
    a.Close();
    ASSERT_TRUE(
        e2e::WaitForText(dir.path / "server.out", connection + " closed", server, e2e::kStartTimeoutMs))
        << Out();
    ASSERT_TRUE(b.SendInts(271, 20, {{8, 6}, {12, kTrader}, {16, 1}}));
    ASSERT_TRUE(b.SendInts(271, 20, {{8, 3}, {12, 10}}));
    EXPECT_TRUE(Logged("CM_271 refused: no trade")) << Out();
    // An offer outside a trade is answered with the refusal.
    ASSERT_TRUE(b.SendInts(271, 20, {{8, 1}, {12, kDealerFirst}, {16, 0}}));
    EXPECT_EQ(At(b.WaitFor(271, op(10)), 16), kDealerFirst) << Out();
}

} // namespace serveritemwindowstest
