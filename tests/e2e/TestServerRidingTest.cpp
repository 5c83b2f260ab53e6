// The test server's riding and mode answers, driven by two scripted
// connections standing on the same cell: taming a free horse, getting down
// and mounting again, the mode flags with the operator and fight rules, and
// the bot steps that mount, get down and switch modes.
#include "ChildProcess.h"
#include "ScriptedZoneClient.h"
#include "net/ZoneEntry.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace ridingtest {

using e2e::ScriptedZoneClient;
using Msg = ScriptedZoneClient::Msg;

constexpr int32_t kHero = 1001, kTrio = 1101; // trio's account is marked operator
constexpr int W = 64;
constexpr int kStart = 24 * W + 20; // where the sample characters stand

constexpr const char* kRidingZone = R"(map 1 64
patrol 100000
npc 5005 5 21,24 150 passive      # a free horse beside the start
npc 5006 19 40,40 180 passive     # one far away
bot 9001 Rider 0 0 30 22,22
npc 5007 5 23,22 150 passive      # the bot's horse
botstep 300 mount 9001 5 5007 23,22
botstep 400 dismount 9001 23,23 6 9100
botstep 500 mode 9001 15 1
refusedhorsename Rude
)";

int32_t IntAt(const Msg& m, size_t at) {
    return ScriptedZoneClient::IntAt(m, at);
}

class TestServerRidingTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(dir.path / "zone.txt") << kRidingZone;
        uint16_t loginPort = 0;
        ASSERT_TRUE(zoneentry::StartServer(server, dir.path, (dir.path / "zone.txt").string(), loginPort));
        ASSERT_EQ(a.Enter(loginPort, "hero", "secret", 0), kHero) << e2e::ReadText(out);
        ASSERT_EQ(b.Enter(loginPort, "trio", "trio", 0), kTrio) << e2e::ReadText(out);
        // Each knows the other once the other's arrival came.
        ASSERT_FALSE(a.WaitFor(260, [](const Msg& m) { return IntAt(m, 8) == kTrio; }).empty())
            << e2e::ReadText(out);
        ASSERT_FALSE(b.WaitFor(260, [](const Msg& m) { return IntAt(m, 8) == kHero; }).empty())
            << e2e::ReadText(out);
    }
    void TearDown() override { server.Stop(SIGTERM, e2e::kStopTimeoutMs); }

    static Msg NextAbout(ScriptedZoneClient& c, uint16_t type, int32_t id, size_t at = 12) {
        return c.WaitFor(type, [id, at](const Msg& m) { return IntAt(m, at) == id; });
    }
    // The next mode answer about a player (ModeChange: +8 id, +12 mode, +13 flag).
    static Msg NextMode(ScriptedZoneClient& c, int32_t id) {
        return c.WaitFor(407, [id](const Msg& m) { return IntAt(m, 8) == id; });
    }

    e2e::TempFolder dir{"verholt-e2e-riding"};
    e2e::Child server;
    std::filesystem::path out = dir.path / "server.out";
    ScriptedZoneClient a, b;
};

