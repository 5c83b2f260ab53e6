// The test server's quests, driven by a scripted connection: accepting,
// kills of the quest's monster, handing in, giving up, the repeatable quest
// asked for again, the refusal with three accepted, the level every third
// kill, the display-option question and the notice step; the accepted
// quests in the character record at the next login.
#include "ChildProcess.h"
#include "ScriptedZoneClient.h"
#include "net/ZoneEntry.h"

#include <gtest/gtest.h>

namespace testserverquests {

namespace fs = std::filesystem;
using e2e::ScriptedZoneClient;
using Msg = ScriptedZoneClient::Msg;

constexpr int W = 64;
constexpr int kHero = 1001;
constexpr int kHeroLevel = 12;

// Five wolves (kind 0) within reach of the start cell 20,24, each dying on
// the first blow; a notice a moment after the arrival.
constexpr const char* kQuestZone = R"(map 1 64
patrol 100000
npc 7101 0 21,24 20 passive
npc 7102 0 19,24 20 passive
npc 7103 0 20,23 20 passive
npc 7104 0 20,25 20 passive
npc 7105 0 21,25 20 passive
step 100 notice Market day!
)";

class TestServerQuestsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(dir.path / "zone.txt") << kQuestZone;
        ASSERT_TRUE(zoneentry::StartServer(server, dir.path, (dir.path / "zone.txt").string(), loginPort));
    }
    void TearDown() override { server.Stop(SIGTERM, e2e::kStopTimeoutMs); }

    static bool Is(const Msg& m, int at, int32_t v) { return ScriptedZoneClient::IntAt(m, at) == v; }
    static int U16(const Msg& m, int at) { return m[at] | m[at + 1] << 8; }
    // A quest request and the server's answer (434).
    static Msg Ask(ScriptedZoneClient& c, int cmd, int cls, int quest) {
        std::vector<uint8_t> m(12, 0);
        m[0] = 434 & 0xFF;
        m[1] = 434 >> 8;
        m[8] = static_cast<uint8_t>(cmd);
        m[9] = static_cast<uint8_t>(cls);
        m[10] = static_cast<uint8_t>(quest);
        m[11] = static_cast<uint8_t>(quest >> 8);
        if (!c.SendBytes(m.data(), 12))
            return {};
        return c.WaitFor(434);
    }
    // "cmd reason class quest count" of an answer (the count done is byte 6 of the state at 10).
    static std::string Answer(const Msg& m) {
        if (m.size() != 24)
            return "none";
        return std::to_string(m[8]) + " " + std::to_string(m[9]) + " " + std::to_string(m[10]) + " " +
               std::to_string(U16(m, 12)) + " " + std::to_string(m[10 + 6]);
    }
    static Msg Kill(ScriptedZoneClient& c, int npc) {
        const int cell = 24 * W + 20;
        if (!c.SendInts(293, 24, {{8, 0}, {12, cell}, {16, npc}}) ||
            c.WaitFor(298, [npc](const Msg& m) { return Is(m, 12, npc); }).empty())
            return {};
        return c.WaitFor(434);
    }

    e2e::TempFolder dir{"verholt-e2e-quests"};
    e2e::Child server;
    fs::path out = dir.path / "server.out";
    uint16_t loginPort = 0;
};

