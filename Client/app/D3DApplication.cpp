/*
 * Runs the life of the drawing device for a derived application: creation, the frame, reset after
 * a loss, and teardown. The derived class supplies the steps through hooks such as
 * InitDeviceObjects, FrameMove and RenderScene, and a failed result from one ends the current
 * pass. m_pDevice owns the device while g_pDevice is a plain pointer to it for other code, so each
 * place that replaces or destroys the device must also update the global.
 */
#include "app/D3DApplication.h"

#include "app/DebugConsole.h"
#include "app/ErrorLog.h"
#include "platform/Clock.h"
#include "platform/GlDevice.h"
#include "platform/Log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

CD3DApplication* g_pFrameworkApp = nullptr;
plat::GfxDevice* g_pDevice = nullptr;

namespace {

constexpr const char* kResetFailed = "\n\n\n Device Reset Fail \n\n\n";
constexpr const char* kResetDone = "\n\n\n Device Reset Sucess \n\n\n";

} // namespace

CD3DApplication::CD3DApplication() : m_GfxBackend(plat::GfxBackendFromEnvironment()) {
    // The application constructed last is the one the global names.
    g_pFrameworkApp = this;
}

CD3DApplication::~CD3DApplication() {
    // The global is cleared only if it names this object's device, and before the device is
    // destroyed, so it is not left dangling.
    if (g_pDevice == m_pDevice.get())
        g_pDevice = nullptr;
    m_pDevice.reset();
    if (g_pFrameworkApp == this)
        g_pFrameworkApp = nullptr;
}

plat::HResult CD3DApplication::AdjustWindowForChange() {
    return plat::kOk;
}

// Pauses nest: after two calls with true, frames move again only after two with false. A surplus
// false is held at 0, so it cannot cancel a later pause.
void CD3DApplication::Pause(bool bPause) {
    m_nPauseCount += bPause ? 1 : -1;
    if (m_nPauseCount < 0)
        m_nPauseCount = 0;
    m_bFrameMoving = m_nPauseCount == 0;
}

// Only modes of exactly the wanted size count. One with the wanted refresh rate wins at once,
// otherwise the highest rate does: for 70 Hz among 60, 75 and 85 the choice is 85. When no size
// matches, the result is false and chosen is left untouched.
bool ChooseDisplayMode(const std::vector<plat::DisplayMode>& modes, int nWidth, int nHeight, int nRefreshRate,
                       plat::DisplayMode& chosen) {
    const plat::DisplayMode* pBest = nullptr;
    for (const plat::DisplayMode& mode : modes) {
        if (mode.width != nWidth || mode.height != nHeight)
            continue;
        if (mode.refreshRate == nRefreshRate) {
            chosen = mode;
            return true;
        }
        if (pBest == nullptr || mode.refreshRate > pBest->refreshRate)
            pBest = &mode;
    }
    if (pBest == nullptr)
        return false;
    chosen = *pBest;
    return true;
}

plat::DisplayMode CD3DApplication::CheckDisplayStatus(const std::vector<plat::DisplayMode>& modes,
                                                      const plat::DisplayMode& current) {
    plat::DisplayMode chosen;
    if (!ChooseDisplayMode(modes, m_nBackBufferWidth, m_nBackBufferHeight, current.refreshRate, chosen)) {
        // The display is never switched: the picture is scaled over the
        // desktop's mode whatever its size, so a missing mode asks nothing.
        plat::LogLine("display mode: none of %dx%d; the picture is scaled to the desktop's %dx%d",
                      m_nBackBufferWidth, m_nBackBufferHeight, current.width, current.height);
        m_DisplayMode = current;
        return m_DisplayMode;
    }
    // The choice above compares size and refresh rate only, so the colour depth is taken over from
    // the desktop.
    chosen.bitsPerPixel = current.bitsPerPixel;
    m_DisplayMode = chosen;
    plat::LogLine("display mode: %dx%d, %d Hz, %d bits", chosen.width, chosen.height, chosen.refreshRate,
                  chosen.bitsPerPixel);
    return m_DisplayMode;
}

// Sizes the back buffer from the window's client area, then confirms, creates and publishes the
// device before the derived class builds its objects on it. m_bActive is set only when all of that
// worked.
plat::HResult CD3DApplication::Initialize3DEnvironment() {
    m_nBackBufferWidth = m_rcWindowClient.right - m_rcWindowClient.left;
    m_nBackBufferHeight = m_rcWindowClient.bottom - m_rcWindowClient.top;
    plat::DisplayMode desktop;
    if (m_bFullScreenMode && plat::GetDesktopDisplayMode(desktop))
        CheckDisplayStatus(plat::ListDisplayModes(), desktop);
    if (plat::Failed(ConfirmDevice()))
        return plat::kFail;
    m_pDevice = plat::CreateGfxDevice(m_GfxBackend, {m_nBackBufferWidth, m_nBackBufferHeight});
    if (!m_pDevice) {
        plat::LogLine("device: cannot create the %s device (%dx%d)", plat::GfxBackendName(m_GfxBackend),
                      m_nBackBufferWidth, m_nBackBufferHeight);
        return plat::kFail;
    }
    // Published before InitDeviceObjects, so code called from there can already use the global.
    g_pDevice = m_pDevice.get();
    plat::HResult hr = InitDeviceObjects();
    // The device stays in place on this path; Cleanup3DEnvironment or the destructor releases it.
    if (plat::Failed(hr))
        return hr;
    m_bActive = true;
    return plat::kOk;
}

