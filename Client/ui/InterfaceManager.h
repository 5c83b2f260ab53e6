#pragma once

#include <cstdint>

namespace plat {
class CursorImage;
}

// The interface manager with its 91 windows (numbers 0 to 90).
class CInterfaceManager {
public:
    // True while window nWindow is shown.
    bool IsWindowShown(int nWindow) const;

    // Shows entry nMessage of the system messages on the notice panel.
    void ShowSystemMessage(int nMessage);
    // Sets the radio state of control nControl of window nWindow.
    void SetControlState(int nWindow, int nControl, bool bOn);

    // An item is on the cursor (any of the four held-item states); its icon
    // is then the device cursor.
    bool IsItemOnCursor() const { return m_pHeldItemCursor != nullptr; }
    const plat::CursorImage* HeldItemCursor() const { return m_pHeldItemCursor; }
    // The special cursor: its owner set and its flag clear.
    bool IsSpecialCursorOn() const { return m_pSpecialCursorOwner != nullptr && m_bSpecialCursorOff == 0; }

    // 1 while a login request waits for its answer.
    uint8_t m_bWaitingReply = 0;

    // TODO: the item grids set the held item's icon and the windows with a
    // special cursor set its owner; until they exist nothing does.
    const plat::CursorImage* m_pHeldItemCursor = nullptr;
    const void* m_pSpecialCursorOwner = nullptr;
    uint8_t m_bSpecialCursorOff = 0;
};

extern CInterfaceManager g_InterfaceManager;
