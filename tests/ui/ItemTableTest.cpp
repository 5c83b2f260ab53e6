// The item table, the level table, the shop stock and the NPC shop pages,
// and the item names the system messages and slots show from the table.
#include "InterfaceResources.h"
#include "UiFixture.h"

#include "app/ErrorLog.h"
#include "app/RmwTable.h"
#include "pack/PackFile.h"
#include "platform/TextEncoding.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ItemIndexRecord.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The table and the messages hold Korean text as CP949 bytes, while the literals here are UTF-8.
// Inputs and expected values both go through this, so they are compared byte for byte.
std::string CpText(const char* utf8) {
    return plat::Cp949FromUtf8(utf8);
}

// A line of the item table: the name, then the numbers 2, 3, ... up to
// column nColumns (texts in columns 39..41 of a full line).
std::string ItemLine(const std::string& name, int nCode, int nColumns) {
    // Name and code are columns 1 and 2. Every later number is its column times ten, so a value
    // read back tells which column it came from: 230 is column 23.
    std::string line = name + "\t" + std::to_string(nCode);
    // The numbers stop at column 38 even for a longer line, since 39 to 41 are texts. They are
    // added only when nColumns is at least 41.
    for (int column = 3; column <= std::min(nColumns, 38); ++column)
        line += "\t" + std::to_string(column * 10);
    if (nColumns >= 41)
        line += "\tup five\tup eight\t" + CpText("설명 문장");
    return line + "\r\n";
}

// The tests write a table into an archive, let the global interface manager read it and check the
// fields it filled. What was loaded is released after each test, as the manager outlives the
// fixture.
class ItemTableTest : public uitest::UiFixture {
protected:
    void TearDown() override {
        uitest::ReleaseInterfaceResources(ui);
        uitest::UiFixture::TearDown();
    }
    CInterfaceManager& ui = g_InterfaceManager;
};

TEST_F(ItemTableTest, RecordsFieldForField) {
    // Comment lines stand before the count, before the first record, between records and at the
    // end, and none of them may use up a record. The three items end at columns 23, 41 and 30 to
    // show what the absent columns become.
    const std::string file = "// items\r\n3\r\n// comment before the first record\r\n" +
                             ItemLine(CpText("짧은 검"), 1001, 23) + "// between records\r\n" +
                             ItemLine("Long Bow", 1002, 41) + ItemLine("Cut", 1003, 30) + "// after\r\n";
    UseArchive({{"interface\\item\\Item_Index.dat", file}});
    ASSERT_TRUE(ui.Open_Item(""));
    ASSERT_EQ(ui.m_nItemIndexCount, 3);

    const ItemIndexRecord& a = ui.m_pItemIndex[0];
    EXPECT_STREQ(a.name, CpText("짧은 검").c_str()); // a space belongs to the name
    EXPECT_EQ(a.code, 1001);
    EXPECT_EQ(a.sizeKind, 30);
    EXPECT_EQ(a.requiredLevel, 40);
    EXPECT_EQ(a.jobClass, 50);
    EXPECT_EQ((std::vector<int>{a.value1, a.value4, a.powBonus, a.wisBonus, a.powRequired, a.wisRequired}),
              (std::vector<int>{60, 90, 100, 120, 130, 150}));
    // The names do not follow the column order here: columns 16 to 18 fill value7 to value9,
    // columns 19 and 20 fill value5 and value6, and column 21 fills value10.
    EXPECT_EQ((std::vector<int>{a.value7, a.value8, a.value9, a.value5, a.value6, a.value10}),
              (std::vector<int>{160, 170, 180, 190, 200, 210}));
    EXPECT_EQ(a.itemClass, 220);
    EXPECT_EQ(a.upgradeClass, 230);
    // The optional values begin at column 24, so index 2 is column 26. It becomes -1 when absent
    // because 0 would be a value of its own; the others become 0.
    for (int i = 0; i < ItemIndexRecord::kOptionalCount; ++i)
        EXPECT_EQ(a.optional[i], i == 2 ? -1 : 0) << i; // without column 26: no skill
    EXPECT_EQ(a.extraRequired, 0);
    EXPECT_STREQ(a.text1, "");
    EXPECT_STREQ(a.text3, "");
    EXPECT_EQ(a.unfilled[0] | a.unfilled[1], 0);
    // Reading the table loads no pictures; the pointers stay empty.
    EXPECT_FALSE(a.pIcon);
    EXPECT_FALSE(a.pCursorIcon);

    const ItemIndexRecord& b = ui.m_pItemIndex[1];
    EXPECT_EQ(b.code, 1002);
    EXPECT_EQ(b.upgradeClass, 230);
    EXPECT_EQ(b.optional[0], 240);
    // Index 13 is column 37, the last optional value; column 38 goes to extraRequired.
    EXPECT_EQ(b.optional[13], 370);
    EXPECT_EQ(b.extraRequired, 380);
    EXPECT_STREQ(b.text1, "up five");
    EXPECT_STREQ(b.text2, "up eight");
    EXPECT_STREQ(b.text3, CpText("설명 문장").c_str());

    const ItemIndexRecord& c = ui.m_pItemIndex[2]; // ends after column 30
    // Column 30 is index 24 + 6. The line ends there, so index 7 is the first to keep its default.
    EXPECT_EQ(c.optional[6], 300);
    EXPECT_EQ(c.optional[7], 0);
    EXPECT_EQ(c.extraRequired, 0);

    // The result points into the table's own array and not to a copy. An unknown code gives null,
    // which callers have to check.
    EXPECT_EQ(ui.FindItemIndex(1002), &b);
    EXPECT_EQ(ui.FindItemIndex(9999), nullptr);
}

