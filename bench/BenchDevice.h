#pragma once
// The device a drawing benchmark runs on: the null device, or the GL backend
// on a headless 640 x 480 window (none where it cannot be made).
#include "platform/GfxDevice.h"
#include "platform/NullDevice.h"
#include "platform/Window.h"

#include <cstdlib>
#include <memory>

namespace benchdevice {

constexpr int kWidth = 640, kHeight = 480;

inline std::unique_ptr<plat::GfxDevice> MakeDevice(bool bGl, const char* pszTitle) {
    plat::NullDevice::KeepCallLogs(false);
    if (!bGl)
        return std::make_unique<plat::NullDevice>(plat::GfxCreateParams{kWidth, kHeight});
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    plat::WindowParams params;
    params.title = pszTitle;
    params.width = kWidth;
    params.height = kHeight;
    if (!plat::CreateMainWindow(params))
        return nullptr;
    return plat::CreateGfxDevice(plat::GfxBackend::Gl, {kWidth, kHeight});
}

} // namespace benchdevice
