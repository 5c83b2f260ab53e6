// Message 401: the server's state switches of the own and other characters,
// the timed states, and the buff items in use.
#include "SessionFixture.h"

#include "platform/Clock.h"
#include "player/PcDataTables.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

using sessiontest::Dispatch;

constexpr int kOther = 4;
constexpr int32_t kOtherId = 7001;

// The tests share the global g_InterfaceManager and g_Pc, so the fixture clears the touched fields
// both before and after each test. Teardown undoes the setup before the base class runs its own.
class StateSwitchTest : public sessiontest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        plat::SetClock(&clock);
        Reset();
        g_Pc.m_PcTable[kOther].nUnique = kOtherId;
        // One test overwrites the global buff table, so its contents are kept here and copied back
        // in TearDown.
        std::memcpy(m_SavedBuffs, g_ItemBuffTable, sizeof(m_SavedBuffs));
    }
    void TearDown() override {
        Reset();
        // An nUnique of -1 marks a free entry, so this hands the slot back.
        g_Pc.m_PcTable[kOther].nUnique = -1;
        std::memcpy(g_ItemBuffTable, m_SavedBuffs, sizeof(m_SavedBuffs));
        // The clock is a member of the fixture, so its address must be withdrawn before the
        // fixture is destroyed.
        plat::SetClock(nullptr);
        SessionTest::TearDown();
    }
    static void Reset() {
        CInterfaceManager& ui = g_InterfaceManager;
        std::memset(ui.m_TimedStateCode, 0, sizeof(ui.m_TimedStateCode));
        std::memset(ui.m_TimedStateShowTime, 0, sizeof(ui.m_TimedStateShowTime));
        std::memset(ui.m_TimedStateTime, 0, sizeof(ui.m_TimedStateTime));
        ui.m_nSkillBonusA = ui.m_nSkillBonusB = ui.m_nItemBonus = 0;
        // 2 is the limit while state 117 is off; switching 117 on makes it 1.
        ui.m_byCooldownLimit = 2;
        std::memset(ui.m_BuffItemCodes, 0, sizeof(ui.m_BuffItemCodes));
        g_Pc.m_MyEntry.byCommonLevel = g_Pc.m_MyEntry.byCombatFlag = 0;
        g_Pc.m_PcTable[kOther].byCommonLevel = g_Pc.m_PcTable[kOther].byCombatFlag = 0;
        g_Pc.m_bOperatorMode = 0;
    }
    // Builds the 16-byte message: type 401 (0x191) low byte first as 0x91, 0x01, then the
    // sub-operation at 8, its values at 9 and 10, and the character id at 12. The three switches
    // are cut to one byte, so 255 is the largest that can be sent.
    static void Send401(int s, int v, int w = 0, int32_t id = 0) {
        sessiontest::Bytes m(16, 0);
        m[0] = 401 & 0xFF;
        m[1] = 401 >> 8;
        m[8] = static_cast<uint8_t>(s);
        m[9] = static_cast<uint8_t>(v);
        m[10] = static_cast<uint8_t>(w);
        std::memcpy(m.data() + 12, &id, sizeof(id));
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(Dispatch(m));
    }
    // Lists the codes in entry order and skips zeros, which mark free entries. The result
    // therefore shows order and duplicates, but not which entry holds a code.
    static std::vector<int> States() {
        std::vector<int> codes;
        for (uint8_t c : g_InterfaceManager.m_TimedStateCode)
            if (c != 0)
                codes.push_back(c);
        return codes;
    }
    plat::ManualClock clock{5000 * 1000};

private:
    ItemBuffEntry m_SavedBuffs[kItemBuffCount];
};

