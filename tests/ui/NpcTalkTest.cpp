// The NPC conversation window: its talk file reader, opening by distance and
// start table, moving between pages, the text macros and its drawing.
#include "UiFixture.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/InputManager.h"
#include "app/Mouse.h"
#include "fixtures/ObservedCalls.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/GuildManager.h"
#include "ui/windows/NpcTalkWindow.h"
#include "world/Map.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using uitest::Tga;

constexpr int kSlot = 3;
// The own position is the centre of cell 100 on both axes: 100 * 8 + 4 = 804. It has to agree with
// the cell number that PlaceNpc stores.
constexpr float kOwnX = 804.0f, kOwnZ = 804.0f;

// Parses a file into a full-size page array without touching g_NpcTalk. The array comes back
// whole, so a test can also look at pages the file never filled.
std::vector<TalkPage> ReadPages(const std::string& file, int* pCount = nullptr) {
    std::vector<TalkPage> pages(CNpcTalkWindow::kPageCount);
    const int n = ReadTalkPages(file, pages.data(), CNpcTalkWindow::kPageCount);
    if (pCount != nullptr)
        *pCount = n;
    return pages;
}

// A page line and its text and options ("text\tnext\taction[\tparam]").
std::string Page(int n, int nCount, const std::string& text, const std::vector<std::string>& options) {
    // The option count is written as given and not taken from the list, so a test can declare a
    // count that disagrees with the lines that follow.
    std::string s = ":\t" + std::to_string(n) + "\t" + std::to_string(nCount) + "\r\nT\t" + text + "\r\n";
    for (const std::string& o : options)
        s += "A\t" + o + "\r\n";
    return s;
}

TEST(TalkFileTest, PagesOptionsAndBounds) {
    const std::string k2 = plat::Cp949FromUtf8("가");
    std::string file;
    file += Page(0, 2, "hello there", {"go on\t5\t-1", "buy\t-1\t7\t3"});
    // Page numbers run from 0 to 614. The text and option lines after a refused page line must not
    // land on the page read before it, which is why page 0 is checked for its own text below.
    file += Page(615, 1, "too far", {"lost\t1\t1"}); // dropped with its lines
    // Nine options are declared and eight are given, but a page holds seven, so "h" is dropped and
    // "g" at index 6 is the last.
    file += Page(5, 9, "many", {"a\t1\t2", "b", "c", "d", "e", "f", "g", "h\t9\t9"});
    // A lead byte at byte 511 of the text and at byte 127 of the option.
    file += Page(6, 1, std::string(510, 'x') + k2, {std::string(126, 'y') + k2 + "\t2\t3"});
    file += "x ignored line\r\n";
    file += Page(-1, 1, "negative", {});
    int nCount = 0;
    const std::vector<TalkPage> pages = ReadPages(file, &nCount);
    // Page 6 is the highest accepted one, so the count is 6 + 1. Neither the refused page 615 nor
    // page -1 affects it.
    EXPECT_EQ(nCount, 7) << "the highest page plus one";

    EXPECT_STREQ(pages[0].szText, "hello there") << "spaces are kept";
    EXPECT_EQ(pages[0].byLoadedOptions, 2);
    EXPECT_EQ(pages[0].byShownOptions, 2);
    EXPECT_STREQ(pages[0].Options[0].szText, "go on");
    EXPECT_EQ(pages[0].Options[0].nNextPage, 5);
    EXPECT_EQ(pages[0].Options[0].nParam, -1) << "a missing parameter";
    EXPECT_EQ(pages[0].Options[1].nAction, 7);
    EXPECT_EQ(pages[0].Options[1].nParam, 3);
    EXPECT_STREQ(pages[1].szText, "") << "the lines of page 615 went nowhere";
    EXPECT_EQ(pages[1].byLoadedOptions, 0);

    EXPECT_EQ(pages[5].byLoadedOptions, 7) << "a count above seven";
    EXPECT_STREQ(pages[5].Options[6].szText, "g");
    EXPECT_EQ(pages[5].Options[1].nNextPage, -1) << "a missing next page";
    EXPECT_EQ(pages[5].Options[1].nAction, -1);

    // 510 single bytes and a two-byte character make 512, one more than the 511 the text can hold.
    // The character is dropped whole, since half of it would leave a stray lead byte.
    EXPECT_EQ(std::strlen(pages[6].szText), 510u) << "not cut inside the last character";
    // The same rule with a limit of 127: 126 + 2 is too long, so 126 bytes stay. The fields after
    // the cut text are still read, as the next page of 2 shows.
    EXPECT_EQ(std::strlen(pages[6].Options[0].szText), 126u);
    EXPECT_EQ(pages[6].Options[0].nNextPage, 2);

    int nEmpty = 0;
    ReadPages("", &nEmpty);
    // Even an empty file counts page 0, so the result does not fall to zero.
    EXPECT_EQ(nEmpty, 1);
}

