#include "platform/GfxTexture.h"

#include <algorithm>

namespace plat {

GfxTexture::GfxTexture(int width, int height, GfxFormat format)
    : m_width(width), m_height(height), m_format(format),
      m_pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0u) {}

HResult GfxTexture::Update(const uint32_t* pixels, int pitch, const GfxRect* rect) {
    const GfxRect r = rect ? *rect : GfxRect{0, 0, m_width, m_height};
    if (pixels == nullptr || r.left < 0 || r.top < 0 || r.right > m_width || r.bottom > m_height ||
        r.left >= r.right || r.top >= r.bottom || pitch < r.right - r.left)
        return kInvalidArg;
    std::lock_guard<std::mutex> lock(m_mutex);
    const size_t w = static_cast<size_t>(r.right - r.left);
    for (int y = r.top; y < r.bottom; ++y) {
        const uint32_t* src = pixels + static_cast<size_t>(y - r.top) * static_cast<size_t>(pitch);
        uint32_t* dst = m_pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(m_width) +
                        static_cast<size_t>(r.left);
        std::copy(src, src + w, dst);
    }
    ++m_revision;
    return kOk;
}

void GfxTexture::Fill(uint32_t argb) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::fill(m_pixels.begin(), m_pixels.end(), argb);
    ++m_revision;
}

std::vector<uint32_t> GfxTexture::ReadPixels() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pixels;
}

} // namespace plat
