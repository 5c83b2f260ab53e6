/*
 * Turns decoded pictures into SDL cursors and shows them through an exchangeable cursor device.
 * The SDL device looks up a cursor by image serial and hot spot, and makes and stores it on first
 * use. Destroying an image frees the cursors made from it, and ReleaseSystemCursors frees all that
 * are stored. One mutex guards the store.
 */
#include "platform/Cursor.h"

#include "platform/Image.h"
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

// Serials are not reused, unlike addresses, so a new image cannot pick up the cursor of a
// destroyed one.
std::atomic<uint64_t> g_nextSerial{1};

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

// Keys sort by serial first, so the smallest possible hot spot finds the first entry of this
// image, and its other entries follow directly.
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
        // Without video there is no cursor to set, and the request is dropped rather than kept for
        // later.
        if (!IsVideoReady())
            return;
        // A null image and a cursor that could not be made both end in the system's default
        // cursor.
        SDL_Cursor* cursor = image != nullptr ? CursorFor(*image, hotX, hotY) : nullptr;
        if (cursor == nullptr)
            cursor = SDL_GetDefaultCursor();
        if (cursor != nullptr)
            SDL_SetCursor(cursor);
    }
    void ShowCursor(bool bShow) override { ShowSystemCursor(bShow); }
    // The device cursor is the system's own, so it already is where the
    // mouse is; moving the pointer would only fight the player's hand.
    void SetCursorPosition(int, int) override {}

private:
    static SDL_Cursor* CursorFor(const CursorImage& image, int hotX, int hotY) {
        // Brings the hot spot into the picture before the key is built: x 40 in a picture 32 wide
        // becomes 31 and shares that entry. An empty picture gives 0.
        hotX = std::clamp(hotX, 0, std::max(0, image.Width() - 1));
        hotY = std::clamp(hotY, 0, std::max(0, image.Height() - 1));
        Registry& r = Cursors();
        std::lock_guard lock(r.mutex);
        auto key = std::make_tuple(image.Serial(), hotX, hotY);
        if (auto it = r.cursors.find(key); it != r.cursors.end())
            return it->second;
        SDL_Cursor* cursor = nullptr;
        // The surface borrows the image's pixels instead of copying them, with rows of width * 4
        // bytes (128 for a width of 32). It is freed as soon as the cursor is made.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint32_t*>(image.Pixels().data()), image.Width(), image.Height(), 32,
            image.Width() * 4, SDL_PIXELFORMAT_ARGB8888);
        if (surface != nullptr) {
            cursor = SDL_CreateColorCursor(surface, hotX, hotY);
            SDL_FreeSurface(surface);
        }
        // A failure is not stored, so the next call tries again; only the first one is logged.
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
    // Makes the pixel count match the size, as SDL is later given the two together: short data is
    // filled with zeros, which are transparent, and excess is cut. A negative side counts as 0.
    m_argb.resize(static_cast<size_t>(std::max(0, width)) * static_cast<size_t>(std::max(0, height)));
}

CursorImage::~CursorImage() {
    ForgetImage(m_serial);
}

bool DecodeTga(const uint8_t* data, size_t size, int maxSide, int& width, int& height,
               std::vector<uint32_t>& argb) {
    // Cursor pictures are true-colour or 8-bit grey, plain or run-length coded.
    constexpr size_t kHeader = 18;
    if (data == nullptr || size < kHeader)
        return false;
    // Bytes 2 and 16 of a TGA header hold the image type and the bits per pixel.
    const uint8_t type = data[2], depth = data[16];
    const bool bGrey = type == 3 || type == 11;
    if (!(type == 2 || type == 3 || type == 10 || type == 11) || (bGrey && depth != 8))
        return false;
    DecodedImage image;
    std::string error;
    ImageLimits limits;
    limits.maxSide = maxSide;
    // This is the overload from the image decoder, chosen by its arguments. The results are set
    // only after it succeeds, so a failure leaves the caller's values alone.
    if (!DecodeTga(data, size, image, error, limits) || image.levels.empty())
        return false;
    argb = std::move(image.levels[0]);
    width = image.width;
    height = image.height;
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

// The acquire load pairs with the release store in SetCursorDevice, so a device set by another
// thread is seen fully built.
CursorDevice& CurrentCursorDevice() {
    CursorDevice* d = g_device.load(std::memory_order_acquire);
    return d != nullptr ? *d : SystemCursorDevice();
}

// The device is not owned here: it must outlive its use, and null brings back the system device.
void SetCursorDevice(CursorDevice* device) {
    g_device.store(device, std::memory_order_release);
}

void ReleaseSystemCursors() {
    Registry& r = Cursors();
    std::lock_guard lock(r.mutex);
    for (auto& [key, cursor] : r.cursors)
        SDL_FreeCursor(cursor);
    // Emptying the map keeps a later image destructor from freeing the same cursors again; the
    // next SetCursor makes new ones.
    r.cursors.clear();
}

} // namespace plat
