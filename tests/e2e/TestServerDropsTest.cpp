// The test server's items on the ground, driven by scripted connections:
// the loot of a killed NPC beside it, pick-ups within reach (the picker's
// answer, the others' removal), a live item taken by an attack, drops that
// lie too long, a bot's summoning; the zone file's drop lines.
#include "ChildProcess.h"
#include "ScriptedZoneClient.h"
#include "net/ZoneEntry.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using e2e::ScriptedZoneClient;
using Msg = ScriptedZoneClient::Msg;

constexpr int kDropW = 64;
constexpr int DropCellAt(int x, int z) {
    return z * kDropW + x;
}
constexpr int kDropStart = DropCellAt(20, 24); // where the sample characters stand
constexpr int32_t kDropSword = 0x10001000;
constexpr int32_t kDropLiveKind = 0x10002000;

// A guard kills a wolf beside the start (coins east of it, a sword west)
// and one six rows south (its live item west of it, no coins).
constexpr const char* kDropZone = R"(map 1 64
patrol 100000
npc 7001 1 10,10 400 passive
npc 7002 0 22,22 10 passive
npc 7003 0 20,30 10 passive
loot 7002 250 0x10001000
loot 7003 0 0x10002000
liveitem 0x10002000
step 300 fight 7001 7002 50
step 300 fight 7001 7003 50
summon 400 9301 on
summon 500 9301 off
bot 9301 Caller 0 0 20 25,25
)";

int32_t TypeOf(const Msg& m) {
    return m.size() < 2 ? -1 : (m[0] | m[1] << 8);
}

class TestServerDropsTest : public ::testing::Test {
protected:
    void SetUp() override { StartWith(kDropZone); }
    void StartWith(const std::string& zone) {
        std::ofstream(dir.path / "zone.txt") << zone;
        ASSERT_TRUE(zoneentry::StartServer(server, dir.path, (dir.path / "zone.txt").string(), loginPort));
    }
    void TearDown() override { server.Stop(SIGTERM, e2e::kStopTimeoutMs); }

    // The SM_286 of the item code, its unique id at +12.
    static Msg Dropped(ScriptedZoneClient& c, int32_t code) {
        return c.WaitFor(286, [code](const Msg& m) { return ScriptedZoneClient::IntAt(m, 8) == code; });
    }
    // The next message of a type about (code, unique id).
    static Msg About(ScriptedZoneClient& c, uint16_t type, const Msg& drop) {
        return c.WaitFor(type, [&](const Msg& m) {
            return ScriptedZoneClient::IntAt(m, 8) == ScriptedZoneClient::IntAt(drop, 8) &&
                   ScriptedZoneClient::IntAt(m, 12) == ScriptedZoneClient::IntAt(drop, 12);
        });
    }
    static bool PickUp(ScriptedZoneClient& c, const Msg& drop) {
        return c.SendInts(287, 24,
                          {{8, ScriptedZoneClient::IntAt(drop, 8)},
                           {12, ScriptedZoneClient::IntAt(drop, 12)},
                           {16, ScriptedZoneClient::IntAt(drop, 16)}});
    }
    // Everything the server sent before the answer to a move in place.
    static bool Sync(ScriptedZoneClient& c, int cell) {
        return c.SendInts(256, 16, {{8, cell}, {12, 0}}) && !c.WaitFor(257).empty();
    }
    static int Count(const ScriptedZoneClient& c, int type, const Msg& drop) {
        int n = 0;
        for (const Msg& m : c.Seen())
            n += TypeOf(m) == type && ScriptedZoneClient::IntAt(m, 12) == ScriptedZoneClient::IntAt(drop, 12);
        return n;
    }

    e2e::TempFolder dir{"verholt-e2e-drops"};
    e2e::Child server;
    fs::path out = dir.path / "server.out";
    uint16_t loginPort = 0;
};