TEST_F(TestServerRidingTest, TamingGettingDownAndMountingAgain) {
    // The far horse cannot be tamed from here.
    ASSERT_TRUE(a.SendInts(371, 16, {{8, 19}, {12, 5006}}));
    Msg m = NextAbout(a, 372, kHero);
    ASSERT_EQ(m.size(), 24u) << e2e::ReadText(out);
    EXPECT_EQ(m[8], 1);
    // The free horse beside: tamed and ridden, and the other connection hears it.
    ASSERT_TRUE(a.SendInts(371, 16, {{8, 5}, {12, 5005}}));
    for (ScriptedZoneClient* c : {&a, &b}) {
        m = NextAbout(*c, 372, kHero);
        ASSERT_EQ(m.size(), 24u) << e2e::ReadText(out);
        EXPECT_EQ(m[8], 0);
        EXPECT_EQ(IntAt(m, 16), 5);
        EXPECT_EQ(IntAt(m, 20), 5005);
    }
    // A second taming while the horse is out is refused (result 3).
    ASSERT_TRUE(a.SendInts(371, 16, {{8, 5}, {12, 5005}}));
    EXPECT_EQ(NextAbout(a, 372, kHero)[8], 3) << e2e::ReadText(out);
    // Getting down: a cell two away is refused, the cell beside is taken.
    ASSERT_TRUE(a.SendInts(350, 12, {{8, kStart + 3}}));
    m = NextAbout(a, 351, kHero);
    ASSERT_EQ(m.size(), 28u) << e2e::ReadText(out);
    EXPECT_EQ(m[8], 1);
    const int beside = kStart + W + 1; // 21,25: beside the horse's cell 21,24
    ASSERT_TRUE(a.SendInts(350, 12, {{8, beside}}));
    for (ScriptedZoneClient* c : {&a, &b}) {
        m = NextAbout(*c, 351, kHero);
        ASSERT_EQ(m.size(), 28u) << e2e::ReadText(out);
        EXPECT_EQ(m[8], 0);
        EXPECT_EQ(IntAt(m, 16), beside);
        EXPECT_EQ(IntAt(m, 20), 5) << "the horse, named into no list, goes free";
        EXPECT_EQ(IntAt(m, 24), 5005);
    }
    // No own horse is left to mount; the free horse is tamed again.
    ASSERT_TRUE(a.SendInts(354, 16, {{8, 6}, {12, 5005}}));
    EXPECT_EQ(NextAbout(a, 355, kHero)[8], 1) << e2e::ReadText(out);
    ASSERT_TRUE(a.SendInts(371, 16, {{8, 5}, {12, 5005}}));
    for (ScriptedZoneClient* c : {&a, &b}) {
        m = NextAbout(*c, 372, kHero);
        ASSERT_EQ(m.size(), 24u) << e2e::ReadText(out);
        EXPECT_EQ(m[8], 0);
        EXPECT_EQ(IntAt(m, 16), 5);
        EXPECT_EQ(IntAt(m, 20), 5005);
    }
}

// A request with a horse name: 427 (+8 the name, +20 the kind) or 369 (+8
// the kind, +9 the name).
bool SendNamed(ScriptedZoneClient& c, uint16_t type, int kind, const std::string& name) {
    Msg m(24, 0);
    m[0] = static_cast<uint8_t>(type);
    m[1] = static_cast<uint8_t>(type >> 8);
    const size_t at = type == 427 ? 8 : 9;
    m[type == 427 ? 20 : 8] = static_cast<uint8_t>(kind);
    std::copy(name.begin(), name.end(), m.begin() + static_cast<std::ptrdiff_t>(at));
    return c.SendBytes(m.data(), static_cast<int>(m.size()));
}

TEST_F(TestServerRidingTest, ATamedHorseIsNamedIntoTheListAndRiddenByItsName) {
    ASSERT_TRUE(a.SendInts(371, 16, {{8, 5}, {12, 5005}}));
    ASSERT_EQ(NextAbout(a, 372, kHero)[8], 0) << e2e::ReadText(out);
    // Unnamed, the horse answers to no action.
    ASSERT_TRUE(SendNamed(a, 369, 0, ""));
    struct Naming {
        const char* name;
        int state; // the record's state: 255 refused, 0 ridden
        const char* recordName;
    };
    for (const Naming& n : {Naming{"Rude", 255, ""}, Naming{"Swift", 0, "Swift"}}) {
        ASSERT_TRUE(SendNamed(a, 427, 0, n.name));
        const Msg m = a.WaitFor(427);
        ASSERT_EQ(m.size(), 144u) << n.name << e2e::ReadText(out);
        EXPECT_EQ(IntAt(m, 8), kHero) << n.name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.data() + 12)), n.recordName) << n.name;
        EXPECT_EQ(m[24], n.state) << n.name;
        EXPECT_EQ(m[25], 1) << n.name << ": the level";
    }
    EXPECT_EQ(std::count_if(a.Seen().begin(), a.Seen().end(),
                            [](const Msg& m) { return (m[0] | m[1] << 8) == 368; }),
              0)
        << "the unnamed horse was left";
    // Named, it is left and mounted again by its name; both connections hear it.
    ASSERT_TRUE(SendNamed(a, 369, 0, "Swift"));
    for (ScriptedZoneClient* c : {&a, &b})
        ASSERT_FALSE(c->WaitFor(368, [](const Msg& m) { return IntAt(m, 8) == kHero; }).empty())
            << e2e::ReadText(out);
    ASSERT_TRUE(SendNamed(a, 369, 1, "Swift"));
    for (ScriptedZoneClient* c : {&a, &b}) {
        const Msg m = c->WaitFor(370, [](const Msg& r) { return IntAt(r, 8) == kHero; });
        ASSERT_EQ(m.size(), 36u) << e2e::ReadText(out);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.data() + 12)), "Swift");
        EXPECT_EQ(m[25], 3);
    }
}