TEST_F(TestServerQuestsTest, AcceptKillHandInGiveUpAndRepeat) {
    ScriptedZoneClient a;
    ASSERT_EQ(a.Enter(loginPort, "hero", "secret", 0), kHero) << e2e::ReadText(out);

    // The first arrival: the option question, a bot's level, an id pair; the notice step.
    const Msg ask = a.WaitFor(364);
    ASSERT_EQ(ask.size(), 20u) << e2e::ReadText(out);
    EXPECT_EQ(ask[8], 0);
    EXPECT_FALSE(
        a.WaitFor(364, [](const Msg& m) { return m[8] == 1 && Is(m, 12, 9002) && Is(m, 16, 26); }).empty());
    EXPECT_FALSE(
        a.WaitFor(364, [](const Msg& m) { return m[8] == 2 && Is(m, 12, 9001) && Is(m, 16, 7); }).empty());
    const Msg notice = a.WaitFor(419);
    ASSERT_EQ(notice.size(), 72u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(notice.data() + 60)), "Market day!");
    ASSERT_TRUE(a.SendInts(364, 20, {{12, 1}, {16, 0}}));
    EXPECT_TRUE(e2e::WaitForText(out, "display options sub 0: 1 0", server, e2e::kStartTimeoutMs));

    // Accepted; handing in too early is refused; three kills count up and
    // the third gives a level (and the levelling bot one).
    EXPECT_EQ(Answer(Ask(a, 0, 0, 101)), "0 0 1 101 0");
    EXPECT_EQ(Answer(Ask(a, 1, 1, 101)), "1 7 1 101 0");
    EXPECT_EQ(Answer(Kill(a, 7101)), "4 0 1 101 1");
    EXPECT_EQ(Answer(Kill(a, 7102)), "4 0 1 101 2");
    EXPECT_EQ(Answer(Kill(a, 7103)), "4 0 1 101 3");
    const Msg level = a.WaitFor(313);
    ASSERT_EQ(level.size(), 24u) << e2e::ReadText(out);
    EXPECT_TRUE(Is(level, 8, kHero) && Is(level, 12, kHeroLevel + 1) && level[20] == 0);
    EXPECT_FALSE(a.WaitFor(313, [](const Msg& m) { return Is(m, 8, 9006); }).empty());
    EXPECT_EQ(Answer(Ask(a, 1, 1, 101)), "1 4 1 101 3") << "handed in: an item reward";

    // Given up.
    EXPECT_EQ(Answer(Ask(a, 0, 0, 102)), "0 0 1 102 0");
    EXPECT_EQ(Answer(Ask(a, 2, 1, 102)), "2 0 1 102 0");

    // The repeatable quest: asked for, done, handed in, asked for again.
    EXPECT_EQ(Answer(Ask(a, 1, 3, 501)), "0 0 3 501 0");
    EXPECT_EQ(Answer(Kill(a, 7104)), "4 0 3 501 1");
    EXPECT_EQ(Answer(Kill(a, 7105)), "4 0 3 501 2");
    EXPECT_EQ(Answer(Ask(a, 1, 3, 501)), "1 0 3 501 2");
    EXPECT_EQ(Answer(Ask(a, 1, 3, 501)), "0 0 3 501 0");

    // Three accepted: a fourth is refused; one already held too.
    EXPECT_EQ(Answer(Ask(a, 0, 0, 101)), "0 0 1 101 0");
    EXPECT_EQ(Answer(Ask(a, 0, 0, 101)), "3 3 1 101 0");
    EXPECT_EQ(Answer(Ask(a, 0, 0, 102)), "0 0 1 102 0");
    EXPECT_EQ(Answer(Ask(a, 0, 0, 110)), "3 7 1 110 0");
    EXPECT_EQ(Answer(Ask(a, 0, 0, 999)), "3 11 0 999 0");
    a.Close();

    // The next login carries the three states in the record.
    ScriptedZoneClient b;
    ASSERT_EQ(b.Enter(loginPort, "hero", "secret", 0), kHero) << e2e::ReadText(out);
    const Msg* info = nullptr;
    for (const Msg& m : b.Seen())
        if (U16(m, 0) == LSM_CHARACTER_INFO && m.size() >= 16 + 2648 && Is(m, 16, kHero))
            info = &m;
    ASSERT_NE(info, nullptr) << "the character list";
    const int q = 16 + 2606;
    EXPECT_EQ((std::vector<int>{(*info)[q], U16(*info, q + 2), (*info)[q + 12], U16(*info, q + 14),
                                (*info)[q + 24], U16(*info, q + 26)}),
              (std::vector<int>{3, 501, 1, 101, 1, 102}));
}

TEST_F(TestServerQuestsTest, ReadyQuestsReportedAtTheNpcAreHandedIn) {
    // Handa holds 101 (ready, class 1) and the repeatable 502 (ready, class 3).
    ScriptedZoneClient a;
    ASSERT_EQ(a.Enter(loginPort, "handin", "handin", 0), 1180) << e2e::ReadText(out);
    EXPECT_EQ(Answer(Ask(a, 3, 1, 101)), "1 4 1 101 3") << "reported: an item reward";
    EXPECT_EQ(Answer(Ask(a, 3, 3, 502)), "1 0 3 502 2") << "the repeatable quest is done";
    EXPECT_EQ(Answer(Ask(a, 3, 1, 101)), "3 11 1 101 0") << "no longer held";
    // The conversation's accept (command 1) takes a quest that is not held.
    EXPECT_EQ(Answer(Ask(a, 1, 1, 121)), "0 0 1 121 0");
    // The guard's guide quest, offered at every level, is known and taken.
    EXPECT_EQ(Answer(Ask(a, 1, 1, 62)), "0 0 1 62 0");
    EXPECT_TRUE(e2e::WaitForText(out, "quest 502: handed in", server, e2e::kStartTimeoutMs));
}

} // namespace testserverquests
