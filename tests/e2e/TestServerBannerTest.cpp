// The test server's banner, stats and level steps, driven by a scripted
// connection: the server notice and the shout (the client's banner), new
// main stats with their bonus parts, and the own level to 2 and to 31.
#include "ChildProcess.h"
#include "ScriptedZoneClient.h"
#include "net/ZoneEntry.h"

#include <gtest/gtest.h>

namespace testserverbanner {

using e2e::ScriptedZoneClient;
using Msg = ScriptedZoneClient::Msg;

constexpr int kHero = 1001;

// The steps run in the order of their times, and the test waits for the messages in the same
// order. The strings and numbers must match those checked below.
constexpr const char* kBannerZone = R"(map 1 64
patrol 100000
step 100 servernotice /Event tonight at nine
step 200 shout GM hello all
step 300 stats 20 13 10 2 0 1
step 400 level 2
step 500 level 31
)";

TEST(TestServerBannerTest, BannerStatsAndLevelSteps) {
    e2e::TempFolder dir{"verholt-e2e-banner-steps"};
    e2e::Child server;
    uint16_t loginPort = 0;
    std::ofstream(dir.path / "zone.txt") << kBannerZone;
    ASSERT_TRUE(zoneentry::StartServer(server, dir.path, (dir.path / "zone.txt").string(), loginPort));
    // Reads up to the first zero byte, so it suits only fields that are terminated inside the
    // message.
    const auto text = [](const Msg& m, size_t at) {
        return std::string(reinterpret_cast<const char*>(&m[at]));
    };
    // Joins two bytes, low byte first: 20 and 0 give 20.
    const auto u16 = [](const Msg& m, int at) { return m[at] | m[at + 1] << 8; };

    ScriptedZoneClient a;
    ASSERT_EQ(a.Enter(loginPort, "hero", "secret", 0), kHero);
    const Msg notice = a.WaitFor(382);
    ASSERT_EQ(notice.size(), 72u);
    EXPECT_EQ(text(notice, 8), "/Event tonight at nine");
    const Msg shout = a.WaitFor(420);
    ASSERT_EQ(shout.size(), 84u);
    EXPECT_EQ(text(shout, 8), "GM");
    EXPECT_EQ(text(shout, 20), "hello all");
    // The predicate skips any 318 whose first stat isn't 20, such as one carrying the character's
    // earlier values. From the step, 13 lands at 10, 10 at 14, and the bonus parts 2 and 1 at 22
    // and 26.
    const Msg stats = a.WaitFor(318, [&u16](const Msg& m) { return u16(m, 8) == 20; });
    ASSERT_EQ(stats.size(), 64u);
    EXPECT_EQ(u16(stats, 10), 13);
    EXPECT_EQ(u16(stats, 14), 10);
    EXPECT_EQ(u16(stats, 22), 2);
    EXPECT_EQ(u16(stats, 26), 1);
    // Both id and level have to match, so a 313 for someone else or for another level is passed
    // over.
    for (int level : {2, 31}) {
        const Msg m = a.WaitFor(313, [level](const Msg& l) {
            return ScriptedZoneClient::IntAt(l, 8) == kHero && ScriptedZoneClient::IntAt(l, 12) == level;
        });
        ASSERT_EQ(m.size(), 24u) << level;
        EXPECT_EQ(m[20], 0);
    }
    server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace testserverbanner
