// The test server's private shops between two scripted connections: the
// opening answers the owner and tells the others, a visit lists the sale,
// a purchase moves the item to the buyer and takes it off the list, and the
// owner's set-up and closing reach everybody.
#include "ChildProcess.h"
#include "ScriptedZoneClient.h"
#include "net/ZoneEntry.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace serverprivateshoptest {

using e2e::ScriptedZoneClient;
using Msg = ScriptedZoneClient::Msg;

// Picker (accounts.txt) owns the scroll at position 30 and his first start
// item at position 1; Taker has money and free room.
constexpr int32_t kPicker = 1110, kTaker = 1111;
constexpr int32_t kScrollSerial = 111014, kScrollCode = 0x100D9F19;
constexpr int32_t kFirstSerial = 111009, kFirstCode = 3010;

// The owner's opening as the client sends it: codes, title, message,
// serials and prices.
Msg OpeningMessage(const std::string& title, const std::string& message,
                   std::initializer_list<std::tuple<int32_t, int32_t, int32_t>> items) {
    Msg m(432, 0);
    m[0] = 436 & 0xFF;
    m[1] = 436 >> 8;
    std::memcpy(m.data() + 136, title.data(), title.size());
    std::memcpy(m.data() + 171, message.data(), message.size());
    size_t i = 0;
    for (const auto& [code, serial, price] : items) {
        std::memcpy(m.data() + 16 + 4 * i, &code, 4);
        std::memcpy(m.data() + 192 + 4 * i, &serial, 4);
        std::memcpy(m.data() + 312 + 4 * i, &price, 4);
        ++i;
    }
    return m;
}

class TestServerPrivateShopsTest : public ::testing::Test {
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

    e2e::TempFolder dir{"verholt-testserver-privateshop"};
    e2e::Child server;
    uint16_t loginPort = 0;
};

