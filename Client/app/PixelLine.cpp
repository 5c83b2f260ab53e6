#include "app/PixelLine.h"

#include <algorithm>
#include <cstdlib>

PixelLineTarget g_PixelLineTarget;

namespace {

struct PixelLineRun {
    uint32_t colour;
    int64_t rowLength;
    int64_t pixelCount;

    void Put(int64_t x, int64_t y) const {
        const PixelLineTarget& t = g_PixelLineTarget;
        if (x < 0 || y < 0 || x >= rowLength || y >= t.nHeight)
            return;
        const int64_t index = x + y * rowLength;
        if (index < pixelCount)
            t.pPixels[index] = colour;
    }
};

// The major coordinate steps by one toward its end; the minor one moves when
// the error term is not negative. bSwap: y is the major coordinate, whose
// pixels lie in [0, majorLimit).
void StepPixelLine(const PixelLineRun& run, int64_t major, int64_t minor, int64_t majorEnd, int64_t dMajor,
                   int64_t dMinor, bool bSwap, int64_t majorLimit) {
    const int64_t stepMajor = majorEnd >= major ? 1 : -1;
    const int64_t stepMinor = dMinor >= 0 ? 1 : -1;
    const int64_t absMajor = std::llabs(dMajor);
    const int64_t absMinor = std::llabs(dMinor);
    // Only the steps whose major coordinate lies inside the buffer can draw;
    // the line starts at the first of them with the state it has there.
    int64_t first = stepMajor > 0 ? -major : major - (majorLimit - 1);
    int64_t last = stepMajor > 0 ? majorLimit - 1 - major : major;
    first = std::max<int64_t>(first, 0);
    last = std::min(last, absMajor);
    if (first > last)
        return;
    __int128 moves = 0;
    if (absMajor > 0)
        moves =
            (static_cast<__int128>(2 * absMinor) * first + absMajor) / (2 * static_cast<__int128>(absMajor));
    int64_t error =
        static_cast<int64_t>(2 * absMinor - absMajor + static_cast<__int128>(2 * absMinor) * first -
                             static_cast<__int128>(2 * absMajor) * moves);
    major += stepMajor * first;
    minor += stepMinor * static_cast<int64_t>(moves);
    for (int64_t i = first; i <= last; ++i) {
        if (bSwap)
            run.Put(minor, major);
        else
            run.Put(major, minor);
        if (error >= 0) {
            minor += stepMinor;
            error -= 2 * absMajor;
        }
        error += 2 * absMinor;
        major += stepMajor;
    }
}

} // namespace

void DrawPixelLine(int x0, int y0, int x1, int y1, uint32_t colour, int nHalfRow) {
    const PixelLineTarget& t = g_PixelLineTarget;
    if (t.pPixels == nullptr || t.nWidth <= 0 || t.nHeight <= 0 || nHalfRow <= 0)
        return;
    const PixelLineRun run{colour, 2 * static_cast<int64_t>(nHalfRow),
                           static_cast<int64_t>(t.nWidth) * static_cast<int64_t>(t.nHeight)};
    const int64_t dx = static_cast<int64_t>(x1) - x0;
    const int64_t dy = static_cast<int64_t>(y1) - y0;
    // x or y steps, forward or backward by the sign of its delta.
    if (std::llabs(dx) >= std::llabs(dy))
        StepPixelLine(run, x0, y0, x1, dx, dy, false, run.rowLength);
    else
        StepPixelLine(run, y0, x0, y1, dy, dx, true, t.nHeight);
}
