#pragma once

#include "platform/GfxTypes.h"
#include "platform/Result.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// A texture of the drawing device: one or more mip levels of 32-bit pixels.
// It keeps its pixels in system memory (like a managed texture: it survives a
// device reset) and the backend copies them to the graphics card when it
// first draws with it after a change. A texture may be created, filled and
// released on any thread; the device makes and frees the card's copy on the
// drawing thread.
namespace plat {

// Pixel formats, with the numbers the game's data carries. Textures keep
// 0xAARRGGBB pixels whatever format they were asked for.
enum class GfxFormat : uint32_t {
    Unknown = 0, // "the file's own format" when a texture is made from a file
    A8R8G8B8 = 21,
    X8R8G8B8 = 22,
    R5G6B5 = 23,
    X1R5G5B5 = 24,
    A1R5G5B5 = 25,
    A4R4G4B4 = 26,
    A8 = 28,
    L8 = 50,
    Dxt1 = 0x31545844,
    Dxt3 = 0x33545844,
    Dxt5 = 0x35545844,
    Index16 = 101,
    Index32 = 102,
};

struct GfxDeviceLife;

class GfxTexture {
public:
    // levels: 1 up to the full chain (down to 1 x 1).
    GfxTexture(int width, int height, GfxFormat format, int levels = 1);
    virtual ~GfxTexture();
    GfxTexture(const GfxTexture&) = delete;
    GfxTexture& operator=(const GfxTexture&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    GfxFormat Format() const { return m_format; }
    int LevelCount() const { return m_levelCount; }
    // Size of a level: max(1, size >> level).
    int LevelWidth(int level) const;
    int LevelHeight(int level) const;
    // The number of levels of a full chain for the size.
    static int FullChainLength(int width, int height);

    // Replaces the pixels of the rectangle (all of the level when null) with
    // rows of 0xAARRGGBB pixels, pitch pixels apart. kInvalidArg when the
    // rectangle does not lie inside the level.
    HResult Update(const uint32_t* pixels, int pitch, const GfxRect* rect = nullptr) {
        return UpdateLevel(0, pixels, pitch, rect);
    }
    HResult UpdateLevel(int level, const uint32_t* pixels, int pitch, const GfxRect* rect = nullptr);
    // Takes a whole level's pixels (rows top-down, no gaps) without copying
    // them; kInvalidArg, and pixels left as they were, when their count is
    // not the level's.
    HResult TakeLevel(int level, std::vector<uint32_t>&& pixels);
    // Fills every level with one colour.
    void Fill(uint32_t argb);
    // A copy of a level's pixels, rows top-down (empty for a level it lacks).
    std::vector<uint32_t> ReadPixels(int level = 0) const;
    // Bytes the texture keeps in system memory.
    size_t MemoryBytes() const;

    // Asks for the texture to be on the graphics card before it is drawn;
    // the card's copy is made at the first draw anyway.
    virtual void PreLoad() {}

    // The device that made the texture learns when it goes (so that it drops
    // the texture from its state); set by the device.
    void SetDeviceLife(std::shared_ptr<GfxDeviceLife> life) { m_life = std::move(life); }

protected:
    // Calls f(levels, revision) under the texture's lock; the revision grows
    // with every change.
    template <typename F> void WithPixels(F&& f) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        MakeLevels();
        f(m_levels, m_revision.load(std::memory_order_relaxed));
    }
    // The revision without the lock.
    uint64_t Revision() const { return m_revision.load(std::memory_order_acquire); }

private:
    const int m_width;
    const int m_height;
    const GfxFormat m_format;
    const int m_levelCount;
    // Gives every level still without pixels its black ones (under the lock).
    void MakeLevels() const;

    mutable std::mutex m_mutex;
    // A level is allocated when first read or written: a texture made for a
    // file's pixels takes them whole and never holds a black copy.
    mutable std::vector<std::vector<uint32_t>> m_levels;
    std::atomic<uint64_t> m_revision{1}; // written under the lock
    std::shared_ptr<GfxDeviceLife> m_life;
};

} // namespace plat
