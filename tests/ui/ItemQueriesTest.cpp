// The item table's queries, the bit fields of item codes and the own
// character's usability tests.
#include "InterfaceResources.h"
#include "UiFixture.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/ItemCodeLookup.h"
#include "ui/windows/ItemIndexRecord.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// One line of the item table by column number (1..41); numbers default to
// 0 and the three texts to "0".
struct ItemLineBuilder {
    // Column n sits at c[n - 1], so Set and Text take the table's own numbering and need nColumn
    // within 1..41; nothing checks it.
    std::vector<std::string> c;
    ItemLineBuilder(const std::string& name, int nCode) : c(41, "0") {
        c[0] = name;
        c[1] = std::to_string(nCode);
    }
    ItemLineBuilder& Set(int nColumn, int nValue) {
        c[static_cast<size_t>(nColumn - 1)] = std::to_string(nValue);
        return *this;
    }
    ItemLineBuilder& Text(int nColumn, const std::string& text) {
        c[static_cast<size_t>(nColumn - 1)] = text;
        return *this;
    }
    // Joins the first nColumns cells with tabs. Str(23) ends the line after column 23, so a value
    // set in column 24 or later is silently left out; tests that need those columns must call
    // Str() with its default.
    std::string Str(int nColumns = 41) const {
        std::string line;
        for (int i = 0; i < nColumns; ++i)
            line += (i > 0 ? "\t" : "") + c[static_cast<size_t>(i)];
        return line + "\r\n";
    }
};

// Lays the file out as a heading line, the record count and then the records. The count comes from
// the vector, so it always agrees with the lines that follow.
std::string ItemTableFile(const std::vector<std::string>& lines) {
    std::string file = "// test items\r\n" + std::to_string(lines.size()) + "\r\n";
    for (const std::string& line : lines)
        file += line;
    return file;
}

// Everything these tests touch lives in globals (the interface manager, the own character, the
// horse list, the settings), so one test's values would reach the next. The fixture therefore puts
// that state back both before and after each test.
class ItemQueriesTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        uitest::UiFixture::SetUp();
        ResetItemState();
    }
    // Undoes SetUp in reverse: the item state and interface resources go while the base fixture is
    // still up, and the base is torn down last.
    void TearDown() override {
        ResetItemState();
        uitest::ReleaseInterfaceResources(ui);
        uitest::UiFixture::TearDown();
    }
    // Clears the state that the tests set and the queries may read. A test that changes another
    // global has to restore it itself or add it here, as the horse test does with its horse entry.
    void ResetItemState() {
        for (CInventoryPage& page : ui.m_Inventory)
            page = {};
        ui.m_TradeOwn = {};
        ui.m_UpgradeWindow = {};
        for (auto& group : ui.m_Charm.groups)
            for (CItemSlot& slot : group)
                slot = {};
        ui.m_PrivateShop = {};
        for (CItemSlot& slot : ui.m_AutoPlay.m_Potions)
            slot = {};
        ui.m_HeldItem = {};
        ui.m_Status = {};
        std::fill(std::begin(ui.m_StatusValues), std::end(ui.m_StatusValues), 0);
        ui.m_nTooltipCompareMode = 0;
        ui.m_bTooltipPreview = 0;
        for (auto& t : ui.m_pInvenTex)
            t.reset();
        // The upgrade test copies its text into this entry without a terminator and relies on
        // these zeros to end it.
        std::memset(&ui.m_SysMsgTable[332], 0, sizeof(ui.m_SysMsgTable[332]));
        ui.m_pInterfaceMenu[55].m_bShown = 0;
        g_Pc.m_MyEntry.nJob = 0;
        // -1 means no current horse; the horse level test starts from this state.
        g_HorseList.m_nCurrent = -1;
        g_App.m_Settings.bySysMouse = 1;
        // Tests switch the lookup off to compare it with the plain walk, and a failed assertion
        // could leave it off for the next test.
        ItemCodeLookup::SetEnabled(true);
    }
    // Puts the lines into an archive as the item table, next to any other members given, and has
    // the manager read it. The records keep the order of the lines, so a line's position is the
    // index FindIndex answers. The ASSERT needs a void function and on failure leaves only this
    // helper, not the calling test.
    void UseItems(const std::vector<std::string>& lines, const uitest::Members& more = {}) {
        uitest::Members members = more;
        members.emplace_back("interface\\item\\Item_Index.dat", ItemTableFile(lines));
        UseArchive(members);
        ASSERT_TRUE(ui.Open_Item(""));
    }
    CInterfaceManager& ui = g_InterfaceManager;
};

constexpr int kFull = 0x10001001;   // category 1
constexpr int kShort = 0x10002002;  // 23 columns
constexpr int kAbsent = 0x10005555; // not in the table

