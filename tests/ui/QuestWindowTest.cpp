// The quest window's lists and views, the NPC quest marks and talk states,
// the party quests given up, the area map and the two quest panels.
#include "UiFixture.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "app/InputManager.h"
#include "app/Mouse.h"
#include "platform/Clock.h"
#include "player/PcDataTables.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"
#include "world/MiniMap.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace questwindowtest {

using uitest::Members;
using Strings = std::vector<std::string>;

constexpr int kX = 100, kY = 50; // window 19's first control

// The message observer is a plain function pointer and can hold no state of its own, so the calls
// it reports are gathered here.
Strings g_Shown;
void RecordShown(const char* pszCall) {
    g_Shown.emplace_back(pszCall);
}

// Clears the whole field and copies at most size - 1 bytes, so the text stays terminated even when
// it is cut. The size must be at least 1, or size - 1 wraps round.
void SetText(char* dest, size_t size, const std::string& text) {
    std::memset(dest, 0, size);
    std::memcpy(dest, text.data(), std::min(size - 1, text.size()));
}

// Copying the bytes avoids an unaligned write, since the target is a plain byte buffer.
void PutWord(uint8_t* p, uint16_t w) {
    std::memcpy(p, &w, 2);
}

// A quest definition of 244 bytes for the NPC kind.
std::string Definition(uint16_t wNpc) {
    // Bytes 6 and 7 hold the NPC kind, and a non-zero byte 16 lets the quest appear in the
    // accepted list.
    std::string d(244, '\0');
    PutWord(reinterpret_cast<uint8_t*>(d.data()) + 6, wNpc);
    d[16] = 1;
    return d;
}

// Drives the quest window code against a device that records its draw calls, so tests compare
// texts, rectangles and colours instead of pixels. Time comes from a clock moved by hand. Quest
// records, tips, NPC attributes and texts live in global managers, which is why SetUp empties or
// saves them and TearDown puts them back.
class QuestWindowTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        CInterfaceManager& ui = g_InterfaceManager;
        // Quests 301 and 302 get definition files, because the preview and the NPC's offer load
        // their records from the archive. The accepted records are filled in memory instead.
        UseArchive({{"Etc\\Quest\\301.qst", Definition(7)}, {"Etc\\Quest\\302.qst", Definition(7)}});
        CInterfaceMenu& w = ui.m_pInterfaceMenu[19];
        // The controls are set up by hand; a count of 32 covers the indices 0 to 31 that the tests
        // look at.
        w.m_nControlCount = 32;
        w.m_Controls[0].m_fX = kX;
        w.m_Controls[0].m_fY = kY;
        ui.m_pFont = device->CreateFont({"Courier", 12, plat::kFontNormal});
        ui.m_pfnMessageObserver = RecordShown;
        g_Shown.clear();
        ui.ResetMapEntryState();
        ClearQuests();
        // The tips are saved before they are zeroed, so a test starts from an empty table and the
        // old one survives.
        std::copy(std::begin(g_LevelTips), std::end(g_LevelTips), m_SavedTips);
        std::fill(std::begin(g_LevelTips), std::end(g_LevelTips), LevelTipEntry{});
        m_SavedAttr.assign(std::begin(g_Player_Manager.m_NpcAttr), std::end(g_Player_Manager.m_NpcAttr));
        m_nSavedMap = g_Map.m_nLoadedMap;
        m_nSavedJob = g_Pc.m_MyEntry.nJob;
        plat::SetClock(&m_Clock);
        // Drawing calls need an open scene. It is opened once here and closed at the start of
        // TearDown, so the tests draw without opening their own.
        ASSERT_EQ(device->BeginScene(), plat::kOk);
    }
    void TearDown() override {
        device->EndScene();
        // The clock is a member of this fixture, so the global pointer to it must be dropped
        // before the fixture is destroyed.
        plat::SetClock(nullptr);
        CInterfaceManager& ui = g_InterfaceManager;
        ui.m_pfnMessageObserver = nullptr;
        ui.m_pAreaMapTexture.reset();
        ui.m_bAreaMapShown = 0;
        ui.m_dwAreaMapClickTime = 0;
        ui.m_dwAcceptPanelClickTime = 0;
        ui.ResetMapEntryState();
        ui.m_AvailLines.Clear();
        ui.m_AcceptLines.Clear();
        // Both stored places go back to NPC -1 and map -1, so no later test finds a place left
        // over from this one.
        for (int s = 0; s < 2; ++s) {
            const int start[4] = {-1, -1, 0, 0};
            std::memcpy(g_App.m_QuestLocation[s], start, sizeof(start));
        }
        ClearQuests();
        std::copy(std::begin(m_SavedTips), std::end(m_SavedTips), g_LevelTips);
        std::copy(m_SavedAttr.begin(), m_SavedAttr.end(), g_Player_Manager.m_NpcAttr);
        g_Map.m_nLoadedMap = m_nSavedMap;
        g_Pc.m_MyEntry.nJob = m_nSavedJob;
        g_Input.m_pMouse.reset();
        UiFixture::TearDown();
    }
    static void ClearQuests() {
        for (QuestRecord& q : g_Pc.m_QuestRecord)
            q.Clear();
        g_Pc.m_nQuestCount = 0;
        g_Pc.m_nQuestShown = 0;
    }
    // Accepted record i: quest number, state byte, NPC kind, requirement kind.
    static QuestRecord& Accept(int i, uint16_t wQuest, uint8_t byState, uint16_t wNpc, uint8_t byKind = 0) {
        QuestRecord& q = g_Pc.m_QuestRecord[i];
        q.Clear();
        q.m_State.byClass = 1;
        q.m_State.byProgress = byState;
        q.m_State.wQuest = wQuest;
        // The definition is written byte by byte without a file: the NPC at offset 6, the
        // requirement kind at 1 and the flag that lists the quest at 16.
        PutWord(q.m_Definition + 6, wNpc);
        q.m_Definition[1] = byKind;
        q.m_Definition[16] = 1;
        // The count grows but does not shrink, so rewriting record 0 while records 1 and 2 exist
        // leaves it at 3.
        g_Pc.m_nQuestCount = static_cast<uint8_t>(std::max<int>(g_Pc.m_nQuestCount, i + 1));
        return q;
    }
    static void ListEntry(int i, uint16_t wGiver, uint8_t byAvail, uint16_t wNumber, int nMin, int nMax,
                          const char* pszTitle = "t", uint8_t byKind = 1) {
        QuestListEntry& e = g_InterfaceManager.m_QuestList[i];
        // The entry is reset first, so a hover flag or name from an earlier use cannot leak into
        // this one.
        e = QuestListEntry{};
        e.wGiver = wGiver;
        e.byAvailability = byAvail;
        e.wNumber = wNumber;
        e.nMinLevel = nMin;
        e.nMaxLevel = nMax;
        e.byIconKind = byKind;
        SetText(e.szName, sizeof(e.szName), pszTitle);
    }
    static void Short(int n, const std::string& text) {
        SetText(g_InterfaceManager.m_InterfaceStrTable.szShort[n], 32, text);
    }
    static void Long(int n, const std::string& text) {
        SetText(g_InterfaceManager.m_InterfaceStrTable.szLong2[n], 128, text);
    }
    static void Npc(int n, const std::string& name, int16_t level) {
        SetText(g_Player_Manager.m_NpcAttr[n].szName, NpcAttr::kNameSize, name);
        g_Player_Manager.m_NpcAttr[n].level = level;
    }
    static void Tip(int i, int nLevel, int nJobKind, int nParam, int nCategory, int nState, int nNpc) {
        g_LevelTips[i] = LevelTipEntry{{nLevel, nJobKind, nParam, nCategory, nState, nNpc}};
    }
    // The clock counts microseconds. The value is widened before the multiplication so that long
    // steps do not overflow 32 bits.
    void AdvanceMs(uint32_t ms) { m_Clock.Advance(uint64_t{ms} * 1000); }
    // Gives the texts in drawing order since the call log was last cleared, so a test that draws
    // twice clears the log in between.
    Strings TextsDrawn() const {
        Strings out;
        for (const auto& t : device->TextDraws())
            out.push_back(t.text);
        return out;
    }
    // Turns a panel's lines into "kind|text|npc" and stops at the first line of kind -1, the mark
    // of an unused line. A title line of the accepted panel has the quest number as its kind and
    // the record index in the last place, such as "103|Ready|1".
    static Strings Lines(const QuestPanelLines& lines) {
        Strings out;
        for (int i = 0; i < QuestPanelLines::kLines && lines.nKind[i] != -1; ++i)
            out.push_back(std::to_string(lines.nKind[i]) + "|" + lines.szText[i] + "|" +
                          std::to_string(lines.nNpc[i]));
        return out;
    }

    // Starts at 5,000,000 ms, so a click time that was reset to 0 lies far in the past and the
    // first click is not taken for a repeat.
    plat::ManualClock m_Clock{uint64_t{5000000} * 1000};
    LevelTipEntry m_SavedTips[kLevelTipCount] = {};
    std::vector<NpcAttr> m_SavedAttr;
    int m_nSavedMap = -1;
    int m_nSavedJob = 0;
};

