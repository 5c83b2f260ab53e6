// The test server's answers to the community windows' requests, driven by
// scripted connections: the party (a bot takes an invitation a second
// later), the friend list with its refusals, a friend request taken, the
// whereabouts, and a guild invitation taken and given.
#include "ChildProcess.h"
#include "ScriptedZoneClient.h"
#include "net/ZoneEntry.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace testservercommunity {

namespace fs = std::filesystem;
using e2e::ScriptedZoneClient;
using Msg = ScriptedZoneClient::Msg;

constexpr int kHero = 1001; // Aria, of guild 7
constexpr int kTrio = 1101; // 용사, of no guild
constexpr int kEcho = 5101;

constexpr const char* kZone = R"(map 1 64
patrol 100000
bot 5101 Echo 4 0 20 22,26
)";

std::string NameAt(const Msg& m, size_t at) {
    if (m.size() < at + 12)
        return {};
    return std::string(reinterpret_cast<const char*>(m.data() + at),
                       strnlen(reinterpret_cast<const char*>(m.data() + at), 12));
}

// A request with a 12-byte name at nNameAt and ints at the given offsets.
Msg NamedRequest(uint16_t wType, size_t nSize, size_t nNameAt, const std::string& name,
                 std::initializer_list<std::pair<size_t, int32_t>> ints, int nByteAt = -1,
                 uint8_t byValue = 0) {
    Msg m(nSize, 0);
    m[0] = static_cast<uint8_t>(wType & 0xFF);
    m[1] = static_cast<uint8_t>(wType >> 8);
    std::memcpy(m.data() + nNameAt, name.data(), std::min<size_t>(name.size(), 11));
    for (const auto& [at, v] : ints)
        std::memcpy(m.data() + at, &v, 4);
    if (nByteAt >= 0)
        m[static_cast<size_t>(nByteAt)] = byValue;
    return m;
}

class TestServerCommunityTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(dir.path / "zone.txt") << kZone;
        ASSERT_TRUE(zoneentry::StartServer(server, dir.path, (dir.path / "zone.txt").string(), loginPort));
    }
    void TearDown() override { server.Stop(SIGTERM, e2e::kStopTimeoutMs); }

    static bool Is(const Msg& m, int at, int32_t v) { return ScriptedZoneClient::IntAt(m, at) == v; }
    static bool Send(ScriptedZoneClient& c, Msg m) {
        return c.SendBytes(m.data(), static_cast<int>(m.size()));
    }

    e2e::TempFolder dir{"verholt-e2e-community-server"};
    e2e::Child server;
    fs::path out = dir.path / "server.out";
    uint16_t loginPort = 0;
};

TEST_F(TestServerCommunityTest, PartyRequests) {
    ScriptedZoneClient a;
    ASSERT_EQ(a.Enter(loginPort, "hero", "secret", 0), kHero) << e2e::ReadText(out);

    // Create: the own character is the first member.
    ASSERT_TRUE(a.SendInts(332, 16, {{12, -1}}));
    const Msg own = a.WaitFor(333);
    ASSERT_EQ(own.size(), 28u) << e2e::ReadText(out);
    EXPECT_EQ(NameAt(own, 8), "Aria");
    EXPECT_TRUE(Is(own, 20, kHero));
    EXPECT_EQ(own[25], 100);

    // Invite: the bot joins a second later, with its name and job.
    ASSERT_TRUE(a.SendInts(332, 16, {{8, 1}, {12, kEcho}}));
    const Msg joined = a.WaitFor(333, [](const Msg& m) { return Is(m, 20, kEcho); });
    ASSERT_EQ(joined.size(), 28u) << e2e::ReadText(out);
    EXPECT_EQ(NameAt(joined, 8), "Echo");
    EXPECT_EQ(joined[24], 4);

    // Expel, then the bot's invitation taken: it leads, the own member follows.
    ASSERT_TRUE(a.SendInts(332, 16, {{8, 5}, {12, kEcho}}));
    const Msg left = a.WaitFor(332);
    EXPECT_EQ(left[8], 5);
    EXPECT_TRUE(Is(left, 12, kEcho));
    ASSERT_TRUE(a.SendInts(332, 16, {{8, 2}, {12, kEcho}}));
    const Msg leader = a.WaitFor(333);
    const Msg member = a.WaitFor(333);
    EXPECT_TRUE(Is(leader, 20, kEcho)) << e2e::ReadText(out);
    EXPECT_TRUE(Is(member, 20, kHero));

    // A new leader: its state goes round.
    ASSERT_TRUE(a.SendInts(332, 16, {{8, 7}, {12, kEcho}}));
    const Msg state = a.WaitFor(334);
    EXPECT_TRUE(Is(state, 8, kEcho)) << e2e::ReadText(out);
    EXPECT_NE(e2e::ReadText(out).find("party request 7 for 5101"), std::string::npos);
}

