// The interface's text tables read from code-page-949 files: the line rules,
// the sections of the interface strings, the limits of every table and the
// quest list of the player's job.
#include "TextTablesFixture.h"

#include "net/DbcsText.h"
#include "ui/InterfaceManager.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

using texttest::Cp;
using texttest::Member;

// Each test works on a table object of its own, made in SetUp, so an id that a test never reads
// must still hold its empty starting value.
class TextTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        tables = std::make_unique<CInterfaceTextTables>();
        texttest::ResetInterfaceTexts();
    }
    void TearDown() override { texttest::ResetInterfaceTexts(); }

    void ReadSysMsg(const std::string& bytes) { tables->ReadSysMsg(*Member(bytes)); }
    void ReadInterfaceStr(const std::string& bytes) { tables->ReadInterfaceStr(*Member(bytes)); }
    void ReadQuests(const std::string& bytes, int nJob) { tables->ReadQuestList(*Member(bytes), nJob); }

    std::unique_ptr<CInterfaceTextTables> tables;
};

TEST_F(TextTablesTest, OnlyColonLinesAreDataAndTheTextKeepsItsBlanks) {
    // A data line is split at its tabs: the token with the colon is passed over, then come the id,
    // the kind and the text. ":first token\t8\t3\tsecond\ttrailing field" gives id 8, kind 3 and
    // "second"; the words after the colon and the field after the text are dropped. The three
    // blanks inside the text of entry 7 are not separators.
    ReadSysMsg(Cp("// system messages\r\n"
                  "heading line\t7\t1\tnot data\r\n"
                  "\r\n" // a blank line with its carriage return is skipped
                  ":\t7\t1\t세 칸   띄움\r\n"
                  ":first token\t8\t3\tsecond\ttrailing field\r\n"
                  ":\t9\r\n"
                  ":\t10\t0\t\r\n"));
    EXPECT_STREQ(tables->m_SysMsgTable[7].szText, Cp("세 칸   띄움").c_str());
    EXPECT_EQ(tables->m_SysMsgTable[7].byKind, 1);
    EXPECT_STREQ(tables->m_SysMsgTable[8].szText, "second");
    EXPECT_EQ(tables->m_SysMsgTable[8].byKind, 3);
    EXPECT_STREQ(tables->m_SysMsgTable[9].szText, ""); // no kind, no text
    EXPECT_EQ(tables->m_SysMsgTable[9].byKind, 0);
    // Here the text field is present but empty, unlike entry 9, whose line stops after the id;
    // both must end as an empty text.
    EXPECT_STREQ(tables->m_SysMsgTable[10].szText, "");
}

TEST_F(TextTablesTest, ReadingEndsAtABareLineFeedAndAtAnOverlongLine) {
    // Entry 2 stands behind the critical spot in each file, so it must stay empty. In the second
    // file ":\t3\t0\t" has 6 characters, 249 letters make 255 and the carriage return makes 256
    // before the line feed. In the third file entry 2 is complete but lacks its line feed, and is
    // not stored either.
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"bare line feed", ":\t1\t0\tone\r\n\n:\t2\t0\ttwo\r\n"},
        {"256 characters", ":\t1\t0\tone\r\n:\t3\t0\t" + std::string(249, 'x') + "\r\n:\t2\t0\ttwo\r\n"},
        {"last line without its line feed", ":\t1\t0\tone\r\n:\t2\t0\ttwo"},
    };
    for (const auto& c : cases) {
        // New tables for each case, so an entry stored from one file cannot be mistaken for a
        // result of the next.
        tables = std::make_unique<CInterfaceTextTables>();
        ReadSysMsg(c.file);
        EXPECT_STREQ(tables->m_SysMsgTable[1].szText, "one") << c.name;
        EXPECT_STREQ(tables->m_SysMsgTable[2].szText, "") << c.name;
        // The overlong line is not stored in part either: entry 3 stays empty, not cut short.
        EXPECT_STREQ(tables->m_SysMsgTable[3].szText, "") << c.name;
    }
    // 255 characters and the line feed are still one line.
    tables = std::make_unique<CInterfaceTextTables>();
    // 6 characters of fields, 248 letters and the carriage return make 255. The stored length of
    // 248 also shows that the carriage return is not kept as part of the text.
    ReadSysMsg(":\t3\t0\t" + std::string(248, 'x') + "\r\n:\t2\t0\ttwo\r\n");
    EXPECT_EQ(std::strlen(tables->m_SysMsgTable[3].szText), 248u);
    EXPECT_STREQ(tables->m_SysMsgTable[2].szText, "two");
}

