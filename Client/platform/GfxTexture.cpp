/*
 * Keeps a texture's mip levels as 32-bit pixels in system memory behind one mutex. Storage is made
 * late: UpdateLevel, Fill and ReadPixels call MakeLevels first, while TakeLevel installs the
 * caller's buffer as it is. Each change raises m_revision before the lock is released, so whoever
 * remembers the last revision seen can tell that a copy is stale.
 */
#include "platform/GfxTexture.h"

#include "platform/GfxDevice.h"

#include <algorithm>

namespace plat {

// The level count is forced into the valid range: 0 becomes 1, and 20 levels asked of a 64 x 16
// texture become 7 (64, 32, 16, 8, 4, 2, 1).
GfxTexture::GfxTexture(int width, int height, GfxFormat format, int levels)
    : m_width(width), m_height(height), m_format(format),
      m_levelCount(std::clamp(levels, 1, FullChainLength(width, height))) {
    m_levels.resize(static_cast<size_t>(m_levelCount));
}

// The caller must hold m_mutex, which is not recursive and so is not taken here. Levels that
// already have pixels are left alone.
void GfxTexture::MakeLevels() const {
    for (int level = 0; level < m_levelCount; ++level) {
        std::vector<uint32_t>& pixels = m_levels[static_cast<size_t>(level)];
        if (pixels.empty())
            pixels.assign(static_cast<size_t>(LevelWidth(level)) * static_cast<size_t>(LevelHeight(level)),
                          0u);
    }
}

GfxTexture::~GfxTexture() {
    if (m_life)
        m_life->Released(this);
}

int GfxTexture::FullChainLength(int width, int height) {
    int n = 1;
    for (int s = std::max(width, height); s > 1; s >>= 1)
        ++n;
    return n;
}

// A shift by the width of int or more is undefined, hence the cut at 31. A level past the chain
// but below 31 still gives 1, so callers check m_levelCount themselves.
int GfxTexture::LevelWidth(int level) const {
    return level < 0 || level >= 31 ? 0 : std::max(1, m_width >> level);
}

int GfxTexture::LevelHeight(int level) const {
    return level < 0 || level >= 31 ? 0 : std::max(1, m_height >> level);
}

HResult GfxTexture::UpdateLevel(int level, const uint32_t* pixels, int pitch, const GfxRect* rect) {
    if (level < 0 || level >= m_levelCount)
        return kInvalidArg;
    const int lw = LevelWidth(level), lh = LevelHeight(level);
    const GfxRect r = rect ? *rect : GfxRect{0, 0, lw, lh};
    // Pitch counts pixels, not bytes. The edges are checked before the width is taken, so the
    // subtraction cannot overflow.
    if (pixels == nullptr || r.left < 0 || r.top < 0 || r.right > lw || r.bottom > lh || r.left >= r.right ||
        r.top >= r.bottom || pitch < r.right - r.left)
        return kInvalidArg;
    std::lock_guard<std::mutex> lock(m_mutex);
    MakeLevels();
    std::vector<uint32_t>& dstLevel = m_levels[static_cast<size_t>(level)];
    const size_t w = static_cast<size_t>(r.right - r.left);
    for (int y = r.top; y < r.bottom; ++y) {
        const uint32_t* src = pixels + static_cast<size_t>(y - r.top) * static_cast<size_t>(pitch);
        uint32_t* dst =
            dstLevel.data() + static_cast<size_t>(y) * static_cast<size_t>(lw) + static_cast<size_t>(r.left);
        std::copy(src, src + w, dst);
    }
    m_revision.fetch_add(1, std::memory_order_release);
    return kOk;
}

HResult GfxTexture::TakeLevel(int level, std::vector<uint32_t>&& pixels) {
    if (level < 0 || level >= m_levelCount ||
        pixels.size() != static_cast<size_t>(LevelWidth(level)) * static_cast<size_t>(LevelHeight(level)))
        return kInvalidArg;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The swap hands the level's former buffer back through pixels. MakeLevels is not called, so
    // the other levels stay unallocated.
    m_levels[static_cast<size_t>(level)].swap(pixels);
    m_revision.fetch_add(1, std::memory_order_release);
    return kOk;
}

void GfxTexture::Fill(uint32_t argb) {
    std::lock_guard<std::mutex> lock(m_mutex);
    MakeLevels();
    for (std::vector<uint32_t>& level : m_levels)
        std::fill(level.begin(), level.end(), argb);
    m_revision.fetch_add(1, std::memory_order_release);
}

std::vector<uint32_t> GfxTexture::ReadPixels(int level) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (level < 0 || level >= m_levelCount)
        return {};
    MakeLevels();
    return m_levels[static_cast<size_t>(level)];
}

size_t GfxTexture::MemoryBytes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t bytes = 0;
    for (const std::vector<uint32_t>& level : m_levels)
        bytes += level.capacity() * sizeof(uint32_t);
    return bytes;
}

} // namespace plat