TEST_F(QuestWindowTest, EachViewShowsItsControlsAndPressesItsTab) {
    CInterfaceManager& ui = g_InterfaceManager;
    CInterfaceMenu& w = ui.m_pInterfaceMenu[19];
    // Controls 2, 5, 6, 15, 17, 22, 23, 27, 29, 30, 31 hidden per view.
    struct Case {
        uint8_t bDetail;
        int nTab;
        const char* hidden; // one character per control above
    } cases[] = {
        {0, 1, "11101111110"},
        {0, 2, "10110110111"},
        {1, 1, "01011011000"},
        {1, 2, "01111111001"},
    };
    const int controls[] = {2, 5, 6, 15, 17, 22, 23, 27, 29, 30, 31};
    for (const Case& c : cases) {
        // Every button starts pressed, so a button found at 0 afterwards was released by the call
        // and did not merely start that way.
        for (int n = 0; n < 32; ++n)
            w.m_Controls[n].m_nPressed = 1;
        ui.ShowQuestWindowTab(c.bDetail, c.nTab);
        std::string hidden;
        // The flags become a string of 0 and 1 in the order of the array above, so a mismatch
        // shows at once which control differs.
        for (int n : controls)
            hidden += static_cast<char>('0' + w.m_Controls[n].m_bHidden);
        EXPECT_EQ(hidden, c.hidden) << int{c.bDetail} << " " << c.nTab;
        // The tab buttons are controls 3 and 4: tab 1 presses control 2 + 1 = 3 and releases 4,
        // and tab 2 does the reverse.
        EXPECT_EQ(w.m_Controls[2 + c.nTab].m_nPressed, 1);
        EXPECT_EQ(w.m_Controls[c.nTab == 1 ? 4 : 3].m_nPressed, 0);
        // The comparison binds tighter than the conditional, so 0 is expected just for the detail
        // view of tab 1 and 1 for the other three cases.
        EXPECT_EQ(w.m_Controls[29].m_nPressed, c.bDetail != 0 && c.nTab == 1 ? 0 : 1);
    }
    // The selected record may hide the progress map button; another tab
    // value only moves the tab buttons.
    Accept(0, 101, 1, 7).m_Definition[18] = 1;
    g_Pc.m_nQuestShown = 0;
    ui.ShowQuestWindowTab(1, 1);
    // The same view left control 29 visible in the table above; the difference comes from byte 18
    // of the selected record.
    EXPECT_EQ(w.m_Controls[29].m_bHidden, 1);
    EXPECT_EQ(w.m_Controls[30].m_bHidden, 0);
    // Tab 3 matches neither button, so both are released, while control 29 keeps the hidden flag
    // from the previous call.
    ui.ShowQuestWindowTab(0, 3);
    EXPECT_EQ(w.m_Controls[29].m_bHidden, 1);
    EXPECT_EQ(w.m_Controls[3].m_nPressed, 0);
    EXPECT_EQ(w.m_Controls[4].m_nPressed, 0);
}