TEST_F(ItemQueriesTest, EveryQueryAnswersTheFirstRecordOrItsDefault) {
    ItemLineBuilder full("Long Sword", kFull);
    // Each column holds ten times its own number, so an answer names the column it came from: 240
    // is column 24. A query reading the neighbouring column would answer 230 or 250 and fail.
    for (int column = 3; column <= 38; ++column)
        full.Set(column, column * 10);
    full.Set(5, 7).Text(39, "up one").Text(40, "up two").Text(41, "long text");
    ItemLineBuilder twin("Twin", kFull); // the same code later: never answered
    // All ones, a value that kFull is not expected to give for any query, so an answer taken from
    // the later record shows up at once.
    for (int column = 3; column <= 38; ++column)
        twin.Set(column, 1);
    ItemLineBuilder shortLine("Short", kShort);
    shortLine.Set(4, 12);
    // The short line comes first so that kFull has index 1; an index of 0 could be mistaken for a
    // zeroed result.
    UseItems({shortLine.Str(23), full.Str(), twin.Str()});

    struct Query {
        const char* name;
        std::function<int(int)> query;
        int full;   // the answer for kFull
        int absent; // the default
    };
    const Query queries[] = {
        {"FindIndex", CItemSlot::FindIndex, 1, -1},
        {"GetSizeKind", CItemSlot::GetSizeKind, 30, 0},
        {"GetRequiredLevel", CItemSlot::GetRequiredLevel, 40, 0},
        {"GetJobClass", CItemSlot::GetJobClass, 7, -1},
        {"GetStatValue1", CItemSlot::GetStatValue1, 60, 0},
        {"GetStatValue2", CItemSlot::GetStatValue2, 70, 0},
        {"GetStatValue3", CItemSlot::GetStatValue3, 80, 0},
        {"GetStatValue4", CItemSlot::GetStatValue4, 90, 0},
        {"GetPowBonus", CItemSlot::GetPowBonus, 100, 0},
        {"GetDexBonus", CItemSlot::GetDexBonus, 110, 0},
        {"GetWisBonus", CItemSlot::GetWisBonus, 120, 0},
        {"GetRequiredPow", CItemSlot::GetRequiredPow, 130, 0},
        {"GetRequiredDex", CItemSlot::GetRequiredDex, 140, 0},
        {"GetRequiredWis", CItemSlot::GetRequiredWis, 150, 0},
        {"GetStatValue7", CItemSlot::GetStatValue7, 160, 0},
        {"GetStatValue8", CItemSlot::GetStatValue8, 170, 0},
        {"GetStatValue9", CItemSlot::GetStatValue9, 180, 0},
        {"GetStatValue5", CItemSlot::GetStatValue5, 190, 0},
        {"GetStatValue6", CItemSlot::GetStatValue6, 200, 0},
        {"GetStatValue10", CItemSlot::GetStatValue10, 210, 0},
        {"GetItemClass", CItemSlot::GetItemClass, 220, 0},
        {"GetUpgradeTargetKind", CItemSlot::GetUpgradeTargetKind, 240, 0},
        {"GetOptional2", CItemSlot::GetOptional2, 250, 0},
        {"GetBoostSkill", CItemSlot::GetBoostSkill, 260, -1},
        {"GetOptional4", CItemSlot::GetOptional4, 270, 0},
        {"GetOptional9", CItemSlot::GetOptional9, 320, 0},
        {"GetOptional14", CItemSlot::GetOptional14, 370, 0},
        {"GetExtraRequired", CItemSlot::GetExtraRequired, 380, 0},
        {"GetUpgradeClass", CItemSlot::GetUpgradeClass, 230, -1},
    };
    // The lookup may change only the speed, never an answer, so the whole list runs with it on and
    // then off. It stays off for the rest of the test, released table included.
    for (bool bLookup : {true, false}) {
        ItemCodeLookup::SetEnabled(bLookup);
        for (const Query& q : queries) {
            EXPECT_EQ(q.query(kFull), q.full) << q.name << " lookup " << bLookup;
            EXPECT_EQ(q.query(kAbsent), q.absent) << q.name << " lookup " << bLookup;
            // Code 0, as in an empty slot, has no record here and must get the same default as any
            // other unknown code.
            EXPECT_EQ(q.query(0), q.absent) << q.name << " code 0";
        }
        EXPECT_STREQ(CItemSlot::GetName(kFull), "Long Sword");
        EXPECT_STREQ(CItemSlot::GetText1(kFull), "up one");
        EXPECT_STREQ(CItemSlot::GetText2(kFull), "up two");
        EXPECT_STREQ(CItemSlot::GetText3(kFull), "long text");
        for (auto text : {CItemSlot::GetText1, CItemSlot::GetText2, CItemSlot::GetText3})
            EXPECT_STREQ(text(kAbsent), "0");
        EXPECT_STREQ(CItemSlot::GetName(kAbsent), "");
        // The two name queries differ for an unknown code: GetName gives an empty string that can
        // be printed, GetItemIndexName gives null, which a caller has to test for.
        EXPECT_EQ(ui.GetItemIndexName(kAbsent), nullptr);
        EXPECT_EQ(CItemSlot::GetIcon(kAbsent), nullptr);
        EXPECT_EQ(CItemSlot::GetCursorIcon(kAbsent), nullptr);
    }
    // A line without column 26 boosts no skill; its other columns are 0.
    EXPECT_EQ(CItemSlot::GetBoostSkill(kShort), -1);
    // The target kind is column 24, just past the end of this 23-column line.
    EXPECT_EQ(CItemSlot::GetUpgradeTargetKind(kShort), 0);
    EXPECT_EQ(CItemSlot::GetRequiredLevel(kShort), 12);
    // A record whose line has no text columns answers an empty text, while a code without any
    // record answers "0" above. Code that hides a missing text has to allow for both.
    EXPECT_STREQ(CItemSlot::GetText1(kShort), "");

    // Out-of-range optional numbers read nothing.
    EXPECT_EQ(CItemSlot::GetOptional(3, kFull), 0);
    // GetOptional4 reads column 27 and GetOptional14 column 37, so number 15 would fall on column
    // 38, which holds 380 here. The 0 shows that the range is checked before the column is read.
    EXPECT_EQ(CItemSlot::GetOptional(15, kFull), 0);

    // Released: every query answers its default.
    ui.ReleaseItemTable();
    EXPECT_EQ(CItemSlot::FindIndex(kFull), -1);
    EXPECT_EQ(CItemSlot::GetJobClass(kFull), -1);
}

