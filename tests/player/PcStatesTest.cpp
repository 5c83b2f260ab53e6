// The character state message over the own character, table players and
// NPCs: the recorded states, the effects of each category, the countdown and
// the own skill timers.
#include "StateFixture.h"

#include "effect/ParticleSystem.h"
#include "platform/Clock.h"
#include "world/Map.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace pcstates {

using statetest::ClearEffects;
using statetest::Effects;
using statetest::EffectsOn;
using statetest::kBotId;
using statetest::kNpcId;
using statetest::kNpcKind;
using statetest::kOwnId;
using statetest::State;
using statetest::StateFixture;

class PcStatesTest : public StateFixture {};

// Code 1 makes a model-2 player transparent and hides its aura (particle
// system 7, billboards 29 and 30) until it ends.
TEST_F(PcStatesTest, TransparencyHidesTheAuraOfModelTwo) {
    effecttest::ScopedEffectTypes types(40);
    for (int i = 0; i < 40; ++i) {
        g_ParticleManager.m_pParticleData[static_cast<size_t>(i)].m_Attr.m_iParticleType = i;
        g_BillboardManager.m_BillboardData[static_cast<size_t>(i)].m_Attr.m_iNumber = i;
    }
    // The aura's running systems (an ending one no longer counts) and billboards.
    const auto aura = [] {
        const auto systems = effecttest::ScopedEffectTypes::Systems(7);
        const auto running = std::count_if(systems.begin(), systems.end(),
                                           [](const CParticleSystem* s) { return s->m_bEnding == 0; });
        return std::vector<size_t>{static_cast<size_t>(running),
                                   effecttest::ScopedEffectTypes::Billboards(29).size(),
                                   effecttest::ScopedEffectTypes::Billboards(30).size()};
    };
    const CCharacter& bot = Bot(0, kBotId, 2);
    g_ParticleManager.AddParticleSys(7, kBotId, -1, -1, 0.0f, 100.0f, 0.0f, -1);
    g_BillboardManager.AddBillboard(0.0f, 29, kBotId, -1, -1);
    g_BillboardManager.AddBillboard(0.0f, 30, kBotId, -1, -1);

    EXPECT_FLOAT_EQ(bot.GetDrawAlpha(1.0f), 1.0f);
    State(0, -1, kBotId, 1, 1);
    EXPECT_EQ(g_Pc.m_PcTable[0].byState, 1);
    EXPECT_FLOAT_EQ(bot.GetDrawAlpha(1.0f), 0.25f) << "drawn transparent";
    EXPECT_EQ(aura(), (std::vector<size_t>{0, 0, 0}));
    EXPECT_EQ(g_Pc.HasStateCode(kBotId, -1, 1), 1);

    State(0, -1, kBotId, 1, 2);
    EXPECT_EQ(g_Pc.m_PcTable[0].byState, 1) << "switch 2 leaves the recorded state";
    EXPECT_EQ(aura(), (std::vector<size_t>{0, 0, 0}));

    State(0, -1, kBotId, 1, 0);
    EXPECT_EQ(g_Pc.m_PcTable[0].byState, 0);
    EXPECT_FLOAT_EQ(bot.GetDrawAlpha(1.0f), 1.0f);
    EXPECT_EQ(aura(), (std::vector<size_t>{1, 1, 1}));
    EXPECT_EQ(g_Pc.HasStateCode(kBotId, -1, 1), 0);

    // Model 0 keeps its particles and billboards.
    Bot(1, kBotId + 1, 0);
    g_ParticleManager.AddParticleSys(7, kBotId + 1, -1, -1, 0.0f, 100.0f, 0.0f, -1);
    State(0, -1, kBotId + 1, 1, 1);
    EXPECT_EQ(aura()[0], 2u);
}

