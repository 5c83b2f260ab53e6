// The interface manager's window utilities and state operations: the
// remembered login id, the horse buttons and details, the repair cost, the
// durability blink, the lower interface, the server lines, the text-input
// popup and the inventory queries.
#include "UiFixture.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "fixtures/FileSizeLimit.h"
#include "fixtures/ObservedCalls.h"
#include "platform/Random.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/InterfaceRequests.h"
#include "ui/RememberedId.h"
#include "ui/windows/RoamPoint.h"
#include "world/Map.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using uitest::TakeSentMessages;
using Calls = std::vector<std::string>;

// Sets the interface manager's public state by hand, runs one operation and reads back the result
// from control flags, edit boxes, captured messages, recorded sprite draws or files. The manager,
// horse list, own character and application settings are process-wide globals, so the fixture puts
// known values in before a test and clears what tests leave behind. Many tests walk a table of
// cases and set the state again for each row, so that a result cannot come from the row before.
// Time and random numbers are set by the tests themselves, which makes blink phases and random
// targets repeatable.
class InterfaceUtilitiesTest : public uitest::UiFixture {
protected:
    // The game folder is pointed at the test's own directory after the base setup, so the
    // remembered id is read and written there and not in a real installation.
    void SetUp() override {
        UiFixture::SetUp();
        std::snprintf(g_App.m_szGameDir, sizeof(g_App.m_szGameDir), "%s", dir.c_str());
        g_HorseList.m_nCurrent = -1;
        g_Pc.m_MyCharacter.Destroy();
        g_Pc.m_MyCharacter.m_nTableIndex = 256;
        // Text left in the shared boxes by an earlier test would otherwise pass for a remembered
        // id or a typed name.
        for (CEditBox& box : ui.m_EditBox)
            box.ClearText();
    }
    // Undoes this class's changes first and leaves the base teardown for last. The item pages and
    // equipment groups are replaced as whole objects because tests write straight into their slots
    // and cells.
    void TearDown() override {
        std::memset(g_App.m_szGameDir, 0, sizeof(g_App.m_szGameDir));
        g_HorseList.m_nCurrent = -1;
        for (CInventoryPage& page : ui.m_Inventory)
            page = CInventoryPage();
        for (CEquipGroup& group : ui.m_Equipment)
            group = CEquipGroup();
        // The turn counter must be gone again, since the test of its creation starts by expecting
        // a null pointer.
        ui.m_pPreviewTurn.reset();
        UiFixture::TearDown();
    }

    // Builds the file by hand: the flag in bytes 0 to 3, then up to 256 bytes of id from offset 4,
    // with zeros after it. An id of 256 bytes fills the field and leaves no terminator. The size
    // is applied last, so 100 gives a file cut off in the middle of the id field.
    void WriteInitChr(int32_t flag, const std::string& id, size_t size = sizeof(RememberedIdFile)) {
        std::filesystem::create_directories(dir / "User");
        std::string image(sizeof(RememberedIdFile), '\0');
        std::memcpy(image.data(), &flag, 4);
        std::memcpy(image.data() + 4, id.data(), std::min<size_t>(id.size(), 256));
        image.resize(size);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a test reads the file back.
        std::ofstream(dir / "User" / "Init.chr", std::ios::binary) << image;
    }

    CInterfaceManager& ui = g_InterfaceManager;
};

