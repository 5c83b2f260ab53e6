// Whether the own character may use a skill (riding, weapons, state flags),
// the characters' state-code lists with the own buff counters, the own
// lasting skills when a state ends and the automatic item use.
#include "SkillFixture.h"

#include "world/Map.h"

#include <gtest/gtest.h>

namespace pcskillchecks {

using skilltest::SkillRow;

class PcSkillChecksTest : public skilltest::SkillFixture {
protected:
    static constexpr int kOwnId = 1000;
    void SetUp() override {
        SkillFixture::SetUp();
        g_Pc.m_MyEntry.nUnique = kOwnId;
        g_Pc.m_MyEntry.nIndex = 0;
        g_Pc.m_MyEntry.byState = 0;
        Hold(-1, -1);
        g_Pc.m_MyCharacter.m_byBuffCountA = 0;
    }
    static const int32_t* OwnList() { return g_Pc.m_MyCharacter.m_nCondition; }
    static std::vector<int> List(const CCharacter& chr) {
        return std::vector<int>(std::begin(chr.m_nCondition), std::end(chr.m_nCondition));
    }
};

// Riding refuses some skills (62, 81 and 63 from a learned level), walking others.
TEST_F(PcSkillChecksTest, MountCheckByRidingAndLevel) {
    struct Case {
        int skill, level, riding, result;
    };
    const Case cases[] = {
        {62, 4, 1, 11}, {62, 5, 1, 1},   {81, 4, 1, 11},  {81, 5, 1, 1},  {63, 3, 1, 11},
        {63, 4, 1, 1},  {5, 10, 1, 11},  {411, 1, 1, 11}, {62, 1, 0, 1},  {7, 1, 1, 1},
        {15, 1, 0, 12}, {179, 1, 0, 12}, {15, 1, 1, 1},   {100, 1, 0, 1},
    };
    for (const Case& c : cases) {
        AddSkill({c.skill, 255, 0, c.level});
        EXPECT_EQ(g_Pc.CheckSkillMount(c.skill, c.riding), c.result)
            << c.skill << " level " << c.level << " riding " << c.riding;
        g_SkillManager.m_nSkillCount = 0;
    }
}

// Weapon types against the held items' kind bytes; an absent item matches no kind.
TEST_F(PcSkillChecksTest, WeaponCheckAgainstHeldItems) {
    const int sword = Item(0, 0, 2);  // first kind 0, weapon kind 2
    const int bow = Item(1, 1, 4);    // first kind 1, weapon kind 4
    const int staff = Item(2, 2, 0);  // first kind 2, weapon kind 0
    const int shield = Item(3, 1, 5); // first kind 1, weapon kind 5
    struct Case {
        const char* what;
        int weapon, kind, job, body;
        int main, off;
        int skill, result;
    };
    const Case cases[] = {
        {"any", 255, 0, 0, 0, -1, -1, 900, 1},
        {"no weapon needed (-1 in the skill table)", -1, 0, 0, 0, -1, -1, 900, 1},
        {"-2 is none", -2, 0, 0, 0, sword, sword, 900, 0},
        {"type 2 in the main hand", 2, 0, 0, 0, sword, -1, 900, 1},
        {"type 2 in the off hand", 2, 0, 0, 0, -1, sword, 900, 1},
        {"riders' body model: off hand does not count", 2, 0, 0, 3, -1, sword, 900, 0},
        {"riders' body model: main hand", 2, 0, 0, 4, sword, -1, 900, 1},
        {"no items: type 0 matches nothing", 0, 0, 0, 0, -1, -1, 900, 0},
        {"type 7 is none", 7, 0, 0, 0, sword, sword, 900, 0},
        {"252: first kind 2 and the job", 252, 12, 12, 0, staff, -1, 900, 1},
        {"252: another job", 252, 12, 13, 0, staff, -1, 900, 0},
        {"252: first kind 0", 252, 12, 12, 0, sword, -1, 900, 0},
        {"252: job 47 counts as 32", 252, 32, 47, 0, bow, -1, 314, 1},
        {"252: job 47 for skill 315", 252, 47, 47, 0, bow, -1, 315, 1},
        {"252: job 47 for skill 315 is not 32", 252, 32, 47, 0, bow, -1, 315, 0},
        {"253: first kind 0", 253, 0, 0, 0, sword, -1, 900, 1},
        {"253: without an item", 253, 0, 0, 0, -1, -1, 900, 0},
        {"254: no main item", 254, 0, 0, 0, -1, shield, 900, 0},
        {"254: off hand of first kind 1", 254, 0, 0, 0, sword, shield, 900, 1},
        {"254: off hand of first kind 0", 254, 0, 0, 0, sword, sword, 900, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_SkillManager.m_nSkillCount = 0;
        AddSkill({c.skill, c.weapon, c.kind});
        g_Pc.m_MyEntry.nJob = c.job;
        g_Pc.m_MyEntry.nIndex = c.body;
        Hold(c.main, c.off);
        EXPECT_EQ(g_Pc.CheckSkillWeapon(c.skill), c.result);
    }
}

// State flags 7 and 8 leave a few skills; byState 3 only 106, 16..18 refuse 109.
TEST_F(PcSkillChecksTest, StateCheckByFlagsAndState) {
    struct Case {
        int flag; // -1 none
        uint8_t state;
        int skill, result;
    };
    const Case cases[] = {
        {7, 0, 54, 1},     {7, 0, 61, 1},  {7, 0, 0, 11},   {8, 0, 0, 1},     {8, 0, 65, 1},
        {8, 0, 70, 11},    {8, 0, 7, 11},  {-1, 3, 106, 1}, {-1, 3, 107, 12}, {-1, 16, 109, 13},
        {-1, 18, 109, 13}, {-1, 17, 0, 1}, {-1, 0, 109, 1}, {7, 3, 54, 12},
    };
    for (const Case& c : cases) {
        for (int f : {7, 8})
            Flag(f, 0);
        if (c.flag >= 0)
            Flag(c.flag, 1);
        g_Pc.m_MyEntry.byState = c.state;
        EXPECT_EQ(g_Pc.CheckSkillState(c.skill, 0), c.result)
            << "flag " << c.flag << " state " << int(c.state) << " skill " << c.skill;
    }
}

// The list keeps its codes once, packed to the front in their order; the
// own buff counter follows only real changes.
TEST_F(PcSkillChecksTest, StateListAddsRemovesAndCounts) {
    CMyCharacter& me = g_Pc.m_MyCharacter;
    g_Pc.UpdateStateList(kOwnId, -1, 5, 1);
    g_Pc.UpdateStateList(kOwnId, -1, 174, 1);
    g_Pc.UpdateStateList(kOwnId, -1, 9, 1);
    EXPECT_EQ(me.m_byBuffCountA, 1);
    g_Pc.UpdateStateList(kOwnId, -1, 174, 1);
    EXPECT_EQ(List(me), (std::vector<int>{5, 174, 9, 0, 0, 0, 0, 0, 0, 0})) << "a code twice stays once";
    EXPECT_EQ(me.m_byBuffCountA, 1);
    g_Pc.UpdateStateList(kOwnId, -1, 77, 0);
    EXPECT_EQ(List(me), (std::vector<int>{5, 174, 9, 0, 0, 0, 0, 0, 0, 0})) << "a missing code";
    g_Pc.UpdateStateList(kOwnId, -1, 174, 0);
    EXPECT_EQ(List(me), (std::vector<int>{5, 9, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(me.m_byBuffCountA, 0);
    g_Pc.UpdateStateList(kOwnId, -1, 174, 0);
    EXPECT_EQ(me.m_byBuffCountA, 0) << "no second removal";
    EXPECT_EQ(g_Pc.HasStateCode(kOwnId, -1, 9), 1);
    EXPECT_EQ(g_Pc.HasStateCode(kOwnId, -1, 174), 0);
    EXPECT_EQ(g_Pc.HasStateCode(kOwnId, -1, 0), 0) << "an empty entry is no code";

    // A full list takes nothing more, and its counter stays.
    for (int code = 100; code < 108; ++code)
        g_Pc.UpdateStateList(kOwnId, -1, code, 1);
    g_Pc.UpdateStateList(kOwnId, -1, 33, 1);
    EXPECT_EQ(List(me), (std::vector<int>{5, 9, 100, 101, 102, 103, 104, 105, 106, 107}));
    EXPECT_EQ(me.m_byBuffCountA, 0);
    EXPECT_EQ(me.m_byBuffCountD, 1) << "code 104";
    EXPECT_EQ(g_Pc.HasStateCode(kOwnId, -1, 107), 1);
    g_Pc.UpdateStateList(kOwnId, -1, 104, 2);
    EXPECT_EQ(me.m_byBuffCountD, 0) << "any switch but 1 removes";
}

// NPCs and other players have lists of their own; absent ones are left alone.
TEST_F(PcSkillChecksTest, StateListsOfNpcsAndAbsentCharacters) {
    NpcInfo& info = g_Map.m_NpcInfo[7];
    const NpcInfo saved = info;
    info.idx = 40;
    info.uniq = 555;
    CCharacter& npc = g_Map.m_NpcTable[7];
    npc.m_bActive = 1;
    g_Pc.UpdateStateList(555, 40, 12, 1);
    g_Pc.UpdateStateList(555, 41, 13, 1);  // another kind: absent
    g_Pc.UpdateStateList(4242, -1, 14, 1); // no such player
    EXPECT_EQ(List(npc), (std::vector<int>{12, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(g_Pc.HasStateCode(555, 40, 12), 1);
    EXPECT_EQ(g_Pc.HasStateCode(555, -1, 12), 0) << "a player of that id is another character";
    EXPECT_EQ(List(g_Pc.m_MyCharacter), std::vector<int>(10, 0));
    npc.m_bActive = 0;
    g_Pc.UpdateStateList(555, 40, 13, 1);
    EXPECT_EQ(List(npc), (std::vector<int>{12, 0, 0, 0, 0, 0, 0, 0, 0, 0})) << "not set up";
    npc.Remove();
    info = saved;
}

// The lasting skill of an ended state goes off with its cooldown started.
TEST_F(PcSkillChecksTest, EndedStateStopsItsSkill) {
    struct Case {
        const char* what;
        int body, state;
        std::vector<int> on;
        std::vector<int> stopped;
    };
    const Case cases[] = {
        {"1, body 0", 0, 1, {52}, {52}},
        {"1, body 3: 411 first", 3, 1, {411, 353}, {411}},
        {"1, body 4 without 411", 4, 1, {353}, {353}},
        {"1, body 2: none", 2, 1, {52, 353}, {}},
        {"13", 0, 13, {125}, {125}},
        {"25", 0, 25, {512}, {512}},
        {"24 with its skill off", 0, 24, {}, {}},
        {"99: none", 0, 99, {52}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_SkillManager.m_nSkillCount = 0;
        for (int code : {52, 125, 353, 411, 511, 512})
            AddSkill({code});
        for (int code : c.on) {
            Row(code).bOn = 1;
            Row(code).fDelayTimer = 0.5f;
            Row(code).fDurationTimer = 0.5f;
        }
        g_Pc.m_MyEntry.nIndex = c.body;
        g_Pc.OnMyStateEnded(c.state);
        for (int code : c.on) {
            const bool stopped = std::find(c.stopped.begin(), c.stopped.end(), code) != c.stopped.end();
            EXPECT_EQ(g_SkillManager.IsSkillOn(code), !stopped) << code;
            if (stopped) {
                EXPECT_EQ(Row(code).fDurationTimer, 0.0f) << code;
                EXPECT_FLOAT_EQ(Row(code).fDelayTimer, 0.001f) << code << ": the cooldown starts anew";
            }
        }
    }
}

// One record a step, 0..5 and round again; an empty record, an item whose
// state shows and the resting item only advance.
TEST_F(PcSkillChecksTest, AutoBuffStepsThroughTheRecords) {
    CInterfaceManager& ui = g_InterfaceManager;
    const CAutoPlay saved = ui.m_AutoPlay;
    uint8_t savedStates[CInterfaceManager::kTimedStates];
    std::copy(std::begin(ui.m_TimedStateCode), std::end(ui.m_TimedStateCode), savedStates);
    std::fill(std::begin(ui.m_TimedStateCode), std::end(ui.m_TimedStateCode), 0);

    // An item that a timed state stands for.
    int stateChar = 0, stateItem = 0;
    for (int c = 1; c < 256 && stateItem == 0; ++c)
        if ((stateItem = CInterfaceManager::ItemCodeOfListChar(c)) != 0)
            stateChar = c;
    ASSERT_NE(stateItem, 0);
    const int32_t codes[6] = {11, 0, stateItem, 269328152, 15, 16};
    for (int i = 0; i < 6; ++i) {
        ui.m_AutoPlay.m_Potions[i].m_Item.nItemCode = codes[i];
        ui.m_AutoPlay.m_Potions[i].m_Item.nSerial = 500 + i;
    }
    ui.m_TimedStateCode[40] = static_cast<uint8_t>(stateChar);
    Flag(2, 1);
    g_Pc.m_nAutoBuffIndex = 0;
    TakeObservedCalls();

    std::vector<int> indexes, used;
    for (int n = 0; n < 8; ++n) {
        used.push_back(g_Pc.RunAutoBuffStep());
        indexes.push_back(g_Pc.m_nAutoBuffIndex);
    }
    EXPECT_EQ(indexes, (std::vector<int>{1, 2, 3, 4, 5, 0, 1, 2}));
    EXPECT_EQ(used, (std::vector<int>{500, -1, -1, -1, 504, 505, 500, -1}));

    // Without its state flag the resting item is used; without its state
    // icon the state's item is.
    Flag(2, 0);
    ui.m_TimedStateCode[40] = 0;
    EXPECT_EQ(g_Pc.RunAutoBuffStep(), 502);
    EXPECT_EQ(g_Pc.RunAutoBuffStep(), 503);

    // A rotation index out of its range starts again at record 0.
    g_Pc.m_nAutoBuffIndex = 9;
    EXPECT_EQ(g_Pc.RunAutoBuffStep(), 500);
    EXPECT_EQ(g_Pc.m_nAutoBuffIndex, 1);

    g_Pc.m_nAutoBuffIndex = 0;
    ui.m_AutoPlay = saved;
    std::copy(std::begin(savedStates), std::end(savedStates), ui.m_TimedStateCode);
}

} // namespace pcskillchecks
