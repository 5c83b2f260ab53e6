// Item icons (loading, the cursor picture's frame, missing files) and the
// drawing of items in their slots, read from the null device's draws.
#include "InterfaceResources.h"
#include "UiFixture.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "platform/Cursor.h"
#include "platform/GfxSprite.h"
#include "platform/GfxStates.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ItemIndexRecord.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

// Colours are 32-bit words with alpha in the top byte. Pixels and tints are compared as whole
// words, so a wrong alpha fails a check just as a wrong colour does.
constexpr uint32_t kIconFill = 0xFF336699u;
constexpr uint32_t kKey = 0xFF576B94u;
// Colours of the frame in the cursor pictures: kLight fills the pointer in the top-left corner,
// kDark draws the pointer's edge and the inner lines, kBorder is the outermost ring.
constexpr uint32_t kLight = 0xFFF0F080u, kDark = 0xFF010101u, kBorder = 0xFFCCCC80u;

// A 32-bit TGA of one colour with its top-left pixel in the key colour.
std::string KeyedIcon(int nWidth, int nHeight) {
    std::string tga = uitest::Tga(nWidth, nHeight, kIconFill);
    // TGA keeps a pixel as blue, green, red, alpha, so the key is taken apart from its low byte
    // up: 94 6B 57 FF.
    const char key[4] = {static_cast<char>(kKey & 0xFF), static_cast<char>(kKey >> 8 & 0xFF),
                         static_cast<char>(kKey >> 16 & 0xFF), static_cast<char>(kKey >> 24)};
    // The TGA header takes 18 bytes, so with no ID field or palette the pixels begin at offset 18,
    // and these four bytes are the first of them.
    tga.replace(18, 4, key, 4);
    return tga;
}

std::string IconPath(int nCode) {
    char path[64];
    // The code is written in decimal, padded to nine digits: kOne, 0x10020101, becomes
    // interface\item\268566785.tga. The members put into the archive must follow this pattern or
    // the icon is not found.
    std::snprintf(path, sizeof(path), "interface\\item\\%09d.tga", nCode);
    return path;
}

// Codes of the fixture table: one per size kind, a level-50 item, horse
// gear and one without an icon file.
constexpr int kOne = 0x10020101, kWide = 0x10020102, kWider = 0x10020103, kSquare = 0x10020104,
              kSquare4 = 0x10020105, kLevel50 = 0x10020106, kHorseGear = 0x1000C107, kNoIcon = 0x10020108,
              kBroken = 0x10020109;

