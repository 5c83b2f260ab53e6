// Blows, in process against the local test server (a child process) on its
// stepped clock: two bots fight (the attacker plays its attack, the struck
// one keeps the blow's delay, the combat text shows unless both hide it), a
// bot strikes the own character, a blow on an NPC by an unknown attacker is
// asked about, a bot reacts, and the own attack on a bot (message 344) is
// answered with the number over it and the bot's blow back.
#include "ZoneFixture.h"
#include "e2e/ChildProcess.h"
#include "e2e/ServerClock.h"
#include "fixtures/AddedCombatText.h"

#include "app/ClientApp.h"
#include "app/WorldLock.h"
#include "effect/EffectManager.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

// Named: the test programs are unity builds.
namespace zoneblows {

using namespace sessiontest;

constexpr int W = 64;
constexpr int kHero = 1001;
// The sample characters stand at 20,24.
constexpr const char* kBlowsZone = R"(map 1 64
patrol 600000
playerhits strikeback
npc 7001 0 23,26 500 passive
bot 9101 Kest 0 0 30 21,24
bot 9102 Lorn 0 1 30 22,25
bot 9103 Moss 0 0 30 18,24 combatflag
bot 9104 Vey 0 0 30 18,25 combatflag
botstep 500 strike 9101 9102 30
botstep 500 strike 9103 9104 20
botstep 600 strike 9102 self 15 critical
botstep 700 npchit 4444 0 7001 10
botstep 700 react 9101 3 1
)";

class ZoneBlowsTest : public zonetest::ZoneTest {
protected:
    ZoneBlowsTest() : ZoneTest("verholt-zone-blows") {}
    void SetUp() override {
        ZoneTest::SetUp();
        OpenMapPack();
        WriteZone(kBlowsZone);
        combattest::TakeAddedCombatText();
    }
    void TearDown() override {
        StopClient();
        combattest::TakeAddedCombatText();
        g_dwPlayerCombatTime = 0;
        ZoneTest::TearDown();
    }

    static bool Present(int id) { return g_Pc.FindPcIndex(id) < CPcManager::kMaxPcs; }
    static PcTableEntry& Entry(int id) { return g_Pc.m_PcTable[g_Pc.FindPcIndex(id)]; }
    static CCharacter& Chr(int id) { return g_Pc.m_PcCharacter[g_Pc.FindPcIndex(id)]; }
    // The combat-text number over a player (kind -1) or an NPC with that value.
    static bool HasNumber(const CCombatText::Number (&pool)[CCombatText::kPoolSize], int nId,
                          long long value) {
        return std::any_of(std::begin(pool), std::end(pool), [&](const CCombatText::Number& n) {
            return n.fLife != CCombatText::kFree && n.nUnique == nId && combattest::ShownValue(n) == value;
        });
    }
    static bool HasHitMark(int nId) {
        const CCombatText& text = g_InterfaceManager.m_CombatText;
        return std::any_of(
            std::begin(text.m_OwnHitMark), std::end(text.m_OwnHitMark),
            [&](const CCombatText::HitMark& m) { return m.fLife != CCombatText::kFree && m.nUnique == nId; });
    }
};

