// The conversation's actions and quest talk, the service menu with its
// teleport table, and the server messages shown by number.
#include "UiFixture.h"
#include "fixtures/ChatLines.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "app/InputManager.h"
#include "app/Mouse.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/GuildManager.h"
#include "ui/windows/NpcTalkWindow.h"
#include "ui/windows/TeleportList.h"
#include "world/Map.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The type of a sent message and the bytes at the offsets named.
struct Sent {
    int type = 0;
    std::map<int, int> bytes; // offset -> byte value
    int size = 0;
};

int SentType(const Bytes& m) {
    return m.size() >= 2 ? (m[0] | m[1] << 8) : -1;
}

int SentInt(const Bytes& m, size_t at) {
    int32_t v = 0;
    if (at + 4 <= m.size())
        std::memcpy(&v, m.data() + at, 4);
    return v;
}

std::string TalkFilePage(int n, int nCount, const std::string& text,
                         const std::vector<std::string>& options) {
    std::string s = ":\t" + std::to_string(n) + "\t" + std::to_string(nCount) + "\r\nT\t" + text + "\r\n";
    for (const std::string& o : options)
        s += "A\t" + o + "\r\n";
    return s;
}

class NpcActionsTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        std::string talk;
        talk += TalkFilePage(8, 3, "page eight", {"shop\t12\t5", "plain\t12\t-1", "dungeon\t12\t94\t1"});
        talk += TalkFilePage(12, 1, "page twelve", {"back\t8\t-1"});
        talk += TalkFilePage(414, 0, "last", {});
        UseArchive({{"Npc\\npctalk.dat", talk}, {"Etc\\Quest\\77.qtk", QuestFile()}});
        ASSERT_EQ(g_NpcTalk.LoadTalkData(), 1);
        g_NpcTalk.CreateResources(device.get());
        g_Input.m_pMouse = std::make_unique<CMouse>();
        g_App.m_nGameMode = CClientApp::kModeWorld;
        PcTableEntry& own = g_Pc.m_MyEntry;
        own.nJob = 0;
        own.nIndex = 0;
        own.nGuild = -1;
        own.nUnique = 7000;
        own.byPkValue = 0;
        g_InterfaceManager.m_Status.nLevel = 20;
        g_Pc.m_MyCharacter.m_pPcState.reset();
        g_Pc.m_nQuestCount = 0;
        g_Pc.m_nQuestShown = 3;
        g_Pc.m_QuestRecord[3].m_State = {};
        g_Pc.m_QuestRecord[3].m_State.wQuest = 30000;
        g_TeleportTable[17] = TeleportDestinations{};
        g_TeleportTable[22] = TeleportDestinations{};
        g_nLastServiceNpcKind = 55;
        g_nLastServiceNpcId = 4055;
        Open();
    }
    void TearDown() override {
        g_NpcTalk.Close();
        g_NpcTalk.EndService();
        g_NpcTalk.Release();
        g_NpcTalk.m_nCurrentPageNumber = -1;
        g_NpcTalk.m_byDungeon = 0;
        g_NpcTalk.m_nQuestPageCount = 0;
        g_Input.m_pMouse.reset();
        g_Pc.m_MyEntry.nUnique = -1;
        g_Pc.m_MyEntry.byPkValue = 0;
        g_Pc.m_MyCharacter.m_pPcState.reset();
        g_Pc.m_nQuestCount = 0;
        g_Pc.m_QuestRecord[0].Clear();
        g_App.m_nGameMode = 0;
        g_TeleportTable[17] = TeleportDestinations{};
        g_TeleportTable[22] = TeleportDestinations{};
        chattest::TakeChatLines();
        UiFixture::TearDown();
    }
    // A quest talk file: entry options on pages 0 and 1, pages 3 and 4.
    static std::string QuestFile() {
        std::string q;
        q += TalkFilePage(0, 1, "offer", {"take the quest\t3\t-1"});
        q += TalkFilePage(1, 1, "going", {"how is it\t-1\t102"});
        q += TalkFilePage(3, 2, "quest three", {"yes\t4\t102\t4\t3", "no\t-1\t110"});
        q += TalkFilePage(4, 1, "quest four", {"bye\t-1\t-1"});
        return q;
    }
    // The conversation with NPC kind 53 on page 8.
    static void Open() {
        CNpcTalkWindow& talk = g_NpcTalk;
        talk.Close();
        talk.m_nNpcKind = talk.m_nNpcKindIndex = 53;
        talk.m_bTalkOpen = 1;
        talk.ShowTalkPage(8);
    }
    static int ShownPage() {
        return g_NpcTalk.m_pCurrentPage == nullptr
                   ? -1
                   : static_cast<int>(g_NpcTalk.m_pCurrentPage - g_NpcTalk.m_Pages);
    }
    static void Cursor(float x, float y) {
        g_Input.m_pMouse->m_nCursorX = static_cast<int>(g_NpcTalk.X() + x);
        g_Input.m_pMouse->m_nCursorY = static_cast<int>(g_NpcTalk.Y() + y);
    }
    static void SetStateFlag(int n) {
        g_Pc.m_MyCharacter.m_pPcState = std::make_unique<CharPcState>();
        g_Pc.m_MyCharacter.m_pPcState->flags[n] = 1;
    }
    // The system messages shown since the last call.
    static std::vector<std::string>& Shown() {
        static std::vector<std::string> shown;
        return shown;
    }
    static void Observe(const char* psz) { Shown().push_back(psz); }
};