// Feeds the conversation window a small talk file and drives it through the globals it reads: the
// picked NPC, the own character, the mouse and the NPC attributes. Tests change these freely, so
// SetUp puts them in a known state and TearDown undoes the changes. Page 8 is where kind 53
// starts, and most tests begin there.
class NpcTalkTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        std::string file;
        file += Page(0, 1, "page zero", {"to page two\t2\t-1"});
        file += Page(1, 1, "page one", {"bye\t-1\t0"});
        file += Page(2, 3, "page two", {"NULL\t-1\t-1", "act\t-1\t5\t9", "quest\t-1\t103"});
        file += Page(8, 2, "page eight", {"next\t12\t-1", "shop\t12\t4\t1"});
        file += Page(12, 1, "page twelve", {"back\t8\t-1"});
        file += Page(31, 1, "[Pet] feeds [Pet]", {"pay [ruvo]\t-1\t-1"});
        // A page number must lie below the file's highest page plus one. This empty last page
        // raises that bound to 615, so the start table's pages, up to 426, can be shown although
        // most of them have no lines here.
        file += Page(614, 0, "last", {});
        UseArchive({{"Npc\\npctalk.dat", file}});
        ASSERT_EQ(g_NpcTalk.LoadTalkData(), 1);
        g_NpcTalk.CreateResources(device.get());
        g_Input.m_pMouse = std::make_unique<CMouse>();
        g_App.m_nGameMode = CClientApp::kModeWorld;
        // The whole table is saved because tests change the attributes of many kinds, not just
        // those of kind 53.
        m_SavedAttr.assign(std::begin(g_Player_Manager.m_NpcAttr), std::end(g_Player_Manager.m_NpcAttr));
        g_Pc.m_MyEntry.nJob = 0;
        g_Pc.m_MyEntry.nIndex = 0;
        g_Pc.m_MyEntry.nGuild = -1;
        g_Pc.m_MyEntry.nUnique = 7000; // empty horse entries are nobody's
        g_Pc.m_MyCharacter.m_LinkInfo.Clear();
        ResetHorses();
        PlaceNpc(53, 10.0f);
    }
    void TearDown() override {
        g_NpcTalk.Close();
        g_NpcTalk.Release();
        g_NpcTalk.m_nCurrentPageNumber = -1;
        g_NpcTalk.m_byDungeon = 0;
        std::copy(m_SavedAttr.begin(), m_SavedAttr.end(), std::begin(g_Player_Manager.m_NpcAttr));
        g_Map.m_NpcInfo[kSlot] = NpcInfo{};
        g_Map.m_nHoveredNpc = -1;
        g_Input.m_pMouse.reset();
        g_Pc.m_MyEntry.nUnique = -1;
        g_App.m_nGameMode = 0;
        ResetHorses();
        UiFixture::TearDown();
    }
    // The picked NPC of the kind, fDistance east of the own character.
    static void PlaceNpc(int nKind, float fDistance) {
        // Starting from a blank entry clears what an earlier case left behind, such as the race of
        // -2 in the refusal test.
        g_Map.m_NpcInfo[kSlot] = NpcInfo{};
        g_Map.m_NpcInfo[kSlot].idx = nKind;
        // The unique id is derived from the kind, and Talk passes the same sum, so the id names
        // the placed NPC whenever both are given the same kind.
        g_Map.m_NpcInfo[kSlot].uniq = 4000 + nKind;
        g_Map.m_nHoveredNpc = kSlot;
        plat::Matrix4& npc = g_Map.m_NpcTable[kSlot].m_matWorld;
        npc = plat::Matrix4{};
        // The rotation part is the identity, so an element [0][0] that is no longer 1 shows that
        // the NPC was turned. The position sits in row 3.
        npc.m[0][0] = npc.m[1][1] = npc.m[2][2] = npc.m[3][3] = 1.0f;
        npc.m[3][0] = kOwnX + fDistance;
        npc.m[3][2] = kOwnZ;
        plat::Matrix4& own = g_Pc.m_MyCharacter.m_matWorld;
        // Copying the NPC's matrix gives both the same height and z. They differ in x alone, which
        // makes the distance exactly fDistance.
        own = npc;
        own.m[3][0] = kOwnX;
        g_Pc.m_nMapWidth = 256;
        g_Pc.m_MyEntry.nCell = 100 * 256 + 100; // centre (804, 804)
    }
    static void ResetHorses() {
        for (HorseInfo& h : g_HorseList.m_Horse)
            h.Reset();
        g_HorseList.m_nCurrent = -1;
        g_HorseList.m_byListed = 0;
        g_HorseList.m_byCount = 0;
    }
    static void Talk(int nKind) { g_NpcTalk.TalkToNpc(nKind, 4000 + nKind); }
    static int ShownPage() {
        // The page number is recovered from the pointer's offset into m_Pages; -1 stands for no
        // page.
        return g_NpcTalk.m_pCurrentPage == nullptr
                   ? -1
                   : static_cast<int>(g_NpcTalk.m_pCurrentPage - g_NpcTalk.m_Pages);
    }
    // Takes window coordinates and adds the window's origin, so the tests do not depend on where
    // the window is placed. UpdateHover must run afterwards for the hovered option to change.
    static void Cursor(float x, float y) {
        g_Input.m_pMouse->m_nCursorX = static_cast<int>(g_NpcTalk.X() + x);
        g_Input.m_pMouse->m_nCursorY = static_cast<int>(g_NpcTalk.Y() + y);
    }

    std::vector<NpcAttr> m_SavedAttr;
};