TEST_F(ItemQueriesTest, LookupIndexFindsTheFirstRecordOfEachCode) {
    // Codes in an order a sorted index would change, duplicates included.
    const int codes[] = {50, 7, 50, -3, 7, 0x7FFFFFFF, static_cast<int>(0x80000000u), 7, 12};
    std::vector<std::string> lines;
    // The name and the position carry the same number: record i is "n" followed by i.
    for (int i = 0; i < static_cast<int>(std::size(codes)); ++i)
        lines.push_back(ItemLineBuilder("n" + std::to_string(i), codes[i]).Str(23));
    UseItems(lines);
    // The walk through the table gives the reference answer and the lookup must repeat it. The
    // probes include both ends of the int range, where a comparison by subtraction would overflow,
    // and 8, 0 and -1, which no record has.
    for (int probe : {50, 7, -3, 0x7FFFFFFF, static_cast<int>(0x80000000u), 12, 8, 0, -1}) {
        ItemCodeLookup::SetEnabled(false);
        const int walked = CItemSlot::FindIndex(probe);
        ItemCodeLookup::SetEnabled(true);
        EXPECT_EQ(CItemSlot::FindIndex(probe), walked) << probe;
    }
    // The fixed answers guard against both ways being wrong alike: 50 stands at 0 and 2, 7 at 1, 4
    // and 7, and 12 only at 8.
    EXPECT_EQ(CItemSlot::FindIndex(50), 0);
    EXPECT_EQ(CItemSlot::FindIndex(7), 1);
    EXPECT_EQ(CItemSlot::FindIndex(12), 8);

    // A record changed after the read is found by its new code.
    ui.m_pItemIndex[8].code = 99;
    // Record 8 was the only one with code 12, so a position remembered from the read must be
    // checked against the record's present code before it is answered.
    EXPECT_EQ(CItemSlot::FindIndex(12), -1);
    ui.m_pItemIndex[0].code = 5;
    // With record 0 changed, the answer moves on to the next record with code 50, at index 2,
    // instead of becoming -1.
    EXPECT_EQ(CItemSlot::FindIndex(50), 2);

    // A table made by hand is walked.
    ui.ReleaseItemTable();
    ui.m_pItemIndex = std::make_unique<ItemIndexRecord[]>(2);
    ui.m_pItemIndex[1].code = 44;
    // No reader ran for this array, so the count has to be set by hand along with it. The lookup
    // is still enabled at this point, yet the record must be found.
    ui.m_nItemIndexCount = 2;
    EXPECT_EQ(CItemSlot::FindIndex(44), 1);
}

