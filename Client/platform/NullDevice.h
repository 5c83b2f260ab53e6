#pragma once

#include "platform/GfxDevice.h"

#include <string>
#include <vector>

// The device without pixels: every call succeeds and leaves a line in the
// call log ("Clear 1 ff000000", "Present 0,0,800,14 0,0,800,14", ...).
namespace plat {

class NullDevice : public GfxDevice {
public:
    explicit NullDevice(const GfxCreateParams& params);

    GfxBackend Backend() const override { return GfxBackend::Null; }
    HResult Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override;
    HResult BeginScene() override;
    HResult EndScene() override;
    HResult Present(const GfxRect* source, const GfxRect* destination) override;
    // There are no pixels to read: kFail.
    HResult ReadBackBuffer(std::vector<uint32_t>& pixels) override;

    const std::vector<std::string>& CallLog() const { return m_calls; }
    void ClearCallLog() { m_calls.clear(); }

protected:
    HResult ResetBuffers(int width, int height) override;

private:
    std::vector<std::string> m_calls;
    bool m_bInScene = false;
};

} // namespace plat