TEST_F(TestServerRidingTest, ModeFlagsOperatorAndFights) {
    // Mode 2 switches on and off; the other connection hears both.
    for (int flag : {1, 0}) {
        ASSERT_TRUE(a.SendInts(407, 12, {{8, 2}}));
        for (ScriptedZoneClient* c : {&a, &b}) {
            const Msg m = NextMode(*c, kHero);
            ASSERT_EQ(m.size(), 16u) << e2e::ReadText(out);
            EXPECT_EQ(m[12], 2);
            EXPECT_EQ(m[13], flag);
        }
    }
    // Operator mode only for the operator's account: the next answer to the
    // plain account is mode 15's.
    ASSERT_TRUE(a.SendInts(407, 12, {{8, 6}}));
    ASSERT_TRUE(a.SendInts(407, 12, {{8, 15}}));
    EXPECT_EQ(NextMode(a, kHero)[12], 15) << e2e::ReadText(out);
    ASSERT_TRUE(b.SendInts(407, 12, {{8, 6}}));
    const Msg op = NextMode(b, kTrio);
    EXPECT_EQ(op[12], 6) << e2e::ReadText(out);
    EXPECT_EQ(op[13], 1);
    // Mode 3 waits 180 s after a fight against a player.
    ASSERT_TRUE(b.SendInts(407, 12, {{8, 3}}));
    EXPECT_EQ(NextMode(b, kTrio)[12], 3) << e2e::ReadText(out);
    ASSERT_TRUE(a.SendInts(344, 20, {{8, kTrio}}));
    ASSERT_FALSE(a.WaitFor(345).empty()) << e2e::ReadText(out); // the blow
    ASSERT_TRUE(a.SendInts(407, 12, {{8, 3}}));
    ASSERT_TRUE(a.SendInts(407, 12, {{8, 15}}));
    const Msg next = NextMode(a, kHero);
    EXPECT_EQ(next[12], 15) << e2e::ReadText(out);
    EXPECT_EQ(next[13], 0);
}

TEST_F(TestServerRidingTest, TheBotMountsGetsDownAndSwitchesModes) {
    Msg m = NextAbout(a, 355, 9001);
    ASSERT_EQ(m.size(), 24u) << e2e::ReadText(out);
    EXPECT_EQ(m[8], 0);
    EXPECT_EQ(IntAt(m, 16), 5);
    EXPECT_EQ(IntAt(m, 20), 5007);
    m = NextAbout(a, 351, 9001);
    ASSERT_EQ(m.size(), 28u) << e2e::ReadText(out);
    EXPECT_EQ(IntAt(m, 16), 23 * W + 23);
    EXPECT_EQ(IntAt(m, 20), 6);
    EXPECT_EQ(IntAt(m, 24), 9100);
    m = NextMode(a, 9001);
    ASSERT_EQ(m.size(), 16u) << e2e::ReadText(out);
    EXPECT_EQ(m[12], 15);
    EXPECT_EQ(m[13], 1);
}

} // namespace ridingtest
