// The test server's answers to the own character's requests, driven by
// scripted connections: hits on NPCs within reach and out of it, the NPC's
// blow back, its death and return, hits on players and skills, the bots'
// scripted blows and reactions, and the requests that are only logged.
#include "ChildProcess.h"
#include "ScriptedZoneClient.h"
#include "net/ZoneEntry.h"

#include <gtest/gtest.h>

namespace testserverattacks {

namespace fs = std::filesystem;
using e2e::ScriptedZoneClient;
using Msg = ScriptedZoneClient::Msg;

// This must equal the side length in the zones' "map 1 64" line, because a cell number is row
// times W plus column. The zone text writes column first, so "23,24" is cell 24 * 64 + 23 = 1559.
constexpr int W = 64;
// Row 24, column 20 gives 24 * 64 + 20 = 1556. The NPC and bot columns in the zones below are
// chosen by their distance from this cell.
constexpr int kStart = 24 * W + 20; // where the sample characters stand
constexpr int kHero = 1001;
// The tests compare this with the damage field of the own character's hits. The 50 health of NPC
// 7001 is picked to last exactly two of them: 50 - 25 - 25 = 0.
constexpr int kDamage = 25;

constexpr const char* kAttackZone = R"(map 1 64
patrol 100000
npc 7001 0 23,24 50 passive   # three cells away: within reach
npc 7002 0 24,25 500 passive  # four cells away
)";

// The base of the other fixtures here. They override SetUp only to call Start with another zone
// text, and share the server, its log file and the tear-down. A new server is started for each
// test.
class TestServerAttacksTest : public ::testing::Test {
protected:
    void SetUp() override { Start(kAttackZone); }
    // The stream is a temporary, so the file is flushed and closed before the server is told to
    // read it. A failed ASSERT in here returns only from Start, but googletest then skips the test
    // body, as SetUp has nothing left to do after the call.
    void Start(const char* pszZone) {
        std::ofstream(dir.path / "zone.txt") << pszZone;
        ASSERT_TRUE(zoneentry::StartServer(server, dir.path, (dir.path / "zone.txt").string(), loginPort));
    }
    void TearDown() override { server.Stop(SIGTERM, e2e::kStopTimeoutMs); }

    // For requests that bring the client no message, the server's log line is the only sign that
    // they were handled. Waiting for it also keeps the next request from overtaking the check.
    bool Logged(const std::string& text) { return e2e::WaitForText(out, text, server, e2e::kStartTimeoutMs); }
    // Offsets count bytes from the start of the message, and the first field after the header is
    // at 8. It is static so that the captureless lambdas given to WaitFor can call it.
    static bool Is(const Msg& m, int at, int32_t v) { return ScriptedZoneClient::IntAt(m, at) == v; }

    // The order matters: out is built from dir.path, so dir has to be declared first. Members are
    // destroyed in reverse, so the server object goes before the folder that holds its files.
    e2e::TempFolder dir{"verholt-e2e-attacks"};
    e2e::Child server;
    fs::path out = dir.path / "server.out";
    uint16_t loginPort = 0;
};

// An archer's attacks spend its ammunition: SM_417 with the grade-1
// ammunition's level and its durability 60 higher each time.
TEST_F(TestServerAttacksTest, AnArchersAttacksSpendItsAmmunition) {
    ScriptedZoneClient a;
    ASSERT_EQ(a.Enter(loginPort, "states", "states", 0), 1125) << e2e::ReadText(out);
    // The two values are 60 apart, one step for each attack sent, so a server that counted an
    // attack twice or not at all would fail on the second pass. The target cell is 25 * 64 + 24 =
    // 1624.
    for (int durability : {70, 130}) {
        ASSERT_TRUE(a.SendInts(293, 24, {{8, 0}, {12, 25 * W + 24}, {16, 7002}}));
        const Msg ammo = a.WaitFor(417);
        ASSERT_EQ(ammo.size(), 12u) << e2e::ReadText(out);
        // Level and durability are single bytes at 8 and 9. The second durability, 130, is above
        // what a signed byte holds, so the comparison relies on the message being made of unsigned
        // bytes.
        EXPECT_EQ(ammo[8], 1);
        EXPECT_EQ(ammo[9], durability);
    }
}

