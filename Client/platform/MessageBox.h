#pragma once

#include <functional>
#include <string_view>

// Modal message boxes. Texts are code page 949 bytes as the game holds them.
// With a display the box is a window of its own; headless it is logged and
// answered at once with its default button.
namespace plat {

enum class MessageBoxButtons { Ok, OkCancel, YesNo };

// Button that closed the box (values as the game's callers compare them).
enum MessageBoxResult : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

// An empty title stands for the system's default title.
int ShowMessageBox(std::string_view text, std::string_view title,
                   MessageBoxButtons buttons = MessageBoxButtons::Ok);

// The box the layer draws itself in a window of its own (SDL and the text
// fonts), for a system without a dialog of its own (no dialog program, no
// X core fonts): the text, the title and the buttons; Return answers the
// first button, Escape or closing the window the last. -1 when no window
// can be made. ShowMessageBox falls back to it; tests call it directly.
// A stop signal (SIGINT, SIGTERM) or the main window's close answers it as
// its last button and is still seen by the main loop afterwards.
int ShowDrawnMessageBox(std::string_view text, std::string_view title, MessageBoxButtons buttons);
// A drawn box is waiting for its answer.
bool MessageBoxWaiting();

// Tests: every box goes to the hook instead (its result is the answer);
// nullptr restores the normal boxes.
using MessageBoxHook = std::function<int(std::string_view text, std::string_view title, MessageBoxButtons)>;
void SetMessageBoxHook(MessageBoxHook hook);

} // namespace plat
