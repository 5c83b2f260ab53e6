#include "platform/GfxDevice.h"

#include "platform/GlDevice.h"
#include "platform/Log.h"
#include "platform/NullDevice.h"

#include <cstdlib>
#include <strings.h>

namespace plat {

GfxBackend GfxBackendFromEnvironment() {
    const char* value = std::getenv("VERHOLT_GFX");
    if (value != nullptr && ::strcasecmp(value, "null") == 0)
        return GfxBackend::Null;
    return GfxBackend::Gl;
}

const char* GfxBackendName(GfxBackend backend) {
    return backend == GfxBackend::Null ? "null" : "gl";
}

GfxDevice::GfxDevice() : m_life(std::make_shared<GfxDeviceLife>()) {
    m_life->device = this;
}

GfxDevice::~GfxDevice() {
    m_life->device = nullptr;
}

std::unique_ptr<GfxSprite> GfxDevice::CreateSprite() {
    return std::make_unique<GfxSprite>(m_life);
}

std::unique_ptr<GfxFont> GfxDevice::CreateFont(const FontDesc& desc) {
    std::unique_ptr<TextFont> text = TextFont::Open(desc);
    if (!text)
        return nullptr;
    return std::make_unique<GfxFont>(m_life, std::move(text));
}

bool GfxDevice::IsTextureSizeValid(int width, int height, GfxFormat format) {
    if (width < 1 || height < 1 || width > 8192 || height > 8192 || format != GfxFormat::A8R8G8B8) {
        LogLine("gfx: cannot make a texture of %dx%d in format %u", width, height,
                static_cast<unsigned>(format));
        return false;
    }
    return true;
}

int GfxDevice::DrawFontText(GfxFont& font, std::string_view text, const GfxRect& rect, uint32_t flags,
                            uint32_t argb) {
    const GfxFont::Block* block = font.RenderBlock(*this, text, flags);
    if (block == nullptr)
        return 0;
    // The block goes where its lines belong in the rectangle.
    int x = rect.left;
    if (flags & kTextCenter)
        x = rect.left + (rect.right - rect.left - block->width) / 2;
    else if (flags & kTextRight)
        x = rect.right - block->width;
    int y = rect.top;
    if ((flags & kTextSingleLine) && (flags & kTextVCenter))
        y = rect.top + (rect.bottom - rect.top - block->height) / 2;
    GfxSpriteDraw d;
    d.texture = block->texture.get();
    d.source = {0, 0, block->texture->Width(), block->texture->Height()};
    d.translation = {static_cast<float>(x - block->margin), static_cast<float>(y - block->margin)};
    d.colour = argb;
    d.bClip = true;
    d.clip = rect;
    if (Failed(DrawSprite(d)))
        return 0;
    return block->height;
}

HResult GfxDevice::TestCooperativeLevel() {
    switch (m_lostState) {
    case LostState::Lost:
        m_lostState = LostState::NotReset;
        return kDeviceLost;
    case LostState::NotReset:
        return kDeviceNotReset;
    case LostState::None:
        break;
    }
    return kOk;
}

HResult GfxDevice::Reset(int width, int height) {
    if (width <= 0 || height <= 0)
        return kInvalidArg;
    HResult hr = ResetBuffers(width, height);
    if (Succeeded(hr)) {
        m_width = width;
        m_height = height;
        m_lostState = LostState::None;
    }
    return hr;
}

std::unique_ptr<GfxDevice> CreateGfxDevice(GfxBackend backend, const GfxCreateParams& params) {
    if (params.backBufferWidth <= 0 || params.backBufferHeight <= 0) {
        LogLine("gfx: bad back-buffer size %dx%d", params.backBufferWidth, params.backBufferHeight);
        return nullptr;
    }
    if (backend == GfxBackend::Null)
        return std::make_unique<NullDevice>(params);
    return GlDevice::Create(params);
}

} // namespace plat
