#pragma once

#include "platform/GfxTypes.h"

#include <cstdint>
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

// A receiver that keeps its own text and takes the input method's strings as
// they are, instead of a field: the composition (empty when it ends), the
// result (committed text) and the editing control codes of the keyboard
// (8 backspace, 9 tab, 13 enter, 27 escape). Texts are code page 949.
class ImeTextSink {
public:
    virtual ~ImeTextSink() = default;
    virtual void OnImeComposition(std::string_view text) = 0;
    virtual void OnImeResult(std::string_view text) = 0;
    virtual void OnImeChar(uint32_t code) = 0;
};

// Gives the keyboard focus to the receiver (text input starts; a focused
// field loses the focus), or with nullptr takes it back. Giving the focus to
// a field takes it from the receiver. The receiver that loses the focus sees
// its composition end.
void SetImeTextSink(ImeTextSink* sink);
ImeTextSink* ImeTextSinkFocus();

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
