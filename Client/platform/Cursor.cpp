#include "platform/Cursor.h"

#include "platform/Log.h"
#include "platform/Window.h"

#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <tuple>

namespace plat {
namespace {

std::atomic<uint64_t> g_nextSerial{1};

uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// One pixel of bytesPerPixel bytes as 0xAARRGGBB.
uint32_t PixelOf(const uint8_t* p, int bytesPerPixel, bool bAlpha) {
    switch (bytesPerPixel) {
    case 1:
        return 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[0]) << 8 | p[0];
    case 2: {
        uint16_t v = U16(p);
        auto wide = [](uint32_t five) { return (five << 3) | (five >> 2); };
        uint32_t a = (!bAlpha || (v & 0x8000) != 0) ? 0xFFu : 0u;
        return a << 24 | wide((v >> 10) & 31) << 16 | wide((v >> 5) & 31) << 8 | wide(v & 31);
    }
    case 3:
        return 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    default:
        return (bAlpha ? uint32_t(p[3]) << 24 : 0xFF000000u) | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 |
               p[0];
    }
}

// The system cursors made so far, by image serial and hot spot. Kept on the
// heap for the whole run: images held by process-wide objects are freed
// after every static object of this file.
struct Registry {
    std::mutex mutex;
    std::map<std::tuple<uint64_t, int, int>, SDL_Cursor*> cursors;
    bool bFallbackLogged = false;
};

Registry& Cursors() {
    static Registry* registry = new Registry;
    return *registry;
}

void ForgetImage(uint64_t serial) {
    Registry& r = Cursors();
    std::lock_guard lock(r.mutex);
    auto it = r.cursors.lower_bound({serial, INT32_MIN, INT32_MIN});
    while (it != r.cursors.end() && std::get<0>(it->first) == serial) {
        SDL_FreeCursor(it->second); // the current one gives way to the default first
        it = r.cursors.erase(it);
    }
}

class SdlCursorDevice : public CursorDevice {
public:
    void SetCursor(const CursorImage* image, int hotX, int hotY) override {
        if (!IsVideoReady())
            return;
        SDL_Cursor* cursor = image != nullptr ? CursorFor(*image, hotX, hotY) : nullptr;
        if (cursor == nullptr)
            cursor = SDL_GetDefaultCursor();
        if (cursor != nullptr)
            SDL_SetCursor(cursor);
    }
    void ShowCursor(bool bShow) override { ShowSystemCursor(bShow); }

private:
    static SDL_Cursor* CursorFor(const CursorImage& image, int hotX, int hotY) {
        hotX = std::clamp(hotX, 0, std::max(0, image.Width() - 1));
        hotY = std::clamp(hotY, 0, std::max(0, image.Height() - 1));
        Registry& r = Cursors();
        std::lock_guard lock(r.mutex);
        auto key = std::make_tuple(image.Serial(), hotX, hotY);
        if (auto it = r.cursors.find(key); it != r.cursors.end())
            return it->second;
        SDL_Cursor* cursor = nullptr;
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint32_t*>(image.Pixels().data()), image.Width(), image.Height(), 32,
            image.Width() * 4, SDL_PIXELFORMAT_ARGB8888);
        if (surface != nullptr) {
            cursor = SDL_CreateColorCursor(surface, hotX, hotY);
            SDL_FreeSurface(surface);
        }
        if (cursor == nullptr) {
            if (!r.bFallbackLogged)
                LogLine("cursor: cannot make a %dx%d cursor (%s); the system arrow is used", image.Width(),
                        image.Height(), SDL_GetError());
            r.bFallbackLogged = true;
            return nullptr;
        }
        r.cursors.emplace(key, cursor);
        return cursor;
    }
};

std::atomic<CursorDevice*> g_device{nullptr};

} // namespace

CursorImage::CursorImage(int width, int height, std::vector<uint32_t> argb)
    : m_width(width), m_height(height), m_argb(std::move(argb)),
      m_serial(g_nextSerial.fetch_add(1, std::memory_order_relaxed)) {
    m_argb.resize(static_cast<size_t>(std::max(0, width)) * static_cast<size_t>(std::max(0, height)));
}