TEST_F(ZoneBlowsTest, BotsFightStrikeTheOwnCharacterAndAnswerTheOwnAttack) {
    e2e::Child server;
    ASSERT_TRUE(EnterZone(server, {.bStepped = true}));
    e2e::ServerClock clock(server, m_dir.path / "server.out");
    ASSERT_TRUE(FramesUntil([] {
        return g_App.m_nGameMode == CClientApp::kModeWorld && Present(9101) && Present(9102) &&
               Present(9103) && Present(9104);
    })) << Record();
    {
        std::lock_guard world(g_csWorld);
        EXPECT_EQ(Entry(9103).byCombatFlag, 1);
        EXPECT_EQ(Entry(9101).byCombatFlag, 0);
        for (int id : {9102, 9104})
            Entry(id).nHitValue = -1.0f;
        g_Pc.m_MyEntry.nHitValue = -1.0f;
    }

    // Two fights: 9101 on 9102 shows, 9103 on 9104 (both hiding) does not.
    ASSERT_TRUE(clock.AdvanceTo(500));
    // Each attacker's action as the frame that saw its blow left it (a slow
    // frame may end the attack before the other blow arrives).
    CharAction attack1{}, attack3{};
    bool bSeen1 = false, bSeen3 = false;
    ASSERT_TRUE(FramesUntil([&] {
        if (!bSeen1 && Entry(9102).nHitValue >= 0.0f) {
            attack1 = Chr(9101).m_Action;
            bSeen1 = true;
        }
        if (!bSeen3 && Entry(9104).nHitValue >= 0.0f) {
            attack3 = Chr(9103).m_Action;
            bSeen3 = true;
        }
        return bSeen1 && bSeen3;
    })) << Record();
    {
        std::lock_guard world(g_csWorld);
        const CCombatText& text = g_InterfaceManager.m_CombatText;
        EXPECT_EQ(Entry(9102).nHitValue, Chr(9101).GetMotionTimeOf(66, 1));
        EXPECT_EQ(attack1.code, 294) << "the attacker plays its attack";
        EXPECT_EQ(attack1.skill, 66);
        EXPECT_EQ(attack1.cellX, 22);
        EXPECT_EQ(attack1.cellZ, 25);
        EXPECT_EQ(attack3.code, 294);
        EXPECT_TRUE(HasNumber(text.m_OtherNumber, 9102, 30));
        EXPECT_TRUE(HasHitMark(9102));
        EXPECT_FALSE(HasNumber(text.m_OtherNumber, 9104, 20)) << "both hide their numbers";
        EXPECT_FALSE(HasHitMark(9104));
    }

    // A bot strikes the own character.
    ASSERT_TRUE(clock.AdvanceTo(600));
    ASSERT_TRUE(FramesUntil([] { return g_Pc.m_MyEntry.nHitValue >= 0.0f; })) << Record();
    {
        std::lock_guard world(g_csWorld);
        EXPECT_TRUE(HasNumber(g_InterfaceManager.m_CombatText.m_OwnNumber, kHero, 15));
        EXPECT_TRUE(HasHitMark(kHero));
        EXPECT_EQ(Chr(9102).m_Action.code, 294);
    }

    // A blow on the NPC by an attacker nobody knows is asked about; a
    // reaction puts its effect on the bot.
    ASSERT_TRUE(FramesUntil([] { return g_Map.FindNpc(0, 7001) != CMapBase::kNpcSlots; })) << Record();
    ASSERT_TRUE(clock.AdvanceTo(700));
    ASSERT_TRUE(FramesUntil([] {
        return std::any_of(std::begin(g_EffectManager.m_Instance), std::end(g_EffectManager.m_Instance),
                           [](const CEffectInstance& e) {
                               return !e.IsFree() && e.m_nSet == 152 && e.m_lTargetUnique == 9101;
                           });
    })) << Record();
    ASSERT_TRUE(e2e::WaitForText(m_dir.path / "server.out", "info request kind 0", server, 30000))
        << e2e::ReadText(m_dir.path / "server.out");

    // The own attack on the bot beside it: message 344, the number over the
    // bot and its blow back.
    {
        std::lock_guard world(g_csWorld);
        CharAction target;
        g_Pc.MakeTargetAction(target, 9101);
        ASSERT_EQ(target.uniq, 9101);
        g_Pc.m_MyEntry.nHitValue = -1.0f;
        g_Pc.m_MyCharacter.SetActionEvent(target);
    }
    ASSERT_TRUE(FramesUntil([] {
        return HasNumber(g_InterfaceManager.m_CombatText.m_OtherNumber, 9101, 25);
    })) << Record();
    EXPECT_NE(Record().find("CM_344"), std::string::npos) << Record();
    ASSERT_TRUE(FramesUntil([] { return HasNumber(g_InterfaceManager.m_CombatText.m_OwnNumber, kHero, 3); }))
        << Record();
    EXPECT_NE(g_dwPlayerCombatTime, 0u) << "the own fight's clock";
    ASSERT_TRUE(server.Stop(SIGTERM, e2e::kStopTimeoutMs));
}

} // namespace zoneblows
