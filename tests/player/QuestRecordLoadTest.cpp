// Quest records: cutting the texts into display lines and reading the two
// quest files.
#include "QuestFiles.h"

#include "pack/FileManager.h"
#include "player/QuestRecord.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace questloadtest {

using Lines = std::vector<std::string>;
using questtest::Qst;
using questtest::Qtx;

const std::string kHan = "\xC7\xD1"; // one double-byte character

// Builds n single-byte letters, so in the cases below lengths and cut points can be read directly
// as byte offsets.
std::string A(int n) {
    return std::string(static_cast<size_t>(n), 'a');
}

// Cuts into a fixed array of 20 slots and copies the filled ones out for comparison. maxLines must
// therefore stay at 20 or below, and only the first n slots are read, because an unset slot gives
// a null pointer.
Lines Cut(const std::string& text, int width, int maxLines) {
    OwnedText lines[20];
    const int n = CutQuestText(text.data(), text.size(), width, lines, maxLines);
    Lines out;
    for (int i = 0; i < n; ++i)
        out.emplace_back(lines[i].Get());
    return out;
}

TEST(QuestTextCutTest, ParagraphsAreCutOnceOnACharacterBoundary) {
    // The first cut of a paragraph takes up to width + 1 bytes: 40 bytes at width 32 become 33 and
    // 7. A double-byte character at offset 31 ends at 33 and still fits, while one at offset 32
    // would end at 34 and moves to the next line whole. What follows the cut is one line of at
    // most 63 bytes, so of 127 + 4 bytes the first 33 and the next 63 survive.
    struct Case {
        const char* what;
        std::string text;
        int width;
        Lines lines;
    } cases[] = {
        {"32 bytes: one line", A(32), 32, {A(32)}},
        {"33 bytes: a byte past the width, nothing left", A(33), 32, {A(33)}},
        {"40 bytes: 33 and the rest", A(40), 32, {A(33), A(7)}},
        {"a goal of 30 bytes stays whole", A(30), 28, {A(30)}},
        {"a long goal is cut at 29", A(40), 28, {A(29), A(11)}},
        {"a double-byte character at 32 goes to the next line",
         A(32) + kHan + "bb",
         32,
         {A(32), kHan + "bb"}},
        {"one at 31 is taken whole", A(31) + kHan + "cc", 32, {A(31) + kHan, "cc"}},
        {"one space after a long cut is dropped", A(33) + " xyz", 32, {A(33), "xyz"}},
        {"no space is dropped after a short cut", A(32) + kHan + " z", 32, {A(32), kHan + " z"}},
        {"the rest is not cut again, but held to 63 bytes", A(127) + "tail", 32, {A(33), A(63)}},
        {"slashes separate paragraphs, runs count once", "ab//cd///ef/", 32, {"ab", "cd", "ef"}},
        {"a leading slash starts nothing", "/x", 32, {"x"}},
        {"double-byte text is walked in pairs", kHan + A(29) + kHan + kHan, 32, {kHan + A(29) + kHan, kHan}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cut(c.text, c.width, 20), c.lines) << c.what;

    // The list's own limit ends the cut, also in the middle of a paragraph.
    std::string many;
    for (int i = 0; i < 25; ++i)
        many += "p" + std::to_string(i) + "//";
    EXPECT_EQ(Cut(many, 32, 20).size(), 20u);
    // The one permitted line takes 29 of the 40 bytes, and the remaining 11 are dropped rather
    // than reported.
    EXPECT_EQ(Cut(A(40), 28, 1), Lines{A(29)});
}

TEST(QuestTextCutTest, NotesAreOneLineEachHeldTo63Bytes) {
    OwnedText lines[5];
    // Seven notes meet five slots, so the count stops at 5 and the fifth slot holds "n5". The
    // first note loses 7 of its 70 bytes.
    const std::string text = A(70) + "//n2//n3//n4//n5//n6//" + A(62) + kHan;
    ASSERT_EQ(SplitQuestNotes(text.data(), text.size(), lines, 5), 5);
    EXPECT_STREQ(lines[0].Get(), A(63).c_str());
    EXPECT_STREQ(lines[4].Get(), "n5");
    // 62 bytes and a double-byte character make 64, one over the limit. Dropping half of the pair
    // would leave a broken character, so the line ends at 62.
    const std::string cut = A(62) + kHan;
    ASSERT_EQ(SplitQuestNotes(cut.data(), cut.size(), lines, 5), 1);
    EXPECT_STREQ(lines[0].Get(), A(62).c_str()) << "a character is never split";
}

class QuestRecordLoadTest : public ::testing::Test {
protected:
    void SetUp() override { m_Dir = questtest::TempFolder("quest-load"); }
    // The file manager is global and outlives the test, so the archive opened by Open is closed
    // here before the next test opens its own.
    void TearDown() override { g_FileManager.CloseAll(); }
    void Open(const fixtures::PackMembers& members) {
        fixtures::OpenPackArchive((m_Dir / "main.cvf").string(), members);
    }
    std::filesystem::path m_Dir;
};

TEST_F(QuestRecordLoadTest, ReadsTheDefinitionWholeAndCutsTheTexts) {
    const std::string title = A(62) + kHan + "x"; // the character at 62 does not fit in 63
    // The definition is found by the quest number, the texts by the number stored in the
    // definition: Load(7) reads 7.qst, and its text number 70 leads to 70.qtx.
    Open({{"Etc\\Quest\\7.qst", Qst(questtest::QstSpec().Kind(3).Text(70).Needed({11, 0, 12}).Required(9))},
          {"Etc\\Quest\\70.qtx", Qtx(title, A(40), A(40) + "//second", "goal one//goal two", "n1//n2")}});
    auto record = std::make_unique<QuestRecord>();
    // A non-zero scroll position makes the reset to 0 during loading visible.
    record->m_byDescScroll = 3;
    record->Load(7);
    EXPECT_EQ(record->m_bLoaded, 1);
    EXPECT_EQ(record->Kind(), 3);
    EXPECT_EQ(record->TextFile(), 70);
    EXPECT_EQ(record->NeededItem(0), 11);
    EXPECT_EQ(record->NeededItem(2), 12);
    EXPECT_EQ(record->NeededItem(5), 0) << "outside the five";
    EXPECT_EQ(record->m_byRequiredCount, 9);
    EXPECT_EQ(record->m_Definition[243], 0x5A) << "the whole file image is kept";
    EXPECT_STREQ(record->m_szTitle, A(62).c_str());
    EXPECT_STREQ(record->m_szHeading, A(31).c_str());
    // The 40-byte paragraph gives lines of 33 and 7 bytes and "second" gives the third, so the
    // description is cut at width 32.
    ASSERT_EQ(record->m_byDescCount, 3);
    EXPECT_STREQ(record->m_Texts.first[0].Get(), A(33).c_str());
    EXPECT_STREQ(record->m_Texts.first[1].Get(), A(7).c_str());
    EXPECT_STREQ(record->m_Texts.first[2].Get(), "second");
    EXPECT_EQ(record->m_byDescScroll, 0);
    ASSERT_EQ(record->m_byGoalCount, 2);
    EXPECT_STREQ(record->m_Texts.second[1].Get(), "goal two");
    ASSERT_EQ(record->m_byNoteCount, 2);
    EXPECT_STREQ(record->m_Texts.third[0].Get(), "n1");
}

TEST_F(QuestRecordLoadTest, MissingOrShortFiles) {
    Open({{"Etc\\Quest\\1.qst", Qst(questtest::QstSpec().Text(99))},
          {"Etc\\Quest\\2.qst", std::string(243, '\x01')},
          {"Etc\\Quest\\3.qst", Qst(questtest::QstSpec().Text(30))},
          {"Etc\\Quest\\30.qtx", std::string("short title")}});
    auto record = std::make_unique<QuestRecord>();
    // A missing ".qtx": loaded, no texts.
    record->m_Texts.first[0].Set("old");
    // A stale line and count stand in the record before the load, to show that loading without a
    // text file clears the earlier texts instead of keeping them.
    record->m_byDescCount = 1;
    record->Load(1);
    EXPECT_EQ(record->m_bLoaded, 1);
    EXPECT_EQ(record->m_byDescCount, 0);
    EXPECT_EQ(record->m_Texts.first[0].Get(), nullptr);
    EXPECT_STREQ(record->m_szTitle, "");

    // A missing or short ".qst" leaves the record as it was.
    record->Clear();
    // The marker 4 differs from the 0x01 bytes that fill 2.qst, so even a partial copy of the
    // short file would show.
    record->m_Definition[0] = 4;
    // Quest 2 has a file of 243 bytes, one too few to reach index 243 of the definition, and quest
    // 404 has no file. Both leave the record unloaded.
    for (int quest : {2, 404}) {
        record->Load(quest);
        EXPECT_EQ(record->m_bLoaded, 0) << quest;
        EXPECT_EQ(record->m_Definition[0], 4) << quest;
    }

    // A ".qtx" shorter than its fields reads as zero-filled.
    record->Load(3);
    // The file ends inside the title, so the title is read as far as it goes and the later fields
    // count as empty.
    EXPECT_STREQ(record->m_szTitle, "short title");
    EXPECT_EQ(record->m_byDescCount, 0);
}

} // namespace questloadtest
