/*
 * Keeps keyboard and mouse state built from SDL events and serves it to devices that are polled.
 * FeedInputEvent updates the shared state under its lock and passes presses, motion and wheel
 * turns to the registered devices, which gather them until their next GetState. A device has to be
 * acquired while the window has the focus, and a focus loss makes that acquisition stale until
 * Acquire is called again. Key and text events also go on to the input method code, outside the
 * lock. The cursor position is stored in window coordinates and scaled to the cursor space when
 * read.
 */
#include "platform/Input.h"

#include "platform/InputFeed.h"
#include "platform/Window.h"

#include <SDL.h>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace plat {
namespace {

constexpr int kButtonCount = 8;
constexpr int kWheelNotch = 120;

// What the event pump knows of keyboard and mouse, under its lock: the
// main thread pumps the events while the start-up loader makes the devices.
struct InputState {
    std::mutex lock;
    bool bFocus = false;
    // A device remembers the epoch of its Acquire; a different value here tells it that the focus
    // was lost in between.
    uint32_t focusEpoch = 1; // counts the focus losses
    uint8_t keys[kScanCodeCount] = {};
    uint8_t pressLatch[kScanCodeCount] = {}; // pressed since the last TakeKeyPress
    uint8_t buttons[kButtonCount] = {};
    int cursorX = 0; // window coordinates
    int cursorY = 0;
    int spaceWidth = 0;
    int spaceHeight = 0;
    std::vector<KeyboardDevice*> keyboards;
    std::vector<MouseDevice*> mice;
};

// Never destroyed: devices of process-wide objects may go after it would.
InputState& State() {
    static InputState* state = new InputState;
    return *state;
}

template <typename T> void Unregister(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// SDL's buttons (1 left, 2 middle, 3 right, 4 and 5 the side buttons) by
// the game's numbers (0 left, 1 right, 2 middle, ...); -1 when none.
int GameButton(int sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    default:
        // SDL's 4 and 5 become 3 and 4. Button 8 becomes 7, the last index, and 9 gives -1 because
        // it would pass the end of the arrays.
        return sdlButton >= SDL_BUTTON_X1 && sdlButton - 1 < kButtonCount ? sdlButton - 1 : -1;
    }
}

// The hanja and Hangul/Latin keys may come without a release: they count as
// pressed once, never as held.
bool IsMomentaryKey(uint8_t scanCode) {
    return scanCode == 0xF1 || scanCode == 0xF2;
}

// Runs with the state's lock held by FeedInputEvent. Auto-repeats are dropped here, but
// FeedImeEvent gets the same event, so a held backspace goes on deleting in a field.
void FeedKey(const SDL_KeyboardEvent& e) {
    InputState& s = State();
    const uint8_t code = GameScanCodeFromSdl(e.keysym.scancode);
    if (code == 0 || e.repeat != 0)
        return;
    const bool bDown = e.state == SDL_PRESSED;
    if (bDown)
        s.pressLatch[code] = 1;
    // Without a release the key would stay down in keys, so it is left out there; the latch and
    // the devices still record the press.
    if (!IsMomentaryKey(code))
        s.keys[code] = bDown ? 0x80 : 0;
    for (KeyboardDevice* k : s.keyboards)
        k->OnKey(code, bDown);
}

// Also runs under the caller's lock.
void FeedButton(const SDL_MouseButtonEvent& e) {
    InputState& s = State();
    const int button = GameButton(e.button);
    if (button < 0)
        return;
    const bool bDown = e.state == SDL_PRESSED;
    s.buttons[button] = bDown ? 0x80 : 0;
    for (MouseDevice* m : s.mice)
        m->OnButton(button, bDown);
}

} // namespace

InputDevice::InputDevice() = default;
InputDevice::~InputDevice() = default;

HResult InputDevice::Acquire() {
    InputState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.bFocus)
        return kOtherAppHasPrio;
    // Acquiring again in the same epoch keeps the input gathered so far.
    if (m_bAcquired && m_focusEpoch == s.focusEpoch)
        return kInputFalse;
    m_bAcquired = true;
    m_focusEpoch = s.focusEpoch;
    // Devices gather input even while not acquired, so what came in before is thrown away.
    Forget();
    return kOk;
}

