// The test server's unite answers, driven by scripted connections: a bot
// that takes every request and one that refuses, a request between two
// connections with its answer, the parting at the host's cell, and the
// rider's link mode sent back to the watchers.
#include "ChildProcess.h"
#include "ScriptedZoneClient.h"
#include "net/ZoneEntry.h"

#include <gtest/gtest.h>

namespace testserverunite {

namespace fs = std::filesystem;
using e2e::ScriptedZoneClient;
using Msg = ScriptedZoneClient::Msg;

// Side of the square map, matching "map 1 64" in both zone texts. A cell number is y * W + x, so
// the start cell (20, 24) is 24 * 64 + 20 = 1556.
constexpr int W = 64;
constexpr int kStart = 24 * W + 20; // where the sample characters stand
constexpr int kHero = 1001;
constexpr int kTwin = 1150;
constexpr int kUniter = 5001;
// Zone texts write a cell as x,y, so this is the "22,26" of bot 5001: 26 * 64 + 22 = 1686. Moving
// the bot there means changing this too.
constexpr int kUniterCell = 26 * W + 22;

// The two bots differ in the closing word "unites", which 5001 has and 5002 lacks; the first test
// relies on that difference.
constexpr const char* kUniteZone = R"(map 1 64
patrol 100000
bot 5001 Echo 0 1 20 22,26 unites
bot 5002 Plain 0 1 20 21,26
)";

// The botstep lines run without any request from the client. Their rising numbers give the order
// in which the last test waits for the replies, so reordering them breaks its checks.
constexpr const char* kStepZone = R"(map 1 64
patrol 100000
bot 5003 Nimble 4 0 20 21,25
bot 5004 Host 0 1 20 18,24
bot 5005 Guest 4 0 20 18,26
bot 5006 Rider 30 0 20 19,23 riding
botstep 100 unite self 5003
botstep 200 part self 5003 23,25
botstep 300 unite 5004 5005
botstep 400 part 5004 5005 17,22
botstep 500 link 5006 0 0
botstep 600 link 5006 1 255
)";

class TestServerUniteTest : public ::testing::Test {
protected:
    void SetUp() override { Start(kUniteZone); }
    // Writes the zone text and starts the server on it. The unnamed stream closes at the end of
    // its statement, so the file is complete before the server reads it. A failed assertion here
    // is fatal within SetUp, and gtest then skips the test body.
    void Start(const char* pszZone) {
        std::ofstream(dir.path / "zone.txt") << pszZone;
        ASSERT_TRUE(zoneentry::StartServer(server, dir.path, (dir.path / "zone.txt").string(), loginPort));
    }
    void TearDown() override { server.Stop(SIGTERM, e2e::kStopTimeoutMs); }

    // Compares the 32-bit value at a byte offset. The fields checked here start at 8, after the
    // message header.
    static bool Is(const Msg& m, int at, int32_t v) { return ScriptedZoneClient::IntAt(m, at) == v; }

    e2e::TempFolder dir{"verholt-e2e-unite"};
    e2e::Child server;
    // Built from dir, so it must stay declared after it.
    fs::path out = dir.path / "server.out";
    uint16_t loginPort = 0;
};

