// The item tooltip read back from the null device's text and sprite draws,
// and the bonus tables it and the horse windows use.
#include "InterfaceResources.h"
#include "UiFixture.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/InputManager.h"
#include "app/Mouse.h"
#include "platform/GfxFont.h"
#include "platform/GfxSprite.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/ItemTooltip.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// One line of the item table by column number (1..41); numbers default to
// 0 and the three texts to "0".
struct TipItemLine {
    // Index i holds column i + 1, so the 41 entries match the column numbers used by Set and Text.
    std::vector<std::string> c;
    TipItemLine(const std::string& name, int nCode) : c(41, "0") {
        c[0] = name;
        c[1] = std::to_string(nCode);
        c[25] = "-1"; // no boosted skill
    }
    // nColumn must lie in 1..41, as nothing here checks it. Returning the line itself lets a test
    // chain several columns inside one initializer.
    TipItemLine& Set(int nColumn, int nValue) {
        c[static_cast<size_t>(nColumn - 1)] = std::to_string(nValue);
        return *this;
    }
    TipItemLine& Text(int nColumn, const std::string& text) {
        c[static_cast<size_t>(nColumn - 1)] = text;
        return *this;
    }
    // Writes the 41 fields with 40 tabs between them and ends the record with a carriage return
    // and line feed, the form UseItems puts in the archive.
    std::string Str() const {
        std::string line;
        for (size_t i = 0; i < c.size(); ++i)
            line += (i > 0 ? "\t" : "") + c[i];
        return line + "\r\n";
    }
};

// The tests tell kinds of line apart by these ARGB values: red marks a requirement that is not
// met, violet the explanation, yellow the bonus and upgrade name lines.
constexpr uint32_t kWhite = 0xFFFFFFFFu, kRed = 0xFFFF0000u, kYellow = 0xFFFFFF82u, kViolet = 0xFFC8C8FAu,
                   kGreen = 0xFFC2FF9Au, kBlue = 0xFF33DCFFu;

// One text draw, reduced to what the tests compare. The top is in screen pixels, so a line's row
// follows from it once the box's top is known.
struct Drawn {
    std::string text;
    int top;
    uint32_t colour;
};

// Interface manager, horse list and player entry are globals that outlive a test, so their state
// is reset before and after each one. A test loads a table with UseItems, picks an item and a
// kind, lets SetTooltipItem take the item, directly or through Mouse, and checks what Draw
// returns.
class ItemTooltipTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        // The base fixture has to run first, since the font and texture below are made from its
        // device.
        UiFixture::SetUp();
        ui.m_pFont = device->CreateFont({"Courier", 12, plat::kFontNormal});
        ui.m_pBackTex = device->CreateTexture(8, 8, plat::GfxFormat::A8R8G8B8);
        g_Input.m_pMouse = std::make_unique<CMouse>();
        // Each label spells its own index, so an expected text such as "S8 : +40" also proves
        // which table entry the line was built from.
        for (int n = 0; n < InterfaceStrTable::kShortCount; ++n)
            std::snprintf(ui.m_InterfaceStrTable.szShort[n], 32, "S%d", n);
        for (int n = 0; n < InterfaceStrTable::kLongCount; ++n)
            std::snprintf(ui.m_InterfaceStrTable.szLong1[n], 128, "L%d", n);
        ResetState();
    }
    void TearDown() override {
        // The teardown mirrors SetUp: state and labels are cleared, then the font and the
        // remaining interface resources go, and the base fixture with the device comes last.
        ResetState();
        std::memset(&ui.m_InterfaceStrTable, 0, sizeof(ui.m_InterfaceStrTable));
        g_Input.m_pMouse.reset();
        ui.m_pFont.reset();
        uitest::ReleaseInterfaceResources(ui);
        UiFixture::TearDown();
    }
    // Besides SetUp and TearDown, table-driven tests call this between cases so that an item, shop
    // or rate of one case can't reach the next. It leaves the item table and the labels alone.
    void ResetState() {
        for (CInventoryPage& page : ui.m_Inventory)
            page = {};
        for (CEquipGroup& group : ui.m_Equipment)
            group = {};
        ui.m_BoosterSlots = {};
        ui.m_PrivateShop = {};
        ui.ClearNpcShopPages();
        ui.m_TooltipItem = {};
        ui.m_TooltipCompare = {};
        ui.m_nTooltipKind = -1;
        ui.m_nItemBonus = 0;
        ui.m_nNpcShopId = -1;
        std::memset(ui.m_GuildDungeonRate, 0, sizeof(ui.m_GuildDungeonRate));
        ui.m_Status = {};
        ui.m_nWindow81TooltipCode = -1;
        ui.m_nWindow84TooltipCode = -1;
        for (int n = 0; n < CInterfaceManager::kWindowCount; ++n)
            ui.m_pInterfaceMenu[n] = CInterfaceMenu();
        ui.m_bSlotHoverEnabled = 1;
        ui.m_nHoverWindow = ui.m_nHoverControl = -1;
        ui.m_nPrevHoverWindow = ui.m_nPrevHoverControl = -1;
        // With job 0 the player meets the class 0 of the sword records, so a red line in a test
        // comes from a value that the test set itself.
        g_Pc.m_MyEntry.nJob = 0;
        g_Pc.m_MyEntry.nIndex = 0;
        g_HorseList.m_nCurrent = -1;
        g_HorseList.m_Horse[0].Reset();
        g_App.m_nGameMode = CClientApp::kModeWorld;
        g_App.m_nResolutionIndex = 0; // 800 x 600
        ui.m_ptMouse = {100, 100};
    }
    // Builds the table file from a comment line, the record count and the records, then loads it.
    // The ASSERT ends just this helper when it fails; the calling test carries on.
    void UseItems(const std::vector<TipItemLine>& lines) {
        std::string file = "// items\r\n" + std::to_string(lines.size()) + "\r\n";
        for (const TipItemLine& line : lines)
            file += line.Str();
        UseArchive({{"interface\\item\\Item_Index.dat", file}});
        ASSERT_TRUE(ui.Open_Item(""));
    }
    // The tooltip of the current state: its texts in draw order.
    std::vector<Drawn> Draw() {
        // Clearing the log first means that the text and sprite draws left afterwards belong to
        // this one tooltip. Tests also read device->SpriteDraws() after the call to check the box.
        device->ClearCallLog();
        device->BeginScene();
        ui.m_pSprite->Begin();
        BuildItemTooltip();
        ui.m_pSprite->End();
        device->EndScene();
        std::vector<Drawn> out;
        for (const auto& t : device->TextDraws())
            out.push_back({t.text, t.rect.top, t.colour});
        return out;
    }
    // The line positions (from 1) of the box at top y: (top - y - 7) / 15.
    static int PositionOf(const Drawn& d, int nBoxTop) { return (d.top - nBoxTop - 7) / 15; }
    // Returns the first text in draw order that begins with start, or nullptr. The pointer refers
    // into v, so the vector must outlive it and stay unchanged, which is why callers keep Draw's
    // result in a local.
    static const Drawn* Find(const std::vector<Drawn>& v, const std::string& start) {
        for (const Drawn& d : v)
            if (d.text.rfind(start, 0) == 0)
                return &d;
        return nullptr;
    }
    // Places the item at position 0 and hovers slot 0, so both name the same slot. Kind 2 has to
    // be set before SetTooltipItem, which chooses its source by the kind.
    void ShowInventoryItem(int nCode, int nSerial, int nDurability, int nUpgrade) {
        ItemRecord r;
        r.nItemCode = nCode;
        r.nSerial = nSerial;
        r.nDurability = nDurability;
        r.nUpgradeLevel = nUpgrade;
        r.nPosition = 0;
        ui.PutInventoryItem(r);
        ui.m_nTooltipKind = 2;
        ui.m_nHoverItemSlot = 0;
        ui.SetTooltipItem();
    }
    // Window n with control 0 at (x, y) and further controls at their
    // rectangles, shown.
    void MakeWindow(int n, int x, int y, const std::vector<plat::GfxRect>& controls) {
        CInterfaceMenu& w = ui.m_pInterfaceMenu[n];
        w = CInterfaceMenu();
        // Control 0 carries the window's own position, so entry i of the list becomes control i +
        // 1 and the count is one more than the list's size.
        w.m_nControlCount = static_cast<uint32_t>(controls.size() + 1);
        w.m_Controls[0] = uitest::Ctl(0, 0, 1, 1, static_cast<float>(x), static_cast<float>(y));
        for (size_t i = 0; i < controls.size(); ++i) {
            const plat::GfxRect& r = controls[i];
            w.m_Controls[i + 1] = uitest::Ctl(0, 0, r.right - r.left, r.bottom - r.top,
                                              static_cast<float>(r.left), static_cast<float>(r.top));
        }
        w.m_bShown = 1;
    }
    // Puts the cursor in screen pixels and the left button into the mouse state, then runs the
    // whole hover update. The high bit, 0x80, is what marks a button as held.
    void Mouse(int x, int y, bool bHeld = false) {
        g_Input.m_pMouse->m_nCursorX = x;
        g_Input.m_pMouse->m_nCursorY = y;
        g_Input.m_pMouse->m_State.rgbButtons[0] = bHeld ? 0x80 : 0;
        ui.UpdateHover();
    }

    CInterfaceManager& ui = g_InterfaceManager;
};