TEST_F(ItemTableTest, CountsAndEndsOfTheTable) {
    const std::string three = ItemLine("A", 1, 23) + ItemLine("B", 2, 23) + ItemLine("C", 3, 23);
    // A false result does not mean an empty table: when a record line has no field, the count
    // stays at 3 and the records before that line are kept. A count outside the accepted range
    // leaves no table and logs one line, whereas a missing file or an empty count line logs
    // nothing.
    struct Case {
        const char* name;
        std::string file; // "" : no member
        bool result;
        int count;              // m_nItemIndexCount afterwards
        std::vector<int> codes; // codes of the records in order
        int errorLines;
    } cases[] = {
        {"missing file", "", false, 0, {}, 0},
        {"empty file", "// only a comment\r\n", false, 0, {}, 0},
        {"empty count line", "\t\r\n" + three, false, 0, {}, 0},
        {"count 0", "0\r\n" + three, false, 0, {}, 1},
        {"count -1", "-1\r\n" + three, false, 0, {}, 1},
        {"count 100000", "100000\r\n" + three, false, 0, {}, 1},
        {"lines after the count are ignored", "2\r\n" + three, true, 2, {1, 2}, 0},
        {"fewer lines than the count", "5\r\n" + three, true, 5, {1, 2, 3, 0, 0}, 0},
        {"a line without a field stops with false",
         "3\r\n" + ItemLine("A", 1, 23) + "\t\r\n" + ItemLine("C", 3, 23),
         false,
         3,
         {1, 0, 0},
         0},
        {"an empty line ends the file",
         "3\r\n" + ItemLine("A", 1, 23) + "\n" + ItemLine("C", 3, 23),
         true,
         3,
         {1, 0, 0},
         0},
        {"a leading tab does not make an empty field", "1\r\n\tX\t7\r\n", true, 1, {7}, 0},
    };
    for (const Case& c : cases) {
        // Opening the logs anew for each case lets errorLines be the number for that case alone.
        CloseErrorLogs();
        ASSERT_EQ(OpenErrorLogs(), 1);
        if (c.file.empty())
            UseArchive({});
        else
            UseArchive({{"interface\\item\\Item_Index.dat", c.file}});
        EXPECT_EQ(ui.Open_Item(""), c.result) << c.name;
        ASSERT_EQ(ui.m_nItemIndexCount, c.count) << c.name;
        std::vector<int> codes;
        for (int i = 0; i < ui.m_nItemIndexCount; ++i)
            codes.push_back(ui.m_pItemIndex[i].code);
        EXPECT_EQ(codes, c.codes) << c.name;
        // The array exists exactly when the count is above 0, so a loop up to the count needs no
        // null check.
        EXPECT_EQ(ui.m_pItemIndex == nullptr, c.count == 0) << c.name;
        const auto lines = ErrorLines();
        EXPECT_EQ(static_cast<int>(lines.size()), c.errorLines) << c.name;
        if (c.errorLines > 0) {
            EXPECT_NE(lines[0].find("Item_Index.dat: record count"), std::string::npos) << lines[0];
        }
    }
}