// An argument of 1 writes the file from the box and 0 reads it back, so one method is tested in
// both directions.
TEST_F(InterfaceUtilitiesTest, RememberedIdRoundTrip) {
    MenuControl& check = ui.m_pInterfaceMenu[0].m_Controls[4];
    // A limit of 11 leaves 10 bytes of text: the id of 256 characters below comes back as 10.
    ui.m_EditBox[0].SetLimit(11, true);

    // Writing needs the folder; reading makes it.
    ui.RememberAccountId(1);
    EXPECT_FALSE(std::filesystem::exists(dir / "User" / "Init.chr"));
    ui.RememberAccountId(0);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "User"));
    EXPECT_EQ(check.m_nPressed, 0) << "a missing file leaves the box released";

    ui.m_EditBox[0].SetText("hero");
    ui.m_EditBox[1].SetText("secret");
    check.m_nPressed = 1;
    ui.RememberAccountId(1);
    std::ifstream in(dir / "User" / "Init.chr", std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 260 bytes are the 4 of the flag and the 256 of the id field.
    ASSERT_EQ(image.size(), 260u);
    // Five bytes are compared so that the terminator after the four letters is checked too.
    EXPECT_EQ(image.substr(4, 5), std::string("hero\0", 5));
    EXPECT_EQ(image.find("secret"), std::string::npos) << "the password is never written";
    // Offset 9 is the first byte after the terminator (4 + 4 + 1). The rest of the field must be
    // zero, so no stray memory reaches the disk.
    EXPECT_EQ(image.substr(9).find_first_not_of('\0'), std::string::npos);

    // One file image and the login window expected after reading it. A focus of -1 means that
    // neither box gets it.
    struct Case {
        int32_t flag;
        std::string id;
        size_t size;
        int pressed;     // the check box afterwards
        std::string box; // box 0's text afterwards
        int focus;       // the box with the focus
    };
    // Six characters of two bytes each. Ten bytes hold five of them, but with a leading "a" four
    // fit: 1 + 8 = 9, and the tenth byte would be half a character.
    const std::string han = plat::Cp949FromUtf8("가나다라마바"); // 12 bytes
    const Case cases[] = {
        {1, "hero", 260, 1, "hero", 1},
        {5, "hero", 260, 1, "hero", 1}, // any non-zero flag is set
        {0, "hero", 260, 0, "", 0},
        {1, std::string(256, 'x'), 260, 1, std::string(10, 'x'), 1}, // no terminator: cut to the box
        {1, han, 260, 1, han.substr(0, 10), 1},                      // cut at a character boundary
        {1, "a" + han, 260, 1, "a" + han.substr(0, 8), 1},
        {1, "hero", 100, 0, "", -1}, // a short file reads as none
    };
    for (const Case& c : cases) {
        WriteInitChr(c.flag, c.id, c.size);
        check.m_nPressed = 0;
        // Text and focus are cleared for each case, so what is found afterwards was set by the
        // read.
        for (CEditBox& box : ui.m_EditBox) {
            box.ClearText();
            box.m_bFocus = 0;
        }
        ui.RememberAccountId(0);
        EXPECT_EQ(check.m_nPressed, c.pressed) << c.flag << " " << c.id.size();
        EXPECT_EQ(std::string(ui.m_EditBox[0].GetText()), c.box) << c.flag << " " << c.id.size();
        // A remembered id moves the focus on to box 1, the password; a cleared flag puts it in box
        // 0; the short file moves it to neither.
        for (int box : {0, 1})
            EXPECT_EQ(ui.m_EditBox[box].m_bFocus, box == c.focus ? 1 : 0) << c.flag << " box " << box;
    }
}

// A kill while the remembered id is written leaves the old file whole.
TEST_F(InterfaceUtilitiesTest, AKilledWriteKeepsTheRememberedId) {
    WriteInitChr(1, "hero");
    // The interrupted write carries a different id, so the read afterwards can tell the old
    // contents from the new.
    ui.m_EditBox[0].SetText("another");
    EXPECT_TRUE(fixtures::KilledWhileWriting(8, [&] { ui.RememberAccountId(1); }));
    // Emptied so that the id checked next can come from nowhere but the file.
    ui.m_EditBox[0].ClearText();
    ui.RememberAccountId(0);
    EXPECT_EQ(std::string(ui.m_EditBox[0].GetText()), "hero");
    EXPECT_EQ(std::filesystem::file_size(dir / "User" / "Init.chr"), sizeof(RememberedIdFile));
}

// One more button appears for each 20 levels passed. The cases agree with (level - 1) / 20 in
// whole numbers: level 60 gives 59 / 20 = 2 and level 61 gives 60 / 20 = 3.
TEST_F(InterfaceUtilitiesTest, HorseButtonsFollowTheLevel) {
    g_HorseList.m_nCurrent = 2;
    struct Case {
        int level;
        int shown; // controls 2 .. 2 + shown - 1 shown, the rest hidden
    };
    for (const Case& c : {Case{20, 0}, Case{21, 1}, Case{40, 1}, Case{60, 2}, Case{61, 3}, Case{100, 4}}) {
        g_HorseList.m_Horse[2].level = static_cast<uint8_t>(c.level);
        ui.UpdateHorseButtons();
        // Five controls are checked although level 100 shows four, so control 6 must stay hidden
        // in every case.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(ui.m_pInterfaceMenu[28].m_Controls[2 + i].m_bHidden, i < c.shown ? 0 : 1)
                << "level " << c.level << " control " << 2 + i;
    }
    // Above 100 the buttons stay as they were.
    g_HorseList.m_Horse[2].level = 101;
    // The state left by level 100 is the one to be kept: controls 2 to 5 shown and 6 hidden. The
    // two checks look at both sides of that edge.
    ui.UpdateHorseButtons();
    EXPECT_EQ(ui.m_pInterfaceMenu[28].m_Controls[5].m_bHidden, 0);
    EXPECT_EQ(ui.m_pInterfaceMenu[28].m_Controls[6].m_bHidden, 1);
    // No current horse: all hidden.
    g_HorseList.m_nCurrent = -1;
    ui.UpdateHorseButtons();
    for (int i = 2; i <= 6; ++i)
        EXPECT_EQ(ui.m_pInterfaceMenu[28].m_Controls[i].m_bHidden, 1) << i;
}

