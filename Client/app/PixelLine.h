#pragma once

#include <cstdint>

// The 32-bit pixel buffer lines are drawn into: the locked texture of the
// skill cool-down overlay, handed over with its row length (pixels) and its
// row count. No buffer: lines draw nothing.
struct PixelLineTarget {
    uint32_t* pPixels = nullptr;
    int nWidth = 0;
    int nHeight = 0;
};
extern PixelLineTarget g_PixelLineTarget;

// Bresenham's line from (x0, y0) to (x1, y1), both ends drawn, into
// g_PixelLineTarget: pixel (x, y) is the word at x + y x 2 x nHalfRow.
// Pixels outside the buffer are skipped.
void DrawPixelLine(int x0, int y0, int x1, int y1, uint32_t colour, int nHalfRow);
