// The skill system: the skill file, the rules by code, learning, the
// timers, the server's timed skill states and world entry.
#include "UiFixture.h"

#include "fixtures/SkillTable.h"
#include "net/ClientSession.h"
#include "platform/Clock.h"
#include "platform/TextEncoding.h"
#include "player/CharacterRecord.h"
#include "ui/InterfaceManager.h"
#include "ui/ItemContainers.h"
#include "ui/windows/SkillManager.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using fixtures::SkillLine;
// Exercises the global skill manager from its text table to its timers. A test builds a table with
// SkillLine, loads it through Init or the fixture's Table, sets levels by code, and then asks for
// costs, delays, icons or learnable skills. The table, the learned list, the quick slots, the
// timed states and the textures all live in this one shared object, so the fixture clears the
// table and the textures after each test. ClearSkillDelays doubles as the logout step: after it,
// Init reads the table again and LoadLearnedSkills takes the stored skills again.
CSkillManager& sm = g_SkillManager;

class SkillManagerTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // Timed skill states store end times in ticks of this clock, so tests move time by hand
        // and can compare exact values.
        plat::SetClock(&clock);
        m_nSavedSlot = g_InterfaceManager.m_nSelectedSlot;
    }
    void TearDown() override {
        fixtures::ClearSkillTable();
        sm.ReleaseTextures();
        g_InterfaceManager.m_nSelectedSlot = m_nSavedSlot;
        g_InterfaceManager.m_nSkillBonusA = g_InterfaceManager.m_nSkillBonusB = 0;
        // StoreLearned writes raw records into the global session. Cleared here, they cannot reach
        // a later test as stored characters.
        std::memset(g_Session.m_CharInfo, 0, sizeof(g_Session.m_CharInfo));
        plat::SetClock(nullptr);
        UiFixture::TearDown();
    }
    // Rows for the codes (base value 10, delay 20 s), then the levels.
    static void Table(const std::vector<int>& codes, const std::map<int, int>& levels = {},
                      const std::map<int, std::string>& columns = {{fixtures::kSkillBaseValue, "10"},
                                                                   {fixtures::kSkillDelayMs, "20000"}}) {
        std::string text;
        for (int code : codes)
            text += SkillLine(code, columns);
        // The table goes in before the levels, because a level belongs to a skill's record and is
        // set by looking up its code.
        fixtures::LoadSkillTable(text);
        for (const auto& [code, level] : levels)
            sm.SetSkillLevel(code, static_cast<uint8_t>(level));
    }
    // A stored character with the learned skills in slot nSlot.
    static void StoreLearned(int nSlot, const std::vector<std::pair<int, int>>& skills) {
        CharacterRecord r;
        std::memset(&r, 0, sizeof(r));
        // An empty entry needs the code -1. The zeros left by memset would read as skill 0, which
        // is a valid code.
        for (StoredSkill& s : r.learnedSkills)
            s.nCode = -1;
        for (size_t i = 0; i < skills.size(); ++i)
            r.learnedSkills[i] = {skills[i].first, static_cast<uint8_t>(skills[i].second), {}};
        // The session keeps each character as plain bytes, so the whole record is copied over the
        // slot as it is.
        std::memcpy(g_Session.m_CharInfo[nSlot], &r, sizeof(r));
    }
    // Copies only the first m_nLearnedCount entries, so what lies behind the end of the list does
    // not matter to a comparison.
    static std::vector<int> Learned() { return {sm.m_LearnedList, sm.m_LearnedList + sm.m_nLearnedCount}; }
    plat::ManualClock clock{1000 * 1000};

private:
    int m_nSavedSlot = -1;
};