TEST_F(StateSwitchTest, BonusesAndItemBonusBySubOperation) {
    CInterfaceManager& ui = g_InterfaceManager;
    // The last four columns are the values expected after the message. 0 sets bonus A, 7 sets B
    // and 8 sets both from v and w; 1 sets the item bonus together with the own level. The
    // remaining rows clear all three bonuses and leave the own level at 4.
    const struct {
        int s, v, w;
        int a, b, item, own;
    } cases[] = {
        {0, 7, 0, 7, 2, 3, 4},  {1, 9, 0, 1, 2, 9, 9},   {7, 5, 0, 1, 5, 3, 4},
        {8, 5, 6, 5, 6, 3, 4},  {30, 1, 1, 0, 0, 0, 4},  {9, 1, 1, 0, 0, 0, 4},
        {49, 0, 0, 0, 0, 0, 4}, {126, 1, 0, 0, 0, 0, 4}, {255, 1, 0, 0, 0, 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.s);
        // Four different nonzero starting values let a field that was kept be told from one that
        // was cleared or written by mistake.
        ui.m_nSkillBonusA = 1;
        ui.m_nSkillBonusB = 2;
        ui.m_nItemBonus = 3;
        g_Pc.m_MyEntry.byCommonLevel = 4;
        Send401(c.s, c.v, c.w);
        EXPECT_EQ(ui.m_nSkillBonusA, c.a);
        EXPECT_EQ(ui.m_nSkillBonusB, c.b);
        EXPECT_EQ(ui.m_nItemBonus, c.item);
        EXPECT_EQ(g_Pc.m_MyEntry.byCommonLevel, c.own);
    }
}

TEST_F(StateSwitchTest, PlayersItemBonusAndCombatNumbers) {
    PcTableEntry& other = g_Pc.m_PcTable[kOther];
    Send401(2, 6, 0, kOtherId);
    EXPECT_EQ(other.byCommonLevel, 6);
    Send401(2, 8, 0, 9999); // not on this map
    Send401(2, 8, 0, -1);   // no player: free entries are not touched
    EXPECT_EQ(other.byCommonLevel, 6);
    // The id -1 equals the nUnique of free entries, so a plain search by id would have written 8
    // into one of them.
    for (const PcTableEntry& e : g_Pc.m_PcTable) {
        if (e.nUnique == -1) {
            ASSERT_EQ(e.byCommonLevel, 0);
        }
    }

    // Sub-operation 5 acts on the own flag and 6 on the player's, with v inverted: 0 gives 1, 1
    // gives 0, and 2 changes nothing. In operator mode, 6 with v 0 gives 0 instead of 1. The start
    // value 7 is never a result of a switch, so an untouched flag stays visible.
    const struct {
        int s, v, operatorMode;
        uint8_t start, own, player;
    } cases[] = {
        {5, 0, 0, 7, 1, 7}, {5, 1, 0, 7, 0, 7}, {5, 2, 0, 7, 7, 7}, {6, 1, 0, 7, 7, 0},
        {6, 0, 0, 7, 7, 1}, {6, 0, 1, 7, 7, 0}, {6, 2, 0, 7, 7, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.s << " " << c.v << " " << c.operatorMode);
        g_Pc.m_bOperatorMode = static_cast<uint8_t>(c.operatorMode);
        g_Pc.m_MyEntry.byCombatFlag = other.byCombatFlag = c.start;
        Send401(c.s, c.v, 0, kOtherId);
        EXPECT_EQ(g_Pc.m_MyEntry.byCombatFlag, c.own);
        EXPECT_EQ(other.byCombatFlag, c.player);
    }
}

TEST_F(StateSwitchTest, BodySwitchesOnlyFromTheOtherChoice) {
    // v 1 while the choice is already 0, and v 0 while it is 1: nothing.
    for (int choice : {0, 1}) {
        g_Pc.m_MyEntry.nGender = choice;
        g_Pc.m_PcTable[kOther].nGender = choice;
        // Sub-operation 3 addresses the own entry and needs no id; 4 finds the player by id.
        Send401(3, choice == 0 ? 1 : 0);
        Send401(4, choice == 0 ? 1 : 0, 0, kOtherId);
        EXPECT_EQ(g_Pc.m_MyEntry.nGender, choice);
        EXPECT_EQ(g_Pc.m_PcTable[kOther].nGender, choice);
    }
    // Reset does not cover nGender, and the last round left the own entry at 1.
    g_Pc.m_MyEntry.nGender = 0;
}