TEST_F(ItemTableTest, OverlongTextsAreCutAtACharacterBoundary) {
    // The Korean character takes two bytes in CP949, so a cut at an odd length would leave half of
    // one at the end.
    std::string korean;
    while (korean.size() < 600)
        korean += CpText("가");
    std::string line = korean.substr(0, 100) + "\t5";
    // Fills columns 3 to 38, so that the three long texts land in columns 39 to 41.
    for (int column = 3; column <= 38; ++column)
        line += "\t1";
    line += "\t" + std::string(40, 'u') + "\t" + korean.substr(0, 40) + "\t" + korean + "\r\n";
    UseArchive({{"interface\\item\\Item_Index.dat", "1\r\n" + line}});
    ASSERT_TRUE(ui.Open_Item(""));
    const ItemIndexRecord& r = ui.m_pItemIndex[0];
    // The Korean texts end at even lengths, 62, 30 and 510, with whole characters only. The
    // single-byte text can use 31.
    EXPECT_EQ(std::strlen(r.name), 62u);
    EXPECT_EQ(std::strlen(r.text1), 31u);
    EXPECT_EQ(std::strlen(r.text2), 30u);
    EXPECT_EQ(std::strlen(r.text3), 510u);
    // The code follows the overlong name and is still read correctly: the rest of a cut text is
    // skipped and does not slip into the next column.
    EXPECT_EQ(r.code, 5);
}

TEST_F(ItemTableTest, LevelTable) {
    std::string many = "// level\texperience\r\n";
    // One step of 10000000000 is already more than 32 bits hold, so the values show that the whole
    // path is 64-bit.
    for (int i = 0; i < 510; ++i)
        many += std::to_string(i) + "\t" + std::to_string(int64_t{i} * 10000000000) + "\r\n";
    UseArchive({{"nb.dat", many}});
    EXPECT_TRUE(ui.LoadLevelTable(""));
    EXPECT_EQ(ui.m_LevelTable[0], 0);
    EXPECT_EQ(ui.m_LevelTable[1], 10000000000);
    EXPECT_EQ(ui.m_LevelTable[500], 5000000000000);

    const struct {
        const char* name;
        std::string file;
        bool result;
        // Only the start of the table is compared. Zeros at the end of a list show that entries of
        // the table loaded before are cleared; "z" without a second field also gives 0.
        std::vector<int64_t> first;
    } cases[] = {
        {"first field ignored, // skipped", "x\t5\r\n// c\r\ny\t-7\r\nz\r\n", true, {5, -7, 0, 0}},
        {"an empty line ends it", "a\t1\r\n\r\nb\t2\r\n", true, {1, 0}},
        {"only comments", "// nothing\r\n", false, {0}},
        {"clamped to 64 bits",
         "a\t99999999999999999999\r\nb\t-99999999999999999999\r\n",
         true,
         {INT64_MAX, INT64_MIN}},
    };
    for (const auto& c : cases) {
        UseArchive({{"nb.dat", c.file}});
        EXPECT_EQ(ui.LoadLevelTable(""), c.result) << c.name;
        EXPECT_EQ(std::vector<int64_t>(ui.m_LevelTable, ui.m_LevelTable + c.first.size()), c.first) << c.name;
    }
    UseArchive({});
    EXPECT_FALSE(ui.LoadLevelTable(""));
    // The last case left INT64_MAX here, so 0 shows that the table is cleared even when the file
    // is missing.
    EXPECT_EQ(ui.m_LevelTable[0], 0);
}

