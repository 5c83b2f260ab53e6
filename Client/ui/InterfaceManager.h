#pragma once

#include "ui/InterfaceEditBoxes.h"

#include <cstdint>

namespace plat {
class CursorImage;
}

// Interface texts that the application's frame shows.
enum class AppText {
    RemainingTime,   // label of a remaining time
    Seconds,         // unit after the seconds
    Minutes,         // unit after the minutes
    ScreenshotSaved, // first line of a saved screenshot
};

// The interface manager with its 91 windows (numbers 0 to 90).
class CInterfaceManager : public CInterfaceEditBoxes {
public:
    // True while window nWindow is shown.
    bool IsWindowShown(int nWindow) const;

    // Screen modes and the per-frame passes.
    void AdvanceScreenMode();
    void RenderInterface();
    void RenderInterfaceOverlay();
    void SendTimedChatLines(uint32_t dwFrameTime);
    // The loading picture and the map-name banner.
    void ReleaseLoadingTex();
    void LoadMapNameTex(const char* pszGameDir);
    void StartMapNameBanner();
    // Messages 413 and 401, each sent once.
    void SendCM_413();
    void SendCM_401();
    // The software cursor: true while the special cursor is on; the held
    // item drawn at the cursor (true when the interface drew one).
    bool IsSpecialCursor() const;
    bool DrawHeldItemAtCursor();
    // A text of the interface's text tables (code page 949).
    const char* GetAppText(AppText text) const;

    uint8_t m_bInWorld = 0;      // the world has started
    uint8_t m_bWaitingReply = 0; // a login, lobby or naming request waits for its answer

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

    // TODO: the item grids set the held item's icon and the windows with a
    // special cursor set its owner; until they exist nothing does.
    const plat::CursorImage* m_pHeldItemCursor = nullptr;
    const void* m_pSpecialCursorOwner = nullptr;
    uint8_t m_bSpecialCursorOff = 0;
};

extern CInterfaceManager g_InterfaceManager;