TEST_F(TestServerAttacksTest, AnNpcWithinReachIsHitStrikesBackDiesAndReturns) {
    ScriptedZoneClient a;
    ASSERT_EQ(a.Enter(loginPort, "hero", "secret", 0), kHero) << e2e::ReadText(out);
    // SM_276 with the id at offset 20 announces an NPC. Waiting for the far one first makes sure
    // the client has been told of it before it attacks.
    ASSERT_FALSE(a.WaitFor(276, [](const Msg& m) { return Is(m, 20, 7002); }).empty());

    // The far wolf is not hit: the first hit reported is the near one's.
    ASSERT_TRUE(a.SendInts(293, 24, {{8, 0}, {12, 25 * W + 24}, {16, 7002}}));
    ASSERT_TRUE(Logged("attack on npc 7002: out of reach or absent"));
    // The value 67 at offset 20 is the attack's motion, and the server has to send it back at
    // offset 24 of the hit. The later attacks leave it out because they don't check the motion.
    ASSERT_TRUE(a.SendInts(293, 24, {{8, 0}, {12, 24 * W + 23}, {16, 7001}, {20, 67}}));
    const Msg hit = a.WaitFor(294);
    ASSERT_EQ(hit.size(), 32u) << e2e::ReadText(out);
    EXPECT_TRUE(Is(hit, 8, 24 * W + 23) && Is(hit, 12, 7001)) << "the NPC's cell and id";
    EXPECT_TRUE(Is(hit, 16, kHero)) << "the attacker";
    EXPECT_TRUE(Is(hit, 20, kDamage) && Is(hit, 24, 67)) << "the damage and the motion";
    EXPECT_EQ(hit[28], 0);
    // The blow back has its own type, 302, with the striking NPC at offset 12 and the struck
    // player at 16.
    const Msg blow = a.WaitFor(302);
    EXPECT_TRUE(Is(blow, 12, 7001) && Is(blow, 16, kHero)) << "the wolf strikes back";

    // The second blow kills it (50 health); it returns at its spawn cell.
    ASSERT_TRUE(a.SendInts(293, 24, {{8, 0}, {12, 24 * W + 23}, {16, 7001}}));
    ASSERT_FALSE(a.WaitFor(294).empty());
    // The hit and the death are separate messages: the killing blow still brings its 294, which is
    // taken first, and 298 then names the dead NPC by kind 0 and id.
    const Msg death = a.WaitFor(298);
    ASSERT_FALSE(death.empty()) << e2e::ReadText(out);
    EXPECT_TRUE(Is(death, 8, 0) && Is(death, 12, 7001));
    // The expected log line names 7001, so the line written earlier for 7002 can't satisfy it.
    ASSERT_TRUE(a.SendInts(293, 24, {{8, 0}, {12, 24 * W + 23}, {16, 7001}}));
    ASSERT_TRUE(Logged("attack on npc 7001: out of reach or absent")) << "a dead wolf is not hit";
    // No predicate is needed, as 7001 is the only NPC killed in this test. The wait gets a limit
    // of its own because the return comes some time after the death and not in answer to a
    // request.
    const Msg back = a.WaitFor(297, nullptr, 60000);
    ASSERT_FALSE(back.empty()) << e2e::ReadText(out);
    EXPECT_TRUE(Is(back, 12, 7001) && Is(back, 16, 24 * W + 23));

    // The basic-action skills hit an NPC at any distance; others play (377).
    ASSERT_TRUE(a.SendInts(376, 24, {{12, 7}, {16, -1}, {20, 7002}}));
    ASSERT_TRUE(Logged("skill 7 on 7002 (-1): played"));
    // These three codes are answered with the ordinary hit message 294 instead of 377. The target
    // is the wolf that a plain attack could not reach, which shows that distance doesn't count for
    // them.
    for (int code : {0, 109, 550}) {
        ASSERT_TRUE(a.SendInts(376, 24, {{12, code}, {16, -1}, {20, 7002}}));
        const Msg skill = a.WaitFor(294);
        EXPECT_TRUE(Is(skill, 12, 7002) && Is(skill, 16, kHero)) << code << e2e::ReadText(out);
    }
    ASSERT_TRUE(a.SendInts(376, 24, {{12, 100}, {16, -1}, {20, kHero}}));
    ASSERT_TRUE(Logged("skill 100 on 1001 (-1): played"));
}

