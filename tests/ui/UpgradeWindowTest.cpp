// The upgrade window: its table, the recipes that fit, the recipe lines,
// the auto-fill and the chosen materials' cost; the charm table.
#include "UiFixture.h"

#include "ui/InterfaceManager.h"
#include "ui/windows/ItemIndexRecord.h"

#include <climits>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kUpgradePath = "interface\\item\\upgrade.dat";
constexpr const char* kCharmPath = "interface\\item\\charm_make.dat";
constexpr int kStone = 0x10009F1B; // mask bit 0x40
constexpr int kOre = 0x10009F1C;
constexpr int kGem = 0x10009F1D;
constexpr int kDust = 0x10009F1E;
constexpr int kAsh = 0x10009F1F;
constexpr int kWeapon = 0x10010001; // category 1
constexpr int kArmour = 0x10001001; // not category 1

std::vector<std::string> g_UpgradeCalls;
void ObserveUpgrade(const char* pszCall) {
    g_UpgradeCalls.emplace_back(pszCall);
}

// Grade g on line g: Stone 0, Ore 1, Gem 2, Dust 3, Ash 4.
const char* const kMaterials = "0\t268476187\t10\tStone\r\n"
                               "1\t268476188\t11\tOre\r\n"
                               "2\t268476189\t12\tGem\r\n"
                               "3\t268476190\t13\tDust\r\n"
                               "4\t268476191\t14\tAsh\r\n";

// Recipes 0..5: class 1 Dust; class 1 Stone+Ore; class 0 Dust; class 2
// Stone+Ore+Gem; class 1 four materials; class 0 five materials.
const char* const kRecipes = "1\t3\t255\t255\t255\t255\r\n"
                             "1\t0\t1\t255\t255\t255\r\n"
                             "0\t3\t255\t255\t255\t255\r\n"
                             "2\t0\t1\t2\t255\t255\r\n"
                             "1\t0\t1\t2\t3\t255\r\n"
                             "0\t0\t1\t2\t3\t4\r\n";

std::string Table(const std::string& materials, const std::string& recipes) {
    return materials + "// recipes\r\n/ class, then five grades\r\n" + recipes;
}

class UpgradeWindowTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        ui.ClearItemContainers();
        ui.ClearHeldItem();
        ui.m_UpgradeWindow = {};
        ui.m_Charm = CharmBlock{};
        ui.ReleaseItemTable();
        ui.m_pItemIndex = std::make_unique<ItemIndexRecord[]>(3);
        ui.m_pItemIndex[0].code = kWeapon;
        ui.m_pItemIndex[1].code = kArmour;
        ui.m_nItemIndexCount = 2;
        for (int i = 0; i < 8; ++i) {
            ui.m_pInterfaceMenu[24].m_Controls[i].m_fX = 100.0f + 40.0f * i;
            ui.m_pInterfaceMenu[24].m_Controls[i].m_fY = 60.0f;
        }
        g_UpgradeCalls.clear();
        ui.m_pfnMessageObserver = ObserveUpgrade;
    }
    void TearDown() override {
        ui.m_pfnMessageObserver = nullptr;
        ui.ReleaseItemTable();
        ui.m_pItemIndex.reset();
        ui.m_nItemIndexCount = 0;
        ui.ClearItemContainers();
        ui.m_UpgradeWindow = {};
        UiFixture::TearDown();
    }
    // The table loaded, the target with its required level and upgrade level.
    CItemUpgradeWindow& Window(const std::string& table, int target, int level, int upgrade = 0) {
        UseArchive({{kUpgradePath, table}});
        CItemUpgradeWindow& w = ui.m_UpgradeWindow;
        EXPECT_TRUE(w.Load());
        ui.m_pItemIndex[0].requiredLevel = target == kWeapon ? level : 0;
        ui.m_pItemIndex[1].requiredLevel = target == kArmour ? level : 0;
        w.Target().m_Item = {target, 1, 0, 0, 0, upgrade, 0};
        return w;
    }
    static std::vector<std::string> Lines(const CItemUpgradeWindow& w) {
        std::vector<std::string> out;
        for (int j = 0; j < w.m_nLineCount; ++j)
            out.emplace_back(w.m_RecipeLines[j]);
        return out;
    }
    static std::vector<int> Fits(const CItemUpgradeWindow& w) {
        std::vector<int> out;
        for (int k = 0; k < CItemUpgradeWindow::kRows; ++k)
            if (w.m_RecipeFits[k] != 0)
                out.push_back(k);
        return out;
    }
    void PutInventory(int code, int serial, int position) {
        ItemRecord r = {};
        r.nItemCode = code;
        r.nSerial = serial;
        r.nPosition = position;
        ui.PutInventoryItem(r);
    }
    CInterfaceManager& ui = g_InterfaceManager;
};

