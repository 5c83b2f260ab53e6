// The test server's guild answers, driven by scripted connections: a
// founded guild with its record, membership and member list, the guild
// request's sub-operations, and a mark upload sent to every connection with
// the next version.
#include "ChildProcess.h"
#include "ScriptedZoneClient.h"
#include "net/ZoneEntry.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace testserverguilds {

namespace fs = std::filesystem;
using e2e::ScriptedZoneClient;
using Msg = ScriptedZoneClient::Msg;

// The ids Enter must return for the two accounts. The server picks them, so the test asserts them
// before using them as player ids in the messages below.
constexpr int kFounder = 1135;
constexpr int kWatcher = 1136;
constexpr int kGuild = 100; // the first founded guild

// Reads a fixed-width text field: up to the first zero byte, or all n bytes if there is none.
// Nothing is checked against the message size, so m must hold at least at + n bytes.
std::string Text(const Msg& m, size_t at, size_t n) {
    return std::string(reinterpret_cast<const char*>(m.data() + at),
                       strnlen(reinterpret_cast<const char*>(m.data() + at), n));
}

// CM_352: sub-operation, id, name and notice.
Msg GuildRequest(uint8_t bySub, int32_t nId, const std::string& name, const std::string& notice = "") {
    // 156 bytes end exactly with the notice field: 28 + 128. The zero fill matters, because unused
    // header bytes and the tails of both texts are sent as zeros.
    Msg m(156, 0);
    // The message type goes low byte first: 352 is 0x160, so the bytes are 0x60 and 0x01.
    m[0] = 352 & 0xFF;
    m[1] = 352 >> 8;
    m[8] = bySub;
    std::memcpy(m.data() + 12, &nId, 4);
    // At most 11 bytes go into the 12 from 16 to 27, so a longer name is cut and a zero always
    // ends it. The notice follows the same rule with 127 of 128.
    std::memcpy(m.data() + 16, name.data(), std::min<size_t>(name.size(), 11));
    std::memcpy(m.data() + 28, notice.data(), std::min<size_t>(notice.size(), 127));
    return m;
}

class TestServerGuildsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The temporary stream closes at the end of this statement, so the zone file is complete
        // on disk before the server starts.
        std::ofstream(dir.path / "zone.txt") << "map 1 64\n";
        ASSERT_TRUE(zoneentry::StartServer(server, dir.path, (dir.path / "zone.txt").string(), loginPort));
    }
    void TearDown() override { server.Stop(SIGTERM, e2e::kStopTimeoutMs); }

    // Declared before server and out: out is built from dir.path, and members are destroyed in
    // reverse order, so the folder outlives the child process.
    e2e::TempFolder dir{"verholt-e2e-guilds"};
    e2e::Child server;
    fs::path out = dir.path / "server.out";
    uint16_t loginPort = 0;
};