CursorImage::~CursorImage() {
    ForgetImage(m_serial);
}

bool DecodeTga(const uint8_t* data, size_t size, int maxSide, int& width, int& height,
               std::vector<uint32_t>& argb) {
    constexpr size_t kHeader = 18;
    if (data == nullptr || size < kHeader)
        return false;
    const uint8_t idLength = data[0], mapType = data[1], type = data[2];
    const uint16_t mapLength = U16(data + 5);
    const uint8_t mapEntryBits = data[7];
    const int w = U16(data + 12), h = U16(data + 14);
    const uint8_t depth = data[16], descriptor = data[17];
    const bool bRle = type == 10 || type == 11;
    const bool bGrey = type == 3 || type == 11;
    if (!(type == 2 || type == 3 || type == 10 || type == 11) || mapType > 1)
        return false;
    if (w <= 0 || h <= 0 || w > maxSide || h > maxSide)
        return false;
    if (bGrey ? depth != 8 : (depth != 15 && depth != 16 && depth != 24 && depth != 32))
        return false;
    const int bpp = (depth + 7) / 8;
    const bool bAlpha = (descriptor & 0x0F) != 0 && (depth == 32 || depth == 16);

    size_t pos = kHeader + idLength;
    if (mapType == 1)
        pos += (static_cast<size_t>(mapLength) * mapEntryBits + 7) / 8;
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::vector<uint32_t> pixels(count);
    size_t i = 0;
    while (i < count) {
        if (!bRle) {
            if (pos > size || (size - pos) / bpp < count)
                return false;
            for (; i < count; ++i, pos += bpp)
                pixels[i] = PixelOf(data + pos, bpp, bAlpha);
            break;
        }
        if (pos >= size)
            return false;
        const uint8_t packet = data[pos++];
        const size_t n = std::min<size_t>((packet & 0x7F) + 1, count - i);
        if (packet & 0x80) {
            if (size - pos < static_cast<size_t>(bpp))
                return false;
            std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(i), n, PixelOf(data + pos, bpp, bAlpha));
            pos += bpp;
        } else {
            if ((size - pos) / bpp < n)
                return false;
            for (size_t k = 0; k < n; ++k, pos += bpp)
                pixels[i + k] = PixelOf(data + pos, bpp, bAlpha);
        }
        i += n;
    }

    // File order to rows top-down, columns left to right.
    const bool bTopDown = (descriptor & 0x20) != 0, bRightToLeft = (descriptor & 0x10) != 0;
    argb.assign(count, 0);
    for (int y = 0; y < h; ++y) {
        const int row = bTopDown ? y : h - 1 - y;
        for (int x = 0; x < w; ++x) {
            const int col = bRightToLeft ? w - 1 - x : x;
            argb[static_cast<size_t>(row) * w + col] = pixels[static_cast<size_t>(y) * w + x];
        }
    }
    width = w;
    height = h;
    return true;
}

std::unique_ptr<CursorImage> CursorImageFromTga(const uint8_t* data, size_t size) {
    int w = 0, h = 0;
    std::vector<uint32_t> argb;
    if (!DecodeTga(data, size, 256, w, h, argb))
        return nullptr;
    return std::make_unique<CursorImage>(w, h, std::move(argb));
}

CursorDevice& SystemCursorDevice() {
    static SdlCursorDevice device;
    return device;
}

CursorDevice& CurrentCursorDevice() {
    CursorDevice* d = g_device.load(std::memory_order_acquire);
    return d != nullptr ? *d : SystemCursorDevice();
}

void SetCursorDevice(CursorDevice* device) {
    g_device.store(device, std::memory_order_release);
}

void ReleaseSystemCursors() {
    Registry& r = Cursors();
    std::lock_guard lock(r.mutex);
    for (auto& [key, cursor] : r.cursors)
        SDL_FreeCursor(cursor);
    r.cursors.clear();
}

} // namespace plat