TEST_F(QuestWindowTest, EntriesAreOpenForTheirJobAndLevelRange) {
    // Availability must be 1, whatever the levels say. Both bounds are inclusive, as 5..15 takes
    // in 5 and 15, and bounds of 0 and 0 set no limit, so level 400 passes.
    struct Case {
        uint8_t byAvail;
        int nMin, nMax, nLevel;
        bool bOpen;
    } cases[] = {
        {1, 0, 0, 1, true},    {1, 0, 0, 400, true}, {1, 0, 10, 10, true}, {1, 0, 10, 11, false},
        {1, 5, 15, 4, false},  {1, 5, 15, 5, true},  {1, 5, 15, 15, true}, {3, 0, 0, 10, false},
        {2, 1, 99, 10, false}, {0, 0, 0, 10, false},
    };
    for (const Case& c : cases) {
        QuestListEntry e = {};
        e.byAvailability = c.byAvail;
        e.nMinLevel = c.nMin;
        e.nMaxLevel = c.nMax;
        EXPECT_EQ(IsQuestEntryOpen(e, c.nLevel), c.bOpen)
            << int{c.byAvail} << " " << c.nMin << ".." << c.nMax << " at " << c.nLevel;
    }
}

TEST_F(QuestWindowTest, AvailableListSkipsToTheFirstVisibleLineAndStopsAtTenOrTheEnd) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_Status.nLevel = 10;
    ui.m_byQuestTab = 2;
    // 62 open but never listed, a closed one, another job's, an empty title
    // (counts but draws nothing), then twelve listed ones.
    ListEntry(0, 5, 1, 62, 0, 0, "q62");
    ListEntry(1, 5, 1, 100, 11, 20, "closed");
    ListEntry(2, 5, 3, 101, 0, 0, "step");
    ListEntry(3, 5, 1, 102, 0, 0, "");
    for (int i = 0; i < 12; ++i)
        ListEntry(4 + i, 5, 1, static_cast<uint16_t>(110 + i), 1, 10, ("L" + std::to_string(i)).c_str(),
                  static_cast<uint8_t>(1 + i % 3));
    ui.DrawAvailableQuests();
    Strings expected;
    // Ten lines fit. The empty title uses up one of them, which leaves nine visible ones, L0 to
    // L8.
    for (int i = 0; i < 9; ++i)
        expected.push_back("L" + std::to_string(i));
    EXPECT_EQ(TextsDrawn(), expected);
    // Draw 1 is L1, and it ends one row of 19 px below the first row, so the empty title has taken
    // no row although it was counted.
    EXPECT_EQ(device->TextDraws()[1].rect.bottom, kY + 111 + 19);
    // The drawing stopped at its tenth line with entries still to come, so the flag stays 0.
    EXPECT_EQ(ui.m_byQuestListFlag, 0);

    // From the fifth listed line to the list's end.
    device->ClearCallLog();
    ui.m_nQuestListTop = 5;
    ui.DrawAvailableQuests();
    expected.clear();
    for (int i = 4; i < 12; ++i)
        expected.push_back("L" + std::to_string(i));
    EXPECT_EQ(TextsDrawn(), expected);
    // L4 to L11 are eight titles, fewer than the ten that fit, so the drawing ran to the end of
    // the list and set the flag.
    EXPECT_EQ(ui.m_byQuestListFlag, 1);

    // The hovered title turns red and is the one a click reads.
    device->ClearCallLog();
    // The pointer is 5 px above the bottom of the third row: 50 + 111 + 38 - 5 = 194.
    ui.m_ptMouse = {kX + 40, kY + 111 + 19 * 2 - 5};
    ui.DrawAvailableQuests();
    ASSERT_GE(device->TextDraws().size(), 3u);
    EXPECT_EQ(device->TextDraws()[2].colour, 0xffff0000u);
    EXPECT_EQ(device->TextDraws()[1].colour, 0xff000000u);
    // The list still starts at L4, so the third row is L6. Four other entries come before L0,
    // which puts L6 at index 4 + 6 = 10.
    EXPECT_EQ(ui.m_QuestList[10].byHover, 1);
}

TEST_F(QuestWindowTest, AcceptedListCountsTheMinutesLeftDownToZero) {
    CInterfaceManager& ui = g_InterfaceManager;
    Long(38, "left");
    Long(39, "min");
    Long(40, "untimed");
    Long(41, "none");
    // With no accepted quest the list shows a single text, number 41.
    ui.DrawAcceptedQuests();
    EXPECT_EQ(TextsDrawn(), Strings{"none"});

    QuestRecord& timed = Accept(0, 101, 1, 7);
    SetText(timed.m_szTitle, sizeof(timed.m_szTitle), "Timed");
    // Byte 2 marks the quest as timed and byte 3 holds its limit in minutes.
    timed.m_Definition[2] = 1;
    timed.m_Definition[3] = 30;
    timed.m_dwTime = LoadFrameTime() - 125 * 60000u / 10; // 12.5 minutes ago
    QuestRecord& hidden = Accept(1, 102, 1, 7);
    // A zero in byte 16 keeps this record out of the list. It takes no row either, so record 2
    // moves up to the second place.
    hidden.m_Definition[16] = 0;
    QuestRecord& plain = Accept(2, 103, 3, 7);
    SetText(plain.m_szTitle, sizeof(plain.m_szTitle), "Plain");
    device->ClearCallLog();
    ui.m_ptMouse = {kX + 40, kY + 78 + 74 + 3}; // the second drawn title
    ui.DrawAcceptedQuests();
    // 30 - 12.5 leaves 17.5 minutes, and a started minute counts as a whole one, so 18 is shown.
    EXPECT_EQ(TextsDrawn(), (Strings{"Timed", "[left : 18 min]", "Plain", "untimed"}));
    // Each listed quest draws a title and a time line, so draw 2 is the second title.
    EXPECT_EQ(device->TextDraws()[2].colour, 0xffff0000u);
    EXPECT_EQ(plain.m_byHover, 1);
    EXPECT_EQ(timed.m_byHover, 0);

    // Once the limit of 30 minutes has passed, the result stays at 0 and does not go negative or
    // wrap.
    timed.m_dwTime = LoadFrameTime() - 31 * 60000u;
    EXPECT_EQ(QuestMinutesLeft(timed, LoadFrameTime()), 0);
    // One millisecond is left of the 30 minutes, and rounding up still gives 1. The display thus
    // reaches 0 no earlier than the time does.
    timed.m_dwTime = LoadFrameTime() - 29 * 60000u - 59999u;
    EXPECT_EQ(QuestMinutesLeft(timed, LoadFrameTime()), 1);
}

