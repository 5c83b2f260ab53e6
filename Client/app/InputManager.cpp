/*
 * Owns the keyboard and mouse devices and runs the input step of a frame. Update opens the
 * camera's input frame, lets the keyboard act on its snapshot, then the mouse, and in the world
 * finally applies the camera motion gathered on the way, so the order of these steps matters.
 * Until Create has run, Update skips both devices and the cursor reads as 0, 0.
 */
#include "app/InputManager.h"

#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "app/Keyboard.h"
#include "app/Mouse.h"
#include "platform/Cursor.h"
#include "platform/Ime.h"
#include "ui/InterfaceManager.h"
#include "world/Camera.h"

CInputManager::CInputManager() = default;

CInputManager::~CInputManager() {
    Destroy();
}

void CInputManager::Create() {
    // Releases the devices of an earlier Create, so a second call starts afresh.
    Destroy();
    plat::LogInputMethod();
    m_bCreated = true;

    m_pKeyboard = std::make_unique<CKeyboard>();
    m_pKeyboard->m_pDevice = std::make_unique<plat::KeyboardDevice>();
    m_pKeyboard->m_pDevice->Acquire();
    m_pKeyboard->m_bAlt = 0;
    m_pKeyboard->m_bCtrl = 0;

    m_pMouse = std::make_unique<CMouse>();
    m_pMouse->m_pDevice = std::make_unique<plat::MouseDevice>();
    m_pMouse->m_pDevice->Acquire();
    int x = 0, y = 0;
    m_pMouse->m_pDevice->GetCursorPos(x, y);
    m_pMouse->m_nCursorX = x;
    m_pMouse->m_nCursorY = y;
    // The device cursor starts where the system's cursor is.
    if (g_pDevice != nullptr)
        plat::CurrentCursorDevice().SetCursorPosition(x, y);

    m_dwLastUpdate = LoadFrameTime(); // the start-up loader runs this beside the frame
}

bool CInputManager::Update() {
    // Unsigned subtraction survives a wrap of the counter: from 0xFFFFFFF0 to 0x10 is 32 ms, or
    // 0.032 s.
    const uint32_t dwElapsed = g_dwFrameTime - m_dwLastUpdate;
    m_dwLastUpdate = g_dwFrameTime;
    float fSeconds = static_cast<float>(dwElapsed) * 0.001f;
    // Two updates at the same frame time give 0; 0.05 s stands in, so the camera gets a positive
    // step.
    if (!(fSeconds > 0.0f))
        fSeconds = 0.05f;
    g_Camera.BeginInputFrame(fSeconds);

    // Cursor positions are in the back buffer's pixels, however large the
    // window shows it.
    if (g_pFrameworkApp != nullptr && g_pFrameworkApp->Device() != nullptr)
        plat::SetCursorSpace(g_pFrameworkApp->Device()->BackBufferWidth(),
                             g_pFrameworkApp->Device()->BackBufferHeight());

    // A 0 means there is no device or the hotkey pass already ran the mouse, which must not act
    // twice.
    if (m_pKeyboard && m_pKeyboard->ProcessKeys() == 1 && m_pMouse)
        m_pMouse->ProcessButtons();
    if (g_App.m_nGameMode == CClientApp::kModeWorld)
        g_Camera.ApplyInputMotion();
    return true;
}

void CInputManager::Acquire() {
    if (m_pKeyboard && m_pKeyboard->m_pDevice)
        m_pKeyboard->m_pDevice->Acquire();
    if (m_pMouse && m_pMouse->m_pDevice)
        m_pMouse->m_pDevice->Acquire();
}

void CInputManager::SetFocusWindow(plat::ImeEditField* pWindow) {
    g_InterfaceManager.m_pFocusWindow = pWindow;
    plat::SetKeyboardFocus(pWindow);
}

void CInputManager::Destroy() {
    // The devices are unacquired while their owners still exist; either may be missing.
    for (plat::InputDevice* device :
         {static_cast<plat::InputDevice*>(m_pKeyboard ? m_pKeyboard->m_pDevice.get() : nullptr),
          static_cast<plat::InputDevice*>(m_pMouse ? m_pMouse->m_pDevice.get() : nullptr)})
        if (device != nullptr)
            device->Unacquire();
    m_pKeyboard.reset();
    m_pMouse.reset();
    m_bCreated = false;
}

void CInputManager::GetCursorPos(int& x, int& y) const {
    x = m_pMouse ? m_pMouse->m_nCursorX : 0;
    y = m_pMouse ? m_pMouse->m_nCursorY : 0;
}