TEST_F(SkillManagerTest, TheFileFillsRecordsUntilAnEmptyLine) {
    const std::string korean = plat::Cp949FromUtf8("가나다라마바사아자차카타파하가나다"); // 34 bytes
    std::map<int, std::string> full;
    // Column c holds c * 10, so a wrong value in a field tells which column it was read from: 130
    // in nBaseValue means column 13.
    for (int c = 1; c < 40; ++c)
        full[c] = std::to_string(c * 10);
    full[fixtures::kSkillName] = "Power Strike";
    full[fixtures::kSkillDesc] = "Hits hard, twice";
    full[fixtures::kSkillDelayMs] = "2500";
    // Comment lines are skipped wherever they stand. The line made of tabs ends the table, so
    // skill 40 behind it must not be read, and the records are 13, 15 and 20.
    const std::string file = "// skills\r\n" + SkillLine(13, full) + "// between\r\n" +
                             SkillLine(15, {{fixtures::kSkillName, korean}}) + "20\tshort\r\n" + "\t\t\r\n" +
                             SkillLine(40) + "// the last line\r\n";
    UseArchive({{"Interface\\Skill\\Skill.dat", file}});
    ASSERT_TRUE(plat::Succeeded(sm.Init("")));
    ASSERT_EQ(sm.m_nSkillCount, 3) << "a line of tabs ends the table";

    const SkillRecord& a = sm.m_Skills[0];
    // The prerequisites are pairs of skill and level, 170 with 180 and 210 with 220. byActionFlag
    // keeps one byte, so the file's 350 becomes 350 - 256 = 94.
    EXPECT_EQ(a.nCode, 13);
    EXPECT_EQ((std::vector<int>{a.nParam1,         a.nJobClass,       a.nParam3,         a.byTimerKind,
                                a.nStateListKind,  a.nParams5[0],     a.nParams5[6],     a.nBaseValue,
                                a.nTargetType,     a.nPrereqSkill[0], a.nPrereqLevel[0], a.nPrereqSkill[2],
                                a.nPrereqLevel[2], a.nLearnLevel,     a.nRequiredLevel,  a.nPointCost,
                                a.nWeaponKind,     a.nRange,          a.nLevelMode,      a.nMotion,
                                a.byActionFlag,    a.nMaxLevel,       a.nRideUse,        a.nWalkUse}),
              (std::vector<int>{10,  20,  30,  40,  50,  60,  120, 130, 160,       170, 180, 210,
                                220, 240, 260, 270, 280, 290, 300, 340, 350 % 256, 360, 370, 380}));
    // The file gives the delay in milliseconds and the record keeps seconds: 2500 becomes 2.5.
    EXPECT_FLOAT_EQ(a.fDelayTime, 2.5f);
    EXPECT_STREQ(sm.GetSkillName(13), "Power Strike");
    EXPECT_STREQ(sm.GetSkillDescription(13), "Hits hard, twice");
    // The getter does not hand out the raw column: the record's nMotion is 340 and the answer is
    // 440.
    EXPECT_EQ(sm.GetSkillMotion(13), 440);
    ASSERT_EQ(korean.size(), 34u);
    // A long name keeps 30 bytes: the 31st would split a character.
    EXPECT_EQ(std::string(sm.GetSkillName(15)), korean.substr(0, 30));
    // A short line reads 0 and empty texts.
    const SkillRecord& c = sm.m_Skills[2];
    EXPECT_EQ(c.nCode, 20);
    EXPECT_EQ(c.nJobClass, 0);
    EXPECT_STREQ(c.szName, "");
    // Absent codes answer without a record.
    EXPECT_EQ(sm.FindSkill(40), -1);
    EXPECT_STREQ(sm.GetSkillName(40), "");
    // Unlike the name, which is an empty string for an unknown code, the description is a null
    // pointer, so a caller has to check it before use.
    EXPECT_EQ(sm.GetSkillDescription(40), nullptr);
    EXPECT_EQ(sm.GetSkillTimerKind(40), -1);
    EXPECT_EQ(sm.GetSkillMotion(40), -1);
    EXPECT_FALSE(sm.IsActiveSkill(40));
}

TEST_F(SkillManagerTest, AFullTableKeepsThreeHundredRecordsAndLogsOnce) {
    std::string file;
    // Codes 0 to 304 give 305 rows. The first 300 fill the table, so code 299 sits at index 299
    // and code 300 has no record.
    for (int code = 0; code < 305; ++code)
        file += SkillLine(code);
    UseArchive({{"Interface\\Skill\\Skill.dat", file}});
    ASSERT_TRUE(plat::Succeeded(sm.Init("")));
    EXPECT_EQ(sm.m_nSkillCount, CSkillManager::kMaxSkills);
    EXPECT_EQ(sm.FindSkill(299), 299);
    EXPECT_EQ(sm.FindSkill(300), -1);
    const std::vector<std::string> lines = ErrorLines();
    // Five rows do not fit, but the message is logged once for the whole load and not once a row.
    EXPECT_EQ(std::count_if(
                  lines.begin(), lines.end(),
                  [](const std::string& l) { return l.find("more than 300 skills") != std::string::npos; }),
              1);
}

