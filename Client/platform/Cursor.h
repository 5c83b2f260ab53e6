#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The device (hardware) mouse cursor over the main window: images made from
// the game's cursor pictures, each shown with a hot spot.
namespace plat {

// A cursor picture: 0xAARRGGBB pixels, rows top-down. The system cursors
// made from it are freed with it (on the main thread).
class CursorImage {
public:
    CursorImage(int width, int height, std::vector<uint32_t> argb);
    ~CursorImage();
    CursorImage(const CursorImage&) = delete;
    CursorImage& operator=(const CursorImage&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const std::vector<uint32_t>& Pixels() const { return m_argb; }
    // Tells images apart for the cache of system cursors.
    uint64_t Serial() const { return m_serial; }

private:
    int m_width;
    int m_height;
    std::vector<uint32_t> m_argb;
    uint64_t m_serial;
};

// Reads a TGA picture: true colour (24 or 32 bits) or grey (8 bits), plain
// or run-length coded, stored from the bottom or from the top. 24-bit and
// grey pixels are opaque. False for a damaged or other kind of picture, or
// one wider or higher than maxSide.
bool DecodeTga(const uint8_t* data, size_t size, int maxSide, int& width, int& height,
               std::vector<uint32_t>& argb);

// A cursor image from a TGA picture of at most 256 x 256; null when the
// picture cannot be read.
std::unique_ptr<CursorImage> CursorImageFromTga(const uint8_t* data, size_t size);

class CursorDevice {
public:
    virtual ~CursorDevice() = default;
    // Makes the image the cursor over the main window, with the hot spot
    // (clamped into the image); null: the system's arrow.
    virtual void SetCursor(const CursorImage* image, int hotX, int hotY) = 0;
    virtual void ShowCursor(bool bShow) = 0;
    // Places the cursor at a point of the main window's client area, in
    // the cursor space's coordinates (Input.h).
    virtual void SetCursorPosition(int x, int y) = 0;
};

// The system's cursor (SDL): a cursor that the system cannot make becomes
// its arrow (logged once). Without video it does nothing.
CursorDevice& SystemCursorDevice();

// The cursor device in use; SetCursorDevice(nullptr) goes back to the system's.
CursorDevice& CurrentCursorDevice();
void SetCursorDevice(CursorDevice* device);

// Frees the system cursors made so far; the video system calls it before
// it ends.
void ReleaseSystemCursors();

} // namespace plat
