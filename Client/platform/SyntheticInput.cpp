#include "platform/SyntheticInput.h"

#include "platform/Window.h"

#include <SDL.h>
#include <cstring>

namespace plat {

namespace {

bool PushSdlEvent(SDL_Event& e) {
    return SDL_PushEvent(&e) == 1;
}

Uint32 MainWindowId() {
    SDL_Window* window = NativeMainWindow();
    return window != nullptr ? SDL_GetWindowID(window) : 0;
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

} // namespace

bool PushFocusGained() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    e.window.windowID = MainWindowId();
    return e.window.windowID != 0 && PushSdlEvent(e);
}

bool PushMouseMove(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = MainWindowId();
    e.motion.x = x;
    e.motion.y = y;
    return e.motion.windowID != 0 && PushSdlEvent(e);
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
    return e.button.windowID != 0 && PushSdlEvent(e);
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
    return e.key.windowID != 0 && PushSdlEvent(e);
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
        if (!PushSdlEvent(e))
            return false;
        at += n;
    }
    return true;
}

} // namespace plat