TEST_F(NpcTalkTest, TalksWithinSixtyFourUnitsAndTurnsTheNpc) {
    const struct {
        const char* what;
        float distance;
        bool talks;
    } cases[] = {{"64.0 away", 64.0f, true}, {"64.01 away", 64.01f, false}, {"beside", 1.0f, true}};
    for (const auto& c : cases) {
        PlaceNpc(53, c.distance);
        Talk(53);
        EXPECT_EQ(g_NpcTalk.m_bTalkOpen, c.talks ? 1 : 0) << c.what;
        EXPECT_EQ(ShownPage(), c.talks ? 8 : -1) << c.what;
        // Talking while a conversation is open does nothing, so without this the next case would
        // see the old page.
        g_NpcTalk.Close();
    }
    // An NPC of a kind that turns faces the own cell (west of it); one whose
    // second attribute byte is 3 keeps its heading.
    for (uint8_t appear : {0, 3}) {
        PlaceNpc(53, 20.0f);
        g_Player_Manager.m_NpcAttr[53].appear = appear;
        Talk(53);
        const plat::Matrix4& m = g_Map.m_NpcTable[kSlot].m_matWorld;
        // Attribute 0 must turn the NPC away from its identity heading, and 3 must leave that
        // heading alone.
        EXPECT_EQ(m.m[0][0] == 1.0f, appear == 3) << "appear " << int(appear);
        EXPECT_FLOAT_EQ(m.m[3][0], kOwnX + 20.0f) << "the NPC stays where it is";
        g_NpcTalk.Close();
    }
}

// Each row adds one obstacle to a setup that would otherwise open page 8, so a refusal can be put
// down to that row. For the rows with a different kind the picked NPC is still kind 53, and just
// the argument to Talk changes.
TEST_F(NpcTalkTest, TheRefusals) {
    CInterfaceManager& ui = g_InterfaceManager;
    const struct {
        const char* what;
        int kind;
        std::function<void()> arrange;
    } cases[] = {
        {"window 9 open", 53, [&] { ui.m_pInterfaceMenu[9].m_bShown = 1; }},
        {"window 29 open", 53, [&] { ui.m_pInterfaceMenu[29].m_bShown = 1; }},
        {"no NPC picked", 53, [] { g_Map.m_nHoveredNpc = -1; }},
        {"a live item", 53, [] { g_Map.m_NpcInfo[kSlot].race = -2; }},
        {"a silent kind", 53, [] { g_Player_Manager.m_NpcAttr[53].monster = 1; }},
        {"kind 650", 650, [] {}},
        {"kind -1", -1, [] {}},
        {"a kind without a start row", 2, [] {}},
        {"a kind above 609", 610, [] {}},
    };
    for (const auto& c : cases) {
        PlaceNpc(53, 10.0f);
        ui.m_pInterfaceMenu[9].m_bShown = ui.m_pInterfaceMenu[29].m_bShown = 0;
        g_Player_Manager.m_NpcAttr[53].monster = 0;
        c.arrange();
        Talk(c.kind);
        EXPECT_EQ(g_NpcTalk.m_bTalkOpen, 0) << c.what;
        EXPECT_EQ(ShownPage(), -1) << c.what;
    }
    // An open conversation is not replaced.
    ui.m_pInterfaceMenu[9].m_bShown = 0;
    PlaceNpc(53, 10.0f);
    Talk(53);
    // Page 12 differs from the start page, so a second Talk that restarted the conversation would
    // show up as page 8.
    g_NpcTalk.ShowTalkPage(12);
    Talk(53);
    EXPECT_EQ(ShownPage(), 12);
}