TEST_F(SkillManagerTest, TexturesLoadOnceAndAPictureThatDoesNotDecodeIsTriedAgain) {
    const std::string table = SkillLine(1);
    const std::string icon = uitest::Tga(228, 418, 0xFF102030);
    // One icon sheet is good and one does not decode. Init fails and leaves m_bTexturesLoaded at
    // 0, which is what lets the next Init try the pictures again.
    UseArchive({{"Interface\\Skill\\Skill.dat", table},
                {"Interface\\skill\\knightskill.tga", icon},
                {"Interface\\skill\\ArcHunterl.tga", "not a picture"}});
    EXPECT_TRUE(plat::Failed(sm.Init("")));
    EXPECT_EQ(sm.m_bTexturesLoaded, 0);
    EXPECT_EQ(sm.m_nSkillCount, 1) << "the table is read before the pictures";

    UseArchive({{"Interface\\Skill\\Skill.dat", table},
                {"Interface\\skill\\knightskill.tga", icon},
                {"Interface\\skill\\ArcHunterl.tga", icon},
                {"Interface\\skill\\SkillDelaySucc.tga", uitest::Tga(1152, 128, 0xFFFFFFFF)}});
    ASSERT_TRUE(plat::Succeeded(sm.Init("")));
    EXPECT_EQ(sm.m_bTexturesLoaded, 1);
    ASSERT_NE(sm.m_pIconTex[0], nullptr);
    EXPECT_EQ(sm.m_pIconTex[0]->Width(), 228);
    EXPECT_NE(sm.m_pIconTex[22], nullptr);
    // A picture that is absent and one that does not decode are treated differently: absence
    // leaves an empty pointer and Init succeeds, while bad data makes it fail.
    EXPECT_EQ(sm.m_pIconTex[1], nullptr) << "a missing file leaves its texture out";
    // Each overlay must exist, though most pictures are left out of this archive. The cancel
    // texture below is allowed to be empty.
    for (const auto& overlay : sm.m_pOverlayTex)
        ASSERT_NE(overlay, nullptr);
    EXPECT_NE(sm.m_pDelaySuccTex, nullptr);
    EXPECT_EQ(sm.m_pDelayCancelTex, nullptr);
    // Cells: 6 a row of 38 x 38.
    EXPECT_FLOAT_EQ(sm.m_IconCells[13].left, 38.0f);
    // Cell 13 is 2 * 6 + 1, so row 2 and column 1: top 2 * 38 = 76 and left 38.
    EXPECT_FLOAT_EQ(sm.m_IconCells[13].top, 76.0f);
    // Cell 64 is 10 * 6 + 4, so its right edge is 5 * 38 = 190. Its row is the eleventh, the last
    // that fits the sheet's height of 418.
    EXPECT_FLOAT_EQ(sm.m_IconCells[64].right, 190.0f);

    // Once a run: a later world entry keeps them.
    plat::GfxTexture* const first = sm.m_pIconTex[0].get();
    // ClearSkillDelays makes the next Init read the table again. The archive that follows holds no
    // pictures, so a texture still there with the same pointer was kept and not loaded anew.
    sm.ClearSkillDelays();
    UseArchive({{"Interface\\Skill\\Skill.dat", table}});
    ASSERT_TRUE(plat::Succeeded(sm.Init("")));
    EXPECT_EQ(sm.m_pIconTex[0].get(), first);
}

TEST_F(SkillManagerTest, IconsBothWays) {
    const struct {
        int code, group, cell;
    } cases[] = {{0, 0, 0},   {35, 0, 35}, {36, 12, 0},  {49, 12, 13}, {87, 13, 1},
                 {85, 1, 35}, {100, 2, 0}, {186, 3, 36}, {557, 11, 7}, {1299, 25, 49}};
    // The cases fit blocks of 50 codes to a group: 557 = 11 * 50 + 7 is group 11, cell 7. The
    // first two blocks go on in groups 12 and 13 from cell 36: code 49 is cell 13 of group 12, and
    // 87 = 50 + 37 is cell 1 of group 13. Code 186 = 3 * 50 + 36 is not split. The way back must
    // give the same code.
    for (const auto& c : cases) {
        int group = -1, cell = -1;
        ASSERT_TRUE(CSkillManager::GetSkillIcon(c.code, group, cell)) << c.code;
        EXPECT_EQ(group, c.group) << c.code;
        EXPECT_EQ(cell, c.cell) << c.code;
        EXPECT_EQ(CSkillManager::GetIconSkill(group, cell), c.code) << c.code;
    }
    // 1300 is the first code past the last one accepted, 1299. INT_MAX checks the far end and -1
    // the value used for no skill.
    for (int code : {-1, 1300, INT_MAX}) {
        int group = -1, cell = -1;
        EXPECT_FALSE(CSkillManager::GetSkillIcon(code, group, cell)) << code;
    }
}

// The skills the rules refer to, at distinct levels.
const std::map<int, int> kPrereqLevels = {{11, 1},  {14, 2},  {30, 3},  {60, 4}, {80, 5},
                                          {120, 6}, {122, 7}, {123, 8}, {170, 9}};

// The table must hold the skills named in kPrereqLevels as well as those under test, because the
// rules read levels from them. Code 999 is not among them, so the delay test can use it as an
// unknown skill.
std::vector<int> RuleCodes() {
    std::vector<int> codes = {11,  14,  30,  60,  80,  120, 122, 123, 170, 13,  15,  16,  17,  19,  20,
                              31,  32,  33,  34,  35,  39,  40,  62,  63,  81,  82,  83,  121, 124, 125,
                              126, 127, 128, 129, 135, 171, 172, 173, 176, 463, 500, 511, 9,   7,   8};
    return codes;
}