TEST_F(NpcActionsTest, TheActionTable) {
    struct Case {
        int code, param;
        int job = 0, level = 20, body = 0, pk = 0;
        bool closed;
        int page;   // shown page when open, -1 not checked
        int window; // a window the action opens, -1 none
        std::vector<Sent> sent;
        int dungeon = -1; // the conversation's dungeon afterwards
    };
    const int kTeleport = 273;
    const Case cases[] = {
        {0, 0, 0, 20, 0, 0, true, -1, -1, {}},
        {5, 0, 0, 20, 0, 0, true, -1, -1, {{272, {{8, 0}, {12, 53}, {16, 0xff}}, 20}}},
        // Refused by the PK value: closed, nothing sent.
        {5, 0, 0, 20, 0, 30, true, -1, -1, {}},
        {11, 0, 0, 20, 0, 9, true, -1, -1, {{425, {}, 12}}},
        {11, 0, 0, 20, 0, 10, true, -1, -1, {}},
        {12, 0, 0, 20, 0, 0, true, -1, -1, {{272, {{8, 1}, {12, 55}, {16, 4055 & 0xff}}, 20}}},
        {13, 0, 0, 20, 0, 0, true, -1, -1, {{413, {{8, 55}, {12, 4055 & 0xff}, {18, 0}, {19, 4}}, 20}}},
        {27, 0, 0, 20, 0, 0, true, -1, -1, {{kTeleport, {{8, 255}, {9, 0}, {12, 0xff}}, 16}}},
        {3, 0, 0, 20, 0, 0, true, -1, 26, {}},
        {31, 0, 0, 20, 0, 0, true, -1, 35, {}},
        // Sent while the conversation stays open.
        {80, 0, 0, 20, 0, 0, false, 8, -1, {{448, {{8, 2}, {9, 0}}, 12}}},
        {220, 0, 0, 20, 0, 0, false, 8, -1, {{448, {{8, 2}, {9, 8}}, 12}}},
        {213, 0, 0, 20, 0, 0, false, 8, -1, {{319, {{8, 123}, {12, 0}}, 16}}},
        {289, 0, 0, 20, 0, 0, false, 8, -1, {{319, {{8, 284 & 0xff}, {9, 1}}, 16}}},
        {91, 4, 0, 20, 0, 0, true, -1, -1, {{448, {{8, 0}, {9, 8}}, 12}}},
        {94, 1, 0, 20, 0, 0, false, 8, -1, {{448, {{8, 2}, {9, 5}}, 12}}, 5},
        // A dungeon index the conversation does not know is not kept.
        {94, 7, 0, 20, 0, 0, false, 8, -1, {{448, {{8, 2}, {9, 11}}, 12}}, 0},
        {56, 0, 0, 20, 0, 0, true, -1, -1, {{449, {{8, 0}, {9, 0}}, 20}}},
        {266, 0, 0, 20, 0, 0, true, -1, -1, {{319, {{8, 213}, {12, 0}}, 16}}},
        {287, 0, 0, 20, 0, 0, true, -1, -1, {{426, {{8, 4}, {16, 0}}, 52}}},
        {291, 0, 0, 20, 0, 0, true, -1, -1, {{426, {{8, 5}, {16, 1}}, 52}}},
        // The class requests and their pages.
        {1, 0, 3, 20, 0, 0, true, -1, -1, {{356, {{8, 3 * 16 + 1}}, 16}}},
        {1, 0, 1, 20, 0, 0, false, 2, -1, {}},
        {2, 0, 3, 9, 0, 0, false, 6, -1, {}},
        {8, 0, 3, 20, 0, 0, true, -1, -1, {{356, {{8, 6}}, 16}}},
        {263, 0, 30, 100, 0, 0, false, 361, -1, {}},
        {263, 0, 30, 250, 0, 0, false, 8, -1, {}},
        {263, 0, 40, 250, 0, 0, false, 336, -1, {}},
        {263, 0, 7, 100, 0, 0, false, 337, -1, {}},
        {46, 0, 0, 20, 2, 0, false, 114, -1, {}},
        {85, 0, 0, 20, 3, 0, false, 262, -1, {}},
        {267, 0, 40, 20, 0, 0, true, -1, 26, {}},
        {267, 0, 0, 20, 0, 0, false, 334, -1, {}},
        {999, 0, 0, 20, 0, 0, false, 8, -1, {}},
    };
    CInterfaceManager& ui = g_InterfaceManager;
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.code) + "," + std::to_string(c.param) + " job " +
                                 std::to_string(c.job) + " level " + std::to_string(c.level);
        Open();
        g_NpcTalk.m_byDungeon = 0;
        for (int w : {26, 35, 6})
            ui.CloseWindow(w);
        g_Pc.m_MyEntry.nJob = c.job;
        g_Pc.m_MyEntry.nIndex = c.body;
        g_Pc.m_MyEntry.byPkValue = static_cast<uint8_t>(c.pk);
        ui.m_Status.nLevel = c.level;
        g_NpcTalk.DoServiceAction(c.code, c.param);
        EXPECT_EQ(ui.m_nLastNpcAction, c.code) << what;
        EXPECT_EQ(g_NpcTalk.m_bTalkOpen, c.closed ? 0 : 1) << what;
        if (!c.closed && c.page >= 0) {
            EXPECT_EQ(ShownPage(), c.page) << what;
        }
        if (c.window >= 0) {
            EXPECT_TRUE(ui.IsWindowShown(c.window)) << what;
        }
        if (c.dungeon >= 0) {
            EXPECT_EQ(g_NpcTalk.m_byDungeon, c.dungeon) << what;
        }
        const auto sent = uitest::TakeSentMessages();
        ASSERT_EQ(sent.size(), c.sent.size()) << what;
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(SentType(sent[i]), c.sent[i].type) << what;
            EXPECT_EQ(static_cast<int>(sent[i].size()), c.sent[i].size) << what;
            for (const auto& [at, value] : c.sent[i].bytes)
                EXPECT_EQ(sent[i].at(static_cast<size_t>(at)), value) << what << " byte " << at;
        }
    }
    // The learning page of action 3 starts on list 0, column 0.
    EXPECT_EQ(ui.m_nLearnRow, 0);
}

