// The player manager's start-up tables: map names with their entry texts,
// the buff table and the level tips; the map-entry chat line.
#include "fixtures/ChatLines.h"
#include "fixtures/TestPack.h"

#include "fixtures/ObservedCalls.h"
#include "pack/PackFile.h"
#include "platform/TextEncoding.h"
#include "player/PcDataTables.h"
#include "player/PcManager.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Converts a UTF-8 literal to code page 949, in which a Hangul syllable takes two bytes. The byte
// counts given in the cases below are those of the converted text.
std::string Cp(const char* utf8) {
    return plat::Cp949FromUtf8(utf8);
}

// A member image to read from, as the pack gives it.
struct MemberImage {
    explicit MemberImage(const std::string& text) {
        // The extra byte keeps the request above zero for an empty text. It is left unset and
        // m_nSize does not count it, so a reader has to stop by size and not look for a
        // terminator.
        file.m_pData = static_cast<uint8_t*>(std::malloc(text.size() + 1));
        std::memcpy(file.m_pData, text.data(), text.size());
        file.m_nSize = static_cast<int32_t>(text.size());
    }
    CPackFile file;
};

// True when no code page 949 character of the text is cut at its end.
bool EndsWhole(const std::string& s) {
    // The scan has to start at the front, since a trail byte can also be 0x81 or more. For a lead
    // and a trail byte, i goes 0, 1 and the loop ends at 2. For a lone lead byte the inner
    // increment gives 1, which equals the size, so the result is false.
    for (size_t i = 0; i < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x81 && ++i >= s.size())
            return false;
    return true;
}

// The map names belong to the manager, while entry texts, buffs and tips are globals. Each test
// therefore gets a new manager and leaves the three global tables zeroed.
class PcDataTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        pc = std::make_unique<CPcManager>();
        // Drops whatever was recorded before the test body, so that a test compares its own calls
        // and lines alone.
        chattest::TakeCallsAndChatLines();
    }
    void TearDown() override {
        // Destroying pc would not clear these tables, and a later test could then read this one's
        // texts.
        std::memset(g_MapEntryText, 0, sizeof(g_MapEntryText));
        std::memset(g_ItemBuffTable, 0, sizeof(g_ItemBuffTable));
        std::memset(g_LevelTips, 0, sizeof(g_LevelTips));
        chattest::TakeCallsAndChatLines();
    }
    std::unique_ptr<CPcManager> pc;
};

TEST_F(PcDataTablesTest, MapNamesAndEntryTexts) {
    // Eighteen two-byte characters. The expected 30 bytes are the first fifteen of them, and a cut
    // at 31 would leave half of the sixteenth.
    const std::string longName = Cp("아주아주아주아주아주긴지도이름입니다"); // 36 bytes
    struct Case {
        const char* name;
        std::string file;
        std::map<int, std::string> names; // maps checked (others empty)
        std::string rows[2];
    } cases[] = {
        {"names then texts",
         "0\tField\r\n1\t" + Cp("마을") + "\r\n// texts\r\nArrived\r\n" + Cp("들어옴") + "\r\n",
         {{0, "Field"}, {1, Cp("마을")}},
         {"Arrived", Cp("들어옴")}},
        {"128 ends before the texts",
         "0\tField\r\n128\tEnd\r\n2\tLater\r\n// texts\r\nArrived\r\n",
         {{0, "Field"}, {2, ""}},
         {"", ""}},
        {"no // line: no texts", "0\tField\r\n3\tHill\r\n", {{0, "Field"}, {3, "Hill"}}, {"", ""}},
        {"map 5 without a name", "5\r\n6\tSix\r\n", {{5, ""}, {6, "Six"}}, {"", ""}},
        {"out of range and repeats",
         "-1\tMinus\r\n129\tBig\r\n127\tLast\r\n7\tOld\r\n7\tNew name\r\n",
         {{127, "Last"}, {7, "New name"}},
         {"", ""}},
        {"a third text row is ignored; // lines still skipped",
         "1\tOne\r\n// texts\r\nA\tsecond field\r\n// skipped\r\nB\r\nC\r\n",
         {{1, "One"}},
         {"A", "B"}},
        {"an empty line ends the file", "1\tOne\r\n\r\n2\tTwo\r\n", {{1, "One"}, {2, ""}}, {"", ""}},
        {"overlong name cut at a character boundary",
         "4\t" + longName + "\r\n",
         {{4, longName.substr(0, 30)}},
         {"", ""}},
    };
    for (const Case& c : cases) {
        // No case's file names map 9, so the empty name expected below proves that a read clears
        // old names before it fills in new ones.
        std::strcpy(pc->m_MapName[9], "stale");
        MemberImage image(c.file);
        // One manager reads all the files in turn, so leftovers show up. The first case sets both
        // entry texts, and the second expects them empty again.
        pc->ReadMapTable(image.file);
        for (const auto& [map, name] : c.names) {
            EXPECT_EQ(pc->GetMapName(map), name) << c.name << " map " << map;
            EXPECT_TRUE(EndsWhole(pc->GetMapName(map))) << c.name;
        }
        EXPECT_STREQ(pc->GetMapName(9), "") << c.name;
        EXPECT_EQ(g_MapEntryText[0], c.rows[0]) << c.name;
        EXPECT_EQ(g_MapEntryText[1], c.rows[1]) << c.name;
    }
    // 127 is the last map that takes a name, so 128 is the first index past the end. The last
    // value is the smallest int, written as a difference because 2147483648 does not fit an int.
    for (int map : {-1, 128, 1000, -2147483647 - 1})
        EXPECT_STREQ(pc->GetMapName(map), "") << map;
}