TEST_F(UpgradeWindowTest, TheTableReadsBothSectionsUpToTheirLimits) {
    // 33 rows in each section: the 33rd is dropped. A long double-byte
    // label is cut at a character boundary.
    std::string materials, recipes;
    std::string longLabel;
    for (int i = 0; i < 40; ++i)
        longLabel += "\xB0\xA1";
    for (int g = 0; g < 33; ++g)
        materials += std::to_string(g) + "\t" + std::to_string(0x10009000 + g) + "\t" +
                     std::to_string(100 + g) + "\t" + (g == 1 ? longLabel : "M" + std::to_string(g)) + "\r\n";
    for (int k = 0; k < 33; ++k)
        recipes += std::to_string(k % 3) + "\t" + std::to_string(k) + "\t255\r\n";
    UseArchive({{kUpgradePath, Table(materials, recipes)}});
    CItemUpgradeWindow& w = ui.m_UpgradeWindow;
    ASSERT_TRUE(w.Load());
    EXPECT_EQ(w.m_Materials[31].grade, 31);
    EXPECT_EQ(w.GetMaterialGrade(0x10009000 + 32), 255);
    EXPECT_EQ(w.m_Recipes[31].grades[0], 31);
    EXPECT_EQ(w.m_Recipes[31].grades[1], 255);
    EXPECT_EQ(w.m_Recipes[31].grades[2], 255); // not in the line: the reset value
    EXPECT_EQ(std::string(w.m_Materials[1].label), longLabel.substr(0, 62));

    struct Case {
        int code;
        int grade, value;
        const char* label;
    };
    const Case cases[] = {
        {0x10009005, 5, 105, "M5"},
        {0x10009000 + 32, 255, 0, "0"},
        {0, 255, 0, "0"}, // code 0 never matches an empty row
    };
    for (const Case& c : cases) {
        EXPECT_EQ(w.GetMaterialGrade(c.code), c.grade) << c.code;
        EXPECT_EQ(w.GetMaterialValue(c.code), c.value) << c.code;
        EXPECT_STREQ(w.GetMaterialLabel(c.code), c.label) << c.code;
    }
    EXPECT_EQ(w.GetGradeValue(7), 107);
    EXPECT_EQ(w.GetGradeValue(255), 0);
    EXPECT_STREQ(w.GetGradeLabel(31), "M31");
    EXPECT_STREQ(w.GetGradeLabel(40), "0");

    // A line without its first column ends the reading with failure; a
    // missing file leaves both tables empty.
    UseArchive({{kUpgradePath, "0\t268476187\t10\tStone\r\n\t\r\n1\t268476188\t11\tOre\r\n"}});
    EXPECT_FALSE(w.Load());
    EXPECT_EQ(w.GetMaterialGrade(kStone), 0);
    EXPECT_EQ(w.GetMaterialGrade(kOre), 255);
    UseArchive({});
    EXPECT_FALSE(w.Load());
    EXPECT_EQ(w.GetMaterialGrade(kStone), 255);
    EXPECT_EQ(w.m_Recipes[0].targetClass, -1);
}

