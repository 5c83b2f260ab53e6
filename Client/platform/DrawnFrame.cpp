/*
 * Gathers what the frame being drawn puts on screen and hands it over as a whole when the frame
 * ends. The Add methods fill one pair of lists, FinishFrame swaps it with the finished pair, and
 * the readers look only at that second pair, so they never see a half-drawn frame. All of it lives
 * in one static record without a lock.
 */
#include "platform/DrawnFrame.h"

#include <algorithm>

namespace plat {

namespace {

struct Records {
    bool bOn = false;
    uint32_t nFrame = 0;
    std::vector<DrawnText> texts, lastTexts;
    std::vector<DrawnWindow> windows, lastWindows;
};

Records& Kept() {
    static Records s_records;
    return s_records;
}

} // namespace

// Drops the unfinished frame's records whichever way it switches; the last finished frame and its
// number stay readable.
void DrawnFrame::SetOn(bool bOn) {
    Records& r = Kept();
    r.bOn = bOn;
    r.texts.clear();
    r.windows.clear();
}

bool DrawnFrame::IsOn() {
    return Kept().bOn;
}

void DrawnFrame::AddText(std::string_view text, const GfxRect& rect) {
    Records& r = Kept();
    if (r.bOn && r.texts.size() < kMaxTexts)
        r.texts.push_back({std::string(text), rect});
}

void DrawnFrame::AddWindowPart(int nWindow, const GfxRect& rect) {
    Records& r = Kept();
    // An empty rectangle would still stretch the union towards its position.
    if (!r.bOn || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    const auto found = std::find_if(r.windows.begin(), r.windows.end(),
                                    [nWindow](const DrawnWindow& w) { return w.nWindow == nWindow; });
    if (found == r.windows.end()) {
        if (r.windows.size() < kMaxWindows)
            r.windows.push_back({nWindow, rect});
        return;
    }
    // Parts (10,10,50,30) and (40,5,90,20) give (10,5,90,30). A window already listed keeps
    // growing even when the list is full.
    GfxRect& u = found->rect;
    u = {std::min(u.left, rect.left), std::min(u.top, rect.top), std::max(u.right, rect.right),
         std::max(u.bottom, rect.bottom)};
}

void DrawnFrame::FinishFrame() {
    Records& r = Kept();
    if (!r.bOn)
        return;
    r.lastTexts.swap(r.texts);
    r.lastWindows.swap(r.windows);
    r.texts.clear();
    r.windows.clear();
    ++r.nFrame;
}

const std::vector<DrawnText>& DrawnFrame::Texts() {
    return Kept().lastTexts;
}

const std::vector<DrawnWindow>& DrawnFrame::Windows() {
    return Kept().lastWindows;
}

uint32_t DrawnFrame::FrameNumber() {
    return Kept().nFrame;
}

bool DrawnFrame::FindWindow(int nWindow, GfxRect& rect) {
    for (const DrawnWindow& w : Kept().lastWindows)
        if (w.nWindow == nWindow) {
            rect = w.rect;
            return true;
        }
    return false;
}

} // namespace plat