TEST_F(InterfaceUtilitiesTest, HorseDetailTables) {
    // The pairs sit at both ends of each run of three: kinds 3 and 5 give group 1, 6 and 8 give
    // group 2. Kinds 12, 15 and 31 fall back to group 0.
    const std::pair<int, int> groups[] = {{0, 0},  {2, 0},  {3, 1},  {5, 1},  {6, 2},  {8, 2}, {9, 3},
                                          {11, 3}, {12, 0}, {13, 4}, {14, 5}, {15, 0}, {31, 0}};
    for (auto [kind, group] : groups)
        EXPECT_EQ(HorseKindGroup(kind), group) << kind;

    // Expected format and text entries for one detail line; -1 marks an entry that is not used.
    struct Line4 {
        int group, kind, variant;
        std::string format;
        int e0, e1, e2;
    };
    // In groups 0 to 3 a non-zero variant adds a third entry and a longer format. Group 4 gives
    // the same line for variants 0 and 5, while in group 5 the variant changes the second entry.
    // The format must match the number of entries, because each %s takes one.
    const Line4 lines[] = {
        {0, 1, 0, "%s : %s", 28, 25, -1},         {0, 1, 2, "%s : %s / %s", 28, 25, 252},
        {1, 4, 1, "%s : %s / %s", 28, 223, 251},  {2, 7, 0, "%s : %s", 28, 227, -1},
        {3, 10, 3, "%s : %s / %s", 28, 230, 256}, {4, 13, 0, "%s : %s ", 263, 251, -1},
        {4, 13, 5, "%s : %s ", 263, 251, -1},     {5, 14, 0, "%s : %s ", 263, 236, -1},
        {5, 14, 2, "%s : %s ", 263, 273, -1},
    };
    for (const Line4& l : lines) {
        const HorseDetailLine got = HorseDetailLine4(l.group, l.kind, l.variant);
        EXPECT_EQ(got.pszFormat, l.format) << l.group << "/" << l.variant;
        EXPECT_EQ(got.nEntries[0], l.e0);
        EXPECT_EQ(got.nEntries[1], l.e1) << l.group << "/" << l.variant;
        EXPECT_EQ(got.nEntries[2], l.e2) << l.group << "/" << l.variant;
    }
    // States are matched one by one, not as ranges: 40 and 46 share an entry, yet 41 between them
    // has none and gives -1.
    for (auto [state, entry] : {std::pair{40, 257},
                                {46, 257},
                                {62, 258},
                                {86, 259},
                                {106, 260},
                                {41, -1},
                                {0, -1},
                                {108, -1},
                                {255, -1}})
        EXPECT_EQ(HorseStateEntry(state), entry) << state;
}

// The cost is (cost level - durability) * (9 + 2 * upgrade) * required level. For the first item
// that is (50 - 20) * 9 * 30 = 8100. The inputs are limited before the product is taken, and the
// result is 64 bits wide.
TEST_F(InterfaceUtilitiesTest, RepairCost) {
    struct Item {
        int cost, durability, upgrade, required;
        int64_t expected;
    };
    // The extreme rows show the limits: durability -5 counts as 0, an upgrade of INT_MAX as 255,
    // which gives 9 + 510 = 519, and a required level of INT_MIN as -250. INT_MAX * 519 * 250 is
    // far beyond 32 bits, so the expected values are computed as int64_t.
    const Item items[] = {
        {50, 20, 0, 30, 30LL * 9 * 30},
        {5, 0, 1, 10, 10LL * 11 * 10},     // the cost level is at least 10
        {50, 20, 2, 400, 30LL * 13 * 250}, // the required level counts up to 250
        {10, 200, 0, 30, -190LL * 9 * 30}, // more durability than the cost level
        {INT_MAX, 0, 255, 250, static_cast<int64_t>(INT_MAX) * 519 * 250},          // a huge cost level
        {INT_MAX, -5, INT_MAX, INT_MAX, static_cast<int64_t>(INT_MAX) * 519 * 250}, // out-of-byte values
        {INT_MIN, 255, 0, INT_MIN, -245LL * 9 * -250},
    };
    for (const Item& i : items)
        EXPECT_EQ(RepairCostOf(i.cost, i.durability, i.upgrade, i.required), i.expected) << i.cost;
    // A single cost may be negative or larger than an int. The total is brought into 0 to INT_MAX
    // at the end.
    for (auto [total, clamped] : {std::pair<int64_t, int>{-5, 0},
                                  {0, 0},
                                  {12345, 12345},
                                  {static_cast<int64_t>(INT_MAX) * 519 * 250, INT_MAX}})
        EXPECT_EQ(ClampRepairTotal(total), clamped) << total;

    // The mode is the shown control of window 32.
    ui.m_nWindow32Values[0] = 0x1000A001;
    ui.m_nWindow32Values[1] = 77;
    const int kSpecial = 0x10003400;
    // Mixes ordinary items, two empty slots and one special code, so the sum has to pass over
    // gaps.
    const int worn[6] = {0x1000A010, 0, 0x1000A012, kSpecial, 0x1000A014, 0};
    for (int s = 0; s < 6; ++s) {
        ui.m_Equipment[0].slots[s].m_Item.nItemCode = worn[s];
        ui.m_Equipment[0].slots[s].m_Item.nSerial = 100 + s;
    }
    ui.m_Equipment[0].slots[7].m_Item.nItemCode = 0x1000A017; // past slot 5: not counted
    // The required level is a factor of the cost, so 0 there gives 0 in the three modes, whichever
    // items are counted.
    for (int mode : {1, 2, 3}) {
        ui.SetChooseItemMode(mode);
        for (int i = 0; i <= 3; ++i)
            EXPECT_EQ(ui.m_pInterfaceMenu[32].m_Controls[i].m_bHidden, i == mode ? 0 : 1);
        // Without the item table every item has required level 0: no cost.
        EXPECT_EQ(ui.CalcRepairCost(), 0) << mode;
    }
}