TEST_F(NpcActionsTest, AClosingActionShowsNoNextPageAndAnOpenOneDoes) {
    // Option 0 of page 8: action 5 closes, so page 12 is not shown.
    Cursor(20, 156);
    g_NpcTalk.UpdateHover();
    g_NpcTalk.ChooseOption();
    EXPECT_EQ(g_NpcTalk.m_bTalkOpen, 0);
    EXPECT_EQ(ShownPage(), -1);
    EXPECT_EQ(uitest::TakeSentMessages().size(), 1u);
    // Option 2: action 94 sends and page 12 follows.
    Open();
    Cursor(20, 186);
    g_NpcTalk.UpdateHover();
    g_NpcTalk.ChooseOption();
    EXPECT_EQ(g_NpcTalk.m_bTalkOpen, 1);
    EXPECT_EQ(ShownPage(), 12);
    EXPECT_EQ(g_NpcTalk.m_nCurrentPageNumber, 12);
    EXPECT_EQ(uitest::TakeSentMessages().size(), 1u);
}

TEST_F(NpcActionsTest, QuestActions) {
    // The current quest: accepted record 0, selected.
    QuestRecord& quest = g_Pc.m_QuestRecord[0];
    g_Pc.m_nQuestCount = 1;
    g_Pc.m_nQuestShown = 0;
    struct Case {
        int code, quest, state, job;
        bool closed;
        std::vector<int> sent; // CP_Quest command, class, quest; empty none
    };
    const Case cases[] = {
        {102, 502, 3, 4, true, {}},           {102, 513, 3, 3, true, {3, 3, 513}},
        {102, 600, 1, 3, false, {3, 1, 600}}, {103, 600, 2, 3, false, {5, 2, 600}},
        {110, 600, 1, 3, true, {}},           {117, 600, 1, 3, true, {}},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.code) + " quest " + std::to_string(c.quest);
        Open();
        quest.m_State.wQuest = static_cast<uint16_t>(c.quest);
        quest.m_State.byClass = static_cast<uint8_t>(c.state);
        g_Pc.m_MyEntry.nJob = c.job;
        g_NpcTalk.DoQuestAction(c.code);
        EXPECT_EQ(g_NpcTalk.m_bTalkOpen, c.closed ? 0 : 1) << what;
        const auto sent = uitest::TakeSentMessages();
        if (c.code == 117) {
            ASSERT_EQ(sent.size(), 1u) << what;
            EXPECT_EQ(SentType(sent[0]), 356) << what;
            EXPECT_EQ(sent[0].at(8), 9) << what;
            continue;
        }
        ASSERT_EQ(sent.size(), c.sent.empty() ? 0u : 1u) << what;
        if (c.sent.empty())
            continue;
        EXPECT_EQ(SentType(sent[0]), 434) << what;
        EXPECT_EQ(sent[0].at(8), c.sent[0]) << what;
        EXPECT_EQ(sent[0].at(9), c.sent[1]) << what;
        EXPECT_EQ(sent[0].at(10) | sent[0].at(11) << 8, c.sent[2]) << what;
    }
    // Without an offered quest, 100 does nothing; with one it is asked for.
    Open();
    g_NpcTalk.DoQuestAction(100);
    EXPECT_EQ(g_NpcTalk.m_bTalkOpen, 1);
    EXPECT_TRUE(uitest::TakeSentMessages().empty());
    g_Pc.m_QuestRecord[3].m_State.wQuest = 77;
    g_Pc.m_QuestRecord[3].m_State.byClass = 1;
    g_NpcTalk.DoQuestAction(100);
    EXPECT_EQ(g_NpcTalk.m_bTalkOpen, 0);
    const auto sent = uitest::TakeSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at(8), 1);
    EXPECT_EQ(sent[0].at(10), 77);
}