HResult InputDevice::Unacquire() {
    if (!m_bAcquired)
        return kInputFalse;
    m_bAcquired = false;
    return kOk;
}

// Called with the state's lock held.
HResult InputDevice::CheckAcquired() {
    const InputState& s = State();
    if (!m_bAcquired)
        return kNotAcquired;
    // If a device acquired at epoch 1 and the focus goes and returns before the next read, bFocus
    // is true again but the epoch is 2. The caller gets kInputLost once, then kNotAcquired until
    // it acquires again.
    if (!s.bFocus || m_focusEpoch != s.focusEpoch) {
        m_bAcquired = false;
        return kInputLost;
    }
    return kOk;
}

KeyboardDevice::KeyboardDevice() {
    InputState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // The lock keeps the list from changing while the event pump walks it on another thread.
    s.keyboards.push_back(this);
}

KeyboardDevice::~KeyboardDevice() {
    InputState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    Unregister(s.keyboards, this);
}

HResult KeyboardDevice::GetState(uint8_t (&keys)[kScanCodeCount]) {
    InputState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    const HResult hr = CheckAcquired();
    if (Failed(hr))
        return hr;
    // A key pressed and released between two reads has 0 in keys but 0x80 in m_pressed, so it
    // still shows as down once.
    for (int i = 0; i < kScanCodeCount; ++i)
        keys[i] = static_cast<uint8_t>((s.keys[i] | m_pressed[i]) & 0x80);
    std::memset(m_pressed, 0, sizeof(m_pressed));
    return kOk;
}

void KeyboardDevice::OnKey(uint8_t scanCode, bool bDown) {
    if (bDown)
        m_pressed[scanCode] = 0x80;
}

void KeyboardDevice::Forget() {
    std::memset(m_pressed, 0, sizeof(m_pressed));
}

MouseDevice::MouseDevice() {
    InputState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.mice.push_back(this);
}

MouseDevice::~MouseDevice() {
    InputState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    Unregister(s.mice, this);
}

HResult MouseDevice::GetState(MouseState& state) {
    InputState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    const HResult hr = CheckAcquired();
    if (Failed(hr))
        return hr;
    // These are sums since the last successful read or fresh Acquire; Forget below starts them
    // anew.
    state.lX = m_dx;
    state.lY = m_dy;
    state.lZ = m_dz;
    for (int i = 0; i < kButtonCount; ++i)
        state.rgbButtons[i] = static_cast<uint8_t>((s.buttons[i] | m_pressed[i]) & 0x80);
    Forget();
    return kOk;
}

void MouseDevice::GetCursorPos(int& x, int& y) const {
    int spaceWidth = 0, spaceHeight = 0;
    {
        InputState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        x = s.cursorX;
        y = s.cursorY;
        spaceWidth = s.spaceWidth;
        spaceHeight = s.spaceHeight;
    }
    int w = 0, h = 0;
    // Without a cursor space or a window, x and y stay in window coordinates.
    if (spaceWidth <= 0 || spaceHeight <= 0 || NativeMainWindow() == nullptr)
        return;
    SDL_GetWindowSize(NativeMainWindow(), &w, &h);
    if (w <= 0 || h <= 0 || (w == spaceWidth && h == spaceHeight))
        return;
    // In a window 1600 wide with a space 800 wide, 400 becomes 400 * 800 / 1600 = 200. The product
    // is formed in 64 bits so that it does not overflow an int.
    x = static_cast<int>(static_cast<int64_t>(x) * spaceWidth / w);
    y = static_cast<int>(static_cast<int64_t>(y) * spaceHeight / h);
}

void MouseDevice::OnMotion(int dx, int dy) {
    m_dx += dx;
    m_dy += dy;
}

void MouseDevice::OnWheel(int notches) {
    // Two notches in one direction add 240, one in the other takes away 120.
    m_dz += notches * kWheelNotch;
}