TEST_F(TestServerDropsTest, LootIsSharedTakenWithinReachAndLeavesAfterItsTime) {
    ScriptedZoneClient a, b;
    ASSERT_EQ(a.Enter(loginPort, "hero", "secret", 0), 1001) << e2e::ReadText(out);
    const Msg money = Dropped(a, 1);
    const Msg sword = Dropped(a, kDropSword);
    const Msg live = Dropped(a, kDropLiveKind);
    ASSERT_EQ(money.size(), 32u) << e2e::ReadText(out);
    ASSERT_EQ(sword.size(), 32u);
    ASSERT_EQ(live.size(), 32u);
    const struct {
        const char* what;
        const Msg& m;
        int cell, value, flag;
    } drops[] = {
        {"coins east of the wolf", money, DropCellAt(23, 22), 250, 0},
        {"the sword west of it, its value its cell", sword, DropCellAt(21, 22), DropCellAt(21, 22), 0},
        {"the live item west of the other", live, DropCellAt(19, 30), DropCellAt(19, 30), 1},
    };
    for (const auto& d : drops) {
        EXPECT_EQ(ScriptedZoneClient::IntAt(d.m, 16), d.cell) << d.what;
        EXPECT_EQ(ScriptedZoneClient::IntAt(d.m, 28), d.value) << d.what;
        EXPECT_EQ(d.m[24], d.flag) << d.what;
    }

    // B arrives later: its copy of the same fight drops nothing new, and it
    // learns the lying drops.
    ASSERT_EQ(b.Enter(loginPort, "trio", "trio", 0), 1101) << e2e::ReadText(out);
    EXPECT_EQ(ScriptedZoneClient::IntAt(Dropped(b, 1), 12), ScriptedZoneClient::IntAt(money, 12));
    EXPECT_EQ(ScriptedZoneClient::IntAt(Dropped(b, kDropSword), 12), ScriptedZoneClient::IntAt(sword, 12));

    // A takes the coins: SM_307 to A, SM_289 with the cell to B. A wrong
    // unique id and the live item six rows away take nothing.
    ASSERT_TRUE(a.SendInts(287, 24, {{8, 1}, {12, 12345}}));
    ASSERT_TRUE(a.SendInts(308, 24,
                           {{8, ScriptedZoneClient::IntAt(live, 16)},
                            {12, kDropLiveKind},
                            {16, ScriptedZoneClient::IntAt(live, 12)}}));
    ASSERT_TRUE(PickUp(a, money));
    const Msg taken = a.WaitFor(307);
    ASSERT_EQ(taken.size(), 16u) << e2e::ReadText(out);
    EXPECT_EQ(ScriptedZoneClient::IntAt(taken, 12), ScriptedZoneClient::IntAt(money, 12));
    EXPECT_EQ(Count(a, 305, live), 0) << "the live item is out of reach";
    int told = 0; // the refused pick-up (no such drop) is told why: server message 20
    for (const Msg& m : a.Seen())
        told += TypeOf(m) == 415 && m.size() == 12u && ScriptedZoneClient::IntAt(m, 8) == 20;
    EXPECT_EQ(told, 1) << e2e::ReadText(out);
    const Msg gone = About(b, 289, money);
    ASSERT_EQ(gone.size(), 24u);
    EXPECT_EQ(ScriptedZoneClient::IntAt(gone, 16), DropCellAt(23, 22));
    // B takes the sword; a later pick-up of it finds nothing.
    ASSERT_TRUE(PickUp(b, sword));
    EXPECT_FALSE(About(b, 307, sword).empty());
    EXPECT_FALSE(About(a, 289, sword).empty());
    ASSERT_TRUE(PickUp(a, sword));

    // A walks three rows south: the live item is within reach, an attack
    // takes it (SM_305), and B hears it leave.
    ASSERT_TRUE(Sync(a, kDropStart + 3 * kDropW));
    ASSERT_TRUE(a.SendInts(308, 24,
                           {{8, ScriptedZoneClient::IntAt(live, 16)},
                            {12, kDropLiveKind},
                            {16, ScriptedZoneClient::IntAt(live, 12)}}));
    EXPECT_FALSE(About(a, 305, live).empty()) << e2e::ReadText(out);
    EXPECT_FALSE(About(b, 289, live).empty());
    ASSERT_TRUE(Sync(b, kDropStart));
    for (const ScriptedZoneClient* c : {&a, &b}) {
        EXPECT_EQ(Count(*c, 307, money) + Count(*c, 289, money), 1) << "the coins leave once";
        EXPECT_EQ(Count(*c, 307, sword) + Count(*c, 289, sword), 1) << "the sword leaves once";
        EXPECT_EQ(Count(*c, 286, money), 1) << "the wolf drops once";
    }
    EXPECT_EQ(Count(a, 305, live), 1);
    EXPECT_EQ(Count(a, 307, live), 0);
}