TEST_F(UpgradeWindowTest, RecipesFitTheTargetAndTheMaterials) {
    struct Case {
        const char* what;
        int target, level;
        std::vector<int> materials;
        int prepareLevel;
        std::vector<int> fits;
        int firstLine;
    };
    const Case cases[] = {
        {"one material of grade 3", kWeapon, 100, {kDust}, 0, {0}, 0},
        {"no material: every class-1 recipe", kWeapon, 100, {}, 0, {0, 1, 4}, 0},
        {"level 250 also fits class 2", kArmour, 250, {}, 250, {2, 3, 5}, 20},
        {"a material that no recipe lists first", kArmour, 10, {kGem}, 0, {}, 0},
        {"five materials of the five-material recipe",
         kArmour,
         10,
         {kStone, kOre, kGem, kDust, kAsh},
         0,
         {5},
         0},
    };
    for (const Case& c : cases) {
        CItemUpgradeWindow& w = Window(Table(kMaterials, kRecipes), c.target, c.level);
        for (size_t i = 0; i < c.materials.size(); ++i)
            w.Material(static_cast<int>(i)).m_Item.nItemCode = c.materials[i];
        w.Prepare(c.prepareLevel);
        EXPECT_EQ(Fits(w), c.fits) << c.what;
        EXPECT_EQ(w.m_nFirstLine, c.firstLine) << c.what;
    }
}

TEST_F(UpgradeWindowTest, RecipeLinesPutTheCostWhereTheLineIsFull) {
    // Upgrade level 2: costs times 3; recipe 4 costs 5000 x 3.
    CItemUpgradeWindow& w = Window(Table(kMaterials, kRecipes), kWeapon, 100, 2);
    w.Prepare(0);
    EXPECT_EQ(Lines(w), (std::vector<std::string>{"1. Dust + 3000", "2. Stone + Ore", " + 6000",
                                                  "3. Stone + Ore", " + Gem + Dust", " + 15000"}));
    EXPECT_EQ(std::vector<int>(w.m_LineRecipe, w.m_LineRecipe + 7), (std::vector<int>{0, 1, 1, 4, 4, 4, -1}));

    // Three materials: the cost ends the second line; five: the third.
    CItemUpgradeWindow& v = Window(Table(kMaterials, kRecipes), kArmour, 250, 0);
    v.Prepare(250);
    EXPECT_EQ(Lines(v), (std::vector<std::string>{"1. Dust + 4000", "2. Stone + Ore", " + Gem + 10000",
                                                  "3. Stone + Ore", " + Gem + Dust", " + Ash + 10000"}));

    // Below level 90 a category-1 recipe whose first grade is not 0 uses up
    // its number without a line, and grades 1 and 2 become 11 and 12 in the
    // table; from level 90 on they are 1 and 2 again.
    CItemUpgradeWindow& low = Window(Table(kMaterials, kRecipes), kWeapon, 50);
    low.Prepare(0);
    EXPECT_EQ(Lines(low).at(0), "2. Stone + 0");
    EXPECT_EQ(low.m_Recipes[1].grades[1], 11);
    EXPECT_EQ(low.m_Recipes[4].grades[2], 12);
    ui.m_pItemIndex[0].requiredLevel = 95;
    low.Prepare(0);
    EXPECT_EQ(low.m_Recipes[1].grades[1], 1);
    EXPECT_EQ(Lines(low).at(1), "2. Stone + Ore");
}

TEST_F(UpgradeWindowTest, ASixthMaterialMeetsTheNextRecipesClass) {
    // Recipe k of five materials, then recipe k + 1 of class 0: a sixth
    // material of grade 0 fits recipe k for k = 30 but never for the last
    // recipe (31).
    for (int k : {30, 31}) {
        std::string recipes;
        for (int i = 0; i < k; ++i)
            recipes += "7\t0\t255\r\n";
        recipes += "0\t0\t1\t2\t3\t4\r\n";
        if (k < 31)
            recipes += "0\t3\t255\r\n";
        CItemUpgradeWindow& w = Window(Table(kMaterials, recipes), kArmour, 10);
        const int six[] = {kStone, kOre, kGem, kDust, kAsh, kStone};
        for (int i = 0; i < 6; ++i)
            w.Material(i).m_Item.nItemCode = six[i];
        w.Prepare(0);
        EXPECT_EQ(w.m_RecipeFits[k], k == 30 ? 1 : 0) << k;
    }
}

