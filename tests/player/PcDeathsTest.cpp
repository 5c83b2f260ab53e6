// Skill auras of players (410), deaths (312), the own class change (357)
// and the ammunition of ranged attacks (417 and the check).
#include "StateFixture.h"

#include "app/FrameTime.h"
#include "fixtures/ObservedCalls.h"
#include "ui/InterfaceManager.h"

#include <gtest/gtest.h>

namespace pcdeaths {

using statetest::ClearEffects;
using statetest::Effects;
using statetest::EffectsOn;
using statetest::kBotId;
using statetest::kNpcId;
using statetest::kNpcKind;
using statetest::kOwnId;
using statetest::State;
using statetest::StateFixture;

constexpr uint32_t kNow = 70000;

class PcDeathsTest : public StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        m_dwSavedFrame = LoadFrameTime();
        StoreFrameTime(kNow);
        std::copy(std::begin(g_Pc.m_MyItem0), std::end(g_Pc.m_MyItem0), m_SavedItems);
        std::fill(std::begin(g_Pc.m_MyItem0), std::end(g_Pc.m_MyItem0), ItemRecord{});
        // Models of the codes 0x100034nn (kind 0, group 0, class 0, type 3,
        // sub-type 4) with the numbers 0, 1, 3 and 9.
        const int numbers[] = {0, 1, 3, 9};
        for (int i = 0; i < 4; ++i) {
            CItemModel& m = Model(i);
            std::fill(std::begin(m.m_Attr), std::end(m.m_Attr), 0);
            m.m_Attr[CItemModel::kAttrType] = 3;
            m.m_Attr[CItemModel::kAttrSubType] = 4;
            m.m_Attr[CItemModel::kAttrNumber] = static_cast<uint8_t>(numbers[i]);
        }
    }
    void TearDown() override {
        std::copy(std::begin(m_SavedItems), std::end(m_SavedItems), g_Pc.m_MyItem0);
        for (CItemSlot& slot : g_InterfaceManager.m_Equipment[0].slots)
            slot.m_Item = ItemRecord{};
        StoreFrameTime(m_dwSavedFrame);
        StateFixture::TearDown();
    }
    static ItemRecord Item(int code, int durability, int level) {
        ItemRecord r;
        r.nItemCode = code;
        r.nSerial = 5;
        r.nDurability = durability;
        r.nUpgradeLevel = level;
        return r;
    }

    uint32_t m_dwSavedFrame = 0;
    ItemRecord m_SavedItems[10];
};

// Each aura skill first removes all ten aura effects; 8 starts 50 at each
// on and one off removes them; the own messages reach the skill timers.
TEST_F(PcDeathsTest, AurasReplaceEachOther) {
    Bot(0, kBotId, 0);
    g_Pc.OnSM_410(kBotId, 158, 1);
    g_Pc.OnSM_410(kBotId, 113, 1);
    EXPECT_EQ(EffectsOn(kBotId), (Effects{"106/0@0.00 101", "130/0@0.00 101"}));
    g_Pc.OnSM_410(kBotId, 117, 1);
    EXPECT_EQ(EffectsOn(kBotId), (Effects{"108/98@0.00 101", "132/0@0.00 101"}));
    g_Pc.OnSM_410(kBotId, 117, 0);
    EXPECT_TRUE(EffectsOn(kBotId).empty());

    g_Pc.OnSM_410(kBotId, 8, 1);
    g_Pc.OnSM_410(kBotId, 8, 1);
    EXPECT_EQ(EffectsOn(kBotId), (Effects{"50/0@0.00 101", "50/0@0.00 101"}));
    g_Pc.OnSM_410(kBotId, 8, 0);
    EXPECT_TRUE(EffectsOn(kBotId).empty());

    g_Pc.OnSM_410(kBotId, 150, 1);
    EXPECT_EQ(EffectsOn(kBotId), (Effects{"45/17@0.25 101", "46/0@0.25 101"}));
    g_Pc.OnSM_410(kBotId, 33, 1); // 45 and 46 go first, whatever the skill
    EXPECT_EQ(EffectsOn(kBotId), (Effects{"176/18@0.00 101"}));

    // Another code is a ground mark; absent players get nothing.
    g_Pc.OnSM_410(kBotId, 120, 1);
    EXPECT_EQ(g_Pc.m_PcTable[0].byMarkState, 120);
    EXPECT_GE(g_Map.FindGroundMark(-1, kBotId), 0);
    g_Pc.OnSM_410(kBotId + 9, 113, 1);
    EXPECT_TRUE(EffectsOn(kBotId + 9).empty());

    AddSkill({174});
    g_Pc.OnSM_410(kOwnId, 174, 1);
    EXPECT_EQ(EffectsOn(kOwnId), Effects{"293/0@0.00 101"});
    EXPECT_EQ(g_SkillManager.m_nDelayCount, 1);
    g_Pc.OnSM_410(kOwnId, 174, 0);
    EXPECT_EQ(g_SkillManager.m_nDelayCount, 0);
}