TEST_F(QuestWindowTest, ClicksOpenTheHoveredLinesDetail) {
    CInterfaceManager& ui = g_InterfaceManager;
    CInterfaceMenu& w = ui.m_pInterfaceMenu[19];
    Accept(0, 101, 1, 7);
    // Drawing the list normally sets the hover flag; setting it here tests the click without a
    // draw.
    Accept(1, 102, 1, 7).m_byHover = 1;
    ui.m_byQuestTab = 1;
    ui.SelectTrackedQuest();
    EXPECT_EQ(g_Pc.m_nQuestShown, 1);
    EXPECT_EQ(ui.m_byQuestDetail, 1);
    // The click uses up the hover flag, so a second click without a new draw finds nothing to
    // open.
    EXPECT_EQ(g_Pc.m_QuestRecord[1].m_byHover, 0);
    EXPECT_EQ(w.m_Controls[2].m_bHidden, 0);

    // Tab 2 loads the preview record once per quest.
    ui.m_byQuestDetail = 0;
    ui.m_byQuestTab = 2;
    ListEntry(0, 7, 1, 301, 0, 0);
    ui.m_QuestList[0].byHover = 1;
    ui.SelectTrackedQuest();
    // The preview goes into record 4, apart from the accepted records and from record 3, where an
    // NPC's offer is kept.
    EXPECT_EQ(g_Pc.m_QuestRecord[4].m_bLoaded, 1);
    EXPECT_EQ(g_Pc.m_QuestRecord[4].QuestNumber(), 301);
    EXPECT_EQ(ui.m_byQuestDetail, 1);
    EXPECT_EQ(ui.m_QuestList[0].byHover, 0);
    // Control 6 is visible in the detail view of an accepted quest but hidden in that of a quest
    // still on offer.
    EXPECT_EQ(w.m_Controls[6].m_bHidden, 1);

    // Nothing hovered: nothing changes.
    ui.m_byQuestDetail = 0;
    // The previous click cleared the last hover flag, so this call has no line to act on.
    ui.SelectTrackedQuest();
    EXPECT_EQ(ui.m_byQuestDetail, 0);
}

TEST_F(QuestWindowTest, NpcMarksComeFromTheOwnQuestsThenTheOpenList) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_Status.nLevel = 10;
    // Its state 2 gives no mark, so the result for NPC 7 must come from record 1.
    Accept(0, 101, 2, 7); // another state is passed over
    Accept(1, 102, 3, 7);
    Accept(2, 103, 1, 8);
    ListEntry(0, 9, 1, 62, 0, 0);     // never listed, still a mark
    ListEntry(1, 11, 1, 120, 11, 20); // not at level 10
    ListEntry(2, 12, 3, 121, 0, 0);   // another job's
    // NPC 7 also has an open entry, yet its mark must stay 3 because the accepted quests are
    // looked at first.
    ListEntry(3, 7, 1, 122, 0, 0);
    struct Case {
        int nNpc, nMark;
    } cases[] = {{7, 3}, {8, 2}, {9, 1}, {11, 0}, {12, 0}, {13, 0}};
    // The marks are 3 for a ready quest, 2 for one in progress, 1 for an open entry and 0 for
    // none. NPC 9 gets its mark from quest 62, which the drawn list leaves out.
    for (const Case& c : cases)
        EXPECT_EQ(ui.GetNpcQuestMark(c.nNpc), c.nMark) << c.nNpc;
}

TEST_F(QuestWindowTest, ConversationStartsOnTheReadyQuestWithTheSmallestNumber) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_Status.nLevel = 10;
    Accept(0, 205, 3, 7);
    Accept(1, 204, 3, 7);
    Accept(2, 206, 1, 7);
    // Ready quests win over the one in progress, and 204 is smaller than 205, so record 1 is
    // selected although record 0 comes first.
    EXPECT_EQ(ui.GetNpcTalkQuestState(7), 3);
    EXPECT_EQ(g_Pc.m_nQuestShown, 1);
    g_Pc.m_QuestRecord[0].m_State.wQuest = 204; // equal numbers: the later record
    EXPECT_EQ(ui.GetNpcTalkQuestState(7), 3);
    EXPECT_EQ(g_Pc.m_nQuestShown, 1);

    // In progress, unless the record keeps the conversation off it.
    for (int i : {0, 1})
        g_Pc.m_QuestRecord[i].m_State.byProgress = 1;
    // Smallest number does not count among quests in progress. All three records now match, and
    // the last one is selected although its number 206 is larger than 204.
    EXPECT_EQ(ui.GetNpcTalkQuestState(7), 2);
    EXPECT_EQ(g_Pc.m_nQuestShown, 2);
    // Byte 17 of record 2 keeps the conversation off it, and the result is 0 although records 0
    // and 1 are in progress without that byte. The last matching record decides.
    g_Pc.m_QuestRecord[2].m_Definition[17] = 1;
    // A value that differs from the last selection shows that the call leaves it alone when it
    // returns 0.
    g_Pc.m_nQuestShown = 3;
    EXPECT_EQ(ui.GetNpcTalkQuestState(7), 0);
    EXPECT_EQ(g_Pc.m_nQuestShown, 3);

    // An open entry of the NPC is offered in record 3.
    ListEntry(0, 7, 1, 302, 11, 20);
    // Entry 0 needs level 11 and is passed over at level 10, so the offer is the second entry,
    // quest 301, whose definition is in the archive.
    ListEntry(1, 7, 1, 301, 0, 0);
    EXPECT_EQ(ui.GetNpcTalkQuestState(7), 1);
    EXPECT_EQ(g_Pc.m_QuestRecord[3].QuestNumber(), 301);
    EXPECT_EQ(g_Pc.m_QuestRecord[3].m_bLoaded, 1);
}

