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
    // Camera turn per mouse step, radians.
    static constexpr float kTurnPerStep = 0.008f;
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

    // Step 7 of the pass (MouseWorld.cpp): the action button, the held
    // item's drop on the right button's release, the camera button and the
    // wheel; the layout by the "GameType" setting.
    void RunCameraAndSkillButtons();
    // The right button's release: the drop targets in order, then the item
    // use, the shop sign and the quick slot.
    void OnRightRelease();
    // The left release with the chat line focused takes the picked player's
    // name as the whisper target.
    static void TakeWhisperTarget();

    plat::MouseState m_State = {};
    std::unique_ptr<plat::MouseDevice> m_pDevice;
    uint8_t m_bLeftPress = 0;   // a left press is in progress
    uint8_t m_bRightPress = 0;  // a right press is in progress
    uint8_t m_bLeftOutside = 0; // the left press began outside the interface
    uint8_t m_bTalkOpened = 0;  // this press opened a conversation with an NPC
    uint8_t m_bActionPress = 0; // the action button acted in this press
    uint8_t m_bNewClick = 0;    // this update began the left press
    int32_t m_nCursorX = 0;     // client coordinates of the main window
    int32_t m_nCursorY = 0;
    int32_t m_nPressX = kNoPress; // where the current left press began
    int32_t m_nPressY = kNoPress;
};