TEST_F(InterfaceUtilitiesTest, PackedItemBytes) {
    // The position starts at 9 and must still be 9 afterwards, although byte 3 of the packed value
    // is 0xEE.
    ItemRecord item = {7, 8, 9, 0, {}};
    // From the lowest byte up: 0x9A is the durability, 0x02 the upgrade level, and 0x53 splits
    // into the nibbles 5 and 3.
    UnpackItemBytes(0xEE53029Au, item); // byte 3 is the position: not read here
    EXPECT_EQ(item.nDurability, 0x9A);
    EXPECT_EQ(item.nUpgradeLevel, 2); // upgrade level
    EXPECT_EQ(item.nNibbleHigh, 5);   // fifth field: high nibble
    EXPECT_EQ(item.nNibbleLow, 3);    // seventh field: low nibble
    EXPECT_EQ(item.nPosition, 9);
    // The kind is the fourth hex digit from the right: C is 12 and F is 15, while B is 11 and
    // falls just outside.
    EXPECT_TRUE(IsItemKind12To15(0x1000C000));
    EXPECT_TRUE(IsItemKind12To15(0x1000F123));
    EXPECT_FALSE(IsItemKind12To15(0x1000B123));
    EXPECT_FALSE(IsItemKind12To15(0x10009F23)) << "a horse is not horse equipment";
}

TEST_F(InterfaceUtilitiesTest, ChooseItemRequest) {
    ui.m_nWindow32Values[1] = 4242;
    // Mode 1 sends the serial kept in the window's second value, mode 2 sends -1 in its place, and
    // mode 3 sends nothing.
    for (auto [mode, serial] : {std::pair{1, 4242}, {2, -1}, {3, 0}}) {
        ui.SetChooseItemMode(mode);
        ui.SendChooseItemRequest();
        const auto sent = TakeSentMessages();
        if (mode == 3) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << mode;
        ASSERT_EQ(sent[0].size(), 16u);
        // The message number is in the first two bytes, low byte first.
        EXPECT_EQ(sent[0][0] | sent[0][1] << 8, 337);
        int32_t got;
        std::memcpy(&got, sent[0].data() + 12, 4);
        EXPECT_EQ(got, serial);
        EXPECT_EQ(sent[0][8], 0);
    }
}

TEST_F(InterfaceUtilitiesTest, DurabilityWarningBlinks) {
    // Without the item containers every worn item reads durability 0.
    ui.m_Equipment[0].slots[3].m_Item.nItemCode = 0x10003401; // a special grade: skipped
    ui.UpdateDurabilityWarning();
    EXPECT_EQ(ui.m_nDurabilityWarning, 0);
    ui.m_Equipment[0].slots[4].m_Item.nItemCode = 0x1000A014;
    ui.UpdateDurabilityWarning();
    EXPECT_EQ(ui.m_nDurabilityWarning, 3);

    struct Step {
        uint32_t at; // ms after the start
        int phase;
    };
    struct Case {
        int level;
        std::vector<Step> steps;
    };
    // The phase flips once more than 500, 300 or 100 ms have passed since the last flip, for
    // levels 1, 2 and 3. Exactly 500 is not enough, but 501 is. The count then restarts from the
    // flip: at 900 only 399 ms have passed, at 1002 it is 501, so the phase returns to 0.
    const Case cases[] = {
        {1, {{0, 0}, {500, 0}, {501, 1}, {900, 1}, {1002, 0}}},
        {2, {{0, 0}, {300, 0}, {301, 1}, {601, 1}, {602, 0}}},
        {3, {{0, 0}, {100, 0}, {101, 1}, {150, 1}, {202, 0}}},
        {0, {{0, 0}, {5000, 0}}}, // no warning: no blink
    };
    const uint32_t start = 2000000;
    for (const Case& c : cases) {
        ui.m_nDurabilityWarning = static_cast<uint8_t>(c.level);
        ui.m_byDurabilityPhase = 0;
        ui.m_dwDurabilityBlink = start;
        for (const Step& s : c.steps) {
            // The draw reads the stored frame time, so the time has to be set before each call.
            StoreFrameTime(start + s.at);
            ui.DrawDurabilityWarning();
            EXPECT_EQ(ui.m_byDurabilityPhase, s.phase) << "level " << c.level << " at " << s.at;
        }
    }
}