TEST(QuestTalkFileTest, PagesOptionsAndBounds) {
    const std::string k2 = plat::Cp949FromUtf8("가");
    std::string file;
    file += TalkFilePage(3, 9, "many", {"a\t5\t102\t4\t900", "b", "c", "d", "e", "f"});
    file += TalkFilePage(13, 1, "too far", {"lost\t1\t1"}); // dropped with its lines
    file += TalkFilePage(4, 1, std::string(510, 'x') + k2, {std::string(126, 'y') + k2 + "\t2\t3"});
    file += TalkFilePage(-2, 1, "negative", {});
    std::vector<QuestTalkPage> pages(CNpcTalkWindow::kQuestPageCount);
    const QuestTalkResult r = ReadQuestTalkPages(file, pages.data(), 100);
    EXPECT_EQ(r.nPageCount, 5) << "the last page read plus one";
    EXPECT_EQ(pages[3].byOptionCount, 5) << "a count above five";
    EXPECT_STREQ(pages[3].Options[4].szText, "e");
    EXPECT_STREQ(pages[3].Options[0].szText, "a");
    EXPECT_EQ(pages[3].Options[1].nNextPage, -1) << "a missing next page";
    EXPECT_EQ(pages[3].Options[1].nAction, -1) << "a missing action";
    EXPECT_EQ(r.nAcceptPage, 102) << "page count + 4 - 2";
    EXPECT_EQ(r.nDeclinePage, -1) << "beyond the talk pages";
    EXPECT_EQ(std::strlen(pages[4].szText), 510u) << "not cut inside the last character";
    EXPECT_EQ(std::strlen(pages[4].Options[0].szText), 126u);
    for (const QuestTalkPage& page : pages)
        EXPECT_EQ(std::string(page.szText).find("too far"), std::string::npos);
}