TEST_F(UpgradeWindowTest, ARecipeClickFillsTheMaterialsFromTheInventory) {
    CItemUpgradeWindow& w = Window(Table(kMaterials, kRecipes), kWeapon, 100);
    w.Material(5).m_Item = {kAsh, 99};
    PutInventory(kOre, 21, 3);
    PutInventory(kStone, 20, 50);
    PutInventory(kStone, 22, 60);

    // Recipe 4 needs Gem and Dust too: both named in one notice, nothing filled.
    w.FillRecipe(4);
    EXPECT_EQ(g_UpgradeCalls,
              (std::vector<std::string>{"CInterfaceManager::PostNotice(" +
                                        std::string(ui.GetInterfaceText(2, 6)) + ": Gem Dust ,0)"}));
    EXPECT_EQ(w.Material(0).m_Item.nItemCode, 0);
    EXPECT_EQ(ui.m_nUpgradeNextSlot, 0);

    // Recipe 1: Stone then Ore, each the first in the inventory; the sixth
    // slot keeps its item; the list is rebuilt for the chosen materials.
    g_UpgradeCalls.clear();
    w.FillRecipe(1);
    EXPECT_EQ(w.Material(0).m_Item.nSerial, 20);
    EXPECT_EQ(w.Material(1).m_Item.nSerial, 21);
    EXPECT_EQ(w.Material(1).m_nX, 100 + 40 * 3);
    EXPECT_EQ(w.Material(2).m_Item.nItemCode, 0);
    EXPECT_EQ(w.Material(5).m_Item.nSerial, 99);
    EXPECT_EQ(ui.m_nUpgradeNextSlot, 3);
    EXPECT_EQ(g_UpgradeCalls.size(), 1u);
    EXPECT_EQ(g_UpgradeCalls.back().rfind("CInterfaceManager::PostNotice(", 0), 0u);

    // A material row whose grade is not its line finds no material: message
    // 36, the slots emptied again.
    CItemUpgradeWindow& v = Window(Table("7\t268476187\t10\tStone\r\n", "1\t7\t255\r\n"), kWeapon, 100);
    v.Material(0).m_Item = {kOre, 5};
    g_UpgradeCalls.clear();
    v.FillRecipe(0);
    ASSERT_GE(g_UpgradeCalls.size(), 1u);
    EXPECT_EQ(g_UpgradeCalls[0], "CInterfaceManager::ShowSystemMessage(36)");
    EXPECT_EQ(v.Material(0).m_Item.nItemCode, 0);
    EXPECT_EQ(ui.m_nUpgradeNextSlot, 0);
}

TEST_F(UpgradeWindowTest, ChosenMaterialsShowTheirMaskCost) {
    struct Case {
        std::vector<int> materials;
        uint8_t mask;
        const char* first;
        const char* second;
    };
    // Upgrade level 2: costs times 3. 0x10009F21 has no table row.
    const Case cases[] = {
        {{kStone, 0x10009F21}, 0x42, "Stone+0+12000", ""},
        {{kStone, kOre, kGem}, 0x70, "Stone+Ore+Gem", "+0"},
        {{kStone, kDust, kDust, kOre}, 0x68, "Stone+Dust+Dust", "+Ore+30000"},
    };
    for (const Case& c : cases) {
        CItemUpgradeWindow& w = Window(Table(kMaterials, kRecipes), kWeapon, 100, 2);
        for (size_t i = 0; i < c.materials.size(); ++i)
            w.Material(static_cast<int>(i)).m_Item.nItemCode = c.materials[i];
        char lines[2][CItemUpgradeWindow::kLineSize];
        ASSERT_TRUE(w.BuildLevelLines(lines));
        EXPECT_EQ(w.m_nMaterialMask, c.mask);
        EXPECT_STREQ(lines[0], c.first);
        EXPECT_STREQ(lines[1], c.second);
    }
    EXPECT_EQ(CItemUpgradeWindow::GetRecipeCost(4), 5000);
    EXPECT_EQ(CItemUpgradeWindow::GetRecipeCost(24), 0);
    EXPECT_EQ(CItemUpgradeWindow::GetMaskCost(0x79), 100000);
    EXPECT_EQ(CItemUpgradeWindow::GetMaskCost(0x01), 0);
    // Codes far from the material codes have no bit (and no overflow).
    for (int code : {INT_MIN, -1, 0, kStone - 1, kStone + 8, INT_MAX})
        EXPECT_EQ(CItemUpgradeWindow::MaterialMaskBit(code), 0) << code;
    EXPECT_EQ(CItemUpgradeWindow::MaterialMaskBit(kStone + 7), 0x01);
    ui.m_UpgradeWindow.Material(0).m_Item.nItemCode = 0;
    char lines[2][CItemUpgradeWindow::kLineSize];
    EXPECT_FALSE(ui.m_UpgradeWindow.BuildLevelLines(lines));
}