// Device objects are let go before the reset and rebuilt after it. If the reset fails, or there is
// no device, the function returns with the objects still released.
plat::HResult CD3DApplication::Resize3DEnvironment() {
    InvalidateDeviceObjects();
    plat::HResult hr = m_pDevice ? m_pDevice->Reset(m_nBackBufferWidth, m_nBackBufferHeight) : plat::kFail;
    if (plat::Failed(hr)) {
        ErrorLogWrite(kResetFailed);
        WriteDebugOutput(kResetFailed);
        return hr;
    }
    ErrorLogWrite(kResetDone);
    WriteDebugOutput(kResetDone);
    hr = RestoreDeviceObjects();
    ErrorLogWrite("\n\n\n RestoreDeviceObjects \n\n\n");
    return hr;
}

plat::HResult CD3DApplication::Render3DEnvironment() {
    if (!m_pDevice)
        return plat::kFail;
    plat::HResult hr = m_pDevice->TestCooperativeLevel();
    // A lost device cannot draw yet. The frame is skipped and reported as a success, so the caller
    // keeps running and asks again on its next frame.
    if (hr == plat::kDeviceLost)
        return plat::kOk;
    if (hr == plat::kDeviceNotReset) {
        hr = Resize3DEnvironment();
        if (plat::Failed(hr))
            return hr;
    }
    // A pause stops only the movement; the scene is still drawn.
    if (m_bFrameMoving) {
        hr = FrameMove();
        if (plat::Failed(hr))
            return hr;
    }
    hr = RenderScene();
    if (plat::Failed(hr))
        return hr;
    UpdateFrameStats();
    return EndFrame();
}

void CD3DApplication::Cleanup3DEnvironment() {
    m_bActive = false;
    m_bReady = false;
    if (m_pDevice) {
        // Both hooks run while the device still exists, because the objects they release belong to
        // it. FinalCleanup below runs even if no device was ever created.
        InvalidateDeviceObjects();
        DeleteDeviceObjects();
        if (g_pDevice == m_pDevice.get())
            g_pDevice = nullptr;
        m_pDevice.reset();
    }
    FinalCleanup();
}

void CD3DApplication::AdoptDevice(std::unique_ptr<plat::GfxDevice> pDevice) {
    // Compared before the move, which destroys the old device. The global follows only if it named
    // that device, or if both were null.
    if (g_pDevice == m_pDevice.get())
        g_pDevice = pDevice.get();
    m_pDevice = std::move(pDevice);
}

void CD3DApplication::UpdateFrameStats() {
    uint32_t now = plat::TickCount();
    ++m_dwStatsFrames;
    // A start of 0 means that no measuring period has begun yet.
    if (m_dwStatsStart == 0)
        m_dwStatsStart = now;
    // The unsigned difference stays right when the tick counter wraps.
    uint32_t elapsed = now - m_dwStatsStart;
    if (elapsed < 1000)
        return;
    // Averages over the real length of the period, which is rarely 1000 ms exactly: 61 frames in
    // 1016 ms show as 60.04 fps.
    std::snprintf(m_strFrameStats, sizeof(m_strFrameStats), "%.02f fps (%dx%dx%d)",
                  m_dwStatsFrames * 1000.0 / elapsed, m_nBackBufferWidth, m_nBackBufferHeight, 32);
    // Development switch: the last frame's draws and state changes.
    static const bool s_bDrawCounts = [] {
        // Read once, at the first report; changing the variable while the program runs has no
        // effect.
        const char* value = std::getenv("VERHOLT_DRAW_COUNTS");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    if (s_bDrawCounts && m_pDevice) {
        const plat::GfxFrameCounts& counts = m_pDevice->LastFrameCounts();
        g_DebugConsole.Log("\n Frame : %u draws, %u state changes, %llu bytes uploaded, %u state hits",
                           counts.draws, counts.stateChanges,
                           static_cast<unsigned long long>(counts.uploadBytes), counts.stateHits);
        std::string passes;
        const plat::GfxDevice::PassCounts* pass = m_pDevice->LastPassCounts();
        // The list ends at the first pass without a name, or at the array's full size.
        for (size_t i = 0; i < plat::GfxDevice::kCountedPasses && pass[i].name != nullptr; ++i) {
            char part[160];
            std::snprintf(part, sizeof(part), "%s%s %u draws, %u changes, %llu bytes, %u hits",
                          i == 0 ? "" : "; ", pass[i].name, pass[i].counts.draws, pass[i].counts.stateChanges,
                          static_cast<unsigned long long>(pass[i].counts.uploadBytes),
                          pass[i].counts.stateHits);
            passes += part;
        }
        g_DebugConsole.Log("\n Passes : %s", passes.c_str());
        // The cast gives null for any other kind of device, and this line is then left out.
        if (const auto* gl = dynamic_cast<const plat::GlDevice*>(m_pDevice.get())) {
            const plat::GlObjectCounts objects = gl->DriverObjects();
            g_DebugConsole.Log(
                "\n Driver objects : %lld textures, %lld buffer stores, %lld fences, %lld framebuffers; "
                "%llu texture stores made",
                static_cast<long long>(objects.textures), static_cast<long long>(objects.buffers),
                static_cast<long long>(objects.fences), static_cast<long long>(objects.framebuffers),
                static_cast<unsigned long long>(objects.textureStoresMade));
        }
    }
    m_dwStatsStart = now;
    m_dwStatsFrames = 0;
}