TEST_F(QuestWindowTest, PartyQuestsInProgressAreGivenUpBelowFourMembers) {
    CInterfaceManager& ui = g_InterfaceManager;
    // Requirement kind 4 makes this a party quest. Class 2 differs from the other records, so the
    // class byte in the message can be told apart.
    Accept(0, 110, 1, 7, 4).m_State.byClass = 2;
    Accept(1, 111, 3, 7, 4); // ready: kept
    Accept(2, 0x1234, 1, 7, 4);
    // Four members are enough, so no message goes out although records 0 and 2 are party quests in
    // progress.
    ui.AbandonPartyQuests(4);
    EXPECT_TRUE(uitest::TakeSentMessages().empty());
    g_Pc.m_QuestRecord[2].m_Definition[1] = 0; // not a party quest
    ui.AbandonPartyQuests(3);
    // Just record 0 is left to give up: record 1 is ready and record 2 is no longer a party quest.
    const auto sent = uitest::TakeSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 12u);
    // Words in the message are sent low byte first. The class is at offset 9 and the quest number
    // at offsets 10 and 11.
    EXPECT_EQ(sent[0][0] | sent[0][1] << 8, 434);
    EXPECT_EQ(sent[0][8], 6);
    EXPECT_EQ(sent[0][9], 2);
    EXPECT_EQ(sent[0][10] | sent[0][11] << 8, 110);
    g_Pc.m_QuestRecord[2].m_Definition[1] = 4;
    ui.AbandonPartyQuests(0);
    // Records 0 and 2 both qualify again. Record 0 is sent a second time because the earlier call
    // sent its message but left the record in progress.
    EXPECT_EQ(uitest::TakeSentMessages().size(), 2u);
}

