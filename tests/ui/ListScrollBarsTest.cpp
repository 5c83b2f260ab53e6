// The list scroll bars: thumbs placed for a first row, drags that choose
// one, lists too short to scroll, and the learnable-skill lists.
#include "UiFixture.h"

#include "fixtures/SkillTable.h"
#include "ui/InterfaceManager.h"
#include "ui/ListScrollBars.h"
#include "ui/windows/SkillManager.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

CInterfaceManager& lui = g_InterfaceManager;

class ListScrollBarsTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        lui.m_pScrollBars = std::make_unique<CListScrollBars>();
        // Each track lies at y 200 and is 100 high; each thumb is 20 high.
        const struct {
            int window, track, thumb;
        } bars[] = {{14, 111, 112}, {17, 18, 19}, {19, 27, 28}, {24, 14, 15},
                    {26, 20, 21},   {35, 33, 34}, {71, 29, 30}, {49, 47, 48}};
        for (const auto& b : bars) {
            Place(b.window, b.track, 100);
            Place(b.window, b.thumb, 20);
        }
        lui.m_pInterfaceMenu[24].m_Controls[15].m_fY = 205.0f; // the window-24 thumb's start
        lui.LayoutListScrollBars();
    }
    void TearDown() override {
        lui.m_pScrollBars.reset();
        g_SkillManager.ClearTable();
        UiFixture::TearDown();
    }
    static void Place(int w, int c, int height) {
        MenuControl& m = lui.m_pInterfaceMenu[w].m_Controls[c];
        m.m_fY = 200.0f;
        m.m_rcScreen[1] = 200;
        m.m_rcScreen[3] = 200 + height;
    }
    static float ThumbY(int w, int c) { return lui.m_pInterfaceMenu[w].m_Controls[c].m_fY; }
    static void Mouse(int d) { lui.m_ptMouse.y = 200 + d; }
};

TEST_F(ListScrollBarsTest, TheCommunityThumbStepsAndDragsByRow) {
    CListScrollBars& bars = *lui.m_pScrollBars;
    lui.m_nGuildMemberCount = 15; // five rows more than shown: steps of 80 / 5 = 16
    bars.SetCommunityFirstRow(1, 3);
    EXPECT_FLOAT_EQ(ThumbY(14, 112), 248.0f);
    const struct { int d, row; } drags[] = {{40, 2}, {48, 3}, {0, 0}, {100, 5}, {79, 4}};
    for (const auto& c : drags) {
        SCOPED_TRACE(c.d);
        Mouse(c.d);
        bars.DragCommunityThumb(1);
        EXPECT_EQ(lui.m_nGuildTop, c.row);
        EXPECT_FLOAT_EQ(ThumbY(14, 112), 200.0f + 16.0f * static_cast<float>(c.row));
    }
    // Above the track nothing moves; kind 3 is no list.
    Mouse(-5);
    bars.DragCommunityThumb(1);
    EXPECT_EQ(lui.m_nGuildTop, 4);
    Mouse(60);
    bars.DragCommunityThumb(3);
    EXPECT_EQ(lui.m_nGuildTop, 4);
    // The friends list keeps its own first row.
    lui.m_nFriendCount = 12;
    bars.DragCommunityThumb(2);
    EXPECT_EQ(lui.m_nFriendTop, 1);
}

TEST_F(ListScrollBarsTest, ListsThatFitOrOverflowAByte) {
    CListScrollBars& bars = *lui.m_pScrollBars;
    // Six skills, four shown: the thumb has three stops.
    fixtures::ClearSkillTable();
    g_SkillManager.m_nLearnedCount = 6;
    for (int first : {0, 1, 2}) {
        bars.SetSkillFirstRow(first);
        EXPECT_FLOAT_EQ(ThumbY(17, 19), 200.0f + 40.0f * static_cast<float>(first));
    }
    bars.SetSkillFirstRow(9); // kept inside the list
    EXPECT_FLOAT_EQ(ThumbY(17, 19), 280.0f);
    // Four skills fit: nothing moves, whatever the mouse.
    g_SkillManager.m_nLearnedCount = 4;
    g_SkillManager.m_nSkillWindowTop = 0;
    Mouse(90);
    bars.DragSkillThumb();
    bars.SetSkillFirstRow(1);
    EXPECT_EQ(g_SkillManager.m_nSkillWindowTop, 0);
    EXPECT_FLOAT_EQ(ThumbY(17, 19), 280.0f);
    // 256 offered quests: the last row is 256, not 0.
    lui.m_nQuestListOffered = 256;
    lui.m_byQuestListFlag = 1;
    Mouse(80);
    bars.DragQuestThumb();
    EXPECT_EQ(lui.m_nQuestListTop, 256);
    EXPECT_EQ(lui.m_byQuestListFlag, 0);
    // Window 49 with no rows changes nothing.
    lui.m_nMailCount = 0;
    lui.m_nMailFirstRow = 3;
    bars.DragWindow49Thumb();
    EXPECT_EQ(lui.m_nMailFirstRow, 3);
}

TEST_F(ListScrollBarsTest, WindowTwentyFourMovesInThirtySecondsOfItsTravel) {
    CListScrollBars& bars = *lui.m_pScrollBars;
    bars.SetWindow24FirstRow(1, 4, 40);
    EXPECT_FLOAT_EQ(ThumbY(24, 15), 200.0f + 4.0f * 80.0f / 32.0f);
    bars.SetWindow24FirstRow(0, 4, 40);
    EXPECT_FLOAT_EQ(ThumbY(24, 15), 205.0f) << "back where the layout found it";
}

TEST_F(ListScrollBarsTest, TheLearningPageShowsFiveEntriesOfItsList) {
    lui.InitSlotCodeTables();
    lui.m_nLearnPage = 18; // ten codes
    lui.m_nLearnRow = 0;
    EXPECT_EQ(lui.GetLearnListLength(), 10);
    EXPECT_EQ(lui.GetLearnRowSkill(0), 300);
    EXPECT_EQ(lui.GetLearnRowSkill(4), 304);
    // Dragged to the bottom the page shows the last five.
    Mouse(100);
    lui.DragListThumb(26, 21);
    EXPECT_EQ(lui.m_nLearnRow, 5);
    EXPECT_EQ(lui.GetLearnRowSkill(4), 309);
    lui.m_nLearnRow = 8;
    EXPECT_EQ(lui.GetLearnRowSkill(2), -1) << "past the list's end";
    EXPECT_EQ(lui.GetLearnRowSkill(3), -1) << "past the eleven entries";
    for (int page : {-1, 53}) {
        lui.m_nLearnPage = page;
        EXPECT_EQ(lui.GetLearnRowSkill(0), -1);
        EXPECT_EQ(lui.GetLearnListLength(), 0);
    }
}

} // namespace
