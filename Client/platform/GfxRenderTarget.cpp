/*
 * Makes render targets as single-level textures wrapped with a depth flag. CreateRenderTarget
 * checks the request, lets MakeRenderTarget build the target and then ties its texture to the
 * device's life. The scene calls defined here report failure.
 */
#include "platform/GfxRenderTarget.h"

#include "platform/GfxDevice.h"
#include "platform/Log.h"

namespace plat {

GfxRenderTarget::GfxRenderTarget(std::unique_ptr<GfxTexture> texture, bool bDepth)
    : m_texture(std::move(texture)), m_bDepth(bDepth) {}

GfxRenderTarget::~GfxRenderTarget() = default;

bool IsRenderTargetFormat(GfxFormat format) {
    switch (format) {
    case GfxFormat::A8R8G8B8:
    case GfxFormat::X8R8G8B8:
    case GfxFormat::R5G6B5:
    case GfxFormat::X1R5G5B5:
    case GfxFormat::A1R5G5B5:
    case GfxFormat::A4R4G4B4:
        return true;
    default:
        return false;
    }
}

std::unique_ptr<GfxRenderTarget> GfxDevice::CreateRenderTarget(int width, int height, GfxFormat format,
                                                               bool bDepth) {
    // Both limits are inclusive: 8192 passes and 8193 is logged and refused.
    if (width < 1 || height < 1 || width > 8192 || height > 8192 || !IsRenderTargetFormat(format)) {
        LogLine("gfx: cannot make a render target of %dx%d in format %u", width, height,
                static_cast<unsigned>(format));
        return nullptr;
    }
    std::unique_ptr<GfxRenderTarget> target = MakeRenderTarget(width, height, format, bDepth);
    // Done here rather than in MakeRenderTarget, which leaves the life unset, so a target obtained
    // from that method directly lacks it.
    if (target && target->Texture())
        target->Texture()->SetDeviceLife(m_life);
    return target;
}

std::unique_ptr<GfxRenderTarget> GfxDevice::MakeRenderTarget(int width, int height, GfxFormat format,
                                                             bool bDepth) {
    std::unique_ptr<GfxTexture> texture = MakeTexture(width, height, format, 1);
    if (!texture)
        return nullptr;
    return std::make_unique<GfxRenderTarget>(std::move(texture), bDepth);
}

// The target is left untouched, so a caller must check the result before drawing into it.
HResult GfxDevice::BeginTargetScene(GfxRenderTarget& /*target*/) {
    return kFail;
}

HResult GfxDevice::EndTargetScene() {
    return kFail;
}

} // namespace plat