// Sets up a table of nine items with generated icons and leaves a scene open for the whole test.
// The tests then call the slot's draw methods and read back which sprites the device recorded. The
// interface manager, horse list, player entry and settings are globals shared by the tests, so the
// item state in them is reset both before and after each one.
class ItemSlotDrawTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        uitest::UiFixture::SetUp();
        ResetItemState();
        // This count must equal the number of entries in items below. Table lines past the count
        // are ignored, and a count that is too high leaves zeroed records at the end.
        std::string table = "9\r\n";
        const struct {
            int code, kind, level;
        } items[] = {{kOne, 0, 0},        {kWide, 1, 0},    {kWider, 2, 0},
                     {kSquare, 3, 0},     {kSquare4, 4, 0}, {kLevel50, 0, 50},
                     {kHorseGear, 0, 20}, {kNoIcon, 0, 0},  {kBroken, 0, 0}};
        uitest::Members members;
        for (const auto& item : items) {
            // The columns are name, code, size kind, required level and job class. Job class -1
            // lets the job used by default, 0, pass, so only the level decides until a test
            // changes the record.
            table += "item\t" + std::to_string(item.code) + "\t" + std::to_string(item.kind) + "\t" +
                     std::to_string(item.level) + "\t-1\r\n";
            // Size kind to picture size: 0 is 32 x 32, 1 is 64 x 32, 2 is 96 x 32, and both 3 and
            // 4 are 64 x 64.
            const int w = item.kind == 0 ? 32 : (item.kind == 1 ? 64 : (item.kind == 2 ? 96 : 64));
            const int h = item.kind >= 3 ? 64 : 32;
            // Two codes stay without a good picture for the failure test: kNoIcon gets no member
            // at all, while kBroken gets one below whose bytes do not decode.
            if (item.code != kNoIcon && item.code != kBroken)
                members.emplace_back(IconPath(item.code), KeyedIcon(w, h));
        }
        members.emplace_back(IconPath(kBroken), "not a picture");
        members.emplace_back("interface\\item\\Item_Index.dat", table);
        // The archive has to be in place before Open_Item, which reads the table from it.
        UseArchive(members);
        ASSERT_TRUE(ui.Open_Item(""));
        // Stand for the two slot backgrounds, 0 for usable and 1 for refused. Their pixels do not
        // matter, because the tests only compare the texture pointers in the recorded draws.
        ui.m_pInvenTex[0] = device->CreateTexture(32, 32, plat::GfxFormat::A8R8G8B8);
        ui.m_pInvenTex[1] = device->CreateTexture(32, 32, plat::GfxFormat::A8R8G8B8);
        device->BeginScene();
    }
    void TearDown() override {
        device->EndScene();
        // Also releases the two background textures, which came from the device, before the base
        // fixture is taken down.
        ResetItemState();
        uitest::ReleaseInterfaceResources(ui);
        uitest::UiFixture::TearDown();
    }
    // Empties the places where a slot's item can be found again (trade, upgrade, charm, private
    // shop, automatic play, inventory, held item). A serial left behind in one of them would
    // darken or tint a slot in the next test.
    void ResetItemState() {
        ui.m_TradeOwn = {};
        ui.m_UpgradeWindow = {};
        for (auto& group : ui.m_Charm.groups)
            for (CItemSlot& slot : group)
                slot = {};
        ui.m_PrivateShop = {};
        for (CItemSlot& slot : ui.m_AutoPlay.m_Potions)
            slot = {};
        for (CInventoryPage& page : ui.m_Inventory)
            page = {};
        ui.m_HeldItem = {};
        ui.m_Status = {};
        for (auto& t : ui.m_pInvenTex)
            t.reset();
        g_Pc.m_MyEntry.nJob = 0;
        // With -1 no horse is current, and horse gear is then refused.
        g_HorseList.m_nCurrent = -1;
        g_HorseList.m_Horse[0].Reset();
        // Tests that switch this to 0 rely on it being 1 again for the next one.
        g_App.m_Settings.bySysMouse = 1;
    }
    // Builds a slot that belongs to no window. Only code and serial vary between the tests, and
    // these two are what the comparisons with held and placed items depend on.
    static CItemSlot Slot(int nCode, int nSerial, int x = 100, int y = 200) {
        CItemSlot slot = {};
        slot.m_Item = {nCode, nSerial, 0, 50, 0, 0, 0};
        slot.m_nX = x;
        slot.m_nY = y;
        return slot;
    }
    CInterfaceManager& ui = g_InterfaceManager;
};

