// Reading ".menu" files: the counts, the textures and the place of every
// control for every screen size.
#include "UiFixture.h"

#include "app/ClientApp.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"

#include <cstring>

namespace {

using uitest::Ctl;
using uitest::MenuFile;

// Builds menu file images in memory, loads them into interface windows and checks the counts,
// textures and control places that result. Load covers the plain case: it resets the global window
// n, fills it from a file of equal controls and returns a reference to it, so a second Load of the
// same window changes what the first reference shows. Tests that need special counts, names or
// screen settings call LoadMenuImage themselves. The last two tests go through Create instead,
// which finds its files in the archive set up by UseArchive.
class MenuFileTest : public uitest::UiFixture {
protected:
    // Loads window n from a file of count controls, all at the file position.
    CInterfaceMenu& Load(int n, int count, float x, float y, int size) {
        // Equal positions mean that any difference between two controls after loading comes from
        // the layout rules, not from the file.
        std::vector<MenuControl> controls(static_cast<size_t>(count), Ctl(0, 0, 10, 10, x, y));
        const std::string file = MenuFile({}, controls);
        CInterfaceMenu& menu = g_InterfaceManager.m_pInterfaceMenu[n];
        // Starts from an empty window so that no value from an earlier case can satisfy a check.
        menu = CInterfaceMenu();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
        // method has to return a reference.
        EXPECT_TRUE(menu.LoadMenuImage(n, reinterpret_cast<const uint8_t*>(file.data()), file.size(),
                                       MenuScreen::ForSize(size)));
        return menu;
    }
};

// The places are floats because scaled ones are not whole: 19 * 1.28 is 24.32.
struct LayoutCase {
    int window, control, size;
    float x, y; // where the file position (10, 20) ends up
};

TEST_F(MenuFileTest, ControlsArePlacedForEverySizeClass) {
    // Expected values are written as sums to show the steps. For window 0 at size 4 the base point
    // moves x from 10 to 413, then half the width beyond 1024, (1280 - 1024) / 2 = 128, is added.
    // Right-aligned controls get the whole extra width instead: 1440 - 1024 = 416 for window 6 at
    // size 5.
    const LayoutCase cases[] = {
        // Centre and middle: the base points, then half the extra size.
        {0, 0, 0, 301, 211},
        {0, 0, 1, 301, 211},
        {0, 0, 2, 413, 295},
        {0, 0, 3, 413, 295},
        {0, 0, 4, 413 + 128, 295 + 16},
        {0, 0, 8, 413 + 448, 295 + 156},
        // Right and bottom at 1440 x 900, centre and top at 1280 x 720.
        {6, 3, 5, 789 + 416, 140 + 132},
        {12, 0, 6, 461 + 128, 189},
        // Fixed steps at the wider sizes.
        {18, 0, 7, 332 + 112, 180 + 60},
        {62, 0, 8, 360 + 448 + 10, 170 + 80},
        {42, 0, 6, 13, 120 + 50},
        {63, 0, 0, 10, 20},
        {63, 0, 4, 130 + 120, 90 + 70},
        {7, 0, 8, 10, 20},
        // Character select: scaled by 1.28 from 1024 x 768 on, controls up
        // to 12 centred at the wider sizes.
        {2, 0, 0, 19, 74},
        {2, 5, 2, 19 * 1.28f, 74 * 1.28f},
        {2, 12, 8, 19 * 1.28f + 448, 74 * 1.28f + 156},
        {2, 20, 8, 19 * 1.28f, 74 * 1.28f},
        {3, 20, 8, 63 * 1.28f + 448, 83 * 1.28f + 156},
        // Chat log: up by the extra chat height for the panel controls.
        {4, 1, 0, 10, 471},
        {4, 1, 2, 10, 639},
        {4, 0, 2, 10, 639 - 26},
        {4, 0, 8, 10, 639 + 312 - 78},
        {4, 4, 5, 10, 639 + 132},
        // Main bar: by control sets.
        {5, 22, 0, 10, 20},
        {5, 22, 8, 10 + 1120, 20},
        {5, 26, 4, 10 + 480, 20 + 200},
        {5, 28, 2, 10, 20 + 168},
        {5, 43, 2, 10, 20 + 168},
        {5, 43, 8, 10 + 896, 20 + 480},
        {5, 72, 8, 10 + 1120, 20 + 85 + 156},
        {5, 70, 8, 10, 20},
        // Window 15: two controls placed apart.
        {15, 0, 2, 41, 127},
        {15, 1, 8, 10 + 201 + 896, 20 + 107 + 156},
        {15, 2, 8, 10, 20},
    };
    for (const LayoutCase& c : cases) {
        // One control more than the tested index is enough, which makes the tested control the
        // last in the file.
        const CInterfaceMenu& menu = Load(c.window, c.control + 1, 10.0f, 20.0f, c.size);
        const MenuControl& ctl = menu.m_Controls[c.control];
        EXPECT_FLOAT_EQ(ctl.m_fX, c.x) << c.window << " " << c.control << " size " << c.size;
        EXPECT_FLOAT_EQ(ctl.m_fY, c.y) << c.window << " " << c.control << " size " << c.size;
    }
}

TEST_F(MenuFileTest, CharacterSelectAt1920x1080) {
    const CInterfaceMenu& menu = Load(2, 21, 100.0f, 100.0f, 8);
    // The order of the steps matters: the base offset is scaled with the file position, the
    // centring is not. That gives 109 * 1.28 + 448 = 587.52.
    EXPECT_FLOAT_EQ(menu.m_Controls[5].m_fX, (100 + 9) * 1.28f + 448);
    EXPECT_FLOAT_EQ(menu.m_Controls[5].m_fY, (100 + 54) * 1.28f + 156);
    // Control 20 lies above the centred range, so it is scaled but gets no 448.
    EXPECT_FLOAT_EQ(menu.m_Controls[20].m_fX, (100 + 9) * 1.28f);
    EXPECT_FLOAT_EQ(menu.m_Controls[20].m_fY, (100 + 54) * 1.28f);
    EXPECT_FLOAT_EQ(menu.m_Controls[20].m_fScaleX, 1.28f);
    EXPECT_FLOAT_EQ(menu.m_Controls[20].m_fScaleY, 1.28f);
}

TEST_F(MenuFileTest, ChatPanelGrowsWithTheChatRows) {
    // The factors are chat rows over the six of the smallest size: 8, 10 and 12 rows. The layout
    // table agrees, with 26 pixels for two more rows and 78 for six, so 13 a row.
    for (const auto& [size, scale] : {std::pair{0, 1.0f}, {2, 8.0f / 6}, {5, 10.0f / 6}, {8, 2.0f}}) {
        const CInterfaceMenu& menu = Load(4, 8, 0.0f, 0.0f, size);
        EXPECT_FLOAT_EQ(menu.m_Controls[0].m_fScaleY, size < 2 ? 1.0f : scale) << size;
        EXPECT_FLOAT_EQ(menu.m_Controls[7].m_fScaleY, size < 2 ? 1.0f : scale) << size;
        // Control 1 keeps its height; only the panel pieces 0 and 7 stretch.
        EXPECT_FLOAT_EQ(menu.m_Controls[1].m_fScaleY, 1.0f) << size;
    }
}

TEST_F(MenuFileTest, MainBarFixUps) {
    // 80 controls, so that every index checked below exists in the file.
    CInterfaceMenu& narrow = Load(5, 80, 0.0f, 0.0f, 0);
    for (int c : {72, 75, 76, 52, 53, 54, 55, 60})
        EXPECT_EQ(narrow.m_Controls[c].m_bLayoutHidden, 1) << c;
    for (int c : {46, 47, 48, 49, 50})
        EXPECT_EQ(narrow.m_Controls[c].m_bLayoutHidden, 0) << c;
    // The hidden flag is separate from the layout's own flag, and control 72 has both set here.
    EXPECT_EQ(narrow.m_Controls[72].m_bHidden, 1);
    EXPECT_EQ(narrow.m_Controls[64].m_bHidden, 1);

    // Built by hand because Load makes its own MenuScreen and offers no way to set the launch
    // flag.
    MenuScreen wide = MenuScreen::ForSize(4);
    wide.bLaunchFlag = 1;
    std::vector<MenuControl> controls(80, Ctl(0, 0, 10, 10));
    // Control 51 alone gets this x, so finding 300 in control 58's place below shows that 58 is
    // placed from 51.
    controls[51].m_fX = 300.0f;
    const std::string file = MenuFile({}, controls);
    // This is the same object as narrow, which shows the new layout after the next load.
    CInterfaceMenu& menu = g_InterfaceManager.m_pInterfaceMenu[5];
    ASSERT_TRUE(menu.LoadMenuImage(5, reinterpret_cast<const uint8_t*>(file.data()), file.size(), wide));
    for (int c : {46, 47, 48, 49, 50, 60})
        EXPECT_EQ(menu.m_Controls[c].m_bLayoutHidden, 1) << c;
    // These four were layout-hidden by the narrow load, so the zeros also show that a new load
    // clears the old flags.
    for (int c : {72, 75, 76, 52})
        EXPECT_EQ(menu.m_Controls[c].m_bLayoutHidden, 0) << c;
    EXPECT_FLOAT_EQ(menu.m_Controls[58].m_fX, 300.0f + 480.0f - 7.0f);

    // Sixteen controls reach just to index 15, the last of the group that starts out pressed.
    const CInterfaceMenu& chat = Load(4, 16, 0.0f, 0.0f, 0);
    for (int c = 10; c <= 15; ++c)
        EXPECT_EQ(chat.m_Controls[c].m_nPressed, 1) << c;
}

TEST_F(MenuFileTest, CountsBeyondTheHoldersAreNotRead) {
    // Three texture entries and 300 controls: two textures and 256 controls
    // are kept, and the controls are found behind all three entries.
    std::vector<MenuControl> controls;
    // The left source edge carries the control's index, so a record read from the wrong offset
    // shows up as a wrong number.
    for (int i = 0; i < 300; ++i)
        controls.push_back(Ctl(i, 0, i + 5, 5));
    std::string file = MenuFile({"a.tga", "b.tga", "c.tga"}, controls);
    CInterfaceMenu& menu = g_InterfaceManager.m_pInterfaceMenu[7];
    ASSERT_TRUE(menu.LoadMenuImage(7, reinterpret_cast<const uint8_t*>(file.data()), file.size(),
                                   MenuScreen::ForSize(0)));
    EXPECT_EQ(menu.m_nTextureCount, 2u);
    EXPECT_EQ(menu.m_nControlCount, 256u);
    EXPECT_STREQ(menu.m_Textures[1].m_szName, "b.tga");
    EXPECT_EQ(menu.m_Controls[0].m_rcSource[0], 0);
    EXPECT_EQ(menu.m_Controls[255].m_rcSource[0], 255);

    // Negative counts read nothing.
    file = MenuFile({}, {}, -5, -1);
    // The window still holds 2 textures and 256 controls from the load above, so the zeros below
    // have to come from this load, which counts as a success.
    ASSERT_TRUE(menu.LoadMenuImage(7, reinterpret_cast<const uint8_t*>(file.data()), file.size(),
                                   MenuScreen::ForSize(0)));
    EXPECT_EQ(menu.m_nTextureCount, 0u);
    EXPECT_EQ(menu.m_nControlCount, 0u);
    // Dropping surplus entries is silent too: neither load wrote an error line.
    EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(MenuFileTest, ATruncatedFileFailsWithOneErrorLine) {
    // Gives the window known contents, two controls against the file's three, so that a partial
    // load would be noticed.
    CInterfaceMenu& menu = Load(9, 2, 5.0f, 5.0f, 0);
    const float x = menu.m_Controls[0].m_fX;
    const std::string whole = MenuFile({"t.tga"}, {Ctl(0, 0, 8, 8), Ctl(0, 0, 8, 8), Ctl(0, 0, 8, 8)});
    for (size_t cut : {size_t{0}, size_t{7}, size_t{8 + 100}, whole.size() - 1}) {
        // Only the size is cut; the buffer behind it stays whole. Reading past the given size
        // would therefore not crash, and the return value has to tell.
        EXPECT_FALSE(menu.LoadMenuImage(9, reinterpret_cast<const uint8_t*>(whole.data()), cut,
                                        MenuScreen::ForSize(0)))
            << cut;
        // The window stays as it was.
        EXPECT_EQ(menu.m_nControlCount, 2u) << cut;
        EXPECT_FLOAT_EQ(menu.m_Controls[0].m_fX, x) << cut;
    }
    // A count far beyond the file.
    const std::string huge = MenuFile({}, {}, 0x7FFFFFFF, 3);
    EXPECT_FALSE(menu.LoadMenuImage(9, reinterpret_cast<const uint8_t*>(huge.data()), huge.size(),
                                    MenuScreen::ForSize(0)));
    // One line for each of the four cuts and one for the huge count.
    EXPECT_EQ(ErrorLines().size(), 5u);
}

// Counts whose products with the record sizes pass the int range.
TEST_F(MenuFileTest, OverflowingCountsFail) {
    // A product that wraps in 32 bits can come out small or negative and seem to fit the file. The
    // rows strain the texture count, the control count and both together.
    const struct {
        int32_t textures, controls;
    } cases[] = {
        {0x7FFFFFFF, 1}, {0x0AAAAAAB, 1}, {0x01555556, 0}, {1, 0x7FFFFFFF}, {0x7FFFFFFF, 0x7FFFFFFF}};
    for (const auto& c : cases) {
        const std::string file = MenuFile({"t.tga"}, {Ctl(0, 0, 8, 8)}, c.textures, c.controls);
        CInterfaceMenu menu;
        EXPECT_FALSE(menu.LoadMenuImage(9, reinterpret_cast<const uint8_t*>(file.data()), file.size(),
                                        MenuScreen::ForSize(0)))
            << c.textures << " " << c.controls;
        EXPECT_EQ(menu.m_nControlCount, 0u);
    }
    EXPECT_EQ(ErrorLines().size(), std::size(cases));
}

TEST_F(MenuFileTest, TexturesLoadAndPartnersShareThem) {
    std::string longName(64, 'A'); // no terminator
    // The two pictures differ in size, so a width of 16 identifies chat.tga whichever name a
    // window's file gives.
    UseArchive({{"interface\\tex\\chat.tga", uitest::Tga(16, 16, 0xFF336699u)},
                {"interface\\tex\\bar.tga", uitest::Tga(8, 8, 0xFF112233u)},
                {"interface\\4.menu", MenuFile({"chat.tga"}, {Ctl(0, 0, 16, 16)})},
                {"interface\\5.menu", MenuFile({"bar.tga"}, {Ctl(0, 0, 8, 8)})},
                {"interface\\12.menu", MenuFile({"chat.tga", longName}, {Ctl(0, 0, 4, 4)})},
                {"interface\\42.menu", MenuFile({"bar.tga"}, {Ctl(0, 0, 4, 4)})},
                {"interface\\29.menu", MenuFile({}, {Ctl(0, 0, 4, 4), Ctl(0, 0, 4, 4)})},
                {"interface\\41.menu", MenuFile({}, {Ctl(0, 0, 4, 4), Ctl(0, 0, 4, 4)})}});
    CInterfaceManager& ui = g_InterfaceManager;
    // Windows 4 and 12 come before 5 and 42, which take their pictures.
    for (int n : {4, 5, 12, 42})
        ui.m_pInterfaceMenu[n].Create("", n);
    const CMenuTexture& chat = ui.m_pInterfaceMenu[4].m_Textures[0];
    ASSERT_TRUE(chat.m_pTexture);
    EXPECT_EQ(chat.m_pTexture->Width(), 16);
    EXPECT_STREQ(chat.m_szPath, "interface\\tex\\chat.tga");
    // Window 5 takes window 4's picture, not the file it names.
    EXPECT_EQ(ui.m_pInterfaceMenu[5].m_Textures[0].m_pTexture, chat.m_pTexture);
    // Sharing replaces the picture only; the name read from the file stays.
    EXPECT_STREQ(ui.m_pInterfaceMenu[5].m_Textures[0].m_szName, "bar.tga");
    // 42 takes 12's; 12's second name is cut at 63 bytes and names no file.
    EXPECT_EQ(ui.m_pInterfaceMenu[42].m_Textures[0].m_pTexture,
              ui.m_pInterfaceMenu[12].m_Textures[0].m_pTexture);
    EXPECT_EQ(std::string(ui.m_pInterfaceMenu[12].m_Textures[1].m_szName), std::string(63, 'A'));
    EXPECT_FALSE(ui.m_pInterfaceMenu[12].m_Textures[1].m_pTexture);
    // Windows that are never created stay empty; the horse list is read.
    ui.m_pInterfaceMenu[41].Create("", 41);
    // The archive does hold a file with two controls for window 41, so a count of zero means it
    // was not read. Create still puts control 1 at x 10, beyond that count.
    EXPECT_EQ(ui.m_pInterfaceMenu[41].m_nControlCount, 0u);
    EXPECT_FLOAT_EQ(ui.m_pInterfaceMenu[41].m_Controls[1].m_fX, 10.0f);
    ui.m_pInterfaceMenu[29].Create("", 29);
    EXPECT_EQ(ui.m_pInterfaceMenu[29].m_nControlCount, 2u);
}

TEST_F(MenuFileTest, InventoryFileFollowsTheChosenBodyModel) {
    // The files differ in their number of controls, so the count tells which one was opened: one
    // for models 0 and 2, two for 3 and 4.
    UseArchive({{"interface\\6.menu", MenuFile({}, {Ctl(0, 0, 4, 4)})},
                {"interface\\6_d.menu", MenuFile({}, {Ctl(0, 0, 4, 4), Ctl(0, 0, 4, 4)})}});
    CInterfaceManager& ui = g_InterfaceManager;
    for (const auto& [model, count] : {std::pair{0, 1u}, {2, 1u}, {3, 2u}, {4, 2u}}) {
        ui.m_nSelectedSlot = 1;
        g_Pc.m_SelectBodyModel[1] = model;
        // Set before each Create so that the zero checked below is Create's doing.
        ui.m_pInterfaceMenu[6].m_bShown = 1;
        ui.m_pInterfaceMenu[6].Create("", 6);
        EXPECT_EQ(ui.m_pInterfaceMenu[6].m_nControlCount, count) << model;
        EXPECT_EQ(ui.m_pInterfaceMenu[6].m_bShown, 0) << model;
    }
    // g_Pc is global, so the model is put back for the tests that follow.
    g_Pc.m_SelectBodyModel[1] = 0;
}

} // namespace
