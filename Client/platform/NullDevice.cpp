#include "platform/NullDevice.h"

#include <cstdio>

namespace plat {
namespace {

std::string RectText(const GfxRect* r) {
    if (r == nullptr)
        return "all";
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%d,%d,%d,%d", r->left, r->top, r->right, r->bottom);
    return buf;
}

} // namespace

NullDevice::NullDevice(const GfxCreateParams& params) {
    m_width = params.backBufferWidth;
    m_height = params.backBufferHeight;
    m_desc.videoDriver = "none";
    m_desc.renderer = "null";
    m_desc.vendor = "verholt";
    m_desc.version = "0";
    m_desc.adapterDescription = "null device";
}

HResult NullDevice::Clear(uint32_t flags, uint32_t argb, float, uint32_t) {
    char buf[48];
    std::snprintf(buf, sizeof(buf), "Clear %u %08x", flags, argb);
    m_calls.emplace_back(buf);
    return kOk;
}

HResult NullDevice::BeginScene() {
    if (m_bInScene)
        return kFail;
    m_bInScene = true;
    m_calls.emplace_back("BeginScene");
    return kOk;
}

HResult NullDevice::EndScene() {
    if (!m_bInScene)
        return kFail;
    m_bInScene = false;
    m_calls.emplace_back("EndScene");
    return kOk;
}

HResult NullDevice::Present(const GfxRect* source, const GfxRect* destination) {
    m_calls.push_back("Present " + RectText(source) + " " + RectText(destination));
    return kOk;
}

HResult NullDevice::ReadBackBuffer(std::vector<uint32_t>& pixels) {
    pixels.clear();
    return kFail;
}

HResult NullDevice::ResetBuffers(int width, int height) {
    m_calls.push_back("Reset " + std::to_string(width) + "x" + std::to_string(height));
    return kOk;
}

} // namespace plat
