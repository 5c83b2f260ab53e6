#pragma once

#include <cstdint>

// Interface texts that the application's frame shows.
enum class AppText {
    RemainingTime,   // label of a remaining time
    Seconds,         // unit after the seconds
    Minutes,         // unit after the minutes
    ScreenshotSaved, // first line of a saved screenshot
};

// The interface manager with its 91 windows (numbers 0 to 90).
class CInterfaceManager {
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
};

extern CInterfaceManager g_InterfaceManager;