TEST_F(ItemTableTest, NpcShopGridFromTheStockTable) {
    // Shop 1 full (rows 30..59 with a code in every column), shop 2 loaded
    // to its page 1 only (rows 60..70), shop 0 with one code.
    std::string stock = "// stock\r\n9\t0\t0\t0\t0\t0\t0\r\n";
    // A shop takes 30 rows, 3 pages of 10 rows with 7 columns. These zero rows complete shop 0, so
    // that shop 1 starts at row 30.
    for (int row = 1; row < 30; ++row)
        stock += "0\t0\t0\t0\t0\t0\t0\r\n";
    for (int row = 30; row <= 70; ++row) {
        // The code carries its own place: row 41, column 1 gives 100411.
        for (int col = 0; col < 7; ++col)
            stock += std::to_string(100000 + row * 10 + col) + (col < 6 ? "\t" : "\r\n");
    }
    UseArchive({{"interface\\item\\RMW.dat", stock}});
    ASSERT_TRUE(LoadRmwTable());
    // The grid is placed from this control's position. The first slot lies 9 to the right and 8
    // below, at 109, 58, and the slots follow 31 pixels apart.
    ui.m_pInterfaceMenu[9].m_Controls[0].m_fX = 100.0f;
    ui.m_pInterfaceMenu[9].m_Controls[0].m_fY = 50.0f;

    ui.FillNpcShopGrid(1);
    EXPECT_EQ(ui.m_nNpcShopId, 1);
    for (int p = 0; p < 3; ++p) {
        for (int s = 0; s < 70; ++s) {
            const CItemSlot& slot = ui.m_NpcShop[p].slots[s];
            // Slot s lies in row s / 7 and column s % 7 of its page. For page 1, slot 8, that is
            // row 30 + 10 + 1 = 41 and column 1, so 100411.
            EXPECT_EQ(slot.m_Item.nItemCode, 100000 + (30 + 10 * p + s / 7) * 10 + s % 7) << p << " " << s;
            EXPECT_EQ(ui.m_NpcShop[p].cells[s].occupied, 1);
            EXPECT_EQ(ui.m_NpcShop[p].cells[s].ownerSlot, s);
            EXPECT_EQ(slot.m_nX, s % 7 * 31 + 109);
            EXPECT_EQ(slot.m_nY, s / 7 * 31 + 58);
        }
    }

    // A slot that holds an item keeps it; the rest of the pages are refilled.
    ui.ClearNpcShopPages();
    EXPECT_EQ(ui.m_NpcShop[0].slots[0].m_Item.nItemCode, 0);
    EXPECT_EQ(ui.m_NpcShop[0].cells[0].occupied, -1);
    ui.m_NpcShop[0].slots[0].m_Item.nItemCode = 55;
    ui.m_NpcShop[0].slots[0].m_Item.nSerial = 77;
    ui.FillNpcShopGrid(2);
    EXPECT_EQ(ui.m_NpcShop[0].slots[0].m_Item.nItemCode, 55);
    EXPECT_EQ(ui.m_NpcShop[0].slots[0].m_Item.nSerial, 77);
    // Shop 2 starts at row 60, so slot 1 of its first page is row 60, column 1.
    EXPECT_EQ(ui.m_NpcShop[0].slots[1].m_Item.nItemCode, 100601);
    EXPECT_EQ(ui.m_NpcShop[1].slots[0].m_Item.nItemCode, 100700); // row 70, the last loaded
    EXPECT_EQ(ui.m_NpcShop[1].slots[7].m_Item.nItemCode, 0);      // row 71 not loaded
    EXPECT_EQ(ui.m_NpcShop[1].cells[7].occupied, -1);
    EXPECT_EQ(ui.m_NpcShop[2].slots[0].m_Item.nItemCode, 0);

    // Shops past the loaded rows and out of range fill nothing.
    for (int shop : {3, 255, 256, -1}) {
        ui.ClearNpcShopPages();
        ui.FillNpcShopGrid(shop);
        EXPECT_EQ(ui.m_nNpcShopId, shop);
        for (const CNpcShopPage& page : ui.m_NpcShop)
            for (const CItemSlot& slot : page.slots)
                ASSERT_EQ(slot.m_Item.nItemCode, 0) << shop;
    }
    ui.ClearNpcShopPages();
    ui.FillNpcShopGrid(0);
    EXPECT_EQ(ui.m_NpcShop[0].slots[0].m_Item.nItemCode, 9);
    // A code of 0 in the stock leaves its cell free, so only slot 0 is taken.
    EXPECT_EQ(ui.m_NpcShop[0].cells[1].occupied, -1);
}

