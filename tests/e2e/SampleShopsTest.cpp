// The sample folder's item data as a player meets it: every NPC shop kind it
// stocks holds goods laid out so that no wide icon covers another good, and
// every item the test server's characters start with has a name and an icon.
#include "SampleRoad.h"
#include "app/RmwTable.h"
#include "pack/PackArchive.h"
#include "pack/PackFile.h"
#include "pack/TextTable.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace sampleshopstest {

namespace fs = std::filesystem;

struct Item {
    std::string name;
    int size = 0;
};

// Code -> name and size kind, from the sample's item table.
std::map<int, Item> ReadItems(CPackArchive& pack) {
    std::map<int, Item> items;
    CPackFile* file = pack.OpenFile("interface\\item\\Item_Index.dat");
    if (file == nullptr)
        return items;
    char line[1025];
    char* fields[3];
    bool bCount = false;
    while (file->ReadLine(line, 1024) != nullptr) {
        if (TextTableIsComment(line))
            continue;
        if (TextTableSplit(line, fields, 3) < 3) {
            bCount = true;
            continue;
        }
        if (!bCount) {
            bCount = true;
            continue;
        }
        items[TextTableNumber(fields[1])] = {fields[0], TextTableNumber(fields[2])};
    }
    pack.CloseFile(file);
    return items;
}

class SampleShopsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fixtures::WriteSampleFolder(game));
        ASSERT_NE(pack.Open((game / "main.cvf").c_str()), 0);
        items = ReadItems(pack);
        ASSERT_FALSE(items.empty());
    }

    e2e::TempFolder dir{"verholt-sample-shops"};
    const fs::path game = dir.path / "game";
    CPackArchive pack;
    std::map<int, Item> items;
};

TEST_F(SampleShopsTest, EveryShopKindHoldsGoodsThatDoNotCoverEachOther) {
    CPackFile* file = pack.OpenFile("interface\\item\\RMW.dat");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(ReadRmwTable(*file));
    pack.CloseFile(file);
    // The shops the sample names: 0..9 (run-sample's "shop 1113 3", the
    // shopkeeper's smith goods 1, the guild dungeon's 8, the scroll seller 9).
    for (int shop = 0; shop < 10; ++shop) {
        SCOPED_TRACE(shop);
        int goods = 0;
        for (int page = 0; page < 3; ++page)
            for (int slot = 0; slot < 70; ++slot) {
                const int code = RmwShopCode(shop, page, slot);
                if (code == 0)
                    continue;
                ++goods;
                ASSERT_TRUE(items.count(code)) << code << " has no item-table record";
                // One, two or three cells wide; 2 x 2 icons are drawn at half
                // size into one cell.
                const int size = items[code].size;
                const int width = size == 1 ? 2 : size == 2 ? 3 : 1;
                EXPECT_LE(slot % 7 + width, 7) << "the icon of " << code << " leaves its row";
                for (int k = 1; k < width && slot % 7 + k < 7; ++k)
                    EXPECT_EQ(RmwShopCode(shop, page, slot + k), 0)
                        << "the icon of " << code << " covers the good in cell " << slot + k;
            }
        EXPECT_GT(goods, 0) << "the shop sells nothing";
    }
}

TEST_F(SampleShopsTest, TheStartingItemsHaveNamesAndIcons) {
    // What the test server's characters wear and carry from the start: six
    // pieces by job (1000 + 100 x piece + job) for the creatable jobs, the
    // hand items by their model codes and the archer's ammunition.
    std::vector<int> codes = {0x01010001, 0x01011001, 0x01011201, 0x10003401, 3010, 3020};
    for (int job : {0, 4, 30})
        for (int piece = 0; piece < 6; ++piece)
            codes.push_back(1000 + 100 * piece + job);
    for (int code : codes) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(items.count(code)) << "no item-table record";
        EXPECT_NE(items[code].name, "0");
        char path[64];
        std::snprintf(path, sizeof(path), "interface\\item\\%09d.tga", code);
        CPackFile* icon = pack.OpenFile(path);
        EXPECT_NE(icon, nullptr) << "no icon " << path;
        if (icon != nullptr)
            pack.CloseFile(icon);
    }
}

} // namespace sampleshopstest