TEST_F(QuestWindowTest, NpcPlacesFollowTheQuestRecordOnlyForAnAcceptedOne) {
    Accept(0, 571, 1, 42);
    Accept(1, 27, 1, 42);
    Accept(2, 104, 1, 220);
    struct Case {
        int nNpc, nRecord;
        bool bFound;
        // Quests 571 and 27 put NPC 42 on map 9, while quest 104 keeps map 13 but moves the spot.
        // Record -1, or record 3 beyond the three accepted ones, gives the usual place. NPC 1 has
        // no such exception, so record 0 changes nothing for it.
        int map, x, y;
    } cases[] = {
        {42, 0, true, 9, 428, 56},     {42, -1, true, 13, 388, 422}, {42, 1, true, 9, 428, 56},
        {42, 2, true, 13, 428, 56},    {42, 3, true, 13, 388, 422},  {220, 2, true, 34, 112, 410},
        {220, -1, true, 13, 358, 226}, {0, -1, true, 1, 312, 232},   {1, 0, true, 1, 228, 292},
        {7, -1, true, 2, 186, 414},    {584, -1, true, 40, 40, 46},  {2, -1, false, 0, 0, 0},
        {618, -1, false, 0, 0, 0},     {619, -1, false, 0, 0, 0},    {-1, -1, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // These values match no expected place, so they show whether the call wrote to the slot or
        // left it alone.
        const int before[4] = {5, 6, 7, 8};
        std::memcpy(g_App.m_QuestLocation[0], before, sizeof(before));
        EXPECT_EQ(g_App.SetAreaMapLayout(c.nNpc, 0, c.nRecord), c.bFound) << c.nNpc << " " << c.nRecord;
        const int* s = g_App.m_QuestLocation[0];
        // A place is stored as NPC, map, x and y; when none is found the slot keeps its old
        // content.
        if (c.bFound)
            EXPECT_EQ(std::vector<int>(s, s + 4), (std::vector<int>{c.nNpc, c.map, c.x, c.y})) << c.nNpc;
        else
            EXPECT_EQ(std::vector<int>(s, s + 4), (std::vector<int>{5, 6, 7, 8})) << c.nNpc;
    }
    // The second argument picks one of the two slots, 0 or 1, so 2 is refused even for an NPC with
    // a known place.
    EXPECT_FALSE(g_App.SetAreaMapLayout(1, 2, -1));
}

TEST_F(QuestWindowTest, AreaMapOpensClosesAndTellsWhyNot) {
    CInterfaceManager& ui = g_InterfaceManager;
    UseArchive({{"1minimap.tga", uitest::Tga(8, 8, 0xFF00FF00u)}});
    Short(51, "inside");
    SetText(ui.m_SysMsgTable[74].szText, sizeof(ui.m_SysMsgTable[74].szText), "nowhere");
    SetText(g_Pc.m_MapName[9], sizeof(g_Pc.m_MapName[9]), "Cellar");
    Accept(0, 571, 1, 42);
    // Slot 1 belongs to the area map that is opened; the previous test wrote to slot 0.
    const int* shown = g_App.m_QuestLocation[1];

    ui.OpenAreaMap(1, -1);
    EXPECT_EQ(ui.m_bAreaMapShown, 1);
    EXPECT_EQ(shown[1], 1);
    EXPECT_TRUE(ui.m_pAreaMapTexture);
    AdvanceMs(150); // too soon: dropped
    ui.OpenAreaMap(1, -1);
    EXPECT_EQ(ui.m_bAreaMapShown, 1);
    // The dropped click did not restart the delay. Counted from it only 100 ms have passed, which
    // would again be too soon.
    AdvanceMs(100); // 250 ms after the first: the second click hides it
    ui.OpenAreaMap(1, -1);
    EXPECT_EQ(ui.m_bAreaMapShown, 0);
    AdvanceMs(250); // shown again without a new load
    // The same pointer after reopening shows that hiding the map kept its image.
    const plat::GfxTexture* pImage = ui.m_pAreaMapTexture.get();
    ui.OpenAreaMap(1, -1);
    EXPECT_EQ(ui.m_bAreaMapShown, 1);
    EXPECT_EQ(ui.m_pAreaMapTexture.get(), pImage);

    // No place: message 74; an indoor map: the notice, each time asked.
    AdvanceMs(250);
    // NPC 2 has no known place, so the map stays closed and its old image is released.
    ui.OpenAreaMap(2, -1);
    EXPECT_EQ(ui.m_bAreaMapShown, 0);
    EXPECT_FALSE(ui.m_pAreaMapTexture);
    for (int i = 0; i < 2; ++i) {
        AdvanceMs(250);
        // Record 0 is quest 571, which puts NPC 42 on map 9, the cellar. The map is not opened
        // there, so asking again repeats the notice instead of closing something.
        ui.OpenAreaMap(42, 0);
        EXPECT_EQ(ui.m_bAreaMapShown, 0);
    }
    EXPECT_EQ(g_Shown, (Strings{"CInterfaceManager::ShowSystemMessage(74)",
                                "CNoticePanel::PostOrQueue(inside : Cellar)",
                                "CNoticePanel::PostOrQueue(inside : Cellar)"}));

    // The same NPC from a panel line stands on map 13; its image is missing.
    AdvanceMs(250);
    // Without a record the NPC is found at its usual place. The map opens even though its image
    // cannot be loaded, so the texture pointer must be allowed to be null while it is shown.
    ui.OpenAreaMap(42, -1);
    EXPECT_EQ(ui.m_bAreaMapShown, 1);
    EXPECT_EQ(std::vector<int>(shown, shown + 4), (std::vector<int>{42, 13, 388, 422}));
    EXPECT_FALSE(ui.m_pAreaMapTexture);
}

TEST_F(QuestWindowTest, AvailablePanelListsTheTipsForTheLevelAndJob) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_Status.nLevel = 10;
    g_Pc.m_MyEntry.nJob = 1; // class 0
    g_Map.m_nLoadedMap = 1;
    SetText(g_Pc.m_MapName[1], sizeof(g_Pc.m_MapName[1]), "Field");
    SetText(g_Pc.m_MapName[2], sizeof(g_Pc.m_MapName[2]), "Hall");
    Short(288, "go");
    Short(289, "see");
    for (int c = 0; c <= 4; ++c)
        Short(295 + c, "H" + std::to_string(c));
    // Each level is the number plus one, so the levels in the expected lines show which NPC they
    // were read from.
    for (int n : {0, 1, 2, 7, 50, 51, 52, 53, 54})
        Npc(n, "N" + std::to_string(n), static_cast<int16_t>(n + 1));
    Tip(0, 5, 0, 0, 0, 0, 50);  // 10 - 5 = 5: not listed
    // Level 6 is 4 below the player's 10 and is still listed, while the 5 levels of the tip above
    // are too many.
    Tip(1, 6, 0, 0, 0, 0, 1);   // listed, on this map
    Tip(2, 8, 1, 4, 1, 0, 51);  // another job class
    Tip(3, 9, 2, 1, 1, 0, 7);   // the own job, on map 2
    // State 1 tips name the map, the NPC and its level. NPC 0 stands on map 1, which gives "Field
    // - N0 (Lv.1)".
    Tip(4, 8, 0, 0, 0, 1, 0);   // the reference level 8: listed
    Tip(5, 8, 0, 0, 4, 1, 52);  // category 4: not
    Tip(6, 12, 3, 0, 0, 1, 53); // the first level ahead
    // The first level above 10 found in the table is 12; the tip for level 14 is left out.
    Tip(7, 14, 0, 0, 0, 1, 54); // a later level ahead: not
    Tip(8, 12, 0, 0, 0, 2, 54); // state 2: never
    Tip(9, 12, 0, 0, 0, 1, 2);  // no place
    // A heading is written whenever the category changes, so H0 comes back after H1. An NPC on the
    // loaded map gets "see", one elsewhere also "go" and the map's name. Without a known place the
    // line has no map name and ends in -1, so there is nothing to open.
    ui.BuildAvailableQuestList();
    EXPECT_EQ(Lines(ui.m_AvailLines),
              (Strings{"0|H0|-1", "1|see N1|1", "0|H1|-1", "1|go Hall see N7|7", "0|H0|-1",
                       "1|Field - N0 (Lv.1)|0", "1|N53 (Lv.54)|-1", "1|N2 (Lv.3)|-1"}));

    // Thirty lines at most; the tips end at the first level 0.
    for (int i = 0; i < kLevelTipCount; ++i)
        Tip(i, 9, 0, 0, i % 5, 0, 7);
    ui.BuildAvailableQuestList();
    // The category changes from tip to tip, so headings use up lines as well, and the list is full
    // long before the table ends.
    EXPECT_EQ(ui.m_AvailLines.nCount, 30);
    // Level 0 at tip 1 ends the table, although the tips behind it are still filled in. Tip 0
    // alone remains, with its heading.
    Tip(1, 0, 0, 0, 0, 0, 7);
    ui.BuildAvailableQuestList();
    EXPECT_EQ(Lines(ui.m_AvailLines), (Strings{"0|H0|-1", "1|go Hall see N7|7"}));
}