constexpr int kSword = 0x10003005;  // class 0 weapon
constexpr int kPotion = 0x10009D01; // class 1 charged item (booster kind 1: 500)
constexpr int kCharm = 0x10002006;  // class 2 without a special grade

TEST_F(ItemTooltipTest, BonusTablesFollowTheirRows) {
    struct EnchantCase {
        int category, level;
        int expected[4];
    };
    const EnchantCase enchant[] = {
        {2, 40, {2000, 1250, 1500, 1250}},  {80, 1, {1, 1, 1, 1}},         {2, 41, {2000, 1250, 1500, 1250}},
        {2, 255, {2000, 1250, 1500, 1250}}, {1, 20, {105, 125, 105, 125}}, {0, 0, {0, 0, 0, 0}},
        {104, 25, {45, 360, 45, 360}},      {7, 30, {0, 0, 77, 88}},       {41, 30, {0, 0, 77, 88}},
    };
    for (const EnchantCase& c : enchant) {
        // The seeds reveal which values are written. Categories 7 and 41 at level 30 zero the
        // first two and leave 77 and 88 standing, and the return value is then the untouched 88.
        // Category 2 gives the same row at levels 40, 41 and 255.
        int out[4] = {-1, -1, 77, 88};
        const int fourth = EnchantBonus(static_cast<uint8_t>(c.category), static_cast<uint8_t>(c.level), out);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out[i], c.expected[i])
                << "category " << c.category << " level " << c.level << " value " << i;
        EXPECT_EQ(fourth, c.expected[3]);
    }

    struct HorseCase {
        int kind, category, level;
        int expected[2];
    };
    const HorseCase horse[] = {
        {3, 2, 14, {-1, -1}},  {3, 2, 25, {250, 0}}, {3, 40, 25, {130, 0}},
        {4, 0, 15, {25, 5}},   {10, 0, 30, {0, 40}}, {7, 62, 99, {250, 0}},
        {7, 106, 30, {0, 40}}, {7, 2, 30, {-1, -1}}, {7, 41, 30, {-1, -1}},
    };
    for (const HorseCase& c : horse) {
        // A pair still at -1 afterwards means nothing was written, as expected for kind 3 at level
        // 14, while a 0 in the table is a value that was really stored.
        int out[2] = {-1, -1};
        HorseLevelBonus(static_cast<uint8_t>(c.kind), static_cast<uint8_t>(c.category),
                        static_cast<uint8_t>(c.level), out);
        EXPECT_EQ(out[0], c.expected[0])
            << "kind " << c.kind << " category " << c.category << " level " << c.level;
        EXPECT_EQ(out[1], c.expected[1])
            << "kind " << c.kind << " category " << c.category << " level " << c.level;
    }

    // The index is the item type and the entry its group, so type 3 must give 3 and type 6 must
    // give 4. Several types share a group, and a negative type falls into group 0.
    const int groups[16] = {2, 2, 1, 3, 0, 5, 4, 6, 3, 0, 7, 8, 9, 0, 0, 0};
    for (int t = 0; t < 16; ++t)
        EXPECT_EQ(ui.GetItemTypeGroup(t), groups[t]) << "type " << t;
    EXPECT_EQ(ui.GetItemTypeGroup(-1), 0);
}

