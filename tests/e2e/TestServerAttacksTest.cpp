// The test server's answers to the own character's requests, driven by
// scripted connections: hits on NPCs within reach and out of it, the NPC's
// blow back, its death and return, hits on players and skills, and the
// requests that are only logged.
#include "ChildProcess.h"
#include "ScriptedZoneClient.h"
#include "net/ZoneEntry.h"

#include <gtest/gtest.h>

namespace testserverattacks {

namespace fs = std::filesystem;
using e2e::ScriptedZoneClient;
using Msg = ScriptedZoneClient::Msg;

constexpr int W = 64;
constexpr int kStart = 24 * W + 20; // where the sample characters stand
constexpr int kHero = 1001;
constexpr int kDamage = 25;

constexpr const char* kAttackZone = R"(map 1 64
patrol 100000
npc 7001 0 23,24 50 passive   # three cells away: within reach
npc 7002 0 24,25 500 passive  # four cells away
)";

class TestServerAttacksTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(dir.path / "zone.txt") << kAttackZone;
        ASSERT_TRUE(zoneentry::StartServer(server, dir.path, (dir.path / "zone.txt").string(), loginPort));
    }
    void TearDown() override { server.Stop(SIGTERM, e2e::kStopTimeoutMs); }

    bool Logged(const std::string& text) { return e2e::WaitForText(out, text, server, e2e::kStartTimeoutMs); }
    static bool Is(const Msg& m, int at, int32_t v) { return ScriptedZoneClient::IntAt(m, at) == v; }

    e2e::TempFolder dir{"verholt-e2e-attacks"};
    e2e::Child server;
    fs::path out = dir.path / "server.out";
    uint16_t loginPort = 0;
};

TEST_F(TestServerAttacksTest, AnNpcWithinReachIsHitStrikesBackDiesAndReturns) {
    ScriptedZoneClient a;
    ASSERT_EQ(a.Enter(loginPort, "hero", "secret", 0), kHero) << e2e::ReadText(out);
    ASSERT_FALSE(a.WaitFor(276, [](const Msg& m) { return Is(m, 20, 7002); }).empty());

    // The far wolf is not hit: the first hit reported is the near one's.
    ASSERT_TRUE(a.SendInts(293, 24, {{8, 0}, {12, 25 * W + 24}, {16, 7002}}));
    ASSERT_TRUE(Logged("attack on npc 7002: out of reach or absent"));
    ASSERT_TRUE(a.SendInts(293, 24, {{8, 0}, {12, 24 * W + 23}, {16, 7001}}));
    const Msg hit = a.WaitFor(358);
    ASSERT_EQ(hit.size(), 40u) << e2e::ReadText(out);
    EXPECT_TRUE(Is(hit, 8, -1) && Is(hit, 12, kHero)) << "the attacker";
    EXPECT_TRUE(Is(hit, 16, 0) && Is(hit, 20, 7001)) << "the target";
    EXPECT_TRUE(Is(hit, 24, kDamage));
    const Msg blow = a.WaitFor(302);
    EXPECT_TRUE(Is(blow, 12, 7001) && Is(blow, 16, kHero)) << "the wolf strikes back";

    // The second blow kills it (50 health); it returns at its spawn cell.
    ASSERT_TRUE(a.SendInts(293, 24, {{8, 0}, {12, 24 * W + 23}, {16, 7001}}));
    ASSERT_FALSE(a.WaitFor(358).empty());
    const Msg death = a.WaitFor(298);
    ASSERT_FALSE(death.empty()) << e2e::ReadText(out);
    EXPECT_TRUE(Is(death, 8, 0) && Is(death, 12, 7001));
    ASSERT_TRUE(a.SendInts(293, 24, {{8, 0}, {12, 24 * W + 23}, {16, 7001}}));
    ASSERT_TRUE(Logged("attack on npc 7001: out of reach or absent")) << "a dead wolf is not hit";
    const Msg back = a.WaitFor(297, nullptr, 60000);
    ASSERT_FALSE(back.empty()) << e2e::ReadText(out);
    EXPECT_TRUE(Is(back, 12, 7001) && Is(back, 16, 24 * W + 23));

    // A skill hits an NPC at any distance; others are only logged.
    ASSERT_TRUE(a.SendInts(376, 24, {{12, 7}, {16, -1}, {20, 7002}}));
    const Msg skill = a.WaitFor(358);
    EXPECT_TRUE(Is(skill, 12, kHero) && Is(skill, 20, 7002)) << e2e::ReadText(out);
    ASSERT_TRUE(a.SendInts(376, 24, {{12, 100}, {16, -1}, {20, kHero}}));
    ASSERT_TRUE(Logged("skill 100 on 1001 (-1): logged"));
}

TEST_F(TestServerAttacksTest, APlayerKnownToTheAttackerIsHit) {
    ScriptedZoneClient a, b;
    ASSERT_EQ(a.Enter(loginPort, "hero", "secret", 0), kHero) << e2e::ReadText(out);
    ASSERT_EQ(b.Enter(loginPort, "trio", "trio", 0), 1101) << e2e::ReadText(out);
    ASSERT_FALSE(a.WaitFor(260, [](const Msg& m) { return Is(m, 8, 1101); }).empty());

    ASSERT_TRUE(a.SendInts(344, 20, {{8, 4242}, {12, kStart}}));
    ASSERT_TRUE(Logged("attack on player 4242: absent"));
    ASSERT_TRUE(a.SendInts(344, 20, {{8, 1101}, {12, kStart}}));
    for (ScriptedZoneClient* c : {&a, &b}) {
        const Msg hit = c->WaitFor(358);
        ASSERT_EQ(hit.size(), 40u) << e2e::ReadText(out);
        EXPECT_TRUE(Is(hit, 8, -1) && Is(hit, 12, kHero));
        EXPECT_TRUE(Is(hit, 16, -1) && Is(hit, 20, 1101));
    }
}

TEST_F(TestServerAttacksTest, OtherRequestsAreLogged) {
    ScriptedZoneClient a;
    ASSERT_EQ(a.Enter(loginPort, "hero", "secret", 0), kHero) << e2e::ReadText(out);
    const struct {
        uint16_t type;
        int size;
        int32_t first, second, third;
        const char* line;
    } requests[] = {
        {394, 16, -1, 7001, 0, "target kind -1 unique 7001"},
        {287, 24, 0x10009D00, 77, 1500, "pick up item 268475648 unique 77 at cell 1500"},
        {354, 16, 14, 5014, 0, "ride horse 5014 kind 14"},
        {371, 16, 14, 5015, 0, "mount horse 5015 kind 14"},
        {319, 16, 1, 4321, 0, "item use kind 1 serial 4321"},
    };
    for (const auto& r : requests) {
        const bool bSent = r.size == 16
                               ? a.SendInts(r.type, r.size, {{8, r.first}, {12, r.second}})
                               : a.SendInts(r.type, r.size, {{8, r.first}, {12, r.second}, {16, r.third}});
        ASSERT_TRUE(bSent) << r.type;
        EXPECT_TRUE(Logged(r.line)) << r.type << e2e::ReadText(out);
    }
}

} // namespace testserverattacks