TEST_F(NpcTalkTest, TheStartTable) {
    struct Case {
        int kind;
        int body, job, guild;
        int page, portrait;
        int serviceKind, lastService; // expected service NPC kind and last service NPC kind
        int dungeon = -1;
    };
    // Body, job and guild can each change the start page: kind 1 opens page 1 with body 2 and page
    // 0 with body 3, and kind 606 opens 422 with a guild and 426 without. Kind 525 with body 5
    // opens the window with no page at all. The two service values are separate: 216 sets the
    // first, 305 the second and 55 both.
    const Case cases[] = {
        {0, 0, 0, -1, 8, 2, 0, 0},          {1, 2, 0, -1, 1, 0, 0, 0},
        {1, 3, 0, -1, 0, 0, 0, 0},          {27, 2, 0, -1, 12, 3, 0, 0},
        {27, 0, 0, -1, 13, 3, 0, 0},        {55, 0, 0, -1, 20, 4, 55, 55},
        {85, 0, 0, -1, 49, 6, 0, 0, 0},     {125, 0, 0, -1, 70, 15, 0, 0},
        {177, 0, 0, -1, 110, 31, 0, 0, 2},  {216, 0, 0, -1, 133, 36, 216, 0},
        {305, 0, 0, -1, 237, 57, 0, 305},   {301, 1, 0, -1, 263, 53, 0, 0},
        {301, 3, 0, -1, 210, 53, 0, 0},     {357, 0, 0, -1, 276, 6, 0, 0, 8},
        {466, 0, 0, -1, 320, 1, 0, 0},      {525, 1, 0, -1, 332, 72, 0, 0},
        {525, 3, 0, -1, 381, 72, 525, 525}, {525, 5, 0, -1, -1, 72, 0, 0},
        {527, 0, 47, -1, 348, 74, 0, 0},    {528, 0, 37, -1, 384, 75, 0, 0},
        {606, 0, 0, 7, 422, 84, 0, 0},      {606, 0, 0, -1, 426, 84, 0, 0},
        {608, 0, 0, 7, 423, 85, 0, 0},      {609, 0, 0, -1, 426, 83, 0, 0},
        {57, 0, 1, -1, 23, 5, 0, 0},        {57, 0, 33, -1, 232, 5, 0, 0},
        {304, 0, 3, -1, 23, 56, 0, 0},
    };
    for (const Case& c : cases) {
        // The conversation must be closed before the next Talk can open one. The fields below then
        // get marker values, so a kind that leaves one alone can be told from a kind that sets it.
        g_NpcTalk.Close();
        g_NpcTalk.m_wServiceNpcKind = 0;
        g_NpcTalk.m_byDungeon = 99;
        g_nLastServiceNpcKind = 0;
        g_Pc.m_MyEntry.nIndex = c.body;
        g_Pc.m_MyEntry.nJob = c.job;
        g_Pc.m_MyEntry.nGuild = c.guild;
        PlaceNpc(c.kind, 10.0f);
        g_Player_Manager.m_NpcAttr[c.kind].monster = 0;
        Talk(c.kind);
        const std::string what = "kind " + std::to_string(c.kind) + " body " + std::to_string(c.body);
        EXPECT_EQ(g_NpcTalk.m_bTalkOpen, 1) << what;
        EXPECT_EQ(ShownPage(), c.page) << what;
        EXPECT_EQ(g_NpcTalk.m_nPortrait, c.portrait) << what;
        EXPECT_EQ(g_NpcTalk.m_nNpcKind, c.kind) << what;
        EXPECT_EQ(g_InterfaceManager.m_nTalkNpcKind[1], c.kind) << what;
        EXPECT_EQ(g_NpcTalk.m_wServiceNpcKind, c.serviceKind) << what;
        EXPECT_EQ(g_nLastServiceNpcKind, c.lastService) << what;
        if (c.lastService != 0) {
            EXPECT_EQ(g_nLastServiceNpcId, 4000 + c.kind) << what;
        }
        // A dungeon of -1 in the table means the kind must not touch the field, so the marker 99
        // has to survive. A plain 0 could not serve as marker, because kind 85 sets that value.
        EXPECT_EQ(g_NpcTalk.m_byDungeon, c.dungeon >= 0 ? c.dungeon : 99) << what;
    }
    // The last row shows page 23 and yet the number stays -1: the shown page and
    // m_nCurrentPageNumber are separate state. ExpandMacros goes by the number.
    EXPECT_EQ(g_NpcTalk.m_nCurrentPageNumber, -1);
    // Kind 0 sets the current page number; kinds 137 and 433 close windows.
    g_NpcTalk.Close();
    PlaceNpc(0, 10.0f);
    Talk(0);
    EXPECT_EQ(g_NpcTalk.m_nCurrentPageNumber, 8);
    g_NpcTalk.Close();
    CInterfaceManager& ui = g_InterfaceManager;
    // Kind 433 closes windows 48, 49 and 51. Windows 35 and 36 are opened as well to prove that it
    // leaves them alone.
    for (int w : {35, 48, 49, 51, 36})
        ui.m_pInterfaceMenu[w].m_bShown = 1;
    PlaceNpc(433, 10.0f);
    Talk(433);
    for (int w : {35, 48, 49, 51})
        EXPECT_EQ(ui.IsWindowShown(w), w == 35) << w;
    EXPECT_TRUE(ui.IsWindowShown(36));
}