TEST_F(InterfaceUtilitiesTest, TheEquipmentWarningDrawsTheHammer) {
    // The frame's upkeep looks at the six visible parts only.
    ui.m_Equipment[0].slots[7].m_Item.nItemCode = 0x1000A014;
    // Starts from a non-zero level, so the 0 expected next shows that the call clears an old
    // warning and ignores slot 7.
    ui.m_nDurabilityWarning = 2;
    ui.UpdateEquipmentWarning();
    EXPECT_EQ(ui.m_nDurabilityWarning, 0);
    ui.m_Equipment[0].slots[4].m_Item.nItemCode = 0x1000A014; // durability 0: level 3
    ui.UpdateEquipmentWarning();
    EXPECT_EQ(ui.m_nDurabilityWarning, 3);

    // The picture holds cells of 64 by 64, two across and three down. The row is the level less
    // one, so level 3 starts at (3 - 1) * 64 = 128.
    ui.m_pHammerTex = device->CreateTexture(128, 192, plat::GfxFormat::A8R8G8B8);
    MenuControl& anchor = ui.m_pInterfaceMenu[5].m_Controls[27];
    anchor.m_fX = 300.7f;
    anchor.m_fY = 500.2f;
    ui.m_byDurabilityPhase = 0;
    ui.m_dwDurabilityBlink = 1000;
    // The frame time equals the blink start, so no time has passed and the phase stays 0, the left
    // column.
    StoreFrameTime(1000);
    device->BeginScene();
    const size_t before = device->SpriteDraws().size();
    ui.m_pSprite->Begin();
    ui.DrawDurabilityWarning();
    ui.m_pSprite->End();
    ASSERT_EQ(device->SpriteDraws().size(), before + 1);
    const plat::GfxSpriteDraw& d = device->SpriteDraws().back();
    EXPECT_EQ(d.texture, ui.m_pHammerTex.get());
    EXPECT_EQ(d.source.left, 0);
    EXPECT_EQ(d.source.top, 128) << "row 2 for level 3";
    EXPECT_EQ(d.source.right, 64);
    EXPECT_EQ(d.source.bottom, 192);
    // The fractions are dropped and the hammer stands 66 to the left of and above the anchor: 300
    // - 66 = 234 and 500 - 66 = 434.
    EXPECT_FLOAT_EQ(d.translation.x, 234.0f);
    EXPECT_FLOAT_EQ(d.translation.y, 434.0f);
    device->EndScene();
    // The manager outlives the test, so the picture is released here and not left for the next
    // one.
    ui.m_pHammerTex.reset();
}

TEST_F(InterfaceUtilitiesTest, TheHorsePopupCountsTheListedHorses) {
    ui.m_pFont = device->CreateFont({"Courier", 12, plat::kFontNormal});
    ui.m_pBackTexture = device->CreateTexture(4, 4, plat::GfxFormat::A8R8G8B8);
    g_Pc.m_MyEntry.nUnique = 900;
    g_HorseList.m_Horse[0].ownerId = 900;
    g_HorseList.m_Horse[0].state = 0;
    // The 7 is a marker that has to survive both draws.
    g_HorseList.m_nListed[0] = 7;
    device->BeginScene();
    for (const int count : {0, 1}) {
        g_HorseList.m_byCount = static_cast<uint8_t>(count);
        const size_t before = device->SpriteDraws().size();
        ui.m_pSprite->Begin();
        ui.DrawHorseDetails(1);
        ui.m_pSprite->End();
        // With a count of 0 nothing may be drawn, even though the horse and its list entry are
        // filled in. The count decides, not the entries.
        EXPECT_EQ(device->SpriteDraws().size() > before, count == 1) << count;
        EXPECT_EQ(g_HorseList.m_nListed[0], 7) << "a draw leaves the list alone";
    }
    device->EndScene();
    // The fixture's own teardown resets just the current horse, so the record, count, list entry
    // and owner id are put back here.
    g_HorseList.m_Horse[0].Reset();
    g_HorseList.m_byCount = 0;
    g_HorseList.m_nListed[0] = 0;
    g_Pc.m_MyEntry.nUnique = -1;
    ui.m_pBackTexture.reset();
}