TEST_F(ItemTooltipTest, HorseEquipBonusSumsTheFoundSlots) {
    constexpr int kSaddle = 0x1000C407, kBridle = 0x1000D407; // kinds 12 and 13, sub-kind 4, grade 7
    UseItems(
        {TipItemLine("saddle", kSaddle).Set(6, 30).Set(8, 99), TipItemLine("bridle", kBridle).Set(6, 12)});
    CItemModel& saddleModel = g_Player_Manager.m_ItemModels[0];
    CItemModel& bridleModel = g_Player_Manager.m_ItemModels[1];
    // The two item models are global and shared with other tests, so their attributes are saved
    // here and copied back at the end. The checks in between are EXPECTs, which don't end the
    // test, so the restore is reached.
    uint8_t savedAttr[2][sizeof(saddleModel.m_Attr)];
    std::memcpy(savedAttr[0], saddleModel.m_Attr, sizeof(saddleModel.m_Attr));
    std::memcpy(savedAttr[1], bridleModel.m_Attr, sizeof(bridleModel.m_Attr));
    // The attributes repeat the parts of the item codes: 0x1000C407 holds C for kind 12, 4 for the
    // sub-kind and 07 for the number, and the bridle differs by D for 13.
    for (auto [model, kind] : {std::pair{&saddleModel, 12}, std::pair{&bridleModel, 13}}) {
        model->m_Attr[CItemModel::kAttrType] = static_cast<uint8_t>(kind);
        model->m_Attr[CItemModel::kAttrSubType] = 4;
        model->m_Attr[CItemModel::kAttrNumber] = 7;
        model->m_Attr[CItemModel::kAttrVariant] = 0;
    }
    HorseInfo& h = g_HorseList.m_Horse[3];
    h.Reset();
    EXPECT_EQ(ui.GetHorseEquipBonus(3), 0) << "two empty slots";
    h.gear[0].m_Item.nItemCode = kSaddle;
    h.gear[1].m_Item.nItemCode = kBridle;
    // The sum takes column 6 of both records, 30 + 12. The saddle's 99 in column 8 must not enter
    // it.
    EXPECT_EQ(ui.GetHorseEquipBonus(3), 42);
    g_Pc.m_MyEntry.nJob = 4; // job group 4: no record of that group
    EXPECT_EQ(ui.GetHorseEquipBonus(3), 0);
    EXPECT_EQ(ui.GetHorseEquipBonus(-1), 0);
    EXPECT_EQ(ui.GetHorseEquipBonus(CHorseList::kEntryCount), 0);
    h.Reset();
    std::memcpy(saddleModel.m_Attr, savedAttr[0], sizeof(saddleModel.m_Attr));
    std::memcpy(bridleModel.m_Attr, savedAttr[1], sizeof(bridleModel.m_Attr));
}

TEST_F(ItemTooltipTest, NothingIsDrawnForKindZeroOrWithoutAnItem) {
    UseItems({TipItemLine("sword", kSword).Set(21, 1000)});
    ShowInventoryItem(kSword, 5, 10, 0);
    // Something has to be drawn in the normal state first, otherwise the empty results below would
    // prove nothing.
    ASSERT_FALSE(Draw().empty());
    for (int kind : {-1, 0}) {
        ui.m_nTooltipKind = kind;
        EXPECT_TRUE(Draw().empty()) << "kind " << kind;
        EXPECT_TRUE(device->SpriteDraws().empty());
    }
    ui.m_nTooltipKind = 2;
    // The kind is valid again here, so the missing item code alone must suppress the tooltip.
    ui.m_TooltipItem.nItemCode = 0;
    EXPECT_TRUE(Draw().empty());
}

