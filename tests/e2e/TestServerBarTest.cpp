// The test server's answers to the stat points, the skill raises and the
// cash shop, driven by a scripted zone connection as Aria (level 12: the
// status values 22, 23, 24, 25 and 26 free points; skill 1 at level 3).
#include "ChildProcess.h"
#include "ScriptedZoneClient.h"
#include "net/ZoneEntry.h"

#include <gtest/gtest.h>

namespace serverbartest {

using e2e::ScriptedZoneClient;
using Msg = ScriptedZoneClient::Msg;

constexpr int32_t kAria = 1001;

uint16_t U16(const Msg& m, size_t at) {
    return static_cast<uint16_t>(m[at] | m[at + 1] << 8);
}

class TestServerBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(dir.path / "zone.txt") << "map 1 64\n";
        ASSERT_TRUE(zoneentry::StartServer(server, dir.path, (dir.path / "zone.txt").string(), loginPort));
        ASSERT_EQ(aria.Enter(loginPort, "hero", "secret", 0), kAria) << Out();
        // The entry's status and skill points come first.
        ASSERT_FALSE(aria.WaitFor(258, [](const Msg& m) { return m[8] == 0; }).empty()) << Out();
    }
    void TearDown() override { server.Stop(SIGTERM, e2e::kStopTimeoutMs); }

    std::string Out() { return e2e::ReadText(dir.path / "server.out"); }
    // CM_314 with the four amounts; the SM_318 it brings (empty: none).
    Msg Spend(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
        if (!aria.SendInts(314, 16, {{8, a | b << 16}, {12, c | d << 16}}))
            return {};
        return aria.WaitFor(318);
    }
    // CM_462 with a sub-command, a value and a name.
    bool Shop(int32_t sub, int32_t value, const char* pszName = "") {
        Msg m(28, 0);
        m[0] = 462 & 0xFF;
        m[1] = 462 >> 8;
        std::memcpy(m.data() + 8, &sub, 4);
        std::memcpy(m.data() + 12, &value, 4);
        std::memcpy(m.data() + 16, pszName, std::min<size_t>(std::strlen(pszName), 11));
        return aria.SendBytes(m.data(), static_cast<int>(m.size()));
    }
    int32_t Balance() { return ScriptedZoneClient::IntAt(aria.WaitFor(463), 8); }

    e2e::TempFolder dir{"verholt-testserver-bar"};
    e2e::Child server;
    uint16_t loginPort = 0;
    ScriptedZoneClient aria;
};

TEST_F(TestServerBarTest, StatPointsAreSpentOnlyWhileFree) {
    const Msg first = Spend(1, 0, 0, 2);
    ASSERT_EQ(first.size(), 64u) << Out();
    const uint16_t kAfter[7] = {23, 23, 24, 27, 23, 27, 28};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(U16(first, 8 + 2 * static_cast<size_t>(i)), kAfter[i]) << i;
    // More than the 23 points left, and nothing at all: refused; the next
    // request that fits brings the next answer.
    ASSERT_TRUE(aria.SendInts(314, 16, {{8, 20}, {12, 4 << 16}}));
    ASSERT_TRUE(aria.SendInts(314, 16, {}));
    const Msg last = Spend(0, 23, 0, 0);
    ASSERT_EQ(last.size(), 64u) << Out();
    EXPECT_EQ(U16(last, 8), 23);
    EXPECT_EQ(U16(last, 10), 46);
    EXPECT_EQ(U16(last, 16), 0);
}

TEST_F(TestServerBarTest, SkillRaisesUseTheSkillPoints) {
    for (int raise = 1; raise <= 5; ++raise) {
        ASSERT_TRUE(aria.SendInts(421, 12, {{8, 1}}));
        const Msg level = aria.WaitFor(421);
        ASSERT_EQ(level.size(), 16u) << Out();
        EXPECT_EQ(ScriptedZoneClient::IntAt(level, 8), 1);
        EXPECT_EQ(level[12], 3 + raise);
        const Msg points = aria.WaitFor(258, [](const Msg& m) { return m[8] == 0; });
        ASSERT_EQ(points.size(), 16u);
        EXPECT_EQ(ScriptedZoneClient::IntAt(points, 12), 5 - raise);
    }
    // No points left: no answer before the goods' balance that follows.
    ASSERT_TRUE(aria.SendInts(421, 12, {{8, 1}}));
    ASSERT_TRUE(Shop(0, 0));
    EXPECT_EQ(Balance(), 1000);
    int raises = 0;
    for (const Msg& m : aria.Seen())
        raises += (m[0] | m[1] << 8) == 421 ? 1 : 0;
    EXPECT_EQ(raises, 5);
}

TEST_F(TestServerBarTest, GoodsAreListedBoughtAndGiven) {
    ASSERT_TRUE(Shop(1, 0));
    const Msg reset = aria.WaitFor(464);
    ASSERT_EQ(reset.size(), 32u) << Out();
    EXPECT_EQ(ScriptedZoneClient::IntAt(reset, 8), -1);
    std::vector<int32_t> categories, labels;
    for (int i = 0; i < 16; ++i) {
        const Msg goods = aria.WaitFor(464);
        ASSERT_EQ(goods.size(), 32u);
        categories.push_back(ScriptedZoneClient::IntAt(goods, 12));
        labels.push_back(ScriptedZoneClient::IntAt(goods, 24));
    }
    EXPECT_EQ(categories, (std::vector<int32_t>{1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4}));
    EXPECT_EQ(labels, (std::vector<int32_t>{0, 1, 4, 2, 1, 3, 0, 5, 1, 2, 2, 4, 0, 3, 5, 1}));
    EXPECT_EQ(Balance(), 1000);

    const struct {
        int32_t sub, id;
        const char* pszName;
        int32_t balance; // after; -1 refused
    } kCases[] = {
        {2, 9001, "", 700}, {2, 9014, "", -1}, // 2500 is above the balance
        {3, 9009, "", -1},  {3, 9009, "pal", 600},
        {2, 4242, "", -1},  {2, 9002, "", -1}, // no such goods; 1200 above 600
    };
    for (const auto& c : kCases)
        ASSERT_TRUE(Shop(c.sub, c.id, c.pszName));
    // The refused ones bring nothing: the answers come for the others alone.
    for (const auto& c : kCases) {
        if (c.balance < 0)
            continue;
        const Msg done = aria.WaitFor(462);
        ASSERT_EQ(done.size(), 16u) << c.id << Out();
        EXPECT_EQ(ScriptedZoneClient::IntAt(done, 8), c.sub);
        EXPECT_EQ(ScriptedZoneClient::IntAt(done, 12), c.id);
        EXPECT_EQ(Balance(), c.balance);
    }
    // The stamp of the list held (the sum of the prices) brings the balance
    // alone; another stamp the whole list again.
    ASSERT_TRUE(Shop(1, 9450));
    EXPECT_EQ(Balance(), 600);
    const auto count = [&](int type) {
        int n = 0;
        for (const Msg& m : aria.Seen())
            n += (m[0] | m[1] << 8) == type ? 1 : 0;
        return n;
    };
    EXPECT_EQ(count(464), 17);
    ASSERT_TRUE(Shop(1, 9449));
    EXPECT_EQ(Balance(), 600);
    EXPECT_EQ(count(464), 34);
    EXPECT_EQ(count(462), 2);
}

} // namespace serverbartest