TEST_F(NpcTalkTest, AUnitedMountKeeperClassIsRefusedWithANotice) {
    std::strcpy(g_InterfaceManager.m_SvrMsgTable[201].szText, "united");
    g_Pc.m_MyEntry.nJob = 5;
    g_Pc.m_MyCharacter.m_LinkInfo.uniteUniq = 77;
    PlaceNpc(57, 10.0f);
    Talk(57);
    EXPECT_EQ(g_NpcTalk.m_bTalkOpen, 0);
    // With the link gone the same job is let in. No Close is needed between the two calls, since
    // the first one opened nothing.
    g_Pc.m_MyCharacter.m_LinkInfo.uniteUniq = -1;
    Talk(57);
    EXPECT_EQ(ShownPage(), 23) << "not united: no own horse";
}

TEST_F(NpcTalkTest, OptionsHoverChooseAndClose) {
    PlaceNpc(53, 10.0f);
    Talk(53);
    ASSERT_EQ(ShownPage(), 8);
    // The page's shown count raised as a quest option does; moving on and
    // reopening shows the file's count again, not one more each time.
    g_NpcTalk.m_pCurrentPage->byShownOptions = 3;
    Cursor(20, 154 + 2);
    g_NpcTalk.UpdateHover();
    EXPECT_EQ(g_NpcTalk.m_nHoveredOption, 0);
    // ChooseOption acts on the option that UpdateHover last stored. Option 0 of page 8 leads to
    // page 12.
    g_NpcTalk.ChooseOption();
    EXPECT_EQ(ShownPage(), 12);
    EXPECT_EQ(g_NpcTalk.m_nCurrentPageNumber, 12);
    g_NpcTalk.Close();
    Talk(53);
    EXPECT_EQ(g_NpcTalk.m_pCurrentPage->byShownOptions, 2);

    // Hover rectangles: option 1 of page 8, nothing beside or below them.
    const struct {
        float x, y;
        int hovered;
    } hovers[] = {{10, 154 + 15, 1}, {409, 183, 1}, {410, 183, -1}, {5, 160, -1}, {20, 154 + 30, -1}};
    for (const auto& h : hovers) {
        Cursor(h.x, h.y);
        g_NpcTalk.UpdateHover();
        EXPECT_EQ(g_NpcTalk.m_nHoveredOption, h.hovered) << h.x << "," << h.y;
    }
    // A "NULL" option cannot be hovered; a page action runs its code.
    g_NpcTalk.ShowTalkPage(2);
    Cursor(20, 156);
    g_NpcTalk.UpdateHover();
    EXPECT_EQ(g_NpcTalk.m_nHoveredOption, -1);
    // A "NULL" option still takes up its line, so "act" is found on the second one, from y 169.
    Cursor(20, 171);
    g_NpcTalk.UpdateHover();
    g_NpcTalk.ChooseOption();
    EXPECT_EQ(g_InterfaceManager.m_nLastNpcAction, 5);
    EXPECT_EQ(g_NpcTalk.m_bTalkOpen, 0) << "action 5 closes the conversation";
    Talk(53);

    // A click inside keeps the window; outside closes it unless it must stay.
    Cursor(100, 100);
    g_NpcTalk.CloseOnClickOutside();
    EXPECT_EQ(g_NpcTalk.m_bTalkOpen, 1);
    Cursor(600, 100);
    // The same outside click is tried twice, so the keep-open flag is the one thing that decides
    // between staying and closing.
    g_NpcTalk.m_bKeepOpen = 1;
    g_NpcTalk.CloseOnClickOutside();
    EXPECT_EQ(g_NpcTalk.m_bTalkOpen, 1);
    g_NpcTalk.m_bKeepOpen = 0;
    g_NpcTalk.CloseOnClickOutside();
    EXPECT_EQ(g_NpcTalk.m_bTalkOpen, 0);
    EXPECT_EQ(ShownPage(), -1);
    EXPECT_EQ(g_NpcTalk.m_nHoveredOption, -1);
}