TEST_F(NpcActionsTest, QuestTalkLoadsMergesAndAMissingFileEmptiesIt) {
    CNpcTalkWindow& talk = g_NpcTalk;
    ASSERT_EQ(talk.m_nPageCount, 415);
    talk.LoadQuestTalk(77);
    EXPECT_EQ(talk.m_nQuestPageCount, 5);
    EXPECT_EQ(talk.m_nQuestAcceptPage, 415 + 4 - 2);
    EXPECT_EQ(talk.m_nQuestDeclinePage, 415 + 3 - 2);
    // The entry option by state fills the raised last option.
    struct Case {
        int state;
        const char* text;
        int next, action;
    };
    const Case cases[] = {
        {1, "take the quest", 416, -1}, {3, "take the quest", 416, -1}, {2, "how is it", -1, 102}};
    for (const Case& c : cases) {
        Open();
        talk.m_pCurrentPage->byShownOptions = 4;
        talk.MergeQuestPages(c.state, true);
        EXPECT_STREQ(talk.m_pCurrentPage->Options[3].szText, c.text) << c.state;
        EXPECT_EQ(talk.m_pCurrentPage->Options[3].nNextPage, c.next) << c.state;
        EXPECT_EQ(talk.m_pCurrentPage->Options[3].nAction, c.action) << c.state;
    }
    EXPECT_STREQ(talk.m_Pages[416].szText, "quest three");
    EXPECT_EQ(talk.m_Pages[416].byShownOptions, 2);
    EXPECT_EQ(talk.m_Pages[416].Options[0].nNextPage, 417);
    EXPECT_EQ(talk.m_Pages[416].Options[1].nNextPage, -1);

    // Near the end of the talk pages: page 614 is the last one written and a
    // next page beyond it goes nowhere.
    talk.m_nPageCount = 613;
    talk.MergeQuestPages(0, false);
    EXPECT_STREQ(talk.m_Pages[614].szText, "quest three");
    EXPECT_EQ(talk.m_Pages[614].Options[0].nNextPage, -1);
    talk.m_nPageCount = 415;

    g_Pc.m_QuestRecord[3].m_State.wQuest = 78;
    talk.LoadQuestTalk(78);
    EXPECT_EQ(static_cast<int>(g_Pc.m_QuestRecord[3].m_State.wQuest), 30000);
    EXPECT_EQ(talk.m_nQuestPageCount, 0);
    EXPECT_EQ(talk.m_nQuestAcceptPage, -1);
    EXPECT_EQ(talk.m_nQuestDeclinePage, -1);
}

TEST(TeleportFileTest, SetsEntriesAndBounds) {
    const std::string k2 = plat::Cp949FromUtf8("가");
    std::string file = "; comment\r\nbefore\t7\t1\tEarly\t2\r\n";
    file += "-\r\nFirst title\r\n\n1\t3\t100\tNear Gate\t4\r\n2\t5\t200\n"; // a short line
    file += "3\t6\t300\t" + std::string(30, 'n') + k2 + "\t8\r\n";          // a long name
    file += "-\r\nSecond\r\n";
    for (int i = 0; i < 45; ++i)
        file += std::to_string(i) + "\t1\t" + std::to_string(i) + "\tE" + std::to_string(i) + "\t2\r\n";
    for (int s = 0; s < 130; ++s)
        file += "-\r\nT\r\n9\t9\t" + std::to_string(s) + "\tS\t2\r\n";
    std::vector<TeleportDestinations> sets(CTeleportList::kSetCount);
    ReadTeleportTable(file, sets.data());
    ASSERT_EQ(sets[0].byCount, 2) << "the line without its fields does not count";
    EXPECT_STREQ(sets[0].Entries[0].szName, "Near Gate") << "a name keeps its spaces";
    EXPECT_EQ(sets[0].Entries[0].nMap, 3);
    EXPECT_EQ(sets[0].Entries[0].nPrice, 100);
    EXPECT_EQ(sets[0].Entries[0].byControl, 4);
    EXPECT_EQ(std::strlen(sets[0].Entries[1].szName), 30u) << "cut before a split character";
    EXPECT_EQ(sets[1].byCount, 40) << "entries beyond 40";
    EXPECT_STREQ(sets[1].Entries[39].szName, "E39");
    EXPECT_EQ(sets[127].byCount, 1);
    EXPECT_EQ(sets[127].Entries[0].nPrice, 125) << "sets beyond 128 are ignored";
}

