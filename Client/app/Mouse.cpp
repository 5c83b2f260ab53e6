#include "app/Mouse.h"

#include "app/ClientApp.h"
#include "app/WorldInputPending.h"
#include "net/ClientSession.h"
#include "platform/Clock.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/Guide.h"
#include "ui/windows/NpcTalkWindow.h"
#include "world/Map.h"

#include <cstdio>
#include <cstring>

namespace {

// As for the keyboard: "input lost" ends once the device is taken again.
constexpr int kMaxMouseAcquireTries = 16;

// The guild windows: no conversation starts while one is open.
bool IsGuildWindowUpForMouse() {
    for (int n : {64, 65, 66, 67, 71, 72, 73, 74, 76})
        if (g_InterfaceManager.IsWindowShown(n))
            return true;
    return false;
}

// The NPC and the player under the cursor are picked both; where both boxes
// lie under it, the one standing nearer the eye along the pick ray is taken
// and the other one's hover cleared (a player behind a clicked NPC is not
// the clicked one). The hovered NPC slot, or -1 (none, or a player or the
// own character in front of it); nPc the player pick's answer.
int PickNearestCharacter(int& nPc) {
    int npc = pending::PickNpc();
    nPc = g_Pc.PickPlayerUnderMouse();
    if (npc < 0)
        return -1;
    const float fPc = g_Pc.m_fPickedPcDist;
    if (fPc >= 0.0f && fPc < g_Map.m_fHoveredNpcDist) {
        g_Map.m_nHoveredNpc = -1;
        return -1;
    }
    g_Pc.m_wSkillTargetPc = -1;
    nPc = -1;
    if (fPc >= 0.0f)
        npc = pending::PickNpc(); // the NPC's cursor again
    return npc;
}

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
    if (!IsButtonDown(kLeftButton))
        ui.m_bMouseCaptured = 0; // released: the interface lets the mouse go
    ui.UpdateHover();
    g_Guide.HandleMouse(0);
    if (ui.m_AutoPlay.m_bActive != 0 && ui.m_nHoverWindow != 5)
        return 1;
    if (ui.IsWindowShown(63)) {
        m_State.lZ = 0;
        m_State.rgbButtons[kRightButton] = 0;
        m_State.rgbButtons[kMiddleButton] = 0;
        if (ui.m_nHoverWindow != 63)
            m_State.rgbButtons[kLeftButton] = 0;
    }
    const bool bWorld = g_App.m_nGameMode == CClientApp::kModeWorld;
    int nPickedNpc = -1, nPickedPc = -1;
    if (bWorld)
        nPickedNpc = PickNearestCharacter(nPickedPc);
    if (bWorld && nPickedNpc < 0 && nPickedPc < 0 && pending::PickDroppedItem() < 0 &&
        g_App.m_Settings.bySysMouse == 1 && g_Pc.m_wSkillTargetPc != CPcManager::kOwnIndex &&
        g_App.m_nCursorKind != 4)
        g_App.SetGameCursor(0);
    g_NpcTalk.UpdateHover();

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
        m_bNewClick = m_nPressX == kNoPress ? 1 : 0;
        if (m_bLeftPress == 0) {
            // A press on the interface holds the mouse until its release.
            ui.m_bMouseCaptured = ui.IsMouseOnInterface() ? 1 : 0;
            ui.PressControl(ui.m_nHoverWindow, ui.m_nHoverControl);
            if (g_App.m_nGameMode == CClientApp::kModeWorld)
                ui.BeginSkillDrag();
            g_NpcTalk.CloseOnClickOutside();
            // A press on a window is the window's: the NPC behind it is not talked to.
            const int nNpc = g_NpcTalk.m_bTalkOpen != 0 || ui.IsMouseOnInterface() ? -1
                             : bWorld                                              ? nPickedNpc
                                                                                   : pending::PickNpc();
            if (nNpc >= 0 && nNpc < CMapBase::kNpcSlots && !IsGuildWindowUpForMouse()) {
                g_NpcTalk.TalkToNpc(g_Map.m_NpcInfo[nNpc].idx, g_Map.m_NpcInfo[nNpc].uniq);
                m_bTalkOpened = 1;
            }
            if (m_nPressX == kNoPress) {
                m_nPressX = m_nCursorX;
                m_nPressY = m_nCursorY;
            }
            if (g_Guide.HandleMouse(1)) {
                m_bLeftPress = 1;
                return 1;
            }
        } else {
            ui.OnWindowScroll(ui.m_nHoverWindow, ui.m_nHoverControl);
        }
        // An item on the cursor, a captured press or a dragged skill icon
        // holds the mouse: the press does not walk, and its release reaches
        // the interface (the drop over no window).
        if (ui.m_bItemHeld != 0 || ui.HoldsMouse()) {
            m_bLeftPress = 1;
            return 1;
        }
        if (bWorld && !ui.IsMouseOnInterface() && m_bLeftPress == 0 && !g_NpcTalk.IsMouseOver()) {
            m_bLeftOutside = 1;
            if (g_Pc.OnWorldClick(1))
                return 1; // unmarked: holding the button acts again
            m_bLeftPress = 1;
            return 1;
        }
        if (g_App.m_nGameMode == CClientApp::kModeCharacterSelect && m_bLeftPress == 0 &&
            !ui.IsMouseOnInterface())
            g_Pc.PickSelectCharacter();
        m_bLeftPress = 1;
        return 1;
    }

    if (m_bLeftPress != 0) {
        if (ui.IsMapNameBannerDue()) {
            // TODO: the three interface texts of the banner's countdown line
            // (the interface text table does not say which).
            char line[128];
            std::snprintf(line, sizeof(line), "%d %s %s %s", ui.MapNameBannerSecondsLeft() + 1, "", "", "");
            g_ChatManager.AddChatLine(line, CChatManager::kSystem);
            m_bLeftPress = 0;
            return 0;
        }
        if (!g_Pc.OnWorldRelease()) {
            ui.OnControlClick(ui.m_nHoverWindow, ui.m_nHoverControl);
            if (g_App.m_Settings.bySysMouse == 1)
                g_App.SetGameCursor(0);
        }
        // The service menu takes the click without a conversation as well.
        // The message box and its strip lie over the conversation: a click on them is theirs.
        if ((g_NpcTalk.m_bTalkOpen != 0 || g_NpcTalk.m_bServiceOpen != 0) && m_bTalkOpened == 0 &&
            ui.m_nHoverWindow != 12 && !ui.IsMouseOnMessageStrip())
            g_NpcTalk.ChooseOption();
        m_bTalkOpened = 0;
        if (ui.IsWindowShown(19))
            ui.SelectTrackedQuest();
        g_App.SetPressedCursor(false);
        if (bWorld)
            TakeWhisperTarget();
        // One click per press, also while another button stays down.
        m_bLeftPress = 0;
    }
    RunCameraAndSkillButtons();

    if (!bLeft && !bRight && !IsButtonDown(kMiddleButton)) {
        m_bLeftPress = 0;
        m_bRightPress = 0;
        m_bLeftOutside = 0;
        m_nPressX = kNoPress;
        m_nPressY = kNoPress;
    }
    return 1;
}
