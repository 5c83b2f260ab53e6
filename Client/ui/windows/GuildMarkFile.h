#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// A guild mark: 16 x 16 pixels as three planes of 256 bytes (red, green,
// blue), each 16 rows of 16 bytes, top row first (the wire form).
using MarkPlanes = std::array<uint8_t, 768>;

constexpr int kMarkBitmapSize = 824;

// Results of ReadMarkBitmap.
enum MarkReadResult {
    kMarkOk = 0,
    kMarkMissing = 1,    // the file does not open
    kMarkNotBitmap = 2,  // not "BM", or a header, palette or row outside the file
    kMarkCompressed = 3, //
    kMarkNoMemory = 4,   //
    kMarkBadDepth = 5,   // neither 8 nor 24 bits per pixel
    kMarkBadSize = 6,    // not 16 x 16
};

// The 824-byte 24-bit bitmap of a mark (bottom-up rows).
std::array<uint8_t, kMarkBitmapSize> BuildMarkBitmap(const MarkPlanes& planes);
// Writes the mark bitmap to a game path; false when the file cannot be written.
bool WriteMarkBitmap(std::string_view path, const MarkPlanes& planes);

// Reads a 16 x 16 bitmap of 8 (palette) or 24 bits into planes; a
// MarkReadResult. Only bytes inside the file are read.
int ReadMarkBitmapBytes(std::span<const uint8_t> file, MarkPlanes& planes);
// The same for a file named by a game path (kMarkMissing when it does not open).
int ReadMarkBitmap(std::string_view path, MarkPlanes& planes);