TEST_F(TextTablesTest, InterfaceStringsKeepThreeSectionsAfterTheFirstBrace) {
    // A line starting with "{" moves on to the next section, whatever follows the brace. The "}"
    // line is not needed: the second section ends at the next "{" alone. The same id 5 is used
    // before the first brace and in each section, so a line put into the wrong section would
    // replace a text that is checked below.
    ReadInterfaceStr(Cp(":\t5\t앞줄\r\n" // before the first "{": ignored
                        "{ short texts\r\n"
                        ":\t5\t짧은 말\r\n"
                        ":\t52\t이름없음\r\n"
                        "}\r\n"
                        "{\r\n"
                        ":\t5\t긴 말 하나\r\n"
                        "{\r\n"
                        ":\t5\t둘째 긴 말\r\n"
                        ":\t48\t용이 나타났다\r\n"
                        "{ a fourth section\r\n"
                        ":\t5\t넷째\r\n"
                        ":\t6\t넷째\r\n"));
    EXPECT_STREQ(tables->GetInterfaceText(0, 5), Cp("짧은 말").c_str());
    EXPECT_STREQ(tables->GetInterfaceText(0, 52), Cp("이름없음").c_str());
    EXPECT_STREQ(tables->GetInterfaceText(1, 5), Cp("긴 말 하나").c_str());
    EXPECT_STREQ(tables->GetInterfaceText(2, 5), Cp("둘째 긴 말").c_str());
    EXPECT_STREQ(tables->GetInterfaceText(2, 48), Cp("용이 나타났다").c_str());
    // Entry 6 is given in the fourth section only. An empty text here, with entry 5 of section 2
    // unchanged, shows that the fourth section is dropped and does not run on into the third.
    EXPECT_STREQ(tables->GetInterfaceText(2, 6), "");
    // Outside the sections' tables: an empty text.
    for (auto [section, entry] : {std::pair{0, 320}, {1, 256}, {2, -1}, {3, 0}, {-1, 0}})
        EXPECT_STREQ(tables->GetInterfaceText(section, entry), "") << section << "," << entry;
}

