#pragma once

#include "platform/Input.h"

#include <cstdint>
#include <memory>

// The mouse: one snapshot per update (movement, wheel and buttons since the
// last one), the cursor position and the state of the click routing.
class CMouse {
public:
    static constexpr int kNoPress = 10000; // press position when there is none
    static constexpr int kLeftButton = 0;
    static constexpr int kRightButton = 1;
    static constexpr int kMiddleButton = 2;
    // Codes of the input log's button records.
    static constexpr int kLeftButtonRecord = 1001;
    static constexpr int kRightButtonRecord = 1002;

    CMouse();
    ~CMouse();

    // Turns the snapshot into clicks and camera moves; 0 without a device.
    int ProcessButtons();
    // Takes a new snapshot and then the cursor position; false when the
    // device did not deliver: it was acquired again, the cursor stays where
    // it was and this update's mouse actions are skipped.
    bool ReadState();
    bool IsButtonDown(int nButton) const {
        return nButton >= 0 && nButton < 8 && (m_State.rgbButtons[nButton] & 0x80) != 0;
    }

    plat::MouseState m_State = {};
    std::unique_ptr<plat::MouseDevice> m_pDevice;
    uint8_t m_bLeftPress = 0;   // a left press is in progress
    uint8_t m_bRightPress = 0;  // a right press is in progress
    uint8_t m_bLeftOutside = 0; // the left press began outside the interface
    uint8_t m_bTalkOpened = 0;  // this press opened a conversation with an NPC
    int32_t m_nCursorX = 0;     // client coordinates of the main window
    int32_t m_nCursorY = 0;
    int32_t m_nPressX = kNoPress; // where the current left press began
    int32_t m_nPressY = kNoPress;
};
