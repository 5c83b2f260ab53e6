// The target scenes of the device without pixels.
#include "platform/NullDevice.h"

#include <cstdio>

namespace plat {

HResult NullDevice::BeginTargetScene(GfxRenderTarget& target) {
    EndSpriteRun();
    // The flag is shared with BeginScene, so neither kind of scene can open inside the other.
    if (m_bInScene)
        return kFail;
    m_bInScene = true;
    // Only the address is kept, so the target must outlive its scene.
    m_pTarget = &target;
    if (m_bKeepLog) {
        char buf[48];
        std::snprintf(buf, sizeof(buf), "BeginTargetScene %dx%d", target.Width(), target.Height());
        m_calls.emplace_back(buf);
    }
    return kOk;
}

HResult NullDevice::EndTargetScene() {
    EndSpriteRun();
    // With no target, an ordinary scene may still be open; it is left for EndScene to close.
    if (m_pTarget == nullptr)
        return kFail;
    m_bInScene = false;
    m_pTarget = nullptr;
    if (m_bKeepLog)
        m_calls.emplace_back("EndTargetScene");
    return kOk;
}

bool NullDevice::TargetKeepsAlpha() const {
    if (m_pTarget == nullptr)
        return false;
    const GfxFormat format = m_pTarget->Format();
    return format == GfxFormat::A8R8G8B8 || format == GfxFormat::A1R5G5B5 || format == GfxFormat::A4R4G4B4;
}

} // namespace plat
