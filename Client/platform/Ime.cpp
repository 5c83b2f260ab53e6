/*
 * Routes SDL key, text and composition events to one of two targets: an edit field or a receiver
 * that keeps its own text. The two exclude each other, since giving the focus to one first takes
 * it from the other, and the change also starts or stops SDL's text input. Strings are turned from
 * UTF-8 into code page 949 on the way, one character at a time. Events come in through
 * FeedImeEvent, and OnImeFocusLost ends an open composition when the window loses the focus.
 */
#include "platform/Ime.h"

#include "platform/ImeEditField.h"
#include "platform/Input.h"
#include "platform/InputFeed.h"
#include "platform/Log.h"
#include "platform/TextEncoding.h"
#include "platform/Window.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>

namespace plat {
namespace {

// At most one of g_pFocus and g_pSink is set. Neither target is owned, so it must give up the
// focus before it is destroyed; a field does this in its destructor.
ImeEditField* g_pFocus = nullptr;
ImeTextSink* g_pSink = nullptr;
// Differs from any real text area, so the first real rectangle gets past the comparison in
// SetTextInputRect.
GfxRect g_inputRect{-1, -1, -1, -1};

// Bytes of the UTF-8 sequence that starts with c; 0 for a byte that starts none.
size_t Utf8Length(unsigned char c) {
    if (c < 0x80)
        return 1;
    // 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could only begin overlong forms, so
    // the range starts at 0xC2.
    if (c >= 0xC2 && c <= 0xDF)
        return 2;
    if (c >= 0xE0 && c <= 0xEF)
        return 3;
    // Lead bytes above 0xF4 would encode values past U+10FFFF.
    if (c >= 0xF0 && c <= 0xF4)
        return 4;
    return 0;
}

// Keys that type a character are ignored here: their text comes with SDL_TEXTINPUT, and handling
// both would enter it twice.
void FeedKeyDown(ImeEditField& field, const SDL_Keysym& key) {
    switch (key.sym) {
    case SDLK_BACKSPACE:
        field.OnChar(8);
        break;
    case SDLK_TAB:
        field.OnChar(9);
        break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        field.OnChar(13);
        break;
    case SDLK_ESCAPE:
        field.OnChar(27);
        break;
    case SDLK_LEFT:
        field.OnKeyDown(EditKey::Left);
        break;
    case SDLK_RIGHT:
        field.OnKeyDown(EditKey::Right);
        break;
    case SDLK_HOME:
        field.OnKeyDown(EditKey::Home);
        break;
    case SDLK_END:
        field.OnKeyDown(EditKey::End);
        break;
    case SDLK_DELETE:
        field.OnKeyDown(EditKey::Delete);
        break;
    default:
        break;
    }
}

// The control code of an editing key for a receiver, 0 for other keys.
uint32_t SinkControlCode(SDL_Keycode sym) {
    switch (sym) {
    case SDLK_BACKSPACE:
        return 8;
    case SDLK_TAB:
        return 9;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return 13;
    case SDLK_ESCAPE:
        return 27;
    default:
        return 0;
    }
}

void FeedSinkEvent(ImeTextSink& sink, const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
        if (const uint32_t code = SinkControlCode(e.key.keysym.sym); code != 0)
            sink.OnImeChar(code);
        break;
    case SDL_TEXTEDITING:
        sink.OnImeComposition(Cp949TypedText(e.edit.text));
        break;
    case SDL_TEXTINPUT:
        sink.OnImeResult(Cp949TypedText(e.text.text));
        break;
    default:
        break;
    }
}

void DropSink() {
    ImeTextSink* old = g_pSink;
    // Cleared before the callback, so a receiver that asks for the focus from inside it already
    // finds none.
    g_pSink = nullptr;
    if (old != nullptr)
        old->OnImeComposition({});
}

} // namespace

void SetImeTextSink(ImeTextSink* sink) {
    if (g_pSink == sink)
        return;
    // The nullptr keeps SetKeyboardFocus from calling back into this function. It may stop text
    // input, which is started again below.
    if (sink != nullptr)
        SetKeyboardFocus(nullptr);
    DropSink();
    g_pSink = sink;
    if (IsVideoReady()) {
        if (sink != nullptr)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }
}

ImeTextSink* ImeTextSinkFocus() {
    return g_pSink;
}