void MouseDevice::OnButton(int button, bool bDown) {
    if (bDown && button >= 0 && button < kButtonCount)
        m_pressed[button] = 0x80;
}

void MouseDevice::Forget() {
    m_dx = m_dy = m_dz = 0;
    std::memset(m_pressed, 0, sizeof(m_pressed));
}

void SetCursorSpace(int width, int height) {
    InputState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // A width or height of 0 or less turns the scaling off in both directions.
    s.spaceWidth = width;
    s.spaceHeight = height;
}

void CursorSpaceToWindow(int& x, int& y) {
    int spaceWidth = 0, spaceHeight = 0;
    {
        InputState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        spaceWidth = s.spaceWidth;
        spaceHeight = s.spaceHeight;
    }
    int w = 0, h = 0;
    if (spaceWidth <= 0 || spaceHeight <= 0 || NativeMainWindow() == nullptr)
        return;
    SDL_GetWindowSize(NativeMainWindow(), &w, &h);
    if (w <= 0 || h <= 0)
        return;
    // The inverse of the scaling in GetCursorPos: with the same sizes, 200 becomes 400. The
    // division truncates, so a round trip may not give back the exact start value.
    x = static_cast<int>(static_cast<int64_t>(x) * w / spaceWidth);
    y = static_cast<int>(static_cast<int64_t>(y) * h / spaceHeight);
}

bool HasInputFocus() {
    InputState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.bFocus;
}

void SetInputFocus(bool bFocus) {
    {
        InputState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        // A repeated report stops here, so the epoch moves once per real loss.
        if (s.bFocus == bFocus)
            return;
        s.bFocus = bFocus;
        // Nothing held stays down across a focus change.
        std::memset(s.keys, 0, sizeof(s.keys));
        std::memset(s.buttons, 0, sizeof(s.buttons));
        if (bFocus)
            return;
        ++s.focusEpoch;
    }
    // The lock is released by now. The call reaches hooks and receivers, and one that asks
    // HasInputFocus would otherwise lock the same non-recursive mutex again and hang.
    OnImeFocusLost();
}

bool TakeKeyPress(uint8_t scanCode) {
    InputState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // Reading clears the latch, so several presses between two calls count as one.
    const bool bPressed = s.pressLatch[scanCode] != 0;
    s.pressLatch[scanCode] = 0;
    return bPressed;
}

bool FeedInputEvent(const SDL_Event& e) {
    InputState& s = State();
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        bool bFocus = false;
        {
            std::lock_guard<std::mutex> guard(s.lock);
            bFocus = s.bFocus;
            if (bFocus)
                FeedKey(e.key);
        }
        // Called after the lock is gone, for the same reason as in SetInputFocus.
        if (bFocus)
            FeedImeEvent(e);
        return true;
    }
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
        if (HasInputFocus())
            FeedImeEvent(e);
        return true;
    case SDL_KEYMAPCHANGED:
        // No focus check here, so a field hears of a changed input method even while the window is
        // in the background.
        FeedImeEvent(e);
        return true;
    default:
        break;
    }
    std::lock_guard<std::mutex> guard(s.lock);
    switch (e.type) {
    case SDL_MOUSEMOTION:
        // The position is followed even without the focus; only the relative motion is withheld
        // from the devices.
        s.cursorX = e.motion.x;
        s.cursorY = e.motion.y;
        if (s.bFocus)
            for (MouseDevice* m : s.mice)
                m->OnMotion(e.motion.xrel, e.motion.yrel);
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        s.cursorX = e.button.x;
        s.cursorY = e.button.y;
        if (s.bFocus)
            FeedButton(e.button);
        return true;
    case SDL_MOUSEWHEEL:
        if (s.bFocus) {
            // SDL reports a flipped wheel with reversed sign, so negating it gives both settings
            // the same meaning.
            const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            for (MouseDevice* m : s.mice)
                m->OnWheel(notches);
        }
        return true;
    default:
        // True above means that the type belongs to input, even if the event was ignored for lack
        // of focus; false leaves the event to the caller.
        return false;
    }
}

} // namespace plat
