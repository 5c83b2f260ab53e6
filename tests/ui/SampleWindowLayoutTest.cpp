// The sample's window files as a player meets them: the options list each
// screen size once, the friend list shows each name whole on its light row
// beside its mark, the friend and guild tabs show only buttons that do
// something (one REMOVE; the guild's WHERE, WRITE and NOTICE), and the skill
// window's unspent points stand on a light box.
#include "UiFixture.h"
#include "fixtures/SampleFolder.h"

#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "ui/InterfaceMenu.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>

namespace {

class SampleWindowLayoutTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        uitest::UiFixture::SetUp();
        ASSERT_TRUE(fixtures::OpenSampleFolder(dir));
    }
    // Window n as the game reads it.
    static std::unique_ptr<CInterfaceMenu> Window(int n) {
        auto menu = std::make_unique<CInterfaceMenu>();
        menu->Create("", n);
        return menu;
    }
    static int Width(const MenuControl& c) { return c.m_rcSource[2] - c.m_rcSource[0]; }
    static int Height(const MenuControl& c) { return c.m_rcSource[3] - c.m_rcSource[1]; }
    static bool HasRoom(const MenuControl& c) { return Width(c) > 0 && Height(c) > 0; }
    // x, y relative to the window's control 0.
    static float X(const CInterfaceMenu& m, int i) { return m.m_Controls[i].m_fX - m.m_Controls[0].m_fX; }
    static float Y(const CInterfaceMenu& m, int i) { return m.m_Controls[i].m_fY - m.m_Controls[0].m_fY; }
};

TEST_F(SampleWindowLayoutTest, TheOptionsListEachScreenSizeOnce) {
    const auto options = Window(40);
    int shown[9] = {};
    for (int c = 6; c <= 9; ++c)
        if (HasRoom(options->m_Controls[c]))
            ++shown[c - 6];
    for (int c = 54; c <= 60; ++c)
        if (HasRoom(options->m_Controls[c]))
            ++shown[c - 52];
    for (int size = 0; size < 9; ++size)
        EXPECT_EQ(shown[size], 1) << "screen size " << size;
    // The frames that mark the size in use show nothing until pressed.
    for (int c = 47; c <= 53; ++c)
        EXPECT_EQ(options->m_Controls[c].m_nPressed, 0) << c;
}

TEST_F(SampleWindowLayoutTest, TheFriendListShowsEachNameWhole) {
    const auto community = Window(14);
    const CInterfaceMenu& m = *community;
    // The names and jobs are written from x + 24 to x + 180 of each row
    // (x: control 0's), black on the light rows 58..67.
    for (int r = 0; r < 10; ++r) {
        const int row = 58 + r;
        EXPECT_LE(X(m, row), 24.0f) << "row " << r;
        EXPECT_GE(X(m, row) + static_cast<float>(Width(m.m_Controls[row])), 180.0f) << "row " << r;
        // The marks of friends and members end before the name.
        for (int mark : {29 + r, 48 + r, 75 + r})
            EXPECT_LE(X(m, mark) + static_cast<float>(Width(m.m_Controls[mark])), 24.0f) << mark;
    }
}

TEST_F(SampleWindowLayoutTest, TheFriendAndGuildTabsShowOnlyButtonsThatDoSomething) {
    const auto community = Window(14);
    const CInterfaceMenu& m = *community;
    // The friend tab shows 41..47: 45 adds, 46 removes (the one REMOVE);
    // 41, 42 and 47 have no click and show nothing.
    for (int c : {41, 42, 47})
        EXPECT_FALSE(HasRoom(m.m_Controls[c])) << c;
    for (int c : {45, 46})
        EXPECT_TRUE(HasRoom(m.m_Controls[c]) && m.m_Controls[c].m_bButton == 1) << c;
    // The guild tab: 39 where the chosen member is, 85 the notice written,
    // 110 the guild's notice; buttons of their own places under the list.
    const int guild[3] = {39, 85, 110};
    for (int c : guild) {
        EXPECT_TRUE(HasRoom(m.m_Controls[c])) << c;
        EXPECT_EQ(m.m_Controls[c].m_bButton, 1) << c;
        EXPECT_GE(Y(m, c), Y(m, 67) + static_cast<float>(Height(m.m_Controls[67]))) << c << " under the rows";
    }
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b) {
            const MenuControl &ca = m.m_Controls[guild[a]], &cb = m.m_Controls[guild[b]];
            const bool bApart = ca.m_fX + static_cast<float>(Width(ca)) <= cb.m_fX ||
                                cb.m_fX + static_cast<float>(Width(cb)) <= ca.m_fX ||
                                ca.m_fY + static_cast<float>(Height(ca)) <= cb.m_fY ||
                                cb.m_fY + static_cast<float>(Height(cb)) <= ca.m_fY;
            EXPECT_TRUE(bApart) << guild[a] << " and " << guild[b];
        }
}

TEST_F(SampleWindowLayoutTest, TheSkillPointsStandOnALightBox) {
    const auto skills = Window(17);
    // Control 17 is the tabs' hint, drawn only while the mouse is on the tabs:
    // the points may not depend on it.
    EXPECT_FALSE(HasRoom(skills->m_Controls[17]));
    // The points are written in black in (x + 113, y + 33) - (x + 193, y + 45):
    // the panel's picture is light there.
    CPackFile* file = g_FileManager.OpenDataFile("interface\\tex\\sample17.tga");
    ASSERT_NE(file, nullptr);
    const uint8_t* tga = file->m_pData;
    const size_t size = static_cast<size_t>(file->m_nSize);
    ASSERT_GE(size, 18u);
    const int w = tga[12] | tga[13] << 8;
    const MenuControl& panel = skills->m_Controls[0];
    for (const auto& [px, py] : {std::pair{115, 35}, std::pair{150, 39}, std::pair{190, 43}}) {
        const size_t at = 18 + 4 * (static_cast<size_t>(panel.m_rcSource[1] + py) * static_cast<size_t>(w) +
                                    static_cast<size_t>(panel.m_rcSource[0] + px));
        ASSERT_LT(at + 3, size);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_GT(tga[at + channel], 0xC0) << px << "," << py;
    }
    g_FileManager.CloseDataFile(file);
}

} // namespace