TEST_F(TestServerUniteTest, ABotUnitesAtOnceAndPartsAtItsCell) {
    ScriptedZoneClient a;
    ASSERT_EQ(a.Enter(loginPort, "hero", "secret", 0), kHero) << e2e::ReadText(out);
    // Both bots must have been announced to this client before it names them in a request.
    ASSERT_FALSE(a.WaitFor(260, [](const Msg& m) { return Is(m, 8, kUniter); }).empty());
    ASSERT_FALSE(a.WaitFor(260, [](const Msg& m) { return Is(m, 8, 5002); }).empty());

    ASSERT_TRUE(a.SendInts(322, 12, {{8, 5002}}));
    const Msg refused = a.WaitFor(325);
    ASSERT_EQ(refused.size(), 16u) << e2e::ReadText(out);
    EXPECT_TRUE(Is(refused, 8, -1) && Is(refused, 12, -1)) << "an unmarked bot refuses";

    ASSERT_TRUE(a.SendInts(322, 12, {{8, kUniter}}));
    const Msg united = a.WaitFor(325);
    ASSERT_EQ(united.size(), 16u) << e2e::ReadText(out);
    // Offset 8 carries the host and offset 12 the one who joins; a refusal puts -1 in both.
    EXPECT_TRUE(Is(united, 8, kUniter) && Is(united, 12, kHero)) << "the bot hosts";

    // The parting request is a bare 8-byte header, so the server has to remember whom the sender
    // is united with.
    ASSERT_TRUE(a.SendInts(326, 8, {}));
    const Msg parted = a.WaitFor(327);
    ASSERT_EQ(parted.size(), 20u) << e2e::ReadText(out);
    EXPECT_TRUE(Is(parted, 8, kUniter) && Is(parted, 12, kHero) && Is(parted, 16, kUniterCell));

    // Kind and value come back with the sender's id.
    ASSERT_TRUE(a.SendInts(456, 12, {{8, 1 | 255 << 8}}));
    const Msg link = a.WaitFor(456);
    ASSERT_EQ(link.size(), 16u) << e2e::ReadText(out);
    // The request packed 1 | 255 << 8 = 65281, which little-endian order lays out as byte 1 at
    // offset 8 and byte 255 at offset 9.
    EXPECT_EQ(link[8], 1);
    EXPECT_EQ(link[9], 255);
    EXPECT_TRUE(Is(link, 12, kHero));
}

TEST_F(TestServerUniteTest, TwoConnectionsAskAnswerAndPart) {
    ScriptedZoneClient host, joining;
    ASSERT_EQ(host.Enter(loginPort, "hero", "secret", 0), kHero) << e2e::ReadText(out);
    ASSERT_EQ(joining.Enter(loginPort, "twin", "twin", 0), kTwin) << e2e::ReadText(out);
    ASSERT_FALSE(host.WaitFor(260, [](const Msg& m) { return Is(m, 8, kTwin); }).empty());

    // A refusal reaches both.
    ASSERT_TRUE(joining.SendInts(322, 12, {{8, kHero}}));
    const Msg ask = host.WaitFor(323);
    ASSERT_EQ(ask.size(), 12u) << e2e::ReadText(out);
    EXPECT_TRUE(Is(ask, 8, kTwin));
    ASSERT_TRUE(host.SendInts(324, 16, {{8, 0}, {12, kTwin}}));
    for (ScriptedZoneClient* c : {&host, &joining}) {
        const Msg m = c->WaitFor(325);
        ASSERT_EQ(m.size(), 16u) << e2e::ReadText(out);
        EXPECT_TRUE(Is(m, 8, -1) && Is(m, 12, -1));
    }

    // An answer for someone who did not ask is ignored; the accepted one unites.
    ASSERT_TRUE(joining.SendInts(322, 12, {{8, kHero}}));
    ASSERT_FALSE(host.WaitFor(323).empty());
    // The stray answer goes first on purpose: had it produced a 325, the loop below would meet
    // that one and fail on its ids.
    ASSERT_TRUE(host.SendInts(324, 16, {{8, 1}, {12, 4242}}));
    ASSERT_TRUE(host.SendInts(324, 16, {{8, 1}, {12, kTwin}}));
    for (ScriptedZoneClient* c : {&host, &joining}) {
        const Msg m = c->WaitFor(325);
        ASSERT_EQ(m.size(), 16u) << e2e::ReadText(out);
        EXPECT_TRUE(Is(m, 8, kHero) && Is(m, 12, kTwin)) << "the asked player hosts";
    }

    ASSERT_TRUE(joining.SendInts(326, 8, {}));
    for (ScriptedZoneClient* c : {&host, &joining}) {
        const Msg m = c->WaitFor(327);
        ASSERT_EQ(m.size(), 20u) << e2e::ReadText(out);
        // The host has not moved, so the parting cell is still 1556.
        EXPECT_TRUE(Is(m, 8, kHero) && Is(m, 12, kTwin) && Is(m, 16, kStart));
    }
}