TEST_F(NpcTalkTest, PagesByNumberAndTheQuestPages) {
    PlaceNpc(53, 10.0f);
    Talk(53);
    // The rows build on each other: a refused number leaves the page of the row before, so 615 and
    // -1 stay on 8. Page 13 has no lines in the file but lies below the page bound, so it is shown
    // empty.
    const struct { int page, shown; } cases[] = {{615, 8}, {-1, 8}, {614, 614}, {13, 13}, {2, 2}};
    for (const auto& c : cases) {
        g_NpcTalk.ShowTalkPage(c.page);
        EXPECT_EQ(ShownPage(), c.shown) << c.page;
    }
    // Page 2 is shown here and its first option has no next page. On page 0 the first option leads
    // to 2, and an index past the options gives -1 again.
    EXPECT_EQ(g_NpcTalk.GetAnswerPage(0), -1);
    g_NpcTalk.ShowTalkPage(0);
    EXPECT_EQ(g_NpcTalk.GetAnswerPage(0), 2);
    EXPECT_EQ(g_NpcTalk.GetAnswerPage(9), -1);

    // No quest pages: the window closes.
    g_NpcTalk.GoToPage(true);
    EXPECT_EQ(g_NpcTalk.m_bTalkOpen, 0);
    Talk(53);
    g_NpcTalk.m_nQuestAcceptPage = 12;
    g_NpcTalk.m_nQuestDeclinePage = 1;
    // True takes the accept page and false the decline page. Reaching a quest page also sets the
    // keep-open flag, and a missing page closes the window and clears both the flag and the stored
    // page.
    g_NpcTalk.GoToPage(true);
    EXPECT_EQ(ShownPage(), 12);
    EXPECT_EQ(g_NpcTalk.m_bKeepOpen, 1);
    g_NpcTalk.GoToPage(false);
    EXPECT_EQ(ShownPage(), 1);
    g_NpcTalk.m_nQuestDeclinePage = -1;
    g_NpcTalk.GoToPage(false);
    EXPECT_EQ(g_NpcTalk.m_bTalkOpen, 0);
    EXPECT_EQ(g_NpcTalk.m_bKeepOpen, 0);
    EXPECT_EQ(g_NpcTalk.m_nQuestAcceptPage, -1);
}

