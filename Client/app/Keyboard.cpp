#include "app/Keyboard.h"

#include "app/ClientApp.h"
#include "app/InputManager.h"
#include "app/Mouse.h"
#include "net/ClientSession.h"
#include "platform/Clock.h"
#include "ui/InterfaceManager.h"

#include <cstring>

namespace {

// The device answers "input lost" only until it is taken again; the bound
// keeps a device that never stops saying so from holding up the update.
constexpr int kMaxAcquireTries = 16;

} // namespace

CKeyboard::CKeyboard() = default;
CKeyboard::~CKeyboard() = default;

bool CKeyboard::ReadState() {
    std::memset(m_byKeyState, 0, sizeof(m_byKeyState));
    m_bAlt = 0;
    m_bCtrl = 0;
    if (plat::Succeeded(m_pDevice->GetState(m_byKeyState)))
        return true;
    plat::HResult hr = m_pDevice->Acquire();
    for (int n = 0; hr == plat::kInputLost && n < kMaxAcquireTries; ++n)
        hr = m_pDevice->Acquire();
    return false;
}

int CKeyboard::ProcessKeys() {
    if (!m_pDevice)
        return 0;
    if (!ReadState())
        return 1;
    for (int code = 0; code < plat::kScanCodeCount; ++code) {
        if (IsKeyDown(code)) {
            g_Session.AddInputLog(0, 0, code, plat::TickCount());
            break;
        }
    }

    CInterfaceManager& ui = g_InterfaceManager;
    // TODO: Escape and Enter during automatic play.
    if (ui.IsWindowShown(63) && !IsKeyDown(kEscape))
        return EndPass();
    for (int n : {64, 65, 66, 67, 71, 72, 73, 74, 76})
        if (ui.IsWindowShown(n))
            return EndPass();
    // TODO: the Enter and Escape cascades and Tab in the world.

    // Typing into a box: the box takes the keys.
    // TODO: Up and Down through the typed-line history of boxes 2 and 3.
    if (ui.m_MultiLineEditBox.m_bFocus != 0)
        return EndPass();
    for (const CEditBox& box : ui.m_EditBox)
        if (box.m_bFocus != 0)
            return EndPass();

    for (int code = 0; code < plat::kScanCodeCount; ++code) {
        if (!IsKeyDown(code))
            continue;
        switch (code) {
        case kInsert: // keypad 0 / Insert: a screenshot at the end of the next frame
            if (m_bLatch != 0)
                return 1;
            m_bLatch = 1;
            g_App.m_bScreenshotRequested = 1;
            return 1;
        case kLeftAlt:
            m_bAlt = 1;
            continue;
        case kLeftCtrl:
            m_bCtrl = 1;
            continue;
        default:
            // TODO: the world's hotkeys.
            continue;
        }
    }

    if (m_bAlt != 0 || m_bCtrl != 0) {
        // The mouse sees the modifier in this pass.
        if (g_Input.m_pMouse)
            g_Input.m_pMouse->ProcessButtons();
        m_bAlt = 0;
        m_bCtrl = 0;
        return 0;
    }
    return EndPass();
}

int CKeyboard::EndPass() {
    m_bLatch = 0;
    return 1;
}