// OnSM_425 joins the map's name, one blank and the text of the given row. Map 3 has no name, so
// its line starts with the blank, while a map outside the table gives no line at all.
TEST_F(PcDataTablesTest, MapEntryLineGoesToTheChatLog) {
    MemberImage image("2\t" + Cp("북쪽 숲") + "\r\n// texts\r\n" + Cp("도착") + "\r\n" + Cp("입장") + "\r\n");
    pc->ReadMapTable(image.file);
    struct Case {
        int map, row;
        std::vector<std::string> calls;
    } cases[] = {
        {2, 0, {"CChatManager::AddChatLine(" + Cp("북쪽 숲 도착") + ",2)"}},
        {2, 1, {"CChatManager::AddChatLine(" + Cp("북쪽 숲 입장") + ",2)"}},
        {3, 1, {"CChatManager::AddChatLine( " + Cp("입장") + ",2)"}},
        {128, 0, {}},
        {-1, 0, {}},
        {2000000000, 1, {}},
    };
    for (const Case& c : cases) {
        pc->OnSM_425(c.map, c.row);
        // Taking the record also empties it, so each comparison sees the result of one message.
        EXPECT_EQ(chattest::TakeCallsAndChatLines(), c.calls) << c.map << " " << c.row;
    }
    // Without a text section the line is the name and one blank.
    MemberImage plain("2\tHill\r\n");
    // This read also has to clear the two texts of the first image, or the old row 1 would follow
    // the blank.
    pc->ReadMapTable(plain.file);
    pc->OnSM_425(2, 1);
    EXPECT_EQ(chattest::TakeChatLines(), std::vector<std::string>{"Hill ,2"});
}

TEST_F(PcDataTablesTest, BuffTable) {
    // Thirty two-byte characters, so the 48 bytes kept are 24 whole ones.
    const std::string name60 = Cp("가나다라마바사아자차카타파하가나다라마바사아자차카타파하가나"); // 60 bytes
    std::string many;
    // Line i carries the value i, which makes entry 99 hold 99 and b99. The last five lines, 100
    // to 104, have to be dropped.
    for (int i = 0; i < 105; ++i)
        many += std::to_string(i) + "\t1\tb" + std::to_string(i) + "\r\n";
    struct Case {
        const char* name;
        std::string file;
        int entry;
        int value, minutes;
        std::string text;
    } cases[] = {
        {"timed state", "// c\r\n7\t30\tBoost\r\n", 0, 7, 30, "Boost"},
        {"duration 0: no timer", "1\t5\tA\r\n2\t0\tForever\r\n", 1, 2, 0, "Forever"},
        {"60-byte name cut to 48 bytes (49 would split a character)", "3\t10\t" + name60 + "\r\n", 0, 3, 10,
         name60.substr(0, 48)},
        {"49 single bytes kept, terminated", "3\t10\t" + std::string(60, 'x') + "\r\n", 0, 3, 10,
         std::string(49, 'x')},
        {"no name", "4\t9\r\n", 0, 4, 9, ""},
        {"minutes beyond 16 bits are clamped", "5\t70000\tBig\r\n", 0, 5, 65535, "Big"},
        {"an empty line ends the table", "1\t1\tA\r\n\r\n2\t2\tB\r\n", 1, 0, 0, ""},
        {"more than 100 lines: the last entry is line 100", many, 99, 99, 1, "b99"},
    };
    for (const Case& c : cases) {
        MemberImage image(c.file);
        // The table is global and is not cleared between cases here. The second case fills entry 1
        // with Forever, so the empty-line case, which expects entry 1 blank, also shows that a
        // read clears old entries.
        CPcManager::ReadItemBuffTable(image.file);
        const ItemBuffEntry& e = g_ItemBuffTable[c.entry];
        EXPECT_EQ(e.nValue, c.value) << c.name;
        EXPECT_EQ(e.wMinutes, c.minutes) << c.name;
        // strnlen keeps the comparison inside the field even if the terminator were lost; the next
        // check then demands a zero in the last byte.
        EXPECT_EQ(std::string(e.szName, strnlen(e.szName, sizeof(e.szName))), c.text) << c.name;
        EXPECT_EQ(e.szName[sizeof(e.szName) - 1], '\0') << c.name;
    }
}

