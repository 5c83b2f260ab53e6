#pragma once

#include <string>

// Input events put into the main window's event queue as the window system
// would deliver them (the script driver of development runs). The pump hands
// them to the input and ime layers like real ones; without video (the null
// backend) they go to those layers at once. Main thread; false when the
// window is away or the queue refused the event.
namespace plat {

// The main window gains the keyboard focus (a headless window never gets it).
bool PushFocusGained();
// Coordinates are the main window's client coordinates.
bool PushMouseMove(int x, int y);
// The left button, or the right one when bRight is set.
bool PushMouseButton(bool bDown, int x, int y, bool bRight = false);
// A key by its name ("Return", "Tab", "Backspace", "A"); false for an unknown name.
bool PushKey(const std::string& name, bool bDown);
// True when PushKey knows the name (any thread, no window needed).
bool IsKeyName(const std::string& name);
// Typed text (UTF-8), one event per whole character.
bool PushText(const std::string& utf8);

} // namespace plat
