// The main window moved to the centre of its display's work area.
#include "platform/WindowCentre.h"
#include "platform/Window.h"

#include <SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

TEST(WindowCentreTest, TheMainWindowGoesToTheCentreKeepingItsSize) {
    EXPECT_FALSE(plat::CentreMainWindow()); // no window yet
    int x = 0, y = 0;
    EXPECT_FALSE(plat::GetMainWindowPosition(x, y));

    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // SDL picks its driver when video starts, so the variable above has to be set before the
    // window is made.
    plat::WindowParams params;
    params.title = "centre test";
    params.width = 200;
    params.height = 100;
    params.bOpenGl = false;
    ASSERT_TRUE(plat::CreateMainWindow(params));
    SDL_Rect area{};
    // The work area belongs to the display the window is on, so it can be asked for only now.
    ASSERT_EQ(SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(plat::NativeMainWindow()), &area), 0);
    ASSERT_TRUE(plat::CentreMainWindow());
    ASSERT_TRUE(plat::GetMainWindowPosition(x, y));
    // A work area 1000 wide starting at 50 would give 50 + 800 / 2 = 450.
    EXPECT_EQ(x, area.x + (area.w - 200) / 2);
    EXPECT_EQ(y, area.y + (area.h - 100) / 2);
    int width = 0, height = 0;
    plat::GetMainWindowClientSize(width, height);
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 100);
    plat::QuitVideo();
}

} // namespace