TEST_F(TestServerGuildsTest, AFoundedGuildAnswersItsRequestsAndSpreadsItsMark) {
    ScriptedZoneClient founder, watcher;
    ASSERT_EQ(founder.Enter(loginPort, "guildfounder", "guild", 0), kFounder) << e2e::ReadText(out);
    ASSERT_EQ(watcher.Enter(loginPort, "guildwatcher", "guild", 0), kWatcher) << e2e::ReadText(out);

    // The name field takes bytes 8 to 19, followed by three single bytes. The guild record must
    // return the first at 156 and the third at 158.
    Msg found(24, 0);
    found[0] = 353 & 0xFF;
    found[1] = 353 >> 8;
    std::memcpy(found.data() + 8, "Lions", 5);
    found[20] = 10;
    found[21] = 20;
    found[22] = 30;
    ASSERT_TRUE(founder.SendBytes(found.data(), 24));
    const Msg answer = founder.WaitFor(353);
    ASSERT_EQ(answer.size(), 16u) << e2e::ReadText(out);
    EXPECT_EQ(answer[8], 0);
    EXPECT_EQ(answer[9], 0);
    const Msg record = founder.WaitFor(259);
    ASSERT_EQ(record.size(), 928u);
    EXPECT_EQ(ScriptedZoneClient::IntAt(record, 8), kGuild);
    EXPECT_EQ(Text(record, 12, 12), "Lions");
    EXPECT_EQ(record[156], 10);
    EXPECT_EQ(record[158], 30);
    const Msg joined = founder.WaitFor(443);
    EXPECT_EQ(joined[32], 100);
    EXPECT_EQ(ScriptedZoneClient::IntAt(joined, 12), kFounder);
    const Msg members = founder.WaitFor(442);
    ASSERT_EQ(members.size(), 2212u);
    // The count follows the list, which starts at byte 8. The offsets 24 and 28 below are inside
    // the first entry, the founder's.
    EXPECT_EQ(members[2208], 1);
    EXPECT_EQ(ScriptedZoneClient::IntAt(members, 8 + 24), 100);
    EXPECT_EQ(ScriptedZoneClient::IntAt(members, 8 + 28), kFounder);

    // The id usually comes back as the event's player. Sub-operation 3 is the exception: it sends
    // id 0 and a name, and expects player 9100. Sub-operations 4 and 2 share code 104 and differ
    // only in the text.
    const struct {
        uint8_t sub;
        int32_t id;
        const char* name;
        int code;       // the SM_443 code
        int32_t player; // its player
        const char* text;
    } cases[] = {
        {3, 0, "Bob", 101, 9100, "Bob"}, {4, 7, "Cat", 104, 7, "Cat"}, {2, 9, "", 104, 9, ""},
        {100, 8, "", 107, 8, ""},        {101, 8, "", 108, 8, ""},     {102, 8, "", 109, 8, ""},
        {200, 8, "", 110, 8, ""},
    };
    for (const auto& c : cases) {
        // Built anew for each case, since sending enciphers the buffer. Waiting for the answer
        // before the next request ties each event to its case.
        Msg request = GuildRequest(c.sub, c.id, c.name);
        ASSERT_TRUE(founder.SendBytes(request.data(), 156));
        const Msg event = founder.WaitFor(443);
        ASSERT_EQ(event.size(), 36u) << int{c.sub};
        EXPECT_EQ(ScriptedZoneClient::IntAt(event, 8), kGuild);
        EXPECT_EQ(event[32], c.code) << int{c.sub};
        EXPECT_EQ(ScriptedZoneClient::IntAt(event, 12), c.player) << int{c.sub};
        EXPECT_EQ(Text(event, 16, 16), c.text) << int{c.sub};
    }
    // Sub-operation 6 is answered with the whole guild record (259), not with an SM_443 event.
    Msg notice = GuildRequest(6, 0, "", "Meet at dawn");
    ASSERT_TRUE(founder.SendBytes(notice.data(), 156));
    const Msg withNotice = founder.WaitFor(259);
    EXPECT_EQ(Text(withNotice, 24, 128), "Meet at dawn");

    // Two uploads: every connection hears each with the next version.
    for (int32_t version : {2, 3}) {
        Msg mark(776, 0);
        mark[0] = 432 & 0xFF;
        mark[1] = 432 >> 8;
        // The version shifts the pattern, so the uploads differ in every byte and a stale mark
        // cannot pass. Values wrap at 256: for version 2, i = 37 gives 261, stored as 5.
        for (int i = 0; i < 768; ++i)
            mark[static_cast<size_t>(8 + i)] = static_cast<uint8_t>(i * 7 + version);
        const Msg planes(mark.begin() + 8, mark.end()); // the send enciphers the message in place
        ASSERT_TRUE(founder.SendBytes(mark.data(), 776));
        // The watcher has sent no guild request, yet must receive the same bytes as the uploader.
        // The answer's 784 bytes are the 8-byte header, guild, version and the 768 mark bytes.
        for (ScriptedZoneClient* c : {&founder, &watcher}) {
            const Msg back = c->WaitFor(433);
            ASSERT_EQ(back.size(), 784u) << e2e::ReadText(out);
            EXPECT_EQ(ScriptedZoneClient::IntAt(back, 8), kGuild);
            EXPECT_EQ(ScriptedZoneClient::IntAt(back, 12), version);
            EXPECT_EQ(Msg(back.begin() + 16, back.end()), planes);
        }
    }

    // Leaving: the member leaves with 103; the guild's requests are no
    // longer answered.
    Msg leave = GuildRequest(5, kFounder, "");
    ASSERT_TRUE(founder.SendBytes(leave.data(), 156));
    const Msg left = founder.WaitFor(443);
    EXPECT_EQ(left[32], 103);
    EXPECT_EQ(ScriptedZoneClient::IntAt(left, 12), kFounder);
}

} // namespace testserverguilds

namespace testserverguilds {

// The guild-dungeon list (SM_444, the nine holders' guild indexes from byte
// 20): no guild holds a dungeon unless the command line gives one the first
// (its members would show the dungeon's ground mark all the time).
TEST(TestServerDungeonListTest, NoGuildHoldsADungeonUnlessOneIsGiven) {
    // The holder is set on the command line, so each round needs its own server, folder and port.
    for (const bool bGiven : {false, true}) {
        e2e::TempFolder dir{"verholt-e2e-dungeons"};
        e2e::Child server;
        uint16_t loginPort = 0;
        std::ofstream(dir.path / "zone.txt") << "map 1 64\n";
        std::vector<std::string> args;
        if (bGiven)
            args = {"--dungeon-guild", "7"};
        ASSERT_TRUE(zoneentry::StartServer(server, dir.path, (dir.path / "zone.txt").string(), loginPort,
                                           false, args));
        ScriptedZoneClient c;
        ASSERT_EQ(c.Enter(loginPort, "hero", "secret", 0), 1001) << e2e::ReadText(dir.path / "server.out");
        Msg ask(12, 0);
        ask[0] = 444 & 0xFF;
        ask[1] = 444 >> 8;
        ASSERT_TRUE(c.SendBytes(ask.data(), static_cast<int>(ask.size())));
        const Msg list = c.WaitFor(444);
        ASSERT_EQ(list.size(), 392u) << e2e::ReadText(dir.path / "server.out");
        // Entries are four bytes apart, from 20 to 52. With guild 7 given, only the entry at 20 is
        // 7 and the other eight stay -1.
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(ScriptedZoneClient::IntAt(list, 20 + 4 * k), bGiven && k == 0 ? 7 : -1)
                << "dungeon " << k << (bGiven ? " given" : "");
        c.Close();
        // There is no fixture here, so no TearDown stops the server; each round does it before its
        // folder goes out of scope.
        server.Stop(SIGTERM, e2e::kStopTimeoutMs);
    }
}

} // namespace testserverguilds