TEST_F(TestServerUniteTest, AUnitedConnectionThatLeavesPartsFromItsHost) {
    ScriptedZoneClient host, joining;
    ASSERT_EQ(host.Enter(loginPort, "hero", "secret", 0), kHero) << e2e::ReadText(out);
    ASSERT_EQ(joining.Enter(loginPort, "twin", "twin", 0), kTwin) << e2e::ReadText(out);
    ASSERT_FALSE(host.WaitFor(260, [](const Msg& m) { return Is(m, 8, kTwin); }).empty());
    ASSERT_TRUE(joining.SendInts(322, 12, {{8, kHero}}));
    ASSERT_FALSE(host.WaitFor(323).empty()) << e2e::ReadText(out);
    ASSERT_TRUE(host.SendInts(324, 16, {{8, 1}, {12, kTwin}}));
    // The pair must exist before the connection closes, or there would be nothing to part.
    ASSERT_FALSE(host.WaitFor(325).empty()) << e2e::ReadText(out);

    // No 326 is sent; the lost connection alone has to bring the host both the parting and the 262
    // for the departed character.
    joining.Close();
    const Msg parted = host.WaitFor(327);
    ASSERT_EQ(parted.size(), 20u) << e2e::ReadText(out);
    EXPECT_TRUE(Is(parted, 8, kHero) && Is(parted, 12, kTwin) && Is(parted, 16, kStart));
    const Msg gone = host.WaitFor(262);
    ASSERT_EQ(gone.size(), 20u) << e2e::ReadText(out);
    EXPECT_TRUE(Is(gone, 8, kTwin));
}

// Overriding SetUp swaps the zone text, so the server starts once, with the scripted steps; the
// rest of the fixture is inherited.
class TestServerUniteStepsTest : public TestServerUniteTest {
protected:
    void SetUp() override { Start(kStepZone); }
};

TEST_F(TestServerUniteStepsTest, BotsJoinTheCharacterUniteAndSwitchTheirLink) {
    ScriptedZoneClient a;
    ASSERT_EQ(a.Enter(loginPort, "hero", "secret", 0), kHero) << e2e::ReadText(out);
    // The client sends nothing from here on. "self" in the step lines comes back as this
    // character's id, 1001.
    const Msg joined = a.WaitFor(325);
    ASSERT_EQ(joined.size(), 16u) << e2e::ReadText(out);
    EXPECT_TRUE(Is(joined, 8, kHero) && Is(joined, 12, 5003)) << "the bot joins the own character";
    const Msg left = a.WaitFor(327);
    ASSERT_EQ(left.size(), 20u) << e2e::ReadText(out);
    // The step's "23,25" is x,y: 25 * 64 + 23 = 1623.
    EXPECT_TRUE(Is(left, 8, kHero) && Is(left, 12, 5003) && Is(left, 16, 25 * W + 23));

    const Msg pair = a.WaitFor(325);
    ASSERT_EQ(pair.size(), 16u) << e2e::ReadText(out);
    // Neither id is the client's own: it receives this as a bystander.
    EXPECT_TRUE(Is(pair, 8, 5004) && Is(pair, 12, 5005));
    const Msg apart = a.WaitFor(327);
    ASSERT_EQ(apart.size(), 20u) << e2e::ReadText(out);
    // From "17,22": 22 * 64 + 17 = 1425.
    EXPECT_TRUE(Is(apart, 8, 5004) && Is(apart, 12, 5005) && Is(apart, 16, 22 * W + 17));

    // The pairs repeat the last two link steps in order, so the first 456 must carry 0 and 0, the
    // second 1 and 255.
    for (const auto& [kind, value] : {std::pair{0, 0}, std::pair{1, 255}}) {
        const Msg link = a.WaitFor(456);
        ASSERT_EQ(link.size(), 16u) << e2e::ReadText(out);
        EXPECT_EQ(link[8], kind);
        EXPECT_EQ(link[9], value);
        EXPECT_TRUE(Is(link, 12, 5006));
    }
}

} // namespace testserverunite