TEST_F(InterfaceUtilitiesTest, LowerInterfaceHidesAndRestores) {
    ASSERT_EQ(MenuScreen::ForSize(g_App.m_nResolutionIndex).nHeight, 600); // limit 350
    CInterfaceMenu& bar = ui.m_pInterfaceMenu[5];
    CInterfaceMenu& chat = ui.m_pInterfaceMenu[4];
    bar.m_nControlCount = 70;
    chat.m_nControlCount = 12;
    // The first 30 controls lie exactly on the limit and must stay; a control has to be below 350
    // to be hidden, as those at 351 and 500 are.
    for (int i = 0; i < 70; ++i)
        bar.m_Controls[i].m_fY = i < 30 ? 350.0f : 500.0f;
    for (int i = 0; i < 12; ++i)
        chat.m_Controls[i].m_fY = i < 6 ? 100.0f : 351.0f;
    bar.m_Controls[40].m_bHidden = 1; // hidden before (as 64 after a reset): stays hidden afterwards
    ASSERT_EQ(bar.m_Controls[64].m_bHidden, 1);
    // Control 29 itself stays shown, yet hiding the lower part must release it.
    bar.m_Controls[29].m_nPressed = 1;

    ui.HideLowerInterface(1);
    EXPECT_EQ(ui.m_bLowerInterfaceShown, 0);
    EXPECT_EQ(bar.m_Controls[29].m_nPressed, 0);
    for (int i = 0; i < 70; ++i) {
        // Controls 61 to 63 are an exception: they stay shown although they lie at 500.
        const bool hidden = (i >= 30 && !(i >= 61 && i <= 63)) || i == 40 || i == 64;
        EXPECT_EQ(bar.m_Controls[i].m_bHidden, hidden ? 1 : 0) << "window 5 control " << i;
    }
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(chat.m_Controls[i].m_bHidden, i >= 6 ? 1 : 0) << "window 4 control " << i;

    // A second hide takes only what is not hidden yet; the restore shows
    // what either hid.
    bar.m_Controls[10].m_fY = 400.0f;
    ui.HideLowerInterface(1);
    EXPECT_EQ(bar.m_Controls[10].m_bHidden, 1);
    // Control 31 was hidden by the first call, so the second must not record it again.
    EXPECT_EQ(std::count(ui.m_HiddenLower5.begin(), ui.m_HiddenLower5.end(), 31), 1);
    // The restore shows what the two lists recorded. Controls 40 and 64 were hidden before the
    // first call, so they are not on a list and remain hidden.
    ui.HideLowerInterface(0);
    EXPECT_EQ(ui.m_bLowerInterfaceShown, 1);
    for (int i = 0; i < 70; ++i)
        EXPECT_EQ(bar.m_Controls[i].m_bHidden, i == 40 || i == 64 ? 1 : 0) << "window 5 control " << i;
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(chat.m_Controls[i].m_bHidden, 0) << "window 4 control " << i;
    // The lists must end empty, or a later restore would show controls that something else had
    // hidden since.
    EXPECT_TRUE(ui.m_HiddenLower5.empty());
    EXPECT_TRUE(ui.m_HiddenLower4.empty());
}

TEST_F(InterfaceUtilitiesTest, ServerLines) {
    ServerList& list = ui.m_ServerList;
    list.byGroupCount = 4;
    list.groups[0].nValue = 100;
    list.groups[1].nValue = 200;
    // An empty group ends the list: group 3 has a value, but just the two lines before the gap are
    // shown.
    list.groups[2].nValue = ServerGroupRecord::kEmptyGroup;
    list.groups[3].nValue = 400;
    ui.ResetServerList();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(ui.m_pInterfaceMenu[1].m_Controls[3 + i].m_bHidden, i < 2 ? 0 : 1) << i;
        if (i < 2) {
            EXPECT_EQ(ui.m_pInterfaceMenu[1].m_Controls[13 + i].m_bHidden, 0) << i;
        }
    }
    // More groups than the window has lines: ten.
    list.byGroupCount = 20;
    for (int g = 0; g < ServerList::kMaxGroupRecords; ++g)
        list.groups[g].nValue = 100 * (g + 1);
    ui.ResetServerList();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ui.m_pInterfaceMenu[1].m_Controls[3 + i].m_bHidden, 0) << i;
    // Control 23 comes right after the second set of ten, 13 to 22, so a loop that ran on to the
    // 20 groups would change it.
    EXPECT_EQ(ui.m_pInterfaceMenu[1].m_Controls[23].m_bHidden, 0) << "not a line control";

    std::memset(list.slotMap, ServerList::kNoServer, sizeof(list.slotMap));
    // The lines stop at the first unused entry, so servers 2 and 5 are shown and the 7 after the
    // gap is not.
    const uint8_t lines[] = {2, 5, 255, 7};
    std::memcpy(list.slotMap[3], lines, sizeof(lines));
    CInterfaceMenu& w = ui.m_pInterfaceMenu[47];
    // A line left pressed from an earlier choice must be released when another group is selected.
    w.m_Controls[4].m_nPressed = 1;
    ui.SelectServerGroup(3);
    EXPECT_EQ(ui.m_nServerGroup, 3);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(w.m_Controls[1 + i].m_bHidden, i < 2 ? 0 : 1) << i;
        EXPECT_EQ(w.m_Controls[11 + i].m_bHidden, i < 2 ? 0 : 1) << i;
        EXPECT_EQ(w.m_Controls[1 + i].m_nPressed, 0) << i;
    }
    // Numbers outside the groups are ignored, and the earlier choice of 3 stays.
    for (int g : {-1, 10, 255}) {
        ui.SelectServerGroup(g);
        EXPECT_EQ(ui.m_nServerGroup, 3) << g;
    }
}