TEST_F(NpcActionsTest, TeleportTableLoadsFromThePack) {
    EXPECT_EQ(g_TeleportList.Load("teleport.dat"), 0) << "missing";
    UseArchive({{"teleport.dat", "-\r\nT\r\n1\t2\t3\tGate\t4\r\n"}});
    EXPECT_EQ(g_TeleportList.Load("teleport.dat"), 1);
    EXPECT_STREQ(g_TeleportTable[0].Entries[0].szName, "Gate");
    g_TeleportTable[0] = TeleportDestinations{};
}

TEST_F(NpcActionsTest, ServiceAnswers) {
    CInterfaceManager& ui = g_InterfaceManager;
    CInterfaceMenu& map = *ui.Menu(13);
    map.m_nControlCount = 30;
    TeleportDestinations& set = g_TeleportTable[22];
    set.byCount = 2;
    set.Entries[0].byControl = 4;
    set.Entries[1].byControl = 40; // outside window 13's controls
    g_Map.m_nHoveredNpc = 5;

    // Result 2 and service kinds beyond the table change nothing.
    for (const auto& [result, kind] : {std::pair{2, 17}, std::pair{1, 200}}) {
        g_NpcTalk.OnSM_272(static_cast<uint8_t>(result), static_cast<uint8_t>(kind));
        EXPECT_EQ(g_NpcTalk.m_bServiceOpen, 0) << result << "," << kind;
        EXPECT_EQ(g_Map.m_nHoveredNpc, 5);
    }
    g_NpcTalk.OnSM_272(1, 17);
    EXPECT_EQ(g_NpcTalk.m_bServiceOpen, 1);
    EXPECT_EQ(g_NpcTalk.m_nServiceKind, 17);
    EXPECT_EQ(g_Map.m_nHoveredNpc, -1);
    EXPECT_FALSE(ui.IsWindowShown(13)) << "a list kind draws in the conversation window";

    g_NpcTalk.OnSM_272(1, 22);
    EXPECT_TRUE(ui.IsWindowShown(13));
    EXPECT_EQ(map.m_Controls[4].m_bLayoutHidden, 1);
    EXPECT_EQ(map.m_Controls[5].m_bLayoutHidden, 0);
    EXPECT_EQ(map.m_Controls[7].m_bLayoutHidden, 1) << "every odd marker hidden first";
    EXPECT_EQ(map.m_Controls[18].m_bLayoutHidden, 1) << "the own place of kind 22";
    EXPECT_EQ(map.m_Controls[19].m_bLayoutHidden, 0);
    EXPECT_EQ(map.m_Controls[25].m_bLayoutHidden, 0) << "the last six controls are not markers";
    // Every frame the destinations are marked again.
    map.m_Controls[4].m_bLayoutHidden = 0;
    map.m_Controls[5].m_bLayoutHidden = 1;
    g_NpcTalk.RenderServiceMenu(nullptr);
    EXPECT_EQ(map.m_Controls[4].m_bLayoutHidden, 1);
    EXPECT_EQ(map.m_Controls[5].m_bLayoutHidden, 0);
    // A click on the conversation while a map kind is open ends there.
    Cursor(20, 156);
    g_NpcTalk.UpdateHover();
    g_NpcTalk.ChooseOption();
    EXPECT_EQ(ShownPage(), 8);

    // The end: window 13 shown again whole, window 49's empty rows hidden
    // only where the window has controls.
    CInterfaceMenu& mail = *ui.Menu(49);
    mail.m_nControlCount = 20;
    ui.m_ListWindows.nEntryCount = 1;
    g_NpcTalk.EndService();
    EXPECT_EQ(g_NpcTalk.m_bServiceOpen, 0);
    EXPECT_EQ(g_NpcTalk.m_nServiceKind, -1);
    EXPECT_EQ(map.m_Controls[4].m_bLayoutHidden, 0);
    EXPECT_EQ(mail.m_Controls[9].m_bHidden, 0) << "row 0 holds an entry";
    EXPECT_EQ(mail.m_Controls[13].m_bHidden, 1);
    EXPECT_EQ(mail.m_Controls[14].m_bHidden, 1);
    EXPECT_EQ(mail.m_Controls[21].m_bHidden, 0) << "beyond the window's controls";
    ui.m_ListWindows.nEntryCount = 0;

    // A shop: the inventory and the shop window open.
    g_NpcTalk.OnSM_272(0, 3);
    EXPECT_TRUE(ui.IsWindowShown(6));
    EXPECT_TRUE(ui.IsWindowShown(9));
    EXPECT_EQ(g_NpcTalk.m_bServiceOpen, 0);
}