TEST_F(ItemSlotDrawTest, SlotBackgroundsByModeAndUsability) {
    // Level 10 passes the items that require 0 and fails the one that requires 50. Horse gear
    // requires 20 but is measured against the horse.
    ui.m_Status.nLevel = 10;
    ui.m_HeldItem.m_Item = {kOne, 7, 0, 50, 0, 0, 0};
    plat::GfxTexture* usable = ui.m_pInvenTex[0].get();
    plat::GfxTexture* refused = ui.m_pInvenTex[1].get();
    // The copies placed in the windows share the code kOne, so only their serials, 21 to 26, tell
    // them apart. Each serial has its own case below, which shows that every one of these places
    // is searched.
    ui.m_TradeOwn.slots[35].m_Item = {kOne, 21, 0, 0, 0, 0, 0};
    ui.m_UpgradeWindow.slots[6].m_Item = {kOne, 22, 0, 0, 0, 0, 0};
    ui.m_Charm.groups[1][9].m_Item = {kOne, 23, 0, 0, 0, 0, 0};
    ui.m_Charm.groups[2][0].m_Item = {kOne, 24, 0, 0, 0, 0, 0}; // the third group does not count
    ui.m_PrivateShop.m_PrivateShopGrid[59].m_Item = {kOne, 25, 0, 0, 0, 0, 0};
    ui.m_AutoPlay.m_Potions[5].m_Item = {kOne, 26, 0, 0, 0, 0, 0};
    // The shop item is known by its serial alone, with no code beside it, so the case for 27 can
    // use another item code.
    ui.m_PrivateShop.m_nShopItemSerial = 27;
    // Texture and colour are independent answers: the texture tells whether the player can use the
    // item, the colour whether it is held (alpha AA) or placed in another window (black). The shop
    // item shows both at once, refused and black. Modes 2 and 3 widen the background from 28 to 31
    // pixels, and mode 3 keeps the held tint but drops the darkening.
    const struct {
        const char* what;
        int code, serial, mode;
        plat::GfxTexture* texture;
        int side;
        uint32_t colour;
    } cases[] = {
        {"usable", kOne, 1, 0, usable, 28, 0xFFFFFFFFu},
        {"level too high", kLevel50, 1, 0, refused, 28, 0xFFFFFFFFu},
        {"held", kOne, 7, 0, usable, 28, 0xAAFFFFFFu},
        {"held, other serial", kOne, 8, 0, usable, 28, 0xFFFFFFFFu},
        {"in the trade offer", kOne, 21, 0, usable, 28, 0xFF000000u},
        {"in the upgrade window", kOne, 22, 0, usable, 28, 0xFF000000u},
        {"in the charm window", kOne, 23, 0, usable, 28, 0xFF000000u},
        {"in the third charm group", kOne, 24, 0, usable, 28, 0xFFFFFFFFu},
        {"in the private shop", kOne, 25, 0, usable, 28, 0xFF000000u},
        {"an automatic-play potion", kOne, 26, 0, usable, 28, 0xFF000000u},
        {"the shop item", kLevel50, 27, 0, refused, 28, 0xFF000000u},
        {"the shop item in mode 1", kOne, 27, 1, usable, 28, 0xFFFFFFFFu},
        {"held in mode 1", kOne, 7, 1, usable, 28, 0xFFFFFFFFu},
        {"held in mode 2", kOne, 7, 2, usable, 31, 0xFFFFFFFFu},
        {"held in mode 3", kOne, 7, 3, usable, 31, 0xAAFFFFFFu},
        {"traded in mode 3", kOne, 21, 3, usable, 31, 0xFFFFFFFFu},
        {"held in mode 4", kOne, 7, 4, usable, 28, 0xAAFFFFFFu},
        {"held in mode 9", kOne, 7, 9, usable, 28, 0xFFFFFFFFu},
        {"horse gear without a horse", kHorseGear, 1, 0, refused, 28, 0xFFFFFFFFu},
        {"absent code: every test passes", 0x10020FFF, 1, 0, usable, 28, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        CItemSlot slot = Slot(c.code, c.serial);
        // The log is cleared for each case so that exactly one draw can be demanded, and draws[0]
        // is the one just made.
        device->ClearCallLog();
        slot.GetSlotColor(c.mode);
        const auto& draws = device->SpriteDraws();
        ASSERT_EQ(draws.size(), 1u) << c.what;
        EXPECT_EQ(draws[0].texture, c.texture) << c.what;
        EXPECT_EQ(draws[0].colour, c.colour) << c.what;
        EXPECT_EQ(draws[0].source.left, 0) << c.what;
        EXPECT_EQ(draws[0].source.right, c.side) << c.what;
        EXPECT_EQ(draws[0].source.bottom, c.side) << c.what;
        // The background starts one pixel left of and above the slot's position: 100, 200 becomes
        // 99, 199.
        EXPECT_FLOAT_EQ(draws[0].translation.x, 99.0f) << c.what;
        EXPECT_FLOAT_EQ(draws[0].translation.y, 199.0f) << c.what;
    }

    // An empty slot draws nothing; horse gear follows the current horse's level.
    device->ClearCallLog();
    Slot(0, 0).GetSlotColor(0);
    EXPECT_TRUE(device->SpriteDraws().empty());
    g_HorseList.m_nCurrent = 0;
    // The gear requires level 20, so 19 is refused and 20 is accepted; the limit itself passes.
    // The player is still at level 10, which shows that the player's level plays no part here.
    for (const auto& [level, texture] : {std::pair{19, refused}, std::pair{20, usable}}) {
        g_HorseList.m_Horse[0].level = static_cast<uint8_t>(level);
        device->ClearCallLog();
        Slot(kHorseGear, 1).GetSlotColor(0);
        ASSERT_EQ(device->SpriteDraws().size(), 1u);
        EXPECT_EQ(device->SpriteDraws()[0].texture, texture) << level;
    }
    // A refused job or missing durability marks the slot.
    g_Pc.m_MyEntry.nJob = 4;
    // Record 0 is kOne, the first line of the table. Its job class changes from -1 to 0, which job
    // 4 does not satisfy, so an item accepted above is now refused. The next SetUp reads the table
    // again and so undoes the change.
    ui.m_pItemIndex[0].jobClass = 0;
    device->ClearCallLog();
    Slot(kOne, 1).GetSlotColor(0);
    EXPECT_EQ(device->SpriteDraws()[0].texture, refused);
}

TEST_F(ItemSlotDrawTest, IconsAndHeldItemsBySizeKind) {
    // The source rectangle starts at 1, 1 and ends at 31 for every 32 pixels of the picture: 64
    // gives 62 and 96 gives 93. Only the two-by-two kinds 3 and 4 are shrunk, to 0.5 in a slot and
    // 0.49 when held.
    const struct {
        int code;
        int right, bottom;
        float iconScale;  // DrawIcon at scale 1
        float heldScale0; // DrawHeld mode 0, flag 0
    } cases[] = {
        {kOne, 31, 31, 1.0f, 1.0f},     {kWide, 62, 31, 1.0f, 1.0f},     {kWider, 93, 31, 1.0f, 1.0f},
        {kSquare, 62, 62, 0.5f, 0.49f}, {kSquare4, 62, 62, 0.5f, 0.49f},
    };
    // Every slot below has serial 3 as well, but only the one with code kWide counts as held.
    // Serial and code must both match for the AA tint.
    ui.m_HeldItem.m_Item = {kWide, 3, 0, 0, 0, 0, 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        CItemSlot slot = Slot(c.code, 3, 40, 60);
        plat::GfxTexture* icon = CItemSlot::GetIcon(c.code);
        ASSERT_NE(icon, nullptr);
        const uint32_t tint = c.code == kWide ? 0xAAFFFFFFu : 0xFFFFFFFFu;

        device->ClearCallLog();
        slot.DrawIcon(1.0f, 0);
        ASSERT_EQ(device->SpriteDraws().size(), 1u);
        const plat::GfxSpriteDraw d = device->SpriteDraws()[0];
        EXPECT_EQ(d.texture, icon);
        EXPECT_EQ((std::vector<int>{d.source.left, d.source.top, d.source.right, d.source.bottom}),
                  (std::vector<int>{1, 1, c.right, c.bottom}));
        EXPECT_FLOAT_EQ(d.scaling.x, c.iconScale);
        EXPECT_FLOAT_EQ(d.translation.x, 40.0f);
        EXPECT_FLOAT_EQ(d.translation.y, 60.0f);
        EXPECT_EQ(d.colour, tint);
        // The alpha test stays on: reference 0, pass when not equal.
        const auto& log = device->CallLog();
        // The keyed pixels of an icon have alpha 0, so this test drops them and the slot
        // background shows through.
        for (const char* state : {"SetRenderState 15 1", "SetRenderState 24 0", "SetRenderState 25 6"})
            EXPECT_NE(std::find(log.begin(), log.end(), std::string(state)), log.end()) << state;

        device->ClearCallLog();
        slot.DrawIcon(1.0f, 1); // the held tint only in mode 0
        EXPECT_EQ(device->SpriteDraws()[0].colour, 0xFFFFFFFFu);

        const struct {
            int mode, flag;
            uint8_t sysMouse;
            float scale;
            // Mode 0 draws the icon itself, modes 1 and 2 the cursor picture. The smaller scale
            // applies in mode 0 with flag 0 and in mode 1 with sysmouse off; the other rows draw
            // at full scale.
            bool cursor;
        } held[] = {
            {0, 0, 1, c.heldScale0, false}, {0, 1, 1, 1.0f, false}, {1, 0, 0, c.heldScale0, true},
            {1, 0, 1, 1.0f, true},          {2, 0, 0, 1.0f, true},
        };
        for (const auto& h : held) {
            g_App.m_Settings.bySysMouse = h.sysMouse;
            device->ClearCallLog();
            slot.DrawHeld(2.0f, h.mode, h.flag);
            ASSERT_EQ(device->SpriteDraws().size(), 1u) << h.mode << h.flag;
            const plat::GfxSpriteDraw e = device->SpriteDraws()[0];
            // The caller's scale is multiplied with the one for the size kind: a two-by-two item
            // in mode 0 gives 2.0 * 0.49 = 0.98.
            EXPECT_FLOAT_EQ(e.scaling.x, 2.0f * h.scale) << h.mode << h.flag;
            EXPECT_EQ(e.source.right, c.right);
            EXPECT_EQ(e.texture == icon, !h.cursor) << h.mode << h.flag;
            EXPECT_NE(e.texture, nullptr);
            // The cursor picture is drawn untinted even for the held item; only the icon takes the
            // AA tint.
            EXPECT_EQ(e.colour, h.cursor ? 0xFFFFFFFFu : tint) << h.mode << h.flag;
        }
        g_App.m_Settings.bySysMouse = 1;
    }
    // Empty slots draw nothing; MoveToMouse follows the interface's mouse.
    CItemSlot empty = Slot(0, 0);
    device->ClearCallLog();
    empty.DrawIcon(1.0f, 0);
    empty.DrawHeld(1.0f, 0, 0);
    EXPECT_TRUE(device->SpriteDraws().empty());
    // The slot takes over the position as it is, without an offset, and does so even when it is
    // empty.
    ui.m_ptMouse.x = 321;
    ui.m_ptMouse.y = 123;
    empty.MoveToMouse();
    EXPECT_EQ(empty.m_nX, 321);
    EXPECT_EQ(empty.m_nY, 123);
}

TEST_F(ItemSlotDrawTest, IconKeyAndCursorFrames) {
    // The icon: the key colour is transparent.
    plat::GfxTexture* icon = CItemSlot::GetIcon(kOne);
    ASSERT_NE(icon, nullptr);
    // A keyed pixel becomes 0 as a whole, colour and alpha, while its neighbour keeps the fill.
    EXPECT_EQ(icon->ReadPixels(0)[0], 0u);
    EXPECT_EQ(icon->ReadPixels(0)[1], kIconFill);

    const auto pixelAt = [](const plat::CursorImage& image, int x, int y) {
        return image.Pixels()[static_cast<size_t>(y * image.Width() + x)];
    };
    // n = 32 (sysmouse on: every kind is a 32 x 32 picture).
    for (int code : {kOne, kSquare}) {
        SCOPED_TRACE(code);
        // The records hold the loaded pictures, so the table is released and read again to start
        // each code without any.
        ui.ReleaseItemTable();
        ASSERT_TRUE(ui.Open_Item(""));
        const plat::CursorImage* cursor = CItemSlot::GetCursorIcon(code);
        ASSERT_NE(cursor, nullptr);
        ASSERT_EQ(cursor->Width(), 32);
        ASSERT_EQ(cursor->Height(), 32);
        // The pointer is the corner triangle where x + y is at most 7: (6, 1) and (1, 6) are
        // light. At (7, 1), sum 8, the icon shows, and sum 9 is the dark edge, as at (7, 2) and
        // (3, 6). From 8 on, row 1 and column 1 continue as the dark lines, which row 30 and
        // column 30 close.
        const struct {
            int x, y;
            uint32_t colour;
        } pixels[] = {
            {0, 0, kBorder},     {31, 5, kBorder},    {7, 31, kBorder},  {0, 20, kBorder},   // outermost
            {1, 1, kLight},      {6, 1, kLight},      {5, 2, kLight},    {1, 6, kLight},     // pointer
            {7, 1, kIconFill},   {8, 1, kDark},       {7, 2, kDark},     {2, 7, kDark},      // its edge
            {29, 1, kDark},      {30, 1, kDark},      {1, 8, kDark},     {1, 29, kDark},     // top, left
            {1, 30, kDark},      {30, 30, kDark},     {12, 30, kDark},   {30, 12, kDark},    // bottom, right
            {2, 2, kLight},      {3, 6, kDark},       {4, 6, kIconFill}, {9, 2, kIconFill},  // pointer
            {15, 15, kIconFill}, {29, 29, kIconFill}, {2, 9, kIconFill}, {29, 2, kIconFill}, // inside
        };
        for (const auto& p : pixels)
            EXPECT_EQ(pixelAt(*cursor, p.x, p.y), p.colour) << p.x << "," << p.y;
    }

    // Without sysmouse: the file's own size; kind 0 as n = 32, kinds 3 and 4
    // as n = 64, kinds 1 and 2 without a frame.
    g_App.m_Settings.bySysMouse = 0;
    // Needed after the switch, so that the next cursor pictures are made under the new setting
    // instead of being left over from the loop above.
    ui.ReleaseItemTable();
    ASSERT_TRUE(ui.Open_Item(""));
    const plat::CursorImage* one = CItemSlot::GetCursorIcon(kOne);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(pixelAt(*one, 0, 0), kBorder);
    EXPECT_EQ(pixelAt(*one, 30, 30), kDark);
    const plat::CursorImage* wide = CItemSlot::GetCursorIcon(kWide);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->Width(), 64);
    EXPECT_EQ(wide->Height(), 32);
    EXPECT_EQ(pixelAt(*wide, 0, 0), kKey); // no key, no frame
    EXPECT_EQ(pixelAt(*wide, 1, 1), kIconFill);

    const plat::CursorImage* square = CItemSlot::GetCursorIcon(kSquare4);
    ASSERT_NE(square, nullptr);
    ASSERT_EQ(square->Width(), 64);
    ASSERT_EQ(square->Height(), 64);
    // At this size the pointer reaches x + y = 15, as at (14, 1), sum 16 shows the icon, and the
    // dark edge is two pixels wide, sums 17 and 18. The lines at 60 run across the whole picture,
    // including its outermost pixels. The right one also covers column 61, but row 61 shows the
    // icon again at (30, 61).
    const struct {
        int x, y;
        uint32_t colour;
    } pixels[] = {
        {0, 0, kKey},        {63, 0, kIconFill},  {0, 63, kIconFill},                     // no border
        {1, 1, kLight},      {14, 1, kLight},     {15, 1, kIconFill}, {16, 1, kDark},     // pointer row 1
        {17, 1, kDark},      {18, 1, kIconFill},  {1, 14, kLight},    {2, 14, kIconFill}, //
        {3, 14, kDark},      {4, 14, kDark},      {1, 15, kIconFill}, {2, 15, kDark},     // rows 14, 15
        {16, 2, kDark},      {60, 2, kDark},      {62, 2, kIconFill}, {15, 2, kDark},     // row 2
        {2, 16, kDark},      {3, 59, kDark},      {2, 60, kDark},     {3, 61, kIconFill},
        {0, 60, kDark},      {63, 60, kDark},     {60, 0, kDark},     {61, 63, kDark}, // whole lines
        {62, 30, kIconFill}, {30, 61, kIconFill}, {4, 16, kIconFill}, {30, 30, kIconFill},
    };
    for (const auto& p : pixels)
        EXPECT_EQ(pixelAt(*square, p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST_F(ItemSlotDrawTest, AMissingIconIsLoggedOnceUntilTheTableIsReadAgain) {
    for (int round = 0; round < 2; ++round) {
        // Nine lookups per round may add only two lines: one for each code, shared by the icon and
        // the cursor picture of kNoIcon.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(CItemSlot::GetIcon(kNoIcon), nullptr);
            EXPECT_EQ(CItemSlot::GetCursorIcon(kNoIcon), nullptr);
            EXPECT_EQ(CItemSlot::GetIcon(kBroken), nullptr);
        }
        const auto lines = ErrorLines();
        // The log keeps growing, so 2 lines are expected after the first round and 4 after the
        // second. The draws further down come after the first count, and the 4 also shows that
        // they add no line.
        ASSERT_EQ(lines.size(), 2u * static_cast<size_t>(round + 1));
        // kNoIcon is looked up first in each round, so its line is the last but one and that of
        // kBroken the last.
        EXPECT_NE(lines[lines.size() - 2].find(IconPath(kNoIcon) + ": missing or not decodable"),
                  std::string::npos)
            << lines[0];
        EXPECT_NE(lines.back().find(IconPath(kBroken)), std::string::npos) << lines.back();
        // Drawing an item without an icon draws nothing.
        device->ClearCallLog();
        Slot(kNoIcon, 1).DrawIcon(1.0f, 0);
        Slot(kNoIcon, 1).DrawHeld(1.0f, 1, 0);
        EXPECT_TRUE(device->SpriteDraws().empty());
        ASSERT_TRUE(ui.Open_Item("")); // read again: tried once more
    }
    // The failed lookups and the repeated reading leave the good icons loadable.
    EXPECT_NE(CItemSlot::GetIcon(kOne), nullptr);
}

} // namespace
