#include "platform/SyntheticInput.h"

#include "platform/InputFeed.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"

#include <SDL.h>
#include <cstring>

namespace plat {

namespace {

// Without a window (the null backend starts no video) there is no event
// queue: the event goes straight to the input layer, as the pump would hand
// it over at the start of the next update.
bool Deliver(SDL_Event& e) {
    if (NativeMainWindow() != nullptr)
        return SDL_PushEvent(&e) == 1;
    if (IsVideoReady())
        return false; // a window is being made again
    FeedInputEvent(e);
    return true;
}

// The main window's id, or 1 when there is no window and no video: the
// events are then delivered directly.
Uint32 MainWindowId() {
    SDL_Window* window = NativeMainWindow();
    if (window == nullptr)
        return IsVideoReady() ? 0 : 1;
    return SDL_GetWindowID(window);
}

// The length of the UTF-8 character that starts with byte c (1 for a stray byte).
size_t TypedCharLength(unsigned char c) {
    if (c >= 0xF0 && c < 0xF8)
        return 4;
    if (c >= 0xE0)
        return c < 0xF0 ? 3 : 1;
    if (c >= 0xC0)
        return 2;
    return 1;
}

// The key of a scan code on a US layout: what SDL's own keymap gives before
// its video part has started (that keymap is empty until then).
SDL_Keycode DefaultKey(SDL_Scancode code) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        return 'a' + (code - SDL_SCANCODE_A);
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
        return '1' + (code - SDL_SCANCODE_1);
    switch (code) {
    case SDL_SCANCODE_0:
        return '0';
    case SDL_SCANCODE_RETURN:
        return SDLK_RETURN;
    case SDL_SCANCODE_ESCAPE:
        return SDLK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE:
        return SDLK_BACKSPACE;
    case SDL_SCANCODE_TAB:
        return SDLK_TAB;
    case SDL_SCANCODE_SPACE:
        return SDLK_SPACE;
    default:
        return SDL_SCANCODE_TO_KEYCODE(code);
    }
}

} // namespace

bool PushFocusGained() {
    if (NativeMainWindow() == nullptr && !IsVideoReady()) {
        SetInputFocus(true);
        PostMessage(kMsgActivateApp, 1, 0);
        return true;
    }
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    e.window.windowID = MainWindowId();
    return e.window.windowID != 0 && Deliver(e);
}

bool PushMouseMove(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = MainWindowId();
    e.motion.x = x;
    e.motion.y = y;
    return e.motion.windowID != 0 && Deliver(e);
}

bool PushMouseButton(bool bDown, int x, int y, bool bRight) {
    SDL_Event e{};
    e.type = bDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = MainWindowId();
    e.button.button = bRight ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT;
    e.button.state = bDown ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    return e.button.windowID != 0 && Deliver(e);
}

bool PushKey(const std::string& name, bool bDown) {
    const SDL_Scancode code = SDL_GetScancodeFromName(name.c_str());
    if (code == SDL_SCANCODE_UNKNOWN)
        return false;
    SDL_Event e{};
    e.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = MainWindowId();
    e.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    if (e.key.keysym.sym == SDLK_UNKNOWN)
        e.key.keysym.sym = DefaultKey(code);
    return e.key.windowID != 0 && Deliver(e);
}

bool IsKeyName(const std::string& name) {
    return !name.empty() && SDL_GetScancodeFromName(name.c_str()) != SDL_SCANCODE_UNKNOWN;
}

bool PushText(const std::string& utf8) {
    const Uint32 id = MainWindowId();
    if (id == 0)
        return false;
    size_t at = 0;
    while (at < utf8.size()) {
        const size_t n = TypedCharLength(static_cast<unsigned char>(utf8[at]));
        if (at + n > utf8.size())
            return false;
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = id;
        static_assert(sizeof(e.text.text) > 4);
        std::memcpy(e.text.text, utf8.data() + at, n);
        if (!Deliver(e))
            return false;
        at += n;
    }
    return true;
}

} // namespace plat
