#pragma once

#include "platform/Result.h"

#include <cstdint>

// Keyboard and mouse as the game reads them: whole-device snapshots taken
// once per update. The main window's event pump feeds the state; a device
// delivers only while the main window has the keyboard focus and it was
// acquired since the focus came back.
namespace plat {

// Results of the devices besides kOk.
constexpr HResult kInputFalse = 1; // Acquire: the device was acquired already
constexpr HResult kInputLost = static_cast<HResult>(0x8007001Eu);
constexpr HResult kNotAcquired = static_cast<HResult>(0x8007000Cu);
constexpr HResult kOtherAppHasPrio = static_cast<HResult>(0x80070005u);

// The keyboard's scan codes as the game numbers them (a byte: the key's
// set-1 scan code, 0x80 added for the extended keys).
constexpr int kScanCodeCount = 256;
// The game's scan code of an SDL scan code; 0 for a key it does not know.
uint8_t GameScanCodeFromSdl(int sdlScanCode);
// The SDL scan code of a game scan code; 0 (unknown) when none.
int SdlScanCodeFromGame(uint8_t scanCode);

// The mouse snapshot: movement and wheel since the last read (the wheel in
// units of 120 a notch, positive away from the user), 8 buttons (bit 7 set:
// down; 0 left, 1 right, 2 middle, 3 and 4 the side buttons).
struct MouseState {
    int32_t lX;
    int32_t lY;
    int32_t lZ;
    uint8_t rgbButtons[8];
};
static_assert(sizeof(MouseState) == 20);

class InputDevice {
public:
    InputDevice();
    virtual ~InputDevice();
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    // kOk, kInputFalse when it was acquired already, kOtherAppHasPrio while
    // the main window has no keyboard focus.
    HResult Acquire();
    HResult Unacquire();
    bool IsAcquired() const { return m_bAcquired; }

protected:
    // kOk when the device may deliver; otherwise why not (it is then
    // unacquired).
    HResult CheckAcquired();
    // Clears what the device gathered since its last read.
    virtual void Forget() = 0;

private:
    bool m_bAcquired = false;
    uint32_t m_focusEpoch = 0;
};

class KeyboardDevice : public InputDevice {
public:
    KeyboardDevice();
    ~KeyboardDevice() override;

    // 256 bytes by scan code, bit 7 set for a key that is down or went
    // down since the last read (so that a short press is seen once).
    // kInputLost after the focus went away, kNotAcquired before Acquire.
    HResult GetState(uint8_t (&keys)[kScanCodeCount]);

    // From the event pump.
    void OnKey(uint8_t scanCode, bool bDown);

protected:
    void Forget() override;

private:
    uint8_t m_pressed[kScanCodeCount] = {};
};

class MouseDevice : public InputDevice {
public:
    MouseDevice();
    ~MouseDevice() override;

    // Movement and wheel since the last read, buttons down or pressed since
    // the last read. Results as KeyboardDevice::GetState.
    HResult GetState(MouseState& state);
    // The cursor in client coordinates of the main window (the back buffer's,
    // see SetCursorSpace); known whether or not the device delivers.
    void GetCursorPos(int& x, int& y) const;

    // From the event pump.
    void OnMotion(int dx, int dy);
    void OnWheel(int notches);
    void OnButton(int button, bool bDown);

protected:
    void Forget() override;

private:
    int32_t m_dx = 0, m_dy = 0, m_dz = 0;
    uint8_t m_pressed[8] = {};
};

// The size of the picture that fills the main window (the back buffer);
// cursor positions are given in it. 0, 0: the window's own coordinates.
void SetCursorSpace(int width, int height);
// A point of the cursor space in the window's coordinates, and back.
void CursorSpaceToWindow(int& x, int& y);

// True while the main window has the keyboard focus.
bool HasInputFocus();

// The "pressed since the last query" latch of a key (the asynchronous key
// state's press bit): set by every press the main window gets, whether or
// not a text box has the keyboard; the query reports it and clears it. Held
// keys' repeats do not set it again.
bool TakeKeyPress(uint8_t scanCode);

} // namespace plat
