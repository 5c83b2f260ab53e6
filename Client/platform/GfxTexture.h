#pragma once

#include "platform/GfxTypes.h"
#include "platform/Result.h"

#include <cstdint>
#include <mutex>
#include <vector>

// A texture of the drawing device. It keeps its pixels in system memory (like
// a managed texture: it survives a device reset) and the backend copies them
// to the graphics card when it first draws with it after a change. A texture
// may be created, filled and released on any thread; the device makes and
// frees the card's copy on the drawing thread.
namespace plat {

// Pixel formats, with the numbers the game's data carries.
enum class GfxFormat : uint32_t {
    A8R8G8B8 = 21,
};

class GfxTexture {
public:
    GfxTexture(int width, int height, GfxFormat format);
    virtual ~GfxTexture() = default;
    GfxTexture(const GfxTexture&) = delete;
    GfxTexture& operator=(const GfxTexture&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    GfxFormat Format() const { return m_format; }

    // Replaces the pixels of the rectangle (all of the texture when null) with
    // rows of 0xAARRGGBB pixels, pitch pixels apart. kInvalidArg when the
    // rectangle does not lie inside the texture.
    HResult Update(const uint32_t* pixels, int pitch, const GfxRect* rect = nullptr);
    // Fills the whole texture with one colour.
    void Fill(uint32_t argb);
    // A copy of the pixels, rows top-down.
    std::vector<uint32_t> ReadPixels() const;

protected:
    // Calls f(pixels, revision) under the texture's lock; the revision grows
    // with every change.
    template <typename F> void WithPixels(F&& f) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        f(m_pixels, m_revision);
    }

private:
    const int m_width;
    const int m_height;
    const GfxFormat m_format;
    mutable std::mutex m_mutex;
    std::vector<uint32_t> m_pixels;
    uint64_t m_revision = 1;
};

} // namespace plat