TEST_F(NpcTalkTest, TextMacros) {
    CInterfaceManager& ui = g_InterfaceManager;
    auto& s = ui.m_InterfaceStrTable.szShort;
    std::strcpy(s[194], "-mane");
    std::strcpy(s[223], "bay");
    std::strcpy(s[225], "guild");
    std::strcpy(s[230], "mount");
    std::strcpy(s[232], "pet");
    ui.m_Status.nLevel = 12;
    ui.m_GuildDungeonRate[0] = 7;
    ui.m_GuildDungeonRate[2] = 10;
    g_HorseList.m_nCurrent = 2;
    g_HorseList.m_Horse[2].look = 1;
    g_HorseList.m_Horse[2].level = 3;
    std::strcpy(g_GuildManager.m_szDungeonName[1], "Owls");
    g_GuildManager.m_nDungeonGuild[1] = 4;
    std::memcpy(ui.m_DungeonNames[2], "Cave", 5);
    // The row is filled to its last byte, so the expansion has to stop at the row's size and
    // cannot rely on a terminator.
    std::memset(ui.m_DungeonNames[9], 'X', sizeof(ui.m_DungeonNames[9])); // no terminator
    // Prices follow the page number: 142 gives 10700, which fits 10000 plus the 7 percent of rate
    // 0, and 140 gives 110000, which fits 100000 plus the 10 percent of rate 2. Runs of spaces
    // shrink to one. A [ruvo] without a price vanishes with its space, while an empty dungeon name
    // leaves both spaces. [DungeonGuildName2] reads index 1, but [Dungeon2] reads row 2. The
    // result is 1 when a macro was handled, and page 12 expands none.
    const struct {
        int page;
        const char* text;
        bool pageText;
        const char* out;
        int result;
    } cases[] = {
        {32, "costs [ruvo] ruvo", false, "costs 30000 ruvo", 1},
        {138, "tax [Tax] %", false, "tax 7 %", 1},
        {140, "pay [ruvo]", false, "pay 110000", 1},
        {142, "pay [ruvo]", false, "pay 10700", 1},
        {50, "pay [ruvo]", false, "pay 1200000", 1},
        {31, "a [ruvo] b", false, "a b", 1},
        {32, "tax [Tax]", false, "tax ", 1},
        {31, "the [HorseColor2] one", false, "the bay-mane one", 1},
        {31, "[Pet] feeds [Pet]", true, "[Pet] feeds pet", 1},
        {31, "two  spaces [Pet]", false, "two spaces pet", 1},
        {31, "two  spaces", false, "two spaces", 0},
        {31, "held by [DungeonGuildName2]", false, "held by Owls guild", 1},
        {31, "held by [DungeonGuildName1]", false, "held by ", 1},
        {31, "to [Dungeon2] now", false, "to Cave now", 1},
        {31, "to [Dungeon3] now", false, "to  now", 1},
        {31, "in [Dungeon9]", false, "in XXXXXXXXXXXX", 1},
        {31, "", false, "", 0},
        {31, "   ", false, "", 0},
        {12, "[Pet] and [Pet]", false, "[Pet] and [Pet]", 0},
    };
    char out[CNpcTalkWindow::kExpandSize];
    for (const auto& c : cases) {
        // The number is set directly, with no conversation open, because the expansion depends on
        // it and not on the shown page.
        g_NpcTalk.m_nCurrentPageNumber = c.page;
        EXPECT_EQ(g_NpcTalk.ExpandMacros(c.text, out, c.pageText), c.result) << c.page << " " << c.text;
        EXPECT_STREQ(out, c.out) << c.page << " " << c.text;
    }
    std::memset(ui.m_DungeonNames, 0, sizeof(ui.m_DungeonNames));
    // The free flag takes the base price away.
    ui.m_GuildDungeonSecond[2] = 1;
    g_NpcTalk.m_nCurrentPageNumber = 140;
    g_NpcTalk.ExpandMacros("pay [ruvo]", out, false);
    EXPECT_STREQ(out, "pay 0");
    // Page 47's text is a fixed sentence; its options expand.
    g_NpcTalk.m_nCurrentPageNumber = 47;
    EXPECT_EQ(g_NpcTalk.ExpandMacros("anything", out, true), 1);
    // Searching backwards from position 0 can match just at the start, so this checks that the
    // fixed sentence begins with these words.
    EXPECT_EQ(plat::Utf8FromCp949(out).rfind("스탯초기화", 0), 0u);
    g_NpcTalk.ExpandMacros("pay [ruvo]", out, false);
    EXPECT_STREQ(out, "pay 120000");
    // Long values stop at 511 bytes, on a character boundary.
    std::string longName = plat::Cp949FromUtf8("가");
    for (int n = 52; n <= 55; ++n)
        std::strcpy(ui.m_InterfaceStrTable.szLong1[n], "a-rather-long-unit");
    g_NpcTalk.m_byDungeon = 1;
    std::string text = "x";
    // Ten long values in a row overflow the output, which must then end at exactly 511 bytes and
    // still report a replaced macro.
    for (int i = 0; i < 10; ++i)
        text += " [Time]";
    g_NpcTalk.m_nCurrentPageNumber = 31;
    EXPECT_EQ(g_NpcTalk.ExpandMacros(text.c_str(), out, false), 1);
    EXPECT_EQ(std::strlen(out), 511u);
    // "k ", 507 letters and a space make 510 bytes. The two-byte character would need 512, so it
    // is left out, and nothing after it is added although one more byte would fit.
    g_NpcTalk.ExpandMacros(("k " + std::string(507, 'k') + " " + longName + " [Pet]").c_str(), out, false);
    EXPECT_EQ(std::strlen(out), 510u) << "a double-byte character that does not fit is left out whole";
    std::memset(g_GuildManager.m_szDungeonName[1], 0, sizeof(g_GuildManager.m_szDungeonName[1]));
    g_GuildManager.m_nDungeonGuild[1] = -1;
    ui.m_GuildDungeonSecond[2] = 0;
}

