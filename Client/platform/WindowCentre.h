#pragma once

// Placing the main window on its display.
namespace plat {

// Moves the main window to the centre of its display's work area, keeping
// its size; false without a main window.
bool CentreMainWindow();
// The main window's position on the desktop; false without one.
bool GetMainWindowPosition(int& x, int& y);

} // namespace plat