TEST_F(ItemTooltipTest, BoxOpensBesideTheCursorAndStaysOnTheScreen) {
    constexpr int kTall = kSword + 3;
    TipItemLine tall("tall", kTall);
    // Each of these columns is filled to raise the line count, and the 200 characters of
    // explanation wrap into further lines, so that the box grows past half the screen.
    for (int column : {6, 7, 8, 9, 10, 11, 12, 16, 17, 19, 20, 21})
        tall.Set(column, 1);
    tall.Text(41, std::string(200, 'x'));
    UseItems({TipItemLine("sword", kSword).Set(21, 1000), tall});
    const auto height = [this](int nCode) {
        return 15 * ui.GetItemSlotByKey(nCode, 5).CountTooltipLines() + 15;
    };
    const int h = height(kSword), tallHeight = height(kTall);
    // Heights are multiples of 15, so above 290 means at least 300. In the last case the box would
    // end at 620 and move up to 620 - 2 * 300 = 20 or less, which is what makes the limit of 30
    // apply.
    ASSERT_GT(tallHeight, 290);
    struct Case {
        const char* what;
        int code, mx, my, x, y;
    };
    // The box normally opens 30 right of and 40 below the cursor. At x = 590 it ends at 590 + 30 +
    // 180 = 800 and still fits. At y = 580 it would start at 620, so its height is taken off.
    const Case cases[] = {
        {"below right of the cursor", kSword, 100, 100, 130, 140},
        {"past the right edge: left of the cursor", kSword, 700, 100, 520, 140},
        {"just inside the right edge", kSword, 590, 100, 620, 140},
        {"past the bottom: up by its height", kSword, 100, 580, 130, 620 - h},
        {"up past the top: at 30", kTall, 100, 580 - tallHeight, 130, 30},
    };
    for (const Case& c : cases) {
        ShowInventoryItem(c.code, 5, 10, 0);
        ui.m_ptMouse = {c.mx, c.my};
        Draw();
        // The box is the single sprite of a tooltip; everything else is text, so index 0 can be
        // read without searching.
        ASSERT_EQ(device->SpriteDraws().size(), 1u);
        const plat::GfxSpriteDraw& box = device->SpriteDraws()[0];
        EXPECT_EQ(box.translation.x, static_cast<float>(c.x)) << c.what;
        EXPECT_EQ(box.translation.y, static_cast<float>(c.y)) << c.what;
        EXPECT_EQ(box.scaling.x, 180.0f);
        EXPECT_EQ(box.scaling.y, static_cast<float>(height(c.code)));
        EXPECT_EQ(box.colour, 0xFF000032u);
    }
}

TEST_F(ItemTooltipTest, MainSequenceDrawsEachLineAtItsPositionAndColour) {
    // Job class 0, level 30 (met), Pow 50 (not met), Wis 5 (met), attributes
    // 100 and 40, column 16 value 7, durability maximum 60, price 1000, an
    // option of column 27, upgrade names and an explanation.
    UseItems({TipItemLine("Blade", kSword)
                  .Set(4, 30)
                  .Set(5, 0)
                  .Set(6, 100)
                  .Set(7, 40)
                  .Set(10, 3)
                  .Set(13, 50)
                  .Set(15, 5)
                  .Set(16, 7)
                  .Set(18, 60)
                  .Set(21, 1000)
                  .Set(27, 20)
                  .Text(39, "Bright")
                  .Text(40, "Brighter")
                  .Text(41, "Sharp.")});
    // A value equal to its requirement counts as met: level 30 against 30 and 5 against 5 stay
    // white, while 10 against 50 turns red.
    ui.m_Status.nLevel = 30;
    ui.m_StatusValues[0] = 10;
    ui.m_StatusValues[2] = 5;
    ShowInventoryItem(kSword, 5, 44, 5);
    const auto texts = Draw();
    const int top = 140;
    // The strings are prefixes of the drawn texts, and colour 0 means that the colour isn't
    // checked. The second number of a bonus is a tenth of the first per upgrade level, rounded
    // down: at level 5, 100 gives 50, 40 gives 20 and 3 gives 1.
    const std::vector<std::pair<std::string, uint32_t>> expected = {
        {"S2 : 5", kWhite},     {"S3 : ", kWhite},         {"S4 : 30", kWhite},      {"S5 : 50", kRed},
        {"S7 : 5", kWhite},     {"S8 : +100 +50", kWhite}, {"S9 : +40 +20", kWhite}, {"S12 : +7", kWhite},
        {"Pow +3 +1", kYellow}, {"S16 : 44/15", kWhite},   {"L56 12% L66", kGreen},  {"Bright", kYellow},
        {"S19 : 400", 0},       {"Sharp.", kViolet},
    };
    ASSERT_EQ(texts.size(), expected.size() + 1) << "the lines and the name";
    // Row 0 belongs to the name, so the first line must sit at row 1, and each later one is
    // measured from the line before it.
    int position = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        const Drawn& d = texts[i];
        EXPECT_EQ(d.text.rfind(expected[i].first, 0), 0u) << i << ": " << d.text;
        if (expected[i].second != 0) {
            EXPECT_EQ(d.colour, expected[i].second) << d.text;
        }
        const int at = PositionOf(d, top);
        // The explanation follows one empty position.
        EXPECT_EQ(at, expected[i].first == "Sharp." ? position + 2 : position + 1) << d.text;
        position = at;
    }
    // The name is drawn after the other lines although it stands in the top row, hence back() and
    // not front().
    const Drawn& name = texts.back();
    EXPECT_EQ(name.text, "Blade");
    EXPECT_EQ(name.top, top + 7);
    EXPECT_EQ(name.colour, kBlue) << "an item with an option";
}

TEST_F(ItemTooltipTest, UpgradeNameLineByLevel) {
    UseItems({TipItemLine("named", kSword).Text(39, "first").Text(40, "second"),
              TipItemLine("plain", kSword + 1).Text(39, "0").Text(40, "0")});
    struct Case {
        int code, level;
        const char* expected; // nullptr: no upgrade-name line
    };
    // The text of column 39 shows at levels 5 and 7 and that of column 40 at 8, while level 4 has
    // none. A column holding "0" counts as no name, so the plain sword shows nothing at either
    // level.
    const Case cases[] = {{kSword, 4, nullptr},  {kSword, 5, "first"},     {kSword, 7, "first"},
                          {kSword, 8, "second"}, {kSword + 1, 5, nullptr}, {kSword + 1, 8, nullptr}};
    for (const Case& c : cases) {
        ResetState();
        ShowInventoryItem(c.code, 9, 0, c.level);
        const auto texts = Draw();
        const Drawn* first = Find(texts, "first");
        const Drawn* second = Find(texts, "second");
        const std::string got = first != nullptr ? first->text : second != nullptr ? second->text : "";
        EXPECT_EQ(got, c.expected != nullptr ? c.expected : "") << c.code << " at " << c.level;
        // The colour is compared once a line was found. If it is missing, the text comparison
        // above has already failed and there is nothing to look into.
        if (c.expected != nullptr && (first != nullptr || second != nullptr)) {
            EXPECT_EQ((first != nullptr ? first : second)->colour, kYellow);
        }
    }
}