// Replaces the fixture's archive with one that also has textures, then compares the logged text
// and sprite calls with the expected ones, in drawing order.
TEST_F(NpcTalkTest, DrawsTheWindowAndWrapsOnCharacterBoundaries) {
    // A lead byte at byte 42 of the page text: the first line ends before it.
    const std::string k = plat::Cp949FromUtf8("가");
    // A line takes 42 bytes. The two-byte character would start at the 42nd and end at the 43rd,
    // so it moves whole to the second line with the ten letters.
    std::string text = std::string(41, 'a') + k + std::string(10, 'b');
    // The file now ends at page 8, which lowers the page bound to 9. That is why ShowTalkPage(9)
    // below is refused, though the fixture's own file would allow it.
    UseArchive({{"Npc\\npctalk.dat", Page(8, 2, text, {"first\t-1\t-1", "NULL\t-1\t-1"})},
                {"interface\\tex\\npctalk.tga", Tga(128, 256, 0xff808080u)},
                {"interface\\tex\\npchead0.tga", Tga(256, 960, 0xff00ff00u)}});
    ASSERT_EQ(g_NpcTalk.LoadTalkData(), 1);
    ASSERT_EQ(g_NpcTalk.CreateResources(device.get()), 1);
    ASSERT_NE(g_NpcTalk.PortraitTexture(0), nullptr);
    EXPECT_EQ(g_NpcTalk.PortraitTexture(1), nullptr) << "loading stops at the first missing portrait";

    std::strcpy(g_Player_Manager.m_NpcAttr[53].szName, "Mara");
    std::strcpy(g_InterfaceManager.m_InterfaceStrTable.szShort[195], "Guard");
    PlaceNpc(53, 10.0f);
    Talk(53);
    g_NpcTalk.ShowTalkPage(9);
    EXPECT_EQ(ShownPage(), 8) << "page 9 is past the file's pages";
    Cursor(20, 156);
    g_NpcTalk.UpdateHover();
    // Drops the calls logged so far, so the exact lists below hold one drawing of the window.
    device->ClearCallLog();
    device->BeginScene();
    g_NpcTalk.RenderTalk();
    device->EndScene();

    std::vector<std::string> texts;
    uint32_t firstColour = 0;
    for (const auto& t : device->TextDraws()) {
        texts.push_back(t.text);
        if (t.text == "first")
            firstColour = t.colour;
    }
    // The name plate joins the role title with the quoted name, then come the two wrapped lines
    // and the option. The "NULL" option draws no text.
    const std::vector<std::string> want = {"Guard \"Mara\"", std::string(41, 'a'), k + std::string(10, 'b'),
                                           "first"};
    EXPECT_EQ(texts, want);
    EXPECT_EQ(firstColour, 0xffff0000u) << "the hovered option is red";
    // Portrait 2 is cell 2 of sheet 0; then the nine frame pieces.
    ASSERT_EQ(device->SpriteDraws().size(), 10u);
    const plat::GfxSpriteDraw& portrait = device->SpriteDraws()[0];
    // Cells are 192 px high, so cell 2 starts at 2 * 192 = 384. The portrait is drawn 65 px above
    // the window's top edge.
    EXPECT_EQ(portrait.source.top, 384);
    EXPECT_FLOAT_EQ(portrait.translation.y, g_NpcTalk.Y() - 65.0f);
    EXPECT_FLOAT_EQ(device->SpriteDraws()[2].scaling.x, 251.0f);

    // Window 42 closes the conversation instead of drawing it.
    g_InterfaceManager.m_pInterfaceMenu[42].m_bShown = 1;
    device->ClearCallLog();
    device->BeginScene();
    g_NpcTalk.RenderTalk();
    device->EndScene();
    EXPECT_TRUE(device->TextDraws().empty());
    EXPECT_EQ(g_NpcTalk.m_bTalkOpen, 0);
}

} // namespace