TEST_F(ItemQueriesTest, CodeBitFields) {
    constexpr int kTier13 = 0x1000D001;    // bits 12..15 = 13
    constexpr int kTier13Alt = 0x1000D002; // the same kind, Dex column 1
    constexpr int kKind11 = 0x1000B001;
    // The two kind 13 records differ in column 14, the required Dex. That alone moves the tier
    // from 2 to 6, so GetCodeTier needs the table and not just the code's bits.
    UseItems({ItemLineBuilder("bridle", kTier13).Str(23),
              ItemLineBuilder("bridle b", kTier13Alt).Set(14, 1).Str(23),
              ItemLineBuilder("other", kKind11).Str(23)});
    // The category is in bits 16..19: 1 is category 1, 13 and 15 are the special ones, 14 is not.
    // GetSubKind11 wants 11 in bits 8..11 and then goes by bits 12..15: 7, 10 and 11 give 6, 7 and
    // 8. So 0x1000AB00 gives 7, while 0x10009B00 fails on its kind and 0x1000BA00 on bits 8..11.
    struct Case {
        int code;
        bool category1;
        int special;
        int tier;
        int subKind11;
    } cases[] = {
        {0x10010000, true, 0, 0, -1},   {0x100D0000, false, 13, 0, -1},
        {0x100F0000, false, 15, 0, -1}, {0x100E0000, false, 0, 0, -1},
        {kTier13, false, 0, 2, -1},     {kTier13Alt, false, 0, 6, -1},
        {0x1000C123, false, 0, 0, -1}, // kind 12, not in the table
        {kKind11, false, 0, 0, -1},    // kind 11 and below: no tier
        {0x10007B00, false, 0, 0, 6},   {0x1000AB00, false, 0, 0, 7},
        {0x1000BB00, false, 0, 0, 8},   {0x10009B00, false, 0, 0, -1},
        {0x1000BA00, false, 0, 0, -1},  {static_cast<int>(0xFFFFFFFFu), false, 15, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CItemSlot::IsCategory1Code(c.code), c.category1) << std::hex << c.code;
        EXPECT_EQ(CItemSlot::GetSpecialCategory(c.code), c.special) << std::hex << c.code;
        EXPECT_EQ(CItemSlot::GetCodeTier(c.code), c.tier) << std::hex << c.code;
        EXPECT_EQ(CItemSlot::GetSubKind11(c.code), c.subKind11) << std::hex << c.code;
    }

    uint8_t out[5] = {};
    CItemSlot::SplitOptionBits(0x7ABCDEF5, out);
    // 0x7ABCDEF5: bits 0..3 5, 4..7 15, 8..12 30, 13..17 6, 18..23 47
    EXPECT_EQ(std::vector<int>(out, out + 5), (std::vector<int>{0x5, 0xF, 0x1E, 0x06, 0x2F}));
    // All ones give the largest value of each field and so its width: 4, 4, 5, 5 and 6 bits, 24 in
    // all. The top 8 bits are dropped, and a negative code must not spill its sign into a field.
    CItemSlot::SplitOptionBits(-1, out);
    EXPECT_EQ(std::vector<int>(out, out + 5), (std::vector<int>{15, 15, 31, 31, 63}));
}

TEST_F(ItemQueriesTest, CostLevelAndUpgradeBonus) {
    constexpr int kCat1High = 0x10010001, kCat1Low = 0x10010002, kOtherLow = 0x10020001,
                  kOtherHigh = 0x10020002;
    UseItems({ItemLineBuilder("a", kCat1High).Set(4, 300).Str(23),
              ItemLineBuilder("b", kCat1Low).Set(4, 5).Str(23),
              ItemLineBuilder("c", kOtherLow).Set(4, 15).Str(23),
              ItemLineBuilder("d", kOtherHigh).Set(4, 101).Str(23)});
    // The category changes the scale: level 300 gives 250 in category 1, while 101 gives 50
    // outside it. Level 5 is raised to 10, and an absent code, whose required level reads as 0,
    // gets 10 as well.
    EXPECT_EQ(CItemSlot::GetCostLevel(kCat1High), 250);
    EXPECT_EQ(CItemSlot::GetCostLevel(kCat1Low), 10);
    EXPECT_EQ(CItemSlot::GetCostLevel(kOtherLow), 10);
    EXPECT_EQ(CItemSlot::GetCostLevel(kOtherHigh), 50);
    EXPECT_EQ(CItemSlot::GetCostLevel(kAbsent), 10);

    const struct {
        // Category 1 grows with level x (level + 1), other codes with value x level / 10, both cut
        // towards zero: -25 at level 3 is -75 / 10 = -7. The code alone picks the formula, so
        // kAbsent still gives 7. The last row would be 51,000,000,000 and is held at INT32_MAX.
        int code, value, level, bonus;
    } bonuses[] = {
        {kCat1High, 10, 3, 3},    // 3 x 4 x 10 x 0.025 + 0.5 = 3.5
        {kOtherLow, 25, 3, 7},    // 75 / 10
        {kCat1High, 40, 0, 0},    // 0.5 truncated
        {kCat1High, 100, 9, 225}, // 9 x 10 x 100 x 0.025 + 0.5 = 225.5
        {kOtherLow, -25, 3, -7},  {kAbsent, 25, 3, 7}, {kOtherLow, 2000000000, 255, INT32_MAX}, // no wrap
    };
    for (const auto& b : bonuses)
        EXPECT_EQ(CItemSlot::GetUpgradeBonus(b.code, b.value, b.level), b.bonus) << b.value << " " << b.level;
}