TEST_F(QuestWindowTest, AcceptedPanelFollowsEachQuestsProgress) {
    CInterfaceManager& ui = g_InterfaceManager;
    g_Map.m_nLoadedMap = 1;
    SetText(g_Pc.m_MapName[2], sizeof(g_Pc.m_MapName[2]), "Hall");
    SetText(g_Pc.m_MapName[1], sizeof(g_Pc.m_MapName[1]), "Field");
    // Short texts are named after their numbers, so an expected line shows which texts were joined
    // and in what order.
    for (int n : {288, 289, 290, 291, 292, 293})
        Short(n, "s" + std::to_string(n));
    Long(43, "kills");
    for (int n : {1, 7})
        Npc(n, "N" + std::to_string(n), 1);
    // In progress on another map; ready to hand in; finished and to return.
    QuestRecord& a = Accept(0, 101, 1, 7);
    // The title is longer than a panel line shows, and the expected text is cut after 29
    // characters.
    SetText(a.m_szTitle, sizeof(a.m_szTitle), "Wolves of a very long title that goes on");
    // Offsets 12 and 14 hold the NPC to visit and its map, here 7 on map 2. Offsets 8 and 10 hold
    // the NPC and map to return to.
    PutWord(a.m_Definition + 12, 7);
    PutWord(a.m_Definition + 14, 2);
    a.m_byRequiredCount = 3;
    // The count reached is kept in the upper 16 bits, so 1 << 16 means one of the three required.
    a.m_State.nProgress = 1 << 16;
    a.m_Definition[40] = 9; // a first target: 2 of 5
    a.m_Definition[52] = 5;
    a.m_State.nSecond = 2;
    PutWord(a.m_Definition + 8, 1);
    PutWord(a.m_Definition + 10, 2);
    // State 3 sends the player to NPC 1 at offset 8, and the line names that NPC together with a
    // map.
    QuestRecord& b = Accept(1, 102, 3, 1);
    SetText(b.m_szTitle, sizeof(b.m_szTitle), "Ready");
    PutWord(b.m_Definition + 8, 1);
    QuestRecord& c = Accept(2, 103, 1, 7);
    SetText(c.m_szTitle, sizeof(c.m_szTitle), "Done");
    // No required count is set here, so the quest counts as finished while its state is still 1.
    // The line therefore leads back to NPC 1 and not to NPC 7.
    PutWord(c.m_Definition + 8, 1);
    PutWord(c.m_Definition + 12, 7);
    PutWord(c.m_Definition + 14, 1);
    ui.BuildAcceptedQuestList();
    EXPECT_EQ(Lines(ui.m_AcceptLines),
              (Strings{"101|Wolves of a very long title t|0", "1|s288 Hall s289 N7|7", "3|kills : 2 / 5|-1",
                       "103|Ready|1", "1|s288 Field s289 N1|1", "101|Done|2", "1|s289 N1 s290|1"}));
    // Three of three are done, so the line changes from the visit to the return: NPC 1 is now the
    // target, and the target count is no longer its concern.
    a.m_State.nProgress = 3 << 16;
    ui.BuildAcceptedQuestList();
    EXPECT_EQ(Lines(ui.m_AcceptLines)[1], "1|s288 Hall s290|1") << "finished: back to the return map";
}