TEST_F(SkillManagerTest, TheCostOfAUseByCode) {
    Table(RuleCodes(), kPrereqLevels);
    // The base value is 10. Skill 500 shows the plain rule: 10 * (3 + 1) = 40, and with level 0
    // and bonus -2 the result stops at 0 and does not turn negative. Skills 13, 15, 32, 63 and 83
    // have the same level and bonus but step down by 5, from 33 to 13, which the distinct levels
    // of the other skills make visible.
    const struct {
        int code, level, bonus, value;
    } cases[] = {
        {13, 3, 1, 33},    {15, 3, 1, 28},    {32, 3, 1, 23},  {63, 3, 1, 18},  {83, 3, 1, 13},
        {62, 3, 1, 10},    {81, 3, 1, 5},     {121, 3, 1, 0},  {171, 3, 1, 0},  {124, 3, 1, 15},
        {125, 3, 1, 10},   {126, 3, 1, 55},   {127, 3, 1, 50}, {128, 3, 1, 70}, {129, 3, 1, 50},
        {172, 3, 10, 390}, {173, 3, 10, 680}, {176, 3, 1, 45}, {19, 3, 1, 880}, {20, 3, 1, 1280},
        {39, 3, 1, 986},   {40, 3, 1, 1680},  {500, 3, 1, 40}, {500, 0, -2, 0},
    };
    for (const auto& c : cases) {
        sm.SetSkillLevel(c.code, static_cast<uint8_t>(c.level));
        EXPECT_EQ(sm.CalcSkillValue(c.code, c.bonus), c.value) << c.code;
    }
}

TEST_F(SkillManagerTest, TheReUseDelayByCode) {
    Table(RuleCodes(), kPrereqLevels);
    // The table's delay is 20 s, which skill 500 keeps unchanged at level 3. At the same level 17
    // comes out 3 s shorter, 511 9 s and 16 15 s, while 33 gets longer. The unknown 999 answers 0.
    const struct {
        int code, level;
        float delay;
    } cases[] = {
        {13, 3, 18.4f},  {15, 3, 18.7f},  {32, 3, 18.8f},  {62, 3, 18.9f},   {81, 3, 19.0f},  {82, 3, 19.0f},
        {121, 3, 19.1f}, {31, 3, 18.2f},  {83, 3, 18.0f},  {33, 3, 25.001f}, {34, 3, 23.4f},  {63, 3, 20.2f},
        {124, 3, 22.0f}, {125, 3, 20.1f}, {127, 3, 17.7f}, {128, 3, 16.1f},  {129, 3, 15.8f}, {135, 3, 17.8f},
        {463, 3, 17.8f}, {171, 3, 19.4f}, {172, 3, 15.2f}, {173, 3, 19.7f},  {176, 3, 18.5f}, {16, 3, 5.0f},
        {35, 5, 0.0f},   {17, 3, 17.0f},  {511, 3, 11.0f}, {500, 3, 20.0f},  {999, 0, 0.0f},
    };
    for (const auto& c : cases) {
        sm.SetSkillLevel(c.code, static_cast<uint8_t>(c.level));
        // The delays are sums of float steps, so they are compared with a small tolerance and not
        // for equality.
        EXPECT_NEAR(sm.GetSkillDelay(c.code), c.delay, 1e-4f) << c.code;
    }
}