TEST_F(ItemQueriesTest, UpgradeClassWhileTheUpgradeSelectionIsShown) {
    constexpr int kHigh = 0x10020010, kTarget2 = 0x10020011, kClass2 = 0x10020012, kPlain = 0x10020013,
                  kSpecial15 = 0x100F0014;
    UseItems({ItemLineBuilder("high", kHigh).Set(4, 380).Set(23, 5).Str(),
              ItemLineBuilder("target 2", kTarget2).Set(23, 4).Set(24, 2).Str(),
              ItemLineBuilder("class 2", kClass2).Set(23, 2).Str(),
              ItemLineBuilder("plain", kPlain).Set(23, 3).Str(),
              ItemLineBuilder("special", kSpecial15).Set(23, 3).Str()});
    const std::string text = "upgrade above the limit";
    // Copies no terminator; the entry was zeroed by ResetItemState, so the byte after the text
    // ends it.
    std::memcpy(ui.m_SysMsgTable[332].szText, text.data(), text.size());
    ui.m_SysMsgTable[332].byKind = 0;

    // The answers in the order of codes below. Column 23 is returned as it stands, except for
    // special category 15, which gets -1 although its column holds 3. With the window shown only
    // kPlain changes, from 3 to -1.
    const int hidden[] = {5, 4, 2, 3, -1};
    const int shown[] = {5, 4, 2, -1, -1};
    const int codes[] = {kHigh, kTarget2, kClass2, kPlain, kSpecial15};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(CItemSlot::GetUpgradeClass(codes[i]), hidden[i]) << i;
    // With the window hidden, asking about kHigh posts no notice.
    EXPECT_STREQ(ui.m_NoticePanel.Channel(0).szText, "");
    ui.m_pInterfaceMenu[55].m_bShown = 1;
    // Starts at 1 to leave kHigh out: the query itself posts the notice, so the channel must first
    // be seen empty after the other four.
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(CItemSlot::GetUpgradeClass(codes[i]), shown[i]) << i;
    EXPECT_STREQ(ui.m_NoticePanel.Channel(0).szText, "");
    // The item of level 380 keeps its class 5; being above the limit only adds the message from
    // entry 332.
    EXPECT_EQ(CItemSlot::GetUpgradeClass(kHigh), 5);
    EXPECT_STREQ(ui.m_NoticePanel.Channel(0).szText, text.c_str());
}

TEST_F(ItemQueriesTest, JobClassesOfTheOwnJob) {
    // Item job classes by own job: accepted, refused.
    struct Case {
        // The accepted classes follow the job's line back to its start: job 40 takes 40, 7, 1 and
        // 0, but not 2 or 8 from the other branches. Jobs outside the known lines (3, 13, 37 and
        // 52) refuse none of the classes tried.
        int job;
        std::vector<int> accepted;
        // Class -2 depends on the line of jobs: 1 and 30 accept it, while 4, 5, 6, 11 and 12
        // refuse it.
        std::vector<int> refused;
    } cases[] = {
        {0, {-1, 0}, {1, 2, 4, 30, 7}},
        {4, {-1, 4}, {0, 5, -2}},
        {30, {-1, 30, -2}, {0, 31}},
        {1, {0, 1, -2}, {2, 4}},
        {2, {0, 2}, {1}},
        {5, {4, 5}, {-2, 0, 6}},
        {6, {4, 6}, {-2, 5}},
        {7, {0, 1, 7}, {2, 8}},
        {8, {0, 1, 8}, {2, 7}},
        {9, {0, 2, 9}, {1}},
        {10, {0, 2, 10}, {1, 9}},
        {11, {4, 5, 11}, {-2, 6, 0}},
        {12, {4, 6, 12}, {-2, 5}},
        {31, {30, 31}, {32, 0}},
        {36, {30, 36}, {31}},
        {40, {0, 1, 7, 40}, {2, 8}},
        {41, {0, 1, 8}, {7}},
        {42, {0, 2, 9}, {1, 10}},
        {43, {0, 2, 10}, {9}},
        {44, {4, 5, 11}, {6, 12}},
        {45, {4, 6, 12}, {5, 11}},
        {46, {30, 31, 46}, {32, 0}},
        {51, {30, 36}, {35, 31}},
        {3, {0, 4, 30, 99, -2}, {}},
        {13, {0, 77}, {}},
        {37, {0, 5}, {}},
        {52, {1}, {}},
    };
    std::vector<std::string> lines;
    // Every class named in the cases above needs an item here, except -1. A class left out would
    // have no record, be read as -1 and so test something else without any sign of it.
    for (int c : {-2, 0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 30, 31, 32, 35, 36, 40, 46, 77, 99})
        lines.push_back(ItemLineBuilder("c" + std::to_string(c), 0x20000000 + c + 100).Set(5, c).Str(23));
    UseItems(lines);
    // Class -1 is tried through a code without a record, since GetJobClass answers -1 for that.
    const auto code = [](int c) { return c == -1 ? kAbsent : 0x20000000 + c + 100; };
    for (const Case& c : cases) {
        g_Pc.m_MyEntry.nJob = c.job;
        for (int cls : c.accepted)
            EXPECT_TRUE(CItemSlot::IsForOwnJob(code(cls), nullptr, 0)) << "job " << c.job << " class " << cls;
        for (int cls : c.refused)
            EXPECT_FALSE(CItemSlot::IsForOwnJob(code(cls), nullptr, 0))
                << "job " << c.job << " class " << cls;
    }

    // Class membership of the own job.
    const struct {
        // Classes 0, 4 and 30 stand for a whole line of jobs, 200 and 201 for the lines of 0 and 4
        // without their first job, and a number such as 7 or 33 for that one job. Unlike in
        // IsForOwnJob, -1 matches no job here.
        int cls;
        std::vector<int> jobs; // of 0..55, exactly these match
    } classes[] = {
        {0, {0, 1, 2, 7, 8, 9, 10, 40, 41, 42, 43}},
        {4, {4, 5, 6, 11, 12, 44, 45}},
        {30, {30, 31, 32, 33, 34, 35, 36, 46, 47, 48, 49, 50, 51}},
        {200, {1, 2, 7, 8, 9, 10, 40, 41, 42, 43}},
        {201, {5, 6, 11, 12, 44, 45}},
        {7, {7}},
        {33, {33}},
        {51, {51}},
        {3, {}},
        {13, {}},
        {37, {}},
        {-1, {}},
    };
    for (const auto& k : classes) {
        // Runs through every job rather than just the listed ones, so a job that matches by
        // mistake is caught too. 52..55 lie past the last known job.
        for (int job = 0; job <= 55; ++job) {
            g_Pc.m_MyEntry.nJob = job;
            const bool expected = std::find(k.jobs.begin(), k.jobs.end(), job) != k.jobs.end();
            EXPECT_EQ(ui.IsJobClassMatch(k.cls), expected) << "class " << k.cls << " job " << job;
        }
    }
}