TEST_F(ItemTooltipTest, PriceFollowsTheKindAndTheClass) {
    UseItems({TipItemLine("sword", kSword).Set(21, 1000),
              TipItemLine("potion", kPotion).Set(21, 1000).Set(22, 1),
              TipItemLine("charm", kCharm).Set(21, 1000).Set(22, 2),
              TipItemLine("free", kSword + 2).Set(21, 0).Text(41, "note")});
    struct Case {
        const char* what;
        int kind, shop, rate, code, used;
        int price; // -1: no price line
    };
    // The same base price of 1000 gives different results: rate 10 shows 1099 and rate 50 shows
    // 1499, each one under the round sum, and an item in the inventory of class 0 shows 400, two
    // fifths of it.
    const Case cases[] = {
        {"shop 9 at rate 10", 3, 9, 10, kSword, 0, 1099}, {"shop 12", 3, 12, 10, kSword, 0, 1000},
        {"shop 24", 3, 24, 50, kSword, 0, 1499},          {"inventory class 0", 2, -1, 0, kSword, 0, 400},
        {"inventory class 1", 2, -1, 0, kPotion, 3, 280}, {"class 2 without grade", 2, -1, 0, kCharm, 0, -1},
        {"price 0", 2, -1, 0, kSword + 2, 0, -1},
    };
    for (const Case& c : cases) {
        ResetState();
        ui.m_nNpcShopId = c.shop;
        // Shop 24 has its rate at index 8, the other cases at index 1. Shop 12 also gets a rate of
        // 10 there, so its unchanged 1000 shows that the rate isn't applied to it.
        ui.m_GuildDungeonRate[c.shop == 24 ? 8 : 1] = static_cast<uint8_t>(c.rate);
        if (c.kind == 3) {
            // Kind 3 reaches its item through the hovered shop cell, so the slot, the cell and the
            // hover are all filled in before SetTooltipItem.
            ui.m_NpcShop[0].slots[0].m_Item.nItemCode = c.code;
            ui.m_NpcShop[0].cells[0] = {1, 0};
            ui.m_nHoverShopCell = 0;
            ui.m_nTooltipKind = 3;
            ui.SetTooltipItem();
        } else {
            ShowInventoryItem(c.code, 7, c.used, 0);
        }
        const auto texts = Draw();
        const Drawn* price = Find(texts, "S19 : ");
        if (c.price < 0) {
            // The streamed message is evaluated just when the check fails, and price is then not
            // null, so reading its text here is valid.
            EXPECT_EQ(price, nullptr) << c.what << ": " << price->text;
            continue;
        }
        ASSERT_NE(price, nullptr) << c.what;
        EXPECT_EQ(price->text, "S19 : " + std::to_string(c.price)) << c.what;
    }

    // A price of 0 keeps its position empty: the job line, the empty price,
    // the empty position before the explanation, the explanation.
    ResetState();
    ShowInventoryItem(kSword + 2, 7, 0, 0);
    const auto texts = Draw();
    const Drawn* job = Find(texts, "S3 : ");
    const Drawn* note = Find(texts, "note");
    ASSERT_NE(job, nullptr);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(PositionOf(*note, 140), PositionOf(*job, 140) + 3);
}

TEST_F(ItemTooltipTest, KoreanExplanationWrapsAt26BytesIntoAtMostEightLines) {
    const std::string korean = plat::Cp949FromUtf8(
        "이 검은 오래된 대장장이가 만든 것으로 날이 매우 날카롭고 가볍다. 전설에 따르면 이 검을 가진 자는 "
        "어떤 적도 두려워하지 않게 된다고 한다. 그러나 그 대가는 크다고 전해진다. 끝없이 이어지는 이야기의 "
        "마지막 줄은 보이지 않는다.");
    // The text must be longer than eight full lines of 26 bytes, 208 in all, or the limit on the
    // line count would not be reached. Hangul takes two bytes in this encoding, so a full line
    // holds up to 13 such characters.
    ASSERT_GT(korean.size(), 26u * 8);
    UseItems({TipItemLine("sword", kSword).Set(21, 1000).Text(41, korean)});
    ShowInventoryItem(kSword, 5, 0, 0);
    const auto texts = Draw();
    const Drawn* price = Find(texts, "S19 : ");
    ASSERT_NE(price, nullptr);
    std::vector<const Drawn*> lines;
    // Violet is used for the explanation, so the colour alone separates its lines. The stored
    // pointers refer into texts, which must stay unchanged until the end.
    for (const Drawn& d : texts)
        if (d.colour == kViolet)
            lines.push_back(&d);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(PositionOf(*lines[0], 140), PositionOf(*price, 140) + 2) << "after one empty position";
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines[i]->text.size(), 26u);
        EXPECT_EQ(PositionOf(*lines[i], 140), PositionOf(*lines[0], 140) + static_cast<int>(i));
        joined += lines[i]->text;
    }
    // Whole characters in order; a continued line drops one leading blank.
    std::string plain = korean;
    // Blanks are removed from both sides because a wrap may swallow one. No second byte of a
    // two-byte character equals a blank in this encoding, so no character is damaged. The joined
    // lines are then just the beginning of the text, as the rest is cut off.
    std::erase(plain, ' ');
    std::erase(joined, ' ');
    EXPECT_EQ(plain.rfind(joined, 0), 0u);
    // Drawn doesn't keep the flags, so the alignment is read from the device's own log, which
    // still holds the last Draw.
    for (const auto& t : device->TextDraws()) {
        if (t.colour == kViolet) {
            EXPECT_EQ(t.flags & plat::kTextCenter, 0u) << "left-aligned";
        }
    }
}

