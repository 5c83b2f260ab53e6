#pragma once

#include "platform/Image.h"

#include <cstddef>
#include <cstdint>

// A bounds-checked little-endian reader over bytes from a file. A read past
// the end yields zeros and marks the reader as failed; callers check Ok()
// (or Has()) before they trust what they read.
namespace plat {

class ImageBytes {
public:
    ImageBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    size_t Size() const { return m_size; }
    size_t Pos() const { return m_pos; }
    size_t Left() const { return m_pos <= m_size ? m_size - m_pos : 0; }
    bool Ok() const { return m_ok; }
    // Whether n more bytes can be read.
    bool Has(uint64_t n) const { return m_ok && n <= Left(); }
    // Moves to an offset; false (and failed) past the end.
    bool Seek(uint64_t pos) {
        if (pos > m_size) {
            m_ok = false;
            return false;
        }
        m_pos = static_cast<size_t>(pos);
        return true;
    }
    bool Skip(uint64_t n) { return Seek(m_pos + n); }
    // The bytes at the read position (n must have been checked with Has).
    const uint8_t* Here() const { return m_data + m_pos; }

    uint8_t U8() {
        if (!Has(1)) {
            m_ok = false;
            return 0;
        }
        return m_data[m_pos++];
    }
    uint16_t U16() {
        if (!Has(2)) {
            m_ok = false;
            return 0;
        }
        const uint16_t v = static_cast<uint16_t>(m_data[m_pos] | m_data[m_pos + 1] << 8);
        m_pos += 2;
        return v;
    }
    uint32_t U32() {
        if (!Has(4)) {
            m_ok = false;
            return 0;
        }
        const uint32_t v = uint32_t{m_data[m_pos]} | uint32_t{m_data[m_pos + 1]} << 8 |
                           uint32_t{m_data[m_pos + 2]} << 16 | uint32_t{m_data[m_pos + 3]} << 24;
        m_pos += 4;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_ok = true;
};

// One channel of a packed pixel by its bit mask, scaled to 0..255; 'none'
// when the mask is empty.
class MaskChannel {
public:
    explicit MaskChannel(uint32_t mask, uint8_t none = 0) : m_mask(mask), m_none(none) {
        if (mask == 0)
            return;
        while (((mask >> m_shift) & 1) == 0)
            ++m_shift;
        uint32_t bits = mask >> m_shift;
        while (bits & 1) {
            ++m_bits;
            bits >>= 1;
        }
        m_max = m_bits >= 32 ? 0xFFFFFFFFu : (1u << m_bits) - 1;
    }
    bool Present() const { return m_mask != 0; }
    uint8_t Get(uint32_t pixel) const {
        if (m_mask == 0)
            return m_none;
        const uint32_t v = (pixel >> m_shift) & m_max;
        return static_cast<uint8_t>((static_cast<uint64_t>(v) * 255 + m_max / 2) / m_max);
    }

private:
    uint32_t m_mask;
    uint8_t m_none;
    uint32_t m_shift = 0;
    uint32_t m_bits = 0;
    uint32_t m_max = 1;
};

// The device format of packed 16 or 32-bit pixels by their channel masks
// (red, green, blue, alpha; alpha 0 when the file has none): a 16-bit format
// only when the masks are exactly its layout, else 32 bits, so that a texture
// made in this format keeps every decoded channel.
inline ImagePixelFormat PackedPixelFormat(uint32_t bits, const uint32_t masks[4]) {
    const auto is = [&](uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
        return masks[0] == r && masks[1] == g && masks[2] == b && masks[3] == a;
    };
    if (bits == 16) {
        if (is(0xF800, 0x07E0, 0x001F, 0))
            return ImagePixelFormat::R5G6B5;
        if (is(0x7C00, 0x03E0, 0x001F, 0))
            return ImagePixelFormat::X1R5G5B5;
        if (is(0x7C00, 0x03E0, 0x001F, 0x8000))
            return ImagePixelFormat::A1R5G5B5;
        if (is(0x0F00, 0x00F0, 0x000F, 0xF000))
            return ImagePixelFormat::A4R4G4B4;
    }
    return masks[3] != 0 ? ImagePixelFormat::A8R8G8B8 : ImagePixelFormat::X8R8G8B8;
}

inline uint32_t Argb(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t{a} << 24 | uint32_t{r} << 16 | uint32_t{g} << 8 | b;
}

} // namespace plat
