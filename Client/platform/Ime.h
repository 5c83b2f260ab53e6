#pragma once

#include "platform/GfxTypes.h"

#include <string>
#include <string_view>

// Typed text through the system's input method (SDL text input and editing
// events): it goes to the edit field that has the keyboard focus, in code
// page 949, with the composition (a Hangul syllable being put together)
// shown by the field until it is committed. Main thread only.
namespace plat {

class ImeEditField;

// Gives the keyboard focus to the field (text input starts), or with
// nullptr back to the main window (text input stops; the game reads the
// keys itself). A composition in the field that loses the focus is dropped.
void SetKeyboardFocus(ImeEditField* field);
ImeEditField* KeyboardFocus();

// Where the input method puts its candidate list: the focused field's text,
// in the cursor space's coordinates (Input.h).
void SetTextInputRect(const GfxRect& rect);

// The input method the system uses (SDL_IM_MODULE, else XMODIFIERS'
// "@im=" name), "none" when neither is set; logged by LogInputMethod.
std::string InputMethodName();
void LogInputMethod();

// Typed UTF-8 text as code page 949; characters that code page 949 does
// not have are left out.
std::string Cp949TypedText(std::string_view utf8);

} // namespace plat