TEST_F(ItemTooltipTest, SecondItemUnderAnEquipmentSlotFollowsTheFirst) {
    constexpr int kArmour = 0x10006010, kOverlay = 0x10006011;
    UseItems({TipItemLine("armour", kArmour).Set(6, 10).Set(21, 100),
              TipItemLine("overlay", kOverlay).Set(5, 4).Set(6, 8).Set(21, 50).Set(14, 3)});
    ItemRecord a, b;
    a.nItemCode = kArmour;
    a.nSerial = 1;
    a.nUpgradeLevel = 2;
    b.nItemCode = kOverlay;
    b.nSerial = 2;
    b.nDurability = 9;
    b.nUpgradeLevel = 6;
    // Both items go to equipment slot 1, one as the worn item and one as the second item over it,
    // so a single hover has to yield two.
    ui.SetEquipItem(a, 1);
    ui.SetEquipItem2(b, 1);
    // The hover over window 6's control 5 finds the overlay and names the slot.
    MakeWindow(6, 50, 50, {});
    ui.m_nHoverWindow = 6;
    ui.m_nHoverControl = 5;
    ui.HoverEquipment();
    EXPECT_EQ(ui.m_nHoverItemSlot, 1);
    EXPECT_EQ(ui.m_nHoverItemKind, 4);
    // SelectTooltipKind works on the hover that HoverEquipment has just found, and SetTooltipItem
    // on the kind chosen here, so the three calls must keep this order.
    ui.SelectTooltipKind(6, 5);
    ui.SetTooltipItem();
    EXPECT_EQ(ui.m_TooltipItem.nItemCode, kArmour);
    EXPECT_EQ(ui.m_TooltipCompare.nItemCode, kOverlay);
    // The second item has no named fields for these values: byte 0 carries its durability and byte
    // 1 its upgrade level.
    EXPECT_EQ(ui.m_TooltipCompare.bytes[0], 9);
    EXPECT_EQ(ui.m_TooltipCompare.bytes[1], 6);

    const auto texts = Draw();
    const Drawn* price = Find(texts, "S19 : 40");
    const Drawn* name = Find(texts, "overlay");
    ASSERT_NE(price, nullptr);
    ASSERT_NE(name, nullptr);
    // No explanation: its empty position stays, the name follows it.
    EXPECT_EQ(PositionOf(*name, 140), PositionOf(*price, 140) + 2);
    EXPECT_EQ(name->colour, kRed) << "job class 4 is not the own";
    const Drawn* attribute = Find(texts, "S8 : +8");
    ASSERT_NE(attribute, nullptr);
    // Find matches by prefix and would also accept a bonus behind the 8. Comparing the whole text
    // rules that out, although the overlay has upgrade level 6.
    EXPECT_EQ(attribute->text, "S8 : +8") << "the bare value";
    EXPECT_NE(Find(texts, "S19 : 20"), nullptr) << "its price";
    // The first item shows its upgrade line and bonus.
    EXPECT_NE(Find(texts, "S8 : +10 +2"), nullptr);
}

TEST_F(ItemTooltipTest, HorseItemHasItsOwnLayout) {
    // Kind 3 (group 1), no variant, category 2, level 25.
    ui.m_TooltipItem.nItemCode = kHorseItemCodes[0];
    // The value packs the level into the low byte, the kind into the next and the category into
    // the third. Here that is 25 + 3 * 256 + 2 * 65536 = 131865.
    ui.m_TooltipItem.nValue = 3 << 8 | 2 << 16 | 25;
    ui.m_nTooltipKind = 2;
    const auto texts = Draw();
    const int y = 140;
    // The numbers are pixel offsets from the box's top. After the heading the rows are 14 apart
    // and not 15, so PositionOf doesn't fit this layout.
    const std::vector<std::pair<std::string, int>> expected = {{"S20", 4},         {"S27 : S0", 32},
                                                               {"S28 : S222", 46}, {"S29 : 25", 60},
                                                               {"S30 : 360", 74},  {"S31 : 45", 88}};
    ASSERT_EQ(texts.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(texts[i].text, expected[i].first);
        EXPECT_EQ(texts[i].top, y + expected[i].second) << texts[i].text;
    }
    EXPECT_EQ(device->SpriteDraws()[0].scaling.y, 118.0f);

    // A kind of group 5 and one of group 4 outside the category groups: no second line.
    for (int value : {14 << 8 | 2 << 16, 13 << 8 | 7 << 16}) {
        ui.m_TooltipItem.nValue = value;
        const auto drawn = Draw();
        // One text fewer, with nothing at offset 32, shows that it is the second line that went
        // and not another.
        EXPECT_EQ(drawn.size(), expected.size() - 1) << value;
        for (const Drawn& d : drawn)
            EXPECT_NE(d.top, y + 32) << value;
    }
}