// Skills answered with 377 to the caster and those who see it, then the
// hit; the zone's refused skill gets outcome 1; a leap lands on its cell.
class TestServerSkillsTest : public TestServerAttacksTest {
protected:
    // There are no NPCs here, only the line that makes the server refuse skill 128. The bot skill
    // zone lacks that line, and there the same skill is played.
    void SetUp() override { Start("map 1 64\npatrol 100000\nskillrefused 128\n"); }
};

TEST_F(TestServerSkillsTest, SkillsPlayForTheCasterAndItsWatchers) {
    ScriptedZoneClient a, b;
    ASSERT_EQ(a.Enter(loginPort, "hero", "secret", 0), kHero) << e2e::ReadText(out);
    ASSERT_EQ(b.Enter(loginPort, "trio", "trio", 0), 1101) << e2e::ReadText(out);
    // The attacker must have been told of the other player, by SM_260 with its id at offset 8,
    // before it uses a skill on it.
    ASSERT_FALSE(a.WaitFor(260, [](const Msg& m) { return Is(m, 8, 1101); }).empty());

    ASSERT_TRUE(a.SendInts(376, 24, {{12, 2}, {16, -1}, {20, 1101}}));
    // Both connections have to see the same pair, 377 and then 345. Taking both messages from both
    // clients also leaves the next 377 read from the caster to be the refusal.
    for (ScriptedZoneClient* c : {&a, &b}) {
        const Msg use = c->WaitFor(377);
        ASSERT_EQ(use.size(), 32u) << e2e::ReadText(out);
        EXPECT_EQ(use[8], 0) << "played";
        // Offset 12 is the skill, 16 the caster and 24 the target's id. Offset 28 holds -1 for a
        // player target, but the landing cell for a leap.
        EXPECT_TRUE(Is(use, 12, 2) && Is(use, 16, kHero) && Is(use, 20, -1)) << "skill and caster";
        EXPECT_TRUE(Is(use, 24, 1101) && Is(use, 28, -1)) << "the target player";
        const Msg hit = c->WaitFor(345);
        EXPECT_TRUE(Is(hit, 8, kHero) && Is(hit, 12, 1101)) << e2e::ReadText(out);
    }
    ASSERT_TRUE(a.SendInts(376, 24, {{12, 128}, {16, -1}, {20, 1101}}));
    const Msg refused = a.WaitFor(377);
    ASSERT_EQ(refused.size(), 32u) << e2e::ReadText(out);
    EXPECT_EQ(refused[8], 1);
    ASSERT_TRUE(Logged("skill 128 on 1101 (-1): refused or off the map"));

    // A leap has no target, so the id is -1 and offset 16 carries the cell: 1556 + 2 = 1558, two
    // columns to the right in the same row.
    ASSERT_TRUE(a.SendInts(376, 24, {{12, 15}, {16, kStart + 2}, {20, -1}}));
    // The predicate picks skill 15, so a 377 for the refused skill would be passed over if the
    // watcher had been sent one.
    const Msg leap = b.WaitFor(377, [](const Msg& m) { return Is(m, 12, 15); });
    ASSERT_EQ(leap.size(), 32u) << e2e::ReadText(out);
    EXPECT_TRUE(Is(leap, 24, -1) && Is(leap, 28, kStart + 2)) << "the landing cell";
    // 64 * 64 = 4096 is one past the last cell, 4095, so this is the smallest cell number off the
    // map.
    ASSERT_TRUE(a.SendInts(376, 24, {{12, 15}, {16, W * W}, {20, -1}}));
    ASSERT_TRUE(Logged("skill 15 on -1 (4096): refused or off the map"));
}