// Two players in one party: when the member's connection closes, the
// leader is told the party is over (it does not list a member who is gone);
// and a whisper shows in the sender's own chat too.
TEST_F(TestServerCommunityTest, APartyEndsWhenAMembersConnectionCloses) {
    ScriptedZoneClient a;
    ASSERT_EQ(a.Enter(loginPort, "hero", "secret", 0), kHero) << e2e::ReadText(out);
    {
        ScriptedZoneClient b;
        ASSERT_EQ(b.Enter(loginPort, "trio", "trio", 0), kTrio) << e2e::ReadText(out);
        ASSERT_TRUE(a.SendInts(332, 16, {{8, 1}, {12, kTrio}}));
        const Msg invited = b.WaitFor(332);
        ASSERT_EQ(invited.size(), 16u) << e2e::ReadText(out);
        EXPECT_EQ(invited[8], 1);
        ASSERT_TRUE(b.SendInts(332, 16, {{8, 2}, {12, kHero}}));
        const Msg joined = a.WaitFor(333, [](const Msg& m) { return Is(m, 20, kTrio); });
        ASSERT_EQ(joined.size(), 28u) << e2e::ReadText(out);
    }
    const Msg ended = a.WaitFor(332);
    ASSERT_EQ(ended.size(), 16u) << e2e::ReadText(out);
    EXPECT_EQ(ended[8], 6);
    EXPECT_TRUE(Is(ended, 12, kTrio));

    // The whisper to nobody on line comes back to its sender.
    Msg whisper = NamedRequest(267, 88, 72, "Nobody", {});
    std::memcpy(whisper.data() + 8, "hello", 5);
    ASSERT_TRUE(Send(a, whisper));
    const Msg echo = a.WaitFor(267);
    ASSERT_EQ(echo.size(), 72u) << e2e::ReadText(out);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(echo.data() + 8)), "Aria : hello");
}

TEST_F(TestServerCommunityTest, FriendListAndWhereabouts) {
    ScriptedZoneClient a;
    ASSERT_EQ(a.Enter(loginPort, "hero", "secret", 0), kHero) << e2e::ReadText(out);
    struct Case {
        const char* name;
        int32_t answer;
    };
    // A bot of the zone; it again; a name nobody has; the own name; an
    // offline member of the sample guild.
    const Case cases[] = {{"Echo", 0}, {"Echo", 4}, {"Nobody", 2}, {"Aria", 2}, {"CORVIN", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Send(a, NamedRequest(458, 24, 12, c.name, {{8, 0}})));
        const Msg answer = a.WaitFor(458);
        ASSERT_EQ(answer.size(), 28u) << e2e::ReadText(out);
        EXPECT_TRUE(Is(answer, 8, c.answer));
        EXPECT_EQ(NameAt(answer, 12), c.name);
        if (c.answer == 0) {
            EXPECT_EQ(answer[24], 4) << "the bot's job";
        }
    }
    ASSERT_TRUE(Send(a, NamedRequest(458, 24, 12, "Echo", {{8, 1}})));
    const Msg removed = a.WaitFor(458);
    EXPECT_TRUE(Is(removed, 8, 1));
    EXPECT_EQ(NameAt(removed, 12), "Echo");

    // A friend request taken (21): added with the requester's name and id.
    ASSERT_TRUE(Send(a, NamedRequest(439, 28, 8, "BRENNA", {{24, 7102}}, 20, 21)));
    const Msg added = a.WaitFor(439);
    ASSERT_EQ(added.size(), 28u) << e2e::ReadText(out);
    EXPECT_EQ(NameAt(added, 8), "BRENNA");
    EXPECT_TRUE(Is(added, 20, 7102));
    EXPECT_EQ(added[24], 0);

    // Where a member is: the own map and cell.
    ASSERT_TRUE(a.SendInts(440, 12, {{8, 7102}}));
    const Msg where = a.WaitFor(440);
    ASSERT_EQ(where.size(), 20u) << e2e::ReadText(out);
    EXPECT_TRUE(Is(where, 12, 1));
    EXPECT_TRUE(Is(where, 16, 24 * 64 + 20));

    ASSERT_TRUE(Send(a, NamedRequest(478, 24, 12, "Echo", {})));
    ASSERT_TRUE(a.SendInts(440, 12, {{8, 7102}}));
    ASSERT_FALSE(a.WaitFor(440).empty());
    EXPECT_NE(e2e::ReadText(out).find("name request 0 \"Echo\""), std::string::npos) << e2e::ReadText(out);
}

TEST_F(TestServerCommunityTest, GuildInvitationTakenAndGiven) {
    ScriptedZoneClient a;
    ASSERT_EQ(a.Enter(loginPort, "trio", "trio", 0), kTrio) << e2e::ReadText(out);
    // Taken: the own character joins the sample guild 7.
    ASSERT_TRUE(a.SendInts(352, 156, {{8, 1}, {12, 7101}}));
    const Msg joined = a.WaitFor(443);
    ASSERT_EQ(joined.size(), 36u) << e2e::ReadText(out);
    EXPECT_TRUE(Is(joined, 8, 7));
    EXPECT_TRUE(Is(joined, 12, kTrio));
    EXPECT_EQ(joined[32], 101);
    // Given: the invited player joins at once.
    ASSERT_TRUE(a.SendInts(352, 156, {{8, 0}, {12, kEcho}}));
    const Msg invited = a.WaitFor(443);
    EXPECT_TRUE(Is(invited, 12, kEcho)) << e2e::ReadText(out);
    EXPECT_EQ(invited[32], 101);
}

} // namespace testservercommunity