// Requests for 1 to 3 slots are the ones answered; 0, 4 and -1 give false even with an empty
// inventory. Free slots need not be next to each other: slots 10 and 47 count as two.
TEST_F(InterfaceUtilitiesTest, InventoryQueries) {
    for (int n : {1, 2, 3})
        EXPECT_TRUE(ui.HasFreeInventorySlots(n)) << n;
    for (int n : {0, 4, -1})
        EXPECT_FALSE(ui.HasFreeInventorySlots(n)) << n;
    // Two empty slots left in the last page.
    for (CInventoryPage& page : ui.m_Inventory)
        for (CItemSlot& slot : page.slots)
            slot.m_Item.nItemCode = 0x1000B000;
    ui.m_Inventory[2].slots[10].m_Item.nItemCode = 0;
    ui.m_Inventory[2].slots[47].m_Item.nItemCode = 0;
    EXPECT_TRUE(ui.HasFreeInventorySlots(2));
    EXPECT_FALSE(ui.HasFreeInventorySlots(3));

    const int code = 0x1000B123;
    EXPECT_EQ(ui.FindInventoryItemSerial(code), -1);
    ui.m_Inventory[1].slots[5].m_Item = {code, 55, 53, 0, {}}; // a leftover: its cell is free
    // Positions run through the pages at 48 slots each, so page 1 slot 9 is 48 + 9 = 57. This item
    // comes before the match on page 2, so its serial, 99, is the one returned.
    ui.m_Inventory[1].slots[9].m_Item = {code, 99, 57, 0, {}};
    // The used cell is what sets this item apart from the leftover with the same code in slot 5.
    ui.m_Inventory[1].cells[9] = {1, 9};
    ui.m_Inventory[2].slots[0].m_Item = {code, 11, 96, 0, {}};
    ui.m_Inventory[2].cells[0] = {1, 0};
    EXPECT_EQ(ui.FindInventoryItemSerial(code), 99);
}

TEST_F(InterfaceUtilitiesTest, TextInputPurposes) {
    ui.OpenWindow(30);
    ui.m_nTextInputTarget = 31337;
    const std::string longName = std::string(14, 'n');
    struct Case {
        int purpose;
        std::string text;
        bool sent;
        std::string name;
    };
    // An empty name or purpose 7 sends nothing and leaves the window open. Names are cut to 11
    // bytes, but not through a character: twelve bytes of Korean text become ten.
    const Case cases[] = {
        {5, "", false, ""},
        {6, "", false, ""},
        {5, longName, true, std::string(11, 'n')},
        {6, "pal", true, "pal"},
        {6, plat::Cp949FromUtf8("가나다라마바"), true, plat::Cp949FromUtf8("가나다라마")},
        {7, "pal", false, ""},
    };
    for (const Case& c : cases) {
        // A case that sends also closes the window, so it is opened again for each one.
        ui.OpenWindow(30);
        ui.m_nTextInputPurpose = static_cast<uint8_t>(c.purpose);
        ui.m_nTextInputTarget = 31337;
        ui.m_EditBox[4].SetLimit(64, true); // the laid-out box would cut the long name first
        ui.m_EditBox[4].SetText(c.text.c_str());
        ui.ConfirmTextInput();
        const auto sent = TakeSentMessages();
        EXPECT_EQ(ui.IsWindowShown(30), !c.sent) << c.purpose << " " << c.text;
        if (!c.sent) {
            EXPECT_TRUE(sent.empty()) << c.purpose;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        const std::vector<uint8_t>& m = sent[0];
        ASSERT_EQ(m.size(), 28u);
        EXPECT_EQ(m[0] | m[1] << 8, 439);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.data() + 8)), c.name);
        // The name field covers bytes 8 to 19, so 11 bytes of text leave the last one for the
        // terminator.
        EXPECT_EQ(m[19], 0) << "the name ends within its field";
        EXPECT_EQ(m[20], c.purpose == 5 ? 10 : 20);
        int32_t id;
        std::memcpy(&id, m.data() + 24, 4);
        EXPECT_EQ(id, 31337);
    }
    // Purpose 0 names a horse.
    ui.m_nTextInputPurpose = 0;
    ui.m_EditBox[4].SetText("Storm");
    ui.m_bWaitingReply = 0;
    ui.ConfirmTextInput();
    const auto named = TakeSentMessages();
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0][0] | named[0][1] << 8, 427);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(named[0].data() + 8)), "Storm");
    // The flag lives in the shared manager, so it is cleared to keep a pending reply from reaching
    // later tests.
    ui.m_bWaitingReply = 0;
}

