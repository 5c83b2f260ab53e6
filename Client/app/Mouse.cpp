#include "app/Mouse.h"

#include "app/ClientApp.h"
#include "net/ClientSession.h"
#include "platform/Clock.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"

#include <cstring>

namespace {

// As for the keyboard: "input lost" ends once the device is taken again.
constexpr int kMaxMouseAcquireTries = 16;

} // namespace

CMouse::CMouse() = default;
CMouse::~CMouse() = default;

bool CMouse::ReadState() {
    std::memset(&m_State, 0, sizeof(m_State));
    if (plat::Succeeded(m_pDevice->GetState(m_State))) {
        int x = 0, y = 0;
        m_pDevice->GetCursorPos(x, y);
        m_nCursorX = x;
        m_nCursorY = y;
        return true;
    }
    plat::HResult hr = m_pDevice->Acquire();
    for (int n = 0; hr == plat::kInputLost && n < kMaxMouseAcquireTries; ++n)
        hr = m_pDevice->Acquire();
    return false;
}

int CMouse::ProcessButtons() {
    if (!m_pDevice)
        return 0;
    if (!ReadState())
        return 1;
    CInterfaceManager& ui = g_InterfaceManager;
    ui.UpdateHover();
    // TODO: the guide icon's hover; automatic play, window 63 and the cursor
    // over NPCs, players and dropped items in the world; the conversation
    // window's hover.

    const uint32_t dwNow = plat::TickCount();
    const bool bLeft = IsButtonDown(kLeftButton);
    const bool bRight = IsButtonDown(kRightButton);
    if (bLeft)
        g_Session.AddInputLog(m_nCursorX, m_nCursorY, kLeftButtonRecord, dwNow);
    if (bRight)
        g_Session.AddInputLog(m_nCursorX, m_nCursorY, kRightButtonRecord, dwNow);

    if (bLeft) {
        if (ui.IsMapNameBannerDue()) {
            m_bLeftPress = 1;
            return 0;
        }
        g_App.SetPressedCursor(true);
        if (m_bLeftPress == 0) {
            ui.PressControl(ui.m_nHoverWindow, ui.m_nHoverControl);
            // TODO: the conversation with an NPC under the cursor, and the
            // guide icon's press.
            if (m_nPressX == kNoPress) {
                m_nPressX = m_nCursorX;
                m_nPressY = m_nCursorY;
            }
        } else {
            ui.OnWindowScroll(ui.m_nHoverWindow, ui.m_nHoverControl);
        }
        // TODO: a drag or captured control of the interface, the world click
        // over no window and the click on the character-select scene.
        m_bLeftPress = 1;
        return 1;
    }

    if (m_bLeftPress != 0) {
        if (ui.IsMapNameBannerDue()) {
            // TODO: the countdown line of the banner in the chat.
            m_bLeftPress = 0;
            return 0;
        }
        if (!g_Pc.OnWorldRelease()) {
            ui.OnControlClick(ui.m_nHoverWindow, ui.m_nHoverControl);
            if (g_App.m_Settings.bySysMouse == 1)
                g_App.SetGameCursor(0);
        }
        // TODO: the conversation's choice, the tracked quest of window 19 and
        // the whisper target of a picked player.
        m_bTalkOpened = 0;
        g_App.SetPressedCursor(false);
        // One click per press, also while another button stays down.
        m_bLeftPress = 0;
    }
    // TODO: the action and camera buttons and the wheel.

    if (!bLeft && !bRight && !IsButtonDown(kMiddleButton)) {
        m_bLeftPress = 0;
        m_bRightPress = 0;
        m_bLeftOutside = 0;
        m_nPressX = kNoPress;
        m_nPressY = kNoPress;
    }
    return 1;
}
