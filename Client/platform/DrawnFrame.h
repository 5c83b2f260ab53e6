#pragma once

#include "platform/GfxTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What the frames drew, kept for a script's checks of the screen: the texts
// the fonts drew with their rectangles, and the interface windows drawn with
// the rectangle their controls covered. Off (nothing kept) until switched on.
// Used on the drawing thread.
namespace plat {

struct DrawnText {
    std::string text; // as drawn (code page 949)
    GfxRect rect;     // the rectangle it was laid out in
};

struct DrawnWindow {
    int nWindow = 0;
    GfxRect rect; // the union of its drawn controls
};

class DrawnFrame {
public:
    // At most so many texts and windows a frame; the rest are not kept.
    static constexpr size_t kMaxTexts = 4096;
    static constexpr size_t kMaxWindows = 256;

    static void SetOn(bool bOn);
    static bool IsOn();
    static void AddText(std::string_view text, const GfxRect& rect);
    // A control of the window drawn at the rectangle: the window's rectangle grows by it.
    static void AddWindowPart(int nWindow, const GfxRect& rect);
    // The frame being drawn is finished: its records become the last frame's.
    static void FinishFrame();
    // The last finished frame's records and its number (1 on; 0 before the first).
    static const std::vector<DrawnText>& Texts();
    static const std::vector<DrawnWindow>& Windows();
    static uint32_t FrameNumber();
    // The last frame's window rectangle; false when it was not drawn.
    static bool FindWindow(int nWindow, GfxRect& rect);
};

} // namespace plat