TEST_F(TextTablesTest, IdsOutsideTheirTableAreRefused) {
    const std::string ga20 = Cp("가나다라마바사아자차카타파하가나다라마바"); // 40 bytes
    // The valid line stands last on purpose: a refused id skips its own line, and reading goes on.
    // The table holds ids 0 to 511.
    ReadSysMsg(":\t-1\t1\tminus\r\n:\t512\t1\tbeyond\r\n:\t511\t2\tlast\r\n");
    EXPECT_STREQ(tables->m_SysMsgTable[511].szText, "last");
    // All entries are searched, because an id that was clamped or wrapped round would leave its
    // text at some other place in the table.
    for (const SysMsgEntry& e : tables->m_SysMsgTable)
        EXPECT_TRUE(std::strcmp(e.szText, "minus") != 0 && std::strcmp(e.szText, "beyond") != 0);

    tables->ReadSvrMsg(*Member(":\t1024\t1\tbeyond\r\n:\t1023\t1\tlast\r\n"));
    EXPECT_STREQ(tables->m_SvrMsgTable[1023].szText, "last");

    tables->ReadJobNames(*Member(":\t64\tbeyond\r\n:\t63\t" + ga20 + "\r\n"));
    // An id past the end of the job table gets the name of the entry kUnknownJob, so a caller has
    // a string to show for it too.
    EXPECT_STREQ(tables->GetJobName(64), tables->m_szJobNames[CInterfaceTextTables::kUnknownJob]);
    // The name has 20 characters of two bytes. 15 of them make 30 bytes, and the byte left before
    // the limit of 31 cannot hold half of the next one.
    EXPECT_EQ(std::strlen(tables->m_szJobNames[63]), 30u) << "31 bytes would split a character";

    // The last line has an id and nothing else, which the reader must get past without a code or a
    // name.
    tables->ReadJenyItemIndex(*Member(":\t256\t7\tbeyond\r\n:\t255\t268439552\tname\r\n:\t3\r\n"));
    EXPECT_EQ(tables->m_JenyItemIndex[255].nItemCode, 268439552);
    EXPECT_FALSE(tables->IsCodeUnlisted(268439552));
    // Code 7 stood only on the line with the refused id 256, so it must not count as listed.
    EXPECT_TRUE(tables->IsCodeUnlisted(7));

    // At most 4 bytes of a filter string are kept. "가나다" has 6 bytes and is cut to 4, two whole
    // characters. "a가나" has 5, and a cut at 4 would split the last character, so 3 bytes remain.
    // Id 10 is refused, the table ends at 9.
    tables->ReadIdFilterStrings(*Member(Cp(":\t10\t넘침\r\n:\t0\t가나다\r\n:\t1\ta가나\r\n")));
    EXPECT_STREQ(tables->m_szIdFilterStr[0], Cp("가나").c_str());
    EXPECT_STREQ(tables->m_szIdFilterStr[1], Cp("a가").c_str());

    // The first section takes ids up to 351, the two after it up to 255. The second section stores
    // nothing here, yet its brace still counts, so "last" is found in section 2.
    ReadInterfaceStr("{\r\n:\t352\tbeyond\r\n:\t351\t" + ga20 +
                     "\r\n{\r\n:\t256\tbeyond\r\n{\r\n:\t255\tlast\r\n");
    EXPECT_EQ(std::strlen(tables->GetInterfaceText(0, 351)), 30u);
    EXPECT_STREQ(tables->GetInterfaceText(0, 352), "");
    EXPECT_STREQ(tables->GetInterfaceText(2, 255), "last");
}

TEST_F(TextTablesTest, LongTextsAreCutAtACharacterBoundary) {
    // Two single bytes first, so that a cut at the entry's odd limit would
    // fall between the two bytes of a character.
    std::string text = "ab";
    // The loop stops at 150 bytes: "ab" and 74 characters of two bytes. Each character starts at
    // an even offset, so a limit of 31, 63 or 127 bytes falls in the middle of one and the cut has
    // to step back by one byte.
    while (text.size() < 150)
        text += Cp("한");
    tables->ReadQuestList(*Member(":\t3\t1\t1\t1\t0\t0\t0\t0\t0\t0\t" + text + "\r\n"), 0);
    tables->ReadJobNames(*Member(":\t2\t" + text + "\r\n"));
    tables->ReadJenyItemIndex(*Member(":\t2\t5\t" + text + "\r\n"));
    ReadInterfaceStr("{\r\n:\t1\t" + text + "\r\n{\r\n:\t1\t" + text + "\r\n");
    const struct {
        const char* name;
        const char* stored;
        size_t length; // the entry's limit less one
    } cases[] = {
        {"quest name", tables->m_QuestList[0].szName, 62},
        {"job name", tables->GetJobName(2), 30},
        {"listed item name", tables->m_JenyItemIndex[2].szName, 62},
        {"short text", tables->GetInterfaceText(0, 1), 30},
        {"long text", tables->GetInterfaceText(1, 1), 126},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::strlen(c.stored), c.length) << c.name;
        // What is stored must be the unchanged beginning of the text, not just a string of the
        // right length.
        EXPECT_EQ(text.compare(0, c.length, c.stored), 0) << c.name;
    }
}