TEST_F(ItemQueriesTest, DurabilityZeroAndItsExemptions) {
    constexpr int kPlain = 0x10020020, kClass1 = 0x10020021, kHorseGear = 0x1000C022, kSubKind = 0x10007B23;
    constexpr int kBooster = 0x10009D08, kBooster35 = 0x10009D35, kGrade = 0x10003401, kNear = 0x10009D0B;
    std::vector<std::string> lines;
    for (int code : {kPlain, kHorseGear, kSubKind, kBooster, kBooster35, kGrade, kNear})
        lines.push_back(ItemLineBuilder("x", code).Set(5, 0).Str(23));
    lines.push_back(ItemLineBuilder("charged", kClass1).Set(5, 0).Set(22, 1).Str(23));
    UseItems(lines);
    // Job 1 accepts class 0, the class of all these items, so from here on only the durability can
    // decide.
    g_Pc.m_MyEntry.nJob = 1;
    CItemSlot slot = {};
    // Item class 1 (column 22) and certain code patterns stay usable at durability 0. kNear
    // differs from kBooster only in its last digit and is not exempt, so the boosters must be
    // matched by exact codes and not by the 0x10009D part.
    const struct {
        int code;
        bool usableAtZero;
    } cases[] = {{kPlain, false},  {kClass1, true},    {kHorseGear, true}, {kSubKind, true},
                 {kBooster, true}, {kBooster35, true}, {kGrade, true},     {kNear, false}};
    for (const auto& c : cases) {
        slot.m_Item.nItemCode = c.code;
        slot.m_Item.nDurability = 0;
        EXPECT_EQ(CItemSlot::IsForOwnJob(c.code, &slot, 0), c.usableAtZero) << std::hex << c.code;
        // Mode 2 skips the durability test, and so does a null slot in the next check; only mode 0
        // with a slot applies it.
        EXPECT_TRUE(CItemSlot::IsForOwnJob(c.code, &slot, 2)) << std::hex << c.code;
        EXPECT_TRUE(CItemSlot::IsForOwnJob(c.code, nullptr, 0)) << std::hex << c.code;
        slot.m_Item.nDurability = 1;
        EXPECT_TRUE(CItemSlot::IsForOwnJob(c.code, &slot, 0)) << std::hex << c.code;
    }
    // A refused job stays refused whatever the durability.
    g_Pc.m_MyEntry.nJob = 4;
    // Job 4 refuses class 0. Neither mode 2 nor the exemption of item class 1 lifts that, because
    // they concern the durability alone.
    slot.m_Item = {kClass1, 1, 0, 5, 0, 0, 0};
    EXPECT_FALSE(CItemSlot::IsForOwnJob(kClass1, &slot, 2));
}