TEST_F(TestServerAttacksTest, APlayerKnownToTheAttackerAndWithinReachIsHit) {
    ScriptedZoneClient a, b;
    ASSERT_EQ(a.Enter(loginPort, "hero", "secret", 0), kHero) << e2e::ReadText(out);
    ASSERT_EQ(b.Enter(loginPort, "trio", "trio", 0), 1101) << e2e::ReadText(out);
    ASSERT_FALSE(a.WaitFor(260, [](const Msg& m) { return Is(m, 8, 1101); }).empty());

    // No player has the id 4242. The cell is the attacker's own, so only the missing player can be
    // the cause of the refusal.
    ASSERT_TRUE(a.SendInts(344, 20, {{8, 4242}, {12, kStart}, {16, 70}}));
    ASSERT_TRUE(Logged("attack on player 4242: absent or out of reach"));
    // Both stand on the start cell: five blows, the fifth critical, heard by
    // the attacker and the struck player.
    for (int blow = 1; blow <= 5; ++blow) {
        ASSERT_TRUE(a.SendInts(344, 20, {{8, 1101}, {12, kStart}, {16, 70}}));
        // One 345 is taken from both clients on each pass. Otherwise a leftover message from an
        // earlier blow would be compared with the wrong blow number.
        for (ScriptedZoneClient* c : {&a, &b}) {
            const Msg hit = c->WaitFor(345);
            ASSERT_EQ(hit.size(), 28u) << e2e::ReadText(out);
            EXPECT_TRUE(Is(hit, 8, kHero) && Is(hit, 12, 1101)) << "attacker and target";
            EXPECT_TRUE(Is(hit, 16, 70) && Is(hit, 20, kDamage)) << "the motion and the damage";
            EXPECT_EQ(hit[24], blow == 5 ? 1 : 0) << blow;
        }
    }
    // Out of reach: the struck player walks three cells away.
    ASSERT_TRUE(b.SendInts(256, 16, {{8, kStart + 3}, {12, kStart + 3}}));
    // The move must have been announced before the attack is sent, or the server might still find
    // the player on the start cell and report a hit.
    ASSERT_FALSE(a.WaitFor(257, [](const Msg& m) { return Is(m, 8, 1101); }).empty());
    ASSERT_TRUE(a.SendInts(344, 20, {{8, 1101}, {12, kStart + 3}, {16, 70}}));
    ASSERT_TRUE(Logged("attack on player 1101: absent or out of reach"));
}

// Bots that fight, are struck and strike back, hit NPCs and react, by the
// zone file's steps and options.
constexpr const char* kBlowZone = R"(map 1 64
patrol 100000
playerhits strikeback
bot 9101 Kest 0 0 30 21,24 combatflag
bot 9102 Lorn 0 1 30 22,24
bot 9103 Far 0 0 30 40,24
botstep 100 strike 9101 9102 30
botstep 150 strike 9102 9101 0
botstep 200 strike 9102 9101 45 critical
botstep 250 strike 9101 self 12
botstep 300 npchit 9101 0 7001 20
botstep 350 npchit 4444 0 7001 20
botstep 400 react 9102 2 1
botstep 450 react self 0 1
botstep 500 cast -1 9101 0 7001
botstep 550 cast 41 7001 -1 9102
botstep 600 cast -1 9102 -1 self
botstep 650 npcblow 9101 7001 23,24 20 critical
npc 7001 0 23,24 50 passive
)";

class TestServerBlowsTest : public TestServerAttacksTest {
protected:
    void SetUp() override { Start(kBlowZone); }
};