TEST_F(InterfaceUtilitiesTest, SmallRequests) {
    // Request 150 wants exactly 16 characters.
    ui.m_pInterfaceMenu[33].m_Controls[1].m_nPressed = 1;
    // A text of the wrong length is dropped before anything is sent. The button is released and no
    // wait begins, so the user can try again.
    ui.SendCM_150("short");
    EXPECT_TRUE(TakeSentMessages().empty());
    EXPECT_EQ(ui.m_pInterfaceMenu[33].m_Controls[1].m_nPressed, 0);
    EXPECT_EQ(ui.m_bWaiting150, 0);
    ui.SendCM_150("ABCDEFGHJKLMNPQR");
    auto sent = TakeSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    // The 16 characters fill bytes 8 to 23, and the terminator after them still lies within the 28
    // bytes.
    EXPECT_EQ(sent[0].size(), 28u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent[0].data() + 8)), "ABCDEFGHJKLMNPQR");
    EXPECT_EQ(ui.m_bWaiting150, 1);

    // Request 359: choice 1 is refused while the own character is blocked.
    CharPcState& state = g_Pc.m_MyCharacter.CreatePcState();
    struct Case {
        int choice;
        uint8_t flag0, flag1;
        bool sent;
    };
    // Either flag is enough to stop choice 1, while choice 0 goes out even with both set. Choice 2
    // is not sent although nothing blocks it.
    for (const Case& c : {Case{0, 1, 1, true}, Case{1, 0, 0, true}, Case{1, 1, 0, false},
                          Case{1, 0, 1, false}, Case{2, 0, 0, false}}) {
        state.flags[0] = c.flag0;
        state.flags[1] = c.flag1;
        ui.SendCM_359(static_cast<uint8_t>(c.choice));
        sent = TakeSentMessages();
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u) << c.choice << c.flag0 << c.flag1;
        if (c.sent) {
            EXPECT_EQ(sent[0].size(), 12u);
            EXPECT_EQ(sent[0][8], c.choice);
        }
    }
}

TEST_F(InterfaceUtilitiesTest, CreationTurnCounterAndZoneLoginReset) {
    EXPECT_EQ(ui.m_pPreviewTurn, nullptr);
    ui.ResetCreateCharState();
    ASSERT_NE(ui.m_pPreviewTurn, nullptr);
    *ui.m_pPreviewTurn = 90;
    // The second reset finds a counter that already exists and has to set it back from 90 to 0.
    ui.ResetCreateCharState();
    ASSERT_NE(ui.m_pPreviewTurn, nullptr);
    EXPECT_EQ(*ui.m_pPreviewTurn, 0);
    ui.FreeCreateCharState();
    EXPECT_EQ(ui.m_pPreviewTurn, nullptr);

    // The controls and the flag start in the opposite state to the one expected, so the checks
    // cannot pass unless the reset does its work.
    ui.m_pInterfaceMenu[4].m_Controls[0].m_bHidden = 1;
    for (int i : {43, 44, 45})
        ui.m_pInterfaceMenu[5].m_Controls[i].m_nPressed = 1;
    ui.m_bShopViewDone = 0;
    ui.ResetSm449Window();
    EXPECT_TRUE(ui.IsWindowShown(4));
    EXPECT_EQ(ui.m_pInterfaceMenu[4].m_Controls[0].m_bHidden, 0);
    EXPECT_EQ(ui.m_pInterfaceMenu[4].m_Controls[9].m_nPressed, 1);
    for (int i : {43, 44, 45})
        EXPECT_EQ(ui.m_pInterfaceMenu[5].m_Controls[i].m_nPressed, 0) << i;
    EXPECT_EQ(ui.m_bShopViewDone, 1);
}

TEST_F(InterfaceUtilitiesTest, RoamPointGoesOutAndHome) {
    // The map size is global and the fixture does not restore it, so it is saved here and put back
    // at the end.
    const int savedSize = g_Map.m_nMapSize;
    g_Map.m_nMapSize = 4; // targets at most 8
    CRoamPoint point;
    point.m_nHomeX = 3;
    point.m_nHomeY = 4;
    point.m_nTargetX = 6;
    point.m_nTargetY = 0;
    // The flag picks the direction and is flipped by each call: 0 sets the target to home, 1 moves
    // it away from home.
    point.Toggle(); // flag 0: home
    EXPECT_EQ(point.m_nTargetX, 3);
    EXPECT_EQ(point.m_nTargetY, 4);
    EXPECT_EQ(point.m_bFlag, 1);
    plat::CrtSrand(7);
    // Draws the same two numbers that Toggle will use, x before y, and then seeds again with 7 so
    // that Toggle starts from the same point. Each offset is 1 to 5.
    const int rx = 1 + plat::CrtRand() % 5, ry = 1 + plat::CrtRand() % 5;
    plat::CrtSrand(7);
    point.Toggle(); // flag 1: away, clamped
    EXPECT_EQ(point.m_nTargetX, std::min(3 + rx, 8));
    // The limit is twice the map size, 8. From home 4 an offset of 5 would give 9 and is cut to 8,
    // while x reaches 3 + 5 = 8 at most.
    EXPECT_EQ(point.m_nTargetY, std::min(4 + ry, 8));
    EXPECT_EQ(point.m_bFlag, 0);
    g_Map.m_nMapSize = savedSize;
}

} // namespace