TEST_F(ItemQueriesTest, LevelCharmsAndStatRequirements) {
    constexpr int kLevel110 = 0x10020030, kExcluded = 0x10009C15, kStats = 0x10020031;
    UseItems({ItemLineBuilder("a", kLevel110).Set(4, 110).Str(23),
              ItemLineBuilder("b", kExcluded).Set(4, 110).Str(23),
              ItemLineBuilder("c", kStats).Set(13, 30).Set(14, 20).Set(15, 10).Set(38, 5).Str()});
    ui.m_Status.nLevel = 60;
    EXPECT_FALSE(CItemSlot::MeetsLevel(kLevel110));
    // Charms anywhere in the three pages, occupied cell or not; the largest counts.
    ui.m_Inventory[0].slots[3].m_Item.nItemCode = 0x100F9F11;  // 20
    ui.m_Inventory[2].slots[47].m_Item.nItemCode = 0x100F9F14; // 50
    ui.m_Inventory[1].slots[0].m_Item.nItemCode = 0x100F9F12;  // 30
    // Level 60 plus the largest charm, 50, just reaches 110. The charms are not added up: at level
    // 59 below, a sum of 100 would still pass, but 59 + 50 = 109 fails.
    EXPECT_TRUE(CItemSlot::MeetsLevel(kLevel110));
    // The same required level and the same charms, but for this code the charms do not count,
    // leaving 60 against 110.
    EXPECT_FALSE(CItemSlot::MeetsLevel(kExcluded));
    EXPECT_TRUE(CItemSlot::MeetsLevel(0x10009C14)); // absent: level 0 required
    ui.m_Status.nLevel = 59;
    EXPECT_FALSE(CItemSlot::MeetsLevel(kLevel110));
    // The code just after the 50 charm gives nothing, so the 30 charm on page 1 becomes the
    // largest: 80 + 30 passes and 79 + 30 does not.
    ui.m_Inventory[2].slots[47].m_Item.nItemCode = 0x100F9F15; // not a charm
    ui.m_Status.nLevel = 80;
    EXPECT_TRUE(CItemSlot::MeetsLevel(kLevel110));
    ui.m_Status.nLevel = 79;
    EXPECT_FALSE(CItemSlot::MeetsLevel(kLevel110));

    // Pow, Dex, Wis and the fourth stat as message 318 fills them.
    const int32_t met[7] = {30, 20, 10, 5};
    std::copy(met, met + 7, ui.m_StatusValues);
    EXPECT_TRUE(CItemSlot::MeetsPow(kStats) && CItemSlot::MeetsDex(kStats) && CItemSlot::MeetsWis(kStats) &&
                CItemSlot::MeetsExtraRequirement(kStats));
    const int32_t short1[7] = {29, 19, 9, 4};
    std::copy(short1, short1 + 7, ui.m_StatusValues);
    EXPECT_FALSE(CItemSlot::MeetsPow(kStats));
    EXPECT_FALSE(CItemSlot::MeetsDex(kStats));
    EXPECT_FALSE(CItemSlot::MeetsWis(kStats));
    EXPECT_FALSE(CItemSlot::MeetsExtraRequirement(kStats));
    EXPECT_TRUE(CItemSlot::MeetsPow(kAbsent) && CItemSlot::MeetsExtraRequirement(kAbsent));

    // The horse level needs a current horse.
    EXPECT_FALSE(CItemSlot::MeetsHorseLevel(kAbsent));
    g_HorseList.m_nCurrent = 2;
    g_HorseList.m_Horse[2].level = 109;
    // The 30 charm is still in the inventory, and 109 + 30 would pass, so this also shows that
    // charms do not help the horse.
    EXPECT_FALSE(CItemSlot::MeetsHorseLevel(kLevel110));
    g_HorseList.m_Horse[2].level = 110;
    EXPECT_TRUE(CItemSlot::MeetsHorseLevel(kLevel110));
    // ResetItemState clears only the current horse number, so this entry has to be put back here.
    g_HorseList.m_Horse[2].Reset();
}