TEST_F(TestServerBlowsTest, BotsFightHitNpcsReactAndStrikeBack) {
    ScriptedZoneClient a;
    ASSERT_EQ(a.Enter(loginPort, "hero", "secret", 0), kHero) << e2e::ReadText(out);
    // Bots are picked by id, since three of them appear and the test doesn't depend on their
    // order. Byte 161 is the flag set by "combatflag" on Kest's line, and Lorn, without the word,
    // must have 0 there.
    const Msg kest = a.WaitFor(260, [](const Msg& m) { return Is(m, 8, 9101); });
    ASSERT_EQ(kest.size(), 164u);
    EXPECT_EQ(kest[161], 1) << "combatflag";
    const Msg lorn = a.WaitFor(260, [](const Msg& m) { return Is(m, 8, 9102); });
    ASSERT_EQ(lorn.size(), 164u);
    EXPECT_EQ(lorn[161], 0);

    // The rows stand in the order of the zone's strike steps at 100, 150, 200 and 250, since the
    // loop takes one 345 after another. A blow of 0 damage is still sent, and "self" becomes the
    // id of the connected character.
    const struct {
        int32_t attacker, target, damage;
        uint8_t critical;
    } blows[] = {{9101, 9102, 30, 0}, {9102, 9101, 0, 0}, {9102, 9101, 45, 1}, {9101, kHero, 12, 0}};
    for (const auto& b : blows) {
        const Msg m = a.WaitFor(345);
        ASSERT_EQ(m.size(), 28u) << e2e::ReadText(out);
        EXPECT_TRUE(Is(m, 8, b.attacker) && Is(m, 12, b.target)) << b.attacker << " " << b.target;
        // The strike steps name no motion, and the server fills in 66. The own attack further down
        // sends 70.
        EXPECT_TRUE(Is(m, 16, 66) && Is(m, 20, b.damage)) << b.attacker;
        EXPECT_EQ(m[24], b.critical);
    }
    // No bot 4444 exists in the zone, yet its npchit step is expected to send the same message as
    // Kest's, with the id taken as written.
    for (int32_t attacker : {9101, 4444}) {
        const Msg m = a.WaitFor(309);
        ASSERT_EQ(m.size(), 28u) << e2e::ReadText(out);
        EXPECT_TRUE(Is(m, 8, attacker) && Is(m, 12, 0) && Is(m, 16, 7001) && Is(m, 20, 66) && Is(m, 24, 20));
    }
    // These follow the two react steps. The numbers after the id arrive as single bytes at 12 and
    // 13, so "react 9102 2 1" gives kind 2 and flag 1.
    const struct {
        int32_t id;
        uint8_t kind, flag;
    } reactions[] = {{9102, 2, 1}, {kHero, 0, 1}};
    for (const auto& r : reactions) {
        const Msg m = a.WaitFor(403);
        ASSERT_EQ(m.size(), 16u) << e2e::ReadText(out);
        EXPECT_TRUE(Is(m, 8, r.id));
        EXPECT_EQ(m[12], r.kind);
        EXPECT_EQ(m[13], r.flag);
    }
    // A cast step gives kind and id for the actor and then for the target. They arrive in that
    // order, so "41 7001 -1 9102" fills offsets 8, 12, 16 and 20. "self" takes the place of kHero
    // in the last row.
    const struct {
        int32_t actorKind, actor, targetKind, target;
    } casts[] = {{-1, 9101, 0, 7001}, {41, 7001, -1, 9102}, {-1, 9102, -1, kHero}};
    for (const auto& c : casts) {
        const Msg m = a.WaitFor(341);
        ASSERT_EQ(m.size(), 24u) << e2e::ReadText(out);
        EXPECT_TRUE(Is(m, 8, c.actorKind) && Is(m, 12, c.actor) && Is(m, 16, c.targetKind) &&
                    Is(m, 20, c.target))
            << c.actor;
    }
    // A bot's npcblow uses the same 294 as a player's own hit on an NPC. Cell "23,24" arrives as
    // 1559, then come the NPC, the striking bot, the damage 20, the motion 66 and the critical
    // flag.
    const Msg npcBlow = a.WaitFor(294);
    ASSERT_EQ(npcBlow.size(), 32u) << e2e::ReadText(out);
    EXPECT_TRUE(Is(npcBlow, 8, 24 * W + 23) && Is(npcBlow, 12, 7001) && Is(npcBlow, 16, 9101));
    EXPECT_TRUE(Is(npcBlow, 20, 20) && Is(npcBlow, 24, 66));
    EXPECT_EQ(npcBlow[28], 1);

    // The own blow on a bot two cells away: the bot strikes back; the far
    // bot is out of reach.
    ASSERT_TRUE(a.SendInts(344, 20, {{8, 9102}, {12, 24 * W + 22}, {16, 70}}));
    const Msg hit = a.WaitFor(345);
    EXPECT_TRUE(Is(hit, 8, kHero) && Is(hit, 12, 9102) && Is(hit, 20, kDamage)) << e2e::ReadText(out);
    // The "playerhits strikeback" line brings this second 345 with attacker and target exchanged.
    // Its damage is 3, not the 25 of the own blow.
    const Msg back = a.WaitFor(345);
    EXPECT_TRUE(Is(back, 8, 9102) && Is(back, 12, kHero) && Is(back, 20, 3)) << e2e::ReadText(out);
    ASSERT_TRUE(a.SendInts(344, 20, {{8, 9103}, {12, 24 * W + 40}, {16, 70}}));
    ASSERT_TRUE(Logged("attack on player 9103: absent or out of reach"));
}