TEST_F(ItemTooltipTest, GridHoversFindTheCellUnderTheMouse) {
    // The inventory: window 6 at (100, 50), its grid control 16 over the
    // 8 x 6 cells from (109, 365), the page buttons 17..19.
    std::vector<plat::GfxRect> controls(19);
    // Entry 15 becomes control 16. Its rectangle begins 4 pixels left of and 5 above the cells,
    // which leaves a margin inside the control where no cell lies.
    controls[15] = {105, 360, 109 + 224, 365 + 168};
    MakeWindow(6, 100, 50, controls);
    UseItems({TipItemLine("sword", kSword).Set(21, 1000)});
    ItemRecord r;
    r.nItemCode = kSword;
    r.nSerial = 3;
    // A page holds 8 * 6 = 48 cells, so the last cell of page 1 is slot 48 + 5 * 8 + 7 = 95.
    r.nPosition = 48 + 47; // page 1, last cell
    ui.PutInventoryItem(r);

    struct Case {
        const char* what;
        int page; // -1 none pressed
        int x, y;
        int slot;
    };
    // Cells are 28 pixels wide and high. x = 332 is the last pixel of column 7 and 333 is already
    // outside. At x = 107 the mouse is in the control but left of column 0, which must not be
    // rounded to it.
    const Case cases[] = {
        {"no page pressed", -1, 115, 370, -1},
        {"first cell", 0, 109, 365, 0},
        {"last cell of page 1", 1, 109 + 7 * 28 + 27, 365 + 5 * 28 + 27, 95},
        {"left of the grid's first column", 0, 107, 370, -1},
        {"above its first row", 0, 115, 362, -1},
        {"right edge: outside the control", 0, 109 + 224, 370, -1},
    };
    for (const Case& c : cases) {
        for (int p = 0; p < 3; ++p)
            ui.m_pInterfaceMenu[6].m_Controls[17 + p].m_nPressed = p == c.page ? 1 : 0;
        Mouse(c.x, c.y);
        EXPECT_EQ(ui.m_nHoverItemSlot, c.slot) << c.what;
        EXPECT_EQ(ui.m_nHoverItemKind, c.slot >= 0 ? 0 : -1) << c.what;
    }
    EXPECT_EQ(ui.m_nTooltipKind, -1) << "the mouse left the grid control";
    // Page 0 is still pressed from the last case, so this first move hovers its empty slot 47. The
    // second call, after page 1 is pressed, finds the sword at slot 95.
    Mouse(109 + 7 * 28 + 27, 365 + 5 * 28 + 27);
    for (int p = 0; p < 3; ++p)
        ui.m_pInterfaceMenu[6].m_Controls[17 + p].m_nPressed = p == 1 ? 1 : 0;
    Mouse(109 + 7 * 28 + 27, 365 + 5 * 28 + 27);
    EXPECT_EQ(ui.m_nTooltipKind, 2);
    EXPECT_EQ(ui.m_TooltipItem.nItemCode, kSword);
    EXPECT_EQ(ui.m_TooltipItem.nSerial, 3);
}

TEST_F(ItemTooltipTest, ShopCellsAreKeptWhileTheButtonIsHeldAndBounded) {
    // NPC shop window 9 at (10, 10): grid control 0 is the window base, so
    // the grid is a second control placed over it; pages 1..3.
    CInterfaceMenu& shop = ui.m_pInterfaceMenu[9];
    MakeWindow(9, 10, 10, {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}});
    // MakeWindow gives control 0 a size of one pixel, so it is replaced with a rectangle large
    // enough to contain the cells.
    shop.m_Controls[0] = uitest::Ctl(0, 0, 240, 300, 10.0f, 10.0f);
    shop.m_Controls[2].m_nPressed = 1; // page 1
    // The cells start at (19, 18) and are 31 pixels wide and high, 7 to a row, with 70 to a page.
    // The mouse is in column 2 of row 3 on page 1, which gives 70 + 21 + 2 = 93.
    Mouse(19 + 2 * 31 + 5, 18 + 3 * 31 + 5);
    EXPECT_EQ(ui.m_nHoverShopCell, 70 + 3 * 7 + 2);
    Mouse(19 + 2 * 31 + 5, 18 + 3 * 31 + 5, true);
    Mouse(700, 500, true);
    EXPECT_EQ(ui.m_nHoverShopCell, 70 + 3 * 7 + 2) << "kept while held";
    Mouse(700, 500);
    EXPECT_EQ(ui.m_nHoverShopCell, -1);

    // The visited private shop (window 39, grid control 5 from (10, 67) in
    // cells of 28): columns end at 5 and rows at 9, no wrap onto the next row.
    std::vector<plat::GfxRect> controls(5);
    controls[4] = {200, 100, 700, 560};
    MakeWindow(39, 200, 100, controls);
    ui.m_PrivateShop.m_PrivateShopGrid[11].m_Item.nItemCode = kSword;
    ui.m_PrivateShop.m_PrivateShopGrid[11].m_Item.nSerial = 4;
    ui.m_PrivateShop.m_ShopCells[11] = {1, 1};
    struct Case {
        int x, y, cell;
    };
    // There are 6 cells to a row. Column 5 of row 1 is 6 + 5 = 11, and column 9 is held at 5 and
    // gives the same cell. Row 12 is held at 9, so 9 * 6 = 54. Left of x = 210 there is no cell.
    const Case cases[] = {{210 + 5 * 28 + 1, 167 + 28 + 1, 11},
                          {210 + 9 * 28, 167 + 28 + 1, 11},
                          {210 + 1, 167 + 12 * 28, 54},
                          {205, 170, -1}};
    for (const Case& c : cases) {
        Mouse(c.x, c.y);
        EXPECT_EQ(ui.m_nHoverVisitShopCell, c.cell) << c.x << "," << c.y;
    }
    Mouse(210 + 5 * 28 + 1, 167 + 28 + 1);
    EXPECT_EQ(ui.m_nTooltipKind, 10);
    EXPECT_EQ(ui.m_TooltipItem.nSerial, 4);
    g_App.m_nGameMode = CClientApp::kModeLogin;
    Mouse(210 + 5 * 28 + 1, 167 + 28 + 1);
    EXPECT_EQ(ui.m_nHoverVisitShopCell, -1) << "only in the world";
}