TEST_F(SkillManagerTest, PointsBonusLevelsAndPrerequisites) {
    std::string text;
    for (int code : {7, 9, 13, 19, 20, 250, 300, 301, 303, 306, 308, 400, 500})
        text += SkillLine(code, {{fixtures::kSkillPointCost, "2"}});
    // Level mode 2 marks a single-level skill. It matters below, where such a skill takes only one
    // of the two bonuses.
    text += SkillLine(8, {{fixtures::kSkillLevelMode, "2"}});
    // 65535 means no prerequisite in that place, so 600 needs both 13 at level 3 and 20 at level
    // 1.
    text += SkillLine(600, {{fixtures::kSkillPrereq1, "13"},
                            {fixtures::kSkillPrereqLevel1, "3"},
                            {fixtures::kSkillPrereq2, "65535"},
                            {fixtures::kSkillPrereq3, "20"},
                            {fixtures::kSkillPrereqLevel3, "1"}});
    // 60000 is not a skill code: it is met when either 303 or 308 has the level asked for. The
    // third prerequisite, 13 at level 99, then does not count, as the cases below find 601
    // learnable with 13 at level 0.
    text += SkillLine(601, {{fixtures::kSkillPrereq1, "65535"},
                            {fixtures::kSkillPrereq2, "60000"},
                            {fixtures::kSkillPrereqLevel2, "2"},
                            {fixtures::kSkillPrereq3, "13"},
                            {fixtures::kSkillPrereqLevel3, "99"}});
    fixtures::LoadSkillTable(text);

    // Each pair but the first two stands just below and at a skill's last level: 9 ends at 5, 13
    // at 15 and 500 at 10, and from there the cost is 0. Skill 20 ends at 20 and costs 8 at level
    // 4, four times the 2 of its row.
    const struct {
        int code, level, points;
    } points[] = {{20, 4, 8},  {20, 20, 0}, {9, 4, 2},   {9, 5, 0},
                  {13, 14, 2}, {13, 15, 0}, {500, 9, 2}, {500, 10, 0}};
    for (const auto& p : points) {
        sm.SetSkillLevel(p.code, static_cast<uint8_t>(p.level));
        EXPECT_EQ(sm.GetSkillPointCost(p.code), p.points) << p.code << " at " << p.level;
    }

    // Two different bonuses show which one a skill takes: 7 gets the 3, 500 gets the 5, and 19 and
    // the unknown 999 get none.
    g_InterfaceManager.m_nSkillBonusA = 3;
    g_InterfaceManager.m_nSkillBonusB = 5;
    EXPECT_EQ(sm.GetSkillBonusLevel(7), 3);
    EXPECT_EQ(sm.GetSkillBonusLevel(19), 0);
    EXPECT_EQ(sm.GetSkillBonusLevel(500), 5);
    EXPECT_EQ(sm.GetSkillBonusLevel(8), 3) << "a single-level skill: the status bonus alone";
    EXPECT_EQ(sm.GetSkillBonusLevel(999), 0);

    // Puts each of the ten codes at its given level or at 0, so no case inherits levels from the
    // one before it.
    const auto levels = [](std::map<int, int> l) {
        for (int code : {13, 20, 250, 300, 301, 303, 306, 308, 400, 500})
            sm.SetSkillLevel(code, static_cast<uint8_t>(l.count(code) ? l[code] : 0));
    };
    // 600 needs both its prerequisites, and for 601 two levels of 1 do not add up to the 2 it asks
    // for. Some skills shut each other out: 250 blocks 300, 500 blocks 250, and 301 and 306 block
    // each other, though 301 at level 1 does not block itself. A code without a record, such as
    // 999, passes.
    const struct {
        std::map<int, int> levels;
        int code;
        bool learnable;
    } cases[] = {
        {{{13, 3}, {20, 1}}, 600, true},
        {{{13, 2}, {20, 1}}, 600, false},
        {{{13, 3}}, 600, false},
        {{{308, 2}}, 601, true},
        {{{303, 2}}, 601, true},
        {{{303, 1}, {308, 1}}, 601, false},
        {{}, 300, true},
        {{{250, 1}}, 300, false},
        {{{500, 1}}, 250, false},
        {{{400, 2}}, 400, false},
        {{{306, 1}}, 301, false},
        {{{301, 1}}, 306, false},
        {{{301, 1}}, 301, true},
        {{{250, 1}}, 999, true},
    };
    for (const auto& c : cases) {
        levels(c.levels);
        EXPECT_EQ(sm.CanLearnSkill(c.code), c.learnable) << c.code;
    }
}

TEST_F(SkillManagerTest, WornItemsNamingTheSkillAddLevels) {
    // An item line of 30 columns: column c holds c x 10, so column 26 (the
    // skill an item names) is 260.
    std::string item = "Ring\t268439553";
    // The first two columns are the name and the item code, so the loop starts at 3. The code
    // 268439553 is 0x10001001, the value put in the equipment slots below.
    for (int column = 3; column <= 30; ++column)
        item += "\t" + std::to_string(column * 10);
    UseArchive({{"interface\\item\\Item_Index.dat", "1\r\n" + item + "\r\n"}});
    CInterfaceManager& ui = g_InterfaceManager;
    ASSERT_TRUE(ui.Open_Item(""));
    fixtures::LoadSkillTable(SkillLine(260));
    // With nothing worn the status bonus of 3 stands alone, which gives the base for the count
    // with items.
    ui.m_nSkillBonusA = 3;
    EXPECT_EQ(sm.GetSkillBonusLevel(260), 3);
    // Worn in the equipment and the 8-slot set; not past the set's eight
    // slots and not in the third group.
    for (auto [group, slot] : {std::pair{0, 3}, {1, 7}, {1, 9}, {2, 0}})
        ui.m_Equipment[group].slots[slot].m_Item.nItemCode = 0x10001001;
    // Two of the four items count, slot 3 of the first group and slot 7 of the second, each for
    // one level: 3 + 2 = 5.
    EXPECT_EQ(sm.GetSkillBonusLevel(260), 5);
    fixtures::LoadSkillTable(SkillLine(260, {{fixtures::kSkillLevelMode, "2"}}));
    EXPECT_EQ(sm.GetSkillBonusLevel(260), 3) << "a single-level skill takes the status bonus alone";
    // The equipment belongs to the global manager, so items left here would add levels in later
    // tests.
    for (CEquipGroup& g : ui.m_Equipment)
        g = {};
    ui.ReleaseItemTable();
}