// A bot's skill tour: skill uses at the connection's character and an NPC,
// and a leap that moves it.
constexpr const char* kBotSkillZone = R"(map 1 64
patrol 100000
bot 9101 Kest 0 0 30 21,24
botstep 100 skill 9101 2 -1 self
botstep 200 skill 9101 128 0 7001
botstep 300 skill 9101 15 22,26 -1
botstep 400 skill 9101 4242 -1 self
npc 7001 0 23,24 50 passive
)";

class TestServerBotSkillsTest : public TestServerAttacksTest {
protected:
    void SetUp() override { Start(kBotSkillZone); }
};

TEST_F(TestServerBotSkillsTest, BotsUseSkillsAndLeap) {
    ScriptedZoneClient a;
    ASSERT_EQ(a.Enter(loginPort, "hero", "secret", 0), kHero) << e2e::ReadText(out);
    // One row for each skill step. The last column is the target's kind, -1 for a player and 0 for
    // an NPC, except for the leap: "22,26" is cell 26 * 64 + 22 = 1686, with -1 as the target.
    // Skill 4242 is passed on like the others.
    const struct {
        int skill, target, kindOrCell;
    } uses[] = {{2, kHero, -1}, {128, 7001, 0}, {15, -1, 26 * W + 22}, {4242, kHero, -1}};
    for (const auto& u : uses) {
        const Msg m = a.WaitFor(377, [&](const Msg& x) { return Is(x, 12, u.skill); });
        ASSERT_EQ(m.size(), 32u) << u.skill << e2e::ReadText(out);
        EXPECT_EQ(m[8], 0);
        EXPECT_TRUE(Is(m, 16, 9101) && Is(m, 20, -1)) << u.skill;
        EXPECT_TRUE(Is(m, 24, u.target) && Is(m, 28, u.kindOrCell)) << u.skill;
    }
}

class TestServerOldHitsTest : public TestServerAttacksTest {
protected:
    void SetUp() override {
        // The two words on the playerhits line are separate switches, old358 for hits on players
        // and npc358 for hits on NPCs. With 500 health the wolf survives the one blow.
        Start("map 1 64\npatrol 100000\nplayerhits old358 npc358\nnpc 7001 0 23,24 500 passive\n");
    }
};