TEST_F(ItemTooltipTest, ExtremeTableAndItemValuesDrawWithoutOverflow) {
    TipItemLine huge("huge", kCharm);
    // Column 22 decides the item's class, so it keeps a valid value while the other columns from 4
    // to 38 take the largest int.
    for (int column = 4; column <= 38; ++column)
        huge.Set(column, column == 22 ? 2 : 2147483647);
    TipItemLine charged("charged", kPotion);
    for (int column = 4; column <= 38; ++column)
        charged.Set(column, column == 22 ? 1 : 2147483647);
    UseItems({huge, charged});
    for (int code : {kCharm, kPotion}) {
        for (int kind : {1, 2, 3, 4}) {
            ui.m_nTooltipKind = kind;
            ui.m_nItemBonus = 255;
            // The fields are written directly, without SetTooltipItem, which would replace them
            // from the kind's source. The smallest int is spelled as a subtraction because
            // 2147483648 doesn't fit an int literal.
            ui.m_TooltipItem = {code, 1, 2147483647, -2147483647 - 1, 2147483647, {255, 255, 255, 255}};
            ui.m_TooltipCompare = {code, 2, {255, 255, 255, 255}};
            const auto texts = Draw();
            // A high number of texts shows that the lines were really formatted with these values
            // and the tooltip wasn't skipped.
            EXPECT_GT(texts.size(), 10u) << code << " kind " << kind;
        }
    }
}

TEST_F(ItemTooltipTest, SpecialCategoryLineKeepsItsLongestTextsWhole) {
    constexpr int kCertificate = 0x100FA111; // special category 15
    UseItems({TipItemLine("certificate", kCertificate)});
    // Each of the line's five texts at the table's longest, ending in its number.
    std::string expected;
    for (int n : {74, 51, 52, 53, 54}) {
        char* text = ui.m_InterfaceStrTable.szLong1[n];
        // The 127 characters fill the 128-byte field up to its last byte, which has to remain zero
        // to end the string. The tag sits at the very end, so a text cut short would lose it.
        std::memset(text, 'a' + n % 26, 127);
        const std::string tag = "<" + std::to_string(n) + ">";
        std::memcpy(text + 127 - tag.size(), tag.data(), tag.size());
        expected += text;
        // Text 74 is followed by " : 19", texts 51 to 53 by a "0" each and text 54 by nothing.
        // That makes 635 + 5 + 3 = 643 characters, the size asserted below.
        expected += n == 74 ? " : 19" : n == 54 ? "" : "0";
    }
    ASSERT_EQ(expected.size(), 5u * 127 + 3 + 5);
    ShowInventoryItem(kCertificate, 3, 0, 0);
    const auto texts = Draw();
    const Drawn* line = Find(texts, std::string(ui.m_InterfaceStrTable.szLong1[74]) + " : ");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text, expected);
}

TEST_F(ItemTooltipTest, PlayerPopupsCloseOnceTheMouseLeavesThem) {
    for (int popup : {22, 23}) {
        MakeWindow(popup, 300, 300, {{300, 300, 400, 340}});
        // The first move must leave the popup open, so that its closing after the second can be
        // put down to the mouse leaving and not to the hover update as such.
        Mouse(350, 320);
        EXPECT_TRUE(ui.IsWindowShown(popup)) << popup << " under the mouse";
        Mouse(600, 500);
        EXPECT_FALSE(ui.IsWindowShown(popup)) << popup;
    }
}

TEST_F(ItemTooltipTest, EachTooltipKindTakesItsSource) {
    UseItems({TipItemLine("sword", kSword).Set(4, 60), TipItemLine("potion", kPotion)});
    ItemRecord booster;
    booster.nItemCode = kPotion;
    booster.nSerial = 11;
    booster.nDurability = 4;
    ui.m_BoosterSlots.slots[1].m_Item = booster;
    ui.m_nTooltipKind = 9;
    ui.SetTooltipItem();
    EXPECT_EQ(ui.m_TooltipItem.nSerial, 11);
    EXPECT_EQ(ui.m_TooltipItem.nDurability, 4);

    // The horse pair: the first slot and its alternative.
    g_HorseList.m_nCurrent = 0;
    // Kind 12 reads the current horse's gear 1 as the item and gear 3 as its alternative.
    // Different serials show that the two aren't swapped.
    g_HorseList.m_Horse[0].gear[1].m_Item.nItemCode = kSword;
    g_HorseList.m_Horse[0].gear[1].m_Item.nSerial = 21;
    g_HorseList.m_Horse[0].gear[3].m_Item.nItemCode = kPotion;
    g_HorseList.m_Horse[0].gear[3].m_Item.nSerial = 22;
    ui.m_nTooltipKind = 12;
    ui.SetTooltipItem();
    EXPECT_EQ(ui.m_TooltipItem.nSerial, 21);
    EXPECT_EQ(ui.m_TooltipCompare.nSerial, 22);
    // Kind 11 follows straight after a filled tooltip, so the zero codes also prove that the items
    // of the previous kind are cleared and not left standing.
    ui.m_nTooltipKind = 11;
    ui.SetTooltipItem();
    EXPECT_EQ(ui.m_TooltipItem.nItemCode, 0) << "its first slot is empty";
    EXPECT_EQ(ui.m_TooltipCompare.nItemCode, 0);

    // Window 81's one-shot code: taken once, at the cost level.
    ui.m_nWindow81TooltipCode = kSword;
    ui.m_nTooltipKind = 14;
    ui.SetTooltipItem();
    EXPECT_EQ(ui.m_TooltipItem.nItemCode, kSword);
    EXPECT_EQ(ui.m_TooltipItem.nDurability, 30);
    EXPECT_EQ(ui.m_nWindow81TooltipCode, -1);
    // No new code was set since the last call, so the item must be gone: the first call used up
    // the code and put it back to -1.
    ui.SetTooltipItem();
    EXPECT_EQ(ui.m_TooltipItem.nItemCode, 0);

    // A cell that maps to no slot leaves no item.
    ui.m_nTooltipKind = 5;
    // Both cell numbers are out of range, one below the first cell and one far beyond the last,
    // and neither may be used to look up a slot.
    ui.m_nHoverWarehouseCell = -1;
    ui.m_nHoverServiceCell = 5000;
    ui.SetTooltipItem();
    EXPECT_EQ(ui.m_TooltipItem.nItemCode, 0);
}

} // namespace