TEST_F(SkillManagerTest, LearningListsSkillsAndForgettingEmptiesTheBar) {
    // Three single codes, then 300 to 360, which are 61 codes: enough to run past the end of the
    // list further down.
    std::vector<int> codes = {13, 15, 100};
    for (int code = 300; code < 361; ++code)
        codes.push_back(code);
    Table(codes);
    // Forgetting a skill clears the bar and the current skill of the selected character, so the
    // slot must be set before ForgetSkill is called.
    g_InterfaceManager.m_nSelectedSlot = 1;
    // The order matters: the list keeps the order of learning and does not sort by code, and
    // learning 15 a second time must not list it twice.
    for (int code : {15, 100, 13, 77, 15})
        sm.LearnSkill(code);
    EXPECT_EQ(Learned(), (std::vector<int>{15, 13})) << "100 is learned but not listed, 77 is no skill";
    EXPECT_EQ(sm.GetSkillLevel(100), 1);
    EXPECT_EQ(sm.GetListEntry(1), 13);
    // An index past the end or below 0 answers -1, so a caller may ask without knowing the count.
    EXPECT_EQ(sm.GetListEntry(2), -1);
    EXPECT_EQ(sm.GetListEntry(-1), -1);

    sm.m_nCurrentSkill[1] = 15;
    sm.m_QuickSlots[1][0][2] = 15;
    sm.m_QuickSlots[1][1][7] = 15;
    sm.m_QuickSlots[0][0][0] = 15; // another character's bar
    // A level above 1 shows that forgetting sets the skill to 0 and does not just take one level
    // off.
    sm.SetSkillLevel(15, 9);
    sm.ForgetSkill(15);
    EXPECT_EQ(Learned(), (std::vector<int>{13}));
    EXPECT_EQ(sm.GetSkillLevel(15), 0);
    EXPECT_EQ(sm.m_nCurrentSkill[1], -1);
    EXPECT_EQ(sm.m_QuickSlots[1][0][2], -1);
    EXPECT_EQ(sm.m_QuickSlots[1][1][7], -1);
    EXPECT_EQ(sm.m_QuickSlots[0][0][0], 15);
    // Skill 100 was learned but is not in the list, so forgetting it must leave the other entries
    // where they are.
    sm.ForgetSkill(100);
    EXPECT_EQ(Learned(), (std::vector<int>{13}));

    // The list holds 60: the 61st is learned but not listed, with one log line.
    for (int code = 300; code < 361; ++code)
        sm.LearnSkill(code);
    EXPECT_EQ(sm.m_nLearnedCount, CSkillManager::kLearnedListSize);
    // Skill 13 holds index 0, so 300 lands at index 1 and 358 at index 59, the last place.
    EXPECT_EQ(sm.m_LearnedList[59], 358);
    EXPECT_EQ(sm.GetSkillLevel(360), 1);
    const std::vector<std::string> lines = ErrorLines();
    // With 13 already listed only 59 of the 61 codes fit. 359 and 360 are left out, and each logs
    // its own line.
    EXPECT_EQ(std::count_if(
                  lines.begin(), lines.end(),
                  [](const std::string& l) { return l.find("learned list is full") != std::string::npos; }),
              2);
}

