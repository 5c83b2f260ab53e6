#pragma once

#include "ui/MenuControl.h"
#include "ui/MenuTexture.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// The screen a window is laid out for: the resolution mode 0..8 and the
// back-buffer size of that mode, and the chat log's size at load time.
struct MenuScreen {
    int nSize = 0; // 0, 1: 800 x 600; 2, 3: 1024 x 768; 4..8 wider
    int nWidth = 800;
    int nHeight = 600;
    int nChatRows = 6;
    int nChatExtraHeight = 0;
    uint8_t bLaunchFlag = 0; // the launcher's optional flag was given

    // The screen of a resolution mode (any other mode is 800 x 600) with
    // the chat size of that mode.
    static MenuScreen ForSize(int nSize);
};

// A window's shown flag (0 or 1): a byte that reads and assigns like one.
// Every change of any window's flag bumps one shared count, so a list of the
// shown windows built at one count holds until the count moves.
class ShownFlag {
public:
    ShownFlag() = default;
    ShownFlag(const ShownFlag& other) : m_byValue(other.m_byValue) { Changed(); }
    ShownFlag& operator=(const ShownFlag& other) { return *this = other.m_byValue; }
    ShownFlag& operator=(uint8_t byValue) {
        if (byValue != m_byValue) {
            m_byValue = byValue;
            Changed();
        }
        return *this;
    }
    operator uint8_t() const { return m_byValue; }

    // The changes of all flags so far.
    static uint64_t Changes() { return s_changes.load(std::memory_order_acquire); }

private:
    static void Changed() { s_changes.fetch_add(1, std::memory_order_acq_rel); }

    uint8_t m_byValue = 0;
    static std::atomic<uint64_t> s_changes;
};
static_assert(sizeof(ShownFlag) == 1);

// One of the 91 interface windows: up to two textures and up to 256
// controls read from "interface\\<n>.menu" and laid out for the screen.
class CInterfaceMenu {
public:
    static constexpr int kMaxTextures = 2;
    static constexpr int kMaxControls = 256;
    static constexpr int kNoHotControl = 1000;
    static constexpr int kTextureEntrySize = 192;
    static constexpr int kTextureEntrySkip = 128;

    CInterfaceMenu();

    // Loads window nWindow from its ".menu" file (windows 41 and 44 are
    // never created). Returns 0.
    int Create(const char* pszFolder, int nWindow);
    // Reads the window's file and lays its controls out for the screen of
    // the application; a missing file leaves the window as it was.
    void LoadMenuFile(int nWindow);
    // The same from a file image and a given screen: false (with one line in
    // the error log) when the image is shorter than its counts say, and the
    // window then stays as it was.
    bool LoadMenuImage(int nWindow, const uint8_t* pData, size_t nSize, const MenuScreen& screen);
    // Draws the visible controls with the interface sprite. Returns 0.
    int DrawControls(int nWindow);

    // m_rcScreen and m_nExtent of a control.
    void CalcControlRect(int nControl);
    void CalcControlExtent(int nControl);
    // The visible control with the smallest extent whose screen rectangle
    // (moved by the window offsets) holds the point; -1 when none. Controls
    // that window nWindow never hovers are left out.
    int HitTest(int x, int y, int nWindow = -1);
    // The controls without a hover (the grids' page buttons, frames drawn over others).
    static bool IsNeverHovered(int nWindow, int nControl);

    // Moves a control read from the file to its screen place.
    static void ScreenLayout(int nWindow, int nControl, MenuControl& control, const MenuScreen& screen);

    bool IsShown() const { return m_bShown != 0; }
    // Control i, or null outside 0..255.
    MenuControl* Control(int i) { return i >= 0 && i < kMaxControls ? &m_Controls[i] : nullptr; }

    CMenuTexture m_Textures[kMaxTextures];
    int m_nBrightness = 255;
    uint32_t m_nControlCount = 0;
    MenuControl m_Controls[kMaxControls];
    int m_nHotControl = kNoHotControl;
    uint32_t m_nTextureCount = 0;
    char m_szTexDir[256] = {};
    char m_szMenuDir[256] = {};
    ShownFlag m_bShown;
    int m_nHitExtent = 10000;
    int m_nOffsetX = 0;
    int m_nOffsetY = 0;

private:
    // Takes texture 0 of a partner window that has one; true when taken.
    bool TakePartnerTexture(int nWindow);
    void ApplyFixUps(int nWindow, const MenuScreen& screen);
};

// The window that a partner tries first for its shared texture, and the
// number of partners a window has (0..2); used by the loader.
int MenuTexturePartners(int nWindow, int out[2]);