TEST_F(UpgradeWindowTest, TheCostLinesFollowOnlyADrawnRecipeList) {
    // Window 24 drawn by the interface: below the "no recipe" line (message
    // 118) the chosen materials' lines are not drawn over it.
    ui.m_pFont = device->CreateFont({"Courier", 12, plat::kFontNormal});
    std::snprintf(ui.m_SysMsgTable[118].szText, sizeof(ui.m_SysMsgTable[118].szText), "no recipe");
    CInterfaceMenu& w24 = ui.m_pInterfaceMenu[24];
    w24.m_Textures[0].m_pTexture = device->CreateTexture(4, 4, plat::GfxFormat::A8R8G8B8);
    w24.m_nTextureCount = 1;
    w24.m_nControlCount = 8;
    w24.m_bShown = 1;
    ui.m_nScreenMode = 6; // the game screen draws the windows' contents
    const auto linesAt = [this](int x, int y) {
        std::vector<std::string> out;
        for (const plat::NullDevice::TextDraw& t : device->TextDraws())
            if (t.rect.left == x && t.rect.top == y)
                out.push_back(t.text);
        return out;
    };
    // Without recipes the line says so; with one for the chosen Dust the
    // materials' line takes the place.
    for (const char* recipes : {"", kRecipes}) {
        CItemUpgradeWindow& w = Window(Table(kMaterials, recipes), kWeapon, 100);
        w.Material(0).m_Item.nItemCode = kDust;
        w.Prepare(0);
        char lines[2][CItemUpgradeWindow::kLineSize];
        ASSERT_TRUE(w.BuildLevelLines(lines));
        device->ClearCallLog();
        device->BeginScene();
        ui.RenderInterface();
        device->EndScene();
        const std::vector<std::string> shown = {recipes[0] == '\0' ? "no recipe" : lines[0]};
        EXPECT_EQ(linesAt(114, 407), shown) << recipes;
    }
    w24.m_bShown = 0;
    ui.m_nScreenMode = 0;
}

TEST_F(UpgradeWindowTest, TheCharmTableEndsAtItsCommentOrItsFortyRows) {
    CharmBlock& charm = ui.m_Charm;
    UseArchive({{kCharmPath, "100\t1\t2\t3\t4\r\n200\t5\t6\t7\t8\r\n// end\r\n300\t1\t1\t1\t1\r\n"}});
    ASSERT_TRUE(charm.LoadTable());
    EXPECT_EQ(charm.rows[1].charmCode, 200);
    EXPECT_EQ(charm.rows[1].values[3], 8);
    EXPECT_EQ(charm.rows[2].charmCode, 0);

    // A duplicate code finds its first row; an unknown code keeps the choice.
    std::string rows;
    for (int i = 0; i < 41; ++i)
        rows += std::to_string(i == 5 ? 1003 : 1000 + i) + "\t0\t0\t0\t0\r\n";
    UseArchive({{kCharmPath, rows}});
    charm = CharmBlock{};
    ASSERT_TRUE(charm.LoadTable());
    EXPECT_EQ(charm.rows[39].charmCode, 1039);
    EXPECT_EQ(charm.FindRow(1003), 3);
    EXPECT_EQ(charm.FindRow(1040), -1);
    EXPECT_EQ(charm.nChosen, 3);

    UseArchive({{kCharmPath, "100\t1\t2\t3\t4\r\n\t\r\n"}});
    EXPECT_FALSE(charm.LoadTable());
    EXPECT_EQ(charm.rows[1].charmCode, 0) << "the longer table before is gone";

    // Clearing keeps every field but the code.
    charm.groups[2][9].m_Item = {1000, 7};
    charm.result.m_Item = {1001, 8};
    charm.ClearSlots();
    EXPECT_EQ(charm.groups[2][9].m_Item.nItemCode, 0);
    EXPECT_EQ(charm.groups[2][9].m_Item.nSerial, 7);
    EXPECT_EQ(charm.result.m_Item.nItemCode, 0);
}

} // namespace