TEST_F(StateSwitchTest, TimedStatesTakeTheirDurationAndTheCooldownLimit) {
    CInterfaceManager& ui = g_InterfaceManager;
    std::memset(g_ItemBuffTable, 0, sizeof(g_ItemBuffTable));
    // The table is indexed by state minus 50, so state 117 uses entry 67. Entries left at zero
    // give their state no duration.
    g_ItemBuffTable[0].wMinutes = 2;        // state 50
    g_ItemBuffTable[117 - 50].wMinutes = 1; // state 117
    // Read once up front; the exact end times below hold only while the manual clock stands still.
    const uint32_t now = plat::TickCount();

    Send401(50, 1);
    Send401(50, 1);
    EXPECT_EQ(States(), (std::vector<int>{50})) << "twice on: one entry";
    EXPECT_EQ(ui.m_TimedStateShowTime[0], 1);
    // The stored time is the end, not the length: the current tick plus 2 minutes of 60000 ms.
    EXPECT_EQ(static_cast<uint32_t>(ui.m_TimedStateTime[0]), now + 120000u);

    // Off frees the entry; a state without a duration taking it shows no time.
    Send401(50, 0);
    EXPECT_TRUE(States().empty());
    Send401(51, 1);
    EXPECT_EQ(States(), (std::vector<int>{51}));
    // State 51 reuses entry 0, whose show flag was 1 for state 50, so storing a state must also
    // clear the flag.
    EXPECT_EQ(ui.m_TimedStateShowTime[0], 0);

    Send401(117, 1);
    EXPECT_EQ(ui.m_byCooldownLimit, 1);
    EXPECT_EQ(static_cast<uint32_t>(ui.m_TimedStateTime[1]), now + 60000u);
    // A value of 2 switches 117 off as well: its entry is freed and the limit goes back to 2.
    Send401(117, 2);
    EXPECT_EQ(ui.m_byCooldownLimit, 2);
    EXPECT_EQ(States(), (std::vector<int>{51}));

    // A 64th state is not stored; 117 still sets the limit.
    for (int k = 0; k < CInterfaceManager::kTimedStates; ++k)
        ui.m_TimedStateCode[k] = static_cast<uint8_t>(52 + (k % 60));
    // The fill uses codes from 52 up to at most 111, so no entry is free and none already holds
    // 117. The limit was 2 before this call, so the 1 below comes from this message.
    Send401(117, 1);
    EXPECT_EQ(std::count(std::begin(ui.m_TimedStateCode), std::end(ui.m_TimedStateCode), 117), 0);
    EXPECT_EQ(ui.m_byCooldownLimit, 1);
}

TEST_F(StateSwitchTest, State112ResetsTheAutomaticPlay) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_AutoPlay.m_bActive = 1;
    ui.PostNotice("hunting", 5);
    // Without this precondition the check for a closed notice below could pass without anything
    // having been closed.
    ASSERT_EQ(ui.m_NoticePanel.Channel(5).bActive, 1);
    Send401(112, 1);
    EXPECT_EQ(ui.m_AutoPlay.m_bActive, 0);
    EXPECT_EQ(ui.m_NoticePanel.Channel(5).bActive, 0);
    EXPECT_TRUE(States().empty()) << "112 is no timed state";
}

TEST_F(StateSwitchTest, BuffItemCodesAndTheItemOfEachState) {
    CInterfaceManager& ui = g_InterfaceManager;
    for (uint32_t code = 1; code <= 5; ++code)
        EXPECT_TRUE(ui.AddBuffItemCode(0x100 + code));
    EXPECT_FALSE(ui.AddBuffItemCode(0x200)) << "five at most";
    EXPECT_TRUE(ui.HasBuffItemCode(0x103));
    EXPECT_TRUE(ui.RemoveBuffItemCode(0x103));
    EXPECT_FALSE(ui.HasBuffItemCode(0x103));
    EXPECT_FALSE(ui.RemoveBuffItemCode(0x103));
    EXPECT_TRUE(ui.AddBuffItemCode(0x200));
    // The removed 0x103 was the third code. The new one fills that gap, so removal does not move
    // the later codes up.
    EXPECT_EQ(ui.m_BuffItemCodes[2], 0x200u);

    // States 50 and 125 are the outer ends, with 49 and 126 just outside giving 0, as 112 does
    // inside. The codes do not rise with the state: 68 gives 0x100D9F5E but 69 the lower
    // 0x100D9F52, so a single offset cannot replace the mapping.
    const struct {
        int state;
        int32_t item;
    } items[] = {{49, 0},           {50, 0x100D9F19},  {56, 0x10009F2A},  {68, 0x100D9F5E},  {69, 0x100D9F52},
                 {98, 0x10009D34},  {105, 0x100D9F75}, {106, 0x100D9F74}, {111, 0x100D9F7B}, {112, 0},
                 {113, 0x100D9F7D}, {116, 0x100D9F81}, {125, 0x100D9F8A}, {126, 0}};
    for (const auto& i : items)
        EXPECT_EQ(CInterfaceManager::ItemCodeOfListChar(i.state), i.item) << i.state;
}

} // namespace