void SetKeyboardFocus(ImeEditField* field) {
    if (field != nullptr && g_pSink != nullptr)
        SetImeTextSink(nullptr);
    if (g_pFocus == field)
        return;
    ImeEditField* old = g_pFocus;
    // The new focus is in place before the old composition ends, so the old field's hook sees
    // HasFocus() as false.
    g_pFocus = field;
    if (old != nullptr)
        old->OnComposition({});
    if (IsVideoReady()) {
        if (field != nullptr)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }
    if (field != nullptr)
        field->OnSetFocus();
}

ImeEditField* KeyboardFocus() {
    return g_pFocus;
}

void SetTextInputRect(const GfxRect& rect) {
    if (std::memcmp(&rect, &g_inputRect, sizeof(rect)) == 0)
        return;
    g_inputRect = rect;
    if (!IsVideoReady())
        return;
    // Both corners are converted and the size is taken from the results. With an 800x600 cursor
    // space in a 1600x1200 window, left 100 and right 300 become 200 and 600, a width of 400.
    int left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
    CursorSpaceToWindow(left, top);
    CursorSpaceToWindow(right, bottom);
    SDL_Rect r{left, top, right - left, bottom - top};
    SDL_SetTextInputRect(&r);
}

std::string InputMethodName() {
    if (const char* module = std::getenv("SDL_IM_MODULE"); module != nullptr && module[0] != '\0')
        return module;
    if (const char* modifiers = std::getenv("XMODIFIERS"); modifiers != nullptr) {
        const char* im = std::strstr(modifiers, "@im=");
        // The name ends at the next '@' or space, so "@im=ibus@x=1" gives "ibus".
        if (im != nullptr && im[4] != '\0')
            return std::string(im + 4, std::strcspn(im + 4, "@ "));
    }
    return "none";
}

void LogInputMethod() {
    LogLine("input method: %s", InputMethodName().c_str());
}

std::string Cp949TypedText(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const size_t n = Utf8Length(static_cast<unsigned char>(utf8[i]));
        // A sequence cut off by the end is not whole: for a final EA B0, n is 3 but two bytes
        // remain, so EA is dropped, and then B0, which starts nothing.
        bool bWhole = n != 0 && i + n <= utf8.size();
        for (size_t k = 1; bWhole && k < n; ++k)
            bWhole = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
        if (!bWhole) {
            ++i; // a broken sequence: its first byte is dropped
            continue;
        }
        const std::string_view one = utf8.substr(i, n);
        i += n;
        // ASCII skips the '?' test below, so a typed question mark survives.
        if (n == 1) {
            out += one;
            continue;
        }
        // The converter gives '?' for what it cannot convert; no double-byte
        // character of code page 949 holds that byte.
        const std::string converted = Cp949FromUtf8(one);
        if (converted.find('?') == std::string::npos)
            out += converted;
    }
    return out;
}

void FeedImeEvent(const SDL_Event& e) {
    if (g_pSink != nullptr) {
        FeedSinkEvent(*g_pSink, e);
        return;
    }
    if (g_pFocus == nullptr)
        return;
    switch (e.type) {
    case SDL_KEYDOWN:
        if (!g_pFocus->Composition().empty())
            g_pFocus->OnImeNotice(EditMessage::ImeKeyDown, GameScanCodeFromSdl(e.key.keysym.scancode));
        if (e.key.keysym.scancode == SDL_SCANCODE_LANG1)
            g_pFocus->OnImeNotice(EditMessage::ImeNotify, kImeNotifySetConversionMode);
        // Runs even while composing: the hook still sees the control codes, but the field leaves
        // its text and caret alone.
        FeedKeyDown(*g_pFocus, e.key.keysym);
        break;
    case SDL_KEYUP:
        if (!g_pFocus->Composition().empty())
            g_pFocus->OnImeNotice(EditMessage::ImeKeyUp, GameScanCodeFromSdl(e.key.keysym.scancode));
        break;
    case SDL_KEYMAPCHANGED:
        g_pFocus->OnImeNotice(EditMessage::ImeSelect, 0);
        break;
    case SDL_TEXTEDITING:
        g_pFocus->OnComposition(Cp949TypedText(e.edit.text));
        break;
    case SDL_TEXTINPUT:
        g_pFocus->OnCommit(Cp949TypedText(e.text.text));
        break;
    default:
        break;
    }
}

void OnImeFocusLost() {
    // Both pointers stay set, so typing goes on in the same target once the window has the focus
    // again.
    if (g_pSink != nullptr)
        g_pSink->OnImeComposition({});
    if (g_pFocus != nullptr)
        g_pFocus->OnComposition({});
}

} // namespace plat
