/*
 * Centres the main window and reads its position through SDL, keeping no state of its own.
 */
#include "platform/WindowCentre.h"

#include "platform/Window.h"

#include <SDL.h>

namespace plat {

bool CentreMainWindow() {
    SDL_Window* window = NativeMainWindow();
    if (window == nullptr)
        return false;
    const int display = SDL_GetWindowDisplayIndex(window);
    SDL_Rect area{};
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &area) != 0)
        return false;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    // The work area need not start at (0, 0): with 1920x1040 at (0, 40), an 800x600 window goes to
    // (560, 260).
    SDL_SetWindowPosition(window, area.x + (area.w - width) / 2, area.y + (area.h - height) / 2);
    return true;
}

bool GetMainWindowPosition(int& x, int& y) {
    SDL_Window* window = NativeMainWindow();
    if (window == nullptr)
        return false;
    SDL_GetWindowPosition(window, &x, &y);
    return true;
}

} // namespace plat