TEST_F(TestServerOldHitsTest, TheOlderAnswersToHitsOnAPlayerAndAnNpc) {
    ScriptedZoneClient a, b;
    ASSERT_EQ(a.Enter(loginPort, "hero", "secret", 0), kHero) << e2e::ReadText(out);
    ASSERT_EQ(b.Enter(loginPort, "trio", "trio", 0), 1101) << e2e::ReadText(out);
    ASSERT_FALSE(a.WaitFor(260, [](const Msg& m) { return Is(m, 8, 1101); }).empty());
    ASSERT_TRUE(a.SendInts(344, 20, {{8, 1101}, {12, kStart}}));
    for (ScriptedZoneClient* c : {&a, &b}) {
        // This older message names attacker and target as pairs of kind and id, at 8 and 12 and at
        // 16 and 20. Players have kind -1, and the NPC further down has kind 0.
        const Msg hit = c->WaitFor(358);
        ASSERT_EQ(hit.size(), 40u) << e2e::ReadText(out);
        EXPECT_TRUE(Is(hit, 8, -1) && Is(hit, 12, kHero));
        EXPECT_TRUE(Is(hit, 16, -1) && Is(hit, 20, 1101));
    }
    // npc358: a hit on an NPC answered the older way too.
    ASSERT_TRUE(a.SendInts(293, 24, {{8, 0}, {12, 24 * W + 23}, {16, 7001}}));
    const Msg npcHit = a.WaitFor(358);
    ASSERT_EQ(npcHit.size(), 40u) << e2e::ReadText(out);
    EXPECT_TRUE(Is(npcHit, 8, -1) && Is(npcHit, 12, kHero) && Is(npcHit, 16, 0) && Is(npcHit, 20, 7001));
}

TEST_F(TestServerAttacksTest, OtherRequestsAreLogged) {
    ScriptedZoneClient a;
    ASSERT_EQ(a.Enter(loginPort, "hero", "secret", 0), kHero) << e2e::ReadText(out);
    // The fields are sent in hexadecimal or decimal as written here, but the log prints decimal:
    // 0x10009D00 is 268475648. Each line names its own values, so no request can pass on the log
    // line of another.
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
        // A 16-byte message ends right after the field at 12. The third value would lie past its
        // end, so it is sent only with the longer type.
        const bool bSent = r.size == 16
                               ? a.SendInts(r.type, r.size, {{8, r.first}, {12, r.second}})
                               : a.SendInts(r.type, r.size, {{8, r.first}, {12, r.second}, {16, r.third}});
        ASSERT_TRUE(bSent) << r.type;
        EXPECT_TRUE(Logged(r.line)) << r.type << e2e::ReadText(out);
    }
}

TEST_F(TestServerAttacksTest, OwnedItemsAreDestroyedOnceAndPointsRequestsLogged) {
    ScriptedZoneClient a;
    ASSERT_EQ(a.Enter(loginPort, "hero", "secret", 0), kHero) << e2e::ReadText(out);
    // Inventory entry 0 of the sample character: code 3010, serial 1001 * 100 + 9.
    const struct {
        // An item is destroyed only when code and serial both match an owned one. The second row
        // repeats the first after the item is gone, and the third pairs an owned code with the
        // wrong serial, 100109 instead of 100110.
        int32_t code, serial;
        bool bDestroyed;
    } kItems[] = {{3010, 100109, true}, {3010, 100109, false}, {3020, 100109, false}, {3020, 100110, true}};
    for (const auto& item : kItems) {
        ASSERT_TRUE(a.SendInts(284, 20, {{8, item.code}, {12, item.serial}}));
        const std::string line =
            std::string(item.bDestroyed ? "CM_284 destroys item " : "CM_284 refused: item ") +
            std::to_string(item.code) + " serial " + std::to_string(item.serial);
        ASSERT_TRUE(Logged(line)) << e2e::ReadText(out);
        if (!item.bDestroyed)
            continue;
        // Only a destroyed item is answered. If one of the two refusals were answered as well, its
        // 285 would be read here for the last row and its code or serial would not match.
        const Msg gone = a.WaitFor(285);
        ASSERT_EQ(gone.size(), 16u) << e2e::ReadText(out);
        EXPECT_TRUE(Is(gone, 8, item.code) && Is(gone, 12, item.serial));
    }
    // Operation 3, kind 2, amount 100.
    ASSERT_TRUE(a.SendInts(448, 12, {{8, 3 | 2 << 8 | 100 << 16}}));
    EXPECT_TRUE(Logged("CM_448 operation 3 kind 2 amount 100")) << e2e::ReadText(out);
}

} // namespace testserverattacks