// A killed player shows its death at the frame clock plus its last hit's
// delay; the own death clears the target, the delays and the combat time.
TEST_F(PcDeathsTest, DeathsOfPlayers) {
    CCharacter& bot = Bot(0, kBotId, 0);
    g_Pc.m_PcTable[0].nHitValue = 512.0f;
    g_Pc.OnSM_410(kBotId, 158, 1);
    g_Pc.m_nUnitePartner = kBotId;
    g_InterfaceManager.m_nUniteDisplay = 0;
    g_InterfaceManager.m_bSlotHoverEnabled = 1;
    g_Pc.OnSM_312(kBotId);
    EXPECT_EQ(bot.m_Action.code, CharAction::kDeath);
    EXPECT_FLOAT_EQ(bot.m_Action.time, kNow + 512.0f);
    EXPECT_TRUE(EffectsOn(kBotId).empty()) << "auras removed";
    EXPECT_EQ(g_InterfaceManager.m_nUniteDisplay, 1);
    EXPECT_EQ(g_InterfaceManager.m_bSlotHoverEnabled, 0);
    g_Pc.m_nUnitePartner = -1;

    // Ids below 0 and absent players change nothing.
    Bot(1, kBotId + 1, 0);
    g_Pc.OnSM_312(-1);
    g_Pc.OnSM_312(kBotId + 7);
    EXPECT_EQ(g_Pc.m_PcCharacter[1].m_Action.code, 0);

    AddSkill({174});
    g_SkillManager.SetSkillDelay(174, 1, 30);
    ASSERT_EQ(g_SkillManager.m_nDelayCount, 1);
    g_Pc.m_bTargetIsPc = 1;
    g_Pc.m_bTargetMarked = 1;
    g_Pc.m_nTargetIndex = 4;
    g_Pc.m_nTargetGauge = 40;
    g_dwPlayerCombatTime = kNow - 10;
    g_Pc.m_MyEntry.nHitValue = 320.0f;
    g_Pc.m_MyCharacter.m_NextAction.code = 294;
    g_Pc.OnSM_312(kOwnId);
    EXPECT_EQ(g_SkillManager.m_nDelayCount, 0);
    EXPECT_EQ(g_dwPlayerCombatTime, 0u);
    EXPECT_EQ(g_Pc.m_bTargetIsPc, 0);
    EXPECT_EQ(g_Pc.m_bTargetMarked, 0);
    EXPECT_EQ(g_Pc.m_nTargetIndex, -1);
    EXPECT_EQ(g_Pc.m_nTargetGauge, 100);
    EXPECT_EQ(g_Pc.m_MyCharacter.m_Action.code, CharAction::kDeath);
    EXPECT_FLOAT_EQ(g_Pc.m_MyCharacter.m_Action.time, kNow + 320.0f);
    EXPECT_EQ(g_Pc.m_MyCharacter.m_NextAction.code, 0);
}

// The class change: the job, its message (none for 4), sound and effect 196;
// 252 and 254 are refusals.
TEST_F(PcDeathsTest, ClassChange) {
    struct Case {
        int value;
        int job;
        std::vector<std::string> messages;
        bool effect;
    };
    const Case cases[] = {
        {1, 1, {SystemMessage(159)}, true},
        {6, 6, {SystemMessage(162)}, true},
        {9, 9, {SystemMessage(265)}, true},
        {4, 4, {}, true},
        {252, 3, {}, false},
        {254, 3, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        g_Pc.m_MyEntry.nJob = 3;
        ClearEffects();
        uint8_t m[12] = {357 & 0xFF, 357 >> 8};
        m[8] = static_cast<uint8_t>(c.value);
        g_Pc.OnSM_357(m);
        EXPECT_EQ(g_Pc.m_MyEntry.nJob, c.job);
        EXPECT_EQ(Calls("CInterfaceManager::ShowSystemMessage"), c.messages);
        EXPECT_EQ(EffectsOn(kOwnId), c.effect ? Effects{"196/98@0.00 2"} : Effects{});
    }
}

// The ammunition: a special item among the equipment whose upgrade level is
// at most its grade and whose durability is below 250; a non-special item of
// the kind ends the scan.
TEST_F(PcDeathsTest, AmmunitionCheckAndUpdate) {
    struct Case {
        const char* what;
        std::vector<ItemRecord> items;
        bool has;
    };
    const Case cases[] = {
        {"none", {}, false},
        {"durability 249", {Item(0x10003401, 249, 1)}, true},
        {"durability 250", {Item(0x10003401, 250, 0)}, false},
        {"level above the grade", {Item(0x10003401, 0, 2)}, false},
        {"spent, then a good one", {Item(0x10003401, 250, 0), Item(0x10003403, 10, 3)}, true},
        {"a non-special item ends the scan", {Item(0x10003409, 0, 0), Item(0x10003401, 0, 0)}, false},
        {"other items are passed", {Item(0x10001101, 0, 0), Item(0x10003400, 0, 0)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::fill(std::begin(g_Pc.m_MyItem0), std::end(g_Pc.m_MyItem0), ItemRecord{});
        for (size_t i = 0; i < c.items.size(); ++i)
            g_Pc.m_MyItem0[i + 2] = c.items[i];
        EXPECT_EQ(g_Pc.HasAmmunition(), c.has);
    }

    std::fill(std::begin(g_Pc.m_MyItem0), std::end(g_Pc.m_MyItem0), ItemRecord{});
    g_Pc.m_MyItem0[4] = Item(0x10003401, 10, 0);
    g_InterfaceManager.m_Equipment[0].slots[4].m_Item = g_Pc.m_MyItem0[4];
    g_Pc.OnSM_417(250, 1);
    EXPECT_EQ(g_Pc.m_MyItem0[4].nDurability, 250);
    EXPECT_EQ(g_Pc.m_MyItem0[4].nUpgradeLevel, 1);
    EXPECT_EQ(g_InterfaceManager.m_Equipment[0].slots[4].m_Item.nDurability, 250);
    EXPECT_EQ(g_InterfaceManager.m_Equipment[0].slots[4].m_Item.nUpgradeLevel, 1);
    EXPECT_FALSE(g_Pc.HasAmmunition());

    g_Pc.m_MyItem0[4] = Item(0x10003409, 10, 0);
    g_Pc.OnSM_417(99, 99);
    EXPECT_EQ(g_Pc.m_MyItem0[4].nDurability, 10) << "grade -1: nothing";
}

} // namespace pcdeaths