// Condition rows on a table player: the effect removed first and started on
// switch 1, the state byte, and the cleared action.
TEST_F(PcStatesTest, ConditionsSwitchEffectsStateBytesAndActions) {
    struct Case {
        const char* what;
        int code, sw;
        Effects effects;
        bool cleared;
        int flag = -1; // the state byte that becomes the switch's value
    };
    const Case cases[] = {
        {"2 on", 2, 1, {"60/0@0.00 101"}, true},
        {"2 off still clears", 2, 0, {}, true},
        {"7 on", 7, 1, {"63/0@0.00 101"}, false},
        {"8 on: state byte 8", 8, 1, {"88/18@1.00 101"}, false, 7},
        {"16 on", 16, 1, {"197/98@0.00 101"}, false, 12},
        {"19 off", 19, 0, {}, true},
        {"5 on: action cleared", 5, 1, {}, true},
        {"5 by switch 2 keeps the action", 5, 2, {}, false},
        {"27 on", 27, 1, {"263/0@0.00 101"}, false},
        {"50: no row", 50, 1, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCharacter& chr = Bot(0, kBotId, 0);
        ClearEffects();
        // An effect of the code left from before goes in any case.
        State(0, -1, kBotId, c.code, 1);
        chr.m_Action = Busy();
        chr.m_pPcState->flags[7] = chr.m_pPcState->flags[12] = 0;
        State(0, -1, kBotId, c.code, c.sw);
        EXPECT_EQ(EffectsOn(kBotId), c.effects);
        EXPECT_EQ(chr.m_Action.code == 0, c.cleared);
        if (c.flag >= 0) {
            EXPECT_EQ(chr.m_pPcState->flags[c.flag], c.sw == 1 ? 1 : 0);
        }
    }
}

// Lasting skills: 158 on and off leaves none of its effects and does not
// touch 118's; a united player of a uniting class shows nothing on switch 1,
// but its state list and the own skill timers still follow.
TEST_F(PcStatesTest, LastingSkillsAndTheUnitedRule) {
    Bot(0, kBotId, 0);
    State(1, -1, kBotId, 118, 1);
    State(1, -1, kBotId, 158, 1);
    EXPECT_EQ(EffectsOn(kBotId),
              (Effects{"109/98@0.00 101", "133/0@0.00 101", "110/0@0.00 101", "130/0@0.00 101"}));
    State(1, -1, kBotId, 158, 0);
    EXPECT_EQ(EffectsOn(kBotId), (Effects{"109/98@0.00 101", "133/0@0.00 101"}));

    ClearEffects();
    CCharacter& united = Bot(1, kBotId + 1, 0, 35);
    united.m_LinkInfo.unite = 1;
    State(1, -1, kBotId + 1, 158, 1);
    EXPECT_TRUE(EffectsOn(kBotId + 1).empty());
    EXPECT_EQ(g_Pc.HasStateCode(kBotId + 1, -1, 158), 1);
    united.m_LinkInfo.unite = 0;
    State(1, -1, kBotId + 1, 158, 1);
    EXPECT_EQ(EffectsOn(kBotId + 1).size(), 2u) << "not united: shown";

    AddSkill({174});
    g_Pc.m_MyEntry.nJob = 36;
    g_Pc.m_MyCharacter.m_LinkInfo.unite = 1;
    State(1, -1, kOwnId, 174, 1, 20);
    EXPECT_TRUE(EffectsOn(kOwnId).empty());
    EXPECT_EQ(g_Pc.HasStateCode(kOwnId, -1, 174), 1);
    EXPECT_EQ(g_SkillManager.m_nDelayCount, 1);
}

// Codes 34 and 63 and the ground-mark row act on players only: state bytes
// 11 and 12, and a mark of the code's type under the player.
TEST_F(PcStatesTest, StateBytesAndGroundMarksOfPlayers) {
    CCharacter& chr = Bot(0, kBotId, 0);
    State(1, -1, kBotId, 34, 1);
    EXPECT_EQ(chr.m_pPcState->flags[10], 1);
    State(1, -1, kBotId, 34, 2);
    EXPECT_EQ(chr.m_pPcState->flags[10], 0);
    State(1, -1, kBotId, 63, 1);
    EXPECT_EQ(chr.m_pPcState->flags[11], 1);
    EXPECT_EQ(EffectsOn(kBotId), Effects{"203/98@0.00 101"});
    State(1, -1, kBotId, 63, 0);
    EXPECT_EQ(chr.m_pPcState->flags[11], 0);
    EXPECT_TRUE(EffectsOn(kBotId).empty());

    State(1, -1, kBotId, 120, 1);
    EXPECT_EQ(g_Pc.m_PcTable[0].byMarkState, 120);
    const int slot = g_Map.FindGroundMark(-1, kBotId);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(g_Map.m_GroundMarks[slot].nType, 120);
    State(1, -1, kBotId, 120, 0);
    EXPECT_EQ(g_Pc.m_PcTable[0].byMarkState, 0);
    EXPECT_LT(g_Map.FindGroundMark(-1, kBotId), 0);

    // Off with a unite partner: the partner's mark (type 1) instead.
    chr.m_LinkInfo.uniteUniq = 77;
    State(1, -1, kBotId, 120, 1);
    State(1, -1, kBotId, 120, 0);
    ASSERT_GE(g_Map.FindGroundMark(-1, kBotId), 0);
    EXPECT_EQ(g_Map.m_GroundMarks[g_Map.FindGroundMark(-1, kBotId)].nType, 1);
}

// The countdown shows its frame with one step at a time and ends with none.
TEST_F(PcStatesTest, CountdownStepsOneAtATime) {
    Bot(0, kBotId, 0);
    State(3, -1, kBotId, 299, 1);
    EXPECT_EQ(EffectsOn(kBotId), (Effects{"299/0@0.00 101", "297/0@0.00 101"}));
    State(3, -1, kBotId, 300, 2);
    EXPECT_EQ(EffectsOn(kBotId), (Effects{"300/0@0.00 101", "297/0@0.00 101"}));
    State(3, -1, kBotId, 301, 2);
    EXPECT_EQ(EffectsOn(kBotId), (Effects{"301/0@0.00 101", "297/0@0.00 101"}));
    State(3, -1, kBotId, 302, 3);
    EXPECT_TRUE(EffectsOn(kBotId).empty());
    EXPECT_EQ(g_Pc.m_nLastCountdown, 302);
}

// Every own message, of any category, reaches the skill timers with its
// code, switch and value; a negative value counts as 0, a huge one does not
// overflow.
TEST_F(PcStatesTest, EveryOwnMessageReachesTheSkillTimers) {
    AddSkill({174});
    for (int category = 0; category <= 9; ++category) {
        SCOPED_TRACE(category);
        const uint32_t before = plat::TickCount();
        State(category, -1, kOwnId, 174, 1, 30);
        ASSERT_EQ(g_SkillManager.m_nDelayCount, 1);
        const uint32_t ahead = g_SkillManager.m_dwDelayEnd[0] - before;
        EXPECT_GE(ahead, 31000u);
        EXPECT_LT(ahead, 61000u);
        State(category, -1, kOwnId, 174, 0);
        EXPECT_EQ(g_SkillManager.m_nDelayCount, 0);
    }
    for (int value : {-5, 0x7FFFFFFF}) {
        const uint32_t before = plat::TickCount();
        State(4, -1, kOwnId, 174, 1, value);
        const uint32_t ahead = g_SkillManager.m_dwDelayEnd[0] - before;
        EXPECT_GE(ahead, value < 0 ? 1000u : 0x7FFFFFFFu - 60000u) << value;
        EXPECT_LE(ahead, value < 0 ? 31000u : 0x7FFFFFFFu + 30000u) << value;
        g_SkillManager.ClearSkillDelays();
    }
}

// An absent character or one not yet created makes the message a no-op,
// the skill timers included; an NPC gets only its effect flag and effects.
TEST_F(PcStatesTest, AbsentCharactersAndNpcs) {
    AddSkill({174});
    CCharacter& bot = Bot(0, kBotId, 0);
    bot.m_bActive = 0;
    State(0, -1, kBotId, 2, 1);
    State(0, -1, kBotId + 5, 2, 1);
    State(0, kNpcKind, kNpcId, 2, 1);
    g_Pc.m_MyCharacter.m_bActive = 0;
    State(1, -1, kOwnId, 174, 1, 10);
    g_Pc.m_MyCharacter.m_bActive = 1;
    EXPECT_EQ(g_Pc.m_PcTable[0].byState, 0);
    EXPECT_TRUE(EffectsOn(kBotId).empty());
    EXPECT_TRUE(EffectsOn(kOwnId).empty());
    EXPECT_EQ(g_SkillManager.m_nDelayCount, 0);

    // An NPC whose id is also a player's: the player is not touched.
    CCharacter& npc = Npc();
    Bot(1, kNpcId, 0);
    npc.m_Action = Busy();
    State(0, kNpcKind, kNpcId, 2, 1);
    EXPECT_EQ(g_Map.m_NpcInfo[0].effectFlag, 2);
    EXPECT_EQ(EffectsOn(kNpcId, kNpcKind), Effects{"60/0@0.00 101"});
    EXPECT_EQ(npc.m_Action.code, 294) << "an NPC's action stays";
    EXPECT_EQ(g_Pc.HasStateCode(kNpcId, kNpcKind, 2), 1);
    State(0, kNpcKind, kNpcId, 8, 1);
    EXPECT_EQ(g_Pc.m_PcCharacter[1].m_pPcState->flags[7], 0);
    State(1, kNpcKind, kNpcId, 34, 1);
    State(1, kNpcKind, kNpcId, 120, 1);
    EXPECT_EQ(g_Map.m_NpcInfo[0].effectFlag, 120);
    EXPECT_EQ(g_Pc.m_PcCharacter[1].m_pPcState->flags[10], 0);
    EXPECT_EQ(g_Pc.m_PcTable[1].byMarkState, 0);
    EXPECT_EQ(g_Pc.m_PcTable[1].byState, 0);
    EXPECT_LT(g_Map.FindGroundMark(-1, kNpcId), 0);
    State(0, kNpcKind, kNpcId, 2, 0);
    EXPECT_EQ(g_Map.m_NpcInfo[0].effectFlag, 0);
}

} // namespace pcstates