TEST_F(PcDataTablesTest, LevelTips) {
    std::string many;
    // Line i starts with i, counted from 1, so entry 149 holds 150 and the last ten lines have to
    // be ignored.
    for (int i = 1; i <= 160; ++i)
        many += std::to_string(i) + "\t1\t2\t3\t4\t5\r\n";
    struct Case {
        const char* name;
        std::string file;
        int entry;
        std::vector<int> values;
    } cases[] = {
        {"six numbers", "// tips\r\n5\t1\t2\t4\t1\t9\r\n", 0, {5, 1, 2, 4, 1, 9}},
        {"fewer numbers leave zeros", "5\t1\r\n", 0, {5, 1, 0, 0, 0, 0}},
        {"an empty line ends the table", "1\t0\t0\t0\t0\t0\r\n\n3\t3\t3\t3\t3\t3\r\n", 1, {0, 0, 0, 0, 0, 0}},
        {"a line of separators ends the table",
         "1\t0\t0\t0\t0\t0\r\n\t\r\n3\t3\t3\t3\t3\t3\r\n",
         1,
         {0, 0, 0, 0, 0, 0}},
        {"150 entries at most", many, 149, {150, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        MemberImage image(c.file);
        // The second case reuses entry 0 after six numbers were stored there, so its zeros show
        // that values of an earlier read do not remain.
        CPcManager::ReadLevelTips(image.file);
        EXPECT_EQ(std::vector<int>(g_LevelTips[c.entry].nValues, g_LevelTips[c.entry].nValues + 6), c.values)
            << c.name;
    }
}

TEST_F(PcDataTablesTest, LoadersFindTheirFilesAndKeepTablesWhenMissing) {
    char tmpl[] = "/tmp/verholt-pctables-XXXXXX";
    // mkdtemp writes the final name into the array itself, so tmpl has to be writable and the path
    // may be taken from it only after this call.
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::filesystem::path dir = tmpl;
    // The buff table and the level tips are named with a leading '\'.
    fixtures::OpenPackArchive((dir / "main.cvf").string(),
                              {{"Etc\\map.dat", "1\tTown\r\n// t\r\nHere\r\n"},
                               {"interface\\item\\item_buff.dat", "8\t3\tQuick\r\n"},
                               {"leveltips.dat", "4\t1\t1\t1\t1\t1\r\n"}});
    pc->LoadMapTable();
    pc->LoadItemBuffTable();
    pc->LoadLevelTips();
    // One value from each table is enough to show that each loader opened its own member.
    EXPECT_STREQ(pc->GetMapName(1), "Town");
    EXPECT_STREQ(g_MapEntryText[0], "Here");
    EXPECT_STREQ(g_ItemBuffTable[0].szName, "Quick");
    EXPECT_EQ(g_LevelTips[0].nValues[0], 4);

    // An archive without members replaces the first one. The loaders now find no file, and they
    // have to give up before they clear anything.
    fixtures::OpenPackArchive((dir / "main.cvf").string(), {});
    pc->LoadMapTable();
    pc->LoadItemBuffTable();
    pc->LoadLevelTips();
    EXPECT_STREQ(pc->GetMapName(1), "Town");
    EXPECT_STREQ(g_ItemBuffTable[0].szName, "Quick");
    EXPECT_EQ(g_LevelTips[0].nValues[0], 4);
    // The archive lies in the directory removed next, and the file manager is global, so it is
    // closed first.
    g_FileManager.CloseAll();
    std::filesystem::remove_all(dir);
}

} // namespace