TEST_F(SkillManagerTest, TheDelayListTakesTimedStatesOfListedSkills) {
    // 173 and 201 have no value in the state-list column. 173 is still accepted below and 201 is
    // refused, so 173 does not depend on that column.
    std::string text = SkillLine(173) + SkillLine(201);
    for (int code = 200; code < 226; ++code)
        if (code != 201)
            text += SkillLine(code, {{fixtures::kSkillStateList, "2"}});
    fixtures::LoadSkillTable(text);
    // The list stores icon group and cell, not codes, so the codes are won back through
    // GetIconSkill to compare the order.
    const auto entries = [] {
        std::vector<int> codes;
        for (int k = 0; k < sm.m_nDelayCount; ++k)
            codes.push_back(
                CSkillManager::GetIconSkill(sm.m_SkillDelays[k].nGroup, sm.m_SkillDelays[k].nCell));
        return codes;
    };
    const uint32_t t0 = plat::TickCount();
    sm.SetSkillDelay(201, 1, 5); // not a listed kind
    sm.SetSkillDelay(999, 1, 5); // no skill
    sm.SetSkillDelay(200, 3, 5); // no such operation
    EXPECT_EQ(sm.m_nDelayCount, 0);

    sm.SetSkillDelay(200, 1, 5);
    // One second is added to the time given: (5 + 1) * 1000 = 6000 ms.
    EXPECT_EQ(sm.m_dwDelayEnd[0], t0 + 6000);
    clock.Advance(1000 * 1000);
    sm.SetSkillDelay(200, 1, -3); // renewed, negative seconds count as 0
    EXPECT_EQ(sm.m_nDelayCount, 1);
    // The clock has moved on 1000 ms, and the renewed state lasts (0 + 1) * 1000 ms from there, so
    // it ends at t0 + 2000. The entry is changed in place, and the count stays 1.
    EXPECT_EQ(sm.m_dwDelayEnd[0], t0 + 2000);
    sm.SetSkillDelay(173, 1, INT_MAX);
    EXPECT_EQ(sm.m_dwDelayEnd[1], t0 + 1000 + 0x7FFFFFFFu) << "at most 2^31 - 1 ms ahead";

    sm.SetSkillDelay(200, 0, 0);
    // Removing the first entry moves the later ones down, and the place set free at the end is
    // reset to -1 with an end time of 0.
    EXPECT_EQ(entries(), (std::vector<int>{173}));
    EXPECT_EQ(sm.m_SkillDelays[1].nGroup, -1);
    EXPECT_EQ(sm.m_dwDelayEnd[1], 0u);
    sm.SetSkillDelay(200, 2, 0); // not listed: nothing
    EXPECT_EQ(sm.m_nDelayCount, 1);

    // 173 is already in the list and 201 is refused, so 200 and 202 to 225 would bring it to 26
    // entries. It holds 25, and 225 is the one without a place.
    for (int code = 200; code < 226; ++code)
        sm.SetSkillDelay(code, 1, 1);
    std::vector<int> expected = {173, 200};
    for (int code = 202; code < 225; ++code)
        expected.push_back(code);
    EXPECT_EQ(entries(), expected) << "the 26th is dropped";

    // Set by hand to show that ClearSkillDelays also takes back the mark that the learned skills
    // are loaded, so the next world entry reads them again.
    sm.m_bLearnedLoaded = 1;
    sm.ClearSkillDelays();
    EXPECT_EQ(sm.m_nDelayCount, 0);
    EXPECT_EQ(sm.m_SkillDelays[24].nCell, -1);
    EXPECT_EQ(sm.m_bLearnedLoaded, 0);
}

TEST_F(SkillManagerTest, TimersRunOutIntoTheirAnimations) {
    Table({500, 501}, {}, {{fixtures::kSkillDelayMs, "2000"}, {fixtures::kSkillTimerKind, "1"}});
    // The reference points into the manager's own table and is read at the end, so the table must
    // not be loaded again during this test.
    const SkillRecord& r = sm.m_Skills[0];
    // One game frame. The timers run before the animations, so an animation started by a timer in
    // this frame already moves once in it.
    const auto frame = [](float dt) {
        sm.TickDelayTimers(dt);
        sm.TickDurationTimers(dt);
        sm.TickReadyAnimations();
        sm.TickCancelAnimations();
    };
    // The re-use delay runs out into the ready animation.
    sm.StartSkillCooldown(500);
    frame(1.0f);
    // The timer counts up from 0.001, as 0 means not running: after 1 s it stands at 1.001. The
    // next second takes it to 2.001, past the 2 s delay, and it goes back to 0.
    EXPECT_NEAR(sm.GetSkillDelayTime(500), 1.001f, 1e-5f);
    frame(1.0f);
    EXPECT_EQ(sm.GetSkillDelayTime(500), 0.0f);
    EXPECT_NEAR(sm.GetReadyAnimFrame(500), 0.35f, 1e-5f) << "started at 0.1 and moved once";
    // Starts at 1 because the frame that began the animation has already moved it.
    int frames = 1;
    // The animation moves by a fixed 0.25 a frame whatever the time step, so frames of 0 s run it
    // alone. After 31 moves it is at 0.1 + 31 * 0.25 = 7.85, and the 32nd ends it. The limit of
    // 100 keeps a stuck animation from looping forever.
    while (sm.GetReadyAnimFrame(500) != 0.0f && frames < 100) {
        frame(0.0f);
        ++frames;
    }
    EXPECT_EQ(frames, 32);

    // A lasting skill's delay waits while it is on; the duration ends into
    // the cancel animation.
    sm.StartSkillCooldown(501);
    sm.StartSkillDuration(501);
    // While this mark is set the delay timer stands still, although the cooldown was started
    // first.
    sm.SetSkillOn(501);
    EXPECT_TRUE(sm.IsSkillOn(501));
    // Sustained means on with the duration already over, so it is false here and turns true once
    // the duration timer has run out.
    EXPECT_FALSE(sm.IsSkillSustained(501));
    frame(0.6f);
    frame(0.6f);
    EXPECT_EQ(sm.GetSkillDurationTime(501), 0.0f);
    // A single move of 0.35 shows that the duration ended in the second of the two 0.6 s frames,
    // not in the first.
    EXPECT_NEAR(sm.GetCancelAnimFrame(501), 0.36f, 1e-5f) << "started at 0.01 and moved once";
    EXPECT_TRUE(sm.IsSkillSustained(501));
    frame(5.0f);
    // The timer still stands at its start value after 6.2 s of frames, so the whole delay is left
    // to run once the skill goes off.
    EXPECT_NEAR(sm.GetSkillDelayTime(501), 0.001f, 1e-6f) << "no delay runs while the skill is on";
    sm.SetSkillOff(501);
    EXPECT_FALSE(sm.IsSkillSustained(501));
    frame(5.0f);
    EXPECT_EQ(sm.GetSkillDelayTime(501), 0.0f);

    sm.StartSkillCooldown(500);
    sm.SetSkillOn(500);
    // Must clear running delays, the on marks and the animations alike. The checks read both the
    // record of 500 and the cancel animation of 501.
    sm.ResetSkillTimers();
    EXPECT_EQ(r.fDelayTimer, 0.0f);
    EXPECT_EQ(r.bOn, 0);
    EXPECT_EQ(sm.GetCancelAnimFrame(501), 0.0f);
}

