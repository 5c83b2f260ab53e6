#pragma once

#include "platform/GfxDevice.h"
#include "platform/Result.h"

#include "platform/Window.h"

#include <cstdint>
#include <memory>
#include <vector>

// The application framework the client is built on: one window, one drawing
// device, the device life cycle (create, lose, reset, release) and the
// numbered virtual slots the client fills in.
class CD3DApplication {
public:
    CD3DApplication();
    virtual ~CD3DApplication();
    CD3DApplication(const CD3DApplication&) = delete;
    CD3DApplication& operator=(const CD3DApplication&) = delete;

    // Slots 0 to 16, in this order.
    virtual plat::HResult AdjustWindowForChange();
    virtual plat::HResult ConfirmDevice() { return plat::kOk; }
    virtual plat::HResult OneTimeSceneInit() { return plat::kOk; }
    virtual plat::HResult InitDeviceObjects() { return plat::kOk; }
    virtual plat::HResult RestoreDeviceObjects() { return plat::kOk; }
    virtual plat::HResult FrameMove() { return plat::kOk; }
    virtual plat::HResult Render() { return plat::kOk; }
    virtual plat::HResult InvalidateDeviceObjects() { return plat::kOk; }
    virtual plat::HResult DeleteDeviceObjects() { return plat::kOk; }
    virtual plat::HResult FinalCleanup() { return plat::kOk; }
    virtual plat::HResult Create() = 0;
    virtual intptr_t MsgProc(uint32_t msg, uintptr_t wParam, intptr_t lParam) = 0;
    virtual void Pause(bool bPause);
    virtual plat::HResult FrameUpdate() { return plat::kOk; }
    virtual plat::HResult RenderScene() { return plat::kOk; }
    virtual plat::HResult InitGame() { return plat::kOk; }
    virtual plat::HResult EndFrame() { return plat::kOk; }

    // The device cursor of a cursor kind, and its pressed form while a
    // mouse button is down. Nothing without an application that has cursors.
    virtual void SetGameCursor(uint8_t) {}
    virtual void SetPressedCursor(bool) {}

    // The device life cycle. The device is always windowed; its back buffer has
    // the window's client size.
    plat::HResult Initialize3DEnvironment();
    plat::HResult Resize3DEnvironment();
    plat::HResult Render3DEnvironment();
    void Cleanup3DEnvironment();
    // The display mode for the back buffer among the display's modes: those of
    // exactly the back buffer's size; of them the first with the current
    // refresh rate, else the first with the highest; with the desktop's bit
    // depth. When no mode has that size the current mode is kept and logged,
    // nothing asked. Run in full-screen mode only: a window never changes
    // the display. The display is not switched: the fake full screen
    // stretches the back buffer over the desktop.
    plat::DisplayMode CheckDisplayStatus(const std::vector<plat::DisplayMode>& modes,
                                         const plat::DisplayMode& current);
    const plat::DisplayMode& ChosenDisplayMode() const { return m_DisplayMode; }

    // Uses a device made without a window (tests run the game on the null
    // device this way); null gives it up. No device objects are made or
    // released.
    void AdoptDevice(std::unique_ptr<plat::GfxDevice> pDevice);

    plat::GfxDevice* Device() const { return m_pDevice.get(); }
    // The size the screen was made with.
    int CreationWidth() const { return m_dwCreationWidth; }
    int CreationHeight() const { return m_dwCreationHeight; }
    bool IsActive() const { return m_bActive; }
    bool IsReady() const { return m_bReady; }
    const char* FrameStats() const { return m_strFrameStats; }

protected:
    plat::GfxBackend m_GfxBackend;
    std::unique_ptr<plat::GfxDevice> m_pDevice;
    bool m_bActive = false;
    bool m_bReady = false;
    bool m_bWindowed = true;
    bool m_bFullScreenMode = false;  // the settings ask for the (fake) full screen
    plat::DisplayMode m_DisplayMode; // the mode chosen for the back buffer
    bool m_bFrameMoving = true;
    int m_nPauseCount = 0;
    // Creation size and the back buffer's current size.
    int m_dwCreationWidth = 800;
    int m_dwCreationHeight = 600;
    int m_nBackBufferWidth = 0;
    int m_nBackBufferHeight = 0;
    plat::GfxRect m_rcWindowBounds;
    plat::GfxRect m_rcWindowClient;
    const char* m_strWindowTitle = "D3D8 Application";
    bool m_bUseDepthBuffer = true;
    int m_nMinDepthBits = 24;
    int m_nMinStencilBits = 8;

private:
    void UpdateFrameStats();

    char m_strFrameStats[90] = {};
    uint32_t m_dwStatsStart = 0;
    uint32_t m_dwStatsFrames = 0;
};

// The first mode of width x height with the refresh rate, else the first of
// that size with the highest refresh rate; false when none has that size.
bool ChooseDisplayMode(const std::vector<plat::DisplayMode>& modes, int nWidth, int nHeight, int nRefreshRate,
                       plat::DisplayMode& chosen);

// The one framework object, for the window procedure.
extern CD3DApplication* g_pFrameworkApp;

// The drawing device of every drawing subsystem: the framework's device while
// it exists, null otherwise.
extern plat::GfxDevice* g_pDevice;