// Drops that lie a second and a half.
class TestServerShortDropsTest : public TestServerDropsTest {
protected:
    void SetUp() override { StartWith(std::string(kDropZone) + "droptime 1500\n"); }
};

TEST_F(TestServerShortDropsTest, UntakenDropsLeaveAndBotsSummon) {
    ScriptedZoneClient a;
    ASSERT_EQ(a.Enter(loginPort, "hero", "secret", 0), 1001) << e2e::ReadText(out);
    const Msg money = Dropped(a, 1);
    ASSERT_FALSE(money.empty()) << e2e::ReadText(out);

    // The bot's summoning: category 2, a player (-1), code 453, on then off.
    for (const uint8_t on : {1, 0}) {
        const Msg m = a.WaitFor(335, [on](const Msg& s) { return s[24] == on; });
        ASSERT_EQ(m.size(), 32u) << int{on};
        EXPECT_EQ(m[8], 2);
        EXPECT_EQ(ScriptedZoneClient::IntAt(m, 12), -1);
        EXPECT_EQ(ScriptedZoneClient::IntAt(m, 16), 9301);
        EXPECT_EQ(ScriptedZoneClient::IntAt(m, 20), 453);
    }

    const Msg gone = About(a, 289, money);
    ASSERT_EQ(gone.size(), 24u) << "after its time on the ground";
    EXPECT_EQ(ScriptedZoneClient::IntAt(gone, 16), ScriptedZoneClient::IntAt(money, 16));
    ASSERT_TRUE(PickUp(a, money));
    ASSERT_TRUE(Sync(a, kDropStart));
    EXPECT_EQ(Count(a, 307, money), 0) << "a drop that left cannot be taken";
}

TEST(TestServerDropLines, BadDropLinesAreRefused) {
    e2e::TempFolder dir{"verholt-e2e-drop-lines"};
    const struct {
        const char* line;
        const char* says;
    } bad[] = {
        {"loot 5 10", ":2: loot"},
        {"loot 5 -1 0x10001000", ":2: loot"},
        {"loot 5 10 1", ":2: loot"},
        {"liveitem sword", ":2: liveitem"},
        {"summon 100 9 maybe", ":2: summon"},
        {"droptime 5", ":2: droptime"},
    };
    for (const auto& b : bad) {
        const fs::path path = dir.path / "zone.txt";
        std::ofstream(path, std::ios::binary) << "map 1 64\n" << b.line << "\n";
        e2e::Child server;
        ASSERT_TRUE(server.Start(
            {std::string(VERHOLT_BINARY_DIR) + "/testserver", "--port", "0", "--web-port", "0", "--accounts",
             std::string(VERHOLT_SOURCE_DIR) + "/tools/testserver/accounts.txt", "--zone", path.string()},
            {}, dir.path / "out", dir.path / "err"));
        if (e2e::WaitForText(dir.path / "out", "zone 127.0.0.1:", server, e2e::kStartTimeoutMs)) {
            server.Stop(SIGTERM, e2e::kStopTimeoutMs);
            ADD_FAILURE() << b.line << " was taken";
            continue;
        }
        server.WaitForExit(e2e::kStopTimeoutMs);
        const std::string said = e2e::ReadText(dir.path / "err");
        EXPECT_NE(said.find(b.says), std::string::npos) << b.line << ": " << said;
    }
}

} // namespace