TEST_F(QuestWindowTest, PanelLinesOpenTheAreaMapAndTheQuestWindow) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_nScreenMode = 6;
    ui.m_pInterfaceMenu[5].m_bShown = 1;
    ui.m_pInterfaceMenu[5].m_nControlCount = 26;
    // The panels follow this control: 600 - 120 = 480 and 10 + 100 = 110 are their left and top.
    ui.m_pInterfaceMenu[5].m_Controls[25].m_fX = 600;
    ui.m_pInterfaceMenu[5].m_Controls[25].m_fY = 10;
    // The panels read the left button from the mouse object, so one must exist before they handle
    // a click.
    g_Input.m_pMouse = std::make_unique<CMouse>();
    // The header: short text 343 and " -", then the close word (341) in brackets.
    const std::string header = std::string(ui.GetInterfaceText(0, 343)) + " -";
    const std::string close = "(" + std::string(ui.GetInterfaceText(0, 341)) + ")";
    ui.m_AvailLines.Clear();
    ui.m_AvailLines.Add("H", 0, -1);
    ui.m_AvailLines.Add("see N1", 1, 1);
    Accept(0, 101, 1, 7);
    ui.m_AcceptLines.Clear();
    // In the accepted panel a title line carries the quest number and the record index, which is
    // how a click finds the record to show.
    ui.m_AcceptLines.Add("Wolves", 101, 0);
    // The title marks are cut from window 19's texture. It is 1024 high so that the source row 998
    // checked below lies inside it.
    ui.m_pInterfaceMenu[19].m_Textures[0].m_pTexture =
        device->CreateTexture(64, 1024, plat::GfxFormat::A8R8G8B8);
    // The available panel at (480, 110): header, heading 3 px lower, the NPC line.
    ui.DrawAvailableQuestPanel();
    // This panel starts 15 px below the bottom stored by the available panel, so it has to be
    // drawn after it.
    ui.DrawAcceptedQuestPanel();
    // The title line's mark of a quest in progress.
    ASSERT_EQ(device->SpriteDraws().size(), 1u);
    EXPECT_EQ(device->SpriteDraws()[0].source.top, 998);
    const int bottom = ui.m_nAvailPanelBottom;
    // The header is 16 px high, the heading sits 3 px lower and the two lines take 14 px each: 110
    // + 16 + 3 + 28 = 157.
    EXPECT_EQ(bottom, 110 + 16 + 3 + 2 * 14);
    Strings texts = TextsDrawn();
    EXPECT_NE(std::find(texts.begin(), texts.end(), header), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), close), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Wolves"), texts.end());

    // A click on the NPC line shows the area map; on the title opens window 19.
    ui.m_ptMouse = {482, 110 + 16 + 3 + 14 + 4};
    // The high bit of a button byte means that the button is down. It stays set over the next
    // draws, so the click delay has to keep them apart.
    g_Input.m_pMouse->m_State.rgbButtons[0] = 0x80;
    ui.DrawAvailableQuestPanel();
    EXPECT_EQ(ui.m_bAvailPanelHover, 1);
    EXPECT_EQ(ui.m_bAreaMapShown, 1);
    EXPECT_EQ(g_App.m_QuestLocation[1][0], 1);
    // x passes the 16 px kept for the mark, and y = 157 + 15 + 16 + 4 = 192 lies in the first line
    // under the second header.
    ui.m_ptMouse = {480 + 16 + 2, bottom + 15 + 16 + 4};
    ui.DrawAcceptedQuestPanel();
    EXPECT_TRUE(ui.IsWindowShown(19));
    EXPECT_EQ(ui.m_byQuestTab, 1);
    EXPECT_EQ(ui.m_byQuestDetail, 1);
    EXPECT_EQ(g_Pc.m_nQuestShown, 0);
    // The clock has not moved since the last draw, so the button that is still down does not close
    // the window again.
    ui.DrawAcceptedQuestPanel(); // within 200 ms: nothing
    EXPECT_TRUE(ui.IsWindowShown(19));
    // After 200 ms the held button counts as a new click, and a click on the quest already shown
    // closes its window.
    AdvanceMs(200);
    ui.DrawAcceptedQuestPanel();
    EXPECT_FALSE(ui.IsWindowShown(19));

    // The close text hides a panel; the inventory covers both.
    ui.m_ptMouse = {480 + static_cast<int>(6 * header.size()) + 1 + 6 + 2, 112};
    ui.DrawAvailableQuestPanel();
    EXPECT_EQ(ui.m_bAvailPanelShown, 0);
    // The button is released first, so the empty draw below can be put down to window 6 and not to
    // another click.
    g_Input.m_pMouse->m_State.rgbButtons[0] = 0;
    ui.m_pInterfaceMenu[6].m_bShown = 1;
    device->ClearCallLog();
    ui.DrawAcceptedQuestPanel();
    EXPECT_TRUE(device->TextDraws().empty());
}

// The minimap's area view lies at the right edge, half-way down: the panels
// end above it while it is drawn, and show whole again once the minimap is
// hidden.
TEST_F(QuestWindowTest, PanelsEndAboveTheMinimapsAreaView) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_nScreenMode = 6;
    ui.m_pInterfaceMenu[5].m_bShown = 1;
    ui.m_pInterfaceMenu[5].m_nControlCount = 26;
    const int sw = device->BackBufferWidth();
    // The control is close to the right edge, so the panels 120 px to its left share columns with
    // the area view.
    ui.m_pInterfaceMenu[5].m_Controls[25].m_fX = static_cast<float>(sw - 100);
    ui.m_pInterfaceMenu[5].m_Controls[25].m_fY = 10;
    ui.m_pInterfaceMenu[6].m_bShown = 0;
    ui.m_bAvailPanelShown = 1;
    ui.m_bAcceptPanelShown = 1;
    g_Input.m_pMouse = std::make_unique<CMouse>();
    ui.m_ptMouse = {0, 0};
    ui.m_AvailLines.Clear();
    // Twenty lines are enough to run past the top of the area view, so the limit has something to
    // cut off.
    for (int i = 0; i < 20; ++i)
        ui.m_AvailLines.Add(("tip " + std::to_string(i)).c_str(), 1, -1);
    Accept(0, 101, 1, 7);
    ui.m_AcceptLines.Clear();
    ui.m_AcceptLines.Add("Wolves", 1, -1);
    // The fixture does not save these two flags, so the test does it and puts them back at the
    // end.
    const uint8_t bSavedMarks = g_bNpcMarksReceived, bSavedVisible = g_App.m_MiniMap.m_bVisible;
    g_bNpcMarksReceived = 1;
    g_App.m_MiniMap.m_bVisible = 1;
    plat::GfxRect view;
    ASSERT_TRUE(g_App.m_MiniMap.AreaViewRect(view));
    // The view reaches 2 px past the right edge of the screen.
    EXPECT_EQ(view.right, sw + 2);
    // The log is cleared before both panels are drawn, so the two results can be compared by their
    // number of texts.
    const auto drawn = [&] {
        device->ClearCallLog();
        ui.DrawAvailableQuestPanel();
        ui.DrawAcceptedQuestPanel();
        std::vector<plat::GfxRect> rects;
        for (const auto& t : device->TextDraws())
            rects.push_back(t.rect);
        return rects;
    };
    std::vector<plat::GfxRect> rects = drawn();
    // Without this minimum the loop below would also pass if the panels had drawn nothing.
    ASSERT_GE(rects.size(), 4u) << "the header and the lines above the view";
    for (const plat::GfxRect& r : rects)
        EXPECT_LE(r.bottom, view.top) << r.top;
    const size_t nAbove = rects.size();

    g_App.m_MiniMap.m_bVisible = 0;
    EXPECT_FALSE(g_App.m_MiniMap.AreaViewRect(view));
    rects = drawn();
    // The limit is worked out anew at each draw: as soon as the view is hidden the lines left out
    // come back, among them the accepted quest's title below the long list.
    EXPECT_GT(rects.size(), nAbove);
    const Strings texts = TextsDrawn();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Wolves"), texts.end());

    g_bNpcMarksReceived = bSavedMarks;
    g_App.m_MiniMap.m_bVisible = bSavedVisible;
}

} // namespace questwindowtest