TEST_F(ItemTableTest, StockTableReading) {
    std::string full;
    // Every row holds its number plus one, and five rows more than fit are written.
    for (int row = 0; row < RmwTable::kRows + 5; ++row)
        full += std::to_string(row + 1) + "\r\n";
    const struct {
        const char* name;
        std::string file;
        bool result;
        int rows;
    } cases[] = {
        {"short rows fill with 0", "// c\r\n1\t2\r\n3\t4\t5\t6\t7\t8\t9\t10\r\n", true, 2},
        {"a line without a field stops with false", "1\r\n\t\r\n2\r\n", false, 1},
        {"rows past 256 shops are not stored", full, true, RmwTable::kRows},
    };
    for (const auto& c : cases) {
        UseArchive({{"interface\\item\\RMW.dat", c.file}});
        EXPECT_EQ(LoadRmwTable(), c.result) << c.name;
        EXPECT_EQ(g_RmwTable.nRows, c.rows) << c.name;
    }
    // Depends on the full table being the last case. The last row still holds its own number, so
    // the five extra rows did not overwrite it.
    EXPECT_EQ(g_RmwTable.codes[RmwTable::kRows - 1][0], RmwTable::kRows);
    UseArchive({{"interface\\item\\RMW.dat", "1\t2\r\n3\t4\t5\t6\t7\t8\t9\t10\r\n"}});
    ASSERT_TRUE(LoadRmwTable());
    EXPECT_EQ(RmwShopCode(0, 0, 1), 2);
    // The row has only two fields; the columns after them read as 0.
    EXPECT_EQ(RmwShopCode(0, 0, 2), 0);
    EXPECT_EQ(RmwShopCode(0, 0, 13), 9); // row 1, column 6: the eighth field is not read
    UseArchive({});
    EXPECT_FALSE(LoadRmwTable());
}

TEST_F(ItemTableTest, NamesFromTheTable) {
    UseArchive({{"interface\\item\\Item_Index.dat",
                 "2\r\n" + ItemLine(CpText("붉은 물약"), 700, 23) + ItemLine("Dagger", 701, 41)}});
    ASSERT_TRUE(ui.Open_Item(""));
    EXPECT_STREQ(ui.GetItemIndexName(700), CpText("붉은 물약").c_str());
    // The two lookups differ for an unknown code: this one gives null, while CItemSlot::GetName
    // gives an empty string that can be used directly.
    EXPECT_EQ(ui.GetItemIndexName(5), nullptr);
    EXPECT_STREQ(CItemSlot::GetName(701), "Dagger");
    EXPECT_STREQ(CItemSlot::GetName(5), "");
    // Column 14 of the line, hence 140.
    EXPECT_EQ(CItemSlot::GetRequiredDex(701), 140);

    // System message 186 names the private-shop item with the serial being bought.
    SysMsgEntry& entry = ui.m_SysMsgTable[186];
    const std::string text = CpText("[name] 을(를) 사시겠습니까?");
    // The copy below brings no terminator of its own. The zeros written first end the text, which
    // therefore has to be shorter than szText.
    std::memset(entry.szText, 0, sizeof(entry.szText));
    std::memcpy(entry.szText, text.data(), text.size());
    entry.byKind = 0;
    // The item is found by its serial, 31, and its code, 700, then leads to the name in the table.
    ui.m_PrivateShop.m_PrivateShopGrid[4].m_Item = {700, 31, 0, 0, {}};
    ui.m_nShopBuySerial = 31;
    ui.ShowSystemMessage(186);
    EXPECT_STREQ(ui.m_NoticePanel.Channel(0).szText,
                 CpText("[name] 을(를) 사시겠습니까?").c_str()); // first word kept
    std::memset(entry.szText, 0, sizeof(entry.szText));
    const std::string second = CpText("상점 [name] 구매");
    std::memcpy(entry.szText, second.data(), second.size());
    // Here [name] is not the first word and is replaced by the item's name.
    ui.ShowSystemMessage(186);
    EXPECT_STREQ(ui.m_NoticePanel.Channel(0).szText, CpText("상점 붉은 물약 구매").c_str());
    // No item in the shop has serial 32, so [name] is replaced by nothing and the spaces on both
    // sides of it remain.
    ui.m_nShopBuySerial = 32;
    ui.ShowSystemMessage(186);
    EXPECT_STREQ(ui.m_NoticePanel.Channel(0).szText, CpText("상점  구매").c_str());
    ui.m_PrivateShop = {};
    // The message table belongs to the global manager, so the borrowed entry is zeroed for the
    // tests that follow.
    std::memset(&entry, 0, sizeof(entry));
}

} // namespace