TEST(QuestFilter, JobsAdmittedByEachFilter) {
    // A filter is not simply a job number: 1 admits job 8 but not job 2, while 7 admits job 7 and
    // not job 8. Filters 255 and 3 look alike for job 37 and differ at job 46, which 255 leaves
    // out. Most refusals stand beside a job that the same filter admits, so a filter that admits
    // everything or nothing would fail.
    const struct {
        int filter;
        int job;
        bool admitted;
    } cases[] = {
        {255, 37, true}, {255, 46, false}, {255, 30, false}, {255, 0, true},  {3, 37, true},
        {3, 46, true},   {100, 37, true},  {100, 46, true},  {0, 43, true},   {0, 4, false},
        {1, 8, true},    {1, 2, false},    {2, 42, true},    {4, 45, true},   {4, 1, false},
        {5, 44, true},   {5, 6, false},    {6, 12, true},    {7, 7, true},    {7, 8, false},
        {12, 12, true},  {30, 30, true},   {30, 31, false},  {13, 46, true},  {199, 30, true},
        {200, 0, false}, {200, 43, true},  {201, 44, true},  {201, 4, false}, {202, 30, false},
        {202, 46, true}, {203, 30, true},  {203, 29, false}, {204, 46, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuestFilterAdmits(static_cast<uint8_t>(c.filter), c.job), c.admitted)
            << "filter " << c.filter << " job " << c.job;
    // As a byte -1 is 255, so this must agree with the first row of the table.
    EXPECT_TRUE(QuestFilterAdmits(static_cast<uint8_t>(-1), 37)) << "the filter is taken as a byte";
}

TEST_F(TextTablesTest, QuestListKeepsTheJobsQuestsWithTheirCounters) {
    // job filter, giver, availability, number, min, max, icon, three values, name
    const std::string file = Cp("// quests\r\n"
                                ":\t255\t53\t1\t101\t1\t10\t2\t7\t8\t9\t첫 의뢰\r\n"
                                ":\t3\t54\t3\t504\t0\t0\t1\t0\t0\t0\t직업 단계\r\n"
                                ":\t3\t54\t3\t505\t0\t0\t1\t0\t0\t0\t다음 단계\r\n"
                                ":\t5\t55\t3\t514\t0\t0\t1\t0\t0\t0\t마법 단계\r\n"
                                ":\t100\t56\t0\t600\t5\t9\t3\t1\t2\t3\r\n"
                                ":\t1\t57\t1\t700\t1\t2\r\n");
    const struct {
        int job;
        uint16_t count;
        int offered;
        int jobSteps;
    } cases[] = {
        {1, 4, 1, 1},  // 504 counts, 505 does not; the short last line is refused
        {5, 5, 1, 3},  // the 514 line is admitted; up to 514 counts for job 5
        {37, 4, 1, 0}, // job steps only for the first two lines of jobs
        {46, 3, 0, 0}, // filter 255 leaves job 46 out
    };
    // The tables are deliberately not made anew between the jobs, so each read has to clear the
    // list and the counters itself.
    for (const auto& c : cases) {
        ReadQuests(file, c.job);
        EXPECT_EQ(tables->m_nQuestListCount, c.count) << "job " << c.job;
        EXPECT_EQ(tables->m_nQuestListOffered, c.offered) << "job " << c.job;
        EXPECT_EQ(tables->m_nQuestListJobSteps, c.jobSteps) << "job " << c.job;
        // Job 5 fills the entries 0 to 4 and job 37 after it only 0 to 3, so entry 4 must have
        // lost quest 600 again.
        EXPECT_EQ(tables->m_QuestList[c.count].wNumber, 0) << "nothing of an earlier job stays behind";
    }
    // The loop ended with job 46, whose list does not contain the first line, so the list is read
    // again before its fields are compared.
    ReadQuests(file, 37);
    const QuestListEntry& q = tables->m_QuestList[0];
    EXPECT_EQ(q.wGiver, 53);
    EXPECT_EQ(q.byAvailability, 1);
    EXPECT_EQ(q.wNumber, 101);
    EXPECT_EQ(q.nMinLevel, 1);
    EXPECT_EQ(q.nMaxLevel, 10);
    EXPECT_EQ(q.byIconKind, 2);
    EXPECT_EQ(q.nValues[0], 7);
    EXPECT_EQ(q.nValues[2], 9);
    EXPECT_STREQ(q.szName, Cp("첫 의뢰").c_str());
    EXPECT_STREQ(tables->m_QuestList[3].szName, "") << "a line without a name";
    EXPECT_EQ(tables->m_QuestList[3].nValues[1], 2);
}

TEST_F(TextTablesTest, QuestListHoldsAtMost256Lines) {
    std::string file;
    // The quest number equals the line's position, so entry 255 holding number 255 proves that the
    // first 256 lines are kept and the last 44 dropped. All lines have availability 1, so the
    // offered counter has to stop at 256 as well.
    for (int i = 0; i < 300; ++i)
        file += ":\t3\t1\t1\t" + std::to_string(i) + "\t0\t0\t0\t0\t0\t0\tq\r\n";
    ReadQuests(file, 1);
    EXPECT_EQ(tables->m_nQuestListCount, 256);
    EXPECT_EQ(tables->m_nQuestListOffered, 256);
    EXPECT_EQ(tables->m_QuestList[255].wNumber, 255);

    // Values that differ from the expected ones, so that each check below sees a real change. The
    // tab goes back to 1, not to 0.
    tables->m_byQuestTab = 2;
    tables->m_byQuestDetail = 1;
    tables->m_nQuestListTop = 9;
    tables->m_byQuestListFlag = 1;
    tables->ResetMapEntryState();
    EXPECT_EQ(tables->m_byQuestTab, 1);
    EXPECT_EQ(tables->m_byQuestDetail, 0);
    EXPECT_EQ(tables->m_nQuestListCount, 0);
    EXPECT_EQ(tables->m_nQuestListOffered, 0);
    EXPECT_EQ(tables->m_nQuestListTop, 0);
    EXPECT_EQ(tables->m_byQuestListFlag, 0);
    EXPECT_EQ(tables->m_QuestList[0].wNumber, 0);
}

TEST_F(TextTablesTest, StartUpLoadsEveryTableFromThePack) {
    // The pack has no member for the listed items and none for the id filter strings. The two
    // tables answer that differently below: the first is emptied, the second keeps what it had.
    texttest::TempArchive pack({
        {"Interface\\sysmsg.dat", Cp(":\t1\t0\t로그인 실패\r\n")},
        {"Interface\\svrmsg.dat", Cp(":\t2\t1\t서버 점검\r\n")},
        {"Interface\\interfacestr.dat", Cp("{\r\n:\t52\t말\r\n")},
        {"Interface\\jobname.dat", Cp(":\t1\t검사\r\n")},
        {"Etc\\Quest\\QuestList.dat", Cp(":\t3\t1\t1\t1\t0\t0\t0\t0\t0\t0\t의뢰\r\n")},
    });
    ASSERT_TRUE(pack.Ok());
    tables->m_JenyItemIndex[4].nItemCode = 99; // cleared even without the file
    std::strcpy(tables->m_szIdFilterStr[0], "keep");
    tables->LoadTextTables();
    EXPECT_STREQ(tables->m_SysMsgTable[1].szText, Cp("로그인 실패").c_str());
    EXPECT_STREQ(tables->m_SvrMsgTable[2].szText, Cp("서버 점검").c_str());
    EXPECT_EQ(tables->m_SvrMsgTable[2].byKind, 1);
    EXPECT_STREQ(tables->GetInterfaceText(0, 52), Cp("말").c_str());
    EXPECT_STREQ(tables->GetJobName(1), Cp("검사").c_str());
    EXPECT_EQ(tables->m_JenyItemIndex[4].nItemCode, 0);
    tables->LoadIdFilterStrings(); // missing: the strings stay
    EXPECT_STREQ(tables->m_szIdFilterStr[0], "keep");

    // With both slots at -1 no character is chosen. The list must load all the same, and filter 3
    // admits its only line.
    g_InterfaceManager.m_nPlaySlot = -1;
    g_InterfaceManager.m_nSelectedSlot = -1;
    g_InterfaceManager.LoadQuestList();
    EXPECT_EQ(g_InterfaceManager.m_nQuestListCount, 1);
    EXPECT_STREQ(g_InterfaceManager.m_QuestList[0].szName, Cp("의뢰").c_str());
}

} // namespace
