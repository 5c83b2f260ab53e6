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