TEST_F(NpcActionsTest, ServiceListHoverAndChoice) {
    TeleportDestinations& set = g_TeleportTable[17];
    set.byCount = 7;
    g_NpcTalk.Close();
    g_NpcTalk.OnSM_272(1, 17);
    const struct {
        float x, y;
        int line;
    } hovers[] = {{20, 156, 0}, {20, 154 + 75 + 2, 5}, {270, 156, 6}, {270, 171, -1}, {250, 156, -1}};
    for (const auto& h : hovers) {
        Cursor(h.x, h.y);
        g_NpcTalk.UpdateHover();
        EXPECT_EQ(g_NpcTalk.m_nServiceHover, h.line) << h.x << "," << h.y;
    }
    // Line 6 is chosen: the teleport request with the last service NPC.
    Cursor(270, 156);
    g_NpcTalk.UpdateHover();
    g_NpcTalk.ChooseOption();
    auto sent = uitest::TakeSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(SentType(sent[0]), 273);
    EXPECT_EQ(sent[0].at(8), 17);
    EXPECT_EQ(sent[0].at(9), 6);
    EXPECT_EQ(SentInt(sent[0], 12), 4055);
    EXPECT_EQ(g_NpcTalk.m_bServiceOpen, 1) << "open until the answer";
    // State flag 5 refuses with a message.
    SetStateFlag(5);
    g_InterfaceManager.m_pfnMessageObserver = &Observe;
    Shown().clear();
    g_NpcTalk.ChooseOption();
    g_InterfaceManager.m_pfnMessageObserver = nullptr;
    EXPECT_TRUE(uitest::TakeSentMessages().empty());
    EXPECT_EQ(Shown(), std::vector<std::string>{"CInterfaceManager::ShowSystemMessage(116)"});
    // The close line ends the service.
    Cursor(20, 250);
    g_NpcTalk.UpdateHover();
    EXPECT_EQ(g_NpcTalk.m_bServiceCloseHover, 1);
    g_NpcTalk.ChooseOption();
    EXPECT_EQ(g_NpcTalk.m_bServiceOpen, 0);
}