TEST_F(TestServerPrivateShopsTest, AShopIsOpenedVisitedBoughtFromAndClosed) {
    ScriptedZoneClient owner, buyer;
    ASSERT_EQ(owner.Enter(loginPort, "pickup", "pickup", 0), kPicker) << Out();
    ASSERT_EQ(buyer.Enter(loginPort, "pickupgift", "pickupgift", 0), kTaker) << Out();

    // The set-up is granted by a control line.
    ASSERT_TRUE(server.Write("privateshop 1110 setup\n"));
    const Msg setup = owner.WaitFor(436);
    ASSERT_EQ(setup.size(), 72u) << Out();
    EXPECT_EQ(setup[8], 0);

    // Two owned items and one he does not own go on sale.
    Msg opening =
        OpeningMessage("Scrolls", "Cheap today",
                       {{kFirstCode, kFirstSerial, 40}, {kScrollCode, kScrollSerial, 60}, {3010, 999, 1}});
    ASSERT_TRUE(owner.SendBytes(opening.data(), static_cast<int>(opening.size())));
    const Msg open = owner.WaitFor(436);
    ASSERT_EQ(open.size(), 72u) << Out();
    EXPECT_EQ(open[8], 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(open.data() + 9), "Scrolls");
    EXPECT_STREQ(reinterpret_cast<const char*>(open.data() + 36), "Cheap today");
    EXPECT_EQ(ScriptedZoneClient::IntAt(open, 64), kPicker);
    const Msg sign = buyer.WaitFor(436);
    ASSERT_EQ(sign.size(), 72u) << Out();
    EXPECT_EQ(sign[8], 4) << "the others see the sign";
    EXPECT_EQ(ScriptedZoneClient::IntAt(sign, 64), kPicker);
    EXPECT_TRUE(Logged("private shop opened with 2 items: \"Scrolls\", \"Cheap today\"")) << Out();

    // The visit lists the sale: cells, prices and the packed items.
    ASSERT_TRUE(buyer.SendInts(437, 20, {{8, 0}, {12, kPicker}}));
    const Msg list = buyer.WaitFor(437);
    ASSERT_EQ(list.size(), 616u) << Out();
    EXPECT_EQ(list[8], 0);
    EXPECT_EQ(ScriptedZoneClient::IntAt(list, 612), kPicker);
    EXPECT_EQ(ScriptedZoneClient::IntAt(list, 12 + 4), 1) << "entry 1 in cell 1";
    EXPECT_EQ(ScriptedZoneClient::IntAt(list, 132), 40);
    EXPECT_EQ(ScriptedZoneClient::IntAt(list, 136), 60);
    EXPECT_EQ(ScriptedZoneClient::IntAt(list, 252), kFirstSerial);
    EXPECT_EQ(ScriptedZoneClient::IntAt(list, 256), kFirstCode);
    EXPECT_EQ(ScriptedZoneClient::IntAt(list, 264), kScrollSerial);
    EXPECT_EQ(ScriptedZoneClient::IntAt(list, 276), 0) << "the item he does not own is not listed";

    // The purchase: the item moves, the sale list loses it.
    ASSERT_TRUE(buyer.SendInts(437, 20, {{8, 1}, {12, kFirstSerial}}));
    const Msg got = buyer.WaitFor(288);
    ASSERT_EQ(got.size(), 28u) << Out();
    EXPECT_EQ(got[16], 1);
    EXPECT_EQ(ScriptedZoneClient::IntAt(got, 12), kFirstSerial);
    const Msg sold = buyer.WaitFor(437);
    ASSERT_EQ(sold.size(), 616u) << Out();
    EXPECT_EQ(sold[8], 1);
    EXPECT_EQ(ScriptedZoneClient::IntAt(sold, 252), kFirstSerial);
    const Msg gone = owner.WaitFor(285);
    ASSERT_EQ(gone.size(), 16u) << Out();
    EXPECT_EQ(ScriptedZoneClient::IntAt(gone, 12), kFirstSerial);
    const Msg lost = owner.WaitFor(404);
    ASSERT_EQ(lost.size(), 20u) << Out();
    EXPECT_EQ(ScriptedZoneClient::IntAt(lost, 12), kFirstSerial);
    EXPECT_EQ(ScriptedZoneClient::IntAt(lost, 16), 0) << "the item leaves, no durability left";
    const Msg ownerSold = owner.WaitFor(437);
    ASSERT_EQ(ownerSold.size(), 616u) << Out();
    EXPECT_EQ(ownerSold[8], 2);
    EXPECT_TRUE(Logged("buys item 3010 serial 111009 from 1110 for 40; money 19960, the seller's 30040"))
        << Out();
    // Bought once only.
    ASSERT_TRUE(buyer.SendInts(437, 20, {{8, 1}, {12, kFirstSerial}}));
    EXPECT_TRUE(Logged("CM_437 buy of serial 111009 refused: not on sale")) << Out();

    // Back to set-up (a control line), then closed by the owner's window
    // (SM_PRIVATESHOP 3): every client hears it.
    ASSERT_TRUE(server.Write("privateshop 1110 pause\n"));
    // The visitor first hears that the visited shop closed.
    const Msg visitEnds = buyer.WaitFor(437);
    ASSERT_EQ(visitEnds.size(), 616u) << Out();
    EXPECT_EQ(visitEnds[8], 3);
    EXPECT_EQ(ScriptedZoneClient::IntAt(visitEnds, 612), kPicker);
    for (ScriptedZoneClient* c : {&owner, &buyer}) {
        const Msg paused = c->WaitFor(436, [](const Msg& m) { return m[8] == 2; });
        ASSERT_EQ(paused.size(), 72u) << Out();
        EXPECT_EQ(ScriptedZoneClient::IntAt(paused, 64), kPicker);
    }
    Msg close(432, 0);
    close[0] = 436 & 0xFF;
    close[1] = 436 >> 8;
    close[8] = 3;
    ASSERT_TRUE(owner.SendBytes(close.data(), static_cast<int>(close.size())));
    for (ScriptedZoneClient* c : {&owner, &buyer})
        EXPECT_EQ(c->WaitFor(436, [](const Msg& m) { return m[8] == 3; }).size(), 72u) << Out();
    // A closed shop answers a visit with its closing.
    ASSERT_TRUE(buyer.SendInts(437, 20, {{8, 0}, {12, kPicker}}));
    const Msg closed = buyer.WaitFor(437);
    ASSERT_EQ(closed.size(), 616u) << Out();
    EXPECT_EQ(closed[8], 3);
}

} // namespace serverprivateshoptest
