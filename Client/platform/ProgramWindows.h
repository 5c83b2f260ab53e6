#pragma once

#include <cstdint>
#include <string_view>

// Top-level windows of other programs (the updater), found by their title,
// and our own main window made findable for them. A message sent to a
// published window arrives in that program's main-window message queue.
namespace plat {

class ProgramWindows {
public:
    virtual ~ProgramWindows() = default;
    virtual bool Exists(std::string_view title) = 0;
    // Delivers the message and waits for the window's answer; 0 when there is
    // no such window or it does not answer.
    virtual intptr_t Send(std::string_view title, uint32_t msg, uintptr_t wParam, intptr_t lParam) = 0;
    // Delivers the message without waiting for it to be handled.
    virtual bool Post(std::string_view title, uint32_t msg, uintptr_t wParam, intptr_t lParam) = 0;
};

// The real windows of this user's programs (local sockets named after the
// title).
ProgramWindows& SystemProgramWindows();

// The windows in use; SetProgramWindows(nullptr) goes back to the real ones.
ProgramWindows& CurrentProgramWindows();
void SetProgramWindows(ProgramWindows* windows);

// Makes the main window findable under title until UnpublishMainWindow.
// False when another program already holds the title (the window still works).
bool PublishMainWindow(std::string_view title);
void UnpublishMainWindow();

} // namespace plat