TEST_F(NpcActionsTest, ServerMessagesByNumber) {
    CInterfaceManager& ui = g_InterfaceManager;
    std::strcpy(ui.m_SvrMsgTable[40].szText, "notice forty");
    ui.m_SvrMsgTable[40].byKind = 1;
    std::strcpy(ui.m_SvrMsgTable[41].szText, "chat forty-one");
    ui.m_SvrMsgTable[41].byKind = 0;
    std::strcpy(ui.m_SvrMsgTable[118].szText, "shop closed");
    ui.m_SvrMsgTable[118].byKind = 1;
    std::strcpy(ui.m_InterfaceStrTable.szLong2[2], "too far away");

    // A kind-1 message twice within its four seconds shows once; after the
    // notice ran out it shows again.
    ui.m_pfnMessageObserver = &Observe;
    Shown().clear();
    ui.OnSM_415(40, nullptr, 0);
    ui.OnSM_415(40, nullptr, 0);
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_STREQ(ui.m_NoticePanel.Channel(0).szText, "notice forty");
    ui.m_NoticePanel.Draw(4.5f);
    ui.OnSM_415(40, nullptr, 0);
    EXPECT_EQ(Shown().size(), 2u);

    // 118 repeated while its notice is up still closes the shop windows.
    ui.OnSM_415(118, nullptr, 0);
    for (int w : {37, 38, 39})
        ui.OpenWindow(w);
    ui.m_bWaitingReply = 1;
    ui.OnSM_415(118, nullptr, 0);
    for (int w : {37, 38, 39})
        EXPECT_FALSE(ui.IsWindowShown(w)) << w;
    EXPECT_EQ(ui.m_bWaitingReply, 0);
    EXPECT_EQ(Shown().size(), 3u);
    ui.m_pfnMessageObserver = nullptr;

    // Kind 0 goes to the chat; ids outside the table and -1 without a text
    // are ignored; the teleporter's refusal is a chat line, never a notice.
    chattest::TakeChatLines();
    ui.m_NoticePanel.ClearChannel(0);
    ui.m_NoticePanel.ClearQueue();
    ui.OnSM_415(41, nullptr, 0);
    ui.OnSM_415(1024, nullptr, 0);
    ui.OnSM_415(-1, nullptr, 0);
    ui.OnSM_415(-7, nullptr, 0);
    ui.OnSM_415(-1, ui.GetInterfaceText(2, 2), 1);
    EXPECT_EQ(chattest::TakeChatLines(), (std::vector<std::string>{"chat forty-one,2", "too far away,2"}));
    EXPECT_EQ(ui.m_NoticePanel.Channel(0).bActive, 0);

    // A coupon posts two notices; the second waits for the first.
    ui.OnSM_415(161, nullptr, 0);
    EXPECT_EQ(ui.m_NoticePanel.Channel(0).szText,
              plat::Cp949Literal("축하합니다. 팻마스터 50% 할인쿠폰을 받았습니다."));
    EXPECT_EQ(std::string(ui.m_NoticePanel.QueuedText(0)),
              plat::Cp949Literal("홈페이지의 쿠폰페이지를 확인해 주세요."));
    EXPECT_EQ(ui.m_nLastServerMsg, 161);

    // 280..291 show conversation pages (those the talk file has).
    g_NpcTalk.Close();
    ui.OnSM_415(290, nullptr, 0);
    EXPECT_EQ(g_NpcTalk.m_bTalkOpen, 1);
    EXPECT_EQ(ShownPage(), 413);
}

TEST_F(NpcActionsTest, TheLearningPageAndTheHorseCode) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_nLearnRow = 3;
    ui.m_nSelectedLearnSkill = 9;
    ui.OpenNpcServicePage(41);
    EXPECT_EQ(ui.m_nLearnPage, 41);
    EXPECT_EQ(ui.m_nLearnRow, 0);
    EXPECT_EQ(ui.m_nSelectedLearnSkill, -1);
    EXPECT_TRUE(ui.IsWindowShown(26));

    EXPECT_EQ(ui.FindSpecialInventoryItem(), -1);
    const auto put = [&](int page, int slot, int code, int serial, int occupied) {
        ui.m_Inventory[page].slots[slot].m_Item.nItemCode = code;
        ui.m_Inventory[page].slots[slot].m_Item.nSerial = serial;
        ui.m_Inventory[page].cells[slot].occupied = occupied;
    };
    put(2, 0, 0x10009F27, 30, 1);
    put(1, 40, 0x10009F49, 20, 1);
    put(1, 5, 0x10009F23, 10, -1); // its cell is free
    EXPECT_EQ(ui.FindSpecialInventoryItem(), 20);
    put(1, 3, 0x10009F23, 11, 1);
    EXPECT_EQ(ui.FindSpecialInventoryItem(), 11);
    for (CInventoryPage& page : ui.m_Inventory)
        page.ClearGrid();
}

} // namespace