TEST_F(SkillManagerTest, WorldEntryTakesTheLearnedSkillsOncePerStay) {
    UseArchive({{"Interface\\Skill\\Skill.dat", SkillLine(13) + SkillLine(15) + SkillLine(201)}});
    // 999 has no row in the table, so it must be passed over without ending the reading: 15 stands
    // behind it and still has to be taken.
    StoreLearned(1, {{13, 4}, {999, 2}, {15, 7}});
    ASSERT_TRUE(plat::Succeeded(sm.Init("")));
    // Both quick slots name skills that are in the table, but only 13 is stored as learned.
    // Loading has to keep that one and empty the other.
    sm.m_QuickSlots[1][0][0] = 13;
    sm.m_QuickSlots[1][1][3] = 201;
    sm.m_nCurrentSkill[1] = 13;
    sm.LoadLearnedSkills(1);
    EXPECT_EQ(Learned(), (std::vector<int>{13, 15}));
    EXPECT_EQ(sm.GetSkillLevel(13), 4);
    EXPECT_EQ(sm.GetSkillLevel(15), 7);
    EXPECT_EQ(sm.m_QuickSlots[1][0][0], 13);
    EXPECT_EQ(sm.m_QuickSlots[1][1][3], -1) << "not among the stored skills";
    // Cleared even though 13 is learned, so a character enters the world without a current skill.
    EXPECT_EQ(sm.m_nCurrentSkill[1], -1);

    // A map change within the stay changes nothing.
    UseArchive({{"Interface\\Skill\\Skill.dat", SkillLine(15)}});
    StoreLearned(1, {{15, 1}});
    // Without ClearSkillDelays before it, Init keeps the table it has: the count stays 3 although
    // the archive now holds one row.
    ASSERT_TRUE(plat::Succeeded(sm.Init("")));
    sm.LoadLearnedSkills(1);
    EXPECT_EQ(sm.m_nSkillCount, 3);
    EXPECT_EQ(sm.GetSkillLevel(13), 4);

    // After logout the next entry rebuilds the table and the levels.
    sm.ClearSkillDelays();
    ASSERT_TRUE(plat::Succeeded(sm.Init("")));
    sm.LoadLearnedSkills(1);
    EXPECT_EQ(sm.m_nSkillCount, 1);
    // 13 has no record in the new table and reads as level 0, so its old level of 4 must not
    // linger.
    EXPECT_EQ(sm.GetSkillLevel(13), 0);
    EXPECT_EQ(sm.GetSkillLevel(15), 1);
    EXPECT_EQ(Learned(), (std::vector<int>{15}));

    // A slot outside 0..2 takes nothing.
    sm.ClearSkillDelays();
    ASSERT_TRUE(plat::Succeeded(sm.Init("")));
    for (int slot : {-1, 3}) {
        sm.LoadLearnedSkills(slot);
        // The mark stays 0 after a slot that is out of range, so the refused call does not count
        // as the load of this stay.
        EXPECT_EQ(sm.m_bLearnedLoaded, 0) << slot;
        EXPECT_TRUE(Learned().empty()) << slot;
    }
}

} // namespace