TEST_F(ItemQueriesTest, TooltipLinesAndOptionLines) {
    constexpr int kBare = 0x10020040, kRich = 0x100D0041, kOptions = 0x10020042, kNoValue9 = 0x10020043;
    const std::string text3(60, 'w'); // three lines at 26 columns
    ItemLineBuilder bare("bare", kBare);
    // In columns 5, 21 and 26 a 0 is a real value and earns a line; -1 is what means none. The
    // builder's default of 0 would therefore add three lines to an otherwise bare item.
    bare.Set(5, -1).Set(21, -1).Set(26, -1);
    ItemLineBuilder rich("rich", kRich);
    // job, Pow, level; Wis, values 1..8 (four of them), a bonus; texts;
    // category 13; value 9; value 10; option 3 and 13; extra requirement.
    rich.Set(5, 0).Set(13, 5).Set(4, 1).Set(15, 2).Set(6, 1).Set(9, 3).Set(19, 4).Set(17, 9).Set(11, 2);
    rich.Text(39, "0").Text(40, "second").Text(41, text3).Set(18, 1).Set(21, 0).Set(26, -1).Set(27, 1);
    rich.Set(37, 2).Set(38, 1);
    ItemLineBuilder options("options", kOptions);
    options.Set(5, -1).Set(21, -1).Set(26, 0);
    ItemLineBuilder noValue9("class 3", kNoValue9);
    // Value 9 is set to 4, but with item class 3 it gets no line. In kRich, whose class is 0, a
    // value 9 of 1 does.
    noValue9.Set(5, -1).Set(21, -1).Set(26, -1).Set(22, 3).Set(18, 4);
    // The order matters: the HasOptionalLines checks at the end address records by index, with
    // bare at 0, options at 2 and the last one at 4.
    UseItems({bare.Str(), rich.Str(), options.Str(), noValue9.Str(),
              ItemLineBuilder("short", 0x10020044).Str(23)});

    CItemSlot slot = {};
    const struct {
        int code;
        int lines;
    } cases[] = {
        {kAbsent, 1},
        {kBare, 1},
        // 1 + 3 + (Wis, v1, v4, v5, v8, Dex bonus) 6 + texts 1 + text3 1 + 3 + category 13: 1
        // + value 9: 1 + value 10: 1 + options 3 and 13: 2 + extra: 1
        {kRich, 21},
        {kOptions, 2},
        {kNoValue9, 1},
        // A 23-column line: job class 0, value 10 = 0, no skill.
        {0x10020044, 3},
    };
    for (const auto& c : cases) {
        slot.m_Item.nItemCode = c.code;
        EXPECT_EQ(slot.CountTooltipLines(), c.lines) << std::hex << c.code;
    }

    // The upgrade line of a plain item while comparing with a preview.
    slot.m_Item.nItemCode = kBare;
    ui.m_nTooltipCompareMode = 1;
    ui.m_bTooltipPreview = 1;
    // One line more than the 1 counted for the same item above; kRich stays at 21 under the same
    // two flags.
    EXPECT_EQ(slot.CountTooltipLines(), 2);
    slot.m_Item.nItemCode = kRich; // special category: no upgrade line
    EXPECT_EQ(slot.CountTooltipLines(), 21);

    EXPECT_FALSE(CItemSlot::HasOptionalLines(kBare, 0));
    EXPECT_TRUE(CItemSlot::HasOptionalLines(kRich, 0));
    // Boost skill 0 is enough for an optional line, since only -1 means no skill.
    EXPECT_TRUE(CItemSlot::HasOptionalLines(kOptions, 0));
    // A non-zero code decides alone: the index 2 is not used as a fallback, although record 2 does
    // have optional lines. The index counts only when the code is 0.
    EXPECT_FALSE(CItemSlot::HasOptionalLines(kAbsent, 2));
    EXPECT_TRUE(CItemSlot::HasOptionalLines(0, 2));  // by index
    EXPECT_FALSE(CItemSlot::HasOptionalLines(0, 0)); //
    EXPECT_FALSE(CItemSlot::HasOptionalLines(0, 5)); // past the table
    EXPECT_FALSE(CItemSlot::HasOptionalLines(0, -1));
}

TEST_F(ItemQueriesTest, SkillWindowNumbersAndStatTypeNames) {
    const struct {
        // Neighbouring codes need not belong together: 275854973 and 275854974 share 16, but
        // 275854975 has no number and gives -1. The match is therefore by single codes and not by
        // a range.
        int code, number;
    } cases[] = {{275854973, 16},  {275854974, 16},  {286354010, 17},  {286354011, 32},  {286354008, 65},
                 {286354013, 82},  {287402621, 255}, {287402628, 314}, {287402623, 352}, {287402630, 403},
                 {287402625, 452}, {287402632, 507}, {319896659, 150}, {319896661, 150}, {319908434, 102},
                 {319908433, 101}, {319896660, -1},  {0, -1},          {275854975, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(CItemSlot::GetSkillWindowNumber(c.code), c.number) << c.code;

    // -1 is a valid choice with its own name, while other numbers outside 0..2 give an empty
    // string and not null.
    EXPECT_STREQ(ui.GetStatTypeName(-1), "None");
    EXPECT_STREQ(ui.GetStatTypeName(0), "Pow");
    EXPECT_STREQ(ui.GetStatTypeName(1), "Dex");
    EXPECT_STREQ(ui.GetStatTypeName(2), "Wiz");
    EXPECT_STREQ(ui.GetStatTypeName(3), "");
    EXPECT_STREQ(ui.GetStatTypeName(-2), "");
    // Compares addresses, not text: the name is handed out from the manager's own member, so the
    // caller does not own it and must not free it.
    EXPECT_EQ(ui.GetStatTypeName(0), ui.m_szStatTypeName);
}

} // namespace
